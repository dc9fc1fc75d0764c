// The hardcore level selection obj_hardcore_select: 11 rows, "Back" and "Hardcore 1" to "Hardcore 10", with
// the cursor in global.hardcore_selected (the row number, 1-11). Every level can be chosen: a row sets
// global.hardcore to its level and starts hardcore play. The boss levels 5 and 10 are drawn in the title's
// cycling colour. The room's view 0 follows the cursor, 48 pixels a row, a sixteenth of the way a step.
//
// Instance variables: size (each row's drawing scale by row number 1-11, a quarter of the way a step toward
// 2 for the highlighted row and 1 for the others).
#include "game/NebulaCode.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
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
NEBULA_VARIABLE(hardcore_selected);
NEBULA_VARIABLE(hardcore);

namespace {

constexpr int kRows = 11;
constexpr double kRowHeight = 48;   // pixels of view scroll per row
constexpr double kScroll = 0.0625;  // of the remaining way, a step

double Global(const nebula::Variable& var) { return nebula::GetGlobal(var).Real(); }

}  // namespace

void qsl_Object_obj_hardcore_select_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (int r = kRows; r >= 1; --r) Set(self, var::size, r, 1);
    frame.line = 3;
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_hardcore_select_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (int r = 1; r <= kRows; ++r) {
        const double s = Get(self, var::size, r).Real();
        if (Equal(r, Global(var::hardcore_selected))) {
            Set(self, var::size, r, Less(s, 2) ? s + (2 - s) * 0.25 : 2);
        } else {
            Set(self, var::size, r, Greater(s, 1) ? s + (1 - s) * 0.25 : 1);
        }
    }
    frame.line = 9;
    const double view = Get(self, var::view_yview, 0).Real();
    Set(self, var::view_yview, 0, view + ((Global(var::hardcore_selected) - 1) * kRowHeight - view) * kScroll);
    frame.line = 10;
    const double v = CallValue(self, other, fn::scr_menu_ver).Real();
    if (!Equal(v, 0)) {
        double row = Global(var::hardcore_selected) + v;
        if (Less(row, 1)) {
            row = kRows;
        } else if (Greater(row, kRows)) {
            row = 1;
        }
        SetGlobal(var::hardcore_selected, row);
    }
    frame.line = 16;
    if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
        const double row = Global(var::hardcore_selected);
        if (Equal(row, 1)) {
            Call(self, other, fn::room_goto, {rm_mode_select});
        } else {
            SetGlobal(var::hardcore, row - 1);
            Call(self, other, fn::room_goto, {rm_hardcore_mode});
        }
    }
    frame.line = 23;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) Call(self, other, fn::room_goto, {rm_mode_select});
}

void qsl_Object_obj_hardcore_select_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double cx = Get(self, var::room_width).Real() * 0.5;
    Call(self, other, fn::draw_set_alpha, {1});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_halign, {fa_center});
    const auto hueColour = [&] {
        return CallValue(self, other, fn::make_colour_hsv, {GetTarget(obj_main_control, var::hue), 255, 255});
    };
    Call(self, other, fn::draw_set_colour, {hueColour()});
    Call(self, other, fn::draw_set_font, {fnt_big});
    Call(self, other, fn::draw_text_transformed, {cx, 128, "Hardcore Mode", 2.5, 2.5, 0});

    frame.line = 8;
    Call(self, other, fn::draw_set_font, {fnt_normal});
    for (int r = 1; r <= kRows; ++r) {
        frame.line = 10;
        Call(self, other, fn::draw_set_colour, {c_white});
        const Value s = Get(self, var::size, r);
        if (r == 1) {
            Call(self, other, fn::draw_text_transformed, {cx, 288, "Back", s, s, 0});
            continue;
        }
        frame.line = 14;
        const double n = r - 1;
        if (r == 6 || r == 11) Call(self, other, fn::draw_set_colour, {hueColour()});
        Call(self, other, fn::draw_text_transformed,
             {cx, (r - 1) * kRowHeight + 336, Value("Hardcore ") + CallValue(self, other, fn::string, {n}), s, s, 0});
    }
    frame.line = 19;
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
}
