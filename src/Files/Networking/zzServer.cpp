/*
 * Runs a polled socket server: Start opens the listening socket and puts it in the master set, and
 * Process then drives one pass of accepting and reading. Each pass copies the master set into the
 * working set, because select overwrites what it is given. In TCP, ready clients read themselves
 * and hand whole packets back to OnPacket, which finishes the login before anything reaches
 * scripts. In UDP, datagrams go through OnPacket on the listening socket itself. Event handlers
 * can delete the server or a client in mid-pass, so the loops hold NetWatch objects and stop once
 * one reports gone.
 */
#include "Files/Networking/zzServer.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Winsock/zzSocketM.h"
#include "Platform/MemoryManager.h"

namespace {

// An IPv4 UDP datagram carries at most 65507 bytes of payload, so one fits the first block. The
// step matters only when more bytes than that are reported waiting.
constexpr int64_t kUdpBufferSize = 65536;
constexpr int64_t kUdpBufferStep = 32768;

// The peer's address as dotted text into the socket's ip text (empty when
// the peer cannot be named).
void NamePeer(zzSocket* client) {
    NetSockAddrIn peer;
    int32_t length = sizeof peer;
    if (Sock_GetPeerName(client->handle, &peer, &length) == 0) {
        Net_FormatAddress(peer.address, client->ipText);
    } else {
        client->ipText[0] = 0;
    }
}

IBuffer* NewDebuggerBuffer(int32_t size) { return new Buffer_Standard(size, buffer_grow, 1); }

}  // namespace

// ---------------------------------------------------------------- SocketSet

bool SocketSet::Add(zzSocket* socket) {
    for (zzSocket*& entry : sockets) {
        if (entry != nullptr) continue;
        entry = socket;
        // The fd set is packed and the pointer table is not: an entry's index here says nothing
        // about where its handle sits in set.handles.
        NetFd_Set(socket->handle, &set);
        return true;
    }
    return false;
}

bool SocketSet::Remove(zzSocket* socket) {
    bool found = false;
    for (zzSocket*& entry : sockets) {
        if (entry != socket) continue;
        entry = nullptr;
        found = true;
        break;
    }
    // A socket that is not in the table leaves the fd set untouched. RemoveClient relies on this
    // false to avoid lowering the client count twice.
    if (!found) return false;
    for (uint32_t i = 0; i < set.count; ++i) {
        if (set.handles[i] != socket->handle) continue;
        // Closes the gap so that the first count handles stay the valid ones. With count 5 and i
        // 1, three handles move down and count becomes 4.
        std::memmove(&set.handles[i], &set.handles[i + 1], (set.count - i - 1) * sizeof set.handles[0]);
        --set.count;
        break;
    }
    return true;
}

// ---------------------------------------------------------------- zzServer

zzServer::zzServer(bool rawServer) : raw(rawServer) {
    udpBuffer = static_cast<uint8_t*>(MEM_ALLOC(kUdpBufferSize));
    udpCapacity = kUdpBufferSize;
    Net_EnsureStarted();
}

zzServer::~zzServer() {
    Shutdown();
    // Sets gone on the watches still held on this server, which is how a poll further up the call
    // stack learns to touch no member again.
    NetWatch_Deleted(this);
}

