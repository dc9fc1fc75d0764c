// The save file "nebularaid.dat" in the per-user save area: one line, the text form of a ds_map whose keys
// name the settings, the key and button bindings, the statistics and the progress. scr_data_save writes it,
// scr_data_load reads it once at game start.
#include <optional>
#include <string>

#include "game/NebulaCode.h"
#include "game/setup/save_values.h"

NEBULA_FUNCTION(ds_map_create);
NEBULA_FUNCTION(ds_map_add);
NEBULA_FUNCTION(ds_map_replace);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(ds_map_write);
NEBULA_FUNCTION(ds_map_read);
NEBULA_FUNCTION(ds_map_destroy);
NEBULA_FUNCTION(file_text_open_write);
NEBULA_FUNCTION(file_text_write_string);
NEBULA_FUNCTION(file_text_close);
NEBULA_FUNCTION(window_get_fullscreen);
NEBULA_FUNCTION(window_set_fullscreen);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(sound_vol);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(wobble);
NEBULA_VARIABLE(vsync);
NEBULA_VARIABLE(autofire);
NEBULA_VARIABLE(vibration);
NEBULA_VARIABLE(alienfx);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(bullets_fired);
NEBULA_VARIABLE(damage_taken);
NEBULA_VARIABLE(damage_dealt);
NEBULA_VARIABLE(enemy_bullets_destroyed);
NEBULA_VARIABLE(powerups_grabbed);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(highscore_music);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(hardcore_unlocked);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(music_completed);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(skin_unlocked);

namespace {

using nebula::Value;

constexpr const char* kSaveFile = "nebularaid.dat";

// A setting kept in a global; "full" (key 3) stands between sound_vol and screenshake and is the window's.
struct Setting {
    const char* key;
    const nebula::Variable* global;  // null: the full-screen state
};
const Setting kSettings[] = {
    {"music_vol", &var::music_vol},     {"sound_vol", &var::sound_vol}, {"full", nullptr},
    {"screenshake", &var::screenshake}, {"wobble", &var::wobble},       {"vsync", &var::vsync},
    {"autofire", &var::autofire},       {"vibration", &var::vibration}, {"alienfx", &var::alienfx},
};

// A binding of the controls map, saved under a key of the file's own (the keyboard's "key_" for "kb_").
struct Binding {
    const char* key;
    const char* control;
};
const Binding kBindings[] = {
    {"control_type", "control_type"}, {"key_left", "kb_left"},   {"key_right", "kb_right"},      {"key_up", "kb_up"},
    {"key_down", "kb_down"},          {"key_shoot", "kb_shoot"}, {"key_pause", "kb_pause"},      {"gp_move", "gp_move"},
    {"gp_shoot", "gp_shoot"},         {"gp_pause", "gp_pause"},  {"mouse_shoot", "mouse_shoot"},
};

// A statistic or progress value: a global (count 0), or the elements 0 .. count - 1 of a global array under
// the key prefix followed by the index in decimal. The skins are held to 0..5 when read.
struct Progress {
    const char* key;
    const nebula::Variable* global;
    int count;
    bool skin;
};
const Progress kProgress[] = {
    {"enemies_killed", &var::enemies_killed, 0, false},
    {"bosses_killed", &var::bosses_killed, 0, false},
    {"deaths", &var::deaths, 0, false},
    {"rank", &var::rank, 0, false},
    {"xp", &var::xp, 0, false},
    {"bullets_fired", &var::bullets_fired, 0, false},
    {"damage_taken", &var::damage_taken, 0, false},
    {"damage_dealt", &var::damage_dealt, 0, false},
    {"enemy_bullets_destroyed", &var::enemy_bullets_destroyed, 0, false},
    {"powerups_grabbed", &var::powerups_grabbed, 0, false},
    {"highscore", &var::highscore_endless, 0, false},
    {"highscore_wave", &var::highscore_wave, 0, false},
    {"highscore_music_", &var::highscore_music, 9, false},
    {"level_completed_", &var::level_completed, 31, false},
    {"hardcore_unlocked", &var::hardcore_unlocked, 0, false},
    {"hardcore_completed_", &var::hardcore_completed, 11, false},
    {"music_completed_", &var::music_completed, 9, false},
    {"skin", &var::skin, 0, true},
    {"skin_unlocked", &var::skin_unlocked, 0, true},
};

std::string KeyOf(const Progress& p, int i) { return p.count == 0 ? p.key : p.key + std::to_string(i); }
int ElementsOf(const Progress& p) { return p.count == 0 ? 1 : p.count; }

}  // namespace

