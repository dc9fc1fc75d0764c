#!/usr/bin/env python3
"""A reader of Nebula Raid's asset block, written from the block's layouts with struct alone (it shares no code
with the asset writer), and the check of the block against a table typed from the game's Parts.

Usage: nebula_block.py <data.win> <contact sheet.png>
    Draws every frame of every sprite of the block on one sheet. As a module: the reader that the game's
    checks use.
"""
import struct
import sys


class Block:
    def __init__(self, data):
        self.d = data
        if data[:4] != b'FORM' or struct.unpack_from('<I', data, 4)[0] != len(data) - 8:
            raise ValueError('not a whole FORM image')
        self.chunks = {}
        at = 8
        while at < len(data):
            tag, length = data[at:at + 4].decode('ascii'), struct.unpack_from('<I', data, at + 4)[0]
            self.chunks[tag] = (at + 8, length)
            at += 8 + length
        if at != len(data):
            raise ValueError('the chunks overrun the FORM')

    def u32(self, at):
        return struct.unpack_from('<I', self.d, at)[0]

    def s32(self, at):
        return struct.unpack_from('<i', self.d, at)[0]

    def f32(self, at):
        return struct.unpack_from('<f', self.d, at)[0]

    def u16(self, at):
        return struct.unpack_from('<H', self.d, at)[0]

    def text(self, at):
        off = self.u32(at)
        if off == 0:
            return None
        n = self.u32(off - 4)
        if self.d[off + n] != 0:
            raise ValueError('string at %d is not terminated' % off)
        return self.d[off:off + n].decode('utf-8')

    def table(self, tag):
        """The entry offsets of a chunk that starts with {count, offsets}; 0 for an empty slot."""
        start, _ = self.chunks[tag]
        return [self.u32(start + 4 + 4 * i) for i in range(self.u32(start))]

    def offsets(self, at):
        return [self.u32(at + 4 + 4 * i) for i in range(self.u32(at))]

    # -- chunks

    def header(self):
        b, length = self.chunks['GEN8']
        n = self.u32(b + 128)
        return {'version': self.d[b + 1], 'config': self.text(b + 8), 'project': self.text(b + 40),
                'width': self.u32(b + 60), 'height': self.u32(b + 64), 'info': self.u32(b + 68),
                'features': self.u32(b + 112) | self.u32(b + 116) << 32, 'store': self.u32(b + 120),
                'order': [self.u32(b + 132 + 4 * i) for i in range(n)], 'length': length}

    def option_flags(self):
        b, _ = self.chunks['OPTN']
        return self.u32(b + 8) if self.s32(b) < 0 else None

    def objects(self):
        out = []
        for off in self.table('OBJT'):
            if off == 0:
                out.append(None)
                continue
            o = {'name': self.text(off), 'sprite': self.s32(off + 4), 'visible': self.s32(off + 8),
                 'solid': self.s32(off + 12), 'depth': self.s32(off + 16), 'persistent': self.s32(off + 20),
                 'parent': self.s32(off + 24), 'mask': self.s32(off + 28)}
            points = self.u32(off + 32 + 32)
            at = off + 32 + 36 + 12 + 8 * points  # physics (version 9 and later) and its points
            events = []
            for t, toff in enumerate(self.offsets(at)):
                for eoff in self.offsets(toff):
                    for aoff in self.offsets(eoff + 4):
                        events.append((t, self.s32(eoff), self.s32(aoff + 32)))
            o['events'] = events
            out.append(o)
        return out

    def rooms(self):
        out = []
        for off in self.table('ROOM'):
            r = {'name': self.text(off), 'width': self.s32(off + 8), 'height': self.s32(off + 12),
                 'speed': self.s32(off + 16), 'persistent': self.s32(off + 20), 'colour': self.u32(off + 24),
                 'show': self.s32(off + 28), 'views_enabled': self.u32(off + 36) & 1}
            r['views'] = [tuple(self.s32(v + 4 * w) for w in range(14)) for v in self.offsets(self.u32(off + 44))]
            r['instances'] = [(self.s32(i), self.s32(i + 4), self.s32(i + 8)) for i in self.offsets(self.u32(off + 48))]
            out.append(r)
        return out

    def sounds(self):
        return [{'name': self.text(off), 'kind': self.u32(off + 4), 'extension': self.text(off + 8),
                 'file': self.text(off + 12), 'volume': self.f32(off + 20), 'group': self.s32(off + 28),
                 'audio': self.s32(off + 32)} for off in self.table('SOND')]

    def audio(self):
        return [self.d[off + 4:off + 4 + self.u32(off)] for off in self.table('AUDO')]

    def page_entry(self, off):
        return [self.u16(off + 2 * i) for i in range(11)]

    def sprites(self):
        out = []
        for off in self.table('SPRT'):
            if off == 0:
                out.append(None)
                continue
            w = [self.s32(off + 4 + 4 * i) for i in range(14)]
            frames = w[13]
            out.append({'name': self.text(off), 'width': w[0], 'height': w[1], 'origin': (w[11], w[12]),
                        'box': (w[2], w[5], w[3], w[4]), 'frames': frames,
                        'pages': [self.page_entry(self.u32(off + 60 + 4 * f)) for f in range(frames)],
                        'masks': self.u32(off + 60 + 4 * frames)})
        return out

    def fonts(self):
        out = []
        for off in self.table('FONT'):
            glyphs = [self.u32(off + 44 + 4 * g) for g in range(self.u32(off + 40))]
            out.append({'name': self.text(off), 'face': self.text(off + 4), 'size': self.s32(off + 8),
                        'first': self.u32(off + 20) & 0xFFFF, 'last': self.s32(off + 24),
                        'height': max(self.u16(g + 8) for g in glyphs), 'glyphs': len(glyphs)})
        return out

    def paths(self):
        return [{'name': self.text(off), 'kind': self.s32(off + 4), 'closed': self.s32(off + 8),
                 'precision': self.s32(off + 12), 'points': self.u32(off + 16)} for off in self.table('PATH')]

    def scripts(self):
        return [self.text(off) for off in self.table('SCPT')]

    def extensions(self):
        out = []
        for off in self.table('EXTN'):
            for foff in self.offsets(off + 12):
                for fn in self.offsets(foff + 16):
                    out.append({'package': self.text(off + 4), 'file': self.text(foff), 'name': self.text(fn),
                                'id': self.s32(fn + 4), 'call': self.s32(fn + 8), 'return': self.s32(fn + 12),
                                'args': self.u32(fn + 20)})
        return out


