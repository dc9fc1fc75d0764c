// A recorded 3D model on the gl back end (llvmpipe without a GPU), in one
// run: a model of 10,002 vertices (a lit triangle list of 3,334 triangles)
// drawn from its recorder's static buffer each frame, beside replaying the
// same commands through the 3D builder every frame, and beside raw OpenGL
// drawing the same vertices from a static buffer of its own with a minimal
// program. "draws/s" counts model draws; "cpu_ms", "replay_cpu_ms" and
// "raw_cpu_ms" are the calling thread's CPU time a frame of each, every frame
// ending in glFinish.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "RawGL.h"

namespace {

// Feeds one pseudo-random command list to a model and to the immediate builder, then copies the
// vertices recorded by the model's first draw into a plain GL buffer, so three kinds of frame draw
// the same triangles. BeginFrame and EndFrame wrap each kind, which puts equal setup cost in each
// figure. The order matters: the device comes before GL calls, and the model's first draw comes
// before its recorder, and the matrix of that frame, can be handed to the raw side. kVertices has
// to stay a multiple of 3.
constexpr int32_t kSize = 256, kVertices = 10002, kWarmUpFrames = 3;

// Only success is remembered in made. The benchmark library may call BM_ModelDraw several times
// while it settles on an iteration count, and later calls must reuse the same window.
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

// Time spent asleep or on other threads is not counted. 2 s and 500,000,000 ns give 2000 + 500 =
// 2500 ms.
double ThreadMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Small triangles over the target, with normals.
std::vector<ModelCommand> Commands() {
    std::vector<ModelCommand> c;
    auto add = [&c](int32_t kind, std::initializer_list<float> v) {
        ModelCommand m;
        m.kind = kind;
        int i = 0;
        for (float f : v) m.SetF(i++, f);
        c.push_back(m);
    };
    // The primitive kind travels as a float like the other arguments; Replay casts it back to
    // int32_t.
    add(MODEL_PRIMITIVE_BEGIN, {PR_TRIANGLELIST});
    uint32_t seed = 10002;
    for (int32_t t = 0; t < kVertices / 3; ++t) {
        // Unsigned arithmetic wraps by definition, so the fixed seed yields the same triangles in
        // each run.
        seed = seed * 1103515245u + 12345u;
        // Corners fall in 0 to 247, so adding 8 reaches at most 255 and the triangles stay inside
        // the 256-wide target.
        const float x = static_cast<float>((seed >> 8) % (kSize - 8)), y = static_cast<float>((seed >> 20) % (kSize - 8));
        add(MODEL_VERTEX_NORMAL, {x, y, 0, 0, 0, -1});
        add(MODEL_VERTEX_NORMAL, {x + 8, y, 0, 0.6f, 0, -0.8f});
        add(MODEL_VERTEX_NORMAL, {x, y + 8, 0, 0, 0.6f, -0.8f});
    }
    add(MODEL_PRIMITIVE_END, {});
    return c;
}

void Replay(const std::vector<ModelCommand>& commands) {
    for (const ModelCommand& c : commands) {
        switch (c.kind) {
            case MODEL_PRIMITIVE_BEGIN: GR_3D_PrimitiveBegin(static_cast<int32_t>(c.F(0)), -1); break;
            case MODEL_PRIMITIVE_END: GR_3D_PrimitiveEnd(); break;
            // Treats every remaining kind as a vertex with six floats, which holds only while
            // Commands emits no fourth kind.
            default: GR_3D_VertexNormal(c.F(0), c.F(1), c.F(2), c.F(3), c.F(4), c.F(5)); break;
        }
    }
    GraphicsFlush();
}

// A minimal unlit program over a static buffer of the recorder's vertices.
struct RawList {
    GLuint program = 0, vao = 0, vbo = 0;
    GLsizei count = 0;
    explicit RawList(const RecorderList& list) {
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
        // An attached shader is merely flagged here; GL frees it once the program is deleted.
        glDeleteShader(vs);
        glDeleteShader(fs);
        // The device's bindings are saved so that building this list leaves them as they were.
        GLint deviceVao = 0, deviceBuffer = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &deviceBuffer);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // GL copies the bytes, so the recorder's memory is not needed after this call.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.count * sizeof(RecordedVertex)), list.vertices,
                     GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RecordedVertex), nullptr);
        // GL_BGRA reads a little-endian 0xAARRGGBB colour in the right channel order, and it
        // requires normalised unsigned bytes here.
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RecordedVertex),
                              reinterpret_cast<const void*>(offsetof(RecordedVertex, colour)));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glBindVertexArray(static_cast<GLuint>(deviceVao));
        // The array buffer binding is not part of a vertex array object, so it needs restoring
        // separately.
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(deviceBuffer));
        count = list.count;
    }
    ~RawList() {
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }
    void Draw(const Matrix& wvp) const {
        const rawgl::DeviceBindings device;
        glUseProgram(program);
        // Without transposing, GL takes wvp.m as columns, so a matrix stored in rows for row
        // vectors suits uWVP * vec4 unchanged.
        glUniformMatrix4fv(glGetUniformLocation(program, "uWVP"), 1, GL_FALSE, wvp.m);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, count);
        device.Restore();
    }
};

