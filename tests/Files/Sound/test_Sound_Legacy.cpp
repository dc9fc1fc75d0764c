// The legacy sound system (new-audio switch clear): the table and its
// loaders, CSound handles, the front end's routing, the hardware's four
// sources and timed fades, and the sound_* built-ins called by name.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"
#include "SoundFixture.h"

using namespace soundtest;
using assetwriter::AssetWriter;

namespace {

// The tests build an asset image in memory, load it through the legacy loaders and then drive the
// sounds mostly through built-ins looked up by name. Results are read back from the test audio
// device (plays, live sources, live buffers), the audio log and g_reports, which gathers the error
// texts. The function table, the sound table and the sinks are global, so the fixture sets them up
// before each test and undoes them after it. A test must boot an image before it asks for a sound
// by index.
std::vector<std::string> g_reports;

// The file sandbox's reader, reduced to reading the path as given.
uint8_t* ReadWhole(const char* name, int64_t* length) {
    // A file that cannot be opened gives null and leaves the length unwritten, so the result has
    // to be checked before the length is used.
    std::ifstream in(name, std::ios::binary);
    if (!in) return nullptr;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The extra byte keeps the request above zero for an empty file, and the reported length
    // leaves it out. The block is not freed here: it passes to whoever called the reader.
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<int64_t>(bytes.size()) + 1));
    std::memcpy(block, bytes.data(), bytes.size());
    *length = static_cast<int64_t>(bytes.size());
    return block;
}

// A legacy sound entry: kind 0 (decoded), preloaded unless said otherwise.
assetwriter::Sound Legacy(const std::string& name, const std::string& file, int32_t audo, bool preload = true,
                          uint32_t kind = 0, const std::string& extension = ".wav") {
    // Preloading is expressed through the group, 1 for yes and 0 for no. The audio index counts
    // the AddAudio calls of the same writer from 0.
    return {.name = name, .kind = kind, .extension = extension, .fileName = file, .group = preload ? 1 : 0,
            .audioIndex = audo};
}

class LegacySound : public AudioTest {
  protected:
    void SetUp() override {
        // The base fixture goes first, and the old reports are cleared before the sink that fills
        // them is installed. The function table is emptied before registering, so names left by
        // another test cannot be found.
        AudioTest::SetUp();
        g_GameOptions.newAudio = false;
        g_reports.clear();
        Error_SetReportSink([](const char* text, bool) { g_reports.emplace_back(text); });
        Stream_SetFileReader(ReadWhole);
        Code_Function_Free();
        Function_Sound_RegisterLegacy();
        InitResourceFunctions();
    }
    void TearDown() override {
        // The sounds are freed while the audio fixture is still up, and the base teardown comes
        // last, mirroring SetUp.
        Sound_FreeAll();
        Code_Function_Free();
        Error_SetReportSink(nullptr);
        Stream_SetFileReader(nullptr);
        AudioTest::TearDown();
    }
    // The dispatcher's legacy path: table cleared, SOND and AUDO through the
    // legacy loaders, start-up, then the preload.
    bool BootLegacy(const AssetWriter& w) {
        // The image is kept in a member because view_ and the loaded sounds point into its bytes.
        // It must outlive the table and must not be rebuilt while sounds are loaded.
        block_ = w.Build();
        view_ = AssetBlock{block_.data(), static_cast<uint32_t>(block_.size())};
        Sound_Clear();
        const AssetChunk sond = FindChunk(view_, "SOND"), audo = FindChunk(view_, "AUDO");
        // A chunk of length zero is skipped and does not count as a failure; a chunk that is there
        // but refused ends the boot with false.
        if (sond.length != 0 && !Sound_Init(sond)) return false;
        if (audo.length != 0 && !Wave_Init(audo)) return false;
        // The preload runs only once start-up has succeeded, as it creates sources and buffers on
        // the device.
        return Audio_Startup() && Sound_Prepare();
    }
    static RValue Call(const char* name, std::vector<double> reals, const char* text = nullptr) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        BuiltinProc fn = nullptr;
        Code_Function_Get(id, nullptr, &fn, nullptr, nullptr);
        std::vector<RValue> args;
        // The text becomes the first argument and the numbers follow, so {0, 1} with a file name
        // calls sound_add(file, 0, 1).
        if (text != nullptr) {
            args.emplace_back();
            ZZSetString(&args.back(), text);
        }
        for (double d : reals) {
            RValue v;
            v.kind = KIND_REAL;
            v.val = d;
            args.push_back(v);
        }
        RValue result;
        fn(result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
        // An RValue does not release its contents by itself, so each argument is freed by hand
        // once the call is over.
        for (RValue& a : args) a.Free();
        return result;
    }
    // Goes from the table index to the sound's handle and from there to the hardware sound. Null
    // can mean no handle entry or an entry without hardware, so tests that care check the handle
    // separately. The index must name a sound that exists, since its handle is read unchecked.
    static HardwareSound* Hardware(int32_t index) {
        const SoundHandleEntry* e = Sound_Handle(Sound_Get(index)->handle);
        return e != nullptr ? e->hardware : nullptr;
    }
};

