#!/usr/bin/env python3
"""Runs a Nebula Raid program without the store on an Xvfb of its own with Mesa's software renderer and plays
it with real X key events from xdotool: past the splash screen's warning, to the main menu's "Settings", to
"Keyboard controls" (moving down with the keypad's 2 as KP_Down, the down arrow while Num Lock is off), then
on "Move left": confirm, "a" (bound: the row shows "<A>"), confirm, the keypad's 5 (refused: the row still
asks for a key ten steps later), "a" (the row's own key: the capture ends), and Escape, which leaves the
screen and saves. The save file, as the independent reader save_text.py decodes it, must then hold 65 for
"key_left" and still 90 for "key_shoot".

The screen wobble is turned off through a save file written before the start. Each step waits for what the
screen shows, read from the server's screen file: a text's lit box against PIL's measure (text_box.py)
within 2 pixels, or a highlighted item's lit pixels against PIL's count. A key is held for two steps (the
main controller's frame round the screen changes its hue every step), well short of the menus' repeat, and
a press that the screen did not take (one made before it handed over the input) is made again; the server
repeats no key (its auto-repeat delay is ten minutes). The waits give up after a minute and a half each, as
a fault, and the last picture is written as controls_run_fault.png.

Usage: check_controls_run.py <program> [<screenshot folder>]
"""
import glob
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no cache left in the source tree
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)
from check_loading_screen import copy_without_store, warning_faults, window_corner, without_frame, W, H  # noqa: E402
from PIL import Image, ImageDraw, ImageFont  # noqa: E402

import text_box  # noqa: E402

NORMAL = 12  # fnt_normal's size
# The keypad's 2 by its first symbol, which reads as the down arrow while Num Lock is off: under this Xvfb's
# keyboard map the arrow keys' own X key codes do not reach the program as arrows.
DOWN = 'KP_Down'
WAIT = 90


class Fault(Exception):
    pass


def measure(text, scale, x, y, align):
    width = ImageFont.truetype(text_box.FONT, NORMAL, layout_engine=ImageFont.Layout.BASIC).getlength(text) * scale
    cx = {'left': x + width / 2, 'right': x - width / 2, 'center': x}[align]
    return text_box.box(text, NORMAL, scale, cx, y)


