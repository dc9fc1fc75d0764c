// Particle drawing on the gl back end under Xvfb and llvmpipe: particles of a
// world drawn as quads of a sprite frame on a PNG texture page, plain (each
// particle's own colour and alpha) and extended (scaled, turned, one
// colour), read back and matched against the image the sprite drawing
// oracle (numpy) computes from the page's pixels, within 2 per channel.
//
// The frame is written as physics_particles_gl.png in the working folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Function/Function_Physics_Particle.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Window/Xvfb.h"
#include "support/Chunks.h"
#include "support/GlDevice.h"
#include "support/PageDrawOracle.h"
#include "support/Png.h"

namespace {

constexpr int32_t W = 256, H = 200;
constexpr int kPageW = 32, kPageH = 32, kFrameW = 12, kFrameH = 10, kFrameX = 4, kFrameY = 6;
constexpr uint8_t kBg[3] = {16, 24, 40};
// The sprite oracle within 2 per channel; five quads of 12 x 10 pixels (one
// scaled by 3) cover about 600 pixels.
constexpr support::PageOracle kOracle{support::kSpriteDrawOracle.script, 2, 550};

// A smooth ramp with a translucent lower half.
std::vector<uint8_t> PageRgba() {
    std::vector<uint8_t> px(kPageW * kPageH * 4);
    for (int y = 0; y < kPageH; ++y)
        for (int x = 0; x < kPageW; ++x) {
            uint8_t* p = &px[(y * kPageW + x) * 4];
            p[0] = uint8_t(60 + x * 5), p[1] = uint8_t(40 + y * 5), p[2] = uint8_t(230 - x * 3);
            p[3] = y < 11 ? 255 : 160;
        }
    return px;
}

class ParticlesGL : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        GR_Draw_ResetColourAndAlpha();
        png_ = support::EncodePng(PageRgba(), kPageW, kPageH);
        assetwriter::AssetWriter w;
        w.AddRoom({.name = "rm"});
        w.AddTexture({.flags = 0, .png = png_});
        w.AddTexturePageEntry({.x = kFrameX,
                               .y = kFrameY,
                               .width = kFrameW,
                               .height = kFrameH,
                               .cropWidth = kFrameW,
                               .cropHeight = kFrameH,
                               .fullWidth = kFrameW,
                               .fullHeight = kFrameH,
                               .page = 0});
        block_ = w.Build();
        view_ = AssetBlock{block_.data(), static_cast<uint32_t>(block_.size())};
        ASSERT_TRUE(TPAG_Load(support::FindChunk(view_, "TPAG")));
        ASSERT_TRUE(TXTR_Load(support::FindChunk(view_, "TXTR")));
        sprite_.frameCount = 1;
        sprite_.width = kFrameW;
        sprite_.height = kFrameH;
        sprite_.xOrigin = 6;
        sprite_.yOrigin = 5;
        sprite_.pageEntries.push_back(GR_TPE_FromHandle(kPageEntryHandleBase));
        ASSERT_NE(sprite_.pageEntries[0], nullptr);
        world_ = new CPhysicsWorld(0.1f, 30);
    }
    void TearDown() override {
        delete world_;
        sprite_.pageEntries.clear();
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Texture_FreeAll();
        GR_TPE_ClearRegistry();
        GR_Batch_SetTextureBinder(nullptr);
        GR_D3D_Finish();
        GR_Window_Destroy();
    }

    std::vector<uint8_t> png_, block_;
    AssetBlock view_;
    CSprite sprite_;
    CPhysicsWorld* world_ = nullptr;
};

TEST_F(ParticlesGL, OneFrameEqualsTheOraclesImageOfTheQuads) {
    // Water (flags 0) in three colours and alphas; one particle of flags 2
    // that the plain draw's mask 1 leaves out and the extended draw's
    // category 7 takes.
    world_->CreateParticle(0, 40, 40, 0, 0, 0xFFFFFF, 1, 0);
    world_->CreateParticle(0, 70.5, 45.25, 0, 0, 0x40C0FF, 0.5, 0);
    world_->CreateParticle(0, 100, 60, 0, 0, 0x80FF80, 0.75, 0);
    world_->CreateParticle(2, 150, 120, 0, 0, 0x0000FF, 1, 7);
    Start_Frame();
    GR_SetBlendMode(0);
    GR_SetTextureInterpolation(false);
    GR_Draw_Clear(0xFF000000u | uint32_t(kBg[2]) << 16 | uint32_t(kBg[1]) << 8 | kBg[0]);
    Physics_DrawParticleQuads(*world_, 1, 0, &sprite_, 0, PhysicsQuadStyle{});
    const float angle = 25.0f;
    Physics_DrawParticleQuads(*world_, 2, 7, &sprite_, 3,
                              {true, 2.0f, 1.5f, angle * b2_pi / 180.0f, Colour_ToVertexColour(0xFFC080, 0.8f)});
    std::vector<uint32_t> px;
    ASSERT_TRUE(support::EndFrameReadBack(W, H, &px));
    support::WriteFramePng("physics_particles_gl.png", px, W, H);

    // The oracle's drawings: the plain quads at each particle's place in
    // pixels, then the extended one.
    std::string draws;
    const CPhysicsParticleSystem& p = world_->particles;
    auto add = [&](int32_t i, float xs, float ys, float degrees, int32_t colour, double alpha) {
        char d[320];
        std::snprintf(d, sizeof d,
                      "%s{\"op\": \"draw\", \"rect\": [%d, %d, %d, %d], \"origin\": [6, 5], \"x\": %.9g, \"y\": %.9g, "
                      "\"xscale\": %g, \"yscale\": %g, \"angle\": %g, \"colour\": %d, \"alpha\": %.9g}",
                      draws.empty() ? "" : ", ", kFrameX, kFrameY, kFrameW, kFrameH,
                      double(p.position[size_t(i)].x / 0.1f), double(p.position[size_t(i)].y / 0.1f), xs, ys, degrees,
                      colour, alpha);
        draws += d;
    };
    for (int32_t i = 0; i < 3; ++i) {
        const PhysicsParticleColour c = p.colour[size_t(i)];
        add(i, 1, 1, 0, c.r | c.g << 8 | c.b << 16, (c.a + 0.5) / 255.0);
    }
    add(3, 2, 1.5f, angle, 0xFFC080, 0.8);
    support::ExpectOracleFrame(kOracle, px, W, H, kBg, png_, draws);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
