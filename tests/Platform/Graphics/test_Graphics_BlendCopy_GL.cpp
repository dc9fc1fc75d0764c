// The gl back end on a software rasteriser draws without blending where
// blending would copy the source: under a factor pair that takes the source
// whole once its alpha is 1, with a texture the device knows to be opaque
// and vertices of alpha 255. Each case draws the same picture twice over
// the same varied background: with a texture uploaded whole (known opaque,
// so drawn unblended) and with the same texels uploaded in two halves (not
// known, so blended). The two back buffers must match in every bit, and the
// device's count of unblended draws says which way each was drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/gl/GraphicsDevice.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"

namespace {

constexpr int32_t W = 64, H = 48, T = 16;
constexpr uint32_t kFvf = GFVF_XYZ | GFVF_DIFFUSE | GFVF_TEX1;

struct TexVertex {
    float x, y, z;
    uint32_t colour;  // 0xAARRGGBB
    float u, v;
};
static_assert(sizeof(TexVertex) == 24);

using Pixels = std::vector<uint32_t>;

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Varied opaque texels; level 0 of the texture.
std::vector<uint32_t> Texels() {
    std::vector<uint32_t> px(T * T);
    for (int32_t i = 0; i < T * T; ++i)
        px[i] =
            0xFF000000u | uint32_t((i * 37) & 0xFF) << 16 | uint32_t((i * 11 + 90) & 0xFF) << 8 | uint32_t(i & 0xFF);
    return px;
}

// A 16 x 16 A8R8G8B8 texture of five levels holding the texels at level 0,
// written in one upload (whole) or in two halves; the smaller levels are
// clear (alpha 0), which no draw of the device samples.
uint64_t MakeTexture(bool whole) {
    const uint64_t t = Graphics_CreateTexture(T, T, 5, GFMT_A8R8G8B8);
    EXPECT_NE(t, 0u);
    const std::vector<uint32_t> px = Texels();
    if (whole) {
        EXPECT_TRUE(Graphics_UploadTexture(t, 0, 0, 0, T, T, px.data(), T * 4));
    } else {
        EXPECT_TRUE(Graphics_UploadTexture(t, 0, 0, 0, T, T / 2, px.data(), T * 4));
        EXPECT_TRUE(Graphics_UploadTexture(t, 0, 0, T / 2, T, T / 2, px.data() + T * T / 2, T * 4));
    }
    const std::vector<uint32_t> clear(T * T, 0x00FF00FFu);
    for (int32_t l = 1, s = T / 2; l < 5; ++l, s /= 2)
        EXPECT_TRUE(Graphics_UploadTexture(t, l, 0, 0, s, s, clear.data(), s * 4));
    return t;
}

bool Opaque(uint64_t t) { return glgraphics::g.textureObjects.at(static_cast<GLuint>(t)).opaque; }

// A quad as two triangles: corners turned by angle about (cx, cy), the
// texture coordinates from (u0, v0) to (u1, v1), one colour per corner.
std::vector<TexVertex> Quad(float cx, float cy, float w, float h, float angle, float u0, float v0, float u1, float v1,
                            const uint32_t colours[4], float z = 0) {
    const float c = std::cos(angle), s = std::sin(angle);
    auto at = [&](float dx, float dy, float u, float v, uint32_t colour) {
        return TexVertex{cx + dx * c - dy * s, cy + dx * s + dy * c, z, colour, u, v};
    };
    const TexVertex a = at(-w / 2, -h / 2, u0, v0, colours[0]), b = at(w / 2, -h / 2, u1, v0, colours[1]),
                    d = at(w / 2, h / 2, u1, v1, colours[2]), e = at(-w / 2, h / 2, u0, v1, colours[3]);
    return {a, b, d, d, e, a};
}

// The states every case starts from: the default stage (texture times
// diffuse, the texture's alpha), point sampling, wrapping, alpha blending.
void BaseStates() {
    GraphicsFlush();
    Graphics_SetRenderState(GRS_ALPHABLENDENABLE, 1);
    Graphics_SetRenderState(GRS_SRCBLEND, 5);
    Graphics_SetRenderState(GRS_DESTBLEND, 6);
    Graphics_SetRenderState(GRS_ALPHATESTENABLE, 0);
    Graphics_SetRenderState(GRS_FOGENABLE, 0);
    Graphics_SetRenderState(GRS_SHADEMODE, 2);
    Graphics_SetRenderState(GRS_ZENABLE, 0);
    Graphics_SetRenderState(GRS_LIGHTING, 0);
    for (uint32_t t : {GSAMP_MINFILTER, GSAMP_MAGFILTER}) Graphics_SetSamplerState(0, t, 1);
    for (uint32_t t : {GSAMP_ADDRESSU, GSAMP_ADDRESSV}) Graphics_SetSamplerState(0, t, 1);
    Graphics_SetTextureStageState(0, GTSS_COLOROP, GTOP_MODULATE);
    Graphics_SetTextureStageState(0, GTSS_COLORARG1, GTA_TEXTURE);
    Graphics_SetTextureStageState(0, GTSS_COLORARG2, GTA_DIFFUSE);
    Graphics_SetTextureStageState(0, GTSS_ALPHAOP, GTOP_MODULATE);
    Graphics_SetTextureStageState(0, GTSS_ALPHAARG1, GTA_TEXTURE);
    Graphics_SetTextureStageState(0, GTSS_ALPHAARG2, GTA_DIFFUSE);
}

// A background of several colours and alphas (the destination alpha a
// blend would weigh), drawn unblended.
void Background() {
    GraphicsFlush();
    Graphics_Clear(GCLEAR_TARGET, 0x40204080u, 1, 0);
    Graphics_SetRenderState(GRS_ALPHABLENDENABLE, 0);
    Graphics_SetTexture(0, 0);
    const GraphicsVertex v[6] = {{0, 0, 0, 0x10C03000u},     {W, 0, 0, 0xF000C0F0u},     {W, H / 2, 0, 0x8030F030u},
                                 {W, H / 2, 0, 0x8030F030u}, {0, H / 2, 0, 0x00FFFFFFu}, {0, 0, 0, 0x10C03000u}};
    Graphics_DrawPrimitiveUP(GPT_TRIANGLELIST, 2, v);
}

struct Case {
    const char* name;
    std::function<void()> states;  // after BaseStates
    std::vector<TexVertex> vertices;
    bool unblended;         // the known-opaque texture's draw goes without blending
    bool anyAlpha = false;  // so does the other one's: the pair copies whatever the alpha
};

const uint32_t kWhite[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
const uint32_t kTints[4] = {0xFFFF8040u, 0xFF40FF80u, 0xFF8040FFu, 0xFFFFFFFFu};
const uint32_t kOneSeeThrough[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xC0FFFFFFu, 0xFFFFFFFFu};

std::vector<Case> Cases() {
    auto blend = [](uint32_t s, uint32_t d) {
        return [s, d] {
            Graphics_SetRenderState(GRS_SRCBLEND, s);
            Graphics_SetRenderState(GRS_DESTBLEND, d);
        };
    };
    auto address = [](uint32_t mode) {
        return [mode] {
            for (uint32_t t : {GSAMP_ADDRESSU, GSAMP_ADDRESSV}) Graphics_SetSamplerState(0, t, mode);
        };
    };
    const auto turned = Quad(31.3f, 23.6f, 40.5f, 29.2f, 0.41f, 0, 0, 1, 1, kWhite);
    return {
        // Pixel centres on texel edges: a sampler that rounds the other way
        // there would show.
        {"point sampled, a texel a pixel", [] {}, Quad(24, 20, 16, 16, 0, 0, 0, 1, 1, kWhite), true},
        {"point sampled, two pixels a texel", [] {}, Quad(24, 20, 32, 32, 0, 0, 0, 1, 1, kWhite), true},
        {"linear, turned, between pixels",
         [] {
             for (uint32_t t : {GSAMP_MINFILTER, GSAMP_MAGFILTER}) Graphics_SetSamplerState(0, t, 2);
         },
         turned, true},
        {"minified by linear filtering",
         [] {
             for (uint32_t t : {GSAMP_MINFILTER, GSAMP_MAGFILTER}) Graphics_SetSamplerState(0, t, 2);
         },
         Quad(20.5f, 30.25f, 9.5f, 6.3f, 0.2f, 0, 0, 1, 1, kWhite), true},
        {"wrapped beyond the texture", [] {}, Quad(32, 24, 50, 40, 0.1f, -0.7f, -0.3f, 1.9f, 2.2f, kWhite), true},
        {"clamped beyond the texture", address(3), Quad(32, 24, 50, 40, -0.2f, -0.7f, -0.3f, 1.9f, 2.2f, kWhite), true},
        {"tinted corners", [] {}, Quad(30, 22, 44, 36, 0.3f, 0, 0, 1, 1, kTints), true},
        {"tinted corners, flat shaded", [] { Graphics_SetRenderState(GRS_SHADEMODE, 1); },
         Quad(30, 22, 44, 36, 0.3f, 0, 0, 1, 1, kTints), true},
        {"linear fog by depth",
         [] {
             Graphics_SetRenderState(GRS_FOGENABLE, 1);
             Graphics_SetRenderState(GRS_FOGTABLEMODE, 3);
             Graphics_SetRenderState(GRS_FOGCOLOR, 0xFF30A0E0u);
             Graphics_SetRenderState(GRS_FOGSTART, FloatBits(0.0f));
             Graphics_SetRenderState(GRS_FOGEND, FloatBits(1.0f));
         },
         Quad(32, 24, 48, 36, 0.15f, 0, 0, 1, 1, kTints, 0.6f), true},
        {"alpha test passing every pixel",
         [] {
             Graphics_SetRenderState(GRS_ALPHATESTENABLE, 1);
             Graphics_SetRenderState(GRS_ALPHAFUNC, 5);
             Graphics_SetRenderState(GRS_ALPHAREF, 0x80);
         },
         turned, true},
        {"colour and alpha from the diffuse colour",
         [] {
             Graphics_SetTextureStageState(0, GTSS_COLOROP, GTOP_SELECTARG1);
             Graphics_SetTextureStageState(0, GTSS_COLORARG1, GTA_DIFFUSE);
             Graphics_SetTextureStageState(0, GTSS_ALPHAOP, GTOP_SELECTARG1);
             Graphics_SetTextureStageState(0, GTSS_ALPHAARG1, GTA_DIFFUSE);
         },
         Quad(30, 22, 44, 36, 0.3f, 0, 0, 1, 1, kTints), true},
        {"one, inverse source alpha", blend(2, 6), turned, true},
        {"one, zero", blend(2, 1), turned, true, true},
        {"both source alpha", blend(12, 1), turned, true},
        {"source alpha, one: blended", blend(5, 2), turned, false},
        {"a corner below alpha 255: blended", [] {}, Quad(30, 22, 44, 36, 0.3f, 0, 0, 1, 1, kOneSeeThrough), false},
        {"the texture's border read: blended", address(4), Quad(32, 24, 50, 40, 0.1f, -0.7f, -0.3f, 1.9f, 2.2f, kWhite),
         false},
    };
}

class BlendCopyGLTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(support::OpenGlDevice(W, H)); }
    void TearDown() override {
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_D3D_Finish();
        GR_Window_Destroy();
        XvfbEnvironment::ExpectNoGlErrors();
    }
    // The case drawn with texture t over the background; the back buffer,
    // and whether the draw went unblended.
    static Pixels Draw(const Case& c, uint64_t t, bool* unblended) {
        Start_Frame();
        Background();
        BaseStates();
        c.states();
        Graphics_SetTexture(0, t);
        Graphics_SetFVF(kFvf);
        const uint64_t before = glgraphics::g.unblendedDraws;
        Graphics_DrawPrimitiveUPStride(GPT_TRIANGLELIST, static_cast<uint32_t>(c.vertices.size() / 3),
                                       c.vertices.data(), sizeof(TexVertex));
        *unblended = glgraphics::g.unblendedDraws != before;
        Graphics_SetTexture(0, 0);
        BaseStates();
        int32_t w = W, h = H;
        Pixels px;
        EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &w, &h, &px));
        End_Frame(true);
        return px;
    }
};

