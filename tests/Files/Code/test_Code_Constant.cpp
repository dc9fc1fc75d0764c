// The constant table: the engine's constants with exact values (samples of
// each family against values computed here or by Python), lookups with and
// without case, the name rules and value texts of game constants, and
// resolution of names that are assets first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/IniFile.h"
#include "Files/Base/RunSettings.h"
#include "Files/Code/Code_Constant.h"

namespace {

// Exercises the table that maps constant names to RValues: its built-in contents, exact and
// case-blind lookup, game constants added from text, and resolution that asks asset finders before
// the table. The fixture builds a fresh table for each test and frees it afterwards. Messages
// shown for bad names go through a dialog hook into this vector, so tests can read them back. The
// table, the finders, the hooks and the headless option are all global, which is why the fixture
// restores them.
std::vector<std::string> g_messages;

class Constants : public ::testing::Test {
  protected:
    // The hook is installed before the table is built, so a message shown during Init would be
    // caught as well.
    void SetUp() override {
        g_messages.clear();
        IniFile_SetDialogHooks(nullptr, [](const char* text) {
            g_messages.emplace_back(text);
            return 1;
        });
        // Kept so that TearDown can put back whatever the test program was started with.
        headless_ = g_CommandLineOptions.headless;
        g_CommandLineOptions.headless = false;  // message boxes reach the hook
        Code_Constant_Init(false);
    }
    void TearDown() override {
        Code_Constant_Free();
        // Finders are global and outlive the table; left in place, they would hide constants from
        // the tests that follow.
        Code_Constant_SetAssetFinders(ConstantAssetFinders{});
        g_CommandLineOptions.headless = headless_;
        IniFile_SetDialogHooks(nullptr, nullptr);
    }
    // Fetches a constant that must exist and be a real. The ASSERT macros need a void function, so
    // a missing name is recorded with EXPECT and answered with -12345, a number that no expected
    // value in these tests uses.
    static double Value(const char* name) {
        const RValue* v = Code_Constant_Find(name);
        EXPECT_NE(v, nullptr) << name;
        if (v == nullptr) return -12345;
        EXPECT_EQ(v->Kind(), static_cast<uint32_t>(KIND_REAL)) << name;
        return v->val;
    }
    bool headless_ = false;
};

// What Python makes of an expression, as a double printed exactly.
double Python(const char* expression) {
    // The expression lands inside a double-quoted shell argument, so it may use single quotes but
    // no double quotes. Python's repr prints enough digits for strtod to read back the identical
    // double.
    const std::string command =
        std::string("python3 -c \"import math, struct; print(repr(float(") + expression + ")))\"";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return -1;
    char line[128] = {0};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    // A Python that is absent or stops with an error prints nothing to standard output, so fgets
    // fails and the caller sees -1.
    return read ? std::strtod(line, nullptr) : -1;
}

// 0x00BBGGRR from its channels.
double Colour(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Packing into four bytes and unpacking again rounds math.pi to single precision, giving
// 3.1415927410125732. The last check makes sure the table does not hold the double-precision value
// instead.
TEST_F(Constants, PiIsTheSinglePrecisionValueWidened) {
    const double pythonPi = Python("struct.unpack('<f', struct.pack('<f', math.pi))[0]");
    // Tells a Python that could not be run apart from a wrong constant.
    ASSERT_NE(pythonPi, -1);
    EXPECT_EQ(Value("pi"), pythonPi);
    EXPECT_EQ(Value("pi"), 3.1415927410125732);
    EXPECT_NE(Value("pi"), 3.141592653589793);
}

TEST_F(Constants, EachFamilyHasItsValues) {
    struct Case {
        const char* name;
        double value;
    };
    // Expected values are written the way they are derived where that helps. c_orange, for
    // instance, is 255 + 160 * 256 + 64 * 65536 = 4235519, with red in the lowest byte, and
    // os_llvm_winphone is 65536 + 7 = 65543.
    const Case kCases[] = {
        {"self", -1},
        {"other", -2},
        {"all", -3},
        {"noone", -4},
        {"global", -5},
        {"local", -7},
        {"true", 1},
        {"false", 0},
        {"pr_pointlist", 1},
        {"pr_trianglefan", 6},
        {"c_red", Colour(255, 0, 0)},
        {"c_aqua", Colour(0, 255, 255)},
        {"c_orange", Colour(255, 160, 64)},
        {"c_dkgray", Colour(64, 64, 64)},
        {"c_silver", Colour(192, 192, 192)},
        {"c_ltgray", Colour(192, 192, 192)},
        {"c_white", Colour(255, 255, 255)},
        {"c_navy", Colour(0, 0, 128)},
        {"c_olive", Colour(128, 128, 0)},
        {"bm_src_colour", 3},
        {"bm_inv_dest_colour", 10},
        {"bm_src_alpha_sat", 11},
        {"se_equalizer", 1 << 6},
        {"se_flanger", 1 << 2},
        {"fa_center", 1},
        {"fa_archive", 32},
        {"fa_directory", 16},
        {"mb_any", -1},
        {"mb_middle", 3},
        // Virtual keys: letters of the keyboard's own codes where they are ASCII.
        {"vk_space", ' '},
        {"vk_enter", '\r'},
        {"vk_backspace", '\b'},
        {"vk_tab", '\t'},
        {"vk_escape", 0x1B},
        {"vk_left", 0x25},
        {"vk_down", 0x28},
        {"vk_f1", 0x70},
        {"vk_f12", 0x70 + 11},
        {"vk_numpad0", 0x60},
        {"vk_numpad9", 0x60 + 9},
        {"vk_lshift", 0xA0},
        {"vk_ralt", 0xA5},
        {"vk_nokey", 0},
        {"vk_anykey", 1},
        {"gp_face1", 0x8001},
        {"gp_face4", 0x8004},
        {"gp_axisrv", 0x8001 + 19},
        {"ev_create", 0},
        {"ev_step", 3},
        {"ev_alarm", 2},
        {"ev_keyrelease", 10},
        {"ev_joystick1_button1", 21},
        {"ev_joystick1_button8", 28},
        {"ev_joystick2_button8", 43},
        {"ev_user0", 10},
        {"ev_user15", 25},
        {"ev_gui", 64},
        {"ev_close_button", 30},
        {"ev_mouse_wheel_down", 61},
        {"ty_string", 1},
        {"dll_stdcall", 1},
        {"cr_beam", -4},
        {"cr_size_nesw", -6},
        {"cr_size_all", -22},
        {"pt_shape_snow", 13},
        {"ps_change_motion", 2},
        {"ef_snow", 11},
        {"display_portrait_flipped", 3},
        {"phy_joint_angle", 8},
        {"phy_joint_motor_speed", 7},
        {"phy_joint_frequency", 18},
        {"phy_debug_render_collision_pairs", 1 << 6},
        {"audio_falloff_exponent_distance_clamped", 6},
        {"audio_3d", 2},
        {"ov_achievements", 5},
        {"lb_disp_time_ms", 3},
        {"ugc_result_success", 1},
        {"ugc_query_RankedByTextSearch", 11},
        {"ugc_match_ControllerBindings", 11},
        {"timezone_utc", 1},
        {"os_unknown", -1},
        {"os_llvm_win32", 1 << 16},
        {"os_llvm_winphone", (1 << 16) + 7},
        {"device_emulator", 256},
        {"browser_ie_mobile", 10},
        {"achievement_challenge_launched", 1011},
        {"asset_timeline", 8},
        {"ds_type_priority", 6},
        {"fb_login_forcing_safari", 5},
    };
    // Exact comparison is fine here, because integers of this size have an exact double form.
    for (const Case& c : kCases) EXPECT_EQ(Value(c.name), c.value) << c.name;
    // Names the families leave out.
    for (const char* name : {"bm_inv_dest_color", "cr_size", "vk_f13", "ev_user16"}) {
        EXPECT_EQ(Code_Constant_Find(name), nullptr) << name;
    }
}

TEST_F(Constants, TheStoreLayerWithholdsTheCallingConventions) {
    // The engine's 414 and the platform-services families' 92.
    EXPECT_EQ(Code_Constant_Count(), 414 + 92);
    // Shows that the name is there without the store layer, so that its absence after the next
    // Init means something.
    EXPECT_NE(Code_Constant_Find("dll_cdecl"), nullptr);
    // Init replaces the table instead of adding to it: the total falls from 506 to 504, and the
    // two entries gone are dll_cdecl and dll_stdcall.
    Code_Constant_Init(true);
    EXPECT_EQ(Code_Constant_Count(), 412 + 92);
    EXPECT_EQ(Code_Constant_Find("dll_cdecl"), nullptr);
    EXPECT_EQ(Code_Constant_Find("dll_stdcall"), nullptr);
    EXPECT_EQ(Value("ty_string"), 1);
}

TEST_F(Constants, LookupsWithoutCaseAndTheLaterEntryWins) {
    // The case-blind search finds 37, the 0x25 of vk_left, while Find and Resolve insist on the
    // exact spelling.
    const RValue* v = Code_Constant_FindNoCase("VK_LEFT");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->val, 37);
    EXPECT_EQ(Code_Constant_Find("VK_LEFT"), nullptr);
    RValue out;
    EXPECT_FALSE(Code_Constant_Resolve("VK_LEFT", &out));
    EXPECT_EQ(out.Kind(), static_cast<uint32_t>(KIND_REAL));
    // A failed Resolve still writes its output, as the real -1, so callers have to look at the
    // return value to tell this from a constant such as self, which is -1 too.
    EXPECT_EQ(out.val, -1);
    double real = 0;
    EXPECT_TRUE(Code_Constant_LookupReal("Vk_Space", &real));
    EXPECT_EQ(real, 32);
    EXPECT_FALSE(Code_Constant_LookupReal("vk_nothing", &real));

    // Adding a name that already exists is allowed, and from then on both searches and Resolve
    // give the newer value.
    Code_Constant_AddReal("c_red", 5);
    EXPECT_EQ(Value("c_red"), 5);
    EXPECT_EQ(Code_Constant_FindNoCase("C_RED")->val, 5);
    ASSERT_TRUE(Code_Constant_Resolve("c_red", &out));
    EXPECT_EQ(out.val, 5);
}

TEST_F(Constants, NameRules) {
    // A name starts with an ASCII letter or underscore and goes on with letters, digits or
    // underscores. Bytes above 127 are refused in first place and later alike.
    const std::pair<const char*, bool> kCases[] = {
        {"_a1", true},   {"vk_left", true}, {"A", true},         {"_", true},          {"", false},
        {"1abc", false}, {"a-b", false},    {"\xC3\xA9", false}, {"a\xC3\xA9", false}, {"a b", false},
    };
    for (const auto& [name, valid] : kCases) EXPECT_EQ(Code_Constant_IsValidName(name), valid) << name;
    EXPECT_FALSE(Code_Constant_IsValidName(nullptr));
}

TEST_F(Constants, GameConstantsTakePlainLiteralsAndOtherwiseZero) {
    struct Case {
        const char* name;
        const char* text;
        const char* stored;  // the trimmed name
        bool isString;
        double number;
        const char* string;
    };
    // The whole trimmed text has to be one number or one quoted string, otherwise the constant
    // becomes the real 0. So 12abc does not count as 12, and max_hp is not looked up although an
    // earlier row has just defined it as 100. Two quoted parts joined by a plus do not pass as one
    // string either.
    const Case kCases[] = {
        {"  LEVELS \t", "a + b", "LEVELS", false, 0, nullptr},
        {"max_hp", "100", "max_hp", false, 100, nullptr},
        {"gravity_k", " -0.25e1 ", "gravity_k", false, -2.5, nullptr},
        {"half", ".5", "half", false, 0.5, nullptr},
        {"title", "\"Nebula\"", "title", true, 0, "Nebula"},
        {"quoted", "'it'", "quoted", true, 0, "it"},
        {"other_const", "max_hp", "other_const", false, 0, nullptr},
        {"bad_number", "12abc", "bad_number", false, 0, nullptr},
        {"open_string", "\"abc", "open_string", false, 0, nullptr},
        {"two_strings", "\"a\" + \"b\"", "two_strings", false, 0, nullptr},
        {"empty", "", "empty", false, 0, nullptr},
    };
    for (const Case& c : kCases) {
        // Only the name decides the return value; a text that cannot be read still adds the
        // constant.
        ASSERT_TRUE(Code_Constant_AddExtension(c.name, c.text)) << c.name;
        const RValue* v = Code_Constant_Find(c.stored);
        ASSERT_NE(v, nullptr) << c.stored;
        if (c.isString) {
            ASSERT_EQ(v->Kind(), static_cast<uint32_t>(KIND_STRING)) << c.stored;
            EXPECT_STREQ(v->GetString(), c.string);
        } else {
            ASSERT_EQ(v->Kind(), static_cast<uint32_t>(KIND_REAL)) << c.stored;
            EXPECT_EQ(v->val, c.number) << c.stored;
        }
    }
    // Falling back to zero is silent, so no message box may have appeared.
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(Constants, AnInvalidNameIsShownAndStopsThePreparation) {
    const int32_t before = Code_Constant_Count();
    // The middle name starts with a digit once trimmed, which makes it invalid and leaves one good
    // entry on each side of it.
    const std::vector<std::pair<std::string, std::string>> game = {{"first", "1"}, {" 2nd ", "2"}, {"third", "3"}};
    EXPECT_FALSE(Code_Constant_Prepare(game));
    ASSERT_EQ(g_messages.size(), 1u);
    // The leading blank is gone from the shown name but the trailing one is kept, hence the two
    // spaces before "is".
    EXPECT_EQ(g_messages[0], "Constant name 2nd  is not valid.");
    // Preparation is not undone on failure: the entry before the bad one stays and the one after
    // it is never reached.
    EXPECT_EQ(Code_Constant_Count(), before + 1);
    EXPECT_EQ(Value("first"), 1);
    EXPECT_EQ(Code_Constant_Find("third"), nullptr);

    // A long name is cut to the message's 1023 characters.
    const std::string longName = "-" + std::string(2000, 'x');
    // The full message would take 14 + 2001 + 14 = 2029 characters.
    EXPECT_FALSE(Code_Constant_AddExtension(longName.c_str(), "0"));
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[1].size(), 1023u);

    EXPECT_TRUE(Code_Constant_Prepare({{"a", "1"}, {"b", "'x'"}}));
    // Prepare adds to the existing table, so a and b join the entry left by the failed call: 1 + 2
    // = 3.
    EXPECT_EQ(Code_Constant_Count(), before + 3);
}

TEST_F(Constants, ResolveTriesAssetsInOrderThenConstants) {
    // A finder returns the asset's index, or -1 to pass the name on. Those not assigned here keep
    // their defaults, and resolution has to work without them.
    ConstantAssetFinders f;
    f.object = [](const char* name) { return std::string(name) == "both" ? 3 : -1; };
    f.room = [](const char* name) { return std::string(name) == "both" || std::string(name) == "rm_one" ? 9 : -1; };
    f.script = [](const char* name) { return std::string(name) == "c_red" ? 4 : -1; };
    Code_Constant_SetAssetFinders(f);
    RValue out;
    // Object and room finders both know this name, with 3 and 9; getting 3 shows that objects are
    // asked first.
    ASSERT_TRUE(Code_Constant_Resolve("both", &out));
    EXPECT_EQ(out.val, 3);
    ASSERT_TRUE(Code_Constant_Resolve("rm_one", &out));
    EXPECT_EQ(out.val, 9);
    ASSERT_TRUE(Code_Constant_Resolve("c_red", &out));  // an asset hides a constant
    EXPECT_EQ(out.val, 4);
    ASSERT_TRUE(Code_Constant_Resolve("vk_up", &out));
    EXPECT_EQ(out.val, 38);
    EXPECT_FALSE(Code_Constant_Resolve("nothing_here", &out));
    EXPECT_EQ(out.val, -1);

    // A string constant resolves to a copy sharing its text.
    ASSERT_TRUE(Code_Constant_AddExtension("greeting", "\"hi\""));
    RValue text;
    ASSERT_TRUE(Code_Constant_Resolve("greeting", &text));
    ASSERT_EQ(text.Kind(), static_cast<uint32_t>(KIND_STRING));
    EXPECT_STREQ(text.GetString(), "hi");
    // Equal pointers prove that the text was not duplicated.
    EXPECT_EQ(text.pString, Code_Constant_Find("greeting")->pString);
    // Freeing the copy gives up only its own share, so the table's entry must still be readable
    // afterwards.
    text.Free();
    EXPECT_STREQ(Code_Constant_Find("greeting")->GetString(), "hi");
}

TEST_F(Constants, InitTwiceGivesTheSameTableAndFreeEmptiesIt) {
    const int32_t count = Code_Constant_Count();
    Code_Constant_AddReal("extra", 1);
    // Init without a preceding Free starts over, dropping the added entry instead of doubling the
    // table.
    Code_Constant_Init(false);
    EXPECT_EQ(Code_Constant_Count(), count);
    EXPECT_EQ(Code_Constant_Find("extra"), nullptr);
    // TearDown frees once more after this, so Free has to accept a table that is already empty.
    Code_Constant_Free();
    EXPECT_EQ(Code_Constant_Count(), 0);
    EXPECT_EQ(Code_Constant_FindNoCase("vk_left"), nullptr);
}

}  // namespace
