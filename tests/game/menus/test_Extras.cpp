// The extras screen and the two enemy lists in the booted game, driven by keys step by step: the skin strip
// with its locked skins, the skins' opacity and the rows' scales, the lists' gates, the lists' tables,
// highlight and animation, and the view that follows their cursor (against view_glide_model.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenRecorder.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

// Drives the extras screen and its two enemy lists through key taps, then compares the objects'
// variables and the recorded texts, sprites and sounds with expected values. Open puts the unlock
// count and the chosen skin into globals, enters the room and keeps the screen's instance in
// extras_. OpenList builds on it, walking the cursor to a list's row and confirming. The records
// describe the last frame, so a check on what is drawn has to follow the frame it is about. Tests
// that open a list inside a loop go back to the menu room at the end of each round.
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_skin_get_colour);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(skin_alpha);
NEBULA_VARIABLE(skin_pos);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(image);
NEBULA_VARIABLE(view_yview);

namespace {

using nebula::Get;
using nebula::GetGlobal;
using nebula::SetGlobal;
using nebulatest::Game;
using screenrec::Sprite;
using screenrec::Text;

// Read with no instance, as element 0 of the room's views, so it still answers after the list that
// moved the view has closed.
double View() { return Get(nullptr, var::view_yview, 0).Real(); }

// The views printed by view_glide_model.py for these cursors.
std::vector<double> ModelViews(double rowPixels, double firstRow, const std::vector<double>& cursors) {
    // The stream's default six significant digits are exact for the whole numbers passed here,
    // such as 96 and 48. Cursors or row heights with longer fractions would be rounded before the
    // model sees them.
    std::ostringstream args;
    args << support::SourceDir() << "/tests/game/menus/view_glide_model.py " << rowPixels << " " << firstRow;
    for (const double c : cursors) args << " " << c;
    const RunResult r = RunProgram(support::Python(), args.str());
    // EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a vector.
    EXPECT_EQ(r.code, 0) << r.out;
    std::istringstream in(r.out);
    std::vector<double> views;
    // Reading stops at the end of the output or at the first thing that is not a number, so stray
    // text shortens the list and shows up in the count check below.
    for (double v; in >> v;) views.push_back(v);
    EXPECT_EQ(views.size(), cursors.size());
    return views;
}

class Extras : public screenrec::ScreenTest {
  protected:
    // Both globals are set before the room is entered, so the screen is created with them and
    // never steps with the values of the case before.
    void Open(double unlocked, double skin = 0) {
        SetGlobal(var::skin_unlocked, unlocked);
        SetGlobal(var::skin, skin);
        Enter(nebula::rm_extras);
        extras_ = Game::First(nebula::obj_extras);
        ASSERT_NE(extras_, nullptr);
    }
    double Skin() { return GetGlobal(var::skin).Real(); }
    double Selected() { return Get(extras_, var::selected).Real(); }
    // The red "?" texts of the strip's row in the last frame.
    static std::vector<const Text*> Questions() {
        std::vector<const Text*> out;
        for (const Text& t : screenrec::g_Texts) {
            if (t.text == "?" && t.y == 360) out.push_back(&t);
        }
        return out;
    }
    CInstance* extras_ = nullptr;
};

TEST_F(Extras, WithNothingUnlockedTheStripShowsSkin0AndFiveRedQuestionMarks) {
    Open(0);
    Frames(1);
    ASSERT_EQ(screenrec::g_Sprites.size(), 1u);
    const Sprite ship = screenrec::g_Sprites[0];
    EXPECT_EQ(ship.sprite, nebula::spr_player_normal);
    EXPECT_EQ(ship.image, 0);
    EXPECT_EQ(ship.x, 512);
    EXPECT_EQ(ship.y, 360);
    // The expected colour is asked of the game's own script, so this checks which skin's colour is
    // used, not what that colour is.
    EXPECT_EQ(ship.colour, nebula::CallValue(nullptr, nullptr, fn::scr_skin_get_colour, {0}).Real());
    const std::vector<const Text*> marks = Questions();
    ASSERT_EQ(marks.size(), 5u);
    for (size_t j = 0; j < marks.size(); ++j) {
        EXPECT_EQ(marks[j]->x, 512 + 128.0 * static_cast<double>(j + 1));
        EXPECT_EQ(marks[j]->colour, nebula::c_red);
    }
    // The lists' rows read "???" in red, at cy + 48 and cy + 96.
    int locked = 0;
    for (const Text& t : screenrec::g_Texts) {
        if (t.text != "???") continue;
        ++locked;
        EXPECT_EQ(t.colour, nebula::c_red);
        EXPECT_TRUE(t.y == 432 || t.y == 480) << t.y;
    }
    EXPECT_EQ(locked, 2);
}

TEST_F(Extras, ALockedSkinCanBeBrowsedButLeavingTheRowOrTheScreenTakesItBack) {
    const struct {
        const char* name;
        int32_t leave;
        double selected;  // after leaving
        int32_t room;
    } cases[] = {
        {"up", kUp, 0, nebula::rm_extras},
        {"down", kDown, 2, nebula::rm_extras},
        {"back", kEscape, 1, nebula::rm_menu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening again for each case puts the skin back to 0 and the cursor back on row 0, which
        // the single tap down to row 1 depends on.
        Open(0);
        Tap({kDown});
        ASSERT_EQ(Selected(), 1);
        Tap({kRight});
        ASSERT_EQ(Skin(), 1);
        // The strip slides until the "?" of skin 1 stands in the middle.
        Frames(200);
        // Neighbouring skins stand 128 pixels apart, so with the strip at 384 the mark of skin 1
        // is at 384 + 128 = 512, the place skin 0 had at the start.
        EXPECT_NEAR(Get(extras_, var::skin_pos).Real(), 384, 1e-6);
        const std::vector<const Text*> marks = Questions();
        ASSERT_EQ(marks.size(), 5u);
        EXPECT_NEAR(marks[0]->x, 512, 1e-6);
        EXPECT_NEAR(marks[0]->scale, 2, 1e-6);
        Tap({c.leave});
        EXPECT_EQ(Skin(), 0);
        EXPECT_EQ(Game::Room(), c.room);
        // Selected reads extras_, which belongs to the extras room, so the cursor is compared only
        // in the cases that stay there.
        if (c.room == nebula::rm_extras) {
            EXPECT_EQ(Selected(), c.selected);
        }
    }
}

TEST_F(Extras, TheStripWrapsAtBothEndsAndLeftRightWorkOnlyOnItsRow) {
    Open(5);
    Tap({kLeft});  // on "Back": nothing
    EXPECT_EQ(Skin(), 0);
    Tap({kDown});
    // Each step goes on from the skin the one before left: from 0 left wraps to 5, right wraps
    // back to 0, then 1, 0, 5 and 4. Reordering the steps changes the expected skins.
    const struct {
        int32_t key;
        double skin;
    } steps[] = {{kLeft, 5}, {kRight, 0}, {kRight, 1}, {kLeft, 0}, {kLeft, 5}, {kLeft, 4}};
    for (const auto& s : steps) {
        Tap({s.key});
        EXPECT_EQ(Skin(), s.skin);
    }
    // Every skin is earned: leaving the row keeps the choice.
    Tap({kUp});
    EXPECT_EQ(Skin(), 4);
}

TEST_F(Extras, EachSkinIsDrawnWithItsSpriteSubImageAndColour) {
    Open(5, 2);
    Frames(1);
    ASSERT_EQ(screenrec::g_Sprites.size(), 6u);
    const int32_t sprites[] = {nebula::spr_player_normal, nebula::spr_skin1, nebula::spr_skin2,
                               nebula::spr_skin3,         nebula::spr_skin4, nebula::spr_skin5};
    for (int j = 0; j < 6; ++j) {
        SCOPED_TRACE(j);
        const Sprite& s = screenrec::g_Sprites[static_cast<size_t>(j)];
        EXPECT_EQ(s.sprite, sprites[j]);
        // Sub-images alternate along the strip: skins 0, 2 and 4 use image 0, skins 1, 3 and 5 use
        // image 1.
        EXPECT_EQ(s.image, j % 2);
        EXPECT_EQ(s.colour, nebula::CallValue(nullptr, nullptr, fn::scr_skin_get_colour, {j}).Real());
        // All six ships share one scale, element 1 of size, which belongs to the strip's row in
        // the menu and not to a skin.
        EXPECT_EQ(s.scale, Get(extras_, var::size, 1).Real());
    }
    EXPECT_TRUE(Questions().empty());
}

// Repeats the easing by hand next to the game, one step a frame. The chosen skin covers an eighth
// of its way to 1, so 0.5 becomes 0.5625 in the first step, while each other skin is at 0.25 from
// that step on, skin 0 rising to it from 0.
TEST_F(Extras, TheChosenSkinFadesInAndTheOthersDropToAQuarterAtOnce) {
    Open(5, 3);
    // At creation: skins 1-5 at 0.5, skin 0 never set; "Back" never set either.
    EXPECT_EQ(Get(extras_, var::skin_alpha, 0).Real(), 0);
    EXPECT_EQ(Get(extras_, var::size, 0).Real(), 0);
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(Get(extras_, var::skin_alpha, j).Real(), 0.5);
    double chosen = 0.5, back = 0;
    for (int step = 1; step <= 90; ++step) {
        SCOPED_TRACE(step);
        Frames(1);
        chosen += (1 - chosen) * 0.125;
        // The highlighted row covers a quarter of its way to 2: 0, 0.5, 0.875 and so on. After 83
        // steps the rest is about 8.5e-11, under the 1e-10 limit, so step 84 sets exactly 2; 90
        // steps therefore cover the snap too.
        back = back < 2 - 1e-10 ? back + (2 - back) * 0.25 : 2;
        for (int j = 0; j <= 5; ++j)
            EXPECT_NEAR(Get(extras_, var::skin_alpha, j).Real(), j == 3 ? chosen : 0.25, 1e-12);
        EXPECT_NEAR(Get(extras_, var::size, 0).Real(), back, 1e-12);
        ASSERT_EQ(screenrec::g_Sprites.size(), 6u);
        // The sprite has to carry the opacity of this very step, so drawing comes after the easing
        // within a frame.
        EXPECT_NEAR(screenrec::g_Sprites[3].alpha, chosen, 1e-12);
    }
    EXPECT_NEAR(Get(extras_, var::size, 0).Real(), 2, 1e-9);
    // Another skin: the one left drops to 0.25 in the next step, the new one eases up from there.
    Tap({kDown});
    Tap({kRight});
    ASSERT_EQ(Skin(), 4);
    EXPECT_EQ(Get(extras_, var::skin_alpha, 3).Real(), 0.25);
    // One eased step from 0.25 would give 0.34375. Asking only for a rise keeps the check
    // independent of how many frames a tap takes.
    EXPECT_GT(Get(extras_, var::skin_alpha, 4).Real(), 0.25);
}

TEST_F(Extras, TheListsOpenOnceEarned) {
    const struct {
        const char* name;
        double unlocked;
        double row;
        int32_t list;  // the list that opens, or -1: refused
    } cases[] = {
        {"enemy list at 2", 2, 2, -1},
        {"enemy list at 3", 3, 2, nebula::obj_enemy_list},
        {"hardcore list at 3", 3, 3, -1},
        {"hardcore list at 4", 4, 3, -1},
        {"hardcore list at 5", 5, 3, nebula::obj_hardcore_enemy_list},
        {"enemy list at 5", 5, 2, nebula::obj_enemy_list},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.unlocked);
        Frames(1);
        const Text* row = nullptr;
        for (const Text& t : screenrec::g_Texts) {
            // The rows are told apart by height alone, 432 for row 2 and 480 for row 3, so the
            // text can be compared afterwards whether it is locked or not.
            if (t.y == (c.row == 2 ? 432 : 480)) row = &t;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text, c.list < 0 ? "???" : c.row == 2 ? "Enemy list" : "Hardcore enemy list");
        EXPECT_EQ(row->colour, c.list < 0 ? nebula::c_red : nebula::c_white);
        for (int i = 0; i < c.row; ++i) Tap({kDown});
        ASSERT_EQ(Selected(), c.row);
        Tap({kZ});
        if (c.list < 0) {
            EXPECT_EQ(screenrec::g_Sounds, std::vector<double>{nebula::snd_noselect});
            EXPECT_EQ(Game::First(nebula::obj_extras), extras_);
            EXPECT_EQ(Game::Instances(nebula::obj_enemy_list).size() +
                          Game::Instances(nebula::obj_hardcore_enemy_list).size(),
                      0u);
        } else {
            EXPECT_TRUE(screenrec::g_Sounds.empty());
            EXPECT_EQ(Game::First(nebula::obj_extras), nullptr);  // asleep while the list is open
            EXPECT_EQ(Game::Instances(c.list).size(), 1u);
            // extras_ can still be read while the screen sleeps, although Game::First no longer
            // finds it. The row just confirmed has its scale back at 1.
            EXPECT_EQ(Get(extras_, var::size, c.row).Real(), 1);
        }
        Enter(nebula::rm_menu);
    }
}

// ---------------------------------------------------------------- enemy lists

class EnemyLists : public Extras {
  protected:
    // The list open over the extras screen, whose cursor is on its row.
    CInstance* OpenList(bool hardcore) {
        // Five unlocked skins open both gates, so one count serves either list. The result is null
        // if no list opened, which callers assert against before using it.
        Open(5);
        const double row = hardcore ? 3 : 2;
        for (int i = 0; i < row; ++i) Tap({kDown});
        Tap({kZ});
        const int32_t object = hardcore ? nebula::obj_hardcore_enemy_list : nebula::obj_enemy_list;
        EXPECT_EQ(Game::Instances(object).size(), 1u);
        return Game::First(object);
    }
};

TEST_F(EnemyLists, TheTablesTitlesAndRows) {
    for (const bool hardcore : {false, true}) {
        SCOPED_TRACE(hardcore);
        CInstance* list = OpenList(hardcore);
        ASSERT_NE(list, nullptr);
        // The count includes "Back" as row 0, so it is one more than the sprites: 48 entries make
        // 49 items, 35 make 36.
        EXPECT_EQ(Get(list, var::n_items).Real(), hardcore ? 36 : 49);
        Frames(1);
        const Text* title = screenrec::Drawn(hardcore ? "Hardcore enemy list" : "Enemy list");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->y, 128);
        EXPECT_EQ(title->scale, 2.5);
        const Text* back = screenrec::Drawn("Back");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->y, 288);
        const std::vector<Sprite>& s = screenrec::g_Sprites;
        ASSERT_EQ(s.size(), hardcore ? 35u : 48u);
        for (size_t k = 0; k < s.size(); ++k) {
            const double row = static_cast<double>(k + 1);
            // Only the cannon of the sixth boss, row 47 of the normal list, is lifted by 20: 288 +
            // 96 * 47 - 20 = 4780.
            const bool raised = !hardcore && row == 47;
            EXPECT_EQ(s[k].x, 512) << row;
            EXPECT_EQ(s[k].y, 288 + 96 * row - (raised ? 20 : 0)) << row;
            EXPECT_EQ(s[k].image, 0) << row;
            EXPECT_EQ(s[k].colour, nebula::c_white) << row;
            EXPECT_EQ(s[k].scale, 1) << row;
        }
        // Spot checks where the tables change course. Hardcore entries run from enemy 37 at index
        // 0 to 65 at index 28, then skip to 67, and the bosses begin at index 30.
        if (hardcore) {
            EXPECT_EQ(s[0].sprite, nebula::spr_enemy_37);
            EXPECT_EQ(s[28].sprite, nebula::spr_enemy_65);
            EXPECT_EQ(s[29].sprite, nebula::spr_enemy_67);
            EXPECT_EQ(s[30].sprite, nebula::spr_boss_7);
            EXPECT_EQ(s[34].sprite, nebula::spr_boss_8_3);
        } else {
            EXPECT_EQ(s[4].sprite, nebula::spr_enemy_5);
            EXPECT_EQ(s[35].sprite, nebula::spr_enemy_36);
            EXPECT_EQ(s[36].sprite, nebula::spr_boss_1);
            EXPECT_EQ(s[46].sprite, nebula::spr_boss_6_cannon);
            EXPECT_EQ(s[47].sprite, nebula::spr_boss_6_half);
        }
        Enter(nebula::rm_menu);
    }
}

