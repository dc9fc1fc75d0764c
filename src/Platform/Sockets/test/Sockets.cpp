// Sockets layer, test back end: the POSIX calls held to 127.0.0.0/8, with
// in-memory peers, a table resolver and injected failures (SocketsFake.h).
// The interface is in Platform/Sockets/Sockets.h.
#include "Platform/Sockets/Sockets.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>

#include "Platform/Sockets/posix/SocketsPosix.h"
#include "Platform/Sockets/test/SocketsFake.h"

namespace {

// Peer handles lie far above any descriptor the system hands out.
constexpr NetSocket kFirstPeer = 1 << 24;

// One feed of incoming data: a stretch of a stream or one whole datagram. taken counts the bytes
// already read and never exceeds bytes.size(). The port is in host byte order, and an empty ip is
// reported as 127.0.0.1.
struct Chunk {
    std::vector<uint8_t> bytes;
    size_t taken = 0;
    std::string ip;
    uint16_t port = 0;
};

// An in-memory socket together with its far end. The test fills incoming and the calls empty it;
// Sock_Send appends to written and Sock_SendTo to sent, whichever kind of peer it is. Closing only
// clears open, so the record can still be examined afterwards.
struct Peer {
    bool datagram = false;
    bool open = true;
    bool ended = false;
    uint16_t peerPort = 0;
    std::deque<Chunk> incoming;
    std::vector<uint8_t> written;
    std::vector<SockFakeDatagram> sent;
};

// after is the number of further calls of this kind to let through before the error is given.
struct Failure {
    SockCall call;
    int32_t error;
    int32_t after;
};

// Shared by the control functions and the socket calls, without a lock. A std::map keeps its
// elements in place, so pointers from Find and references handed to a test survive the adding of
// other peers, until SockFake_Reset clears them.
struct State {
    std::map<NetSocket, Peer> peers;
    NetSocket nextPeer = kFirstPeer;
    // For each host, its address in network byte order and an error; a non-zero error is what the
    // lookup returns.
    std::map<std::string, std::pair<uint32_t, int32_t>> hosts;
    std::vector<std::string> queries;
    std::vector<Failure> failures;
    int32_t shortSend = -1;
    std::array<int32_t, static_cast<size_t>(SockCall::Count)> calls{};
};
State& S() {
    // Built on first use, so it is ready even for a call made while other static objects are being
    // constructed.
    static State state;
    return state;
}

// Uses the same per-thread number as posix_net, so Sock_GetLastError works alike for peers and
// real sockets.
int32_t FailWith(int32_t error) {
    posix_net::SetLastError(error);
    return SOCKET_ERROR;
}

// Counts the call; true (with the last error set) when an injected failure
// is due now.
bool Injected(SockCall call) {
    State& s = S();
    ++s.calls[static_cast<size_t>(call)];
    // Only the first entry for this call is considered, so failures of one kind wait in line. With
    // after at 2, two calls pass and the third fails; a later entry for the same call does not
    // begin to count before that one is gone.
    for (auto it = s.failures.begin(); it != s.failures.end(); ++it) {
        if (it->call != call) continue;
        if (it->after > 0) {
            --it->after;
            return false;
        }
        // The error is read before erase, which makes the iterator invalid.
        posix_net::SetLastError(it->error);
        s.failures.erase(it);
        return true;
    }
    return false;
}

// Null sends the calls on to posix_net. A closed peer is still found, so callers must check open
// themselves.
Peer* Find(NetSocket handle) {
    const auto it = S().peers.find(handle);
    return it != S().peers.end() ? &it->second : nullptr;
}

bool OnThisMachine(uint32_t address) { return (address & 0xFFu) == 127u; }

// The send limit of an injected short send, taken once.
int32_t SendLimit(int32_t length) {
    // A limit of 3 cuts a send of 10 to 3, while a limit of 20 leaves it at 10. The limit is used
    // up either way. A negative length comes back unchanged, for the caller to refuse.
    const int32_t limit = S().shortSend;
    S().shortSend = -1;
    return limit >= 0 && limit < length ? limit : length;
}

size_t PendingBytes(const Peer& p) {
    size_t n = 0;
    for (const Chunk& c : p.incoming) n += c.bytes.size() - c.taken;
    return n;
}

// The callback for posix_net::Select. False leaves the handle to ppoll; a closed peer is still
// claimed, but as never ready. A stream that has ended counts as readable, because a receive on it
// returns 0 without waiting.
bool PeerReadiness(NetSocket handle, bool* read, bool* write) {
    const Peer* p = Find(handle);
    if (p == nullptr) return false;
    *read = p->open && (!p->incoming.empty() || (!p->datagram && p->ended));
    *write = p->open;
    return true;
}

int32_t PeerReceive(Peer& p, void* data, int32_t length, int32_t flags, NetSockAddrIn* from, int32_t* fromLength) {
    if (length < 0) return FailWith(WSAEINVAL);
    // Peers behave as non-blocking sockets: with nothing queued the call fails with WSAEWOULDBLOCK
    // and does not wait. The end of a stream is reported only after all queued data has been read.
    if (p.incoming.empty()) return p.ended && !p.datagram ? 0 : FailWith(WSAEWOULDBLOCK);
    Chunk& c = p.incoming.front();
    // A read never crosses from one chunk to the next. After feeds of 3 and 5 bytes, a read of 10
    // returns 3 and the following one 5, so a test can decide where the stream is split.
    const size_t n = std::min(static_cast<size_t>(length), c.bytes.size() - c.taken);
    if (n > 0) std::memcpy(data, c.bytes.data() + c.taken, n);
    if (from != nullptr && fromLength != nullptr) {
        NetSockAddrIn a;
        // Swaps the two bytes into network order on a little-endian machine: port 80, 0x0050,
        // becomes 0x5000. The cast drops the bits that the shift pushes above 16.
        a.port = static_cast<uint16_t>((c.port >> 8) | (c.port << 8));
        a.address = posix_net::InetAddr(c.ip.empty() ? "127.0.0.1" : c.ip.c_str());
        std::memcpy(from, &a, sizeof a);
        *fromLength = static_cast<int32_t>(sizeof a);
    }
    // A peek leaves taken and the queue alone, so the next read sees the same bytes again.
    if ((flags & NET_MSG_PEEK) == 0) {
        c.taken += n;
        // A datagram goes whole, read to its end or not.
        if (p.datagram || c.taken == c.bytes.size()) p.incoming.pop_front();
    }
    return static_cast<int32_t>(n);
}

}  // namespace

