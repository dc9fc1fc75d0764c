#!/usr/bin/env python3
"""An independent model of the byte-code interpreter's operators in the engine's typed face.

Usage: vm_operators_model.py <fixture.json>

The fixture names what the C++ test made and this model cannot know: the 64-bit payloads of the array and the
object its variables hold ({"array": "0x...", "object": "0x..."}). The model prints one JSON document: the
cases, each an instruction word's fields, its operands (left beneath right) and what the instruction leaves:
the change of the stack top in bytes, the result slot (its size, and its bytes, or a variable's kind and
payload, or a string's text) and the run-time error texts it reports, in order.

Numbers follow the processor: Python integers masked to 32 and 64 bits, doubles through struct, math.fmod for
the remainder, '%g'/'%d' for texts, float() for decimal texts.
"""
import json
import math
import re
import struct
import sys

# ------------------------------------------------------------------ numbers

I32_MIN, I32_MAX = -(1 << 31), (1 << 31) - 1
I64_MIN = -(1 << 63)


def wrap32(x):
    return ((x + (1 << 31)) % (1 << 32)) - (1 << 31)


def wrap64(x):
    return ((x + (1 << 63)) % (1 << 64)) - (1 << 63)


def u32(x):
    return x % (1 << 32)


def u64(x):
    return x % (1 << 64)


def trunc32(d):
    """Toward zero; NaN and out of range give the smallest int32 (the processor's answer)."""
    if math.isnan(d) or math.isinf(d):
        return I32_MIN
    t = math.trunc(d)
    return t if I32_MIN <= t <= I32_MAX else I32_MIN


def trunc64(d):
    if math.isnan(d) or math.isinf(d):
        return I64_MIN
    t = math.trunc(d)
    return t if I64_MIN <= t < (1 << 63) else I64_MIN


def to_float(d):
    """The nearest float32 of a double (infinity beyond the range)."""
    try:
        return struct.unpack('<f', struct.pack('<f', d))[0]
    except OverflowError:
        return math.copysign(math.inf, d)


def int_to_float(n):
    """The nearest float32 of an integer, rounded once (ties to even)."""
    a = abs(n)
    if a.bit_length() > 24:
        shift = a.bit_length() - 24
        q, r = divmod(a, 1 << shift)
        half = 1 << (shift - 1)
        if r > half or (r == half and q & 1):
            q += 1
        a = q << shift
    return to_float(float(a if n >= 0 else -a))


def fdiv(a, b):
    if b == 0:
        if a == 0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return a / b


def fmod(a, b):
    if math.isnan(a) or math.isnan(b) or math.isinf(a) or b == 0:
        return math.nan
    if math.isinf(b):
        return a
    return math.fmod(a, b)


def idiv(a, b, wrap):
    """Truncating division; the smallest value by -1 gives itself."""
    q = abs(a) // abs(b)
    return wrap(q if (a < 0) == (b < 0) else -q)


def irem(a, b):
    r = abs(a) % abs(b)
    return r if a >= 0 else -r


def dbits(d):
    return struct.unpack('<Q', struct.pack('<d', d))[0]


def fbits(f):
    return struct.unpack('<I', struct.pack('<f', f))[0]


def gtext(d):
    """C's "%g": NaN with its sign bit set prints as -nan there."""
    if math.isnan(d):
        return '-nan' if dbits(d) >> 63 else 'nan'
    return '%g' % d


SPACE = '[ \t\n\v\f\r]*'
DECIMAL = re.compile(SPACE + r'([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)')
INTEGER = re.compile(SPACE + r'([+-]?)([0-9]*)')


def text_double(text):
    m = DECIMAL.match(text)
    return float(m.group(1)) if m else 0.0


def text_int32(text):
    m = INTEGER.match(text)
    v = int(m.group(2)) if m.group(2) else 0
    v = -v if m.group(1) == '-' else v
    return max(I32_MIN, min(I32_MAX, v))


# ----------------------------------------------------------------- operands

# Written types.
D, F, I, L, B, V, S = 0, 1, 2, 3, 4, 5, 6
SIZE = {D: 8, F: 4, I: 4, L: 8, B: 4, V: 16, S: 4}
SUFFIX = {D: 'd', F: 'f', I: 'i', L: 'l', B: 'b', V: 'v', S: 's'}

# Variable kinds.
REAL, STRING, ARRAY, PTR, VEC3, UNDEFINED, OBJECT, INT32, VEC4, MATRIX, INT64, ACCESSOR, NULL, BOOL, ITERATOR = \
    range(15)
UNSET = 0xFFFFFF


class Opd:
    """An operand as the test puts it on the stack."""

    def __init__(self, form, value=None, kind=None, ref=None):
        self.form = form      # a written type
        # plain: the number or text (None: a missing text); variable: the payload
        self.value = to_float(value) if form == F else value
        self.kind = kind      # variable: its kind
        self.ref = ref        # variable: 'array' or 'object', whose payload the fixture gives

    def json(self, fixture):
        j = {'type': self.form}
        if self.form == D:
            j['bits'] = '%016x' % dbits(self.value)
        elif self.form == F:
            j['bits'] = '%08x' % fbits(self.value)
        elif self.form in (I, B):
            j['value'] = self.value
        elif self.form == L:
            j['value'] = str(self.value)
        elif self.form == S:
            j['text'] = self.value
        elif self.form == V:
            j['kind'] = self.kind
            if self.ref:
                j['ref'] = self.ref
            elif self.kind == STRING:
                j['text'] = self.value
            elif self.kind in (REAL, BOOL):
                j['bits'] = '%016x' % dbits(self.value)
            elif self.kind == INT32:
                j['bits'] = '%016x' % u32(self.value)
            else:
                j['bits'] = '%016x' % u64(self.value or 0)
        return j

    def payload(self, fixture):
        if self.ref:
            return int(fixture[self.ref], 16)
        return self.value


def var(kind, value=None, ref=None):
    return Opd(V, value, kind, ref)


# A class of what an operand is read as: ('d', x) ('f', x) ('i', x) ('l', x) ('b', x) ('s', text or None)
# ('u', low word); or an error class: 'array', 'pointer', 'undefined', 'malformed', 'unset'.

