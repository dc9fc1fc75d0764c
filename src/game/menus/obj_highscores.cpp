// The leaderboard viewer obj_highscores: one board of the store's leaderboards in three views of ten rows a
// page (0 the best scores, 1 the scores around the player, 2 the player's friends' scores), drawn in room
// coordinates over whatever room holds it. Its creator sets mode in a with-block right after the Create:
// 0 the board "endlessmode", 1 "wavemode", 2 "musicmode_<track + 1>" (with track set too). Alarm 0, five
// steps after the Create, sends the first download, around the player.
//
// A download's answer is taken only when its id is the outstanding request's and its entries text decodes
// to an object; anything else (another request's answer, a failed download, text that does not parse)
// leaves the viewer waiting. There is no time-out and no retry: without the store every request id is -1
// and "Loading scores..." stays until the viewer goes. While waiting, input is ignored.
//
// Instance variables: mode, track; type (the view), page (from 0; -1 not chosen yet: the view around the
// player shows the rows around the player); steam_rank, steam_name, steam_score (three ds_lists of strings,
// the rows of the last answer in the service's order, owned by the viewer: made in Create, freed in
// Destroy); scores_get (the outstanding request's id, -1 none); scores_loaded; persona_name (the player's
// store name, read once); hor_changed, ver_changed (the stick latches: a deflection acts once).
//
// A decoded answer is one tree (a map holding the list of entry maps); destroying its root frees the rest,
// so the root alone is destroyed, once, in the event that decoded it.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(ds_list_create);
NEBULA_FUNCTION(ds_list_destroy);
NEBULA_FUNCTION(ds_list_clear);
NEBULA_FUNCTION(ds_list_add);
NEBULA_FUNCTION(ds_list_size);
NEBULA_FUNCTION(ds_list_find_value);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(ds_map_exists);
NEBULA_FUNCTION(ds_map_destroy);
NEBULA_FUNCTION(json_decode);
NEBULA_FUNCTION(steam_get_persona_name);
NEBULA_FUNCTION(steam_download_scores);
NEBULA_FUNCTION(steam_download_scores_around_user);
NEBULA_FUNCTION(steam_download_friends_scores);
NEBULA_FUNCTION(string);
NEBULA_FUNCTION(real);
NEBULA_FUNCTION(floor);
NEBULA_FUNCTION(is_undefined);
NEBULA_FUNCTION(string_length);
NEBULA_FUNCTION(string_repeat);
NEBULA_FUNCTION(string_copy);
NEBULA_FUNCTION(string_replace_all);
NEBULA_FUNCTION(keyboard_check_pressed);
NEBULA_FUNCTION(gamepad_button_check);
NEBULA_FUNCTION(scr_gamepad_axis_hor);
NEBULA_FUNCTION(scr_gamepad_axis_ver);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_text);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(track);
NEBULA_VARIABLE(type);
NEBULA_VARIABLE(page);
NEBULA_VARIABLE(steam_rank);
NEBULA_VARIABLE(steam_name);
NEBULA_VARIABLE(steam_score);
NEBULA_VARIABLE(scores_get);
NEBULA_VARIABLE(scores_loaded);
NEBULA_VARIABLE(persona_name);
NEBULA_VARIABLE(hor_changed);
NEBULA_VARIABLE(ver_changed);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(async_load);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);

namespace {

constexpr double kRowsPerPage = 10;
constexpr double kFirstRequestDelay = 5;  // steps from the Create to the first download
constexpr double kNameLimit = 25;         // characters shown whole; a longer name shows its first 22 and "..."
constexpr double kNameCut = 22;

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }

// The board of mode: undefined for a mode no board belongs to (the download built-in then refuses it).
nebula::Value Board(CInstance* self, CInstance* other) {
    using namespace nebula;
    const double mode = Real(self, var::mode);
    if (Equal(mode, 0)) return "endlessmode";
    if (Equal(mode, 1)) return "wavemode";
    if (Equal(mode, 2)) return Value("musicmode_") + CallValue(self, other, fn::string, {Real(self, var::track) + 1});
    return Value();
}

