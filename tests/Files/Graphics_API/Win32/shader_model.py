#!/usr/bin/python3
"""Models of what a shader's registers receive, written from the description
of the shader module, not from the engine's code. Registers hold four
components; a register block is a numpy array of shape (registers, 4).

Usage: shader_model.py <mode> < input.json, one JSON object a line; prints
one JSON answer a line.
  pack   {"rows", "columns", "registerCount", "transpose", "values", "int"}:
         {"registers": [[4 values], ...]} as written (at most registerCount).
         A uniform of 4 columns and 1 row given a multiple of 4 values takes
         them as they are; otherwise elements = ceil(n / (rows*columns)),
         registers = rows * elements, the values fill ceil(n / columns) rows
         of `columns` components, each row its own register, the rest 0; a
         square matrix (rows = columns >= 2) is transposed per element when
         asked.
  apply  {"matrices": 5x16, "ambient": word, "lights": {"direction",
         "posRange", "colour": 8x4, "enabled": 8, "lighting": 0/1},
         "kind", "layout": {name: [stage, set, register, rows, columns]}}:
         {"stage set register": [4 values]} for every register the apply
         writes: ql_Matrices the five matrices in slot order (each 4x4
         transposed in a shader of kind 1), ql_AmbientColour the colour's
         four bytes lowest first / 255, ql_Lights_Direction and
         ql_Lights_PosRange as kept, ql_Lights_Colour colour x enable,
         ql_LightingEnabled (lighting, 0, 0, 0) as a bool register.
"""
import json
import math
import sys

import numpy as np


def pack(rows, columns, register_count, transpose, values, dtype):
    v = np.asarray(values, dtype=dtype)
    n = len(v)
    if columns == 4 and rows == 1 and n % 4 == 0:
        block = v.reshape(-1, 4)
    else:
        elements = math.ceil(n / (rows * columns))
        block = np.zeros((rows * elements, 4), dtype=dtype)
        padded = np.zeros(math.ceil(n / columns) * columns, dtype=dtype)
        padded[:n] = v
        block[:len(padded) // columns, :columns] = padded.reshape(-1, columns)
        if transpose and rows == columns and rows >= 2:
            for e in range(elements):
                m = block[e * rows:(e + 1) * rows, :rows]
                block[e * rows:(e + 1) * rows, :rows] = m.T.copy()
    return block[:register_count]


def registers(out, stage, regset, first, block):
    for i, row in enumerate(block):
        out["%d %d %d" % (stage, regset, first + i)] = [float(x) for x in row]


def apply(case):
    layout, kind, out = case["layout"], case["kind"], {}
    f32 = np.float32
    if "ql_Matrices" in layout:
        stage, regset, first, rows, cols = layout["ql_Matrices"]
        m = np.asarray(case["matrices"], dtype=f32).reshape(5, 4, 4)
        if kind == 1 and rows == 4 and cols == 4:
            m = np.transpose(m, (0, 2, 1))
        registers(out, stage, regset, first, m.reshape(20, 4))
    if "ql_AmbientColour" in layout:
        stage, regset, first, rows, cols = layout["ql_AmbientColour"]
        a = case["ambient"]
        colour = [f32(((a >> (8 * k)) & 0xFF)) / f32(255) for k in range(4)]
        registers(out, stage, regset, first, pack(rows, cols, 1, kind == 1, colour, f32))
    lights = case["lights"]
    enabled = np.asarray(lights["enabled"], dtype=f32)[:, None]
    lit = np.asarray(lights["colour"], dtype=f32).reshape(8, 4) * enabled
    for name, values in (("ql_Lights_Direction", lights["direction"]), ("ql_Lights_PosRange", lights["posRange"]),
                         ("ql_Lights_Colour", lit)):
        if name in layout:
            stage, regset, first, rows, cols = layout[name]
            registers(out, stage, regset, first,
                      pack(rows, cols, 8, kind == 1, np.asarray(values, dtype=f32).reshape(-1), f32))
    if "ql_LightingEnabled" in layout:
        stage, regset, first, rows, cols = layout["ql_LightingEnabled"]
        registers(out, stage, regset, first, [[lights["lighting"], 0, 0, 0]])
    return out


def main():
    mode = sys.argv[1]
    for line in sys.stdin:
        if not line.strip():
            continue
        case = json.loads(line)
        if mode == "pack":
            dtype = np.int32 if case["int"] else np.float32
            block = pack(case["rows"], case["columns"], case["registerCount"], case["transpose"], case["values"],
                         dtype)
            print(json.dumps({"registers": [[float(x) for x in r] for r in block]}))
        else:
            print(json.dumps(apply(case)))


if __name__ == "__main__":
    main()
