// obj_boss_7, the boss of hardcore stage 5. It comes down from above the room to row 384 and raises a ring of
// three shields (obj_boss_7_shield), one every 20 steps. While they stand it cannot be hurt: it sways, drifts
// about the upper half of the room on a vertical wave and throws grenades in pairs. When the last shield is
// gone (and a ship is there) it drops an endless pickup by its stage, opens a sweeping beam and can be hurt;
// at 7000 and 5000 hit points the cycle ends in a radial burst that strips the ship's power-up, and the
// shields rise again. After the third set (or at 1000 hit points or less) comes the final phase: walls of
// arrows from the middle of the room, then aimed fans of shots while it sweeps from side to side. Its death
// sets off ten invisible grenades one after the other and clears the arrows. The parent's Create runs; its
// Step, Collision and Draw are replaced here.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_enemy_hit);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_iff);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(irandom_range);
NEBULA_FUNCTION(irandom);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(median);
NEBULA_FUNCTION(floor);
NEBULA_FUNCTION(dsin);
NEBULA_FUNCTION(lengthdir_x);
NEBULA_FUNCTION(lengthdir_y);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_FUNCTION(draw_self);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(index);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(sprite_width);
NEBULA_VARIABLE(sprite_height);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(state);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(dir_step);
NEBULA_VARIABLE(shield_index);
NEBULA_VARIABLE(shield_dir);
NEBULA_VARIABLE(x_target);
NEBULA_VARIABLE(y_target);
NEBULA_VARIABLE(move_x);
NEBULA_VARIABLE(move_y);
NEBULA_VARIABLE(y_wave_step);
NEBULA_VARIABLE(d);
NEBULA_VARIABLE(dir_prev);
NEBULA_VARIABLE(grenade_step);
NEBULA_VARIABLE(laser);
NEBULA_VARIABLE(laser_w);
NEBULA_VARIABLE(laser_w_max);
NEBULA_VARIABLE(laser_dir);
NEBULA_VARIABLE(laser_x);
NEBULA_VARIABLE(laser_y);
NEBULA_VARIABLE(laser_col);
NEBULA_VARIABLE(movement_timer);
NEBULA_VARIABLE(dir_arrow);

using namespace nebula;

namespace {

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
double Fn(CInstance* self, CInstance* other, const Function& fn, std::initializer_list<Value> args = {}) {
    return CallValue(self, other, fn, args).Real();
}
bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}
double RandomHue(CInstance* self, CInstance* other) {
    return Fn(self, other, fn::make_colour_hsv, {Fn(self, other, fn::random, {255}), 255, 255});
}
// From the boss to the ship (which exists).
double TowardsShip(CInstance* self, CInstance* other) {
    return Fn(self, other, fn::point_direction,
              {Get(self, var::x), Get(self, var::y), GetTarget(obj_player, var::x), GetTarget(obj_player, var::y)});
}
// The boss's horizontal and vertical margins: half its drawn size, scaled once more by scale.
double MarginX(CInstance* self) { return Real(self, var::sprite_width) * Real(self, var::scale) / 2; }
double MarginY(CInstance* self) { return Real(self, var::sprite_height) * Real(self, var::scale) / 2; }
// The boss can be hurt, and shows its rainbow, while its beam is open and in the final phase.
bool Vulnerable(CInstance* self) { return Equal(Real(self, var::state), 3) || Greater(Real(self, var::stage), 2); }

// One wall of arrows by k, each arrow made in the middle of the room at its height.
void ArrowWall(CInstance* self, CInstance* other, double k) {
    struct Run {
        double first;
        int count;
    };
    Run runs[2] = {{8, 9}, {0, 0}};
    if (Equal(k, 1)) {
        runs[0] = {8, 18};
    } else if (Equal(k, 2)) {
        runs[0] = {8, 6};
        runs[1] = {296, 6};
    } else if (Equal(k, 3)) {
        runs[0] = {224, 9};
    }
    const double cx = Real(self, var::room_width) * 0.5;
    for (const Run& run : runs) {
        for (int i = 0; i < run.count; ++i) InstanceCreate(self, other, cx, run.first + 24 * i, obj_boss_7_arrow);
    }
}

