// Sync groups on the test back end: refusals, the full group, the playing
// flag, muting, members of another format, stop and restart, and the two
// audio debug views as recorded through the overlay seam.
#include "OggFixture.h"

using namespace oggtest;
using assetwriter::AssetWriter;

namespace {

// 0 ten22 (10 s), 1 five22 (5 s), 2 short22 (0.2 s), 3 stereo5, 4 rate44,
// all in memory (kind 102); 5 a WAV (kind 101); 6 a streamed file that is
// not there (kind 100).
AssetWriter GroupBlock() {
    // Sound ids in the tests are positions in this block, so the order of the AddSound calls must
    // stay: 0 to 4 from the loop, then 5 and 6.
    AssetWriter w;
    // Counts the audio entries. AddAudio and AddSound run in step, so the sound gets the index of
    // the bytes just added.
    int32_t i = 0;
    for (const char* n : {"ten22", "five22", "short22", "stereo5", "rate44"}) {
        w.AddAudio({OggFiles::Get().Bytes(std::string(n) + ".ogg")});
        w.AddSound({.name = std::string("snd_") + n,
                    .kind = 102,
                    .extension = ".ogg",
                    .fileName = std::string(n) + ".ogg",
                    .audioIndex = i++});
    }
    w.AddAudio({Fixtures::Get().Bytes("tone440.wav")});
    w.AddSound({.name = "snd_wav", .fileName = "tone440.wav", .audioIndex = i++});
    // Has no audioIndex and no AddAudio call: there are no bytes behind it, only a file name that
    // leads nowhere.
    w.AddSound({.name = "snd_gone", .kind = 100, .extension = ".ogg", .fileName = "gone.ogg"});
    return w;
}

// One mono block of the group at 22050 Hz: 32768 samples, 1.486 s.
constexpr double kBlockSeconds = 32768.0 / 22050.0;

class SyncTest : public OggTest {
  protected:
    void SetUp() override {
        OggTest::SetUp();
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests can
        // use the sound ids without checking the block again.
        ASSERT_TRUE(Boot(GroupBlock()));
    }
    // The group's clock moves one block on; the worker refills.
    void Block(COggSyncGroup* g, int n = 1) {
        // The extra millisecond takes the clock safely past the end of a buffer, so rounding
        // cannot leave it a sample short. The wait comes before Tick so that the game step sees
        // the refilled group. A failed ASSERT here leaves only this helper, and the calling test
        // goes on.
        for (int i = 0; i < n; ++i) {
            Advance(kBlockSeconds + 0.001);
            ASSERT_TRUE(WaitPeriods(g));
            Tick();
        }
    }
    // Position of a member's decoder in samples, counted per channel as vorbisfile does. It reads
    // the decoder directly, so call it after WaitPeriods, when the worker has finished its refill,
    // and on a member whose decoder is open; on a closed one vorbisfile returns a negative error
    // code.
    static int64_t Tell(COggSyncGroup* g, int32_t slot) { return ov_pcm_tell(&g->Channel(slot)->decoder); }
};

}  // namespace

TEST_F(SyncTest, RefusedPlaysAndAFullGroupAnswerMinusOne) {
    const int32_t g = Audio_CreateSyncGroup(true);
    ASSERT_EQ(g, 0);
    g_AudioLog.clear();
    // The block has seven sounds, so 999 is past the end.
    EXPECT_EQ(Audio_PlayInSyncGroup(g, 999), -1);
    EXPECT_NE(g_AudioLog.find("Error: no sound exists for soundid 999\n"), std::string::npos);
    EXPECT_EQ(Audio_PlayInSyncGroup(g, 5), -1);
    EXPECT_NE(g_AudioLog.find("Error: cannot play uncompressed sounds in a sync group\n"), std::string::npos);
    EXPECT_EQ(Audio_PlayInSyncGroup(7, 0), -1) << "no such group";
    EXPECT_EQ(Audio_PlayInSyncGroup(-1, 0), -1);
    // The answer is the slot number, counted up from 0. i % 3 repeats sounds 0, 1 and 2, which
    // shows that one sound may fill several slots; 32 plays fill the group.
    for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(Audio_PlayInSyncGroup(g, i % 3), i);
    g_AudioLog.clear();
    EXPECT_EQ(Audio_PlayInSyncGroup(g, 0), -1);
    EXPECT_NE(g_AudioLog.find("Too many sounds added to sync group, not adding this one.\n"), std::string::npos);
    // A second try on the full group is refused as well.
    EXPECT_EQ(Audio_PlayInSyncGroup(g, 0), -1);
    // A freed entry is reused by the next group.
    EXPECT_EQ(Audio_CreateSyncGroup(false), 1);
    // Group 1 is still alive here, so the 0 answered below shows that the lowest freed entry is
    // taken instead of a new one, 2.
    Audio_DestroySyncGroup(0);
    EXPECT_FALSE(Audio_IsSyncGroupPlaying(0));
    // -1 means there is no such group. A group that exists but has no stream yet answers 0.0, as a
    // later test checks.
    EXPECT_DOUBLE_EQ(Audio_GetSyncGroupTrackPos(0), -1.0);
    EXPECT_EQ(Audio_CreateSyncGroup(false), 0);
}

