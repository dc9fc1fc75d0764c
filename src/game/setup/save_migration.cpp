// The two older forms of the save, each read once in three parts ("keymap", "settings", "stats") when no
// save file in the current format was found: the local files of the save area (scr_data_load_old: the INI
// file "settings.dat" and the map text of "stats.dat") and the store's cloud files "settings.dat",
// "keymap.dat" and "stats.dat" with nine store statistics (scr_data_steam_load). Start-up deletes the older
// files once the migrated values are in the new save file.
#include <cstring>
#include <optional>
#include <string>

#include "game/NebulaCode.h"
#include "game/setup/save_values.h"

NEBULA_FUNCTION(file_exists);
NEBULA_FUNCTION(ini_open);
NEBULA_FUNCTION(ini_section_exists);
NEBULA_FUNCTION(ini_read_real);
NEBULA_FUNCTION(ini_close);
NEBULA_FUNCTION(ds_map_create);
NEBULA_FUNCTION(ds_map_read);
NEBULA_FUNCTION(ds_map_exists);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(ds_map_replace);
NEBULA_FUNCTION(ds_map_destroy);
NEBULA_FUNCTION(is_undefined);
NEBULA_FUNCTION(real);
NEBULA_FUNCTION(window_set_fullscreen);
NEBULA_FUNCTION(steam_file_exists);
NEBULA_FUNCTION(steam_file_read);
NEBULA_FUNCTION(steam_get_stat_int);
NEBULA_FUNCTION(steam_get_stat_float);
NEBULA_FUNCTION(scr_map_find_value_default);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(sound_vol);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(wobble);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(bullets_fired);
NEBULA_VARIABLE(damage_taken);
NEBULA_VARIABLE(damage_dealt);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(skin_unlocked);

namespace {

using nebula::Value;

// The older key map: its key, the binding of the controls map it fills, and the default of a missing key.
struct OldKey {
    const char* key;
    const char* control;
    double fallback;
};
const OldKey kOldKeys[] = {
    {"left", "kb_left", 37}, {"right", "kb_right", 39}, {"up", "kb_up", 38},
    {"down", "kb_down", 40}, {"shoot", "kb_shoot", 90}, {"pause", "kb_pause", 27},
};

// The counters of the local "stats.dat", in the order they are applied.
struct OldCounter {
    const char* key;
    const nebula::Variable* global;
};
const OldCounter kOldCounters[] = {
    {"enemies_killed", &var::enemies_killed},
    {"bosses_killed", &var::bosses_killed},
    {"deaths", &var::deaths},
    {"rank", &var::rank},
    {"xp", &var::xp},
    {"bullets_fired", &var::bullets_fired},
    {"damage_taken", &var::damage_taken},
    {"damage_dealt", &var::damage_dealt},
};

// The nine store statistics of the cloud form, read as integers (then made reals) or as floats.
struct StoreStatistic {
    const char* name;
    const nebula::Variable* global;
    bool integer;
};
const StoreStatistic kStoreStatistics[] = {
    {"stat_enemies_killed", &var::enemies_killed, true},
    {"stat_bosses_killed", &var::bosses_killed, true},
    {"stat_deaths", &var::deaths, true},
    {"stat_rank", &var::rank, true},
    {"stat_xp", &var::xp, false},
    {"stat_bullets_fired", &var::bullets_fired, true},
    {"stat_damage_taken", &var::damage_taken, false},
    {"stat_damage_dealt", &var::damage_dealt, false},
    {"stat_highscore", &var::highscore_endless, true},
};

enum class Part { kKeymap, kSettings, kStats, kOther };

// The part named by argument 0, compared as an exact string; any other value names no part.
Part PartOf(const nebula::Args& args) {
    const RValue& v = args[0];
    if (v.Kind() != KIND_STRING) return Part::kOther;
    const char* name = args.Text(0);
    if (std::strcmp(name, "keymap") == 0) return Part::kKeymap;
    if (std::strcmp(name, "settings") == 0) return Part::kSettings;
    if (std::strcmp(name, "stats") == 0) return Part::kStats;
    return Part::kOther;
}

// A map of the older forms, read from one line of map text; destroyed when it goes.
class OldMap {
  public:
    OldMap(CInstance* self, CInstance* other, const char* file)
        : self_(self), other_(other), file_(file), map_(nebula::CallValue(self, other, fn::ds_map_create)) {}
    ~OldMap() { nebula::Call(self_, other_, fn::ds_map_destroy, {map_}); }
    OldMap(const OldMap&) = delete;
    OldMap& operator=(const OldMap&) = delete;

