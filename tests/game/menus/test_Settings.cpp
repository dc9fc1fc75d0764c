// The settings menu and its audio, screen and other settings screens in the booted game, driven by keys and
// pad states step by step, in rm_settings and over a paused game: the item lists as built, the cursor, the
// reset confirmation (the store's rows read by Python's sqlite3), the stacking of the screens, the texts
// drawn (a recorder in front of the text built-ins), the music's gain in the audio layer's trace, display
// resets, and the save file as save_text.py decodes it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "SettingsTest.h"
#include "support/SqliteOracle.h"

// Checks the settings screens from several sides after each action: the variables of the screen's
// instance, the globals, the recorded texts, the audio trace and the save file read back. A test
// boots the game, opens the menu in its own room or over a pause, and opens a further screen from
// there; the menu sleeps until that screen leaves. Item lists are fixed when a screen is created,
// so the pad and the device have to be settled before opening. Tests that check what a save leaves
// alone store a first save, change globals in memory and compare the file afterwards.
NEBULA_FUNCTION(scr_data_save);
NEBULA_FUNCTION(scr_music_play);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(instance_activate_object);
NEBULA_FUNCTION(window_get_fullscreen);
NEBULA_FUNCTION(display_get_gui_width);
NEBULA_FUNCTION(display_set_gui_size);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_FUNCTION(scr_setting_on_off);
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(warning);
NEBULA_VARIABLE(warning_select);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_option);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(sound_vol);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(wobble);
NEBULA_VARIABLE(vsync);
NEBULA_VARIABLE(autofire);
NEBULA_VARIABLE(vibration);
NEBULA_VARIABLE(alienfx);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(player_hp);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(steam_api);
NEBULA_VARIABLE(steam_stats);
NEBULA_VARIABLE(hue);

namespace {

using menutest::Input;
using menutest::kDown;
using menutest::kEscape;
using menutest::kLeft;
using menutest::kRight;
using menutest::kUp;
using menutest::kZ;
using menutest::Text;
using menutest::TextRecorder;
using nebula::Get;
using nebula::GetGlobal;
using nebula::Set;
using nebula::SetGlobal;
using nebulatest::Game;
using nebulatest::Store;

double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }

// The trace prints single-precision values with six digits.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want) {
    // The sizes are compared first because the loop indexes both lists. A mismatch prints the
    // values received and ends this helper, not the test that called it.
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
}

class Settings : public menutest::SettingsTest {};

// --------------------------------------------------------------- the settings menu

