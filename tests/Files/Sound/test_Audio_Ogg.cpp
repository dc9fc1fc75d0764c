// Ogg Vorbis: the header reader and the whole-sound decoder against
// ogginfo and oggdec, the memory reader's bounds, damaged and >2-channel
// streams, and the streaming channels on the test back end.
#include <cmath>
#include <cstdio>
#include <semaphore>
#include <sstream>

#include "OggFixture.h"

using namespace oggtest;
using assetwriter::AssetWriter;

namespace {

// FixturePaths joins a bare file name straight onto this, so the trailing slash has to stay.
const char* kFreedesktop = "/usr/share/sounds/freedesktop/stereo/";

// The defaults mean "not found": a rate of 0 and a length of -1 survive when ogginfo prints no
// matching line, and the caller tests the rate before it trusts the rest.
struct OggInfo {
    int32_t rate = 0, channels = 0;
    double seconds = -1;
};

// ogginfo's reading of a file.
OggInfo OggInfoOf(const std::string& path) {
    OggInfo info;
    const RunResult r = RunProgram("ogginfo", "'" + path + "'");
    std::istringstream lines(r.out);
    // sscanf returns the number of fields it converted, so each test asks for the exact count. A
    // length of 1m:02.5s gives m = 1 and s = 2.5, hence 62.5 seconds. If a line appears more than
    // once, the last one wins.
    for (std::string line; std::getline(lines, line);) {
        int m = 0;
        double s = 0;
        if (std::sscanf(line.c_str(), "Rate: %d", &info.rate) == 1) continue;
        if (std::sscanf(line.c_str(), "Channels: %d", &info.channels) == 1) continue;
        if (std::sscanf(line.c_str(), "\tPlayback length: %dm:%lfs", &m, &s) == 2 ||
            std::sscanf(line.c_str(), "Playback length: %dm:%lfs", &m, &s) == 2)
            info.seconds = m * 60 + s;
    }
    return info;
}

// oggdec's raw 16-bit little-endian PCM of a file.
std::vector<int16_t> OggdecPcm(const std::string& path) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quill-oggdec-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return {};
    // Just the unique name is needed. The empty file stays behind to reserve it, and oggdec writes
    // over it.
    close(fd);
    // Raw output (-R) has no WAV header, so the file is nothing but samples, two bytes each. The
    // other switches ask for quiet running, 16 bits, little-endian order and signed values. The
    // quotes around the path keep spaces in it together.
    const RunResult r = RunProgram("oggdec", "-Q -R -b 16 -e 0 -s 1 -o " + std::string(pattern) + " '" + path + "'");
    std::vector<int16_t> pcm;
    if (r.code == 0) {
        std::ifstream in(pattern, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The integer division drops an odd last byte, and the copy below takes its length from
        // pcm, so it never reads past bytes.
        pcm.resize(bytes.size() / 2);
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    }
    // Removed whether or not oggdec succeeded. After a failure the result is empty, which the
    // caller reports as a file that could not be decoded.
    std::remove(pattern);
    return pcm;
}

// Pearson correlation of two runs of n samples; a difference in gain or offset does not lower it.
// For a = {1, 2} and b = {2, 4} the sums give cov = 10 - 3 * 6 / 2 = 1, va = 5 - 4.5 = 0.5 and vb
// = 20 - 18 = 2, so the result is 1 / sqrt(1) = 1.
double Correlation(const int16_t* a, const int16_t* b, size_t n) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 0; i < n; ++i) {
        sa += a[i], sb += b[i];
        // The products are formed in double because a 16-bit square can reach 2^30, and an int sum
        // would overflow after two of those.
        saa += double(a[i]) * a[i], sbb += double(b[i]) * b[i], sab += double(a[i]) * b[i];
    }
    const double cov = sab - sa * sb / double(n);
    const double va = saa - sa * sa / double(n), vb = sbb - sb * sb / double(n);
    // The sums leave out the division by n, which cancels between cov and the root. A constant
    // signal has no variance and gives 0 instead of dividing by zero; with n = 0 the terms are
    // NaN, the comparisons fail and the result is 0 too.
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0.0;
}

