// The audio tick and voice starts on the OpenAL back end (the library's null
// output driver, which mixes without a sound card), each beside the same
// library calls made directly through the audio layer in a loop; after the
// run the ratios of the two are printed.
//
// - Tick: Audio_Tick with 128 live voices on one emitter, beside the calls
//   that tick makes for them: the listener's three pushes and their error
//   reads, the two error checks, and per voice its gain, its state query, its
//   position and velocity and an error read.
// - Plays with the pool full: every voice busy, a play either reuses the one
//   voice whose sound has been stopped (the other 127 play on and are looked
//   at first) or steals the lowest priority one; beside a raw play/stop pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/Audio/Audio.h"

namespace {

constexpr int kVoices = 128;

// One second of 16-bit mono silence at 22050 Hz, as a WAV image.
std::vector<uint8_t> SilentWav() {
    const uint32_t frames = 22050, bytes = frames * 2;
    std::vector<uint8_t> w(44 + bytes, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) w[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) { w[at] = uint8_t(v), w[at + 1] = uint8_t(v >> 8); };
    std::memcpy(w.data(), "RIFF", 4);
    put32(4, 36 + bytes);
    std::memcpy(w.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 22050);
    put32(28, 22050 * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(w.data() + 36, "data", 4);
    put32(40, bytes);
    return w;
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

std::vector<uint8_t> g_block;
AssetBlock g_view;

// Starts the system with one sound (id 0); false when the device did not open.
bool Boot() {
    assetwriter::AssetWriter w;
    w.AddAudio({SilentWav()});
    w.AddSound({.name = "snd_silence", .fileName = "silence.wav", .audioIndex = 0});
    g_block = w.Build();
    g_view = AssetBlock{g_block.data(), static_cast<uint32_t>(g_block.size())};
    g_GameOptions.newAudio = true;
    Audio_SetDebugOutput([](const char*) {});
    Audio_Startup();
    if (Audio_IsNewSystem() != 1) return false;
    if (!SOND_Load(FindChunk(g_view, "SOND")) || !AUDO_Load(FindChunk(g_view, "AUDO"))) return false;
    Audio_Prepare();
    return Audio_SourceCount() == kVoices;
}

void Reset() {
    Audio_StopAll(true);
    for (int i = 0; i < 3; ++i) Audio_Tick();  // releases the emitter's ended voices
}

void Tick(benchmark::State& state) {
    Reset();
    const int32_t e = Audio_CreateEmitter();
    for (int i = 0; i < kVoices; ++i) Audio_PlaySound(e, 0, 1, 1);
    if (Audio_VoiceCount() != kVoices) state.SkipWithError("the pool did not fill");
    for (auto _ : state) Audio_Tick();
    Reset();
    Audio_FreeEmitter(e);
}
BENCHMARK(Tick)->Unit(benchmark::kMicrosecond);

void TickRaw(benchmark::State& state) {
    uint32_t sources[kVoices];
    for (int i = 0; i < kVoices; ++i) sources[i] = Audio_SourceName(i);
    uint32_t buffer = 0;
    qalGenBuffers(1, &buffer);
    static const std::vector<int16_t> silence(22050);
    qalBufferData(buffer, QAL_FORMAT_MONO16, silence.data(), int32_t(silence.size() * 2), 22050);
    for (uint32_t s : sources) {
        qalSourcei(s, QAL_BUFFER, int32_t(buffer));
        qalSourcei(s, QAL_LOOPING, 1);
        qalSourcePlay(s);
    }
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    for (auto _ : state) {
        qalListener3f(QAL_POSITION, 0, 0, 0);
        benchmark::DoNotOptimize(qalGetError());
        qalListener3f(QAL_VELOCITY, 0, 0, 0);
        benchmark::DoNotOptimize(qalGetError());
        qalListenerfv(QAL_ORIENTATION, orientation);
        benchmark::DoNotOptimize(qalGetError());
        benchmark::DoNotOptimize(qalGetError());
        for (uint32_t s : sources) qalSourcef(s, QAL_GAIN, 1.0f);
        for (uint32_t s : sources) {
            int32_t st = 0;
            qalGetSourcei(s, QAL_SOURCE_STATE, &st);
            benchmark::DoNotOptimize(st);
            qalSource3f(s, QAL_POSITION, 0, 0, 0);
            qalSource3f(s, QAL_VELOCITY, 0, 0, 0);
            benchmark::DoNotOptimize(qalGetError());
        }
        benchmark::DoNotOptimize(qalGetError());
    }
    for (uint32_t s : sources) {
        qalSourceStop(s);
        qalSourcei(s, QAL_BUFFER, 0);
    }
    qalDeleteBuffers(1, &buffer);
}
BENCHMARK(TickRaw)->Unit(benchmark::kMicrosecond);

// 127 voices play on; the last one is stopped after each play, so the next
// play finds it free after looking at the others.
void PlayReuse(benchmark::State& state) {
    Reset();
    for (int i = 0; i < kVoices - 1; ++i) Audio_PlaySimpleSound(0, 5, 1);
    for (auto _ : state) {
        const int32_t v = Audio_PlaySimpleSound(0, 5, 0);
        if (v < 0) {
            state.SkipWithError("no voice");
            break;
        }
        Audio_StopSound(v);
    }
    state.counters["plays"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    Reset();
}
BENCHMARK(PlayReuse)->Unit(benchmark::kMicrosecond);

// Every voice plays; each play has a higher priority than all before it, so
// it stops the lowest one and takes its voice.
void PlaySteal(benchmark::State& state) {
    Reset();
    for (int i = 0; i < kVoices; ++i) Audio_PlaySimpleSound(0, float(i), 1);
    float priority = kVoices;
    for (auto _ : state) {
        if (Audio_PlaySimpleSound(0, priority, 1) < 0) {
            state.SkipWithError("nothing stolen");
            break;
        }
        priority += 1;
    }
    state.counters["plays"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    Reset();
}
BENCHMARK(PlaySteal)->Unit(benchmark::kMicrosecond);

void PlayRaw(benchmark::State& state) {
    Reset();
    const uint32_t s = Audio_SourceName(0);
    uint32_t buffer = 0;
    qalGenBuffers(1, &buffer);
    static const std::vector<int16_t> silence(22050);
    qalBufferData(buffer, QAL_FORMAT_MONO16, silence.data(), int32_t(silence.size() * 2), 22050);
    qalSourcei(s, QAL_BUFFER, int32_t(buffer));
    for (auto _ : state) {
        qalSourcePlay(s);
        qalSourceStop(s);
    }
    state.counters["plays"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    qalSourcei(s, QAL_BUFFER, 0);
    qalDeleteBuffers(1, &buffer);
}
BENCHMARK(PlayRaw)->Unit(benchmark::kMicrosecond);

// The console report, keeping each benchmark's fastest time per iteration
// over its repetitions: the machine is shared, and the fastest run is the one
// the least disturbed.
class Reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.run_name.function_name;
            const double t = r.GetAdjustedRealTime();
            if (!times.count(name) || t < times[name]) times[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // Mixed by the library without a sound card, whatever the caller's setting.
    setenv("ALSOFT_DRIVERS", "null", 1);
    // Unless the command line says otherwise: seven repetitions of each,
    // interleaved at random so a busy spell of the machine falls on all.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=7", interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i) given = given || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    if (!given) {
        args.push_back(repetitions.data());
        args.push_back(interleave.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (!Boot()) {
        std::fprintf(stderr, "bench_audio: the audio system did not start on the null driver\n");
        return 1;
    }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Audio_Shutdown();
    auto ratio = [&](const char* a, const char* b) {
        if (reporter.times.count(a) && reporter.times.count(b) && reporter.times[b] > 0)
            std::printf("%-10s / %-8s = %.2f (time per call, engine over raw, the fastest repetition of each)\n", a, b,
                        reporter.times[a] / reporter.times[b]);
    };
    ratio("Tick", "TickRaw");
    ratio("PlayReuse", "PlayRaw");
    ratio("PlaySteal", "PlayRaw");
    benchmark::Shutdown();
    return 0;
}