TEST_F(Settings, TheListIsBuiltAtCreationByThePadAndTheRoom) {
    // These five items stand in every case, in this order; a pad and the settings room add theirs
    // after them.
    const std::vector<std::string> base = {"Back", "Audio settings", "Screen settings", "Other settings",
                                           "Keyboard controls"};
    const struct {
        const char* name;
        bool pad, settingsRoom;
        std::vector<std::string> extra;
    } cases[] = {
        {"over a pause, no pad", false, false, {}},
        {"over a pause, a pad", true, false, {"Gamepad controls"}},
        {"rm_settings, no pad", false, true, {"Reset progress"}},
        {"rm_settings, a pad", true, true, {"Gamepad controls", "Reset progress"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case boots anew, since the list depends on whether a pad was there when the menu
        // was created.
        ASSERT_NO_FATAL_FAILURE(Boot(c.pad));
        CInstance* menu = c.settingsRoom ? SettingsRoom() : SettingsOverAPause();
        ASSERT_NE(menu, nullptr);
        std::vector<std::string> want = base;
        want.insert(want.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(Real(menu, var::n_items), static_cast<double>(want.size()));
        EXPECT_EQ(Real(menu, var::gamepad_option), c.pad ? 1 : 0);
        Frames(1);
        EXPECT_EQ(Lines(static_cast<int32_t>(want.size())), want);
        // Nothing may stand in the place after the last item. Five items take y 288 to 480, so 528
        // must be empty.
        EXPECT_EQ(TextRecorder::At(288 + 48 * static_cast<double>(want.size())), nullptr);
        for (int32_t i = 0; i < static_cast<int32_t>(want.size()); ++i) {
            const Text* t = TextRecorder::At(288 + 48 * i);
            EXPECT_EQ(t->x, 512);
            EXPECT_EQ(t->colour, nebula::c_white);
        }
        // The title in the main controller's hue, 2.5 times over.
        const Text* title = TextRecorder::Drawn("Settings");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->y, 128);
        EXPECT_EQ(title->scale, 2.5);
        // A pad lost afterwards leaves the list as it was.
        SetGlobal(var::gamepad_mode, 0);
        Frames(1);
        EXPECT_EQ(Lines(static_cast<int32_t>(want.size())), want);
    }
}

TEST_F(Settings, TheCursorWrapsBothWays) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    CInstance* menu = SettingsRoom();
    ASSERT_NE(menu, nullptr);
    const struct {
        int32_t key;
        double selected;
    } steps[] = {{kUp, 5}, {kDown, 0}, {kDown, 1}, {kUp, 0}, {kUp, 5}, {kUp, 4}};
    for (const auto& s : steps) {
        Tap({s.key});
        EXPECT_EQ(Real(menu, var::selected), s.selected);
    }
    EXPECT_EQ(Game::Room(), nebula::rm_settings);
}

// The reset question: opened with "No", which only closes it; "Yes" resets, with the store present.
class SettingsReset : public Settings {
  protected:
    // Puts in values unlike those a reset restores, so that a reset shows in each of them:
    // xpneeded is 99999 against 2000 afterwards, and player_hp 250 against 100.
    void Progress() {
        SetGlobal(var::enemies_killed, 1234);
        SetGlobal(var::rank, 12);
        SetGlobal(var::xpneeded, 99999);
        SetGlobal(var::player_hp, 250);
        SetGlobal(var::level_completed, 3, 1);
        SetGlobal(var::skin_unlocked, 2);
        SetGlobal(var::highscore_endless, 5000);
    }
    // Item 5 is "Reset progress" only in rm_settings without a pad; with a pad it would be
    // "Gamepad controls". In warning_select 1 is "No" and -1 is "Yes". The ASSERT leaves only this
    // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Ask(CInstance* menu) {
        Set(menu, var::selected, 5);
        Tap({kZ});
        ASSERT_EQ(Real(menu, var::warning), 1);
        EXPECT_EQ(Real(menu, var::warning_select), 1);
    }
    std::set<std::string> Achieved() {
        // Asks the store's database file directly, not the game, so the result is what has been
        // written there. The query's output is read as one name per line, and empty lines are
        // dropped.
        const std::string out =
            support::Sql(game_->folder() + "/store.db", "SELECT name FROM achievements WHERE achieved = 1");
        std::set<std::string> names;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) names.insert(line);
        }
        return names;
    }
};

TEST_F(SettingsReset, NoOnlyClosesTheQuestion) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    CInstance* menu = SettingsRoom();
    ASSERT_NE(menu, nullptr);
    Progress();
    ASSERT_NO_FATAL_FAILURE(Ask(menu));
    // Up and down are not read while asking.
    Taps({kUp, kDown, kDown});
    EXPECT_EQ(Real(menu, var::selected), 5);
    Tap({kZ});
    EXPECT_EQ(Real(menu, var::warning), 0);
    EXPECT_EQ(Real(menu, var::selected), 5);
    EXPECT_EQ(Game::Room(), nebula::rm_settings);
    EXPECT_EQ(GetGlobal(var::enemies_killed).Real(), 1234);
    EXPECT_EQ(GetGlobal(var::rank).Real(), 12);
    // Opened again, it asks with "No" once more.
    ASSERT_NO_FATAL_FAILURE(Ask(menu));
}

