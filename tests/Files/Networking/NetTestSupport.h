// What the socket tests share: a Python program as the far end of a socket
// (the oracle for every byte), free loopback ports, and a booted world whose
// one instance records every networking event it receives.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Winsock/zzSocketM.h"
#include "Files/Networking/zzServer.h"
#include "Files/Object/Object_Async.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/Sockets/test/SocketsFake.h"
#include "support/MiniWorld.h"

namespace nettest {

// ---------------------------------------------------------------- Python peers

// A program of Debian's python3 (the one on PATH when there is none) with
// netpeer.py on its path, run with the handshake's
// values as argv[1:6] and then the test's own arguments. Its standard input
// and output are pipes to the test; it is killed if still running at the end.
class PythonPeer {
  public:
    explicit PythonPeer(const std::string& body, const std::vector<std::string>& args = {}) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
        const char* root = std::getenv("QUILL_TEST_SOURCE_DIR");
        const std::string path = std::string(root != nullptr ? root : ".") + "/tests/Files/Networking";
        const std::string program = "import sys\nsys.path.insert(0, " + Quoted(path) +
                                    ")\nfrom netpeer import *\nproto = Protocol(sys.argv)\n" + body;
        std::vector<std::string> argv = {"python3",
                                         "-c",
                                         program,
                                         NET_GREETING,
                                         std::to_string(NET_REPLY_WORD1),
                                         std::to_string(NET_REPLY_WORD2),
                                         std::to_string(NET_ANSWER_WORD1),
                                         std::to_string(NET_ANSWER_WORD2)};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            std::vector<char*> raw;
            for (std::string& a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            if (access("/usr/bin/python3", X_OK) == 0) execv("/usr/bin/python3", raw.data());
            execvp("python3", raw.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
    }
    ~PythonPeer() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    // The next line it prints, without its newline; pump runs between looks
    // (the engine's polls). Empty at its end or after timeoutMs.
    std::string ReadLine(const std::function<void()>& pump = nullptr, int timeoutMs = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const size_t nl = pending_.find('\n');
            if (nl != std::string::npos) {
                std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return line;
            }
            if (std::chrono::steady_clock::now() > end || out_ < 0) return {};
            if (pump) pump();
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, pump ? 1 : 50) > 0) {
                char buf[4096];
                const ssize_t n = read(out_, buf, sizeof buf);
                if (n <= 0) {
                    close(out_);
                    out_ = -1;
                } else {
                    pending_.append(buf, static_cast<size_t>(n));
                }
            }
        }
    }
    // The port of its first line, "PORT n" (0 when it printed something else).
    int32_t Port() {
        const std::string line = ReadLine();
        return line.rfind("PORT ", 0) == 0 ? std::atoi(line.c_str() + 5) : 0;
    }
    void WriteLine(const std::string& line) {
        const std::string text = line + "\n";
        if (in_ >= 0 && write(in_, text.data(), text.size()) < 0) return;
    }
    // Waits for its end (pumping meanwhile); its exit code, -1 if it did not
    // end normally within timeoutMs.
    int Wait(const std::function<void()>& pump = nullptr, int timeoutMs = 10000) {
        if (in_ >= 0) close(in_);
        in_ = -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (pump) pump();
            usleep(1000);
        }
        return -1;
    }

  private:
    static std::string Quoted(const std::string& s) {
        std::string q = "'";
        for (char c : s) q += c == '\'' ? std::string("\\'") : std::string(1, c);
        return q + "'";
    }
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string pending_;
};

// Bytes as lower-case hex, the way the Python peers print them.
inline std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}
inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
inline std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A loopback port nothing listens on now (type SOCK_STREAM or SOCK_DGRAM).
inline int32_t FreePort(int type = SOCK_STREAM) {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// Runs pump until done answers true or timeoutMs of real time pass.
inline bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        pump();
        usleep(500);
    }
    return true;
}

// ---------------------------------------------------------------- events

// One networking event as the handler saw it: every key of the map, and the
// bytes of its buffer (while the event ran).
struct NetEvent {
    int32_t map = -1;  // async_load
    std::vector<std::string> keys;
    int32_t type = -1, id = -1, socket = -1, buffer = -2, size = -1, port = -1, succeeded = -1;
    std::string ip;
    std::vector<uint8_t> bytes;
};

inline std::vector<NetEvent> g_Events;
// Runs after each event is recorded, inside the event.
inline std::function<void(const NetEvent&)> g_OnEvent;

inline NetEvent ReadEvent() {
    NetEvent e;
    e.map = g_AsyncLoad;
    CDS_Map* m = DsMap_Get(g_AsyncLoad);
    if (m == nullptr) return e;
    for (CDS_MapEntry* entry = m->FindFirst(); entry != nullptr; entry = m->FindNext(&entry->key)) {
        const std::string key = entry->key.GetString();
        e.keys.push_back(key);
        const RValue& v = entry->value;
        if (key == "ip") {
            e.ip = v.Kind() == KIND_STRING ? v.GetString() : "<not a string>";
            continue;
        }
        const auto n = static_cast<int32_t>(v.val);
        if (key == "type") e.type = n;
        if (key == "id") e.id = n;
        if (key == "socket") e.socket = n;
        if (key == "buffer") e.buffer = n;
        if (key == "size") e.size = n;
        if (key == "port") e.port = n;
        if (key == "succeeded") e.succeeded = n;
    }
    if (IBuffer* b = Buffer_Get(e.buffer)) e.bytes.assign(b->GetData(), b->GetData() + b->size);
    return e;
}

// Code index of the listener's (other, 68) event.
constexpr int32_t kNetworkingCode = 1;

// The error reports since the world started, fatal ones prefixed "FATAL ".
inline std::vector<std::string> g_Reports;

