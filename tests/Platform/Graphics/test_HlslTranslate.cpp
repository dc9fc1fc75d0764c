// The HLSL translator on its own (no display): Direct3D 9 style shaders made
// into GLSL 3.30 with the constant table Direct3D 9's compiler gives them,
// and its failures as messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/Graphics/gl/hlsl/HlslTranslate.h"

namespace {

using hlsl::Base;
using hlsl::Constant;
using hlsl::Result;
using hlsl::Stage;

// Feeds short shader texts to hlsl::Translate and inspects the Result, with no graphics device
// involved. Vs and Ps pick the stage and pass the string with its length; a test then checks ok
// first, with messages as the explanation, before it looks at constants through Find or searches
// the generated GLSL for expected fragments. The tests cover how registers are given out, how
// inputs and outputs are named and placed, how bad text fails, and where the text ends. The last
// test checks the semantic name parser alone.
Result Vs(const std::string& t) { return hlsl::Translate(Stage::Vertex, t.c_str(), t.size()); }
Result Ps(const std::string& t) { return hlsl::Translate(Stage::Pixel, t.c_str(), t.size()); }

// The pointer reaches into r.constants, so it is good only while r lives. It is null when no
// constant has exactly this name.
const Constant* Find(const Result& r, const std::string& name) {
    for (const Constant& c : r.constants)
        if (c.name == name) return &c;
    return nullptr;
}

// A complete, valid vertex shader, shared by the tests that need a text known to translate.
const char* kPassVs = R"(
float4x4 ql_Matrices[5];
struct VSIn { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(VSIn i) { VSOut o; o.pos = mul(i.pos, ql_Matrices[4]); o.col = i.col; o.uv = i.uv; return o; }
)";

TEST(HlslTranslate, ConstantsTakeDirect3D9RegistersInDeclarationOrder) {
    const Result r = Vs(R"(
float4x4 ql_Matrices[5];
float4 u1;
float s1;
float s2;
row_major float3x4 rm;
float2x3 cm;
float3 arr[3];
float4 late : register(c100);
int iv;
bool bv;
float4 main(float4 p : POSITION) : POSITION {
    return mul(p, ql_Matrices[4]) + u1 * s1 + s2 + rm[0] + float4(cm[1], 0) + arr[2].xyzz + late + iv + bv;
}
)");
    ASSERT_TRUE(r.ok) << r.messages;
    // The count is in registers for the whole constant, arrays included: five matrices of 4
    // registers make 20. Scalars and vectors have one row, with their length as columns.
    struct Row {
        const char* name;
        Base base;
        uint32_t reg, count, rows, columns, elements;
        bool matrix, rowMajor;
    } const rows[] = {
        // A column-major float4x4 takes a register per column, 4 per element.
        {"ql_Matrices", Base::Float, 0, 20, 4, 4, 5, true, false},
        {"u1", Base::Float, 20, 1, 1, 4, 1, false, false},
        // Scalars do not share a register.
        {"s1", Base::Float, 21, 1, 1, 1, 1, false, false},
        {"s2", Base::Float, 22, 1, 1, 1, 1, false, false},
        // row_major: one register per row; column-major: one per column.
        {"rm", Base::Float, 23, 3, 3, 4, 1, true, true},
        {"cm", Base::Float, 26, 3, 2, 3, 1, true, false},
        {"arr", Base::Float, 29, 3, 1, 3, 3, false, false},
        {"late", Base::Float, 100, 1, 1, 4, 1, false, false},
        {"iv", Base::Int, 32, 1, 1, 1, 1, false, false},
        {"bv", Base::Bool, 33, 1, 1, 1, 1, false, false},
    };
    for (const Row& w : rows) {
        SCOPED_TRACE(w.name);
        const Constant* c = Find(r, w.name);
        // Fatal, because the checks below dereference c.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->base, w.base);
        EXPECT_EQ(c->registerIndex, w.reg);
        EXPECT_EQ(c->registerCount, w.count);
        EXPECT_EQ(c->rows, w.rows);
        EXPECT_EQ(c->columns, w.columns);
        EXPECT_EQ(c->elements, w.elements);
        EXPECT_EQ(c->matrix, w.matrix);
        EXPECT_EQ(c->rowMajor, w.rowMajor);
        EXPECT_EQ(c->glslName, std::string("qlgl_VC.") + w.name);
    }
    // One past the highest register taken, not a sum: late sits at c100, so 101, though the ten
    // constants fill only 35 registers. An explicit register doesn't move the ones after it
    // either; iv follows arr at c32.
    EXPECT_EQ(r.registersUsed, 101u);
    // Declaration order.
    ASSERT_EQ(r.constants.size(), 10u);
    // The list isn't sorted by register: late, at c100, comes before iv and bv.
    EXPECT_EQ(r.constants[0].name, "ql_Matrices");
    EXPECT_EQ(r.constants[9].name, "bv");
}

TEST(HlslTranslate, ExplicitRegistersAreKeptAndTheOthersPlacedAroundThem) {
    const Result r = Vs(R"(
float4 a;
float4 b : register(c1);
float4x4 m;
float4 c : register( C6 );
float4 d;
float4 main(float4 p : POSITION) : POSITION { return mul(p, m) + a + b + c + d; }
)");
    ASSERT_TRUE(r.ok) << r.messages;
    // Explicit registers are reserved first, even those declared later, and the rest fill the gaps
    // in order. Here a takes c0, m needs four in a row and just fits between c1 and c6, and d gets
    // c7. The spaces and capital in C6 are accepted.
    EXPECT_EQ(Find(r, "a")->registerIndex, 0u);
    EXPECT_EQ(Find(r, "b")->registerIndex, 1u);
    EXPECT_EQ(Find(r, "m")->registerIndex, 2u);  // c2-c5, before c6
    EXPECT_EQ(Find(r, "c")->registerIndex, 6u);
    EXPECT_EQ(Find(r, "d")->registerIndex, 7u);
    // A register out of range fails the translation, and the message has to name it.
    const Result over = Vs("float4 a : register(c300);\nfloat4 main(float4 p : POSITION) : POSITION { return p + a; }");
    EXPECT_FALSE(over.ok);
    EXPECT_NE(over.messages.find("c300"), std::string::npos) << over.messages;
}

TEST(HlslTranslate, SamplersTakeTheirRegisterOrTheLowestFreeOne) {
    const Result r = Ps(R"(
sampler2D first;
sampler2D ql_BaseTexture : register(s1);
sampler2D third;
float4 tint;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
    return tex2D(ql_BaseTexture, uv) * col * tint + tex2D(first, uv) + tex2D(third, uv);
}
)");
    ASSERT_TRUE(r.ok) << r.messages;
    EXPECT_EQ(Find(r, "ql_BaseTexture")->registerIndex, 1u);
    // The sampler declared first gets s0 and third gets s2, because s1 is held by the explicit one
    // between them.
    EXPECT_EQ(Find(r, "first")->registerIndex, 0u);
    EXPECT_EQ(Find(r, "third")->registerIndex, 2u);
    EXPECT_EQ(Find(r, "first")->base, Base::Sampler);
    EXPECT_EQ(Find(r, "tint")->glslName, "qlgl_PC.tint");
    // The pixel stage's inputs meet the vertex stage's outputs by semantic.
    // by four floats each, of which a stage reads what it declares.
    EXPECT_NE(r.glsl.find("in vec4 qlv_COLOR0;"), std::string::npos) << r.glsl;
    EXPECT_NE(r.glsl.find("in vec4 qlv_TEXCOORD0;"), std::string::npos) << r.glsl;
    // The varying always carries four floats; a float2 input takes x and y of it.
    EXPECT_NE(r.glsl.find("qlgl_vi_TEXCOORD0 = qlv_TEXCOORD0.xy;"), std::string::npos) << r.glsl;
    // The one colour output is the second blend source too, after the alpha test.
    EXPECT_NE(r.glsl.find("layout(location = 0, index = 1) out vec4 qlgl_o0b;"), std::string::npos);
    // The shader text has no clip or discard of its own, so this one comes from the alpha test the
    // translator adds.
    EXPECT_NE(r.glsl.find("discard"), std::string::npos);
}

