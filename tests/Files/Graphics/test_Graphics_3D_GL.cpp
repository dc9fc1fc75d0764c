// Lit 3D on the gl back end under Xvfb and llvmpipe, read back and compared
// within 2 per channel with lit3d_raster_model.py, which lights each vertex
// as the fixed-function pipeline does and rasterises: a lit ellipsoid (smooth
// and flat, lighting off, a light disabled), a floor receding into linear
// fog, two overlapping blocks under the depth test, depth writes and
// culling, and a textured block repeating its texture. Pixels whose sample
// lies on a triangle's edge (within 1/64 pixel) are left out: there the
// device's snapped vertices decide. Every vertex the model gets is the
// builder's own (taken through its recorder seam, then drawn for real).
//
// Each frame is written as lit3d_<name>.png in the working folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"
#include "support/Png.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace {

constexpr int32_t W = 96, H = 96;

struct Handed {
    int32_t kind;
    std::vector<SVertexNormalTex> v;
};
std::vector<Handed> g_handed;
void Record(GraphicsRecorder*, int32_t kind, int32_t count, const SVertexNormalTex* v) {
    g_handed.push_back({kind, std::vector<SVertexNormalTex>(v, v + count)});
}

std::string Num(double d) {
    char t[40];
    std::snprintf(t, sizeof t, "%.9g", d);
    return t;
}
std::string List(const float* v, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? ", " : "") + Num(v[i]);
    return s + "]";
}

// The states a draw is made with, as the test sets them.
struct States {
    bool lit = false, flat = false, zenable = false, zwrite = true, cull = false, textured = false, wrap = true;
};

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return n;
}

