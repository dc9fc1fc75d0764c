// Stage 21 cleared from scripted input alone, in the booted game from a seed on the fake clock
// (../stages_1_20/StageWorld.h with the ship left as the game makes it): the start-up runs to the splash
// screen with nothing held, the ship is strengthened with scr_free_xp (rank 30), the level is entered as the
// menus enter it, and from then on fire is held and the ship steered. A ship swept blindly about the middle
// does not clear this stage (its diamonds keep coming back from the top, its flanks sway far out, its wave
// 4 dives through the ship's row), so the arrows are chosen before each frame from the room as it stands,
// nothing written (Steer). Each record goes into the recording just before the game reads it; a second
// boot plays the finished recording and must run the same level, moment by moment and hash by hash, and
// both must equal the committed moments.
//
// The moments, each with the state hash at the end of its frame: "start" (frame 0), "wave <n>" at each
// wave's creation (wave 5, the closing wave, in the frame that wins), "completed" when the ship has recorded
// the won level (its completed flag), and "level 22 wave 0" at the next level's frame 0 (which holds what
// stage 22's script makes there).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../stages_1_20/StageWorld.h"
#include "support/StateHash.h"

NEBULA_FUNCTION(scr_free_xp);
NEBULA_VARIABLE(completed);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(xprevious);
NEBULA_VARIABLE(yprevious);
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(bbox_right);
NEBULA_VARIABLE(bbox_top);
NEBULA_VARIABLE(bbox_bottom);

