// obj_tutorial, the messages of level 0: one text per wave of the level controller, centred on the view,
// fading in anew whenever the stage script sets alpha back to 0. The controls it names are read once, when
// it is made. In gamepad mode the first message leaves gaps that the stick's and the fire button's pictures
// fill.
#include <string>

#include "game/NebulaCode.h"

// Create turns the bindings into display names, Step picks the text and moves the fade, and Draw
// paints the result. They share the instance's own fields: draw holds the current text, alpha its
// opacity, and the key and pad fields what Create looked up. Step and Draw each read the level
// controller's wave afresh, so the text and the pictures laid over it follow the same counter.
// Positions in Draw depend on the wording and line count built in Step, so a change to one usually
// needs a change to the other.
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(scr_key_name);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_sprite);
NEBULA_FUNCTION(draw_text);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(draw);
NEBULA_VARIABLE(alpha);
NEBULA_VARIABLE(keys_move);
NEBULA_VARIABLE(key_shoot);
NEBULA_VARIABLE(gp_move);
NEBULA_VARIABLE(gp_shoot);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(view_xview);
NEBULA_VARIABLE(view_yview);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& v) { return Get(self, v).Real(); }
// The global controls map is keyed by setting name, so the string must match the stored key
// exactly.
Value Binding(CInstance* self, CInstance* other, const char* name) {
    return CallValue(self, other, fn::ds_map_find_value, {GetGlobal(var::controls), name});
}
// The text is copied into a std::string before the temporary Value that holds it goes away.
std::string KeyName(CInstance* self, CInstance* other, const Value& key) {
    return CallValue(self, other, fn::scr_key_name, {key}).Text();
}

// Lines joined by CR LF, the breaks the messages are written with.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    bool first = true;
    for (const std::string& line : lines) {
        // The break goes before each line but the first, so nothing trails at the end; an empty
        // entry gives a blank line: {"a", "", "b"} becomes a, two breaks, b.
        if (!first) text += "\r\n";
        text += line;
        first = false;
    }
    return text;
}

// Both input modes get the same eleven lines with controlsLine as the fourth, two above the middle
// one. Draw centres the block vertically and places its pictures at that height, so adding or
// removing a line here moves the text away from them.
std::string Welcome(const std::string& controlsLine) {
    return Lines({"Welcome to Nebula Raid!", "", "", controlsLine, "",
                  "You can change the controls in the settings screen.", "",
                  "You can also enable auto-fire in the settings screen.", "", "", "Kill the invader to continue."});
}

// The fire button's picture in the first message: sprite and frame, or none for a value outside the ten.
struct ButtonPicture {
    double button;
    int32_t sprite;
    // Tells left from right where two buttons share a sprite: 0 for the left shoulder or trigger,
    // 1 for the right.
    double frame;
};
constexpr ButtonPicture kButtons[] = {
    {gp_face1, spr_gamepad_face1, 0},        {gp_face2, spr_gamepad_face2, 0},
    {gp_face3, spr_gamepad_face3, 0},        {gp_face4, spr_gamepad_face4, 0},
    {gp_shoulderl, spr_gamepad_shoulder, 0}, {gp_shoulderr, spr_gamepad_shoulder, 1},
    {gp_shoulderlb, spr_gamepad_trigger, 0}, {gp_shoulderrb, spr_gamepad_trigger, 1},
    {gp_select, spr_gamepad_select, 0},      {gp_start, spr_gamepad_start, 0},
};

}  // namespace

void qsl_Object_obj_tutorial_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // A number, not yet a text; it stays until a Step finds a wave from 0 to 5. With alpha at 0
    // nothing of it shows at first.
    Set(self, var::draw, 0);
    Set(self, var::alpha, 0);
    frame.line = 3;
    const Value left = Binding(self, other, "kb_left");
    const Value right = Binding(self, other, "kb_right");
    const Value up = Binding(self, other, "kb_up");
    const Value down = Binding(self, other, "kb_down");
    frame.line = 7;
    // All four must be at their defaults for the short wording; a single rebound key makes the
    // message list every key, in the order left, right, up, down.
    if (Equal(left.Real(), vk_left) && Equal(right.Real(), vk_right) && Equal(up.Real(), vk_up) &&
        Equal(down.Real(), vk_down)) {
        Set(self, var::keys_move, "the arrow keys");
    } else {
        frame.line = 10;
        Set(self, var::keys_move,
            KeyName(self, other, left) + ", " + KeyName(self, other, right) + ", " + KeyName(self, other, up) + ", " +
                KeyName(self, other, down));
    }
    frame.line = 12;
    Set(self, var::key_shoot, KeyName(self, other, Binding(self, other, "kb_shoot")));
    frame.line = 13;
    // Kept as raw values, unlike the keyboard names, because Draw compares them with numbers to
    // choose a picture.
    Set(self, var::gp_move, Binding(self, other, "gp_move"));
    Set(self, var::gp_shoot, Binding(self, other, "gp_shoot"));
}

