// The sprite table filled from SPRT chunks made by the asset writer: empty
// slots, masks unpacked from their bits, culling radii, names, damaged
// entries; and slots appended at run time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "VectorData.h"
#include "SpriteChunk.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Object/Object_Async.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/Http/Http.h"
#include "support/Chunks.h"
#include "support/HttpLoopback.h"
#include "support/LoaderSeeds.h"
#include "support/SourceTree.h"

namespace {

using support::FindChunk;
using support::Python;
using support::SourceDir;

using assetwriter::Sprite;

struct Loaded {
    std::vector<uint8_t> bytes;
    AssetBlock block;
    bool ok = false;
};

// Builds a block of these sprites over one TPAG entry and loads its SPRT.
void Load(Loaded* out, std::vector<std::optional<Sprite>> sprites) {
    assetwriter::AssetWriter w;
    assetwriter::TexturePageEntry entry;
    entry.width = entry.height = 4;
    assetwriter::SetSpriteChunks(w, std::move(sprites), {entry});
    out->bytes = w.Build();
    out->block = AssetBlock{out->bytes.data(), static_cast<uint32_t>(out->bytes.size())};
    out->ok = Sprite_Load(FindChunk(out->block, "SPRT"));
}

std::vector<uint8_t> Mask(int32_t w, int32_t h, std::initializer_list<std::pair<int, int>> solid) {
    std::vector<uint8_t> m(static_cast<size_t>(w * h), 0);
    for (auto [x, y] : solid) m[static_cast<size_t>(y * w + x)] = 1;
    return m;
}

class SpriteTableTest : public ::testing::Test {
  protected:
    void TearDown() override { Sprite_Init(); }
};

TEST_F(SpriteTableTest, ChunkCasesLoadAsTheirEntriesSay) {
    Sprite shared{.name = "spr_shared", .width = 4, .height = 3, .xOrigin = 1, .yOrigin = 1};
    shared.frames = {0, -1, 0};
    shared.masks = {Mask(4, 3, {{0, 0}, {3, 2}})};
    Sprite bare{.name = "spr_bare", .width = 10, .height = 20, .xOrigin = 3, .yOrigin = 4};
    bare.frames = {0};
    Sprite nine{.name = "spr_shared", .width = 9, .height = 2};
    nine.frames = {0};
    nine.masks = {Mask(9, 2, {{8, 0}, {0, 1}})};
    Loaded l;
    Load(&l, {shared, std::nullopt, bare, nine});
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(Sprite_Number(), 4);

    // The empty slot.
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_STREQ(Sprite_Name(1), "<undefined>");
    EXPECT_EQ(Sprite_Data(1), nullptr);
    EXPECT_EQ(Sprite_Data(4), nullptr);
    EXPECT_EQ(Sprite_Data(-1), nullptr);

    // One mask for three frames; a missing page entry stays null.
    const CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->MaskCount(), 1);
    EXPECT_EQ(s->pageEntries[1], nullptr);
    ASSERT_NE(s->pageEntries[0], nullptr);
    EXPECT_EQ(s->pageEntries[0]->w, 4);
    for (int32_t f : {0, 1, 2, -1}) EXPECT_EQ(s->MaskFor(f), &s->masks[0]);
    EXPECT_EQ(s->masks[0], Mask(4, 3, {{0, 0}, {3, 2}}));
    EXPECT_STREQ(s->name, "spr_shared");
    EXPECT_EQ(s->index, 0);

    // No masks, and still its radius: origin (3, 4) to corner (10, 20).
    const CSprite* b = Sprite_Data(2);
    EXPECT_FALSE(b->MasksPresent());
    EXPECT_EQ(b->cullRadius, 18);  // ceil(sqrt(49 + 256)) = ceil(17.46)

    // Width 9: two bytes a row, bit 7 of the second byte is pixel 8.
    const CSprite* n = Sprite_Data(3);
    EXPECT_EQ(n->masks[0], Mask(9, 2, {{8, 0}, {0, 1}}));

    // A name used twice finds the lower index.
    EXPECT_EQ(Sprite_Find("spr_shared"), 0);
    EXPECT_EQ(Sprite_Find("spr_bare"), 2);
    EXPECT_EQ(Sprite_Find("SPR_BARE"), -1);
}

