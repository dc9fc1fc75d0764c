// The mode selection obj_mode_select: five items ("Back", "Level Mode", "Hardcore Mode", "Endless Mode",
// "Wave Mode") with the cursor in global.mode_selected (kept across visits; back resets it to "Back"). The
// room's view 0 drifts down 32 pixels per item of the cursor, a sixteenth of the way a step, and the items
// below a grown one move down to make room for it. Hardcore mode reads "???" in red until the main controller
// has unlocked it; choosing it then only plays the refusal sound. Every visit resets the level and hardcore
// level cursors to their first row.
//
// Instance variables: n_items (5), size (each item's drawing scale, a quarter of the way a step toward 2 for
// the highlighted one and 1 for the others; an item's description shows while its scale is above 1.1).
#include "game/NebulaCode.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_iff);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(view_yview);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(mode_selected);
NEBULA_VARIABLE(level_selected);
NEBULA_VARIABLE(hardcore_selected);
NEBULA_VARIABLE(hardcore_unlocked);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(hardcore);

namespace {

// In pixels: the cursor's range 0-4 gives view targets from 0 to 128.
constexpr double kScrollPerItem = 32;
constexpr double kScroll = 0.0625;  // of the remaining way, a step
constexpr double kRefusal = 8;      // scr_sound_play's snd_noselect

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }
double Global(const nebula::Variable& var) { return nebula::GetGlobal(var).Real(); }

// Carries out the chosen item. The numbers are those Draw_0 passes to its item lambda, so
// reordering the menu means changing both places; a value outside 0-4 does nothing.
void Choose(CInstance* self, CInstance* other, double item) {
    using namespace nebula;
    if (Equal(item, 0)) {
        Call(self, other, fn::room_goto, {rm_menu});
    } else if (Equal(item, 1)) {
        Call(self, other, fn::room_goto, {rm_level_select});
    } else if (Equal(item, 2)) {
        if (GetGlobal(var::hardcore_unlocked).IsTrue()) {
            // Until entry 10 of hardcore_completed is set there is no selection to make: the
            // mode's room opens directly with global.hardcore at 1. Afterwards the selection room
            // opens instead, and global.hardcore is left as it stands.
            if (GetGlobal(var::hardcore_completed, 10).IsTrue()) {
                Call(self, other, fn::room_goto, {rm_hardcore_select});
            } else {
                SetGlobal(var::hardcore, 1);
                Call(self, other, fn::room_goto, {rm_hardcore_mode});
            }
        } else {
            Call(self, other, fn::scr_sound_play, {kRefusal});
        }
    } else if (Equal(item, 3)) {
        Call(self, other, fn::room_goto, {rm_endless_mode});
    } else if (Equal(item, 4)) {
        Call(self, other, fn::room_goto, {rm_wave_mode});
    }
}

}  // namespace

void qsl_Object_obj_mode_select_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::n_items, 5);
    // One scale for each index below n_items. Step_0 and Draw_0 read them by index, so a new item
    // needs its entry here too.
    for (int i = 4; i >= 0; --i) Set(self, var::size, i, 1);
    frame.line = 3;
    // These two cursors count from 1, whereas mode_selected counts from 0.
    SetGlobal(var::level_selected, 1);
    SetGlobal(var::hardcore_selected, 1);
    frame.line = 5;
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_mode_select_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double view = Get(self, var::view_yview, 0).Real();
    // Uses the cursor as it stood before this step's input. With the cursor on 2 the target is 64,
    // so a view at 0 goes to 4, then 7.75, and so on, ever slower.
    Set(self, var::view_yview, 0, view + (Global(var::mode_selected) * kScrollPerItem - view) * kScroll);
    frame.line = 2;
    const double n = Real(self, var::n_items);
    const double v = CallValue(self, other, fn::scr_menu_ver).Real();
    if (!Equal(v, 0)) {
        double selected = Global(var::mode_selected) + v;
        // Wraps at both ends: 4 + 1 = 5 becomes 0, and 0 - 1 becomes 4.
        if (Greater(selected, n - 1)) {
            selected = 0;
        } else if (Less(selected, 0)) {
            selected = n - 1;
        }
        SetGlobal(var::mode_selected, selected);
    }
    frame.line = 9;
    // The cursor is read again after the move above, so a move and a selection in the same step
    // choose the new item.
    if (CallValue(self, other, fn::scr_menu_select).IsTrue()) Choose(self, other, Global(var::mode_selected));
    frame.line = 25;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) {
        SetGlobal(var::mode_selected, 0);
        Call(self, other, fn::room_goto, {rm_menu});
    }
    frame.line = 29;
    // Runs after the input, so a newly highlighted item starts growing in the same step: 1, 1.25,
    // 1.4375 and on toward 2. A scale already at or past its target is set to exactly that target.
    for (int32_t i = 0; Less(i, n); ++i) {
        const double s = Get(self, var::size, i).Real();
        if (Equal(i, Global(var::mode_selected))) {
            Set(self, var::size, i, Less(s, 2) ? s + (2 - s) * 0.25 : 2);
        } else {
            Set(self, var::size, i, Greater(s, 1) ? s + (1 - s) * 0.25 : 1);
        }
    }
}

