// Buffer sounds over data buffers, play queues with their events 74, and
// streams: lengths and formats, the refusals, the data buffer held while a
// sound uses it, the order and timing of the queue's reports, the queue's
// voice once the pool has given it away, and the stream table's ids.
#include <cmath>

#include "RuntimeSoundFixture.h"
#include "Win32/QuillonM.h"

using namespace soundtest;

namespace {

// Values for the channels argument of the buffer sound and queue calls. The tests below pass 3 as
// the first value past this range, which must be refused.
constexpr int32_t kMono = 0, kStereo = 1, k3D = 2;

// The result starts at -1, so a query that writes nothing cannot pass for one of the sizes, rates
// or channel counts the tests expect, all of which are 0 or more.
int32_t BufferInfo(uint32_t buffer, int32_t param) {
    int32_t v = -1;
    qalGetBufferi(buffer, param, &v);
    return v;
}

// The id must belong to a live sound: the entry is dereferenced without a null check, and the
// lookup answers null for a freed or never used slot.
uint32_t AlBufferOf(int32_t soundId) { return Audio_GetSoundId(soundId)->alBuffer; }

// s16 mono samples lasting the given seconds at rate.
std::vector<uint8_t> S16(double seconds, int32_t rate) {
    // Two zero bytes per sample, which is silence in this format. Rounding keeps a product that
    // lands just under a whole number from losing a sample: 0.11 s at 16000 Hz is 1760 samples, so
    // 3520 bytes.
    return std::vector<uint8_t>(size_t(std::lround(seconds * rate)) * 2, 0);
}

// Starts each test with one ordinary asset, the two-second tone, as sound 0. It gives the queue
// tests a sound that competes for voices, and gives the free test an id that is valid but is no
// buffer sound. A failed Boot is fatal in SetUp, so googletest then skips the test body.
class BufferSoundTest : public RuntimeSoundTest {
  protected:
    void SetUp() override {
        RuntimeSoundTest::SetUp();
        ASSERT_TRUE(Boot(OneSound("tone440.wav")));
    }
};

}  // namespace

// The same 176400 bytes are read three ways. As 16-bit stereo a frame takes 4 bytes, giving 44100
// frames or 1 s; as 8-bit mono each byte is a sample, giving 4 s; as 16-bit mono, which is what a
// 3D sound becomes, 88200 samples give 2 s.
TEST_F(BufferSoundTest, OneSecondOfS16StereoLastsOneSecondAndTheSameBytesAsU8MonoFour) {
    const int32_t data = DataBuffers::Holding(std::vector<uint8_t>(44100 * 4, 0));
    const int32_t stereo = Audio_CreateBufferSound(data, buffer_s16, 44100, 0, 0, kStereo);
    const int32_t mono = Audio_CreateBufferSound(data, buffer_u8, 44100, 0, 0, kMono);
    EXPECT_EQ(stereo, 100000);
    EXPECT_EQ(mono, 100001);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(stereo), 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(mono), 4.0f);
    EXPECT_EQ(BufferInfo(AlBufferOf(stereo), QAL_CHANNELS), 2);
    EXPECT_EQ(BufferInfo(AlBufferOf(stereo), QAL_BITS), 16);
    EXPECT_EQ(BufferInfo(AlBufferOf(mono), QAL_CHANNELS), 1);
    EXPECT_EQ(BufferInfo(AlBufferOf(mono), QAL_BITS), 8);
    // A 3D sound is mono.
    const int32_t spatial = Audio_CreateBufferSound(data, buffer_s16, 44100, 0, 0, k3D);
    EXPECT_EQ(BufferInfo(AlBufferOf(spatial), QAL_CHANNELS), 1);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(spatial), 2.0f);
    // It plays, for as long as it lasts.
    const int32_t voice = Audio_PlaySimpleSound(stereo, 1, 0);
    ASSERT_GT(voice, 0);
    // At 60 frames a second, 59 frames reach about 0.983 s, just short of the sound's end. Two
    // more are run because 60 frames of a whole 16666 us add up to only 999960 us.
    for (int i = 0; i < 59; ++i) Frame();
    EXPECT_TRUE(Audio_IsPlaying(voice));
    Frame(), Frame();
    EXPECT_FALSE(Audio_IsPlaying(voice));
}

