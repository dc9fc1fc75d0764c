// A pilot for the scripted fight with boss 4 (the saucer, then the two monsters): before each frame it reads
// the room (the ship, the saucer, the monsters, the beam and its ball, the shots, the saucer bombs and the
// pickups; nothing written) and chooses which arrow keys the next input record holds. It looks ahead half a
// second: the shots and the bombs on their courses (a shot slowed by its friction and pulled down by its
// gravity, a bomb weaving about its line), the saucer on its arc or in its spin, the monsters on their circle,
// and the shots still to come (the spin's spiral from the saucer's underside, the lone monster's stream along
// its angle, the ball's ring of 60 at the step its alarm gives, over the ring's whole range of speeds). Each
// candidate is one key pair held for a few steps and then another; the ship's steering and bounds are worked
// forward as the ship's scripts do them. The candidate with the least weighted overlap, then the nearest to
// the spot to fire from, gives the keys. The spot: under a falling pickup while there is one, else the x
// from which the most of the next bullets would meet the saucer or the monster with the most hit points
// left (so that both live on into their chase).
//
// Record() writes one input record as the game's playback reads it (fire held, the arrow keys of the pilot's
// choice); the same layout as the recordings of the other scripted fights.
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
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(bbox_right);
NEBULA_VARIABLE(bbox_top);
NEBULA_VARIABLE(bbox_bottom);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(rotate);
NEBULA_VARIABLE(rotate_timer);
NEBULA_VARIABLE(rotate_dir);
NEBULA_VARIABLE(rotate_turn);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(xpos);
NEBULA_VARIABLE(ypos);
NEBULA_VARIABLE(ang);
NEBULA_VARIABLE(ang_spd);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(dir_add);
NEBULA_VARIABLE(dir_point);
NEBULA_VARIABLE(xfocus);
NEBULA_VARIABLE(dir_change);
NEBULA_VARIABLE(dist_change);
NEBULA_VARIABLE(hp);