TEST_F(SettingsReset, YesGrantsTheAchievementRestoresTheStartValuesAndMakesOneScoreLoader) {
    // Both runs must end with exactly one score loader: the reset may not add a second beside a
    // working one, and has to make one when none is left.
    for (const bool loaderAlive : {true, false}) {
        SCOPED_TRACE(loaderAlive ? "the start-up's loader still working" : "the start-up's loader gone");
        ASSERT_NO_FATAL_FAILURE(Boot(false, Store::kPresent));
        ASSERT_EQ(GetGlobal(var::steam_api).Real(), 1);
        ASSERT_EQ(GetGlobal(var::steam_stats).Real(), 1);
        CInstance* menu = SettingsRoom();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(Game::Instances(nebula::obj_load_scores).size(), 1u);
        if (!loaderAlive) {
            nebula::With(nullptr, nullptr, nebula::obj_load_scores,
                         [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
            // The count is taken after a frame, when the destruction has gone through.
            Frames(1);
            ASSERT_TRUE(Game::Instances(nebula::obj_load_scores).empty());
        }
        Progress();
        // The achievement must be missing beforehand, or finding it later would not show that the
        // reset granted it.
        EXPECT_EQ(Achieved().count("ach_reset"), 0u);
        ASSERT_NO_FATAL_FAILURE(Ask(menu));
        // The question opens on "No", so one step left is needed to reach "Yes" before confirming.
        Tap({kLeft});
        EXPECT_EQ(Real(menu, var::warning_select), -1);
        Tap({kZ});
        EXPECT_EQ(Game::Room(), nebula::rm_menu);
        Frames(2);
        EXPECT_EQ(Achieved().count("ach_reset"), 1u);
        EXPECT_EQ(Game::Instances(nebula::obj_load_scores).size(), 1u);
        // The start values are not all zero: xpneeded goes back to 2000, player_hp to 100 and
        // player_atk to 3.
        EXPECT_EQ(GetGlobal(var::enemies_killed).Real(), 0);
        EXPECT_EQ(GetGlobal(var::rank).Real(), 0);
        EXPECT_EQ(GetGlobal(var::xpneeded).Real(), 2000);
        EXPECT_EQ(GetGlobal(var::player_hp).Real(), 100);
        EXPECT_EQ(GetGlobal(var::player_atk).Real(), 3);
        EXPECT_EQ(GetGlobal(var::level_completed, 3).Real(), 0);
        EXPECT_EQ(GetGlobal(var::skin_unlocked).Real(), 0);
        EXPECT_EQ(GetGlobal(var::highscore_endless).Real(), 0);
    }
}

TEST_F(SettingsReset, BackWhileAskingLeavesWithEverythingSavedAndNothingReset) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    CInstance* menu = SettingsRoom();
    ASSERT_NE(menu, nullptr);
    Progress();
    ASSERT_NO_FATAL_FAILURE(Ask(menu));
    Tap({kEscape});
    EXPECT_EQ(Game::Room(), nebula::rm_menu);
    EXPECT_EQ(GetGlobal(var::enemies_killed).Real(), 1234);
    const std::map<std::string, double> saved = menutest::SavedReals();
    // Leaving the menu from rm_settings writes the progress as well as the settings, so the values
    // set by Progress must be in the file. Over a pause only the settings are written.
    EXPECT_EQ(saved.size(), 95u);
    EXPECT_EQ(saved.count("<error>"), 0u);
    EXPECT_EQ(saved.at("enemies_killed"), 1234);
    EXPECT_EQ(saved.at("rank"), 12);
    EXPECT_EQ(saved.at("skin_unlocked"), 2);
    EXPECT_EQ(saved.at("music_vol"), GetGlobal(var::music_vol).Real());
}

TEST_F(Settings, EachItemOpensItsScreenAndTheItemGrowsAgainFromOnePointTwoFiveOnTheReturn) {
    // The pad is needed for item 5: without it that place holds "Reset progress", not the gamepad
    // controls.
    ASSERT_NO_FATAL_FAILURE(Boot(true));
    CInstance* menu = SettingsRoom();
    ASSERT_NE(menu, nullptr);
    const int32_t screens[] = {nebula::obj_settings_audio, nebula::obj_settings_screen, nebula::obj_settings_other,
                               nebula::obj_settings_controls_keyboard, nebula::obj_settings_controls_gamepad};
    for (int32_t item = 1; item <= 5; ++item) {
        SCOPED_TRACE(item);
        Set(menu, var::selected, item);
        // The highlight closes a quarter of its distance to 2 in a step. From 1, 30 steps leave
        // 0.75 to the power of 30, about 0.0002, which is inside the tolerance.
        Frames(30);
        ASSERT_NEAR(Get(menu, var::size, item).Real(), 2, 1e-3);
        Tap({kZ});
        ASSERT_EQ(Game::Instances(screens[item - 1]).size(), 1u);
        // The menu sleeps: not found, not drawn, its scale held where the opening step left it.
        EXPECT_EQ(Game::First(nebula::obj_settings), nullptr);
        // The same exact value is expected again 20 frames later. A menu still running its steps
        // would have grown to about 1.998 by then, so 1.25 proves that it sleeps.
        EXPECT_EQ(Get(menu, var::size, item).Real(), 1.25);
        Frames(20);
        EXPECT_EQ(TextRecorder::Drawn("Audio settings") != nullptr, item == 1);  // the audio screen's title only
        EXPECT_EQ(Get(menu, var::size, item).Real(), 1.25);
        if (item > 3) {
            // The controls screens are not built yet (their Back comes with them): the test ends this one and
            // wakes the menu for the next item.
            nebula::With(nullptr, nullptr, screens[item - 1],
                         [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
            nebula::Call(nullptr, nullptr, fn::instance_activate_object, {nebula::obj_settings});
            Frames(1);
            continue;
        }
        // Apply is used and not Tap, so that the state can be checked right after the step that
        // leaves, before the release runs another frame and the item starts growing.
        player_->Apply(Input{{kEscape}, 0, 0, 0});  // the screen leaves and wakes the menu in this step
        // Comparing the pointers shows that the sleeping menu itself woke and that no new one was
        // created.
        ASSERT_EQ(Game::First(nebula::obj_settings), menu);
        EXPECT_EQ(Game::Instances(screens[item - 1]).size(), 0u);
        EXPECT_EQ(Game::Room(), nebula::rm_settings);
        EXPECT_EQ(Real(menu, var::selected), item);
        // From 1.25 the highlight grows a quarter of the way toward 2 a step.
        double want = 1.25;
        EXPECT_EQ(Get(menu, var::size, item).Real(), want);
        player_->Release(0);  // one frame
        // The release has already run the first growing frame, so the loop checks before it steps.
        // The scale goes 1.25, 1.4375, 1.578125 and so on.
        for (int n = 0; n < 5; ++n) {
            want += (2 - want) * 0.25;
            EXPECT_NEAR(Get(menu, var::size, item).Real(), want, 1e-12) << n;
            game_->Frames(1);
        }
    }
}

TEST_F(Settings, LeavingOverAPauseSavesTheSettingsOnlyAndWakesThePauseMenu) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    CInstance* menu = SettingsOverAPause();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Game::First(nebula::obj_pause), nullptr);  // asleep under the settings
    // This first save is the reference for both ways out. It has to come before the two changes
    // below, of which only music_vol may reach the file.
    nebula::Call(nullptr, nullptr, fn::scr_data_save);
    const std::map<std::string, double> before = menutest::SavedReals();
    ASSERT_EQ(before.size(), 95u);
    SetGlobal(var::enemies_killed, 4321);
    SetGlobal(var::music_vol, 0.3);
    const struct {
        const char* name;
        bool backItem;
    } ways[] = {{"the back control", false}, {"the \"Back\" item", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // The first way out has closed the settings, so the second pass opens them again; the
        // first pass skips this.
        if (Game::First(nebula::obj_settings) == nullptr) {
            Tap({kZ});  // the pause menu's "Settings" again, where its cursor stayed
            menu = Game::First(nebula::obj_settings);
            ASSERT_NE(menu, nullptr);
        }
        if (way.backItem) {
            Set(menu, var::selected, 0);
            Tap({kZ});
        } else {
            Tap({kEscape});
        }
        EXPECT_EQ(Game::First(nebula::obj_settings), nullptr);
        CInstance* pause = Game::First(nebula::obj_pause);
        ASSERT_NE(pause, nullptr);
        EXPECT_EQ(Real(pause, var::selected), 1);  // where it was: the back control was the settings' only
        EXPECT_EQ(Real(pause, var::warning), 0);
        EXPECT_EQ(Game::Room(), nebula::rm_level_mode);
        const std::map<std::string, double> after = menutest::SavedReals();
        ASSERT_EQ(after.size(), 95u);
        EXPECT_EQ(after.at("music_vol"), 0.3);
        // The game holds 4321 in memory, but the file must keep the count from the first save. The
        // loop below asks the same of the other keys except music_vol.
        EXPECT_EQ(after.at("enemies_killed"), before.at("enemies_killed"));
        for (const auto& [key, value] : after) {
            if (key != "music_vol") EXPECT_EQ(value, before.at(key)) << key;
        }
    }
}

// ----------------------------------------------------------------- audio settings

class Audio : public Settings {
  protected:
    // Returns null when the menu did not open, and the caller's ASSERT_NE reports it. ASSERT
    // cannot be used here because the function returns a value.
    CInstance* Screen(bool paused) {
        CInstance* menu = paused ? SettingsOverAPause() : SettingsRoom();
        if (menu == nullptr) return nullptr;
        return Open(menu, 1, nebula::obj_settings_audio);
    }
};

TEST_F(Audio, ThePerCentsAreRightAlignedAndOnlyTheHighlightedLineIsFramed) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    CInstance* audio = Screen(false);
    ASSERT_NE(audio, nullptr);
    // The number is padded to three places. On the highlighted line "<" is missing at 0 and ">" at
    // 1, with spaces in their place to keep the line's width: 0 gives "  Music volume -   0% >".
    const struct {
        double music, sound, selected;
        std::vector<std::string> lines;
    } cases[] = {
        {0, 0.5, 1, {"Back", "  Music volume -   0% >", "Sound volume -  50%"}},
        {1, 0.5, 1, {"Back", "< Music volume - 100%  ", "Sound volume -  50%"}},
        {0.5, 1, 2, {"Back", "Music volume -  50%", "< Sound volume - 100%  "}},
        {0.3, 0, 0, {"Back", "Music volume -  30%", "Sound volume -   0%"}},
        // Sums of 0.1 steps as they stand: 0.7 - 0.1 x 4 is a little below 0.3 and still shows 30 %.
        {0.7 - 0.1 - 0.1 - 0.1 - 0.1, 0.1 + 0.2, 2, {"Back", "Music volume -  30%", "< Sound volume -  30% >"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines[1]);
        SetGlobal(var::music_vol, c.music);
        SetGlobal(var::sound_vol, c.sound);
        Set(audio, var::selected, c.selected);
        // The values are written straight into the variables, so a frame has to draw them before
        // the lines are read.
        Frames(1);
        EXPECT_EQ(Lines(3), c.lines);
    }
    const Text* title = TextRecorder::Drawn("Audio settings");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->y, 128);
}

TEST_F(Audio, TheMusicVolumeReachesThePlayingMusicAtOnceInFullOrAtAQuarterOverAPause) {
    const struct {
        const char* name;
        bool paused;
        double share;
    } cases[] = {{"rm_settings", false, 1}, {"over a pause", true, 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Boot());
        Enter(nebula::rm_menu);  // the menu music starts
        SetGlobal(var::music_vol, 0.5);
        CInstance* audio = Screen(c.paused);
        ASSERT_NE(audio, nullptr);
        Set(audio, var::selected, 1);
        // Tracing starts just before the press and stops after its step, so the list holds this
        // step's gains only.
        AudioFake_SetTrace(true);
        player_->Apply(Input{{kRight}, 0, 0, 0});
        const std::string right = menutest::StopTrace();
        EXPECT_NEAR(GetGlobal(var::music_vol).Real(), 0.6, 1e-12);
        // The gain each audio tick gives the music's source, and the new one at once in the step of the press.
        ExpectNear(menutest::Traced(right, "GAIN"), {0.5 * c.share, 0.5 * c.share, 0.6 * c.share});
        player_->Release(0);
        Frames(1);
        EXPECT_EQ(Lines(3)[1], "< Music volume -  60% >");
        // Left from 0 stays at 0, with the music at 0.
        SetGlobal(var::music_vol, 0);
        AudioFake_SetTrace(true);
        Tap({kLeft});
        const std::string left = menutest::StopTrace();
        EXPECT_EQ(GetGlobal(var::music_vol).Real(), 0);
        // Writing the global alone does not reach the playing music: the first two gains are still
        // those of 0.6, and 0 arrives with the key press even though the volume cannot go lower.
        ExpectNear(menutest::Traced(left, "GAIN"), {0.6 * c.share, 0.6 * c.share, 0, 0, 0});
        EXPECT_EQ(Lines(3)[1], "  Music volume -   0% >");
        // Right at 1 stays at 1.
        SetGlobal(var::music_vol, 1);
        Tap({kRight});
        EXPECT_EQ(GetGlobal(var::music_vol).Real(), 1);
    }
}

TEST_F(Audio, TheSoundVolumePlaysNothingAndLeavingChangesOnlyTheSettingsOfTheFile) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    CInstance* audio = Screen(false);
    ASSERT_NE(audio, nullptr);
    // Saved before the changes below, so that the file has known values to compare with after
    // leaving.
    nebula::Call(nullptr, nullptr, fn::scr_data_save);
    const std::map<std::string, double> before = menutest::SavedReals();
    ASSERT_EQ(before.size(), 95u);
    SetGlobal(var::enemies_killed, 777);
    SetGlobal(var::sound_vol, 0.5);
    Set(audio, var::selected, 2);
    AudioFake_ClearPlays();
    AudioFake_SetTrace(true);
    // From 0.5 the taps give 0.6, 0.7, 0.6 and 0.7. Moving both ways checks that neither direction
    // plays a sound.
    Taps({kRight, kRight, kLeft, kRight});
    const std::string trace = menutest::StopTrace();
    EXPECT_NEAR(GetGlobal(var::sound_vol).Real(), 0.7, 1e-12);
    EXPECT_TRUE(AudioFake_Plays().empty());
    // Nothing started, and the music's source keeps its gain through every tick.
    for (const double gain : menutest::Traced(trace, "GAIN")) EXPECT_NEAR(gain, GetGlobal(var::music_vol).Real(), 1e-6);
    // Up from "Sound volume -" wraps to nothing but "Music volume -"; down wraps to "Back".
    Tap({kDown});
    EXPECT_EQ(Real(audio, var::selected), 0);
    Tap({kUp});
    EXPECT_EQ(Real(audio, var::selected), 2);
    Tap({kEscape});
    EXPECT_EQ(Game::Instances(nebula::obj_settings_audio).size(), 0u);
    EXPECT_NE(Game::First(nebula::obj_settings), nullptr);
    EXPECT_EQ(Game::Room(), nebula::rm_settings);
    const std::map<std::string, double> after = menutest::SavedReals();
    ASSERT_EQ(after.size(), 95u);
    EXPECT_NEAR(after.at("sound_vol"), 0.7, 1e-12);
    // This covers enemies_killed too: its 777 exists only in memory and must not be in the file.
    // Leaving this screen writes only the settings, even in rm_settings, where leaving the menu
    // itself writes everything.
    for (const auto& [key, value] : after) {
        if (key != "sound_vol") EXPECT_EQ(value, before.at(key)) << key;
    }
}

