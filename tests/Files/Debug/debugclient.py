#!/usr/bin/env python3
"""A remote-debugger client with its own struct layouts, driving a running game over 127.0.0.1.

    debugclient.py program <login file> <breakpoint offset>
    debugclient.py steps <login file> <step code name> <script name> <breakpoint offset>
    debugclient.py state <login file> <spec json>     (watches, the debug state inside a nested call)

Prints one line per check ("ok ..." or "FAIL ...") and "done" at the end; the C++ test reads them.
"""
import json
import socket
import struct
import sys
import time
import zlib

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


# ---------------------------------------------------------------- read commands over the running state

UNABLE = "Unable to evaluate"
KIND_REAL, KIND_STRING, KIND_ARRAY, KIND_PTR, KIND_UNDEFINED, KIND_OBJECT, KIND_INT32, KIND_INT64, KIND_BOOL = (
    0, 1, 2, 3, 5, 6, 7, 10, 13)


def value(r):
    """A DebugValue: (kind, payload)."""
    kind = r.take("I") & 0x0FFFFFFF
    if kind in (KIND_REAL, KIND_BOOL):
        return kind, r.take("d")
    if kind == KIND_STRING:
        return kind, r.string()
    if kind in (KIND_ARRAY, KIND_PTR, KIND_OBJECT):
        return kind, r.take("Q")
    if kind == KIND_INT32:
        return kind, r.take("i")
    if kind == KIND_INT64:
        return kind, r.take("q")
    return kind, None


def slots(r):
    return {r.take("i"): value(r) for _ in range(r.take("I"))}


INSTANCE_FIELDS = ("<II11fIffIfIfff12IIffIfffffIfIiIiiiiffff"  # 0 .. 220
                   "IIffffffffIffIIffI"                           # 224 .. 292: the physics block
                   "IIffI")                                       # 296 .. 312


def instance_record(r):
    fields = struct.unpack_from(INSTANCE_FIELDS, r.d, r.at)
    if struct.calcsize(INSTANCE_FIELDS) != 316:
        raise ValueError("record layout is %d bytes" % struct.calcsize(INSTANCE_FIELDS))
    r.at += 316
    return {"id": fields[0], "object": fields[1], "x": fields[2], "y": fields[3],
            "physics": r.d[r.at - 316 + 224:r.at - 316 + 296], "slots": slots(r)}


def encode_block(data):
    return struct.pack("<I", len(data)) + data


def encode_watch(w):
    out = struct.pack("<I", w["id"]) + encode_block(w["text"].encode() + b"\0")
    code = bytes.fromhex(w["code"])
    out += struct.pack("<I", len(code)) + code
    for key in ("variables", "functions"):
        out += struct.pack("<I", len(w[key]))
        for name, offsets in w[key]:
            out += encode_block(name.encode() + b"\0") + struct.pack("<I", len(offsets))
            out += b"".join(struct.pack("<I", o) for o in offsets)
    out += struct.pack("<I", len(w["strings"])) + b"".join(encode_block(t.encode() + b"\0") for t in w["strings"])
    out += struct.pack("<I", len(w["stringRefs"])) + b"".join(struct.pack("<I", o) for o in w["stringRefs"])
    return out


def watches(link, ws):
    link.send(10, struct.pack("<I", len(ws)) + b"".join(encode_watch(w) for w in ws))
    command, length, body = link.reply()
    r = Reader(body)
    out = {}
    for _ in range(r.take("I")):
        wid = r.take("I")
        out[wid] = value(r)
    check(r.at == len(body), "the watch reply ends after its values")
    return out


