// The voice pool: ids, reuse, stealing by priority, soft and hard stops,
// pitch clamping, track positions and the play results for missing sounds.
#include <limits>

#include "SoundFixture.h"

using namespace soundtest;
using assetwriter::AssetWriter;

namespace {

// Sound 0: two seconds of tone; 1: a streamed sound (kind 100) whose file is
// missing; a hole at 2.
AssetWriter Pool() {
    AssetWriter w = OneSound("tone440.wav");
    w.AddSound({.name = "snd_music", .kind = 100, .extension = ".mp3", .fileName = "missing.ogg"});
    w.AddEmptySoundSlot();
    return w;
}

}  // namespace

TEST_F(AudioTest, VoiceIdsCountUpFrom400001) {
    ASSERT_TRUE(Boot(Pool()));
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), 400001);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), 400002);
    const auto plays = AudioFake_Plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_TRUE(plays[0].relative);
    EXPECT_NE(plays[0].source, plays[1].source);
}

TEST_F(AudioTest, PlaysOfNothingAnswerMinusOneNotSoundZero) {
    ASSERT_TRUE(Boot(Pool()));
    struct Case {
        const char* name;
        int32_t result;
    } cases[] = {
        {"simple, hole", Audio_PlaySimpleSound(2, 1, 0)},
        {"simple, out of range", Audio_PlaySimpleSound(57, 1, 0)},
        {"at, hole", Audio_PlaySoundAt(2, 0, 0, 0, 100, 1000, 1, 0, 1)},
        {"emitter, hole", Audio_PlaySound(Audio_CreateEmitter(), 2, 0, 1)},
        {"emitter, no emitter", Audio_PlaySound(40, 0, 0, 1)},
        // A start that fails (no Ogg file) hands out no id and keeps the voice free.
        {"streamed file missing", Audio_PlaySimpleSound(1, 1, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, -1) << c.name;
    EXPECT_NE(g_AudioLog.find("Error: no sound exists for soundid 2\n"), std::string::npos);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), 400001);
    EXPECT_EQ(Audio_VoiceCount(), 1) << "the failed start's voice was reused";
}

TEST_F(AudioTest, AFullPoolStealsOnlyForAHigherPriority) {
    ASSERT_TRUE(Boot(Pool()));
    for (int i = 0; i < 128; ++i) ASSERT_EQ(Audio_PlaySimpleSound(0, 5, 1), 400001 + i);
    EXPECT_EQ(Audio_VoiceCount(), 128);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 5, 0), -1);
    const int32_t id = Audio_PlaySimpleSound(0, 6, 0);
    EXPECT_EQ(id, 400129);
    EXPECT_EQ(Audio_VoiceAt(0)->instanceId, id) << "the first voice of priority 5 is taken";
    EXPECT_FALSE(Audio_IsPlaying(400001));
    EXPECT_TRUE(Audio_IsPlaying(400002));
}

TEST_F(AudioTest, ASoftStoppedVoiceIsTheFirstVictimInTheSameFrame) {
    ASSERT_TRUE(Boot(Pool()));
    for (int i = 0; i < 128; ++i) Audio_PlaySimpleSound(0, 5, 1);
    Audio_StopSound(400077);
    EXPECT_FLOAT_EQ(Audio_VoiceAt(76)->priority, -1.0e9f);
    const int32_t id = Audio_PlaySimpleSound(0, 0, 0);
    EXPECT_EQ(Audio_VoiceAt(76)->instanceId, id);
}

TEST_F(AudioTest, ASoftStopEndsTheVoiceIdAtOnceAndTheSoundAtTheNextTick) {
    ASSERT_TRUE(Boot(Pool()));
    const int32_t v = Audio_PlaySimpleSound(0, 1, 1);
    Tick();
    Audio_StopSound(v);
    EXPECT_FALSE(Audio_IsPlaying(v));
    EXPECT_TRUE(Audio_IsPlaying(0)) << "the source still plays, at gain 0";
    EXPECT_FLOAT_EQ(AudioFake_Source(Audio_SourceName(0)).gain, 0.0f);
    Tick();
    EXPECT_FALSE(Audio_IsPlaying(0));
    EXPECT_FALSE(Audio_VoiceAt(0)->active);
    EXPECT_EQ(AudioFake_Source(Audio_SourceName(0)).state, QAL_STOPPED);
}