class Lit3DGL : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        GR_3D_SetTextures(GR_Texture_PrimitiveTextures());
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        Error_SetReportSink([](const char* text, bool) { ADD_FAILURE() << text; });
    }
    void TearDown() override {
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        for (int i = 0; i < kLightCount; ++i) GR_Light_DefineEnable(i, false);
        GR_3D_SetLighting(false);
        GR_3D_SetMode(false);
        GR_3D_SetRecorder(nullptr, nullptr);
        GR_Texture_FreeAll();
        GR_Batch_SetTextureBinder(nullptr);
        GR_3D_SetTextures(GR_PrimitiveTextures{});
        GR_D3D_Finish();
        GR_Window_Destroy();
        Error_SetReportSink(nullptr);
    }

    // A new frame in 3D mode with an orthographic view of the window's
    // rectangle (y down, as the room), cleared, depth cleared.
    void Begin(uint32_t background = 0x281810) {
        draws_.clear();
        lights_.clear();
        fog_.clear();
        Start_Frame();
        GR_SetBlendMode(0);
        GR_SetTextureInterpolation(false);
        GR_Draw_Clear(0xFF000000u | background);
        bg_ = background;
        GR_3D_SetMode(true);
        GR_3D_SetProjectionOrtho(0, 0, W, H, 0);
        GraphicsFlush();
        Graphics_Clear(GCLEAR_ZBUFFER, 0, 1, 0);
    }
    // Sets the states, takes the vertices draw makes through the recorder,
    // then draws them.
    void Draw(const States& s, const std::function<void()>& draw) {
        GR_3D_SetLighting(s.lit);
        GR_3D_SetShading(!s.flat);
        GR_3D_SetHidden(s.zenable);
        GR_3D_SetZWriteEnable(s.zwrite);
        GR_3D_SetCulling(s.cull);
        g_handed.clear();
        GR_3D_SetRecorder(reinterpret_cast<GraphicsRecorder*>(&g_handed), Record);
        draw();
        GR_3D_SetRecorder(nullptr, nullptr);
        draw();
        GraphicsFlush();
        Matrix world, view, projection;
        GR_D3D_GetMatrix(MATRIX_WORLD, &world);
        GR_D3D_GetMatrix(MATRIX_VIEW, &view);
        GR_D3D_GetMatrix(MATRIX_PROJECTION, &projection);
        for (const Handed& h : g_handed) {
            std::string d = "{\"kind\": " + std::to_string(h.kind) + ", \"vertices\": [";
            for (size_t i = 0; i < h.v.size(); ++i) {
                const SVertexNormalTex& v = h.v[i];
                const float f[6] = {v.x, v.y, v.z, v.nx, v.ny, v.nz};
                d += (i ? ", " : "") + List(f, 6);
                d.pop_back();
                d += ", " + std::to_string(v.colour) + ", " + Num(v.u) + ", " + Num(v.v) + "]";
            }
            d += "], \"world\": " + List(world.m, 16) + ", \"view\": " + List(view.m, 16) +
                 ", \"projection\": " + List(projection.m, 16);
            auto b = [](bool x) { return x ? "true" : "false"; };
            d += std::string(", \"lit\": ") + b(s.lit) + ", \"flat\": " + b(s.flat) + ", \"zenable\": " + b(s.zenable) +
                 ", \"zwrite\": " + b(s.zwrite) + ", \"cull\": " + b(s.cull) + ", \"textured\": " + b(s.textured) +
                 ", \"wrap\": " + b(s.wrap) + "}";
            draws_.push_back(d);
        }
    }
    void Ambient(uint32_t colour) {
        GR_Light_SetAmbientColour(colour);
        GR_Light_SetAmbient(colour);
        const float a[3] = {(colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                            ((colour >> 16) & 0xFF) / 255.0f};
        ambient_ = List(a, 3);
    }
    static std::string Rgb(uint32_t colour) {
        const float c[3] = {(colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                            ((colour >> 16) & 0xFF) / 255.0f};
        return List(c, 3);
    }
    // A light the model sees only while it is enabled.
    void Directional(int i, float x, float y, float z, uint32_t colour, bool on = true) {
        ASSERT_TRUE(GR_Light_DefineDirection(i, x, y, z, colour));
        ASSERT_TRUE(GR_Light_DefineEnable(i, on));
        const float d[3] = {x, y, z};
        if (on)
            lights_.push_back("{\"type\": \"directional\", \"direction\": " + List(d, 3) +
                              ", \"colour\": " + Rgb(colour) + "}");
    }
    void Point(int i, float x, float y, float z, float range, uint32_t colour, bool on = true) {
        ASSERT_TRUE(GR_Light_DefinePoint(i, x, y, z, range, colour));
        ASSERT_TRUE(GR_Light_DefineEnable(i, on));
        const float p[3] = {x, y, z};
        if (on)
            lights_.push_back("{\"type\": \"point\", \"position\": " + List(p, 3) + ", \"range\": " + Num(range) +
                              ", \"colour\": " + Rgb(colour) + "}");
    }
    void Fog(float start, float end, uint32_t colour) {
        GR_3D_SetFog(true, colour, start, end);
        fog_ = "{\"start\": " + Num(start) + ", \"end\": " + Num(end) + ", \"colour\": [" +
               std::to_string(colour & 0xFF) + ", " + std::to_string((colour >> 8) & 0xFF) + ", " +
               std::to_string((colour >> 16) & 0xFF) + "]}";
    }

    // Ends the frame, writes it as lit3d_<name>.png and compares it with the
    // model; the frame's pixels.
    std::vector<uint32_t> End(const char* name) {
        std::vector<uint32_t> px;
        EXPECT_TRUE(support::EndFrameReadBack(W, H, &px));
        support::WriteFramePng(std::string("lit3d_") + name + ".png", px, W, H);
        std::string json = "{\"w\": " + std::to_string(W) + ", \"h\": " + std::to_string(H) + ", \"background\": [" +
                           std::to_string(bg_ & 0xFF) + ", " + std::to_string((bg_ >> 8) & 0xFF) + ", " +
                           std::to_string((bg_ >> 16) & 0xFF) +
                           "], \"ambient\": " + (ambient_.empty() ? "[0, 0, 0]" : ambient_) + ", \"lights\": [";
        for (size_t i = 0; i < lights_.size(); ++i) json += (i ? ", " : "") + lights_[i];
        json += "], \"fog\": " + (fog_.empty() ? std::string("null") : fog_) +
                ", \"texture\": " + (texture_.empty() ? std::string("null") : texture_) + ", \"draws\": [";
        for (size_t i = 0; i < draws_.size(); ++i) json += (i ? ", " : "") + draws_[i];
        json += "]}";
        const RunResult run = RunProgramWithInput(
            support::Python(), support::SourceDir() + "/tests/Files/Graphics/lit3d_raster_model.py", json);
        EXPECT_EQ(run.code, 0) << run.out.substr(0, 2000);
        const size_t line = size_t(W) * 6 + 1, maskLine = size_t(W) + 1;
        if (run.out.size() != size_t(H) * (line + maskLine)) {
            ADD_FAILURE() << name << ": the model wrote " << run.out.size() << " bytes";
            return px;
        }
        int bad = 0, skipped = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (run.out[size_t(H) * line + size_t(y) * maskLine + size_t(x)] == '1') {
                    ++skipped;
                    continue;
                }
                const uint32_t want =
                    static_cast<uint32_t>(std::stoul(run.out.substr(size_t(y) * line + size_t(x) * 6, 6), nullptr, 16));
                const uint32_t got = px[size_t(y) * W + x];
                for (int shift : {16, 8, 0}) {
                    const int d = int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF);
                    if (std::abs(d) > 2) {
                        if (++bad <= 8)
                            ADD_FAILURE() << name << " pixel (" << x << ", " << y << "): " << std::hex
                                          << (got & 0xFFFFFF) << " model " << want;
                        break;
                    }
                }
            }
        EXPECT_EQ(bad, 0) << name;
        EXPECT_LT(skipped, W * H / 4) << name << ": most pixels are compared";
        return px;
    }

    std::vector<std::string> draws_, lights_;
    std::string ambient_, fog_, texture_;
    uint32_t bg_ = 0;
};

