// The small scripts that the menu screens, the HUD and the effect objects share: the GUI layer's size,
// additive self-drawing, outlined text, the On/Off word of a setting, a choice inside an expression, and
// whether the current room is a menu room.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(display_set_gui_size);
NEBULA_FUNCTION(draw_set_blend_mode);
NEBULA_FUNCTION(draw_self);
NEBULA_FUNCTION(draw_get_colour);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_text);
NEBULA_VARIABLE(room);

// The GUI layer at the game's fixed resolution, whatever the window's size.
void qsl_Script_scr_GUI_set(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    nebula::Call(self, other, fn::display_set_gui_size, {1024, 768});
}

// The caller's sprite drawn with additive blending; normal blending afterwards, whatever was set before.
void qsl_Script_scr_draw_self_blend(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::draw_set_blend_mode, {bm_add});
    Call(self, other, fn::draw_self);
    Call(self, other, fn::draw_set_blend_mode, {bm_normal});
}

// scr_draw_text_outline(x, y, text, offset, colour): the text eight times in the outline colour, offset
// around its place, then once at its place in the colour the caller had set, which stays set. Font,
// alignment and alpha are the caller's.
void qsl_Script_scr_draw_text_outline(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    const double x = args.Real(0), y = args.Real(1), w = args.Real(3);
    const Value text = Value::Copy(args[2]);
    frame.line = 1;
    const Value colour = CallValue(self, other, fn::draw_get_colour);
    Call(self, other, fn::draw_set_colour, {Value::Copy(args[4])});
    frame.line = 3;
    const double offsets[8][2] = {{-w, 0}, {-w, -w}, {0, -w}, {w, -w}, {w, 0}, {w, w}, {0, w}, {-w, w}};
    for (const auto& o : offsets) Call(self, other, fn::draw_text, {x + o[0], y + o[1], text});
    frame.line = 11;
    Call(self, other, fn::draw_set_colour, {colour});
    Call(self, other, fn::draw_text, {x, y, text});
}

// scr_setting_on_off(value): "On" when the setting is true, else "Off".
void qsl_Script_scr_setting_on_off(CInstance*, CInstance*, RValue& result, int32_t argc, RValue** argv) {
    StackTraceFrame frame(__func__);
    const nebula::Args args(argc, argv);
    frame.line = 1;
    nebula::Return(result, args.IsTrue(0) ? "On" : "Off");
}

// scr_iff(condition, a, b): a when the condition is true, else b; both were worked out by the caller.
void qsl_Script_scr_iff(CInstance*, CInstance*, RValue& result, int32_t argc, RValue** argv) {
    StackTraceFrame frame(__func__);
    const nebula::Args args(argc, argv);
    frame.line = 1;
    nebula::Return(result, nebula::Value::Copy(args[args.IsTrue(0) ? 1 : 2]));
}

// scr_in_menu(): 1 in the rooms the main controller treats as menus, else 0 (the leaderboards and the
// extras are not among them, nor the start-up, the splash screen and the play rooms).
void qsl_Script_scr_in_menu(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    constexpr int32_t kMenuRooms[] = {rm_menu,         rm_mode_select, rm_level_select, rm_hardcore_select,
                                      rm_music_select, rm_settings,    rm_statistics,   rm_credits};
    frame.line = 1;
    const double current = Get(self, var::room).Real();
    for (int32_t r : kMenuRooms) {
        if (Equal(current, r)) {
            Return(result, 1);
            return;
        }
    }
    Return(result, 0);
}