// ---------------------------------------------------------------- control

NetSocket SockFake_NewStream(uint16_t peerPort) {
    const NetSocket h = S().nextPeer++;
    // Indexing the map creates the peer with its defaults: an open stream with nothing queued.
    S().peers[h].peerPort = peerPort;
    return h;
}
NetSocket SockFake_NewDatagram() {
    const NetSocket h = S().nextPeer++;
    S().peers[h].datagram = true;
    return h;
}
void SockFake_Feed(NetSocket peer, const void* data, size_t length) {
    Peer* p = Find(peer);
    // An empty chunk would be read as 0 bytes, which on a stream means the end, so it is not
    // queued.
    if (p == nullptr || length == 0) return;
    const auto* b = static_cast<const uint8_t*>(data);
    p->incoming.push_back(Chunk{std::vector<uint8_t>(b, b + length), 0, {}, 0});
}
void SockFake_FeedDatagram(NetSocket peer, const void* data, size_t length, const char* senderIp, uint16_t senderPort) {
    Peer* p = Find(peer);
    if (p == nullptr) return;
    const auto* b = static_cast<const uint8_t*>(data);
    // An empty datagram is queued, unlike an empty stream feed: it is a message in its own right
    // and is received as 0 bytes.
    p->incoming.push_back(
        Chunk{std::vector<uint8_t>(b, b + length), 0, senderIp != nullptr ? senderIp : "", senderPort});
}
void SockFake_EndStream(NetSocket peer) {
    // What was fed earlier is still delivered first, since ended matters only once incoming is
    // empty.
    if (Peer* p = Find(peer)) p->ended = true;
}
// Refers to the live buffer, which grows with later sends and goes away on SockFake_Reset. An
// unknown handle gives a shared empty vector.
const std::vector<uint8_t>& SockFake_Written(NetSocket peer) {
    static const std::vector<uint8_t> none;
    const Peer* p = Find(peer);
    return p != nullptr ? p->written : none;
}
const std::vector<SockFakeDatagram>& SockFake_SentDatagrams(NetSocket peer) {
    static const std::vector<SockFakeDatagram> none;
    const Peer* p = Find(peer);
    return p != nullptr ? p->sent : none;
}
size_t SockFake_Pending(NetSocket peer) {
    const Peer* p = Find(peer);
    return p != nullptr ? PendingBytes(*p) : 0;
}
bool SockFake_IsOpen(NetSocket peer) {
    const Peer* p = Find(peer);
    return p != nullptr && p->open;
}
bool SockFake_IsPeer(NetSocket handle) { return Find(handle) != nullptr; }

