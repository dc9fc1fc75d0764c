// The socket server: a listening TCP or UDP endpoint, polled once a step (it
// has no thread). A TCP server accepts clients, greets them, checks their
// login (the server's half of the connect handshake), gives each a socket id
// of its own, reads their packets and notices when they go; a raw server
// skips the greeting and the login. A UDP server receives datagrams on its
// one socket. A server started with the debugger flag carries the remote
// debugger's connection and listens on 127.0.0.1 only.
//
// Ownership: the server owns its listening socket and its sets; its clients
// belong to the socket table (debugger clients, which have no slot, to the
// server). Thread: main thread (the debugger's service thread polls only
// while the main thread is held in a modal dialog).
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Sockets/Sockets.h"

class zzSocket;

// The sockets a server watches: their handles as an fd set, and a pointer
// table (null where free) walked in order.
struct SocketSet {
    int32_t capacity = NET_FD_SETSIZE;
    NetFdSet set;
    zzSocket* sockets[NET_FD_SETSIZE] = {};

    SocketSet() { NetFd_Zero(&set); }
    // The pointer into the first free entry, its handle into the fd set
    // when not there yet; false when every entry is taken.
    bool Add(zzSocket* socket);
    // Clears the socket's entry and takes its handle out of the fd set
    // (the later handles move down); whether the socket was there.
    bool Remove(zzSocket* socket);
};

class zzServer {
  public:
    // Starts the platform's sockets when they are not yet started.
    explicit zzServer(bool raw);
    ~zzServer();
    zzServer(const zzServer&) = delete;
    zzServer& operator=(const zzServer&) = delete;

    // Opens, binds and (TCP) listens on port: 0, or a negative result with
    // the reason on the debug console (the listening socket is gone then).
    int32_t Start(int32_t serverType, int32_t port, int32_t maximumClients, bool debugger);
    // The server's socket id, given to the listening socket too.
    void SetId(int32_t socketId);
    // One poll; nothing before a successful Start.
    void Process();
    void ProcessTCP();
    void ProcessUDP();
    // One packet from client (a client of this server, or the listening
    // socket of a UDP server).
    void OnPacket(zzSocket* client, const uint8_t* data, int64_t length);
    // Takes socket out of the master set, lowering the client count when it
    // was there; whether it was.
    bool RemoveClient(zzSocket* socket);
    // Destroys the listening socket (and any debugger client still watched),
    // frees both sets and the UDP buffer.
    void Shutdown();

    zzSocket* listening = nullptr;  // owned
    SocketSet* master = nullptr;    // owned
    SocketSet* working = nullptr;   // owned
    uint8_t* udpBuffer = nullptr;   // MemoryManager block, owned
    int64_t udpCapacity = 0;
    int32_t debuggerBufferSize = 131072;
    // The address a debugger server binds to (dotted text); empty: 127.0.0.1.
    std::string bindAddress;
    int32_t id = -1;
    bool raw = false;
    int32_t type = 0;
    int32_t maxClients = 1014;
    int32_t clientCount = 0;

  private:
    // The master set copied into the working set and selected for
    // readability, waiting at most microseconds: select's result.
    int32_t SelectReadable(int32_t microseconds);
    void AcceptClient();
    void Refuse(zzSocket* client);
    // A client whose stream ended; false when an event handler it ran
    // deleted this server.
    bool ClientGone(zzSocket* client);
};
