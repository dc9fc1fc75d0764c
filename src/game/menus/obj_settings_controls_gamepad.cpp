// The gamepad controls obj_settings_controls_gamepad, stacked on the settings menu: "Back", the stick that
// moves the ship (left and right on its row, without wrapping), and the buttons of shooting and pausing.
// Confirm on a button's row starts a capture from the next step, which scans the ten bindable buttons of
// the active pad (gamepad_id) in their list order: a button neither action has is taken, the row's own
// button ends the capture unchanged, the other action's is refused with snd_noselect and the scan goes on;
// the first button that ends the capture ends the scan. The d-pad and the stick clicks are not in the list.
// The keyboard does not end a capture; a pad that is gone does (gamepad_id -1, as the main controller sets
// it when the active pad is lost, or a pad no longer connected), the binding staying as it was, so that the
// screen never waits for a pad that cannot answer. Leaving writes the three entries into the controls map
// and saves the settings and bindings.
//
// Instance variables: items, n_items (4), selected, size (each row's scale, as on the keyboard screen),
// gp_move (0 left stick, 1 right stick), buttons (shoot's and pause's button), button_change (-1 browsing,
// else the index into buttons that waits for a button).
#include <iterator>

#include "game/NebulaCode.h"
#include "game/menus/menu_list.h"

NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(ds_map_replace);
NEBULA_FUNCTION(gamepad_button_check_pressed);
NEBULA_FUNCTION(gamepad_is_connected);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_hor);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(scr_array_find);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(sprite_get_width);
NEBULA_FUNCTION(sprite_get_height);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(gp_move);
NEBULA_VARIABLE(buttons);
NEBULA_VARIABLE(button_change);

namespace {

// The bindable buttons in the order a capture scans them, each with its picture.
struct Bindable {
    double button;
    int32_t sprite;
    int32_t image;
};
constexpr Bindable kValidButtons[] = {
    {nebula::gp_face1, nebula::spr_gamepad_face1, 0},     {nebula::gp_face2, nebula::spr_gamepad_face2, 0},
    {nebula::gp_face3, nebula::spr_gamepad_face3, 0},     {nebula::gp_face4, nebula::spr_gamepad_face4, 0},
    {nebula::gp_shoulderl, nebula::spr_gamepad_shoulder, 0}, {nebula::gp_shoulderlb, nebula::spr_gamepad_trigger, 0},
    {nebula::gp_shoulderr, nebula::spr_gamepad_shoulder, 1}, {nebula::gp_shoulderrb, nebula::spr_gamepad_trigger, 1},
    {nebula::gp_select, nebula::spr_gamepad_select, 0},   {nebula::gp_start, nebula::spr_gamepad_start, 0},
};
constexpr double kNoSelect = 8;  // scr_sound_play's row of snd_noselect

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }

// The picture of a bound button; null for a value that is none of the ten.
const Bindable* PictureOf(const nebula::Value& button) {
    for (const Bindable& b : kValidButtons) {
        if (nebula::Equal(button, nebula::Value(b.button))) return &b;
    }
    return nullptr;
}

// One step of the capture of buttons[change] on the active pad.
void Capture(CInstance* self, CInstance* other, int32_t change) {
    using namespace nebula;
    const Value pad = GetGlobal(var::gamepad_id);
    if (Equal(pad.Real(), -1) || !CallValue(self, other, fn::gamepad_is_connected, {pad}).IsTrue()) {
        Set(self, var::button_change, -1);  // no pad can answer: the binding stays
        return;
    }
    for (const Bindable& b : kValidButtons) {
        if (!CallValue(self, other, fn::gamepad_button_check_pressed, {pad, b.button}).IsTrue()) continue;
        if (Equal(CallValue(self, other, fn::scr_array_find, {Get(self, var::buttons), 2, b.button}).Real(), -1)) {
            Set(self, var::buttons, change, b.button);
            Set(self, var::button_change, -1);
            return;
        }
        if (Equal(Get(self, var::buttons, change), Value(b.button))) {
            Set(self, var::button_change, -1);
            return;
        }
        Call(self, other, fn::scr_sound_play, {kNoSelect});
    }
}

}  // namespace

