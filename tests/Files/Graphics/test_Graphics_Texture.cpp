// The texture table, page-entry handles, the chunk loaders and the textured
// quad drawers, read from the draws the recording device keeps.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Console.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "GraphicsFixture.h"

namespace {

// Checks the texture code by what reaches the device: a test draws, the batch is flushed, and the
// recorded calls are turned into Draw values whose corners, texture coordinates and colours are
// compared with hand-worked numbers. Most tests wrap empty device records, so a texture is little
// more than an id and a size. The chunk tests build an asset block in memory, load it, and then
// look at the entries or damage the bytes. The texture table, entry registry, recording and hooks
// are global, so the fixture resets them around every test.
struct Draw {
    uint32_t type = 0;
    uint64_t texture = 0;
    std::vector<SVertexTex> v;
};

// Global because the report sink is a plain function with no context argument. SetUp empties it,
// and Sink appends, so several reports would run together.
std::string g_errors;
void Sink(const char* text, bool) { g_errors += text; }

class TextureTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        g_errors.clear();
        Boot(320, 240);
        Start_Frame();
        Forget();
        GR_Texture_SetCornerIdMode(false);
        GR_Draw_ResetColourAndAlpha();
        GR_3D_SetDepth(0);
        // Comes last so that calls made by the boot, the frame start and the resets above don't
        // show up as a test's draws.
        Graphics_ClearRecording();
    }
    void TearDown() override {
        // The sink, the primitive hooks and the corner mode outlive a test, so they are put back
        // here even when an ASSERT cut the test short.
        Error_SetReportSink(nullptr);
        GR_Draw_SetPrimitiveTextures(GR_PrimitiveTextures{});
        GR_Texture_SetCornerIdMode(false);
        Forget();
        GR_Batch_Reset();
        GraphicsTest::TearDown();
    }
    // The table forgets its slots without releasing records: wrapped ones
    // are the test's own; a test frees the device textures it made.
    static void Forget() {
        GR_Texture_ResetTable();
        GR_TPE_ClearRegistry();
    }
    static std::vector<Draw> Take() {
        // Quads wait in a batch until it is flushed; without this the recording would miss the
        // latest ones.
        GraphicsFlush();
        std::vector<Draw> out;
        for (const GraphicsCall& c : Graphics_Recording()) {
            if (c.kind != GraphicsCall::kDraw) continue;
            Draw d{c.a, c.texture, {}};
            // The loop below steps by sizeof(SVertexTex), so a draw with another vertex size would
            // be misread.
            EXPECT_EQ(c.stride, 24u);
            for (size_t at = 0; at + sizeof(SVertexTex) <= c.bytes.size(); at += sizeof(SVertexTex)) {
                SVertexTex v;
                // Copied out because a byte buffer promises no alignment for the vertex type.
                std::memcpy(&v, c.bytes.data() + at, sizeof v);
                d.v.push_back(v);
            }
            out.push_back(std::move(d));
        }
        // Makes successive calls independent: each returns what was drawn since the one before.
        Graphics_ClearRecording();
        return out;
    }
    // One draw's vertices; fails the test unless exactly one draw happened.
    static std::vector<SVertexTex> One() {
        std::vector<Draw> d = Take();
        EXPECT_EQ(d.size(), 1u);
        // An empty result lets the caller's own size check stop the test before it indexes a
        // vertex.
        return d.empty() ? std::vector<SVertexTex>{} : d[0].v;
    }
    // A texture id over a record of this module's own (no device objects);
    // the record's size is what the table reads back.
    int32_t Page(int32_t w, int32_t h) {
        // The table keeps the record's raw address. Holding each record through a pointer keeps
        // that address fixed while the vector grows.
        dev_.push_back(std::make_unique<DeviceTexture>());
        return GR_Texture_Wrap(dev_.back().get(), w, h);
    }
    // Destroyed after TearDown has run, so the table forgets the records before they go.
    std::vector<std::unique_ptr<DeviceTexture>> dev_;
};

TEST_F(TextureTest, FreedIdsAreHandedOutAgainLowestFirstAndLiveIdsStay) {
    // Slots without device textures, so freeing releases nothing of ours.
    ASSERT_EQ(GR_Texture_Wrap(nullptr, 4, 4), 0);
    ASSERT_EQ(GR_Texture_Wrap(nullptr, 4, 4), 1);
    DeviceTexture c;
    ASSERT_EQ(GR_Texture_Wrap(&c, 4, 4), 2);
    // Kept to show that later wraps and frees don't move a live slot; its address is compared
    // below.
    const TextureSlot* live = GR_Texture_GetSlot(2);
    GR_Texture_Free(1);
    // Freed as 1 then 0 but handed out as 0 then 1, so reuse follows the number and not the order
    // of freeing.
    GR_Texture_Free(0);
    EXPECT_FALSE(GR_Texture_Exists(0));
    EXPECT_FALSE(GR_Texture_Exists(1));
    EXPECT_EQ(GR_Texture_Wrap(nullptr, 4, 4), 0);
    EXPECT_EQ(GR_Texture_Wrap(nullptr, 4, 4), 1);
    // Both holes are filled by now, so the table grows to a fourth slot.
    EXPECT_EQ(GR_Texture_Wrap(nullptr, 4, 4), 3);
    EXPECT_EQ(GR_Texture_GetSlot(2), live);
    EXPECT_EQ(GR_Texture_GetDeviceTexture(2), &c);
    EXPECT_EQ(GR_Texture_Count(), 4);
}

