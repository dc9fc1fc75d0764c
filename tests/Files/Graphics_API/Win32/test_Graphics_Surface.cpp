// Surfaces on the recording back end, whose colour surfaces and back buffer
// keep their pixels (clears, copies and writes change them): ids, the target
// stacks and their limits, what a failed set takes back, the application
// surface, stretched draws, read-back, writes, rectangle copies and their
// clipping, sizes no block can hold, released textures on the stack, the
// extra slots, and a device reset.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Platform/TBitmap.h"
#include "Platform/MemoryManager.h"
#include "Top/Quillon_Startup.h"
#include "support/SurfaceHost.h"
#include "../../Graphics/GraphicsFixture.h"

namespace {

// Drives surfaces through their public calls inside an open frame and checks the results in the
// fake device's pixels, its recorded calls and its bound target slots. The surface code reaches
// texture creation, drawing and messages through a host table; SurfaceTest installs start-up's
// table with both message calls redirected to these vectors, and a test may replace further
// members. Surface ids lead to texture ids and those to device textures, which is the path the Tex
// and Pixels helpers follow. The captures are globals, so SetUp must empty them before each test.
std::vector<std::string> g_shown, g_reported;
struct DrawExtCall {
    int32_t id;
    float x, y, xscale, yscale, angle;
};
std::vector<DrawExtCall> g_drawExt;

// Takes the place of the host's drawExt. It keeps the arguments the scaling tests look at and
// returns true, so the caller sees a successful draw.
bool RecordDrawExt(int32_t id, float, float, float x, float y, float xs, float ys, float a, int32_t, float) {
    g_drawExt.push_back({id, x, y, xs, ys, a});
    return true;
}

// Each test runs with a 640 x 480 back buffer, no surfaces and an open frame. State is reset
// before the surface hooks and host are installed, and TearDown works backwards: it ends the
// frame, frees the surfaces, then the textures under them.
class SurfaceTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Boot(640, 480);
        GR_Surface_ResetState();
        Quillon_InstallSurfaces();
        Host([](GR_SurfaceHost*) {});
        g_shown.clear();
        g_reported.clear();
        g_drawExt.clear();
        Start_Frame();
    }
    void TearDown() override {
        // Guarded by the scene depth because a test may end the frame itself, as the device reset
        // test does.
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Surface_FreeAll();
        GR_Texture_FreeAll();
        GR_Surface_ResetState();
        GraphicsTest::TearDown();
    }
    // Start-up's host with its messages captured and some members replaced.
    template <typename F>
    static void Host(F change) {
        // Starts from a fresh copy of the start-up host each time, so a replacement made by an
        // earlier call does not carry over. Calling it with an empty change therefore undoes such
        // a replacement.
        GR_SurfaceHost h = Installed();
        change(&h);
        GR_Surface_SetHost(&h);
    }
    static GR_SurfaceHost Installed();
    static DeviceTexture* Tex(int32_t id) { return GR_Texture_GetDeviceTexture(GR_Surface_GetTexture(id)); }
    // Returns the back end's own pixel vector, so assigning through it changes the surface. The id
    // must have a device texture with a live drawing surface.
    static std::vector<uint32_t>& Pixels(int32_t id) { return *GraphicsFake_SurfacePixels(Tex(id)->drawingSurface); }
    // Surface handle 0 stands for the back buffer here, as it does in the target slots.
    static std::vector<uint32_t>& Back() { return *GraphicsFake_SurfacePixels(0); }
    // A pattern no two pixels of which are alike.
    static std::vector<uint32_t> Pattern(int32_t w, int32_t h, uint32_t salt = 0) {
        // Rows are stored one after another. Pixel (3, 2) is 0xFF000203 plus the salt, so values
        // stay distinct while both sides are at most 256; the salts used lie above bit 15 and tell
        // one pattern from another.
        std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | salt | uint32_t(y) << 8 | uint32_t(x);
        return px;
    }
};

// The host start-up installs, its messages captured.
GR_SurfaceHost SurfaceTest::Installed() {
    GR_SurfaceHost h = support::StartUpSurfaceHost();
    // The two message routes go to separate vectors, so a test can tell which one a failure took.
    h.showError = [](const char* t) { g_shown.push_back(t); };
    h.reportError = [](const char* t) { g_reported.push_back(t); };
    return h;
}

