// Audio groups: the AGRP table, loading "audiogroup<n>.dat" on a loader
// thread with its progress and the one event 72, the refusals of damaged
// group files, unloading once the group's voices are idle, and the chunk
// loader and tick wiring under the program's start-up.
#include <chrono>
#include <semaphore>
#include <thread>

#include "OggFixture.h"
#include "RuntimeSoundFixture.h"
#include "Win32/QuillonM.h"
#include "support/MiniWorld.h"

using namespace soundtest;
using assetwriter::AssetWriter;
using assetwriter::AudioData;

namespace {

// A game folder for the group files of one test.
class GameFolder {
  public:
    GameFolder() {
        // A writable array, because mkdtemp replaces the X characters in place and the result is
        // the folder's name.
        char pattern[] = "/tmp/quill-groups-XXXXXX";
        dir_ = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        // No data.win is written. Naming it is enough, since the group files are looked for in the
        // folder of the data file.
        Runner_SetDataFileName((dir_ + "/data.win").c_str());
    }
    ~GameFolder() {
        // The data file name is global, so it is cleared before the folder it points into goes
        // away.
        Runner_SetDataFileName("");
        RunProgram("rm -rf '" + dir_ + "'", "");
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // Truncating matters: the tests write the same name several times, and a shorter file must
        // not keep the tail of a longer one.
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

  private:
    std::string dir_;
};

// The order is part of the contract: Groups() refers to these records by audioIndex 0 to 2.
std::vector<std::optional<AudioData>> GroupRecords() {
    Fixtures& f = Fixtures::Get();
    return {AudioData{f.Bytes("mono8.wav")}, AudioData{f.Bytes("tone16.au")}, AudioData{f.Bytes("stereo1s.wav")}};
}

// Sound 0 in group 0 (the block's AUDO); sounds 1-3 in group 1, whose data is
// records 0-2 of "audiogroup1.dat".
AssetWriter Groups(std::vector<std::optional<std::string>> names = {"audiogroup_default", "audiogroup_music"}) {
    AssetWriter w;
    w.AddAudio({Fixtures::Get().Bytes("tone440.wav")});
    w.AddSound({.name = "snd_block", .fileName = "tone440.wav", .audioIndex = 0});
    // audioIndex counts within the sound's own group, so snd_block and snd_a both use 0 but read
    // different files.
    w.AddSound({.name = "snd_a", .fileName = "mono8.wav", .group = 1, .audioIndex = 0});
    w.AddSound({.name = "snd_b", .fileName = "tone16.au", .group = 1, .audioIndex = 1});
    w.AddSound({.name = "snd_c", .fileName = "stereo1s.wav", .group = 1, .audioIndex = 2});
    assetwriter::AddAudioGroups(w, std::move(names));
    return w;
}

// The loader stops after each sound until the main thread has read the
// progress.
std::binary_semaphore g_stepped{0}, g_goOn{0};
// Runs on the loader thread. It reports a finished step, then blocks until the main thread
// releases g_goOn, so the progress cannot move on while the test reads it.
void HoldEachStep(int32_t, int32_t) {
    g_stepped.release();
    g_goOn.acquire();
}

// Polls for up to 5000 sleeps of 1 ms, about five seconds, and gives false instead of hanging.
// True means that the loader thread has ended; the group is not Loaded until a tick has run.
bool WaitForLoader(int32_t group) {
    for (int i = 0; i < 5000; ++i) {
        if (!AudioGroup_Get(group)->LoaderRunning()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Loads the group and runs the tick that finds its loader ended.
bool LoadNow(int32_t group) {
    // The order matters: a tick that comes before the loader has ended would leave the group in
    // its loading state.
    if (!AudioGroup_LoadGroup(group) || !WaitForLoader(group)) return false;
    SoundTick();
    return AudioGroup_IsLoaded(group);
}

class AudioGroupTest : public RuntimeSoundTest {
  protected:
    void TearDown() override {
        // The hook is global. Left in place, it would block the loader of a later test, which
        // nobody releases.
        AudioGroup_SetLoaderStepHook(nullptr);
        RuntimeSoundTest::TearDown();
    }
    // Destroyed after TearDown has run, so the folder and its files last until the sound system is
    // shut down.
    GameFolder folder;
};

// The comparison adds 1 for a match and 0 otherwise.
int32_t CountSubtype(const std::vector<PostedEvent>& events, int32_t subtype) {
    int32_t n = 0;
    for (const PostedEvent& e : events) n += e.subtype == subtype;
    return n;
}

}  // namespace

TEST_F(AudioGroupTest, ThreeSoundsReportThirdsThenOneEventInTheTickAfterTheLoaderEnded) {
    assetwriter::WriteAudioGroupFile(folder.Path("audiogroup1.dat"), GroupRecords());
    ASSERT_TRUE(BootWithGroups(Groups()));
    ASSERT_EQ(AudioGroup_Count(), 2);
    // A sound of a group that is not loaded is refused with -1 and a log line naming the sound and
    // its group.
    EXPECT_EQ(Audio_PlaySimpleSound(1, 1, 0), -1);
    EXPECT_TRUE(Logged("snd_a: Audio Group 1 is not loaded\n"));
    EXPECT_GT(Audio_PlaySimpleSound(0, 1, 0), 0) << "group 0 came with the block";
    // Drops what has been posted so far, so that the counts below see nothing but the events of
    // this load.
    TakeEvents();

    AudioGroup_SetLoaderStepHook(HoldEachStep);
    ASSERT_TRUE(AudioGroup_LoadGroup(1));
    EXPECT_TRUE(Logged("Audio group 1 -> Loading...\n"));
    std::vector<int32_t> seen;
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(g_stepped.try_acquire_for(std::chrono::seconds(5)));
        seen.push_back(AudioGroup_GetProgress(1));
        // After the third sound the progress already reads 100 while the hook still holds the
        // loader. A frame run at this point must not take the group for loaded.
        if (step == 2) {
            Frame();  // the loader has not ended yet
            EXPECT_FALSE(AudioGroup_IsLoaded(1));
        }
        g_goOn.release();
    }
    // Whole percentages, rounded down: 1 of 3 gives 33, 2 of 3 gives 66, 3 of 3 gives 100.
    EXPECT_EQ(seen, (std::vector<int32_t>{33, 66, 100}));
    ASSERT_TRUE(WaitForLoader(1));
    EXPECT_FALSE(AudioGroup_IsLoaded(1)) << "only a tick makes the group Loaded";
    // The end of the thread alone posts nothing; the event comes from the next frame, on the main
    // thread.
    EXPECT_EQ(CountSubtype(TakeEvents(), 72), 0);

    Frame();
    EXPECT_TRUE(AudioGroup_IsLoaded(1));
    EXPECT_TRUE(Logged("Audio group 1 -> Loaded\n"));
    const auto events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 72);
    EXPECT_EQ(events[0].texts.at("type"), "audiogroup_load");
    EXPECT_EQ(events[0].Real("group_id"), 1.0);
    Frame(), Frame();
    EXPECT_TRUE(TakeEvents().empty()) << "the event comes once";

    // Every sound of the group plays now, each from its own record.
    for (int32_t id : {1, 2, 3}) EXPECT_GT(Audio_PlaySimpleSound(id, 1, 0), 0) << id;
    // Lengths are compared with SoX's for the first and third record, so records assigned to the
    // wrong sounds would be noticed.
    EXPECT_NEAR(Audio_GetSoundLength(1), Fixtures::Get().SoxSeconds("mono8.wav"), 0.01);
    EXPECT_NEAR(Audio_GetSoundLength(3), Fixtures::Get().SoxSeconds("stereo1s.wav"), 0.01);
}

TEST_F(AudioGroupTest, GroupZeroAndASecondLoadAreRefusedAndBadIndicesAnswerNothing) {
    assetwriter::WriteAudioGroupFile(folder.Path("audiogroup1.dat"), GroupRecords());
    ASSERT_TRUE(BootWithGroups(Groups()));
    // The refusal leaves group 0 as it was: still loaded, at 100 percent.
    EXPECT_FALSE(AudioGroup_LoadGroup(0));
    EXPECT_TRUE(AudioGroup_IsLoaded(0));
    EXPECT_EQ(AudioGroup_GetProgress(0), 100);
    EXPECT_FALSE(AudioGroup_UnloadGroup(0));
    EXPECT_FALSE(AudioGroup_UnloadGroup(1)) << "not loaded";
    EXPECT_STREQ(AudioGroup_GetName(1), "audiogroup_music");
    // The table has groups 0 and 1, so 2 is the first index past its end.
    for (int32_t bad : {-1, 2, 99}) {
        EXPECT_FALSE(AudioGroup_LoadGroup(bad));
        EXPECT_FALSE(AudioGroup_IsLoaded(bad));
        EXPECT_EQ(AudioGroup_GetProgress(bad), 0);
        EXPECT_STREQ(AudioGroup_GetName(bad), "<undefined>");
    }

    ASSERT_TRUE(AudioGroup_LoadGroup(1));
    // A copy of the whole log, compared after the second call, proves that the refusal adds no
    // line.
    const std::string logBefore = g_AudioLog;
    EXPECT_FALSE(AudioGroup_LoadGroup(1)) << "while Loading";
    EXPECT_EQ(g_AudioLog, logBefore) << "refused without a message";
    ASSERT_TRUE(WaitForLoader(1));
    Frame();
    ASSERT_TRUE(AudioGroup_IsLoaded(1));
    EXPECT_EQ(AudioGroup_GetProgress(1), 100);
    EXPECT_FALSE(AudioGroup_LoadGroup(1)) << "while Loaded";
    // The events have not been taken since the start, so this count covers all three load calls:
    // one load, one event.
    EXPECT_EQ(CountSubtype(TakeEvents(), 72), 1);
}

TEST_F(AudioGroupTest, AFileWhoseFirstChunkIsNotAudoIsRefusedAndLoadsOnceFixed) {
    std::vector<uint8_t> bytes = assetwriter::BuildAudioGroupFile(GroupRecords());
    // The first chunk's name sits at byte 8, after the eight bytes of the outer header. Nothing
    // else is changed, so the name alone causes the refusal.
    std::memcpy(bytes.data() + 8, "SOND", 4);
    folder.Write("audiogroup1.dat", bytes);
    ASSERT_TRUE(BootWithGroups(Groups()));
    EXPECT_FALSE(AudioGroup_LoadGroup(1));
    EXPECT_TRUE(Logged("Format error loading audiogroup1.dat\n"));
    // A refused load has to leave no trace: the state goes back to unloaded and the file's bytes
    // are not kept.
    EXPECT_EQ(AudioGroup_Get(1)->state, AUDIOGROUP_UNLOADED);
    EXPECT_EQ(AudioGroup_Get(1)->fileImage, nullptr);

    std::memcpy(bytes.data() + 8, "AUDO", 4);
    folder.Write("audiogroup1.dat", bytes);
    // The same group loads without a restart, so the failed attempt did not block it.
    EXPECT_TRUE(LoadNow(1));
}

TEST_F(AudioGroupTest, DamagedOrMissingGroupFilesLeaveTheGroupUnloaded) {
    const std::vector<uint8_t> good = assetwriter::BuildAudioGroupFile(GroupRecords());
    // Works on a copy of the good file and overwrites four bytes, so a case has a single wrong
    // value and the cases do not affect one another.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    uint32_t firstRecord = 0;
    // The table of record offsets starts at byte 20, after the AUDO length at 12 and the record
    // count at 16. The last case needs the first record's position to overwrite the length stored
    // there.
    std::memcpy(&firstRecord, good.data() + 20, 4);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"shorter than 16 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 15)},
        {"exactly the header, AUDO length 0", patched(12, 0)},
        {"AUDO length past the end", patched(12, static_cast<uint32_t>(good.size()))},
        {"record count past the chunk", patched(16, 1000000)},
        {"record offset past the end", patched(20, static_cast<uint32_t>(good.size()) + 4)},
        {"record length past the end", patched(firstRecord, static_cast<uint32_t>(good.size()))},
    };
    // One start serves all cases. The refusals follow one another on the same group, so something
    // left over from one would disturb the next.
    ASSERT_TRUE(BootWithGroups(Groups()));
    for (const Case& c : cases) {
        folder.Write("audiogroup1.dat", c.bytes);
        // Cleared so that the message found below belongs to this case. An AUDO length equal to
        // the file size, for example, reaches past the end because 16 bytes come before the
        // chunk's data.
        g_AudioLog.clear();
        EXPECT_FALSE(AudioGroup_LoadGroup(1)) << c.name;
        EXPECT_TRUE(Logged("Format error loading audiogroup1.dat\n")) << c.name << "\n" << g_AudioLog;
        EXPECT_EQ(AudioGroup_Get(1)->state, AUDIOGROUP_UNLOADED) << c.name;
        EXPECT_EQ(Audio_GetSoundId(1)->data, nullptr) << c.name << ": no sound points into a refused file";
    }
    // A missing file gets a message of its own, different from that for a damaged one.
    std::remove(folder.Path("audiogroup1.dat").c_str());
    g_AudioLog.clear();
    EXPECT_FALSE(AudioGroup_LoadGroup(1));
    EXPECT_TRUE(Logged("Failed to load audiogroup1.dat\n"));
    folder.Write("audiogroup1.dat", good);
    EXPECT_TRUE(LoadNow(1)) << "the group can still load";
}

TEST_F(AudioGroupTest, UnloadingWaitsForTheGroupsVoicesThenFreesItsBuffers) {
    assetwriter::WriteAudioGroupFile(folder.Path("audiogroup1.dat"), GroupRecords());
    ASSERT_TRUE(BootWithGroups(Groups()));
    ASSERT_TRUE(LoadNow(1));
    // Taken with the group loaded, so it includes the buffers of sounds 1 to 3 and can be compared
    // with the count after unloading.
    const int32_t buffersLoaded = AudioFake_LiveBuffers();
    // A looping voice does not end by itself, so the unload has to stop it before the group can
    // become idle.
    const int32_t looping = Audio_PlaySimpleSound(3, 1, 1);
    const int32_t other = Audio_PlaySimpleSound(0, 1, 1);
    ASSERT_GT(looping, 0);
    Frame();
    // This starts the unloading. The group counts as not loaded from here on, but its buffers stay
    // until its voices are idle.
    ASSERT_TRUE(AudioGroup_UnloadGroup(1));
    EXPECT_TRUE(Logged("Audio group 1 -> Unloading...\n"));
    EXPECT_FALSE(AudioGroup_IsLoaded(1));
    EXPECT_EQ(Audio_PlaySimpleSound(2, 1, 0), -1) << "no new play while unloading";
    Frame();  // the soft stop becomes a hard stop; the voice was active at the group step
    // The first frame is not enough: data and buffers have to stay while a voice may still use
    // them.
    EXPECT_EQ(AudioGroup_Get(1)->state, AUDIOGROUP_UNLOADING);
    EXPECT_EQ(AudioFake_LiveBuffers(), buffersLoaded);
    Frame();
    EXPECT_EQ(AudioGroup_Get(1)->state, AUDIOGROUP_UNLOADED);
    EXPECT_TRUE(Logged("Audio group 1 -> Unloaded\n"));
    // Three fewer, one for each sound of the group; the buffer of sound 0 is still there.
    EXPECT_EQ(AudioFake_LiveBuffers(), buffersLoaded - 3);
    // Both references are reset, since the file image they were made from is released as well.
    for (int32_t id : {1, 2, 3}) {
        EXPECT_EQ(Audio_GetSoundId(id)->alBuffer, kNoAudioBuffer);
        EXPECT_EQ(Audio_GetSoundId(id)->data, nullptr);
    }
    EXPECT_EQ(AudioGroup_Get(1)->fileImage, nullptr);
    EXPECT_TRUE(Audio_IsPlaying(other)) << "a voice of group 0 plays on";
    EXPECT_TRUE(LoadNow(1)) << "and the group loads again";
}

TEST_F(AudioGroupTest, ABufferAnEmitterVoiceStillHoldsIsDetachedBeforeItIsDeleted) {
    assetwriter::WriteAudioGroupFile(folder.Path("audiogroup1.dat"), GroupRecords());
    ASSERT_TRUE(BootWithGroups(Groups()));
    ASSERT_TRUE(LoadNow(1));
    const int32_t emitter = Audio_CreateEmitter();
    ASSERT_GT(Audio_PlaySound(emitter, 2, 0, 1), 0);  // a quarter of a second
    const uint32_t source = Audio_SourceName(0);
    const uint32_t buffer = Audio_GetSoundId(2)->alBuffer;
    // Enough frames for the short sound to run out; the assertion on the voice below confirms it.
    for (int i = 0; i < 30; ++i) Frame();
    // The emitter pass released the ended voice in place: its source still
    // holds the group's buffer.
    ASSERT_FALSE(Audio_VoiceAt(0)->active);
    ASSERT_EQ(AudioFake_Source(source).buffer, buffer);
    // Counted just before the unload, so the difference of 3 is due to the group alone.
    const int32_t before = AudioFake_LiveBuffers();
    ASSERT_TRUE(AudioGroup_UnloadGroup(1));
    // One frame suffices here, unlike in the test before, because no voice of the group is active
    // any more.
    Frame();
    EXPECT_EQ(AudioGroup_Get(1)->state, AUDIOGROUP_UNLOADED);
    EXPECT_EQ(AudioFake_Source(source).buffer, 0u);
    EXPECT_EQ(AudioFake_LiveBuffers(), before - 3) << "every buffer deleted, the held one too";
}

TEST_F(AudioGroupTest, UnloadingUnderASyncGroupWaitsUntilItsWorkerLetGoOfTheSound) {
    // The sync group's worker reads the clock: an atomic one.
    using oggtest::g_Clock;
    using oggtest::OggFiles;
    // Time starts at 0 and is moved by blockOn below, so the pace of the streaming does not depend
    // on the speed of the machine.
    g_Clock = 0;
    Timing_SetClock([] { return g_Clock.load(); });
    ASSERT_TRUE(OggFiles::Get().ok);
    // Sound 0 in group 0 and sound 1 in group 1, both 5 s Ogg streamed from
    // memory.
    const std::vector<uint8_t> ogg = OggFiles::Get().Bytes("long22.ogg");
    assetwriter::WriteAudioGroupFile(folder.Path("audiogroup1.dat"), {AudioData{ogg}});
    AssetWriter w;
    w.AddAudio({ogg});
    w.AddSound({.name = "snd_stem0", .kind = 102, .extension = ".ogg", .fileName = "long22.ogg", .audioIndex = 0});
    // audioIndex 0 again, but of group 1: it points at the single record of the group file, not at
    // the block's.
    w.AddSound(
        {.name = "snd_stem1", .kind = 102, .extension = ".ogg", .fileName = "long22.ogg", .group = 1, .audioIndex = 0});
    assetwriter::AddAudioGroups(w, {"audiogroup_default", "audiogroup_stems"});
    ASSERT_TRUE(BootWithGroups(w));
    ASSERT_TRUE(LoadNow(1));

    const int32_t g = Audio_CreateSyncGroup(true);
    COggSyncGroup* group = Audio_Ogg().SyncGroup(g);
    // The results are the places in the sync group: sound 0 takes place 0 and sound 1 takes place
    // 1.
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 0), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 1), 1);
    Audio_StartSyncGroup(g);
    ASSERT_TRUE(oggtest::WaitPeriods(group));
    // 32768 samples at 22050 Hz last about 1.486 seconds.
    const double block = 32768.0 / 22050.0;  // one mono half
    auto blockOn = [&] {
        // Moves the clock by 1486077 + 1000 microseconds; the extra millisecond puts it just past
        // the end of the block. The worker gets its turn first, then the tick runs on the main
        // thread.
        g_Clock += uint64_t(block * 1e6) + 1000;
        ASSERT_TRUE(oggtest::WaitPeriods(group));
        Tick();
    };
    blockOn();

    ASSERT_TRUE(AudioGroup_UnloadGroup(1));
    EXPECT_FALSE(Audio_IsGroupIdle(1)) << "the worker still decodes sound 1 from the group's file";
    // The worker lets go after some blocks, not at once, so the loop runs until the state changes.
    // The limit of ten turns a group that stays busy into a failure below instead of an endless
    // loop.
    for (int i = 0; i < 10 && AudioGroup_Get(1)->state != AUDIOGROUP_UNLOADED; ++i) blockOn();
    ASSERT_EQ(AudioGroup_Get(1)->state, AUDIOGROUP_UNLOADED);
    EXPECT_EQ(AudioGroup_Get(1)->fileImage, nullptr);
    // The group plays on with its other member, decoding block after block.
    const int64_t before = group->counter.load();
    for (int i = 0; i < 3; ++i) blockOn();
    EXPECT_GT(group->counter.load(), before);
    EXPECT_TRUE(Audio_IsSyncGroupPlaying(g));
    EXPECT_EQ(AudioFake_Source(group->source).state, QAL_PLAYING);
    // Loaded again, the sound joins the group again.
    ASSERT_TRUE(LoadNow(1));
    // The sound gets place 2: place 1, which it held before, is not handed out again.
    EXPECT_EQ(Audio_PlayInSyncGroup(g, 1), 2);
    Audio_DestroySyncGroup(g);
}

