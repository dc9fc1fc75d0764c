// The PNG, JPEG and GIF decoders against images made by Debian's tools at test
// time (PIL, ImageMagick, netpbm with cjpeg/djpeg, gifbuild) and the pixels
// those tools read back; then cut and damaged copies of the same files.
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <zlib.h>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "ImageTestSupport.h"
#include "Platform/MemoryManager.h"

using namespace imagetest;

namespace {

struct Case {
    std::string decoder;  // png, jpeg, gif
    std::string file;
    int32_t width;
    int32_t height;
    std::string rule;  // exact, visible
};

// The images and the manifest, made once for the whole program.
class ImageDecodeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        ASSERT_FALSE(dir_->path().empty());
        ASSERT_EQ(RunScript("Files/Graphics_API/make_images.py", {dir_->path()}), 0);
        std::ifstream in(*dir_ / "manifest.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream f(line);
            Case c;
            if (f >> c.decoder >> c.file >> c.width >> c.height >> c.rule) cases_.push_back(c);
        }
    }
    static void TearDownTestSuite() {
        ReadPNG_Release();
        delete dir_;
        dir_ = nullptr;
        cases_.clear();
    }
    void TearDown() override { ReadPNG_Release(); }

    // Decodes with the case's decoder; the block is the caller's (a held PNG
    // block is copied out and released).
    static std::vector<uint32_t> Decode(const std::string& decoder, const std::vector<uint8_t>& data, int32_t* w,
                                        int32_t* h, bool* ok) {
        uint32_t* px = nullptr;
        const uint8_t* p = data.empty() ? nullptr : data.data();
        if (decoder == "png") px = ReadPNG_Decode(p, int64_t(data.size()), w, h, false);
        if (decoder == "jpeg") px = JPEG_Decode(p, int64_t(data.size()), w, h, false);
        if (decoder == "gif") px = GIF_Decode(p, int64_t(data.size()), w, h, false);
        *ok = px != nullptr;
        std::vector<uint32_t> out;
        if (px) out.assign(px, px + int64_t(*w) * *h);
        if (decoder == "png") {
            ReadPNG_Release();
        } else {
            MEM_FREE(px);
        }
        return out;
    }

    static TempDir* dir_;
    static std::vector<Case> cases_;
};
TempDir* ImageDecodeTest::dir_ = nullptr;
std::vector<Case> ImageDecodeTest::cases_;

