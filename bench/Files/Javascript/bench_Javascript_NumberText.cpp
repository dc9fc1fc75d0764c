// Number text of the script object layer beside the C library in the same
// run: JS_ToString of doubles beside std::to_chars (shortest) and
// snprintf("%.17g"), and JS_ToNumber of number texts beside strtod. After the
// usual table the program prints each figure in operations per second with
// the ratio to its baselines.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/Code_Value.h"
#include "Files/Javascript/Javascript_Number.h"

namespace {

// Feeds one fixed list of doubles, and the texts printed from them, to the layer's conversions and
// to their C and C++ counterparts, one value per iteration. Both lists are built on first use,
// before a timed loop starts, and are then shared by the benchmarks. The count must stay a power
// of two, because the loops wrap with & (kCount - 1): index 4096 & 4095 is 0 again. The reporter
// turns the measured times into rates, and main prints them after the last run.
constexpr int kCount = 4096;

// Doubles of every magnitude (random bit patterns, the finite ones) and a
// share of short decimals such as scripts hold.
const std::vector<double>& Doubles() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        uint64_t state = 0x1234567;
        while (static_cast<int>(v.size()) < kCount) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            double d;
            // The top four bits split the draws about evenly. States below 8 there become decimals
            // from 0.00 to 999.99: 1234567 % 100000 / 100 is 345.67. The others have the top bit
            // set, so the doubles copied from their bits are negative.
            if ((state >> 60) < 8) {
                d = static_cast<double>(static_cast<int64_t>(state >> 40) % 100000) / 100.0;
            } else {
                std::memcpy(&d, &state, 8);
            }
            // NaN fails d == d, and an infinity fails d - d == 0 because the difference is NaN.
            // Rejected draws are replaced, so the list ends with exactly kCount values.
            if (d == d && d - d == 0) v.push_back(d);
        }
        return v;
    }();
    return values;
}

const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        char buffer[64];
        for (double d : Doubles()) {
            // Seventeen significant digits are enough to read the same double back, so 0.1 becomes
            // 0.10000000000000001. The longest such text has 24 characters and fits the buffer.
            std::snprintf(buffer, sizeof buffer, "%.17g", d);
            t.emplace_back(buffer);
        }
        return t;
    }();
    return texts;
}

void BM_JsToStringOfDoubles(benchmark::State& state) {
    const std::vector<double>& values = Doubles();
    RValue in;
    in.kind = KIND_REAL;
    size_t i = 0;
    for (auto _ : state) {
        in.val = values[i++ & (kCount - 1)];
        RValue out;
        JS_ToString(&out, &in);
        benchmark::DoNotOptimize(out.pString);
        // Freeing the result is part of the timed work; the baselines write into a stack buffer
        // and have nothing to release.
        out.Free();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_JsToStringOfDoubles);

void BM_ToCharsShortest(benchmark::State& state) {
    const std::vector<double>& values = Doubles();
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, values[i++ & (kCount - 1)]);
        benchmark::DoNotOptimize(r.ptr);
        // Makes the compiler treat the buffer as read, so the digits really get written.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ToCharsShortest);

void BM_SnprintfSeventeenDigits(benchmark::State& state) {
    const std::vector<double>& values = Doubles();
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.17g", values[i++ & (kCount - 1)]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SnprintfSeventeenDigits);

void BM_JsToNumberOfTexts(benchmark::State& state) {
    std::vector<RValue> texts(kCount);
    // The string values are made before the loop and freed after it, so only the conversion is
    // timed.
    for (int i = 0; i < kCount; ++i) ZZSetString(&texts[i], Texts()[i].c_str());
    size_t i = 0;
    RValue out;
    for (auto _ : state) {
        JS_ToNumber(&out, &texts[i++ & (kCount - 1)]);
        benchmark::DoNotOptimize(out.val);
    }
    for (RValue& t : texts) t.Free();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_JsToNumberOfTexts);

void BM_Strtod(benchmark::State& state) {
    const std::vector<std::string>& texts = Texts();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(std::strtod(texts[i++ & (kCount - 1)].c_str(), nullptr));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Strtod);

class RateReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // The accumulated time is the total in seconds, whatever unit the table shows: 1000000
            // iterations in 0.05 s give 20000000 per second. Runs without iterations are left out.
            if (r.iterations > 0) rates_[r.benchmark_name()] = r.iterations / r.cpu_accumulated_time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Print() const {
        static const char* const kRows[][2] = {
            {"BM_JsToStringOfDoubles", "BM_ToCharsShortest"},
            {"BM_JsToStringOfDoubles", "BM_SnprintfSeventeenDigits"},
            {"BM_JsToNumberOfTexts", "BM_Strtod"},
        };
        std::printf("\n%-26s %14s   %-28s %14s %8s\n", "layer", "per second", "baseline", "per second", "ratio");
        for (const auto& row : kRows) {
            const auto a = rates_.find(row[0]), b = rates_.find(row[1]);
            if (a == rates_.end() || b == rates_.end() || a->second <= 0) continue;
            // The ratio is baseline rate over layer rate, so 20000000 against 5000000 prints 4.00:
            // the layer takes four times as long.
            std::printf("%-26s %14.0f   %-28s %14.0f %8.2f\n", row[0], a->second, row[1], b->second,
                        b->second / a->second);
        }
    }

  private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Print();
    return 0;
}
