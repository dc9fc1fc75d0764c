// The HUD obj_hud_draw in the booted game, made in a play room beside a ship (obj_player) whose hp and goup
// the test sets: its bars' easing against a Python model (hud_model.py), and what its Draw GUI event draws
// (read from a log of the drawing built-ins' calls, CallLog.h): the bar frame and bars, the score block of
// the endless and wave modes, and the power-up, double-attack and clone timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "CallLog.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

// Puts a HUD, and usually a ship, alone into a play room, then checks the variables it eases and
// the drawing calls it makes. Play clears the room and builds the scene, and Frame empties the
// call log and runs one game frame, so the log holds that frame alone. Timers and Bars pick the
// wanted calls out of the log by position and colour. The bar lengths hpdraw and xpdraw are
// globals that carry over from frame to frame, so tests set them after Play, whose own frame would
// otherwise change them.
NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(instance_destroy);
NEBULA_VARIABLE(persistent);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(make_colour_rgb);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(goup);
NEBULA_VARIABLE(hpdraw);
NEBULA_VARIABLE(xpdraw);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(xpneededbefore);
NEBULA_VARIABLE(player_hp);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(attacktime);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(clone_time);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(current_highscore);
NEBULA_VARIABLE(current_score);

namespace {

using nebula::CallValue;
using nebula::Get;
using nebula::GetGlobal;
using nebula::Set;
using nebula::SetGlobal;
using nebulatest::Game;

// The built-ins whose calls the log takes down from calllog::Start on. One that a test reads
// through calllog::Of has to be named here, or its calls are not there to be found.
const std::vector<std::string> kLogged = {"draw_text",          "draw_text_transformed", "draw_set_halign",
                                          "draw_set_colour",    "draw_rectangle",        "draw_rectangle_colour",
                                          "draw_point_colour",  "draw_sprite_ext"};

// Full saturation and brightness on the built-in's 0 to 255 scale, so only the hue varies.
double Hsv(double h) { return CallValue(nullptr, nullptr, fn::make_colour_hsv, {h, 255, 255}).Real(); }
double Rgb(double r, double g, double b) { return CallValue(nullptr, nullptr, fn::make_colour_rgb, {r, g, b}).Real(); }

// A timer as drawn: the last of scr_draw_text_outline's nine texts at x 512 (the outline's eight are black,
// two pixels around it).
struct Timer {
    std::string text;
    double y, colour;
};
std::vector<Timer> Timers() {
    std::vector<Timer> out;
    const std::vector<calllog::Call> texts = calllog::Of("draw_text");
    // A timer needs nine texts in a row, so the scan stops when fewer than nine are left. With no
    // texts or only a few it returns an empty list.
    for (size_t i = 0; i + 8 < texts.size();) {
        bool outline = true;
        for (size_t k = 0; k < 8; ++k) {
            const calllog::Call& o = texts[i + k];
            // A text counts as outline when it is black, reads the same as the ninth text and lies
            // within two pixels of it without standing exactly on it. The last condition keeps
            // nine equal texts on one spot from passing as a timer.
            outline = outline && o.colour == nebula::c_black && o.T(2) == texts[i + 8].T(2) &&
                      std::fabs(o.N(0) - 512) <= 2 && std::fabs(o.N(1) - texts[i + 8].N(1)) <= 2 &&
                      (o.N(0) != 512 || o.N(1) != texts[i + 8].N(1));
        }
        const calllog::Call& t = texts[i + 8];
        // A match jumps over all nine texts, anything else moves on by one. An unrelated text
        // ahead of a timer therefore does not put the scan out of step: the block is missed at 0,
        // found at 1, and the search goes on at 10.
        if (outline && t.N(0) == 512) {
            out.push_back({t.T(2), t.N(1), t.colour});
            i += 9;
        } else {
            ++i;
        }
    }
    return out;
}

class Hud : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game_.Start()) << Game::Log();
        game_.Frames(2);
        calllog::Start(kLogged);
    }
    // gtest runs this after a failed assertion as well, so logging started in SetUp does not run
    // on into the next test.
    void TearDown() override { calllog::Stop(); }
    // The play room with a HUD and, unless told otherwise, a ship with hp, and no power-up.
    void Play(int32_t room, bool ship = true, double hp = 200) {
        // The room changes during the frame that follows the request, so one frame has to pass
        // before the room can be checked or its instances removed.
        nebula::Call(nullptr, nullptr, fn::room_goto, {room});
        game_.Frames(1);
        ASSERT_EQ(Game::Room(), room);
        // The room's controller and what its start made (a HUD and a ship) out: the HUD is the test's.
        nebula::With(nullptr, nullptr, nebula::all, [](CInstance* self, CInstance* other) {
            // Persistent instances are spared because they live on across rooms and the rest of
            // the game goes on using them.
            if (!nebula::Get(self, var::persistent).IsTrue()) nebula::Call(self, other, fn::instance_destroy);
        });
        // The resting state in which no timer shows: no power-up, an attack of 1 (2 is the double
        // attack) and no clone.
        SetGlobal(var::powerup, 0);
        SetGlobal(var::infinite_powerup, 0);
        SetGlobal(var::attack, 1);
        SetGlobal(var::clone, 0);
        // Creation gives an id, which FindInstance turns into the pointer that Get and Set need.
        hud_ = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_hud_draw));
        ASSERT_NE(hud_, nullptr);
        if (ship) {
            ship_ = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 512, 640, nebula::obj_player));
            ASSERT_NE(ship_, nullptr);
            // Hit points and goup are set before the ship's first frame. A goup of 1 means it is
            // flying off, which hides the timers.
            Set(ship_, var::hp, hp);
            Set(ship_, var::goup, 0);
        }
    }
    void Frame() {
        // Without this the calls of earlier frames would be counted again, and checks for exactly
        // one bar or two frame rectangles would fail.
        calllog::g_Calls.clear();
        game_.Frames(1);
    }
    void Wreck() {
        nebula::Call(ship_, ship_, fn::instance_destroy);
        // The null marks the ship as gone, so that a test looping over steps destroys it once.
        ship_ = nullptr;
    }
    // Bars are told apart by their left edge alone: 5 for hit points, 17 for experience.
    static std::vector<calllog::Call> Bars(double x) {
        std::vector<calllog::Call> out;
        for (const calllog::Call& c : calllog::Of("draw_rectangle")) {
            if (c.N(0) == x) out.push_back(c);
        }
        return out;
    }
    Game game_;
    CInstance* hud_ = nullptr;
    CInstance* ship_ = nullptr;
};

