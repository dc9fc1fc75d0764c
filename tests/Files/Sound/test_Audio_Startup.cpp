// Audio start-up, tick and shutdown over the program's real start-up and
// frame loop, on the test back end.
#include "Files/Run/RunFixture.h"
#include "SoundFixture.h"

using namespace runtest;
using assetwriter::AssetWriter;

namespace {

// The smallest game that reaches the frame loop: one sound, one object and one room holding an
// instance. The room speed matters to the fade tests, which count in its ticks.
AssetWriter Game(int32_t speed = 60) {
    AssetWriter w = soundtest::OneSound("tone440.wav");
    w.options().flags |= assetwriter::optionflag::kNewAudio;
    w.AddObject({.name = "obj_a"});
    w.AddRoom({.name = "rm_a", .speed = speed, .instances = {{.object = 0}}});
    return w;
}

class AudioStartupTest : public RunTest {
  protected:
    // The fake back end and the run settings are process-wide, so both are put back before each
    // test; otherwise counts of opens and live sources would carry over.
    void SetUp() override {
        RunTest::SetUp();
        AudioFake_Reset();
        Audio_SetRunSettings({});
    }
    void TearDown() override {
        RunTest::TearDown();
        // Undoes the audioOff that a test may have set, so that the next start-up opens a device
        // again.
        Audio_SetRunSettings({});
        Audio_SetDebugOutput(nullptr);
    }
    // The real start-up, then the block's sounds through the loaders the
    // chunk dispatcher calls.
    void Boot(const AssetWriter& w) {
        Start(w);
        // Static, so that the address passed to the chunk loaders stays valid after Boot returns;
        // a second Boot overwrites it.
        static AssetBlock block;
        block = Runner_Block();
        // Loads only when Start left no sounds, so that the same chunks are not loaded twice. A
        // failed ASSERT here ends Boot, not the calling test.
        if (Audio_GetSoundCount() == 0) {
            ASSERT_TRUE(SOND_Load(soundtest::FindChunk(block, "SOND")));
            ASSERT_TRUE(AUDO_Load(soundtest::FindChunk(block, "AUDO")));
            Audio_Prepare();
        }
    }
};

}  // namespace

TEST_F(AudioStartupTest, StartUpMakes128SourcesAndShutdownDeletesThem) {
    Boot(Game());
    EXPECT_EQ(Audio_IsNewSystem(), 1);
    EXPECT_EQ(Audio_SourceCount(), 128);
    EXPECT_EQ(AudioFake_LiveSources(), 128);
    EXPECT_EQ(AudioFake_InitCount(), 1);
    Stop();
    EXPECT_EQ(Audio_SourceCount(), 0);
    EXPECT_EQ(AudioFake_ExitCount(), 1);
    EXPECT_EQ(Audio_IsNewSystem(), 0);
}

// The pool never goes below two sources, so a request for 1 gives 2, and a later request for 2 is
// no change. A real change of size ends the playing voices, so ids handed out before it stop
// answering.
TEST_F(AudioStartupTest, ChannelCountRebuildsThePoolAndEndsOldVoices) {
    Boot(Game());
    const int32_t v = Audio_PlaySimpleSound(0, 1, 1);
    ASSERT_TRUE(Audio_IsPlaying(v));
    Audio_SetChannelCount(1);
    EXPECT_EQ(Audio_SourceCount(), 2);
    EXPECT_EQ(AudioFake_LiveSources(), 2);
    EXPECT_FALSE(Audio_IsPlaying(v));
    EXPECT_FALSE(Audio_IsPlaying(0));
    const uint32_t first = Audio_SourceName(0);
    AudioFake_SetTrace(true);
    Audio_SetChannelCount(2);
    EXPECT_EQ(Audio_SourceName(0), first) << "the same count does nothing";
    EXPECT_EQ(AudioFake_Trace(), "");
    AudioFake_SetTrace(false);
    // The small pool steals: two voices, then a third at a higher priority.
    Audio_PlaySimpleSound(0, 1, 1);
    Audio_PlaySimpleSound(0, 1, 1);
    // Both sources are held by looping sounds of priority 1. An equal priority may not steal, so
    // this play gives -1, while priority 2 on the next line takes a voice.
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 1), -1);
    EXPECT_GT(Audio_PlaySimpleSound(0, 2, 1), 0);
}

