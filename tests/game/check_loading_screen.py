#!/usr/bin/env python3
"""Runs a Nebula Raid program without the store on an Xvfb of its own (1024 x 768, the game's size, so that
its full-screen window shows the room pixel for pixel) with Mesa's software renderer, reads the window back
from the server's screen file and checks the start-up:

  - rm_init's Loading screen, two seconds after the window appears: a black frame with "Loading..." in white,
    centred at (512, 374), whose lit-pixel box equals PIL's measure of the text in fnt_big's face and size
    (DejaVu Sans Mono, 14 pixels, FreeType's layout) within 2 pixels;
  - that it lasts while the start-up waits for the store (300 steps at 60 a second: about five seconds);
  - then the splash room's photosensitivity warning on its black cover (which hides the star field):
    "WARNING" at scale 2 centred at (512, 208), whose lit box equals PIL's measure of the text in fnt_big's
    face at twice its size within 2 pixels, and the rest of the warning's texts below it, all in white;
  - on both, the main controller's one-pixel frame round the GUI layer, in one colour of full saturation and
    value (its running hue); the checks above look inside it.

The program runs from a copy of its folder without the store library (steam_api.so), so the store is
absent as on a machine without it; its save area and store data go to a temporary folder.

Usage: check_loading_screen.py <screenshot.png> <program> [arguments...]
    Writes the Loading screen to screenshot.png and the warning to screenshot_warning.png for a person to
    look at.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFont

FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf'
TITLE = 'Nebula Raid'
W, H = 1024, 768
STORE_LIBRARY = 'steam_api.so'
LIT = 64  # a grey level above which a pixel is lit


def expected_box(text='Loading...', cy=374, scale=1):
    """The screen box of the text's lit pixels, as the draw event places it: centred on x = 512, its line
    (ascent + descent high) centred on y = cy, drawn at scale about that point."""
    font = ImageFont.truetype(FONT, 14, layout_engine=ImageFont.Layout.BASIC)
    ascent, descent = font.getmetrics()
    width = font.getlength(text)
    image = Image.new('L', (int(width) + 8, ascent + descent + 8))
    ImageDraw.Draw(image).text((0, 0), text, fill=255, font=font)
    x0, y0, x1, y1 = image.point(lambda v: 255 if v > LIT else 0).getbbox()
    left, top = 512 - width * scale / 2, cy - (ascent + descent) * scale / 2
    return left + x0 * scale, top + y0 * scale, left + x1 * scale, top + y1 * scale


def window_corner(env):
    info = subprocess.run(['xwininfo', '-name', TITLE], env=env, capture_output=True, text=True).stdout
    if 'IsViewable' not in info:
        return None
    value = lambda key: int(info.split(key)[1].split()[0])
    return value('Absolute upper-left X:'), value('Absolute upper-left Y:')


def copy_without_store(program, folder):
    """The program and what lies beside it that a run reads (the data file, the music, the extension
    libraries), but not the store library. Returns the copy's path."""
    beside = os.path.dirname(os.path.abspath(program))
    for name in os.listdir(beside):
        path = os.path.join(beside, name)
        wanted = name == os.path.basename(program) or name == 'data.win' or name.endswith(('.ogg', '.so'))
        if wanted and name != STORE_LIBRARY and os.path.isfile(path):
            shutil.copy2(path, os.path.join(folder, name))
    return os.path.join(folder, os.path.basename(program))


def grab(env, tmp):
    """The window's W x H pixels from the server's screen file (an XWD image of 32-bit pixels), read here at
    once: a picture of one moment, and quick enough to watch the screen change."""
    corner = window_corner(env)
    if corner is None:
        return None
    with open(os.path.join(tmp, 'Xvfb_screen0'), 'rb') as f:
        data = f.read()
    fields = struct.unpack('>25I', data[:100])
    header, width, height, order, bits, stride, colours = (fields[0], fields[4], fields[5], fields[7], fields[11],
                                                             fields[12], fields[19])
    x, y = corner
    if bits != 32 or x + W > width or y + H > height:
        return None
    start = header + colours * 12
    screen = Image.frombuffer('RGB', (width, height), data[start:start + stride * height], 'raw',
                              'BGRX' if order == 0 else 'XRGB', stride, 1)
    return screen.crop((x, y, x + W, y + H))