TEST_F(AudioGroupTest, AgrpEntriesWithoutANameAndDamagedChunksAreHandled) {
    // An entry without a name still counts as a group and keeps its index, so "sfx" stays at 2;
    // the nameless one reads "<undefined>".
    ASSERT_TRUE(BootWithGroups(Groups({"audiogroup_default", std::nullopt, "sfx"})));
    EXPECT_EQ(AudioGroup_Count(), 3);
    EXPECT_STREQ(AudioGroup_GetName(1), "<undefined>");
    EXPECT_STREQ(AudioGroup_GetName(2), "sfx");
    EXPECT_TRUE(Logged("AudioGroup_Load()\n"));

    // A count past the chunk, and an entry outside the block: refused, the
    // table as it was.
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"count past the chunk", {9, 0, 0, 0, 0, 0, 0, 0}},
        {"entry outside the block", {1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x0F}},
    };
    // Both cases are little-endian words. The first claims 9 entries in a chunk of 8 bytes, which
    // has room for one offset after the count. The second has 1 entry, at offset 0x0FFFFFF0, far
    // outside its 8 bytes.
    for (const Case& c : cases) {
        AssetBlock block{c.data.data(), static_cast<uint32_t>(c.data.size())};
        EXPECT_FALSE(AGRP_Load(AssetChunk{&block, 0, static_cast<uint32_t>(c.data.size())})) << c.name;
        // Still the three groups from the start-up: a refused chunk must not clear or replace the
        // table.
        EXPECT_EQ(AudioGroup_Count(), 3) << c.name;
    }
}

