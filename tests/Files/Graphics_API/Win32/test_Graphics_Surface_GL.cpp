// Surfaces on the gl back end under Xvfb and llvmpipe: the ids, the two
// stacks, the ninth set and where a clear after it lands, read-back corners
// and cuts, the application surface, as a table; a surface drawn into and
// then drawn shows the same pixels; a stretched draw equals its image with
// pixels repeated (surface_stretch_oracle.py); rectangle copies clip;
// writes read back; the extra slots are cleared together and drawn apart; a
// device reset frees every surface; with antialiasing 4 a surface reads back
// resolved and copies scaled.
//
// The frames drawn are written as surface_gl_*.png in the working folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/MemoryManager.h"
#include "Top/Quillon_Startup.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"
#include "support/SurfaceHost.h"
#include "support/Png.h"
#include "support/SourceTree.h"

namespace {

using support::Python;
using support::SourceDir;

// The size of the device SetUp opens, and the row stride when a Screen() result is indexed: pixel
// (x, y) is at y * W + x.
constexpr int32_t W = 320, H = 240;
// Red 0x28, green 0x30 and blue 0x18 all differ, so a red and blue swap anywhere on the way would
// show. Some checks compare the whole word, alpha included.
constexpr uint32_t kClear = 0xFF283018u;  // device colour of the frames' clear

// Messages the surface code shows, caught by the host from InstallHost. It is global so that the
// lambda there can reach it without a capture.
std::vector<std::string> g_shown;

// The device colour as the script colour GR_Draw_Clear takes.
uint32_t ScriptColour(uint32_t device) {
    // Alpha and green stay, red and blue trade places: 0xFF283018 becomes 0xFF183028. The swap
    // undoes itself, so it works in either direction.
    return (device & 0xFF00FF00u) | (device & 0xFF) << 16 | ((device >> 16) & 0xFF);
}
// An opaque image whose pixels depend on their position, so a shifted or flipped copy shows as
// wrong colours. The salt moves only red, and each channel wraps at 256. With salt 0, pixel (3, 4)
// has red 3 * 37 = 0x6F, green 4 * 11 + 3 = 0x2F and blue 3 ^ 4 = 7, giving 0xFF6F2F07.
std::vector<uint32_t> Pattern(int32_t w, int32_t h, uint32_t salt = 0) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            px[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | (((salt + uint32_t(x) * 37u) << 16) & 0xFF0000u) |
                                                    ((uint32_t(y * 11 + x) << 8) & 0xFF00u) | (uint32_t(x ^ y) & 0xFFu);
    return px;
}
// Copies the returned buffer into a vector and frees it, so tests need not track ownership. A null
// result becomes an empty vector, which is why several tests assert the size before indexing.
std::vector<uint32_t> Read(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    uint32_t* p = GR_Surface_ReadPixels(id, x, y, w, h);
    std::vector<uint32_t> out;
    if (p) out.assign(p, p + size_t(w) * size_t(h));
    MEM_FREE(p);
    return out;
}
// The size goes in by pointer, and the vector is sized from what the call leaves there, not from W
// and H. As in Read, a failed grab gives an empty vector.
std::vector<uint32_t> Screen() {
    int32_t w = W, h = H;
    uint32_t* p = GR_D3D_GrabBackBuffer(W, H, 0, 0, &w, &h);
    std::vector<uint32_t> out;
    if (p) out.assign(p, p + size_t(w) * size_t(h));
    MEM_FREE(p);
    return out;
}

// Each test gets its own device and window, with a frame already open and cleared when the body
// starts. A test that closes the frame itself must open another with Begin before it draws again.
class SurfaceGLTest : public ::testing::Test {
  protected:
    // The order matters: surface state is reset before the hooks go in, InstallHost follows the
    // start-up installation so that its host is the one left in place, and Begin comes last
    // because it already draws.
    void SetUp() override {
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        GR_Surface_ResetState();
        Quillon_InstallSurfaces();
        InstallHost();
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        GR_Draw_ResetColourAndAlpha();
        GR_Draw_InitCirclePrecision();
        g_shown.clear();
        Begin();
    }
    // Surfaces and textures are freed while the device still exists; the window goes last. The
    // batch's texture binder is taken out so that nothing set here carries over into the next
    // test.
    void TearDown() override {
        // A test can finish with no frame open, as the antialiasing test does when it skips after
        // its own End_Frame, so the frame is ended only if one is running.
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Surface_FreeAll();
        GR_Texture_FreeAll();
        GR_Surface_ResetState();
        GR_Batch_SetTextureBinder(nullptr);
        GR_D3D_Finish();
        GR_Window_Destroy();
    }
    // Start-up's host, its shown messages captured.
    static void InstallHost() {
        // Starts from the host that start-up uses and replaces only its message call, so the tests
        // exercise the same remaining calls as the program.
        GR_SurfaceHost h = support::StartUpSurfaceHost();
        h.showError = [](const char* t) { g_shown.push_back(t); };
        GR_Surface_SetHost(&h);
    }
    // Opens a frame in the state the exact pixel comparisons need. With interpolation on, a
    // stretched draw would mix neighbouring pixels instead of repeating them.
    static void Begin() {
        Start_Frame();
        GR_SetBlendMode(0);
        GR_SetTextureInterpolation(false);
        GR_Draw_Clear(ScriptColour(kClear));
    }
    static DeviceTexture* Tex(int32_t id) { return GR_Texture_GetDeviceTexture(GR_Surface_GetTexture(id)); }
    // A surface of that size holding a pattern.
    static int32_t Patterned(int32_t w, int32_t h, uint32_t salt = 0) {
        // The pixels are written, not drawn, so the content does not depend on drawing. A test
        // gets the expected values by calling Pattern again with the same size and salt.
        const int32_t id = GR_Surface_Create(w, h, -1);
        const std::vector<uint32_t> px = Pattern(w, h, salt);
        GR_Surface_WritePixels(id, px.data(), 0, 0, w, h);
        return id;
    }
};

// The cases share one device and run in table order, each starting from fresh surface state and a
// newly cleared frame.
TEST_F(SurfaceGLTest, TheEdgeCasesHoldOnTheDevice) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"ids 0, 1, then 2 after freeing 0",
         [] {
             EXPECT_EQ(GR_Surface_Create(8, 8, -1), 0);
             EXPECT_EQ(GR_Surface_Create(8, 8, -1), 1);
             GR_Surface_Free(0, false);
             // A freed id is not handed out again: 0 is free here, yet the next id is 2.
             EXPECT_EQ(GR_Surface_Create(8, 8, -1), 2);
         }},
        {"two sets and two resets restore the back buffer and its viewport",
         [] {
             GR_SetViewport(0, 0, W, H);
             const int32_t a = GR_Surface_Create(64, 32, -1), b = GR_Surface_Create(16, 16, -1);
             ASSERT_TRUE(GR_Surface_SetTarget(0, a));
             ASSERT_TRUE(GR_Surface_SetTarget(0, b));
             // Script colours hold red in the low byte, so this value reads back from the device
             // as 0xFFFF0000 below.
             GR_Draw_Clear(0xFF0000FFu);  // red into b
             EXPECT_TRUE(GR_Surface_ResetTarget());
             EXPECT_TRUE(GR_Surface_ResetTarget());
             // Both sets are already popped, so a third reset finds nothing and reports false.
             EXPECT_FALSE(GR_Surface_ResetTarget());
             int32_t v[4];
             GR_GetViewport(&v[0], &v[1], &v[2], &v[3]);
             EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{0, 0, W, H}));
             // A full-screen quad now reaches the back buffer's corners.
             GR_Draw_SetColour(0x00FF00);
             // The right and bottom coordinates are included, so W - 1 and H - 1 cover the whole
             // buffer. If the viewport were still that of the 16 x 16 surface, the far corner
             // checked below would not turn green.
             GR_Draw_Rectangle(0, 0, W - 1, H - 1, false);
             const std::vector<uint32_t> s = Screen();
             ASSERT_EQ(s.size(), size_t(W) * H);
             EXPECT_EQ(s[0] & 0xFFFFFF, 0x00FF00u);
             EXPECT_EQ(s.back() & 0xFFFFFF, 0x00FF00u);
             EXPECT_EQ(Read(b, 15, 15, 1, 1), std::vector<uint32_t>{0xFFFF0000u});
             GR_Draw_ResetColourAndAlpha();
         }},
        {"the ninth nested set shows the message and a clear lands in the eighth",
         [] {
             std::vector<int32_t> ids;
             for (int i = 0; i < 9; ++i) ids.push_back(GR_Surface_Create(4, 4, -1));
             for (int i = 0; i < 9; ++i) {
                 // Eight nested sets succeed, and the ninth returns false and leaves the eighth
                 // surface as the target.
                 ASSERT_TRUE(GR_Surface_SetTarget(0, ids[size_t(i)]) == (i < 8)) << i;
                 // Each round clears with a red of (i + 1) * 20, so a pixel tells which clear
                 // reached it. Round 7 writes 160 to the eighth surface and round 8 overwrites it
                 // with 180.
                 GR_Draw_Clear(0xFF000000u | uint32_t(i + 1) * 20);
             }
             ASSERT_EQ(g_shown.size(), 1u);
             EXPECT_EQ(g_shown[0], "surface stack is full - ensure surface_reset_target() is called for each "
                                   "surface_set_target().");
             // Eight resets are enough, because the refused ninth set pushed nothing.
             for (int i = 0; i < 8; ++i) EXPECT_TRUE(GR_Surface_ResetTarget());
             // The eighth took both the eighth and the ninth clear.
             EXPECT_EQ(Read(ids[7], 0, 0, 1, 1), std::vector<uint32_t>{0xFF000000u | 180u << 16});
             EXPECT_EQ(Read(ids[6], 0, 0, 1, 1), std::vector<uint32_t>{0xFF000000u | 140u << 16});
             // The ninth surface was never a target, so no clear touched it and it still reads
             // zero.
             EXPECT_EQ(Read(ids[8], 0, 0, 1, 1), std::vector<uint32_t>{0u});
         }},
        {"ReadTexture (60, 60, 10, 10) of a 64 x 64 surface gives the 4 x 4 corner and zeros",
         [] {
             const int32_t id = Patterned(64, 64);
             const std::vector<uint32_t> src = Pattern(64, 64), got = Read(id, 60, 60, 10, 10);
             ASSERT_EQ(got.size(), 100u);
             // Only 64 - 60 = 4 columns and rows lie inside the surface. The result keeps the
             // requested 10-pixel stride, so got[3] is source pixel (63, 60) and got[4] is already
             // zero.
             for (int y = 0; y < 10; ++y)
                 for (int x = 0; x < 10; ++x)
                     EXPECT_EQ(got[size_t(y * 10 + x)], x < 4 && y < 4 ? src[size_t(60 + y) * 64 + size_t(60 + x)] : 0u);
         }},
        {"GrabBackBuffer (-5, 0, 20, 20) reads from x 0, 20 wide",
         [] {
             GR_Draw_SetColour(0x0000FF);
             GR_Draw_Rectangle(0, 0, 3, 3, false);
             // Submits the batched rectangle before the grab, which would otherwise be able to
             // miss it.
             GraphicsFlush();
             int32_t w = 20, h = 20;
             uint32_t* p = GR_D3D_GrabBackBuffer(W, H, -5, 0, &w, &h);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(w, 20);
             EXPECT_EQ(h, 20);
             // The red square covers x 0 to 3 and shows at p[0] to p[3], so the read began at 0.
             // Had it begun at -5, the red would sit at p[5] to p[8]; had the width been cut
             // instead, w would be 15.
             EXPECT_EQ(p[0] & 0xFFFFFF, 0xFF0000u);
             EXPECT_EQ(p[3] & 0xFFFFFF, 0xFF0000u);
             EXPECT_EQ(p[4], kClear);
             MEM_FREE(p);
             GR_Draw_ResetColourAndAlpha();
         }},
        {"the application surface is not freed without force",
         [] {
             GR_Surface_SetApplicationSurface(GR_Surface_Create(W, H, -1));
             EXPECT_FALSE(GR_Surface_Free(GR_Surface_GetApplicationSurface(), false));
             EXPECT_TRUE(GR_Surface_Exists(GR_Surface_GetApplicationSurface()));
             EXPECT_TRUE(GR_Surface_Free(GR_Surface_GetApplicationSurface(), true));
         }},
    };
    // An ASSERT that fails inside a case returns from its lambda only, so the clean-up below still
    // runs and the next case is not disturbed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_shown.clear();
        c.run();
        GR_Surface_FreeAll();
        GR_Surface_ResetState();
        Quillon_InstallSurfaces();
        InstallHost();
        End_Frame(false);
        Begin();
    }
}

