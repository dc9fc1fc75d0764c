// The sound built-ins as compiled game code reaches them: the registration
// order and argument counts against the golden list, and the audio_*
// built-ins called by name through the call bridge in a booted game (the
// test audio back end), including the game started with -noaudio.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "OggFixture.h"
#include "support/MiniWorld.h"

using assetwriter::AssetWriter;
using oggtest::OggFiles;
using soundtest::Fixtures;

namespace {

// ---------------------------------------------------------------- calls by name

RValue Real(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

// The result of name(args...) as compiled code gets it; the test fails when
// the name is not registered.
RValue Call(const char* name, std::vector<double> args = {}) {
    // Stays -1 when the lookup fails. EXPECT does not end the function, so the test on id below
    // keeps an unknown name from being called.
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    std::vector<RValue> values;
    for (double d : args) values.push_back(Real(d));
    // The pointers are taken in a second loop, once values has its final size: a push_back that
    // moved the vector's storage would leave earlier pointers dangling.
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    if (id >= 0) ZZCallBuiltin(nullptr, nullptr, &result, static_cast<int32_t>(pointers.size()), id, pointers.data());
    return result;
}

// A real result; NaN (and a failure) for any other kind.
double R(const char* name, std::vector<double> args = {}) {
    RValue r = Call(name, std::move(args));
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL)) << name;
    // NaN is unequal to every number, itself included, so the caller's own comparison fails too
    // instead of passing on a leftover value.
    const double d = r.Kind() == KIND_REAL ? r.val : std::nan("");
    r.Free();
    return d;
}

// The text is copied into a std::string before the result is freed, because the characters belong
// to the RValue. A result of another kind fails the test and gives an empty string.
std::string Text(const char* name, std::vector<double> args = {}) {
    RValue r = Call(name, std::move(args));
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_STRING)) << name;
    std::string s = r.Kind() == KIND_STRING && r.GetString() != nullptr ? r.GetString() : "";
    r.Free();
    return s;
}

// Unlike R and Text this reports nothing itself; the caller has to check the returned bool.
bool Undefined(const char* name, std::vector<double> args = {}) {
    RValue r = Call(name, std::move(args));
    const bool undefined = r.Kind() == KIND_UNDEFINED;
    r.Free();
    return undefined;
}

// Entry key of ds_map index as text ("<none>" when absent).
std::string MapEntry(int32_t map, const char* key) {
    CDS_Map* m = DsMap_Get(map);
    if (m == nullptr) return "<no map>";
    RValue k{};
    // The key is a temporary string value needed just for the lookup. It can be freed before the
    // entry is read, since the entry belongs to the map.
    ZZSetString(&k, key);
    CDS_MapEntry* e = m->FindEntry(&k);
    k.Free();
    if (e == nullptr) return "<none>";
    if (e->value.Kind() == KIND_STRING) return e->value.GetString();
    // Default stream formatting drops a zero fraction, so 10.0 becomes "10" and -1.0 becomes "-1".
    // The expected texts in the listener tests rely on this.
    std::ostringstream out;
    out << e->value.val;
    return out.str();
}

// Finds the text anywhere in the log gathered so far. A test that needs to tie a line to one call
// clears g_Log first.
bool Logged(const std::string& text) { return miniworld::g_Log.find(text) != std::string::npos; }

// ---------------------------------------------------------------- the game

// Sounds 0 snd_tone (WAV in the block), 1 snd_short (Ogg in memory), 2
// snd_beep (WAV); the new audio system selected unless legacy.
AssetWriter Game(bool newAudio = true) {
    // Sound ids follow the order of the AddSound calls and audioIndex follows the order of the
    // AddAudio calls. Keep the two in step when adding a sound, and raise kSoundCount with them.
    AssetWriter w;
    w.AddAudio({Fixtures::Get().Bytes("tone440.wav")});
    w.AddSound({.name = "snd_tone", .fileName = "tone440.wav", .audioIndex = 0});
    w.AddAudio({OggFiles::Get().Bytes("short22.ogg")});
    w.AddSound({.name = "snd_short", .kind = 102, .extension = ".ogg", .fileName = "short22.ogg", .audioIndex = 1});
    w.AddAudio({Fixtures::Get().Bytes("mono8.wav")});
    w.AddSound({.name = "snd_beep", .fileName = "mono8.wav", .audioIndex = 2});
    // This option bit is the whole difference between the two kinds of game; sounds and room are
    // the same, so differing answers come from the selected system.
    if (newAudio) w.options().flags |= assetwriter::optionflag::kNewAudio;
    w.AddRoom(miniworld::EmptyRoom());
    return w;
}
// Doubles as the first sound id past the table, which the tests use for "no such sound".
constexpr int32_t kSoundCount = 3;