// Sizes are checked against a 5000-byte buffer: offset 1000 with length 0 leaves 4000 bytes, and
// 4998 with length 2 ends exactly on the last byte. Rates are held between 1000 and 48000, so 100
// becomes 1000 and 96000 becomes 48000.
TEST_F(BufferSoundTest, OffsetAndLengthChooseTheBytesAndTheRateIsClamped) {
    const int32_t data = DataBuffers::Holding(std::vector<uint8_t>(5000, 0));
    struct Case {
        int32_t offset, length, rate;
        int32_t size, frequency;
    } cases[] = {
        {1000, 0, 22050, 4000, 22050},  // length 0: the rest of the buffer
        {-50, 0, 22050, 5000, 22050},   // a negative offset starts at 0
        {0, 5000, 100, 5000, 1000},    {4998, 2, 96000, 2, 48000},
        {5000, 0, 8000, 0, 8000},  // nothing left: an empty sound
    };
    for (const Case& c : cases) {
        const int32_t id = Audio_CreateBufferSound(data, buffer_u8, c.rate, c.offset, c.length, kMono);
        ASSERT_GE(id, 100000) << c.offset << "/" << c.length;
        EXPECT_EQ(BufferInfo(AlBufferOf(id), QAL_SIZE), c.size) << c.offset << "/" << c.length;
        EXPECT_EQ(BufferInfo(AlBufferOf(id), QAL_FREQUENCY), c.frequency) << c.offset << "/" << c.length;
    }
    // No sound is freed in the loop, so each of the five cases still has its hold on the buffer,
    // the empty sound included.
    EXPECT_EQ(DataBuffers::Find(data)->inUseCount, 5);
}

// The range cases sit just past the 5000 bytes: 4000 + 1001 ends at 5001, and offset 5001 fails
// even with length 0. For the last case, 2147483000 + 2000 is 2147485000, above the 32-bit limit
// of 2147483647; a wrapped sum would be negative and slip under the used size.
TEST_F(BufferSoundTest, BadArgumentsAreRefusedWithTheirMessages) {
    const int32_t data = DataBuffers::Holding(std::vector<uint8_t>(5000, 0));
    const int32_t empty = DataBuffers::Create(64, buffer_grow, 1);
    DataBuffers::Find(empty)->usedSize = 0;  // room, but nothing written
    const char* kShort = "audio_create_buffer_sound: not enough data in buffer to create sound with offset";
    struct Case {
        const char* name;
        int32_t buffer, type, offset, length, channels;
        const char* log;     // on the debug console, or null
        const char* script;  // a script error, or null
    } cases[] = {
        {"signed 8-bit", data, buffer_s8, 0, 0, kMono, nullptr,
         "audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)"},
        {"no buffer", 77, buffer_u8, 0, 0, kMono, "audio_create_buffer_sound: Invalid buffer id: 77\n", nullptr},
        {"empty buffer", empty, buffer_u8, 0, 0, kMono,
         "audio_create_buffer_sound: not queueing data, buffer 1 is empty\n", nullptr},
        {"channels 3", data, buffer_u8, 0, 0, 3, nullptr,
         "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d"},
        {"past the end", data, buffer_u8, 4000, 1001, kMono, kShort, nullptr},
        {"offset past the end", data, buffer_u8, 5001, 0, kMono, kShort, nullptr},
        {"negative length", data, buffer_u8, 0, -1, kMono, kShort, nullptr},
        // In 32 bits this end would wrap below the used size.
        {"offset and length past 2^31", data, buffer_u8, 2147483000, 2000, kMono, kShort, nullptr},
    };
    // Both records are cleared first, so a message left by one case cannot satisfy the next. A
    // null script column is itself checked, as no script error may be raised, whereas a null log
    // column leaves the console text unchecked.
    for (const Case& c : cases) {
        g_AudioLog.clear();
        g_ScriptErrors.clear();
        EXPECT_EQ(Audio_CreateBufferSound(c.buffer, c.type, 44100, c.offset, c.length, c.channels), -1) << c.name;
        if (c.log != nullptr) {
            EXPECT_TRUE(Logged(c.log)) << c.name << ": " << g_AudioLog;
        }
        if (c.script != nullptr) {
            ASSERT_EQ(g_ScriptErrors.size(), 1u) << c.name;
            EXPECT_EQ(g_ScriptErrors[0], c.script) << c.name;
        } else {
            EXPECT_TRUE(g_ScriptErrors.empty()) << c.name;
        }
    }
    EXPECT_EQ(DataBuffers::Find(data)->inUseCount, 0) << "no refused sound holds the buffer";
    // 100000 is the first buffer sound id, so an empty slot there shows that no refused call left
    // a half-made sound behind.
    EXPECT_TRUE(Audio_GetSoundId(100000) == nullptr);
}

