// Backgrounds from image files that PIL made, in the game folder and the save
// area: the pixels PIL decodes (alpha kept, or the bottom-left colour keyed
// out), the signature deciding the decoder, files that are missing or do not
// decode, replace keeping the old image on failure, and an image over the
// device's maximum texture size.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Background/BackgroundTestSupport.h"
#include "Files/IO/Win32/LoadSave_Folders.h"

namespace {

using bgtest::DeviceWords;
using bgtest::Pixels;

// A folder made with mkdtemp, removed with its files.
struct Folder {
    std::string path;
    Folder() {
        const char* t = std::getenv("TMPDIR");
        std::string templ = std::string(t && t[0] ? t : "/tmp") + "/quill_bg_XXXXXX";
        if (mkdtemp(templ.data()) != nullptr) path = templ;
    }
    ~Folder() {
        if (!path.empty() && std::system(("rm -rf '" + path + "'").c_str()) != 0) std::abort();
    }
};

class BackgroundFilesTest : public bgtest::BackgroundTest {
  protected:
    void SetUp() override {
        BackgroundTest::SetUp();
        ASSERT_FALSE(game_.path.empty());
        ASSERT_FALSE(save_.path.empty());
        bgtest::RunPython("Files/Background/background_images.py make '" + game_.path + "'");
        ASSERT_TRUE(std::ifstream(game_.path + "/wide.png").good()) << "background_images.py make failed";
        Runner_SetDataFileName((game_.path + "/data.win").c_str());
        Runner_SetSavePrePend((save_.path + "/").c_str());
    }
    void TearDown() override {
        Runner_SetSavePrePend(nullptr);
        Runner_SetDataFileName(nullptr);
        GraphicsFake_SetMaxTextureSize(8192);
        BackgroundTest::TearDown();
    }
    // What background_images.py says the file in the game folder decodes to.
    bgtest::Expected Expect(const char* file, bool key) const {
        return bgtest::ParseWords(bgtest::RunPython("Files/Background/background_images.py expect '" + game_.path +
                                                    "/" + file + "' " + (key ? "key" : "keep")));
    }
    Folder game_, save_;
};

// The keyed-out pixels compare by their alpha only (their colour is taken
// from a neighbour so that filtering does not bleed the key in).
void ExpectImage(const CBackground* b, const bgtest::Expected& e, int tolerance) {
    ASSERT_NE(b, nullptr);
    ASSERT_GT(e.w, 0);
    EXPECT_EQ(b->GetWidth(), e.w);
    EXPECT_EQ(b->GetHeight(), e.h);
    const std::vector<uint32_t> px = Pixels(b->GetBitmap());
    ASSERT_EQ(px.size(), e.words.size());
    EXPECT_EQ(DeviceWords(b->GetOwnTexture()), px);
    int bad = 0;
    for (size_t i = 0; i < px.size() && bad < 5; ++i) {
        const uint32_t got = px[i], want = e.words[i];
        if ((want >> 24) == 0) {
            if ((got >> 24) != 0) ++bad, ADD_FAILURE() << "pixel " << i << " should be transparent";
            continue;
        }
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF);
            if (d > tolerance || d < -tolerance) {
                ++bad;
                ADD_FAILURE() << "pixel " << i << std::hex << " got " << got << " want " << want;
                break;
            }
        }
    }
}

