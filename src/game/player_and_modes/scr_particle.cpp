// The game's one particle system and its eight particle types, made when a game starts in a room and freed
// when the room ends, and the bursts that instances emit into it: fire trails, gore, sparks, explosions with
// light rays and a shake pulse, bullet trails and the first boss's after-image.
//
// The types' random settings are drawn once at creation and hold for the whole room. A burst changes a
// type's direction, orientation, scale or sprite just before it emits, which affects every particle of that
// type emitted afterwards; live particles keep what they were born with.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(part_system_create);
NEBULA_FUNCTION(part_system_exists);
NEBULA_FUNCTION(part_system_clear);
NEBULA_FUNCTION(part_system_destroy);
NEBULA_FUNCTION(part_type_create);
NEBULA_FUNCTION(part_type_exists);
NEBULA_FUNCTION(part_type_destroy);
NEBULA_FUNCTION(part_type_sprite);
NEBULA_FUNCTION(part_type_life);
NEBULA_FUNCTION(part_type_size);
NEBULA_FUNCTION(part_type_scale);
NEBULA_FUNCTION(part_type_speed);
NEBULA_FUNCTION(part_type_direction);
NEBULA_FUNCTION(part_type_orientation);
NEBULA_FUNCTION(part_type_gravity);
NEBULA_FUNCTION(part_type_alpha2);
NEBULA_FUNCTION(part_type_blend);
NEBULA_FUNCTION(part_particles_create_colour);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(round);
NEBULA_FUNCTION(lengthdir_x);
NEBULA_FUNCTION(lengthdir_y);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(ps_main);
NEBULA_VARIABLE(pt_particle);
NEBULA_VARIABLE(pt_death_gore);
NEBULA_VARIABLE(pt_fire);
NEBULA_VARIABLE(pt_beam_1);
NEBULA_VARIABLE(pt_beam_2);
NEBULA_VARIABLE(pt_beam_3);
NEBULA_VARIABLE(pt_bullet);
NEBULA_VARIABLE(pt_boss);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(object_index);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xx);
NEBULA_VARIABLE(zz);
NEBULA_VARIABLE(side);
NEBULA_VARIABLE(laser_x);
NEBULA_VARIABLE(laser_y);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(sprite_width);
NEBULA_VARIABLE(sprite_height);
NEBULA_VARIABLE(intensity);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& v) { return Get(self, v).Real(); }
double Rr(CInstance* self, CInstance* other, double lo, double hi) {
    return CallValue(self, other, fn::random_range, {lo, hi}).Real();
}
// A hue drawn from 0 to 255 at full saturation and value, so the colour is vivid and not a grey.
// Each call draws again, so two calls in one burst give two colours.
double Hue(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::make_colour_hsv, {CallValue(self, other, fn::random, {255}), 255, 255}).Real();
}
// Compares the instance's own object index, so an instance of a child object does not match its
// parent here. A new variant of a boss or bomb needs its own test.
bool Is(CInstance* self, double object) { return Equal(Real(self, var::object_index), object); }

// The types in the order they are destroyed in.
const Variable* const kTypes[] = {&var::pt_particle, &var::pt_death_gore, &var::pt_fire, &var::pt_beam_1,
                                  &var::pt_beam_2,   &var::pt_beam_3,     &var::pt_bullet, &var::pt_boss};

// Asks the engine and not the global, because destroying the system leaves the old handle number
// in ps_main.
bool SystemExists(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::part_system_exists, {GetGlobal(var::ps_main)}).IsTrue();
}
bool TypeExists(CInstance* self, CInstance* other, const Variable& type) {
    return CallValue(self, other, fn::part_type_exists, {GetGlobal(type)}).IsTrue();
}