def lit_band(picture, y, half, columns, align):
    """The lit box of the band y - half .. y + half within the columns (inclusive), kept on the text's side of
    the middle for aligned text; None when nothing is lit. Columns near the text keep the stars of the
    background out of it."""
    x0, x1 = max(1, int(columns[0])), min(899, int(columns[1]))  # short of the input hints in the corner
    if align == 'left':
        x0 = max(x0, W // 2)
    if align == 'right':
        x1 = min(x1, W // 2 - 1)
    band = picture.crop((x0, y - half, x1 + 1, y + half)).convert('L').point(lambda v: 255 if v > text_box.LIT else 0)
    lit = band.getbbox()
    return None if lit is None else (lit[0] + x0, lit[1] + y - half, lit[2] + x0, lit[3] + y - half)


def shows(picture, text, scale, x, y, align='center', tolerance=2):
    """The text's lit box is where PIL puts the text, within tolerance pixels."""
    box = measure(text, scale, x, y, align)
    lit = lit_band(picture, y, int(NORMAL * scale * 0.75 + 1), (box[0] - 12, box[2] + 12), align)
    return lit is not None and all(abs(a - b) <= tolerance for a, b in zip(lit, box))


def lit_pixels(text):
    """The number of lit pixels of the text drawn by PIL at scale 1."""
    font = ImageFont.truetype(text_box.FONT, NORMAL, layout_engine=ImageFont.Layout.BASIC)
    ascent, descent = font.getmetrics()
    image = Image.new('L', (int(font.getlength(text)) + 8, ascent + descent + 8))
    ImageDraw.Draw(image).text((0, 0), text, fill=255, font=font)
    return sum(1 for v in image.getdata() if v > text_box.LIT)


def growing(picture, text, x, y, align='center', factor=1.3):
    """The highlighted text has grown to factor times its size at scale 1 or more: its lit pixels, in the band
    of the text at scale 2 (short of a neighbour at scale 3) and the columns of the text at scale 3, are
    factor squared times as many as PIL's text has at scale 1. A star or two of the background, or the
    text turned a little, changes that count by a few pixels only."""
    large = measure(text, 3, x, y, align)
    x0, x1 = max(1, int(large[0]) - 4), min(899, int(large[2]) + 4)
    half = int(NORMAL * 2 * 0.75 + 1)
    band = picture.crop((x0, y - half, x1 + 1, y + half)).convert('L')
    return sum(1 for v in band.getdata() if v > text_box.LIT) >= lit_pixels(text) * factor * factor


class Game:
    def __init__(self, env, tmp, shots):
        self.env, self.tmp, self.shots, self.last, self.corner = env, tmp, shots, None, None

    def screen(self):
        """The server's screen file's header fields (pixels' start, stride, byte order) and the file, once the
        window shows; None before."""
        if self.corner is None:
            self.corner = window_corner(self.env)
            if self.corner is None:
                return None
        f = open(os.path.join(self.tmp, 'Xvfb_screen0'), 'rb')
        fields = struct.unpack('>25I', f.read(100))
        header, width, height, order, bits, stride, colours = (fields[0], fields[4], fields[5], fields[7],
                                                                 fields[11], fields[12], fields[19])
        x, y = self.corner
        if bits != 32 or x + W > width or y + H > height:
            f.close()
            return None
        return f, header + colours * 12, width, height, order, stride

    def picture(self):
        """The window's pixels, read at once from the screen file."""
        screen = self.screen()
        if screen is None:
            return None
        f, start, width, height, order, stride = screen
        with f:
            f.seek(start)
            data = f.read(stride * height)
        x, y = self.corner
        p = Image.frombuffer('RGB', (width, height), data, 'raw', 'BGRX' if order == 0 else 'XRGB', stride,
                             1).crop((x, y, x + W, y + H))
        self.last = p
        return p

    def frame_colour(self):
        """The four bytes of the main controller's frame at the middle of the window's top edge: its hue moves
        every step."""
        screen = self.screen()
        if screen is None:
            return None
        f, start, _, _, _, stride = screen
        with f:
            x, y = self.corner
            f.seek(start + y * stride + (x + W // 2) * 4)
            return f.read(4)

    def save_last(self):
        if self.last is not None and self.shots:
            self.last.save(os.path.join(self.shots, 'controls_run_fault.png'))

    def wait(self, what, condition):
        deadline = time.time() + WAIT
        while time.time() < deadline:
            p = self.picture()
            if p is not None and condition(p):
                return p
            time.sleep(0.05)
        self.save_last()
        raise Fault("waited %d s for " % WAIT + what)

    def wait_text(self, text, scale, x, y, align='center'):
        return self.wait('%r at scale %g at (%d, %d)' % (text, scale, x, y),
                         lambda p: shows(without_frame(p), text, scale, x, y, align))

    def steps(self, n):
        """Waits until the frame's hue has changed n times: n steps or more have run."""
        colour, seen, deadline = self.frame_colour(), 0, time.time() + WAIT
        while seen < n:
            if time.time() > deadline:
                raise Fault('the game ran no step for %d s' % WAIT)
            now = self.frame_colour()
            if now != colour:
                colour, seen = now, seen + 1
            else:
                time.sleep(0.002)

    def press(self, key):
        subprocess.run(['xdotool', 'keydown', key], env=self.env, check=True)
        self.steps(2)  # held well short of the menus' first repeat, 30 steps on
        subprocess.run(['xdotool', 'keyup', key], env=self.env, check=True)
        self.steps(2)

    def press_until(self, key, what, condition):
        """Presses key until the condition holds, at most five times: a press made while the screen before had
        not yet handed over the input is lost, and shows as the condition not holding within 20 steps."""
        for _ in range(5):
            self.press(key)
            for _ in range(20):
                p = self.picture()
                if p is not None and condition(without_frame(p)):
                    return p
                self.steps(1)
        self.save_last()
        raise Fault('five presses of %s did not bring %s' % (key, what))


def play(game):
    game.wait('the photosensitivity warning', lambda p: not warning_faults(without_frame(p)))
    # The main menu's items sway, a few pixels off their places and turned a little: a looser measure there,
    # and "Settings" taken as highlighted once twice its size.
    # Z takes the warning away; the splash screen after it cannot be skipped and hands over to the main menu
    # 160 steps on, so the menu is waited for (by the clock) rather than pressed for: a press landing on the
    # menu's first step would choose its first item.
    game.press_until('z', 'the warning gone', lambda p: bool(warning_faults(p)))
    game.wait('the main menu', lambda p: shows(without_frame(p), 'Settings', 1, 512, 336, tolerance=6))
    game.press_until(DOWN, '"Settings" highlighted', lambda p: growing(p, 'Settings', 512, 336, factor=2))
    game.press_until('z', 'the settings menu', lambda p: shows(p, 'Keyboard controls', 1, 512, 480))
    for i, item in enumerate(['Audio settings', 'Screen settings', 'Other settings', 'Keyboard controls']):
        game.press_until(DOWN, '"%s" highlighted' % item, lambda p, i=i, item=item: growing(p, item, 512, 336 + 48 * i))
    game.press_until('z', 'the keyboard controls', lambda p: shows(p, 'Move left:', 1, 504, 336, 'right'))
    game.press_until(DOWN, '"Move left" highlighted', lambda p: growing(p, 'Move left:', 504, 336, 'right'))
    game.wait_text('<Left>', 2, 520, 336, 'left')
    game.press_until('z', 'the capture', lambda p: shows(p, '<Press a key>', 2, 512, 336))
    game.press_until('a', 'A bound', lambda p: shows(p, '<A>', 2, 520, 336, 'left'))
    game.wait_text('Move left:', 2, 504, 336, 'right')
    game.press_until('z', 'the capture', lambda p: shows(p, '<Press a key>', 2, 512, 336))
    game.press('KP_5')
    game.steps(10)
    picture = game.wait_text('<Press a key>', 2, 512, 336)  # still waiting: refused
    if game.shots:
        picture.save(os.path.join(game.shots, 'controls_run_refused.png'))
    game.press_until('a', 'the capture ended by its own key', lambda p: shows(p, '<A>', 2, 520, 336, 'left'))
    game.press_until('Escape', 'the settings menu again', lambda p: shows(p, 'Keyboard controls', 2, 512, 480))


def main(program, shots):
    tmp = tempfile.mkdtemp(prefix='nebula-controls-run-')
    xvfb = process = None
    try:
        folder = os.path.join(tmp, 'program')
        os.makedirs(folder)
        program = copy_without_store(program, folder)
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_fd), '-screen', '0', '%dx%dx24' % (W, H), '-nocursor',
                                 '-fbdir', tmp, '-nolisten', 'tcp', '-ardelay', '600000'], pass_fds=(write_fd,),
                                stderr=subprocess.DEVNULL)
        os.close(write_fd)
        display = os.read(read_fd, 16).decode().strip()
        data = os.path.join(tmp, 'data')
        env = dict(os.environ, DISPLAY=':' + display, LIBGL_ALWAYS_SOFTWARE='1', ALSOFT_DRIVERS='null',
                   XDG_DATA_HOME=data, QUILL_STORE_DB=os.path.join(tmp, 'store.db'))
        # A save that turns the screen wobble off, so that the texts stand level for the measure; every other
        # setting and binding keeps its start value.
        save = os.path.join(data, 'Nebula Raid', 'nebularaid.dat')
        os.makedirs(os.path.dirname(save))
        subprocess.run([sys.executable, os.path.join(os.path.dirname(HERE), 'setup', 'save_text.py'), 'write', save,
                        'wobble=0'], check=True)
        log = os.path.join(tmp, 'log')
        process = subprocess.Popen([program, '-inawindow'], env=env, stdout=open(log, 'w'), stderr=subprocess.STDOUT)
        game = Game(env, tmp, shots)
        faults = []
        try:
            game.wait('the window', lambda p: True)
            subprocess.run(['xdotool', 'mousemove', str(W - 1), str(H - 1)], env=env, check=False)
            play(game)
        except Fault as e:
            faults.append(str(e))
        if not faults:
            saves = glob.glob(os.path.join(data, '*', 'nebularaid.dat'))
            if len(saves) != 1:
                faults.append('save files found: %r' % saves)
            else:
                decoded = subprocess.run([sys.executable, os.path.join(os.path.dirname(HERE), 'setup', 'save_text.py'),
                                          'decode', saves[0]], capture_output=True, text=True)
                values = dict((line.split('\t')[0], line.split('\t')[-1]) for line in decoded.stdout.splitlines())
                print('key_left %s, key_shoot %s' % (values.get('key_left'), values.get('key_shoot')))
                if decoded.returncode != 0 or float(values.get('key_left', 'nan')) != 65:
                    faults.append('the save file holds key_left %r, not 65 (reader exit %d)' %
                                  (values.get('key_left'), decoded.returncode))
                if float(values.get('key_shoot', 'nan')) != 90:
                    faults.append('key_shoot became %r' % values.get('key_shoot'))
        if faults:
            print('faults: ' + '; '.join(faults))
            print('the program said:\n' + open(log, errors='replace').read()[-3000:])
        return 1 if faults else 0
    finally:
        for p in (process, xvfb):
            if p is not None and p.poll() is None:
                p.send_signal(signal.SIGKILL)
                p.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None))
