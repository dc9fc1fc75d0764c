// Shaders through the program's own start-up on the recording device: the
// 15 built-ins first in "Shaders..", SHDR chunks from the asset writer read
// back as records (a table of entry forms), names as constants and through
// asset_get_index, the load's failure texts, damaged chunks failing the load
// cleanly, the apply's built-in uniforms against shader_model.py with the
// real matrices and lights, the manual clear's shader, the texel sizes and
// stages of real textures, and the fuzz target's SHDR seeds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/FunctionTestSupport.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/ShaderM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "ShaderChunk.h"
#include "support/LoaderSeeds.h"
#include "support/MiniWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

using fntest::CallReal;
using fntest::Int64;
using fntest::Real;
using fntest::Str;
using miniworld::MiniWorld;

namespace {

// Describes a uniform by its registers and shape alone; the other fields of the record keep their
// defaults.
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
    return c;
}

// The built-in uniforms: ql_Matrices in the vertex stage, the lights and
// the ambient colour in the pixel stage with the sampler.
const std::vector<GraphicsShaderConstant> kLitVertex = {Constant("ql_Matrices", 0, 20, 4, 4, 5),
                                                         Constant("tint", 20, 1)};
// The float registers run without gaps: directions 0 to 7, positions 8 to 15, colours 16 to 23,
// ambient 24. The bool may use register 0 again because it belongs to another register set. The
// layout text in Model() repeats these numbers, so the two must change together.
const std::vector<GraphicsShaderConstant> kLitPixel = {
    Constant("ql_Lights_Direction", 0, 8, 1, 4, 8),   Constant("ql_Lights_PosRange", 8, 8, 1, 4, 8),
    Constant("ql_Lights_Colour", 16, 8, 1, 4, 8),     Constant("ql_AmbientColour", 24, 1),
    Constant("ql_LightingEnabled", 0, 1, 1, 1, 1, GREGSET_BOOL),
    Constant("ql_BaseTexture", 2, 1, 1, 1, 1, GREGSET_SAMPLER)};

// The sources the recording device compiles (the table it is given).
void TeachSources() {
    // The texts are only keys: the recording device looks a source up and returns the constants,
    // message and failure flag stored for it.
    GraphicsFake_SetShaderSource("vs lit", {kLitVertex, "", false});
    GraphicsFake_SetShaderSource("ps lit", {kLitPixel, "", false});
    GraphicsFake_SetShaderSource("vs plain", {{Constant("tint", 0, 1)}, "", false});
    GraphicsFake_SetShaderSource("ps plain", {{}, "", false});
    // The third member marks a compile that fails; the "ps warns" entry below compiles but leaves
    // a message, so the two ways to fail can be told apart.
    GraphicsFake_SetShaderSource("vs broken", {{}, "(3): error X3000: syntax error", true});
    GraphicsFake_SetShaderSource("ps warns", {{}, "(1): warning X3206: implicit truncation", false});
}

// Slots 0 and 1 are filled in every shader and only have to come back as written; slots 4 and 5
// are the pair that is compiled.
std::array<std::optional<std::string>, 8> Sources(const char* vs, const char* ps) {
    std::array<std::optional<std::string>, 8> s{};
    s[0] = "glsl es vertex";
    s[1] = "glsl es fragment";
    // A null pointer leaves the slot without a value, while "" stores an empty text. The two are
    // different entries in the chunk, and both must end as an invalid shader.
    if (vs != nullptr) s[4] = vs;
    if (ps != nullptr) s[5] = ps;
    return s;
}