void BeginFrame() {
    Start_Frame();
    GR_SetBlendMode(0);
    GR_Draw_Clear(0xFF000000u);
    GR_3D_SetMode(true);
    GR_3D_SetProjectionOrtho(0, 0, kSize, kSize, 0);
    GR_Light_SetAmbient(0x404040);
    GR_Light_DefineDirection(0, -0.3f, 0.5f, 1, 0xFFFFFF);
    GR_Light_DefineEnable(0, true);
    GR_3D_SetLighting(true);
    GR_Draw_SetColour(0xC0C0C0);
    // Sends out pending batched work first, because RawList::Draw calls GL directly and bypasses
    // the batch.
    GraphicsFlush();
}
void EndFrame() {
    End_Frame(false);
    // Waits for the picture, so one kind's unfinished work does not run into the next kind's
    // timing.
    glFinish();
}

void BM_ModelDraw(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<ModelCommand> commands = Commands();
    C3DModel* model = Model3D_Get(Model3D_Create());
    for (const ModelCommand& c : commands) model->AddCommand(c);
    BeginFrame();
    model->Draw(0, 0, 0, -1);  // records
    Matrix wvp;
    // Read before EndFrame, while the projection the model was drawn with is still set.
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, &wvp);
    EndFrame();
    const GraphicsRecorder* r = model->FirstRecorder();
    // A different count would have the raw side draw another amount of work, making the ratios
    // meaningless.
    if (r == nullptr || r->triangles.count != kVertices) {
        state.SkipWithError("the model did not record");
        return;
    }
    const RawList raw(r->triangles);
    auto drawModel = [&] {
        BeginFrame();
        model->Draw(0, 0, 0, -1);
        EndFrame();
    };
    auto replay = [&] {
        BeginFrame();
        Replay(commands);
        EndFrame();
    };
    auto rawFrame = [&] {
        BeginFrame();
        raw.Draw(wvp);
        EndFrame();
    };
    for (int32_t i = 0; i < kWarmUpFrames; ++i) drawModel(), replay(), rawFrame();
    double ms = 0, replayMs = 0, rawMs = 0;
    for (auto _ : state) {
        double t = ThreadMs();
        drawModel();
        ms += ThreadMs() - t;
        t = ThreadMs();
        replay();
        replayMs += ThreadMs() - t;
        t = ThreadMs();
        rawFrame();
        rawMs += ThreadMs() - t;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["draws/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = ms / frames;
    state.counters["replay_cpu_ms"] = replayMs / frames;
    state.counters["raw_cpu_ms"] = rawMs / frames;
    // The two ratios point opposite ways: with replay at 3 ms, the model at 0.5 and raw at 0.25,
    // x_replay is 6 (the model is cheaper) and x_raw is 2 (the model costs more).
    state.counters["x_replay"] = replayMs / ms;
    state.counters["x_raw"] = ms / rawMs;
    Model3D_FreeAll();
    GR_Light_DefineEnable(0, false);
    GR_3D_SetLighting(false);
    GR_3D_SetMode(false);
}

}  // namespace

BENCHMARK(BM_ModelDraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
