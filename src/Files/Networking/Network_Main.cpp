#include "Files/Networking/Network_Main.h"

#include <algorithm>

#include "Files/Base/Runner_Ids.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/Winsock/zzSocketM.h"
#include "Files/Networking/zzServer.h"
#include "Files/Object/Object_Async.h"
#include "Files/Object/Object_Event.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"

namespace {

// The asynchronous networking event: (other, 68).
constexpr int32_t kNetworkingEvent = 68;
constexpr int32_t kEventConnect = 1, kEventDisconnect = 2, kEventData = 3, kEventConnectResult = 4;

NetworkSocketSlot g_slots[NETWORK_MAX_SOCKETS];
NetworkRunSettings g_settings;
NetworkDebuggerHooks g_debugger;

// The one event map of the run, and which map it was when made, so that a
// map a script destroyed (and another that took its index) is never cleared
// as if it were this one.
int32_t g_eventMap = -1;
AsyncIdentity g_eventMapIdentity;

// The event map, emptied; made (ds_map_create(8)) when there is none.
CDS_Map* FreshEventMap() {
    const AsyncIdentity now = Async_MapIdentity(g_eventMap);
    CDS_Map* map = DsMap_Get(g_eventMap);
    if (map != nullptr && now.object == g_eventMapIdentity.object && now.tag == g_eventMapIdentity.tag) {
        map->Clear();
        return map;
    }
    g_eventMap = DsMap_NewIndex();
    map = new CDS_Map(8);
    g_DsMaps.objects[g_eventMap] = map;
    g_eventMapIdentity = Async_MapIdentity(g_eventMap);
    return map;
}

// Runs the networking event of every instance of the objects that handle it,
// with async_load naming the event map.
void Dispatch(int32_t type) {
    const int32_t outer = g_AsyncLoad;
    g_AsyncLoad = g_eventMap;
    const uint64_t stamp = Event_TakePassStamp();
    Event_ForEachListInstance(EVENT_OTHER, kNetworkingEvent, stamp, [type](CInstance* inst) {
        if (type == kEventData) {
            PerformEvent(inst, inst, inst->objectIndex, EVENT_OTHER, kNetworkingEvent);
        } else {
            PerformEventForInstance(inst, inst, EVENT_OTHER, kNetworkingEvent);
        }
    });
    // An event raised inside another one's handler gives the outer handler
    // its async_load back.
    g_AsyncLoad = outer;
}

void AddAddress(CDS_Map* map, const zzSocket* s) {
    map->AddEntry("ip", 0, s != nullptr ? s->ipText : "");
    map->AddEntry("port", s != nullptr ? s->port : 0, nullptr);
}

}  // namespace

// Steam_StoreStatsTick, Steam_Shutdown and Function_Steam_Register are the
// store layer's (Files/Steam); Zuzu_Functions_Tick, _Quit and _Register the
// platform-service family's (Files/Function/Zuzu_Functions).

void Network_ClearSocketTable() {
    for (int32_t id = 0; id < NETWORK_MAX_SOCKETS; ++id) Network_FreeSocketSlot(id);
    Rely_Reset();
    // Every run starts from the connect settings' start values, whatever an
    // earlier run in this process set.
    Net_SetConnectTimeout(50000);
    Net_SetNonBlockingConnect(false);
}

void Network_FreeAll() {
    for (int32_t id = 0; id < NETWORK_MAX_SOCKETS; ++id) Network_FreeSocketSlot(id);
    Rely_Reset();
    // The map lives for the run; the next run makes its own.
    Async_DestroyMapIfSame(g_eventMap, g_eventMapIdentity);
    g_eventMap = -1;
    g_eventMapIdentity = AsyncIdentity{};
}

void Network_SetRunSettings(const NetworkRunSettings& settings) { g_settings = settings; }
const NetworkRunSettings& Network_RunSettings() { return g_settings; }
void Network_SetDebuggerHooks(const NetworkDebuggerHooks& hooks) { g_debugger = hooks; }
const NetworkDebuggerHooks& Network_DebuggerHooks() { return g_debugger; }

// ---------------------------------------------------------------- the table

