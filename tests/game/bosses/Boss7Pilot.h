// A pilot for the scripted fight with boss 7: before each frame it reads the room (the ship, the boss, its
// shields, grenades, projectiles, arrows, the shots and flying bombs, nothing written) and chooses which
// arrow keys the next input record holds. It looks half a second ahead: the boss and its shields carried on
// at the speed they had over the last step, the shots in their own motion (speed less friction, gravity
// down), the grenades sliding and slowing, the projectiles turning and speeding up, the flying bombs homing
// in on the ship, and the open beam swinging with the boss's sway (a line from the boss, a quarter turn
// clockwise of its angle, as the ship's beam test draws it). An arrow still on its sweep will come back in
// at the row 336 pixels below where it was made: while such arrows are out, a ship within a row pays for
// how far it is from the nearest height that no row covers, so that it climbs out of a wall in time.
// Each candidate is one key pair held for a few steps and then another; the ship's steering and bounds are
// worked forward as the ship's scripts do them. The candidate with the least weighted overlap, then the
// nearest to the spot to fire from, gives the keys. The spot: under the nearest shield while there are
// shields, under the boss otherwise.
//
// The steering, the overlap and the record layout are those of Boss6Pilot.h, copied so that either pilot
// can change without the other.
//
// It only reads: the input it chooses goes into the recording that the game plays back, so a boot that plays
// the finished recording runs the same fight.
// Main thread only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "PutBoss.h"
#include "game/NebulaCode.h"

NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xprevious);
NEBULA_VARIABLE(yprevious);
NEBULA_VARIABLE(ystart);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(turn_dir);
NEBULA_VARIABLE(path_index);
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(bbox_right);
NEBULA_VARIABLE(bbox_top);
NEBULA_VARIABLE(bbox_bottom);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(state);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(laser);
NEBULA_VARIABLE(laser_w);
NEBULA_VARIABLE(dir_step);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(add);

namespace boss7pilot {

// The keys of one step: -1, 0 or 1 on each axis (left/up negative).
struct Keys {
    int h = 0, v = 0;
};

class Pilot {
  public:
    // The keys for the next step.
    Keys Choose() {
        Read();
        if (!ship_.there) return {};
        spot_ = Spot();
        double best = 1e300;
        Keys choice;
        for (int a = 0; a < 9; ++a) {
            for (int b = 0; b < 9; ++b) {
                const double cost = Cost({a % 3 - 1, a / 3 - 1}, {b % 3 - 1, b / 3 - 1});
                if (cost < best - 1e-9) {
                    best = cost;
                    choice = {a % 3 - 1, a / 3 - 1};
                }
            }
        }
        return choice;
    }

    double spot() const { return spot_; }

  private:
    static constexpr int kHorizon = 30, kFirst = 5;
    static constexpr double kRoomW = 1024, kRoomH = 768;

    static double Real(CInstance* p, const nebula::Variable& v) { return nebula::Get(p, v).Real(); }
    static double Rad(double d) { return d * M_PI / 180; }

    // A box: its centre and half sizes.
    struct Place {
        double x = 0, y = 0, hw = 0, hh = 0;
    };
    static Place BoxOf(CInstance* p) {
        const double l = Real(p, var::bbox_left), r = Real(p, var::bbox_right) + 1;
        const double t = Real(p, var::bbox_top), b = Real(p, var::bbox_bottom) + 1;
        return {(l + r) * 0.5, (t + b) * 0.5, (r - l) * 0.5, (b - t) * 0.5};
    }

    struct Ship {
        bool there = false;
        double x = 0, y = 0, hs = 0, vs = 0, hw = 16, hh = 16;
    };
    // A body carried on at its last step's motion: its box now, that motion, and what a touch costs.
    struct Body {
        Place box;
        double vx = 0, vy = 0, weight = 0;
    };
    struct Boss {
        bool there = false, ready = false;
        double x = 0, y = 0, state = 0, stage = 0, laser = 0, laserW = 0, dirStep = 0, angle = 0;
    };
    // A moving hazard: a shot (speed less friction, gravity down), a turning projectile (turn a step, speed
    // gained a step) or a homing bomb (pull towards the ship, top speed, shrinking).
    struct Shot {
        double x, y, vx, vy, gravity, friction, hw, hh, weight;
        double turn = 0, gain = 0;
        bool homing = false;
        double scale = 1, add = 0, bw = 0, bh = 0;
    };

