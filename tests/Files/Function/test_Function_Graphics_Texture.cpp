// The texture queries after the program's own start-up on the recording
// device, as a table over blocks from the asset writer: the texture
// coordinates of trimmed and untrimmed page frames, a page background and a
// page font against texture_uvs_oracle.py, which reads the entries and page
// sizes from the block file itself; whole textures for resources made at run
// time; the texture values handed out; every message for a missing, vector
// or skeleton resource; and a page whose texture slot was freed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Main.h"
#include "FontChunk.h"
#include "FunctionTestSupport.h"
#include "GraphicsGame.h"
#include "support/MiniWorld.h"
#include "support/SourceTree.h"

namespace {

using fntest::Call;
using fntest::Real;

std::vector<std::string> g_Reports;
void Capture(const char* text, bool) { g_Reports.push_back(text != nullptr ? text : ""); }

// The oracle's values of TPAG entries of the block file, one row each.
std::vector<std::vector<double>> OracleUVs(const std::string& blockFile, const std::vector<int>& entries) {
    std::string cmd =
        support::Python() + " " + support::SourceDir() + "/tests/Files/Function/texture_uvs_oracle.py " + blockFile;
    for (int e : entries) cmd += " " + std::to_string(e);
    const std::string out = CaptureOutput(cmd);
    std::vector<std::vector<double>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<double> row;
        for (std::string w; words >> w;) row.push_back(std::strtod(w.c_str(), nullptr));
        rows.push_back(row);
    }
    EXPECT_EQ(rows.size(), entries.size()) << cmd << "\n" << out;
    return rows;
}

// The reals of a one-row array; empty for any other value.
std::vector<double> Reals(const RValue& v) {
    std::vector<double> out;
    if (v.Kind() != KIND_ARRAY || v.pArray == nullptr || v.pArray->rowCount != 1) return out;
    const ArrayRow& row = v.pArray->rows[0];
    for (int32_t i = 0; i < row.length; ++i)
        out.push_back(row.values[i].Kind() == KIND_REAL ? row.values[i].val : -12345.0);
    return out;
}