TEST_F(Hud, TheFrameAlwaysAndTheScoreBlockInTheScoredModesWhileTheShipLives) {
    struct Case {
        int32_t room;
        const nebula::Variable &best, &now;
    };
    // Each scored room goes with its own pair of globals. They are held by reference, so the loop
    // can set whichever pair belongs to the room.
    const Case cases[] = {{nebula::rm_endless_mode, var::highscore_endless, var::score_endless},
                          {nebula::rm_wave_mode, var::highscore_wave, var::score_wave}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        Play(c.room);
        SetGlobal(c.best, 12345);
        SetGlobal(c.now, 678.5);
        SetGlobal(var::xp, 1500);  // an experience bar would show, were it drawn
        SetGlobal(var::xpneededbefore, 0);
        SetGlobal(var::xpneeded, 2000);
        SetGlobal(var::xpdraw, 50);
        Frame();
        // The experience bar is emptied at once in these modes, from 50 to 0 in a single frame,
        // and not eased down.
        EXPECT_EQ(GetGlobal(var::xpdraw).Real(), 0);
        EXPECT_EQ(Get(hud_, var::current_highscore).Real(), 12345);
        EXPECT_EQ(Get(hud_, var::current_score).Real(), 678.5);
        // The frame: black inside, lime outline, one lime point above its right edge.
        const std::vector<calllog::Call> frame = calllog::Of("draw_rectangle_colour");
        ASSERT_EQ(frame.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(frame[i].N(0), 1);
            EXPECT_EQ(frame[i].N(1), 646);
            EXPECT_EQ(frame[i].N(2), 32);
            EXPECT_EQ(frame[i].N(3), 767);
            // Arguments 4 to 7 are the colours of the four corners, all equal here, and argument 8
            // chooses between filled (0) and outline (1). The black fill must come first, or it
            // would cover the lime outline.
            for (size_t k = 4; k < 8; ++k) EXPECT_EQ(frame[i].N(k), i == 0 ? nebula::c_black : nebula::c_lime);
            EXPECT_EQ(frame[i].N(8), i == 0 ? 0 : 1);
        }
        const std::vector<calllog::Call> point = calllog::Of("draw_point_colour");
        ASSERT_EQ(point.size(), 1u);
        EXPECT_EQ(point[0].N(0), 33);
        EXPECT_EQ(point[0].N(1), 645);
        EXPECT_EQ(point[0].N(2), nebula::c_lime);
        EXPECT_TRUE(Bars(17).empty());  // no experience bar
        ASSERT_EQ(Bars(5).size(), 1u);
        EXPECT_EQ(Bars(5)[0].colour, Rgb(126, 253, 0));
        std::vector<calllog::Text> texts = calllog::Texts();
        const calllog::Text* labels = calllog::Find(texts, "Highest:##Score:");
        // The score is written with two decimals, 678.5 as 678.50, while the high score has none.
        const calllog::Text* values = calllog::Find(texts, "12345##678.50");
        ASSERT_NE(labels, nullptr);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(labels->x, 8);
        EXPECT_EQ(labels->y, 8);
        EXPECT_EQ(values->x, 144);
        EXPECT_EQ(values->y, 8);
        EXPECT_EQ(values->halign, nebula::fa_left);
        EXPECT_EQ(values->colour, nebula::c_white);
        // The ship gone: no score block, and still no experience bar.
        Wreck();
        Frame();
        texts = calllog::Texts();
        EXPECT_EQ(calllog::Find(texts, "Highest:##Score:"), nullptr);
        EXPECT_TRUE(Bars(17).empty());
        EXPECT_EQ(calllog::Of("draw_rectangle_colour").size(), 2u);
    }
}

