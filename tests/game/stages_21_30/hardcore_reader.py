#!/usr/bin/env python3
"""Reads the hardcore stages' spawn tables (hardcore_tables.txt) and compares a hardcore run's record with them.

The notation is count_table_reader.py's (Count column, lists, up and down loops, "same loop", "same loop,
then j = ... inside it", "x when a = b, else y", mod with the dividend's sign, random and choose as drawn
values). What these stages add:
- a row whose rainbow is choose(1, 0) and whose hue is random(255) stores its fields as scale, first,
  rainbow, then the further fields (number), then hue: the sentence of the tables says that number is set
  between the two draws. Such a row's values are checked as sets: rainbow 0 or 1, hue in [0, 255).
- the drawn hues of one wave are told apart: two equal hues in a wave mean one draw was used twice.
- the record's "level" is the hardcore level (global.hardcore), its "room_height" the room's height.

Usage: hardcore_reader.py <tables> <record.json> [--stage N] [--no-frames]
       hardcore_reader.py <tables> --print N [W [H]]
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'stages_1_20'))
import count_table_reader as ctr  # noqa: E402
import stage_reader  # noqa: E402

f32 = stage_reader.f32


def _drawn(row):
    return row.rainbow.strip().startswith('choose(') and row.hue.strip().startswith('random(')


def _fields(row, env, m):
    out = _base_fields(row, env, m)
    if not _drawn(row):
        return out
    hue = [f for f in out if f[0] == 'hue']
    return [f for f in out if f[0] != 'hue'] + hue


_base_fields = ctr._fields


def schedule(stage, W=1024, H=768):
    """count_table_reader's schedule with the drawn rows' field order."""
    saved = ctr._fields
    ctr._fields = _fields
    try:
        return ctr.schedule(stage, W, H)
    finally:
        ctr._fields = saved


def drawn_repeats(sched, record):
    """Waves whose drawn hues repeat a value, as texts."""
    errors = []
    for w in record['waves']:
        want = sched.get(int(w['wave']), [])
        hues = []
        for exp, m in zip(want, w['made']):
            if any(isinstance(v, ctr.Drawn) for _, v in exp[3]):
                hues += [v for n, v in m['fields'] if n == 'hue']
        if len(set(hues)) != len(hues):
            errors.append('wave %g: drawn hues repeat: %r' % (w['wave'], hues))
    return errors


def run(argv):
    args = list(argv)
    if len(args) >= 3 and args[1] == '--print':
        with open(args[0], encoding='utf-8') as f:
            stage = ctr.parse(f.read())[int(args[2])]
        W = float(args[3]) if len(args) > 3 else 1024
        H = float(args[4]) if len(args) > 4 else 768
        for wave, creates in schedule(stage, W, H).items():
            for c in creates:
                print(wave, c[0], repr(f32(c[1])), repr(f32(c[2])), ' '.join('%s=%r' % f for f in c[3]))
        return 0
    frames = '--no-frames' not in args
    args = [a for a in args if a != '--no-frames']
    number = None
    if '--stage' in args:
        k = args.index('--stage')
        number = int(args[k + 1])
        del args[k:k + 2]
    if len(args) != 2:
        print(__doc__)
        return 2
    with open(args[0], encoding='utf-8') as f:
        stages = ctr.parse(f.read())
    with open(args[1], encoding='utf-8') as f:
        record = json.load(f)
    if number is None:
        number = int(record['level'])
    if number not in stages:
        print('no table for hardcore stage %d' % number)
        return 1
    stage = stages[number]
    W = record.get('room_width') or 1024
    H = record.get('room_height') or 768
    sched = schedule(stage, W, H)
    errors = stage_reader.compare(sched, record, stage.closing, frames) + drawn_repeats(sched, record)
    for e in errors:
        print(e)
    if not errors:
        print('hardcore stage %d: %d waves, %d creates as the tables give them' %
              (number, len(sched), sum(len(v) for v in sched.values())))
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(run(sys.argv[1:]))