// The block file is the one the engine loads, so the oracle reads the
// entries the writer wrote.
class TextureQueries : public ::testing::Test {
  protected:
    void Start(const assetwriter::AssetWriter& w) {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        char pattern[] = "/tmp/quill-uvs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::vector<uint8_t> block = w.Build();
        FILE* f = std::fopen((dir_ + "/game.win").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
        ASSERT_TRUE(world_.Start(std::move(block))) << miniworld::g_Log;
        self_ = Command_CreateInstance(gfxgame::kPlainObject, 0, 0);
        g_Reports.clear();
        Error_SetReportSink(Capture);
    }
    void TearDown() override {
        Error_SetReportSink(nullptr);
        world_.Stop();
        if (!dir_.empty()) {
            std::remove((dir_ + "/game.win").c_str());
            rmdir(dir_.c_str());
        }
    }
    RValue Query(const char* name, std::vector<double> args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(Real(a));
        return Call(name, std::move(values), self_);
    }
    // The native called straight, so a result it leaves alone keeps the
    // caller's value (the call bridge would release it first).
    RValue QueryOver(RValue before, const char* name, std::vector<double> args) {
        BuiltinProc fn = nullptr;
        Code_Function_Get(fntest::IdOf(name), nullptr, &fn, nullptr, nullptr);
        std::vector<RValue> values;
        for (double a : args) values.push_back(Real(a));
        if (fn != nullptr) fn(before, self_, self_, static_cast<int32_t>(values.size()), values.data());
        return before;
    }
    std::string BlockFile() const { return dir_ + "/game.win"; }

    miniworld::MiniWorld world_;
    CInstance* self_ = nullptr;
    std::string dir_;
};

// The game with the trimmed, plain, vector and skeleton sprites and the page
// background.
TEST_F(TextureQueries, PageFramesAndBackgroundsGiveTheirRectanglesAndOwnTexturesAWholeOne) {
    Start(gfxgame::Game(gfxgame::PagePng()));
    struct Case {
        const char* name;
        std::vector<double> args;
        float imageIndex;
        int entry;  // TPAG index, -1 for a whole texture
        size_t count;
    };
    const int32_t runSprite = Sprite_CreateNew();
    const std::vector<uint32_t> pixels(8 * 4, 0xFF336699u);
    ASSERT_TRUE(Sprite_Data(runSprite)->LoadFromPixels(pixels.data(), 8, 4, 2, false, false, false, 0, 0, false));
    const int32_t runBackground = Background_AddEmpty();
    Background_Data(runBackground)->CreateSolid(10, 6, 0x00FF00, false);
    const Case cases[] = {
        {"sprite_get_uvs", {gfxgame::kTrimmed, 0}, 0, 0, 8},
        {"sprite_get_uvs", {gfxgame::kTrimmed, 2}, 0, 2, 8},
        // Frames modulo the count; below 0 the image index rounded down.
        {"sprite_get_uvs", {gfxgame::kTrimmed, 4}, 0, 1, 8},
        {"sprite_get_uvs", {gfxgame::kTrimmed, -1}, 1.6f, 1, 8},
        {"sprite_get_uvs", {gfxgame::kTrimmed, -3}, 2.2f, 2, 8},
        {"sprite_get_uvs", {gfxgame::kPlain, 0}, 0, gfxgame::kPlainEntry, 8},
        {"background_get_uvs", {gfxgame::kPageBackground}, 0, gfxgame::kBackEntry, 4},
        {"sprite_get_uvs", {double(runSprite), 1}, 0, -1, 8},
        {"background_get_uvs", {double(runBackground)}, 0, -1, 4},
    };
    std::vector<int> entries;
    for (const Case& c : cases)
        if (c.entry >= 0) entries.push_back(c.entry);
    const std::vector<std::vector<double>> oracle = OracleUVs(BlockFile(), entries);
    ASSERT_EQ(oracle.size(), entries.size());
    // The trimmed frames really are trimmed: their offsets and coverage show.
    EXPECT_EQ(oracle[0][4], 2);
    EXPECT_EQ(oracle[0][6], 12.0 / 16);
    size_t next = 0;
    for (const Case& c : cases) {
        self_->imageIndex = c.imageIndex;
        RValue r = Query(c.name, c.args);
        std::vector<double> want = {0, 0, 1, 1, 0, 0, 1, 1};
        if (c.entry >= 0) want = oracle[next++];
        want.resize(c.count);
        EXPECT_EQ(Reals(r), want) << c.name << " " << c.args[0] << " entry " << c.entry;
        r.Free();
    }
    EXPECT_TRUE(g_Reports.empty());

    // The values handed out: registered page-entry handles, or a texture id.
    for (int32_t f = 0; f < gfxgame::kTrimFrames; ++f) {
        RValue t = Query("sprite_get_texture", {gfxgame::kTrimmed, double(f)});
        ASSERT_EQ(t.Kind(), static_cast<uint32_t>(KIND_PTR));
        EXPECT_EQ(GR_TPE_FromHandle(t.v64), Sprite_Data(gfxgame::kTrimmed)->pageEntries[size_t(f)]) << f;
        // A page entry is no texture id: texture_get_width says 1.
        EXPECT_EQ(fntest::CallReal("texture_get_width", {fntest::Ptr(t.v64)}), 1.0);
        EXPECT_EQ(fntest::CallReal("texture_get_height", {fntest::Ptr(t.v64)}), 1.0);
        t.Free();
    }
    self_->imageIndex = 2.5f;
    RValue t = Query("sprite_get_texture", {gfxgame::kTrimmed, -1});
    EXPECT_EQ(GR_TPE_FromHandle(t.v64), Sprite_Data(gfxgame::kTrimmed)->pageEntries[2]);
    t = Query("sprite_get_texture", {double(runSprite), 1});
    ASSERT_EQ(t.Kind(), static_cast<uint32_t>(KIND_PTR));
    EXPECT_EQ(t.v64, Sprite_Data(runSprite)->textures[1]);
    EXPECT_TRUE(GR_Texture_Exists(static_cast<int32_t>(t.v64)));
    t = Query("background_get_texture", {gfxgame::kPageBackground});
    ASSERT_EQ(t.Kind(), static_cast<uint32_t>(KIND_PTR));
    EXPECT_EQ(GR_TPE_FromHandle(t.v64), Background_Data(gfxgame::kPageBackground)->GetPageEntry());
    t = Query("background_get_texture", {double(runBackground)});
    EXPECT_EQ(t.v64, Background_Data(runBackground)->GetOwnTexture());
    t.Free();
    EXPECT_TRUE(g_Reports.empty());

    // The page's texture slot freed: a page entry that names no texture in
    // use leaves the result as it was; own textures still answer.
    GR_Texture_Free(GR_Texture_PageId(0));
    RValue seven = Real(7);
    for (const auto& q : {std::pair<const char*, std::vector<double>>{"sprite_get_uvs", {gfxgame::kTrimmed, 0}},
                          {"background_get_uvs", {gfxgame::kPageBackground}}}) {
        RValue r = QueryOver(seven, q.first, q.second);
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL)) << q.first;
        EXPECT_EQ(r.val, 7) << q.first;
    }
    RValue whole = Query("sprite_get_uvs", {double(runSprite), 0});
    EXPECT_EQ(Reals(whole), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    whole.Free();
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(TextureQueries, MissingVectorAndSkeletonResourcesGiveTheirMessages) {
    Start(gfxgame::Game(gfxgame::PagePng()));
    const std::string noSprite = "Trying to get texture from non-existing sprite.";
    const std::string noBackground = "Trying to get texture from non-existing background.";
    const std::string noFont = "trying to get texture from non-existing font";
    struct Case {
        const char* name;
        std::vector<double> args;
        std::string message;
        bool minusOne;  // the result is the real -1; else it is left alone
    };
    const Case cases[] = {
        {"sprite_get_uvs", {99, 0}, noSprite, false},
        {"sprite_get_uvs", {-1, -1}, noSprite, false},
        {"sprite_get_uvs", {gfxgame::kVector, 0}, "sprite_get_uvs: not supported for vector sprites", false},
        // The built-in names a skeleton sprite a vector sprite too.
        {"sprite_get_uvs", {gfxgame::kSkeleton, 0}, "sprite_get_uvs: not supported for vector sprites", false},
        {"sprite_get_texture", {99, 0}, noSprite, false},
        {"sprite_get_texture", {gfxgame::kVector, 0}, "sprite_get_texture: not supported for vector sprites", true},
        {"sprite_get_texture",
         {gfxgame::kSkeleton, -1},
         "sprite_get_texture: not supported for skeleton based sprites",
         true},
        {"background_get_uvs", {gfxgame::kEmptyBackground}, noBackground, false},
        {"background_get_uvs", {99}, noBackground, false},
        {"background_get_texture", {gfxgame::kEmptyBackground}, noBackground, false},
        {"background_get_texture", {-1}, noBackground, false},
        {"font_get_uvs", {0}, noFont, false},
        {"font_get_texture", {99}, noFont, false},
    };
    for (const Case& c : cases) {
        g_Reports.clear();
        RValue r = QueryOver(Real(7), c.name, c.args);
        EXPECT_EQ(g_Reports, std::vector<std::string>{c.message}) << c.name << " " << c.args[0];
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL)) << c.name;
        EXPECT_EQ(r.val, c.minusOne ? -1.0 : 7.0) << c.name << " " << c.args[0];
        r.Free();
    }
}

