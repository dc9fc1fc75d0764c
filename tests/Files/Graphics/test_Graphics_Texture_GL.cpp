// Texture pages drawn on the gl back end under Xvfb and llvmpipe: an asset
// block's PNG page and its entries load through the chunk loaders; a sprite
// drawn 1:1 with point filtering reproduces the page's pixels exactly;
// rotated, scaled, coloured and translucent sprites match the image that
// texture_draw_oracle.py computes from the corner formulas; the built-in
// pack's 17 images all become device textures.
//
// The frame drawn is written as texture_gl_actual.png in the working folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "support/Chunks.h"
#include "support/GlDevice.h"
#include "support/PageDrawOracle.h"
#include "support/Png.h"

namespace {

using support::EncodePng;
using support::FindChunk;

constexpr int32_t W = 200, H = 150;
constexpr int kPageW = 64, kPageH = 32;
// Stored as red, green, blue. Frame() packs it with blue in the high byte for the clear,
// 0xFF281810, while the pixels read back are compared with red in the high byte, 0x101828, so the
// two packings must not be made alike.
constexpr uint8_t kBg[3] = {16, 24, 40};

// Left half: every texel different (the exact test); right half: a smooth
// ramp, so a texel boundary met either way changes a colour by a few steps.
std::vector<uint8_t> PageRgba() {
    std::vector<uint8_t> px(kPageW * kPageH * 4);
    uint32_t seed = 99;
    for (int y = 0; y < kPageH; ++y)
        for (int x = 0; x < kPageW; ++x) {
            uint8_t* p = &px[(y * kPageW + x) * 4];
            if (x < 32) {
                // The fixed seed and the wrapping unsigned arithmetic give the same noise on each
                // run. The bytes come from the top of the word because the lowest bits of such a
                // generator repeat after a few steps.
                seed = seed * 1103515245u + 12345u;
                p[0] = uint8_t(seed >> 24), p[1] = uint8_t(seed >> 16), p[2] = uint8_t(seed >> 8);
            } else {
                // Nothing wraps here: with x - 32 and y both at most 31, red runs from 60 to 246,
                // green from 40 to 226 and blue from 220 down to 127.
                p[0] = uint8_t(60 + (x - 32) * 6), p[1] = uint8_t(40 + y * 6), p[2] = uint8_t(220 - (x - 32) * 3);
            }
            // Opaque texels let a sprite drawn at alpha 1 replace the background, so the exact
            // test can compare colours without any blending.
            p[3] = 255;
        }
    return px;
}

// SetUp opens a device and loads a block with one page and two entries; the tests then draw
// through Frame() and read the result back. block_ is a member because view_ points into its
// bytes.
class TextureGLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp makes gtest skip the test body but still run TearDown, so
        // TearDown has to cope with a setup that stopped half way.
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        GR_Draw_ResetColourAndAlpha();
        rgba_ = PageRgba();
        png_ = EncodePng(rgba_, kPageW, kPageH);
        assetwriter::AssetWriter w;
        w.AddRoom({.name = "rm"});
        w.AddTexture({.flags = 0, .png = png_});
        // 0: 24 x 20 of the noisy half at (4, 6); 1: 28 x 24 of the ramp at (34, 4).
        w.AddTexturePageEntry({.x = 4, .y = 6, .width = 24, .height = 20, .cropWidth = 24, .cropHeight = 20,
                               .fullWidth = 24, .fullHeight = 20, .page = 0});
        // This entry is trimmed: its 28 x 24 pixels sit at (2, 1) in a 32 x 26 image, leaving
        // empty borders of 2 left and right and 1 above and below. That brings the offsets into
        // the corner formulas. On the page it covers x 34 to 61, wholly inside the ramp.
        w.AddTexturePageEntry({.x = 34, .y = 4, .width = 28, .height = 24, .xoffset = 2, .yoffset = 1,
                               .cropWidth = 28, .cropHeight = 24, .fullWidth = 32, .fullHeight = 26, .page = 0});
        block_ = w.Build();
        view_ = AssetBlock{block_.data(), static_cast<uint32_t>(block_.size())};
        ASSERT_TRUE(TPAG_Load(FindChunk(view_, "TPAG")));
        ASSERT_TRUE(TXTR_Load(FindChunk(view_, "TXTR")));
    }
    void TearDown() override {
        // A test that stops inside a frame leaves the scene open; it is closed here before the
        // textures and the device go away.
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Texture_FreeAll();
        GR_Batch_SetTextureBinder(nullptr);
        GR_D3D_Finish();
        GR_Window_Destroy();
    }
    // Runs the given drawing calls inside one frame and returns the pixels, W per row. Blend mode
    // and filtering are set anew each time so that one test's state cannot reach the next. The
    // check inside is an EXPECT because gtest's ASSERT macros need a function that returns void.
    template <typename F>
    std::vector<uint32_t> Frame(F scene) {
        Start_Frame();
        GR_SetBlendMode(0);
        GR_SetTextureInterpolation(false);
        GR_Draw_Clear(0xFF000000u | uint32_t(kBg[2]) << 16 | uint32_t(kBg[1]) << 8 | kBg[0]);
        scene();
        std::vector<uint32_t> px;
        EXPECT_TRUE(support::EndFrameReadBack(W, H, &px));
        return px;
    }
    TPageEntry* Entry(int n) { return GR_TPE_FromHandle(kPageEntryHandleBase + n); }

    std::vector<uint8_t> rgba_, png_, block_;
    AssetBlock view_;
};