namespace {

using nebulatest::Game;
using stagetest::StageWorld;

constexpr int32_t kStartUp = 310;  // the start-up's frames, to the splash screen
constexpr int32_t kSettle = 60;    // frames for the rank to rise from the experience given
constexpr int32_t kFrames = 14000;

struct Moment {
    std::string name;
    int32_t frame;
    uint64_t hash;
};
struct Cleared {
    std::vector<Moment> moments;
    bool cleared = false;
    double rank = 0;
    int32_t completedFrame = -1;
};

// One input record as the engine's playback reads it: Z (fire) held with the arrow key of h (-1 left, 1
// right, 0 none), the presses and releases against the record before.
constexpr size_t kRecord = 3034;
constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kZ = 90;
std::string Record(int h, int v, bool fire, uint8_t previous[256]) {
    uint8_t down[256] = {};
    if (fire) down[kZ] = 1;
    if (h < 0) down[kLeft] = 1;
    if (h > 0) down[kRight] = 1;
    if (v < 0) down[kUp] = 1;
    if (v > 0) down[kDown] = 1;
    std::string r(kRecord, '\0');
    auto put32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    };
    if (fire) r[0] = 'z';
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

// The arrows to hold next. For each of the nine choices (left, none or right with up, none or down) held
// for the next kLook steps, the ship's course is worked forward by its steering rule (0.67 a step toward
// the key, braking as much without one, stopped below 1.33, at most 8; kept within x 24-1000, y 360-744)
// and each enemy and enemy shot on its last step's motion. A choice scores the steps in which the ship's
// box (10 pixels wider on each side) would meet one of theirs, the nearer steps weighing more, plus its
// resting point's distance from the target, the x of the lowest enemy inside the room and still 120
// pixels above the ship's home row (else the centre line), and from the home row y 640. The least wins.
constexpr int kLook = 30;
constexpr double kMissWeight = 0.1;   // score per pixel of distance from the target
constexpr double kHomeWeight = 0.05;  // and from the ship's home row
constexpr double kHome = 640;
struct Body {
    double x, y, vx, vy, hw, hh;
};
Body BodyOf(CInstance* i) {
    const double x = nebula::Get(i, var::x).Real(), y = nebula::Get(i, var::y).Real();
    const double l = nebula::Get(i, var::bbox_left).Real(), r = nebula::Get(i, var::bbox_right).Real();
    const double t = nebula::Get(i, var::bbox_top).Real(), b = nebula::Get(i, var::bbox_bottom).Real();
    return {
        (l + r) / 2, (t + b) / 2, x - nebula::Get(i, var::xprevious).Real(), y - nebula::Get(i, var::yprevious).Real(),
        (r - l) / 2, (b - t) / 2};
}
double SteerStep(double speed, int h) {
    if (h < 0) {
        speed -= 0.67;
    } else if (speed < -0.67) {
        speed += 0.67;
    }
    if (h > 0) {
        speed += 0.67;
    } else if (speed > 0.67) {
        speed -= 0.67;
    }
    if (std::fabs(speed) < 1.33 && h == 0) speed = 0;
    return std::clamp(speed, -8.0, 8.0);
}
struct Keys {
    int h = 0, v = 0;
};
Keys Steer() {
    CInstance* ship = Game::First(nebula::obj_player);
    if (ship == nullptr) return {};
    const Body me = BodyOf(ship);
    const double sx = nebula::Get(ship, var::x).Real(), sy = nebula::Get(ship, var::y).Real();
    const double hs = nebula::Get(ship, var::hspeed).Real(), vs = nebula::Get(ship, var::vspeed).Real();
    double target = 512, lowest = -1e9;
    std::vector<Body> threats;
    for (double object :
         {static_cast<double>(nebula::obj_enemy_parent), static_cast<double>(nebula::obj_enemyweapon_parent)})
        nebula::With(nullptr, nullptr, object, [&](CInstance* e, CInstance*) {
            threats.push_back(BodyOf(e));
            const double ey = nebula::Get(e, var::y).Real();
            if (object == nebula::obj_enemy_parent && ey > 0 && ey < kHome - 120 && ey > lowest) {
                lowest = ey;
                target = nebula::Get(e, var::x).Real();
            }
        });
    Keys best;
    double bestCost = 1e18;
    for (int h : {0, -1, 1})
        for (int v : {0, -1, 1}) {
            double x = me.x, y = me.y, hv = hs, vv = vs, score = 0;
            for (int t = 1; t <= kLook; ++t) {
                hv = SteerStep(hv, h);
                vv = SteerStep(vv, v);
                x = std::clamp(x + hv, 24.0, 1000.0);
                y = std::clamp(y + vv, 360.0, 744.0);
                for (const Body& b : threats) {
                    if (std::fabs(b.x + b.vx * t - x) < b.hw + me.hw + 10 &&
                        std::fabs(b.y + b.vy * t - y) < b.hh + me.hh + 10)
                        score += kLook + 1 - t;
                }
            }
            // Where the ship would come to rest from there, braking.
            double rx = x, ry = y;
            for (double w = hv; std::fabs(w) >= 1.33;) rx += (w = SteerStep(w, 0));
            for (double w = vv; std::fabs(w) >= 1.33;) ry += (w = SteerStep(w, 0));
            const double cost = score + kMissWeight * std::fabs(rx - (target - sx + me.x)) +
                                kHomeWeight * std::fabs(ry - (kHome - sy + me.y));
            if (cost < bestCost) {
                best = {h, v};
                bestCost = cost;
            }
        }
    return best;
}

// One boot: steered (records chosen and appended before each frame, and kept in *made) or played from
// records written in full before the boot.
Cleared Play(bool steer, std::string* made, const std::string& played = {}) {
    Cleared out;
    char dir[] = "/tmp/stage21clear.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        ADD_FAILURE() << "no folder for the recording";
        return out;
    }
    const std::string recording = std::string(dir) + "/clear.rec";
    uint8_t previous[256] = {};
    std::FILE* f = std::fopen(recording.c_str(), "wb");
    if (f == nullptr) {
        ADD_FAILURE() << "the recording cannot be written";
        return out;
    }
    std::setvbuf(f, nullptr, _IONBF, 0);
    // Nothing held through the start-up, the settling and the level's frame 0.
    std::string lead;
    for (int32_t n = 0; n < kStartUp + kSettle + 1; ++n) lead += Record(0, 0, false, previous);
    std::fwrite(lead.data(), 1, lead.size(), f);
    if (!steer) std::fwrite(played.data(), 1, played.size(), f);