    void Read(const std::string& text) { nebula::Call(self_, other_, fn::ds_map_read, {map_, text}); }
    std::optional<Value> Number(const std::string& key) const {
        return nebula::save::NumberAt(self_, other_, map_, key, file_);
    }
    const Value& map() const { return map_; }

    // level_completed_0 .. 30, each when present.
    void ApplyLevels() const {
        for (int i = 0; i <= 30; ++i) {
            if (const std::optional<Value> v = Number("level_completed_" + std::to_string(i)))
                nebula::SetGlobal(var::level_completed, i, *v);
        }
    }
    // skin and skin_unlocked, each when present, held to 0..5.
    void ApplySkins() const {
        if (const std::optional<Value> v = Number("skin"))
            nebula::SetGlobal(var::skin, nebula::save::SkinInRange(v->Real()));
        if (const std::optional<Value> v = Number("skin_unlocked"))
            nebula::SetGlobal(var::skin_unlocked, nebula::save::SkinInRange(v->Real()));
    }

  private:
    CInstance* self_;
    CInstance* other_;
    const char* file_;
    Value map_;
};

void ReplaceBinding(CInstance* self, CInstance* other, const char* control, const Value& v) {
    nebula::Call(self, other, fn::ds_map_replace, {nebula::GetGlobal(var::controls), control, v});
}

// The local "stats.dat": one line of map text.
bool LocalStats(CInstance* self, CInstance* other) {
    using namespace nebula;
    const std::optional<std::string> line = save::ReadFirstLine(self, other, "stats.dat");
    if (!line || line->empty()) return false;
    OldMap map(self, other, "stats.dat");
    map.Read(*line);
    for (const OldCounter& c : kOldCounters) {
        if (const std::optional<Value> v = map.Number(c.key)) SetGlobal(*c.global, *v);
    }
    map.ApplyLevels();
    if (const std::optional<Value> v = map.Number("highscore")) SetGlobal(var::highscore_endless, *v);
    map.ApplySkins();
    return true;
}

// A section of the local "settings.dat" (an INI file), open between Open and the destructor; nothing is
// read when the file or the section is missing.
class LocalIni {
  public:
    LocalIni(CInstance* self, CInstance* other, const char* section) : self_(self), other_(other), section_(section) {
        if (!nebula::CallValue(self, other, fn::file_exists, {"settings.dat"}).IsTrue()) return;
        nebula::Call(self, other, fn::ini_open, {"settings.dat"});
        open_ = true;
        found_ = nebula::CallValue(self, other, fn::ini_section_exists, {section}).IsTrue();
    }
    ~LocalIni() {
        if (open_) nebula::Call(self_, other_, fn::ini_close);
    }
    LocalIni(const LocalIni&) = delete;
    LocalIni& operator=(const LocalIni&) = delete;

    bool found() const { return found_; }
    Value Read(const char* key, double fallback) const {
        return nebula::CallValue(self_, other_, fn::ini_read_real, {section_, key, fallback});
    }

