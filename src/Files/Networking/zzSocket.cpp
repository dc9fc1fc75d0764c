// The packet behaviour of zzSocket: framed and raw sends over TCP and UDP,
// cutting the incoming stream into packets, delivering each to the server
// that owns the socket or to scripts as a networking data event, the client
// side of the connect handshake (blocking, and stepwise once per step), the
// step-by-step completion of non-blocking connects, and the -networkdebug
// byte trace. The declarations are in Winsock/zzSocketM.h.
//
// A stream is read as packets: a 12-byte header that is framed
// ({0xDEADC0DE, 12, payload}) or the debugger's ({0xBE11C0DE, 44, total}) is
// collected whole, however it is cut, and its packet is delivered whole;
// bytes that start any other way are raw and are delivered as whatever one
// poll found (at most NET_MAX_PACKET at a time).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/Winsock/zzSocketM.h"
#include "Files/Networking/zzServer.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kHandshakeWaitMs = 5000;
constexpr int64_t kDatagramBufferStep = 32768;

// Whether the first n (< 12) bytes can still become a framed or a debugger
// header: such a start waits for the rest of its header.
bool HeaderPrefix(const uint8_t* bytes, int64_t n) {
    static constexpr uint32_t kHeads[2][2] = {{NET_PACKET_MAGIC, NET_PACKET_HEADER_SIZE},
                                              {NET_DEBUG_MAGIC, NET_DEBUG_HEADER_WORD}};
    for (const auto& head : kHeads) {
        uint8_t pattern[8];
        std::memcpy(pattern, head, sizeof pattern);
        if (std::memcmp(bytes, pattern, static_cast<size_t>(std::min<int64_t>(n, 8))) == 0) return true;
    }
    return false;
}

bool IsGreeting(const uint8_t* bytes) {
    char text[NET_GREETING_SIZE + 1];
    std::memcpy(text, bytes, NET_GREETING_SIZE);
    text[NET_GREETING_SIZE] = 0;
    return std::strcmp(text, NET_GREETING) == 0;
}

bool IsAnswer(const uint8_t* bytes) {
    return Net_StartsWith(bytes, NET_ANSWER_WORD1, NET_ANSWER_WORD2, NET_ANSWER_SIZE);
}

constexpr uint32_t kReply[4] = {NET_REPLY_WORD1, NET_REPLY_WORD2, static_cast<uint32_t>(NET_REPLY_SIZE), 0};

int32_t ToInt32(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, 0x7FFFFFFF)); }

bool Expired(int64_t start) {
    return static_cast<int64_t>(Timing_Time()) - start > static_cast<int64_t>(Net_ConnectTimeout()) * 1000;
}

}  // namespace

// ---------------------------------------------------------------- trace

void Net_HexDump(tagIConsole* console, const void* data, int64_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int64_t row = 0; row < length; row += 16) {
        const int64_t end = std::min<int64_t>(row + 16, length);
        char line[16 + 16 * 3 + 1 + 16 * 2 + 2];
        int k = std::snprintf(line, sizeof line, "%08x :: ", static_cast<unsigned>(row));
        for (int64_t i = row; i < end; ++i) k += std::snprintf(line + k, sizeof line - k, " %02x", bytes[i]);
        line[k++] = '\t';
        for (int64_t i = row; i < end; ++i) {
            const uint8_t c = bytes[i];
            const bool shown = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            line[k++] = ' ';
            line[k++] = shown ? static_cast<char>(c) : '.';
        }
        line[k++] = '\n';
        line[k] = 0;
        console->Output("%s", line);
    }
}

// ---------------------------------------------------------------- buffers

bool zzSocket::Grow(uint8_t** block, int64_t* capacity, int64_t size) {
    if (size <= *capacity) return true;
    if (size > 0x7FFFFFFF - 64) return false;
    MEM_SETLENGTH(block, size);
    *capacity = size;
    return true;
}

void zzSocket::AllocReceiveBuffer(int64_t size) { Grow(&receiveBuffer, &receiveCapacity, size); }

// ---------------------------------------------------------------- sends

int32_t zzSocket::SendPacket(const void* data, int32_t length) {
    if (length < 0 || length > 0x7FFFFFFF - static_cast<int32_t>(NET_PACKET_HEADER_SIZE)) return SOCKET_ERROR;
    if (Network_RunSettings().trace) {
        g_pDebugConsole->Output("WRI : ");
        Net_HexDump(g_pDebugConsole, data, length);
    }
    const int32_t total = length + static_cast<int32_t>(NET_PACKET_HEADER_SIZE);
    if (!Grow(&sendBuffer, &sendCapacity, total)) return SOCKET_ERROR;
    NetPacketHeader header;
    header.length = static_cast<uint32_t>(length);
    std::memcpy(sendBuffer, &header, sizeof header);
    if (length > 0) std::memcpy(sendBuffer + sizeof header, data, static_cast<size_t>(length));
    return Write(sendBuffer, total);
}

