// The game booted for the hardcore stage tests (../NebulaTest.h): a hardcore level entered in
// rm_hardcore_mode as the menus enter it, with global.hardcore (and global.level, 0 unless a test says
// otherwise) set just before; frame 0 is the frame in which the room starts and obj_hardcore_control's
// Create makes wave 0, before the controller's first Step and before its start pop-up. The stage is driven
// through its waves and every create of the stage script is recorded through the spawn routine's watcher,
// in the record of ../stages_1_20/StageWorld.h (stagetest::Run, written as the same JSON, with the room's
// height added), for hardcore_reader.py.
//
//     hardcoretest::HardcoreWorld world;
//     ASSERT_TRUE(world.Boot());
//     ASSERT_TRUE(world.Enter(3));            // frame 0: wave 0 made
//     ASSERT_TRUE(world.DriveToWin());        // scr_kill before every frame until the closing wave
//     EXPECT_TRUE(world.Read());              // against hardcore_tables.txt
//
// The advance is the game's own: scr_hardcore_mode is wrapped for the boot only to note the frame of each
// call and to run the test's hook (BeforeAdvance) just before the game's function. As in StageWorld, a
// schedule run keeps the ship whole and stops rank gains.
//
// Links as StageWorld.h says (LIBS nebula_startup assetwriter). One world at a time per process, main thread.
#pragma once

#include "../stages_1_20/StageWorld.h"

