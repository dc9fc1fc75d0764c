// Stage 22 cleared from scripted input alone, in the booted game seeded from the fake clock (quillrun's
// -playback, ../stages_1_20/StageWorld.h with the ship left as the game makes it). The recording holds nothing
// through the start-up, then fire (Z) in every step and the arrow keys a pilot chooses: before each frame the
// pilot reads the room (changing nothing) and the record it chooses is appended to the recording just before
// the frame reads it. The ship is strengthened with scr_free_xp before the level, the level is entered as the
// menus enter it, and the frames run until the won level's fly-off has started stage 23 and made its wave 0.
// Nothing is set on the ship or the enemies after the start. A second boot plays the finished recording.
//
// The moments, each with the state hash at the end of its frame: "start" (frame 0), "wave <n>" at each wave's
// creation (wave 4 is the closing wave) and "level 23 wave 0" at stage 23's frame 0. Both boots give the same
// moments, equal to the committed ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../stages_1_20/StageWorld.h"
#include "support/StateHash.h"

NEBULA_FUNCTION(scr_free_xp);
NEBULA_FUNCTION(path_get_x);
NEBULA_FUNCTION(path_get_y);
NEBULA_FUNCTION(path_get_length);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(move);
NEBULA_VARIABLE(rotate);
NEBULA_VARIABLE(dist);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(dist_spd);
NEBULA_VARIABLE(path_index);
NEBULA_VARIABLE(path_position);
NEBULA_VARIABLE(path_speed);
NEBULA_VARIABLE(path_scale);
NEBULA_VARIABLE(path_orientation);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(bbox_right);
NEBULA_VARIABLE(bbox_top);
NEBULA_VARIABLE(bbox_bottom);