TEST(HlslTranslate, VertexInputsSitAtTheVertexFormatLocationsAndOutputsGoBySemantic) {
    const Result r = Vs(R"(
float4x4 ql_Matrices[5];
struct VSIn {
    float4 pos : POSITION; float3 n : NORMAL0; float4 c : COLOR0; float2 t0 : TEXCOORD0; float2 t1 : TEXCOORD1;
    float4 w : BLENDWEIGHT; float3 tan : TANGENT;
};
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD3; };
VSOut main(VSIn i) {
    VSOut o; o.pos = mul(i.pos, ql_Matrices[4]);
    o.col = i.c + float4(i.n, 0) + i.w + float4(i.tan, 0); o.uv = i.t0 + i.t1; return o;
}
)");
    ASSERT_TRUE(r.ok) << r.messages;
    // Locations follow the semantic, not the order in the struct: NORMAL0 is declared second but
    // sits at 3, and COLOR0 at 1. The float2 output is widened to four floats with 0 and 1, so a
    // pixel shader may declare more components than were written.
    for (const char* decl :
         {"layout(location = 0) in vec4", "layout(location = 3) in vec3", "layout(location = 1) in vec4",
          "layout(location = 2) in vec2", "layout(location = 4) in vec2", "layout(location = 12) in vec4",
          "layout(location = 14) in vec3", "out vec4 qlv_COLOR0;", "out vec4 qlv_TEXCOORD3;",
          "qlv_TEXCOORD3 = vec4(qlgl_vo_TEXCOORD3, 0.0, 1.0);", "out vec4 qlgl_position;", "gl_Position = p;",
          "void qlgl_main()"})
        EXPECT_NE(r.glsl.find(decl), std::string::npos) << decl << "\n" << r.glsl;
    // GLSL allows only white space and comments before the version line, so it must open the text.
    EXPECT_EQ(r.glsl.compare(0, 13, "#version 330\n"), 0);
}

