// Recording on the test back end's scripted capture devices: the device list
// and its info maps, recorders and their indices, and the capture pass that
// delivers what waits in a new data buffer with event 73 once more than a
// tenth of a second has been captured.
#include "RuntimeSoundFixture.h"

using namespace soundtest;

namespace {

// A ramp, so every delivered sample says where it came from.
std::vector<int16_t> Ramp(size_t n) {
    std::vector<int16_t> v(n);
    // The multiplier is odd, so values repeat only after 65536 samples, and the 64000 used here
    // are all different. Sample 0 is -32768, sample 1 is -32761. For small i the unsigned
    // subtraction wraps, and the cast keeps the low 16 bits, which gives the intended negative
    // value.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(i * 7 % 65536 - 32768);
    return v;
}

std::string MapValue(int32_t map, const char* key) {
    CDS_Map* m = DsMap_Get(map);
    RValue k{};
    ZZSetString(&k, key);
    CDS_MapEntry* e = m != nullptr ? m->FindEntry(&k) : nullptr;
    k.Free();
    if (e == nullptr) return "<none>";
    if (e->value.Kind() == KIND_STRING) return e->value.GetString();
    return std::to_string(static_cast<int64_t>(e->value.val));
}

// Each test starts with two scripted devices, 0 the microphone and 1 the line in, each holding
// four seconds of the same ramp at 16000 Hz. Time moves only when a test advances it, so the
// sample counts are exact.
class RecordingTest : public RuntimeSoundTest {
  protected:
    void SetUp() override {
        RuntimeSoundTest::SetUp();
        AudioFake_AddCaptureDevice("Scripted Microphone", Ramp(16000 * 4));
        AudioFake_AddCaptureDevice("Scripted Line In", Ramp(16000 * 4));
        ASSERT_TRUE(Boot(OneSound("tone440.wav")));
        ASSERT_EQ(Audio_EnumerateRecorders(), 2);
    }
    // Indices without a recorder only give -1 here, so the loop can run past the two devices.
    void TearDown() override {
        // Recorders outlive the audio shutdown; each test ends its own.
        for (int32_t i = 0; i < 4; ++i) Audio_StopRecording(i);
        RuntimeSoundTest::TearDown();
    }
};

}  // namespace

// One frame at 60 a second captures 16000 / 60 = 266.67 samples. Six frames make 1600 samples, or
// 3200 bytes, which is not yet more than a tenth of a second; the seventh passes it with about
// 1867 samples. The same count starts again after every delivery, hence ticks 7, 14, 21 and so on.
TEST_F(RecordingTest, AtSixtyFramesASecondEverySeventhTickDeliversALittleOver3200Bytes) {
    ASSERT_EQ(Audio_StartRecording(0), 0);
    const std::vector<int16_t> script = Ramp(16000 * 4);
    size_t delivered = 0;
    std::vector<int> ticks;
    for (int tick = 1; tick <= 42; ++tick) {
        Frame(60);
        // The buffer has to be examined inside this callback, because it is gone once its event
        // has been handled. A failed ASSERT leaves only the callback, not the test.
        TakeEvents([&](const PostedEvent& e) {
            ASSERT_EQ(e.subtype, 73);
            ticks.push_back(tick);
            EXPECT_EQ(e.Real("channel_index"), 0.0);
            const auto bytes = static_cast<int32_t>(e.Real("data_len"));
            EXPECT_GT(bytes, 3200) << "more than a tenth of a second";
            EXPECT_LE(bytes, 3200 + 2 * 267) << "at most one tick more";
            EXPECT_EQ(e.bufferIndex, static_cast<int32_t>(e.Real("buffer_id")));
            IBuffer* b = DataBuffers::Find(e.bufferIndex);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->usedSize, bytes);
            EXPECT_EQ(std::memcmp(b->GetData(), script.data() + delivered, size_t(bytes)), 0)
                << "the samples in capture order, none lost or repeated";
            // Counted in samples, two bytes each, to serve as an offset into the int16_t script.
            delivered += size_t(bytes) / 2;
        });
    }
    EXPECT_EQ(ticks, (std::vector<int>{7, 14, 21, 28, 35, 42}));
    for (const auto& b : DataBuffers::Table()) EXPECT_EQ(b, nullptr) << "each buffer was deleted after its event";
}

TEST_F(RecordingTest, ExactlyATenthOfASecondWaitingGivesNothingYet) {
    ASSERT_EQ(Audio_StartRecording(1), 0);
    g_ClockUs += 100000;  // 1600 samples at 16000 Hz
    Tick();
    EXPECT_TRUE(TakeEvents().empty());
    // A sample lasts 62.5 us, so 62 us would still leave 1600 whole samples and 63 us gives 1601.
    g_ClockUs += 63;  // one sample more
    Tick();
    const auto events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Real("data_len"), 1601 * 2);
}