TEST_F(TextureTest, VertexColourPacksRedBlueExchangedWithAClampedTruncatedAlpha) {
    // The colour holds blue highest and the vertex holds red highest: 0x563412 becomes 0x123456.
    // Alpha is cut, not rounded: 0.5 * 255 = 127.5 gives 0x7F, and 0.999 * 255 = 254.7 gives 0xFE.
    // Values outside 0 to 1 are clamped first.
    struct Case {
        int32_t colour;
        float alpha;
        uint32_t expected;
    } cases[] = {
        {0x0000FF, 0.5f, 0x7FFF0000u},  {0xFF0000, 1.2f, 0xFF0000FFu}, {0x00FF00, -0.1f, 0x0000FF00u},
        {0x563412, 1.0f, 0xFF123456u},  {0x563412, 0.999f, 0xFE123456u},
        {static_cast<int32_t>(0xAB000000u) | 0x10, 0.0f, 0x00100000u},  // high byte ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(Colour_ToVertexColour(c.colour, c.alpha), c.expected) << std::hex << c.colour << " " << c.alpha;
    // C++ leaves the conversion of NaN to an integer undefined, so a fixed result of 0 is required
    // here.
    EXPECT_EQ(Colour_ToVertexColour(0xFFFFFF, std::nanf("")) >> 24, 0u);
}

TEST_F(TextureTest, WidthIsTheCoveredPartOfThePaddedTextureAndOneWhenAbsent) {
    EXPECT_EQ(GR_Texture_GetWidth(-1), 1.0f);
    EXPECT_EQ(GR_Texture_GetHeight(57), 1.0f);
    std::vector<uint32_t> pixels(100 * 50, 0xFF00FF00u);
    const int32_t id = GR_Texture_CreateFromData(100, 50, pixels.data(), 100 * 50 * 4);
    ASSERT_TRUE(GR_Texture_Exists(id));
    // Sides are padded to a power of two: 100 / 128 = 0.78125, and 50 / 64 is the same fraction.
    EXPECT_FLOAT_EQ(GR_Texture_GetWidth(id), 0.78125f);
    EXPECT_FLOAT_EQ(GR_Texture_GetHeight(id), 50.0f / 64.0f);
    const int32_t blank = GR_Texture_Create(100, 50, false);
    EXPECT_FLOAT_EQ(GR_Texture_GetWidth(blank), 0.78125f);
    GR_Texture_Free(blank);
    GR_Texture_Free(id);
    // A freed id answers like one that never existed.
    EXPECT_EQ(GR_Texture_GetWidth(blank), 1.0f);
}

TEST_F(TextureTest, ScriptValuesResolveThroughTheTableAndTheEntryRegistryOnly) {
    const int32_t a = Page(16, 16), b = Page(16, 16);
    TPageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(b)};
    const int64_t h = GR_TPE_Register(&entry);
    // Registering the same entry twice gives one handle, not two.
    EXPECT_EQ(GR_TPE_Register(&entry), h);
    EXPECT_GE(h, kPageEntryHandleBase);
    TPageEntry* got = nullptr;
    EXPECT_EQ(GR_Texture_Resolve(a), a);
    EXPECT_EQ(GR_Texture_Resolve(h, &got), b);
    EXPECT_EQ(got, &entry);
    // Covers negatives, ids past the two live ones, the next handle not yet given out, and the
    // entry's bare address, which must not pass for a handle.
    const int64_t stray[] = {-1, -2, 2, 5, h + 1, reinterpret_cast<intptr_t>(&entry), INT64_MIN};
    for (int64_t v : stray) {
        EXPECT_EQ(GR_Texture_Resolve(v, &got), -1) << v;
        // The out pointer still held the entry from the call above, so this proves that a refusal
        // clears it.
        EXPECT_EQ(got, nullptr);
    }
    // Empties the table but leaves the registry: the handle still finds its entry, whose page
    // number no longer names a live texture.
    GR_Texture_ResetTable();
    EXPECT_EQ(GR_Texture_Resolve(h), -1);  // its page is gone
}

