// obj_enemy_parent, the parent of every enemy type and boss: the record's first values at creation (the
// type's own set-up follows one step later in its Alarm 0, once the creator's with-block has given it scale,
// first, rainbow, hue and its movement values), the shared step of the types that rely on the parent for it,
// damage by the player's bullets, and the drawing at scale.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_movement_step);
NEBULA_FUNCTION(scr_enemy_moveback);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_enemy_hit);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(modifier);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(object_index);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);

namespace {

using namespace nebula;

// The types whose return from below the room the parent's step starts.
constexpr int32_t kReturnList[] = {obj_enemy_1,  obj_enemy_2,  obj_enemy_3,  obj_enemy_4,  obj_enemy_5,  obj_enemy_6,
                                   obj_enemy_9,  obj_enemy_11, obj_enemy_12, obj_enemy_13, obj_enemy_22, obj_enemy_23,
                                   obj_enemy_29, obj_enemy_32, obj_enemy_33, obj_enemy_35, obj_enemy_37, obj_enemy_38,
                                   obj_enemy_46, obj_enemy_53, obj_enemy_54, obj_enemy_64};
static_assert(std::size(kReturnList) == 22);

// The types whose colour, death and shot timer the parent's step runs (with no shot of its own: these types
// fire, if at all, through their movement pattern).
constexpr int32_t kStepList[] = {
    obj_enemy_1,  obj_enemy_2,  obj_enemy_3,  obj_enemy_4,  obj_enemy_5,  obj_enemy_6,  obj_enemy_7,  obj_enemy_11,
    obj_enemy_12, obj_enemy_13, obj_enemy_14, obj_enemy_15, obj_enemy_17, obj_enemy_23, obj_enemy_31, obj_enemy_32,
    obj_enemy_33, obj_enemy_35, obj_enemy_37, obj_enemy_38, obj_enemy_39, obj_enemy_40, obj_enemy_41, obj_enemy_42,
    obj_enemy_43, obj_enemy_44, obj_enemy_45, obj_enemy_46, obj_enemy_47, obj_enemy_48, obj_enemy_49, obj_enemy_50,
    obj_enemy_51, obj_enemy_52, obj_enemy_53, obj_enemy_54, obj_enemy_55, obj_enemy_56, obj_enemy_57, obj_enemy_58,
    obj_enemy_59, obj_enemy_60, obj_enemy_61, obj_enemy_62, obj_enemy_63, obj_enemy_64, obj_enemy_65, obj_enemy_67};
static_assert(std::size(kStepList) == 48);

// object_index compared with each listed object in turn.
template <size_t N>
bool Listed(double object, const int32_t (&list)[N]) {
    for (const int32_t listed : list) {
        if (Equal(object, listed)) return true;
    }
    return false;
}

}  // namespace

void qsl_Object_obj_enemy_parent_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_speed, 2 / Get(self, var::room_speed).Real());  // two frames a second
    frame.line = 2;
    Set(self, var::ready, 0);
    frame.line = 3;
    Set(self, var::alarm, 0, 1);
    frame.line = 4;
    Set(self, var::modifier, GetGlobal(var::level).Real() / 120 + 1);
}

void qsl_Object_obj_enemy_parent_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_movement_step);
    frame.line = 2;
    if (Listed(Get(self, var::object_index).Real(), kReturnList)) Call(self, other, fn::scr_enemy_moveback);
    frame.line = 3;
    if (Listed(Get(self, var::object_index).Real(), kStepList)) Call(self, other, fn::scr_enemy_step, {noone});
}

// A player's bullet touches the enemy: other is the bullet.
void qsl_Object_obj_enemy_parent_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_hit);
}

// Always at scale in both directions, whatever image_xscale and image_yscale hold.
void qsl_Object_obj_enemy_parent_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    DrawAtScale(self, other);
}