// One axis of the viewer's input: the stick through its latch (a deflection counts once), the d-pad as held,
// then the arrow keys as pressed, each later source overriding the earlier.
struct Axis {
    const nebula::Function& stick;
    double stickAxis;
    const nebula::Variable& latch;
    double padNegative, padPositive, keyNegative, keyPositive;
};

double Read(CInstance* self, CInstance* other, const Axis& axis) {
    using namespace nebula;
    double d = 0;
    if (GetGlobal(var::gamepad_mode).IsTrue()) {
        const Value pad = GetGlobal(var::gamepad_id);
        d = CallValue(self, other, axis.stick, {pad, axis.stickAxis}).Real();
        if (!Equal(d, 0)) {
            if (Get(self, axis.latch).IsTrue()) {
                d = 0;
            } else {
                Set(self, axis.latch, 1);
            }
        } else {
            Set(self, axis.latch, 0);
        }
        if (CallValue(self, other, fn::gamepad_button_check, {pad, axis.padNegative}).IsTrue()) {
            d = -1;
        } else if (CallValue(self, other, fn::gamepad_button_check, {pad, axis.padPositive}).IsTrue()) {
            d = 1;
        }
    }
    if (CallValue(self, other, fn::keyboard_check_pressed, {axis.keyNegative}).IsTrue()) {
        d = -1;
    } else if (CallValue(self, other, fn::keyboard_check_pressed, {axis.keyPositive}).IsTrue()) {
        d = 1;
    }
    return d;
}

// A row's field: undefined past the end of its list, else the stored string.
nebula::Value Field(CInstance* self, CInstance* other, const nebula::Variable& list, double idx) {
    return nebula::CallValue(self, other, fn::ds_list_find_value, {nebula::Get(self, list), idx});
}
bool Missing(CInstance* self, CInstance* other, const nebula::Value& v) {
    using namespace nebula;
    if (CallValue(self, other, fn::is_undefined, {v}).IsTrue()) return true;
    return v.IsString() && v.Text()[0] == '\0';
}

// A name as a row shows it: past 25 characters its first 22 and "..."; then, since it is another player's
// text, every "#" drawn as itself and each carriage return or line feed as a space, so that the name stays
// on its row.
nebula::Value Shown(CInstance* self, CInstance* other, nebula::Value name) {
    using namespace nebula;
    if (Greater(CallValue(self, other, fn::string_length, {name}).Real(), kNameLimit))
        name = CallValue(self, other, fn::string_copy, {name, 1, kNameCut}) + Value("...");
    name = CallValue(self, other, fn::string_replace_all, {name, "#", "\\#"});
    name = CallValue(self, other, fn::string_replace_all, {name, "\r", " "});
    return CallValue(self, other, fn::string_replace_all, {name, "\n", " "});
}

}  // namespace

void qsl_Object_obj_highscores_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::mode, -1);
    Set(self, var::type, 1);
    Set(self, var::page, -1);
    frame.line = 4;
    Set(self, var::steam_rank, CallValue(self, other, fn::ds_list_create));
    Set(self, var::steam_name, CallValue(self, other, fn::ds_list_create));
    Set(self, var::steam_score, CallValue(self, other, fn::ds_list_create));
    frame.line = 7;
    Set(self, var::scores_get, -1);
    Set(self, var::scores_loaded, 0);
    Set(self, var::alarm, 0, kFirstRequestDelay);
    frame.line = 10;
    Set(self, var::persona_name, CallValue(self, other, fn::steam_get_persona_name));
    Set(self, var::hor_changed, 0);
    Set(self, var::ver_changed, 0);
}

void qsl_Object_obj_highscores_Destroy_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::ds_list_destroy, {Get(self, var::steam_rank)});
    Call(self, other, fn::ds_list_destroy, {Get(self, var::steam_name)});
    Call(self, other, fn::ds_list_destroy, {Get(self, var::steam_score)});
}

