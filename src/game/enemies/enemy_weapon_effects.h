// What the enemy shots and bombs share when they burst, smoke or break into a ring. Each runs on the calling
// shot (self) with other as its event has it. Main thread only, like all game code.
#pragma once

class CInstance;

namespace nebula::enemies {

// n particles at the shot, each an obj_particle or an obj_particle_gray at random.
void Particles(CInstance* self, CInstance* other, int n);

// A bomb's blast: scr_sound_play(1), n particles, then scr_particle_create(3) (an explosion whose colour
// that script picks for the bombs).
void Blast(CInstance* self, CInstance* other, int n);

// With a chance of 1 in 6, a smoke puff trailing behind the shot: an obj_particle_gray whose direction is the
// shot's less 170 to 190 degrees.
void Smoke(CInstance* self, CInstance* other);

// n green obj_enemy_18_weapon (each of the sprite spr_boss_2_segment) at the shot, the i-th heading
// 360 / n * i degrees, with their own Create's speed.
void Ring(CInstance* self, CInstance* other, int n);

// The bombs' Outside Room rule: the bomb is destroyed only when y > room_height.
void DestroyBelow(CInstance* self, CInstance* other);

// The bombs' own check, each step: the bomb is destroyed when it lies wholly outside the room (its box
// beyond an edge, as the engine's Outside Room event judges it) and y > room_height. It catches a bomb that
// left through a side edge, for which Outside Room ran on the crossing while y was still inside; one that
// leaves through the bottom goes by Outside Room first, after the motion of the step before.
void DestroyWhenGoneBelow(CInstance* self, CInstance* other);

}  // namespace nebula::enemies
