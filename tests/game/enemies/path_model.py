#!/usr/bin/env python3
"""The path patterns worked out here on their own, frame by frame, over the paths read back from the game's
own asset block:

- a smooth path's polyline is the curve subdivision at its precision over the block's points (a straight
  path's is the points themselves); its length is the float32 sum of its legs;
- path_start(path, speed, end action, absolute) puts the instance at position 0 (an absolute path moves it
  onto the path's first point); each motion pass moves the position on by speed times the point speed / 100
  over the length, in float32, stops at the end (action 0) or starts the lap again (action 1), and puts the
  instance at the path's point relative to where it started;
- a frame runs the instance's step (its pattern's step), then the motion: the path, then x += hspeed,
  y += vspeed for an instance on no path; x, y and the path's position are float32, the script's
  comparisons allow 1e-10.

Usage: path_model.py <asset block>
Prints "<case>.frames <frame> ...", "<case>.x <x> ..." and "<case>.y <y> ..." for each case (the frames
named), and "<case>.path <path index at each named frame>".
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from nebula_block import Block  # noqa: E402

EPS = 1e-10
out = []


def emit(name, *values):
    out.append(' '.join([name] + [repr(float(v)) if not isinstance(v, int) else str(v) for v in values]))


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


# ---------------------------------------------------------------- the block's paths

def block_paths(block):
    """name -> (index, kind, closed, precision, points (x, y, speed))."""
    paths = {}
    for index, off in enumerate(block.table('PATH')):
        if not off:
            continue
        n = block.s32(off + 16)
        pts = [tuple(block.f32(off + 20 + 12 * k + 4 * c) for c in range(3)) for k in range(n)]
        paths[block.text(off)] = (index, block.s32(off + 4), block.s32(off + 8), block.s32(off + 12), pts)
    return paths


def mid(a, b):
    return tuple(f32(f32(a[c] + b[c]) / 2) for c in range(3))


def far(a, b):
    dx, dy = f32(a[0] - b[0]), f32(a[1] - b[1])
    return f32(f32(dx * dx) + f32(dy * dy)) > 16


def subdivide(depth, p0, p1, p2, pts):
    while depth > 0:
        m = tuple(f32(f32(f32(p0[c] + f32(2 * p1[c])) + p2[c]) / 4) for c in range(3))
        if far(p1, p0):
            subdivide(depth - 1, p0, mid(p0, p1), m, pts)
        pts.append(m)
        if not far(p1, p2):
            return
        depth -= 1
        p1 = mid(p1, p2)
        p0 = m


class Polyline:
    def __init__(self, kind, closed, precision, c):
        if closed:
            raise SystemExit('closed paths are not modelled here')
        if kind == 1 and len(c) > 2:  # smooth
            pts = [c[0]]
            for i in range(1, len(c) - 1):
                subdivide(precision, mid(c[i - 1], c[i]), c[i], mid(c[i], c[i + 1]), pts)
            pts.append(c[-1])
        else:
            pts = list(c)
        self.pts = pts
        self.dist = [0.0]
        length = 0.0
        for a, b in zip(pts, pts[1:]):
            dx, dy = f32(b[0] - a[0]), f32(b[1] - a[1])
            length = f32(length + f32(math.sqrt(f32(f32(dx * dx) + f32(dy * dy)))))
            self.dist.append(length)
        self.length = length

    def at(self, t):
        if not t > 0:
            return self.pts[0]
        if t >= 1:
            return self.pts[-1]
        s = self.length * t
        i = 0
        while i + 1 < len(self.pts) - 1 and self.dist[i + 1] <= s:
            i += 1
        a, b = self.pts[i], self.pts[i + 1]
        if self.dist[i + 1] == self.dist[i]:
            return a
        f = (s - self.dist[i]) / (self.dist[i + 1] - self.dist[i])
        return tuple(a[c] + (b[c] - a[c]) * f for c in range(3))


# ---------------------------------------------------------------- an instance

class Enemy:
    def __init__(self, x, y):
        self.x, self.y = f32(x), f32(y)
        self.xstart, self.ystart = self.x, self.y
        self.hspeed = self.vspeed = 0.0
        self.path = None        # (name, Polyline) of the running path
        self.pos = 0.0
        self.path_speed = 0.0
        self.end = 0
        self.ox = self.oy = 0.0
        self.start = 0
        self.spd = 0.0

    def path_start(self, name, speed, end, absolute):
        line = LINES[name]
        self.path, self.pos, self.path_speed, self.end = (name, line), 0.0, f32(speed), end
        if absolute:
            px, py, _ = line.at(0)
            self.x, self.y = f32(px), f32(py)
            self.ox, self.oy = f32(px), f32(py)
        else:
            self.ox, self.oy = self.x, self.y

    def motion(self):
        if self.path is not None:
            line = self.path[1]
            ps = line.at(self.pos)[2]
            self.pos = f32(self.pos + self.path_speed * (ps / 100.0) / line.length)
            if (self.pos >= 1 or self.pos <= 0) and self.path_speed != 0:
                if self.end == 0:
                    self.pos = 1.0
                    stopped = line
                    self.path = None
                    self.place(stopped)
                    return
                self.pos = f32(self.pos + 1) if self.pos <= 0 else f32(self.pos - 1)
            self.place(line)
            return
        self.x, self.y = f32(self.x + self.hspeed), f32(self.y + self.vspeed)

    def place(self, line):
        x0, y0, _ = line.at(0)
        px, py, _ = line.at(self.pos)
        self.x, self.y = f32(px - x0 + self.ox), f32(py - y0 + self.oy)

    def index(self):
        return PATHS[self.path[0]][0] if self.path is not None else -1


# The pattern steps, as scr_enemy_movement_step runs them.

def walked_in(e, step):
    if not e.y < -32 - EPS:
        return True
    e.y = f32(e.y + step)
    return False


def step_110(e, name):
    if e.y >= -64 - EPS and e.path is None:
        e.vspeed = 0.0
        e.path_start(name, 4, 1, True)


def step_152(e):
    if not walked_in(e, 4):
        return
    if e.start <= 0.5:
        e.path_start('pth_movement_25', 6, 1, False)
        e.start = 1
    e.path_speed = f32(abs(e.x - e.xstart) / 100 + 6)


def step_158(e):
    if not walked_in(e, 4):
        return
    if e.start <= 0.5:
        e.path_start('pth_movement_28' if e.x < 512 - EPS else 'pth_movement_29', 7, 1, False)
        e.start = 1


def step_165(e, w=1024):
    if e.x < -64 - EPS:
        e.x = f32(e.x + 4)
    elif e.start <= 0.5 and e.x <= w + 64 + EPS:
        e.start = 1
        e.path_start('pth_movement_32', 4, 1, False)
    if e.x > w + 64 + EPS:
        e.x = f32(e.x - 4)
    elif e.start <= 0.5 and e.x >= -64 - EPS:
        e.start = 1
        e.path_start('pth_movement_31', 4, 1, False)
    if e.path is not None:
        e.path_speed = f32(4 + (e.y - e.ystart) / 96)


def step_24(e):
    e.spd = abs(e.x - e.xstart) / 20 + 4
    if e.path is not None:
        e.path_speed = f32(e.spd)


def step_spd(e):
    if e.path is not None:
        e.path_speed = f32(e.spd)


def run(name, e, step, frames):
    """The instance after each of the named frames (step, then motion, per frame)."""
    last = max(frames)
    xs, ys, idx = [], [], []
    for k in range(1, last + 1):
        step(e)
        e.motion()
        if k in frames:
            xs.append(e.x)
            ys.append(e.y)
            idx.append(e.index())
    emit(name + '.frames', *frames)
    emit(name + '.x', *xs)
    emit(name + '.y', *ys)
    emit(name + '.path', *idx)


with open(sys.argv[1], 'rb') as f:
    BLOCK = Block(f.read())
PATHS = block_paths(BLOCK)
LINES = {name: Polyline(kind, closed, precision, pts) for name, (_, kind, closed, precision, pts) in PATHS.items()
         if name.startswith('pth_movement_')}
for name in ('pth_movement_1', 'pth_movement_5', 'pth_movement_7', 'pth_movement_25', 'pth_movement_31'):
    index, kind, closed, precision, pts = PATHS[name]
    emit(name + '.shape', index, kind, closed, precision, len(pts), len(LINES[name].pts))

# 110 and 111 from (200, -128): the set-up's vspeed of 2 to row -64, then the absolute sweep.
for pattern, path in ((110, 'pth_movement_7'), (111, 'pth_movement_8')):
    e = Enemy(200, -128)
    e.vspeed = 2.0
    run('p%d' % pattern, e, lambda e, path=path: step_110(e, path), [1, 32, 33, 34, 60, 150, 400])

# 152 from row -96: 16 steps in at 4, its path from the 17th.
run('p152', Enemy(300, -96), step_152, [16, 17, 18, 40, 120, 300])

# 158 on the centre line and left of it.
run('p158.centre', Enemy(512, -40), step_158, [2, 3, 4, 30, 100, 250])
run('p158.left', Enemy(300, -40), step_158, [2, 3, 4, 30, 100, 250])

# 165 from either side.
run('p165.left', Enemy(-200, 160), step_165, [33, 34, 35, 80, 200])
run('p165.right', Enemy(1224, 300), step_165, [34, 35, 36, 80, 200])

# 24 on pth_movement_3 from its set-up: 5 until its first step, then faster the further aside.
e = Enemy(300, 100)
e.path_start('pth_movement_3', 5, 1, False)
run('p24', e, step_24, [1, 2, 10, 50, 150])

# 6 and 10 at spd 60: 6 stops at its path's end, 10 starts its lap again.
e = Enemy(300, 0)
e.path_start('pth_movement_1', 1, 0, False)
e.spd = 60
run('p6', e, step_spd, [1, 5, 20, 60, 100, 300])
e = Enemy(500, 200)
e.path_start('pth_movement_5', 4, 1, False)
e.spd = 60
run('p10', e, step_spd, [1, 5, 20, 60, 100, 300])

print('\n'.join(out))