// ---------------------------------------------------------------- screen settings

class ScreenSettings : public Settings {
  protected:
    CInstance* Screen() {
        CInstance* menu = SettingsRoom();
        if (menu == nullptr) return nullptr;
        // "Screen settings" is item 2 of the menu. A null result is left for the caller's
        // ASSERT_NE to report.
        return Open(menu, 2, nebula::obj_settings_screen);
    }
};

TEST_F(ScreenSettings, TheShakeMovesInFivePerCentStepsWithinItsRangeAndShowsAsZeroToAHundred) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    CInstance* screen = Screen();
    ASSERT_NE(screen, nullptr);
    Set(screen, var::selected, 2);
    // The stored range 0.5 to 1 is shown as 0 to 100 %, so a step of 0.05 moves the display by 10:
    // 0.55 shows 10 % and 0.95 shows 90 %. A key of 0 means that no key is pressed and the value
    // is only drawn.
    const struct {
        const char* name;
        double from;
        int32_t key;
        double to;
        const char* line;
    } cases[] = {
        {"0.5 shows 0 %", 0.5, 0, 0.5, "  Screen shake -   0% >"},
        {"1 shows 100 %", 1, 0, 1, "< Screen shake - 100%  "},
        {"right from 0.5", 0.5, kRight, 0.55, "< Screen shake -  10% >"},
        {"left at 0.5", 0.5, kLeft, 0.5, "  Screen shake -   0% >"},
        {"right at 1", 1, kRight, 1, "< Screen shake - 100%  "},
        {"left from 1", 1, kLeft, 0.95, "< Screen shake -  90% >"},
        {"confirm changes nothing", 0.75, kZ, 0.75, "< Screen shake -  50% >"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetGlobal(var::screenshake, c.from);
        if (c.key != 0) {
            Tap({c.key});
        } else {
            Frames(1);
        }
        EXPECT_NEAR(GetGlobal(var::screenshake).Real(), c.to, 1e-12);
        EXPECT_EQ(Lines(5)[2], c.line);
    }
    // Not highlighted: no frame.
    Set(screen, var::selected, 0);
    SetGlobal(var::screenshake, 0.5);
    Frames(1);
    EXPECT_EQ(Lines(5)[2], "Screen shake -   0%");
}

