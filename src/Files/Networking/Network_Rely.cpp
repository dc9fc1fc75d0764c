#include "Files/Networking/Network_Rely.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/Digest.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Winsock/zzSocketM.h"

namespace {

// One datagram awaiting acknowledgement. The destination is resolved once,
// when the record is made: an acknowledgement counts only from that address
// and port, on the same socket.
struct RelyPending {
    uint32_t sequence = 0;
    std::vector<uint8_t> datagram;  // the whole datagram, header included
    std::string host;
    uint32_t address = 0;  // network order; valid when resolved
    bool resolved = false;
    int32_t port = 0;
    int32_t socketId = -1;
    int64_t sendTime = 0;  // microseconds
};
using PendingList = std::list<RelyPending>;

struct RelyPeer;
using PeerList = std::list<RelyPeer>;

// One sender heard on one socket. The ring holds the last 255 sequences
// received; those from the acknowledged index up to the write index are
// owed an acknowledgement.
struct RelyPeer {
    std::string host;
    int32_t port = 0;
    int32_t socketId = -1;
    uint32_t ring[RELY_RING_SIZE] = {};
    uint8_t acked = 0;
    uint8_t written = 0;
    int64_t lastAck = 0;  // microseconds: creation, then every flush
    // Its place among the peers of its socket, least recently heard first.
    std::list<PeerList::iterator>::iterator heard;
};

struct PeerKey {
    int32_t socketId;
    int32_t port;
    std::string host;
    bool operator==(const PeerKey&) const = default;
};
struct PeerKeyHash {
    size_t operator()(const PeerKey& k) const {
        return std::hash<std::string>()(k.host) ^ (static_cast<size_t>(k.port) * 0x9E3779B97F4A7C15ull) ^
               (static_cast<size_t>(static_cast<uint32_t>(k.socketId)) << 17);
    }
};

uint32_t g_nextSequence = 1;
PendingList g_pending;  // oldest send first
std::unordered_multimap<uint32_t, PendingList::iterator> g_bySequence;
PeerList g_peers;  // in the order they were first heard
std::unordered_map<PeerKey, PeerList::iterator, PeerKeyHash> g_peerIndex;
std::unordered_map<int32_t, std::list<PeerList::iterator>> g_heardOrder;  // by socket id

int64_t Now() { return static_cast<int64_t>(Timing_Time()); }

bool Older(int64_t since, int64_t now, float seconds) {
    return static_cast<float>(static_cast<double>(now - since) / 1000000.0) > seconds;
}

uint32_t TakeSequence() { return g_nextSequence++; }

// A datagram of kind with sequence and body, its checksum filled in.
std::vector<uint8_t> Datagram(uint8_t kind, uint32_t sequence, const void* body, size_t bodySize) {
    std::vector<uint8_t> out(RELY_HEADER_SIZE + bodySize, 0);
    out[4] = kind;
    std::memcpy(out.data() + 8, &sequence, 4);
    if (bodySize > 0) std::memcpy(out.data() + RELY_HEADER_SIZE, body, bodySize);
    const uint32_t crc = CRC32_Bytes(out.data() + 4, static_cast<int64_t>(out.size()) - 4);
    std::memcpy(out.data(), &crc, 4);
    return out;
}

int32_t SendRaw(int32_t socketId, const std::string& host, int32_t port, const std::vector<uint8_t>& datagram) {
    return Network_SendDatagram(socketId, host.c_str(), port, datagram.data(), static_cast<int32_t>(datagram.size()),
                                false);
}

// Resolves the record's destination when it has not resolved yet.
void Resolve(RelyPending& p) {
    if (p.resolved) return;
    NetSockAddrIn address;
    if (!Net_ResolveAddress(p.host.c_str(), &address)) return;
    p.address = address.address;
    p.resolved = true;
}

// Sends a new datagram and keeps it pending; the send result.
int32_t SendAndKeep(int32_t socketId, const char* host, int32_t port, std::vector<uint8_t> datagram,
                    uint32_t sequence) {
    RelyPending p;
    p.sequence = sequence;
    p.host = host != nullptr ? host : "";
    p.port = port;
    p.socketId = socketId;
    p.datagram = std::move(datagram);
    const int32_t r = SendRaw(socketId, p.host, port, p.datagram);
    Resolve(p);
    p.sendTime = Now();
    g_pending.push_back(std::move(p));
    g_bySequence.emplace(sequence, std::prev(g_pending.end()));
    return r;
}

void Unlink(PendingList::iterator it) {
    auto [from, to] = g_bySequence.equal_range(it->sequence);
    for (auto m = from; m != to; ++m) {
        if (m->second == it) {
            g_bySequence.erase(m);
            break;
        }
    }
    g_pending.erase(it);
}

// Frees the oldest record with that sequence that went through socketId to
// address:port; whether one was found.
bool Acknowledge(uint32_t sequence, int32_t socketId, uint32_t address, int32_t port) {
    auto [from, to] = g_bySequence.equal_range(sequence);
    PendingList::iterator found = g_pending.end();
    for (auto m = from; m != to; ++m) {
        RelyPending& p = *m->second;
        if (p.socketId != socketId || p.port != port || !p.resolved || p.address != address) continue;
        if (found == g_pending.end() || p.sendTime < found->sendTime) found = m->second;
    }
    if (found == g_pending.end()) return false;
    Unlink(found);
    return true;
}

int32_t Owed(const RelyPeer& peer) {
    int32_t n = peer.written - peer.acked;
    return n < 0 ? n + RELY_RING_SIZE : n;
}

// Sends the acknowledgements the peer is owed, as one datagram kept pending
// itself.
void FlushAcks(RelyPeer& peer) {
    const int32_t count = Owed(peer);
    if (count == 0) return;
    std::vector<uint32_t> list;
    list.reserve(static_cast<size_t>(count));
    for (int32_t i = peer.acked; i != peer.written; i = (i + 1) % RELY_RING_SIZE) list.push_back(peer.ring[i]);
    const uint32_t sequence = TakeSequence();
    SendAndKeep(peer.socketId, peer.host.c_str(), peer.port,
                Datagram(RELY_KIND_ACK, sequence, list.data(), list.size() * 4), sequence);
    peer.acked = peer.written;
    peer.lastAck = Now();
}

void DropPeer(PeerList::iterator it) {
    auto order = g_heardOrder.find(it->socketId);
    if (order != g_heardOrder.end()) {
        order->second.erase(it->heard);
        if (order->second.empty()) g_heardOrder.erase(order);
    }
    g_peerIndex.erase(PeerKey{it->socketId, it->port, it->host});
    g_peers.erase(it);
}

// The peer of that key, made when new (dropping the socket's least recently
// heard one when it has RELY_MAX_PEERS); it becomes the most recently heard.
RelyPeer& PeerOf(int32_t socketId, const char* host, int32_t port, bool* made) {
    PeerKey key{socketId, port, host};
    auto found = g_peerIndex.find(key);
    std::list<PeerList::iterator>& order = g_heardOrder[socketId];
    if (found != g_peerIndex.end()) {
        *made = false;
        RelyPeer& peer = *found->second;
        order.splice(order.end(), order, peer.heard);
        return peer;
    }
    *made = true;
    if (static_cast<int32_t>(order.size()) >= RELY_MAX_PEERS) {
        // What it is owed goes out first, so its sender stops resending.
        PeerList::iterator oldest = order.front();
        FlushAcks(*oldest);
        DropPeer(oldest);
    }
    RelyPeer peer;
    peer.host = host;
    peer.port = port;
    peer.socketId = socketId;
    peer.lastAck = Now();
    g_peers.push_back(std::move(peer));
    PeerList::iterator it = std::prev(g_peers.end());
    std::list<PeerList::iterator>& orderNow = g_heardOrder[socketId];
    it->heard = orderNow.insert(orderNow.end(), it);
    g_peerIndex.emplace(std::move(key), it);
    return *it;
}

// Enters a received sequence in its peer's ring; false for one already
// there (a duplicate).
bool RecordSequence(int32_t socketId, const char* host, int32_t port, uint32_t sequence) {
    bool made = false;
    RelyPeer& peer = PeerOf(socketId, host, port, &made);
    if (!made) {
        for (const uint32_t s : peer.ring) {
            if (s != sequence) continue;
            g_pDebugConsole->Output("Already received packet %d from %s:%d\n", static_cast<int32_t>(sequence), host,
                                    port);
            return false;
        }
    }
    peer.ring[peer.written] = sequence;
    peer.written = static_cast<uint8_t>((peer.written + 1) % RELY_RING_SIZE);
    if (Owed(peer) == RELY_RING_SIZE - 1) FlushAcks(peer);
    return true;
}

void Malformed(const char* host, int32_t port, const char* why) {
    g_pDebugConsole->Output("RELY: malformed packet from %s:%d (%s).  discarding!\n", host, port, why);
}

}  // namespace

