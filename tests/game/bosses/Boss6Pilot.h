// A pilot for the scripted fight with boss 6: before each frame it reads the room (the ship, the boss, its
// cannons, its halves, the shots and bombs, nothing written) and chooses which arrow keys the next input
// record holds. It looks half a second ahead: the boss on its own course (the sway, the hover and the dive
// while its modes 0 to 2 last, the following of mode 3, the chase and brake of mode 4), the cannons at the
// ends of their swinging arms, the halves pulled to the room's centre (circling it when alone), the shots and
// the plain bombs in their own motion (speed less friction, gravity down), and each homing bomb steered
// towards the ship until it shrinks away and throws its fan of five. Each candidate is one key pair held for
// a few steps and then another; the ship's steering and bounds are worked forward as the ship's scripts do
// them. The candidate with the least weighted overlap, then the nearest to the spot to fire from, gives the
// keys. The spot: under the nearer cannon while the boss is shielded, under the boss while it is not, under
// the weaker half after the split. In the chase of mode 4 the boss is worked forward against each
// candidate's own course, a second ahead, and the candidate also pays for coming within 360 pixels of the
// boss or 160 of a side wall, so that the ship turns out of a corner before the boss closes it.
//
// The steering, the overlap and the record layout are those of Boss5Pilot.h, copied so that either pilot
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
#include <map>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "Boss6Parts.h"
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
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(shield);
NEBULA_VARIABLE(x_spd);
NEBULA_VARIABLE(y_timer);
NEBULA_VARIABLE(follow_timer);
NEBULA_VARIABLE(pos_step);
NEBULA_VARIABLE(add);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(powerup);

namespace boss6pilot {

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
    static constexpr int kHorizon = 30, kFirst = 5, kLong = 60, kLongFirst = 10;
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
    // A body that hurts on a touch: where its box is now, and the offset of the box's centre from its origin.
    struct Body {
        double x = 0, y = 0, dx = 0, dy = 0, hw = 0, hh = 0, hs = 0, vs = 0, hp = 0;
        bool ready = false;
    };
    struct Boss : Body {
        bool there = false;
        double mode = 0, shield = 1, xspd = 0, ytimer = 0, follow = 0;
    };
    struct Cannon : Body {
        double side = 0, step = 0;
    };
    struct Shot {
        double x, y, vx, vy, gravity, friction, hw, hh, weight;
        int born;  // the step it is fired (0: already flying)
    };
    struct Homing {
        double x, y, vx, vy, scale, add, hw, hh;
    };

