// The leaderboard viewer and the HUD drawn by the game on the gl back end under a private Xvfb with llvmpipe,
// booted as quillrun boots it, with the star field hidden. The viewer, over the selection screen, holds ten
// rows of an answer performed on it as the store's event delivers one; its texts' lit boxes are PIL's
// measure (text_row.py: the font's face and size, aligned as drawn) within 2 pixels, in their colours (the
// title and the player's own row in the hue's). The HUD, beside a ship, in level mode (the bar frame, the
// hit-point and experience bars, a yellow power-up timer) and in endless mode (the score block), and once
// more over a grey room to show the timer's black outline. Colours are within 1 of the drawn ones. Each
// frame is written as leaderboards_hud_<name>.png in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Graphics/RealBoot.h"
#include "Files/Object/Object_Async.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaCode.h"
#include "game/menus/ScreenFrameGL.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(make_colour_rgb);
NEBULA_FUNCTION(ds_map_create);
NEBULA_FUNCTION(ds_map_add);
NEBULA_FUNCTION(ds_map_destroy);
NEBULA_FUNCTION(event_perform);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(string_height);
NEBULA_VARIABLE(visible);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(view_rot);
NEBULA_VARIABLE(view_angle);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(scores_get);
NEBULA_VARIABLE(scores_loaded);
NEBULA_VARIABLE(persona_name);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(goup);
NEBULA_VARIABLE(start_move);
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
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);

namespace {

using namespace screengl;

// PIL's measure of a text aligned on x and hung from y (text_row.py).
enum class Turn { kTop, kMiddle, kTurned };  // hung from y, centred on it, or hung and turned a quarter
std::array<double, 4> Measure(const std::string& text, int size, double x, double y, const char* align,
                              Turn turn = Turn::kTop) {
    const RunResult r =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/menus/text_row.py " + std::to_string(size) +
                                          " " + std::to_string(x) + " " + std::to_string(y) + " " + align + " '" +
                                          text + "'" + (turn == Turn::kTurned ? " rot90" : turn == Turn::kMiddle ? " middle" : ""));
    std::array<double, 4> box{};
    EXPECT_EQ(std::sscanf(r.out.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]), 4) << r.out;
    return box;
}

// The text's lit box within the region equals PIL's measure within 2 pixels, and its glyph pixels (the
// bright ones; the smoothed edges are darker) are the colour want in proportion.
void ExpectText(const Frame& f, const std::string& text, int size, double x, double y, const char* align,
                std::array<int, 4> region, Rgb want, Turn turn = Turn::kTop) {
    SCOPED_TRACE(text);
    const std::array<double, 4> pil = Measure(text, size, x, y, align, turn);
    const std::array<int, 4> lit = LitBox(f, region[0], region[1], region[2], region[3]);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(lit[k], pil[k], 2) << "edge " << k;
    int matching = 0, glyph = 0;
    for (int py = std::max(lit[1], 0); py < lit[3]; ++py) {
        for (int px = std::max(lit[0], 0); px < lit[2]; ++px) {
            const Rgb c = f.At(px, py);
            const int top = std::max({c.r, c.g, c.b});
            if (top < 128) continue;
            ++glyph;
            const auto near = [&](int got, int wanted) { return std::abs(got * 255 / top - wanted) <= 24; };
            matching += near(c.r, want.r) && near(c.g, want.g) && near(c.b, want.b);
        }
    }
    EXPECT_GT(glyph, 3);
    EXPECT_GE(matching, glyph * 9 / 10) << matching << " of " << glyph;
}

constexpr Rgb kBlack{0, 0, 0}, kLime{0, 255, 0};

CInstance* First(int32_t object) {
    for (CInstance* p = Instance_CurrentRoom()->active->first; p != nullptr; p = p->next) {
        if (p->objectIndex == object && !p->MarkedOrDeactivated()) return p;
    }
    return nullptr;
}
double Hue() {
    return nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv,
                             {nebula::Get(First(nebula::obj_main_control), var::hue), 255, 255})
        .Real();
}
void Enter(int32_t room, int frames) {
    nebula::Call(nullptr, nullptr, fn::room_goto, {room});
    Run_TestRunFrames(frames);
    ASSERT_EQ(Room_CurrentIndex(), room);
}