TEST_F(TextureTest, SpriteDrawQuadCornersTextureRectangleAndOrder) {
    const int32_t id = Page(64, 32);
    // In order: position on the page (8, 4), stored size 16 by 8, offset inside the frame (2, 3),
    // drawn size 16 by 8, whole frame 20 by 12, page. The origin passed below is measured in the
    // frame, which is why the offset enters the sum.
    TPageEntry e{8, 4, 16, 8, 2, 3, 16, 8, 20, 12, static_cast<int16_t>(id)};
    ASSERT_TRUE(GR_TPE_DrawExt(&e, 5, 6, 100, 50, 2, 3, 0, 0x0000FF, 0.5f));
    const std::vector<SVertexTex> v = One();
    // Two triangles without an index buffer: top-left, top-right, bottom-right, then bottom-right,
    // bottom-left, top-left.
    ASSERT_EQ(v.size(), 6u);
    // left = (2 - 5) * 2, top = (3 - 6) * 3, 16 * 2 by 8 * 3.
    const float L = 94, T = 41, R = 126, B = 65;
    // The coordinates come from the stored rectangle over the page size: 8 to 8 + 16 of 64 across,
    // 4 to 4 + 8 of 32 down.
    const float exp[6][4] = {{L, T, 8 / 64.f, 4 / 32.f}, {R, T, 24 / 64.f, 4 / 32.f}, {R, B, 24 / 64.f, 12 / 32.f},
                             {R, B, 24 / 64.f, 12 / 32.f}, {L, B, 8 / 64.f, 12 / 32.f}, {L, T, 8 / 64.f, 4 / 32.f}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, exp[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, exp[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, exp[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, exp[i][3]) << i;
        EXPECT_EQ(v[i].colour, 0x7FFF0000u);
    }
}

TEST_F(TextureTest, ZeroTargetSizeDrawsOnePixelAndIsWrittenBack) {
    const int32_t id = Page(32, 32);
    // The seventh value, the drawn width, is 0 while the stored width is 4.
    TPageEntry e{0, 0, 4, 4, 0, 0, 0, 4, 4, 4, static_cast<int16_t>(id)};
    ASSERT_TRUE(GR_TPE_Draw(&e, 10, 10));
    const std::vector<SVertexTex> v = One();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 1.0f);
    // The draw changes the caller's entry, so later draws see a width of 1; the height was not
    // zero and stays.
    EXPECT_EQ(e.cropWidth, 1);
    EXPECT_EQ(e.cropHeight, 4);
}

TEST_F(TextureTest, ZeroSizedSlotDrawsEightByEightAndKeepsIt) {
    // A slot of no size would have no usable texel scale, so the first draw gives it 8 by 8. From
    // (5, 5) the far corner is then (13, 13), and the scale is 1 / 8 = 0.125.
    const int32_t id = Page(0, 0);
    ASSERT_TRUE(GR_Texture_DrawExt(id, 0, 0, 5, 5, 1, 1, 0, 0xFFFFFF, 1));
    const std::vector<SVertexTex> v = One();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[2].x, 13);
    EXPECT_FLOAT_EQ(v[2].y, 13);
    EXPECT_FLOAT_EQ(v[2].u, 1.0f);
    const TextureSlot* s = GR_Texture_GetSlot(id);
    EXPECT_EQ(s->width, 8);
    EXPECT_EQ(s->height, 8);
    EXPECT_EQ(s->uScale, 0.125f);
    EXPECT_EQ(s->vScale, 0.125f);
}

TEST_F(TextureTest, SmallAnglesAreDrawnUnrotatedBelowEachDrawersThreshold) {
    const int32_t id = Page(32, 32);
    TPageEntry e{0, 0, 10, 10, 0, 0, 10, 10, 10, 10, static_cast<int16_t>(id)};
    // Angles are in radians. Each drawer gets one value on either side of its own cut-off: between
    // 0.0005 and 0.002 for the plain one, between 0.005 and 0.02 for the general one.
    struct Case {
        bool general;
        float angle;
        bool rotated;
    } cases[] = {{false, 0.0005f, false}, {false, 0.002f, true}, {true, 0.005f, false}, {true, 0.02f, true}};
    for (const Case& c : cases) {
        if (c.general) {
            ASSERT_TRUE(GR_TPE_DrawGeneral(&e, 0, 0, 10, 10, 50, 50, 1, 1, c.angle, 0, 0, 0, 0, 1));
        } else {
            ASSERT_TRUE(GR_TPE_DrawExt(&e, 0, 0, 50, 50, 1, 1, c.angle, 0, 1));
        }
        const std::vector<SVertexTex> v = One();
        ASSERT_EQ(v.size(), 6u);
        // TR: (10, 0) locally; rotated it is (50 + 10 cos a, 50 - 10 sin a).
        const float ex = c.rotated ? 50 + 10 * std::cos(c.angle) : 60;
        // Y grows downwards, so a positive angle lifts the right-hand corner. At 0.002 the lift is
        // 10 * sin a = 0.02 pixels, enough for the comparison to tell the cases apart.
        const float ey = c.rotated ? 50 - 10 * std::sin(c.angle) : 50;
        EXPECT_FLOAT_EQ(v[1].x, ex) << c.angle;
        EXPECT_FLOAT_EQ(v[1].y, ey) << c.angle;
    }
}

