// CPath::Draw on the gl back end under Xvfb and llvmpipe: each frame read
// back lights the pixels of path_model.py's line strip through the m + 1
// vertices the drawing sends (a smooth path drawn relative and absolute, a
// path too short for one segment, a straight path of 10,000 pixels, which
// needs more vertices than one strip of the primitive builder holds).
//
// The frames drawn are written as path_draw_gl_<n>.png in the working folder.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Path/Path_Class.h"
#include "PathTestSupport.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"
#include "support/Png.h"

namespace {

constexpr int32_t W = 256, H = 200;
constexpr uint32_t kBg = 0x102030;  // R, G, B as the read-back words hold them

struct Frame {
    const char* what;
    std::vector<PathPoint> points;
    bool smooth, closed;
    float x, y;
    bool absolute;
    int32_t segments;  // the m the drawing must send
};

std::vector<PathPoint> Zigzag() {
    std::vector<PathPoint> points;
    for (int row = 0; row < 42; ++row) {
        const float y = 8.0f + 4.0f * row;
        const bool right = row % 2 == 0;
        points.push_back({right ? 8.0f : 248.0f, y, 100});
        points.push_back({right ? 248.0f : 8.0f, y, 100});
    }
    return points;
}

class PathDrawGLTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(support::OpenGlDevice(W, H)); }
    void TearDown() override {
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Texture_FreeAll();
        GR_D3D_Finish();
        GR_Window_Destroy();
    }
};

TEST_F(PathDrawGLTest, FramesLightTheModelledLineStrip) {
    const std::vector<PathPoint> wave = {
        {20, 150, 100}, {70, 20, 100}, {130, 170, 100}, {190, 30, 100}, {230, 120, 100}};
    const std::vector<Frame> frames = {
        {"smooth, start at (30, 160)", wave, true, false, 30, 160, false, -1},
        {"smooth, moved by (-20, 10)", wave, true, false, -20, 10, true, -1},
        {"closed triangle, start at (30, 30)",
         {{0, 0, 100}, {150, 20, 100}, {60, 140, 100}},
         false,
         true,
         30,
         30,
         false,
         -1},
        {"two pixels: no segment", {{0, 0, 100}, {2, 0, 100}}, false, false, 100, 100, true, 0},
        {"10,000 pixels", Zigzag(), false, false, 0, 0, true, 2561},
    };
    pathtest::Json in;
    in.Raw("{\"width\": ").Number(W).Raw(", \"height\": ").Number(H).Raw(", \"frames\": [");
    std::vector<CPath> paths(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        CPath& p = paths[i];
        p.SetKind(f.smooth ? PATH_KIND_SMOOTH : PATH_KIND_STRAIGHT);
        p.SetClosed(f.closed);
        for (const PathPoint& q : f.points) p.AddPoint(q.x, q.y, q.speed);
        Start_Frame();
        GR_Draw_Clear(0xFF000000u | (kBg & 0xFF) << 16 | (kBg & 0xFF00) | (kBg >> 16 & 0xFF));
        GR_Draw_SetColour(0xFFFFFF);
        GR_Draw_SetAlpha(1);
        p.Draw(f.x, f.y, f.absolute);
        std::vector<uint32_t> px;
        ASSERT_TRUE(support::EndFrameReadBack(W, H, &px));
        support::WriteFramePng("path_draw_gl_" + std::to_string(i) + ".png", px, W, H);
        in.Item(i).Raw("{\"smooth\": ").Raw(f.smooth ? "true" : "false");
        in.Raw(", \"closed\": ").Raw(f.closed ? "true" : "false").Raw(", \"absolute\": ");
        in.Raw(f.absolute ? "true" : "false").Raw(", \"x\": ").Number(f.x).Raw(", \"y\": ").Number(f.y);
        in.Raw(", \"points\": ").Points(f.points).Raw(", \"pixels\": [");
        for (size_t k = 0; k < px.size(); ++k) {
            const uint32_t c = px[k] & 0xFFFFFF;
            const bool lit = (c >> 16 & 0xFF) > 0x80 && (c >> 8 & 0xFF) > 0x80 && (c & 0xFF) > 0x80;
            in.Raw(k == 0 ? "" : ",").Raw(lit ? "1" : "0");
        }
        in.Raw("]}");
    }
    in.Raw("]}");
    std::istringstream out(pathtest::RunModel("draw", in.Text()));
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(frames[i].what);
        int32_t m = -1, far = -1, unlit = -1;
        out >> m >> far >> unlit;
        EXPECT_EQ(m, static_cast<int32_t>(std::nearbyint(paths[i].GetLength() / 4.0f)));
        if (frames[i].segments >= 0) {
            EXPECT_EQ(m, frames[i].segments);
        }
        EXPECT_EQ(far, 0) << "lit pixels away from the strip";
        EXPECT_EQ(unlit, 0) << "points of the strip with nothing lit";
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