TEST_F(Hud, ABarBelowHalfAPixelIsNotDrawn) {
    SetGlobal(var::xp, 0);
    SetGlobal(var::xpneededbefore, 0);
    SetGlobal(var::xpneeded, 2000);
    struct Case {
        double hpdraw, xpdraw;  // before the step; no ship, no experience: each loses an eighth
        bool hpDrawn, xpDrawn;
    };
    // The limit applies after the step's easing: 0.58 * 0.875 = 0.5075 is drawn and 0.57 * 0.875 =
    // 0.49875 is not. In the last case 113 becomes 98.875, so the bar's top is at 763 - 98.875 =
    // 664.125.
    const Case cases[] = {{0.58, 0.58, true, true}, {0.57, 0.57, false, false}, {0, 0, false, false}, {113, 0.6, true, true}};
    // The level mode is needed here because the scored modes show no experience bar. With no ship
    // the hit points ease towards 0.
    Play(nebula::rm_level_mode, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hpdraw);
        SetGlobal(var::hpdraw, c.hpdraw);
        SetGlobal(var::xpdraw, c.xpdraw);
        Frame();
        ASSERT_NEAR(GetGlobal(var::hpdraw).Real(), c.hpdraw * 0.875, 1e-12);
        EXPECT_EQ(Bars(5).size(), c.hpDrawn ? 1u : 0u);
        EXPECT_EQ(Bars(17).size(), c.xpDrawn ? 1u : 0u);
        if (c.hpDrawn) {
            EXPECT_NEAR(Bars(5)[0].N(1), 763 - c.hpdraw * 0.875, 1e-9);
            EXPECT_EQ(Bars(5)[0].N(2), 16);
            EXPECT_EQ(Bars(5)[0].N(3), 763);
        }
        if (c.xpDrawn) {
            EXPECT_EQ(Bars(17)[0].colour, Rgb(255, 128, 64));
            EXPECT_EQ(Bars(17)[0].N(2), 28);
        }
        EXPECT_EQ(calllog::Find(calllog::Texts(), "Highest:##Score:"), nullptr);
    }
}

