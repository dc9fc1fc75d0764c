#!/usr/bin/env python3
"""The 66 enemy types' set-ups and the turning and firing of the types that extend the parent's step, worked
out here on their own: the rows typed from the type table, the statistics in exact fractions (the level's
modifier, the boss levels' plain scale), the sprite angles rounded to float32 as the engine keeps them, and
point_direction in single precision.

Prints one line per value list, "<name> <value> <value> ...", each value as Python's repr of a float (a
round trip to the same double) or a whole number.
"""
import math
import struct
from fractions import Fraction

EPS = Fraction(1, 10**10)
PI_F = struct.unpack('<f', struct.pack('<f', math.pi))[0]

out = []


def emit(name, *values):
    out.append(' '.join([name] + [repr(float(v)) if not isinstance(v, int) else str(v) for v in values]))


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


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


# ---------------------------------------------------------------- the type table

NONE = None       # no pattern in the set-up
BY_SIDE = 'side'  # 110 left of the centre line, 111 from it rightwards
HEIGHT = 'abs(y)'

# number: (object index, hp, atk, def, rof, pattern)
TYPES = {
    1: (15, 25, 5, 2, 0, 1),
    2: (16, 25, 5, 3, 0, 2),
    3: (17, 35, 8, 3, 0, 3),
    4: (18, 25, 10, 3, 0, 4),
    5: (19, 40, 7, 4, 0, 6),
    6: (20, 40, 7, 4, 0, 7),
    7: (21, 140, 10, 7, 0, 100),
    8: (22, 150, 11, 6, 30, 100),
    9: (23, 30, 8, 3, 90, 9),
    10: (24, 135, 12, 5, 15, 105),
    11: (25, 50, 10, 5, 0, 11),
    12: (26, 100, 9, 5, 0, 103),
    13: (27, 100, 6, 10, 0, 113),
    14: (28, 150, 10, 6, 0, 102),
    15: (29, 60, 10, 7, 0, 15),
    16: (30, 80, 10, 5, HEIGHT, 16),
    17: (31, 70, 12, 6, 0, 15),
    18: (32, 130, 10, 6, 0, NONE),
    19: (33, 50, 5, 5, 0, NONE),
    20: (34, 120, 15, 10, 90, BY_SIDE),
    21: (35, 150, 11, 5, 150, 104),
    22: (36, 95, 15, 6, 120, 32),
    23: (37, 50, 8, 4, 0, 23),
    24: (38, 75, 15, 4, 0, NONE),
    25: (39, 100, 16, 7, 256, NONE),
    26: (40, 225, 12, 6, 0, NONE),
    27: (41, 75, 10, 5, 0, NONE),
    28: (42, 105, 17, 7, 128, NONE),
    29: (43, 60, 11, 5, 50, NONE),
    30: (44, 125, 15, 6, 120, NONE),
    31: (45, 120, 10, 5, 60, 105),
    32: (46, 140, 10, 5, 0, 107),
    33: (47, 160, 11, 6, 0, 106),
    34: (48, 200, 12, 7, 90, 134),
    35: (49, 115, 9, 5, 0, 3),
    36: (50, 180, 13, 6, 20, 136),
    37: (56, 75, 9, 5, 0, 137),
    38: (57, 150, 11, 7, 0, 138),
    39: (58, 75, 9, 6, 0, 139),
    40: (59, 120, 11, 7, 0, 139),
    41: (60, 100, 10, 7, 0, 141),
    42: (61, 110, 11, 5, 0, 142),
    43: (62, 115, 11, 5, 0, 143),
    44: (63, 100, 10, 5, 0, 144),
    45: (64, 80, 10, 6, 0, 145),
    46: (65, 85, 10, 6, 0, 146),
    47: (66, 200, 13, 6, 0, 147),
    48: (67, 80, 10, 6, 0, 148),
    49: (68, 110, 10, 7, 0, 149),
    50: (69, 90, 10, 7, 0, 152),
    51: (70, 250, 10, 9, 0, 151),
    52: (71, 130, 10, 9, 0, 152),
    53: (72, 130, 10, 9, 0, 153),
    54: (73, 100, 9, 7, 0, 154),
    55: (74, 130, 10, 9, 0, 155),
    56: (75, 140, 10, 9, 0, 156),
    57: (76, 100, 10, 9, 0, 157),
    58: (77, 120, 10, 7, 0, 158),
    59: (78, 140, 10, 8, 0, 159),
    60: (79, 110, 10, 7, 0, 160),
    61: (80, 100, 10, 6, 0, 161),
    62: (81, 130, 10, 7, 0, 162),
    63: (82, 120, 9, 7, 0, 162),
    64: (83, 125, 10, 7, 0, 164),
    65: (84, 130, 10, 7, 0, 165),
    67: (85, 130, 6, 7, 0, 167),
}
assert len(TYPES) == 66
STEP_STARTS_PATTERN = {18, 19, 24, 26, 27, 30}  # their set-up copies scale to scale_actual

