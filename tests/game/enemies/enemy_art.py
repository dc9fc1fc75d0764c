#!/usr/bin/env python3
"""The frames of the level-mode enemy sprites as the build drew them onto its texture page, read back with
PIL: for spr_enemy_1 .. spr_enemy_36, each frame's opaque pixels as 32 rows of 32 '#' or '.', and the
colour of its opaque pixels.

Usage: enemy_art.py <media folder of the build> (the one holding media.txt and pages/).
Prints "art.<sprite>.<frame> <row> <row> ..." and "colour.<sprite> <r> <g> <b>".
"""
import os
import sys

from PIL import Image

media = sys.argv[1]
pages, sprites, current = [], {}, None
with open(os.path.join(media, 'media.txt')) as f:
    for line in f:
        words = line.split()
        if not words or words[0].startswith('#'):
            continue
        fields = dict(w.split('=', 1) for w in words[1:] if '=' in w)
        if words[0] == 'texture':
            pages.append(Image.open(os.path.join(media, fields['file'])).convert('RGBA'))
        elif words[0] == 'sprite':
            current = fields['name']
            sprites[current] = (int(fields['width']), int(fields['height']), [])
        elif words[0] == 'frame' and current in sprites:
            sprites[current][2].append((int(fields['texture']), int(fields['x']), int(fields['y'])))

out = []
for n in range(1, 37):
    name = 'spr_enemy_%d' % n
    w, h, frames = sprites[name]
    colours = set()
    for k, (page, x0, y0) in enumerate(frames):
        rows = []
        for y in range(h):
            row = ''
            for x in range(w):
                r, g, b, a = pages[page].getpixel((x0 + x, y0 + y))
                row += '#' if a >= 128 else '.'
                if a == 255:
                    colours.add((r, g, b))
            rows.append(row)
        out.append('art.%s.%d %s' % (name, k, ' '.join(rows)))
    assert len(colours) == 1, (name, colours)  # one flat colour
    out.append('colour.%s %d %d %d' % ((name,) + colours.pop()))
print('\n'.join(out))
