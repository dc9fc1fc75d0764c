// Shaders on the real gl back end under Xvfb with llvmpipe: Direct3D 9 style
// HLSL pairs compiled through the translator, bound by the shader module and
// drawn by the engine's own drawing, read back and compared with the device's
// own drawing of the same scene, or with where shader_uniform_model.py puts
// each uniform's values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/ShaderM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Platform/Graphics/Graphics.h"
#include "Top/Quillon_Shaders.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"
#include "support/Png.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace {

// Frame size for the device, the read-back and every pixel lookup. Pixel (x, y) is px[y * W + x],
// so the coordinates drawn below are chosen to fit 64 x 64.
constexpr int32_t W = 64, H = 64;

// Position by the kept world x view x projection (column-major registers:
// the matrix on the left), texture x colour.
const char* kPassVs = R"(
float4x4 ql_Matrices[5];
struct VSIn { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(VSIn i) {
    VSOut o;
    o.pos = mul(ql_Matrices[4], i.pos);
    o.col = i.col;
    o.uv = i.uv;
    return o;
}
)";
// The sampler's name matters: the compiled record looks it up as the base texture, and the tests
// read the index it finds from baseTextureSampler.
const char* kPassPs = R"(
sampler2D ql_BaseTexture;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 { return tex2D(ql_BaseTexture, uv) * col; }
)";
// The colour alone, for untextured drawing.
const char* kColourVs = R"(
float4x4 ql_Matrices[5];
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; };
VSOut main(float4 pos : POSITION, float4 col : COLOR0) {
    VSOut o;
    o.pos = mul(ql_Matrices[4], pos);
    o.col = col;
    return o;
}
)";
const char* kColourPs = "float4 main(float4 col : COLOR0) : COLOR0 { return col; }";

// What reached the run-time error sink, with the shader-error context the
// report is built with.
struct Report {
    // A copy of the sink's text, so a report can still be compared after the sink has returned.
    std::string text;
    bool fatal, shader, fragment;
    std::string shaderName;
};
// Global because the sink is a plain function with no object to write to. The fixture empties it
// before each test, and a test empties it again just before the step whose reports it counts.
std::vector<Report> g_reports;
// Reads the error context during the call, while it still describes the shader being reported, and
// stores null strings as empty ones so that the tests can compare them directly.
void Sink(const char* text, bool fatal) {
    const ErrorEventContext& c = Error_GetEventContext();
    g_reports.push_back(Report{text != nullptr ? text : "", fatal, c.compilingShader, c.fragmentShader,
                               c.shaderName != nullptr ? c.shaderName : ""});
}

// Gives each test its own device and window. Make() builds a shader record, Use() makes it
// current, Frame() draws and reads back one picture, and Close() compares two pictures.
class ShaderGL : public ::testing::Test {
  protected:
    void SetUp() override {
        // The device must exist before the steps below. When this assertion fails, GoogleTest
        // skips the test body but still runs TearDown().
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        Quillon_InstallShaders();
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        g_reports.clear();
        Error_SetReportSink(Sink);
    }
    void TearDown() override {
        // A test that stops half way can leave its scene open, so the frame is ended here before
        // anything it may use is freed.
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        // Shaders and textures go while the device is still there, then the device, then its
        // window. The error sink is removed last, so reports raised during the teardown still
        // reach g_reports.
        Shader_FreeAll();
        GR_Texture_FreeAll();
        GR_Batch_SetTextureBinder(nullptr);
        GR_D3D_Finish();
        GR_Window_Destroy();
        Error_SetReportSink(nullptr);
    }