TEST_F(BlendCopyGLTest, AnUnblendedDrawWritesWhatTheBlendedDrawWrites) {
    ASSERT_TRUE(glgraphics::g.softwareRasteriser) << "these tests run on Mesa's software rasteriser";
    const uint64_t known = MakeTexture(true), unknown = MakeTexture(false);
    EXPECT_TRUE(Opaque(known));
    EXPECT_FALSE(Opaque(unknown));
    Start_Frame();
    Background();
    int32_t w = W, h = H;
    Pixels background;
    ASSERT_TRUE(Graphics_ReadBackBuffer(0, 0, &w, &h, &background));
    End_Frame(true);
    for (const Case& c : Cases()) {
        bool knownUnblended = false, unknownUnblended = false;
        const Pixels a = Draw(c, known, &knownUnblended), b = Draw(c, unknown, &unknownUnblended);
        EXPECT_EQ(knownUnblended, c.unblended) << c.name;
        EXPECT_EQ(unknownUnblended, c.anyAlpha) << c.name;
        ASSERT_EQ(a.size(), b.size());
        int32_t differ = 0, drawn = 0;
        for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i], drawn += b[i] != background[i];
        EXPECT_EQ(differ, 0) << c.name << ": pixels that differ";
        EXPECT_GT(drawn, 40) << c.name << ": the quad drew too little to tell";
    }
    Graphics_ReleaseTexture(known);
    Graphics_ReleaseTexture(unknown);
}

