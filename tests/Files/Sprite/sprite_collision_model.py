#!/usr/bin/python3
"""A numpy model of the precise collision tests' mappings from room pixels
into frame pixels, and the cases it decides.

  sprite_collision_model.py cases OUT
      OUT gets sprites and cases, one a line (reals printed so that strtof
      gives the same single-precision value):
        sprite <id> <w> <h> <ox> <oy> <masked 0/1> <w*h characters 0/1>
        pair <s1> <l t r b> <x y xs ys angle> <s2> <l t r b> <x y xs ys angle> <hit>
        point <s> <l t r b> <x y xs ys angle> <px py> <hit>
        rect|ellipse <s> <l t r b> <x y xs ys angle> <l t r b> <hit>
        line <s> <l t r b> <x y xs ys angle> <x1 y1 x2 y2> <hit>
      (boxes inclusive room pixels; angles degrees; frame 0 everywhere).
  sprite_collision_model.py world IN OUT
      IN: lines "<l t r b> <x y xs ys angle> <l t r b> <x y xs ys angle>" of
      two placed ring sprites (sprite 0 of the cases); OUT: one line a step,
      1 when the pairwise test says their masks meet.
  sprite_collision_model.py instances IN OUT
      IN: lines "point <s> <place> <px> <py>" or "rect <s> <place> <l t r b>"
      of instances placed with the cases' sprites, each place as above with
      the instance's own box; OUT: one line a query, 1 when the precise
      instance test must hit: the point inside the box (inclusive) or the
      rectangle meeting it, and the sprite's test hitting.

The mappings, with a = -angle * pi / 180 (pi the single-precision
3.1415927), s and c its sine and cosine taken to single precision and
dx, dy the room pixel minus the instance position:
  pairwise: inverse scales 1 / scale in single precision; both scales of
    both sprites 1 and both angles 0: px = ox + dx; an angle not 0:
    px = (dx c + dy s) ix + ox, py = (dy c - dx s) iy + oy for both sprites;
    else px = dx ix + ox; formed in double precision, truncated toward 0.
  shapes: |angle| < 0.0001 unturned: px = dx / xs + ox; else
    px = (dy s + dx c) / xs + ox, py = (dy c - dx s) / ys + oy; formed in
    double precision, taken to single precision, then floored.
A pixel outside the frame is no hit; a sprite without masks is solid over
its frame rectangle (pairwise) or answers true (shapes).
"""
import math
import sys

import numpy as np

F32 = np.float32
PI = float(F32(3.1415927))


class Sprite:
    def __init__(self, sid, mask, ox, oy, masked=True):
        self.id, self.mask, self.ox, self.oy, self.masked = sid, mask.astype(bool), ox, oy, masked
        self.h, self.w = mask.shape

    def box(self):
        if not self.masked:
            return 0, 0, self.w - 1, self.h - 1
        ys, xs = np.nonzero(self.mask)
        return xs.min(), ys.min(), xs.max(), ys.max()


def ring_mask(size=16, outer=7.5, inner=4.5):
    yy, xx = np.mgrid[0:size, 0:size]
    d = np.hypot(xx - size / 2 + 0.5, yy - size / 2 + 0.5)
    return (d < outer) & (d >= inner)


def sprites():
    rng = np.random.default_rng(25)
    blob = rng.random((9, 13)) < 0.35
    bar = rng.random((3, 9)) < 0.6
    return [Sprite(0, ring_mask(), 8, 8), Sprite(1, blob, 6, 4), Sprite(2, bar, 0, 1),
            Sprite(3, np.ones((6, 10), bool), 5, 3, masked=False)]


def turn(angle):
    a = -float(F32(angle)) * PI / 180.0
    return float(F32(math.sin(a))), float(F32(math.cos(a)))


def c_div2(v):
    """Integer division by 2 toward zero, as C does."""
    return int(v / 2) if v >= 0 else -int(-v / 2)


def solid(sp, px, py):
    inside = (px >= 0) & (py >= 0) & (px < sp.w) & (py < sp.h)
    out = inside.copy()
    if sp.masked:
        out[inside] = sp.mask[py[inside], px[inside]]
    return out


def truncate(v):
    ok = np.isfinite(v) & (v > -2147483649.0) & (v < 2147483648.0)
    return np.where(ok, np.trunc(np.where(ok, v, 0)), -1).astype(np.int64)


def floor32(v):
    f = np.floor(v.astype(np.float32)).astype(np.float64)
    ok = np.isfinite(f) & (f >= -2147483648.0) & (f < 2147483648.0)
    return np.where(ok, np.where(ok, f, 0), -1).astype(np.int64)


