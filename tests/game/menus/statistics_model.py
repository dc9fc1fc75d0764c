#!/usr/bin/env python3
"""A model of the statistics screen, worked out from its description alone.

  statistics_model.py rows <name=value>...
      The screen's 18 rows, one a line as "label<TAB>value", in drawing order (section 1's nine, section 2's
      two, section 3's one, sections 4 and 5's one each, section 6's four), from these names (0 when not
      given): enemies_killed bosses_killed deaths bullets_fired damage_taken damage_dealt
      enemy_bullets_destroyed powerups_grabbed skin_unlocked rank levels (completed levels) hardcore
      (completed hardcore levels) hardcore_unlocked highscore_endless highscore_wave achievements (unlocked,
      of 18) store (1 when the store and its statistics are ready).
  statistics_model.py view <top> <section after step 1> <after step 2> ...
      The view's top after each step from top, one a line: each step it moves a sixteenth of the remaining way toward
      the selected section's heading y less 288, the section being the one chosen in that step; the view is
      held in single precision.

Numbers print as the game's string() prints them: a whole number without decimals, any other with two
(Python's "%.2f"); round is Python's, halves to even.
"""
import struct
import sys

HEADINGS = [288, 336, 624, 744, 840, 936, 1032]


def text(v):
    return '%d' % v if v == int(v) else '%.2f' % v


def rows(values):
    g = lambda name: values.get(name, 0.0)
    unlocked = g('hardcore_unlocked') > 0.5
    a = g('achievements') / 18 * 100
    level = g('levels') / 30 * 100
    rank = g('rank') / 30 * 100
    h = g('hardcore') / 10 * 100
    m = (level + rank) / 2
    if g('store') >= 1:
        total = round(((level + rank) / 2 + h + a) / 3)
    else:
        total = round(((level + rank) / 2 + h) / 2)
    out = [
        ('Enemies killed:', text(g('enemies_killed'))),
        ('Bosses killed:', text(g('bosses_killed'))),
        ('Deaths:', text(g('deaths'))),
        ('Bullets fired:', text(g('bullets_fired'))),
        ('Damage taken:', text(round(g('damage_taken')))),
        ('Damage dealt:', text(round(g('damage_dealt')))),
        ('Enemy bullets destroyed:', text(g('enemy_bullets_destroyed'))),
        ('Powerups grabbed:', text(g('powerups_grabbed'))),
        ('Skins unlocked:', text(g('skin_unlocked') + 1) + '/6'),
        ('Levels completed:', text(g('levels')) + '/30'),
        ('Rank:', text(g('rank')) + '/30'),
        ('Levels completed:' if unlocked else '???', text(g('hardcore')) + '/10' if unlocked else '???'),
        ('Highscore:', text(round(g('highscore_endless')))),
        ('Highscore:', text(round(g('highscore_wave')))),
        ('Achievement progress:', text(a) + '%'),
        ('Level Mode progress:', text(m) + '%'),
        ('Hardcore Mode progress:' if unlocked else '??? progress:', text(h) + '%'),
        ('Total progress:', text(total) + '%'),
    ]
    for label, value in out:
        print('%s\t%s' % (label, value))


def single(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def view(top, sections):
    for s in sections:
        top = single(top + (HEADINGS[s] - 288 - top) * 0.0625)
        print(repr(top))


if __name__ == '__main__':
    if sys.argv[1] == 'rows':
        rows({k: float(v) for k, v in (a.split('=') for a in sys.argv[2:])})
    else:
        view(float(sys.argv[2]), [int(s) for s in sys.argv[3:]])
