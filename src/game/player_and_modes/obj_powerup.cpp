// The ten pick-ups: obj_powerup_parent's Create and Step, which every child inherits, and each child's touch
// of the ship, which hands scr_powerup_grab its fire-pattern number (-1: it acts by its object), its
// floating text and that text's colour.
#include "game/NebulaCode.h"

// Each touch handler turns the collision into one scr_powerup_grab call through Grab, so the
// pick-ups here differ only in the number, text and colour they pass. The parent's two events
// forward to scripts in the same way, and no state is kept in this code. Colours come as
// constants, as a plain number, or from the engine's colour functions, which run before the grab
// itself.
NEBULA_FUNCTION(scr_powerup_init);
NEBULA_FUNCTION(scr_powerup_step);
NEBULA_FUNCTION(scr_powerup_grab);
NEBULA_FUNCTION(make_colour_rgb);
NEBULA_FUNCTION(make_colour_hsv);

namespace {

using namespace nebula;

// The script reads its arguments by position, so the order number, text, colour must stay. self is
// the pick-up and other the ship, passed on unchanged.
void Grab(CInstance* self, CInstance* other, double number, const char* text, const Value& colour) {
    Call(self, other, fn::scr_powerup_grab, {number, text, colour});
}
// Components run from 0 to 255; the engine packs them into the single number that the text colour
// needs.
Value Rgb(CInstance* self, CInstance* other, double r, double g, double b) {
    return CallValue(self, other, fn::make_colour_rgb, {r, g, b});
}

}  // namespace

void qsl_Object_obj_powerup_parent_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    // Set ahead of the call, so that the frame already holds the number while the script runs.
    frame.line = 1;
    Call(self, other, fn::scr_powerup_init);
}

void qsl_Object_obj_powerup_parent_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_powerup_step);
}

void qsl_Object_obj_powerup_triple_shot_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Grab(self, other, 1, "Triple Shotgun!", c_yellow);
}

void qsl_Object_obj_powerup_quintuple_shot_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t,
                                                        RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Grab(self, other, 2, "Quintuple Shotgun!", c_blue);
}

void qsl_Object_obj_powerup_double_attack_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t,
                                                       RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // Double attack, clone and health all pass -1, so the number cannot tell them apart; the
    // script depends on getting the right self.
    Grab(self, other, -1, "Double Attack!", c_red);
}

void qsl_Object_obj_powerup_rotate_shot_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Grab(self, other, 3, "Rotating Shotgun!", c_lime);
}

void qsl_Object_obj_powerup_tornado_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Grab(self, other, 4, "Tornado Shotgun!", c_orange);
}

void qsl_Object_obj_powerup_wave_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Grab(self, other, 5, "Wave Shotgun!", Rgb(self, other, 255, 111, 255));
}

void qsl_Object_obj_powerup_insanity_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // Colour 0 is black in the engine's colour numbers.
    Grab(self, other, 6, "INSANITY!", 0);
}

void qsl_Object_obj_powerup_clone_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // Hue runs on a scale of 0 to 255 rather than in degrees: 144 is about 203 degrees, a light
    // blue at full saturation and brightness.
    Grab(self, other, -1, "Clone Powerup!", CallValue(self, other, fn::make_colour_hsv, {144, 255, 255}));
}

void qsl_Object_obj_powerup_health_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Grab(self, other, -1, "Health Restore!", c_red);
}

void qsl_Object_obj_powerup_split_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // The numbers are fixed identifiers, not a running count: insanity has 6 and this has 8, so
    // don't renumber them to close the gap.
    Grab(self, other, 8, "Split Shotgun!", Rgb(self, other, 225, 191, 0));
}
