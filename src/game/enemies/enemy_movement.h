// The movement patterns' steps, one handler per family of patterns, and the small helpers their files share.
// scr_enemy_movement_step looks the truncated pattern number up in a table of these handlers; a family that
// serves several numbers is handed the number it runs for. Each family lives in the file of its kind of
// motion (movement_path.cpp, movement_swing.cpp, movement_glide_hop.cpp, movement_boss.cpp).
//
// Every handler runs on the enemy (self), with other as the script was called; it returns nothing. Pattern
// variables are instance reals; the built-in ones (x, y, hspeed, image_angle ...) keep single precision, as
// their setters store them. Comparisons follow game/NebulaConventions.h (the 1e-10 tolerance).
// Thread: main thread only, like all game code.
#pragma once

#include <cstdint>

#include "game/NebulaCode.h"

namespace nebula::movement {

// One family's step; pattern is the truncated number it runs for.
using Handler = void (*)(CInstance* self, CInstance* other, int32_t pattern);

// Path patterns (movement_path.cpp).
void KeepPathSpeed(CInstance* self, CInstance* other, int32_t pattern);     // 6, 7, 9-11, 15, 16, 21, 24, 26, 30
void DescendThenLoop(CInstance* self, CInstance* other, int32_t pattern);   // 102
void DescendThenSweep(CInstance* self, CInstance* other, int32_t pattern);  // 110, 111
void EnterThenLoops(CInstance* self, CInstance* other, int32_t pattern);    // 152, 155
void EnterThenDiamond(CInstance* self, CInstance* other, int32_t pattern);  // 158
void EnterThenSwings(CInstance* self, CInstance* other, int32_t pattern);   // 162
void EnterThenCross(CInstance* self, CInstance* other, int32_t pattern);    // 165

// Swings (movement_swing.cpp).
void CentreLineSwing(CInstance* self, CInstance* other, int32_t pattern);        // 1, 2, 137
void UpperHalfBob(CInstance* self, CInstance* other, int32_t pattern);           // 4
void StartColumnSwing(CInstance* self, CInstance* other, int32_t pattern);       // 138
void CentreSwingAfterEntry(CInstance* self, CInstance* other, int32_t pattern);  // 139, 143
void MiddleSpring(CInstance* self, CInstance* other, int32_t pattern);           // 145
void StartColumnTurns(CInstance* self, CInstance* other, int32_t pattern);       // 146
void SineSway(CInstance* self, CInstance* other, int32_t pattern);               // 113
void HoverAbovePlayer(CInstance* self, CInstance* other, int32_t pattern);       // 134
void MiddleRowFacingPlayer(CInstance* self, CInstance* other, int32_t pattern);  // 136

// Glides and hops (movement_glide_hop.cpp).
void Hop(CInstance* self, CInstance* other, int32_t pattern);                  // 3, 32
void StartColumnGlide(CInstance* self, CInstance* other, int32_t pattern);     // 103, 107
void QuarterLineTurns(CInstance* self, CInstance* other, int32_t pattern);     // 106
void HoldRowFollowPlayer(CInstance* self, CInstance* other, int32_t pattern);  // 151
void FallInBands(CInstance* self, CInstance* other, int32_t pattern);          // 153
void SettleOnMiddleRow(CInstance* self, CInstance* other, int32_t pattern);    // 156
void PlainFall(CInstance* self, CInstance* other, int32_t pattern);            // 23, 154

// Bosses (movement_boss.cpp).
void WallSweep(CInstance* self, CInstance* other, int32_t pattern);          // 5
void BodyFigure(CInstance* self, CInstance* other, int32_t pattern);         // 17
void HeadRing(CInstance* self, CInstance* other, int32_t pattern);           // 18
void HeadToTopThenPath(CInstance* self, CInstance* other, int32_t pattern);  // 19
void LastHeadHunts(CInstance* self, CInstance* other, int32_t pattern);      // 20

// Steering, orbits and bounces (movement_steer_orbit.cpp).
void CircleThePlayer(CInstance* self, CInstance* other, int32_t pattern);   // 100
void SteerToPoint(CInstance* self, CInstance* other, int32_t pattern);      // 104, 105, 157
void DriftBouncing(CInstance* self, CInstance* other, int32_t pattern);     // 142
void RingAboutEnemy47(CInstance* self, CInstance* other, int32_t pattern);  // 144
void BounceInRoom(CInstance* self, CInstance* other, int32_t pattern);      // 141, 147
void RingFormation(CInstance* self, CInstance* other, int32_t pattern);     // 160

// Firing patterns (movement_firing.cpp).
void SpiralTurret(CInstance* self, CInstance* other, int32_t pattern);          // 159
void BombThrower(CInstance* self, CInstance* other, int32_t pattern);           // 161
void BouncerDroppingShots(CInstance* self, CInstance* other, int32_t pattern);  // 164
void BobbingGunner(CInstance* self, CInstance* other, int32_t pattern);         // 167

// -------------------------------------------------------------- helpers

inline double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
// self.var += d.
inline void Add(CInstance* self, const Variable& var, double d) { Set(self, var, Real(self, var) + d); }
// instance_exists(object).
bool Exists(CInstance* self, CInstance* other, double object);
// sin(degtorad(degrees)) and cos(degtorad(degrees)), through the engine's built-ins as the scripts call them.
double SinDeg(CInstance* self, CInstance* other, double degrees);
double CosDeg(CInstance* self, CInstance* other, double degrees);
// lengthdir_x(length, direction) and lengthdir_y(length, direction).
double LengthdirX(CInstance* self, CInstance* other, double length, double direction);
double LengthdirY(CInstance* self, CInstance* other, double length, double direction);

}  // namespace nebula::movement
