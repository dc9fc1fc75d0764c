// Frames per second of a room on the gl back end (llvmpipe without a GPU):
// N default-drawn 32 x 32 instances (1,000 to 20,000) at three depths and
// 1,000 tiles at depths between them, the whole frame as the program runs it
// (step, room renderer, application surface copy, present), beside the same
// number of textured 32 x 32 quads drawn the plainest way OpenGL has: into
// the window's own framebuffer, one buffer update and one draw with a
// minimal program, then the swap; and the same with the one buffer drawn in
// runs of 682 quads, which llvmpipe rasterises as rectangles (its draw module
// cuts longer draws at 4,096 vertices, through the middle of a quad), as the
// device draws long lists. The three kinds of frame take turns in runs of
// eight, so all see the same load; none calls glFinish (the swap waits for
// the picture), so a run's last frame may still be drawing when the next
// kind's run starts, one frame in eight. "fps", "raw_fps" and
// "raw_runs_fps" are their frame rates, "x_raw" the room's frame time over
// the faster raw one's. "cpu_ms", "raw_cpu_ms" and "raw_runs_cpu_ms" are the
// processor time a frame of each kind costs the whole process (the calling
// thread and llvmpipe's), which a busy machine changes far less than the
// frame rate: frames wait for llvmpipe's threads to get a processor.
// "main_cpu_ms" and "raw_runs_main_cpu_ms" are the calling thread's share
// of the room's and the raw runs' frames.
// bench/room_vs_love.sh runs this beside LÖVE. Beside them, a room with a
// background tiled both ways at the window's width and 2e9 wide (whose tiles
// are far smaller than a pixel): the huge room must keep the normal room's
// frame rate.
// Needs an X display (DISPLAY), as the other GL benchmarks do.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Graphics/RenderStateCache.h"
#include "RawGL.h"
#include "SpriteChunk.h"

