#!/usr/bin/env python3
"""Reads the committed copies of the stage tables and compares a stage run's record with them.

A tables file holds one section per stage:

    stage <n> <script>
    | Script | Stage | Waves with a case | Closing wave | Instances created, by wave |
    |---|---|---|---|---|
    | `<script>` | <n> | 0 to 5 | 5 | 2, 1, 1, 6, 1, none (11 in all) |
    | Wave | Object | Positions (x, y) | Fields set |
    |---|---|---|---|
    | 0 | `obj_enemy_1` | (c, -128) | scale 1, first 1, rainbow 1, hue 0 |
    # the sentences under the table, as comment lines ("... wave 5 is the closing wave ...")

The rows expand into the expected schedule, per wave the creates in order as (object, x, y, [(field,
value), ...]):
- a position is (x, y) of expressions in c (room_width / 2), w (room_width), h (room_height) and the
  position's index i (0 for the first of the row); "c-128", "w-192", "192", "(c-192)+48i" all read;
- a field is "name value"; a value is a number, an expression in i ("64-8i", "9i+81"), or a list of values
  "4, 9, 18 (one per position)", one for each position in order; "none" is a row without fields.

The record is the JSON that tests/game/stages_1_20/StageWorld.h writes: per wave its number, the frame of its
creation, the last frame before it at whose end an enemy stood, and what each spawn call made (object name,
x and y in single precision, fields in order). The comparison checks every wave from 0 to the closing
wave: the same creates in the same order with x and y equal to the expected ones reduced to single
precision and every field equal; each wave's creates in the frame of the wave; wave 0 in frame 0 and each
later wave in the frame after the last one in which an enemy stood; the run ending at the closing wave
with win set. The counts per wave are checked against the scripts' table too.

Stages whose tables use forms of their own have a module of their own beside their tables: it imports this
one and passes hooks to run() (position_hook, field_hook, row_hook; see expand_row), or builds the
schedule itself and calls compare().

Usage: stage_reader.py <tables> <record.json> [--stage N] [--no-frames]
       stage_reader.py <tables> --print N [room_width]   (the expected schedule, for a reader's eye)
"""
import ast
import json
import math
import operator
import re
import struct
import sys


def f32(v):
    """v reduced to single precision, as instance_create takes x and y."""
    return struct.unpack('<f', struct.pack('<f', v))[0]


# ------------------------------------------------------------------ expressions

_OPS = {ast.Add: operator.add, ast.Sub: operator.sub, ast.Mult: operator.mul, ast.Div: operator.truediv}


def _eval(node, env):
    if isinstance(node, ast.Expression):
        return _eval(node.body, env)
    if isinstance(node, ast.Constant) and isinstance(node.value, (int, float)):
        return float(node.value)
    if isinstance(node, ast.Name):
        if node.id not in env:
            raise ValueError('unknown name %r' % node.id)
        return float(env[node.id])
    if isinstance(node, ast.BinOp) and type(node.op) in _OPS:
        return _OPS[type(node.op)](_eval(node.left, env), _eval(node.right, env))
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, (ast.USub, ast.UAdd)):
        v = _eval(node.operand, env)
        return -v if isinstance(node.op, ast.USub) else v
    if isinstance(node, ast.Call) and isinstance(node.func, ast.Name) and node.func.id in FUNCTIONS:
        return float(FUNCTIONS[node.func.id](*[_eval(a, env) for a in node.args]))
    raise ValueError('unsupported expression: %s' % ast.dump(node))


# Calls an expression may make (a module may add its own).
FUNCTIONS = {'max': max, 'min': min, 'abs': abs, 'floor': math.floor}


def normalise(text):
    """The table's notation as python: × for *, − for -, 8i for 8*i, 2(c) for 2*(c)."""
    t = text.strip().replace('×', '*').replace('−', '-').replace('–', '-')
    t = re.sub(r'(\d)\s*([a-z(])', r'\1*\2', t)
    t = re.sub(r'\)\s*([a-z0-9(])', r')*\1', t)
    return t


def evaluate(text, env):
    """A table expression's value in env (c, w, h, i and what a module adds)."""
    return _eval(ast.parse(normalise(text), mode='eval'), env)


# ------------------------------------------------------------------ tables

class Row:
    def __init__(self, wave, obj, positions, fields, line):
        self.wave, self.object, self.positions, self.fields, self.line = wave, obj, positions, fields, line


class Stage:
    def __init__(self, number, script):
        self.number, self.script = number, script
        self.rows, self.comments = [], []
        self.interface = None  # {'waves': text, 'closing': int, 'counts': [int ...], 'total': int}

    @property
    def closing(self):
        for c in self.comments:
            m = re.search(r'wave (\d+) is the closing wave', c)
            if m:
                return int(m.group(1))
        if self.interface is not None:
            return self.interface['closing']
        raise ValueError('stage %d names no closing wave' % self.number)