    // A compiled record of the pair (texts kept by the fixture).
    Shader* Make(const char* name, const std::string& vs, const std::string& ps, int32_t kind = 0) {
        // Both texts are stored before either pointer is taken, because the second push_back may
        // move the strings already in the vector.
        texts_.push_back(vs);
        texts_.push_back(ps);
        Shader fields;
        fields.name = name;
        fields.kind = kind;
        // Slot 4 takes the vertex text and slot 5 the pixel text.
        fields.sources[4] = texts_[texts_.size() - 2].c_str();
        fields.sources[5] = texts_.back().c_str();
        Shader* s = Shader_Create(fields);
        // The outcome is not checked here. A pair that fails to compile still comes back as a
        // record, and the caller looks at ErrorText(), failedStage and program.
        Shader_Compile(s);
        return s;
    }
    static void Use(Shader* s) {
        // Setting a shader only marks it as pending. Applying it at once makes it current for the
        // uniform calls and draws that follow. Null goes back to the device's own shader.
        Shader_SetPending(s);
        if (Shader_Dirty()) Shader_Apply();
    }
    // One frame cleared to a dark colour, drawn by draw(); its pixels.
    template <typename Draw>
    std::vector<uint32_t> Frame(Draw draw) {
        Start_Frame();
        // Blend mode, colour and alpha are set afresh each time, so two frames under comparison
        // start alike whatever the previous scene left behind.
        GR_SetBlendMode(0);
        // The colour is given with blue in the high byte and red in the low one, so 0x302010 reads
        // back as 0x102030, the value the alpha test looks for.
        GR_Draw_Clear(0xFF302010u);
        GR_Draw_SetColour(0xFFFFFF);
        GR_Draw_SetAlpha(1);
        draw();
        std::vector<uint32_t> px;
        // Ends the frame that Start_Frame() began as well as reading it, so nothing may be drawn
        // after this line.
        EXPECT_TRUE(support::EndFrameReadBack(W, H, &px));
        // Without this, the next frame would start with the shader of this one, and a picture
        // meant to show the device's own drawing would be shaded.
        Use(nullptr);
        return px;
    }
    // Pixel by pixel within one per channel; the first few misses said.
    static ::testing::AssertionResult Close(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                                            int tolerance = 1) {
        // Checked first because the loop indexes both pictures by the size of the first.
        if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
        int misses = 0;
        std::ostringstream why;
        for (size_t i = 0; i < a.size(); ++i) {
            // Shifts 0, 8 and 16 cover blue, green and red. Alpha is not compared.
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF);
                // With a tolerance of 1, 0x40 against 0x41 passes and 0x40 against 0x42 is a miss.
                if (std::abs(d) > tolerance) {
                    if (misses++ < 5)
                        why << " (" << i % W << "," << i / W << "): " << std::hex << a[i] << " vs " << b[i] << std::dec;
                    // Leaves the channel loop, so a pixel counts once however many of its channels
                    // differ.
                    break;
                }
            }
        }
        if (misses == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << misses << " pixels differ:" << why.str();
    }
    static void Save(const char* name, const std::vector<uint32_t>& px) {
        // Pictures are written only when QUILL_SHADER_PNG names a folder; otherwise the call does
        // nothing.
        if (const char* dir = std::getenv("QUILL_SHADER_PNG"))
            support::WriteFramePng(std::string(dir) + "/" + name + ".png", px, W, H);
    }

    // Owns the source texts the records were given pointers to. It outlives TearDown(), which
    // frees the shaders.
    std::vector<std::string> texts_;
};

// A 4 x 4 texture of distinct colours, some of them translucent.
int32_t Checker() {
    // Texels are 0xAARRGGBB. Every third one has alpha 0x80, the others 0xFF: texel 0 is
    // 0x80143CFF (red 20, green 60, blue 255) and texel 1 is 0xFF499DF2.
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = ((i % 3 == 0 ? 0x80u : 0xFFu) << 24) | ((i * 53 + 20) & 0xFF) << 16 | ((i * 97 + 60) & 0xFF) << 8 |
                    ((255 - i * 13) & 0xFF);
    // The last argument is the size in bytes, 64 here. The result is a texture index, and a caller
    // takes a negative one as failure.
    return GR_Texture_CreateFromData(4, 4, texels.data(), 4 * 4 * 4);
}

