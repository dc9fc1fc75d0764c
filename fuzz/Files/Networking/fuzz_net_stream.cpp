// A TCP stream cut anywhere: pieces of the input arrive on an in-memory peer
// one poll apart, read by a standalone socket (ReadPackets with no owner) or
// by a server's client (the server's poll: login, packets to scripts or to
// the debugger, a client gone). The first byte picks the mode (NetFuzz.h).
// Nothing may crash, read outside what arrived or leak; the receive state
// stays within its buffer and the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "NetFuzz.h"

namespace {

using namespace nettest;

// The client a server has just accepted, its handle swapped for an
// in-memory peer so that the input decides every cut.
zzSocket* AcceptedOnAPeer(zzServer* server, int32_t port, NetSocket* peer) {
    zzSocket* dialer = NewTableSocket(NET_TYPE_TCP);
    if (dialer == nullptr || dialer->ConnectTCP("127.0.0.1", port) != 0) return nullptr;
    server->Process();
    for (zzSocket* s : server->master->sockets) {
        if (s == nullptr || s == server->listening) continue;
        server->master->Remove(s);
        Sock_CloseSocket(s->handle);
        s->handle = *peer = SockFake_NewStream();
        server->master->Add(s);
        return s;
    }
    return nullptr;
}

void CheckState(const zzSocket* s) {
    if (s->heldBytes < 0 || s->heldBytes > s->receiveCapacity) std::abort();
    if (s->receiveCapacity > NET_MAX_PACKET || s->expectedLength > NET_MAX_PACKET) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const uint8_t mode = data[0];
    const netfuzz::Round round((mode & netfuzz::kTrace) != 0);
    netfuzz::InstallDebugger();
    netfuzz::CheckEvents((mode & netfuzz::kDestroyInHandler) != 0);
    zzServer* server = nullptr;
    zzSocket* s = nullptr;
    NetSocket peer = INVALID_SOCKET;
    if ((mode & netfuzz::kOwned) != 0) {
        const bool debugger = (mode & netfuzz::kDebugger) != 0;
        const int32_t port = FreePort();
        server = NewTableServer(NET_TYPE_TCP, port, 4, (mode & netfuzz::kRaw) != 0 && !debugger, debugger);
        if (server == nullptr || (s = AcceptedOnAPeer(server, port, &peer)) == nullptr) std::abort();
    } else {
        s = NewTableSocket(NET_TYPE_TCP);
        s->handle = peer = SockFake_NewStream();
    }
    NetWatch client(s);
    NetWatch owner(server);
    for (const auto& piece : netfuzz::Pieces(data, size, false)) {
        if (client.gone || (server != nullptr && owner.gone)) break;
        SockFake_Feed(peer, piece.data(), piece.size());
        if (server != nullptr) {
            server->Process();
        } else {
            s->ReadPackets(nullptr);
        }
        if (!client.gone) CheckState(s);
    }
    // The stream's end: a server notices its client has gone.
    if (!client.gone && server != nullptr && !owner.gone) {
        SockFake_EndStream(peer);
        server->Process();
    }
    return 0;
}
