// The ship in the booted game, in rm_endless_mode, driven step by step by input recordings that
// ship_model.py writes (and the scripted pad for the gamepad's part): the set-up, the fly-in, banking,
// steering, the room bounds, the rate of fire and which control fires, each step against the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "ShipWorld.h"

NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(hit_end);
NEBULA_VARIABLE(hittimer);
NEBULA_VARIABLE(hit);
NEBULA_VARIABLE(goup);
NEBULA_VARIABLE(completed);
NEBULA_VARIABLE(start_move);
NEBULA_VARIABLE(rotation);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(turn);
NEBULA_VARIABLE(touched);
NEBULA_VARIABLE(horizontal);
NEBULA_VARIABLE(move_timer);
NEBULA_VARIABLE(kb_left);
NEBULA_VARIABLE(kb_shoot);
NEBULA_VARIABLE(gp_move);
NEBULA_VARIABLE(gp_shoot);
NEBULA_VARIABLE(mouse_shoot);
NEBULA_VARIABLE(player_hp);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(player_def);
NEBULA_VARIABLE(player_rof);
NEBULA_VARIABLE(autofire);
NEBULA_VARIABLE(bullets_fired);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(coop_control_type);
NEBULA_VARIABLE(coop_gamepad_id);

namespace {

using shiptest::Model;
using shiptest::Real;
using shiptest::World;

// One case of ship_model.py from the ship's creation on: its options applied as the case says, then each
// step's state and volleys against the model's.
void RunCase(const std::string& name) {
    SCOPED_TRACE(name);
    const std::vector<double> options = Model("options." + name);
    ASSERT_EQ(options.size(), 6u);
    const bool gamepad = options[0] > 0.5;
    const std::vector<std::vector<std::string>> pads = shiptest::Pads(name);
    bool padUsed = false;
    for (const auto& step : pads) padUsed = padUsed || !step.empty();
    World world;
    ASSERT_TRUE(world.Start(shiptest::Recording(name), nebula::rm_endless_mode, padUsed || gamepad));
    CInstance* ship = world.ship();
    ASSERT_NE(ship, nullptr);
    nebula::Set(ship, var::gp_move, options[1]);
    nebula::Set(ship, var::rof, options[2]);
    nebula::SetGlobal(var::autofire, options[3]);
    if (options[5] > 0.5) {
        const double level = nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_level_control);
        nebula::With(nullptr, nullptr, level, [](CInstance* self, CInstance*) { nebula::Set(self, var::win, 1); });
    }
    const std::vector<double> hs = Model("steer." + name + ".hspeed"), vs = Model("steer." + name + ".vspeed"),
                              xs = Model("steer." + name + ".x"), ys = Model("steer." + name + ".y"),
                              angles = Model("steer." + name + ".image_angle"), volleys = Model("fire." + name);
    ASSERT_EQ(hs.size(), pads.size());
    ASSERT_EQ(volleys.size(), pads.size());
    for (size_t s = 0; s < hs.size(); ++s) {
        SCOPED_TRACE(::testing::Message() << "step " << s + 1);
        if (padUsed || gamepad) world.Pad(shiptest::PadState(pads[s]), gamepad);
        if (options[4] >= 0 && static_cast<double>(s) == options[4]) nebula::Set(ship, var::goup, 1);
        const double fired = nebula::GetGlobal(var::bullets_fired).Real();
        ASSERT_EQ(world.Frames(1), 1);
        EXPECT_DOUBLE_EQ(Real(ship, var::hspeed), hs[s]);
        EXPECT_DOUBLE_EQ(Real(ship, var::vspeed), vs[s]);
        EXPECT_DOUBLE_EQ(Real(ship, var::x), xs[s]);
        EXPECT_DOUBLE_EQ(Real(ship, var::y), ys[s]);
        EXPECT_DOUBLE_EQ(Real(ship, var::image_angle), angles[s]);
        EXPECT_EQ(nebula::GetGlobal(var::bullets_fired).Real() - fired, volleys[s]);  // the plain shot: one bullet
        if (::testing::Test::HasFailure()) return;  // the first step that differs says it all
    }
}