void qsl_Object_obj_settings_controls_gamepad_Create_0(CInstance* self, CInstance* other, RValue&, int32_t,
                                                       RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::items, Array({"Back", "Move", "Shoot", "Pause"}));
    Set(self, var::n_items, 4);
    Set(self, var::selected, 0);
    frame.line = 4;
    for (int32_t i = 3; i >= 0; --i) Set(self, var::size, i, 1);
    frame.line = 6;
    const Value controls = GetGlobal(var::controls);
    Set(self, var::gp_move, CallValue(self, other, fn::ds_map_find_value, {controls, "gp_move"}));
    Set(self, var::buttons, 0, CallValue(self, other, fn::ds_map_find_value, {controls, "gp_shoot"}));
    Set(self, var::buttons, 1, CallValue(self, other, fn::ds_map_find_value, {controls, "gp_pause"}));
    frame.line = 9;
    Set(self, var::button_change, -1);
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_settings_controls_gamepad_Step_0(CInstance* self, CInstance* other, RValue&, int32_t,
                                                     RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double n = Real(self, var::n_items);
    frame.line = 1;
    menus::EaseItemSizes(self, var::size, n, Real(self, var::selected), 2);
    frame.line = 9;
    const double change = Real(self, var::button_change);
    if (!Equal(change, -1)) {
        Capture(self, other, Index(change));
        return;
    }
    frame.line = 25;
    const double v = CallValue(self, other, fn::scr_menu_ver).Real();
    if (!Equal(v, 0)) Set(self, var::selected, menus::Wrapped(Real(self, var::selected) + v, n));
    frame.line = 31;
    bool back = CallValue(self, other, fn::scr_menu_back).IsTrue();
    frame.line = 32;
    if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
        const double selected = Real(self, var::selected);
        if (Equal(selected, 0)) {
            back = true;
        } else if (Equal(selected, 2) || Equal(selected, 3)) {
            Set(self, var::button_change, selected - 2);
        }
    }
    frame.line = 40;
    if (Equal(Real(self, var::selected), 1)) {
        const double h = CallValue(self, other, fn::scr_menu_hor).Real();
        const double move = Real(self, var::gp_move);
        if (Equal(move, 0) && Equal(h, 1)) {
            Set(self, var::gp_move, 1);
        } else if (Equal(move, 1) && Equal(h, -1)) {
            Set(self, var::gp_move, 0);
        }
    }
    frame.line = 47;
    if (back) {
        const Value controls = GetGlobal(var::controls);
        Call(self, other, fn::ds_map_replace, {controls, "gp_move", Get(self, var::gp_move)});
        Call(self, other, fn::ds_map_replace, {controls, "gp_shoot", Get(self, var::buttons, 0)});
        Call(self, other, fn::ds_map_replace, {controls, "gp_pause", Get(self, var::buttons, 1)});
        menus::LeaveSettingsScreen(self, other);
    }
}

void qsl_Object_obj_settings_controls_gamepad_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t,
                                                     RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double cx = Real(self, var::room_width) * 0.5, cy = Real(self, var::room_height) * 0.5;
    menus::DrawScreenHeading(frame, self, other, cx, cy, "Gamepad Controls");
    const Value items = Get(self, var::items);
    const double selected = Real(self, var::selected), change = Real(self, var::button_change);
    const double move = Real(self, var::gp_move);
    for (int32_t i = 0; i < 4; ++i) {
        frame.line = 10;
        const double y = cy - 96 + 56 * i;
        const double s = Get(self, var::size, i).Real();
        if (i == 0) {
            Call(self, other, fn::draw_text_transformed, {cx, y, items.At(0), s, s, 0});
        } else if (i == 1) {
            const bool here = Equal(selected, 1);
            Call(self, other, fn::draw_set_halign, {fa_right});
            Call(self, other, fn::draw_text_transformed,
                 {cx - 8, y, Value(here && Equal(move, 1) ? "< " : "") + items.At(1) + ":", s, s, 0});
            Call(self, other, fn::draw_set_halign, {fa_center});
            Call(self, other, fn::draw_sprite_ext, {spr_gamepad_stick, move, cx + 8, y - 16 * s, s, s, 0, c_white, 1});
            if (here && Equal(move, 0)) {
                const double w = CallValue(self, other, fn::sprite_get_width, {spr_gamepad_stick}).Real();
                Call(self, other, fn::draw_set_halign, {fa_left});
                Call(self, other, fn::draw_text_transformed, {cx + 8 + w * s, y, " >", s, s, 0});
                Call(self, other, fn::draw_set_halign, {fa_center});
            }
        } else if (Equal(selected, i) && !Equal(change, -1) && Equal(change, i - 2)) {
            Call(self, other, fn::draw_text_transformed, {cx, y, "<Press a button>", s, s, 0});
        } else {
            Call(self, other, fn::draw_set_halign, {fa_right});
            Call(self, other, fn::draw_text_transformed, {cx - 8, y, items.At(i) + ":", s, s, 0});
            Call(self, other, fn::draw_set_halign, {fa_center});
            if (const Bindable* b = PictureOf(Get(self, var::buttons, i - 2))) {
                const double h = CallValue(self, other, fn::sprite_get_height, {b->sprite}).Real();
                Call(self, other, fn::draw_sprite_ext, {b->sprite, b->image, cx + 8, y - h * 0.5 * s, s, s, 0, c_white, 1});
            }
        }
    }
}