// A world whose one instance handles the networking event; the test back
// end's fakes and the connect settings start fresh, and come back after.
// Error reports go to g_Reports once it has started.
class NetWorld {
  public:
    bool Start(bool trace = false) {
        SockFake_Reset();
        g_Events.clear();
        g_OnEvent = nullptr;
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Code[kNetworkingCode] = [](CInstance*, CInstance*) {
            g_Events.push_back(ReadEvent());
            if (g_OnEvent) g_OnEvent(g_Events.back());
        };
        assetwriter::AssetWriter w;
        w.AddObject({.name = "obj_net", .events = {{.type = 7, .subtype = 68, .codeIndex = kNetworkingCode}}});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances = {{.x = 0, .y = 0, .object = 0}};
        w.AddRoom(room);
        // -networkdebug on the command line the start-up parses.
        if (!world.Boot(trace ? std::vector<std::string>{"quillrun", "-networkdebug"} : std::vector<std::string>{}))
            return false;
        if (!world.Start(w)) return false;
        g_Reports.clear();
        Error_SetReportSink([](const char* text, bool fatal) {
            g_Reports.push_back(std::string(fatal ? "FATAL " : "") + (text != nullptr ? text : ""));
        });
        return true;
    }
    ~NetWorld() {
        world.Stop();
        Error_SetReportSink(nullptr);
        Net_SetConnectTimeout(50000);
        Net_SetNonBlockingConnect(false);
        g_OnEvent = nullptr;
        SockFake_Reset();
    }

    miniworld::MiniWorld world;
};

// A socket of the table, as a built-in makes it: id = slot, a 65536-byte
// receive buffer, a UDP handle opened now.
inline zzSocket* NewTableSocket(int32_t type) {
    const int32_t slot = Network_AllocSlot();
    if (slot < 0) return nullptr;
    auto* s = new zzSocket(type);
    s->id = slot;
    s->AllocReceiveBuffer(65536);
    if (type == NET_TYPE_UDP) s->OpenHandle();
    Network_Slot(slot)->socket = s;
    return s;
}

// A server of the table, as network_create_server (raw: _raw) makes it: the
// slot's index as its id; null (and the slot free again) when it does not
// start.
inline zzServer* NewTableServer(int32_t type, int32_t port, int32_t maximum, bool raw = false, bool debugger = false) {
    const int32_t slot = Network_AllocSlot();
    if (slot < 0) return nullptr;
    auto* server = new zzServer(raw);
    if (server->Start(type, port, maximum, debugger) < 0) {
        delete server;
        Network_FreeSocketSlot(slot);
        return nullptr;
    }
    server->SetId(slot);
    Network_Slot(slot)->server = server;
    return server;
}

// ---------------------------------------------------------------- built-ins

// An argument of a built-in call: a real or a text.
struct Arg {
    Arg(double d) : real(d) {}
    Arg(int d) : real(d) {}
    Arg(const char* t) : text(true), string(t) {}
    Arg(const std::string& t) : text(true), string(t) {}
    bool text = false;
    double real = 0;
    std::string string;
};

// Calls a registered built-in by name through the call bridge, as compiled
// code calls it; the caller frees the result.
inline RValue CallValue(const char* name, const std::vector<Arg>& args) {
    int32_t id = -1;
    if (!Code_Function_Find(name, &id)) std::abort();
    std::vector<RValue> values(args.size());
    std::vector<RValue*> pointers;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].text) {
            ZZCreateString(&values[i], args[i].string.c_str());
        } else {
            values[i].kind = KIND_REAL;
            values[i].val = args[i].real;
        }
        pointers.push_back(&values[i]);
    }
    RValue result;
    ZZCallBuiltin(nullptr, nullptr, &result, static_cast<int32_t>(args.size()), id, pointers.data());
    for (RValue& v : values) v.Free();
    return result;
}
// A built-in's real result (NaN when it gave another kind).
inline double Call(const char* name, const std::vector<Arg>& args) {
    RValue r = CallValue(name, args);
    const double d = r.Kind() == KIND_REAL ? r.val : std::nan("");
    r.Free();
    return d;
}

// A fixed buffer holding bytes; its index.
inline int32_t NewBuffer(const std::vector<uint8_t>& bytes) {
    const int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), buffer_fixed, 1);
    if (!bytes.empty()) std::memcpy(Buffer_Get(index)->GetData(), bytes.data(), bytes.size());
    return index;
}

// A UDP socket of the table bound to a free loopback port, made by
// network_create_socket_ext; with the reliable layer on when asked. Its id,
// and its port in *port.
inline int32_t BoundUdp(int32_t* port, bool reliable) {
    *port = FreePort(SOCK_DGRAM);
    const auto id = static_cast<int32_t>(Call("network_create_socket_ext", {NET_TYPE_UDP, *port}));
    if (id >= 0 && reliable) Call("network_set_config", {2, id});
    return id;
}

// One step of the pump after us microseconds of the fake clock.
inline void Step(uint64_t us = 0) {
    miniworld::MiniWorld::Spend(us);
    Network_Poll();
}

// The payloads of the data events so far, as text.
inline std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const NetEvent& e : g_Events) {
        if (e.type == 3) out.emplace_back(e.bytes.begin(), e.bytes.end());
    }
    return out;
}

// How many times text occurs in the debug console since the boot.
inline int32_t LogCount(const std::string& text) {
    int32_t n = 0;
    for (size_t at = miniworld::g_Log.find(text); at != std::string::npos; at = miniworld::g_Log.find(text, at + 1))
        ++n;
    return n;
}

// The types of the events so far, in order.
inline std::vector<int32_t> EventTypes() {
    std::vector<int32_t> out;
    for (const NetEvent& e : g_Events) out.push_back(e.type);
    return out;
}

}  // namespace nettest