// The shielded state: sway, drift towards the target, the wave, the break once no shield is left.
void Shielded(CInstance* self, CInstance* other) {
    const double dirStep = std::fmod(Real(self, var::dir_step) + 3, 360);
    Set(self, var::dir_step, dirStep);
    const double dir = 15 * Fn(self, other, fn::dsin, {dirStep});
    Set(self, var::dir, dir);
    const double angle = Real(self, var::image_angle);
    Set(self, var::image_angle, angle + (dir - angle) / 4);

    const double moveX = Real(self, var::move_x), xTarget = Real(self, var::x_target);
    if (!Equal(moveX, xTarget)) {
        Set(self, var::move_x, moveX + (xTarget - moveX) / 20);
    } else {
        const double w = MarginX(self), roomW = Real(self, var::room_width);
        const double side = Fn(self, other, fn::choose, {-1, 1});
        const double target = xTarget + side * Fn(self, other, fn::random_range, {roomW / 3, roomW * 0.5});
        Set(self, var::x_target, Fn(self, other, fn::median, {w, target, roomW - w}));
    }
    const double moveY = Real(self, var::move_y), yTarget = Real(self, var::y_target);
    if (!Equal(moveY, yTarget)) {
        Set(self, var::move_y, moveY + (yTarget - moveY) / 24);
    } else {
        const double h = MarginY(self), roomH = Real(self, var::room_height);
        const double side = Fn(self, other, fn::choose, {-1, 1});
        const double target = yTarget + side * Fn(self, other, fn::random_range, {roomH / 6, roomH * 0.25});
        Set(self, var::y_target, Fn(self, other, fn::median, {h, target, roomH * 0.5 - h}));
    }

    const double waveStep = std::fmod(Real(self, var::y_wave_step) + 5, 360);
    Set(self, var::y_wave_step, waveStep);
    Set(self, var::x, Get(self, var::move_x));
    Set(self, var::y, Real(self, var::move_y) + 30 * Fn(self, other, fn::dsin, {waveStep}));

    if (!Exists(self, other, obj_boss_7_shield) && Exists(self, other, obj_player)) {
        const double stage = Real(self, var::stage);
        double pickup = -1;
        if (Equal(stage, 0)) {
            pickup = obj_powerup_wave;
        } else if (Equal(stage, 1)) {
            pickup = obj_powerup_tornado;
        } else if (Equal(stage, 2)) {
            pickup = obj_powerup_triple_shot;
        }
        if (pickup >= 0) {
            const double drop = InstanceCreate(self, other, Real(self, var::room_width) * 0.5, -32, pickup);
            With(self, other, drop, [](CInstance* p, CInstance*) { Set(p, var::infinite_powerup, 1); });
            Set(self, var::laser_col, RandomHue(self, other));
        }
        Set(self, var::state, 3);
        Set(self, var::shield_index, 0);
        Set(self, var::stage, stage + 1);
        Set(self, var::shield_dir, -Real(self, var::shield_dir));
    }
    if (Equal(Get(self, var::alarm, 2).Real(), -1)) Set(self, var::alarm, 2, 60);
}

