// Text drawn on the GL back end under Xvfb and llvmpipe, against frames that
// text_gl_oracle.py computes from the formulas alone: the default font from
// PIL's decode of the pack's glyph sheet, a 24 px DejaVuSans line from
// python3-freetype's bitmaps, and draw_text_colour's corner gradient. Each
// channel within 1.
//
// The frames drawn are written as text_gl_<name>.png in the working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Platform/Graphics/Graphics.h"
#include "Top/Quillon_Startup.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"
#include "support/Png.h"
#include "support/SourceTree.h"

namespace {

using support::Python;
using support::SourceDir;

// Draws three text scenes in C++, reads the pixels back and holds them against frames a Python
// script works out from a JSON account of the same draws. The scene lambda and the JSON string
// must be edited together, since nothing ties one to the other. Frame yields packed pixels, Oracle
// yields red, green, blue bytes, and Compare counts the pixels that disagree. The size and
// background here feed both sides. The fixture makes the device and font state anew for each test,
// so colour and alpha do not carry over.
constexpr int32_t W = 320, H = 120;
constexpr int kBg[3] = {20, 30, 60};

// The oracle's frame for a JSON head (the font) and the draws.
std::vector<uint8_t> Oracle(const std::string& head, const std::string& draws) {
    // mkdtemp writes the unique name over the XXXXXX, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/textglXXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    const std::string json = std::string(dir) + "/draws.json", out = std::string(dir) + "/expected.raw";
    {
        // The inner scope closes the stream, so the JSON is flushed to disk before the script
        // reads it.
        std::ofstream f(json);
        f << "{\"width\": " << W << ", \"height\": " << H << ", \"background\": [" << kBg[0] << ", " << kBg[1]
          << ", " << kBg[2] << "], " << head << ", \"draws\": [" << draws << "]}";
    }
    const std::string cmd =
        Python() + " " + SourceDir() + "/tests/Files/Graphics/text_gl_oracle.py <" + json + " >" + out;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // Three bytes a pixel, 320 * 120 * 3 = 115200. The vector keeps its full size when the file
    // can't be opened, so Compare can still index it.
    std::vector<uint8_t> want(W * H * 3);
    FILE* f = std::fopen(out.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (f) {
        EXPECT_EQ(std::fread(want.data(), 1, want.size(), f), want.size());
        std::fclose(f);
    }
    std::remove(json.c_str());
    std::remove(out.c_str());
    // rmdir removes an empty folder only, hence the two files go first.
    rmdir(dir);
    return want;
}

// Pixels off by more than 1 in any channel (the first few are reported), and
// the count of pixels the text changed.
void Compare(const std::vector<uint32_t>& px, const std::vector<uint8_t>& want, int* inked, int* wrong) {
    *inked = *wrong = 0;
    for (int i = 0; i < W * H; ++i) {
        const uint32_t g = px[static_cast<size_t>(i)];
        // The read-back pixel has red in bits 16 to 23 and blue lowest; this puts it in the
        // oracle's byte order.
        const int got[3] = {int(g >> 16 & 0xFF), int(g >> 8 & 0xFF), int(g & 0xFF)};
        bool ink = false;
        // Ink is judged from the expected frame, not the drawn one. The tests' lower bound on it
        // stops two blank frames from passing as a match.
        for (int k = 0; k < 3; ++k) ink |= std::abs(want[i * 3 + k] - kBg[k]) > 2;
        *inked += ink;
        for (int k = 0; k < 3; ++k) {
            if (std::abs(got[k] - want[i * 3 + k]) > 1) {
                // Every wrong pixel is counted, but only the first five are printed.
                if (++*wrong < 6)
                    ADD_FAILURE() << "pixel " << i % W << "," << i / W << " channel " << k << " got " << got[k]
                                  << " want " << int(want[i * 3 + k]);
                // One bad channel settles the pixel, so it counts once even when all three are
                // off.
                break;
            }
        }
    }
}

class TextGLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failure here leaves SetUp at once; gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        GR_D3D_RegisterBuiltinTextures();
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        GR_Draw_ResetColourAndAlpha();
        Font_Init();
        GR_Text_SetFontOps(Quillon_TextFontOps());
        GR_Text_Reset();
    }
    void TearDown() override {
        // Closes a frame still open when a test ends early, before the text, font and texture
        // state under it is torn down.
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Text_Shutdown();
        GR_Text_SetFontOps(GR_TextFontOps{});
        Font_Shutdown();
        GR_Texture_FreeAll();
        GR_Batch_SetTextureBinder(nullptr);
        GR_D3D_Finish();
        GR_Window_Destroy();
        // The DejaVu test sets this name and may return early through an ASSERT, so it is cleared
        // here and not in the test.
        Runner_SetDataFileName(nullptr);
    }
    template <typename F>
    std::vector<uint32_t> Frame(const char* name, F scene) {
        Start_Frame();
        GR_SetBlendMode(0);
        GR_SetTextureInterpolation(true);
        // The clear colour has blue above green above red, the reverse of the pixels read back:
        // 20, 30, 60 becomes 0xFF3C1E14.
        GR_Draw_Clear(0xFF000000u | uint32_t(kBg[2]) << 16 | uint32_t(kBg[1]) << 8 | uint32_t(kBg[0]));
        scene();
        std::vector<uint32_t> px;
        EXPECT_TRUE(support::EndFrameReadBack(W, H, &px));
        support::WriteFramePng(std::string("text_gl_") + name + ".png", px, W, H);
        return px;
    }
    // Gives two JSON members without braces or a trailing comma, because Oracle adds the comma
    // after the head itself.
    static std::string PackHead() {
        return std::string("\"pack\": \"") + QUILL_GENERATED_DIR "/builtin_textures.bin\", \"boxes\": \"" +
               QUILL_GENERATED_DIR "/builtin_glyph_boxes.txt\"";
    }
};