TEST_F(EnemyLists, UpFromBackWrapsToTheLastEntryAndTheViewGlidesThereAsTheModel) {
    for (const bool hardcore : {false, true}) {
        SCOPED_TRACE(hardcore);
        CInstance* list = OpenList(hardcore);
        ASSERT_NE(list, nullptr);
        const double last = hardcore ? 35 : 48;
        ASSERT_EQ(View(), 0);
        // The press sent before the loop reaches the cursor in the second frame, so the model gets
        // one step at row 0 and then 399 at the last row.
        std::vector<double> cursors = {0};
        cursors.resize(400, last);
        const std::vector<double> model = ModelViews(96, 0, cursors);
        player_.Send(menutest::Input{{kUp}, 0, 0, 0});
        for (size_t i = 0; i < cursors.size(); ++i) {
            if (i == 2) player_.Send(menutest::Input{});
            game_.Frames(1);
            ASSERT_EQ(Get(list, var::selected).Real(), cursors[i]) << i;
            EXPECT_NEAR(View(), model[i], 1e-9) << "step " << i + 1;
        }
        EXPECT_NEAR(View(), last * 96, 0.01);  // single precision: the last sixteenths vanish
        // Down from the last entry: "Back".
        Tap({kDown});
        EXPECT_EQ(Get(list, var::selected).Real(), 0);
        Enter(nebula::rm_menu);
    }
}

