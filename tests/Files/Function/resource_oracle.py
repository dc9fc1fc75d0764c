#!/usr/bin/env python3
"""Oracles of the resource built-in tests.

  resource_oracle.py png <spec.json>
    spec: {"page": <png of the texture page>, "files": [{"file": <png>,
    "crops": [[x, y, w, h], ...], "size": [w, h]}]}. Each file must be a PNG
    that PIL opens, of the given size, equal (RGBA, exactly) to the crops of
    the page pasted side by side from the left onto opaque black. Prints one
    line per mismatch; exit 1 when there is any.

  resource_oracle.py path < edits
    First line: "closed x y speed x y speed ..." (closed 0 or 1); then one
    edit a line: "append", "rotate a", "rescale sx sy", "shift dx dy",
    "mirror", "flip". Prints after each edit one line: the length of the
    straight polyline (closed: back to the first point) and the points'
    x y, all with repr. The edits work about the centre of the points'
    bounding box; rotation is anticlockwise on a screen whose y grows down.
"""
import json
import math
import sys


def check_png(spec_path):
    from PIL import Image

    with open(spec_path) as f:
        spec = json.load(f)
    page = Image.open(spec["page"]).convert("RGBA")
    bad = 0
    for entry in spec["files"]:
        w, h = entry["size"]
        want = Image.new("RGBA", (w, h), (0, 0, 0, 255))
        x = 0
        for cx, cy, cw, ch in entry["crops"]:
            want.paste(page.crop((cx, cy, cx + cw, cy + ch)), (x, 0))
            x += cw
        got = Image.open(entry["file"])
        got.load()
        if got.format != "PNG" or got.size != (w, h):
            print(f"{entry['file']}: {got.format} {got.size}, want PNG {(w, h)}")
            bad += 1
            continue
        got = got.convert("RGBA")
        diff = [i for i, (a, b) in enumerate(zip(got.getdata(), want.getdata())) if a != b]
        if diff:
            i = diff[0]
            print(f"{entry['file']}: {len(diff)} pixels differ, first at {(i % w, i // w)}: "
                  f"{got.getpixel((i % w, i // w))} want {want.getpixel((i % w, i // w))}")
            bad += 1
    return 1 if bad else 0


def model_paths():
    lines = [l.split() for l in sys.stdin.read().splitlines() if l.strip()]
    head = lines[0]
    closed = head[0] == "1"
    values = [float(v) for v in head[1:]]
    points = [[values[i], values[i + 1]] for i in range(0, len(values), 3)]

    def centre():
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        return (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2

    for edit in lines[1:]:
        op, args = edit[0], [float(a) for a in edit[1:]]
        cx, cy = centre()
        if op == "append":
            points = points + [list(p) for p in points]
        elif op == "shift":
            points = [[x + args[0], y + args[1]] for x, y in points]
        elif op == "mirror":
            points = [[2 * cx - x, y] for x, y in points]
        elif op == "flip":
            points = [[x, 2 * cy - y] for x, y in points]
        elif op == "rescale":
            points = [[cx + args[0] * (x - cx), cy + args[1] * (y - cy)] for x, y in points]
        elif op == "rotate":
            # Anticlockwise on screen: with y down, a point right of the
            # centre moves up (to smaller y) for a small positive angle.
            a = math.radians(args[0])
            points = [[cx + math.cos(a) * (x - cx) + math.sin(a) * (y - cy),
                       cy - math.sin(a) * (x - cx) + math.cos(a) * (y - cy)] for x, y in points]
        else:
            raise SystemExit(f"unknown edit {op}")
        line = points + ([points[0]] if closed and points else [])
        length = sum(math.dist(line[i - 1], line[i]) for i in range(1, len(line)))
        print(" ".join([repr(length)] + [repr(c) for p in points for c in p]))
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "png":
        sys.exit(check_png(sys.argv[2]))
    sys.exit(model_paths())