// A block whose font has its glyphs on a trimmed page entry.
assetwriter::AssetWriter FontGame() {
    assetwriter::AssetWriter w;
    w.header().projectName = "FontUVs";
    w.AddTexture({.flags = 0, .png = gfxgame::PagePng()});
    assetwriter::Font font{.name = "fnt_page", .pageEntry = 1};
    font.glyphs = {{.ch = 'A', .x = 0, .y = 0, .width = 5, .height = 7, .advance = 6}};
    assetwriter::SetFontChunks(w, {font}, {gfxgame::TrimmedEntry(0), gfxgame::TrimmedEntry(2)});
    w.AddObject({.name = "obj_drawer"});
    w.AddObject({.name = "obj_plain"});
    w.AddRoom(miniworld::EmptyRoom());
    return w;
}

TEST_F(TextureQueries, FontsGiveTheirPageRectangleOrAWholeTexture) {
    Start(FontGame());
    const std::vector<std::vector<double>> oracle = OracleUVs(BlockFile(), {1});
    ASSERT_EQ(oracle.size(), 1u);
    RValue r = Query("font_get_uvs", {0});
    EXPECT_EQ(Reals(r), std::vector<double>(oracle[0].begin(), oracle[0].begin() + 4));
    r = Query("font_get_texture", {0});
    ASSERT_EQ(r.Kind(), static_cast<uint32_t>(KIND_PTR));
    EXPECT_EQ(GR_TPE_FromHandle(r.v64), Font_Data(0)->GetPageEntry());
    // A font made at run time from a file that is not there: no glyphs, no
    // texture, the whole of none.
    const int32_t runFont = Font_Add("no-such-font.ttf", 12, false, false, 32, 127);
    r = Query("font_get_uvs", {double(runFont)});
    EXPECT_EQ(Reals(r), (std::vector<double>{0, 0, 1, 1}));
    r = Query("font_get_texture", {double(runFont)});
    EXPECT_EQ(r.v64, -1);
    r.Free();
    EXPECT_TRUE(g_Reports.empty()) << g_Reports.front();
    GR_Texture_Free(GR_Texture_PageId(0));
    r = QueryOver(Real(7), "font_get_uvs", {0});
    EXPECT_EQ(r.val, 7);
}

}  // namespace