// Two sounds over one data buffer each count as a user, so the buffer can be deleted only after
// both are freed. The first is also playing when it is freed, which covers the harder path.
TEST_F(BufferSoundTest, ADataBufferCannotBeDeletedWhileASoundUsesIt) {
    const int32_t data = DataBuffers::Holding(S16(0.5, 22050));
    const int32_t a = Audio_CreateBufferSound(data, buffer_s16, 22050, 0, 0, kMono);
    const int32_t b = Audio_CreateBufferSound(data, buffer_s16, 22050, 100, 0, kMono);
    const int32_t voice = Audio_PlaySimpleSound(a, 1, 1);
    ASSERT_TRUE(Audio_IsPlaying(voice));
    // Counted after both sounds exist, so the later drop of one can only be the freed sound's
    // buffer. OpenAL refuses to delete a buffer still attached to a source, hence the voice has to
    // let go of it first.
    const int32_t buffers = AudioFake_LiveBuffers();
    EXPECT_FALSE(DataBuffers::Delete(data));
    EXPECT_EQ(Audio_FreeBufferSound(a), 1);
    // No frame runs between the free and this check, so the stop has to happen inside the free
    // call and not in a later tick.
    EXPECT_FALSE(Audio_IsPlaying(voice)) << "its voice stopped at once";
    EXPECT_EQ(AudioFake_LiveBuffers(), buffers - 1) << "the playing buffer was detached and deleted";
    EXPECT_FALSE(DataBuffers::Delete(data)) << "the second sound still holds it";
    EXPECT_EQ(Audio_FreeBufferSound(a), 0) << "already freed";
    EXPECT_EQ(Audio_FreeBufferSound(b), 1);
    EXPECT_TRUE(DataBuffers::Delete(data));
    // These ids cover a negative one, the loaded asset 0, the id just below the buffer sound
    // range, a slot never used and the first queue id. Each answers 0.
    for (int32_t bad : {-1, 0, 99999, 100002, 200000}) EXPECT_EQ(Audio_FreeBufferSound(bad), 0) << bad;
    // A freed slot is the next one taken.
    const int32_t again = DataBuffers::Holding(S16(0.1, 22050));
    // Both slots are free by now, and the lower one is taken.
    EXPECT_EQ(Audio_CreateBufferSound(again, buffer_s16, 22050, 0, 0, kMono), 100000);
}

// The buffers last 0.11, 0.21 and 0.13 s and play back to back on one voice, so they end at 0.11,
// 0.32 and 0.45 s after the start. The 40 frames of the loop last about 0.67 s, enough for all
// three reports.
TEST_F(BufferSoundTest, ThreeQueuedBuffersReportInPlayingOrderEachInTheTickAfterItFinished) {
    const int32_t queue = Audio_CreatePlayQueue(buffer_s16, 16000, kMono);
    ASSERT_EQ(queue, 200000);
    EXPECT_TRUE(Logged("create queue 200000\n"));
    const double seconds[] = {0.11, 0.21, 0.13};
    int32_t data[3];
    int32_t voice = -1;
    for (int i = 0; i < 3; ++i) {
        data[i] = DataBuffers::Holding(S16(seconds[i], 16000));
        const int32_t v = Audio_QueueBufferSound(queue, data[i], 0, 0);
        ASSERT_GT(v, 0);
        if (i > 0) {
            EXPECT_EQ(v, voice) << "one voice for the queue";
        }
        voice = v;
    }
    Frame();
    EXPECT_TRUE(TakeEvents().empty()) << "queuing does not start the queue";
    // Read after the idle frame above, so that report times count from the moment the queue is
    // played.
    const uint64_t start = g_ClockUs;
    const int32_t playing = Audio_PlaySimpleSound(queue, 1, 0);
    ASSERT_GT(playing, 0);
    EXPECT_EQ(Audio_PlaySimpleSound(queue, 1, 0), -1) << "a playing queue is not played again";

    struct Report {
        double buffer, shutdown, queueId;
        uint64_t at;
    };
    std::vector<Report> reports;
    for (int f = 0; f < 40; ++f) {
        Frame();
        for (const PostedEvent& e : TakeEvents())
            if (e.subtype == 74)
                reports.push_back(
                    {e.Real("buffer_id"), e.Real("queue_shutdown"), e.Real("queue_id"), g_ClockUs - start});
    }
    ASSERT_EQ(reports.size(), 3u);
    const uint64_t frameUs = 1000000 / 60;
    double finished = 0;
    for (int i = 0; i < 3; ++i) {
        // A running sum, because each buffer starts where the one before it ended. The report must
        // fall in the window from that end up to, but not including, one frame later.
        finished += seconds[i];
        const auto finishedUs = static_cast<uint64_t>(finished * 1e6);
        EXPECT_EQ(reports[size_t(i)].buffer, data[i]) << i;
        EXPECT_EQ(reports[size_t(i)].shutdown, 0.0) << i;
        EXPECT_EQ(reports[size_t(i)].queueId, queue) << i;
        EXPECT_GE(reports[size_t(i)].at, finishedUs) << i << ": not before the buffer finished";
        EXPECT_LT(reports[size_t(i)].at, finishedUs + frameUs) << i << ": in the first tick after it";
    }
    // Deletion succeeds only when no sound holds the data, so this shows that a finished buffer's
    // sound is freed by the queue without any call from the script.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(DataBuffers::Delete(data[i])) << "each played buffer sound was freed";
    EXPECT_EQ(Audio_GetSoundId(100000), nullptr);
}

