// Real music: the music player on the Music layer's audio back end and the
// OpenAL back end, with the library's wave writer as the output device
// (ALSOFT_DRIVERS=wave and an ALSOFT_CONF naming the output file, both set by
// the test's CTest entry). An Ogg Vorbis tone saved as "music.mp3" plays at
// volume 1000 and then 500, and a WAV tone under an .mp3 name at 1000; after
// the device closes, measure_wave.py (numpy) measures the three. An MP3 file
// made by lame is refused, and there is no CD drive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/Audio/Audio.h"
#include "Platform/Music/Music.h"
#include "support/RunProgram.h"

namespace {

constexpr double kToneSeconds = 0.3;
constexpr double kGapSeconds = 0.2;

std::string g_Console;
void Capture(const char* text) { g_Console += text; }

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

double CallReal(const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    BuiltinProc fn = nullptr;
    Code_Function_Get(id, nullptr, &fn, nullptr, nullptr);
    RValue result;
    result.kind = KIND_REAL;
    result.val = -1;
    if (fn != nullptr) fn(result, nullptr, nullptr, 0, nullptr);
    return result.val;
}

TEST(RealMusicTest, OggPlaysAtItsVolumeMp3IsRefusedAndThereIsNoCd) {
    const std::string out = Env("QUILL_WAVE_OUT"), python = Env("QUILL_PYTHON");
    const std::string source = Env("QUILL_TEST_SOURCE_DIR");
    ASSERT_FALSE(out.empty() || python.empty() || source.empty()) << "run through ctest";
    ASSERT_EQ(Env("ALSOFT_DRIVERS"), "wave");
    std::remove(out.c_str());
    Console_SetDebugSink(Capture);

    char pattern[] = "/tmp/quill-realmusic-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string wav = dir + "/tone.wav", ogg = dir + "/tone.ogg", music = dir + "/music.mp3";
    const std::string mp3 = dir + "/real.mp3", wavMusic = dir + "/wave.mp3";
    RunResult r = RunProgram("sox", "-n -r 44100 -c 1 -b 16 " + wav + " synth " +
                                                 std::to_string(kToneSeconds) + " sine 440 vol 0.5");
    ASSERT_EQ(r.code, 0) << r.out;
    r = RunProgram("oggenc", "-Q -q 6 -o " + ogg + " " + wav);
    ASSERT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(std::rename(ogg.c_str(), music.c_str()), 0);
    r = RunProgram("cp", wav + " " + wavMusic);
    ASSERT_EQ(r.code, 0) << r.out;

    ASSERT_TRUE(qalutInit()) << "the wave writer did not open";
    SoundPlatform_Init();
    Code_Function_Free();
    Function_Sound_RegisterMusic();
    Wait(kGapSeconds);

    // 0: the Ogg file at volume 1000; 1: at 500; 2: the WAV file at 1000.
    const std::pair<std::string, float> plays[] = {{music, 1.0f}, {music, 0.5f}, {wavMusic, 1.0f}};
    for (const auto& [file, volume] : plays) {
        MP3_Play(file.c_str(), false, volume);
        EXPECT_TRUE(MP3_IsPlaying());
        // The writer mixes in real time; a loaded machine may lag behind.
        Wait(kToneSeconds);
        for (int i = 0; i < 100 && MP3_IsActive(); ++i) Wait(0.05);
        EXPECT_FALSE(MP3_IsActive()) << "the track ended";
        Wait(kGapSeconds);
        MP3_Stop();
        EXPECT_EQ(MP3_AliasNumber(), 0);
    }
    EXPECT_EQ(g_Console, "");

    // An MP3 file: refused at the open, and each later step finds no device.
    r = RunProgram("lame", "--quiet " + wav + " " + mp3);
    if (r.code == 0) {
        g_Console.clear();
        MP3_Play(mp3.c_str(), false);
        char refused[1024], unopened[1024];
        qmciGetErrorString(QMCIERR_INVALID_FILE, refused, sizeof refused);
        qmciGetErrorString(QMCIERR_INVALID_DEVICE_NAME, unopened, sizeof unopened);
        const std::string expected = "error opening mp3 file " + mp3 + " - " + refused + "\n" +
                                     "error opening set file time format for " + mp3 + " - " + unopened + "\n" +
                                     "error opening set file seek exactly for " + mp3 + " - " + unopened + "\n" +
                                     "error playing file for " + mp3 + " - " + unopened + "\n" +
                                     "error setting mp3 volume to 1(1000) - " + unopened + "\n";
        EXPECT_EQ(g_Console, expected);
        EXPECT_NE(g_Console.find("cannot be played here"), std::string::npos);
        MP3_Stop();
    } else {
        ADD_FAILURE() << "lame could not make an MP3 file: " << r.out;
    }

    EXPECT_EQ(CallReal("cd_present"), 0);
    EXPECT_EQ(CallReal("cd_number"), 0);
    char reply[256] = "x";
    EXPECT_NE(qmciSendString("open cdaudio", reply, sizeof reply), QMCI_NO_ERROR);
    EXPECT_STREQ(reply, "");

    SoundPlatform_Quit();
    Code_Function_Free();
    qalutExit();  // closes the device, which completes the file
    Console_SetDebugSink(nullptr);

    r = RunProgram(python, source + "/tests/Files/Sound/measure_wave.py " + out);
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<std::pair<double, double>> m;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        double rms = 0, hz = 0;
        std::istringstream(line) >> rms >> hz;
        m.push_back({rms, hz});
    }
    ASSERT_EQ(m.size(), 3u) << "sounds found in the recording (rms hz first frames):\n" << r.out;
    EXPECT_NEAR(m[0].second, 440.0, 440.0 * 0.01) << r.out;
    EXPECT_NEAR(m[1].second, 440.0, 440.0 * 0.01) << r.out;
    EXPECT_NEAR(m[2].second, 440.0, 440.0 * 0.01) << r.out;
    EXPECT_NEAR(m[1].first / m[0].first, 0.5, 0.5 * 0.02) << r.out;
    EXPECT_NEAR(m[2].first / m[0].first, 1.0, 0.03) << r.out;
    for (const std::string& f : {wav, music, mp3, wavMusic}) std::remove(f.c_str());
    rmdir(pattern);
}

}  // namespace
