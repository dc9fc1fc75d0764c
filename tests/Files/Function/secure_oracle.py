#!/usr/bin/env python3
"""Reads a secure map file (argument 1) made on a machine whose identity text
is in the file named by argument 2, and prints the map's JSON text
normalised (sorted keys). Checks, with hashlib, base64 and json, that the
header is the 80 lower-case hex characters of the two SHA-1 digests
interleaved word by word, and that the rest is base64 of the JSON text with
its terminating zero byte. Exits 1 with the reason on any difference."""
import base64
import hashlib
import json
import struct
import sys

PICK, MASK_EVEN, MASK_ODD = 7, 0x5C, 0x36


def header(identity):
    length = len(identity)
    p = identity[PICK % length] % length
    code = b"%03d" % (identity[p] ^ (MASK_EVEN if p % 2 == 0 else MASK_ODD))
    a = struct.unpack(">5I", hashlib.sha1(identity[:p] + code + identity[p:] + b"\0").digest())
    b = struct.unpack(">5I", hashlib.sha1(code + b"\0").digest())
    return "".join("%08x%08x" % (a[i], b[i]) for i in range(5)).encode()


def main():
    data = open(sys.argv[1], "rb").read()
    identity = open(sys.argv[2], "rb").read().strip()
    if data[:80] != header(identity):
        print("header %r, expected %r" % (data[:80], header(identity)))
        return 1
    text = base64.b64decode(data[80:], validate=True)
    if not text.endswith(b"\0") or b"\0" in text[:-1]:
        print("payload does not end in one zero byte: %r" % text)
        return 1
    print(json.dumps(json.loads(text[:-1].decode()), sort_keys=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
