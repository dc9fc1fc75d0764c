// CBitmap32: the working image's operations as a table of small cases, and the
// gradient kinds against a Python model of their formulas.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics_API/ImageTestSupport.h"
#include "Files/Platform/TBitmap.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kMagenta = 0xFFFF00FFu;

// A bitmap holding exactly these pixels (row-major from the top).
void Make(CBitmap32* b, int32_t w, int32_t h, const std::vector<uint32_t>& px) {
    b->InitSolid(w, h, 0);
    ASSERT_EQ(px.size(), size_t(w) * h);
    // A raw copy keeps each alpha byte as given. InitSolid alone could not set up these cases,
    // since it makes every pixel opaque.
    std::memcpy(b->Pixels(), px.data(), px.size() * 4);
}

std::vector<uint32_t> Pixels(const CBitmap32& b) {
    // An invalid bitmap gives an empty vector, which is how the table states that a result must be
    // invalid.
    if (!b.IsValid()) return {};
    return std::vector<uint32_t>(b.Pixels(), b.Pixels() + int64_t(b.GetWidth()) * b.GetHeight());
}

std::vector<int32_t> Box(const CBitmap32& b) {
    // The box is an allocated block of four values, left, top, right and bottom, that the caller
    // owns. It is copied into the vector before MEM_FREE releases it.
    int32_t* box = b.GetBoundingBox();
    std::vector<int32_t> out(box, box + 4);
    MEM_FREE(box);
    return out;
}

// One row of the table. The operation gets a fresh bitmap and does its own setup, so rows don't
// depend on their order.
struct OpCase {
    const char* what;
    std::function<void(CBitmap32&)> run;
    int32_t width, height;           // expected size (0 x 0 with invalid)
    std::vector<uint32_t> expected;  // expected pixels; empty: invalid
};