// A file that cannot be opened yields an empty vector, not an error.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tones and a few of the desktop theme's sounds.
std::vector<std::string> FixturePaths() {
    std::vector<std::string> paths;
    for (const char* n : {"mono22", "stereo22", "mono44", "stereo44"})
        paths.push_back(OggFiles::Get().Path(std::string(n) + ".ogg"));
    for (const char* n : {"bell.oga", "complete.oga", "message.oga", "dialog-warning.oga", "audio-volume-change.oga"})
        paths.push_back(std::string(kFreedesktop) + n);
    return paths;
}

// The asset borrows the bytes and does not copy them, so the vector must outlive the asset and
// must not be resized meanwhile. A length of -1 can't come from a real sound, so a test can see
// whether ReadInfo has written one.
std::unique_ptr<CSoundAsset> InMemory(const std::vector<uint8_t>& bytes, const std::string& name = "mem.ogg") {
    auto a = std::make_unique<CSoundAsset>();
    a->compressed = true;
    a->fileName = name;
    a->oggData = bytes.data();
    a->oggLength = int32_t(bytes.size());
    a->length = -1;
    return a;
}

class OggDecodeTest : public OggTest {};

}  // namespace

TEST_F(OggDecodeTest, ReadInfoGivesOgginfosLengthRateAndChannels) {
    for (const std::string& path : FixturePaths()) {
        SCOPED_TRACE(path);
        const OggInfo want = OggInfoOf(path);
        // Without this check a machine that lacks ogginfo or the theme's sounds would compare
        // against the default values.
        ASSERT_GT(want.rate, 0) << "ogginfo could not read it";
        const std::vector<uint8_t> bytes = ReadAll(path);
        auto a = InMemory(bytes);
        ASSERT_TRUE(Audio_Ogg().ReadInfo(a.get()));
        EXPECT_EQ(a->sampleRate, want.rate);
        EXPECT_EQ(a->channels, want.channels);
        // The expected length was parsed from printed text, so the comparison leaves about a
        // millisecond of room.
        EXPECT_NEAR(a->length, want.seconds, 0.0015);
        // totalSamples counts frames, one per moment in time whatever the channel count. Counting
        // left and right separately would make the stereo files come out twice as long.
        EXPECT_NEAR(double(a->totalSamples) / a->sampleRate, want.seconds, 0.0015);
    }
    // A streamed sound reads its file from the game folder.
    CSoundAsset streamed;
    streamed.streamed = streamed.compressed = true;
    streamed.fileName = "stereo44.ogg";
    ASSERT_TRUE(Audio_Ogg().ReadInfo(&streamed));
    // ReadInfo also stores the full path it resolved from the bare file name; the streaming tests
    // below rely on that.
    EXPECT_EQ(streamed.path, OggFiles::Get().Path("stereo44.ogg"));
    EXPECT_EQ(streamed.channels, 2);
    EXPECT_NEAR(streamed.length, 2.0, 0.0015);
    // No such file: a message, nothing changed.
    CSoundAsset missing;
    missing.streamed = true;
    missing.fileName = "nowhere.ogg";
    // A recognisable value, so that a write on the failure path would show.
    missing.length = -1;
    g_AudioLog.clear();
    EXPECT_FALSE(Audio_Ogg().ReadInfo(&missing));
    EXPECT_NE(g_AudioLog.find("can't find file for nowhere.ogg at "), std::string::npos) << g_AudioLog;
    EXPECT_FLOAT_EQ(missing.length, -1.0f);
    EXPECT_TRUE(missing.path.empty());
}

TEST_F(OggDecodeTest, DecompressGivesOggdecsSamplesAndOneBufferOfThem) {
    ASSERT_TRUE(Boot(AssetWriter{}));
    for (const std::string& path : FixturePaths()) {
        SCOPED_TRACE(path);
        const std::vector<int16_t> want = OggdecPcm(path);
        ASSERT_FALSE(want.empty()) << "oggdec could not decode it";
        const std::vector<uint8_t> bytes = ReadAll(path);
        OggPcm pcm;
        ASSERT_TRUE(Ogg_DecodeAll(bytes.data(), int32_t(bytes.size()), "x", &pcm));
        // This must be an ASSERT: the correlation below reads want.size() samples from pcm.data
        // and would run off its end if the decoder had produced fewer.
        ASSERT_EQ(pcm.bytes, int64_t(want.size() * 2)) << "sample count";
        // Two decoders may round a sample differently, so the waveforms are compared by shape and
        // not value by value.
        EXPECT_GT(Correlation(reinterpret_cast<const int16_t*>(pcm.data), want.data(), want.size()), 0.999);

        g_AudioLog.clear();
        auto a = InMemory(bytes, "snd.ogg");
        // The same bytes again, now through the path that ends in an OpenAL buffer. Its size,
        // channels and rate are read back from the back end and must match the plain decode.
        const uint32_t buffer = Audio_Ogg().DecompressOgg(a.get());
        ASSERT_NE(buffer, 0u) << g_AudioLog;
        EXPECT_NE(g_AudioLog.find("Decoding ogg snd.ogg ...\n"), std::string::npos);
        EXPECT_EQ(g_AudioLog.find("unexpected"), std::string::npos) << g_AudioLog;
        int32_t size = 0, channels = 0, frequency = 0;
        qalGetBufferi(buffer, QAL_SIZE, &size);
        qalGetBufferi(buffer, QAL_CHANNELS, &channels);
        qalGetBufferi(buffer, QAL_FREQUENCY, &frequency);
        EXPECT_EQ(size, int32_t(want.size() * 2));
        EXPECT_EQ(channels, pcm.channels);
        EXPECT_EQ(frequency, pcm.rate);
        qalDeleteBuffers(1, &buffer);
    }
}

