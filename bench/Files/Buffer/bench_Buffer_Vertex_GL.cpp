// vertex_submit of a 6,000-vertex buffer (1,000 textured quads as a triangle
// list, in a format laid out as the batcher's SVertexTex) on the gl back end
// (llvmpipe without a GPU), unfrozen (copied into the batch at every submit)
// and frozen (drawn from its static device buffer), beside plain OpenGL
// drawing the same vertices: a buffer update and a draw for the unfrozen
// case, one static buffer for the frozen one. Each frame submits 20 times and
// ends with glFinish; the two kinds of frame alternate. "submits/s" and
// "raw_draws/s" are wall-clock rates, "x_raw" the ratio of their times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/VertexFormat.h"
#include "../Graphics/RawGL.h"
#include "Top/Quillon_VertexBuffers.h"

namespace {

// Measures submitting a script vertex buffer against hand-written OpenGL in the same context. The
// same generated quads go into a script buffer, through calls by name, and into raw GL buffers.
// Each benchmark iteration then runs one engine frame and one raw frame, clocked separately, and
// the counters are worked out from the two sums. Raw GL work sits between the making of a
// DeviceBindings and its Restore, because the engine goes on using the same context afterwards.
constexpr int32_t kSize = 256, kQuads = 1000, kSubmits = 20, kTexSide = 16;

// Success is remembered, so later runs reuse the one window and device. After a failure the flag
// stays false and the next call goes through the whole setup again.
bool Device() {
    static bool made = false;
    if (!made) {
        GR_Window_Create(kSize, kSize);
        made = GR_Window_Exists() && GR_D3D_Init(kSize, kSize, 0);
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        Quillon_InstallVertexBuffers();
        InitVertexBufferFunctions();
        InitVertexFormatFunctions();
    }
    return made;
}

// Built on the first call and shared by both sides. The fixed seed gives the same quads in every
// run.
const std::vector<SVertexTex>& Vertices() {
    static std::vector<SVertexTex> v;
    if (v.empty()) {
        uint32_t seed = 4321;
        for (int32_t i = 0; i < kQuads; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The remainder is 0 to 239, so the far edge of a 16-pixel quad is at most 255 and
            // stays inside the 256-pixel target.
            const float x = static_cast<float>((seed >> 8) % (kSize - 16)),
                        y = static_cast<float>((seed >> 20) % (kSize - 16));
            const uint32_t c = 0xFF000000u | (seed & 0xFFFFFF);
            // Two triangles without indices: the corners at (x, y) and (x + 16, y + 16) lie on the
            // shared diagonal and are written twice, which makes six vertices of four corners.
            const SVertexTex q[6] = {{x, y, 0, c, 0, 0},           {x + 16, y, 0, c, 1, 0},
                                     {x + 16, y + 16, 0, c, 1, 1}, {x + 16, y + 16, 0, c, 1, 1},
                                     {x, y + 16, 0, c, 0, 1},      {x, y, 0, c, 0, 0}};
            v.insert(v.end(), q, q + 6);
        }
    }
    return v;
}

// Passes every argument as a real and returns the result's val. The name lookup and the two
// vectors are repeated on each call, so they are part of the cost of every timed submit.
double Call(const char* name, std::initializer_list<double> args) {
    std::vector<RValue> values(args.size());
    std::vector<RValue*> pointers;
    size_t i = 0;
    for (double d : args) {
        values[i].kind = KIND_REAL;
        values[i].val = d;
        // The pointers stay valid because values was given its full size above and never grows.
        pointers.push_back(&values[i++]);
    }
    int32_t id = -1;
    Code_Function_Find(name, &id);
    RValue out{};
    ZZCallBuiltin(nullptr, nullptr, &out, static_cast<int32_t>(args.size()), id, pointers.data());
    return out.val;
}

// The script's buffer of the vertices, written through the writers.
double ScriptBuffer() {
    // The elements are added in the order of SVertexTex's fields, position, colour, texture
    // coordinates, and the loop below writes each vertex in that same order.
    Call("vertex_format_begin", {});
    Call("vertex_format_add_position_3d", {});
    Call("vertex_format_add_colour", {});
    Call("vertex_format_add_textcoord", {});
    const double format = Call("vertex_format_end", {});
    const double b = Call("vertex_create_buffer", {});
    Call("vertex_begin", {b, format});
    for (const SVertexTex& v : Vertices()) {
        Call("vertex_position_3d", {b, v.x, v.y, v.z});
        // The packed 32-bit colour survives the trip through a double, which holds every integer
        // of that size exactly.
        Call("vertex_argb", {b, static_cast<double>(v.colour)});
        Call("vertex_texcoord", {b, v.u, v.v});
    }
    Call("vertex_end", {b});
    return b;
}

void BeginFrame() {
    Start_Frame();
    GR_SetBlendMode(0);
    GR_Draw_Clear(0xFF000000u);
    // Sends the clear on its way before the caller draws, since the plain frame issues its GL
    // calls directly and not through the batch.
    GraphicsFlush();
}

// state.range(0): 1 frozen.
void BM_VertexSubmit(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    const bool frozen = state.range(0) != 0;
    std::vector<uint32_t> px(kTexSide * kTexSide, 0xFFC08040u);
    const int32_t texture = GR_Texture_CreateFromData(kTexSide, kTexSide, px.data(), kTexSide * kTexSide * 4);
    const double b = ScriptBuffer();
    if (frozen) Call("vertex_freeze", {b});
    rawgl::Quads raw;
    raw.Make(kSize, kSize);
    const GLuint rawTexture = rawgl::Texture(kTexSide, kTexSide, px.data());
    const std::vector<SVertexTex>& vertices = Vertices();
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(SVertexTex));
    GLuint staticVbo = 0, staticVao = 0;
    {
        const rawgl::DeviceBindings device;
        glGenVertexArrays(1, &staticVao);
        glBindVertexArray(staticVao);
        glGenBuffers(1, &staticVbo);
        glBindBuffer(GL_ARRAY_BUFFER, staticVbo);
        glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STATIC_DRAW);
        // An attribute pointer records the buffer bound at the time of the call, so staticVbo has
        // to be bound first. Afterwards binding staticVao alone is enough to draw.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SVertexTex), nullptr);
        // GL_BGRA matches the bytes of a 0xAARRGGBB integer in little-endian memory, and GL_TRUE
        // scales 0 to 255 into 0 to 1.
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SVertexTex),
                              reinterpret_cast<const void*>(offsetof(SVertexTex, colour)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SVertexTex),
                              reinterpret_cast<const void*>(offsetof(SVertexTex, u)));
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        device.Restore();
    }
    auto engine = [&] {
        BeginFrame();
        for (int32_t i = 0; i < kSubmits; ++i) Call("vertex_submit", {b, 4, static_cast<double>(texture)});
        End_Frame(false);
        // Waits until the drawing is done, so the clock covers the rendering and not just the
        // queueing of commands.
        glFinish();
    };
    auto plain = [&] {
        BeginFrame();
        const rawgl::DeviceBindings device;
        glUseProgram(raw.program);
        glBindTexture(GL_TEXTURE_2D, rawTexture);
        for (int32_t i = 0; i < kSubmits; ++i) {
            if (frozen) {
                glBindVertexArray(staticVao);
            } else {
                glBindVertexArray(raw.vao);
                glBindBuffer(GL_ARRAY_BUFFER, raw.vbo);
                // Uploads all the vertices again before every draw, 20 times a frame, as the
                // counterpart of the engine's copy into the batch.
                glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STREAM_DRAW);
            }
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
        }
        device.Restore();
        End_Frame(false);
        glFinish();
    };
    // Three untimed rounds of both frames keep first-use costs out of the sums.
    for (int i = 0; i < 3; ++i) engine(), plain();
    double ms = 0, rawMs = 0;
    for (auto _ : state) {
        // The benchmark's own time covers both frames together; only these two sums tell them
        // apart.
        auto t = rawgl::Clock::now();
        engine();
        ms += rawgl::MsSince(t);
        t = rawgl::Clock::now();
        plain();
        rawMs += rawgl::MsSince(t);
    }
    const double submits = static_cast<double>(state.iterations()) * kSubmits;
    // The sums are in milliseconds, hence the division: 10 iterations make 200 submits, and if
    // they took 50 ms the rate is 4,000 a second.
    state.counters["submits/s"] = submits / (ms / 1e3);
    state.counters["raw_draws/s"] = submits / (rawMs / 1e3);
    // Both sides draw equally often, so the ratio of the sums is the ratio per draw; above 1 the
    // engine is slower.
    state.counters["x_raw"] = ms / rawMs;
    glDeleteBuffers(1, &staticVbo);
    glDeleteVertexArrays(1, &staticVao);
    glDeleteTextures(1, &rawTexture);
    raw.Free();
    // Each run makes a new script buffer and format while the device lives on, so they are
    // released here before the next run.
    VertexBuffer_FreeAll();
    VertexFormat_Reset();
    GR_Texture_Free(texture);
}

}  // namespace

BENCHMARK(BM_VertexSubmit)->Arg(0)->Arg(1)->ArgName("frozen")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
