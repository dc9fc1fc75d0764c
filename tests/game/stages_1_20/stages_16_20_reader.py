#!/usr/bin/env python3
"""Stages 16 to 20 read from their committed tables (stages_16_20_tables.txt) and compared with a stage
run's record, through stage_reader.py. Besides the plain forms these tables use two of their own:

- m, the room's middle row: room_height * 0.5 (stage 20 puts both boss parts at (c, m));
- j, the inner counter of a nested loop: a field such as "hue 12+4j" in a row of columns (stage 16 wave 4)
  takes j = 0 at the first position of each column and 1 more at each next one in the same column, a column
  being a run of consecutive positions with the same x. i stays the position's index in the row.

Usage: stages_16_20_reader.py <tables> <record.json> [--stage N] [--no-frames] [--room-height H]
       stages_16_20_reader.py <tables> --print N [room_width]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stage_reader  # noqa: E402
from stage_reader import evaluate, expand_row, split_positions, split_top  # noqa: E402

ROOM_HEIGHT = 768.0


def middle(env):
    return env.get('h', ROOM_HEIGHT) * 0.5


def position_hook(text, env):
    """Positions that use m; None for the plain forms."""
    if not re.search(r'\bm\b', text):
        return None
    out = []
    for k, p in enumerate(split_positions(text)):
        x, y = split_top(p)
        e = dict(env, i=k, m=middle(env))
        out.append((evaluate(x, e), evaluate(y, e)))
    return out


def columns(text):
    """The inner counter j of each position: its index within its run of positions with the same x."""
    js, last, j = [], None, 0
    for p in split_positions(text):
        x = split_top(p)[0].replace(' ', '')
        j = j + 1 if x == last else 0
        js.append(j)
        last = x
    return js


def row_hook(row, env):
    """Rows whose fields use j; None for the others."""
    if not any(t.rstrip().endswith('j') for t in row.fields.split(',')):
        return None
    js = columns(row.positions)

    def field(name, text, e):
        return evaluate(text, dict(e, j=js[int(e['i'])])) if 'j' in text else None

    return expand_row(row, env, position_hook=position_hook, field_hook=field)


HOOKS = {'position_hook': position_hook, 'row_hook': row_hook}


def main(argv):
    args = list(argv)
    height = ROOM_HEIGHT
    if '--room-height' in args:
        k = args.index('--room-height')
        height = float(args[k + 1])
        del args[k:k + 2]
    return stage_reader.run(args, env={'h': height}, **HOOKS)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
