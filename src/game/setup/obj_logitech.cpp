// The panel applet obj_logitech: the page "applet.html", shipped beside the game, registered with the panel
// software through the bridge library arxbridge, and its six elements rewritten by id once a second: the
// game mode, the ship's hit points and the rank progress in per cent, the level or score with its caption,
// and the music now playing. Without the panel software (or without the bridge, whose calls then all
// answer 0) the instance removes itself at creation and makes no further call.
//
// The page's ids: "gamemode", "hpVal", "xpVal", "detailName", "detail", "music".
#include <cmath>
#include <iterator>
#include <string_view>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(GArx_InitializeDLL);
NEBULA_FUNCTION(GArx_FreeDLL);
NEBULA_FUNCTION(GArx_Initialize);
NEBULA_FUNCTION(GArx_AddFileAs);
NEBULA_FUNCTION(GArx_SetIndex);
NEBULA_FUNCTION(GArx_SetTagPropertyById);
NEBULA_FUNCTION(GArx_SetTagContentById);
NEBULA_FUNCTION(GArx_Shutdown);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(audio_get_name);
NEBULA_FUNCTION(string);
NEBULA_FUNCTION(clamp);
NEBULA_FUNCTION(round);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(working_directory);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(xpneededbefore);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(music);

namespace {

// The applet's identifier with the panel software, and its friendly name.
constexpr const char* kAppletId = "org.quillrun.nebularaid";
constexpr const char* kAppletName = "Nebula Raid";
constexpr const char* kPage = "applet.html";
// The head of the music line, before " - " and the track's title.
constexpr const char* kComposer = "Nebula Raid Soundtrack";

struct Title {
    std::string_view sound;
    const char* title;
};
constexpr Title kTitles[] = {
    {"snd_music_menu", "Electronized"},
    {"snd_music_credits", "Harmony Spectrum"},
    {"snd_music_level_mode_1", "Ionizer"},
    {"snd_music_level_mode_2", "Fusion Reactor"},
    {"snd_music_level_mode_3", "Midnight Run"},
    {"snd_music_level_mode_boss", "Substance"},
    {"snd_music_endless_mode", "Cyclone"},
    {"snd_music_wave_mode", "Never Coming Back"},
};

class Applet {
  public:
    Applet(CInstance* self, CInstance* other) : self_(self), other_(other), room_(nebula::Get(self, var::room).Real()) {}

    bool InRoom(double r) const { return nebula::Equal(room_, r); }
    bool InMode() const {
        return InRoom(nebula::rm_level_mode) || InRoom(nebula::rm_endless_mode) || InRoom(nebula::rm_wave_mode);
    }

    void Content(const char* id, const nebula::Value& text) const {
        nebula::Call(self_, other_, fn::GArx_SetTagContentById, {id, text});
    }
    // The detail line and its caption are shown in the three modes only.
    void Styles() const {
        const char* style = InMode() ? "display: block-inline" : "display: none";
        for (const char* id : {"detailName", "detail"})
            nebula::Call(self_, other_, fn::GArx_SetTagPropertyById, {id, "style", style});
    }
    // A share 0 to 100 as the page shows it: rounded, clamped, with a per-cent sign.
    nebula::Value PerCent(double share) const {
        const nebula::Value rounded = nebula::CallValue(self_, other_, fn::round, {share});
        const nebula::Value clamped = nebula::CallValue(self_, other_, fn::clamp, {rounded, 0, 100});
        return nebula::CallValue(self_, other_, fn::string, {clamped});
    }
    nebula::Value String(const nebula::Value& v) const { return nebula::CallValue(self_, other_, fn::string, {v}); }

    void RoomStart() const {
        const char* mode = "Not in-game";
        if (InRoom(nebula::rm_level_mode)) mode = "Level Mode";
        if (InRoom(nebula::rm_endless_mode)) mode = "Endless Mode";
        if (InRoom(nebula::rm_wave_mode)) mode = "Wave Mode";
        Content("gamemode", mode);
        Styles();
        if (!InMode()) Content("hpVal", "0%");
        if (!InRoom(nebula::rm_level_mode)) Content("xpVal", "0%");
    }