TEST(HlslTranslate, FailuresAreMessagesNeverCrashes) {
    struct Case {
        Stage stage;
        const char* text;
        const char* says;  // part of the message
    } const cases[] = {
        {Stage::Pixel, "float4 main() : COLOR0 { return 1 }", "ERROR"},
        {Stage::Vertex, "float4 main(float4 p : POSITION) : COLOR0 { return p; }", "POSITION output"},
        {Stage::Vertex, "float4 main(float4 p : POSITION, float4 q : FOO) : POSITION { return p + q; }", "FOO"},
        {Stage::Vertex, "#include \"other.hlsl\"\nfloat4 main(float4 p : POSITION) : POSITION { return p; }", ""},
        {Stage::Vertex, "float4 entry(float4 p : POSITION) : POSITION { return p; }", ""},
        {Stage::Pixel, "", ""},
        {Stage::Pixel,
         "Texture2D t; SamplerState s; float4 main(float2 uv : TEXCOORD0) : SV_Target { return t.Sample(s, uv); }", ""},
    };
    // An empty says matches any message, since find returns 0 for it; those cases still need a
    // message that isn't empty. A failed result must carry no GLSL, so a caller can't pick up half
    // a shader.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const Result r = hlsl::Translate(k.stage, k.text, std::strlen(k.text));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.messages.empty());
        EXPECT_NE(r.messages.find(k.says), std::string::npos) << r.messages;
        EXPECT_TRUE(r.glsl.empty());
    }
    // A null text must fail even when the length claims there are bytes to read.
    EXPECT_FALSE(hlsl::Translate(Stage::Vertex, nullptr, 10).ok);
}

TEST(HlslTranslate, ATextThatCrashesTheParserIsAFailureAndTheNextTextTranslates) {
    // A global declared again with another type crashes glslang's parser.
    const Result crash = Vs("float2 uv : TEX; float3 uv : TEXCOORD0;\n");
    EXPECT_FALSE(crash.ok);
    EXPECT_FALSE(crash.messages.empty());
    // Shows that the failure left nothing behind that spoils a later translation.
    const Result next = Vs(kPassVs);
    EXPECT_TRUE(next.ok) << next.messages;
}

TEST(HlslTranslate, TheTextEndsAtItsZeroByte) {
    std::string t = kPassVs;
    const size_t end = t.size();
    // The zero byte is added as a one-character string because a literal beginning with it would
    // count as empty. The length passed below covers the junk after it, so success means reading
    // stopped at the zero.
    t += std::string(1, '\0') + "this is not HLSL {";
    const Result r = hlsl::Translate(Stage::Vertex, t.data(), t.size());
    EXPECT_TRUE(r.ok) << r.messages;
    // And the length bounds a text without one.
    const Result cut = hlsl::Translate(Stage::Vertex, t.data(), end - 10);
    EXPECT_FALSE(cut.ok);
}

TEST(HlslTranslate, SemanticUsages) {
    struct Row {
        const char* semantic;
        bool known;
        uint8_t usage, index;
    } const rows[] = {{"POSITION", true, 0, 0}, {"SV_Position", true, 0, 0}, {"texcoord7", true, 5, 7},
                      {"COLOR1", true, 10, 1},  {"NORMAL", true, 3, 0},      {"BLENDWEIGHT0", true, 1, 0},
                      {"TANGENT", true, 6, 0},  {"BINORMAL0", true, 7, 0},   {"FOO3", false, 0, 0}};
    for (const Row& w : rows) {
        // No row expects 99, so an output that was never written shows up as a mismatch.
        uint8_t u = 99, i = 99;
        EXPECT_EQ(hlsl::SemanticUsage(w.semantic, &u, &i), w.known) << w.semantic;
        // For an unknown semantic only the return value is checked, not the outputs.
        if (!w.known) continue;
        EXPECT_EQ(u, w.usage) << w.semantic;
        EXPECT_EQ(i, w.index) << w.semantic;
    }
}

}  // namespace
