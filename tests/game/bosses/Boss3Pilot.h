// A pilot for the scripted fight with boss 3: before each frame it reads the room (the ship, the body, the
// heads, the shots and the flying bombs, nothing written) and chooses which arrow keys the next input record
// holds. It looks ahead a second or so: the body and the heads about it on their own courses (patterns 17 and
// 18 worked forward from their clocks), the heads after the body's death from their last motion (the last
// head hunting each candidate ship as pattern 20 does), the shots in straight lines and the next ones the
// stream will fire, the bombs homing on each candidate ship. Each candidate is one key pair held for a few
// steps and then another; the ship's steering and bounds are worked forward as the ship's scripts do them.
// The candidate with the least weighted overlap, then the nearest to the spot to fire from, gives the keys.
// The spot: under the body while it lives (where the fewest heads of the ring stand between), then the x
// from which the most of the next bullets would meet a head that can be hurt, held until another is
// clearly better.
//
// It only reads: the input it chooses goes into the recording that the game plays back, so a boot that plays
// the finished recording runs the same fight.
// Main thread only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "../NebulaTest.h"
#include "PutBoss.h"
#include "game/NebulaCode.h"

NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(bbox_right);
NEBULA_VARIABLE(bbox_top);
NEBULA_VARIABLE(bbox_bottom);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(h_timer);
NEBULA_VARIABLE(v_timer);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(rate);
NEBULA_VARIABLE(shoot_dir);
NEBULA_VARIABLE(dist_timer);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(dist);
NEBULA_VARIABLE(alone);
NEBULA_VARIABLE(on_path);
NEBULA_VARIABLE(detached);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(add);

namespace bosspilot {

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
        // Candidates: a pair held for kFirst steps, then a pair to the horizon.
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

    // Where it last wanted the ship to fire from.
    double spot() const { return spot_; }

  private:
    static constexpr int kHorizon = 30, kFirst = 5;
    static constexpr double kRoomW = 1024, kRoomH = 768;

    static double Real(CInstance* p, const nebula::Variable& v) { return nebula::Get(p, v).Real(); }
    static double Rad(double d) { return d * M_PI / 180; }

    struct Ship {
        bool there = false;
        double x = 0, y = 0, hs = 0, vs = 0;
    };
    struct Body {
        bool there = false;
        double x = 0, y = 0, stage = 0, spd = 0, h = 0, v = 0, hp = 0, tothp = 0, timer = 0, rate = 0, dir = 0;
        double size = 1;  // the mask's half extent over the rocked sprite's
    };
    struct Head {
        double id = 0, x = 0, y = 0, vx = 0, vy = 0, number = 0, timer = 0, dist_timer = 0, dir = 0, dist = 0;
        double half = 16, scale = 1;
        bool ring = false, alone = false, hurtable = false;
    };
    struct Shot {
        double x, y, vx, vy, half, born;  // born: the step it leaves the body (0: already flying)
    };
    struct Bomb {
        double x, y, vx, vy, xscale, add;
    };

