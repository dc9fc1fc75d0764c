// quillrun-netdemo: the data-file program on the real sockets back end with
// a small compiled game, an echo server. It calls the network built-ins and
// reads async_load the way compiled game code does, through the references
// of its link record. Code indices:
//   0  create: opens a TCP server (greeting and login) for 4 clients on the
//      port in QUILL_NETDEMO_PORT; prints "server=<id>"
//   1  networking event: prints "event type=<type> id=<id>"; a data event's
//      bytes go back to their socket with network_send_packet, then
//      "echo=<result>" is printed and the game ends
//   2  step: ends the game after 600 steps, printing "timeout"
#include <cstdio>
#include <cstdlib>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_Access.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

namespace {

ZZLinkReference g_asyncLoad{"async_load", -1};
ZZLinkReference* g_variables[] = {&g_asyncLoad, nullptr};
ZZLinkReference g_createServer{"network_create_server", -1}, g_sendPacket{"network_send_packet", -1},
    g_findValue{"ds_map_find_value", -1}, g_gameEnd{"game_end", -1};
ZZLinkReference* g_functions[] = {&g_createServer, &g_sendPacket, &g_findValue, &g_gameEnd, nullptr};

RValue Real(double x) {
    RValue v;
    v.val = x;
    v.kind = KIND_REAL;
    return v;
}

// A built-in by its callable id, with the arguments' values borrowed.
double Call(CInstance* self, const ZZLinkReference& fn, std::initializer_list<RValue*> args) {
    RValue result;
    ZZCallBuiltin(self, self, &result, static_cast<int32_t>(args.size()), fn.id, const_cast<RValue**>(args.begin()));
    const double d = result.Kind() == KIND_REAL ? result.val : -1.0;
    result.Free();
    return d;
}

// async_load's value under key.
double Loaded(CInstance* self, const char* key) {
    RValue map;
    Variable_GetValue(self, g_asyncLoad.id, ARRAY_INDEX_NONE, &map);
    RValue name;
    ZZCreateString(&name, key);
    const double d = Call(self, g_findValue, {&map, &name});
    name.Free();
    map.Free();
    return d;
}

void Create(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    const char* port = std::getenv("QUILL_NETDEMO_PORT");
    RValue type = Real(0), where = Real(port != nullptr ? std::atoi(port) : 0), clients = Real(4);
    g_pOutputConsole->Output("server=%g\n", Call(self, g_createServer, {&type, &where, &clients}));
}

void Networking(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    const double type = Loaded(self, "type"), id = Loaded(self, "id");
    g_pOutputConsole->Output("event type=%g id=%g\n", type, id);
    if (type != 3) return;
    RValue socket = Real(id), buffer = Real(Loaded(self, "buffer")), size = Real(Loaded(self, "size"));
    g_pOutputConsole->Output("echo=%g\n", Call(self, g_sendPacket, {&socket, &buffer, &size}));
    Call(self, g_gameEnd, {});
}

void Step(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    static int steps = 0;
    if (++steps < 600) return;
    g_pOutputConsole->Output("timeout\n");
    Call(self, g_gameEnd, {});
}

const ZZNameFunction kFunctions[] = {
    {"qsl_Object_obj_echo_Create_0", Create},
    {"qsl_Object_obj_echo_Other_68", Networking},
    {"qsl_Object_obj_echo_Step_0", Step},
};

void FillLink(ZZLinkRecord* r) {
    r->functionCount = static_cast<int32_t>(sizeof kFunctions / sizeof kFunctions[0]);
    r->functions = kFunctions;
    r->variableRefs = g_variables;
    r->functionRefs = g_functions;
}

}  // namespace

int main(int argc, char** argv) {
    Quillon_InstallRunnerHooks();
    g_RunnerLoadHooks.fillLinkRecord = FillLink;
    return WinMain(argc, argv);
}