def pair_hit(s1, p1, s2, p2):
    """p = (box, x, y, xs, ys, angle)."""
    (b1, x1, y1, xs1, ys1, a1), (b2, x2, y2, xs2, ys2, a2) = p1, p2
    l, t = max(b1[0], b2[0]), max(b1[1], b2[1])
    r, b = min(b1[2], b2[2]), min(b1[3], b2[3])
    if l > r or t > b:
        return False
    X, Y = np.meshgrid(np.arange(l, r + 1, dtype=np.int64), np.arange(t, b + 1, dtype=np.int64))
    turned = F32(a1) != 0 or F32(a2) != 0
    offset = not turned and all(F32(v) == 1 for v in (xs1, ys1, xs2, ys2))

    def frame(sp, x, y, xs, ys, a):
        if offset:
            return sp.ox + X - x, sp.oy + Y - y
        ix, iy = float(F32(1) / F32(xs)), float(F32(1) / F32(ys))
        dx, dy = (X - x).astype(np.float64), (Y - y).astype(np.float64)
        if turned:
            s, c = turn(a)
            return truncate((dx * c + dy * s) * ix + sp.ox), truncate((dy * c - dx * s) * iy + sp.oy)
        return truncate(dx * ix + sp.ox), truncate(dy * iy + sp.oy)

    return bool(np.any(solid(s1, *frame(s1, x1, y1, xs1, ys1, a1)) & solid(s2, *frame(s2, x2, y2, xs2, ys2, a2))))


def shape_map(sp, place, dx, dy, turned):
    _, x, y, xs, ys, a = place
    xs, ys = float(F32(xs)), float(F32(ys))
    if turned:
        s, c = turn(a)
        return floor32((dy * s + dx * c) / xs + sp.ox), floor32((dy * c - dx * s) / ys + sp.oy)
    return floor32(dx / xs + sp.ox), floor32(dy / ys + sp.oy)


def unturned(a):
    return abs(float(F32(a))) < float(F32(0.0001))


def area_hit(sp, place, rect, keep=None):
    box, x, y = place[0], place[1], place[2]
    l, t = max(box[0], rect[0]), max(box[1], rect[1])
    r, b = min(box[2], rect[2]), min(box[3], rect[3])
    if l > r or t > b:
        return False
    X, Y = np.meshgrid(np.arange(l, r + 1, dtype=np.int64), np.arange(t, b + 1, dtype=np.int64))
    sel = np.ones(X.shape, bool) if keep is None else keep(X, Y)
    px, py = shape_map(sp, place, (X - x).astype(np.float64), (Y - y).astype(np.float64), not unturned(place[5]))
    return bool(np.any(solid(sp, px, py) & sel))


def point_hit(sp, place, px, py):
    if not sp.masked:
        return True
    fx, fy = shape_map(sp, place, np.array([float(px - place[1])]), np.array([float(py - place[2])]),
                       not unturned(place[5]))
    return bool(solid(sp, fx, fy)[0])


def rect_hit(sp, place, rect):
    return True if not sp.masked else area_hit(sp, place, rect)


def ellipse_hit(sp, place, rect):
    if not sp.masked:
        return True
    l, t, r, b = rect
    cx, cy = c_div2(l + r), c_div2(t + b)
    rx, ry = float(c_div2(r - l)), float(c_div2(b - t))

    def term(d, radius):
        if radius == 0:
            return np.where(d == 0, 0.0, np.inf)
        return (d.astype(np.float64) / radius) ** 2

    return area_hit(sp, place, rect, lambda X, Y: term(X - cx, rx) + term(Y - cy, ry) <= 1.0)


def line_hit(sp, place, x1, y1, x2, y2):
    if not sp.masked:
        return True
    if x1 == x2 or y1 == y2:
        return rect_hit(sp, place, (min(x1, x2), min(y1, y2), max(x1, x2), max(y1, y2)))
    box, x, y = place[0], place[1], place[2]
    pts = []
    if abs(x2 - x1) < abs(y2 - y1):
        (xlo, ylo), (xhi, yhi) = sorted([(x1, y1), (x2, y2)], key=lambda p: p[1])
        k = float(F32(xhi - xlo) / F32(yhi - ylo))
        for py in range(max(box[1], ylo), min(box[3], yhi) + 1):
            pts.append((xlo + (py - ylo) * k, float(py)))
    else:
        (xlo, ylo), (xhi, yhi) = sorted([(x1, y1), (x2, y2)], key=lambda p: p[0])
        k = float(F32(yhi - ylo) / F32(xhi - xlo))
        for px in range(max(box[0], xlo), min(box[2], xhi) + 1):
            pts.append((float(px), ylo + (px - xlo) * k))
    if not pts:
        return False
    p = np.array(pts)
    fx, fy = shape_map(sp, place, p[:, 0] - x, p[:, 1] - y, True)
    return bool(np.any(solid(sp, fx, fy)))


def placed_box(sp, x, y, xs, ys, angle):
    """The room box of the sprite's box turned and scaled about (x, y)."""
    l, t, r, b = sp.box()
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)
    xs_, ys_ = [], []
    for fx in (l, r + 1):
        for fy in (t, b + 1):
            u, v = (fx - sp.ox) * xs, (fy - sp.oy) * ys
            xs_.append(x + ca * u + sa * v)
            ys_.append(y - sa * u + ca * v)
    return (int(math.floor(min(xs_))), int(math.floor(min(ys_))),
            int(math.ceil(max(xs_))) - 1, int(math.ceil(max(ys_))) - 1)


