// The maths and string built-ins as a game reaches them: called by name from
// an object's step event in a game booted through the program's start-up,
// with the start-up's own error report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FunctionTestSupport.h"
#include "support/MiniWorld.h"

namespace {

using fntest::Array;
using fntest::Real;

// What the step event saw, one entry a step.
struct Seen {
    std::string format;
    double direction;
};
std::vector<Seen> g_Seen;

assetwriter::AssetWriter SteppingGame() {
    assetwriter::AssetWriter w;
    w.AddObject({.name = "obj_caller", .events = {{.type = 3, .subtype = 0, .codeIndex = 0}}});
    assetwriter::Room room = miniworld::EmptyRoom();
    room.instances = {{.x = 0, .y = 0, .object = 0}};
    w.AddRoom(room);
    return w;
}

class MathInAGame : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        g_Seen.clear();
    }
    // Boots and starts the game as under -noerrors: reports go to the output
    // console, no dialog waits for a player to choose.
    bool Start() {
        if (!world_.Boot()) return false;
        g_CommandLineOptions.errorDialogsShown = false;
        return world_.Start(SteppingGame());
    }
    void TearDown() override {
        world_.Stop();
        Error_ClearEndedOnError();
    }
    miniworld::MiniWorld world_;
};

TEST_F(MathInAGame, AnOversizedFormatIsReportedAndTheGameGoesOn) {
    miniworld::g_Code[0] = [](CInstance*, CInstance*) {
        g_Seen.push_back({fntest::CallText("string_format", {Real(1), Real(2147483647), Real(2147483647)}),
                          fntest::CallReal("point_direction", {Real(100), Real(100), Real(200), Real(100.00001)})});
    };
    ASSERT_TRUE(Start());
    EXPECT_EQ(world_.Frames(4), 4);
    ASSERT_EQ(g_Seen.size(), 4u);
    for (const Seen& s : g_Seen) {
        EXPECT_EQ(s.format, "");
        EXPECT_EQ(s.direction, 0.0);
    }
    ASSERT_NE(g_pLastError, nullptr);
    EXPECT_NE(std::string(g_pLastError->text).find("string_format : "), std::string::npos) << g_pLastError->text;
}

TEST_F(MathInAGame, AWrongKindForMaxEndsTheGameNamingItsPosition) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    miniworld::g_Code[0] = [](CInstance*, CInstance*) {
        RValue r = fntest::Call("max", {Real(1), Real(2), Array({3})});
        r.Free();
    };
    // The report reaches the output console (standard output), which the
    // death test does not read: the dying child sends it to standard error.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Start();
            world_.Frames(3);
        },
        ::testing::ExitedWithCode(1), "max argument 3 incorrect type");
}

}  // namespace
