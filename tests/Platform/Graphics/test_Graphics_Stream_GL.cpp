// The gl back end's streamed vertices and its per-state programs, under Xvfb
// and Mesa: dynamic buffers written with DISCARD and NOOVERWRITE locks and
// memory draws far beyond one stream chunk, and draws whose pixels must not
// depend on the states of the draws before them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "support/GlDevice.h"

namespace {

constexpr int32_t W = 64, H = 48;

class StreamGLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        Start_Frame();
        GR_SetBlendModeExt(2, 1);  // one, zero: pixels are the source as it is
        GR_Draw_Clear(0xFF000000u);
        GraphicsFlush();
    }
    void TearDown() override {
        GR_SetBlendMode(0);
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_D3D_Finish();
        GR_Window_Destroy();
    }
    static uint32_t Pixel(int32_t x, int32_t y) {
        int32_t w = 1, h = 1;
        std::vector<uint32_t> p;
        return Graphics_ReadBackBuffer(x, y, &w, &h, &p) ? p[0] : 0xDEADBEEFu;
    }
};

// count vertices (a multiple of 3) of which the last six are a quad over
// (x0, y0)-(x1, y1) in colour and the rest one point: triangles with no
// area, which draw nothing.
std::vector<GraphicsVertex> PaddedQuad(size_t count, float x0, float y0, float x1, float y1, uint32_t colour) {
    std::vector<GraphicsVertex> v(count, GraphicsVertex{-5, -5, 0, 0xFFFFFFFFu});
    const GraphicsVertex q[6] = {{x0, y0, 0, colour}, {x1, y0, 0, colour}, {x1, y1, 0, colour},
                                 {x1, y1, 0, colour}, {x0, y1, 0, colour}, {x0, y0, 0, colour}};
    std::copy(q, q + 6, v.end() - 6);
    return v;
}

TEST_F(StreamGLTest, DynamicBufferDrawsWhatEachLockWroteWhileMemoryDrawsRunPastManyChunks) {
    // Locks as the batcher's ring takes them (NOOVERWRITE onwards, DISCARD
    // at the wrap), each followed by memory draws of several megabytes before
    // the buffer's range is drawn: the stream moves on through chunks while
    // the buffer's window still holds vertices not yet drawn.
    constexpr uint64_t kRing = 1 << 20;
    constexpr size_t kVertices = 20001;  // 320,016 bytes a lock
    const uint32_t ring = Graphics_CreateVertexBuffer(kRing, true);
    ASSERT_NE(ring, 0u);
    uint64_t at = 0;
    for (uint32_t k = 0; k < 12; ++k) {
        const uint32_t colour = 0xFF000000u | (k * 20 + 10) << 16 | (200 - k * 10) << 8 | k * 7;
        const std::vector<GraphicsVertex> mine = PaddedQuad(kVertices, 0, 0, W / 2, H, colour);
        const uint64_t bytes = mine.size() * sizeof(GraphicsVertex);
        uint32_t flags = GLOCK_NOOVERWRITE;
        if (at + bytes > kRing) at = 0, flags = GLOCK_DISCARD;
        void* p = Graphics_LockVertexBuffer(ring, at, kRing - at, flags);
        ASSERT_NE(p, nullptr) << "lock " << k;
        std::memcpy(p, mine.data(), bytes);
        ASSERT_TRUE(Graphics_UnlockVertexBufferWritten(ring, bytes));
        const uint32_t other = 0xFF0000FFu | k << 8;
        for (int32_t m = 0; m < 2; ++m) {
            const std::vector<GraphicsVertex> theirs = PaddedQuad(189999, W / 2, 0, W, H, other);  // ~3 MB
            Graphics_SetFVF(GFVF_XYZ | GFVF_DIFFUSE);
            Graphics_DrawPrimitiveUPStride(GPT_TRIANGLELIST, static_cast<uint32_t>(theirs.size() / 3), theirs.data(),
                                           sizeof(GraphicsVertex));
        }
        Graphics_SetFVF(GFVF_XYZ | GFVF_DIFFUSE);
        Graphics_SetStreamSource(ring, at, sizeof(GraphicsVertex));
        Graphics_DrawPrimitive(GPT_TRIANGLELIST, 0, kVertices / 3);
        at += bytes;
        EXPECT_EQ(Pixel(W / 4, H / 2), colour) << "lock " << k;
        EXPECT_EQ(Pixel(3 * W / 4, H / 2), other) << "lock " << k;
    }
    Graphics_ReleaseVertexBuffer(ring);
}

