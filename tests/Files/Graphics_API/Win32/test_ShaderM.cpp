// Shaders on the recording device with a test host: the uniform lookups, the
// setters' registers (the edge cases as a table), the apply and its flushes,
// the failures' texts, the built-ins' count and kind messages, the packing
// steps over random shapes against shader_model.py (numpy), and the texture
// stage built-ins.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <deque>
#include <tuple>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Function/FunctionTestSupport.h"
#include "Files/Graphics_API/Win32/ShaderM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

using fntest::Array;
using fntest::Call;
using fntest::CallReal;
using fntest::Int32;
using fntest::Int64;
using fntest::OfKind;
using fntest::Ptr;
using fntest::Real;
using fntest::Str;

namespace {

// ---- the test host
int g_flushes = 0;
// The stage last handed to the host's fifth callback. The tests read it as the sampler the batch
// binds on: 3 for plain_, -1 for a shader without a base texture sampler, 0 after a reset.
int32_t g_stage = 0;
// Five 4 x 4 matrices in a row, 16 floats each, so matrix n begins at float n * 16.
float g_matrices[80] = {};
// Texture values the host can resolve. A value that is not a key resolves to no texture, which is
// a different answer from "unchanged".
std::map<int64_t, DeviceTexture*> g_textures;
int64_t g_goneEntry = 0x40000001;  // a page entry whose page is not in use

// The initialisers are positional, so their order must follow the fields of ShaderHost. The
// lambdas capture nothing and work on the globals above, which lets a test read or set what the
// shader code saw through them.
const ShaderHost kHost{
    [] { ++g_flushes; },
    [](float out[80]) { std::copy(g_matrices, g_matrices + 80, out); },
    nullptr,
    [] { return 0x80FF4020u; },
    [](int32_t stage) { g_stage = stage; },
    [] { return true; },
    [](int64_t value, bool* unchanged) -> DeviceTexture* {
        *unchanged = value == g_goneEntry;
        // There are three outcomes: a known value gives its texture, an unknown one such as -1
        // gives null with unchanged false, so the stage is cleared, and g_goneEntry gives null
        // with unchanged true, so the stage keeps what it has.
        const auto t = g_textures.find(value);
        return t != g_textures.end() ? t->second : nullptr;
    },
};

// Describes one uniform as a compiler's constant table would. Constant("f3", 3, 2, 1, 3, 2) is a
// float3[2] in registers 3 and 4, and its size comes to 1 * 3 * 2 * 4 = 24 bytes.
GraphicsShaderConstant Constant(const std::string& name, uint32_t reg, uint32_t count, uint32_t rows = 1,
                                uint32_t cols = 4, uint32_t elements = 1, uint32_t set = GREGSET_FLOAT4) {
    GraphicsShaderConstant c;
    c.name = name;
    c.registerSet = set;
    c.registerIndex = reg;
    c.registerCount = count;
    c.rows = rows;
    c.columns = cols;
    c.elements = elements;
    // More than one row makes a matrix whatever the columns are; only a single row is told apart
    // by its columns, so 1 x 4 is a vector and 1 x 1 a scalar.
    c.parameterClass = rows > 1 ? GPC_MATRIX_COLUMNS : cols > 1 ? GPC_VECTOR : GPC_SCALAR;
    c.bytes = rows * cols * elements * 4;
    return c;
}

// Source texts live as long as the records that point at them.
std::deque<std::string>& Texts() {
    // A deque, because push_back leaves the existing strings where they are. The records keep
    // c_str() pointers, and a vector that grew would move the strings and leave those pointers
    // dangling.
    static std::deque<std::string> t;
    return t;
}

// A compiled record of that kind; vs and ps name the fake's sources.
Shader* Make(const char* name, int32_t kind, const std::vector<GraphicsShaderConstant>& vs,
             const std::vector<GraphicsShaderConstant>& ps, const std::string& vsMessages = "",
             const std::string& psMessages = "", bool vsFails = false) {
    // The three pushes have a fixed order that the lines below rely on: vertex source, pixel
    // source, then the name at the back.
    Texts().push_back(std::string("vs:") + name);
    Texts().push_back(std::string("ps:") + name);
    Texts().push_back(name);
    Shader fields;
    fields.name = Texts().back().c_str();
    fields.kind = kind;
    // The fake must know both source texts before Shader_Compile runs, since it answers a compile
    // by looking the text up.
    GraphicsFake_SetShaderSource(std::string("vs:") + name, {vs, vsMessages, vsFails});
    GraphicsFake_SetShaderSource(std::string("ps:") + name, {ps, psMessages, false});
    // Slots 4 and 5 hold the vertex and pixel source that get compiled. Counted from the end, size
    // - 3 is the "vs:" text and size - 2 the "ps:" text pushed above.
    fields.sources[4] = Texts()[Texts().size() - 3].c_str();
    fields.sources[5] = Texts()[Texts().size() - 2].c_str();
    Shader* s = Shader_Create(fields);
    // The result is not checked here: a shader that fails to compile is returned as well, and the
    // test of the compile messages needs exactly such records.
    Shader_Compile(s);
    return s;
}

// One constant write: count registers from first on, with four values for each. The values are
// doubles so that float, int and bool writes can be compared as one type; every float and int32
// fits a double exactly.
struct Register {
    GraphicsCall::Kind kind;
    uint32_t stage, first, count;
    std::vector<double> values;
};
// The constant writes recorded since the last clear.
std::vector<Register> Writes() {
    std::vector<Register> out;
    for (const GraphicsCall& c : Graphics_Recording()) {
        // Other recorded calls, such as shader and texture binds, are passed over, so an empty
        // result means only that no constant was written.
        if (c.kind != GraphicsCall::kShaderConstantF && c.kind != GraphicsCall::kShaderConstantI &&
            c.kind != GraphicsCall::kShaderConstantB)
            continue;
        // For these calls the record's a, b and c are the stage, the first register and the
        // register count.
        Register r{c.kind, c.a, c.b, c.c, {}};
        // Only float writes carry their values in floats; int and bool writes both carry them in
        // ints.
        if (c.kind == GraphicsCall::kShaderConstantF)
            r.values.assign(c.floats.begin(), c.floats.end());
        else
            r.values.assign(c.ints.begin(), c.ints.end());
        out.push_back(r);
    }
    return out;
}

// Gives each test a fresh recording device and two compiled shaders. They differ in kind, which
// decides whether matrices are transposed, and in whether they have a base texture sampler.
class ShaderTest : public fntest::FunctionTest {
  protected:
    void SetUp() override {
        FunctionTest::SetUp();
        // The reset comes before the interface and the device are created, so sources and recorded
        // calls of an earlier test do not leak into this one.
        GraphicsFake_Reset();
        ASSERT_TRUE(Graphics_CreateInterface(nullptr));
        GraphicsPresentParams p;
        p.width = 64;
        p.height = 64;
        ASSERT_EQ(Graphics_CreateDevice(nullptr, 0x42, p), GRAPHICS_OK);
        Shader_InitFunctions();
        Shader_SetHost(&kHost);
        g_flushes = 0;
        g_stage = 0;
        // Each float holds its own index, so a matrix can be recognised by its values: the world
        // matrix, third of the five, is 32 to 47.
        for (int i = 0; i < 80; ++i) g_matrices[i] = static_cast<float>(i);
        // Shader kind 0: a float4 tint listed as "_tint" and as "tint", a
        // float4 in both stages, a float3[2], a float4x4, a float4[4], an
        // int4 and a bool; the pixel stage's sampler.
        plain_ = Make("shd_plain", 0,
                      {Constant("_tint", 0, 1), Constant("tint", 1, 1), Constant("both", 2, 1),
                       Constant("f3", 3, 2, 1, 3, 2), Constant("m", 5, 4, 4, 4), Constant("four", 9, 4, 1, 4, 4),
                       Constant("counts", 0, 1, 1, 4, 1, GREGSET_INT4), Constant("on", 0, 1, 1, 1, 1, GREGSET_BOOL)},
                      {Constant("both", 6, 1), Constant("ql_BaseTexture", 3, 1, 1, 1, 1, GREGSET_SAMPLER)});
        // Kind 1 with no pixel constants. "m" takes registers 5 to 8 and ql_Matrices, an array of
        // five matrices, registers 20 to 39.
        transposing_ = Make("shd_kind1", 1, {Constant("m", 5, 4, 4, 4), Constant("ql_Matrices", 20, 20, 4, 4, 5)},
                            {});
        // Drops what creating the device and compiling recorded, because some tests expect an
        // empty record before their first call.
        Graphics_ClearRecording();
        Error_ClearEndedOnError();
    }
    void TearDown() override {
        // The records go first: the count of live shaders below is only zero once their programs
        // are released, and their names and sources point into Texts(), which is cleared last.
        Shader_FreeAll();
        EXPECT_EQ(GraphicsFake_LiveShaders(), 0);
        Shader_SetHost(nullptr);
        GraphicsFake_Reset();
        Texts().clear();
        FunctionTest::TearDown();
    }
    // Applies the shader through shader_set and clears the record.
    static void Use(const Shader* s) {
        // Goes through the built-in, so the apply's own writes, such as ql_Matrices of
        // transposing_, are recorded too. They are cleared here so that Writes() later shows the
        // setter's work alone.
        CallReal("shader_set", {Real(s->index)});
        Graphics_ClearRecording();
        g_flushes = 0;
    }
    // Returns the uniform's handle, which is its place in the shader's uniform table and not a
    // register, or -1 when the name is not found.
    static double Uniform(const Shader* s, const char* name) {
        return CallReal("shader_get_uniform", {Real(s->index), Str(name)});
    }
    Shader* plain_ = nullptr;
    Shader* transposing_ = nullptr;
};

TEST_F(ShaderTest, LookupsFindTheUnderscoredNameFirstAndTheVertexCopyOfAUniformInBothStages) {
    // The table lists "_tint" at place 0 and "tint" at place 1, so the answer 0 can only come from
    // trying the name with an underscore first.
    EXPECT_EQ(Uniform(plain_, "tint"), 0) << "\"_tint\" is found before \"tint\"";
    EXPECT_EQ(Uniform(plain_, "_tint"), 0);
    EXPECT_EQ(Uniform(plain_, "both"), 2) << "the vertex copy comes first";
    EXPECT_EQ(Uniform(plain_, "nothing"), -1);
    // A sampler lookup answers with the register, 3 as given to ql_BaseTexture in SetUp, and not
    // with a place in a table.
    EXPECT_EQ(CallReal("shader_get_sampler_index", {Real(plain_->index), Str("ql_BaseTexture")}), 3);
    EXPECT_EQ(plain_->baseTextureSampler, 3);
    // The places of the built-in uniforms are found at compile time: plain_ has no ql_Matrices,
    // while transposing_ lists it second and so gets 1.
    EXPECT_EQ(plain_->matricesUniform, -1);
    EXPECT_EQ(transposing_->matricesUniform, 1);
    // A name of any length is looked up whole.
    const std::string longName(5000, 'q');
    // The names share their first 5000 characters and differ only in the underscore and the last
    // letter. A lookup that cut names at some length would mix them up or find the "y" name, which
    // has to give -1.
    Shader* wide = Make("shd_wide", 0, {Constant(longName, 0, 1), Constant("_" + longName + "x", 1, 1)}, {});
    EXPECT_EQ(Uniform(wide, longName.c_str()), 0);
    EXPECT_EQ(Uniform(wide, (longName + "x").c_str()), 1);
    EXPECT_EQ(Uniform(wide, (longName + "y").c_str()), -1);
}

// The edge cases of the setters, each as the registers it writes.
TEST_F(ShaderTest, SettersWriteTheRegistersOfTheEdgeCases) {
    // One row of the table: act runs with the shader applied, and expected lists the constant
    // writes that must follow, in order. An empty list means the call must write nothing.
    struct Case {
        const char* what;
        const Shader* const* shader;
        std::function<void(const Shader*)> act;
        std::vector<Register> expected;
    };
    auto array = [](std::initializer_list<double> v) { return Array(v); };
    const std::vector<double> m16 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Builds a new script array on each call, element by element.
    auto m16Array = [&] {
        RValue a;
        for (size_t i = 0; i < m16.size(); ++i) {
            RValue e = Real(m16[i]);
            ZZArraySet(&a, &e, static_cast<int32_t>(i));
        }
        return a;
    };
    // Value i of the result is m16[(i % 4) * 4 + i / 4]; for i = 1 that is m16[4] = 4, and for i =
    // 4 it is m16[1] = 1.
    const std::vector<double> transposed = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    std::vector<double> twenty(20);
    for (int i = 0; i < 20; ++i) twenty[i] = i + 1;
    // Does the same for a vector whose length is known only at run time, as in the rows with
    // twenty and fifteen values.
    auto arrayOf = [](const std::vector<double>& v) {
        RValue a;
        for (size_t i = 0; i < v.size(); ++i) {
            RValue e = Real(v[i]);
            ZZArraySet(&a, &e, static_cast<int32_t>(i));
        }
        return a;
    };
    const auto F = GraphicsCall::kShaderConstantF;
    // An expected write reads kind, stage (0 is the vertex stage), first register, register count,
    // then four values per register. Components the call gave no value for are expected as 0.
    const Case cases[] = {
        {"three values write (a, b, c, 0)", &plain_,
         [](const Shader* s) { CallReal("shader_set_uniform_f", {Real(Uniform(s, "tint")), Real(1), Real(2), Real(3)}); },
         {{F, 0, 0, 1, {1, 2, 3, 0}}}},
        {"a uniform in both stages sets only its vertex copy", &plain_,
         [](const Shader* s) { CallReal("shader_set_uniform_f", {Real(Uniform(s, "both")), Real(7)}); },
         {{F, 0, 2, 1, {7, 0, 0, 0}}}},
        {"one value into a four-register uniform writes its first register only", &plain_,
         [](const Shader* s) {
             // "four" is a float4[4] over registers 9 to 12. The plain setter takes at most four
             // values, so it fills register 9 and must leave 10 to 12 alone instead of writing
             // zeros there.
             CallReal("shader_set_uniform_f", {Real(Uniform(s, "four")), Real(1), Real(2), Real(3), Real(4)});
         },
         {{F, 0, 9, 1, {1, 2, 3, 4}}}},
        {"six values on a float3 array fill two registers", &plain_,
         [&](const Shader* s) {
             // Each float3 element starts a new register and its fourth component is padded: 1, 2,
             // 3, 0 goes to register 3 and 4, 5, 6, 0 to register 4. Without the padding, 4 would
             // slip into register 3.
             CallReal("shader_set_uniform_f_array", {Real(Uniform(s, "f3")), array({1, 2, 3, 4, 5, 6})});
         },
         {{F, 0, 3, 2, {1, 2, 3, 0, 4, 5, 6, 0}}}},
        {"a float4x4 from 16 values is transposed in a shader of kind 1", &transposing_,
         [&](const Shader* s) { CallReal("shader_set_uniform_f_array", {Real(Uniform(s, "m")), m16Array()}); },
         {{F, 0, 5, 4, transposed}}},
        {"and kept as given in a shader of another kind", &plain_,
         [&](const Shader* s) { CallReal("shader_set_uniform_f_array", {Real(Uniform(s, "m")), m16Array()}); },
         {{F, 0, 5, 4, m16}}},
        {"twenty values set one matrix", &plain_,
         [&](const Shader* s) {
             // "m" holds 16 values, so 17 to 20 are left out and the write stays at four
             // registers.
             CallReal("shader_set_uniform_matrix_array", {Real(Uniform(s, "m")), arrayOf(twenty)});
         },
         {{F, 0, 5, 4, std::vector<double>(twenty.begin(), twenty.begin() + 16)}}},
        {"fifteen values set nothing", &plain_,
         [&](const Shader* s) {
             // Fifteen values do not make one whole matrix. The call writes nothing and reports
             // "Illegal array count", which is checked after the loop.
             CallReal("shader_set_uniform_matrix_array",
                      {Real(Uniform(s, "m")), arrayOf(std::vector<double>(twenty.begin(), twenty.begin() + 15))});
         },
         {}},
        {"the world matrix as one matrix, transposed in kind 1", &transposing_,
         [](const Shader* s) { CallReal("shader_set_uniform_matrix", {Real(Uniform(s, "m"))}); },
         {{F, 0, 5, 4, {32, 36, 40, 44, 33, 37, 41, 45, 34, 38, 42, 46, 35, 39, 43, 47}}}},
        {"ints are truncated", &plain_,
         [](const Shader* s) {
             // Truncation is toward zero: 2.9 becomes 2 and -1.5 becomes -1, where rounding down
             // would give -2.
             CallReal("shader_set_uniform_i", {Real(Uniform(s, "counts")), Real(2.9), Real(-1.5)});
         },
         {{GraphicsCall::kShaderConstantI, 0, 0, 1, {2, -1, 0, 0}}}},
        {"an int array packs as the floats do", &plain_,
         [&](const Shader* s) {
             // "f3" is declared as floats, yet the write is an int write at register 3: the setter
             // called decides the kind of write. The value 1.5 becomes 1, and the fourth value
             // opens register 4 with zeros after it.
             CallReal("shader_set_uniform_i_array", {Real(Uniform(s, "f3")), array({1.5, 2, 3, 4})});
         },
         {{GraphicsCall::kShaderConstantI, 0, 3, 2, {1, 2, 3, 0, 4, 0, 0, 0}}}},
        {"handle -1 is ignored", &plain_,
         [&](const Shader*) {
             // -1 is what the lookup returns for an unknown name, so a script may pass that result
             // on unchecked; each of the three setter forms has to accept it quietly.
             CallReal("shader_set_uniform_f", {Real(-1), Real(1)});
             CallReal("shader_set_uniform_f_array", {Real(-1), array({1, 2, 3, 4})});
             CallReal("shader_set_uniform_matrix", {Real(-1)});
         },
         {}},
        {"a handle past the table is ignored", &plain_,
         [](const Shader*) { CallReal("shader_set_uniform_f", {Real(99), Real(1)}); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Applies the row's shader and empties the record. Successive rows switch between the two
        // shaders, and the switch itself can write registers.
        Use(*c.shader);
        c.act(*c.shader);
        const std::vector<Register> got = Writes();
        // An assertion, not an expectation, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.expected[i].kind);
            EXPECT_EQ(got[i].stage, c.expected[i].stage);
            EXPECT_EQ(got[i].first, c.expected[i].first);
            EXPECT_EQ(got[i].count, c.expected[i].count);
            // Exact comparison is fine here because the table holds only small whole numbers,
            // which a float stores without rounding.
            EXPECT_EQ(got[i].values, c.expected[i].values);
        }
    }
    // This report comes from the row with fifteen values; nothing clears the reports between the
    // rows, so it can be checked once at the end.
    EXPECT_NE(LastReport().find("Illegal array count"), std::string::npos);
}

TEST_F(ShaderTest, ABoolIsOneRegisterOfFourComponents) {
    Use(plain_);
    // Four ones are passed for a count of 1. Only the first may arrive, so the expected register
    // is 1, 0, 0, 0 and not four ones.
    const int32_t v[4] = {1, 1, 1, 1};
    // The setter is called directly, as the script setters tested above cover only floats, ints
    // and matrices.
    ASSERT_TRUE(Shader_SetUniformB(Shader_FindUniform(plain_, "on"), 1, v));
    const std::vector<Register> got = Writes();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, GraphicsCall::kShaderConstantB);
    EXPECT_EQ(got[0].count, 1u);
    EXPECT_EQ(got[0].values, (std::vector<double>{1, 0, 0, 0}));
    // No applied shader: every setter refuses.
    CallReal("shader_reset", {});
    // Handle 0 was valid while plain_ was applied, so the refusal is due to there being no applied
    // shader and not to the handle.
    EXPECT_FALSE(Shader_SetUniformB(0, 1, v));
    EXPECT_FALSE(Shader_SetUniformFArray(0, 4, std::vector<float>(4).data()));
}

TEST_F(ShaderTest, SetAndResetApplyOnlyWhatChanges) {
    // shader_set(-1) with nothing applied: no flush, no call.
    EXPECT_EQ(CallReal("shader_set", {Real(-1)}), -1);
    // Neither a flush nor a device call is expected, because the request equals the state that
    // already holds.
    EXPECT_EQ(g_flushes, 0);
    EXPECT_TRUE(Graphics_Recording().empty());
    CallReal("shader_set", {Real(plain_->index)});
    EXPECT_EQ(Shader_Applied(), plain_);
    EXPECT_EQ(g_flushes, 1);
    EXPECT_EQ(g_stage, 3) << "the batch binds on the base texture's sampler";
    EXPECT_EQ(GraphicsFake_BoundShader(GSHADER_VERTEX), plain_->program->vertexShader);
    EXPECT_EQ(GraphicsFake_BoundShader(GSHADER_PIXEL), plain_->program->pixelShader);
    // The record and the flush count are cleared together so that the repeated shader_set below is
    // judged by itself.
    Graphics_ClearRecording();
    g_flushes = 0;
    // The applied shader again: nothing.
    CallReal("shader_set", {Real(plain_->index)});
    EXPECT_EQ(g_flushes, 0);
    EXPECT_TRUE(Graphics_Recording().empty());
    // A shader without the sampler: stage -1; reset: stage 0, no shaders.
    CallReal("shader_set", {Real(transposing_->index)});
    // transposing_ has no ql_BaseTexture, and the host must hear of it; otherwise the batch would
    // go on binding at plain_'s sampler 3.
    EXPECT_EQ(g_stage, -1);
    g_flushes = 0;
    EXPECT_EQ(CallReal("shader_reset", {}), -1);
    EXPECT_EQ(g_stage, 0);
    EXPECT_EQ(g_flushes, 2) << "reset flushes, and so does the apply";
    // Handle 0 is how the recording device shows that no shader is bound.
    EXPECT_EQ(GraphicsFake_BoundShader(GSHADER_VERTEX), 0u);
    EXPECT_EQ(Shader_Applied(), nullptr);
    // Reset with nothing applied still flushes once.
    g_flushes = 0;
    CallReal("shader_reset", {});
    // The reset's own flush does not depend on the state, while the apply inside it flushes only
    // on a change. That gives two flushes above, where a shader was applied, and one here.
    EXPECT_EQ(g_flushes, 1);
}

TEST_F(ShaderTest, CompileMessagesFailTheShaderWithTheirStage) {
    // The vertex compile fails outright and leaves a message.
    Shader* vs = Make("shd_vs_bad", 0, {}, {}, "line 3: syntax error", "", true);
    // Both stages compile here, but the pixel stage leaves a warning. The text alone is enough to
    // make the shader count as failed.
    Shader* warn = Make("shd_ps_warn", 0, {}, {}, "", "warning X3206: implicit truncation");
    EXPECT_EQ(vs->ErrorText(), std::string("line 3: syntax error"));
    EXPECT_EQ(vs->failedStage, SHADER_STAGE_VERTEX);
    EXPECT_EQ(warn->ErrorText(), std::string("warning X3206: implicit truncation"));
    EXPECT_EQ(warn->failedStage, SHADER_STAGE_PIXEL);
    EXPECT_EQ(vs->program, nullptr);
    EXPECT_EQ(warn->program, nullptr);
    // plain_ and transposing_ own two shaders each, which makes 4. The warned shader had a
    // compiled vertex stage as well, and that has to be released too.
    EXPECT_EQ(GraphicsFake_LiveShaders(), 4) << "the two good shaders' pairs only; the failed ones are released";
    EXPECT_EQ(CallReal("shader_is_compiled", {Real(vs->index)}), 0);
    EXPECT_EQ(CallReal("shader_is_compiled", {Real(warn->index)}), 0);
    EXPECT_EQ(CallReal("shader_is_compiled", {Real(plain_->index)}), 1);
    // A shader without a program still accepts a lookup; it answers -1 without an error.
    EXPECT_EQ(CallReal("shader_get_uniform", {Real(vs->index), Str("tint")}), -1);
    struct Fatal {
        const Shader* shader;
        const char* title;
        const char* text;
    };
    for (const Fatal& f : {Fatal{vs, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: shd_vs_bad\n\n\n",
                                 "line 3: syntax error"},
                           Fatal{warn, "FATAL ERROR in Fragment Shader compilation\n\nShaderName: shd_ps_warn\n\n\n",
                                 "warning X3206: implicit truncation"}}) {
        SCOPED_TRACE(f.title);
        // Both the ended mark and the last report are cleared on each round, so the second shader
        // cannot pass on the text the first one left.
        Error_ClearEndedOnError();
        ClearLastError();
        // Creating and querying a failed shader is allowed; it is the attempt to apply it that
        // raises the fatal error.
        CallReal("shader_set", {Real(f.shader->index)});
        EXPECT_NE(LastReport().find(std::string(f.title) + f.text), std::string::npos) << LastReport();
        EXPECT_FALSE(Error_GetEventContext().compilingShader) << "the context ends with the report";
        CallReal("shader_reset", {});
    }
    Error_ClearEndedOnError();
}

TEST_F(ShaderTest, TheCountAndKindMessagesOfEveryBuiltIn) {
    // The arguments are stored as functions, so each call gets freshly made values and the table
    // itself owns no script arrays.
    struct Case {
        const char* name;
        std::vector<std::function<RValue()>> args;
        const char* message;
    };
    // The inner lambda copies d, since it is called long after the outer one has returned.
    auto real = [](double d) { return [d] { return Real(d); }; };
    auto str = [](const char* s) { return [s] { return Str(s); }; };
    auto arr = [] { return Array({1, 2, 3, 4}); };
    // Makes an array of length zero: setting element 0 creates the storage, then that value is
    // freed and the row's length is put to 0. It passes the type check and so reaches the check of
    // the count.
    auto empty = [] {
        RValue a;
        RValue e = Real(0);
        ZZArraySet(&a, &e, 0);
        a.pArray->rows[0].values[0].Free();
        a.pArray->rows[0].length = 0;
        return a;
    };
    // Some built-ins report under another one's name: shader_reset and shader_is_compiled say
    // "shader_set", and the matrix array setter says "shader_set_uniform_matrix". The rows pin the
    // texts as they are, so renaming one breaks its row.
    const Case cases[] = {
        {"shader_set", {}, "shader_set: Illegal argument count"},
        {"shader_set", {str("x")}, "Illegal argument type"},
        {"shader_set", {real(7)}, "Illegal shader handle"},
        {"shader_set", {real(-2)}, "Illegal shader handle"},
        {"shader_reset", {real(0)}, "shader_set: Illegal argument count"},
        {"shader_is_compiled", {real(0), real(0)}, "shader_set: Illegal argument count"},
        {"shader_is_compiled", {str("x")}, "Illegal argument type"},
        {"shader_is_compiled", {real(9)}, "Illegal shader handle"},
        {"shader_get_uniform", {real(0)}, "shader_get_uniform: Illegal argument count"},
        {"shader_get_uniform", {real(0), real(1)}, "Illegal argument type"},
        {"shader_get_uniform", {str("0"), str("tint")}, "Illegal argument type"},
        {"shader_get_uniform", {real(9), str("tint")}, "Illegal shader handle"},
        {"shader_get_sampler_index", {real(0)}, "shader_get_sampler_index: Illegal argument count"},
        {"shader_get_sampler_index", {real(0), real(1)}, "Illegal argument type"},
        {"shader_get_sampler_index", {real(9), str("s")}, "Illegal shader handle"},
        {"shader_set_uniform_i", {real(0)}, "shader_set_uniform_i: Illegal argument count"},
        {"shader_set_uniform_i", {real(0), real(1), real(2), real(3), real(4), real(5)},
         "shader_set_uniform_i: Illegal argument count"},
        {"shader_set_uniform_i", {real(0), str("1")}, "Illegal argument type"},
        {"shader_set_uniform_f", {real(0)}, "shader_set_uniform_f: Illegal argument count"},
        {"shader_set_uniform_f", {str("0"), real(1)}, "Illegal argument type"},
        {"shader_set_uniform_i_array", {real(0)}, "shader_set_uniform_i_array: Illegal argument count"},
        {"shader_set_uniform_i_array", {real(0), real(1)}, "Illegal argument type"},
        {"shader_set_uniform_i_array", {real(0), empty}, "Illegal array count"},
        {"shader_set_uniform_f_array", {real(0)}, "shader_set_uniform_f_array: Illegal argument count"},
        {"shader_set_uniform_f_array", {str("0"), arr}, "Illegal argument type"},
        {"shader_set_uniform_f_array", {real(0), empty}, "Illegal array count"},
        {"shader_set_uniform_matrix", {}, "shader_set_uniform_matrix: Illegal argument count"},
        {"shader_set_uniform_matrix", {str("0")}, "Illegal argument type"},
        {"shader_set_uniform_matrix_array", {real(0)}, "shader_set_uniform_matrix: Illegal argument count"},
        {"shader_set_uniform_matrix_array", {real(0), real(0)}, "Illegal argument type"},
        {"shader_set_uniform_matrix_array", {real(0), arr}, "Illegal array count"},
        {"shaders_are_supported", {real(0)}, "shaders_are_supported: Illegal argument count"},
        {"texture_set_stage", {real(0)}, "texture_set_stage: Illegal argument count"},
        {"texture_set_stage", {str("0"), real(0)}, "Illegal argument type"},
        {"texture_set_stage", {real(0), str("0")}, "Illegal argument type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.message);
        // Without this, a call that reports nothing could pass on the message of the row before
        // it, as many rows share a text.
        ClearLastError();
        std::vector<RValue> args;
        for (const auto& make : c.args) args.push_back(make());
        RValue r = Call(c.name, std::move(args));
        r.Free();
        // The added newline makes the message the end of its line, so a longer text that merely
        // begins the same way does not match.
        EXPECT_NE(LastReport().find(std::string(c.message) + "\n"), std::string::npos) << LastReport();
        EXPECT_EQ(LastReport().find("FATAL"), std::string::npos);
    }
    EXPECT_EQ(Shader_Applied(), nullptr) << "no failing call applied a shader";
}

TEST_F(ShaderTest, PackingEqualsTheNumpyModelOverRandomShapes) {
    // The seed is fixed so that a failing shape comes up again on the next run.
    std::mt19937 rng(53);
    // Up to 4 x 4 values per element and up to 8 elements, so the largest shape takes 32
    // registers.
    std::uniform_int_distribution<int> dim(1, 4), elements(1, 8), pick(0, 99);
    std::ostringstream in;
    // Pairs each shape with the values sent to the model, so both sides work on the same input
    // once the model has answered.
    struct Run {
        ShaderUniform u;
        bool transpose, ints;
        std::vector<float> f;
        std::vector<int32_t> i;
    };
    std::vector<Run> runs;
    for (int n = 0; n < 300; ++n) {
        Run r;
        r.u.rows = static_cast<uint32_t>(dim(rng));
        r.u.columns = static_cast<uint32_t>(dim(rng));
        r.u.elements = static_cast<uint32_t>(elements(rng));
        // One register for each row of each element: 3 rows and 2 elements take 6 registers, or 24
        // values after padding.
        r.u.registerCount = r.u.rows * r.u.elements;
        r.transpose = pick(rng) < 50;
        r.ints = pick(rng) < 30;
        const int32_t full = static_cast<int32_t>(r.u.rows * r.u.columns * r.u.elements);
        // Counts below, at and above what the uniform holds.
        const int32_t count = std::max(1, full + std::uniform_int_distribution<int>(-full + 1, 6)(rng));
        in << "{\"rows\": " << r.u.rows << ", \"columns\": " << r.u.columns
           << ", \"registerCount\": " << r.u.registerCount << ", \"transpose\": " << (r.transpose ? "true" : "false")
           << ", \"int\": " << (r.ints ? "true" : "false") << ", \"values\": [";
        for (int32_t k = 0; k < count; ++k) {
            const int32_t v = std::uniform_int_distribution<int>(-1000, 1000)(rng);
            // Dividing by 8 keeps the fraction exact in a float. It also prints exactly at the
            // stream's default six digits, as the longest values look like 124.875, so the model
            // reads the very numbers packed here.
            r.f.push_back(static_cast<float>(v) / 8.0f);
            r.i.push_back(v);
            if (k) in << ", ";
            if (r.ints)
                in << v;
            else
                in << static_cast<double>(v) / 8.0;
        }
        in << "]}\n";
        runs.push_back(std::move(r));
    }
    // All 300 shapes go to Python in one run, one JSON object per line, which avoids starting an
    // interpreter for each shape.
    const RunResult model = RunProgramWithInput(
        support::Python(), support::SourceDir() + "/tests/Files/Graphics_API/Win32/shader_model.py pack", in.str());
    ASSERT_EQ(model.code, 0) << model.out;
    std::istringstream out(model.out);
    for (const Run& r : runs) {
        std::string line;
        // The answers are matched to the shapes by order alone, so the model has to print one line
        // for each input line.
        ASSERT_TRUE(std::getline(out, line));
        std::vector<double> got;
        if (r.ints) {
            const auto b = Shader_PackValues(r.u, r.transpose, static_cast<int64_t>(r.i.size()), r.i.data());
            // The returned buffer may be larger than the uniform, so only the registerCount * 4
            // values that count are compared.
            got.assign(b.begin(), b.begin() + std::min<size_t>(b.size(), r.u.registerCount * 4));
        } else {
            const auto b = Shader_PackValues(r.u, r.transpose, static_cast<int64_t>(r.f.size()), r.f.data());
            got.assign(b.begin(), b.begin() + std::min<size_t>(b.size(), r.u.registerCount * 4));
        }
        // Everything up to the first colon is the key; it is cut off so that no digit in it is
        // read as a value.
        line = line.substr(line.find(':') + 1);
        // Brackets, commas and braces become spaces, and the numbers can then be read with a plain
        // stream. The letter e stays for exponents.
        for (char& ch : line)
            if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == '.' || ch == 'e')) ch = ' ';
        std::istringstream numbers(line);
        std::vector<double> want;
        for (double d; numbers >> d;) want.push_back(d);
        EXPECT_EQ(got, want) << r.u.rows << "x" << r.u.columns << " x" << r.u.elements << " n "
                             << (r.ints ? r.i.size() : r.f.size()) << (r.transpose ? " transposed" : "");
    }
}

