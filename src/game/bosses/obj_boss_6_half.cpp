// obj_boss_6_half, one of the two halves boss 6 splits into at its death (number 1, and -1 drawn mirrored).
// While its twin lives it swings to and fro through the room's centre and now and then drops a homing bomb;
// alone it circles the centre at up to 10 pixels a step and fires rings of 60 or a bomb. It flickers through
// thirteen hues. Its death bursts into a bomb and 120 shots. The movement and attacks come before the shared
// step, so a half at 0 hit points moves and may attack once more in the step it dies. Its Create and its
// collision with the bullets are the parent's.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(instance_number);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(motion_add);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(min);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(number);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
double Random(CInstance* self, CInstance* other, double n) { return CallValue(self, other, fn::random, {n}).Real(); }

// A homing bomb in a random direction at 9.
void Bomb(CInstance* self, CInstance* other) {
    const double bomb = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_boss_6_bomb);
    With(self, other, bomb, [](CInstance* self, CInstance* other) {
        Set(self, var::direction, Random(self, other, 360));
        Set(self, var::speed, 9);
    });
}

// n standard shots at the half, the i-th heading i × apart, each at speed(i).
template <class Speed>
void Ring(CInstance* self, CInstance* other, int n, double apart, Speed&& speed) {
    for (int i = 0; i < n; ++i) {
        const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
        With(self, other, shot, [&](CInstance* self, CInstance* other) {
            Set(self, var::speed, speed(self, other));
            Set(self, var::direction, i * apart);
        });
    }
}
double FastShot(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::random_range, {18, 24}).Real();
}
double BurstShot(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::random_range, {10, 25}).Real();
}

double ToCentre(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::point_direction,
                     {Get(self, var::x), Get(self, var::y), Real(self, var::room_width) * 0.5,
                      Real(self, var::room_height) * 0.5})
        .Real();
}
}  // namespace

// The death burst: three sounds, a bomb and 120 shots all round, 3 degrees apart.
void qsl_Object_obj_boss_6_half_Destroy_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_sound_play, {1});
    Call(self, other, fn::scr_sound_play, {2});
    Call(self, other, fn::scr_sound_play, {7});
    frame.line = 4;
    Bomb(self, other);
    frame.line = 8;
    Ring(self, other, 120, 3, BurstShot);
}

void qsl_Object_obj_boss_6_half_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {750, 12, 7, 0});
    frame.line = 2;
    Set(self, var::image_speed, 0.25);
    frame.line = 3;
    Set(self, var::image_xscale, Real(self, var::image_xscale) * Real(self, var::number));
}

void qsl_Object_obj_boss_6_half_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Get(self, var::ready).IsTrue()) return;
    frame.line = 2;
    if (Equal(CallValue(self, other, fn::instance_number, {obj_boss_6_half}).Real(), 1)) {
        // Alone: circling the centre, rings of 60 or (one time in four) a bomb.
        frame.line = 3;
        Call(self, other, fn::motion_add, {ToCentre(self, other), 1.5});
        Set(self, var::direction, Real(self, var::direction) + 4);
        Set(self, var::speed, CallValue(self, other, fn::min, {Get(self, var::speed), 10}));
        frame.line = 6;
        if (Less(Random(self, other, 20), 1)) {
            if (Greater(Random(self, other, 1), 0.75)) {
                Bomb(self, other);
            } else {
                Call(self, other, fn::scr_sound_play, {7});
                Ring(self, other, 60, 6, FastShot);
            }
        }
    } else {
        // With its twin: pulled to the centre with no limit, so the two swing through it.
        frame.line = 20;
        Call(self, other, fn::motion_add, {ToCentre(self, other), 0.5});
        if (Less(Random(self, other, 120), 1)) Bomb(self, other);
    }
    frame.line = 26;
    Call(self, other, fn::scr_enemy_step, {noone});
    frame.line = 27;
    if (Less(Random(self, other, 4), 1)) {
        Set(self, var::hue, CallValue(self, other, fn::choose,
                                      {8, 16, 64, 80, 96, 136, 144, 160, 176, 192, 208, 224, 240}));
    }
}

// Mirrored by image_xscale across (number -1), at scale down.
void qsl_Object_obj_boss_6_half_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::draw_sprite_ext,
         {Get(self, var::sprite_index), Get(self, var::image_index), Get(self, var::x), Get(self, var::y),
          Get(self, var::image_xscale), Get(self, var::scale), Get(self, var::image_angle), Get(self, var::image_blend),
          Get(self, var::image_alpha)});
}
