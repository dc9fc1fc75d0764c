// Emitters, the listener and the distance models.
#include "SoundFixture.h"

using namespace soundtest;

// Freeing a slot and creating again hands back the same slot, here 1 ahead of the untouched 3, and
// neither step resets the stored position.
TEST_F(AudioTest, EmittersAreReusedWithTheirSettingsAndGrowByEight) {
    ASSERT_TRUE(Boot(OneSound("tone440.wav")));
    EXPECT_EQ(Audio_CreateEmitter(), 0);
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_EQ(Audio_CreateEmitter(), 2);
    Audio_SetEmitterPosition(1, 5, 6, 7);
    Audio_FreeEmitter(1);
    EXPECT_FALSE(Audio_EmitterExists(1));
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    float p[3];
    Audio_GetEmitterPosition(1, p);
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(p[2], 7);
    EXPECT_EQ(Audio_EmitterSlotCount(), 8);
    // Emitters 3 to 7 fill the first eight slots; the next, 8, finds none free, so the table grows
    // by another eight to 16.
    for (int i = 3; i < 9; ++i) EXPECT_EQ(Audio_CreateEmitter(), i);
    EXPECT_EQ(Audio_EmitterSlotCount(), 16);
    // Slot 12 lies inside the grown table but was not created, so it reads gain 0 and pitch 1.
    // Slot 8 was created and has gain 1.
    EXPECT_FLOAT_EQ(Audio_GetEmitterGain(12), 0.0f);
    EXPECT_FLOAT_EQ(Audio_GetEmitterPitch(12), 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetEmitterGain(8), 1.0f);
}

TEST_F(AudioTest, AMoveReachesTheSourceAtTheNextTickFalloffAndPitchAtOnce) {
    ASSERT_TRUE(Boot(OneSound("tone440.wav", 0.5f)));
    const int32_t e = Audio_CreateEmitter();
    Audio_SetEmitterPosition(e, 10, 0, 0);
    const int32_t v = Audio_PlaySound(e, 0, 1, 1);
    ASSERT_GE(v, kFirstVoiceInstanceId);
    const uint32_t source = Audio_SourceName(Audio_FindVoice(v)->sourceIndex);
    // This is a copy of the source's state, so it has to be fetched again after a change.
    AudioFakeSource s = AudioFake_Source(source);
    EXPECT_FALSE(s.relative);
    EXPECT_EQ(s.position[0], 10);
    EXPECT_FLOAT_EQ(s.gain, 0.5f);
    Audio_SetEmitterPosition(e, 20, 30, 40);
    EXPECT_EQ(AudioFake_Source(source).position[0], 10) << "not before the tick";
    Tick();
    s = AudioFake_Source(source);
    EXPECT_EQ(s.position[0], 20);
    EXPECT_EQ(s.position[2], 40);
    Audio_SetEmitterFalloff(e, 50, 500, 2);
    Audio_SetEmitterPitch(e, 1.5f);
    s = AudioFake_Source(source);
    EXPECT_EQ(s.referenceDistance, 50);
    EXPECT_EQ(s.maxDistance, 500);
    EXPECT_EQ(s.rolloff, 2);
    EXPECT_FLOAT_EQ(s.pitch, 1.5f);
    Audio_SetEmitterGain(e, 0.5f);
    Tick();
    // 1 for the voice x 0.5 for the sound x 0.5 for the emitter gives 0.25.
    EXPECT_FLOAT_EQ(AudioFake_Source(source).gain, 0.25f) << "voice x sound x emitter";
    // A voice whose source ended is released by the emitter pass.
    qalSourceStop(source);
    Tick();
    EXPECT_FALSE(Audio_VoiceAt(0)->active);
    EXPECT_EQ(Audio_VoiceAt(0)->emitter, nullptr);
}

TEST_F(AudioTest, FalloffModelsMapToTheLibrarysModels) {
    ASSERT_TRUE(Boot(OneSound("tone440.wav")));
    EXPECT_EQ(AudioFake_DistanceModel(), QAL_INVERSE_DISTANCE) << "set by start-up";
    const int32_t expected[] = {QAL_NONE,
                                QAL_INVERSE_DISTANCE,
                                QAL_INVERSE_DISTANCE_CLAMPED,
                                QAL_LINEAR_DISTANCE,
                                QAL_LINEAR_DISTANCE_CLAMPED,
                                QAL_EXPONENT_DISTANCE,
                                QAL_EXPONENT_DISTANCE_CLAMPED};
    // The model number is the position in the table above, from 0 for no falloff to 6.
    for (int32_t m = 0; m < 7; ++m) {
        Audio_SetFalloffModel(m);
        EXPECT_EQ(AudioFake_DistanceModel(), expected[m]) << m;
    }
    // 7 is the first number past the table: the model set last stays in force and a line is
    // logged.
    Audio_SetFalloffModel(7);
    EXPECT_EQ(AudioFake_DistanceModel(), QAL_EXPONENT_DISTANCE_CLAMPED);
    EXPECT_NE(g_AudioLog.find("Attempting to set audio falloff to unknown model\n"), std::string::npos);
}

TEST_F(AudioTest, OneListenerNamedDefault) {
    ASSERT_TRUE(Boot(OneSound("tone440.wav")));
    EXPECT_EQ(Audio_GetListenerInfo(1), -1);
    EXPECT_EQ(Audio_GetListenerData(1), -1);
    EXPECT_EQ(Audio_GetListenerCount(), 1);
    // Static, so that the lambda can fill it without a capture.
    static std::string seen;
    Audio_SetMapMaker([](int32_t count, const AudioMapEntry* entries) {
        seen.clear();
        for (int32_t i = 0; i < count; ++i)
            seen += std::string(entries[i].key) + "=" +
                    (entries[i].text ? entries[i].text : std::to_string(int(entries[i].real))) + ";";
        // The map maker's result is what Audio_GetListenerInfo returns, hence the 7 expected
        // below.
        return 7;
    });
    EXPECT_EQ(Audio_GetListenerInfo(0), 7);
    EXPECT_EQ(seen, "name=default;mask=1;index=0;");
    Audio_SetMapMaker(nullptr);
    // A negative gain is raised to 0, both in the stored value and in the one handed to the
    // library.
    Audio_SetMasterGain(0, -2.0f);
    EXPECT_FLOAT_EQ(Audio_GetMasterGain(0), 0.0f);
    EXPECT_FLOAT_EQ(AudioFake_ListenerGain(), 0.0f);
    Audio_SetMasterGain(0, 0.7f);
    EXPECT_FLOAT_EQ(AudioFake_ListenerGain(), 0.7f);
    // Listener 3 does not exist and answers 0, although the real listener is at 0.7 by now.
    EXPECT_FLOAT_EQ(Audio_GetMasterGain(3), 0.0f);
}
