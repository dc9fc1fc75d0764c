// CRC-32 throughput beside zlib's crc32 over the same buffers, and the script
// generator's draws per second beside std::mt19937 (a plain library baseline).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Base/Digest.h"

namespace {

// Measures the checksum and random number routines, with a library routine as the yardstick for
// the buffer and generator figures. Both buffer checksums rebuild their input from the same fixed
// generator seed, so at a given size they hash identical bytes, and they report bytes per second.
// The string and generator cases report items instead, one per iteration.
std::vector<uint8_t> Buffer(size_t n) {
    std::vector<uint8_t> b(n);
    std::mt19937 gen(1);
    for (auto& x : b) x = uint8_t(gen());
    return b;
}

void BM_CRC32_Bytes(benchmark::State& state) {
    // Called ahead of the timed loop, so its cost stays out of the throughput.
    CRC32_InitTable();
    auto b = Buffer(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(CRC32_Bytes(b.data(), int64_t(b.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Zlib_crc32(benchmark::State& state) {
    auto b = Buffer(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, b.data(), uInt(b.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_CRC32_String(benchmark::State& state) {
    const char* name = "global.player_score_multiplier";
    for (auto _ : state) {
        // Makes the compiler assume the pointer may have changed, so it cannot hash the literal
        // once and reuse that result in later iterations.
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(CRC32_String(name));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_Random_Next(benchmark::State& state) {
    Random_SetSeed(0);
    for (auto _ : state) benchmark::DoNotOptimize(Random_Next());
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_Mt19937(benchmark::State& state) {
    std::mt19937 gen(0);
    for (auto _ : state) benchmark::DoNotOptimize(gen());
    state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(BM_CRC32_Bytes)->Arg(32)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Zlib_crc32)->Arg(32)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_CRC32_String);
BENCHMARK(BM_Random_Next);
BENCHMARK(BM_Mt19937);

BENCHMARK_MAIN();