// A type of the set-up: its sprite (not animated, not stretched, a random frame), life and, where given, its
// size; increments and wiggles are 0 throughout.
Value NewType(CInstance* self, CInstance* other, const Variable& name, double sprite, double lifeMin, double lifeMax) {
    const Value type = CallValue(self, other, fn::part_type_create);
    // The handle goes into the global because the bursts, the existence tests and the destroy
    // script all find the type by that variable.
    SetGlobal(name, type);
    // A negative sprite means none yet: pt_boss is made with -1 and gets its sprite from kind 6
    // just before it emits.
    if (sprite >= 0) Call(self, other, fn::part_type_sprite, {type, sprite, false, false, true});
    Call(self, other, fn::part_type_life, {type, lifeMin, lifeMax});
    return type;
}
void Size(CInstance* self, CInstance* other, const Value& type, double lo, double hi) {
    Call(self, other, fn::part_type_size, {type, lo, hi, 0, 0});
}
// Opacity falls evenly from alpha at birth to 0 at the end of the particle's life, so a particle
// started at 0.5 is at 0.25 halfway through and does not pop out of view.
void Glow(CInstance* self, CInstance* other, const Value& type, double alpha, bool additive) {
    Call(self, other, fn::part_type_alpha2, {type, alpha, 0});
    Call(self, other, fn::part_type_blend, {type, additive});
}
// A light ray type: spr_beam, in every direction, its image turning by spin per step.
void Beam(CInstance* self, CInstance* other, const Variable& name, double lifeMin, double lifeMax, double sizeMin,
          double sizeMax, double spinMin, double spinMax) {
    const Value type = NewType(self, other, name, spr_beam, lifeMin, lifeMax);
    Size(self, other, type, sizeMin, sizeMax);
    Call(self, other, fn::part_type_direction, {type, 0, 360, 0, 0});
    // The start angle is random for each ray, but the spin is one number drawn here and shared by
    // the whole type. At a spin of 1 degree per step, a ray that lives 40 steps turns 40 degrees.
    Call(self, other, fn::part_type_orientation, {type, 0, 360, Rr(self, other, spinMin, spinMax), 0, false});
    Glow(self, other, type, 0.25, true);
}

// Emits without testing any handle, so the caller must first have found both the system and the
// type to exist. The colour is given per emission and is not stored in the type.
void Emit(CInstance* self, CInstance* other, double px, double py, const Variable& type, double colour,
          double number = 1) {
    Call(self, other, fn::part_particles_create_colour,
         {GetGlobal(var::ps_main), px, py, GetGlobal(type), colour, number});
}

// Kind 3's rays: volleys of three, one of each pair of beam types.
void Rays(CInstance* self, CInstance* other, double px, double py) {
    // All three types are needed, since the draw below may pick any of them; with one gone no ray
    // is emitted at all.
    if (!SystemExists(self, other) || !TypeExists(self, other, var::pt_beam_1) ||
        !TypeExists(self, other, var::pt_beam_2) || !TypeExists(self, other, var::pt_beam_3))
        return;
    const bool ending = Is(self, obj_ending);
    double volleys;
    if (ending) {
        // 32 volleys of three make 96 rays. The position passed in is replaced by the instance's
        // xx and zz; px and py are copies, so the caller's values stay as they were.
        volleys = 32;
        px = Real(self, var::xx);
        py = Real(self, var::zz);
    } else if (Is(self, obj_boss_6_cannon) || Is(self, obj_flying_bomb)) {
        volleys = 20;
    } else {
        // The count grows with the instance's scale and sprite size. With scale 1 and a sprite
        // width and height of 32 it is 1.5 * 64 / 24 = 4 volleys, or 12 rays. The absolute value
        // keeps a negative scale from shrinking the first factor, and a result of 0 emits nothing.
        volleys = CallValue(self, other, fn::round,
                            {(std::fabs(Real(self, var::scale)) + 0.5) *
                             (Real(self, var::sprite_width) + Real(self, var::sprite_height)) / 24})
                      .Real();
    }
    // Each type stands in two of the three pairs, so the types come up equally often over many
    // volleys. No type is in all three, so a volley always mixes at least two of them.
    const Variable* const pairs[3][2] = {{&var::pt_beam_1, &var::pt_beam_2},
                                         {&var::pt_beam_2, &var::pt_beam_3},
                                         {&var::pt_beam_3, &var::pt_beam_1}};
    for (int v = 0; v < volleys; ++v) {
        for (const auto& pair : pairs) {
            const Value type = CallValue(self, other, fn::choose, {GetGlobal(*pair[0]), GetGlobal(*pair[1])});
            // The ending draws a new hue for every ray; the others share the instance's blend
            // colour, which scr_particle_create may have changed just before.
            const double colour = ending ? Hue(self, other) : Real(self, var::image_blend);
            Call(self, other, fn::part_particles_create_colour, {GetGlobal(var::ps_main), px, py, type, colour, 1});
        }
    }
}

}  // namespace