// The exposed state: flying bombs now and then, the wider sway, the beam, and the cycle's end.
void Exposed(CInstance* self, CInstance* other) {
    if (!Equal(Get(self, var::alarm, 2).Real(), -1)) Set(self, var::alarm, 2, -1);
    if (Equal(Fn(self, other, fn::floor, {Fn(self, other, fn::random, {60})}), 0)) {
        const double bomb = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_flying_bomb);
        With(self, other, bomb, [](CInstance* b, CInstance* boss) {
            const double left = Fn(b, boss, fn::random_range, {-45, 45});
            const double right = Fn(b, boss, fn::random_range, {135, 225});
            Set(b, var::direction, Fn(b, boss, fn::choose, {left, right}));
            Set(b, var::speed, 15);
            Set(b, var::gravity, 0.25);
        });
    }
    const double stage = Real(self, var::stage);
    const double dirStep = std::fmod(Real(self, var::dir_step) + 1, 360);
    Set(self, var::dir_step, dirStep);
    const double dir = stage * 15 * Fn(self, other, fn::dsin, {dirStep});
    Set(self, var::dir, dir);
    const double angle = Real(self, var::image_angle);
    Set(self, var::image_angle, angle + (dir - angle) / 8);

    Set(self, var::laser, 1);
    const double laserDir = dir - 90;
    Set(self, var::laser_dir, laserDir);
    const double w = Real(self, var::laser_w), wMax = Real(self, var::laser_w_max);
    Set(self, var::laser_w, Less(w, wMax) ? w + 0.5 : wMax);
    const double out = Real(self, var::sprite_height) * 0.5 - 32;
    Set(self, var::laser_x, Real(self, var::x) + Fn(self, other, fn::lengthdir_x, {out, laserDir}));
    Set(self, var::laser_y, Real(self, var::y) + Fn(self, other, fn::lengthdir_y, {out, laserDir}));
    Call(self, other, fn::scr_particle_create, {2});

    if (LessOrEqual(Real(self, var::hp), 9000 - 2000 * stage) && !Equal(stage, 3)) {
        Set(self, var::alarm, 1, 1);
        Set(self, var::state, 1);
        Set(self, var::laser, 0);
        Set(self, var::laser_w, 0);
        Call(self, other, fn::scr_sound_play, {7});
        for (double i = 0; Less(i, 45 * stage); ++i) {
            const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
            With(self, other, shot, [i, stage](CInstance* s, CInstance* boss) {
                Set(s, var::speed, Fn(s, boss, fn::random_range, {12, 24}));
                Set(s, var::gravity, 0);
                Set(s, var::direction, i * 360 / (stage * 45));
            });
        }
        SetGlobal(var::powerup, 0);
        SetGlobal(var::poweruptime, 0);
    }
    if (LessOrEqual(Real(self, var::hp), 1000)) Set(self, var::stage, 3);
}

// The final phase: the counter, the arrow walls while centred, the fans while sweeping, facing the ship.
void FinalPhase(CInstance* self, CInstance* other) {
    if (!Equal(Get(self, var::alarm, 2).Real(), -1)) Set(self, var::alarm, 2, -1);
    double timer = Real(self, var::movement_timer) + 1;
    Set(self, var::movement_timer, timer);
    if (GreaterOrEqual(timer, 480)) {
        Set(self, var::dir_arrow, -Real(self, var::dir_arrow));
        timer = 0;
        Set(self, var::movement_timer, timer);
    }
    if (!Exists(self, other, obj_player)) return;
    const double roomW = Real(self, var::room_width);
    if (GreaterOrEqual(timer, 240)) {
        if (Equal(std::fmod(timer, 40), 0)) {
            Call(self, other, fn::scr_sound_play, {7});
            const double r = Fn(self, other, fn::random_range, {-15, 15});
            for (double i = 0; Less(i, 8); ++i) {
                const double shot =
                    InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
                With(self, other, shot, [i, r](CInstance* s, CInstance* boss) {
                    Set(s, var::speed, Fn(s, boss, fn::random_range, {20, 24}));
                    Set(s, var::direction, TowardsShip(s, boss) + (i - 4) * 3 + r);
                });
            }
        }
        const double d = std::fmod(Real(self, var::d) + 1, 360);
        Set(self, var::d, d);
        const double y = Real(self, var::y);
        Set(self, var::y, y + (160 - y) / 16);
        const double x = Real(self, var::x);
        Set(self, var::x, x + (roomW * 0.5 + 448 * Fn(self, other, fn::dsin, {d}) - x) / 16);
    } else {
        const double y = Real(self, var::y);
        Set(self, var::y, y + (160 - y) / 16);
        const double x = Real(self, var::x);
        Set(self, var::x, x + (roomW * 0.5 - x) / 16);
        if (Equal(std::fmod(timer, 60), 0)) ArrowWall(self, other, Fn(self, other, fn::irandom, {3}));
    }
    Set(self, var::image_angle, TowardsShip(self, other) + 90);
}

}  // namespace

