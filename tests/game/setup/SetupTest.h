// Shared by the tests of the save file, the migration, the rank and the developer scripts: the game booted
// on the fake clock (../NebulaTest.h), its scripts and built-ins called through references with obj_init
// as self, the globals that scr_init gives the save its start values, files of the save area, and the
// independent Python writer and reader of the save text (save_text.py). Main thread only.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace setuptest {
namespace {

// The references of these helpers, apart from those of the test files (two references of one name are one).
namespace ref {
static nebula::Function window_get_fullscreen{"window_get_fullscreen"};
static nebula::Function window_set_fullscreen{"window_set_fullscreen"};
static nebula::Function ds_map_create{"ds_map_create"};
static nebula::Function ds_map_add{"ds_map_add"};
static nebula::Function ds_map_find_value{"ds_map_find_value"};
static nebula::Variable controls{"controls"};
static nebula::Variable gamepad_id{"gamepad_id"};
static nebula::Variable gamepad_mode{"gamepad_mode"};

// scr_init's start values of the globals that the save, the migration and the rank scripts read and write
// (count > 0: an array of that many elements, each the value).
struct Start {
    nebula::Variable global;
    double value;
    int count;
};
static Start kStart[] = {
    {nebula::Variable{"music_vol"}, 0.5, 0},
    {nebula::Variable{"sound_vol"}, 0.5, 0},
    {nebula::Variable{"screenshake"}, 1, 0},
    {nebula::Variable{"wobble"}, 1, 0},
    {nebula::Variable{"vsync"}, 1, 0},
    {nebula::Variable{"vibration"}, 0, 0},
    {nebula::Variable{"alienfx"}, 0, 0},
    {nebula::Variable{"autofire"}, 0, 0},
    {nebula::Variable{"enemies_killed"}, 0, 0},
    {nebula::Variable{"bosses_killed"}, 0, 0},
    {nebula::Variable{"deaths"}, 0, 0},
    {nebula::Variable{"rank"}, 0, 0},
    {nebula::Variable{"xp"}, 0, 0},
    {nebula::Variable{"bullets_fired"}, 0, 0},
    {nebula::Variable{"damage_taken"}, 0, 0},
    {nebula::Variable{"damage_dealt"}, 0, 0},
    {nebula::Variable{"enemy_bullets_destroyed"}, 0, 0},
    {nebula::Variable{"powerups_grabbed"}, 0, 0},
    {nebula::Variable{"lastrank"}, 0, 0},
    {nebula::Variable{"xpneeded"}, 2000, 0},
    {nebula::Variable{"lastxpneeded"}, 2000, 0},
    {nebula::Variable{"xpneededbefore"}, 0, 0},
    {nebula::Variable{"lastxpneededbefore"}, 0, 0},
    {nebula::Variable{"lastxp"}, 0, 0},
    {nebula::Variable{"lasthp"}, 100, 0},
    {nebula::Variable{"lastatk"}, 3, 0},
    {nebula::Variable{"lastdef"}, 3, 0},
    {nebula::Variable{"lastrof"}, 3, 0},
    {nebula::Variable{"player_hp"}, 100, 0},
    {nebula::Variable{"player_atk"}, 3, 0},
    {nebula::Variable{"player_def"}, 3, 0},
    {nebula::Variable{"player_rof"}, 3, 0},
    {nebula::Variable{"level_completed"}, 0, 31},
    {nebula::Variable{"hardcore_completed"}, 0, 11},
    {nebula::Variable{"hardcore_unlocked"}, 0, 0},
    {nebula::Variable{"skin"}, 0, 0},
    {nebula::Variable{"skin_unlocked"}, 0, 0},
    {nebula::Variable{"highscore_endless"}, 0, 0},
    {nebula::Variable{"highscore_wave"}, 0, 0},
    {nebula::Variable{"highscore_music"}, 0, 9},
    {nebula::Variable{"music_completed"}, 0, 9},
};
// The controls map's entries in their order, with their start values.
struct Control {
    const char* key;
    double value;
};
constexpr Control kControls[] = {
    {"control_type", 0}, {"kb_left", 37},    {"kb_right", 39},    {"kb_up", 38},         {"kb_down", 40},
    {"kb_shoot", 90},    {"kb_pause", 27},   {"gp_move", 0},      {"gp_shoot", 32769},   {"gp_pause", 32778},
    {"mouse_shoot", 1},
};
}  // namespace ref

using nebula::Value;
using nebulatest::Game;
using nebulatest::Store;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A word of a shell command.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// save_text.py with these arguments (each quoted): what it prints.
inline std::string SaveText(const std::vector<std::string>& args) {
    std::string command = support::Python() + " " + support::SourceDir() + "/tests/game/setup/save_text.py";
    for (const std::string& a : args) command += " " + Quote(a);
    return CaptureOutput(command + " 2>&1");
}

// The booted game with obj_init as the caller of every script.
class SetupGame : public ::testing::Test {
  protected:
    // Boots the game; false (with the console in the failure) when it does not start.
    void Boot(Store store = Store::kAbsent) {
        game_ = std::make_unique<Game>(store);
        BeforeStart(*game_);
        ASSERT_TRUE(game_->Start()) << Game::Log();
        init_ = Game::First(nebula::obj_init);
        ASSERT_NE(init_, nullptr);
    }
    // Recorders and files a test wants in place before the game starts.
    virtual void BeforeStart(Game&) {}
    void TearDown() override { game_.reset(); }