void SockFake_SetHost(const std::string& host, const char* address, int32_t error) {
    // Replaces an earlier entry for the same name. The error counts only when no address is given.
    S().hosts[host] = {address != nullptr ? posix_net::InetAddr(address) : 0, address != nullptr ? 0 : error};
}
const std::vector<std::string>& SockFake_Queries() { return S().queries; }

void SockFake_Fail(SockCall call, int32_t error, int32_t after) { S().failures.push_back({call, error, after}); }
void SockFake_ShortSend(int32_t bytes) { S().shortSend = bytes; }
int32_t SockFake_Calls(SockCall call) { return S().calls[static_cast<size_t>(call)]; }

// Old peer handles become unknown. nextPeer is left as it is, so that a handle kept from before
// the reset can never refer to a new peer.
void SockFake_Reset() {
    State& s = S();
    s.peers.clear();
    s.hosts.clear();
    s.queries.clear();
    s.failures.clear();
    s.shortSend = -1;
    s.calls.fill(0);
}

// ---------------------------------------------------------------- the calls

int32_t Sock_Startup(uint16_t version, uint16_t* granted) {
    if (granted != nullptr) *granted = version;
    return 0;
}
int32_t Sock_GetLastError() { return posix_net::LastError(); }

NetSocket Sock_Socket(int32_t family, int32_t type, int32_t protocol) {
    // Checked before the real socket is created, so an injected failure leaves no descriptor
    // behind.
    if (Injected(SockCall::Socket)) return INVALID_SOCKET;
    return posix_net::Socket(family, type, protocol);
}

int32_t Sock_SetSockOpt(NetSocket s, int32_t level, int32_t name, const void* value, int32_t length) {
    if (Injected(SockCall::SetSockOpt)) return SOCKET_ERROR;
    // An open peer accepts any option and stores nothing.
    if (Peer* p = Find(s)) return p->open ? 0 : FailWith(WSAENOTSOCK);
    return posix_net::SetSockOpt(s, level, name, value, length);
}

int32_t Sock_GetSockOpt(NetSocket s, int32_t level, int32_t name, void* value, int32_t* length) {
    if (Injected(SockCall::GetSockOpt)) return SOCKET_ERROR;
    if (Peer* p = Find(s)) {
        if (!p->open) return FailWith(WSAENOTSOCK);
        if (value == nullptr || length == nullptr || *length < 4) return FailWith(WSAEFAULT);
        // A peer answers 0 to any option, so NET_SO_ERROR reports no pending error.
        std::memset(value, 0, 4);
        *length = 4;
        return 0;
    }
    return posix_net::GetSockOpt(s, level, name, value, length);
}

int32_t Sock_IoctlSocket(NetSocket s, int32_t command, uint32_t* argument) {
    if (Injected(SockCall::Ioctl)) return SOCKET_ERROR;
    if (Peer* p = Find(s)) {
        if (!p->open) return FailWith(WSAENOTSOCK);
        if (argument == nullptr) return FailWith(WSAEFAULT);
        if (command == NET_FIONREAD) {
            // A datagram peer tells the size of the first message, the most that one receive can
            // return; a stream counts the unread bytes of all chunks. Other commands succeed
            // without effect: peers never block, whatever NET_FIONBIO asks for.
            if (p->datagram) {
                *argument = p->incoming.empty() ? 0 : static_cast<uint32_t>(p->incoming.front().bytes.size());
            } else {
                *argument = static_cast<uint32_t>(PendingBytes(*p));
            }
        }
        return 0;
    }
    return posix_net::IoctlSocket(s, command, argument);
}

