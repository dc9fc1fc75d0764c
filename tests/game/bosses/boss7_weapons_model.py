#!/usr/bin/env python3
"""Boss 7's grenade, projectile and arrow worked out here on their own, frame by frame, from what their
events and the engine's motion are said to do:

- the motion values that an instance keeps in single precision (x, y, speed, direction, hspeed, vspeed,
  image_speed, image_alpha, path_position) are rounded to float32 at every store, and the conversions
  between speed and direction and the two components go as the engine states them (the components
  snapped to a whole number within 0.0001, the direction from atan2 in degrees, sines and cosines of
  float32 angles from the C library's float functions);
- the script's comparisons allow 1e-10 and mod keeps the dividend's sign;
- a frame runs the alarms (0 before 1, each lowered by 1 and its event run when it reaches 0), then the
  step event, then the motion (path following, then x += hspeed, y += vspeed);
- a smooth path's polyline is the curve subdivision at precision 4 over the points read back from the
  asset block, an instance follows it at its speed over the polyline's float32 length, relative to where
  it started, and stops at its end.

Usage: boss7_weapons_model.py <asset block>
Prints one line per value list, "<name> <value> <value> ...", each value as Python's repr of a float or a
whole number. The grenades' starts and the arrows' start are printed too, so the test makes what the model
worked out.
"""
import ctypes
import ctypes.util
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from nebula_block import Block  # noqa: E402

EPS = 1e-10
ROOM_W, ROOM_H, ROOM_SPEED = 1024.0, 768.0, 60
PI_F = struct.unpack('<f', struct.pack('<f', math.pi))[0]  # the engine's pi, 3.1415927 in float, widened

out = []


def emit(name, *values):
    out.append(' '.join([name] + [str(v) if isinstance(v, int) else repr(float(v)) for v in values]))


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


_libm = ctypes.CDLL(ctypes.util.find_library('m') or 'libm.so.6')
for _name in ('cosf', 'sinf'):
    getattr(_libm, _name).restype = ctypes.c_float
    getattr(_libm, _name).argtypes = [ctypes.c_float]


def cosf(v):
    return _libm.cosf(v)


def sinf(v):
    return _libm.sinf(v)


def lt(a, b):
    return b - a > EPS


def gt(a, b):
    return a - b > EPS


def eq(a, b):
    return abs(a - b) <= EPS


def snap(v):
    """A component within 0.0001 of a whole number becomes it."""
    n = float(round(v))  # to the nearest, ties to even
    return n if abs(f32(v - n)) < f32(0.0001) else v


class Motion:
    """An instance's motion values as the engine keeps them."""

    def __init__(self, x, y):
        self.x, self.y = f32(x), f32(y)
        self.speed = self.direction = self.hspeed = self.vspeed = 0.0

    def _components(self):
        rad = f32(self.direction * (PI_F / 180.0))
        self.hspeed = snap(f32(cosf(rad) * self.speed))
        self.vspeed = snap(f32(sinf(rad) * -self.speed))

    def _polar(self):
        h, v = self.hspeed, self.vspeed
        if h == 0:
            d = 270.0 if v > 0 else 90.0 if v < 0 else 0.0
        else:
            a = f32(math.atan2(v, h) * (180.0 / PI_F))
            d = f32(360.0 - a) if a > 0 else -a
        self.direction = f32(math.fmod(snap(d), 360.0))
        self.speed = snap(f32(math.sqrt(f32(f32(h * h) + f32(v * v)))))

    def set_direction(self, d):
        d = f32(d)
        while d < 0:
            d = f32(d + 360)
        while d > 360:
            d = f32(d - 360)
        self.direction = f32(math.fmod(d, 360))
        self._components()

    def set_speed(self, s):
        s = f32(s)
        if s != self.speed:
            self.speed = s
            self._components()

    def set_hspeed(self, v):
        v = f32(v)
        if v != self.hspeed:
            self.hspeed = v
            self._polar()

    def set_vspeed(self, v):
        v = f32(v)
        if v != self.vspeed:
            self.vspeed = v
            self._polar()

    def move(self):
        self.x = f32(self.x + self.hspeed)
        self.y = f32(self.y + self.vspeed)


# ---------------------------------------------------------------- the grenade

GRENADE_HALF = 16 * 2 * 0.5  # spr_boss_7_grenade is 16 by 16, drawn at scale 2


