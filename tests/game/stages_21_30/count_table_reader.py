#!/usr/bin/env python3
"""Reads spawn tables written with a Count column and compares a stage run's record with them.

A tables file holds one section per stage, after a header of comment lines:

    stage <n> <script>
    # the sentence that heads the table, and those that go with it
    | Wave | Object | Count | x | y | scale | rainbow | hue | Further fields |
    |---|---|---|---|---|---|---|---|---|
    | 0 | `obj_enemy_21` | 6, in order | (−32; W + 32; ...) | (H × 0.5; ...) | 1 | 0 | (232; ...) |  |
    | 6 | (no spawn) |  |  |  |  |  |  | sets self.`win` = 1 |

The notation:
- W is room_width, H is room_height, cx is W × 0.5; × and − are * and -, "48i" is 48 × i.
- Count: "1" is one spawn; "n, in order" n spawns, the m-th taking the m-th entry of every parenthesised
  list "(a; b; c)" of the row, a plain value applying to all; "i = 0 … 9" a loop of i counting up by 1 from
  its first value while i < last + 1; "i = 0 … 1, j = 0 … 7" two loops, the first the outer one; "19 single
  spawns, c = 0 … 18" a loop over c; "k = 5 down to 1" k counting down by 1 while k > 0, and "k = 5 down to
  1; for each k, c = 0 … 18" a loop over c inside it; "same loop": the row's spawn is made in each iteration
  of the loop of the row above, right after that row's spawn ("same loop, then j = 0 … 7 inside it": in
  each such iteration, right after that row's spawn, a loop over j makes this row's spawns).
- A dash (—) leaves the field unset; every enemy and boss row also sets first 1, stored after scale, so an
  enemy's fields are scale, first, rainbow, hue, then the further fields in their order.
- a mod b is the remainder of real division with the sign of the dividend; "x when i = 4, else y" a choice
  (the equality within 1e-9); "(a; b; c)[n mod 6]" an entry of a list picked by an expression; h(c) the
  list that a sentence of the stage gives ("h(c) is the list (16; 24; ...)"), picked by c.
- sin(x) is the engine's single-precision sine: x read as a float, the sine of that rounded to a float, a
  magnitude below 0.00001 taken as 0; degtorad(x) is x × 3.1415927 / 180 in double, 3.1415927 being the
  single-precision value of pi (3.1415927410125732).
- random(n) is any real in [0, n), choose(a, b, ...) any of its arguments: a value drawn at run time, which
  the comparison accepts when it lies in that range or set.
- The "(no spawn)" row gives the closing wave, whose case only sets win.

expand(tables_text, W, H) gives, per stage, per wave from 0 to the closing wave, the list of creates in
order as (object, x, y, [(field, value), ...]), x and y as reals (the record holds them in single
precision). The comparison with a record (the JSON that tests/game/stages_1_20/StageWorld.h writes) is
stage_reader.compare's: the same creates in order, every field, the frames of the waves, the run ending at
the closing wave with win set.

Usage: count_table_reader.py <tables> <record.json> [--stage N] [--no-frames]
       count_table_reader.py <tables> --print N [W [H]]   (the expected schedule, for a reader's eye)
"""
import ast
import json
import math
import operator
import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'stages_1_20'))
import stage_reader  # noqa: E402

f32 = stage_reader.f32


# ------------------------------------------------------------------ the engine's sin and degtorad

# The single-precision value of pi, widened: 3.1415927410125732.
PI32 = f32(3.1415927)


def sin32(x):
    """The engine's sin: the argument read as a float, its sine rounded to a float, a magnitude below
    0.00001 taken as 0."""
    s = f32(math.sin(f32(x)))
    return 0.0 if abs(s) < f32(0.00001) else s


def degtorad(x):
    """The engine's degtorad: x * pi / 180 in double, with pi in single precision."""
    return x * PI32 / 180