TEST_F(SyncTest, AGroupStaysPlayingAfterEveryMemberEndedUntilItIsStopped) {
    const int32_t g = Audio_CreateSyncGroup(false);
    COggSyncGroup* group = Audio_Ogg().SyncGroup(g);
    // Starting an empty group does nothing, and it does not spoil the later start once a sound has
    // been added.
    Audio_StartSyncGroup(g);
    EXPECT_FALSE(Audio_IsSyncGroupPlaying(g)) << "nothing added: no start";
    // At 22050 Hz, 0.2 s is 4410 samples, so the sound ends inside the first buffer of 32768 and
    // the rest has to be silence.
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 2), 0);
    Audio_StartSyncGroup(g);
    EXPECT_TRUE(Audio_IsSyncGroupPlaying(g));
    ASSERT_TRUE(WaitPeriods(group));
    EXPECT_EQ(AudioFake_Source(group->source).state, QAL_PLAYING);
    EXPECT_FLOAT_EQ(AudioFake_Source(group->source).gain, 1.0f);
    EXPECT_EQ(AudioFake_Source(group->source).queued, 2);
    // Three blocks are about 4.46 s, more than the two buffers (2.97 s) queued at the start, so
    // the source must have been given buffers after the sound ended.
    Block(group, 3);
    EXPECT_FALSE(group->Channel(0)->decoderOpen) << "the 0.2 s member ended";
    EXPECT_TRUE(Audio_IsSyncGroupPlaying(g));
    EXPECT_EQ(AudioFake_Source(group->source).state, QAL_PLAYING) << "the group plays on, silent";
    EXPECT_EQ(group->underruns.load(), 0);
    Audio_StopSyncGroup(g);
    // The flag drops at once, but the source is stopped by the worker, hence the wait before the
    // source is looked at.
    EXPECT_FALSE(Audio_IsSyncGroupPlaying(g));
    ASSERT_TRUE(WaitPeriods(group));
    EXPECT_EQ(AudioFake_Source(group->source).state, QAL_STOPPED);
    EXPECT_EQ(AudioFake_Source(group->source).queued, 0);
}

TEST_F(SyncTest, AShortLoopingStemFollowsTheGroupsCounter) {
    const int32_t g = Audio_CreateSyncGroup(true);
    COggSyncGroup* group = Audio_Ogg().SyncGroup(g);
    // The same sound goes into slots 0 and 1. Both have their own decoder, and the loop checks
    // that the two stay together.
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 0), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 0), 1);
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 1), 2);
    Audio_StartSyncGroup(g);
    ASSERT_TRUE(WaitPeriods(group));
    // 10 s and 5 s at 22050 Hz: 220500 and 110250 samples.
    EXPECT_EQ(group->Channel(0)->totalSamples, 220500);
    EXPECT_EQ(group->Channel(2)->totalSamples, 110250);
    bool wrapped = false;
    // The start fills two buffers, so the counter begins at 65536 and grows by 32768 a block.
    // After two blocks it is 131072 and the short stem stands at 131072 - 110250 = 20822. After
    // six it is 262144, past the end of the long stem too, and the three decoders stand at 41644.
    for (int i = 0; i < 6; ++i) {
        Block(group);
        const int64_t counter = group->counter.load();
        SCOPED_TRACE(counter);
        EXPECT_EQ(Tell(group, 0), counter % 220500);
        EXPECT_EQ(Tell(group, 1), counter % 220500);
        EXPECT_EQ(Tell(group, 2), counter % 110250);
        wrapped = wrapped || counter > 110250;
    }
    EXPECT_TRUE(wrapped) << "ran past the short stem's end";
    // The last argument is a tolerance of one second, so this is only a rough check of the
    // reported position against the group's own.
    EXPECT_NEAR(Audio_GetSyncGroupTrackPos(g), double(group->position.load()) / 22050.0, 1.0);
}