def debug_state(link, flags):
    link.send(11, struct.pack("<i", flags))
    command, length, body = link.reply()
    check(command == 11 and length == 12 + len(body), "the debug-state reply's header")
    r = Reader(body)
    st = {"paused": r.take("I")}
    if not st["paused"]:
        st["globals"] = slots(r)
        st["counts"] = r.take("6I")
        st["instances"] = [r.take("II") for _ in range(r.take("I"))]
        st["end"] = r.at == len(body)
        return st
    st["memory"], st["reserved"] = r.take("I"), r.take("Q")
    st["code"] = r.take("Q")
    if st["code"] != 0xFFFFFFFFFFFFFFFF:
        st["pc"], st["self"], st["other"] = r.take("III")
        st["locals"] = slots(r)
        st["record"] = instance_record(r) if r.take("I") == 1 else None
        argc = r.take("I")
        if argc != 0xFFFFFFFF:
            st["args"] = [value(r) for _ in range(argc)]
            callers = []
            for _ in range(r.take("I")):
                c = {"code": r.take("Q"), "return": r.take("I"), "self": r.take("I"), "other": r.take("I")}
                c["args"] = [value(r) for _ in range(r.take("I"))]
                c["locals"] = slots(r)
                callers.append(c)
            st["callers"] = callers
    st["globals"] = slots(r)
    st["console"] = r.string()
    st["counts"] = r.take("6I")
    st["instances"] = [r.take("II") for _ in range(r.take("I"))]
    words = r.take("I")
    st["graphics"] = [r.take("I") for _ in range(words)]
    textures = r.take("i")
    st["textures"] = textures
    st["surfaces"] = None
    if flags & 4 and textures > 0:
        st["application"] = r.take("i")
        st["surfaces"] = [r.take("i") for _ in range(r.take("I"))]
    st["error"] = r.string()
    st["end"] = r.at == len(body)
    return st


def state(login_file, spec_file):
    """A world paused on an error, then inside a nested byte-code call, then at frame level."""
    spec = json.load(open(spec_file))
    port, token = read_login(login_file)
    link = Link(port, token)
    # The world holds on an error first: the text comes once.
    check(link.wait_paused(1), "the error report holds the game")
    first, second = debug_state(link, 0), debug_state(link, 0)
    check(first["code"] == 0xFFFFFFFFFFFFFFFF and first["end"], "held outside byte code: u64 -1, and the reply parses")
    check(first["error"] == spec["error"] and second["error"] == "", "the pending error is sent once")
    link.send(4)
    check(link.wait_paused(0), "run ends the hold")

    info = structure(link)
    step = event_handle(info, spec["step"])
    script = [h for _, h, name in info["scripts"] if name == spec["script"]]
    check(script == [spec["scriptHandle"]], "the script's handle is listed")
    link.breakpoint(spec["scriptHandle"] + spec["bp"], True)
    check(link.wait_paused(1), "stopped inside the script")
    st = debug_state(link, 0x7F)
    check(st["end"], "the paused-state reply parses to its end")
    check(st["code"] == spec["scriptHandle"], "the frame's code is the script's")
    check(st["pc"] == spec["bp"], "the frame's pc is at the breakpoint (%d)" % st["pc"])
    check(st["self"] == spec["self"] and st["other"] == spec["self"], "self and other ids")
    rec = st["record"]
    check(rec is not None and rec["id"] == spec["self"] and rec["x"] == spec["x"] and rec["y"] == spec["y"],
          "self's record")
    check(rec is not None and rec["physics"] == bytes(72), "no body: 18 zero words at 224")
    check(st["args"] == [(KIND_REAL, 7.0)], "the running call's argument")
    callers = st["callers"]
    check(len(callers) == 1, "one caller")
    if callers:
        c = callers[0]
        check(c["code"] == step, "the caller's code is the step event's")
        check(c["return"] == spec["returnPc"], "the caller's return pc (%d)" % c["return"])
        check(c["self"] == spec["self"] and c["other"] == spec["self"], "the caller's self and other")
        check(c["args"] == [], "the event's own call has no arguments")
        check(c["locals"] == st["locals"], "each entry repeats the running frame's locals")
    check(st["globals"].get(spec["globalSlot"]) == (KIND_REAL, spec["globalValue"]), "the globals list")
    check(len(st["graphics"]) == 35, "the 35-word graphics state")
    check(sorted(st["instances"]) == sorted(tuple(i) for i in spec["instances"]), "the room's instances")
    check(st["error"] == "", "no pending error now")
    # No flags: empty lists, 0xFFFFFFFF for the call stack.
    bare = debug_state(link, 0)
    check(bare["end"] and bare["record"] is None and "args" not in bare and bare["globals"] == {}
          and bare["graphics"] == [] and bare["instances"] == [], "flags clear send the empty forms")

    answers = watches(link, spec["watches"])
    for wid, want in spec["pausedWant"].items():
        check(answers.get(int(wid)) == tuple(want), "paused watch %s answers %r (%r)" % (wid, want, answers.get(int(wid))))
    one, two = link.status(echo=0xAAAA), link.status(echo=0xBBBB)
    check(one["echo"] == 0xAAAA and two["echo"] == 0xBBBB and one["paused"] == 1 and two["paused"] == 1,
          "status twice while paused echoes each time")
    check(two["text"] == "", "the console text is sent once")

    link.breakpoint(spec["scriptHandle"] + spec["bp"], False)
    link.send(4)
    check(link.wait_paused(0), "running again")
    running = debug_state(link, 0x7F)
    check(running["paused"] == 0 and running["end"], "the running-state reply parses to its end")
    check(running["globals"].get(spec["globalSlot"]) == (KIND_REAL, spec["globalValue"]), "running: the globals")
    check(sorted(running["instances"]) == sorted(tuple(i) for i in spec["instances"]), "running: the instances")
    # A pause request stops the game wherever it is: inside the step's byte code when it comes while that
    # runs. Ask again until it stops between frames, where watches run on the scratch instance.
    between = False
    for _ in range(50):
        link.send(3)
        check(link.wait_paused(1), "paused")
        if debug_state(link, 0)["code"] == 0xFFFFFFFFFFFFFFFF:
            between = True
            break
        link.send(4)
        check(link.wait_paused(0), "running again after a pause inside code")
    check(between, "paused at frame level")
    answers = watches(link, spec["watches"])
    for wid, want in spec["scratchWant"].items():
        check(answers.get(int(wid)) == tuple(want), "scratch watch %s answers %r (%r)" % (wid, want, answers.get(int(wid))))
    check(link.status(echo=3)["echo"] == 3, "the game answers after the watches")
    link.send(4)
    check(link.wait_paused(0), "running at the end")
    link.close()
    print("done", flush=True)


