#!/usr/bin/python3
"""Texture coordinates of texture page entries, read from an asset block
file as the asset writer wrote it: the TPAG entry (eleven little-endian
16-bit fields: source x, y, width, height, crop offset x, y, crop width,
height, full width, height, page) and the size of its page, the PNG image of
the TXTR record the entry's page field names (read from the PNG's IHDR).

With us = 1 / page width and vs = 1 / page height in single precision, an
entry's values are [x us, y vs, (x + w) us, (y + h) vs] (single-precision
products), then crop x, crop y, crop width / full width and crop height /
full height (double precision).

Usage: texture_uvs_oracle.py <block file> <entry index>...
Writes one line per entry: its eight values as float.hex, space-separated."""
import struct
import sys

import numpy as np


def chunks(block):
    if block[:4] != b"FORM":
        sys.exit("not a FORM block")
    end = 8 + struct.unpack_from("<I", block, 4)[0]
    at = 8
    while at + 8 <= end:
        tag = block[at:at + 4].decode("ascii")
        length = struct.unpack_from("<I", block, at + 4)[0]
        yield tag, at + 8
        at += 8 + length


def offsets(block, start):
    count = struct.unpack_from("<I", block, start)[0]
    return struct.unpack_from("<%dI" % count, block, start + 4)


def main():
    block = open(sys.argv[1], "rb").read()
    found = dict(chunks(block))
    entries = offsets(block, found["TPAG"])
    pages = []
    for record in offsets(block, found["TXTR"]):
        image = struct.unpack_from("<I", block, record + 4)[0]
        if block[image:image + 8] != b"\x89PNG\r\n\x1a\n" or block[image + 12:image + 16] != b"IHDR":
            sys.exit("a page that is not a PNG image")
        pages.append(struct.unpack_from(">II", block, image + 16))
    for index in map(int, sys.argv[2:]):
        x, y, w, h, cx, cy, cw, ch, fw, fh, page = struct.unpack_from("<10Hh", block, entries[index])
        width, height = pages[page]
        us, vs = np.float32(1.0) / np.float32(width), np.float32(1.0) / np.float32(height)
        f = np.float32
        values = [f(x) * us, f(y) * vs, f(x + w) * us, f(y + h) * vs, cx, cy, cw / fw, ch / fh]
        print(" ".join(float(v).hex() for v in values))


if __name__ == "__main__":
    main()
