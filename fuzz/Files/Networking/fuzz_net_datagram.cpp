// Datagrams of any content: pieces of the input (two length bytes each)
// wait on an in-memory datagram peer and are read by ReadDatagrams in one
// go; then the whole input goes to PostPacket as one packet. The first byte
// picks the mode (NetFuzz.h). Nothing may crash, read outside what arrived
// or leak; an event never carries more than its datagram (each datagram's
// sender port is its length, so the event shows both).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "NetFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 17)) return 0;
    const uint8_t mode = data[0];
    const netfuzz::Round round((mode & netfuzz::kTrace) != 0);
    bool whole = false;  // the last step: one packet of the whole input
    netfuzz::CheckEvents((mode & netfuzz::kDestroyInHandler) != 0, [&whole, size](const nettest::NetEvent& e) {
        return e.size <= (whole ? static_cast<int32_t>(size) : e.port);
    });
    zzSocket* s = nettest::NewTableSocket(NET_TYPE_UDP);
    s->Close();
    const NetSocket peer = SockFake_NewDatagram();
    s->handle = peer;
    for (const auto& piece : netfuzz::Pieces(data, size, true))
        SockFake_FeedDatagram(peer, piece.data(), piece.size(), "127.1.2.3", static_cast<uint16_t>(piece.size()));
    NetWatch socket(s);
    s->ReadDatagrams();
    if (!socket.gone) {
        // Read to the last one, unless a handler destroyed the socket.
        if (SockFake_Pending(peer) != 0) std::abort();
        whole = true;
        s->PostPacket(static_cast<int64_t>(size), data);
    }
    return 0;
}
