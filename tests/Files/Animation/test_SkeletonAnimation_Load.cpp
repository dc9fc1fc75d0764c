// Skeleton sprites loaded through the program's start-up: a kind-2 SPRT
// entry from the asset writer (scrambled texts, PNG page) in a linked block,
// twice in one process over the same bytes; sprite_add of ".json" files with
// their atlas and page in the save area and in the game folder; and the
// refusals (missing atlas or page, a name leading out of the sandbox, a
// damaged entry).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "SkeletonWorld.h"

namespace {

using skelworld::SkeletonWorldTest;

void ExpectGuardLoaded(int32_t index) {
    const CSprite* s = Sprite_Data(index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(s->frameCount, 2147483647);
    ASSERT_NE(s->skeleton, nullptr);
    ASSERT_TRUE(s->skeleton->IsComplete());
    const qsk::AtlasPage* page = s->skeleton->Atlas()->FirstPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width, support::kGuardPage);
    EXPECT_EQ(page->height, support::kGuardPage);
    const TextureSlot* slot = GR_Texture_GetSlot(page->texture);
    ASSERT_NE(slot, nullptr) << "the page's PNG became a texture";
    EXPECT_EQ(slot->width, support::kGuardPage);
    EXPECT_EQ(s->skeleton->Data()->animations.front()->name, "swing");
}

TEST_F(SkeletonWorldTest, AWrittenEntryLoadsTwiceFromTheSameBlock) {
    ExpectGuardLoaded(skelworld::kGuard);
    ExpectGuardLoaded(skelworld::kGuard2);
    // The same block bytes again, as a game restart in one process sees
    // them: the texts were unscrambled into copies, not in the block.
    world.Stop();
    std::vector<uint8_t> same = std::move(miniworld::g_Block);
    ASSERT_TRUE(world.Start(std::move(same))) << miniworld::g_Log;
    ExpectGuardLoaded(skelworld::kGuard);
}

TEST(SkeletonEntry, ThePageTakesTheEntrysSizeWords) {
    assetwriter::AssetWriter w;
    assetwriter::Sprite s = skelworld::GuardSpriteEntry("spr_guard");
    s.pageWidth = 64;
    s.pageHeight = 48;
    assetwriter::SetSpriteChunks(w, {s}, {});
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::MiniWorld world;
    ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
    const qsk::AtlasPage* page = Sprite_Data(0)->skeleton->Atlas()->FirstPage();
    EXPECT_EQ(page->width, 64);
    EXPECT_EQ(page->height, 48);
    EXPECT_EQ(GR_Texture_GetSlot(page->texture)->width, support::kGuardPage) << "the texture is the decoded image";
}

// Entries whose texts do not load say why and leave a skeleton sprite
// without data, which draws nothing and gives its instances no skeleton;
// the sprites after it load.
TEST(SkeletonEntry, FaultyTextsLeaveASkeletonSpriteWithoutData) {
    struct Case {
        const char* name;
        void (*spoil)(assetwriter::Sprite&);
    };
    const Case cases[] = {
        {"skeleton text", [](assetwriter::Sprite& s) { s.skeletonText = "{\"bones\": [ {\"name\": 3} ]}"; }},
        {"atlas text", [](assetwriter::Sprite& s) { s.atlasText = "\npage.png\nsize: 4,4\n"; }},
        {"page size 0", [](assetwriter::Sprite& s) { s.pageWidth = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        assetwriter::AssetWriter w;
        assetwriter::Sprite s = skelworld::GuardSpriteEntry("spr_bad");
        c.spoil(s);
        assetwriter::SetSpriteChunks(w, {s, skelworld::GuardSpriteEntry("spr_guard")}, {});
        w.AddObject({.name = "obj_bad", .sprite = 0});
        w.AddRoom(miniworld::EmptyRoom());
        miniworld::MiniWorld world;
        ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
        EXPECT_NE(miniworld::g_Log.find("Error: "), std::string::npos) << miniworld::g_Log;
        const CSprite* bad = Sprite_Data(0);
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->kind, SPRITE_KIND_SKELETON);
        EXPECT_EQ(bad->frameCount, 2147483647);
        EXPECT_EQ(bad->skeleton, nullptr);
        ExpectGuardLoaded(1);
        CInstance* i = Command_CreateInstance(0, 10, 10);
        EXPECT_EQ(i->GetSkeleton(), nullptr);
        EXPECT_EQ(i->GetImageNumber(), 0);
        EXPECT_EQ(world.Frames(2), 2) << "drawn as nothing";
    }
}

// ---- ".json" files through sprite_add

class SkeletonFileTest : public SkeletonWorldTest {
  protected:
    void SetUp() override {
        SkeletonWorldTest::SetUp();
        char dir[] = "/tmp/quill_skel_files_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        game_ = root_ + "/game/";
        save_ = root_ + "/save/";
        for (const std::string& d : {game_, save_, game_ + "art/", save_ + "art/"})
            ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
        Runner_SetDataFileName((game_ + "data.win").c_str());
        Runner_SetSavePrePend(save_.c_str());
        ASSERT_EQ(std::string(GetGameDirectory()), game_);
    }
    void TearDown() override {
        Runner_SetSavePrePend(nullptr);
        Runner_SetDataFileName(nullptr);
        SkeletonWorldTest::TearDown();
        const int rc = std::system(("rm -rf '" + root_ + "'").c_str());
        (void)rc;
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static void WriteGuard(const std::string& dir, bool atlas = true, bool page = true) {
        Write(dir + "guard.json", support::SkeletonFixture("guard.json"));
        if (atlas) Write(dir + "guard.atlas", support::SkeletonFixture("guard.atlas"));
        const std::vector<uint8_t> png = support::GuardPagePng();
        if (page) Write(dir + "guard.png", std::string(png.begin(), png.end()));
    }
    static int32_t Add(const char* path) { return Sprite_Add(path, 1, true, true, false, true, 0, 0); }

    std::string root_, game_, save_;
};

TEST_F(SkeletonFileTest, AJsonFileLoadsFromTheSaveAreaAndTheGameFolder) {
    for (const std::string& dir : {save_, game_}) {
        SCOPED_TRACE(dir);
        WriteGuard(dir + "art/");
        miniworld::g_Log.clear();
        const int32_t index = Add("art/guard.json");
        ASSERT_GE(index, 0) << miniworld::g_Log;
        ExpectGuardLoaded(index);
        EXPECT_NE(miniworld::g_Log.find("First region name: torso, x: 0, y: 0\n"), std::string::npos)
            << miniworld::g_Log;
        EXPECT_NE(miniworld::g_Log.find("First page name: guard.png, size: 32, 32\n"), std::string::npos);
        EXPECT_NE(miniworld::g_Log.find("Default skin name: default\n"), std::string::npos);
        std::remove((dir + "art/guard.json").c_str());
        std::remove((dir + "art/guard.atlas").c_str());
        std::remove((dir + "art/guard.png").c_str());
    }
}

TEST_F(SkeletonFileTest, AMissingAtlasOrPageOrAWayOutAddsNothing) {
    WriteGuard(game_ + "art/", false, true);
    EXPECT_EQ(Add("art/guard.json"), -1) << "no atlas: the text is tried as an image";
    std::remove((game_ + "art/guard.png").c_str());
    WriteGuard(game_ + "art/", true, false);
    EXPECT_EQ(Add("art/guard.json"), -1) << "no page image";
    // A complete set outside both folders, reached by "..".
    WriteGuard(root_ + "/");
    EXPECT_EQ(Add("../guard.json"), -1);
    EXPECT_EQ(Add("art/../../guard.json"), -1);
    const int32_t before = Sprite_Number();
    EXPECT_EQ(Add("art/missing.json"), -1);
    EXPECT_EQ(Sprite_Number(), before) << "a failed add leaves no slot";
}

}  // namespace