TEST_F(Lit3DGL, ALitEllipsoidEqualsThePerVertexLightingModel) {
    struct Variant {
        const char* name;
        bool lit, flat, secondLight;
    };
    const Variant variants[] = {
        {"ellipsoid_smooth", true, false, true},
        {"ellipsoid_flat", true, true, true},
        {"ellipsoid_unlit", false, false, true},
        {"ellipsoid_one_light", true, false, false},
    };
    std::vector<std::vector<uint32_t>> frames;
    for (const Variant& v : variants) {
        Begin();
        Ambient(0x404040);
        Directional(0, -0.5f, 0.7f, 1.0f, 0x30C0FF);
        Point(1, 70, 20, -30, 90, 0xFF8040, v.secondLight);
        GR_Draw_SetColour(0xD0B090);
        GR_Draw_SetAlpha(1);
        States s;
        s.lit = v.lit, s.flat = v.flat, s.zenable = true;
        Draw(s, [] { GR_3D_DrawEllipsoid(10, 12, -40, 86, 84, 40, -1, 1, 1, 64); });
        frames.push_back(End(v.name));
    }
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_GT(Differing(frames[0], frames[i]), 200) << variants[i].name << " changes the picture";
}

// A device reset keeps the lights, their enables, the material and the
// ambient state: scripts define them once, and the lit scene drawn after a
// reset (a window resize) is the same picture.
TEST_F(Lit3DGL, ALitSceneIsTheSameAfterADeviceReset) {
    auto frame = [this](const char* name, bool define) {
        const std::vector<std::string> lights = lights_;
        Begin();
        if (!define) lights_ = lights;  // still defined on the device
        if (define) {
            Ambient(0x505050);
            Directional(0, 0.4f, -0.6f, 1.0f, 0xFFE0C0);
            Point(3, 20, 70, -40, 120, 0x40FF40);
        }
        GR_Draw_SetColour(0xC0C0C0);
        States s;
        s.lit = true, s.zenable = true;
        Draw(s, [] { GR_3D_DrawEllipsoid(12, 12, -36, 84, 84, 36, -1, 1, 1, 32); });
        return End(name);
    };
    const std::vector<uint32_t> before = frame("reset_before", true);
    GR_D3D_ResetDevice();
    ASSERT_TRUE(GR_DeviceState().lastResetOk);
    const std::vector<uint32_t> after = frame("reset_after", false);
    EXPECT_EQ(Differing(before, after), 0);
}

TEST_F(Lit3DGL, AFloorRecedesIntoLinearFogByEyeDepth) {
    Begin(0x000000);
    GR_3D_SetProjectionExt(0, -150, 60, 0, 400, 0, 0, 0, 1, 60, 1, 1, 2000);
    Fog(100, 400, 0xA06020);
    GR_Draw_SetColour(0xFFFFFF);
    States s;
    s.zenable = true;
    Draw(s, [] { GR_3D_DrawFloor(-300, -100, 0, 300, 900, 0, -1, 1, 1); });
    const std::vector<uint32_t> px = End("fog_floor");
    // The ramp: rows nearer the camera are whiter than rows further off.
    const uint32_t low = px[size_t(H - 2) * W + W / 2] & 0xFF, high = px[size_t(H / 2 + 4) * W + W / 2] & 0xFF;
    EXPECT_GT(low, high);
    GR_3D_SetFog(false, 0, 0, 0);
}

