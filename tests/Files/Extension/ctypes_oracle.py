#!/usr/bin/env python3
"""Calls every signature entry of the test library through ctypes, with the
arguments the C++ test passes: real argument i is (-1)^i * (1.5 + i / 4),
string argument i is "arg<i>é" in UTF-8. Prints one line an entry:
"<name> R <float.hex(result)>" or "<name> S <hex of the result's bytes, - when empty or null>".
Usage: ctypes_oracle.py <library.so> (the entries from make_signatures.py --list on stdin)"""
import ctypes
import sys


def real_arg(i):
    return (-1) ** i * (1.5 + i / 4)


def text_arg(i):
    return f"arg{i}é".encode()


def main():
    lib = ctypes.CDLL(sys.argv[1])
    for line in sys.stdin:
        name, kinds, result = line.split()
        kinds = "" if kinds == "-" else kinds
        entry = getattr(lib, name)
        entry.argtypes = [ctypes.c_double if k == "1" else ctypes.c_char_p for k in kinds]
        entry.restype = ctypes.c_double if result == "1" else ctypes.c_char_p
        args = [real_arg(i) if k == "1" else text_arg(i) for i, k in enumerate(kinds)]
        value = entry(*args)
        if result == "1":
            print(name, "R", float.hex(value))
        else:
            print(name, "S", value.hex() if value else "-")


main()
