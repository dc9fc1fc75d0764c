// Room start with 1,000, 10,000 and 100,000 instances placed in the room, and
// a pass of pending depth changes over as many instances, each beside a
// baseline of the same item count in the same run: records allocated,
// stable-sorted by depth and linked into a list. The figure to watch is
// "per_item" (seconds per instance): it stays flat as the count grows when
// nothing is quadratic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

namespace {

constexpr int32_t kCounts[] = {1000, 10000, 100000};
constexpr int32_t kObjects = 3;  // depths 0, 10 and -10, so the list order depends on the sort

std::vector<uint8_t> g_block;

void FillLink(ZZLinkRecord* r) {
    r->block = g_block.data();
    r->blockLength = static_cast<uint32_t>(g_block.size());
    r->functionCount = 0;
    r->functions = nullptr;
}

// Room 0 is empty and starts the game; room 1 + k holds kCounts[k] instances
// of the three objects in turn.
void StartEngine() {
    assetwriter::AssetWriter w;
    for (int32_t o = 0; o < kObjects; ++o) {
        const int32_t depth = o == 0 ? 0 : (o == 1 ? 10 : -10);
        w.AddObject({.name = "obj_" + std::to_string(o), .depth = depth});
    }
    w.AddRoom({.name = "rm_empty", .speed = 60});
    for (int32_t count : kCounts) {
        assetwriter::Room room{.name = "rm_" + std::to_string(count), .speed = 60};
        room.instances.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            room.instances.push_back({.x = i % 640, .y = i / 640, .object = (i * 7) % kObjects});
        w.AddRoom(room);
    }
    g_block = w.Build();
    Runner_ResetForTests();
    Quillon_InstallRunnerHooks();
    Console_SetQuiet(true);  // keep the debug console off the benchmark output
    g_RunnerHooks.assetBlockLinked = true;
    g_RunnerLoadHooks.fillLinkRecord = FillLink;
    InitSubsystems();
    RunnerStartup();
    g_Run.frameSync = false;
}

void StopEngine() {
    Run_EndGame();
    Runner_EndOfRun();
    ShutdownSubsystems();
    Run_Free();
    g_Game = LoadedGame{};
    g_RunnerLoadHooks = RunnerLoadHooks{};
    Runner_ResetForTests();
}

int32_t RoomOf(int32_t count) {
    for (int32_t k = 0; k < 3; ++k)
        if (kCounts[k] == count) return 1 + k;
    return 0;
}

void PerItem(benchmark::State& state, int64_t items) {
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["per_item"] =
        benchmark::Counter(double(state.iterations() * items), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Entering a room that makes range(0) instances from its definition (their
// create events, of which there are none, included); leaving it is not timed.
void BM_RoomStart(benchmark::State& state) {
    StartEngine();
    const int32_t count = int32_t(state.range(0));
    const int32_t room = RoomOf(count);
    for (auto _ : state) {
        Run_GotoRoom(room);
        state.PauseTiming();
        if (Room_Current() == nullptr || Room_Current()->m_active.count != count) state.SkipWithError("room start failed");
        Run_GotoRoom(0);
        state.ResumeTiming();
    }
    PerItem(state, count);
    StopEngine();
}

// Every instance of the room changes its depth in one pass (as a depth
// setter queues it): the pending depth list is applied between passes.
void BM_PendingDepthChanges(benchmark::State& state) {
    StartEngine();
    const int32_t count = int32_t(state.range(0));
    Run_GotoRoom(RoomOf(count));
    std::vector<CInstance*> all;
    for (CInstance* p = Room_Current()->m_active.first; p != nullptr; p = p->next) all.push_back(p);
    int32_t round = 0;
    for (auto _ : state) {
        ++round;
        for (size_t i = 0; i < all.size(); ++i) {
            CInstance* p = all[i];
            p->depth = float(int32_t((i * 7 + size_t(round)) % 3) * 10 - 10);
            Instance_AddPendingDepthChange(p);
        }
        UpdateActiveLists();
    }
    PerItem(state, count);
    StopEngine();
}

// The baseline: records of an instance's size allocated one by one, sorted
// by depth (stable) and linked, then freed untimed.
struct Record {
    Record* next;
    Record* previous;
    float depth;
    char rest[sizeof(CInstance) - 2 * sizeof(void*) - sizeof(float)];
};

void BM_Baseline_AllocSortLink(benchmark::State& state) {
    const int32_t count = int32_t(state.range(0));
    std::vector<Record*> records;
    records.reserve(size_t(count));
    for (auto _ : state) {
        for (int32_t i = 0; i < count; ++i) {
            auto* r = new Record();
            const int32_t o = (i * 7) % kObjects;
            r->depth = o == 0 ? 0.0f : (o == 1 ? 10.0f : -10.0f);
            records.push_back(r);
        }
        std::stable_sort(records.begin(), records.end(), [](const Record* a, const Record* b) { return a->depth < b->depth; });
        Record* previous = nullptr;
        for (Record* r : records) {
            r->previous = previous;
            r->next = nullptr;
            if (previous != nullptr) previous->next = r;
            previous = r;
        }
        benchmark::DoNotOptimize(previous);
        state.PauseTiming();
        for (Record* r : records) delete r;
        records.clear();
        state.ResumeTiming();
    }
    PerItem(state, count);
}

void Counts(benchmark::internal::Benchmark* b) {
    for (int32_t c : kCounts) b->Arg(c);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RoomStart)->Apply(Counts);
BENCHMARK(BM_PendingDepthChanges)->Apply(Counts);
BENCHMARK(BM_Baseline_AllocSortLink)->Apply(Counts);

}  // namespace

BENCHMARK_MAIN();
