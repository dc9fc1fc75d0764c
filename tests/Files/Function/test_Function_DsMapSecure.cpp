// Secure map files: a round trip on this machine into the lowest free map
// index, the file's layout checked with Python's hashlib, base64 and json,
// one changed header character, a short file and another machine's file
// refused without a map, and the machine identity from its file or, without
// one, a random identity made once and kept in the save area.
#include <string>

#include "Files/Function/FileTestSupport.h"
#include "Files/Function/Function_DsMapSecure.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/MemoryManager.h"
#include "support/RunProgram.h"

using namespace filetest;

namespace {

// Fixture with two identity files of different contents. Each test starts with A's selected, and
// switching the path to B's makes the same process stand for another machine.
class SecureMapTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        DsMapSecure_Install();
        idA = root + "/id-a";
        idB = root + "/id-b";
        WriteText(idA, "3f0c9a51d2e84b7f9a6c1e0d5b2a7c44\n");
        WriteText(idB, "8e1b7d2a4c9f0e3b6a5d8c7b2e1f0a93\n");
        // Pins the identity to a known file, so that headers repeat within a test and the Python
        // check can be given the same file.
        DsMapSecure_SetMachineIdFile(idA.c_str());
    }
    void TearDown() override {
        // The chosen path outlives the test object, so it is put back to the system default here.
        DsMapSecure_SetMachineIdFile(nullptr);
        FileTest::TearDown();
    }
    // Live maps in the table.
    static int LiveMaps() {
        int live = 0;
        // Slots can be null inside the count, so only those holding a map add 1.
        for (int32_t k = 0; k < g_DsMaps.count; ++k) live += g_DsMaps.Get(k) != nullptr;
        return live;
    }
    static std::string Header() {
        // The caller owns the returned buffer: the text is copied before MEM_FREE releases it.
        char* h = DsMapSecure_BuildHeader();
        std::string s = h;
        MEM_FREE(h);
        return s;
    }
    std::string idA, idB;
};

TEST_F(SecureMapTest, RoundTripIntoTheLowestFreeIndexWithNestedList) {
    // Created first to hold a lower index than the map. Destroying it after the save leaves the
    // hole that the load has to fill.
    const double spare = N("ds_map_create", {});
    const double map = N("ds_map_create", {});
    Do("ds_map_add", {Real(map), Str("name"), Str("Ada \"the\" pilot")});
    Do("ds_map_add", {Real(map), Str("score"), Real(1250.5)});
    const double list = N("ds_list_create", {});
    Do("ds_list_add", {Real(list), Real(3)});
    Do("ds_list_add", {Real(list), Str("x")});
    // Marks the value as a list, so the file holds its contents; a plain ds_map_add would store
    // just the index number.
    Do("ds_map_add_list", {Real(map), Str("items"), Real(list)});
    EXPECT_EQ(N("ds_map_secure_save", {Real(map), Str("save.dat")}), 0);
    Do("ds_map_destroy", {Real(spare)});

    const char* src = std::getenv("QUILL_TEST_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    const RunResult run = RunProgram("/usr/bin/python3", std::string(src) + "/tests/Files/Function/secure_oracle.py '" +
                                                           save + "/save.dat' '" + idA + "'");
    EXPECT_EQ(run.code, 0) << run.out;
    // The keys are expected in alphabetical order, although they were added as name, score, items.
    EXPECT_EQ(run.out, "{\"items\": [3.0, \"x\"], \"name\": \"Ada \\\"the\\\" pilot\", \"score\": 1250.5}\n");

    const double loaded = N("ds_map_secure_load", {Str("save.dat")});
    EXPECT_EQ(loaded, spare);  // the lowest free index
    EXPECT_EQ(T("ds_map_find_value", {Real(loaded), Str("name")}), "Ada \"the\" pilot");
    EXPECT_EQ(N("ds_map_find_value", {Real(loaded), Str("score")}), 1250.5);
    const double items = N("ds_map_find_value", {Real(loaded), Str("items")});
    // The original list is still alive, so the loaded map must have got a new list of its own.
    EXPECT_NE(items, list);
    EXPECT_EQ(N("ds_list_size", {Real(items)}), 2);
    EXPECT_EQ(T("ds_list_find_value", {Real(items), Real(1)}), "x");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SecureMapTest, AnIndexWithoutAMapSavesAnEmptyMap) {
    EXPECT_EQ(N("ds_map_secure_save", {Real(7), Str("empty.dat")}), 0);
    const double loaded = N("ds_map_secure_load", {Str("empty.dat")});
    // Stops on -1, which would be no map index for the size call below.
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(N("ds_map_size", {Real(loaded)}), 0);
}

