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
import zlib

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


def connect(port, wait=0):
    """A connection to the port; with wait, tries again for that many
    seconds while nothing listens there yet."""
    end = time.time() + wait
    while True:
        try:
            return socket.create_connection(('127.0.0.1', port), timeout=10)
        except ConnectionRefusedError:
            if time.time() > end:
                raise
            time.sleep(0.05)


def check(ok, what):
    """Ends the peer with a line naming what was wrong."""
    if not ok:
        say('BAD', what)
        sys.exit(1)


def login(port, proto, wait=0):
    """A client of an engine server through the whole handshake."""
    c = connect(port, wait)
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


# ---------------------------------------------------------------- reliable UDP
#
# A reliable datagram: {checksum, kind, 3 zero bytes, sequence} then the
# payload, little-endian. The checksum is zlib's CRC-32 of bytes 4 onwards,
# complemented (the engine keeps the raw register).

def rely_crc(body):
    return zlib.crc32(body) ^ 0xFFFFFFFF


def rely_datagram(kind, seq, payload=b''):
    body = struct.pack('<B3xI', kind, seq) + payload
    return struct.pack('<I', rely_crc(body)) + body


def rely_parse(data):
    """(checksum good, kind, sequence, payload), or None under 12 bytes."""
    if len(data) < 12:
        return None
    crc, kind, seq = struct.unpack('<IB3xI', data[:12])
    return crc == rely_crc(data[4:]), kind, seq, data[12:]


def rely_acks(payload):
    return list(struct.unpack('<%dI' % (len(payload) // 4), payload[:len(payload) // 4 * 4]))


def unhex(text):
    return b'' if text == '-' else bytes.fromhex(text)


def rely_peer(count):
    """count UDP sockets on 127.0.0.1 (their ports on the first line,
    'PORTS a b ...'), driven by one command a line; each prints one answer:
      send i port hex                raw bytes from socket i     -> OK
      crc i port hex                 those bytes behind their checksum -> OK
      rel i port kind seq hex [bit]  a datagram, that bit flipped -> OK
      burst i port seq n             n datagrams, sequences seq.., each
                                     the text of its sequence    -> OK
      ack i port seq s1,s2,...       an acknowledgement           -> OK
      recv i ms                      the next datagram: 'GOT from length
                                     crcgood kind seq body raw' (acks list
                                     their sequences as a,b,...), or NONE
      drain i ms                     every datagram until ms pass quietly:
                                     'N count kinds' (kinds as k:seq,...)
      quit"""
    socks = []
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(('127.0.0.1', 0))
        socks.append(s)
    say('PORTS', *[s.getsockname()[1] for s in socks])

    def describe(data, sender):
        parsed = rely_parse(data)
        if parsed is None:
            return 'GOT %d %d 0 - - - %s' % (sender[1], len(data), data.hex() or '-')
        good, kind, seq, payload = parsed
        body = ','.join(str(a) for a in rely_acks(payload)) if kind == 2 else payload.hex()
        return 'GOT %d %d %d %d %d %s %s' % (sender[1], len(data), int(good), kind, seq, body or '-', data.hex())

    while True:
        words = hear().split()
        if not words or words[0] == 'quit':
            return
        cmd, s = words[0], socks[int(words[1])]
        to = ('127.0.0.1', int(words[2])) if len(words) > 2 else None
        if cmd == 'send':
            s.sendto(unhex(words[3]), to)
        elif cmd == 'crc':
            body = unhex(words[3])
            s.sendto(struct.pack('<I', rely_crc(body)) + body, to)
        elif cmd == 'burst':
            first = int(words[3])
            for seq in range(first, first + int(words[4])):
                s.sendto(rely_datagram(1, seq, str(seq).encode()), to)
        elif cmd == 'rel':
            d = bytearray(rely_datagram(int(words[3]), int(words[4]), unhex(words[5])))
            if len(words) > 6:
                bit = int(words[6])
                d[bit // 8] ^= 1 << (bit % 8)
            s.sendto(bytes(d), to)
        elif cmd == 'ack':
            seqs = [int(x) for x in words[4].split(',')] if words[4] != '-' else []
            s.sendto(rely_datagram(2, int(words[3]), struct.pack('<%dI' % len(seqs), *seqs)), to)
        elif cmd == 'recv':
            s.settimeout(int(words[2]) / 1000)
            try:
                data, sender = s.recvfrom(65536)
                say(describe(data, sender))
            except socket.timeout:
                say('NONE')
            continue
        elif cmd == 'drain':
            s.settimeout(int(words[2]) / 1000)
            seen = []
            try:
                while True:
                    data, _ = s.recvfrom(65536)
                    p = rely_parse(data)
                    seen.append('%d:%d' % (p[1], p[2]) if p else 'short')
            except socket.timeout:
                pass
            say('N', len(seen), ','.join(seen) or '-')
            continue
        say('OK')