TEST_F(OggDecodeTest, DamagedAndManyChannelStreamsAreRefusedWithAMessage) {
    ASSERT_TRUE(Boot(AssetWriter{}));
    const std::vector<uint8_t> good = OggFiles::Get().Bytes("mono22.ogg");
    const std::vector<uint8_t> three = OggFiles::Get().Bytes("three22.ogg");
    std::vector<uint8_t> garbage(4000);
    // A fixed formula keeps the garbage the same on every run, so a failure can be repeated.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 131 + 7);
    std::vector<uint8_t> flipped = good;
    // The first 200 bytes stay intact, so the damage starts further into the stream. XOR with a
    // non-zero value is sure to change each byte it touches.
    for (size_t i = 200; i < flipped.size(); i += 97) flipped[i] ^= 0x5A;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;  // null: any outcome but a crash
    } cases[] = {
        {"header only", {good.begin(), good.begin() + 60}, "opening ogg stream"},
        {"garbage", garbage, "opening ogg stream"},
        {"three channels", three, "only mono and stereo"},
        {"flipped bytes", flipped, nullptr},
        {"cut in half", {good.begin(), good.begin() + long(good.size() / 2)}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_AudioLog.clear();
        auto a = InMemory(c.bytes);
        const uint32_t buffer = Audio_Ogg().DecompressOgg(a.get());
        if (c.message != nullptr) {
            EXPECT_EQ(buffer, 0u);
            EXPECT_NE(g_AudioLog.find(c.message), std::string::npos) << g_AudioLog;
        }
        // The cases without a message may still decode in part and return a buffer, which then has
        // to be freed here.
        if (buffer != 0) qalDeleteBuffers(1, &buffer);
        // A fresh asset, so that nothing DecompressOgg stored in the first one can influence
        // ReadInfo.
        auto b = InMemory(c.bytes);
        Audio_Ogg().ReadInfo(b.get());  // never crashes
    }
    // Nothing at all: no message, no buffer.
    CSoundAsset empty;
    empty.compressed = true;
    EXPECT_EQ(Audio_Ogg().DecompressOgg(&empty), 0u);
}

TEST(OggMemory, TheReaderNeverLeavesTheData) {
    const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    SOggMemory m{data, 10, 0};
    const ov_callbacks& cb = kOggMemoryCallbacks;
    // The rows form one sequence: each seek starts from the position the row before it left
    // behind, so adding or moving a row changes what the later ones should expect.
    struct Seek {
        int64_t offset;
        int whence;
        int result;
        int32_t position;
    } seeks[] = {
        {4, SEEK_SET, 0, 4},    {2, SEEK_CUR, 0, 6},  {-1, SEEK_END, 0, 9},          {-20, SEEK_CUR, -1, 9},
        {-1, SEEK_SET, -1, 9},  {0, SEEK_END, 0, 10}, {1, SEEK_END, -1, 10},         {3, SEEK_SET, 0, 3},
        {11, SEEK_SET, -1, 10}, {0, 7, -1, 10},       {INT64_MIN, SEEK_CUR, -1, 10}, {INT64_MAX, SEEK_CUR, -1, 10},
    };
    // A refused seek before the start leaves the position alone: -20 from 9 stays at 9. One past
    // the end also returns -1 but moves to the end: 11 after position 3 leaves 10. Exactly 10 is
    // allowed, as the end itself. An unknown whence changes nothing, and the INT64 extremes must
    // be refused without the sum overflowing.
    for (const Seek& s : seeks) {
        EXPECT_EQ(cb.seek_func(&m, s.offset, s.whence), s.result) << s.offset << " " << s.whence;
        EXPECT_EQ(m.position, s.position) << s.offset << " " << s.whence;
        EXPECT_EQ(cb.tell_func(&m), s.position);
    }
    uint8_t out[16] = {};
    cb.seek_func(&m, 7, SEEK_SET);
    // Ten bytes less position 7 leaves three, so a request for 16 is cut to 3. The next read
    // starts at the end and returns 0, which is how the decoder learns of end of data.
    EXPECT_EQ(cb.read_func(out, 1, 16, &m), 3u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[2], 9);
    EXPECT_EQ(cb.read_func(out, 1, 16, &m), 0u);
    EXPECT_EQ(cb.read_func(out, SIZE_MAX, 2, &m), 0u) << "an overflowing request reads nothing";
    EXPECT_EQ(cb.close_func(&m), 0);
}

