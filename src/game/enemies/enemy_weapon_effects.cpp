// The bursts, smoke and rings of the enemy shots and bombs (enemy_weapon_effects.h).
#include "game/enemies/enemy_weapon_effects.h"

#include "game/NebulaCode.h"

NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(instance_destroy);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(bbox_right);
NEBULA_VARIABLE(bbox_top);
NEBULA_VARIABLE(bbox_bottom);

namespace nebula::enemies {

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
}  // namespace

void Particles(CInstance* self, CInstance* other, int n) {
    for (int i = 0; i < n; ++i) {
        // The draw sits inside the loop, so one burst can mix both kinds; an n of 0 or less makes
        // nothing.
        const double kind = CallValue(self, other, fn::choose, {obj_particle, obj_particle_gray}).Real();
        InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), kind);
    }
}

// Leaves the bomb itself alive: destroying it is up to the calling event.
void Blast(CInstance* self, CInstance* other, int n) {
    Call(self, other, fn::scr_sound_play, {1});
    Particles(self, other, n);
    Call(self, other, fn::scr_particle_create, {3});
}

void Smoke(CInstance* self, CInstance* other) {
    // random(6) gives a real number from 0 up to 6, so a result below 1 comes up one time in six.
    if (!Less(CallValue(self, other, fn::random, {6}).Real(), 1)) return;
    const double puff = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_particle_gray);
    // Inside the block self is the new puff and other is the shot, hiding the outer names. A shot
    // heading 270 (down) gets a puff heading between 80 and 100, roughly up.
    With(self, other, puff, [](CInstance* self, CInstance* other) {
        Set(self, var::direction,
            Real(other, var::direction) - CallValue(self, other, fn::random_range, {170, 190}).Real());
    });
}

void Ring(CInstance* self, CInstance* other, int n) {
    // 360.0 keeps the fraction: n = 16 gives 22.5 degrees. With n = 0 the quotient goes unused, as
    // the loop never runs.
    const double apart = 360.0 / n;
    for (int i = 0; i < n; ++i) {
        const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemy_18_weapon);
        With(self, other, shot, [&](CInstance* self, CInstance* other) {
            Set(self, var::direction, apart * i);
            Set(self, var::sprite_index, spr_boss_2_segment);
            // Hue runs from 0 to 255 here, so 96 is about 136 degrees on the colour wheel.
            Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {96, 255, 255}));
        });
    }
}

void DestroyBelow(CInstance* self, CInstance* other) {
    if (Greater(Real(self, var::y), Real(self, var::room_height))) Call(self, other, fn::instance_destroy);
}

void DestroyWhenGoneBelow(CInstance* self, CInstance* other) {
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    const bool outside = Less(Real(self, var::bbox_right), 0) || Greater(Real(self, var::bbox_left), w) ||
                         Less(Real(self, var::bbox_bottom), 0) || Greater(Real(self, var::bbox_top), h);
    // Being outside isn't enough: in a room 1000 high, a bomb past the left edge at y = 400 lives
    // on, and goes once y exceeds 1000.
    if (outside && Greater(Real(self, var::y), h)) Call(self, other, fn::instance_destroy);
}

}  // namespace nebula::enemies
