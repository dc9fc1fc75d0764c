// The reliable-UDP layer (its debug lines begin "RELY"): datagrams of one
// socket arrive at most once and, while both ends keep running, at least
// once, in no particular order. network_set_config switches it on and off
// per socket; when on, network_send_udp sends through Rely_SendReliable and
// every datagram the socket reads passes Rely_Receive before scripts see it.
// Servers do not use it.
//
// Datagram: {checksum u32, kind u8, 3 unread bytes, sequence u32} then the
// payload, little-endian. The checksum is the engine's raw CRC-32 register
// (Digest.h) over bytes 4 to the end. Kind 0 is plain (payload from offset
// 8, no sequence; accepted, never sent), 1 reliable (the script's bytes from
// offset 12), 2 an acknowledgement (u32 sequences from offset 12).
//
// State, process-wide: the datagrams sent and not yet acknowledged, oldest
// send first, each resent unchanged every 3.0 s until acknowledged; and one
// record per peer (sender text, port, receiving socket id) with a ring of
// the last 255 sequences heard from it, flushed as one acknowledgement
// datagram at least 1.0 s apart, or at once when 254 await. Acknowledgements
// are reliable datagrams themselves, so two engines keep exchanging about
// one a second each way. Sequences come from one counter that starts at 1
// and never resets in the process.
//
// Everything of a socket id goes when that socket is destroyed
// (Rely_ForgetSocket). A socket keeps at most RELY_MAX_PEERS peers: a new
// one beyond that drops the one heard least recently, after flushing what it
// is owed.
//
// Time: Timing_Time. Thread: main thread.
#pragma once

#include <cstdint>

constexpr int32_t RELY_HEADER_SIZE = 12;
constexpr int32_t RELY_PLAIN_HEADER_SIZE = 8;
constexpr uint8_t RELY_KIND_PLAIN = 0;
constexpr uint8_t RELY_KIND_RELIABLE = 1;
constexpr uint8_t RELY_KIND_ACK = 2;
constexpr int32_t RELY_RING_SIZE = 255;
constexpr int32_t RELY_MAX_PEERS = 4096;
// Elapsed seconds, compared strictly greater.
constexpr float RELY_RESEND_SECONDS = 3.0f;
constexpr float RELY_ACK_SECONDS = 1.0f;

// Sends count bytes to host:port as one reliable datagram through socket id
// (sent raw, as network_send_udp_raw sends) and keeps it pending. The send
// result less the 12 header bytes; a negative send result unchanged; -4 when
// the send reported 0 to 12 bytes.
int32_t Rely_SendReliable(int32_t socketId, const char* host, int32_t port, const uint8_t* data, int32_t count);

// Checks and classifies one datagram that socketId received from
// host (dotted text):port. The start of the payload scripts are to see (it
// runs to the end of the datagram), or null when nothing reaches them: a
// damaged or short datagram, an unknown kind, a duplicate, or an
// acknowledgement. Reads nothing past length.
const uint8_t* Rely_Receive(int32_t socketId, const uint8_t* datagram, int64_t length, const char* host, int32_t port);

// Once a step, after the sockets are read: acknowledgements owed for more
// than 1.0 s go out, and datagrams pending for more than 3.0 s are resent.
void Rely_Tick();

// Drops the pending datagrams sent through socketId and the peers heard on
// it: the socket is gone, and the id may name another one next.
void Rely_ForgetSocket(int32_t socketId);
// Drops everything (the sequence counter stays).
void Rely_Reset();

// ---- what tests, benchmarks and fuzzers look at
int32_t Rely_PendingCount();
int32_t Rely_PeerCount();
// The sequence the next reliable or acknowledgement datagram takes.
uint32_t Rely_NextSequence();
// The lowest sequence still pending; Rely_NextSequence() when none is.
uint32_t Rely_OldestPendingSequence();