TEST_F(ScreenSettings, WobbleAndVsyncToggleOnConfirmOnlyAndEachVsyncSwitchResetsTheDisplayOnce) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    CInstance* screen = Screen();
    ASSERT_NE(screen, nullptr);
    // Both settings are given a known start, because the steps build on one another and the table
    // lists the state after each of them.
    SetGlobal(var::wobble, 1);
    SetGlobal(var::vsync, 1);
    // Resets recorded up to here are dropped, so that the first step is charged only with its own.
    TextRecorder::Resets().clear();
    const struct {
        const char* name;
        double item;
        int32_t key;
        double wobble, vsync;
        // Each inner list is one recorded display reset; its second number is the new vsync value,
        // 0 when switched off and 1 when switched on. The wobble steps expect none.
        std::vector<std::vector<double>> resets;
    } steps[] = {
        {"left on wobble", 3, kLeft, 1, 1, {}},
        {"right on vsync", 4, kRight, 1, 1, {}},
        {"wobble off", 3, kZ, 0, 1, {}},
        {"wobble on", 3, kZ, 1, 1, {}},
        {"vsync off", 4, kZ, 1, 0, {{0, 0}}},
        {"vsync on", 4, kZ, 1, 1, {{0, 1}}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        Set(screen, var::selected, s.item);
        Tap({s.key});
        EXPECT_EQ(GetGlobal(var::wobble).Real(), s.wobble);
        EXPECT_EQ(GetGlobal(var::vsync).Real(), s.vsync);
        EXPECT_EQ(TextRecorder::Resets(), s.resets);
        TextRecorder::Resets().clear();
        EXPECT_EQ(Lines(5)[3], std::string("Screen wobble - ") + (s.wobble > 0 ? "On" : "Off"));
        EXPECT_EQ(Lines(5)[4], std::string("Vertical sync - ") + (s.vsync > 0 ? "On" : "Off"));
    }
}

