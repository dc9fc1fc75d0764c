#!/usr/bin/env python3
"""PIL's measure of where a one-line text's lit pixels fall when the game draws it centred on a point: the
text laid out by FreeType in the font's face and size (DejaVu Sans Mono, the game's fonts), its line box
(advance wide, ascent + descent high) centred on (cx, cy) and grown by the scale about that point; the lit
pixels are those above a grey level of 64.

Usage: text_box.py <size> <scale> <cx> <cy> <text> [top]
    With "top" the line box hangs from cy (the text aligned to its top) instead of being centred on it.
Prints: left top right bottom (right and bottom exclusive, as PIL's boxes are).
"""
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf'
LIT = 64


def box(text, size, scale, cx, cy, top=False):
    font = ImageFont.truetype(FONT, size, layout_engine=ImageFont.Layout.BASIC)
    ascent, descent = font.getmetrics()
    width = font.getlength(text)
    image = Image.new('L', (int(width) + 8, ascent + descent + 8))
    ImageDraw.Draw(image).text((0, 0), text, fill=255, font=font)
    x0, y0, x1, y1 = image.point(lambda v: 255 if v > LIT else 0).getbbox()
    left, upper = cx - width * scale / 2, cy if top else cy - (ascent + descent) * scale / 2
    return left + x0 * scale, upper + y0 * scale, left + x1 * scale, upper + y1 * scale


if __name__ == '__main__':
    size, scale, cx, cy = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    top = len(sys.argv) > 6 and sys.argv[6] == 'top'
    print('%.2f %.2f %.2f %.2f' % box(sys.argv[5], size, scale, cx, cy, top))