// The death: ten invisible grenades going off one after the other, 10 to 50 steps on; no arrow stays.
void qsl_Object_obj_boss_7_Destroy_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (double i = 0; Less(i, 10); ++i) {
        const double gx = Real(self, var::x) + Fn(self, other, fn::random_range, {-64, 64});
        const double gy = Real(self, var::y) + Fn(self, other, fn::random_range, {-64, 64});
        const double grenade = InstanceCreate(self, other, gx, gy, obj_boss_7_grenade);
        With(self, other, grenade, [i](CInstance* g, CInstance*) {
            Set(g, var::image_alpha, 0);
            Set(g, var::alarm, 0, (i / -2.5 + 8) * i + 10);
        });
    }
    frame.line = 8;
    With(self, other, obj_boss_7_arrow, [](CInstance* arrow, CInstance* boss) { Call(arrow, boss, fn::instance_destroy); });
}

// The set-up, one step after creation, once the stage has given scale.
void qsl_Object_obj_boss_7_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {3000, 15, 6, 0});
    frame.line = 2;
    Set(self, var::image_blend, c_white);
    frame.line = 3;
    Set(self, var::state, 0);
    Set(self, var::stage, 0);
    Set(self, var::dir, 0);
    Set(self, var::dir_step, 0);
    Set(self, var::shield_index, 0);
    Set(self, var::shield_dir, 1);
    frame.line = 9;
    // irandom_range takes its bounds in either order: at scale 3 the vertical ones cross (252 and 132).
    const double w = MarginX(self), h = MarginY(self);
    Set(self, var::x_target, Fn(self, other, fn::irandom_range, {w, Real(self, var::room_width) - w}));
    Set(self, var::y_target, Fn(self, other, fn::irandom_range, {h, Real(self, var::room_height) * 0.5 - h}));
    frame.line = 13;
    Set(self, var::move_x, Get(self, var::x));
    Set(self, var::move_y, Get(self, var::y));
    Set(self, var::d, 0);
    Set(self, var::y_wave_step, 0);
    Set(self, var::dir_prev, -1);
    Set(self, var::grenade_step, 0);
    Set(self, var::laser, 0);
    Set(self, var::laser_w, 0);
    Set(self, var::laser_w_max, 64);
    Set(self, var::laser_dir, 0);
    Set(self, var::laser_x, 0);
    Set(self, var::laser_y, 0);
    Set(self, var::laser_col, RandomHue(self, other));
    Set(self, var::movement_timer, 0);
    Set(self, var::dir_arrow, Fn(self, other, fn::choose, {-1, 1}));
    Set(self, var::ready, 1);
}

// One shield a call, 20 steps apart; after the third the boss is shielded and the ring starts stepping.
void qsl_Object_obj_boss_7_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Less(Real(self, var::shield_index), 3)) {
        const double shield = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_boss_7_shield);
        With(self, other, shield, [](CInstance* s, CInstance* boss) {
            Set(s, var::index, Get(boss, var::shield_index));
            Set(s, var::scale, 3);
            Set(s, var::first, 1);
            Set(s, var::rainbow, 0);
            Set(s, var::hue, 162);
            Set(s, var::image_alpha, 0);
        });
        Set(self, var::shield_index, Real(self, var::shield_index) + 1);
        Set(self, var::alarm, 1, 20);
    } else {
        if (Less(Real(self, var::state), 2)) Set(self, var::state, 2);
        const double every = Real(self, var::room_speed) * 5;
        With(self, other, obj_boss_7_shield, [every](CInstance* s, CInstance*) { Set(s, var::alarm, 1, every); });
    }
}

