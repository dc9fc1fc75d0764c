"""Music mode's numbers worked out here on their own.

  music_model.py hit <atk> <def> <hp> <dealt>
      Prints "<hp> <dealt>": the enemy's hit points and global.damage_dealt after one hit of a bullet of that
      attack on a music enemy of that defence.
  music_model.py kill <scale> <ship>
      Prints "<points> <sound> <counted> <steps> <strength>": what the death of a music enemy of that size adds
      to the track's score, the effect it plays (scr_sound_play's number) and the kills it adds, with the ship
      alive (1) or lost (0), and the rumble it asks for in gamepad mode (its length in steps and the strength
      of both motors).
  music_model.py end <length> <start_us> <tick_us> ...
      Prints "<index> <position>": of the end checks made at those clock times (microseconds) on a track of
      that length (seconds) that started playing at start_us, the first (counted from 0) that finds the play
      position in the track's last second, and the position it finds; "-1 -1" when none does.

Comparisons follow the game's rules: reals equal within 1e-10, a >= b when a - b >= -1e-10.
"""
import sys

EPS = 1e-10


def hit(atk, de, hp, dealt):
    d = atk - de / 5
    if d - 0.01 >= -EPS:
        return hp - (d + 0.01), dealt + d + 0.01
    return hp - 0.01, dealt


def kill(scale, ship):
    size = abs(scale)
    sound = 0 if size - 1.5 <= EPS else 1 if size - 4 < -EPS else 2
    strength = size / 12
    if not ship:
        return 0, sound, 0, strength * 45, strength
    return scale * 10, sound, 1, strength * 45, strength


def end(length, start, ticks):
    for i, t in enumerate(ticks):
        p = min((t - start) / 1e6, length)
        if p - (length - 1) >= -EPS:
            return i, p
    return -1, -1


def main(argv):
    if len(argv) == 6 and argv[1] == 'hit':
        print('%.12g %.12g' % hit(*map(float, argv[2:])))
    elif len(argv) == 4 and argv[1] == 'kill':
        points, sound, counted, steps, strength = kill(float(argv[2]), int(argv[3]))
        print('%.12g %d %d %.12g %.12g' % (points, sound, counted, steps, strength))
    elif len(argv) >= 4 and argv[1] == 'end':
        i, p = end(float(argv[2]), int(argv[3]), [int(t) for t in argv[4:]])
        print('%d %.9f' % (i, p))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
