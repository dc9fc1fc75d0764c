#!/usr/bin/env python3
"""Reads the screen an Xvfb server keeps in its -fbdir file (an XWD image) and
writes the rectangle x, y, width, height of it as RGB bytes on stdout.
Usage: xvfb_screen_crop.py <Xvfb_screen0> <x> <y> <width> <height>"""
import struct
import sys

import numpy as np


def main():
    path, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version = fields[0], fields[1]
    if version != 7:
        sys.exit("not an XWD image of version 7")
    depth, width, height = fields[3], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel != 32 or depth != 24:
        sys.exit("expected a 24-bit screen in 32-bit pixels")
    start = header_size + ncolors * 12
    rows = np.frombuffer(data, dtype=("<u4" if byte_order == 0 else ">u4"), count=height * bytes_per_line // 4,
                         offset=start).reshape(height, bytes_per_line // 4)[:, :width]
    if x < 0 or y < 0 or x + w > width or y + h > height:
        sys.exit("the rectangle is not on the screen")
    part = rows[y:y + h, x:x + w]
    out = np.zeros((h, w, 3), dtype=np.uint8)
    for k, mask in enumerate(masks):
        shift = (mask & -mask).bit_length() - 1
        out[:, :, k] = (part & mask) >> shift
    sys.stdout.buffer.write(out.tobytes())


if __name__ == "__main__":
    main()
