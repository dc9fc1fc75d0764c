#!/usr/bin/env python3
"""A remote-debugger client with its own struct layouts, driving a running game over 127.0.0.1.

    debugclient.py program <login file> <breakpoint offset>
    debugclient.py steps <login file> <step code name> <script name> <breakpoint offset>

Prints one line per check ("ok ..." or "FAIL ...") and "done" at the end; the C++ test reads them.
"""
import socket
import struct
import sys
import time

MAGIC = 0xBE11C0DE
GREETING = b"Quillrun Sockets1\0"
ANSWER = struct.pack("<III", 0x51524C32, 0x2B9A40C7, 12)
failures = 0


def check(ok, what):
    global failures
    print(("ok " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures += 1


def read_login(path):
    fields = dict(line.split("=", 1) for line in open(path).read().split())
    return int(fields["port"]), int(fields["token"], 16)


class Link:
    def __init__(self, port, token, expect_login=True):
        self.s = socket.create_connection(("127.0.0.1", port), timeout=20)
        greeting = self.exact(len(GREETING))
        if greeting != GREETING:
            raise RuntimeError("greeting %r" % greeting)
        self.s.sendall(struct.pack("<IIII", token & 0xFFFFFFFF, token >> 32, 16, 0))
        if expect_login:
            answer = self.exact(12)
            if answer != ANSWER:
                raise RuntimeError("answer %r" % answer)

    def exact(self, n):
        out = b""
        while len(out) < n:
            piece = self.s.recv(n - len(out))
            if not piece:
                raise EOFError("closed after %d of %d bytes" % (len(out), n))
            out += piece
        return out

    def closed(self, wait=10):
        """Whether the runner closes the link (EOF) within wait seconds, whatever it sends first."""
        self.s.settimeout(wait)
        try:
            while True:
                if not self.s.recv(4096):
                    return True
        except socket.timeout:
            return False
        except ConnectionResetError:
            return True

    def send(self, command, payload=b""):
        self.s.sendall(struct.pack("<IIII", MAGIC, 44, 16 + len(payload), command) + payload)

    def reply(self):
        magic, length, command = struct.unpack("<III", self.exact(12))
        if magic != MAGIC:
            raise RuntimeError("reply magic %x" % magic)
        return command, length, self.exact(length - 12)

    def status(self, echo=7, flags=0):
        self.send(1, struct.pack("<Ii", echo, flags))
        command, length, body = self.reply()
        paused, echoed, fps, memory, reserved = struct.unpack_from("<IIiIQ", body, 0)
        n = struct.unpack_from("<I", body, 24)[0]
        text = body[28:28 + n]
        return {"command": command, "paused": paused, "echo": echoed, "fps": fps, "reserved": reserved,
                "text": text[:-1].decode("utf-8", "replace"), "terminated": text[-1:] == b"\0"}

    def wait_paused(self, want, seconds=20):
        end = time.time() + seconds
        while time.time() < end:
            if self.status()["paused"] == want:
                return True
            time.sleep(0.02)
        return False

    def breakpoint(self, handle, on):
        self.send(9, struct.pack("<IQI", 1, handle, 1 if on else 0))

    def close(self):
        self.s.close()


class Reader:
    def __init__(self, data, at=0):
        self.d, self.at = data, at

    def take(self, fmt):
        v = struct.unpack_from("<" + fmt, self.d, self.at)
        self.at += struct.calcsize("<" + fmt)
        return v if len(v) > 1 else v[0]

    def string(self):
        n = self.take("I")
        text = self.d[self.at:self.at + n]
        if n < 1 or text[-1:] != b"\0":
            raise ValueError("string without its zero at %d" % self.at)
        self.at += n
        return text[:-1].decode("utf-8", "replace")

    def block(self):
        n = self.take("I")
        data = self.d[self.at:self.at + n]
        self.at += n + (4 - n % 4) % 4
        return data


def tag(text):
    return struct.unpack(">I", text.encode())[0]


def parse_structure(body):
    """The game-structure reply's payload, section by section in its fixed order."""
    r = Reader(body)
    out = {}
    if r.take("I") != tag("VER_") or r.take("I") != 4:
        raise ValueError("version")
    out["platform"] = r.take("I")
    if r.take("I") != tag("CODE"):
        raise ValueError("CODE tag")
    out["code"] = [(r.take("I"), r.string(), r.block()) for _ in range(r.take("I"))]
    if r.take("I") != tag("OBJ_"):
        raise ValueError("OBJ_ tag")
    objects = []
    for _ in range(r.take("I")):
        o = {"index": r.take("I"), "flags": r.take("I"), "sprite": r.take("i"), "mask": r.take("i"),
             "depth": r.take("i"), "parent": r.take("i"), "name": r.string(), "events": []}
        for _type in range(11):
            o["events"].append([(r.take("I"), r.take("i"), r.take("Q"), r.string()) for _ in range(r.take("I"))])
        objects.append(o)
    out["objects"] = objects
    if r.take("I") != tag("SCRT"):
        raise ValueError("SCRT tag")
    scripts = []
    for _ in range(r.take("I")):
        index = r.take("i")
        handle = r.take("Q") if index >= 0 else None
        scripts.append((index, handle, r.string()))
    out["scripts"] = scripts
    if r.take("I") != tag("FUNC"):
        raise ValueError("FUNC tag")
    out["functions"] = [r.string() for _ in range(r.take("I"))]
    out["builtins"] = [r.string() for _ in range(r.take("I"))]
    out["globals"] = [(r.take("i"), r.string()) for _ in range(r.take("I"))]
    out["instances"] = [(r.take("i"), r.string()) for _ in range(r.take("I"))]
    out["locals"] = [(r.take("i"), r.string()) for _ in range(r.take("I"))]
    r.take("Q")
    out["strings"] = [r.string() for _ in range(r.take("I"))]
    if r.take("I") != tag("CCOD"):
        raise ValueError("CCOD tag")
    rooms = []
    for _ in range(r.take("I")):
        name = r.string()
        code = r.take("I")
        handle = r.take("Q") if code != 0xFFFFFFFF else None
        inst = [(r.take("I"), r.take("Q"), r.string(), r.take("I")) for _ in range(r.take("I"))]
        rooms.append((name, code, handle, inst))
    out["rooms"] = rooms
    if r.take("I") != tag("TMLN"):
        raise ValueError("TMLN tag")
    timelines = []
    for _ in range(r.take("I")):
        name = r.string()
        timelines.append((name, [(r.take("I"), r.take("i"), r.take("Q")) for _ in range(r.take("I"))]))
    out["timelines"] = timelines
    if r.at != len(body):
        raise ValueError("%d bytes after the last section" % (len(body) - r.at))
    return out


def structure(link):
    link.send(2)
    command, length, body = link.reply()
    check(command == 2, "the structure reply answers command 2")
    check(length == 12 + len(body), "its length word equals the bytes received")
    return parse_structure(body)


def event_handle(info, code_name):
    for o in info["objects"]:
        for group in o["events"]:
            for subtype, index, handle, name in group:
                if name == code_name:
                    return handle
    raise KeyError(code_name)


def program(login_file, offset):
    port, token = read_login(login_file)
    check(Link(port, token ^ 0x5A5A, expect_login=False).closed(), "a wrong token is refused")
    link = Link(port, token)
    check(True, "the token logs in")
    second = socket.create_connection(("127.0.0.1", port), timeout=10)
    refused = b""
    try:
        while True:
            piece = second.recv(64)
            if not piece:
                break
            refused += piece
    except (socket.timeout, ConnectionResetError):
        pass
    check(b"Quillrun Sockets1" not in refused, "a second client is closed without a greeting")
    second.close()

    st = link.status(echo=0x1234ABCD)
    check(st["command"] == 1 and st["echo"] == 0x1234ABCD, "status echoes its value")
    check(st["paused"] == 1, "the start-up wait is paused")
    check(st["reserved"] == 0 and st["terminated"], "status's reserved word and console text")

    info = structure(link)
    check(info["platform"] == 0, "platform 0")
    check(len(info["code"]) >= 1 and len(info["objects"]) == 1, "the code and object sections")
    check(info["rooms"][0][0] == "rm_first" and info["rooms"][0][1] == 0xFFFFFFFF,
          "a room without creation code sends 0xFFFFFFFF")
    check(all(len(g) == 0 for g in info["objects"][0]["events"][1:]), "the object's other event groups are empty")
    check("get_timer" in info["functions"], "the built-in function names")
    check(("deadline" in [n for _, n in info["globals"]]), "the global variable names")
    handle = event_handle(info, "obj_timer_Create")
    check(handle >= 0x10000000, "the create event's byte code has a handle")

    link.send(19, struct.pack("<i", 0))
    command, length, body = link.reply()
    check(command == 19 and length == 16 and body == struct.pack("<I", 0), "batch(0) is a 16-byte reply")
    link.send(19, struct.pack("<iiiIi", 3, 42, 1, 5, 0))
    command, length, body = link.reply()
    check(body[:8] == struct.pack("<II", 3, 42) and struct.unpack_from("<III", body, 8) == (1, 1, 5),
          "an unknown sub-command lists its id alone, and the next entry follows")
    for unknown in (0, 5, 20):
        link.send(unknown)
    link.send(15)
    command, length, body = link.reply()
    check(command == 15 and body == struct.pack("<I", 0xFFFFFFFF), "commands 0, 5, 20 send nothing; heartbeat -1")

    link.send(1, struct.pack("<I", 5))  # a status request that ends early
    command, length, body = link.reply()
    check(command == 1 and length == 12, "a request that ends early gets its header alone")

    link.breakpoint(0x7FFFFFFF, True)  # names no instruction: ignored
    link.breakpoint(handle + offset, True)
    link.send(4)
    check(link.wait_paused(1), "a breakpoint at the handle + offset stops the game")
    link.breakpoint(handle + offset, False)
    link.send(4)
    check(link.wait_paused(0), "run resumes it")
    link.send(3)
    check(link.wait_paused(1), "pause sets status's paused word inside a long run")
    link.send(4)
    check(link.wait_paused(0), "run clears it")
    # Damaged packets: each closes its link, and the game answers a new one.
    for what, raw in (("short", struct.pack("<III", MAGIC, 44, 13) + b"x"),
                      ("oversized", struct.pack("<IIII", MAGIC, 44, 0x7FFFFFF0, 1))):
        link.s.sendall(raw)
        check(link.closed(), "a %s packet closes the link" % what)
        link = Link(port, token)
        check(link.status(echo=9)["echo"] == 9, "the game runs on after a %s packet" % what)
    check(link.closed(wait=30), "the game ends and closes the link")
    print("done", flush=True)


def game_structure(login_file):
    """A game's own block: its structure parses whole; then the held start runs and the game ends."""
    port, token = read_login(login_file)
    link = Link(port, token)
    info = structure(link)
    check(len(info["objects"]) > 10 and len(info["rooms"]) > 0, "the game's objects and rooms are listed")
    check(all(len(b) == 0 for _, _, b in info["code"]), "compiled code sends empty blocks")
    link.send(4)
    check(link.closed(wait=60), "the game ends and closes the link")
    print("done", flush=True)


def steps(login_file, step_name, script_name, offset):
    """The in-process world records where each stop happens; here only the order of commands."""
    port, token = read_login(login_file)
    link = Link(port, token)
    info = structure(link)
    step_handle = event_handle(info, step_name)
    check(any(s[2] == script_name for s in info["scripts"]), "the script is listed")
    def step(kind, what):
        link.send(6, struct.pack("<I", kind))
        check(link.wait_paused(1), what)

    # A breakpoint on the call line; step into the script, out of it, over the caller's next line.
    link.breakpoint(step_handle + offset, True)
    check(link.wait_paused(1), "stopped at the breakpoint")
    step(0, "step into stops")
    step(2, "step out stops")
    step(1, "step over stops")
    # The next frame stops on the call again: step over it.
    link.send(4)
    check(link.wait_paused(1), "stopped at the breakpoint again")
    step(1, "step over the call stops")
    link.breakpoint(step_handle + offset, False)
    link.send(4)
    check(link.wait_paused(0), "running")
    link.send(3)
    check(link.wait_paused(1), "paused at frame level")
    step(0, "a step begun without a frame stops")
    step(1, "step over stops once more")
    # A disconnect while paused in byte code resumes the game.
    link.close()
    print("done", flush=True)


if __name__ == "__main__":
    try:
        if sys.argv[1] == "program":
            program(sys.argv[2], int(sys.argv[3]))
        elif sys.argv[1] == "program-at":  # the offset first, the login file last
            program(sys.argv[3], int(sys.argv[2]))
        elif sys.argv[1] == "structure":
            game_structure(sys.argv[2])
        else:
            steps(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
    except Exception as e:  # a broken exchange is a failure line, never a hang
        check(False, "exchange broke: %r" % (e,))
    sys.exit(1 if failures else 0)
