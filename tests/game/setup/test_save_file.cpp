// The save file "nebularaid.dat" in the booted game: every saved value through a save, a reset and a load,
// the line read by an independent Python reader, the map text of single entries against Python's, load
// cases from files that Python writes, the settings-only save over a full file, and a save area that
// cannot take the file.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "SetupTest.h"
#include "support/OutputCapture.h"

// Checks the save and load scripts by comparing snapshots of the game's values, keyed by their
// names in the file, before and after a call. Files go both ways through Python: Decoded reads
// what the game wrote, and the load cases read what Python wrote, so an error made alike in the
// game's writer and reader would still show. The fixture boots a game with the start values for
// each test. A round trip has to reset the values between saving and loading, or the load would be
// compared with leftovers.
NEBULA_FUNCTION(scr_data_save);
NEBULA_FUNCTION(scr_data_load);
NEBULA_FUNCTION(ds_map_create);
NEBULA_FUNCTION(ds_map_add);
NEBULA_FUNCTION(ds_map_read);
NEBULA_FUNCTION(ds_map_write);
NEBULA_FUNCTION(ds_map_replace);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(skin_unlocked);

namespace {

using nebula::Value;
using setuptest::AllKeys;
using setuptest::Differences;
using setuptest::Key;
using setuptest::SaveText;

// The map text's entries as save_text.py decodes them: key -> "kind value".
std::map<std::string, std::string> Decoded(const std::string& path) {
    std::map<std::string, std::string> out;
    const std::string text = SaveText({"decode", path});
    size_t from = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        const size_t tab = line.find('\t');
        // A line without a tab is a message rather than an entry. It is kept under a key that no
        // saved value has, so it appears in the map and raises its size.
        if (tab == std::string::npos) {
            out["<error>"] = line;
            continue;
        }
        out[line.substr(0, tab)] = line.substr(tab + 1);
        // The kind is a single character followed by a second tab. Replacing that tab turns "1",
        // tab, "0.5" into "1 0.5", so callers find the value from index 2 on.
        out[line.substr(0, tab)][1] = ' ';
    }
    return out;
}

class SaveFile : public setuptest::SetupGame {
  protected:
    void SetUp() override {
        Boot();
        StartValues();
    }

    // Every key at a value of its own: the full-screen state off (the start has it on), the two skin
    // numbers within the six skins, the others n + 0.25 for the n-th key.
    void SetDistinctValues() {
        double n = 1;
        // Gives 1.25, 2.25 and so on. Distinct values reveal two swapped keys, and a quarter is
        // exact in binary, so the values can be compared without a tolerance.
        for (const Key& k : AllKeys()) SetCurrent(k, n++ + 0.25);
        SetCurrent({"full"}, 0);
        SetCurrent({"skin", &var::skin}, 2);
        SetCurrent({"skin_unlocked", &var::skin_unlocked}, 4);
    }
    std::string SaveLine() { return setuptest::ReadFile(SavePath("nebularaid.dat")); }
};

TEST_F(SaveFile, EveryValueSurvivesASaveAResetAndALoadAndPythonReadsTheLineAsTheGlobals) {
    SetDistinctValues();
    const std::map<std::string, double> saved = Snapshot();
    ASSERT_EQ(Run(fn::scr_data_save).Real(), 1);

    const std::map<std::string, std::string> decoded = Decoded(SavePath("nebularaid.dat"));
    // The count shows entries too many, which the loop over the known keys below cannot notice.
    EXPECT_EQ(decoded.size(), 95u) << SaveLine();
    for (const Key& k : AllKeys()) {
        SCOPED_TRACE(k.key);
        const auto it = decoded.find(k.key);
        ASSERT_NE(it, decoded.end());
        // Kind 1 is a number. A value saved as text could parse to the same number, so the kind is
        // checked first.
        ASSERT_EQ(it->second.substr(0, 2), "1 ");
        EXPECT_EQ(std::strtod(it->second.c_str() + 2, nullptr), saved.at(k.key));
    }

    StartValues();
    // Makes sure the reset changed something. Otherwise the comparison after the load would hold
    // even if the load did nothing.
    ASSERT_NE(Snapshot(), saved);
    EXPECT_EQ(Run(fn::scr_data_load).Real(), 1);
    EXPECT_EQ(Differences(Snapshot(), saved), "");
}

