// The movement patterns in the booted game, in rm_level_mode, frame by frame (MovementWorld.h): every set-up
// of the pattern table against the model (movement_model.py), the table's edge rows by their numbers, the
// dispatch of numbers without a step, and the swing, glide, hop and boss patterns over 600 frames from the
// model's table of starts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "MovementWorld.h"

NEBULA_FUNCTION(path_get_x);
NEBULA_FUNCTION(path_get_y);

namespace {

using movementtest::Case;
using movementtest::FindCase;
using movementtest::Model;
using movementtest::Read;
using nebula::Get;
using nebula::Set;

constexpr double kTolerance = 1e-9;
const std::vector<std::string> kPlace = {"x", "y", "image_angle", "image_index"};

class EnemyMovement : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Model().ok);
        ASSERT_TRUE(world_.Start());
        world_.StopDrawing();
    }

    // The case's start in an emptied room (global.level 0 unless the case gives one), then visit(frame,
    // enemy) after the set-up (frame 0) and after each frame up to last; the body of boss 3 goes after its
    // frame. Stops early when the enemy is gone.
    void Run(const Case& c, int32_t last, const std::function<void(int32_t, CInstance*)>& visit) {
        world_.Clear();
        nebula::SetGlobal(var::level, 0);
        if (c.player) movementtest::CreateShip(c.px, c.py);
        double body = -1;
        if (c.body) {
            body = movementtest::Create(nebula::obj_boss_3, c.bx, c.by);
            // A stand-in only: its own set-up (Alarm 0) would start its course, and kill it at 0 hit points.
            nebula::With(nullptr, nullptr, body, [&](CInstance* self, CInstance*) {
                self->SetAlarm(0, -1);
                Set(self, var::stage, c.bstage);
            });
        }
        const double id = movementtest::CreateEnemy(c);
        CInstance* e = nebula::FindInstance(id);
        ASSERT_NE(e, nullptr);
        visit(0, e);
        for (int32_t n = 1; n <= last; ++n) {
            ASSERT_EQ(world_.Frames(1), 1);
            if (n == c.bodyGone) {
                nebula::With(nullptr, nullptr, body, [](CInstance* self, CInstance* other) {
                    nebula::Call(self, other, fn::instance_destroy);
                });
            }
            e = nebula::FindInstance(id);
            ASSERT_NE(e, nullptr) << "frame " << n;
            visit(n, e);
        }
    }

    // The model's values of the case at each of its frames, compared as they come.
    void Compare(const Case& c) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.at.empty());
        std::vector<std::string> names = kPlace;
        names.insert(names.end(), c.vars.begin(), c.vars.end());
        Run(c, c.at.rbegin()->first, [&](int32_t n, CInstance* e) {
            const auto it = c.at.find(n);
            if (it == c.at.end()) return;
            const std::vector<double>& want = it->second;
            ASSERT_EQ(want.size(), names.size());
            for (size_t i = 0; i < names.size(); ++i) {
                if (std::isnan(want[i])) continue;
                EXPECT_NEAR(Read(e, names[i]), want[i], kTolerance) << names[i] << " at frame " << n;
            }
            if (std::isnan(want[0])) ExpectOnItsPath(e, n);
        });
    }

    // Pattern 19 on the path the engine moves it along: pth_movement_6 restarting at its end, the enemy at the
    // path's point for its path position (the path is absolute).
    static void ExpectOnItsPath(CInstance* e, int32_t n) {
        SCOPED_TRACE(::testing::Message() << "on its path at frame " << n);
        EXPECT_EQ(Read(e, "path_index"), nebula::pth_movement_6);
        EXPECT_EQ(Read(e, "path_speed"), 10);
        const double at = Get(e, var::path_position).Real();
        const double px = nebula::CallValue(nullptr, nullptr, fn::path_get_x, {nebula::pth_movement_6, at}).Real();
        const double py = nebula::CallValue(nullptr, nullptr, fn::path_get_y, {nebula::pth_movement_6, at}).Real();
        EXPECT_NEAR(Read(e, "x"), px, 1e-3);
        EXPECT_NEAR(Read(e, "y"), py, 1e-3);
    }

    movementtest::World world_;
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// ---------------------------------------------------------------- set-ups