int32_t Sock_Bind(NetSocket s, const NetSockAddrIn* address) {
    if (Injected(SockCall::Bind)) return SOCKET_ERROR;
    // A peer acts as already set up by the test, so bind, listen, accept and connect have no
    // meaning for it.
    if (Find(s) != nullptr) return FailWith(WSAEOPNOTSUPP);
    if (address != nullptr && address->address != NET_INADDR_ANY && !OnThisMachine(address->address))
        return FailWith(WSAEADDRNOTAVAIL);
    return posix_net::Bind(s, address);
}

int32_t Sock_Listen(NetSocket s, int32_t backlog) {
    if (Injected(SockCall::Listen)) return SOCKET_ERROR;
    if (Find(s) != nullptr) return FailWith(WSAEOPNOTSUPP);
    return posix_net::Listen(s, backlog);
}

NetSocket Sock_Accept(NetSocket s, NetSockAddrIn* address, int32_t* length) {
    if (Injected(SockCall::Accept)) return INVALID_SOCKET;
    if (Find(s) != nullptr) return FailWith(WSAEOPNOTSUPP);
    return posix_net::Accept(s, address, length);
}

int32_t Sock_Connect(NetSocket s, const NetSockAddrIn* address) {
    if (Injected(SockCall::Connect)) return SOCKET_ERROR;
    if (Find(s) != nullptr) return FailWith(WSAEOPNOTSUPP);
    // Keeps real connections on loopback. A null address goes on to posix_net::Connect, which
    // refuses it with WSAEFAULT.
    if (address != nullptr && !OnThisMachine(address->address)) return FailWith(WSAENETUNREACH);
    return posix_net::Connect(s, address);
}

int32_t Sock_Send(NetSocket s, const void* data, int32_t length, int32_t flags) {
    if (Injected(SockCall::Send)) return SOCKET_ERROR;
    // Taken before the choice between peer and real socket, so an injected short send works for
    // both.
    const int32_t n = SendLimit(length);
    if (Peer* p = Find(s)) {
        if (!p->open) return FailWith(WSAENOTSOCK);
        if (n < 0) return FailWith(WSAEINVAL);
        const auto* b = static_cast<const uint8_t*>(data);
        p->written.insert(p->written.end(), b, b + n);
        return n;
    }
    return posix_net::Send(s, data, n, flags);
}

int32_t Sock_Recv(NetSocket s, void* data, int32_t length, int32_t flags) {
    if (Injected(SockCall::Recv)) return SOCKET_ERROR;
    if (Peer* p = Find(s))
        return p->open ? PeerReceive(*p, data, length, flags, nullptr, nullptr) : FailWith(WSAENOTSOCK);
    return posix_net::Recv(s, data, length, flags);
}

int32_t Sock_SendTo(NetSocket s, const void* data, int32_t length, int32_t flags, const NetSockAddrIn* to) {
    if (Injected(SockCall::SendTo)) return SOCKET_ERROR;
    if (to == nullptr) return FailWith(WSAEFAULT);
    // A copy, so that replacing the broadcast address does not alter the caller's structure.
    NetSockAddrIn held = *to;
    // The limited broadcast stays on this machine: loopback's own broadcast.
    if (held.address == NET_INADDR_NONE) held.address = posix_net::InetAddr("127.255.255.255");
    const int32_t n = SendLimit(length);
    if (Peer* p = Find(s)) {
        if (!p->open) return FailWith(WSAENOTSOCK);
        if (n < 0) return FailWith(WSAEINVAL);
        const auto* b = static_cast<const uint8_t*>(data);
        // Back to host byte order, so a test can compare the recorded port with a plain number.
        const uint16_t port = static_cast<uint16_t>((held.port >> 8) | (held.port << 8));
        p->sent.push_back({posix_net::InetNtoa(held.address), port, std::vector<uint8_t>(b, b + n)});
        return n;
    }
    // Comes after the peer branch because a datagram to a peer never leaves memory, so any
    // destination may be recorded there.
    if (!OnThisMachine(held.address)) return FailWith(WSAENETUNREACH);
    return posix_net::SendTo(s, data, n, flags, &held);
}