// An entry is the kind, the key's characters in hexadecimal and the double's bytes from the
// highest down, with zero bytes cut from the end. 37 is 4042800000000000 and becomes 404280, cut
// at a whole byte. 0 consists of zero bytes alone, so nothing is left of it.
TEST_F(SaveFile, TheMapTextOfOneEntryIsPythonsAndAZeroIsAnEmptyField) {
    const struct {
        const char* key;
        double value;
        const char* text;
    } kCases[] = {
        {"music_vol", 0.5, "1:6D757369635F766F6C:3FE0"},
        {"deaths", 0, "1:646561746873:"},
        {"kb_left", 37, "1:6B625F6C656674:404280"},
        {"xp", -1.5, "1:7870:BFF8"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        const Value map = Run(fn::ds_map_create);
        Run(fn::ds_map_add, {map, c.key, c.value});
        const std::string text = Run(fn::ds_map_write, {map}).Text();
        EXPECT_EQ(text, c.text);
        // to_string writes six decimals, such as "0.500000", which is enough to give Python
        // exactly the same double for these four values.
        EXPECT_EQ(text, SaveText({"text", std::string(c.key) + "=" + std::to_string(c.value)}));
        const Value back = Run(fn::ds_map_create);
        Run(fn::ds_map_read, {back, text});
        const Value v = Run(fn::ds_map_find_value, {back, c.key});
        // Matters most for the entry with the empty field, which must come back as the number 0
        // and not as an empty text or a missing value.
        EXPECT_TRUE(v.IsNumber());
        EXPECT_EQ(v.Real(), c.value);
    }
}

// "master" sets both volumes, and a volume's own key wins over it: 0.25 with music_vol 0.75 leaves
// only sound_vol at 0.25. A skin of 9 is held to 5, while hardcore_unlocked has no such limit and
// stays 7. The result 1 says only that there was a line to read, since text that is no map also
// gives it. Entries ahead of a broken one still count.
TEST_F(SaveFile, LoadCasesFromFilesThatPythonWrites) {
    const std::map<std::string, double> start = Snapshot();
    const char* const kSkipped = "nebularaid.dat: the value of \"music_vol\" is not a number; it is skipped\n";
    const struct {
        const char* name;
        std::vector<std::string> entries;  // map text by save_text.py
        const char* raw;                   // or this line as it stands; null: no file at all
        double result;
        std::map<std::string, double> changed;  // from the start values
        const char* output;                     // on the output console
    } kCases[] = {
        {"master alone", {"master=0.25"}, "", 1, {{"music_vol", 0.25}, {"sound_vol", 0.25}}, ""},
        {"master and music_vol",
         {"music_vol=0.75", "master=0.25"},
         "",
         1,
         {{"music_vol", 0.75}, {"sound_vol", 0.25}},
         ""},
        {"full 0", {"full=0"}, "", 1, {{"full", 0}}, ""},
        {"no full", {"wobble=0"}, "", 1, {{"wobble", 0}}, ""},
        {"level-5 mark of 2", {"level_completed_5=2"}, "", 1, {{"level_completed_5", 2}}, ""},
        {"bindings by their file keys",
         {"key_left=65", "gp_pause=32777"},
         "",
         1,
         {{"key_left", 65}, {"gp_pause", 32777}},
         ""},
        {"a string music_vol", {"music_vol:=loud", "sound_vol=0.25"}, "", 1, {{"sound_vol", 0.25}}, kSkipped},
        {"skins outside 0..5",
         {"skin=9", "skin_unlocked=-2", "hardcore_unlocked=7"},
         "",
         1,
         {{"skin", 5}, {"hardcore_unlocked", 7}},
         ""},
        {"not map text", {}, "hello, this is no save", 1, {}, ""},
        {"map text, then none", {}, "1:6D757369635F766F6C:3FE8,zz:q", 1, {{"music_vol", 0.75}}, ""},
        {"an empty line", {}, "", 0, {}, ""},
        {"no file", {}, nullptr, 0, {}, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        StartValues();
        // Removes the previous case's file, without which the "no file" case would load it.
        std::remove(SavePath("nebularaid.dat").c_str());
        if (!c.entries.empty()) {
            WriteMap("nebularaid.dat", c.entries);
        } else if (c.raw != nullptr) {
            WriteRaw("nebularaid.dat", c.raw);
        }
        support::OutputCapture output;
        EXPECT_EQ(Run(fn::scr_data_load).Real(), c.result);
        EXPECT_EQ(output.Take(), c.output);
        // Starts from the full set of start values, so a key that the load changed without being
        // listed in the case also fails.
        std::map<std::string, double> want = start;
        for (const auto& [key, v] : c.changed) want[key] = v;
        EXPECT_EQ(Differences(Snapshot(), want), "");
    }
}

TEST_F(SaveFile, ASettingsOnlySaveOverAFullFileKeepsEveryKeyWithTheNewSettings) {
    SetDistinctValues();
    const std::map<std::string, double> saved = Snapshot();
    ASSERT_EQ(Run(fn::scr_data_save).Real(), 1);
    // New settings and binding, and statistics and progress that only a full save writes.
    nebula::SetGlobal(var::music_vol, 0.125);
    // The controls map calls this binding "kb_left" while the file calls it "key_left", the name
    // expected below.
    Run(fn::ds_map_replace, {nebula::GetGlobal(var::controls), "kb_left", 65});
    nebula::SetGlobal(var::deaths, 999);
    nebula::SetGlobal(var::level_completed, 7, 0);
    ASSERT_EQ(Run(fn::scr_data_save, {true}).Real(), 1);

    const std::map<std::string, std::string> decoded = Decoded(SavePath("nebularaid.dat"));
    EXPECT_EQ(decoded.size(), 95u) << SaveLine();
    // Deaths and level_completed are left at their first saved values: the second save must take
    // them from the existing file, not from the 999 and 7 now in the globals.
    std::map<std::string, double> want = saved;
    want["music_vol"] = 0.125;
    want["key_left"] = 65;
    for (const auto& [key, v] : want) {
        SCOPED_TRACE(key);
        ASSERT_EQ(decoded.count(key), 1u);
        EXPECT_EQ(std::strtod(decoded.at(key).c_str() + 2, nullptr), v);
    }
}

TEST_F(SaveFile, ASettingsOnlySaveWithoutAFileWritesTheTwentySettingsKeys) {
    ASSERT_EQ(Run(fn::scr_data_save, {1}).Real(), 1);
    const std::map<std::string, std::string> decoded = Decoded(SavePath("nebularaid.dat"));
    EXPECT_EQ(decoded.size(), 20u) << SaveLine();
    // Two settings and one statistic as samples: the count of 20 alone would not tell which group
    // had been written.
    EXPECT_EQ(decoded.count("music_vol"), 1u);
    EXPECT_EQ(decoded.count("mouse_shoot"), 1u);
    EXPECT_EQ(decoded.count("deaths"), 0u);
    // An argument not above 0.5 writes everything.
    ASSERT_EQ(Run(fn::scr_data_save, {0.5}).Real(), 1);
    EXPECT_EQ(Decoded(SavePath("nebularaid.dat")).size(), 95u);
}

TEST_F(SaveFile, AFolderInPlaceOfTheFileMakesTheSaveAnswerZero) {
    // The save area has to exist first, because a plain mkdir does not create missing parent
    // folders.
    MakeSaveArea();
    ASSERT_EQ(std::system(("mkdir " + setuptest::Quote(SavePath("nebularaid.dat"))).c_str()), 0);
    EXPECT_EQ(Run(fn::scr_data_save).Real(), 0);
    EXPECT_EQ(Run(fn::scr_data_save, {true}).Real(), 0);
    EXPECT_EQ(Run(fn::scr_data_load).Real(), 0);
    struct stat st;
    ASSERT_EQ(stat(SavePath("nebularaid.dat").c_str(), &st), 0);
    // The failed calls must leave the folder as it was, neither removed nor replaced by a file.
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
