#!/usr/bin/env python3
"""Runs a Nebula Raid program without the store on an Xvfb of its own with Mesa's software renderer, playing
back the input of write_menu_playback.py: through the start-up, past the splash screen's warning with Z, and
on the main menu Up, Z, Left, Z to "Save & Quit" and "Yes". The program must exit 0 by itself, and the save
file it writes at game end, "nebularaid.dat", must hold the 95 entries of the game's save map, as the
independent reader save_text.py decodes them.

Usage: check_menu_run.py <program>
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no cache left in the source tree
sys.path.insert(0, os.path.dirname(HERE))
from check_loading_screen import copy_without_store, W, H  # noqa: E402

ENTRIES = 95


def main(program):
    tmp = tempfile.mkdtemp(prefix='nebula-menu-run-')
    xvfb = game = None
    try:
        folder = os.path.join(tmp, 'program')
        os.makedirs(folder)
        program = copy_without_store(program, folder)
        recording = os.path.join(tmp, 'menu.rec')
        subprocess.run([sys.executable, os.path.join(HERE, 'write_menu_playback.py'), recording], check=True,
                       stdout=subprocess.DEVNULL)
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_fd), '-screen', '0', '%dx%dx24' % (W, H), '-nocursor',
                                 '-nolisten', 'tcp'], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        os.close(write_fd)
        display = os.read(read_fd, 16).decode().strip()
        data = os.path.join(tmp, 'data')
        env = dict(os.environ, DISPLAY=':' + display, LIBGL_ALWAYS_SOFTWARE='1', ALSOFT_DRIVERS='null',
                   XDG_DATA_HOME=data, QUILL_STORE_DB=os.path.join(tmp, 'store.db'))
        log = os.path.join(tmp, 'log')
        game = subprocess.Popen([program, '-inawindow', '-playback', recording], env=env, stdout=open(log, 'w'),
                                stderr=subprocess.STDOUT)
        faults = []
        try:
            code = game.wait(timeout=180)
        except subprocess.TimeoutExpired:
            code = None
            faults.append('the program was still running after three minutes')
        if code is not None and code != 0:
            faults.append('the program exited %d' % code)
        saves = glob.glob(os.path.join(data, '*', 'nebularaid.dat'))
        if len(saves) != 1:
            faults.append('save files found: %r' % saves)
        else:
            decoded = subprocess.run([sys.executable, os.path.join(os.path.dirname(HERE), 'setup', 'save_text.py'),
                                      'decode', saves[0]], capture_output=True, text=True)
            entries = decoded.stdout.splitlines()
            print('%s: %d entries' % (saves[0][len(data):], len(entries)))
            if decoded.returncode != 0 or len(entries) != ENTRIES:
                faults.append('the save file holds %d entries, not %d (reader exit %d)' %
                              (len(entries), ENTRIES, decoded.returncode))
        print('exit code %r' % code)
        if faults:
            print('faults: ' + '; '.join(faults))
            print('the program said:\n' + open(log, errors='replace').read()[-3000:])
        return 1 if faults else 0
    finally:
        for p in (game, xvfb):
            if p is not None and p.poll() is None:
                p.send_signal(signal.SIGKILL)
                p.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