def grenade(x, y, direction, speed, alarm0=-1, shoot_dir=None, frames=400):
    """A grenade made at (x, y), thrown by its creator (direction, then speed), with the creator's alarm 0
    and shoot_dir (None: left as its Create made it). Per frame until it explodes: x, y, hspeed, vspeed,
    speed, image_speed and alarm 0 after the frame; the frame it explodes in; the rings as (frame, the six
    directions)."""
    g = Motion(x, y)
    g.set_direction(direction)
    g.set_speed(speed)
    image_speed = 0.0
    alarms = [alarm0, 5]
    rows, rings = [], []
    for frame in range(1, frames + 1):
        for n in (0, 1):
            if alarms[n] < 0:
                continue
            alarms[n] -= 1
            if alarms[n] != 0:
                continue
            if n == 0:
                return rows, frame, rings
            if shoot_dir is not None:
                shoot_dir = math.fmod(shoot_dir + 2, 360)
                rings.append((frame, [stored_direction(i * 360 / 6 + shoot_dir) for i in range(6)]))
            else:
                rings.append((frame, None))
            alarms[1] = round(ROOM_SPEED * 0.5)
        if lt(g.x - GRENADE_HALF, 0) or gt(g.x, ROOM_W - GRENADE_HALF):
            g.set_hspeed(-g.hspeed)
        if lt(g.y - GRENADE_HALF, 0) or gt(g.y, ROOM_H - GRENADE_HALF):
            g.set_vspeed(-g.vspeed)
        if gt(g.speed, 0):
            g.set_speed(g.speed - 0.05)
        if lt(image_speed, 0.1):
            image_speed = f32(image_speed + 0.001)
        elif eq(alarms[0], -1):
            alarms[0] = 50
        g.move()
        rows.append((g.x, g.y, g.hspeed, g.vspeed, g.speed, image_speed, alarms[0]))
    return rows, None, rings


def stored_direction(d):
    m = Motion(0, 0)
    m.set_direction(d)
    return m.direction


# Throws, each (x, y, direction, speed, the creator's alarm 0 or -1): two at the corners that bounce off two
# edges each, one from the middle on its own fuse, one lying still beyond the right edge and one barely
# moving beyond it, which bounces back every step.
THROWS = [(900, 600, 315, 8, 170), (60, 80, 135, 8, 170), (300, 500, 225, 8, -1), (1020, 300, 0, 0, 170),
          (1020, 300, 0, 1, 170)]
TRACKED = 160
emit('grenade.throws', len(THROWS))
for k, (x, y, d, s, a0) in enumerate(THROWS):
    rows, explodes, _ = grenade(x, y, d, s, a0)
    rows = rows[:TRACKED]
    emit('grenade.%d.start' % k, x, y, d, s, a0)
    for j, name in enumerate(('x', 'y', 'hspeed', 'vspeed', 'speed')):
        emit('grenade.%d.%s' % (k, name), *[r[j] for r in rows])
    emit('grenade.%d.explodes' % k, explodes)

# A grenade left lying where it was made, on its own fuse: its ticking, its fuse and its rings from a
# shoot_dir of 350 that its creator gave it.
rows, explodes, rings = grenade(512, 384, 0, 0, -1, shoot_dir=350)
emit('fuse.image_speed', *[r[5] for r in rows])
emit('fuse.alarm0', *[r[6] for r in rows])
emit('fuse.explodes', explodes)
emit('rings.frames', *[f for f, _ in rings])
for k, (_, directions) in enumerate(rings):
    emit('rings.%d' % k, *directions)
shot = Motion(512, 384)  # a ring's shot after its first frame: its friction of 0.05, and no gravity
shot.set_direction(rings[0][1][0])
shot.set_speed(12)
shot.set_speed(shot.speed - 0.05)
emit('rings.speed_after_a_frame', shot.speed)

# The ten grenades of a boss's death, each with the alarm 0 that the boss gives it (stored as the nearest
# whole number of steps).
emit('death.alarm0', *[round(f32((8 - i / 2.5) * i + 10)) for i in range(10)])
emit('death.explodes', *[grenade(512, 384, 0, 0, round(f32((8 - i / 2.5) * i + 10)))[1] for i in range(10)])