namespace {

using nebulatest::Game;
using stagetest::StageWorld;

// The start-up's frames, to the splash screen, then the frames in which the rank rises from the experience.
constexpr int32_t kStartUp = 310;
constexpr int32_t kSettle = 60;
constexpr int32_t kMaxFrames = 9000;
constexpr double kXp = 1e7;

// One 3,034-byte input record as the engine's playback reads it: the last character, the last key twice,
// the keys down, released and pressed (against the record before), the mouse and the pads idle, the mouse at
// the room's middle. Fire (Z) is held from the level on; h and v are the arrow keys (-1 left/up, 1 right/down).
constexpr size_t kRecord = 3034;
constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kZ = 90;
struct Keys {
    int h = 0, v = 0;
    bool fire = true;
};
std::string Record(Keys keys, uint8_t previous[256]) {
    uint8_t down[256] = {};
    if (keys.fire) down[kZ] = 1;
    if (keys.h < 0) down[kLeft] = 1;
    if (keys.h > 0) down[kRight] = 1;
    if (keys.v < 0) down[kUp] = 1;
    if (keys.v > 0) down[kDown] = 1;
    std::string r(kRecord, '\0');
    auto put32 = [&r](size_t at, int32_t v) {
        for (size_t i = 0; i < 4; ++i) r[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    };
    if (keys.fire) r[0] = 'z';
    int last = 0;
    for (int k = 0; k < 256; ++k) {
        if (down[k]) last = k;
        r[2060 + static_cast<size_t>(k)] = static_cast<char>(down[k]);
        r[2316 + static_cast<size_t>(k)] = static_cast<char>(previous[k] && !down[k]);
        r[2572 + static_cast<size_t>(k)] = static_cast<char>(down[k] && !previous[k]);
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

// A pilot that only reads the room: before each frame it works the ship, the enemies and the shots a third
// of a second forward and chooses the arrow keys of the next record. The ship steers as its movement script
// does (0.67 a step towards the key held, braking without one, stopping below 1.33, at most 8). The enemies
// that circle the ship (pattern 100: falling to row 128, then easing 1/32 of the way a step to a point at dist
// from the ship, turning 1.5 degrees a step, dist swinging about 192) are worked forward about each candidate
// course of the ship; other enemies follow their path, or the curve of their last two steps; shots fly
// straight. Each candidate holds one arrow-key pair for 5 steps and then another. The one whose course
// overlaps least wins (each overlap weighed by what the touch would cost, earlier ones more), then the one
// ending nearest the ship's starting row and the column below the lowest enemy that does not circle the ship
// (led by its drift), or the middle column when every enemy circles it: a ship that stays put lets a circling
// enemy settle on its ring, clear of the ship, and pass through its fire.
class Pilot {
  public:
    Keys Choose() {
        CInstance* ship = Game::First(nebula::obj_player);
        if (ship == nullptr) return {};
        const double def = Real(ship, var::def);
        std::vector<Body> bodies;
        std::map<double, Track> now;
        double targetX = 512, lowest = -1e9;
        nebula::With(nullptr, nullptr, nebula::obj_enemy_parent, [&](CInstance* e, CInstance*) {
            Body b;
            b.x = Real(e, var::x);
            b.y = Real(e, var::y);
            b.enemy = true;
            b.harm = std::max(1.0, Real(e, var::atk) - def / 5);
            Box(e, &b.hw, &b.hh);
            Track t{b.x, b.y, 0, 0};
            const auto was = last_.find(e->id);
            if (was != last_.end()) {
                t.vx = b.x - was->second.x;
                t.vy = b.y - was->second.y;
                b.vx = t.vx;
                b.vy = t.vy;
                b.ax = t.vx - was->second.vx;
                b.ay = t.vy - was->second.vy;
            }
            now[e->id] = t;
            if (Real(e, var::move) == 100) {
                b.orbit = true;
                b.rotating = Real(e, var::rotate) > 0.5;
                b.fall = Real(e, var::vspeed);
                b.dist = Real(e, var::dist);
                b.dir = Real(e, var::dir);
                b.distSpd = Real(e, var::dist_spd);
            } else {
                const double path = Real(e, var::path_index);
                if (path >= 0 && Real(e, var::path_scale) == 1 && Real(e, var::path_orientation) == 0) {
                    const double length = Call(fn::path_get_length, {path});
                    const double pos = Real(e, var::path_position), speed = Real(e, var::path_speed);
                    if (length > 0) {
                        const double x0 = Call(fn::path_get_x, {path, pos}), y0 = Call(fn::path_get_y, {path, pos});
                        for (int k = 1; k <= kAhead; ++k) {
                            const double at = std::clamp(pos + speed * k / length, 0.0, 1.0);
                            b.course.push_back({b.x + Call(fn::path_get_x, {path, at}) - x0,
                                                b.y + Call(fn::path_get_y, {path, at}) - y0});
                        }
                    }
                }
            }
            bodies.push_back(b);
            if (!b.orbit && b.y > 8 && b.y < 560 && b.y > lowest) {
                lowest = b.y;
                targetX = b.x + b.vx * std::max(0.0, (640 - b.y) / 24);
            }
        });
        last_ = now;
        nebula::With(nullptr, nullptr, nebula::obj_enemyweapon_parent, [&](CInstance* s, CInstance*) {
            Body b;
            b.x = Real(s, var::x);
            b.y = Real(s, var::y);
            b.vx = Real(s, var::hspeed);
            b.vy = Real(s, var::vspeed);
            b.harm = std::max(1.0, Real(s, var::atk) - def / 5);
            Box(s, &b.hw, &b.hh);
            bodies.push_back(b);
        });
        double shw = 0, shh = 0;
        Box(ship, &shw, &shh);
        targetX = std::clamp(targetX, 40.0, 984.0);
        Keys best;
        double bestScore = 1e300;
        std::vector<Body> moving;
        for (int first = 0; first < 9; ++first) {
            for (int second = 0; second < 9; ++second) {
                double danger = 0;
                double x = Real(ship, var::x), y = Real(ship, var::y);
                double hs = Real(ship, var::hspeed), vs = Real(ship, var::vspeed);
                moving = bodies;
                for (int t = 1; t <= kAhead; ++t) {
                    const int k = t <= kSwitch ? first : second;
                    hs = Steer(hs, k % 3 - 1);
                    vs = Steer(vs, k / 3 - 1);
                    x = std::clamp(x + hs, 22.0, 1002.0);
                    y = std::clamp(y + vs, 24.0, 752.0);
                    for (Body& b : moving) {
                        double bx, by;
                        if (b.orbit) {
                            if (!b.rotating) {
                                b.y += b.fall;
                                if (b.y > 128) b.rotating = true;
                            } else {
                                const double r = b.dir * M_PI / 180;
                                b.x += (x + b.dist * std::cos(r) - b.x) * 0.03125;
                                b.y += (y - b.dist * std::sin(r) - b.y) * 0.03125;
                                b.dir += 1.5;
                            }
                            b.distSpd += b.dist > 192 ? -0.2 : 0.2;
                            b.dist += b.distSpd;
                            bx = b.x;
                            by = b.y;
                        } else if (!b.course.empty()) {
                            bx = b.course[static_cast<size_t>(t - 1)].first;
                            by = b.course[static_cast<size_t>(t - 1)].second;
                        } else {
                            const double tt = std::min(t, b.enemy ? kCurve : kAhead);
                            bx = b.x + b.vx * t + 0.5 * b.ax * tt * tt;
                            by = b.y + b.vy * t + 0.5 * b.ay * tt * tt;
                        }
                        const double dx = std::fabs(bx - x) - b.hw - shw, dy = std::fabs(by - y) - b.hh - shh;
                        if (dx < kMargin && dy < kMargin) danger += b.harm / t;
                    }
                }
                const double score = danger * 1e6 + std::fabs(x - targetX) + std::fabs(y - kHomeY) + (first != second);
                if (score < bestScore) {
                    bestScore = score;
                    best = {first % 3 - 1, first / 3 - 1, true};
                }
            }
        }
        return best;
    }

  private:
    struct Body {
        double x = 0, y = 0, vx = 0, vy = 0, ax = 0, ay = 0, hw = 0, hh = 0;
        bool enemy = false;
        double harm = 1;  // what a touch costs the ship
        bool orbit = false, rotating = false;
        double fall = 0, dist = 0, dir = 0, distSpd = 0;
        std::vector<std::pair<double, double>> course;  // on a path: its places in the next steps
    };
    struct Track {
        double x, y, vx, vy;
    };
    static constexpr int kAhead = 20, kSwitch = 5, kCurve = 20;
    static constexpr double kMargin = 6;
    static constexpr double kHomeY = 640;  // the ship's row at the start
    // The ship's speed on one axis after a step with input in (-1, 0, 1).
    static double Steer(double v, int in) {
        if (in < 0) {
            v -= 0.67;
        } else if (v < -0.67) {
            v += 0.67;
        }
        if (in > 0) {
            v += 0.67;
        } else if (v > 0.67) {
            v -= 0.67;
        }
        if (std::fabs(v) < 1.33 && in == 0) v = 0;
        return std::clamp(v, -8.0, 8.0);
    }
    static double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
    static double Call(const nebula::Function& f, std::initializer_list<nebula::Value> args) {
        return nebula::CallValue(nullptr, nullptr, f, args).Real();
    }
    static void Box(CInstance* i, double* hw, double* hh) {
        *hw = std::max(4.0, (Real(i, var::bbox_right) - Real(i, var::bbox_left)) * 0.5);
        *hh = std::max(4.0, (Real(i, var::bbox_bottom) - Real(i, var::bbox_top)) * 0.5);
    }
    std::map<double, Track> last_;
};

struct Moment {
    std::string name;
    int32_t frame;
    uint64_t hash;
};
struct Cleared {
    std::vector<Moment> moments;
    bool cleared = false;
    double rank = 0;
};

// One boot. Steered: each frame's record is chosen by the pilot from the room as it stands and appended to
// the recording just before the frame reads it; the level's records come back in *made. Played: the records
// of a steered run, written in full before the boot.
Cleared Play(bool steer, std::string* made, const std::string& played = {}) {
    Cleared out;
    char folder[] = "/tmp/nebula_clear_22_XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        ADD_FAILURE() << "no folder for the recording";
        return out;
    }
    const std::string recording = std::string(folder) + "/clear_22.rec";
    struct Remove {
        std::string file, dir;
        ~Remove() {
            std::remove(file.c_str());
            rmdir(dir.c_str());
        }
    } remove{recording, folder};
    std::FILE* rec = std::fopen(recording.c_str(), "wb");
    if (rec == nullptr) {
        ADD_FAILURE() << "the recording cannot be written";
        return out;
    }
    std::setvbuf(rec, nullptr, _IONBF, 0);
    struct Close {
        std::FILE* f;
        ~Close() { std::fclose(f); }
    } close{rec};
    // Nothing held through the start-up, the settling and the level's frame 0.
    uint8_t previous[256] = {};
    for (int32_t k = 0; k < kStartUp + kSettle + 1; ++k) {
        const std::string r = Record(Keys{0, 0, false}, previous);
        std::fwrite(r.data(), 1, r.size(), rec);
    }
    if (!steer) std::fwrite(played.data(), 1, played.size(), rec);
    StageWorld::Options options;
    options.sturdy = false;
    options.seeded = true;
    options.lead = kStartUp;
    options.line = {"quillrun", "-playback", recording};
    StageWorld world(options);
    if (!world.Boot()) {
        ADD_FAILURE() << "the game did not start";
        return out;
    }
    EXPECT_EQ(Game::Room(), nebula::rm_splash_screen);
    nebula::Call(nullptr, nullptr, fn::scr_free_xp, {kXp});
    world.game().Frames(kSettle);
    out.rank = nebula::GetGlobal(var::rank).Real();
    if (!world.Enter(22)) {
        ADD_FAILURE() << "stage 22 not entered";
        return out;
    }
    Pilot pilot;
    out.moments.push_back({"start", 0, miniworld::StateHash()});
    double wave = StageWorld::Wave();
    for (int32_t n = 1; n <= kMaxFrames; ++n) {
        if (steer) {
            const std::string r = Record(pilot.Choose(), previous);
            if (std::fwrite(r.data(), 1, r.size(), rec) != r.size()) ADD_FAILURE() << "record " << n;
            *made += r;
        }
        if (world.Step() != 1) {
            ADD_FAILURE() << "the game ended at frame " << n;
            return out;
        }
        CInstance* ctl = StageWorld::Controller();
        if (ctl == nullptr) {
            ADD_FAILURE() << "no controller at frame " << n;
            return out;
        }
        // room_restart makes the room's controller again (with its id from the room), and its Create makes
        // the next level's wave 0 in the same frame.
        const double level = nebula::GetGlobal(var::level).Real();
        if (level != 22) {
            if (level != 23 || StageWorld::Wave() != 0) {
                ADD_FAILURE() << "at frame " << n << " level " << level << " wave " << StageWorld::Wave();
                return out;
            }
            out.moments.push_back({"level 23 wave 0", n, miniworld::StateHash()});
            out.cleared = true;
            return out;
        }
        if (StageWorld::Wave() < wave) {
            ADD_FAILURE() << "stage 22 began again at frame " << n << " (the ship was lost?)";
            return out;
        }
        if (StageWorld::Wave() != wave) {
            wave = StageWorld::Wave();
            out.moments.push_back({"wave " + stagetest::Number(wave), n, miniworld::StateHash()});
        }
        if (Game::Instances(nebula::obj_player).empty() && !(StageWorld::Win() > 0.5)) {
            ADD_FAILURE() << "the ship was lost at frame " << n << " in wave " << wave;
            return out;
        }
    }
    ADD_FAILURE() << "stage 22 not left after " << kMaxFrames << " frames (wave " << wave << ")";
    return out;
}

// Renew only for a verified cause (a change that moves the play of the stage).
const std::vector<Moment> kGolden = {
    {"start", 0, 0x7e1d1256916fc025ULL},     {"wave 1", 1086, 0xea6801ac462ecec8ULL},
    {"wave 2", 4008, 0x8fef0a74cabbbce1ULL}, {"wave 3", 4931, 0x056db0a2d7f0c1a2ULL},
    {"wave 4", 6198, 0xc0a93abe36042a77ULL}, {"level 23 wave 0", 6305, 0x6828d30fe06f591aULL},
};

TEST(Stages22To25Clear, Stage22IsClearedAndStage23Starts) {
    std::string records;
    const Cleared first = Play(true, &records);
    const Cleared second = Play(false, nullptr, records);
    ASSERT_TRUE(first.cleared);
    ASSERT_TRUE(second.cleared);
    EXPECT_EQ(first.rank, second.rank);
    ASSERT_EQ(first.moments.size(), second.moments.size());
    std::string all;
    for (size_t k = 0; k < first.moments.size(); ++k) {
        const Moment& m = first.moments[k];
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.name, second.moments[k].name);
        EXPECT_EQ(m.frame, second.moments[k].frame);
        EXPECT_EQ(m.hash, second.moments[k].hash);
        char line[112];
        std::snprintf(line, sizeof line, "{\"%s\", %d, 0x%016llxULL},\n", m.name.c_str(), m.frame,
                      static_cast<unsigned long long>(m.hash));
        all += line;
    }
    // Every wave came, the closing one last, then the level was recorded and stage 23 began.
    std::vector<std::string> names;
    for (const Moment& m : first.moments) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"start", "wave 1", "wave 2", "wave 3", "wave 4", "level 23 wave 0"}));
    ASSERT_EQ(first.moments.size(), kGolden.size()) << all;
    for (size_t k = 0; k < kGolden.size(); ++k) {
        EXPECT_EQ(first.moments[k].name, kGolden[k].name) << all;
        EXPECT_EQ(first.moments[k].frame, kGolden[k].frame) << all;
        EXPECT_EQ(first.moments[k].hash, kGolden[k].hash) << all;
    }
}

}  // namespace