int32_t Rely_SendReliable(int32_t socketId, const char* host, int32_t port, const uint8_t* data, int32_t count) {
    if (count < 0) count = 0;
    const uint32_t sequence = TakeSequence();
    const int32_t r = SendAndKeep(socketId, host, port,
                                  Datagram(RELY_KIND_RELIABLE, sequence, data, static_cast<size_t>(count)), sequence);
    if (r < 0) return r;
    return r > RELY_HEADER_SIZE ? r - RELY_HEADER_SIZE : -4;
}

const uint8_t* Rely_Receive(int32_t socketId, const uint8_t* datagram, int64_t length, const char* host, int32_t port) {
    if (host == nullptr) host = "";
    // Shorter than its kind's header (or too short to have a kind): dropped
    // before anything past the length could be read.
    const uint8_t kind = datagram != nullptr && length >= 5 ? datagram[4] : 0xFF;
    const int64_t header = kind == RELY_KIND_PLAIN ? RELY_PLAIN_HEADER_SIZE : RELY_HEADER_SIZE;
    if (datagram == nullptr || length < 5 || (kind <= RELY_KIND_ACK && length < header)) {
        Malformed(host, port, "too short");
        return nullptr;
    }
    const uint32_t crc = Net_WordAt(datagram, 0);
    if (CRC32_Bytes(datagram + 4, length - 4) != crc) {
        g_pDebugConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", host, port);
        return nullptr;
    }
    if (kind > RELY_KIND_ACK) {
        Malformed(host, port, "unknown type");
        return nullptr;
    }
    if (kind == RELY_KIND_PLAIN) return datagram + RELY_PLAIN_HEADER_SIZE;
    const uint32_t sequence = Net_WordAt(datagram, 8);
    if (!RecordSequence(socketId, host, port, sequence)) return nullptr;
    if (kind == RELY_KIND_RELIABLE) return datagram + RELY_HEADER_SIZE;
    // An acknowledgement frees only what this socket sent to its sender.
    const uint32_t address = Sock_InetAddr(host);
    for (int64_t at = RELY_HEADER_SIZE; at + 4 <= length; at += 4)
        Acknowledge(Net_WordAt(datagram, at), socketId, address, port);
    return nullptr;
}