def read_plain(o):
    return {D: 'd', F: 'f', I: 'i', L: 'l', B: 'b', S: 's'}[o.form], o.value


def read_arith(o, fixture):
    """Reading a variable in the arithmetic, bitwise and shift operators."""
    if o.form != V:
        return read_plain(o) if o.form in SIZE else ('none', None)
    k = o.kind
    if k in (REAL, BOOL):
        return 'd', o.value
    if k == INT32:
        return 'i', wrap32(o.value)
    if k == INT64:
        return 'l', o.value
    if k == STRING:
        return 's', o.value
    return {ARRAY: 'array', PTR: 'pointer', UNDEFINED: 'undefined'}.get(k, 'malformed'), None


def read_conv(o, fixture):
    if o.form == V and o.kind in (UNDEFINED, NULL):
        return 'b', wrap32(o.value or 0)
    if o.form == V and o.kind == UNSET:
        return 'unset', None
    r = read_arith(o, fixture)
    return ('malformed', None) if r[0] == 'undefined' else r


def read_set(o, fixture):
    if o.form == V:
        if o.kind in (ARRAY, PTR, OBJECT):
            return 'l', wrap64(o.payload(fixture))
        if o.kind == UNDEFINED:
            return 'u', wrap32(u32(o.value or 0))
        if o.kind not in (REAL, BOOL, INT32, INT64, STRING):
            return 'malformed', None
    return read_arith(o, fixture)


# ------------------------------------------------------------------ results

class Out:
    """What an instruction leaves."""

    def __init__(self):
        self.errors = []
        self.fault = None   # a fault ends the run: the stack is not looked at
        self.delta = 0      # new top - old top
        self.slot = None    # ('d', x) ('f', x) ('i', x) ('l', x) ('b', x) ('s', text) ('v', kind, payload)
        # A NaN result's bits are the processor's choice unless the operator only moves or flips them.
        self.exact = False

    def json(self):
        j = {'errors': self.errors}
        if self.fault is not None:
            j['fault'] = self.fault
            return j
        j['delta'] = self.delta
        s = self.slot
        if s is None:
            j['size'] = 0
        elif s[0] == 'v':
            j['size'] = 16
            j['kind'] = s[1]
            if s[1] == STRING:
                j['text'] = s[2]
            elif s[1] in (REAL, BOOL) and math.isnan(s[2]) and not self.exact:
                j['nan'] = True
            elif s[1] in (REAL, BOOL):
                j['bits'] = '%016x' % dbits(s[2])
            else:
                j['bits'] = '%016x' % u64(s[2])
        elif s[0] == 's':
            j['size'] = 4
            j['string'] = s[1]
        else:
            size = 8 if s[0] in ('d', 'l') else 4
            j['size'] = size
            if s[0] in ('d', 'f') and math.isnan(s[1]) and not self.exact:
                j['nan'] = True
            elif s[0] == 'd':
                raw = struct.pack('<d', s[1])
            elif s[0] == 'f':
                raw = struct.pack('<f', s[1])
            elif s[0] == 'l':
                raw = struct.pack('<q', s[1])
            else:
                raw = struct.pack('<i', s[1])
            if 'nan' not in j:
                j['bytes'] = raw.hex()
        return j


def zero_slot(size, string=False):
    if size == 16:
        return 'v', REAL, 0.0
    if string:
        return 's', ''
    if size == 8:
        return 'l', 0
    if size == 4:
        return 'i', 0
    return None


STRING_TEXT = ' Execution Engine - Cannot operate on string type'


# The texts of each binary operator: prefixes of the kind errors of the right and the left operand and the
# malformed text; the string errors of a plain right, a right variable, a plain left and a left variable (None:
# strings are operands); the invalid pair.
def texts(name):
    n = name
    kinds = (n + ' :1: ', n + ' :2: ', 'Malformed variable')
    if name == 'DoAdd':
        return kinds + ((None,) * 4) + ('DoAdd :: Execution Error',)
    if name == 'DoSub':
        return kinds + ((n + ' ::' + STRING_TEXT,) * 4) + ('DoSub:: Execution Error',)
    if name == 'DoMul':
        return ('', '', 'Variable is malformed') + ((None,) * 4) + ('DoMul :: Execution Error',)
    if name in ('DoDiv', 'DoRem', 'DoMod'):
        return kinds + (n + ' ::' + STRING_TEXT, n + ' :1:' + STRING_TEXT, n + ' ::' + STRING_TEXT,
                        n + ' ::' + STRING_TEXT, n + ' :: Execution Error')
    if name in ('DoAnd', 'DoOr'):
        return kinds + (n + ' ::' + STRING_TEXT, n + ' :1:' + STRING_TEXT, n + ' ::' + STRING_TEXT,
                        n + ' :2:' + STRING_TEXT, n + ' :: Execution Error')
    if name in ('DoXor', 'DoShr'):
        return kinds + (n + ' :1:' + STRING_TEXT, n + ' :1:' + STRING_TEXT, n + ' :2:' + STRING_TEXT,
                        n + ' :2:' + STRING_TEXT, n + ' :: Execution Error')
    if name == 'DoShl':
        return ('DoShl :: ', 'DoShl :2: ', 'Malformed variable', 'DoShl ::' + STRING_TEXT,
                'DoShl ::' + STRING_TEXT, 'DoShl :2:' + STRING_TEXT, 'DoShl :2:' + STRING_TEXT,
                'DoShl :: Execution Error')
    raise KeyError(name)


KIND_TEXT = {'array': 'illegal array use', 'pointer': 'illegal pointer use', 'undefined': 'undefined value'}

NUM = ('d', 'i', 'l')


def promote(a, b):
    if 'd' in (a, b):
        return 'd'
    if 'l' in (a, b):
        return 'l'
    return 'i'


def result_type(op, a, b):
    """The type a pair of read classes gives; None when the operator does not take the pair."""
    if a in NUM and b in NUM:
        return promote(a, b)
    if op == 'add' and a == b == 's':
        return 's'
    if op == 'mul' and a in ('d', 'i') and b == 's':
        return 's'
    if op in ('and', 'or') and ((a, b) in (('d', 'b'), ('b', 'd'))):
        return 'd'
    if op in ('and', 'or', 'xor') and a == b == 'b':
        return 'b'
    return None


