"""Helpers for the Python programs that are the far end of the socket tests.

A peer talks to its test through lines: it prints what it found (and the
port it listens on) and reads a line whenever it has to wait for the engine.
The handshake's agreed values come from the test on the command line, so
the engine's own header stays the only place they are written down.
"""
import socket
import struct
import sys
import time

MAGIC = 0xDEADC0DE


def say(*parts):
    print(*parts, flush=True)


def hear():
    return sys.stdin.readline().strip()


def framed(payload):
    return struct.pack('<III', MAGIC, 12, len(payload)) + payload


class Protocol:
    """The handshake as argv[1:6] gives it: greeting text, reply words 1 and 2,
    answer words 1 and 2 (decimal)."""

    def __init__(self, argv):
        self.greeting = argv[1].encode() + b'\0'
        self.reply = struct.pack('<IIII', int(argv[2]), int(argv[3]), 16, 0)
        self.answer = struct.pack('<III', int(argv[4]), int(argv[5]), 12)


def listener(backlog=5):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(('127.0.0.1', 0))
    s.listen(backlog)
    say('PORT', s.getsockname()[1])
    return s


def udp(bind_to='127.0.0.1'):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((bind_to, 0))
    say('PORT', s.getsockname()[1])
    return s


def connect(port):
    c = socket.create_connection(('127.0.0.1', port), timeout=10)
    return c


def check(ok, what):
    """Ends the peer with a line naming what was wrong."""
    if not ok:
        say('BAD', what)
        sys.exit(1)


def login(port, proto):
    """A client of an engine server through the whole handshake."""
    c = connect(port)
    greeting = recv_exactly(c, 18)
    check(greeting == proto.greeting, 'greeting ' + greeting.hex())
    c.sendall(proto.reply)
    answer = recv_exactly(c, 12)
    check(answer == proto.answer, 'answer ' + answer.hex())
    return c


def recv_exactly(conn, n):
    data = b''
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            break
        data += chunk
    return data


def recv_to_end(conn):
    data = b''
    while True:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk


def dump_rows(data):
    """The engine's -networkdebug rendering of data."""
    out = ''
    for row in range(0, len(data), 16):
        part = data[row:row + 16]
        out += '%08x :: ' % row
        out += ''.join(' %02x' % b for b in part)
        out += '\t'
        out += ''.join(' ' + (chr(b) if chr(b).isascii() and chr(b).isalnum() else '.') for b in part)
        out += '\n'
    return out