    void Update() const {
        using namespace nebula;
        if (!InMode()) {
            Content("hpVal", "0%");
        } else if (CallValue(self_, other_, fn::instance_exists, {obj_player}).IsTrue()) {
            Value text = "0";
            With(self_, other_, obj_player, [&](CInstance* ship, CInstance*) {
                text = PerCent(Get(ship, var::hp).Real() / Get(ship, var::tothp).Real() * 100);
            });
            Content("hpVal", text + "%");
        }
        if (InRoom(rm_level_mode)) {
            const double before = GetGlobal(var::xpneededbefore).Real();
            const double p = (GetGlobal(var::xp).Real() - before) / (GetGlobal(var::xpneeded).Real() - before) * 100;
            Content("xpVal", PerCent(p) + "%");
        } else {
            Content("xpVal", "0%");
        }
        Styles();
        if (InRoom(rm_level_mode)) {
            Content("detailName", "Level");
            const Value level = GetGlobal(var::level);
            Value detail;
            if (Equal(level.Real(), 0)) {
                detail = "Tutorial";
            } else if (Equal(std::fmod(level.Real(), 5), 0)) {
                detail = Value("Boss ") + String(level.Real() / 5);
            } else {
                detail = String(level);
            }
            Content("detail", detail);
        } else if (InRoom(rm_endless_mode)) {
            Content("detailName", "Score");
            Content("detail", String(GetGlobal(var::score_endless)));
        } else if (InRoom(rm_wave_mode)) {
            Content("detailName", "Score");
            Content("detail", String(GetGlobal(var::score_wave)));
        }
        Content("music", MusicLine());
        Set(self_, var::alarm, 0, Get(self_, var::room_speed));
    }

  private:
    // The composer and the title of the music now playing, or "None" in the first two rooms, with the music
    // off, or for a sound that is no listed track.
    nebula::Value MusicLine() const {
        using namespace nebula;
        if (InRoom(0) || InRoom(1) || Equal(GetGlobal(var::music_vol).Real(), 0)) return "None";
        const Value name = CallValue(self_, other_, fn::audio_get_name, {GetGlobal(var::music)});
        const std::string_view sound = name.IsString() ? name.Text() : "";
        for (const Title& t : kTitles) {
            if (t.sound == sound) return Value(kComposer) + " - " + t.title;
        }
        return "None";
    }

    CInstance* self_;
    CInstance* other_;
    double room_;
};

// Ends the applet for the run: the bridge shut down and unloaded, the instance destroyed.
void GiveUp(CInstance* self, CInstance* other) {
    nebula::Call(self, other, fn::GArx_Shutdown);
    nebula::Call(self, other, fn::GArx_FreeDLL);
    nebula::Call(self, other, fn::instance_destroy);
}

}  // namespace

// Loads the panel software, registers the applet and its page, and sets the once-a-second update going.
void qsl_Object_obj_logitech_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!(CallValue(self, other, fn::GArx_InitializeDLL).Real() > 0.5)) {
        Call(self, other, fn::instance_destroy);
        return;
    }
    frame.line = 5;
    if (!(CallValue(self, other, fn::GArx_Initialize, {kAppletId, kAppletName}).Real() > 0.5)) {
        GiveUp(self, other);
        return;
    }
    frame.line = 11;
    Call(self, other, fn::GArx_AddFileAs, {Get(self, var::working_directory) + kPage, kPage, "text/html"});
    frame.line = 12;
    if (CallValue(self, other, fn::GArx_SetIndex, {kPage}).Real() > 0.5) {
        Set(self, var::alarm, 0, Get(self, var::room_speed));
    } else {
        GiveUp(self, other);
    }
}

// Once a second: the hit points, the rank progress, the styles, the detail and the music.
void qsl_Object_obj_logitech_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Applet(self, other).Update();
}

// Game end: the panel software shut down and unloaded.
void qsl_Object_obj_logitech_Other_3(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    nebula::Call(self, other, fn::GArx_Shutdown);
    nebula::Call(self, other, fn::GArx_FreeDLL);
}

// Room start: the mode, the styles of the detail line, and the shares that do not apply in this room.
void qsl_Object_obj_logitech_Other_4(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Applet(self, other).RoomStart();
}
