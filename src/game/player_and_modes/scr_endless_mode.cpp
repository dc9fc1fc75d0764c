// Endless mode's two scripts, run by obj_endless_control: scr_endless_mode_init resets the step counter and
// the running score; scr_endless_mode advances the counter, spawns the generated enemies above the top edge
// (more often, faster and bigger as the run goes on), drops a pick-up every 1200 steps while the player holds
// no power-up and none is falling, and keeps the score whole and the high score up to it.
#include <cmath>
#include <iterator>
#include <vector>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(choose);
NEBULA_VARIABLE(endless_timer);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(time);

namespace {

using namespace nebula;

// One difficulty tier: from `from` steps on (up to the next row's), the spawn rate R (one enemy per R steps
// on average), the range of the new enemies' path speed and the sizes they are drawn from (none listed: 1).
struct Tier {
    double from, rate, spdLow, spdHigh;
    std::initializer_list<double> scales;
};
const Tier kTiers[] = {
    {0, 60, 1, 5, {}},
    {1000, 45, 1, 6, {1, 1, 2}},
    {2000, 40, 1, 7, {1, 1, 1, 2, 2, 3}},
    {3000, 35, 1, 8, {1, 1, 1, 1, 2, 2, 2, 3, 3, 4}},
    {4000, 30, 2, 9, {1, 1, 1, 1, 2, 2, 2, 3, 3, 4}},
    {5000, 25, 3, 10, {1, 1, 1, 1, 2, 2, 2, 3, 3, 4}},
    {6000, 20, 4, 12, {1, 1, 1, 1, 2, 2, 2, 3, 3, 4}},
};

// The row of the step counter: each upper bound is exclusive (1000 is the second row's).
const Tier& TierOf(double timer) {
    const Tier* row = &kTiers[0];
    for (const Tier& t : kTiers) {
        if (GreaterOrEqual(timer, t.from)) row = &t;
    }
    return *row;
}

Value Choose(CInstance* self, CInstance* other, std::initializer_list<double> items) {
    std::vector<Value> args(items.begin(), items.end());
    return CallValue(self, other, fn::choose, args.data(), static_cast<int32_t>(args.size()));
}

// One enemy just above the top edge, at least 128 pixels from either wall, given its values after its own
// Create has run.
void Spawn(CInstance* self, CInstance* other, const Tier& tier) {
    const double w = Get(self, var::room_width).Real();
    const double x = CallValue(self, other, fn::random_range, {128, w - 128}).Real();
    const double enemy = InstanceCreate(self, other, x, -128, obj_endless_enemy);
    With(self, other, enemy, [&tier](CInstance* s, CInstance* o) {
        Set(s, var::spd, CallValue(s, o, fn::random_range, {tier.spdLow, tier.spdHigh}));
        Set(s, var::scale, tier.scales.size() == 0 ? Value(1) : Choose(s, o, tier.scales));
        Set(s, var::first, 1);
        Set(s, var::rainbow, CallValue(s, o, fn::choose, {1, 0}));
        Set(s, var::hue, CallValue(s, o, fn::random, {255}));
    });
}

// The pick-up of the rate's pool, 64 pixels above the top edge and at least 64 from either wall, with a
// duration that runs out; the first tier's rate has no pool.
void Drop(CInstance* self, CInstance* other, double rate) {
    Value pickup;
    if (Equal(rate, 20)) {
        pickup = Choose(self, other, {obj_powerup_rotate_shot, obj_powerup_wave, obj_powerup_tornado});
    } else if (LessOrEqual(rate, 35)) {
        pickup = Choose(self, other, {obj_powerup_quintuple_shot, obj_powerup_wave});
    } else if (LessOrEqual(rate, 45)) {
        pickup = Choose(self, other, {obj_powerup_triple_shot, obj_powerup_quintuple_shot});
    } else {
        return;
    }
    const double w = Get(self, var::room_width).Real();
    const double x = CallValue(self, other, fn::random_range, {64, w - 64}).Real();
    const double id = InstanceCreate(self, other, x, -64, pickup.Real());
    With(self, other, id, [](CInstance* s, CInstance*) {
        Set(s, var::infinite_powerup, 0);
        Set(s, var::time, 10);
    });
}

bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}

}  // namespace

void qsl_Script_scr_endless_mode_init(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::endless_timer, 0);
    frame.line = 2;
    SetGlobal(var::score_endless, 0);  // the high score stays
}

void qsl_Script_scr_endless_mode(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double timer = Get(self, var::endless_timer).Real() + 1;
    Set(self, var::endless_timer, timer);
    frame.line = 3;
    if (Exists(self, other, obj_player)) {
        const Tier& tier = TierOf(timer);
        frame.line = 5;
        if (Less(CallValue(self, other, fn::random, {tier.rate}).Real(), 1)) Spawn(self, other, tier);
        frame.line = 16;
        if (Equal(std::fmod(timer, 1200), 0) && Equal(GetGlobal(var::powerup).Real(), 0) &&
            !Exists(self, other, obj_powerup_parent)) {
            Drop(self, other, tier.rate);
        }
    }
    // Every call, with a ship or without.
    frame.line = 30;
    const double score = std::floor(GetGlobal(var::score_endless).Real());
    SetGlobal(var::score_endless, score);
    frame.line = 31;
    if (Greater(score, GetGlobal(var::highscore_endless).Real())) SetGlobal(var::highscore_endless, score);
}