def program_state(spec_file, login_file):
    """The real program paused inside a script its create event called: the frame, the call stack, a watch on the
    paused self, self's record through the instances command; then the game runs to its end."""
    spec = json.load(open(spec_file))
    port, token = read_login(login_file)
    link = Link(port, token)
    info = structure(link)
    script = [h for _, h, name in info["scripts"] if name == spec["script"]]
    check(len(script) == 1, "the script is listed with a handle")
    create = event_handle(info, spec["event"])
    link.breakpoint(script[0] + spec["bp"], True)
    link.send(4)
    check(link.wait_paused(1), "stopped inside the script")
    st = debug_state(link, 0x7F)
    check(st["end"] and st["code"] == script[0] and st["pc"] == spec["bp"], "the frame: the script's code at the breakpoint")
    check(st["args"] == [(KIND_REAL, 7.0)], "the script's argument")
    callers = st["callers"]
    check(len(callers) == 1 and callers[0]["code"] == create and callers[0]["return"] == spec["returnPc"],
          "the caller: the create event, returning after its call")
    rec = st["record"]
    check(rec is not None and rec["x"] == spec["x"] and rec["y"] == spec["y"] and rec["physics"] == bytes(72),
          "self's record in the state reply")
    link.send(7, struct.pack("<Ii", 1, st["self"]))
    command, length, body = link.reply()
    r = Reader(body)
    check(r.take("I") == 1 and r.take("I") == st["self"] and r.take("I") == 1, "the instances command finds self")
    again = instance_record(r)
    check(again["id"] == st["self"] and again["x"] == spec["x"] and r.at == len(body), "the same record")
    answers = watches(link, spec["watches"])
    for wid, want in spec["pausedWant"].items():
        check(answers.get(int(wid)) == tuple(want), "watch %s answers %r (%r)" % (wid, want, answers.get(int(wid))))
    link.breakpoint(script[0] + spec["bp"], False)
    link.send(4)
    check(link.wait_paused(0), "running again")
    check(link.closed(wait=60), "the game ends and closes the link")
    print("done", flush=True)


