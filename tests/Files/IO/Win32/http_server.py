#!/usr/bin/python3
"""The HTTP client tests' server: http.server's ThreadingHTTPServer on
127.0.0.1 with handlers of its own, on a port of the system's choosing, which
is printed as the first line of output. Runs until killed.

    http_server.py [--tls <certificate file> <key file>]

Every handler answers any verb. Paths (query arguments in brackets):
  /bytes   n bytes made from seed, with X-Body-SHA1 = hashlib's SHA-1 of
           them [n, seed, chunked=1 (no Content-Length), status, hold=<gate>
           (wait before answering), stops=<a>,<b>,... with gate=<name> (after
           a bytes wait for <name>-0, after b for <name>-1, ...)]
  /echo    the request as received: request line, header lines, the empty
           line and the body; X-Body-SHA1 of the body [hold]
  /status  status code with body text and the header X-Kept: yes [code, body]
  /redirect  a code (301) answer with Location to, X-Hop: 1 and a body [code, to]
  /hops    k redirects down to /hops?k=0, which answers "done" [k]
  /cut     Content-Length total, then send bytes, then the connection closes
  /png     a w x h RGBA PNG of one colour [w, h]
  /release releases gate name;  /arrived  how many requests reached hold gate name
"""
import functools
import hashlib
import http.server
import random
import socket
import ssl
import struct
import sys
import threading
import urllib.parse
import zlib

gates = {}
arrivals = {}
lock = threading.Lock()


def gate(name):
    with lock:
        return gates.setdefault(name, threading.Event())


def arrive(name):
    with lock:
        arrivals[name] = arrivals.get(name, 0) + 1


@functools.lru_cache(maxsize=8)
def body_bytes(n, seed):
    return random.Random(seed).randbytes(n)


@functools.lru_cache(maxsize=8)
def body_sha1(n, seed):
    return hashlib.sha1(body_bytes(n, seed)).hexdigest()


def png(w, h):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes([200, 40, 10, 255]) * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def __getattr__(self, name):
        # Any verb, in any case, comes here (the request's command is kept).
        if name.startswith("do_"):
            return self.answer
        raise AttributeError(name)

    def request_body(self):
        n = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(n) if n > 0 else b""

    def send(self, code, body, headers=(), length=True):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command.upper() != "HEAD":
            self.wfile.write(body)

    def answer(self):
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        body = self.request_body()
        if "hold" in q:
            arrive(q["hold"])
            gate(q["hold"]).wait()
        route = getattr(self, "route_" + url.path.strip("/"), None)
        if route is None:
            self.send(404, b"no such path")
        else:
            route(q, body)

    def route_release(self, q, body):
        gate(q["name"]).set()
        self.send(200, b"released")

    def route_arrived(self, q, body):
        with lock:
            n = arrivals.get(q["name"], 0)
        self.send(200, str(n).encode())

    def route_bytes(self, q, body):
        n, seed = int(q.get("n", "0")), q.get("seed", "1")
        data = body_bytes(n, seed)
        headers = [("X-Body-SHA1", body_sha1(n, seed))]
        chunked = q.get("chunked") == "1"
        if chunked:
            headers.append(("Transfer-Encoding", "chunked"))
        self.send_response(int(q.get("status", "200")))
        for k, v in headers:
            self.send_header(k, v)
        if not chunked:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        stops = [int(s) for s in q["stops"].split(",")] if q.get("stops") else []
        at = 0
        for i, stop in enumerate(stops + [len(data)]):
            piece = data[at:stop]
            # Small chunks, so the client sees many; a plain body goes in big
            # writes, so the server is not what a transfer waits on.
            step = 7000 if chunked else 1 << 20
            for k in range(0, len(piece), step):
                part = piece[k:k + step]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part) if chunked else part)
            self.wfile.flush()
            at = stop
            if i < len(stops):
                gate("%s-%d" % (q["gate"], i)).wait()
        if chunked:
            self.wfile.write(b"0\r\n\r\n")

    def route_echo(self, q, body):
        raw = (self.requestline + "\r\n" + "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items()) +
               "\r\n").encode("latin-1") + body
        self.send(200, raw, [("X-Body-SHA1", hashlib.sha1(body).hexdigest())])

    def route_status(self, q, body):
        self.send(int(q.get("code", "200")), q.get("body", "").encode(), [("X-Kept", "yes")])

    def route_redirect(self, q, body):
        self.send(int(q.get("code", "301")), b"moved away", [("Location", q["to"]), ("X-Hop", "1")])

    def route_hops(self, q, body):
        k = int(q.get("k", "0"))
        if k == 0:
            self.send(200, b"done", [("X-Final", "1")])
        else:
            self.send(302, b"", [("Location", "/hops?k=%d" % (k - 1))])

    def route_cut(self, q, body):
        total, sent = int(q["total"]), int(q["send"])
        self.send_response(200)
        self.send_header("Content-Length", str(total))
        self.end_headers()
        self.wfile.write(body_bytes(sent, "cut"))
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def route_png(self, q, body):
        self.send(200, png(int(q.get("w", "1")), int(q.get("h", "1"))), [("Content-Type", "image/png")])


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A client that went away (a stopped or cancelled request, a refused
        # certificate) is part of the tests, not a fault of the server.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


server = Server(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) == 4 and sys.argv[1] == "--tls":
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