// Gives index 0 a preloaded sound and index 1 one that is not, each with its own audio record, so
// that one boot covers both ways of loading.
AssetWriter TwoTones() {
    AssetWriter w;
    w.AddAudio({Fixtures::Get().Bytes("tone440.wav")});
    w.AddAudio({Fixtures::Get().Bytes("mono8.wav")});
    w.AddSound(Legacy("snd_tone", "tone440.wav", 0));
    w.AddSound(Legacy("snd_late", "mono8.wav", 1, false));
    return w;
}

}  // namespace

TEST_F(LegacySound, FivePlaysUseTheFourSourcesInTurn) {
    ASSERT_TRUE(BootLegacy(TwoTones()));
    HardwareSound* h = Hardware(0);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 5; ++i) Call("sound_play", {0});
    const auto plays = AudioFake_Plays();
    ASSERT_EQ(plays.size(), 5u);
    // The sources are taken round robin: plays 0 to 3 use sources 0 to 3, and play 4 comes back to
    // source 0 even though nothing was stopped.
    const uint32_t expected[] = {h->sources[0], h->sources[1], h->sources[2], h->sources[3], h->sources[0]};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(plays[i].source, expected[i]) << "play " << i;
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(LegacySound, ASoundNotPreloadedIsDecodedAtItsFirstUse) {
    ASSERT_TRUE(BootLegacy(TwoTones()));
    // A handle of -1 marks a sound that has not been loaded yet.
    EXPECT_EQ(Sound_Get(1)->handle, -1);
    // Counted after the boot, so the one extra buffer below can only come from the first play.
    const int32_t buffersBefore = AudioFake_LiveBuffers();
    Call("sound_play", {1});
    ASSERT_GE(Sound_Get(1)->handle, 0);
    ASSERT_NE(Hardware(1), nullptr);
    EXPECT_EQ(AudioFake_LiveBuffers(), buffersBefore + 1);
    const auto plays = AudioFake_Plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].source, Hardware(1)->sources[0]);
}

TEST_F(LegacySound, AFadeTakesWholeTicksOfTheRoomSpeed) {
    ASSERT_TRUE(BootLegacy(TwoTones()));
    Tick();  // the preload's own volume step
    HardwareSound* h = Hardware(0);
    Call("sound_fade", {0, 0, 1000});
    // 1000 ms at 30 ticks a second makes 30 steps. After 29 ticks one step is left and the gain is
    // still above zero; the 30th tick reaches the target.
    EXPECT_EQ(h->gainStepsLeft, 30);
    Tick(29);
    EXPECT_GT(h->gain, 0.0f);
    Tick();
    EXPECT_NEAR(h->gain, 0.0f, 1e-5);
    EXPECT_EQ(h->gainStepsLeft, 0);
    // The stored volume is not the fade's.
    EXPECT_DOUBLE_EQ(Sound_Get(0)->volume, 1.0);

    // A time of 0 still waits for the next tick.
    Sound_SetVolume(Sound_Get(0)->handle, 0.75, 0);
    EXPECT_NEAR(h->gain, 0.0f, 1e-5);
    Tick();
    EXPECT_NEAR(h->gain, 0.75f, 1e-5);
}

TEST_F(LegacySound, VolumeThenPlayStartsAtTheOldGainAndReachesTheNewOneAtTheNextTick) {
    ASSERT_TRUE(BootLegacy(TwoTones()));
    Tick();
    // The new volume only waits for a tick here, which is why the play that follows still starts
    // at 1.0.
    Call("sound_volume", {0, 0.5});
    Call("sound_play", {0});
    const auto plays = AudioFake_Plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_FLOAT_EQ(plays[0].gain, 1.0f);
    Tick();
    EXPECT_FLOAT_EQ(AudioFake_Source(plays[0].source).gain, 0.5f);
    // A fade does not change the stored volume, so a play goes back to it.
    Call("sound_fade", {0, 0.2, 500});
    // The play sets the stored 0.5 as the target again, replacing the fade towards 0.2. The 100
    // ticks are far more than a 500 ms fade needs, so the gain read afterwards is the final one.
    Call("sound_play", {0});
    Tick(100);
    EXPECT_NEAR(Hardware(0)->gain, 0.5f, 1e-5);
}

