// Fonts through the program's own start-up: the dispatcher's FONT loader
// fills the table (its page entry names the TXTR page's texture), a damaged
// FONT chunk fails the load with the dispatcher's line, and shutdown frees
// every font and its sheet before the textures go.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FontChunk.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/LoaderSeeds.h"
#include "support/MiniWorld.h"
#include "support/Png.h"

namespace {

using miniworld::MiniWorld;

std::vector<uint8_t> WhitePng(int w, int h) {
    return support::EncodePng(std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255), w, h);
}

void Game(assetwriter::AssetWriter* w) {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    w->header().projectName = "Fonts";
    w->AddRoom(miniworld::EmptyRoom());
    w->AddTexture({.flags = 0, .png = WhitePng(32, 16)});
    assetwriter::Font hud{.name = "fnt_hud", .firstWord = 0x10020, .pageEntry = 0};
    hud.glyphs = {{.ch = 'A', .x = 1, .y = 1, .width = 6, .height = 9, .advance = 7},
                  {.ch = 'B', .x = 8, .y = 1, .width = 6, .height = 11, .advance = 8}};
    assetwriter::SetFontChunks(*w, {std::nullopt, hud},
                               {{.x = 2, .y = 2, .width = 20, .height = 12, .cropWidth = 20, .cropHeight = 12,
                                 .fullWidth = 20, .fullHeight = 12, .page = 0}});
}

TEST(FontBoot, TheDispatcherLoadsFontsAndShutdownFreesThem) {
    // The save area holds a font file for font_add.
    char data[] = "/tmp/fontbootXXXXXX";
    ASSERT_NE(mkdtemp(data), nullptr);
    setenv("XDG_DATA_HOME", data, 1);
    const std::string folder = std::string(data) + "/Fonts", file = folder + "/DejaVuSans.ttf";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        std::ofstream out(file, std::ios::binary);
        out << in.rdbuf();
    }
    for (int pass = 0; pass < 2; ++pass) {  // booted twice, the same result
        SCOPED_TRACE(pass);
        assetwriter::AssetWriter w;
        Game(&w);
        MiniWorld world;
        ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
        ASSERT_EQ(Font_Number(), 2);
        EXPECT_FALSE(Font_Exists(0));
        EXPECT_EQ(Font_Find("fnt_hud"), 1);
        CFontQL* f = Font_Data(1);
        EXPECT_EQ(f->LineHeight(), 11);
        ASSERT_NE(f->GetPageEntry(), nullptr);
        const int32_t page = GR_Texture_PageId(0);
        EXPECT_EQ(f->GetPageEntry()->page, page);
        // Drawn from the page's texture.
        Graphics_ClearRecording();
        const uint16_t ab[] = {'A', 'B', 0};
        f->Draw(10, 10, ab, 0xFFFFFF, 1);
        GraphicsFlush();
        int vertices = 0;
        for (const GraphicsCall& c : Graphics_Recording())
            if (c.kind == GraphicsCall::kDraw) vertices += static_cast<int>(c.vertices);
        EXPECT_EQ(vertices, 12);
        // A run-time font's sheet is a texture of the table until shutdown.
        const int32_t added = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
        ASSERT_NE(Font_Data(added)->Sheet(), nullptr);
        const int32_t sheet = Font_Data(added)->Sheet()->textureId;
        EXPECT_TRUE(GR_Texture_Exists(sheet));
        Font_Data(added)->Draw(10, 30, ab, 0xFFFFFF, 1);
        world.Stop();
        EXPECT_EQ(Font_Number(), 0);
        EXPECT_FALSE(GR_Texture_Exists(sheet));
        EXPECT_EQ(GraphicsFake_LiveTextures(), 0);
    }
    std::remove(file.c_str());
    rmdir(folder.c_str());
    rmdir(data);
    unsetenv("XDG_DATA_HOME");
}

TEST(FontBoot, ADamagedFontChunkFailsTheLoad) {
    assetwriter::AssetWriter w;
    Game(&w);
    std::vector<uint8_t> block = w.Build();
    // The second entry's glyph count far past the block.
    uint32_t at = 8, font = 0;
    while (at + 8 <= block.size()) {
        uint32_t length = 0;
        std::memcpy(&length, &block[at + 4], 4);
        if (std::memcmp(&block[at], "FONT", 4) == 0) font = at + 8;
        at += 8 + length;
    }
    ASSERT_NE(font, 0u);
    uint32_t entry = 0;
    std::memcpy(&entry, &block[font + 8], 4);
    const uint32_t huge = 0x20000000;
    std::memcpy(&block[entry + 40], &huge, 4);
    MiniWorld world;
    EXPECT_FALSE(world.Start(block));
    EXPECT_NE(miniworld::g_Log.find("Damaged Chunk FONT"), std::string::npos) << miniworld::g_Log;
    EXPECT_EQ(Font_Number(), 0);
}

// The asset-block fuzz target's FONT seeds: written only with
// QUILL_WRITE_SEEDS=1 (rerun after a change of the writer), else compared.
TEST(FontBoot, FuzzSeedsAreTheWritersBlocks) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    {
        assetwriter::AssetWriter w;
        Game(&w);
        seeds.emplace_back("font.win", w.Build());
    }
    {
        // Glyphs with kerning pairs, 9647, an option word, and no page entry.
        assetwriter::AssetWriter w;
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        w.AddRoom(miniworld::EmptyRoom());
        assetwriter::Font f{.name = "fnt_b", .fontName = "Sans", .firstWord = 0x03020041, .last = 90};
        f.glyphs = {{.ch = 'A', .width = 5, .height = 7, .advance = 6, .pairs = {0x00420002}},
                    {.ch = 9647, .width = 4, .height = 8, .advance = 5}};
        assetwriter::SetFontChunks(w, {f, std::nullopt}, {});
        seeds.emplace_back("font_pairs.win", w.Build());
    }
    for (auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        support::ExpectCommittedSeed(name, bytes);
        MiniWorld world;
        EXPECT_TRUE(world.Load(bytes)) << miniworld::g_Log;
        EXPECT_GE(Font_Number(), 2);
        world.Stop();
    }
}

}  // namespace