void qsl_Object_obj_tutorial_Step_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double alpha = Real(self, var::alpha);
    // Each step closes 1/32 of the gap to 1: 0, 0.03125, about 0.0615 and so on. The approach
    // alone gets ever slower, so from 0.95 it jumps to 1; starting at 0 that happens in the 96th
    // step.
    Set(self, var::alpha, Less(alpha, 0.95) ? alpha + (1 - alpha) * 0.03125 : 1.0);
    frame.line = 5;
    const Value wave = GetTarget(obj_level_control, var::wave);
    // Without a numeric wave the text stays as it is, though the fade has already moved on.
    if (!wave.IsNumber()) return;
    const double w = wave.Real();
    std::string text;
    if (Equal(w, 0)) {
        const bool pad = Greater(GetGlobal(var::gamepad_mode).Real(), 0.5);
        // The runs of three spaces are the gaps for the pictures; rewording this line shifts them,
        // and the offsets in Draw must follow.
        text = pad ? Welcome("Use   to move and   to shoot.")
                   : Welcome("Use " + std::string(Get(self, var::keys_move).Text()) + " to move and " +
                             Get(self, var::key_shoot).Text() + " to shoot.");
    } else if (Equal(w, 1)) {
        text = Lines({"Well done!", "", "", "In the lower left corner you can see your HP and XP.", "",
                      "Hits decrease your HP (green).", "", "Kills increase your XP (orange).", "", "",
                      "Kill the invader to continue."});
    } else if (Equal(w, 2)) {
        text = Lines({"When the XP bar is full, you go up one rank.", "",
                      "This will make you stronger and increase your firing rate.", "",
                      "Check your current statistics through the main menu.", "", "", "Kill the invader to continue."});
    } else if (Equal(w, 3)) {
        text = Lines({"Now pick up this powerup!", "", "", "Kill the invaders to continue."});
    } else if (Equal(w, 4)) {
        text = "Kill the invader to finish the tutorial.";
    } else if (Equal(w, 5)) {
        text = "Congratulations!###You are ready.";
    } else {
        return;  // any other wave keeps the text shown
    }
    // Written again every step, not just when the wave changes; alpha is left alone, so a new text
    // alone does not restart the fade.
    Set(self, var::draw, text);
}

void qsl_Object_obj_tutorial_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // 16777215 is white, all 24 colour bits set.
    Call(self, other, fn::draw_set_colour, {16777215});
    Call(self, other, fn::draw_set_font, {fnt_normal});
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_alpha, {Get(self, var::alpha)});
    // Positions start from the corner of view 0, so the message stays in place on screen when the
    // view moves.
    const double vx = Get(self, var::view_xview, 0).Real();
    const double vy = Get(self, var::view_yview, 0).Real();
    const double rw = Real(self, var::room_width);
    const double rh = Real(self, var::room_height);
    frame.line = 6;
    const Value wave = GetTarget(obj_level_control, var::wave);
    // Has to pick the same case as the gapped text in Step, or the pictures would lie over a
    // message without room for them.
    if (GreaterOrEqual(GetGlobal(var::gamepad_mode).Real(), 1) && wave.IsNumber() && Equal(wave.Real(), 0)) {
        const double stickFrame = Equal(Real(self, var::gp_move), 1) ? 1 : 0;
        // The fractions follow the room size, the added pixels fit the wording: in a room of 1280
        // by 720 with the view at 0, 0 the stick is drawn at 400, 308 and the fire button at 692,
        // 312.
        Call(self, other, fn::draw_sprite, {spr_gamepad_stick, stickFrame, vx + rw * 0.25 + 80, vy + rh * 0.5 - 52});
        frame.line = 8;
        const double button = Real(self, var::gp_shoot);
        // The first match is drawn and ends the search; a binding not in the table draws no
        // picture and leaves the gap empty.
        for (const ButtonPicture& b : kButtons) {
            if (!Equal(button, b.button)) continue;
            Call(self, other, fn::draw_sprite, {b.sprite, b.frame, vx + rw * 0.5 + 52, vy + rh * 0.5 - 48});
            break;
        }
    }
    frame.line = 30;
    // The middle is reckoned from half the room's size, not the view's, so it is the screen's
    // centre as long as the two are equally large.
    Call(self, other, fn::draw_text, {vx + rw * 0.5, vy + rh * 0.5, Get(self, var::draw)});
    frame.line = 31;
    // Drawing settings are global to the engine and outlast this event; left as they are, they
    // would fade and shift whatever is drawn next. Colour and font are not put back, so later
    // drawing must set its own.
    Call(self, other, fn::draw_set_alpha, {1});
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
}
