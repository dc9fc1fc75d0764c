// point_direction called by index through the bridge, beside the plain entry
// compiled scripts call and a bare atan2f loop; string_length through the
// bridge beside UTF8_Length on the same text. The ratios are what we track.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Math.h"

namespace {

RValue Real(double v) {
    RValue r;
    r.kind = KIND_REAL;
    r.val = v;
    return r;
}

int32_t Registered(const char* name) {
    if (g_BuiltinFunctionCount == 0) InitMathFunctions();
    int32_t id = -1;
    Code_Function_Find(name, &id);
    return id;
}

// Points that walk round the circle, so no branch of the direction is fixed.
constexpr int kPoints = 64;
float g_x[kPoints], g_y[kPoints];
[[maybe_unused]] const bool g_pointsMade = [] {
    for (int i = 0; i < kPoints; ++i) {
        g_x[i] = 10.0f * std::cos(i * 0.37f);
        g_y[i] = 10.0f * std::sin(i * 0.37f);
    }
    return true;
}();

void BM_PointDirection_Bridge(benchmark::State& state) {
    const int32_t id = Registered("point_direction");
    RValue x1 = Real(1.5), y1 = Real(-2.0), x2 = Real(0.0), y2 = Real(0.0);
    RValue* args[4] = {&x1, &y1, &x2, &y2};
    RValue result;
    int i = 0;
    for (auto _ : state) {
        // The caller changes its real arguments in place, as compiled code
        // stores a real into a value it holds.
        x2.val = g_x[i];
        y2.val = g_y[i];
        i = (i + 1) & (kPoints - 1);
        ZZCallBuiltin(nullptr, nullptr, &result, 4, id, args);
        benchmark::DoNotOptimize(result.val);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointDirection_Bridge);

void BM_PointDirection_Direct(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        const float d = Math_PointDirection(1.5f, -2.0f, g_x[i], g_y[i]);
        i = (i + 1) & (kPoints - 1);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointDirection_Direct);

// Baseline: the bare float arctangent of the same differences.
void BM_PointDirection_PlainAtan2f(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        const float d = std::atan2(g_y[i] + 2.0f, g_x[i] - 1.5f) * 57.29578f;
        i = (i + 1) & (kPoints - 1);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointDirection_PlainAtan2f);

std::string SampleText(int64_t n) {
    std::string text;
    while (static_cast<int64_t>(text.size()) < n) text += "h\xC3\xA9llo \xE2\x82\xAC ";
    return text;
}

void BM_StringLength_Bridge(benchmark::State& state) {
    const int32_t id = Registered("string_length");
    RValue text;
    ZZCreateString(&text, SampleText(state.range(0)).c_str());
    RValue* args[1] = {&text};
    RValue result;
    for (auto _ : state) {
        ZZCallBuiltin(nullptr, nullptr, &result, 1, id, args);
        benchmark::DoNotOptimize(result.val);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    text.Free();
}
BENCHMARK(BM_StringLength_Bridge)->Arg(16)->Arg(1024);

void BM_StringLength_UTF8Length(benchmark::State& state) {
    const std::string text = SampleText(state.range(0));
    const char* volatile p = text.c_str();
    for (auto _ : state) {
        const int32_t n = UTF8_Length(p);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringLength_UTF8Length)->Arg(16)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
