// The background table filled from BGND chunks made by the asset writer
// (page entries, empty slots, names, damaged entries), and the operations
// that make and copy backgrounds at run time: appended and deleted slots,
// assign, duplicate, solid colours and gradients against the textures' Python
// model, and alpha from another background.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Background/BackgroundTestSupport.h"

namespace {

using assetwriter::Background;
using bgtest::Block;
using bgtest::DeviceWords;
using bgtest::Pixels;

// Two page entries: the first trimmed inside a 10 x 7 image, the second
// whole; then the BGND of these backgrounds.
void Build(Block* out, std::vector<std::optional<Background>> backgrounds) {
    assetwriter::AssetWriter w;
    w.AddTexturePageEntry({.x = 2, .y = 3, .width = 8, .height = 6, .xoffset = 1, .yoffset = 1, .cropWidth = 8,
                           .cropHeight = 6, .fullWidth = 10, .fullHeight = 7, .page = 0});
    w.AddTexturePageEntry({.x = 20, .y = 0, .width = 16, .height = 4, .cropWidth = 16, .cropHeight = 4,
                           .fullWidth = 16, .fullHeight = 4, .page = 0});
    for (auto& b : backgrounds) {
        if (b)
            w.AddBackground(*b);
        else
            w.AddEmptyBackgroundSlot();
    }
    out->Take(w.Build());
}

class BackgroundTableTest : public bgtest::BackgroundTest {};

TEST_F(BackgroundTableTest, ChunkEntriesLoadAsWritten) {
    Block b;
    Build(&b, {Background{.name = "bg_sky", .transparent = 1, .smooth = 0, .preload = 1, .pageEntry = 0},
               std::nullopt, Background{.name = "bg_sea", .transparent = 0, .smooth = 7, .pageEntry = 1},
               Background{.name = "bg_bare"}, Background{.name = "bg_sky", .pageEntry = 1}});
    ASSERT_TRUE(Background_Load(b.Chunk("BGND")));
    ASSERT_EQ(Background_Number(), 5);

    // The size is the page entry's untrimmed image, not its rectangle.
    const CBackground* sky = Background_Data(0);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetWidth(), 10);
    EXPECT_EQ(sky->GetHeight(), 7);
    EXPECT_TRUE(sky->GetTransparent());
    EXPECT_FALSE(sky->GetSmooth());
    EXPECT_TRUE(sky->GetPreload());
    ASSERT_NE(sky->GetPageEntry(), nullptr);
    EXPECT_EQ(sky->GetPageEntry()->x, 2);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(sky->GetPageEntry()) - b.bytes.data(),
              std::ptrdiff_t(b.Chunk("TPAG").start + 4 + 4 * 2));
    EXPECT_EQ(sky->GetBitmap(), nullptr);
    EXPECT_EQ(sky->GetOwnTexture(), -1);
    // Scripts see the entry as its registered handle.
    const int64_t handle = sky->GetTexture();
    EXPECT_EQ(GR_TPE_FromHandle(handle), sky->GetPageEntry());

    // Flags are 0 or 1; a background without an entry is 0 x 0.
    EXPECT_TRUE(Background_Data(2)->GetSmooth());
    EXPECT_EQ(Background_Data(2)->GetWidth(), 16);
    const CBackground* bare = Background_Data(3);
    EXPECT_EQ(bare->GetWidth(), 0);
    EXPECT_EQ(bare->GetHeight(), 0);
    EXPECT_EQ(bare->GetPageEntry(), nullptr);
    EXPECT_EQ(bare->GetTexture(), -1);

    // The empty slot, the names, the finder.
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_EQ(Background_Data(1), nullptr);
    EXPECT_STREQ(Background_Name(1), "<undefined>");
    EXPECT_STREQ(Background_Name(5), "<undefined>");
    EXPECT_STREQ(Background_Name(-1), "<undefined>");
    EXPECT_STREQ(Background_Name(2), "bg_sea");
    EXPECT_EQ(Background_Find("bg_sky"), 0);
    EXPECT_EQ(Background_Find("bg_bare"), 3);
    EXPECT_EQ(Background_Find("BG_BARE"), -1);
    EXPECT_EQ(Background_Find(nullptr), -1);
    int32_t w = -1, h = -1;
    EXPECT_TRUE(Background_Size(2, &w, &h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 4);
    EXPECT_FALSE(Background_Size(1, &w, &h));
    EXPECT_FALSE(Background_Size(9, &w, &h));

    // A second load starts from an empty table.
    Block empty;
    Build(&empty, {Background{.name = "only"}});
    ASSERT_TRUE(Background_Load(empty.Chunk("BGND")));
    EXPECT_EQ(Background_Number(), 1);
    EXPECT_EQ(Background_Find("bg_sky"), -1);
}

