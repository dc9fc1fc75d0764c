#!/usr/bin/env python3
"""The numbers of the enemy parent, its shot timer and firing, and the enemy shots and bombs, worked out
here on their own: set-up and damage in exact fractions with the game's 1e-10 tolerance, the remainder as
math.fmod has it (the sign of the dividend), and the values the engine keeps in single precision (aims,
directions, drawing scales, alpha) rounded to float32 as it stores them, point_direction included.

Prints one line per value list, "<name> <value> <value> ...", each value as Python's repr of a float (a
round trip to the same double) or a whole number. The scene's positions are printed too, so the test
places its instances where the model reckoned them.
"""
import math
import struct
from fractions import Fraction

EPS = Fraction(1, 10**10)
PI_F = struct.unpack('<f', struct.pack('<f', math.pi))[0]  # the engine's pi: 3.1415927 in float, widened

out = []


def emit(name, *values):
    out.append(' '.join([name] + [repr(float(v)) if not isinstance(v, int) else str(v) for v in values]))


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


def exact(v):
    """A value typed in decimal, as an exact fraction of that decimal."""
    return Fraction(str(v))


def ge(a, b):
    return a - b >= -EPS


def le(a, b):
    return a - b <= EPS


def lt(a, b):
    return b - a > EPS


def gt(a, b):
    return a - b > EPS


def eq(a, b):
    return abs(a - b) <= EPS


def point_direction(x1, y1, x2, y2):
    """Degrees in [0, 360) from (x1, y1) to (x2, y2) with y downwards, in single precision throughout."""
    x1, y1, x2, y2 = f32(x1), f32(y1), f32(x2), f32(y2)
    dx, dy = f32(x2 - x1), f32(y2 - y1)
    if dx == 0:
        return 270.0 if dy > 0 else 90.0 if dy < 0 else 0.0
    a = f32(f32(math.atan2(dy, dx)) * 180.0 / PI_F)
    if a <= 0:
        return -a
    r = f32(360.0 - a)
    return 0.0 if r >= 360.0 else r


def stored_direction(d):
    """A direction as an instance keeps it: in float, taken into [0, 360)."""
    d = f32(d)
    while d < 0:
        d = f32(d + 360)
    while d > 360:
        d = f32(d - 360)
    return f32(math.fmod(d, 360))


# ---------------------------------------------------------------- set-up

# name: level, scale, first, (hp, tothp) the creator gave, base (hp, atk, def, rof)
SETUPS = [
    ('tutorial', 0, 1, 1, None, (25, 3, 2, 30)),
    ('level4', 4, 1, 1, None, (25, 3, 2, 30)),
    ('level5', 5, 1, 1, None, (25, 3, 2, 30)),
    ('level30', 30, 1.5, 1, None, (25, 3, 2, 30)),
    ('level10_near', 10 + 1e-11, 1, 1, None, (25, 3, 2, 30)),
    ('level12', 12, 1, 1, None, (25, 3, 2, 30)),
    ('kept', 4, 1.5, 0, (12, 40), (25, 3, 2, 30)),
    ('rof_scale2', 0, 2, 1, None, (10, 2, 1, 30)),
]
for name, level, scale, first, given, base in SETUPS:
    level_f, scale_f = Fraction(level), Fraction(scale)
    modifier = level_f / 120 + 1
    remainder = math.fmod(level, 5)
    boss = gt(level_f, 0) and eq(Fraction(remainder), 0)
    m = scale_f if boss else scale_f * modifier
    hp0, atk0, def0, rof0 = map(exact, base)
    if first > 0.5:
        hp = tothp = hp0 * m
    else:
        hp, tothp = map(exact, given)
    emit('setup.' + name + '.in', level, scale, first, *(given or (0, 0)), *base)
    emit('setup.' + name + '.out', modifier, hp, tothp, atk0 * m, def0 * m, rof0)

# ---------------------------------------------------------------- damage

# a bullet's atk and the enemy's def -> the change in hp and in damage_dealt
DAMAGE = [(15, 10), (2.1, 10), (2, 10), (3, 0), (0.1, 0), (2.1 - 5e-11, 10), (2.1 - 2e-10, 10)]
for i, (a, d) in enumerate(DAMAGE):
    a_f, d_f = Fraction(a), Fraction(d)
    t = d_f / 5 + Fraction(1, 10)
    if ge(a_f, t):
        dhp = dealt = a_f - d_f / 5 + Fraction(1, 10)
    else:
        dhp, dealt = Fraction(1, 10), Fraction(0)
    emit('damage.%d' % i, a, d, dhp, dealt)

# ---------------------------------------------------------------- death

