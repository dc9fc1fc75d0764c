// Backgrounds through the program's own start-up on the recording device: the
// dispatcher's BGND loader fills the table over the block's texture page, the
// rooms see the backgrounds' sizes (a stretched room background), a duplicate
// reads the page rectangle back into a bitmap of its own, shutdown empties the
// table, and a damaged BGND fails the load with the dispatcher's message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "support/MiniWorld.h"
#include "support/Png.h"

namespace {

using miniworld::MiniWorld;

constexpr int kW = 24, kH = 10;

std::vector<uint8_t> Rgba() { return support::DistinctRgba(kW, kH); }
std::vector<uint8_t> Png(const std::vector<uint8_t>& rgba) { return support::EncodePng(rgba, kW, kH); }

// A page, an entry of 8 x 5 at (3, 2) on it, a background on the entry, an
// empty slot, and a room that stretches background 0 over its 640 x 480.
assetwriter::AssetWriter Game(const std::vector<uint8_t>& rgba) {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    assetwriter::AssetWriter w;
    w.header().projectName = "Backgrounds";
    w.AddTexture({.flags = 0, .png = Png(rgba)});
    w.AddTexturePageEntry({.x = 3, .y = 2, .width = 8, .height = 5, .cropWidth = 8, .cropHeight = 5,
                           .fullWidth = 8, .fullHeight = 5, .page = 0});
    w.AddBackground({.name = "bg_stars", .transparent = 0, .smooth = 0, .preload = 1, .pageEntry = 0});
    w.AddEmptyBackgroundSlot();
    assetwriter::Room room = miniworld::EmptyRoom();
    room.backgrounds.push_back({.visible = true, .background = 0, .stretch = true});
    w.AddRoom(room);
    return w;
}

TEST(BackgroundBoot, StartUpLoadsTheTableOverThePageAndShutdownEmptiesIt) {
    const std::vector<uint8_t> rgba = Rgba();
    MiniWorld world;
    ASSERT_TRUE(world.Start(Game(rgba))) << miniworld::g_Log;
    ASSERT_EQ(Background_Number(), 2);
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_EQ(Background_Find("bg_stars"), 0);
    const CBackground* stars = Background_Data(0);
    ASSERT_NE(stars, nullptr);
    ASSERT_NE(stars->GetPageEntry(), nullptr);
    EXPECT_EQ(stars->GetWidth(), 8);
    EXPECT_EQ(stars->GetHeight(), 5);
    // The texture loader made the entry name the page's texture.
    EXPECT_EQ(GR_Texture_Resolve(stars->GetTexture()), GR_Texture_PageId(0));

    // The room saw the background's size while it loaded.
    CRoom* room = Room_Current();
    ASSERT_NE(room, nullptr);
    EXPECT_FLOAT_EQ(room->m_backgrounds[0].xscale, 640.0f / 8);
    EXPECT_FLOAT_EQ(room->m_backgrounds[0].yscale, 480.0f / 5);

    // A duplicate reads the rectangle back: its own bitmap is the page's
    // pixels at (3, 2), 8 x 5, as 0xAARRGGBB words; an assigned copy shares
    // the entry instead.
    const int32_t copy = Background_Duplicate(0);
    ASSERT_EQ(copy, 2);
    const CBackground* d = Background_Data(copy);
    EXPECT_EQ(d->GetPageEntry(), nullptr);
    ASSERT_NE(d->GetBitmap(), nullptr);
    ASSERT_EQ(d->GetBitmap()->GetWidth(), 8);
    ASSERT_EQ(d->GetBitmap()->GetHeight(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t* p = &rgba[((y + 2) * kW + x + 3) * 4];
            const uint32_t want = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            ASSERT_EQ(d->GetBitmap()->Pixels()[y * 8 + x], want) << x << "," << y;
        }
    EXPECT_TRUE(GR_Texture_Exists(d->GetOwnTexture()));
    EXPECT_NE(d->GetOwnTexture(), GR_Texture_PageId(0));
    ASSERT_TRUE(Background_Assign(1, 0));
    EXPECT_EQ(Background_Data(1)->GetPageEntry(), stars->GetPageEntry());
    EXPECT_EQ(Background_Data(1)->GetBitmap(), nullptr);

    world.Stop();
    EXPECT_EQ(Background_Number(), 0);
    EXPECT_EQ(GR_Texture_Count(), 0);
}

TEST(BackgroundBoot, ADamagedBgndFailsTheLoadWithTheDispatchersMessage) {
    const std::vector<uint8_t> rgba = Rgba();
    assetwriter::AssetWriter w = Game(rgba);
    // The page-entry word names the block's header instead of a TPAG entry.
    w.AddBackground({.name = "bg_bad", .rawPageOffset = 8});
    MiniWorld world;
    EXPECT_FALSE(world.Start(w));
    EXPECT_NE(miniworld::g_Log.find("Damaged Chunk BGND"), std::string::npos) << miniworld::g_Log;
    EXPECT_EQ(Background_Number(), 0);
}

}  // namespace
