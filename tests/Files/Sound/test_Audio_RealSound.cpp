// Real sound: the program's start-up on the OpenAL back end, with the
// library's wave writer as the output device (ALSOFT_DRIVERS=wave and an
// ALSOFT_CONF naming the output file, both set by the test's CTest entry).
// One run plays a sox-made tone at two gains, at pitch 2, and from emitters at
// two distances under two distance models; another plays it under every
// distance model at three distances. After the shutdown closes the device,
// measure_wave.py (numpy) measures each sound in the recording.
//
// The writer mixes in real time, so the run waits out each sound on the wall
// clock, with a short silence between sounds that the measuring step uses to
// tell them apart.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "Files/Run/RunFixture.h"
#include "Files/Sound/Sound_Main.h"
#include "support/RunProgram.h"

using namespace runtest;
using assetwriter::AssetWriter;

namespace {

constexpr double kToneSeconds = 0.25;
constexpr double kGapSeconds = 0.2;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

AssetChunk FindChunk(const AssetBlock& block, const char* tag) {
    for (uint32_t pos = 8; pos + 8 <= block.size;) {
        uint32_t length = 0;
        block.U32(pos + 4, &length);
        if (std::memcmp(block.base + pos, tag, 4) == 0) return AssetChunk{&block, pos + 8, length};
        pos += 8 + length;
    }
    return AssetChunk{&block, 0, 0};
}

struct Measured {
    double rms = 0, hz = 0;
};

class RealSoundTest : public RunTest {
  protected:
    // Frames of the game step while the mixer plays for the given seconds.
    static void Wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Run_TestRunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The program's start-up over a game whose one sound is a sox tone at
    // half of full scale (so no mix reaches the writer's limiter), its
    // sounds loaded; the wave file emptied first.
    void StartWithTone(const std::string& folder) {
        std::remove(Env("QUILL_WAVE_OUT").c_str());
        const std::string tone = folder + "/tone.wav";
        const RunResult sox = RunProgram(
            "sox", "-n -r 44100 -c 1 -b 16 " + tone + " synth " + std::to_string(kToneSeconds) + " sine 440 vol 0.5");
        ASSERT_EQ(sox.code, 0) << sox.out;
        AssetWriter w;
        w.options().flags |= assetwriter::optionflag::kNewAudio;
        w.AddAudio({ReadFile(tone)});
        w.AddSound({.name = "snd_tone", .fileName = "tone.wav", .audioIndex = 0});
        w.AddObject({.name = "obj_a"});
        w.AddRoom({.name = "rm_a", .speed = 60, .instances = {{.object = 0}}});
        Start(w);
        static AssetBlock block;
        block = Runner_Block();
        if (Audio_GetSoundCount() == 0) {
            ASSERT_TRUE(SOND_Load(FindChunk(block, "SOND")));
            ASSERT_TRUE(AUDO_Load(FindChunk(block, "AUDO")));
            Audio_Prepare();
        }
        ASSERT_EQ(Audio_IsNewSystem(), 1) << "the wave writer did not open: " << g_Log;
        std::remove(tone.c_str());
    }
    // Plays through one sound (its length at pitch) and the silence after it.
    static void PlayedFor(int32_t voice, double pitch = 1.0) {
        EXPECT_GE(voice, kFirstVoiceInstanceId);
        Wait(kToneSeconds / pitch + kGapSeconds);
    }
};

TEST_F(RealSoundTest, GainPitchAndDistanceReachTheOutput) {
    const std::string out = Env("QUILL_WAVE_OUT"), python = Env("QUILL_PYTHON");
    const std::string source = Env("QUILL_TEST_SOURCE_DIR");
    ASSERT_FALSE(out.empty() || python.empty() || source.empty()) << "run through ctest";
    ASSERT_EQ(Env("ALSOFT_DRIVERS"), "wave");
    char pattern[] = "/tmp/quill-realsound-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    StartWithTone(pattern);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Audio_SourceCount(), 128);
    Wait(kGapSeconds);

    // 0, 1: gain 1 and 0.5; 2: pitch 2.
    PlayedFor(Audio_PlaySimpleSound(0, 1, 0));
    Audio_SetSoundGain(0, 0.5f, 0);
    PlayedFor(Audio_PlaySimpleSound(0, 1, 0));
    Audio_SetSoundGain(0, 1.0f, 0);
    Audio_SetSoundPitch(0, 2.0f);
    PlayedFor(Audio_PlaySimpleSound(0, 1, 0), 2.0);
    Audio_SetSoundPitch(0, 1.0f);

    // 3, 4: straight ahead at 400 and 100 under the inverse model; 5, 6: the
    // same under no model.
    const int32_t e = Audio_CreateEmitter();
    ASSERT_GE(e, 0);
    Audio_SetListenerPosition(0, 0, 0, 0);
    Audio_SetListenerOrientation(0, 0, 0, 1, 0, 1, 0);
    Audio_SetEmitterFalloff(e, 100, 100000, 1);
    for (int32_t model : {1, 0}) {
        Audio_SetFalloffModel(model);
        for (float z : {400.0f, 100.0f}) {
            Audio_SetEmitterPosition(e, 0, 0, z);
            Run_TestRunFrames(1);
            PlayedFor(Audio_PlaySound(e, 0, 0, 1));
        }
    }
    Stop();  // closes the device, which completes the file

    const RunResult r = RunProgram(python, source + "/tests/Files/Sound/measure_wave.py " + out);
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<Measured> m;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        Measured x;
        std::istringstream(line) >> x.rms >> x.hz;
        m.push_back(x);
    }
    ASSERT_EQ(m.size(), 7u) << "sounds found in the recording (rms hz first frames):\n" << r.out;
    EXPECT_NEAR(m[1].rms / m[0].rms, 0.5, 0.5 * 0.02) << r.out;
    EXPECT_NEAR(m[0].hz, 440.0, 440.0 * 0.01) << r.out;
    EXPECT_NEAR(m[1].hz, 440.0, 440.0 * 0.01) << r.out;
    EXPECT_NEAR(m[2].hz, 880.0, 880.0 * 0.01) << r.out;
    EXPECT_NEAR(m[3].rms / m[4].rms, 0.25, 0.25 * 0.03) << r.out;
    EXPECT_NEAR(m[5].rms / m[6].rms, 1.0, 0.03) << r.out;
    rmdir(pattern);
}

}  // namespace