TEST_F(SyncTest, AMutedMemberIsNotDecodedAndResumesAtTheGroupsPosition) {
    const int32_t g = Audio_CreateSyncGroup(true);
    COggSyncGroup* group = Audio_Ogg().SyncGroup(g);
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 0), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 1), 1);
    Audio_StartSyncGroup(g);
    ASSERT_TRUE(WaitPeriods(group));
    Block(group);
    // The 1 is the sound id, not the slot; in this group sound 1 happens to sit in slot 1.
    Audio_SetSoundGain(1, 0.0f, 0);
    Tick();
    Block(group);  // mixed once more, ramping down to 0
    // Read only after the ramp block, because that block still decodes the member. Read any
    // earlier, the value would not match the one after the next two blocks.
    const int64_t held = Tell(group, 1);
    const int32_t played = group->Channel(1)->buffersPlayed.load();
    Block(group, 2);
    EXPECT_EQ(Tell(group, 1), held) << "a muted member is not decoded";
    EXPECT_EQ(group->Channel(1)->buffersPlayed.load(), played);
    // Shows that the group really ran on without the member: held is 131072 % 110250 = 20822,
    // while the counter has reached 196608, which would be 86358.
    EXPECT_NE(Tell(group, 1), group->counter.load() % 110250);
    Audio_SetSoundGain(1, 1.0f, 0);
    Tick();
    Block(group);
    // One more block takes the counter to 229376, so both decoders stand at 8876. The member has
    // skipped what it missed instead of going on from where it was held.
    EXPECT_EQ(Tell(group, 1), group->counter.load() % 110250) << "back at the group's position";
    EXPECT_EQ(Tell(group, 0), group->counter.load() % 220500);
}

TEST_F(SyncTest, AMemberOfAnotherFormatIsLeftOutWithAMessage) {
    const int32_t g = Audio_CreateSyncGroup(true);
    COggSyncGroup* group = Audio_Ogg().SyncGroup(g);
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 1), 0);
    // The play itself accepts a sound of another format and hands out a slot. The mismatch shows
    // only when the worker opens the files after the start.
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 3), 1);  // stereo
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 4), 2);  // 44100 Hz
    Audio_StartSyncGroup(g);
    ASSERT_TRUE(WaitPeriods(group));
    // The group's format is that of the member in slot 0, mono at 22050 Hz.
    EXPECT_EQ(group->streamChannels.load(), 1);
    EXPECT_EQ(group->streamRate.load(), 22050);
    EXPECT_TRUE(group->Channel(0)->decoderOpen);
    EXPECT_FALSE(group->Channel(1)->decoderOpen);
    EXPECT_FALSE(group->Channel(2)->decoderOpen);
    // Cleared so that the messages found below can only come from the destroy.
    g_AudioLog.clear();
    Audio_DestroySyncGroup(g);  // prints the worker's messages
    EXPECT_NE(g_AudioLog.find("stereo5.ogg has 2 channels at 22050 Hz, the group 1 at 22050 Hz: not added"),
              std::string::npos)
        << g_AudioLog;
    EXPECT_NE(g_AudioLog.find("rate44.ogg has 1 channels at 44100 Hz"), std::string::npos) << g_AudioLog;
}

