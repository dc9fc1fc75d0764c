#!/usr/bin/env python3
"""Stage 21 read from its committed table (stage_21_table.txt) on its own, and compared with a dump of the
game's creates.

The table gives each wave's creates grouped by object and hue; the order in which the stage makes them is
given by the list of rules under the table, which this module follows in its own words:

- wave 0: the pickup first, then the enemies row by row from the top, each row from left to right;
- wave 1: row by row from the top, each row from left to right;
- wave 2: the left group (the obj_enemy_28 on the top tip, the row at y -192 from left to right, the rows at
  y -144 and y -96 from right to left, the obj_enemy_28 on the bottom tip), then the centre group in wave 1's
  order, then the right group in the left group's order with every x offset negated;
- wave 3: table order (its obj_enemy_19 column is listed from the bottom upward);
- wave 4: the obj_enemy_26 on the left, the three obj_enemy_17 from the top down, the obj_enemy_26 on the
  right.

A create is (object, x, y, fields): x and y as single-precision numbers (as instance_create takes them),
fields a tuple of (name, value) in the order stored.

Usage: stage_21_reader.py <table> <record.json> [--no-frames] [--print]
Reads the record the stage harness wrote (tests/game/stages_1_20/StageWorld.h: per wave, every create in
order) and checks each wave twice: as a multiset against the table, and in order against the list's rules
(with the frames of the waves as stage_reader.compare checks them). Prints one line per mismatch, or one
line of success; exits 1 on a mismatch. --print writes the ordered schedule instead.
"""
import collections
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'stages_1_20'))
import stage_reader  # noqa: E402

TABLE = os.path.join(HERE, 'stage_21_table.txt')


def f32(v):
    return stage_reader.f32(float(v))


def stage(path=TABLE):
    return stage_reader.parse(path)[21]


def closing(st):
    """The closing wave, from the sentence "Wave 5 ends the stage"."""
    for c in st.comments:
        m = re.search(r'Wave (\d+) ends the stage', c)
        if m:
            return int(m.group(1))
    raise ValueError('the table names no closing wave')


def counts(st):
    """Creates per wave, from the sentence "Counts: wave 0 makes 14 instances, wave 1 makes 25, ..."."""
    for c in st.comments:
        if c.startswith('Counts:'):
            return {int(w): int(n) for w, n in re.findall(r'wave (\d+) makes (\d+)', c)}
    raise ValueError('the table gives no counts')


def table_creates(st, wave, width):
    """The wave's creates as the table's rows hold them (rows in table order, positions in row order), each
    as (object, dx, y, fields) with dx the offset from c."""
    env = {'c': width * 0.5, 'w': width, 'h': 768.0}
    out = []
    for row in st.rows:
        if row.wave == wave:
            for (obj, x, y, fields) in stage_reader.expand_row(row, env):
                out.append((obj, x - width * 0.5, y, tuple(fields)))
    return out


# --------------------------------------------------------------- the list's order

def _is_pickup(obj):
    return obj.startswith('obj_powerup_')


def _top_down_left_right(c):
    """Row by row from the top (the smallest y first), each row from left to right."""
    return (c[2], c[1])


def _left_group_key(c):
    """The left group's order: the top tip; the row at -192 from left to right; the rows at -144 and -96
    from right to left; the bottom tip."""
    dx, y = c[1], c[2]
    if y == -192:
        within = dx
    elif y in (-144, -96):
        within = -dx
    else:
        within = 0
    return (y, within)


def ordered(st, wave, width=1024):
    """The wave's creates in the order the list gives."""
    cs = table_creates(st, wave, width)
    if wave == 0:
        pickups = [c for c in cs if _is_pickup(c[0])]
        enemies = sorted((c for c in cs if not _is_pickup(c[0])), key=_top_down_left_right)
        return pickups + enemies
    if wave == 1:
        return sorted(cs, key=_top_down_left_right)
    if wave == 2:
        # The flanks are the diamonds centred 320 to each side of c; the centre diamond lies within 144 of c.
        left = sorted((c for c in cs if c[1] < -160), key=_left_group_key)
        centre = sorted((c for c in cs if -160 <= c[1] <= 160), key=_top_down_left_right)
        right = sorted((c for c in cs if c[1] > 160), key=lambda c: _left_group_key((c[0], -c[1], c[2])))
        return left + centre + right
    if wave == 3:
        return cs
    if wave == 4:
        e26 = sorted((c for c in cs if c[0] == 'obj_enemy_26'), key=lambda c: c[1])
        e17 = sorted((c for c in cs if c[0] == 'obj_enemy_17'), key=lambda c: c[2])
        rest = [c for c in cs if c[0] not in ('obj_enemy_26', 'obj_enemy_17')]
        return e26[:1] + e17 + e26[1:] + rest
    return cs


def schedule(st, width=1024):
    """{wave: [(object, x, y, [(field, value), ...])]} in the list's order, the closing wave empty."""
    out = {}
    for wave in range(closing(st) + 1):
        out[wave] = [(o, width * 0.5 + dx, y, list(f)) for (o, dx, y, f) in ordered(st, wave, width)]
    return out


# --------------------------------------------------------------- the record

def multiset_errors(st, sched, record, width):
    """Each wave of the record against the table taken as a multiset of (object, x, y, fields)."""
    errors = []
    made = {w['wave']: w['made'] for w in record['waves']}
    want_counts = counts(st)
    for wave in range(closing(st)):
        want = collections.Counter((o, f32(width * 0.5 + dx), f32(y), f) for (o, dx, y, f) in
                                   table_creates(st, wave, width))
        if sum(want.values()) != want_counts.get(wave):
            errors.append('wave %d: the table holds %d creates, its counts say %s' %
                          (wave, sum(want.values()), want_counts.get(wave)))
        got = collections.Counter((m['object'], f32(m['x']), f32(m['y']),
                                   tuple((n, float(v)) for n, v in m['fields'])) for m in made.get(wave, []))
        if got != want:
            errors.append('wave %d: not the table as a multiset: missing %s, extra %s' %
                          (wave, sorted(want - got)[:3], sorted(got - want)[:3]))
    return errors


def main(argv):
    args = list(argv)
    frames = '--no-frames' not in args
    show = '--print' in args
    args = [a for a in args if a not in ('--no-frames', '--print')]
    if len(args) < 1 or (len(args) < 2 and not show):
        print(__doc__)
        return 2
    st = stage(args[0])
    if show:
        width = float(args[1]) if len(args) > 1 else 1024
        for wave, creates in schedule(st, width).items():
            for c in creates:
                print(wave, c[0], c[1], c[2], ' '.join('%s=%r' % f for f in c[3]))
        return 0
    with open(args[1], encoding='utf-8') as f:
        record = json.load(f)
    width = record.get('room_width') or 1024
    sched = schedule(st, width)
    errors = multiset_errors(st, sched, record, width) + stage_reader.compare(sched, record, closing(st), frames)
    for e in errors:
        print(e)
    if not errors:
        print('stage 21: %d waves, %d creates as the table holds them and in the list\'s order' %
              (len(sched), sum(len(v) for v in sched.values())))
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
