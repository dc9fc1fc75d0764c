#!/usr/bin/env python3
"""A numpy rasteriser of textured, vertex-coloured triangles over a page
image, for the skeleton sprite GL test to compare a read-back frame with.

Reads JSON on standard input:
  {"w", "h", "background": [r, g, b], "page": [r, g, b, a, ...], "pw", "ph",
   "triangles": [[[x, y, colour 0xAARRGGBB, u, v] x 3], ...]}
and writes to the path given as its argument w * h records of four bytes:
R, G, B and a class: 0 outside every triangle, 1 inside one (the last drawn
wins; nearest texel times the vertex colour, drawn opaque), 2 within a pixel
of a triangle edge (not compared: coverage and texel choice there are the
device's own).
"""
import json
import sys

import numpy as np


def main():
    s = json.load(sys.stdin)
    w, h, pw, ph = s['w'], s['h'], s['pw'], s['ph']
    page = np.array(s['page'], dtype=np.float64).reshape(ph, pw, 4)
    rgb = np.zeros((h, w, 3), dtype=np.float64)
    rgb[:, :] = s['background']
    cls = np.zeros((h, w), dtype=np.uint8)
    near = np.zeros((h, w), dtype=bool)
    ys, xs = np.mgrid[0:h, 0:w]
    px, py = xs + 0.5, ys + 0.5
    for tri in s['triangles']:
        (x0, y0, c, u0, v0), (x1, y1, _, u1, v1), (x2, y2, _, u2, v2) = tri
        area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
        if area == 0:
            continue
        w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area
        w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area
        w2 = 1 - w0 - w1
        inside = (w0 >= 0) & (w1 >= 0) & (w2 >= 0)
        for (ax, ay), (bx, by) in (((x0, y0), (x1, y1)), ((x1, y1), (x2, y2)), ((x2, y2), (x0, y0))):
            length = np.hypot(bx - ax, by - ay)
            if length == 0:
                continue
            t = np.clip(((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / length ** 2, 0, 1)
            d = np.hypot(px - (ax + t * (bx - ax)), py - (ay + t * (by - ay)))
            near |= d < 1.0
        u = w0 * u0 + w1 * u1 + w2 * u2
        v = w0 * v0 + w1 * v1 + w2 * v2
        tx = np.clip(np.floor(u * pw).astype(int), 0, pw - 1)
        ty = np.clip(np.floor(v * ph).astype(int), 0, ph - 1)
        texel = page[ty, tx]
        tint = np.array([(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF], dtype=np.float64) / 255.0
        colour = texel[..., :3] * tint
        rgb[inside] = colour[inside]
        cls[inside] = 1
    cls[near] = 2
    out = np.zeros((h, w, 4), dtype=np.uint8)
    out[..., :3] = np.clip(np.rint(rgb), 0, 255).astype(np.uint8)
    out[..., 3] = cls
    with open(sys.argv[1], 'wb') as f:
        f.write(out.tobytes())


if __name__ == '__main__':
    main()
