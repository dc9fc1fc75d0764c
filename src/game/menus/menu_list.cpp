// The shared parts of the list screens (menu_list.h).
#include "game/menus/menu_list.h"

// Works on whichever instance calls it and keeps no state of its own: scales are read from and
// written to an array on that instance, and cursor and percentage values go in and come out as
// plain numbers. The drawing and leaving helpers act through runtime calls, so their effects
// outlast them. After the heading, for example, text stays centred until the caller sets another
// alignment.
NEBULA_FUNCTION(scr_data_save);
NEBULA_FUNCTION(instance_activate_object);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(string_format);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(hue);

namespace nebula::menus {

void EaseItemSizes(CInstance* self, const Variable& size, double n, double selected, double top) {
    for (int32_t i = 0; Less(i, n); ++i) {
        const double s = Get(self, size, i).Real();
        if (Equal(i, selected)) {
            // With top 2, a size of 1 goes to 1.25, then 1.4375. A size already above top drops to
            // it in one step, with no easing.
            Set(self, size, i, Less(s, top) ? Ease(s, top) : top);
        } else {
            Set(self, size, i, Greater(s, 1) ? Ease(s, 1) : 1);
        }
    }
}

double Wrapped(double selected, double n) {
    // With n = 4, -1 gives 3 and 4 gives 0. An overshoot isn't carried over: 5 also gives 0.
    if (Less(selected, 0)) return n - 1;
    if (Greater(selected, n - 1)) return 0;
    return selected;
}

Value PercentLine(CInstance* self, CInstance* other, const Value& label, double p, bool highlighted) {
    // A p of 5 is padded to "  5", so the number takes as much room as 100.
    Value text = label + " " + CallValue(self, other, fn::string_format, {p, 3, 0}) + "%";
    if (highlighted) text = Value(Greater(p, 0) ? "< " : "  ") + text + (Less(p, 100) ? " >" : "  ");
    return text;
}

void DrawScreenHeading(StackTraceFrame& frame, CInstance* self, CInstance* other, double cx, double cy,
                       const char* title) {
    frame.line = 1;
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_alpha, {1});
    frame.line = 4;
    Call(self, other, fn::draw_set_colour,
         {CallValue(self, other, fn::make_colour_hsv, {GetTarget(obj_main_control, var::hue), 255, 255})});
    Call(self, other, fn::draw_set_font, {fnt_big});
    Call(self, other, fn::draw_text_transformed, {cx, cy - 256, title, 2.5, 2.5, 0});
    frame.line = 7;
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_font, {fnt_normal});
}

void LeaveSettingsScreen(CInstance* self, CInstance* other) {
    Call(self, other, fn::scr_data_save, {1});
    Call(self, other, fn::instance_activate_object, {obj_settings});
    Call(self, other, fn::instance_destroy);
}

}  // namespace nebula::menus
