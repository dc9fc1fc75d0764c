// The keyboard controls obj_settings_controls_keyboard, stacked on the settings menu: "Back" and the six
// keyboard actions (move left, right, up, down, shoot, pause). Confirm on an action's row starts a capture
// from the next step: the first key pressed then is taken when it may be bound and no action has it, ends
// the capture unchanged when it is the row's own key, and is refused with snd_noselect otherwise, the
// capture going on. While a capture is under way no menu control is read, so Escape, "Z" and the arrows are
// keys like any other. The bindings are a working copy read at creation; leaving writes them into the
// controls map and saves the settings and bindings.
//
// A Shift or Control key goes down as the generic key and then as its left or right one (160 to 163), and
// keyboard_key holds the last: the capture takes those as vk_shift and vk_control, the codes that may be
// bound and that the ship's keyboard_check reads while either side is held.
//
// Instance variables: items, n_items (7), selected, size (each row's scale, a quarter of the way a step
// toward 2 for the highlighted one and 1 for the others), keys (the six key codes, keys[i - 1] on row i),
// key_change (-1 browsing, else the index into keys that waits for a key).
#include <iterator>

#include "game/NebulaCode.h"
#include "game/menus/menu_list.h"

NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(ds_map_replace);
NEBULA_FUNCTION(keyboard_check_pressed);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(scr_key_is_valid);
NEBULA_FUNCTION(scr_key_name);
NEBULA_FUNCTION(scr_array_find);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(keyboard_key);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(keys);
NEBULA_VARIABLE(key_change);

namespace {

// The controls map's keyboard entries, in the order of keys.
constexpr const char* kEntries[] = {"kb_left", "kb_right", "kb_up", "kb_down", "kb_shoot", "kb_pause"};
constexpr int32_t kKeys = static_cast<int32_t>(std::size(kEntries));
constexpr double kNoSelect = 8;  // scr_sound_play's row of snd_noselect
constexpr double kLeftShift = 160, kLeftControl = 162;  // each followed by its right-hand key

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }

// The key pressed in this step, if any, against the binding that waits (index change): taken, kept, or
// refused with the refusal sound.
void Capture(CInstance* self, CInstance* other, int32_t change) {
    using namespace nebula;
    if (!CallValue(self, other, fn::keyboard_check_pressed, {vk_anykey}).IsTrue()) return;
    Value k = Get(self, var::keyboard_key);
    if (Equal(k.Real(), kLeftShift) || Equal(k.Real(), kLeftShift + 1)) k = vk_shift;
    if (Equal(k.Real(), kLeftControl) || Equal(k.Real(), kLeftControl + 1)) k = vk_control;
    const bool free = Equal(CallValue(self, other, fn::scr_array_find, {Get(self, var::keys), kKeys, k}).Real(), -1);
    if (CallValue(self, other, fn::scr_key_is_valid, {k}).IsTrue() && free) {
        Set(self, var::keys, change, k);
        Set(self, var::key_change, -1);
    } else if (Equal(Get(self, var::keys, change), k)) {
        Set(self, var::key_change, -1);
    } else {
        Call(self, other, fn::scr_sound_play, {kNoSelect});
    }
}

}  // namespace

void qsl_Object_obj_settings_controls_keyboard_Create_0(CInstance* self, CInstance* other, RValue&, int32_t,
                                                        RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::items, Array({"Back", "Move left", "Move right", "Move up", "Move down", "Shoot", "Pause"}));
    Set(self, var::n_items, 7);
    Set(self, var::selected, 0);
    frame.line = 4;
    for (int32_t i = 6; i >= 0; --i) Set(self, var::size, i, 1);
    frame.line = 6;
    const Value controls = GetGlobal(var::controls);
    for (int32_t i = 0; i < kKeys; ++i)
        Set(self, var::keys, i, CallValue(self, other, fn::ds_map_find_value, {controls, kEntries[i]}));
    frame.line = 12;
    Set(self, var::key_change, -1);
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_settings_controls_keyboard_Step_0(CInstance* self, CInstance* other, RValue&, int32_t,
                                                      RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double n = Real(self, var::n_items);
    frame.line = 1;
    menus::EaseItemSizes(self, var::size, n, Real(self, var::selected), 2);
    frame.line = 9;
    const double change = Real(self, var::key_change);
    if (!Equal(change, -1)) {
        Capture(self, other, Index(change));
        return;
    }
    frame.line = 22;
    const double v = CallValue(self, other, fn::scr_menu_ver).Real();
    if (!Equal(v, 0)) Set(self, var::selected, menus::Wrapped(Real(self, var::selected) + v, n));
    frame.line = 28;
    bool back = CallValue(self, other, fn::scr_menu_back).IsTrue();
    frame.line = 29;
    if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
        const double selected = Real(self, var::selected);
        if (Equal(selected, 0)) {
            back = true;
        } else {
            Set(self, var::key_change, selected - 1);
        }
    }
    frame.line = 33;
    if (back) {
        const Value controls = GetGlobal(var::controls);
        for (int32_t i = 0; i < kKeys; ++i)
            Call(self, other, fn::ds_map_replace, {controls, kEntries[i], Get(self, var::keys, i)});
        menus::LeaveSettingsScreen(self, other);
    }
}

void qsl_Object_obj_settings_controls_keyboard_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t,
                                                      RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double cx = Real(self, var::room_width) * 0.5, cy = Real(self, var::room_height) * 0.5;
    menus::DrawScreenHeading(frame, self, other, cx, cy, "Keyboard Controls");
    const Value items = Get(self, var::items);
    const double n = Real(self, var::n_items), selected = Real(self, var::selected);
    const double change = Real(self, var::key_change);
    for (int32_t i = 0; Less(i, n); ++i) {
        frame.line = 10;
        const double y = cy - 96 + 48 * i;
        const Value s = Get(self, var::size, i);
        if (i == 0) {
            Call(self, other, fn::draw_text_transformed, {cx, y, items.At(0), s, s, 0});
        } else if (Equal(i, selected) && !Equal(change, -1) && Equal(change, i - 1)) {
            Call(self, other, fn::draw_text_transformed, {cx, y, "<Press a key>", s, s, 0});
        } else {
            Call(self, other, fn::draw_set_halign, {fa_right});
            Call(self, other, fn::draw_text_transformed, {cx - 8, y, items.At(i) + ":", s, s, 0});
            const Value name = CallValue(self, other, fn::scr_key_name, {Get(self, var::keys, i - 1)});
            Call(self, other, fn::draw_set_halign, {fa_left});
            Call(self, other, fn::draw_text_transformed, {cx + 8, y, Value("<") + name + ">", s, s, 0});
            Call(self, other, fn::draw_set_halign, {fa_center});
        }
    }
}