TEST_F(AudioStartupTest, AChannelCountPastTheDevicesIsCappedAndAFailedRebuildKeepsAWorkingPool) {
    Boot(Game());
    Audio_SetDebugOutput([](const char* text) { g_Log += text; });
    const std::string cap = "Audio channel count 2000 is more than the 1024 sources the device gives: using 1024\n";
    Audio_SetChannelCount(2000);
    EXPECT_EQ(Audio_SourceCount(), kAudioMonoSources);
    EXPECT_EQ(AudioFake_LiveSources(), kAudioMonoSources);
    EXPECT_EQ(Count(g_Log, cap), 1u) << g_Log;
    // Also capped to 1024, the size the pool already has, and the message is not repeated.
    Audio_SetChannelCount(3000);
    EXPECT_EQ(Count(g_Log, "sources the device gives"), 1u) << "the cap is logged once\n" << g_Log;
    const int32_t v = Audio_PlaySimpleSound(0, 1, 1);
    EXPECT_TRUE(Audio_IsPlaying(v));
    // Sets the size that the failed rebuild below has to return to.
    Audio_SetChannelCount(128);

    // Other sources held elsewhere leave the device too few for a full pool:
    // the rebuild fails and the pool it had is made again.
    uint32_t held[8];
    // With 8 of the 1024 sources taken, 1016 remain, so a pool of 1024 cannot be made while one of
    // 128 still can.
    qalGenSources(8, held);
    ASSERT_EQ(qalGetError(), QAL_NO_ERROR);
    g_Log.clear();
    Audio_SetChannelCount(1024);
    EXPECT_NE(g_Log.find("Error creating audio sources"), std::string::npos) << g_Log;
    EXPECT_EQ(Audio_SourceCount(), 128);
    for (int32_t i = 0; i < Audio_SourceCount(); ++i) ASSERT_TRUE(qalIsSource(Audio_SourceName(i))) << i;
    const int32_t w = Audio_PlaySimpleSound(0, 1, 1);
    EXPECT_TRUE(Audio_IsPlaying(w));
    // Follows the voice to its source on the device, since a voice marked as playing would not
    // prove that the remade sources work.
    EXPECT_EQ(AudioFake_Source(Audio_SourceName(Audio_FindVoice(w)->sourceIndex)).state, QAL_PLAYING);
    qalDeleteSources(8, held);
}

