// The splash screen obj_splash_screen, the first screen: a photosensitivity warning on black that waits for
// the player to continue ("Z" or gp_face1, with a bang) or to quit (Escape or gp_face2, only while it shows),
// then the studio screen (the words "A game by", the studio logo and the authors' line) while the black cover
// fades away; the studio screen holds for 96 steps, fades out over 64 and the main menu comes at step 161.
// It cannot be skipped. Everything is drawn in the draw-end event, over whatever else the room draws.
//
// Instance variables (reals): warning (1 while the warning shows), bg_alpha (the cover's opacity, losing a
// sixteenth a step once the warning is gone), alpha (the studio screen's opacity), timer (steps since the
// warning went, counting from 1 in that very step).
#include "game/NebulaCode.h"

NEBULA_FUNCTION(keyboard_check_pressed);
NEBULA_FUNCTION(gamepad_button_check_pressed);
NEBULA_FUNCTION(game_end);
NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_rectangle_colour);
NEBULA_FUNCTION(draw_text);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_FUNCTION(draw_text_transformed_colour);
NEBULA_FUNCTION(draw_sprite);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(warning);
NEBULA_VARIABLE(bg_alpha);
NEBULA_VARIABLE(alpha);
NEBULA_VARIABLE(timer);

namespace {

constexpr double kContinueKey = 90;    // "Z"
constexpr double kContinueSound = 2;   // scr_sound_play's snd_explosion_3
constexpr double kCoverFade = 0.0625;  // of the cover's opacity, a step
constexpr double kHoldSteps = 96;      // the studio screen at full opacity
constexpr double kLastStep = 160;      // the fade's end; the room changes in the step after
constexpr double kFade = 0.015625;     // of the studio screen's opacity, a step, after the hold

constexpr const char* kAuthors = "Ilse Varga & Tomas Brandt";

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }

}  // namespace

void qsl_Object_obj_splash_screen_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::warning, 1);
    Set(self, var::bg_alpha, 1);
    Set(self, var::alpha, 1);
    Set(self, var::timer, 0);
}

void qsl_Object_obj_splash_screen_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Equal(Real(self, var::warning), 1)) {
        frame.line = 2;
        // The game ends when the frame is over; the step goes on.
        if (CallValue(self, other, fn::keyboard_check_pressed, {vk_escape}).IsTrue()) Call(self, other, fn::game_end);
        bool go = false;
        frame.line = 5;
        if (GetGlobal(var::gamepad_mode).IsTrue()) {
            const Value pad = GetGlobal(var::gamepad_id);
            if (CallValue(self, other, fn::gamepad_button_check_pressed, {pad, gp_face2}).IsTrue())
                Call(self, other, fn::game_end);
            if (CallValue(self, other, fn::gamepad_button_check_pressed, {pad, gp_face1}).IsTrue()) go = true;
        }
        frame.line = 10;
        if (CallValue(self, other, fn::keyboard_check_pressed, {kContinueKey}).IsTrue()) go = true;
        frame.line = 11;
        if (go) {
            Call(self, other, fn::scr_sound_play, {kContinueSound});
            Set(self, var::warning, 0);
        }
    }
    frame.line = 16;
    if (Equal(Real(self, var::warning), 0)) {
        const double cover = Real(self, var::bg_alpha);
        Set(self, var::bg_alpha, cover - cover * kCoverFade);
        const double timer = Real(self, var::timer) + 1;
        Set(self, var::timer, timer);
        frame.line = 19;
        if (Greater(timer, kLastStep)) {
            Call(self, other, fn::room_goto, {rm_menu});
        } else if (Greater(timer, kHoldSteps)) {
            Set(self, var::alpha, Real(self, var::alpha) - kFade);
        }
    }
}

// The cover, then the warning (in the wording of the input in use) or the studio screen.
void qsl_Object_obj_splash_screen_Draw_73(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    const double cx = w * 0.5, cy = h * 0.5;
    frame.line = 3;
    Call(self, other, fn::draw_set_alpha, {Get(self, var::bg_alpha)});
    Call(self, other, fn::draw_rectangle_colour, {-64, -64, w + 64, h + 64, c_black, c_black, c_black, c_black, false});
    Call(self, other, fn::draw_set_alpha, {1});
    frame.line = 6;
    if (Equal(Real(self, var::warning), 1)) {
        Call(self, other, fn::draw_set_font, {fnt_big});
        Call(self, other, fn::draw_set_halign, {fa_center});
        Call(self, other, fn::draw_set_valign, {fa_middle});
        Call(self, other, fn::draw_set_colour, {c_white});
        frame.line = 11;
        Call(self, other, fn::draw_text_transformed, {cx, cy - 176, "WARNING", 2, 2, 0});
        Call(self, other, fn::draw_text,
             {cx, cy + 48,
              "This game contains flashing lights##that can be dangerous to people##with photosensitive "
              "epilepsy.##Play at your own risk."});
        frame.line = 13;
        if (GetGlobal(var::gamepad_mode).IsTrue()) {
            Call(self, other, fn::draw_sprite, {spr_gamepad_face2, 0, cx - 240, cy + 174});
            Call(self, other, fn::draw_sprite, {spr_gamepad_face1, 0, cx - 76, cy + 250});
            Call(self, other, fn::draw_text,
                 {cx, cy + 224, "Press   to quit the game immediately.####Press   to continue."});
        } else {
            Call(self, other, fn::draw_text,
                 {cx, cy + 224, "Press Escape to quit the game immediately.####Press Z to continue."});
        }
    }
    frame.line = 21;
    if (Equal(Real(self, var::warning), 0)) {
        // The vertical alignment stays as the warning left it (centred).
        Call(self, other, fn::draw_set_colour, {c_white});
        Call(self, other, fn::draw_set_font, {fnt_big});
        Call(self, other, fn::draw_set_halign, {fa_center});
        const Value a = Get(self, var::alpha);
        frame.line = 25;
        Call(self, other, fn::draw_text_transformed_colour,
             {cx, cy - 160, "A game by", 1, 1, 0, c_white, c_white, c_white, c_white, a});
        Call(self, other, fn::draw_sprite_ext, {spr_logo_pw, 0, cx, cy, 1, 1, 0, c_white, a});
        Call(self, other, fn::draw_text_transformed_colour,
             {cx, cy + 160, kAuthors, 1, 1, 0, c_white, c_white, c_white, c_white, a});
    }
}