int32_t zzSocket::SendTo(const char* host, int32_t toPort, const void* data, int32_t length, bool framed) {
    const int32_t headerSize = framed ? static_cast<int32_t>(NET_PACKET_HEADER_SIZE) : 0;
    if (length < 0 || length > 0x7FFFFFFF - headerSize) return -2;
    const int32_t total = length + headerSize;
    if (!Grow(&sendBuffer, &sendCapacity, std::max(total, 1))) return -2;
    if (framed) {
        NetPacketHeader header;
        header.length = static_cast<uint32_t>(length);
        std::memcpy(sendBuffer, &header, sizeof header);
    }
    if (length > 0) std::memcpy(sendBuffer + headerSize, data, static_cast<size_t>(length));
    const int32_t r = SendToHost(host, toPort, sendBuffer, total);
    return r < 0 ? r : total;
}

// ---------------------------------------------------------------- receiving

bool zzSocket::Malformed(zzServer* owner, int64_t announced) {
    g_pDebugConsole->Output("Packet header from %s:%d announces %lld bytes (at most %lld): connection dropped\n",
                            ipText, port, static_cast<long long>(announced), static_cast<long long>(NET_MAX_PACKET));
    if (isDebugger)
        g_pOutputConsole->Output("Debugger packet announcing %lld bytes (16 to %lld): connection closed\n",
                                 static_cast<long long>(announced), static_cast<long long>(NET_MAX_PACKET));
    expectedLength = heldBytes = 0;
    dropped = true;
    // A server's client is dropped by its server, which tells the script.
    if (owner == nullptr) Close();
    return false;
}

bool zzSocket::Deliver(zzServer* owner) {
    const int64_t n = heldBytes;
    // A new packet starts before the handler runs: it may read this socket.
    expectedLength = heldBytes = 0;
    NetWatch self(this);
    // A handler may destroy the server too (its clients then stay, as
    // standalone sockets the pump reads): nothing more goes to it.
    NetWatch server(owner);
    if (owner != nullptr) {
        owner->OnPacket(this, receiveBuffer, n);
    } else {
        PostPacket(n, nullptr);
    }
    return !self.gone && !server.gone;
}

bool zzSocket::ReadPackets(zzServer* owner) {
    bool read = false;
    if (receiveCapacity < static_cast<int64_t>(NET_PACKET_HEADER_SIZE)) AllocReceiveBuffer(4096);
    // Bytes known to be waiting: what the last count showed, less what was
    // received since. Only this loop takes bytes from the socket, so the
    // count is asked again only when it has run out, or after a delivery
    // (whose handler may have read the socket itself).
    int64_t known = 0;
    const auto waiting = [this, &known] {
        if (known <= 0) known = Available();
        return known;
    };
    const auto receive = [this, &known, &read](int64_t wanted) {
        const int32_t r = Receive(receiveBuffer + heldBytes, ToInt32(std::min(wanted, known)), 0);
        if (r <= 0) return false;
        heldBytes += r;
        known -= r;
        read = true;
        return true;
    };
    for (;;) {
        if (expectedLength == 0) {
            if (waiting() == 0 || !receive(NET_PACKET_HEADER_SIZE - heldBytes)) break;
            if (heldBytes < static_cast<int64_t>(NET_PACKET_HEADER_SIZE)) {
                if (HeaderPrefix(receiveBuffer, heldBytes)) continue;
                expectedLength = -1;
            } else {
                const uint32_t magic = Net_WordAt(receiveBuffer, 0), second = Net_WordAt(receiveBuffer, 4);
                const int64_t third = Net_WordAt(receiveBuffer, 8);
                if (magic == NET_PACKET_MAGIC && second == NET_PACKET_HEADER_SIZE) {
                    expectedLength = third + NET_PACKET_HEADER_SIZE;
                    if (expectedLength > NET_MAX_PACKET) return Malformed(owner, expectedLength);
                } else if (magic == NET_DEBUG_MAGIC && second == NET_DEBUG_HEADER_WORD) {
                    // On the debugger's connection a packet holds its command word too.
                    const int64_t least = isDebugger ? NET_DEBUG_MIN_PACKET : NET_PACKET_HEADER_SIZE;
                    if (third < least || third > NET_MAX_PACKET)
                        return Malformed(owner, third);
                    expectedLength = third;
                } else {
                    expectedLength = -1;
                }
                if (expectedLength > receiveCapacity) Grow(&receiveBuffer, &receiveCapacity, expectedLength);
            }
        }
        if (expectedLength < 0 || heldBytes < expectedLength) {
            const int64_t wanted = expectedLength > 0 ? expectedLength - heldBytes : receiveCapacity - heldBytes;
            if (waiting() == 0 || !receive(wanted)) break;
        }
        if (expectedLength > 0 && heldBytes >= expectedLength) {
            known = 0;
            if (!Deliver(owner)) return true;
            continue;
        }
        if (heldBytes >= receiveCapacity) {
            if (receiveCapacity >= NET_MAX_PACKET) {
                known = 0;
                if (!Deliver(owner)) return true;
            } else {
                Grow(&receiveBuffer, &receiveCapacity, std::min(receiveCapacity * 2, NET_MAX_PACKET));
            }
        }
    }
    if (expectedLength < 0 && heldBytes > 0) Deliver(owner);
    return read;
}

