#!/usr/bin/env python3
"""Generates Nebula Raid's block twice from clean folders and compares the two by sha1sum: data.win and every
generated PNG, WAV and Ogg file must be equal. Prints the time one generation takes and the block's size.

Usage: check_generation.py <generate.py> <assets folder> <quill-assetwriter> <game source>...
"""
import os
import subprocess
import sys
import tempfile
import time


def generate(script, assets, writer, sources, out):
    media = os.path.join(out, 'media')
    os.makedirs(media)
    start = time.time()
    subprocess.run([sys.executable, script, 'media', assets, media], check=True)
    subprocess.run([sys.executable, script, 'link', assets, os.path.join(media, 'media.txt'), media] + sources,
                   check=True)
    subprocess.run([writer, os.path.join(media, 'nebula.txt'), os.path.join(out, 'data.win')], check=True)
    return time.time() - start


def sums(folder):
    files = sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs
                   if f.endswith(('.png', '.wav', '.ogg', '.win')))
    run = subprocess.run(['sha1sum'] + files, cwd=folder, capture_output=True, text=True, check=True)
    return run.stdout


def main(script, assets, writer, sources):
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        seconds = generate(script, assets, writer, sources, a)
        generate(script, assets, writer, sources, b)
        first, second = sums(a), sums(b)
        size = os.path.getsize(os.path.join(a, 'data.win'))
        built = open(os.path.join(a, 'media', 'not_built.txt')).read().count('\n')
        counts = {ext: first.count(ext + '\n') for ext in ('.png', '.wav', '.ogg', '.win')}
    print('one generation: %.1f s; data.win %d bytes; files %r; %d events not built' % (seconds, size, counts, built))
    if first != second:
        print('the two generations differ:\n' + first + '\n' + second)
        return 1
    if not sources:
        print('no game sources given: the generation would build no function')
        return 1
    return 0 if counts['.win'] == 1 and counts['.ogg'] == 10 and counts['.wav'] == 10 and counts['.png'] else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]))