TEST_F(SurfaceTest, IdsComeFromTheCounterAndAreNotHandedOutAgain) {
    EXPECT_EQ(GR_Surface_Create(32, 16, -1), 0);
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 1);
    EXPECT_TRUE(GR_Surface_Free(0, false));
    // Id 0 is free by now, but the counter has moved on to 2. A script still holding id 0
    // therefore finds no surface instead of somebody else's.
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 2);
    EXPECT_FALSE(GR_Surface_Exists(0));
    EXPECT_EQ(GR_Surface_GetWidth(0), -1);
    EXPECT_EQ(GR_Surface_GetTexture(0), -1);
    EXPECT_EQ(GR_Surface_GetWidth(1), 8);
    ASSERT_NE(Tex(1), nullptr);
    EXPECT_NE(Tex(1)->drawingSurface, 0u);
    // An existing id is made again at a new size; an absent one is not made.
    EXPECT_EQ(GR_Surface_Create(20, 10, 1), 1);
    EXPECT_EQ(GR_Surface_GetHeight(1), 10);
    EXPECT_EQ(GR_Surface_Create(20, 10, 7), -1);
    EXPECT_TRUE(GR_Surface_Resize(1, 5, 6));
    EXPECT_EQ(GR_Surface_GetWidth(1), 5);
    // A render target the device refuses still takes a texture id (the
    // table keeps the slot); such a surface cannot be drawn into.
    GraphicsFake_FailTextures(1);
    const int32_t empty = GR_Surface_Create(8, 8, -1);
    // Ids 0 to 2 were used, and the refused request for id 7 took none, so the counter stands at
    // 3.
    ASSERT_EQ(empty, 3);
    EXPECT_EQ(Tex(empty), nullptr);
    EXPECT_FALSE(GR_Surface_SetTarget(0, empty));
    // The refused set left no saved view behind.
    EXPECT_EQ(GR_Surface_SavedStateDepth(), 0);
}

TEST_F(SurfaceTest, TwoSetsAndTwoResetsRestoreTheBackBufferAndItsViewport) {
    // Unusual numbers on purpose: a reset that fell back to default views would not match them at
    // the end.
    GR_SetViewport(10, 20, 300, 200);
    GR_SetViewArea(5, 6, 300, 200, 30);
    const int32_t a = GR_Surface_Create(64, 32, -1), b = GR_Surface_Create(16, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a));
    // The first set saved the back buffer's views and this one saves those of a, so the two resets
    // below must give them back in reverse.
    ASSERT_TRUE(GR_Surface_SetTarget(0, b));
    int32_t v[4];
    GR_GetViewport(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[2], 16);
    EXPECT_EQ(v[3], 8);
    EXPECT_EQ(Graphics_GetRenderTargetSlot(0), Tex(b)->drawingSurface);
    // The depth surface comes from the same texture as the colour surface and is switched along
    // with it.
    EXPECT_EQ(Graphics_GetDepthSurface(), Tex(b)->depthSurface);
    // Becoming a target marks the texture dirty before anything is drawn.
    EXPECT_TRUE(Tex(b)->flags & kTextureDirty);
    EXPECT_TRUE(GR_Surface_IsTarget());
    EXPECT_EQ(GR_Surface_SavedStateDepth(), 2);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_GetTarget(0), a);
    EXPECT_EQ(Graphics_GetRenderTargetSlot(0), Tex(a)->drawingSurface);
    GR_GetViewport(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[2], 64);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    GR_GetViewport(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{10, 20, 300, 200}));
    float area[5];
    GR_GetViewArea(&area[0], &area[1], &area[2], &area[3], &area[4]);
    EXPECT_EQ(std::vector<float>(area, area + 5), (std::vector<float>{5, 6, 300, 200, 30}));
    // Slot 0 holding 0 means the back buffer is the target again.
    EXPECT_EQ(Graphics_GetRenderTargetSlot(0), 0u);
    EXPECT_EQ(Graphics_GetDepthSurface(), 0u);
    EXPECT_FALSE(GR_Surface_IsTarget());
    // With nothing left to undo the reset reports false, and the depth stays at 0 instead of going
    // below it.
    EXPECT_FALSE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_SavedStateDepth(), 0);
    EXPECT_EQ(GR_D3D_RenderTargetDepth(), 0);
}