TEST_F(ImageDecodeTest, DecodesLikeTheTools) {
    ASSERT_GE(cases_.size(), 20u);
    for (const Case& c : cases_) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = ReadFile(*dir_ / c.file);
        const std::vector<uint8_t> expected = ReadFile(*dir_ / (c.file + ".rgba"));
        int32_t w = 0, h = 0;
        bool ok = false;
        const std::vector<uint32_t> px = Decode(c.decoder, data, &w, &h, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        ASSERT_EQ(expected.size(), px.size() * 4);
        int wrong = 0;
        for (size_t i = 0; i < px.size(); ++i) {
            uint8_t got[4];
            WordToRgba(px[i], got);
            const uint8_t* want = &expected[i * 4];
            bool same = got[3] == want[3];
            if (c.rule == "exact" || want[3] != 0) same = same && std::memcmp(got, want, 3) == 0;
            if (!same && wrong++ < 3) {
                ADD_FAILURE() << "pixel " << i % w << "," << i / w << " got " << int(got[0]) << " " << int(got[1])
                              << " " << int(got[2]) << " " << int(got[3]) << " want " << int(want[0]) << " "
                              << int(want[1]) << " " << int(want[2]) << " " << int(want[3]);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ImageDecodeTest, GreyJpegPixelBecomesOpaqueGreyWord) {
    int32_t w = 0, h = 0;
    bool ok = false;
    const std::vector<uint32_t> px = Decode("jpeg", ReadFile(*dir_ / "grey40.jpg"), &w, &h, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(px.size(), 64u);
    for (uint32_t p : px) EXPECT_EQ(p, 0xFF404040u);
}

TEST_F(ImageDecodeTest, GifControlBlockWithTransparencyBitClearHasNoTransparentColour) {
    int32_t w = 0, h = 0;
    bool clearOk = false, setOk = false;
    const std::vector<uint32_t> clear = Decode("gif", ReadFile(*dir_ / "gcb_clear.gif"), &w, &h, &clearOk);
    const std::vector<uint32_t> set = Decode("gif", ReadFile(*dir_ / "gcb.gif"), &w, &h, &setOk);
    ASSERT_TRUE(clearOk && setOk);
    int clearTransparent = 0, setTransparent = 0;
    for (uint32_t p : clear) clearTransparent += p < 0x01000000u;
    for (uint32_t p : set) setTransparent += p < 0x01000000u;
    EXPECT_EQ(clearTransparent, 0);
    EXPECT_EQ(setTransparent, 5);  // index 2 ("c") appears five times
}

TEST_F(ImageDecodeTest, PngDecodeDecodesEachNewImageAndGetSizeHoldsNothing) {
    const std::vector<uint8_t> a = ReadFile(*dir_ / "rgb.png");
    const std::vector<uint8_t> b = ReadFile(*dir_ / "im_interlaced.png");
    int32_t w = 0, h = 0;
    ASSERT_NE(ReadPNG_Decode(a.data(), int64_t(a.size()), &w, &h, false), nullptr);
    EXPECT_EQ(w, 13);
    // No release in between: the second call still decodes its own data.
    uint32_t* second = ReadPNG_Decode(b.data(), int64_t(b.size()), &w, &h, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 17);
    const std::vector<uint8_t> expected = ReadFile(*dir_ / "im_interlaced.png.rgba");
    uint8_t got[4];
    WordToRgba(second[5], got);
    EXPECT_EQ(std::memcmp(got, &expected[20], 4), 0);

    ASSERT_TRUE(ReadPNG_GetSize(a.data(), int64_t(a.size()), &w, &h, false));
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 7);
    EXPECT_FALSE(ReadPNG_GetSize(b.data(), 20, &w, &h, false));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    ReadPNG_Release();
    ReadPNG_Release();  // nothing held: nothing to do
}

TEST_F(ImageDecodeTest, NotAnImageGivesNullWithMinusOneSize) {
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'};
    for (const char* decoder : {"png", "jpeg", "gif"}) {
        SCOPED_TRACE(decoder);
        int32_t w = 7, h = 7;
        bool ok = true;
        Decode(decoder, text, &w, &h, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        ok = true;
        Decode(decoder, {}, &w, &h, &ok);
        EXPECT_FALSE(ok);
    }
}

// Every strict prefix of a PNG or JPEG is refused; a GIF cut after its first
// image may still decode, but only to the full, correct size. The copies are
// exact-size heap blocks, so a read past the end shows under AddressSanitizer.
TEST_F(ImageDecodeTest, CutFilesGiveNullAndNeverReadPastTheirEnd) {
    for (const Case& c : cases_) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = ReadFile(*dir_ / c.file);
        for (size_t n = 0; n < data.size(); n += (n < 64 ? 1 : 7)) {
            std::vector<uint8_t> cut(data.begin(), data.begin() + long(n));
            cut.shrink_to_fit();
            int32_t w = 0, h = 0;
            bool ok = false;
            Decode(c.decoder, cut, &w, &h, &ok);
            if (c.decoder == "gif" && ok) {
                EXPECT_EQ(w, c.width);
                EXPECT_EQ(h, c.height);
            } else {
                EXPECT_FALSE(ok) << "prefix " << n;
                EXPECT_EQ(w, -1);
            }
        }
    }
}

TEST_F(ImageDecodeTest, DamagedFilesDecodeOrFailCleanly) {
    std::mt19937 rng(24);
    for (const Case& c : cases_) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> data = ReadFile(*dir_ / c.file);
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> bad = data;
            const int flips = 1 + round % 4;
            for (int i = 0; i < flips; ++i) bad[rng() % bad.size()] ^= uint8_t(1u << (rng() % 8));
            int32_t w = 0, h = 0;
            bool ok = false;
            Decode(c.decoder, bad, &w, &h, &ok);
            if (ok) {
                EXPECT_GE(w, 1);
                EXPECT_GE(h, 1);
                EXPECT_LE(int64_t(w) * h, kImageMaxPixels);
            } else {
                EXPECT_EQ(w, -1);
            }
        }
    }
}

// A header that claims a huge image in a few bytes is refused before anything
// of that size is allocated.
TEST_F(ImageDecodeTest, HugeClaimedSizesAreRefused) {
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, ';'};
    int32_t w = 0, h = 0;
    bool ok = true;
    Decode("gif", gif, &w, &h, &ok);
    EXPECT_FALSE(ok);

    std::vector<uint8_t> png = ReadFile(*dir_ / "rgb.png");
    // IHDR width and height (bytes 16-23) raised to 20000 x 20000; the CRC
    // no longer matches either, and both faults must end in null.
    for (int i : {16, 20}) {
        png[i] = 0;
        png[i + 1] = 0;
        png[i + 2] = 0x4E;
        png[i + 3] = 0x20;
    }
    ok = true;
    Decode("png", png, &w, &h, &ok);
    EXPECT_FALSE(ok);
}

