#!/usr/bin/python3
"""Where a shader's uniforms receive the values the setters are given, written
from the description of the shader module and of Direct3D 9's constant
registers, not from the engine's code.

Registers hold four components (numpy arrays of shape (n, 4)). The setters:
  single  (count 1-4 values) -> one register, the rest 0;
  array   a uniform of 4 columns and 1 row given a multiple of 4 values takes
          them as they are; otherwise elements = ceil(n / (rows*columns)),
          registers = rows * elements, the values fill ceil(n / columns) rows
          of `columns` components, one register each, the rest 0; a square
          matrix is transposed per element in a shader of kind 1;
  matrix  16 values a matrix, four registers of four, transposed first in a
          shader of kind 1.
What the shader sees: a vector or scalar is its register's first components;
array element i is register i; a column-major (HLSL's default) RxC matrix
takes one register per column, so M[r][c] = register c, component r.

Usage: shader_uniform_model.py < case.json (one JSON object:
{"kind", "uf": [3 values], "arr": [6 values], "m1": [16 values],
"world": [16 values]}); prints what the shader reads, as numbers on one
line: uf's 4, arr[0] and arr[1] (3 each), m1[r][c] and world[r][c] row by
row (16 each).
"""
import json
import math
import sys

import numpy as np


def single(values):
    r = np.zeros((1, 4), dtype=np.float32)
    r[0, :len(values)] = values
    return r


def array(rows, columns, kind, values):
    v = np.asarray(values, dtype=np.float32)
    n = len(v)
    if columns == 4 and rows == 1 and n % 4 == 0:
        return v.reshape(-1, 4)
    elements = math.ceil(n / (rows * columns))
    block = np.zeros((rows * elements, 4), dtype=np.float32)
    filled = math.ceil(n / columns)
    padded = np.zeros(filled * columns, dtype=np.float32)
    padded[:n] = v
    block[:filled, :columns] = padded.reshape(filled, columns)
    if kind == 1 and rows == columns and rows >= 2:
        for e in range(elements):
            part = block[e * rows:(e + 1) * rows, :rows].copy()
            block[e * rows:(e + 1) * rows, :rows] = part.T
    return block


def matrix(kind, values):
    m = np.asarray(values, dtype=np.float32).reshape(4, 4)
    if kind == 1:
        m = m.T
    return m.copy()


def column_major(registers, rows, columns):
    return [[float(registers[c][r]) for c in range(columns)] for r in range(rows)]


def main():
    case = json.loads(sys.stdin.read())
    kind = case["kind"]
    uf = single(case["uf"])
    arr = array(1, 3, kind, case["arr"])
    m1 = array(4, 4, kind, case["m1"])
    world = matrix(kind, case["world"])
    out = [float(x) for x in uf[0]]
    out += [float(x) for i in range(2) for x in arr[i][:3]]
    out += [x for row in column_major(m1, 4, 4) for x in row]
    out += [x for row in column_major(world, 4, 4) for x in row]
    print(" ".join(repr(x) for x in out))


if __name__ == "__main__":
    main()
