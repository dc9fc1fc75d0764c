#!/usr/bin/env python3
"""A float32 model of the 3D built-ins' matrix arithmetic, one case a line.

    build x y z xrot yrot zrot xs ys zs      -> the 16 elements of matrix_build
    vertex w0..w15 x y z                     -> d3d_transform_vertex's x y z
    frustum v0..v15 p0..p15 (x y z r)...     -> frustum_test_sphere per sphere
Numbers come in as C99 hex floats (%a); matrix elements answer as float32 bit
patterns in hex, sphere tests as 0 or 1, space-separated, one line a case.
Sines, cosines and the TRS products are formed in double precision and
rounded to float as the engine does; every other operation is float32.
"""
import math
import struct
import sys

import numpy as np

f32 = np.float32
K = f32(3.1415927) / f32(180)


def bits(x):
    return "%08x" % struct.unpack("<I", struct.pack("<f", float(f32(x))))[0]


def trs(x, y, z, ax, ay, az, sx, sy, sz):
    sa, ca = float(f32(math.sin(float(ax)))), float(f32(math.cos(float(ax))))
    sb, cb = float(f32(math.sin(float(ay)))), float(f32(math.cos(float(ay))))
    sc, cc = float(f32(math.sin(float(az)))), float(f32(math.cos(float(az))))
    sasc = float(f32(sa * sc))
    nsacc = float(f32(-sa * cc))
    sx, sy, sz = float(sx), float(sy), float(sz)
    return [f32((cb * cc - sasc * sb) * sx), f32((cb * sc - nsacc * sb) * sy), f32(-ca * sb * sz), f32(0),
            f32(-ca * sc * sx), f32(ca * cc * sy), f32(sa * sz), f32(0),
            f32((sb * cc + sasc * cb) * sx), f32((sb * sc + nsacc * cb) * sy), f32(ca * cb * sz), f32(0),
            f32(x), f32(y), f32(z), f32(1)]


def multiply(a, b):
    r = []
    for i in range(4):
        for j in range(4):
            r.append(a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j])
    return r


def planes(m):
    col = lambda k, e: m[4 * e + k]
    ps = [[None] * 4 for _ in range(6)]
    for e in range(4):
        c0, c1, c2, c3 = col(0, e), col(1, e), col(2, e), col(3, e)
        ps[0][e], ps[1][e], ps[2][e] = c3 + c0, c3 - c0, c3 - c1
        ps[3][e], ps[4][e], ps[5][e] = c3 + c1, c2, c3 - c2
    out = []
    for p in ps:
        l = np.sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2])
        out.append([v / l for v in p])
    return out


def inside(ps, x, y, z, r):
    for p in ps:
        s = p[0] * x
        s = s + p[1] * y
        s = s + p[2] * z
        s = s + p[3]
        if s + r < f32(0):
            return 0
    return 1


def main():
    for line in sys.stdin:
        w = line.split()
        if not w:
            continue
        nums = [float.fromhex(t) for t in w[1:]]
        if w[0] == "build":
            x, y, z, xr, yr, zr, xs, ys, zs = [f32(v) for v in nums]
            m = trs(x, y, z, -xr * K, -yr * K, -zr * K, xs, ys, zs)
            print(" ".join(bits(v) for v in m))
        elif w[0] == "vertex":
            m = [f32(v) for v in nums[:16]]
            x, y, z = [f32(v) for v in nums[16:19]]
            out = [x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c] for c in range(3)]
            print(" ".join(bits(v) for v in out))
        elif w[0] == "frustum":
            v = [f32(t) for t in nums[:16]]
            p = [f32(t) for t in nums[16:32]]
            ps = planes(multiply(v, p))
            s = [f32(t) for t in nums[32:]]
            print(" ".join(str(inside(ps, *s[i:i + 4])) for i in range(0, len(s), 4)))


if __name__ == "__main__":
    with np.errstate(all="ignore"):
        main()