TEST_F(RecordingTest, StartingADeviceTwiceAndStoppingWhatDoesNotRecordAreRefused) {
    ASSERT_EQ(Audio_StartRecording(0), 0);
    g_AudioLog.clear();
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_TRUE(Logged("audio_start_recording: device 0 already recording\n"));
    struct Case {
        int32_t device;
        const char* log;
    } cases[] = {
        {-1, "audio_start_recording: device -1 out of range\n"},
        {3, "audio_start_recording: device 3 out of range\n"},
        {2, "audio_start_recording: device 2 not available\n"},
    };
    // With two devices, index 2 equals the count and is "not available"; only index 3, one past
    // it, is "out of range". Audio_GetRecorderInfo words the same two indices differently.
    for (const Case& c : cases) {
        g_AudioLog.clear();
        EXPECT_EQ(Audio_StartRecording(c.device), -1) << c.device;
        EXPECT_TRUE(Logged(c.log)) << g_AudioLog;
    }
    // These are recorder indices, not device numbers: device 1 exists, but no recorder 1 was
    // started.
    for (int32_t bad : {1, -1, 9}) {
        g_AudioLog.clear();
        EXPECT_EQ(Audio_StopRecording(bad), -1);
        EXPECT_TRUE(Logged("audio_stop_recording : recorder " + std::to_string(bad) + " is not currently recording\n"));
    }
}

TEST_F(RecordingTest, StoppingRecorderZeroAndStartingAnotherDeviceReusesIndexZero) {
    ASSERT_EQ(Audio_StartRecording(0), 0);
    ASSERT_EQ(Audio_StartRecording(1), 1);
    EXPECT_EQ(Audio_StopRecording(0), 0);
    EXPECT_EQ(Audio_StopRecording(0), -1) << "already stopped";
    EXPECT_EQ(Audio_StartRecording(0), 0);
    EXPECT_EQ(Audio_StopRecording(0), 0);
    // The line in still records as recorder 1; recorder 0 is now its twin.
    EXPECT_EQ(Audio_StartRecording(1), -1);
    EXPECT_EQ(Audio_StopRecording(1), 0);
    // Both indices are free now, so device 1 gets the lowest one. It had recorder 1 before, which
    // shows that the index does not follow the device number.
    EXPECT_EQ(Audio_StartRecording(1), 0);
    for (int i = 0; i < 7; ++i) Frame(60);
    const auto events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    // The event carries the recorder's index, 0, although the sound comes from device 1.
    EXPECT_EQ(events[0].Real("channel_index"), 0.0);
}

TEST_F(RecordingTest, DeviceInfoNamesTheDeviceAndTheCountAndCountPlusOneGiveTheirMessages) {
    const int32_t map = Audio_GetRecorderInfo(1);
    ASSERT_GE(map, 0);
    EXPECT_EQ(MapValue(map, "name"), "Scripted Line In");
    EXPECT_EQ(MapValue(map, "index"), "1");
    EXPECT_EQ(MapValue(map, "data_format"), "4");
    EXPECT_EQ(MapValue(map, "sample_rate"), "16000");
    EXPECT_EQ(MapValue(map, "channels"), "0");
    // The map belongs to the caller, who must destroy it; the refused calls below return -1 and
    // leave nothing to free.
    DsMap_Destroy(map);
    g_AudioLog.clear();
    EXPECT_EQ(Audio_GetRecorderInfo(2), -1);
    EXPECT_TRUE(Logged("audio_get_recorder_info: device 2 no longer attached\n")) << g_AudioLog;
    g_AudioLog.clear();
    EXPECT_EQ(Audio_GetRecorderInfo(3), -1);
    EXPECT_TRUE(Logged("audio_get_recorder_info: device 3 not available\n")) << g_AudioLog;
    EXPECT_EQ(Audio_GetRecorderInfo(-1), -1);
}

TEST_F(RecordingTest, WithoutABufferTableTheSamplesWaitInTheDevice) {
    ASSERT_EQ(Audio_StartRecording(0), 0);
    // An empty access table leaves the capture pass nowhere to put the samples. Seven frames would
    // otherwise be enough for one event.
    Audio_SetBufferAccess({});
    for (int i = 0; i < 7; ++i) Frame(60);
    EXPECT_TRUE(TakeEvents().empty());
    DataBuffers::Install();
    Frame(60);
    const auto events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    // 8 x 266.67 is 2133 whole samples. A delivery that dropped the first seven frames would leave
    // 267, too few for an event.
    EXPECT_EQ(events[0].Real("data_len"), 2 * 2133) << "eight ticks' samples, none lost";
}