std::vector<std::optional<assetwriter::Shader>> Shaders() {
    using assetwriter::Shader;
    // Nine slots, one of them empty. Tests refer to both positions: slot 3 of the chunk is
    // "shd_v1", which becomes record 2 once the empty slot is skipped.
    std::vector<std::optional<Shader>> v;
    v.push_back(Shader{.name = "shd_lit", .kind = 1, .sources = Sources("vs lit", "ps lit"),
                       .attributes = {"in_Position", "in_Colour", "in_TextureCoord"}});
    // The empty slot stands between two shaders so that a reader which gave it a record would
    // shift every index after it.
    v.push_back(std::nullopt);
    v.push_back(Shader{.name = "shd_v0", .kind = 2, .sources = Sources("vs plain", "ps plain"),
                       .attributes = {}, .extension = true, .version = 0});
    // The second blob is empty between filled ones, which shows that a blob of size zero does not
    // disturb the position of those after it.
    v.push_back(Shader{.name = "shd_v1",
                       .kind = 3,
                       .sources = Sources("vs plain", "ps plain"),
                       .attributes = {"in_Position"},
                       .extension = true,
                       .version = 1,
                       .blobs = {{{1, 2, 3}, {}, {4, 5, 6, 7, 8}, {9}}}});
    v.push_back(Shader{.name = "shd_v2",
                       .kind = 4,
                       .sources = Sources("vs plain", "ps plain"),
                       .attributes = {"a", "b"},
                       .extension = true,
                       .version = 2,
                       .blobs = {{{1}, {2, 2}, {}, {3, 3, 3}}},
                       .blobE = {0xE0, 0xE1},
                       .blobF = {0xF0}});
    // From here on come the four entries that load but do not compile: no pixel source, an empty
    // vertex source, a vertex error and a pixel warning.
    v.push_back(Shader{.name = "shd_nosource", .kind = 1, .sources = Sources("vs plain", nullptr)});
    v.push_back(Shader{.name = "shd_empty", .kind = 1, .sources = Sources("", "ps plain")});
    v.push_back(Shader{.name = "shd_vsbad", .kind = 1, .sources = Sources("vs broken", "ps plain")});
    v.push_back(Shader{.name = "shd_pswarn", .kind = 1, .sources = Sources("vs plain", "ps warns")});
    return v;
}

// Builds the smallest game these tests need: the shader chunk and one empty room. The shared code
// table and link record are reset first, so every call starts from the same state.
assetwriter::AssetWriter Game(std::vector<std::optional<assetwriter::Shader>> shaders = Shaders()) {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    assetwriter::AssetWriter w;
    w.header().projectName = "Shaders";
    assetwriter::SetShaderChunk(w, std::move(shaders));
    w.AddRoom(miniworld::EmptyRoom());
    return w;
}

// Each test starts the program with a game built here. The sources are taught before that, since
// the shaders are compiled during the start.
class ShaderBootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GraphicsFake_ResetShaders();
        TeachSources();
    }
    void TearDown() override {
        // The world is stopped before the counts are read, because it is the shutdown that has to
        // free the records and their device shaders.
        world_.Stop();
        EXPECT_EQ(Shader_Count(), 0) << "shutdown frees the records";
        EXPECT_EQ(GraphicsFake_LiveShaders(), 0);
        miniworld::g_Code.clear();
    }
    MiniWorld world_;
};

TEST_F(ShaderBootTest, TheFifteenBuiltInsStandFirstInShadersDotDot) {
    ASSERT_TRUE(world_.Start(Game())) << miniworld::g_Log;
    const char* names[] = {"shader_set",
                           "shader_reset",
                           "shader_is_compiled",
                           "shader_get_uniform",
                           "shader_get_sampler_index",
                           "shader_set_uniform_i",
                           "shader_set_uniform_f",
                           "shader_set_uniform_i_array",
                           "shader_set_uniform_f_array",
                           "shader_set_uniform_matrix",
                           "shader_set_uniform_matrix_array",
                           "shaders_are_supported",
                           "texture_set_stage",
                           "texture_get_texel_width",
                           "texture_get_texel_height"};
    // The number of arguments each built-in is registered with. -1 stands for a varying number,
    // which the i and f setters have to check themselves.
    const int32_t counts[] = {1, 0, 1, 2, 2, -1, -1, 2, 2, 1, 2, 0, 2, 1, 1};
    int32_t first = -1;
    // Only the first index is looked up; the others must follow it one by one, so a changed order
    // fails even when every name is present.
    ASSERT_TRUE(Code_Function_Find("shader_set", &first));
    for (int32_t i = 0; i < 15; ++i) {
        const char* name = nullptr;
        BuiltinProc fn = nullptr;
        int32_t args = 0;
        uint8_t flag = 0;
        Code_Function_Get(first + i, &name, &fn, &args, &flag);
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(args, counts[i]) << names[i];
    }
    // The family before it ends just before; the vertex formats follow.
    int32_t next = -1;
    ASSERT_TRUE(Code_Function_Find("vertex_format_begin", &next));
    // The next family starting at first + 15 shows that no further built-in was registered between
    // the two.
    EXPECT_EQ(next, first + 15);
    const size_t at = miniworld::g_Log.find("Shaders..");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(miniworld::g_Log.find("Start-up: no shader lookup"), std::string::npos) << miniworld::g_Log;
    EXPECT_EQ(CallReal("shaders_are_supported", {}), 1) << "the recording device offers 3.0";
}