NetworkSocketSlot* Network_Slot(int32_t id) { return id >= 0 && id < NETWORK_MAX_SOCKETS ? &g_slots[id] : nullptr; }

int32_t Network_AllocSlot() {
    for (int32_t id = 0; id < NETWORK_MAX_SOCKETS; ++id) {
        NetworkSocketSlot& s = g_slots[id];
        if (s.inUse) continue;
        s = NetworkSocketSlot{};
        s.inUse = true;
        return id;
    }
    return -1;
}

int32_t Network_FreeSlotOfSocket(zzSocket* socket) {
    if (socket == nullptr) return -1;
    for (int32_t id = 0; id < NETWORK_MAX_SOCKETS; ++id) {
        NetworkSocketSlot& s = g_slots[id];
        if (!s.inUse || s.socket != socket) continue;
        zzServer* server = s.server;
        s = NetworkSocketSlot{};
        Rely_ForgetSocket(id);
        delete socket;
        if (server != nullptr) {
            server->Shutdown();
            delete server;
        }
        return id;
    }
    return -1;
}

void Network_FreeSocketSlot(int32_t id) {
    NetworkSocketSlot* slot = Network_Slot(id);
    if (slot == nullptr || !slot->inUse) return;
    zzServer* server = slot->server;
    zzSocket* socket = slot->socket;
    *slot = NetworkSocketSlot{};
    Rely_ForgetSocket(id);
    if (server != nullptr) {
        // Its clients stay, as standalone sockets read by the pump.
        for (NetworkSocketSlot& s : g_slots) {
            if (s.inUse && s.ownedByServer && s.socket != nullptr && server->RemoveClient(s.socket))
                s.ownedByServer = false;
        }
        server->Shutdown();
        delete server;
    }
    if (socket != nullptr) {
        for (NetworkSocketSlot& s : g_slots) {
            if (s.inUse && s.server != nullptr) s.server->RemoveClient(socket);
        }
        socket->Close();
        socket->serverState = NET_SERVER_CLOSED;
        delete socket;
    }
}

void Network_PollServers() {
    for (NetworkSocketSlot& s : g_slots) {
        if (s.inUse && s.server != nullptr) s.server->Process();
    }
}

zzSocket* Network_SocketOf(int32_t id) {
    const NetworkSocketSlot* slot = Network_Slot(id);
    if (slot == nullptr || !slot->inUse) return nullptr;
    if (slot->socket != nullptr) return slot->socket;
    return slot->server != nullptr ? slot->server->listening : nullptr;
}

// ---------------------------------------------------------------- the pump

namespace {

// Whether the pump reads the socket of this slot itself.
bool ReadByPump(const NetworkSocketSlot& slot) {
    const zzSocket* s = slot.socket;
    return s != nullptr && slot.server == nullptr && !slot.ownedByServer && s->receiveBuffer != nullptr &&
           !s->connecting && !s->handshaking;
}

// Which of the sockets the pump reads have something waiting (bytes, a
// datagram, the end of a stream, an error), asked of all of them at once
// at the start of the step instead of socket by socket: asked[id] is the
// handle asked about (INVALID_SOCKET: none), ready the handles found ready,
// sorted.
struct Readiness {
    NetSocket asked[NETWORK_MAX_SOCKETS];
    NetFdSet ready;
};

void AskReadiness(Readiness* r) {
    NetFd_Zero(&r->ready);
    for (int32_t id = 0; id < NETWORK_MAX_SOCKETS; ++id) {
        r->asked[id] = INVALID_SOCKET;
        if (!g_slots[id].inUse || !ReadByPump(g_slots[id]) || g_slots[id].socket->handle == INVALID_SOCKET) continue;
        r->asked[id] = g_slots[id].socket->handle;
        r->ready.handles[r->ready.count++] = r->asked[id];
    }
    if (r->ready.count == 0) return;
    const NetTimeval zero{0, 0};
    if (Sock_Select(0, &r->ready, nullptr, nullptr, &zero) < 0) {
        // Nothing is known: every socket is read as if it were ready.
        for (NetSocket& h : r->asked) h = INVALID_SOCKET;
        return;
    }
    std::sort(r->ready.handles, r->ready.handles + r->ready.count);
}

// False only for a socket asked about at the start of the step and found
// with nothing waiting; one whose slot or handle changed since is read.
bool MayHaveData(const Readiness& r, int32_t id, const zzSocket* s) {
    if (r.asked[id] == INVALID_SOCKET || r.asked[id] != s->handle) return true;
    return std::binary_search(r.ready.handles, r.ready.handles + r.ready.count, s->handle);
}

}  // namespace

