// Nebula Raid booted as quillrun boots it (NebulaTest.h): its golden run under recorded input, its
// name/function table against the manifests, the events of its block against the table, and the stubs of
// the scripts not written yet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "NebulaTest.h"
#include "game/NebulaLink.h"
#include "support/SourceTree.h"
#include "support/StateHash.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The recorded input of the golden run, as write_playback.py makes it.
std::string Playback(int steps) {
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_nebula_playback.rec";
    const std::string cmd = support::Python() + " " + support::SourceDir() + "/tests/game/write_playback.py " + path +
                            " " + std::to_string(steps);
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
}

struct Played {
    uint64_t hash = 0;
    int32_t frames = 0;
    int32_t room = -1;
};

// A boot of its own each time (a fresh save area, the store absent, randomize seeded from the fake clock).
Played PlayBack(const std::string& recording, int32_t frames) {
    nebulatest::Game game(nebulatest::Store::kAbsent);
    game.SeedFromTheFakeClock();
    Played r;
    if (!game.Start({"quillrun", "-playback", recording})) {
        ADD_FAILURE() << miniworld::g_Log;
        return r;
    }
    r.frames = game.Frames(frames);
    r.hash = miniworld::StateHash();
    r.room = Room_CurrentIndex();
    return r;
}

// The golden run: the game after 300 frames of the recorded input. A change in what the game or the engine
// does with it changes this value, and the commit that changes it says why. To update: run this test and
// take the value the failure prints.
constexpr uint64_t kGoldenHash = 0xebd8ef52b79b6ae1;

TEST(NebulaWorld, GoldenRunUnderRecordedInputIsTheSameWhenBootedTwice) {
    const std::string recording = Playback(300);
    const Played first = PlayBack(recording, 300);
    const Played second = PlayBack(recording, 300);
    EXPECT_EQ(first.frames, 300);
    EXPECT_EQ(first.room, 1);  // rm_splash_screen: the store wait gave up at step 300
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.hash, kGoldenHash) << "state hash after 300 frames: 0x" << std::hex << first.hash;
}

// Every entry of the name/function table is a function that a manifest names: a script's code= or an
// event's code=.
TEST(NebulaWorld, EveryTableFunctionIsNamedInAManifest) {
    std::string manifests;
    for (const char* m : {"scripts", "objects"})
        manifests += ReadText(support::SourceDir() + "/src/game/assets/" + m + ".txt");
    ASSERT_FALSE(manifests.empty());
    ASSERT_GT(kNebulaFunctionCount, 0);
    for (int32_t i = 0; i < kNebulaFunctionCount; ++i) {
        const std::string name = kNebulaFunctions[i].name;
        EXPECT_NE(manifests.find("code=" + name + "\n"), std::string::npos) << name;
        EXPECT_NE(kNebulaFunctions[i].function, nullptr) << name;
    }
}

// Every event of the loaded block runs a function, and it is the function of that object and event.
TEST(NebulaWorld, EveryEventInTheBlockHasItsFunction) {
    nebulatest::Game game;
    ASSERT_TRUE(game.Start()) << miniworld::g_Log;
    static const char* const kTypes[] = {"Create", "Destroy", "Alarm", "Step",     "Collision",  "Keyboard",
                                         "Mouse",  "Other",   "Draw",  "KeyPress", "KeyRelease", "Trigger"};
    int events = 0;
    for (int32_t i = 0; i < Object_Count(); ++i) {
        const CObject* o = Object_Get(i);
        if (o == nullptr) continue;
        for (int32_t t = 0; t < OBJECT_EVENT_TYPES; ++t) {
            for (int32_t s = 0; s < o->m_events[t].count; ++s) {
                const CEvent* e = o->m_events[t].entries[s];
                if (e == nullptr) continue;
                ++events;
                const std::string want =
                    std::string("qsl_Object_") + o->GetName() + "_" + kTypes[t] + "_" + std::to_string(s);
                ASSERT_NE(e->m_pEntry, nullptr) << want;
                EXPECT_EQ(std::string(e->m_pEntry->name), want);
            }
        }
    }
    EXPECT_GE(events, 1);  // obj_init's Draw at least
}

// A script whose function is not written yet names itself once on the debug console and gives undefined.
TEST(NebulaWorld, AScriptNotBuiltYetSaysSoOnceAndGivesUndefined) {
    nebulatest::Game game;
    ASSERT_TRUE(game.Start()) << miniworld::g_Log;
    const int32_t index = Script_Find("scr_coop_mode");
    ASSERT_GE(index, 0);
    for (int n = 0; n < 2; ++n) {
        RValue result;
        result.kind = KIND_REAL;
        ASSERT_TRUE(Script_Execute(index, nullptr, nullptr, 0, &result, nullptr));
        EXPECT_EQ(result.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    }
    const std::string line = "scr_coop_mode is not built yet\n";
    const size_t first = miniworld::g_Log.find(line);
    EXPECT_NE(first, std::string::npos) << miniworld::g_Log;
    EXPECT_EQ(miniworld::g_Log.find(line, first + 1), std::string::npos);
}

}  // namespace