    void Read() {
        using nebulatest::Game;
        const std::vector<CInstance*> ships = Game::Instances(nebula::obj_player);
        ship_ = {};
        if (!ships.empty()) {
            CInstance* s = ships.front();
            ship_ = {true, Real(s, var::x), Real(s, var::y), Real(s, var::hspeed), Real(s, var::vspeed)};
        }
        body_ = {};
        const std::vector<CInstance*> bodies = Game::Instances(nebula::obj_boss_3);
        if (!bodies.empty()) {
            CInstance* b = bodies.front();
            body_.there = true;
            body_.x = Real(b, var::x);
            body_.y = Real(b, var::y);
            body_.stage = Real(b, var::stage);
            body_.spd = Real(b, var::spd);
            body_.h = Real(b, var::h_timer);
            body_.v = Real(b, var::v_timer);
            body_.timer = Real(b, var::timer);
            body_.rate = Real(b, var::rate);
            body_.dir = Real(b, var::shoot_dir);
            const double half = (Real(b, var::bbox_right) - Real(b, var::bbox_left)) * 0.5;
            const double rock = Rad(std::cos(Rad(body_.v)) * 22.5);
            body_.size = half / (80 * (std::fabs(std::cos(rock)) + std::fabs(std::sin(rock))));
        }
        heads_.clear();
        std::map<double, std::pair<double, double>> now;
        for (CInstance* p : Game::Instances(nebula::obj_boss_3_head)) {
            Head h;
            h.id = p->id;
            h.x = Real(p, var::x);
            h.y = Real(p, var::y);
            const auto last = last_.find(h.id);
            if (last != last_.end()) {
                h.vx = h.x - last->second.first;
                h.vy = h.y - last->second.second;
            }
            now[h.id] = {h.x, h.y};
            h.number = Real(p, var::number);
            h.timer = Real(p, var::timer);
            h.dist_timer = Real(p, var::dist_timer);
            h.dir = Real(p, var::dir);
            h.dist = Real(p, var::dist);
            h.half = (Real(p, var::bbox_right) - Real(p, var::bbox_left)) * 0.5;
            h.scale = Real(p, var::scale);
            h.ring = body_.there;
            h.alone = Real(p, var::alone) > 0.5;
            h.hurtable = !body_.there && Real(p, var::detached) > 0.5 && (Real(p, var::on_path) > 0.5 || h.alone);
            heads_.push_back(h);
        }
        last_ = now;
        shots_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_enemyweapon_1)) {
            shots_.push_back({Real(p, var::x), Real(p, var::y), Real(p, var::hspeed), Real(p, var::vspeed), 10, 0});
        }
        bombs_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_flying_bomb)) {
            bombs_.push_back({Real(p, var::x), Real(p, var::y), Real(p, var::hspeed), Real(p, var::vspeed),
                              Real(p, var::image_xscale), Real(p, var::add)});
        }
        Foresee();
    }

    // The body, the ring and the stream worked forward: their places at each step of the horizon.
    void Foresee() {
        bodyAt_.assign(kHorizon + 1, {});
        ringAt_.assign(kHorizon + 1, {});
        futureShots_.clear();
        if (!body_.there) return;
        Body b = body_;
        std::vector<Head> ring;
        for (const Head& h : heads_) ring.push_back(h);
        for (int f = 1; f <= kHorizon; ++f) {
            // Pattern 17.
            if (b.stage == 0) {
                if (b.y < kRoomH * 0.5 - 240) {
                    b.y += (kRoomH * 0.5 - b.y) * 0.0078125;
                } else {
                    b.stage = 1;
                }
            }
            if (b.stage == 1) {
                b.spd = b.spd < 0.6 ? b.spd + (0.6 - b.spd) * 0.015625 : 0.6;
            } else if (b.stage == 1.5) {
                b.spd = b.spd < 0.85 ? b.spd + (0.75 - b.spd) * 0.015625 : 0.85;
            }
            if (b.stage == 1 || b.stage == 1.5) {
                b.h = std::fmod(b.h + b.spd, 360);
                b.v = std::fmod(b.v + b.spd * 5, 360);
                b.x = kRoomW * 0.5 + (kRoomW / 3.5) * std::sin(Rad(b.h));
                b.y = kRoomH * 0.5 - 240 * std::cos(Rad(b.v));
            }
            const double rock = Rad(std::cos(Rad(b.v)) * 22.5);
            const double half = b.size * 80 * (std::fabs(std::cos(rock)) + std::fabs(std::sin(rock)));
            bodyAt_[f] = {b.x, b.y, half};
            // The stream: a shot when the timer passes the rate.
            b.rate = b.rate < 10 ? b.rate + 0.25 : b.rate - 0.25;
            b.timer += 1;
            b.dir += 2;
            if (b.timer > b.rate) {
                b.timer = 0;
                futureShots_.push_back({b.x, b.y, 9 * std::cos(Rad(b.dir)), -9 * std::sin(Rad(b.dir)), 10, double(f)});
            }
            // Pattern 18 about the body's new place.
            for (Head& h : ring) {
                const double a = Rad(h.number * 45 + h.dir);
                h.x = b.x + h.dist * std::cos(a);
                h.y = b.y - h.dist * std::sin(a);
                h.timer = std::fmod(h.timer + 0.5, 360);
                h.dist_timer = std::fmod(h.dist_timer + 2, 360);
                h.dir += std::sin(Rad(h.timer)) * 4 * b.stage;
                h.dist = std::cos(Rad(h.dist_timer)) * 32 + 128;
                ringAt_[f].push_back({h.x, h.y, h.half});
            }
        }
    }

    struct Place {
        double x = 0, y = 0, half = 0;
    };

    // How much a box at (x, y) of half sizes (hw, hh) overlaps the ship's box: 1 on a touch, less within a
    // margin about it.
    static double Touch(double sx, double sy, double x, double y, double hw, double hh) {
        const double dx = std::fabs(sx - x) - (kShipW + hw), dy = std::fabs(sy - y) - (kShipH + hh);
        const double gap = std::max(dx, dy);
        if (gap < 0) return 1;
        if (gap < kMargin) return 0.3 * (1 - gap / kMargin);
        return 0;
    }
    static constexpr double kShipW = 25, kShipH = 20, kMargin = 10;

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

    // Where the bullets should start from: x to stand at (the ship stays at the bottom).
    double Spot() const {
        const double flight = 25;  // the bullets' speed
        if (body_.there) {
            // Under the body, through the widest opening between the heads below it.
            const Place& b = bodyAt_[std::min(kHorizon, 8)];
            double bestX = b.x, bestScore = 1e300;
            for (double off = -60; off <= 60; off += 4) {
                const double sx = b.x + off;
                double blocked = 0;
                for (const Place& h : ringAt_[std::min(kHorizon, 8)]) {
                    if (h.y > b.y && std::fabs(h.x - sx) < h.half + 6) blocked += 1;
                }
                const double score = blocked * 100 + std::fabs(off);
                if (score < bestScore) {
                    bestScore = score;
                    bestX = sx;
                }
            }
            return bestX;
        }
        // After the body: the x from which the most bullets would meet a head that can be hurt, each head
        // carried on in its last motion, less the time the ship needs to get there.
        auto score = [&](double sx) {
            const double travel = std::fabs(sx - ship_.x) / 8;
            double hits = 0;
            for (int shot = 0; shot < 12; ++shot) {
                const double t0 = travel + 2 * shot;
                for (const Head& h : heads_) {
                    if (!h.hurtable) continue;
                    // The bullet from (sx, ship's y - 8) at t0, up at the bullets' speed.
                    for (double t = 0; t < 40; t += 1) {
                        const double by = ship_.y - 8 - flight * t;
                        if (by < -16) break;
                        const double hx = h.x + h.vx * (t0 + t), hy = h.y + h.vy * (t0 + t);
                        if (std::fabs(hx - sx) < h.half + 4 && std::fabs(hy - by) < h.half + 12) {
                            hits += 1;
                            break;
                        }
                    }
                }
            }
            return hits - 0.05 * travel;
        };
        // The spot held until another is clearly better, so that the ship does not dither between them.
        double bestX = spot_, bestScore = score(spot_) + 1;
        for (double sx = 22; sx <= kRoomW - 22; sx += 12) {
            const double value = score(sx);
            if (value > bestScore) {
                bestScore = value;
                bestX = sx;
            }
        }
        return bestX;
    }

    double Cost(Keys first, Keys second) {
        double x = ship_.x, y = ship_.y, hs = ship_.hs, vs = ship_.vs;
        std::vector<Head> heads = heads_;
        std::vector<Bomb> bombs = bombs_;
        const double spot = spot_;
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
            if (body_.there) {
                const Place& b = bodyAt_[f];
                hurt += 100 * Touch(x, y, b.x, b.y, b.half + 4, b.half + 4);
                for (const Place& h : ringAt_[f]) hurt += 8 * Touch(x, y, h.x, h.y, h.half + 2, h.half + 2);
            } else {
                for (Head& h : heads) {
                    if (h.alone) {
                        // Pattern 20 about this ship.
                        h.scale += (4 - h.scale) * 0.0625;
                        h.dir += 3;
                        h.x += (x + 256 * std::cos(Rad(h.dir)) - h.x) * 0.125;
                        h.y += (y - 256 * std::sin(Rad(h.dir)) - h.y) * 0.125;
                        h.half = 16 * h.scale;
                    } else {
                        h.x += h.vx;
                        h.y += h.vy;
                    }
                    hurt += 8 * Touch(x, y, h.x, h.y, h.half + 2, h.half + 2);
                }
            }
            for (const Shot& s : shots_) hurt += 3 * Touch(x, y, s.x + s.vx * f, s.y + s.vy * f, s.half, s.half);
            for (const Shot& s : futureShots_) {
                if (s.born >= f) continue;
                const double age = f - s.born, spread = age;
                hurt += 3 * Touch(x, y, s.x + s.vx * age, s.y + s.vy * age, s.half + spread, s.half + spread);
            }
            for (Bomb& b : bombs) {
                if (b.xscale < 0.05) continue;
                b.add -= 0.05;
                b.xscale += b.add;
                const double to = std::atan2(-(y - b.y), x - b.x);
                b.vx += 0.5 * std::cos(to);
                b.vy -= 0.5 * std::sin(to);
                const double sp = std::hypot(b.vx, b.vy);
                if (sp > 12) b.vx *= 12 / sp, b.vy *= 12 / sp;
                b.x += b.vx;
                b.y += b.vy;
                if (b.xscale < 0.05) continue;
                const double half = 16 * std::fabs(b.xscale) + 4;
                hurt += 30 * Touch(x, y, b.x, b.y, half, half);
            }
            cost += hurt * weight;
            // Towards the spot, at the bottom.
            cost += 0.005 * std::fabs(x - spot) + 0.001 * std::fabs(y - (kRoomH - 16));
        }
        return cost;
    }

    Ship ship_;
    Body body_;
    std::vector<Head> heads_;
    std::vector<Shot> shots_;
    std::vector<Bomb> bombs_;
    std::vector<Place> bodyAt_;
    std::vector<std::vector<Place>> ringAt_;
    std::vector<Shot> futureShots_;
    std::map<double, std::pair<double, double>> last_;
    double spot_ = 0;
};

}  // namespace bosspilot
