#!/usr/bin/env python3
"""The 3D model text file (version 100), written and read independently of the
engine, for its tests.

  model3d_file.py write        stdin: JSON [{"kind": k, "values": [10 numbers]}]
                               stdout: the file's bytes. Values are stored as
                               float32 first; integer slots (colours, closed,
                               steps) as int32 truncated, written as floats.
  model3d_file.py read         stdin: a file's bytes
                               stdout: "ok" or "fail", then a line a command:
                               the kind and its ten values as the reader
                               stores them (float32 values as Python's repr
                               of them, integer slots as integers).
  model3d_file.py variants     stdin: JSON {"commands": [...], "dir": path}
                               writes the file with CR LF, LF only, NUL bytes
                               between lines, CR CR LF, and with short lines
                               (the values equal to the line before's left
                               out), each as <dir>/<name>.txt; prints the names.
"""
import json
import math
import os
import re
import struct
import sys

INTEGER_SLOTS = {3: {3}, 5: {5}, 7: {6}, 9: {8}, 11: {8, 9}, 12: {8, 9}, 13: {8}}


def f32(x):
    """x rounded to float32, as strtof rounds (beyond the range: infinity)."""
    try:
        return struct.unpack('<f', struct.pack('<f', x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def trunc_int(x):
    if x != x:
        return 0
    if x <= -2147483648.0:
        return -2147483648
    if x >= 2147483648.0:
        return 2147483647
    return int(x)


def stored(kind, values):
    """The ten values as the model keeps them: float32, or int32 slots."""
    out = []
    for i in range(10):
        v = values[i] if i < len(values) else 0
        if i in INTEGER_SLOTS.get(kind, ()):
            out.append(trunc_int(float(v)) if not isinstance(v, int) else v)
        else:
            out.append(f32(float(v)))
    return out


def line_of(kind, values):
    fields = []
    for i, v in enumerate(stored(kind, values)):
        fields.append(' %10.4f' % (f32(float(v)) if i in INTEGER_SLOTS.get(kind, ()) else v))
    return '%d' % kind + ''.join(fields)


def write(commands, eol='\r\n'):
    text = '100' + eol + '%d' % len(commands) + eol
    for c in commands:
        text += line_of(c['kind'], c['values']) + eol
    return text.encode('ascii')


# ------------------------------------------------------------------ reading

def read_lines(data):
    """Lines as the reader sees them: CR, LF and NUL end a line; empty runs
    between terminators are skipped."""
    return [part.decode('latin-1') for part in re.split(rb'[\r\n\x00]+', data) if part]


WS = r'[ \t\n\v\f\r]*'  # isspace in the C locale
INT = re.compile(WS + r'([+-]?\d+)')
FLOAT = re.compile(WS + r'([+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|inf(?:inity)?|nan))', re.IGNORECASE)


def scan(line, previous_kind, previous):
    """sscanf(line, "%d %f %f ...") into the previous values: conversion stops
    at the first field that does not match."""
    kind, values = previous_kind, list(previous)
    m = INT.match(line)
    if not m:
        return kind, values
    kind = int(m.group(1))
    kind = max(-2147483648, min(2147483647, kind))
    pos = m.end()
    for i in range(10):
        m = FLOAT.match(line, pos)
        if not m:
            break
        values[i] = f32(float(m.group(1)))
        pos = m.end()
    return kind, values


def atoi(text):
    m = INT.match(text)
    return int(m.group(1)) if m else 0


def read(data):
    lines = read_lines(data)
    if not lines or lines[0] != '100':
        return {'ok': False, 'commands': []}
    if len(lines) < 2:
        return {'ok': True, 'commands': []}
    count = atoi(lines[1])
    commands = []
    kind, values = 0, [0.0] * 10
    for line in lines[2:2 + max(count, 0)]:
        kind, values = scan(line, kind, values)
        ints = INTEGER_SLOTS.get(kind, ())
        commands.append({'kind': kind,
                         'values': [trunc_int(v) if i in ints else v for i, v in enumerate(values)]})
    return {'ok': True, 'commands': commands}


def number(v):
    return v if isinstance(v, int) else repr(v)


def variants(commands, folder):
    names = []

    def put(name, data):
        with open(os.path.join(folder, name + '.txt'), 'wb') as f:
            f.write(data)
        names.append(name)

    put('crlf', write(commands))
    put('lf', write(commands, '\n'))
    put('nul', write(commands, '\x00\x00'))
    put('crcrlf', write(commands, '\r\r\n'))
    # Short lines: trailing values equal to the line before's are left out.
    text = '100\n%d\n' % len(commands)
    before_kind, before = 0, [0.0] * 10
    for c in commands:
        full = line_of(c['kind'], c['values']).split(' ')
        fields = [f for f in full if f]
        now = stored(c['kind'], c['values'])
        keep = 11
        while keep > 1 and float(fields[keep - 1]) == float(' %10.4f' % before[keep - 2]):
            keep -= 1
        text += ' '.join(fields[:keep]) + '\n'
        before = [float('%10.4f' % v) for v in now]
    put('short', text.encode('ascii'))
    return names


def main():
    mode = sys.argv[1]
    if mode == 'write':
        sys.stdout.buffer.write(write(json.load(sys.stdin)))
    elif mode == 'read':
        result = read(sys.stdin.buffer.read())
        print('ok' if result['ok'] else 'fail')
        for c in result['commands']:
            print(' '.join([str(c['kind'])] + [str(number(v)) for v in c['values']]))
    elif mode == 'variants':
        job = json.load(sys.stdin)
        print('\n'.join(variants(job['commands'], job['dir'])))
    else:
        sys.exit('unknown mode ' + mode)


if __name__ == '__main__':
    main()