TEST_F(ShaderBootTest, TheWritersEntriesReadBackAsRecords) {
    // Start runs the whole way from the built file to compiled records, so the checks below cover
    // writer, reader and compile together.
    ASSERT_TRUE(world_.Start(Game())) << miniworld::g_Log;
    // The empty slot is skipped: eight records in chunk order.
    ASSERT_EQ(Shader_Count(), 8);
    struct Expect {
        const char* name;
        int32_t kind;
        std::vector<std::string> attributes;
        std::array<std::vector<uint8_t>, 4> blobs;
        std::vector<uint8_t> e, f;  // the first bytes of blobs E and F
        bool compiled;
    };
    // The rows stand in record order, not slot order. Blobs left as {} are expected to have size 0
    // and a null pointer.
    const Expect table[] = {
        {"shd_lit", 1, {"in_Position", "in_Colour", "in_TextureCoord"}, {}, {}, {}, true},
        {"shd_v0", 2, {}, {}, {}, {}, true},
        {"shd_v1", 3, {"in_Position"}, {{{1, 2, 3}, {}, {4, 5, 6, 7, 8}, {9}}}, {}, {}, true},
        {"shd_v2", 4, {"a", "b"}, {{{1}, {2, 2}, {}, {3, 3, 3}}}, {0xE0, 0xE1}, {0xF0}, true},
        {"shd_nosource", 1, {}, {}, {}, {}, false},
        {"shd_empty", 1, {}, {}, {}, {}, false},
        {"shd_vsbad", 1, {}, {}, {}, {}, false},
        {"shd_pswarn", 1, {}, {}, {}, {}, false},
    };
    for (int32_t i = 0; i < 8; ++i) {
        const Expect& x = table[i];
        SCOPED_TRACE(x.name);
        const Shader* s = Shader_Data(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->index, i);
        EXPECT_STREQ(s->name, x.name);
        // In the stored word, bit 31 marks an entry with the extension: 0x80000001 is kind 1 with
        // extension data after the attributes.
        EXPECT_EQ(s->kind, x.kind) << "bit 31 is not part of the kind";
        EXPECT_STREQ(s->sources[0], "glsl es vertex");
        // Slot 2 was never given a source, so the record must hold null there and not a pointer to
        // an empty text.
        EXPECT_EQ(s->sources[2], nullptr);
        ASSERT_EQ(s->attributeNames.size(), x.attributes.size());
        for (size_t k = 0; k < x.attributes.size(); ++k) EXPECT_STREQ(s->attributeNames[k], x.attributes[k].c_str());
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(s->blobSizes[b], x.blobs[b].size());
            // An empty blob is null in the record, so code that uses the pointer has to look at
            // the size first; the comparison below is skipped for the same reason.
            EXPECT_EQ(s->blobs[b] != nullptr, !x.blobs[b].empty());
            if (!x.blobs[b].empty()) {
                EXPECT_EQ(std::memcmp(s->blobs[b], x.blobs[b].data(), x.blobs[b].size()), 0);
            }
        }
        // For E and F the record is checked by pointer and leading bytes only, and both must be
        // null for entries below version 2.
        EXPECT_EQ(s->blobE != nullptr, !x.e.empty());
        if (!x.e.empty()) {
            EXPECT_EQ(std::memcmp(s->blobE, x.e.data(), x.e.size()), 0);
        }
        EXPECT_EQ(s->blobF != nullptr, !x.f.empty());
        if (!x.f.empty()) {
            EXPECT_EQ(std::memcmp(s->blobF, x.f.data(), x.f.size()), 0);
        }
        EXPECT_EQ(CallReal("shader_is_compiled", {Real(i)}), x.compiled ? 1 : 0);
        EXPECT_EQ(Shader_Find(x.name), i);
        // Names resolve as constants and through asset_get_index.
        RValue resolved;
        ASSERT_TRUE(Code_Constant_Resolve(x.name, &resolved));
        // The constant's value is the record index: "shd_v1" gives 2, though it sits in slot 3 of
        // the chunk.
        EXPECT_EQ(resolved.val, i);
        resolved.Free();
        EXPECT_EQ(CallReal("asset_get_index", {Str(x.name)}), i);
    }
    EXPECT_EQ(CallReal("asset_get_index", {Str("shd_none")}), -1);
    // The failures' texts and log lines.
    EXPECT_STREQ(Shader_Data(4)->ErrorText(), "Invalid shader");
    EXPECT_STREQ(Shader_Data(5)->ErrorText(), "Invalid shader");
    for (const char* n : {"shd_nosource", "shd_empty"})
        EXPECT_NE(miniworld::g_Log.find(std::string("Invalid shader (is it marked as incompatible type for this "
                                                    "target?) \"") + n + "\":\n"),
                  std::string::npos)
            << n;
    // The device's message is kept word for word, and the log line below adds the stage and the
    // shader's name in front of it.
    EXPECT_STREQ(Shader_Data(6)->ErrorText(), "(3): error X3000: syntax error");
    EXPECT_EQ(Shader_Data(6)->failedStage, SHADER_STAGE_VERTEX);
    EXPECT_NE(miniworld::g_Log.find("Error in vertex shader \"shd_vsbad\":\n\n (3): error X3000: syntax error\n"),
              std::string::npos);
    EXPECT_STREQ(Shader_Data(7)->ErrorText(), "(1): warning X3206: implicit truncation");
    // The vertex stage of this shader compiled, so the failure has to be put down to the pixel
    // stage although it was only a warning.
    EXPECT_EQ(Shader_Data(7)->failedStage, SHADER_STAGE_PIXEL);
    EXPECT_NE(miniworld::g_Log.find(
                  "Error in fragment shader \"shd_pswarn\"\n\n (1): warning X3206: implicit truncation\n"),
              std::string::npos);
    // The four compiled shaders are shd_lit, shd_v0, shd_v1 and shd_v2. The vertex shader of
    // shd_pswarn compiled too, but must not be left alive.
    EXPECT_EQ(GraphicsFake_LiveShaders(), 8) << "four compiled pairs";
}