void Rely_Tick() {
    const int64_t now = Now();
    for (RelyPeer& peer : g_peers) {
        if (Older(peer.lastAck, now, RELY_ACK_SECONDS)) FlushAcks(peer);
    }
    // Resent records move to the tail with age 0, so the walk stops before
    // it meets them again.
    while (!g_pending.empty()) {
        PendingList::iterator head = g_pending.begin();
        if (!Older(head->sendTime, now, RELY_RESEND_SECONDS)) break;
        SendRaw(head->socketId, head->host, head->port, head->datagram);
        Resolve(*head);
        head->sendTime = Now();
        g_pending.splice(g_pending.end(), g_pending, head);
    }
}

void Rely_ForgetSocket(int32_t socketId) {
    for (auto it = g_pending.begin(); it != g_pending.end();) {
        auto next = std::next(it);
        if (it->socketId == socketId) Unlink(it);
        it = next;
    }
    auto order = g_heardOrder.find(socketId);
    if (order == g_heardOrder.end()) return;
    const std::list<PeerList::iterator> peers = order->second;
    for (PeerList::iterator peer : peers) DropPeer(peer);
}

void Rely_Reset() {
    g_pending.clear();
    g_bySequence.clear();
    g_peers.clear();
    g_peerIndex.clear();
    g_heardOrder.clear();
}

int32_t Rely_PendingCount() { return static_cast<int32_t>(g_pending.size()); }
int32_t Rely_PeerCount() { return static_cast<int32_t>(g_peers.size()); }
uint32_t Rely_NextSequence() { return g_nextSequence; }
uint32_t Rely_OldestPendingSequence() {
    uint32_t oldest = g_nextSequence;
    for (const auto& [sequence, record] : g_bySequence) oldest = std::min(oldest, sequence);
    return oldest;
}
