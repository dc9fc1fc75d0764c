// The primitive operations of zzSocket and the free functions of the socket
// layer; see zzSocketM.h.
#include "Files/Networking/Winsock/zzSocketM.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Buffer/IBuffer.h"
#include "Platform/MemoryManager.h"

namespace {

bool g_started = false;
// Shared by all sockets: failed lookups and some failed connects set it, and constructing any
// zzSocket clears it.
int32_t g_lastError = 0;
// Milliseconds; ConnectTCP splits it into seconds and microseconds.
int32_t g_connectTimeout = 50000;
bool g_nonBlockingConnect = false;
// Head of a chain linked through NetWatch::previous, newest watch first.
NetWatch* g_watches = nullptr;

// Ports travel in network byte order.
uint16_t NetworkOrder(int32_t port) {
    // The cast keeps the low 16 bits, then the bytes swap: 8080 is 0x1F90 and becomes 0x901F,
    // which a little-endian machine stores as 1F 90.
    const auto p = static_cast<uint16_t>(port);
    return static_cast<uint16_t>((p >> 8) | (p << 8));
}
int32_t HostOrder(uint16_t port) { return static_cast<uint16_t>((port >> 8) | (port << 8)); }

int32_t SetIntOption(NetSocket s, int32_t level, int32_t name, int32_t value) {
    return Sock_SetSockOpt(s, level, name, &value, sizeof value);
}

int32_t SetBlocking(NetSocket s, bool blocking) {
    // FIONBIO takes non-zero for non-blocking, hence the inverted flag.
    uint32_t on = blocking ? 0 : 1;
    return Sock_IoctlSocket(s, NET_FIONBIO, &on);
}

}  // namespace

// ---------------------------------------------------------------- construction

void zzSocket::Init(int32_t socketType) {
    handle = broadcastHandle = INVALID_SOCKET;
    type = socketType;
    ioFlags = acceptAddressLength = 0;
    acceptAddress = NetSockAddrIn{};
    serverState = NET_SERVER_NEW;
    isDebugger = connecting = handshakeWanted = handshaking = reliable = false;
    handshakeState = NET_HANDSHAKE_START;
    handshakeStart = connectStart = 0;
    debuggerBuffer = nullptr;
    receiveBuffer = sendBuffer = postBuffer = nullptr;
    receiveCapacity = sendCapacity = postCapacity = 0;
    id = -1;
    ipText[0] = 0;
    port = 0;
    receiveTimeout = sendTimeout = 120;
    expectedLength = heldBytes = 0;
    dropped = false;
    // A side effect beyond this object: accepting a client also wipes the error left by an earlier
    // connect or lookup.
    g_lastError = 0;
}

zzSocket::zzSocket(int32_t socketType) { Init(socketType); }

// Init must run before the handle is stored, since it sets handle to INVALID_SOCKET.
zzSocket::zzSocket(NetSocket acceptedHandle, int32_t socketType, bool withReceiveBuffer) {
    Init(socketType);
    handle = acceptedHandle;
    if (withReceiveBuffer) AllocReceiveBuffer(4096);
}

// Flags the watches on this object, so that a reading loop further up the call stack stops before
// it touches freed memory.
zzSocket::~zzSocket() {
    Destroy();
    NetWatch_Deleted(this);
}

// ---------------------------------------------------------------- handles

NetSocket zzSocket::OpenHandle() {
    handle = type == NET_TYPE_UDP ? Sock_Socket(NET_AF_INET, NET_SOCK_DGRAM, NET_IPPROTO_UDP)
                                  : Sock_Socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP);
    return handle;
}

// A handle that already exists is configured, not replaced. When an option fails, the handle stays
// open in the object until Close or Destroy.
int32_t zzSocket::CreateServerSocket() {
    if (type != NET_TYPE_TCP && type != NET_TYPE_UDP) return -1;
    if (handle == INVALID_SOCKET) {
        handle = type == NET_TYPE_TCP ? Sock_Socket(NET_AF_INET, NET_SOCK_STREAM, 0)
                                      : Sock_Socket(NET_AF_INET, NET_SOCK_DGRAM, NET_IPPROTO_UDP);
        if (handle == INVALID_SOCKET) {
            g_pDebugConsole->Output("Error: Can't create socket\n");
            return -1;
        }
    }
    if (type == NET_TYPE_TCP) {
        // Turns off Nagle's algorithm, so small packets leave without waiting to be merged with
        // later ones.
        int32_t r = SetIntOption(handle, NET_IPPROTO_TCP, NET_TCP_NODELAY, 1);
        if (r != 0) {
            g_pDebugConsole->Output("Error (0x%8x): Could not set socket option\n", Sock_GetLastError());
            return r;
        }
        const NetLinger off{0, 0};
        r = Sock_SetSockOpt(handle, NET_SOL_SOCKET, NET_SO_LINGER, &off, sizeof off);
        if (r != 0) {
            g_pDebugConsole->Output("Error (0x%08x): Could not set socket option\n", Sock_GetLastError());
            return r;
        }
    }
    // A failure here is only reported; the result comes from SetTimeouts alone.
    if (SetBlocking(handle, false) != 0) g_pDebugConsole->Output("Error: Can't put socket into ASYNC mode\n");
    return SetTimeouts(receiveTimeout, sendTimeout);
}

