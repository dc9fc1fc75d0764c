// Sprites per second on the gl back end (llvmpipe without a GPU): frames of
// 10,000 textured 16 x 16 sprites drawn with GR_TPE_DrawExt from one page
// entry (unrotated, then rotated), through the batcher and the device
// textures, beside the same textured quads in raw OpenGL in the same run:
// the quads computed on the CPU each frame, one buffer upload and one draw
// with a minimal texture-times-colour program. Each frame ends with
// glFinish, so the figures include the rasterising.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"

namespace {

constexpr int32_t kSize = 256, kSprites = 10000, kPage = 64;

struct Sprite {
    float x, y, angle;
    int32_t colour;
};

bool Device() {
    static bool made = false;
    if (!made) {
        GR_Window_Create(kSize, kSize);
        made = GR_Window_Exists() && GR_D3D_Init(kSize, kSize, 0);
    }
    return made;
}

std::vector<uint32_t> PagePixels() {
    std::vector<uint32_t> px(kPage * kPage);
    for (int y = 0; y < kPage; ++y)
        for (int x = 0; x < kPage; ++x) px[y * kPage + x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8;
    return px;
}

const std::vector<Sprite>& Sprites(bool rotated) {
    static std::vector<Sprite> v[2];
    std::vector<Sprite>& s = v[rotated];
    if (s.empty()) {
        uint32_t seed = 12345;
        for (int32_t i = 0; i < kSprites; ++i) {
            seed = seed * 1103515245u + 12345u;
            s.push_back({static_cast<float>((seed >> 8) % (kSize - 16)), static_cast<float>((seed >> 20) % (kSize - 16)),
                         rotated ? static_cast<float>(seed % 628) / 100.0f : 0.0f,
                         static_cast<int32_t>(seed & 0xFFFFFF)});
        }
    }
    return s;
}

void BeginFrame() {
    Start_Frame();
    GR_SetBlendMode(0);
    GR_Draw_Clear(0xFF000000u);
    GraphicsFlush();
}

// state.range(0): rotated sprites.
void BM_SpritesDrawExt(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    static std::vector<uint32_t> pixels = PagePixels();
    const int32_t id = GR_Texture_CreateFromData(kPage, kPage, pixels.data(), kPage * kPage * 4);
    TPageEntry e{8, 8, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(id)};
    if (!GR_Texture_Exists(id) || GR_Texture_GetDeviceTexture(id) == nullptr) {
        state.SkipWithError("no device texture");
        return;
    }
    const std::vector<Sprite>& sprites = Sprites(state.range(0) != 0);
    auto frame = [&] {
        BeginFrame();
        for (const Sprite& s : sprites) GR_TPE_DrawExt(&e, 8, 8, s.x, s.y, 1, 1, s.angle, s.colour, 0.5f);
        End_Frame(false);
        glFinish();
    };
    // Untimed: the first upload, and the frames in which the batcher grows
    // its buffers to the scene.
    for (int i = 0; i < 30; ++i) frame();
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * kSprites);
    state.counters["draws/frame"] = GR_Batch_DrawCalls();
    GR_Texture_Free(id);
}

GLuint Shader(GLenum kind, const char* text) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

void BM_SpritesRawGL(benchmark::State& state) {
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
    const std::vector<Sprite>& sprites = Sprites(state.range(0) != 0);
    std::vector<SVertexTex> quads(6 * sprites.size());
    const float ul = 8.0f / kPage, ur = 24.0f / kPage;
    for (auto _ : state) {
        BeginFrame();
        SVertexTex* v = quads.data();
        for (const Sprite& s : sprites) {
            const float c = std::cos(s.angle), sn = std::sin(s.angle);
            const float px[4] = {-8, 8, 8, -8}, py[4] = {-8, -8, 8, 8};
            float X[4], Y[4];
            for (int k = 0; k < 4; ++k) {
                X[k] = s.x + c * px[k] + sn * py[k];
                Y[k] = s.y - sn * px[k] + c * py[k];
            }
            const uint32_t col = Colour_ToVertexColour(s.colour, 0.5f);
            v[0] = {X[0], Y[0], 0, col, ul, ul};
            v[1] = {X[1], Y[1], 0, col, ur, ul};
            v[2] = {X[2], Y[2], 0, col, ur, ur};
            v[3] = v[2];
            v[4] = {X[3], Y[3], 0, col, ul, ur};
            v[5] = v[0];
            v += 6;
        }
        glUseProgram(program);
        glUniform2f(glGetUniformLocation(program, "uScale"), 2.0f / kSize, 2.0f / kSize);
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
    state.SetItemsProcessed(state.iterations() * kSprites);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteTextures(1, &tex);
    glDeleteProgram(program);
}

}  // namespace

BENCHMARK(BM_SpritesDrawExt)->Arg(0)->Arg(1)->ArgName("rotated")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SpritesRawGL)->Arg(0)->Arg(1)->ArgName("rotated")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
