// The cost of the device shader's lighting path, on the gl back end
// (llvmpipe without a GPU), each beside raw OpenGL drawing the same vertices
// in the same frame loop:
// - 2D: 10,000 textured 16 x 16 sprite quads a frame through the batcher
//   with lighting off, against one buffer update and one draw of a minimal
//   program; "x_raw" is what the 2D path costs over plain GL now that the
//   device's shader has a lit variant;
// - 3D: ellipsoids of 64 steps (4,160 vertices each) through the 3D builder,
//   lit by 0 and by 8 lights, against the same vertices drawn as strips by
//   a minimal unlit 3D program. "vertices/s" counts the builder's vertices.
// "cpu_ms" and "raw_cpu_ms" are the calling thread's CPU time a frame (the
// rasterising runs on llvmpipe's own threads), each frame ending in
// glFinish so no frame's work runs into the next.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "RawGL.h"

namespace {

constexpr int32_t kSize = 256, kQuads = 10000, kWarmUpFrames = 3, kTexSide = 16, kEllipsoids = 8;

bool Device() {
    static bool made = false;
    if (!made) {
        GR_Window_Create(kSize, kSize);
        made = GR_Window_Exists() && GR_D3D_Init(kSize, kSize, 0);
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        GR_3D_SetTextures(GR_Texture_PrimitiveTextures());
    }
    return made;
}

double ThreadMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BeginFrame() {
    Start_Frame();
    GR_SetBlendMode(0);
    GR_Draw_Clear(0xFF000000u);
    GraphicsFlush();
}

// Times frame and raw alternately; the counters of the two.
template <typename Frame, typename Raw>
void Measure(benchmark::State& state, Frame frame, Raw raw, int64_t items) {
    for (int32_t i = 0; i < kWarmUpFrames; ++i) frame(), raw();
    double ms = 0, rawMs = 0;
    for (auto _ : state) {
        double t = ThreadMs();
        frame();
        ms += ThreadMs() - t;
        t = ThreadMs();
        raw();
        rawMs += ThreadMs() - t;
    }
    const double frames = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["cpu_ms"] = ms / frames;
    state.counters["raw_cpu_ms"] = rawMs / frames;
    state.counters["x_raw"] = ms / rawMs;
}

// ---------------------------------------------------------------- 2D sprites, lighting off

const std::vector<SVertexTex>& Quads() {
    static std::vector<SVertexTex> v;
    if (v.empty()) {
        uint32_t seed = 12345;
        for (int32_t i = 0; i < kQuads; ++i) {
            seed = seed * 1103515245u + 12345u;
            const float x = static_cast<float>((seed >> 8) % (kSize - 16)),
                        y = static_cast<float>((seed >> 20) % (kSize - 16));
            const uint32_t c = 0x80000000u | (seed & 0xFFFFFF);
            const SVertexTex q[6] = {{x, y, 0, c, 0, 0},           {x + 16, y, 0, c, 1, 0},
                                     {x + 16, y + 16, 0, c, 1, 1}, {x + 16, y + 16, 0, c, 1, 1},
                                     {x, y + 16, 0, c, 0, 1},      {x, y, 0, c, 0, 0}};
            v.insert(v.end(), q, q + 6);
        }
    }
    return v;
}

void BM_SpritesLightingOff(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    std::vector<uint32_t> px(kTexSide * kTexSide, 0xFF8090A0u);
    const int32_t id = GR_Texture_CreateFromData(kTexSide, kTexSide, px.data(), kTexSide * kTexSide * 4);
    DeviceTexture* tex = GR_Texture_GetDeviceTexture(id);
    if (tex == nullptr) {
        state.SkipWithError("no device texture");
        return;
    }
    GR_3D_SetLighting(false);
    rawgl::Quads raw;
    raw.Make(kSize, kSize);
    const GLuint rawTex = rawgl::Texture(kTexSide, kTexSide, px.data());
    const SVertexTex* src = Quads().data();
    Measure(
        state,
        [&] {
            BeginFrame();
            for (int32_t i = 0; i < kQuads; ++i) {
                void* p = GR_AllocVerts(PR_TRIANGLELIST, tex, 24, 6);
                if (p) std::memcpy(p, src + 6 * i, 6 * sizeof(SVertexTex));
            }
            End_Frame(false);
            glFinish();
        },
        [&] {
            BeginFrame();
            raw.Draw(rawTex, Quads());
            End_Frame(false);
            glFinish();
        },
        kQuads);
    glDeleteTextures(1, &rawTex);
    raw.Free();
    GR_Texture_Free(id);
}

// ---------------------------------------------------------------- 3D ellipsoids, lit

// The builder's strips of one ellipsoid, taken through its recorder.
std::vector<std::vector<SVertexNormalTex>> g_strips;
void Keep(GraphicsRecorder*, int32_t, int32_t count, const SVertexNormalTex* v) { g_strips.emplace_back(v, v + count); }

void Ellipsoids() {
    for (int32_t i = 0; i < kEllipsoids; ++i) {
        const float x = 16.0f + 28.0f * static_cast<float>(i % 4), y = 40.0f + 100.0f * static_cast<float>(i / 4);
        GR_3D_DrawEllipsoid(x, y, -30, x + 90, y + 90, 30, -1, 1, 1, 64);
    }
}

// A minimal unlit 3D program: position through one matrix, the vertex colour.
struct RawStrips {
    GLuint program = 0, vao = 0, vbo = 0;
    std::vector<SVertexNormalTex> all;
    std::vector<GLint> first;
    std::vector<GLsizei> count;
    RawStrips() {
        program = glCreateProgram();
        const GLuint vs = rawgl::Shader(GL_VERTEX_SHADER, R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColour;
uniform mat4 uWVP;
out vec4 vColour;
void main() { gl_Position = uWVP * vec4(aPos, 1.0); gl_Position.y = -gl_Position.y; vColour = aColour; })");
        const GLuint fs = rawgl::Shader(GL_FRAGMENT_SHADER, R"(#version 330 core
in vec4 vColour;
out vec4 oColour;
void main() { oColour = vColour; })");
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint deviceVao = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVao);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SVertexNormalTex), nullptr);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SVertexNormalTex),
                              reinterpret_cast<const void*>(offsetof(SVertexNormalTex, colour)));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glBindVertexArray(static_cast<GLuint>(deviceVao));
        for (const auto& s : g_strips) {
            first.push_back(static_cast<GLint>(all.size()));
            count.push_back(static_cast<GLsizei>(s.size()));
            all.insert(all.end(), s.begin(), s.end());
        }
    }
    ~RawStrips() {
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }
    void Frame(const Matrix& wvp) {
        BeginFrame();
        const rawgl::DeviceBindings device;
        glUseProgram(program);
        glUniformMatrix4fv(glGetUniformLocation(program, "uWVP"), 1, GL_FALSE, wvp.m);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnable(GL_DEPTH_TEST);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(SVertexNormalTex)), all.data(),
                     GL_STREAM_DRAW);
        glMultiDrawArrays(GL_TRIANGLE_STRIP, first.data(), count.data(), static_cast<GLsizei>(first.size()));
        device.Restore();
        End_Frame(false);
        glFinish();
    }
};