// The fields keep the new values even when the handle refuses them.
int32_t zzSocket::SetTimeouts(int32_t receiveMs, int32_t sendMs) {
    receiveTimeout = receiveMs;
    sendTimeout = sendMs;
    const auto r = static_cast<uint32_t>(receiveMs), s = static_cast<uint32_t>(sendMs);
    int32_t result = Sock_SetSockOpt(handle, NET_SOL_SOCKET, NET_SO_RCVTIMEO, &r, sizeof r);
    if (result == 0) result = Sock_SetSockOpt(handle, NET_SOL_SOCKET, NET_SO_SNDTIMEO, &s, sizeof s);
    return result;
}

int32_t zzSocket::Bind(const NetSockAddrIn& address) {
    const int32_t r = Sock_Bind(handle, &address);
    if (r != 0) g_pDebugConsole->Output("Error (0x%8x): Can't bind port\n", Sock_GetLastError());
    return r;
}

int32_t zzSocket::Listen(int32_t backlog) {
    const int32_t r = Sock_Listen(handle, backlog);
    if (r != 0) g_pDebugConsole->Output("Error: Can't listen to socket\n");
    return r;
}

NetSocket zzSocket::Accept() {
    // An in-out argument: it gives the size of the address going in and is overwritten by the
    // call, so it is set again before each accept.
    acceptAddressLength = 16;
    const NetSocket h = Sock_Accept(handle, &acceptAddress, &acceptAddressLength);
    if (h == INVALID_SOCKET) Net_ReportLastError();
    return h;
}

int32_t zzSocket::Receive(void* buffer, int32_t size, int32_t flags) {
    return Sock_Recv(handle, buffer, size, flags | ioFlags);
}

int32_t zzSocket::ReceiveFrom(void* buffer, int32_t size, int32_t flags, char senderText[16], int32_t* senderPort) {
    NetSockAddrIn from;
    int32_t length = sizeof from;
    const int32_t r = Sock_RecvFrom(handle, buffer, size, flags | ioFlags, &from, &length);
    // Zero counts as success, because an empty datagram still has a sender. On failure senderText
    // and senderPort are left untouched.
    if (r >= 0) {
        Net_FormatAddress(from.address, senderText);
        *senderPort = HostOrder(from.port);
    }
    return r;
}

int32_t zzSocket::Available() {
    uint32_t n = 0;
    if (Sock_IoctlSocket(handle, NET_FIONREAD, &n) != 0) return 0;
    // Clamps the unsigned count, so that a value above 0x7FFFFFFF cannot turn negative.
    return n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(n);
}

bool zzSocket::ReadableNow() {
    if (handle == INVALID_SOCKET) return false;
    NetFdSet set;
    NetFd_Zero(&set);
    NetFd_Set(handle, &set);
    // A zero interval makes select poll and return at once; a null pointer would make it wait.
    const NetTimeval zero{0, 0};
    return Sock_Select(0, &set, nullptr, nullptr, &zero) > 0;
}

int32_t zzSocket::Write(const void* data, int32_t length) { return Sock_Send(handle, data, length, ioFlags); }

int32_t zzSocket::Close() {
    // Lets Destroy run after an explicit Close without closing the handle twice.
    if (handle == INVALID_SOCKET) return -1;
    Sock_Shutdown(handle, NET_SD_BOTH);
    const int32_t r = Sock_CloseSocket(handle);
    // Cleared whatever the close returned, so the same handle value is not closed again after the
    // system has reused it.
    handle = INVALID_SOCKET;
    return r;
}

// Pointers, capacities and handles are reset as they are released, so the destructor can run this
// again after an explicit call.
int32_t zzSocket::Destroy() {
    MEM_FREE(receiveBuffer);
    MEM_FREE(sendBuffer);
    MEM_FREE(postBuffer);
    receiveBuffer = sendBuffer = postBuffer = nullptr;
    receiveCapacity = sendCapacity = postCapacity = 0;
    delete debuggerBuffer;
    debuggerBuffer = nullptr;
    int32_t r = Close();
    if (broadcastHandle != INVALID_SOCKET) {
        Sock_Shutdown(broadcastHandle, NET_SD_BOTH);
        // Replaces the main handle's result when a broadcast handle existed.
        r = Sock_CloseSocket(broadcastHandle);
        broadcastHandle = INVALID_SOCKET;
    }
    return r;
}

