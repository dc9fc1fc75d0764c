// Platform layer interface: Sockets. IPv4 sockets through calls shaped like
// the Winsock ones the socket layer makes, so that layer reads as the calls
// it stands for: handles, socket addresses and fd sets in Winsock's form,
// time-outs in milliseconds, results of 0 or SOCKET_ERROR with the reason in
// Sock_GetLastError as a Winsock error number.
//
// The posix back end maps every call onto the POSIX one: millisecond
// time-outs become a timeval, FIONBIO becomes O_NONBLOCK and FIONREAD an
// ioctl; every send passes MSG_NOSIGNAL; EAGAIN, and EINPROGRESS from a
// connect, count as WSAEWOULDBLOCK; an accepted socket inherits the listening
// socket's non-blocking mode, as Winsock's does; a stream socket may bind a
// port that connections in TIME_WAIT still name, as Winsock allows. Every
// handle is closed on exec, so programs the engine starts hold none.
//
// The test back end makes the same POSIX calls, but sends nothing beyond
// 127.0.0.0/8 (see test/SocketsFake.h), and adds in-memory peers, a resolver
// answering from a table and failures injected by call.
//
// Thread: any; the last error is kept per thread, as Winsock keeps it.
#pragma once

#include <cstdint>

using NetSocket = int32_t;
constexpr NetSocket INVALID_SOCKET = -1;
constexpr int32_t SOCKET_ERROR = -1;

// ---- Winsock error numbers, as Sock_GetLastError, SO_ERROR and
// Sock_GetAddrInfo give them.
constexpr int32_t WSAEINTR = 10004;
constexpr int32_t WSAEBADF = 10009;
constexpr int32_t WSAEACCES = 10013;
constexpr int32_t WSAEFAULT = 10014;
constexpr int32_t WSAEINVAL = 10022;
constexpr int32_t WSAEMFILE = 10024;
constexpr int32_t WSAEWOULDBLOCK = 10035;
constexpr int32_t WSAEINPROGRESS = 10036;
constexpr int32_t WSAEALREADY = 10037;
constexpr int32_t WSAENOTSOCK = 10038;
constexpr int32_t WSAEDESTADDRREQ = 10039;
constexpr int32_t WSAEMSGSIZE = 10040;
constexpr int32_t WSAEPROTOTYPE = 10041;
constexpr int32_t WSAENOPROTOOPT = 10042;
constexpr int32_t WSAEPROTONOSUPPORT = 10043;
constexpr int32_t WSAESOCKTNOSUPPORT = 10044;
constexpr int32_t WSAEOPNOTSUPP = 10045;
constexpr int32_t WSAEAFNOSUPPORT = 10047;
constexpr int32_t WSAEADDRINUSE = 10048;
constexpr int32_t WSAEADDRNOTAVAIL = 10049;
constexpr int32_t WSAENETDOWN = 10050;
constexpr int32_t WSAENETUNREACH = 10051;
constexpr int32_t WSAECONNABORTED = 10053;
constexpr int32_t WSAECONNRESET = 10054;
constexpr int32_t WSAENOBUFS = 10055;
constexpr int32_t WSAEISCONN = 10056;
constexpr int32_t WSAENOTCONN = 10057;
constexpr int32_t WSAESHUTDOWN = 10058;
constexpr int32_t WSAETIMEDOUT = 10060;
constexpr int32_t WSAECONNREFUSED = 10061;
constexpr int32_t WSAEHOSTUNREACH = 10065;
constexpr int32_t WSASYSCALLFAILURE = 10107;  // any other system error
constexpr int32_t WSASERVICE_NOT_FOUND = 10108;
constexpr int32_t WSATYPE_NOT_FOUND = 10109;
constexpr int32_t WSA_NOT_ENOUGH_MEMORY = 8;
// Name resolution.
constexpr int32_t WSAHOST_NOT_FOUND = 11001;
constexpr int32_t WSATRY_AGAIN = 11002;
constexpr int32_t WSANO_RECOVERY = 11003;
constexpr int32_t WSANO_DATA = 11004;  // the name exists but has no IPv4 address

// ---- constants of the calls (this layer's own values; the back end
// translates them).
constexpr int32_t NET_AF_INET = 2;
constexpr int32_t NET_SOCK_STREAM = 1;
constexpr int32_t NET_SOCK_DGRAM = 2;
constexpr int32_t NET_IPPROTO_TCP = 6;
constexpr int32_t NET_IPPROTO_UDP = 17;
// Option levels and names for Sock_SetSockOpt and Sock_GetSockOpt. Values:
// SO_RCVTIMEO and SO_SNDTIMEO a uint32_t of milliseconds (0: no time-out);
// SO_LINGER a NetLinger; SO_BROADCAST, SO_ERROR (read only, a Winsock error
// number or 0) and TCP_NODELAY an int32_t.
constexpr int32_t NET_SOL_SOCKET = 0xFFFF;
constexpr int32_t NET_SO_RCVTIMEO = 0x1006;
constexpr int32_t NET_SO_SNDTIMEO = 0x1005;
constexpr int32_t NET_SO_LINGER = 0x0080;
constexpr int32_t NET_SO_BROADCAST = 0x0020;
constexpr int32_t NET_SO_ERROR = 0x1007;
constexpr int32_t NET_TCP_NODELAY = 0x0001;  // level NET_IPPROTO_TCP
// Sock_IoctlSocket commands: FIONBIO sets non-blocking mode when *argument is
// not 0; FIONREAD stores the bytes waiting (for a datagram socket, the size
// of the next datagram; 0 for an empty one).
constexpr int32_t NET_FIONBIO = 0x8004667E;
constexpr int32_t NET_FIONREAD = 0x4004667F;
// Receive flag: look at the data without taking it.
constexpr int32_t NET_MSG_PEEK = 0x2;
// Sock_Shutdown directions.
constexpr int32_t NET_SD_RECEIVE = 0;
constexpr int32_t NET_SD_SEND = 1;
constexpr int32_t NET_SD_BOTH = 2;
// Addresses in network byte order.
constexpr uint32_t NET_INADDR_ANY = 0;
constexpr uint32_t NET_INADDR_NONE = 0xFFFFFFFFu;

