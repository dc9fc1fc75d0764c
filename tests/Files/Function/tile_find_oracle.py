#!/usr/bin/env python3
"""Which tile of a layer tile_layer_find picks, by its rule written out with
numpy: among the tiles at the depth that hold the point (x <= px < x + w *
xscale, likewise y), the one whose centre (x + w * xscale / 2, y + h *
yscale / 2) is nearest, the earlier on equal squared distances; -1 when
none holds it. Every sum is taken once in float32, as the rule says, and
once in float64, so a case can show that the two differ.

Each stdin line is one JSON case {tiles: [[x, y, w, h, xscale, yscale,
depth], ...], depth, x, y} (positions, scales and depths are float32
values); each stdout line is "<float32 index> <float64 index>"."""
import json
import sys

import numpy as np


def find(case, real):
    depth, px, py = (real(np.float32(case[k])) for k in ("depth", "x", "y"))
    best, best_d = -1, None
    for i, (x, y, w, h, xs, ys, d) in enumerate(case["tiles"]):
        x, y, xs, ys, d = (real(np.float32(v)) for v in (x, y, xs, ys, d))
        sw, sh = real(w) * xs, real(h) * ys
        if d != depth or not (x <= px < x + sw and y <= py < y + sh):
            continue
        dx = x + sw / real(2) - px
        dy = y + sh / real(2) - py
        dist = dx * dx + dy * dy
        if best < 0 or dist < best_d:
            best, best_d = i, dist
    return best


for line in sys.stdin:
    if line.strip():
        case = json.loads(line)
        print(find(case, np.float32), find(case, np.float64))
