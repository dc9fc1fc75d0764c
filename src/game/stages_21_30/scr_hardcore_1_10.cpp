// The ten stage scripts of hardcore mode: the hardcore enemy types in rows, columns and loops (stages 1 to 4
// and 6 to 9), boss 7 alone (stage 5, no ending) and boss 8 from below the room followed by the ending
// (stage 10). Each wave is one case of the controller's truncated wave; the wave after the last one that
// creates is the closing wave, which only wins the stage. room_width and room_height are read anew for
// every create, through the arguments of each Spawn call.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/stages_1_20/stage_spawn.h"

NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(random);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(number);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);

namespace {

using namespace nebula;
using stage::Spawn;

double W(CInstance* self) { return Get(self, var::room_width).Real(); }
double H(CInstance* self) { return Get(self, var::room_height).Real(); }
double Cx(CInstance* self) { return W(self) * 0.5; }

// The fields are written after the creation event has run, so they replace whatever that event put
// in them. first is 1 for every enemy made here; scale, rainbow and hue are the caller's choice.
void Enemy(CInstance* self, CInstance* other, double x, double y, double object, double scale, double rainbow,
           double hue) {
    Spawn(self, other, x, y, object,
          {{&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, hue}});
}
// Like Enemy, with number stored last. The callers use it for groups created on one and the same
// spot, where number, and at times hue, is what differs between the members.
void Numbered(CInstance* self, CInstance* other, double x, double y, double object, double scale,
              double rainbow, double hue, double number) {
    Spawn(self, other, x, y, object,
          {{&var::scale, scale}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::hue, hue},
           {&var::number, number}});
}
// An obj_enemy_44 of its own colours: rainbow drawn with choose(1, 0), then hue with random(255), on the
// engine's generator; number is stored between the two. The draws come just before the create rather than
// in the with-block after it: the enemy's creation event (its parent's) draws nothing, so the generator
// gives the same values either way.
void Drawn(CInstance* self, CInstance* other, double x, double y, double number) {
    const double rainbow = CallValue(self, other, fn::choose, {1, 0}).Real();
    const double hue = CallValue(self, other, fn::random, {255}).Real();
    Spawn(self, other, x, y, obj_enemy_44,
          {{&var::scale, 1}, {&var::first, 1}, {&var::rainbow, rainbow}, {&var::number, number}, {&var::hue, hue}});
}
// A pickup whose power-up lasts seconds.
void Pickup(CInstance* self, CInstance* other, double x, double y, double object, double seconds) {
    Spawn(self, other, x, y, object, {{&var::time, seconds}, {&var::infinite_powerup, 0}});
}
// A pickup whose power-up never runs out.
void Lasting(CInstance* self, CInstance* other, double x, double y, double object) {
    // time is not stored here, so it keeps whatever the creation event left in it; Pickup stores
    // both fields.
    Spawn(self, other, x, y, object, {{&var::infinite_powerup, 1}});
}

// Truncates the wave and clamps it to -1 to 1e6 before the cast, because converting a double that
// does not fit an int is undefined. 2.9 gives 2. A NaN comes out of fmin as 1e6, which, like -1,
// matches no case in the stage scripts and so creates nothing.
int Wave(CInstance* self) {
    return static_cast<int>(std::fmax(-1, std::fmin(1e6, std::trunc(Get(self, var::wave).Real()))));
}

// scr_hardcore_mode returns at once when win is true, so after this the wave counter stops and no
// stage script is called again for this controller.
void Win(CInstance* self) { Set(self, var::win, 1); }

}  // namespace

