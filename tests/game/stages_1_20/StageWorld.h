// The game booted for the stage tests (../NebulaTest.h): a level entered in rm_level_mode as the menus enter
// it, with global.level set just before (frame 0 is the frame in which the room starts and the controller's
// Create makes wave 0, before the controller's first Step), driven through its waves, and every create of
// the stage script recorded through the spawn routine's watcher (src/game/stages_1_20/stage_spawn.h): per
// wave, in creation order, the object's name, x and y as instance_create took them (single precision), the
// fields in the order stored, and the frame of the wave's creation. The record is written as JSON for the
// python readers of the stage tables (stage_reader.py and the modules built on it).
//
//     stagetest::StageWorld world;
//     ASSERT_TRUE(world.Boot());
//     ASSERT_TRUE(world.Enter(3));            // frame 0: wave 0 made
//     ASSERT_TRUE(world.DriveToWin());        // scr_kill before every frame until the closing wave
//     EXPECT_TRUE(world.Read("stages_1_20/stage_reader.py", "stages_1_20/stages_0_5_tables.txt"));
//
// The advance is the game's own: scr_level_mode is wrapped for the boot only to note the frame of each call
// and to run the test's hook (BeforeAdvance) just before the game's function, in the same step. Nothing else
// of the game is replaced. A schedule run gives the ship a defence that no shot or body gets through and
// stops rank gains (StageOptions::sturdy); a clear run (StageClearRun.h) turns both off.
//
// A test program that includes this file links nebula_startup and assetwriter, as every game test does
// (quill_add_test(<name> LABEL game SOURCES ... LIBS nebula_startup assetwriter)).
// One world at a time per process, main thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../NebulaTest.h"
#include "game/stages_1_20/stage_spawn.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

