// Wave mode's two scripts, run by obj_wave_control: scr_wave_mode_init resets the running score;
// scr_wave_mode starts the next wave once no enemy of any kind is left and the ship lives (four formation
// waves of identical small enemies in a row above the top edge, then one big armed enemy), and keeps the
// score whole and the high score up to it. The wave's values stay on the controller, where the new enemies'
// movement set-up reads them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(sprite_get_width);
NEBULA_FUNCTION(scr_wave_enemy_movement_init);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(count);
NEBULA_VARIABLE(hp_set);
NEBULA_VARIABLE(atk_set);
NEBULA_VARIABLE(def_set);
NEBULA_VARIABLE(position_set);
NEBULA_VARIABLE(scale_set);
NEBULA_VARIABLE(hue_set);
NEBULA_VARIABLE(rainbow_set);
NEBULA_VARIABLE(move_set);
NEBULA_VARIABLE(sprite_set);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(weapon);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }

// choose() over the items; one item is taken as it stands, with no draw.
Value Choose(CInstance* self, CInstance* other, std::initializer_list<double> items) {
    if (items.size() == 1) return *items.begin();
    std::vector<Value> args(items.begin(), items.end());
    return CallValue(self, other, fn::choose, args.data(), static_cast<int32_t>(args.size()));
}

// A formation's pattern and sprite lists by wave, each row up to (not including) the next one's start.
struct FormationRow {
    double below;
    std::initializer_list<double> moves, sprites;
};
const FormationRow kFormationRows[] = {
    {10, {0, 1}, {spr_enemy_1, spr_enemy_2}},
    {20, {0, 1, 2}, {spr_enemy_1, spr_enemy_2}},
    {30, {0, 1, 2, 3}, {spr_enemy_1, spr_enemy_2}},
    {40, {0, 1, 2, 3, 4}, {spr_enemy_1, spr_enemy_2, spr_enemy_3}},
    {50, {0, 1, 3, 4}, {spr_enemy_1, spr_enemy_2, spr_enemy_3, spr_enemy_4}},
    {60, {1, 3, 4}, {spr_enemy_1, spr_enemy_2, spr_enemy_3, spr_enemy_4, spr_enemy_5}},
    {70, {0, 3, 4}, {spr_enemy_1, spr_enemy_2, spr_enemy_3, spr_enemy_4, spr_enemy_5, spr_enemy_6}},
    {80, {1, 2, 3, 4}, {spr_enemy_1, spr_enemy_2, spr_enemy_3, spr_enemy_4, spr_enemy_5, spr_enemy_6, spr_enemy_7}},
    {1e300,
     {0, 1, 2, 3, 4},
     {spr_enemy_1, spr_enemy_2, spr_enemy_3, spr_enemy_4, spr_enemy_5, spr_enemy_6, spr_enemy_7, spr_enemy_8}},
};

// A boss wave's sprite and pattern list by wave, each row up to and including its bound; past the last
// bound both are drawn from all of them.
struct BossRow {
    double upTo;
    double sprite;
    std::initializer_list<double> moves;
};
const BossRow kBossRows[] = {
    {10, spr_boss_1, {100}},
    {20, spr_boss_3, {100, 101}},
    {30, spr_boss_4_ufo, {100, 101, 102}},
    {40, spr_enemy_16, {101, 102}},
    {50, spr_enemy_18, {101, 102, 103}},
    {60, spr_enemy_22, {102, 103}},
    {70, spr_enemy_26, {102, 103, 104}},
    {80, spr_enemy_30, {103, 104}},
    {90, spr_enemy_34, {101, 102, 103, 104}},
};

// The values every wave enemy gets from its wave, in their order, before its movement set-up.
void Equip(CInstance* enemy, CInstance* ctl, double rof, bool armed) {
    Set(enemy, var::sprite_index, Get(ctl, var::sprite_set));
    Set(enemy, var::scale, Get(ctl, var::scale_set));
    const double scale = Real(enemy, var::scale);
    Set(enemy, var::image_xscale, scale);
    Set(enemy, var::image_yscale, scale);
    Set(enemy, var::image_speed, 2 / Real(enemy, var::room_speed));
    Set(enemy, var::hp, Real(ctl, var::hp_set) * scale);
    Set(enemy, var::atk, Real(ctl, var::atk_set) * scale);
    Set(enemy, var::def, Real(ctl, var::def_set) * scale);
    Set(enemy, var::rof, rof);
    Set(enemy, var::tothp, Get(enemy, var::hp));
    if (armed) Set(enemy, var::weapon, Choose(enemy, ctl, {obj_bomb, obj_boss_6_bomb, obj_enemyweapon_1}));
    Set(enemy, var::rainbow, Get(ctl, var::rainbow_set));
    Set(enemy, var::hue, Get(ctl, var::hue_set));
    Call(enemy, ctl, fn::scr_wave_enemy_movement_init);
}

