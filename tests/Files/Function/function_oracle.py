#!/usr/bin/env python3
"""Expected results for the maths and string built-in tests.

Usage: function_oracle.py <mode> < cases > answers, one answer line per case
line. Reals travel as float.hex() texts, byte strings as hex digits ("-" for
the empty string).

Modes:
  maths   "name a b ..."      -> the result of the float/double model, or "nan"
  decode  "hextext hexsub i n" -> length, char_at(i), pos(sub, text), copy(i, n)
  format  "x total dec"        -> '%*.*f' % (total + max(dec, 0), max(dec, 0), x)
  real    "hextext"            -> float of the longest decimal prefix, else 0
  case    "lo hi"              -> per code point: "cp lower upper" ("-" where
                                  Python gives more than one code point)
  seed    "t"                  -> the randomize seed for 64-bit clock sum t
"""
import math
import re
import struct
import sys

PI = struct.unpack('f', struct.pack('f', math.pi))[0]  # the float nearest pi
SNAP = struct.unpack('f', struct.pack('f', 0.00001))[0]
LSNAP = struct.unpack('f', struct.pack('f', 0.0001))[0]


def f(x):
    """Rounds to a 32-bit float; beyond the float range gives an infinity."""
    if math.isnan(x):
        return x
    try:
        return struct.unpack('f', struct.pack('f', x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def arg(x):
    """A getter's view of a real: NaN and infinities read as 0."""
    return x if math.isfinite(x) else 0.0


def farg(x):
    return f(arg(x))


def libm(fn, *xs):
    """The C library's answer where Python raises instead."""
    try:
        return fn(*xs)
    except ValueError:
        return math.nan
    except OverflowError:
        return math.inf


def snap(r):
    return 0.0 if abs(r) < SNAP else r


def single(fn):
    return lambda x: snap(f(libm(fn, farg(x))))


def degree(fn):
    return lambda x: snap(f(libm(fn, f(farg(x) * PI / 180.0))))


def inverse(fn, degrees):
    def model(x):
        x = farg(x)
        if not (-1.0 <= x <= 1.0):
            return 0.0
        r = f(fn(x))
        return snap(f(r * 180.0 / PI) if degrees else r)
    return model


def diff(a, b):
    return f(farg(b) - farg(a))


def length2(dx, dy):
    return f(math.sqrt(f(dx * dx + dy * dy)))


def length3(dx, dy, dz):
    return f(math.sqrt(f(dx * dx + dy * dy + dz * dz)))


def point_direction(x1, y1, x2, y2):
    dx, dy = diff(x1, x2), diff(y1, y2)
    if dx == 0:
        return 270.0 if dy > 0 else (90.0 if dy < 0 else 0.0)
    a = f(f(math.atan2(dy, dx)) * 180.0 / PI)
    r = -a if a <= 0 else f(360.0 - a)
    return 0.0 if r == 360.0 else r  # [0, 360): a float rounded up to 360 is 0


def lengthdir_snap(v):
    frac, whole = math.modf(v)
    return whole if abs(frac) < LSNAP else v


def lengthdir_x(length, direction):
    r = f(farg(direction) * PI / 180.0)
    return lengthdir_snap(f(f(libm(math.cos, r)) * farg(length)))


def lengthdir_y(length, direction):
    r = f(farg(direction) * PI / 180.0)
    return lengthdir_snap(f(-(f(libm(math.sin, r)) * farg(length))))


def angle_difference(a, b):
    d = f(farg(a) - farg(b))
    m = f(math.fmod(d, 360.0))
    m = f(math.fmod(m + 540.0, 360.0))
    return m - 180.0


def round_model(x):
    r = round(arg(x))  # ties to even
    return float(r) if -2147483648 <= r <= 2147483647 else -2147483648.0


def ln(x):
    x = arg(x)
    if x == 0:
        return -math.inf
    return math.log(x) if x > 0 else math.nan


def dot_normalised(x1, y1, x2, y2):
    x1, y1, x2, y2 = map(farg, (x1, y1, x2, y2))
    num = x1 * x2 + y1 * y2
    den = length2(x1, y1) * length2(x2, y2)
    return num / den if den != 0 else (math.nan if num == 0 else math.copysign(math.inf, num))


def dot3_normalised(x1, y1, z1, x2, y2, z2):
    x1, y1, z1, x2, y2, z2 = map(farg, (x1, y1, z1, x2, y2, z2))
    num = x1 * x2 + y1 * y2 + z1 * z2
    den = length3(x1, y1, z1) * length3(x2, y2, z2)
    return num / den if den != 0 else (math.nan if num == 0 else math.copysign(math.inf, num))


def math_cos(x):
    c = math.cos(x)
    return 0.0 if abs(c) < SNAP else c


MATHS = {
    'abs': lambda x: abs(arg(x)),
    'round': round_model,
    'floor': lambda x: float(math.floor(arg(x))),
    'ceil': lambda x: float(math.ceil(arg(x))),
    'frac': lambda x: math.modf(arg(x))[0],
    'sqrt': lambda x: math.sqrt(arg(x)) if arg(x) >= 0 else 0.0,
    'sqr': lambda x: arg(x) * arg(x),
    'exp': lambda x: libm(math.exp, arg(x)),
    'ln': ln,
    'log10': lambda x: ln(x) / math.log(10) if arg(x) <= 0 else math.log10(arg(x)),
    'log2': lambda x: ln(x) / math.log(2.0),
    'sin': single(math.sin),
    'cos': single(math.cos),
    'tan': single(math.tan),
    'arcsin': inverse(math.asin, False),
    'arccos': inverse(math.acos, False),
    'arctan': single(math.atan),
    'arctan2': lambda y, x: snap(f(math.atan2(farg(y), farg(x)))),
    'dsin': degree(math.sin),
    'dcos': degree(math.cos),
    'dtan': degree(math.tan),
    'darcsin': inverse(math.asin, True),
    'darccos': inverse(math.acos, True),
    'darctan': lambda x: snap(f(f(math.atan(farg(x))) * 180.0 / PI)),
    'darctan2': lambda y, x: snap(f(f(math.atan2(farg(y), farg(x))) * 180.0 / PI)),
    'degtorad': lambda x: arg(x) * PI / 180.0,
    'radtodeg': lambda x: arg(x) * 180.0 / PI,
    'point_distance': lambda x1, y1, x2, y2: length2(diff(x1, x2), diff(y1, y2)),
    'point_distance_3d': lambda x1, y1, z1, x2, y2, z2: length3(diff(x1, x2), diff(y1, y2), diff(z1, z2)),
    'point_direction': point_direction,
    'lengthdir_x': lengthdir_x,
    'lengthdir_y': lengthdir_y,
    'angle_difference': angle_difference,
    'dot_product_normalised': dot_normalised,
    'dot_product_3d_normalised': dot3_normalised,
    'Math_Cos': math_cos,
}


def maths(line):
    name, *values = line.split()
    try:
        r = MATHS[name](*[float.fromhex(v) for v in values])
    except (OverflowError, ValueError, ZeroDivisionError):
        r = math.nan
    return 'nan' if math.isnan(r) else float(r).hex()


# ---------------------------------------------------------------- the text model

def decode(b):
    """Code points by the first-byte rule; a character cut short by the end
    of the text ends there."""
    out, i = [], 0
    while i < len(b):
        lead = b[i]
        if lead < 0x80:
            cp, i = lead, i + 1
        elif lead & 0x20:
            if i + 1 >= len(b):
                cp, i = (lead & 0x0F) << 12, i + 1
            elif i + 2 >= len(b):
                cp, i = ((lead & 0x0F) << 12 | (b[i + 1] & 0x3F) << 6) & 0xFFFF, i + 2
            else:
                cp, i = ((lead & 0x0F) << 12 | (b[i + 1] & 0x3F) << 6 | (b[i + 2] & 0x3F)) & 0xFFFF, i + 3
        else:
            if i + 1 >= len(b):
                cp, i = (lead & 0x1F) << 6, i + 1
            else:
                cp, i = (lead & 0x1F) << 6 | (b[i + 1] & 0x3F), i + 2
        out.append(cp)
    return out


def encode(cps):
    out = bytearray()
    for c in cps:
        if c < 0x80:
            out.append(c)
        elif c < 0x800:
            out += bytes([0xC0 | (c >> 6) & 0x1F, 0x80 | c & 0x3F])
        else:
            out += bytes([0xE0 | (c >> 12) & 0x0F, 0x80 | (c >> 6) & 0x3F, 0x80 | c & 0x3F])
    return bytes(out)


def ends(b):
    """A re-encoded code point 0 is a zero byte, which ends the text."""
    return b.split(b'\0')[0]


def matches(text, sub):
    """m code points of text against sub, a missing one reading as 0; equal
    zeros end the comparison as a match."""
    for i in range(len(sub)):
        a = text[i] if i < len(text) else 0
        if a != sub[i]:
            return False
        if a == 0:
            return True
    return True


def pos(text, sub):
    if not text or not sub:
        return 0
    for k in range(len(text)):
        if matches(text[k:], sub):
            return k + 1
    return 0


def unhex(h):
    return b'' if h == '-' else bytes.fromhex(h)


def tohex(b):
    return b.hex() if b else '-'


def decode_case(line):
    t, s, i, n = line.split()
    text, sub, i, n = decode(unhex(t)), decode(unhex(s)), int(i), int(n)
    k = max(i - 1, 0)
    char_at = ends(encode([text[k]])) if k < len(text) else b''
    start, count = max(i, 1) - 1, max(n, 0)
    copy = ends(encode(text[start:start + count]))
    return '%d %s %d %s' % (len(text), tohex(char_at), pos(text, sub), tohex(copy))


def format_case(line):
    x, total, dec = line.split()
    x, total, dec = float.fromhex(x), int(total), max(int(dec), 0)
    return ('%*.*f' % (total + dec, dec, arg(x))).encode().hex()


PREFIX = re.compile(rb'[ \t\n\v\f\r]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)')


def real_case(line):
    m = PREFIX.match(unhex(line.strip()))
    return (float(m.group(1)) if m else 0.0).hex()


def case_case(line):
    lo, hi = map(int, line.split())
    out = []
    for cp in range(lo, hi + 1):
        ch = chr(cp)
        lower, upper = ch.lower(), ch.upper()
        out.append('%d %s %s' % (cp, ord(lower) if len(lower) == 1 else '-', ord(upper) if len(upper) == 1 else '-'))
    return '\n'.join(out)


def seed_case(line):
    t = int(line) & 0xFFFFFFFFFFFFFFFF
    low, high = t & 0xFFFFFFFF, t >> 32
    seed = ((high + low) & 0xFFFFFFFF) ^ ((t >> 16) & 0xFFFF) ^ ((low << 16) & 0xFFFFFFFF)
    return str(seed - (1 << 32) if seed >= 1 << 31 else seed)


MODES = {'maths': maths, 'decode': decode_case, 'format': format_case, 'real': real_case, 'case': case_case,
         'seed': seed_case}

if __name__ == '__main__':
    mode = MODES[sys.argv[1]]
    for line in sys.stdin:
        if line.strip():
            print(mode(line.rstrip('\n')))
