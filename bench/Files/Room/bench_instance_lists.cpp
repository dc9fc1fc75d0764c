// How the room's and the objects' instance lists grow with their size, each
// figure the ratio of two sizes in one run (10x apart): deleting every
// instance of a room (destroyed, then removed between passes), changing the
// object of every instance in one step, and building the event lists and
// collision pairs of a game's objects. Goals: at most 12x the time for 10x
// the items (linear with room for noise), and at most 16x for the pairs
// (10 x log(2000) / log(200), with the same room). Beside them, reading
// instance_id[n] for every n, at most 12x for 10x the instances (a walk from
// the head per read would make it 100x). The timed work starts from memory
// (benchfigures::EvictCaches), so that the two sizes differ in how much work
// they do, not in which one fitted in a cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Command.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/BenchFigures.h"
#include "support/MiniWorld.h"

namespace {

enum : int32_t { kObjA = 0, kObjB = 1 };
constexpr int32_t kLayerInstance = 100001;

miniworld::MiniWorld g_world;

// Runs f with standard output sent to /dev/null: the start-up and shutdown
// log on the debug console, which prints there, stays off the figures.
template <typename F>
auto Quietly(F f) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    auto result = f();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
    return result;
}

void Stop() {
    Quietly([] {
        g_world.Stop();
        return true;
    });
}

// Starts the game afresh.
void Start(const assetwriter::AssetWriter& w) {
    Stop();
    if (!Quietly([&] { return g_world.Start(w); })) {
        std::fprintf(stderr, "the benchmark game did not start:\n%s", miniworld::g_Log.c_str());
        std::exit(1);
    }
}

// A game of two plain objects and a room with one instance layer, which
// every instance made joins (as in the game's rooms); the layer is built
// because it lists the room's one instance of its own.
void StartRoomWorld() {
    miniworld::g_Link = miniworld::Link{};
    assetwriter::AssetWriter w;
    w.AddObject({.name = "obj_a"});
    w.AddObject({.name = "obj_b", .depth = -5});
    assetwriter::Room room = miniworld::EmptyRoom("rm_lists");
    room.instances = {{.object = kObjB, .id = kLayerInstance}};
    room.layers = {{.id = 1, .kind = assetwriter::RoomLayer::kInstances, .instanceIds = {kLayerInstance}}};
    w.AddRoom(room);
    Start(w);
}

std::vector<CInstance*> Fill(int32_t n) {
    std::vector<CInstance*> made;
    made.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) made.push_back(Room_Current()->AddInstance(float(i % 640), float(i / 640), kObjA));
    return made;
}

// Every instance destroyed in a pass, then removed between passes. The
// instances stand at 97 depths, so the room's list, which the removal walks,
// is not in the order they were made (nor in the order of their ids): as in a
// game, what was made in one order goes in another.
void BM_DeleteAll(benchmark::State& state) {
    StartRoomWorld();
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CInstance*> all = Fill(n);
        for (size_t i = 0; i < all.size(); ++i) {
            all[i]->depth = -float(i % 97);
            Instance_AddPendingDepthChange(all[i]);
        }
        UpdateActiveLists();
        benchfigures::EvictCaches();
        state.ResumeTiming();
        for (CInstance* p : all) Command_DestroyInstance(p);
        Room_Current()->RemoveDestroyed();
    }
    if (Room_Current()->m_active.count != 1 || Layers_First() == nullptr || Layers_First()->m_count != 1)
        state.SkipWithError("instances left");
    Stop();
}

// instance_change of every instance in one step, applied between passes.
// The instances stay the same from one iteration to the next, so each
// starts from memory as the deletions do.
void BM_ChangeAll(benchmark::State& state) {
    StartRoomWorld();
    const int32_t n = int32_t(state.range(0));
    std::vector<CInstance*> all = Fill(n);
    int32_t into = kObjB;
    for (auto _ : state) {
        state.PauseTiming();
        benchfigures::EvictCaches();
        state.ResumeTiming();
        for (CInstance* p : all) Command_ChangeInstance(p, into, false);
        UpdateActiveLists();
        into = into == kObjB ? kObjA : kObjB;
    }
    Stop();
}

// for (n = 0; n < instance_count; n++) instance_id[n], from memory.
void BM_InstanceIdLoop(benchmark::State& state) {
    StartRoomWorld();
    const int32_t n = int32_t(state.range(0));
    Fill(n);
    const int32_t variable = Variable_BuiltIn_Find("instance_id");
    RValue out;
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchfigures::EvictCaches();
        state.ResumeTiming();
        for (int32_t k = 0; k < n; ++k) {
            Variable_GetValue(nullptr, variable, k, &out);
            sum += out.val;
        }
    }
    benchmark::DoNotOptimize(sum);
    out.Free();
    Stop();
}

// The event lists and the collision pairs of n objects as the game start
// builds them: families of ten (a parent and nine children), each object
// with a collision event against a random object and a step event.
void BM_BuildPairs(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    miniworld::g_Link = miniworld::Link{};
    std::mt19937 random(39);
    assetwriter::AssetWriter w;
    for (int32_t i = 0; i < n; ++i) {
        assetwriter::Object o{.name = "obj" + std::to_string(i), .parent = i % 10 == 0 ? -1 : i - i % 10};
        o.events.push_back({.type = 4, .subtype = int32_t(random() % uint32_t(n)), .codeIndex = 0});
        o.events.push_back({.type = 3, .subtype = 0, .codeIndex = 0});
        w.AddObject(o);
    }
    w.AddRoom(miniworld::EmptyRoom("rm_pairs"));
    Start(w);
    int32_t pairs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchfigures::EvictCaches();
        state.ResumeTiming();
        ObjectLists_Build();
        ObjectLists_Pairs(&pairs);
    }
    state.counters["pairs"] = pairs;
    Stop();
}

// Every timed iteration starts from memory, which takes a while to arrange:
// a fixed count of them, and the best of three such runs.
#define QUILL_COLD(name) BENCHMARK(name)->Iterations(10)->Repetitions(3)->Unit(benchmark::kMillisecond)
QUILL_COLD(BM_DeleteAll)->Arg(10000)->Arg(100000);
QUILL_COLD(BM_ChangeAll)->Arg(1000)->Arg(10000);
QUILL_COLD(BM_InstanceIdLoop)->Arg(1000)->Arg(10000)->Arg(100000);
QUILL_COLD(BM_BuildPairs)->Arg(200)->Arg(2000);

}  // namespace

int main(int argc, char** argv) {
    return benchfigures::RunAndCompare(
        argc, argv,
        {{"delete 100,000 / 10,000 instances", "BM_DeleteAll/100000", "BM_DeleteAll/10000", 12.0},
         {"change the object of 10,000 / 1,000 instances", "BM_ChangeAll/10000", "BM_ChangeAll/1000", 12.0},
         {"instance_id[0 .. n) for 100,000 / 10,000 instances", "BM_InstanceIdLoop/100000", "BM_InstanceIdLoop/10000",
          12.0},
         {"collision pairs of 2,000 / 200 objects", "BM_BuildPairs/2000", "BM_BuildPairs/200", 16.0}});
}
