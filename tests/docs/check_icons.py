#!/usr/bin/python3
"""The icons in the tree are what dist/icons/make-icons draws today.

    check_icons.py --source DIR

Draws them afresh into a temporary folder and compares: the SVG and the
window's XPM as text, each PNG by its header and its pixels (the
decompressed image data, so another zlib's bytes do not count), and each
PNG is as large as its name says, as its hicolor folder will.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib

SIZES = (16, 32, 48, 64, 128, 256)


def png_image(path):
    """(width, height, bit depth, colour type, decompressed image data)."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        raise SystemExit("%s is not a PNG" % path)
    pos, header, idat = 8, None, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    return header + (zlib.decompress(idat),)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the source tree")
    args = parser.parse_args()
    icons = os.path.join(args.source, "dist", "icons")
    faults = []
    with tempfile.TemporaryDirectory(prefix="raylattice-icons-") as fresh:
        subprocess.run([sys.executable, os.path.join(icons, "make-icons"), fresh], check=True,
                       timeout=120)
        pairs = [(os.path.join(icons, "raylattice.svg"), "raylattice.svg"),
                 (os.path.join(args.source, "src", "demo", "window_icon.xpm"), "window_icon.xpm")]
        for kept, name in pairs:
            if read(kept) != read(os.path.join(fresh, name)):
                faults.append("%s differs from a fresh drawing" % kept)
        for size in SIZES:
            name = "raylattice-%d.png" % size
            kept = png_image(os.path.join(icons, name))
            if kept[:2] != (size, size):
                faults.append("%s is %dx%d" % (name, kept[0], kept[1]))
            if kept != png_image(os.path.join(fresh, name)):
                faults.append("%s differs from a fresh drawing" % name)
    root = ElementTree.parse(os.path.join(icons, "raylattice.svg")).getroot()
    if root.tag != "{http://www.w3.org/2000/svg}svg" or root.get("viewBox") != "0 0 256 256":
        faults.append("raylattice.svg is not a 256 x 256 SVG drawing")
    for fault in faults:
        print(fault)
    if faults:
        print("run dist/icons/make-icons after changing the drawing")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
