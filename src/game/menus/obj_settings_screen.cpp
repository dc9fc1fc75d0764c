// The screen settings obj_settings_screen, stacked on the settings menu: "Back", full screen (the window's
// own state, switched by confirm, then the GUI layer set to the game's size again), the screen shake
// strength (left and right, 0.05 steps within 0.5..1, shown as 0 % to 100 %), the play view's wobble and
// vertical sync (each switched by confirm; vertical sync also resets the display with it, without
// anti-aliasing, at the next frame).
//
// Instance variables: items, n_items (5), selected, size (each item's scale, a quarter of the way a step
// toward 2 for the highlighted one and 1 for the others).
#include "game/NebulaCode.h"
#include "game/menus/menu_list.h"

// Builds a five-row menu whose rows are known by index alone: the labels, the scales, the confirm
// switch in the step and the text switch in the draw must keep the same order. The step moves the
// cursor first, then acts on the row it now stands on, and reads the back control last. The
// instance holds no copy of a setting. Each step writes straight to a global or to the window, and
// each draw reads the value back from there, so the text follows a change without being told.
NEBULA_FUNCTION(window_get_fullscreen);
NEBULA_FUNCTION(window_set_fullscreen);
NEBULA_FUNCTION(display_reset);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(round);
NEBULA_FUNCTION(scr_GUI_set);
NEBULA_FUNCTION(scr_setting_on_off);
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
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(wobble);
NEBULA_VARIABLE(vsync);
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);

namespace {

// Ten of these steps cross the range from low to high, so one step moves the shown figure by 10 %.
constexpr double kShakeStep = 0.05;
constexpr double kShakeLow = 0.5, kShakeHigh = 1;

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }

// not value: 1 when it was not true, else 0.
void Toggle(const nebula::Variable& global) { nebula::SetGlobal(global, nebula::GetGlobal(global).IsTrue() ? 0 : 1); }

// Takes a value instead of a variable, because the full screen state comes from a function call
// and not from a global.
nebula::Value OnOff(CInstance* self, CInstance* other, const nebula::Value& setting) {
    return nebula::CallValue(self, other, fn::scr_setting_on_off, {setting});
}

}  // namespace

void qsl_Object_obj_settings_screen_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::items, Array({"Back", "Fullscreen -", "Screen shake -", "Screen wobble -", "Vertical sync -"}));
    Set(self, var::n_items, 5);
    // Row 0 also starts at 1 though it is selected, so "Back" visibly grows over the first steps:
    // 1, 1.25, 1.4375 and on toward 2.
    for (int32_t i = 4; i >= 0; --i) Set(self, var::size, i, 1);
    Set(self, var::selected, 0);
    frame.line = 5;
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_settings_screen_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double n = Real(self, var::n_items);
    frame.line = 1;
    // Runs before the cursor moves, so a newly highlighted row starts to grow in the next step.
    menus::EaseItemSizes(self, var::size, n, Real(self, var::selected), 2);
    frame.line = 9;
    const double v = CallValue(self, other, fn::scr_menu_ver).Real();
    // From row 4, one down gives 5, outside rows 0 to 4; Wrapped brings it back into the list,
    // which the row switch below relies on.
    if (!Equal(v, 0)) Set(self, var::selected, menus::Wrapped(Real(self, var::selected) + v, n));
    frame.line = 15;
    if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
        switch (Index(Real(self, var::selected))) {
            case 0:
                menus::LeaveSettingsScreen(self, other);
                break;
            case 1:
                frame.line = 20;
                // The present state is asked of the window itself, so the switch stays right even
                // if something else changed the mode.
                Call(self, other, fn::window_set_fullscreen,
                     {CallValue(self, other, fn::window_get_fullscreen).IsTrue() ? 0 : 1});
                Call(self, other, fn::scr_GUI_set);
                break;
            case 3:
                frame.line = 25;
                Toggle(var::wobble);
                break;
            case 4:
                frame.line = 28;
                Toggle(var::vsync);
                // Must follow the toggle, since the reset is given the value just stored.
                Call(self, other, fn::display_reset, {0, GetGlobal(var::vsync)});
                break;
            default:  // the shake moves with left and right only
                break;
        }
    }
    frame.line = 33;
    const double h = CallValue(self, other, fn::scr_menu_hor).Real();
    // The selection is read again here, so a step that moves onto row 2 can also change the shake.
    if (!Equal(h, 0) && Index(Real(self, var::selected)) == 2) {
        double shake = GetGlobal(var::screenshake).Real() + h * kShakeStep;
        // Clamped before the global is written: at 0.5 a step left gives 0.45 and is stored as
        // 0.5, at 1 a step right gives 1.05 and is stored as 1.
        if (Less(shake, kShakeLow)) {
            shake = kShakeLow;
        } else if (Greater(shake, kShakeHigh)) {
            shake = kShakeHigh;
        }
        SetGlobal(var::screenshake, shake);
    }
    frame.line = 40;
    // Comes last, so a setting changed in this same step is already stored when the screen is
    // left.
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) menus::LeaveSettingsScreen(self, other);
}

void qsl_Object_obj_settings_screen_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double cx = Real(self, var::room_width) / 2, cy = Real(self, var::room_height) / 2;
    menus::DrawScreenHeading(frame, self, other, cx, cy, "Screen settings");
    const Value items = Get(self, var::items);
    const double n = Real(self, var::n_items), selected = Real(self, var::selected);
    for (int32_t i = 0; Less(i, n); ++i) {
        frame.line = 10 + i;
        Value text = items.At(i);
        switch (i) {
            case 1:
                text = text + " " + OnOff(self, other, CallValue(self, other, fn::window_get_fullscreen));
                break;
            case 2: {
                const double shake = GetGlobal(var::screenshake).Real();
                // Maps 0.5..1 onto 0..100: 0.75 gives (75 - 50) * 2 = 50. Rounding hides the small
                // errors that repeated 0.05 steps leave in the sum.
                const double p = CallValue(self, other, fn::round, {(shake * 100 - 50) * 2}).Real();
                text = menus::PercentLine(self, other, text, p, Equal(i, selected));
                break;
            }
            case 3:
                text = text + " " + OnOff(self, other, GetGlobal(var::wobble));
                break;
            case 4:
                text = text + " " + OnOff(self, other, GetGlobal(var::vsync));
                break;
            default:
                break;
        }
        const Value s = Get(self, var::size, i);
        // Rows lie 48 apart from 96 above the centre, which puts row 2 on the centre line and row
        // 4 at 96 below it.
        Call(self, other, fn::draw_text_transformed, {cx, cy - 96 + 48 * i, text, s, s, 0});
    }
    frame.line = 20;
    // Alignment outlasts this event, so it is put back to left and top for whatever is drawn next.
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
}