// Sends the download of the current view and page.
void qsl_Object_obj_highscores_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const Value board = Board(self, other);
    const double type = Real(self, var::type);
    const auto range = [&] {
        const double page = Real(self, var::page);
        return CallValue(self, other, fn::steam_download_scores,
                         {board, page * kRowsPerPage + 1, page * kRowsPerPage + kRowsPerPage});
    };
    frame.line = 6;
    if (Equal(type, 0)) {
        if (Equal(Real(self, var::page), -1)) Set(self, var::page, 0);
        Set(self, var::scores_get, range());
    } else if (Equal(type, 1)) {
        if (Equal(Real(self, var::page), -1)) {
            Set(self, var::scores_get, CallValue(self, other, fn::steam_download_scores_around_user, {board, -4, 5}));
        } else {
            Set(self, var::scores_get, range());
        }
    } else if (Equal(type, 2)) {
        if (Equal(Real(self, var::page), -1)) Set(self, var::page, 0);
        Set(self, var::scores_get, CallValue(self, other, fn::steam_download_friends_scores, {board}));
    }
}

// A store result: the answer to the outstanding download becomes the rows.
void qsl_Object_obj_highscores_Other_69(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const Value map = Get(self, var::async_load);
    const Value id = CallValue(self, other, fn::ds_map_find_value, {map, "id"});
    if (!id.IsNumber() || !Equal(id.Real(), Real(self, var::scores_get))) return;
    frame.line = 3;
    const Value json = CallValue(self, other, fn::json_decode, {CallValue(self, other, fn::ds_map_find_value, {map, "entries"})});
    if (Less(json.Real(), 0)) return;  // text that does not parse: a failed download
    frame.line = 4;
    if (CallValue(self, other, fn::ds_map_exists, {json, "default"}).IsTrue()) {
        Call(self, other, fn::ds_map_destroy, {json});
        return;
    }
    frame.line = 8;
    const Value rank = Get(self, var::steam_rank), name = Get(self, var::steam_name), score = Get(self, var::steam_score);
    for (const Value& list : {rank, name, score}) Call(self, other, fn::ds_list_clear, {list});
    frame.line = 11;
    const Value list = CallValue(self, other, fn::ds_map_find_value, {json, "entries"});
    const double n = CallValue(self, other, fn::ds_list_size, {list}).Real();
    for (int32_t i = 0; Less(i, n); ++i) {
        frame.line = 13;
        const Value e = CallValue(self, other, fn::ds_list_find_value, {list, i});
        const auto text = [&](const char* key) {
            return CallValue(self, other, fn::string, {CallValue(self, other, fn::ds_map_find_value, {e, key})});
        };
        Call(self, other, fn::ds_list_add, {rank, text("rank")});
        Call(self, other, fn::ds_list_add, {name, text("name")});
        Call(self, other, fn::ds_list_add, {score, text("score")});
    }
    frame.line = 19;
    Call(self, other, fn::ds_map_destroy, {json});
    Set(self, var::scores_loaded, 1);
    frame.line = 21;
    if (Greater(CallValue(self, other, fn::ds_list_size, {rank}).Real(), 0) && Equal(Real(self, var::type), 1)) {
        const double first = CallValue(self, other, fn::real, {CallValue(self, other, fn::ds_list_find_value, {rank, 0})}).Real();
        Set(self, var::page, CallValue(self, other, fn::floor, {first / kRowsPerPage}));
    }
}

void qsl_Object_obj_highscores_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Get(self, var::scores_loaded).IsTrue()) return;
    bool changed = false;
    frame.line = 3;
    const Axis hor{fn::scr_gamepad_axis_hor, gp_axislh, var::hor_changed, gp_padl, gp_padr, vk_left, vk_right};
    const double h = Read(self, other, hor);
    frame.line = 20;
    double type = Real(self, var::type);
    const double before = type;
    if (Equal(h, -1)) {
        if (Equal(type, 1)) {
            type = 0;
        } else if (Equal(type, 2)) {
            type = 1;
        }
    } else if (Equal(h, 1)) {
        if (Equal(type, 0)) {
            type = 1;
        } else if (Equal(type, 1)) {
            type = 2;
        }
    }
    if (!Equal(type, before)) {
        Set(self, var::type, type);
        Set(self, var::page, -1);
        changed = true;
    }
    frame.line = 36;
    const Axis ver{fn::scr_gamepad_axis_ver, gp_axislv, var::ver_changed, gp_padu, gp_padd, vk_up, vk_down};
    const double v = Read(self, other, ver);
    frame.line = 52;
    if (!Equal(v, 0) && !changed) {
        const double page = Real(self, var::page);
        const double rows = CallValue(self, other, fn::ds_list_size, {Get(self, var::steam_rank)}).Real();
        if (Equal(type, 0) || Equal(type, 1)) {
            if (Equal(v, -1) && Greater(page, 0)) {
                Set(self, var::page, page - 1);
                changed = true;
            } else if (Equal(v, 1) && Equal(rows, kRowsPerPage)) {
                Set(self, var::page, page + 1);
                changed = true;
            }
        } else if (Equal(type, 2)) {
            const double last = CallValue(self, other, fn::floor, {rows / kRowsPerPage}).Real();
            if (Equal(v, -1) && Greater(page, 0)) {
                Set(self, var::page, page - 1);
            } else if (Equal(v, 1) && Less(page, last)) {
                Set(self, var::page, page + 1);
            }
        }
    }
    frame.line = 70;
    if (changed) {
        Set(self, var::scores_get, -1);
        Set(self, var::scores_loaded, 0);
        Set(self, var::alarm, 0, 1);
    }
}

