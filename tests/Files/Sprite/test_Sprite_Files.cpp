// Sprites from image files that PIL made (sprite_files_oracle.py): PNG, GIF
// and JPEG through Sprite_Add and Sprite_Replace, found in the save area
// first, then the game folder. Every frame equals PIL's crop of the strip;
// with transparent on the bottom-left colour is removed and the box and the
// masks equal numpy's non-key pixels; with it off the alpha stays, the box
// is the frame and there are no masks. The signature decides the decoder,
// garbage adds nothing, and a ".json" name asks the skeleton loader first.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Win32/QuillonM.h"
#include "support/SourceTree.h"

namespace {

using support::Python;
using support::SourceDir;

std::string g_debug;
void Capture(const char* text) { g_debug += text; }

std::string Oracle() { return SourceDir() + "/tests/Files/Sprite/sprite_files_oracle.py"; }

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// One line of the oracle's cases.txt.
struct Case {
    int32_t n;
    std::string file;
    int32_t frames, transparent, count, width, height, box[4], masks, tolerance;
};

class SpriteFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string templ = std::string(P_tmpdir) + "/quill_sprite_files_XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root_ = templ;
        game_ = root_ + "/game";
        const std::string data = root_ + "/data";
        save_ = data + "/proj";
        expect_ = root_ + "/expect";
        for (const std::string& d : {game_, data, save_, expect_}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        Runner_ResetForTests();
        Runner_SetDataFileName((game_ + "/data.win").c_str());
        Runner_SetProjectName("proj");
        const std::string cmd = Python() + " " + Oracle() + " files " + save_ + " " + game_ + " " + expect_;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(expect_ + "/cases.txt");
        std::string line;
        for (int32_t n = 0; std::getline(in, line); ++n) {
            std::istringstream ls(line);
            Case c{};
            c.n = n;
            ls >> c.file >> c.frames >> c.transparent >> c.count >> c.width >> c.height >> c.box[0] >> c.box[1] >>
                c.box[2] >> c.box[3] >> c.masks >> c.tolerance;
            cases_.push_back(c);
        }
        ASSERT_GE(cases_.size(), 8u);
        g_debug.clear();
        Console_SetDebugSink(Capture);
    }
    void TearDown() override {
        Console_SetDebugSink(nullptr);
        Sprite_SetSkeletonFileLoader(nullptr);
        Sprite_Init();
        Runner_ResetForTests();
        std::system(("rm -rf '" + root_ + "'").c_str());
    }

    // The sprite in slot index is what case c says, frame by frame.
    void ExpectLoaded(int32_t index, const Case& c) {
        SCOPED_TRACE(c.file + " frames " + std::to_string(c.frames) + " transparent " + std::to_string(c.transparent));
        const CSprite* s = Sprite_Data(index);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, SPRITE_KIND_BITMAP);
        ASSERT_EQ(s->frameCount, c.count);
        ASSERT_EQ(s->width, c.width);
        ASSERT_EQ(s->height, c.height);
        ASSERT_EQ(s->frameBitmaps.size(), static_cast<size_t>(c.count));
        EXPECT_EQ((std::vector<int32_t>{s->bboxLeft, s->bboxTop, s->bboxRight, s->bboxBottom}),
                  (std::vector<int32_t>{c.box[0], c.box[1], c.box[2], c.box[3]}));
        EXPECT_EQ(s->bboxMode, SPRITE_BBOX_AUTOMATIC);
        EXPECT_EQ(s->transparent, c.transparent != 0);
        ASSERT_EQ(s->MasksPresent(), c.masks != 0);
        if (c.masks != 0) {
            EXPECT_EQ(s->MaskCount(), c.count);
        }
        const size_t pixels = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
        for (int32_t f = 0; f < c.count; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const std::vector<uint8_t> rgba =
                ReadBytes(expect_ + "/" + std::to_string(c.n) + "." + std::to_string(f) + ".rgba");
            ASSERT_EQ(rgba.size(), pixels * 4);
            const CBitmap32& b = *s->frameBitmaps[static_cast<size_t>(f)];
            ASSERT_EQ(b.GetWidth(), c.width);
            ASSERT_EQ(b.GetHeight(), c.height);
            int worst = 0, wrongAlpha = 0;
            for (size_t i = 0; i < pixels; ++i) {
                const uint32_t w = b.Pixels()[i];
                const int got[4] = {int(w >> 16 & 0xFF), int(w >> 8 & 0xFF), int(w & 0xFF), int(w >> 24)};
                if (got[3] != rgba[i * 4 + 3]) ++wrongAlpha;
                // A removed key pixel takes a neighbour's colour: only its
                // alpha is compared.
                if (c.transparent != 0 && rgba[i * 4 + 3] == 0) continue;
                for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(got[k] - rgba[i * 4 + k]));
            }
            EXPECT_EQ(wrongAlpha, 0);
            EXPECT_LE(worst, c.tolerance);
            if (c.masks != 0) {
                const std::vector<uint8_t> mask =
                    ReadBytes(expect_ + "/" + std::to_string(c.n) + "." + std::to_string(f) + ".mask");
                EXPECT_EQ(s->masks[static_cast<size_t>(f)], mask);
            }
        }
    }

    std::string root_, game_, save_, expect_;
    std::vector<Case> cases_;
};