// A SHDR chunk the writer cannot describe: its words as given, those at the
// indices in `relative` counted from the chunk's first byte.
assetwriter::ChunkWriterFn Words(std::vector<uint32_t> words, std::vector<size_t> relative) {
    // The words are moved into the function because it is called later, when the image is built,
    // and the caller's lists are gone by then.
    return [words = std::move(words), relative = std::move(relative)](assetwriter::ChunkContext& ctx) {
        // Offsets in the chunk count from the start of the whole image. With this position added,
        // a relative 8 means the place just after the count and one offset.
        const uint32_t start = ctx.image.Pos();
        for (size_t i = 0; i < words.size(); ++i) {
            const bool shifted = std::find(relative.begin(), relative.end(), i) != relative.end();
            ctx.image.PutU32(shifted ? start + words[i] : words[i]);
        }
    };
}

// One way to spoil a good game; apply replaces its SHDR chunk before the image is built.
struct Damage {
    const char* what;
    std::function<void(assetwriter::AssetWriter&)> apply;
};

std::vector<Damage> Damages() {
    // Starts from the good list and changes slot 3, "shd_v1". The entries before it stay sound, so
    // the reader has already accepted some when it meets the damage.
    auto shaders = [](std::function<void(assetwriter::Shader&)> change) {
        return [change](assetwriter::AssetWriter& w) {
            auto s = Shaders();
            change(*s[3]);
            assetwriter::SetShaderChunk(w, s);
        };
    };
    // An entry with no sources whose name is the given block offset.
    auto named = [](uint32_t nameAt) {
        return [nameAt](assetwriter::AssetWriter& w) {
            // Word 0 is the count, word 1 the entry's offset, word 2 the name, word 3 the kind.
            // The nine zeros are the eight source offsets and the attribute count, so the name is
            // the only bad value.
            w.SetChunkWriter("SHDR", Words({1, 8, nameAt, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1}));
        };
    };
    // The first row is also the damaged fuzz seed, so it has to stay first. The count 0xC0000000
    // is chosen because four bytes for each name make 0x300000000, which is 0 in 32 bits and would
    // pass a plain size check. In the row with an entry outside the chunk, 8 is not relative and
    // so points near the start of the image.
    return {
        {"more attribute names than the block holds", shaders([](auto& s) { s.rawAttributeCount = 100000; })},
        {"an attribute count that wraps", shaders([](auto& s) { s.rawAttributeCount = 0xC0000000u; })},
        {"a source past the block", shaders([](auto& s) { s.rawSourceOffset = {{4, 0x7FFFFFF0u}}; })},
        {"a name past the block", named(0x7FFFFFF0u)},
        {"an entry outside the chunk", [](auto& w) { w.SetChunkWriter("SHDR", Words({1, 8}, {})); }},
        {"an entry past the block", [](auto& w) { w.SetChunkWriter("SHDR", Words({1, 0xFFFFFFF0u}, {})); }},
        {"an entry cut by the block's end", [](auto& w) { w.SetChunkWriter("SHDR", Words({1, 8, 0, 0}, {1})); }},
        {"more entries than the chunk holds", [](auto& w) { w.SetChunkWriter("SHDR", Words({1000, 0}, {})); }},
        {"a chunk without its count", [](auto& w) { w.AddRawChunk("SHDR", {1, 0}); }},
        {"a blob past the block",
         [](auto& w) {
             // Name 0, kind with the extension, no sources, N 0, V 1, blob A
             // at the entry with a size beyond the block.
             std::vector<uint32_t> words = {1, 8, 0, 0x80000001u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 8, 0x10000000u};
             // Blob A's offset and size are words 14 and 15; these six zeros are the same pair for
             // the three blobs after it, so A is the only bad one.
             for (int i = 0; i < 6; ++i) words.push_back(0);
             w.SetChunkWriter("SHDR", Words(words, {1, 14}));
         }},
        {"version 2 cut before blob F",
         [](auto& w) {
             std::vector<uint32_t> words = {1, 8, 0, 0x80000001u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
             // Eight words follow the version, as many as the four offset and size pairs of
             // version 1 take, and the entry ends there although version 2 needs more.
             for (int i = 0; i < 8; ++i) words.push_back(0);
             w.SetChunkWriter("SHDR", Words(words, {1}));
         }},
    };
}

TEST_F(ShaderBootTest, DamagedChunksFailTheLoadWithTheDispatchersMessage) {
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.what);
        // Each round builds its own game, so one row's damage does not carry over to the next.
        assetwriter::AssetWriter w = Game();
        d.apply(w);
        // A separate world per row; the fixture's world_ is never started in this test.
        MiniWorld world;
        EXPECT_FALSE(world.Load(w.Build()));
        EXPECT_NE(miniworld::g_Log.find("Damaged Chunk SHDR"), std::string::npos) << miniworld::g_Log;
        // No record may stay, not even those of sound entries read before the damaged one, so a
        // failed load leaves nothing half filled.
        EXPECT_EQ(Shader_Count(), 0);
        EXPECT_EQ(GraphicsFake_LiveShaders(), 0) << "nothing compiled from a damaged chunk";
        world.Stop();
    }
}

