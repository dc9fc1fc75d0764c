#!/usr/bin/python3
"""What a run-time font made from a font file at a pixel size holds, computed
with FreeType's own Python binding from the font formulas: the glyph records,
the line height, the sheet size and its cells, and the coverage a glyph's
cell holds once placed.

Usage: runtime_font_oracle.py font.ttf size max_texture [char ...]
Prints:
  font <line height> <sheet size> <cell width> <cell height> <cell count>
  glyph <char> <x> <y> <width> <height> <advance> <offset>   (lookup order)
  cell <char> <hex of cell width x cell height alpha bytes, row after row>
"""
import sys

import freetype as ft


def ceil64(v):
    return (v + 63) >> 6


def main(path, size, max_texture, chars):
    face = ft.Face(path)
    face.set_char_size(width=0, height=size * 64, hres=72, vres=72)
    face.select_charmap(ft.FT_ENCODING_UNICODE)
    m = face.size
    face.load_char(32, ft.FT_LOAD_DEFAULT)
    glyphs = [(32, 0, 0, 0, 0, ceil64(face.glyph.metrics.horiAdvance), 0)]
    need_w = need_h = 1  # the largest cell the font's own glyphs need
    ch, index = face.get_first_char()
    while index != 0:
        if ch <= 0xFFFF:
            face.load_glyph(index, ft.FT_LOAD_DEFAULT)
            g = face.glyph.metrics
            glyphs.append((ch, -1, -1, ceil64(g.width), ceil64(m.ascender - g.horiBearingY + g.height),
                           ceil64(g.horiAdvance), ceil64(g.horiBearingX)))
            need_w = max(need_w, glyphs[-1][3])
            need_h = max(need_h, glyphs[-1][4])
        ch, index = face.get_next_char(ch, index)
    glyphs.sort(key=lambda r: r[0])  # stable: the made space stays first
    line = ceil64(m.height)
    # The face's cell, at most twice the largest glyph's need.
    cw = min(max(ceil64(m.max_advance), 1), 2 * need_w)
    chh = min(max(ceil64(m.height), 1), 2 * need_h)
    area = (chh + 4) * (cw + 4)
    s = 512
    while s < max_texture and s * s // area < 20:
        s *= 2
    s = min(s, max_texture)
    count = ((s - 4) // (cw + 2)) * ((s - 4) // (chh + 2))
    out = ["font %d %d %d %d %d" % (line, s, cw, chh, max(count, 0))]
    out += ["glyph %d %d %d %d %d %d %d" % g for g in glyphs]
    for c in chars:
        cell = bytearray(cw * chh)
        face.load_glyph(face.get_char_index(c), ft.FT_LOAD_DEFAULT)
        face.glyph.render(ft.FT_RENDER_MODE_NORMAL)
        bm = face.glyph.bitmap
        assert bm.pixel_mode == ft.FT_PIXEL_MODE_GRAY, bm.pixel_mode
        top = ceil64(m.ascender - face.glyph.metrics.horiBearingY)
        buf = bm.buffer
        for r in range(bm.rows):
            y = top + r
            if y < 0 or y >= chh:
                continue
            for x in range(min(bm.width, cw)):
                cell[y * cw + x] = buf[r * bm.pitch + x]
        out.append("cell %d %s" % (c, cell.hex()))
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), [int(c) for c in sys.argv[4:]])
