// Real recording: the OpenAL back end capturing from a PulseAudio server the
// test starts itself, with a null sink whose monitor is a capture device. A
// sox-made tone played into the sink comes back through the capture pass in
// the data buffers of events 73; sox measures the recording's frequency.
// Where no server can be started, or its monitor is not among the capture
// devices, the test is skipped, never passed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "RuntimeSoundFixture.h"

extern char** environ;

using namespace soundtest;

namespace {

bool Executable(const char* path) { return access(path, X_OK) == 0; }

// A PulseAudio server of the test's own (its runtime folder under a temporary
// folder, no shared memory, a null sink), ended by its pid.
class PulseServer {
  public:
    bool Start(const std::string& dir) {
        runtime_ = dir + "/pulse";
        mkdir(runtime_.c_str(), 0700);
        setenv("PULSE_RUNTIME_PATH", runtime_.c_str(), 1);
        setenv("PULSE_STATE_PATH", runtime_.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + runtime_ + "/native").c_str(), 1);
        const char* argv[] = {"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                              "--disable-shm=yes", "--log-target=stderr", "--log-level=error",
                              "-L", "module-native-protocol-unix", "-L",
                              "module-null-sink sink_name=quill_null rate=16000 channels=1",
                              nullptr};
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
        for (int i = 0; i < 100; ++i) {
            if (RunProgram("pactl", "info").code == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    ~PulseServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

  private:
    pid_t pid_ = -1;
    std::string runtime_;
};

class RealRecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quill-realrec-XXXXXX";
        dir_ = mkdtemp(pattern) != nullptr ? pattern : "";
        g_GameOptions.newAudio = true;
        Audio_SetRunSettings({});
        Audio_SetDebugOutput([](const char* text) { g_AudioLog += text; });
        DataBuffers::Install();
    }
    void TearDown() override {
        for (int32_t i = 0; i < 4; ++i) Audio_StopRecording(i);
        Audio_Shutdown();
        TakeEvents();
        DataBuffers::Remove();
        Audio_SetDebugOutput(nullptr);
        g_GameOptions.newAudio = false;
        if (!dir_.empty()) RunProgram("rm -rf '" + dir_ + "'", "");
    }
    std::string dir_;
    PulseServer server;  // ends after the audio shutdown in TearDown
};

}  // namespace

TEST_F(RealRecordingTest, AToneIntoTheNullSinkIsRecordedAtItsFrequency) {
    if (!Executable("/usr/bin/pulseaudio") || !Executable("/usr/bin/paplay") || dir_.empty())
        GTEST_SKIP() << "skipped: no capture device (no PulseAudio server to start)";
    if (!server.Start(dir_)) GTEST_SKIP() << "skipped: no capture device (the PulseAudio server did not start)";
    ASSERT_TRUE(Audio_Startup());
    const int32_t count = Audio_EnumerateRecorders();
    int32_t monitor = -1;
    std::string names;
    for (int32_t i = 0; i < count && monitor < 0; ++i) {
        const int32_t map = Audio_GetRecorderInfo(i);
        CDS_Map* m = DsMap_Get(map);
        RValue k{};
        ZZSetString(&k, "name");
        CDS_MapEntry* e = m != nullptr ? m->FindEntry(&k) : nullptr;
        const std::string name = e != nullptr ? e->value.GetString() : "";
        names += "'" + name + "' ";
        if (name.find("quill_null") != std::string::npos || name.find("Monitor of") != std::string::npos) monitor = i;
        k.Free();
        DsMap_Destroy(map);
    }
    if (monitor < 0) GTEST_SKIP() << "skipped: no capture device (the sink's monitor is not listed: " << names << ")";

    const std::string tone = dir_ + "/tone.wav";
    ASSERT_EQ(RunProgram("sox", "-n -r 16000 -c 1 -b 16 " + tone + " synth 1.5 sine 1000 vol 0.5").code, 0);
    const int32_t recorder = Audio_StartRecording(monitor);
    ASSERT_GE(recorder, 0) << g_AudioLog;
    std::thread player([&] { RunProgram("paplay", "-d quill_null " + tone); });

    std::vector<uint8_t> captured;
    int32_t events = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1800);
    while (std::chrono::steady_clock::now() < end) {
        SoundTick();
        TakeEvents([&](const PostedEvent& e) {
            if (e.subtype != 73) return;
            ++events;
            IBuffer* b = DataBuffers::Find(e.bufferIndex);
            ASSERT_NE(b, nullptr);
            captured.insert(captured.end(), b->GetData(), b->GetData() + b->usedSize);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    player.join();
    EXPECT_EQ(Audio_StopRecording(recorder), 0);
    ASSERT_GT(events, 5);
    ASSERT_GT(captured.size(), 16000u) << "at least half a second";

    // Where the tone begins in the recording (the recorder started first).
    size_t onset = 0;
    for (size_t i = 0; i + 1 < captured.size(); i += 2) {
        int16_t v;
        std::memcpy(&v, captured.data() + i, 2);
        if (v > 4000 || v < -4000) {
            onset = i / 2;
            break;
        }
    }
    ASSERT_GT(captured.size() / 2, onset + 16000 * 6 / 10) << "the tone reached the recording";
    const std::string raw = dir_ + "/captured.raw";
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(captured.data()),
                                               static_cast<std::streamsize>(captured.size()));
    // Half a second from just after the onset: sox's own reading of its
    // frequency.
    const std::string from = std::to_string(double(onset) / 16000.0 + 0.05);
    const RunResult stat =
        RunProgram("sox", "-t raw -r 16000 -e signed -b 16 -c 1 " + raw + " -n trim " + from + " 0.5 stat");
    const size_t at = stat.out.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << stat.out;
    const double hz = std::atof(stat.out.c_str() + at + std::strlen("Rough   frequency:"));
    EXPECT_NEAR(hz, 1000.0, 30.0) << stat.out;
}
