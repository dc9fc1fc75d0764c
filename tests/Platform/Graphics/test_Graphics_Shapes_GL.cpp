// The primitive layer's shapes drawn through the batcher on the gl back end
// under Xvfb and llvmpipe: the same pixels in every feed method, the exact
// pixel edges of rectangles, and a committed expected image of every shape.
//
// QUILL_UPDATE_EXPECTED=1 rewrites the expected image; a mismatch writes the
// picture drawn as shapes_actual.png in the working folder.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Platform/Graphics/Graphics.h"
#include "support/GlDevice.h"

namespace {

// Draws scenes on a 160 by 120 gl device, reads each frame back as 32-bit pixels and checks those.
// The fixture opens a device for each test, Frame runs a scene function between the start of a
// frame and the read back, and the tests work on the vector it returns. AllShapes is shared: one
// test compares its frames across feed methods, another compares a single frame with the PNG.
// Colours go in with red in the low byte and come back with red in bits 16 to 23.
constexpr int32_t W = 160, H = 120;
constexpr uint32_t kBackground = 0x202020;  // script colour

class ShapesGLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here skips the rest of SetUp and the test body, but gtest still runs
        // TearDown.
        ASSERT_TRUE(support::OpenGlDevice(W, H));
        GR_Draw_InitCirclePrecision();
        GR_Draw_ResetColourAndAlpha();
    }
    void TearDown() override {
        // A scene still open has to end before the device goes, and the device before its window.
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Draw_ResetColourAndAlpha();
        GR_D3D_Finish();
        GR_Window_Destroy();
    }
    // Takes a plain function pointer, so a lambda passed as the scene can't capture. The read back
    // uses EXPECT because ASSERT can't be used in a function that returns a value.
    static std::vector<uint32_t> Frame(void (*scene)()) {
        Start_Frame();
        GR_SetBlendMode(0);
        GR_Draw_Clear(0xFF000000u | kBackground);
        scene();
        std::vector<uint32_t> px;
        EXPECT_TRUE(support::EndFrameReadBack(W, H, &px));
        return px;
    }
};

// Rows run top down, W pixels each: (10, 10) is index 10 * 160 + 10 = 1610. Alpha is masked off,
// so only colour is compared.
uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[static_cast<size_t>(y) * W + x] & 0xFFFFFF; }

// Every shape, filled and outlined, in several colours and alphas, at
// precisions 4 and 64.
void AllShapes() {
    // Colour, alpha and circle precision stay set until changed, so moving a call changes the
    // shapes after it. Each is set here before its first use, which keeps a second frame
    // independent of what the first one left behind.
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1);
    GR_Draw_Rectangle(10, 10, 20, 20, false);
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_Rectangle(30, 10, 40, 20, true);
    GR_Draw_SetCirclePrecision(64);
    GR_Draw_SetColour(0x00FF00);
    GR_Draw_Circle(62, 16, 9, false);
    GR_Draw_SetAlpha(0.5f);
    GR_Draw_Circle(84, 16, 9, true);
    GR_Draw_CircleColour(106, 16, 9, 0xFFFFFF, 0xFF0000, false);
    GR_Draw_SetCirclePrecision(4);
    GR_Draw_SetAlpha(1);
    GR_Draw_SetColour(0x00FFFF);
    GR_Draw_Circle(130, 16, 9, false);
    GR_Draw_Circle(150, 16, 7, true);
    GR_Draw_SetCirclePrecision(24);
    GR_Draw_SetColour(0xFF00FF);
    GR_Draw_Ellipse(8, 32, 38, 48, false);
    GR_Draw_EllipseColour(44, 32, 74, 48, 0x0000FF, 0x00FF00, true);
    GR_Draw_SetAlpha(0.75f);
    GR_Draw_RoundRect(80, 30, 110, 50, 10, 10, false);
    GR_Draw_RoundRectColour(116, 30, 150, 50, 8, 8, 0xFFFFFF, 0x808000, true);
    GR_Draw_SetAlpha(1);
    GR_Draw_SetColour(0xFFFF00);
    GR_Draw_Triangle(10, 60, 30, 60, 10, 80, false);
    GR_Draw_TriangleColour(40, 60, 60, 70, 40, 80, 0x0000FF, 0x00FF00, 0xFF0000, false);
    GR_Draw_Triangle(66, 60, 86, 60, 66, 80, true);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_Line(92, 60, 112, 78);
    GR_Draw_LineColour(116, 60, 150, 64, 0x0000FF, 0x00FF00);
    GR_Draw_LineWidth(116, 70, 150, 78, 4);
    GR_Draw_SetAlpha(0.5f);
    GR_Draw_LineWidthColour(10, 90, 40, 110, 6, 0xFF0000, 0x00FFFF);
    GR_Draw_SetAlpha(1);
    GR_Draw_Arrow(46, 110, 76, 90, 10);
    GR_Draw_SetColour(0x808080);
    GR_Draw_Button(82, 88, 108, 112, true);
    GR_Draw_Healthbar(114, 88, 154, 96, 30, 0x404040, 0x0000FF, 0x00FFFF, 0x00FF00, 0, true, true);
    GR_Draw_Healthbar(114, 100, 154, 108, 80, 0x404040, 0x0000FF, 0x00FFFF, 0x00FF00, 1, true, false);
    GR_Draw_PointColour(2, 2, 0xFFFFFF);
    // Four strip vertices make two triangles that fill the 8 by 8 square in the bottom left
    // corner, up to y = 120, the frame's edge. The last vertex has half alpha, so alpha as well as
    // colour is interpolated.
    GR_Draw_PrimitiveBegin(PR_TRIANGLESTRIP, -1);
    GR_Draw_VertexColour(0, 112, 0x0000FF, 1);
    GR_Draw_VertexColour(8, 112, 0x00FF00, 1);
    GR_Draw_VertexColour(0, 120, 0xFF0000, 1);
    GR_Draw_VertexColour(8, 120, 0xFFFFFF, 0.5f);
    GR_Draw_PrimitiveEnd();
}