// Every failure after the socket is made deletes it and nulls listening, so Process stays a no-op.
// The sets are created last, once nothing more can fail.
int32_t zzServer::Start(int32_t serverType, int32_t port, int32_t maximumClients, bool debugger) {
    maxClients = maximumClients;
    type = serverType;
    if (type != NET_TYPE_TCP && type != NET_TYPE_UDP) return -1;
    listening = new zzSocket(type);
    listening->isDebugger = debugger;
    listening->CreateServerSocket();
    if (listening->handle == INVALID_SOCKET) {
        g_pDebugConsole->Output("Error: Can't open main server socket\n");
        delete listening;
        listening = nullptr;
        return -1;
    }
    NetSockAddrIn address;
    // The debugger's server is reached from this machine only.
    address.address = debugger ? Sock_InetAddr(bindAddress.empty() ? "127.0.0.1" : bindAddress.c_str()) : NET_INADDR_ANY;
    // Swaps the two low bytes to put the port in network order on a little-endian machine: 6502 is
    // 0x1966 and is stored as 0x6619.
    address.port = static_cast<uint16_t>(((port & 0xFF) << 8) | ((port >> 8) & 0xFF));
    int32_t r = listening->Bind(address);
    if (r != 0) {
        g_pDebugConsole->Output("cannot bind port ");
        delete listening;
        listening = nullptr;
        return r;
    }
    if (type == NET_TYPE_TCP) {
        r = listening->Listen(5);
        if (r != 0) {
            g_pDebugConsole->Output("cannot listen on selected port");
            delete listening;
            listening = nullptr;
            return r;
        }
    } else {
        // A UDP server accepts nobody, so its one socket takes the buffer that AcceptClient gives
        // to each TCP debugger client.
        listening->debuggerBuffer = NewDebuggerBuffer(debuggerBufferSize);
    }
    listening->port = port;
    master = new SocketSet();
    working = new SocketSet();
    // The new set is empty, so the listening socket lands in entry 0 and ProcessTCP reaches it
    // before the clients.
    master->Add(listening);
    return 0;
}

void zzServer::SetId(int32_t socketId) {
    id = socketId;
    if (listening != nullptr) listening->id = socketId;
}

void zzServer::Process() {
    if (listening == nullptr) return;
    if (type == NET_TYPE_TCP) {
        ProcessTCP();
    } else if (type == NET_TYPE_UDP) {
        ProcessUDP();
    }
}

bool zzServer::RemoveClient(zzSocket* socket) {
    if (master == nullptr || !master->Remove(socket)) return false;
    --clientCount;
    return true;
}

void zzServer::Shutdown() {
    if (master != nullptr) {
        // Debugger clients have no slot: nobody else would close them.
        for (zzSocket*& s : master->sockets) {
            if (s == nullptr || s == listening || !s->isDebugger) continue;
            zzSocket* client = s;
            s = nullptr;
            delete client;
        }
    }
    delete listening;
    listening = nullptr;
    delete master;
    delete working;
    master = working = nullptr;
    MEM_FREE(udpBuffer);
    udpBuffer = nullptr;
    udpCapacity = 0;
}

int32_t zzServer::SelectReadable(int32_t microseconds) {
    // Only the first count handles are copied, since the rest of the array is not in use. The
    // master set has to survive select, which leaves just the ready handles in the set it
    // receives.
    working->set.count = master->set.count;
    std::memcpy(working->set.handles, master->set.handles, master->set.count * sizeof master->set.handles[0]);
    const NetTimeval wait{0, microseconds};
    return Sock_Select(NET_FD_SETSIZE, &working->set, nullptr, nullptr, &wait);
}

// ---------------------------------------------------------------- TCP

void zzServer::ProcessTCP() {
    NetWatch self(this);
    const int32_t ready = SelectReadable(0);
    if (ready == 0) return;
    if (ready < 0) {
        Net_ReportLastError();
        // Nothing is known to be ready.
        working->set.count = 0;
    }
    for (int32_t i = 0; i < NET_FD_SETSIZE; ++i) {
        zzSocket* s = master->sockets[i];
        if (s == nullptr || s->handle == INVALID_SOCKET || !NetFd_IsSet(s->handle, &working->set)) continue;
        if (s == listening) {
            // A client accepted here was not in the set that select examined, so its first bytes
            // are left for a later poll.
            AcceptClient();
            if (self.gone) return;
            continue;
        }
        // Reading can run a script handler or fail a login, and either may delete the client. The
        // pointer s must not be used once client.gone is set.
        NetWatch client(s);
        const bool read = s->ReadPackets(this);
        if (self.gone) return;
        if (client.gone || read) continue;
        // Nothing waiting on a reported handle: the client has gone, unless
        // a poll nested in an event handler (a blocking connect polls every
        // server) drained it meanwhile, which leaves it unreadable.
        if (!s->dropped && !s->ReadableNow()) continue;
        if (!ClientGone(s)) return;
    }
}