// ---------------------------------------------------------------- under the program's start-up

namespace {

// The same number is the slot in g_Code and the codeIndex of the object's event; this ties the two
// together.
constexpr int32_t kOnAudioGroup = 1;
// One pair of type and group id for each time the handler runs, so its size is the number of
// events delivered.
std::vector<std::pair<std::string, double>> g_delivered;

std::string MapText(int32_t map, const char* key) {
    CDS_Map* m = DsMap_Get(map);
    RValue k{};
    ZZSetString(&k, key);
    CDS_MapEntry* e = m != nullptr ? m->FindEntry(&k) : nullptr;
    k.Free();
    if (e == nullptr) return "<none>";
    return e->value.Kind() == KIND_STRING ? e->value.GetString() : std::to_string(e->value.val);
}

}  // namespace

TEST(AudioGroupStartup, TheDispatcherReadsAgrpAndTheFrameDeliversEvent72) {
    // This test has no fixture, so it clears the audio back end, the code slots and the link
    // itself.
    AudioFake_Reset();
    g_delivered.clear();
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    // Stands in for the compiled event code. It reads the map inside the handler, while
    // g_AsyncLoad belongs to the event being delivered.
    miniworld::g_Code[kOnAudioGroup] = [](CInstance*, CInstance*) {
        g_delivered.emplace_back(MapText(g_AsyncLoad, "type"), std::stod(MapText(g_AsyncLoad, "group_id")));
    };
    AssetWriter w = Groups();
    w.options().flags |= assetwriter::optionflag::kNewAudio;
    // The event reaches a handler through an instance, so the object with event type 7, subtype 72
    // is placed in the room as object 0.
    w.AddObject({.name = "obj_loader", .events = {{.type = 7, .subtype = 72, .codeIndex = kOnAudioGroup}}});
    assetwriter::Room room = miniworld::EmptyRoom();
    room.instances = {{.x = 0, .y = 0, .object = 0}};
    w.AddRoom(room);

    miniworld::MiniWorld world;
    ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
    // The linked game's folder is the program's; the group file goes to a
    // folder of the test's own, named as the game folder from here on.
    GameFolder folder;
    assetwriter::WriteAudioGroupFile(folder.Path("audiogroup1.dat"), GroupRecords());
    ASSERT_EQ(AudioGroup_Count(), 2) << miniworld::g_Log;
    EXPECT_STREQ(AudioGroup_GetName(1), "audiogroup_music");
    // Sounds 1 to 3 were counted into the group at start-up, before its file has been read.
    EXPECT_EQ(AudioGroup_Get(1)->soundCount, 3);
    EXPECT_NE(miniworld::g_Log.find("AudioGroup_Load()\n"), std::string::npos);

    ASSERT_TRUE(AudioGroup_LoadGroup(1)) << miniworld::g_Log;
    ASSERT_TRUE(WaitForLoader(1));
    // The loader has ended, but no frame has run since, so nothing has been delivered.
    EXPECT_TRUE(g_delivered.empty());
    world.Frames(1);
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].first, "audiogroup_load");
    EXPECT_EQ(g_delivered[0].second, 1.0);
    // Three more frames must not deliver the event again.
    world.Frames(3);
    EXPECT_EQ(g_delivered.size(), 1u);
    EXPECT_GT(Audio_PlaySimpleSound(2, 1, 0), 0);
    // Stopped explicitly so that the state after the shutdown can be checked while the test is
    // still running.
    world.Stop();
    EXPECT_EQ(AudioGroup_Count(), 0) << "the shutdown freed the table";
}
