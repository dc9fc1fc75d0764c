#!/usr/bin/env python3
"""Builds Nebula Raid's asset block description from the manifests beside this script.

  generate.py media <assets folder> <output folder>
      Draws the placeholder art (one simple shape and colour per kind of object, at each sprite's size, origin
      and frame count) and the glyphs of the fonts (DejaVu Sans Mono), packs them on texture pages 4096 wide,
      makes the effects with sox and the music with sox and oggenc, and writes media.txt: the texture, sprite,
      frame, font, glyph and audio lines of the description.
  generate.py embed <block> <output C file>
      Writes the C file that links the block into a writable data section (its SHA-1 in the file, so a
      compiler cache sees every new block).
  generate.py link <assets folder> <media.txt> <output folder> <game source>...
      Writes nebula.txt (the whole description: the manifests, the media lines and one function line per entry
      of the name/function table), nebula_functions.cpp (that table: every script, bound to its function or to
      a stub, then every event whose function the sources define) and not_built.txt (the events left out of the
      block because their function is not written yet).
  generate.py names <assets folder> <output header>
      Writes the header of asset indices for the game's code: a constant per object, sprite, font, sound, path
      and room, named as the manifests name it and numbered as the asset writer numbers it (in line order, an
      index= jumping ahead, an empty line of a kind taking a slot), and a table of them all. The header is
      rewritten only when its text changes, so the game's code is not recompiled for a change of art.

Everything is drawn from fixed values: no clock, and randomness only from generators seeded with a sprite's
name, so two runs write the same bytes.
"""
import colorsys
import math
import os
import random
import re
import shutil
import subprocess
import sys

FONT_FILE = '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf'
FONT_BOLD = '/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf'
PAGE_WIDTH = 4096
NORMAL_FONT_MAX_LINE = 17  # the credits' 70 lines must end above their last line (fnt_normal)


class ManifestError(Exception):
    pass


def fields(line):
    """The keyword and key=value fields of a description line (quoted values allowed), and its comment."""
    body, _, comment = line.partition('#')
    parts = re.findall(r'(\w+)=("(?:[^"\\]|\\.)*"|\S+)', body)
    keyword = body.split()[0] if body.split() else ''
    return keyword, {k: v.strip('"') for k, v in parts}, comment.strip()


def read_lines(path):
    with open(path) as f:
        return [line.rstrip('\n') for line in f]


# ---------------------------------------------------------------- art

def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def shade(colour, k):
    return tuple(max(0, min(255, int(c * k))) for c in colour)


