#!/usr/bin/env python3
"""Independent reader of asset blocks, used by the asset writer's tests.

Usage: read_block.py <block file>

Walks the "FORM" image, checks the framing (the FORM length, every chunk length, that every offset a record
holds lies inside its chunk, that every string reference points at the text of a STRG entry with the right
length word and a terminating zero), and prints every field of the chunks it knows as "key=value" lines.
Exits 1 with a message on the first fault. Written from the block's layout, not from the writer's code.
"""
import struct
import sys


class BlockError(Exception):
    pass


class Block:
    def __init__(self, data):
        self.data = data
        self.chunks = []  # (tag, start of data, length)
        self.string_texts = {}  # text offset -> text
        self.out = []
        self.version = 15

    def u32(self, at):
        if at < 0 or at + 4 > len(self.data):
            raise BlockError("read past the end at %d" % at)
        return struct.unpack_from("<I", self.data, at)[0]

    def s32(self, at):
        return struct.unpack_from("<i", self.data, self.check(at, 4))[0]

    def f32(self, at):
        return struct.unpack_from("<f", self.data, self.check(at, 4))[0]

    def u16(self, at):
        return struct.unpack_from("<H", self.data, self.check(at, 2))[0]

    def check(self, at, width):
        if at < 0 or at + width > len(self.data):
            raise BlockError("read past the end at %d" % at)
        return at

    def emit(self, key, value):
        if isinstance(value, float):
            value = repr(value)
        elif isinstance(value, str):
            value = '"%s"' % value
        self.out.append("%s=%s" % (key, value))

    def inside(self, chunk, offset, width, what):
        tag, start, length = chunk
        if offset < start or offset + width > start + length:
            raise BlockError("%s: offset %d is outside chunk %s (%d..%d)" % (what, offset, tag, start, start + length))
        return offset

    def string(self, at, what):
        ref = self.u32(at)
        if ref not in self.string_texts:
            raise BlockError("%s: %d is not the text of a STRG entry" % (what, ref))
        return self.string_texts[ref]

    def walk(self):
        d = self.data
        if len(d) < 8 or d[0:4] != b"FORM":
            raise BlockError("no FORM tag")
        if self.u32(4) != len(d) - 8:
            raise BlockError("FORM length %d, block size %d" % (self.u32(4), len(d)))
        at = 8
        while at < len(d):
            if at + 8 > len(d):
                raise BlockError("chunk header cut off at %d" % at)
            tag = d[at:at + 4].decode("ascii")
            length = self.u32(at + 4)
            if at + 8 + length > len(d):
                raise BlockError("chunk %s length %d runs past the end" % (tag, length))
            self.chunks.append((tag, at + 8, length))
            self.out.append("chunk %s %d" % (tag, length))
            at += 8 + length

    def chunk(self, tag):
        found = [c for c in self.chunks if c[0] == tag]
        if len(found) > 1:
            raise BlockError("two %s chunks" % tag)
        return found[0] if found else None

    def offsets(self, chunk, at, what):
        count = self.u32(self.inside(chunk, at, 4, what))
        self.inside(chunk, at + 4, 4 * count, what)
        return [self.u32(at + 4 + 4 * i) for i in range(count)]

    def read_strings(self):
        c = self.chunk("STRG")
        if c is None:
            return
        offs = self.offsets(c, c[1], "STRG")
        self.emit("STRG.count", len(offs))
        for i, off in enumerate(offs):
            n = self.u32(self.inside(c, off, 4, "STRG[%d]" % i))
            self.inside(c, off + 4, n + 1, "STRG[%d] text" % i)
            if self.data[off + 4 + n] != 0:
                raise BlockError("STRG[%d] has no terminating zero" % i)
            raw = bytes(self.data[off + 4:off + 4 + n])
            if 0 in raw:
                raise BlockError("STRG[%d] holds a zero byte" % i)
            text = raw.decode("utf-8")
            self.string_texts[off + 4] = text
            self.emit("STRG[%d]" % i, text)

    def read_header(self):
        c = self.chunk("GEN8")
        if c is None:
            return
        b = c[1]
        self.version = self.data[b + 1]
        v = self.version
        e = self.emit
        e("GEN8.debug", self.data[b])
        e("GEN8.version", v)
        e("GEN8.file", self.string(b + 4, "GEN8 file name"))
        e("GEN8.config", self.string(b + 8, "GEN8 config"))
        e("GEN8.last_instance", self.u32(b + 12))
        e("GEN8.last_tile", self.u32(b + 16))
        e("GEN8.game_id", self.u32(b + 20))
        order_at = 36 if v < 8 else 100 if v < 10 else {10: 104, 11: 112, 12: 120, 13: 124}.get(v, 128)
        if order_at > 36:
            e("GEN8.guid", bytes(self.data[b + 24:b + 40]).hex())
            e("GEN8.project", self.string(b + 40, "GEN8 project name"))
        if v >= 8:
            e("GEN8.width", self.u32(b + 60))
            e("GEN8.height", self.u32(b + 64))
            e("GEN8.info", self.u32(b + 68))
        if v >= 10:
            e("GEN8.display", self.string(b + 100, "GEN8 display name"))
        if v >= 12:
            e("GEN8.features", self.u32(b + 112) | self.u32(b + 116) << 32)
        if v >= 13:
            e("GEN8.store", self.u32(b + 120))
        count = self.u32(b + order_at)
        ids = [self.u32(b + order_at + 4 + 4 * i) for i in range(count)]
        e("GEN8.room_order", ",".join(map(str, ids)))
        if c[2] != order_at + 4 + 4 * count:
            raise BlockError("GEN8 length %d, expected %d" % (c[2], order_at + 4 + 4 * count))

    def read_options(self):
        c = self.chunk("OPTN")
        if c is None:
            return
        b = c[1]
        e = self.emit
        if self.s32(b) < 0:
            e("OPTN.form", "new")
            e("OPTN.version", self.s32(b + 4))
            e("OPTN.flags", self.u32(b + 8))
            for name, at in (("scale", 16), ("colour", 20), ("depth", 24), ("resolution", 28), ("frequency", 32),
                             ("stored", 36), ("priority", 40), ("block_offset", 52), ("byte_option", 56)):
                e("OPTN." + name, self.s32(b + at) if name != "colour" else self.u32(b + at))
            count_at = 60
        else:
            e("OPTN.form", "old")
            words = [self.s32(self.inside(c, b + 4 * i, 4, "OPTN")) for i in range(35)]
            bits = {0: 0x1, 1: 0x2, 2: 0x4, 3: 0x8, 4: 0x10, 6: 0x20, 7: 0x40, 9: 0x80, 13: 0x100, 15: 0x200,
                    16: 0x400, 17: 0x800, 18: 0x1000, 19: 0x2000, 20: 0x4000, 22: 0x8000, 23: 0x10000,
                    27: 0x20000, 29: 0x40000, 31: 0x100000, 32: 0x200000, 33: 0x400000, 34: 0x800000}
            flags = 0
            for word, bit in bits.items():
                if words[word] not in (0, 1):
                    raise BlockError("OPTN old form word %d is %d" % (word, words[word]))
                if words[word]:
                    flags |= bit
            e("OPTN.flags", flags)
            for name, word in (("scale", 5), ("colour", 8), ("depth", 10), ("resolution", 11), ("frequency", 12),
                               ("stored", 14), ("priority", 21), ("block_offset", 26), ("byte_option", 28)):
                e("OPTN." + name, words[word] & 0xFFFFFFFF if name == "colour" else words[word])
            count_at = 140
        count = self.u32(self.inside(c, b + count_at, 4, "OPTN"))
        self.inside(c, b + count_at + 4, 8 * count, "OPTN constants")
        for i in range(count):
            at = b + count_at + 4 + 8 * i
            e("OPTN.constant[%d]" % i, "%s=%s" % (self.string(at, "OPTN constant"), self.string(at + 4, "OPTN")))
        if c[2] != (count_at + 4 + 8 * count):
            raise BlockError("OPTN length %d" % c[2])

    def action_code(self, chunk, at, what):
        """An action list {count, offsets}; returns the code index of each action record."""
        codes = []
        for off in self.offsets(chunk, at, what):
            self.inside(chunk, off, 56, what + " action")
            words = [self.s32(off + 4 * w) for w in range(14)]
            if any(words[w] for w in range(14) if w != 8):
                raise BlockError("%s: action record words other than 8 are not 0" % what)
            codes.append(words[8])
        return codes

    def read_scripts(self):
        c = self.chunk("SCPT")
        if c is None:
            return
        offs = self.offsets(c, c[1], "SCPT")
        self.emit("SCPT.count", len(offs))
        for i, off in enumerate(offs):
            if off == 0:
                self.emit("SCPT[%d]" % i, "empty")
                continue
            self.inside(c, off, 8, "SCPT[%d]" % i)
            self.emit("SCPT[%d]" % i, "%s code %d" % (self.string(off, "SCPT name"), self.s32(off + 4)))

    def read_timelines(self):
        c = self.chunk("TMLN")
        if c is None:
            return
        offs = self.offsets(c, c[1], "TMLN")
        self.emit("TMLN.count", len(offs))
        for i, off in enumerate(offs):
            key = "TMLN[%d]" % i
            if off == 0:
                self.emit(key, "empty")
                continue
            self.inside(c, off, 8, key)
            n = self.u32(off + 4)
            self.inside(c, off + 8, 8 * n, key + " moments")
            moments = []
            for m in range(n):
                codes = self.action_code(c, self.u32(off + 12 + 8 * m), key)
                moments.append("%d:%s" % (self.s32(off + 8 + 8 * m), ",".join(map(str, codes))))
            self.emit(key, "%s moments %s" % (self.string(off, key), " ".join(moments)))

    def read_objects(self):
        c = self.chunk("OBJT")
        if c is None:
            return
        v = self.version
        offs = self.offsets(c, c[1], "OBJT")
        self.emit("OBJT.count", len(offs))
        for i, off in enumerate(offs):
            key = "OBJT[%d]" % i
            if off == 0:
                self.emit(key, "empty")
                continue
            self.inside(c, off, 32, key)
            e = lambda name, value: self.emit(key + "." + name, value)
            e("name", self.string(off, key + " name"))
            for w, name in enumerate(("sprite", "visible", "solid", "depth", "persistent", "parent", "mask")):
                e(name, self.s32(off + 4 + 4 * w))
            at = off + 32
            if v > 5:
                self.inside(c, at, 36, key + " physics")
                e("physics", "%d sensor %d shape %d" % (self.s32(at), self.s32(at + 4), self.s32(at + 8)))
                e("physics.density", self.f32(at + 12))
                e("physics.restitution", self.f32(at + 16))
                e("physics.group", self.s32(at + 20))
                e("physics.damping", "%r %r" % (self.f32(at + 24), self.f32(at + 28)))
                n = self.u32(at + 32)
                at += 36
                if v >= 9:
                    self.inside(c, at, 12, key + " physics")
                    e("physics.friction", self.f32(at))
                    e("physics.awake", "%d kinematic %d" % (self.s32(at + 4), self.s32(at + 8)))
                    at += 12
                self.inside(c, at, 8 * n, key + " points")
                e("physics.points", " ".join("%r,%r" % (self.f32(at + 8 * p), self.f32(at + 8 * p + 4))
                                             for p in range(n)))
                at += 8 * n
            types = self.offsets(c, at, key + " event table")
            if len(types) != 12:
                raise BlockError("%s: %d event types" % (key, len(types)))
            events = []
            for t, toff in enumerate(types):
                for eoff in self.offsets(c, toff, key + " events"):
                    sub = self.s32(self.inside(c, eoff, 4, key + " event"))
                    for code in self.action_code(c, eoff + 4, key):
                        events.append("%d:%d=%d" % (t, sub, code))
            e("events", " ".join(events))

    def read_rooms(self):
        c = self.chunk("ROOM")
        if c is None:
            return
        offs = self.offsets(c, c[1], "ROOM")
        self.emit("ROOM.count", len(offs))
        for i, off in enumerate(offs):
            key = "ROOM[%d]" % i
            if off == 0:
                self.emit(key, "empty")
                continue
            self.inside(c, off, 92, key)
            e = lambda name, value: self.emit(key + "." + name, value)
            e("name", self.string(off, key))
            e("caption", self.string(off + 4, key))
            for w, name in enumerate(("width", "height", "speed", "persistent", "colour", "show_colour", "code")):
                e(name, self.s32(off + 8 + 4 * w))
            flags = self.u32(off + 36)
            e("flags", "%d version %d" % (flags & 0xFFFF, flags >> 16))
            e("physics", "%d words %s gravity %r %r ppm %r" % (
                self.s32(off + 56), ",".join(str(self.s32(off + 60 + 4 * w)) for w in range(4)),
                self.f32(off + 76), self.f32(off + 80), self.f32(off + 84)))

            def records(list_at, words, what, floats=()):
                out = []
                for roff in self.offsets(c, list_at, key + " " + what):
                    self.inside(c, roff, 4 * words, key + " " + what)
                    out.append(",".join(repr(self.f32(roff + 4 * w)) if w in floats else str(self.s32(roff + 4 * w))
                                        for w in range(words)))
                return " ".join(out)

            e("backgrounds", records(self.u32(off + 40), 10, "background"))
            e("views", records(self.u32(off + 44), 14, "view"))
            e("instances", records(self.u32(off + 48), 9, "instance", floats=(5, 6, 8)))
            e("tiles", records(self.u32(off + 52), 12, "tile", floats=(9, 10)))
            layers_at = self.u32(off + 88)
            if layers_at:
                for n, loff in enumerate(self.offsets(c, layers_at, key + " layers")):
                    self.inside(c, loff, 12, key + " layer")
                    lid, kind, order = self.s32(loff), self.s32(loff + 4), self.s32(loff + 8)
                    if kind == 1:
                        self.inside(c, loff + 12, 44, key + " layer")
                        data = ",".join(str(self.s32(loff + 12 + 4 * w)) for w in range(11))
                    elif kind == 2:
                        count = self.u32(self.inside(c, loff + 12, 4, key + " layer"))
                        self.inside(c, loff + 16, 4 * count, key + " layer")
                        data = ",".join(str(self.s32(loff + 16 + 4 * w)) for w in range(count))
                    elif kind == 3:
                        tiles_at = self.u32(self.inside(c, loff + 12, 4, key + " layer"))
                        data = records(tiles_at, 12, "layer tile", floats=(9, 10)) if tiles_at else "none"
                    else:
                        raise BlockError("%s: layer kind %d" % (key, kind))
                    e("layer[%d]" % n, "id %d kind %d order %d: %s" % (lid, kind, order, data))

    def read_textures(self):
        c = self.chunk("TPAG")
        if c is not None:
            offs = self.offsets(c, c[1], "TPAG")
            self.emit("TPAG.count", len(offs))
            for i, off in enumerate(offs):
                self.inside(c, off, 22, "TPAG")
                self.emit("TPAG[%d]" % i, ",".join(str(self.u16(off + 2 * w)) for w in range(11)))
        c = self.chunk("TXTR")
        if c is not None:
            offs = self.offsets(c, c[1], "TXTR")
            self.emit("TXTR.count", len(offs))
            for i, off in enumerate(offs):
                self.inside(c, off, 8, "TXTR")
                png = self.u32(off + 4)
                self.inside(c, png, 8, "TXTR image")
                self.emit("TXTR[%d]" % i, "flags %d image %s" % (self.u32(off), bytes(self.data[png:png + 8]).hex()))

    def read_paths(self):
        c = self.chunk("PATH")
        if c is None:
            return
        offs = self.offsets(c, c[1], "PATH")
        self.emit("PATH.count", len(offs))
        for i, off in enumerate(offs):
            if off == 0:
                self.emit("PATH[%d]" % i, "empty")
                continue
            what = "PATH[%d]" % i
            self.inside(c, off, 20, what)
            count = self.s32(off + 16)
            if count < 0:
                raise BlockError("%s: point count %d" % (what, count))
            self.inside(c, off + 20, 12 * count, what + " points")
            points = [",".join(repr(self.f32(off + 20 + 12 * k + 4 * j)) for j in range(3)) for k in range(count)]
            self.emit(what, "%s kind %d closed %d precision %d points %s" % (
                self.string(off, what + " name"), self.s32(off + 4), self.s32(off + 8), self.s32(off + 12),
                " ".join(points)))


def main():
    with open(sys.argv[1], "rb") as f:
        block = Block(bytearray(f.read()))
    try:
        block.walk()
        block.read_strings()
        block.read_header()
        block.read_options()
        block.read_scripts()
        block.read_timelines()
        block.read_objects()
        block.read_rooms()
        block.read_textures()
        block.read_paths()
    except (BlockError, UnicodeDecodeError, struct.error) as e:
        print("bad block: %s" % e, file=sys.stderr)
        return 1
    print("\n".join(block.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
