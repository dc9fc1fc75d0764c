// 3D models on the gl back end under Xvfb and llvmpipe: a model of a block,
// a closed cylinder, a lit ellipsoid and a wall drawn at (x, y, z) reads
// back the same pixels as the same commands drawn through the builder with
// the world translated by (x, y, z): untextured, textured, after a change of
// the draw colour (the model recolours its recorded vertices), and at a
// second draw (from the recorder's static buffers alone).
//
// Each frame is written as model3d_<name>.png in the working folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderStateCache.h"
#include "ModelCommands.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"
#include "support/Png.h"

using modeltest::Cmd;

namespace {

constexpr int32_t W = 128, H = 128;

// Around the origin: the model is drawn at the window's centre.
const std::vector<ModelCommand> kScene = {
    Cmd(MODEL_BLOCK, {-50, -50, -20, -10, -10, 10, 2, 1}),
    Cmd(MODEL_CYLINDER, {5, -50, -30, 45, -10, 20, 3, 1, 1, 20}),
    Cmd(MODEL_ELLIPSOID, {-50, 5, -25, -5, 50, 25, 1, 1, 24}),
    Cmd(MODEL_WALL, {10, 10, -25, 50, 45, 25, 2, 2}),
};

class ModelGL : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        GR_3D_SetTextures(GR_Texture_PrimitiveTextures());
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        Error_SetReportSink([](const char* text, bool) { ADD_FAILURE() << text; });
    }
    void TearDown() override {
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        Model3D_FreeAll();
        for (int i = 0; i < kLightCount; ++i) GR_Light_DefineEnable(i, false);
        GR_3D_SetLighting(false);
        GR_3D_SetMode(false);
        GR_Texture_FreeAll();
        GR_Batch_SetTextureBinder(nullptr);
        GR_3D_SetTextures(GR_PrimitiveTextures{});
        GR_D3D_Finish();
        GR_Window_Destroy();
        Error_SetReportSink(nullptr);
    }

    // One frame: lit 3D with the depth test, an orthographic view of the
    // window (y down), a directional light; draw() in the draw colour.
    std::vector<uint32_t> Frame(const std::string& name, uint32_t colour, const std::function<void()>& draw) {
        Start_Frame();
        GR_SetBlendMode(0);
        // Linear filtering: a texel boundary sampled by the recorder's odd
        // strip triangles (their corners in another, equal-winding order than
        // the builder's strips) may land a last bit apart.
        GR_SetTextureInterpolation(true);
        GR_SetTextureRepeat(false);
        GR_Draw_Clear(0xFF102030u);
        GR_3D_SetMode(true);
        GR_3D_SetProjectionOrtho(0, 0, W, H, 0);
        GraphicsFlush();
        Graphics_Clear(GCLEAR_ZBUFFER, 0, 1, 0);
        GR_3D_SetHidden(true);
        GR_Light_SetAmbientColour(0x303030);
        GR_Light_SetAmbient(0x303030);
        GR_Light_DefineDirection(0, -0.4f, 0.6f, 1.0f, 0xFFFFFF);
        GR_Light_DefineEnable(0, true);
        GR_3D_SetLighting(true);
        GR_Draw_SetColour(colour);
        GR_Draw_SetAlpha(1);
        // The world turns the scene about the window's centre, so that the
        // walls and the shapes' sides face the view: a model drawn at
        // (x, y, z) is translated before the world applies.
        Matrix to, turn, back, a, world;
        Matrix_Identity(&to);
        to.m[12] = -W / 2.0f, to.m[13] = -H / 2.0f;
        Matrix_RotationX(&turn, 35);
        Matrix_Identity(&back);
        back.m[12] = W / 2.0f, back.m[13] = H / 2.0f;
        Matrix_Multiply(&a, to, turn);
        Matrix_Multiply(&world, a, back);
        GR_D3D_SetMatrix(MATRIX_WORLD, world);
        draw();
        Matrix identity;
        Matrix_Identity(&identity);
        GR_D3D_SetMatrix(MATRIX_WORLD, identity);
        std::vector<uint32_t> px;
        EXPECT_TRUE(support::EndFrameReadBack(W, H, &px));
        support::WriteFramePng("model3d_" + name + ".png", px, W, H);
        return px;
    }
    // The commands through the builder, the world translated by (x, y, z).
    static void Direct(float x, float y, float z, int64_t texture) {
        Matrix world, t, tw;
        GR_D3D_GetMatrix(MATRIX_WORLD, &world);
        Matrix_Identity(&t);
        t.m[12] = x, t.m[13] = y, t.m[14] = z;
        Matrix_Multiply(&tw, t, world);
        GR_D3D_SetMatrix(MATRIX_WORLD, tw);
        for (const ModelCommand& c : kScene) modeltest::Direct(c, texture);
        GraphicsFlush();
        GR_D3D_SetMatrix(MATRIX_WORLD, world);
    }
    // Pixels differing by more than 2 in a channel; the lit scene covers
    // most of the frame.
    static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (int shift : {16, 8, 0})
                if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > 2) {
                    ++n;
                    break;
                }
        return n;
    }
    static int Covered(const std::vector<uint32_t>& a) {
        int n = 0;
        for (uint32_t p : a) n += (p & 0xFFFFFF) != 0x102030;
        return n;
    }
};

TEST_F(ModelGL, AModelDrawsTheSamePixelsAsItsCommandsThroughTheBuilder) {
    constexpr int tw = 8, th = 8;
    std::vector<uint32_t> texels(tw * th);
    uint32_t seed = 52;
    for (uint32_t& t : texels) {
        seed = seed * 1103515245u + 12345u;
        t = 0xFF000000u | ((seed >> 8) & 0xFFFFFF) | 0x404040u;
    }
    const int32_t texture = GR_Texture_CreateFromData(tw, th, texels.data(), tw * th * 4);
    ASSERT_GE(texture, 0);
    C3DModel* model = Model3D_Get(Model3D_Create());
    modeltest::AddAll(model, kScene);
    const float x = 64, y = 64, z = 0;
    struct Variant {
        const char* name;
        int64_t texture;
        uint32_t colour;
    };
    const Variant variants[] = {
        {"untextured", -1, 0xC0A080},
        {"textured", texture, 0xFFFFFF},
        {"recoloured", -1, 0x40E040},       // a second draw of the untextured recorder
        {"textured_again", texture, 0xFFFFFF},
    };
    for (const Variant& v : variants) {
        const std::vector<uint32_t> drawn =
            Frame(std::string(v.name) + "_model", v.colour, [&] { model->Draw(x, y, z, v.texture); });
        const std::vector<uint32_t> direct =
            Frame(std::string(v.name) + "_builder", v.colour, [&] { Direct(x, y, z, v.texture); });
        EXPECT_GT(Covered(direct), W * H / 3) << v.name << ": the scene fills much of the frame";
        EXPECT_EQ(Differing(drawn, direct), 0) << v.name;
    }
    EXPECT_EQ(model->RecorderCount(), 2);
    // The repeat setting and the world are as they were.
    EXPECT_FALSE(GR_GetTextureRepeat());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