    static Body BodyOf(CInstance* p) {
        const Place b = BoxOf(p);
        Body body;
        body.x = Real(p, var::x);
        body.y = Real(p, var::y);
        body.dx = b.x - body.x;
        body.dy = b.y - body.y;
        body.hw = b.hw;
        body.hh = b.hh;
        body.hs = Real(p, var::hspeed);
        body.vs = Real(p, var::vspeed);
        body.ready = nebula::Get(p, var::ready).IsTrue();
        body.hp = body.ready ? Real(p, var::hp) : 0;
        return body;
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
        const std::vector<CInstance*> bosses = Game::Instances(nebula::obj_boss_6);
        if (!bosses.empty()) {
            CInstance* p = bosses.front();
            static_cast<Body&>(boss_) = BodyOf(p);
            boss_.there = true;
            if (boss_.ready) {
                boss_.mode = Real(p, var::mode);
                boss_.shield = Real(p, var::shield);
                boss_.xspd = Real(p, var::x_spd);
                boss_.ytimer = Real(p, var::y_timer);
                boss_.follow = Real(p, var::follow_timer);
            }
        }
        cannons_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_boss_6_cannon)) {
            Cannon c;
            static_cast<Body&>(c) = BodyOf(p);
            c.side = Real(p, var::side);
            c.step = Real(p, var::pos_step);
            cannons_.push_back(c);
        }
        halves_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_boss_6_half)) halves_.push_back(BodyOf(p));
        shots_.clear();
        auto shots = [&](int32_t object) {
            for (CInstance* p : Game::Instances(object)) {
                const Place b = BoxOf(p);
                const double weight = std::max(Real(p, var::atk), 4.0) / 4;
                shots_.push_back({b.x, b.y, Real(p, var::hspeed), Real(p, var::vspeed), Real(p, var::gravity),
                                  Real(p, var::friction), std::max(b.hw, 6.0), std::max(b.hh, 6.0), weight, 0});
            }
        };
        shots(nebula::obj_enemyweapon_1);
        shots(nebula::obj_bomb);
        shots(nebula::obj_bomb_explosion);
        homing_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_boss_6_bomb)) {
            const Place b = BoxOf(p);
            homing_.push_back({Real(p, var::x), Real(p, var::y), Real(p, var::hspeed), Real(p, var::vspeed),
                               Real(p, var::image_xscale), Real(p, var::add),
                               b.hw / std::max(std::fabs(Real(p, var::image_xscale)), 0.05),
                               b.hh / std::max(std::fabs(Real(p, var::image_xscale)), 0.05)});
        }
        Foresee();
    }

    // The boss, its cannons and halves worked forward, and the homing bombs with the fans they throw.
    void Foresee() {
        bossAt_.assign(kHorizon + 1, {});
        cannonsAt_.assign(kHorizon + 1, {});
        halvesAt_.assign(kHorizon + 1, {});
        future_.clear();
        Boss b = boss_;
        std::vector<Cannon> cannons = cannons_;
        std::vector<Body> halves = halves_;
        const double cx = kRoomW / 2, cy = kRoomH / 2;
        for (int f = 1; f <= kHorizon; ++f) {
            if (b.there && b.ready) {
                if (b.mode <= 2) {
                    b.xspd += b.x > cx ? -0.25 : 0.25;
                    b.x += b.xspd;
                    if (b.shield == 0) {
                        b.y += (kRoomH / 3 - b.y) / 48;
                    } else {
                        b.ytimer += 1;
                        if (b.ytimer < 360) {
                            b.y += (kRoomH / 3 - b.y) / 48;
                        } else if (b.ytimer < 420) {
                            b.y += (kRoomH - 96 - b.y) / 16;
                        } else {
                            b.ytimer = 0;
                        }
                    }
                } else if (b.mode == 3) {
                    b.x += (ship_.x - b.x) / 8;
                } else {
                    Chase(b, ship_.x, ship_.y);
                }
            } else if (b.there) {
                b.x += b.hs;
                b.y += b.vs;
            }
            if (b.there) bossAt_[f] = {b.x + b.dx, b.y + b.dy, b.hw, b.hh};
            for (Cannon& c : cannons) {
                double tx = cx, ty = cy;
                if (b.there) {
                    c.step = std::fmod(c.step + 3, 360);
                    const double s = std::sin(Rad(c.step));
                    const double a = c.side == 1 ? 180 - 20 * s : 20 * s;
                    tx = b.x + 256 * std::cos(Rad(a));
                    ty = b.y - 256 * std::sin(Rad(a));
                }
                c.x += (tx - c.x) / 8;
                c.y += (ty - c.y) / 8;
                cannonsAt_[f].push_back({c.x + c.dx, c.y + c.dy, c.hw, c.hh});
            }
            for (Body& h : halves) {
                if (h.ready) {
                    const double a = std::atan2(-(cy - h.y), cx - h.x);
                    if (halves.size() == 1) {
                        h.hs += 1.5 * std::cos(a);
                        h.vs -= 1.5 * std::sin(a);
                        const double d = std::atan2(-h.vs, h.hs) + Rad(4);
                        const double sp = std::min(std::hypot(h.hs, h.vs), 10.0);
                        h.hs = sp * std::cos(d);
                        h.vs = -sp * std::sin(d);
                    } else {
                        h.hs += 0.5 * std::cos(a);
                        h.vs -= 0.5 * std::sin(a);
                    }
                }
                h.x += h.hs;
                h.y += h.vs;
                halvesAt_[f].push_back({h.x + h.dx, h.y + h.dy, h.hw, h.hh});
            }
        }
        bombsAt_.assign(kHorizon + 1, {});
        for (Homing h : homing_) {
            for (int f = 1; f <= kHorizon; ++f) {
                h.add -= 0.05;
                h.scale += h.add;
                const double a = std::atan2(-(ship_.y - h.y), ship_.x - h.x);
                h.vx += 0.25 * std::cos(a);
                h.vy -= 0.25 * std::sin(a);
                const double sp = std::hypot(h.vx, h.vy);
                if (sp > 12) h.vx *= 12 / sp, h.vy *= 12 / sp;
                h.x += h.vx;
                h.y += h.vy;
                if (h.scale < 0.05) {
                    const double heading = std::atan2(-h.vy, h.vx) * 180 / M_PI;
                    for (int i = -2; i <= 2; ++i) {
                        const double d = Rad(heading + 8 * i);
                        future_.push_back({h.x, h.y, 16 * std::cos(d), -16 * std::sin(d), 0.1, 0.05, 6, 6, 1, f});
                    }
                    break;
                }
                bombsAt_[f].push_back({h.x, h.y, h.hw * std::fabs(h.scale), h.hh * std::fabs(h.scale)});
            }
        }
    }

    // One step of mode 4 with the ship at (sx, sy): the chase at up to 6, then the brake.
    static void Chase(Boss& b, double sx, double sy) {
        b.follow += 1;
        if (b.follow < 300) {
            const double a = std::atan2(-(sy - b.y), sx - b.x);
            b.hs += 0.5 * std::cos(a);
            b.vs -= 0.5 * std::sin(a);
            const double sp = std::hypot(b.hs, b.vs);
            if (sp > 6) b.hs *= 6 / sp, b.vs *= 6 / sp;
        } else if (b.follow < 450) {
            b.hs *= 0.875;
            b.vs *= 0.875;
        } else {
            b.follow = 0;
        }
        b.x += b.hs;
        b.y += b.vs;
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
        const int at = std::min(kHorizon, 8);
        if (boss_.there) {
            if (boss_.shield != 0 && !cannonsAt_[at].empty()) {
                double best = spot_, gap = 1e300;
                for (const Place& c : cannonsAt_[at]) {
                    if (std::fabs(c.x - ship_.x) < gap) {
                        gap = std::fabs(c.x - ship_.x);
                        best = c.x;
                    }
                }
                return std::clamp(best, 22.0, kRoomW - 22);
            }
            return std::clamp(bossAt_[at].x, 22.0, kRoomW - 22);
        }
        if (!halves_.empty()) {
            size_t weak = 0;
            for (size_t k = 1; k < halves_.size(); ++k) {
                if (halves_[k].hp < halves_[weak].hp) weak = k;
            }
            return std::clamp(halvesAt_[at][weak].x, 22.0, kRoomW - 22);
        }
        return spot_;
    }

    double Cost(Keys first, Keys second) const {
        double x = ship_.x, y = ship_.y, hs = ship_.hs, vs = ship_.vs;
        std::vector<Shot> shots = shots_, future = future_;
        double cost = 0, weight = 1, keep = 0;
        // The chase is worked further ahead: the way out of a corner starts early.
        const bool chase = boss_.there && boss_.ready && boss_.mode == 4;
        Boss b = boss_;
        const int horizon = chase ? kLong : kHorizon, switchAt = chase ? kLongFirst : kFirst;
        for (int f = 1; f <= horizon; ++f) {
            const Keys k = f <= switchAt ? first : second;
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
            const int g = std::min(f, kHorizon);
            if (chase) {
                // The chase answers the ship's own course.
                Chase(b, x, y);
                const double bx = b.x + b.dx, by = b.y + b.dy;
                hurt += 60 * Touch(x, y, bx, by, b.hw + 6, b.hh + 6);
                keep += 0.01 * std::max(0.0, 360 - std::hypot(x - bx, y - by)) +
                        0.01 * std::max(0.0, 160 - std::min(x, kRoomW - x));
            } else if (boss_.there) {
                const Place& p = bossAt_[g];
                hurt += 60 * Touch(x, y, p.x, p.y, p.hw + 6, p.hh + 6);
            }
            for (const Place& c : cannonsAt_[g]) hurt += 20 * Touch(x, y, c.x, c.y, c.hw + 4, c.hh + 4);
            for (const Place& h : halvesAt_[g]) hurt += 50 * Touch(x, y, h.x, h.y, h.hw + 6, h.hh + 6);
            for (const Place& h : bombsAt_[g]) hurt += 18 * Touch(x, y, h.x, h.y, h.hw + 4, h.hh + 4);
            for (Shot& s : shots) {
                Move(s);
                hurt += 3 * s.weight * Touch(x, y, s.x, s.y, s.hw, s.hh);
            }
            for (Shot& s : future) {
                if (s.born > f) continue;
                Move(s);
                const double spread = 0.1 * (f - s.born) + 2;
                hurt += 3 * Touch(x, y, s.x, s.y, s.hw + spread, s.hh + spread);
            }
            cost += hurt * weight;
            cost += 0.005 * std::fabs(x - spot_) + 0.004 * std::fabs(y - (kRoomH - 16));
        }
        return cost + keep;
    }

    Ship ship_;
    Boss boss_;
    std::vector<Cannon> cannons_;
    std::vector<Body> halves_;
    std::vector<Shot> shots_;
    std::vector<Homing> homing_;
    std::vector<Place> bossAt_;
    std::vector<std::vector<Place>> cannonsAt_, halvesAt_, bombsAt_;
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

}  // namespace boss6pilot