TEST_F(SpriteFilesTest, AddAndReplaceGiveWhatPilAndNumpyGive) {
    std::vector<int32_t> added;
    for (const Case& c : cases_) {
        const int32_t index = Sprite_Add(c.file.c_str(), c.frames, true, c.transparent != 0, false, true, 3, 2);
        ASSERT_EQ(index, static_cast<int32_t>(added.size())) << c.file;
        EXPECT_STREQ(Sprite_Name(index), ("__newsprite" + std::to_string(index)).c_str());
        EXPECT_EQ(Sprite_Data(index)->xOrigin, 3);
        EXPECT_EQ(Sprite_Data(index)->yOrigin, 2);
        ExpectLoaded(index, c);
        added.push_back(index);
    }
    // Replace refills a slot in place, keeping its index and name; run the
    // cases backwards over slot 0 so every one lands on another sprite.
    for (auto it = cases_.rbegin(); it != cases_.rend(); ++it) {
        EXPECT_TRUE(Sprite_Replace(0, it->file.c_str(), it->frames, true, it->transparent != 0, false, true, 0, 0));
        EXPECT_STREQ(Sprite_Data(0)->name, "__newsprite0");
        EXPECT_EQ(Sprite_Data(0)->index, 0);
        ExpectLoaded(0, *it);
    }
    // An emptied slot is refilled; a missing file leaves the slot alone.
    ASSERT_TRUE(Sprite_Delete(1));
    EXPECT_FALSE(Sprite_Replace(1, "nowhere.png", 1, true, true, false, true, 0, 0));
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_TRUE(Sprite_Replace(1, cases_[0].file.c_str(), 3, true, true, false, true, 0, 0));
    EXPECT_STREQ(Sprite_Name(1), "__newsprite1");
    ExpectLoaded(1, cases_[0]);
    EXPECT_FALSE(
        Sprite_Replace(static_cast<int32_t>(added.size()), cases_[0].file.c_str(), 3, true, true, false, true, 0, 0));
    EXPECT_EQ(g_debug.find("Unable to load"), std::string::npos) << g_debug;
}

TEST_F(SpriteFilesTest, GarbageAddsNothingAndTheNextAddsTakeConsecutiveNames) {
    ASSERT_EQ(Sprite_Add("strip.png", 1, true, true, false, true, 0, 0), 0);
    EXPECT_EQ(Sprite_Add("garbage.png", 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Number(), 1);
    EXPECT_FALSE(Sprite_Replace(0, "garbage.png", 1, true, true, false, true, 0, 0));
    EXPECT_EQ(Sprite_Add("strip.gif", 1, true, true, false, true, 0, 0), 1);
    EXPECT_EQ(Sprite_Add("photo.jpg", 1, true, false, false, true, 0, 0), 2);
    EXPECT_STREQ(Sprite_Name(1), "__newsprite1");
    EXPECT_STREQ(Sprite_Name(2), "__newsprite2");
    EXPECT_EQ(Sprite_Find("__newsprite2"), 2);
}

std::vector<std::string> g_skeletonPaths;
bool g_skeletonAnswer = false;

TEST_F(SpriteFilesTest, JsonNamesGoToTheSkeletonLoaderFirst) {
    Sprite_SetSkeletonFileLoader([](CSprite*, const char* path) {
        g_skeletonPaths.push_back(path);
        return g_skeletonAnswer;
    });
    g_skeletonPaths.clear();
    // The loader declines: the text goes on as an image and fails.
    g_skeletonAnswer = false;
    EXPECT_EQ(Sprite_Add("image.JSON", 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(g_skeletonPaths, std::vector<std::string>{"image.JSON"});
    // The loader takes it: a skeleton sprite without a frame limit.
    g_skeletonAnswer = true;
    const int32_t index = Sprite_Add("image.JSON", 1, true, true, false, true, 0, 0);
    ASSERT_EQ(index, 0);
    EXPECT_EQ(Sprite_Data(index)->kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(Sprite_Data(index)->frameCount, SPRITE_SKELETON_FRAMES);
    // An image name never asks it; a missing ".json" file is not looked at.
    g_skeletonPaths.clear();
    EXPECT_EQ(Sprite_Add("strip.png", 1, true, true, false, true, 0, 0), 1);
    EXPECT_EQ(Sprite_Add("absent.json", 1, true, true, false, true, 0, 0), -1);
    EXPECT_TRUE(g_skeletonPaths.empty());
}

}  // namespace
