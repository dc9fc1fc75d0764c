#!/usr/bin/env python3
"""Boss 6 with its cannons and halves, and its homing bomb, worked out here on their own, frame by frame, from
what their events, the shared enemy set-up and the engine's motion are said to do, in a room 1024 by 768:

- x, y, speed, direction, hspeed, vspeed, image_angle and the image scales are kept in single precision
  (rounded to float32 at every store); the game's own variables are doubles;
- the script's comparisons allow 1e-10 and mod keeps the dividend's sign;
- a part is made one step before its set-up: its frame 1 runs Alarm 0 (the set-up) and then its Step, and
  the engine's motion (x += hspeed, y += vspeed) follows the Step; "after n steps" is after frame n.

Usage: boss6_model.py
Prints one line per value list, "<name> <value> <value> ...", each value as Python's repr of a float or a
whole number.
"""
import ctypes
import ctypes.util
import math
import struct

EPS = 1e-10
ROOM_W, ROOM_H = 1024.0, 768.0

out = []


def emit(name, *values):
    out.append(' '.join([name] + [str(v) if isinstance(v, int) else repr(float(v)) for v in values]))


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


def lt(a, b):
    return b - a > EPS


def gt(a, b):
    return a - b > EPS


def eq(a, b):
    return abs(a - b) <= EPS


def snap(v):
    n = float(round(v))
    return n if abs(f32(v - n)) < f32(0.0001) else v


PI_F = f32(math.pi)  # the engine's pi, 3.1415927 in float, widened

_libm = ctypes.CDLL(ctypes.util.find_library('m') or 'libm.so.6')
for _name in ('cosf', 'sinf'):
    getattr(_libm, _name).restype = ctypes.c_float
    getattr(_libm, _name).argtypes = [ctypes.c_float]


def cosf(v):
    return _libm.cosf(v)


def sinf(v):
    return _libm.sinf(v)


def rad(d):
    return f32(f32(d) * (PI_F / 180.0))


def point_direction(x1, y1, x2, y2):
    """From the float operands: the differences rounded, atan2 in double, the degrees in float."""
    dx, dy = f32(f32(x2) - f32(x1)), f32(f32(y2) - f32(y1))
    if dx == 0:
        return 270.0 if dy > 0 else 90.0 if dy < 0 else 0.0
    a = f32(f32(math.atan2(dy, dx)) * 180.0 / PI_F)
    if a <= 0:
        return -a
    r = f32(360.0 - a)
    return 0.0 if r >= 360.0 else r


class Motion:
    """An instance's motion values as the engine keeps them."""

    def __init__(self, x, y):
        self.x, self.y = f32(x), f32(y)
        self.speed = self.direction = self.hspeed = self.vspeed = 0.0

    def _components(self):
        r = rad(self.direction)
        self.hspeed = snap(f32(cosf(r) * self.speed))
        self.vspeed = snap(f32(sinf(r) * -self.speed))

    def _polar(self):
        h, v = self.hspeed, self.vspeed
        if h == 0:
            d = 270.0 if v > 0 else 90.0 if v < 0 else 0.0
        else:
            a = f32(math.atan2(v, h) * (180.0 / PI_F))
            d = f32(360.0 - a) if a > 0 else -a
        self.direction = f32(math.fmod(snap(d), 360.0))
        self.speed = snap(f32(math.sqrt(f32(f32(h * h) + f32(v * v)))))

    def set_speed(self, s):
        s = f32(s)
        if s != self.speed:
            self.speed = s
            self._components()

    def motion_add(self, d, s):
        r, s = rad(d), f32(s)
        self.hspeed = f32(self.hspeed + f32(cosf(r) * s))
        self.vspeed = f32(self.vspeed - f32(sinf(r) * s))
        self._polar()

    def move(self):
        self.x = f32(self.x + self.hspeed)
        self.y = f32(self.y + self.vspeed)


# ---------------------------------------------------------------- set-ups: base value × scale on level 30

emit('boss.setup', 1500 * 5, 15 * 5, 6 * 5)
emit('cannon.setup', 100 * 4, 7 * 4, 5 * 4)
emit('half.setup', 750 * 5, 12 * 5, 7 * 5)

# ---------------------------------------------------------------- the boss shielded: sway, hover and dive


def shielded(frames):
    """The boss from (512, -128), shielded all along (its cannons alive), with no ship: x, y per frame."""
    x, y, x_spd, y_timer = f32(ROOM_W / 2), f32(-128), 6.0, 0
    xs, ys, dives = [], [], []
    for _ in range(frames):
        x_spd += -0.25 if gt(x, ROOM_W * 0.5) else 0.25
        x = f32(x + x_spd)
        y_timer += 1
        if lt(y_timer, 360):
            y = f32(y + (ROOM_H / 3 - y) / 48)
        elif lt(y_timer, 420):
            y = f32(y + (ROOM_H - 96 - y) / 16)
            dives.append(len(xs) + 1)
        else:
            y_timer = 0
        xs.append(x)
        ys.append(y)
    return xs, ys, dives