void qsl_Script_scr_hardcore_mode(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

NEBULA_FUNCTION(random_set_seed);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(room_height);

namespace hardcoretest {

using nebulatest::Game;
using stagetest::Made;
using stagetest::Run;
using stagetest::WaveRecord;

class HardcoreWorld;
inline HardcoreWorld* g_Hardcore = nullptr;

class HardcoreWorld {
  public:
    explicit HardcoreWorld(const stagetest::StageOptions& options = stagetest::StageOptions{})
        : options_(options), game_(std::make_unique<Game>(options.store)) {
        g_Hardcore = this;
    }
    ~HardcoreWorld() {
        nebula::stage::SetWatcher({});
        g_Hardcore = nullptr;
    }
    HardcoreWorld(const HardcoreWorld&) = delete;
    HardcoreWorld& operator=(const HardcoreWorld&) = delete;

    Game& game() { return *game_; }
    // fn(controller, frame) runs at each scr_hardcore_mode call, just before the game's function.
    void BeforeAdvance(std::function<void(CInstance*, int32_t)> fn) { before_ = std::move(fn); }
    // The number of scr_hardcore_mode calls so far.
    int32_t advances() const { return advances_; }

    ::testing::AssertionResult Boot() {
        if (options_.seeded) game_->SeedFromTheFakeClock();
        game_->Replace("scr_hardcore_mode", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
            HardcoreWorld* w = g_Hardcore;
            if (w != nullptr) ++w->advances_;
            if (w != nullptr && w->before_) w->before_(s, w->frame_);
            const double before = nebula::Get(s, var::wave).Real();
            if (w != nullptr) w->inAdvance_ = true;
            qsl_Script_scr_hardcore_mode(s, o, r, n, a);
            if (w != nullptr) {
                w->inAdvance_ = false;
                w->Advanced(s, before);
            }
        });
        if (!game_->Start(options_.line)) return ::testing::AssertionFailure() << Game::Log();
        nebula::stage::SetWatcher([](const nebula::stage::Spawned& s) {
            if (g_Hardcore != nullptr) g_Hardcore->Watched(s);
        });
        game_->Frames(options_.lead);
        if (options_.sturdy) {
            nebula::SetGlobal(var::xpneeded, 1e9);
            nebula::SetGlobal(var::lastxpneeded, 1e9);
        }
        return ::testing::AssertionSuccess();
    }

    // global.hardcore = hardcore and global.level = level, the generator seeded when seed is given, then
    // the play room entered: after this, frame 0 has run (wave 0 made by the controller's Create).
    ::testing::AssertionResult Enter(double hardcore, double level = 0, const double* seed = nullptr) {
        run_ = Run{};
        run_.level = hardcore;
        lastEnemy_ = -1;
        nebula::SetGlobal(var::hardcore, hardcore);
        nebula::SetGlobal(var::level, level);
        if (seed != nullptr) nebula::Call(nullptr, nullptr, fn::random_set_seed, {*seed});
        nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_hardcore_mode});
        frame_ = 0;
        game_->Frames(1);
        if (Game::Room() != nebula::rm_hardcore_mode) return ::testing::AssertionFailure() << "not in rm_hardcore_mode";
        if (Controller() == nullptr) return ::testing::AssertionFailure() << "no obj_hardcore_control";
        if (options_.sturdy) stagetest::StageWorld::Sturdy();
        AfterFrame();
        return ::testing::AssertionSuccess();
    }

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

    static CInstance* Controller() { return Game::First(nebula::obj_hardcore_control); }
    static double Wave() { return nebula::Get(Controller(), var::wave).Real(); }
    static double Win() { return nebula::Get(Controller(), var::win).Real(); }
    static void Kill() { nebula::Call(nullptr, nullptr, fn::scr_kill); }

    // Until the controller's win is set: kill() before every frame, then the frame; a wave that stands for
    // more than perWave frames fails. Then after more frames, to see that nothing more comes.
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
        Finish();
        Step(after);
        if (Controller() != nullptr && Wave() != run_.finalWave)
            return ::testing::AssertionFailure() << "the wave moved on after the win, to " << Wave();
        return ::testing::AssertionSuccess();
    }
    void Finish() {
        run_.finalWave = Wave();
        run_.finalWin = Win();
        run_.frames = frame_;
        run_.roomWidth = nebula::Get(nullptr, var::room_width).Real();
    }

    Run& run() { return run_; }

    // The record as StageWorld's JSON with "room_height" added.
    std::string Json() const {
        std::string text = stagetest::Json(run_);
        const double h = nebula::Get(nullptr, var::room_height).Real();
        return "{\"room_height\": " + stagetest::Number(h) + ", " + text.substr(1);
    }
    std::string WriteDump(const std::string& name = "hardcore.json") {
        const std::string path = game_->folder() + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f != nullptr) {
            const std::string text = Json();
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }
    // python3 tests/game/stages_21_30/hardcore_reader.py on hardcore_tables.txt and the record.
    ::testing::AssertionResult Read(const std::string& args = {}) {
        const std::string dir = support::SourceDir() + "/tests/game/stages_21_30/";
        const RunResult r = RunProgram(support::Python(),
                                       dir + "hardcore_reader.py " + dir + "hardcore_tables.txt " + WriteDump() + " " + args);
        if (r.code != 0) return ::testing::AssertionFailure() << "hardcore_reader.py exited " << r.code << ":\n" << r.out;
        return ::testing::AssertionSuccess() << r.out;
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
    }
    void Watched(const nebula::stage::Spawned& s) {
        Made m;
        m.object = ObjectName(s.object);
        m.objectIndex = s.object;
        m.x = s.x;
        m.y = s.y;
        m.made = s.made;
        m.id = s.id;
        m.frame = frame_;
        for (const nebula::stage::Field& f : s.fields) m.fields.emplace_back(f.var->Name(), f.value);
        if (inAdvance_ && s.self != nullptr) {
            Record(nebula::Get(s.self, var::wave).Real()).made.push_back(std::move(m));
        } else {
            run_.loose.push_back(std::move(m));
        }
    }
    void AfterFrame() {
        if (nebula::CallValue(nullptr, nullptr, fn::instance_exists, {nebula::obj_enemy_parent}).IsTrue())
            lastEnemy_ = frame_;
    }

    stagetest::StageOptions options_;
    std::unique_ptr<Game> game_;
    std::function<void(CInstance*, int32_t)> before_;
    Run run_;
    int32_t frame_ = 0;
    int32_t lastEnemy_ = -1;
    int32_t advances_ = 0;
    bool inAdvance_ = false;
};

}  // namespace hardcoretest