// ---------------------------------------------------------------- connect and send

int32_t zzSocket::ConnectTCP(const char* host, int32_t toPort) {
    NetSockAddrIn address;
    if (!Net_ResolveAddress(host, &address)) return -1;
    address.port = NetworkOrder(toPort);
    // Address and port are stored before the attempt, so they name the target even when it fails.
    Net_FormatAddress(address.address, ipText);
    port = toPort;
    if (handle == INVALID_SOCKET) handle = Sock_Socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP);
    SetIntOption(handle, NET_IPPROTO_TCP, NET_TCP_NODELAY, 1);
    // Non-blocking mode makes connect return at once, which leaves the length of the wait to
    // g_connectTimeout instead of the system.
    if (SetBlocking(handle, false) != 0)
        g_pDebugConsole->Output("ioctlsocket failed with error: %ld\n", static_cast<long>(Sock_GetLastError()));
    const int32_t r = Sock_Connect(handle, &address);
    // WSAEWOULDBLOCK is the normal answer of a non-blocking connect in progress.
    if (r != 0 && Sock_GetLastError() != WSAEWOULDBLOCK) {
        g_pDebugConsole->Output("Error (0x%08x): connect failed\n", Sock_GetLastError());
        Close();
        g_lastError = r;
        return r;
    }
    // Here 0 means started, not connected. The handle stays non-blocking, and connectStart records
    // when the attempt began.
    if (g_nonBlockingConnect) {
        connecting = true;
        connectStart = static_cast<int64_t>(Timing_Time());
        return 0;
    }
    NetFdSet readable, writable;
    NetFd_Zero(&readable);
    NetFd_Zero(&writable);
    NetFd_Set(handle, &readable);
    NetFd_Set(handle, &writable);
    // 50000 ms gives 50 s and 0 µs; 1500 ms gives 1 s and 500000 µs.
    const NetTimeval wait{g_connectTimeout / 1000, (g_connectTimeout % 1000) * 1000};
    if (Sock_Select(0, &readable, &writable, nullptr, &wait) > 0) {
        int32_t error = 0;
        int32_t length = sizeof error;
        // Readiness alone does not prove a connection, so the pending socket error decides; if it
        // cannot be read, the error of that query stands in for it.
        if (Sock_GetSockOpt(handle, NET_SOL_SOCKET, NET_SO_ERROR, &error, &length) != 0) error = Sock_GetLastError();
        if (error == 0) {
            // Non-blocking mode was needed just for the wait; a connected socket goes back to
            // blocking calls.
            SetBlocking(handle, true);
            return 0;
        }
        // Ready with an error: the connection was refused or failed.
        Close();
        g_lastError = error;
        return -1;
    }
    // Reached when select times out and also when it fails; the last network error is not changed.
    g_pDebugConsole->Output("Socket timeout connecting\n");
    Close();
    return -1;
}

// Uses a UDP handle of its own, made on first use and kept until Destroy, so a TCP socket can
// broadcast as well.
int32_t zzSocket::SendBroadcast(int32_t toPort, const void* data, int32_t length) {
    if (broadcastHandle == INVALID_SOCKET) {
        broadcastHandle = Sock_Socket(NET_AF_INET, NET_SOCK_DGRAM, NET_IPPROTO_UDP);
        if (broadcastHandle == INVALID_SOCKET) return -1;
        // Without SO_BROADCAST the system refuses a send to the broadcast address.
        SetIntOption(broadcastHandle, NET_SOL_SOCKET, NET_SO_BROADCAST, 1);
    }
    NetSockAddrIn to;
    to.address = NET_INADDR_NONE;  // 255.255.255.255
    to.port = NetworkOrder(toPort);
    const int32_t r = Sock_SendTo(broadcastHandle, data, length, 0, &to);
    if (r < 0) return -2;
    // With length 100, 60 bytes sent gives -3 and 100 gives 0.
    return r < length ? -3 : 0;
}

// Sends through the main handle, which must be open already, so the receiver sees that handle's
// port as the sender.
int32_t zzSocket::SendToHost(const char* host, int32_t toPort, const void* data, int32_t length) {
    NetSockAddrIn to;
    if (!Net_ResolveAddress(host, &to)) return -1;
    to.port = NetworkOrder(toPort);
    const int32_t r = Sock_SendTo(handle, data, length, 0, &to);
    if (r < 0) return -2;
    return r < length ? -3 : 0;
}

// ---------------------------------------------------------------- free functions

int32_t Net_Startup() {
    constexpr uint16_t kVersion = 0x0202;
    uint16_t granted = 0;
    // A failed start and a granted version other than 2.2 print the same line, and the result is 0
    // either way, so callers learn nothing from it.
    if (Sock_Startup(kVersion, &granted) != 0 || granted != kVersion)
        g_pDebugConsole->Output("Error: Cant init winsock\n");
    return 0;
}

