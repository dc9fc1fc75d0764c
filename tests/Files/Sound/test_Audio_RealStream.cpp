// Real streaming: the audio system on the OpenAL back end with the library's
// wave writer as the output device (ALSOFT_DRIVERS=wave and an ALSOFT_CONF
// naming the file, set by the CTest entry). One run plays a 3 s tone of each
// compressed kind (100 from its file, 102 streamed from memory, 103 decoded
// at load), a short looping stream, and a looping sync group of stems of
// 10, 10 and 5 s whose short stem begins with a burst; after the device
// closes, measure_wave.py and measure_onsets.py (numpy) read the recording.
//
// The writer mixes in real time, so the run waits on the wall clock, with
// short silences between the sounds that the measuring step uses to tell
// them apart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "AssetWriter.h"
#include "Files/Base/Common.h"
#include "Files/Base/Runner_Block.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Sound_Main.h"
#include "support/RunProgram.h"

using assetwriter::AssetWriter;

namespace {

std::string g_Log;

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

// Sound ticks while the mixer plays for the given seconds.
void Wait(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        SoundTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Starts the audio system under the wave writer with the block's sounds,
// its log in g_Log. False when the writer did not open.
bool StartOn(const AssetBlock& block) {
    g_GameOptions.newAudio = true;
    Audio_SetRunSettings({});
    g_Log.clear();
    Audio_SetDebugOutput([](const char* text) { g_Log += text; });
    if (!Audio_Startup() || !SOND_Load(FindChunk(block, "SOND")) || !AUDO_Load(FindChunk(block, "AUDO"))) return false;
    Audio_Prepare();
    return Audio_IsNewSystem() == 1;
}

struct Measured {
    double rms = 0, hz = 0, first = 0, frames = 0;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

}  // namespace

TEST(RealStream, CompressedKindsStreamLoopsAndSyncGroupsReachTheOutput) {
    const std::string out = Env("QUILL_WAVE_OUT"), python = Env("QUILL_PYTHON");
    const std::string source = Env("QUILL_TEST_SOURCE_DIR");
    ASSERT_FALSE(out.empty() || python.empty() || source.empty()) << "run through ctest";
    ASSERT_EQ(Env("ALSOFT_DRIVERS"), "wave");
    std::remove(out.c_str());

    char pattern[] = "/tmp/quill-realstream-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const char* sounds[][2] = {
        {"tone440", "-r 22050 -c 1 -b 16 x.wav synth 3 sine 440 vol 0.5"},
        {"tone660", "-r 44100 -c 2 -b 16 x.wav synth 3 sine 660 vol 0.5"},
        {"tone880", "-r 22050 -c 1 -b 16 x.wav synth 3 sine 880 vol 0.5"},
        // 275 whole periods: the loop point joins without a step.
        {"loop550", "-r 22050 -c 1 -b 16 x.wav synth 0.5 sine 550 vol 0.5"},
        {"stemA", "-r 22050 -c 1 -b 16 x.wav synth 10 sine 220 vol 0.2"},
        {"stemB", "-r 22050 -c 1 -b 16 x.wav synth 10 sine 330 vol 0.2"},
        {"stemC", "-r 22050 -c 1 -b 16 x.wav synth 0.3 sine 1000 vol 0.4 pad 0 4.7"},
    };
    for (const auto& s : sounds) {
        const RunResult r =
            RunProgram("cd " + dir + " && sox -n " + s[1] + " && oggenc -Q -o " + s[0] + ".ogg x.wav", "");
        ASSERT_EQ(r.code, 0) << s[0] << ": " << r.out;
    }

    AssetWriter w;
    w.options().flags |= assetwriter::optionflag::kNewAudio;
    w.AddAudio({ReadFile(dir + "/tone660.ogg")});
    w.AddAudio({ReadFile(dir + "/tone880.ogg")});
    w.AddAudio({ReadFile(dir + "/loop550.ogg")});
    w.AddAudio({ReadFile(dir + "/stemA.ogg")});
    w.AddAudio({ReadFile(dir + "/stemB.ogg")});
    w.AddAudio({ReadFile(dir + "/stemC.ogg")});
    w.AddSound({.name = "s100", .kind = 100, .extension = ".ogg", .fileName = "tone440.ogg"});
    w.AddSound({.name = "s102", .kind = 102, .extension = ".ogg", .fileName = "tone660.ogg", .audioIndex = 0});
    w.AddSound({.name = "s103", .kind = 103, .extension = ".ogg", .fileName = "tone880.ogg", .audioIndex = 1});
    w.AddSound({.name = "loop", .kind = 102, .extension = ".ogg", .fileName = "loop550.ogg", .audioIndex = 2});
    for (int32_t i = 0; i < 3; ++i)
        w.AddSound({.name = "stem" + std::to_string(i),
                    .kind = 102,
                    .extension = ".ogg",
                    .fileName = std::string("stem") + char('A' + i) + ".ogg",
                    .audioIndex = 3 + i});
    std::vector<uint8_t> bytes = w.Build();
    AssetBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};