TEST_F(SecureMapTest, DamagedShortOrForeignFilesLoadAsMinusOneAndMakeNoMap) {
    const double map = N("ds_map_create", {});
    Do("ds_map_add", {Real(map), Str("k"), Real(1)});
    Do("ds_map_secure_save", {Real(map), Str("good.dat")});
    const std::string good = ReadText(save + "/good.dat");
    // Guards the arithmetic below: index 79 must exist and size() - 8 must stay inside the
    // payload.
    ASSERT_GT(good.size(), 80u);
    EXPECT_EQ(good.substr(0, 80), Header());
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    for (size_t at : {size_t{0}, size_t{8}, size_t{47}, size_t{79}}) {
        std::string changed = good;
        // Always a real change, and still a hexadecimal digit, so the refusal comes from the
        // header's value and not from an odd character.
        changed[at] = changed[at] == 'a' ? 'b' : 'a';
        cases.push_back({"one header character changed", changed});
    }
    cases.push_back({"shorter than the header", good.substr(0, 79)});
    cases.push_back({"empty", ""});
    cases.push_back({"header only", good.substr(0, 80)});
    cases.push_back({"payload not JSON", good.substr(0, 80) + "bm90IGpzb24A"});
    // The header is intact here. Eight base64 characters are two groups of four, at most six
    // bytes, taken from the end of the JSON text.
    cases.push_back({"payload cut before the closing brace", good.substr(0, good.size() - 8)});
    for (const Case& c : cases) {
        WriteText(save + "/bad.dat", c.bytes);
        // Counted afresh for each case: -1 alone would not show a half-read map left behind in the
        // table.
        const int before = LiveMaps();
        EXPECT_EQ(N("ds_map_secure_load", {Str("bad.dat")}), -1) << c.what;
        EXPECT_EQ(LiveMaps(), before) << c.what;
    }
    EXPECT_EQ(N("ds_map_secure_load", {Str("missing.dat")}), -1);
    // Another machine: the same file fails there and loads here again.
    DsMapSecure_SetMachineIdFile(idB.c_str());
    EXPECT_NE(Header(), good.substr(0, 80));
    EXPECT_EQ(N("ds_map_secure_load", {Str("good.dat")}), -1);
    DsMapSecure_SetMachineIdFile(idA.c_str());
    // The refusal under B's identity left the file usable.
    EXPECT_GE(N("ds_map_secure_load", {Str("good.dat")}), 0);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SecureMapTest, WithoutAnIdentityFileARandomOneIsMadeOnceAndKept) {
    DsMapSecure_SetMachineIdFile((root + "/no-such-file").c_str());
    // Building the header is what creates the identity file, so this call has to precede the
    // checks on it.
    const std::string first = Header();
    ASSERT_TRUE(Exists(save + "/.machine_identity"));
    const std::string kept = ReadText(save + "/.machine_identity");
    EXPECT_EQ(kept.size(), 32u);
    EXPECT_EQ(kept.find_first_not_of("0123456789abcdef"), std::string::npos) << kept;
    EXPECT_EQ(Header(), first);
    // An empty identity file counts as none.
    WriteText(root + "/blank", " \n");
    DsMapSecure_SetMachineIdFile((root + "/blank").c_str());
    // Equal to the first header, so a file of only white space falls back to the identity already
    // kept.
    EXPECT_EQ(Header(), first);
    // A new save area (another machine or user) makes a different identity.
    std::remove((save + "/.machine_identity").c_str());
    // Must run before the next check, because this call writes the new identity file that is read
    // there.
    EXPECT_NE(Header(), first);
    EXPECT_NE(ReadText(save + "/.machine_identity"), kept);
    // The header is 80 lower-case hexadecimal characters.
    EXPECT_EQ(first.size(), 80u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(SecureMapTest, TheSystemIdentityIsReadFromEtcMachineId) {
    DsMapSecure_SetMachineIdFile(nullptr);
    const std::string system = ReadText("/etc/machine-id");
    char* id = nullptr;
    Platform_GetMachineId(&id);
    ASSERT_NE(id, nullptr);
    const std::string text = id;
    MEM_FREE(id);
    ASSERT_FALSE(text.empty());
    // The identity is the file's text without its final newline, hence the one added for the
    // comparison. With nothing but white space to read, the random identity must have been made
    // instead.
    if (system.find_first_not_of(" \t\r\n") != std::string::npos) {
        EXPECT_EQ(text + "\n", system);
    } else {
        EXPECT_TRUE(Exists(save + "/.machine_identity"));
    }
}

}  // namespace
