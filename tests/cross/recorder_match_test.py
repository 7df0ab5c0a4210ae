#!/usr/bin/env python3
"""The cross-built recorder, run through scripts/arm64-record, against the
native recorder: the same command lines must give the same bytes, raw
frames, GIF, PNG and quality lines alike.

    recorder_match_test.py NATIVE_RECORDER ARM64_RECORD_SCRIPT CROSS_BUILD

Both run in a fresh folder whose name holds a space, as the script must
work from any folder.  Under qemu the exact cast and the sharp fill cost
about a second per frame in a few places, so those runs are short (a
frame that no output keeps is only stepped, which is cheap); the lattice
runs are long enough to pass through every scene."""

import os
import subprocess
import sys
import tempfile

FRAME = 320 * 200

# Every scene in one run: F2 (sphere) and F3 (planes) and back to the
# tunnel with F1, speed up and down, the thumbnail on and off.
ALL_SCENES = "40:F2;60-67:PLUS_PAD;120:F3;150-160:MINUS_PAD;200:F1;210:BACKSPACE;250:BACKSPACE"
SHORT_SCENES = "3:F2;7:F3"

# Name, the options, and the output each writes ("-" for the standard
# output, else a file name in the folder).
CASES = [
    ("lattice", ["--frames", "300", "--keys", ALL_SCENES, "--raw", "-"], "-"),
    ("lattice every 7th from 20", ["--frames", "300", "--keys", ALL_SCENES, "--from", "20", "--every", "7",
                                   "--raw", "-"], "-"),
    ("sharp fill", ["--frames", "12", "--keys", SHORT_SCENES, "--fill", "sharp", "--raw", "-"], "-"),
    ("sharp fill, no refinement", ["--frames", "12", "--keys", SHORT_SCENES, "--fill", "sharp",
                                   "--refine", "none", "--raw", "-"], "-"),
    ("exact view", ["--frames", "12", "--keys", SHORT_SCENES, "--view", "exact", "--raw", "-"], "-"),
    ("error view", ["--frames", "12", "--keys", SHORT_SCENES, "--view", "error", "--raw", "-"], "-"),
    # Where the tunnel's cell at pixel (250, 127) tells the extended type
    # from plain doubles; the frames before it are only stepped.
    ("exact view of frame 233,183", ["--frames", "233184", "--from", "233183", "--view", "exact", "--raw", "-"], "-"),
    ("error view of frame 233,183", ["--frames", "233184", "--from", "233183", "--view", "error", "--raw", "-"], "-"),
    ("quality", ["--frames", "12", "--keys", SHORT_SCENES, "--quality"], "-"),
    ("gif", ["--frames", "60", "--keys", "20:F2;40:F3", "-o", "run.gif"], "run.gif"),
    ("png, cropped and zoomed", ["--frame", "30", "--keys", "10:F3", "--crop", "40,20,100,60", "--zoom", "3",
                                 "--levels", "-o", "frame 30.png"], "frame 30.png"),
]


def run(command, folder, env):
    result = subprocess.run(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise RuntimeError("%s exited with %d: %s" % (command[0], result.returncode,
                                                       result.stderr.decode(errors="replace").strip()))
    return result.stdout


def output_of(command, output, folder, env):
    printed = run(command, folder, env)
    if output == "-":
        return printed
    with open(os.path.join(folder, output), "rb") as f:
        return f.read()


def first_difference(native, cross, raw):
    """Where two outputs part, in words a reader can act on."""
    if len(native) != len(cross):
        return "%d bytes natively, %d on ARM64" % (len(native), len(cross))
    first = next(i for i in range(len(native)) if native[i] != cross[i])
    if not raw:
        return "first at byte %d of %d" % (first, len(native))
    frame = first // FRAME
    frame_bytes = slice(frame * FRAME, (frame + 1) * FRAME)
    pixels = sum(a != b for a, b in zip(native[frame_bytes], cross[frame_bytes]))
    y, x = divmod(first % FRAME, 320)
    return "first in kept frame %d at pixel (%d, %d): %d pixels of that frame differ" % (frame, x, y, pixels)


def main():
    if len(sys.argv) != 4:
        print("usage: recorder_match_test.py NATIVE_RECORDER ARM64_RECORD_SCRIPT CROSS_BUILD", file=sys.stderr)
        return 2
    native, script, build = sys.argv[1:]
    env = dict(os.environ, ARM64_BUILD=os.path.abspath(build))
    failed = 0
    with tempfile.TemporaryDirectory(prefix="arm64 record ") as top:
        for name, options, output in CASES:
            folders = []
            for side in ("native", "arm64"):
                folders.append(os.path.join(top, "%s %s" % (name, side)))
                os.mkdir(folders[-1])
            try:
                expected = output_of([native] + options, output, folders[0], env)
                got = output_of([script] + options, output, folders[1], env)
            except RuntimeError as e:
                print("FAIL %s: %s" % (name, e))
                failed += 1
                continue
            if got == expected:
                print("ok   %s: %d bytes the same" % (name, len(got)))
            else:
                raw = "--raw" in options
                print("FAIL %s: the outputs differ, %s" % (name, first_difference(expected, got, raw)))
                failed += 1
    print("%d passed, %d failed" % (len(CASES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
