// Shaders on the gl back end (llvmpipe without a GPU), in one run: frames of
// 10,000 rotated, textured 16 x 16 sprites drawn with GR_TPE_DrawExt through
// the device's own shader and through a pass-through HLSL pair, beside raw
// OpenGL drawing the same quads (computed on the CPU, one upload, one draw)
// with the very GLSL the translator made of that pair; and the milliseconds
// one pair takes to compile (translation, GL's compile and the link test).
// Each frame ends with glFinish, so the figures include the rasterising.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../Graphics/RawGL.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/ShaderM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Platform/Graphics/gl/hlsl/HlslTranslate.h"
#include "Top/Quillon_Shaders.h"

namespace {

constexpr int32_t kSize = 256, kSprites = 10000, kPage = 64;

const char* kVs = R"(
float4x4 ql_Matrices[5];
struct VSIn { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(VSIn i) { VSOut o; o.pos = mul(ql_Matrices[4], i.pos); o.col = i.col; o.uv = i.uv; return o; }
)";
const char* kPs = R"(
sampler2D ql_BaseTexture;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 { return tex2D(ql_BaseTexture, uv) * col; }
)";

struct Sprite {
    float x, y, angle;
    int32_t colour;
};

bool Device() {
    static bool made = false;
    if (!made) {
        GR_Window_Create(kSize, kSize);
        made = GR_Window_Exists() && GR_D3D_Init(kSize, kSize, 0);
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        Quillon_InstallShaders();
    }
    return made;
}

const std::vector<Sprite>& Sprites() {
    static std::vector<Sprite> s;
    if (s.empty()) {
        uint32_t seed = 12345;
        for (int32_t i = 0; i < kSprites; ++i) {
            seed = seed * 1103515245u + 12345u;
            s.push_back({static_cast<float>((seed >> 8) % (kSize - 16)),
                         static_cast<float>((seed >> 20) % (kSize - 16)), static_cast<float>(seed % 628) / 100.0f,
                         static_cast<int32_t>(seed & 0xFFFFFF)});
        }
    }
    return s;
}

