// The highscore table against an independent struct model of "hiscore.dat"
// (hiscore_model.py): the file's bytes, the order of entries, what a damaged
// file loads, and the table read at start-up and written at shutdown of a
// game booted through the program's start-up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../Function/FunctionTestSupport.h"
#include "Files/Base/Digest.h"
#include "Files/Run/Run_Score.h"
#include "support/MiniWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

namespace {

using fntest::CallReal;
using fntest::CallText;
using fntest::Real;
using fntest::Str;

constexpr const char* kProject = "ScoreTest";

// Runs the Python model with args pasted into its command line and gives back what it printed
// without the closing newlines. If the output is nothing but newlines, the search gives npos, and
// npos + 1 wraps to 0, so the result is empty.
std::string Model(const std::string& args) {
    const RunResult r =
        RunProgram(support::Python(), support::SourceDir() + "/tests/Files/IO/hiscore_model.py " + args);
    EXPECT_EQ(r.code, 0) << r.out;
    return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
}

// A file that cannot be opened reads as the empty string, so a test that compares two reads must
// first know that the file is there.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The table as the model prints it: [[name or null, value], ...].
std::string TableJson() {
    // Names go in unescaped, so a name with a quote or a backslash would not give valid JSON. The
    // ", " separators match the model's own printing, which lets the tests compare the two as
    // plain text.
    std::string out = "[";
    for (int32_t place = 1; place <= 10; ++place) {
        const char* name = Highscore_GetName(place);
        out += std::string(place > 1 ? ", " : "") + "[" + (name ? "\"" + std::string(name) + "\"" : "null") + ", " +
               std::to_string(Highscore_GetValue(place)) + "]";
    }
    return out + "]";
}

class HighscoreTable : public ::testing::Test {
  protected:
    void SetUp() override {
        // The default name has to be set before the reset, because the reset fills the ten places
        // with it.
        Highscore_SetDefaultName("<nobody>");
        Highscore_Reset();
        Highscore_Decode(nullptr, 0);  // leaves the table as it is
        // The process id keeps test processes that run at the same time from writing each other's
        // file.
        temp_ = "/tmp/quill_hiscore_" + std::to_string(getpid()) + ".dat";
    }
    void TearDown() override { std::remove(temp_.c_str()); }
    // The model's reading of the engine's bytes for the table as it is.
    std::string ModelOfEncoding() {
        WriteFile(temp_, Highscore_Encode());
        return Model("read " + temp_);
    }
    std::string temp_;
    support::TempSaveArea area_;  // Highscore_Load finds no file of the machine's
};

TEST_F(HighscoreTable, NamesArePaddedToWordsWithF0) {
    // A place is a 4-byte name length, the padded name and a 4-byte value. Here "abcde" takes 4 +
    // 8 + 4 = 16 bytes from offset 8, "abcd" needs no padding and takes 12 from offset 24, and the
    // null name takes 8 from offset 36.
    Highscore_SetEntry(1, "abcde", 7);
    Highscore_SetEntry(2, "abcd", -2);
    Highscore_SetEntry(3, nullptr, 3);
    const std::string bytes = Highscore_Encode();
    // Place 1 right after the header, place 2 after it.
    EXPECT_EQ(bytes.substr(8, 16), std::string("\x05\0\0\0abcde\xF0\xF0\xF0\x07\0\0\0", 16));
    // The explicit length keeps the literal's zero bytes, which would otherwise end the string.
    // The value -2 is stored in little-endian two's complement, hence FE FF FF FF.
    EXPECT_EQ(bytes.substr(24, 12), std::string("\x04\0\0\0abcd\xFE\xFF\xFF\xFF", 12));
    EXPECT_EQ(bytes.substr(36, 8), std::string("\0\0\0\0\x03\0\0\0", 8));
    // The model writes the same bytes for the same places.
    Model("write " + temp_ + " '" + TableJson() + "'");
    // This comparison has to come before ModelOfEncoding, which overwrites the same temporary file
    // with the engine's bytes.
    EXPECT_EQ(fntest::Hex(ReadFile(temp_)), fntest::Hex(bytes));
    EXPECT_EQ(ModelOfEncoding(),
              "[[\"abcde\", 7], [\"abcd\", -2], [null, 3], [\"<nobody>\", 0], [\"<nobody>\", 0], "
              "[\"<nobody>\", 0], [\"<nobody>\", 0], [\"<nobody>\", 0], [\"<nobody>\", 0], [\"<nobody>\", 0]]")
        << "an empty name is written as none";
}

TEST_F(HighscoreTable, EntriesGoAfterEqualScoresAndOnlyAboveTheLastPlace) {
    Highscore_Load();  // clears the changed flag
    // "b" with 20 moves ahead of "a", and "c" with 10 lands behind the "a" that already has 10.
    Highscore_Add("a", 10);
    Highscore_Add("b", 20);
    Highscore_Add("c", 10);
    EXPECT_TRUE(Highscore_Changed());
    EXPECT_EQ(ModelOfEncoding(),
              "[[\"b\", 20], [\"a\", 10], [\"c\", 10], [\"<nobody>\", 0], [\"<nobody>\", 0], [\"<nobody>\", 0], "
              "[\"<nobody>\", 0], [\"<nobody>\", 0], [\"<nobody>\", 0], [\"<nobody>\", 0]]");

    // With ten places at 100 the last place is 100 too, so a further 100 does not beat it and is
    // dropped. The load in between clears the changed flag, and as it finds no file the ten
    // entries stay.
    for (int32_t place = 1; place <= 10; ++place) Highscore_SetEntry(place, "h", 100);
    Highscore_Load();
    Highscore_Add("x", 100);
    EXPECT_FALSE(Highscore_Changed());
    for (int32_t place = 1; place <= 10; ++place) EXPECT_STREQ(Highscore_GetName(place), "h");

    Highscore_Reset();
    // After a reset the last place holds 0, so -5 is refused and 1 is taken. The flag is still
    // false here, so the reset does not count as a change.
    Highscore_Add("x", -5);
    EXPECT_FALSE(Highscore_Changed());
    EXPECT_STREQ(Highscore_GetName(1), "<nobody>");
    Highscore_Add("x", 1);
    EXPECT_STREQ(Highscore_GetName(1), "x");
    EXPECT_EQ(Highscore_GetValue(1), 1);
    EXPECT_STREQ(Highscore_GetName(2), "<nobody>");
    // Places run from 1 to 10; outside them the name is null and the value 0.
    EXPECT_EQ(Highscore_GetName(0), nullptr);
    EXPECT_EQ(Highscore_GetValue(11), 0);
}

TEST_F(HighscoreTable, AModelWrittenFileLoadsAndDamagedOnesLoadWhatHolds) {
    // None of the ten values is 0, which the cutting loop below relies on to tell a loaded place
    // from a reset one.
    const std::string places =
        "[[\"\\u00e9t\\u00e9\", 90], [null, 80], [\"abcd\", 70], [\"q\", 60], [\"r\", 50], [\"s\", 40], "
        "[\"t\", 30], [\"u\", 20], [\"v\", 10], [\"w\", -1]]";
    Model("write " + temp_ + " '" + places + "'");
    const std::string good = ReadFile(temp_);
    const auto decode = [](const std::string& bytes) {
        // Without the reset, places left by the previous decode could pass for places loaded from
        // this one.
        Highscore_Reset();
        Highscore_Decode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    };
    decode(good);
    EXPECT_EQ(TableJson(),
              "[[\"été\", 90], [null, 80], [\"abcd\", 70], [\"q\", 60], [\"r\", 50], [\"s\", 40], "
              "[\"t\", 30], [\"u\", 20], [\"v\", 10], [\"w\", -1]]");
    const std::string reset = [] {
        Highscore_Reset();
        return TableJson();
    }();

    std::string longer = good;  // a recorded length above the size
    // The file is 128 bytes: 8 of header, then 16, 8 and 12 for the first three places and 7 times
    // 12 for the one-letter names. The raised length, 129, therefore still fits in the low byte of
    // the field at offset 4.
    longer[4] = static_cast<char>(good.size() + 1);
    std::string foreign = good;
    foreign[0] = 'h';
    for (const std::string& ignored : {longer, foreign, good.substr(0, 7)}) {
        decode(ignored);
        EXPECT_EQ(TableJson(), reset);
    }

    // Place 3's name length 300: places 1 and 2 load, the rest stay.
    std::string long300 = good;
    const size_t third = 8 + (4 + 5 + 3 + 4) + (4 + 4);  // after "été" (5 bytes) and the nameless place
    // 300 is 0x012C, low byte first. It claims more name bytes than the whole file has, so
    // decoding stops at offset 32 although the later places are intact.
    long300.replace(third, 4, std::string("\x2C\x01\0\0", 4));
    decode(long300);
    EXPECT_EQ(Highscore_GetValue(2), 80);
    EXPECT_EQ(Highscore_GetName(2), nullptr);
    EXPECT_STREQ(Highscore_GetName(3), "<nobody>");
    EXPECT_EQ(Highscore_GetValue(3), 0);

    // Cut at every byte, its length field kept consistent: every place is the
    // file's or the reset one's, the file's places a leading run.
    for (size_t cut = 0; cut <= good.size(); ++cut) {
        std::string part = good.substr(0, cut);
        // Below 8 bytes the length field is not complete, so there is nothing to patch and an
        // index up to 7 could fall outside the string. From 8 on the cut is at most 128 and fits
        // in one byte.
        if (cut >= 8) part[4] = static_cast<char>(cut), part[5] = part[6] = part[7] = 0;
        decode(part);
        // A reset place has value 0, so the first zero marks the end of the leading run. The
        // nameless second place counts as loaded because its value is 80.
        int32_t loaded = 0;
        while (loaded < 10 && Highscore_GetValue(loaded + 1) != 0) ++loaded;
        for (int32_t place = loaded + 1; place <= 10; ++place)
            EXPECT_STREQ(Highscore_GetName(place), "<nobody>") << "cut " << cut << " place " << place;
    }
}

// A game booted through start-up with its own save area.
class HighscoreGame : public ::testing::Test {
  protected:
    void SetUp() override { file_ = area_.root() + "/" + kProject + "/hiscore.dat"; }
    // Some tests stop the world themselves to see what shutdown writes, so Stop has to bear a
    // second call.
    void TearDown() override { world_.Stop(); }
    // One instance whose step runs step (when given) once.
    bool Start(miniworld::Code step = nullptr) {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        // The closure keeps its own done flag, so the step runs in the first step event and later
        // frames do nothing.
        miniworld::g_Code[1] = [step, done = false](CInstance* self, CInstance* other) mutable {
            if (step && !done) step(self, other);
            done = true;
        };
        assetwriter::AssetWriter w;
        w.header().projectName = kProject;
        w.AddObject({.name = "obj_scorer", .events = {{.type = 3, .subtype = 0, .codeIndex = 1}}});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances = {{.x = 0, .y = 0, .object = 0}};
        w.AddRoom(room);
        return world_.Start(w);
    }
    // Needed when the model writes the file before the game has started; -p also accepts a folder
    // that exists.
    void MakeSaveFolder() { ASSERT_EQ(std::system(("mkdir -p '" + area_.root() + "/" + kProject + "'").c_str()), 0); }
    // Declared before world_, so it is destroyed after it and the save folder outlives the game.
    support::TempSaveArea area_;
    miniworld::MiniWorld world_;
    std::string file_;
};

TEST_F(HighscoreGame, TheFileLoadsAtStartUpAndAdditionsAreWrittenAtGameEnd) {
    MakeSaveFolder();
    Model("write " + file_ +
          " '[[\"old\", 50], [null, 0], [null, 0], [null, 0], [null, 0], [null, 0], [null, 0], "
          "[null, 0], [null, 0], [null, 0]]'");
    std::string loaded;
    // The game's step, as compiled code calls built-ins: by index through
    // the bridge.
    ASSERT_TRUE(Start([&](CInstance* self, CInstance*) {
        loaded = CallText("highscore_name", {Real(1)}) + " " + std::to_string(CallReal("highscore_value", {Real(1)}));
        // 70 beats the loaded 50, so "new" should come out in first place in the file.
        fntest::Call("highscore_add", {Str("new"), Real(70)}, self).Free();
        fntest::Call("game_end", {}, self).Free();
    })) << miniworld::g_Log;
    EXPECT_LT(world_.Frames(5), 5) << "game_end ends the loop";
    EXPECT_EQ(loaded, "old 50.000000");
    // The built-in gives an empty string for a place out of range, where Highscore_GetName gives
    // null.
    EXPECT_EQ(CallText("highscore_name", {Real(11)}), "");
    EXPECT_EQ(CallReal("highscore_value", {Real(0)}), 0);
    // Shutdown is what writes the table, so the file is read back after it.
    world_.Stop();
    EXPECT_EQ(Model("read " + file_),
              "[[\"new\", 70], [\"old\", 50], [null, 0], [null, 0], [null, 0], [null, 0], "
              "[null, 0], [null, 0], [null, 0], [null, 0]]");
}

TEST_F(HighscoreGame, AClearAfterASavedTableWritesNothingAndTheClearWritesTheSetDefaultName) {
    ASSERT_TRUE(Start()) << miniworld::g_Log;
    fntest::Call("highscore_add", {Str("a"), Real(5)}).Free();
    Highscore_Save();
    const std::string saved = ReadFile(file_);
    // Two missing files would also compare equal at the end, so the saved one must have content.
    ASSERT_FALSE(saved.empty());
    // The second string becomes the default name that the clear then puts in each place.
    fntest::Call("highscore_set_strings", {Str("Best"), Str("nobody at all"), Str("Esc")}).Free();
    fntest::Call("highscore_clear", {}).Free();
    EXPECT_EQ(CallText("highscore_name", {Real(1)}), "nobody at all");
    world_.Stop();
    EXPECT_EQ(fntest::Hex(ReadFile(file_)), fntest::Hex(saved)) << "the clear alone is not written";
}

TEST_F(HighscoreGame, AWriteThatFailsKeepsTheOldFileAndSaysSo) {
    ASSERT_TRUE(Start()) << miniworld::g_Log;
    fntest::Call("highscore_add", {Str("a"), Real(5)}).Free();
    Highscore_Save();
    const std::string saved = ReadFile(file_);
    fntest::Call("highscore_add", {Str("b"), Real(9)}).Free();
    // Root writes anywhere; a file-size limit stops even it.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it turns
    // into a failed write that the save can report.
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowering just the soft limit lets the old one be put back without privileges. 16 bytes hold
    // the header and less than one full place of this table.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Highscore_Save();
    // The limit covers every file the process writes, test output included, so it is lifted before
    // the expectations run.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    // A failed save also clears the flag, so shutdown does not try again.
    EXPECT_FALSE(Highscore_Changed());
    EXPECT_EQ(fntest::Hex(ReadFile(file_)), fntest::Hex(saved));
    EXPECT_NE(miniworld::g_Log.find("Highscores: could not write hiscore.dat"), std::string::npos) << miniworld::g_Log;
    world_.Stop();
    EXPECT_EQ(fntest::Hex(ReadFile(file_)), fntest::Hex(saved)) << "nothing left to write at shutdown";
}

}  // namespace