TEST_F(ScreenSettings, FullScreenFollowsTheWindowAndTheGuiLayerIsSetAgain) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    CInstance* screen = Screen();
    ASSERT_NE(screen, nullptr);
    Set(screen, var::selected, 1);
    // The starting state is read from the window, not assumed: the first confirm must turn it
    // around and the second must bring it back.
    const bool first = nebula::CallValue(nullptr, nullptr, fn::window_get_fullscreen).IsTrue();
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        // A wrong GUI size is set on purpose. The width of 1024 at the end can then only come from
        // the size being set again by the switch.
        nebula::Call(nullptr, nullptr, fn::display_set_gui_size, {640, 480});
        Tap({kZ});
        const bool now = nebula::CallValue(nullptr, nullptr, fn::window_get_fullscreen).IsTrue();
        EXPECT_EQ(now, n == 1 ? !first : first);
        EXPECT_EQ(Lines(5)[1], std::string("Fullscreen - ") + (now ? "On" : "Off"));
        EXPECT_EQ(nebula::CallValue(nullptr, nullptr, fn::display_get_gui_width).Real(), 1024);
    }
}

// ----------------------------------------------------------------- other settings

// The lighting device's scripts come with the device's support: here a stand-in for a device library that
// starts (its switch turns the setting on and off as the real one does on success), and the line drawn
// from the caller's items and size as the real one draws it.
struct Lighting {
    std::vector<double> drawn;  // scr_alienfx_setting_draw's item, per call
    // Counts the calls of the switch script, so a test can tell a switched device from a setting
    // changed in some other way.
    int switches = 0;
};
Lighting g_Lighting;