TEST_F(Hud, TheTimersFillTheRowsFromTheTop) {
    Play(nebula::rm_level_mode);
    // Times are shown rounded up: 5.5 reads 6, 2.1 reads 3, and a whole 2 stays 2.
    SetGlobal(var::poweruptime, 5.5);
    SetGlobal(var::attacktime, 2.1);
    SetGlobal(var::clone_time, 2);
    struct Case {
        const char* what;
        double powerup, infinite, attack, clone, goup;
        std::vector<double> rows;          // the texts' rows, in drawing order
        std::vector<std::string> shown;
        bool infinity;
    };
    // Rows are 32, 64 and 96, handed out in the order power-up, double attack, clone, and a timer
    // that is off leaves no gap. An infinite power-up still takes row 32 but shows a sprite there,
    // so the texts begin at 64.
    const Case cases[] = {
        {"nothing", 0, 0, 1, 0, 0, {}, {}, false},
        {"double attack and clone", 0, 0, 2, 1, 0, {32, 64}, {"3", "2"}, false},
        {"clone alone", 0, 0, 1, 1, 0, {32}, {"2"}, false},
        {"a power-up as well", 1, 0, 2, 1, 0, {32, 64, 96}, {"6", "3", "2"}, false},
        {"a power-up and a clone", 1, 0, 1, 1, 0, {32, 64}, {"6", "2"}, false},
        {"an infinite power-up", 1, 1, 2, 1, 0, {64, 96}, {"3", "2"}, true},
        {"flying off", 1, 0, 2, 1, 1, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetGlobal(var::powerup, c.powerup);
        SetGlobal(var::infinite_powerup, c.infinite);
        SetGlobal(var::attack, c.attack);
        SetGlobal(var::clone, c.clone);
        Set(ship_, var::goup, c.goup);
        Frame();
        const std::vector<Timer> timers = Timers();
        ASSERT_EQ(timers.size(), c.rows.size());
        for (size_t i = 0; i < timers.size(); ++i) {
            EXPECT_EQ(timers[i].y, c.rows[i]) << i;
            EXPECT_EQ(timers[i].text, c.shown[i]) << i;
        }
        std::vector<calllog::Call> sprites;  // the ship draws its clone ghost with the same built-in
        for (const calllog::Call& d : calllog::Of("draw_sprite_ext")) {
            if (d.N(0) == nebula::spr_infinity) sprites.push_back(d);
        }
        ASSERT_EQ(sprites.size(), c.infinity ? 2u : 0u);
        if (c.infinity) {
            for (size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(sprites[i].N(0), nebula::spr_infinity);
                // The infinity sign is drawn twice on the same spot, sub-image 1 in black first
                // and sub-image 0 in yellow on top.
                EXPECT_EQ(sprites[i].N(1), i == 0 ? 1 : 0);
                EXPECT_EQ(sprites[i].N(2), 512);
                EXPECT_EQ(sprites[i].N(3), 32);
                EXPECT_EQ(sprites[i].N(7), i == 0 ? nebula::c_black : nebula::c_yellow);
                EXPECT_EQ(sprites[i].N(8), 1);
            }
        }
        // The double attack in red and the clone in hue 144, whatever row they take.
        if (c.attack == 2 && !timers.empty()) {
            // Counts from the end, which works because every case with the double attack also has
            // the clone, whose timer is drawn last. A case with the attack alone would need
            // another index.
            EXPECT_EQ(timers[timers.size() - 2].colour, nebula::c_red);
        }
        if (c.clone == 1 && !timers.empty()) {
            EXPECT_EQ(timers.back().colour, Hsv(144));
        }
    }
}

TEST_F(Hud, EachPowerUpHasItsColour) {
    Play(nebula::rm_level_mode);
    SetGlobal(var::poweruptime, 9);
    struct Case {
        double powerup, colour;
    };
    // Power-up 6 is left out because its colour changes from frame to frame; it is checked
    // separately below.
    const Case cases[] = {{1, nebula::c_yellow}, {2, nebula::c_blue},      {3, nebula::c_lime},
                          {4, nebula::c_orange}, {5, Rgb(255, 111, 255)},  {7, nebula::c_white},
                          {8, Rgb(225, 191, 0)}, {9, nebula::c_white},     {10, nebula::c_white}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.powerup);
        SetGlobal(var::powerup, c.powerup);
        Frame();
        const std::vector<Timer> timers = Timers();
        ASSERT_EQ(timers.size(), 1u);
        EXPECT_EQ(timers[0].colour, c.colour);
        EXPECT_EQ(timers[0].text, "9");
    }
    // Insanity: a fully saturated, fully bright hue, a new one each frame.
    SetGlobal(var::powerup, 6);
    std::vector<double> seen;
    for (int i = 0; i < 8; ++i) {
        Frame();
        const std::vector<Timer> timers = Timers();
        ASSERT_EQ(timers.size(), 1u);
        const uint32_t c = static_cast<uint32_t>(timers[0].colour);
        // Colours hold red in the lowest byte, then green, then blue. A hue at full saturation and
        // brightness has one channel at 255 and another at 0, whatever the hue.
        const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        EXPECT_EQ(std::max({r, g, b}), 255u);
        EXPECT_EQ(std::min({r, g, b}), 0u);
        seen.push_back(timers[0].colour);
    }
    std::sort(seen.begin(), seen.end());
    // std::unique drops only neighbouring repeats, hence the sort. At least five different colours
    // in eight frames are enough, so a hue that happens to come up again does not fail the test.
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 4);
}

