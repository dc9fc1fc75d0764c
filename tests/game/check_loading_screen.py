#!/usr/bin/env python3
"""Runs a Nebula Raid program on an Xvfb of its own with Mesa's software renderer, reads its window back from
the server's screen file and checks the Loading screen of rm_init: a black frame with "Loading..." in white,
centred at (512, 374), whose lit-pixel box equals PIL's measure of the text in fnt_big's face and size
(DejaVu Sans Mono, 14 pixels, FreeType's layout) within 2 pixels.

Usage: check_loading_screen.py <screenshot.png> <program> [arguments...]
    Writes the window's picture to screenshot.png for a person to look at.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
CROP = os.path.join(HERE, '..', 'Files', 'Graphics', 'xvfb_screen_crop.py')
FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf'
TITLE = 'Nebula Raid'
W, H = 1024, 768


def expected_box():
    """The screen box of the text's lit pixels, as the draw event places it: centred on x = 512, its line
    (ascent + descent high) centred on y = 374."""
    font = ImageFont.truetype(FONT, 14, layout_engine=ImageFont.Layout.BASIC)
    ascent, descent = font.getmetrics()
    width = font.getlength('Loading...')
    image = Image.new('L', (int(width) + 8, ascent + descent + 8))
    from PIL import ImageDraw
    ImageDraw.Draw(image).text((0, 0), 'Loading...', fill=255, font=font)
    x0, y0, x1, y1 = image.point(lambda v: 255 if v > 64 else 0).getbbox()
    left, top = 512 - width / 2, 374 - (ascent + descent) / 2
    return left + x0, top + y0, left + x1, top + y1


def window_corner(env):
    info = subprocess.run(['xwininfo', '-name', TITLE], env=env, capture_output=True, text=True).stdout
    if 'IsViewable' not in info:
        return None
    value = lambda key: int(info.split(key)[1].split()[0])
    return value('Absolute upper-left X:'), value('Absolute upper-left Y:')


def main(shot, program, args):
    tmp = tempfile.mkdtemp(prefix='nebula-loading-')
    xvfb = game = None
    try:
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_fd), '-screen', '0', '1280x1024x24', '-fbdir', tmp,
                                 '-nolisten', 'tcp'], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        os.close(write_fd)
        display = os.read(read_fd, 16).decode().strip()
        env = dict(os.environ, DISPLAY=':' + display, LIBGL_ALWAYS_SOFTWARE='1', ALSOFT_DRIVERS='null',
                   XDG_DATA_HOME=os.path.join(tmp, 'data'))
        game = subprocess.Popen([program, '-inawindow'] + args, env=env, stdout=open(os.path.join(tmp, 'log'), 'w'),
                                stderr=subprocess.STDOUT)
        corner, deadline = None, time.time() + 100  # a loaded machine starts slowly
        while corner is None and time.time() < deadline and game.poll() is None:
            time.sleep(0.1)
            corner = window_corner(env)
        if corner is None:
            print('no window titled %r; the program said:\n%s' % (TITLE, open(os.path.join(tmp, 'log')).read()[-3000:]))
            return 1
        subprocess.run(['xdotool', 'mousemove', '1279', '1023'], env=env, check=False)
        time.sleep(2.0)  # some frames after the pointer left the window
        raw = subprocess.run([sys.executable, CROP, os.path.join(tmp, 'Xvfb_screen0'), str(corner[0]), str(corner[1]),
                              str(W), str(H)], capture_output=True, check=True).stdout
        picture = Image.frombytes('RGB', (W, H), raw)
        picture.save(shot)
        grey = picture.convert('L')
        lit = grey.point(lambda v: 255 if v > 64 else 0).getbbox()
        bright = [v for v in grey.getdata() if v > 64]
        faults = []
        want = expected_box()
        if lit is None:
            faults.append('nothing lit in the window')
        else:
            for name, got, expected in zip(('left', 'top', 'right', 'bottom'), lit, want):
                if abs(got - expected) > 2:
                    faults.append('%s edge %d, PIL says %.1f' % (name, got, expected))
        colours = {c for c in picture.getdata()}
        if any(r != g or g != b for r, g, b in colours):
            faults.append('a pixel that is neither black, white nor grey')
        if len(bright) > 2000:
            faults.append('%d lit pixels: more than the text' % len(bright))
        print('lit box %r, PIL measure (%.1f, %.1f, %.1f, %.1f): %s' % ((lit,) + want + ('; '.join(faults) or 'equal',)))
        return 1 if faults else 0
    finally:
        for p in (game, xvfb):
            if p is not None and p.poll() is None:
                p.send_signal(signal.SIGKILL)
                p.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
