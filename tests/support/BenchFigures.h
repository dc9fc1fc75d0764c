// For benchmark programs whose figure is a ratio of two runs of the same
// program: runs the registered benchmarks with the console reporter, keeps
// the least CPU time per iteration of every benchmark (over repetitions), and
// then prints each ratio with its goal, "meets" or "MISSES". A ratio names
// two benchmarks by their names and arguments (e.g. "BM_Delete/100000",
// without the iteration or repetition settings the console adds), or two
// counters of benchmarks as "name:counter" (the smallest value over
// repetitions); one that did not run is reported as missing.
//
// On a shared machine two runs apart see different loads; a benchmark that
// times its figure and its baseline in alternation within one run, keeping
// the fastest of each in counters (MinTimer), gives the steadier ratio.
//
// The exit status is the benchmark library's: a figure that misses its goal
// is reported, not turned into a failure, since a loaded machine moves it.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchfigures {

struct Ratio {
    std::string what;       // printed as is
    std::string numerator;  // benchmark names
    std::string denominator;
    double limit;  // the goal: the ratio is at most this
};

class Recorder : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0 || r.error_occurred) continue;
            // CPU time: on a loaded machine the wall clock also counts the
            // time other programs held the processor.
            const double seconds = r.cpu_accumulated_time / static_cast<double>(r.iterations);
            // The name without the iteration and repetition settings, so
            // that a ratio names a benchmark the same way whatever they are.
            const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            Keep(name, seconds);
            for (const auto& [counterName, counter] : r.counters) Keep(name + ":" + counterName, counter.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best;  // CPU seconds per iteration, or a counter's value

  private:
    void Keep(const std::string& name, double value) {
        auto [it, fresh] = best.emplace(name, value);
        if (!fresh && value < it->second) it->second = value;
    }
};

// The fastest of many timings of one piece of work, in seconds.
class MinTimer {
  public:
    template <typename Work>
    void Time(Work&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < best) best = s;
    }
    double best = 1e30;
};

// Writes over a block larger than the caches, so that the work timed next
// finds its data in memory whatever its size: a figure that compares two
// sizes then shows how the work grows, not which of the two still fitted in
// a cache. Each call writes 96 MiB: give such benchmarks a fixed number of
// iterations.
inline void EvictCaches() {
    constexpr size_t kBytes = size_t{96} << 20;
    static std::vector<unsigned char> block(kBytes);
    for (size_t i = 0; i < kBytes; i += 64) block[i] = static_cast<unsigned char>(block[i] + 1);
    benchmark::DoNotOptimize(block.data());
}

// Returns what main returns. Each ratio line reads, for example:
// "step pass / pointer loop: 1.21 (goal <= 1.50) meets".
inline int RunAndCompare(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    std::printf("\n");
    for (const Ratio& r : ratios) {
        auto n = recorder.best.find(r.numerator), d = recorder.best.find(r.denominator);
        if (n == recorder.best.end() || d == recorder.best.end() || d->second <= 0) {
            std::printf("%s: not measured (%s / %s did not run)\n", r.what.c_str(), r.numerator.c_str(),
                        r.denominator.c_str());
            continue;
        }
        const double ratio = n->second / d->second;
        std::printf("%s: %.2f (goal <= %.2f) %s\n", r.what.c_str(), ratio, r.limit,
                    ratio <= r.limit ? "meets" : "MISSES");
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace benchfigures
