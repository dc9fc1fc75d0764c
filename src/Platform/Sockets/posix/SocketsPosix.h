// The POSIX side of the Sockets layer, shared by both back ends: the posix
// back end hands every call straight here, the test back end after its own
// checks. Each function is the Sock_ call of the same name (Sockets.h).
// Thread: any; the last error is per thread.
#pragma once

#include "Platform/Sockets/Sockets.h"

namespace posix_net {

// The Winsock number of a POSIX errno value (WSASYSCALLFAILURE for one
// without a Winsock counterpart; 0 stays 0).
int32_t WsaOfErrno(int error);
// The Winsock number of a getaddrinfo result.
int32_t WsaOfAddrInfoError(int error);
void SetLastError(int32_t error);
int32_t LastError();

NetSocket Socket(int32_t family, int32_t type, int32_t protocol);
int32_t SetSockOpt(NetSocket s, int32_t level, int32_t name, const void* value, int32_t length);
int32_t GetSockOpt(NetSocket s, int32_t level, int32_t name, void* value, int32_t* length);
int32_t IoctlSocket(NetSocket s, int32_t command, uint32_t* argument);
int32_t Bind(NetSocket s, const NetSockAddrIn* address);
int32_t Listen(NetSocket s, int32_t backlog);
NetSocket Accept(NetSocket s, NetSockAddrIn* address, int32_t* length);
int32_t Connect(NetSocket s, const NetSockAddrIn* address);
int32_t Send(NetSocket s, const void* data, int32_t length, int32_t flags);
int32_t Recv(NetSocket s, void* data, int32_t length, int32_t flags);
int32_t SendTo(NetSocket s, const void* data, int32_t length, int32_t flags, const NetSockAddrIn* to);
int32_t RecvFrom(NetSocket s, void* data, int32_t length, int32_t flags, NetSockAddrIn* from, int32_t* fromLength);
int32_t GetPeerName(NetSocket s, NetSockAddrIn* address, int32_t* length);
int32_t Shutdown(NetSocket s, int32_t how);
int32_t CloseSocket(NetSocket s);

// Sock_Select over ppoll (microsecond time-outs). extra, when given, claims
// the handles it knows (the test back end's in-memory peers), telling their
// readiness; they are never polled, and a ready one ends the wait at once.
using ReadyFn = bool (*)(NetSocket handle, bool* read, bool* write);
int32_t Select(NetFdSet* read, NetFdSet* write, NetFdSet* except, const NetTimeval* timeout, ReadyFn extra);

uint32_t InetAddr(const char* text);
const char* InetNtoa(uint32_t address);
int32_t GetAddrInfo(const char* host, uint32_t* address);

}  // namespace posix_net
