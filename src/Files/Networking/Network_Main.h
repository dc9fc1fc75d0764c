// The networking, store and platform-service steps of the frame and of
// shutdown, and the script-facing side of the sockets: the socket table that
// gives scripts their socket ids, and the networking event (asynchronous
// event 68) that tells them about connections, disconnections, connect
// results and data.
//
// The table owns every zzSocket and zzServer in it. A slot is free, or holds
// a socket, or a server; a server's id and its clients' ids come from the
// same table, lowest free slot first.
//
// Networking events are not queued: each post fills the one event map of
// the run, names it in async_load and runs every handler of (other, 68) at
// once, inside the call that raised it.
//
// Thread: main thread.
#pragma once

#include <cstdint>

class IBuffer;
class zzServer;
class zzSocket;

// The per-step pump, right after the begin-step pass: for every slot in use,
// in index order, a socket's connect progress, a server's poll, and the
// reading of a standalone socket that is neither connecting nor
// handshaking; then the reliable layer's tick. Never waits (a UDP server's
// poll at most 100 microseconds).
void Network_Poll();
// Frees every slot (shutdown): every socket and server closes.
void Network_FreeAll();
void Steam_StoreStatsTick();
void Steam_Shutdown();
// The platform-service family's (Files/Function/Zuzu_Functions): once per
// step after the input update (the services' tick, the achievement cache's
// sender, the pause update), and at shutdown (the achievement cache saved).
void Zuzu_Functions_Tick();
void Zuzu_Functions_Quit();
// Frees every slot, forgets the reliable layer's records and puts the
// connect time-out and the non-blocking-connect flag back to their start
// values: the start of a run (Function_Network_Register).
void Network_ClearSocketTable();
void Function_Steam_Register();
// The platform-service family's registration (the "Zuzu.." step of the
// header pass): its built-ins, the achievement cache's load, the purchase
// built-ins, the Windows-8 stubs and the script object layer's intrinsics.
void Zuzu_Functions_Register();

// ---- settings start-up hands over
struct NetworkRunSettings {
    // -networkdebug: every framed send and every delivered packet is dumped
    // to the debug console.
    bool trace = false;
};
void Network_SetRunSettings(const NetworkRunSettings& settings);
const NetworkRunSettings& Network_RunSettings();

// ---- the remote debugger's side of the sockets, installed by the debugger
// (null entries do nothing).
struct NetworkDebuggerHooks {
    // ProcessDebugPacket: one debugger packet (starting with its header) from
    // a debugger socket, with that socket's buffer rewound to 0.
    void (*processDebugPacket)(zzSocket* socket, IBuffer* buffer, const uint8_t* packet, int64_t length) = nullptr;
    // Debug_ClearBreakpoints, Debug_SetPaused, Debug_SetConnected.
    void (*clearBreakpoints)() = nullptr;
    void (*setPaused)(bool paused) = nullptr;
    void (*setConnected)(bool connected) = nullptr;
    // DebuggerDestroyIPSocket: closes the debugger's discovery socket.
    void (*destroyIPSocket)() = nullptr;
    // The login a debugger client answers the greeting with (whatever one
    // poll read of it); null: the sockets' own login words.
    bool (*checkLogin)(const uint8_t* data, int64_t length) = nullptr;
};
void Network_SetDebuggerHooks(const NetworkDebuggerHooks& hooks);
const NetworkDebuggerHooks& Network_DebuggerHooks();

// ---- the socket table
constexpr int32_t NETWORK_MAX_SOCKETS = 1024;
struct NetworkSocketSlot {
    bool inUse = false;
    bool ownedByServer = false;  // a client that a server accepted and reads
    zzSocket* socket = nullptr;  // owned
    zzServer* server = nullptr;  // owned
};
// The slot of id; null outside 0..1023.
NetworkSocketSlot* Network_Slot(int32_t id);
// The lowest free slot, now in use with nothing in it; -1 when none is free.
int32_t Network_AllocSlot();
// Frees the slot in use that holds socket, destroying and deleting its socket
// (and server, if any); the slot's index, or -1.
int32_t Network_FreeSlotOfSocket(zzSocket* socket);
// Frees slot id with everything in it. A server's clients stay in use as
// standalone sockets with their ids; a socket is taken out of every server
// first. No event is posted. Ids outside 0..1023 and free slots are ignored.
void Network_FreeSocketSlot(int32_t id);
// zzServer::Process for every slot in use that holds a server.
void Network_PollServers();
// The socket that speaks for id: the slot's socket, or its server's
// listening socket; null for a free slot or an id outside the table.
zzSocket* Network_SocketOf(int32_t id);

// ---- UDP sends
// length bytes to host:port through the socket that speaks for id,
// framed or not: zzSocket::SendTo's result; -1 for an id outside the table
// or a free slot.
int32_t Network_SendDatagram(int32_t id, const char* host, int32_t port, const uint8_t* data, int32_t length,
                             bool framed);
// network_send_udp (framed) and network_send_udp_raw: the first count bytes
// of buffer bufferId (count held to 0 .. the buffer's size). -1 for an id
// outside the table, a free slot or a missing buffer; framed on a socket
// with the reliable layer on, Rely_SendReliable's result; else
// Network_SendDatagram's.
int32_t Network_SendUDP(int32_t id, const char* host, int32_t port, int32_t bufferId, int32_t count, bool framed);

// ---- networking events (async_load keys: "type", "id", "socket", "ip",
// "port", and "buffer" and "size" for data, "succeeded" for connect results)
// Type 1 (connected true) or 2: a client of server serverId.
void Network_PostConnectEvent(int32_t serverId, int32_t clientId, int32_t port, const char* ip, bool connected);
// Type 4: a non-blocking connect of socket socketId ended.
void Network_PostConnectResult(int32_t socketId, bool succeeded);
// Type 3: data for socketId in buffer bufferId (-1 for an empty payload).
void Network_PostDataEvent(int32_t socketId, int32_t bufferId, int32_t size);
// The event map's ds_map index; -1 before the first networking event.
int32_t Network_EventMap();
