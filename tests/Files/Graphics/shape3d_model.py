#!/usr/bin/env python3
"""The vertices of the legacy 3D shapes in single precision, step by step.

Reads one shape a line from standard input:
    block|wall|floor x1 y1 z1 x2 y2 z2 h v
    cylinder|cone x1 y1 z1 x2 y2 z2 h v closed steps
    ellipsoid x1 y1 z1 x2 y2 z2 h v steps
(numbers as float32 bit patterns in hex, closed and steps as integers) and
writes, for each primitive the shape draws, a line "kind count" and then one
line per vertex of eight hex float32 bit patterns: x y z nx ny nz u v.
Every operation is rounded to float32 as it happens; pi is the float
3.1415927, angles are rounded to float and their sines and cosines are the
double results rounded to float.
"""
import math
import struct
import sys

import numpy as np

f32 = np.float32
PI = f32(3.1415927)


def bits(x):
    return struct.unpack("<I", struct.pack("<f", float(f32(x))))[0]


def from_bits(h):
    return f32(struct.unpack("<f", struct.pack("<I", int(h, 16)))[0])


def fcos(a):
    return f32(math.cos(float(a)))


def fsin(a):
    return f32(math.sin(float(a)))


def ring(x1, y1, x2, y2, steps):
    n = min(max(steps, 3), 128)
    c, s = [], []
    for i in range(n + 1):
        a = f32(i * 2.0 * float(PI) / n)
        c.append(fcos(a))
        s.append(fsin(a))
    two = f32(2)
    return n, c, s, (x1 + x2) / two, (y1 + y2) / two, (x2 - x1) / two, (y2 - y1) / two


def step(i, rep, n):
    return f32(i) * rep / f32(n)


def block(x1, y1, z1, x2, y2, z2, h, v):
    zero = f32(0)
    faces = [
        ((0, 0, -1), [(x1, y1, z1, zero, zero), (x1, y2, z1, zero, v), (x2, y2, z1, h, v), (x2, y1, z1, h, zero)]),
        ((0, 0, 1), [(x1, y1, z2, zero, zero), (x2, y1, z2, h, zero), (x2, y2, z2, h, v), (x1, y2, z2, zero, v)]),
        ((0, 1, 0), [(x1, y2, z1, zero, zero), (x1, y2, z2, zero, v), (x2, y2, z2, h, v), (x2, y2, z1, h, zero)]),
        ((1, 0, 0), [(x2, y2, z1, zero, zero), (x2, y2, z2, zero, v), (x2, y1, z2, h, v), (x2, y1, z1, h, zero)]),
        ((0, -1, 0), [(x2, y1, z1, zero, zero), (x2, y1, z2, zero, v), (x1, y1, z2, h, v), (x1, y1, z1, h, zero)]),
        ((-1, 0, 0), [(x1, y1, z1, zero, zero), (x1, y1, z2, zero, v), (x1, y2, z2, h, v), (x1, y2, z1, h, zero)]),
    ]
    out = []
    for n, c in faces:
        for i in (0, 1, 2, 2, 3, 0):
            x, y, z, u, vv = c[i]
            out.append((x, y, z, f32(n[0]), f32(n[1]), f32(n[2]), u, vv))
    return [(4, out)]


def bottom_fan(r, z1):
    n, c, s, cx, cy, rx, ry = r
    zero = f32(0)
    fan = [(cx, cy, z1, zero, zero, f32(-1), zero, zero)]
    for i in range(n, -1, -1):
        fan.append((c[i] * rx + cx, s[i] * ry + cy, z1, zero, zero, f32(-1), zero, zero))
    return (6, fan)


