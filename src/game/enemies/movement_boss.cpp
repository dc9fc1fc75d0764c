// The bosses' movement patterns: boss 1's sweep between the side walls (5), boss 3's body (17) and its heads'
// ring about the body (18), their flight to the top and onto the fixed path (19), and the last head's hunt
// (20). The bosses' own events set stage and switch the heads from one pattern to the next; the set-ups are
// in scr_enemy_movement_set.cpp.
#include <algorithm>
#include <cmath>

#include "game/enemies/enemy_movement.h"

NEBULA_FUNCTION(path_start);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(sprite_width);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(xspd);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(h_timer);
NEBULA_VARIABLE(v_timer);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(dist_timer);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(dist);
NEBULA_VARIABLE(number);
NEBULA_VARIABLE(delay);
NEBULA_VARIABLE(on_path);
NEBULA_VARIABLE(alone);

namespace nebula::movement {

// 5: at a wall, moving towards or along it slower than the stage's speed (6, 8 or 10), sent back at that
// speed; so a change of stage shows at the next wall. y is left alone.
void WallSweep(CInstance* self, CInstance*, int32_t) {
    const double x = Real(self, var::x), half = Real(self, var::sprite_width) * 0.5;
    const double stage = Real(self, var::stage), xspd = Real(self, var::xspd);
    if (Less(x, half) && Less(xspd, 2 * stage + 6)) {
        Set(self, var::xspd, 2 * stage + 6);
    } else if (Greater(x, Real(self, var::room_width) - half) && Greater(xspd, -2 * stage - 6)) {
        Set(self, var::xspd, -2 * stage - 6);
    }
    Add(self, var::x, Real(self, var::xspd));
}

// 17: stage 0 eases down by 1/128 of the gap to the middle row until 240 above it, then stage 1; in stages 1
// and 1.5 the turning speed eases up (towards 0.6, or towards 0.75 under the ceiling 0.85) and the body runs
// its figure: a slow sine across of amplitude room_width / 3.5, one five times as fast up and down of 240.
// Any other stage stands still.
void BodyFigure(CInstance* self, CInstance* other, int32_t) {
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    if (Equal(Real(self, var::stage), 0)) {
        const double y = Real(self, var::y);
        if (Less(y, h * 0.5 - 240)) {
            Add(self, var::y, (h * 0.5 - y) * 0.0078125);
        } else {
            Set(self, var::stage, 1);
        }
    }
    const double stage = Real(self, var::stage), spd = Real(self, var::spd);
    if (Equal(stage, 1)) {
        Set(self, var::spd, Less(spd, 0.6) ? spd + (0.6 - spd) * 0.015625 : 0.6);
    } else if (Equal(stage, 1.5)) {
        Set(self, var::spd, Less(spd, 0.85) ? spd + (0.75 - spd) * 0.015625 : 0.85);
    }
    if (!Equal(stage, 1) && !Equal(stage, 1.5)) return;
    Set(self, var::h_timer, std::fmod(Real(self, var::h_timer) + Real(self, var::spd), 360));
    Set(self, var::v_timer, std::fmod(Real(self, var::v_timer) + Real(self, var::spd) * 5, 360));
    Set(self, var::x, w * 0.5 + (w / 3.5) * SinDeg(self, other, Real(self, var::h_timer)));
    Set(self, var::y, h * 0.5 - 240 * CosDeg(self, other, Real(self, var::v_timer)));
}

// 18: placed on the ring about the body (45 degrees apart by number) from the previous step's dir and dist,
// then the clocks advance: the ring swings by up to 4 x the body's stage degrees a step and its radius
// breathes between 96 and 160. Without a body the head stops, clocks and all.
void HeadRing(CInstance* self, CInstance* other, int32_t) {
    if (!Exists(self, other, obj_boss_3)) return;
    const double angle = Real(self, var::number) * 45 + Real(self, var::dir);
    const double dist = Real(self, var::dist);
    Set(self, var::x, GetTarget(obj_boss_3, var::x).Real() + LengthdirX(self, other, dist, angle));
    Set(self, var::y, GetTarget(obj_boss_3, var::y).Real() + LengthdirY(self, other, dist, angle));
    Set(self, var::timer, std::fmod(Real(self, var::timer) + 0.5, 360));
    Set(self, var::dist_timer, std::fmod(Real(self, var::dist_timer) + 2, 360));
    Set(self, var::spd, SinDeg(self, other, Real(self, var::timer)) * 4 * GetTarget(obj_boss_3, var::stage).Real());
    Add(self, var::dir, Real(self, var::spd));
    Set(self, var::dist, CosDeg(self, other, Real(self, var::dist_timer)) * 32 + 128);
}

// 19: closes 1/delay of the gap to (room_width / 2, 64) each step until inside the box 8 across and 8 up and
// down about it (strictly), then is put on that point and runs the absolute pth_movement_6 at 10, restarting
// it at its end. delay is the set-up's 2 x (number - 1); a head numbered 1 or less (delay 0 or negative)
// would divide by zero or fly away from the top, so the approach divides by at least 1.
void HeadToTopThenPath(CInstance* self, CInstance* other, int32_t) {
    if (Greater(Real(self, var::on_path), 0.5)) return;
    const double cx = Real(self, var::room_width) * 0.5;
    const double x = Real(self, var::x), y = Real(self, var::y);
    if (Less(cx - 8, x) && Less(x, cx + 8) && Less(56, y) && Less(y, 72)) {
        Set(self, var::on_path, 1);
        Set(self, var::x, cx);
        Set(self, var::y, 64);
        Call(self, other, fn::path_start, {pth_movement_6, 10, 1, 1});
        return;
    }
    const double d = std::max(Real(self, var::delay), 1.0);
    Add(self, var::x, (cx - x) / d);
    Add(self, var::y, (64 - y) / d);
}

// 20: while alone, grows towards 4 times its size by 1/16 of the gap a step and, with a ship, eases 1/8 of
// the way a step to a point circling the ship at 256, 3 degrees a step.
void LastHeadHunts(CInstance* self, CInstance* other, int32_t) {
    if (!Greater(Real(self, var::alone), 0.5)) return;
    Add(self, var::scale, (4 - Real(self, var::scale)) * 0.0625);
    if (!Exists(self, other, obj_player)) return;
    Add(self, var::dir, 3);
    Set(self, var::dist, 256);
    const double px = GetTarget(obj_player, var::x).Real(), py = GetTarget(obj_player, var::y).Real();
    const double dist = Real(self, var::dist), dir = Real(self, var::dir);
    Add(self, var::x, (px + LengthdirX(self, other, dist, dir) - Real(self, var::x)) * 0.125);
    Add(self, var::y, (py + LengthdirY(self, other, dist, dir) - Real(self, var::y)) * 0.125);
}

}  // namespace nebula::movement
