// The leaderboard selection obj_highscore_select: "Back", "Endless Mode" and "Wave Mode" under the title
// "Select Leaderboard". Choosing a mode opens the viewer obj_highscores beside this screen (its mode set in
// a with-block right after its Create); while a viewer exists the list is hidden, the title reads
// "Leaderboards", and only the back control is read, which closes the viewer. Back in the list, or "Back",
// returns to the main menu.
//
// Instance variables: items (the texts), n_items (3), selected (the cursor, an instance variable: the global
// of that name is the main menu's), size (each item's scale, a quarter of the way a step toward 2 for the
// highlighted one and 1 for the others); the menu input scripts' repeat state.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(make_colour_hsv);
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
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(mode);

namespace {

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }

bool ViewerOpen(CInstance* self, CInstance* other) {
    return nebula::CallValue(self, other, fn::instance_exists, {nebula::obj_highscores}).IsTrue();
}

// The viewer on board mode (0 endless, 1 wave), made at (0, 0); its Create has run before its mode is set.
void OpenViewer(CInstance* self, CInstance* other, double mode) {
    using namespace nebula;
    const double viewer = InstanceCreate(self, other, 0, 0, obj_highscores);
    With(self, other, viewer, [mode](CInstance* s, CInstance*) { Set(s, var::mode, mode); });
}

void Choose(CInstance* self, CInstance* other, double item) {
    using namespace nebula;
    if (Equal(item, 0)) {
        Call(self, other, fn::room_goto, {rm_menu});
    } else if (Equal(item, 1)) {
        OpenViewer(self, other, 0);
    } else if (Equal(item, 2)) {
        OpenViewer(self, other, 1);
    }
}

// The title in the main controller's hue, fnt_big at 2.5, centred 256 above the room's middle.
void Title(CInstance* self, CInstance* other, const char* text) {
    using namespace nebula;
    const Value hue = GetTarget(obj_main_control, var::hue);
    Call(self, other, fn::draw_set_colour, {CallValue(self, other, fn::make_colour_hsv, {hue, 255, 255})});
    Call(self, other, fn::draw_set_font, {fnt_big});
    Call(self, other, fn::draw_text_transformed,
         {Real(self, var::room_width) * 0.5, Real(self, var::room_height) * 0.5 - 256, text, 2.5, 2.5, 0});
}

}  // namespace

void qsl_Object_obj_highscore_select_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::items, 0, "Back");
    Set(self, var::items, 1, "Endless Mode");
    Set(self, var::items, 2, "Wave Mode");
    frame.line = 4;
    Set(self, var::n_items, 3);
    Set(self, var::selected, 0);
    frame.line = 6;
    for (int32_t i = 2; i >= 0; --i) Set(self, var::size, i, 1);
    frame.line = 8;
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_highscore_select_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (ViewerOpen(self, other)) {
        frame.line = 2;
        if (CallValue(self, other, fn::scr_menu_back).IsTrue()) {
            With(self, other, obj_highscores, [](CInstance* s, CInstance* o) { Call(s, o, fn::instance_destroy); });
        }
        return;
    }
    frame.line = 7;
    const double n = Real(self, var::n_items);
    const double v = CallValue(self, other, fn::scr_menu_ver).Real();
    if (!Equal(v, 0)) {
        double selected = Real(self, var::selected) + v;
        if (Less(selected, 0)) {
            selected = n - 1;
        } else if (Greater(selected, n - 1)) {
            selected = 0;
        }
        Set(self, var::selected, selected);
    }
    frame.line = 14;
    if (CallValue(self, other, fn::scr_menu_select).IsTrue()) Choose(self, other, Real(self, var::selected));
    frame.line = 24;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) Call(self, other, fn::room_goto, {rm_menu});
    frame.line = 26;
    for (int32_t i = 0; Less(i, n); ++i) {
        const double s = Get(self, var::size, i).Real();
        if (Equal(i, Real(self, var::selected))) {
            Set(self, var::size, i, Less(s, 2) ? s + (2 - s) * 0.25 : 2);
        } else {
            Set(self, var::size, i, Greater(s, 1) ? s + (1 - s) * 0.25 : 1);
        }
    }
}

void qsl_Object_obj_highscore_select_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_alpha, {1});
    frame.line = 4;
    if (ViewerOpen(self, other)) {
        Title(self, other, "Leaderboards");
        return;
    }
    frame.line = 9;
    Title(self, other, "Select Leaderboard");
    frame.line = 12;
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_font, {fnt_normal});
    const double cx = Real(self, var::room_width) * 0.5, cy = Real(self, var::room_height) * 0.5;
    const double n = Real(self, var::n_items);
    frame.line = 14;
    for (int32_t i = 0; Less(i, n); ++i) {
        const Value s = Get(self, var::size, i);
        Call(self, other, fn::draw_text_transformed, {cx, cy - 96 + 48 * i, Get(self, var::items, i), s, s, 0});
    }
}