// The buffers last 0.1, 0.15 and 0.2 s. The test frees the queue right after the first report,
// with the second buffer playing and the third still waiting; both must come back marked as
// shutdown, in queue order.
TEST_F(BufferSoundTest, FreeingAQueueWithTwoBuffersLeftReportsBothAsShutdown) {
    const int32_t queue = Audio_CreatePlayQueue(buffer_s16, 16000, kMono);
    int32_t data[3];
    for (int i = 0; i < 3; ++i) {
        data[i] = DataBuffers::Holding(S16(0.1 + 0.05 * i, 16000));
        ASSERT_GT(Audio_QueueBufferSound(queue, data[i], 0, 0), 0);
    }
    ASSERT_GT(Audio_PlaySimpleSound(queue, 1, 0), 0);
    std::vector<PostedEvent> events;
    // The limit of one second on the test clock ends the loop if no report ever comes; the first
    // is due soon after 0.1 s.
    while (events.empty() && g_ClockUs < 1000000) {
        Frame();
        events = TakeEvents();
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Real("buffer_id"), data[0]);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    // Taken without running a frame, so the shutdown reports have to be posted by the free call
    // itself.
    events = TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(events[size_t(i)].subtype, 74);
        EXPECT_EQ(events[size_t(i)].Real("queue_id"), queue);
        EXPECT_EQ(events[size_t(i)].Real("buffer_id"), data[i + 1]);
        EXPECT_EQ(events[size_t(i)].Real("queue_shutdown"), 1.0);
    }
    EXPECT_FALSE(Audio_IsPlaying(queue));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(DataBuffers::Delete(data[i])) << i;
    EXPECT_EQ(Audio_FreePlayQueue(queue), 0);
    Frame();
    EXPECT_TRUE(TakeEvents().empty());
    // The format differs from the first queue's, yet the id is the same: a freed slot is reused
    // whatever it held.
    EXPECT_EQ(Audio_CreatePlayQueue(buffer_u8, 8000, kMono), queue) << "the slot is taken again";
}

// Queues hold rates to the same 1000 to 48000 range as buffer sounds, while a wrong format or
// channel value creates nothing and raises exactly one script error.
TEST_F(BufferSoundTest, QueueRatesAreClampedAndBadKindsAreScriptErrors) {
    struct Case {
        int32_t type, rate, channels;
        int32_t expectRate;  // -1: refused
        const char* script;
    } cases[] = {
        {buffer_s16, 100, kMono, 1000, nullptr},
        {buffer_s16, 96000, kStereo, 48000, nullptr},
        {buffer_u8, 22050, k3D, 22050, nullptr},
        {buffer_s16, 22050, 3, -1, "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d"},
        {buffer_u16, 22050, kMono, -1, "audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)"},
    };
    for (const Case& c : cases) {
        g_ScriptErrors.clear();
        const int32_t id = Audio_CreatePlayQueue(c.type, c.rate, c.channels);
        if (c.expectRate < 0) {
            EXPECT_EQ(id, -1);
            ASSERT_EQ(g_ScriptErrors.size(), 1u);
            EXPECT_EQ(g_ScriptErrors[0], c.script);
            continue;
        }
        ASSERT_GE(id, 200000);
        EXPECT_EQ(Audio_GetSoundId(id)->sampleRate, c.expectRate);
        EXPECT_TRUE(Audio_GetSoundId(id)->isQueue);
    }
    g_AudioLog.clear();
    EXPECT_EQ(Audio_QueueBufferSound(200099, DataBuffers::Holding(S16(0.1, 8000)), 0, 0), -1);
    EXPECT_TRUE(Logged("audio_queue_buffer_sound : Invalid queue id: 200099\n"));
    // Queue 200000 is live, made by the first case, so only the data buffer is wrong. Making a
    // buffer sound from it fails with -1, and that -1 is the id the queue's message shows.
    EXPECT_EQ(Audio_QueueBufferSound(200000, 55, 0, 0), -1);
    EXPECT_TRUE(Logged("audio_queue_buffer_sound : Invalid buffer sound id: -1\n"));
}

