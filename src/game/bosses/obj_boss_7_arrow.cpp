// obj_boss_7_arrow, one arrow of boss 7's walls. Made in the middle of the room, it follows, at 12 pixels a
// step, the sweep that the boss's dir_arrow picks (pth_boss_7_arrow_r for +1, else _l): out beyond one side
// of the room, down and back in, 336 pixels below its start; from then on it flies horizontally at 12 against
// the boss's current dir_arrow, which it reads anew every step, and is gone once it leaves the room. It fades
// in, points along its flight and takes its hue from the height it was made at, so a column shows a band of
// hues. Made while no boss 7 exists it never moves. Its creator sets none of its variables. Default drawing.
#include "game/NebulaCode.h"
#include "game/enemies/enemy_weapon_effects.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(path_start);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(dir_arrow);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(path_position);
NEBULA_VARIABLE(path_index);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_blend);

using namespace nebula;

namespace {
bool BossExists(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::instance_exists, {obj_boss_7}).IsTrue();
}
}  // namespace

void qsl_Object_obj_boss_7_arrow_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::atk, 8);
    frame.line = 2;
    if (BossExists(self, other)) {
        // Relative to where it was made, stopping at the end (path_position 1, path_index -1).
        const double path =
            Equal(GetTarget(obj_boss_7, var::dir_arrow).Real(), 1) ? pth_boss_7_arrow_r : pth_boss_7_arrow_l;
        Call(self, other, fn::path_start, {path, 12, 0, 0});
    }
    frame.line = 7;
    Set(self, var::image_alpha, 0);
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::y).Real() * 0.25, 255, 255}));
}

// After the path the test holds every step, so the flight follows dir_arrow for as long as the arrow lives:
// one whose boss turned while it was on its path leaves by the side it came from.
void qsl_Object_obj_boss_7_arrow_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_angle, Get(self, var::direction));
    frame.line = 2;
    const double alpha = Get(self, var::image_alpha).Real();
    Set(self, var::image_alpha, alpha + (1 - alpha) * 0.125);
    frame.line = 3;
    if (Equal(Get(self, var::path_position).Real(), 1) && BossExists(self, other))
        Set(self, var::hspeed, GetTarget(obj_boss_7, var::dir_arrow).Real() * -12);
}

// Spent on the ship (whose own event has taken the damage), without a sound.
void qsl_Object_obj_boss_7_arrow_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    enemies::Particles(self, other, 15);
    frame.line = 3;
    Call(self, other, fn::instance_destroy);
}

// The sweep leads out of the room and back: only an arrow off its path is gone.
void qsl_Object_obj_boss_7_arrow_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Equal(Get(self, var::path_index).Real(), -1)) Call(self, other, fn::instance_destroy);
}
