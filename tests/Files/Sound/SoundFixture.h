// Shared by the audio tests: sound files made by sox and espeak-ng in a
// temporary folder, asset blocks holding them built by the asset writer, and
// a start of the audio system on the test back end with those blocks loaded
// through the SOND and AUDO loaders.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Common.h"
#include "Files/Option/Option_Main.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/Audio/Audio.h"
#include "Platform/Audio/test/AudioFake.h"
#include "support/RunProgram.h"

namespace soundtest {

inline std::string g_AudioLog;
// The engine clock the test back end plays by, in microseconds: it moves only
// when a test moves it, so play positions do not depend on the machine's speed.
inline uint64_t g_ClockUs = 0;

// A folder of sound files, made once per test program.
class Fixtures {
  public:
    static Fixtures& Get() {
        static Fixtures f;
        return f;
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::vector<uint8_t> Bytes(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // sox's own reading of the file's length in seconds.
    double SoxSeconds(const std::string& name) const {
        RunResult r = RunProgram("sox", "--i -D " + Path(name));
        return r.code == 0 ? std::atof(r.out.c_str()) : -1.0;
    }
    bool ok = true;

  private:
    Fixtures() {
        char pattern[] = "/tmp/quill-sound-XXXXXX";
        dir_ = mkdtemp(pattern) ? pattern : "/tmp";
        const char* commands[] = {
            "sox -n -r 44100 -c 2 -b 16 stereo1s.wav synth 1 sine 440",
            "sox -n -r 22050 -c 1 -b 8 mono8.wav synth 0.5 sine 300",
            "sox -n -r 11025 -c 1 -b 16 -e signed-integer tone16.au synth 0.25 sine 500",
            "sox -n -r 8000 -c 1 -e u-law ulaw.au synth 0.3 sine 600",
            "sox -n -r 44100 -c 1 -b 16 tone440.wav synth 2 sine 440",
            "espeak-ng -w speech.wav \"quill run\"",
        };
        for (const char* c : commands) {
            RunResult r = RunProgram("cd " + dir_ + " && " + c, "");
            if (r.code != 0) {
                ok = false;
                ADD_FAILURE() << "fixture command failed: " << c << "\n" << r.out;
            }
        }
    }
    std::string dir_;
};

// The data of chunk `tag` in a block.
inline AssetChunk FindChunk(const AssetBlock& block, const char* tag) {
    for (uint32_t pos = 8; pos + 8 <= block.size;) {
        uint32_t length = 0;
        block.U32(pos + 4, &length);
        if (std::memcmp(block.base + pos, tag, 4) == 0) return AssetChunk{&block, pos + 8, length};
        pos += 8 + length;
    }
    return AssetChunk{&block, 0, 0};
}

// Starts the audio system on the test back end, loads the block's SOND and
// AUDO through the loaders and prepares the sounds; stops it again at the end.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_ClockUs = 0;
        Timing_SetClock([] { return g_ClockUs; });
        AudioFake_Reset();
        g_AudioLog.clear();
        Audio_SetDebugOutput([](const char* text) { g_AudioLog += text; });
        Audio_SetRunSettings({});
        g_GameOptions.newAudio = true;
    }
    void TearDown() override {
        Audio_Shutdown();
        Audio_SetDebugOutput(nullptr);
        Audio_SetRunSettings({});
        g_GameOptions.newAudio = false;
        Timing_SetClock(nullptr);
    }
    // Loads the block (kept alive here) and starts the system.
    bool Boot(const assetwriter::AssetWriter& w) {
        block_ = w.Build();
        view_ = AssetBlock{block_.data(), static_cast<uint32_t>(block_.size())};
        if (!Audio_Startup()) return false;
        const AssetChunk sond = FindChunk(view_, "SOND"), audo = FindChunk(view_, "AUDO");
        if (sond.length != 0 && !SOND_Load(sond)) return false;
        if (audo.length != 0 && !AUDO_Load(audo)) return false;
        Audio_Prepare();
        return true;
    }
    // Audio ticks as the frame loop runs them.
    static void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) SoundTick();
    }

    std::vector<uint8_t> block_;
    AssetBlock view_{};
};

// A block with one sound of the given file (kind 101).
inline assetwriter::AssetWriter OneSound(const std::string& file, float volume = 1.0f) {
    assetwriter::AssetWriter w;
    w.AddAudio({Fixtures::Get().Bytes(file)});
    w.AddSound({.name = "snd_" + file, .fileName = file, .volume = volume, .audioIndex = 0});
    return w;
}

}  // namespace soundtest
