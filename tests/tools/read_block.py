#!/usr/bin/env python3
"""Independent reader of asset blocks, used by the asset writer's tests.

Usage: read_block.py <block file>

Walks the "FORM" image, checks the framing (the FORM length, every chunk length, that every offset a record
holds lies inside its chunk, that every string reference points at the text of a STRG entry with the right
length word and a terminating zero), and prints every field of the chunks it knows as "key=value" lines.
Exits 1 with a message on the first fault. Written from the block's layout, not from the writer's code.

   read_block.py --fixups <names.json> <block file>

walks the CODE, VARI and FUNC chains itself and prints, for every code body, the words the load-time fix-ups
leave: each variable reference's id under its flags, each call's callable id, and byte code of format 14 and
older renumbered to the current opcodes. names.json gives what only the engine knows: {"builtins": {name:
built-in variable index}, "functions": {name: callable id}}. Format-14 variable names that are no built-in get
100000 + their position among the new names, in VARI order.
"""
import json
import struct
import sys

# Handler slot of each old opcode (low five bits), format 14 and older.
OLD_REMAP = [0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
             20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31]
OPERAND_SIZE = {0: 8, 1: 4, 2: 4, 3: 8, 4: 4, 5: 4, 6: 4, 7: 4}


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


    # ------------------------------------------------------------------ byte code

    def read_code(self):
        """CODE entries: (name, body offset, length, start offset) in code-index order."""
        self.code = []
        c = self.chunk("CODE")
        if c is None or c[2] == 0:
            return
        offs = self.offsets(c, c[1], "CODE")
        self.emit("CODE.count", len(offs))
        for i, off in enumerate(offs):
            key = "CODE[%d]" % i
            if self.version >= 15:
                self.inside(c, off, 20, key)
                length, slots, second = self.u32(off + 4), self.u16(off + 8), self.u16(off + 10)
                body, start = off + 12 + self.s32(off + 12), self.u32(off + 16)
                if start % 4 or (start and start >= length):
                    raise BlockError("%s: start offset %d" % (key, start))
                extra = " locals %d second %d start %d" % (slots, second, start)
            else:
                self.inside(c, off, 8, key)
                length, body, start, extra = self.u32(off + 4), off + 8, 0, ""
            self.inside(c, body, length, key + " byte code")
            self.code.append((self.string(off, key + " name"), body, length, start))
            words = [self.u32(body + 4 * w) for w in range(length // 4)]
            self.emit(key, "%s length %d%s words %s" % (self.code[-1][0], length, extra,
                                                        " ".join("%08x" % w for w in words)))

    def in_body(self, position):
        return position % 4 == 0 and any(b <= position + 4 and position + 8 <= b + n for _, b, n, _ in self.code)

    def chain(self, what, first, count):
        """The positions of a chain's referring instructions, read without changing the block."""
        bits = 28 if self.version >= 15 else 29
        out, position = [], first
        for k in range(count):
            if not self.in_body(position):
                raise BlockError("%s: reference %d at %d is not an instruction of a code body" % (what, k, position))
            out.append(position)
            word = self.u32(position + 4)
            if what.startswith("FUNC"):
                position += struct.unpack("<i", struct.pack("<I", word))[0]
            else:
                low = word & ((1 << bits) - 1)
                position += low - (1 << bits) if low >> (bits - 1) else low
        return out

    def read_variables(self):
        """VARI entries: (name, scope kind, index, chain positions)."""
        self.variables = []
        c = self.chunk("VARI")
        if c is None or c[2] == 0:
            return
        at, end = c[1], c[1] + c[2]
        if self.version >= 15:
            counts = (self.u32(at), self.u32(at + 4), self.u32(at + 8))
            self.emit("VARI.counts", "%d %d %d" % counts)
            at, size = at + 12, 20
        else:
            size = 12
        if (end - at) % size:
            raise BlockError("VARI: %d bytes are no whole number of entries" % (end - at))
        for i in range((end - at) // size):
            e = at + size * i
            name = self.string(e, "VARI[%d] name" % i)
            if self.version >= 15:
                kind, index, count, first = self.s32(e + 4), self.s32(e + 8), self.u32(e + 12), self.u32(e + 16)
            else:
                kind, index, count, first = 0, 0, self.u32(e + 4), self.u32(e + 8)
            chain = self.chain("VARI[%d]" % i, first, count)
            self.variables.append((name, kind, index, chain))
            self.emit("VARI[%d]" % i, "%s kind %d index %d refs %s" % (name, kind, index, ",".join(map(str, chain))))

    def read_functions(self):
        """FUNC entries: (name, chain positions); format 15 also the local-name lists."""
        self.functions = []
        c = self.chunk("FUNC")
        if c is None or c[2] == 0:
            return
        at, end = c[1], c[1] + c[2]
        if self.version >= 15:
            count = self.u32(at)
            at += 4
            end = at + 12 * count
        elif c[2] % 12:
            raise BlockError("FUNC: %d bytes are no whole number of entries" % c[2])
        for i in range((end - at) // 12):
            e = at + 12 * i
            name = self.string(e, "FUNC[%d] name" % i)
            chain = self.chain("FUNC[%d]" % i, self.u32(e + 8), self.u32(e + 4))
            self.functions.append((name, chain))
            self.emit("FUNC[%d]" % i, "%s refs %s" % (name, ",".join(map(str, chain))))
        if self.version >= 15:
            scripts, at = self.u32(end), end + 4
            for s in range(scripts):
                n = self.u32(self.inside(c, at, 8, "FUNC locals"))
                self.inside(c, at + 8, 8 * n, "FUNC locals")
                names = [self.string(at + 12 + 8 * k, "FUNC local") for k in range(n)]
                self.emit("FUNC.locals[%d]" % s, "%s: %s" % (self.string(at + 4, "FUNC script"), ",".join(names)))
                at += 8 + 8 * n

    def fixups(self, names):
        """The body words after the three passes: VARI, CODE, FUNC."""
        data = bytearray(self.data)
        put = lambda at, v: struct.pack_into("<I", data, at, v & 0xFFFFFFFF)
        get = lambda at: struct.unpack_from("<I", data, at)[0]
        new_names = []
        for name, kind, index, chain in self.variables:
            if self.version >= 15:
                vid = names["builtins"][name] if index == -6 else 100000 + index
            elif name in names["builtins"]:
                vid = names["builtins"][name]
            else:
                if name not in new_names:
                    new_names.append(name)
                vid = 100000 + new_names.index(name)
            for position in chain:
                put(position + 4, (get(position + 4) & 0xF0000000) | (vid & 0x0FFFFFFF))
        if self.version < 15:
            for _, body, length, _ in sorted(set(self.code)):
                at = 0
                while at < length:
                    w = get(body + at)
                    old = w >> 24
                    new = OLD_REMAP[old & 0x1F]
                    w = (new << 24) | (w & 0xE0FFFFFF)
                    if new == 21:
                        w = (w & 0xFFFF00FF) | (((old - 16) & 0xFF) << 8)
                    put(body + at, w)
                    at += 4 + (OPERAND_SIZE.get((w >> 16) & 0xF, 0) if old & 0x40 else 0)
        for name, chain in self.functions:
            for position in chain:
                put(position + 4, names["functions"][name])
        for body, length in sorted(set((b, n) for _, b, n, _ in self.code)):
            self.out.append("FIXED[%d]=%s" % (body, " ".join("%08x" % get(body + 4 * w) for w in range(length // 4))))


def main():
    names = None
    if sys.argv[1] == "--fixups":
        with open(sys.argv[2]) as f:
            names = json.load(f)
        del sys.argv[1:3]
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
        block.read_code()
        block.read_variables()
        block.read_functions()
        if names is not None:
            block.out = []
            block.fixups(names)
    except (BlockError, UnicodeDecodeError, struct.error) as e:
        print("bad block: %s" % e, file=sys.stderr)
        return 1
    print("\n".join(block.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
