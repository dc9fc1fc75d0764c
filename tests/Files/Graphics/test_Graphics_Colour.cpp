// Colour packing, the script colour values, RGB/HSV against Python's
// colorsys, merging, and the pixel-block passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Colour.h"

namespace {

TEST(Colour, AlphaBytes) {
    // The product with 255 is cut off, not rounded: 0.5 gives 127.5 and so 127, and 0.999 gives
    // 254.745 and so 254. Values outside 0 to 1 are clamped, and NaN must give 0.
    struct Case {
        float alpha;
        uint32_t byte;
    } cases[] = {{0.5f, 127}, {2, 255}, {-1, 0}, {0.999f, 254}, {1, 255}, {0, 0}, {NAN, 0}, {INFINITY, 255}};
    for (const Case& c : cases) EXPECT_EQ(Colour_AlphaToByte(c.alpha), c.byte) << c.alpha;
}

TEST(Colour, PackingSwapsRedAndBlueAndSetsTheAlpha) {
    EXPECT_EQ(VertexColour(0x00332211, 0x80), 0x80112233u);
    EXPECT_EQ(VertexColour(0xFF332211, 0x180), 0x80112233u) << "only the low bytes enter";
    // Unlike VertexColour, this one replaces the top byte and leaves red and blue where they are.
    EXPECT_EQ(Colour_SetAlpha(0x12345678, 0xAB), 0xAB345678u);
}

TEST(Colour, MixAndMergeRoundHalvesToEven) {
    // 127.5 is a tie between 127 and 128 and goes to the even 128, 0x80.
    EXPECT_EQ(Colour_Mix(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
    EXPECT_EQ(Colour_Mix(0xFF000000u, 0x00000000, 0.5f), 0u) << "byte 3 is 0";
    // 1 and 2 at 0.5 give 1.5 → 2; 3 and 4 give 3.5 → 4; 2 and 3 give 2.5 → 2.
    EXPECT_EQ(Colour_Merge(0x030201, 0x040302, 0.5f), 0x040202u);
    EXPECT_EQ(Colour_Mix(0x102030, 0x405060, 0), 0x102030u);
    EXPECT_EQ(Colour_Mix(0x102030, 0x405060, 1), 0x405060u);
    // t is not clamped: the low 8 bits of each channel are kept.
    EXPECT_EQ(Colour_Merge(0x000000, 0x000080, 2.0f), 0x000000u);
}

TEST(Colour, ScriptValuesCarryAndKeepTheirSign) {
    // The channels come from signed division and remainder, which truncate toward zero: -1 has
    // remainder -1 and quotient 0, while -256 has remainder 0 and quotient -1. Shifts and masks
    // would give 255 instead.
    EXPECT_EQ(Colour_GetRed(-1), -1);
    EXPECT_EQ(Colour_GetGreen(-1), 0);
    EXPECT_EQ(Colour_GetRed(-256), 0);
    EXPECT_EQ(Colour_GetGreen(-256), -1);
    EXPECT_EQ(Colour_GetBlue(0x123456), 0x12);
    EXPECT_EQ(Colour_ScriptRGB(255, 0, 0), 255);
    // The script form is the plain sum red + green * 256 + blue * 65536, so 256 in red equals 1 in
    // green. Colour_MakeRGB below keeps only the low byte of each channel.
    EXPECT_EQ(Colour_ScriptRGB(256, 0, 0), 256) << "red carries into green";
    EXPECT_EQ(Colour_ScriptRGB(-1, 0, 0), -1);
    EXPECT_EQ(Colour_ScriptRGB(0, 300, 1), 300 * 256 + 65536);
    EXPECT_EQ(Colour_MakeRGB(256 + 5, -1, 0x1FF), 5u + 0xFF00u + 0xFF0000u);
}

TEST(Colour, HsvCornerCases) {
    ColourTriple t;
    EXPECT_EQ(Colour_FromHSV(*ColourTriple_SetHSV(&t, 0, 0, 255)), 0xFFFFFFu);
    // A full turn of the hue is 255 steps, not 256, so both ends of the byte range are the same
    // red.
    EXPECT_EQ(Colour_FromHSV(*ColourTriple_SetHSV(&t, 255, 255, 255)),
              Colour_FromHSV(*ColourTriple_SetHSV(&t, 0, 255, 255)))
        << "hue 255 is hue 0";
    EXPECT_EQ(Colour_FromHSV(*ColourTriple_SetHSV(&t, 0, 255, 255)), 0x0000FFu);
    // Each argument is cut to its low byte, not clamped: 0x1FF gives 0xFF, 0x100 gives 0 and -1
    // gives 0xFF.
    ColourTriple_SetHSV(&t, 0x1FF, 0x100, -1);
    EXPECT_EQ(t.b[0], 0xFF);
    EXPECT_EQ(t.b[1], 0);
    EXPECT_EQ(t.b[2], 0xFF);
    const ColourTriple black = Colour_ToHSV(0);
    EXPECT_EQ(black.b[0] | black.b[1] | black.b[2], 0);
    ColourTriple_SetRGB(&t, 1, 2, 3);
    EXPECT_EQ(ColourTriple_ToColour(t), 0x030201u);
}

// One line of the script's output: the direction, three input bytes, the three expected bytes, and
// those same results before truncation, which ExpectByte needs to judge near misses.
struct OracleLine {
    std::string kind;
    int in[3], out[3];
    double raw[3];
};
std::vector<OracleLine> Oracle() {
    // Without the environment variable the script is looked up from the current directory.
    const char* src = std::getenv("QUILL_TEST_SOURCE_DIR");
    const std::string cmd = std::string("python3 ") + (src ? src : ".") + "/tests/Files/Graphics/colour_oracle.py";
    std::vector<OracleLine> out;
    FILE* p = popen(cmd.c_str(), "r");
    // A failed start gives an empty list rather than an error here; the line count in the test
    // below reports it.
    if (!p) return out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        OracleLine l;
        in >> l.kind >> l.in[0] >> l.in[1] >> l.in[2] >> l.out[0] >> l.out[1] >> l.out[2] >> l.raw[0] >> l.raw[1] >>
            l.raw[2];
        // A line that doesn't parse completely is dropped, which also makes the count come out
        // short.
        if (in) out.push_back(l);
    }
    pclose(p);
    return out;
}
// Exact, except one step where Python's value before truncation lies within
// single precision's reach of a whole number (the engine computes in floats).
void ExpectByte(int got, int want, double raw, const std::string& what) {
    // Truncation turns a tiny error into a whole step: 42.00001 gives 42 but 41.99999 gives 41.
    // Only such values get a tolerance of 1; everywhere else the match must be exact.
    if (std::fabs(raw - std::round(raw)) < 1e-4)
        EXPECT_LE(std::abs(got - want), 1) << what;
    else
        EXPECT_EQ(got, want) << what;
}

TEST(Colour, RgbAndHsvAgreeWithColorsys) {
    const std::vector<OracleLine> lines = Oracle();
    ASSERT_EQ(lines.size(), 921u) << "the colorsys oracle did not run";
    for (const OracleLine& l : lines) {
        std::ostringstream what;
        what << l.kind << " " << l.in[0] << " " << l.in[1] << " " << l.in[2];
        if (l.kind == "rgb") {
            const uint32_t colour = static_cast<uint32_t>(l.in[0] | l.in[1] << 8 | l.in[2] << 16);
            // The "rgb" lines go from RGB to HSV; the other lines take the opposite path, and
            // their result is split back into bytes with red lowest.
            const ColourTriple hsv = Colour_ToHSV(colour);
            for (int i = 0; i < 3; ++i) ExpectByte(hsv.b[i], l.out[i], l.raw[i], what.str() + " channel " + std::to_string(i));
        } else {
            ColourTriple t;
            const uint32_t c = Colour_FromHSV(*ColourTriple_SetHSV(&t, l.in[0], l.in[1], l.in[2]));
            const int rgb[3] = {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                static_cast<int>((c >> 16) & 0xFF)};
            for (int i = 0; i < 3; ++i) ExpectByte(rgb[i], l.out[i], l.raw[i], what.str() + " channel " + std::to_string(i));
        }
    }
}

TEST(Colour, PixelBlocks) {
    uint8_t px[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Pixels_SwapRedBlue(px, 3, 1);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 16),
              (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 13, 14, 15, 16}))
        << "three pixels, the fourth untouched";
    // One pixel wide and two high still means the first two pixels in memory, since rows follow
    // each other without padding. Only bytes 3 and 7 change.
    Pixels_ForceOpaque(px, 1, 2);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 16),
              (std::vector<uint8_t>{3, 2, 1, 255, 7, 6, 5, 255, 11, 10, 9, 12, 13, 14, 15, 16}));
    uint8_t before[16];
    std::copy(px, px + 16, before);
    // Zero and negative sizes on either axis must leave the whole buffer alone.
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 3}, {2, -2}}) {
        Pixels_SwapRedBlue(px, w, h);
        Pixels_ForceOpaque(px, w, h);
    }
    EXPECT_TRUE(std::equal(px, px + 16, before));
    // A null block with a valid size must simply return; getting past this line is the check.
    Pixels_SwapRedBlue(nullptr, 4, 4);
}

}  // namespace