    Runner_SetDataFileName((dir + "/data.win").c_str());
    ASSERT_TRUE(StartOn(block)) << "the wave writer did not open: " << g_Log;
    ASSERT_NE(Audio_GetSoundId(2)->alBuffer, 0u) << "kind 103 decoded at load: " << g_Log;
    Wait(0.3);

    // Runs 0-2: the three kinds.
    for (int32_t id : {0, 1, 2}) {
        EXPECT_GE(Audio_PlaySimpleSound(id, 1, 0), kFirstVoiceInstanceId) << id << ": " << g_Log;
        Wait(3.0 + 0.6);
    }
    // Run 3: five and a bit passes of the loop, then a stop.
    const int32_t loop = Audio_PlaySimpleSound(3, 1, 1);
    EXPECT_GE(loop, kFirstVoiceInstanceId);
    Wait(2.6);
    Audio_StopSound(loop);
    Wait(0.6);
    // Run 4: the sync group, a little more than one pass of the long stems.
    const int32_t g = Audio_CreateSyncGroup(true);
    ASSERT_GE(g, 0);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Audio_PlayInSyncGroup(g, 4 + i), i);
    Audio_StartSyncGroup(g);
    Wait(11.5);
    Audio_StopSyncGroup(g);
    Wait(0.5);
    Audio_Shutdown();  // closes the device, which completes the file
    Audio_SetDebugOutput(nullptr);
    g_GameOptions.newAudio = false;
    Runner_SetDataFileName(nullptr);

    const RunResult r = RunProgram(python, source + "/tests/Files/Sound/measure_wave.py " + out);
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<Measured> runs;
    for (const std::string& line : Lines(r.out)) {
        Measured x;
        std::istringstream(line) >> x.rms >> x.hz >> x.first >> x.frames;
        runs.push_back(x);
    }
    ASSERT_EQ(runs.size(), 5u) << "sounds in the recording (rms hz first frames):\n" << r.out << g_Log;
    const double rate = 44100;  // the writer's
    const double hz[] = {440, 660, 880};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(hz[i]);
        EXPECT_NEAR(runs[size_t(i)].hz, hz[i], hz[i] * 0.01) << r.out;
        // Within one 64 KiB buffer (0.74 s of 22050 Hz mono) of 3 s; in fact
        // much closer.
        EXPECT_NEAR(runs[size_t(i)].frames / rate, 3.0, 0.1) << r.out;
    }
    EXPECT_NEAR(runs[3].hz, 550, 5.5) << r.out;
    EXPECT_GT(runs[3].frames / rate, 2.5) << "one run: no silent gap at the loop points\n" << r.out;
    EXPECT_GT(runs[4].frames / rate, 11.0) << r.out;

    // The burst that opens the short stem: at the group's start, 5 s later
    // and 10 s later, as the counter runs.
    const RunResult o = RunProgram(python, source + "/tests/Files/Sound/measure_onsets.py " + out + " 1000");
    ASSERT_EQ(o.code, 0) << o.out;
    std::vector<double> onsets;
    for (const std::string& line : Lines(o.out)) onsets.push_back(std::atof(line.c_str()));
    ASSERT_EQ(onsets.size(), 3u) << o.out;
    const double start = runs[4].first / rate;
    EXPECT_NEAR(onsets[0], start, 0.03) << o.out;
    EXPECT_NEAR(onsets[1] - onsets[0], 5.0, 0.03) << o.out;
    EXPECT_NEAR(onsets[2] - onsets[0], 10.0, 0.03) << o.out;
    std::system(("rm -rf " + dir).c_str());
}

