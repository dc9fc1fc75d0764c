// Frames per second of a room on the gl back end (llvmpipe without a GPU):
// N default-drawn 32 x 32 instances (1,000 to 20,000) at three depths and
// 1,000 tiles at depths between them, the whole frame as the program runs it
// (step, room renderer, application surface copy, present), beside the same
// number of textured 32 x 32 quads from one raw OpenGL buffer update and draw
// in the same run. Each frame ends with glFinish, so the figure includes the
// rasterising. Beside them, a room with a background tiled both ways at the
// window's width and 2e9 wide (whose tiles are far smaller than a pixel): the
// huge room must keep the normal room's frame rate. Needs an X display
// (DISPLAY), as the other GL benchmarks do.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics/RealBoot.h"
#include "SpriteChunk.h"

namespace {

constexpr int32_t kW = 640, kH = 480, kTiles = 1000, kWarmUpFrames = 3;

std::vector<uint8_t> PagePng() {
    std::vector<uint8_t> rgba(64 * 64 * 4);
    for (int i = 0; i < 64 * 64; ++i)
        rgba[i * 4] = uint8_t(i * 7), rgba[i * 4 + 1] = uint8_t(i >> 4), rgba[i * 4 + 2] = 200, rgba[i * 4 + 3] = 255;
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
    const assetwriter::TexturePageEntry e{.x = 0, .y = 0, .width = 32, .height = 32, .cropWidth = 32,
                                          .cropHeight = 32, .fullWidth = 32, .fullHeight = 32, .page = 0};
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
        r.instances.push_back({.x = int32_t((seed >> 8) % (kW - 32)), .y = int32_t((seed >> 20) % (kH - 32)),
                               .object = objects[i % 3]});
    }
    for (int32_t t = 0; t < kTiles; ++t)
        r.tiles.push_back({.x = (t * 37) % (kW - 32), .y = (t * 53) % (kH - 32), .background = 0, .width = 32,
                           .height = 32, .depth = 15 - 10 * (t % 3)});
    w.AddRoom(r);
    return w.Build();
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

void RunFrames(benchmark::State& state, std::vector<uint8_t> block, int32_t quads) {
    if (!realboot::Boot(std::move(block))) {
        state.SkipWithError("the game did not start");
        realboot::Shutdown();
        return;
    }
    g_Run.frameSync = false;
    auto frame = [] {
        Run_TestRunFrames(1);
        glFinish();
    };
    for (int32_t i = 0; i < kWarmUpFrames; ++i) frame();
    for (auto _ : state) frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (quads >= 0) state.counters["quads"] = quads;
    realboot::Shutdown();
}

void BM_TiledRoomFrames(benchmark::State& state) { RunFrames(state, TiledBlock(int32_t(state.range(0))), -1); }

void BM_RoomFrames(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    RunFrames(state, Block(n), n + kTiles);
}

// The same count of textured 32 x 32 quads in one buffer update and one draw
// on the device's own program and texture binding, cleared and presented.
void BM_RawGLQuads(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0)) + kTiles;
    if (!realboot::Boot(Block(0))) {
        state.SkipWithError("the game did not start");
        realboot::Shutdown();
        return;
    }
    std::vector<SVertexTex> v;
    uint32_t seed = 12345;
    for (int32_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const float x = float((seed >> 8) % (kW - 32)), y = float((seed >> 20) % (kH - 32));
        const uint32_t c = 0xFFFFFFFFu;
        const SVertexTex q[6] = {{x, y, 0, c, 0, 0},           {x + 32, y, 0, c, 0.5f, 0},
                                 {x + 32, y + 32, 0, c, 0.5f, 0.5f}, {x + 32, y + 32, 0, c, 0.5f, 0.5f},
                                 {x, y + 32, 0, c, 0, 0.5f},      {x, y, 0, c, 0, 0}};
        v.insert(v.end(), q, q + 6);
    }
    GLint deviceVao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVao);
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SVertexTex), nullptr);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SVertexTex),
                          reinterpret_cast<const void*>(offsetof(SVertexTex, colour)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SVertexTex),
                          reinterpret_cast<const void*>(offsetof(SVertexTex, u)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glBindVertexArray(static_cast<GLuint>(deviceVao));
    auto frame = [&] {
        Start_Frame();
        GR_Draw_Clear(0xFF000000u);
        GraphicsFlush();
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(SVertexTex)), v.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
        glBindVertexArray(static_cast<GLuint>(deviceVao));
        End_Frame(true);
        glFinish();
    };
    for (int32_t i = 0; i < kWarmUpFrames; ++i) frame();
    for (auto _ : state) frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["quads"] = n;
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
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
    ->UseRealTime();
BENCHMARK(BM_TiledRoomFrames)->Arg(kW)->Arg(2000000000)->ArgName("width")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGLQuads)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->ArgName("instances")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
