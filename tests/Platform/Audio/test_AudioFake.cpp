// The audio layer's test back end on its own: queues used up in order at rate
// times pitch, looping, and scripted capture, all on a fixed engine clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Platform/Audio/Audio.h"
#include "Platform/Audio/test/AudioFake.h"

namespace {

// Drives the fake sound back end through the public qal, qalut and qalc calls and checks its
// answers against a clock the tests set by hand. The lambda given to Timing_SetClock reads
// g_nowUs, in microseconds, so moving it with At is all that makes sound play or capture advance.
// A test starts something, sets a time a little before or after an expected change, and asks
// again. The global outlives a test, so SetUp puts it back to zero before the back end is reset
// and started.
uint64_t g_nowUs = 0;

class AudioFakeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_nowUs = 0;
        Timing_SetClock([] { return g_nowUs; });
        AudioFake_Reset();
        ASSERT_TRUE(qalutInit());
        qalGenSources(1, &source_);
    }
    void TearDown() override {
        qalutExit();
        Timing_SetClock(nullptr);
    }
    // A buffer of `seconds` of 16-bit mono at 1000 Hz.
    static uint32_t Buffer(double seconds) {
        // The samples are all zero, since the tests look at length alone: 0.1 s gives 100 samples,
        // passed on as 200 bytes.
        uint32_t b = 0;
        qalGenBuffers(1, &b);
        const std::vector<int16_t> samples(size_t(seconds * 1000));
        qalBufferData(b, QAL_FORMAT_MONO16, samples.data(), int32_t(samples.size() * 2), 1000);
        return b;
    }
    int32_t Geti(int32_t param) const {
        // Starts at -1 so that a query that writes nothing can't pass for a count of 0.
        int32_t v = -1;
        qalGetSourcei(source_, param, &v);
        return v;
    }
    // Sets the time since zero rather than adding to it.
    static void At(double seconds) { g_nowUs = uint64_t(seconds * 1e6); }

    uint32_t source_ = 0;
};

TEST_F(AudioFakeTest, QueuedBuffersBecomeProcessedInOrderAtRateTimesPitch) {
    const uint32_t queue[] = {Buffer(0.1), Buffer(0.2), Buffer(0.1)};
    qalSourceQueueBuffers(source_, 3, queue);
    qalSourcef(source_, QAL_PITCH, 2.0f);  // 0.05, 0.1 and 0.05 s of clock
    qalSourcePlay(source_);
    struct Case {
        // The changes fall at 0.05, 0.15 and 0.2 s, and the times stand 1 ms to either side of
        // them. Nothing is unqueued meanwhile, so the processed count only grows.
        double at;
        int32_t processed, state;
    } cases[] = {{0.049, 0, QAL_PLAYING}, {0.051, 1, QAL_PLAYING}, {0.149, 1, QAL_PLAYING},
                 {0.151, 2, QAL_PLAYING}, {0.201, 3, QAL_STOPPED}, {5.0, 3, QAL_STOPPED}};
    for (const Case& c : cases) {
        At(c.at);
        EXPECT_EQ(Geti(QAL_BUFFERS_PROCESSED), c.processed) << c.at;
        EXPECT_EQ(Geti(QAL_SOURCE_STATE), c.state) << c.at;
    }
    uint32_t out[3] = {};
    qalSourceUnqueueBuffers(source_, 3, out);
    EXPECT_EQ(qalGetError(), QAL_NO_ERROR);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 3), std::vector<uint32_t>(queue, queue + 3));
    EXPECT_EQ(Geti(QAL_BUFFERS_QUEUED), 0);
}

TEST_F(AudioFakeTest, OnlyProcessedBuffersUnqueueAndTheQueueGoesOn) {
    const uint32_t a = Buffer(0.1), b = Buffer(0.1);
    qalSourceQueueBuffers(source_, 1, &a);
    qalSourceQueueBuffers(source_, 1, &b);
    qalSourcePlay(source_);
    At(0.15);
    uint32_t out[2] = {};
    // By 0.15 s only a has ended. Asking for two must fail whole: the next call still gets a.
    qalSourceUnqueueBuffers(source_, 2, out);
    EXPECT_EQ(qalGetError(), QAL_INVALID_VALUE) << "b is still playing";
    qalSourceUnqueueBuffers(source_, 1, out);
    EXPECT_EQ(out[0], a);
    // A buffer queued while b plays follows it without a new start.
    const uint32_t c = Buffer(0.1);
    qalSourceQueueBuffers(source_, 1, &c);
    At(0.25);
    EXPECT_EQ(Geti(QAL_SOURCE_STATE), QAL_PLAYING);
    // The one processed buffer is b, which ended at 0.2 s; a has already left the queue. c runs
    // from 0.2 to 0.3 s.
    EXPECT_EQ(Geti(QAL_BUFFERS_PROCESSED), 1);
    At(0.31);
    EXPECT_EQ(Geti(QAL_SOURCE_STATE), QAL_STOPPED);
    EXPECT_EQ(AudioFake_Plays().size(), 1u);
}