TEST_F(TextureTest, PartLeftOfTheCropMovesTheQuadByTheTruncatedScaledAmount) {
    const int32_t id = Page(64, 64);
    // Stored rectangle starts 4 pixels into the image.
    TPageEntry e{10, 20, 12, 12, 4, 0, 12, 12, 20, 12, static_cast<int16_t>(id)};
    // Asks for columns 0 to 10 of a 20 wide frame, of which 0 to 3 were cropped away. 4 * 1.3 =
    // 5.2 would put the edge at 105.2, but the shift is cut to whole pixels.
    ASSERT_TRUE(GR_TPE_DrawPart(&e, 0, 0, 10, 12, 100, 100, 1.3f, 1, 0, 0xFFFFFF, 1));
    std::vector<SVertexTex> v = One();
    ASSERT_EQ(v.size(), 6u);
    // Moved by trunc(4 * 1.3) = 5; 10 - 4 = 6 pixels left, 6 * 1.3 wide.
    EXPECT_FLOAT_EQ(v[0].x, 105);
    // Only the shift is truncated; the width keeps its fraction, 6 * 1.3 = 7.8.
    EXPECT_FLOAT_EQ(v[1].x, 105 + 6 * 1.3f);
    EXPECT_FLOAT_EQ(v[0].u, 10 / 64.f);
    EXPECT_FLOAT_EQ(v[1].u, 16 / 64.f);
    // Emission order TL, TR, BL, TR, BR, BL.
    EXPECT_FLOAT_EQ(v[2].x, v[0].x);
    EXPECT_FLOAT_EQ(v[2].y, 112);
    EXPECT_FLOAT_EQ(v[3].x, v[1].x);
    EXPECT_FLOAT_EQ(v[4].y, 112);
    // A part that lies wholly in the cropped-away margin draws nothing.
    EXPECT_FALSE(GR_TPE_DrawPart(&e, 0, 0, 4, 12, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_TPE_DrawGeneral(&e, 0, 0, 3, 12, 100, 100, 1, 1, 0, 0, 0, 0, 0, 1));
    // Confirms that a false return leaves no stray vertices in the batch.
    EXPECT_TRUE(Take().empty());
}

TEST_F(TextureTest, TiledEntryRefusesTinyScalesAndDrawsOnceWithoutTiling) {
    const int32_t id = Page(32, 32);
    TPageEntry e{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(id)};
    EXPECT_FALSE(GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 0.00005f, 1, true, true, 0, 0, 0, 0, 0, 1));
    // The vertical scale is refused even though tiling runs only across.
    EXPECT_FALSE(GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 1, 0.00005f, true, false, 0, 0, 0, 0, 0, 1));
    EXPECT_TRUE(Take().empty());
    ASSERT_TRUE(GR_TPE_DrawTiled(&e, 0, 0, 3, 4, 1, 1, false, false, 0, 0, 0, 0, 0, 1));
    const std::vector<SVertexTex> v = One();
    EXPECT_EQ(v.size(), 6u);
    // An entry whose frame is empty has no tile step: nothing, false.
    TPageEntry flat{0, 0, 8, 8, 0, 0, 8, 8, 0, 8, static_cast<int16_t>(id)};
    // The ninth value, the frame width, sets the tile step, so it is 0 here although the drawn
    // width is still 8.
    EXPECT_FALSE(GR_TPE_DrawTiled(&flat, 0, 0, 0, 0, 1, 1, true, false, 0, 0, 0, 0, 0, 1));
    EXPECT_TRUE(Take().empty());
}

TEST_F(TextureTest, TiledEntryCoversTheViewAndSplitsWideRowsOverReservations) {
    GR_ComputeVisibleRect(0, 0, 320, 240, 0);
    // The expected counts use the rectangle as it is read back, since that is what the drawer has
    // to cover.
    const GR_Rect view = GR_GetVisibleRect();
    const int32_t id = Page(32, 32);
    TPageEntry e{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(id)};
    ASSERT_TRUE(GR_TPE_DrawTiled(&e, 0, 0, 3, 0, 1, 1, true, true, 0, 0, 0, 0, 0, 1));
    size_t vertices = 0;
    float minX = 1e9f;
    for (const Draw& d : Take()) {
        // Vertices are summed over the draws because one tiling may be split into several.
        vertices += d.v.size();
        for (const SVertexTex& v : d.v) minX = std::min(minX, v.x);
    }
    // For a view 320 by 240: (320 + 7) / 8 + 2 gives 42 columns and (240 + 7) / 8 + 2 gives 32
    // rows, so 42 * 32 * 6 = 8064 vertices.
    const int64_t cols = static_cast<int64_t>(((view.right - view.left) + 7.0f) / 8 + 2);
    const int64_t rows = static_cast<int64_t>(((view.bottom - view.top) + 7.0f) / 8 + 2);
    EXPECT_EQ(vertices, static_cast<size_t>(cols * rows * 6));
    // With the left edge at 0 the first column is at 3 - 8 = -5, one step before the position, so
    // the strip from 0 to 3 is covered.
    EXPECT_FLOAT_EQ(minX, view.left + std::fmod(3.0f - view.left, 8.0f) - 8);
    // A step of 0.01 pixels: some 32,000 columns in one row, more than one
    // batch holds; every column is still drawn.
    ASSERT_TRUE(GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 0.00125f, 1, true, false, 0, 0, 0, 0, 0, 1));
    const float sw = 8 * 0.00125f;
    const int64_t wide = static_cast<int64_t>(((view.right - view.left + (sw - 1)) / sw + 2) * sw / sw);
    // 10922 quads of six vertices are 65532, the last whole quad below 65536. The row must be
    // longer than that or the split would go untested.
    ASSERT_GT(wide, 10922);
    size_t total = 0;
    for (const Draw& d : Take()) {
        EXPECT_LE(d.v.size(), 65536u);
        total += d.v.size();
    }
    EXPECT_EQ(total, static_cast<size_t>(wide * 6));
}

