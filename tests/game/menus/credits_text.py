#!/usr/bin/env python3
"""Checks the credits' text as the game built it: lines separated by CR LF with a break after the last, the
layout's 70 lines, its headings at their lines, blank lines where the layout has none, the version on line
5 and the notice's year text on line 9.

Usage: credits_text.py <file holding the text> <expected year text>
Prints "ok", or what differs (and exits 1).
"""
import sys

HEADINGS = {13: 'GAME BY', 20: 'PUBLISHED BY', 26: 'MUSIC BY', 32: 'SOUND EFFECTS', 38: 'LINUX SUPPORT',
            44: 'SPECIAL THANKS TO'}
BLANK = [1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 17, 18, 19, 21, 23, 24, 25, 27, 29, 30, 31, 33, 35, 36, 37, 39, 41,
         42, 43, 45, 53]
FILLED = [15, 16, 22, 28, 34, 40] + list(range(46, 53)) + list(range(54, 71))


def main(path, year):
    raw = open(path, 'rb').read().decode('utf-8')
    problems = []
    if not raw.endswith('\r\n'):
        problems.append('no final break')
    if raw.replace('\r\n', '').count('\n') or raw.replace('\r\n', '').count('\r'):
        problems.append('a break other than CR LF')
    lines = raw[:-2].split('\r\n') if raw.endswith('\r\n') else raw.split('\r\n')
    if len(lines) != 70:
        problems.append('%d lines' % len(lines))
    line = lambda n: lines[n - 1] if n <= len(lines) else None
    headings = [n for n in range(1, len(lines) + 1) if line(n) and line(n).isupper() and line(n) in HEADINGS.values()]
    if headings != sorted(HEADINGS):
        problems.append('headings at %s' % headings)
    for n, text in HEADINGS.items():
        if line(n) != text:
            problems.append('line %d: %r' % (n, line(n)))
    for n in BLANK:
        if line(n) != '':
            problems.append('line %d not blank: %r' % (n, line(n)))
    for n in FILLED:
        if not line(n):
            problems.append('line %d blank' % n)
    if line(5) != 'Version 1.7.0.0':
        problems.append('line 5: %r' % line(5))
    notice = line(9) or ''
    if (' %s ' % year) not in notice:
        problems.append('line 9 lacks the year text %r: %r' % (year, notice))
    if line(70) != line(40):
        problems.append('line 70 %r is not line 40 %r' % (line(70), line(40)))
    print('\n'.join(problems) if problems else 'ok')
    sys.exit(1 if problems else 0)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