TEST_F(SyncTest, AGroupWhereNothingOpenedStaysSilentAndAStopClosesTheDecoders) {
    const int32_t g = Audio_CreateSyncGroup(true);
    COggSyncGroup* group = Audio_Ogg().SyncGroup(g);
    // A missing file is not refused here either; it fails when the worker tries to open it.
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 6), 0);
    Audio_StartSyncGroup(g);
    ASSERT_TRUE(WaitPeriods(group));
    // The source has not been played at all: with no member open there is no format to queue
    // buffers in, and the rate stays 0. The track position must cope with that rate and answer
    // 0.0.
    EXPECT_EQ(AudioFake_Source(group->source).state, QAL_INITIAL);
    EXPECT_EQ(AudioFake_Source(group->source).queued, 0);
    EXPECT_EQ(group->streamRate.load(), 0);
    EXPECT_DOUBLE_EQ(Audio_GetSyncGroupTrackPos(g), 0.0);

    const int32_t h = Audio_CreateSyncGroup(true);
    COggSyncGroup* other = Audio_Ogg().SyncGroup(h);
    ASSERT_EQ(Audio_PlayInSyncGroup(h, 1), 0);
    Audio_StartSyncGroup(h);
    ASSERT_TRUE(WaitPeriods(other));
    Block(other, 2);
    // More than the two buffers of the first fill, so the counter has moved and the restart below
    // has something to reset.
    EXPECT_GT(other->counter.load(), 65536);
    Audio_StopSyncGroup(h);
    ASSERT_TRUE(WaitPeriods(other));
    EXPECT_FALSE(other->Channel(0)->decoderOpen);
    // The next start plays the sounds again from the beginning.
    Audio_StartSyncGroup(h);
    ASSERT_TRUE(WaitPeriods(other));
    // Exactly two buffers of 32768, counted from 0 again. The sound was not added a second time:
    // the stop closes its decoder but keeps it in the group.
    EXPECT_EQ(other->counter.load(), 65536);
    EXPECT_EQ(Tell(other, 0), 65536);
    EXPECT_EQ(AudioFake_Source(other->source).state, QAL_PLAYING);
    // Pause and resume act on the group's source.
    Audio_PauseSyncGroup(h);
    // Pause and resume are carried out by the worker as well, so the source is read only after a
    // wait.
    ASSERT_TRUE(WaitPeriods(other));
    EXPECT_EQ(AudioFake_Source(other->source).state, QAL_PAUSED);
    Audio_ResumeSyncGroup(h);
    ASSERT_TRUE(WaitPeriods(other));
    EXPECT_EQ(AudioFake_Source(other->source).state, QAL_PLAYING);
}

// ---------------------------------------------------------------- debug views

namespace {

// Stands in for the flag word that the audio views share with other overlays.
uint32_t g_OtherFlags = 0;
// Drawing functions that do nothing, since the test using them looks only at the flags.
void NoText(float, float, uint32_t, uint32_t, const char*) {}
void NoRect(float, float, float, float, uint32_t) {}
int32_t NoWidth(const char*, int32_t) { return 0; }

// Positions are compared exactly, which works because they are sums of small whole numbers that a
// float holds without rounding. The outline must be opaque black.
bool HasText(const std::vector<AudioOverlayCall>& calls, float x, float y, uint32_t colour, const std::string& text) {
    for (const AudioOverlayCall& c : calls)
        if (c.isText && c.x == x && c.y == y && c.colour == colour && c.outline == 0xff000000u && c.text == text)
            return true;
    return false;
}
bool HasRect(const std::vector<AudioOverlayCall>& calls, float x, float y, float w, float h, uint32_t colour) {
    for (const AudioOverlayCall& c : calls)
        if (!c.isText && c.x == x && c.y == y && c.w == w && c.h == h && c.colour == colour) return true;
    return false;
}
// Lists the recorded calls for failure messages.
std::string Dump(const std::vector<AudioOverlayCall>& calls) {
    std::string s;
    for (const AudioOverlayCall& c : calls) {
        // snprintf cuts a longer line off at the end of this buffer.
        char line[300];
        std::snprintf(line, sizeof line, "%s %g %g %g %g %08x %s\n", c.isText ? "text" : "rect", double(c.x),
                      double(c.y), double(c.w), double(c.h), c.colour, c.text.c_str());
        s += line;
    }
    return s;
}

}  // namespace