# The explosion's ring of n projectiles, i * 360 / n apart.
for n in range(8, 13):
    emit('explosion.%d' % n, *[stored_direction(i * 360 / n) for i in range(n)])

# ---------------------------------------------------------------- the projectile


def projectile(x, y, direction, turn_dir, steps):
    """Made (direction 0, speed 0), then its creator's direction and speed 2; per step x, y, speed and
    direction."""
    p = Motion(x, y)
    p.set_direction(0)
    p.set_speed(0)
    p.set_direction(direction)
    p.set_speed(2)
    rows = []
    for _ in range(steps):
        p.set_direction(p.direction + turn_dir * 0.5)
        p.set_speed(p.speed + 0.1)
        p.move()
        rows.append((p.x, p.y, p.speed, p.direction))
    return rows


STEPS = 60
for name, turn in (('turning', 2), ('turning_back', -2), ('straight', 0)):
    rows = projectile(100, 384, 30 if turn else 0, turn, STEPS)
    for j, value in enumerate(('x', 'y', 'speed', 'direction')):
        emit('projectile.%s.%s' % (name, value), *[r[j] for r in rows])
emit('projectile.start', 100, 384, 30)
emit('projectile.formula.speed', *[2 + 0.1 * t for t in range(1, STEPS + 1)])

# ---------------------------------------------------------------- the arrow


def block_path(block, name):
    """kind, closed, precision and the points (x, y, speed) of the named path of the block."""
    for off in block.table('PATH'):
        if off and block.text(off) == name:
            n = block.s32(off + 16)
            pts = [tuple(block.f32(off + 20 + 12 * k + 4 * c) for c in range(3)) for k in range(n)]
            return block.s32(off + 4), block.s32(off + 8), block.s32(off + 12), pts
    raise SystemExit('no path ' + name + ' in the block')


def mid(a, b):
    return tuple(f32(f32(a[c] + b[c]) / 2) for c in range(3))


def far(a, b):
    """Whether the leg from a to b is longer than 4 pixels, on x and y."""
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


def smooth_open(c, precision):
    pts = [c[0]]
    for i in range(1, len(c) - 1):
        subdivide(precision, mid(c[i - 1], c[i]), c[i], mid(c[i], c[i + 1]), pts)
    pts.append(c[-1])
    return pts


class Polyline:
    def __init__(self, pts):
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


def follow(line, x, y, speed):
    """An instance at (x, y) on the polyline at speed, relative, stopping at the end: per step x, y and the
    heading of the step's movement; the steps it took to the end."""
    pos = 0.0
    x0, y0, _ = line.at(0)
    rows = []
    last = (x, y)
    while True:
        ps = line.at(pos)[2]
        pos = f32(pos + speed * (ps / 100.0) / line.length)
        ended = pos >= 1
        if ended:
            pos = 1.0
        px, py, _ = line.at(pos)
        nx, ny = f32(px - x0 + x), f32(py - y0 + y)
        rows.append((nx, ny, math.degrees(math.atan2(last[1] - ny, nx - last[0])) % 360))
        last = (nx, ny)
        if ended:
            return rows


with open(sys.argv[1], 'rb') as f:
    block = Block(f.read())
START = (512, 8)
emit('arrow.start', *START)
for side in ('r', 'l'):
    kind, closed, precision, points = block_path(block, 'pth_boss_7_arrow_' + side)
    emit('arrow.%s.path' % side, kind, closed, precision, len(points))
    emit('arrow.%s.points' % side, *[v for p in points for v in p[:2]])
    line = Polyline(smooth_open(points, precision))
    rows = follow(line, START[0], START[1], 12)
    emit('arrow.%s.steps' % side, len(rows))
    emit('arrow.%s.x' % side, *[r[0] for r in rows])
    emit('arrow.%s.y' % side, *[r[1] for r in rows])
    emit('arrow.%s.heading' % side, *[r[2] for r in rows])
    emit('arrow.%s.end' % side, *rows[-1][:2])
alpha = [0.0]
for _ in range(40):
    alpha.append(f32(alpha[-1] + (1 - alpha[-1]) * 0.125))
emit('arrow.alpha', *alpha[1:])
emit('arrow.alpha_formula', *[1 - (7 / 8) ** n for n in range(1, 41)])
emit('arrow.hue', *[y * 0.25 for y in (8, 416)])

print('\n'.join(out))
