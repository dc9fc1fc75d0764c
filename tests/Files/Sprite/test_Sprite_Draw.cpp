// Sprite drawing on the recording device: which frame is drawn, when a sprite
// is culled against the view, what reaches the quad drawers, the vector and
// skeleton renderers and the surface-target query, and the message a refused
// frame leaves on the debug console.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Graphics/GraphicsFixture.h"

namespace {

constexpr int32_t kPage = 64;

// The call is kept by value, so it can be checked after the draw returns; the sprite is kept as a
// pointer, so a test can check its identity.
struct Rendered {
    const CSprite* sprite;
    SpriteRendererCall call;
};
// The renderer signature carries no context argument, so the calls are gathered in globals. They
// outlive a single test, which is why SetUp clears them.
std::vector<Rendered> g_vector, g_skeleton;
void VectorRenderer(const CSprite* s, const SpriteRendererCall& c) { g_vector.push_back({s, c}); }
void SkeletonRenderer(const CSprite* s, const SpriteRendererCall& c) { g_skeleton.push_back({s, c}); }
// The answer SurfaceQuery gives. A test flips it to pretend that drawing goes to a surface,
// without creating one.
bool g_onSurface = false;
bool SurfaceQuery() { return g_onSurface; }

class SpriteDrawTest : public GraphicsTest {
  protected:
    // Order matters here: the device is booted before textures are made, the view area and
    // identity transform are set before the bounds are computed, and the recording is cleared last
    // so that setup work is not counted as a test's first quads.
    void SetUp() override {
        GraphicsTest::SetUp();
        Boot(320, 240);
        Start_Frame();
        GR_Texture_ResetTable();
        GR_TPE_ClearRegistry();
        GR_Texture_SetCornerIdMode(false);
        GR_Draw_ResetColourAndAlpha();
        GR_3D_SetDepth(0);
        GR_Transform_SetIdentity();
        GR_SetViewArea(0, 0, 320, 240, 0);
        GR_MarkMatrixChanged();
        // The previous console is remembered because TearDown has to put it back before the
        // temporary one is deleted.
        saved_ = g_pDebugConsole;
        log_ = new TErrStreamConsole();
        g_pDebugConsole = log_;
        g_vector.clear();
        g_skeleton.clear();
        g_onSurface = false;
        Sprite_SetVectorRenderer(VectorRenderer);
        Sprite_SetSkeletonRenderer(SkeletonRenderer);
        Sprite_SetSurfaceTargetQuery(SurfaceQuery);
        // Four 16 x 16 frames side by side on one page; frame f starts at
        // page column 16 f, so a quad's left u names its frame.
        std::vector<uint32_t> px(kPage * kPage, 0xFFFFFFFFu);
        page_ = GR_Texture_CreateFromData(kPage, kPage, px.data(), kPage * kPage * 4);
        ASSERT_TRUE(GR_Texture_Exists(page_));
        // Four frames of 16 fill the 64-wide page exactly. Frame 2 starts at column 32, so its
        // left u is 32 / 64 = 0.5.
        for (int16_t f = 0; f < 4; ++f)
            entries_[f] = TPageEntry{int16_t(16 * f), 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(page_)};
        sprite_.frameCount = 4;
        sprite_.width = sprite_.height = 16;
        sprite_.xOrigin = sprite_.yOrigin = 8;
        // Set by hand, not derived from the size: the culling cases count in multiples of this 20.
        sprite_.cullRadius = 20;
        sprite_.name = "spr_ship";
        // The sprite stores pointers into entries_, so changing an entry changes what the sprite
        // draws, and the entries must stay alive while it draws.
        for (TPageEntry& e : entries_) sprite_.pageEntries.push_back(&e);
        // Recomputes the bounds from the view area and transform set above. The asserts stop a
        // test early if they are not (0, 0)-(320, 240), since the culling numbers would then mean
        // nothing.
        GR_UpdateViewBounds();
        const GR_Rect b = GR_GetViewBounds();
        ASSERT_EQ(b.left, 0);
        ASSERT_EQ(b.top, 0);
        ASSERT_EQ(b.right, 320);
        ASSERT_EQ(b.bottom, 240);
        Graphics_ClearRecording();
    }
    // Undoes the global hooks so that no later test calls into this one's renderers or query. The
    // sprite lets go of its entries before the textures and the page-entry registry are released.
    void TearDown() override {
        sprite_.pageEntries.clear();
        Sprite_SetVectorRenderer(nullptr);
        Sprite_SetSkeletonRenderer(nullptr);
        Sprite_SetSurfaceTargetQuery(nullptr);
        // Restored before the delete, so the global never points at a destroyed console.
        g_pDebugConsole = saved_;
        delete log_;
        GR_3D_SetMode(false);
        GR_Texture_FreeAll();
        GR_TPE_ClearRegistry();
        GR_Batch_Reset();
        GraphicsTest::TearDown();
    }
    // The quads drawn since the last call, each as its six vertices.
    static std::vector<std::vector<SVertexTex>> Quads() {
        // Quads may still be waiting in the vertex batch; without the flush they would be missing
        // here and turn up in a later reading.
        GraphicsFlush();
        std::vector<std::vector<SVertexTex>> out;
        for (const GraphicsCall& c : Graphics_Recording()) {
            if (c.kind != GraphicsCall::kDraw) continue;
            // One draw call can hold several batched quads, so its bytes are cut into runs of six
            // vertices: 12 vertices give two quads. A remainder shorter than six is ignored. This
            // relies on the recorded draws using the SVertexTex layout.
            for (size_t at = 0; at + 6 * sizeof(SVertexTex) <= c.bytes.size(); at += 6 * sizeof(SVertexTex)) {
                std::vector<SVertexTex> q(6);
                std::memcpy(q.data(), c.bytes.data() + at, 6 * sizeof(SVertexTex));
                out.push_back(q);
            }
        }
        // Reading consumes the recording: a second call with no draw between returns nothing.
        // QuadCount() therefore also discards what it counts.
        Graphics_ClearRecording();
        return out;
    }
    static size_t QuadCount() { return Quads().size(); }
    // A console without text may return null, which reads as an empty string. The text is not
    // cleared by reading, so a later comparison must include the earlier messages.
    std::string Log() const { return log_->Text() ? log_->Text() : ""; }