TEST_F(SurfaceTest, TheNinthNestedSetIsRefusedAndDrawingStaysInTheEighth) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(GR_Surface_Create(4, 4, -1));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, ids[i])) << i;
    EXPECT_FALSE(GR_Surface_SetTarget(0, ids[8]));
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0],
              "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    // The refused set took its saved state back: both stacks hold eight.
    EXPECT_EQ(GR_Surface_SavedStateDepth(), 8);
    EXPECT_EQ(GR_D3D_RenderTargetDepth(), 8);
    // The clear colour is in script order, so 0xFF0000FF lands as 0xFFFF0000. Only the eighth
    // surface may show it: the refused ninth and the seventh below must both still read 0.
    GR_D3D_Clear(0xFF0000FFu, 1, 0, 1);
    EXPECT_EQ(Pixels(ids[7])[0], 0xFFFF0000u);
    EXPECT_EQ(Pixels(ids[8])[0], 0u);
    EXPECT_EQ(Pixels(ids[6])[0], 0u);
    // Eight sets allow eight resets. A leftover from the refused ninth would let one more succeed.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(GR_Surface_ResetTarget());
    EXPECT_FALSE(GR_Surface_ResetTarget());
}

TEST_F(SurfaceTest, ASlotZeroSetTheDeviceRefusesTakesBackWhatItPushed) {
    const int32_t a = GR_Surface_Create(8, 8, -1);
    // The drawing surface gone behind the record's back: the device refuses it.
    Graphics_ReleaseSurface(Tex(a)->drawingSurface);
    EXPECT_FALSE(GR_Surface_SetTarget(0, a));
    // Two stacks are involved, the saved views and the device targets. Both must be back at 0, or
    // later resets would no longer pair with their sets.
    EXPECT_EQ(GR_Surface_SavedStateDepth(), 0);
    EXPECT_EQ(GR_D3D_RenderTargetDepth(), 0);
    EXPECT_FALSE(GR_Surface_IsTarget());
    // Slots past 3, absent ids and slots the device lacks are refused.
    EXPECT_FALSE(GR_Surface_SetTarget(4, a));
    EXPECT_FALSE(GR_Surface_SetTarget(-1, a));
    EXPECT_FALSE(GR_Surface_SetTarget(0, 99));
}

TEST_F(SurfaceTest, StretchedDrawsScaleToTheAskedSize) {
    Host([](GR_SurfaceHost* h) { h->drawExt = RecordDrawExt; });
    const int32_t id = GR_Surface_Create(100, 50, -1);
    struct Case {
        float w, h;
        bool draws;
        float xs, ys;
    } cases[] = {{200, 200, true, 2, 4}, {50, 25, true, 0.5f, 0.5f}, {0, 200, false, 0, 0}, {200, -1, false, 0, 0}};
    // The scale is the asked size over the surface's 100 x 50, so 200 x 200 gives 2 and 4. A zero
    // or negative side returns false before the host's draw is reached.
    for (const Case& c : cases) {
        g_drawExt.clear();
        EXPECT_EQ(GR_Surface_DrawStretched(id, 10, 20, c.w, c.h, 0xFFFFFF, 1), c.draws) << c.w << "x" << c.h;
        ASSERT_EQ(g_drawExt.size(), c.draws ? 1u : 0u);
        if (!c.draws) continue;
        // The host draws textures, so it is handed the surface's texture id, not the surface id.
        EXPECT_EQ(g_drawExt[0].id, GR_Surface_GetTexture(id));
        EXPECT_FLOAT_EQ(g_drawExt[0].xscale, c.xs);
        EXPECT_FLOAT_EQ(g_drawExt[0].yscale, c.ys);
        EXPECT_EQ(g_drawExt[0].angle, 0.0f);
    }
    // DrawExt turns degrees into radians; an absent surface draws nothing,
    // and only the part drawer says so.
    g_drawExt.clear();
    EXPECT_TRUE(GR_Surface_DrawExt(id, 0, 0, 1, 1, 90, 0xFFFFFF, 1));
    ASSERT_EQ(g_drawExt.size(), 1u);
    EXPECT_FLOAT_EQ(g_drawExt[0].angle, 90 * (3.1415927f / 180.0f));
    EXPECT_FALSE(GR_Surface_DrawStretched(42, 0, 0, 10, 10, 0, 1));
    EXPECT_FALSE(GR_Surface_Draw(42, 0, 0));
    EXPECT_TRUE(g_reported.empty());
    EXPECT_FALSE(GR_Surface_DrawPart(42, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1));
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0], "Trying to use non-existing surface.");
}

