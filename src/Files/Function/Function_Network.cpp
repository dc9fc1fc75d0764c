/*
 * Gives scripts sockets, servers and sends, over a slot table in which both kinds of endpoint
 * share one range of ids. A built-in writes its early-exit answer into result first, then checks
 * the number and kinds of its arguments, turns ids into sockets or buffers, and replaces the
 * answer with what the networking layer returns. That order lets any early return leave a defined
 * result. Creating, connecting, broadcasting and resolving also make sure the network has been
 * started. Registration clears the slot table, so it has to come before the first socket is made.
 */
#include "Files/Function/Function_Network.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Winsock/zzSocketM.h"
#include "Files/Networking/zzServer.h"

// Gives each built-in the parameters BuiltinProc expects and lets a body ignore some of them
// without a warning.
#define QUILL_NETWORK_BUILTIN(name)                                                                                 \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

namespace {

// A socket made by a built-in collects what arrives in this many bytes.
constexpr int64_t kReceiveBufferSize = 65536;
// The most clients a server takes: one slot of the table stays for the
// server itself, and nine more for other sockets.
constexpr int32_t kMaxServerClients = 1014;

void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// The count and kind checks: kinds holds one letter per argument, 'r' a
// real, 's' a string. False after the message.
bool CheckArgs(int32_t argc, const RValue* args, const char* kinds) {
    // The length of kinds is the expected count, so "rsr" demands exactly three arguments. The
    // test comes before the loop, which would otherwise index past kinds or leave arguments
    // unchecked.
    if (argc != static_cast<int32_t>(std::strlen(kinds))) {
        Error_ReportNonFatal("Illegal argument count");
        return false;
    }
    for (int32_t i = 0; i < argc; ++i) {
        // The kind must match exactly and nothing is converted: a number held as another kind,
        // such as a 64-bit integer, is refused where a real is wanted. Callers may therefore read
        // val or GetString directly afterwards.
        const uint32_t want = kinds[i] == 's' ? KIND_STRING : KIND_REAL;
        if (args[i].Kind() != want) {
            Error_ReportNonFatal("Illegal argument type");
            return false;
        }
    }
    return true;
}

// Argument n of a checked real, truncated toward zero.
int32_t Int(const RValue* args, int n) { return ZZGetInt32(args, n); }
// The pointer belongs to the argument and must not be freed; a null string reads as an empty one.
const char* Text(const RValue* args, int n) {
    const char* t = args[n].GetString();
    return t != nullptr ? t : "";
}

// The buffer argument n names, with its first count bytes (count held to
// 0 .. its size); null when there is none.
IBuffer* BufferArg(const RValue* args, int n, int32_t count, int32_t* held) {
    IBuffer* b = Buffer_Get(Int(args, n));
    // With a buffer of 100 bytes a count of 250 becomes 100 and -5 becomes 0, so a send cannot
    // read outside it. Without a buffer *held is not written, which is why callers start it at 0.
    if (b != nullptr) *held = std::clamp(count, 0, b->size);
    return b;
}

// The socket of a slot that holds one (not a server); null after "Illegal
// socket index" for any other id.
zzSocket* ConnectableSocket(int32_t id) {
    const NetworkSocketSlot* slot = Network_Slot(id);
    // The slot pointer is tested before its fields, since an id taken from a script may name no
    // slot at all.
    if (slot == nullptr || !slot->inUse || slot->socket == nullptr) {
        Error_ReportNonFatal("Illegal socket index");
        return nullptr;
    }
    return slot->socket;
}

// A socket of type in the lowest free slot: its id, or -1 after the
// message.
int32_t NewSocket(int32_t type) {
    if (type == NET_TYPE_BLUETOOTH) Error_ReportNonFatal("Error: Bluetooth not yet implemented");
    // The slot is taken before the socket is made, so a full table leaves nothing to delete.
    const int32_t id = Network_AllocSlot();
    if (id < 0) {
        Error_ReportNonFatal("Cannot allocate any more sockets");
        return -1;
    }
    auto* s = new zzSocket(type);
    s->id = id;
    s->AllocReceiveBuffer(kReceiveBufferSize);
    // A TCP socket opens its handle when it connects.
    if (type == NET_TYPE_UDP) s->OpenHandle();
    // From here the slot holds the socket, and giving it up goes through Network_FreeSocketSlot
    // rather than a delete by the caller.
    Network_Slot(id)->socket = s;
    return id;
}

uint16_t NetworkOrder(int32_t port) {
    // Only the low 16 bits count, so 65537 becomes port 1. The bytes are then swapped: 8080 is
    // 0x1F90 and becomes 0x901F, which a little-endian machine stores in network order.
    const auto p = static_cast<uint16_t>(port);
    return static_cast<uint16_t>((p >> 8) | (p << 8));
}

// ---------------------------------------------------------------- sockets and servers

QUILL_NETWORK_BUILTIN(F_NetworkCreateSocket) {
    // The failure answer goes in before anything can return; only a finished creation overwrites
    // it.
    SetReal(result, -1);
    Net_EnsureStarted();
    if (!CheckArgs(argc, args, "r")) return;
    SetReal(result, NewSocket(Int(args, 0)));
}

QUILL_NETWORK_BUILTIN(F_NetworkCreateSocketExt) {
    SetReal(result, -1);
    Net_EnsureStarted();
    if (!CheckArgs(argc, args, "rr")) return;
    const int32_t id = NewSocket(Int(args, 0));
    if (id < 0) return;
    zzSocket* s = Network_Slot(id)->socket;
    // Binding needs an open handle. NewSocket has already opened one for UDP, but a TCP socket
    // would otherwise wait until it connects.
    if (s->handle == INVALID_SOCKET) s->OpenHandle();
    NetSockAddrIn any;
    // Binds on all local interfaces; the script chooses only the port.
    any.address = NET_INADDR_ANY;
    any.port = NetworkOrder(Int(args, 1));
    if (s->Bind(any) != 0) {
        // The socket is already in its slot, so releasing the slot is the way to undo the
        // creation. result still holds -1.
        Network_FreeSocketSlot(id);
        return;
    }
    SetReal(result, id);
}

void CreateServer(RValue& result, int32_t argc, RValue* args, bool raw) {
    SetReal(result, -1);
    Net_EnsureStarted();
    if (!CheckArgs(argc, args, "rrr")) return;
    const int32_t type = Int(args, 0), port = Int(args, 1), maximum = Int(args, 2);
    // Both limits are tested before a slot is taken, so a refusal has nothing to undo. 1014
    // passes, 1015 does not.
    if (maximum > kMaxServerClients) {
        char text[128];
        std::snprintf(text, sizeof text, "Maximum number of clients for server must be less than %d on this platform",
                      kMaxServerClients);
        Error_ReportNonFatal(text);
        return;
    }
    if (maximum < 1) {
        Error_ReportNonFatal("Maximum number of clients for server cannot be less than 1");
        return;
    }
    // Still attempted: the server refuses the type when it starts.
    if (type == NET_TYPE_BLUETOOTH) Error_ReportNonFatal("Error: Bluetooth not yet implemented");
    const int32_t id = Network_AllocSlot();
    if (id < 0) {
        Error_ReportNonFatal("Cannot allocate anymore sockets");
        return;
    }
    auto* server = new zzServer(raw);
    // The server is not in its slot yet, so a failed start is undone in two parts: the server is
    // shut down and deleted here, and the empty slot is given back. Storing it first would leave
    // the slot pointing at a deleted server.
    if (server->Start(type, port, maximum, false) < 0) {
        server->Shutdown();
        delete server;
        Network_FreeSocketSlot(id);
        return;
    }
    // The id is set and the slot filled only after a successful start, and the script then gets
    // the same number.
    server->SetId(id);
    Network_Slot(id)->server = server;
    SetReal(result, id);
}

QUILL_NETWORK_BUILTIN(F_NetworkCreateServer) { CreateServer(result, argc, args, false); }
QUILL_NETWORK_BUILTIN(F_NetworkCreateServerRaw) { CreateServer(result, argc, args, true); }

// network_connect (with the handshake) and network_connect_raw.
void Connect(RValue& result, int32_t argc, RValue* args, bool handshake) {
    // Wrong arguments answer 0 and an id that names no socket answers -1; otherwise the script
    // gets what the connection attempt returns.
    SetReal(result, 0);
    Net_EnsureStarted();
    if (!CheckArgs(argc, args, "rsr")) return;
    zzSocket* s = ConnectableSocket(Int(args, 0));
    if (s == nullptr) {
        SetReal(result, -1);
        return;
    }
    const char* host = Text(args, 1);
    const int32_t port = Int(args, 2);
    // The two calls differ only in the handshake: ConnectTCP is the plain connection used by the
    // raw form.
    SetReal(result, handshake ? s->Connect(host, port) : s->ConnectTCP(host, port));
}

QUILL_NETWORK_BUILTIN(F_NetworkConnect) { Connect(result, argc, args, true); }
QUILL_NETWORK_BUILTIN(F_NetworkConnectRaw) { Connect(result, argc, args, false); }

// ---------------------------------------------------------------- sends

// network_send_packet (framed) and network_send_raw over TCP.
void SendStream(RValue& result, int32_t argc, RValue* args, bool framed) {
    SetReal(result, -1);
    if (!CheckArgs(argc, args, "rrr")) return;
    zzSocket* s = Network_SocketOf(Int(args, 0));
    int32_t count = 0;
    IBuffer* b = BufferArg(args, 1, Int(args, 2), &count);
    // Either one missing leaves -1, and no message is given here.
    if (s == nullptr || b == nullptr) return;
    // count is already held to the buffer's size, so asking for more than it contains sends what
    // is there.
    SetReal(result, framed ? s->SendPacket(b->GetData(), count) : s->Write(b->GetData(), count));
}

QUILL_NETWORK_BUILTIN(F_NetworkSendPacket) { SendStream(result, argc, args, true); }
QUILL_NETWORK_BUILTIN(F_NetworkSendRaw) { SendStream(result, argc, args, false); }

QUILL_NETWORK_BUILTIN(F_NetworkSendBroadcast) {
    SetReal(result, -1);
    Net_EnsureStarted();
    if (!CheckArgs(argc, args, "rrrr")) return;
    int32_t count = 0;
    IBuffer* b = BufferArg(args, 2, Int(args, 3), &count);
    // The buffer is judged before the socket, so a bad buffer id is reported even when the socket
    // id is bad too.
    if (b == nullptr) {
        Error_ReportNonFatal("Illegal Buffer ID");
        return;
    }
    zzSocket* s = Network_SocketOf(Int(args, 0));
    if (s == nullptr) return;
    const int32_t r = s->SendBroadcast(Int(args, 1), b->GetData(), count);
    // Success answers the number of bytes after clamping, not what SendBroadcast returned: 50
    // asked of a 32-byte buffer gives 32. A negative return is passed on unchanged.
    SetReal(result, r < 0 ? r : count);
}

void SendUdp(RValue& result, int32_t argc, RValue* args, bool framed) {
    SetReal(result, -1);
    if (!CheckArgs(argc, args, "rsrrr")) return;
    // The buffer id and size go on as given; unlike the stream sends, this one neither looks the
    // buffer up nor clamps the count here.
    SetReal(result, Network_SendUDP(Int(args, 0), Text(args, 1), Int(args, 2), Int(args, 3), Int(args, 4), framed));
}

QUILL_NETWORK_BUILTIN(F_NetworkSendUdp) { SendUdp(result, argc, args, true); }
QUILL_NETWORK_BUILTIN(F_NetworkSendUdpRaw) { SendUdp(result, argc, args, false); }

// Data arrives only through the networking event: this receives nothing.
QUILL_NETWORK_BUILTIN(F_NetworkReceivePacket) {
    // The answer stays 0 whatever follows; the buffer id is looked up only to report a bad one.
    SetReal(result, 0);
    if (!CheckArgs(argc, args, "rrr")) return;
    if (Buffer_Get(Int(args, 1)) == nullptr) Error_ReportNonFatal("Illegal Buffer ID");
}

// ---------------------------------------------------------------- the rest

QUILL_NETWORK_BUILTIN(F_NetworkResolve) {
    ZZSetString(&result, "");
    Net_EnsureStarted();
    if (!CheckArgs(argc, args, "s")) return;
    char text[16];
    // A failed lookup leaves the text that was put in result at the start.
    if (Net_ResolveText(Text(args, 0), text)) ZZSetString(&result, text);
}

QUILL_NETWORK_BUILTIN(F_NetworkDestroy) {
    SetReal(result, -1);
    if (!CheckArgs(argc, args, "r")) return;
    // The slot is released by id; result keeps its -1 whether or not the id named one.
    Network_FreeSocketSlot(Int(args, 0));
}

QUILL_NETWORK_BUILTIN(F_NetworkSetTimeout) {
    SetReal(result, 0);
    if (!CheckArgs(argc, args, "rrr")) return;
    zzSocket* s = Network_SocketOf(Int(args, 0));
    if (s == nullptr) return;
    SetReal(result, s->SetTimeouts(Int(args, 1), Int(args, 2)));
}

// The settings: 0 the connect time-out (milliseconds), 1 non-blocking
// connects, 2 and 3 the reliable layer on and off for a socket.
QUILL_NETWORK_BUILTIN(F_NetworkSetConfig) {
    SetReal(result, 0);
    if (!CheckArgs(argc, args, "rr")) return;
    // The first argument decides what the second means: a time, a switch or a socket id. Settings
    // 0 and 1 apply to the whole layer, 2 and 3 to one socket.
    switch (Int(args, 0)) {
        case 0:
            Net_SetConnectTimeout(Int(args, 1));
            return;
        case 1:
            // val can be read directly because CheckArgs has proved the argument to be a real. 0.5
            // still counts as off.
            Net_SetNonBlockingConnect(args[1].val > 0.5);
            return;
        case 2:
        case 3: {
            const NetworkSocketSlot* slot = Network_Slot(Int(args, 1));
            // Setting 2 stores true and 3 stores false. An id that is free, unknown or a server's
            // changes nothing, and the answer is still 0.
            if (slot != nullptr && slot->inUse && slot->socket != nullptr) slot->socket->reliable = Int(args, 0) == 2;
            return;
        }
        default:
            Error_ReportNonFatal("network_set_config : unknown parameter");
            // Replaces the 0 written at the start, so an unknown setting can be told from an
            // accepted one.
            SetReal(result, -1);
    }
}

// argCount has to agree with the letters the function passes to CheckArgs: network_send_udp has 5
// here and "rsrrr" there. A new parameter must be added in both places.
struct NetworkRecord {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};
constexpr NetworkRecord kNetworkFunctions[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1},
    {"network_create_socket_ext", F_NetworkCreateSocketExt, 2},
    {"network_create_server", F_NetworkCreateServer, 3},
    {"network_create_server_raw", F_NetworkCreateServerRaw, 3},
    {"network_connect", F_NetworkConnect, 3},
    {"network_connect_raw", F_NetworkConnectRaw, 3},
    {"network_send_packet", F_NetworkSendPacket, 3},
    {"network_send_raw", F_NetworkSendRaw, 3},
    {"network_send_broadcast", F_NetworkSendBroadcast, 4},
    {"network_send_udp", F_NetworkSendUdp, 5},
    {"network_send_udp_raw", F_NetworkSendUdpRaw, 5},
    {"network_receive_packet", F_NetworkReceivePacket, 3},
    {"network_resolve", F_NetworkResolve, 1},
    {"network_destroy", F_NetworkDestroy, 1},
    {"network_set_timeout", F_NetworkSetTimeout, 3},
    {"network_set_config", F_NetworkSetConfig, 2},
};

}  // namespace

void Function_Network_Register() {
    // Comes before the registrations, so no script can hold a slot when the table is emptied.
    Network_ClearSocketTable();
    for (const NetworkRecord& r : kNetworkFunctions) Code_Function_Register(r.name, r.function, r.argCount, 0);
}
