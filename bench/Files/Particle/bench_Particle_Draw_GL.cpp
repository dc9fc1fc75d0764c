// Particles drawn per second on the gl back end (llvmpipe without a GPU):
// frames of N turned, half-transparent 16 x 16 disks (N = 10,000 and
// 50,000) through ParticleSystem_Draw (type look-up, the wiggle waves, the
// turn, the batcher on the disk's shape texture), beside the same quads in
// raw OpenGL: turned on the CPU each frame with the same arithmetic, one
// buffer upload and one draw of the same device texture with a minimal
// texture-times-colour program. The two kinds of frame alternate, so both see
// the same load; each ends with glFinish, so the figures include the
// rasterising. Wall-clock time: "ms" and "raw_ms" a frame, "x_raw" their
// ratio, "per_s" particles drawn per second by the module.
// Needs an X display (DISPLAY), as the other GL benchmarks do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "../Graphics/RawGL.h"
#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Particle/Particle_Main.h"

namespace {

constexpr int32_t kW = 640, kH = 480, kShape = 1;
constexpr float kSize = 0.25f;

bool Device() {
    static bool made = false;
    if (!made) {
        GR_Window_Create(kW, kH);
        made = GR_Window_Exists() && GR_D3D_Init(kW, kH, 0);
        if (made) GR_SetViewArea(0, 0, kW, kH, 0);
        // As start-up does: batches bind their device textures.
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        // As start-up does: the built-in pack, then the shape textures.
        GR_D3D_RegisterBuiltinTextures();
        if (made) Particle_InitShapeTextures();
    }
    return made && Particle_ShapeTexture(kShape) != nullptr;
}

void BeginFrame() {
    Start_Frame();
    GR_SetBlendMode(0);
    GR_Draw_Clear(0xFF000000u);
    GraphicsFlush();
}

// The raw side: the system's particles as turned quads, one upload and draw.
struct RawParticles {
    rawgl::Quads raw;
    std::vector<SVertexTex> quads;
    explicit RawParticles(size_t n) : quads(6 * n) { raw.Make(kW, kH); }
    ~RawParticles() { raw.Free(); }
    void Frame(const std::vector<CParticle>& ps) {
        constexpr double kRad = 3.14159265358979323846 / 180.0;
        const float h = 32.0f * kSize;
        BeginFrame();
        SVertexTex* v = quads.data();
        for (const CParticle& p : ps) {
            const float px = std::trunc(p.x), py = std::trunc(p.y);
            const float c = float(std::cos(double(p.angle) * kRad)), s = float(std::sin(double(p.angle) * kRad));
            const float dx[4] = {-h, h, h, -h}, dy[4] = {-h, -h, h, h};
            float X[4], Y[4];
            for (int k = 0; k < 4; ++k) X[k] = px + dx[k] * c + dy[k] * s, Y[k] = py - dx[k] * s + dy[k] * c;
            const uint32_t col = Colour_ToVertexColour(p.colour, p.alpha);
            v[0] = {X[0], Y[0], 0, col, 0, 0};
            v[1] = {X[1], Y[1], 0, col, 1, 0};
            v[2] = {X[2], Y[2], 0, col, 1, 1};
            v[3] = v[2];
            v[4] = {X[3], Y[3], 0, col, 0, 1};
            v[5] = v[0];
            v += 6;
        }
        // The device's blending (source alpha, inverse source alpha) is on.
        raw.Draw(static_cast<GLuint>(Particle_ShapeTexture(kShape)->texture), quads);
        End_Frame(false);
        glFinish();
    }
};

void BM_ParticleDraw(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    const int32_t n = static_cast<int32_t>(state.range(0));
    Random_SetSeed(7);
    const int32_t type = ParticleType_Create();
    ParticleType_Shape(type, kShape);
    ParticleType_Size(type, kSize, kSize, 0, 0);
    ParticleType_Orientation(type, 1, 359, 0, 0, false);
    ParticleType_Color1(type, 0x40C0FF);
    ParticleType_Alpha1(type, 0.5f);
    const int32_t s = ParticleSystem_Create();
    // Spread over the window, a row of points at a time.
    for (int32_t i = 0; i < n; ++i)
        ParticleSystem_CreateParticles(s, float((i * 37) % kW), float((i * 53 / kW * 7 + i) % kH), type, 1);
    const std::vector<CParticle>& ps = ParticleSystem_Get(s)->particles;
    RawParticles raw(ps.size());
    auto frame = [&] {
        BeginFrame();
        ParticleSystem_Draw(s);
        End_Frame(false);
        glFinish();
    };
    // Untimed: the frames in which the batcher grows its buffers to the scene.
    for (int i = 0; i < 20; ++i) frame(), raw.Frame(ps);
    double ms = 0, rawMs = 0;
    int32_t draws = 0;
    for (auto _ : state) {
        rawgl::Clock::time_point t = rawgl::Clock::now();
        frame();
        ms += rawgl::MsSince(t);
        draws = GR_Batch_DrawCalls();
        t = rawgl::Clock::now();
        raw.Frame(ps);
        rawMs += rawgl::MsSince(t);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ms"] = ms / frames;
    state.counters["raw_ms"] = rawMs / frames;
    state.counters["x_raw"] = ms / rawMs;
    state.counters["per_s"] = frames * n / (ms / 1000.0);
    state.counters["draws/frame"] = draws;
    ParticleSystem_Destroy(s);
    ParticleType_Destroy(type);
}

}  // namespace

BENCHMARK(BM_ParticleDraw)
    ->Arg(10000)
    ->Arg(50000)
    ->ArgName("particles")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK_MAIN();