def pixels(link, items):
    """Command 18: per item (texture, surface, width, height, words) or None for -1."""
    link.send(18, struct.pack("<i", len(items)) + b"".join(struct.pack("<II", i, w) for i, w in items))
    command, length, body = link.reply()
    r = Reader(body)
    out = []
    for _ in range(r.take("I")):
        texture = r.take("i")
        if texture == -1:
            out.append(None)
            continue
        surface, w, h, n = r.take("i"), r.take("I"), r.take("I"), r.take("I")
        words = struct.unpack_from("<%dI" % (n // 4), r.d, r.at)
        r.at += n
        out.append((texture, surface, w, h, words))
    check(r.at == len(body), "the pixel reply ends after its items")
    return out


def png_words(path):
    """An 8-bit RGBA PNG's pixels as 0xAARRGGBB words, rows top to bottom (zlib and the PNG filters)."""
    data = open(path, "rb").read()
    at, idat, w, h = 8, b"", 0, 0
    while at < len(data):
        n, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack_from(">IIBB", body)
            if (depth, colour) != (8, 6):
                raise ValueError("not 8-bit RGBA")
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), 4 * w, [], bytearray(4 * w)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a, b, c = line[i - 4] if i >= 4 else 0, prev[i], prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, [(l[4 * x + 3] << 24) | (l[4 * x] << 16) | (l[4 * x + 1] << 8) | l[4 * x + 2] for l in rows for x in range(w)]


def surface_pixels(login_file, global_slot, want, png=None):
    """A game that cleared a 16x16 surface: its pixels come back as the colour; a texture page as its PNG's
    pixels; a missing id gives -1."""
    port, token = read_login(login_file)
    link = Link(port, token)
    surface = None
    end = time.time() + 60
    while surface is None and time.time() < end:
        st = debug_state(link, 8)
        v = st["globals"].get(global_slot)
        if v is not None and v[0] == KIND_REAL:
            surface = int(v[1])
        else:
            time.sleep(0.1)
    check(surface is not None, "the game's global names its surface")
    link.send(3)
    check(link.wait_paused(1), "paused")
    st = debug_state(link, 4)
    check(st["surfaces"] is not None and surface in st["surfaces"], "the surface list names it")
    got = pixels(link, [(surface, 0), (123456, 0), (123456, 1)])
    check(got[0] is not None and got[0][1] == surface and got[0][2:4] == (16, 16), "the surface's size")
    if got[0] is not None:
        words = set(got[0][4])
        check(words == {want}, "every pixel is the cleared colour (%s)" % sorted("%08x" % w for w in words)[:4])
    check(got[1:] == [None, None], "a missing surface and texture give -1")
    if png is not None:
        # The game's page is the texture of the PNG's size (the engine makes textures of its own too).
        w, h, words = png_words(png)
        textures = debug_state(link, 4)["textures"]
        pages = [p for p in pixels(link, [(i, 1) for i in range(textures)]) if p is not None and p[2:4] == (w, h)]
        check(len(pages) == 1 and pages[0][1] == -1, "one texture of the page's size, sent with surface -1")
        check(len(pages) == 1 and list(pages[0][4]) == words, "the texture page reads back as its PNG's pixels")
    link.send(4)
    link.close()
    print("done", flush=True)


if __name__ == "__main__":
    try:
        if sys.argv[1] == "program":
            program(sys.argv[2], int(sys.argv[3]))
        elif sys.argv[1] == "program-at":  # the offset first, the login file last
            program(sys.argv[3], int(sys.argv[2]))
        elif sys.argv[1] == "program-state":  # the login file last
            program_state(sys.argv[2], sys.argv[3])
        elif sys.argv[1] == "pixels":
            surface_pixels(sys.argv[2], int(sys.argv[3]), int(sys.argv[4], 16), *sys.argv[5:6])
        elif sys.argv[1] == "state":
            state(sys.argv[2], sys.argv[3])
        elif sys.argv[1] == "structure":
            game_structure(sys.argv[2])
        else:
            steps(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
    except Exception as e:  # a broken exchange is a failure line, never a hang
        check(False, "exchange broke: %r" % (e,))
    sys.exit(1 if failures else 0)