def cells(line):
    return [c.strip() for c in line.strip().strip('|').split('|')]


def unquote(text):
    return text.strip().strip('`')


def parse_counts(text):
    """'2, 1, 1, 6, 1, none (11 in all)' -> ([2, 1, 1, 6, 1, 0], 11)."""
    total = None
    m = re.search(r'\((\d+) in all\)', text)
    if m:
        total = int(m.group(1))
        text = text[:m.start()]
    counts = []
    for word in [w.strip() for w in text.split(',') if w.strip()]:
        counts.append(0 if word == 'none' else int(word))
    return counts, total


def parse(path):
    """The tables file: {stage number: Stage}."""
    stages, stage = {}, None
    with open(path, encoding='utf-8') as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip('\n')
            if not line.strip():
                continue
            if line.startswith('stage '):
                words = line.split()
                stage = Stage(int(words[1]), words[2] if len(words) > 2 else '')
                stages[stage.number] = stage
                continue
            if stage is None:
                continue  # the file's own header
            if line.startswith('#'):
                stage.comments.append(line[1:].strip())
                continue
            if not line.startswith('|'):
                raise ValueError('%s:%d: neither a row nor a comment: %r' % (path, n, line))
            c = cells(line)
            if c[0] in ('Wave', 'Script') or set(c[0]) <= set('-: '):
                continue
            if len(c) == 5:
                counts, total = parse_counts(c[4])
                stage.interface = {'waves': c[2], 'closing': int(c[3]), 'counts': counts, 'total': total}
            elif len(c) == 4:
                stage.rows.append(Row(int(c[0]), unquote(c[1]), c[2], c[3], n))
            else:
                raise ValueError('%s:%d: a row of %d cells' % (path, n, len(c)))
    return stages


def split_positions(text):
    """'(c, -64), (c-128, -64)' -> ['c, -64', 'c-128, -64']: the top-level parenthesised groups."""
    out, depth, start = [], 0, None
    for k, ch in enumerate(text):
        if ch == '(':
            if depth == 0:
                start = k + 1
            depth += 1
        elif ch == ')':
            depth -= 1
            if depth == 0:
                out.append(text[start:k])
    if depth != 0:
        raise ValueError('unbalanced positions: %r' % text)
    return out


def split_top(text, sep=','):
    """text split at sep outside parentheses."""
    out, depth, cur = [], 0, ''
    for ch in text:
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
        if ch == sep and depth == 0:
            out.append(cur)
            cur = ''
        else:
            cur += ch
    out.append(cur)
    return [p.strip() for p in out]


def parse_fields(text):
    """'scale 1, first 1, hue 4, 9, 18 (one per position)' -> [('scale', ['1']), ('first', ['1']),
    ('hue', ['4', '9', '18'], 'each')]: per field its name and value texts; a list is one per position."""
    text = text.strip()
    if text == 'none' or not text:
        return []
    fields = []
    for part in split_top(text):
        each = False
        m = re.search(r'\(one per position\)\s*$', part)
        if m:
            part = part[:m.start()].strip()
            each = True
        m = re.match(r'^([A-Za-z_][A-Za-z_0-9]*)\s+(.+)$', part)
        if m and not re.match(r'^\d', part):
            fields.append([m.group(1), [m.group(2).strip()], each])
        else:
            if not fields:
                raise ValueError('a value without a field: %r' % part)
            fields[-1][1].append(part)
            fields[-1][2] = fields[-1][2] or each
    for f in fields:
        if len(f[1]) > 1:
            f[2] = True
    return [tuple(f) for f in fields]


def expand_row(row, env, position_hook=None, field_hook=None, row_hook=None):
    """The creates of one row, in order: [(object, x, y, [(field, value), ...]), ...].
    row_hook(row, env) may give the whole expansion (or None for the plain forms); position_hook(text, env)
    a list of (x, y) for the row's positions text (or None); field_hook(name, text, env) a value (or None)
    for a value text the plain forms do not read, with env['i'] the position's index."""
    if row_hook is not None:
        out = row_hook(row, env)
        if out is not None:
            return out
    places = position_hook(row.positions, env) if position_hook is not None else None
    if places is None:
        places = []
        for k, p in enumerate(split_positions(row.positions)):
            e = dict(env, i=k)
            xy = split_top(p)
            if len(xy) != 2:
                raise ValueError('line %d: position %r' % (row.line, p))
            places.append((evaluate(xy[0], e), evaluate(xy[1], e)))
    fields = parse_fields(row.fields)
    out = []
    for k, (x, y) in enumerate(places):
        e = dict(env, i=k)
        values = []
        for name, texts, each in fields:
            if each and len(texts) != len(places):
                raise ValueError('line %d: %d values of %s for %d positions' % (row.line, len(texts), name,
                                                                                 len(places)))
            t = texts[k] if each else texts[0]
            v = field_hook(name, t, e) if field_hook is not None else None
            values.append((name, v if v is not None else evaluate(t, e)))
        out.append((row.object, x, y, values))
    return out