  private:
    CInstance* self_;
    CInstance* other_;
    const char* section_;
    bool open_ = false;
    bool found_ = false;
};

bool LocalKeymap(CInstance* self, CInstance* other) {
    Value keys[std::size(kOldKeys)];
    {
        const LocalIni ini(self, other, "keymap");
        if (!ini.found()) return false;
        for (size_t i = 0; i < std::size(kOldKeys); ++i) keys[i] = ini.Read(kOldKeys[i].key, kOldKeys[i].fallback);
    }
    for (size_t i = 0; i < std::size(kOldKeys); ++i) ReplaceBinding(self, other, kOldKeys[i].control, keys[i]);
    return true;
}

bool LocalSettings(CInstance* self, CInstance* other) {
    using namespace nebula;
    const LocalIni ini(self, other, "settings");
    if (!ini.found()) return false;
    const Value master = ini.Read("master", 0.5);
    SetGlobal(var::music_vol, master);
    SetGlobal(var::sound_vol, master);
    Call(self, other, fn::window_set_fullscreen, {ini.Read("full", 1)});
    SetGlobal(var::screenshake, ini.Read("screenshake", 1));
    SetGlobal(var::wobble, ini.Read("wobble", 1));
    return true;
}

// The text of a cloud file, or nothing when the store has no such file or it is empty.
std::optional<std::string> CloudText(CInstance* self, CInstance* other, const char* name) {
    if (!nebula::CallValue(self, other, fn::steam_file_exists, {name}).IsTrue()) return std::nullopt;
    const Value text = nebula::CallValue(self, other, fn::steam_file_read, {name});
    if (text.Text()[0] == '\0') return std::nullopt;
    return std::string(text.Text());
}

bool CloudSettings(CInstance* self, CInstance* other) {
    using namespace nebula;
    const std::optional<std::string> text = CloudText(self, other, "settings.dat");
    if (!text) return false;
    OldMap map(self, other, "settings.dat");
    map.Read(*text);
    if (const std::optional<Value> v = map.Number("master")) {
        SetGlobal(var::music_vol, *v);
        SetGlobal(var::sound_vol, *v);
    }
    if (const std::optional<Value> v = map.Number("full")) Call(self, other, fn::window_set_fullscreen, {*v});
    if (const std::optional<Value> v = map.Number("screenshake")) SetGlobal(var::screenshake, *v);
    if (const std::optional<Value> v = map.Number("wobble")) SetGlobal(var::wobble, *v);
    return true;
}

bool CloudKeymap(CInstance* self, CInstance* other) {
    using namespace nebula;
    const std::optional<std::string> text = CloudText(self, other, "keymap.dat");
    if (!text) return false;
    Value keys[std::size(kOldKeys)];
    {
        OldMap map(self, other, "keymap.dat");
        map.Read(*text);
        for (size_t i = 0; i < std::size(kOldKeys); ++i) {
            keys[i] = CallValue(self, other, fn::scr_map_find_value_default,
                                {map.map(), kOldKeys[i].key, kOldKeys[i].fallback});
            // A text where a key code belongs binds the default, as a missing key does.
            if (!keys[i].IsNumber()) {
                save::Skipped(self, other, "keymap.dat", kOldKeys[i].key);
                keys[i] = kOldKeys[i].fallback;
            }
        }
    }
    for (size_t i = 0; i < std::size(kOldKeys); ++i) ReplaceBinding(self, other, kOldKeys[i].control, keys[i]);
    return true;
}

bool CloudStats(CInstance* self, CInstance* other) {
    using namespace nebula;
    if (!CallValue(self, other, fn::steam_file_exists, {"stats.dat"}).IsTrue()) return false;
    // The store's statistics come first and stay even when the file then turns out empty.
    for (const StoreStatistic& s : kStoreStatistics) {
        const Value v =
            s.integer ? CallValue(self, other, fn::real, {CallValue(self, other, fn::steam_get_stat_int, {s.name})})
                      : CallValue(self, other, fn::steam_get_stat_float, {s.name});
        SetGlobal(*s.global, v);
    }
    const std::optional<std::string> text = CloudText(self, other, "stats.dat");
    if (!text) return false;
    OldMap map(self, other, "stats.dat");
    map.Read(*text);
    map.ApplyLevels();
    map.ApplySkins();
    return true;
}

}  // namespace

// scr_data_load_old(part): migrates one part of the local form; 1 when the part was found and read, else 0
// (any other part does nothing).
void qsl_Script_scr_data_load_old(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    bool read = false;
    switch (PartOf(args)) {
        case Part::kStats:
            frame.line = 3;
            read = LocalStats(self, other);
            break;
        case Part::kKeymap:
            frame.line = 30;
            read = LocalKeymap(self, other);
            break;
        case Part::kSettings:
            frame.line = 50;
            read = LocalSettings(self, other);
            break;
        case Part::kOther:
            break;
    }
    Return(result, read ? 1 : 0);
}

// scr_data_steam_load(part): migrates one part of the cloud form, with the same parts and results.
void qsl_Script_scr_data_steam_load(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    bool read = false;
    switch (PartOf(args)) {
        case Part::kSettings:
            frame.line = 3;
            read = CloudSettings(self, other);
            break;
        case Part::kKeymap:
            frame.line = 30;
            read = CloudKeymap(self, other);
            break;
        case Part::kStats:
            frame.line = 50;
            read = CloudStats(self, other);
            break;
        case Part::kOther:
            break;
    }
    Return(result, read ? 1 : 0);
}

// scr_map_find_value_default(map, key, default): the value of key in the ds_map, or default when the map
// has no such key or holds undefined there.
void qsl_Script_scr_map_find_value_default(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                           RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    const Value map = Value::Copy(args[0]), key = Value::Copy(args[1]), fallback = Value::Copy(args[2]);
    frame.line = 1;
    if (CallValue(self, other, fn::ds_map_exists, {map, key}).IsTrue()) {
        Value v = CallValue(self, other, fn::ds_map_find_value, {map, key});
        if (CallValue(self, other, fn::is_undefined, {v}).IsTrue()) {
            Return(result, fallback);
        } else {
            Return(result, std::move(v));
        }
        return;
    }
    Return(result, fallback);
}