TEST_F(EnemyMovement, EverySetUpOfThePatternTableGivesTheModelsValuesAndTouchesNothingElse) {
    int rows = 0;
    for (const Case& c : Model().cases) {
        if (!StartsWith(c.name, "setup_")) continue;
        ++rows;
        Compare(c);
    }
    // Each of the 61 rows once, or at its three places where it has sides, and the edge rows.
    EXPECT_EQ(rows, 61 + 12 * 2 + 10);
}

// The rows the table names by their values, with the numbers it gives.
TEST_F(EnemyMovement, TheTablesEdgeRowsByTheirNumbers) {
    const auto after = [&](const char* name, const std::function<void(CInstance*)>& check) {
        SCOPED_TRACE(name);
        const Case* c = FindCase(name);
        if (c == nullptr) return;
        Run(*c, 0, [&](int32_t, CInstance* e) { check(e); });
    };
    after("setup_1_centre", [](CInstance* e) { EXPECT_EQ(Read(e, "xspd"), 6); });
    after("setup_1_first_float_left", [](CInstance* e) {
        EXPECT_LT(Read(e, "x"), 512);
        EXPECT_EQ(Read(e, "xspd"), 12);
    });
    // x is kept in single precision: 512 - 2e-10 is stored as 512, on the centre line.
    after("setup_1_hair_left", [](CInstance* e) {
        EXPECT_EQ(Read(e, "x"), 512);
        EXPECT_EQ(Read(e, "xspd"), 6);
    });
    after("setup_113_level24", [](CInstance* e) {
        EXPECT_EQ(Read(e, "vspeed"), 6);
        EXPECT_EQ(Read(e, "hspd"), 4.5);
    });
    after("setup_113_level23", [](CInstance* e) {
        EXPECT_EQ(Read(e, "vspeed"), 4);
        EXPECT_EQ(Read(e, "hspd"), 3);
    });
    after("setup_19_number2", [](CInstance* e) { EXPECT_EQ(Read(e, "delay"), 2); });
    // 6.7 starts pattern 6 (its path, spd 3) and keeps 6.7 in move.
    after("setup_6_7", [](CInstance* e) {
        EXPECT_EQ(Read(e, "move"), 6.7);
        EXPECT_EQ(Read(e, "path_index"), nebula::pth_movement_1);
        EXPECT_EQ(Read(e, "spd"), 3);
    });
    // 8 has no set-up: moveback_start cleared, move stored, the sentinels left.
    after("setup_8", [](CInstance* e) {
        EXPECT_EQ(Read(e, "move"), 8);
        EXPECT_EQ(Read(e, "moveback_start"), 0);
        EXPECT_EQ(Read(e, "xspd"), 1234.5);
        EXPECT_EQ(Read(e, "path_index"), -1);
    });
    // 20 ends the path an earlier set-up started.
    after("setup_20_after_10", [](CInstance* e) {
        EXPECT_EQ(Read(e, "path_index"), -1);
        EXPECT_EQ(Read(e, "spd"), 4);
        EXPECT_EQ(Read(e, "hp"), 1000);
        EXPECT_EQ(Read(e, "alone"), 1);
    });
    after("setup_146_centre_fresh", [](CInstance* e) {
        EXPECT_EQ(Read(e, "hspeed"), 0);
        EXPECT_EQ(Read(e, "vspeed"), 3);
    });
    after("setup_141_centre", [](CInstance* e) { EXPECT_EQ(Read(e, "xspd"), 0); });
}

// ---------------------------------------------------------------- dispatch

// Numbers without a step in this build (no family, or 148 and 149 whose path alone moves them) leave the
// enemy where it stands, and so do numbers outside the table; none is an error.
TEST_F(EnemyMovement, NumbersWithoutAStepLeaveTheEnemyStanding) {
    for (const double move : {0.0, 8.0, 12.0, 22.0, 31.0, 101.0, 166.0, 168.0, 200.0, -3.0, 1e12}) {
        SCOPED_TRACE(move);
        Case c;
        c.pattern = move;
        c.x = 300;
        c.y = 200;
        Run(c, 10, [&](int32_t, CInstance* e) {
            EXPECT_EQ(Read(e, "x"), 300);
            EXPECT_EQ(Read(e, "y"), 200);
            EXPECT_EQ(Read(e, "move"), move);
        });
    }
    EXPECT_EQ(nebulatest::Game::Log().find("ERROR in"), std::string::npos) << nebulatest::Game::Log();
}

// ---------------------------------------------------------------- trajectories

