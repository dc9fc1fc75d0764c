#!/usr/bin/env python3
"""A model of skeleton sprites' posing, drawing and collision tests, written
from their rules alone over the skeleton kit's model
(tests/Platform/Skeleton/skeleton_model.py), for the skeleton sprite tests to
compare against.

Reads one scenario as JSON on standard input:
  {"atlas": text, "skeleton": text, "fps": frames per second,
   "masks": {name: {"w", "h", "ox", "oy", "bits": [0/1 row by row]}},
   "ops": [[op, args...], ...]}
with instances numbered from 0 as "new" makes them, and prints one line for
every value an op reports:

  new                               a skeleton instance: the first animation on
                                    track 0 looping, the default skin, the
                                    setup pose
  pose k frame x y xs ys angle      posed (no instance)
  anim k name                       the animation on track 0, frame 0
  draw k colour alpha depth         "v x y z colour u v" per vertex, in draw
                                    order: regions as (c2, c3, c4), (c4, c1,
                                    c2), meshes one vertex per index
  point k pose... px py             "hit 0|1" for each test; pose... is
  line k pose... x1 y1 x2 y2        frame x y xs ys angle
  rect k pose... x1 y1 x2 y2
  ellipse k pose... l t r b
  sprite k pose... mask box(4) frame sx sy sxs sys sangle
  skeleton k pose... k2 pose2...

Posing follows the frame-to-time mapping: n = trunc(fps * duration + 0.5)
frames, the step forwards (to mod n) - (from mod n), plus n below zero, in
single precision as the engine works it.
"""
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'Platform', 'Skeleton'))
import skeleton_model as km  # noqa: E402

# A scale of 0 divides by zero on purpose: the mapped point is then not
# finite and lies outside.
np.seterr(all='ignore')

F = np.float32
PI_F = F(3.1415927)


def ftrunc(v):
    return int(math.trunc(float(v)))


class Instance:
    def __init__(self, atlas, skeleton, fps):
        self.m = km.Model(atlas, skeleton)
        self.m.y_down = True
        self.fps = fps
        self.frame = 0
        root = self.m.bones[0]
        self.irx, self.iry = F(root['scaleX']), F(root['scaleY'])
        self.anim = next(iter(self.m.animations), None)
        if self.anim is not None:
            self.m.set_track(0, self.anim, True)
        if 'default' in self.m.skins:
            self.m.skin = 'default'
        self.m.setup_slots()
        self.m.update_world()

    def frames(self):
        if self.anim is None:
            return 0
        return ftrunc(F(self.fps) * F(self.m.animations[self.anim]['duration']) + F(0.5))

    def pose(self, frame, x, y, xs, ys, angle):
        m = self.m
        sx, sy = abs(F(xs) * self.irx), abs(self.iry * F(ys))
        root = m.pose[0]
        stale = (frame != self.frame or F(m.x) != F(x) or F(m.y) != F(y) or F(root['scaleX']) != sx
                 or F(root['scaleY']) != sy or F(root['rotation']) != F(angle))
        if not stale:
            return
        n = self.frames()
        if n > 0:
            to, fr = frame % n, self.frame % n
            step = to - fr + (n if to < fr else 0)
            m.advance(float(F(step) / F(n) * F(m.animations[self.anim]['duration'])))
            m.apply()
        self.frame = frame
        m.x, m.y = float(F(x)), float(F(y))
        m.flip_x = bool(F(xs) * self.irx < 0)
        m.flip_y = bool(self.iry * F(ys) < 0)
        m.pose[0]['scaleX'], m.pose[0]['scaleY'], m.pose[0]['rotation'] = float(sx), float(sy), float(angle)
        m.update_world()

    # -- drawing

    def draw(self, colour, alpha, depth):
        m = self.m
        lines = m.vertex_lines()
        verts = {}
        for i in range(0, len(lines), 2):
            verts[lines[i][1]] = (lines[i][2:], lines[i + 1][2:])
        out = []
        for s, st in zip(m.slots, m.slot_state):
            if st['att'] is None or st['att'][1].get('type') == 'boundingbox':
                continue
            c = st['c']
            a = channel(F(c[3]) * F(1) * F(alpha) * F(255))
            r = channel(F(c[0]) * F(1) * F(colour & 0xFF) / F(255) * F(255))
            g = channel(F(c[1]) * F(1) * F((colour >> 8) & 0xFF) / F(255) * F(255))
            b = channel(F(c[2]) * F(1) * F((colour >> 16) & 0xFF) / F(255) * F(255))
            packed = (a << 24) | (r << 16) | (g << 8) | b
            xy, uv = verts[s['name']]
            att = st['att'][1]
            order = [1, 2, 3, 3, 0, 1] if att.get('type', 'region') == 'region' else att['triangles']
            for k in order:
                out.append(['v', xy[2 * k], xy[2 * k + 1], depth, packed, uv[2 * k], uv[2 * k + 1]])
        return out

    # -- bounds

    def polygons(self):
        return [[(float(F(px)), float(F(py))) for px, py in poly] for _, poly in self.m.polygons()]

    def box(self):
        pts = [p for poly in self.polygons() for p in poly]
        if not pts:
            return 0.0, 0.0, 0.0, 0.0
        return min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts)

    def contains(self, x, y):
        return any(km.contains(poly, x, y) for poly in self.polygons())

    def crosses(self, x1, y1, x2, y2):
        return any(km.crosses(poly, x1, y1, x2, y2) for poly in self.polygons())

    def area(self, l, t, r, b):
        mx, my, xx, xy = self.box()
        return max(l, math.floor(mx)), max(t, math.floor(my)), min(r, math.ceil(xx)), min(b, math.ceil(xy))


