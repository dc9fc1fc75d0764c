// The level selection obj_level_select: 32 rows, "Back", "Tutorial" and "Level 1" to "Level 30", with the
// cursor in global.level_selected (the row number, 1-32). Level n > 1 is locked, drawn red and refused with
// snd_noselect, until level n - 1 is completed; the boss levels (multiples of 5) are drawn in the title's
// cycling colour. Choosing a playable row sets global.level (0 for the tutorial) and starts level play. The
// room's view 0 follows the cursor, 48 pixels a row, a sixteenth of the remaining way a step.
//
// Instance variables: size (each row's drawing scale by row number 1-32, a quarter of the way a step toward
// 2 for the highlighted row and 1 for the others).
#include <string>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(string);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(view_yview);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(level_selected);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(level);

namespace {

constexpr int kRows = 32;
constexpr double kRowHeight = 48;   // pixels of view scroll per row
constexpr double kScroll = 0.0625;  // of the remaining way, a step
constexpr double kRefusal = 8;      // scr_sound_play's snd_noselect

double Global(const nebula::Variable& var) { return nebula::GetGlobal(var).Real(); }

// Level n's lock: every level after the first waits for the one before it.
bool Locked(double n) { return nebula::Greater(n, 1) && !nebula::GetGlobal(var::level_completed, n - 1).IsTrue(); }

void Play(CInstance* self, CInstance* other, double n) {
    nebula::SetGlobal(var::level, n);
    nebula::Call(self, other, fn::room_goto, {nebula::rm_level_mode});
}

}  // namespace

void qsl_Object_obj_level_select_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (int r = kRows; r >= 1; --r) Set(self, var::size, r, 1);
    frame.line = 3;
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_level_select_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (int r = 1; r <= kRows; ++r) {
        const double s = Get(self, var::size, r).Real();
        if (Equal(r, Global(var::level_selected))) {
            Set(self, var::size, r, Less(s, 2) ? s + (2 - s) * 0.25 : 2);
        } else {
            Set(self, var::size, r, Greater(s, 1) ? s + (1 - s) * 0.25 : 1);
        }
    }
    frame.line = 9;
    const double view = Get(self, var::view_yview, 0).Real();
    Set(self, var::view_yview, 0, view + ((Global(var::level_selected) - 1) * kRowHeight - view) * kScroll);
    frame.line = 10;
    const double v = CallValue(self, other, fn::scr_menu_ver).Real();
    if (!Equal(v, 0)) {
        double row = Global(var::level_selected) + v;
        if (Less(row, 1)) {
            row = kRows;
        } else if (Greater(row, kRows)) {
            row = 1;
        }
        SetGlobal(var::level_selected, row);
    }
    frame.line = 16;
    if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
        const double row = Global(var::level_selected);
        if (Equal(row, 1)) {
            Call(self, other, fn::room_goto, {rm_mode_select});
        } else if (Equal(row, 2) || Equal(row, 3)) {
            Play(self, other, row - 2);
        } else if (Locked(row - 2)) {
            Call(self, other, fn::scr_sound_play, {kRefusal});
        } else {
            Play(self, other, row - 2);
        }
    }
    frame.line = 27;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) Call(self, other, fn::room_goto, {rm_mode_select});
}

void qsl_Object_obj_level_select_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double cx = Get(self, var::room_width).Real() * 0.5;
    Call(self, other, fn::draw_set_alpha, {1});
    const Value title = CallValue(self, other, fn::make_colour_hsv, {GetTarget(obj_main_control, var::hue), 255, 255});
    Call(self, other, fn::draw_set_colour, {title});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_font, {fnt_big});
    Call(self, other, fn::draw_text_transformed, {cx, 128, "Level Mode", 2.5, 2.5, 0});

    frame.line = 8;
    const double xl = cx - 24, xr = cx + 24;
    Call(self, other, fn::draw_set_font, {fnt_normal});
    Call(self, other, fn::draw_set_colour, {c_white});
    for (int r = 1; r <= kRows; ++r) {
        frame.line = 11;
        const Value s = Get(self, var::size, r);
        if (r == 1 || r == 2) {
            Call(self, other, fn::draw_set_colour, {c_white});
            Call(self, other, fn::draw_set_halign, {fa_center});
            Call(self, other, fn::draw_text_transformed,
                 {cx, r == 1 ? 288 : 352, r == 1 ? "Back" : "Tutorial", s, s, 0});
            continue;
        }
        frame.line = 17;
        const double n = r - 2, y = (r - 1) * kRowHeight + 336;
        // The hue's colour is fetched afresh for each boss row, as the title's was.
        Value colour = c_white;
        if (Locked(n)) {
            colour = c_red;
        } else if (r % 5 == 2) {
            colour = CallValue(self, other, fn::make_colour_hsv, {GetTarget(obj_main_control, var::hue), 255, 255});
        }
        Call(self, other, fn::draw_set_colour, {colour});
        Call(self, other, fn::draw_set_halign, {fa_right});
        Call(self, other, fn::draw_text_transformed,
             {xl, y, Value("Level ") + CallValue(self, other, fn::string, {n}), s, s, 0});
        frame.line = 26;
        if (GetGlobal(var::level_completed, n).IsTrue()) {
            Call(self, other, fn::draw_set_colour, {c_white});
            Call(self, other, fn::draw_set_halign, {fa_left});
            Call(self, other, fn::draw_text_transformed, {xr, y, "Completed", s, s, 0});
        }
    }
    frame.line = 32;
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
}