// The model's hpdraw and xpdraw for these steps.
std::vector<std::array<double, 2>> Model(const std::string& kind, double hpdraw, double xpdraw, double playerHp,
                                         double xp, double before, double needed, const std::vector<std::string>& steps) {
    std::ostringstream args;
    // Seventeen significant digits bring a double through text unchanged, so the model starts from
    // exactly the values the game is given.
    args.precision(17);
    args << support::SourceDir() << "/tests/game/menus/hud_model.py " << kind << ' ' << hpdraw << ' ' << xpdraw << ' '
         << playerHp << ' ' << xp << ' ' << before << ' ' << needed;
    for (const std::string& s : steps) args << ' ' << s;
    const RunResult r = RunProgram(support::Python(), args.str());
    std::vector<std::array<double, 2>> out;
    std::istringstream lines(r.out);
    // One pair of numbers is read for each step. If the script fails or prints something else, the
    // count below is wrong and its output appears in the message.
    for (double h, x; lines >> h >> x;) out.push_back({h, x});
    EXPECT_EQ(out.size(), steps.size()) << r.out;
    return out;
}

TEST_F(Hud, TheBarsEaseAsTheModel) {
    struct Case {
        int32_t room;
        const char* kind;
    };
    // A number is the ship's hit points for that frame and "-" a frame without a ship. Together
    // they cover a steady value, a partial loss, a heavy one and the bar running down after the
    // wreck.
    const std::vector<std::string> steps = {"200", "200", "150", "150", "150", "40", "40", "-", "-", "-", "-"};
    for (const Case& c : {Case{nebula::rm_endless_mode, "scored"}, Case{nebula::rm_level_mode, "level"},
                          Case{nebula::rm_wave_mode, "scored"}}) {
        SCOPED_TRACE(c.kind);
        // Experience 2600 between 2000 and 4500 is 600 of 2500, or 24 percent of the level. Bar
        // and player values start apart, so easing shows from the first step.
        const std::vector<std::array<double, 2>> model = Model(c.kind, 87, 3, 130, 2600, 2000, 4500, steps);
        ASSERT_EQ(model.size(), steps.size());
        // The room entered first: the HUD of the room before has stepped for the last time.
        Play(c.room, true, 200);
        SetGlobal(var::hpdraw, 87);
        SetGlobal(var::xpdraw, 3);
        SetGlobal(var::player_hp, 130);
        SetGlobal(var::xp, 2600);
        SetGlobal(var::xpneededbefore, 2000);
        SetGlobal(var::xpneeded, 4500);
        // Each step's hit points are set before its frame.
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i] == "-") {
                // Only the first "-" has a ship to destroy; in the later ones ship_ is already
                // null.
                if (ship_ != nullptr) Wreck();
            } else {
                Set(ship_, var::hp, std::stod(steps[i]));
            }
            Frame();
            EXPECT_NEAR(GetGlobal(var::hpdraw).Real(), model[i][0], 1e-9) << i;
            EXPECT_NEAR(GetGlobal(var::xpdraw).Real(), model[i][1], 1e-9) << i;
            // The hit point bar has to be there in every step, the last included: four steps
            // without a ship leave 0.875 to the fourth power, about 59 percent of its length, well
            // over the half pixel below which it is not drawn.
            ASSERT_EQ(Bars(5).size(), 1u);
            EXPECT_NEAR(Bars(5)[0].N(1), 763 - model[i][0], 1e-9);
        }
    }
}

}  // namespace