TEST_F(Lit3DGL, DepthTestDepthWritesAndCullingDecideWhichBlockShows) {
    struct Variant {
        const char* name;
        bool hidden, nearWrites;
    };
    const Variant variants[] = {
        {"blocks_hidden", true, true}, {"blocks_no_hidden", false, true}, {"blocks_near_no_zwrite", true, false}};
    std::vector<std::vector<uint32_t>> frames;
    for (const Variant& v : variants) {
        Begin();
        States nearBlock, farBlock;
        nearBlock.zenable = farBlock.zenable = v.hidden;
        nearBlock.zwrite = v.nearWrites;
        GR_Draw_SetColour(0x2020E0);
        Draw(nearBlock, [] { GR_3D_DrawBlock(12, 14, -30, 60, 56, -5, -1, 1, 1); });
        GR_Draw_SetColour(0x20E020);
        Draw(farBlock, [] { GR_3D_DrawBlock(36, 34, 10, 86, 80, 35, -1, 1, 1); });
        frames.push_back(End(v.name));
    }
    // The overlap (48, 45): red when the near block hides the far one.
    auto at = [](const std::vector<uint32_t>& f) { return f[size_t(45) * W + 48] & 0xFFFFFF; };
    EXPECT_EQ(at(frames[0]) >> 16, 0xE0u);
    EXPECT_EQ((at(frames[1]) >> 8) & 0xFF, 0xE0u);
    EXPECT_EQ((at(frames[2]) >> 8) & 0xFF, 0xE0u);
    // Culling: one lit block under the depth test, lit on its near face
    // (z = z1, drawn first) and dark on its far one. The view's y runs down,
    // as the room's, which mirrors the faces' winding on the screen: the
    // near face is the one counter-clockwise there, and culling removes it,
    // leaving the dark far face.
    std::vector<std::vector<uint32_t>> culled;
    for (bool cull : {false, true}) {
        Begin();
        Ambient(0x202020);
        Directional(0, 0, 0, 1, 0xFFFFFF);
        GR_Draw_SetColour(0xFFFFFF);
        States s;
        s.lit = true, s.cull = cull, s.zenable = true;
        Draw(s, [] { GR_3D_DrawBlock(20, 20, -10, 76, 70, 10, -1, 1, 1); });
        culled.push_back(End(cull ? "block_culled" : "block_not_culled"));
    }
    EXPECT_GT(Differing(culled[0], culled[1]), 1000) << "culling removed a face";
    EXPECT_GT(culled[0][size_t(45) * W + 48] & 0xFF, 0xF0u) << "the lit near face";
    EXPECT_LT(culled[1][size_t(45) * W + 48] & 0xFF, 0x30u) << "the dark far face";
}

TEST_F(Lit3DGL, ATexturedBlockRepeatsItsTextureAndTheSettingReturns) {
    constexpr int tw = 8, th = 8;
    std::vector<uint32_t> texels(tw * th);
    uint32_t seed = 51;
    texture_ = "{\"w\": 8, \"h\": 8, \"texels\": [";
    for (int y = 0; y < th; ++y) {
        texture_ += y ? ", [" : "[";
        for (int x = 0; x < tw; ++x) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t r = (seed >> 24) | 0x20, g = ((seed >> 16) & 0xFF) | 0x20, b = ((seed >> 8) & 0xFF) | 0x20;
            texels[y * tw + x] = 0xFF000000u | r << 16 | g << 8 | b;
            texture_ +=
                (x ? ", [" : "[") + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + "]";
        }
        texture_ += "]";
    }
    texture_ += "]}";
    const int32_t id = GR_Texture_CreateFromData(tw, th, texels.data(), tw * th * 4);
    ASSERT_GE(id, 0);
    Begin();
    GR_SetTextureRepeat(false);
    GR_Draw_SetColour(0xFFFFFF);
    States s;
    s.textured = true;
    // The near face from x 8 to 72: u 0..2, so texel columns change between
    // pixel samples; a strip of a plain primitive below it clamps.
    Draw(s, [id] { GR_3D_DrawBlock(8, 8, -10, 72, 40, 10, id, 2, 1); });
    EXPECT_FALSE(GR_GetTextureRepeat()) << "the setting returns";
    s.wrap = false;
    Draw(s, [id] {
        GR_3D_PrimitiveBegin(PR_TRIANGLESTRIP, id);
        GR_3D_VertexTexture(8, 56, 0, 0, 0);
        GR_3D_VertexTexture(72, 56, 0, 2, 0);
        GR_3D_VertexTexture(8, 88, 0, 0, 1);
        GR_3D_VertexTexture(72, 88, 0, 2, 1);
        GR_3D_PrimitiveEnd();
    });
    const std::vector<uint32_t> px = End("textured_block");
    // Repeated: the same texel column a texture width (32 pixels) apart.
    EXPECT_EQ(px[size_t(20) * W + 10] & 0xFFFFFF, px[size_t(20) * W + 42] & 0xFFFFFF);
    // Clamped: the right half is the last column throughout.
    EXPECT_EQ(px[size_t(70) * W + 50] & 0xFFFFFF, px[size_t(70) * W + 70] & 0xFFFFFF);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