def grab_whole(env, tmp, tries=20):
    """A picture of one whole frame: the screen file read until two reads in a row agree, so that a read made
    while the server was writing the window (the top rows of one frame over the bottom rows of the next)
    is not taken. The frame's hue moves every step, so a torn read shows as a frame of two colours."""
    last = grab(env, tmp)
    for _ in range(tries):
        if last is None:
            return None
        now = grab(env, tmp)
        if now is not None and now.tobytes() == last.tobytes():
            return now
        last = now
    return last


def frame_faults(picture, name):
    """The GUI frame: the middle of each edge in a colour of full saturation and value, all four within two
    steps of the hue (a picture read while the window is updated can hold the next frame's bottom rows)."""
    pixels = picture.load()
    colours = [pixels[W // 2, 0], pixels[0, H // 2], pixels[W - 1, H // 2], pixels[W // 2, H - 1]]
    faults = []
    if any(max(c) < 250 or min(c) > 5 for c in colours):
        faults.append('%s: a frame pixel of no full hue among %r' % (name, colours))
    elif any(max(abs(a - b) for a, b in zip(c, colours[0])) > 12 for c in colours):
        faults.append('%s: the frame is not one colour: %r' % (name, colours))
    print('%s frame: %r' % (name, colours[0]))
    return faults


def without_frame(picture):
    """The picture with the GUI frame's one-pixel border blacked out."""
    inner = picture.copy()
    ImageDraw.Draw(inner).rectangle([0, 0, W - 1, H - 1], outline=(0, 0, 0))
    return inner


def lit_box(picture):
    return picture.convert('L').point(lambda v: 255 if v > LIT else 0).getbbox()


def loading_faults(picture):
    grey = picture.convert('L')
    lit = lit_box(picture)
    bright = [v for v in grey.getdata() if v > LIT]
    faults = []
    want = expected_box()
    if lit is None:
        faults.append('nothing lit in the window')
    else:
        for name, got, expected in zip(('left', 'top', 'right', 'bottom'), lit, want):
            if abs(got - expected) > 2:
                faults.append('%s edge %d, PIL says %.1f' % (name, got, expected))
    if any(r != g or g != b for r, g, b in set(picture.getdata())):
        faults.append('a pixel that is neither black, white nor grey')
    if len(bright) > 2000:
        faults.append('%d lit pixels: more than the text' % len(bright))
    print('Loading screen: lit box %r, PIL measure (%.1f, %.1f, %.1f, %.1f): %s' %
          ((lit,) + want + ('; '.join(faults) or 'equal',)))
    return faults


def is_loading(picture):
    lit = lit_box(picture)
    want = expected_box()
    return lit is not None and all(abs(got - expected) <= 2 for got, expected in zip(lit, want))


def warning_faults(picture):
    """The warning: "WARNING" at its place and size, more text below it, and nothing but white and grey."""
    faults = []
    band = picture.crop((0, 180, W, 236))
    lit = lit_box(band)
    want = expected_box('WARNING', 208 - 180, 2)
    if lit is None:
        faults.append('no "WARNING"')
    else:
        for name, got, expected in zip(('left', 'top', 'right', 'bottom'), lit, want):
            if abs(got - expected) > 2:
                faults.append('"WARNING": %s edge %d, PIL says %.1f' % (name, got, expected))
    below = lit_box(picture.crop((0, 360, W, 680)))
    if below is None or below[3] - below[1] < 200:
        faults.append('the warning\'s texts below the title are missing: %r' % (below,))
    if any(r != g or g != b for r, g, b in set(picture.getdata())):
        faults.append('a pixel that is neither black, white nor grey')
    print('warning: "WARNING" lit box %r, PIL measure (%.1f, %.1f, %.1f, %.1f) in its band; texts below in %r: %s' %
          ((lit,) + want + (below, '; '.join(faults) or 'as the warning')))
    return faults


def main(shot, program, args):
    tmp = tempfile.mkdtemp(prefix='nebula-loading-')
    xvfb = game = None
    try:
        folder = os.path.join(tmp, 'program')
        os.makedirs(folder)
        program = copy_without_store(program, folder)
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_fd), '-screen', '0', '%dx%dx24' % (W, H), '-nocursor',
                                 '-fbdir', tmp, '-nolisten', 'tcp'], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        os.close(write_fd)
        display = os.read(read_fd, 16).decode().strip()
        env = dict(os.environ, DISPLAY=':' + display, LIBGL_ALWAYS_SOFTWARE='1', ALSOFT_DRIVERS='null',
                   XDG_DATA_HOME=os.path.join(tmp, 'data'), QUILL_STORE_DB=os.path.join(tmp, 'store.db'))
        game = subprocess.Popen([program, '-inawindow'] + args, env=env, stdout=open(os.path.join(tmp, 'log'), 'w'),
                                stderr=subprocess.STDOUT)
        corner, deadline = None, time.time() + 100  # a loaded machine starts slowly
        while corner is None and time.time() < deadline and game.poll() is None:
            time.sleep(0.1)
            corner = window_corner(env)
        if corner is None:
            print('no window titled %r; the program said:\n%s' % (TITLE, open(os.path.join(tmp, 'log')).read()[-3000:]))
            return 1
        shown = time.time()
        subprocess.run(['xdotool', 'mousemove', str(W - 1), str(H - 1)], env=env, check=False)
        # Pictures a fifth of a second apart, each with its time since the window appeared: the Loading
        # screen from a second on, until the start-up gives the store up (300 steps, at most 60 a second)
        # and the splash room shows, then the splash room's warning a second later.
        faults, loading, splash_at, splash = [], None, None, None
        while time.time() < shown + 120 and game.poll() is None:
            at = time.time() - shown
            shown_picture = grab_whole(env, tmp)
            picture = without_frame(shown_picture) if shown_picture is not None else None
            if picture is not None and at >= 1.0:
                if is_loading(picture):
                    if loading is None:
                        loading, loading_shown = picture, shown_picture
                elif loading is None:
                    pass  # before the first frame of rm_init
                elif splash_at is None:
                    splash_at = at
                elif at >= splash_at + 1.0:
                    splash, splash_shown = picture, shown_picture
                    break
            time.sleep(0.2)
        if loading is None:
            faults.append('no Loading screen')
            if picture is not None:
                picture.save(shot)
                loading_faults(picture)
        else:
            loading_shown.save(shot)
            faults += loading_faults(loading) + frame_faults(loading_shown, 'Loading screen')
        if splash_at is None:
            faults.append('no splash room two minutes after the window appeared')
        else:
            print('the splash room showed %.1f s after the window appeared' % splash_at)
            if splash_at < 4.0:
                faults.append('the splash room showed after %.1f s, before the store wait of 5 s' % splash_at)
        if splash is None:
            faults.append('the window went away after the start-up')
        else:
            splash_shown.save(os.path.splitext(shot)[0] + '_warning.png')
            faults += warning_faults(splash) + frame_faults(splash_shown, 'warning')
        if faults:
            print('faults: ' + '; '.join(faults))
            print('the program said:\n' + open(os.path.join(tmp, 'log'), errors='replace').read()[-3000:])
        return 1 if faults else 0
    finally:
        for p in (game, xvfb):
            if p is not None and p.poll() is None:
                p.send_signal(signal.SIGKILL)
                p.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