    static Body Carried(CInstance* p, double weight) {
        Body b;
        b.box = BoxOf(p);
        b.vx = Real(p, var::x) - Real(p, var::xprevious);
        b.vy = Real(p, var::y) - Real(p, var::yprevious);
        b.weight = weight;
        return b;
    }

    void Read() {
        using nebulatest::Game;
        ship_ = {};
        const std::vector<CInstance*> ships = Game::Instances(nebula::obj_player);
        if (!ships.empty()) {
            CInstance* s = ships.front();
            const Place b = BoxOf(s);
            ship_ = {true, Real(s, var::x), Real(s, var::y), Real(s, var::hspeed), Real(s, var::vspeed), b.hw, b.hh};
        }
        boss_ = {};
        bodies_.clear();
        const std::vector<CInstance*> bosses = Game::Instances(nebula::obj_boss_7);
        if (!bosses.empty()) {
            CInstance* p = bosses.front();
            boss_.there = true;
            boss_.x = Real(p, var::x);
            boss_.y = Real(p, var::y);
            boss_.ready = nebula::Get(p, var::ready).IsTrue();
            if (boss_.ready) {
                boss_.state = Real(p, var::state);
                boss_.stage = Real(p, var::stage);
                boss_.laser = Real(p, var::laser);
                boss_.laserW = Real(p, var::laser_w);
                boss_.dirStep = Real(p, var::dir_step);
                boss_.angle = Real(p, var::image_angle);
            }
            Body body = Carried(p, 60);
            body.box.hw += 6;
            body.box.hh += 6;
            bodies_.push_back(body);
        }
        shields_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_boss_7_shield)) {
            Body body = Carried(p, 20);
            body.box.hw += 4;
            body.box.hh += 4;
            bodies_.push_back(body);
            shields_.push_back(body.box);
        }
        shots_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_enemyweapon_1)) {
            const Place b = BoxOf(p);
            const double weight = std::max(Real(p, var::atk), 4.0) / 4;
            shots_.push_back({b.x, b.y, Real(p, var::hspeed), Real(p, var::vspeed), Real(p, var::gravity),
                              Real(p, var::friction), std::max(b.hw, 6.0), std::max(b.hh, 6.0), 3 * weight});
        }
        for (CInstance* p : Game::Instances(nebula::obj_boss_7_grenade)) {
            const Place b = BoxOf(p);
            shots_.push_back({b.x, b.y, Real(p, var::hspeed), Real(p, var::vspeed), 0, 0.05, b.hw + 4, b.hh + 4, 15});
        }
        for (CInstance* p : Game::Instances(nebula::obj_boss_7_projectile)) {
            const Place b = BoxOf(p);
            Shot s{b.x, b.y, Real(p, var::hspeed), Real(p, var::vspeed), 0, 0, b.hw + 2, b.hh + 2, 8};
            s.turn = Real(p, var::turn_dir) * 0.5;
            s.gain = 0.1;
            shots_.push_back(s);
        }
        for (CInstance* p : Game::Instances(nebula::obj_flying_bomb)) {
            const Place b = BoxOf(p);
            const double scale = Real(p, var::image_xscale);
            Shot s{
                Real(p, var::x), Real(p, var::y), Real(p, var::hspeed), Real(p, var::vspeed), 0.25, 0, b.hw, b.hh, 25};
            s.homing = true;
            s.scale = scale;
            s.add = Real(p, var::add);
            s.bw = b.hw / std::max(std::fabs(scale), 0.05);
            s.bh = b.hh / std::max(std::fabs(scale), 0.05);
            shots_.push_back(s);
        }
        rows_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_boss_7_arrow)) {
            Body body = Carried(p, 8);
            body.box.hw += 2;
            body.box.hh += 2;
            bodies_.push_back(body);
            // Still to come back in, or flying at the ship: its row.
            const bool onPath = Real(p, var::path_index) >= 0;
            const bool coming =
                (body.vx < 0 && body.box.x > ship_.x - 40) || (body.vx > 0 && body.box.x < ship_.x + 40);
            if (onPath) {
                rows_.push_back(Real(p, var::ystart) + 336);
            } else if (coming) {
                rows_.push_back(body.box.y);
            }
        }
        std::sort(rows_.begin(), rows_.end());
        // The places just outside a row that no other row covers, worked out once a frame: OutOfRows runs for
        // every step of every choice looked at.
        clear_ = ship_.hh + 10 + 6;
        free_.clear();
        for (const double r : rows_) {
            for (const double c : {r - clear_, r + clear_}) {
                bool free = c >= 16 && c <= kRoomH - 16;
                for (const double q : rows_) free = free && std::fabs(c - q) >= clear_ - 1e-9;
                if (free) free_.push_back(c);
            }
        }
        Foresee();
    }

    // The beam's line at each step ahead while it will be open: the boss's point and its angle.
    void Foresee() {
        beamAt_.assign(kHorizon + 1, {false, 0, 0, 0});
        if (!boss_.there || !boss_.ready || boss_.state != 3 || boss_.stage >= 3) return;
        double step = boss_.dirStep, angle = boss_.angle, w = boss_.laserW;
        for (int f = 1; f <= kHorizon; ++f) {
            step = std::fmod(step + 1, 360);
            const double dir = boss_.stage * 15 * std::sin(Rad(step));
            angle += (dir - angle) / 8;
            w = std::min(w + 0.5, 64.0);
            beamAt_[f] = {w > 4, boss_.x, boss_.y, angle - 90};
        }
    }

    // How much a box at (x, y) of half sizes (hw, hh) overlaps the ship's box: 1 on a touch, less within a
    // margin about it.
    double Touch(double sx, double sy, double x, double y, double hw, double hh) const {
        const double dx = std::fabs(sx - x) - (ship_.hw + hw), dy = std::fabs(sy - y) - (ship_.hh + hh);
        const double gap = std::max(dx, dy);
        if (gap < 0) return 1;
        if (gap < kMargin) return 0.3 * (1 - gap / kMargin);
        return 0;
    }
    static constexpr double kMargin = 10;

    // How near the ship's box at (sx, sy) is to the beam's line: 1 across it, less within a margin.
    double Crossed(double sx, double sy, double bx, double by, double angle) const {
        const double ux = std::cos(Rad(angle)), uy = -std::sin(Rad(angle));
        const double along = (sx - bx) * ux + (sy - by) * uy;
        if (along < -ship_.hh) return 0;
        const double across = std::fabs(-(sx - bx) * uy + (sy - by) * ux);
        const double reach = ship_.hw * std::fabs(uy) + ship_.hh * std::fabs(ux);
        const double gap = across - reach;
        if (gap < 0) return 1;
        if (gap < 2 * kMargin) return 0.3 * (1 - gap / (2 * kMargin));
        return 0;
    }

    // How far a ship at height y must go to a height that no arrow's row covers.
    double OutOfRows(double y) const {
        const size_t n = rows_.size();
        if (n == 0) return 0;
        const double* rows = rows_.data();
        bool inside = false;
        for (size_t i = 0; i < n && !inside; ++i) inside = std::fabs(y - rows[i]) < clear_;
        if (!inside) return 0;
        double best = 1e300;
        const double* free = free_.data();
        for (size_t i = 0, m = free_.size(); i < m; ++i) {
            const double d = std::fabs(y - free[i]);
            if (d < best) best = d;
        }
        return best < 800.0 ? best : 800.0;
    }

    static void Steer(double& speed, int in) {
        if (in < 0) {
            speed -= 0.67;
        } else if (speed < -0.67) {
            speed += 0.67;
        }
        if (in > 0) {
            speed += 0.67;
        } else if (speed > 0.67) {
            speed -= 0.67;
        }
        if (std::fabs(speed) < 1.33 && in == 0) speed = 0;
        speed = std::clamp(speed, -8.0, 8.0);
    }

    // One step of a hazard's motion, the ship at (sx, sy).
    static void Move(Shot& s, double sx, double sy) {
        if (s.homing) {
            s.add -= 0.05;
            s.scale += s.add;
            const double a = std::atan2(-(sy - s.y), sx - s.x);
            s.vx += 0.5 * std::cos(a);
            s.vy -= 0.5 * std::sin(a);
            const double sp = std::hypot(s.vx, s.vy);
            if (sp > 12) s.vx *= 12 / sp, s.vy *= 12 / sp;
            s.hw = s.bw * std::fabs(s.scale) + 4;
            s.hh = s.bh * std::fabs(s.scale) + 4;
            if (s.scale < 0.05) s.weight = 0;
        }
        if (s.turn != 0 || s.gain != 0) {
            const double sp = std::hypot(s.vx, s.vy) + s.gain;
            const double d = std::atan2(-s.vy, s.vx) + Rad(s.turn);
            s.vx = sp * std::cos(d);
            s.vy = -sp * std::sin(d);
        }
        const double sp = std::hypot(s.vx, s.vy);
        if (sp > 0 && s.friction != 0) {
            const double k = std::max(sp - s.friction, 0.0) / sp;
            s.vx *= k;
            s.vy *= k;
        }
        s.vy += s.gravity;
        s.x += s.vx;
        s.y += s.vy;
    }

    // Where the bullets should start from: the x to stand at.
    double Spot() const {
        if (!shields_.empty()) {
            double best = spot_, gap = 1e300;
            for (const Place& c : shields_) {
                if (std::fabs(c.x - ship_.x) < gap) {
                    gap = std::fabs(c.x - ship_.x);
                    best = c.x;
                }
            }
            return std::clamp(best, 22.0, kRoomW - 22);
        }
        if (boss_.there) return std::clamp(boss_.x, 22.0, kRoomW - 22);
        return spot_;
    }

    double Cost(Keys first, Keys second) const {
        double x = ship_.x, y = ship_.y, hs = ship_.hs, vs = ship_.vs;
        std::vector<Shot> shots = shots_;
        double cost = 0, weight = 1;
        for (int f = 1; f <= kHorizon; ++f) {
            const Keys k = f <= kFirst ? first : second;
            Steer(hs, k.h);
            Steer(vs, k.v);
            x += hs;
            y += vs;
            if (x < 22) x = 22, hs = 0;
            if (x > kRoomW - 22) x = kRoomW - 22, hs = 0;
            if (y > kRoomH - 16) y = kRoomH - 16, vs = 0;
            if (y < 16) y = 16, vs = 0;
            weight *= 0.97;
            double hurt = 0;
            for (const Body& b : bodies_) {
                hurt += b.weight * Touch(x, y, b.box.x + b.vx * f, b.box.y + b.vy * f, b.box.hw, b.box.hh);
            }
            for (Shot& s : shots) {
                Move(s, x, y);
                if (s.weight > 0) hurt += s.weight * Touch(x, y, s.x, s.y, s.hw, s.hh);
            }
            const Beam& beam = beamAt_[f];
            if (beam.open) hurt += 3 * Crossed(x, y, beam.x, beam.y, beam.angle);
            hurt += 0.05 * OutOfRows(y);
            cost += hurt * weight;
            cost += 0.005 * std::fabs(x - spot_) + 0.004 * std::fabs(y - (kRoomH - 16));
        }
        return cost;
    }

    struct Beam {
        bool open;
        double x, y, angle;
    };

    Ship ship_;
    Boss boss_;
    std::vector<Body> bodies_;
    std::vector<Place> shields_;
    std::vector<Shot> shots_;
    std::vector<double> rows_;
    std::vector<double> free_;  // see Read
    double clear_ = 0;
    std::vector<Beam> beamAt_;
    double spot_ = 512;
};

// One input record as boss_1_3_model.py's playback writes it: fire (Z) held, the arrow keys of keys, the
// presses and releases against the record before.
constexpr size_t kRecord = 3034;
inline std::string Record(Keys keys, uint8_t previous[256]) {
    constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kZ = 90;
    uint8_t down[256] = {};
    down[kZ] = 1;
    if (keys.h < 0) down[kLeft] = 1;
    if (keys.h > 0) down[kRight] = 1;
    if (keys.v < 0) down[kUp] = 1;
    if (keys.v > 0) down[kDown] = 1;
    std::string r(kRecord, '\0');
    auto put32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    };
    r[0] = 'z';
    int last = 0;
    for (int k = 0; k < 256; ++k) {
        if (down[k]) last = k;
        r[2060 + k] = static_cast<char>(down[k]);
        r[2316 + k] = static_cast<char>(previous[k] && !down[k]);
        r[2572 + k] = static_cast<char>(down[k] && !previous[k]);
    }
    put32(2052, last);
    put32(2056, last);
    put32(3018, 512);
    put32(3022, 384);
    put32(3026, 512);
    put32(3030, 384);
    std::memcpy(previous, down, 256);
    return r;
}

}  // namespace boss7pilot