// The registers written since the last clear: "stage set register" -> values.
std::map<std::string, std::vector<double>> Registers() {
    // Splits every write into single registers, so the result does not depend on how many
    // registers one call covered. When a register is written twice, the later values win.
    std::map<std::string, std::vector<double>> out;
    for (const GraphicsCall& c : Graphics_Recording()) {
        uint32_t set;
        if (c.kind == GraphicsCall::kShaderConstantF)
            set = GREGSET_FLOAT4;
        else if (c.kind == GraphicsCall::kShaderConstantB)
            set = GREGSET_BOOL;
        else if (c.kind == GraphicsCall::kShaderConstantI)
            set = GREGSET_INT4;
        else
            continue;
        // A write of 4 float registers from 5 on in the vertex stage gives the keys "0 2 5" to "0
        // 2 8".
        for (uint32_t r = 0; r < c.c; ++r) {
            std::vector<double> v;
            for (int k = 0; k < 4; ++k)
                v.push_back(set == GREGSET_FLOAT4 ? c.floats[r * 4 + k] : c.ints[r * 4 + k]);
            out[std::to_string(c.a) + " " + std::to_string(set) + " " + std::to_string(c.b + r)] = v;
        }
    }
    return out;
}

std::string Numbers(const float* v, int n) {
    std::ostringstream o;
    // Nine significant digits are enough to read a float back to the same value, so the model
    // works on the exact state and not on rounded numbers.
    o.precision(9);
    o << "[";
    for (int i = 0; i < n; ++i) o << (i ? ", " : "") << v[i];
    o << "]";
    return o.str();
}