// The 16-byte IPv4 socket address: family, port and address in network
// byte order, then 8 zero bytes.
struct NetSockAddrIn {
    uint16_t family = NET_AF_INET;
    uint16_t port = 0;
    uint32_t address = 0;
    uint8_t zero[8] = {};
};
static_assert(sizeof(NetSockAddrIn) == 16, "an IPv4 socket address is 16 bytes");

struct NetLinger {
    uint16_t onoff = 0;
    uint16_t seconds = 0;
};

struct NetTimeval {
    int32_t sec = 0;
    int32_t usec = 0;
};

// Winsock's fd set: a count and the handles themselves (not a bitmap by
// handle value), so any handle value fits.
constexpr int32_t NET_FD_SETSIZE = 1024;
struct NetFdSet {
    uint32_t count = 0;
    NetSocket handles[NET_FD_SETSIZE];
};
inline void NetFd_Zero(NetFdSet* set) { set->count = 0; }
inline bool NetFd_IsSet(NetSocket handle, const NetFdSet* set) {
    for (uint32_t i = 0; i < set->count; ++i) {
        if (set->handles[i] == handle) return true;
    }
    return false;
}
// Adds the handle when it is not there yet and the set has room.
inline void NetFd_Set(NetSocket handle, NetFdSet* set) {
    if (set->count < static_cast<uint32_t>(NET_FD_SETSIZE) && !NetFd_IsSet(handle, set))
        set->handles[set->count++] = handle;
}

// ---- calls

// WSAStartup: 0, with the granted version (the one asked for) in *granted.
int32_t Sock_Startup(uint16_t version, uint16_t* granted);
// The Winsock error number of the calling thread's last failed call.
int32_t Sock_GetLastError();

NetSocket Sock_Socket(int32_t family, int32_t type, int32_t protocol);
int32_t Sock_SetSockOpt(NetSocket s, int32_t level, int32_t name, const void* value, int32_t length);
// *length: in, the room at value; out, the bytes stored.
int32_t Sock_GetSockOpt(NetSocket s, int32_t level, int32_t name, void* value, int32_t* length);
int32_t Sock_IoctlSocket(NetSocket s, int32_t command, uint32_t* argument);
int32_t Sock_Bind(NetSocket s, const NetSockAddrIn* address);
int32_t Sock_Listen(NetSocket s, int32_t backlog);
// The new handle, or INVALID_SOCKET; the peer's address in *address when
// both pointers are given (*length in and out, 16).
NetSocket Sock_Accept(NetSocket s, NetSockAddrIn* address, int32_t* length);
int32_t Sock_Connect(NetSocket s, const NetSockAddrIn* address);
// Bytes moved, or SOCKET_ERROR. A receive of 0 from a stream is its end.
int32_t Sock_Send(NetSocket s, const void* data, int32_t length, int32_t flags);
int32_t Sock_Recv(NetSocket s, void* data, int32_t length, int32_t flags);
int32_t Sock_SendTo(NetSocket s, const void* data, int32_t length, int32_t flags, const NetSockAddrIn* to);
// The sender in *from when both pointers are given.
int32_t Sock_RecvFrom(NetSocket s, void* data, int32_t length, int32_t flags, NetSockAddrIn* from, int32_t* fromLength);
int32_t Sock_GetPeerName(NetSocket s, NetSockAddrIn* address, int32_t* length);
int32_t Sock_Shutdown(NetSocket s, int32_t how);
int32_t Sock_CloseSocket(NetSocket s);
// Waits until a handle of the given sets is ready or the time-out passes
// (null: no limit), then leaves in each set only its ready handles. A handle
// whose connection failed or ended counts as readable and writable. Returns
// the ready handles counted once per set, 0 at the time-out, or SOCKET_ERROR
// (WSAENOTSOCK when a set holds something that is not an open socket).
// nfds is ignored, as Winsock ignores it.
int32_t Sock_Select(int32_t nfds, NetFdSet* read, NetFdSet* write, NetFdSet* except, const NetTimeval* timeout);

// inet_addr: a dotted IPv4 text in network byte order; NET_INADDR_NONE when
// it does not parse (and for "255.255.255.255" itself).
uint32_t Sock_InetAddr(const char* text);
// inet_ntoa: the dotted text of an address in network byte order, in a
// buffer of the calling thread that the next call overwrites.
const char* Sock_InetNtoa(uint32_t address);
// getaddrinfo reduced to what the socket layer takes from it: the first IPv4
// address of host in *address (network order). 0, or a Winsock error number:
// WSAHOST_NOT_FOUND for an unknown name, WSANO_DATA for a name without an
// IPv4 address.
int32_t Sock_GetAddrInfo(const char* host, uint32_t* address);
