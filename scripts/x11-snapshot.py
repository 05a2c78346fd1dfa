#!/usr/bin/env python3
"""Pictures of the X display of $DISPLAY, read through libX11 with one GetImage request.

xwd is no good for Wine's windows: Wine gives its windows a colormap of their own, and xwd
then pieces a screenshot together window by window, which leaves a window lying wholly
inside another one black although the screen shows it. One GetImage of the root window
gives what the screen shows.

Usage:
  x11-snapshot.py screen OUT.png      the whole screen
  x11-snapshot.py window ID OUT.png   one window's pixels, as the window holds them
  x11-snapshot.py shown ID            exit 0 if the screen shows the window as it holds its
                                      pixels (looked at a few times, for a blinking caret)
"""

import ctypes
import ctypes.util
import struct
import sys
import time
import zlib


class XImage(ctypes.Structure):
    # The leading members of Xlib's XImage, which is all this reads.
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


class XWindowAttributes(ctypes.Structure):
    # The leading members of Xlib's XWindowAttributes: the window's place and size.
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("rest", ctypes.c_char * 256)]


Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(-1).value


def fail(message):
    print(f"x11-snapshot: {message}", file=sys.stderr)
    sys.exit(2)


class Display:
    def __init__(self):
        name = ctypes.util.find_library("X11")
        if not name:
            fail("libX11 is not installed")
        self.x = ctypes.CDLL(name)
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                     ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                     ctypes.c_ulong, ctypes.c_int]
        self.x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                ctypes.POINTER(XWindowAttributes)]
        self.x.XTranslateCoordinates.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong)]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            fail("cannot open the X display (is DISPLAY set?)")
        self.root = self.x.XDefaultRootWindow(self.display)

    def size(self, window):
        attributes = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            fail(f"no window {window:#x}")
        return attributes.width, attributes.height

    def on_root(self, window):
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.XTranslateCoordinates(self.display, window, self.root, 0, 0, ctypes.byref(x),
                                     ctypes.byref(y), ctypes.byref(child))
        return x.value, y.value

    def rgb(self, window, x, y, width, height):
        """The rectangle's pixels as rows of 8-bit red, green, blue."""
        image = self.x.XGetImage(self.display, window, x, y, width, height, ALL_PLANES,
                                 Z_PIXMAP)
        if not image:
            fail(f"could not read {width}x{height} at {x},{y} of window {window:#x}")
        i = image.contents
        if (i.bits_per_pixel != 32 or i.byte_order != 0 or i.red_mask != 0xFF0000
                or i.green_mask != 0xFF00 or i.blue_mask != 0xFF):
            fail(f"pixels of {i.bits_per_pixel} bits, byte order {i.byte_order}: "
                 "only 32-bit little-endian RGB is read")
        data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        out = bytearray()
        for row in range(height):
            pixels = data[row * i.bytes_per_line:row * i.bytes_per_line + width * 4]
            line = bytearray(width * 3)
            line[0::3], line[1::3], line[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
            out += line
        return bytes(out)


def write_png(path, width, height, rgb):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))
    stride = width * 3
    raw = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) == 3 and argv[1] == "screen":
        d = Display()
        width, height = d.size(d.root)
        write_png(argv[2], width, height, d.rgb(d.root, 0, 0, width, height))
    elif len(argv) == 4 and argv[1] == "window":
        d = Display()
        window = int(argv[2], 0)
        width, height = d.size(window)
        write_png(argv[3], width, height, d.rgb(window, 0, 0, width, height))
    elif len(argv) == 3 and argv[1] == "shown":
        d = Display()
        window = int(argv[2], 0)
        width, height = d.size(window)
        for _ in range(5):
            x, y = d.on_root(window)
            own = d.rgb(window, 0, 0, width, height)
            shown = d.rgb(d.root, x, y, width, height)
            if own == shown:
                return 0
            time.sleep(0.3)
        differ = sum(1 for i in range(0, len(own), 3) if own[i:i + 3] != shown[i:i + 3])
        print(f"x11-snapshot: the screen shows {differ} of the {width * height} pixels of "
              f"window {window:#x} otherwise than the window holds them", file=sys.stderr)
        return 1
    else:
        print(__doc__[__doc__.index("Usage:"):], file=sys.stderr, end="")
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
