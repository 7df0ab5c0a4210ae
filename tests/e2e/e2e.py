#!/usr/bin/python3
"""End-to-end tests of the real raylattice program in a private Xvfb.

    e2e.py --raylattice PATH [--send-wm-delete PATH] [--recorder PATH] SCENARIO

Every scenario starts its own X server, finds the display number through
-displayfd, and stops the server by its PID on the way out, whatever
happened.  Nothing here depends on timing except generous polled waits.
The scenarios are registered in CTest as e2e_*; the minute-long soak is
labelled "soak" (`ctest -LE soak` leaves it out).
"""

import argparse
import os
import random
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

WIDTH, HEIGHT = 320, 200
THUMB_W, THUMB_H = 40, 25
TITLE = "raylattice"
FRAME_LINE = re.compile(
    r"raylattice: (\d+) frames? in (\d+\.\d+) seconds, (\d+\.\d+) frames per second")
# Each 6-bit grey level c as the 8-bit value the library shows for it.
GREY_LEVELS = frozenset((c << 2) | (c >> 4) for c in range(64))
# Long enough for the demo to poll a held key many times even on a slow,
# loaded machine; the demo polls once per frame.
HOLD_SECONDS = 0.3


class Failure(Exception):
    pass


class TimedOut(Exception):
    pass


class Skipped(Exception):
    """The scenario cannot run here, for the reason given."""


# What a skipped scenario exits with; CTest's SKIP_RETURN_CODE.
SKIP_STATUS = 77


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(what, probe, timeout=30.0, interval=0.05):
    """Polls probe() until it returns something true; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def stop_process(proc, grace=10.0):
    """Ends a child we started, by its PID: SIGTERM, then SIGKILL."""
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(grace)


class Xvfb:
    """A private X server on the first free display number."""

    def __init__(self, workdir, screen="640x480x24"):
        self.screen = screen
        self.log_path = os.path.join(workdir, "xvfb.log")
        self.proc = None
        self.display = None

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        try:
            with open(self.log_path, "wb") as log:
                self.proc = subprocess.Popen(
                    # Without -noreset the server resets whenever its last
                    # client leaves, and refuses connections while it does:
                    # the demo starting just as a polling xdotool disconnects
                    # would then fail to open the display.
                    ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen,
                     "-nolisten", "tcp", "-noreset"],
                    pass_fds=[write_fd], stdin=subprocess.DEVNULL,
                    stdout=log, stderr=log)
        finally:
            os.close(write_fd)
        try:
            number = self._read_display_number(read_fd)
        except BaseException:
            stop_process(self.proc)
            raise
        finally:
            os.close(read_fd)
        self.display = ":" + number
        try:
            self._wait_ready()
        except BaseException:
            stop_process(self.proc)
            raise
        return self

    def _wait_ready(self):
        """Waits until a client gets in, so that a server nobody can reach
        fails here, with its log, and not as a start-up failure of the demo."""
        def probe():
            check(self.proc.poll() is None, "Xvfb exited: " + self.log())
            done = subprocess.run(["xdpyinfo"], env=self.env(), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  timeout=30)
            return done.returncode == 0
        wait_until("Xvfb on %s to take connections" % self.display, probe, timeout=30)

    def _read_display_number(self, fd, timeout=30.0):
        data = b""
        deadline = time.monotonic() + timeout
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            check(left > 0, "Xvfb did not report its display number")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 64)
                check(chunk, "Xvfb exited before reporting its display number")
                data += chunk
        return data.decode().strip()

    def __exit__(self, *exc):
        stop_process(self.proc)

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        return env

    def run(self, *argv, timeout=30.0):
        """Runs an X client on this server and returns its standard output."""
        done = subprocess.run(list(argv), env=self.env(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
        if done.returncode != 0:
            raise Failure("%s failed (%d): %s" % (
                argv[0], done.returncode, done.stderr.decode(errors="replace").strip()))
        return done.stdout


class Demo:
    """One run of the real program, its output kept in files."""

    def __init__(self, binary, env, workdir, options=(), wrapper=(), out_path=None, cwd=None):
        """wrapper: a command that execs the demo (env setting signals), so
        the PID is the demo's; out_path: where stdout goes instead of a file
        of the work folder; cwd: the demo's current folder, where F12 saves."""
        self.out_path = out_path or os.path.join(workdir, "stdout")
        self.err_path = os.path.join(workdir, "stderr")
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen(list(wrapper) + [binary] + list(options), env=env,
                                         stdin=subprocess.DEVNULL, stdout=out, stderr=err, cwd=cwd)

    def wait(self, timeout=60.0):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("raylattice still running %.0f s after it was told to stop" % timeout)

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode(errors="replace")

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode(errors="replace")

    def rss_kb(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise Failure("no VmRSS for raylattice")

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        stop_process(self.proc)


def find_window(x, demo):
    """The demo's top-level window once it is mapped."""
    def probe():
        check(demo.alive(), "raylattice exited before its window appeared on %s: %s"
              "\nXvfb log:\n%s" % (x.display, demo.stderr().strip(), x.log()))
        found = subprocess.run(["xdotool", "search", "--name", "^%s$" % TITLE],
                               env=x.env(), capture_output=True, timeout=30)
        ids = found.stdout.split()
        if len(ids) != 1:
            return None
        info = subprocess.run(["xwininfo", "-id", ids[0]], env=x.env(),
                              capture_output=True, timeout=30).stdout.decode()
        return ids[0].decode() if "IsViewable" in info else None
    return wait_until("the raylattice window", probe, timeout=60)


def focus(x, window):
    x.run("xdotool", "windowfocus", "--sync", window)


def hold_key(x, window, keysym, seconds=HOLD_SECONDS):
    focus(x, window)
    x.run("xdotool", "keydown", keysym)
    time.sleep(seconds)
    x.run("xdotool", "keyup", keysym)


def window_geometry(x, window):
    info = x.run("xwininfo", "-id", window).decode()
    width = int(re.search(r"Width: (\d+)", info).group(1))
    height = int(re.search(r"Height: (\d+)", info).group(1))
    return width, height


def window_title(x, window):
    line = x.run("xprop", "-id", window, "WM_NAME").decode()
    match = re.search(r'= "(.*)"', line)
    return match.group(1) if match else None


def parse_xwd(data):
    """Decodes an xwd dump of a TrueColor window into rows of (r, g, b)."""
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, _fmt, _depth, width, height, _xoff, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _class,
     red_mask, green_mask, blue_mask, _bits_rgb, _entries, ncolors) = fields[:20]
    check(version == 7, "unexpected xwd version %d" % version)
    check(bits_per_pixel == 32, "xwd with %d bits per pixel" % bits_per_pixel)
    pixels = header_size + 12 * ncolors
    endian = "<" if byte_order == 0 else ">"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    rows = []
    for y in range(height):
        start = pixels + y * bytes_per_line
        values = struct.unpack_from("%s%dI" % (endian, width), data, start)
        rows.append([(channel(v, red_mask), channel(v, green_mask), channel(v, blue_mask))
                     for v in values])
    return rows