void BM_EllipsoidsLit(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    const int32_t lights = static_cast<int32_t>(state.range(0));
    auto setUp = [lights] {
        GR_3D_SetMode(true);
        GR_3D_SetProjectionOrtho(0, 0, kSize, kSize, 0);
        GR_Light_SetAmbient(0x404040);
        for (int32_t i = 0; i < kLightCount; ++i) {
            if (i % 2 == 0)
                GR_Light_DefineDirection(i, 0.3f * static_cast<float>(i) - 1, 0.5f, 1, 0x203040);
            else
                GR_Light_DefinePoint(i, 30.0f * static_cast<float>(i), 100, -40, 200, 0x302010);
            GR_Light_DefineEnable(i, i < lights);
        }
        GR_3D_SetLighting(true);
        GR_Draw_SetColour(0xC0C0C0);
    };
    g_strips.clear();
    BeginFrame();
    setUp();
    GR_3D_SetRecorder(reinterpret_cast<GraphicsRecorder*>(&g_strips), Keep);
    Ellipsoids();
    GR_3D_SetRecorder(nullptr, nullptr);
    Matrix wvp;
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, &wvp);
    End_Frame(false);
    int64_t vertices = 0;
    for (const auto& s : g_strips) vertices += static_cast<int64_t>(s.size());
    RawStrips raw;
    Measure(
        state,
        [&] {
            BeginFrame();
            setUp();
            Ellipsoids();
            End_Frame(false);
            glFinish();
        },
        [&] { raw.Frame(wvp); }, vertices);
    state.counters["vertices/s"] = benchmark::Counter(
        static_cast<double>(vertices) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    for (int32_t i = 0; i < kLightCount; ++i) GR_Light_DefineEnable(i, false);
    GR_3D_SetLighting(false);
    GR_3D_SetMode(false);
}

}  // namespace

BENCHMARK(BM_SpritesLightingOff)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EllipsoidsLit)->Arg(0)->Arg(8)->ArgName("lights")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
