// Shared by the tests of the save file, the migration, the rank and the developer scripts: the game booted
// on the fake clock (../NebulaTest.h), its scripts and built-ins called through references with obj_init
// as self, the save file's keys with the values they stand for in the game, files of the save area, and
// the independent Python writer and reader of the save text (save_text.py). Main thread only.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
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
static nebula::Function scr_init{"scr_init"};
static nebula::Function window_get_fullscreen{"window_get_fullscreen"};
static nebula::Function window_set_fullscreen{"window_set_fullscreen"};
static nebula::Function ds_map_replace{"ds_map_replace"};
static nebula::Function ds_map_find_value{"ds_map_find_value"};
static nebula::Variable controls{"controls"};

// A global of the save file (count > 0: an array of that many elements).
struct Global {
    nebula::Variable var;
    int count;
};
// The globals of the save file, in the order of its keys.
static Global music_vol{nebula::Variable{"music_vol"}, 0};
static Global sound_vol{nebula::Variable{"sound_vol"}, 0};
static Global screenshake{nebula::Variable{"screenshake"}, 0};
static Global wobble{nebula::Variable{"wobble"}, 0};
static Global vsync{nebula::Variable{"vsync"}, 0};
static Global autofire{nebula::Variable{"autofire"}, 0};
static Global vibration{nebula::Variable{"vibration"}, 0};
static Global alienfx{nebula::Variable{"alienfx"}, 0};
static Global enemies_killed{nebula::Variable{"enemies_killed"}, 0};
static Global bosses_killed{nebula::Variable{"bosses_killed"}, 0};
static Global deaths{nebula::Variable{"deaths"}, 0};
static Global rank{nebula::Variable{"rank"}, 0};
static Global xp{nebula::Variable{"xp"}, 0};
static Global bullets_fired{nebula::Variable{"bullets_fired"}, 0};
static Global damage_taken{nebula::Variable{"damage_taken"}, 0};
static Global damage_dealt{nebula::Variable{"damage_dealt"}, 0};
static Global enemy_bullets_destroyed{nebula::Variable{"enemy_bullets_destroyed"}, 0};
static Global powerups_grabbed{nebula::Variable{"powerups_grabbed"}, 0};
static Global highscore_endless{nebula::Variable{"highscore_endless"}, 0};
static Global highscore_wave{nebula::Variable{"highscore_wave"}, 0};
static Global highscore_music{nebula::Variable{"highscore_music"}, 9};
static Global level_completed{nebula::Variable{"level_completed"}, 31};
static Global hardcore_unlocked{nebula::Variable{"hardcore_unlocked"}, 0};
static Global hardcore_completed{nebula::Variable{"hardcore_completed"}, 11};
static Global music_completed{nebula::Variable{"music_completed"}, 9};
static Global skin{nebula::Variable{"skin"}, 0};
static Global skin_unlocked{nebula::Variable{"skin_unlocked"}, 0};
}  // namespace ref

// A key of the save file and what it stands for: a global (index -1), an element of a global array, the
// full-screen state ("full"), or an entry of the controls map.
struct Key {
    std::string key;
    const nebula::Variable* global = nullptr;
    int index = -1;
    const char* control = nullptr;
};