void zzServer::AcceptClient() {
    const NetSocket h = listening->Accept();
    if (h == INVALID_SOCKET) return;
    auto* client = new zzSocket(h, type, true);
    // The limit is checked after accepting, so that a refused client can still be sent the
    // refusal. With maxClients 2, the third connection is accepted, told and closed.
    if (clientCount >= maxClients) {
        Refuse(client);
        return;
    }
    int32_t slotId = -1;
    if (listening->isDebugger) {
        client->isDebugger = true;
    } else {
        slotId = Network_AllocSlot();
        if (slotId < 0) {
            Refuse(client);
            return;
        }
        NetworkSocketSlot* slot = Network_Slot(slotId);
        // From here the socket table holds the client, which is why Shutdown deletes only the
        // debugger clients.
        slot->ownedByServer = true;
        slot->socket = client;
    }
    ++clientCount;
    master->Add(client);
    NamePeer(client);
    g_pDebugConsole->Output("Client(%d) Connected: %s\n", slotId, client->ipText);
    client->port = listening->port;
    if (!raw) {
        // No connect event is posted yet: scripts hear of this client when OnPacket accepts its
        // login.
        client->serverState = NET_SERVER_GREETED;
        if (client->Write(NET_GREETING, NET_GREETING_SIZE) < NET_GREETING_SIZE) {
            RemoveClient(client);
            g_pDebugConsole->Output("send error");
        }
    }
    if (client->isDebugger) client->debuggerBuffer = NewDebuggerBuffer(debuggerBufferSize);
    if (slotId >= 0) client->id = slotId;
    if (raw) {
        client->serverState = NET_SERVER_CONNECTED;
        // Comes last, after the id is set, because the event carries client->id and its handler
        // may delete this server. ProcessTCP checks for that straight after the call.
        Network_PostConnectEvent(id, client->id, client->port, client->ipText, true);
    }
}

void zzServer::Refuse(zzSocket* client) {
    // The peer is looked up through the open handle, so this has to precede Close. The client has
    // no slot and is in no set yet, so deleting it below is all the cleanup it needs.
    NamePeer(client);
    g_pDebugConsole->Output("Client Refused: %s\n", client->ipText);
    if (client->Write(NET_REFUSAL, NET_REFUSAL_SIZE) < NET_REFUSAL_SIZE) g_pDebugConsole->Output("send error");
    client->Close();
    delete client;
}

bool zzServer::ClientGone(zzSocket* client) {
    g_pDebugConsole->Output("Client(%d) Disconnected: %s\n", client->id, client->ipText);
    const int32_t port = client->port;
    char ip[16];
    // The disconnect event is posted after the slot has been freed, so it uses copies rather than
    // the client's own fields. Sixteen bytes hold the longest dotted address, 15 characters, and
    // its terminator.
    std::memcpy(ip, client->ipText, sizeof ip);
    const NetworkDebuggerHooks& debugger = Network_DebuggerHooks();
    if (client->isDebugger) {
        if (debugger.clearBreakpoints != nullptr) debugger.clearBreakpoints();
        if (debugger.setPaused != nullptr) debugger.setPaused(false);
        if (debugger.setConnected != nullptr) debugger.setConnected(false);
    }
    // Taken before serverState is overwritten. A client that never completed its login leaves
    // without a disconnect event, as no connect event was posted for it.
    const bool wasConnected = client->serverState == NET_SERVER_CONNECTED;
    // Precedes Close because Remove finds the entry in the fd set by the socket's handle.
    RemoveClient(client);
    client->Close();
    client->serverState = NET_SERVER_CLOSED;
    if (client->isDebugger) {
        delete client;
        return true;
    }
    const int32_t slotId = Network_FreeSlotOfSocket(client);
    if (!wasConnected) return true;
    NetWatch self(this);
    Network_PostConnectEvent(id, slotId, port, ip, false);
    return !self.gone;
}