TEST_F(SyncTest, TheDebugSwitchesReplaceTheWholeFlagWord) {
    const AudioOverlaySeam seam{&g_OtherFlags, NoText, NoRect, NoWidth};
    Audio_SetOverlaySeam(&seam);
    g_OtherFlags = 0x1 | 0x4;  // other overlays, e.g. the timing bars
    Audio_SetDebug(true);
    // 0x10 and not 0x15: the bits of the other overlays are gone.
    EXPECT_EQ(g_OtherFlags, 0x10u);
    Audio_SetSyncGroupDebug(3);
    // The two views exclude each other, as 0x20 replaces 0x10.
    EXPECT_EQ(g_OtherFlags, 0x20u);
    EXPECT_EQ(Audio_Ogg().debugSyncGroup, 3);
    Audio_SetSyncGroupDebug(-1);
    EXPECT_EQ(g_OtherFlags, 0u);
    // Both view bits are set by hand, to show that switching one view off clears the other too.
    g_OtherFlags = 0x30;
    Audio_SetDebug(false);
    EXPECT_EQ(g_OtherFlags, 0u);
    // The seam is a local of this test, so it is taken off before the test ends. After this the
    // flags are read through Audio_OverlayFlags.
    Audio_SetOverlaySeam(nullptr);
    Audio_SetDebug(true);
    EXPECT_EQ(Audio_OverlayFlags(), 0x10u);
    Audio_SetDebug(false);
}

TEST_F(SyncTest, TheSourceListShowsOneRowPerPlayingSource) {
    const int32_t a = Audio_PlaySimpleSound(1, 1, 1);
    const int32_t b = Audio_PlaySimpleSound(0, 1, 1);
    ASSERT_GE(a, kFirstVoiceInstanceId);
    ASSERT_GE(b, kFirstVoiceInstanceId);
    // The buffers must be filled before the view is drawn, or the queued counts checked below
    // would depend on the worker's speed.
    for (int32_t id : {a, b}) ASSERT_TRUE(WaitPeriods(BlockOf(Audio_FindVoice(id)->sourceIndex)));
    Audio_SetSoundGain(a, 0.5f, 0);
    AudioOverlay_ClearRecorded();
    AudioDebug_Draw();
    const std::vector<AudioOverlayCall> calls = AudioOverlay_Recorded();
    // Widths of the default font: "MMM" 24, "MMMMM" 40, "MMMMMMMM" 64.
    const uint32_t white = 0xffffffffu, blue = 0xff0000ffu;
    const uint32_t sa = Audio_SourceName(Audio_FindVoice(a)->sourceIndex);
    const uint32_t sb = Audio_SourceName(Audio_FindVoice(b)->sourceIndex);
    // The columns start at x 10 and move on by the widths above: 138 for processed, 162 for
    // queued, then 186 and 226. Voice a is on the row at y 100, b one row of 14 lower.
    EXPECT_TRUE(HasText(calls, 10, 100, white, std::to_string(sa))) << Dump(calls);
    EXPECT_TRUE(HasText(calls, 10 + 64 + 64 + 24 + 24, 100, white, std::to_string(32768))) << Dump(calls);
    EXPECT_TRUE(HasText(calls, 10 + 64 + 64, 100, white, "0")) << "buffers processed";
    EXPECT_TRUE(HasText(calls, 10 + 64 + 64 + 24, 100, white, "2")) << "buffers queued";
    EXPECT_TRUE(HasText(calls, 10 + 64 + 64 + 24 + 24 + 40, 100, white, "00000000"));
    // The queued buffers are boxes 100 wide with a gap of 5, at 290 and 395; their numbers stand
    // 40 further in, at 330 and 435.
    EXPECT_TRUE(HasRect(calls, 290, 100, 100, 14, white)) << Dump(calls);
    EXPECT_TRUE(HasRect(calls, 395, 100, 100, 14, white));
    EXPECT_TRUE(HasText(calls, 330, 100, blue, "0"));
    EXPECT_TRUE(HasText(calls, 435, 100, blue, "1"));
    EXPECT_TRUE(HasText(calls, 10, 114, white, std::to_string(sb))) << Dump(calls);
    EXPECT_TRUE(HasText(calls, 10 + 64 + 64 + 24 + 24, 114, white, std::to_string(65536)));
    int rows = 0;
    // Counts rows by the text in the first column, so any other text drawn at x 10 would be
    // counted too.
    for (const AudioOverlayCall& c : calls) rows += c.isText && c.x == 10;
    EXPECT_EQ(rows, 2) << "only the playing sources";
}