// Overwrites the nine globals without freeing what they held, so scr_particle_system_destroy has
// to run before this is called again, or the earlier system and types can no longer be reached
// through them.
void qsl_Script_scr_particle_system_init(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    SetGlobal(var::ps_main, CallValue(self, other, fn::part_system_create));
    frame.line = 3;
    {
        // No direction or orientation is set here, because kind 2 sets both before each spark.
        const Value t = NewType(self, other, var::pt_particle, spr_particle, 20, 20);
        Size(self, other, t, 1, 1);
        const double xs = Rr(self, other, 1, 1.2);
        const double ys = Rr(self, other, 0.5, 0.7);
        Call(self, other, fn::part_type_scale, {t, xs, ys});
        Call(self, other, fn::part_type_speed, {t, 8, 8 + Rr(self, other, -2, 2), 0, 0});
        Glow(self, other, t, 1, true);
    }
    frame.line = 11;
    {
        // Life is counted in steps, so four seconds is four times the room speed: 240 steps at 60.
        const double life = 4 * Real(self, var::room_speed);
        const Value t = NewType(self, other, var::pt_death_gore, spr_invader_gore, life, life);
        Size(self, other, t, 1, 1);
        // Direction 270 is down. At a pull of 0.25 per step, a piece thrown straight up at speed
        // 10 stops rising after 40 steps and then falls.
        Call(self, other, fn::part_type_gravity, {t, Rr(self, other, 0.2, 0.3), 270});
        Call(self, other, fn::part_type_speed, {t, 2, 10, 0, 0});
        Call(self, other, fn::part_type_direction, {t, 0, 360, 0, 0});
        // 0 is not among the choices, so the pieces always tumble, all at the one rate drawn for
        // this room.
        Call(self, other, fn::part_type_orientation,
             {t, 0, 360, CallValue(self, other, fn::choose, {-1, -0.5, 0.5, 1}), 0, false});
    }
    frame.line = 19;
    {
        const Value t = NewType(self, other, var::pt_fire, spr_enemyweapon_1, 20, 20);
        Size(self, other, t, 1.5, 2.5);
        Call(self, other, fn::part_type_speed, {t, 0, 1, 0, 0});
        Call(self, other, fn::part_type_direction, {t, 0, 360, 0, 0});
        Glow(self, other, t, 1, true);
    }
    frame.line = 26;
    // The first type turns one way, the second the other, and the third may turn either way, with
    // a wider spread of life and size.
    Beam(self, other, var::pt_beam_1, 20, 40, 1, 1.5, 0.5, 1);
    Beam(self, other, var::pt_beam_2, 20, 40, 1, 1.5, -1, -0.5);
    Beam(self, other, var::pt_beam_3, 15, 45, 0.9, 1.6, -1, 1);
    frame.line = 47;
    // No speed is given, so a trail particle stays where it was emitted and the trail comes from
    // the bullet moving on between bursts.
    Glow(self, other, NewType(self, other, var::pt_bullet, spr_bullet, 6, 8), 0.5, true);
    frame.line = 52;
    // Blended normally and not additively, so the after-image looks like a faded copy and does not
    // brighten what lies behind it.
    Glow(self, other, NewType(self, other, var::pt_boss, -1, 20, 20), 0.5, false);
}

void qsl_Script_scr_particle_system_destroy(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (SystemExists(self, other)) {
        Call(self, other, fn::part_system_clear, {GetGlobal(var::ps_main)});
        Call(self, other, fn::part_system_destroy, {GetGlobal(var::ps_main)});
    }
    frame.line = 5;
    // Each type is tested separately, so a set that is only partly there is still freed. The
    // globals are not reset; later bursts rely on the existence tests to emit nothing.
    for (const Variable* type : kTypes) {
        if (TypeExists(self, other, *type)) Call(self, other, fn::part_type_destroy, {GetGlobal(*type)});
    }
}

// Removes the live particles but keeps the system and its types, so bursts go on working without
// another init.
void qsl_Script_scr_particle_system_clear(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (SystemExists(self, other)) Call(self, other, fn::part_system_clear, {GetGlobal(var::ps_main)});
}

