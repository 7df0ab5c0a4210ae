#!/usr/bin/python3
"""The installed programs: `cmake --install` into temporary prefixes, and
the Debian package that `make deb` builds in a tree of its own.

    install_test.py --source DIR --build DIR --version V tree
    install_test.py --source DIR --build DIR --version V --recorder PATH package

tree     installs the test build (the tree ctest runs in) under a prefix
         with awkward characters and under DESTDIR, and checks every file,
         the manual pages, the menu entry and the installed programs.
package  runs `make deb` into a folder of its own, then checks lintian's
         verdict, the control fields, the contents, and the packaged
         programs against the tested recorder.  It installs nothing:
         without the packages `make deb` needs it is skipped (status 77).
Every run works in its own temporary folder, with spaces in its name,
and starts its own Xvfb.
"""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

# No __pycache__ left in the source tree, which may even be read-only.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e import Failure, Skipped, Xvfb, Demo, check, run_scenario  # noqa: E402

FRAME_LINE = re.compile(r"^raylattice: (\d+) frames in \d+\.\d+ seconds", re.M)

# Every file an installation holds, under its prefix, and its mode.
# BIN is the programs' folder: bin from source, games in the package.
INSTALLED = {
    "BIN/raylattice": 0o755,
    "BIN/raylattice-record": 0o755,
    "share/man/man6/raylattice.6.gz": 0o644,
    "share/man/man1/raylattice-record.1.gz": 0o644,
    "share/doc/raylattice/README.md": 0o644,
    "share/doc/raylattice/copyright": 0o644,
    "share/doc/raylattice/changelog.gz": 0o644,
    "share/applications/raylattice.desktop": 0o644,
    "share/icons/hicolor/16x16/apps/raylattice.png": 0o644,
    "share/icons/hicolor/32x32/apps/raylattice.png": 0o644,
    "share/icons/hicolor/48x48/apps/raylattice.png": 0o644,
    "share/icons/hicolor/64x64/apps/raylattice.png": 0o644,
    "share/icons/hicolor/128x128/apps/raylattice.png": 0o644,
    "share/icons/hicolor/256x256/apps/raylattice.png": 0o644,
    "share/icons/hicolor/scalable/apps/raylattice.svg": 0o644,
}

# The pages under docs/ and the pictures they show, installed beside the
# README as they lie in the tree.
SOURCE_DOCS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs")
INSTALLED.update({"share/doc/raylattice/docs/" + name: 0o644 for name in os.listdir(SOURCE_DOCS)
                  if name.endswith((".md", ".png", ".gif"))})
DOCS_CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "check_docs.py")

# program | its manual page | section
PAGES = [
    ("raylattice", "share/man/man6/raylattice.6.gz", "6"),
    ("raylattice-record", "share/man/man1/raylattice-record.1.gz", "1"),
]

# Keys that visit every scene and the thumbnail, for comparing recorders.
COMPARED_RUN = ["--frames", "48", "--every", "3",
                "--keys", "5:F2;9-12:PLUS_PAD;20:F3,BACKSPACE;30:F1;40:MINUS_PAD"]


def run(argv, timeout=120, env=None, cwd=None, ok=True):
    done = subprocess.run(argv, capture_output=True, timeout=timeout, env=env, cwd=cwd,
                          stdin=subprocess.DEVNULL)
    out = done.stdout.decode(errors="replace")
    err = done.stderr.decode(errors="replace")
    if ok:
        check(done.returncode == 0, "%s failed (%d):\n%s%s" % (
            " ".join(argv), done.returncode, out[-3000:], err[-3000:]))
    return done.returncode, out, err


def expected_files(bindir):
    return {path.replace("BIN", bindir): mode for path, mode in INSTALLED.items()}


