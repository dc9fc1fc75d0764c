// The background drawing operations on the gl back end under Xvfb and
// llvmpipe, for a BGND background on a PNG texture page (loaded through the
// chunk loaders) and for a gradient background in a texture of its own: each
// operation draws once, and the frame read back matches the image the sprite
// drawing oracle computes from the image's pixels with origin 0, 0.
//
// The frames drawn are written as background_draw_gl_page.png and
// background_draw_gl_own.png in the working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "support/Chunks.h"
#include "support/GlDevice.h"
#include "support/Png.h"
#include "support/PageDrawOracle.h"

namespace {

using support::EncodePng;
using support::FindChunk;

constexpr int32_t W = 256, H = 200;
constexpr int kPageW = 64, kPageH = 64;
constexpr int kImgW = 24, kImgH = 20, kImgX = 34, kImgY = 30;
constexpr uint8_t kBg[3] = {16, 24, 40};

// Smooth ramps, so a texel boundary met either way moves a colour by a few
// steps; the lower part fades out (the image is translucent there).
std::vector<uint8_t> PageRgba() {
    std::vector<uint8_t> px(kPageW * kPageH * 4);
    for (int y = 0; y < kPageH; ++y)
        for (int x = 0; x < kPageW; ++x) {
            uint8_t* p = &px[(y * kPageW + x) * 4];
            p[0] = uint8_t(40 + x * 3), p[1] = uint8_t(30 + y * 3), p[2] = uint8_t(220 - x * 2 - y);
            p[3] = uint8_t(255 - std::max(0, y - 40) * 4);
        }
    return px;
}

class BackgroundDrawGLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        GR_Draw_ResetColourAndAlpha();
        png_ = EncodePng(PageRgba(), kPageW, kPageH);
        assetwriter::AssetWriter w;
        w.AddRoom({.name = "rm"});
        w.AddTexture({.flags = 0, .png = png_});
        w.AddTexturePageEntry({.x = kImgX, .y = kImgY, .width = kImgW, .height = kImgH, .cropWidth = kImgW,
                               .cropHeight = kImgH, .fullWidth = kImgW, .fullHeight = kImgH, .page = 0});
        w.AddBackground({.name = "bg_page", .pageEntry = 0});
        block_ = w.Build();
        view_ = AssetBlock{block_.data(), static_cast<uint32_t>(block_.size())};
        ASSERT_TRUE(Background_Load(FindChunk(view_, "BGND")));
        ASSERT_TRUE(TPAG_Load(FindChunk(view_, "TPAG")));
        ASSERT_TRUE(TXTR_Load(FindChunk(view_, "TXTR")));
    }
    void TearDown() override {
        Background_Shutdown();
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Texture_FreeAll();
        GR_TPE_ClearRegistry();
        GR_Batch_SetTextureBinder(nullptr);
        GR_D3D_Finish();
        GR_Window_Destroy();
    }

    // Draws every operation of b once in a frame and compares the frame with
    // the oracle's image of `image` (a PNG whose rect is the background's).
    void DrawAndCompare(const CBackground& b, const std::vector<uint8_t>& image, const int rect[4],
                        const std::string& shot) {
        Start_Frame();
        GR_SetBlendMode(0);
        GR_SetTextureInterpolation(false);
        GR_Draw_Clear(0xFF000000u | uint32_t(kBg[2]) << 16 | uint32_t(kBg[1]) << 8 | kBg[0]);
        std::string draws;
        auto add = [&](const char* op, const std::string& args) {
            char head[160];
            std::snprintf(head, sizeof head, "%s{\"op\": \"%s\", \"rect\": [%d, %d, %d, %d], \"origin\": [0, 0], ",
                          draws.empty() ? "" : ", ", op, rect[0], rect[1], rect[2], rect[3]);
            draws += head + args + "}";
        };
        b.DrawTiled(10, 176, 1, 1, true, false, 0, 0, W, H, 0xFFFFFF, 1);
        add("tiled", "\"x\": 10, \"y\": 176, \"xscale\": 1, \"yscale\": 1, \"across\": 1, \"down\": 0");
        b.DrawExt(60, 60, 1.5f, 1.25f, 30, 0x40C0FF, 1);
        add("draw", "\"x\": 60, \"y\": 60, \"xscale\": 1.5, \"yscale\": 1.25, \"angle\": 30, \"colour\": 4243711");
        b.Draw(110, 30);
        add("simple", "\"x\": 110, \"y\": 30");
        b.DrawStretched(140, 10, 48, 30, 0xFFFFFF, 0.5f);
        add("stretched", "\"x\": 140, \"y\": 10, \"w\": 48, \"h\": 30, \"alpha\": 0.5");
        b.DrawPart(4, 3, 14, 12, 200, 10, 2, 2, 0x80FF80, 1);
        add("part", "\"left\": 4, \"top\": 3, \"w\": 14, \"h\": 12, \"x\": 200, \"y\": 10, \"xscale\": 2, "
                    "\"yscale\": 2, \"colour\": 8454016");
        b.DrawGeneral(2, 2, 20, 16, 40, 110, 1.5f, 2, -20, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0.75f);
        add("general", "\"left\": 2, \"top\": 2, \"w\": 20, \"h\": 16, \"x\": 40, \"y\": 110, \"xscale\": 1.5, "
                       "\"yscale\": 2, \"angle\": -20, \"colours\": [255, 65280, 16711680, 16777215], \"alpha\": 0.75");
        b.DrawStretched(150, 120, 0, 40, 0xFFFFFF, 1);  // nothing
        std::vector<uint32_t> px;
        ASSERT_TRUE(support::EndFrameReadBack(W, H, &px));
        support::WriteFramePng(shot, px, W, H);
        support::ExpectOracleFrame(support::kSpriteDrawOracle, px, W, H, kBg, image, draws);
    }

    std::vector<uint8_t> png_, block_;
    AssetBlock view_;
};

