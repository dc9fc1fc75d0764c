// Sprites per second on the gl back end (llvmpipe without a GPU): frames of
// N moving, alpha-blended 32 x 32 sprites of one texture page (N = 1,000,
// 5,000, 20,000), drawn through CSprite::DrawSimple and CSprite::Draw (view
// culling, the page-entry drawers, the batcher), beside the same quads in raw
// OpenGL in the same run: computed on the CPU each frame, one buffer upload
// and one draw with a minimal texture-times-colour program. Each frame ends
// with glFinish, so the figures include the rasterising. "per_60fps_frame"
// is how many such sprites fit in a 1/60 s frame at the measured rate
// (wall-clock time: the rasterising runs on llvmpipe's own threads).
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

constexpr int32_t kW = 640, kH = 480, kPage = 64, kSide = 32;

bool Device() {
    static bool made = false;
    if (!made) {
        GR_Window_Create(kW, kH);
        made = GR_Window_Exists() && GR_D3D_Init(kW, kH, 0);
        if (made) GR_SetViewArea(0, 0, kW, kH, 0);
    }
    return made;
}

// A page whose top-left 32 x 32 frame fades from opaque to clear.
std::vector<uint32_t> PagePixels() {
    std::vector<uint32_t> px(kPage * kPage);
    for (int y = 0; y < kPage; ++y)
        for (int x = 0; x < kPage; ++x)
            px[y * kPage + x] = uint32_t(255 - x * 3) << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x40;
    return px;
}

// Positions and velocities; each frame moves every sprite, wrapping inside
// the view so nothing is culled.
struct Mover {
    float x, y, vx, vy;
};
std::vector<Mover> Movers(int64_t n) {
    std::vector<Mover> m;
    uint32_t seed = 4242;
    for (int64_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        m.push_back({float((seed >> 8) % kW), float((seed >> 18) % kH), float(seed % 7) - 3, float(seed % 5) - 2});
    }
    return m;
}
void Step(std::vector<Mover>& m) {
    for (Mover& s : m) {
        s.x += s.vx;
        s.y += s.vy;
        if (s.x < 0) s.x += kW;
        if (s.x >= kW) s.x -= kW;
        if (s.y < 0) s.y += kH;
        if (s.y >= kH) s.y -= kH;
    }
}

void BeginFrame() {
    Start_Frame();
    GR_SetBlendMode(0);
    GR_Draw_Clear(0xFF000000u);
    GraphicsFlush();
}

void Counters(benchmark::State& state) {
    const double n = double(state.iterations()) * double(state.range(0));
    state.counters["sprites/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["per_60fps_frame"] = benchmark::Counter(n / 60.0, benchmark::Counter::kIsRate);
}

// state.range(1): 0 DrawSimple, 1 Draw (colour and half alpha).
void BM_SpriteDraw(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    static std::vector<uint32_t> pixels = PagePixels();
    const int32_t id = GR_Texture_CreateFromData(kPage, kPage, pixels.data(), kPage * kPage * 4);
    if (!GR_Texture_Exists(id) || GR_Texture_GetDeviceTexture(id) == nullptr) {
        state.SkipWithError("no device texture");
        return;
    }
    TPageEntry e{0, 0, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide, static_cast<int16_t>(id)};
    CSprite sprite;
    sprite.frameCount = 1;
    sprite.width = sprite.height = kSide;
    sprite.xOrigin = sprite.yOrigin = kSide / 2;
    sprite.cullRadius = 23;
    sprite.name = "spr_bench";
    sprite.pageEntries.push_back(&e);
    std::vector<Mover> movers = Movers(state.range(0));
    const bool ext = state.range(1) != 0;
    auto frame = [&] {
        Step(movers);
        BeginFrame();
        if (ext)
            for (const Mover& m : movers) sprite.Draw(0, m.x, m.y, 1, 1, 0, 0xC0FFC0, 0.5f);
        else
            for (const Mover& m : movers) sprite.DrawSimple(0, m.x, m.y);
        End_Frame(false);
        glFinish();
    };
    // Untimed: the first upload, and the frames in which the batcher grows
    // its buffers to the scene.
    for (int i = 0; i < 20; ++i) frame();
    for (auto _ : state) frame();
    Counters(state);
    state.counters["draws/frame"] = GR_Batch_DrawCalls();
    sprite.pageEntries.clear();
    GR_Texture_Free(id);
}

GLuint Shader(GLenum kind, const char* text) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

void BM_RawGL(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    GLint deviceVao = 0, deviceProgram = 0, deviceTexture = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVao);
    glGetIntegerv(GL_CURRENT_PROGRAM, &deviceProgram);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &deviceTexture);
    const GLuint program = glCreateProgram();
    glAttachShader(program, Shader(GL_VERTEX_SHADER, R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aUV;
uniform vec2 uScale;
out vec4 vColour;
out vec2 vUV;
void main() {
    gl_Position = vec4(aPos.x * uScale.x - 1.0, 1.0 - aPos.y * uScale.y, 0.0, 1.0);
    vColour = aColour;
    vUV = aUV;
})"));
    glAttachShader(program, Shader(GL_FRAGMENT_SHADER, R"(#version 330 core
in vec4 vColour;
in vec2 vUV;
uniform sampler2D uTex;
out vec4 oColour;
void main() { oColour = texture(uTex, vUV) * vColour; })"));
    glLinkProgram(program);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    static std::vector<uint32_t> pixels = PagePixels();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPage, kPage, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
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
    for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    glBindVertexArray(static_cast<GLuint>(deviceVao));
    std::vector<Mover> movers = Movers(state.range(0));
    std::vector<SVertexTex> quads(6 * movers.size());
    const float uv = float(kSide) / kPage, h = kSide / 2.0f;
    const uint32_t col = Colour_ToVertexColour(0xC0FFC0, 0.5f);
    for (auto _ : state) {
        Step(movers);
        BeginFrame();
        SVertexTex* v = quads.data();
        for (const Mover& s : movers) {
            const float l = s.x - h, t = s.y - h, r = s.x + h, b = s.y + h;
            v[0] = {l, t, 0, col, 0, 0};
            v[1] = {r, t, 0, col, uv, 0};
            v[2] = {r, b, 0, col, uv, uv};
            v[3] = v[2];
            v[4] = {l, b, 0, col, 0, uv};
            v[5] = v[0];
            v += 6;
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program);
        glUniform2f(glGetUniformLocation(program, "uScale"), 2.0f / kW, 2.0f / kH);
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(SVertexTex)), quads.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size()));
        glBindVertexArray(static_cast<GLuint>(deviceVao));
        glUseProgram(static_cast<GLuint>(deviceProgram));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(deviceTexture));
        End_Frame(false);
        glFinish();
    }
    Counters(state);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteTextures(1, &tex);
    glDeleteProgram(program);
}

}  // namespace

BENCHMARK(BM_SpriteDraw)
    ->ArgsProduct({{1000, 5000, 20000}, {0, 1}})
    ->ArgNames({"sprites", "ext"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();
BENCHMARK(BM_RawGL)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->ArgName("sprites")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();
BENCHMARK_MAIN();
