// obj_coop_init, the lobby of the co-op room: each of the two players joins with the keyboard or a gamepad
// of their own (player_controls[i]: -1 not joined, 0 keyboard, 1 gamepad; gamepads[i] the pad's device or
// -1), and once both have joined a new press of the first face button or Z starts the game: the co-op
// controller, a red ship for player 1 and a blue one for player 2, and the lobby gone. The second face button
// on any pad, or Escape, leaves for the mode selection at any time. Its Draw shows the two players' boxes,
// their devices and the prompts; the prompts' runs of spaces leave room for the button picture drawn over
// them. The branches for os_android stay as written, though this platform never takes them.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(gamepad_get_device_count);
NEBULA_FUNCTION(gamepad_button_check_pressed);
NEBULA_FUNCTION(gamepad_set_axis_deadzone);
NEBULA_FUNCTION(gamepad_set_button_threshold);
NEBULA_FUNCTION(keyboard_check_pressed);
NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_rectangle);
NEBULA_FUNCTION(draw_text);
NEBULA_FUNCTION(draw_sprite);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_VARIABLE(player_controls);
NEBULA_VARIABLE(gamepads);
NEBULA_VARIABLE(coop_control_type);
NEBULA_VARIABLE(coop_gamepad_id);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(os_type);

namespace {

using namespace nebula;

constexpr double kKeyZ = 90;
constexpr double kRed = 255, kBlue = 16711680, kWhite = 16777215;
constexpr double kNotJoined = -1, kKeyboard = 0, kGamepad = 1;

double Controls(CInstance* self, int player) { return Get(self, var::player_controls, player).Real(); }
double Pad(CInstance* self, int player) { return Get(self, var::gamepads, player).Real(); }
bool Joined(CInstance* self, int player) { return !Equal(Controls(self, player), kNotJoined); }
bool Android(CInstance* self) { return Equal(Get(self, var::os_type).Real(), os_android); }

bool KeyPressed(CInstance* self, CInstance* other, double key) {
    return CallValue(self, other, fn::keyboard_check_pressed, {key}).IsTrue();
}
bool ButtonPressed(CInstance* self, CInstance* other, double pad, double button) {
    return CallValue(self, other, fn::gamepad_button_check_pressed, {pad, button}).IsTrue();
}
double DeviceCount(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::gamepad_get_device_count).Real();
}
// The first device, from 0 up, on which button went down this step and that is not skip; -1 when none.
double FirstPressed(CInstance* self, CInstance* other, double button, double skip = -1) {
    const double n = DeviceCount(self, other);
    for (double i = 0; Less(i, n); ++i) {
        if (!Equal(i, skip) && ButtonPressed(self, other, i, button)) return i;
    }
    return -1;
}

// Player joins on pad i, read from now on with the game's dead zone and button threshold.
void JoinOnPad(CInstance* self, CInstance* other, int player, double i) {
    Set(self, var::player_controls, player, kGamepad);
    Set(self, var::gamepads, player, i);
    Call(self, other, fn::gamepad_set_axis_deadzone, {i, 0.2});
    Call(self, other, fn::gamepad_set_button_threshold, {i, 0.5});
}

// A ship of the player at (x, 640) in the player's colour, steered and fired by the player's device. Its
// Create has run inside instance_create and set the co-op controls to the keyboard's; these replace them.
void Ship(CInstance* self, CInstance* other, int player, double x, double colour) {
    const double ship = InstanceCreate(self, other, x, 640, obj_player);
    const Value type = Get(self, var::player_controls, player), pad = Get(self, var::gamepads, player);
    With(self, other, ship, [&](CInstance* s, CInstance*) {
        Set(s, var::coop_control_type, type);
        Set(s, var::coop_gamepad_id, pad);
        Set(s, var::sprite_index, spr_player_normal);
        Set(s, var::image_blend, colour);
    });
}

// One player's box when joined: the red or blue ship at the box's centre with "Ready" below it.
void DrawReady(CInstance* self, CInstance* other, double cx, double cy, double colour) {
    Call(self, other, fn::draw_sprite_ext, {spr_player_normal, 0, cx, cy, 1, 1, 0, colour, 1});
    Call(self, other, fn::draw_set_colour, {colour});
    Call(self, other, fn::draw_text, {cx, cy + 40, "Ready"});
    Call(self, other, fn::draw_set_colour, {kWhite});
}

}  // namespace

void qsl_Object_obj_coop_init_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::player_controls, 0, kNotJoined);
    Set(self, var::player_controls, 1, kNotJoined);
    Set(self, var::gamepads, 0, -1);
    Set(self, var::gamepads, 1, -1);
}

