// Sprite editing on sprites of a written block, through the program's own
// start-up on the recording device: duplicates read trimmed page frames back
// into full-size bitmaps equal to PIL's crop of the page pasted at the
// offsets; a read-back that fails leaves the copy sharing the entries and
// drawing as the source does, also once the source is gone; vector and
// skeleton sprites duplicate as empty sprites; merged frames are the numpy
// repetition of the source's; alpha from a one-frame sprite follows the
// brightness rule on every frame; page sprites are refused by the in-place
// operations with their messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Sprite/Sprite_Main.h"
#include "SpriteEditSupport.h"
#include "Top/Quillon.h"
#include "support/MiniWorld.h"

namespace {

using namespace spriteedit;
using miniworld::MiniWorld;

std::vector<std::string> g_reports;
void Collect(const char* text, bool) { g_reports.emplace_back(text); }

class SpriteEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        png_ = support::EncodePng(PageRgba(), kPageW, kPageH);
        ASSERT_TRUE(world_.Start(Game(png_))) << miniworld::g_Log;
        ASSERT_EQ(Sprite_Number(), kSprites);
        g_reports.clear();
        Error_SetReportSink(Collect);
    }
    void TearDown() override {
        Error_SetReportSink(Error_Report);
        world_.Stop();
    }

    // The draw calls of frame 0 of sprite s at (x, y), as the device got them.
    static std::vector<GraphicsCall> Drawn(const CSprite* s, float x, float y) {
        Graphics_ClearRecording();
        Start_Frame();
        s->DrawSimple(0, x, y);
        GraphicsFlush();
        std::vector<GraphicsCall> draws;
        for (const GraphicsCall& c : Graphics_Recording())
            if (c.kind == GraphicsCall::kDraw) draws.push_back(c);
        End_Frame(false);
        return draws;
    }

    MiniWorld world_;
    std::vector<uint8_t> png_;
};

TEST_F(SpriteEditTest, ADuplicateOfATrimmedPageSpriteOwnsFullSizeFramesEqualToTheCrops) {
    const CSprite* source = Sprite_Data(kTrim);
    ASSERT_TRUE(source->OnTexturePages());
    const int32_t copy = Sprite_Duplicate(kTrim);
    EXPECT_EQ(copy, kSprites);
    EXPECT_STREQ(Sprite_Name(copy), ("__newsprite" + std::to_string(kSprites)).c_str());
    CSprite* d = Sprite_Data(copy);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->index, copy);
    EXPECT_FALSE(d->OnTexturePages());
    EXPECT_TRUE(d->ownsPageEntries);
    EXPECT_EQ(d->frameCount, 2);
    EXPECT_EQ(d->width, 24);
    EXPECT_EQ(d->xOrigin, 12);
    EXPECT_EQ(d->bboxRight, source->bboxRight);
    EXPECT_FALSE(d->MasksPresent());  // not rebuilt
    ASSERT_EQ(d->frameBitmaps.size(), 2u);
    ASSERT_EQ(d->textures.size(), 2u);
    for (int32_t id : d->textures) EXPECT_TRUE(GR_Texture_Exists(id));

    Oracle oracle;
    const std::vector<uint8_t> want = oracle.Run(png_, {Crop(0), Crop(1)});
    size_t at = 0;
    for (int f = 0; f < 2; ++f) ExpectFrame(d->frameBitmaps[f].get(), 24, 20, want, &at);

    // The copy keeps nothing of the source: deleting it leaves the copy whole.
    EXPECT_TRUE(Sprite_Delete(kTrim));
    EXPECT_EQ(Drawn(d, 50, 50).size(), 1u);
    EXPECT_EQ(d->frameBitmaps[1]->GetWidth(), 24);
}

