// Control of the Sockets layer's test back end. Tests, fuzzers and
// benchmarks only.
//
// Real handles make the POSIX calls, held to this machine: a connect or a
// datagram to an address outside 127.0.0.0/8 fails with WSAENETUNREACH, the
// limited broadcast 255.255.255.255 goes to 127.255.255.255 instead, and a
// bind takes only the any address or one in 127.0.0.0/8.
//
// In-memory peers are handles the back end answers itself: the engine reads
// what the test fed them and the test reads what the engine sent. A stream
// peer hands its bytes out chunk by chunk as TCP hands out segments (one
// receive never crosses into the next chunk; FIONREAD counts every chunk
// fed); a datagram peer hands out one datagram per receive, with the sender
// the test named. Both are always writable, readable while they hold bytes
// (or a stream's end), and never block: with nothing fed a receive fails
// with WSAEWOULDBLOCK.
//
// Names are resolved from a table; every query is recorded. A name the table
// lacks gives WSAHOST_NOT_FOUND, except a dotted address, which answers
// itself as getaddrinfo's does.
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Sockets/Sockets.h"

// ---- in-memory peers
// A connected stream whose far end is 127.0.0.1:peerPort (Sock_GetPeerName).
NetSocket SockFake_NewStream(uint16_t peerPort = 40000);
NetSocket SockFake_NewDatagram();
// Bytes the engine can receive next, after what was fed before: one chunk.
void SockFake_Feed(NetSocket peer, const void* data, size_t length);
void SockFake_FeedDatagram(NetSocket peer, const void* data, size_t length, const char* senderIp, uint16_t senderPort);
// The stream ends after what was fed: receives then give 0.
void SockFake_EndStream(NetSocket peer);
// Everything the engine sent on a stream peer, in order.
const std::vector<uint8_t>& SockFake_Written(NetSocket peer);
struct SockFakeDatagram {
    std::string ip;
    uint16_t port;
    std::vector<uint8_t> bytes;
};
// The datagrams the engine sent on a datagram peer, in order.
const std::vector<SockFakeDatagram>& SockFake_SentDatagrams(NetSocket peer);
// Bytes fed and not yet received.
size_t SockFake_Pending(NetSocket peer);
// False once the engine closed the peer's handle (or for an unknown one).
bool SockFake_IsOpen(NetSocket peer);
bool SockFake_IsPeer(NetSocket handle);

// ---- the resolver
// The answer for host: an address in dotted text, or (address null) the
// Winsock error the lookup gives.
void SockFake_SetHost(const std::string& host, const char* address, int32_t error = 0);
// The names looked up so far, in order.
const std::vector<std::string>& SockFake_Queries();

// ---- injected failures and counts
enum class SockCall {
    Socket,
    SetSockOpt,
    GetSockOpt,
    Ioctl,
    Bind,
    Listen,
    Accept,
    Connect,
    Send,
    Recv,
    SendTo,
    RecvFrom,
    GetPeerName,
    Select,
    Close,
    Count
};
// After `after` more calls of that kind, the next one fails once with error
// (on a real handle nothing is done; on Accept a pending connection stays).
void SockFake_Fail(SockCall call, int32_t error, int32_t after = 0);
// The next send (Send or SendTo) sends at most bytes and reports that.
void SockFake_ShortSend(int32_t bytes);
// Calls of that kind since the last reset.
int32_t SockFake_Calls(SockCall call);

// Forgets every peer, answer, query, failure and count; real handles are
// left as they are.
void SockFake_Reset();