TEST(Bitmap32, OperationsTable) {
    // A and B are opaque while C has alpha 0x80, so a copy that forced or dropped alpha would show
    // up in the cases that use C.
    const uint32_t A = 0xFF102030u, B = 0xFF405060u, C = 0x80708090u;
    const OpCase cases[] = {
        {"InitSolid(0, -5) is 1 x 1 opaque, colour as 0xAARRGGBB",
         [](CBitmap32& b) { b.InitSolid(0, -5, 0x00332211u); }, 1, 1, {0xFF112233u}},
        {"InitSolid ignores the colour's top byte", [](CBitmap32& b) { b.InitSolid(2, 1, 0xAB0000FFu); }, 2, 1,
         {0xFFFF0000u, 0xFFFF0000u}},
        {"RemoveBackground keys on the bottom-left pixel and bleeds from the left",
         [&](CBitmap32& b) {
             // The bottom-left pixel is magenta, so magenta is the key. The top-right pixel takes
             // A from its left; the bottom-left one has nothing to its left and takes B from the
             // right. Both end with alpha 0.
             Make(&b, 2, 2, {A, kMagenta, kMagenta, B});
             b.RemoveBackground();
         },
         2, 2, {A, A & 0xFFFFFF, B & 0xFFFFFF, B}},
        {"RemoveBackground bleeds right, then from above; bled pixels stay transparent",
         [&](CBitmap32& b) {
             Make(&b, 3, 3, {kMagenta, A, kMagenta, kMagenta, kMagenta, kMagenta, kMagenta, B, kMagenta});
             b.RemoveBackground();
         },
         3, 3,
         // Row 0: A from the right, then A from the left. Row 1: the corners
         // see only transparent neighbours (bled or not) and keep the key;
         // the middle takes A from above. Row 2: B from the right and the left.
         {A & 0xFFFFFF, A, A & 0xFFFFFF, 0x00FF00FFu, A & 0xFFFFFF, 0x00FF00FFu, B & 0xFFFFFF, B, B & 0xFFFFFF}},
        {"RemoveBackground bleeds from below last",
         [&](CBitmap32& b) {
             // In a single column there are no side neighbours. The top pixel has nothing above it
             // either and takes B from below, while the bottom one, which supplies the key, takes
             // B from above.
             Make(&b, 1, 3, {kMagenta, B, kMagenta});
             b.RemoveBackground();
         },
         1, 3, {B & 0xFFFFFF, B, B & 0xFFFFFF}},
        {"RemoveBackground keys on colour only, whatever the alpha",
         [&](CBitmap32& b) {
             // The key comes from pixel 0, whose alpha is 0x10, yet the opaque pixel 1 matches it
             // too. With no other colour to bleed in, both keep FF00FF and only lose their alpha.
             Make(&b, 2, 1, {0x10FF00FFu, kMagenta});
             b.RemoveBackground();
         },
         2, 1, {0x00FF00FFu, 0x00FF00FFu}},
        {"SmoothEdges: two transparent neighbours leave 191",
         [&](CBitmap32& b) {
             // Each transparent neighbour costs 32 of alpha: 255 - 2 * 32 = 191, which is 0xBF.
             // The colour bytes stay as they were.
             Make(&b, 3, 1, {0, A, 0});
             b.SmoothEdges();
         },
         3, 1, {0, 0xBF102030u, 0}},
        {"SmoothEdges: a pixel brought to 0 counts as transparent later on",
         [&](CBitmap32& b) {
             // The pass works in place from left to right. The middle pixel goes from 0x20 (32) to
             // 0, and the last one then sees a transparent neighbour and drops from 255 to 223,
             // 0xDF.
             Make(&b, 3, 1, {0, 0x20AABBCCu, 0xFF000001u});
             b.SmoothEdges();
         },
         3, 1, {0, 0x00AABBCCu, 0xDF000001u}},
        {"SmoothEdges leaves alpha below 32 alone",
         [&](CBitmap32& b) {
             // 0x1F is 31, one less than a single step of 32, so the transparent neighbour has no
             // effect and the alpha can't go below 0.
             Make(&b, 2, 1, {0, 0x1F000000u});
             b.SmoothEdges();
         },
         2, 1, {0, 0x1F000000u}},
        {"Stretch 3 -> 2 takes source columns 0 and 1",
         [&](CBitmap32& b) {
             // Target column x reads source column x * 3 / 2 rounded down: 0 gives 0 and 1 gives
             // 1, so C is dropped. Nothing is blended.
             Make(&b, 3, 1, {A, B, C});
             b.Stretch(2, 1);
         },
         2, 1, {A, B}},
        {"Stretch 2 x 1 -> 4 x 2 repeats",
         [&](CBitmap32& b) {
             // Columns 0 to 3 read x * 2 / 4, that is 0, 0, 1, 1, and both target rows read the
             // only source row.
             Make(&b, 2, 1, {A, B});
             b.Stretch(4, 2);
         },
         4, 2, {A, A, B, B, A, A, B, B}},
        {"Stretch to 0 changes nothing",
         [&](CBitmap32& b) {
             Make(&b, 2, 1, {A, B});
             // A width of 0 and a negative height are each refused on their own, with the other
             // dimension valid, and the bitmap stays valid at its old size.
             b.Stretch(0, 5);
             b.Stretch(3, -1);
         },
         2, 1, {A, B}},
        {"SetAlphaFromBrightness over the common area",
         [&](CBitmap32& b) {
             Make(&b, 2, 2, {0xFFFFFFFFu, 0x10FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
             CBitmap32 mask;
             // The mask is one column wide, so the right column of the target keeps its alpha,
             // 0x10 included. The mask's own alpha of 0xFF plays no part: the first pixel gets the
             // average 6.
             Make(&mask, 1, 2, {0xFF030609u, 0xFFFFFFFFu});  // (3 + 6 + 9) / 3 = 6
             b.SetAlphaFromBrightness(mask);
         },
         2, 2, {0x06FFFFFFu, 0x10FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"InitRect inside", [&](CBitmap32& b) {
             CBitmap32 src;
             Make(&src, 3, 2, {A, B, C, C, B, A});
             // Columns 1 and 2 of the source rows A B C and C B A give B C and B A.
             b.InitRect(src, 1, 0, 2, 2);
         },
         2, 2, {B, C, B, A}},
        {"InitRect past the edge is invalid", [&](CBitmap32& b) {
             CBitmap32 src;
             Make(&src, 3, 2, {A, B, C, C, B, A});
             // Columns 2 and 3 are asked for but the source ends at column 2. The rectangle is not
             // cut down to fit; the whole result is invalid.
             b.InitRect(src, 2, 0, 2, 2);
         },
         0, 0, {}},
        {"InitRect of an invalid bitmap is invalid", [&](CBitmap32& b) {
             CBitmap32 src;
             b.InitRect(src, 0, 0, 1, 1);
         },
         0, 0, {}},
        {"InitCopy and Assign copy the pixels", [&](CBitmap32& b) {
             CBitmap32 src;
             Make(&src, 2, 1, {A, C});
             CBitmap32 mid;
             mid.InitCopy(src);
             // Overwriting src after the copy proves that mid has pixels of its own. Starting b at
             // 5 x 5 then proves that Assign replaces the size as well as the contents.
             src.InitSolid(1, 1, 0);
             b.InitSolid(5, 5, 0);
             b.Assign(mid);
         },
         2, 1, {A, C}},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.what);
        CBitmap32 b;
        c.run(b);
        EXPECT_EQ(b.IsValid(), !c.expected.empty());
        EXPECT_EQ(b.GetWidth(), c.width);
        EXPECT_EQ(b.GetHeight(), c.height);
        // The byte size must follow the dimensions at 4 bytes a pixel, and so be 0 for an invalid
        // bitmap.
        EXPECT_EQ(b.GetData().byteSize, c.width * c.height * 4);
        EXPECT_EQ(Pixels(b), c.expected);
    }
}

TEST(Bitmap32, BoundingBoxes) {
    CBitmap32 b;
    b.InitSolid(10, 10, 0);
    // InitSolid leaves alpha at 255, so the 10 * 10 * 4 bytes are zeroed to get a fully
    // transparent image.
    std::memset(b.Pixels(), 0, 400);
    // With no visible pixel the box comes back inverted: left and top at the last index, right and
    // bottom at 0. A caller can tell this from a real box because left exceeds right.
    EXPECT_EQ(Box(b), (std::vector<int32_t>{9, 9, 0, 0}));
    // The index is y * width + x, so the visible pixels are (7, 3) and (2, 8). An alpha of 1 is
    // enough to count, and right and bottom are inclusive.
    b.Pixels()[3 * 10 + 7] = 0x01000000u;
    b.Pixels()[8 * 10 + 2] = 0xFF000000u;
    EXPECT_EQ(Box(b), (std::vector<int32_t>{2, 3, 7, 8}));
    CBitmap32 invalid;
    EXPECT_EQ(Box(invalid), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(Bitmap32, TBitmapConversions) {
    // 24-bit rows of 2 pixels, bytes B, G, R.
    TBitmap t24;
    t24.SetPixelFormat(kBitmapFormat24);
    t24.SetWidth(2);
    t24.SetHeight(1);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    // The returned pointer is the one written through; row and stride are only there to receive
    // the other results.
    uint8_t* p = t24.GetScanLine(0, &row, &stride);
    const uint8_t bytes24[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(p, bytes24, 6);
    CBitmap32 b;
    b.InitFromTBitmap(&t24, false, false);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0xFF030201u, 0xFF060504u}));
    b.InitFromTBitmap32(&t24, false, false);  // 32-bit only
    EXPECT_FALSE(b.IsValid());

    TBitmap t32;
    t32.SetWidth(2);
    t32.SetHeight(1);
    p = t32.GetScanLine(0, &row, &stride);
    const uint8_t bytes32[8] = {1, 2, 3, 0x40, 0xFF, 0x00, 0xFF, 0x00};
    std::memcpy(p, bytes32, 8);
    // With the last argument true the fourth byte becomes the alpha, so 0x40 and 0x00 survive into
    // the pixels.
    b.InitFromTBitmapEx(&t32, false, false, true);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0x40030201u, 0x00FF00FFu}));
    b.InitFromTBitmapOpaque(&t32, false, false);  // the source alpha is not read
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0xFF030201u, 0xFFFF00FFu}));
    // Background removal keys on the bottom-left pixel, and smoothing runs
    // only after it.
    b.InitFromTBitmapOpaque(&t32, false, true);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0xFF030201u, 0xFFFF00FFu}));
    // The key is pixel 0 (the only row): it goes transparent and takes its
    // right neighbour's colour, which then loses 32 of alpha.
    b.InitFromTBitmapOpaque(&t32, true, true);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0x00FF00FFu, 0xDFFF00FFu}));

    TBitmap t8;
    t8.SetPixelFormat(kBitmapFormat8);
    t8.SetWidth(2);
    t8.SetHeight(1);
    t8.GetScanLine(0, &row, &stride);
    // An 8-bit source is refused and leaves b invalid, as does a null source below, even though b
    // held a good image before.
    b.InitFromTBitmap(&t8, false, false);
    EXPECT_FALSE(b.IsValid());
    b.InitFromTBitmap(nullptr, false, false);
    EXPECT_FALSE(b.IsValid());

    // Back to a TBitmap: pixel bytes R, G, B, A.
    Make(&b, 2, 1, {0x40030201u, 0xFFAABBCCu});
    // The caller owns the returned TBitmap and deletes it. Red and blue swap places compared with
    // reading: bytes 1, 2, 3 were read as 0x030201 above, and 0x030201 is written here as 3, 2, 1.
    TBitmap* out = b.CreateTBitmap();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetPixelFormat(), kBitmapFormat32);
    EXPECT_EQ(out->GetWidth(), 2);
    const uint8_t want[8] = {3, 2, 1, 0x40, 0xAA, 0xBB, 0xCC, 0xFF};
    EXPECT_EQ(std::memcmp(out->Pixels(), want, 8), 0);
    delete out;
    CBitmap32 invalid;
    EXPECT_EQ(invalid.CreateTBitmap(), nullptr);
}