TEST_F(TextureTest, WholeTextureTilingStartsAtTheGridLineAtOrBeforeTheArea) {
    const int32_t id = Page(32, 32);
    ASSERT_TRUE(GR_Texture_DrawTiled(id, 0, 0, -10, 0, 1, 1, true, false, 0, 0, 64, 32, 0xFFFFFF, 1));
    std::vector<Draw> d = Take();
    ASSERT_FALSE(d.empty());
    ASSERT_EQ(d[0].type, static_cast<uint32_t>(PR_TRIANGLEFAN));
    ASSERT_EQ(d[0].v.size(), 4u);
    EXPECT_FLOAT_EQ(d[0].v[0].x, -10);
    size_t fans = 0;
    // Four vertices make one fan, so this counts tiles whether or not fans share a draw.
    for (const Draw& x : d) fans += x.v.size() / 4;
    EXPECT_EQ(fans, 3u);  // columns -10, 22, 54
    // A tile would be 32 * 0.01 = 0.32 wide. This tiler refuses that, whereas the entry tiler
    // above accepts a step of 0.01.
    EXPECT_FALSE(GR_Texture_DrawTiled(id, 0, 0, 0, 0, 0.01f, 1, true, false, 0, 0, 64, 32, 0, 1));
}

// Both tilers on odd input: a frame always ends. Non-finite positions and
// scales draw nothing; a far area or a huge position costs no more than a
// near one; tiles smaller than a pixel of the target (more tiles than the
// viewport has pixels) are skipped, and the first skip is noted.
TEST_F(TextureTest, TiledDrawersBoundTheirTilesAndRefuseNonFiniteInput) {
    const int32_t id = Page(32, 32);
    TPageEntry e{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(id)};
    // The cap on tiles is taken from the viewport, here 320 * 240 = 76800 pixels, so the viewport
    // must be known.
    GR_SetViewport(0, 0, 320, 240);
    GR_ComputeVisibleRect(0, 0, 320, 240, 0);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Refused {
        const char* name;
        float x, y, xscale, yscale;
    };
    // Each row spoils one argument and keeps the rest valid, so a refusal can be put down to that
    // argument.
    const Refused refused[] = {{"NaN x", nan, 0, 1, 1},
                               {"infinite y", 0, -inf, 1, 1},
                               {"NaN x scale", 0, 0, nan, 1},
                               {"infinite y scale", 0, 0, 1, inf}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(GR_TPE_DrawTiled(&e, 0, 0, r.x, r.y, r.xscale, r.yscale, true, true, 0, 0, 0, 0, 0, 1));
        EXPECT_FALSE(GR_Texture_DrawTiled(id, 0, 0, r.x, r.y, r.xscale, r.yscale, true, true, 0, 0, 320, 240, 0, 1));
        EXPECT_TRUE(Take().empty());
    }
    // The whole-texture tiler over a far view from a position at 0, and from a
    // huge position: the same 11 x 8 tiles of 32 the view needs, from the
    // grid line before it.
    GR_ComputeVisibleRect(1e9f, 0, 320, 240, 0);
    GR_MarkMatrixChanged();
    // The first tile has to be computed, not walked to. From 0 it is 1e9 / 32, about 31 million
    // steps away, and at 3e37 adding 32 does not change a float at all, so a walk would never end.
    for (float x : {0.0f, 3e37f}) {
        SCOPED_TRACE(x);
        ASSERT_TRUE(GR_Texture_DrawTiled(id, 0, 0, x, 0, 1, 1, true, true, 0, 0, 2e9f, 240, 0xFFFFFF, 1));
        const std::vector<Draw> d = Take();
        size_t fans = 0;
        for (const Draw& f : d) fans += f.v.size() / 4;
        // 320 / 32 + 1 = 11 columns, and 240 / 32 = 7.5 rounds up to 8 rows.
        EXPECT_EQ(fans, 11u * 8u);
        ASSERT_FALSE(d.empty());
        EXPECT_LE(d[0].v[0].x, 1e9f);
        // Floats near 1e9 lie 64 apart, so 1e9f - 33 becomes 1e9 - 64. Together with the line
        // above, this accepts exactly 1e9.
        EXPECT_GT(d[0].v[0].x, 1e9f - 33);
    }
    // A room 2e9 wide in a 320 x 240 viewport: some 2.5e8 tiles, none of them
    // a pixel wide.
    GR_ComputeVisibleRect(0, 0, 2e9f, 240, 0);
    GR_MarkMatrixChanged();
    // Static because the sink is a lambda without captures, which can't reach an ordinary local.
    static std::string log;
    Console_SetDebugSink([](const char* text) { log += text; });
    // An 8 wide tile covers 8 * 320 / 2e9 pixels, about a millionth of one.
    EXPECT_FALSE(GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0, 1));
    EXPECT_FALSE(GR_Texture_DrawTiled(id, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 2e9f, 240, 0, 1));
    // Removed before the checks, since a failed ASSERT would return with the sink still set.
    Console_SetDebugSink(nullptr);
    EXPECT_TRUE(Take().empty());
    const size_t at = log.find("Tiled drawing skipped");
    ASSERT_NE(at, std::string::npos) << log;
    // Two calls were skipped above but one message is allowed, so a scene that repeats the call
    // each frame can't flood the log.
    EXPECT_EQ(log.find("Tiled drawing skipped", at + 1), std::string::npos) << log;
}

