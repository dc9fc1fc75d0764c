#!/usr/bin/env python3
"""Reads stages_22_25_tables.txt and compares a stage run's record with it (on stages_1_20/stage_reader.py).

What these tables add to the plain forms of stage_reader.py:
- a row may carry several "one per position" lists in its field column (stage 24 wave 4: the scales, then
  the hues, with single fields between them); each list belongs to the field that opens it, and each must
  give one value per position;
- a loop rule under a table may say that a field is "computed in double precision as <expression in i>":
  then that field of that row is the expression's double for each position, computed here, and the table's
  rounded text is only checked to agree with it to 1e-9 (stage 24 wave 4's scale, i*(-0.1)+2.5);
- negative values in a list (stage 24 wave 1's hues -5 ... -20) keep their sign.

Every stored field is compared with the expected double exactly (the core reader allows 1e-9), so a scale
that a script wrote as its rounded literal (1.8 for i = 7) is caught. The rest (order, objects, single-
precision x and y, the frames of the waves, the closing wave and win, the counts against the scripts'
table) is the core reader's comparison.

Usage: stages_22_25_reader.py <tables> <record.json> [--stage N] [--no-frames]
       stages_22_25_reader.py <tables> --print N [room_width]
"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'stages_1_20'))
import stage_reader as core  # noqa: E402


def exact_rules(stage):
    """[(wave, object, field, expression)] from the rules 'Wave N: the `obj` column ... field is ...,
    computed in double precision as EXPR (...)'."""
    rules = []
    for text in stage.comments:
        m = re.match(r'^- Wave (\d+): the `(\w+)` column\b(.*)$', text)
        if not m:
            continue
        for clause in re.finditer(r'(\w+) is [^,;]*, computed in double precision as (\S+)', m.group(3)):
            rules.append((int(m.group(1)), m.group(2), clause.group(1), clause.group(2)))
    return rules


def make_row_hook(stage, notes):
    """A row hook that expands a row by the plain forms and puts the rules' computed doubles in."""
    rules = exact_rules(stage)

    def hook(row, env):
        mine = [r for r in rules if r[0] == row.wave and r[1] == row.object]
        if not mine:
            return None
        out = core.expand_row(row, env)
        for _, _, field, expression in mine:
            for k, (obj, x, y, fields) in enumerate(out):
                names = [n for n, _ in fields]
                if field not in names:
                    raise ValueError('line %d: the rule computes %s, which the row does not set' % (row.line, field))
                at = names.index(field)
                value = core.evaluate(expression, dict(env, i=k))
                if abs(value - fields[at][1]) > 1e-9:
                    raise ValueError('line %d: %s of position %d is %r by the rule %s, %r in the table' %
                                     (row.line, field, k, value, expression, fields[at][1]))
                fields[at] = (field, value)
            notes.append('wave %d %s: %s compared bit for bit with %s' % (row.wave, row.object, field, expression))
        return out

    return hook


def exact_fields(sched, record):
    """Fields that differ from the expected doubles in any bit, as texts."""
    errors = []
    waves = {w['wave']: w for w in record['waves']}
    for number, want in sorted(sched.items()):
        got = waves.get(number)
        if got is None:
            continue
        for k, (exp, m) in enumerate(zip(want, got['made'])):
            for (name, value), pair in zip(exp[3], m['fields']):
                if pair[0] == name and pair[1] != value:
                    errors.append('wave %d create %d (%s): %s is %r, expected %r exactly' %
                                  (number, k, exp[0], name, pair[1], value))
    return errors


def schedule(stage, room_width=1024, notes=None):
    notes = [] if notes is None else notes
    return core.schedule(stage, room_width, row_hook=make_row_hook(stage, notes))


def run(argv):
    args = list(argv)
    if len(args) >= 3 and args[1] == '--print':
        stage = core.parse(args[0])[int(args[2])]
        width = float(args[3]) if len(args) > 3 else 1024
        for wave, creates in schedule(stage, width).items():
            for c in creates:
                print(wave, c[0], c[1], c[2], ' '.join('%s=%r' % f for f in c[3]))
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
    stages = core.parse(args[0])
    with open(args[1], encoding='utf-8') as f:
        record = json.load(f)
    if number is None:
        number = int(record['level'])
    stage = stages[number]
    width = record.get('room_width') or 1024
    notes = []
    sched = schedule(stage, width, notes)
    errors = core.check_counts(stage, sched) + core.compare(sched, record, stage.closing, frames) + \
        exact_fields(sched, record)
    for e in errors:
        print(e)
    if not errors:
        for n in notes:
            print(n)
        print('stage %d at room_width %g: %d waves, %d creates as the tables give them' %
              (number, width, len(sched), sum(len(v) for v in sched.values())))
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(run(sys.argv[1:]))