TEST_F(SurfaceGLTest, ASurfaceDrawnIntoThenDrawnShowsTheSamePixels) {
    const int32_t id = GR_Surface_Create(96, 64, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    GR_Draw_Clear(0xFF204060u);
    GR_Draw_RectangleColour(4, 4, 50, 30, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, false);
    GR_Draw_SetColour(0x00FFFF);
    GR_Draw_Circle(70, 40, 18, false);
    GR_Draw_TriangleColour(10, 60, 40, 36, 60, 62, 0xFF00FF, 0x808080, 0x00C0FF, false);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    const std::vector<uint32_t> inside = Read(id, 0, 0, 96, 64);
    ASSERT_EQ(inside.size(), 96u * 64u);
    support::WriteFramePng("surface_gl_inside.png", inside.data(), 96, 64);
    // Surface pixel (x, y) should land at (100 + x, 50 + y), so the image covers columns 100 to
    // 195 and rows 50 to 113.
    EXPECT_TRUE(GR_Surface_Draw(id, 100, 50));
    GraphicsFlush();
    const std::vector<uint32_t> s = Screen();
    support::WriteFramePng("surface_gl_drawn.png", s.data(), W, H);
    // Counts every mismatch but reports only the first four positions, which keeps a wholly wrong
    // image from flooding the log.
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            if ((s[size_t(50 + y) * W + size_t(100 + x)] & 0xFFFFFF) != (inside[size_t(y) * 96 + size_t(x)] & 0xFFFFFF) &&
                ++wrong < 5)
                ADD_FAILURE() << "at " << x << "," << y;
    EXPECT_EQ(wrong, 0);
    // The pixels just above and just left of the image's corner keep the clear colour, so a draw
    // that is off by one is caught.
    EXPECT_EQ(s[size_t(49) * W + 100], kClear);
    EXPECT_EQ(s[size_t(50) * W + 99], kClear);
}

TEST_F(SurfaceGLTest, AStretchedSurfaceIsItsImageWithPixelsRepeated) {
    const int32_t id = Patterned(100, 50, 0x40);
    // From 100 x 50 to 200 x 200 the factors are whole numbers, 2 across and 4 down, so each
    // source pixel becomes a 2 x 4 block and an exact comparison is possible.
    EXPECT_TRUE(GR_Surface_DrawStretched(id, 20, 10, 200, 200, 0xFFFFFF, 1));
    GraphicsFlush();
    const std::vector<uint32_t> s = Screen();
    const std::vector<uint32_t> src = Pattern(100, 50, 0x40);
    support::WriteFramePng("surface_gl_stretch_source.png", src.data(), 100, 50);
    support::WriteFramePng("surface_gl_stretched.png", s.data(), W, H);
    // Both pictures must be on disk before this runs. The script finds them by relative name,
    // since the child process shares the working folder, and an exit status of 0 means they agree.
    const std::string cmd = Python() + " " + SourceDir() +
                            "/tests/Files/Graphics_API/Win32/surface_stretch_oracle.py surface_gl_stretch_source.png "
                            "surface_gl_stretched.png 20 10 200 200";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST_F(SurfaceGLTest, CopiesClipWritesReadBackAndTheExtraSlotsClearTogether) {
    const int32_t src = Patterned(32, 16), dst = GR_Surface_Create(20, 12, -1);
    // The target is filled with opaque black first, so pixels the copy must leave alone have a
    // known value.
    const std::vector<uint32_t> zero(20 * 12, 0xFF000000u), pattern = Pattern(32, 16);
    GR_Surface_WritePixels(dst, zero.data(), 0, 0, 20, 12);
    // A source offset of (-5, -3) lands the source's corner at (5, 3).
    GR_D3D_CopyTextureRect(Tex(dst), 0, 0, Tex(src), -5, -3, 20, 10);
    const std::vector<uint32_t> got = Read(dst, 0, 0, 20, 12);
    ASSERT_EQ(got.size(), 240u);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            // The 20 x 10 request starts at source (-5, -3), so only source columns 0 to 14 and
            // rows 0 to 6 exist. They land in columns 5 to 19 and rows 3 to 9.
            const bool in = x >= 5 && y >= 3 && y < 10;
            EXPECT_EQ(got[size_t(y * 20 + x)], in ? pattern[size_t(y - 3) * 32 + size_t(x - 5)] : 0xFF000000u)
                << x << "," << y;
        }
    // A write cut to the texture reads back; so does a plain texture's.
    const std::vector<uint32_t> px = Pattern(12, 9, 0x80);
    GR_D3D_WriteTexture(px.data(), Tex(src), 26, 10, 12, 9);
    // Of the 12 x 9 block written at (26, 10), only 32 - 26 = 6 columns and 16 - 10 = 6 rows fit.
    // The last one that fits is (5, 5) in the block, indexed with stride 12 in the source and 6 in
    // the read-back.
    EXPECT_EQ(Read(src, 26, 10, 6, 6)[size_t(5 * 6 + 5)], px[size_t(5 * 12 + 5)]);
    DeviceTexture* plain = GR_D3D_CreateTexture(16, 16, 0, 0, kTextureFormatA8R8G8B8);
    GR_D3D_WriteTexture(px.data(), plain, 2, 3, 12, 9);
    uint32_t* back = GR_D3D_ReadTexture(plain, 2, 3, 12, 9);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(back, back + px.size()), px);
    MEM_FREE(back);
    // This texture was created directly on the device, not through a surface, so the test releases
    // it itself.
    GR_D3D_ReleaseTexture(plain);
    // Slots 0 and 1: a clear reaches both, a draw only slot 0.
    const int32_t a = GR_Surface_Create(8, 8, -1), m = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a));
    ASSERT_TRUE(GR_Surface_SetTarget(1, m));
    GR_Draw_Clear(0xFF00FF00u);
    // Script 0xFF0000 is blue on the device, which is why slot 0 reads 0xFF0000FF where the
    // rectangle was drawn.
    GR_Draw_SetColour(0xFF0000);
    GR_Draw_Rectangle(0, 0, 3, 3, false);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(Read(a, 0, 0, 1, 1), std::vector<uint32_t>{0xFF0000FFu});
    EXPECT_EQ(Read(a, 7, 7, 1, 1), std::vector<uint32_t>{0xFF00FF00u});
    EXPECT_EQ(Read(m, 0, 0, 1, 1), std::vector<uint32_t>{0xFF00FF00u});
    GR_Draw_ResetColourAndAlpha();
}