// Covers a queue that still remembers a voice now playing something else. Queuing more data must
// not touch that voice, or the queue's buffer would land on the tone's source and freeing the
// queue would stop the tone.
TEST_F(BufferSoundTest, AQueueWhoseVoiceWentToAnotherSoundTakesAFreshOne) {
    const int32_t queue = Audio_CreatePlayQueue(buffer_s16, 16000, kMono);
    const int32_t first = DataBuffers::Holding(S16(0.05, 16000));
    ASSERT_GT(Audio_QueueBufferSound(queue, first, 0, 0), 0);
    ASSERT_GT(Audio_PlaySimpleSound(queue, 1, 0), 0);
    // Six frames are about 0.1 s, twice the buffer's length, so the queue is empty and idle
    // afterwards.
    for (int i = 0; i < 6; ++i) Frame();
    ASSERT_EQ(TakeEvents().size(), 1u);
    // The queue has run dry: the pool hands its voice to the next sound.
    const int32_t tone = Audio_PlaySimpleSound(0, 1, 1);
    ASSERT_GT(tone, 0);
    ASSERT_EQ(Audio_VoiceAt(0)->soundId, 0) << "the queue's voice now plays the tone";
    const uint32_t toneSource = Audio_SourceName(0);

    const int32_t second = DataBuffers::Holding(S16(0.05, 16000));
    g_AudioLog.clear();
    const int32_t v = Audio_QueueBufferSound(queue, second, 0, 0);
    ASSERT_GT(v, 0);
    EXPECT_FALSE(Logged("OpenAL Error")) << g_AudioLog;
    EXPECT_NE(Audio_VoiceAt(0)->soundId, queue);
    EXPECT_EQ(AudioFake_Source(toneSource).queued, 1) << "the tone's source holds only its own buffer";
    ASSERT_GT(Audio_PlaySimpleSound(queue, 1, 0), 0);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    EXPECT_TRUE(Audio_IsPlaying(tone)) << "freeing the queue left the tone alone";
    const auto events = TakeEvents();
    // The first buffer's report was taken earlier, and no frame has run since the queue was played
    // again, so only the second buffer is left to return.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Real("buffer_id"), second);
    EXPECT_EQ(events[0].Real("queue_shutdown"), 1.0);
}

