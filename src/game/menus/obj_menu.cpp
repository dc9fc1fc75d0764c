// The main menu obj_menu: the rocking game logo over seven items, the cursor in global.selected (kept across
// visits, so the menu opens on the item chosen last), and a confirmation box for "Save & Quit" whose "Yes"
// ends the game (the main controller saves at game end). Everything is drawn at global.main_alpha, which the
// main controller eases toward 1 in this room.
//
// Instance variables: items (the texts), n_items (7), size (each item's drawing scale, easing a quarter of
// the way a step toward 3 for the highlighted one and 1 for the others), warning (1 while the box is open),
// warning_alpha (the box's opacity, easing toward warning), warning_select (-1 "Yes", 1 "No"; kept when the
// box opens again), size_yes and size_no (the answers' scales, toward 2 for the highlighted one), and the
// built-in image_speed 0.3 whose image_index is the logo's frame.
#include <iterator>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(game_end);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_hor);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(warning);
NEBULA_VARIABLE(warning_alpha);
NEBULA_VARIABLE(warning_select);
NEBULA_VARIABLE(size_yes);
NEBULA_VARIABLE(size_no);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(main_alpha);

namespace {

constexpr double kQuitItem = 6;
// The rooms of items 0-5; item 6 opens the box.
constexpr int32_t kTargets[] = {nebula::rm_mode_select, nebula::rm_settings, nebula::rm_highscores,
                                nebula::rm_statistics,  nebula::rm_extras,   nebula::rm_credits};

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }

// value eased a quarter of the way toward target.
double Ease(double value, double target) { return value + (target - value) * 0.25; }

}  // namespace

void qsl_Object_obj_menu_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::items,
        Array({"Play", "Settings", "Leaderboards", "Statistics", "Extras", "Credits", "Save & Quit"}));
    Set(self, var::n_items, 7);
    frame.line = 9;
    for (int i = 6; i >= 0; --i) Set(self, var::size, i, 1);
    frame.line = 10;
    Set(self, var::warning, 0);
    Set(self, var::warning_alpha, 0);
    Set(self, var::warning_select, 1);
    Set(self, var::size_yes, 1);
    Set(self, var::size_no, 1);
    Set(self, var::image_speed, 0.3);
    frame.line = 16;
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_menu_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double n = Real(self, var::n_items);
    for (int32_t i = 0; Less(i, n); ++i) {
        const double s = Get(self, var::size, i).Real();
        if (Equal(i, GetGlobal(var::selected).Real())) {
            Set(self, var::size, i, Less(s, 3) ? Ease(s, 3) : 3);
        } else {
            Set(self, var::size, i, Greater(s, 1) ? Ease(s, 1) : 1);
        }
    }
    frame.line = 8;
    const double warningAlpha = Real(self, var::warning_alpha);
    Set(self, var::warning_alpha, warningAlpha + (Real(self, var::warning) - warningAlpha) / 4);
    frame.line = 9;
    const bool yes = Equal(Real(self, var::warning_select), -1);
    Set(self, var::size_yes, Ease(Real(self, var::size_yes), yes ? 2 : 1));
    Set(self, var::size_no, Ease(Real(self, var::size_no), yes ? 1 : 2));

    frame.line = 15;
    if (Equal(Real(self, var::warning), 1)) {
        if (!Equal(CallValue(self, other, fn::scr_menu_hor).Real(), 0))
            Set(self, var::warning_select, -Real(self, var::warning_select));
        frame.line = 17;
        if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
            const double answer = Real(self, var::warning_select);
            if (Equal(answer, -1)) {
                Call(self, other, fn::game_end);
            } else if (Equal(answer, 1)) {
                Set(self, var::warning, 0);
            }
        }
        return;
    }
    frame.line = 24;
    const double v = CallValue(self, other, fn::scr_menu_ver).Real();
    if (!Equal(v, 0)) {
        double selected = GetGlobal(var::selected).Real() + v;
        if (Less(selected, 0)) {
            selected = n - 1;
        } else if (Greater(selected, n - 1)) {
            selected = 0;
        }
        SetGlobal(var::selected, selected);
    }
    frame.line = 31;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) SetGlobal(var::selected, n - 1);
    frame.line = 32;
    if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
        const double selected = GetGlobal(var::selected).Real();
        if (Equal(selected, kQuitItem)) {
            Set(self, var::warning, 1);
            return;
        }
        for (int32_t i = 0; i < static_cast<int32_t>(std::size(kTargets)); ++i) {
            if (Equal(selected, i)) Call(self, other, fn::room_goto, {kTargets[i]});
        }
    }
}

void qsl_Object_obj_menu_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double cx = Real(self, var::room_width) * 0.5, cy = Real(self, var::room_height) * 0.5;
    const double h = Real(self, var::room_height);
    const Value alpha = GetGlobal(var::main_alpha);
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_alpha, {alpha});
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_font, {fnt_big});
    frame.line = 7;
    Call(self, other, fn::draw_sprite_ext,
         {spr_logo_game, Get(self, var::image_index), cx, cy - 224, 1, 1, 0, c_white, alpha});
    frame.line = 8;
    Call(self, other, fn::draw_set_font, {fnt_normal});
    const Value items = Get(self, var::items);
    const double n = Real(self, var::n_items);
    for (int32_t i = 0; Less(i, n); ++i) {
        Call(self, other, fn::draw_set_colour, {c_white});
        const Value s = Get(self, var::size, i);
        Call(self, other, fn::draw_text_transformed, {cx, cy - 96 + 48 * i, items.At(i), s, s, 0});
    }
    frame.line = 13;
    Call(self, other, fn::draw_set_alpha, {Get(self, var::warning_alpha)});
    Call(self, other, fn::draw_text_transformed, {cx, h - 128, "Are you sure you want to exit the game?", 1, 1, 0});
    const Value yes = Get(self, var::size_yes), no = Get(self, var::size_no);
    Call(self, other, fn::draw_text_transformed, {cx - 128, h - 96, "Yes", yes, yes, 0});
    Call(self, other, fn::draw_text_transformed, {cx + 128, h - 96, "No", no, no, 0});
    frame.line = 18;
    Call(self, other, fn::draw_set_alpha, {1});
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
}
