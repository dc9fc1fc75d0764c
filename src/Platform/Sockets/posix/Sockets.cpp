// Sockets layer, posix back end: every call is the POSIX one of
// SocketsPosix.cpp. The interface is in Platform/Sockets/Sockets.h.
#include "Platform/Sockets/Sockets.h"

#include "Platform/Sockets/posix/SocketsPosix.h"

// Passes the socket calls on to posix_net, where argument checks, address conversion and error
// translation take place, and returns the results unchanged. Start-up is the exception: it has
// nothing to initialise, so it grants whatever version is asked for and succeeds. A call on a
// socket that fails leaves its number for Sock_GetLastError, while Sock_GetAddrInfo returns its
// number directly and leaves the last error alone.
int32_t Sock_Startup(uint16_t version, uint16_t* granted) {
    if (granted != nullptr) *granted = version;
    return 0;
}
// The number belongs to the calling thread and a successful call does not clear it, so it has
// meaning only on the thread whose call failed, before another failure there replaces it.
int32_t Sock_GetLastError() { return posix_net::LastError(); }

NetSocket Sock_Socket(int32_t family, int32_t type, int32_t protocol) {
    return posix_net::Socket(family, type, protocol);
}
int32_t Sock_SetSockOpt(NetSocket s, int32_t level, int32_t name, const void* value, int32_t length) {
    return posix_net::SetSockOpt(s, level, name, value, length);
}
int32_t Sock_GetSockOpt(NetSocket s, int32_t level, int32_t name, void* value, int32_t* length) {
    return posix_net::GetSockOpt(s, level, name, value, length);
}
int32_t Sock_IoctlSocket(NetSocket s, int32_t command, uint32_t* argument) {
    return posix_net::IoctlSocket(s, command, argument);
}
int32_t Sock_Bind(NetSocket s, const NetSockAddrIn* address) { return posix_net::Bind(s, address); }
int32_t Sock_Listen(NetSocket s, int32_t backlog) { return posix_net::Listen(s, backlog); }
NetSocket Sock_Accept(NetSocket s, NetSockAddrIn* address, int32_t* length) {
    return posix_net::Accept(s, address, length);
}
int32_t Sock_Connect(NetSocket s, const NetSockAddrIn* address) { return posix_net::Connect(s, address); }
int32_t Sock_Send(NetSocket s, const void* data, int32_t length, int32_t flags) {
    return posix_net::Send(s, data, length, flags);
}
int32_t Sock_Recv(NetSocket s, void* data, int32_t length, int32_t flags) {
    return posix_net::Recv(s, data, length, flags);
}
int32_t Sock_SendTo(NetSocket s, const void* data, int32_t length, int32_t flags, const NetSockAddrIn* to) {
    return posix_net::SendTo(s, data, length, flags, to);
}
int32_t Sock_RecvFrom(NetSocket s, void* data, int32_t length, int32_t flags, NetSockAddrIn* from,
                      int32_t* fromLength) {
    return posix_net::RecvFrom(s, data, length, flags, from, fromLength);
}
int32_t Sock_GetPeerName(NetSocket s, NetSockAddrIn* address, int32_t* length) {
    return posix_net::GetPeerName(s, address, length);
}
int32_t Sock_Shutdown(NetSocket s, int32_t how) { return posix_net::Shutdown(s, how); }
int32_t Sock_CloseSocket(NetSocket s) { return posix_net::CloseSocket(s); }
// The first argument, the descriptor limit that POSIX select needs, is ignored because the wait is
// built from the handles in the sets. The nullptr means that no callback claims handles, so each
// of them is polled as a real descriptor.
int32_t Sock_Select(int32_t, NetFdSet* read, NetFdSet* write, NetFdSet* except, const NetTimeval* timeout) {
    return posix_net::Select(read, write, except, timeout, nullptr);
}
uint32_t Sock_InetAddr(const char* text) { return posix_net::InetAddr(text); }
const char* Sock_InetNtoa(uint32_t address) { return posix_net::InetNtoa(address); }
int32_t Sock_GetAddrInfo(const char* host, uint32_t* address) { return posix_net::GetAddrInfo(host, address); }