TEST_F(SurfaceTest, ReadTextureGivesTheInsidePartAtTheTopLeftAndZerosElsewhere) {
    const int32_t id = GR_Surface_Create(64, 64, -1);
    const std::vector<uint32_t> src = Pattern(64, 64);
    Pixels(id) = src;
    // Of the asked 10 x 10 only the 4 x 4 corner from (60, 60) to (63, 63) lies inside. Result
    // pixel (3, 3) is source (63, 63), while (4, 0) is past the edge and reads 0.
    uint32_t* px = GR_D3D_ReadTexture(Tex(id), 60, 60, 10, 10);
    ASSERT_NE(px, nullptr);
    // The block has the full asked size, 400 bytes, even though a part of it lies outside the
    // texture.
    EXPECT_EQ(MemoryManager::BlockSize(px), 10 * 10 * 4);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const uint32_t want = x < 4 && y < 4 ? src[size_t(60 + y) * 64 + size_t(60 + x)] : 0u;
            EXPECT_EQ(px[y * 10 + x], want) << x << "," << y;
        }
    // The caller owns the returned block and frees it with MEM_FREE.
    MEM_FREE(px);
    // Negative offsets read from 0; empty sizes and parts give nothing.
    px = GR_D3D_ReadTextureRegion(Tex(id), -3, -1, 2, 2);
    ASSERT_NE(px, nullptr);
    // The offset moves to 0 but the 2 x 2 size is kept, so the last pixel is source (1, 1), index
    // 64 + 1.
    EXPECT_EQ(px[0], src[0]);
    EXPECT_EQ(px[3], src[65]);
    MEM_FREE(px);
    EXPECT_EQ(GR_D3D_ReadTexture(Tex(id), 0, 0, 0, 5), nullptr);
    // Column 64 is the first one past the edge, so no part is left to read.
    EXPECT_EQ(GR_D3D_ReadTexture(Tex(id), 64, 0, 5, 5), nullptr);
    EXPECT_EQ(GR_D3D_ReadTexture(nullptr, 0, 0, 5, 5), nullptr);
}

TEST_F(SurfaceTest, SizesNoBlockCanHoldGiveNull) {
    const int32_t id = GR_Surface_Create(64, 64, -1);
    // The byte counts must not be worked out in 32 bits: 65536 x 65536 is 2 to the 32nd, which
    // would wrap to 0 and pass for a tiny block.
    EXPECT_EQ(GR_D3D_ReadTexture(Tex(id), 0, 0, INT_MAX, INT_MAX), nullptr);
    EXPECT_EQ(GR_D3D_ReadTexture(Tex(id), 0, 0, 65536, 65536), nullptr);
    EXPECT_EQ(GR_Surface_ReadPixels(id, 0, 0, 1 << 30, 2), nullptr);
    // Width and height go in as the asked size and come back as the size really grabbed.
    int32_t w = INT_MAX, h = INT_MAX;
    uint32_t* px = GR_D3D_GrabBackBuffer(INT_MAX, INT_MAX, 0, 0, &w, &h);
    ASSERT_NE(px, nullptr);  // cut to the 640 x 480 back buffer
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    MEM_FREE(px);
}

TEST_F(SurfaceTest, GrabBackBufferCutsToTheLimitsAndTheSource) {
    std::vector<uint32_t>& back = Back();
    // Each pixel carries its own index. The 307200 indices fit in the low 24 bits, so a value
    // found in a grab names its exact source.
    for (size_t i = 0; i < back.size(); ++i) back[i] = 0xFF000000u | uint32_t(i);
    // The first six numbers are the limits, offset and asked size; the last four are the expected
    // first source pixel and the returned size.
    struct Case {
        int32_t limitW, limitH, x, y, w, h;
        int32_t fromX, fromY, gotW, gotH;
    } cases[] = {
        {640, 480, -5, 0, 20, 20, 0, 0, 20, 20},
        {640, 480, 630, 470, 20, 20, 630, 470, 10, 10},
        {100, 100, 90, -2, 20, 20, 90, 0, 10, 20},
        {2000, 2000, 600, 0, 100, 10, 600, 0, 40, 10},  // cut to the back buffer
    };
    // A negative offset moves to 0 without shrinking the size, as in the first case, which still
    // gives 20 x 20. The far side is cut by the smaller of limit and source: x 90 under limit 100
    // leaves 10 columns, and x 600 under limit 2000 leaves 40.
    for (const Case& c : cases) {
        int32_t w = c.w, h = c.h;
        uint32_t* px = GR_D3D_GrabBackBuffer(c.limitW, c.limitH, c.x, c.y, &w, &h);
        ASSERT_NE(px, nullptr) << c.x;
        EXPECT_EQ(w, c.gotW);
        EXPECT_EQ(h, c.gotH);
        EXPECT_EQ(px[0], back[size_t(c.fromY) * 640 + size_t(c.fromX)]);
        // Checking the last pixel too shows that rows are packed at the returned width, not at the
        // asked one.
        EXPECT_EQ(px[size_t(w) * size_t(h) - 1], back[size_t(c.fromY + h - 1) * 640 + size_t(c.fromX + w - 1)]);
        MEM_FREE(px);
    }
    int32_t w = 10, h = 10;
    EXPECT_EQ(GR_D3D_GrabBackBuffer(640, 480, 640, 0, &w, &h), nullptr);
    // With a surface as slot 0's target, the surface is read, cut to its size.
    const int32_t id = GR_Surface_Create(16, 8, -1);
    Pixels(id) = Pattern(16, 8, 0x10000);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    // The failed grab above used the same variables, so the request is written again. From (2, 1)
    // in a 16 x 8 surface, 14 columns and 7 rows remain.
    w = 20, h = 20;
    uint32_t* px = GR_D3D_GrabBackBuffer(640, 480, 2, 1, &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 14);
    EXPECT_EQ(h, 7);
    // Index 16 + 2 is column 2 of row 1, the asked corner.
    EXPECT_EQ(px[0], Pixels(id)[16 + 2]);
    MEM_FREE(px);
    EXPECT_TRUE(GR_Surface_ResetTarget());
}

