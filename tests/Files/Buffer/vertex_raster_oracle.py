#!/usr/bin/env python3
"""The frame the vertex buffer GL test draws, rasterised with numpy the way
the device rasterises: a pixel (x, y) is sampled at the whole coordinates
(x, y); it is inside a triangle when every edge function is positive, or
zero on a top edge (horizontal, the triangle below it) or a left edge.

stdin: JSON {"w", "h", "background": [r, g, b], "page": [[r, g, b] rows] or
null, "triangles": [{"v": [[x, y, u, v] x3], "colour": [r, g, b] or null}]}
with u, v in page texels (point sampling: the texel floor(u), floor(v)).
stdout: h lines of w pixels, each six hex digits rrggbb.
"""
import json
import sys

import numpy as np


def main():
    scene = json.load(sys.stdin)
    w, h = scene['w'], scene['h']
    frame = np.zeros((h, w, 3), dtype=np.int64)
    frame[:, :] = scene['background']
    page = np.array(scene['page'], dtype=np.int64) if scene.get('page') else None
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    for tri in scene['triangles']:
        v = [list(map(float, p)) for p in tri['v']]
        area = (v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) - (v[1][1] - v[0][1]) * (v[2][0] - v[0][0])
        if area == 0:
            continue
        if area < 0:
            v[1], v[2] = v[2], v[1]
            area = -area
        inside = np.ones((h, w), dtype=bool)
        weights = []
        for i in range(3):
            a, b = v[i], v[(i + 1) % 3]
            dx, dy = b[0] - a[0], b[1] - a[1]
            e = dx * (ys - a[1]) - dy * (xs - a[0])
            top_left = dy < 0 or (dy == 0 and dx > 0)
            inside &= (e > 0) | ((e == 0) & top_left)
            weights.append(e)
        if not inside.any():
            continue
        if tri.get('colour') is not None:
            frame[inside] = tri['colour']
            continue
        # weights[i] is the edge from vertex i to i+1: the weight of the
        # vertex opposite it, i + 2.
        b2, b0, b1 = (weights[0] / area, weights[1] / area, weights[2] / area)
        u = b0 * v[0][2] + b1 * v[1][2] + b2 * v[2][2]
        t = b0 * v[0][3] + b1 * v[1][3] + b2 * v[2][3]
        ui = np.clip(np.floor(u).astype(np.int64), 0, page.shape[1] - 1)
        vi = np.clip(np.floor(t).astype(np.int64), 0, page.shape[0] - 1)
        frame[inside] = page[vi[inside], ui[inside]]
    for row in frame:
        print(''.join('%02x%02x%02x' % tuple(p) for p in row))


if __name__ == '__main__':
    main()
