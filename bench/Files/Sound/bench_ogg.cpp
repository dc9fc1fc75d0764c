// Ogg decoding and sync-group mixing, each beside a plain loop over the same
// data in the same run; the ratios are printed after the run.
//
// - BlockDecode32 / RawRead32: one block's period of work, 32 looping
//   channels each filling one 64 KiB half, beside 32 bare ov_read loops
//   filling the same amount.
// - DecompressOgg / RawDecompress: a whole 4 s stereo sound into one buffer,
//   beside an ov_read loop into a buffer of ov_pcm_total bytes (bytes/s is
//   the figure per megabyte of PCM).
// - SyncMix32 / RawSaturatingAdd32: 32 stems of one half mixed with their
//   gain ramps, beside a plain saturating add of the same samples.
//
// The test back end takes the uploads, so the figures are the decoder's and
// the mixer's, not a sound library's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Platform/Audio/Audio.h"

namespace {

constexpr int kChannels = 32;
std::vector<uint8_t> g_ogg;

// Builds the shared input: sox writes 4 s of 44.1 kHz 16-bit stereo, a different sine in each
// channel, and oggenc compresses it. Decoded, that is 4 * 44,100 * 4 = 705,600 bytes. The result
// is read whole into g_ogg, so the temporary directory can go before any benchmark runs. False
// when a tool fails or the result is empty.
bool MakeOgg() {
    char dir[] = "/tmp/quill-bench-ogg-XXXXXX";
    if (mkdtemp(dir) == nullptr) return false;
    const std::string d = dir;
    const std::string cmd = "cd " + d +
                            " && sox -n -r 44100 -c 2 -b 16 t.wav synth 4 sine 440 sine 660 vol 0.5 >/dev/null 2>&1"
                            " && oggenc -Q -o t.ogg t.wav >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    std::ifstream in(d + "/t.ogg", std::ios::binary);
    g_ogg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::system(("rm -rf " + d).c_str());
    return !g_ogg.empty();
}

void Quiet(const char*) {}

// One open decoder per channel, all over the same bytes in g_ogg, but each with its own SOggMemory
// so that reading one does not disturb another. The library keeps the pointer to memory[i], so an
// object of this type must not be copied or moved once it is built.
struct Decoders {
    SOggMemory memory[kChannels];
    OggVorbis_File vf[kChannels];
    Decoders() {
        for (int i = 0; i < kChannels; ++i) {
            memory[i] = {g_ogg.data(), int32_t(g_ogg.size()), 0};
            ov_open_callbacks(&memory[i], &vf[i], nullptr, 0, kOggMemoryCallbacks);
        }
    }
    ~Decoders() {
        // The destructor body runs before the arrays are destroyed, so each memory[i] is still
        // there while its decoder closes.
        for (auto& v : vf) ov_clear(&v);
    }
};

// Channels are opened once, outside the timed loop, so only Decode is measured. They point at
// record, which points into g_ogg; channels is declared last and therefore destroyed first, before
// the log, the mutex and the record it uses.
void BlockDecode32(benchmark::State& state) {
    CSoundAsset record;
    record.compressed = true;
    record.oggData = g_ogg.data();
    record.oggLength = int32_t(g_ogg.size());
    CMutex mutex("OggMutex");
    COggLog log(&mutex);
    std::vector<std::unique_ptr<SOggChannel>> channels;
    for (int i = 0; i < kChannels; ++i) {
        auto ch = std::make_unique<SOggChannel>();
        ch->Init(0, -1);
        ch->current = &record;
        ch->Open(log);
        channels.push_back(std::move(ch));
    }
    int64_t bytes = 0;
    for (auto _ : state)
        for (auto& ch : channels) bytes += ch->Decode(log, 0, true);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BlockDecode32)->Unit(benchmark::kMillisecond);

void RawRead32(benchmark::State& state) {
    Decoders d;
    std::vector<char> half(kOggHalfBytes);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (auto& vf : d.vf) {
            int filled = 0;
            // ov_read may return fewer bytes than asked for, so a half takes several calls.
            while (filled < kOggHalfBytes) {
                int bs = 0;
                const long r = ov_read(&vf, half.data() + filled, kOggHalfBytes - filled, &bs);
                if (r <= 0) {
                    // At the end of the sound, go back to its first byte and keep filling the same
                    // half. With 705,600 bytes of PCM and 65,536 per half, ten halves fit whole
                    // and the eleventh wraps after 50,240 bytes.
                    ov_raw_seek(&vf, 0);
                    continue;
                }
                filled += int(r);
            }
            bytes += filled;
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(RawRead32)->Unit(benchmark::kMillisecond);

// Each call makes a new buffer, which is asked for its size and deleted within the iteration, so
// buffers do not pile up however many iterations run.
void DecompressOgg(benchmark::State& state) {
    int64_t bytes = 0;
    for (auto _ : state) {
        uint32_t b = Audio_Ogg().DecompressOggData(g_ogg.data(), int32_t(g_ogg.size()), "bench");
        int32_t size = 0;
        qalGetBufferi(b, QAL_SIZE, &size);
        bytes += size;
        qalDeleteBuffers(1, &b);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(DecompressOgg)->Unit(benchmark::kMillisecond);

void RawDecompress(benchmark::State& state) {
    int64_t bytes = 0;
    for (auto _ : state) {
        SOggMemory m{g_ogg.data(), int32_t(g_ogg.size()), 0};
        OggVorbis_File vf;
        // Opened inside the timed loop because the engine's call also starts from the compressed
        // bytes each time.
        ov_open_callbacks(&m, &vf, nullptr, 0, kOggMemoryCallbacks);
        // ov_pcm_total counts sample frames, and a 16-bit stereo frame is 4 bytes: 176,400 frames
        // give 705,600 bytes.
        std::vector<char> pcm(size_t(ov_pcm_total(&vf, -1) * 4));
        size_t got = 0;
        for (;;) {
            int bs = 0;
            const long r = ov_read(&vf, pcm.data() + got, int(pcm.size() - got), &bs);
            // Zero is the end of the stream and a negative value an error; both end the loop, and
            // got holds what was really decoded.
            if (r <= 0) break;
            got += size_t(r);
        }
        benchmark::DoNotOptimize(pcm.data());
        ov_clear(&vf);
        bytes += int64_t(got);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(RawDecompress)->Unit(benchmark::kMillisecond);

// Stems lie back to back, 32,768 samples (65,536 bytes) each. The values come from the index
// alone, so both mixing benchmarks add identical data; with a 64-bit size_t, index 1 gives 2531
// and index 2 gives 5062.
std::vector<int16_t> Stems() {
    std::vector<int16_t> s(size_t(kChannels) * 32768);
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t((i * 2654435761u) >> 20);
    return s;
}

void SyncMix32(benchmark::State& state) {
    const std::vector<int16_t> stems = Stems();
    std::vector<int16_t> mix(32768);
    for (auto _ : state) {
        // Each pass starts from silence, or the sums would carry over and saturate; the plain loop
        // pays for the same fill.
        std::fill(mix.begin(), mix.end(), 0);
        for (int c = 0; c < kChannels; ++c)
            Audio_MixInto(mix.data(), stems.data() + size_t(c) * 32768, kOggHalfBytes, 0.9f, 1.0f);
        benchmark::DoNotOptimize(mix.data());
    }
    // Counts the bytes read from the stems, not the one half written: 32 * 65,536 = 2,097,152 per
    // iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * kChannels * kOggHalfBytes);
}
BENCHMARK(SyncMix32)->Unit(benchmark::kMicrosecond);

void RawSaturatingAdd32(benchmark::State& state) {
    const std::vector<int16_t> stems = Stems();
    std::vector<int16_t> mix(32768);
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0);
        for (int c = 0; c < kChannels; ++c) {
            const int16_t* s = stems.data() + size_t(c) * 32768;
            // The sum is made in int, so it cannot wrap before the clamp: 30000 + 10000 = 40000
            // becomes 32767. Clamping after each stem means the order of the stems can change the
            // result.
            for (size_t i = 0; i < mix.size(); ++i) mix[i] = int16_t(std::clamp(mix[i] + s[i], -32767, 32767));
        }
        benchmark::DoNotOptimize(mix.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kChannels * kOggHalfBytes);
}
BENCHMARK(RawSaturatingAdd32)->Unit(benchmark::kMicrosecond);

class Reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Times are in the unit each benchmark was registered with, so the two sides of a ratio
        // must share a unit. The key is the full name, which an Arg would extend, and the lookups
        // in main would then find nothing.
        for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!MakeOgg()) {
        std::fprintf(stderr, "bench_ogg: sox and oggenc could not make the test sound\n");
        return 1;
    }
    Audio_SetDebugOutput(Quiet);
    // Must come before the run, since DecompressOgg makes and deletes audio buffers; qalutExit
    // follows once all benchmarks are done.
    if (!qalutInit()) {
        std::fprintf(stderr, "bench_ogg: the test back end did not open\n");
        return 1;
    }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qalutExit();
    auto ratio = [&](const char* a, const char* b) {
        // A pair is left out when a command-line filter skipped either side; checking count first
        // also keeps operator[] from adding empty entries.
        if (reporter.times.count(a) && reporter.times.count(b) && reporter.times[b] > 0)
            std::printf("%-14s / %-18s = %.2f (time per iteration, engine over plain)\n", a, b,
                        reporter.times[a] / reporter.times[b]);
    };
    ratio("BlockDecode32", "RawRead32");
    ratio("DecompressOgg", "RawDecompress");
    ratio("SyncMix32", "RawSaturatingAdd32");
    benchmark::Shutdown();
    return 0;
}
