// The legacy sound system over the program's real start-up and frame loop, on
// the test back end: a game with the new-audio switch clear fills the legacy
// table through the chunk dispatcher, preloads it after the audio start-up,
// and fades in ticks of the current room's speed.
#include "Files/Run/RunFixture.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "SoundFixture.h"

using namespace runtest;
using assetwriter::AssetWriter;

namespace {

AssetWriter Game(int32_t speed) {
    AssetWriter w;
    w.AddAudio({soundtest::Fixtures::Get().Bytes("tone440.wav")});
    w.AddSound({.name = "snd_tone", .kind = 0, .fileName = "tone440.wav", .group = 1, .audioIndex = 0});
    w.AddObject({.name = "obj_a"});
    w.AddRoom({.name = "rm_a", .speed = speed, .instances = {{.object = 0}}});
    return w;
}

class LegacyRunTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        AudioFake_Reset();
        Audio_SetRunSettings({});
    }
    void TearDown() override {
        RunTest::TearDown();
        Audio_SetRunSettings({});
        Audio_SetDebugOutput(nullptr);
    }
    static HardwareSound* Tone() {
        const CSound* s = Sound_Get(0);
        const SoundHandleEntry* e = s != nullptr ? Sound_Handle(s->handle) : nullptr;
        return e != nullptr ? e->hardware : nullptr;
    }
};

TEST_F(LegacyRunTest, StartUpLoadsAndPreloadsTheLegacyTable) {
    Start(Game(60));
    ASSERT_EQ(Sound_Count(), 1) << g_Log;
    EXPECT_EQ(Audio_GetSoundCount(), 0);
    ASSERT_NE(Tone(), nullptr) << g_Log;
    Sound_Play(Sound_Get(0)->fileName, Sound_Get(0)->handle, false);
    ASSERT_EQ(AudioFake_Plays().size(), 1u);
    EXPECT_EQ(AudioFake_Plays()[0].source, Tone()->sources[0]);
}

TEST_F(LegacyRunTest, FadeStepsFollowTheRoomSpeedAndAZeroSpeedCountsAsThirty) {
    Start(Game(60));
    ASSERT_NE(Tone(), nullptr) << g_Log;
    struct Case {
        int32_t speed, steps;
    } cases[] = {{60, 62}, {30, 30}, {0, 30}, {-5, 30}, {2000, 1000}};
    for (const Case& c : cases) {
        Room_Current()->m_speed = c.speed;
        Sound_SetVolume(Sound_Get(0)->handle, 0.0, 1000);
        EXPECT_EQ(Tone()->gainStepsLeft, c.steps) << "speed " << c.speed;
    }
}

}  // namespace
