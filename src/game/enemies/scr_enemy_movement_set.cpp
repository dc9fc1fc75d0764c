// scr_enemy_movement_set(pattern): the calling instance starts a movement pattern. moveback_start is cleared,
// move keeps the argument as it came (6.7 stays 6.7), and the truncated number's set-up gives that
// pattern, and only that pattern, its starting values; every other variable keeps what an earlier pattern
// left in it, and a running path keeps running unless the set-up starts or ends one. A number without a
// set-up does nothing more. Called from each type's Alarm 0 after scr_enemy_init, from some types' Step when
// their entry ends, and by the bosses as they change phase.
//
// Sides of the vertical centre line, with the 1e-10 tolerance: right when x - room_width / 2 is above it, on
// the centre within it, left otherwise; where a set-up has two cases, left is below it and right the rest.
#include <cmath>
#include <cstdint>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(path_start);
NEBULA_FUNCTION(path_end);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xstart);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(move);
NEBULA_VARIABLE(moveback_start);
NEBULA_VARIABLE(xspd);
NEBULA_VARIABLE(yspd);
NEBULA_VARIABLE(yacc);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(acc);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(timer_mov);
NEBULA_VARIABLE(timerpoint);
NEBULA_VARIABLE(xpoint);
NEBULA_VARIABLE(ypoint);
NEBULA_VARIABLE(h_timer);
NEBULA_VARIABLE(v_timer);
NEBULA_VARIABLE(dist_timer);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(dist);
NEBULA_VARIABLE(dist_spd);
NEBULA_VARIABLE(rotate);
NEBULA_VARIABLE(delay);
NEBULA_VARIABLE(on_path);
NEBULA_VARIABLE(alone);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(hspd);
NEBULA_VARIABLE(xpos);
NEBULA_VARIABLE(y_spd);
NEBULA_VARIABLE(y_acc);
NEBULA_VARIABLE(x_spd);
NEBULA_VARIABLE(x_acc);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(timer_bomb);
NEBULA_VARIABLE(number);
NEBULA_VARIABLE(pth_index);

namespace {

using namespace nebula;

enum class Side { kLeft, kCentre, kRight };

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }

// Three cases.
Side SideOf(CInstance* self) {
    const double d = Real(self, var::x) - Real(self, var::room_width) * 0.5;
    if (Greater(d, 0)) return Side::kRight;
    if (Equal(d, 0)) return Side::kCentre;
    return Side::kLeft;
}
// Two cases: left, and the rest.
bool LeftOfCentre(CInstance* self) { return Less(Real(self, var::x), Real(self, var::room_width) * 0.5); }
// right, centre, left by the enemy's side.
double BySide(CInstance* self, double right, double centre, double left) {
    switch (SideOf(self)) {
        case Side::kRight:
            return right;
        case Side::kCentre:
            return centre;
        case Side::kLeft:
            break;
    }
    return left;
}

// path_start(path, speed, end action, absolute).
void StartPath(CInstance* self, CInstance* other, const Value& path, const Value& speed, double endAction,
               double absolute = 0) {
    Call(self, other, fn::path_start, {path, speed, endAction, absolute});
}

// The target of a hop: the enemy's own position, the counter left to the caller.
void HopStart(CInstance* self) {
    Set(self, var::timerpoint, 0);
    Set(self, var::xpoint, Get(self, var::x));
    Set(self, var::ypoint, Get(self, var::y));
}

// A ring about a centre instance (18 about the body of boss 3, 144 about obj_enemy_47).
void RingStart(CInstance* self) {
    Set(self, var::timer, 0);
    Set(self, var::dist_timer, 0);
    Set(self, var::spd, 0);
    Set(self, var::dir, 0);
    Set(self, var::dist, 96);
}

