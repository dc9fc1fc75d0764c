// A vector sprite frame on the gl back end under Xvfb and llvmpipe: the
// scene of sprite_vector_oracle.py (solid, linear, radial and bitmap fills,
// a line, a clip layer), drawn turned, scaled and moved, reads back as the
// oracle's numpy rasteriser of the model's triangles draws it, without and
// with anti-aliasing fringes; the clipped items show only inside the clip.
//
// The frames drawn are written as sprite_vector_gl_<aa>.png in the working
// folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VectorAA.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"
#include "support/Png.h"
#include "support/SourceTree.h"

namespace {

constexpr int32_t W = 240, H = 160;
constexpr uint8_t kBg[3] = {16, 24, 40};

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class VectorGLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/quill_vector_gl_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        const std::string oracle = support::Python() + " " + support::SourceDir() +
                                   "/tests/Files/Sprite/sprite_vector_oracle.py ";
        ASSERT_EQ(std::system((oracle + "draw " + dir_).c_str()), 0);
        ASSERT_EQ(std::system((oracle + "raster " + dir_ + " " + std::to_string(W) + " " + std::to_string(H)).c_str()),
                  0);
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        GR_Draw_ResetColourAndAlpha();
        GR_VectorAA_Reset();
        Sprite_SetVectorRenderer(VectorSprite_Render);
        const std::vector<uint8_t> scene = ReadBytes(dir_ + "/scene.zzs");
        ASSERT_TRUE(sprite_.LoadVector(scene.data(), scene.size(), 0, 0, false));
    }
    void TearDown() override {
        sprite_.Clear();
        Sprite_SetVectorRenderer(nullptr);
        GR_VectorAA_Reset();
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Texture_FreeAll();
        GR_Batch_SetTextureBinder(nullptr);
        GR_D3D_Finish();
        GR_Window_Destroy();
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // One frame of the scene, as the oracle's CALL draws it.
    std::vector<uint32_t> DrawFrame() {
        Start_Frame();
        GR_SetBlendMode(0);
        GR_SetTextureInterpolation(false);
        GR_Draw_Clear(0xFF000000u | uint32_t(kBg[2]) << 16 | uint32_t(kBg[1]) << 8 | kBg[0]);
        GR_D3D_Clear(0, 1.0f, 0, GCLEAR_ZBUFFER | GCLEAR_STENCIL);
        sprite_.DrawVector(0, 10, 8, 100, 90, 1.5f, 0.75f, 30, 0xC0FFFF, 0.8f);
        std::vector<uint32_t> px;
        EXPECT_TRUE(support::EndFrameReadBack(W, H, &px));
        return px;
    }

    // Compares px with the oracle's frame; the pixels compared inside.
    int Compare(const std::vector<uint32_t>& px, int aa, int tolerance) {
        const std::vector<uint8_t> want = ReadBytes(dir_ + "/frame" + std::to_string(aa) + ".raw");
        EXPECT_EQ(want.size(), size_t(W) * H * 4);
        EXPECT_EQ(px.size(), size_t(W) * H);
        if (want.size() != size_t(W) * H * 4 || px.size() != size_t(W) * H) return 0;
        int inside = 0, wrong = 0;
        for (int i = 0; i < W * H; ++i) {
            const uint8_t cls = want[size_t(i) * 4 + 3];
            if (cls == 2) continue;
            inside += cls == 1;
            const int got[3] = {int(px[size_t(i)] >> 16 & 0xFF), int(px[size_t(i)] >> 8 & 0xFF),
                                int(px[size_t(i)] & 0xFF)};
            for (int k = 0; k < 3; ++k)
                if (std::abs(got[k] - int(want[size_t(i) * 4 + size_t(k)])) > tolerance && ++wrong <= 8)
                    ADD_FAILURE() << "pixel " << i % W << "," << i / W << " channel " << k << " got " << got[k]
                                  << " want " << int(want[size_t(i) * 4 + size_t(k)]) << " class " << int(cls);
        }
        EXPECT_EQ(wrong, 0);
        return inside;
    }

    std::string dir_;
    CSprite sprite_;
};

TEST_F(VectorGLTest, TheFrameIsTheRasterisedModelAndClipsInsideItsShape) {
    const std::vector<uint32_t> px = DrawFrame();
    support::WriteFramePng("sprite_vector_gl_0.png", px.data(), W, H);
    EXPECT_GE(Compare(px, 0, 2), 4000);
    // The stencil is back off and the frame's states restored.
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_STENCILENABLE), 0u);
}

TEST_F(VectorGLTest, FringePixelsLieBetweenFillAndBackgroundAsInterpolated) {
    GR_VectorAA_SetEnabled(true);
    const std::vector<uint32_t> px = DrawFrame();
    support::WriteFramePng("sprite_vector_gl_1.png", px.data(), W, H);
    // Gouraud interpolation of the fringe's alpha rounds a step or two
    // apart from numpy's.
    EXPECT_GE(Compare(px, 1, 3), 4100);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