TEST_F(SurfaceTest, TheApplicationSurfaceStaysUnlessForcedAndKeepsItsSize) {
    int32_t w, h;
    GR_Surface_GetApplicationSurfaceSize(&w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(GR_Surface_GetApplicationSurface(), kNoApplicationSurface);
    EXPECT_EQ(GR_Surface_GetWidth(kNoApplicationSurface), -1);
    // The application surface is named by id before that surface exists; the creation below then
    // takes id 0 and fills the role.
    GR_Surface_SetApplicationSurface(0);
    ASSERT_EQ(GR_Surface_Create(320, 240, -1), 0);
    EXPECT_EQ(GR_Surface_GetWidth(0), 320);
    // An unforced free of the application surface is refused and leaves it in place.
    EXPECT_FALSE(GR_Surface_Free(0, false));
    EXPECT_TRUE(GR_Surface_Exists(0));
    // A texture table that makes no texture: the re-creation fails, leaving
    // 1 x 1 and no record.
    Host([](GR_SurfaceHost* h) { h->textureCreate = [](int32_t, int32_t, bool) { return -1; }; });
    EXPECT_FALSE(GR_Surface_Resize(0, 800, 600));
    // The width still answers although the record is gone, so the application surface's size is
    // kept apart from the surface table.
    EXPECT_EQ(GR_Surface_GetWidth(0), 1);
    EXPECT_FALSE(GR_Surface_Exists(0));
    // Puts the real texture creation back; the surfaces made below need it.
    Host([](GR_SurfaceHost*) {});
    GR_Surface_SetApplicationSurface(GR_Surface_Create(50, 40, -1));
    // The second argument forces the free that was refused without it.
    EXPECT_TRUE(GR_Surface_Free(GR_Surface_GetApplicationSurface(), true));
    GR_Surface_Create(8, 8, -1);
    GR_Surface_FreeAll();
    EXPECT_EQ(GR_Surface_Count(), 0);
    EXPECT_EQ(GR_Surface_GetApplicationSurface(), kNoApplicationSurface);
}

TEST_F(SurfaceTest, CopyTextureRectClipsNegativeOffsetsAsTheyMove) {
    const int32_t s = GR_Surface_Create(32, 16, -1), d = GR_Surface_Create(20, 12, -1);
    // from and to are x, y, width and height, as the recorded copy holds them.
    struct Case {
        int32_t dx, dy, sx, sy, w, h;
        bool copies;
        int32_t from[4], to[4];
    } cases[] = {
        {0, 0, -5, -3, 20, 10, true, {0, 0, 15, 7}, {5, 3, 15, 7}},
        {-4, -2, 0, 0, 10, 10, true, {4, 2, 6, 8}, {0, 0, 6, 8}},
        {10, 6, 28, 0, 30, 30, true, {28, 0, 4, 6}, {10, 6, 4, 6}},  // cut to both
        {0, 0, -40, 0, 30, 5, false, {}, {}},
        {20, 0, 0, 0, 5, 5, false, {}, {}},
    };
    // A negative offset on one side also moves the other. Source (-5, -3) loses 5 columns and 3
    // rows, so 20 x 10 becomes 15 x 7 and lands at (5, 3). In the third case the source has 32 -
    // 28 = 4 columns left and the destination 12 - 6 = 6 rows. The last two cases have no overlap
    // and must record no copy.
    for (const Case& c : cases) {
        Graphics_ClearRecording();
        GR_D3D_CopyTextureRect(Tex(d), c.dx, c.dy, Tex(s), c.sx, c.sy, c.w, c.h);
        std::vector<const GraphicsCall*> copies;
        for (const GraphicsCall& r : Graphics_Recording())
            if (r.kind == GraphicsCall::kStretchRect) copies.push_back(&r);
        ASSERT_EQ(copies.size(), c.copies ? 1u : 0u) << c.dx << "," << c.sx;
        if (!c.copies) continue;
        EXPECT_EQ(std::vector<int32_t>(copies[0]->sourceRect, copies[0]->sourceRect + 4),
                  std::vector<int32_t>(c.from, c.from + 4));
        EXPECT_EQ(std::vector<int32_t>(copies[0]->rect, copies[0]->rect + 4), std::vector<int32_t>(c.to, c.to + 4));
        // In a recorded stretch, texture holds the source surface and offset the destination.
        EXPECT_EQ(copies[0]->texture, Tex(s)->drawingSurface);
        EXPECT_EQ(copies[0]->offset, Tex(d)->drawingSurface);
    }
    // The pixels moved: source (0, 0) is at destination (5, 3) after case 1.
    Pixels(s) = Pattern(32, 16);
    Pixels(d).assign(20 * 12, 0);
    // The flag is cleared first so that the check below can see the copy set it.
    Tex(d)->flags &= ~kTextureDirty;
    GR_D3D_CopyTextureRect(Tex(d), 0, 0, Tex(s), -5, -3, 20, 10);
    EXPECT_EQ(Pixels(d)[3 * 20 + 5], Pixels(s)[0]);
    // Column 4 lies just left of the copied area and must keep its 0.
    EXPECT_EQ(Pixels(d)[3 * 20 + 4], 0u);
    EXPECT_TRUE(Tex(d)->flags & kTextureDirty);
}

TEST_F(SurfaceTest, WriteThenReadRoundTripsOnSurfacesAndTextures) {
    const int32_t id = GR_Surface_Create(40, 30, -1);
    const std::vector<uint32_t> px = Pattern(12, 9, 0x30000);
    Tex(id)->flags &= ~kTextureDirty;
    GR_D3D_WriteTexture(px.data(), Tex(id), 30, 25, 12, 9);  // cut to 10 x 5
    EXPECT_TRUE(Tex(id)->flags & kTextureDirty);
    uint32_t* back = GR_D3D_ReadTexture(Tex(id), 30, 25, 12, 9);
    ASSERT_NE(back, nullptr);
    // The same oversized rectangle is read back: the 10 x 5 pixels that fitted match what was
    // written, and the rest of the block is 0.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(back[y * 12 + x], x < 10 && y < 5 ? px[size_t(y) * 12 + size_t(x)] : 0u);
    MEM_FREE(back);
    // The buffers' whole-surface transfer, and a plain texture's round trip
    // through its system copy.
    const std::vector<uint32_t> whole = Pattern(40, 30, 0x50000);
    GR_Surface_WritePixels(id, whole.data(), 0, 0, 40, 30);
    back = GR_Surface_ReadPixels(id, 0, 0, 40, 30);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(back, back + whole.size()), whole);
    MEM_FREE(back);
    DeviceTexture* plain = GR_D3D_CreateTexture(16, 16, 0, 0, kTextureFormatA8R8G8B8);
    ASSERT_NE(plain, nullptr);
    GR_D3D_WriteTexture(px.data(), plain, 2, 3, 12, 9);
    back = GR_D3D_ReadTexture(plain, 2, 3, 12, 9);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(back, back + px.size()), px);
    // The system copy has four bytes per pixel and 16 pixels per row, so (2, 3) starts at byte
    // 200. The check covers the first written row, 48 bytes.
    EXPECT_EQ(std::memcmp(plain->systemCopy + (3 * 16 + 2) * 4, px.data(), 12 * 4), 0);
    MEM_FREE(back);
    // This texture was made directly and has no surface or texture id here, so the test releases
    // it itself.
    GR_D3D_ReleaseTexture(plain);
}