// The grenades, in pairs: one to a random side, the other to the other side 60 steps later, then a pause.
void qsl_Object_obj_boss_7_Alarm_2(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    double g = 0;
    if (Equal(Real(self, var::grenade_step), 0)) {
        g = Fn(self, other, fn::choose, {225, 315});
        Set(self, var::dir_prev, g);
        Set(self, var::alarm, 2, 60);
        Set(self, var::grenade_step, 1);
    } else if (Equal(Real(self, var::grenade_step), 1)) {
        g = Fn(self, other, fn::scr_iff, {Equal(Real(self, var::dir_prev), 225), 315, 225});
        Set(self, var::alarm, 2, Real(self, var::room_speed) * 6);
        Set(self, var::grenade_step, 0);
    }
    frame.line = 12;
    const double out = Real(self, var::sprite_width) * 0.5;
    const double gx = Real(self, var::x) + Fn(self, other, fn::lengthdir_x, {out, g});
    const double gy = Real(self, var::y) + Fn(self, other, fn::lengthdir_y, {out, g});
    const double grenade = InstanceCreate(self, other, gx, gy, obj_boss_7_grenade);
    With(self, other, grenade, [g](CInstance* n, CInstance*) {
        Set(n, var::direction, g);
        Set(n, var::speed, 8);
    });
}

void qsl_Object_obj_boss_7_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (LessOrEqual(Real(self, var::ready), 0.5)) return;
    frame.line = 2;
    if (!Equal(Real(self, var::stage), 3)) {
        const double state = Real(self, var::state);
        if (Equal(state, 0)) {
            const double y = Real(self, var::y);
            if (Less(y, 382)) {
                Set(self, var::y, y + (384 - y) / 16);
            } else {
                Set(self, var::y, 384);
                Set(self, var::state, 1);
                Set(self, var::alarm, 1, 1);
            }
            Set(self, var::move_x, Get(self, var::x));
            Set(self, var::move_y, Get(self, var::y));
        } else if (Equal(state, 2)) {
            Shielded(self, other);
        } else if (Equal(state, 3)) {
            Exposed(self, other);
        }
    } else {
        FinalPhase(self, other);
    }
    frame.line = 8;
    if (Greater(Real(self, var::state), 1)) Call(self, other, fn::scr_enemy_step, {noone});
    frame.line = 9;
    if (Vulnerable(self)) {
        Set(self, var::image_blend,
            Fn(self, other, fn::make_colour_hsv, {2 * GetTarget(obj_main_control, var::hue).Real(), 255, 255}));
    } else {
        Set(self, var::image_blend, c_white);
    }
}

// A bullet hurts it only while its beam is open and in the final phase; the bullet sees to itself.
void qsl_Object_obj_boss_7_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Vulnerable(self)) Call(self, other, fn::scr_enemy_hit);
}

// The beam under the body: 1280 pixels long, up to 32 wide with a flicker, half clear while it opens.
void qsl_Object_obj_boss_7_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Greater(Real(self, var::laser), 0.5)) {
        const double open = Real(self, var::laser_w) / Real(self, var::laser_w_max);
        Call(self, other, fn::draw_sprite_ext,
             {spr_boss_7_laser, 0, Get(self, var::laser_x), Get(self, var::laser_y), 1280,
              open * Fn(self, other, fn::random_range, {0.8, 1.2}), Get(self, var::laser_dir),
              Get(self, var::laser_col), 0.5 + 0.5 * open});
    }
    frame.line = 4;
    Call(self, other, fn::draw_self);
}
