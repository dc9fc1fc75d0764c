"""The order a for-in walk lists an object's properties in, worked out from a
description of the object and its prototypes (JSON on standard input):
  {"levels": [{"slots": [[index, name, enumerable, value], ...],
               "elements": [[index, enumerable, value], ...],
               "entries": [[name, enumerable, value], ...]}, ...]}
level 0 is the object, each next level the prototype of the one before;
slots and elements list only present values; entries are in the order they
were added. Values are numbers, or null for undefined.

Each level lists its slots from index 2 in index order, then its elements in
index order, then its named entries bucket by bucket (the bucket is the raw
CRC-32 register of the name, zlib's CRC with its final inversion undone, and
63), newest first within a bucket; internal "[[...]]" names and
non-enumerable properties are left out. Below the object itself, a name is
listed only when reading it from the object gives the same value as reading
it from that level. Prints one name a line."""
import json
import sys
import zlib


def bucket(name):
    return (zlib.crc32(name.encode()) ^ 0xFFFFFFFF) & 63


def own(level):
    """(name, enumerable, value) of a level in walk order."""
    items = [(name, enum, value) for index, name, enum, value in sorted(level['slots']) if index >= 2]
    items += [(str(index), enum, value) for index, enum, value in sorted(level['elements'])]
    entries = list(enumerate(level['entries']))
    entries.sort(key=lambda e: (bucket(e[1][0]), -e[0]))
    items += [tuple(entry) for _, entry in entries]
    return items


def read(levels, name):
    for level in levels:
        for n, _, value in own(level):
            if n == name:
                return ('value', value)
    return ('absent', None)


def main():
    levels = json.load(sys.stdin)['levels']
    for k, level in enumerate(levels):
        for name, enumerable, value in own(level):
            if len(name) > 2 and name.startswith('[['):
                continue
            if not enumerable:
                continue
            if k > 0 and read(levels, name) != ('value', value):
                continue
            print(name)


main()