// Each case damages one word of a one-background block; the load fails and
// leaves no table, whatever was loaded before.
TEST_F(BackgroundTableTest, DamagedEntriesFailTheLoadAndLeaveNoTable) {
    enum Where { kCount, kEntry, kName, kPage, kPageListed };
    struct Case {
        const char* what;
        Where where;
        int64_t value;  // >= 0: the word; -N: block size - N
    } cases[] = {
        {"count past the chunk", kCount, 3},
        {"count of all ones", kCount, 0xFFFFFFFF},
        {"entry past the block", kEntry, 0xFFFFFFF0},
        {"entry in the last 12 bytes", kEntry, -12},
        {"entry in the last 16 bytes", kEntry, -16},
        {"name that is no string", kName, 0xFFFFFF00},
        {"name inside a word", kName, 6},
        {"page entry past the block", kPage, 0xFFFFFFF0},
        {"page entry that TPAG does not list", kPage, 8},
        {"page entry that TPAG lists in the last 20 bytes", kPageListed, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Block good;
        Build(&good, {Background{.name = "before", .pageEntry = 1}});
        ASSERT_TRUE(Background_Load(good.Chunk("BGND")));
        ASSERT_EQ(Background_Number(), 1);

        Block b;
        Build(&b, {Background{.name = "bg", .pageEntry = 0}});
        const AssetChunk chunk = b.Chunk("BGND");
        uint32_t entry = 0;
        ASSERT_TRUE(chunk.U32(4, &entry));
        const uint32_t value =
            c.value >= 0 ? uint32_t(c.value) : uint32_t(int64_t(b.bytes.size()) + c.value);
        const uint32_t at[] = {chunk.start, chunk.start + 4, entry, entry + 16, entry + 16};
        b.PutU32(at[c.where], value);
        if (c.where == kPageListed) b.PutU32(b.Chunk("TPAG").start + 4, value);
        EXPECT_FALSE(Background_Load(b.Chunk("BGND")));
        EXPECT_EQ(Background_Number(), 0);
        EXPECT_EQ(Background_Find("before"), -1);
    }
    // A chunk too short for its count word.
    Block shortChunk;
    {
        assetwriter::AssetWriter w;
        w.AddRawChunk("BGND", {1, 0});
        shortChunk.Take(w.Build());
    }
    EXPECT_FALSE(Background_Load(shortChunk.Chunk("BGND")));
    EXPECT_EQ(Background_Number(), 0);
}

TEST_F(BackgroundTableTest, AppendedSlotsAreNamedByIndexAndDeletedSlotsStayEmpty) {
    EXPECT_EQ(Background_AddEmpty(), 0);
    EXPECT_EQ(Background_AddEmpty(), 1);
    EXPECT_STREQ(Background_Name(1), "__newbackground1");
    EXPECT_EQ(Background_Data(1)->GetWidth(), 0);
    EXPECT_EQ(Background_Data(1)->GetTexture(), -1);
    EXPECT_TRUE(Background_Delete(0));
    EXPECT_FALSE(Background_Delete(0));
    EXPECT_FALSE(Background_Delete(2));
    EXPECT_FALSE(Background_Delete(-1));
    EXPECT_FALSE(Background_Exists(0));
    EXPECT_EQ(Background_Find("__newbackground0"), -1);
    EXPECT_EQ(Background_AddEmpty(), 2);  // the emptied slot is not reused
    EXPECT_EQ(Background_Number(), 3);
    EXPECT_EQ(Background_Duplicate(0), -1);
    EXPECT_EQ(Background_Duplicate(7), -1);
    EXPECT_EQ(Background_Number(), 3);
}

TEST_F(BackgroundTableTest, AssignSharesThePageEntryCopiesBitmapsAndRefusesItself) {
    Block b;
    Build(&b, {Background{.name = "bg_page", .preload = 1, .pageEntry = 0}});
    ASSERT_TRUE(Background_Load(b.Chunk("BGND")));
    const int32_t solid = Background_AddEmpty();
    Background_Data(solid)->CreateSolid(3, 2, 0x0000FF, true);
    const int32_t other = Background_AddEmpty();

    // Onto itself: false, nothing changes.
    const int32_t ownTexture = Background_Data(solid)->GetOwnTexture();
    EXPECT_FALSE(Background_Assign(solid, solid));
    EXPECT_EQ(Background_Data(solid)->GetOwnTexture(), ownTexture);
    EXPECT_EQ(Background_Data(solid)->GetWidth(), 3);
    EXPECT_TRUE(GR_Texture_Exists(ownTexture));

    // From a texture-page background: the entry is shared, nothing is read.
    ASSERT_TRUE(Background_Assign(other, 0));
    const CBackground* o = Background_Data(other);
    EXPECT_EQ(o->GetPageEntry(), Background_Data(0)->GetPageEntry());
    EXPECT_EQ(o->GetBitmap(), nullptr);
    EXPECT_EQ(o->GetOwnTexture(), -1);
    EXPECT_EQ(o->GetWidth(), 10);
    EXPECT_TRUE(o->GetPreload());

    // From a bitmap background: an own copy in an own texture.
    ASSERT_TRUE(Background_Assign(other, solid));
    EXPECT_EQ(o->GetPageEntry(), nullptr);
    ASSERT_NE(o->GetBitmap(), nullptr);
    EXPECT_NE(o->GetBitmap(), Background_Data(solid)->GetBitmap());
    EXPECT_EQ(Pixels(o->GetBitmap()), Pixels(Background_Data(solid)->GetBitmap()));
    EXPECT_NE(o->GetOwnTexture(), ownTexture);
    EXPECT_EQ(DeviceWords(o->GetOwnTexture()), std::vector<uint32_t>(6, 0xFFFF0000u));

    // Into an empty slot: a background is made there; from none: false.
    ASSERT_TRUE(Background_Delete(other));
    EXPECT_FALSE(Background_Assign(solid, other));
    EXPECT_FALSE(Background_Assign(other, 9));
    EXPECT_FALSE(Background_Assign(9, solid));
    EXPECT_FALSE(Background_Exists(other));
    ASSERT_TRUE(Background_Assign(other, solid));
    EXPECT_TRUE(Background_Exists(other));
    EXPECT_STREQ(Background_Name(other), "__newbackground2");
    EXPECT_EQ(Background_Data(other)->GetWidth(), 3);

    // A duplicate of a bitmap background owns its copy.
    const int32_t copy = Background_Duplicate(solid);
    ASSERT_EQ(copy, 3);
    EXPECT_STREQ(Background_Name(copy), "__newbackground3");
    EXPECT_EQ(Pixels(Background_Data(copy)->GetBitmap()), Pixels(Background_Data(solid)->GetBitmap()));
    EXPECT_NE(Background_Data(copy)->GetOwnTexture(), ownTexture);
    EXPECT_TRUE(GR_Texture_Exists(Background_Data(copy)->GetOwnTexture()));
}

// Every case of the textures' gradient model, as a background: its bitmap
// and the texture the device holds.
TEST_F(BackgroundTableTest, GradientAndSolidPixelsEqualThePythonModels) {
    const std::string text = bgtest::RunPython("Files/Graphics/gradient_model.py");
    ASSERT_FALSE(text.empty());
    std::istringstream lines(text);
    std::string line;
    int cases = 0;
    CBackground bg;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        int32_t w, h, kind;
        uint32_t c1, c2;
        std::string colon;
        ASSERT_TRUE(in >> w >> h >> c1 >> c2 >> kind >> colon);
        SCOPED_TRACE(line.substr(0, line.find(':')));
        std::vector<uint32_t> expected;
        std::string word;
        while (in >> word) expected.push_back(uint32_t(std::stoul(word, nullptr, 16)));
        bg.CreateGradient(w, h, int32_t(c1), int32_t(c2), kind, true);
        ASSERT_EQ(int64_t(expected.size()), int64_t(bg.GetWidth()) * bg.GetHeight());
        EXPECT_FALSE(bg.GetTransparent());
        EXPECT_EQ(Pixels(bg.GetBitmap()), expected);
        EXPECT_EQ(DeviceWords(bg.GetOwnTexture()), expected);
        ++cases;
    }
    EXPECT_EQ(cases, 352);
    // Only the last texture is alive: each Create frees the one before.
    EXPECT_EQ(GR_Texture_Count() > 0, true);
    int32_t live = 0;
    for (int32_t id = 0; id < GR_Texture_Count(); ++id) live += GR_Texture_Exists(id) ? 1 : 0;
    EXPECT_EQ(live, 1);

    const bgtest::Expected solid = bgtest::ParseWords(
        bgtest::RunPython("Files/Background/background_images.py solid 5 3 " + std::to_string(0x7F123456)));
    ASSERT_EQ(solid.w, 5);
    bg.CreateSolid(5, 3, 0x7F123456, false);
    EXPECT_EQ(bg.GetWidth(), 5);
    EXPECT_EQ(bg.GetHeight(), 3);
    EXPECT_EQ(Pixels(bg.GetBitmap()), solid.words);
    EXPECT_EQ(DeviceWords(bg.GetOwnTexture()), solid.words);
    bg.CreateSolid(0, -4, 0xFF, false);  // below 1 counts as 1
    EXPECT_EQ(bg.GetWidth(), 1);
    EXPECT_EQ(bg.GetHeight(), 1);
}

TEST_F(BackgroundTableTest, AlphaFromAnotherNeedsTwoBitmaps) {
    CBackground a, grey, page;
    a.CreateSolid(2, 2, 0xFFFFFF, false);
    grey.CreateGradient(2, 1, 0x000000, 0xFFFFFF, 0, false);  // 0, then 128 grey
    a.SetAlphaFrom(grey);
    EXPECT_EQ(Pixels(a.GetBitmap()), (std::vector<uint32_t>{0x00FFFFFF, 0x80FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(DeviceWords(a.GetOwnTexture()), Pixels(a.GetBitmap()));
    EXPECT_EQ(Log(), "");
    a.SetAlphaFrom(page);
    page.SetAlphaFrom(a);
    EXPECT_EQ(Log(), "Both bitmaps need to be duplicated first\nBoth bitmaps need to be duplicated first\n");
}

}  // namespace