TEST_F(BackgroundDrawGLTest, APageBackgroundDrawsTheOraclesImage) {
    const CBackground* b = Background_Data(0);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->GetPageEntry(), nullptr);
    const int rect[4] = {kImgX, kImgY, kImgW, kImgH};
    DrawAndCompare(*b, png_, rect, "background_draw_gl_page.png");
}

// The copy's own bitmap is read back from the page's gl texture.
TEST_F(BackgroundDrawGLTest, ADuplicateOwnsThePageRectangle) {
    const int32_t copy = Background_Duplicate(0);
    ASSERT_EQ(copy, 1);
    const CBackground* d = Background_Data(copy);
    EXPECT_EQ(d->GetPageEntry(), nullptr);
    ASSERT_NE(d->GetBitmap(), nullptr);
    ASSERT_EQ(d->GetBitmap()->GetWidth(), kImgW);
    ASSERT_EQ(d->GetBitmap()->GetHeight(), kImgH);
    const std::vector<uint8_t> rgba = PageRgba();
    for (int y = 0; y < kImgH; ++y)
        for (int x = 0; x < kImgW; ++x) {
            const uint8_t* p = &rgba[size_t((y + kImgY) * kPageW + x + kImgX) * 4];
            const uint32_t want = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            ASSERT_EQ(d->GetBitmap()->Pixels()[y * kImgW + x], want) << x << "," << y;
        }
    const int rect[4] = {0, 0, kImgW, kImgH};
    std::vector<uint8_t> own(size_t(kImgW) * kImgH * 4);
    for (int y = 0; y < kImgH; ++y)
        std::memcpy(&own[size_t(y) * kImgW * 4], &rgba[size_t((y + kImgY) * kPageW + kImgX) * 4], size_t(kImgW) * 4);
    DrawAndCompare(*d, EncodePng(own, kImgW, kImgH), rect, "background_draw_gl_copy.png");
}

TEST_F(BackgroundDrawGLTest, AnOwnTextureBackgroundDrawsTheOraclesImage) {
    CBackground b;
    b.CreateGradient(kImgW, kImgH, 0x2040E0, 0xE0C020, 0, true);
    ASSERT_GE(b.GetOwnTexture(), 0);
    // The bitmap as R, G, B, A bytes, for the oracle.
    std::vector<uint8_t> rgba(size_t(kImgW) * kImgH * 4);
    for (int i = 0; i < kImgW * kImgH; ++i) {
        const uint32_t p = b.GetBitmap()->Pixels()[i];
        rgba[size_t(i) * 4 + 0] = uint8_t(p >> 16), rgba[size_t(i) * 4 + 1] = uint8_t(p >> 8);
        rgba[size_t(i) * 4 + 2] = uint8_t(p), rgba[size_t(i) * 4 + 3] = uint8_t(p >> 24);
    }
    const int rect[4] = {0, 0, kImgW, kImgH};
    DrawAndCompare(b, EncodePng(rgba, kImgW, kImgH), rect, "background_draw_gl_own.png");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
