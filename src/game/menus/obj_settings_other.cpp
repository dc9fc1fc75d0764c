// The other settings obj_settings_other, stacked on the settings menu: "Back", auto-fire, the pad's
// vibration (listed while a pad is the active input at creation) and the lighting device's support (listed
// while obj_alienfx exists at creation), each switched by confirm; left and right do nothing. The list is
// built once, and the actions and the drawing follow the list as built (gamepad_option, as the settings menu
// keeps it), so a pad found or lost while the screen is open changes neither what a line shows nor what it
// switches.
//
// Instance variables: items, n_items (2 to 4), gamepad_option (1 when the vibration line is item 2),
// selected, size (each item's scale, a quarter of the way a step toward 2 for the highlighted one and 1 for
// the others).
#include "game/NebulaCode.h"
#include "game/menus/menu_list.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_setting_on_off);
NEBULA_FUNCTION(scr_alienfx_setting_change);
NEBULA_FUNCTION(scr_alienfx_setting_draw);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(autofire);
NEBULA_VARIABLE(vibration);
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(gamepad_option);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);

namespace {

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }

void Toggle(const nebula::Variable& global) { nebula::SetGlobal(global, nebula::GetGlobal(global).IsTrue() ? 0 : 1); }

nebula::Value OnOff(CInstance* self, CInstance* other, const nebula::Variable& setting) {
    return nebula::CallValue(self, other, fn::scr_setting_on_off, {nebula::GetGlobal(setting)});
}

}  // namespace

void qsl_Object_obj_settings_other_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::items, Array({"Back", "Auto-fire -"}));
    double n = 2;
    Set(self, var::gamepad_option, 0);
    frame.line = 3;
    if (GetGlobal(var::gamepad_mode).IsTrue()) {
        Set(self, var::items, n, "Controller vibration -");
        n += 1;
        Set(self, var::gamepad_option, 1);
    }
    frame.line = 7;
    if (CallValue(self, other, fn::instance_exists, {obj_alienfx}).IsTrue()) {
        Set(self, var::items, n, "Alienware AlienFX -");
        n += 1;
    }
    Set(self, var::n_items, n);
    frame.line = 11;
    for (int32_t i = Index(n) - 1; i >= 0; --i) Set(self, var::size, i, 1);
    Set(self, var::selected, 0);
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_settings_other_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double n = Real(self, var::n_items);
    frame.line = 1;
    menus::EaseItemSizes(self, var::size, n, Real(self, var::selected), 2);
    frame.line = 9;
    const double v = CallValue(self, other, fn::scr_menu_ver).Real();
    if (!Equal(v, 0)) Set(self, var::selected, menus::Wrapped(Real(self, var::selected) + v, n));
    frame.line = 15;
    if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
        // The cursor stays within the list, so item 2 without the vibration line, and item 3, are the
        // lighting line.
        switch (Index(Real(self, var::selected))) {
            case 0:
                menus::LeaveSettingsScreen(self, other);
                break;
            case 1:
                Toggle(var::autofire);
                break;
            case 2:
                if (Get(self, var::gamepad_option).IsTrue()) {
                    Toggle(var::vibration);
                } else {
                    Call(self, other, fn::scr_alienfx_setting_change);
                }
                break;
            case 3:
                Call(self, other, fn::scr_alienfx_setting_change);
                break;
            default:
                break;
        }
    }
    frame.line = 30;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) menus::LeaveSettingsScreen(self, other);
}

void qsl_Object_obj_settings_other_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double cx = Real(self, var::room_width) / 2, cy = Real(self, var::room_height) / 2;
    menus::DrawScreenHeading(frame, self, other, cx, cy, "Other settings");
    const Value items = Get(self, var::items);
    const double n = Real(self, var::n_items);
    const bool vibrationLine = Get(self, var::gamepad_option).IsTrue();
    for (int32_t i = 0; Less(i, n); ++i) {
        frame.line = 10 + i;
        const Value s = Get(self, var::size, i);
        if (i >= 3 || (i == 2 && !vibrationLine)) {
            Call(self, other, fn::scr_alienfx_setting_draw, {i});
            continue;
        }
        Value text = items.At(i);
        if (i == 1) text = text + " " + OnOff(self, other, var::autofire);
        if (i == 2) text = text + " " + OnOff(self, other, var::vibration);
        Call(self, other, fn::draw_text_transformed, {cx, cy - 96 + 48 * i, text, s, s, 0});
    }
    frame.line = 20;
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
}