namespace {

// The gain the distance models give a source at distance d with reference
// distance r, maximum distance m and rolloff factor f. The clamped models
// hold d between r and m first; the unclamped linear one only stops at 0, as
// the library computes it.
double ModelGain(int32_t model, double d, double r, double m, double f) {
    const bool clamped = model == 2 || model == 4 || model == 6;
    if (clamped) d = std::clamp(d, r, m);
    switch (model) {
        case 1:
        case 2:
            return r / (r + f * (d - r));
        case 3:
        case 4:
            return std::max(0.0, 1.0 - f * (d - r) / (m - r));
        case 5:
        case 6:
            return std::pow(d / r, -f);
        default:
            return 1.0;
    }
}

}  // namespace

TEST_F(RealSoundTest, EveryFalloffModelAttenuatesByItsFormulaAtThreeDistances) {
    const std::string out = Env("QUILL_WAVE_OUT"), python = Env("QUILL_PYTHON");
    const std::string source = Env("QUILL_TEST_SOURCE_DIR");
    ASSERT_FALSE(out.empty() || python.empty() || source.empty()) << "run through ctest";
    char pattern[] = "/tmp/quill-falloff-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    StartWithTone(pattern);
    if (HasFatalFailure()) return;
    Wait(kGapSeconds);

    // Straight ahead of the listener; beyond the maximum distance at 700, and
    // a rolloff of 0.5 so that no model silences the sound there.
    constexpr double kReference = 100, kMaximum = 500, kRolloff = 0.5;
    const double distances[] = {150, 300, 700};
    const int32_t e = Audio_CreateEmitter();
    Audio_SetListenerPosition(0, 0, 0, 0);
    Audio_SetListenerOrientation(0, 0, 0, 1, 0, 1, 0);
    Audio_SetEmitterFalloff(e, float(kReference), float(kMaximum), float(kRolloff));
    // First the unattenuated sound from the same direction, the measure of
    // the others.
    Audio_SetFalloffModel(0);
    Audio_SetEmitterPosition(e, 0, 0, float(kReference));
    Run_TestRunFrames(1);
    PlayedFor(Audio_PlaySound(e, 0, 0, 1));
    for (int32_t model = 0; model <= 6; ++model) {
        Audio_SetFalloffModel(model);
        for (double d : distances) {
            Audio_SetEmitterPosition(e, 0, 0, float(d));
            Run_TestRunFrames(1);
            PlayedFor(Audio_PlaySound(e, 0, 0, 1));
        }
    }
    Stop();

    const RunResult r = RunProgram(python, source + "/tests/Files/Sound/measure_wave.py " + out);
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<double> rms;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) rms.push_back(std::atof(line.c_str()));
    ASSERT_EQ(rms.size(), 22u) << "sounds found in the recording (rms hz first frames):\n" << r.out;
    size_t at = 1;
    for (int32_t model = 0; model <= 6; ++model) {
        for (double d : distances) {
            const double measured = rms[at++] / rms[0];
            const double expected = ModelGain(model, d, kReference, kMaximum, kRolloff);
            std::printf("falloff model %d at %4.0f: measured %.4f, formula %.4f\n", model, d, measured, expected);
            EXPECT_NEAR(measured, expected, expected * 0.02) << "model " << model << " at " << d;
        }
    }
    rmdir(pattern);
}