def cylinder(x1, y1, z1, x2, y2, z2, h, v, closed, steps):
    r = ring(x1, y1, x2, y2, steps)
    n, c, s, cx, cy, rx, ry = r
    zero = f32(0)
    prims = []
    if closed:
        fan = [(cx, cy, z2, zero, zero, f32(1), zero, v)]
        for i in range(n + 1):
            fan.append((c[i] * rx + cx, s[i] * ry + cy, z2, zero, zero, f32(1), zero, v))
        prims.append((6, fan))
    strip = []
    for i in range(n + 1):
        u = step(i, h, n)
        px, py = c[i] * rx + cx, s[i] * ry + cy
        strip.append((px, py, z2, c[i], s[i], zero, u, v))
        strip.append((px, py, z1, c[i], s[i], zero, u, zero))
    prims.append((5, strip))
    if closed:
        prims.append(bottom_fan(r, z1))
    return prims


def cone(x1, y1, z1, x2, y2, z2, h, v, closed, steps):
    r = ring(x1, y1, x2, y2, steps)
    n, c, s, cx, cy, rx, ry = r
    zero = f32(0)
    strip = []
    for i in range(n + 1):
        u = step(i, h, n)
        strip.append((cx, cy, z2, zero, zero, f32(1), u, v))
        strip.append((c[i] * rx + cx, s[i] * ry + cy, z1, c[i], s[i], zero, u, zero))
    prims = [(5, strip)]
    if closed:
        prims.append(bottom_fan(r, z1))
    return prims


def ellipsoid(x1, y1, z1, x2, y2, z2, h, v, steps):
    n, c, s, cx, cy, rx, ry = ring(x1, y1, x2, y2, steps)
    two = f32(2)
    rz, cz = (z2 - z1) / two, (z1 + z2) / two
    m = (n + 1) // 2
    prims = []
    for i in range(m):
        p0 = f32(i * float(PI) / m)
        p1 = f32((i + 1) * float(PI) / m)
        s0, c0, s1, c1 = fsin(p0), fcos(p0), fsin(p1), fcos(p1)
        v0, v1 = step(i, v, m), step(i + 1, v, m)
        strip = []
        for j in range(n + 1):
            u = step(j, h, n)
            a0, b0 = c[j] * s0, s[j] * s0
            a1, b1 = c[j] * s1, s[j] * s1
            strip.append((a0 * rx + cx, b0 * ry + cy, c0 * rz + cz, a0, b0, c0, u, v0))
            strip.append((a1 * rx + cx, b1 * ry + cy, c1 * rz + cz, a1, b1, c1, u, v1))
        prims.append((5, strip))
    return prims


def wall(x1, y1, z1, x2, y2, z2, h, v):
    dx, dy = x2 - x1, y2 - y1
    l = np.sqrt(dy * dy + dx * dx)
    if l == 0:
        return []
    nx, ny, zero = dy / l, -dx / l, f32(0)
    return [(6, [(x1, y1, z1, nx, ny, zero, zero, zero), (x2, y2, z1, nx, ny, zero, h, zero),
                 (x2, y2, z2, nx, ny, zero, h, v), (x1, y1, z2, nx, ny, zero, zero, v)])]


def floor(x1, y1, z1, x2, y2, z2, h, v):
    dx, dz = x2 - x1, z2 - z1
    l = np.sqrt(dz * dz + dx * dx)
    if l == 0:
        return []
    nx, nz, zero = -dz / l, dx / l, f32(0)
    return [(6, [(x1, y1, z1, nx, zero, nz, zero, zero), (x1, y2, z1, nx, zero, nz, zero, v),
                 (x2, y2, z2, nx, zero, nz, h, v), (x2, y1, z2, nx, zero, nz, h, zero)])]


SHAPES = {"block": block, "wall": wall, "floor": floor, "cylinder": cylinder, "cone": cone, "ellipsoid": ellipsoid}


def main():
    out = []
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        name = words[0]
        floats = [from_bits(w) for w in words[1:9]]
        ints = [int(w) for w in words[9:]]
        with np.errstate(all="ignore"):
            prims = SHAPES[name](*floats, *ints)
        for kind, verts in prims:
            out.append("%d %d" % (kind, len(verts)))
            for vert in verts:
                out.append(" ".join("%08x" % bits(x) for x in vert))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