void SetUp(CInstance* self, CInstance* other, int32_t pattern) {
    switch (pattern) {
        case 1:
            Set(self, var::xspd, BySide(self, -12, 6, 12));
            Set(self, var::yspd, 1);
            break;
        case 2:
            Set(self, var::xspd, BySide(self, -18, 9, 18));
            Set(self, var::yspd, 1);
            break;
        case 3:
            HopStart(self);
            break;
        case 4:
            Set(self, var::yspd, 0);
            break;
        case 5:
            Set(self, var::xspd, 6);
            break;
        case 6:
            StartPath(self, other, pth_movement_1, 1, 0);
            Set(self, var::spd, 3);
            break;
        case 7:
            StartPath(self, other, pth_movement_2, 1, 0);
            Set(self, var::spd, 3);
            break;
        case 9:
            StartPath(self, other, LeftOfCentre(self) ? pth_movement_3 : pth_movement_4, 1, 0);
            break;
        case 10:
            StartPath(self, other, pth_movement_5, 4, 1);
            Set(self, var::spd, 4);
            break;
        case 11:
            StartPath(self, other, LeftOfCentre(self) ? pth_movement_1 : pth_movement_2, 1, 0);
            break;
        case 15:
            StartPath(self, other, pth_movement_11, 8, 1);
            Set(self, var::spd, 8);
            break;
        case 16:
            StartPath(self, other, pth_movement_16, 2, 1);
            break;
        case 17:
            Set(self, var::spd, 0);
            Set(self, var::h_timer, 0);
            Set(self, var::v_timer, 0);
            break;
        case 18:
            RingStart(self);
            break;
        case 19:
            // Divides the approach; the step never divides by less than 1.
            Set(self, var::delay, (Real(self, var::number) - 1) * 2);
            Set(self, var::on_path, 0);
            break;
        case 20:
            Call(self, other, fn::path_end);
            Set(self, var::alone, 1);
            Set(self, var::hp, 1000);
            break;
        case 21:
            StartPath(self, other, Get(self, var::pth_index), Get(self, var::spd), 1);
            break;
        case 24:
            StartPath(self, other, Get(self, var::pth_index), 5, 1);
            break;
        case 26:
            StartPath(self, other, LeftOfCentre(self) ? pth_movement_19 : pth_movement_17, 3, 1);
            break;
        case 30:
            StartPath(self, other, pth_movement_12, 4, 1);
            break;
        case 32:
            HopStart(self);
            Set(self, var::timer_mov, 0);
            break;
        case 100:
            Set(self, var::vspeed, 4);
            Set(self, var::rotate, 0);
            Set(self, var::dir, 0);
            Set(self, var::dist, 288);
            Set(self, var::dist_spd, 0);
            break;
        case 102:
            Set(self, var::vspeed, 4);
            Set(self, var::alarm, 1, 120);
            break;
        case 103:
            Set(self, var::xpoint, Real(self, var::xstart) - 96);
            Set(self, var::vspeed, 4);
            break;
        case 106:
            Set(self, var::vspeed, 1);
            break;
        case 107:
            Set(self, var::xpoint, Real(self, var::xstart) - 160);
            Set(self, var::vspeed, 1);
            break;
        case 110:
        case 111:
            Set(self, var::vspeed, 2);
            break;
        case 113: {
            // The only set-up that depends on the stage: further from the centre sways faster, and outside
            // level 24 also falls faster.
            const double offset = Real(self, var::room_width) * 0.5 - Real(self, var::x);
            if (Equal(GetGlobal(var::level).Real(), 24)) {
                Set(self, var::vspeed, 6);
                Set(self, var::hspd, offset * 4.5 / 256);
            } else {
                Set(self, var::vspeed, std::fabs(offset) / 256 + 3);
                Set(self, var::hspd, offset * 3 / 256);
            }
            Set(self, var::xpos, 0);
            break;
        }
        case 134:
            Set(self, var::y_spd, 96);
            Set(self, var::y_acc, 0);
            break;
        case 136:
            Set(self, var::x_spd, 144);
            Set(self, var::x_acc, 0);
            break;
        case 137:
            Set(self, var::xspd, BySide(self, -18, 0, 18));
            Set(self, var::yspd, BySide(self, 2, 9, 2));
            break;
        case 138:
            Set(self, var::yacc, 0);
            Set(self, var::yspd, 4);
            Set(self, var::xspd, BySide(self, 2, 0, -2));
            break;
        case 139:
            Set(self, var::yspd, 0);
            Set(self, var::xspd, 12);
            break;
        case 141: {
            // sign() of the exact difference: on the centre line it bounces vertically only.
            const double d = Real(self, var::x) - Real(self, var::room_width) * 0.5;
            Set(self, var::yspd, 3);
            Set(self, var::xspd, 3 * (d > 0 ? 1 : d < 0 ? -1 : 0));
            break;
        }
        case 143:
            Set(self, var::yspd, 0);
            Set(self, var::xspd, BySide(self, -16, 0, 16));
            break;
        case 144:
            RingStart(self);
            break;
        case 145:
            Set(self, var::xspd, 0);
            Set(self, var::yspd, 0);
            break;
        case 146:
            Set(self, var::vspeed, 3);
            if (SideOf(self) == Side::kLeft) Set(self, var::hspeed, 3);
            if (SideOf(self) == Side::kRight) Set(self, var::hspeed, -3);
            break;
        case 147:
            Set(self, var::yspd, 4);
            Set(self, var::xspd, 4);
            break;
        case 148:
            StartPath(self, other, pth_movement_24, 4, 1);
            break;
        case 149:
            StartPath(self, other, pth_movement_26, 5, 1);
            break;
        case 152:
        case 155:
        case 158:
        case 162:
        case 165:
            Set(self, var::start, 0);
            break;
        case 153:
            Set(self, var::xspd, LeftOfCentre(self) ? 2 : -2);
            break;
        case 159:
            Set(self, var::spd, 0);
            break;
        case 160:
            Set(self, var::spd, 2);
            Set(self, var::acc, 0);
            break;
        case 161:
            Set(self, var::timer_bomb, 0);
            break;
        case 164:
            Set(self, var::hspeed, LeftOfCentre(self) ? 4 : -4);
            Set(self, var::vspeed, 1);
            break;
        case 167:
            Set(self, var::timer, 0);
            Set(self, var::y_acc, 0);
            break;
        default:  // 8, 12-14, 22, 25, 27-29, 31, 101, 104, 105, 108, 109, ...: nothing to start
            break;
    }
}

}  // namespace

void qsl_Script_scr_enemy_movement_set(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    Set(self, var::moveback_start, 0);
    frame.line = 2;
    Set(self, var::move, Value::Copy(args[0]));
    frame.line = 3;
    SetUp(self, other, Index(args.Real(0)));
}
