// The Array and String libraries beside plain C++ in one run: the default
// sort and a comparator sort of 10^5 numbers beside std::sort of the same
// values as texts and as numbers, and charCodeAt over every index of a 1 KB
// and a 64 KB String object beside std::u16string indexing. charCodeAt
// converts its this object and walks the text from the start on every call,
// so a walk over all indexes grows with the square of the length: the
// figures show that cost. After the usual table the program prints each
// layer figure as a ratio to its baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_ArrayLibrary.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Files/Javascript/Javascript_String.h"
#include "support/MiniWorld.h"

namespace {

// Runs library calls of the script engine and standard C++ over the same generated input. main
// starts one engine with the layer on, registers the instance names and only then runs the
// benchmarks, through a reporter that keeps each CPU time for the closing ratio table. The
// generators are fixed, so both sides of a pair see equal data. The sort benchmarks restore their
// input with the clock stopped, while the character walks only read and build their text once.
constexpr const char* kInstanceNames[] = {"prototype", "elements", "hp", "mana"};
constexpr int32_t kInstanceCount = 4;
constexpr int32_t kSortCount = 100000;

RValue Real(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

// The unsigned arithmetic wraps at 2^32 and the seed is fixed, so each call returns the same whole
// numbers from 0 to 999999. The first step gives 4382902823, which wraps to 87935527 and yields
// 935527.
std::vector<double> Numbers() {
    std::vector<double> v;
    uint32_t seed = 2024;
    for (int32_t i = 0; i < kSortCount; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v.push_back(static_cast<double>(seed % 1000000u));
    }
    return v;
}

// An array of the numbers, refilled before each sort.
ZZObjectBase* ArrayOf(const std::vector<double>& values) {
    std::vector<RValue> args;
    for (double d : values) args.push_back(Real(d));
    RValue a;
    F_JS_NewArray(a, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    return a.pObj;
}
// Writes straight into the element slots without a bounds check, so the array must have been built
// from at least as many values.
void Refill(ZZObjectBase* a, const std::vector<double>& values) {
    ZZObjectBase* e = JS_ElementsOf(a);
    for (size_t i = 0; i < values.size(); ++i) e->slots[i] = Real(values[i]);
}

// Comparator in the engine's native signature: 3 and 8 give -5, which puts 3 first. It reads val
// without looking at kind, so both arguments must be reals.
void Subtract(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = argc > 1 ? args[0].val - args[1].val : 0;
}

void SortWith(benchmark::State& state, bool comparator) {
    const std::vector<double> values = Numbers();
    ZZObjectBase* a = ArrayOf(values);
    RValue f;
    f.kind = KIND_OBJECT;
    f.pObj = JS_CreateCppFunction(Subtract, 2, false);
    for (auto _ : state) {
        // A sorted array would make every iteration after the first an easier job, so the numbers
        // go back in their generated order, off the clock.
        state.PauseTiming();
        Refill(a, values);
        state.ResumeTiming();
        RValue out;
        // With no arguments the sort uses its default text order, where 100 comes before 20; with
        // one it calls Subtract through the function object.
        F_JS_Array_sort(out, JS_AsSelf(a), JS_AsSelf(a), comparator ? 1 : 0, comparator ? &f : nullptr);
        benchmark::DoNotOptimize(out.pObj);
    }
}
void BM_JsSortDefault(benchmark::State& state) { SortWith(state, false); }
BENCHMARK(BM_JsSortDefault)->Unit(benchmark::kMillisecond);
void BM_JsSortComparator(benchmark::State& state) { SortWith(state, true); }
BENCHMARK(BM_JsSortComparator)->Unit(benchmark::kMillisecond);

void BM_StdSortTexts(benchmark::State& state) {
    std::vector<std::string> texts;
    // The cast drops the fraction: std::to_string of the double itself would give "935527.000000".
    // The conversion happens once, untimed, so the baseline pays only for sorting.
    for (double d : Numbers()) texts.push_back(std::to_string(static_cast<int64_t>(d)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> copy = texts;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdSortTexts)->Unit(benchmark::kMillisecond);

void BM_StdSortNumbers(benchmark::State& state) {
    const std::vector<double> values = Numbers();
    for (auto _ : state) {
        state.PauseTiming();
        // std::sort works in place too, so each iteration sorts a fresh copy.
        std::vector<double> copy = values;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdSortNumbers)->Unit(benchmark::kMillisecond);

// A text of n bytes: ASCII with a two-byte character every 16 bytes.
std::string TextOf(int32_t n) {
    // The first loop stops while two bytes still fit, so a two-byte character is never cut; the
    // second fills the last byte. For n = 1024 that makes 64 two-byte characters and 896 single
    // bytes, 960 characters in all.
    std::string s;
    while (static_cast<int32_t>(s.size()) + 2 <= n) s += s.size() % 16 == 0 ? "\xC3\xA9" : "x";
    while (static_cast<int32_t>(s.size()) < n) s += "y";
    return s;
}

void BM_JsCharCodeAtAll(benchmark::State& state) {
    const std::string text = TextOf(static_cast<int32_t>(state.range(0)));
    RValue s;
    ZZSetString(&s, text.c_str());
    RValue o;
    JS_String_Construct(o, nullptr, nullptr, 1, &s);
    s.Free();
    RValue length;
    JS_Get(o.pObj, &length, "length");
    // The argument is a size in bytes, so the number of calls comes from the object's own length,
    // read once before the timing.
    const auto n = static_cast<int32_t>(length.val);
    for (auto _ : state) {
        double sum = 0;
        for (int32_t i = 0; i < n; ++i) {
            RValue index = Real(i), out;
            F_JS_String_charCodeAt(out, JS_AsSelf(o.pObj), JS_AsSelf(o.pObj), 1, &index);
            sum += out.val;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_JsCharCodeAtAll)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_U16IndexAll(benchmark::State& state) {
    const std::string text = TextOf(static_cast<int32_t>(state.range(0)));
    std::u16string units;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xC3) {
            // Joins the two bytes of the one non-ASCII character TextOf writes: C3 gives 3 << 6 =
            // 0xC0, A9 gives 0x29, together 0xE9. The ++i steps over the second byte.
            units += static_cast<char16_t>(((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    for (auto _ : state) {
        double sum = 0;
        for (size_t i = 0; i < units.size(); ++i) sum += units[i];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_U16IndexAll)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond);

// Passes runs on to the console table and keeps their times by full name, argument included. Times
// are per iteration in the benchmark's own unit, so both sides of a pair must use the same one.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        static const char* const kPairs[][2] = {
            {"BM_JsSortDefault", "BM_StdSortTexts"},
            {"BM_JsSortComparator", "BM_StdSortNumbers"},
            {"BM_JsCharCodeAtAll/1024", "BM_U16IndexAll/1024"},
            {"BM_JsCharCodeAtAll/65536", "BM_U16IndexAll/65536"},
        };
        std::printf("\n%-26s %-22s %12s  (CPU time per run)\n", "layer", "baseline", "ratio");
        for (const auto& p : kPairs) {
            const auto a = times_.find(p[0]), b = times_.find(p[1]);
            // A filter on the command line can leave out one side of a pair; such a row is
            // skipped, as is a zero baseline. 12 ms over 4 ms prints 3.0.
            if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
            std::printf("%-26s %-22s %12.1f\n", p[0], p[1], a->second / b->second);
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The variable counts and the header flag have to be set before the engine starts.
    miniworld::g_Link.globalCount = kInstanceCount;
    miniworld::g_Link.instanceSlotCount = kInstanceCount;
    assetwriter::AssetWriter w;
    w.header().infoFlags |= 0x8000;
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::MiniWorld world;
    world.Boot();
    Console_SetQuiet(true);
    if (!world.Start(w) || !ScriptObjectLayerOn) {
        std::fprintf(stderr, "bench_javascript_array_string: the engine did not start with the layer on\n%s",
                     miniworld::g_Log.c_str());
        return 1;
    }
    Code_Variable_InitTables(kInstanceCount, kInstanceCount);
    // Each name gets its position as its slot, so "hp" is 2.
    for (int32_t i = 0; i < kInstanceCount; ++i) Code_Variable_Define(kInstanceNames[i], VARSCOPE_INSTANCE, i);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    world.Stop();
    return 0;
}