TEST_F(SurfaceTest, GrabBitmapGivesA32BitBitmapOfTheRectangle) {
    const int32_t id = GR_Surface_Create(8, 8, -1);
    Pixels(id) = Pattern(8, 8);
    TBitmap* b = GR_Surface_GrabBitmap(id, 2, 1, 3, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetPixelFormat(), kBitmapFormat32);
    EXPECT_EQ(b->GetWidth(), 3);
    EXPECT_EQ(b->GetHeight(), 4);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    b->GetScanLine(3, &row, &stride);
    ASSERT_NE(row, nullptr);
    uint32_t last;
    std::memcpy(&last, row + 8, 4);
    EXPECT_EQ(last, Pixels(id)[4 * 8 + 4]);
    // The bitmap belongs to the caller.
    delete b;
    EXPECT_EQ(GR_Surface_GrabBitmap(77, 0, 0, 1, 1), nullptr);
}

TEST_F(SurfaceTest, AReleasedTextureLeavesTheStackRestoringTheBackBuffer) {
    const int32_t a = GR_Surface_Create(8, 8, -1), b = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a));
    ASSERT_TRUE(GR_Surface_SetTarget(0, b));
    // a's texture goes while the entry that restores it is open.
    GR_Texture_Free(GR_Surface_GetTexture(a));
    // This reset would normally go back to a. With its texture gone the entry falls back to the
    // back buffer, and the reset still succeeds so that the sets and resets stay paired.
    EXPECT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(Graphics_GetRenderTargetSlot(0), 0u);
    EXPECT_EQ(GR_D3D_GetRenderTarget(0), nullptr);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    // Freeing the surface drawn into resets the target first.
    ASSERT_TRUE(GR_Surface_SetTarget(0, b));
    EXPECT_TRUE(GR_Surface_Free(b, false));
    EXPECT_EQ(GR_Surface_SavedStateDepth(), 0);
    EXPECT_FALSE(GR_Surface_IsTarget());
}

