// Real legacy sound: a game with the new-audio switch clear, started on the
// OpenAL back end with the library's wave writer as the output device (set by
// the test's CTest entry). A sox-made tone is played by sound_play at its
// stored volume, then after sound_volume(s, 0.5); measure_wave.py (numpy)
// measures both in the recording once the shutdown has closed the device.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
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

void Call(const char* name, std::vector<double> reals) {
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
    BuiltinProc fn = nullptr;
    Code_Function_Get(id, nullptr, &fn, nullptr, nullptr);
    std::vector<RValue> args;
    for (double d : reals) {
        RValue v;
        v.kind = KIND_REAL;
        v.val = d;
        args.push_back(v);
    }
    RValue result;
    fn(result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
}

class RealLegacySoundTest : public RunTest {
  protected:
    static void Wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Run_TestRunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

TEST_F(RealLegacySoundTest, SoundVolumeHalvesTheOutput) {
    const std::string out = Env("QUILL_WAVE_OUT"), python = Env("QUILL_PYTHON");
    const std::string source = Env("QUILL_TEST_SOURCE_DIR");
    ASSERT_FALSE(out.empty() || python.empty() || source.empty()) << "run through ctest";
    ASSERT_EQ(Env("ALSOFT_DRIVERS"), "wave");
    std::remove(out.c_str());

    char pattern[] = "/tmp/quill-reallegacy-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string tone = std::string(pattern) + "/tone.wav";
    // Half of full scale, so no mix reaches the writer's limiter.
    const RunResult sox = RunProgram("sox", "-n -r 44100 -c 1 -b 16 " + tone + " synth " +
                                                std::to_string(kToneSeconds) + " sine 440 vol 0.5");
    ASSERT_EQ(sox.code, 0) << sox.out;

    AssetWriter w;  // the new-audio switch clear: the legacy system
    w.AddAudio({ReadFile(tone)});
    w.AddSound({.name = "snd_tone", .kind = 0, .fileName = "tone.wav", .group = 1, .audioIndex = 0});
    w.AddObject({.name = "obj_a"});
    w.AddRoom({.name = "rm_a", .speed = 60, .instances = {{.object = 0}}});
    Start(w);
    ASSERT_EQ(Sound_Count(), 1) << g_Log;
    ASSERT_GE(Sound_Get(0)->handle, 0) << "not preloaded: " << g_Log;
    const SoundHandleEntry* e = Sound_Handle(Sound_Get(0)->handle);
    ASSERT_TRUE(e != nullptr && e->hardware != nullptr) << "the wave writer did not open: " << g_Log;
    Wait(kGapSeconds);

    Call("sound_play", {0});
    Wait(kToneSeconds + kGapSeconds);
    Call("sound_volume", {0, 0.5});
    Call("sound_play", {0});
    Wait(kToneSeconds + kGapSeconds);
    Stop();  // closes the device, which completes the file

    const RunResult r = RunProgram(python, source + "/tests/Files/Sound/measure_wave.py " + out);
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<double> rms;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        double x = 0;
        std::istringstream(line) >> x;
        rms.push_back(x);
    }
    ASSERT_EQ(rms.size(), 2u) << "sounds found in the recording (rms hz first frames):\n" << r.out;
    EXPECT_NEAR(rms[1] / rms[0], 0.5, 0.5 * 0.02) << r.out;
    std::remove(tone.c_str());
    rmdir(pattern);
}

}  // namespace