void Net_EnsureStarted() {
    if (g_started) return;
    Net_Startup();
    // A failed start counts as started: later calls fail one by one.
    g_started = true;
}
bool Net_Started() { return g_started; }

const char* Net_ErrorText(int32_t error) {
    switch (error) {
        case WSAEINTR:
            return "Error (WSAEINTR): interrupted system call\n";
        case WSAEBADF:
            return "Error (WSAEBADF): bad file number\n";
        case WSAEACCES:
            return "Error (WSAEACCES): permission denied\n";
        case WSAEFAULT:
            return "Error (WSAEFAULT): bad address\n";
        case WSAEINVAL:
            return "Error (WSAEINVAL): invalid argument\n";
        case WSAEMFILE:
            return "Error (WSAEMFILE): too many open files\n";
        case WSAEWOULDBLOCK:
            return "Error (WSAEWOULDBLOCK): operation would block\n";
        case WSAEINPROGRESS:
            return "Error (WSAEINPROGRESS): operation now in progress\n";
        case WSAEALREADY:
            return "Error (WSAEALREADY): operation already in progress\n";
        case WSAENOTSOCK:
            return "Error (WSAENOTSOCK): socket operation on non-socket\n";
        case WSAEDESTADDRREQ:
            return "Error (WSAEDESTADDRREQ): destination address required\n";
        case WSAEPROTOTYPE:
            return "Error (WSAEPROTOTYPE): protocol wrong type for socket\n";
        case WSAEPROTONOSUPPORT:
            return "Error (WSAEPROTONOSUPPORT): protocol not suppported\n";
        case WSAEOPNOTSUPP:
            return "Error (WSAEOPNOTSUPP): operation not supported on socket\n";
        case WSAETIMEDOUT:
            return "Error (WSAETIMEDOUT): Connection timed out.\n";
        case WSAECONNREFUSED:
            return "Error (WSAECONNREFUSED): Connection refused.\n";
        case WSASERVICE_NOT_FOUND:
            return "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n";
        default:
            return nullptr;
    }
}

void Net_ReportLastError() {
    // Passing the text through %s keeps it from being read as a format string.
    if (const char* text = Net_ErrorText(Sock_GetLastError())) g_pDebugConsole->Output("%s", text);
}

void Net_FormatAddress(uint32_t address, char out[16]) {
    const auto* b = reinterpret_cast<const uint8_t*>(&address);
    std::snprintf(out, 16, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

// The port is left 0, so callers set it after this call, not before.
bool Net_ResolveAddress(const char* host, NetSockAddrIn* out) {
    *out = NetSockAddrIn{};
    if (host == nullptr) return false;
    // The comparison is case-sensitive: any other spelling of the name goes on to the lookup.
    const char* text = std::strcmp(host, "localhost") == 0 ? "127.0.0.1" : host;
    const uint32_t parsed = Sock_InetAddr(text);
    if (parsed != NET_INADDR_NONE) {
        out->address = parsed;
        return true;
    }
    uint32_t found = 0;
    const int32_t r = Sock_GetAddrInfo(text, &found);
    if (r != 0) {
        g_lastError = r;
        return false;
    }
    out->address = found;
    return true;
}

// On failure out is not written, so the caller must check the result before reading it.
bool Net_ResolveText(const char* host, char out[16]) {
    NetSockAddrIn address;
    if (!Net_ResolveAddress(host, &address)) return false;
    Net_FormatAddress(address.address, out);
    return true;
}

int32_t Net_LastError() { return g_lastError; }
void Net_SetLastError(int32_t error) { g_lastError = error; }
int32_t Net_ConnectTimeout() { return g_connectTimeout; }
void Net_SetConnectTimeout(int32_t milliseconds) { g_connectTimeout = milliseconds; }
bool Net_NonBlockingConnect() { return g_nonBlockingConnect; }
void Net_SetNonBlockingConnect(bool on) { g_nonBlockingConnect = on; }

// ---------------------------------------------------------------- watches

NetWatch::NetWatch(const void* watched) : object(watched), previous(g_watches) { g_watches = this; }
// Restores the head saved at construction, which is correct only if watches end in reverse order
// of creation, as nested local variables do.
NetWatch::~NetWatch() { g_watches = previous; }

// Walks the whole chain instead of stopping at the first match, because nested loops may watch the
// same object. It compares addresses only and unlinks nothing; each watch leaves the chain in its
// own destructor.
void NetWatch_Deleted(const void* object) {
    for (NetWatch* w = g_watches; w != nullptr; w = w->previous) {
        if (w->object == object) w->gone = true;
    }
}