void zzServer::OnPacket(zzSocket* client, const uint8_t* data, int64_t length) {
    if (client->serverState == NET_SERVER_GREETED) {
        // A debugger client logs in with the debugger's own words.
        const NetworkDebuggerHooks& hooks = Network_DebuggerHooks();
        // The condition covers both tests, so a debugger client with no checkLogin hook is held to
        // the ordinary reply. The length test comes first to keep the word comparison inside the
        // data.
        const bool login = client->isDebugger && hooks.checkLogin != nullptr
                               ? hooks.checkLogin(data, length)
                               : length >= 12 && Net_StartsWith(data, NET_REPLY_WORD1, NET_REPLY_WORD2, NET_REPLY_SIZE);
        if (!login) {
            g_pDebugConsole->Output("ERROR: login failed\n");
            RemoveClient(client);
            if (client->isDebugger) {
                // No slot holds it.
                client->Close();
                // This runs inside the client's own ReadPackets call. The watch in
                // zzSocket::Deliver notices the deletion and ends that read without touching the
                // socket.
                delete client;
            } else {
                Network_FreeSlotOfSocket(client);
            }
            return;
        }
        const uint32_t answer[3] = {NET_ANSWER_WORD1, NET_ANSWER_WORD2, static_cast<uint32_t>(NET_ANSWER_SIZE)};
        client->Write(answer, NET_ANSWER_SIZE);
        client->serverState = NET_SERVER_CONNECTED;
        if (client->isDebugger) {
            const NetworkDebuggerHooks& debugger = Network_DebuggerHooks();
            if (debugger.destroyIPSocket != nullptr) debugger.destroyIPSocket();
            if (debugger.setConnected != nullptr) debugger.setConnected(true);
        } else {
            Network_PostConnectEvent(id, client->id, client->port, client->ipText, true);
        }
        return;
    }
    // Only TCP clients go through the handshake. Datagrams arrive on the listening socket, whose
    // state is not advanced here, so UDP is exempt.
    if (type == NET_TYPE_TCP && client->serverState != NET_SERVER_CONNECTED) return;
    if (client->isDebugger && length >= 8 && Net_WordAt(data, 0) == NET_DEBUG_MAGIC &&
        Net_WordAt(data, 4) == NET_DEBUG_HEADER_WORD) {
        const NetworkDebuggerHooks& debugger = Network_DebuggerHooks();
        // The same buffer serves each debugger packet, so its position is put back to the start
        // before the hook gets it.
        if (client->debuggerBuffer != nullptr) client->debuggerBuffer->Seek(buffer_seek_start, 0);
        if (debugger.processDebugPacket != nullptr)
            debugger.processDebugPacket(client, client->debuggerBuffer, data, length);
        return;
    }
    // Other packets from a debugger client end here too. The data pointer is passed because UDP
    // bytes lie in the server's udpBuffer, not in the socket's receiveBuffer, which PostPacket
    // would read if given null.
    client->PostPacket(length, data);
}

// ---------------------------------------------------------------- UDP

void zzServer::ProcessUDP() {
    NetWatch self(this);
    // Waits up to 100 microseconds for a datagram, where the TCP poll returns at once.
    const int32_t ready = SelectReadable(100);
    if (ready < 0) Net_ReportLastError();
    if (ready <= 0 || !NetFd_IsSet(listening->handle, &working->set)) return;
    for (;;) {
        const int32_t waiting = listening->Available();
        if (waiting < 1 && !listening->ReadableNow()) break;
        // Grows in whole steps until the waiting bytes fit: 100000 waiting against 65536 takes two
        // steps, to 131072.
        while (waiting > udpCapacity) {
            MEM_SETLENGTH(&udpBuffer, udpCapacity + kUdpBufferStep);
            udpCapacity += kUdpBufferStep;
        }
        char sender[16] = {};
        int32_t senderPort = 0;
        const int32_t n = listening->ReceiveFrom(udpBuffer, static_cast<int32_t>(udpCapacity), 0, sender, &senderPort);
        // A readable socket with nothing counted holds an empty datagram:
        // received above, and dropped.
        if (n == 0 && waiting < 1) continue;
        if (n < 1) break;
        // The one socket serves all senders, so its address and port are overwritten for each
        // datagram and must be set before OnPacket passes it on.
        std::memcpy(listening->ipText, sender, sizeof sender);
        listening->port = senderPort;
        OnPacket(listening, udpBuffer, n);
        // The handler may have deleted the server, and the listening socket and udpBuffer with it,
        // so the loop cannot go round again.
        if (self.gone) return;
    }
}