PLAIN_CLASS = {D: 'd', F: 'f', I: 'i', L: 'l', B: 'b', S: 's'}


def written_slot(op, left, right):
    """(size, is a string) of the slot the written types choose."""
    if V in (left, right):
        other = right if left == V else left
        c = PLAIN_CLASS.get(other)
        if other == V or c in NUM or (c == 's' and op in ('add', 'mul')) or (c == 'b' and op in ('and', 'or')):
            return 16, False
        return 0, False
    t = result_type(op, PLAIN_CLASS.get(left), PLAIN_CLASS.get(right))
    if t is None:
        return 0, False
    return (8 if t in ('d', 'l') else 4), t == 's'


def as_double(c, v):
    return float(v)


def bits64(c, v):
    return trunc64(v) if c == 'd' else v


class DivideByZero(Exception):
    pass


def shift(op, unsigned, lc, lv, rc, rv):
    left = op == 'shl'
    count = trunc64(rv) if rc == 'd' else rv
    if lc == 'i' and rc != 'l':
        n = u32(count) & 31
        if left:
            r = wrap32(lv << n)
        elif unsigned:
            r = wrap32(u32(lv) >> n)
        else:
            r = lv >> n
        if rc == 'd':
            return 'd', float(u32(r) if unsigned else r)
        return 'i', r
    v = trunc64(lv) if lc == 'd' else lv
    n = u64(count) & 0xFF
    if n >= 64:
        r = 0 if (left or unsigned) else (-1 if v < 0 else 0)
    elif left:
        r = wrap64(v << n)
    elif unsigned:
        r = wrap64(u64(v) >> n)
    else:
        r = v >> n
    if 'd' in (lc, rc):
        return 'd', float(u64(r) if unsigned else r)
    return 'l', r


def compute(op, word_unsigned, lc, lv, rc, rv, t):
    """The value of a taken pair, as (class, value)."""
    if t == 's':
        if op == 'add':
            return 's', (lv or '') + (rv or '')
        n = trunc32(lv) if lc == 'd' else lv
        return 's', (rv or '') * max(n, 0)
    if op in ('shl', 'shr'):
        return shift(op, word_unsigned, lc, lv, rc, rv)
    if op in ('and', 'or', 'xor'):
        if t == 'b':
            a, b = lv == 1, rv == 1
            if op == 'and':
                return 'b', int(a and b)
            if op == 'or':
                return 'b', int(a or b)
            return 'b', int((lv == 0) != (rv == 0))
        if 'b' in (lc, rc):
            d, flag = (rv, lv) if lc == 'b' else (lv, rv)
            a = trunc64(d)
            b = flag if op == 'and' else (1 if flag == 1 else 0)
        else:
            a, b = bits64(lc, lv), bits64(rc, rv)
        v = a & b if op == 'and' else a | b if op == 'or' else a ^ b
        if t == 'd':
            return 'd', float(v)
        return t, wrap64(v) if t == 'l' else wrap32(v)
    if op == 'rem':
        def zero(d):
            return trunc32(abs(d)) == 0
        if lc == 'd' or (lc == 'l' and rc == 'd'):
            a = trunc64(lv) if lc == 'd' else lv
            if rc == 'd':
                if zero(rv):
                    raise DivideByZero
                b = trunc64(rv)
            else:
                b = rv
                if b == 0:
                    raise DivideByZero
            return 'd', float(idiv(a, b, wrap64))
        if lc == 'i' and rc == 'd':
            if zero(rv):
                raise DivideByZero
            return 'd', float(idiv(lv, trunc32(rv), wrap32))
        if rv == 0:
            raise DivideByZero
        if lc == rc == 'i':
            return 'i', idiv(lv, rv, wrap32)
        return 'l', idiv(lv, rv, wrap64)
    if op == 'mod':
        if t == 'd':
            if (rc == 'd' and abs(rv) < 1e-10) or (rc != 'd' and rv == 0):
                raise DivideByZero
            return 'd', fmod(float(lv), float(rv))
        if rv == 0:
            raise DivideByZero
        return t, irem(lv, rv) if rv != -1 else 0
    if t == 'd':
        a, b = float(lv), float(rv)
        return 'd', {'add': lambda: a + b, 'sub': lambda: a - b, 'mul': lambda: a * b,
                     'div': lambda: fdiv(a, b)}[op]()
    wrap = wrap32 if t == 'i' else wrap64
    if op == 'div':
        if rv == 0:
            raise DivideByZero
        return t, idiv(lv, rv, wrap)
    return t, wrap({'add': lv + rv, 'sub': lv - rv, 'mul': lv * rv}[op])


def variable_kind(decider, c):
    if c == 'd':
        return decider if decider in (REAL, BOOL) else REAL
    return {'i': INT32, 'l': INT64, 's': STRING}[c]


NAMES = {'add': 'DoAdd', 'sub': 'DoSub', 'mul': 'DoMul', 'div': 'DoDiv', 'rem': 'DoRem', 'mod': 'DoMod',
         'and': 'DoAnd', 'or': 'DoOr', 'xor': 'DoXor', 'shl': 'DoShl', 'shr': 'DoShr'}


