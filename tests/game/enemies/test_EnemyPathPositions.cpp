// The path patterns' positions in the booted game, in rm_level_mode, frame by frame (MovementWorld.h), against
// path_model.py, which follows the paths it reads back from a copy of the game's own block (smooth paths
// subdivided at their precision): within half a pixel at the named frames, and on the path the model has
// then. 110 and 111 fall and jump onto their absolute sweeps, 152 and 165 walk in and start their paths,
// 158 takes its half by its side, 24 runs faster the further aside, 6 stops at its path's end and 10 starts
// its lap again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MovementWorld.h"
#include "game/NebulaLink.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace {

using movementtest::Read;

// path_model.py's values by name, run once over a copy of the linked block.
std::vector<double> Model(const std::string& name) {
    static std::map<std::string, std::vector<double>> values;
    if (values.empty()) {
        char path[] = "/tmp/path_block_XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        if (fd < 0) return {};
        FILE* f = fdopen(fd, "wb");
        const bool written = fwrite(nebula::Block(), 1, nebula::BlockLength(), f) == nebula::BlockLength();
        fclose(f);
        EXPECT_TRUE(written);
        const RunResult run =
            RunProgram(support::Python(), support::SourceDir() + "/tests/game/enemies/path_model.py " + path);
        unlink(path);
        EXPECT_EQ(run.code, 0) << run.out;
        std::istringstream lines(run.out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string key, word;
            words >> key;
            std::vector<double>& v = values[key];
            while (words >> word) v.push_back(std::strtod(word.c_str(), nullptr));
        }
    }
    const auto it = values.find(name);
    EXPECT_NE(it, values.end()) << name;
    return it == values.end() ? std::vector<double>{} : it->second;
}

struct Case {
    const char* name;
    double pattern, x, y;
    std::vector<std::pair<std::string, double>> pre, post;
};

class EnemyPathPositions : public ::testing::Test {
  protected:
    void SetUp() override {
        Model("p110.frames");  // the block copied before anything runs
        ASSERT_TRUE(world_.Start());
        world_.StopDrawing();
        nebula::SetGlobal(var::level, 0);
    }
    movementtest::World world_;
};

TEST_F(EnemyPathPositions, EachPatternIsWhereTheModelFollowsItsPathAtTheNamedFrames) {
    const std::vector<Case> cases = {
        {"p110", 110, 200, -128, {}, {}},       {"p111", 111, 200, -128, {}, {}},
        {"p152", 152, 300, -96, {}, {}},        {"p158.centre", 158, 512, -40, {}, {}},
        {"p158.left", 158, 300, -40, {}, {}},   {"p165.left", 165, -200, 160, {}, {}},
        {"p165.right", 165, 1224, 300, {}, {}}, {"p24", 24, 300, 100, {{"pth_index", nebula::pth_movement_3}}, {}},
        {"p6", 6, 300, 0, {}, {{"spd", 60}}},   {"p10", 10, 500, 200, {}, {{"spd", 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = c.name;
        const std::vector<double> frames = Model(key + ".frames"), xs = Model(key + ".x"), ys = Model(key + ".y"),
                                  paths = Model(key + ".path");
        ASSERT_FALSE(frames.empty());
        ASSERT_EQ(xs.size(), frames.size());
        ASSERT_EQ(ys.size(), frames.size());
        ASSERT_EQ(paths.size(), frames.size());
        world_.Clear();
        CInstance* e =
            nebula::FindInstance(movementtest::CreateEnemy(c.pattern, c.x, c.y, c.pre, std::nullopt, c.post));
        ASSERT_NE(e, nullptr);
        int frame = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            frame += world_.Frames(static_cast<int32_t>(frames[k]) - frame);
            SCOPED_TRACE(::testing::Message() << "frame " << frame);
            EXPECT_NEAR(Read(e, "x"), xs[k], 0.5);
            EXPECT_NEAR(Read(e, "y"), ys[k], 0.5);
            EXPECT_EQ(Read(e, "path_index"), paths[k]);
        }
    }
    // The block's paths as the model read them: pth_movement_1 straight through its 17 points, pth_movement_5
    // smooth, subdivided at precision 4.
    const std::vector<double> straight = Model("pth_movement_1.shape"), smooth = Model("pth_movement_5.shape");
    ASSERT_EQ(straight.size(), 6u);
    ASSERT_EQ(smooth.size(), 6u);
    EXPECT_EQ(straight[0], nebula::pth_movement_1);
    EXPECT_EQ(straight[1], 0);
    EXPECT_EQ(straight[5], straight[4]);
    EXPECT_EQ(smooth[1], 1);
    EXPECT_EQ(smooth[3], 4);
    EXPECT_GT(smooth[5], smooth[4]);
}

}  // namespace
