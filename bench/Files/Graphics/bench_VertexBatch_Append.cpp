// The append path's CPU cost on the recording device (which keeps no vertex
// bytes here): 10,000 six-vertex quads a frame through GR_AllocVerts, each
// copied into the memory it returns, beside the same bytes copied into a
// plain array quad by quad and as one block, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Platform/Graphics/test/GraphicsFake.h"

namespace {

constexpr int32_t kQuads = 10000;
// Must match the 24-byte stride and 6 vertices passed to GR_AllocVerts below: 6 x 24 = 144 bytes a
// quad. If SVertexTex grew, the copy would overrun the block asked for.
constexpr size_t kQuadBytes = 6 * sizeof(SVertexTex);
char g_tex;
// Only the address counts: it is a non-null handle with no DeviceTexture behind it, so it must not
// be dereferenced.
DeviceTexture* const kTex = reinterpret_cast<DeviceTexture*>(&g_tex);

bool Device() {
    static bool made = false;
    // A failed attempt leaves made false, so the next benchmark tries again.
    if (!made) {
        GR_Window_Create(256, 256);
        made = GR_Window_Exists() && GR_D3D_Init(256, 256, 0);
        GraphicsFake_KeepVertexBytes(false);
    }
    return made;
}

const std::vector<SVertexTex>& Source() {
    static std::vector<SVertexTex> v(static_cast<size_t>(kQuads) * 6, SVertexTex{1, 2, 0, 0xFFFFFFFFu, 0, 0});
    return v;
}

void BM_AppendThroughTheBatcher(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    // Set before the first allocation and put back to 0 after the loop, so the choice does not
    // carry over into later runs.
    GR_Batch_SetMethod(static_cast<int32_t>(state.range(0)));
    const SVertexTex* src = Source().data();
    for (auto _ : state) {
        Start_Frame();
        for (int32_t i = 0; i < kQuads; ++i) {
            void* p = GR_AllocVerts(PR_TRIANGLELIST, kTex, 24, 6);
            // A null return skips the copy, yet the quad still counts in the totals below.
            if (p) std::memcpy(p, src + 6 * i, kQuadBytes);
        }
        GraphicsFlush();
        End_Frame(false);
        // Emptied every frame so that recorded calls do not pile up over the iterations; this cost
        // is timed too.
        Graphics_ClearRecording();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.SetBytesProcessed(state.iterations() * kQuads * static_cast<int64_t>(kQuadBytes));
    GR_Batch_SetMethod(0);
}

void BM_MemcpyQuadByQuad(benchmark::State& state) {
    std::vector<uint8_t> dst(static_cast<size_t>(kQuads) * kQuadBytes);
    const SVertexTex* src = Source().data();
    for (auto _ : state) {
        uint8_t* p = dst.data();
        // p steps in bytes and src in vertices: at i = 2 both are 288 bytes in.
        for (int32_t i = 0; i < kQuads; ++i, p += kQuadBytes) std::memcpy(p, src + 6 * i, kQuadBytes);
        // Makes the copied bytes count as used, or the compiler could drop the copies.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.SetBytesProcessed(state.iterations() * kQuads * static_cast<int64_t>(kQuadBytes));
}

void BM_MemcpyOneBlock(benchmark::State& state) {
    std::vector<uint8_t> dst(static_cast<size_t>(kQuads) * kQuadBytes);
    for (auto _ : state) {
        // dst.size() covers all 60,000 vertices, the same bytes as the quad loop, so the gap
        // between the two is the cost of splitting the copy.
        std::memcpy(dst.data(), Source().data(), dst.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.SetBytesProcessed(state.iterations() * kQuads * static_cast<int64_t>(kQuadBytes));
}

}  // namespace

BENCHMARK(BM_AppendThroughTheBatcher)->Arg(0)->Arg(1)->Arg(2)->ArgName("method");
BENCHMARK(BM_MemcpyQuadByQuad);
BENCHMARK(BM_MemcpyOneBlock);
BENCHMARK_MAIN();
