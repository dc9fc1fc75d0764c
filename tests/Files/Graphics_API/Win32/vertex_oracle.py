#!/usr/bin/env python3
"""Oracle of the vertex format and vertex buffer tests, one answer line per
input line.

  swap <hex bytes> <types,comma separated> <n> <offset> <size> <wrap 0|1>
      the bytes after reversing every 4-byte component of n vertices, as
      struct's '<' and '>' formats convert them; without wrap n is cut to the
      vertices inside size (size < 0: no limit), with wrap to size // stride
      and byte positions past size continue from 0.
  pack <calls separated by ';'>
      the little-endian bytes of writer calls: f x y ... (floats),
      c colour alpha (script colour 0xBBGGRR, alpha 0..1), a argb, u b1 b2 b3 b4.
"""
import struct
import sys

SIZES = {1: 4, 2: 8, 3: 12, 4: 16, 5: 4, 6: 4}
COMPONENTS = {1: 1, 2: 2, 3: 3, 4: 4, 5: 1, 6: 1}


def swap(line):
    hexbytes, types, n, offset, size, wrap = line.split()
    data = bytearray.fromhex(hexbytes)
    types = [int(t) for t in types.split(',')]
    n, offset, size, wrap = int(n), int(offset), int(size), wrap == '1'
    stride = sum(SIZES[t] for t in types)
    modulo = False
    if not wrap:
        if size >= 0 and offset + stride * n > size:
            n = 0 if offset > size else (size - offset) // stride
    else:
        if stride * n > size:
            n = size // stride
        if n == 0:
            return data.hex()
        offset %= size
        modulo = offset + stride * n > size
    at = offset
    for _ in range(n):
        element = 0
        for t in types:
            for c in range(COMPONENTS[t]):
                p = at + element + 4 * c
                idx = [(p + k) % size if modulo else p + k for k in range(4)]
                word = bytes(data[i] for i in idx)
                (value,) = struct.unpack('<I', word)
                swapped = struct.pack('>I', value)
                for i, b in zip(idx, swapped):
                    data[i] = b
            element += SIZES[t]
        at += stride
    return data.hex()


def pack(line):
    out = b''
    for call in line.split(';'):
        parts = call.split()
        if not parts:
            continue
        kind, args = parts[0], parts[1:]
        if kind == 'f':
            out += struct.pack('<%df' % len(args), *[float(a) for a in args])
        elif kind == 'c':
            colour, alpha = int(float(args[0])), float(args[1])
            a = int(struct.unpack('<f', struct.pack('<f', alpha))[0] * 255)
            a = 255 if a >= 256 else 0 if a < 0 else a
            r, g, b = colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF
            out += struct.pack('<BBBB', b, g, r, a)
        elif kind == 'a':
            out += struct.pack('<I', int(float(args[0])) & 0xFFFFFFFF)
        elif kind == 'u':
            out += struct.pack('<4B', *[int(float(a)) & 0xFF for a in args])
    return out.hex()


def main():
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        mode, _, rest = line.partition(' ')
        print(swap(rest) if mode == 'swap' else pack(rest))


if __name__ == '__main__':
    main()