// ---------------------------------------------------------------- streaming

namespace {

// Sounds: 0 short (0.2 s) and 1 long (5 s) mono tones in memory (kind 102),
// 2 a streamed file (kind 100) "vanish.ogg", 3 the stereo tone in memory.
AssetWriter StreamBlock() {
    // Two numberings are in play. audioIndex follows the order of the AddAudio calls, while sound
    // ids follow the AddSound calls. They part at snd_stereo, which is sound 3 but audio 2,
    // because snd_vanish takes an id without having any embedded data.
    AssetWriter w;
    w.AddAudio({OggFiles::Get().Bytes("short22.ogg")});
    w.AddAudio({OggFiles::Get().Bytes("long22.ogg")});
    w.AddAudio({OggFiles::Get().Bytes("stereo22.ogg")});
    w.AddSound({.name = "snd_short", .kind = 102, .extension = ".ogg", .fileName = "short22.ogg", .audioIndex = 0});
    w.AddSound({.name = "snd_long", .kind = 102, .extension = ".ogg", .fileName = "long22.ogg", .audioIndex = 1});
    w.AddSound({.name = "snd_vanish", .kind = 100, .extension = ".ogg", .fileName = "vanish.ogg"});
    w.AddSound({.name = "snd_stereo", .kind = 102, .extension = ".ogg", .fileName = "stereo22.ogg", .audioIndex = 2});
    return w;
}

int32_t BufferSize(uint32_t buffer) {
    int32_t size = 0;
    qalGetBufferi(buffer, QAL_SIZE, &size);
    return size;
}

// Counts how often a source was started. Tests use it to tell continuous playing from a stop and
// restart, which the source's state alone would not show.
int32_t PlaysOf(uint32_t source) {
    int32_t n = 0;
    for (const AudioFakePlay& p : AudioFake_Plays()) n += p.source == source;
    return n;
}

// The worker thread changes the flag, so it is read under the block's mutex.
bool ChannelActive(COggBlock* b, SOggChannel* ch) {
    b->Mutex()->Lock();
    const bool a = ch->active;
    b->Mutex()->Unlock();
    return a;
}

class OggStreamTest : public OggTest {
  protected:
    void SetUp() override {
        OggTest::SetUp();
        ASSERT_TRUE(Boot(StreamBlock()));
        // The mapping tests depend on this pool size: 128 sources over 4 blocks make 32 channels
        // per block.
        ASSERT_EQ(Audio_SourceCount(), 128);
    }
};

}  // namespace

