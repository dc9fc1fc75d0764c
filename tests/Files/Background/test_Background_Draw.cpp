// Background drawing on the recording device: each operation draws exactly
// what the texture-page drawer (a background on a page) or the whole-texture
// drawer (an own texture) draws when called with origin 0, 0, the angle in
// radians and, for the stretched form, the scales of the asked size; and the
// cases that draw nothing.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Files/Background/BackgroundTestSupport.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"

namespace {

// Side of the square page texture in pixels. The entry at 8, 4 with 20 x 12 ends at 28, 16, so it
// lies wholly inside.
constexpr int32_t kPage = 64;
constexpr float kPi = 3.1415927f;

// Holds two backgrounds of the same 20 x 12 size, one on a page entry and one with a texture of
// its own, so a single set of arguments and expected scales serves both.
class BackgroundDrawTest : public bgtest::BackgroundTest {
  protected:
    void SetUp() override {
        BackgroundTest::SetUp();
        Start_Frame();
        GR_Texture_SetCornerIdMode(false);
        GR_Draw_ResetColourAndAlpha();
        // Half alpha differs from the 1 that several operations pass, so an operation that used
        // the global alpha in place of its argument would not match its drawer. TearDown resets it
        // for the tests that follow.
        GR_Draw_SetAlpha(0.5f);
        GR_3D_SetDepth(0);
        GR_Transform_SetIdentity();
        GR_SetViewArea(0, 0, 320, 240, 0);
        GR_MarkMatrixChanged();
        // The pixel values do not matter here: the tests compare vertex bytes, not a rendered
        // image.
        std::vector<uint32_t> px(kPage * kPage, 0xFFFFFFFFu);
        page_ = GR_Texture_CreateFromData(kPage, kPage, px.data(), kPage * kPage * 4);
        ASSERT_TRUE(GR_Texture_Exists(page_));
        // A BGND background on a page entry (20 x 12 at 8, 4 of the page).
        assetwriter::AssetWriter w;
        // Crop and full size equal the entry's own size, so no trimmed border shifts or scales the
        // result. The left edge lies at 8 / 64 = 0.125 of the page's width and the top at 4 / 64 =
        // 0.0625 of its height.
        w.AddTexturePageEntry({.x = 8, .y = 4, .width = 20, .height = 12, .cropWidth = 20, .cropHeight = 12,
                               .fullWidth = 20, .fullHeight = 12, .page = 0});
        w.AddBackground({.name = "bg_page", .pageEntry = 0});
        // The block is a member so that the loaded bytes last as long as the test uses onPage_ and
        // its entry.
        block_.Take(w.Build());
        ASSERT_TRUE(Background_Load(block_.Chunk("BGND")));
        onPage_ = Background_Data(0);
        // The texture loader would have rewritten the page index to the id.
        onPage_->GetPageEntry()->page = int16_t(page_);
        // Must stay 20 x 12 like the page entry, because the expected stretched scales are written
        // out for that size.
        own_.CreateGradient(20, 12, 0x102030, 0x405060, 1, true);
        Graphics_ClearRecording();
    }
    void TearDown() override {
        GR_Draw_ResetColourAndAlpha();
        BackgroundTest::TearDown();
    }
    // The vertex bytes of what draw issued.
    static std::vector<uint8_t> Drawn(const std::function<void()>& draw) {
        // Flushing before the clear pushes out vertices still waiting from earlier work, which
        // would otherwise be counted as this draw's. The flush after draw() brings its own batched
        // vertices into the recording.
        GraphicsFlush();
        Graphics_ClearRecording();
        draw();
        GraphicsFlush();
        std::vector<uint8_t> bytes;
        // Joining the bytes of all draw calls compares the vertices and their order, but not how
        // they were split into calls or which texture was bound. An empty result means that no
        // vertices were issued.
        for (const GraphicsCall& c : Graphics_Recording())
            if (c.kind == GraphicsCall::kDraw) bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        Graphics_ClearRecording();
        return bytes;
    }

