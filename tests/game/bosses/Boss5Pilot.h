// A pilot for the scripted fight with boss 5: before each frame it reads the room (the ship, the boss, its
// segments, the shots and the pickups, nothing written) and chooses which arrow keys the next input record
// holds. It looks half a second ahead: the boss and its segments on their own courses (the boss's five
// modes, the bobbing chain, the turning bar and the ring worked forward from their fields), the shots in
// their own motion (speed less friction, gravity down), and the shots the segments and the boss will fire
// on their clocks (the bar every 45 degrees of its turn, the ring's bursts, the final mode's stream). Each
// candidate is one key pair held for a few steps and then another; the ship's steering and bounds are
// worked forward as the ship's scripts do them. The candidate with the least weighted overlap, then the
// nearest to the spot to fire from, gives the keys. The spot: under the boss while it can be hurt; in the
// orbit the x from which the next bullets meet the most segments, held until another is clearly better;
// a falling pickup's x once it is low enough to be caught.
//
// The steering, the overlap and the record layout are those of Boss3Pilot.h, copied so that either pilot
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
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(bbox_right);
NEBULA_VARIABLE(bbox_top);
NEBULA_VARIABLE(bbox_bottom);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(y_spd);
NEBULA_VARIABLE(dist);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(timer_fire);
NEBULA_VARIABLE(distance);
NEBULA_VARIABLE(rotate_dir);
NEBULA_VARIABLE(powerup);

namespace boss5pilot {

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

    struct Box {
        double hw = 0, hh = 0;
    };
    static Box HalfBox(CInstance* p) {
        return {(Real(p, var::bbox_right) - Real(p, var::bbox_left) + 1) * 0.5,
                (Real(p, var::bbox_bottom) - Real(p, var::bbox_top) + 1) * 0.5};
    }

    struct Ship {
        bool there = false;
        double x = 0, y = 0, hs = 0, vs = 0, hw = 16, hh = 16;
    };
    struct Boss {
        bool there = false;
        double x = 0, y = 0, mode = 0, hp = 0, yspd = 0, dist = 0, dir = 0, clock = 0, scale = 2, hw = 0, hh = 0;
    };
    struct Segment {
        double x = 0, y = 0, mode = 0, number = 0, yspd = 0, distance = 0, rotate = 0, dist = 0, dir = 0, clock = 0,
               hw = 0, hh = 0, hp = 0;
        bool ready = false;
    };
    struct Shot {
        double x, y, vx, vy, gravity, friction, hw, hh;
        int born;  // the step it is fired (0: already flying)
    };
    struct Place {
        double x = 0, y = 0, hw = 0, hh = 0;
        bool solid = false;
    };
    struct Pickup {
        double x, y;
    };

