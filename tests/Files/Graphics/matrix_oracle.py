# Independent reference for the matrix operations: numpy, in float64, with the
# left-handed row-vector forms built from their textbook definitions. Prints
# one line per case: the name and 16 numbers (row-major).
import math
import numpy as np

def out(name, m):
    print(name, " ".join("%.9g" % v for v in np.asarray(m, dtype=np.float64).reshape(16)))

A = np.array([[1, 2, 0, 0], [0, 1, 3, 0], [4, 0, 1, 0], [5, 6, 7, 1]], dtype=np.float64)
B = np.array([[0.5, 0, 0, 0], [0, 2, 0, 0], [0, 0, 1, 0], [-3, 4, 1, 1]], dtype=np.float64)
out("multiply", A @ B)
out("inverse", np.linalg.inv(A))

def lookat(eye, at, up):
    eye, at, up = map(np.array, (eye, at, up))
    z = at - eye; z /= np.linalg.norm(z)
    x = np.cross(up, z); x /= np.linalg.norm(x)
    y = np.cross(z, x)
    m = np.identity(4)
    m[:3, 0], m[:3, 1], m[:3, 2] = x, y, z
    m[3, :3] = [-x @ eye, -y @ eye, -z @ eye]
    return m
out("lookat", lookat([3.0, 4.0, -10.0], [1.0, 2.0, 5.0], [0.2, 1.0, 0.0]))

def rad(deg):
    return deg * float(np.float32(3.1415927) / np.float32(180.0))

def rot(axis, deg):
    # The usual left-handed rotation for row vectors, then transposed.
    c, s = math.cos(rad(deg)), math.sin(rad(deg))
    m = np.identity(4)
    i, j = {"x": (1, 2), "y": (2, 0), "z": (0, 1)}[axis]
    m[i, i], m[i, j], m[j, i], m[j, j] = c, s, -s, c
    return m.T
out("rotx", rot("x", 30))
out("roty", rot("y", -75))
out("rotz", rot("z", 200))

def axis_rot(axis, deg):
    k = np.array(axis, dtype=np.float64); k /= np.linalg.norm(k)
    c, s = math.cos(rad(deg)), math.sin(rad(deg))
    K = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    r = c * np.identity(3) + s * K + (1 - c) * np.outer(k, k)  # column-vector form
    m = np.identity(4)
    m[:3, :3] = r.T
    return m
out("axis", axis_rot([1.0, 2.0, 2.0], 40))

def persp_fov(fov, aspect, zn, zf):
    ys = 1 / math.tan(fov / 2)
    return [[ys / aspect, 0, 0, 0], [0, ys, 0, 0], [0, 0, zf / (zf - zn), 1], [0, 0, -zn * zf / (zf - zn), 0]]
out("perspfov", persp_fov(rad(60), 4 / 3, 1, 32000))

def persp(w, h, zn, zf):
    return [[2 * zn / w, 0, 0, 0], [0, 2 * zn / h, 0, 0], [0, 0, zf / (zf - zn), 1], [0, 0, zn * zf / (zn - zf), 0]]
out("persp", persp(1, 0.75, 1, 32000))

def ortho(w, h, zn, zf):
    return [[2 / w, 0, 0, 0], [0, 2 / h, 0, 0], [0, 0, 1 / (zf - zn), 0], [0, 0, zn / (zn - zf), 1]]
out("ortho", ortho(640, -480, 1, 32000))
