// obj_endless_enemy, endless mode's generated enemy (a child of obj_enemy_parent whose Step, Collision and
// Draw are its own): a random ship sprite at creation, its stats and pattern one step later once the spawner
// has given it spd, scale, first, rainbow and hue, its movement and step scripts (scr_endless_enemy.cpp), and
// an exit from the room by margins that let it wait above the top edge.
#include <iterator>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(event_inherited);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(floor);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(scr_enemy_hit);
NEBULA_FUNCTION(scr_endless_enemy_init);
NEBULA_FUNCTION(scr_endless_enemy_movement_set);
NEBULA_FUNCTION(scr_endless_enemy_movement_step);
NEBULA_FUNCTION(scr_endless_enemy_step);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);

namespace {

using namespace nebula;

// The three sprite groups, drawn uniformly, then a sprite uniformly within the group: the plain enemies in
// two halves, and the last enemies with the bosses and their parts.
constexpr int32_t kGroup0[] = {spr_enemy_1,  spr_enemy_2,  spr_enemy_3,  spr_enemy_4,  spr_enemy_5,  spr_enemy_6,
                               spr_enemy_7,  spr_enemy_8,  spr_enemy_9,  spr_enemy_10, spr_enemy_11, spr_enemy_12,
                               spr_enemy_13, spr_enemy_14, spr_enemy_15, spr_enemy_16};
constexpr int32_t kGroup1[] = {spr_enemy_17, spr_enemy_18, spr_enemy_19, spr_enemy_20, spr_enemy_21, spr_enemy_22,
                               spr_enemy_23, spr_enemy_24, spr_enemy_25, spr_enemy_26, spr_enemy_27, spr_enemy_28,
                               spr_enemy_29, spr_enemy_30, spr_enemy_31, spr_enemy_32};
constexpr int32_t kGroup2[] = {spr_enemy_33,       spr_enemy_34,     spr_enemy_35,       spr_enemy_36,
                               spr_boss_1,         spr_boss_2_normal, spr_boss_2_segment, spr_boss_3,
                               spr_boss_3_head,    spr_boss_4_ufo,   spr_boss_4_monster, spr_boss_5,
                               spr_boss_5_segment, spr_boss_6};
static_assert(std::size(kGroup0) + std::size(kGroup1) + std::size(kGroup2) == 46);

template <size_t N>
Value ChooseOf(CInstance* self, CInstance* other, const int32_t (&pool)[N]) {
    Value args[N];
    for (size_t i = 0; i < N; ++i) args[i] = pool[i];
    return CallValue(self, other, fn::choose, args, static_cast<int32_t>(N));
}

double RandomRange(CInstance* self, CInstance* other, double low, double high) {
    return CallValue(self, other, fn::random_range, {low, high}).Real();
}

}  // namespace

void qsl_Object_obj_endless_enemy_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);  // image_speed, ready 0, alarm[0] in one step
    frame.line = 2;
    Set(self, var::start, 0);
    frame.line = 3;
    const double group = CallValue(self, other, fn::choose, {0, 1, 2}).Real();
    frame.line = 4;
    Value sprite;
    if (Equal(group, 0)) {
        sprite = ChooseOf(self, other, kGroup0);
    } else if (Equal(group, 1)) {
        sprite = ChooseOf(self, other, kGroup1);
    } else {
        sprite = ChooseOf(self, other, kGroup2);
    }
    Set(self, var::sprite_index, sprite);
}

// One step after creation, with the spawner's values in place: the stats (5 in 7 draws 50-100 hit points,
// 1 in 7 100-150, 1 in 7 150-200, before scaling), then one of the sixteen patterns about equally often.
void qsl_Object_obj_endless_enemy_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double base = RandomRange(self, other, 50, 100);
    const double hp = base + CallValue(self, other, fn::choose, {0, 0, 0, 0, 0, 50, 100}).Real();
    const double atk = RandomRange(self, other, 7, 9);
    const double def = RandomRange(self, other, 4, 6);
    Call(self, other, fn::scr_endless_enemy_init, {hp, atk, def});
    frame.line = 2;
    const Value pattern = CallValue(self, other, fn::floor, {RandomRange(self, other, 0, 15.99)});
    Call(self, other, fn::scr_endless_enemy_movement_set, {pattern});
}

void qsl_Object_obj_endless_enemy_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_endless_enemy_movement_step);
    frame.line = 2;
    Call(self, other, fn::scr_endless_enemy_step);
}

// A player's bullet touches the enemy (other is the bullet): it hurts only once the set-up has run.
void qsl_Object_obj_endless_enemy_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Get(self, var::start).IsTrue()) Call(self, other, fn::scr_enemy_hit);
}

// Outside the room: gone past the margins, but an enemy waiting above the top edge (down to row -160) stays.
void qsl_Object_obj_endless_enemy_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double x = Get(self, var::x).Real(), y = Get(self, var::y).Real();
    const double w = Get(self, var::room_width).Real(), h = Get(self, var::room_height).Real();
    if (Greater(y, h + 32) || Less(y, -160) || Greater(x, w + 32) || Less(x, -32)) {
        Call(self, other, fn::instance_destroy);
    }
}

void qsl_Object_obj_endless_enemy_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    DrawAtScale(self, other);
}
