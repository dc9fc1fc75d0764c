// The seven sprite drawing operations on the gl back end under Xvfb and
// llvmpipe: a two-frame sprite on a PNG texture page loaded through the chunk
// loaders is drawn once by each operation, and the frame read back matches
// the image sprite_draw_oracle.py computes from the frames' pixels.
//
// The frame drawn is written as sprite_draw_gl_actual.png in the working
// folder.
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "Files/Sprite/Sprite_Class.h"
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
constexpr int kFrameW = 24, kFrameH = 20;
constexpr uint8_t kBg[3] = {16, 24, 40};
// Where the two frames sit on the page.
constexpr int kFrameX[2] = {4, 34}, kFrameY[2] = {6, 30};

// Smooth ramps, so a texel boundary met either way moves a colour by a few
// steps; the right half fades out downwards (frame 1 is translucent).
std::vector<uint8_t> PageRgba() {
    std::vector<uint8_t> px(kPageW * kPageH * 4);
    for (int y = 0; y < kPageH; ++y)
        for (int x = 0; x < kPageW; ++x) {
            uint8_t* p = &px[(y * kPageW + x) * 4];
            p[0] = uint8_t(40 + x * 3), p[1] = uint8_t(30 + y * 3), p[2] = uint8_t(220 - x * 2 - y);
            p[3] = x < 32 ? 255 : uint8_t(255 - std::max(0, y - 30) * 4);
        }
    return px;
}

class SpriteDrawGLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        GR_Draw_ResetColourAndAlpha();
        rgba_ = PageRgba();
        png_ = EncodePng(rgba_, kPageW, kPageH);
        assetwriter::AssetWriter w;
        w.AddRoom({.name = "rm"});
        w.AddTexture({.flags = 0, .png = png_});
        for (int f = 0; f < 2; ++f)
            w.AddTexturePageEntry({.x = uint16_t(kFrameX[f]), .y = uint16_t(kFrameY[f]), .width = kFrameW, .height = kFrameH,
                                   .cropWidth = kFrameW, .cropHeight = kFrameH, .fullWidth = kFrameW,
                                   .fullHeight = kFrameH, .page = 0});
        block_ = w.Build();
        view_ = AssetBlock{block_.data(), static_cast<uint32_t>(block_.size())};
        ASSERT_TRUE(TPAG_Load(FindChunk(view_, "TPAG")));
        ASSERT_TRUE(TXTR_Load(FindChunk(view_, "TXTR")));
        sprite_.frameCount = 2;
        sprite_.width = kFrameW;
        sprite_.height = kFrameH;
        sprite_.xOrigin = 12;
        sprite_.yOrigin = 10;
        sprite_.cullRadius = 16;
        sprite_.name = "spr_gl";
        for (int f = 0; f < 2; ++f) sprite_.pageEntries.push_back(GR_TPE_FromHandle(kPageEntryHandleBase + f));
        ASSERT_NE(sprite_.pageEntries[1], nullptr);
    }
    void TearDown() override {
        sprite_.pageEntries.clear();
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Texture_FreeAll();
        GR_TPE_ClearRegistry();
        GR_Batch_SetTextureBinder(nullptr);
        GR_D3D_Finish();
        GR_Window_Destroy();
    }

    std::vector<uint8_t> rgba_, png_, block_;
    AssetBlock view_;
    CSprite sprite_;
};

TEST_F(SpriteDrawGLTest, TheSevenOperationsMatchTheImageComputedFromTheFramePixels) {
    Start_Frame();
    GR_SetBlendMode(0);
    GR_SetTextureInterpolation(false);
    GR_Draw_Clear(0xFF000000u | uint32_t(kBg[2]) << 16 | uint32_t(kBg[1]) << 8 | kBg[0]);
    // Each drawing as the oracle reads it; frame is the one drawn after
    // selection (the calls below pass out-of-range frames on purpose).
    std::string draws;
    auto add = [&](int frame, const char* op, const std::string& args) {
        char head[160];
        std::snprintf(head, sizeof head, "%s{\"op\": \"%s\", \"rect\": [%d, %d, %d, %d], \"origin\": [12, 10], ",
                      draws.empty() ? "" : ", ", op, kFrameX[frame], kFrameY[frame], kFrameW, kFrameH);
        draws += head + args + "}";
    };
    sprite_.DrawTiled(2, 10, 176, 1, 1, 1, 0, 0, 0, W, H, 0xFFFFFF, 1);
    add(0, "tiled", "\"x\": 10, \"y\": 176, \"xscale\": 1, \"yscale\": 1, \"across\": 1, \"down\": 0");
    sprite_.Draw(3, 50, 50, 1.5f, 1.25f, 30, 0x40C0FF, 1);
    add(1, "draw", "\"x\": 50, \"y\": 50, \"xscale\": 1.5, \"yscale\": 1.25, \"angle\": 30, \"colour\": 4243711");
    sprite_.DrawSimple(-1, 110, 30);
    add(1, "simple", "\"x\": 110, \"y\": 30");
    sprite_.DrawStretched(4, 140, 10, 48, 30, 0xFFFFFF, 0.5f);
    add(0, "stretched", "\"x\": 140, \"y\": 10, \"w\": 48, \"h\": 30, \"alpha\": 0.5");
    sprite_.DrawPart(0, 4, 3, 14, 12, 200, 10, 2, 2, 0x80FF80, 1);
    add(0, "part", "\"left\": 4, \"top\": 3, \"w\": 14, \"h\": 12, \"x\": 200, \"y\": 10, \"xscale\": 2, \"yscale\": 2, "
                   "\"colour\": 8454016");
    sprite_.DrawGeneral(1, 2, 2, 20, 16, 40, 100, 1.5f, 2, -20, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0.75f);
    add(1, "general", "\"left\": 2, \"top\": 2, \"w\": 20, \"h\": 16, \"x\": 40, \"y\": 100, \"xscale\": 1.5, "
                      "\"yscale\": 2, \"angle\": -20, \"colours\": [255, 65280, 16711680, 16777215], \"alpha\": 0.75");
    sprite_.DrawPos(-2, 120, 80, 170, 90, 165, 130, 115, 120, 0xFFFFFF, 1);
    add(0, "pos", "\"points\": [120, 80, 170, 90, 165, 130, 115, 120]");
    std::vector<uint32_t> px;
    ASSERT_TRUE(support::EndFrameReadBack(W, H, &px));
    support::WriteFramePng("sprite_draw_gl_actual.png", px, W, H);
    support::ExpectOracleFrame(support::kSpriteDrawOracle, px, W, H, kBg, png_, draws);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