def channel(v):
    v = float(v)
    if not v > 0:
        return 0
    if v >= 255:
        return 255
    return int(v)


def ellipse(k, x, y, xs, ys, angle, l, t, r, b):
    if not k.polygons():
        return False
    l, t, r, b = (ftrunc(v) for v in (l, t, r, b))
    cx, cy = int((l + r) / 2), int((t + b) / 2)
    rx, ry = F(int((r - l) / 2)), F(int((b - t) / 2))

    def term(d, radius):
        if radius == 0:
            return F(0) if d == 0 else F(np.inf)
        q = F(d) / radius
        return q * q

    x0, y0, x1, y1 = k.area(l, t, r, b)
    minx, miny, maxx, maxy = (F(v) for v in k.box())
    w, h = maxx - minx, maxy - miny
    ox, oy = F(k.m.x) - minx, F(k.m.y) - miny
    plain = F(xs) == 1 and F(ys) == 1 and abs(F(angle)) < F(0.0001)
    a = -F(angle) * (PI_F / F(180))
    sn, cs = F(np.sin(a)), F(np.cos(a))
    for px in range(x0, x1 + 1):
        for py in range(y0, y1 + 1):
            if term(px - cx, rx) + term(py - cy, ry) > F(1):
                continue
            fx, fy = F(px), F(py)
            if plain:
                u = fx - F(np.trunc(F(x) - ox - F(0.5)))
                v = fy - F(np.trunc(F(y) - oy - F(0.5)))
            else:
                u = F(np.floor((sn * (fy - F(y)) + cs * (fx - F(x))) / F(xs) + ox))
                v = F(np.floor((cs * (fy - F(y)) - sn * (fx - F(x))) / F(ys) + oy))
            if not (0 <= u < w and 0 <= v < h):
                continue
            if k.contains(float(fx), float(fy)):
                return True
    return False


def sprite(k, mask, box, sx, sy, sxs, sys_, sangle):
    if not k.polygons():
        return False
    x0, y0, x1, y1 = k.area(*box)
    a = -F(sangle) * (PI_F / F(180))
    sn, cs = F(np.sin(a)), F(np.cos(a))
    inv_x, inv_y = F(1) / F(sxs), F(1) / F(sys_)
    for px in range(x0, x1 + 1):
        for py in range(y0, y1 + 1):
            dx, dy = F(px - sx), F(py - sy)
            fx = (sn * dy + cs * dx) * inv_x + F(mask['ox'])
            fy = (cs * dy - sn * dx) * inv_y + F(mask['oy'])
            if not (np.isfinite(fx) and np.isfinite(fy)):
                continue
            fx, fy = ftrunc(fx), ftrunc(fy)
            if not (0 <= fx < mask['w'] and 0 <= fy < mask['h']):
                continue
            if not mask['bits'][fy * mask['w'] + fx]:
                continue
            if k.contains(float(px), float(py)):
                return True
    return False


def run(scenario):
    ks, lines = [], []
    masks = scenario.get('masks', {})
    for op in scenario['ops']:
        kind, args = op[0], op[1:]
        if kind == 'new':
            ks.append(Instance(scenario['atlas'], scenario['skeleton'], scenario['fps']))
            continue
        k = ks[args[0]]
        if kind == 'pose':
            k.pose(*args[1:7])
            continue
        if kind == 'anim':
            k.m.set_track(0, args[1], True)
            k.anim, k.frame = args[1], 0
            continue
        if kind == 'draw':
            lines += k.draw(*args[1:4])
            continue
        k.pose(*args[1:7])
        rest = args[7:]
        if kind == 'point':
            hit = k.contains(*rest)
        elif kind == 'line':
            hit = k.crosses(*rest)
        elif kind == 'rect':
            x1, y1, x2, y2 = rest
            hit = any(k.crosses(*s) for s in ((x1, y1, x2, y2), (x1, y1, x2, y1), (x2, y1, x2, y2),
                                              (x2, y2, x1, y2), (x1, y2, x1, y1)))
        elif kind == 'ellipse':
            hit = ellipse(k, *args[2:7], *rest)
        elif kind == 'sprite':
            hit = sprite(k, masks[rest[0]], rest[1:5], *rest[6:11])
        elif kind == 'skeleton':
            other = ks[rest[0]]
            other.pose(*rest[1:7])
            hit = any(k.crosses(p[j][0], p[j][1], p[(j + 1) % len(p)][0], p[(j + 1) % len(p)][1])
                      for p in other.polygons() for j in range(len(p)))
        else:
            raise ValueError(kind)
        lines.append(['hit', 1 if hit else 0])
    return lines


def main():
    for line in run(json.load(sys.stdin)):
        print(' '.join(repr(v) if isinstance(v, float) else str(v) for v in line))


if __name__ == '__main__':
    main()