TEST_F(EnemyMovement, EachPatternFollowsTheModelFor600FramesFromEachStart) {
    int runs = 0;
    for (const Case& c : Model().cases) {
        if (StartsWith(c.name, "setup_")) continue;
        ++runs;
        Compare(c);
    }
    EXPECT_EQ(runs, 58);
    EXPECT_EQ(nebulatest::Game::Log().find("ERROR in"), std::string::npos) << nebulatest::Game::Log();
}

// The Parts' edge cases by their numbers, beside the model.
TEST_F(EnemyMovement, EdgeCasesByTheirNumbers) {
    const auto frames = [&](const char* name, int32_t last, const std::function<void(int32_t, CInstance*)>& visit) {
        SCOPED_TRACE(name);
        const Case* c = FindCase(name);
        if (c != nullptr) Run(*c, last, visit);
    };
    // Pattern 1 from the right: -12, -12.5, -13 ..., falling 1 a step.
    frames("p1_right", 3, [](int32_t n, CInstance* e) {
        EXPECT_EQ(Read(e, "xspd"), -12 - 0.5 * n);
        EXPECT_EQ(Read(e, "y"), -32 + n);
    });
    // 137 on the centre line: xspd 0 and yspd 9, then pulled to the right.
    frames("p137_centre", 1, [](int32_t n, CInstance* e) {
        EXPECT_EQ(Read(e, "xspd"), n);
        EXPECT_EQ(Read(e, "yspd"), 9);
    });
    // 4 exactly on the quarter line is braked.
    frames("p4_quarter", 1, [](int32_t n, CInstance* e) { EXPECT_EQ(Read(e, "yspd"), -0.5 * n); });
    // 138 at its start column keeps its xspd (2 right of the centre).
    frames("p138_right", 1, [](int32_t, CInstance* e) { EXPECT_EQ(Read(e, "xspd"), 2); });
    // 139 from y -64 walks 33 steps (to 68) before it swings.
    frames("p139_from_above", 34, [](int32_t n, CInstance* e) {
        if (n <= 33) {
            EXPECT_EQ(Read(e, "y"), -64 + 4 * n);
        }
        EXPECT_EQ(Read(e, "xspd"), n < 34 ? 12 : 12.25) << n;  // left of the centre: pulled right
    });
    // 113 with hspd 0 never sways.
    frames("p113_centre", 100, [](int32_t, CInstance* e) { EXPECT_EQ(Read(e, "x"), 512); });
    // 134 and 136 without a ship: the spring runs, the enemy does not follow.
    frames("p134_no_player", 20, [](int32_t, CInstance* e) {
        EXPECT_EQ(Read(e, "x"), 300);
        EXPECT_EQ(Read(e, "y"), -32);
    });
    frames("p136_no_player", 20, [](int32_t, CInstance* e) { EXPECT_EQ(Read(e, "image_angle"), 0); });
    // The hop waits 15 x scale steps while its target sinks 120 x scale.
    for (const auto& [name, wait] : {std::pair{"p3_scale1", 15}, std::pair{"p3_scale2", 30}}) {
        frames(name, wait + 1, [wait = wait](int32_t n, CInstance* e) {
            if (n > wait) return;
            EXPECT_EQ(Read(e, "timer"), n);
            EXPECT_EQ(Read(e, "ypoint"), 64 + 8 * n);
            EXPECT_EQ(Read(e, "y"), 64);
        });
    }
    // From x 1100 the next column after the first arrival is 76, not -76; on the centre column it stays.
    {
        double first = 0;
        frames("p3_beyond_right", 100, [&](int32_t, CInstance* e) {
            if (first == 0 && Read(e, "xpoint") != 1100) first = Read(e, "xpoint");
        });
        EXPECT_EQ(first, 76);
    }
    frames("p3_centre", 200, [](int32_t, CInstance* e) {
        EXPECT_EQ(Read(e, "x"), 512);
        EXPECT_EQ(Read(e, "xpoint"), 512);
    });
    // 103 from xstart 500 alternates between 404 and 596.
    {
        std::vector<double> targets;
        frames("p103", 200, [&](int32_t, CInstance* e) {
            if (targets.empty() || targets.back() != Read(e, "xpoint")) targets.push_back(Read(e, "xpoint"));
        });
        ASSERT_GE(targets.size(), 3u);
        for (size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(targets[i], i % 2 == 0 ? 404 : 596);
    }
    // 106 set up below three quarters goes up at once.
    frames("p106_below", 1, [](int32_t n, CInstance* e) { EXPECT_EQ(Read(e, "vspeed"), n == 0 ? 1 : -1); });
    // 153: band 1 at 96 (2 down, frame 0), band 0 at 95.9 (6 down, frame 1), every band above the room even.
    frames("p153_at_96", 1, [](int32_t n, CInstance* e) {
        if (n == 0) return;
        EXPECT_EQ(Read(e, "y"), 98);
        EXPECT_EQ(Read(e, "image_index"), 0);
    });
    frames("p153_at_95_9", 1, [](int32_t n, CInstance* e) {
        if (n == 0) return;
        EXPECT_FLOAT_EQ(Read(e, "y"), 101.9f);
        EXPECT_EQ(Read(e, "image_index"), 1);
    });
    frames("p153_above", 10, [](int32_t n, CInstance* e) {
        if (n == 0) return;
        EXPECT_EQ(Read(e, "y"), -64 + 6 * n);
        EXPECT_EQ(Read(e, "image_index"), 1);
    });
    // 156 at or below the middle row is put on it.
    frames("p156_below", 1, [](int32_t n, CInstance* e) { EXPECT_EQ(Read(e, "y"), n == 0 ? 500 : 384); });
    // 5 in stage 2: -10 at the right wall, then 10 at the left; beyond a wall but moving away it keeps 8.
    {
        std::vector<double> speeds;
        frames("p5_stage2", 300, [&](int32_t, CInstance* e) {
            if (speeds.empty() || speeds.back() != Read(e, "xspd")) speeds.push_back(Read(e, "xspd"));
        });
        ASSERT_GE(speeds.size(), 3u);
        EXPECT_EQ(speeds[0], 6);
        EXPECT_EQ(speeds[1], -10);
        EXPECT_EQ(speeds[2], 10);
    }
    frames("p5_beyond_left_moving_away", 1, [](int32_t, CInstance* e) { EXPECT_EQ(Read(e, "xspd"), 8); });
    // 17 in stage 2 stands; from spd 0.6 in stage 1.5 it rises by (0.75 - 0.6) / 64.
    frames("p17_stage2", 10, [](int32_t, CInstance* e) {
        EXPECT_EQ(Read(e, "x"), 400);
        EXPECT_EQ(Read(e, "y"), 200);
    });
    frames("p17_stage1_5", 1, [](int32_t n, CInstance* e) {
        if (n == 1) {
            EXPECT_DOUBLE_EQ(Read(e, "spd"), 0.6 + (0.75 - 0.6) / 64);
        }
    });
    // 18 with the body entering: dir stays 0; after the body is gone the head stops, clocks and all.
    frames("p18_body_entering", 50, [](int32_t, CInstance* e) { EXPECT_EQ(Read(e, "dir"), 0); });
    {
        double x = 0, y = 0, timer = 0;
        frames("p18_body_gone", 80, [&](int32_t n, CInstance* e) {
            if (n == 50) {
                x = Read(e, "x");
                y = Read(e, "y");
                timer = Read(e, "timer");
            } else if (n > 50) {
                EXPECT_EQ(Read(e, "x"), x);
                EXPECT_EQ(Read(e, "y"), y);
                EXPECT_EQ(Read(e, "timer"), timer);
            }
        });
    }
    // 19: delay 2 reaches the top in a few steps, delay 16 takes much longer; number 1 divides by 1.
    const auto arrival = [&](const char* name) {
        int32_t at = -1;
        frames(name, 200, [&](int32_t n, CInstance* e) {
            EXPECT_TRUE(std::isfinite(Read(e, "x")) && std::isfinite(Read(e, "y")));
            if (at < 0 && Read(e, "on_path") == 1) at = n;
        });
        return at;
    };
    const int32_t fast = arrival("p19_delay2"), slow = arrival("p19_delay16"), one = arrival("p19_number1");
    EXPECT_GT(fast, 0);
    EXPECT_LE(fast, 8);
    EXPECT_GT(slow, 4 * fast);
    EXPECT_EQ(one, 2);
    // 20 without a ship grows and stays put.
    frames("p20_no_player", 30, [](int32_t n, CInstance* e) {
        EXPECT_EQ(Read(e, "x"), 300);
        EXPECT_EQ(Read(e, "y"), 300);
        if (n > 0) {
            EXPECT_GT(Read(e, "scale"), 1);
        }
    });
}

}  // namespace