TEST_F(ShaderGL, ShadersAreSupportedAndCompileAndASyntaxErrorIsTheFragmentStagesFatalReport) {
    GraphicsCaps caps;
    Graphics_GetCaps(&caps);
    // Direct3D 9 version words for shader model 3.0: the high half tells vertex from pixel
    // shaders, and the low half 0x0300 is the version.
    EXPECT_EQ(caps.vertexShaderVersion, 0xFFFE0300u);
    EXPECT_EQ(caps.pixelShaderVersion, 0xFFFF0300u);
    EXPECT_TRUE(GR_D3D_ShadersSupported());

    Shader* pass = Make("shd_pass", kPassVs, kPassPs);
    EXPECT_EQ(pass->ErrorText(), nullptr) << pass->ErrorText();
    ASSERT_NE(pass->program, nullptr);
    // kPassPs declares a single sampler, so the base texture lands on stage 0.
    EXPECT_EQ(pass->baseTextureSampler, 0);
    EXPECT_GE(pass->matricesUniform, 0);

    // The pixel text lacks the semicolon after "return col". The vertex text is the one that has
    // just compiled, so the failure can only belong to the pixel stage.
    Shader* bad = Make("shd_bad", kPassVs, "float4 main(float4 col : COLOR0) : COLOR0 { return col }");
    ASSERT_NE(bad->ErrorText(), nullptr);
    EXPECT_NE(std::string(bad->ErrorText()).find("ERROR"), std::string::npos) << bad->ErrorText();
    EXPECT_EQ(bad->failedStage, SHADER_STAGE_PIXEL);
    EXPECT_EQ(bad->program, nullptr);
    // Drops anything reported while compiling, so the count below covers only what using the
    // broken shader raises.
    g_reports.clear();
    Use(bad);
    // The fatal report of a failed fragment stage ("FATAL ERROR in Fragment
    // Shader compilation", the name, glslang's text).
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_TRUE(g_reports[0].fatal);
    EXPECT_TRUE(g_reports[0].shader);
    EXPECT_TRUE(g_reports[0].fragment);
    EXPECT_EQ(g_reports[0].shaderName, "shd_bad");
    EXPECT_EQ(g_reports[0].text, bad->ErrorText());
    Use(nullptr);

    // A vertex shader without a POSITION output fails with a message.
    Shader* nopos = Make("shd_nopos", "float4 main(float4 p : POSITION) : COLOR0 { return p; }", kColourPs);
    ASSERT_NE(nopos->ErrorText(), nullptr);
    // kColourPs is valid, so the blame has to fall on the vertex stage.
    EXPECT_EQ(nopos->failedStage, SHADER_STAGE_VERTEX);
    EXPECT_NE(std::string(nopos->ErrorText()).find("POSITION"), std::string::npos);

    // Varyings meet by semantic, and a pixel stage may read fewer
    // components than the vertex stage writes.
    Shader* fewer = Make("shd_fewer", kColourVs, "float4 main(float2 col : COLOR0) : COLOR0 { return col.xyxy; }");
    EXPECT_EQ(fewer->ErrorText(), nullptr) << fewer->ErrorText();
}

TEST_F(ShaderGL, APassThroughShaderDrawsAsTheDevicesOwnShader) {
    Shader* pass = Make("shd_pass", kPassVs, kPassPs);
    Shader* colour = Make("shd_colour", kColourVs, kColourPs);
    ASSERT_EQ(pass->ErrorText(), nullptr) << pass->ErrorText();
    ASSERT_EQ(colour->ErrorText(), nullptr) << colour->ErrorText();
    const int32_t tex = Checker();
    ASSERT_GE(tex, 0);
    // Textured draws with scaling, rotation, tint, alpha and a second blend mode, so the
    // comparison covers the state the batch changes between sprites.
    auto sprites = [&] {
        GR_Texture_DrawExt(tex, 2, 2, 12, 12, 4, 3, 0, 0xFFFFFF, 1);
        GR_Texture_DrawExt(tex, 2, 2, 40, 20, 5, 5, 30, 0x80FFC0, 0.75f);
        GR_SetBlendMode(1);
        GR_Texture_DrawExt(tex, 0, 0, 20, 40, 6, 4, 200, 0xFFFFFF, 0.5f);
        GR_SetBlendMode(0);
    };
    // Untextured draws, which need the colour-only shader: kPassPs would multiply them by a
    // texture sample.
    auto shapes = [] {
        GR_Draw_SetColour(0x40C0FF);
        GR_Draw_Rectangle(30, 40, 60, 60, false);
        GR_Draw_TriangleColour(2, 50, 20, 62, 2, 62, 0x0000FF, 0x00FF00, 0xFF0000, false);
        GR_Draw_SetAlpha(0.5f);
        GR_Draw_LineWidth(0, 0, 63, 30, 3);
    };
    // A vertex buffer of position and colour, drawn from the device's
    // buffer after the batch.
    const GraphicsVertex strip[4] = {
        {44, 2, 0, 0xFFFF0000u}, {62, 2, 0, 0x8000FF00u}, {44, 30, 0, 0xFF0000FFu}, {62, 30, 0, 0xFFFFFFFFu}};
    const uint32_t vb = Graphics_CreateVertexBuffer(sizeof strip, false);
    ASSERT_NE(vb, 0u);
    void* at = Graphics_LockVertexBuffer(vb, 0, sizeof strip, 0);
    ASSERT_NE(at, nullptr);
    std::memcpy(at, strip, sizeof strip);
    ASSERT_TRUE(Graphics_UnlockVertexBuffer(vb));
    auto buffer = [&] {
        // Sends the batched shapes first. The direct draw below bypasses the batch, so without the
        // flush the order of drawing could change.
        GraphicsFlush();
        // Position and colour only, which are the two inputs kColourVs declares.
        Graphics_SetFVF(GFVF_XYZ | GFVF_DIFFUSE);
        Graphics_SetStreamSource(vb, 0, sizeof(GraphicsVertex));
        // Two triangles from the four strip vertices.
        Graphics_DrawPrimitive(GPT_TRIANGLESTRIP, 0, 2);
    };
    const std::vector<uint32_t> own = Frame([&] {
        sprites();
        shapes();
        buffer();
    });
    const std::vector<uint32_t> shaded = Frame([&] {
        // The shader changes along with the kind of drawing: texture times colour for sprites,
        // colour alone for the rest. The scene is otherwise the same as in the first frame.
        Use(pass);
        sprites();
        Use(colour);
        shapes();
        buffer();
    });
    // Released only now because both frames draw from it.
    Graphics_ReleaseVertexBuffer(vb);
    Save("pass_own", own);
    Save("pass_shaded", shaded);
    EXPECT_TRUE(Close(own, shaded));
    EXPECT_NE(own[12 * W + 12], 0xFF302010u) << "the scene drew";
}

