#!/usr/bin/env python3
"""An independent writer and reader of the game's save text: one line of ds_map text, entries joined by ",",
each a kind digit ("1" real value, "3" string value; the keys are strings), ":", the key's bytes in upper-case
hexadecimal, ":", the value: a string's bytes in hexadecimal, or a real's IEEE-754 double big-endian with
the trailing zero bytes left out (0 is an empty field).

  save_text.py write <file> <entry>...   writes the map text of the entries, each key=real or key:=text
  save_text.py text <entry>...           prints the map text of the entries
  save_text.py raw <file> <text>         writes text as it stands (no line end)
  save_text.py decode <file>             prints each entry of the file's first line as key<TAB>kind<TAB>value,
                                         a real as Python's repr; exit 1 when the line is not such text
  save_text.py cloud <db> <app> <name> <entry>...   puts the map text in the store's cloud_files as name
"""
import sqlite3
import struct
import sys


def real_field(value):
    raw = struct.pack('>d', value)
    while raw and raw[-1] == 0:
        raw = raw[:-1]
    return raw.hex().upper()


def map_text(entries):
    out = []
    for entry in entries:
        if ':=' in entry:
            key, text = entry.split(':=', 1)
            out.append('3:%s:%s' % (key.encode().hex().upper(), text.encode().hex().upper()))
        else:
            key, value = entry.split('=', 1)
            out.append('1:%s:%s' % (key.encode().hex().upper(), real_field(float(value))))
    return ','.join(out)


def decode(line):
    for entry in line.split(','):
        kind, key, value = entry.split(':')
        if kind not in ('1', '3'):
            raise ValueError('kind ' + kind)
        name = bytes.fromhex(key).decode()
        if kind == '1':
            raw = bytes.fromhex(value)
            if len(raw) > 8:
                raise ValueError('field ' + value)
            yield name, kind, repr(struct.unpack('>d', raw + bytes(8 - len(raw)))[0])
        else:
            yield name, kind, bytes.fromhex(value).decode()


def main(argv):
    command = argv[1]
    if command == 'write':
        with open(argv[2], 'w') as f:
            f.write(map_text(argv[3:]))
    elif command == 'text':
        sys.stdout.write(map_text(argv[2:]))
    elif command == 'raw':
        with open(argv[2], 'w') as f:
            f.write(argv[3])
    elif command == 'decode':
        with open(argv[2]) as f:
            line = f.read()
        if '\n' in line or '\r' in line:
            print('line end in the file')
            return 1
        try:
            for name, kind, value in decode(line):
                print('%s\t%s\t%s' % (name, kind, value))
        except ValueError as e:
            print('not map text: %s' % e)
            return 1
    elif command == 'cloud':
        db = sqlite3.connect(argv[2])
        db.execute('INSERT OR REPLACE INTO cloud_files (app_id, name, bytes) VALUES (?, ?, ?)',
                   (int(argv[3]), argv[4], map_text(argv[5:]).encode()))
        db.commit()
    else:
        print('unknown command ' + command)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