TEST_F(EnemyLists, OnlyTheHighlightedEntryAnimatesInItsColour) {
    CInstance* list = OpenList(false);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 5; ++i) Tap({kDown});
    ASSERT_EQ(Get(list, var::selected).Real(), 5);
    // 130 steps of a fifteenth make about 8.67 frames, so the counter has already gone past 8
    // once, and the highlighted entry has had time to grow to scale 2.
    Frames(130);
    // image: a fifteenth of a frame a step, modulo 8, from the list's first step.
    const double image = Get(list, var::image).Real();
    Frames(1);
    EXPECT_NEAR(Get(list, var::image).Real(), std::fmod(image + 0.0666666666666667, 8), 1e-12);
    CInstance* controller = Game::First(nebula::obj_main_control);
    ASSERT_NE(controller, nullptr);
    const double hue = Get(controller, var::hue).Real();
    // Each row shifts the controller's running hue by 16, wrapping at 255: for row 5 a hue of 200
    // would give 280 - 255 = 25. The hue is read after the frame, as the value that frame drew
    // with.
    const double colour =
        nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {std::fmod(16 * 5 + hue, 255), 255, 255}).Real();
    const std::vector<Sprite>& s = screenrec::g_Sprites;
    ASSERT_EQ(s.size(), 48u);
    for (size_t k = 0; k < s.size(); ++k) {
        SCOPED_TRACE(k + 1);
        if (k + 1 == 5) {
            EXPECT_EQ(s[k].sprite, nebula::spr_enemy_5);
            EXPECT_NEAR(s[k].image, Get(list, var::image).Real(), 1e-12);
            EXPECT_EQ(s[k].colour, colour);
            EXPECT_NEAR(s[k].scale, 2, 1e-9);
        } else {
            EXPECT_EQ(s[k].image, 0);
            EXPECT_EQ(s[k].colour, nebula::c_white);
        }
    }
    // The frame counter wraps below 8.
    nebula::Set(list, var::image, 7.99);
    Frames(1);
    // 7.99 plus a fifteenth is about 8.0567, so the counter must come out near 0.0567 and not
    // restart at 0.
    EXPECT_NEAR(Get(list, var::image).Real(), std::fmod(7.99 + 0.0666666666666667, 8), 1e-12);
}