def draw_sprite_frame(Image, ImageDraw, ImageFont, name, w, h, shape, colour, frame, frames):
    img = Image.new('RGBA', (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c = colour + (255,)
    light = shade(colour, 1.35) + (255,)
    dark = shade(colour, 0.55) + (255,)
    phase = frame / max(1, frames)
    if shape == 'ship':
        d.polygon([(w / 2, 0), (w - 1, h - 1), (w / 2, h * 0.7), (0, h - 1)], fill=c)
        d.polygon([(w / 2, h * 0.2), (w * 0.6, h * 0.55), (w * 0.4, h * 0.55)], fill=light)
    elif shape == 'invader':
        # a symmetric block figure of its own for every sprite, from a generator seeded with its name
        pick = random.Random(name)
        half = [[pick.random() < 0.55 for _ in range(4)] for _ in range(6)]
        half[2][1] = False  # an eye
        half[1][3] = half[2][3] = half[3][3] = True  # a body down the middle
        if frame % 2:
            half[5] = [not v for v in half[5]]  # the legs move
        cw, ch = w / 8, h / 6
        for y, row in enumerate(half):
            for x, cell in enumerate(row + row[::-1]):
                if cell:
                    d.rectangle([x * cw, y * ch, (x + 1) * cw - 1, (y + 1) * ch - 1], fill=c)
    elif shape == 'boss':
        d.rounded_rectangle([0, h * 0.15, w - 1, h - 1], radius=max(2, min(w, h) // 6), fill=c)
        d.rectangle([w * 0.2, 0, w * 0.8, h * 0.3], fill=dark)
        eye = light if frame % 2 == 0 else (255, 255, 255, 255)
        d.ellipse([w * 0.2, h * 0.4, w * 0.4, h * 0.6], fill=eye)
        d.ellipse([w * 0.6, h * 0.4, w * 0.8, h * 0.6], fill=eye)
    elif shape == 'saucer':
        d.ellipse([0, h * 0.35, w - 1, h - 1], fill=c)
        d.ellipse([w * 0.3, 0, w * 0.7, h * 0.6], fill=light)
        x = int((w - 1) * phase)
        d.rectangle([x, h * 0.6, min(w - 1, x + 3), h * 0.75], fill=(255, 255, 255, 255))
    elif shape == 'orb':
        d.ellipse([0, 0, w - 1, h - 1], fill=c)
        d.ellipse([w * 0.25, h * 0.25, w * 0.6, h * 0.6], fill=light)
    elif shape == 'ring':
        t = max(1, min(w, h) // 6)
        d.ellipse([0, 0, w - 1, h - 1], outline=c, width=t)
        d.ellipse([w * 0.4, h * 0.4, w * 0.6, h * 0.6], fill=light if frame % 2 == 0 else dark)
    elif shape == 'bar':
        d.rectangle([0, 0, w - 1, h - 1], fill=c)
    elif shape == 'shard':
        a = 2 * math.pi * phase
        pts = [(w / 2 + (w / 2 - 1) * math.cos(a + k * 2.2), h / 2 + (h / 2 - 1) * math.sin(a + k * 2.2)) for k in range(3)]
        d.polygon(pts, fill=c)
    elif shape == 'star':
        k = 0.5 + 0.5 * (1 - abs(2 * phase - 1))
        d.rectangle([w / 2 - 1, 0, w / 2, h - 1], fill=shade(colour, k) + (255,))
        d.rectangle([0, h / 2 - 1, w - 1, h / 2], fill=shade(colour, k) + (255,))
    elif shape == 'beam':
        for y in range(h):
            a = int(255 * max(0.0, 1 - abs(2 * y / max(1, h - 1) - 1)) ** 1.5)
            d.line([(0, y), (w - 1, y)], fill=colour + (a,))
    elif shape == 'bomb':
        d.ellipse([w * 0.1, h * 0.2, w * 0.9, h - 1], fill=c if frame % 2 == 0 else light)
        d.line([(w / 2, h * 0.2), (w * 0.7, 0)], fill=(255, 255, 255, 255), width=max(1, w // 12))
    elif shape == 'arrow':
        d.polygon([(w / 2, 0), (w - 1, h / 2), (w * 0.65, h / 2), (w * 0.65, h - 1), (w * 0.35, h - 1),
                   (w * 0.35, h / 2), (0, h / 2)], fill=c)
    elif shape == 'dart':
        # an arrow pointing along +x, so that an instance drawn at its direction points where it flies
        d.polygon([(w - 1, h / 2), (w / 2, 0), (w / 2, h * 0.35), (0, h * 0.35), (0, h * 0.65), (w / 2, h * 0.65),
                   (w / 2, h - 1)], fill=c)
    elif shape == 'cross':
        d.ellipse([0, 0, w - 1, h - 1], fill=c)
        t = max(2, w // 8)
        d.line([(w * 0.3, h * 0.3), (w * 0.7, h * 0.7)], fill=(0, 0, 0, 255), width=t)
        d.line([(w * 0.7, h * 0.3), (w * 0.3, h * 0.7)], fill=(0, 0, 0, 255), width=t)
    elif shape == 'box':
        # a pick-up: a framed square with the first letter of what it grants
        hue = (sum(map(ord, name)) % 256) / 256.0
        tint = tuple(int(255 * v) for v in colorsys.hsv_to_rgb(hue, 0.8, 1.0))
        d.rounded_rectangle([4, 4, w - 5, h - 5], radius=6, outline=tint + (255,), width=3, fill=shade(tint, 0.35) + (255,))
        letter = name.split('_')[2][0].upper()
        font = ImageFont.truetype(FONT_BOLD, h // 2)
        d.text((w / 2, h / 2), letter, fill=(255, 255, 255, 255), font=font, anchor='mm')
    elif shape == 'infinity':
        t = max(1, h // 6)
        d.ellipse([0, 0, w / 2, h - 1], outline=c, width=t)
        d.ellipse([w / 2 - 1, 0, w - 1, h - 1], outline=c if frame == 0 else light, width=t)
    elif shape == 'logo':
        if name == 'spr_logo_game':
            hue = phase
            tint = tuple(int(255 * v) for v in colorsys.hsv_to_rgb(hue, 0.7, 1.0))
            font = ImageFont.truetype(FONT_BOLD, 64)
            d.text((w / 2, h / 2), 'NEBULA RAID', fill=tint + (255,), font=font, anchor='mm')
        else:
            # an invented studio mark: a ringed planet
            d.ellipse([w * 0.25, h * 0.25, w * 0.75, h * 0.75], fill=c)
            d.ellipse([w * 0.05, h * 0.42, w * 0.95, h * 0.58], outline=shade(colour, 0.6) + (255,), width=6)
    elif shape == 'button':
        label = {'face1': 'A', 'face2': 'B', 'face3': 'X', 'face4': 'Y', 'shoulder': 'LB' if frame == 0 else 'RB', 'trigger': 'LT' if frame == 0 else 'RT',
                 'select': 'SEL', 'start': 'START', 'stick': 'L' if frame == 0 else 'R'}[name.split('_')[2]]
        if name.endswith('stick'):
            d.ellipse([0, 0, w - 1, h - 1], fill=dark, outline=c, width=2)
        else:
            d.rounded_rectangle([0, 0, w - 1, h - 1], radius=min(w, h) // 3, fill=dark, outline=c, width=2)
        font = ImageFont.truetype(FONT_BOLD, max(6, min(h - 8, int(w * 1.4 / len(label)))))
        d.text((w / 2, h / 2), label, fill=(255, 255, 255, 255), font=font, anchor='mm')
    elif shape == 'pad':
        d.rounded_rectangle([0, h * 0.15, w - 1, h - 1], radius=h // 3, fill=dark, outline=c, width=3)
        d.ellipse([w * 0.15, h * 0.4, w * 0.35, h * 0.7], fill=c)
        d.ellipse([w * 0.65, h * 0.4, w * 0.85, h * 0.7], fill=c)
    elif shape == 'keys':
        d.rounded_rectangle([0, 0, w - 1, h - 1], radius=4, fill=dark, outline=c, width=2)
        for ky in range(3):
            for kx in range(8):
                x0, y0 = 4 + kx * (w - 8) / 8, 4 + ky * (h - 8) / 3
                d.rectangle([x0 + 1, y0 + 1, x0 + (w - 8) / 8 - 2, y0 + (h - 8) / 3 - 2], fill=c)
    else:
        raise ManifestError('%s: unknown art shape %s' % (name, shape))
    return img


def font_sheet(Image, ImageDraw, ImageFont, size, first, last):
    """One strip of glyph cells, each as tall as the line: (image, [(char, x, width, advance, offset)], line).

    FreeType's own layout (PIL's basic one): whole-pixel advances, as the engine's fonts have them."""
    font = ImageFont.truetype(FONT_FILE, size, layout_engine=ImageFont.Layout.BASIC)
    ascent, descent = font.getmetrics()
    line = ascent + descent
    glyphs, x = [], 0
    for code in range(first, last + 1):
        ch = chr(code)
        advance = int(round(font.getlength(ch)))
        x0, _, x1, _ = font.getbbox(ch)
        left, right = min(0, x0), max(advance, x1)
        glyphs.append((code, x, right - left, advance, left))
        x += right - left + 1
    img = Image.new('RGBA', (x, line), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for code, gx, _, _, left in glyphs:
        d.text((gx - left, 0), chr(code), fill=(255, 255, 255, 255), font=font)
    return img, glyphs, line


def pack(items):
    """Shelf packing of (key, image) on pages PAGE_WIDTH wide: {key: (page, x, y)} and the page sizes."""
    order = sorted(items, key=lambda it: (-it[1].size[1], -it[1].size[0], it[0]))
    places, pages = {}, []
    x = y = shelf = 0
    page = 0
    for key, img in order:
        w, h = img.size
        if w > PAGE_WIDTH:
            raise ManifestError('%s is wider than a texture page' % (key,))
        if x + w > PAGE_WIDTH:
            x, y, shelf = 0, y + shelf + 1, 0
        if y + h > PAGE_WIDTH:
            pages.append(y)
            page, x, y, shelf = page + 1, 0, 0, 0
        places[key] = (page, x, y)
        x += w + 1
        shelf = max(shelf, h)
    pages.append(y + shelf)
    sizes = [(PAGE_WIDTH, 1 << max(0, math.ceil(math.log2(max(1, used))))) for used in pages]
    return places, sizes


def sox(args):
    subprocess.run(['sox', '-R', '-n'] + args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


EFFECTS = {
    # name: sox synth arguments after the output file (mono, 22050 Hz, 16 bit)
    'explosion_laser': ['synth', '0.5', 'sine', '900-120', 'fade', 'q', '0', '0.5', '0.3'],
    'explosion_1': ['synth', '0.6', 'brownnoise', 'fade', 'q', '0', '0.6', '0.5'],
    'explosion_2': ['synth', '0.8', 'brownnoise', 'lowpass', '800', 'fade', 'q', '0', '0.8', '0.7'],
    'explosion_3': ['synth', '1.0', 'pinknoise', 'lowpass', '500', 'fade', 'q', '0', '1.0', '0.9'],
    'fire': ['synth', '0.08', 'square', '1200-500', 'vol', '0.4'],
    'hit_1': ['synth', '0.1', 'whitenoise', 'highpass', '2000', 'fade', 'q', '0', '0.1', '0.08'],
    'hit_2': ['synth', '0.15', 'triangle', '300-80', 'fade', 'q', '0', '0.15', '0.1'],
    'hit_3': ['synth', '0.1', 'whitenoise', 'bandpass', '1200', '400', 'fade', 'q', '0', '0.1', '0.08'],
    'noselect': ['synth', '0.15', 'square', '180', 'vol', '0.4'],
    'powerup': ['synth', '0.4', 'sine', '400-1600', 'fade', 'q', '0.02', '0.4', '0.1'],
}
MUSIC_SECONDS = 6
SCALE = [0, 2, 3, 5, 7, 8, 10]  # a minor scale, in semitones


def make_music(path_wav, path_ogg, seed):
    """A fixed-length loop of two sine voices whose notes follow the track's number."""
    base = 110.0 * 2 ** ((seed % 5) / 12)
    notes = []
    for step in range(MUSIC_SECONDS * 2):
        degree = SCALE[(seed * 3 + step * (seed + 2)) % len(SCALE)]
        notes.append(base * 2 ** (degree / 12) * (2 if step % 4 == 3 else 1))
    chains = []
    for f in notes:  # one effects chain a note; sox appends the chains' output
        chains += [':', 'synth', '0.5', 'sine', '%.3f' % f, 'sine', '%.3f' % (f * 1.5), 'fade', 'q', '0.02', '0.5', '0.1',
                   'vol', '0.5']
    sox(['-r', '22050', '-c', '1', '-b', '16', path_wav] + chains[1:])
    subprocess.run(['oggenc', '-Q', '-q', '0', '--serial=%d' % (1000 + seed), '-o', path_ogg, path_wav], check=True)
    os.remove(path_wav)


def media(assets, out):
    from PIL import Image, ImageDraw, ImageFont
    for sub in ('pages', 'sound', 'music'):
        shutil.rmtree(os.path.join(out, sub), ignore_errors=True)
        os.makedirs(os.path.join(out, sub))
    items, sprites = [], []
    for line in read_lines(os.path.join(assets, 'sprites.txt')):
        keyword, f, comment = fields(line)
        if keyword != 'sprite':
            continue
        art = dict(kv.split('=', 1) for kv in comment.split()[1:]) if comment.startswith('art') else None
        if art is None:
            raise ManifestError('%s has no art comment' % f['name'])
        name, w, h = f['name'], int(f['width']), int(f['height'])
        frames = int(art['frames'])
        for i in range(frames):
            items.append(((name, i), draw_sprite_frame(Image, ImageDraw, ImageFont, name, w, h, art['shape'],
                                                       rgb(art['colour']), i, frames)))
        sprites.append((line.split('#')[0].rstrip(), name, frames))
    fonts = []
    for line in read_lines(os.path.join(assets, 'fonts.txt')):
        keyword, f, _ = fields(line)
        if keyword != 'font':
            continue
        img, glyphs, height = font_sheet(Image, ImageDraw, ImageFont, int(f['size']), int(f['first']), int(f['last']))
        if f['name'] == 'fnt_normal' and height > NORMAL_FONT_MAX_LINE:
            raise ManifestError('fnt_normal is %d pixels high, more than %d' % (height, NORMAL_FONT_MAX_LINE))
        items.append(((f['name'], -1), img))
        fonts.append((line.split('#')[0].rstrip(), f['name'], img.size, glyphs))
    places, sizes = pack(items)
    pages = [Image.new('RGBA', s, (0, 0, 0, 0)) for s in sizes]
    for key, img in items:
        p, x, y = places[key]
        pages[p].paste(img, (x, y))
    lines = ['# Written by generate.py media: texture pages, frames, glyphs and sound data.']
    for i, page in enumerate(pages):
        page.save(os.path.join(out, 'pages', 'page_%d.png' % i), optimize=False, compress_level=9)
        lines.append('texture file=pages/page_%d.png' % i)
    for line, name, frames in sprites:
        lines.append(line)
        for i in range(frames):
            p, x, y = places[(name, i)]
            lines.append('frame texture=%d x=%d y=%d' % (p, x, y))
    for line, name, (w, h), glyphs in fonts:
        p, x, y = places[(name, -1)]
        lines.append('%s texture=%d x=%d y=%d width=%d height=%d' % (line, p, x, y, w, h))
        for code, gx, gw, advance, offset in glyphs:
            lines.append('glyph char=%d x=%d y=0 width=%d height=%d advance=%d offset=%d' % (code, gx, gw, h, advance, offset))
    audio = []
    for line in read_lines(os.path.join(assets, 'sounds.txt')):
        keyword, f, comment = fields(line)
        if keyword != 'sound':
            continue
        if comment.startswith('effect'):
            effect = comment.split()[1]
            wav = os.path.join(out, 'sound', f['file'])
            sox(['-r', '22050', '-c', '1', '-b', '16', wav] + EFFECTS[effect])
            audio.append((int(f['audio']), 'sound/' + f['file']))
        elif comment.startswith('music'):
            seed = int(comment.split('seed=')[1])
            make_music(os.path.join(out, 'music', f['name'] + '.wav'), os.path.join(out, 'music', f['file']), seed)
    for index, (at, path) in enumerate(sorted(audio)):
        if at != index:
            raise ManifestError('AUDO records must be numbered 0, 1, 2 ...: %s has %d' % (path, at))
        lines.append('audio file=%s' % path)
    with open(os.path.join(out, 'media.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


# ---------------------------------------------------------------- link table

EVENT_NAMES = ['Create', 'Destroy', 'Alarm', 'Step', 'Collision', 'Keyboard', 'Mouse', 'Other', 'Draw', 'KeyPress',
               'KeyRelease']
DEFINITION = re.compile(r'^void\s+(qsl_(?:Script|Object)_\w+)\s*\(', re.M)
ORDER = ['game.txt', 'media', 'sounds.txt', 'paths.txt', 'functions', 'scripts.txt', 'objects.txt', 'rooms.txt']


def link(assets, media_file, out, sources):
    built = set()
    for src in sources:
        with open(src) as f:
            built.update(DEFINITION.findall(f.read()))
    scripts, events, not_built = [], [], []
    named = set()
    object_lines = []
    for line in read_lines(os.path.join(assets, 'scripts.txt')):
        keyword, f, _ = fields(line)
        if keyword == 'script':
            scripts.append(f['code'])
            named.add(f['code'])
    for line in read_lines(os.path.join(assets, 'objects.txt')):
        keyword, f, _ = fields(line)
        if keyword == 'event':
            fn = f['code']
            named.add(fn)
            if fn not in built:
                not_built.append(fn)
                continue
            events.append(fn)
        object_lines.append(line)
    stray = sorted(built - named)
    if stray:
        raise ManifestError('functions named in no manifest: ' + ', '.join(stray))
    table = scripts + events
    parts = []
    for part in ORDER:
        if part == 'media':
            parts += read_lines(media_file)
        elif part == 'functions':
            parts.append('# The name/function table: the n-th function line is code index n.')
            parts += ['function name=%s' % fn for fn in table]
        elif part == 'objects.txt':
            parts += object_lines
        else:
            parts += read_lines(os.path.join(assets, part))
    with open(os.path.join(out, 'nebula.txt'), 'w') as f:
        f.write('\n'.join(parts) + '\n')
    with open(os.path.join(out, 'not_built.txt'), 'w') as f:
        f.write(''.join(fn + '\n' for fn in not_built))
    print('generate.py: %d of %d scripts and %d events built; the %d events not built yet stay out of the block '
          '(not_built.txt lists them)' % (len([fn for fn in scripts if fn in built]), len(scripts), len(events),
                                          len(not_built)))
    cpp = ['// Written by src/game/assets/generate.py from the manifests: the name/function table of the game\'s',
           '// link record. Entry n is code index n: the scripts in script order, then the events that are built.',
           '#include "game/NebulaLink.h"', '']
    cpp += ['void %s(CInstance*, CInstance*, RValue&, int32_t, RValue**);' % fn for fn in sorted(built)]
    cpp += ['', 'namespace {', '']
    for fn in scripts:
        if fn not in built:
            cpp.append('void Stub_%s(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {' % fn)
            cpp.append('    static bool logged = false;')
            cpp.append('    nebula::NotBuiltYet("%s", &logged, result);' % fn[len('qsl_Script_'):])
            cpp.append('}')
    cpp += ['', '}  // namespace', '', 'const ZZNameFunction kNebulaFunctions[] = {']
    for fn in table:
        cpp.append('    {"%s", %s},' % (fn, fn if fn in built else 'Stub_' + fn))
    cpp += ['};', 'const int32_t kNebulaFunctionCount = %d;' % len(table), '']
    with open(os.path.join(out, 'nebula_functions.cpp'), 'w') as f:
        f.write('\n'.join(cpp))


# ---------------------------------------------------------------- asset indices

NAMED_KINDS = [('objects.txt', 'object'), ('sprites.txt', 'sprite'), ('fonts.txt', 'font'),
               ('sounds.txt', 'sound'), ('paths.txt', 'path'), ('rooms.txt', 'room')]


def asset_indices(assets):
    """[(kind, name, index)] of the manifests' assets, numbered as the asset writer numbers each kind."""
    out, seen = [], set()
    for manifest, kind in NAMED_KINDS:
        following = 0
        for line in read_lines(os.path.join(assets, manifest)):
            keyword, f, _ = fields(line)
            if keyword == 'empty' and f.get('kind') == kind:
                following += 1
                continue
            if keyword != kind:
                continue
            index = int(f['index']) if 'index' in f else following
            if index < following:
                raise ManifestError('%s %s: index=%d is taken' % (kind, f['name'], index))
            if not re.match(r'^[A-Za-z_][A-Za-z0-9_]*$', f['name']) or f['name'] in seen:
                raise ManifestError('%s %s: not a name the code can use, or a name used twice' % (kind, f['name']))
            seen.add(f['name'])
            out.append((kind, f['name'], index))
            following = index + 1
    return out


def names(assets, header):
    indices = asset_indices(assets)
    lines = ['// Written by src/game/assets/generate.py names from the manifests: the index of every object, sprite,',
             '// font, sound, path and room, as the asset writer numbers them, for the game\'s code; and the same as a',
             '// table, which the tests compare with the loaded block.',
             '#pragma once', '', '#include <cstdint>', '', 'namespace nebula {', '']
    lines += ['inline constexpr int32_t %s = %d;' % (name, index) for _, name, index in indices]
    lines += ['', 'struct AssetIndex {', '    const char* kind;  // "object", "sprite", "font", "sound", "path", "room"',
              '    const char* name;', '    int32_t index;', '};', 'inline constexpr AssetIndex kAssetIndices[] = {']
    lines += ['    {"%s", "%s", %d},' % entry for entry in indices]
    lines += ['};', '', '}  // namespace nebula', '']
    text = '\n'.join(lines)
    try:
        with open(header) as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(header)), exist_ok=True)
    with open(header, 'w') as f:
        f.write(text)


def embed(block, out):
    import hashlib
    with open(block, 'rb') as f:
        digest = hashlib.sha1(f.read()).hexdigest()
    path = os.path.abspath(block).replace('\\', '/').replace('"', '\\"')
    text = ('/* Written by generate.py embed: the asset block in a writable section. */\n'
            '__asm__(".section .data.nebula_block,\\"aw\\",@progbits\\n"\n'
            '        ".balign 16\\n.globl nebula_block_start\\nnebula_block_start:\\n"\n'
            '        ".incbin \\"%s\\"\\n.globl nebula_block_end\\nnebula_block_end:\\n"\n'
            '        ".byte 0\\n.text\\n");\n'
            'const char nebula_block_sha1[] = "%s";\n') % (path, digest)
    with open(out, 'w') as f:
        f.write(text)


def main(argv):
    try:
        if len(argv) == 4 and argv[1] == 'media':
            media(argv[2], argv[3])
        elif len(argv) == 4 and argv[1] == 'embed':
            embed(argv[2], argv[3])
        elif len(argv) == 4 and argv[1] == 'names':
            names(argv[2], argv[3])
        elif len(argv) >= 5 and argv[1] == 'link':
            link(argv[2], argv[3], argv[4], argv[5:])
        else:
            sys.stderr.write(__doc__)
            return 2
    except (ManifestError, KeyError, subprocess.CalledProcessError, OSError) as e:
        sys.stderr.write('generate.py: %s\n' % e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
