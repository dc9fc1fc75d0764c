// What the two networking fuzzers share: the input cut into pieces by
// length bytes, a world booted once whose object receives every networking
// event (each input starts from an empty socket table and fresh fakes, and
// frees every socket it made), and the debugger's packet handler standing in
// for the debugger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Networking/NetTestSupport.h"

namespace netfuzz {

// Pieces of the input after its first byte: each is a length byte (or two,
// little-endian, when wide) and that many bytes, cut short by the input's
// end. A piece of length 0 stands for a poll with nothing new.
inline std::vector<std::vector<uint8_t>> Pieces(const uint8_t* data, size_t size, bool wide) {
    std::vector<std::vector<uint8_t>> out;
    size_t at = 1;
    while (at < size) {
        size_t n = data[at++];
        if (wide && at < size) n |= static_cast<size_t>(data[at++]) << 8;
        n = std::min(n, size - at);
        out.emplace_back(data + at, data + at + n);
        at += n;
    }
    return out;
}

// Mode bits of the first byte.
constexpr uint8_t kTrace = 0x01;             // -networkdebug: every packet dumped
constexpr uint8_t kDestroyInHandler = 0x02;  // each data handler destroys its socket
constexpr uint8_t kOwned = 0x04;             // a server's client (stream fuzzer)
constexpr uint8_t kRaw = 0x08;               // ... of a raw server
constexpr uint8_t kDebugger = 0x10;          // ... of the debugger's server

// Every event checks what it was handed: a data event's buffer holds
// exactly its size, and an empty one has none; extra, when given, checks
// more. With destroy, each data handler destroys the socket it reads.
inline void CheckEvents(bool destroy, std::function<bool(const nettest::NetEvent&)> extra = nullptr) {
    nettest::g_OnEvent = [destroy, extra](const nettest::NetEvent& e) {
        if (e.type == 3) {
            if (e.size < 0 || (e.size == 0) != (e.buffer == -1)) std::abort();
            if (e.size > 0 && e.bytes.size() != static_cast<size_t>(e.size)) std::abort();
        }
        if (extra && !extra(e)) std::abort();
        if (destroy && e.type == 3) Network_FreeSocketSlot(e.id);
        nettest::g_Events.clear();
    };
}

// One input's stay in the world: booted on first use, with trace as
// -networkdebug would set it; every socket freed at the end.
class Round {
  public:
    explicit Round(bool trace) {
        static nettest::NetWorld* net = nullptr;
        if (net == nullptr) {
            net = new nettest::NetWorld;
            if (!net->Start()) std::abort();
        }
        SockFake_Reset();
        miniworld::g_Log.clear();
        nettest::g_Reports.clear();
        Network_SetRunSettings({.trace = trace});
    }
    ~Round() {
        for (int32_t id = 0; id < NETWORK_MAX_SOCKETS; ++id) Network_FreeSocketSlot(id);
        nettest::g_OnEvent = nullptr;
        nettest::g_Events.clear();
    }
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;
};

// The debugger's handler reads the whole packet and writes into the
// buffer it is given, as the debugger does.
inline void InstallDebugger() {
    NetworkDebuggerHooks hooks;
    hooks.processDebugPacket = [](zzSocket*, IBuffer* buffer, const uint8_t* packet, int64_t length) {
        if (buffer == nullptr || length < 12) std::abort();
        uint32_t sum = 0;
        for (int64_t i = 0; i < length; ++i) sum += packet[i];
        buffer->WriteBlock(&sum, 1, 4);
    };
    Network_SetDebuggerHooks(hooks);
}

}  // namespace netfuzz
