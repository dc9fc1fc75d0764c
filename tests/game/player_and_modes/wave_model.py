#!/usr/bin/env python3
"""Wave mode's numbers worked out here on their own, and the recording of the wave playback.

  wave_model.py waves <wave> ...
      Prints one line a wave number: "<wave> <kind> <count> <hp> <atk> <def> <scale> <rof> <worth> | <moves> |
      <sprites>", the wave that a call of the mode starts once the controller's wave has reached that number:
      kind "formation" or "boss", the enemies' number, the set values before scaling, the size factor, the
      steps between shots less one, what one enemy is worth, the patterns and the sprites it draws from.
  wave_model.py move <pattern> <x> <y> <wave> <steps>
      Prints "x y" after each step of a wave enemy of that pattern made at (x, y) in the 1024 x 768 room in a
      wave of that number: the drift, then the pattern's own motion. For the patterns that dive into a path
      (102-104) the lines stop at the step that starts the path, where the path takes over. Positions are kept
      in single precision as the engine stores them.
  wave_model.py drops <wave>
      Prints "<chance>" then "<object> <share>" a line for the pool: the chance that the last enemy of a
      formation wave leaves a pick-up, and each pick-up's share of the drops.
  wave_model.py playback <file> <steps>
      Writes the recording of the wave playback, one record a frame from the boot's first (the layout of
      ship_model.py): Z held but for one frame in 300, the ship weaving left and right in turns of 120
      frames with a climb and a dive between them.

Comparisons follow the game's rules: reals equal within 1e-10, a < b when b - a > 1e-10.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ship_model  # noqa: E402  (the record layout)

EPS = 1e-10
ROOM_W, ROOM_H = 1024, 768

# (first wave past the row, patterns, sprites) of a formation wave.
FORMATION_ROWS = [
    (10, [0, 1], 2), (20, [0, 1, 2], 2), (30, [0, 1, 2, 3], 2), (40, [0, 1, 2, 3, 4], 3),
    (50, [0, 1, 3, 4], 4), (60, [1, 3, 4], 5), (70, [0, 3, 4], 6), (80, [1, 2, 3, 4], 7),
    (math.inf, [0, 1, 2, 3, 4], 8),
]
# (last wave of the row, sprite, patterns) of a boss wave.
BOSS_ROWS = [
    (10, 'spr_boss_1', [100]), (20, 'spr_boss_3', [100, 101]), (30, 'spr_boss_4_ufo', [100, 101, 102]),
    (40, 'spr_enemy_16', [101, 102]), (50, 'spr_enemy_18', [101, 102, 103]), (60, 'spr_enemy_22', [102, 103]),
    (70, 'spr_enemy_26', [102, 103, 104]), (80, 'spr_enemy_30', [103, 104]),
    (90, 'spr_enemy_34', [101, 102, 103, 104]),
]
POOL = [('obj_powerup_triple_shot', 3), ('obj_powerup_quintuple_shot', 2), ('obj_powerup_double_attack', 2),
        ('obj_powerup_rotate_shot', 1), ('obj_powerup_tornado', 1), ('obj_powerup_wave', 2),
        ('obj_powerup_health', 1), ('obj_powerup_clone', 2)]


def f32(v):
    return struct.unpack('<f', struct.pack('<f', float(v)))[0]


def less(a, b):
    return b - a > EPS


def greater(a, b):
    return a - b > EPS


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def boss_wave(wave):
    return (wave + 1) % 5 == 0


def wave_row(wave):
    if not boss_wave(wave):
        count = clamp(math.floor(wave / 20 + 4), 4, 8)
        scale = clamp(wave * 0.015625 + 10, 10, 12.5) / 10
        for below, moves, n in FORMATION_ROWS:
            if less(wave, below):
                break
        sprites = ['spr_enemy_%d' % i for i in range(1, n + 1)]
        return 'formation', count, 60, 7, 6, scale, 0, moves, sprites
    scale = clamp(wave / 80 + 2, 2, 3)
    for up_to, sprite, moves in BOSS_ROWS:
        if not greater(wave, up_to):
            return 'boss', 1, 160, 8, 7, scale, 50, moves, [sprite]
    return 'boss', 1, 160, 8, 7, scale, 50, [100, 101, 102, 103, 104], [r[1] for r in BOSS_ROWS]


def move(pattern, x, y, wave, steps):
    mult = 1 + min(1, wave / 75)
    x, y = f32(x), f32(y)
    xstart = x
    half = ROOM_W / 2
    right = greater(x, half)
    xspd = yspd = x_spd = x_acc = acc = 0.0
    if pattern == 0:
        xspd, yspd = (-12 if right else 12), 1
    elif pattern == 1:
        x_spd, x_acc = 144, 0
    elif pattern == 2:
        yspd = 0.5
    elif pattern == 3:
        xspd, yspd = (-6 if right else 6), 6
    elif pattern == 4:
        yspd = 0.5
        acc = 2 * math.sqrt(abs(half - x) / 64)
        xspd = -4 if right else 4
    elif pattern == 100:
        xspd, yspd = 6, 2
    elif pattern == 101:
        xspd, yspd = 9, 3
    else:
        yspd = 4
    out = []
    for _ in range(steps):
        y = f32(y + mult)
        if pattern in (0, 100, 101):
            xspd += -(0.5 if pattern == 0 else 0.25) if greater(x, half) else (0.5 if pattern == 0 else 0.25)
            x = f32(x + xspd)
            y = f32(y + yspd * mult)
        elif pattern == 1:
            y = f32(y + 4 * mult)
            x_acc += -1 if greater(x_spd, 0) else 1
            x_spd += x_acc
            x = f32(xstart + x_spd)
        elif pattern == 2:
            if less(y, ROOM_H * 0.25):
                yspd += 0.25
            elif less(y, ROOM_H * 0.5):
                yspd -= 0.2
            elif less(y, ROOM_H * 0.75):
                yspd += 0.25
            y = f32(y + yspd * mult)
        elif pattern == 3:
            x = f32(x + xspd)
            y = f32(y + yspd * mult)
        elif pattern == 4:
            x = f32(x + xspd)
            y = f32(y + yspd)
            yspd += acc * 0.2
        else:
            y = f32(y + yspd)
            out.append((x, y))
            if not less(y, 96):
                break
            continue
        out.append((x, y))
    return out


def weave_held(frame):
    """What the player holds in frame n (1 the boot's first): Z but for one frame in 300 (so that a new press
    after a lost run starts the next one), and a weave of four turns of 120 frames: left, right with a climb,
    right, left with a dive."""
    phase = (frame // 120) % 4
    held = set() if frame % 300 == 0 else {'z'}
    return held | [{'left'}, {'up', 'right'}, {'right'}, {'down', 'left'}][phase]


def playback(path, steps):
    previous = bytearray(256)
    with open(path, 'wb') as f:
        for frame in range(1, steps + 1):
            data, previous = ship_model.record(weave_held(frame), previous)
            f.write(data)


def main(argv):
    if len(argv) >= 3 and argv[1] == 'waves':
        for word in argv[2:]:
            kind, count, hp, atk, de, scale, rof, moves, sprites = wave_row(int(word))
            worth = math.floor(hp * scale + 5 * atk * scale + 10 * de * scale)
            print(word, kind, count, hp, atk, de, repr(scale), rof, worth, '|', ' '.join(map(str, moves)), '|',
                  ' '.join(sprites))
    elif len(argv) == 7 and argv[1] == 'move':
        for x, y in move(int(argv[2]), float(argv[3]), float(argv[4]), float(argv[5]), int(argv[6])):
            print(repr(x), repr(y))
    elif len(argv) == 3 and argv[1] == 'drops':
        print(repr(2.5 / max(50 - float(argv[2]), 5)))
        total = sum(n for _, n in POOL)
        for name, n in POOL:
            print(name, repr(n / total))
    elif len(argv) == 4 and argv[1] == 'playback':
        playback(argv[2], int(argv[3]))
    else:
        sys.exit('usage: wave_model.py [waves <wave> ... | move <pattern> <x> <y> <wave> <steps> | drops <wave> | '
                 'playback <file> <steps>]')


if __name__ == '__main__':
    main(sys.argv)