TEST_F(AudioFakeTest, LoopingWrapsAndProcessesNothing) {
    // A static buffer: 2.5 lengths later it still plays, half way through.
    const uint32_t b = Buffer(0.2);
    qalSourcei(source_, QAL_BUFFER, int32_t(b));
    qalSourcei(source_, QAL_LOOPING, QAL_TRUE);
    qalSourcePlay(source_);
    // 0.5 s is two passes of 0.2 s and 0.1 s into the third, which therefore ends at 0.6 s.
    At(0.5);
    float offset = -1;
    qalGetSourcef(source_, QAL_SEC_OFFSET, &offset);
    EXPECT_EQ(Geti(QAL_SOURCE_STATE), QAL_PLAYING);
    EXPECT_NEAR(offset, 0.1, 1e-6);
    // Looping cleared: it ends at the end of the current pass.
    qalSourcei(source_, QAL_LOOPING, QAL_FALSE);
    At(0.59);
    EXPECT_EQ(Geti(QAL_SOURCE_STATE), QAL_PLAYING);
    At(0.61);
    EXPECT_EQ(Geti(QAL_SOURCE_STATE), QAL_STOPPED);

    // A looping queue keeps its buffers pending.
    uint32_t q = 0;
    qalGenSources(1, &q);
    const uint32_t queue[] = {Buffer(0.1), Buffer(0.1)};
    qalSourceQueueBuffers(q, 2, queue);
    qalSourcei(q, QAL_LOOPING, QAL_TRUE);
    qalSourcePlay(q);
    // q started at 0.61 s. After 0.35 s it is 0.15 s into its second 0.2 s pass, so 0.05 s into
    // the second buffer.
    At(0.61 + 0.35);
    int32_t state = 0, processed = -1;
    qalGetSourcei(q, QAL_SOURCE_STATE, &state);
    qalGetSourcei(q, QAL_BUFFERS_PROCESSED, &processed);
    EXPECT_EQ(state, QAL_PLAYING);
    EXPECT_EQ(processed, 0);
    EXPECT_NEAR(AudioFake_Source(q).seconds, 0.05, 1e-6) << "in the second buffer of the second pass";
}

TEST_F(AudioFakeTest, ScriptedCaptureDeliversItsFramesAsTheClockRuns) {
    std::vector<int16_t> frames(50);
    // Each frame's value is a hundred times its index, so a value read back tells which frame it
    // was.
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = int16_t(i * 100);
    AudioFake_AddCaptureDevice("Mic A", frames);
    AudioFake_AddCaptureDevice("Mic B", {});
    const char* list = qalcGetString(QALC_CAPTURE_DEVICE_SPECIFIER);
    EXPECT_STREQ(list, "Mic A");
    // Five characters and a zero byte put the second name at 6 and the closing zero at 12.
    EXPECT_STREQ(list + 6, "Mic B");
    EXPECT_EQ(list[12], '\0') << "the list ends in a second zero byte";
    EXPECT_STREQ(qalcGetString(QALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER), "Mic A");

    // A name not in the script and a format other than the mono one are both refused with 0.
    EXPECT_EQ(qalcCaptureOpenDevice("Mic C", 1000, QAL_FORMAT_MONO16, 64), 0u);
    EXPECT_EQ(qalcCaptureOpenDevice("Mic A", 1000, QAL_FORMAT_STEREO16, 64), 0u);
    const uintptr_t mic = qalcCaptureOpenDevice("Mic A", 1000, QAL_FORMAT_MONO16, 64);
    ASSERT_NE(mic, 0u);
    auto ready = [mic] {
        int32_t n = -1;
        qalcGetIntegerv(mic, QALC_CAPTURE_SAMPLES, 1, &n);
        return n;
    };
    At(1.0);
    EXPECT_EQ(ready(), 0) << "nothing before the start";
    qalcCaptureStart(mic);
    At(1.010);
    EXPECT_EQ(ready(), 10);
    int16_t got[10] = {};
    qalcCaptureSamples(mic, got, 4);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[3], 300);
    EXPECT_EQ(ready(), 6);
    qalcCaptureSamples(mic, got, 7);  // more than is ready: nothing read
    EXPECT_EQ(ready(), 6);
    // Stopped, it keeps what it captured and adds nothing; started again, it
    // goes on after frame 9.
    qalcCaptureStop(mic);
    At(2.0);
    EXPECT_EQ(ready(), 6);
    // Frames 4 to 9 are left, as the first read took 0 to 3 and the refused one took none.
    qalcCaptureSamples(mic, got, 6);
    EXPECT_EQ(got[0], 400);
    EXPECT_EQ(got[5], 900);
    qalcCaptureStart(mic);
    At(2.003);
    EXPECT_EQ(ready(), 3);
    qalcCaptureSamples(mic, got, 3);
    EXPECT_EQ(got[0], 1000);
    At(9.0);
    // Seven seconds would bring thousands of frames, but the script has 50, of which 4, 6 and 3
    // have been read.
    EXPECT_EQ(ready(), 50 - 13) << "the script ends";
    EXPECT_TRUE(qalcCaptureCloseDevice(mic));
    EXPECT_FALSE(qalcCaptureCloseDevice(mic));
}

}  // namespace