TEST_F(StreamGLTest, ABufferLargerThanAChunkKeepsItsLastBytes) {
    constexpr uint64_t kBytes = uint64_t{9} << 20;
    const uint32_t big = Graphics_CreateVertexBuffer(kBytes, true);
    ASSERT_NE(big, 0u);
    const std::vector<GraphicsVertex> quad = PaddedQuad(6, 0, 0, W, H, 0xFF336699u);
    const uint64_t bytes = quad.size() * sizeof(GraphicsVertex), at = kBytes - bytes;
    void* p = Graphics_LockVertexBuffer(big, 0, kBytes, GLOCK_DISCARD);
    ASSERT_NE(p, nullptr);
    std::memcpy(static_cast<uint8_t*>(p) + at, quad.data(), bytes);
    ASSERT_TRUE(Graphics_UnlockVertexBuffer(big));
    Graphics_SetFVF(GFVF_XYZ | GFVF_DIFFUSE);
    Graphics_SetStreamSource(big, at, sizeof(GraphicsVertex));
    Graphics_DrawPrimitive(GPT_TRIANGLELIST, 0, 2);
    EXPECT_EQ(Pixel(W / 2, H / 2), 0xFF336699u);
    // Reading past the end draws nothing.
    Graphics_SetStreamSource(big, at + sizeof(GraphicsVertex), sizeof(GraphicsVertex));
    GR_Draw_Clear(0xFF000000u);
    GraphicsFlush();
    Graphics_DrawPrimitive(GPT_TRIANGLELIST, 0, 2);
    EXPECT_EQ(Pixel(W / 2, H / 2), 0xFF000000u);
    Graphics_ReleaseVertexBuffer(big);
}

// A device state that changes which program draws: applied by set, put back
// by reset (to what the other draws use).
struct StateCase {
    const char* name;
    void (*set)();
    void (*reset)();
};

uint64_t g_texture = 0;

void DrawProbe() {
    // The probe: a quad in two vertex colours, textured when a texture is
    // bound (the texture modulates).
    GraphicsFlush();
    const float x0 = 8, y0 = 8, x1 = 40, y1 = 40;
    const uint32_t a = 0xC0FF8040u, b = 0xC02080FFu;
    struct V {
        float x, y, z;
        uint32_t c;
        float u, v;
    } const v[6] = {{x0, y0, 0, a, 0, 0}, {x1, y0, 0, b, 1, 0}, {x1, y1, 0, b, 1, 1},
                    {x0, y0, 0, a, 0, 0}, {x1, y1, 0, b, 1, 1}, {x0, y1, 0, a, 0, 1}};
    Graphics_SetFVF(GFVF_XYZ | GFVF_DIFFUSE | GFVF_TEX1);
    Graphics_DrawPrimitiveUPStride(GPT_TRIANGLELIST, 2, v, sizeof(V));
}

std::vector<uint32_t> ProbePixels() {
    std::vector<uint32_t> px;
    for (int32_t y = 10; y < 40; y += 6)
        for (int32_t x = 10; x < 40; x += 6) {
            int32_t w = 1, h = 1;
            std::vector<uint32_t> p;
            px.push_back(Graphics_ReadBackBuffer(x, y, &w, &h, &p) ? p[0] : 0xDEADBEEFu);
        }
    return px;
}

