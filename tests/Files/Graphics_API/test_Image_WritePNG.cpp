// write_png_file into the save area: the file passes pngcheck and pngfix and
// reads back in PIL and in our own decoder pixel for pixel; a failed write
// returns false and leaves the older file as it was, with no partial file.
#include <dirent.h>

#include <cstring>

#include "Files/Graphics_API/Image_Decode.h"
#include "Files/IO/Win32/SandboxFixture.h"
#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// The base fixture supplies the folders: relative names given to write_png_file land under save,
// root takes scratch files, and other lies outside the save area.
class WritePngTest : public SandboxTest {
  protected:
    void TearDown() override {
        // The write limit and the held PNG block outlive a test, so both are cleared here, even
        // after an ASSERT has left the test early. A limit left on would make the next test's
        // writes fail.
        Image_SetPngWriteFailAfter(-1);
        ReadPNG_Release();
        SandboxTest::TearDown();
    }
    // A test pattern of bytes R, G, B, A where every channel varies.
    static std::vector<uint8_t> Pattern(int32_t w, int32_t h) {
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = &px[(size_t(y) * w + x) * 4];
                // The casts wrap modulo 256: in a 64 x 64 pattern, x = 63 and y = 63 give 945 + 63
                // = 1008, stored as 240. At 17 x 9 alpha runs from 255 down to 255 - 144 - 8 =
                // 103, so a mix-up of channels or rows shows.
                p[0] = uint8_t(x * 15 + y);
                p[1] = uint8_t(y * 27 + 3);
                p[2] = uint8_t(x * y * 7);
                p[3] = uint8_t(255 - x * 9 - y);
            }
        }
        return px;
    }
    // Entries of the folder, counting temporary write files too.
    static int Entries(const std::string& folder) {
        // A folder that cannot be opened counts as 0, the same as an empty one.
        int n = 0;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
            closedir(d);
        }
        return n;
    }
};

TEST_F(WritePngTest, WrittenFilePassesTheToolsAndReadsBackExactly) {
    const int32_t w = 17, h = 9;
    const std::vector<uint8_t> px = Pattern(w, h);
    // Nothing in this test creates shots, so the write has to make the folder itself.
    ASSERT_TRUE(write_png_file("shots/pattern.png", px.data(), w, h));
    const std::string file = save + "/shots/pattern.png";
    ASSERT_TRUE(Exists(file));
    EXPECT_EQ(std::system(("pngcheck -q '" + file + "' >/dev/null").c_str()), 0);
    EXPECT_EQ(std::system(("pngfix --quiet '" + file + "'").c_str()), 0);
    const std::string raw = root + "/pattern.rgba";
    WriteFile(raw, px.data(), px.size());
    EXPECT_EQ(RunScript("Files/Graphics_API/check_png.py", {file, raw, std::to_string(w), std::to_string(h)}), 0);

    const std::vector<uint8_t> bytes = ReadFile(file);
    int32_t rw = 0, rh = 0;
    // The decoder keeps ownership of this block, so it is not freed here; TearDown releases it.
    const uint32_t* back = ReadPNG_Decode(bytes.data(), int64_t(bytes.size()), &rw, &rh, false);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        uint8_t got[4];
        WordToRgba(back[i], got);
        ASSERT_EQ(std::memcmp(got, &px[i * 4], 4), 0) << "pixel " << i;
    }
    EXPECT_EQ(Entries(save + "/shots"), 1);
}

TEST_F(WritePngTest, FailedWriteLeavesTheOlderFileAndNoPartialFile) {
    const std::vector<uint8_t> first = Pattern(8, 8);
    ASSERT_TRUE(write_png_file("a.png", first.data(), 8, 8));
    const std::string before = ReadText(save + "/a.png");

    const std::vector<uint8_t> second = Pattern(64, 64);
    // Every limit must stay below what a 64 x 64 write needs, or the write would succeed and the
    // checks below fail.
    for (int64_t limit : {0, 8, 40, 200}) {
        SCOPED_TRACE(limit);
        Image_SetPngWriteFailAfter(limit);
        EXPECT_FALSE(write_png_file("a.png", second.data(), 64, 64));
        EXPECT_FALSE(write_png_file("new.png", second.data(), 64, 64));
        EXPECT_EQ(ReadText(save + "/a.png"), before);
        EXPECT_FALSE(Exists(save + "/new.png"));
        // The one entry is a.png, so a leftover temporary file would raise the count.
        EXPECT_EQ(Entries(save), 1);
    }
    // The same pixels now succeed, which shows that the limit and not the image caused the
    // failures.
    Image_SetPngWriteFailAfter(-1);
    EXPECT_TRUE(write_png_file("a.png", second.data(), 64, 64));
    EXPECT_NE(ReadText(save + "/a.png"), before);
}

TEST_F(WritePngTest, RefusedNamesAndMissingPixelsReturnFalse) {
    const std::vector<uint8_t> px = Pattern(4, 4);
    EXPECT_FALSE(write_png_file((other + "/x.png").c_str(), px.data(), 4, 4));  // outside the save area
    EXPECT_FALSE(Exists(other + "/x.png"));
    // The refused write above cannot be relied on to create save, and folder needs its parent.
    mkdir(save.c_str(), 0755);
    mkdir((save + "/folder").c_str(), 0755);
    EXPECT_FALSE(write_png_file("folder", px.data(), 4, 4));  // names a folder
    EXPECT_FALSE(write_png_file(nullptr, px.data(), 4, 4));
    EXPECT_FALSE(write_png_file("b.png", nullptr, 4, 4));
    EXPECT_FALSE(write_png_file("b.png", px.data(), 0, 4));
    EXPECT_FALSE(write_png_file("b.png", px.data(), 4, -1));
    EXPECT_FALSE(Exists(save + "/b.png"));
}

}  // namespace
