// The engine's socket, zzSocket, and its primitive operations over the
// Sockets platform layer (module zzSocketM): start the layer, open,
// configure, bind, listen, accept, connect, send, receive and close a
// handle, resolve a host name to an IPv4 address, send a broadcast, and turn
// the last error into a debug line. The packet behaviour of the same object
// (framing, delivery, the connect handshake) is in Networking/zzSocket.cpp.
//
// Everything is IPv4. Diagnostics go to the debug console; none reach
// scripts: every failure is a result plus, where named, a debug line.
//
// Ownership: a zzSocket's owner creates and deletes it (the socket table, or
// a server for the clients it accepts); deleting destroys it (both handles
// closed, its buffers freed). Thread: main thread only.
#pragma once

#include <cstdint>

#include "Platform/Sockets/Sockets.h"

class IBuffer;
class tagIConsole;
class zzServer;

constexpr int32_t NET_TYPE_TCP = 0;
constexpr int32_t NET_TYPE_UDP = 1;
constexpr int32_t NET_TYPE_BLUETOOTH = 2;  // not implemented: behaves as TCP

// Server-side states of a client socket.
constexpr int32_t NET_SERVER_NEW = 0;
constexpr int32_t NET_SERVER_GREETED = 1;  // greeting sent, login awaited
constexpr int32_t NET_SERVER_CONNECTED = 2;
constexpr int32_t NET_SERVER_CLOSED = 3;

// Stepwise client handshake states.
constexpr int32_t NET_HANDSHAKE_START = 0;
constexpr int32_t NET_HANDSHAKE_GREETING = 1;  // greeting awaited
constexpr int32_t NET_HANDSHAKE_ANSWER = 3;    // answer awaited

class zzSocket {
  public:
    // A socket of that type with no handle, no buffers, id -1, time-outs of
    // 120 ms; clears the last network error.
    explicit zzSocket(int32_t type);
    // A socket on a handle a server accepted; with a 4096-byte receive
    // buffer when asked.
    zzSocket(NetSocket handle, int32_t type, bool withReceiveBuffer);
    // Destroy, and any reading loop watching this socket learns it is gone
    // (NetWatch).
    ~zzSocket();
    zzSocket(const zzSocket&) = delete;
    zzSocket& operator=(const zzSocket&) = delete;

    // ---- primitives (Winsock/zzSocketM.cpp)
    // A new main handle (UDP for type 1, else TCP), no options set.
    NetSocket OpenHandle();
    // The listening handle of a server: 0, or negative (-1 for a type
    // other than TCP or UDP or a handle that cannot be made).
    int32_t CreateServerSocket();
    // Stores both values; SO_RCVTIMEO, then (when that worked) SO_SNDTIMEO.
    int32_t SetTimeouts(int32_t receiveMs, int32_t sendMs);
    int32_t Bind(const NetSockAddrIn& address);
    int32_t Listen(int32_t backlog);
    // The new handle, the peer in the accept address; INVALID_SOCKET on
    // failure (reported by Net_ReportLastError).
    NetSocket Accept();
    int32_t Receive(void* buffer, int32_t size, int32_t flags);
    // The sender as dotted text (16 bytes) and a host-order port.
    int32_t ReceiveFrom(void* buffer, int32_t size, int32_t flags, char senderText[16], int32_t* senderPort);
    // Bytes waiting (FIONREAD); 0 when the call fails.
    int32_t Available();
    // Whether the main handle is readable now (bytes, an empty datagram, or
    // the end or failure of its connection).
    bool ReadableNow();
    int32_t Write(const void* data, int32_t length);
    // Shutdown both ways and close the main handle; -1 when there was none.
    int32_t Close();
    // Frees every buffer, then closes the main and the broadcast handle; the
    // last close result, or -1.
    int32_t Destroy();
    // 0 connected (or, with non-blocking connects on, started), else -1 or
    // the failed connect's result; see zzSocketM.cpp.
    int32_t ConnectTCP(const char* host, int32_t port);
    // 0, -1 (no broadcast handle), -2 (send failed) or -3 (short send).
    int32_t SendBroadcast(int32_t port, const void* data, int32_t length);
    // 0, -1 (host does not resolve), -2 or -3 as above.
    int32_t SendToHost(const char* host, int32_t port, const void* data, int32_t length);

    // ---- packets (Networking/zzSocket.cpp)
    // Grows the receive buffer to size bytes (it never shrinks).
    void AllocReceiveBuffer(int64_t size);
    // One framed TCP packet: the send result (bytes including the header).
    int32_t SendPacket(const void* data, int32_t length);
    // A UDP send, framed or not: the bytes sent including any header, or a
    // negative SendToHost result.
    int32_t SendTo(const char* host, int32_t port, const void* data, int32_t length, bool framed);
    // Reads what the stream holds, delivering each packet to owner (a server)
    // or to scripts. Whether anything was read; false too when the peer
    // announced a packet beyond NET_MAX_PACKET (a standalone socket then
    // closes its handle; an owner treats the client as gone). Reading stops
    // when a handler destroys this socket or owner; the caller watches both
    // (NetWatch) before it touches them again.
    bool ReadPackets(zzServer* owner);
    // Reads every waiting datagram and posts each (through the reliable
    // layer when it is on).
    void ReadDatagrams();
    // Delivers one packet to scripts as a data event: length bytes of data,
    // or of the receive buffer when data is null.
    void PostPacket(int64_t length, const uint8_t* data);
    // Client connect with the blocking handshake (network_connect); -1 also
    // when an event handler destroyed this socket while it waited.
    int32_t Connect(const char* host, int32_t port);
    // Per-step progress of a non-blocking connect and the stepwise handshake.
    void ConnectStep();
    // 0 failed (handle closed), 1 still waiting, 2 connected.
    int32_t HandshakeStep();
    // Collects up to n bytes at the start of the receive buffer, waiting at
    // most timeoutMs; the bytes read, or -1 when an event handler run by
    // the servers it polls meanwhile destroyed this socket.
    int64_t WaitRead(int32_t timeoutMs, int64_t n);