def files_under(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = os.stat(path).st_mode & 0o7777
    return found


def check_layout(root, bindir):
    """Exactly the expected files, each with its mode."""
    found = files_under(root)
    expected = expected_files(bindir)
    check(set(found) == set(expected), "installed files differ: missing %s, unexpected %s" % (
        sorted(set(expected) - set(found)), sorted(set(found) - set(expected))))
    for path, mode in expected.items():
        check(found[path] == mode, "%s has mode %o, not %o" % (path, found[path], mode))


def check_gzip(path):
    """gzip -9n: no name and no time stamp in the header, the best compression."""
    with open(path, "rb") as f:
        header = f.read(10)
    check(header[:3] == b"\x1f\x8b\x08", "%s is not gzip data" % path)
    check(header[3] & 0x08 == 0, "%s keeps the original file name (gzip without -n)" % path)
    check(header[4:8] == b"\0\0\0\0", "%s keeps a time stamp (gzip without -n)" % path)
    check(header[8] == 2, "%s is not compressed at the highest level (gzip -9)" % path)


def long_options(help_text):
    return sorted(set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", help_text)))


def check_manual_pages(root, bindir, version):
    """Each page renders without a warning in UTF-8 and in plain ASCII,
    names the program's version, and documents every option its --help
    lists (and, for the demo, every key its --help names)."""
    for program, page, section in PAGES:
        path = os.path.join(root, page)
        check_gzip(path)
        _, help_text, _ = run([os.path.join(root, bindir, program), "--help"])
        for locale in ("C.UTF-8", "C"):
            env = dict(os.environ, MANWIDTH="80", LC_ALL=locale, MAN_KEEP_FORMATTING="")
            env.pop("MANPAGER", None)
            env.pop("PAGER", None)
            _, text, warnings = run(["man", "--warnings", "-l", path], env=env)
            check(warnings.strip() == "", "man --warnings -l %s in %s:\n%s" % (page, locale, warnings))
            plain = re.sub(r".\x08", "", text)
            check(re.search(r"^%s\(%s\)" % (program.upper(), section), plain, re.M),
                  "%s does not render as %s(%s)" % (page, program, section))
            check("raylattice %s" % version in plain,
                  "%s does not name version %s" % (page, version))
            # An option's entry in OPTIONS begins a line at the page's margin.
            for option in long_options(help_text):
                check(re.search(r"^ {7}%s(?![\w-])" % re.escape(option), plain, re.M),
                      "%s has no entry for %s" % (page, option))
            if program == "raylattice":
                for key in re.findall(r"\bF\d+\b", help_text):
                    check(re.search(r"^\s+%s\b" % key, plain, re.M),
                          "%s does not document the key %s" % (page, key))


def desktop_exec(entry_path):
    """The Exec line read as the desktop entry format says: a string value
    (\\\\ for a backslash), then arguments split at spaces outside double
    quotes, inside which a backslash escapes " ` $ and itself, and %% for a
    percent sign."""
    with open(entry_path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f]
    values = dict(line.split("=", 1) for line in lines if "=" in line)
    check(values.get("Icon") == "raylattice", "the entry's Icon is %r" % values.get("Icon"))
    check(values.get("Keywords"), "the entry has no Keywords")
    value = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(
        m.group(1), m.group(1)), values["Exec"])
    words, word, quoted, i = [], None, False, 0
    while i < len(value):
        c = value[i]
        if quoted and c == "\\":
            i += 1
            check(i < len(value) and value[i] in '"`$\\', "bad escape in Exec: %r" % value)
            word += value[i]
        elif c == '"':
            quoted = not quoted
            word = word or ""
        elif c == " " and not quoted:
            if word is not None:
                words.append(word)
            word = None
        else:
            word = (word or "") + c
        i += 1
    check(not quoted, "unbalanced quotes in Exec: %r" % value)
    if word is not None:
        words.append(word)
    return [word.replace("%%", "%") for word in words]


def check_desktop_entry(root, prefix, bindir):
    """desktop-file-validate accepts the entry, and its Exec line names the
    installed demo by its final path: the returned command runs it."""
    entry = os.path.join(root, "share/applications/raylattice.desktop")
    _, out, err = run(["desktop-file-validate", entry])
    check(out.strip() == "" and err.strip() == "", "desktop-file-validate: %s%s" % (out, err))
    argv = desktop_exec(entry)
    program = os.path.join(prefix, bindir, "raylattice")
    check(argv[0] == program, "the entry starts %r, not %r" % (argv[0], program))
    return [os.path.join(root, bindir, "raylattice")] + argv[1:]


def check_no_build_paths(root, folders):
    """No installed file names the source or build folder: nothing there is
    needed at run time."""
    for path in files_under(root):
        with open(os.path.join(root, path), "rb") as f:
            data = f.read()
        if path.endswith(".gz"):
            data = gzip.decompress(data)
        for folder in folders:
            check(os.fsencode(folder) not in data, "%s names %s" % (path, folder))


def check_icons(root):
    """Each installed icon is as large as its hicolor folder says (the
    drawing itself is checked against dist/icons/make-icons in tests/docs)."""
    for path in INSTALLED:
        match = re.fullmatch(r"share/icons/hicolor/(\d+)x(\d+)/apps/raylattice\.png", path)
        if match:
            _, size, _ = run(["identify", "-format", "%wx%h", os.path.join(root, path)])
            check(size == "%sx%s" % match.groups(), "%s is %s" % (path, size))


def check_demo_runs(command, workdir, frames=5):
    """The installed demo in a private Xvfb, ended by --frames."""
    with Xvfb(workdir) as x:
        demo = Demo(command[0], x.env(), workdir, command[1:] + ["--frames", str(frames)])
        status = demo.wait(60)
        check(status == 0, "%s exited with %d: %s" % (" ".join(command), status, demo.stderr()))
        shown = FRAME_LINE.search(demo.stdout())
        check(shown and int(shown.group(1)) == frames,
              "%s printed %r" % (" ".join(command), demo.stdout()))


def install(build, prefix, workdir, destdir=None):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    run(["cmake", "--install", build, "--prefix", prefix], env=env, cwd=workdir)


def scenario_tree(args):
    with tempfile.TemporaryDirectory(prefix="raylattice install ") as workdir:
        # Any folder: spaces, a dollar, a percent sign and a quote in it.
        prefix = os.path.join(workdir, 'a prefix, $HOME & 100% "odd"')
        install(args.build, prefix, workdir)
        check_layout(prefix, "bin")
        check_manual_pages(prefix, "bin", args.version)
        command = check_desktop_entry(prefix, prefix, "bin")
        check_no_build_paths(prefix, [args.source, args.build])
        check_icons(prefix)
        # The installed README and its pages link only installed files.
        run([sys.executable, DOCS_CHECK, "--root", os.path.join(prefix, "share/doc/raylattice")])
        check_demo_runs(command, workdir)

        # DESTDIR: everything lands under it, the entry names the final path.
        stage = os.path.join(workdir, "stage")
        install(args.build, "/usr/local", workdir, destdir=stage)
        root = os.path.join(stage, "usr/local")
        check_layout(root, "bin")
        outside = [p for p in files_under(stage) if not p.startswith("usr/local/")]
        check(not outside, "DESTDIR holds files outside its prefix: %s" % outside)
        command = check_desktop_entry(root, "/usr/local", "bin")
        _, out, _ = run([command[0], "--version"])
        check(out.splitlines()[0] == "raylattice %s" % args.version, "--version printed %r" % out)


def control_fields(deb):
    _, out, _ = run(["dpkg-deb", "--field", deb])
    fields, name = {}, None
    for line in out.splitlines():
        if line.startswith(" ") and name:
            fields[name] += "\n" + line
        elif ":" in line:
            name, value = line.split(":", 1)
            fields[name] = value.strip()
    return fields


# A library the programs link | its Debian package
LIBRARIES = [
    ("Allegro 4", "liballegro4.4"),
    ("giflib", "libgif7"),
    ("libpng", "libpng16-16"),
    ("the C library", "libc6"),
    ("the C++ library", "libstdc++6"),
]


def check_control(deb, version, arch):
    fields = control_fields(deb)
    for name, value in [("Package", "raylattice"), ("Version", version),
                        ("Architecture", arch), ("Section", "games"), ("Priority", "optional")]:
        check(fields.get(name) == value, "%s is %r, not %r" % (name, fields.get(name), value))
    check(re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^@<>\s]+\.[a-z]+>", fields.get("Maintainer", "")),
          "Maintainer is %r" % fields.get("Maintainer"))
    description = fields.get("Description", "").split("\n")
    check(len(description) > 3 and not description[0].lower().startswith("raylattice"),
          "Description: %r" % description)
    depends = {}
    for entry in fields.get("Depends", "").split(","):
        m = re.fullmatch(r"\s*([a-z0-9.+-]+)(?: \((>=|=) ([^)]+)\))?\s*", entry)
        check(m, "cannot read %r in Depends: %s" % (entry, fields.get("Depends")))
        depends[m.group(1)] = m.group(3)
    for library, package in LIBRARIES:
        check(depends.get(package), "Depends has no versioned %s for %s: %s" % (
            package, library, fields.get("Depends")))
    return fields["Depends"]