class Drawn:
    """A value drawn at run time: equal to any real in [lo, hi), or to any member of a set."""

    def __init__(self, lo=None, hi=None, members=None):
        self.lo, self.hi, self.members = lo, hi, members

    def __eq__(self, other):
        if not isinstance(other, (int, float)):
            return NotImplemented
        if self.members is not None:
            return any(other == m for m in self.members)
        return self.lo <= other < self.hi

    def __rsub__(self, other):
        return 0.0 if self == other else math.inf

    __sub__ = __rsub__

    def __repr__(self):
        if self.members is not None:
            return 'choose%r' % (tuple(self.members),)
        return 'random[%g, %g)' % (self.lo, self.hi)


# ------------------------------------------------------------------ expressions

_OPS = {ast.Add: operator.add, ast.Sub: operator.sub, ast.Mult: operator.mul, ast.Div: operator.truediv,
        ast.Mod: math.fmod}


def normalise(text):
    """The table's notation as python: × for *, − for -, mod for %, 48i for 48*i, 8k + h(c) for 8*k + h(c)."""
    t = text.strip().replace('×', '*').replace('−', '-').replace('–', '-')
    t = re.sub(r'\bmod\b', '%', t)
    t = re.sub(r'(\d)\s*([A-Za-z(])', r'\1*\2', t)
    return t


def _eval(node, env):
    if isinstance(node, ast.Expression):
        return _eval(node.body, env)
    if isinstance(node, ast.Constant) and isinstance(node.value, (int, float)):
        return float(node.value)
    if isinstance(node, ast.Name):
        if node.id not in env:
            raise ValueError('unknown name %r' % node.id)
        return env[node.id]
    if isinstance(node, ast.BinOp) and type(node.op) in _OPS:
        return _OPS[type(node.op)](_eval(node.left, env), _eval(node.right, env))
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, (ast.USub, ast.UAdd)):
        v = _eval(node.operand, env)
        return -v if isinstance(node.op, ast.USub) else v
    if isinstance(node, ast.Call) and isinstance(node.func, ast.Name):
        args = [_eval(a, env) for a in node.args]
        name = node.func.id
        if name == 'sin':
            return sin32(*args)
        if name == 'degtorad':
            return degtorad(*args)
        if name == 'random':
            return Drawn(0.0, args[0])
        if name == 'choose':
            return Drawn(members=args)
        if name in env and isinstance(env[name], list):
            (k,) = args
            return env[name][int(k)]
        if name in stage_reader.FUNCTIONS:
            return float(stage_reader.FUNCTIONS[name](*args))
        raise ValueError('unknown function %r' % name)
    raise ValueError('unsupported expression: %s' % ast.dump(node))


def split_top(text, sep):
    """text split at sep outside parentheses and brackets."""
    out, depth, cur = [], 0, ''
    for ch in text:
        if ch in '([':
            depth += 1
        elif ch in ')]':
            depth -= 1
        if ch == sep and depth == 0:
            out.append(cur)
            cur = ''
        else:
            cur += ch
    out.append(cur)
    return [p.strip() for p in out]


def _list(text):
    """'(a; b; c)' -> ['a', 'b', 'c']; None when text is not one list in parentheses."""
    t = text.strip()
    if not (t.startswith('(') and t.endswith(')')) or ';' not in t:
        return None
    depth = 0
    for k, ch in enumerate(t):
        depth += ch == '('
        depth -= ch == ')'
        if depth == 0 and k != len(t) - 1:
            return None
    return split_top(t[1:-1], ';')


def evaluate(text, env, m):
    """A cell's value for the m-th spawn of its row, in env (W, H, cx, the counters, the stage's lists)."""
    t = text.strip()
    entries = _list(t)
    if entries is not None:
        if m >= len(entries):
            raise ValueError('%r has no entry %d' % (t, m))
        return evaluate(entries[m], env, m)
    g = re.match(r'^(\(.*\))\s*\[(.*)\]$', t)
    if g and _list(g.group(1)) is not None:
        entries = _list(g.group(1))
        return evaluate(entries[int(evaluate(g.group(2), env, m))], env, m)
    g = re.match(r'^(.*?)\s+when\s+(.*?)\s*=\s*(.*?),\s*else\s+(.*)$', t)
    if g:
        a, b = evaluate(g.group(2), env, m), evaluate(g.group(3), env, m)
        return evaluate(g.group(1) if abs(a - b) <= 1e-9 else g.group(4), env, m)
    return _eval(ast.parse(normalise(t), mode='eval'), env)