// The store's event on the viewer with a result map holding id and entries.
void Answer(CInstance* viewer, double id, const std::string& entries) {
    using nebula::CallValue;
    const nebula::Value map = CallValue(nullptr, nullptr, fn::ds_map_create);
    CallValue(nullptr, nullptr, fn::ds_map_add, {map, "id", id});
    CallValue(nullptr, nullptr, fn::ds_map_add, {map, "entries", entries});
    const int32_t held = g_AsyncLoad;
    g_AsyncLoad = static_cast<int32_t>(map.Real());
    CallValue(viewer, viewer, fn::event_perform, {nebula::ev_other, 69});
    g_AsyncLoad = held;
    CallValue(nullptr, nullptr, fn::ds_map_destroy, {map});
}

// A ship in place at (512, 640), flown in, with these hit points.
void Ship(double hp) {
    CInstance* ship = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 512, 640, nebula::obj_player));
    ASSERT_NE(ship, nullptr);
    ship->SetPosition(512, 640);
    nebula::Set(ship, var::start_move, 0);
    nebula::Set(ship, var::hp, hp);
    nebula::Set(ship, var::goup, 0);
}

class LeaderboardsHudGL : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;
        nebula::With(nullptr, nullptr, nebula::obj_background_particle,
                     [](CInstance* self, CInstance*) { nebula::Set(self, var::visible, 0); });  // the star field hidden
        nebula::SetGlobal(var::gamepad_mode, 0);
    }
    void TearDown() override {
        realboot::Shutdown();
        XvfbEnvironment::ExpectNoGlErrors();
    }
    support::TempSaveArea saveArea_;
};

TEST_F(LeaderboardsHudGL, TheViewersRowsStandInTheirColumns) {
    Enter(nebula::rm_highscores, 3);
    const double id = nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_highscores);
    CInstance* viewer = nebula::FindInstance(id);
    ASSERT_NE(viewer, nullptr);
    nebula::Set(viewer, var::mode, 0);
    Run_TestRunFrames(6);  // its request, refused without the store
    nebula::Set(viewer, var::scores_get, 7);
    nebula::Set(viewer, var::persona_name, "pilot061");
    std::string entries = "{\n\"entries\": [\n";
    for (int i = 0; i < 10; ++i) {
        char row[96];
        std::snprintf(row, sizeof row, "{\"name\":\"pilot%03d\", \"score\":%d, \"rank\":%d}%s\n", 57 + i,
                      10000 - 10 * (57 + i), 57 + i, i < 9 ? "," : "");
        entries += row;
    }
    Answer(viewer, 7, entries + "]}");
    ASSERT_EQ(nebula::Get(viewer, var::scores_loaded).Real(), 1);
    CInstance* controller = First(nebula::obj_main_control);
    ASSERT_NE(controller, nullptr);
    nebula::Set(controller, var::view_rot, 359);
    nebula::Set(nullptr, var::view_angle, 0, 0);
    Run_TestRunFrames(1);
    const Frame f = Read("leaderboards_hud_viewer");
    const Rgb hue = FromColour(Hue());

    // The title in the hue's colour between its white arrows, all hung from y 288.
    const std::array<double, 4> title = Measure("Scores around you", kBig, 512, 288, "center");
    ExpectText(f, "Scores around you", kBig, 512, 288, "center",
               {static_cast<int>(title[0]) - 3, 280, static_cast<int>(title[2]) + 3, 310}, hue);
    // The arrows: the line's outer glyphs, either side of the title.
    const std::array<double, 4> arrows = Measure("<                   >", kBig, 512, 288, "center");
    const std::array<int, 4> left = LitBox(f, 100, 280, static_cast<int>(title[0]) - 4, 310);
    const std::array<int, 4> right = LitBox(f, static_cast<int>(title[2]) + 4, 280, 920, 310);
    EXPECT_NEAR(left[0], arrows[0], 2);
    EXPECT_NEAR(right[2], arrows[2], 2);
    for (const std::array<int, 4>& a : {left, right}) {
        EXPECT_NEAR(a[1], arrows[1], 2);
        EXPECT_NEAR(a[3], arrows[3], 2);
        EXPECT_LT(a[2] - a[0], 12);  // one glyph each
        int white = 0;
        for (int y = a[1]; y < a[3]; ++y) {
            for (int x = a[0]; x < a[2]; ++x) white += Near(f.At(x, y), kWhite, 24);
        }
        EXPECT_GT(white, 3);
    }
    // The page marks, turned upright, beside the rows.
    ExpectText(f, ">", kBig, 1024.0 * 5 / 6 + 96, 341, "center", {935, 320, 1000, 360}, kWhite, Turn::kTurned);
    ExpectText(f, "<", kBig, 1024.0 * 5 / 6 + 96, 665, "center", {935, 640, 1000, 690}, kWhite, Turn::kTurned);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const double y = 336 + 36 * i;
        const int y0 = static_cast<int>(y) - 4, y1 = static_cast<int>(y) + 24;
        const Rgb colour = i == 4 ? hue : kWhite;
        const std::string name = "pilot0" + std::to_string(57 + i);
        ExpectText(f, std::to_string(57 + i), kBig, 1024.0 / 6, y, "right", {0, y0, 186, y1}, colour);
        ExpectText(f, name, kBig, 1024.0 / 6 + 32, y, "left", {190, y0, 600, y1}, colour);
        ExpectText(f, std::to_string(10000 - 10 * (57 + i)), kBig, 1024.0 * 5 / 6 + 48, y, "right", {700, y0, 930, y1},
                   colour);
    }
}