void Network_Poll() {
    // Static: 8 KB, and the pump never runs inside itself (handlers run by
    // it post their events at once and do not poll).
    static Readiness readiness;
    AskReadiness(&readiness);
    for (int32_t id = 0; id < NETWORK_MAX_SOCKETS; ++id) {
        NetworkSocketSlot& slot = g_slots[id];
        if (!slot.inUse) continue;
        if (slot.server != nullptr) {
            slot.server->Process();
            continue;
        }
        zzSocket* s = slot.socket;
        if (s == nullptr) continue;
        // A connect result's handler may destroy the socket (and another
        // may take its slot): nothing more is done with it then.
        NetWatch watch(s);
        s->ConnectStep();
        if (watch.gone || !ReadByPump(slot) || !MayHaveData(readiness, id, s)) continue;
        if (s->type == NET_TYPE_UDP) {
            s->ReadDatagrams();
        } else {
            s->ReadPackets(nullptr);
        }
    }
    Rely_Tick();
}

// ---------------------------------------------------------------- UDP sends

int32_t Network_SendDatagram(int32_t id, const char* host, int32_t port, const uint8_t* data, int32_t length,
                             bool framed) {
    zzSocket* s = Network_SocketOf(id);
    if (s == nullptr) return -1;
    return s->SendTo(host, port, data, length, framed);
}

int32_t Network_SendUDP(int32_t id, const char* host, int32_t port, int32_t bufferId, int32_t count, bool framed) {
    const NetworkSocketSlot* slot = Network_Slot(id);
    IBuffer* buffer = Buffer_Get(bufferId);
    if (slot == nullptr || !slot->inUse || buffer == nullptr) return -1;
    count = std::clamp(count, 0, buffer->size);
    if (framed && slot->socket != nullptr && slot->socket->reliable)
        return Rely_SendReliable(id, host, port, buffer->GetData(), count);
    return Network_SendDatagram(id, host, port, buffer->GetData(), count, framed);
}

// ---------------------------------------------------------------- events

void Network_PostConnectEvent(int32_t serverId, int32_t clientId, int32_t port, const char* ip, bool connected) {
    CDS_Map* map = FreshEventMap();
    map->AddEntry("type", connected ? kEventConnect : kEventDisconnect, nullptr);
    map->AddEntry("id", serverId, nullptr);
    map->AddEntry("socket", clientId, nullptr);
    map->AddEntry("port", port, nullptr);
    map->AddEntry("ip", 0, ip != nullptr ? ip : "");
    Dispatch(connected ? kEventConnect : kEventDisconnect);
}

void Network_PostConnectResult(int32_t socketId, bool succeeded) {
    CDS_Map* map = FreshEventMap();
    map->AddEntry("type", kEventConnectResult, nullptr);
    map->AddEntry("socket", socketId, nullptr);
    map->AddEntry("id", socketId, nullptr);
    map->AddEntry("succeeded", succeeded ? 1 : 0, nullptr);
    AddAddress(map, Network_SocketOf(socketId));
    Dispatch(kEventConnectResult);
}

void Network_PostDataEvent(int32_t socketId, int32_t bufferId, int32_t size) {
    CDS_Map* map = FreshEventMap();
    map->AddEntry("type", kEventData, nullptr);
    map->AddEntry("id", socketId, nullptr);
    map->AddEntry("buffer", bufferId, nullptr);
    map->AddEntry("size", size, nullptr);
    AddAddress(map, Network_SocketOf(socketId));
    Dispatch(kEventData);
}

int32_t Network_EventMap() { return g_eventMap; }