// scr_data_save([settings_only]): writes the file; 1 when it now holds the map's text, else 0. All 95 keys,
// or with settings_only true the 20 settings and bindings over what the file already holds, so that a save
// from the settings pages never drops the statistics and progress.
void qsl_Script_scr_data_save(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    const bool settingsOnly = args.Count() > 0 && args.IsTrue(0);
    const Value map = CallValue(self, other, fn::ds_map_create);
    // A fresh map takes its keys in order; over the file's keys each one is replaced or added.
    const Function& put = settingsOnly ? fn::ds_map_replace : fn::ds_map_add;
    if (settingsOnly) {
        frame.line = 3;
        const std::optional<std::string> line = save::ReadFirstLine(self, other, kSaveFile);
        if (line && !line->empty()) Call(self, other, fn::ds_map_read, {map, *line});
    }
    frame.line = 5;
    for (const Setting& s : kSettings) {
        const Value v = s.global != nullptr ? GetGlobal(*s.global) : CallValue(self, other, fn::window_get_fullscreen);
        Call(self, other, put, {map, s.key, v});
    }
    const Value controls = GetGlobal(var::controls);
    for (const Binding& b : kBindings)
        Call(self, other, put, {map, b.key, CallValue(self, other, fn::ds_map_find_value, {controls, b.control})});
    if (!settingsOnly) {
        frame.line = 20;
        for (const Progress& p : kProgress) {
            for (int i = 0; i < ElementsOf(p); ++i) {
                const Value v = p.count == 0 ? GetGlobal(*p.global) : GetGlobal(*p.global, i);
                Call(self, other, put, {map, KeyOf(p, i), v});
            }
        }
    }
    frame.line = 40;
    const Value text = CallValue(self, other, fn::ds_map_write, {map});
    Call(self, other, fn::ds_map_destroy, {map});
    if (!text.IsString() || text.Text()[0] == '\0') {
        Return(result, 0);
        return;
    }
    frame.line = 44;
    const Value file = CallValue(self, other, fn::file_text_open_write, {kSaveFile});
    if (!file.IsNumber() || Less(file.Real(), 0)) {
        Return(result, 0);
        return;
    }
    frame.line = 46;
    Call(self, other, fn::file_text_write_string, {file, text});
    Call(self, other, fn::file_text_close, {file});
    // file_text_close tells the script nothing of a failed write: the line read back is the proof, and
    // start-up deletes the older save files only on it.
    frame.line = 49;
    const std::optional<std::string> back = save::ReadFirstLine(self, other, kSaveFile);
    Return(result, back && *back == text.Text() ? 1 : 0);
}

// scr_data_load(): puts every value the file holds back into its global or binding; a key the file lacks,
// or whose value is no number, leaves the start value. 1 when the file existed and its line was not empty.
void qsl_Script_scr_data_load(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const std::optional<std::string> line = save::ReadFirstLine(self, other, kSaveFile);
    if (!line || line->empty()) {
        Return(result, 0);
        return;
    }
    frame.line = 5;
    const Value map = CallValue(self, other, fn::ds_map_create);
    Call(self, other, fn::ds_map_read, {map, *line});
    const auto number = [&](const std::string& key) { return save::NumberAt(self, other, map, key, kSaveFile); };

    // Settings. "master", the one volume of an earlier version of the file, goes into both volumes first, so
    // that "music_vol" and "sound_vol" win when present.
    frame.line = 7;
    if (const std::optional<Value> master = number("master")) {
        SetGlobal(var::music_vol, *master);
        SetGlobal(var::sound_vol, *master);
    }
    for (const Setting& s : kSettings) {
        const std::optional<Value> v = number(s.key);
        if (!v) continue;
        if (s.global != nullptr) {
            SetGlobal(*s.global, *v);
        } else {
            Call(self, other, fn::window_set_fullscreen, {*v});
        }
    }

    frame.line = 20;
    const Value controls = GetGlobal(var::controls);
    for (const Binding& b : kBindings) {
        if (const std::optional<Value> v = number(b.key))
            Call(self, other, fn::ds_map_replace, {controls, b.control, *v});
    }

    frame.line = 32;
    for (const Progress& p : kProgress) {
        for (int i = 0; i < ElementsOf(p); ++i) {
            const std::optional<Value> v = number(KeyOf(p, i));
            if (!v) continue;
            if (p.skin) {
                SetGlobal(*p.global, save::SkinInRange(v->Real()));
            } else if (p.count == 0) {
                SetGlobal(*p.global, *v);
            } else {
                SetGlobal(*p.global, i, *v);
            }
        }
    }
    Call(self, other, fn::ds_map_destroy, {map});
    Return(result, 1);
}