// Tiny files whose headers claim an 8192 x 8192 image (a 256 MB block) are
// refused from their headers: no file of their size could hold that image
// (deflate codes at most 1032 bytes a byte, a Huffman-coded JPEG spends a
// bit on every 8 x 8 block, an LZW code of w bits gives at most 2^w pixels).
// Each decoder says so, instead of a read error once the block was made.
// The dense images of the manifest, near each bound, decode above.
TEST_F(ImageDecodeTest, TinyFilesClaimingHugeImagesAreRefusedFromTheirHeaders) {
    auto putBe32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int shift : {24, 16, 8, 0}) out.push_back(uint8_t(v >> shift));
    };
    auto chunk = [&](const char* kind, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> c;
        putBe32(c, uint32_t(data.size()));
        for (int i = 0; i < 4; ++i) c.push_back(uint8_t(kind[i]));
        c.insert(c.end(), data.begin(), data.end());
        putBe32(c, uint32_t(crc32(0, c.data() + 4, uInt(c.size() - 4))));
        return c;
    };
    std::vector<uint8_t> ihdr;
    putBe32(ihdr, 8192);
    putBe32(ihdr, 8192);
    for (uint8_t v : {8, 6, 0, 0, 0}) ihdr.push_back(v);
    const uint8_t row[2] = {0, 0};
    std::vector<uint8_t> idat(64);
    uLongf packed = idat.size();
    ASSERT_EQ(compress2(idat.data(), &packed, row, sizeof row, 9), Z_OK);
    idat.resize(packed);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const auto& c : {chunk("IHDR", ihdr), chunk("IDAT", idat), chunk("IEND", {})}) png.insert(png.end(), c.begin(), c.end());

    // Tool-made JPEGs with their frame header's height and width raised.
    auto raised = [](std::vector<uint8_t> jpeg) {
        size_t sof = 0;
        for (size_t i = 2; i + 9 < jpeg.size() && sof == 0; ++i)
            if (jpeg[i] == 0xFF &&
                (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2 || jpeg[i + 1] == 0xC9 || jpeg[i + 1] == 0xCA))
                sof = i;
        EXPECT_NE(sof, 0u);
        if (sof)
            for (size_t at : {sof + 5, sof + 7}) jpeg[at] = 0x20, jpeg[at + 1] = 0x00;
        return jpeg;
    };
    const std::vector<uint8_t> jpeg = raised(ReadFile(*dir_ / "grey.jpg"));
    // Arithmetic coding has no such floor, and its decoder reads zeros past
    // the end of a scan's data: an image past the Huffman bound is held to
    // 2048 x 2048 pixels.
    const std::vector<uint8_t> jpegArith = raised(ReadFile(*dir_ / "rgb_arith.jpg"));
    const std::vector<uint8_t> jpegArithProgressive = raised(ReadFile(*dir_ / "rgb_arith_progressive.jpg"));

    // A screen of 8192 x 8192 around a one-pixel image.
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0x00, 0x20, 0x00, 0x20, 0x80, 0, 0, 0, 0, 0,
                                      255, 255, 255, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, ';'};
    // And a one-pixel screen whose image claims 8192 x 8192.
    const std::vector<uint8_t> gifImage = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255,
                                           255, ',', 0, 0, 0, 0, 0x00, 0x20, 0x00, 0x20, 0, 2, 2, 0x44, 0x01, 0, ';'};
    const struct {
        const char* decoder;
        const std::vector<uint8_t>& data;
        const char* said;
    } cases[] = {
        {"png", png, "libpng: the image is larger than the file's data could hold\n"},
        {"jpeg", jpeg, "JPEG_Decode :: a 8192 x 8192 image cannot come from "},
        {"jpeg", jpegArith, "JPEG_Decode :: an arithmetic-coded 8192 x 8192 image from "},
        {"jpeg", jpegArithProgressive, "JPEG_Decode :: an arithmetic-coded 8192 x 8192 image from "},
        {"gif", gif, "GIF_Decode :: a screen of 8192 x 8192 is more than 35 bytes of images could cover\n"},
        {"gif", gifImage, "GIF_Decode :: a 8192 x 8192 image cannot come from the "},
    };
    std::string log;
    static std::string* sink = &log;
    Console_SetDebugSink([](const char* t) { *sink += t; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        log.clear();
        int32_t w = 0, h = 0;
        bool ok = true;
        Decode(c.decoder, c.data, &w, &h, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(w, -1);
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
    }
    Console_SetDebugSink(nullptr);
}

}  // namespace