// SetUp does not start the game: a test picks Start(), Start(false) or StartWithoutAudio() as its
// first step, because the audio system is chosen at start-up.
class AudioFunctions : public ::testing::Test {
  protected:
    // Without the generated WAV and Ogg files there is nothing to test, and a fatal failure here
    // makes the framework skip the test body.
    void SetUp() override {
        ASSERT_TRUE(Fixtures::Get().ok);
        ASSERT_TRUE(OggFiles::Get().ok);
        AudioFake_Reset();
        // The code slots and the link are globals shared with other tests, so they are put back to
        // empty before a world is started.
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
    }
    void TearDown() override {
        world_.Stop();
        // The run settings are global as well. Left at audioOff, they would carry over into the
        // next test's game.
        Audio_SetRunSettings({});
    }
    void Start(bool newAudio = true) { ASSERT_TRUE(world_.Start(Game(newAudio))) << miniworld::g_Log; }
    // The game started as with -noaudio on the command line.
    void StartWithoutAudio() {
        ASSERT_TRUE(world_.Boot());
        // The setting is made between Boot and Start, so it is in place when the game itself
        // starts.
        Audio_SetRunSettings({.audioOff = true});
        ASSERT_TRUE(world_.Start(Game())) << miniworld::g_Log;
    }
    // The framework builds a new fixture object for each test, so no two tests share a world.
    miniworld::MiniWorld world_;
};

// ---------------------------------------------------------------- registration

struct GoldenEntry {
    std::string name;
    int32_t argCount;
};

std::vector<GoldenEntry> Golden() {
    // The golden file is found through the source directory in the environment. When the variable
    // is not set, the test fails and the path falls back to the working directory.
    const char* root = std::getenv("QUILL_TEST_SOURCE_DIR");
    EXPECT_NE(root, nullptr);
    // A file that cannot be opened yields an empty list, which the caller's check for 135 entries
    // turns into a failure.
    std::ifstream in(std::string(root != nullptr ? root : ".") + "/tests/Files/Sound/sound_builtins.golden");
    std::vector<GoldenEntry> out;
    GoldenEntry e;
    while (in >> e.name >> e.argCount) out.push_back(e);
    return out;
}