// The readout: pixel (x, y) of a 16 x 8 rectangle shows one uniform element
// as grey, by the vertex position passed through.
// View and projection only: the world matrix is a value under test. A
// shader of kind 1 gets the matrices transposed, so it multiplies the other
// way round.
std::string ReadVs(int32_t kind) {
    // Only the multiplication order depends on the kind. Kind 1 computes pos x view x projection
    // with the vector on the left; otherwise it is projection x (view x pos). The untransformed
    // position goes to the pixel stage as the readout coordinate.
    return std::string(R"(
float4x4 ql_Matrices[5];
struct VSOut { float4 pos : POSITION; float2 at : TEXCOORD0; };
VSOut main(float4 pos : POSITION) {
    VSOut o;
)") +
           (kind == 1 ? "    o.pos = mul(mul(pos, ql_Matrices[0]), ql_Matrices[1]);\n"
                      : "    o.pos = mul(ql_Matrices[1], mul(ql_Matrices[0], pos));\n") +
           R"(
    o.at = pos.xy;
    return o;
}
)";
}
// Row 0 shows uf, row 1 the two arr elements at x 0 and x 4, rows 2 to 5 m1 at x 0 and world at x
// 8, and row 6 iv and bv. Other pixels stay black. The coordinate list in the test must follow
// this layout.
const char* kReadPs = R"(
float4 uf;
float3 arr[2];
float4x4 m1;
float4x4 world;
int iv;
bool bv;
float4 main(float2 at : TEXCOORD0) : COLOR0 {
    // The view's half-pixel shift puts pixel (x, y) at (x + 0.5, y + 0.5).
    int x = (int)floor(at.x);
    int y = (int)floor(at.y);
    float v = 0;
    if (y == 0 && x < 4) v = uf[x];
    if (y == 1 && x < 3) v = arr[0][x];
    if (y == 1 && x >= 4 && x < 7) v = arr[1][x - 4];
    if (y >= 2 && y < 6 && x < 4) v = m1[y - 2][x];
    if (y >= 2 && y < 6 && x >= 8 && x < 12) v = world[y - 2][x - 8];
    if (y == 6 && x == 0) v = iv / 255.0;
    if (y == 6 && x == 1) v = bv ? 1.0 : 0.5;
    return float4(v, v, v, 1);
}
)";

// Formats a JSON list for the model. Nine significant digits are enough to bring a float back
// unchanged, so the model works on the same values as the shader.
std::string Numbers(const float* v, int n) {
    std::ostringstream o;
    o.precision(9);
    o << "[";
    for (int i = 0; i < n; ++i) o << (i ? ", " : "") << v[i];
    o << "]";
    return o.str();
}

