// Shared by the Ogg tests: Ogg Vorbis files made at test time (sox tones
// encoded by oggenc), an engine clock that worker threads may read, and
// waits on the streaming workers' periods.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Sound/Audio_Ogg.h"
#include "SoundFixture.h"

namespace oggtest {

using soundtest::Fixtures;
using soundtest::g_AudioLog;

// The clock the test back end plays by; atomic because the workers read it.
inline std::atomic<uint64_t> g_Clock{0};

// Tones encoded by oggenc, made once per program: name -> sox arguments.
class OggFiles {
  public:
    static OggFiles& Get() {
        static OggFiles f;
        return f;
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& Dir() const { return dir_; }
    std::vector<uint8_t> Bytes(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool ok = true;

  private:
    OggFiles() {
        char pattern[] = "/tmp/quill-ogg-XXXXXX";
        dir_ = mkdtemp(pattern) ? pattern : "/tmp";
        const std::map<std::string, std::string> tones = {
            {"mono22", "-r 22050 -c 1 -b 16 m.wav synth 1.5 sine 440 vol 0.5"},
            {"stereo22", "-r 22050 -c 2 -b 16 m.wav synth 1.2 sine 330 vol 0.5"},
            {"mono44", "-r 44100 -c 1 -b 16 m.wav synth 0.8 sine 880 vol 0.5"},
            {"stereo44", "-r 44100 -c 2 -b 16 m.wav synth 2.0 sine 550 vol 0.5"},
            {"short22", "-r 22050 -c 1 -b 16 m.wav synth 0.2 sine 600 vol 0.5"},
            {"long22", "-r 22050 -c 1 -b 16 m.wav synth 5 sine 400 vol 0.5"},
            {"ten22", "-r 22050 -c 1 -b 16 m.wav synth 10 sine 300 vol 0.3"},
            {"five22", "-r 22050 -c 1 -b 16 m.wav synth 5 sine 500 vol 0.3"},
            {"stereo5", "-r 22050 -c 2 -b 16 m.wav synth 5 sine 500 vol 0.3"},
            {"rate44", "-r 44100 -c 1 -b 16 m.wav synth 5 sine 500 vol 0.3"},
            {"three22", "-r 22050 -c 3 -b 16 m.wav synth 0.5 sine 500 vol 0.3"},
        };
        for (const auto& [name, args] : tones) {
            const std::string c = "cd " + dir_ + " && sox -n " + args + " && oggenc -Q -o " + name + ".ogg m.wav";
            RunResult r = RunProgram(c, "");
            if (r.code != 0) {
                ok = false;
                ADD_FAILURE() << "fixture command failed: " << c << "\n" << r.out;
            }
        }
    }
    std::string dir_;
};

// Waits (wall clock, at most 10 s) until the worker has run n more periods,
// so that whatever was asked of it before the call has been taken up.
template <class Worker>
bool WaitPeriods(const Worker* w, uint64_t n = 2) {
    if (w == nullptr) return false;
    const uint64_t target = w->Periods() + n;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (w->Periods() < target) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The audio system on the test back end with the thread-safe clock and the
// Ogg files' folder as the game folder (the data file's).
class OggTest : public soundtest::AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        g_Clock = 0;
        Timing_SetClock([] { return g_Clock.load(); });
        ASSERT_TRUE(OggFiles::Get().ok);
        Runner_SetDataFileName((OggFiles::Get().Dir() + "/data.win").c_str());
    }
    void TearDown() override {
        AudioTest::TearDown();
        Runner_SetDataFileName(nullptr);
    }
    static void Advance(double seconds) { g_Clock += uint64_t(seconds * 1e6); }
    static COggBlock* BlockOf(int32_t source) { return Audio_Ogg().Block(source % 4); }
};

}  // namespace oggtest