def check_contents(deb):
    """Exactly the expected files under /usr, owned by root, with the right
    modes; the programs in /usr/games."""
    _, out, _ = run(["dpkg-deb", "--contents", deb])
    expected = {"./usr/" + path: mode for path, mode in expected_files("games").items()}
    found = {}
    for line in out.splitlines():
        perms, owner, _, _, _, path = line.split(None, 5)
        check(owner == "root/root", "%s is owned by %s" % (path, owner))
        check(path.startswith("./usr/"), "%s lies outside /usr" % path)
        if perms[0] == "-":
            mode = sum(1 << (8 - i) for i, c in enumerate(perms[1:10]) if c != "-")
            found[path] = mode
        else:
            check(perms[0] == "d", "%s is neither a file nor a folder" % path)
    check(set(found) == set(expected), "package files differ: missing %s, unexpected %s" % (
        sorted(set(expected) - set(found)), sorted(set(found) - set(expected))))
    for path, mode in expected.items():
        check(found[path] == mode, "%s has mode %o in the package, not %o" % (path, found[path], mode))


def check_refused_without_recorder(args, workdir):
    """A package tree without libpng fails at configure time instead of
    quietly leaving the recorder out."""
    tree = os.path.join(workdir, "no-png")
    status, out, err = run(["cmake", "-S", args.source, "-B", tree, "-DBUILD_TESTING=OFF",
                            "-DRAYLATTICE_PACKAGE=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON"],
                           ok=False)
    check(status != 0 and "the package needs giflib and libpng" in out + err,
          "configuring the package without libpng gave %d:\n%s%s" % (status, out, err))