// What shader_model.py says an apply of a shader of that kind writes now.
std::map<std::string, std::vector<double>> Model(int32_t kind) {
    // The input is taken from the matrices and lights as they are at the moment of the call, so a
    // test has to call this after its last change of state and before the next one.
    std::ostringstream in;
    in << "{\"matrices\": [";
    for (int32_t slot = 0; slot < 5; ++slot) {
        Matrix m;
        GR_D3D_GetMatrix(slot, &m);
        in << (slot ? ", " : "") << Numbers(m.m, 16);
    }
    // Direction, position and colour are 8 lights of 4 floats, hence 32 numbers from the first
    // element on. In the layout each list is stage, register set, first register, rows and
    // columns, and it has to agree with kLitVertex and kLitPixel.
    const LightState& l = GR_Light_State();
    in << "], \"ambient\": " << GR_Light_GetAmbient() << ", \"lights\": {\"direction\": " << Numbers(&l.direction[0][0], 32)
       << ", \"posRange\": " << Numbers(&l.posRange[0][0], 32) << ", \"colour\": " << Numbers(&l.colour[0][0], 32)
       << ", \"enabled\": " << Numbers(l.enabled, 8) << ", \"lighting\": " << int(l.lighting != 0)
       << "}, \"kind\": " << kind << ", \"layout\": {\"ql_Matrices\": [0, 2, 0, 4, 4], "
       << "\"ql_Lights_Direction\": [1, 2, 0, 1, 4], \"ql_Lights_PosRange\": [1, 2, 8, 1, 4], "
       << "\"ql_Lights_Colour\": [1, 2, 16, 1, 4], \"ql_AmbientColour\": [1, 2, 24, 1, 4], "
       << "\"ql_LightingEnabled\": [1, 0, 0, 1, 1]}}\n";
    const RunResult run = RunProgramWithInput(
        support::Python(), support::SourceDir() + "/tests/Files/Graphics_API/Win32/shader_model.py apply", in.str());
    // Only an expectation, as a function that returns a value cannot use an assertion; after a
    // failed run the map is most likely empty and the comparison fails as well.
    EXPECT_EQ(run.code, 0) << run.out;
    // {"0 2 0": [a, b, c, d], ...}
    std::map<std::string, std::vector<double>> out;
    std::string text = run.out;
    // Reads the answer without a JSON parser: a key is the text between two quotes, its values the
    // text between the next brackets, and the search goes on from the closing bracket.
    for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at)) {
        const size_t end = text.find('"', at + 1);
        const std::string key = text.substr(at + 1, end - at - 1);
        const size_t open = text.find('[', end), close = text.find(']', open);
        std::string list = text.substr(open + 1, close - open - 1);
        for (char& ch : list)
            if (ch == ',') ch = ' ';
        std::istringstream values(list);
        std::vector<double> v;
        for (double d; values >> d;) v.push_back(d);
        out[key] = v;
        at = close;
    }
    return out;
}

void ExpectRegisters(const std::map<std::string, std::vector<double>>& got,
                     const std::map<std::string, std::vector<double>>& want) {
    // Equal sizes together with every wanted key being present mean that the key sets are the
    // same, so an extra register fails too.
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [key, values] : want) {
        SCOPED_TRACE(key);
        // Stops before at() below, which would throw for a key that is not there.
        ASSERT_EQ(got.count(key), 1u);
        const std::vector<double>& g = got.at(key);
        ASSERT_EQ(g.size(), values.size());
        // The model computes on its own, so values may differ in the last bits; this comparison
        // allows four units in the last place.
        for (size_t i = 0; i < g.size(); ++i) EXPECT_FLOAT_EQ(static_cast<float>(g[i]), static_cast<float>(values[i]));
    }
}

