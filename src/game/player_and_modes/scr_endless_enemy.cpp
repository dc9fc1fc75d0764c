// The four scripts of the generated endless enemy (obj_endless_enemy.cpp): its image scale and stats, the
// choice and set-up of one of sixteen movement patterns, the movement of one step, and the per-step death,
// the big ones' shot and the colour. instance_destroy does not end a script: an enemy that dies in a step
// still fires and takes its colour in it.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(path_start);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(scr_gamepad_vibrate_start);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(move);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(xspd);
NEBULA_VARIABLE(yspd);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(vibration);
NEBULA_VARIABLE(gamepad_id);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
void Add(CInstance* self, const Variable& var, double by) { Set(self, var, Real(self, var) + by); }
bool PlayerExists(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue();
}

// path_start(path, spd, end action, 0): the path followed from where the enemy stands; end action 0 stops
// at the path's end, 1 starts it again.
void StartPath(CInstance* self, CInstance* other, double path, double endAction) {
    Call(self, other, fn::path_start, {path, Get(self, var::spd), endAction, 0});
}

// The sideways speed of a swing that starts on the enemy's side of the centre line: towards the line, half
// of it from the line itself.
double SwingStart(CInstance* self, double speed) {
    const double x = Real(self, var::x), half = Real(self, var::room_width) / 2;
    if (Greater(x, half)) return -speed;
    if (Equal(x, half)) return speed / 2;
    return speed;
}

// A swing about the centre line: the pull turns the sideways speed towards it every step.
void Swing(CInstance* self, double pull) {
    if (Greater(Real(self, var::x), Real(self, var::room_width) / 2)) {
        Add(self, var::xspd, -pull);
    } else {
        Add(self, var::xspd, pull);
    }
    Add(self, var::x, Real(self, var::xspd));
    Add(self, var::y, Real(self, var::yspd));
}

// Bands down the room: faster in the first quarter, slowing in the second, faster again in the third, at the
// speed it has below that.
void Bands(CInstance* self) {
    const double y = Real(self, var::y), h = Real(self, var::room_height);
    if (Less(y, h * 0.25)) {
        Add(self, var::yspd, 0.5);
    } else if (Less(y, h * 0.5)) {
        Add(self, var::yspd, -0.25);
    } else if (Less(y, h * 0.75)) {
        Add(self, var::yspd, 0.5);
    }
    Add(self, var::y, Real(self, var::yspd));
}

}  // namespace

// (hit points, attack, defence) before scaling: the image at scale, and the stats times |scale| for an
// enemy its creator marked first.
void qsl_Script_scr_endless_enemy_init(CInstance* self, CInstance*, RValue&, int32_t argc, RValue** argv) {
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    const Value scale = Get(self, var::scale);
    Set(self, var::image_xscale, scale);
    Set(self, var::image_yscale, scale);
    frame.line = 3;
    if (Get(self, var::first).IsTrue()) {
        const double size = std::fabs(scale.Real());
        frame.line = 4;
        Set(self, var::hp, args.Real(0) * size);
        Set(self, var::tothp, Get(self, var::hp));
        Set(self, var::atk, args.Real(1) * size);
        Set(self, var::def, args.Real(2) * size);
        frame.line = 8;
        Set(self, var::ready, 1);
        Set(self, var::start, 1);
    }
}