def require_deb_packages(source):
    """Skips unless `make deb` would find everything it needs installed:
    a test installs nothing, `scripts/install-deps test` does."""
    status, _, err = run([os.path.join(source, "scripts/install-deps"), "--check", "deb"], ok=False)
    if status != 0:
        raise Skipped("make deb needs packages that are not installed (%s); "
                      "scripts/install-deps test installs them" % err.strip())


def scenario_package(args):
    require_deb_packages(args.source)
    # Spaces in every folder make deb is given, and in its TMPDIR.
    with tempfile.TemporaryDirectory(prefix="raylattice package ") as workdir:
        check_refused_without_recorder(args, workdir)
        tree = os.path.join(workdir, "build deb")
        debs = os.path.join(workdir, "the package")
        temp = os.path.join(workdir, "temp folder")
        os.mkdir(debs)
        os.mkdir(temp)
        jobs = str(min(len(os.sched_getaffinity(0)), 6))
        _, out, err = run(["make", "-C", args.source, "--no-print-directory", "deb",
                           "DEB_BUILD=" + tree, "DEB_DIR=" + debs, "JOBS=" + jobs,
                           "INSTALL_DEPS=scripts/install-deps --check"],
                          env=dict(os.environ, TMPDIR=temp), timeout=600)
        _, arch, _ = run(["dpkg", "--print-architecture"])
        arch = arch.strip()
        deb = os.path.join(debs, "raylattice_%s_%s.deb" % (args.version, arch))
        check(os.listdir(debs) == [os.path.basename(deb)],
              "make deb left %s in %s, not %s alone" % (os.listdir(debs), debs, deb))
        # make deb runs lintian with information tags shown; it must have
        # had nothing to say, neither errors nor warnings nor infos.
        tags = re.findall(r"^[EWIXP]: raylattice.*$", out + err, re.M)
        check(not tags, "lintian:\n" + "\n".join(tags))
        depends = check_control(deb, args.version, arch)
        check_contents(deb)

        # The packaged programs, unpacked anywhere, give the tested
        # recorder's frames and run the demo.
        root = os.path.join(workdir, "unpacked")
        run(["dpkg-deb", "--extract", deb, root])
        frames = []
        for recorder in (os.path.join(root, "usr/games/raylattice-record"), args.recorder):
            raw = os.path.join(workdir, "frames%d.raw" % len(frames))
            run([recorder] + COMPARED_RUN + ["--raw", raw], cwd=workdir)
            with open(raw, "rb") as f:
                frames.append(f.read())
        check(len(frames[0]) == 16 * 64000 and frames[0] == frames[1],
              "the packaged recorder's frames differ from the tested recorder's")
        check_demo_runs([os.path.join(root, "usr/games/raylattice")], workdir)
        print("Depends:", depends)


SCENARIOS = {"tree": scenario_tree, "package": scenario_package}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the source folder")
    parser.add_argument("--build", required=True, help="the build folder ctest runs in")
    parser.add_argument("--version", required=True, help="the project version")
    parser.add_argument("--recorder", help="the tested raylattice-record, for the package")
    parser.add_argument("--timeout", type=int, default=300)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    args.source = os.path.realpath(args.source)
    args.build = os.path.realpath(args.build)

    return run_scenario(SCENARIOS, args)


if __name__ == "__main__":
    sys.exit(main())
