// The script object layer's hot paths beside plain C++ in the same run:
// JS_Get and JS_Put of a named property on objects of 10 and 1,000
// properties and through prototype chains 1 and 8 deep, and of a slot name,
// beside std::unordered_map<std::string, RValue>; element reads and writes
// beside std::vector<RValue>; JS_Call of a native beside calling it
// directly. The engine runs booted as the program boots it, with the layer
// on. After the usual table the program prints each layer figure as a ratio
// to its baseline: the ratios are what we track.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"
#include "support/MiniWorld.h"

namespace {

// Measures property access, element access and native calls in the engine, each paired with a
// plain C++ loop shaped like it. Helpers build objects and maps with the same names and values
// before timing starts, so the loops repeat one operation on data that no longer grows. main
// starts the engine and defines the instance names first; without those names "hp" would not be
// registered as a slot. The reporter then divides each layer time by that of its partner.
constexpr const char* kInstanceNames[] = {"prototype", "elements", "hp", "mana"};
constexpr int32_t kInstanceCount = 4;

RValue Real(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

std::string Name(int i) { return "prop" + std::to_string(i); }

// An object with n named properties prop0 ... prop(n-1) holding their number.
ZZObjectBase* ObjectOf(int n) {
    ZZObjectBase* o = JS_NewPlainObject();
    for (int i = 0; i < n; ++i) {
        const RValue v = Real(i);
        // Each number is stored under its own name, so ObjectOf(10) maps "prop3" to 3, just as
        // MapOf does.
        JS_Put(o, &v, Name(i).c_str(), false);
    }
    return o;
}

// An object whose property "deep" sits depth prototypes up; each level holds
// ten other properties.
ZZObjectBase* ChainOf(int depth) {
    ZZObjectBase* top = ObjectOf(10);
    const RValue v = Real(1);
    JS_Put(top, &v, "deep", false);
    for (int d = 0; d < depth; ++d) {
        ZZObjectBase* o = ObjectOf(10);
        // Links the new object to the one built before it and then makes it the head. ChainOf(8)
        // returns the last of eight such objects, and a search for "deep" passes all eight before
        // it reaches the ninth, which holds it.
        o->AddObject(JS_InternalName(JS_Internal::Prototype), top, 0);
        top = o;
    }
    return top;
}

std::unordered_map<std::string, RValue> MapOf(int n) {
    std::unordered_map<std::string, RValue> m;
    for (int i = 0; i < n; ++i) m[Name(i)] = Real(i);
    return m;
}

// ------------------------------------------------------------- named

void BM_JsGetNamed(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZZObjectBase* o = ObjectOf(n);
    // Takes a name from the middle, prop5 of 10 or prop500 of 1000. It is built once, so the loop
    // doesn't pay for making the string.
    const std::string name = Name(n / 2);
    RValue out;
    for (auto _ : state) {
        JS_Get(o, &out, name.c_str());
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(BM_JsGetNamed)->Arg(10)->Arg(1000);

void BM_MapGetNamed(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto m = MapOf(n);
    const std::string name = Name(n / 2);
    for (auto _ : state) {
        // The result of find is used unchecked, which holds because n / 2 is below n for both
        // arguments and the name is therefore in the map.
        const RValue& v = m.find(name)->second;
        benchmark::DoNotOptimize(v.val);
    }
}
BENCHMARK(BM_MapGetNamed)->Arg(10)->Arg(1000);

// The property already exists, so every put replaces a value and the object keeps its size. The
// number changes each time, so no two puts in a row store the same value.
void BM_JsPutNamed(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZZObjectBase* o = ObjectOf(n);
    const std::string name = Name(n / 2);
    RValue v = Real(0);
    for (auto _ : state) {
        v.val += 1;
        JS_Put(o, &v, name.c_str(), false);
    }
}
BENCHMARK(BM_JsPutNamed)->Arg(10)->Arg(1000);

void BM_MapPutNamed(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto m = MapOf(n);
    const std::string name = Name(n / 2);
    RValue v = Real(0);
    for (auto _ : state) {
        v.val += 1;
        m.find(name)->second = v;
        // Without this the compiler could drop or merge stores that nothing reads.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MapPutNamed)->Arg(10)->Arg(1000);

void BM_JsGetPrototype(benchmark::State& state) {
    ZZObjectBase* o = ChainOf(static_cast<int>(state.range(0)));
    RValue out;
    for (auto _ : state) {
        JS_Get(o, &out, "deep");
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(BM_JsGetPrototype)->Arg(1)->Arg(8);

// Baseline: one map per level, searched in turn.
void BM_MapGetPrototype(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    // Depth d needs d + 1 maps, with "deep" only in the last: at depth 8 the search misses in
    // eight maps and hits in the ninth, like the object chain. That last map also guarantees that
    // found is set when it is read.
    std::vector<std::unordered_map<std::string, RValue>> levels(depth + 1, MapOf(10));
    levels.back()["deep"] = Real(1);
    const std::string name = "deep";
    for (auto _ : state) {
        const RValue* found = nullptr;
        for (const auto& level : levels) {
            const auto it = level.find(name);
            if (it != level.end()) {
                found = &it->second;
                break;
            }
        }
        benchmark::DoNotOptimize(found->val);
    }
}
BENCHMARK(BM_MapGetPrototype)->Arg(1)->Arg(8);

// Differs from BM_JsGetNamed in the name alone: main registers "hp" as instance variable 2, while
// the propN names are never registered.
void BM_JsGetSlot(benchmark::State& state) {
    ZZObjectBase* o = ObjectOf(10);
    const RValue v = Real(3);
    JS_Put(o, &v, "hp", false);
    RValue out;
    for (auto _ : state) {
        JS_Get(o, &out, "hp");
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(BM_JsGetSlot);

// The map has no notion of a slot, so here "hp" is just an eleventh key beside the ten propN ones.
void BM_MapGetSlot(benchmark::State& state) {
    auto m = MapOf(10);
    m["hp"] = Real(3);
    const std::string name = "hp";
    for (auto _ : state) benchmark::DoNotOptimize(m.find(name)->second.val);
}
BENCHMARK(BM_MapGetSlot);

// The first put happens before the loop, so the timed ones replace a value that is already there.
void BM_JsPutSlot(benchmark::State& state) {
    ZZObjectBase* o = ObjectOf(10);
    RValue v = Real(3);
    JS_Put(o, &v, "hp", false);
    for (auto _ : state) {
        v.val += 1;
        JS_Put(o, &v, "hp", false);
    }
}
BENCHMARK(BM_JsPutSlot);

void BM_MapPutSlot(benchmark::State& state) {
    auto m = MapOf(10);
    m["hp"] = Real(3);
    RValue v = Real(3);
    const std::string name = "hp";
    for (auto _ : state) {
        v.val += 1;
        m.find(name)->second = v;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MapPutSlot);

// ----------------------------------------------------------- elements

constexpr int32_t kElements = 1024;

// Assembles a script array by hand: a plain object tagged with the class "Array", plus a separate
// element object that holds the values 0 to n - 1. The element object starts empty and is filled
// in index order.
ZZObjectBase* ArrayOf(int32_t n) {
    ZZObjectBase* a = JS_NewPlainObject();
    a->AddString(JS_InternalName(JS_Internal::Class), "Array", 0);
    ZZObjectBase* e = JS_NewElementObject(0, KIND_UNSET);
    for (int32_t i = 0; i < n; ++i) {
        const RValue v = Real(i);
        JS_Elements_SetAt(e, i, &v);
    }
    // The reserved slots must exist before the element slot is written on the next lines.
    JS_EnsureReservedSlots(a);
    a->slots[JS_SLOT_ELEMENTS].pObj = e;
    // Pointer and kind belong together: the slot counts as an object reference only once its kind
    // says so.
    a->slots[JS_SLOT_ELEMENTS].kind = KIND_OBJECT;
    return a;
}

// Reads through the array value with a number as key, so finding the element object and turning
// the key into an index are part of the cost.
void BM_JsElementRead(benchmark::State& state) {
    RValue array;
    array.pObj = ArrayOf(kElements);
    array.kind = KIND_OBJECT;
    RValue key = Real(0), out;
    int32_t i = 0;
    for (auto _ : state) {
        key.val = i;
        JS_Array_GetIndexed(&array, &key, &out);
        benchmark::DoNotOptimize(out.val);
        // Wraps without a branch: 1023 + 1 = 1024, and 1024 & 1023 is 0. This needs kElements to
        // be a power of two.
        i = (i + 1) & (kElements - 1);
    }
}
BENCHMARK(BM_JsElementRead);

void BM_VectorElementRead(benchmark::State& state) {
    std::vector<RValue> v(kElements, Real(1));
    RValue out;
    int32_t i = 0;
    for (auto _ : state) {
        // Copies the whole RValue, since the layer's read fills an RValue as well.
        out = v[i];
        benchmark::DoNotOptimize(out.val);
        i = (i + 1) & (kElements - 1);
    }
}
BENCHMARK(BM_VectorElementRead);

void BM_JsElementWrite(benchmark::State& state) {
    // Fetches the element object once, outside the loop, so the timed call is JS_Elements_SetAt
    // alone and not the way through the array. The index stays below kElements, so existing
    // elements are replaced and nothing grows.
    ZZObjectBase* e = JS_ElementsOf(ArrayOf(kElements));
    RValue v = Real(0);
    int32_t i = 0;
    for (auto _ : state) {
        v.val = i;
        JS_Elements_SetAt(e, i, &v);
        i = (i + 1) & (kElements - 1);
    }
}
BENCHMARK(BM_JsElementWrite);

void BM_VectorElementWrite(benchmark::State& state) {
    std::vector<RValue> vec(kElements, Real(1));
    RValue v = Real(0);
    int32_t i = 0;
    for (auto _ : state) {
        v.val = i;
        vec[i] = v;
        benchmark::ClobberMemory();
        i = (i + 1) & (kElements - 1);
    }
}
BENCHMARK(BM_VectorElementWrite);

// ---------------------------------------------------------------- calls

[[gnu::noinline]] void AddOne(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // Kept out of line so that the direct baseline makes a real call too. Without arguments the
    // result is 0; otherwise the first is read as a real, and 1 gives 2.
    result.kind = KIND_REAL;
    result.val = argc > 0 ? args[0].val + 1 : 0;
}

void BM_JsCallNative(benchmark::State& state) {
    // The function object and the receiver are made once, so the loop times only the call.
    ZZObjectBase* f = JS_CreateCppFunction(AddOne, 1, false);
    ZZObjectBase* self = JS_NewPlainObject();
    RValue arg = Real(1), out;
    for (auto _ : state) {
        JS_Call(self, &out, f, 1, &arg);
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(BM_JsCallNative);

void BM_DirectCallNative(benchmark::State& state) {
    ZZObjectBase* self = JS_NewPlainObject();
    // A volatile pointer is loaded again on every iteration, so the compiler can't tell which
    // function it calls and fold the work away.
    BuiltinProc volatile fn = AddOne;
    RValue arg = Real(1), out;
    for (auto _ : state) {
        fn(out, JS_AsSelf(self), JS_AsSelf(self), 1, &arg);
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(BM_DirectCallNative);

// ------------------------------------------------------------ ratios

// Keeps each run's time per iteration for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // CPU time: the machine may be shared, and the ratio is about the work.
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Call it after the benchmarks have run, since it reads the times that ReportRuns stored. The
    // keys must match the registered names with their arguments, such as "BM_JsGetNamed/10"; a
    // pair with a wrong or filtered-out name is silently skipped.
    void PrintRatios() const {
        static const char* const kPairs[][2] = {
            {"BM_JsGetNamed/10", "BM_MapGetNamed/10"},
            {"BM_JsGetNamed/1000", "BM_MapGetNamed/1000"},
            {"BM_JsPutNamed/10", "BM_MapPutNamed/10"},
            {"BM_JsPutNamed/1000", "BM_MapPutNamed/1000"},
            {"BM_JsGetPrototype/1", "BM_MapGetPrototype/1"},
            {"BM_JsGetPrototype/8", "BM_MapGetPrototype/8"},
            {"BM_JsGetSlot", "BM_MapGetSlot"},
            {"BM_JsPutSlot", "BM_MapPutSlot"},
            {"BM_JsElementRead", "BM_VectorElementRead"},
            {"BM_JsElementWrite", "BM_VectorElementWrite"},
            {"BM_JsCallNative", "BM_DirectCallNative"},
        };
        std::printf("\n%-24s %-24s %10s  (CPU time per operation)\n", "layer", "baseline", "ratio");
        for (const auto& p : kPairs) {
            const auto a = times_.find(p[0]), b = times_.find(p[1]);
            if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
            // Layer time over baseline time: 60 ns against 20 ns prints 3.0, and a value below 1
            // means that the layer was faster.
            std::printf("%-24s %-24s %10.1f\n", p[0], p[1], a->second / b->second);
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Variable counts and the layer flag are read from here and from the header at start-up, so
    // they are set before Start.
    miniworld::g_Link.globalCount = kInstanceCount;
    miniworld::g_Link.instanceSlotCount = kInstanceCount;
    assetwriter::AssetWriter w;
    w.header().infoFlags |= 0x8000;
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::MiniWorld world;
    world.Boot();
    Console_SetQuiet(true);  // the start-up log stays off the benchmark output
    // Start can succeed with the layer off, so both are checked: the layer figures would mean
    // nothing without it.
    if (!world.Start(w) || !ScriptObjectLayerOn) {
        std::fprintf(stderr, "bench_javascript_property: the engine did not start with the layer on\n%s",
                     miniworld::g_Log.c_str());
        return 1;
    }
    // The names of a game compiled for the layer: "hp" is a slot.
    Code_Variable_InitTables(kInstanceCount, kInstanceCount);
    // The position in the list becomes the slot number: "prototype" 0, "elements" 1, "hp" 2,
    // "mana" 3. The tables have to be set up first.
    for (int32_t i = 0; i < kInstanceCount; ++i) Code_Variable_Define(kInstanceNames[i], VARSCOPE_INSTANCE, i);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    // The engine stays up until the last benchmark is done, because the layer runs use its
    // objects.
    world.Stop();
    return 0;
}
