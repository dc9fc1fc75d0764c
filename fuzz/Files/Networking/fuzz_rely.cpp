// The reliable layer's reader: datagrams of any length, kind, checksum and
// acknowledgement list go into Rely_Receive on two reliable sockets, from
// four fixed senders, with datagrams of their own pending to those senders.
// The input after its first byte is pieces (two length bytes each, see
// NetFuzz.h); a piece's first byte steers it:
//   bits 0-1  the sender (127.0.0.1, ports 5000 to 5003)
//   bit 2     the receiving socket (the first or the second)
//   bit 3     the checksum is made right, so the fuzzer gets past it
//   bit 4     every acknowledged sequence is taken modulo 16 from the first
//             pending one, so lists name this input's own datagrams
//   bit 5     then 1.1 s pass and the layer ticks (acknowledgements flush)
//   bit 6     then 3.1 s pass and the layer ticks (resends)
// and the rest is the datagram. Nothing may crash, read past a datagram,
// leak, or point a payload outside its datagram; the records only ever
// belong to the two sockets and stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Digest.h"
#include "Files/Networking/Network_Rely.h"
#include "NetFuzz.h"

namespace {

constexpr int32_t kSenders = 4;
constexpr int32_t kPendingEach = 3;

// A reliable socket of the table whose datagrams go to an in-memory peer.
int32_t ReliableSocket() {
    zzSocket* s = nettest::NewTableSocket(NET_TYPE_UDP);
    s->Close();
    s->handle = SockFake_NewDatagram();
    s->reliable = true;
    return s->id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const netfuzz::Round round(false);
    const int32_t sockets[2] = {ReliableSocket(), ReliableSocket()};
    const uint32_t first = Rely_NextSequence();
    for (const int32_t id : sockets) {
        for (int32_t k = 0; k < kPendingEach; ++k) {
            const uint8_t bytes[3] = {static_cast<uint8_t>(id), static_cast<uint8_t>(k), 0x5A};
            if (Rely_SendReliable(id, "127.0.0.1", 5000 + k, bytes, sizeof bytes) != 3) std::abort();
        }
    }
    for (std::vector<uint8_t>& piece : netfuzz::Pieces(data, size, true)) {
        if (piece.empty()) continue;
        const uint8_t steer = piece[0];
        std::vector<uint8_t> d(piece.begin() + 1, piece.end());
        const auto length = static_cast<int64_t>(d.size());
        if ((steer & 0x10) != 0) {
            for (int64_t at = 12; at + 4 <= length; at += 4) {
                const uint32_t s = first + d[static_cast<size_t>(at)] % 16;
                std::memcpy(d.data() + at, &s, 4);
            }
        }
        if ((steer & 0x08) != 0 && length >= 4) {
            const uint32_t crc = CRC32_Bytes(d.data() + 4, length - 4);
            std::memcpy(d.data(), &crc, 4);
        }
        const int32_t socket = sockets[(steer >> 2) & 1];
        const int32_t port = 5000 + (steer & 3) % kSenders;
        // An exact copy on the heap: reading past it is caught.
        auto* exact = static_cast<uint8_t*>(std::malloc(d.empty() ? 1 : d.size()));
        if (!d.empty()) std::memcpy(exact, d.data(), d.size());
        const uint8_t* payload = Rely_Receive(socket, exact, length, "127.0.0.1", port);
        if (payload != nullptr) {
            if (payload < exact + 8 || payload > exact + length) std::abort();
            uint32_t sum = 0;
            for (const uint8_t* p = payload; p < exact + length; ++p) sum += *p;
            if (sum == 0xFFFFFFFFu) std::abort();
        }
        std::free(exact);
        if ((steer & 0x20) != 0) {
            miniworld::MiniWorld::Spend(1100000);
            Rely_Tick();
        }
        if ((steer & 0x40) != 0) {
            miniworld::MiniWorld::Spend(3100000);
            Rely_Tick();
        }
        if (Rely_PeerCount() > 2 * kSenders) std::abort();
    }
    // Destroying the sockets takes every record with them.
    for (const int32_t id : sockets) Network_FreeSocketSlot(id);
    if (Rely_PendingCount() != 0 || Rely_PeerCount() != 0) std::abort();
    return 0;
}