TEST_F(AudioTest, AnEndedNonStreamedVoiceIsReusedAndStreamedRulesHold) {
    ASSERT_TRUE(Boot(Pool()));
    const int32_t a = Audio_PlaySimpleSound(0, 1, 0);
    Audio_PlaySimpleSound(0, 1, 0);
    // A source that has stopped by itself is freed and reused in place.
    qalSourceStop(Audio_SourceName(0));
    EXPECT_FALSE(Audio_IsPlaying(a));
    Audio_PlaySimpleSound(0, 1, 0);
    EXPECT_EQ(Audio_VoiceCount(), 2);
    // A streamed voice waiting for its channel is reused only by a streamed
    // sound: a non-streamed sound grows the pool instead.
    CSoundVoice* streamedVoice = Audio_VoiceAt(1);
    qalSourceStop(Audio_SourceName(1));
    streamedVoice->streamed = true;
    streamedVoice->stopRequested = true;
    Audio_PlaySimpleSound(0, 1, 0);
    EXPECT_EQ(Audio_VoiceCount(), 3);
    EXPECT_EQ(Audio_AllocVoice(1, 1), streamedVoice) << "a streamed sound takes it";
}

TEST_F(AudioTest, PitchIsClampedAndTrackStartsStayInsideTheSound) {
    ASSERT_TRUE(Boot(Pool()));
    struct Case {
        float given, expected;
    } cases[] = {{0.0f, 0.0039f}, {1000.0f, 256.0f}, {2.0f, 2.0f}, {-3.0f, 0.0039f}};
    for (const Case& c : cases) {
        Audio_SetSoundPitch(0, c.given);
        EXPECT_FLOAT_EQ(Audio_GetSoundPitch(0), c.expected) << c.given;
    }
    Audio_SetSoundPitch(0, 1.0f);
    Audio_SetTrackPosition(0, 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPosition(0), 0.5f);
    Audio_SetTrackPosition(0, 2.5f);  // past the 2 s of the sound
    EXPECT_FLOAT_EQ(Audio_GetTrackPosition(0), 0.5f);
    const int32_t v = Audio_PlaySimpleSound(0, 1, 0);
    EXPECT_NEAR(Audio_GetTrackPosition(v), 0.5f, 1e-4) << "the voice starts at trackStart";
}

TEST_F(AudioTest, NoAudioOpensNoDeviceAndEveryOperationIsEmpty) {
    Audio_SetRunSettings({.audioOff = true});
    ASSERT_TRUE(Boot(Pool()));
    EXPECT_EQ(AudioFake_InitCount(), 0);
    EXPECT_EQ(Audio_IsNewSystem(), 0);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);
    EXPECT_EQ(Audio_PlaySoundAt(0, 0, 0, 0, 1, 2, 1, 0, 1), -1);
    EXPECT_EQ(Audio_CreateEmitter(), -1);
    EXPECT_FALSE(Audio_IsPlaying(0));
    EXPECT_FALSE(Audio_Exists(0));
    EXPECT_EQ(Audio_GetType(0), -1);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), -1.0f);
    EXPECT_STREQ(Audio_GetName(0), "<undefined>");
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(0), 0.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundPitch(0), 1.0f);
    Tick(3);
    EXPECT_TRUE(AudioFake_Plays().empty());
}

TEST_F(AudioTest, WithoutADeviceStartUpSaysSoAndRunsWithAudioOff) {
    AudioFake_SetDeviceAvailable(false);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Boot(Pool()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("No audio output device could be opened"), std::string::npos) << err;
    EXPECT_TRUE(Audio_IsOff());
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);
    Audio_Shutdown();
    AudioFake_SetDeviceAvailable(true);
    ASSERT_TRUE(Boot(Pool()));
    EXPECT_FALSE(Audio_IsOff()) << "a later start-up with a device plays again";
}