TEST_F(ShaderBootTest, ApplyFillsTheBuiltInUniformsAsTheModelSays) {
    ASSERT_TRUE(world_.Start(Game())) << miniworld::g_Log;
    std::mt19937 rng(122);
    std::uniform_real_distribution<float> any(-3, 3);
    // Random values leave no symmetry that could hide a wrong transpose. Only slots 0 to 2 are set
    // here, while the model is given all five as they read back.
    for (int32_t slot = 0; slot < 3; ++slot) {
        Matrix m;
        for (float& v : m.m) v = any(rng);
        GR_D3D_SetMatrix(slot, m);
    }
    // The lights cover different states: 0 is defined but not enabled here, 3 is defined and
    // enabled, and 5 is enabled without being defined.
    GR_Light_DefineDirection(0, 1, 2, -2, 0x3366CC);
    GR_Light_DefinePoint(3, 10, 20, 30, 150, 0xFF8000);
    GR_Light_DefineEnable(3, true);
    GR_Light_DefineEnable(5, true);
    GR_Light_SetAmbientColour(0x80112233u);
    fntest::Call("d3d_set_lighting", {Real(1)}).Free();
    // The set-up above may have recorded calls of its own, so only the apply's writes are left to
    // compare.
    Graphics_ClearRecording();
    // Kind 1: every 4 x 4 matrix goes transposed.
    CallReal("shader_set", {Real(0)});
    // The uniform "tint" is never set, and the model's list does not contain it, so an apply that
    // wrote it would fail here.
    ExpectRegisters(Registers(), Model(1));
    EXPECT_EQ(GR_Batch_GetTextureStage(), 2) << "the base texture's sampler";

    // A matrix change reaches the applied shader at once.
    Graphics_ClearRecording();
    Matrix world;
    Matrix_Identity(&world);
    world.m[12] = 5;
    GR_D3D_SetMatrix(MATRIX_WORLD, world);
    {
        std::map<std::string, std::vector<double>> matrices;
        // Keys that begin with "0 2 " are float registers of the vertex stage, which in this
        // layout means ql_Matrices only; the lights' keys begin with 1.
        for (auto& [key, v] : Model(1))
            if (key.rfind("0 2 ", 0) == 0) matrices[key] = v;
        // All twenty matrix registers are expected although only the world matrix changed, and
        // nothing else: the light registers must not be sent again.
        ExpectRegisters(Registers(), matrices);
    }
    // A light change waits for the next apply.
    Graphics_ClearRecording();
    GR_Light_DefineEnable(0, false);
    GR_Light_SetAmbientColour(0xFF0000FFu);
    CallReal("shader_set", {Real(0)});
    EXPECT_TRUE(Registers().empty()) << "the applied shader again: nothing";
    // Setting the same shader again is ignored, so the reset is what makes the next shader_set a
    // real apply that picks up the new lights.
    CallReal("shader_reset", {});
    EXPECT_EQ(GR_Batch_GetTextureStage(), 0);
    Graphics_ClearRecording();
    CallReal("shader_set", {Real(0)});
    ExpectRegisters(Registers(), Model(1));

    // A shader without the built-ins: no register; the batch binds nothing.
    Graphics_ClearRecording();
    // Record 1 is "shd_v0", whose only uniform is tint, so there is nothing for the apply to fill.
    CallReal("shader_set", {Real(1)});
    EXPECT_TRUE(Registers().empty());
    EXPECT_EQ(GR_Batch_GetTextureStage(), -1);
    CallReal("shader_reset", {});
}

TEST_F(ShaderBootTest, TheManualClearDrawsWithoutTheShaderAndRestoresIt) {
    ASSERT_TRUE(world_.Start(Game())) << miniworld::g_Log;
    CallReal("shader_set", {Real(0)});
    // The handle is kept now so that the shader bound after the clear can be compared with the one
    // from before.
    const uint64_t vs = Shader_Data(0)->program->vertexShader;
    // Makes the clear draw a quad in place of the device's own clear. That quad would go through
    // the applied shader unless it is unbound first.
    GR_DeviceState().manualClears = true;
    Graphics_ClearRecording();
    GR_D3D_Clear(0xFF00FF00u, 1.0f, 0, 1);
    std::vector<uint64_t> vertexShaders;
    int drawsWithout = 0;
    for (const GraphicsCall& c : Graphics_Recording()) {
        // For a shader bind, the record's texture field carries the shader's handle, with 0 for
        // none.
        if (c.kind == GraphicsCall::kSetShader && c.a == GSHADER_VERTEX) vertexShaders.push_back(c.texture);
        // Counts a draw only while exactly one vertex bind has been seen and it was 0, that is,
        // after the unbind and before the shader comes back.
        if (c.kind == GraphicsCall::kDraw && vertexShaders.size() == 1 && vertexShaders[0] == 0) ++drawsWithout;
    }
    EXPECT_EQ(vertexShaders, (std::vector<uint64_t>{0, vs}));
    EXPECT_EQ(drawsWithout, 1) << "the quad";
    // The shader stays the applied one throughout; only the device binding is taken away and put
    // back.
    EXPECT_EQ(Shader_Applied(), Shader_Data(0));
    EXPECT_EQ(GraphicsFake_BoundShader(GSHADER_VERTEX), vs);
    // The device state is shared, so the switch is put back before the fixture stops the world.
    GR_DeviceState().manualClears = false;
    CallReal("shader_reset", {});
}