TEST_F(LegacySound, UpperCaseMp3GoesToTheHardwareWhichRefusesItAndLogs) {
    AssetWriter w;
    w.AddAudio({std::vector<uint8_t>{0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0}});
    // The upper-case extension decides the route: the sound is handed to the hardware and not to
    // the music player.
    w.AddSound(Legacy("snd_loud", "loud.MP3", 0, true, 0, ".MP3"));
    ASSERT_TRUE(BootLegacy(w));
    EXPECT_NE(g_AudioLog.find("ALUT error on load"), std::string::npos) << g_AudioLog;
    // A failed load still leaves the sound with a valid handle, only without hardware behind it.
    // Playing it must then do nothing, and asking whether it plays must answer 0.
    ASSERT_GE(Sound_Get(0)->handle, 0);
    EXPECT_EQ(Hardware(0), nullptr);
    Call("sound_play", {0});
    EXPECT_EQ(Sound_Hardware()->musicFile[0], 0) << "the music player was started";
    EXPECT_TRUE(AudioFake_Plays().empty());
    EXPECT_EQ(Call("sound_isplaying", {0}).val, 0.0);
}

TEST_F(LegacySound, AMusicKindMp3GetsAHandleWithoutDecoding) {
    AssetWriter w;
    // These four bytes are no audio, so an attempt to decode them would show up in the log as a
    // load error.
    w.AddAudio({std::vector<uint8_t>{1, 2, 3, 4}});
    w.AddSound(Legacy("snd_music", "music.mp3", 0, true, 1, ".mp3"));
    ASSERT_TRUE(BootLegacy(w));
    const SoundHandleEntry* e = Sound_Handle(Sound_Get(0)->handle);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, 1);
    EXPECT_EQ(e->hardware, nullptr);
    EXPECT_EQ(g_AudioLog.find("error on load"), std::string::npos) << g_AudioLog;
    Call("sound_play", {0});
    // For music the file name is what gets played; a stop empties it again, and an empty name
    // stands for no music.
    EXPECT_STREQ(Sound_Hardware()->musicFile, "music.mp3");
    Call("sound_stop", {0});
    EXPECT_EQ(Sound_Hardware()->musicFile[0], 0);
}

TEST_F(LegacySound, MidiNamesPlayTheirMp3) {
    // No table entry is needed here: the names are played directly with -1 as the handle.
    ASSERT_TRUE(BootLegacy(AssetWriter()));
    struct Case {
        const char* name;
        // Only the last extension is swapped, so "dir/a.b.mid" keeps its inner dot and its folder.
        const char* played;
    } cases[] = {{"theme.midi", "theme.mp3"}, {"theme.mid", "theme.mp3"}, {"dir/a.b.mid", "dir/a.b.mp3"}};
    for (const Case& c : cases) {
        Sound_Play(c.name, -1, false);
        EXPECT_STREQ(Sound_Hardware()->musicFile, c.played) << c.name;
        // The music device (its test back end) now reports the file playing.
        EXPECT_TRUE(Sound_IsPlaying(c.name, -1)) << c.name;
    }
    Sound_StopAll();
    EXPECT_EQ(Sound_Hardware()->musicFile[0], 0);
    // A name that does not fit the music file is refused, not cut.
    const std::string longName = std::string(300, 'a') + ".mp3";
    Sound_Play(longName.c_str(), -1, false);
    // Sound_StopAll emptied the name just before, so finding it still empty shows that not even a
    // shortened form of the 304 characters was stored.
    EXPECT_EQ(Sound_Hardware()->musicFile[0], 0);
    EXPECT_NE(g_AudioLog.find("too long"), std::string::npos);
}

