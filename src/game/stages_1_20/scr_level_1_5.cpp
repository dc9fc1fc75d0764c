// The stage scripts of levels 1 to 5: the first four enemy types in growing numbers and sizes with one shot
// power-up each (stages 1 to 4), then boss 1 alone (stage 5). Each wave is one case of the controller's
// truncated wave; the wave after the last one that creates is the closing wave, which wins the level.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/stages_1_20/stage_spawn.h"

NEBULA_FUNCTION(max);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);

namespace {

using namespace nebula;
using stage::Spawn;

// Where a create's x is measured from: the room's centre c, its left edge (an absolute x) or its right
// edge w. room_width is read anew for every create.
enum class From { kCentre, kLeft, kRight };
// y is a plain room coordinate for all three origins; only the horizontal value depends on from.
// With kLeft, dx holds the absolute x itself.
struct At {
    From from;
    double dx, y;
};
At C(double dx, double y) { return {From::kCentre, dx, y}; }
At L(double x, double y) { return {From::kLeft, x, y}; }
// dx must be negative to land inside the room, since it is added to the right edge.
At R(double dx, double y) { return {From::kRight, dx, y}; }

// Turns a place into a room x. With a room 1280 wide, C(-128, y) gives 640 - 128 = 512, L(192, y)
// gives 192 and R(-192, y) gives 1088. The left-edge case returns before the width is read, as it
// does not depend on it.
double X(CInstance* self, At at) {
    if (at.from == From::kLeft) return at.dx;
    const double w = Get(self, var::room_width).Real();
    return (at.from == From::kCentre ? w * 0.5 : w) + at.dx;
}

// Resolves the place, then hands Spawn the four fields as name and value pairs. first is 1 for
// each enemy made here, bosses included, so callers choose only scale, rainbow and hue.
void Enemy(CInstance* self, CInstance* other, At at, double object, double scale, double rainbow, double hue) {
    Spawn(self, other, X(self, at), at.y, object,
          {{&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, hue}});
}
// One row of the same enemy at several places, in order.
void Row(CInstance* self, CInstance* other, std::initializer_list<At> places, double object, double scale,
         double rainbow, double hue) {
    // The list order is the creation order, and one scale, rainbow and hue apply to the whole
    // list. A row whose hues differ needs separate Enemy calls instead.
    for (const At& at : places) Enemy(self, other, at, object, scale, rainbow, hue);
}
// Stores the limited form of a power-up: a time together with infinite_powerup 0.
void Pickup(CInstance* self, CInstance* other, At at, double object, double seconds) {
    Spawn(self, other, X(self, at), at.y, object, {{&var::time, seconds}, {&var::infinite_powerup, 0}});
}

// Gives the case number for the switch. A wave of 2.9 selects case 2, and -0.5 truncates to zero
// and selects case 0.
int Wave(CInstance* self) {
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined. Anything below -1 becomes -1 and anything huge becomes 1000000, neither of which
    // has a case. A NaN also ends as 1000000, since fmin returns its other argument.
    return static_cast<int>(std::fmax(-1, std::fmin(1e6, std::trunc(Get(self, var::wave).Real()))));
}

void Win(CInstance* self) { Set(self, var::win, 1); }

}  // namespace

void qsl_Script_scr_level_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // A case creates its whole wave in one call. Nothing in this function advances wave or records
    // that a wave was made, so a second call with the same wave creates it again; the caller has
    // to call once per wave.
    switch (Wave(self)) {
        case 0:
            Enemy(self, other, C(0, -64), obj_enemy_1, 1, 0, 144);
            break;
        case 1:
            frame.line = 10;
            Enemy(self, other, C(0, -192), obj_enemy_1, 2, 0, 8);
            Row(self, other, {C(-64, -128), C(64, -64)}, obj_enemy_1, 1, 0, 144);
            break;
        case 2:
            frame.line = 29;
            Enemy(self, other, C(0, -192), obj_enemy_2, 1, 0, 64);
            Row(self, other, {C(-128, -128), C(128, -64)}, obj_enemy_1, 2, 0, 8);
            break;
        case 3:
            frame.line = 48;
            Enemy(self, other, C(0, -192), obj_enemy_2, 2, 1, 224);
            Row(self, other, {C(-128, -128), C(128, -64)}, obj_enemy_2, 1, 1, 64);
            break;
        case 4:
            frame.line = 67;
            Pickup(self, other, C(0, -64), obj_powerup_triple_shot, 20);
            // Three rows of three, 128 apart across and 64 apart upward, each made centre, left,
            // right. The two enemies of scale 3 follow on the centre line above them.
            Row(self, other, {C(0, -64), C(-128, -64), C(128, -64)}, obj_enemy_1, 1, 0, 144);
            Row(self, other, {C(0, -128), C(-128, -128), C(128, -128)}, obj_enemy_2, 1, 0, 64);
            Row(self, other, {C(0, -192), C(-128, -192), C(128, -192)}, obj_enemy_3, 1, 0, 192);
            Enemy(self, other, C(0, -256), obj_enemy_1, 3, 0, 32);
            Enemy(self, other, C(0, -384), obj_enemy_3, 3, 0, 160);
            break;
        case 5:
            frame.line = 140;
            // The closing case must stay one past the last creating case: adding a wave to the
            // level means moving this number up with it.
            Win(self);
            break;
        // Waves past the closing one, and the clamped values from Wave, end here without creating
        // or setting anything.
        default:
            break;
    }
}