TEST(Bitmap32, MergeColourRoundsHalvesToEvenInDoublePrecision) {
    const double sixth = 1.0 / 6.0;
    EXPECT_EQ(255 * sixth, 42.5);  // exactly, in double precision
    // The exact tie 42.5 goes to the even 42, 0x2A. The float nearest to 1/6 is slightly larger,
    // so the next line lands just above the tie and gives 43, 0x2B. Computing the fraction in
    // single precision would therefore change pixels.
    EXPECT_EQ(Bitmap32_MergeColour(0x000000, 0x0000FF, sixth), 0x00002Au);
    EXPECT_EQ(Bitmap32_MergeColour(0x000000, 0x0000FF, double(float(sixth))), 0x00002Bu);
    EXPECT_EQ(Bitmap32_MergeColour(0xFF000000u, 0xFF000000u, 0.5), 0u);  // top byte always 0
    EXPECT_EQ(Bitmap32_MergeColour(0x000000, 0x0103FF, 0.5), 0x000280u);  // 0.5 -> 0, 1.5 -> 2, 127.5 -> 128
}

TEST(Bitmap32, GradientKindsMatchThePythonModel) {
    const std::string cmd = imagetest::Python() + " '" + imagetest::SourceDir() + "/tests/Files/Graphics/gradient_model.py'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    // The exit status is checked before parsing, so a script that failed halfway isn't mistaken
    // for a short list of cases.
    ASSERT_EQ(pclose(p), 0);
    std::istringstream lines(text);
    std::string line;
    int cases = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        int32_t w, h, kind;
        uint32_t c1, c2;
        std::string colon;
        // Each line holds the size, two decimal colours and the kind, then a colon standing alone,
        // then the pixels in hexadecimal.
        ASSERT_TRUE(in >> w >> h >> c1 >> c2 >> kind >> colon);
        SCOPED_TRACE(line.substr(0, line.find(':')));
        CBitmap32 b;
        b.InitGradient(w, h, c1, c2, kind);
        ASSERT_TRUE(b.IsValid());
        std::vector<uint32_t> expected;
        std::string word;
        while (in >> word) expected.push_back(uint32_t(std::stoul(word, nullptr, 16)));
        // The count is taken from the bitmap rather than from w and h, because a size below 1
        // still gives an image 1 pixel wide or high.
        ASSERT_EQ(int64_t(expected.size()), int64_t(b.GetWidth()) * b.GetHeight());
        EXPECT_EQ(Pixels(b), expected);
        ++cases;
    }
    // A fixed total catches output that is cut off or empty, which would otherwise pass without
    // comparing anything. It has to change along with the model's list of cases.
    EXPECT_EQ(cases, 352);

    // The named edge cases, beside the model.
    CBitmap32 b;
    // Pixel 1 of 6 sits at 1/6, the tie from the merge test, and must give 0x2A. The colour's low
    // byte is red, so it lands in the red byte of the pixel.
    b.InitGradient(6, 1, 0x000000, 0x0000FF, 0);
    EXPECT_EQ(b.Pixels()[1], 0xFF2A0000u);
    // The fraction is x / width, so the second colour is never quite reached: 255 * 3 / 4 = 191.25
    // gives 0xBF. The pixels between are 63.75, rounded to 0x40, and 127.5, rounded to 0x80.
    b.InitGradient(4, 1, 0x000000, 0x0000FF, 0);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0xFF000000u, 0xFF400000u, 0xFF800000u, 0xFFBF0000u}));
    // A size below 1 counts as 1 for the image but draws nothing: black.
    b.InitGradient(0, -3, 0xFFFFFF, 0xFFFFFF, 2);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0xFF000000u}));
    b.InitGradient(0, 3, 0xFFFFFF, 0xFFFFFF, 0);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>(3, 0xFF000000u)));
}

}  // namespace
