// Damaged debugger packets handed to ProcessDebugPacket in a booted
// byte-code world with the debugger's server made by start-up, as the
// socket layer hands them over: the input is the packet after its first
// three words (command id, then the payload), behind {0xBE11C0DE, 44,
// total}, in memory of exactly its size so that a read past it is caught.
// The reply goes to an in-memory stream. Each input leaves no breakpoint,
// pause or step behind. Nothing may crash or read outside the packet.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Networking/NetTestSupport.h"
#include "Files/Networking/Winsock/zzSocketM.h"
#include "FuzzWorld.h"
#include "Platform/Sockets/test/SocketsFake.h"
#include "support/MiniWorld.h"

namespace {

constexpr char kStep[] = R"(.line 1
push.d 1
pop.v.d self.a
.line 2
call.i scr_a 0
popz.v
exit.i)";

bool Ready() {
    static const bool ready = [] {
        // The login file goes to a save area of the run's own.
        static std::string save = "/tmp/quill-fuzz-debugger-XXXXXX";
        if (mkdtemp(save.data()) == nullptr) return false;
        setenv("XDG_DATA_HOME", save.c_str(), 1);
        assetwriter::AssetWriter w;
        w.header().projectName = "fuzzdebug";
        w.byteCode().instances = {"a"};
        w.AddScript({.name = "scr_a", .codeIndex = 0});
        w.AddObject({.name = "obj_a", .events = {{.type = 3, .subtype = 0, .codeIndex = 1}}});
        w.AddRoom({.name = "rm", .instances = {{.x = 5, .y = 6, .object = 0}}});
        w.AddCode({.name = "scr_a", .text = "push.d 3\npop.v.d self.a\nexit.i"});
        w.AddCode({.name = "obj_a_Step", .text = kStep});
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Link.byteCode = {0, 1};
        const std::string port = std::to_string(nettest::FreePort());
        if (!fuzzworld::World().Boot({"fuzz", "-debugger", port})) return false;
        if (!fuzzworld::World().Start(w.Build())) return false;
        fuzzworld::StopAtExit();
        return Debug_ServerExists();
    }();
    return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    if (!Ready()) std::abort();
    const size_t total = 12 + size;
    std::unique_ptr<uint8_t[]> packet(new uint8_t[total]);
    const uint32_t head[3] = {DEBUG_MAGIC, 44, static_cast<uint32_t>(total)};
    std::memcpy(packet.get(), head, 12);
    if (size > 0) std::memcpy(packet.get() + 12, data, size);

    SockFake_Reset();
    zzSocket connection(NET_TYPE_TCP);
    connection.handle = SockFake_NewStream();
    connection.isDebugger = true;
    Buffer_Standard reply(131072, buffer_grow, 1);
    ProcessDebugPacket(&connection, &reply, packet.get(), static_cast<int64_t>(total));
    // Whatever went out is a whole reply: its length word says its size.
    const std::vector<uint8_t>& out = SockFake_Written(connection.handle);
    if (!out.empty()) {
        uint32_t length = 0;
        if (out.size() < 12) std::abort();
        std::memcpy(&length, out.data() + 4, 4);
        if (length != out.size()) std::abort();
    }
    VM_ClearBreakpoints();
    VM_ForgetBreakpoints();
    Debug_SetPaused(false);
    fuzzworld::EndInput();
    return 0;
}
