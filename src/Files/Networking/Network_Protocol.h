// What travels between two ends of this engine: the framed packet's header,
// the remote debugger's header as the socket layer recognises it, and the
// connect handshake (greeting, reply, answer). The socket server, the
// client connect and the remote debugger all take these from here, so both
// ends always agree. Words are little-endian on the wire.
#pragma once

#include <cstdint>
#include <cstring>

// ---- framed packets: {magic, 12, payload length} then the payload
constexpr uint32_t NET_PACKET_MAGIC = 0xDEADC0DE;
constexpr uint32_t NET_PACKET_HEADER_SIZE = 12;
struct NetPacketHeader {
    uint32_t magic = NET_PACKET_MAGIC;
    uint32_t headerSize = NET_PACKET_HEADER_SIZE;
    uint32_t length = 0;  // payload bytes
};
static_assert(sizeof(NetPacketHeader) == 12, "the packet header is three words");

// ---- the debugger's packets: {magic, 44, total length with the header}
constexpr uint32_t NET_DEBUG_MAGIC = 0xBE11C0DE;
constexpr uint32_t NET_DEBUG_HEADER_WORD = 44;
// The shortest debugger packet: the header's three words and the command.
constexpr uint32_t NET_DEBUG_MIN_PACKET = 16;

// The largest packet a peer may announce (header included), and the largest
// piece raw bytes are handed on in: a header beyond it ends the connection
// instead of making the receiver allocate what the peer names.
constexpr int64_t NET_MAX_PACKET = 64 * 1024 * 1024;

// ---- the connect handshake
// The server greets every client it accepts with these 18 bytes (17
// characters and a zero).
constexpr char NET_GREETING[] = "Quillrun Sockets1";
constexpr int32_t NET_GREETING_SIZE = 18;
static_assert(sizeof(NET_GREETING) == NET_GREETING_SIZE, "the greeting is 17 characters and a zero");
// The client's reply: {word 1, word 2, 16, 0}.
constexpr uint32_t NET_REPLY_WORD1 = 0x51524C31;
constexpr uint32_t NET_REPLY_WORD2 = 0x7E0F5EA1;
constexpr int32_t NET_REPLY_SIZE = 16;
// The server's answer: {word 3, word 4, 12}.
constexpr uint32_t NET_ANSWER_WORD1 = 0x51524C32;
constexpr uint32_t NET_ANSWER_WORD2 = 0x2B9A40C7;
constexpr int32_t NET_ANSWER_SIZE = 12;
// What a server sends a client it has no room for, before closing.
constexpr char NET_REFUSAL[] = "RW:RQP";
constexpr int32_t NET_REFUSAL_SIZE = 6;

// The word at offset of a packet's bytes (the wire's order is this
// machine's).
inline uint32_t Net_WordAt(const uint8_t* bytes, int64_t offset) {
    uint32_t w = 0;
    std::memcpy(&w, bytes + offset, 4);
    return w;
}
// Whether the first 12 bytes are the words a, b and c.
inline bool Net_StartsWith(const uint8_t* bytes, uint32_t a, uint32_t b, uint32_t c) {
    return Net_WordAt(bytes, 0) == a && Net_WordAt(bytes, 4) == b && Net_WordAt(bytes, 8) == c;
}