std::vector<uint32_t> PagePixels() {
    std::vector<uint32_t> px(kPage * kPage);
    for (int y = 0; y < kPage; ++y)
        for (int x = 0; x < kPage; ++x) px[y * kPage + x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8;
    return px;
}

Shader* PassShader() {
    static Shader* s = nullptr;
    if (s == nullptr) {
        Shader fields;
        fields.name = "shd_bench_pass";
        fields.sources[4] = kVs;
        fields.sources[5] = kPs;
        s = Shader_Create(fields);
        if (!Shader_Compile(s)) s = nullptr;
    }
    return s;
}

// The share of the frame's pixels that something lit, read back before the
// frame ends: the three ways must light the same share, or a figure is not
// of the same work (a shader that puts its quads off the screen is fast).
double LitShare() {
    GraphicsFlush();
    std::vector<uint8_t> px(static_cast<size_t>(kSize) * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    size_t lit = 0;
    for (size_t i = 0; i < px.size(); i += 4) lit += (px[i] | px[i + 1] | px[i + 2]) > 8 ? 1 : 0;
    return static_cast<double>(lit) / (static_cast<double>(kSize) * kSize);
}

void BeginFrame() {
    Start_Frame();
    GR_SetBlendMode(0);
    GR_Draw_Clear(0xFF000000u);
    GraphicsFlush();
}

// state.range(0): through the pass-through shader.
void BM_SpritesEngine(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    Shader* pass = state.range(0) != 0 ? PassShader() : nullptr;
    if (state.range(0) != 0 && pass == nullptr) {
        state.SkipWithError("the pass-through shader did not compile");
        return;
    }
    static std::vector<uint32_t> pixels = PagePixels();
    const int32_t id = GR_Texture_CreateFromData(kPage, kPage, pixels.data(), kPage * kPage * 4);
    TPageEntry e{8, 8, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(id)};
    const std::vector<Sprite>& sprites = Sprites();
    double lit = 0;
    auto frame = [&](bool read) {
        BeginFrame();
        Shader_SetPending(pass);
        if (Shader_Dirty()) Shader_Apply();
        for (const Sprite& s : sprites) GR_TPE_DrawExt(&e, 8, 8, s.x, s.y, 1, 1, s.angle, s.colour, 0.5f);
        Shader_SetPending(nullptr);
        if (Shader_Dirty()) Shader_Apply();
        if (read) lit = LitShare();
        End_Frame(false);
        glFinish();
    };
    for (int i = 0; i < 30; ++i) frame(false);
    for (auto _ : state) frame(false);
    frame(true);
    state.counters["lit"] = lit;
    state.SetItemsProcessed(state.iterations() * kSprites);
    GR_Texture_Free(id);
}

// llvmpipe has clip control, so the translated GLSL needs no depth fix-up
// define.
GLuint Compile(GLenum kind, const std::string& glsl) { return rawgl::Shader(kind, glsl.c_str()); }

// The same quads in raw OpenGL with the translated GLSL: ql_Matrices[4]
// the engine's world x view x projection, as the device sends it.
void BM_SpritesRawTranslatedGLSL(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    const hlsl::Result vs = hlsl::Translate(hlsl::Stage::Vertex, kVs, std::strlen(kVs));
    const hlsl::Result ps = hlsl::Translate(hlsl::Stage::Pixel, kPs, std::strlen(kPs));
    if (!vs.ok || !ps.ok) {
        state.SkipWithError("the pair does not translate");
        return;
    }
    const GLuint program = glCreateProgram();
    const GLuint v = Compile(GL_VERTEX_SHADER, vs.glsl), f = Compile(GL_FRAGMENT_SHADER, ps.glsl);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        state.SkipWithError("the translated GLSL does not link");
        return;
    }
    BeginFrame();
    Matrix wvp;
    GR_D3D_GetMatrix(4, &wvp);
    End_Frame(false);
    GLint before = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &before);
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "qlgl_VC.ql_Matrices[4]"), 1, GL_TRUE, wvp.m);
    glUniform2f(glGetUniformLocation(program, "qlgl_Pixel"), 2.0f / kSize, 2.0f / kSize);
    glUniform1i(glGetUniformLocation(program, "qlgl_AlphaFunc"), 0);
    glUniform1i(glGetUniformLocation(program, "ql_BaseTexture"), 0);
    glUseProgram(static_cast<GLuint>(before));
    rawgl::Quads raw;
    raw.Make(kSize, kSize);
    // The quads' own program replaced by the translated one.
    glDeleteProgram(raw.program);
    raw.program = program;
    static std::vector<uint32_t> pixels = PagePixels();
    const GLuint tex = rawgl::Texture(kPage, kPage, pixels.data());
    const std::vector<Sprite>& sprites = Sprites();
    std::vector<SVertexTex> quads(6 * sprites.size());
    const float ul = 8.0f / kPage, ur = 24.0f / kPage;
    auto draw = [&] {
        SVertexTex* q = quads.data();
        for (const Sprite& s : sprites) {
            const float c = std::cos(s.angle), sn = std::sin(s.angle);
            const float px[4] = {-8, 8, 8, -8}, py[4] = {-8, -8, 8, 8};
            float X[4], Y[4];
            for (int k = 0; k < 4; ++k) {
                X[k] = s.x + c * px[k] + sn * py[k];
                Y[k] = s.y - sn * px[k] + c * py[k];
            }
            const uint32_t col = Colour_ToVertexColour(s.colour, 0.5f);
            q[0] = {X[0], Y[0], 0, col, ul, ul};
            q[1] = {X[1], Y[1], 0, col, ur, ul};
            q[2] = {X[2], Y[2], 0, col, ur, ur};
            q[3] = q[2];
            q[4] = {X[3], Y[3], 0, col, ul, ur};
            q[5] = q[0];
            q += 6;
        }
        raw.Draw(tex, quads);
    };
    for (auto _ : state) {
        BeginFrame();
        draw();
        End_Frame(false);
        glFinish();
    }
    BeginFrame();
    draw();
    state.counters["lit"] = LitShare();
    End_Frame(false);
    state.SetItemsProcessed(state.iterations() * kSprites);
    glDeleteTextures(1, &tex);
    raw.Free();
}

// One pair compiled as the shader module compiles it: both stages through
// the translator and GL, the shaders made and released.
void BM_ShaderPairCompile(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        GraphicsShaderCode v, p;
        const bool ok = Graphics_CompileShader(GSHADER_VERTEX, kVs, static_cast<uint32_t>(std::strlen(kVs)), &v) &&
                        Graphics_CompileShader(GSHADER_PIXEL, kPs, static_cast<uint32_t>(std::strlen(kPs)), &p);
        if (!ok) {
            state.SkipWithError("the pair does not compile");
            return;
        }
        Graphics_ReleaseShader(Graphics_CreateShader(GSHADER_VERTEX, v));
        Graphics_ReleaseShader(Graphics_CreateShader(GSHADER_PIXEL, p));
    }
}

}  // namespace

BENCHMARK(BM_SpritesEngine)->Arg(0)->Arg(1)->ArgName("shader")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SpritesRawTranslatedGLSL)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ShaderPairCompile)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
