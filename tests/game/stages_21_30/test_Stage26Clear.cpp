// Stage 26 cleared by the ship from keyboard input alone, and the way on to stage 27's first wave: a save
// of rank 30 read at start-up (as a player who got this far has it), the ship neither sturdy nor kept from
// rank gains, and a pilot that before every frame reads the room and holds fire with the left or right
// arrow toward the lowest enemy above the ship, or away from a shot or enemy close above it. The pilot is
// no expert: the ship is lost once in wave 3 and the stage begins again, cleared the second time. The
// state hash is noted at the end of the frame of each wave of stage 26, of the win, and of stage 27's
// wave 0; two boots give the same moments, and those are the golden ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../menus/MenuInput.h"
#include "../stages_1_20/StageWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(kb_left);
NEBULA_VARIABLE(kb_right);
NEBULA_VARIABLE(kb_shoot);
NEBULA_VARIABLE(enemies_killed);

namespace {

using stagetest::StageWorld;

// The start-up's frames to the splash screen, where the save has been read.
constexpr int32_t kStartUp = 310;

struct Moment {
    std::string name;
    int32_t frame;
    uint64_t hash;
};

std::string Listed(const std::vector<Moment>& moments) {
    std::string out;
    char line[120];
    for (const Moment& m : moments) {
        std::snprintf(line, sizeof line, "{\"%s\", %d, 0x%016llx},\n", m.name.c_str(), m.frame,
                      static_cast<unsigned long long>(m.hash));
        out += line;
    }
    return out;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The keys for the next frame: fire, and an arrow toward the lowest enemy above the ship in the room.
menutest::Input Pilot() {
    menutest::Input in;
    CInstance* ship = nebulatest::Game::First(nebula::obj_player);
    if (ship == nullptr) return in;
    const double sx = nebula::Get(ship, var::x).Real(), sy = nebula::Get(ship, var::y).Real();
    const double w = nebula::Get(nullptr, var::room_width).Real();
    double tx = w * 0.5, lowest = -1e9;
    nebula::With(nullptr, nullptr, nebula::obj_enemy_parent, [&](CInstance* e, CInstance*) {
        const double ex = nebula::Get(e, var::x).Real(), ey = nebula::Get(e, var::y).Real();
        if (ey > -16 && ey < sy - 32 && ex > 0 && ex < w && ey > lowest) {
            lowest = ey;
            tx = ex;
        }
    });
    // A shot or an enemy close above and in line: step aside from it first, toward the room's wider side.
    double threat = 0;
    bool near = false;
    const auto dodge = [&](CInstance* t, CInstance*) {
        const double ex = nebula::Get(t, var::x).Real(), ey = nebula::Get(t, var::y).Real();
        if (ey > sy - 160 && ey < sy + 24 && std::fabs(ex - sx) < 40) {
            near = true;
            threat = ex;
        }
    };
    nebula::With(nullptr, nullptr, nebula::obj_enemyweapon_parent, dodge);
    nebula::With(nullptr, nullptr, nebula::obj_enemy_parent, dodge);
    if (near) tx = threat > sx || (threat == sx && sx > w * 0.5) ? sx - 100 : sx + 100;
    if (near && tx < 40) tx = sx + 100;
    if (near && tx > w - 40) tx = sx - 100;
    in.keys.insert(static_cast<int32_t>(nebula::Get(ship, var::kb_shoot).Real()));
    if (tx < sx - 6) in.keys.insert(static_cast<int32_t>(nebula::Get(ship, var::kb_left).Real()));
    if (tx > sx + 6) in.keys.insert(static_cast<int32_t>(nebula::Get(ship, var::kb_right).Real()));
    return in;
}

void ClearStage26(std::vector<Moment>* moments) {
    stagetest::StageOptions options;
    options.sturdy = false;
    options.lead = kStartUp;
    StageWorld world(options);
    const std::string area = world.game().folder() + "/data/Nebula Raid";
    const std::string save = support::Python() + " " + support::SourceDir() + "/tests/game/setup/save_text.py write " +
                             Quote(area + "/nebularaid.dat") + " rank=30 xp=60000";
    ASSERT_EQ(std::system(("mkdir -p " + Quote(area) + " && " + save).c_str()), 0);
    ASSERT_TRUE(world.Boot());
    ASSERT_EQ(nebula::GetGlobal(var::rank).Real(), 30);
    ASSERT_TRUE(world.Enter(26));
    menutest::Player keys(world.game());
    const auto note = [&](const std::string& name) {
        moments->push_back({name, world.frame(), miniworld::StateHash()});
    };
    note("wave 0");
    double wave = 0;
    constexpr int32_t kFrames = 20000;
    while (world.frame() < kFrames) {
        keys.Send(Pilot());
        if (world.Step(1) != 1) break;
        EXPECT_EQ(nebulatest::Game::Room(), nebula::rm_level_mode) << world.frame();
        const double level = nebula::GetGlobal(var::level).Real();
        CInstance* controller = StageWorld::Controller();
        if (controller == nullptr) continue;
        const double now = StageWorld::Wave();
        if (level == 26 && now != wave) {
            // A wave below the last one: the ship was lost and the stage begins again.
            const std::string again = now < wave ? " again" : "";
            wave = now;
            note(StageWorld::Win() > 0.5 ? "win" : "wave " + std::to_string(static_cast<int>(now)) + again);
        }
        if (level == 27 && now == 0) {
            note("stage 27 wave 0");
            break;
        }
    }
    keys.Send(menutest::Input{});
    ASSERT_FALSE(moments->empty());
    EXPECT_EQ(moments->back().name, "stage 27 wave 0") << Listed(*moments);
    // Every enemy of stage 26 shot down by the ship: 6 + 6 + 13 + 8 + 15 + 25 of them.
    EXPECT_GE(nebula::GetGlobal(var::enemies_killed).Real(), 73);
    // Stage 27's wave 0 made as its table gives it.
    const stagetest::WaveRecord& last = world.run().waves.back();
    EXPECT_EQ(last.made.size(), 11u);
}

// The moments of the clear run. A change in what stage 26's enemies, the ship, its shots or the advance do
// (or the engine under them) changes these; the commit that changes them says why. To update: run this
// test and take the values the failure prints.
const std::vector<Moment> kClear = {
    {"wave 0", 0, 0xec279fc0ca7c94a8},          {"wave 1", 889, 0xf12227d352a2e7fb},
    {"wave 2", 1729, 0x0fa751e9ff203dcc},       {"wave 3", 2852, 0x831cb9958629da11},
    {"wave 0 again", 3280, 0x20f80ad256c9ecb6}, {"wave 1", 4197, 0x46d6a26301108d79},
    {"wave 2", 5031, 0xa26c6494843f347b},       {"wave 3", 6308, 0x294ddf90628095c3},
    {"wave 4", 6928, 0x64eb3352c9d4921d},       {"wave 5", 7342, 0x444ac3606f61f72f},
    {"win", 7739, 0xa39e036f1af35e99},          {"stage 27 wave 0", 7852, 0x54a397167a8c0bb7}};

TEST(Stage26Clear, ClearedFromKeyboardInputOnToStage27) {
    std::vector<Moment> first, second;
    ClearStage26(&first);
    if (HasFatalFailure()) return;
    ClearStage26(&second);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Listed(first), Listed(second)) << "two boots differ";
    EXPECT_EQ(Listed(first), Listed(kClear)) << "the golden moments";
}

}  // namespace