TEST_F(AudioStartupTest, TheTickRunsItsStepsInOrder) {
    Boot(Game());
    const int32_t e = Audio_CreateEmitter();
    Audio_PlaySound(e, 0, 1, 1);
    // This frame runs before tracing starts, so the trace holds one ordinary frame and not the
    // calls made by the play itself.
    Run_TestRunFrames(1);
    AudioFake_SetTrace(true);
    Run_TestRunFrames(1);
    const std::string trace = AudioFake_Trace();
    AudioFake_SetTrace(false);
    // hardware check, listener, "Tick Start", voice gains, emitter pass, "Tick End"
    const char* steps[] = {"GetError", "Listener3f POSITION", "Listener3f VELOCITY", "Listenerfv ORIENTATION",
                           "GetError", "Sourcef 1 GAIN",      "Source3f 1 POSITION", "Source3f 1 VELOCITY",
                           "GetError"};
    // Each search begins just after the previous match, so the repeated GetError entries must be
    // separate calls. Other calls may stand between the steps.
    size_t at = 0;
    for (const char* s : steps) {
        const size_t found = trace.find(s, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << s << "\n" << trace;
        at = found + 1;
    }
}

TEST_F(AudioStartupTest, FadesRunInTicksOfTheRoomSpeed) {
    Boot(Game(60));
    // The results fit a tick cut to whole milliseconds: 1000 / 60 gives 16, and 1000 / 16 gives
    // 62, not 60. A fade of 10 ms is shorter than a tick and still takes one step.
    EXPECT_EQ(Audio_FadeSteps(1000), 62);
    EXPECT_EQ(Audio_FadeSteps(10), 1);
    const int32_t v = Audio_PlaySimpleSound(0, 1, 1);
    Audio_SetSoundGain(v, 0.0f, 1000);
    const CSoundVoice* voice = Audio_FindVoice(v);
    ASSERT_NE(voice, nullptr);
    int ticks = 0;
    // The limit of 100 keeps a fade that never ends from hanging the test; the count check below
    // then fails.
    while (voice->gainStepsLeft > 0 && ticks < 100) {
        Run_TestRunFrames(1);
        ++ticks;
    }
    EXPECT_EQ(ticks, 62);
    EXPECT_NEAR(Audio_GetSoundGain(v), 0.0f, 1e-5);
    // The same call with a sound's index in place of a voice id fades the gain of the asset, here
    // in a single step.
    Audio_SetSoundGain(0, 0.5f, 10);
    Run_TestRunFrames(1);
    EXPECT_FLOAT_EQ(Audio_GetAssetGain(0), 0.5f);
}

TEST_F(AudioStartupTest, AFadeAtARoomSpeedOfZeroCountsAsThirty) {
    Boot(Game(60));
    // Set on the live room after start-up. A speed of zero or less cannot give a tick length, so
    // 30 is used: 1000 / 30 is 33 ms, and 1000 / 33 is 30 steps.
    Room_Current()->m_speed = 0;
    EXPECT_EQ(Audio_FadeSteps(1000), 30);
    Room_Current()->m_speed = -5;
    EXPECT_EQ(Audio_FadeSteps(1000), 30);
}

// Records ids and every play the fake saw, with source, buffer, gain, pitch, position and tick,
// then compares the two runs as text. State left over from the first run, such as a voice id
// counter that is not reset, would make them differ.
TEST_F(AudioStartupTest, TwoBootsInOneProcessPlayTheSame) {
    std::vector<std::string> logs;
    for (int run = 0; run < 2; ++run) {
        AudioFake_Reset();
        Boot(Game());
        const int32_t e = Audio_CreateEmitter();
        Audio_SetEmitterPosition(e, 3, 4, 5);
        const int32_t a = Audio_PlaySimpleSound(0, 1, 0);
        Run_TestRunFrames(2);
        const int32_t b = Audio_PlaySound(e, 0, 0, 1);
        Run_TestRunFrames(2);
        std::string log = std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(e) + "\n";
        for (const AudioFakePlay& p : AudioFake_Plays()) {
            char line[200];
            std::snprintf(line, sizeof line, "%u %u %g %g %g %g %g %d %lld\n", p.source, p.buffer, p.gain, p.pitch, p.x,
                          p.y, p.z, p.relative, static_cast<long long>(p.tick));
            log += line;
        }
        logs.push_back(log);
        Stop();
    }
    EXPECT_EQ(logs[0], logs[1]);
    // Pins the actual values too: voice ids begin at 400001 and the first emitter is 0.
    EXPECT_NE(logs[0].find("400001 400002 0"), std::string::npos) << logs[0];
}

TEST_F(AudioStartupTest, NoAudioOpensNoDevice) {
    // Must come before Boot, since start-up is where the device would be opened. The sounds still
    // load and frames still run, but no source is made.
    Audio_SetRunSettings({.audioOff = true});
    Boot(Game());
    EXPECT_EQ(AudioFake_InitCount(), 0);
    EXPECT_EQ(Audio_IsNewSystem(), 0);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);
    Run_TestRunFrames(3);
    EXPECT_EQ(AudioFake_LiveSources(), 0);
}