TEST_F(AudioTest, APlayOnAReusedVoiceResetsWhatItsFormSets) {
    ASSERT_TRUE(Boot(Pool()));
    const int32_t e = Audio_CreateEmitter();
    Audio_SetEmitterListenerMask(e, 4);
    Audio_SetEmitterPitch(e, 1.5f);
    Audio_SetListenerMask(3);
    struct Form {
        const char* name;
        int32_t (*play)(int32_t emitter);
        int32_t mask;       // the listener mask the new sound reports
        float sourcePitch;  // record pitch (x the emitter's)
    } forms[] = {
        {"simple", [](int32_t) { return Audio_PlaySimpleSound(0, 1, 0); }, 3, 1.0f},
        {"at a position", [](int32_t) { return Audio_PlaySoundAt(0, 5, 0, 0, 100, 1000, 1, 0, 1); }, 3, 1.0f},
        {"on an emitter", [](int32_t em) { return Audio_PlaySound(em, 0, 0, 1); }, 4, 1.5f},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        // The earlier sound leaves its own pitch, mask and gain on voice 0.
        const int32_t old = Audio_PlaySimpleSound(0, 1, 1);
        ASSERT_EQ(Audio_FindVoice(old), Audio_VoiceAt(0));
        Audio_SetSoundPitch(old, 2.0f);
        Audio_SetSoundListenerMask(old, 6);
        Audio_SetSoundGain(old, 0.25f, 0);
        Audio_StopSound(old);
        Tick();
        ASSERT_FALSE(Audio_VoiceAt(0)->active);

        const int32_t id = f.play(e);
        ASSERT_EQ(Audio_FindVoice(id), Audio_VoiceAt(0)) << "the same voice";
        EXPECT_FLOAT_EQ(Audio_GetSoundPitch(id), 1.0f);
        EXPECT_FLOAT_EQ(AudioFake_Source(Audio_SourceName(0)).pitch, f.sourcePitch);
        EXPECT_EQ(Audio_GetSoundListenerMask(id), f.mask);
        EXPECT_FLOAT_EQ(Audio_GetSoundGain(id), 1.0f);
        Audio_StopSound(id);
        Tick(2);
    }
}

namespace {

// The choice of Audio_AllocVoice for a full pool, read off every voice's
// fields in list order: the first voice the reuse rules give, else the
// lowest priority strictly below the new sound's (a streamed voice only for
// a streaming sound), the earliest of equals.
CSoundVoice* ExpectedChoice(bool streaming, float priority, bool* reused) {
    *reused = true;
    const int32_t n = Audio_VoiceCount();
    for (int32_t i = 0; i < n; ++i) {
        CSoundVoice* v = Audio_VoiceAt(i);
        if (!v->active) return v;
        if (!v->streamed) {
            if (v->sourceState == QAL_STOPPED || v->sourceState == QAL_INITIAL) return v;
        } else if (streaming && v->stopRequested && v->stopping == 0) {
            return v;
        }
    }
    *reused = false;
    CSoundVoice* victim = nullptr;
    float low = priority;
    for (int32_t i = 0; i < n; ++i) {
        CSoundVoice* v = Audio_VoiceAt(i);
        if ((streaming || !v->streamed) && v->priority < low) low = v->priority, victim = v;
    }
    return victim;
}

}  // namespace

// Voice states set straight on the voices, as any code may set them, between
// choices: the choice follows them every time, for sounds that stream and
// sounds that do not, with ties, signed zeros, NaN and the soft-stop priority.
TEST_F(AudioTest, AFullPoolChoosesByTheVoicesStatesWhereverTheyWereSet) {
    ASSERT_TRUE(Boot(Pool()));
    for (int i = 0; i < 128; ++i) ASSERT_GT(Audio_PlaySimpleSound(0, 5, 1), 0);
    ASSERT_EQ(Audio_VoiceCount(), 128);
    const float priorities[] = {5, 5, 5, 2, 7, 0.0f, -0.0f, -1.0e9f, std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity()};
    const int32_t states[] = {QAL_PLAYING, QAL_PLAYING, QAL_PAUSED, QAL_STOPPED, QAL_INITIAL};
    uint32_t seed = 7;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    int32_t reused = 0, stolen = 0, none = 0;
    for (int round = 0; round < 3000; ++round) {
        // Mostly busy voices, so that most choices steal.
        for (int32_t i = 0; i < 128; ++i) {
            CSoundVoice* v = Audio_VoiceAt(i);
            const bool rare = next(400) == 0;
            v->active = !rare || next(2) == 0;
            v->streamed = next(8) == 0;
            v->stopRequested = v->streamed && next(3) == 0;
            v->stopping = int32_t(next(4) == 0);
            v->sourceState = rare ? states[next(5)] : states[next(3)];
            v->priority = priorities[next(10)];
        }
        const bool streaming = next(2) == 0;
        const float priority = priorities[next(10)];
        bool reuse = false;
        CSoundVoice* const expected = ExpectedChoice(streaming, priority, &reuse);
        ASSERT_EQ(Audio_AllocVoice(streaming ? 1 : 0, priority), expected)
            << "round " << round << (streaming ? ", streaming" : "") << ", priority " << priority;
        if (expected == nullptr)
            ++none;
        else
            ++(reuse ? reused : stolen);
    }
    EXPECT_GT(none, 100);
    EXPECT_GT(stolen, 100);
    EXPECT_GT(reused, 100);
}
