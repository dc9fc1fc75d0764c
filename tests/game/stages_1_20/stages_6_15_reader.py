#!/usr/bin/env python3
"""The reader of stages 6 to 15 (stages_6_15_tables.txt), built on stage_reader.py.

Their tables use the plain forms of stage_reader.py: x from c or w or absolute, y a number, and value lists
that give one value per position, marked "(one per position)" in stages 6 to 10 and unmarked in stages 11 to
15 ("hue 176, 160, 144, ..., pth_index 13": the list runs until the next named field). What this module adds
is a check of the copy itself, and the command line of stage_reader.py for a stage run's record.

--check-tables: every stage 6 to 15 is present; its rows expand to the counts of its row of the scripts'
table, wave by wave and in all; the wave that the sentences under its table name as the closing wave is the
one that row gives; the rows' waves run from 0 without a gap up to the wave before the closing one; every
value list has one value per position; every pickup row stores either time and infinite_powerup 0, or
infinite_powerup 1 alone; spd, where a row stores it, comes first and pth_index last.

Usage: stages_6_15_reader.py <tables> <record.json> [--stage N] [--no-frames]
       stages_6_15_reader.py <tables> --print N [room_width]
       stages_6_15_reader.py <tables> --check-tables
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stage_reader  # noqa: E402

STAGES = range(6, 16)


def closing_named(stage):
    """The closing wave that the sentences under the table name ("Wave 5 is the closing wave")."""
    for c in stage.comments:
        m = re.search(r'\b[Ww]ave (\d+) is the closing wave', c)
        if m:
            return int(m.group(1))
    return None


def check_tables(path):
    errors = []
    stages = stage_reader.parse(path)
    for n in STAGES:
        stage = stages.get(n)
        if stage is None:
            errors.append('stage %d is missing' % n)
            continue
        if stage.interface is None:
            errors.append('stage %d has no row of the scripts\' table' % n)
            continue
        named = closing_named(stage)
        if named != stage.interface['closing']:
            errors.append('stage %d: the sentences close at wave %s, the scripts\' table at %d' %
                          (n, named, stage.interface['closing']))
        waves = sorted({r.wave for r in stage.rows})
        if waves != list(range(stage.interface['closing'])):
            errors.append('stage %d: rows for waves %s' % (n, waves))
        for row in stage.rows:
            places = len(stage_reader.split_positions(row.positions))
            fields = stage_reader.parse_fields(row.fields)
            names = [f[0] for f in fields]
            for name, texts, each in fields:
                if each and len(texts) != places:
                    errors.append('line %d: %d values of %s for %d positions' % (row.line, len(texts), name, places))
            if row.object.startswith('obj_powerup_'):
                values = {f[0]: f[1][0] for f in fields}
                if names not in (['time', 'infinite_powerup'], ['infinite_powerup']) or \
                        (names == ['infinite_powerup']) != (values['infinite_powerup'] == '1'):
                    errors.append('line %d: a pickup storing %s' % (row.line, row.fields))
            else:
                if 'spd' in names and names[0] != 'spd':
                    errors.append('line %d: spd is not stored first' % row.line)
                if 'pth_index' in names and names[-1] != 'pth_index':
                    errors.append('line %d: pth_index is not stored last' % row.line)
        try:
            errors += stage_reader.check_counts(stage, stage_reader.schedule(stage))
        except ValueError as e:
            errors.append('stage %d: %s' % (n, e))
    for e in errors:
        print(e)
    if not errors:
        print('stages %d to %d: the tables agree with the scripts\' table' % (STAGES[0], STAGES[-1]))
    return 1 if errors else 0


def main(argv):
    if len(argv) == 2 and argv[1] == '--check-tables':
        return check_tables(argv[0])
    return stage_reader.run(argv)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
