#!/usr/bin/env python3
"""An independent model of "hiscore.dat" over Python's struct module.

  hiscore_model.py write FILE JSON   writes the places of JSON (a list of ten
                                     [name or null, value]) as the file
  hiscore_model.py read FILE         prints the places the file holds as JSON,
                                     or "rejected" for a file the table ignores

The file: b"HISC", a little-endian uint32 total length, then ten places, each
a uint32 name length n, the name's n UTF-8 bytes, 0xF0 padding to a multiple
of 4 and an int32 value.
"""
import json
import struct
import sys


def encode(places):
    body = b""
    for name, value in places:
        raw = b"" if name is None else name.encode("utf-8")
        pad = (4 - len(raw) % 4) % 4
        body += struct.pack("<I", len(raw)) + raw + b"\xf0" * pad + struct.pack("<i", value)
    return b"HISC" + struct.pack("<I", 8 + len(body)) + body


def decode(data):
    if len(data) < 8 or data[:4] != b"HISC":
        return None
    (total,) = struct.unpack_from("<i", data, 4)
    if total > len(data):
        return None
    places, at = [], 8
    for _ in range(10):
        (n,) = struct.unpack_from("<I", data, at)
        raw = data[at + 4:at + 4 + n]
        at += 4 + n + (4 - n % 4) % 4
        (value,) = struct.unpack_from("<i", data, at)
        at += 4
        places.append([raw.decode("utf-8") if n else None, value])
    return places


def main():
    if sys.argv[1] == "write":
        with open(sys.argv[2], "wb") as f:
            f.write(encode(json.loads(sys.argv[3])))
    else:
        with open(sys.argv[2], "rb") as f:
            places = decode(f.read())
        print("rejected" if places is None else json.dumps(places, ensure_ascii=False))


if __name__ == "__main__":
    main()