TEST_F(ShaderGL, UniformsLandWhereTheModelOfTheRegistersPutsThem) {
    // Values that survive 8-bit read-back exactly.
    auto value = [](int i) { return float((i * 37) % 251 + 2) / 255.0f; };
    // uf has three values although the shader declares a float4. The fourth component is still
    // read out and compared with what the model says it holds.
    float uf[3], arr[6], m1[16], world[16];
    for (int i = 0; i < 3; ++i) uf[i] = value(i);
    for (int i = 0; i < 6; ++i) arr[i] = value(10 + i);
    for (int i = 0; i < 16; ++i) m1[i] = value(20 + i), world[i] = value(40 + i);
    // Both matrix conventions run, since the kind decides how matrices are laid out for the
    // shader.
    for (int32_t kind : {1, 0}) {
        SCOPED_TRACE(kind);
        Shader* s = Make(kind == 1 ? "shd_read1" : "shd_read0", ReadVs(kind), kReadPs, kind);
        ASSERT_EQ(s->ErrorText(), nullptr) << s->ErrorText();
        const std::vector<uint32_t> px = Frame([&] {
            Use(s);
            // An ASSERT in this lambda leaves only the lambda. Frame() still ends the scene and
            // reads it back.
            ASSERT_TRUE(Shader_SetUniformF(Shader_FindUniform(s, "uf"), 3, uf));
            // The count is in floats, not array elements: 6 for two float3, and 16 for the matrix
            // below.
            ASSERT_TRUE(Shader_SetUniformFArray(Shader_FindUniform(s, "arr"), 6, arr));
            ASSERT_TRUE(Shader_SetUniformFArray(Shader_FindUniform(s, "m1"), 16, m1));
            Matrix w;
            for (int i = 0; i < 16; ++i) w.m[i] = world[i];
            ASSERT_TRUE(Shader_SetUniformMatrices(Shader_FindUniform(s, "world"), 1, w.m));
            // The I and B calls reach int and bool uniforms through the
            // float registers.
            const int32_t i77[4] = {77, 0, 0, 0}, on[4] = {1, 0, 0, 0};
            // The integers come in groups of four, with count 1 for one group. The shader shows iv
            // / 255, so 77 should read back as 77.
            ASSERT_TRUE(Shader_SetUniformI(Shader_FindUniform(s, "iv"), 1, i77));
            ASSERT_TRUE(Shader_SetUniformB(Shader_FindUniform(s, "bv"), 1, on));
            // Covers the whole 16 x 8 readout area; each pixel works out from its position which
            // element to show.
            GR_Draw_Rectangle(0, 0, 16, 8, false);
        });
        Save(kind == 1 ? "uniforms_kind1" : "uniforms_kind0", px);
        std::ostringstream in;
        in << "{\"kind\": " << kind << ", \"uf\": " << Numbers(uf, 3) << ", \"arr\": " << Numbers(arr, 6)
           << ", \"m1\": " << Numbers(m1, 16) << ", \"world\": " << Numbers(world, 16) << "}\n";
        // The model reads the uniforms as JSON on its standard input and prints the expected
        // readout values in pixel order.
        const RunResult run = RunProgramWithInput(
            support::Python(), support::SourceDir() + "/tests/Platform/Graphics/shader_uniform_model.py", in.str());
        ASSERT_EQ(run.code, 0) << run.out;
        std::istringstream model(run.out);
        std::vector<double> v;
        for (double d; model >> d;) v.push_back(d);
        // 4 for uf, 3 + 3 for arr, and 16 each for m1 and world. iv and bv are not modelled and
        // are checked separately below.
        ASSERT_EQ(v.size(), 42u) << run.out;
        // (x, y) of each model value.
        std::vector<std::pair<int, int>> at;
        // Must list the pixels in the order in which the model prints its values, because the two
        // are matched by index.
        for (int x = 0; x < 4; ++x) at.emplace_back(x, 0);
        for (int x = 0; x < 3; ++x) at.emplace_back(x, 1);
        for (int x = 4; x < 7; ++x) at.emplace_back(x, 1);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) at.emplace_back(c, 2 + r);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) at.emplace_back(8 + c, 2 + r);
        for (size_t i = 0; i < v.size(); ++i) {
            const uint32_t p = px[size_t(at[i].second * W + at[i].first)];
            // Red alone is enough, as the pixel stage writes the same value to all three colour
            // channels.
            const int got = int((p >> 16) & 0xFF), want = int(std::lround(v[i] * 255));
            EXPECT_NEAR(got, want, 1) << "value " << i << " at (" << at[i].first << "," << at[i].second << ")";
        }
        EXPECT_EQ((px[6 * W + 0] >> 16) & 0xFF, 77u);
        // True shows as 255, while false would show as about 128, so it can be told from both
        // false and an unwritten pixel.
        EXPECT_EQ((px[6 * W + 1] >> 16) & 0xFF, 255u);
    }
}