int32_t Sock_RecvFrom(NetSocket s, void* data, int32_t length, int32_t flags, NetSockAddrIn* from,
                      int32_t* fromLength) {
    if (Injected(SockCall::RecvFrom)) return SOCKET_ERROR;
    if (Peer* p = Find(s))
        return p->open ? PeerReceive(*p, data, length, flags, from, fromLength) : FailWith(WSAENOTSOCK);
    return posix_net::RecvFrom(s, data, length, flags, from, fromLength);
}

int32_t Sock_GetPeerName(NetSocket s, NetSockAddrIn* address, int32_t* length) {
    if (Injected(SockCall::GetPeerName)) return SOCKET_ERROR;
    if (Peer* p = Find(s)) {
        if (!p->open || p->datagram) return FailWith(WSAENOTCONN);
        if (address == nullptr || length == nullptr) return FailWith(WSAEFAULT);
        NetSockAddrIn a;
        a.port = static_cast<uint16_t>((p->peerPort >> 8) | (p->peerPort << 8));
        a.address = posix_net::InetAddr("127.0.0.1");
        std::memcpy(address, &a, sizeof a);
        *length = static_cast<int32_t>(sizeof a);
        return 0;
    }
    return posix_net::GetPeerName(s, address, length);
}

int32_t Sock_Shutdown(NetSocket s, int32_t how) {
    // A peer's state is not changed, so later sends on it are still recorded.
    if (Peer* p = Find(s)) return p->open ? 0 : FailWith(WSAENOTSOCK);
    return posix_net::Shutdown(s, how);
}

int32_t Sock_CloseSocket(NetSocket s) {
    if (Injected(SockCall::Close)) return SOCKET_ERROR;
    if (Peer* p = Find(s)) {
        if (!p->open) return FailWith(WSAENOTSOCK);
        // The peer stays in the map, so a test can still read what was written, and a second close
        // fails with WSAENOTSOCK.
        p->open = false;
        return 0;
    }
    return posix_net::CloseSocket(s);
}

int32_t Sock_Select(int32_t, NetFdSet* read, NetFdSet* write, NetFdSet* except, const NetTimeval* timeout) {
    if (Injected(SockCall::Select)) return SOCKET_ERROR;
    // With the callback, one wait can cover peers and real loopback sockets together.
    return posix_net::Select(read, write, except, timeout, PeerReadiness);
}

uint32_t Sock_InetAddr(const char* text) { return posix_net::InetAddr(text); }
const char* Sock_InetNtoa(uint32_t address) { return posix_net::InetNtoa(address); }

int32_t Sock_GetAddrInfo(const char* host, uint32_t* address) {
    if (host == nullptr || address == nullptr) return WSAHOST_NOT_FOUND;
    State& s = S();
    // Recorded before the lookup, so names that fail are listed too.
    s.queries.push_back(host);
    const auto it = s.hosts.find(host);
    // The table comes before the numeric form, so a test can give even a dotted address a
    // different answer or an error.
    if (it != s.hosts.end()) {
        if (it->second.second != 0) return it->second.second;
        *address = it->second.first;
        return 0;
    }
    // A dotted address names itself without a lookup, as getaddrinfo's
    // numeric form does (inet_addr cannot tell 255.255.255.255 from a
    // failure, so it arrives here).
    const uint32_t numeric = posix_net::InetAddr(host);
    if (numeric != NET_INADDR_NONE || std::strcmp(host, "255.255.255.255") == 0) {
        *address = numeric;
        return 0;
    }
    // A name outside the table fails here without asking the system's resolver, so results do not
    // depend on the network.
    return WSAHOST_NOT_FOUND;
}