// scr_particle_create(kind), in the instance that bursts: no result; a kind it does not know emits nothing.
void qsl_Script_scr_particle_create(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    const int32_t kind = Index(args.Real(0));
    frame.line = 2;
    // Where: the sixth boss's cannon bursts at its muzzle, the seventh boss at its laser's point.
    double px = Real(self, var::x), py = Real(self, var::y);
    if (Is(self, obj_boss_6_cannon)) {
        // A side of 1 gives image_angle - 110 and a side of -1 gives image_angle - 70, which at
        // image_angle 0 lie 20 degrees to either side of straight down. For side 1 the offset of
        // length 120 is then about 41 pixels left and 113 down.
        const double angle = Real(self, var::image_angle) - ((Real(self, var::side) - 1) * 20 + 110);
        px += CallValue(self, other, fn::lengthdir_x, {120, angle}).Real();
        py += CallValue(self, other, fn::lengthdir_y, {120, angle}).Real();
    } else if (Is(self, obj_boss_7)) {
        px = Real(self, var::laser_x);
        py = Real(self, var::laser_y);
    }
    frame.line = 12;
    // Bombs burst in a random hue, the bomb's explosion in green; all of them, the following weapon and the
    // ending burst at one and a half times their size.
    const bool bomb = Is(self, obj_bomb) || Is(self, obj_flying_bomb) || Is(self, obj_boss_6_bomb);
    // This and the two assignments below write to the instance itself and last beyond the call.
    // They happen for any kind, even an unknown one or when the particle system is gone. A bomb
    // gets a new hue at each call.
    if (bomb) Set(self, var::image_blend, Hue(self, other));
    if (Is(self, obj_bomb_explosion)) Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {96, 255, 255}));
    // The scale has to be set before the switch, where it decides the size and number of gore
    // pieces, the strength of the shake pulse and the default number of rays.
    if (bomb || Is(self, obj_bomb_explosion) || Is(self, obj_weapon_follow) || Is(self, obj_ending))
        Set(self, var::scale, 1.5);
    frame.line = 20;
    // Read only after the changes above, so that a bomb's particles take the hue just drawn.
    const double colour = Real(self, var::image_blend);
    const bool system = SystemExists(self, other);
    switch (kind) {
        case 0:  // fire trail
            if (!system || !TypeExists(self, other, var::pt_fire)) break;
            Call(self, other, fn::part_type_direction, {GetGlobal(var::pt_fire), 0, 360, 0, 0});
            // The last argument makes the angle relative to the direction of flight. The spin is
            // drawn anew for each burst, at most 3 degrees per step either way, or 60 degrees over
            // the 20 steps of life.
            Call(self, other, fn::part_type_orientation,
                 {GetGlobal(var::pt_fire), 0, 0, Rr(self, other, -3, 3), 0, true});
            Emit(self, other, px, py, var::pt_fire, colour);
            break;
        case 1: {  // gore
            if (!system || !TypeExists(self, other, var::pt_death_gore)) break;
            const double scale = Real(self, var::scale);
            Call(self, other, fn::part_type_scale, {GetGlobal(var::pt_death_gore), scale, scale});
            // For a width and height of 64 and a scale of 2 this is 128 / 2 / 10 = 6.4, rounded to
            // 6, then 5, 6 or 7 pieces. The scale is a divisor, so it must not be 0 for an
            // instance that bursts in gore.
            const double n =
                CallValue(self, other, fn::round,
                          {(Real(self, var::sprite_width) + Real(self, var::sprite_height)) / scale / 10})
                    .Real() +
                CallValue(self, other, fn::choose, {-1, 0, 1}).Real();
            Emit(self, other, px, py, var::pt_death_gore, colour, n);
            break;
        }
        case 2: {  // sparks
            if (!system || !TypeExists(self, other, var::pt_particle)) break;
            const int32_t n = Index(Rr(self, other, 15, 25));
            // Sparks are emitted one at a time so that each gets its own spin; a single emission
            // of n would give them all the same one.
            for (int32_t i = 0; i < n; ++i) {
                Call(self, other, fn::part_type_direction, {GetGlobal(var::pt_particle), 0, 360, 0, 0});
                Call(self, other, fn::part_type_orientation,
                     {GetGlobal(var::pt_particle), 0, 0, Rr(self, other, -3, 3), 0, true});
                Emit(self, other, px, py, var::pt_particle, colour);
            }
            break;
        }
        case 3: {  // explosion: the shake pulse first, then the rays
            // The pulse is made at the instance's own position, not at the muzzle or laser point,
            // and before any particle test, so the shake comes even when no rays can be drawn.
            const double pulse = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y),
                                                obj_screenshake_instance);
            // Read before the With, because inside it the current instance is the pulse and no
            // longer the one that bursts.
            const Value scale = Get(self, var::scale);
            With(self, other, pulse, [&](CInstance* p, CInstance*) { Set(p, var::intensity, scale); });
            Rays(self, other, px, py);
            break;
        }
        case 4: {  // bullet trail
            if (!system || !TypeExists(self, other, var::pt_bullet)) break;
            const double angle = Real(self, var::image_angle);
            // Equal bounds fix the angle to the bullet's own, and the scale below stretches the
            // sprite to three times its height along that angle.
            Call(self, other, fn::part_type_orientation, {GetGlobal(var::pt_bullet), angle, angle, 0, 0, true});
            Call(self, other, fn::part_type_scale, {GetGlobal(var::pt_bullet), 1, 3});
            Emit(self, other, px, py, var::pt_bullet, colour);
            break;
        }
        case 6:  // the first boss's after-image
            if (!system || !TypeExists(self, other, var::pt_boss)) break;
            // Animated from its first frame, since the random start is off, and drawn at four
            // times the sprite's size by the scale below.
            Call(self, other, fn::part_type_sprite, {GetGlobal(var::pt_boss), spr_boss_1, true, false, false});
            Call(self, other, fn::part_type_scale, {GetGlobal(var::pt_boss), 4, 4});
            Emit(self, other, px, py, var::pt_boss, colour);
            break;
        // Kind 5 also ends here.
        default:
            break;
    }
}