    {
        stagetest::StageOptions options;
        options.sturdy = false;
        options.seeded = true;
        options.lead = kStartUp;
        options.line = {"quillrun", "-playback", recording};
        StageWorld world(options);
        if (!world.Boot()) {
            ADD_FAILURE() << "the game did not start";
            std::fclose(f);
            return out;
        }
        EXPECT_EQ(Game::Room(), nebula::rm_splash_screen);
        nebula::Call(nullptr, nullptr, fn::scr_free_xp, {60000});
        world.game().Frames(kSettle);
        out.rank = nebula::GetGlobal(var::rank).Real();
        if (!world.Enter(21)) {
            ADD_FAILURE() << "level 21 not entered";
            std::fclose(f);
            return out;
        }
        out.moments.push_back({"start", 0, miniworld::StateHash()});
        double wave = StageWorld::Wave();
        bool completed = false;
        for (int32_t n = 1; n <= kFrames && !out.cleared; ++n) {
            if (steer) {
                const Keys keys = Steer();
                const std::string r = Record(keys.h, keys.v, true, previous);
                std::fwrite(r.data(), 1, r.size(), f);
                *made += r;
            }
            if (world.Step() != 1) {
                ADD_FAILURE() << "the game ended at frame " << n;
                break;
            }
            if (StageWorld::Controller() == nullptr) {
                ADD_FAILURE() << "no controller at frame " << n;
                break;
            }
            if (StageWorld::Wave() < wave) {
                // The room started again: the next level after the fly-off (or the same after a loss).
                const double level = nebula::GetGlobal(var::level).Real();
                EXPECT_EQ(level, 22) << "frame " << n;
                EXPECT_EQ(StageWorld::Wave(), 0) << "frame " << n;
                out.moments.push_back({"level " + stagetest::Number(level) + " wave 0", n, miniworld::StateHash()});
                out.cleared = level == 22;
                break;
            }
            if (StageWorld::Wave() != wave) {
                wave = StageWorld::Wave();
                out.moments.push_back({"wave " + stagetest::Number(wave), n, miniworld::StateHash()});
            }
            CInstance* ship = Game::First(nebula::obj_player);
            if (!completed && ship != nullptr && nebula::Get(ship, var::completed).Real() == 1) {
                completed = true;
                out.completedFrame = n;
                out.moments.push_back({"completed", n, miniworld::StateHash()});
            }
            if (ship == nullptr && !(StageWorld::Win() > 0.5)) {
                ADD_FAILURE() << "the ship was lost at frame " << n << " in wave " << wave;
                break;
            }
        }
        if (!out.cleared) ADD_FAILURE() << "level 21 not left after " << kFrames << " frames";
    }
    std::fclose(f);
    std::remove(recording.c_str());
    rmdir(dir);
    return out;
}

std::string Listing(const Cleared& c) {
    std::string all;
    for (const Moment& m : c.moments) {
        char line[112];
        std::snprintf(line, sizeof line, "{\"%s\", %d, 0x%016llx},\n", m.name.c_str(), m.frame,
                      static_cast<unsigned long long>(m.hash));
        all += line;
    }
    return all;
}

// A change in what the stage, its enemies and pickups, the ship or its bullets do (or the engine under them)
// changes these; the commit that changes them says why. To update: run this test and take the values the
// failure prints.
const std::vector<Moment> kGolden = {
    {"start", 0, 0xb1a964fde1294704},         {"wave 1", 644, 0xd48969c69d87baa8},
    {"wave 2", 1331, 0x9b80a87e2dee98ca},     {"wave 3", 3070, 0x538f16715a3c8b16},
    {"wave 4", 9145, 0xbf51913f55ce5654},     {"wave 5", 12374, 0x69ce0170b5b71c0c},
    {"completed", 12374, 0x69ce0170b5b71c0c}, {"level 22 wave 0", 12488, 0xad429d7044cbba0c}};

TEST(Stage21Clear, Stage21IsWonAndStage22StartsWithItsWave0) {
    std::string records;
    const Cleared first = Play(true, &records);
    ASSERT_TRUE(first.cleared) << Listing(first);
    EXPECT_EQ(first.rank, 30);
    const Cleared second = Play(false, nullptr, records);
    ASSERT_TRUE(second.cleared) << Listing(second);

    std::vector<std::string> names;
    for (const Moment& m : first.moments) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"start", "wave 1", "wave 2", "wave 3", "wave 4", "wave 5", "completed",
                                               "level 22 wave 0"}));
    // The closing wave and the ship's record of the won level in one frame, before the next level.
    ASSERT_GE(first.moments.size(), 3u);
    EXPECT_EQ(first.completedFrame, first.moments[first.moments.size() - 3].frame);

    // Two boots alike, and the committed values.
    ASSERT_EQ(first.moments.size(), second.moments.size());
    for (size_t k = 0; k < first.moments.size(); ++k) {
        SCOPED_TRACE(first.moments[k].name);
        EXPECT_EQ(first.moments[k].frame, second.moments[k].frame);
        EXPECT_EQ(first.moments[k].hash, second.moments[k].hash);
    }
    const std::string all = Listing(first);
    ASSERT_EQ(first.moments.size(), kGolden.size()) << all;
    for (size_t k = 0; k < kGolden.size(); ++k) {
        EXPECT_EQ(first.moments[k].name, kGolden[k].name) << all;
        EXPECT_EQ(first.moments[k].frame, kGolden[k].frame) << all;
        EXPECT_EQ(first.moments[k].hash, kGolden[k].hash) << all;
    }
}

}  // namespace