// Changing the channel count replaces the voice pool, so a queue that kept its old voice would
// point into a pool that is gone. Both queues must lose their voice and hand back their buffers as
// shutdown, yet stay usable under the same ids.
TEST_F(BufferSoundTest, AChannelRebuildReturnsTheQueuesBuffersAndEachQueueTakesAFreshVoice) {
    // One queue playing, one with a buffer queued but never played.
    const int32_t playing = Audio_CreatePlayQueue(buffer_s16, 16000, kMono);
    const int32_t waiting = Audio_CreatePlayQueue(buffer_s16, 16000, kMono);
    const int32_t early[] = {DataBuffers::Holding(S16(0.5, 16000)), DataBuffers::Holding(S16(0.5, 16000))};
    ASSERT_GT(Audio_QueueBufferSound(playing, early[0], 0, 0), 0);
    ASSERT_GT(Audio_QueueBufferSound(waiting, early[1], 0, 0), 0);
    ASSERT_GT(Audio_PlaySimpleSound(playing, 1, 0), 0);
    Frame();
    ASSERT_TRUE(TakeEvents().empty());

    Audio_SetChannelCount(16);
    EXPECT_EQ(Audio_GetSoundId(playing)->queueVoice, nullptr);
    EXPECT_EQ(Audio_GetSoundId(waiting)->queueVoice, nullptr);
    const auto returned = TakeEvents();
    EXPECT_EQ(returned.size(), 2u);
    // The size check above does not stop the test, so the bound keeps the loop from reading past a
    // shorter list.
    for (size_t i = 0; i < std::min<size_t>(2, returned.size()); ++i) {
        EXPECT_EQ(returned[i].Real("buffer_id"), early[i]) << i;
        EXPECT_EQ(returned[i].Real("queue_shutdown"), 1.0) << i;
    }
    for (int32_t data : early) EXPECT_TRUE(DataBuffers::Delete(data)) << "no buffer sound holds it any more";

    // Each queue takes a voice of the new pool and plays through it.
    for (int32_t queue : {playing, waiting}) {
        SCOPED_TRACE(queue);
        const int32_t data = DataBuffers::Holding(S16(0.05, 16000));
        const int32_t voice = Audio_QueueBufferSound(queue, data, 0, 0);
        ASSERT_GT(voice, 0);
        EXPECT_EQ(Audio_GetSoundId(queue)->queueVoice, Audio_FindSoundVoice(queue));
        ASSERT_GT(Audio_PlaySimpleSound(queue, 1, 0), 0);
        std::vector<PostedEvent> events;
        // Ten frames are about 0.17 s, ample for a buffer of 0.05 s. This time the report must
        // carry shutdown 0, as the buffer played to its end.
        for (int f = 0; f < 10 && events.empty(); ++f) {
            Frame();
            events = TakeEvents();
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Real("queue_id"), queue);
        EXPECT_EQ(events[0].Real("buffer_id"), data);
        EXPECT_EQ(events[0].Real("queue_shutdown"), 0.0);
        EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    }
}

// ---------------------------------------------------------------- streams

namespace {

// Gives each test its own folder with four stream files and names a data file inside it, because
// relative stream names are resolved against the data file's folder. The files hold just the
// four-byte Ogg page marker: these tests create and destroy streams but never play them.
class StreamTest : public BufferSoundTest {
  protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X characters in place with the name it
        // chose.
        char pattern[] = "/tmp/quill-streams-XXXXXX";
        dir_ = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        Runner_SetDataFileName((dir_ + "/data.win").c_str());
        for (const char* name : {"a.ogg", "b.ogg", "c.ogg", "d.ogg"}) std::ofstream(dir_ + "/" + name) << "OggS";
        BufferSoundTest::SetUp();
    }
    void TearDown() override {
        BufferSoundTest::TearDown();
        Runner_SetDataFileName("");
        RunProgram("rm -rf '" + dir_ + "'", "");
    }
    std::string dir_;
};

}  // namespace

// Stream ids are 300000 plus the slot. Destroying an id far outside the range logs a message,
// while one inside the range but without a live stream gives -1 with no log. Slot 1 is freed while
// slots 0 and 2 stay in use, so the last stream must fill that gap and not go to the end.
TEST_F(StreamTest, StreamsTakeTheFirstFreeSlotAndBadIdsAnswerMinusOne) {
    EXPECT_EQ(Audio_CreateStream("a.ogg"), 300000);
    EXPECT_EQ(Audio_CreateStream("b.ogg"), 300001);
    EXPECT_EQ(Audio_CreateStream("c.ogg"), 300002);
    EXPECT_TRUE(Logged("create stream 300001\n"));
    const CSoundAsset* b = Audio_GetSoundId(300001);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->streamed && b->compressed);
    EXPECT_EQ(b->path, dir_ + "/b.ogg");
    EXPECT_EQ(b->fileName, b->path);
    EXPECT_EQ(Audio_GetType(300001), 1);

    g_AudioLog.clear();
    EXPECT_EQ(Audio_CreateStream("missing.ogg"), -1);
    EXPECT_TRUE(Logged("audio_create_stream : could not file file 'missing.ogg'\n"));
    EXPECT_EQ(Audio_DestroyStream(400000), -1);
    EXPECT_TRUE(Logged("audio_destroy_stream : Invalid stream id: 400000\n"));
    g_AudioLog.clear();
    EXPECT_EQ(Audio_DestroyStream(300005), -1) << "the sixth slot of three";
    EXPECT_EQ(g_AudioLog, "") << "silently";
    EXPECT_EQ(Audio_DestroyStream(300001), 1);
    EXPECT_EQ(Audio_DestroyStream(300001), -1);
    EXPECT_EQ(Audio_GetSoundId(300001), nullptr);
    EXPECT_EQ(Audio_CreateStream("d.ogg"), 300001);
}