# |scale| <= 1.5: sound 0; below 4: 1; else 2. The rumble: |scale| * 3.75 steps at |scale| / 12.
for i, s in enumerate([1, 1.5, 1.5 + 5e-11, 1.6, 4 - 5e-11, 4, -2, 9]):
    size = abs(Fraction(s))
    sound = 0 if le(size, Fraction(3, 2)) else 1 if lt(size, 4) else 2
    emit('death.%d' % i, s, sound, size / 12 * 45, size / 12)

# ---------------------------------------------------------------- shot timer

for rof in (30, 1, 2.5):
    timer, fired = Fraction(0), []
    for step in range(1, 101):
        if lt(timer, exact(rof)):
            timer += 1
        else:
            timer = 0
            fired.append(step)
    emit('timer.%s' % rof, *fired)

# The hue of a rainbow enemy: (hue + 1) mod 256.
for hue in (255, 254.5, 10):
    emit('hue.%s' % hue, hue, math.fmod(hue + 1, 256))

# ---------------------------------------------------------------- firing

ENEMY = (400, 160)
SHIP = (520, 640)
ENEMY_20_DIRECTION = 300  # heading down and right
emit('scene.enemy', *ENEMY)
emit('scene.ship', *SHIP)
emit('scene.enemy_20_direction', ENEMY_20_DIRECTION)
aim = point_direction(*ENEMY, *SHIP)
emit('scene.aim', aim)

# Each row: count; the stored directions (or, for a random aim, the lowest and highest); speed (or its
# range); gravity; friction; gravity_direction. The shot's Create gives gravity 0.1 and friction 0.05 (no
# obj_boss_3 in the scene).
ROWS = {
    'obj_enemy_8': (1, [aim], None, 8, None, 0.1, 0.05, 270),
    'obj_enemy_10': (1, None, (aim - 15, aim + 15), 14, None, 0, 0, 270),
    'obj_enemy_20': (1, [ENEMY_20_DIRECTION], None, None, (8, 10), 0.25, 0.05, 270),
    'obj_enemy_22': (3, [aim - 1 + i for i in range(3)], None, 12, None, 0, 0, 270),
    'obj_enemy_28': (40, [9 * i for i in range(40)], None, 8, None, 0.1, 0.05, 270),
    'obj_enemy_29': (1, [270], None, 8, None, 0.1, 0.05, 270),
    'obj_enemy_36': (9, [aim - 45 + 10 * i for i in range(9)], None, 12, None, 2, 0, aim),
}
for name, (count, directions, spread, speed, speed_range, gravity, friction, gdir) in ROWS.items():
    emit('fire.%s.count' % name, count)
    if directions is not None:
        emit('fire.%s.direction' % name, *[stored_direction(d) for d in directions])
    else:
        emit('fire.%s.direction_range' % name, stored_direction(spread[0]), stored_direction(spread[1]))
    if speed is not None:
        emit('fire.%s.speed' % name, speed)
    else:
        emit('fire.%s.speed_range' % name, *speed_range)
    emit('fire.%s.motion' % name, gravity, friction, stored_direction(gdir))
# A bomb only sideways, towards the ship's side; the fast shot aimed.
emit('fire.obj_bomb.hspeed', f32(Fraction(SHIP[0] - ENEMY[0], 48)))
emit('fire.obj_enemy_18_weapon.direction', stored_direction(aim))

# ---------------------------------------------------------------- shots and bombs

# The flying bomb's drawing scale after n steps: add drops by 0.05 (a double) before each use, the scale is
# kept in float. The formula's values beside it, and the step it bursts in (its scale below 0.05).
add, scale, burst = 0.5, f32(1), None
scales, formula = [], []
for n in range(1, 22):
    add = add - 0.05
    scale = f32(scale + add)
    scales.append(scale)
    formula.append(1 + Fraction(n, 2) - Fraction(n * (n + 1), 40))
    if burst is None and lt(Fraction(scale), Fraction(1, 20)):
        burst = n
assert all(abs(Fraction(s) - f) < Fraction(1, 10**5) for s, f in zip(scales, formula))
emit('flying_bomb.scale', *scales)
emit('flying_bomb.formula', *formula)
emit('flying_bomb.burst', burst)

# obj_bomb's alpha: alpha += (1 - alpha) * 0.25 from 0, kept in float.
alpha, alphas = f32(0), []
for _ in range(12):
    alpha = f32(alpha + (1 - alpha) * 0.25)
    alphas.append(alpha)
emit('bomb.alpha', *alphas)

# obj_bomb_explosion's scale: += (1 - scale) / 12 from 0.01, each step of its 60-step fuse.
scale, grown = f32(0.01), []
for _ in range(60):
    scale = f32(scale + (1 - scale) / 12)
    grown.append(scale)
emit('bomb_explosion.scale', *grown)

# The rings: 12 at 30 degrees apart from the fuse, 24 at 15 on the ship.
emit('ring.12', *[30 * i for i in range(12)])
emit('ring.24', *[15 * i for i in range(24)])

print('\n'.join(out))