# ------------------------------------------------------------------ tables

DASH = ('—', '-', '–')


class Row:
    def __init__(self, cells, line):
        (wave, obj, count, x, y, scale, rainbow, hue, further) = cells
        self.wave = int(wave)
        self.object = obj.strip('`')
        self.count, self.x, self.y = count, x, y
        self.scale, self.rainbow, self.hue, self.further = scale, rainbow, hue, further
        self.line = line

    @property
    def closing(self):
        return self.object == '(no spawn)'


class Stage:
    def __init__(self, number, script):
        self.number, self.script = number, script
        self.rows, self.comments = [], []
        self.lists = {}  # h -> [values], from the sentences

    @property
    def closing(self):
        for r in self.rows:
            if r.closing:
                return r.wave
        raise ValueError('stage %d has no (no spawn) row' % self.number)


def parse(tables_text):
    """The tables: {stage number: Stage}."""
    stages, stage = {}, None
    for n, raw in enumerate(tables_text.split('\n'), 1):
        line = raw.rstrip()
        if not line.strip():
            continue
        if line.startswith('stage '):
            words = line.split()
            stage = Stage(int(words[1]), words[2] if len(words) > 2 else '')
            stages[stage.number] = stage
            continue
        if line.startswith('#'):
            if stage is not None:
                stage.comments.append(line[1:].strip())
                for name, body in re.findall(r'\b([a-z])\([a-z]\) is the list \(([^)]*)\)', line):
                    stage.lists[name] = [float(normalise(v)) for v in body.split(';')]
            continue
        if stage is None:
            raise ValueError('line %d: a row before any stage line' % n)
        if not line.startswith('|'):
            raise ValueError('line %d: neither a row nor a comment: %r' % (n, line))
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if cells[0] == 'Wave' or set(cells[0]) <= set('-: '):
            continue
        if len(cells) != 9:
            raise ValueError('line %d: a row of %d cells, expected 9' % (n, len(cells)))
        stage.rows.append(Row(cells, n))
    return stages


_RANGE = r'([a-z])\s*=\s*([−\-]?\d+)\s*…\s*([−\-]?\d+)'
_DOWN = r'([a-z])\s*=\s*([−\-]?\d+)\s+down to\s+([−\-]?\d+)'


def _num(text):
    return float(normalise(text))


def _loop(text):
    """One loop of a Count cell: (counter, [values in order]); None when text is no loop."""
    g = re.fullmatch(_RANGE, text.strip())
    if g:
        v, first, last = g.group(1), _num(g.group(2)), _num(g.group(3))
        values, k = [], first
        while k < last + 1:  # counting up while counter < bound
            values.append(k)
            k += 1
        return v, values
    g = re.fullmatch(_DOWN, text.strip())
    if g:
        v, first, last = g.group(1), _num(g.group(2)), _num(g.group(3))
        if last != 1:
            raise ValueError('a loop counting down to %g: it runs while the counter is above 0' % last)
        values, k = [], first
        while k > 0:
            values.append(k)
            k -= 1
        return v, values
    return None


def parse_count(text):
    """A Count cell: ('same', [inner loops]) or ('own', [loops, outer first]); a loop is (counter, values),
    the counter None for the spawns of a list or a single spawn."""
    t = text.strip()
    g = re.fullmatch(r'same loop(?:, then (.*) inside it)?', t)
    if g:
        inner = [] if g.group(1) is None else [_loop(g.group(1))]
        if None in inner:
            raise ValueError('count %r' % text)
        return 'same', inner
    if re.fullmatch(r'\d+', t):
        return 'own', [(None, [float(m) for m in range(int(t))])]
    g = re.fullmatch(r'(\d+), in order', t)
    if g:
        return 'own', [(None, [float(m) for m in range(int(g.group(1)))])]
    g = re.fullmatch(r'(\d+) single spawns, (.*)', t)
    if g:
        loop = _loop(g.group(2))
        if loop is None or len(loop[1]) != int(g.group(1)):
            raise ValueError('count %r' % text)
        return 'own', [loop]
    g = re.fullmatch(r'(.*); for each [a-z], (.*)', t)
    parts = [g.group(1), g.group(2)] if g else split_top(t, ',')
    loops = [_loop(p) for p in parts]
    if None in loops:
        raise ValueError('count %r' % text)
    return 'own', loops