emit('types', *TYPES.keys())
for n, row in TYPES.items():
    emit('index.%d' % n, row[0])


def setup(n, level, scale, x, y, first=1, given=None):
    """hp, tothp, atk, def, rof, move (-1: the set-up gives none), ready, timer after the set-up of type n."""
    index, hp0, atk0, def0, rof0, pattern = TYPES[n]
    level_f, scale_f = Fraction(level), Fraction(scale)
    boss = level_f > EPS and abs(Fraction(math.fmod(level, 5))) <= EPS
    m = scale_f if boss else scale_f * (level_f / 120 + 1)
    if first > 0.5:
        hp = tothp = hp0 * m
    else:
        hp, tothp = map(Fraction, given)
    rof = abs(Fraction(f32(y))) if rof0 == HEIGHT else Fraction(rof0)
    if pattern == BY_SIDE:
        move = 110 if Fraction(1024, 2) - Fraction(f32(x)) > EPS else 111
    else:
        move = -1 if pattern is NONE else pattern
    timer = Fraction(0)
    if n == 25:
        timer += Fraction(f32(x)) / 4  # xstart: where it was created
    elif n == 28:
        timer += Fraction(f32(x)) / 16
    elif n == 30:
        timer = Fraction(f32(x)) / 1024 * 120
    return hp, tothp, atk0 * m, def0 * m, rof, move, 1, timer


# Every type created at (512, -64), scale 1 (or 2.5), first 1, rainbow 0.
for name, level, scale in (('level7', 7, 1), ('level10', 10, 1), ('level7_scale2.5', 7, 2.5)):
    for n in TYPES:
        emit('setup.%s.%d' % (name, n), *setup(n, level, scale, 512, -64))
# A type re-created with first 0 and the creator's hp 12 of 40, on level 7.
for n in TYPES:
    emit('setup.kept.%d' % n, *setup(n, 7, 1, 512, -64, first=0, given=(12, 40)))
emit('step_starts_pattern', *sorted(STEP_STARTS_PATTERN))

# ---------------------------------------------------------------- the variants

# (type, x, y) -> rof, move, timer
VARIANTS = [(16, 512, -192), (16, 512, -64), (20, 512, -64), (20, 511, -64), (25, 512, -64), (28, 512, -64),
            (30, 1024, -64), (30, 0, -64)]
for n, x, y in VARIANTS:
    _, _, _, _, rof, move, _, timer = setup(n, 1, 1, x, y)
    emit('variant.%d.%d.%d' % (n, x, y), rof, move, timer)

# ---------------------------------------------------------------- turning

# obj_enemy_8 at (512, 200) with the ship straight below at (512, 600), then straight to its right at (800, 200).
emit('face.below', f32(point_direction(512, 200, 512, 600) + 90))
emit('face.right', f32(point_direction(512, 200, 800, 200) + 90))
# obj_enemy_14 at (512, 600), below the centre (512, 384); and at (200, 384), left of it.
emit('centre.below', f32(point_direction(512, 600, 512, 384) - 90))
emit('centre.left', f32(point_direction(200, 384, 512, 384) - 90))


def ease(angle, direction, steps):
    """obj_enemy_17: image_angle += (direction + 90 - image_angle) x 0.25, the sum in double, kept in float."""
    seen = []
    for _ in range(steps):
        angle = f32(angle + (f32(direction) + 90 - angle) * 0.25)
        seen.append(angle)
    return angle, seen


_, down = ease(0.0, 270, 2)
emit('ease.down', *down)
end, towards359 = ease(0.0, 359, 40)
_, towards1 = ease(end, 1, 40)
emit('ease.359', *towards359)
emit('ease.1', *towards1)

# ---------------------------------------------------------------- firing

# The volleys in the first 300 steps of each type that fires through the shot timer, the set-up's own step
# counted as the first: one every rof + 1 steps, the first in the (rof + 1)th.
FIRING = {8: 'obj_enemyweapon_1', 9: 'obj_bomb', 10: 'obj_enemyweapon_1', 21: 'obj_enemy_18_weapon',
          22: 'obj_enemyweapon_1', 34: 'obj_bomb', 36: 'obj_enemyweapon_1'}
SHOTS_PER_VOLLEY = {8: 1, 9: 1, 10: 1, 21: 1, 22: 3, 34: 1, 36: 9}
for n in FIRING:
    rof = TYPES[n][4]
    emit('volleys.%d' % n, 300 // (rof + 1), SHOTS_PER_VOLLEY[n])
# obj_enemy_14's own shots: in the 120th step, counted as above, and every 120 after that.
emit('alarm1.steps', 120, 240, 360)

print('\n'.join(out))