def schedule(stage, room_width=1024, room_height=768, **hooks):
    """{wave: [creates]} for every wave from 0 to the closing wave (the closing wave's list empty)."""
    env = {'c': room_width * 0.5, 'w': room_width, 'h': room_height}
    env.update(hooks.pop('env', {}))
    out = {w: [] for w in range(stage.closing + 1)}
    for row in stage.rows:
        if row.wave not in out:
            raise ValueError('line %d: wave %d after the closing wave' % (row.line, row.wave))
        out[row.wave].extend(expand_row(row, env, **hooks))
    return out


def check_counts(stage, sched):
    """The expansion against the scripts' table: counts per wave and in all."""
    errors = []
    if stage.interface is None:
        return errors
    counts = [len(sched[w]) for w in sorted(sched)]
    if counts != stage.interface['counts']:
        errors.append('stage %d: the rows give %s per wave, the scripts\' table %s' %
                      (stage.number, counts, stage.interface['counts']))
    total = stage.interface['total']
    if total is not None and sum(counts) != total:
        errors.append('stage %d: %d in all, the scripts\' table %d' % (stage.number, sum(counts), total))
    return errors


def same(a, b):
    return a == b or abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))


def compare(sched, record, closing, frames=True):
    """Mismatches between the expected schedule and the record, as texts (none when they agree)."""
    errors = []
    waves = {}
    for w in record['waves']:
        if w['wave'] in waves:
            errors.append('wave %g made twice (frames %d and %d)' % (w['wave'], waves[w['wave']]['frame'],
                                                                     w['frame']))
        waves[w['wave']] = w
    for number in sorted(sched):
        want = sched[number]
        got = waves.get(number)
        if got is None:
            errors.append('wave %d never came' % number)
            continue
        made = got['made']
        if len(made) != len(want):
            errors.append('wave %d: %d creates, expected %d' % (number, len(made), len(want)))
        for k, (exp, m) in enumerate(zip(want, made)):
            obj, x, y, fields = exp
            where = 'wave %d create %d' % (number, k)
            if m['object'] != obj:
                errors.append('%s: %s, expected %s' % (where, m['object'], obj))
            if m['x'] != f32(x) or m['y'] != f32(y):
                errors.append('%s (%s): at (%r, %r), expected (%r, %r)' % (where, obj, m['x'], m['y'], f32(x),
                                                                          f32(y)))
            if not m.get('made', True):
                errors.append('%s (%s): no instance was made' % (where, obj))
            got_fields = [(n, v) for n, v in m['fields']]
            if [n for n, _ in got_fields] != [n for n, _ in fields] or \
                    not all(same(a[1], b[1]) for a, b in zip(got_fields, fields)):
                errors.append('%s (%s): fields %s, expected %s' % (where, obj, got_fields, fields))
            if frames and m['frame'] != got['frame']:
                errors.append('%s: made in frame %d, the wave in frame %d' % (where, m['frame'], got['frame']))
        if frames:
            if number == 0 and got['frame'] != 0:
                errors.append('wave 0 in frame %d, expected 0' % got['frame'])
            if number > 0 and got['frame'] != got['enemy_until'] + 1:
                errors.append('wave %d in frame %d; the last enemy before it stood at the end of frame %d' %
                              (number, got['frame'], got['enemy_until']))
    for number in waves:
        if number not in sched:
            errors.append('wave %g came, which the tables do not have' % number)
    if record.get('final_wave') != closing or record.get('final_win', 0) <= 0.5:
        errors.append('the run ended at wave %s with win %s, expected wave %d with win 1' %
                      (record.get('final_wave'), record.get('final_win'), closing))
    return errors


def run(argv, **hooks):
    """The command line (see the module's text); hooks go to schedule(). Returns the exit status."""
    args = list(argv)
    if len(args) >= 3 and args[1] == '--print':
        stage = parse(args[0])[int(args[2])]
        width = float(args[3]) if len(args) > 3 else 1024
        for wave, creates in schedule(stage, width, **hooks).items():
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
    stages = parse(args[0])
    with open(args[1], encoding='utf-8') as f:
        record = json.load(f)
    if number is None:
        number = int(record['level'])
    stage = stages[number]
    width = record.get('room_width') or 1024
    sched = schedule(stage, width, **hooks)
    errors = check_counts(stage, sched) + compare(sched, record, stage.closing, frames)
    for e in errors:
        print(e)
    if not errors:
        print('stage %d: %d waves, %d creates as the tables give them' %
              (number, len(sched), sum(len(v) for v in sched.values())))
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(run(sys.argv[1:]))