TEST_F(ShaderGL, TheAlphaTestAppliesAndASecondSourceBlendDrawsAsWithoutTheShader) {
    Shader* pass = Make("shd_pass", kPassVs, kPassPs);
    ASSERT_EQ(pass->ErrorText(), nullptr) << pass->ErrorText();
    const int32_t tex = Checker();
    auto scene = [&] {
        GR_SetAlphaTest(true);
        // The reference lies between the texture's two alphas: texels of 0x80 are cut and those of
        // 0xFF stay.
        GR_SetAlphaTestRef(0xC0);
        GR_Texture_DrawExt(tex, 0, 0, 4, 4, 6, 6, 0, 0xFFFFFF, 1);
        // Switched off again so that the blended sprite, drawn at alpha 0.6, is not cut as well.
        GR_SetAlphaTest(false);
        // Source colour x (1 - source colour) over the destination: a
        // second-source factor (16: the second colour) reads what the pixel
        // stage writes as its second output.
        GR_SetBlendModeExt(16, 6);
        GR_Texture_DrawExt(tex, 0, 0, 34, 34, 6, 6, 0, 0xC0FFFF, 0.6f);
        GR_SetBlendMode(0);
    };
    const std::vector<uint32_t> own = Frame(scene);
    const std::vector<uint32_t> shaded = Frame([&] {
        Use(pass);
        scene();
    });
    Save("alpha_own", own);
    Save("alpha_shaded", shaded);
    EXPECT_TRUE(Close(own, shaded));
    // The texels of alpha 0x80 were cut: the clear shows through there.
    EXPECT_EQ(shaded[4 * W + 4] & 0xFFFFFF, 0x102030u);
}

TEST_F(ShaderGL, TwoSamplersOnStagesZeroAndOneAndTheBatchTextureOnTheBaseTexturesStage) {
    Shader* two = Make("shd_two", kPassVs, R"(
sampler2D first : register(s0);
sampler2D ql_BaseTexture : register(s1);
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
    return float4(tex2D(first, uv).rg, tex2D(ql_BaseTexture, uv).b, 1);
}
)");
    ASSERT_EQ(two->ErrorText(), nullptr) << two->ErrorText();
    // The index follows the register given in the text, s1, and not a fixed stage.
    EXPECT_EQ(two->baseTextureSampler, 1);
    const uint32_t red = 0xFFC04000u, blue = 0xFF0020E0u;
    // One texture is a bare device texture bound by hand, the other a table entry that the batch
    // binds for itself.
    DeviceTexture* a = GR_D3D_CreateTextureFromPixels(&red, 1, 1, nullptr);
    const int32_t b = GR_Texture_CreateFromData(1, 1, &blue, 4);
    ASSERT_NE(a, nullptr);
    const std::vector<uint32_t> px = Frame([&] {
        Use(two);
        // Stage 0 is bound by hand before the sprite; the sprite's own texture has to go to stage
        // 1 and leave this one alone.
        GR_D3D_SetTexture(0, a);
        GR_Texture_DrawExt(b, 0, 0, 8, 8, 20, 20, 0, 0xFFFFFF, 1);
    });
    Save("samplers", px);
    // Red and green from stage 0, blue from the batch texture on stage 1.
    EXPECT_EQ(px[16 * W + 16] & 0xFFFFFF, 0xC040E0u);
    GR_D3D_SetTexture(0, nullptr);
}

TEST_F(ShaderGL, ResetDrawsWithTheDevicesShaderAndShadersSurviveADeviceReset) {
    Shader* red =
        Make("shd_red", kColourVs, "float4 main(float4 col : COLOR0) : COLOR0 { return float4(1, 0, 0, 1); }");
    ASSERT_EQ(red->ErrorText(), nullptr) << red->ErrorText();
    // The drawing colour is green and the shader always writes red, so the pixel tells which
    // shader ran.
    auto draw = [&](bool shaded) {
        return Frame([&] {
            if (shaded) Use(red);
            GR_Draw_SetColour(0x00FF00);
            GR_Draw_Rectangle(10, 10, 30, 30, false);
        });
    };
    EXPECT_EQ(draw(true)[20 * W + 20] & 0xFFFFFF, 0xFF0000u);
    // Frame() resets after each frame: the device's own shader draws green.
    EXPECT_EQ(draw(false)[20 * W + 20] & 0xFFFFFF, 0x00FF00u);
    GR_D3D_ResetDevice();
    ASSERT_TRUE(GR_DeviceState().lastResetOk);
    // The same record is used again without another Make(), so the shader must work after the
    // reset without the test compiling it anew.
    EXPECT_EQ(draw(true)[20 * W + 20] & 0xFFFFFF, 0xFF0000u);
}