TEST_F(SurfaceGLTest, ADeviceResetFreesEverySurface) {
    GR_Surface_SetApplicationSurface(GR_Surface_Create(W, H, -1));
    const int32_t s = GR_Surface_Create(32, 32, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s));
    // The target is still set here; the frame is closed before the device is reset.
    End_Frame(false);
    GR_D3D_ResetDevice();
    EXPECT_EQ(GR_Surface_Count(), 0);
    EXPECT_EQ(GR_Surface_GetApplicationSurface(), kNoApplicationSurface);
    EXPECT_EQ(GR_D3D_RenderTargetDepth(), 0);
    Begin();
    // Drawing goes to the back buffer again, and new surfaces work.
    const int32_t again = Patterned(16, 16);
    // Expects 0xFF6F2F07, the pattern at (3, 4).
    EXPECT_EQ(Read(again, 3, 4, 1, 1), std::vector<uint32_t>{Pattern(16, 16)[4 * 16 + 3]});
    EXPECT_EQ(Screen()[0], kClear);
}

TEST_F(SurfaceGLTest, WithAntialiasingFourASurfaceReadsBackResolved) {
    // Closes the frame SetUp opened, since the device is about to be reset.
    End_Frame(false);
    if (!Graphics_CheckMultisample(4)) GTEST_SKIP() << "the device offers no 4-sample buffers";
    GR_D3D_SetAntialias(4);
    GR_D3D_ResetDevice();
    ASSERT_TRUE(GR_DeviceState().lastResetOk);
    Begin();
    const int32_t id = GR_Surface_Create(32, 32, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    GR_Draw_Clear(0xFF000000u);
    GR_Draw_SetColour(0xFFFFFF);
    // The long edge runs from (32, 0) to (0, 32) and cuts through the pixels where x + y = 31.
    // Pixel (2, 2) is therefore fully white and (30, 30) stays black.
    GR_Draw_Triangle(0, 0, 32, 0, 0, 32, false);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    const std::vector<uint32_t> px = Read(id, 0, 0, 32, 32);
    ASSERT_EQ(px.size(), 1024u);
    support::WriteFramePng("surface_gl_antialiased.png", px.data(), 32, 32);
    EXPECT_EQ(px[size_t(2 * 32 + 2)] & 0xFF, 255u);
    EXPECT_EQ(px[size_t(30 * 32 + 30)] & 0xFF, 0u);
    // Pixels the diagonal edge crosses hold resolved, partial coverage.
    int partial = 0;
    // Walks 28 pixels along that edge, leaving out two at each end. Everything drawn is grey, so
    // one channel is enough, and a value strictly between 0 and 255 means only some samples were
    // covered.
    for (int i = 2; i < 30; ++i) {
        const uint32_t v = px[size_t(i) * 32 + size_t(31 - i)] & 0xFF;
        if (v > 0 && v < 255) ++partial;
    }
    EXPECT_GT(partial, 10);
    // A scaled copy between two multisampled surfaces resolves on the way.
    const int32_t big = GR_Surface_Create(64, 64, -1);
    const int32_t from[4] = {0, 0, 32, 32}, to[4] = {0, 0, 64, 64};
    ASSERT_TRUE(Graphics_StretchRect(Tex(id)->drawingSurface, from, Tex(big)->drawingSurface, to, false));
    const std::vector<uint32_t> scaled = Read(big, 0, 0, 64, 64);
    ASSERT_EQ(scaled.size(), 64u * 64u);
    // The copy doubles the size, so pixel (x, y) comes from (x / 2, y / 2): (4, 4) from (2, 2),
    // (61, 61) from (30, 30), and (40, 20) from (20, 10), which lies just inside the edge.
    EXPECT_EQ(scaled[size_t(4 * 64 + 4)], px[size_t(2 * 32 + 2)]);
    EXPECT_EQ(scaled[size_t(61 * 64 + 61)], px[size_t(30 * 32 + 30)]);
    EXPECT_EQ(scaled[size_t(20 * 64 + 40)], px[size_t(10 * 32 + 20)]);
    // Drawn onto the multisampled back buffer, it reads back there too.
    EXPECT_TRUE(GR_Surface_Draw(id, 40, 40));
    GraphicsFlush();
    const std::vector<uint32_t> s = Screen();
    // The surface was drawn at (40, 40), so this is its white pixel (2, 2).
    EXPECT_EQ(s[size_t(42) * W + 42] & 0xFF, 255u);
    GR_Draw_ResetColourAndAlpha();
}

}  // namespace

// The display environment is registered before the tests run, because GoogleTest sets environments
// up ahead of the first fixture and SetUp needs a display to open its window. GoogleTest takes
// ownership of the pointer, so it is not deleted here.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
