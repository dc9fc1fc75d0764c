#!/usr/bin/python3
"""The clipping rule of the surface copies, as numpy slicing.

A copy of the rectangle (sx, sy, w, h) of a source to (dx, dy) of a
destination: a negative source x moves the destination x right and shrinks
the width (the source x becomes 0), a negative source y likewise; then a
negative destination x moves the source x right and shrinks the width, and
y likewise; the width is cut to the destination's width - dx and to the
source's width - sx, the height likewise. Nothing is copied when the width
or height is below 1, nor when source and destination are one surface and
the two rectangles overlap.

Reads JSON on stdin: {"surfaces": {name: [width, height, raw file of
width*height little-endian 32-bit words]}, "copies": [{"dest", "dx", "dy",
"source", "sx", "sy", "w", "h"}]} and writes, in the order of the names
given in "out", each surface's words after the copies, applied in order."""
import json
import sys

import numpy as np


def copy(dest, dx, dy, src, sx, sy, w, h, same):
    if sx < 0:
        dx, w, sx = dx - sx, w + sx, 0
    if sy < 0:
        dy, h, sy = dy - sy, h + sy, 0
    if dx < 0:
        sx, w, dx = sx - dx, w + dx, 0
    if dy < 0:
        sy, h, dy = sy - dy, h + dy, 0
    w = min(w, dest.shape[1] - dx, src.shape[1] - sx)
    h = min(h, dest.shape[0] - dy, src.shape[0] - sy)
    if w < 1 or h < 1:
        return
    if same and dx < sx + w and sx < dx + w and dy < sy + h and sy < dy + h:
        return
    dest[dy:dy + h, dx:dx + w] = src[sy:sy + h, sx:sx + w].copy()


def main():
    job = json.load(sys.stdin)
    surfaces = {}
    for name, (w, h, path) in job["surfaces"].items():
        surfaces[name] = np.fromfile(path, "<u4").reshape(h, w).copy()
    for c in job["copies"]:
        copy(surfaces[c["dest"]], c["dx"], c["dy"], surfaces[c["source"]], c["sx"], c["sy"], c["w"], c["h"],
             c["dest"] == c["source"])
    for name in job["out"]:
        sys.stdout.buffer.write(surfaces[name].astype("<u4").tobytes())


if __name__ == "__main__":
    main()