// A signal that never repeats within itself (noise with sox's fixed seed),
// streamed from memory on a loop: after the device closes, measure_stream.py
// lines the recording up with the source as sox decodes it and checks every
// window of it, across each 64 KiB buffer seam and each loop point, for one
// constant lag and a correlation of 1.
TEST(RealStream, ALoopOfNoiseReachesTheOutputSampleForSampleAcrossSeamsAndLoopPoints) {
    const std::string out = Env("QUILL_WAVE_OUT"), python = Env("QUILL_PYTHON");
    const std::string source = Env("QUILL_TEST_SOURCE_DIR");
    ASSERT_FALSE(out.empty() || python.empty() || source.empty()) << "run through ctest";
    std::remove(out.c_str());
    char pattern[] = "/tmp/quill-realnoise-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // 1.7 s at the writer's rate: a loop point falls inside a buffer, and a
    // mono buffer (32768 frames, 0.74 s) is no whole part of the loop.
    const RunResult made = RunProgram("cd " + dir +
                                          " && sox -R -n -r 44100 -c 1 -b 16 n.wav synth 1.7 whitenoise vol 0.3"
                                          " && oggenc -Q -o noise.ogg n.wav && sox noise.ogg decoded.wav",
                                      "");
    ASSERT_EQ(made.code, 0) << made.out;

    AssetWriter w;
    w.options().flags |= assetwriter::optionflag::kNewAudio;
    w.AddAudio({ReadFile(dir + "/noise.ogg")});
    w.AddSound({.name = "noise", .kind = 102, .extension = ".ogg", .fileName = "noise.ogg", .audioIndex = 0});
    std::vector<uint8_t> bytes = w.Build();
    AssetBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
    ASSERT_TRUE(StartOn(block)) << "the wave writer did not open: " << g_Log;
    Wait(0.3);
    const int32_t v = Audio_PlaySimpleSound(0, 1, 1);
    EXPECT_GE(v, kFirstVoiceInstanceId) << g_Log;
    Wait(2 * 1.7 + 0.6);  // two loop points, five buffer seams
    Audio_StopSound(v);
    Wait(0.5);
    Audio_Shutdown();
    Audio_SetDebugOutput(nullptr);
    g_GameOptions.newAudio = false;

    const RunResult r =
        RunProgram(python, source + "/tests/Files/Sound/measure_stream.py " + out + " " + dir + "/decoded.wav 2048");
    ASSERT_EQ(r.code, 0) << r.out;
    int64_t lag = 0, windows = 0, drift = -1, frames = 0;
    double worst = 0;
    std::istringstream(r.out) >> lag >> windows >> worst >> drift >> frames;
    std::printf(
        "streamed noise: lag %lld frames, %lld windows of 2048, lowest correlation %.6f, "
        "largest lag change %lld, %.3f s played\n",
        static_cast<long long>(lag), static_cast<long long>(windows), worst, static_cast<long long>(drift),
        double(frames) / 44100.0);
    EXPECT_GT(double(frames) / 44100.0, 2 * 1.7) << "two loop points played: " << r.out;
    EXPECT_GE(windows, 60) << r.out;
    EXPECT_EQ(drift, 0) << "one lag in every window: " << r.out;
    EXPECT_GE(worst, 0.999) << r.out;
    std::system(("rm -rf " + dir).c_str());
}