TEST_F(OggStreamTest, SourcesMapToBlocksAndChannels) {
    EXPECT_EQ(Audio_Ogg().BlockCount(), 4);
    EXPECT_EQ(Audio_Ogg().ChannelTotal(), 128);
    EXPECT_EQ(Audio_Ogg().FindChannel(5), nullptr) << "no channel before its block runs";
    struct Case {
        int32_t source, block, channel;
    } cases[] = {{5, 1, 1}, {0, 0, 0}, {127, 3, 31}, {4, 0, 1}, {10, 2, 2}};
    // Neighbouring sources go to different blocks: the block is source % 4 and the channel source
    // / 4. Source 127 gives block 3, channel 31; source 10 gives block 2, channel 2. The play
    // comes first because a block has no channels until a command has started it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_GE(Audio_Ogg().PlaySound(c.source, Audio_GetSoundId(0), false, 0.0f), 0);
        SOggChannel* ch = Audio_Ogg().FindChannel(c.source);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch, Audio_Ogg().Block(c.block)->Channel(c.channel));
        EXPECT_EQ(ch->sourceIndex, c.source);
        EXPECT_EQ(ch->source, Audio_SourceName(c.source));
        EXPECT_EQ(Audio_Ogg().Block(c.block)->FirstSource(), c.block);
    }
    // A pool that is no multiple of four: the extra channels have no source
    // and take no command.
    Audio_SetChannelCount(10);
    // Ten sources are rounded up to 12 channels, three per block. Sources 10 and 11 would be the
    // extra ones.
    EXPECT_EQ(Audio_Ogg().ChannelTotal(), 12);
    EXPECT_EQ(Audio_Ogg().PlaySound(10, Audio_GetSoundId(0), false, 0.0f), -1);
    // Source 6 belongs to block 2 as well, so this play creates the block whose sourceless channel
    // is inspected next: channel 2 of block 2 stands for source 2 + 2 * 4 = 10.
    EXPECT_GE(Audio_Ogg().PlaySound(6, Audio_GetSoundId(0), false, 0.0f), 0);
    ASSERT_TRUE(Audio_Ogg().Block(2)->Created());
    EXPECT_EQ(Audio_Ogg().Block(2)->Channel(2)->sourceIndex, 10);
    EXPECT_EQ(Audio_Ogg().Block(2)->Channel(2)->source, 0u);
}

TEST_F(OggStreamTest, ALoopingStreamShorterThanABufferFillsEachBufferWithSeveralPasses) {
    const int32_t id = Audio_PlaySimpleSound(0, 1, 1);
    ASSERT_GE(id, kFirstVoiceInstanceId);
    CSoundVoice* v = Audio_FindVoice(id);
    COggBlock* b = BlockOf(v->sourceIndex);
    // The buffers are filled on the worker thread, so the test must let it finish a period before
    // looking at the channel.
    ASSERT_TRUE(WaitPeriods(b));
    SOggChannel* ch = Audio_Ogg().FindChannel(v->sourceIndex);
    ASSERT_NE(ch, nullptr);
    // 0.2 s of 22050 Hz mono is 8820 bytes: a full half takes 7.4 passes.
    EXPECT_EQ(BufferSize(ch->alBuffers[0]), kOggHalfBytes);
    EXPECT_EQ(BufferSize(ch->alBuffers[1]), kOggHalfBytes);
    const uint32_t source = Audio_SourceName(v->sourceIndex);
    EXPECT_EQ(AudioFake_Source(source).queued, 2);
    // Three buffers' time later the stream still plays on refilled buffers.
    for (int i = 0; i < 3; ++i) {
        // One second is less than the 1.486 s that a full mono half lasts (32768 samples at 22050
        // Hz), so the worker gets a turn to refill before both queued buffers run out.
        Advance(1.0);
        ASSERT_TRUE(WaitPeriods(b));
        Tick();
    }
    EXPECT_EQ(AudioFake_Source(source).state, QAL_PLAYING);
    EXPECT_EQ(AudioFake_Source(source).queued, 2);
    EXPECT_GE(ch->buffersPlayed.load(), 1);
    EXPECT_EQ(BufferSize(ch->alBuffers[0]), kOggHalfBytes);
    EXPECT_TRUE(Audio_IsPlaying(id));
    // A source that runs out of buffers stops and would need a second start, so a single play
    // proves there was no gap.
    EXPECT_EQ(PlaysOf(source), 1) << "never ran dry";
}

TEST_F(OggStreamTest, AStreamThatEndsDrainsAndItsVoiceIsFreed) {
    const int32_t id = Audio_PlaySimpleSound(0, 1, 0);
    ASSERT_GE(id, kFirstVoiceInstanceId);
    CSoundVoice* v = Audio_FindVoice(id);
    COggBlock* b = BlockOf(v->sourceIndex);
    ASSERT_TRUE(WaitPeriods(b));
    SOggChannel* ch = Audio_Ogg().FindChannel(v->sourceIndex);
    EXPECT_EQ(BufferSize(ch->alBuffers[0]), 8820);
    EXPECT_EQ(AudioFake_Source(Audio_SourceName(v->sourceIndex)).queued, 1) << "nothing left for the second";
    Tick();
    EXPECT_TRUE(Audio_IsPlaying(id));
    // Just beyond the 0.2 s of sound. The end then travels in two steps: the worker clears the
    // channel's active flag, and the next Tick sees that and frees the voice. Hence the wait
    // before the Tick.
    Advance(0.25);
    ASSERT_TRUE(WaitPeriods(b));
    EXPECT_FALSE(ChannelActive(b, ch));
    Tick();
    EXPECT_FALSE(v->active);
    EXPECT_FALSE(Audio_IsPlaying(id));
}

