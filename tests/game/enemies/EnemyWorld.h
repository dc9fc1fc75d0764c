// The game booted for the enemy tests (../NebulaTest.h) and moved to rm_level_mode, with the room cleared of
// everything not persistent (the level controller and what its start made), so that each test places the
// ship, the enemies and the shots it needs. The scripts of the other areas that the enemies call are
// recorders here (scr_sound_play, scr_xp_add, scr_particle_create, scr_gamepad_vibrate_start): each call
// is noted with its arguments and what it saw of its caller. An enemy made by CreateEnemy has its alarm 0
// cleared, so that the type's own set-up does not run over the one the test makes (scr_enemy_init in a
// with-block, SetUpEnemy); CreateType keeps it, for the tests of the types' set-ups. The types whose own Step
// is not in the block yet fire here through the stand-in of scr_enemy_movement_step, which the parent's Step
// calls for every enemy (FiringStandIn); the movement patterns do not run.
//
// Also the model's values (enemy_model.py), by name, and small helpers to create and find instances.
// One world at a time per process, main thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "EnemyScene.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

NEBULA_FUNCTION(room_goto);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(image_blend);

namespace enemytest {

using nebula::Value;
using nebulatest::Game;

// ----------------------------------------------------------------- the model

// enemy_model.py's values by name; empty when it could not run.
inline const std::map<std::string, std::vector<double>>& Model() {
    static std::map<std::string, std::vector<double>> values;
    if (!values.empty()) return values;
    const RunResult run = RunProgram(support::Python(), support::SourceDir() + "/tests/game/enemies/enemy_model.py");
    EXPECT_EQ(run.code, 0) << run.out;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        std::vector<double>& v = values[name];
        while (words >> word) v.push_back(std::strtod(word.c_str(), nullptr));
    }
    return values;
}
inline std::vector<double> Model(const std::string& name) {
    const auto& all = Model();
    const auto it = all.find(name);
    EXPECT_NE(it, all.end()) << name;
    return it == all.end() ? std::vector<double>{} : it->second;
}

// ----------------------------------------------------------------- recorders

struct Recorded {
    double object = -1;  // the caller's object_index
    double id = -1;      // the caller's id
    std::vector<double> args;
    double callerBlend = -1;    // the caller's image_blend at the call
    bool callerMarked = false;  // the caller was already destroyed
    size_t particlesSeen = 0;   // the obj_particle and obj_particle_gray instances in the room at the call
};
struct Calls {
    std::vector<Recorded> sounds, xp, particles, rumbles, movement, moveback;
    std::string order;  // "sound;xp;particle;..." in call order (the movement scripts are left out)
    void Clear() { *this = Calls{}; }
};
inline Calls g_Calls;

inline nebulatest::Native Recorder(std::vector<Recorded> Calls::*list, const char* name) {
    return [list, name](CInstance* self, CInstance*, RValue&, int32_t argc, RValue** argv) {
        Recorded r;
        if (self != nullptr) {
            r.object = self->objectIndex;
            r.id = self->id;
            r.callerBlend = nebula::Get(self, var::image_blend).Real();
            r.callerMarked = self->marked;
        }
        r.particlesSeen =
            Game::Instances(nebula::obj_particle).size() + Game::Instances(nebula::obj_particle_gray).size();
        const nebula::Args args(argc, argv);
        for (int32_t i = 0; i < args.Count(); ++i) r.args.push_back(args.Real(i));
        (g_Calls.*list).push_back(r);
        if (name == nullptr) return;
        g_Calls.order += name;
        g_Calls.order += ';';
    };
}

// scr_particle_create noted, but for the bullets' trails (kind 4 from obj_bullet's own Step): the tests watch
// what the enemies and their shots burst.
inline void NoteParticle(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    static const nebulatest::Native note = Recorder(&Calls::particles, "particle");
    if (self != nullptr && self->objectIndex == nebula::obj_bullet && nebula::Args(argc, argv).Real(0) == 4) return;
    note(self, other, result, argc, argv);
}

// Whether the firing types fire through FiringStandIn (a test of the parent's own step turns it off).
inline bool g_TypesFire = true;

// In place of scr_enemy_movement_step: noted as a call; then a type that fires runs scr_enemy_step with its
// shot, as its own Step will. Every other caller gets the stub's nothing.
inline void FiringStandIn(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    static const nebulatest::Native note = Recorder(&Calls::movement, nullptr);
    note(self, other, result, argc, argv);
    if (g_TypesFire) enemyscene::FireAsItsStep(self, other);
}