def _iterations(loops, env):
    """Every iteration of the nested loops, outer first: (env with the counters, None)."""
    if not loops:
        yield dict(env)
        return
    (v, values), rest = loops[0], loops[1:]
    for value in values:
        e = dict(env)
        if v is not None:
            e[v] = value
        else:
            e['#'] = value  # the spawn's place in a list
        yield from _iterations(rest, e)


def _is_enemy(obj):
    return obj.startswith('obj_enemy') or obj.startswith('obj_boss')


def _fields(row, env, m):
    out = []
    for name, cell in (('scale', row.scale), ('first', None), ('rainbow', row.rainbow), ('hue', row.hue)):
        if name == 'first':
            if _is_enemy(row.object):
                out.append(('first', 1.0))
            continue
        if cell.strip() in DASH or not cell.strip():
            continue
        out.append((name, evaluate(cell, env, m)))
    further = row.further.strip()
    if further in ('', 'no field is set') or further.startswith('values assigned through'):
        return out
    for part in split_top(further, ','):
        g = re.fullmatch(r'([A-Za-z_][A-Za-z_0-9]*)\s+(.+)', part)
        if not g:
            raise ValueError('line %d: further field %r' % (row.line, part))
        out.append((g.group(1), evaluate(g.group(2), env, m)))
    return out


def _create(row, env, m):
    return (row.object, evaluate(row.x, env, m), evaluate(row.y, env, m), _fields(row, env, m))


def schedule(stage, W=1024, H=768):
    """{wave: [creates]} for every wave from 0 to the closing wave (whose list is empty)."""
    closing = stage.closing
    env0 = {'W': float(W), 'H': float(H), 'cx': W * 0.5}
    env0.update(stage.lists)
    out = {w: [] for w in range(closing + 1)}
    groups = []  # [leader row, its loops, [(follower row, inner loops)]]
    for row in stage.rows:
        if row.closing:
            continue
        if row.wave not in out:
            raise ValueError('line %d: wave %d after the closing wave' % (row.line, row.wave))
        kind, loops = parse_count(row.count)
        if kind == 'same':
            if not groups or groups[-1][0].wave != row.wave:
                raise ValueError('line %d: "same loop" with no loop above it in the wave' % row.line)
            groups[-1][2].append((row, loops))
        else:
            groups.append([row, loops, []])
    for leader, loops, followers in groups:
        made = {id(leader): 0}
        for r, _ in followers:
            made[id(r)] = 0
        for e in _iterations(loops, env0):
            m = made[id(leader)]
            out[leader.wave].append(_create(leader, e, m))
            made[id(leader)] += 1
            for r, inner in followers:
                for e2 in _iterations(inner, e):
                    out[r.wave].append(_create(r, e2, made[id(r)]))
                    made[id(r)] += 1
    return out


def expand(tables_text, W=1024, H=768):
    """{stage: {wave: [(object, x, y, [(field, value), ...]), ...]}} for every stage of the tables."""
    return {n: schedule(s, W, H) for n, s in parse(tables_text).items()}


def closing_waves(tables_text):
    """{stage: its closing wave}."""
    return {n: s.closing for n, s in parse(tables_text).items()}


def run(argv):
    """The command line (see the module's text). Returns the exit status."""
    args = list(argv)
    if len(args) >= 3 and args[1] == '--print':
        with open(args[0], encoding='utf-8') as f:
            stage = parse(f.read())[int(args[2])]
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
        stages = parse(f.read())
    with open(args[1], encoding='utf-8') as f:
        record = json.load(f)
    if number is None:
        number = int(record['level'])
    stage = stages[number]
    W = record.get('room_width') or 1024
    H = record.get('room_height') or 768
    sched = schedule(stage, W, H)
    errors = stage_reader.compare(sched, record, stage.closing, frames)
    for e in errors:
        print(e)
    if not errors:
        print('stage %d: %d waves, %d creates as the tables give them' %
              (number, len(sched), sum(len(v) for v in sched.values())))
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(run(sys.argv[1:]))
