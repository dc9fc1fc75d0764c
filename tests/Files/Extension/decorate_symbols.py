#!/usr/bin/env python3
"""Gives exported symbols of a shared library names the linker will not make:
the decorated names "_name@bytes" of the 32-bit stdcall convention, which GNU
tools take for symbol versions. The library is linked with only the SysV hash
table (--hash-style=sysv); each placeholder is renamed in place in .dynstr (to
a name of the same length) and the hash table is rebuilt for the new names.
Usage: decorate_symbols.py <library.so> <placeholder>=<name> ..."""
import struct
import sys


def sysv_hash(name):
    h = 0
    for c in name:
        h = ((h << 4) + c) & 0xFFFFFFFF
        g = h & 0xF0000000
        if g:
            h ^= g >> 24
        h &= ~g & 0xFFFFFFFF
    return h


def main():
    path, pairs = sys.argv[1], [a.split("=", 1) for a in sys.argv[2:]]
    data = bytearray(open(path, "rb").read())
    assert data[:4] == b"\x7fELF" and data[4] == 2, "a 64-bit ELF file"
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
    sections = {}
    for i in range(shnum):
        _, kind, _, _, offset, size, link, _, _, entsize = struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize)
        sections.setdefault(kind, []).append((offset, size, link, entsize, i))
    dynsym = sections[11][0]  # SHT_DYNSYM
    hashes = sections.get(5)  # SHT_HASH
    if not hashes or 0x6FFFFFF6 in sections:
        sys.exit("link the library with -Wl,--hash-style=sysv")
    strtab_offset = None
    for kind_list in sections.values():
        for offset, size, link, entsize, index in kind_list:
            if index == dynsym[2]:
                strtab_offset, strtab_size = offset, size
    names = []
    count = dynsym[1] // dynsym[3]
    for i in range(count):
        name_at, = struct.unpack_from("<I", data, dynsym[0] + i * dynsym[3])
        start = strtab_offset + name_at
        end = data.index(0, start)
        names.append((start, bytes(data[start:end])))
    for old, new in pairs:
        assert len(old) == len(new), f"{old} and {new} differ in length"
        hits = [start for start, name in names if name == old.encode()]
        assert len(hits) == 1, f"{old} is not exported once"
        data[hits[0]:hits[0] + len(new)] = new.encode()
        names = [(s, new.encode() if s == hits[0] else n) for s, n in names]
    hash_offset = hashes[0][0]
    nbucket, nchain = struct.unpack_from("<II", data, hash_offset)
    assert nchain == count
    buckets = [0] * nbucket
    chains = [0] * nchain
    for i in range(1, count):
        b = sysv_hash(names[i][1]) % nbucket
        chains[i] = buckets[b]
        buckets[b] = i
    struct.pack_into(f"<{nbucket}I", data, hash_offset + 8, *buckets)
    struct.pack_into(f"<{nchain}I", data, hash_offset + 8 + 4 * nbucket, *chains)
    open(path, "wb").write(data)


main()