    // ---- fields (public: the server, the socket table and the debugger
    // read and set them)
    NetSocket handle = INVALID_SOCKET;
    NetSocket broadcastHandle = INVALID_SOCKET;
    int32_t type = NET_TYPE_TCP;
    int32_t ioFlags = 0;  // OR-ed into every send and receive; always 0
    int32_t acceptAddressLength = 0;
    NetSockAddrIn acceptAddress;
    int32_t serverState = NET_SERVER_NEW;
    bool isDebugger = false;
    bool connecting = false;
    bool handshakeWanted = false;
    bool handshaking = false;
    bool reliable = false;
    int32_t handshakeState = NET_HANDSHAKE_START;
    int64_t handshakeStart = 0;         // microseconds, Timing_Time
    int64_t connectStart = 0;           // microseconds, Timing_Time
    IBuffer* debuggerBuffer = nullptr;  // owned; debugger sockets only
    uint8_t* receiveBuffer = nullptr;   // MemoryManager blocks, owned
    int64_t receiveCapacity = 0;
    uint8_t* sendBuffer = nullptr;
    int64_t sendCapacity = 0;
    uint8_t* postBuffer = nullptr;
    int64_t postCapacity = 0;
    int32_t id = -1;               // the socket table's index; -1 for debugger clients
    char ipText[16] = {};          // peer or last sender, dotted
    int32_t port = 0;              // peer port, last sender's, or (server clients) the server's own
    int32_t receiveTimeout = 120;  // milliseconds
    int32_t sendTimeout = 120;
    // Packet reading: 0 a header (held < 12 of it), -1 raw, above 0 the
    // packet's total bytes.
    int64_t expectedLength = 0;
    int64_t heldBytes = 0;
    // Set when the peer announced a packet beyond NET_MAX_PACKET: the server
    // that owns the socket drops it.
    bool dropped = false;

  private:
    void Init(int32_t socketType);
    // Grows a scratch block to at least size bytes; false when it cannot.
    static bool Grow(uint8_t** block, int64_t* capacity, int64_t size);
    // Delivers the held bytes to owner or scripts and starts a new packet.
    // False when the delivery destroyed this socket (nothing of it may be
    // touched then) or the owner (reading stops).
    bool Deliver(zzServer* owner);
    // Stops reading a stream whose header is beyond the limits: the debug
    // line, then a standalone socket closes its handle. False, always.
    bool Malformed(zzServer* owner, int64_t announced);
};

// ---- free functions

// Starts the platform's sockets (version 2.2); writes "Error: Cant init
// winsock\n" when that fails or grants another version. Answers 0. Callers
// use Net_EnsureStarted.
int32_t Net_Startup();
// Net_Startup once per process: the started flag is set whatever it gave.
void Net_EnsureStarted();
bool Net_Started();
// The debug line of the last error's Winsock number (other numbers write
// nothing).
void Net_ReportLastError();
// The text Net_ReportLastError writes for a Winsock number; null for one
// without a line.
const char* Net_ErrorText(int32_t error);
// The host's IPv4 socket address (port 0), or false. The lower-case loopback
// host name is 127.0.0.1 without a lookup; a dotted address parses; any
// other name is looked up, and a failed lookup keeps its result as the last
// network error.
bool Net_ResolveAddress(const char* host, NetSockAddrIn* out);
// The host's address as "%d.%d.%d.%d" in 16 bytes (zero-terminated); false
// when it does not resolve.
bool Net_ResolveText(const char* host, char out[16]);
// The -networkdebug dump: per row of 16 bytes "%08x :: " with the row's
// offset, " %02x" per byte, a tab, " %c" per byte (anything but a letter or
// a digit shown as '.'), a newline. Defined with the packet code.
void Net_HexDump(tagIConsole* console, const void* data, int64_t length);
// Writes the four bytes of an address (network order) as dotted text.
void Net_FormatAddress(uint32_t address, char out[16]);

// ---- process-wide values
// The result of the last failed name resolution or connect.
int32_t Net_LastError();
void Net_SetLastError(int32_t error);
// The connect time-out in milliseconds (50000 at start): blocking connects,
// non-blocking connects and the stepwise handshake.
int32_t Net_ConnectTimeout();
void Net_SetConnectTimeout(int32_t milliseconds);
// Whether connects start without waiting (false at start).
bool Net_NonBlockingConnect();
void Net_SetNonBlockingConnect(bool on);

// ---- watches: a loop that hands control to scripts (or to a server's
// handler) while it works on a socket or a server declares a NetWatch on
// it; when the object is deleted meanwhile, the watch's gone flag is set,
// and the loop stops without touching it.
struct NetWatch {
    explicit NetWatch(const void* watched);
    ~NetWatch();
    NetWatch(const NetWatch&) = delete;
    NetWatch& operator=(const NetWatch&) = delete;

    const void* object;
    bool gone = false;
    NetWatch* previous;
};
// Called by the destructors of zzSocket and zzServer.
void NetWatch_Deleted(const void* object);