// ---------------------------------------------------------------- set-up

TEST(ShipSetUp, EndlessAndWaveGiveTheirOwnStatisticsEveryOtherRoomTheRanks) {
    struct Case {
        int32_t room;
        bool own;
    };
    const Case cases[] = {{nebula::rm_endless_mode, true},
                          {nebula::rm_wave_mode, true},
                          {nebula::rm_level_mode, false},
                          {nebula::rm_hardcore_mode, false},
                          {nebula::rm_coop_mode, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        World world;
        ASSERT_TRUE(world.Start("", c.room));
        // Rank statistics of their own, so that a copy shows.
        nebula::SetGlobal(var::player_hp, 321);
        nebula::SetGlobal(var::player_atk, 17.5);
        nebula::SetGlobal(var::player_def, 9);
        nebula::SetGlobal(var::player_rof, 4);
        nebula::Call(world.ship(), nullptr, fn::instance_destroy);
        CInstance* ship = nebula::FindInstance(shipscene::CreateShip(300, 500));
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(Real(ship, var::hp), c.own ? 200 : 321);
        EXPECT_EQ(Real(ship, var::tothp), c.own ? 200 : 321);
        EXPECT_EQ(Real(ship, var::atk), c.own ? 15 : 17.5);
        EXPECT_EQ(Real(ship, var::def), c.own ? 8 : 9);
        EXPECT_EQ(Real(ship, var::rof), c.own ? 0 : 4);
        // The rest of the record, whatever the room.
        EXPECT_FLOAT_EQ(Real(ship, var::image_speed), 2.0f / 60);
        EXPECT_EQ(Real(ship, var::sprite_index), nebula::spr_player_normal);
        EXPECT_EQ(Real(ship, var::image_blend), nebula::GetGlobal(var::player_colour).Real());
        EXPECT_EQ(Real(ship, var::scale), 1);
        for (const auto* v : {&var::timer, &var::hittimer, &var::hit, &var::goup, &var::completed, &var::rotation,
                              &var::turn, &var::touched, &var::move_timer})
            EXPECT_EQ(Real(ship, *v), 0) << v->Name();
        EXPECT_EQ(Real(ship, var::hit_end), 30);
        EXPECT_EQ(Real(ship, var::dir), 67.5);
        EXPECT_EQ(Real(ship, var::horizontal), 1);
        EXPECT_EQ(Real(ship, var::start_move), 1);
        EXPECT_EQ(Real(ship, var::x), 300);
        EXPECT_EQ(Real(ship, var::y), 784);  // room_height + 16, whatever the creator gave
        // The bindings, from the controls map.
        EXPECT_EQ(Real(ship, var::kb_left), nebula::vk_left);
        EXPECT_EQ(Real(ship, var::kb_shoot), 90);
        EXPECT_EQ(Real(ship, var::gp_move), 0);
        EXPECT_EQ(Real(ship, var::gp_shoot), nebula::gp_face1);
        EXPECT_EQ(Real(ship, var::mouse_shoot), nebula::mb_left);
        // The co-op assignment only in the co-op room.
        const bool coop = c.room == nebula::rm_coop_mode;
        EXPECT_EQ(Real(ship, var::coop_control_type), 0);
        EXPECT_EQ(Real(ship, var::coop_gamepad_id), coop ? -1 : 0);
    }
}

// ---------------------------------------------------------------- fly-in

TEST(ShipFlyIn, FromBelowTheRoomAnEighthOfTheWayEachStepThenControlOnThe27th) {
    const std::vector<double> ys = Model("steer.right.y"), hs = Model("steer.right.hspeed");
    ASSERT_GE(ys.size(), 27u);
    EXPECT_NEAR(ys[25], 639.6, 0.05);  // after 26 steps
    EXPECT_EQ(hs[25], 0);
    EXPECT_NEAR(hs[26], 0.67, 1e-6);  // the right key, held from the start, steers in step 27
    World world;
    ASSERT_TRUE(world.Start(shiptest::Recording("rof0")));  // Z held from the start
    CInstance* ship = world.ship();
    EXPECT_EQ(Real(ship, var::y), 784);
    for (int step = 1; step <= 26; ++step) {
        world.Frames(1);
        EXPECT_EQ(Real(ship, var::start_move), 1) << step;
        EXPECT_EQ(shiptest::Count(nebula::obj_bullet), 0u) << step;  // no firing, no after-image
        EXPECT_EQ(shiptest::Count(nebula::obj_player_effect), 0u) << step;
        EXPECT_DOUBLE_EQ(Real(ship, var::y), ys[static_cast<size_t>(step - 1)]) << step;
    }
    world.Frames(1);
    EXPECT_EQ(Real(ship, var::start_move), 0);
    EXPECT_EQ(shiptest::Count(nebula::obj_bullet), 1u);
    EXPECT_EQ(shiptest::Count(nebula::obj_player_effect), 1u);
}

// ---------------------------------------------------------------- steering

TEST(ShipSteering, EachStepFollowsTheFourRulesOfTheModel) {
    for (const char* name : {"right", "release", "reversal", "both_axes", "diagonal"}) RunCase(name);
}

TEST(ShipSteering, TopSpeedBankingReleaseAndReversalHaveTheirNumbers) {
    const std::vector<double> right = Model("steer.right.hspeed"), angle = Model("steer.right.image_angle");
    ASSERT_EQ(right.size(), 46u);
    EXPECT_NEAR(right[26 + 10], 7.37, 1e-5);  // 11 steps of 0.67
    EXPECT_EQ(right[26 + 11], 8);             // then held at 8
    EXPECT_EQ(right.back(), 8);
    EXPECT_EQ(angle.back(), -16);
    const std::vector<double> release = Model("steer.release.hspeed");
    for (int n = 1; n <= 9; ++n) EXPECT_NEAR(release[45 + n], 8 - 0.67 * n, 1e-5) << n;
    EXPECT_EQ(release[45 + 10], 0);  // 1.3 is below 1.33
    const std::vector<double> reversal = Model("steer.reversal.hspeed");
    EXPECT_NEAR(reversal[46], 8 - 1.34, 1e-5);
    const std::vector<double> both = Model("steer.both_axes.hspeed"), bothV = Model("steer.both_axes.vspeed");
    EXPECT_GT(both.back(), 0);  // right wins
    EXPECT_GT(bothV.back(), 0);  // down wins
}

TEST(ShipSteering, InGamepadModeTheKeysBeatThePadAndGpMoveChoosesTheStick) {
    for (const char* name : {"pad_keys_win", "pad_right_stick", "pad_no_stick", "keys_without_gamepad_mode"})
        RunCase(name);
    // The cases do what they are for.
    EXPECT_LT(Model("steer.pad_keys_win.hspeed")[35], 0);   // left key over stick and d-pad right
    EXPECT_LT(Model("steer.pad_keys_win.vspeed")[35], 0);   // up key over stick and d-pad down
    EXPECT_GT(Model("steer.pad_right_stick.hspeed")[35], 0);
    EXPECT_EQ(Model("steer.pad_right_stick.hspeed")[45], 0);  // the left stick, unused, holds nothing up
    EXPECT_EQ(Model("steer.pad_no_stick.hspeed")[35], 0);     // gp_move 2: no stick
    EXPECT_GT(Model("steer.pad_no_stick.hspeed")[45], 0);     // the d-pad still steers
    EXPECT_EQ(Model("steer.keys_without_gamepad_mode.hspeed")[35], 0);
}

// ---------------------------------------------------------------- bounds

TEST(ShipBounds, TheShipStopsAtEachEdgeAndLeavesAtTheTopOnlyAfterAWonLevel) {
    for (const char* name : {"bound_left", "bound_right", "bound_bottom", "bound_top", "bound_top_won"}) RunCase(name);
    EXPECT_EQ(Model("steer.bound_left.x").back(), 22);
    EXPECT_EQ(Model("steer.bound_left.hspeed").back(), 0);
    EXPECT_EQ(Model("steer.bound_right.x").back(), 1002);
    EXPECT_EQ(Model("steer.bound_bottom.y").back(), 752);
    EXPECT_EQ(Model("steer.bound_top.y").back(), 16);
    EXPECT_EQ(Model("steer.bound_top.vspeed").back(), 0);
    EXPECT_LT(Model("steer.bound_top_won.y").back(), 16);
}

// ---------------------------------------------------------------- firing

TEST(ShipFiring, TheRateOfFireAndWhichControlFires) {
    for (const char* name : {"rof0", "rof3", "release_keeps_timer", "autofire", "autofire_goup", "z_in_gamepad_mode",
                             "pad_fire", "pad_fire_keyboard_mode", "mouse_never_fires"})
        RunCase(name);
    // What the table's cases come to.
    const std::vector<double> rof0 = Model("fire.rof0"), rof3 = Model("fire.rof3");
    EXPECT_EQ(rof0[26], 1);  // the first End Step after the fly-in
    for (size_t s = 0; s < rof3.size(); ++s) EXPECT_EQ(rof3[s], s >= 26 && (s - 26) % 4 == 3 ? 1 : 0) << s;
    const std::vector<double> kept = Model("fire.release_keeps_timer");
    EXPECT_EQ(kept[26 + 7 + 1], 1);  // two steps held, five released, then the second step fires
    const std::vector<double> goup = Model("fire.autofire_goup");
    EXPECT_EQ(goup[26], 1);
    EXPECT_EQ(goup[29], 0);
    EXPECT_EQ(Model("fire.z_in_gamepad_mode")[26], 1);
    for (const double v : Model("fire.mouse_never_fires")) EXPECT_EQ(v, 0);
    for (const double v : Model("fire.pad_fire_keyboard_mode")) EXPECT_EQ(v, 0);
}

// Releasing fire keeps the timer where it was.
TEST(ShipFiring, TheTimerStandsStillWhileFireIsReleased) {
    World world;
    ASSERT_TRUE(world.Start(shiptest::Recording("release_keeps_timer")));
    CInstance* ship = world.ship();
    nebula::Set(ship, var::rof, 3);
    world.Frames(26 + 2);
    EXPECT_EQ(Real(ship, var::timer), 2);
    world.Frames(5);
    EXPECT_EQ(Real(ship, var::timer), 2);
    world.Frames(1);
    EXPECT_EQ(Real(ship, var::timer), 3);
    world.Frames(1);
    EXPECT_EQ(Real(ship, var::timer), 0);
}

// Outside the hit flash, each step leaves one after-image with the ship's seven drawing values; in it, none.
TEST(ShipAfterImages, OnePerStepOutsideTheHitFlashWithTheShipsLook) {
    World world;
    ASSERT_TRUE(world.Start(shiptest::Recording("diagonal")));
    CInstance* ship = world.ship();
    world.Frames(26 + 5);
    EXPECT_EQ(shiptest::Count(nebula::obj_player_effect), 5u);
    const std::vector<CInstance*> effects = nebulatest::Game::Instances(nebula::obj_player_effect);
    CInstance* last = effects.back();
    EXPECT_EQ(Real(last, var::sprite_index), Real(ship, var::sprite_index));
    EXPECT_EQ(Real(last, var::image_angle), Real(ship, var::image_angle));
    EXPECT_EQ(Real(last, var::image_blend), Real(ship, var::image_blend));
    // At the ship's place before the step's motion.
    EXPECT_FLOAT_EQ(Real(last, var::x), Real(ship, var::x) - Real(ship, var::hspeed));
    EXPECT_FLOAT_EQ(Real(last, var::y), Real(ship, var::y) - Real(ship, var::vspeed));
    // The hit flash: half alpha, no after-image, and over after hit_end + 1 steps.
    nebula::Set(ship, var::hit, 1);
    nebula::Set(ship, var::hit_end, 3);
    for (int step = 1; step <= 4; ++step) {
        world.Frames(1);
        EXPECT_EQ(Real(ship, var::image_alpha), 0.5) << step;
        EXPECT_EQ(Real(ship, var::hit), step <= 3 ? 1 : 0) << step;
    }
    // Each after-image lasts 8 steps: of the five, those of the first step went at the eighth step after it.
    EXPECT_EQ(shiptest::Count(nebula::obj_player_effect), 4u);
    world.Frames(1);
    EXPECT_EQ(Real(ship, var::image_alpha), 1);
    EXPECT_EQ(shiptest::Count(nebula::obj_player_effect), 4u);  // one new, the second step's gone
}

// ---------------------------------------------------------------- drawing

// One textured vertex of the batcher (x, y, z, ARGB colour, u, v).
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// The quads (six vertices each) drawn since the recording was cleared, in drawing order.
std::vector<std::vector<Vertex>> DrawnQuads() {
    GraphicsFlush();
    std::vector<std::vector<Vertex>> quads;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kDraw || c.stride != sizeof(Vertex)) continue;
        for (size_t at = 0; at + 6 * sizeof(Vertex) <= c.bytes.size(); at += 6 * sizeof(Vertex)) {
            std::vector<Vertex> q(6);
            std::memcpy(q.data(), &c.bytes[at], 6 * sizeof(Vertex));
            quads.push_back(q);
        }
    }
    return quads;
}
// The quad's corners, mirrored about x = mirror when mirror > 0, in a fixed order.
std::vector<std::pair<float, float>> Corners(const std::vector<Vertex>& q, float mirror = 0) {
    std::vector<std::pair<float, float>> out;
    for (const Vertex& v : q) out.emplace_back(mirror > 0 ? mirror - v.x : v.x, v.y);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}