void qsl_Script_scr_level_2(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Wave(self)) {
        case 0:
            // Made from right to left. The hue changes along the line, so Row cannot replace these
            // calls without regrouping them and changing the creation order.
            Enemy(self, other, C(256, -128), obj_enemy_1, 1, 0, 144);
            Enemy(self, other, C(128, -128), obj_enemy_1, 1, 0, 192);
            Enemy(self, other, C(0, -128), obj_enemy_1, 1, 0, 8);
            Enemy(self, other, C(-128, -128), obj_enemy_1, 1, 0, 192);
            Enemy(self, other, C(-256, -128), obj_enemy_1, 1, 0, 144);
            break;
        case 1:
            frame.line = 30;
            Enemy(self, other, C(192, -128), obj_enemy_2, 1, 0, 8);
            Enemy(self, other, C(96, -128), obj_enemy_2, 1, 0, 192);
            Enemy(self, other, C(0, -128), obj_enemy_2, 1, 0, 224);
            Enemy(self, other, C(-96, -128), obj_enemy_2, 1, 0, 192);
            Enemy(self, other, C(-192, -128), obj_enemy_2, 1, 0, 8);
            break;
        case 2:
            frame.line = 59;
            Enemy(self, other, C(128, -128), obj_enemy_3, 1, 0, 144);
            Enemy(self, other, C(64, -128), obj_enemy_3, 1, 0, 8);
            Enemy(self, other, C(0, -128), obj_enemy_3, 1, 0, 192);
            Enemy(self, other, C(-64, -128), obj_enemy_3, 1, 0, 8);
            Enemy(self, other, C(-128, -128), obj_enemy_3, 1, 0, 144);
            break;
        case 3:
            frame.line = 88;
            Row(self, other, {C(256, -128), C(128, -128), C(0, -128), C(-128, -128), C(-256, -128)}, obj_enemy_4, 1, 0,
                8);
            break;
        case 4:
            frame.line = 117;
            // The pickup fills the gap at the centre of the upper line, whose six enemies stand at
            // 64, 128 and 192 to either side. They are made right wing first, then the three of
            // the lower line, then the left wing.
            Pickup(self, other, C(0, -256), obj_powerup_triple_shot, 30);
            Enemy(self, other, C(192, -256), obj_enemy_1, 1, 1, 8);
            Enemy(self, other, C(128, -256), obj_enemy_1, 1, 1, 144);
            Enemy(self, other, C(64, -256), obj_enemy_1, 1, 1, 192);
            Enemy(self, other, C(128, -128), obj_enemy_2, 1, 1, 64);
            Enemy(self, other, C(0, -128), obj_enemy_3, 1, 1, 8);
            Enemy(self, other, C(-128, -128), obj_enemy_2, 1, 1, 64);
            Enemy(self, other, C(-64, -256), obj_enemy_1, 1, 1, 192);
            Enemy(self, other, C(-128, -256), obj_enemy_1, 1, 1, 144);
            Enemy(self, other, C(-192, -256), obj_enemy_1, 1, 1, 8);
            break;
        case 5:
            frame.line = 176;
            Enemy(self, other, C(0, -128), obj_enemy_1, 4, 1, 0);
            break;
        case 6:
            frame.line = 183;
            Win(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_3(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Wave(self)) {
        case 0: {
            Pickup(self, other, C(0, -64), obj_powerup_quintuple_shot, 30);
            frame.line = 8;
            // Three rows of nine, each from its own loop over i = 0 to 8.
            for (int i = 0; i < 9; ++i) {
                // The floor of 4 matters only for i = 0, where 9 * i is 0; from i = 1 the hue is
                // 9, 18 and so on up to 72.
                const double hue = CallValue(self, other, fn::max, {4, 9 * i}).Real();
                Enemy(self, other, C(-128 + 32 * i, -64), obj_enemy_1, 1, 0, hue);
            }
            frame.line = 17;
            // The hue carries on from the row before: 81 for i = 0, up to 153 for i = 8. The wider
            // step of 48 spreads this row from -192 to 192.
            for (int i = 0; i < 9; ++i) Enemy(self, other, C(-192 + 48 * i, -128), obj_enemy_1, 1, 0, 9 * i + 81);
            frame.line = 26;
            // Hues 162 to 234, again continuing in steps of 9.
            for (int i = 0; i < 9; ++i) Enemy(self, other, C(-192 + 48 * i, -192), obj_enemy_2, 1, 0, 9 * i + 162);
            frame.line = 35;
            // Takes the next hue step, 234 + 9 = 243, and shares its position with the fifth enemy
            // of the first row (i = 4, x offset 0).
            Enemy(self, other, C(0, -64), obj_enemy_3, 2, 0, 243);
            break;
        }
        case 1:
            frame.line = 42;
            Enemy(self, other, C(0, -64), obj_enemy_3, 3, 0, 8);
            break;
        case 2:
            frame.line = 49;
            // Waves 2 to 4 each create one large enemy, on the left, the right and the left again.
            Enemy(self, other, C(-192, -64), obj_enemy_1, 4, 1, 8);
            break;
        case 3:
            frame.line = 56;
            Enemy(self, other, C(192, -64), obj_enemy_2, 4, 1, 8);
            break;
        case 4:
            frame.line = 63;
            Enemy(self, other, C(-192, -64), obj_enemy_1, 5, 1, 8);
            break;
        case 5:
            frame.line = 70;
            Win(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_4(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Wave(self)) {
        case 0:
            // Measured from the two edges, so the pair keeps 192 from each side whatever the
            // room's width; centre offsets would not do that.
            Row(self, other, {L(192, -64), R(-192, -64)}, obj_enemy_4, 1, 0, 192);
            break;
        case 1:
            frame.line = 14;
            Enemy(self, other, L(192, -64), obj_enemy_4, 1, 0, 192);
            Enemy(self, other, C(0, -64), obj_enemy_2, 1, 0, 144);
            Enemy(self, other, R(-192, -64), obj_enemy_4, 1, 0, 192);
            break;
        case 2:
            frame.line = 33;
            Enemy(self, other, C(-128, -128), obj_enemy_4, 1, 0, 144);
            Enemy(self, other, C(0, -64), obj_enemy_4, 2, 0, 8);
            Enemy(self, other, C(128, -128), obj_enemy_4, 1, 0, 144);
            break;
        case 3:
            frame.line = 52;
            Pickup(self, other, C(0, -64), obj_powerup_quintuple_shot, 30);
            // The tip of a V: each following pair stands 64 further out and 64 higher, with the
            // hue falling by 32 from 224 to 96. The outermost pair has scale 2, and a single enemy
            // of scale 3 closes the shape from above at hue 64.
            Enemy(self, other, C(0, -64), obj_enemy_1, 1, 0, 8);
            Row(self, other, {C(-64, -128), C(64, -128)}, obj_enemy_1, 1, 0, 224);
            Row(self, other, {C(-128, -192), C(128, -192)}, obj_enemy_1, 1, 0, 192);
            Row(self, other, {C(-192, -256), C(192, -256)}, obj_enemy_1, 1, 0, 160);
            Row(self, other, {C(-256, -320), C(256, -320)}, obj_enemy_1, 1, 0, 128);
            Row(self, other, {C(-320, -384), C(320, -384)}, obj_enemy_1, 2, 0, 96);
            Enemy(self, other, C(0, -512), obj_enemy_1, 3, 0, 64);
            break;
        case 4:
            frame.line = 137;
            Row(self, other, {C(128, -64), C(-128, -64)}, obj_enemy_1, 3, 0, 144);
            Row(self, other, {C(128, -192), C(-128, -192)}, obj_enemy_2, 3, 0, 64);
            Row(self, other, {C(128, -320), C(-128, -320)}, obj_enemy_3, 3, 0, 192);
            // Unlike the three rows before it, this one hangs on the room's edges and is made left
            // first.
            Row(self, other, {L(128, -448), R(-128, -448)}, obj_enemy_4, 3, 0, 8);
            break;
        case 5:
            frame.line = 186;
            Win(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_level_5(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (Wave(self)) {
        case 0:
            // The boss goes through the same helper as ordinary enemies, so it gets the same four
            // fields, here with scale 4.
            Enemy(self, other, C(0, -64), obj_boss_1, 4, 0, 8);
            break;
        case 1:
            frame.line = 8;
            Win(self);  // the first step after the boss is gone
            break;
        default:
            break;
    }
}