def contact_sheet(block, out):
    """Every frame of every sprite on a grey sheet, one row a sprite, in sprite order (a picture to look at)."""
    import io
    from PIL import Image, ImageDraw
    pages = []
    for off in block.table('TXTR'):
        png = block.u32(off + 4)
        pages.append(Image.open(io.BytesIO(block.d[png:])).convert('RGBA'))
    rows = []
    for s in block.sprites():
        if s is None:
            continue
        cells = []
        for x, y, w, h, _, _, _, _, _, _, page in s['pages']:
            scale = min(1.0, 256.0 / max(w, h))
            cells.append(pages[page].crop((x, y, x + w, y + h)).resize((max(1, int(w * scale)), max(1, int(h * scale)))))
        rows.append((s['name'], cells))
    width = max(200 + sum(c.size[0] + 4 for c in cells) for _, cells in rows)
    height = sum(max(c.size[1] for c in cells) + 6 for _, cells in rows)
    sheet = Image.new('RGBA', (min(width, 4000), height), (64, 64, 80, 255))
    d = ImageDraw.Draw(sheet)
    y = 0
    for name, cells in rows:
        d.text((4, y), name, fill=(255, 255, 255, 255))
        x = 200
        for c in cells:
            sheet.alpha_composite(c, (x, y))
            x += c.size[0] + 4
        y += max(c.size[1] for c in cells) + 6
    sheet.save(out)


if __name__ == '__main__':
    with open(sys.argv[1], 'rb') as f:
        contact_sheet(Block(f.read()), sys.argv[2])