namespace {

constexpr int32_t kW = 640, kH = 480, kTiles = 1000, kWarmUpFrames = 3, kRun = 8;
// 682 quads of six vertices.
constexpr size_t kQuadRun = 4092;

// The texture page: 64 x 64 RGBA bytes.
std::vector<uint8_t> PageRgba() {
    std::vector<uint8_t> rgba(64 * 64 * 4);
    for (int i = 0; i < 64 * 64; ++i)
        rgba[i * 4] = uint8_t(i * 7), rgba[i * 4 + 1] = uint8_t(i >> 4), rgba[i * 4 + 2] = 200, rgba[i * 4 + 3] = 255;
    return rgba;
}

std::vector<uint8_t> PagePng() {
    const std::vector<uint8_t> rgba = PageRgba();
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = img.height = 64;
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

std::vector<uint8_t> Block(int32_t n) {
    assetwriter::AssetWriter w;
    w.header().windowWidth = kW;
    w.header().windowHeight = kH;
    w.AddTexture({.flags = 0, .png = PagePng()});
    const assetwriter::TexturePageEntry e{.x = 0,
                                          .y = 0,
                                          .width = 32,
                                          .height = 32,
                                          .cropWidth = 32,
                                          .cropHeight = 32,
                                          .fullWidth = 32,
                                          .fullHeight = 32,
                                          .page = 0};
    assetwriter::Sprite s{.name = "spr", .width = 32, .height = 32};
    s.bboxRight = s.bboxBottom = 31;
    s.frames = {0};
    assetwriter::SetSpriteChunks(w, {s}, {e, e});
    w.AddBackground({.name = "bg", .pageEntry = 1});
    int32_t objects[3];
    for (int32_t k = 0; k < 3; ++k)
        objects[k] = w.AddObject({.name = "o" + std::to_string(k), .sprite = 0, .depth = 10 - 10 * k});
    assetwriter::Room r{.name = "rm", .width = kW, .height = kH, .speed = 1000};
    r.clearDisplayBuffer = false;
    uint32_t seed = 12345;
    for (int32_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        r.instances.push_back(
            {.x = int32_t((seed >> 8) % (kW - 32)), .y = int32_t((seed >> 20) % (kH - 32)), .object = objects[i % 3]});
    }
    for (int32_t t = 0; t < kTiles; ++t)
        r.tiles.push_back({.x = (t * 37) % (kW - 32),
                           .y = (t * 53) % (kH - 32),
                           .background = 0,
                           .width = 32,
                           .height = 32,
                           .depth = 15 - 10 * (t % 3)});
    w.AddRoom(r);
    return w.Build();
}

using rawgl::Clock;

// Processor milliseconds the process has used, all its threads.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Processor milliseconds the calling thread has used (the engine's own work
// and the driver's on this thread: vertex processing and binning).
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The raw side: the room's quads (instances, then tiles, at the room's
// places) with the page's top-left 32 x 32 pixels, drawn into the window's
// framebuffer and swapped.
struct RawRoom {
    rawgl::Quads raw;
    GLuint tex = 0;
    std::vector<SVertexTex> quads;
    SDL_Window* window = SDL_GL_GetCurrentWindow();

    explicit RawRoom(int32_t instances) {
        raw.Make(kW, kH);
        const std::vector<uint8_t> rgba = PageRgba();
        std::vector<uint32_t> px(64 * 64);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint32_t(rgba[i * 4 + 3]) << 24 | uint32_t(rgba[i * 4]) << 16 | uint32_t(rgba[i * 4 + 1]) << 8 |
                    rgba[i * 4 + 2];
        tex = rawgl::Texture(64, 64, px.data());
        auto quad = [&](float x, float y) {
            const uint32_t c = 0xFFFFFFFFu;
            const SVertexTex q[6] = {{x, y, 0, c, 0, 0},
                                     {x + 32, y, 0, c, 0.5f, 0},
                                     {x + 32, y + 32, 0, c, 0.5f, 0.5f},
                                     {x + 32, y + 32, 0, c, 0.5f, 0.5f},
                                     {x, y + 32, 0, c, 0, 0.5f},
                                     {x, y, 0, c, 0, 0}};
            quads.insert(quads.end(), q, q + 6);
        };
        uint32_t seed = 12345;
        for (int32_t i = 0; i < instances; ++i) {
            seed = seed * 1103515245u + 12345u;
            quad(float((seed >> 8) % (kW - 32)), float((seed >> 20) % (kH - 32)));
        }
        for (int32_t t = 0; t < kTiles; ++t) quad(float((t * 37) % (kW - 32)), float((t * 53) % (kH - 32)));
    }
    ~RawRoom() {
        glDeleteTextures(1, &tex);
        raw.Free();
    }
    // run: the most vertices a draw is given, 0 all in one.
    void Frame(size_t run) {
        GLint fbo = 0, viewport[4];
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        raw.Draw(tex, quads, run);
        SDL_GL_SwapWindow(window);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fbo));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
};

void BM_RoomFrames(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    if (!realboot::Boot(Block(n))) {
        state.SkipWithError("the game did not start");
        realboot::Shutdown();
        return;
    }
    g_Run.frameSync = false;
    {
        RawRoom raw(n);
        for (int32_t i = 0; i < kWarmUpFrames; ++i) Run_TestRunFrames(1), raw.Frame(0), raw.Frame(kQuadRun);
        double ms = 0, rawMs = 0, runsMs = 0, cpu = 0, rawCpu = 0, runsCpu = 0, mainCpu = 0, runsMainCpu = 0;
        int32_t draws = 0;
        for (auto _ : state) {
            Clock::time_point t = Clock::now();
            double c = ProcessCpuMs(), m = ThreadCpuMs();
            Run_TestRunFrames(kRun);
            ms += rawgl::MsSince(t);
            cpu += ProcessCpuMs() - c;
            mainCpu += ThreadCpuMs() - m;
            draws = GR_Batch_DrawCalls();
            t = Clock::now();
            c = ProcessCpuMs();
            for (int32_t i = 0; i < kRun; ++i) raw.Frame(0);
            rawMs += rawgl::MsSince(t);
            rawCpu += ProcessCpuMs() - c;
            t = Clock::now();
            c = ProcessCpuMs();
            m = ThreadCpuMs();
            for (int32_t i = 0; i < kRun; ++i) raw.Frame(kQuadRun);
            runsMs += rawgl::MsSince(t);
            runsCpu += ProcessCpuMs() - c;
            runsMainCpu += ThreadCpuMs() - m;
        }
        const double frames = static_cast<double>(state.iterations()) * kRun;
        state.counters["fps"] = 1000.0 * frames / ms;
        state.counters["raw_fps"] = 1000.0 * frames / rawMs;
        state.counters["raw_runs_fps"] = 1000.0 * frames / runsMs;
        state.counters["x_raw"] = ms / std::min(rawMs, runsMs);
        state.counters["cpu_ms"] = cpu / frames;
        state.counters["raw_cpu_ms"] = rawCpu / frames;
        state.counters["raw_runs_cpu_ms"] = runsCpu / frames;
        state.counters["main_cpu_ms"] = mainCpu / frames;
        state.counters["raw_runs_main_cpu_ms"] = runsMainCpu / frames;
        state.counters["quads"] = n + kTiles;
        state.counters["draws/frame"] = draws;
    }
    realboot::Shutdown();
}

// No instances, no tiles: background 0 tiled both ways over a room of that
// width.
std::vector<uint8_t> TiledBlock(int32_t width) {
    assetwriter::AssetWriter w;
    w.header().windowWidth = kW;
    w.header().windowHeight = kH;
    w.AddTexture({.flags = 0, .png = PagePng()});
    w.AddTexturePageEntry({.x = 0,
                           .y = 0,
                           .width = 32,
                           .height = 32,
                           .cropWidth = 32,
                           .cropHeight = 32,
                           .fullWidth = 32,
                           .fullHeight = 32,
                           .page = 0});
    w.AddBackground({.name = "bg", .pageEntry = 0});
    assetwriter::Room r{.name = "rm", .width = width, .height = kH, .speed = 1000};
    r.backgrounds = {{.visible = true, .background = 0}};
    w.AddRoom(r);
    return w.Build();
}

void BM_TiledRoomFrames(benchmark::State& state) {
    if (!realboot::Boot(TiledBlock(int32_t(state.range(0))))) {
        state.SkipWithError("the game did not start");
        realboot::Shutdown();
        return;
    }
    g_Run.frameSync = false;
    for (int32_t i = 0; i < kWarmUpFrames; ++i) Run_TestRunFrames(1);
    for (auto _ : state) Run_TestRunFrames(1);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    realboot::Shutdown();
}

}  // namespace

// Wall time: the rasterising runs on llvmpipe's threads, not this one.
BENCHMARK(BM_RoomFrames)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->ArgName("instances")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(BM_TiledRoomFrames)->Arg(kW)->Arg(2000000000)->ArgName("width")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