// The list holds three families in registration order: the 93 audio names,
// the 23 legacy sound names, then the 18 CD names and MCI_command. The audio
// family is always registered; each other family is registered whole or not
// at all (until its module registers it). The registered families sit under
// consecutive ids in the list's order, each name once, with the list's
// counts; once all three are registered that is the whole list of 135.
TEST_F(AudioFunctions, TheSoundNamesFollowTheGoldenListInOrderWithTheirCounts) {
    Start();
    const std::vector<GoldenEntry> golden = Golden();
    ASSERT_EQ(golden.size(), 135u);
    // Half-open ranges into the golden list: 93 audio names, 116 - 93 = 23 legacy names and 135 -
    // 116 = 19 for the CD family with MCI_command.
    const std::pair<size_t, size_t> families[] = {{0, 93}, {93, 116}, {116, 135}};
    std::vector<GoldenEntry> expected;
    for (const auto& [begin, end] : families) {
        size_t found = 0;
        for (size_t i = begin; i < end; ++i) {
            int32_t id = -1;
            if (Code_Function_Find(golden[i].name.c_str(), &id)) ++found;
        }
        EXPECT_TRUE(found == 0 || found == end - begin)
            << "names " << begin << ".." << end << ": " << found << " registered, a family is registered whole";
        // A family that is absent leaves no gap in the expected ids. With the audio and CD
        // families alone, golden entry 116 would be expected at position 93, directly after the
        // audio names.
        if (found == end - begin)
            expected.insert(expected.end(), golden.begin() + long(begin), golden.begin() + long(end));
    }
    ASSERT_GE(expected.size(), 93u) << "the audio family is registered";
    int32_t first = -1;
    // The ids below are counted from this name, so it has to stay the first entry of the golden
    // list.
    ASSERT_TRUE(Code_Function_Find("audio_play_sound", &first));
    // Checked before the loop so that Code_Function_Get is not asked for an id past the registered
    // functions.
    ASSERT_LE(first + static_cast<int32_t>(expected.size()), g_BuiltinFunctionCount);
    for (size_t i = 0; i < expected.size(); ++i) {
        const char* name = nullptr;
        // Starts at -2 so that a count the call did not write cannot pass for 0 or -1.
        int32_t argCount = -2;
        Code_Function_Get(first + static_cast<int32_t>(i), &name, nullptr, &argCount, nullptr);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name, expected[i].name) << "position " << i;
        EXPECT_EQ(argCount, expected[i].argCount) << expected[i].name;
        // The loop has gone from id to name; this goes back from name to id. A second registration
        // that the lookup prefers would show up as a different id.
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(expected[i].name.c_str(), &id));
        EXPECT_EQ(id, first + static_cast<int32_t>(i)) << expected[i].name << " is registered twice";
    }
}

// ---------------------------------------------------------------- playing

TEST_F(AudioFunctions, VoiceInstanceIdsCountFromTheFirstAndNoSoundGivesMinusOne) {
    Start();
    // Nothing has played in this freshly started game, so the first voice gets 400001 and the
    // second 400002.
    EXPECT_EQ(R("audio_play_sound", {0, 10, 1}), 400001.0);
    EXPECT_EQ(R("audio_play_sound", {0, 10, 1}), 400002.0);
    EXPECT_EQ(R("audio_is_playing", {400001}), 1.0);
    // kSoundCount is one past the last sound and -1 is below the first, so both ends of the range
    // are covered.
    EXPECT_EQ(R("audio_play_sound", {kSoundCount, 10, 0}), -1.0);
    EXPECT_EQ(R("audio_play_sound", {-1, 10, 0}), -1.0);
    // The position, falloff and loop arguments are all plausible; the sound id alone causes the
    // -1.
    EXPECT_EQ(R("audio_play_sound_at", {kSoundCount, 0, 0, 0, 100, 300, 1, 0, 1}), -1.0);
    EXPECT_EQ(R("audio_play_sound_on", {0, 0, 0, 1}), -1.0) << "no emitter yet";
    // Pausing, resuming and stopping through their built-ins.
    EXPECT_TRUE(Undefined("audio_pause_sound", {400001}));
    // Pause and resume return undefined, so their effect is read through audio_is_paused.
    EXPECT_EQ(R("audio_is_paused", {400001}), 1.0);
    EXPECT_TRUE(Undefined("audio_resume_sound", {400001}));
    EXPECT_EQ(R("audio_is_paused", {400001}), 0.0);
    EXPECT_TRUE(Undefined("audio_stop_all"));
}

// Sound queries: a table of id -> expected results.
TEST_F(AudioFunctions, SoundQueriesAnswerTheRecordOrTheirFailureValue) {
    Start();
    struct Case {
        int32_t id;
        double exists, type;
        const char* name;
    } cases[] = {
        {0, 1, 0, "snd_tone"},      {1, 1, 0, "snd_short"},         {kSoundCount, 0, -1, "<undefined>"},
        {-5, 0, -1, "<undefined>"}, {100000, 0, -1, "<undefined>"},
    };
    // Ids 0 and 1 are a WAV and an Ogg sound and answer alike. The other three lie just past the
    // table, below zero and far above it, and all get the same failure values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(R("audio_exists", {double(c.id)}), c.exists);
        EXPECT_EQ(R("audio_get_type", {double(c.id)}), c.type);
        EXPECT_EQ(Text("audio_get_name", {double(c.id)}), c.name);
    }
    // The expected length is measured by SoX from the fixture file, independently of the code
    // under test; a hundredth of a second is allowed for rounding.
    EXPECT_NEAR(R("audio_sound_length", {0}), Fixtures::Get().SoxSeconds("tone440.wav"), 0.01);
    EXPECT_EQ(R("audio_sound_length", {kSoundCount}), -1.0);
    EXPECT_EQ(R("audio_system"), 1.0);
}