TEST_F(StreamGLTest, ADrawsPixelsDoNotDependOnTheStatesOfTheDrawsBefore) {
    g_texture = Graphics_CreateTexture(2, 2, 1, GFMT_A8R8G8B8);
    ASSERT_NE(g_texture, 0u);
    const uint32_t texels[4] = {0xFFFFFFFFu, 0xFF808080u, 0x80FF0000u, 0xFF00FF00u};
    ASSERT_TRUE(Graphics_UploadTexture(g_texture, 0, 0, 0, 2, 2, texels, 8));
    const StateCase cases[] = {
        {"alpha test",
         [] {
             g_RenderStateCache.SetRenderState(RS_ALPHATESTENABLE, 1);
             g_RenderStateCache.SetRenderState(RS_ALPHAFUNC, 5);
             g_RenderStateCache.SetRenderState(RS_ALPHAREF, 0xD0);
         },
         [] { g_RenderStateCache.SetRenderState(RS_ALPHATESTENABLE, 0); }},
        {"table fog", [] { GR_3D_SetFog(true, 0x00FF00, 0, 10); }, [] { GR_3D_SetFog(false, 0, 0, 1); }},
        {"flat shading", [] { GR_3D_SetShading(false); }, [] { GR_3D_SetShading(true); }},
        {"texture", [] { Graphics_SetTexture(0, g_texture); }, [] { Graphics_SetTexture(0, 0); }},
        {"texture alone",
         [] {
             Graphics_SetTexture(0, g_texture);
             GR_D3D_SetTextureBlending(false);
         },
         [] {
             GR_D3D_SetTextureBlending(true);
             Graphics_SetTexture(0, 0);
         }},
        {"second source blending", [] { GR_SetBlendModeExt(16, 17); }, [] { GR_SetBlendModeExt(2, 1); }},
    };
    // Draws the probe with before's state, then plainly (read: the probe
    // right after a reset), then, with nothing else changed since that
    // draw, with during's state (read: the probe with a state changed
    // alone).
    struct Frame {
        std::vector<uint32_t> afterReset, changedAlone;
    };
    auto frame = [](const StateCase* before, const StateCase* during) {
        Frame f;
        auto probe = [] {
            GR_Draw_Clear(0xFF000000u);
            GraphicsFlush();
            DrawProbe();
            return ProbePixels();
        };
        if (before) {
            before->set();
            GraphicsFlush();
            DrawProbe();
            before->reset();
        }
        f.afterReset = probe();
        if (during) during->set();
        f.changedAlone = probe();
        if (during) during->reset();
        GraphicsFlush();
        return f;
    };
    const std::vector<uint32_t> plain = frame(nullptr, nullptr).changedAlone;
    for (const StateCase& c : cases) {
        const std::vector<uint32_t> alone = frame(nullptr, &c).changedAlone;
        EXPECT_NE(alone, plain) << c.name << " changes nothing, so this case shows nothing";
        EXPECT_EQ(frame(&c, nullptr).afterReset, plain) << "a plain draw after one with " << c.name;
        for (const StateCase& d : cases) {
            if (&d == &c) continue;
            const Frame f = frame(&d, &c);
            EXPECT_EQ(f.afterReset, plain) << "a plain draw after one with " << d.name;
            EXPECT_EQ(f.changedAlone, alone) << c.name << " after " << d.name;
        }
    }
    // Flat shading takes the first vertex's colour across the triangle, as
    // D3D9 defines it: both triangles start at the top-left vertex.
    cases[2].set();
    GR_Draw_Clear(0xFF000000u);
    GraphicsFlush();
    DrawProbe();
    cases[2].reset();
    GraphicsFlush();
    EXPECT_EQ(Pixel(38, 10), 0xC0FF8040u);
    EXPECT_EQ(Pixel(10, 38), 0xC0FF8040u);
    Graphics_ReleaseTexture(g_texture);
}

}  // namespace