TEST_F(TextureTest, CornerIdsMarkRedAndBlueLowBits) {
    const int32_t id = Page(32, 32);
    TPageEntry e{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(id)};
    GR_Texture_SetCornerIdMode(true);
    // White has both marker bits set, so a corner whose bits must be 0 shows that the drawer
    // clears bits as well as setting them.
    ASSERT_TRUE(GR_TPE_DrawExt(&e, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    std::vector<SVertexTex> v = One();
    ASSERT_EQ(v.size(), 6u);
    // The id is two bits: the low bit of red counts 2, the low bit of blue counts 1.
    auto id_of = [](const SVertexTex& x) { return int((x.colour >> 16) & 1) * 2 + int(x.colour & 1); };
    const int standard[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(id_of(v[i]), standard[i]) << i;
    EXPECT_EQ(v[4].colour & 0x00010001u, 0x00010001u);  // bottom-left: both bits
    EXPECT_EQ(v[0].colour & 0x00010001u, 0u);
    // The part drawer numbers its own order TL, TR, BL, TR, BR, BL.
    ASSERT_TRUE(GR_TPE_DrawPart(&e, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    v = One();
    // The ids follow the place in the order, not the corner: top-right has 1 in the first triangle
    // and 2 in the second.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(id_of(v[i]), standard[i]) << i;
    // The tiled drawer: BL 0, TL 1, TR 2, BR 3 in the order BL, TL, TR, TR, BR, BL.
    GR_ComputeVisibleRect(0, 0, 8, 8, 0);
    ASSERT_TRUE(GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    // Several tiles may be drawn for this view; the first six vertices of the first draw are
    // enough.
    v = Take()[0].v;
    const int tiled[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(id_of(v[i]), tiled[i]) << i;
    // Off: the colour is unchanged.
    GR_Texture_SetCornerIdMode(false);
    ASSERT_TRUE(GR_TPE_DrawExt(&e, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    for (const SVertexTex& x : One()) EXPECT_EQ(x.colour, 0xFFFFFFFFu);
}

TEST_F(TextureTest, FreeingATextureDrawsTheBatchThatUsesItFirst) {
    // Releasing a device texture calls this hook, which gives the batch its chance to draw before
    // the texture goes.
    GR_D3D_AddTextureForget(GR_Texture_ForgetInBatch);
    std::vector<uint32_t> pixels(8 * 8, 0xFFFFFFFFu);
    const int32_t id = GR_Texture_CreateFromData(8, 8, pixels.data(), 8 * 8 * 4);
    ASSERT_NE(GR_Texture_GetDeviceTexture(id), nullptr);
    // Drops the calls made while creating the texture, so the positions found below concern the
    // draw and the release.
    Graphics_ClearRecording();
    ASSERT_TRUE(GR_Texture_Draw(id, 0, 0));
    GR_Texture_Free(id);
    // Flushes once more on purpose: quads left in the batch after the free would appear here as a
    // second draw.
    GraphicsFlush();
    // Taken off before the ASSERTs, so a failure can't leave it registered for later tests.
    GR_D3D_RemoveTextureForget(GR_Texture_ForgetInBatch);
    int draw = -1, release = -1, i = 0;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind == GraphicsCall::kDraw && draw < 0) draw = i;
        if (c.kind == GraphicsCall::kReleaseTexture && release < 0) release = i;
        ++i;
    }
    ASSERT_GE(draw, 0);
    ASSERT_GE(release, 0);
    EXPECT_LT(draw, release);
    EXPECT_EQ(Take().size(), 1u);  // drawn once, not again after the release
}

TEST_F(TextureTest, AbsentTexturesDrawNothing) {
    // The last value names page 7, and the table is empty at this point.
    TPageEntry gone{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 7};
    EXPECT_FALSE(GR_TPE_Draw(&gone, 0, 0));
    EXPECT_FALSE(GR_TPE_DrawExt(nullptr, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_FALSE(GR_Texture_Draw(3, 0, 0));
    EXPECT_FALSE(GR_Texture_DrawPart(-1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_TRUE(Take().empty());
}

TEST_F(TextureTest, TexturedPrimitiveMapsUVThroughTheEntryAndRefusesUnknownValues) {
    Error_SetReportSink(Sink);
    GR_Draw_SetPrimitiveTextures(GR_Texture_PrimitiveTextures());
    const int32_t id = Page(64, 32);
    TPageEntry e{16, 8, 32, 16, 0, 0, 32, 16, 32, 16, static_cast<int16_t>(id)};
    const int64_t h = GR_TPE_Register(&e);
    // The handle picks a part of the page, so 0 to 1 spans that part and not the whole texture: u
    // = 1 gives (16 + 32) / 64 = 48 / 64, and v = 1 gives (8 + 16) / 32 = 24 / 32.
    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, h);
    GR_Draw_VertexTexture(0, 0, 0, 0);
    GR_Draw_VertexTexture(10, 0, 1, 0);
    GR_Draw_VertexTexture(10, 10, 0.5f, 1);
    GR_Draw_PrimitiveEnd();
    std::vector<Draw> d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].texture, reinterpret_cast<uintptr_t>(GR_Texture_GetDeviceTexture(id)));
    ASSERT_EQ(d[0].v.size(), 3u);
    EXPECT_FLOAT_EQ(d[0].v[0].u, 16 / 64.f);
    EXPECT_FLOAT_EQ(d[0].v[0].v, 8 / 32.f);
    EXPECT_FLOAT_EQ(d[0].v[1].u, 48 / 64.f);
    EXPECT_FLOAT_EQ(d[0].v[2].u, 32 / 64.f);
    EXPECT_FLOAT_EQ(d[0].v[2].v, 24 / 32.f);
    EXPECT_TRUE(g_errors.empty()) << g_errors;
    // Neither a live id nor a registered handle, so it is reported through the error sink.
    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, 0x7654321);
    EXPECT_EQ(g_errors, "Illegal texture supplied.");
    g_errors.clear();
    GR_Draw_PrimitiveBegin(PR_TRIANGLELIST, id);  // a live id is fine
    EXPECT_TRUE(g_errors.empty());
}

// ---- chunks

class TextureChunkTest : public TextureTest {
  protected:
    // Builds a whole block in memory. Odd pages get flag 1, and each image is eight stub bytes,
    // enough because the tests' page creator never decodes them.
    std::vector<uint8_t> Block(int pages, std::vector<assetwriter::TexturePageEntry> entries) {
        assetwriter::AssetWriter w;
        for (int i = 0; i < pages; ++i)
            w.AddTexture({.flags = uint32_t(i & 1), .png = {0x89, 'P', 'N', 'G', uint8_t(i), 0, 0, 0}});
        for (auto& e : entries) w.AddTexturePageEntry(e);
        return w.Build();
    }
    static AssetChunk Chunk(const AssetBlock& b, const char* tag) {
        // Skips the block's own 8 byte header. Each chunk is then a 4 byte tag, a 4 byte length
        // and a body, so the next one starts 8 + length further on.
        uint32_t pos = 8;
        while (pos + 8 <= b.size) {
            uint32_t len;
            std::memcpy(&len, b.base + pos + 4, 4);
            if (std::memcmp(b.base + pos, tag, 4) == 0) return AssetChunk{&b, pos + 8, len};
            pos += 8 + len;
        }
        // A missing tag gives a chunk of length 0 and not a failure.
        return AssetChunk{&b, 0, 0};
    }
};

std::vector<std::pair<uint32_t, bool>> g_made;
int32_t Creator(const uint8_t*, uint32_t length, bool flag) {
    g_made.emplace_back(length, flag);
    // The first id is 5 and the second 6, so a page index left unconverted can't be mistaken for a
    // texture id.
    return static_cast<int32_t>(g_made.size()) + 4;
}

TEST_F(TextureChunkTest, PagesAreMadeAndEntriesRewrittenInPlaceToTheirIds) {
    std::vector<uint8_t> bytes = Block(2, {{.x = 1, .width = 8, .page = 1}, {.width = 8, .page = 0}, {.page = 9}});
    AssetBlock b{bytes.data(), static_cast<uint32_t>(bytes.size())};
    g_made.clear();
    GR_Texture_SetPageCreator(Creator);
    // The entries must be registered before TXTR_Load, because that call goes through them and
    // turns page indices into texture ids: 1 to 6, 0 to 5, and the unknown 9 to -1.
    ASSERT_TRUE(TPAG_Load(Chunk(b, "TPAG")));
    EXPECT_EQ(GR_TPE_RegisteredCount(), 3);
    ASSERT_TRUE(TXTR_Load(Chunk(b, "TXTR")));
    GR_Texture_SetPageCreator(nullptr);
    ASSERT_EQ(g_made.size(), 2u);
    EXPECT_FALSE(g_made[0].second);
    EXPECT_TRUE(g_made[1].second);
    EXPECT_EQ(GR_Texture_PageId(0), 5);
    EXPECT_EQ(GR_Texture_PageId(1), 6);
    TPageEntry* e0 = GR_TPE_FromHandle(kPageEntryHandleBase);
    ASSERT_NE(e0, nullptr);
    EXPECT_EQ(e0->x, 1);
    EXPECT_EQ(e0->page, 6);
    EXPECT_EQ(GR_TPE_FromHandle(kPageEntryHandleBase + 1)->page, 5);
    EXPECT_EQ(GR_TPE_FromHandle(kPageEntryHandleBase + 2)->page, -1);  // no such page
    // The entries are the block's own bytes.
    EXPECT_GE(reinterpret_cast<uint8_t*>(e0), bytes.data());
    // The handles point into this buffer, so the block has to outlive their use.
    EXPECT_LT(reinterpret_cast<uint8_t*>(e0), bytes.data() + bytes.size());
}

TEST_F(TextureChunkTest, DamagedChunksFailBeforeAnyTextureIsMade) {
    std::vector<uint8_t> bytes = Block(2, {{.width = 8}});
    AssetBlock b{bytes.data(), static_cast<uint32_t>(bytes.size())};
    AssetChunk txtr = Chunk(b, "TXTR");
    // The second record's image offset points past the chunk.
    uint32_t rec;
    // The chunk starts with a count and then the record offsets, so the second offset is 8 bytes
    // in. Offsets count from the start of the block, and a record's second word is its image
    // offset.
    std::memcpy(&rec, bytes.data() + txtr.start + 8, 4);
    const uint32_t past = txtr.start + txtr.length + 4;
    std::memcpy(bytes.data() + rec + 4, &past, 4);
    g_made.clear();
    GR_Texture_SetPageCreator(Creator);
    EXPECT_FALSE(TXTR_Load(txtr));
    GR_Texture_SetPageCreator(nullptr);
    // The first record is still good, yet nothing was made for it: the whole table is checked
    // before the first page is created.
    EXPECT_TRUE(g_made.empty());
    // A TPAG count larger than its offsets, and an entry past the block.
    AssetChunk tpag = Chunk(b, "TPAG");
    const uint32_t huge = 1000;
    // 1000 offsets would need 4000 bytes, more than this small chunk has.
    std::memcpy(bytes.data() + tpag.start, &huge, 4);
    EXPECT_FALSE(TPAG_Load(tpag));
    // An entry starting 10 bytes before the end of the block can't fit. The count goes back to 1,
    // so the offset alone is at fault.
    const uint32_t one = 1, outside = b.size - 10;
    std::memcpy(bytes.data() + tpag.start, &one, 4);
    std::memcpy(bytes.data() + tpag.start + 4, &outside, 4);
    EXPECT_FALSE(TPAG_Load(tpag));
}

// ---- built-in pack

TEST_F(TextureTest, TheLinkedPackHasSeventeenImagesInItsLayout) {
    size_t size = 0;
    const uint8_t* pack = GR_BuiltinTexturePack(&size);
    ASSERT_NE(pack, nullptr);
    int32_t count;
    std::memcpy(&count, pack, 4);
    ASSERT_EQ(count, 17);
    for (int i = 0; i < count; ++i) {
        int32_t p[2];
        // After the count come pairs of size and offset, 8 bytes for each image. For 17 images the
        // table ends at 4 + 8 * 17 = 140, ahead of the first image at 256.
        std::memcpy(p, pack + 4 + 8 * i, 8);
        if (i == 0) {
            EXPECT_EQ(p[1], 256);
        }
        ASSERT_LE(size_t(p[0]) + size_t(p[1]), size);
        // A DDS header takes 128 bytes and DXT5 stores 16 bytes for each 4 by 4 block: 64 by 64 is
        // 128 + 4096 = 4224, and 256 by 128 is 128 + 32768 = 32896. The last image is compared
        // with itself, so its size is left open.
        EXPECT_EQ(p[0], i < 15 ? 4224 : i == 15 ? 32896 : p[0]) << i;
        const uint8_t* img = pack + p[1];
        if (i < 16) {
            EXPECT_EQ(std::memcmp(img, "DDS ", 4), 0) << i;
            EXPECT_EQ(std::memcmp(img + 84, "DXT5", 4), 0) << i;
            uint32_t h, w;
            // A DDS header stores the height before the width.
            std::memcpy(&h, img + 12, 4);
            std::memcpy(&w, img + 16, 4);
            EXPECT_EQ(w, i < 15 ? 64u : 256u);
            EXPECT_EQ(h, i < 15 ? 64u : 128u);
        } else {
            EXPECT_EQ(std::memcmp(img, "\x89PNG\r\n\x1a\n", 8), 0);
            // 8 signature bytes, 8 of chunk length and type, and 4 each for width and height put
            // the depth at byte 24.
            EXPECT_EQ(img[24], 8);  // bit depth
            EXPECT_EQ(img[25], 3);  // palette
        }
    }
    GR_D3D_RegisterBuiltinTextures();
    EXPECT_EQ(GR_D3D_BuiltinTextureCount(), 17);
    EXPECT_EQ(GR_D3D_CreateBuiltinTexture(17), nullptr);
    EXPECT_EQ(GR_D3D_CreateBuiltinTexture(-1), nullptr);
    // A pack whose table runs past its bytes is refused whole.
    const uint8_t bad[8] = {50, 0, 0, 0, 1, 0, 0, 0};
    // A count of 50 needs 4 + 50 * 8 = 404 bytes of table, and only 8 are given.
    GR_D3D_RegisterBuiltinTextures(bad, sizeof bad);
    EXPECT_EQ(GR_D3D_BuiltinTextureCount(), 0);
    // Registration is global, so the linked pack is put back for the tests that follow.
    GR_D3D_RegisterBuiltinTextures();
}

}  // namespace