TEST_F(AudioFunctions, GainAndPitchSettersReachTheVoice) {
    Start();
    // The setters below take this voice id, not a sound id.
    const double v = R("audio_play_sound", {0, 1, 0});
    // No frame runs between setter and getter: with a third argument of 0 the new gain is in place
    // at once.
    EXPECT_TRUE(Undefined("audio_sound_gain", {v, 0.25, 0}));
    EXPECT_DOUBLE_EQ(R("audio_sound_get_gain", {v}), 0.25);
    EXPECT_TRUE(Undefined("audio_sound_pitch", {v, 2}));
    EXPECT_DOUBLE_EQ(R("audio_sound_get_pitch", {v}), 2.0);
    // 499999 lies in the range of voice ids, but no voice has it. The failure values differ: gain
    // 0, pitch 1.
    EXPECT_EQ(R("audio_sound_get_gain", {499999}), 0.0) << "nothing found";
    EXPECT_EQ(R("audio_sound_get_pitch", {499999}), 1.0) << "nothing found";
}

// ---------------------------------------------------------------- emitters

TEST_F(AudioFunctions, EmitterGettersOutsideTheTableAndAfterAFree) {
    Start();
    // One index below the table and one far past it. Pitch falls back to 1 and the other getters
    // to 0, so a script gets a usable number instead of undefined.
    for (double outside : {-1.0, 9999.0}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(R("audio_emitter_get_pitch", {outside}), 1.0);
        EXPECT_EQ(R("audio_emitter_get_gain", {outside}), 0.0);
        EXPECT_EQ(R("audio_emitter_exists", {outside}), 0.0);
        for (const char* getter : {"audio_emitter_get_x", "audio_emitter_get_y", "audio_emitter_get_z",
                                   "audio_emitter_get_vx", "audio_emitter_get_vy", "audio_emitter_get_vz"}) {
            EXPECT_EQ(R(getter, {outside}), 0.0) << getter;
        }
    }
    const double e = R("audio_emitter_create");
    ASSERT_GE(e, 0.0);
    EXPECT_EQ(R("audio_emitter_exists", {e}), 1.0);
    // Call is used for its effect here; the kind of the result is not checked, but it still has to
    // be freed.
    Call("audio_emitter_position", {e, 1, 2, 3}).Free();
    Call("audio_emitter_velocity", {e, -4, -5, -6}).Free();
    Call("audio_emitter_gain", {e, 0.5}).Free();
    Call("audio_emitter_pitch", {e, 1.5}).Free();
    // Shows that the emitter can play while it exists, so that the -1 at the end of the test is
    // down to the free.
    EXPECT_GE(R("audio_play_sound_on", {e, 0, 0, 1}), 400001.0);
    Call("audio_emitter_free", {e}).Free();
    EXPECT_EQ(R("audio_emitter_exists", {e}), 0.0);
    // A freed slot reports that it does not exist, yet its getters still answer the last settings.
    // The values chosen have exact binary forms, so they can be compared with plain equality.
    const std::pair<const char*, double> kept[] = {
        {"audio_emitter_get_x", 1},      {"audio_emitter_get_y", 2},       {"audio_emitter_get_z", 3},
        {"audio_emitter_get_vx", -4},    {"audio_emitter_get_vy", -5},     {"audio_emitter_get_vz", -6},
        {"audio_emitter_get_gain", 0.5}, {"audio_emitter_get_pitch", 1.5},
    };
    for (const auto& [getter, value] : kept) EXPECT_EQ(R(getter, {e}), value) << getter;
    EXPECT_EQ(R("audio_play_sound_on", {e, 0, 0, 1}), -1.0) << "a freed emitter plays nothing";
}

