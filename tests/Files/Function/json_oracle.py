#!/usr/bin/env python3
"""Python's json as the oracle of the JSON built-in tests.

Usage: json_oracle.py <mode> < cases > answers, one answer line per case line.
Texts travel as hex digits of their UTF-8 bytes ("-" for the empty text).

Modes:
  texts               -> one line per document below: its JSON text as
                         Python's json writes it (ensure_ascii alternating),
                         then one line per raw text below as it stands
  expect  "i hex"     -> "ok" when the text parses with Python's json to what
                         text i of the texts mode becomes in ds maps and lists
                         (null members left out, of equal keys the first
                         other member kept, null elements 0, booleans 1 and 0,
                         numbers as the nearest reals, integers of any
                         length included); else "diff <python's view of both>"
  same    "hexa hexb" -> "ok" when both texts parse to equal structures, else
                         "diff"; a text that does not parse gives "bad"
"""
import json
import sys

DOCUMENTS = [
    {"a": 1, "b": 2.5, "c": "text"},
    {"nested": {"deeper": {"deepest": [1, [2, [3, {"k": "v"}]]]}}, "list": [{"x": 1}, {"y": [True, False]}]},
    {"numbers": [0, -1, 1e300, -2.5e-300, 123456789012, 0.1, 3.14159], "big": 9007199254740993},
    {"escapes": "quote \" backslash \\ slash / tab \t newline \n cr \r ctl \u0001 end"},
    {"unicode": "caf\u00e9 \u00fcber \u65e5\u672c \U0001F600", "\u00e9cl\u00e9": "key"},
    {"nulls": None, "kept": 1, "in_list": [None, 1, None], "inner": {"gone": None}},
    {"flags": [True, False], "t": True, "f": False},
    {"empty_obj": {}, "empty_list": [], "empty_text": ""},
]


# Texts Python's json would not write: repeated keys, and integers beyond 64
# bits (Python reads them exactly; float() gives the nearest real).
RAW = [
    '{"a": 1, "a": 2}',
    '{"a": {"x": 1}, "b": 2, "a": [3], "b": {"y": 4}}',
    '{"k": null, "k": 5, "k": 6}',
    '{"o": {"d": "first", "d": "second"}, "l": [{"e": 1, "e": 2}]}',
    '{"big": 123456789012345678901234567890, "neg": -98765432109876543210987654321,'
    ' "u64": 18446744073709551615, "over": 18446744073709551616, "edge": 9223372036854775808,'
    ' "negedge": -9223372036854775809, "zero": -0, "long": 1' + '0' * 300 + '7}',
]


def first_wins(pairs):
    out = {}
    for key, value in pairs:
        if value is not None and key not in out:
            out[key] = value
    return out


def unhex(h):
    return b"" if h == "-" else bytes.fromhex(h)


def as_ds(value, in_list=False):
    """What a decoded value becomes in the engine's containers."""
    if isinstance(value, bool):
        return 1.0 if value else 0.0
    if isinstance(value, (int, float)):
        return float(value)
    if value is None:
        return 0.0 if in_list else None
    if isinstance(value, str):
        return value
    if isinstance(value, list):
        return [as_ds(v, True) for v in value]
    return {k: as_ds(v) for k, v in value.items() if v is not None}


def main():
    mode = sys.argv[1]
    if mode == "texts":
        for i, d in enumerate(DOCUMENTS):
            text = json.dumps(d, ensure_ascii=(i % 2 == 0))
            print(text.encode("utf-8").hex())
        for text in RAW:
            print(text.encode("utf-8").hex())
        return
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        if mode == "expect":
            i = int(parts[0])
            source = DOCUMENTS[i] if i < len(DOCUMENTS) else json.loads(RAW[i - len(DOCUMENTS)],
                                                                          object_pairs_hook=first_wins)
            want = as_ds(source)
            try:
                got = json.loads(unhex(parts[1]).decode("utf-8"), object_pairs_hook=first_wins)
            except ValueError:
                print("bad")
                continue
            print("ok" if got == want else "diff %r %r" % (got, want))
        elif mode == "same":
            try:
                a = json.loads(unhex(parts[0]).decode("utf-8"))
                b = json.loads(unhex(parts[1]).decode("utf-8"))
            except ValueError:
                print("bad")
                continue
            print("ok" if a == b else "diff %r %r" % (a, b))
        else:
            sys.exit("unknown mode " + mode)


main()