TEST_F(ShaderGL, AVertexFormatWithBlendWeightTangentAndASecondTexCoordFeedsTheShader) {
    Shader* s = Make("shd_elements", R"(
float4x4 ql_Matrices[5];
struct VSIn { float4 pos : POSITION; float4 w : BLENDWEIGHT0; float3 t : TANGENT0; float2 uv1 : TEXCOORD1; };
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; };
VSOut main(VSIn i) {
    VSOut o;
    o.pos = mul(ql_Matrices[4], i.pos);
    o.col = float4(i.w.x, i.t.y, i.uv1.y, 1);
    return o;
}
)",
                     kColourPs);
    ASSERT_EQ(s->ErrorText(), nullptr) << s->ErrorText();
    // Tightly packed floats: w starts at byte 12, t at 28 and uv1 at 40, 48 bytes in all. The
    // element table below must match these offsets.
    struct V {
        float x, y, z;
        float w[4];
        float t[3];
        float uv1[2];
    };
    const GraphicsVertexElement els[] = {{0, GDECL_FLOAT3, GDECLUSAGE_POSITION, 0},
                                         {12, GDECL_FLOAT4, GDECLUSAGE_BLENDWEIGHT, 0},
                                         {28, GDECL_FLOAT3, GDECLUSAGE_TANGENT, 0},
                                         {40, GDECL_FLOAT2, GDECLUSAGE_TEXCOORD, 1}};
    const uint32_t decl = Graphics_CreateVertexDeclaration(els, 4);
    ASSERT_NE(decl, 0u);
    const float r = 0.25f, g = 0.5f, b = 0.75f;
    // Corners go in strip order: top left, top right, bottom left, bottom right. Only the
    // components the shader reads (w.x, t.y, uv1.y) are non-zero, so a wrong offset gives a
    // visibly wrong colour.
    std::vector<V> quad;
    for (auto [x, y] : {std::pair{8.f, 8.f}, {40.f, 8.f}, {8.f, 40.f}, {40.f, 40.f}})
        quad.push_back(V{x, y, 0, {r, 0, 0, 0}, {0, g, 0}, {0, b}});
    const std::vector<uint32_t> px = Frame([&] {
        Use(s);
        // The batch is flushed before the vertex declaration changes, so nothing batched is drawn
        // with the wrong layout.
        GraphicsFlush();
        Graphics_SetVertexDeclaration(decl);
        Graphics_DrawPrimitiveUPStride(GPT_TRIANGLESTRIP, 2, quad.data(), sizeof(V));
        // Takes the declaration off again before Frame() finishes, so it does not reach later
        // drawing.
        Graphics_SetVertexDeclaration(0);
    });
    Save("elements", px);
    const uint32_t p = px[20 * W + 20];
    // 0.25, 0.5 and 0.75 of 255 are 63.75, 127.5 and 191.25, hence 64, 128 and 191 with one step
    // allowed for rounding.
    EXPECT_NEAR(int((p >> 16) & 0xFF), 64, 1);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 128, 1);
    EXPECT_NEAR(int(p & 0xFF), 191, 1);
    Graphics_ReleaseVertexDeclaration(decl);
}

// Lighting in the vertex stage from the built-in light uniforms, as the
// device's own lighting does it: directional lights towards the light,
// point lights within range attenuated by 1 / (1 + d / range), the ambient
// colour added, clamped.
const char* kLitVs = R"(
float4x4 ql_Matrices[5];
float4 ql_Lights_Direction[8];
float4 ql_Lights_PosRange[8];
float4 ql_Lights_Colour[8];
float4 ql_AmbientColour;
bool ql_LightingEnabled;
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; };
VSOut main(float4 pos : POSITION, float3 n : NORMAL0, float4 col : COLOR0) {
    VSOut o;
    o.pos = mul(ql_Matrices[4], pos);
    float3 wpos = mul(ql_Matrices[2], pos).xyz;
    float3 sum = 0;
    for (int i = 0; i < 8; i++) {
        sum += max(dot(n, ql_Lights_Direction[i].xyz), 0) * ql_Lights_Colour[i].rgb;
        float4 pr = ql_Lights_PosRange[i];
        float3 v = pr.xyz - wpos;
        float d = length(v);
        if (pr.w > 0 && d <= pr.w && d > 0) sum += max(dot(n, v / d), 0) / (1 + d / pr.w) * ql_Lights_Colour[i].rgb;
    }
    o.col = ql_LightingEnabled ? float4(saturate(ql_AmbientColour.rgb + col.rgb * sum), col.a) : col;
    return o;
}
)";

