// The play view as the level controller moves it in the booted game, against mode_view_model.py: the
// wobble's tilt after the ship's horizontal speed and its easing back once the setting is off, over 200
// steps; the shake of one test-made pulse within its bound each step, clamped to 64, back at (0, 0) once the
// pulse is gone, and no offset at all with the setting at 0.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ModeWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(wobble);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(screenshake_intensity);
NEBULA_VARIABLE(intensity);
NEBULA_VARIABLE(view_angle);
NEBULA_VARIABLE(view_xview);
NEBULA_VARIABLE(view_yview);

namespace {

using modetest::World;
using nebula::Get;
using nebula::Set;
using nebula::SetGlobal;
using nebulatest::Game;

const std::map<std::string, std::vector<double>>& Model() {
    static std::map<std::string, std::vector<double>> values;
    if (!values.empty()) return values;
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/player_and_modes/mode_view_model.py");
    EXPECT_EQ(run.code, 0) << run.out;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        std::vector<double>& v = values[name];
        while (words >> word) v.push_back(std::strtod(word.c_str(), nullptr));
    }
    return values;
}
std::vector<double> Model(const std::string& name) {
    const auto it = Model().find(name);
    EXPECT_NE(it, Model().end()) << name;
    return it == Model().end() ? std::vector<double>{} : it->second;
}

double ViewX() { return Get(nullptr, var::view_xview, 0).Real(); }
double ViewY() { return Get(nullptr, var::view_yview, 0).Real(); }

class GameModeView : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(Model().empty());
        ASSERT_TRUE(world_.Start());
        ASSERT_TRUE(world_.Enter(nebula::rm_level_mode));
        world_.Frames(30);  // the ship flown in
        ship_ = Game::First(nebula::obj_player);
        ASSERT_NE(ship_, nullptr);
    }
    World world_;
    CInstance* ship_ = nullptr;
};

TEST_F(GameModeView, TheWobbleTiltsTheViewAfterTheShipsSpeedAndEasesBackWhenOff) {
    const std::vector<double> hspeed = Model("hspeed"), wobble = Model("wobble"), angle = Model("angle");
    ASSERT_EQ(hspeed.size(), 200u);
    ASSERT_EQ(angle.size(), 200u);
    Set(nullptr, var::view_angle, 0, 0);
    for (size_t n = 0; n < hspeed.size(); ++n) {
        // The ship steps before the controller, which reads the speed the ship's own steering left.
        Set(ship_, var::hspeed, hspeed[n]);
        SetGlobal(var::wobble, wobble[n]);
        world_.Frames(1);
        ASSERT_NEAR(Get(nullptr, var::view_angle, 0).Real(), angle[n], 1e-9) << "step " << n;
    }
}

TEST_F(GameModeView, OnePulseShakesTheViewWithinItsBoundAndTheSettingAt0LeavesItAlone) {
    const struct { double setting, intensity; } cases[] = {{1, 3}, {0.75, 3}, {1, 20}, {0.5, 3}};
    for (const auto& c : cases) {
        char name[64];
        std::snprintf(name, sizeof name, "bound_%g_%g", c.setting, c.intensity);
        SCOPED_TRACE(name);
        const std::vector<double> bound = Model(name);
        ASSERT_EQ(bound.size(), 60u);
        SetGlobal(var::screenshake, c.setting);
        SetGlobal(var::screenshake_intensity, 0);
        world_.Frames(1);
        CInstance* pulse =
            nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 512, 384, nebula::obj_screenshake_instance));
        ASSERT_NE(pulse, nullptr);
        Set(pulse, var::intensity, c.intensity);
        double widest = 0, largest = 0;
        for (size_t n = 0; n < bound.size(); ++n) {
            world_.Frames(1);
            EXPECT_LE(std::fabs(ViewX()), bound[n] + 1e-9) << n;
            EXPECT_LE(std::fabs(ViewY()), bound[n] + 1e-9) << n;
            widest = std::max({widest, std::fabs(ViewX()), std::fabs(ViewY())});
            largest = std::max(largest, bound[n]);
        }
        // The shake is felt (the lowest setting gathers none), clamped to 64, and gone with the pulse.
        EXPECT_LE(largest, 64 * c.setting + 1e-9);
        if (largest > 0) {
            EXPECT_GT(widest, largest * 0.5);
        }
        EXPECT_EQ(ViewX(), 0);
        EXPECT_EQ(ViewY(), 0);
        EXPECT_EQ(modetest::Count(nebula::obj_screenshake_instance), 0u);
    }
    // The setting at 0: the offsets stay as they were, and the gathered shake is not read.
    SetGlobal(var::screenshake, 0);
    Set(nullptr, var::view_xview, 0, 7);
    Set(nullptr, var::view_yview, 0, -5);
    SetGlobal(var::screenshake_intensity, 10);
    world_.Frames(20);
    EXPECT_EQ(ViewX(), 7);
    EXPECT_EQ(ViewY(), -5);
    EXPECT_EQ(nebula::GetGlobal(var::screenshake_intensity).Real(), 10);
}

}  // namespace
