// An asset block with a PNG texture page and page entries, loaded by the
// program's own start-up on the recording device: the page becomes a live
// texture of the image's size with the image's pixels uploaded, the entries
// name it by id and reach scripts only as handles, and shutdown frees it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Graphics/Graphics_Texture.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/MiniWorld.h"
#include "support/Png.h"

namespace {

using miniworld::MiniWorld;

constexpr int kW = 24, kH = 10;

std::vector<uint8_t> Rgba() { return support::DistinctRgba(kW, kH); }
std::vector<uint8_t> Png(const std::vector<uint8_t>& rgba) { return support::EncodePng(rgba, kW, kH); }

TEST(TextureBoot, APngPageLoadsThroughStartUpAndItsEntriesNameIt) {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    assetwriter::AssetWriter w;
    w.header().projectName = "Pages";
    w.AddRoom(miniworld::EmptyRoom());
    const std::vector<uint8_t> rgba = Rgba();
    w.AddTexture({.flags = 0, .png = Png(rgba)});
    w.AddTexturePageEntry({.x = 2, .y = 1, .width = 8, .height = 6, .cropWidth = 8, .cropHeight = 6,
                           .fullWidth = 8, .fullHeight = 6, .page = 0});
    w.AddTexturePageEntry({.x = 0, .y = 0, .width = 24, .height = 10, .cropWidth = 24, .cropHeight = 10,
                           .fullWidth = 24, .fullHeight = 10, .page = 0});
    MiniWorld world;
    ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
    ASSERT_EQ(GR_Texture_PageCount(), 1);
    const int32_t id = GR_Texture_PageId(0);
    ASSERT_TRUE(GR_Texture_Exists(id)) << miniworld::g_Log;
    const TextureSlot* s = GR_Texture_GetSlot(id);
    EXPECT_EQ(s->width, kW);
    EXPECT_EQ(s->height, kH);
    EXPECT_FLOAT_EQ(s->uScale, 1.0f / kW);
    ASSERT_NE(s->texture, nullptr);
    ASSERT_EQ(GR_TPE_RegisteredCount(), 2);
    TPageEntry* e = nullptr;
    EXPECT_EQ(GR_Texture_Resolve(kPageEntryHandleBase, &e), id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->page, id);
    EXPECT_EQ(e->x, 2);
    // The uploaded pixels are the image's, as B, G, R, A words.
    bool uploaded = false;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kUploadTexture || c.rect[2] != kW || c.rect[3] != kH) continue;
        ASSERT_EQ(c.bytes.size(), rgba.size());
        for (size_t i = 0; i < rgba.size(); i += 4) {
            ASSERT_EQ(c.bytes[i + 0], rgba[i + 2]) << i;
            ASSERT_EQ(c.bytes[i + 1], rgba[i + 1]) << i;
            ASSERT_EQ(c.bytes[i + 2], rgba[i + 0]) << i;
            ASSERT_EQ(c.bytes[i + 3], rgba[i + 3]) << i;
        }
        uploaded = true;
    }
    EXPECT_TRUE(uploaded);
    world.Stop();
    EXPECT_EQ(GR_Texture_Count(), 0);
    EXPECT_EQ(GR_TPE_RegisteredCount(), 0);
}

}  // namespace