    bgtest::Block block_;
    // Borrowed from the background table, so the fixture does not delete it.
    CBackground* onPage_ = nullptr;
    CBackground own_;
    int32_t page_ = -1;
};

// One operation, and the drawer calls it must equal for each kind of image.
struct Variant {
    const char* name;
    // Runs twice, once on the page background and once on the one with its own texture.
    std::function<void(const CBackground&)> op;
    std::function<void(TPageEntry*)> pageDrawer;
    std::function<void(int32_t)> textureDrawer;
};

TEST_F(BackgroundDrawTest, EachOperationDrawsWhatItsDrawerDrawsAtOriginZero) {
    // The operations take degrees and the drawers radians: 30 degrees is about 0.5236.
    const float rad = 30.0f * kPi / 180.0f;
    // The expected drawer arguments are worked out by hand. For DrawStretched, 50 x 6 on a 20 x 12
    // image gives scales 50 / 20 = 2.5 and 6 / 12 = 0.5.
    const Variant variants[] = {
        {"Draw", [](const CBackground& b) { b.Draw(17.5f, 9); },
         [](TPageEntry* e) { GR_TPE_Draw(e, 17.5f, 9); }, [](int32_t t) { GR_Texture_Draw(t, 17.5f, 9); }},
        {"DrawExt", [](const CBackground& b) { b.DrawExt(40, 30, 2, -1.5f, 30, 0x00FF00, 0.25f); },
         [&](TPageEntry* e) { GR_TPE_DrawExt(e, 0, 0, 40, 30, 2, -1.5f, rad, 0x00FF00, 0.25f); },
         [&](int32_t t) { GR_Texture_DrawExt(t, 0, 0, 40, 30, 2, -1.5f, rad, 0x00FF00, 0.25f); }},
        {"DrawStretched", [](const CBackground& b) { b.DrawStretched(5, 6, 50, 6, 0xFF0000, 1); },
         [](TPageEntry* e) { GR_TPE_DrawExt(e, 0, 0, 5, 6, 2.5f, 0.5f, 0, 0xFF0000, 1); },
         [](int32_t t) { GR_Texture_DrawExt(t, 0, 0, 5, 6, 2.5f, 0.5f, 0, 0xFF0000, 1); }},
        {"DrawPart", [](const CBackground& b) { b.DrawPart(2, 3, 10, 5, 60, 70, 3, 2, 0x0000FF, 0.75f); },
         [](TPageEntry* e) { GR_TPE_DrawPart(e, 2, 3, 10, 5, 60, 70, 3, 2, 0, 0x0000FF, 0.75f); },
         [](int32_t t) { GR_Texture_DrawPart(t, 2, 3, 10, 5, 60, 70, 3, 2, 0, 0x0000FF, 0.75f); }},
        {"DrawGeneral",
         [](const CBackground& b) { b.DrawGeneral(1, 2, 8, 6, 100, 50, 2, 2, 30, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 0.5f); },
         [&](TPageEntry* e) {
             GR_TPE_DrawGeneral(e, 1, 2, 8, 6, 100, 50, 2, 2, rad, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 0.5f);
         },
         [&](int32_t t) {
             GR_Texture_DrawGeneral(t, 1, 2, 8, 6, 100, 50, 2, 2, rad, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 0.5f);
         }},
        {"DrawTiled", [](const CBackground& b) { b.DrawTiled(7, 3, 1, 2, true, true, 0, 0, 320, 240, 0xFFFFFF, 1); },
         [](TPageEntry* e) { GR_TPE_DrawTiled(e, 0, 0, 7, 3, 1, 2, true, true, 0, 0, 320, 240, 0xFFFFFF, 1); },
         [](int32_t t) { GR_Texture_DrawTiled(t, 0, 0, 7, 3, 1, 2, true, true, 0, 0, 320, 240, 0xFFFFFF, 1); }},
        {"DrawTiled across only",
         [](const CBackground& b) { b.DrawTiled(-5, 40, 1, 1, true, false, 10, 20, 100, 50, 0x808080, 0.5f); },
         [](TPageEntry* e) { GR_TPE_DrawTiled(e, 0, 0, -5, 40, 1, 1, true, false, 10, 20, 100, 50, 0x808080, 0.5f); },
         [](int32_t t) {
             GR_Texture_DrawTiled(t, 0, 0, -5, 40, 1, 1, true, false, 10, 20, 100, 50, 0x808080, 0.5f);
         }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::vector<uint8_t> page = Drawn([&] { v.op(*onPage_); });
        // Two empty results would compare equal, so each operation must first prove that it drew
        // something.
        ASSERT_FALSE(page.empty());
        EXPECT_EQ(page, Drawn([&] { v.pageDrawer(onPage_->GetPageEntry()); }));
        const std::vector<uint8_t> own = Drawn([&] { v.op(own_); });
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(own, Drawn([&] { v.textureDrawer(own_.GetOwnTexture()); }));
        EXPECT_NE(page, own);  // different u, v: the two images do not mix up
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(BackgroundDrawTest, NothingIsDrawnForAnEmptySizeOrAnEmptyBackground) {
    // The last size is a tiny negative height, which must issue no vertices at all rather than an
    // invisible sliver. Negative scales are different: DrawExt is expected to draw with -1.5.
    for (const std::pair<float, float>& size : std::vector<std::pair<float, float>>{{0, 10}, {10, 0}, {-5, 10}, {10, -1e-6f}}) {
        const float w = size.first, h = size.second;
        EXPECT_TRUE(Drawn([&] { onPage_->DrawStretched(0, 0, w, h, 0xFFFFFF, 1); }).empty()) << w << " x " << h;
        EXPECT_TRUE(Drawn([&] { own_.DrawStretched(0, 0, w, h, 0xFFFFFF, 1); }).empty()) << w << " x " << h;
    }
    // A background without an image (a download still running).
    CBackground empty;
    // Sizes, scales and areas are all positive here, so only the lack of an image can stop these
    // draws. One recording covers the six calls, and vertices from any of them fail the check.
    EXPECT_TRUE(Drawn([&] {
                    empty.Draw(0, 0);
                    empty.DrawExt(0, 0, 1, 1, 0, 0xFFFFFF, 1);
                    empty.DrawStretched(0, 0, 10, 10, 0xFFFFFF, 1);
                    empty.DrawPart(0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1);
                    empty.DrawGeneral(0, 0, 4, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1);
                    empty.DrawTiled(0, 0, 1, 1, true, true, 0, 0, 320, 240, 0xFFFFFF, 1);
                }).empty());
    // Drawing nothing is also silent: neither an empty size nor a missing image may write to the
    // log.
    EXPECT_EQ(Log(), "");
}

}  // namespace