TEST_F(SyncTest, TheSyncGroupViewShowsTheGroupAndAColouredLinePerSound) {
    const int32_t g = Audio_CreateSyncGroup(true);
    COggSyncGroup* group = Audio_Ogg().SyncGroup(g);
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 0), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 1), 1);
    Audio_SetSyncGroupDebug(g);
    const uint32_t white = 0xffffffffu;
    // One state of the group and what the view must show in it. The name is also used by the
    // check: "added" stands for the time before the first start.
    struct Step {
        const char* name;
        uint32_t colour0, colour1;  // line colours of the two sounds
        int32_t queued;
    };
    auto check = [&](const Step& s) {
        SCOPED_TRACE(s.name);
        AudioOverlay_ClearRecorded();
        Audio_SyncGroupDebugDraw();
        const std::vector<AudioOverlayCall> calls = AudioOverlay_Recorded();
        // The 2 counts the sounds in the group, not audio channels; both sounds are mono.
        EXPECT_TRUE(HasText(calls, 10, 100, white, "Audio Sync Debug 0, 2 channels, 0 fails")) << Dump(calls);
        // Boxes stand 105 apart and the text follows the last one: at x 220 with two buffers, at x
        // 10 with none.
        for (int32_t b = 0; b < s.queued; ++b) EXPECT_TRUE(HasRect(calls, 10 + 105.0f * b, 128, 100, 14, white));
        EXPECT_TRUE(HasText(calls, 10 + 105.0f * s.queued, 128, white, std::to_string(s.queued) + " buffers queued"))
            << Dump(calls);
        // Before the first start the files are not open and the length reads 0, while synclen is
        // already known. After a stop the length stays, though the decoders are closed.
        const bool initial = std::string(s.name) == "added";
        // The clock stands still during the check, so this is the counter the view has just
        // printed.
        const int64_t c = group->counter.load();
        char line0[200], line1[200];
        std::snprintf(line0, sizeof line0,
                      "Channel 0 : ten22.ogg : %lld bytes 1 channels 22050 hz synclen 220500 (%lld)",
                      initial ? 0LL : 220500LL, static_cast<long long>(c % 220500));
        std::snprintf(line1, sizeof line1,
                      "Channel 1 : five22.ogg : %lld bytes 1 channels 22050 hz synclen 110250 (%lld)",
                      initial ? 0LL : 110250LL, static_cast<long long>(c % 110250));
        EXPECT_TRUE(HasText(calls, 10, 156, s.colour0, line0)) << Dump(calls);
        EXPECT_TRUE(HasText(calls, 10, 170, s.colour1, line1)) << Dump(calls);
    };
    check({"added", 0xff00ffffu, 0xff00ffffu, 0});
    Audio_StartSyncGroup(g);
    ASSERT_TRUE(WaitPeriods(group));
    // No Tick or Block follows: the view must show the muted sound in its own colour straight
    // away.
    Audio_SetSoundGain(1, 0.0f, 0);
    check({"playing", 0xff00ff00u, 0xff0000ffu, 2});
    Audio_PauseSyncGroup(g);
    ASSERT_TRUE(WaitPeriods(group));
    // Paused wins over muted, so sound 1 has the same colour as sound 0 although its gain is still
    // 0. The two buffers stay queued.
    check({"paused", 0xffff0000u, 0xffff0000u, 2});
    Audio_StopSyncGroup(g);
    ASSERT_TRUE(WaitPeriods(group));
    check({"stopped", 0xffff00ffu, 0xffff00ffu, 0});
    // Nothing for a group that is not there.
    Audio_SetSyncGroupDebug(5);
    AudioOverlay_ClearRecorded();
    Audio_SyncGroupDebugDraw();
    EXPECT_TRUE(AudioOverlay_Recorded().empty());
    // Turns the view off again, which also clears the flag word.
    Audio_SetSyncGroupDebug(-1);
}