void qsl_Object_obj_mode_select_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double cx = Real(self, var::room_width) * 0.5;
    Call(self, other, fn::draw_set_alpha, {1});
    const Value hue = GetTarget(obj_main_control, var::hue);
    Call(self, other, fn::draw_set_colour, {CallValue(self, other, fn::make_colour_hsv, {hue, 255, 255})});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_font, {fnt_big});
    Call(self, other, fn::draw_text_transformed, {cx, 128, "Select Game Mode", 2.5, 2.5, 0});

    frame.line = 8;
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_font, {fnt_normal});
    const double selected = Global(var::mode_selected);
    // The extra pixels item k takes up: 0 at scale 1, 8 at 1.25, 32 at 2.
    const auto grown = [&](double k) { return (Get(self, var::size, k).Real() - 1) * 32; };
    const auto iff = [&](bool c, double a) { return CallValue(self, other, fn::scr_iff, {c, a, 0}).Real(); };
    // Offsets of items 2, 3 and 4, each adding to the one before. An item's growth counts only
    // while the cursor is no further down than the item after it. With the cursor resting on 1,
    // all three are 32, and "Endless Mode" is drawn at 464 instead of 432.
    const double o1 = iff(LessOrEqual(selected, 2), grown(1));
    const double o2 = o1 + iff(LessOrEqual(selected, 3), grown(2));
    const double o3 = o2 + iff(LessOrEqual(selected, 4), grown(3));
    const bool unlocked = GetGlobal(var::hardcore_unlocked).IsTrue();
    const auto item = [&](double y, const char* text, int k) {
        const Value s = Get(self, var::size, k);
        Call(self, other, fn::draw_text_transformed, {cx, y, text, s, s, 0});
    };
    frame.line = 13;
    item(288, "Back", 0);
    item(336, "Level Mode", 1);
    if (unlocked) {
        item(384 + o1, "Hardcore Mode", 2);
    } else {
        Call(self, other, fn::draw_set_colour, {c_red});
        item(384 + o1, "???", 2);
    }
    Call(self, other, fn::draw_set_colour, {c_white});
    item(432 + o2, "Endless Mode", 3);
    item(480 + o3, "Wave Mode", 4);

    frame.line = 24;
    // Draws item k's description at its scale less 1.1, so it grows from nothing to 0.9. Without
    // the test an item at rest would give -0.1, and a negative scale draws mirrored text. Each y
    // is 32 below the item's own, the space its growth opens up.
    const auto description = [&](double y, const char* text, int k) {
        const double s = Get(self, var::size, k).Real();
        if (Greater(s, 1.1)) Call(self, other, fn::draw_text_transformed, {cx, y, text, s - 1.1, s - 1.1, 0});
    };
    description(368, "Complete levels, fight bosses and rank up!", 1);
    if (unlocked) {
        description(416 + o1, "Beat 10 ultra-hard levels with only one life!", 2);
    } else {
        Call(self, other, fn::draw_set_colour, {c_red});
        // The text only tells the player the condition; what decides here is the hardcore_unlocked
        // flag.
        description(416 + o1, "Beat Level Mode and reach rank 30 to unlock!", 2);
        Call(self, other, fn::draw_set_colour, {c_white});
    }
    description(464 + o2, "Fight endless hordes of enemies and get the highest score!", 3);
    description(512 + o3, "Survive never-ending waves of invaders!", 4);
    frame.line = 40;
    // Draw settings outlast the event in GameMaker, so the middle alignment would otherwise carry
    // over to whatever is drawn next.
    Call(self, other, fn::draw_set_valign, {fa_top});
}