// ---------------------------------------------------------------- listener masks

TEST_F(AudioFunctions, ListenerMasksReadBackAsUnsignedValues) {
    Start();
    EXPECT_EQ(R("audio_sound_get_listener_mask", {0}), 1.0) << "a sound asset, not a voice";
    EXPECT_EQ(R("audio_get_listener_mask"), 1.0);
    const double v = R("audio_play_sound", {0, 1, 0});
    EXPECT_EQ(R("audio_sound_get_listener_mask", {v}), 1.0);
    // 0x80000001: bit 31 reads back positive, the low bit kept.
    Call("audio_sound_set_listener_mask", {v, -2147483647.0}).Free();
    // As a 32-bit pattern -2147483647 is 0x80000001. Read back unsigned that is 2147483648 + 1 =
    // 2147483649.
    EXPECT_EQ(R("audio_sound_get_listener_mask", {v}), 2147483649.0);
    const double e = R("audio_emitter_create");
    EXPECT_EQ(R("audio_emitter_get_listener_mask", {e}), 1.0);
    // -1 sets all 32 bits, which reads back as 4294967296 - 1 = 4294967295.
    Call("audio_emitter_set_listener_mask", {e, -1}).Free();
    EXPECT_EQ(R("audio_emitter_get_listener_mask", {e}), 4294967295.0);
    // -2147483648 is bit 31 alone. This changes the default mask, not the mask of the voice or
    // emitter above.
    Call("audio_set_listener_mask", {-2147483648.0}).Free();
    EXPECT_EQ(R("audio_get_listener_mask"), 2147483648.0);
    // The inner call runs first and returns a new voice id, whose mask is then read. The voice has
    // to be started after the default was changed for the new mask to show.
    EXPECT_EQ(R("audio_sound_get_listener_mask", {R("audio_play_sound", {2, 1, 0})}), 2147483648.0)
        << "a new voice takes the default mask";
}

// ---------------------------------------------------------------- listener and master gain

TEST_F(AudioFunctions, MasterGainOnlyForListenerZeroAndNeverBelowZero) {
    Start();
    EXPECT_EQ(R("audio_get_master_gain", {0}), 1.0);
    Call("audio_set_master_gain", {1, 0.5}).Free();
    EXPECT_EQ(R("audio_get_master_gain", {0}), 1.0) << "listener 1 does not exist";
    // The getter answers 0 for a missing listener; the 0.5 just given to listener 1 was not
    // stored.
    EXPECT_EQ(R("audio_get_master_gain", {1}), 0.0);
    // -2 is raised to 0.
    Call("audio_set_master_gain", {0, -2}).Free();
    EXPECT_EQ(R("audio_get_master_gain", {0}), 0.0);
    // This older form has no listener argument and sets the gain of listener 0.
    Call("audio_master_gain", {0.75}).Free();
    EXPECT_EQ(R("audio_get_master_gain", {0}), 0.75);
}

TEST_F(AudioFunctions, ListenerQueriesAnswerMapsForListenerZeroOnly) {
    Start();
    EXPECT_EQ(R("audio_get_listener_count"), 1.0);
    // The result is the index of a ds_map, which is why it can be handed to MapEntry.
    const double info = R("audio_get_listener_info", {0});
    ASSERT_GE(info, 0.0);
    EXPECT_EQ(MapEntry(int32_t(info), "index"), "0");
    EXPECT_EQ(MapEntry(int32_t(info), "mask"), "1");
    EXPECT_EQ(MapEntry(int32_t(info), "name"), "default");
    EXPECT_EQ(R("audio_get_listener_info", {1}), -1.0);

    // Two styles of built-in are mixed here: this one has no listener argument, while the velocity
    // call below starts with listener index 0, followed by 1, 2, 3.
    Call("audio_listener_position", {10, 20, 30}).Free();
    Call("audio_listener_set_velocity", {0, 1, 2, 3}).Free();
    // The first three numbers are the look-at vector (0, 0, -1), the last three the up vector (0,
    // -1, 0).
    Call("audio_listener_orientation", {0, 0, -1, 0, -1, 0}).Free();
    Call("audio_listener_set_position", {1, 99, 99, 99}).Free();  // ignored: no listener 1
    const double data = R("audio_listener_get_data", {0});
    ASSERT_GE(data, 0.0);
    ASSERT_NE(data, info) << "each query makes a map of its own";
    // x, y and z still hold 10, 20 and 30, which also shows that the 99s sent to listener 1 did
    // not land on listener 0.
    const std::pair<const char*, const char*> entries[] = {
        {"x", "10"},       {"y", "20"},       {"z", "30"},        {"vx", "1"},   {"vy", "2"},    {"vz", "3"},
        {"lookat_x", "0"}, {"lookat_y", "0"}, {"lookat_z", "-1"}, {"up_x", "0"}, {"up_y", "-1"}, {"up_z", "0"},
    };
    for (const auto& [key, value] : entries) EXPECT_EQ(MapEntry(int32_t(data), key), value) << key;
    EXPECT_EQ(R("audio_listener_get_data", {1}), -1.0);
}