def check_window_identity(x, window):
    """The window's class is the one the menu entry names, so a desktop
    matches the two, and the window carries an icon (and its mask)."""
    entry = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dist",
                         "raylattice.desktop")
    with open(entry, encoding="utf-8") as f:
        wm_class = re.search(r"^StartupWMClass=(.*)$", f.read(), re.M).group(1)
    found = x.run("xprop", "-id", window, "WM_CLASS").decode()
    check('= "%s", "%s"' % (wm_class, wm_class) in found,
          "WM_CLASS is not %s, %s as the menu entry says: %s" % (wm_class, wm_class, found))
    hints = x.run("xprop", "-id", window, "WM_HINTS").decode()
    check("bitmap id # to use for icon" in hints and "bitmap id # of mask for icon" in hints,
          "the window has no icon: %s" % hints)


def screenshot(x, window):
    rows = parse_xwd(x.run("xwd", "-silent", "-id", window))
    check(len(rows) == HEIGHT and len(rows[0]) == WIDTH,
          "screenshot is %dx%d" % (len(rows[0]), len(rows)))
    return rows


def grey_screenshot(x, window, width, height):
    """The window as rows of bytes, one grey value a pixel; a pixel whose
    red, green and blue differ fails the check.  Taken by byte slices, fast
    enough for the windows of --scale."""
    data = x.run("xwd", "-silent", "-id", window)
    fields = struct.unpack(">25I", data[:100])
    header_size, version, shot_width, shot_height = fields[0], fields[1], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    check(version == 7 and bits_per_pixel == 32, "unexpected xwd dump")
    check((shot_width, shot_height) == (width, height),
          "screenshot is %dx%d, not %dx%d" % (shot_width, shot_height, width, height))
    # The byte of each channel within a pixel; the channels must be whole bytes.
    offsets = []
    for mask in masks:
        shift = (mask & -mask).bit_length() - 1
        check(mask >> shift == 0xff and shift % 8 == 0, "xwd channel mask %#x" % mask)
        offsets.append(shift // 8 if byte_order == 0 else 3 - shift // 8)
    pixels = header_size + 12 * ncolors
    rows = []
    for y in range(height):
        line = data[pixels + y * bytes_per_line:pixels + y * bytes_per_line + 4 * width]
        red, green, blue = (line[o::4] for o in offsets)
        check(red == green == blue, "row %d has pixels that are not grey" % y)
        rows.append(red)
    return rows


GREY_BYTES = bytes(sorted(GREY_LEVELS))


def enlarged_faults(rows, scale, aspect):
    """What keeps rows from being a 320 x 200 frame of palette greys shown
    with every pixel an scale x scale square (rows repeated for 4:3 with
    aspect); empty when nothing does."""
    faults = []
    for y, row in enumerate(rows):
        if row.translate(None, GREY_BYTES):
            faults.append("row %d has greys outside the palette" % y)
        if bytes(b for b in row[::scale] for _ in range(scale)) != row:
            faults.append("row %d is not made of runs of %d pixels" % (y, scale))
    # Source row r covers window rows r * 6N / 5 up to the next one's first.
    first_row = ((lambda r: r * 6 * scale // 5) if aspect else (lambda r: r * scale))
    for r in range(HEIGHT):
        for y in range(first_row(r) + 1, first_row(r + 1)):
            if rows[y] != rows[first_row(r)]:
                faults.append("window row %d differs from row %d" % (y, first_row(r)))
    return faults


def frame_of(rows, scale, aspect):
    """The 320 x 200 frame under an enlarged window, as bytes of grey levels
    (0 to 63)."""
    first_row = ((lambda r: r * 6 * scale // 5) if aspect else (lambda r: r * scale))
    return b"".join(rows[first_row(r)][::scale] for r in range(HEIGHT)).translate(
        bytes(v >> 2 for v in range(256)))


def palette_faults(rows):
    """Pixels that no entry of the grey palette can give, as (x, y, rgb)."""
    faults = []
    for y, row in enumerate(rows):
        for x, (r, g, b) in enumerate(row):
            if not (r == g == b and r in GREY_LEVELS):
                faults.append((x, y, (r, g, b)))
    return faults


def is_black(rows):
    """True when the picture outside the thumbnail's corner is all black."""
    return all(rgb == (0, 0, 0)
               for y, row in enumerate(rows) for x, rgb in enumerate(row)
               if x >= THUMB_W or y >= THUMB_H)


def thumbnail_faults(rows):
    """Thumbnail pixels (i, j) that differ from frame pixel (8i, 8j).

    Where (8i, 8j) falls inside the thumbnail the screen shows a thumbnail
    dot there, not the composed pixel, so those dots cannot be checked."""
    faults = []
    for j in range(THUMB_H):
        for i in range(THUMB_W):
            if 8 * i < THUMB_W and 8 * j < THUMB_H:
                continue
            if rows[j][i] != rows[8 * j][8 * i]:
                faults.append((i, j))
    return faults


def wait_for_change(x, window, previous, what):
    """The first screenshot that differs from previous."""
    def probe():
        rows = screenshot(x, window)
        return rows if rows != previous else None
    return wait_until(what, probe, timeout=30, interval=0.1)


def check_frame(rows, what):
    faults = palette_faults(rows)
    check(not faults, "%s: %d pixels outside the grey palette, first %s"
          % (what, len(faults), faults[:3]))
    check(not is_black(rows), "%s: the frame is black" % what)


def check_frame_rate_line(demo):
    out = demo.stdout()
    lines = out.split("\n")
    check(len(lines) == 2 and lines[1] == "",
          "stdout is not exactly one line: %r" % out)
    match = FRAME_LINE.fullmatch(lines[0])
    check(match, "unexpected frame-rate line: %r" % lines[0])
    frames, seconds, rate = int(match.group(1)), float(match.group(2)), float(match.group(3))
    check(frames >= 1, "no frame was shown")
    if seconds >= 0.5:
        # The seconds are printed to 0.005 and the rate to 0.05.
        slack = frames * 0.005 / (seconds * (seconds - 0.005)) + 0.05
        check(abs(frames / seconds - rate) <= slack,
              "%d frames in %.2f s is not %.1f frames per second" % (frames, seconds, rate))
    print("frame rate:", lines[0])
    return frames, seconds


def check_clean_exit(demo, timeout=60.0):
    status = demo.wait(timeout)
    check(status == 0, "exit status %d, stderr %r" % (status, demo.stderr()))
    return check_frame_rate_line(demo)


def press_close_button(x, window, sender):
    check(sender, "--send-wm-delete is needed for this scenario")
    x.run(sender, window)


def with_demo(args, body, options=(), screen="640x480x24"):
    """Runs body(x, demo, window) against a fresh server and demo."""
    with tempfile.TemporaryDirectory(prefix="raylattice-e2e-") as workdir, \
            Xvfb(workdir, screen) as x:
        demo = Demo(args.raylattice, x.env(), workdir, options)
        try:
            window = find_window(x, demo)
            body(x, demo, window)
        finally:
            demo.stop()


# Scenarios ---------------------------------------------------------------

def scenario_window(args):
    def body(x, demo, window):
        check(window_geometry(x, window) == (WIDTH, HEIGHT),
              "window is %dx%d" % window_geometry(x, window))
        check(window_title(x, window) == TITLE, "window title %r" % window_title(x, window))
        check_window_identity(x, window)
        first = screenshot(x, window)
        check_frame(first, "first screenshot")

        # A screenshot can catch the window between two frames' updates, so
        # the thumbnail rule needs only one untorn shot among several.
        worst = None
        for attempt in range(40):
            rows = screenshot(x, window)
            check_frame(rows, "screenshot %d" % attempt)
            faults = thumbnail_faults(rows)
            if not faults:
                print("thumbnail matched on screenshot %d" % (attempt + 1))
                break
            worst = faults
        else:
            raise Failure("thumbnail never matched the frame at every 8th pixel; "
                          "last mismatches at %s" % worst[:5])

        wait_for_change(x, window, first, "the picture to change")
        hold_key(x, window, "Escape")
        check_clean_exit(demo)
    with_demo(args, body)


def scenario_esc(args):
    def body(x, demo, window):
        hold_key(x, window, "Escape")
        check_clean_exit(demo)
        check(demo.stderr() == "", "stderr not empty: %r" % demo.stderr())
    with_demo(args, body)


def unused_display_number():
    for number in range(999, 500, -1):
        if not (os.path.exists("/tmp/.X11-unix/X%d" % number)
                or os.path.exists("/tmp/.X%d-lock" % number)):
            return number
    raise Failure("no unused display number")


def scenario_no_display(args):
    cases = [
        ("DISPLAY unset", None),
        ("DISPLAY naming no server", ":%d" % unused_display_number()),
    ]
    for name, display in cases:
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        if display:
            env["DISPLAY"] = display
        try:
            done = subprocess.run([args.raylattice], env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("%s: raylattice hung" % name)
        err = done.stderr.decode(errors="replace")
        check(done.returncode == 1, "%s: exit status %d (stderr %r)"
              % (name, done.returncode, err))
        check(done.stdout == b"", "%s: stdout %r" % (name, done.stdout))
        lines = err.split("\n")
        check(len(lines) == 2 and lines[1] == "" and lines[0].startswith("raylattice: ")
              and len(lines[0]) > len("raylattice: "),
              "%s: stderr is not one line starting 'raylattice: ': %r" % (name, err))
        print("%s: %s" % (name, lines[0]))


def scenario_close_button(args):
    def body(x, demo, window):
        press_close_button(x, window, args.send_wm_delete)
        check_clean_exit(demo)
    with_demo(args, body)


def scenario_scenes(args):
    def body(x, demo, window):
        previous = screenshot(x, window)
        for keysym in ("F1", "F2", "F3"):
            hold_key(x, window, keysym)
            rows = wait_for_change(x, window, previous,
                                   "the picture to change after %s" % keysym)
            check_frame(rows, "after %s" % keysym)
            check(demo.alive(), "raylattice exited after %s" % keysym)
            previous = rows
        hold_key(x, window, "Escape")
        check_clean_exit(demo)
    with_demo(args, body)


def run_without_display(args, argv):
    """Runs raylattice with no X server to reach; returns the finished run."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    try:
        return subprocess.run([args.raylattice] + argv, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure("%s: raylattice hung" % " ".join(argv))


# A bad command line is refused before the library starts, so these give
# status 2 and no display is needed (a display error would give 1).
BAD_COMMAND_LINES = [
    ["--bogus"],
    ["--fps", "1001"],
    ["--fps=x", "--scale", "2"],
    ["--scale"],
    ["--scale", "9"],
    ["--frames", "0"],
    ["--fps", "70", "stray"],
    ["--resolution", "13"],
    ["--resolution", "auto", "--scale", "2"],
    ["--resolution", "4", "--scale", "4"],
]


def scenario_command_line(args):
    for argv in BAD_COMMAND_LINES:
        done = run_without_display(args, argv)
        name = " ".join(argv)
        err = done.stderr.decode(errors="replace")
        check(done.returncode == 2, "%s: exit status %d, stderr %r" % (name, done.returncode, err))
        check(done.stdout == b"", "%s: stdout %r" % (name, done.stdout))
        check(re.fullmatch(r"raylattice: [^\n]*\(see --help\)\n", err),
              "%s: stderr is not one line pointing to --help: %r" % (name, err))
        print("%s: %s" % (name, err.strip()))

    done = run_without_display(args, ["--help"])
    out = done.stdout.decode(errors="replace")
    check(done.returncode == 0 and done.stderr == b"",
          "--help: status %d, stderr %r" % (done.returncode, done.stderr))
    check(out.startswith("usage: raylattice "), "--help: %r" % out[:80])
    for option in ("--fps N", "--scale N|auto", "--aspect", "--frames N", "--help", "--version"):
        check(option in out, "--help does not name %s" % option)

    done = run_without_display(args, ["--version"])
    check(done.returncode == 0 and done.stderr == b"",
          "--version: status %d, stderr %r" % (done.returncode, done.stderr))
    check(done.stdout.split(b"\n")[0] == ("raylattice %s" % args.version).encode(),
          "--version printed %r" % done.stdout)


# options | screen | window size | scale | aspect
SCALE_CASES = [
    (["--scale", "2"], "640x480x24", (640, 400), 2, False),
    (["--scale", "2", "--aspect"], "640x480x24", (640, 480), 2, True),
    (["--scale", "auto"], "1024x768x24", (960, 600), 3, False),
    (["--scale", "auto"], "640x480x24", (320, 200), 1, False),
    (["--scale", "1", "--aspect"], "640x480x24", (320, 240), 1, True),
]


def scenario_scale(args):
    for options, screen, size, scale, aspect in SCALE_CASES:
        name = " ".join(options) + " on " + screen

        def body(x, demo, window):
            check(window_geometry(x, window) == size,
                  "%s: window is %dx%d" % ((name,) + window_geometry(x, window)))
            # The window can be mapped before its first frame is shown: a
            # loaded machine takes a while to present it.
            def shown():
                rows = grey_screenshot(x, window, *size)
                return rows if any(frame_of(rows, scale, aspect)) else None
            rows = wait_until("%s: a frame that is not black" % name, shown, timeout=30, interval=0.2)
            faults = enlarged_faults(rows, scale, aspect)
            check(not faults, "%s: %d faults, first %s" % (name, len(faults), faults[:3]))
            hold_key(x, window, "Escape")
            check_clean_exit(demo)
            print("%s: a %dx%d window of %dx%d squares" % ((name,) + size + (scale, scale)))
        # Paced, so that the screenshots do not compete with a busy loop.
        with_demo(args, body, ["--fps", "20"] + options, screen)


# options | screen | window size | resolution
RESOLUTION_CASES = [
    (["--resolution", "2"], "640x480x24", (640, 400), 2),
    (["--resolution", "auto"], "1024x768x24", (960, 600), 3),
    (["--resolution", "2", "--scale", "2"], "1336x880x24", (1280, 800), 2),
]


def squares_of(rows, size):
    """The largest of 1, 2, 3 or 4 such that rows are made of squares that
    large: the side of the window pixels of one frame pixel, as far as
    the picture shows it."""
    return max(n for n in (1, 2, 3, 4)
               if all(bytes(b for b in row[::n] for _ in range(n)) == row for row in rows)
               and all(rows[y] == rows[y - y % n] for y in range(size[1])))


def scenario_resolution(args):
    """--resolution K casts the frame at K times 320 x 200: the window is
    the frame times the scale, and its pixels are the frame's own, not
    squares of a smaller frame."""
    for options, screen, size, resolution in RESOLUTION_CASES:
        name = " ".join(options) + " on " + screen
        scale = size[0] // (320 * resolution)

        def body(x, demo, window):
            check(window_geometry(x, window) == size,
                  "%s: window is %dx%d" % ((name,) + window_geometry(x, window)))
            def shown():
                rows = grey_screenshot(x, window, *size)
                return rows if any(b for row in rows[::8] for b in row[::8]) else None
            rows = wait_until("%s: a frame that is not black" % name, shown, timeout=30, interval=0.2)
            check(all(not row.translate(None, GREY_BYTES) for row in rows),
                  "%s: greys outside the palette" % name)
            side = squares_of(rows, size)
            check(side == scale, "%s: the picture is made of %dx%d squares, not %dx%d" % (name, side, side, scale, scale))
            hold_key(x, window, "Escape")
            check_clean_exit(demo)
            print("%s: a %dx%d window, the frame at resolution %d in squares of %d" % ((name,) + size + (resolution, scale)))
        with_demo(args, body, ["--fps", "20"] + options, screen)


# options | frames | the least time the run can take | stderr
FRAMES_CASES = [
    (["--frames", "50"], 50, 0.0, ""),
    (["--fps", "100", "--frames", "50", "--scale", "2"], 50, 0.49, ""),
    # Larger than the 640x480 screen: one warning, and the run goes on.
    (["--scale", "3", "--frames", "2"], 2, 0.0,
     "raylattice: warning: a 960x600 window (--scale 3) does not fit the 640x480 desktop\n"),
]


def scenario_frames(args):
    for options, count, least_seconds, stderr in FRAMES_CASES:
        name = " ".join(options)
        with tempfile.TemporaryDirectory(prefix="raylattice-e2e-") as workdir, \
                Xvfb(workdir) as x:
            demo = Demo(args.raylattice, x.env(), workdir, options)
            try:
                frames, seconds = check_clean_exit(demo)
            finally:
                demo.stop()
            check(frames == count, "%s: %d frames" % (name, frames))
            check(demo.stderr() == stderr, "%s: stderr %r" % (name, demo.stderr()))
            # The last frame is due count - 1 periods after frame 0.
            check(seconds >= least_seconds, "%s: done in %.2f s" % (name, seconds))


PACED_CASES = [
    (["--fps", "10"], 1, False),
    (["--fps", "10", "--scale", "2", "--aspect"], 2, True),
]
RECORDED_FRAMES = 200


def recorded_frames(args, workdir):
    """The first frames of the unpaced loop, written by the recorder (whose
    frames the frame-hash test pins), as bytes of grey levels: frame ->
    its number."""
    check(args.recorder, "--recorder is needed for this scenario")
    path = os.path.join(workdir, "frames.raw")
    subprocess.run([args.recorder, "--frames", str(RECORDED_FRAMES), "--raw", path],
                   check=True, timeout=60, stdin=subprocess.DEVNULL)
    with open(path, "rb") as f:
        data = f.read()
    size = WIDTH * HEIGHT
    levels = bytes(k >> 2 for k in range(256))
    frames = {}
    for k in range(RECORDED_FRAMES):
        frames.setdefault(data[k * size:(k + 1) * size].translate(levels), k)
    return frames


def scenario_paced_frames(args):
    with tempfile.TemporaryDirectory(prefix="raylattice-e2e-") as workdir:
        frames = recorded_frames(args, workdir)
    for options, scale, aspect in PACED_CASES:
        name = " ".join(options)

        def body(x, demo, window):
            size = (WIDTH * scale, (240 if aspect else HEIGHT) * scale)
            seen = []
            unmatched = 0
            while len(seen) < 6:
                shot = frame_of(grey_screenshot(x, window, *size), scale, aspect)
                k = frames.get(shot)
                if k is None:
                    # A shot taken while the frame was being replaced.
                    unmatched += 1
                    check(unmatched <= 2, "%s: screenshots that are no frame of the "
                          "unpaced loop's first %d" % (name, RECORDED_FRAMES))
                elif not seen or k != seen[-1]:
                    if seen and k < seen[-1]:
                        raise Failure("%s: frame %d shown after frame %d" % (name, k, seen[-1]))
                    seen.append(k)
                time.sleep(0.05)
            hold_key(x, window, "Escape")
            check_clean_exit(demo)
            print("%s: showed frames %s of the unpaced loop" % (name, seen))
        with_demo(args, body, options)


def signal_sets(pid):
    """The signals a process ignores and catches, from /proc."""
    masks = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("SigIgn", "SigCgt"):
                masks[name] = int(value, 16)
    return tuple({n for n in range(1, 65) if masks[key] >> (n - 1) & 1}
                 for key in ("SigIgn", "SigCgt"))


# Whatever the harness inherited, the demo starts with these at their
# default, as from an interactive shell.
DEFAULT_SIGNALS = ["env", "--default-signal=INT,TERM,HUP"]

# signal | options: each run ends by the signal, after the frame, like Esc.
SIGNAL_CASES = [
    (signal.SIGINT, []),
    (signal.SIGTERM, []),
    (signal.SIGHUP, []),
    (signal.SIGINT, ["--fps", "70"]),
    (signal.SIGTERM, ["--fps", "70", "--scale", "2"]),
]
# A signal ignored at the start (nohup, a shell's background job) stays
# ignored; SIGTERM then ends the run.
IGNORED_SIGNAL_CASES = [signal.SIGHUP, signal.SIGINT]
# Signals sent while the demo starts, before its window is up.
STARTING_SIGNAL_CASES = [signal.SIGINT, signal.SIGTERM]
# The signal races the library's thread and the frame in progress.
SIGNAL_REPEATS = 5


def check_signalled_exit(demo, signum, name):
    status = demo.wait(60)
    check(status == 128 + signum, "%s: exit status %d, stderr %r" % (name, status, demo.stderr()))
    check(demo.stderr() == "", "%s: stderr %r" % (name, demo.stderr()))
    check_frame_rate_line(demo)


def scenario_signals(args):
    rng = random.Random(args.seed)
    with tempfile.TemporaryDirectory(prefix="raylattice-e2e-") as workdir, \
            Xvfb(workdir) as x:
        def run(wrapper, options, body):
            demo = Demo(args.raylattice, x.env(), workdir, options, wrapper)
            try:
                find_window(x, demo)
                time.sleep(rng.uniform(0.0, 0.5))
                body(demo)
            finally:
                demo.stop()

        for signum, options in SIGNAL_CASES:
            name = "%s %s" % (signal.Signals(signum).name, " ".join(options))
            for _ in range(SIGNAL_REPEATS):
                def body(demo):
                    demo.proc.send_signal(signum)
                    check_signalled_exit(demo, signum, name)
                run(DEFAULT_SIGNALS, options, body)

        for signum in STARTING_SIGNAL_CASES:
            name = "%s while starting" % signal.Signals(signum).name
            for _ in range(SIGNAL_REPEATS):
                demo = Demo(args.raylattice, x.env(), workdir, [], DEFAULT_SIGNALS)
                try:
                    time.sleep(rng.uniform(0.0, 0.2))
                    demo.proc.send_signal(signum)
                    status = demo.wait(60)
                finally:
                    demo.stop()
                # Before the library is up the signal's default action ends
                # the process; from then on the run ends as Esc would.
                if status == -signum:
                    check(demo.stdout() == "" and demo.stderr() == "",
                          "%s: output %r %r" % (name, demo.stdout(), demo.stderr()))
                else:
                    check(status == 128 + signum,
                          "%s: exit status %d, stderr %r" % (name, status, demo.stderr()))
                    check(demo.stderr() == "", "%s: stderr %r" % (name, demo.stderr()))
                    check_frame_rate_line(demo)
                print("%s: exit status %d" % (name, status))

        for signum in IGNORED_SIGNAL_CASES:
            name = "%s ignored at the start" % signal.Signals(signum).name
            wrapper = DEFAULT_SIGNALS + ["--ignore-signal=%s" % signal.Signals(signum).name[3:]]
            for _ in range(SIGNAL_REPEATS):
                def body(demo):
                    ignored, caught = signal_sets(demo.proc.pid)
                    check(signum in ignored and signal.SIGTERM in caught,
                          "%s: ignores %s, catches %s" % (name, sorted(ignored), sorted(caught)))
                    demo.proc.send_signal(signum)
                    time.sleep(0.3)
                    check(demo.alive(), "%s: the signal ended the run" % name)
                    demo.proc.send_signal(signal.SIGTERM)
                    check_signalled_exit(demo, signal.SIGTERM, name)
                run(wrapper, [], body)


# when | how the X server is ended | options
DISPLAY_LOSS_CASES = [
    ("running", signal.SIGKILL, []),
    ("running", signal.SIGTERM, []),
    ("running", signal.SIGKILL, ["--fps", "70"]),
    ("running", signal.SIGKILL, ["--scale", "2"]),
    ("starting", signal.SIGKILL, []),
]
DISPLAY_LOSS_REPEATS = 6
DISPLAY_CLOSED = "raylattice: the X display closed the connection\n"


def scenario_display_loss(args):
    rng = random.Random(args.seed)
    for when, signum, options in DISPLAY_LOSS_CASES:
        name = "X server ended by %s while %s %s" % (
            signal.Signals(signum).name, when, " ".join(options))
        for _ in range(DISPLAY_LOSS_REPEATS):
            with tempfile.TemporaryDirectory(prefix="raylattice-e2e-") as workdir, \
                    Xvfb(workdir) as x:
                demo = Demo(args.raylattice, x.env(), workdir, options)
                try:
                    if when == "running":
                        find_window(x, demo)
                        time.sleep(rng.uniform(0.0, 0.3))
                    else:
                        time.sleep(rng.uniform(0.0, 0.2))
                    x.proc.send_signal(signum)
                    x.proc.wait(30)
                    status = demo.wait(30)
                finally:
                    demo.stop()
                err = demo.stderr()
                check(status == 1, "%s: exit status %d, stderr %r" % (name, status, err))
                check(demo.stdout() == "", "%s: stdout %r" % (name, demo.stdout()))
                if when == "running":
                    check(err == DISPLAY_CLOSED, "%s: stderr %r" % (name, err))
                else:
                    # Before the window is up the library may be the one to fail.
                    check(re.fullmatch(r"raylattice: [^\n]+\n", err),
                          "%s: stderr is not one line: %r" % (name, err))
        print("%s: %d runs, status 1 and one line each" % (name, DISPLAY_LOSS_REPEATS))


# options | needs a display
FULL_STDOUT_CASES = [
    (["--help"], False),
    (["--version"], False),
    (["--frames", "5"], True),
]
STDOUT_FAILED = "raylattice: cannot write to standard output: No space left on device\n"


def scenario_full_stdout(args):
    with tempfile.TemporaryDirectory(prefix="raylattice-e2e-") as workdir, \
            Xvfb(workdir) as x:
        for options, needs_display in FULL_STDOUT_CASES:
            name = " ".join(options) + " > /dev/full"
            env = x.env() if needs_display else {k: v for k, v in os.environ.items()
                                                 if k != "DISPLAY"}
            demo = Demo(args.raylattice, env, workdir, options, out_path="/dev/full")
            try:
                status = demo.wait(60)
            finally:
                demo.stop()
            check(status == 1, "%s: exit status %d, stderr %r" % (name, status, demo.stderr()))
            check(demo.stderr() == STDOUT_FAILED, "%s: stderr %r" % (name, demo.stderr()))


# The error view's five colours (6-bit components) as the library shows them.
ERROR_COLOURS = frozenset(tuple((c << 2) | (c >> 4) for c in rgb) for rgb in
                          ((0, 0, 0), (0, 0, 36), (0, 44, 0), (63, 60, 0), (63, 0, 0)))


def scenario_views(args):
    """F4 held for many frames steps the view once: exact, error, lattice."""
    def in_error_colours(rows):
        return all(rgb in ERROR_COLOURS for row in rows for rgb in row) and \
            len({rgb for row in rows for rgb in row}) >= 3

    def in_grey(rows):
        return not palette_faults(rows) and not is_black(rows)

    def body(x, demo, window):
        previous = screenshot(x, window)
        for view, looks_right in (("exact", in_grey), ("error", in_error_colours),
                                  ("lattice", in_grey)):
            hold_key(x, window, "F4")
            # A frame drawn before the palette switch may still show for a
            # moment in the new palette: wait for one of the new view.
            def probe():
                rows = screenshot(x, window)
                return rows if rows != previous and looks_right(rows) else None
            rows = wait_until("a frame of the %s view" % view, probe, timeout=30, interval=0.1)
            faults = thumbnail_faults(rows)
            check(not faults, "%s view: thumbnail dots differ from their pixels at %s"
                  % (view, faults[:3]))
            check(demo.alive(), "raylattice exited in the %s view" % view)
            previous = rows
        hold_key(x, window, "Escape")
        check_clean_exit(demo)
    with_demo(args, body)


def scenario_fills(args):
    """F5 and keypad * and / held for many frames act once each, named in the
    title; the error view shows the sharp fill's error, mostly black."""
    def wait_for_title(x, window, title):
        wait_until("the title %r" % title,
                   lambda: window_title(x, window) == title, timeout=30, interval=0.1)

    def black_share(rows):
        return sum(rgb == (0, 0, 0) for row in rows for rgb in row) / float(WIDTH * HEIGHT)

    def body(x, demo, window):
        steps = (("F5", "raylattice - sharp fill, T 32"),
                 ("KP_Multiply", "raylattice - sharp fill, T 16"),
                 ("KP_Divide", "raylattice - sharp fill, T 32"),
                 ("KP_Divide", "raylattice - sharp fill, T 64"))
        for keysym, title in steps:
            hold_key(x, window, keysym)
            wait_for_title(x, window, title)
            check(demo.alive(), "raylattice exited after %s" % keysym)
        # In the error view black is a pixel showing its own texel: the
        # sharp fill leaves far more of them than the demo's fill.
        hold_key(x, window, "F4")
        hold_key(x, window, "F4")
        sharp = wait_until("an error view of the sharp fill",
                           lambda: (lambda r: r if black_share(r) > 0.5 else None)(
                               screenshot(x, window)), timeout=30, interval=0.1)
        hold_key(x, window, "F5")
        wait_for_title(x, window, "raylattice - demo fill, T 64")
        demo_fill = wait_until("an error view of the demo fill",
                               lambda: (lambda r: r if black_share(r) < 0.3 else None)(
                                   screenshot(x, window)), timeout=30, interval=0.1)
        print("fills: black in the error view %.0f %% sharp, %.0f %% demo"
              % (100 * black_share(sharp), 100 * black_share(demo_fill)))
        hold_key(x, window, "Escape")
        check_clean_exit(demo)
    with_demo(args, body)


SOAK_KEYS = ("F1", "F2", "F3", "BackSpace", "KP_Add", "KP_Subtract")


def scenario_soak(args):
    rng = random.Random(args.seed)

    def body(x, demo, window):
        time.sleep(1.0)
        start_rss = demo.rss_kb()
        deadline = time.monotonic() + args.soak_seconds
        presses = 0
        next_shot = time.monotonic() + 5
        focus(x, window)
        while time.monotonic() < deadline:
            keys = rng.sample(SOAK_KEYS, rng.choice((1, 1, 1, 2, 3)))
            for keysym in keys:
                x.run("xdotool", "keydown", keysym)
            time.sleep(rng.uniform(0.02, 0.4))
            for keysym in keys:
                x.run("xdotool", "keyup", keysym)
            presses += 1
            check(demo.alive(), "raylattice died during the soak: " + demo.stderr())
            if time.monotonic() >= next_shot:
                faults = palette_faults(screenshot(x, window))
                check(not faults, "pixels outside the grey palette: %s" % faults[:3])
                next_shot = time.monotonic() + 5
            time.sleep(rng.uniform(0.0, 0.2))
        end_rss = demo.rss_kb()
        print("soak: seed %d, %d key presses, VmRSS %d kB after 1 s, %d kB at the end"
              % (args.seed, presses, start_rss, end_rss))
        if args.sanitized:
            # The sanitizer runtime's shadow memory, quarantine and stack
            # records grow with every allocation the libraries make.
            print("soak: VmRSS not checked in a sanitized build")
        else:
            check(abs(end_rss - start_rss) <= 512,
                  "VmRSS went from %d kB to %d kB" % (start_rss, end_rss))
        press_close_button(x, window, args.send_wm_delete)
        check_clean_exit(demo)
    with_demo(args, body)

# The pause, F12 and F6 -----------------------------------------------------

SAVED_LINE = re.compile(r"raylattice: saved (raylattice-(\d+)(-\d+)?\.png)")


def read_png(path):
    """An 8-bit indexed PNG without interlace, as (palette, rows): the
    palette a list of (r, g, b), each row the bytes of its indices."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "%s is no PNG" % path)
    at, idat, palette, header = 8, b"", [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, length, 3)]
        elif kind == b"IDAT":
            idat += body
    check(header and header[2:5] == (8, 3, 0) and header[6] == 0,
          "%s is not an 8-bit indexed PNG: %r" % (path, header))
    width, height = header[0], header[1]
    raw = zlib.decompress(idat)
    rows, above = [], bytearray(width)
    for y in range(height):
        kind, line = raw[y * (width + 1)], bytearray(raw[y * (width + 1) + 1:(y + 1) * (width + 1)])
        for i in range(width):
            left = line[i - 1] if i else 0
            up, corner = above[i], (above[i - 1] if i else 0)
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - corner), 2, corner))[2]
                line[i] = (line[i] + near) & 255
        rows.append(bytes(line))
        above = line
    return palette, rows


def png_colours(path):
    """A PNG's pixels as rows of (r, g, b), as a screenshot gives them."""
    palette, rows = read_png(path)
    return [[palette[i] for i in row] for row in rows]


def press(x, window, keysym):
    """One press: down long enough to be polled, and up long enough too
    before the next, since a release and a new press between two polls
    would be one press held."""
    hold_key(x, window, keysym)
    time.sleep(HOLD_SECONDS)


def steady_screenshot(x, window, what):
    """A screenshot the window keeps showing: two in a row alike."""
    state = {"last": None}

    def probe():
        rows = screenshot(x, window)
        same = rows == state["last"]
        state["last"] = rows
        return rows if same else None
    return wait_until(what, probe, timeout=30, interval=0.15)


def saved_lines(demo):
    return [m for m in (SAVED_LINE.fullmatch(line) for line in demo.stdout().split("\n")) if m]


def save_frame(x, window, demo, what):
    """F12, and the file and frame number of the line it prints."""
    before = len(saved_lines(demo))
    press(x, window, "F12")
    lines = wait_until("the line of F12 %s" % what,
                       lambda: saved_lines(demo)[before:] or None, timeout=30)
    check(len(lines) == 1, "F12 %s printed %d lines" % (what, len(lines)))
    return lines[0].group(1), int(lines[0].group(2))


def pause_demo(x, window, demo):
    """Space, then the name of a file F12 saved of the frame held and its
    number: F12 twice in a row naming one frame tells that the demo is
    paused, which screenshots alone cannot on a loaded machine."""
    press(x, window, "space")
    _, last = save_frame(x, window, demo, "after Space")
    for _ in range(5):
        name, frame = save_frame(x, window, demo, "while paused")
        if frame == last:
            return name, frame
        last = frame
    raise Failure("Space did not pause: F12 saved frame after frame")


def recorder_png(args, workdir, frame, options=()):
    """The recorder's PNG of frame `frame`, as a path."""
    check(args.recorder, "--recorder is needed for this scenario")
    path = os.path.join(workdir, "recorded-%d.png" % frame)
    subprocess.run([args.recorder, "--frame", str(frame), "-o", path] + list(options),
                   check=True, timeout=60, stdin=subprocess.DEVNULL)
    return path


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def with_demo_in(args, body, options=(), screen="640x480x24"):
    """with_demo, the demo started in a folder of its own: body(x, demo,
    window, folder)."""
    with tempfile.TemporaryDirectory(prefix="raylattice-e2e-") as workdir, \
            Xvfb(workdir, screen) as x:
        folder = os.path.join(workdir, "saved frames")
        os.mkdir(folder)
        demo = Demo(args.raylattice, x.env(), workdir, options, cwd=folder)
        try:
            window = find_window(x, demo)
            body(x, demo, window, folder)
        finally:
            demo.stop()


def check_saved(args, workdir, folder, name, frame, shown, options=()):
    """The file F12 saved is the recorder's PNG of that frame, byte for byte,
    and shows what the window shows."""
    saved = os.path.join(folder, name)
    recorded = recorder_png(args, workdir, frame, options)
    check(file_bytes(saved) == file_bytes(recorded),
          "%s is not the recorder's PNG of frame %d %s" % (name, frame, " ".join(options)))
    check(png_colours(saved) == shown, "%s is not the frame the window shows" % name)


def scenario_pause(args):
    """Space pauses: the window holds its frame, the frame the recorder gives
    for that camera; Right and Left step one frame, F4 casts the same camera
    in the next view, and Space goes on from the frame shown."""
    def body(x, demo, window, folder):
        workdir = os.path.dirname(folder)
        name, frame = pause_demo(x, window, demo)
        paused = steady_screenshot(x, window, "a paused frame")
        time.sleep(0.5)
        check(screenshot(x, window) == paused, "the paused frame changed")
        check_saved(args, workdir, folder, name, frame, paused)

        steps = (("Right", 1), ("period", 1), ("Left", -1), ("comma", -1), ("Left", -1))
        for keysym, step in steps:
            previous = screenshot(x, window)
            press(x, window, keysym)
            shown = wait_for_change(x, window, previous, "a step by %s" % keysym)
            name, stepped = save_frame(x, window, demo, "after %s" % keysym)
            check(stepped == frame + step, "%s went from frame %d to %d" % (keysym, frame, stepped))
            frame = stepped
            check_saved(args, workdir, folder, name, frame, shown)
            print("pause: %s shows frame %d, the recorder's" % (keysym, frame))

        # The same frame again: a name of its own, every file kept as it was.
        kept = {f: file_bytes(os.path.join(folder, f)) for f in os.listdir(folder)}
        name, again = save_frame(x, window, demo, "of the same frame")
        check(again == frame and name not in kept and re.fullmatch(r"raylattice-%d-\d+\.png" % frame, name),
              "F12 again on frame %d saved %s beside %s" % (frame, name, sorted(kept)))
        for f, data in kept.items():
            check(file_bytes(os.path.join(folder, f)) == data, "F12 replaced %s" % f)

        press(x, window, "F4")
        exact = wait_until("the exact view of the frame shown",
                           lambda: (lambda r: r if r != paused else None)(steady_screenshot(
                               x, window, "the exact view")), timeout=30)
        name, same = save_frame(x, window, demo, "in the exact view")
        check(same == frame, "F4 while paused moved from frame %d to %d" % (frame, same))
        check_saved(args, workdir, folder, name, frame, exact, ["--view", "exact"])
        press(x, window, "F4")
        press(x, window, "F4")

        press(x, window, "space")
        wait_for_change(x, window, exact, "the frames to go on")
        check(demo.alive(), "raylattice exited after resuming")
        name, later = save_frame(x, window, demo, "after resuming")
        check(later > frame, "after resuming at frame %d F12 saved frame %d" % (frame, later))
        hold_key(x, window, "Escape")
        check(demo.wait(60) == 0, "exit status %d, stderr %r" % (demo.proc.returncode, demo.stderr()))
        check(demo.stderr() == "", "stderr %r" % demo.stderr())
        check(FRAME_LINE.fullmatch(demo.stdout().split("\n")[-2]), "no summary line last: %r" % demo.stdout())
    with_demo_in(args, body, ["--fps", "30"])


def box_of_changes(before, after):
    """The smallest rectangle (left, top, right, bottom) holding every
    pixel that differs; None when none does."""
    changed = [(x, y) for y, (a, b) in enumerate(zip(before, after))
               for x, (p, q) in enumerate(zip(a, b)) if p != q]
    if not changed:
        return None
    xs, ys = [c[0] for c in changed], [c[1] for c in changed]
    return min(xs), min(ys), max(xs), max(ys)


def scenario_figures(args):
    """F6 draws its box over the top-right corner of the window, at the
    window's resolution, and changes nothing else: neither the window
    outside it nor the frame F12 saves."""
    sizes = {}
    for scale in (1, 2):
        def body(x, demo, window, folder):
            size = window_geometry(x, window)
            plain_name, frame = pause_demo(x, window, demo)
            plain = steady_screenshot_of(x, window, size, "a paused frame")
            press(x, window, "F6")
            boxed = wait_until("the F6 box", lambda: (lambda r: r if r != plain else None)(
                steady_screenshot_of(x, window, size, "the F6 box")), timeout=30)
            left, top, right, bottom = box_of_changes(plain, boxed)
            check(top <= 8 and right >= size[0] - 8,
                  "scale %d: the box is not in the top-right corner: %r" % (scale, (left, top, right, bottom)))
            colours = {rgb for row in boxed[top:bottom + 1] for rgb in row[left:right + 1]}
            check((255, 255, 255) in colours, "scale %d: no white text in the box" % scale)
            boxed_name, same = save_frame(x, window, demo, "with the box")
            check(same == frame, "F6 moved the frame from %d to %d" % (frame, same))
            check(file_bytes(os.path.join(folder, boxed_name)) == file_bytes(os.path.join(folder, plain_name)),
                  "scale %d: the frame saved with the box differs from the one without" % scale)
            press(x, window, "F6")
            wait_until("the box to go", lambda: steady_screenshot_of(x, window, size, "the box gone") == plain,
                       timeout=30)
            sizes[scale] = (right - left + 1, bottom - top + 1)
            print("figures: scale %d, the box %dx%d at (%d, %d)" % ((scale,) + sizes[scale] + (left, top)))
            hold_key(x, window, "Escape")
            check(demo.wait(60) == 0, "exit status %d, stderr %r" % (demo.proc.returncode, demo.stderr()))
        with_demo_in(args, body, ["--fps", "30", "--scale", str(scale)])
    # Drawn at the window's resolution, the text is no larger in a window
    # twice the size; only its figures may make it wider or narrower.
    check(abs(sizes[2][1] - sizes[1][1]) <= 2,
          "the box is %d pixels high at scale 1 and %d at scale 2" % (sizes[1][1], sizes[2][1]))


def steady_screenshot_of(x, window, size, what):
    """steady_screenshot for a window of any size, as rows of (r, g, b)."""
    state = {"last": None}

    def probe():
        rows = parse_xwd(x.run("xwd", "-silent", "-id", window))
        check((len(rows[0]), len(rows)) == size, "screenshot is %dx%d" % (len(rows[0]), len(rows)))
        same = rows == state["last"]
        state["last"] = rows
        return rows if same else None
    return wait_until(what, probe, timeout=30, interval=0.15)


def steady_grey_screenshot(x, window, size, what, unlike=None):
    """grey_screenshot the window keeps showing, two in a row alike, and
    other than `unlike` when that is given."""
    state = {"last": None}

    def probe():
        rows = grey_screenshot(x, window, *size)
        same = rows == state["last"]
        state["last"] = rows
        return rows if same and rows != unlike else None
    return wait_until(what, probe, timeout=30, interval=0.15)


def png_size(path):
    """The width and height in a PNG's header."""
    with open(path, "rb") as f:
        header = f.read(24)
    check(header[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG" % path)
    return struct.unpack(">II", header[16:24])


def scenario_resolution_key(args):
    """F7 in a window of factor 2 (--scale 2): paused in the exact view,
    the frame shown is cast again at resolution 2 in the same window, its
    pixels the frame's own instead of 2 x 2 squares; pixel (2x, 2y) at
    resolution 2 is the ray of pixel (x, y) at 1, so those window pixels
    keep their greys (outside the thumbnail); F12 saves the 640 x 400
    frame; F7 again gives back the first picture."""
    size = (640, 400)

    def body(x, demo, window, folder):
        check(window_geometry(x, window) == size, "the window is %dx%d" % window_geometry(x, window))
        pause_demo(x, window, demo)
        plain = steady_grey_screenshot(x, window, size, "the paused frame")
        press(x, window, "F4")
        first = steady_grey_screenshot(x, window, size, "the paused frame's exact view", unlike=plain)
        check(squares_of(first, size) == 2, "at resolution 1 the picture is not made of 2x2 squares")
        press(x, window, "F7")
        second = steady_grey_screenshot(x, window, size, "the frame at resolution 2", unlike=first)
        check(window_geometry(x, window) == size, "F7 made the window %dx%d" % window_geometry(x, window))
        check(squares_of(second, size) == 1, "at resolution 2 the picture is still made of squares")
        # Frame pixel (x, y) at resolution 1 and (2x, 2y) at 2 are one ray;
        # both lie at window pixel (2x, 2y).  The thumbnail covers 80 x 50
        # window pixels at either resolution.
        shared = [(i, j) for j in range(0, size[1], 2) for i in range(0, size[0], 2) if i >= 80 or j >= 50]
        differ = [(i, j) for i, j in shared if first[j][i] != second[j][i]]
        check(not differ, "%d rays differ between the resolutions, first %s" % (len(differ), differ[:3]))
        name, _ = save_frame(x, window, demo, "at resolution 2")
        check(png_size(os.path.join(folder, name)) == size,
              "F12 at resolution 2 saved a %dx%d frame" % png_size(os.path.join(folder, name)))
        press(x, window, "F7")
        wait_until("F7 back to resolution 1",
                   lambda: steady_grey_screenshot(x, window, size, "the frame at resolution 1") == first or None,
                   timeout=30)
        hold_key(x, window, "Escape")
        check(demo.wait(60) == 0, "exit status %d, stderr %r" % (demo.proc.returncode, demo.stderr()))
        print("resolution key: F7 went from 2x2 squares to the frame's own pixels in the same %dx%d window, "
              "%d rays alike, and back" % (size + (len(shared),)))
    with_demo_in(args, body, ["--fps", "30", "--scale", "2"])


def scenario_save_errors(args):
    """A folder F12 cannot write into: one line on stderr, and the demo goes
    on; and a name that is taken is never replaced."""
    def body(x, demo, window, folder):
        _, frame = pause_demo(x, window, demo)
        # The demo's folder removed under it: nothing can be created there.
        for name in os.listdir(folder):
            os.unlink(os.path.join(folder, name))
        os.rmdir(folder)
        press(x, window, "F12")
        line = "raylattice: cannot write raylattice-%d.png: No such file or directory\n" % frame
        try:
            wait_until("the line of the failed F12", lambda: demo.stderr() == line, timeout=30)
        except Failure as failure:
            raise Failure("%s: stderr %r, stdout %r" % (failure, demo.stderr(), demo.stdout()))
        check(demo.alive(), "raylattice exited after a failed F12")
        before = screenshot(x, window)
        press(x, window, "space")
        wait_for_change(x, window, before, "the frames to go on after a failed F12")
        hold_key(x, window, "Escape")
        check(demo.wait(60) == 0, "exit status %d" % demo.proc.returncode)
        check(demo.stderr() == line, "stderr %r" % demo.stderr())
    with_demo_in(args, body, ["--fps", "30"])


SCENARIOS = {
    "window": scenario_window,
    "esc": scenario_esc,
    "no-display": scenario_no_display,
    "close-button": scenario_close_button,
    "scenes": scenario_scenes,
    "views": scenario_views,
    "fills": scenario_fills,
    "soak": scenario_soak,
    "command-line": scenario_command_line,
    "scale": scenario_scale,
    "resolution": scenario_resolution,
    "resolution-key": scenario_resolution_key,
    "frames": scenario_frames,
    "paced-frames": scenario_paced_frames,
    "signals": scenario_signals,
    "display-loss": scenario_display_loss,
    "full-stdout": scenario_full_stdout,
    "pause": scenario_pause,
    "figures": scenario_figures,
    "save-errors": scenario_save_errors,
}


def on_alarm(_signum, _frame):
    raise TimedOut()


def run_scenario(scenarios, args):
    """Runs scenarios[args.scenario] within args.timeout seconds; the status."""
    signal.signal(signal.SIGALRM, on_alarm)
    # A runner that gives up sends SIGTERM: clean up the servers all the same.
    signal.signal(signal.SIGTERM, on_alarm)
    signal.alarm(args.timeout)
    try:
        scenarios[args.scenario](args)
    except Failure as failure:
        print("FAIL %s: %s" % (args.scenario, failure), file=sys.stderr)
        return 1
    except TimedOut:
        print("FAIL %s: gave up after %d s" % (args.scenario, args.timeout), file=sys.stderr)
        return 1
    except Skipped as reason:
        print("SKIP %s: %s" % (args.scenario, reason))
        return SKIP_STATUS
    finally:
        signal.alarm(0)
    print("PASS", args.scenario)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--raylattice", required=True)
    parser.add_argument("--send-wm-delete")
    parser.add_argument("--recorder", help="raylattice-record, for the paced frames")
    parser.add_argument("--version", default="", help="the version --version must print")
    parser.add_argument("--timeout", type=int, default=100,
                        help="seconds before the scenario gives up")
    parser.add_argument("--seed", type=int, default=20261223)
    parser.add_argument("--soak-seconds", type=float, default=60.0)
    parser.add_argument("--sanitized", action="store_true",
                        help="raylattice is built with the sanitizers")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()

    return run_scenario(SCENARIOS, args)


if __name__ == "__main__":
    sys.exit(main())