TEST_F(SpriteEditTest, CopiesThatShareThePageEntriesDrawAsTheSourceAfterItIsGone) {
    const CSprite* source = Sprite_Data(kSmall);
    const std::vector<GraphicsCall> want = Drawn(source, 40, 30);
    ASSERT_EQ(want.size(), 1u);

    // A read-back the device refuses; a frame without an entry, one whose
    // rectangle leaves the page, one whose rectangle leaves its frame; an
    // assign.
    GraphicsFake_FailRectangleReads(1);
    const int32_t failed = Sprite_Duplicate(kSmall);
    const int32_t gap = Sprite_Duplicate(kGap);
    const int32_t offPage = Sprite_Duplicate(kOffPage), offFrame = Sprite_Duplicate(kOffFrame);
    ASSERT_TRUE(Sprite_Assign(kOne, kSmall));
    for (int32_t index : {failed, gap, offPage, offFrame, int32_t{kOne}}) {
        SCOPED_TRACE(index);
        const CSprite* c = Sprite_Data(index);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->index, index);
        EXPECT_TRUE(c->OnTexturePages());
        EXPECT_TRUE(c->frameBitmaps.empty());
        EXPECT_TRUE(c->textures.empty());
    }
    EXPECT_STREQ(Sprite_Name(kOne), "spr_one");
    EXPECT_EQ(Sprite_Data(gap)->pageEntries[1], nullptr);

    const std::vector<TPageEntry*> entries = source->pageEntries;
    ASSERT_TRUE(Sprite_Delete(kSmall));
    for (int32_t index : {failed, int32_t{kOne}}) {
        const CSprite* c = Sprite_Data(index);
        EXPECT_EQ(c->pageEntries, entries);
        const std::vector<GraphicsCall> got = Drawn(c, 40, 30);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].texture, want[0].texture);
        EXPECT_EQ(got[0].bytes, want[0].bytes);
    }
}

TEST_F(SpriteEditTest, VectorAndSkeletonSpritesDuplicateAsEmptySprites) {
    for (int32_t s : {int32_t{kVector}, int32_t{kSkeleton}}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Sprite_Data(s)->kind, s == kVector ? SPRITE_KIND_VECTOR : SPRITE_KIND_SKELETON);
        const CSprite* d = Sprite_Data(Sprite_Duplicate(s));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, SPRITE_KIND_BITMAP);
        EXPECT_EQ(d->frameCount, 0);
        EXPECT_TRUE(d->pageEntries.empty());
        EXPECT_FALSE(Sprite_Data(s)->ReadBackFrames());
    }
    // Assigning a sprite to itself changes nothing and is false.
    EXPECT_FALSE(Sprite_Assign(kTrim, kTrim));
    EXPECT_TRUE(Sprite_Data(kTrim)->OnTexturePages());
    EXPECT_EQ(Sprite_Data(kTrim)->frameCount, 2);
    EXPECT_FALSE(Sprite_Assign(kSprites + 5, kTrim));
    EXPECT_FALSE(Sprite_Assign(kTrim, -1));
}

TEST_F(SpriteEditTest, MergedFramesAreTheSourceRepeatedAndPageSpritesAreRefused) {
    // Page sprites first: the four refusals, nothing changed.
    const int32_t big = Sprite_Duplicate(kBig), small = Sprite_Duplicate(kSmall), one = Sprite_Duplicate(kOne);
    CSprite* b = Sprite_Data(big);
    Sprite_Data(kBig)->Merge(*b);
    b->Merge(*Sprite_Data(kSmall));
    Sprite_Data(kBig)->SetAlphaFromSprite(*Sprite_Data(one));
    b->SetAlphaFromSprite(*Sprite_Data(kOne));
    EXPECT_EQ(g_reports, (std::vector<std::string>{
                             "sprite_merge() requires the destination sprite to have been duplicated",
                             "sprite_merge() requires the source sprite to have been duplicated",
                             "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated",
                             "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated"}));
    EXPECT_EQ(b->frameCount, 3);
    EXPECT_EQ(Sprite_Data(kBig)->frameCount, 3);

    // 3 frames of 32 x 32 and 2 of 16 x 16: 5 of 32 x 32.
    b->Merge(*Sprite_Data(small));
    ASSERT_EQ(b->frameCount, 5);
    ASSERT_EQ(b->frameBitmaps.size(), 5u);
    EXPECT_EQ(b->textures.size(), 5u);
    EXPECT_EQ(b->pageEntries.size(), 5u);
    EXPECT_EQ(b->MaskCount(), 5);

    // A merge into an empty sprite takes the source's size and frames; a
    // merge with itself doubles them.
    CSprite* fresh = Sprite_Data(Sprite_CreateNew());
    fresh->Merge(*Sprite_Data(one));
    EXPECT_EQ(fresh->width, 24);
    fresh->Merge(*fresh);
    EXPECT_EQ(fresh->frameCount, 2);

    Oracle oracle;
    std::vector<std::string> specs = {Crop(4), Crop(5), Crop(6), Repeat(Crop(2), 2, 2), Repeat(Crop(3), 2, 2),
                                      Crop(7), Crop(7)};
    const std::vector<uint8_t> want = oracle.Run(png_, specs);
    size_t at = 0;
    for (int f = 0; f < 5; ++f) ExpectFrame(b->frameBitmaps[f].get(), 32, 32, want, &at);
    for (int f = 0; f < 2; ++f) ExpectFrame(fresh->frameBitmaps[f].get(), 24, 24, want, &at);
    EXPECT_EQ(g_reports.size(), 4u);
}