TEST_F(TextGLTest, DefaultFontMatchesThePackSheet) {
    const std::vector<uint32_t> px = Frame("default", [] {
        GR_Draw_SetColour(0xFFFFFF);
        GR_Text_Draw(6, 8, "Hello, Quill! 0123", -1, -1);
        // Colours hold red in the low byte: this is red 255, green 192, blue 64, written as
        // 4243711 in the JSON.
        GR_Draw_SetColour(0x40C0FF);
        GR_Text_Draw(10, 40, "Mixed ~{caps} & 42%", -1, -1);
        GR_Draw_SetColour(0xFFFFFF);
        // Alpha is drawing state that stays set, so the half-transparent line comes last.
        GR_Draw_SetAlpha(0.5f);
        GR_Text_Draw(31, 80, "half alpha", -1, -1);
    });
    const std::vector<uint8_t> want = Oracle(
        PackHead(),
        "{\"text\": \"Hello, Quill! 0123\", \"x\": 6, \"y\": 8, \"colour\": 16777215, \"alpha\": 1},"
        "{\"text\": \"Mixed ~{caps} & 42%\", \"x\": 10, \"y\": 40, \"colour\": 4243711, \"alpha\": 1},"
        "{\"text\": \"half alpha\", \"x\": 31, \"y\": 80, \"colour\": 16777215, \"alpha\": 0.5}");
    int inked = 0, wrong = 0;
    Compare(px, want, &inked, &wrong);
    EXPECT_GT(inked, 600);
    EXPECT_EQ(wrong, 0);
}

TEST_F(TextGLTest, ColourGradientMatches) {
    const std::vector<uint32_t> px = Frame("gradient", [] {
        // The corner colours and the alpha are arguments here, so this scene sets no drawing state
        // of its own. The JSON lists the same four colours in the same order, in decimal.
        GR_Text_DrawColour(8, 20, "GRADIENT text", -1, -1, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1.0f);
        GR_Text_DrawColour(12, 60, "WWWWWWWW", -1, -1, 0x00FFFF, 0xFF00FF, 0x000000, 0x808080, 0.75f);
    });
    const std::vector<uint8_t> want = Oracle(
        PackHead(),
        "{\"text\": \"GRADIENT text\", \"x\": 8, \"y\": 20, \"colours\": [255, 65280, 16711680, 16777215], "
        "\"alpha\": 1},"
        "{\"text\": \"WWWWWWWW\", \"x\": 12, \"y\": 60, \"colours\": [65535, 16711935, 0, 8421504], \"alpha\": "
        "0.75}");
    int inked = 0, wrong = 0;
    Compare(px, want, &inked, &wrong);
    EXPECT_GT(inked, 300);
    EXPECT_EQ(wrong, 0);
}

TEST_F(TextGLTest, DejaVuSansLineMatchesFreeTypeBitmaps) {
    const char* ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (access(ttf, R_OK) != 0) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    if (std::system((Python() + " -c 'import freetype' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "python3-freetype is not installed";
    char dir[] = "/tmp/textglgameXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string game = dir;
    ASSERT_EQ(std::system(("cp " + std::string(ttf) + " " + game + "/DejaVuSans.ttf").c_str()), 0);
    // Font_Add below gets a bare file name, which is looked for beside the data file. Only the
    // folder part matters: no data.win is ever written.
    Runner_SetDataFileName((game + "/data.win").c_str());
    const int32_t font = Font_Add("DejaVuSans.ttf", 24, false, false, 32, 127);
    ASSERT_TRUE(Font_Exists(font));
    ASSERT_GT(Font_Data(font)->GlyphCount(), 100);
    GR_Text_SetFont(font);
    const char* line = "Quill: 24 px, jumpy fog!";
    const std::vector<uint32_t> px = Frame("dejavu", [&] {
        GR_Draw_SetColour(0xFFFFFF);
        GR_Text_Draw(6, 10, line, -1, -1);
        GR_Draw_SetColour(0x80FFC0);
        GR_Text_Draw(20, 60, "AVATAR Wy", -1, -1);
    });
    const std::vector<uint8_t> want =
        Oracle("\"font\": \"" + game + "/DejaVuSans.ttf\", \"size\": 24",
               std::string("{\"text\": \"") + line +
                   "\", \"x\": 6, \"y\": 10, \"colour\": 16777215, \"alpha\": 1},"
                   "{\"text\": \"AVATAR Wy\", \"x\": 20, \"y\": 60, \"colour\": 8454080, \"alpha\": 1}");
    // The oracle opens this copy by its path, so it can be deleted only after Oracle has returned.
    std::remove((game + "/DejaVuSans.ttf").c_str());
    rmdir(dir);
    int inked = 0, wrong = 0;
    Compare(px, want, &inked, &wrong);
    EXPECT_GT(inked, 1500);
    EXPECT_EQ(wrong, 0);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    // gtest owns the environment added above and sets it up in here before the first fixture asks
    // for a device.
    return RUN_ALL_TESTS();
}
