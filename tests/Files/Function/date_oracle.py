#!/usr/bin/env python3
"""The date oracle of the date built-in tests, under the TZ (and LC_ALL) the
test sets in its environment.

  date_oracle.py local|utc   lines "Y M D h m s"
    the fields made a time as mktime (local, daylight saving left to the
    system) or calendar.timegm (utc) makes it; "invalid" for a time before
    1970; else the datetime value (t + 0.5) / 86400 + 25569 as float.hex, the
    fields datetime gives for that time (local, or UTC): year month day hour
    minute second weekday (0 Sunday) day-of-year (from 1), the month's days,
    1 for a leap year, and the values of the time's UTC fields with one field
    moved by +1 and by -1 (years, months, weeks, days, hours, minutes,
    seconds), normalised as timegm normalises them.
  date_oracle.py strftime   lines "<t> <format>"
    time.strftime of the local time t in the environment's locale, as hex.
"""
import calendar
import datetime
import locale
import sys
import time


def value(t):
    return ((t + 0.5) / 86400 + 25569).hex()


def timegm(y, mo, d, h, mi, s):
    # calendar.timegm takes months 1-12 only; the C timegm carries them into years.
    y += (mo - 1) // 12
    mo = (mo - 1) % 12 + 1
    return calendar.timegm((y, mo, 1, 0, 0, 0)) + (d - 1) * 86400 + h * 3600 + mi * 60 + s


def fields(mode, line):
    y, mo, d, h, mi, s = map(int, line.split())
    if mode == "local":
        t = int(time.mktime((y, mo, d, h, mi, s, 0, 0, -1)))
    else:
        t = timegm(y, mo, d, h, mi, s)
    if t < 0:
        return "invalid"
    zone = None if mode == "local" else datetime.timezone.utc
    dt = datetime.datetime.fromtimestamp(t, zone)
    out = [value(t), dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, (dt.weekday() + 1) % 7,
           dt.timetuple().tm_yday, calendar.monthrange(dt.year, dt.month)[1], int(calendar.isleap(dt.year))]
    u = datetime.datetime.fromtimestamp(t, datetime.timezone.utc)
    base = [u.year, u.month, u.day, u.hour, u.minute, u.second]
    for n in (1, -1):
        for field, step in ((0, 1), (1, 1), (2, 7), (2, 1), (3, 1), (4, 1), (5, 1)):
            moved = list(base)
            moved[field] += n * step
            out.append(value(timegm(*moved)))
    return " ".join(str(x) for x in out)


def main():
    mode = sys.argv[1]
    if mode == "strftime":
        locale.setlocale(locale.LC_ALL, "")
        for line in sys.stdin:
            t, fmt = line.split()
            print(time.strftime(fmt, time.localtime(int(t))).encode().hex() or "-")
        return
    for line in sys.stdin:
        print(fields(mode, line))


main()