    void Read() {
        using nebulatest::Game;
        ship_ = {};
        const std::vector<CInstance*> ships = Game::Instances(nebula::obj_player);
        if (!ships.empty()) {
            CInstance* s = ships.front();
            const Box b = HalfBox(s);
            ship_ = {true, Real(s, var::x), Real(s, var::y), Real(s, var::hspeed), Real(s, var::vspeed), b.hw, b.hh};
        }
        boss_ = {};
        const std::vector<CInstance*> bosses = Game::Instances(nebula::obj_boss_5);
        if (!bosses.empty()) {
            CInstance* p = bosses.front();
            boss_.there = true;
            boss_.x = Real(p, var::x);
            boss_.y = Real(p, var::y);
            boss_.mode = Real(p, var::mode);
            boss_.hp = Real(p, var::hp);
            boss_.yspd = Real(p, var::y_spd);
            boss_.dist = Real(p, var::dist);
            boss_.dir = Real(p, var::dir);
            boss_.clock = Real(p, var::timer_fire);
            boss_.scale = Real(p, var::scale);
            const Box b = HalfBox(p);
            boss_.hw = b.hw;
            boss_.hh = b.hh;
        }
        segments_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_boss_5_segment)) {
            Segment s;
            s.x = Real(p, var::x);
            s.y = Real(p, var::y);
            s.ready = nebula::Get(p, var::ready).IsTrue();
            s.mode = s.ready ? Real(p, var::mode) : 0;
            s.number = Real(p, var::number);
            if (s.ready) {
                s.yspd = Real(p, var::y_spd);
                s.distance = Real(p, var::distance);
                s.rotate = Real(p, var::rotate_dir);
                s.hp = Real(p, var::hp);
            }
            if (s.mode == 1) {
                s.dist = Real(p, var::dist);
                s.dir = Real(p, var::dir);
                s.clock = Real(p, var::timer_fire);
            }
            const Box b = HalfBox(p);
            s.hw = b.hw;
            s.hh = b.hh;
            segments_.push_back(s);
        }
        shots_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_enemyweapon_1)) {
            const Box b = HalfBox(p);
            shots_.push_back({Real(p, var::x), Real(p, var::y), Real(p, var::hspeed), Real(p, var::vspeed),
                              Real(p, var::gravity), Real(p, var::friction), std::max(b.hw, 8.0), std::max(b.hh, 8.0),
                              0});
        }
        for (CInstance* p : Game::Instances(nebula::obj_boss_5_weapon)) {
            const Box b = HalfBox(p);
            shots_.push_back({Real(p, var::x), Real(p, var::y), Real(p, var::hspeed), Real(p, var::vspeed),
                              Real(p, var::gravity), Real(p, var::friction), b.hw, b.hh, 0});
        }
        pickups_.clear();
        const bool triple = nebula::GetGlobal(var::powerup).Real() == 1;
        if (!triple) {
            for (CInstance* p : Game::Instances(nebula::obj_powerup_triple_shot)) {
                pickups_.push_back({Real(p, var::x), Real(p, var::y)});
            }
        }
        for (CInstance* p : Game::Instances(nebula::obj_powerup_health)) {
            pickups_.push_back({Real(p, var::x), Real(p, var::y)});
        }
        Foresee();
    }

    // The boss and its segments worked forward, with the shots they fire on their clocks.
    void Foresee() {
        bossAt_.assign(kHorizon + 1, {});
        segmentsAt_.assign(kHorizon + 1, {});
        future_.clear();
        if (!boss_.there) {
            for (int f = 0; f <= kHorizon; ++f) {
                for (const Segment& s : segments_) segmentsAt_[f].push_back({s.x, s.y, s.hw, s.hh, s.ready});
            }
            return;
        }
        Boss b = boss_;
        std::vector<Segment> segs = segments_;
        const double baseHw = b.hw / std::max(b.scale, 1e-6), baseHh = b.hh / std::max(b.scale, 1e-6);
        for (int f = 1; f <= kHorizon; ++f) {
            if (b.mode == 0) {
                b.y += (192 - b.y) / 16;
                if (b.y > 188) {
                    b.y = 192;
                    b.mode = 1;
                }
            } else if (b.mode == 1) {
                b.y += (271 - b.y) * 0.5;
                if (b.y > 270) b.mode = 2;
            } else if (b.mode == 2) {
                b.yspd += b.y > 192 ? -0.246875 : 0.246875;
                b.y += b.yspd;
            } else if (b.mode == 3) {
                b.x += (kRoomW / 2 + b.dist * std::cos(Rad(b.dir)) - b.x) / 16;
                b.y += (kRoomH / 2 - b.dist * std::sin(Rad(b.dir)) - b.y) / 16;
                b.dir += 2;
            } else if (b.mode == 4) {
                b.scale += (4 - b.scale) * 0.125;
                b.y += (128 - b.y) / 16;
                b.clock += 1 + (2400 - b.hp) / 2400;
                if (b.clock > 90) {
                    b.clock = 0;
                } else if (b.clock > 45) {
                    for (int i = 3; i >= 1; --i)
                        future_.push_back({b.x, b.y + (i - 1) * 16, 0, 48, 0.1, 0.05, 10, 10, f});
                } else {
                    b.x += (ship_.x - b.x) / 16;
                }
            }
            bossAt_[f] = {b.x, b.y, baseHw * b.scale, baseHh * b.scale, true};
            for (Segment& s : segs) {
                if (!s.ready) {
                    segmentsAt_[f].push_back({s.x, s.y, s.hw, s.hh, false});
                    continue;
                }
                if (s.mode == 0 && b.hp >= 2600) {
                    const double a = s.distance / 320;
                    s.yspd += s.y > 192 ? -a : a;
                    s.y += s.yspd;
                } else if (s.mode == 0) {
                    const double offset = s.number <= 0 ? -144 : 96;
                    s.rotate += 3;
                    const double r = offset + s.number * 48, turn = Rad(s.rotate);
                    s.x += (b.x + r * std::cos(turn) - s.x) * 0.125;
                    s.y += (b.y - r * std::sin(turn) - s.y) * 0.125;
                    if (std::fmod(s.rotate, 45) == 0) {
                        const double d = Rad(s.rotate + 90 + std::clamp(offset * 10, -180.0, 0.0));
                        future_.push_back({s.x, s.y, 20 * std::cos(d), -20 * std::sin(d), 0.1, 0.05, 10, 10, f});
                    }
                } else if (s.mode == 1) {
                    const double a = Rad(s.dir + s.number * 22.5);
                    s.x += (b.x + s.dist * std::cos(a) - s.x) * 0.125;
                    s.y += (b.y - s.dist * std::sin(a) - s.y) * 0.125;
                    s.dir += 1;
                    s.clock += 1;
                    if (s.clock > 70) {
                        const double away = std::atan2(s.y - b.y, s.x - b.x);
                        future_.push_back({s.x, s.y, 16 * std::cos(away), 16 * std::sin(away), 0, 0, 8, 8, f});
                        if (s.clock > 80) s.clock = 0;
                    }
                }
                segmentsAt_[f].push_back({s.x, s.y, s.hw, s.hh, true});
            }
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

    // One step of a shot's motion: friction takes from its speed, gravity pulls it down.
    static void Move(Shot& s) {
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

    // Where the bullets should start from: the x to stand at (the ship stays at the bottom).
    double Spot() const {
        for (const Pickup& p : pickups_) {
            if (p.y > kRoomH * 0.45) return p.x;
        }
        if (!boss_.there) return spot_;
        if (boss_.mode != 3) return boss_.x;
        // The orbit: the x below which the most hurtable segments will pass in the next steps, held until
        // another is clearly better.
        auto score = [&](double sx) {
            const double travel = std::fabs(sx - ship_.x) / 8;
            double hits = 0;
            const int at = std::min(kHorizon, 10);
            for (const Place& s : segmentsAt_[at]) {
                if (!s.solid || s.y > ship_.y - 60) continue;
                if (std::fabs(s.x - sx) < s.hw + 2) hits += 1;
            }
            return hits - 0.02 * travel;
        };
        double bestX = spot_, bestScore = score(spot_) + 0.5;
        for (double sx = 22; sx <= kRoomW - 22; sx += 8) {
            const double value = score(sx);
            if (value > bestScore) {
                bestScore = value;
                bestX = sx;
            }
        }
        return bestX;
    }

    double Cost(Keys first, Keys second) const {
        double x = ship_.x, y = ship_.y, hs = ship_.hs, vs = ship_.vs;
        std::vector<Shot> shots = shots_, future = future_;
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
            if (boss_.there) {
                const Place& b = bossAt_[f];
                hurt += 40 * Touch(x, y, b.x, b.y, b.hw + 4, b.hh + 4);
            }
            for (const Place& s : segmentsAt_[f]) {
                if (s.solid) hurt += 20 * Touch(x, y, s.x, s.y, s.hw + 4, s.hh + 4);
            }
            for (Shot& s : shots) {
                Move(s);
                hurt += 3 * Touch(x, y, s.x, s.y, s.hw, s.hh);
            }
            for (Shot& s : future) {
                if (s.born > f) continue;
                Move(s);
                const double spread = 0.1 * (f - s.born) + 2;
                hurt += 3 * Touch(x, y, s.x, s.y, s.hw + spread, s.hh + spread);
            }
            cost += hurt * weight;
            cost += 0.005 * std::fabs(x - spot_) + 0.001 * std::fabs(y - (kRoomH - 16));
        }
        return cost;
    }

    Ship ship_;
    Boss boss_;
    std::vector<Segment> segments_;
    std::vector<Shot> shots_;
    std::vector<Pickup> pickups_;
    std::vector<Place> bossAt_;
    std::vector<std::vector<Place>> segmentsAt_;
    std::vector<Shot> future_;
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

}  // namespace boss5pilot
