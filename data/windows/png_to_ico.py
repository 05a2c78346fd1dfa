#!/usr/bin/env python3
"""Writes a Windows icon (.ico) holding the given PNG images as they are.

Usage: png_to_ico.py OUT.ico IMAGE.png...  (Windows Vista and later read PNG entries.)
"""
import struct
import sys


def size_of(png):
    if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
        raise SystemExit("not a PNG image")
    return struct.unpack(">II", png[16:24])


def main():
    out, images = sys.argv[1], [open(name, "rb").read() for name in sys.argv[2:]]
    header = struct.pack("<HHH", 0, 1, len(images))
    entries, data = b"", b""
    offset = len(header) + 16 * len(images)
    for png in images:
        width, height = size_of(png)
        # 256 is written as 0, as the format has one byte for it.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png),
                               offset + len(data))
        data += png
    with open(out, "wb") as f:
        f.write(header + entries + data)


main()
