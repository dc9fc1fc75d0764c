// Typed buffer writes and reads per second for u8, s32 and f64, beside memcpy
// of the same bytes in the same run; the ratio is the figure to watch.
// Each iteration moves kValues values through a fixed buffer from offset 0.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Files/Buffer/IBuffer.h"

namespace {

constexpr int32_t kValues = 4096;

void SetItems(benchmark::State& state, int32_t bytesPerValue) {
    state.SetItemsProcessed(state.iterations() * kValues);
    state.SetBytesProcessed(state.iterations() * kValues * bytesPerValue);
}

void BM_BufferWrite(benchmark::State& state) {
    const auto type = static_cast<int32_t>(state.range(0));
    const int32_t n = Buffer_DataTypeSize(type);
    Buffer_Standard b(kValues * n, buffer_fixed, 1);
    RValue v;
    v.kind = KIND_REAL;
    for (auto _ : state) {
        b.Seek(buffer_seek_start, 0);
        for (int32_t i = 0; i < kValues; ++i) {
            v.val = i & 0x7F;
            benchmark::DoNotOptimize(b.Write(type, &v));
        }
        benchmark::ClobberMemory();
    }
    SetItems(state, n);
}

void BM_BufferRead(benchmark::State& state) {
    const auto type = static_cast<int32_t>(state.range(0));
    const int32_t n = Buffer_DataTypeSize(type);
    Buffer_Standard b(kValues * n, buffer_fixed, 1);
    RValue out;
    for (auto _ : state) {
        b.Seek(buffer_seek_start, 0);
        for (int32_t i = 0; i < kValues; ++i) {
            benchmark::DoNotOptimize(b.Read(type, &out));
            benchmark::DoNotOptimize(out.val);
        }
    }
    SetItems(state, n);
}

// The baseline: the same bytes moved by one memcpy, and value by value.
void BM_Memcpy(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> source(kValues * n, 1), dest(kValues * n);
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), dest.size());
        benchmark::ClobberMemory();
    }
    SetItems(state, n);
}

void BM_MemcpyPerValue(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> source(kValues * n, 1), dest(kValues * n);
    for (auto _ : state) {
        for (int32_t i = 0; i < kValues; ++i) {
            std::memcpy(dest.data() + i * n, source.data() + i * n, n);
            benchmark::ClobberMemory();
        }
    }
    SetItems(state, n);
}

}  // namespace

// Arguments: data type (1 u8, 6 s32, 9 f64) for the buffer, bytes per value
// (1, 4, 8) for the baselines.
BENCHMARK(BM_BufferWrite)->Arg(buffer_u8)->Arg(buffer_s32)->Arg(buffer_f64);
BENCHMARK(BM_BufferRead)->Arg(buffer_u8)->Arg(buffer_s32)->Arg(buffer_f64);
BENCHMARK(BM_Memcpy)->Arg(1)->Arg(4)->Arg(8);
BENCHMARK(BM_MemcpyPerValue)->Arg(1)->Arg(4)->Arg(8);

BENCHMARK_MAIN();
