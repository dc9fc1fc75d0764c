// scr_enemy_movement_step(): the step of the pattern in move, once a step, before the enemy's other per-step
// logic (the parent's Step runs it first; the types and bosses with a Step of their own call it there).
// One look-up of the truncated number in a table of family handlers (enemy_movement.h); a number without a
// handler does nothing, and so do 148 and 149, whose path alone moves them. Numbers that share a step share
// a handler, which is told the number it runs for.
#include <array>
#include <cstdint>

#include "game/enemies/enemy_movement.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(sin);
NEBULA_FUNCTION(cos);
NEBULA_FUNCTION(degtorad);
NEBULA_FUNCTION(lengthdir_x);
NEBULA_FUNCTION(lengthdir_y);
NEBULA_VARIABLE(move);

namespace nebula::movement {

bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}
double SinDeg(CInstance* self, CInstance* other, double degrees) {
    return CallValue(self, other, fn::sin, {CallValue(self, other, fn::degtorad, {degrees})}).Real();
}
double CosDeg(CInstance* self, CInstance* other, double degrees) {
    return CallValue(self, other, fn::cos, {CallValue(self, other, fn::degtorad, {degrees})}).Real();
}
double LengthdirX(CInstance* self, CInstance* other, double length, double direction) {
    return CallValue(self, other, fn::lengthdir_x, {length, direction}).Real();
}
double LengthdirY(CInstance* self, CInstance* other, double length, double direction) {
    return CallValue(self, other, fn::lengthdir_y, {length, direction}).Real();
}

namespace {

// Pattern numbers run from 1 to 167.
constexpr int32_t kPatterns = 168;

constexpr std::array<Handler, kPatterns> MakeTable() {
    std::array<Handler, kPatterns> t{};
    // Paths (148 and 149 have no step: their path alone moves them).
    t[6] = t[7] = t[9] = t[10] = t[11] = t[15] = t[16] = t[21] = t[24] = t[26] = t[30] = KeepPathSpeed;
    t[102] = DescendThenLoop;
    t[110] = t[111] = DescendThenSweep;
    t[152] = t[155] = EnterThenLoops;
    t[158] = EnterThenDiamond;
    t[162] = EnterThenSwings;
    t[165] = EnterThenCross;
    // Swings.
    t[1] = t[2] = t[137] = CentreLineSwing;
    t[4] = UpperHalfBob;
    t[138] = StartColumnSwing;
    t[139] = t[143] = CentreSwingAfterEntry;
    t[145] = MiddleSpring;
    t[146] = StartColumnTurns;
    t[113] = SineSway;
    t[134] = HoverAbovePlayer;
    t[136] = MiddleRowFacingPlayer;
    // Glides and hops.
    t[3] = t[32] = Hop;
    t[103] = t[107] = StartColumnGlide;
    t[106] = QuarterLineTurns;
    t[151] = HoldRowFollowPlayer;
    t[153] = FallInBands;
    t[156] = SettleOnMiddleRow;
    t[23] = t[154] = PlainFall;
    // Steering, orbits and bounces.
    t[100] = CircleThePlayer;
    t[104] = t[105] = t[157] = SteerToPoint;
    t[142] = DriftBouncing;
    t[144] = RingAboutEnemy47;
    t[141] = t[147] = BounceInRoom;
    t[160] = RingFormation;
    // Firing patterns.
    t[159] = SpiralTurret;
    t[161] = BombThrower;
    t[164] = BouncerDroppingShots;
    t[167] = BobbingGunner;
    // Bosses.
    t[5] = WallSweep;
    t[17] = BodyFigure;
    t[18] = HeadRing;
    t[19] = HeadToTopThenPath;
    t[20] = LastHeadHunts;
    return t;
}
constexpr std::array<Handler, kPatterns> kSteps = MakeTable();

}  // namespace
}  // namespace nebula::movement

void qsl_Script_scr_enemy_movement_step(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const int32_t pattern = Index(Get(self, var::move).Real());
    if (pattern < 0 || pattern >= static_cast<int32_t>(movement::kSteps.size())) return;
    const movement::Handler step = movement::kSteps[static_cast<size_t>(pattern)];
    if (step != nullptr) step(self, other, pattern);
}