def binary(op, mode, unsigned, left, right, fixture):
    out = Out()
    name = NAMES[op]
    layer = {'add': mode != 0, 'rem': False}.get(op, mode == 1 if op in ('sub', 'mul', 'div', 'mod') else mode != 0)
    if layer:
        out.fault = '%s :: mode %d needs the script object layer' % (name, mode)
        return out
    k_right, k_left, malformed, s_right, s_right_var, s_left, s_left_var, invalid = texts(name)
    size_in = SIZE.get(left.form, 0) + SIZE.get(right.form, 0)
    size, string = written_slot(op, left.form, right.form)
    out.delta = size_in - size

    def admit(o, prefix, plain_text, var_text):
        c, v = read_arith(o, fixture)
        if c in KIND_TEXT or c == 'malformed':
            out.errors.append(prefix + KIND_TEXT.get(c, malformed))
            return None
        if c == 's':
            t = var_text if o.form == V else plain_text
            if t is not None:
                out.errors.append(t)
                return None
        return c, v

    r = admit(right, k_right, s_right, s_right_var)
    lft = admit(left, k_left, s_left, s_left_var) if r else None
    value = None
    if r and lft:
        t = result_type(op, lft[0], r[0])
        if t is None:
            out.errors.append(invalid)
        else:
            try:
                value = compute(op, unsigned, lft[0], lft[1], r[0], r[1], t)
            except DivideByZero:
                out.errors.append(name + ' :: Divide by zero')
    if size == 0:
        out.slot = None
    elif value is None:
        out.slot = zero_slot(size, string)
    elif size == 16:
        decider = left.kind if left.form == V else right.kind
        c, v = value
        kind = variable_kind(decider, c)
        out.slot = ('v', kind, v if kind != INT32 else u32(v))
    else:
        out.slot = value
    return out


def unary(op, mode, o, fixture):
    """neg and not: in place, the type kept."""
    out = Out()
    out.exact = True
    name = 'DoNeg' if op == 'neg' else 'DoNot'
    if mode in (1, 2):
        out.fault = '%s :: mode %d needs the script object layer' % (name, mode)
        return out
    if o.form not in SIZE:
        return out
    neg = op == 'neg'

    def flip(d):
        return struct.unpack('<d', struct.pack('<Q', dbits(d) ^ (1 << 63)))[0]

    def real(d):
        return flip(d) if neg else float(~trunc64(d))

    f = o.form
    if f == D:
        out.slot = ('d', real(o.value))
    elif f == F:
        if neg:
            out.slot = ('f', struct.unpack('<f', struct.pack('<I', fbits(o.value) ^ 0x80000000))[0])
        else:
            out.slot = ('f', to_float(float(~trunc32(o.value))))
    elif f in (I, B):
        v = wrap32(o.value)
        out.slot = ('i', wrap32(-v) if neg else (~v if f == I else int(v == 0)))
    elif f == L:
        out.slot = ('l', wrap64(-o.value) if neg else ~o.value)
    elif f == S:
        out.errors.append(name + ' ::' + STRING_TEXT)
        out.slot = ('s', '')
    else:
        k = o.kind
        if k in (REAL, BOOL):
            out.slot = ('v', k, real(o.value))
        elif k == INT32:
            v = wrap32(o.value)
            out.slot = ('v', INT32, u32(wrap32(-v) if neg else ~v))
        elif k == INT64:
            out.slot = ('v', INT64, wrap64(-o.value) if neg else ~o.value)
        else:
            if not neg:
                out.errors.append({STRING: 'DoNot ::' + STRING_TEXT,
                                   ARRAY: 'DoNot :: illegal array use'}.get(k, 'DoNot :: Malformed variable'))
            elif k == STRING:
                out.errors.append('DoNeg :1:' + STRING_TEXT)
            else:
                out.errors.append('DoNeg :1: ' + {ARRAY: 'illegal array use', PTR: 'illegal pointer use',
                                                  UNDEFINED: 'undefined value'}.get(k, 'Malformed variable'))
            out.slot = ('v', REAL, 0.0)
    return out


def conv(mode, o, target, fixture):
    out = Out()
    out.exact = True
    if mode & 3:
        out.fault = 'DoConv :: mode %d needs the script object layer' % mode
        return out
    size = SIZE.get(target, 0)
    out.delta = SIZE.get(o.form, 0) - size
    value = None
    if o.form not in SIZE or target not in SIZE:
        out.errors.append('DoConv :: Execution Error')
    else:
        c, v = read_conv(o, fixture)
        if c == 'unset':
            out.errors.append('DoConv :1: Could not find variable')
        elif c in ('array', 'pointer', 'malformed'):
            out.errors.append('DoConv :1: ' + KIND_TEXT.get(c, 'Malformed variable'))
        else:
            value = convert(c, v, target)
    if size == 0:
        out.slot = None
    elif value is None:
        out.slot = zero_slot(size, target == S)
    else:
        out.slot = value
    return out


def convert(c, v, target):
    if c == 's':
        text = v or ''
        d = text_double(text)
    elif c == 'b':
        d = 1.0 if v != 0 else 0.0
    else:
        d = float(v)
    if target == D:
        return 'd', d
    if target == F:
        if c in ('i', 'l'):
            return 'f', int_to_float(v)
        return 'f', v if c == 'f' else to_float(d)
    if target in (I, L):
        if c == 'i':
            n = v
        elif c == 'l':
            n = wrap32(v) if target == I else v
        elif c == 'b':
            n = int(v != 0)
        elif c == 's':
            n = text_int32(text)
        else:
            n = trunc32(d) if target == I else trunc64(d)
        return ('i' if target == I else 'l'), n
    if target == B:
        if c in ('i', 'l'):
            return 'b', int(v > 0)
        if c == 'b':
            return 'b', int(v != 0)
        if c == 's':
            return 'b', int(text == 'true')
        return 'b', int(d > 0.5)
    if target == V:
        if c == 's':
            return 'v', STRING, text
        return 'v', BOOL if c == 'b' else REAL, d
    # a string
    if c == 's':
        return 's', text
    if c == 'i':
        return 's', '%d' % v
    if c == 'l':
        return 's', '%d' % v
    if c == 'b':
        return 's', 'true' if v != 0 else 'false'
    return 's', gtext(d)


LT, LE, EQ, NE, GE, GT = 1, 2, 3, 4, 5, 6