    Value Run(const nebula::Function& f, std::initializer_list<Value> args = {}) {
        return nebula::CallValue(init_, init_, f, args);
    }
    // The globals of the save and the rank as scr_init sets them at game start: the full screen, the start
    // values, a new controls map, and the keyboard as the input.
    void StartValues() {
        Run(ref::window_set_fullscreen, {true});
        for (const ref::Start& s : ref::kStart) {
            if (s.count == 0) nebula::SetGlobal(s.global, s.value);
            for (int i = s.count - 1; i >= 0; --i) nebula::SetGlobal(s.global, i, s.value);
        }
        const Value controls = Run(ref::ds_map_create);
        for (const ref::Control& c : ref::kControls) Run(ref::ds_map_add, {controls, c.key, c.value});
        nebula::SetGlobal(ref::controls, controls);
        nebula::SetGlobal(ref::gamepad_id, -1);
        nebula::SetGlobal(ref::gamepad_mode, 0);
    }

    bool FullScreen() { return Run(ref::window_get_fullscreen).IsTrue(); }
    Value Binding(const char* control) {
        return Run(ref::ds_map_find_value, {nebula::GetGlobal(ref::controls), control});
    }

    // The save area: the data folder's sub-folder named as the project ("Nebula Raid", the header's
    // project name).
    std::string SaveArea() const { return game_->folder() + "/data/Nebula Raid"; }
    std::string SavePath(const std::string& name) const { return SaveArea() + "/" + name; }
    void MakeSaveArea() const { ASSERT_EQ(std::system(("mkdir -p " + Quote(SaveArea())).c_str()), 0); }
    // name in the save area as save_text.py writes the map text of entries.
    void WriteMap(const std::string& name, const std::vector<std::string>& entries) const {
        MakeSaveArea();
        std::vector<std::string> args{"write", SavePath(name)};
        args.insert(args.end(), entries.begin(), entries.end());
        ASSERT_EQ(SaveText(args), "");
    }
    // name in the save area holding text as it stands.
    void WriteRaw(const std::string& name, const std::string& text) const {
        MakeSaveArea();
        ASSERT_EQ(SaveText({"raw", SavePath(name), text}), "");
    }

    std::unique_ptr<Game> game_;
    CInstance* init_ = nullptr;
};

}  // namespace
}  // namespace setuptest