void LightingStandIns(Game& game) {
    // Tests hand this function to Boot, so the record starts empty with each boot and the counts
    // belong to one case.
    g_Lighting = Lighting{};
    game.Replace("scr_alienfx_setting_change", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {
        ++g_Lighting.switches;
        SetGlobal(var::alienfx, GetGlobal(var::alienfx).IsTrue() ? 0 : 1);
    });
    game.Replace("scr_alienfx_setting_draw", [](CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
        const nebula::Args args(argc, argv);
        const double i = args.Real(0);
        g_Lighting.drawn.push_back(i);
        const nebula::Value s = Get(self, var::size, i);
        // The label comes from the calling screen's own items and the "On" or "Off" from the
        // game's script, so the line shows the list as the screen built it.
        const nebula::Value text = Get(self, var::items, i) + " " +
                                   nebula::CallValue(self, other, fn::scr_setting_on_off, {GetGlobal(var::alienfx)});
        // With a room height of 768 the y is 384 - 96 + 48 * i, that is 288 + 48 * i, the same
        // places as the items of the settings menu.
        nebula::Call(self, other, fn::draw_text_transformed,
                     {Get(self, var::room_width).Real() / 2, Get(self, var::room_height).Real() / 2 - 96 + 48 * i,
                      text, s, s, 0});
    });
}