// The masks the writer packed, unpacked by numpy.unpackbits from the block's
// own bytes (sprite_files_oracle.py unpack), equal the loaded masks; widths
// around byte edges, two masks of one sprite back to back.
TEST_F(SpriteTableTest, LoadedMasksEqualNumpysUnpackingOfTheWrittenBytes) {
    uint32_t seed = 25;
    auto random = [&seed](int32_t w, int32_t h) {
        std::vector<uint8_t> m(static_cast<size_t>(w * h));
        for (uint8_t& v : m) {
            seed = seed * 1664525u + 1013904223u;
            v = (seed >> 24) < 100 ? 1 : 0;
        }
        return m;
    };
    std::vector<std::optional<Sprite>> sprites;
    for (int32_t w : {1, 7, 8, 9, 15, 16, 17, 33}) {
        Sprite s{.name = "w" + std::to_string(w), .width = w, .height = 3 + w % 4};
        s.frames = {0, 0};
        s.masks = {random(w, s.height), random(w, s.height)};
        sprites.push_back(s);
    }
    Loaded l;
    Load(&l, sprites);
    ASSERT_TRUE(l.ok);
    const AssetChunk chunk = FindChunk(l.block, "SPRT");
    const std::string dir = std::string(P_tmpdir) + "/quill_sprite_unpack_" + std::to_string(getpid());
    const std::string packed = dir + ".in", unpacked = dir + ".out";
    std::vector<uint8_t> expectAll;
    {
        std::ofstream out(packed, std::ios::binary);
        for (uint32_t i = 0; i < sprites.size(); ++i) {
            uint32_t entry = 0;
            ASSERT_TRUE(chunk.U32(4 + 4 * i, &entry));
            int32_t w = 0, h = 0, frames = 0, count = 0;
            l.block.S32(entry + 0x04, &w);
            l.block.S32(entry + 0x08, &h);
            l.block.S32(entry + 0x38, &frames);
            const uint32_t at = entry + 0x3C + 4 * static_cast<uint32_t>(frames);
            l.block.S32(at, &count);
            ASSERT_EQ(count, 2);
            const uint32_t bytes = static_cast<uint32_t>(h * ((w + 7) / 8));
            for (int32_t m = 0; m < count; ++m) {
                out.write(reinterpret_cast<const char*>(&w), 4);
                out.write(reinterpret_cast<const char*>(&h), 4);
                out.write(reinterpret_cast<const char*>(l.block.base + at + 4 + bytes * static_cast<uint32_t>(m)),
                          bytes);
                const std::vector<uint8_t>& loaded = Sprite_Data(static_cast<int32_t>(i))->masks[static_cast<size_t>(m)];
                expectAll.insert(expectAll.end(), loaded.begin(), loaded.end());
            }
        }
    }
    const std::string cmd = Python() + " " + SourceDir() + "/tests/Files/Sprite/sprite_files_oracle.py unpack " +
                            packed + " " + unpacked;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(unpacked, std::ios::binary);
    const std::vector<uint8_t> numpy(std::istreambuf_iterator<char>(in), {});
    std::remove(packed.c_str());
    std::remove(unpacked.c_str());
    EXPECT_EQ(numpy, expectAll);
    // And the loaded masks are the ones written.
    for (size_t i = 0; i < sprites.size(); ++i) EXPECT_EQ(Sprite_Data(static_cast<int32_t>(i))->masks, sprites[i]->masks);
}

// The SPRT seed of the asset-block fuzz target: an ordinary sprite with two
// frames and a width-9 mask, an empty slot, a vector and a skeleton entry.
// The committed seed must be what the writer makes now and must load; run
// with QUILL_WRITE_SEEDS=1 to rewrite it after a change of the writer.
TEST_F(SpriteTableTest, TheFuzzSeedIsTheWritersCurrentOutput) {
    assetwriter::AssetWriter w;
    Sprite plain{.name = "spr_a", .width = 9, .height = 2, .bboxRight = 8, .bboxBottom = 1, .xOrigin = 4};
    plain.frames = {0, 1};
    plain.masks = {Mask(9, 2, {{8, 0}, {0, 1}, {3, 1}})};
    Sprite vector{.name = "spr_v", .specialKind = 1};
    vector.specialData = assetwriter::BlankVectorData(4, 4);
    Sprite skeleton{.name = "spr_k", .specialKind = 2};
    skeleton.skeletonText = "{}";
    skeleton.atlasText = "page";
    assetwriter::TexturePageEntry entry;
    entry.width = entry.height = 4;
    assetwriter::SetSpriteChunks(w, {plain, std::nullopt, vector, skeleton}, {entry, entry});
    w.AddRoom({.name = "rm_a"});
    std::vector<uint8_t> bytes = w.Build();
    support::ExpectCommittedSeed("sprites.win", bytes);
    const AssetBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
    ASSERT_TRUE(Sprite_Load(FindChunk(block, "SPRT")));
    EXPECT_EQ(Sprite_Number(), 4);
    EXPECT_EQ(Sprite_Data(0)->masks[0], Mask(9, 2, {{8, 0}, {0, 1}, {3, 1}}));
    EXPECT_EQ(Sprite_Data(3)->kind, SPRITE_KIND_SKELETON);
}