// ----------------------------------------------------------------- the world

class World {
  public:
    // keepReturn: the game's own return from below the room in place of its recorder.
    explicit World(bool keepReturn = false) {
        // The level room without its stage: the scene is the test's own.
        game_.Replace("scr_level_mode", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
        g_Calls.Clear();
        game_.Replace("scr_sound_play", Recorder(&Calls::sounds, "sound"));
        game_.Replace("scr_xp_add", Recorder(&Calls::xp, "xp"));
        game_.Replace("scr_particle_create", NoteParticle);
        game_.Replace("scr_gamepad_vibrate_start", Recorder(&Calls::rumbles, "rumble"));
        game_.Replace("scr_enemy_movement_step", FiringStandIn);
        if (!keepReturn) game_.Replace("scr_enemy_moveback", Recorder(&Calls::moveback, nullptr));
        g_TypesFire = true;
    }
    // Before Start, as Game's.
    Game& game() { return game_; }

    // Boots, enters rm_level_mode at global.level (0 the tutorial) and clears it; false when the game did
    // not get there.
    ::testing::AssertionResult Start(double level = 0) {
        if (!game_.Start()) return ::testing::AssertionFailure() << Game::Log();
        nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
        game_.Frames(1);
        if (Game::Room() != nebula::rm_level_mode) return ::testing::AssertionFailure() << "not in rm_level_mode";
        enemyscene::ClearRoom();
        nebula::SetGlobal(var::level, level);
        nebula::Call(nullptr, nullptr, fn::random_set_seed, {104});
        g_Calls.Clear();
        return ::testing::AssertionSuccess();
    }
    int32_t Frames(int32_t n) { return game_.Frames(n); }

  private:
    Game game_;
};

// instance_create from outside any instance; null when none was made.
inline CInstance* Create(double object, double x, double y) {
    return nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, x, y, object));
}

// An enemy as a stage script creates one: Create has run, then the creator's with-block; its own set-up
// (Alarm 0) is still to come one step later.
inline CInstance* CreateType(double object, double x, double y, double scale = 1, double first = 1, double rainbow = 0,
                             double hue = 0) {
    CInstance* e = Create(object, x, y);
    if (e == nullptr) return nullptr;
    nebula::With(nullptr, nullptr, e->id, [&](CInstance* self, CInstance*) {
        nebula::Set(self, var::scale, scale);
        nebula::Set(self, var::first, first);
        nebula::Set(self, var::rainbow, rainbow);
        nebula::Set(self, var::hue, hue);
    });
    return e;
}

// The same, with alarm 0 cleared: the test gives it its set-up (SetUpEnemy).
inline CInstance* CreateEnemy(double object, double x, double y, double scale = 1, double first = 1, double rainbow = 0,
                              double hue = 0) {
    CInstance* e = Create(object, x, y);
    if (e == nullptr) return nullptr;
    nebula::With(nullptr, nullptr, e->id, [&](CInstance* self, CInstance*) {
        self->SetAlarm(0, -1);
        nebula::Set(self, var::scale, scale);
        nebula::Set(self, var::first, first);
        nebula::Set(self, var::rainbow, rainbow);
        nebula::Set(self, var::hue, hue);
    });
    return e;
}

// What the type's Alarm 0 does with its base statistics.
inline void SetUpEnemy(CInstance* e, double hp, double atk, double def, double rof) {
    nebula::With(nullptr, nullptr, e->id, [&](CInstance* self, CInstance* other) {
        nebula::Call(self, other, fn::scr_enemy_init, {hp, atk, def, rof});
    });
}

// scr_enemy_step(shot) on the enemy, as a type's own Step calls it.
inline void StepOf(CInstance* e, double shot) {
    nebula::With(nullptr, nullptr, e->id,
                 [&](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::scr_enemy_step, {shot}); });
}

// The ship where the test places it, flown in, with no input to steer or fire it.
inline CInstance* CreateShip(double x, double y) { return nebula::FindInstance(enemyscene::CreateShip(x, y)); }

inline double Real(CInstance* i, const nebula::Variable& var) { return nebula::Get(i, var).Real(); }
// Whether the instance of that id is still in the room (not destroyed).
inline bool Alive(double id) {
    const CInstance* p = nebula::FindInstance(id);
    return p != nullptr && !p->marked;
}
inline size_t Count(int32_t object) { return Game::Instances(object).size(); }

}  // namespace enemytest
