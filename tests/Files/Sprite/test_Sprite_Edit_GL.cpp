// Sprite editing on the gl back end under Xvfb and llvmpipe, on sprites of a
// written block loaded by the program's own start-up: a duplicate of a
// trimmed page sprite, and one whose read-back failed, draw as their sources
// do; a sprite made from a drawn screen rectangle holds its pixels with the
// key colour removed (sprite_edit_oracle.py), one made from a surface keeps
// the surface's alpha; captures added to an empty sprite set its size, and a
// smaller one is stretched to it as numpy.repeat enlarges it.
//
// The frames drawn are written as sprite_edit_gl_<test>_<n>.png in the
// working folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "SpriteEditSupport.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"
#include "support/Png.h"

namespace {

using namespace spriteedit;

constexpr int32_t W = 256, H = 200;
constexpr uint32_t kBg = 0xFF402010;  // 0xAABBGGRR: R 0x10, G 0x20, B 0x40

class SpriteEditGLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        png_ = support::EncodePng(PageRgba(), kPageW, kPageH);
        assetwriter::AssetWriter w = Game(png_);
        w.header().windowWidth = W;
        w.header().windowHeight = H;
        ASSERT_TRUE(realboot::Boot(w.Build()));
        ASSERT_EQ(Sprite_Number(), kSprites);
    }
    void TearDown() override { realboot::Shutdown(); }

    // A frame on the back buffer, one room pixel a window pixel.
    static void Begin() {
        Start_Frame();
        GR_Transform_SetIdentity();
        GR_SetViewArea(0, 0, W, H, 0);
        GR_MarkMatrixChanged();
        GR_SetBlendMode(0);
        GR_SetTextureInterpolation(false);
        GR_Draw_ResetColourAndAlpha();
        GR_Draw_Clear(kBg);
    }
    // Reads the frame back (written as sprite_edit_gl_<test>_<n>.png) and
    // ends it.
    std::vector<uint32_t> End() {
        std::vector<uint32_t> px;
        EXPECT_TRUE(support::EndFrameReadBack(W, H, &px));
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        support::WriteFramePng("sprite_edit_gl_" + test + "_" + std::to_string(frames_++) + ".png", px, W, H);
        return px;
    }
    // The w x h words of px at (x, y).
    static std::vector<uint32_t> Part(const std::vector<uint32_t>& px, int x, int y, int w, int h) {
        std::vector<uint32_t> out;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) out.push_back(px[size_t(y + r) * W + size_t(x + c)] & 0xFFFFFF);
        return out;
    }
    // A capture of the screen rectangle as the grabber gives it, as a bitmap.
    static TBitmap* Grab(int x, int y, int w, int h) {
        GR_Grab grab;
        EXPECT_TRUE(GR_GrabScreenRect(x, y, w, h, &grab));
        EXPECT_EQ(grab.width, w);
        EXPECT_EQ(grab.height, h);
        BitmapLoader* loader = BitmapLoader_Create(grab.pixels.data(), grab.width, grab.height);
        TBitmap* b = loader != nullptr ? loader->NewBitmap(0) : nullptr;
        delete loader;
        return b;
    }
    // A rectangle filled with colour (0x00BBGGRR), corners inclusive.
    static void Fill(float x1, float y1, float x2, float y2, int32_t colour) {
        GR_Draw_SetColour(colour);
        GR_Draw_Rectangle(x1, y1, x2, y2, false);
    }

    std::vector<uint8_t> png_;
    int frames_ = 0;
};

TEST_F(SpriteEditGLTest, DuplicatesDrawAsTheirSourcesDo) {
    const int32_t trim = Sprite_Duplicate(kTrim);
    ASSERT_FALSE(Sprite_Data(trim)->OnTexturePages());
    const int32_t gap = Sprite_Duplicate(kGap);
    ASSERT_TRUE(Sprite_Data(gap)->OnTexturePages());
    struct Pair {
        int32_t source, copy, frame;
        float scale;
    };
    const Pair pairs[] = {{kTrim, trim, 0, 1}, {kTrim, trim, 1, 2}, {kGap, gap, 0, 1}, {kGap, gap, 0, 3}};
    int row = 0;
    for (const Pair& p : pairs) {
        SCOPED_TRACE(row);
        Begin();
        const float y = 60;
        Sprite_Data(p.source)->Draw(p.frame, 60, y, p.scale, p.scale, 0, 0xFFFFFF, 1);
        Sprite_Data(p.copy)->Draw(p.frame, 180, y, p.scale, p.scale, 0, 0xFFFFFF, 1);
        const std::vector<uint32_t> px = End();
        // Both drawings, each in the 120 x 120 square about its position.
        const std::vector<uint32_t> a = Part(px, 0, 0, 120, 120), b = Part(px, 120, 0, 120, 120);
        const uint32_t bg = (kBg & 0xFF) << 16 | (kBg & 0xFF00) | (kBg >> 16 & 0xFF);
        int differ = 0, drawn = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            differ += a[i] != b[i];
            drawn += a[i] != bg;
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(drawn, 100);
        ++row;
    }
}