// ---------------------------------------------------------------- groups, buffers, sync groups

TEST_F(AudioFunctions, GroupQueriesOfGroupZeroAndOutsideTheTable) {
    Start();
    // Group 0 is loaded from the start, so both loading and unloading it answer 0, as does loading
    // group 7, which is not in the table.
    EXPECT_EQ(R("audio_group_is_loaded", {0}), 1.0);
    EXPECT_EQ(R("audio_group_load_progress", {0}), 100.0);
    EXPECT_EQ(R("audio_group_load", {0}), 0.0);
    EXPECT_EQ(R("audio_group_unload", {0}), 0.0);
    EXPECT_EQ(R("audio_group_load", {7}), 0.0);
    EXPECT_EQ(Text("audio_group_name", {7}), "<undefined>");
    // Sound 0 is an asset, so neither call may free it. They refuse with different values, 0 here
    // and -1 for the stream.
    EXPECT_EQ(R("audio_free_buffer_sound", {0}), 0.0) << "not a buffer sound";
    EXPECT_EQ(R("audio_destroy_stream", {0}), -1.0);
    // A text argument: a stream of a file that is not there.
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find("audio_create_stream", &id));
    // The call is put together by hand because Call can pass real numbers only.
    RValue file, result;
    ZZCreateString(&file, "no_such_music.ogg");
    RValue* args[] = {&file};
    ZZCallBuiltin(nullptr, nullptr, &result, 1, id, args);
    EXPECT_EQ(result.Kind(), static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(result.val, -1.0);
    file.Free();
    result.Free();
}

TEST_F(AudioFunctions, SyncGroupCommandsGiveZeroAndAFullGroupMinusOne) {
    Start();
    const double g = R("audio_create_sync_group", {1});
    ASSERT_GE(g, 0.0);
    // Sound 0 is a WAV. Sound 1, an Ogg, is the one kind in this game that a sync group accepts.
    EXPECT_EQ(R("audio_play_in_sync_group", {g, 0}), -1.0) << "an uncompressed sound";
    EXPECT_TRUE(Logged("Error: cannot play uncompressed sounds in a sync group\n"));
    EXPECT_EQ(R("audio_play_in_sync_group", {g, kSoundCount}), -1.0) << "no such sound";
    EXPECT_EQ(R("audio_play_in_sync_group", {g + 5, 1}), -1.0) << "no such sync group";
    // The result is the place within the group, counted from 0. The same sound may be added
    // repeatedly and takes a new place each time, so sound 1 alone fills all 32.
    for (int slot = 0; slot < 32; ++slot) ASSERT_EQ(R("audio_play_in_sync_group", {g, 1}), double(slot));
    EXPECT_EQ(R("audio_play_in_sync_group", {g, 1}), -1.0) << "the group is full";
    EXPECT_TRUE(Logged("Too many sounds added to sync group, not adding this one.\n"));
    // Destroying comes last because the commands before it need the group. The queries further
    // down then run on a group that is gone and give 0 and -1.
    for (const char* command : {"audio_start_sync_group", "audio_pause_sync_group", "audio_resume_sync_group",
                                "audio_stop_sync_group", "audio_sync_group_debug", "audio_destroy_sync_group"}) {
        EXPECT_EQ(R(command, {g}), 0.0) << command;
    }
    EXPECT_EQ(R("audio_sync_group_debug", {-1}), 0.0);
    EXPECT_EQ(R("audio_debug", {0}), 0.0);
    EXPECT_EQ(R("audio_sync_group_is_playing", {g}), 0.0);
    EXPECT_EQ(R("audio_sync_group_get_track_pos", {g}), -1.0);
    EXPECT_EQ(R("audio_destroy_sync_group", {99}), 0.0);
}

