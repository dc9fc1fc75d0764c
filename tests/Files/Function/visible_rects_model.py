#!/usr/bin/env python3
"""window_get_visible_rects written out from its rule: for each monitor, in
order, eight numbers: the part of the rectangle (x1, y1)-(x2, y2) inside the
monitor's work area (max of the left and top edges, min of the right and
bottom ones) when the rectangle reaches into it (x2 > left, x1 < right,
y2 > top, y1 < bottom), else four zeros; then the work area itself, or four
zeros when it cannot be read.

Each stdin line is a JSON case {rect: [x1, y1, x2, y2], monitors: [[left,
top, right, bottom] or null, ...]}; each stdout line holds the 8 x monitors
numbers, space-separated (an empty line for no monitor)."""
import json
import sys


def rects(case):
    x1, y1, x2, y2 = case["rect"]
    out = []
    for m in case["monitors"]:
        if m is None:
            out += [0] * 8
            continue
        left, top, right, bottom = m
        if x2 > left and x1 < right and y2 > top and y1 < bottom:
            out += [max(x1, left), max(y1, top), min(x2, right), min(y2, bottom)]
        else:
            out += [0, 0, 0, 0]
        out += [left, top, right, bottom]
    return out


for line in sys.stdin:
    if line.strip():
        print(" ".join(repr(float(v)) for v in rects(json.loads(line))))