TEST_F(LeaderboardsHudGL, TheHudsBarsFrameAndTimerInLevelMode) {
    Enter(nebula::rm_level_mode, 2);
    nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_hud_draw);
    nebula::SetGlobal(var::player_hp, 100);
    Ship(100);
    // The bars at their targets, so that they stand still: hp full (113), experience 60 of 113.
    nebula::SetGlobal(var::hpdraw, 113);
    nebula::SetGlobal(var::xp, 60);
    nebula::SetGlobal(var::xpneededbefore, 0);
    nebula::SetGlobal(var::xpneeded, 113);
    nebula::SetGlobal(var::xpdraw, 60);
    nebula::SetGlobal(var::powerup, 1);
    nebula::SetGlobal(var::poweruptime, 5.5);
    nebula::SetGlobal(var::infinite_powerup, 0);
    nebula::SetGlobal(var::attack, 1);
    nebula::SetGlobal(var::clone, 0);
    Run_TestRunFrames(1);
    ASSERT_NEAR(nebula::GetGlobal(var::hpdraw).Real(), 113, 1e-9);
    ASSERT_NEAR(nebula::GetGlobal(var::xpdraw).Real(), 60, 1e-9);
    const Frame f = Read("leaderboards_hud_level");

    // The frame, as the rectangle rule and the back end place it: the lime outline's top row at y 645 over x
    // 1-33 and its right column at x 33 down to y 766 (its left column and bottom row lie under the GUI
    // layer's own frame, which the main controller draws last), the lime point at (33, 645), black inside
    // over x 1-32, y 646-766.
    EXPECT_TRUE(f.All(1, 645, 33, 645, kLime));
    EXPECT_TRUE(f.All(33, 645, 33, 766, kLime));
    EXPECT_TRUE(Near(f.At(33, 645), kLime));
    EXPECT_TRUE(f.All(1, 646, 4, 766, kBlack));
    EXPECT_TRUE(f.All(29, 646, 32, 766, kBlack));
    EXPECT_TRUE(f.All(1, 764, 32, 766, kBlack));
    EXPECT_TRUE(f.All(1, 640, 40, 644, kBlack));
    EXPECT_TRUE(f.All(34, 640, 40, 766, kBlack));
    // The hit-point bar x 5-16 from y 650 (113 up from 763) and the experience bar x 17-28 from y 703.
    EXPECT_TRUE(f.All(5, 650, 16, 763, Rgb{126, 253, 0}));
    EXPECT_TRUE(f.All(5, 646, 16, 649, kBlack));
    EXPECT_TRUE(f.All(17, 703, 28, 763, Rgb{255, 128, 64}));
    EXPECT_TRUE(f.All(17, 646, 28, 702, kBlack));
    // The power-up timer: "6" in yellow, centred at (512, 32).
    const std::array<int, 4> six = LitBox(f, 440, 0, 584, 70);
    EXPECT_NEAR((six[0] + six[2]) / 2.0, 512, 2);
    EXPECT_NEAR((six[1] + six[3]) / 2.0, 32, 2);
    ExpectText(f, "6", kBig, 512, 32, "center", {440, 0, 584, 70}, Rgb{255, 255, 0}, Turn::kMiddle);
    EXPECT_EQ(LitBox(f, 0, 80, 1000, 120), (std::array<int, 4>{-1, -1, -1, -1}));  // no second row

    // Over something lit the outline shows: black pixels all round the glyph, within 2 of it. Behind the timer,
    // a pick-up's box (it has no events of its own) blended grey and grown to 96 pixels.
    CInstance* box =
        nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 512, 32, nebula::obj_powerup_triple_shot));
    ASSERT_NE(box, nullptr);
    nebula::Set(box, var::image_blend, nebula::CallValue(nullptr, nullptr, fn::make_colour_rgb, {128, 128, 128}));
    nebula::Set(box, var::image_xscale, 2);
    nebula::Set(box, var::image_yscale, 2);
    Run_TestRunFrames(1);
    const Frame g = Read("leaderboards_hud_level_grey");
    int black[4] = {0, 0, 0, 0};  // left, above, right, below the glyph's box
    for (int y = six[1] - 3; y < six[3] + 3; ++y) {
        for (int x = six[0] - 3; x < six[2] + 3; ++x) {
            if (!Near(g.At(x, y), kBlack, 8)) continue;
            black[0] += x < six[0];
            black[1] += y < six[1];
            black[2] += x >= six[2];
            black[3] += y >= six[3];
        }
    }
    for (int k = 0; k < 4; ++k) EXPECT_GT(black[k], 2) << k;
    // Beyond the outline, the box again.
    for (int y = six[1] - 6; y < six[3] + 6; ++y) {
        for (const int x : {six[0] - 6, six[0] - 5, six[2] + 4, six[2] + 5}) EXPECT_FALSE(Near(g.At(x, y), kBlack, 8)) << x << " " << y;
    }
}