TEST_F(OggStreamTest, APlayAndAStopInOnePeriodNeverStart) {
    const int32_t s = 6;
    Audio_Ogg().StopSound(s);  // starts the block's worker; a stop on an idle channel does nothing
    COggBlock* b = BlockOf(s);
    ASSERT_TRUE(b->Created());
    ASSERT_TRUE(WaitPeriods(b));
    // Forgets earlier starts, so the count below covers just this play and stop.
    AudioFake_ClearPlays();
    b->Mutex()->Lock();  // the worker cannot take the commands in between
    EXPECT_EQ(Audio_Ogg().PlaySound(s, Audio_GetSoundId(1), false, 0.0f), 1);
    Audio_Ogg().StopSound(s);
    b->Mutex()->Unlock();
    ASSERT_TRUE(WaitPeriods(b));
    EXPECT_EQ(PlaysOf(Audio_SourceName(s)), 0);
    SOggChannel* ch = Audio_Ogg().FindChannel(s);
    EXPECT_EQ(ch->state, kOggIdle);
    EXPECT_FALSE(ChannelActive(b, ch));
    // The play was cancelled before it took effect, so no decoder may be left open for it either.
    EXPECT_FALSE(ch->decoderOpen);
}

TEST_F(OggStreamTest, APlayWhilePlayingRestartsFromTheStartPosition) {
    const int32_t s = 9;
    CSoundAsset* longSound = Audio_GetSoundId(1);
    ASSERT_GE(Audio_Ogg().PlaySound(s, longSound, false, 0.0f), 0);
    COggBlock* b = BlockOf(s);
    ASSERT_TRUE(WaitPeriods(b));
    SOggChannel* ch = Audio_Ogg().FindChannel(s);
    // Two halves of mono decoded: 2 x 32768 samples in.
    EXPECT_EQ(ov_pcm_tell(&ch->decoder), 65536);
    Advance(0.5);
    ASSERT_TRUE(WaitPeriods(b));
    // The expected position is the start offset plus two decoded halves: 1.5 s * 22050 = 33075,
    // plus 65536, makes 98611. That is still inside the 5 s tone of 110250 samples, so the end of
    // the stream does not disturb the figures.
    struct Case {
        float start;
        int64_t tell;
    } cases[] = {{0.0f, 65536}, {1.0f, 22050 + 65536}, {1.5f, 33075 + 65536}};
    int32_t plays = PlaysOf(Audio_SourceName(s));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ASSERT_GE(Audio_Ogg().PlaySound(s, longSound, false, c.start), 0);
        ASSERT_TRUE(WaitPeriods(b));
        EXPECT_EQ(PlaysOf(Audio_SourceName(s)), ++plays) << "stopped and started again";
        EXPECT_NEAR(double(ov_pcm_tell(&ch->decoder)), double(c.tell), 2.0);
        // The count of played buffers must restart along with the stream, as the track position is
        // worked out from it.
        EXPECT_EQ(ch->buffersPlayed.load(), 0);
        EXPECT_EQ(ch->state, kOggPlaying);
        // Leaves the source partway through a buffer, so the next restart interrupts real
        // playback.
        Advance(0.3);
    }
    // Another sound takes the channel over from its beginning.
    ASSERT_GE(Audio_Ogg().PlaySound(s, Audio_GetSoundId(3), true, 0.0f), 0);
    ASSERT_TRUE(WaitPeriods(b));
    EXPECT_EQ(ch->current, Audio_GetSoundId(3));
    EXPECT_EQ(ch->state, kOggLooping);
    EXPECT_EQ(ch->channelCount, 2);
    // Two stereo halves are 32768 frames of a 26460-frame loop.
    EXPECT_EQ(ov_pcm_tell(&ch->decoder), 32768 - 26460);
}

