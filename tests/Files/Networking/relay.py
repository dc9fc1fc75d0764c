"""A UDP relay between two engine sockets on 127.0.0.1, for the reliable
layer's tests: whatever one engine port sends to the relay goes on to the
other, damaged on the way as the arguments say, both ways alike.

  drop     share of datagrams dropped
  dup      share of datagrams sent twice
  window   datagrams held back and shuffled: a datagram is overtaken by at
           most window - 1 later ones, and its copy travels with it, so no
           copy is ever more than window datagrams late; what is held goes
           out once 5 ms pass quietly
  flip     1: the first reliable datagram from a to b has a bit flipped

The first line is 'PORT n'. Commands on standard input:
  stats    'STATS r1 r2 a1 a2': reliable datagrams and acknowledgements sent
           on, a to b then b to a (copies counted)
  quit     'TOB s1,s2,...' (sequences of the reliable datagrams handed to b,
           in order, copies included) and 'ACKS d:seq:s1/s2;...' (every
           acknowledgement handed on, d being ab or ba), then the relay ends
"""
import random
import select
import sys

from netpeer import rely_acks, rely_parse, say, udp


def relay(seed, drop, dup, window, port_a, port_b, flip=0):
    rng = random.Random(seed)
    s = udp()
    held = {port_a: [], port_b: []}
    counts = {'r' + str(port_b): 0, 'r' + str(port_a): 0, 'a' + str(port_b): 0, 'a' + str(port_a): 0}
    to_b, acks = [], []
    flip_left = flip

    def hand_on(dest, data):
        s.sendto(data, ('127.0.0.1', dest))
        parsed = rely_parse(data)
        if parsed is None:
            return
        _, kind, seq, payload = parsed
        if kind == 1:
            counts['r' + str(dest)] += 1
            if dest == port_b:
                to_b.append(seq)
        elif kind == 2:
            counts['a' + str(dest)] += 1
            acks.append('%s:%d:%s' % ('ab' if dest == port_b else 'ba', seq,
                                      '/'.join(str(a) for a in rely_acks(payload))))

    def arrive(dest, data):
        nonlocal flip_left
        parsed = rely_parse(data)
        if flip_left and dest == port_b and parsed and parsed[1] == 1:
            flip_left = 0
            data = data[:-1] + bytes([data[-1] ^ 0x10])
        if rng.random() < drop:
            return
        line = held[dest]
        for _ in range(2 if rng.random() < dup else 1):
            line.insert(rng.randint(0, len(line)), data)
        while len(line) >= window:
            hand_on(dest, line.pop(0))

    while True:
        ready, _, _ = select.select([s, sys.stdin], [], [], 0.005)
        if not ready:
            for dest, line in held.items():
                while line:
                    hand_on(dest, line.pop(0))
            continue
        if s in ready:
            data, sender = s.recvfrom(65536)
            if sender[1] == port_a:
                arrive(port_b, data)
            elif sender[1] == port_b:
                arrive(port_a, data)
        if sys.stdin in ready:
            cmd = sys.stdin.readline().strip()
            if cmd == 'stats':
                say('STATS', counts['r' + str(port_b)], counts['r' + str(port_a)],
                    counts['a' + str(port_b)], counts['a' + str(port_a)])
            elif cmd == 'quit' or not cmd:
                say('TOB', ','.join(str(q) for q in to_b) or '-')
                say('ACKS', ';'.join(acks) or '-')
                return