TEST_F(SpriteEditTest, AlphaFromAOneFrameSpriteFollowsTheBrightnessOnEveryFrame) {
    CSprite* b = Sprite_Data(Sprite_Duplicate(kBig));
    const CSprite* one = Sprite_Data(Sprite_Duplicate(kOne));
    const SpriteBox box{b->bboxLeft, b->bboxTop, b->bboxRight, b->bboxBottom};
    b->SetAlphaFromSprite(*one);
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(b->bboxRight, box.right);
    // The textures are made again from the new pixels.
    ASSERT_EQ(b->textures.size(), 3u);
    for (int f = 0; f < 3; ++f) {
        const DeviceTexture* t = GR_Texture_GetDeviceTexture(b->textures[f]);
        ASSERT_NE(t, nullptr);
        GraphicsFakeTexture held;
        ASSERT_TRUE(GraphicsFake_Texture(t->texture, &held));
        ASSERT_GE(held.width, 32);
        for (int y = 0; y < 32; ++y)
            ASSERT_EQ(std::memcmp(held.level0.data() + size_t(y) * held.width * 4,
                                  b->frameBitmaps[f]->Pixels() + y * 32, 32 * 4),
                      0)
                << "frame " << f << " row " << y;
    }
    Oracle oracle;
    const std::vector<uint8_t> want =
        oracle.Run(png_, {Alpha(Crop(4), Crop(7)), Alpha(Crop(5), Crop(7)), Alpha(Crop(6), Crop(7))});
    size_t at = 0;
    for (int f = 0; f < 3; ++f) ExpectFrame(b->frameBitmaps[f].get(), 32, 32, want, &at);
}

TEST_F(SpriteEditTest, CapturesAreRefusedByPageSpritesAndANullCaptureAddsNothing) {
    CSprite* page = Sprite_Data(kSmall);
    const std::vector<uint32_t> words(6 * 4, 0xFF336699u);
    BitmapLoader* loader = BitmapLoader_Create(words.data(), 6, 4);
    TBitmap* capture = loader->NewBitmap(0);
    delete loader;
    EXPECT_FALSE(page->AddFromBitmap(capture, false, false, true));
    EXPECT_FALSE(page->AddFromBitmap(capture, false, false, true, "sprite_add_from_surface"));
    EXPECT_EQ(g_reports, (std::vector<std::string>{
                             "sprite_add_from_screen() requires the destination sprite to have been duplicated",
                             "sprite_add_from_surface() requires the destination sprite to have been duplicated"}));
    EXPECT_EQ(page->frameCount, 2);
    EXPECT_TRUE(page->frameBitmaps.empty());

    CSprite* fresh = Sprite_Data(Sprite_CreateNew());
    EXPECT_FALSE(fresh->AddFromBitmap(nullptr, false, false, true));
    EXPECT_FALSE(fresh->CreateFromBitmap(nullptr, true, false, false, true, 0, 0, true));
    EXPECT_EQ(fresh->frameCount, 0);
    ASSERT_TRUE(fresh->AddFromBitmap(capture, false, false, true));
    EXPECT_EQ(fresh->frameCount, 1);
    EXPECT_EQ(fresh->width, 6);
    EXPECT_EQ(fresh->frameBitmaps[0]->Pixels()[5], 0xFF336699u);
    delete capture;
}

}  // namespace