TEST_F(SpriteEditGLTest, SpritesFromTheScreenAndFromASurfaceHoldTheDrawnPixels) {
    // The screen: two rectangles on the clear colour; the capture's
    // bottom-left pixel is the clear colour, which becomes transparent.
    Begin();
    Fill(20, 30, 59, 49, 0x3060F0);
    Fill(40, 40, 79, 69, 0x20C040);
    GraphicsFlush();
    TBitmap* screen = Grab(10, 20, 80, 60);
    const std::vector<uint32_t> drawn = End();
    ASSERT_NE(screen, nullptr);
    CSprite* s = Sprite_Data(Sprite_CreateNew());
    ASSERT_TRUE(s->CreateFromBitmap(screen, true, true, false, true, 4, 5, false));
    delete screen;
    EXPECT_EQ(s->frameCount, 1);
    EXPECT_EQ(s->width, 80);
    EXPECT_EQ(s->xOrigin, 4);
    // The box of the opaque pixels: the two rectangles.
    EXPECT_EQ(s->bboxLeft, 10);
    EXPECT_EQ(s->bboxTop, 10);
    EXPECT_EQ(s->bboxRight, 69);
    EXPECT_EQ(s->bboxBottom, 49);
    EXPECT_EQ(s->MaskCount(), 1);
    Oracle oracle;
    const std::string raw = oracle.Raw(Part(drawn, 10, 20, 80, 60), 80, 60);
    std::vector<uint8_t> want = oracle.Run(png_, {Key(raw)});
    size_t at = 0;
    ExpectFrame(s->frameBitmaps[0].get(), 80, 60, want, &at, true);

    // A surface cleared at half alpha with an opaque square drawn into it;
    // the alpha kept.
    const int32_t surface = GR_Surface_Create(32, 24, -1);
    ASSERT_GE(surface, 0);
    Start_Frame();
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
    GR_SetBlendMode(0);
    GR_Draw_ClearAlpha(0x804020, 0.5f);
    GR_Draw_SetAlpha(1);
    Fill(8, 4, 15, 11, 0x10E0A0);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    End_Frame(false);
    TBitmap* grabbed = GR_Surface_GrabBitmap(surface, 0, 0, 32, 24);
    ASSERT_NE(grabbed, nullptr);
    CSprite* f = Sprite_Data(Sprite_CreateNew());
    ASSERT_TRUE(f->CreateFromBitmap(grabbed, true, false, false, true, 0, 0, true));
    delete grabbed;
    ASSERT_EQ(f->width, 32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 8 && x <= 15 && y >= 4 && y <= 11;
            const uint32_t want = inside ? 0xFFA0E010u : 0x7F204080u;
            ASSERT_EQ(f->frameBitmaps[0]->Pixels()[y * 32 + x], want) << x << "," << y;
        }
}

TEST_F(SpriteEditGLTest, CapturesAddedToAnEmptySpriteTakeItsFirstSize) {
    Begin();
    Fill(0, 0, 23, 17, 0xFFFFFF);
    Fill(2, 3, 9, 8, 0x0000FF);
    Fill(100, 100, 111, 105, 0x00FF00);
    Fill(104, 101, 107, 104, 0xFF0000);
    GraphicsFlush();
    TBitmap* first = Grab(0, 0, 24, 18);
    TBitmap* second = Grab(100, 100, 12, 6);
    const std::vector<uint32_t> drawn = End();
    CSprite* s = Sprite_Data(Sprite_CreateNew());
    ASSERT_TRUE(s->AddFromBitmap(first, false, false, false));
    EXPECT_EQ(s->width, 24);
    EXPECT_EQ(s->height, 18);
    ASSERT_TRUE(s->AddFromBitmap(second, false, false, false, "sprite_add_from_surface"));
    delete first;
    delete second;
    EXPECT_EQ(s->frameCount, 2);
    ASSERT_EQ(s->frameBitmaps.size(), 2u);
    EXPECT_EQ(s->textures.size(), 2u);
    Oracle oracle;
    const std::string a = oracle.Raw(Part(drawn, 0, 0, 24, 18), 24, 18);
    const std::string b = oracle.Raw(Part(drawn, 100, 100, 12, 6), 12, 6);
    const std::vector<uint8_t> want = oracle.Run(png_, {a, Repeat(b, 3, 2)});
    size_t at = 0;
    for (int k = 0; k < 2; ++k) ExpectFrame(s->frameBitmaps[k].get(), 24, 18, want, &at);

    // Drawn, the second frame shows the enlarged capture.
    Begin();
    s->DrawSimple(1, 50, 50);
    const std::vector<uint32_t> px = End();
    const std::vector<uint32_t> shown = Part(px, 50, 50, 24, 18);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(shown[size_t(y) * 24 + x], drawn[size_t(100 + y / 3) * W + 100 + x / 2] & 0xFFFFFF)
                << x << "," << y;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