TEST_F(BackgroundFilesTest, FilesDecodeToThePixelsPilMadeThemFrom) {
    struct Case {
        const char* file;
        bool removeBack;
        int tolerance;
    } cases[] = {
        {"alpha.png", false, 0},   // alpha kept
        {"alpha.png", true, 0},    // opaque, bottom-left colour keyed out
        {"keyed.png", true, 0},    // three key pixels; one a step off stays
        {"keyed.png", false, 0},
        {"photo.png", false, 0},   // JPEG bytes under a .png name
        {"small.gif", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.removeBack ? " keyed" : " alpha kept"));
        const int32_t before = Background_Number();
        const int32_t i = Background_Add(c.file, c.removeBack, false, true);
        ASSERT_EQ(i, before);
        EXPECT_STREQ(Background_Name(i), ("__newbackground" + std::to_string(i)).c_str());
        EXPECT_EQ(Background_Data(i)->GetTransparent(), c.removeBack);
        ExpectImage(Background_Data(i), Expect(c.file, c.removeBack), c.tolerance);
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(BackgroundFilesTest, TheSaveAreaComesFirst) {
    ASSERT_EQ(std::system(("cp '" + game_.path + "/keyed.png' '" + save_.path + "/alpha.png'").c_str()), 0);
    const int32_t i = Background_Add("alpha.png", false, false, false);
    ASSERT_GE(i, 0);
    ExpectImage(Background_Data(i), Expect("keyed.png", false), 0);
}

TEST_F(BackgroundFilesTest, MissingAndUndecodableFilesAddNothing) {
    EXPECT_EQ(Background_Add("absent.png", false, false, true), -1);
    EXPECT_EQ(Background_Add(nullptr, false, false, true), -1);
    EXPECT_EQ(Background_Add("../outside.png", false, false, true), -1);
    EXPECT_EQ(Background_Number(), 0);
    EXPECT_EQ(Log().find("Failed to decode"), std::string::npos);
    EXPECT_EQ(Background_Add("junk.png", false, false, true), -1);
    EXPECT_EQ(Background_Add("noise.bin", true, false, true), -1);
    EXPECT_EQ(Background_Number(), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("Failed to decode background data in junk.png\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to decode background data in noise.bin\n"), std::string::npos) << log;
    // The failed adds left no gap in the names.
    EXPECT_EQ(Background_Add("keyed.png", false, false, true), 0);
    EXPECT_EQ(Background_Add("small.gif", false, false, true), 1);
    EXPECT_STREQ(Background_Name(1), "__newbackground1");
    EXPECT_EQ(GR_Texture_Count() >= 2, true);
}

TEST_F(BackgroundFilesTest, ReplaceKeepsTheOldImageWhenTheNewOneFails) {
    const int32_t i = Background_Add("keyed.png", false, false, true);
    ASSERT_EQ(i, 0);
    const CBackground* b = Background_Data(i);
    const int32_t texture = b->GetOwnTexture();
    const std::vector<uint32_t> before = Pixels(b->GetBitmap());
    for (const char* name : {"junk.png", "absent.png", "noise.bin"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Background_Replace(i, name, true, true, false));
        EXPECT_EQ(Background_Data(i), b);
        EXPECT_EQ(b->GetOwnTexture(), texture);
        EXPECT_TRUE(GR_Texture_Exists(texture));
        EXPECT_EQ(Pixels(b->GetBitmap()), before);
        EXPECT_EQ(b->GetWidth(), 9);
        EXPECT_FALSE(b->GetTransparent());
    }
    EXPECT_FALSE(Background_Replace(1, "alpha.png", false, false, false));
    EXPECT_FALSE(Background_Replace(-1, "alpha.png", false, false, false));
    EXPECT_FALSE(Background_Replace(i, nullptr, false, false, false));

    ASSERT_TRUE(Background_Replace(i, "alpha.png", false, false, true));
    ExpectImage(b, Expect("alpha.png", false), 0);
    EXPECT_FALSE(GR_Texture_Exists(texture) && GR_Texture_GetSlot(texture)->width == 9);
}

TEST_F(BackgroundFilesTest, ReplaceIntoAnEmptySlotMakesABackgroundThere) {
    ASSERT_EQ(Background_AddEmpty(), 0);
    ASSERT_EQ(Background_AddEmpty(), 1);
    ASSERT_TRUE(Background_Delete(0));
    // A file that does not decode leaves the slot empty.
    EXPECT_FALSE(Background_Replace(0, "junk.png", false, false, true));
    EXPECT_FALSE(Background_Exists(0));
    ASSERT_TRUE(Background_Replace(0, "small.gif", false, false, true));
    ASSERT_TRUE(Background_Exists(0));
    EXPECT_STREQ(Background_Name(0), "__newbackground0");
    EXPECT_EQ(Background_Find("__newbackground0"), 0);
    ExpectImage(Background_Data(0), Expect("small.gif", false), 0);
}

TEST_F(BackgroundFilesTest, AnImageOverTheMaximumTextureSizeBecomesRedAtTheMaximum) {
    GraphicsFake_SetMaxTextureSize(256);
    for (bool removeBack : {false, true}) {
        ClearLog();
        const int32_t i = Background_Add("wide.png", removeBack, false, true);
        ASSERT_GE(i, 0);
        const CBackground* b = Background_Data(i);
        EXPECT_EQ(b->GetWidth(), 256);
        EXPECT_EQ(b->GetHeight(), 10);
        EXPECT_EQ(Log(), "Error creating background: image width or height exceeds maximum texture size of 256\n");
        // The red image goes through the same keying as the image it stands
        // for: keyed out, its one colour leaves nothing visible.
        const uint32_t want = removeBack ? 0x00000000u : 0xFFFF0000u;
        const std::vector<uint32_t> px = Pixels(b->GetBitmap());
        ASSERT_EQ(px.size(), 2560u);
        for (uint32_t p : px) ASSERT_EQ(removeBack ? p >> 24 : p, want);
        EXPECT_EQ(DeviceWords(b->GetOwnTexture()), px);
    }
    // At the maximum itself nothing changes.
    GraphicsFake_SetMaxTextureSize(300);
    ClearLog();
    const int32_t i = Background_Add("wide.png", false, false, true);
    EXPECT_EQ(Background_Data(i)->GetWidth(), 300);
    EXPECT_EQ(Pixels(Background_Data(i)->GetBitmap())[0], 0xFF0000FFu);
    EXPECT_EQ(Log(), "");
}

}  // namespace
