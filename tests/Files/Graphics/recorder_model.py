#!/usr/bin/env python3
"""What a graphics recorder makes of the primitives the 3D builder hands it:
three vertex lists, triangles, lines and points.

stdin: JSON [{"kind": k, "vertices": [v, ...]}, ...], each vertex any JSON
value (it is only moved). stdout: three lines, "triangles", "lines" and
"points", each followed by its vertices' JSON texts, one space before each.

A line list goes to the lines whole; a line strip as the ends of its n - 1
segments; a triangle list to the triangles; a triangle strip as (k, k+1, k+2)
for even k and (k+2, k+1, k) for odd k; a fan as (0, k+1, k+2); a point list
and any other kind to the points. Strips and fans of fewer than 3 vertices
and line strips of fewer than 2 add nothing.
"""
import json
import sys


def record(primitives):
    out = {'triangles': [], 'lines': [], 'points': []}
    for p in primitives:
        kind, v = p['kind'], p['vertices']
        n = len(v)
        if n == 0:
            continue
        if kind == 2:
            out['lines'] += v
        elif kind == 3:
            for i in range(n - 1):
                out['lines'] += [v[i], v[i + 1]]
        elif kind == 4:
            out['triangles'] += v
        elif kind == 5:
            for k in range(n - 2):
                out['triangles'] += [v[k], v[k + 1], v[k + 2]] if k % 2 == 0 else [v[k + 2], v[k + 1], v[k]]
        elif kind == 6:
            for k in range(n - 2):
                out['triangles'] += [v[0], v[k + 1], v[k + 2]]
        else:
            out['points'] += v
    return out


if __name__ == '__main__':
    lists = record(json.load(sys.stdin))
    for name in ('triangles', 'lines', 'points'):
        print(name + ''.join(' ' + json.dumps(v, separators=(',', ':')) for v in lists[name]))
