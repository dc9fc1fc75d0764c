// The surfaces in the program's own start-up on the recording device: start-up
// gives them their host (textures come from the texture table), the sprites'
// "a surface is the target" query, the buffers' surface transfers, the
// texture table's free-all hook and the texture forget callback; a frame's
// end pops the targets a script left set, and a device reset frees every
// surface; a second boot starts the ids from 0.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/MiniWorld.h"

namespace {

using miniworld::MiniWorld;

class SurfaceBootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        assetwriter::AssetWriter w;
        w.header().projectName = "Surfaces";
        w.AddRoom(miniworld::EmptyRoom());
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
    }
    static DeviceTexture* Tex(int32_t id) { return GR_Texture_GetDeviceTexture(GR_Surface_GetTexture(id)); }
    MiniWorld world_;
};

TEST_F(SurfaceBootTest, StartUpFillsTheSurfaceSeams) {
    const int32_t id = GR_Surface_Create(16, 8, -1);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(GR_Texture_Exists(GR_Surface_GetTexture(id)));
    ASSERT_NE(Tex(id), nullptr);
    EXPECT_NE(Tex(id)->drawingSurface, 0u);
    // Sprites see the target; the bound texture is dirty until sampled.
    EXPECT_FALSE(Sprite_SurfaceIsTarget());
    Start_Frame();
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    EXPECT_TRUE(Sprite_SurfaceIsTarget());
    EXPECT_TRUE(Tex(id)->flags & kTextureDirty);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    EXPECT_FALSE(Sprite_SurfaceIsTarget());

    // Buffers exchange whole surfaces through the service.
    std::vector<uint32_t>& px = *GraphicsFake_SurfacePixels(Tex(id)->drawingSurface);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 7);
    const std::vector<uint32_t> drawn = px;
    EXPECT_TRUE(Buffer_SurfaceExists(id));
    IBuffer* b = Buffer_Get(Buffer_Create(16 * 8 * 4, 0, 1));
    ASSERT_NE(b, nullptr);
    b->GetSurface(id, 0, 0, 0);
    EXPECT_EQ(std::memcmp(b->data, drawn.data(), drawn.size() * 4), 0);
    std::fill(px.begin(), px.end(), 0u);
    b->SetSurface(id, 0, 0);
    EXPECT_EQ(px, drawn);

    // A script that leaves a target set: the frame's end pops it.
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    End_Frame(false);
    EXPECT_EQ(GR_D3D_RenderTargetDepth(), 0);
    EXPECT_EQ(Graphics_GetRenderTargetSlot(0), 0u);
    EXPECT_EQ(GR_D3D_GetRenderTarget(0), nullptr);
}

TEST_F(SurfaceBootTest, ReleasedTexturesLeaveTheStackAndFreeAllEmptiesTheMap) {
    const int32_t a = GR_Surface_Create(8, 8, -1), b = GR_Surface_Create(8, 8, -1);
    Start_Frame();
    ASSERT_TRUE(GR_Surface_SetTarget(0, a));
    ASSERT_TRUE(GR_Surface_SetTarget(0, b));
    GR_Texture_Free(GR_Surface_GetTexture(a));  // the forget callback runs
    EXPECT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(Graphics_GetRenderTargetSlot(0), 0u);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    End_Frame(false);
    GR_Texture_FreeAll();  // its hook clears the map
    EXPECT_EQ(GR_Surface_Count(), 0);
    EXPECT_FALSE(GR_Surface_Exists(b));
}

TEST_F(SurfaceBootTest, ADeviceResetFreesEverySurface) {
    GR_Surface_SetApplicationSurface(GR_Surface_Create(64, 48, -1));
    GR_Surface_Create(8, 8, -1);
    const int32_t textures = GraphicsFake_LiveTextures();
    GR_D3D_ResetDevice();
    EXPECT_EQ(GR_Surface_Count(), 0);
    EXPECT_EQ(GR_Surface_GetApplicationSurface(), kNoApplicationSurface);
    EXPECT_EQ(GraphicsFake_LiveTextures(), textures - 2);
    // A second boot in the process hands out ids from 0 again, through the
    // host the first installed.
    world_.Stop();
    assetwriter::AssetWriter w;
    w.AddRoom(miniworld::EmptyRoom());
    ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
    EXPECT_EQ(GR_Surface_Count(), 0);
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 0);
    EXPECT_NE(Tex(0), nullptr);
}

}  // namespace