def compare(kind, left, right, fixture, epsilon):
    out = Out()
    if kind >= 7:
        out.fault = 'DoSet :: compare kind %d needs the script object layer' % kind
        return out
    out.delta = SIZE.get(left.form, 0) + SIZE.get(right.form, 0) - 4
    rc, rv = read_set(right, fixture) if right.form in SIZE else ('none', None)
    lc, lv = read_set(left, fixture) if left.form in SIZE else ('none', None)
    if rc == 'malformed':
        out.errors.append('DoSet :1: Malformed variable')
        out.slot = ('b', 0)
        return out
    if lc == 'malformed':
        out.errors.append('DoSet :2: Malformed variable')
        out.slot = ('b', 0)
        return out
    if kind == 0:
        out.slot = ('b', 0)
        return out
    d = None
    order = None
    pair = (lc, rc)
    if lc == rc == 's':
        a, b = (lv or '').encode(), (rv or '').encode()
        order = (a > b) - (a < b)
    elif ('d' in pair) and lc in NUM and rc in NUM:
        d = float(lv) - float(rv)
    elif lc in ('i', 'b') and rc in ('i', 'b'):
        d = wrap32(lv - rv)
    elif lc in NUM and rc in NUM:
        d = wrap64(lv - rv)
    elif pair in (('d', 'b'), ('b', 'd')):
        d = float(lv) - float(rv)
        if not math.isnan(d):
            d = trunc32(d)
    elif pair == ('b', 's'):
        d = wrap32(lv - (1 if rv is not None else 0))
    elif pair == ('s', 'b'):
        d = wrap32((1 if lv is not None else 0) - rv)
    elif pair == ('u', 'u'):
        d = wrap32(lv - rv)
    if order is not None:
        r = {LT: order < 0, LE: order <= 0, EQ: order == 0, NE: order != 0, GE: order >= 0, GT: order > 0}[kind]
    elif d is None:
        r = kind == NE
    else:
        e = epsilon
        r = {LT: d < -e, LE: d <= e, EQ: -e <= d <= e, NE: d < -e or d > e, GE: d >= -e, GT: d > e}[kind]
    out.slot = ('b', int(r))
    return out


# -------------------------------------------------------------------- cases

SLOTS = {'conv': 7, 'mul': 8, 'div': 9, 'rem': 10, 'mod': 11, 'add': 12, 'sub': 13, 'and': 14, 'or': 15, 'xor': 16,
         'neg': 17, 'not': 18, 'shl': 19, 'shr': 20, 'set': 21}

# The operand forms of the table, as a left and as a right operand.
LEFT = [Opd(D, 6.5), Opd(F, 2.5), Opd(I, 7), Opd(L, -3000000000), Opd(B, 1), Opd(S, 'ab'),
        var(REAL, 2.5), var(STRING, 'xy'), var(INT32, -4), var(INT64, 12345678901), var(BOOL, 1.0),
        var(UNDEFINED, 0), var(ARRAY, ref='array'), var(PTR, 0x100000010), var(OBJECT, ref='object'), var(NULL, 0),
        var(UNSET, 0)]
RIGHT = [Opd(D, -2.25), Opd(F, -1.5), Opd(I, 3), Opd(L, 5), Opd(B, 0), Opd(S, 'abc'),
         var(REAL, 0.5), var(STRING, 'ab'), var(INT32, 9), var(INT64, -7), var(BOOL, 0.0),
         var(UNDEFINED, 0), var(ARRAY, ref='array'), var(PTR, 0x200000010), var(OBJECT, ref='object'),
         var(NULL, 0), var(UNSET, 0)]

INF, NAN = math.inf, math.nan
MAXI, MINI = I32_MAX, I32_MIN