TEST_F(SpriteTableTest, LowBitsPastTheRowAreIgnored) {
    Sprite s{.name = "a", .width = 3, .height = 2};
    s.frames = {0};
    s.rawMaskCount = 1;
    s.rawMasks = std::vector<uint8_t>{0xBF, 0x5F};  // 101 11111, 010 11111
    Loaded l;
    Load(&l, {s});
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(Sprite_Data(0)->masks[0], (std::vector<uint8_t>{1, 0, 1, 0, 1, 0}));
}

TEST_F(SpriteTableTest, DamagedEntriesFailTheLoadAndLeaveNoTable) {
    struct Case {
        const char* what;
        Sprite sprite;
    };
    Sprite shortMasks{.name = "m", .width = 8, .height = 1000};
    shortMasks.frames = {0};
    shortMasks.rawMaskCount = 1;
    shortMasks.rawMasks = std::vector<uint8_t>(4, 0xFF);
    Sprite negativeMasks{.name = "n", .width = 8, .height = 1};
    negativeMasks.frames = {0};
    negativeMasks.rawMaskCount = -1;
    negativeMasks.rawMasks = std::vector<uint8_t>{};
    Sprite hugeMasks{.name = "h", .width = 8, .height = 1};
    hugeMasks.rawMaskCount = 0x7FFFFFFF;
    hugeMasks.rawMasks = std::vector<uint8_t>{};
    Sprite skeleton{.name = "k", .specialKind = 2};
    skeleton.skeletonText = "abc";
    const Case cases[] = {{"masks past the block", shortMasks},
                          {"negative mask count", negativeMasks},
                          {"mask count beyond the block", hugeMasks}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l;
        Load(&l, {Sprite{.name = "fine"}, c.sprite});
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(Sprite_Number(), 0);
    }

    // A page-entry word that names no TPAG entry, and a frame count below
    // -1, patched into a good block.
    Sprite one{.name = "p", .width = 4, .height = 4};
    one.frames = {0};
    for (int patch = 0; patch < 3; ++patch) {
        SCOPED_TRACE(patch);
        assetwriter::AssetWriter w;
        assetwriter::SetSpriteChunks(w, {one}, {assetwriter::TexturePageEntry{}});
        std::vector<uint8_t> bytes = w.Build();
        AssetBlock b{bytes.data(), static_cast<uint32_t>(bytes.size())};
        AssetChunk chunk = FindChunk(b, "SPRT");
        uint32_t entry = 0;
        chunk.U32(4, &entry);
        uint32_t value = patch == 0 ? entry : patch == 1 ? 0xFFFFFFFEu : 0x7FFFFFFFu;
        uint32_t at = patch == 0 ? entry + 0x3C : entry + 0x38;
        std::memcpy(bytes.data() + at, &value, 4);
        EXPECT_FALSE(Sprite_Load(chunk));
        EXPECT_EQ(Sprite_Number(), 0);
    }
    // An entry offset past the block.
    {
        assetwriter::AssetWriter w;
        assetwriter::SetSpriteChunks(w, {one}, {assetwriter::TexturePageEntry{}});
        std::vector<uint8_t> bytes = w.Build();
        AssetBlock b{bytes.data(), static_cast<uint32_t>(bytes.size())};
        AssetChunk chunk = FindChunk(b, "SPRT");
        const uint32_t far = b.size - 8;
        std::memcpy(bytes.data() + chunk.start + 4, &far, 4);
        EXPECT_FALSE(Sprite_Load(chunk));
    }
    // A skeleton entry whose lengths hold loads (its data is not read).
    Loaded l;
    Load(&l, {skeleton});
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(Sprite_Data(0)->kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(Sprite_Data(0)->frameCount, SPRITE_SKELETON_FRAMES);
}

TEST_F(SpriteTableTest, FailedAddsLeaveNoGapInTheNewNames) {
    EXPECT_EQ(Sprite_Add(nullptr, 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Add("no such file.png", 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Number(), 0);
    EXPECT_EQ(Sprite_CreateNew(), 0);
    EXPECT_EQ(Sprite_CreateNew(), 1);
    EXPECT_STREQ(Sprite_Name(0), "__newsprite0");
    EXPECT_STREQ(Sprite_Name(1), "__newsprite1");
    EXPECT_TRUE(Sprite_Delete(0));
    EXPECT_FALSE(Sprite_Delete(0));
    EXPECT_FALSE(Sprite_Exists(0));
    EXPECT_EQ(Sprite_CreateNew(), 2);
}

TEST_F(SpriteTableTest, StripsCutIntoFramesOfTheirColumns) {
    std::vector<uint32_t> pixels(100 * 2, 0xFF102030u);
    pixels[99] = 0xFFFFFFFFu;  // the dropped last column
    struct Case {
        int32_t frames, count, width;
    };
    for (const Case& c : {Case{3, 3, 33}, Case{0, 1, 100}, Case{-1, 1, 100}, Case{500, 100, 1}}) {
        SCOPED_TRACE(c.frames);
        CSprite s;
        ASSERT_TRUE(s.LoadFromPixels(pixels.data(), 100, 2, c.frames, true, false, false, 0, 0, true));
        EXPECT_EQ(s.frameCount, c.count);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, 2);
        ASSERT_EQ(s.frameBitmaps.size(), static_cast<size_t>(c.count));
        // Transparent off: full-image box and no masks.
        EXPECT_EQ(s.bboxRight, c.width - 1);
        EXPECT_FALSE(s.MasksPresent());
    }
}

TEST_F(SpriteTableTest, TransparentStripsTakeTheirBoxAndMasksFromTheKeyColour) {
    // 6 x 4, background the bottom-left colour, a 2 x 2 block at (3, 1).
    std::vector<uint32_t> pixels(24, 0xFF00FF00u);
    for (int y = 1; y <= 2; ++y)
        for (int x = 3; x <= 4; ++x) pixels[static_cast<size_t>(y * 6 + x)] = 0xFFFF0000u;
    CSprite s;
    ASSERT_TRUE(s.LoadFromPixels(pixels.data(), 6, 4, 1, true, true, false, 0, 0, false));
    EXPECT_EQ((std::vector<int32_t>{s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom}),
              (std::vector<int32_t>{3, 1, 4, 2}));
    ASSERT_TRUE(s.MasksPresent());
    std::vector<uint8_t> expect(24, 0);
    for (int y = 1; y <= 2; ++y)
        for (int x = 3; x <= 4; ++x) expect[static_cast<size_t>(y * 6 + x)] = 1;
    EXPECT_EQ(s.masks[0], expect);
    // Full-image mode ignores the transparent border; automatic comes back.
    s.SetBBoxMode(SPRITE_BBOX_FULL);
    EXPECT_EQ(s.bboxRight, 5);
    EXPECT_EQ(s.bboxLeft, 0);
    s.SetBBoxMode(SPRITE_BBOX_AUTOMATIC);
    EXPECT_EQ(s.bboxLeft, 3);
    // Manual keeps the box; SetBBox changes it only in manual mode.
    const int32_t box[4] = {-7, 0, 99, 1};
    s.SetBBox(box);
    EXPECT_EQ(s.bboxLeft, 3);
    s.SetBBoxMode(SPRITE_BBOX_MANUAL);
    EXPECT_EQ(s.bboxLeft, 3);
    s.SetBBox(box);
    EXPECT_EQ(s.bboxLeft, -7);
    EXPECT_EQ(s.bboxRight, 99);
    // Precise off frees the masks; on rebuilds them from the bitmaps.
    s.SetPrecise(false);
    EXPECT_FALSE(s.MasksPresent());
    s.SetPrecise(true);
    EXPECT_EQ(s.masks[0], expect);
}

TEST_F(SpriteTableTest, GarbageBytesDecodeToNothing) {
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    CSprite s;
    EXPECT_FALSE(s.LoadFromPNG(junk, sizeof junk, 1, true, true, false, 0, 0, false));
    EXPECT_FALSE(s.LoadFromGIF(junk, sizeof junk, 1, true, true, false, 0, 0, false));
    EXPECT_FALSE(s.LoadFromJPEG(junk, sizeof junk, 1, true, true, false, 0, 0, false));
    EXPECT_EQ(s.frameCount, 0);
}

}  // namespace

namespace {

TEST_F(SpriteTableTest, UrlSpritesStayEmptyUntilTheirDownloadEnds) {
    HttpTest_Reset();
    HttpTest_SetResponse("http://127.0.0.1/junk.png", 200, {1, 2, 3, 4, 5});
    const int32_t before = AsyncRequests_Count();
    const int32_t junk = Sprite_Add("http://127.0.0.1/junk.png", 1, true, true, false, true, 0, 0);
    const int32_t missing = Sprite_Add("https://127.0.0.1/none.png", 1, true, true, false, true, 0, 0);
    EXPECT_EQ(junk, 0);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(AsyncRequests_Count(), before + 2);
    EXPECT_EQ(Sprite_Data(junk)->frameCount, 0);
    // Replace of a URL answers false at once and refills later.
    EXPECT_FALSE(Sprite_Replace(missing, "http://127.0.0.1/none.png", 1, true, true, false, true, 0, 0));
    EXPECT_TRUE(Sprite_Delete(missing));  // the completion then only posts the event
    // The transfers run on the client's workers; each ends in an async pass.
    EXPECT_TRUE(support::StepUntil(support::PumpHttp, [&] { return AsyncRequests_Count() == before; }));
    EXPECT_EQ(Sprite_Data(junk)->frameCount, 0);
    EXPECT_STREQ(Sprite_Data(junk)->name, "__newsprite0");
    HttpTest_Reset();
}

}  // namespace