TEST_F(OggStreamTest, AFileThatVanishedEndsTheChannelAndItsVoiceIsFreedAtTheNextTick) {
    const std::string path = OggFiles::Get().Path("vanish.ogg");
    {
        std::ofstream out(path, std::ios::binary);
        const std::vector<uint8_t> bytes = OggFiles::Get().Bytes("mono22.ogg");
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // This has to run while the file still exists, since the later play uses the path stored here.
    EXPECT_NEAR(Audio_GetSoundLength(2), 1.5f, 0.002f) << "resolves the path";
    ASSERT_EQ(std::remove(path.c_str()), 0);
    const int32_t id = Audio_PlaySimpleSound(2, 1, 0);
    ASSERT_GE(id, kFirstVoiceInstanceId);
    CSoundVoice* v = Audio_FindVoice(id);
    COggBlock* b = BlockOf(v->sourceIndex);
    ASSERT_TRUE(WaitPeriods(b));
    // Cleared after the worker has failed and before the Tick, so the text found below must have
    // been printed by the Tick on the main thread.
    g_AudioLog.clear();
    Tick();
    // The number in parentheses is the block, source % 4, not the source itself.
    const std::string want = "(" + std::to_string(v->sourceIndex % 4) + "): Could not open Ogg file " + path + "\n";
    EXPECT_NE(g_AudioLog.find(want), std::string::npos) << g_AudioLog;
    EXPECT_FALSE(v->active);
    EXPECT_FALSE(Audio_IsPlaying(id));
    EXPECT_EQ(PlaysOf(Audio_SourceName(v->sourceIndex)), 0);
    // The message is printed once.
    g_AudioLog.clear();
    Tick();
    EXPECT_EQ(g_AudioLog.find("Could not open"), std::string::npos);
}

TEST_F(OggStreamTest, TrackPositionCountsPlayedBuffersAndPauseHoldsTheSource) {
    const int32_t id = Audio_PlaySimpleSound(1, 1, 0);
    ASSERT_GE(id, kFirstVoiceInstanceId);
    CSoundVoice* v = Audio_FindVoice(id);
    COggBlock* b = BlockOf(v->sourceIndex);
    ASSERT_TRUE(WaitPeriods(b));
    Advance(2.0);  // one 1.486 s buffer played, 0.514 s into the next
    ASSERT_TRUE(WaitPeriods(b));
    EXPECT_NEAR(Audio_GetTrackPosition(id), 2.0f, 0.01f);
    Audio_PauseSound(id);
    EXPECT_EQ(AudioFake_Source(Audio_SourceName(v->sourceIndex)).state, QAL_PAUSED);
    // Time passes for the fake device, but a paused source must not consume buffers, so the
    // position has to stay at 2.0.
    Advance(1.0);
    ASSERT_TRUE(WaitPeriods(b));
    EXPECT_NEAR(Audio_GetTrackPosition(id), 2.0f, 0.01f);
    Audio_ResumeSound(id);
    Audio_SetTrackPosition(id, 4.0f);
    // The jump is carried out by the worker, so the new position can be read only after it has had
    // a period.
    ASSERT_TRUE(WaitPeriods(b));
    EXPECT_NEAR(Audio_GetTrackPosition(id), 4.0f, 0.01f);
    Advance(0.5);
    EXPECT_NEAR(Audio_GetTrackPosition(id), 4.5f, 0.01f);
}

TEST_F(OggStreamTest, AStolenStreamedVoiceKeepsNothingOfItsEarlierSound) {
    struct Case {
        const char* name;
        bool onEmitter;    // the earlier sound played on emitter a, which is freed after the steal
        bool softStopped;  // the earlier sound was soft-stopped just before the steal
    } cases[] = {{"on an emitter", true, false}, {"soft-stopped", false, true}, {"both", true, true}};
    // Two voices are enough to fill the pool, which forces the third sound to steal.
    Audio_SetChannelCount(2);
    COggBlock* block = BlockOf(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t a = Audio_CreateEmitter(), b = Audio_CreateEmitter();
        Audio_SetEmitterGain(a, 0.5f);
        // The argument orders differ: Audio_PlaySound takes emitter, sound, loop, priority, while
        // Audio_PlaySimpleSound takes sound, priority, loop. The earlier sound has priority 1 and
        // the one that fills the pool 5, so the newcomer with 3 can displace just the first.
        const int32_t old = c.onEmitter ? Audio_PlaySound(a, 1, 1, 1) : Audio_PlaySimpleSound(1, 1, 1);
        ASSERT_EQ(Audio_FindVoice(old), Audio_VoiceAt(0));
        ASSERT_GE(Audio_PlaySimpleSound(1, 5, 1), kFirstVoiceInstanceId);
        ASSERT_TRUE(WaitPeriods(block));
        Tick();
        if (c.softStopped) Audio_StopSound(old);
        // The pool is full: the new sound steals voice 0, the lowest priority.
        const int32_t stolen = Audio_PlaySound(b, 1, 1, 3);
        ASSERT_EQ(Audio_FindVoice(stolen), Audio_VoiceAt(0));
        // Freed after the steal on purpose: if the voice were still tied to emitter a, this would
        // end or alter the new sound.
        if (c.onEmitter) Audio_FreeEmitter(a);
        // Several rounds give a leftover fade or stop from the earlier sound time to reach the
        // voice.
        for (int i = 0; i < 3; ++i) {
            Advance(0.1);
            ASSERT_TRUE(WaitPeriods(block));
            Tick();
        }
        EXPECT_TRUE(Audio_IsPlaying(stolen));
        const AudioFakeSource s = AudioFake_Source(Audio_SourceName(0));
        EXPECT_EQ(s.state, QAL_PLAYING);
        EXPECT_FLOAT_EQ(s.gain, 1.0f) << "emitter b's gain, not a's";
        Audio_FreeEmitter(a);
        Audio_FreeEmitter(b);
        // The next case expects its first sound on voice 0 again, so the voices must be given back
        // first.
        Audio_StopAll(true);
        ASSERT_TRUE(WaitPeriods(block));
        Tick();
    }
}

namespace {

// The worker waits, just before it clears a channel's active flag, until the
// main thread has done what it does in between.
std::binary_semaphore g_aboutToClear{0}, g_clearNow{0};
// -1 matches no source, so the hook lets the worker pass until a test names one.
std::atomic<int32_t> g_heldSource{-1};
// Runs on the worker thread. It announces that the clear is about to happen, then blocks until the
// main thread releases g_clearNow.
void HoldTheClear(int32_t source) {
    if (source != g_heldSource.load()) return;
    // Disarmed before blocking; otherwise a later clear for the same source would wait for a
    // release that never comes.
    g_heldSource = -1;  // once
    g_aboutToClear.release();
    g_clearNow.acquire();
}

}  // namespace

TEST_F(OggStreamTest, TheWorkerKeepsAChannelActiveForAPlayThatCameAfterItsStop) {
    const int32_t first = Audio_PlaySimpleSound(1, 1, 1);
    CSoundVoice* v = Audio_FindVoice(first);
    ASSERT_NE(v, nullptr);
    COggBlock* b = BlockOf(v->sourceIndex);
    ASSERT_TRUE(WaitPeriods(b));
    Tick();
    Audio_SetOggWorkerHook(HoldTheClear);
    // Hook and source are set before the stop is issued, or the worker could pass the clear before
    // anyone holds it.
    g_heldSource = v->sourceIndex;
    Audio_StopAll(true);  // the voice waits for its channel to end
    // The time limit turns a hook that is not reached into a failed test instead of a hang.
    ASSERT_TRUE(g_aboutToClear.try_acquire_for(std::chrono::seconds(5)));
    // While the worker ends the first sound, a streamed sound takes the voice
    // over, as the pool gives a streamed voice whose stop was issued.
    const int32_t second = Audio_PlaySimpleSound(1, 2, 1);
    ASSERT_EQ(Audio_FindVoice(second), v);
    g_clearNow.release();
    // The worker must both finish the interrupted clear and pick up the new play, so it is given
    // more than one period.
    ASSERT_TRUE(WaitPeriods(b, 3));
    Tick();
    Audio_SetOggWorkerHook(nullptr);
    // If the worker cleared the flag without noticing the newer play, the Tick above would have
    // taken the channel for finished and freed the voice under the second sound.
    EXPECT_TRUE(v->active);
    EXPECT_TRUE(Audio_IsPlaying(second));
    EXPECT_EQ(AudioFake_Source(Audio_SourceName(v->sourceIndex)).state, QAL_PLAYING);
    // The second sound's own stop still ends the channel and frees the voice.
    Audio_StopAll(true);
    ASSERT_TRUE(WaitPeriods(b));
    Tick();
    EXPECT_FALSE(v->active);
}