// scr_hardcore_mode raises wave before it calls a stage script, so a controller that starts at -1
// arrives here with 0. One call makes a whole wave, and the next call comes only when no enemy,
// returning enemy, ending or pause menu exists. The other stage scripts are driven the same way.
void qsl_Script_scr_hardcore_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CInstance* const s = self;
    CInstance* const o = other;
    switch (Wave(self)) {
        case 0:
            Enemy(s, o, Cx(s) - 64, -32, obj_enemy_37, 1, 1, 0);
            Enemy(s, o, Cx(s) + 64, -32, obj_enemy_37, 1, 1, 0);
            break;
        case 1:
            Enemy(s, o, Cx(s) - 128, -32, obj_enemy_38, 1, 0, 4);
            Enemy(s, o, Cx(s), -32, obj_enemy_38, 1, 1, 160);
            Enemy(s, o, Cx(s) + 128, -32, obj_enemy_38, 1, 0, 4);
            break;
        case 2:
            Enemy(s, o, Cx(s), -32, obj_enemy_40, 4, 1, 0);
            // k runs down from 16 to 1, so the farthest enemy is created first: y goes from -320
            // to -80. fmod keeps the hue below 256 and makes it repeat every four enemies: 0, 192,
            // 128, 64, then 0 again.
            for (double k = 16; k > 0; k -= 1) Enemy(s, o, Cx(s), -64 - 16 * k, obj_enemy_39, 1, 1, std::fmod(64 * k, 256));
            break;
        case 3:
            // Runs from right to left: the offsets from the centre are 176, 112, 48, -16, -80 and
            // -144, so the row's middle lies 16 to the right of the room's centre.
            for (double i = 0; i < 6; i += 1) Enemy(s, o, Cx(s) + 176 - 64 * i, -64, obj_enemy_41, 1, 0, 144);
            break;
        case 4:
            Pickup(s, o, Cx(s), -32, obj_powerup_triple_shot, 20);
            Enemy(s, o, Cx(s) - 128, -64, obj_enemy_42, 2, 0, 0);
            Enemy(s, o, Cx(s) + 128, -64, obj_enemy_42, 2, 0, 0);
            break;
        case 5:
            Win(s);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_hardcore_2(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CInstance* const s = self;
    CInstance* const o = other;
    switch (Wave(self)) {
        case 0: {
            const double hues[] = {144, 192, 144, 192};
            // m picks both the place and the hue, so hues needs one entry for each pass of the
            // loop. The column runs upwards from y -64 to -256.
            for (int m = 0; m < 4; ++m) Enemy(s, o, Cx(s), -64 - 64 * m, obj_enemy_43, 1, 0, hues[m]);
            break;
        }
        case 1:
            // The first four passes fill the right column, the last four the left one, and m % 4
            // restarts the height. m = 5 gives the left column, y -128 and hue 96. As a column
            // holds an even number, both columns show the same hue at the same height.
            for (int m = 0; m < 8; ++m)
                Enemy(s, o, Cx(s) + (m < 4 ? 32 : -32), -64 - 64 * (m % 4), obj_enemy_43, 1, 0, m % 2 == 0 ? 8 : 96);
            break;
        case 2:
            Enemy(s, o, Cx(s), -32, obj_enemy_40, 4, 1, 96);
            // This line of sixteen is filled downwards, from y -192 to -72, so the enemy nearest
            // the room is created last.
            for (double i = 0; i < 16; i += 1) Enemy(s, o, Cx(s), -192 + 8 * i, obj_enemy_39, 1, 1, 96);
            for (int m = 0; m < 8; ++m)
                Enemy(s, o, Cx(s) + (m < 4 ? 32 : -32), -64 - 32 * (m % 4), obj_enemy_43, 1, 1, m % 2 == 0 ? 8 : 96);
            break;
        case 3:
            Pickup(s, o, Cx(s), -32, obj_powerup_quintuple_shot, 12);
            Enemy(s, o, Cx(s) - 64, -32, obj_enemy_40, 4, 1, 224);
            Enemy(s, o, Cx(s) + 64, -32, obj_enemy_40, 4, 1, 224);
            // Each pass adds one enemy to both columns at the same height and hue. y goes from
            // -448 down to -72 while the hue falls from 192 to 4; the count of 48 keeps the hue
            // above 0.
            for (double i = 0; i < 48; i += 1) {
                Enemy(s, o, Cx(s) - 64, -448 + 8 * i, obj_enemy_39, 1, 1, 192 - 4 * i);
                Enemy(s, o, Cx(s) + 64, -448 + 8 * i, obj_enemy_39, 1, 1, 192 - 4 * i);
            }
            break;
        case 4:
            Enemy(s, o, Cx(s), -320, obj_enemy_47, 2, 1, 0);
            // All ten are created on the same spot, 160 below the obj_enemy_47 made just before,
            // and are told apart by number, 0 to 9. Each takes two draws from the generator, so
            // changing the count shifts every later random result.
            for (double i = 0; i < 10; i += 1) Drawn(s, o, Cx(s), -160, i);
            break;
        case 5:
            Win(s);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_hardcore_3(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CInstance* const s = self;
    CInstance* const o = other;
    switch (Wave(self)) {
        case 0:
            Pickup(s, o, Cx(s), -32, obj_powerup_triple_shot, 8);
            // i serves as both position and number, so number runs from -10 to 9 here and is
            // negative for the left part. The offsets go from -240 to 216, which puts the middle
            // of the row 12 to the left of the centre.
            for (double i = -10; i < 10; i += 1) Drawn(s, o, Cx(s) + 24 * i, -64, i);
            break;
        case 1:
            // x is counted from the left edge, 16 to 976, and does not follow room_width. The 8 *
            // j term slants each row: the first starts at y -64 and ends at -184, higher than the
            // start of the second row at -128. The hue is 24, 16 or 8 by row.
            for (double i = 0; i < 3; i += 1)
                for (double j = 0; j < 16; j += 1) Enemy(s, o, 16 + 64 * j, -64 - 64 * i - 8 * j, obj_enemy_45, 1, 0, 24 - 8 * i);
            break;
        case 2:
            Pickup(s, o, Cx(s), -32, obj_powerup_triple_shot, 10);
            // Three columns at the fixed positions x 256, 512 and 768, independent of room_width,
            // each going up from y -32 to -256.
            for (double i = 0; i < 3; i += 1)
                for (double j = 0; j < 8; j += 1) Enemy(s, o, 256 + 256 * i, -32 - 32 * j, obj_enemy_46, 1, 0, 8 - 8 * j);
            break;
        case 3:
            Lasting(s, o, Cx(s), -32, obj_powerup_split);
            // The offsets run from -192 to 160 and the hue from 4 to 48, both set by i, so the
            // colour shifts evenly from left to right.
            for (double i = 0; i < 12; i += 1) Enemy(s, o, Cx(s) - 192 + 32 * i, -32, obj_enemy_38, 1, 1, 4 + 4 * i);
            break;
        case 4:
            // i is the row and j the place in it. The hue depends on j alone, 132 to 176, so the
            // three enemies above one another match. The offsets run from -384 to 320.
            for (double i = 0; i < 3; i += 1)
                for (double j = 0; j < 12; j += 1) Enemy(s, o, Cx(s) - 384 + 64 * j, -64 - 64 * i, obj_enemy_38, 2, 1, 132 + 4 * j);
            break;
        case 5:
            Win(s);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_hardcore_4(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CInstance* const s = self;
    CInstance* const o = other;
    switch (Wave(self)) {
        case 0:
            for (double i = 0; i < 16; i += 1) Enemy(s, o, Cx(s) - 160 + 20 * i, -32, obj_enemy_37, 1, 1, 0);
            break;
        case 1:
            // Here i is the column and j the row, so the block of nine is created column by
            // column, each from y -64 up to -192.
            for (double i = 0; i < 3; i += 1)
                for (double j = 0; j < 3; j += 1) Enemy(s, o, Cx(s) - 64 + 64 * i, -64 - 64 * j, obj_enemy_37, 2, 0, 224);
            break;
        case 2:
            Pickup(s, o, Cx(s), -32, obj_powerup_rotate_shot, 8);
            // Here i is the row and j the column: the offsets -48, -16, 16 and 48 lie evenly about
            // the centre. The rows are only 8 apart, y -16 to -72, and the hue goes from 0 to 62.
            for (double i = 0; i < 8; i += 1)
                for (double j = 0; j < 4; j += 1) Enemy(s, o, Cx(s) - 48 + 32 * j, -16 - 8 * i, obj_enemy_43, 1, 1, 2 * i + 16 * j);
            break;
        case 3:
            Pickup(s, o, Cx(s), -32, obj_powerup_triple_shot, 3);
            // Nine enemies in steps of 64 reach from -256 to 256, with the fifth (i = 4) exactly
            // on the centre.
            for (double i = 0; i < 9; i += 1) Enemy(s, o, Cx(s) - 256 + 64 * i, -64, obj_enemy_48, 2, 1, 12);
            break;
        case 4:
            // Each pass makes one column: the obj_enemy_52 at y -64 first, then eight obj_enemy_50
            // behind it from -80 to -192. Their hues, 16 to 72, carry on from the leader's 8 in
            // steps of 8.
            for (double i = 0; i < 3; i += 1) {
                Enemy(s, o, Cx(s) - 96 + 96 * i, -64, obj_enemy_52, 1, 1, 8);
                for (double j = 0; j < 8; j += 1) Enemy(s, o, Cx(s) - 96 + 96 * i, -80 - 16 * j, obj_enemy_50, 1, 1, 16 + 8 * j);
            }
            break;
        case 5:
            Win(s);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_hardcore_5(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    switch (Wave(self)) {
        case 0:
            // The boss is the whole wave. The mode script holds the wave counter while it exists,
            // so case 1 is reached only once it is gone.
            Enemy(self, other, Cx(self), -256, obj_boss_7, 3, 0, 0);
            break;
        case 1:
            Win(self);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_hardcore_6(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CInstance* const s = self;
    CInstance* const o = other;
    switch (Wave(self)) {
        case 0:
            Enemy(s, o, Cx(s) - 128, -32, obj_enemy_64, 1, 1, 0);
            Enemy(s, o, Cx(s) + 128, -32, obj_enemy_64, 1, 1, 0);
            for (double i = 0; i < 5; i += 1) Enemy(s, o, Cx(s) - 64 + 32 * i, -32, obj_enemy_49, 1, 0, 144 + 8 * i);
            break;
        case 1:
            // Created in pairs, column by column: the lower enemy at y -64 with hue 0, then the
            // upper one at -128 with hue 12.
            for (double i = 0; i < 5; i += 1)
                for (double j = 0; j < 2; j += 1) Enemy(s, o, Cx(s) - 128 + 64 * i, -64 - 64 * j, obj_enemy_48, 1, 1, 12 * j);
            for (double i = 0; i < 5; i += 1) Enemy(s, o, Cx(s), -32 - 32 * i, obj_enemy_49, 1, 0, 4 + 8 * i);
            break;
        case 2:
            Enemy(s, o, Cx(s), -128, obj_enemy_51, 3, 0, 80);
            break;
        case 3:
            Enemy(s, o, Cx(s) - 128, -64, obj_enemy_52, 1, 1, 8);
            for (double i = 0; i < 16; i += 1) Enemy(s, o, Cx(s) - 128, -80 - 16 * i, obj_enemy_50, 1, 0, 224 + 8 * i);
            Enemy(s, o, Cx(s) + 128, -320, obj_enemy_47, 2, 0, 28);
            // The same arrangement as the last fight of stage 2, ten on one spot 160 below an
            // obj_enemy_47, but with fixed colours: hue 8 for an even number and 136 for an odd
            // one. It draws nothing from the generator.
            for (double i = 0; i < 10; i += 1)
                Numbered(s, o, Cx(s) + 128, -160, obj_enemy_44, 1, 0, std::fmod(i, 2) == 0 ? 8 : 136, i);
            break;
        case 4:
            Pickup(s, o, Cx(s), -32, obj_powerup_quintuple_shot, 8);
            for (double i = 0; i < 3; i += 1) Enemy(s, o, Cx(s) - 128, -64 - 16 * i, obj_enemy_52, 1, 1, 224 + 8 * i);
            for (double i = 0; i < 3; i += 1) Enemy(s, o, Cx(s) + 128, -64 - 16 * i, obj_enemy_52, 1, 1, 96 + 8 * i);
            break;
        case 5:
            Win(s);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_hardcore_7(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CInstance* const s = self;
    CInstance* const o = other;
    switch (Wave(self)) {
        case 0:
            Enemy(s, o, Cx(s) - 192, -64, obj_enemy_53, 1, 1, 8);
            Enemy(s, o, Cx(s) + 192, -64, obj_enemy_53, 1, 1, 8);
            Enemy(s, o, Cx(s), -64, obj_enemy_51, 1, 0, 160);
            break;
        case 1:
            Lasting(s, o, Cx(s), -32, obj_powerup_wave);
            Enemy(s, o, Cx(s), -64, obj_enemy_55, 2, 0, 144);
            // Seventy-two enemies in eight rows of nine. The first row is at y 0, the top edge
            // itself, and the last at -224. The hue belongs to the row, 0 to 112.
            for (double i = 0; i < 8; i += 1)
                for (double j = 0; j < 9; j += 1) Enemy(s, o, Cx(s) - 128 + 32 * j, -32 * i, obj_enemy_54, 1, 0, 16 * i);
            break;
        case 2:
            // The left column takes hues 0 to 112 and the right one 128 to 240, so the pair
            // together covers sixteen even steps of 16. The next loop repeats this 128 from the
            // centre.
            for (double i = 0; i < 8; i += 1) {
                Enemy(s, o, Cx(s) - 64, -32 * i, obj_enemy_37, 1, 0, 16 * i);
                Enemy(s, o, Cx(s) + 64, -32 * i, obj_enemy_37, 1, 0, 128 + 16 * i);
            }
            for (double i = 0; i < 8; i += 1) {
                Enemy(s, o, Cx(s) - 128, -32 * i, obj_enemy_37, 1, 0, 16 * i);
                Enemy(s, o, Cx(s) + 128, -32 * i, obj_enemy_37, 1, 0, 128 + 16 * i);
            }
            break;
        case 3:
            Enemy(s, o, Cx(s), -64, obj_enemy_56, 2, 1, 0);
            // An odd count puts one enemy on the centre: i = 8 gives offset 0, with eight on
            // either side out to -256 and 256.
            for (double i = 0; i < 17; i += 1) Enemy(s, o, Cx(s) - 256 + 32 * i, -32, obj_enemy_57, 1, 0, 16 * i);
            break;
        case 4:
            // A row above the top edge, a row below the bottom edge, a column left of the left edge and a
            // column right of the right edge.
            Enemy(s, o, Cx(s) - 32, -64, obj_enemy_56, 2, 1, 0);
            Enemy(s, o, Cx(s) + 32, -64, obj_enemy_56, 2, 1, 0);
            for (double i = 0; i < 17; i += 1) Enemy(s, o, Cx(s) - 256 + 32 * i, -32, obj_enemy_57, 1, 0, 16 * i);
            for (double i = 0; i < 17; i += 1) Enemy(s, o, Cx(s) - 256 + 32 * i, H(s) + 32, obj_enemy_57, 1, 0, 16 * i);
            // The side columns are centred on half the room's height in the same way as the rows
            // are on its width: i = 8 lies at exactly H * 0.5.
            for (double i = 0; i < 17; i += 1) Enemy(s, o, -32, H(s) * 0.5 - 256 + 32 * i, obj_enemy_57, 1, 0, 16 * i);
            for (double i = 0; i < 17; i += 1) Enemy(s, o, W(s) + 32, H(s) * 0.5 - 256 + 32 * i, obj_enemy_57, 1, 0, 16 * i);
            Enemy(s, o, Cx(s) - 128, -64, obj_enemy_53, 1, 0, 144);
            Enemy(s, o, Cx(s) + 128, -64, obj_enemy_53, 1, 0, 144);
            break;
        case 5:
            Win(s);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_hardcore_8(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CInstance* const s = self;
    CInstance* const o = other;
    switch (Wave(self)) {
        case 0:
            // The left column is completed before the right one starts. Each goes up from y -32 to
            // -320, with hue 0 to 144.
            for (const double dx : {-32.0, 32.0})
                for (double i = 0; i < 10; i += 1) Enemy(s, o, Cx(s) + dx, -32 - 32 * i, obj_enemy_58, 1, 0, 16 * i);
            break;
        case 1:
            Lasting(s, o, Cx(s), -32, obj_powerup_triple_shot);
            // The order of the list is the order of creation: both outer columns first, then the
            // inner two.
            for (const double dx : {-64.0, 64.0, -32.0, 32.0})
                for (double i = 0; i < 10; i += 1) Enemy(s, o, Cx(s) + dx, -32 - 32 * i, obj_enemy_58, 1, 1, 16 * i);
            Enemy(s, o, Cx(s), -32, obj_enemy_59, 2, 1, 16);
            break;
        case 2:
            Enemy(s, o, Cx(s) - 128, -32, obj_enemy_59, 2, 1, 16);
            Enemy(s, o, Cx(s), -32, obj_enemy_59, 3, 1, 144);
            Enemy(s, o, Cx(s) + 128, -32, obj_enemy_59, 2, 1, 16);
            break;
        case 3:
            Enemy(s, o, Cx(s), -32, obj_enemy_61, 3, 1, 12);
            // All ten start on the same spot as the obj_enemy_61 before them. number runs from 0
            // to 9 and the hue from 16 to 52; the next wave makes twenty in the same way, up to
            // number 19 and hue 92.
            for (double i = 0; i < 10; i += 1) Numbered(s, o, Cx(s), -32, obj_enemy_60, 1, 1, 16 + 4 * i, i);
            break;
        case 4:
            Enemy(s, o, Cx(s), -32, obj_enemy_61, 4, 1, 12);
            for (double i = 0; i < 20; i += 1) Numbered(s, o, Cx(s), -32, obj_enemy_60, 1, 1, 16 + 4 * i, i);
            break;
        case 5:
            Win(s);
            break;
        default:
            break;
    }
}

namespace {

// One of stage 9's side rows: twelve obj_enemy_65 at height y, from `from` (measured from the left edge, or from the right one) outwards in steps of 32 (to the
// left for a negative step), all of one hue.
void SideRow(CInstance* s, CInstance* o, bool right, double from, double step, double y, double hue) {
    // from and step must both point away from the room: negative on the left, positive on the
    // right. With -96 and -32 the left row runs from x -96 to -448; with 128 and 32 the right one
    // runs from W + 128 to W + 480.
    for (double i = 0; i < 12; i += 1)
        Enemy(s, o, (right ? W(s) : 0) + from + step * i, y, obj_enemy_65, 1, 1, hue);
}

}  // namespace

void qsl_Script_scr_hardcore_9(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CInstance* const s = self;
    CInstance* const o = other;
    switch (Wave(self)) {
        case 0:
            Enemy(s, o, Cx(s), -64, obj_enemy_62, 2, 0, 160);
            for (double i = 0; i < 16; i += 1) Enemy(s, o, Cx(s), -96 - 32 * i, obj_enemy_63, 1, 0, 160);
            break;
        case 1:
            Pickup(s, o, Cx(s), -32, obj_powerup_rotate_shot, 20);
            // Three columns at offsets -256, 0 and 256. A leader has hue 0, 64 or 128, and its
            // sixteen followers go on from there in steps of 8: in the middle column the leader
            // has 64 and the followers 72 to 192.
            for (double i = 0; i < 3; i += 1) {
                Enemy(s, o, Cx(s) - 256 + 256 * i, -64, obj_enemy_62, 2, 1, 64 * i);
                for (double j = 0; j < 16; j += 1)
                    Enemy(s, o, Cx(s) - 256 + 256 * i, -96 - 32 * j, obj_enemy_63, 1, 1, 8 + 64 * i + 8 * j);
            }
            break;
        case 2:
            // The rows alternate between left and right. Each next one is 48 lower, starts 32
            // farther out and has a hue 32 higher, so they reach the room one after another if
            // they move in at the same speed.
            SideRow(s, o, false, -96, -32, 64, 16);
            SideRow(s, o, true, 128, 32, 112, 48);
            SideRow(s, o, false, -160, -32, 160, 80);
            SideRow(s, o, true, 192, 32, 208, 112);
            break;
        case 3:
            Pickup(s, o, Cx(s), -32, obj_powerup_split, 7);
            Enemy(s, o, Cx(s), -64, obj_enemy_51, 3, 0, 8);
            // The first four calls repeat the rows of wave 2; the other four continue the same
            // steps down to y 400 and hue 240, ninety-six enemies in all.
            SideRow(s, o, false, -96, -32, 64, 16);
            SideRow(s, o, true, 128, 32, 112, 48);
            SideRow(s, o, false, -160, -32, 160, 80);
            SideRow(s, o, true, 192, 32, 208, 112);
            SideRow(s, o, false, -224, -32, 256, 144);
            SideRow(s, o, true, 256, 32, 304, 176);
            SideRow(s, o, false, -288, -32, 352, 208);
            SideRow(s, o, true, 320, 32, 400, 240);
            break;
        case 4:
            Lasting(s, o, Cx(s), -32, obj_powerup_triple_shot);
            Enemy(s, o, Cx(s), -64, obj_enemy_67, 3, 0, 92);
            break;
        case 5:
            Win(s);
            break;
        default:
            break;
    }
}

void qsl_Script_scr_hardcore_10(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    switch (Wave(self)) {
        case 0:
            // Boss 8 rises from below the room.
            Enemy(self, other, Cx(self), H(self) + 480, obj_boss_8, 4, 0, 0);
            break;
        case 1:
            // The ending has a wave of its own because the mode script also waits while obj_ending
            // exists. Winning therefore comes in wave 2, once the ending is gone, and not in the
            // call that creates it.
            Spawn(self, other, 0, 0, obj_ending);
            break;
        case 2:
            Win(self);
            break;
        default:
            break;
    }
}
