// The return from below the room. An enemy that dives through the bottom is set aside (destroyed without its
// death effects) and replaced by a return marker, an obj_enemy_moveback that carries its object, start point
// and statistics, glides back up to the start point in about 100 steps, swelling to twice the enemy's size
// on the first stretch and shrinking back on the last, and there re-creates the enemy with the hit points it
// had left. Some formation types return as a whole group: every other member of the same object (and of the
// partner object, for 3 and 35) with the same scale.
//
// scr_enemy_moveback() runs on an enemy (the parent's Step for the return list, obj_enemy_29's Step),
// scr_enemy_moveback_start() on the enemy that returns, scr_enemy_moveback_step() on a marker (its whole
// Step).
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_moveback_start);
NEBULA_FUNCTION(instance_destroy);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xstart);
NEBULA_VARIABLE(ystart);
NEBULA_VARIABLE(id);
NEBULA_VARIABLE(object_index);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(moveback_start);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(original_obj);
NEBULA_VARIABLE(original_start_x);
NEBULA_VARIABLE(original_start_y);
NEBULA_VARIABLE(yspeed);
NEBULA_VARIABLE(original_hp);
NEBULA_VARIABLE(original_tothp);
NEBULA_VARIABLE(original_scale);
NEBULA_VARIABLE(original_hue);
NEBULA_VARIABLE(original_rainbow);
NEBULA_VARIABLE(original_spd);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }

// The types whose speed the marker keeps for them.
bool KeepsSpeed(double object) {
    return Equal(object, obj_enemy_9) || Equal(object, obj_enemy_11) || Equal(object, obj_enemy_29);
}
// The formation types that return as a group.
bool ReturnsAsAGroup(double object) {
    for (const int32_t o : {obj_enemy_3, obj_enemy_5, obj_enemy_6, obj_enemy_11, obj_enemy_12, obj_enemy_35}) {
        if (Equal(object, o)) return true;
    }
    return false;
}

// Every instance of object other than the returning one (leader) that has not started its return and has
// its scale starts it. A member whose hit points are used up is left to die in its own Step, so that its
// kill counts.
void GroupReturn(CInstance* leader, CInstance* other, double object) {
    const double id = Real(leader, var::id), scale = Real(leader, var::scale);
    With(leader, other, object, [&](CInstance* self, CInstance* other) {
        if (Equal(Real(self, var::id), id) || Greater(Real(self, var::moveback_start), 0.5)) return;
        if (!Equal(Real(self, var::scale), scale) || LessOrEqual(Real(self, var::hp), 0)) return;
        Call(self, other, fn::scr_enemy_moveback_start);
    });
}

}  // namespace

void qsl_Script_scr_enemy_moveback(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Greater(Real(self, var::y), Real(self, var::room_height))) Call(self, other, fn::scr_enemy_moveback_start);
}

void qsl_Script_scr_enemy_moveback_start(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::moveback_start, 1);
    frame.line = 2;
    const double marker = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemy_moveback);
    With(self, other, marker, [](CInstance* self, CInstance* enemy) {
        // A dead enemy never returns; the rest still runs on the doomed marker.
        if (LessOrEqual(Real(enemy, var::hp), 0)) Call(self, enemy, fn::instance_destroy);
        Set(self, var::original_obj, Get(enemy, var::object_index));
        Set(self, var::original_start_x, Get(enemy, var::xstart));
        Set(self, var::original_start_y, Get(enemy, var::ystart));
        Set(self, var::yspeed, (Real(self, var::y) - Real(self, var::original_start_y)) / 100);
        Set(self, var::original_hp, Get(enemy, var::hp));
        Set(self, var::original_tothp, Get(enemy, var::tothp));
        Set(self, var::original_scale, Get(enemy, var::scale));
        Set(self, var::original_hue, Get(enemy, var::hue));
        Set(self, var::original_rainbow, Get(enemy, var::rainbow));
        Set(self, var::image_xscale, Get(enemy, var::scale));
        Set(self, var::image_yscale, Get(enemy, var::scale));
        if (KeepsSpeed(Real(self, var::original_obj))) Set(self, var::original_spd, Get(enemy, var::spd));
        Set(self, var::sprite_index, Get(enemy, var::sprite_index));
        Set(self, var::image_index, Get(enemy, var::image_index));
        Set(self, var::image_speed, Get(enemy, var::image_speed));
        Set(self, var::image_blend, Get(enemy, var::image_blend));
    });
    frame.line = 22;
    const double object = Real(self, var::object_index);
    if (ReturnsAsAGroup(object)) {
        GroupReturn(self, other, object);
        if (Equal(object, obj_enemy_3)) GroupReturn(self, other, obj_enemy_35);
        if (Equal(object, obj_enemy_35)) GroupReturn(self, other, obj_enemy_3);
    }
    frame.line = 30;
    // Set aside: no death effects, experience or statistics.
    Call(self, other, fn::instance_destroy);
}

void qsl_Script_scr_enemy_moveback_step(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    const double h = Real(self, var::room_height), s = Real(self, var::original_scale);
    const double startX = Real(self, var::original_start_x), startY = Real(self, var::original_start_y);
    frame.line = 1;
    // Swells to twice the size on the first stretch of the climb, shrinks back on the last.
    const double y = Real(self, var::y);
    if (Greater(y, h - h * 0.25 + startY)) {
        for (const Variable* scale : {&var::image_xscale, &var::image_yscale}) {
            const double v = Real(self, *scale);
            if (Less(v, 2 * s)) Set(self, *scale, v + (2 * s - v) * 0.0625);
        }
    } else if (Less(y, h * 0.25 + startY)) {
        for (const Variable* scale : {&var::image_xscale, &var::image_yscale}) {
            const double v = Real(self, *scale);
            if (Greater(v, s)) Set(self, *scale, v + (s - v) / 16);
        }
    }
    frame.line = 10;
    Set(self, var::x, Real(self, var::x) + (startX - Real(self, var::x)) / 8);
    Set(self, var::y, Real(self, var::y) - Real(self, var::yspeed));
    frame.line = 12;
    if (!LessOrEqual(Real(self, var::y), startY + 8)) return;
    Set(self, var::x, startX);
    const double enemy = InstanceCreate(self, other, startX, startY, Real(self, var::original_obj));
    With(self, other, enemy, [](CInstance* self, CInstance* marker) {
        Set(self, var::first, 0);
        Set(self, var::scale, Get(marker, var::original_scale));
        Set(self, var::image_xscale, Get(self, var::scale));
        Set(self, var::image_yscale, Get(self, var::scale));
        Set(self, var::hp, Get(marker, var::original_hp));
        Set(self, var::tothp, Get(marker, var::original_tothp));
        Set(self, var::hue, Get(marker, var::original_hue));
        Set(self, var::rainbow, Get(marker, var::original_rainbow));
        if (KeepsSpeed(Real(marker, var::original_obj))) Set(self, var::spd, Get(marker, var::original_spd));
        Set(self, var::image_blend, Get(marker, var::image_blend));
        Set(self, var::image_index, Get(marker, var::image_index));
        if (Equal(Real(self, var::object_index), obj_enemy_38)) Set(self, var::image_index, 1);
    });
    frame.line = 28;
    Call(self, other, fn::instance_destroy);
}
