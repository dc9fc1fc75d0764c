#!/usr/bin/python3
"""Models of paths, written from their description, not from the engine's code.

A smooth path is, for every control point c[i] with a segment on each side,
the quadratic Bezier curve B(t) = (1-t)^2 P0 + 2t(1-t) P1 + t^2 P2 from the
midpoint P0 of the segment before c[i] over P1 = c[i] to the midpoint P2 of
the segment after it. At subdivision depth 4, when every leg is long, each
curve gives the 15 points B(k/16), k = 1..15; an open path starts at c[0]
and ends at c[n-1], a closed one (indices modulo n, curves around every
point) repeats its first point at the end. Distances along the polyline, its
length and its time (segment / (mean end speed / 100), summed) are single
precision sums of single precision square roots.

Usage: path_model.py <mode> <input.json> <output.txt>
  smooth  {"paths": [{"points", "closed", "computed", "ts"}]}: per path a
          line "curve n", n lines of the modelled points (x y speed), a line
          "lengths n length time", n distances of the float32 model over the
          engine's own computed points, and a line "positions m" with m lines
          x y speed of numpy.interp at each t over the engine's points.
  follow  {"points", "closed", "ts"}: x y of the modelled polyline at each t.
  edits   {"cases": [{"op", "points", "args", "other"}]}: per case a line
          "points n" and n lines x y speed of the edited control points, all
          about the centre of their bounding box.
  draw    {"width", "height", "frames": [{"points", "closed", "x", "y",
          "absolute", "pixels": [0 or 1 per pixel, row by row]}]}: per frame
          a line "m faults_lit faults_unlit": the segment count, lit pixels
          farther than 1.5 px from the modelled line strip (every lit pixel
          when m is 0), and points of the strip (every half pixel) with no
          lit pixel within a pixel.
"""
import json
import sys

import numpy as np

f32 = np.float32


def bezier(p0, p1, p2, t):
    return (1 - t) ** 2 * p0 + 2 * t * (1 - t) * p1 + t ** 2 * p2


def smooth_polyline(points, closed):
    """The depth-4 polyline of a smooth path whose legs are all long."""
    c = np.array(points, np.float64)
    n = len(c)
    out = []
    if not closed:
        out.append(c[0])
    rng = range(1, n + 1) if closed else range(1, n - 1)
    k = np.arange(1, 16) / 16.0
    for i in rng:
        here = c[i % n]
        p0 = (c[i - 1] + here) / 2
        p2 = (here + c[(i + 1) % n]) / 2
        for t in k:
            out.append(bezier(p0, here, p2, t))
    if closed:
        out.append(out[0])
    else:
        out.append(c[n - 1])
    return np.array(out)


def lengths(pts):
    """The float32 distances, length and time over points (x, y, speed)."""
    p = np.array(pts, np.float64).astype(f32)
    dist = [f32(0)]
    length = f32(0)
    time = f32(0)
    for k in range(1, len(p)):
        dx = f32(p[k][0] - p[k - 1][0])
        dy = f32(p[k][1] - p[k - 1][1])
        seg = np.sqrt(f32(f32(dx * dx) + f32(dy * dy)))
        length = f32(length + seg)
        dist.append(length)
        mean = f32(f32(p[k - 1][2] + p[k][2]) / f32(2))
        time = f32(time + f32(seg / f32(mean / f32(100))))
    return np.array(dist, f32), length, time


def positions(pts, ts):
    p = np.array(pts, np.float64)
    dist, length, _ = lengths(pts)
    s = np.clip(np.array(ts, np.float64), 0, 1) * float(length)
    return [(np.interp(v, dist, p[:, 0]), np.interp(v, dist, p[:, 1]), np.interp(v, dist, p[:, 2])) for v in s]


def fmt(values):
    return " ".join("%.9g" % v for v in values)


def smooth(data, out):
    for path in data["paths"]:
        model = smooth_polyline(path["points"], path["closed"])
        out.append("curve %d" % len(model))
        out.extend(fmt(q) for q in model)
        dist, length, time = lengths(path["computed"])
        out.append("lengths %d %s" % (len(dist), fmt([length, time])))
        out.extend("%.9g" % d for d in dist)
        pos = positions(path["computed"], path["ts"])
        out.append("positions %d" % len(pos))
        out.extend(fmt(q) for q in pos)