def g(v):
    return repr(float(F32(v)))


def place_text(p):
    box, x, y, xs, ys, a = p
    return f"{box[0]} {box[1]} {box[2]} {box[3]} {x} {y} {g(xs)} {g(ys)} {g(a)}"


def make_cases(out):
    sp = sprites()
    rng = np.random.default_rng(102)
    angles = [0, 45, 90, 30, -60, 180, 12.5, 200.25, 0, 0]
    scales = [1, 1, 2, 0.5, -1, 1.5, -0.75, 3]
    lines = []
    for s in sp:
        bits = "".join("1" if v else "0" for v in s.mask.ravel())
        lines.append(f"sprite {s.id} {s.w} {s.h} {s.ox} {s.oy} {int(s.masked)} {bits}")

    def placement(s, x, y):
        xs, ys = float(rng.choice(scales)), float(rng.choice(scales))
        if rng.random() < 0.3:
            ys = xs
        a = float(rng.choice(angles))
        return (placed_box(s, x, y, xs, ys, a), x, y, xs, ys, a)

    hits = {}
    for _ in range(1500):
        s1, s2 = sp[int(rng.integers(0, 4))], sp[int(rng.integers(0, 4))]
        p1 = placement(s1, 40, 40)
        p2 = placement(s2, 40 + int(rng.integers(-16, 17)), 40 + int(rng.integers(-16, 17)))
        if rng.random() < 0.15:  # the unit, unturned mapping
            p1 = (placed_box(s1, 40, 40, 1, 1, 0), 40, 40, 1.0, 1.0, 0.0)
            p2 = (placed_box(s2, p2[1], p2[2], 1, 1, 0), p2[1], p2[2], 1.0, 1.0, 0.0)
        hit = pair_hit(s1, p1, s2, p2)
        hits[hit] = hits.get(hit, 0) + 1
        lines.append(f"pair {s1.id} {place_text(p1)} {s2.id} {place_text(p2)} {int(hit)}")
    for _ in range(600):
        s = sp[int(rng.integers(0, 3))]
        p = placement(s, 40, 40)
        box = p[0]
        kind = ["point", "rect", "ellipse", "line"][int(rng.integers(0, 4))]
        rx = lambda: int(rng.integers(box[0] - 2, box[2] + 3))
        ry = lambda: int(rng.integers(box[1] - 2, box[3] + 3))
        if kind == "point":
            px, py = rx(), ry()
            hit = point_hit(s, p, px, py)
            lines.append(f"point {s.id} {place_text(p)} {px} {py} {int(hit)}")
        elif kind in ("rect", "ellipse"):
            xa, xb = sorted((rx(), rx()))
            ya, yb = sorted((ry(), ry()))
            hit = rect_hit(s, p, (xa, ya, xb, yb)) if kind == "rect" else ellipse_hit(s, p, (xa, ya, xb, yb))
            lines.append(f"{kind} {s.id} {place_text(p)} {xa} {ya} {xb} {yb} {int(hit)}")
        else:
            x1, y1, x2, y2 = rx(), ry(), rx(), ry()
            hit = line_hit(s, p, x1, y1, x2, y2)
            lines.append(f"line {s.id} {place_text(p)} {x1} {y1} {x2} {y2} {int(hit)}")
        hits[(kind, hit)] = hits.get((kind, hit), 0) + 1
    with open(out, "w") as fp:
        fp.write("\n".join(lines) + "\n")
    print(hits, file=sys.stderr)


def world(src, dst):
    ring = sprites()[0]
    out = []
    for line in open(src):
        v = line.split()
        if not v:
            continue
        p = []
        for at in (0, 9):
            box = tuple(int(t) for t in v[at:at + 4])
            p.append((box, int(v[at + 4]), int(v[at + 5]), float(v[at + 6]), float(v[at + 7]), float(v[at + 8])))
        out.append("1" if pair_hit(ring, p[0], ring, p[1]) else "0")
    with open(dst, "w") as fp:
        fp.write("\n".join(out) + "\n")


def parse_place(v):
    box = tuple(int(t) for t in v[0:4])
    return (box, int(v[4]), int(v[5]), float(v[6]), float(v[7]), float(v[8]))


def instances(src, dst):
    sp = sprites()
    out = []
    for line in open(src):
        v = line.split()
        if not v:
            continue
        s, place = sp[int(v[1])], parse_place(v[2:11])
        l, t, r, b = place[0]
        q = [int(t) for t in v[11:]]
        if v[0] == "point":
            hit = l <= q[0] <= r and t <= q[1] <= b and point_hit(s, place, q[0], q[1])
        else:
            meets = q[0] <= r and l <= q[2] and q[1] <= b and t <= q[3]
            hit = meets and rect_hit(s, place, tuple(q))
        out.append("1" if hit else "0")
    with open(dst, "w") as fp:
        fp.write("\n".join(out) + "\n")


if __name__ == "__main__":
    if sys.argv[1] == "cases":
        make_cases(sys.argv[2])
    elif sys.argv[1] == "instances":
        instances(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "world":
        world(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + sys.argv[1])