TEST_F(ShaderTest, TextureStagesBindStagesZeroToEightOnly) {
    DeviceTexture* t = GR_D3D_CreateTexture(100, 50, 0, 0, 6);
    ASSERT_NE(t, nullptr);
    // Makes the value 5 resolve to this texture through the host's last callback.
    g_textures[5] = t;
    for (int32_t stage = 0; stage <= 7; ++stage) {
        Graphics_ClearRecording();
        CallReal("texture_set_stage", {Real(stage), Real(5)});
        int binds = 0;
        // The bind is matched by stage and by texture handle, so a bind of the right texture at a
        // wrong stage is not counted.
        for (const GraphicsCall& c : Graphics_Recording())
            if (c.kind == GraphicsCall::kSetTexture && c.a == static_cast<uint32_t>(stage) && c.texture == t->texture)
                ++binds;
        EXPECT_EQ(binds, 1) << "stage " << stage;
    }
    g_flushes = 0;
    for (const auto& [what, stage, texture] :
         std::vector<std::tuple<const char*, double, RValue>>{{"stage 9", 9, Real(5)},
                                                              {"stage -1", -1, Real(5)},
                                                              {"a page that is not in use", 0, Int64(g_goneEntry)}}) {
        SCOPED_TRACE(what);
        Graphics_ClearRecording();
        CallReal("texture_set_stage", {Real(stage), texture});
        // For the page that is not in use, an empty record shows that "unchanged" differs from "no
        // texture", which would record a bind of none.
        EXPECT_TRUE(Graphics_Recording().empty());
    }
    // The count covers all three refused calls: a refused call must not even flush the batch.
    EXPECT_EQ(g_flushes, 0);
    // No texture binds none; texture values of the other kinds resolve too.
    for (RValue v : {Real(-1), Int32(5), Int64(5), Ptr(5)}) {
        Graphics_ClearRecording();
        CallReal("texture_set_stage", {Real(1), v});
        // -1 is not in g_textures, so it still records a call, the one that clears stage 1. The
        // value 5 must be understood as an int32, an int64 and a pointer alike.
        ASSERT_FALSE(Graphics_Recording().empty());
    }
    GR_D3D_ReleaseTexture(t);
}

}  // namespace