// Without the variable the path is relative to the working folder, which must then be the source
// root.
std::string ExpectedPath() {
    const char* src = std::getenv("QUILL_TEST_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/Platform/Graphics/expected/shapes.png";
}
bool WritePng(const std::string& path, const std::vector<uint32_t>& px) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = W;
    img.height = H;
    img.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> opaque(px);
    // Blending can leave any alpha in the frame; the file stores opaque pixels, and the comparison
    // reads only the three colour channels.
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    return png_image_write_to_file(&img, path.c_str(), 0, opaque.data(), 0, nullptr) != 0;
}
bool ReadPng(const std::string& path, std::vector<uint32_t>* px) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    // Set after the header is read, since that call fills in the image's own format; this asks
    // libpng to convert to the layout of the pixels read back.
    img.format = PNG_FORMAT_BGRA;
    if (img.width != static_cast<uint32_t>(W) || img.height != static_cast<uint32_t>(H)) {
        // Only needed on this path: png_image_finish_read releases the image itself.
        png_image_free(&img);
        return false;
    }
    px->assign(static_cast<size_t>(W) * H, 0);
    return png_image_finish_read(&img, nullptr, px->data(), 0, nullptr) != 0;
}

TEST_F(ShapesGLTest, EveryFeedMethodGivesTheSamePixels) {
    std::vector<uint32_t> per[3];
    for (int32_t method : {0, 1, 2}) {
        GR_Batch_SetMethod(method);
        per[method] = Frame(AllShapes);
        // Replaces the first frame's pixels, so only the second frame of each method is compared.
        per[method] = Frame(AllShapes);  // a second frame: the ring moves on, pool buffers change
    }
    GR_Batch_SetMethod(0);
    EXPECT_TRUE(per[0] == per[1]) << "methods 0 and 1";
    EXPECT_TRUE(per[0] == per[2]) << "methods 0 and 2";
}

TEST_F(ShapesGLTest, TheFilledRectangleCoversPixelsTenToTwentyAndTheOutlineItsCorners) {
    const std::vector<uint32_t> px = Frame([] {
        GR_Draw_SetColour(0xFFFFFF);
        GR_Draw_Rectangle(10, 10, 20, 20, false);
        GR_Draw_SetColour(0x0000FF);
        GR_Draw_Rectangle(30, 10, 40, 20, true);
    });
    for (int y = 8; y <= 22; ++y)
        for (int x = 8; x <= 22; ++x) {
            // Both ends are inclusive: 10 to 20 is 11 pixels a side, and x = 21 must already be
            // background.
            const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
            EXPECT_EQ(At(px, x, y), inside ? 0xFFFFFFu : 0x202020u) << x << "," << y;
        }
    // The outline's vertices run (31, 11) to (41, 21); on the device's
    // pixel grid it lights the border of the pixels the filled rectangle
    // (30, 10)-(40, 20) would cover, corners included.
    std::string dump;
    for (int y = 8; y <= 22; ++y) {
        for (int x = 28; x <= 42; ++x) {
            // Inside pixels such as (35, 15) must stay background. The script colour 0x0000FF
            // reads back as 0xFF0000.
            const bool border = x >= 30 && x <= 40 && y >= 10 && y <= 20 && (x == 30 || x == 40 || y == 10 || y == 20);
            EXPECT_EQ(At(px, x, y), border ? 0xFF0000u : 0x202020u) << x << "," << y;
            dump += At(px, x, y) == 0x202020u ? '.' : At(px, x, y) == 0xFF0000u ? 'R' : '?';
        }
        dump += '\n';
    }
    if (::testing::Test::HasFailure()) ADD_FAILURE() << "drawn:\n" << dump;
}

TEST_F(ShapesGLTest, EveryShapeMatchesTheExpectedImage) {
    const std::vector<uint32_t> px = Frame(AllShapes);
    // The loop below indexes both images by this size, so a failed read back has to stop the test
    // here.
    ASSERT_EQ(px.size(), static_cast<size_t>(W) * H);
    // Being set is enough, whatever the value; the test then compares nothing.
    if (std::getenv("QUILL_UPDATE_EXPECTED")) {
        ASSERT_TRUE(WritePng(ExpectedPath(), px));
        return;
    }
    std::vector<uint32_t> want;
    ASSERT_TRUE(ReadPng(ExpectedPath(), &want)) << ExpectedPath();
    int off = 0, worst = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        int d = 0;
        // A pixel's difference is that of its worst channel: 0x102030 against 0x122830 differs by
        // 2, 8 and 0, so d is 8 and the pixel counts as off.
        for (int s : {0, 8, 16}) d = std::max(d, std::abs(static_cast<int>((px[i] >> s) & 0xFF) -
                                                         static_cast<int>((want[i] >> s) & 0xFF)));
        worst = std::max(worst, d);
        if (d > 3) ++off;
    }
    // A small tolerance per channel, and a few pixels along line ends, where
    // rasterisers may differ.
    EXPECT_LE(off, 12) << "pixels off by more than 3; worst " << worst;
    if (off > 12) WritePng("shapes_actual.png", px);
}

}  // namespace
