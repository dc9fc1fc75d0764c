// The interpreter's speed, each figure beside what compiled code does with the same slots in the same run:
// - a counting loop (push.i, add, set and bf over a local and a global, 10^7 turns) in instructions per
//   second, beside the same loop as a C++ callable over the same two slots;
// - push.l, push.g and pop.v traffic in ns per instruction, beside the same slot reads and writes through
//   Variable_GetValue and Variable_SetValue;
// - calls per second of a recursive byte-code script, beside Script_Execute of a compiled one.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <utility>

#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "support/BenchFigures.h"
#include "support/MiniWorld.h"

namespace {

constexpr int32_t kTurns = 10000000;
constexpr int kLoopInstructions =
    13;                              // per turn: push.l push.i set bf, push.l push.i add pop, push.g push.i add pop, b
constexpr int kTrafficPairs = 2000;  // push.l + pop.v and push.g + pop.v, each pair twice per repetition
constexpr int32_t kDepth = 1000;     // the recursion's depth: kDepth + 1 calls a run

// The C++ callables of the game: code 2 is the compiled twin of the byte-code script of code 1.
void CountDown(CInstance* self, CInstance* other, RValue& result, int32_t, RValue** args) {
    const double n = args[0]->val;
    if (n <= 0) {
        result.Free();
        result.kind = KIND_REAL;
        result.val = 0;
        return;
    }
    RValue next;
    next.kind = KIND_REAL;
    next.val = n - 1;
    RValue inner;
    Script_Execute(1, self, other, 1, &inner, &next);
    result.Free();
    result.kind = KIND_REAL;
    result.val = inner.val + 1;
}
const std::array<ZZNameFunction, 3> kFunctions = {
    ZZNameFunction{"loop", nullptr}, ZZNameFunction{"scr_count_bc", nullptr}, ZZNameFunction{"scr_count", CountDown}};

std::string TrafficBody() {
    std::string text;
    for (int i = 0; i < kTrafficPairs / 2; ++i)
        text += "push.l.v local.a\npop.v.v local.b\npush.g.v global.g\npop.v.v global.h\n";
    return text + "exit.i";
}

struct World {
    World() {
        assetwriter::AssetWriter w;
        w.byteCode().globals = {"g", "h"};
        w.byteCode().instances = {"a", "b"};
        w.AddScript({.name = "scr_count_bc", .codeIndex = 1});
        w.AddScript({.name = "scr_count", .codeIndex = 2});
        const int32_t obj = w.AddObject({.name = "obj_bench"});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances.push_back({.object = obj});
        w.AddRoom(room);
        w.AddCode({.name = "loop", .text = R"(push.d 0
pop.v.d local.i
push.d 0
pop.v.d global.g
top:
push.l.v local.i
push.i 10000000
set.i.v 1
bf @out
push.l.v local.i
push.i.e 1
add.i.v
pop.v.v local.i
push.g.v global.g
push.i.e 2
add.i.v
pop.v.v global.g
b @top
out:
exit.i)"});
        w.AddCode({.name = "scr_count_bc", .text = R"(push.b.v builtin.argument0
push.d 0
set.d.v 2
bf @more
push.d 0
conv.d.v
ret.v
more:
push.b.v builtin.argument0
push.d 1
sub.d.v
call.i scr_count_bc 1
push.d 1
add.d.v
ret.v)"});
        w.AddCode({.name = "scr_count", .text = "exit.i"});
        w.AddCode({.name = "traffic", .text = TrafficBody()});
        miniworld::g_Link.functions = kFunctions.data();
        miniworld::g_Link.functionCount = static_cast<int32_t>(kFunctions.size());
        miniworld::g_Link.globalCount = 2;
        miniworld::g_Link.instanceSlotCount = 2;
        if (!world.Start(w.Build())) std::abort();
        for (int32_t id = INSTANCE_ID_BASE; id < INSTANCE_ID_BASE + 10 && self == nullptr; ++id)
            self = Instance_Find(id);
        loop = Code_NewByteCodeObject(0);
        traffic = Code_NewByteCodeObject(3);
        countDown = Code_NewByteCodeObject(1);
        if (self == nullptr || loop == nullptr || traffic == nullptr || countDown == nullptr) std::abort();
    }
    miniworld::MiniWorld world;
    CInstance* self = nullptr;
    CCode* loop = nullptr;
    CCode* traffic = nullptr;
    CCode* countDown = nullptr;
};
World& TheWorld() {
    static World* world = new World;  // stopped by the process's end
    return *world;
}

// ------------------------------------------------------------------------------------------ the loop

void BM_ByteCodeLoop(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        RValue result;
        VM_Execute(w.loop, w.self, w.self, &result);
        result.Free();
    }
    state.counters["instructions/s"] = benchmark::Counter(
        double{kTurns} * kLoopInstructions * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ByteCodeLoop)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

// What compiled code makes of the same loop: a locals object's slot and the global's, with the typed
// arithmetic of values.
[[gnu::noinline]] void CompiledLoop(ZZObjectBase* locals, RValue* global) {
    RValue* i = &locals->slots[0];
    RValue zero;
    zero.kind = KIND_REAL;
    *i = zero;
    *global = zero;
    while (i->val < kTurns) {
        *i = *i + 1;
        *global = *global + 2;
    }
}

void BM_CompiledLoop(benchmark::State& state) {
    TheWorld();
    ZZObjectBase* locals = ZZNewScopeObject(1);
    RValue* global = &g_pGlobal->slots[0];
    for (auto _ : state) {
        CompiledLoop(locals, global);
        benchmark::DoNotOptimize(global->val);
    }
    FreeObject(locals);
    state.counters["instructions/s"] = benchmark::Counter(
        double{kTurns} * kLoopInstructions * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompiledLoop)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

// ----------------------------------------------------------------------------------- slot traffic

void BM_ByteCodeSlotTraffic(benchmark::State& state) {
    World& w = TheWorld();
    // The local and the global hold values to copy.
    ZZObjectBase* locals = ZZNewScopeObject(2);
    locals->slots[0].kind = KIND_REAL;
    locals->slots[0].val = 1.5;
    g_pGlobal->slots[0].Free();
    g_pGlobal->slots[0].kind = KIND_REAL;
    g_pGlobal->slots[0].val = 2.5;
    for (auto _ : state) {
        RValue result;
        VM_Execute(w.traffic, w.self, w.self, &result, locals);
        result.Free();
    }
    FreeObject(locals);
    // Per instruction: 2 * kTrafficPairs of them a run (and one exit).
    state.counters["ns/instruction"] = benchmark::Counter(2.0 * kTrafficPairs * static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ByteCodeSlotTraffic)->Repetitions(3);

void BM_VariableSlotTraffic(benchmark::State& state) {
    World& w = TheWorld();
    const int32_t a = VARIABLE_USER_BASE + Code_Variable_FindInstance("a");
    const int32_t b = VARIABLE_USER_BASE + Code_Variable_FindInstance("b");
    RValue start;
    start.kind = KIND_REAL;
    start.val = 1.5;
    Variable_SetValue(w.self, a, ARRAY_INDEX_NONE, &start);
    for (auto _ : state) {
        for (int i = 0; i < kTrafficPairs; ++i) {
            RValue v;
            Variable_GetValue(w.self, a, ARRAY_INDEX_NONE, &v);
            Variable_SetValue(w.self, b, ARRAY_INDEX_NONE, &v);
            v.Free();
        }
    }
    // A get and a set stand for a push and a pop.
    state.counters["ns/instruction"] = benchmark::Counter(2.0 * kTrafficPairs * static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VariableSlotTraffic)->Repetitions(3);

// --------------------------------------------------------------------------------------- recursion

void BM_ByteCodeRecursion(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        RValue n;
        n.kind = KIND_REAL;
        n.val = kDepth;
        RValue result;
        VM_Execute(w.countDown, w.self, w.self, &result, nullptr, 1, &n);
        if (result.val != kDepth) state.SkipWithError("the byte-code recursion counted wrong");
        result.Free();
    }
    state.counters["calls/s"] =
        benchmark::Counter((kDepth + 1.0) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ByteCodeRecursion)->Repetitions(3);

void BM_CompiledRecursion(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        RValue n;
        n.kind = KIND_REAL;
        n.val = kDepth;
        RValue result;
        Script_Execute(1, w.self, w.self, 1, &result, &n);
        if (result.val != kDepth) state.SkipWithError("the compiled recursion counted wrong");
        result.Free();
    }
    state.counters["calls/s"] =
        benchmark::Counter((kDepth + 1.0) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompiledRecursion)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return benchfigures::RunAndCompare(
        argc, argv,
        {{"counting loop, byte code / compiled (10^7 turns)", "BM_ByteCodeLoop", "BM_CompiledLoop", 40.0},
         {"push.l, push.g, pop.v / Variable_GetValue and SetValue (per instruction)", "BM_ByteCodeSlotTraffic",
          "BM_VariableSlotTraffic", 4.0},
         {"recursive script calls, byte code / Script_Execute of compiled code", "BM_ByteCodeRecursion",
          "BM_CompiledRecursion", 10.0}});
}
