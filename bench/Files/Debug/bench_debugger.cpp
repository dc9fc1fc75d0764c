// What the remote debugger costs, each beside its baseline in the same run:
// a byte-code counting loop (add, compare, branch) in the debugging loop
// (taken by every run while a debugger server exists) and in the fast loop;
// a frame whose end polls the debugger's server with a logged-in, idle
// client, and the same frame with no server. Real clock, sleep off.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Networking/NetTestSupport.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Run/Run_Main.h"
#include "support/BenchFigures.h"
#include "support/MiniWorld.h"
#include "support/TempSaveArea.h"

namespace {

// Boots a small game for each benchmark and times either one byte-code routine or whole frames.
// InWorld owns the set-up and tear-down, and the body passed to it runs while the game is live.
// RunLoop chooses the interpreter loop by installing a debugger hook, without opening a server,
// while FramesIdleClient starts a real server and logs in over a loopback socket. The routine
// below first sets global g to 0, so each run repeats the same count towards 100000.
constexpr char kLoop[] = R"(push.d 0
pop.v.d global.g
loop:
push.g.v global.g
push.d 1
add.d.v
pop.v.v global.g
push.g.v global.g
push.d 100000
set.d.v 1
bt @loop
exit.i)";

assetwriter::AssetWriter Game() {
    assetwriter::AssetWriter w;
    w.header().projectName = "BenchDebugger";
    w.byteCode().globals = {"g"};
    w.AddObject({.name = "obj_a"});
    w.AddRoom({.name = "rm", .speed = 60, .instances = {{.x = 1, .y = 1, .object = 0}}});
    // The only code entry, so it has index 0, which is what RunLoop asks for and what InWorld
    // lists in the link's byteCode.
    w.AddCode({.name = "loop", .text = kLoop});
    return w;
}

// Boots the game (with the command line's options) and runs body.
template <typename Body>
void InWorld(benchmark::State& state, const std::vector<std::string>& commandLine, Body body) {
    support::TempSaveArea save;
    miniworld::MiniWorld world;
    // The link is global, so it is reset here and again after Stop to keep one benchmark's
    // settings out of the next.
    miniworld::g_Link = miniworld::Link{};
    miniworld::g_Link.byteCode = {0};
    miniworld::g_Link.globalCount = 1;
    if (!world.Boot(commandLine) || !world.Start(Game())) {
        state.SkipWithError("the game did not start");
        return;
    }
    g_Run.frameSync = false;
    Timing_SetClock(nullptr);
    body();
    world.Stop();
    miniworld::g_Link = miniworld::Link{};
}

void RunLoop(benchmark::State& state, bool debugging) {
    InWorld(state, {"quillrun"}, [&] {
        CCode* code = Code_NewByteCodeObject(0);
        CInstance self(0, 0, 0, 0, false);
        // The hook is process-wide: the old one is kept and put back after the loop, or later
        // benchmarks would run with this one.
        const VMDebugger saved = VM_Debugger();
        VMDebugger present;
        present.present = [] { return true; };
        if (debugging) VM_SetDebugger(present);
        for (auto _ : state) {
            RValue result;
            VM_Execute(code, &self, &self, &result);
            result.Free();
        }
        VM_SetDebugger(saved);
        delete code;
    });
}
void LoopFast(benchmark::State& state) { RunLoop(state, false); }
void LoopDebugging(benchmark::State& state) { RunLoop(state, true); }
BENCHMARK(LoopFast)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(LoopDebugging)->Unit(benchmark::kMillisecond)->Repetitions(3);

void FramesNoServer(benchmark::State& state) {
    InWorld(state, {"quillrun"}, [&] {
        for (auto _ : state) Run_Frame();
    });
}

// A client that logged in and then waits.
int LogIn(int32_t port, uint64_t token) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port and address go out in network byte order, while the login words below are sent in the
    // machine's own order.
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    // The 64-bit token is split with its low half first: 0x0000000100000002 becomes the words 2
    // and 1.
    const uint32_t login[4] = {static_cast<uint32_t>(token), static_cast<uint32_t>(token >> 32), 16, 0};
    if (send(fd, login, sizeof login, 0) != static_cast<ssize_t>(sizeof login)) return -1;
    return fd;
}

void FramesIdleClient(benchmark::State& state) {
    // Chosen before the boot because the server learns its port from the command line.
    const int32_t port = nettest::FreePort();
    InWorld(state, {"quillrun", "-debugger", std::to_string(port)}, [&] {
        const int fd = LogIn(port, Debug_View().token);
        // The server is polled at the end of a frame, so frames must run for the login to be seen.
        // The wait gives up after 100 frames with 1 ms between them.
        for (int i = 0; i < 100 && !Debug_IsConnected(); ++i) {
            Run_Frame();
            usleep(1000);
        }
        if (!Debug_IsConnected()) {
            state.SkipWithError("the client did not log in");
        } else {
            for (auto _ : state) Run_Frame();
        }
        // Closed only after the timed frames, so the client stays connected throughout them, and
        // before InWorld stops the game.
        if (fd >= 0) close(fd);
    });
}
BENCHMARK(FramesNoServer)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(FramesIdleClient)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    Timing_Init();
    return benchfigures::RunAndCompare(
        argc, argv,
        {{"byte-code loop in the debugging loop / fast loop", "LoopDebugging", "LoopFast", 1.5},
         {"frame with an idle debugger client / no server", "FramesIdleClient", "FramesNoServer", 1.5}});
}
