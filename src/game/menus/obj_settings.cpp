// The settings menu obj_settings: the hub of the settings screens, in rm_settings (reached from the main
// menu) or over a paused game (created by the pause menu, which deactivated itself). The item list is built
// at creation: "Gamepad controls" only when a pad was the active input then, "Reset progress" only in
// rm_settings. A screen opened from here is stacked on the menu, which deactivates itself until the screen
// reactivates it. Leaving saves everything and goes to rm_menu from rm_settings; over a pause it saves the
// settings and bindings only, reactivates the pause menu and destroys itself. The back control leaves in
// every step, also while the reset confirmation is open.
//
// Instance variables: items, n_items (5 to 7), gamepad_option (1 when "Gamepad controls" is in the list),
// selected (the cursor; the global of that name is the main menu's), size (each item's scale, a quarter of
// the way a step toward 2 for the highlighted one and 1 for the others), warning (1 while the reset question
// is open), warning_alpha (its opacity, easing toward warning), warning_select (1 "No", -1 "Yes"), size_yes
// and size_no (the answers' scales, toward 2 for the highlighted one, not clamped).
#include "game/NebulaCode.h"
#include "game/menus/menu_list.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(instance_create);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(instance_activate_object);
NEBULA_FUNCTION(instance_deactivate_object);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_hor);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(scr_data_save);
NEBULA_FUNCTION(scr_stats_set);
NEBULA_FUNCTION(scr_achievement_unlock);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(id);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(gamepad_option);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(warning);
NEBULA_VARIABLE(warning_alpha);
NEBULA_VARIABLE(warning_select);
NEBULA_VARIABLE(size_yes);
NEBULA_VARIABLE(size_no);

namespace {

// The screens of items 1 to 5, in list order.
constexpr int32_t kScreens[] = {nebula::obj_settings_audio, nebula::obj_settings_screen, nebula::obj_settings_other,
                                nebula::obj_settings_controls_keyboard, nebula::obj_settings_controls_gamepad};

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }

bool InSettingsRoom(CInstance* self) { return nebula::Equal(Real(self, var::room), nebula::rm_settings); }

void Leave(CInstance* self, CInstance* other) {
    using namespace nebula;
    if (InSettingsRoom(self)) {
        Call(self, other, fn::scr_data_save);
        Call(self, other, fn::room_goto, {rm_menu});
    } else {
        Call(self, other, fn::scr_data_save, {1});
        Call(self, other, fn::instance_activate_object, {obj_pause});
        Call(self, other, fn::instance_destroy);
    }
}

// The screen of item (1 to 5) stacked on the menu: the item's scale starts again from 1, the menu sleeps.
void Open(CInstance* self, CInstance* other, int32_t item) {
    using namespace nebula;
    Call(self, other, fn::instance_create, {0, 0, kScreens[item - 1]});
    Set(self, var::size, item, 1);
    Call(self, other, fn::instance_deactivate_object, {Get(self, var::id)});
}

// The progress reset ("Yes"): written to the file by the next full save.
void ResetProgress(CInstance* self, CInstance* other) {
    using namespace nebula;
    Call(self, other, fn::scr_achievement_unlock, {"ach_reset"});
    Call(self, other, fn::scr_stats_set);
    if (!CallValue(self, other, fn::instance_exists, {obj_load_scores}).IsTrue())
        Call(self, other, fn::instance_create, {0, 0, obj_load_scores});
    Call(self, other, fn::room_goto, {rm_menu});
}

}  // namespace

void qsl_Object_obj_settings_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::items,
        Array({"Back", "Audio settings", "Screen settings", "Other settings", "Keyboard controls"}));
    double n = 5;
    Set(self, var::gamepad_option, 0);
    frame.line = 4;
    if (GetGlobal(var::gamepad_mode).IsTrue()) {
        Set(self, var::items, n, "Gamepad controls");
        n += 1;
        Set(self, var::gamepad_option, 1);
    }
    frame.line = 9;
    if (InSettingsRoom(self)) {
        Set(self, var::items, n, "Reset progress");
        n += 1;
    }
    Set(self, var::n_items, n);
    frame.line = 13;
    Set(self, var::selected, 0);
    for (int32_t i = Index(n) - 1; i >= 0; --i) Set(self, var::size, i, 1);
    Set(self, var::warning, 0);
    Set(self, var::warning_alpha, 0);
    Set(self, var::warning_select, 1);
    Set(self, var::size_yes, 1);
    Set(self, var::size_no, 1);
    frame.line = 20;
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_settings_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double n = Real(self, var::n_items);
    frame.line = 1;
    if (Get(self, var::warning).IsTrue()) {
        if (!Equal(CallValue(self, other, fn::scr_menu_hor).Real(), 0))
            Set(self, var::warning_select, -Real(self, var::warning_select));
        frame.line = 4;
        if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
            const int32_t answer = Index(Real(self, var::warning_select));
            if (answer == 1) {
                Set(self, var::warning, 0);
            } else if (answer == -1) {
                ResetProgress(self, other);
            }
        }
    } else {
        frame.line = 12;
        const double v = CallValue(self, other, fn::scr_menu_ver).Real();
        if (!Equal(v, 0)) Set(self, var::selected, menus::Wrapped(Real(self, var::selected) + v, n));
        frame.line = 18;
        if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
            const int32_t item = Index(Real(self, var::selected));
            if (item == 0) {
                Leave(self, other);
            } else if (item >= 1 && item <= 4) {
                Open(self, other, item);
            } else if (item == 5 && Get(self, var::gamepad_option).IsTrue()) {
                Open(self, other, item);
            } else if (item == 5 || item == 6) {
                Set(self, var::warning, 1);
            }
        }
    }
    frame.line = 30;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) Leave(self, other);
    frame.line = 32;
    menus::EaseItemSizes(self, var::size, n, Real(self, var::selected), 2);
    frame.line = 40;
    const double warningAlpha = Real(self, var::warning_alpha);
    Set(self, var::warning_alpha, warningAlpha + (Real(self, var::warning) - warningAlpha) / 4);
    frame.line = 41;
    const bool yes = Equal(Real(self, var::warning_select), -1);
    Set(self, var::size_yes, menus::Ease(Real(self, var::size_yes), yes ? 2 : 1));
    Set(self, var::size_no, menus::Ease(Real(self, var::size_no), yes ? 1 : 2));
}

void qsl_Object_obj_settings_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double cx = Real(self, var::room_width) / 2, h = Real(self, var::room_height), cy = h / 2;
    menus::DrawScreenHeading(frame, self, other, cx, cy, "Settings");
    const Value items = Get(self, var::items);
    const double n = Real(self, var::n_items);
    for (int32_t i = 0; Less(i, n); ++i) {
        Call(self, other, fn::draw_set_colour, {c_white});
        const Value s = Get(self, var::size, i);
        Call(self, other, fn::draw_text_transformed, {cx, cy - 96 + 48 * i, items.At(i), s, s, 0});
    }
    frame.line = 12;
    Call(self, other, fn::draw_set_alpha, {Get(self, var::warning_alpha)});
    Call(self, other, fn::draw_text_transformed, {cx, h - 128, "Are you sure you want reset your progress?", 1, 1, 0});
    const Value yes = Get(self, var::size_yes), no = Get(self, var::size_no);
    Call(self, other, fn::draw_text_transformed, {cx - 128, h - 64, "Yes", yes, yes, 0});
    Call(self, other, fn::draw_text_transformed, {cx + 128, h - 64, "No", no, no, 0});
    frame.line = 16;
    Call(self, other, fn::draw_set_alpha, {1});
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
}