// The quads of a 44 x 32 sprite, turned a little: the ship and its ghost (the after-images are hidden, and
// the frame's surface is the size of the room).
std::vector<std::vector<Vertex>> ShipQuads() {
    std::vector<std::vector<Vertex>> out;
    for (const auto& q : DrawnQuads()) {
        float left = 1e9f, right = -1e9f;
        for (const Vertex& v : q) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
        }
        if (right - left > 40 && right - left < 100) out.push_back(q);
    }
    return out;
}

TEST(ShipDrawing, TheCloneGhostIsTheShipMirroredAtHalfAlphaDrawnFirstAndGoneWhileFlyingOff) {
    World world;
    ASSERT_TRUE(world.Start(shiptest::Recording("diagonal")));
    CInstance* ship = world.ship();
    world.Frames(26 + 8);  // turned by the steering, so that the mirror shows
    ASSERT_NE(Real(ship, var::image_angle), 0);
    struct Case {
        double clone, goup;
        bool ghost;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "clone " << c.clone << ", goup " << c.goup);
        nebula::SetGlobal(var::clone, c.clone);
        nebula::Set(ship, var::goup, c.goup);
        Graphics_ClearRecording();
        world.Frames(1);
        const std::vector<std::vector<Vertex>> quads = ShipQuads();
        ASSERT_EQ(quads.size(), c.ghost ? 2u : 1u);
        const std::vector<Vertex>& self = quads.back();
        EXPECT_EQ(self[0].colour >> 24, 0xFFu);
        const auto corners = Corners(self);
        float cx = 0;
        for (const auto& p : corners) cx += p.first / static_cast<float>(corners.size());
        EXPECT_NEAR(cx, Real(ship, var::x), 0.6);
        if (!c.ghost) continue;
        const std::vector<Vertex>& ghost = quads.front();
        EXPECT_NEAR(static_cast<double>(ghost[0].colour >> 24), 127.5, 1);  // half the ship's alpha
        EXPECT_EQ(ghost[0].colour & 0xFFFFFFu, self[0].colour & 0xFFFFFFu);
        const auto mirrored = Corners(ghost, 1024);
        ASSERT_EQ(mirrored.size(), corners.size());
        for (size_t i = 0; i < corners.size(); ++i) {
            EXPECT_NEAR(mirrored[i].first, corners[i].first, 0.01);
            EXPECT_NEAR(mirrored[i].second, corners[i].second, 0.01);
        }
    }
    Graphics_ClearRecording();
}

}  // namespace