TEST_F(LegacySound, TableFindDeleteAndAdd) {
    AssetWriter w;
    w.AddAudio({Fixtures::Get().Bytes("mono8.wav")});
    w.AddSound(Legacy("a", "mono8.wav", 0));
    w.AddSound(Legacy("same", "mono8.wav", 0));
    w.AddSound(Legacy("x", "mono8.wav", 0));
    w.AddSound(Legacy("same", "mono8.wav", 0));
    // The empty slot takes index 4. It counts towards Sound_Count, but no sound exists there.
    w.AddEmptySoundSlot();
    ASSERT_TRUE(BootLegacy(w));
    EXPECT_EQ(Sound_Count(), 5);
    // Two sounds share this name, at 1 and 3; the search gives the lowest index and respects case.
    EXPECT_EQ(Sound_Find("same"), 1);
    EXPECT_EQ(Sound_Find("Same"), -1);
    EXPECT_FALSE(Sound_Exists(4));
    EXPECT_STREQ(Sound_GetName(4), "<undefined>");

    const int32_t sources = AudioFake_LiveSources();
    // Deleting empties the slot but keeps it, so the count stays at 5 and later sounds keep their
    // indices. A second delete finds nothing and answers false.
    EXPECT_TRUE(Sound_Delete(2));
    EXPECT_EQ(Sound_Count(), 5);
    EXPECT_FALSE(Sound_Exists(2));
    EXPECT_STREQ(Sound_GetName(2), "<undefined>");
    EXPECT_FALSE(Sound_Delete(2));
    // The deleted sound's handle gave its four sources back.
    EXPECT_EQ(AudioFake_LiveSources(), sources - 4);

    // The failed add returns -1 yet still uses up slot 5, which is why the next successful add
    // gets index 6.
    EXPECT_EQ(Sound_Add("/nonexistent/missing.wav", 0, true), -1);
    EXPECT_EQ(Sound_Count(), 6);
    EXPECT_FALSE(Sound_Exists(5));
    g_reports.clear();
    Call("sound_play", {5});
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "Sound does not exist.");

    const std::string file = Fixtures::Get().Path("tone16.au");
    EXPECT_EQ(Call("sound_add", {0, 1}, file.c_str()).val, 6.0);
    EXPECT_TRUE(Sound_Exists(6));
    // A sound added from a file is named by the full path, while its file name holds just the last
    // part and its extension keeps the dot.
    EXPECT_STREQ(Sound_GetName(6), file.c_str());
    EXPECT_STREQ(Sound_Get(6)->fileName, "tone16.au");
    EXPECT_STREQ(Sound_Get(6)->extension, ".au");
    EXPECT_NE(Hardware(6), nullptr);
    EXPECT_EQ(Call("sound_delete", {4}).val, 0.0);
    EXPECT_EQ(g_reports.back(), "Trying to delete non-existing sound.");
}

TEST_F(LegacySound, ReloadsGiveTheirSourcesBack) {
    ASSERT_TRUE(BootLegacy(TwoTones()));
    const int32_t sources = AudioFake_LiveSources();
    const int32_t handles = Sound_HandleCount();
    // Each round frees and reloads the sound. Losing its four sources every time would leave 40
    // too many after ten rounds.
    for (int i = 0; i < 10; ++i) {
        Call("sound_discard", {0});
        Call("sound_restore", {0});
    }
    EXPECT_EQ(AudioFake_LiveSources(), sources);
    EXPECT_EQ(Sound_HandleCount(), handles);
    // Replacing a sound from a file frees the old one's sources each time.
    const std::string file = Fixtures::Get().Path("mono8.wav");
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Sound_Replace(0, file.c_str(), 0, true));
    EXPECT_EQ(AudioFake_LiveSources(), sources);
    EXPECT_NE(Hardware(0), nullptr);
}

TEST_F(LegacySound, MissingSoundsReportButIsPlayingIsSilent) {
    ASSERT_TRUE(BootLegacy(TwoTones()));
    // The table holds indices 0 and 1, so 7 lies above it and -1 below. Reports are cleared for
    // each case because every call must give exactly one.
    struct Case {
        const char* name;
        std::vector<double> args;
    } cases[] = {
        {"sound_play", {7}},          {"sound_loop", {-1}},        {"sound_stop", {7}},
        {"sound_volume", {7, 1}},     {"sound_fade", {7, 1, 10}},  {"sound_pan", {7, 0}},
        {"sound_effect_reverb", {7, 0, 0, 0, 0}},                  {"sound_3d_set_sound_cone", {7, 0, 0, 0, 90, 180, 0.5}},
    };
    for (const Case& c : cases) {
        g_reports.clear();
        Call(c.name, c.args);
        ASSERT_EQ(g_reports.size(), 1u) << c.name;
        EXPECT_EQ(g_reports[0], "Sound does not exist.") << c.name;
    }
    g_reports.clear();
    const RValue r = Call("sound_isplaying", {7});
    EXPECT_EQ(r.kind, KIND_REAL);
    EXPECT_EQ(r.val, 0.0);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(LegacySound, InANewAudioGameOnlyTheThreeDimensionalCallsLookUp) {
    ASSERT_TRUE(BootLegacy(AssetWriter()));
    // The switch is set only after the boot, which needs it clear. The table is empty, so index 0
    // is missing for both calls, yet only the cone call reports it.
    g_GameOptions.newAudio = true;
    Call("sound_play", {0});
    EXPECT_TRUE(g_reports.empty());
    EXPECT_TRUE(AudioFake_Plays().empty());
    Call("sound_3d_set_sound_cone", {0, 0, 0, 0, 90, 180, 0.5});
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "Sound does not exist.");
}