TEST_F(LeaderboardsHudGL, TheScoreBlockInEndlessMode) {
    Enter(nebula::rm_endless_mode, 2);
    nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_hud_draw);
    Ship(200);
    nebula::SetGlobal(var::hpdraw, 113);
    nebula::SetGlobal(var::powerup, 0);
    nebula::SetGlobal(var::attack, 1);
    nebula::SetGlobal(var::clone, 0);
    nebula::SetGlobal(var::highscore_endless, 12345);
    nebula::SetGlobal(var::score_endless, 678);
    Run_TestRunFrames(1);
    const Frame f = Read("leaderboards_hud_endless");
    nebula::CallValue(nullptr, nullptr, fn::draw_set_font, {nebula::fnt_normal});
    const double line = nebula::CallValue(nullptr, nullptr, fn::string_height, {"M"}).Real();
    ASSERT_GT(line, 0);
    const int y2 = static_cast<int>(8 + 2 * line);
    ExpectText(f, "Highest:", kNormal, 8, 8, "left", {1, 2, 130, y2 - 4}, kWhite);
    ExpectText(f, "12345", kNormal, 144, 8, "left", {136, 2, 300, y2 - 4}, kWhite);
    ExpectText(f, "Score:", kNormal, 8, y2, "left", {1, y2 - 4, 130, y2 + 20}, kWhite);
    ExpectText(f, "678", kNormal, 144, y2, "left", {136, y2 - 4, 300, y2 + 20}, kWhite);
    // The hit-point bar full, no experience bar.
    EXPECT_TRUE(f.All(5, 650, 16, 763, Rgb{126, 253, 0}));
    EXPECT_TRUE(f.All(17, 647, 28, 763, kBlack));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