TEST_F(TextureGLTest, ThePngPageLoadsAndItsEntriesNameIt) {
    const int32_t id = GR_Texture_PageId(0);
    ASSERT_TRUE(GR_Texture_Exists(id));
    ASSERT_NE(GR_Texture_GetDeviceTexture(id), nullptr);
    EXPECT_EQ(GR_Texture_GetSlot(id)->width, kPageW);
    EXPECT_EQ(GR_Texture_GetSlot(id)->height, kPageH);
    ASSERT_NE(Entry(1), nullptr);
    EXPECT_EQ(Entry(0)->page, id);
    EXPECT_EQ(Entry(1)->page, id);
}

TEST_F(TextureGLTest, OneToOneWithPointFilteringReproducesThePagePixels) {
    TPageEntry* e = Entry(0);
    ASSERT_NE(e, nullptr);
    const std::vector<uint32_t> px = Frame([&] { EXPECT_TRUE(GR_TPE_DrawExt(e, 0, 0, 30, 40, 1, 1, 0, 0xFFFFFF, 1)); });
    support::WriteFramePng("texture_gl_one_to_one.png", px, W, H);
    int wrong = 0;
    // The loop goes one pixel beyond the sprite on each side. That ring must still be background,
    // which catches a sprite that is shifted or a pixel too large.
    for (int y = -1; y <= e->h; ++y)
        for (int x = -1; x <= e->w; ++x) {
            const uint32_t got = px[static_cast<size_t>(40 + y) * W + 30 + x] & 0xFFFFFF;
            uint32_t want;
            if (x < 0 || y < 0 || x >= e->w || y >= e->h) {
                want = uint32_t(kBg[0]) << 16 | uint32_t(kBg[1]) << 8 | kBg[2];
            } else {
                // Sprite pixel (0, 0) is texel (4, 6), at byte (6 * 64 + 4) * 4 = 1552 of the
                // page, and lands on frame pixel (30, 40).
                const uint8_t* t = &rgba_[((e->y + y) * kPageW + e->x + x) * 4];
                want = uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
            }
            // The counter rises for each wrong pixel, but just the first four are printed, so a
            // wholly wrong frame does not flood the log.
            if (got != want && ++wrong < 5) ADD_FAILURE() << "at " << x << "," << y << std::hex << " got " << got << " want " << want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(TextureGLTest, TransformedSpritesMatchTheCornerFormulas) {
    TPageEntry* e = Entry(1);
    ASSERT_NE(e, nullptr);
    struct D {
        float xorig, yorig, x, y, xs, ys, angle;
        int32_t colour;
        float alpha;
    } draws[] = {
        {16, 13, 50, 45, 1, 1, float(M_PI / 6), 0xFFFFFF, 1},  // rotated 30 degrees about its origin
        {0, 0, 100, 10, 2.5f, 1.5f, 0, 0xFFFFFF, 1},           // scaled
        {14, 12, 45, 110, 1, 1, 0, 0x40C0FF, 1},                // coloured
        {0, 0, 150, 80, 1.5f, 2, 0, 0xFFFFFF, 0.5f},            // translucent
        {8, 8, 120, 120, -1, 1, float(-M_PI / 4), 0x80FF80, 0.75f},  // mirrored, rotated, all at once
    };
    const std::vector<uint32_t> px = Frame([&] {
        for (const D& d : draws)
            EXPECT_TRUE(GR_TPE_DrawExt(e, d.xorig, d.yorig, d.x, d.y, d.xs, d.ys, d.angle, d.colour, d.alpha));
    });
    support::WriteFramePng("texture_gl_actual.png", px, W, H);
    // The oracle's input.
    std::string list;
    for (size_t i = 0; i < std::size(draws); ++i) {
        const D& d = draws[i];
        char item[512];
        // Nine significant digits are enough to carry a float through text unchanged, so the
        // oracle starts from the same values as the draw calls. The entry's numbers are read from
        // the loaded entry, not from the literals in SetUp.
        std::snprintf(item, sizeof item,
                      "%s{\"entry\": [%d, %d, %d, %d, %d, %d, %d, %d], \"xorig\": %.9g, \"yorig\": %.9g, \"x\": %.9g, "
                      "\"y\": %.9g, \"xscale\": %.9g, \"yscale\": %.9g, \"angle\": %.9g, \"colour\": %d, \"alpha\": %.9g}",
                      i ? ", " : "", e->x, e->y, e->w, e->h, e->xOffset, e->yOffset, e->cropWidth, e->cropHeight,
                      d.xorig, d.yorig, d.x, d.y, d.xs, d.ys, d.angle, d.colour, d.alpha);
        list += item;
    }
    support::ExpectOracleFrame({"Files/Graphics/texture_draw_oracle.py", 14, 3000}, px, W, H, kBg, png_, list);
}

TEST_F(TextureGLTest, TheBuiltInPackGivesSeventeenDeviceTextures) {
    GR_D3D_RegisterBuiltinTextures();
    ASSERT_EQ(GR_D3D_BuiltinTextureCount(), 17);
    for (int32_t n = 0; n < 17; ++n) {
        DeviceTexture* t = GR_D3D_CreateBuiltinTexture(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_NE(t->texture, 0u) << n;
        // Images 0 to 14 are 64 x 64, image 15 is 256 x 128 and image 16 is 1024 x 1024; the
        // height check below treats 15 as the one that is not square.
        const int32_t side = n < 15 ? 64 : n == 15 ? 256 : 1024;
        EXPECT_EQ(t->Width(), side) << n;
        EXPECT_EQ(t->Height(), n == 15 ? 128 : side) << n;
        GR_D3D_ReleaseTexture(t);
    }
    // Valid numbers are 0 to 16, so 17 is the first one past the end and must give null.
    EXPECT_EQ(GR_D3D_CreateBuiltinTexture(17), nullptr);
}

}  // namespace

// The test has its own main because the Xvfb environment must be registered before RUN_ALL_TESTS.
// gtest then owns the object and deletes it, so it must come from new and not be freed here.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