xs, ys, dives = shielded(900)
emit('boss.sway.x', *xs)
emit('boss.sway.y', *ys)
# The frames in which it moved towards the bottom line (the dives).
emit('boss.dive.frames', *dives)
# The frames in which x reached or passed the centre.
emit('boss.sway.crossings', *[n + 1 for n in range(1, 900) if xs[n - 1] != 512 and (xs[n - 1] - 512) * (xs[n] - 512) <= 0])


def hue(hp, tothp=7500.0):
    return 96 - (tothp - hp) / tothp * 72


HUE_HP = [7500, 6000, 4500, 3000, 1234]
emit('boss.hue.hp', *HUE_HP)
emit('boss.hue.shielded', *[hue(h) for h in HUE_HP])

# ---------------------------------------------------------------- mode 4: chase and rings


def mode4(ship, frames):
    """Frame 1 (set-up and a shielded step), then the mode-4 steps: x, y per frame, the frames and turns of
    the rings, and follow_timer at the end."""
    x_spd = 6.0
    m = Motion(ROOM_W / 2, -128)
    x_spd += 0.25
    m.x = f32(m.x + x_spd)
    m.y = f32(m.y + (ROOM_H / 3 - m.y) / 48)
    follow = 0
    pos, rings = [(m.x, m.y)], []
    for n in range(2, frames + 2):
        follow += 1
        if lt(follow, 300):
            m.motion_add(point_direction(m.x, m.y, ship[0], ship[1]), 0.5)
            m.set_speed(min(m.speed, 6))
        elif lt(follow, 450):
            m.set_speed(m.speed - m.speed * 0.125)
            if eq(math.fmod(follow, 15), 0):
                rings.append((n, (follow - 300) * 0.5))
        else:
            follow = 0
        m.move()
        pos.append((m.x, m.y))
    return pos, rings, follow


SHIP4 = (300.0, 620.0)
pos, rings, follow = mode4(SHIP4, 900)
emit('mode4.ship', *SHIP4)
emit('mode4.x', *[p[0] for p in pos])
emit('mode4.y', *[p[1] for p in pos])
emit('mode4.ring.frames', *[r[0] for r in rings])
emit('mode4.ring.turn', *[r[1] for r in rings])

# ---------------------------------------------------------------- the cannons


def cannon_arm(side, boss, frames):
    """A cannon made at the still boss's place: x, y, image_angle per frame."""
    x, y, pos_step = f32(boss[0]), f32(boss[1]), 0
    out_ = []
    for _ in range(frames):
        pos_step = math.fmod(pos_step + 3, 360)
        s = math.sin(math.radians(pos_step))
        if eq(side, 1):
            a = 180 - 20 * s
            angle = f32(-20 * s)
        else:
            a = 20 * s
            angle = f32(a)
        tx = boss[0] + f32(256) * math.cos(rad(a))
        ty = boss[1] - f32(256) * math.sin(rad(a))
        if not eq(x, tx):
            x = f32(x + (tx - x) / 8)
        if not eq(y, ty):
            y = f32(y + (ty - y) / 8)
        out_.append((x, y, angle))
    return out_


ARM_BOSS = (512.0, 256.0)
emit('cannon.arm.boss', *ARM_BOSS)
for side in (-1, 1):
    arm = cannon_arm(side, ARM_BOSS, 240)
    emit('cannon.arm.%d.x' % side, *[a[0] for a in arm])
    emit('cannon.arm.%d.y' % side, *[a[1] for a in arm])
    emit('cannon.arm.%d.angle' % side, *[a[2] for a in arm])


def cannon_fire(side, mode, frames):
    """The frames (from the cannon's set-up, frame 1) in which it fires."""
    t = -60 if side == 1 else 0
    fired = []
    for n in range(1, frames + 1):
        t += 1
        if mode == 2:
            if eq(math.fmod(t, 90), 0):
                fired.append(n)
            continue
        if gt(t, 120) and lt(t, 180) and eq(math.fmod(t, 5 if mode == 0 else 19), 0):
            fired.append(n)
        if gt(t, 180):
            t = 0
    return fired


for side in (-1, 1):
    for mode in (0, 1, 2):
        emit('cannon.fire.%d.%d' % (side, mode), *cannon_fire(side, mode, 400))

# ---------------------------------------------------------------- the bomb

scale, add, scales = f32(1), 0.5, []
for n in range(1, 22):
    add -= 0.05
    scale = f32(scale + add)
    scales.append(scale)
emit('bomb.scale', *scales)
emit('bomb.explodes', next(n + 1 for n, s in enumerate(scales) if lt(s, 0.05)))
emit('bomb.fan', *[(i - 2) * 8 for i in range(5)])

# ---------------------------------------------------------------- the halves

emit('half.places', ROOM_W / 2 - 72, ROOM_H / 2 - 224, ROOM_W / 2 + 224, ROOM_H / 2 - 72)
emit('half.burst', *[i * 3 for i in range(120)])

print('\n'.join(out))