def cases(fixture):
    out = []

    def add(what, op, word, left, right, result, epsilon=None):
        c = {'what': what, 'op': op, 'slot': SLOTS[op], 'word': word, 'right': right.json(fixture), 'result': result.json()}
        if left is not None:
            c['left'] = left.json(fixture)
        # A copy of an undefined or null value (a global's, pushed) keeps no payload: such operands exist on
        # a prepared stack alone.
        if any(o is not None and o.form == V and o.kind in (UNDEFINED, NULL) and o.value for o in (left, right)):
            c['stackOnly'] = True
        if epsilon is not None:
            c['epsilon'] = '%016x' % dbits(epsilon)
        out.append(c)

    def word(op, t1, t2, bits8=0):
        return (SLOTS[op] << 24) | (t2 << 20) | (t1 << 16) | (bits8 << 8)

    def bin_case(what, op, left, right, mode=0, unsigned=False):
        w = word(op, right.form, left.form, (mode | (0x80 if unsigned else 0)))
        add(what, op, w, left, right, binary(op, mode, unsigned, left, right, fixture))

    def set_case(what, kind, left, right, epsilon=1e-10):
        w = word('set', right.form, left.form, kind)
        add(what, 'set', w, left, right, compare(kind, left, right, fixture, epsilon),
            epsilon if epsilon != 1e-10 else None)

    def un_case(what, op, o, mode=0):
        add(what, op, word(op, o.form, o.form, mode), None, o, unary(op, mode, o, fixture))

    def conv_case(what, o, target, mode=0):
        add(what, 'conv', word('conv', o.form, target, mode), None, o, conv(mode, o, target, fixture))

    # The table: every operator over every pair of forms.
    for op in ('add', 'sub', 'mul', 'div', 'rem', 'mod', 'and', 'or', 'xor', 'shl', 'shr'):
        for left in LEFT:
            for right in RIGHT:
                bin_case('table', op, left, right)
    for left in LEFT:
        for right in RIGHT:
            bin_case('table', 'shr', left, right, unsigned=True)
            for kind in range(7):
                set_case('table', kind, left, right)
    for o in LEFT + RIGHT:
        un_case('table', 'neg', o)
        un_case('table', 'not', o)
        for target in (D, F, I, L, B, V, S):
            conv_case('table', o, target)

    # The edge cases of the operators' rules.
    bin_case('a real variable plus a plain int32', 'add', var(REAL, 2.5), Opd(I, 3))
    bin_case('an int32 variable plus a plain double', 'add', var(INT32, 2), Opd(D, 0.5))
    bin_case('the largest int32 plus 1 wraps', 'add', Opd(I, MAXI), Opd(I, 1))
    bin_case('int64 addition wraps', 'add', Opd(L, (1 << 63) - 1), Opd(L, 1))
    bin_case('a string and an empty one', 'add', Opd(S, 'text'), Opd(S, ''))
    bin_case('a missing text and a string', 'add', Opd(S, None), Opd(S, 'b'))
    bin_case('a string and a double', 'add', Opd(S, 'text'), Opd(D, 1.0))
    bin_case('a string variable and a string', 'add', var(STRING, 'ab'), Opd(S, 'cd'))
    bin_case('3.9 times a two-character string', 'mul', Opd(D, 3.9), Opd(S, 'ab'))
    bin_case('-1 times a string', 'mul', Opd(D, -1.0), Opd(S, 'ab'))
    bin_case('an int32 count of a string', 'mul', Opd(I, 4), Opd(S, 'xyz'))
    bin_case('a NaN count of a string', 'mul', Opd(D, NAN), Opd(S, 'ab'))
    bin_case('a real variable count of a string', 'mul', var(REAL, 2.0), Opd(S, 'ab'))
    bin_case('int32 products wrap', 'mul', Opd(I, 65536), Opd(I, 65536))
    bin_case('int64 products wrap', 'mul', Opd(L, 1 << 62), Opd(I, 4))
    bin_case('1 / 0 is +inf', 'div', Opd(D, 1.0), Opd(D, 0.0))
    bin_case('-1 / 0 is -inf', 'div', Opd(D, -1.0), Opd(D, 0.0))
    bin_case('0 / 0 is NaN', 'div', Opd(D, 0.0), Opd(D, 0.0))
    bin_case('int32 7 / -2', 'div', Opd(I, 7), Opd(I, -2))
    bin_case('int32 7 / 0', 'div', Opd(I, 7), Opd(I, 0))
    bin_case('the smallest int32 / -1', 'div', Opd(I, MINI), Opd(I, -1))
    bin_case('the smallest int64 / -1', 'div', Opd(L, I64_MIN), Opd(L, -1))
    bin_case('int64 / 0', 'div', Opd(L, 5), Opd(I, 0))
    bin_case('rem of 7.9 and 2.5', 'rem', Opd(D, 7.9), Opd(D, 2.5))
    bin_case('rem of 5 and 0.5', 'rem', Opd(D, 5.0), Opd(D, 0.5))
    bin_case('rem of -7.5 and 2', 'rem', Opd(D, -7.5), Opd(D, 2.0))
    bin_case('rem of NaN and 2', 'rem', Opd(D, NAN), Opd(D, 2.0))
    bin_case('rem of 5 and NaN', 'rem', Opd(D, 5.0), Opd(D, NAN))
    bin_case('rem of 1e30 and 3', 'rem', Opd(D, 1e30), Opd(D, 3.0))
    bin_case('rem of int32 by 0.9', 'rem', Opd(I, 9), Opd(D, 0.9))
    bin_case('rem of int32 by -2.5', 'rem', Opd(I, 9), Opd(D, -2.5))
    bin_case('rem of the smallest int32 by -1', 'rem', Opd(I, MINI), Opd(I, -1))
    bin_case('rem of the smallest int64 by -1.0', 'rem', Opd(L, I64_MIN), Opd(D, -1.0))
    bin_case('rem of int64 by 0', 'rem', Opd(L, 5), Opd(L, 0))
    bin_case('rem of any mode is typed', 'rem', Opd(I, 9), Opd(I, 2), mode=1)
    bin_case('mod of -7 and 3', 'mod', Opd(D, -7.0), Opd(D, 3.0))
    bin_case('mod of 1 and 5e-11', 'mod', Opd(D, 1.0), Opd(D, 5e-11))
    bin_case('mod of int32 5 and 0', 'mod', Opd(I, 5), Opd(I, 0))
    bin_case('mod of 5 and 2e-10', 'mod', Opd(D, 5.0), Opd(D, 2e-10))
    bin_case('mod of int32 -7 and 3', 'mod', Opd(I, -7), Opd(I, 3))
    bin_case('mod of the smallest int32 and -1', 'mod', Opd(I, MINI), Opd(I, -1))
    bin_case('mod of inf and 2', 'mod', Opd(D, INF), Opd(D, 2.0))
    bin_case('mod of 2 and inf', 'mod', Opd(D, 2.0), Opd(D, INF))
    bin_case('mod of int64 and a double', 'mod', Opd(L, 10), Opd(D, 4.5))
    bin_case('and of 6.9 and 3.2', 'and', Opd(D, 6.9), Opd(D, 3.2))
    bin_case('or of bool 1 and 4.0', 'or', Opd(B, 1), Opd(D, 4.0))
    bin_case('or of 4.0 and a bool holding 2', 'or', Opd(D, 4.0), Opd(B, 2))
    bin_case('and of -1.0 and a bool holding 6', 'and', Opd(D, -1.0), Opd(B, 6))
    bin_case('xor of bools 1 and 0', 'xor', Opd(B, 1), Opd(B, 0))
    bin_case('xor of bools 2 and 3', 'xor', Opd(B, 2), Opd(B, 3))
    bin_case('and of bools 1 and 2', 'and', Opd(B, 1), Opd(B, 2))
    bin_case('xor of a double and a bool', 'xor', Opd(D, 1.0), Opd(B, 1))
    bin_case('and of a bool variable and a plain bool', 'and', var(BOOL, 1.0), Opd(B, 1))
    bin_case('or of a real variable and a plain bool', 'or', var(REAL, 6.0), Opd(B, 1))
    bin_case('xor of a bool variable and a plain bool', 'xor', var(BOOL, 1.0), Opd(B, 1))
    bin_case('and of an int32 variable and a plain bool', 'and', var(INT32, 3), Opd(B, 1))
    bin_case('and of NaN and 1.0', 'and', Opd(D, NAN), Opd(D, 1.0))
    bin_case('or of an int32 and an int64', 'or', Opd(I, -2), Opd(L, 1 << 40))
    bin_case('shl of int32 1 by 33', 'shl', Opd(I, 1), Opd(I, 33))
    bin_case('shl of int64 1 by 64', 'shl', Opd(L, 1), Opd(I, 64))
    bin_case('shl of int64 1 by 63', 'shl', Opd(L, 1), Opd(L, 63))
    bin_case('shl of int64 1 by 256 + 3', 'shl', Opd(L, 1), Opd(L, 259))
    bin_case('shl of 1.0 by 3.9', 'shl', Opd(D, 1.0), Opd(D, 3.9))
    bin_case('shl of int32 1 by 31', 'shl', Opd(I, 1), Opd(I, 31))
    bin_case('shl of int32 1 by -1', 'shl', Opd(I, 1), Opd(I, -1))
    bin_case('shl of int32 3 by 2.0', 'shl', Opd(I, 3), Opd(D, 2.0))
    bin_case('shl of int32 -1 by an int64 40', 'shl', Opd(I, -1), Opd(L, 40))
    bin_case('shr of int32 -8 by 1', 'shr', Opd(I, -8), Opd(I, 1))
    bin_case('unsigned shr of int32 -8 by 1', 'shr', Opd(I, -8), Opd(I, 1), unsigned=True)
    bin_case('shr of -8.0 by 1', 'shr', Opd(D, -8.0), Opd(I, 1))
    bin_case('unsigned shr of -8.0 by 1', 'shr', Opd(D, -8.0), Opd(I, 1), unsigned=True)
    bin_case('shr of int64 -5 by 70', 'shr', Opd(L, -5), Opd(I, 70))
    bin_case('unsigned shr of int64 -5 by 70', 'shr', Opd(L, -5), Opd(I, 70), unsigned=True)
    bin_case('shr of int32 -8 by 1.5', 'shr', Opd(I, -8), Opd(D, 1.5))
    bin_case('unsigned shr of int32 -8 by 1.5', 'shr', Opd(I, -8), Opd(D, 1.5), unsigned=True)
    bin_case('unsigned shr of int32 -8 by an int64 1', 'shr', Opd(I, -8), Opd(L, 1), unsigned=True)
    bin_case('shr of NaN by 1', 'shr', Opd(D, NAN), Opd(I, 1))
    bin_case('shr of 1.0 by NaN', 'shr', Opd(D, 1.0), Opd(D, NAN))
    bin_case('shr of an int64 variable', 'shr', var(INT64, -64), Opd(L, 3))
    for op in ('add', 'sub', 'mul', 'div', 'mod', 'and', 'or', 'xor', 'shl', 'shr'):
        for mode in (1, 2, 15):
            bin_case('mode %d' % mode, op, Opd(D, 1.0), Opd(D, 2.0), mode=mode)
    un_case('neg of 0.0', 'neg', Opd(D, 0.0))
    un_case('neg of NaN keeps its payload', 'neg', Opd(D, struct.unpack('<d', struct.pack('<Q', 0x7FF8000000001234))[0]))
    un_case('neg of the smallest int32', 'neg', Opd(I, MINI))
    un_case('neg of the smallest int64', 'neg', Opd(L, I64_MIN))
    un_case('neg of a bool', 'neg', Opd(B, 1))
    un_case('neg of a float', 'neg', Opd(F, 0.0))
    un_case('neg of a bool variable', 'neg', var(BOOL, 1.0))
    un_case('neg of an int32 variable holding the smallest', 'neg', var(INT32, MINI))
    un_case('not of int32 0', 'not', Opd(I, 0))
    un_case('not of a bool 0', 'not', Opd(B, 0))
    un_case('not of a bool 5', 'not', Opd(B, 5))
    un_case('not of 2.5', 'not', Opd(D, 2.5))
    un_case('not of NaN', 'not', Opd(D, NAN))
    un_case('not of a float -2.5', 'not', Opd(F, -2.5))
    un_case('not of a bool variable 1.0', 'not', var(BOOL, 1.0))
    un_case('not of an int64', 'not', Opd(L, 1 << 40))
    for op in ('neg', 'not'):
        for mode in (1, 2, 3, 15):
            un_case('mode %d' % mode, op, Opd(D, 1.0), mode=mode)
    conv_case('2.7 to int32', Opd(D, 2.7), I)
    conv_case('-2.7 to int32', Opd(D, -2.7), I)
    conv_case('NaN to int32', Opd(D, NAN), I)
    conv_case('1e10 to int32', Opd(D, 1e10), I)
    conv_case('-1e19 to int64', Opd(D, -1e19), L)
    conv_case('inf to int64', Opd(D, INF), L)
    conv_case('0.5 to bool', Opd(D, 0.5), B)
    conv_case('0.51 to bool', Opd(D, 0.51), B)
    conv_case('int32 0 to bool', Opd(I, 0), B)
    conv_case('int32 -3 to bool', Opd(I, -3), B)
    conv_case('0.1 to string', Opd(D, 0.1), S)
    conv_case('1e20 to string', Opd(D, 1e20), S)
    conv_case('1234567 to string', Opd(D, 1234567.0), S)
    conv_case('0.0001 to string', Opd(D, 0.0001), S)
    conv_case('0.00001 to string', Opd(D, 0.00001), S)
    conv_case('100000 to string', Opd(D, 100000.0), S)
    conv_case('-0.0 to string', Opd(D, -0.0), S)
    conv_case('inf to string', Opd(D, INF), S)
    conv_case('-inf to string', Opd(D, -INF), S)
    conv_case('NaN to string', Opd(D, NAN), S)
    conv_case('int64 -5 to string', Opd(L, -5), S)
    conv_case('the smallest int64 to string', Opd(L, I64_MIN), S)
    conv_case('bool 1 to string', Opd(B, 1), S)
    conv_case('bool 0 to string', Opd(B, 0), S)
    conv_case('a float to string', Opd(F, 0.1), S)
    conv_case('"true" to bool', Opd(S, 'true'), B)
    conv_case('"True" to bool', Opd(S, 'True'), B)
    conv_case('"true " to bool', Opd(S, 'true '), B)
    conv_case('"12abc" to int32', Opd(S, '12abc'), I)
    conv_case('"  -7x" to int64', Opd(S, '  -7x'), L)
    conv_case('an empty text to double', Opd(S, ''), D)
    conv_case('a missing text to double', Opd(S, None), D)
    conv_case('a missing text to string', Opd(S, None), S)
    conv_case('"99999999999" to int32 saturates', Opd(S, '99999999999'), I)
    conv_case('"-99999999999" to int64 saturates', Opd(S, '-99999999999'), L)
    conv_case('"\\t+1.5e3xyz" to double', Opd(S, '\t+1.5e3xyz'), D)
    conv_case('"1e" to double', Opd(S, '1e'), D)
    conv_case('".5" to double', Opd(S, '.5'), D)
    conv_case('"." to double', Opd(S, '.'), D)
    conv_case('"0x10" to double', Opd(S, '0x10'), D)
    conv_case('"inf" to double', Opd(S, 'inf'), D)
    conv_case('"1e400" to double', Opd(S, '1e400'), D)
    conv_case('"1e400" to float', Opd(S, '1e400'), F)
    conv_case('"3.4e38" to float', Opd(S, '3.4e38'), F)
    conv_case('1e300 to float', Opd(D, 1e300), F)
    conv_case('a float 1.5 to double', Opd(F, 1.5), D)
    conv_case('a float NaN to int32', Opd(F, NAN), I)
    conv_case('int64 to int32 keeps the low bits', Opd(L, (1 << 32) + 5), I)
    conv_case('int64 to double rounds', Opd(L, (1 << 53) + 1), D)
    conv_case('int64 to float rounds', Opd(L, (1 << 24) + 1), F)
    conv_case('int64 to float rounds once', Opd(L, (1 << 60) + (1 << 36) + 1), F)
    conv_case('int32 to float rounds', Opd(I, (1 << 30) + 65), F)
    conv_case('a bool variable to a variable', var(BOOL, 1.0), V)
    conv_case('an int64 variable to a variable', var(INT64, 1 << 40), V)
    conv_case('a bool holding 7 to a variable', Opd(B, 7), V)
    conv_case('a bool holding 7 to int32', Opd(B, 7), I)
    conv_case('an undefined variable to a variable', var(UNDEFINED, 0), V)
    conv_case('a null variable with a payload to bool', var(NULL, 1), B)
    conv_case('a string to a variable', Opd(S, 'moved'), V)
    conv_case('a string variable to a string', var(STRING, 'kept'), S)
    conv_case('source type 9', Opd(9), D)
    conv_case('target type 9', Opd(D, 1.0), 9)
    conv_case('a vec3 variable', var(VEC3, 0), D)
    for mode in (1, 2, 3, 5, 6, 10, 15):
        conv_case('mode %d' % mode, Opd(D, 1.0), I, mode=mode)
    for mode in (4, 8, 12):
        conv_case('mode %d is typed' % mode, Opd(D, 2.7), I, mode=mode)
    set_case('1.0 equals 1.0 + 1e-11', EQ, Opd(D, 1.0), Opd(D, 1.0 + 1e-11))
    set_case('1.0 is not below 1.0 + 1e-11', LT, Opd(D, 1.0), Opd(D, 1.0 + 1e-11))
    set_case('0.1 + 0.2 equals 0.3', EQ, Opd(D, 0.1 + 0.2), Opd(D, 0.3))
    for kind in range(1, 7):
        set_case('a NaN operand', kind, Opd(D, NAN), Opd(D, 1.0))
        set_case('a NaN beside a bool', kind, Opd(D, NAN), Opd(B, 1))
        set_case('a NaN variable beside an int32', kind, var(REAL, NAN), Opd(I, 1))
        set_case('abc and abd', kind, Opd(S, 'abc'), Opd(S, 'abd'))
        set_case('ab and abc', kind, Opd(S, 'ab'), Opd(S, 'abc'))
        set_case('bytes compare unsigned', kind, Opd(S, '\u00e9'), Opd(S, 'z'))
        set_case('a missing text and an empty one', kind, Opd(S, None), Opd(S, ''))
        set_case('a missing text and a text', kind, Opd(S, None), Opd(S, 'a'))
        set_case('0.5 and bool 1', kind, Opd(D, 0.5), Opd(B, 1))
        set_case('1e20 and bool 1', kind, Opd(D, 1e20), Opd(B, 1))
        set_case('two pointers sharing a low word', kind, var(PTR, 0x100000010), var(PTR, 0x200000010))
        set_case('one array in two variables', kind, var(ARRAY, ref='array'), var(ARRAY, ref='array'))
        set_case('two undefined values', kind, var(UNDEFINED, 0), var(UNDEFINED, 0))
        set_case('undefined values by their low words', kind, var(UNDEFINED, 5), var(UNDEFINED, (7 << 32) | 5))
        set_case('an undefined value and a double', kind, var(UNDEFINED, 0), Opd(D, 0.0))
        set_case('a string and a double', kind, Opd(S, '1'), Opd(D, 1.0))
        set_case('a bool and a string', kind, Opd(B, 1), Opd(S, ''))
        set_case('a string and a bool', kind, Opd(S, None), Opd(B, 1))
        set_case('int32 differences wrap', kind, Opd(I, MINI), Opd(I, 1))
        set_case('int64 differences wrap', kind, Opd(L, I64_MIN), Opd(L, 1))
        set_case('an int64 beside a bool is unequal', kind, Opd(L, 1), Opd(B, 1))
        set_case('floats are unequal', kind, Opd(F, 1.0), Opd(F, 1.0))
        set_case('epsilon 0.5: 1 and 1.4', kind, Opd(D, 1.0), Opd(D, 1.4), epsilon=0.5)
        set_case('epsilon 0.5: 1 and 1.6', kind, Opd(D, 1.0), Opd(D, 1.6), epsilon=0.5)
        set_case('epsilon 0.5: int32 1 and 2', kind, Opd(I, 1), Opd(I, 2), epsilon=0.5)
        set_case('epsilon 0.5: int64 2 and int32 1', kind, Opd(L, 2), Opd(I, 1), epsilon=0.5)
    set_case('a null variable on the right', EQ, Opd(D, 1.0), var(NULL, 0))
    set_case('a null variable on the left', EQ, var(NULL, 0), Opd(D, 1.0))
    set_case('an unset variable', LT, var(UNSET, 0), var(NULL, 0))
    for kind in (7, 11, 12, 15):
        set_case('compare kind %d' % kind, kind, Opd(D, 1.0), Opd(D, 2.0))
    return out


def main():
    with open(sys.argv[1]) as f:
        fixture = json.load(f)
    json.dump({'cases': cases(fixture)}, sys.stdout)


if __name__ == '__main__':
    main()
