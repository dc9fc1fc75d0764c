// Rank and experience: destroyed enemies give experience, experience raises the rank (0 to 30) a step at a
// time, and the rank sets the ship's hit points, attack, defence and fire rate. Level mode keeps a
// checkpoint of all of it to take back the experience of a failed attempt.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(string);
NEBULA_FUNCTION(min);
NEBULA_FUNCTION(max);
NEBULA_FUNCTION(floor);
NEBULA_FUNCTION(scr_popup_create);
NEBULA_FUNCTION(scr_save_rank);
NEBULA_VARIABLE(object_index);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(xpneededbefore);
NEBULA_VARIABLE(player_hp);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(player_def);
NEBULA_VARIABLE(player_rof);
NEBULA_VARIABLE(lastrank);
NEBULA_VARIABLE(lastxp);
NEBULA_VARIABLE(lastxpneeded);
NEBULA_VARIABLE(lastxpneededbefore);
NEBULA_VARIABLE(lasthp);
NEBULA_VARIABLE(lastatk);
NEBULA_VARIABLE(lastdef);
NEBULA_VARIABLE(lastrof);

namespace {

constexpr double kTopRank = 30;
constexpr double kMostXp = 60000;
constexpr double kXpPerRank = 2000;

// The experience of a boss or boss part of the first five boss levels; -1 for every other object. The head
// of the third boss gives its scale × 100.
double BossAmount(int32_t object, double scale) {
    using namespace nebula;
    switch (object) {
        case obj_boss_1:
            return 1000;
        case obj_boss_2:
            return 1100;
        case obj_boss_2_segment:
            return 100;
        case obj_boss_3:
            return 1200;
        case obj_boss_3_head:
            return scale * 100;
        case obj_boss_4_ufo:
            return 1300;
        case obj_boss_4_monster:
            return 500;
        case obj_boss_5:
            return 1400;
        case obj_boss_5_segment:
            return 100;
        default:
            return -1;
    }
}

// The checkpoint pairs, in the order both copies make them: the value, then its copy.
struct Kept {
    const nebula::Variable* value;
    const nebula::Variable* copy;
};
const Kept kCheckpoint[] = {
    {&var::xp, &var::lastxp},
    {&var::rank, &var::lastrank},
    {&var::xpneeded, &var::lastxpneeded},
    {&var::xpneededbefore, &var::lastxpneededbefore},
    {&var::player_hp, &var::lasthp},
    {&var::player_atk, &var::lastatk},
    {&var::player_def, &var::lastdef},
    {&var::player_rof, &var::lastrof},
};

double Global(const nebula::Variable& v) { return nebula::GetGlobal(v).Real(); }

}  // namespace

// scr_xp_add(): the experience of the destroyed enemy self, less as the rank rises: a boss amount × (1 −
// rank / 45), or 40 per unit of scale less the rank per unit.
void qsl_Script_scr_xp_add(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const int32_t object = Index(Get(self, var::object_index).Real());
    const double scale = Get(self, var::scale).Real();
    const double rank = Global(var::rank);
    const double amount = BossAmount(object, scale);
    frame.line = 30;
    if (object >= obj_boss_1 && object <= obj_boss_5_segment) {
        SetGlobal(var::xp, Global(var::xp) + (amount / -45 * rank + amount));
    } else {
        SetGlobal(var::xp, Global(var::xp) + (40 * scale - rank * scale));
    }
}

// scr_rank_up(), every step: one rank when the experience reaches the next threshold (never in endless or
// wave mode), announced with the new values given to the ship; then the limits of rank, experience and
// fire rate.
void qsl_Script_scr_rank_up(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double room = Get(self, var::room).Real();
    if (GreaterOrEqual(Global(var::xp), Global(var::xpneeded)) && !Equal(room, rm_endless_mode) &&
        !Equal(room, rm_wave_mode) && Less(Global(var::rank), kTopRank)) {
        frame.line = 3;
        const double rank = Global(var::rank) + 1;
        SetGlobal(var::rank, rank);
        SetGlobal(var::xpneededbefore, GetGlobal(var::xpneeded));
        SetGlobal(var::xpneeded, rank * kXpPerRank + kXpPerRank);
        SetGlobal(var::player_hp, rank * 2 + 100);
        SetGlobal(var::player_atk, rank / 5 + 3);
        SetGlobal(var::player_def, rank * 0.125 + 3);
        SetGlobal(var::player_rof, rank * -0.125 + 3);
        frame.line = 10;
        if (CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue()) {
            const Value colour = CallValue(self, other, fn::make_colour_hsv, {48, 255, 255});
            Call(self, other, fn::scr_popup_create,
                 {spr_rank_up, colour, "Rank up!", Value("Rank: ") + CallValue(self, other, fn::string, {rank})});
            frame.line = 12;
            SetTarget(obj_player, var::hp, GetGlobal(var::player_hp));
            SetTarget(obj_player, var::atk, GetGlobal(var::player_atk));
            SetTarget(obj_player, var::def, GetGlobal(var::player_def));
            SetTarget(obj_player, var::rof, GetGlobal(var::player_rof));
        }
    }
    frame.line = 18;
    if (GreaterOrEqual(Global(var::rank), kTopRank)) SetGlobal(var::rank, kTopRank);
    if (GreaterOrEqual(Global(var::xp), kMostXp)) SetGlobal(var::xp, kMostXp);
    if (Less(Global(var::player_rof), 1)) SetGlobal(var::player_rof, 1);
}

// scr_rank_init(): the thresholds and ship values of the saved rank, then the first checkpoint.
void qsl_Script_scr_rank_init(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double rank = Global(var::rank);
    const double before = rank * kXpPerRank;
    SetGlobal(var::xpneededbefore, before);
    SetGlobal(var::xpneeded, before + kXpPerRank);
    frame.line = 3;
    SetGlobal(var::player_hp, CallValue(self, other, fn::min, {rank * 2 + 100, 160}));
    SetGlobal(var::player_atk, CallValue(self, other, fn::min, {rank / 5 + 3, 90}));
    SetGlobal(var::player_def, CallValue(self, other, fn::min, {rank * 0.125 + 3, 68}));
    SetGlobal(var::player_rof, CallValue(self, other, fn::max, {rank * -0.125 + 3, 1}));
    frame.line = 7;
    Call(self, other, fn::scr_save_rank);
}

// scr_save_rank(): the checkpoint, xp first.
void qsl_Script_scr_save_rank(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    for (const Kept& k : kCheckpoint) SetGlobal(*k.copy, GetGlobal(*k.value));
}

// scr_reset_rank(): back to the checkpoint, in the same order (xp first).
void qsl_Script_scr_reset_rank(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    for (const Kept& k : kCheckpoint) SetGlobal(*k.value, GetGlobal(*k.copy));
}

// scr_rank_fix(): a rank migrated from an older save, where ranks came faster, becomes 60 % of itself
// (rounded down), with the experience at which that rank begins.
void qsl_Script_scr_rank_fix(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double rank = CallValue(self, other, fn::floor, {Global(var::rank) * 0.6}).Real();
    SetGlobal(var::rank, rank);
    SetGlobal(var::xp, rank * kXpPerRank);
}