def follow(data, out):
    model = smooth_polyline(data["points"], data["closed"])
    out.extend(fmt(q[:2]) for q in positions(model, data["ts"]))


def centre(p):
    if len(p) == 0:
        return 0.0, 0.0
    return (p[:, 0].min() + p[:, 0].max()) / 2, (p[:, 1].min() + p[:, 1].max()) / 2


def edit(case):
    p = np.array(case["points"], np.float64).reshape(-1, 3)
    op, a = case["op"], case.get("args", [])
    cx, cy = centre(p)
    x, y = p[:, 0].copy(), p[:, 1].copy()
    if op == "mirror":
        p[:, 0] = 2 * cx - x
    elif op == "flip":
        p[:, 1] = 2 * cy - y
    elif op == "rotate":
        r = np.radians(a[0])
        p[:, 0] = cx + np.cos(r) * (x - cx) + np.sin(r) * (y - cy)
        p[:, 1] = cy + np.cos(r) * (y - cy) - np.sin(r) * (x - cx)
    elif op == "rescale":
        p[:, 0] = cx + a[0] * (x - cx)
        p[:, 1] = cy + a[1] * (y - cy)
    elif op == "shift":
        p[:, 0] = x + a[0]
        p[:, 1] = y + a[1]
    elif op == "append":
        p = np.vstack([p, np.array(case["other"], np.float64).reshape(-1, 3)])
    else:
        raise SystemExit("unknown edit " + op)
    return p


def edits(data, out):
    for case in data["cases"]:
        p = edit(case)
        out.append("points %d" % len(p))
        out.extend(fmt(q) for q in p)


def strip(frame):
    """The vertices the drawing sends: m + 1 points at k / m of the length."""
    pts = np.array(frame["points"], np.float64)
    if len(pts) > 1 and frame.get("smooth", False):
        pts = smooth_polyline(frame["points"], frame["closed"])
    elif frame["closed"] and len(pts) > 0:
        pts = np.vstack([pts, pts[:1]])
    _, length, _ = lengths(pts)
    m = int(np.round(f32(length) / f32(4)))
    if m == 0:
        return m, np.zeros((0, 2))
    v = np.array([q[:2] for q in positions(pts, [k / m for k in range(m + 1)])])
    if frame["absolute"]:
        v += [frame["x"], frame["y"]]
    else:
        v += [frame["x"] - pts[0][0], frame["y"] - pts[0][1]]
    return m, v


def distance_to_strip(px, py, v):
    """For pixel centres (arrays), the distance to the nearest segment."""
    best = np.full(px.shape, np.inf)
    for a, b in zip(v[:-1], v[1:]):
        d = b - a
        n2 = d @ d
        t = np.zeros(px.shape) if n2 == 0 else np.clip(((px - a[0]) * d[0] + (py - a[1]) * d[1]) / n2, 0, 1)
        best = np.minimum(best, np.hypot(px - (a[0] + t * d[0]), py - (a[1] + t * d[1])))
    return best


def draw(data, out):
    w, h = data["width"], data["height"]
    for frame in data["frames"]:
        lit = np.array(frame["pixels"], np.uint8).reshape(h, w).astype(bool)
        m, v = strip(frame)
        ys, xs = np.nonzero(lit)
        if m == 0:
            out.append("0 %d 0" % len(xs))
            continue
        far = distance_to_strip(xs.astype(np.float64), ys.astype(np.float64), v) > 1.5
        unlit = 0
        for a, b in zip(v[:-1], v[1:]):
            steps = max(1, int(np.ceil(np.hypot(*(b - a)) * 2)))
            for t in np.linspace(0, 1, steps + 1):
                q = a + t * (b - a)
                x0, y0 = int(np.floor(q[0])), int(np.floor(q[1]))
                if x0 < 1 or y0 < 1 or x0 >= w - 1 or y0 >= h - 1:
                    continue
                if not lit[y0 - 1:y0 + 2, x0 - 1:x0 + 2].any():
                    unlit += 1
        out.append("%d %d %d" % (m, int(far.sum()), unlit))


def main():
    mode, src, dst = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(src) as f:
        data = json.load(f)
    out = []
    {"smooth": smooth, "follow": follow, "edits": edits, "draw": draw}[mode](data, out)
    with open(dst, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