class Other : public Settings {
  protected:
    // The screen over rm_settings; without the device its controller is gone first.
    CInstance* Screen(bool device) {
        CInstance* menu = SettingsRoom();
        if (menu == nullptr) return nullptr;
        // The controller has to be gone before the screen is opened, because the list is built at
        // that moment and stays as it is.
        if (!device) {
            nebula::With(nullptr, nullptr, nebula::obj_alienfx,
                         [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
            Frames(1);
        }
        return Open(menu, 3, nebula::obj_settings_other);
    }
};

TEST_F(Other, TheListHoldsWhatThePadAndTheDeviceOffer) {
    // The device's line comes last, so it is item 2 without a pad and item 3 with one. The tests
    // below depend on this shift.
    const struct {
        const char* name;
        bool pad, device;
        std::vector<std::string> lines;
    } cases[] = {
        {"no pad, no device", false, false, {"Back", "Auto-fire - Off"}},
        {"the device, no pad", false, true, {"Back", "Auto-fire - Off", "Alienware AlienFX - Off"}},
        {"a pad, no device", true, false, {"Back", "Auto-fire - Off", "Controller vibration - Off"}},
        {"a pad and the device",
         true,
         true,
         {"Back", "Auto-fire - Off", "Controller vibration - Off", "Alienware AlienFX - Off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Boot(c.pad, Store::kAbsent, LightingStandIns));
        CInstance* other = Screen(c.device);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(Real(other, var::n_items), static_cast<double>(c.lines.size()));
        Frames(1);
        // One row more than the list is asked for, and it must be empty, which shows that no
        // further item is drawn.
        EXPECT_EQ(Lines(static_cast<int32_t>(c.lines.size()) + 1).back(), "<none>");
        EXPECT_EQ(Lines(static_cast<int32_t>(c.lines.size())), c.lines);
        ASSERT_NE(TextRecorder::Drawn("Other settings"), nullptr);
        // Left and right do nothing on any line.
        for (int32_t item = 0; item < static_cast<int32_t>(c.lines.size()); ++item) {
            // The cursor is set straight on the line, so that left and right are tried on all of
            // them, including "Back".
            Set(other, var::selected, item);
            Taps({kLeft, kRight});
        }
        Frames(1);
        EXPECT_EQ(g_Lighting.switches, 0);
        EXPECT_EQ(GetGlobal(var::autofire).Real(), 0);
        EXPECT_EQ(GetGlobal(var::vibration).Real(), 0);
    }
}

TEST_F(Other, ConfirmSwitchesTheLineItIsOnAndTheTextFollows) {
    const struct {
        const char* name;
        bool pad;
        double item;
        // A pointer to the variable lets one loop body read whichever setting the case is about,
        // and comparing it with alienfx tells whether the device is meant.
        const nebula::Variable* setting;
        const char* label;
    } cases[] = {
        {"auto-fire", false, 1, &var::autofire, "Auto-fire - "},
        {"the device as item 2, no pad", false, 2, &var::alienfx, "Alienware AlienFX - "},
        {"vibration with a pad", true, 2, &var::vibration, "Controller vibration - "},
        {"the device as item 3 with a pad", true, 3, &var::alienfx, "Alienware AlienFX - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Boot(c.pad, Store::kAbsent, LightingStandIns));
        CInstance* other = Screen(true);
        ASSERT_NE(other, nullptr);
        Set(other, var::selected, c.item);
        const bool device = c.setting == &var::alienfx;
        // Two confirms on the same line: the first switches the setting on and the second off
        // again, with the text checked after each.
        for (const double want : {1.0, 0.0}) {
            Tap({kZ});
            EXPECT_EQ(GetGlobal(*c.setting).Real(), want);
            EXPECT_EQ(Lines(static_cast<int32_t>(c.item) + 1).back(), c.label + std::string(want > 0 ? "On" : "Off"));
        }
        // Two confirms make two calls for the device. On the other lines the script must not be
        // called at all, which catches a confirm sent to the wrong item.
        EXPECT_EQ(g_Lighting.switches, device ? 2 : 0);
        EXPECT_EQ(Game::First(nebula::obj_settings_other), other);
    }
}

TEST_F(Other, APadFoundOrLostWhileTheScreenIsOpenLeavesItemTwoAsBuilt) {
    const struct {
        const char* name;
        bool padAtOpen;
        const char* line;
        bool device;  // item 2 switches the device (else vibration)
    } cases[] = {
        {"a pad lost", true, "Controller vibration - ", false},
        {"a pad found", false, "Alienware AlienFX - ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Boot(c.padAtOpen, Store::kAbsent, LightingStandIns));
        CInstance* other = Screen(true);
        ASSERT_NE(other, nullptr);
        // The pad changes after the list was built. Item 2 must still do what its text says: with
        // the pad lost it switches the vibration, and with a pad found it switches the device.
        SetGlobal(var::gamepad_mode, c.padAtOpen ? 0 : 1);
        Set(other, var::selected, 2);
        Tap({kZ});
        EXPECT_EQ(g_Lighting.switches, c.device ? 1 : 0);
        EXPECT_EQ(GetGlobal(var::vibration).Real(), c.device ? 0 : 1);
        EXPECT_EQ(GetGlobal(var::alienfx).Real(), c.device ? 1 : 0);
        EXPECT_EQ(Lines(3)[2], std::string(c.line) + "On");
    }
}

TEST_F(Other, LeavingSavesTheSettingsAndWakesTheSettingsMenu) {
    ASSERT_NO_FATAL_FAILURE(Boot(false, Store::kAbsent, LightingStandIns));
    // Without a pad and a device the list is just "Back" and "Auto-fire", items 0 and 1.
    CInstance* other = Screen(false);
    ASSERT_NE(other, nullptr);
    Set(other, var::selected, 1);
    Tap({kZ});
    ASSERT_EQ(GetGlobal(var::autofire).Real(), 1);
    // Leaves through the "Back" item and not with Escape. The switched setting must then be in the
    // file, not only in memory.
    Set(other, var::selected, 0);
    Tap({kZ});
    EXPECT_EQ(Game::Instances(nebula::obj_settings_other).size(), 0u);
    EXPECT_NE(Game::First(nebula::obj_settings), nullptr);
    const std::map<std::string, double> saved = menutest::SavedReals();
    EXPECT_EQ(saved.at("autofire"), 1);
}

}  // namespace