TEST_F(LegacySound, DamagedChunksAreRefusedAndChangeNothing) {
    ASSERT_TRUE(BootLegacy(TwoTones()));
    const AssetChunk sond = FindChunk(view_, "SOND"), audo = FindChunk(view_, "AUDO");
    std::vector<uint8_t> damaged = block_;
    // Overwrites four bytes at an offset counted from the start of the whole image, which is also
    // how the chunks store their entry and record positions.
    auto put = [&](uint32_t at, uint32_t v) { std::memcpy(damaged.data() + at, &v, 4); };
    struct Case {
        const char* what;
        uint32_t at, value;
        bool sondChunk;
    } cases[] = {
        {"entry past the end", sond.start + 4, uint32_t(damaged.size()) - 8, true},
        {"entry count too big", sond.start, 1000000, true},
        {"record past the end", audo.start + 4, uint32_t(damaged.size()) + 100, false},
        {"record length too long", 0, 0x7FFFFFF0u, false},
    };
    for (const Case& c : cases) {
        // Starting from a fresh copy gives each case exactly one fault.
        damaged = block_;
        if (c.at != 0) {
            put(c.at, c.value);
        } else {
            // The first audio entry holds the record's position, and the record begins with its
            // length, which is the value overwritten here.
            uint32_t record = 0;
            std::memcpy(&record, damaged.data() + audo.start + 4, 4);
            put(record, c.value);
        }
        AssetBlock view{damaged.data(), static_cast<uint32_t>(damaged.size())};
        AssetChunk chunk{&view, c.sondChunk ? sond.start : audo.start, c.sondChunk ? sond.length : audo.length};
        EXPECT_FALSE(c.sondChunk ? Sound_Init(chunk) : Wave_Init(chunk)) << c.what;
        EXPECT_EQ(Sound_Count(), 2) << c.what;
        // The sound must still point at its record in the undamaged image, at the length word that
        // starts it. This shows that a refused chunk replaced nothing.
        EXPECT_EQ(Sound_Get(0)->data, block_.data() + [&] {
            uint32_t r;
            std::memcpy(&r, block_.data() + audo.start + 4, 4);
            return r;
        }()) << c.what;
    }
}

TEST_F(LegacySound, TheDispatcherFillsTheLegacyTableOnlyWithTheSwitchClear) {
    AssetWriter legacy = TwoTones();
    // Kept in a local until the end of the test because the loaded sounds point into it.
    std::vector<uint8_t> first = legacy.Build();
    ASSERT_TRUE(ProcessChunks(first.data(), static_cast<uint32_t>(first.size())));
    EXPECT_FALSE(g_GameOptions.newAudio);
    EXPECT_EQ(Sound_Count(), 2);
    EXPECT_EQ(Sound_Find("snd_late"), 1);
    EXPECT_NE(Sound_Get(0)->data, nullptr);
    EXPECT_EQ(Audio_GetSoundCount(), 0);
    EXPECT_NE(g_AudioLog.find("Sound_Init()\n"), std::string::npos);
    EXPECT_NE(g_AudioLog.find("Wave_Init()\n"), std::string::npos);

    // A later load with the switch set empties the legacy table first.
    AssetWriter modern = TwoTones();
    // The same two sounds are built again with just the option changed, so the switch alone
    // decides which table receives them.
    modern.options().flags |= assetwriter::optionflag::kNewAudio;
    std::vector<uint8_t> second = modern.Build();
    ASSERT_TRUE(ProcessChunks(second.data(), static_cast<uint32_t>(second.size())));
    EXPECT_TRUE(g_GameOptions.newAudio);
    EXPECT_EQ(Sound_Count(), 0);
    EXPECT_EQ(Audio_GetSoundCount(), 2);
}