TEST_F(ShaderBootTest, TexelSizesAndStagesOfRealTextures) {
    ASSERT_TRUE(world_.Start(Game())) << miniworld::g_Log;
    const int32_t id = GR_Texture_Create(100, 50, false);
    ASSERT_GE(id, 0);
    DeviceTexture* t = GR_Texture_GetDeviceTexture(id);
    ASSERT_NE(t, nullptr);
    // The 100 x 50 texture is held in one of 128 x 64, the next powers of two.
    ASSERT_EQ(t->Width(), 128);
    ASSERT_EQ(t->Height(), 64);
    // A texel is measured on the held size, so the width is 1/128 and not 1/100; a script that
    // steps by 1/100 would miss the neighbouring texel.
    EXPECT_EQ(CallReal("texture_get_texel_width", {Real(id)}), 1.0 / 128);
    EXPECT_EQ(CallReal("texture_get_texel_height", {Real(id)}), 1.0 / 64);
    // -1 and an id that names no texture both give 1, a value that can still be divided by.
    EXPECT_EQ(CallReal("texture_get_texel_width", {Real(-1)}), 1);
    EXPECT_EQ(CallReal("texture_get_texel_height", {Real(id + 50)}), 1);
    // A page entry whose page is gone changes no stage; no texture binds none.
    static TPageEntry entry{};
    const int32_t gone = GR_Texture_Create(8, 8, false);
    entry.page = static_cast<int16_t>(gone);
    // The entry is registered while its page exists, and the page is freed afterwards; the handle
    // then names an entry whose page is gone. The entry is static, so its address stays valid for
    // whatever was registered.
    const int64_t handle = GR_TPE_Register(&entry);
    GR_Texture_Free(gone);
    Graphics_ClearRecording();
    CallReal("texture_set_stage", {Real(4), Int64(handle)});
    // The texture is good here and only the stage is out of range.
    CallReal("texture_set_stage", {Real(9), Real(id)});
    for (const GraphicsCall& c : Graphics_Recording()) EXPECT_NE(c.kind, GraphicsCall::kSetTexture);
    CallReal("texture_set_stage", {Real(4), Real(id)});
    CallReal("texture_set_stage", {Real(4), Real(-1)});
    std::vector<uint64_t> bound;
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kSetTexture && c.a == 4) bound.push_back(c.texture);
    // The binds at stage 4 are exactly these two: the real texture, then 0 for none. The record
    // was not cleared after the refused calls, so a bind from them would show up here as well.
    EXPECT_EQ(bound, (std::vector<uint64_t>{t->texture, 0}));
    GR_Texture_Free(id);
}

TEST_F(ShaderBootTest, FuzzSeedsAreTheWritersCurrentOutput) {
    // Checked first, so a run without the source directory stops here and not at a comparison that
    // cannot find the seeds.
    ASSERT_NE(std::getenv("QUILL_TEST_SOURCE_DIR"), nullptr);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    seeds.emplace_back("shaders.win", Game().Build());
    assetwriter::AssetWriter damaged = Game();
    // Uses the first row of Damages(); moving another row to the front would change the bytes and
    // make the committed seed stale.
    Damages()[0].apply(damaged);
    seeds.emplace_back("shaders_damaged.win", damaged.Build());
    for (auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        // Compares the bytes with the committed copy, so a change in the writer or in Shaders()
        // shows up here until the seeds are renewed.
        support::ExpectCommittedSeed(name, bytes);
        MiniWorld world;
        // The expected outcome is read from the name, so the name of a seed that must fail to load
        // has to contain "damaged".
        const bool ok = name.find("damaged") == std::string::npos;
        EXPECT_EQ(world.Load(bytes), ok) << miniworld::g_Log;
        // Loading alone gives all eight records for the sound seed, and none may remain for the
        // damaged one.
        EXPECT_EQ(Shader_Count(), ok ? 8 : 0);
        world.Stop();
    }
}

}  // namespace
