// The data-file program on a written block of boxes over a floor (physics
// objects drawn by default, no code at all), run on a private framebuffer
// Xvfb with Mesa's llvmpipe and watched from outside: once the boxes rest,
// the centre of each box's colour on the screen is within a pixel of where
// the reference program (raw Box2D) lets the same box come to rest.
//
// The last screen is written as physics_screen.png in the working folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Files/Graphics/ProgramWindow.h"
#include "Window/Xvfb.h"
#include "support/PhysicsScene.h"
#include "support/Png.h"

namespace {

using physicsscene::Kind;
using physicsscene::Scene;

// A grey floor and five boxes of their own colours, dropped apart from
// different heights at different angles, and a sixth dropped on the last. Without code there are no
// collision events, so one positive collision group lets them collide.
Scene Boxes() {
    Scene s;
    s.caption = "Physics screen check";
    s.kinds.push_back({.name = "obj_floor",
                       .halfWidth = 320,
                       .halfHeight = 10,
                       .density = 0.0f,
                       .friction = 0.6f,
                       .group = 1,
                       .rgb = {80, 80, 80}});
    const uint8_t colours[5][3] = {{220, 30, 30}, {30, 200, 40}, {40, 60, 230}, {230, 210, 20}, {200, 40, 200}};
    for (int32_t k = 0; k < 5; ++k) {
        Kind box{.name = "obj_box" + std::to_string(k),
                 .halfWidth = 10 + 2 * k,
                 .halfHeight = 10 + 2 * k,
                 .friction = 0.5f,
                 .group = 1};
        for (int c = 0; c < 3; ++c) box.rgb[c] = colours[k][c];
        s.kinds.push_back(box);
    }
    // A small cyan box lands on the largest.
    s.kinds.push_back(
        {.name = "obj_top", .halfWidth = 8, .halfHeight = 8, .friction = 0.5f, .group = 1, .rgb = {20, 200, 210}});
    s.bodies.push_back({0, 320, 470});
    for (int32_t k = 0; k < 5; ++k) s.bodies.push_back({1 + k, 70 + 120 * k, 120 + 50 * k, float(15 + 20 * k)});
    s.bodies.push_back({6, 550, 150});
    return s;
}

struct Centre {
    double x, y;
    int32_t pixels;
};

// The centre of the screen pixels (RGB rows, w wide) of exactly one colour.
Centre CentreOf(const std::vector<uint8_t>& rgb, int w, const uint8_t colour[3]) {
    Centre c{0, 0, 0};
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        if (rgb[i] != colour[0] || rgb[i + 1] != colour[1] || rgb[i + 2] != colour[2]) continue;
        const size_t p = i / 3;
        c.x += double(p % size_t(w)) + 0.5;
        c.y += double(p / size_t(w)) + 0.5;
        ++c.pixels;
    }
    if (c.pixels > 0) c.x /= c.pixels, c.y /= c.pixels;
    return c;
}

class PhysicsScreenGL : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quill-physics-screen-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

TEST_F(PhysicsScreenGL, RestingBoxesAreDrawnWhereTheReferenceLetsThemRest) {
    const Scene scene = Boxes();
    const std::string out = physicsscene::RunReference(
        PHYSICS_REFERENCE, physicsscene::ReferenceInput(scene, scene.roomSpeed, 900, "rest"));
    int32_t restFrames = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "frames %d", &restFrames), 1) << out;
    ASSERT_LT(restFrames, 900) << "the reference's boxes never rest";
    const auto rest = physicsscene::ParseBodies(out).at(restFrames);
    ASSERT_EQ(rest.size(), scene.bodies.size());

    int32_t pageW = 0, pageH = 0;
    const std::vector<uint8_t> page = physicsscene::PageRgba(scene, &pageW, &pageH);
    const std::string game = dir_ + "/boxes.win";
    physicsscene::Write(scene, support::EncodePng(page, pageW, pageH)).WriteFile(game);
    programwindow::Program program(game, dir_ + "/log");
    ASSERT_TRUE(program.WaitForWindow(scene.caption)) << program.Log();

    // The screen once the boxes have had their time to rest and two reads
    // half a second apart agree.
    const int W = scene.width, H = scene.height;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 * restFrames / scene.roomSpeed + 500));
    std::vector<uint8_t> screen, last;
    for (int tries = 0; tries < 40; ++tries) {
        screen = program.Screen(0, 0, W, H, dir_ + "/screen.raw");
        ASSERT_EQ(screen.size(), size_t(W) * size_t(H) * 3) << program.Log();
        if (screen == last) break;
        last = screen;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(screen, last) << "the picture never settled";
    std::vector<uint32_t> words(size_t(W) * size_t(H));
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint32_t(screen[i * 3]) << 16 | uint32_t(screen[i * 3 + 1]) << 8 | screen[i * 3 + 2];
    support::WriteFramePng("physics_screen.png", words, W, H);

    for (size_t n = 1; n < scene.bodies.size(); ++n) {
        const Kind& kind = scene.kinds[size_t(scene.bodies[n].kind)];
        SCOPED_TRACE(kind.name);
        float mx, my;
        std::memcpy(&mx, &rest[n].x, 4);
        std::memcpy(&my, &rest[n].y, 4);
        const double wantX = mx / scene.scale, wantY = my / scene.scale;
        const Centre got = CentreOf(screen, W, kind.rgb);
        // Most of the box is its own colour (filtering blends only its rim).
        EXPECT_GT(got.pixels, 2 * kind.halfWidth * 2 * kind.halfHeight / 2);
        EXPECT_NEAR(got.x, wantX, 1.0);
        EXPECT_NEAR(got.y, wantY, 1.0);
    }
    const int status = program.Terminate(10);
    ASSERT_NE(status, -1) << "the program did not end on SIGTERM\n" << program.Log();
    EXPECT_TRUE(WIFEXITED(status)) << status;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment("1024x768x24", true));
    return RUN_ALL_TESTS();
}