void zzSocket::ReadDatagrams() {
    NetWatch self(this);
    if (receiveCapacity < 1) AllocReceiveBuffer(65536);
    for (;;) {
        const int32_t waiting = Available();
        while (waiting > receiveCapacity) AllocReceiveBuffer(receiveCapacity + kDatagramBufferStep);
        // Nothing counted on a readable socket: an empty datagram, which is
        // received and dropped below.
        if (waiting < 1 && !ReadableNow()) break;
        char sender[16] = {};
        int32_t senderPort = 0;
        const int32_t n = ReceiveFrom(receiveBuffer, ToInt32(receiveCapacity), 0, sender, &senderPort);
        if (n == 0 && waiting < 1) continue;
        if (n < 1) break;
        std::memcpy(ipText, sender, sizeof sender);
        port = senderPort;
        if (reliable) {
            const uint8_t* payload = Rely_Receive(id, receiveBuffer, n, ipText, port);
            if (payload != nullptr) PostPacket(receiveBuffer + n - payload, payload);
        } else {
            PostPacket(n, nullptr);
        }
        if (self.gone) return;
    }
}

void zzSocket::PostPacket(int64_t length, const uint8_t* data) {
    const uint8_t* bytes = data != nullptr ? data : receiveBuffer;
    if (length < 0) length = 0;
    if (Network_RunSettings().trace) {
        g_pDebugConsole->Output("RCV : ");
        Net_HexDump(g_pDebugConsole, bytes, length);
    }
    // The event's handler may read this socket again: it sees a copy.
    if (!Grow(&postBuffer, &postCapacity, std::max<int64_t>(length, 1))) return;
    if (length > 0) std::memmove(postBuffer, bytes, static_cast<size_t>(length));
    int64_t offset = 0, payload = length;
    if (length >= static_cast<int64_t>(NET_PACKET_HEADER_SIZE) && Net_WordAt(postBuffer, 0) == NET_PACKET_MAGIC &&
        Net_WordAt(postBuffer, 4) == NET_PACKET_HEADER_SIZE) {
        offset = NET_PACKET_HEADER_SIZE;
        // Only bytes that arrived are posted, whatever the header claims.
        payload = std::min<int64_t>(Net_WordAt(postBuffer, 8), length - offset);
    }
    const int32_t socketId = id;
    if (payload <= 0) {
        // No buffer exists for an empty payload.
        Network_PostDataEvent(socketId, -1, 0);
        return;
    }
    const int32_t index = Buffer_Create(static_cast<int32_t>(payload), buffer_fixed, 1);
    const BufferIdentity made = Buffer_Identity(index);
    if (IBuffer* b = Buffer_Get(index)) std::memcpy(b->GetData(), postBuffer + offset, static_cast<size_t>(payload));
    Network_PostDataEvent(socketId, index, static_cast<int32_t>(payload));
    // The buffer lives for the event only; one the script deleted (and any
    // that took its index) is left alone. Nothing of this socket is touched
    // here: the handler may have destroyed it.
    const BufferIdentity now = Buffer_Identity(index);
    if (now.buffer == made.buffer && now.serial == made.serial) Buffer_Delete(index);
}

// ---------------------------------------------------------------- connecting

int32_t zzSocket::Connect(const char* host, int32_t toPort) {
    const int32_t r = ConnectTCP(host, toPort);
    if (r != 0) return r;
    if (Net_NonBlockingConnect()) {
        handshakeWanted = true;
        return 0;
    }
    // A negative count: an event handler run by a server's poll destroyed
    // this socket, and nothing of it may be touched.
    int64_t got = WaitRead(kHandshakeWaitMs, NET_GREETING_SIZE);
    if (got < 0) return -1;
    if (got != NET_GREETING_SIZE || !IsGreeting(receiveBuffer)) {
        Close();
        return -1;
    }
    Write(kReply, NET_REPLY_SIZE);
    got = WaitRead(kHandshakeWaitMs, NET_ANSWER_SIZE);
    if (got < 0) return -1;
    if (got != NET_ANSWER_SIZE || !IsAnswer(receiveBuffer)) {
        Close();
        return -1;
    }
    g_pDebugConsole->Output("Socket Connected.\n");
    return 0;
}