// Closes the list both ways: Escape from the third entry, and confirm on "Back" after moving up to
// it.
TEST_F(EnemyLists, ConfirmOnAnEntryDoesNothingAndClosingPutsTheViewBack) {
    for (const int32_t close : {kEscape, kZ}) {
        SCOPED_TRACE(close);
        CInstance* list = OpenList(false);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < 3; ++i) Tap({kDown});
        Tap({kZ});  // on an entry
        EXPECT_EQ(Game::Instances(nebula::obj_enemy_list).size(), 1u);
        EXPECT_EQ(Get(list, var::selected).Real(), 3);
        EXPECT_TRUE(screenrec::g_Sounds.empty());
        Frames(20);
        // The view glides towards 3 * 96 = 288; being past 100 proves that closing has something
        // to put back.
        ASSERT_GT(View(), 100);
        if (close == kZ) {
            for (int i = 0; i < 3; ++i) Tap({kUp});
            ASSERT_EQ(Get(list, var::selected).Real(), 0);
            ASSERT_GT(View(), 0);
        }
        // The step that closes: the view is 0 at once, and the extras screen is back with its cursor.
        player_.Apply(menutest::Input{{close}, 0, 0, 0}, 0);
        game_.Frames(1);
        EXPECT_EQ(View(), 0);
        EXPECT_TRUE(Game::Instances(nebula::obj_enemy_list).empty());
        EXPECT_EQ(Game::First(nebula::obj_extras), extras_);
        EXPECT_EQ(Selected(), 2);
        EXPECT_EQ(Game::Room(), nebula::rm_extras);
        player_.Release(2);
        EXPECT_EQ(Game::Room(), nebula::rm_extras);  // the extras screen did not take the same press as back
        Enter(nebula::rm_menu);
    }
}

}  // namespace
