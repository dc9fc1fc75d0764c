// A skeleton sprite instance in a room on the gl back end under Xvfb and
// llvmpipe, started through the program's start-up: the room renderer draws
// it at frames 0, 10 and 20 of its animation, and each frame read back
// equals skeleton_raster_oracle.py's rasterising of the triangles the model
// (skeleton_sprite_model.py) poses, within 2 per channel; with the
// draw-collision flag set, the bounds are outlined in the draw colour.
//
// Frames are written as skeleton_gl_frame_*.png in the working folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Run/Run_Main.h"
#include "GuardEntry.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Skeleton/SkeletonScenario.h"
#include "RealBoot.h"
#include "Window/Xvfb.h"
#include "support/Png.h"
#include "support/RunProgram.h"

namespace {

// The room size doubles as the read-back size and the row stride of Frame::At, and kX, kY place
// the instance in the room and pose it in the model, so both sides compare the same picture.
constexpr int32_t W = 640, H = 480, kX = 320, kY = 300;
constexpr int32_t kCreateCode = 1;
// Set by the create event that runs during the boot. It is a plain pointer into the running game,
// so it is usable only between SetUp and the shutdown in TearDown.
CInstance* g_guard = nullptr;

struct Frame {
    std::vector<uint32_t> px;
    // The mask drops the top byte, leaving 0xRRGGBB to compare. Neither x nor y is range checked.
    uint32_t At(int x, int y) const { return px[size_t(y) * W + size_t(x)] & 0xFFFFFF; }
};

Frame DrawFrame(int32_t image, const std::string& shot) {
    // This holds for the frame about to run only because the create event set imageSpeed to 0;
    // otherwise the animation could move on from the requested image.
    g_guard->imageIndex = float(image);
    Run_TestRunFrames(1);
    Frame f;
    int32_t w = W, h = H;
    EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &w, &h, &f.px));
    EXPECT_EQ(f.px.size(), size_t(W) * H);
    support::WriteFramePng(shot, f.px, W, H);
    return f;
}

// The model's vertices of the three draws: 12 each, "v x y z colour u v".
std::vector<std::vector<std::string>> ModelVertices(const std::vector<int32_t>& frames) {
    skeltest::Scenario s{support::SkeletonFixture("guard.atlas"), support::SkeletonFixture("guard.json"), {}};
    s.ops.push_back(skeltest::Op("new"));
    for (int32_t f : frames) {
        // Position, scale 1, angle 0, white and alpha 1 repeat what the room gives an untouched
        // instance. A change to the object or its placement in SetUp has to be repeated here.
        s.ops.push_back(skeltest::Op("pose", 0, f, kX, kY, 1, 1, 0));
        s.ops.push_back(skeltest::Op("draw", 0, 0xFFFFFF, 1, 0));
    }
    std::string json = s.Json();
    // The scenario text ends in its closing brace, so that is taken off to append one more member.
    // The 30 is the room speed set in SetUp.
    json.pop_back();
    json += ",\"fps\":30}";
    const RunResult r = RunProgramWithInput(
        support::Python(), support::SourceDir() + "/tests/Files/Animation/skeleton_sprite_model.py", json);
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<std::vector<std::string>> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) out.push_back(skeltest::Split(line));
    return out;
}

// The oracle's picture of the triangles over background: R, G, B, class.
std::vector<uint8_t> Raster(const std::vector<std::vector<std::string>>& v, size_t from, uint32_t background) {
    const std::vector<uint8_t> page = support::GuardPageRgba();
    // The background needs no mask on its top part because Frame::At has already cleared the high
    // byte: 0x101828 gives 16, 24, 40.
    std::string json = "{\"w\":" + std::to_string(W) + ",\"h\":" + std::to_string(H) + ",\"pw\":32,\"ph\":32," +
                       "\"background\":[" + std::to_string(background >> 16) + "," +
                       std::to_string((background >> 8) & 0xFF) + "," + std::to_string(background & 0xFF) +
                       "],\"page\":[";
    for (size_t i = 0; i < page.size(); ++i) json += (i ? "," : "") + std::to_string(page[i]);
    json += "],\"triangles\":[";
    // Four triangles make the 12 vertices of one draw. With from = 12, the second frame, the last
    // corner read is 12 + 3 * 3 + 2 = 23. The caller must have checked that v is long enough.
    for (size_t t = 0; t < 4; ++t) {
        json += t ? ",[" : "[";
        for (size_t k = 0; k < 3; ++k) {
            // Token 0 is the letter v and token 3 is z, which a flat picture does not need; x, y,
            // colour, u and v are passed on.
            const auto& w = v[from + 3 * t + k];
            json += (k ? ",[" : "[") + w[1] + "," + w[2] + "," + w[4] + "," + w[5] + "," + w[6] + "]";
        }
        json += "]";
    }
    json += "]}";
    char path[] = "/tmp/quill_skel_raster_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    // mkstemp leaves an open file behind the name; only the name is wanted, since the script
    // writes the picture there by path and its printed output stays free for messages.
    close(fd);
    const RunResult r = RunProgramWithInput(
        support::Python(), support::SourceDir() + "/tests/Files/Animation/skeleton_raster_oracle.py " + path, json);
    EXPECT_EQ(r.code, 0) << r.out;
    std::ifstream in(path, std::ios::binary);
    // A missing or empty picture gives an empty vector, which the size check in the test turns
    // into a failure before any pixel is read.
    std::vector<uint8_t> out((std::istreambuf_iterator<char>(in)), {});
    std::remove(path);
    return out;
}

class SkeletonDrawGLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_guard = nullptr;
        // The event table has to be filled before the boot, because the room's instance is
        // created, and its create event run, inside it.
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Code[kCreateCode] = [](CInstance* self, CInstance*) {
            g_guard = self;
            self->imageSpeed = 0;
        };
        assetwriter::AssetWriter w;
        // No texture page items are listed, as the skeleton entry carries its own page image.
        assetwriter::SetSpriteChunks(w, {skelworld::GuardSpriteEntry("spr_guard")}, {});
        w.AddObject({.name = "obj_guard",
                     .sprite = 0,
                     .events = {{.type = EVENT_CREATE, .subtype = 0, .codeIndex = kCreateCode}}});
        assetwriter::Room room{.name = "rm", .width = W, .height = H, .speed = 30, .colour = 0x281810};
        room.instances = {{.x = kX, .y = kY, .object = 0}};
        w.AddRoom(room);
        // The result is stored inside the assertion so that TearDown, which GoogleTest runs even
        // after a fatal failure here, shuts down only a world that started.
        ASSERT_TRUE(booted_ = realboot::Boot(w.Build())) << miniworld::g_Log;
        ASSERT_NE(g_guard, nullptr);
    }
    void TearDown() override {
        if (booted_) realboot::Shutdown();
        miniworld::g_Code.clear();
        XvfbEnvironment::ExpectNoGlErrors();
    }
    bool booted_ = false;
};

TEST_F(SkeletonDrawGLTest, TheRoomRendererDrawsTheModelsTrianglesAndTheBounds) {
    const std::vector<int32_t> frames = {0, 10, 20};
    const auto model = ModelVertices(frames);
    // Fatal on purpose: Raster indexes up to vertex 35 without checking.
    ASSERT_EQ(model.size(), 36u);
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(frames[i]));
        const Frame f = DrawFrame(frames[i], "skeleton_gl_frame_" + std::to_string(frames[i]) + ".png");
        // The corner is far from the guard at (320, 300), so this pixel shows the cleared room
        // colour.
        const uint32_t background = f.At(2, 2);
        EXPECT_EQ(background, 0x101828u) << "the room colour 0x281810 (blue, green, red)";
        const std::vector<uint8_t> want = Raster(model, 12 * i, background);
        ASSERT_EQ(want.size(), size_t(W) * H * 4);
        int inside = 0, bad = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* o = &want[(size_t(y) * W + size_t(x)) * 4];
                // Pixels of class 2 are left out of the comparison; class 1 counts as inside a
                // triangle, and what remains is compared as background with the tighter tolerance.
                if (o[3] == 2) continue;
                inside += o[3] == 1;
                const uint32_t got = f.At(x, y);
                const int tolerance = o[3] == 1 ? 2 : 1;
                const int d[3] = {int(got >> 16) - o[0], int((got >> 8) & 0xFF) - o[1], int(got & 0xFF) - o[2]};
                if (std::abs(d[0]) > tolerance || std::abs(d[1]) > tolerance || std::abs(d[2]) > tolerance) {
                    // Only the first five wrong pixels are printed, while bad goes on counting
                    // them all.
                    if (++bad <= 5)
                        ADD_FAILURE() << x << "," << y << " got " << std::hex << got << " want " << int(o[0]) << " "
                                      << int(o[1]) << " " << int(o[2]);
                }
            }
        EXPECT_EQ(bad, 0);
        EXPECT_GT(inside, 300) << "the torso and the arm cover enough pixels to compare";
    }

    // The bounds of the last pose, outlined in the draw colour.
    CSkeletonInstance* k = g_guard->GetSkeleton();
    ASSERT_NE(k, nullptr);
    k->drawCollision = 1;
    // Draw colours hold red in the low byte, so 0x00FFFF is read back as 0xFFFF00 below.
    GR_Draw_SetColour(0x00FFFF);  // yellow
    const Frame f = DrawFrame(20, "skeleton_gl_frame_bounds.png");
    // Taken after DrawFrame, so that the box belongs to the pose just drawn.
    const qsk::Bounds& b = *k->bounds;
    int marked = 0, columns = 0;
    // Two pixels are trimmed from each end to keep clear of the corners. For minX 300.4 and maxX
    // 340.7 the columns run from 303 to 338.
    for (int x = int(std::ceil(b.minX)) + 2; x <= int(std::floor(b.maxX)) - 2; ++x) {
        ++columns;
        // The edge may round to a neighbouring row, so three rows are searched, and the break
        // counts a column once at most.
        for (int y = int(std::floor(b.minY)) - 1; y <= int(std::floor(b.minY)) + 1; ++y)
            if (f.At(x, y) == 0xFFFF00u) {
                ++marked;
                break;
            }
    }
    // Without this an empty range would pass the next check as 0 equal to 0.
    EXPECT_GT(columns, 10);
    EXPECT_EQ(marked, columns) << "the box's top edge is drawn";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