TEST_F(SurfaceTest, ExtraSlotsBindWithoutAPushAndComeBackAtTheNextReset) {
    const int32_t a = GR_Surface_Create(8, 8, -1), m = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a));
    ASSERT_TRUE(GR_Surface_SetTarget(1, m));
    // Only slot 0 pushes a saved view, so binding slot 1 leaves the depth at 1.
    EXPECT_EQ(GR_Surface_SavedStateDepth(), 1);
    EXPECT_EQ(Graphics_GetRenderTargetSlot(1), Tex(m)->drawingSurface);
    GR_D3D_Clear(0xFF00FF00u, 1, 0, 1);  // reaches both slots
    EXPECT_EQ(Pixels(a)[0], 0xFF00FF00u);
    EXPECT_EQ(Pixels(m)[0], 0xFF00FF00u);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    // A single reset of slot 0 also unbinds the extra slot and forgets its surface id.
    EXPECT_EQ(Graphics_GetRenderTargetSlot(1), 0u);
    EXPECT_EQ(GR_Surface_GetTarget(1), -1);
    // A device with one target slot refuses slot 1.
    GraphicsCaps caps;
    // Starts from the current caps, so the slot count is the one thing that differs.
    Graphics_GetCaps(&caps);
    caps.numSimultaneousRTs = 1;
    GraphicsFake_SetCaps(caps);
    EXPECT_FALSE(GR_Surface_SetTarget(1, m));
}

// Counts the calls of the GUI camera callback that the test below installs.
int g_guiCameras = 0;

TEST_F(SurfaceTest, WhileTheGUIIsDrawnAResetSetsTheGUICameraAgain) {
    GR_Surface_SetGUICamera([] { ++g_guiCameras; });
    g_guiCameras = 0;
    GR_SetViewport(1, 2, 300, 200);
    const int32_t id = GR_Surface_Create(16, 16, -1);
    GR_Surface_SetDrawingGUI(true);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    EXPECT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(g_guiCameras, 1);
    int32_t v[4];
    GR_GetViewport(&v[0], &v[1], &v[2], &v[3]);
    // The callback sets no viewport of its own, so the surface's width of 16 remains. A value of
    // 300 here would mean the saved view had been restored as well.
    EXPECT_EQ(v[2], 16);  // the camera's business, not the saved view's
    GR_Surface_SetDrawingGUI(false);
    // The first half left the viewport at the surface's size, so it is set again to give the
    // second half something to restore.
    GR_SetViewport(1, 2, 300, 200);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    EXPECT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(g_guiCameras, 1);
    GR_GetViewport(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[2], 300);
    // The callback lives outside the fixture, so it is taken out before the next test.
    GR_Surface_SetGUICamera(nullptr);
}