void qsl_Script_scr_level_mode(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(scr_kill);
NEBULA_FUNCTION(object_get_name);
NEBULA_FUNCTION(instance_exists);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(lastxpneeded);

namespace stagetest {

using nebulatest::Game;

// One call of the spawn routine.
struct Made {
    std::string object;
    double objectIndex = -1;
    float x = 0, y = 0;
    bool made = false;
    bool byId = false;  // SpawnById: the fields written through the id
    double id = -1;
    int32_t frame = 0;
    std::vector<std::pair<std::string, double>> fields;
};
// One wave: its number, the frame in which the controller moved to it, what the stage script made in it;
// enemyUntil is the last frame before it at whose end an instance of obj_enemy_parent existed (-1 none).
struct WaveRecord {
    double wave = 0;
    int32_t frame = 0;
    int32_t enemyUntil = -1;
    std::vector<Made> made;
};
struct Run {
    double level = 0;
    double roomWidth = 0;
    std::vector<WaveRecord> waves;
    // Spawns while the controller was outside any noted wave (a script called by the test itself).
    std::vector<Made> loose;
    double finalWave = 0, finalWin = 0;
    int32_t frames = 0;
    // The per-wave count of calls that made something.
    std::vector<size_t> Counts() const {
        std::vector<size_t> out;
        for (const WaveRecord& w : waves) out.push_back(w.made.size());
        return out;
    }
};

inline std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

inline std::string Json(const Run& run) {
    std::ostringstream o;
    o << "{\"level\": " << Number(run.level) << ", \"room_width\": " << Number(run.roomWidth)
      << ", \"final_wave\": " << Number(run.finalWave) << ", \"final_win\": " << Number(run.finalWin)
      << ", \"frames\": " << run.frames << ", \"waves\": [";
    for (size_t i = 0; i < run.waves.size(); ++i) {
        const WaveRecord& w = run.waves[i];
        o << (i ? ", " : "") << "{\"wave\": " << Number(w.wave) << ", \"frame\": " << w.frame
          << ", \"enemy_until\": " << w.enemyUntil << ", \"made\": [";
        for (size_t k = 0; k < w.made.size(); ++k) {
            const Made& m = w.made[k];
            o << (k ? ", " : "") << "{\"object\": \"" << m.object << "\", \"x\": " << Number(m.x)
              << ", \"y\": " << Number(m.y) << ", \"made\": " << (m.made ? "true" : "false")
              << ", \"by_id\": " << (m.byId ? "true" : "false") << ", \"frame\": " << m.frame << ", \"fields\": [";
            for (size_t f = 0; f < m.fields.size(); ++f)
                o << (f ? ", " : "") << "[\"" << m.fields[f].first << "\", " << Number(m.fields[f].second) << "]";
            o << "]}";
        }
        o << "]}";
    }
    o << "]}\n";
    return o.str();
}

// How a world boots (StageWorld::Boot).
struct StageOptions {
    nebulatest::Store store = nebulatest::Store::kAbsent;
    std::vector<std::string> line = {"quillrun"};
    // randomize from the fake clock alone (runs that compare state hashes).
    bool seeded = true;
    // The ship kept whole and no rank earned (schedule runs); off for clear runs.
    bool sturdy = true;
    // Frames run after the boot before a level may be entered.
    int32_t lead = 2;
};

class StageWorld;
inline StageWorld* g_World = nullptr;

class StageWorld {
  public:
    using Options = StageOptions;

    explicit StageWorld(const StageOptions& options = StageOptions{})
        : options_(options), game_(std::make_unique<Game>(options.store)) {
        g_World = this;
    }
    ~StageWorld() {
        nebula::stage::SetWatcher({});
        g_World = nullptr;
    }
    StageWorld(const StageWorld&) = delete;
    StageWorld& operator=(const StageWorld&) = delete;

    // Before Boot: the options, but for the store (the game exists already; its folder is there).
    void Configure(const StageOptions& options) {
        const nebulatest::Store store = options_.store;
        options_ = options;
        options_.store = store;
    }
    // Before Boot: the game itself, for further replacements and boot hooks.
    Game& game() { return *game_; }
    // fn(controller, frame) runs at each scr_level_mode call, just before the game's function.
    void BeforeAdvance(std::function<void(CInstance*, int32_t)> fn) { before_ = std::move(fn); }
    // fn(controller, frame, moved) runs right after each scr_level_mode call; moved when the wave changed.
    void AfterAdvance(std::function<void(CInstance*, int32_t, bool)> fn) { after_ = std::move(fn); }
    // fn(made) runs after each spawn call has been recorded, while the stage script is still running.
    void OnSpawn(std::function<void(const Made&)> fn) { onSpawn_ = std::move(fn); }

    ::testing::AssertionResult Boot() {
        const StageOptions& options = options_;
        if (options.seeded) game_->SeedFromTheFakeClock();
        game_->Replace("scr_level_mode", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
            StageWorld* w = g_World;
            if (w != nullptr && w->before_) w->before_(s, w->frame_);
            const double before = nebula::Get(s, var::wave).Real();
            if (w != nullptr) w->inAdvance_ = true;
            qsl_Script_scr_level_mode(s, o, r, n, a);
            if (w != nullptr) {
                w->inAdvance_ = false;
                w->Advanced(s, before);
            }
        });
        if (!game_->Start(options.line)) return ::testing::AssertionFailure() << Game::Log();
        nebula::stage::SetWatcher([](const nebula::stage::Spawned& s) {
            if (g_World != nullptr) g_World->Watched(s);
        });
        game_->Frames(options.lead);
        if (options.sturdy) {
            nebula::SetGlobal(var::xpneeded, 1e9);
            nebula::SetGlobal(var::lastxpneeded, 1e9);
        }
        return ::testing::AssertionSuccess();
    }

    // global.level = level, then the play room entered: after this, frame 0 has run (wave 0 made by the
    // controller's Create, no Step of the room yet).
    ::testing::AssertionResult Enter(double level) {
        run_ = Run{};
        run_.level = level;
        lastEnemy_ = -1;
        nebula::SetGlobal(var::level, level);
        nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
        frame_ = 0;
        game_->Frames(1);
        if (Game::Room() != nebula::rm_level_mode) return ::testing::AssertionFailure() << "not in rm_level_mode";
        if (Controller() == nullptr) return ::testing::AssertionFailure() << "no obj_level_control";
        if (options_.sturdy) Sturdy();
        AfterFrame();
        return ::testing::AssertionSuccess();
    }

    // n more frames (fewer when the game ends): frame() counts them.
    int32_t Step(int32_t n = 1) {
        int32_t ran = 0;
        for (int32_t i = 0; i < n; ++i) {
            ++frame_;
            if (game_->Frames(1) != 1) {
                --frame_;
                break;
            }
            ++ran;
            AfterFrame();
        }
        return ran;
    }
    int32_t frame() const { return frame_; }

    static CInstance* Controller() { return Game::First(nebula::obj_level_control); }
    static double Wave() { return nebula::Get(Controller(), var::wave).Real(); }
    static double Win() { return nebula::Get(Controller(), var::win).Real(); }
    static void Kill() { nebula::Call(nullptr, nullptr, fn::scr_kill); }

    // Until the controller's win is set: kill() before every frame (scr_kill by default), then the frame;
    // a wave that stands for more than perWave frames fails. Then after more frames, run to see that
    // nothing more comes.
    ::testing::AssertionResult DriveToWin(int32_t perWave = 600, int32_t after = 3,
                                          const std::function<void()>& kill = Kill) {
        int32_t since = frame_;
        double wave = Wave();
        while (!(Win() > 0.5)) {
            if (frame_ - since > perWave)
                return ::testing::AssertionFailure() << "wave " << wave << " still there at frame " << frame_;
            kill();
            if (Step(1) != 1) return ::testing::AssertionFailure() << "the game ended at frame " << frame_;
            if (Controller() == nullptr) return ::testing::AssertionFailure() << "the controller is gone";
            if (Wave() != wave) {
                wave = Wave();
                since = frame_;
            }
        }
        Step(after);
        Finish();
        return ::testing::AssertionSuccess();
    }
    // The controller's last wave and win into the record.
    void Finish() {
        run_.finalWave = Wave();
        run_.finalWin = Win();
        run_.frames = frame_;
        run_.roomWidth = nebula::Get(nullptr, var::room_width).Real();
    }

    Run& run() { return run_; }

    // The record as JSON in the game's folder: its path.
    std::string WriteDump(const std::string& name = "stage.json") {
        const std::string path = game_->folder() + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f != nullptr) {
            const std::string text = Json(run_);
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }
    // python3 tests/game/<reader> <tests/game/<tables>> <dump> [args]: success when it exits 0, with its output.
    ::testing::AssertionResult Read(const std::string& reader, const std::string& tables,
                                    const std::string& args = {}) {
        const std::string dir = support::SourceDir() + "/tests/game/";
        const RunResult r =
            RunProgram(support::Python(), dir + reader + " " + dir + tables + " " + WriteDump() + " " + args);
        if (r.code != 0) return ::testing::AssertionFailure() << reader << " exited " << r.code << ":\n" << r.out;
        return ::testing::AssertionSuccess() << r.out;
    }

    // The ship kept whole: a defence no shot or body gets through.
    static void Sturdy() {
        nebula::With(nullptr, nullptr, nebula::obj_player,
                     [](CInstance* self, CInstance*) { nebula::Set(self, var::def, 1e9); });
    }

  private:
    static std::string ObjectName(double object) {
        return nebula::CallValue(nullptr, nullptr, fn::object_get_name, {object}).Text();
    }
    WaveRecord& Record(double wave) {
        if (run_.waves.empty() || run_.waves.back().wave != wave || run_.waves.back().frame != frame_)
            run_.waves.push_back(WaveRecord{wave, frame_, lastEnemy_, {}});
        return run_.waves.back();
    }
    void Advanced(CInstance* controller, double before) {
        if (controller == nullptr) return;
        const double now = nebula::Get(controller, var::wave).Real();
        if (now != before) Record(now);
        if (after_) after_(controller, frame_, now != before);
    }
    void Watched(const nebula::stage::Spawned& s) {
        Made m;
        m.object = ObjectName(s.object);
        m.objectIndex = s.object;
        m.x = s.x;
        m.y = s.y;
        m.made = s.made;
        m.byId = s.byId;
        m.id = s.id;
        m.frame = frame_;
        for (const nebula::stage::Field& f : s.fields) m.fields.emplace_back(f.var->Name(), f.value);
        std::vector<Made>& list =
            inAdvance_ && s.self != nullptr ? Record(nebula::Get(s.self, var::wave).Real()).made : run_.loose;
        list.push_back(std::move(m));
        if (onSpawn_) onSpawn_(list.back());
    }
    void AfterFrame() {
        if (nebula::CallValue(nullptr, nullptr, fn::instance_exists, {nebula::obj_enemy_parent}).IsTrue())
            lastEnemy_ = frame_;
    }

    StageOptions options_;
    std::unique_ptr<Game> game_;
    std::function<void(CInstance*, int32_t)> before_;
    std::function<void(CInstance*, int32_t, bool)> after_;
    std::function<void(const Made&)> onSpawn_;
    Run run_;
    int32_t frame_ = 0;
    int32_t lastEnemy_ = -1;
    bool inAdvance_ = false;  // inside the game's scr_level_mode
};

}  // namespace stagetest