TEST_F(ShaderGL, AShaderLitFromTheBuiltInLightsMatchesTheDevicesLighting) {
    Shader* lit = Make("shd_lit", kLitVs, kColourPs);
    ASSERT_EQ(lit->ErrorText(), nullptr) << lit->ErrorText();
    GR_Light_SetAmbientColour(0x302418);
    GR_Light_SetAmbient(0x302418);
    ASSERT_TRUE(GR_Light_DefineDirection(0, -0.3f, 0.5f, 0.8f, 0x90B0FF));
    ASSERT_TRUE(GR_Light_DefineEnable(0, true));
    // The light sits at z -12, the side the normals below face, and its range of 50 leaves the far
    // corners of the picture partly or wholly outside it.
    ASSERT_TRUE(GR_Light_DefinePoint(1, 40, 24, -12, 50, 0x40FF80));
    ASSERT_TRUE(GR_Light_DefineEnable(1, true));
    // An 8 x 8 grid of quads, each turned its own way, in its own colour.
    auto scene = [] {
        GR_3D_PrimitiveBegin(PR_TRIANGLELIST, -1);
        for (int cy = 0; cy < 8; ++cy)
            for (int cx = 0; cx < 8; ++cx) {
                // x and y run from -0.875 to 0.875 across the grid, so each quad has its own
                // normal. They are divided by the length before use because the shader does not
                // normalise them.
                const float nx = (cx - 3.5f) / 4, ny = (cy - 3.5f) / 4, nz = -0.6f;
                const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
                // Each cell gets its own colour. The low byte can carry into the middle one (338
                // at cx = cy = 7), which does no harm: both frames use the same value, and the
                // high byte stays within range at 228.
                const int32_t colour = 0x204080 + cx * 0x1C0010 + cy * 0x00140E;
                const float x = cx * 8.0f, y = cy * 8.0f;
                // Two triangles per quad, as a triangle list shares no vertices.
                const float corners[6][2] = {{x, y}, {x + 8, y}, {x, y + 8}, {x + 8, y}, {x + 8, y + 8}, {x, y + 8}};
                for (const auto& c : corners)
                    GR_3D_VertexNormalColour(c[0], c[1], 0, nx / len, ny / len, nz / len, colour, 1);
            }
        GR_3D_PrimitiveEnd();
    };
    const std::vector<uint32_t> own = Frame([&] {
        GR_3D_SetLighting(true);
        scene();
        // Draws whatever is still batched while lighting is on; turning it off first could leave
        // those quads unlit.
        GraphicsFlush();
        GR_3D_SetLighting(false);
    });
    const std::vector<uint32_t> shaded = Frame([&] {
        // d3d_set_lighting's flag (ql_LightingEnabled) and the render state;
        // the device's own lighting does not run under a vertex shader.
        GR_Light_State().lighting = 1;
        GR_3D_SetLighting(true);
        Use(lit);
        scene();
        GraphicsFlush();
        GR_3D_SetLighting(false);
    });
    Save("lit_own", own);
    Save("lit_shaded", shaded);
    // Two steps are allowed instead of one, since the device and the shader each work out the
    // lighting with their own rounding.
    EXPECT_TRUE(Close(own, shaded, 2));
    // Compares the middles of the first and last quads. Two flat pictures would also match each
    // other, so this makes sure the scene really varies.
    EXPECT_NE(own[4 * W + 4], own[60 * W + 60]) << "the quads are lit differently";
    // The lights and the lighting flag are global and TearDown() does not touch them, so they are
    // put back here for the tests that follow.
    for (int i = 0; i < 2; ++i) GR_Light_DefineEnable(i, false);
    GR_Light_State().lighting = 0;
}

}  // namespace

// The environment is registered before the run so that its set-up comes ahead of the first test's.
// GoogleTest takes ownership of it and deletes it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