// The save file's 95 keys, in the order of its table.
inline std::vector<Key> AllKeys() {
    std::vector<Key> keys = {
        {"music_vol", &ref::music_vol.var},     {"sound_vol", &ref::sound_vol.var}, {"full"},
        {"screenshake", &ref::screenshake.var}, {"wobble", &ref::wobble.var},       {"vsync", &ref::vsync.var},
        {"autofire", &ref::autofire.var},       {"vibration", &ref::vibration.var}, {"alienfx", &ref::alienfx.var},
    };
    const char* const bindings[][2] = {{"control_type", "control_type"}, {"key_left", "kb_left"},
                                       {"key_right", "kb_right"},        {"key_up", "kb_up"},
                                       {"key_down", "kb_down"},          {"key_shoot", "kb_shoot"},
                                       {"key_pause", "kb_pause"},        {"gp_move", "gp_move"},
                                       {"gp_shoot", "gp_shoot"},         {"gp_pause", "gp_pause"},
                                       {"mouse_shoot", "mouse_shoot"}};
    for (const auto& b : bindings) keys.push_back({b[0], nullptr, -1, b[1]});
    const std::pair<const char*, const ref::Global*> counters[] = {
        {"enemies_killed", &ref::enemies_killed},
        {"bosses_killed", &ref::bosses_killed},
        {"deaths", &ref::deaths},
        {"rank", &ref::rank},
        {"xp", &ref::xp},
        {"bullets_fired", &ref::bullets_fired},
        {"damage_taken", &ref::damage_taken},
        {"damage_dealt", &ref::damage_dealt},
        {"enemy_bullets_destroyed", &ref::enemy_bullets_destroyed},
        {"powerups_grabbed", &ref::powerups_grabbed},
        {"highscore", &ref::highscore_endless},
        {"highscore_wave", &ref::highscore_wave},
    };
    for (const auto& [key, global] : counters) keys.push_back({key, &global->var});
    const auto array = [&](const char* prefix, const ref::Global& global) {
        for (int i = 0; i < global.count; ++i) keys.push_back({prefix + std::to_string(i), &global.var, i});
    };
    array("highscore_music_", ref::highscore_music);
    array("level_completed_", ref::level_completed);
    keys.push_back({"hardcore_unlocked", &ref::hardcore_unlocked.var});
    array("hardcore_completed_", ref::hardcore_completed);
    array("music_completed_", ref::music_completed);
    keys.push_back({"skin", &ref::skin.var});
    keys.push_back({"skin_unlocked", &ref::skin_unlocked.var});
    return keys;
}

// The keys whose values differ, with both values; "" when none does.
inline std::string Differences(const std::map<std::string, double>& got, const std::map<std::string, double>& want) {
    std::string out;
    for (const auto& [key, v] : want) {
        const auto it = got.find(key);
        if (it == got.end()) {
            out += key + " missing; ";
        } else if (!(it->second == v)) {
            out += key + " " + std::to_string(it->second) + " for " + std::to_string(v) + "; ";
        }
    }
    return out;
}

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
    using Value = nebula::Value;

    // Boots the game (with the store present or absent) and finds obj_init.
    void Boot(nebulatest::Store store = nebulatest::Store::kAbsent) {
        game_ = std::make_unique<nebulatest::Game>(store);
        BeforeStart(*game_);
        ASSERT_TRUE(game_->Start()) << nebulatest::Game::Log();
        init_ = nebulatest::Game::First(nebula::obj_init);
        ASSERT_NE(init_, nullptr);
    }
    // Recorders, files and store rows a test wants in place before the game starts.
    virtual void BeforeStart(nebulatest::Game&) {}
    void TearDown() override { game_.reset(); }

    Value Run(const nebula::Function& f, std::initializer_list<Value> args = {}) {
        return nebula::CallValue(init_, init_, f, args);
    }

    // The globals as game start sets them: scr_init's start values (the full screen and a new controls map
    // with them).
    void StartValues() { Run(ref::scr_init); }

    bool FullScreen() { return Run(ref::window_get_fullscreen).IsTrue(); }
    Value Binding(const char* control) {
        return Run(ref::ds_map_find_value, {nebula::GetGlobal(ref::controls), control});
    }

    // The value a key of the save file stands for in the game now, and its change.
    double Current(const Key& k) {
        if (k.control != nullptr) return Binding(k.control).Real();
        if (k.global == nullptr) return FullScreen() ? 1 : 0;
        return (k.index < 0 ? nebula::GetGlobal(*k.global) : nebula::GetGlobal(*k.global, k.index)).Real();
    }
    void SetCurrent(const Key& k, double v) {
        if (k.control != nullptr) {
            Run(ref::ds_map_replace, {nebula::GetGlobal(ref::controls), k.control, v});
        } else if (k.global == nullptr) {
            Run(ref::window_set_fullscreen, {v});
        } else if (k.index < 0) {
            nebula::SetGlobal(*k.global, v);
        } else {
            nebula::SetGlobal(*k.global, k.index, v);
        }
    }
    void SetKey(const std::string& key, double v) {
        for (const Key& k : AllKeys()) {
            if (k.key == key) SetCurrent(k, v);
        }
    }
    // What each key of the save file stands for, by key.
    std::map<std::string, double> Snapshot() {
        std::map<std::string, double> out;
        for (const Key& k : AllKeys()) out[k.key] = Current(k);
        return out;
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

    std::unique_ptr<nebulatest::Game> game_;
    CInstance* init_ = nullptr;
};

}  // namespace
}  // namespace setuptest