// Back, start, then the joins of player 1 and of player 2, each looking at the state the one before left.
// Only presses of this step count, so the press that lets player 2 join cannot also start the game: the
// start has been looked at before it.
void qsl_Object_obj_coop_init_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (FirstPressed(self, other, gp_face2) >= 0 || KeyPressed(self, other, vk_escape)) {
        Call(self, other, fn::room_goto, {rm_mode_select});
        return;
    }
    frame.line = 8;
    if (Joined(self, 0) && Joined(self, 1) &&
        (FirstPressed(self, other, gp_face1) >= 0 || KeyPressed(self, other, kKeyZ))) {
        frame.line = 10;
        InstanceCreate(self, other, 0, 0, obj_coop_control);
        frame.line = 11;
        Ship(self, other, 0, 256, kRed);
        frame.line = 19;
        Ship(self, other, 1, 768, kBlue);
        frame.line = 27;
        Call(self, other, fn::instance_destroy);  // the joins below find both players in and do nothing
    }
    frame.line = 30;
    if (!Joined(self, 0)) {
        if (KeyPressed(self, other, kKeyZ)) {
            Set(self, var::player_controls, 0, kKeyboard);
        } else if (const double pad = FirstPressed(self, other, gp_face1); pad >= 0) {
            JoinOnPad(self, other, 0, pad);
        }
    }
    frame.line = 50;
    // The keyboard serves one player at most, a pad one player at most: player 1's own pad is passed over.
    if (Joined(self, 0) && !Joined(self, 1)) {
        if (!Equal(Controls(self, 0), kKeyboard) && KeyPressed(self, other, kKeyZ)) {
            Set(self, var::player_controls, 1, kKeyboard);
        } else if (const double pad = FirstPressed(self, other, gp_face1, Pad(self, 0)); pad >= 0) {
            JoinOnPad(self, other, 1, pad);
        }
    }
}

void qsl_Object_obj_coop_init_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double w2 = Get(self, var::room_width).Real() / 2, h2 = Get(self, var::room_height).Real() / 2;
    Call(self, other, fn::draw_set_font, {fnt_normal});
    Call(self, other, fn::draw_set_halign, {fa_center});  // both alignments stay set afterwards
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_alpha, {1});
    frame.line = 5;
    Call(self, other, fn::draw_set_colour, {kWhite});
    Call(self, other, fn::draw_rectangle, {w2 - 256, h2 - 64, w2 - 48, h2 + 64, true});
    Call(self, other, fn::draw_rectangle, {w2 + 48, h2 - 64, w2 + 256, h2 + 64, true});
    frame.line = 8;
    Call(self, other, fn::draw_set_colour, {kRed});
    Call(self, other, fn::draw_text, {w2 - 152, h2 - 40, "Player 1"});
    Call(self, other, fn::draw_set_colour, {kBlue});
    Call(self, other, fn::draw_text, {w2 + 152, h2 - 40, "Player 2"});
    Call(self, other, fn::draw_set_colour, {kWhite});
    frame.line = 13;
    if (Joined(self, 0)) {
        DrawReady(self, other, w2 - 152, h2, kRed);
    } else {
        Call(self, other, fn::draw_text, {w2 - 152, h2 + 24, Android(self) ? "Press  " : "Press  ##or Z"});
        Call(self, other, fn::draw_sprite, {spr_gamepad_face1, 0, w2 - 120, h2 - 4});
    }
    frame.line = 25;
    if (Joined(self, 1)) {
        DrawReady(self, other, w2 + 152, h2, kBlue);
    } else if (!Equal(Controls(self, 0), kKeyboard) && !Android(self)) {
        Call(self, other, fn::draw_text, {w2 + 152, h2 + 24, "Press  ##or Z"});
        Call(self, other, fn::draw_sprite, {spr_gamepad_face1, 0, w2 + 180, h2 - 4});
    } else {
        // Z belongs to player 1 already (or there are no keys): the pad's button alone, on one line.
        Call(self, other, fn::draw_text, {w2 + 152, h2 + 24, "Press  "});
        Call(self, other, fn::draw_sprite, {spr_gamepad_face1, 0, w2 + 184, h2 + 12});
    }
    frame.line = 40;
    for (int player = 0; player < 2; ++player) {
        const double x = player == 0 ? w2 - 152 : w2 + 152;
        if (Equal(Controls(self, player), kKeyboard)) {
            Call(self, other, fn::draw_sprite, {spr_keyboard, 0, x, h2 - 148});
        } else if (Equal(Controls(self, player), kGamepad)) {
            Call(self, other, fn::draw_sprite, {spr_gamepad, 0, x, h2 - 148});
        }
    }
    frame.line = 50;
    if (Joined(self, 0) && Joined(self, 1)) {
        Call(self, other, fn::draw_set_colour, {kWhite});
        if ((Equal(Controls(self, 0), kGamepad) && Equal(Controls(self, 1), kGamepad)) || Android(self)) {
            Call(self, other, fn::draw_text, {w2, h2 + 128, "Press   to begin!"});
            Call(self, other, fn::draw_sprite, {spr_gamepad_face1, 0, w2 - 42, h2 + 116});
        } else {
            Call(self, other, fn::draw_text, {w2, h2 + 128, "Press   or Z to begin!"});
            Call(self, other, fn::draw_sprite, {spr_gamepad_face1, 0, w2 - 84, h2 + 116});
        }
    }
}