// A row of count enemies on one side of the centre line, one scaled sprite width apart, the farthest made
// first.
void Formation(CInstance* self, CInstance* other, double wave) {
    Set(self, var::count, std::clamp(std::floor(wave / 20 + 4), 4.0, 8.0));
    Set(self, var::hp_set, 60);
    Set(self, var::atk_set, 7);
    Set(self, var::def_set, 6);
    Set(self, var::position_set, Choose(self, other, {-1, 1}));
    Set(self, var::scale_set, std::clamp(wave * 0.015625 + 10, 10.0, 12.5) / 10);
    Set(self, var::hue_set, Choose(self, other, {8, 16, 64, 80, 96, 136, 144, 160, 176, 192, 208, 224, 240}));
    Set(self, var::rainbow_set, Choose(self, other, {0, 1}));
    const FormationRow* row = &kFormationRows[0];
    for (const FormationRow& r : kFormationRows) {
        row = &r;
        if (Less(wave, r.below)) break;
    }
    Set(self, var::move_set, Choose(self, other, row->moves));
    Set(self, var::sprite_set, Choose(self, other, row->sprites));

    const double w = CallValue(self, other, fn::sprite_get_width, {Get(self, var::sprite_set)}).Real();
    const double half = Real(self, var::room_width) / 2;
    const double step = w * Real(self, var::scale_set) * Real(self, var::position_set);
    for (double n = Real(self, var::count); GreaterOrEqual(n, 1); n -= 1) {
        const double id = InstanceCreate(self, other, half + n * step, -128, obj_wave_enemy);
        With(self, other, id, [](CInstance* s, CInstance* o) { Equip(s, o, 0, false); });
    }
}

// One big armed enemy at the top's centre.
void Boss(CInstance* self, CInstance* other, double wave) {
    Set(self, var::hp_set, 160);
    Set(self, var::scale_set, std::clamp(wave / 80 + 2, 2.0, 3.0));
    Set(self, var::atk_set, 8);
    Set(self, var::def_set, 7);
    Set(self, var::rainbow_set, 1);
    Set(self, var::hue_set, 0);
    const BossRow* row = nullptr;
    for (const BossRow& r : kBossRows) {
        if (LessOrEqual(wave, r.upTo)) {
            row = &r;
            break;
        }
    }
    if (row != nullptr) {
        Set(self, var::sprite_set, row->sprite);
        Set(self, var::move_set, Choose(self, other, row->moves));
    } else {
        std::vector<Value> sprites;
        for (const BossRow& r : kBossRows) sprites.emplace_back(r.sprite);
        Set(self, var::sprite_set,
            CallValue(self, other, fn::choose, sprites.data(), static_cast<int32_t>(sprites.size())));
        Set(self, var::move_set, Choose(self, other, {100, 101, 102, 103, 104}));
    }
    const double id = InstanceCreate(self, other, Real(self, var::room_width) / 2, -128, obj_wave_enemy);
    With(self, other, id, [](CInstance* s, CInstance* o) { Equip(s, o, 50, true); });
}

bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}

}  // namespace

void qsl_Script_scr_wave_mode_init(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    SetGlobal(var::score_wave, 0);  // the high score stays
}

void qsl_Script_scr_wave_mode(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // Any enemy left, of whatever kind, holds the next wave back; so does a lost ship.
    if (!Exists(self, other, obj_enemy_parent) && Exists(self, other, obj_player)) {
        frame.line = 2;
        const double wave = Real(self, var::wave) + 1;
        Set(self, var::wave, wave);
        frame.line = 3;
        if (Equal(std::fmod(wave + 1, 5), 0)) {
            Boss(self, other, wave);
        } else {
            Formation(self, other, wave);
        }
    }
    // Every call, with a ship or without.
    frame.line = 60;
    const double score = std::floor(GetGlobal(var::score_wave).Real());
    SetGlobal(var::score_wave, score);
    frame.line = 61;
    if (Greater(score, GetGlobal(var::highscore_wave).Real())) SetGlobal(var::highscore_wave, score);
}
