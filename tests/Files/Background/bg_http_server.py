#!/usr/bin/python3
"""python3 -m http.server's server and handler on 127.0.0.1, on a port of the
system's choosing, serving <folder>; the port is written to <port file> once
the socket listens. Runs until killed.

    bg_http_server.py <folder> <port file>
"""
import functools
import http.server
import os
import sys



class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


handler = functools.partial(Quiet, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
with open(sys.argv[2] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
server.serve_forever()