int64_t zzSocket::WaitRead(int32_t timeoutMs, int64_t n) {
    const auto start = static_cast<int64_t>(Timing_Time());
    AllocReceiveBuffer(n);
    int64_t got = 0;
    while (got < n) {
        // Bytes, or the end of the stream (readable with nothing waiting).
        if (Available() > 0 || ReadableNow()) {
            const int32_t r = Receive(receiveBuffer + got, ToInt32(n - got), 0);
            if (r <= 0) break;
            got += r;
            continue;
        }
        // A server in this program may be the peer: it has to accept and
        // answer while this waits. Its events run scripts, which may
        // destroy this socket.
        NetWatch self(this);
        Network_PollServers();
        if (self.gone) return -1;
        if (static_cast<int64_t>(Timing_Time()) - start > static_cast<int64_t>(timeoutMs) * 1000) break;
        NetFdSet set;
        NetFd_Zero(&set);
        NetFd_Set(handle, &set);
        const NetTimeval briefly{0, 1000};
        Sock_Select(0, &set, nullptr, nullptr, &briefly);
    }
    return got;
}

void zzSocket::ConnectStep() {
    if (connecting) {
        NetFdSet writable;
        NetFd_Zero(&writable);
        NetFd_Set(handle, &writable);
        const NetTimeval zero{0, 0};
        if (handle != INVALID_SOCKET && Sock_Select(0, nullptr, &writable, nullptr, &zero) > 0) {
            int32_t error = 0;
            int32_t length = sizeof error;
            if (Sock_GetSockOpt(handle, NET_SOL_SOCKET, NET_SO_ERROR, &error, &length) != 0)
                error = Sock_GetLastError();
            if (error != 0) {
                // Refused or failed: the connect has ended.
                Close();
                connecting = false;
                Network_PostConnectResult(id, false);
                return;
            }
            connecting = false;
            connectStart = 0;
            if (!handshakeWanted) {
                Network_PostConnectResult(id, true);
                return;
            }
            handshakeState = NET_HANDSHAKE_START;
            handshaking = true;
        } else if (Expired(connectStart)) {
            Close();
            connecting = false;
            Network_PostConnectResult(id, false);
            return;
        }
    }
    if (!handshaking) return;
    const int32_t step = HandshakeStep();
    if (step == 0) {
        Close();
        connecting = handshaking = false;
        Network_PostConnectResult(id, false);
    } else if (step == 2) {
        handshaking = false;
        Network_PostConnectResult(id, true);
    }
}

int32_t zzSocket::HandshakeStep() {
    const auto now = static_cast<long long>(Timing_Time());
    const bool expired = Expired(handshakeStart);
    if (handshakeState == NET_HANDSHAKE_START) {
        handshakeStart = now;
        g_pDebugConsole->Output("handshake start %lld\n", now);
        handshakeState = NET_HANDSHAKE_GREETING;
        return 1;
    }
    AllocReceiveBuffer(NET_GREETING_SIZE);
    const int32_t n = Available();
    if (handshakeState == NET_HANDSHAKE_GREETING) {
        g_pDebugConsole->Output("handshake wait1 peek %d\n", n);
        if (expired && n == 0) {
            g_pDebugConsole->Output("handshake wait1 time_expired %lld %lld\n", static_cast<long long>(handshakeStart),
                                    now);
            Close();
            return 0;
        }
        if (!expired && n < NET_GREETING_SIZE) {
            g_pDebugConsole->Output("handshake wait1 %d < %d\n", n, NET_GREETING_SIZE);
            return 1;
        }
        if (n == NET_GREETING_SIZE) {
            const int32_t r = Receive(receiveBuffer, NET_GREETING_SIZE, 0);
            g_pDebugConsole->Output("handshake wait1 read %d\n", r);
            if (r == NET_GREETING_SIZE && IsGreeting(receiveBuffer)) {
                Write(kReply, NET_REPLY_SIZE);
                handshakeStart = now;
                handshakeState = NET_HANDSHAKE_ANSWER;
                return 1;
            }
        }
        Close();
        return 0;
    }
    if (handshakeState == NET_HANDSHAKE_ANSWER) {
        g_pDebugConsole->Output("handshake wait2 peek %d\n", n);
        // The answer is the first 12 bytes; what follows stays for the pump.
        if (n >= NET_ANSWER_SIZE) {
            if (Receive(receiveBuffer, NET_ANSWER_SIZE, 0) == NET_ANSWER_SIZE && IsAnswer(receiveBuffer)) {
                g_pDebugConsole->Output("Socket Connected.\n");
                return 2;
            }
        } else if (!expired) {
            return 1;
        }
    }
    Close();
    return 0;
}