    TPageEntry entries_[4];
    CSprite sprite_;
    int32_t page_ = -1;
    tagIConsole* saved_ = nullptr;
    TErrStreamConsole* log_ = nullptr;
};

TEST_F(SpriteDrawTest, FramesAreTakenModuloTheFrameCountInEveryOperation) {
    // Negative frames wrap upwards: -5 % 4 is -1 in C++, and adding 4 gives 3. INT32_MIN is a
    // multiple of 4 and gives 0, while INT32_MAX leaves 3; negating or offsetting the frame
    // carelessly would overflow at these two ends.
    struct Case {
        int32_t frame, drawn;
    } cases[] = {{0, 0}, {3, 3}, {-1, 3}, {9, 1}, {-4, 0}, {-5, 3}, {INT32_MIN, 0}, {INT32_MAX, 3}};
    using Op = void (*)(const CSprite&, int32_t);
    // Each lambda captures nothing, so it converts to the plain function pointer Op and takes the
    // sprite as an argument. The part operations start at column 0 of the frame, which keeps the
    // left u equal to the frame's own.
    const Op ops[] = {
        [](const CSprite& s, int32_t f) { s.Draw(f, 100, 100, 1, 1, 0, 0xFFFFFF, 1); },
        [](const CSprite& s, int32_t f) { s.DrawSimple(f, 100, 100); },
        [](const CSprite& s, int32_t f) { s.DrawStretched(f, 100, 100, 32, 32, 0xFFFFFF, 1); },
        [](const CSprite& s, int32_t f) { s.DrawPart(f, 0, 0, 8, 8, 100, 100, 1, 1, 0xFFFFFF, 1); },
        [](const CSprite& s, int32_t f) {
            s.DrawGeneral(f, 0, 0, 8, 8, 100, 100, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
        },
        [](const CSprite& s, int32_t f) { s.DrawPos(f, 10, 10, 30, 10, 30, 30, 10, 30, 0xFFFFFF, 1); },
        [](const CSprite& s, int32_t f) { s.DrawTiled(f, 0, 0, 1, 1, 0, 0, 0, 0, 320, 240, 0xFFFFFF, 1); },
    };
    for (size_t op = 0; op < std::size(ops); ++op)
        for (const Case& c : cases) {
            ops[op](sprite_, c.frame);
            const auto q = Quads();
            ASSERT_FALSE(q.empty()) << "operation " << op << " frame " << c.frame;
            // Relies on the first vertex of a quad lying on its left edge. For frame -1 the
            // expected value is 16 * 3 / 64 = 0.75.
            EXPECT_FLOAT_EQ(q[0][0].u, 16.0f * c.drawn / kPage) << "operation " << op << " frame " << c.frame;
        }
    EXPECT_EQ(Log(), "");
}

TEST_F(SpriteDrawTest, NoFramesDrawsNothingSilently) {
    // The four page entries stay in place, so the count alone has to stop the draw, and it must do
    // so before the frame is taken modulo zero.
    sprite_.frameCount = 0;
    sprite_.Draw(0, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    sprite_.DrawSimple(0, 100, 100);
    sprite_.DrawStretched(0, 100, 100, 32, 32, 0xFFFFFF, 1);
    sprite_.DrawPart(0, 0, 0, 8, 8, 100, 100, 1, 1, 0xFFFFFF, 1);
    sprite_.DrawGeneral(0, 0, 0, 8, 8, 100, 100, 1, 1, 0, 0, 0, 0, 0, 1);
    sprite_.DrawPos(0, 10, 10, 30, 10, 30, 30, 10, 30, 0xFFFFFF, 1);
    sprite_.DrawTiled(0, 0, 0, 1, 1, 1, 1, 0, 0, 320, 240, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 0u);
    EXPECT_EQ(Log(), "");
}

// Radius 20; the view is (0, 0)-(320, 240). Each row: where the sprite is
// drawn, its scales, and whether Draw, DrawSimple and DrawGeneral draw it.
TEST_F(SpriteDrawTest, CullingMarginsFollowTheRadiusAndTheScales) {
    // Draw widens the view by the radius times the larger absolute scale, DrawSimple by the bare
    // radius, and DrawGeneral by the radius times each axis's own scale. A position exactly on the
    // margin still draws. At y 261 with y scale 1.1 the limit is 240 + 22 = 262, so Draw and
    // DrawGeneral pass, while DrawSimple stops at 260.
    struct Case {
        float x, y, xs, ys;
        bool draw, simple, general;
    } cases[] = {
        {-25, 120, 1, 1, false, false, false},   // 25 out, margin 20
        {-25, 120, 2, 1, true, false, true},     // Draw: margin 40; General: x margin 40
        {-25, 120, 1, 2, true, false, false},    // Draw takes the larger; General the x one
        {-25, 120, -2, 1, true, false, true},    // mirrored: the size of the margin
        {-20, 120, 1, 1, true, true, true},      // exactly on the margin
        {-20.01f, 120, 1, 1, false, false, false},
        {340, 120, 1, 1, true, true, true},      // right edge 320 + 20
        {160, -20, 1, 1, true, true, true},      // top
        {160, 261, 1, 1, false, false, false},   // bottom 240 + 21
        {160, 261, 1, 1.1f, true, false, true},  // General: y margin 22
        {160, 120, 0, 0, true, true, true},      // inside needs no margin
        {-1, 120, 0, 0, false, true, false},     // scale 0: margin 0
    };
    for (const Case& c : cases) {
        sprite_.Draw(0, c.x, c.y, c.xs, c.ys, 0, 0xFFFFFF, 1);
        // A scale of 0 inside the view still counts as one quad: culling looks at the position and
        // margin, not at whether the quad has an area.
        EXPECT_EQ(QuadCount(), c.draw ? 1u : 0u) << "Draw at " << c.x << "," << c.y << " scale " << c.xs << "," << c.ys;
        sprite_.DrawSimple(0, c.x, c.y);
        EXPECT_EQ(QuadCount(), c.simple ? 1u : 0u) << "DrawSimple at " << c.x << "," << c.y;
        sprite_.DrawGeneral(0, 0, 0, 16, 16, c.x, c.y, c.xs, c.ys, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
        EXPECT_EQ(QuadCount(), c.general ? 1u : 0u)
            << "DrawGeneral at " << c.x << "," << c.y << " scale " << c.xs << "," << c.ys;
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(SpriteDrawTest, TheViewBoundsFollowAWorldMatrixChange) {
    // 360 lies beyond the right edge plus the radius, 320 + 20 = 340.
    sprite_.Draw(0, 360, 120, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 0u);
    // Shifting the world 100 left makes room x 360 appear at screen x 260.
    GR_Transform_SetTranslation(-100, 0, 0);
    // The test does not refresh the bounds itself, so the new matrix must have been taken into
    // account by the time the sprite is culled. The view now spans room x 100 to 420.
    sprite_.Draw(0, 360, 120, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 1u);
    sprite_.Draw(0, -25, 120, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 0u);  // the view now starts at room x 100
    GR_Transform_SetIdentity();
}

TEST_F(SpriteDrawTest, InsideThreeDModeDrawCullsNothingAndDrawSimpleStillCulls) {
    // The same point, 25 left of the view with a margin of 20, is used throughout, so a drawn quad
    // can only mean that culling was skipped.
    ASSERT_TRUE(GR_3D_SetMode(true));
    sprite_.Draw(0, -25, 120, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 1u);
    sprite_.Draw(0, -5000, -5000, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 1u);
    sprite_.DrawSimple(0, -25, 120);
    EXPECT_EQ(QuadCount(), 0u);
    sprite_.DrawGeneral(0, 0, 0, 16, 16, -25, 120, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 0u);
    // Leaving the mode must bring culling back for Draw; a flag that stuck would let this last
    // draw through.
    GR_3D_SetMode(false);
    sprite_.Draw(0, -25, 120, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 0u);
}

TEST_F(SpriteDrawTest, AnOrthographicProjectionTurnsCullingOffEverywhere) {
    GR_3D_SetProjectionOrtho(0, 0, 320, 240, 0);
    // Confirms that the projection is marked as set by the ortho call, the state this test depends
    // on, before the normally culled position is tried with the three operations.
    ASSERT_TRUE(GR_3D_ProjectionSetByOrtho());
    sprite_.Draw(0, -25, 120, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 1u);
    sprite_.DrawSimple(0, -25, 120);
    EXPECT_EQ(QuadCount(), 1u);
    sprite_.DrawGeneral(0, 0, 0, 16, 16, -25, 120, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 1u);
}

TEST_F(SpriteDrawTest, OntoASurfaceDrawSimpleNeverCullsAndDrawStillDoes) {
    // With no query registered the answer must be false, not a call through a null pointer.
    Sprite_SetSurfaceTargetQuery(nullptr);
    EXPECT_FALSE(Sprite_SurfaceIsTarget());  // no surfaces: never a surface target
    Sprite_SetSurfaceTargetQuery(SurfaceQuery);
    g_onSurface = true;
    ASSERT_TRUE(Sprite_SurfaceIsTarget());
    sprite_.DrawSimple(0, -25, 120);
    EXPECT_EQ(QuadCount(), 1u);
    sprite_.DrawSimple(0, -5000, 9000);
    EXPECT_EQ(QuadCount(), 1u);
    sprite_.DrawGeneral(0, 0, 0, 16, 16, -25, 120, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 1u);
    // Draw does not take the surface into account, so the position DrawSimple and DrawGeneral just
    // accepted is still culled here.
    sprite_.Draw(0, -25, 120, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 0u);
    g_onSurface = false;
    // The query is asked again at each draw: clearing the flag restores culling with no further
    // call.
    sprite_.DrawSimple(0, -25, 120);
    EXPECT_EQ(QuadCount(), 0u);
}

TEST_F(SpriteDrawTest, StretchedPutsTheFrameCornerOnThePositionWhateverTheOrigin) {
    // A 32 x 32 sprite with origin (16, 16), stretched to 64 x 64 at (100, 100).
    TPageEntry big{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(page_)};
    // The four frames share one local entry, so the draws must happen while big is in scope.
    sprite_.pageEntries.assign(4, &big);
    sprite_.width = sprite_.height = 32;
    sprite_.xOrigin = sprite_.yOrigin = 16;
    sprite_.DrawStretched(0, 100, 100, 64, 64, 0xFFFFFF, 1);
    const auto q = Quads();
    ASSERT_EQ(q.size(), 1u);
    // Takes the extremes over the six vertices, so the check does not depend on their order. The
    // scale is 64 / 32 = 2; had the origin been applied, the left edge would be at 100 - 16 * 2 =
    // 68.
    float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
    for (const SVertexTex& v : q[0]) {
        l = std::fmin(l, v.x), r = std::fmax(r, v.x), t = std::fmin(t, v.y), b = std::fmax(b, v.y);
    }
    EXPECT_FLOAT_EQ(l, 100);
    EXPECT_FLOAT_EQ(t, 100);
    EXPECT_FLOAT_EQ(r, 164);
    EXPECT_FLOAT_EQ(b, 164);
    // Stretching is never culled.
    sprite_.DrawStretched(0, -5000, -5000, 64, 64, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 1u);
}

TEST_F(SpriteDrawTest, StretchedToNoSizeOrFromNoSizeDrawsNothing) {
    // The scale is the wanted size over the sprite's size, so a sprite width or height of 0 would
    // divide by zero. NaN compares false with everything, so a guard written as "w <= 0" would let
    // it through.
    struct Case {
        float w, h;
        int32_t sw, sh;
    } cases[] = {{0, 64, 16, 16}, {64, 0, 16, 16}, {-64, 64, 16, 16}, {64, -1, 16, 16},
                 {std::nanf(""), 64, 16, 16}, {64, 64, 0, 16}, {64, 64, 16, 0}};
    for (const Case& c : cases) {
        sprite_.width = c.sw;
        sprite_.height = c.sh;
        sprite_.DrawStretched(0, 100, 100, c.w, c.h, 0xFFFFFF, 1);
        EXPECT_EQ(QuadCount(), 0u) << c.w << " x " << c.h << " of " << c.sw << " x " << c.sh;
    }
    EXPECT_EQ(Log(), "");
}

// What each bitmap operation hands its drawer, compared with the quad the
// page-entry drawer itself makes from the arguments the operation must pass.
TEST_F(SpriteDrawTest, EachOperationPassesItsArgumentsToThePageEntryDrawer) {
    // Unequal origin values make a swap of x and y visible, which the default (8, 8) would hide.
    sprite_.xOrigin = 5;
    sprite_.yOrigin = 3;
    TPageEntry* e = &entries_[2];
    // The sprite methods take degrees and the page-entry drawers radians. The vertices are
    // compared bit for bit, so the angle has to be computed in float with a constant that gives
    // the same result as the sprite code's.
    const float rad = 30.0f * 3.1415927f / 180.0f;
    // Each pair draws once through the sprite and once directly. DrawSimple subtracts the origin
    // itself: (100 - 5, 90 - 3) = (95, 87). DrawStretched passes origin 0 and turns sizes into
    // scales: 48 / 16 = 3 and 8 / 16 = 0.5.
    struct Case {
        const char* name;
        std::function<void()> viaSprite, direct;
    } cases[] = {
        {"Draw", [&] { sprite_.Draw(2, 100, 90, 2, 1.5f, 30, 0x123456, 0.5f); },
         [&] { GR_TPE_DrawExt(e, 5, 3, 100, 90, 2, 1.5f, rad, 0x123456, 0.5f); }},
        {"DrawSimple", [&] { sprite_.DrawSimple(2, 100, 90); }, [&] { GR_TPE_Draw(e, 95, 87); }},
        {"DrawStretched", [&] { sprite_.DrawStretched(2, 40, 50, 48, 8, 0x00FF00, 0.25f); },
         [&] { GR_TPE_DrawExt(e, 0, 0, 40, 50, 3, 0.5f, 0, 0x00FF00, 0.25f); }},
        {"DrawPart", [&] { sprite_.DrawPart(2, 2, 3, 9, 7, 60, 70, 2, 3, 0xFF, 0.75f); },
         [&] { GR_TPE_DrawPart(e, 2, 3, 9, 7, 60, 70, 2, 3, 0, 0xFF, 0.75f); }},
        {"DrawGeneral",
         [&] { sprite_.DrawGeneral(2, 1, 2, 10, 11, 150, 100, -1, 2, 30, 0x1, 0x2, 0x3, 0x4, 0.5f); },
         [&] { GR_TPE_DrawGeneral(e, 1, 2, 10, 11, 150, 100, -1, 2, rad, 0x1, 0x2, 0x3, 0x4, 0.5f); }},
        {"DrawPos", [&] { sprite_.DrawPos(2, 10, 12, 40, 11, 42, 50, 9, 48, 0xABCDEF, 0.5f); },
         [&] { GR_TPE_DrawPos(e, 10, 12, 40, 11, 42, 50, 9, 48, 0xABCDEF, 0.5f); }},
        {"DrawTiled", [&] { sprite_.DrawTiled(2, 30, 40, 1.5f, 2, 1, 0, 0, 0, 320, 240, 0xFF00FF, 1); },
         [&] { GR_TPE_DrawTiled(e, 5, 3, 30, 40, 1.5f, 2, true, false, 0, 0, 320, 240, 0xFF00FF, 1); }},
    };
    for (const Case& c : cases) {
        // The recording is read between the two draws; otherwise both sets of quads would land in
        // one list.
        c.viaSprite();
        const auto got = Quads();
        c.direct();
        const auto want = Quads();
        // Without this, two draws that both produced nothing would compare as equal.
        ASSERT_FALSE(want.empty()) << c.name;
        ASSERT_EQ(got.size(), want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(std::memcmp(got[i].data(), want[i].data(), 6 * sizeof(SVertexTex)), 0) << c.name << " quad " << i;
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(SpriteDrawTest, ASpriteWithoutPageEntriesDrawsThroughItsTextureIds) {
    std::vector<uint32_t> px(16 * 16, 0xFFFFFFFFu);
    const int32_t a = GR_Texture_CreateFromData(16, 16, px.data(), 16 * 16 * 4);
    const int32_t b = GR_Texture_CreateFromData(16, 16, px.data(), 16 * 16 * 4);
    sprite_.pageEntries.clear();
    sprite_.frameCount = 2;
    sprite_.textures = {a, b};
    // Frame 3 of two wraps to 1, so texture b is expected; the 45 degrees must reach the texture
    // drawer as radians.
    sprite_.Draw(3, 100, 100, 1, 1, 45, 0xFFFFFF, 1);
    const auto got = Quads();
    GR_Texture_DrawExt(b, 8, 8, 100, 100, 1, 1, 45.0f * 3.1415927f / 180.0f, 0xFFFFFF, 1);
    const auto want = Quads();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(want.size(), 1u);
    EXPECT_EQ(std::memcmp(got[0].data(), want[0].data(), 6 * sizeof(SVertexTex)), 0);
    sprite_.DrawSimple(0, 100, 100);
    EXPECT_EQ(QuadCount(), 1u);
    // Without page entries there are no corners to place.
    sprite_.DrawPos(0, 10, 10, 30, 10, 30, 30, 10, 30, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 0u);
    EXPECT_EQ(Log(), "");
    sprite_.textures.clear();
}

TEST_F(SpriteDrawTest, AFreedPageTextureIsReportedOncePerDrawAndDrawingGoesOn) {
    // The entries still name the page after its texture is freed, so the refusal comes from the
    // drawer at draw time.
    GR_Texture_Free(page_);
    ASSERT_FALSE(GR_Texture_Exists(page_));
    sprite_.Draw(0, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    sprite_.DrawSimple(1, 100, 100);
    sprite_.DrawStretched(2, 100, 100, 32, 32, 0xFFFFFF, 1);
    sprite_.DrawPart(3, 0, 0, 8, 8, 100, 100, 1, 1, 0xFFFFFF, 1);
    sprite_.DrawGeneral(0, 0, 0, 8, 8, 100, 100, 1, 1, 0, 0, 0, 0, 0, 1);
    sprite_.DrawPos(1, 10, 10, 30, 10, 30, 30, 10, 30, 0xFFFFFF, 1);
    sprite_.DrawTiled(2, 0, 0, 1, 1, 1, 1, 0, 0, 320, 240, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 0u);
    std::string want;
    // Seven operations, one line each: a refused frame must be reported neither twice nor
    // silently, and it must not stop the next draw.
    for (int i = 0; i < 7; ++i) want += "Error attempting to draw sprite spr_ship\n";
    EXPECT_EQ(Log(), want);
    // A null entry (an entry offset of 0) and a texture id not in use are refused the same way.
    CSprite other;
    other.name = "spr_other";
    other.frameCount = 2;
    other.pageEntries = {nullptr, nullptr};
    other.Draw(0, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    other.pageEntries.clear();
    // DrawSimple asks for frame 1, so the id tried is 77.
    other.textures = {-1, 77};
    other.DrawSimple(1, 100, 100);
    other.textures.clear();
    EXPECT_EQ(QuadCount(), 0u);
    EXPECT_EQ(Log(), want + "Error attempting to draw sprite spr_other\nError attempting to draw sprite spr_other\n");
    // Culled sprites ask nothing of the drawer, so they report nothing.
    sprite_.Draw(0, -500, 100, 1, 1, 0, 0xFFFFFF, 1);
    // The log may not grow: its length is still that of the seven lines for spr_ship plus the two
    // for spr_other.
    EXPECT_EQ(Log().size(), want.size() + 2 * std::strlen("Error attempting to draw sprite spr_other\n"));
}

TEST_F(SpriteDrawTest, SkeletonSpritesAreNeverCulledAndGetThePoseAsGiven) {
    sprite_.pageEntries.clear();
    sprite_.kind = SPRITE_KIND_SKELETON;
    // Frames are still taken modulo the count, and this count is large enough for 123456 to pass
    // unchanged, while -1 wraps to the count less one.
    sprite_.frameCount = SPRITE_SKELETON_FRAMES;
    sprite_.Draw(123456, -5000, 7000, 2, -3, 45, 0x00FF00, 0.5f);
    sprite_.DrawSimple(-1, -5000, 7000);
    ASSERT_EQ(g_skeleton.size(), 2u);
    const SpriteRendererCall& d = g_skeleton[0].call;
    EXPECT_EQ(g_skeleton[0].sprite, &sprite_);
    EXPECT_EQ(d.frame, 123456);
    EXPECT_EQ(d.x, -5000);
    EXPECT_EQ(d.y, 7000);
    EXPECT_EQ(d.xscale, 2);
    EXPECT_EQ(d.yscale, -3);
    EXPECT_EQ(d.angle, 45);  // degrees, untouched
    EXPECT_EQ(d.colour, 0x00FF00);
    EXPECT_EQ(d.alpha, 0.5f);
    // DrawSimple has no scale, angle, colour or alpha arguments, so the renderer receives fixed
    // ones: scale 1, angle 0, colour -1 (every bit set) and alpha 1.
    const SpriteRendererCall& s = g_skeleton[1].call;
    EXPECT_EQ(s.frame, SPRITE_SKELETON_FRAMES - 1);
    EXPECT_EQ(s.xscale, 1);
    EXPECT_EQ(s.yscale, 1);
    EXPECT_EQ(s.angle, 0);
    EXPECT_EQ(s.colour, -1);
    EXPECT_EQ(s.alpha, 1);
    // The other operations draw no skeletons.
    sprite_.DrawStretched(0, 10, 10, 32, 32, 0xFFFFFF, 1);
    sprite_.DrawPart(0, 0, 0, 8, 8, 10, 10, 1, 1, 0xFFFFFF, 1);
    sprite_.DrawGeneral(0, 0, 0, 8, 8, 10, 10, 1, 1, 0, 0, 0, 0, 0, 1);
    sprite_.DrawPos(0, 10, 10, 30, 10, 30, 30, 10, 30, 0xFFFFFF, 1);
    sprite_.DrawTiled(0, 0, 0, 1, 1, 1, 1, 0, 0, 320, 240, 0xFFFFFF, 1);
    // Still the two calls from Draw and DrawSimple, and the refused operations must not fall back
    // to quads, the vector renderer or an error message.
    EXPECT_EQ(g_skeleton.size(), 2u);
    EXPECT_EQ(QuadCount(), 0u);
    EXPECT_TRUE(g_vector.empty());
    EXPECT_EQ(Log(), "");
}

TEST_F(SpriteDrawTest, VectorSpritesGetTheirOriginAndAreCulledLikeBitmaps) {
    sprite_.pageEntries.clear();
    sprite_.kind = SPRITE_KIND_VECTOR;
    // The frame count is still 4, so frames 5, 6 and 7 arrive as 1, 2 and 3.
    sprite_.Draw(5, 100, 90, 2, 3, 30, 0x123456, 0.5f);
    sprite_.Draw(0, -25, 120, 1, 1, 0, 0xFFFFFF, 1);  // culled
    sprite_.DrawSimple(6, 50, 60);
    sprite_.DrawStretched(7, 40, 50, 32, 8, 0xFF, 0.25f);
    sprite_.DrawPart(0, 0, 0, 8, 8, 10, 10, 1, 1, 0xFFFFFF, 1);
    sprite_.DrawGeneral(0, 0, 0, 8, 8, 10, 10, 1, 1, 0, 0, 0, 0, 0, 1);
    sprite_.DrawPos(0, 10, 10, 30, 10, 30, 30, 10, 30, 0xFFFFFF, 1);
    // Three of the seven calls arrive: the second Draw is culled, and the part, general and corner
    // operations do not draw vectors.
    ASSERT_EQ(g_vector.size(), 3u);
    // The angle stays in degrees, unlike on the bitmap path. The stretched call gets origin 0 and
    // scales 32 / 16 = 2 and 8 / 16 = 0.5, so its corner lands on (40, 50).
    const SpriteRendererCall want[3] = {{1, 8, 8, 100, 90, 2, 3, 30, 0x123456, 0.5f},
                                        {2, 8, 8, 50, 60, 1, 1, 0, -1, 1},
                                        {3, 0, 0, 40, 50, 2, 0.5f, 0, 0xFF, 0.25f}};
    for (int i = 0; i < 3; ++i) {
        const SpriteRendererCall& g = g_vector[static_cast<size_t>(i)].call;
        EXPECT_EQ(g.frame, want[i].frame) << i;
        EXPECT_EQ(g.xorig, want[i].xorig) << i;
        EXPECT_EQ(g.yorig, want[i].yorig) << i;
        EXPECT_EQ(g.x, want[i].x) << i;
        EXPECT_EQ(g.y, want[i].y) << i;
        EXPECT_EQ(g.xscale, want[i].xscale) << i;
        EXPECT_EQ(g.yscale, want[i].yscale) << i;
        EXPECT_EQ(g.angle, want[i].angle) << i;
        EXPECT_EQ(g.colour, want[i].colour) << i;
        EXPECT_EQ(g.alpha, want[i].alpha) << i;
    }
    EXPECT_EQ(QuadCount(), 0u);
    EXPECT_EQ(Log(), "");
}

TEST_F(SpriteDrawTest, VectorTilesCoverTheAreaFromTheWrappedFirstTile) {
    sprite_.pageEntries.clear();
    sprite_.kind = SPRITE_KIND_VECTOR;
    sprite_.width = 16;
    sprite_.height = 8;
    sprite_.xOrigin = 4;
    sprite_.yOrigin = 2;
    // Tiles 32 x 8; origin offset (8, -2 + 8); first tile wrap(82, 32) = 18
    // pulled back to -14, wrap(24, 8) = 0; ceil(70 / 32) + 1 = 4 columns and
    // ceil(20 / 8) + 1 = 4 rows. The tile flags are ignored.
    sprite_.DrawTiled(6, 100, 50, 2, -1, 0, 0, 10, 20, 70, 20, 0x00FFFF, 0.5f);
    ASSERT_EQ(g_vector.size(), 16u);
    // First column: origin offset 8 + area left 10 - 14 = 4, then steps of 32. First row: 6 + 20 +
    // 0 = 26, then steps of 8. The mirrored y scale makes tiles extend upwards from their origin,
    // hence the extra 8 in the row offset.
    const float xs[4] = {4, 36, 68, 100}, ys[4] = {26, 34, 42, 50};
    // Tiles come row by row, so n % 4 picks the column and n / 4 the row.
    for (size_t n = 0; n < 16; ++n) {
        const SpriteRendererCall& c = g_vector[n].call;
        EXPECT_EQ(c.x, xs[n % 4]) << n;
        EXPECT_EQ(c.y, ys[n / 4]) << n;
        EXPECT_EQ(c.frame, 2);
        EXPECT_EQ(c.xorig, 4);
        EXPECT_EQ(c.yorig, 2);
        EXPECT_EQ(c.xscale, 2);
        EXPECT_EQ(c.yscale, -1);
        EXPECT_EQ(c.angle, 0);
        EXPECT_EQ(c.colour, 0x00FFFF);
        EXPECT_EQ(c.alpha, 0.5f);
    }
    // Negative first-tile offsets wrap up into the tile: x - left - ox = -3
    // wraps to 29, pulled back to -3; y - top - oy = 0 stays.
    g_vector.clear();
    // Here x - left - ox is 15 - 10 - 8 = -3. The counts are ceil(32 / 32) + 1 = 2 columns and
    // ceil(8 / 8) + 1 = 2 rows.
    sprite_.DrawVectorTiled(0, 15, 22, 2, 1, 10, 20, 32, 8, 0, 1);
    ASSERT_EQ(g_vector.size(), 4u);  // 2 columns, 2 rows
    // The first tile lands on the requested position (15, 22), because that already lies within
    // one tile of the area's start.
    EXPECT_EQ(g_vector[0].call.x, 8 + 10 - 3);
    EXPECT_EQ(g_vector[0].call.y, 2 + 20);
    EXPECT_EQ(g_vector[1].call.x, 8 + 10 - 3 + 32);
    EXPECT_EQ(g_vector[2].call.y, 2 + 20 + 8);
}

TEST_F(SpriteDrawTest, VectorTilesWithoutSizeDrawNothing) {
    sprite_.pageEntries.clear();
    sprite_.kind = SPRITE_KIND_VECTOR;
    // A tile size of zero would divide by zero, and NaN or an infinite area gives no usable tile
    // count. At scale 1e-30 a tile is 1.6e-29 wide, so the count is finite but far too large for
    // an integer or a loop.
    struct Case {
        int32_t w, h;
        float xs, ys, areaW, areaH;
    } cases[] = {{16, 16, 0, 1, 100, 100},  {16, 16, 1, 0, 100, 100},
                 {0, 16, 1, 1, 100, 100},   {16, 0, 1, 1, 100, 100},
                 {16, 16, std::nanf(""), 1, 100, 100}, {16, 16, 1, 1, std::nanf(""), 100},
                 {16, 16, 1, 1, INFINITY, 100}, {16, 16, 1e-30f, 1, 100, 100}};
    for (const Case& c : cases) {
        sprite_.width = c.w;
        sprite_.height = c.h;
        sprite_.DrawVectorTiled(0, 0, 0, c.xs, c.ys, 0, 0, c.areaW, c.areaH, 0xFFFFFF, 1);
        EXPECT_TRUE(g_vector.empty()) << c.w << "x" << c.h << " scale " << c.xs << "," << c.ys;
        // Keeps one failing case from making the following ones fail too.
        g_vector.clear();
    }
}

TEST_F(SpriteDrawTest, WithoutRenderersVectorAndSkeletonSpritesDrawNothing) {
    // A null renderer must be checked for before the call, and its absence is not an error:
    // nothing is logged. The frame count stays 4, so the draws are not stopped earlier for lack of
    // frames.
    Sprite_SetVectorRenderer(nullptr);
    Sprite_SetSkeletonRenderer(nullptr);
    sprite_.pageEntries.clear();
    sprite_.kind = SPRITE_KIND_VECTOR;
    sprite_.Draw(0, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    sprite_.DrawTiled(0, 0, 0, 1, 1, 1, 1, 0, 0, 320, 240, 0xFFFFFF, 1);
    sprite_.kind = SPRITE_KIND_SKELETON;
    sprite_.Draw(0, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(QuadCount(), 0u);
    EXPECT_EQ(Log(), "");
}

}  // namespace
