// For benchmark programs whose figure is a ratio of two runs of the same
// program: runs the registered benchmarks with the console reporter, keeps
// the fastest time per iteration of every benchmark (over repetitions), and
// then prints each ratio with its goal, "meets" or "MISSES". A ratio names
// two benchmarks by their full names (as the console prints them, e.g.
// "BM_Delete/100000"), or two counters of benchmarks as "name:counter" (the
// smallest value over repetitions); one that did not run is reported as
// missing.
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
            const double seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
            Keep(r.run_name.str(), seconds);
            for (const auto& [name, counter] : r.counters) Keep(r.run_name.str() + ":" + name, counter.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best;  // seconds per iteration, or a counter's value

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