namespace boss4pilot {

// The keys of one step: -1, 0 or 1 on each axis (left/up negative).
struct Keys {
    int h = 0, v = 0;
};

// One input record as the game's playback reads it: fire (Z) held, the arrow keys of keys, the presses and
// releases against the record before (previous, updated).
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

class Pilot {
  public:
    // The keys for the next step.
    Keys Choose() {
        Read();
        if (!ship_.there) return {};
        Foresee();
        spotX_ = Spot();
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

  private:
    static constexpr int kHorizon = 30, kFirst = 5;
    static constexpr double kRoomW = 1024, kRoomH = 768, kBottom = kRoomH - 16;
    static constexpr double kBullet = 25;  // the bullets' speed, straight up

    static double Real(CInstance* p, const nebula::Variable& v) { return nebula::Get(p, v).Real(); }
    static double Rad(double d) { return d * M_PI / 180; }

    struct Box {
        double x = 0, y = 0, hw = 0, hh = 0;
    };
    // A box read from an instance: its centre and half extents.
    static Box BoxOf(CInstance* p) {
        const double l = Real(p, var::bbox_left), r = Real(p, var::bbox_right), t = Real(p, var::bbox_top),
                     b = Real(p, var::bbox_bottom);
        return {(l + r) * 0.5, (t + b) * 0.5, (r - l) * 0.5 + 0.5, (b - t) * 0.5 + 0.5};
    }
    struct Ship {
        bool there = false;
        double x = 0, y = 0, hs = 0, vs = 0, dx = 0, dy = 0, hw = 16, hh = 16;  // d: the box centre from x, y
    };
    struct Shot {
        double x, y, vx, vy, friction, gravity, half;
        int born;  // the step of the horizon in which it is made (0: already flying)
        double spread;
    };
    struct Bomb {
        double x, y, dir, dir_add, dir_point, half;
    };
    struct Saucer {
        bool there = false;
        double x = 0, y = 0, rotate = 0, timer = 0, rdir = 0, turn = 0, angle = 0, alarm1 = -1;
        double xfocus = 0, dir_change = 0, dist_change = 0, hw = 0, hh = 0, dx = 0, dy = 0;
    };
    struct Monster {
        double x = 0, y = 0, xpos = 0, ypos = 0, ang = 0, spd = 0, mode = 0, hp = 0, alarm2 = -1;
        double hw = 0, hh = 0;
    };

    void Read() {
        using nebulatest::Game;
        ship_ = {};
        const std::vector<CInstance*> ships = Game::Instances(nebula::obj_player);
        if (!ships.empty()) {
            CInstance* s = ships.front();
            const Box b = BoxOf(s);
            ship_ = {true,
                     Real(s, var::x),
                     Real(s, var::y),
                     Real(s, var::hspeed),
                     Real(s, var::vspeed),
                     b.x - Real(s, var::x),
                     b.y - Real(s, var::y),
                     b.hw,
                     b.hh};
        }
        saucer_ = {};
        const std::vector<CInstance*> saucers = Game::Instances(nebula::obj_boss_4_ufo);
        if (!saucers.empty()) {
            CInstance* u = saucers.front();
            const Box b = BoxOf(u);
            saucer_.there = true;
            saucer_.x = Real(u, var::x);
            saucer_.y = Real(u, var::y);
            saucer_.rotate = Real(u, var::rotate);
            saucer_.timer = Real(u, var::rotate_timer);
            saucer_.rdir = Real(u, var::rotate_dir);
            saucer_.turn = Real(u, var::rotate_turn);
            saucer_.angle = Real(u, var::image_angle);
            saucer_.alarm1 = u->alarm[1];
            saucer_.xfocus = Real(u, var::xfocus);
            saucer_.dir_change = Real(u, var::dir_change);
            saucer_.dist_change = Real(u, var::dist_change);
            saucer_.hw = b.hw;
            saucer_.hh = b.hh;
            saucer_.dx = b.x - saucer_.x;
            saucer_.dy = b.y - saucer_.y;
        }
        monsters_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_boss_4_monster)) {
            Monster m;
            const Box b = BoxOf(p);
            m.x = Real(p, var::x);
            m.y = Real(p, var::y);
            m.xpos = Real(p, var::xpos);
            m.ypos = Real(p, var::ypos);
            m.ang = Real(p, var::ang);
            m.spd = Real(p, var::ang_spd);
            m.mode = Real(p, var::mode);
            m.hp = Real(p, var::hp);
            m.alarm2 = p->alarm[2];
            m.hw = b.hw;
            m.hh = b.hh;
            monsters_.push_back(m);
        }
        balls_.clear();
        ballAlarm_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_laser_ball)) {
            const Box b = BoxOf(p);
            balls_.push_back({b.x, b.y, b.hw, b.hh});
            ballAlarm_.push_back(p->alarm[0]);
        }
        beams_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_boss_4_monster_laser)) {
            beams_.push_back({Real(p, var::x), Real(p, var::y), Real(p, var::image_angle), 0});
        }
        shots_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_enemyweapon_1)) {
            shots_.push_back({Real(p, var::x), Real(p, var::y), Real(p, var::hspeed), Real(p, var::vspeed),
                              Real(p, var::friction), Real(p, var::gravity), 10, 0, 0});
        }
        bombs_.clear();
        for (CInstance* p : Game::Instances(nebula::obj_boss_4_ufo_bomb)) {
            bombs_.push_back({Real(p, var::x), Real(p, var::y), Real(p, var::dir), Real(p, var::dir_add),
                              Real(p, var::dir_point), 10});
        }
        pickups_.clear();
        for (int32_t kind :
             {nebula::obj_powerup_wave, nebula::obj_powerup_triple_shot, nebula::obj_powerup_quintuple_shot}) {
            for (CInstance* p : Game::Instances(kind)) pickups_.push_back(BoxOf(p));
        }
    }

    // The shots still to come within the horizon, and the bodies' places at each step of it.
    void Foresee() {
        future_.clear();
        saucerAt_.assign(kHorizon + 1, {});
        monstersAt_.assign(kHorizon + 1, {});
        if (saucer_.there) {
            Saucer u = saucer_;
            for (int f = 1; f <= kHorizon; ++f) {
                if (u.rotate < 0.5 && u.alarm1 > 0) {
                    u.alarm1 -= 1;
                    if (u.alarm1 == 0) {
                        u.rotate = 1;
                        u.turn = -u.turn;
                    }
                }
                if (u.rotate > 0.5) {
                    u.x += (kRoomW / 2 - u.x) / 24;
                    u.y += (kRoomH / 2 - u.y) / 24;
                    u.timer += 1;
                    if (u.timer < 60) {
                        u.rdir += u.turn * 0.05;
                    } else if (u.timer > 120 && u.timer < 180) {
                        u.rdir -= u.turn * 0.05;
                    } else if (u.timer >= 180) {
                        u.rotate = 0;
                        u.timer = 0;
                        u.rdir = 0;
                        u.alarm1 = 480;
                    }
                    u.angle += u.rdir;
                    const double d = Rad(u.angle - 90);
                    const double s = 16 - 0.05;
                    future_.push_back({u.x, u.y, s * std::cos(d), -s * std::sin(d), 0.05, 0.1, 10, f, 0.15});
                } else {
                    // The arc above a focus that follows the ship halfway.
                    u.xfocus = kRoomW / 2 + (ship_.x - kRoomW / 2) * 0.5;
                    u.dir_change = std::fmod(u.dir_change + 5, 360);
                    const double dir = std::sin(Rad(u.dir_change)) * 60 + 90;
                    u.dist_change = std::fmod(u.dist_change + 5, 360);
                    const double dist = std::sin(Rad(u.dist_change)) * 32 + kRoomW * 0.25 + 4 * ship_.y / kRoomH;
                    const double xpos = u.xfocus + dist * std::cos(Rad(dir));
                    const double ypos = kRoomH * 2 / 3 - dist * std::sin(Rad(dir));
                    u.x += (xpos - u.x) / 16;
                    u.y += (ypos - u.y) / 16;
                }
                saucerAt_[f] = {u.x + u.dx, u.y + u.dy, u.hw, u.hh};
            }
        }
        std::vector<Monster> ms = monsters_;
        for (size_t k = 0; k < balls_.size(); ++k) {
            const double a = ballAlarm_[k];
            if (a < 1 || a > kHorizon) continue;
            // The ring at the ball's place (the first monster's centre), each lane over the range of speeds.
            const double bx = ms.empty() ? balls_[k].x : ms[0].xpos, by = ms.empty() ? balls_[k].y : ms[0].ypos;
            for (int i = 0; i < 60; ++i) {
                for (double sp = 12.5; sp < 24; sp += 2) {
                    const double d = Rad(i * 6);
                    future_.push_back(
                        {bx, by, sp * std::cos(d), -sp * std::sin(d), 0.05, 0.1, 10, static_cast<int>(a), 1.2});
                }
            }
        }
        for (int f = 1; f <= kHorizon; ++f) {
            for (Monster& m : ms) {
                m.ang += m.spd;
                m.x = m.xpos + 128 * std::cos(Rad(m.ang));
                m.y = m.ypos - 128 * std::sin(Rad(m.ang));
                if (m.alarm2 > 0) {
                    m.alarm2 -= 1;
                    if (m.alarm2 == 0) m.mode = 3;
                }
                if (m.mode == 2) {
                    m.spd += (6 - m.spd) * 0.03125;
                    m.xpos += (ship_.x - m.xpos) / 16;
                    if (ms.size() == 1) {
                        const double d = Rad(m.ang);
                        future_.push_back({m.x, m.y, 14.95 * std::cos(d), -14.95 * std::sin(d), 0.05, 0.1, 10, f, 0.3});
                    }
                } else {
                    m.spd += (2 - m.spd) * 0.03125;
                }
                monstersAt_[f].push_back({m.x, m.y, m.hw, m.hh});
            }
        }
    }

    // How much a box at (x, y) of half sizes (hw, hh) overlaps the ship's box at (sx, sy): 1 on a touch, less
    // within a margin about it.
    double Touch(double sx, double sy, double x, double y, double hw, double hh) const {
        const double dx = std::fabs(sx + ship_.dx - x) - (ship_.hw + hw),
                     dy = std::fabs(sy + ship_.dy - y) - (ship_.hh + hh);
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

    // A shot's motion step: its friction off the speed, its gravity down.
    static void Move(Shot& s) {
        const double sp = std::hypot(s.vx, s.vy);
        if (sp > s.friction) {
            s.vx *= (sp - s.friction) / sp;
            s.vy *= (sp - s.friction) / sp;
        } else {
            s.vx = s.vy = 0;
        }
        s.vy += s.gravity;
        s.x += s.vx;
        s.y += s.vy;
    }

    // Where the bullets should start from: the x to stand at (the ship keeps to the bottom).
    double Spot() const {
        if (!pickups_.empty()) {
            // The nearest pickup above the bottom.
            double best = 1e300, at = ship_.x;
            for (const Box& p : pickups_) {
                const double d = std::fabs(p.x - ship_.x);
                if (p.y < kRoomH && d < best) best = d, at = p.x;
            }
            if (best < 1e300) return at;
        }
        // The targets' boxes over the horizon: the saucer, or the monster with the most hit points.
        std::vector<Box> target(kHorizon + 1);
        bool any = false;
        if (saucer_.there) {
            target = saucerAt_;
            any = true;
        } else if (!monsters_.empty()) {
            size_t strong = 0;
            for (size_t k = 1; k < monsters_.size(); ++k) {
                if (monsters_[k].hp > monsters_[strong].hp) strong = k;
            }
            for (int f = 1; f <= kHorizon; ++f) target[f] = monstersAt_[f][strong];
            any = true;
        }
        if (!any) return kRoomW / 2;
        auto score = [&](double sx) {
            const double travel = std::fabs(sx - ship_.x) / 8;
            double hits = 0;
            for (int shot = 0; shot < 8; ++shot) {
                const int t0 = static_cast<int>(travel) + 2 * shot;
                for (int t = 1; t0 + t <= kHorizon; ++t) {
                    const double by = ship_.y - 8 - kBullet * t;
                    const Box& b = target[t0 + t];
                    if (std::fabs(b.x - sx) < b.hw + 2 && std::fabs(b.y - by) < b.hh + kBullet * 0.5) {
                        hits += 1;
                        break;
                    }
                }
            }
            return hits - 0.02 * travel;
        };
        double bestX = spotX_, bestScore = score(spotX_) + 0.5;
        for (double sx = 22; sx <= kRoomW - 22; sx += 12) {
            const double value = score(sx);
            if (value > bestScore) {
                bestScore = value;
                bestX = sx;
            }
        }
        // Nothing within reach: under where the target will be.
        return bestScore > 0.5 ? bestX : target[kHorizon / 2].x;
    }

    double Cost(Keys first, Keys second) const {
        double x = ship_.x, y = ship_.y, hs = ship_.hs, vs = ship_.vs;
        std::vector<Shot> shots = shots_;
        std::vector<Shot> future = future_;
        std::vector<Bomb> bombs = bombs_;
        double cost = 0, weight = 1;
        for (int f = 1; f <= kHorizon; ++f) {
            const Keys k = f <= kFirst ? first : second;
            Steer(hs, k.h);
            Steer(vs, k.v);
            x += hs;
            y += vs;
            if (x < 22) x = 22, hs = 0;
            if (x > kRoomW - 22) x = kRoomW - 22, hs = 0;
            if (y > kBottom) y = kBottom, vs = 0;
            if (y < 16) y = 16, vs = 0;
            weight *= 0.97;
            double hurt = 0;
            if (saucer_.there) {
                const Box& b = saucerAt_[f];
                hurt += 100 * Touch(x, y, b.x, b.y, b.hw + 4, b.hh + 4);
            }
            for (const Box& b : monstersAt_[f]) hurt += 100 * Touch(x, y, b.x, b.y, b.hw + 4, b.hh + 4);
            for (const Box& b : balls_) hurt += 30 * Touch(x, y, b.x, b.y, b.hw + 8, b.hh + 8);
            for (const Box& beam : beams_) {
                // The beam as a segment of 144 to either side of its centre, 8 thick.
                const double a = Rad(beam.hw), ux = std::cos(a), uy = -std::sin(a);
                const double px = x - beam.x, py = y - beam.y;
                const double along = std::clamp(px * ux + py * uy, -150.0, 150.0);
                const double d = std::hypot(px - along * ux, py - along * uy);
                if (d < 40) hurt += 20 * (1 - d / 40);
            }
            for (Shot& s : shots) {
                Move(s);
                hurt += 3 * Touch(x, y, s.x, s.y, s.half, s.half);
            }
            for (Shot& s : future) {
                if (s.born > f) continue;
                Move(s);
                const double spread = s.spread * (f - s.born + 1);
                hurt += 3 * Touch(x, y, s.x, s.y, s.half + spread, s.half + spread);
            }
            for (Bomb& b : bombs) {
                b.dir_add += b.dir > b.dir_point ? -1.2 : 1.2;
                b.dir += b.dir_add;
                b.x += 15 * std::cos(Rad(b.dir));
                b.y -= 15 * std::sin(Rad(b.dir));
                hurt += 4 * Touch(x, y, b.x, b.y, b.half + 2, b.half + 2);
            }
            cost += hurt * weight;
            const double wantY = pickups_.empty() ? kBottom : std::max(600.0, std::min(kBottom, PickupY()));
            cost += 0.005 * std::fabs(x - spotX_) + 0.002 * std::fabs(y - wantY);
        }
        return cost;
    }
    double PickupY() const {
        double best = 1e300, at = kBottom;
        for (const Box& p : pickups_) {
            const double d = std::fabs(p.x - ship_.x);
            if (d < best) best = d, at = p.y;
        }
        return at;
    }

    Ship ship_;
    Saucer saucer_;
    std::vector<Monster> monsters_;
    std::vector<Box> balls_;
    std::vector<double> ballAlarm_;
    std::vector<Box> beams_;  // x, y and (in hw) the angle
    std::vector<Shot> shots_;
    std::vector<Shot> future_;
    std::vector<Bomb> bombs_;
    std::vector<Box> pickups_;
    std::vector<Box> saucerAt_;
    std::vector<std::vector<Box>> monstersAt_;
    double spotX_ = 512;
};

}  // namespace boss4pilot
