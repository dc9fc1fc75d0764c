// Steps per second of IO_Update with input recording on (to a file on tmpfs)
// beside the same steps with it off, in one run: the ratio is the cost of the
// unbuffered 3,034-byte write and flush a step.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Files/Base/RunSettings.h"
#include "Files/IO/IO_Main.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/test/WindowFake.h"
#include "support/MiniWorld.h"

namespace {

void Steps(benchmark::State& state) {
    const bool record = state.range(0) != 0;
    const std::string file = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/quill-bench-") +
                             std::to_string(getpid()) + ".rec";
    miniworld::MiniWorld world;
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    assetwriter::AssetWriter w;
    w.AddRoom(miniworld::EmptyRoom());
    world.Boot();
    g_CommandLineOptions.inputRecording = record;
    g_CommandLineOptions.recordFile = file;
    if (!world.Start(w)) state.SkipWithError("the world did not start");
    int64_t n = 0;
    for (auto _ : state) {
        // Some input every step: a key changing and a character typed.
        WindowFake_PushMessage(WM_KEYDOWN + static_cast<uint32_t>(n & 1), 'A', 1);
        WindowFake_PushMessage(WM_CHAR, 'a' + static_cast<uint32_t>(n % 26), 1);
        Window_PumpMessages();
        IO_Update();
        ++n;
    }
    world.Stop();
    g_CommandLineOptions.inputRecording = false;
    g_CommandLineOptions.recordFile.clear();
    std::remove(file.c_str());
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
    state.SetLabel(record ? "-record on (tmpfs)" : "-record off (baseline)");
}
BENCHMARK(Steps)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