void qsl_Object_obj_highscores_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_top});
    Call(self, other, fn::draw_set_alpha, {1});
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_font, {fnt_big});
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    const double top = h * 0.25 + 96;
    frame.line = 6;
    if (!Get(self, var::scores_loaded).IsTrue()) {
        Call(self, other, fn::draw_text, {w * 0.5, top, "Loading scores..."});
        return;
    }
    frame.line = 10;
    const double type = Real(self, var::type);
    Value title, arrows;
    const auto spaces = [&](const Value& t) {
        return CallValue(self, other, fn::string_repeat, {" ", CallValue(self, other, fn::string_length, {t})});
    };
    if (Equal(type, 0)) {
        title = "Best scores";
        arrows = spaces(title) + Value("  >");
    } else if (Equal(type, 1)) {
        title = "Scores around you";
        arrows = Value("< ") + spaces(title) + Value(" >");
    } else if (Equal(type, 2)) {
        title = "Friends' scores";
        arrows = Value("<  ") + spaces(title);
    }
    frame.line = 26;
    const Value hue = GetTarget(obj_main_control, var::hue);
    Call(self, other, fn::draw_set_colour, {CallValue(self, other, fn::make_colour_hsv, {hue, 255, 255})});
    Call(self, other, fn::draw_text, {w * 0.5, top, title});
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_text, {w * 0.5, top, arrows});
    frame.line = 30;
    Call(self, other, fn::draw_text_transformed, {w * 5 / 6 + 96, h * 0.25 + 149, ">", 1, 1, 90});
    Call(self, other, fn::draw_text_transformed, {w * 5 / 6 + 96, h * 0.25 + 149 + 324, "<", 1, 1, 90});
    frame.line = 32;
    const double page = Real(self, var::page);
    const Value persona = Get(self, var::persona_name);
    for (int32_t i = 0; i < 10; ++i) {
        const double idx = Equal(type, 2) ? page * kRowsPerPage + i : i;
        const Value r = Field(self, other, var::steam_rank, idx);
        const Value nm = Field(self, other, var::steam_name, idx);
        const Value s = Field(self, other, var::steam_score, idx);
        if (Missing(self, other, r) || Missing(self, other, nm) || Missing(self, other, s)) break;
        frame.line = 38;
        const double y = h * 0.25 + 144 + 36 * i;
        if (Equal(nm, persona)) {
            Call(self, other, fn::draw_set_colour, {CallValue(self, other, fn::make_colour_hsv, {hue, 255, 255})});
        } else {
            Call(self, other, fn::draw_set_colour, {c_white});
        }
        frame.line = 43;
        Call(self, other, fn::draw_set_halign, {fa_right});
        Call(self, other, fn::draw_text, {w / 6, y, r});
        frame.line = 45;
        Call(self, other, fn::draw_set_halign, {fa_left});
        Call(self, other, fn::draw_text, {w / 6 + 32, y, Shown(self, other, nm)});
        frame.line = 48;
        Call(self, other, fn::draw_set_halign, {fa_right});
        Call(self, other, fn::draw_text, {w * 5 / 6 + 48, y, s});
    }
}
