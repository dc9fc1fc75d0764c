// obj_bullet, the ship's bullet (a child of obj_player_attack_parent, which enemies and their shots name in
// their collision events): it counts itself, takes its colour from the power-up and the skin, weaves under
// the tornado power-up, leaves a trail, and goes 64 pixels outside the room or on the first enemy shot or
// fully shown enemy it touches. The firing script gives it atk, direction, speed and its scales right after
// its Create; the damage is the enemy's to apply.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(make_colour_rgb);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(instance_destroy);
NEBULA_VARIABLE(bullets_fired);
NEBULA_VARIABLE(direction_point);
NEBULA_VARIABLE(direction_add);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(player_sprite);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(scale);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& v) { return Get(self, v).Real(); }
Value Hsv(CInstance* self, CInstance* other, const Value& hue) {
    return CallValue(self, other, fn::make_colour_hsv, {hue, 255, 255});
}

// The bullet colour of each skin sprite but the last, whose hue follows the main controller's.
struct SkinColour {
    int32_t sprite;
    double hue;  // -1: the fixed colour of the plain ship
};
constexpr SkinColour kSkinColours[] = {
    {spr_player_normal, -1}, {spr_skin1, 144}, {spr_skin2, 20}, {spr_skin3, 96}, {spr_skin4, 224}};

}  // namespace

void qsl_Object_obj_bullet_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    SetGlobal(var::bullets_fired, GetGlobal(var::bullets_fired).Real() + 1);
    frame.line = 2;
    Set(self, var::direction_point, GetTarget(obj_player, var::image_angle).Real() + 90);  // the first ship's
    Set(self, var::direction_add, 0);
    frame.line = 4;
    // The first row that holds: insanity, double attack, then the skin; any other sprite leaves it white.
    if (Equal(GetGlobal(var::powerup).Real(), 6)) {
        Set(self, var::image_blend, Hsv(self, other, CallValue(self, other, fn::random, {255})));
        return;
    }
    if (Equal(GetGlobal(var::attack).Real(), 2)) {
        Set(self, var::image_blend, Hsv(self, other, 2));
        return;
    }
    const Value sprite = GetGlobal(var::player_sprite);
    for (const SkinColour& c : kSkinColours) {
        if (!Equal(sprite, Value(c.sprite))) continue;
        Set(self, var::image_blend,
            c.hue < 0 ? CallValue(self, other, fn::make_colour_rgb, {255, 238, 138}) : Hsv(self, other, c.hue));
        return;
    }
    if (Equal(sprite, Value(spr_skin5)))
        Set(self, var::image_blend, Hsv(self, other, GetTarget(obj_main_control, var::hue).Real() + 128));
}

void qsl_Object_obj_bullet_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_particle_create, {4});  // the trail
    frame.line = 2;
    // The tornado weave: the turning rate swings by 2 degrees a step towards the ship's facing at firing.
    if (Equal(GetGlobal(var::powerup).Real(), 4)) {
        if (GreaterOrEqual(Real(self, var::direction), Real(self, var::direction_point))) {
            Set(self, var::direction_add, Real(self, var::direction_add) - 2);
        } else {
            Set(self, var::direction_add, Real(self, var::direction_add) + 2);
        }
        Set(self, var::direction, Real(self, var::direction) + Real(self, var::direction_add));
    }
    frame.line = 9;
    Set(self, var::image_angle, Real(self, var::direction) - 90);
    frame.line = 10;
    const double x = Real(self, var::x), y = Real(self, var::y);
    if (Greater(y, Real(self, var::room_height) + 64) || Less(y, -64) || Greater(x, Real(self, var::room_width) + 64) ||
        Less(x, -64))
        Call(self, other, fn::instance_destroy);
}

// An enemy shot always spends the bullet; the shot decides its own fate.
void qsl_Object_obj_bullet_Collision_147(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_destroy);
}

// An enemy spends it only when fully shown and at least half size (its own event may also have).
void qsl_Object_obj_bullet_Collision_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Equal(Real(other, var::image_alpha), 1) && GreaterOrEqual(Real(other, var::scale), 0.5))
        Call(self, other, fn::instance_destroy);
}