TEST_F(BlendCopyGLTest, OpacityFollowsLevelZerosUploadsAndSurfaceCopies) {
    const uint64_t t = MakeTexture(true);
    ASSERT_TRUE(Opaque(t));
    // An opaque patch keeps it; one texel of alpha 254 ends it; the whole
    // level again restores it.
    const std::vector<uint32_t> patch(4, 0xFF102030u), seeThrough(1, 0xFE102030u);
    ASSERT_TRUE(Graphics_UploadTexture(t, 0, 3, 3, 2, 2, patch.data(), 8));
    EXPECT_TRUE(Opaque(t));
    ASSERT_TRUE(Graphics_UploadTexture(t, 0, 9, 2, 1, 1, seeThrough.data(), 4));
    EXPECT_FALSE(Opaque(t));
    ASSERT_TRUE(Graphics_UploadTexture(t, 0, 3, 3, 2, 2, patch.data(), 8));
    EXPECT_FALSE(Opaque(t));
    const std::vector<uint32_t> px = Texels();
    ASSERT_TRUE(Graphics_UploadTexture(t, 0, 0, 0, T, T, px.data(), T * 4));
    EXPECT_TRUE(Opaque(t));
    // A surface copied into it may hold any alpha.
    const uint64_t s = Graphics_CreateRenderSurface(T, T);
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(Graphics_ResolveSurface(s, t));
    EXPECT_FALSE(Opaque(t));
    Graphics_ReleaseSurface(s);
    Graphics_ReleaseTexture(t);
    // X8R8G8B8 reads alpha 1 whatever it holds.
    const uint64_t x = Graphics_CreateTexture(T, T, 1, GFMT_X8R8G8B8);
    ASSERT_NE(x, 0u);
    EXPECT_TRUE(Opaque(x));
    Graphics_ReleaseTexture(x);
}

}  // namespace