// (pattern 0-15): move, and the pattern's set-up; 13 and above set nothing more.
void qsl_Script_scr_endless_enemy_movement_set(CInstance* self, CInstance* other, RValue&, int32_t argc,
                                               RValue** argv) {
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    const double p = args.Real(0);
    Set(self, var::move, p);
    const bool left = Less(Real(self, var::x), Real(self, var::room_width) / 2);
    frame.line = 3;
    if (Equal(p, 0)) {
        Set(self, var::xspd, SwingStart(self, 12));
        Set(self, var::yspd, 2);
    } else if (Equal(p, 1)) {
        Set(self, var::xspd, SwingStart(self, 18));
        Set(self, var::yspd, 2);
    } else if (Equal(p, 2)) {
        Set(self, var::yspd, 2);
    } else if (Equal(p, 3)) {
        StartPath(self, other, pth_movement_1, 0);
    } else if (Equal(p, 4)) {
        StartPath(self, other, pth_movement_2, 0);
    } else if (Equal(p, 5)) {
        StartPath(self, other, left ? pth_movement_3 : pth_movement_4, 0);
    } else if (Equal(p, 6)) {
        StartPath(self, other, left ? pth_movement_1 : pth_movement_2, 0);
    } else if (Equal(p, 7)) {
        StartPath(self, other, pth_movement_5, 1);
    } else if (Equal(p, 8)) {
        StartPath(self, other, pth_movement_11, 1);
    } else if (Equal(p, 9)) {
        StartPath(self, other, pth_movement_18, 1);
    } else if (Equal(p, 10)) {
        StartPath(self, other, pth_movement_13, 1);
    } else if (Equal(p, 11)) {
        StartPath(self, other, pth_movement_14, 1);
    } else if (Equal(p, 12)) {
        StartPath(self, other, left ? pth_movement_19 : pth_movement_17, 1);
    }
}

// The drift of every pattern, then the swings' and the bands' own motion; paths move the enemy themselves.
void qsl_Script_scr_endless_enemy_movement_step(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Add(self, var::y, 1);
    frame.line = 2;
    const double move = Real(self, var::move);
    if (Equal(move, 0)) {
        Swing(self, 0.5);
    } else if (Equal(move, 1)) {
        Swing(self, 0.75);
    } else if (Equal(move, 2)) {
        Bands(self);
    }
}

void qsl_Script_scr_endless_enemy_step(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    const double size = std::fabs(Real(self, var::scale));
    frame.line = 1;
    if (Get(self, var::ready).IsTrue() && LessOrEqual(Real(self, var::hp), 0)) {
        frame.line = 2;
        Call(self, other, fn::scr_sound_play, {LessOrEqual(size, 1.5) ? 0 : Less(size, 4) ? 1 : 2});
        frame.line = 5;
        if (PlayerExists(self, other)) {  // worth nothing once the ship is gone; no experience ever
            SetGlobal(var::enemies_killed, GetGlobal(var::enemies_killed).Real() + 1);
            const double worth = std::floor(Real(self, var::tothp) + 5 * Real(self, var::atk) + 10 * Real(self, var::def));
            SetGlobal(var::score_endless, GetGlobal(var::score_endless).Real() + worth);
        }
        frame.line = 9;
        Call(self, other, fn::scr_particle_create, {3});
        Call(self, other, fn::scr_particle_create, {1});
        frame.line = 11;
        // The two settings as whole numbers: a rumble of size * 3.75 steps at strength size / 12.
        if (std::trunc(GetGlobal(var::gamepad_mode).Real()) > 0 && std::trunc(GetGlobal(var::vibration).Real()) > 0) {
            const double v = size / 12;
            Call(self, other, fn::scr_gamepad_vibrate_start, {GetGlobal(var::gamepad_id), v * 45, v, v});
        }
        frame.line = 15;
        LeaveGhostAtScale(self, other);
        frame.line = 24;
        Call(self, other, fn::instance_destroy);
    }
    frame.line = 27;
    if (GreaterOrEqual(size, 3) && PlayerExists(self, other) &&
        Less(CallValue(self, other, fn::random, {30}).Real(), 1)) {
        // Leaning towards the ship's side, falling fast.
        const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
        With(self, other, shot, [](CInstance* s, CInstance* o) {
            Set(s, var::hspeed, (GetTarget(obj_player, var::x).Real() - Real(s, var::x)) / 48);
            Set(s, var::vspeed, CallValue(s, o, fn::random_range, {8, 10}));
        });
    }
    frame.line = 33;
    // The hue grows without bound; the colour keeps its low 8 bits, so it cycles every 256 steps.
    if (Get(self, var::rainbow).IsTrue()) Add(self, var::hue, 1);
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
}