// ---------------------------------------------------------------- retired music built-ins

TEST_F(AudioFunctions, RetiredMusicBuiltInsOnlyPrintTheirLine) {
    Start();
    // This one answers a real 0, unlike the other retired names, which answer undefined, so it is
    // tested apart from the table.
    EXPECT_EQ(R("audio_music_is_playing"), 0.0);
    EXPECT_TRUE(Logged("audio_music_is_playing :: deprecated function\n"));
    const std::pair<const char*, std::vector<double>> calls[] = {
        {"audio_play_music", {0, 1}}, {"audio_stop_music", {}},       {"audio_pause_music", {}},
        {"audio_resume_music", {}},   {"audio_music_gain", {0.5, 0}},
    };
    for (const auto& [name, args] : calls) {
        // Cleared for each name so that comparing the whole log proves that the call printed
        // exactly one line.
        miniworld::g_Log.clear();
        EXPECT_TRUE(Undefined(name, args)) << name;
        EXPECT_EQ(miniworld::g_Log, std::string(name) + " :: deprecated function\n");
    }
    // 400001 would be the id of the first voice, had any of the calls started one.
    EXPECT_EQ(R("audio_is_playing", {400001}), 0.0) << "audio_play_music started nothing";
}

// ---------------------------------------------------------------- switches

TEST_F(AudioFunctions, UnderNoAudioOnlyStopRecordingRunsAndAnswers) {
    StartWithoutAudio();
    // The list mixes built-ins that otherwise answer numbers, a name or a map. With audio off they
    // all give undefined, not their usual failure values.
    const std::pair<const char*, std::vector<double>> calls[] = {
        {"audio_exists", {0}},          {"audio_play_sound", {0, 10, 1}}, {"audio_emitter_create", {}},
        {"audio_system", {}},           {"audio_get_name", {0}},          {"audio_get_listener_info", {0}},
        {"audio_group_is_loaded", {0}}, {"audio_create_sync_group", {0}}, {"audio_get_recorder_count", {}},
    };
    for (const auto& [name, args] : calls) EXPECT_TRUE(Undefined(name, args)) << name;
    miniworld::g_Log.clear();
    EXPECT_TRUE(Undefined("audio_music_is_playing"));
    EXPECT_EQ(miniworld::g_Log, "") << "the line comes after the no-audio test";
    // The exception: it still runs, logs its line and answers -1 for a recorder that is not
    // recording.
    EXPECT_EQ(R("audio_stop_recording", {0}), -1.0);
    EXPECT_TRUE(Logged("audio_stop_recording : recorder 0 is not currently recording\n")) << miniworld::g_Log;
}

// A game of the legacy system: the built-ins run and the operations answer
// their off values.
TEST_F(AudioFunctions, WithTheNewSystemOffTheOperationsAnswerTheirOffValues) {
    Start(false);
    // 0 stands for the legacy system; the same query answers 1 when the new one is selected.
    EXPECT_EQ(R("audio_system"), 0.0);
    // The same arguments give a voice id under the new system. Here the off value is -1, and
    // unlike under -noaudio the result is a real number.
    EXPECT_EQ(R("audio_play_sound", {0, 10, 0}), -1.0);
    EXPECT_EQ(R("audio_emitter_create"), -1.0);
    EXPECT_EQ(R("audio_is_playing", {400001}), 0.0);
    EXPECT_EQ(R("audio_sound_get_pitch", {0}), 1.0);
    EXPECT_EQ(Text("audio_get_name", {0}), "<undefined>");
}

}  // namespace
