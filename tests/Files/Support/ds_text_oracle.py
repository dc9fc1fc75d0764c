#!/usr/bin/env python3
"""Builds the ds text forms with struct, independently of the engine.

Prints one line per case, "name TEXT", where TEXT is the expected text
("-" for the empty text). The stream form is the upper-case hex of a
little-endian byte stream; the map form is T:KEY:VALUE entries.
"""
import struct


def i32(v):
    return struct.pack('<i', v)


def u32(v):
    return struct.pack('<I', v)


def real(d):
    return i32(0) + struct.pack('<d', d)


def string(s):
    b = s.encode()
    return i32(1) + i32(len(b)) + b


def kind_only(k):
    return u32(k)


def array(rows):
    out = i32(2) + i32(len(rows))
    for row in rows:
        out += i32(len(row)) + b''.join(row)
    return out


def hexof(b):
    return b.hex().upper()


def map_field(value):
    if isinstance(value, str):
        return value.encode().hex().upper()
    payload = struct.unpack('<Q', struct.pack('<d', value))[0]
    digits = '%016X' % payload
    # Most significant byte first, stopping once the rest is zero.
    while digits.endswith('00'):
        digits = digits[:-2]
    return digits


def map_text(entries):
    parts = []
    for key, value in entries:
        t = 2 * isinstance(value, str) + isinstance(key, str)
        parts.append('%X:%s:%s' % (t, map_field(key), map_field(value)))
    return ','.join(parts)


cases = {
    'stack_real1': i32(101) + i32(1) + real(1.0),
    'list_empty': i32(301) + i32(0),
    'list_ab': i32(301) + i32(1) + string('ab'),
    'list_marked_map': i32(301) + i32(1) + kind_only(0x80000000),
    'list_kinds': i32(301) + i32(4) + kind_only(10) + kind_only(7) + kind_only(13) + kind_only(5),
    'list_array': i32(301) + i32(2) + array([[real(1.0), real(2.0)], [string('x')]]) + array([]),
    # enqueue 1, 2, 3, dequeue once: end 3, start 1, 16 slots written whole
    # (the dequeued 1 stays in slot 0, the unused slots are the real 0).
    'queue_3': i32(201) + i32(3) + i32(1) + i32(16) + real(1.0) + real(2.0) + real(3.0) + real(0.0) * 13,
    # 49 and 65 values enqueued into a new queue: the capacity steps by 16
    # slots (16, 32, 48, 64, 80), so the texts carry 64 and 80 slots, the
    # unused ones the real 0.
    'queue_49': i32(201) + i32(49) + i32(0) + i32(64) + b''.join(real(float(v)) for v in range(1, 50)) + real(0.0) * 15,
    'queue_65': i32(201) + i32(65) + i32(0) + i32(80) + b''.join(real(float(v)) for v in range(1, 66)) + real(0.0) * 15,
    # entries ("a", 5) and (2, 1): priorities first, then values.
    'priority_2': i32(501) + i32(2) + real(5.0) + real(1.0) + string('a') + real(2.0),
    # 2 x 2 with cell (x, y) = 1 + x + 2y, written column by column.
    'grid_2x2': i32(601) + i32(2) + i32(2) + real(1.0) + real(3.0) + real(2.0) + real(4.0),
}

map_cases = {
    'map_real_key_string_value': [(1.0, 'ab')],
    'map_string_key_zero': [('x', 0.0)],
    'map_negative_two': [('k', -2.0)],
    'map_two_in_order': [('first', 0.5), (3.0, 'third')],
}

for name, data in cases.items():
    print(name, hexof(data))
for name, entries in map_cases.items():
    print(name, map_text(entries) or '-')