TEST_F(SurfaceTest, OnDemandTexturesGetTheirDeviceObjectsWhenBoundOrRead) {
    GR_D3D_OverrideTexturesOnDemand(1);
    const int32_t id = GR_Surface_Create(16, 16, -1);
    ASSERT_NE(Tex(id), nullptr);
    // The texture record exists at once, but its device surface is put off until something needs
    // it.
    EXPECT_EQ(Tex(id)->drawingSurface, 0u);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    // Binding as a target made the device surface, and the slot below must hold that new handle.
    EXPECT_NE(Tex(id)->drawingSurface, 0u);
    EXPECT_EQ(Graphics_GetRenderTargetSlot(0), Tex(id)->drawingSurface);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    // Flushed device objects are made again by a read.
    GR_Texture_FlushDevice();
    EXPECT_EQ(Tex(id)->drawingSurface, 0u);
    uint32_t* px = GR_Surface_ReadPixels(id, 0, 0, 4, 4);
    // Only the presence of a block is checked; the test asks nothing about pixel values after a
    // flush.
    EXPECT_NE(px, nullptr);
    EXPECT_NE(Tex(id)->drawingSurface, 0u);
    MEM_FREE(px);
    GR_D3D_OverrideTexturesOnDemand(-1);
}

TEST_F(SurfaceTest, AManualClearOfThreeTargetsDrawsIntoEachAndRestoresThem) {
    // With this flag a clear is drawn as quads, which have to be aimed at one target at a time.
    GR_DeviceState().manualClears = true;
    const int32_t a = GR_Surface_Create(8, 8, -1), m = GR_Surface_Create(8, 8, -1), n = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a));
    ASSERT_TRUE(GR_Surface_SetTarget(1, m));
    ASSERT_TRUE(GR_Surface_SetTarget(2, n));
    Graphics_ClearRecording();
    GR_D3D_Clear(0xFF0000FFu, 1, 0, 3);
    // Each quad is drawn with one of the three as target 0 and no other.
    std::vector<uint64_t> drawnInto;
    // A replay of the slot bindings. The recording is cleared after the three sets, so it has to
    // start from what they left bound.
    uint64_t slots[4] = {Tex(a)->drawingSurface, Tex(m)->drawingSurface, Tex(n)->drawingSurface, 0};
    for (const GraphicsCall& c : Graphics_Recording()) {
        // Follows each rebinding as it comes, so that at a draw call the array says what was bound
        // at that moment.
        if (c.kind == GraphicsCall::kSetRenderTargetSlot && c.a < 4) slots[c.a] = c.texture;
        if (c.kind == GraphicsCall::kDraw) {
            // The two handles joined by OR are 0 only when both extra slots are empty. Otherwise a
            // quad would reach more than its own target.
            EXPECT_EQ(slots[1] | slots[2], 0u);
            drawnInto.push_back(slots[0]);
        }
    }
    EXPECT_EQ(drawnInto,
              (std::vector<uint64_t>{Tex(a)->drawingSurface, Tex(m)->drawingSurface, Tex(n)->drawingSurface}));
    EXPECT_EQ(Graphics_GetRenderTargetSlot(0), Tex(a)->drawingSurface);
    EXPECT_EQ(Graphics_GetRenderTargetSlot(1), Tex(m)->drawingSurface);
    EXPECT_EQ(Graphics_GetRenderTargetSlot(2), Tex(n)->drawingSurface);
    EXPECT_EQ(Graphics_GetDepthSurface(), Tex(a)->depthSurface);
    // The clear switches targets without leaving an entry behind: the one set of slot 0 is still
    // the whole stack.
    EXPECT_EQ(GR_D3D_RenderTargetDepth(), 1);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    GR_DeviceState().manualClears = false;
}

TEST_F(SurfaceTest, ADeviceResetFreesEverySurfaceAndPopsEveryTarget) {
    GR_Surface_SetApplicationSurface(GR_Surface_Create(64, 64, -1));
    const int32_t s = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s));
    const int32_t liveBefore = GraphicsFake_LiveSurfaces();
    // Two surfaces with a drawing and a depth surface apiece make at least four live ones.
    EXPECT_GE(liveBefore, 4);
    End_Frame(false);  // the frame's end pops every target
    EXPECT_EQ(GR_D3D_RenderTargetDepth(), 0);
    EXPECT_EQ(Graphics_GetRenderTargetSlot(0), 0u);
    GR_D3D_ResetDevice();
    // The reset takes the application surface too, although an unforced free would refuse it.
    EXPECT_EQ(GR_Surface_Count(), 0);
    EXPECT_EQ(GR_Surface_GetApplicationSurface(), kNoApplicationSurface);
    // Exactly the four device surfaces of the two freed surfaces are gone.
    EXPECT_EQ(GraphicsFake_LiveSurfaces(), liveBefore - 4);
    // Opens a frame again, which TearDown then closes.
    Start_Frame();
    // Ids go on from the counter after the reset.
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 2);
}

}  // namespace
