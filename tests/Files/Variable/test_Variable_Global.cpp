// The global built-in variables reached by name through the built-in table,
// on game state the tests own: each test registers the family over its own
// score, lives, captions and error state and reads and writes through the
// access layer, as compiled code does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/IO/IO_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"

namespace {

using valuetest::Bool;
using valuetest::Int32;
using valuetest::Int64;
using valuetest::OfKind;
using valuetest::Real;
using valuetest::Str;

// Kept at file level because the handlers installed in SetUp are plain functions without captures.
// SetUp empties all three, so a test sees just its own reports.
std::vector<std::string> g_fatal;     // ZZError texts
std::vector<std::string> g_nonFatal;  // non-fatal reports
std::string g_console;

// A value the test owns and releases.
struct Held {
    RValue v;
    Held() = default;
    explicit Held(RValue value) : v(std::move(value)) {}
    // Releases the value at the end of the scope, which the tests on reference counts depend on.
    ~Held() { v.Free(); }
    // A copy would release the same value a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    double Real() const { return v.val; }
    std::string Text() const { return v.GetString() != nullptr ? v.GetString() : "<no text>"; }
};

class GlobalVariables : public ::testing::Test {
  protected:
    void SetUp() override {
        CRC32_InitTable();
        g_fatal.clear();
        g_nonFatal.clear();
        g_console.clear();
        // The handler records the text and returns, so the code that reported the error runs on.
        // That is what lets a test check what an error left unchanged.
        ZZError_SetReportHandler([](const char* text) { g_fatal.emplace_back(text); });
        Error_SetReportSink([](const char* text, bool fatal) {
            if (!fatal) g_nonFatal.emplace_back(text);
        });
        Console_SetDebugSink([](const char* text) { g_console += text; });
        // The fixture owns this first reference. A test that writes caption_score replaces the
        // record, and TearDown releases whichever one is there at the end.
        captionScore = new RefCountedString("Score: ");
        // The sources hold addresses, not values: a test may assign to score or fps at any time
        // and the next read through the table sees it. Replacing an entry of sources itself needs
        // another Register().
        sources.score = &score;
        sources.lives = &lives;
        sources.health = &health;
        sources.showScore = &showScore;
        sources.showLives = &showLives;
        sources.showHealth = &showHealth;
        sources.captionScore = &captionScore;
        sources.captionLives = &captionLives;
        sources.captionHealth = &captionHealth;
        sources.cursorSprite = &cursorSprite;
        sources.transitionKind = &transitionKind;
        sources.viewCurrent = &viewCurrent;
        sources.fps = &fps;
        sources.headerDebugFlag = &debugFlag;
        sources.gameId = &gameId;
        sources.displayName = &displayName;
        sources.errorOccurred = &errorOccurred;
        sources.lastError = &lastError;
        Register();
    }
    void TearDown() override {
        // The table goes first, so no accessor is registered any more when the strings it pointed
        // to are released.
        Variable_BuiltIn_Free();
        for (RefCountedString** s : {&captionScore, &captionLives, &captionHealth, &lastError}) {
            RefCountedString::Release(*s);
            *s = nullptr;
        }
        // These, like the clock and the handlers, are global and would otherwise carry over into
        // the next test.
        g_pScriptArguments = nullptr;
        g_ScriptArgumentCount = 0;
        Timing_SetClock(nullptr);
        Console_SetDebugSink(nullptr);
        Error_SetReportSink(nullptr);
        ZZError_SetReportHandler(nullptr);
    }
    void Register() {
        // Empties the table before filling it. Without this a second call would add to the names
        // already there, and ids would no longer start at 0.
        Variable_BuiltIn_Free();
        Variable_Global_Register(sources);
    }

    static int32_t Id(const char* name) {
        const int32_t id = Variable_BuiltIn_Find(name);
        // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT.
        EXPECT_GE(id, 0) << name << " is not registered";
        return id;
    }
    static RValue Get(const char* name, int32_t index = ARRAY_INDEX_NONE) {
        // The value returned is the caller's to release, mostly through Held. The null first
        // argument to Variable_GetValue means no instance is involved.
        RValue out;
        EXPECT_TRUE(Variable_GetValue(nullptr, Id(name), index, &out)) << name;
        return out;
    }
    static double GetReal(const char* name, int32_t index = ARRAY_INDEX_NONE) {
        Held v(Get(name, index));
        // Checks the kind as well as the number, so an integer or bool with the same value does
        // not pass for a real.
        EXPECT_EQ(v.v.Kind(), KIND_REAL) << name;
        return v.Real();
    }
    static std::string GetText(const char* name) {
        Held v(Get(name));
        EXPECT_EQ(v.v.Kind(), KIND_STRING) << name;
        return v.Text();
    }
    // Writes value (released afterwards) and returns what the setter said.
    static bool Set(const char* name, RValue value, int32_t index = ARRAY_INDEX_NONE) {
        // The id is looked up first, so a misspelt name fails as unregistered and not as a refused
        // write.
        const bool ok = Variable_SetValue(nullptr, Id(name), index, &value);
        value.Free();
        return ok;
    }

    // Defaults that tests rely on: three of the four strings start as null, and cursorSprite
    // starts at -1, the value the cursor test reads first.
    GlobalVariableSources sources;
    double score = 0;
    int32_t lives = -1;
    double health = 100;
    bool showScore = true, showLives = false, showHealth = false;
    RefCountedString* captionScore = nullptr;
    RefCountedString* captionLives = nullptr;
    RefCountedString* captionHealth = nullptr;
    int32_t cursorSprite = -1;
    int32_t transitionKind = 0;
    int32_t viewCurrent = 0;
    int32_t fps = 0;
    uint8_t debugFlag = 0;
    uint32_t gameId = 0;
    std::string displayName = "Made with Quillon";
    bool errorOccurred = false;
    RefCountedString* lastError = nullptr;
};

// ------------------------------------------------------------ the table

TEST_F(GlobalVariables, NamesAreRegisteredOnceEachInTheirOrder) {
    const int32_t first = Id("argument_relative");
    // Ids are places in the table, handed out in order of registration from 0.
    EXPECT_EQ(first, 0);  // nothing registered before in this test
    EXPECT_EQ(Id("argument"), first + 1);
    // argument0 to argument15 take the ids 2 to 17, which puts argument_count at 18.
    for (int n = 0; n < 16; ++n) EXPECT_EQ(Id(("argument" + std::to_string(n)).c_str()), first + 2 + n);
    EXPECT_EQ(Id("argument_count"), first + 18);
    EXPECT_EQ(std::string(Variable_BuiltIn_Name(g_BuiltinVariableCount - 1)), "browser_height");
    std::set<std::string> names;
    for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) {
        // insert reports false in its second part when the name is already in the set.
        EXPECT_TRUE(names.insert(Variable_BuiltIn_Name(i)).second) << Variable_BuiltIn_Name(i) << " twice";
    }
    // The colour names and their other spellings share one pair of accessors.
    const BuiltinVariable& color = g_BuiltinVariables[Id("background_color")];
    const BuiltinVariable& colour = g_BuiltinVariables[Id("background_colour")];
    EXPECT_EQ(color.getter, colour.getter);
    EXPECT_EQ(color.setter, colour.setter);
    // The other spelling sits among the background names and not after the end of the table.
    EXPECT_LT(Id("background_showcolour"), Id("background_visible"));
}

TEST_F(GlobalVariables, ReadOnlyNamesRefuseWritesAndKeepTheirValue) {
    // Set through the members, since the table gives no way to write these names.
    fps = 58;
    gameId = 4242;
    viewCurrent = 3;
    const char* const readOnly[] = {"argument_relative",
                                    "argument_count",
                                    "debug_mode",
                                    "pointer_invalid",
                                    "pointer_null",
                                    "undefined",
                                    "null",
                                    "room_first",
                                    "room_last",
                                    "game_id",
                                    "game_guid",
                                    "game_display_name",
                                    "game_project_name",
                                    "game_save_id",
                                    "working_directory",
                                    "temp_directory",
                                    "program_directory",
                                    "instance_count",
                                    "instance_id",
                                    "background_width",
                                    "background_height",
                                    "view_current",
                                    "mouse_x",
                                    "mouse_y",
                                    "fps",
                                    "fps_real",
                                    "current_time",
                                    "current_year",
                                    "current_month",
                                    "current_day",
                                    "current_weekday",
                                    "current_hour",
                                    "current_minute",
                                    "current_second",
                                    "event_type",
                                    "event_number",
                                    "event_object",
                                    "event_action",
                                    "secure_mode",
                                    "application_surface",
                                    "os_type",
                                    "os_device",
                                    "os_version",
                                    "os_browser",
                                    "browser_width",
                                    "browser_height"};
    for (const char* name : readOnly) {
        const BuiltinVariable& v = g_BuiltinVariables[Id(name)];
        // The flag and the missing setter are checked separately, and then the access layer has to
        // turn the write down as well.
        EXPECT_FALSE(v.canSet) << name;
        EXPECT_EQ(v.setter, nullptr) << name;
        EXPECT_FALSE(Set(name, Real(12345))) << name;
    }
    // Values other than 12345 show that no refused write got through.
    EXPECT_EQ(GetReal("fps"), 58);
    EXPECT_EQ(GetReal("game_id"), 4242);
    EXPECT_EQ(GetReal("view_current"), 3);
    // A refused write to a read-only name is quiet: false comes back and no error is reported.
    EXPECT_TRUE(g_fatal.empty());
    EXPECT_TRUE(g_BuiltinVariables[Id("score")].canSet);
    // Accepts writes although it goes on reading 0, as the transition test shows, so it does not
    // belong in the list above.
    EXPECT_TRUE(g_BuiltinVariables[Id("transition_steps")].canSet);
}

TEST_F(GlobalVariables, ConstantNamesGiveTheirKinds) {
    Held invalid(Get("pointer_invalid"));
    EXPECT_EQ(invalid.v.Kind(), KIND_PTR);
    // The whole 64-bit payload is -1, all bits set, where pointer_null has 0. Both have the
    // pointer kind, not real.
    EXPECT_EQ(invalid.v.v64, -1);
    Held null(Get("pointer_null"));
    EXPECT_EQ(null.v.Kind(), KIND_PTR);
    EXPECT_EQ(null.v.v64, 0);
    EXPECT_EQ(Held(Get("undefined")).v.Kind(), KIND_UNDEFINED);
    EXPECT_EQ(Held(Get("null")).v.Kind(), KIND_NULL);
    EXPECT_EQ(GetReal("secure_mode"), 0);
    EXPECT_EQ(GetReal("os_type"), 0);
    EXPECT_EQ(GetReal("os_device"), -1);
    EXPECT_EQ(GetReal("os_browser"), -1);
    EXPECT_EQ(GetReal("application_surface"), -17899859);
    // GetText also requires the string kind, so this is an empty string and not undefined.
    EXPECT_EQ(GetText("game_guid"), "");
    // No graphics device in this program: the back buffer's size before one.
    EXPECT_EQ(GetReal("browser_width"), 640);
    EXPECT_EQ(GetReal("browser_height"), 480);
}

TEST_F(GlobalVariables, DebugModeIsSetWhileTheHeadersDebugBitIsClear) {
    struct Case {
        uint8_t flag;
        double expected;
    };
    // The lowest bit decides, and inverted: 2 has it clear and gives 1, while 3 and 0xFF have it
    // set and give 0. The other bits make no difference.
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{2, 1}, Case{3, 0}, Case{0xFF, 0}}) {
        debugFlag = c.flag;
        EXPECT_EQ(GetReal("debug_mode"), c.expected) << int(c.flag);
    }
}

// ------------------------------------------------------------ score, lives, health

TEST_F(GlobalVariables, NumericWritesConvertThroughTheArgumentCoercions) {
    struct Case {
        const char* what;
        RValue value;
        double score;
    };
    // Reals go to the nearest whole number and halves to the even one, so 2.5 gives 2 and 3.5
    // gives 4. Text is converted to a number first and then rounded the same way: "  7.5 " gives
    // 8. Text that is no number gives 0 without an error, and so does infinity.
    Case cases[] = {
        {"real", Real(41), 41},
        {"half rounds to even (down)", Real(2.5), 2},
        {"half rounds to even (up)", Real(3.5), 4},
        {"negative half", Real(-2.5), -2},
        {"just above half", Real(2.5000001), 3},
        {"int32", Int32(-7), -7},
        {"int64", Int64(9000000000LL), INT32_MIN},  // beyond 32 bits, as the processor converts
        {"int64 small", Int64(12), 12},
        {"bool true", Bool(true), 1},
        {"bool false", Bool(false), 0},
        {"number text", Str("123"), 123},
        {"number text with spaces", Str("  7.5 "), 8},
        {"hexadecimal text", Str("0x10"), 16},
        {"text that is no number", Str("lots"), 0},
        {"empty text", Str(""), 0},
        {"not finite", Real(1.0 / 0.0), 0},
    };
    for (Case& c : cases) {
        // No case expects -99, so a setter that stores nothing fails even where the result should
        // be 0.
        score = -99;
        EXPECT_TRUE(Set("score", c.value)) << c.what;
        EXPECT_EQ(score, c.score) << c.what;
        EXPECT_EQ(GetReal("score"), c.score) << c.what;
        c.value.Free();
    }
    EXPECT_TRUE(g_fatal.empty());

    // Health keeps the real as it is.
    Case reals[] = {{"real", Real(37.25), 37.25},
                    {"number text", Str("12.5"), 12.5},
                    {"int64", Int64(-3), -3},
                    {"bool", Bool(true), 1}};
    for (Case& c : reals) {
        health = 100;
        EXPECT_TRUE(Set("health", c.value)) << c.what;
        EXPECT_EQ(health, c.score) << c.what;
        c.value.Free();
    }
}

TEST_F(GlobalVariables, AKindThatIsNoNumberIsAFatalErrorNamingTheVariable) {
    score = 5;
    EXPECT_FALSE(Set("score", OfKind(KIND_UNDEFINED)));
    ASSERT_EQ(g_fatal.size(), 1u);
    // The number in brackets is the kind of the refused value: 5 for undefined here, 2 for the
    // array below.
    EXPECT_EQ(g_fatal[0], "score argument 1 incorrect type (5) expecting a Number (ZZGR)");
    EXPECT_EQ(score, 5);  // the error returned: the refused write changes nothing

    g_fatal.clear();
    RValue array;
    const RValue element = Real(1);
    // Writing element 0 turns the undefined value into an array.
    ZZSetIndexed(&array, &element, 0);
    ASSERT_EQ(array.Kind(), KIND_ARRAY);
    EXPECT_FALSE(Set("room_speed", array));
    array.Free();
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0], "room_speed argument 1 incorrect type (2) expecting a Number (ZZGR)");

    // The built-in that was current before is current again.
    ZZSetCurrentFunctionName("instance_create");
    g_fatal.clear();
    Set("health", OfKind(KIND_UNDEFINED));
    EXPECT_STREQ(ZZCurrentFunctionName(), "instance_create");
    EXPECT_EQ(g_fatal.size(), 1u);
}

TEST_F(GlobalVariables, ShowFlagsAreTrueAboveOneHalfAfterRounding) {
    struct Case {
        double value;
        bool on;
    };
    // The value is rounded first, halves to even, and then compared with one half: 0.5 becomes 0
    // and is off, 0.6 becomes 1 and is on, 2.5 becomes 2 and is on.
    for (const Case c : {Case{0.5, false}, Case{0.6, true}, Case{1.5, true}, Case{2.5, true}, Case{-1, false},
                         Case{0, false}, Case{1, true}}) {
        // Starts at the opposite of the expected state, so a write that does nothing is caught.
        showLives = !c.on;
        EXPECT_TRUE(Set("show_lives", Real(c.value)));
        EXPECT_EQ(showLives, c.on) << c.value;
        EXPECT_EQ(GetReal("show_lives"), c.on ? 1 : 0);
    }
}

TEST_F(GlobalVariables, WritingShowScoreSetsTheCaptionOverrideEvenWhenClearing) {
    EXPECT_FALSE(Variable_CaptionOverride());
    // What sets the override is the write to show_score, not its value; writing show_health
    // further down leaves it clear.
    EXPECT_TRUE(Set("show_score", Real(0)));
    EXPECT_FALSE(showScore);
    EXPECT_TRUE(Variable_CaptionOverride());
    // Registering for a new pass starts the flag clear again.
    Register();
    EXPECT_FALSE(Variable_CaptionOverride());
    Set("show_health", Real(1));
    EXPECT_FALSE(Variable_CaptionOverride());
}

// ------------------------------------------------------------ captions and error text

TEST_F(GlobalVariables, CaptionsShareTheAssignedStringAndTurnOtherValuesIntoText) {
    RValue text = Str("Points: ");
    RefCountedString* record = text.pString;
    EXPECT_TRUE(Variable_SetValue(nullptr, Id("caption_score"), ARRAY_INDEX_NONE, &text));
    // The caption holds the very record that was assigned, not a copy of its text.
    EXPECT_EQ(captionScore, record);
    EXPECT_EQ(record->refCount, 2);  // the script's value and the caption
    {
        // In its own scope, so that the reference taken by the read is gone before the counts
        // below are checked.
        Held read(Get("caption_score"));
        EXPECT_EQ(read.v.pString, record);
        EXPECT_EQ(read.Text(), "Points: ");
    }
    text.Free();
    // The caption's reference is the one left. A read that failed to give its own back would show
    // here as 2.
    EXPECT_EQ(record->refCount, 1);

    struct Case {
        const char* name;
        RValue value;
        const char* text;
    };
    // A whole real has no decimals, so 3 gives "3", while 2.5 gives two of them, "2.50". Undefined
    // becomes the word "undefined" and is no error, unlike a write of it to score.
    Case cases[] = {
        {"caption_lives", Real(3), "3"},      {"caption_health", Real(2.5), "2.50"},
        {"caption_score", Int64(-12), "-12"}, {"caption_lives", Bool(true), "1"},
        {"error_last", Real(404), "404"},     {"error_last", OfKind(KIND_UNDEFINED), "undefined"},
    };
    for (Case& c : cases) {
        EXPECT_TRUE(Set(c.name, c.value)) << c.name;
        EXPECT_EQ(GetText(c.name), c.text) << c.name;
        c.value.Free();
    }
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(GlobalVariables, CaptionsAndErrorTextWithoutTextReadEmpty) {
    // Here the record pointers themselves are null.
    EXPECT_EQ(GetText("caption_lives"), "");
    EXPECT_EQ(GetText("error_last"), "");
    RefCountedString::Release(captionHealth);
    // The other way to have no text: a record exists but was made from a null pointer. TearDown
    // releases it like any other.
    captionHealth = new RefCountedString(static_cast<const char*>(nullptr));
    EXPECT_EQ(GetText("caption_health"), "");
}

TEST_F(GlobalVariables, ErrorOccurredIsTrueFromOneHalfWithoutRounding) {
    struct Case {
        RValue value;
        bool on;
    };
    // The value is compared with one half as it stands, so 0.5 is on here while the show flags
    // round it to 0 and stay off. Text is converted first: "0.5" is on too.
    Case cases[] = {{Real(0.5), true}, {Real(0.49), false}, {Real(1), true},
                    {Real(-3), false}, {Str("0.5"), true},  {Bool(false), false}};
    for (Case& c : cases) {
        errorOccurred = !c.on;
        EXPECT_TRUE(Set("error_occurred", c.value));
        EXPECT_EQ(errorOccurred, c.on) << valuetest::Text(c.value);
        EXPECT_EQ(GetReal("error_occurred"), c.on ? 1 : 0);
        c.value.Free();
    }
}

// ------------------------------------------------------------ transitions, cursor

TEST_F(GlobalVariables, TransitionKindWritesSayWhyAndStoreZero) {
    // Set through the member first, to show that reads give the real state and that the 0 below
    // comes from the write.
    transitionKind = 3;
    EXPECT_EQ(GetReal("transition_kind"), 3);
    // The write reports success although 5 is thrown away: 0 is stored and the reason goes to the
    // console.
    EXPECT_TRUE(Set("transition_kind", Real(5)));
    EXPECT_EQ(GetReal("transition_kind"), 0);
    EXPECT_EQ(g_console,
              "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
              "SV_TransitionKind() .\n");
    // Accepted in the same way, and still reads 0.
    EXPECT_TRUE(Set("transition_steps", Real(9)));
    EXPECT_EQ(GetReal("transition_steps"), 0);
}

TEST_F(GlobalVariables, CursorSpriteStoresTheRoundedValue) {
    EXPECT_EQ(GetReal("cursor_sprite"), -1);
    EXPECT_TRUE(Set("cursor_sprite", Real(4.5)));
    // 4.5 lies halfway and goes to the even neighbour, 4.
    EXPECT_EQ(cursorSprite, 4);
    EXPECT_TRUE(Set("cursor_sprite", Str("7")));
    EXPECT_EQ(cursorSprite, 7);
}

// ------------------------------------------------------------ arguments

class ScriptArguments : public GlobalVariables {
  protected:
    void SetUp() override {
        // The base must be set up first, since the argument pointer and count set here are cleared
        // again by its TearDown.
        GlobalVariables::SetUp();
        args[0] = Real(10);
        args[1] = Str("two");
        g_pScriptArguments = args;
        // Two of the three slots count as given to the script. The spare one lets a test see a
        // write past the count.
        g_ScriptArgumentCount = 2;
    }
    void TearDown() override {
        for (RValue& a : args) a.Free();
        GlobalVariables::TearDown();
    }
    RValue args[3];  // the third lies past the count: no write may reach it
};

TEST_F(ScriptArguments, NamedArgumentsPastTheCountReadUndefinedAndIgnoreWrites) {
    EXPECT_EQ(GetReal("argument0"), 10);
    EXPECT_EQ(GetText("argument1"), "two");
    EXPECT_EQ(GetReal("argument_count"), 2);
    // argument2 has a slot in args but lies past the count of 2, so the count and not the size of
    // the array must decide. The numbered names stay quiet about it, whereas argument[2] is a
    // fatal error.
    for (const char* name : {"argument2", "argument3", "argument15"}) {
        EXPECT_EQ(Held(Get(name)).v.Kind(), KIND_UNDEFINED) << name;
        EXPECT_FALSE(Set(name, Real(5))) << name;
    }
    EXPECT_EQ(args[2].Kind(), KIND_UNDEFINED);
    EXPECT_TRUE(g_fatal.empty());

    EXPECT_TRUE(Set("argument1", Real(22)));
    // The string that was there has been replaced, kind and all; the type of an argument is not
    // fixed by what was passed.
    EXPECT_EQ(args[1].Kind(), KIND_REAL);
    EXPECT_EQ(args[1].val, 22);
}

TEST_F(ScriptArguments, IndexedArgumentOutsideTheCountIsAFatalError) {
    const char* const kError = "illegal access of argument, argument is not provided to script";
    struct Case {
        int32_t index;
        bool error;
    };
    // 2 is the first index refused, being equal to the count. The plain name without an index is
    // refused too when read, though a write to it goes to argument 0.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, true}, Case{-1, true},
                         Case{ARRAY_INDEX_NONE, true}, Case{40, true}}) {
        g_fatal.clear();
        // Get expects true from Variable_GetValue even in the error cases: the failure shows in
        // the report and the undefined value, not in the result.
        Held v(Get("argument", c.index));
        if (c.error) {
            ASSERT_EQ(g_fatal.size(), 1u) << c.index;
            EXPECT_EQ(g_fatal[0], kError);
            EXPECT_EQ(v.v.Kind(), KIND_UNDEFINED);
        } else {
            EXPECT_TRUE(g_fatal.empty()) << c.index;
            EXPECT_NE(v.v.Kind(), KIND_UNDEFINED);
        }
    }
}

TEST_F(ScriptArguments, IndexedWritesMapStrayIndicesToArgumentZeroAndNeverPassTheCount) {
    // Outside 0-15, and the plain name, write argument 0.
    for (const int32_t index : {ARRAY_INDEX_NONE, -3, 16, 99}) {
        args[0].Free();
        // Reset on each pass, so a value left by the previous index cannot stand in for a write
        // that went elsewhere.
        args[0] = Real(0);
        EXPECT_TRUE(Set("argument", Real(index == 99 ? 7 : 6), index));
        EXPECT_EQ(args[0].val, index == 99 ? 7 : 6);
    }
    // Within 0-15 but past the count: the read's error, and nothing written.
    g_fatal.clear();
    // Index 2 lies within 0-15, so it is not sent to argument 0, and the count of 2 then rules it
    // out.
    EXPECT_FALSE(Set("argument", Real(1), 2));
    EXPECT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(args[2].Kind(), KIND_UNDEFINED);
    g_pScriptArguments = nullptr;
    g_ScriptArgumentCount = 0;
    g_fatal.clear();
    // The plain name is still sent to argument 0, but with a count of 0 that is past the end as
    // well. It must end in the error before the null pointer is used.
    EXPECT_FALSE(Set("argument", Real(1)));
    EXPECT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(GetReal("argument_count"), 0);
}

TEST_F(ScriptArguments, ArgumentsShareTheirStringAndWriteElementWise) {
    RefCountedString* two = args[1].pString;
    {
        Held read(Get("argument", 1));
        EXPECT_EQ(read.v.pString, two);
        // One reference for the argument and one for the value read; it falls back to 1 when read
        // goes out of scope.
        EXPECT_EQ(two->refCount, 2);
    }
    EXPECT_EQ(two->refCount, 1);

    // argument0[2] = 5 makes argument 0 an array; argument0[2] reads it back.
    EXPECT_TRUE(Set("argument0", Real(5), 2));
    // The real 10 that was there is gone. On a numbered name the index picks an element inside
    // that argument, while on argument it picks which argument.
    ASSERT_EQ(args[0].Kind(), KIND_ARRAY);
    EXPECT_EQ(GetReal("argument0", 2), 5);
    // Without an index the same name gives the whole array and not one of its elements.
    Held whole(Get("argument0"));
    EXPECT_EQ(whole.v.Kind(), KIND_ARRAY);
}

// ------------------------------------------------------------ input

TEST_F(GlobalVariables, KeyboardLastCharTakesTheFirstByteOfTheText) {
    struct Case {
        const char* text;
        uint32_t code;
        const char* reads;
    };
    // The first byte is stored as a code and read back as the UTF-8 form of that code. For text
    // starting with C3 A9 the code is 0xC3, which reads as C3 83; 0xE2 reads as C3 A2. A character
    // of several bytes therefore does not come back whole.
    for (const Case c : {Case{"a", 'a', "a"}, Case{"xyz", 'x', "x"}, Case{"\xC3\xA9t\xC3\xA9", 0xC3, "\xC3\x83"},
                         Case{"\xE2\x82\xAC", 0xE2, "\xC3\xA2"}}) {
        EXPECT_TRUE(Set("keyboard_lastchar", Str(c.text)));
        EXPECT_EQ(IO_GetLastChar(), c.code) << c.text;
        EXPECT_EQ(GetText("keyboard_lastchar"), c.reads) << c.text;
    }
    // Any value but a string changes nothing.
    EXPECT_TRUE(Set("keyboard_lastchar", Real(66)));
    // Still the first byte of the last case above; the write reported success all the same.
    EXPECT_EQ(IO_GetLastChar(), 0xE2u);
}

TEST_F(GlobalVariables, KeyboardStringTakesAStringsTextOrBecomesEmpty) {
    EXPECT_TRUE(Set("keyboard_string", Str("hello")));
    EXPECT_EQ(GetText("keyboard_string"), "hello");
    // The number is not turned into "5", as a caption would do; the old text is dropped and
    // nothing takes its place.
    EXPECT_TRUE(Set("keyboard_string", Real(5)));
    EXPECT_EQ(GetText("keyboard_string"), "");
}

TEST_F(GlobalVariables, KeysAndButtonsGoToTheInputState) {
    // The same rounding and text conversion as for score: 65.4 gives 65, and "13" further down
    // gives 13. Results are checked in the input state as well as through the table.
    EXPECT_TRUE(Set("keyboard_lastkey", Real(65.4)));
    EXPECT_EQ(IO_GetLastKey(), 65);
    EXPECT_EQ(GetReal("keyboard_lastkey"), 65);
    EXPECT_TRUE(Set("keyboard_key", Str("13")));
    EXPECT_EQ(IO_GetCurrentKey(), 13);
    EXPECT_TRUE(Set("mouse_button", Real(2)));
    // mouse_button belongs to device 0.
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    EXPECT_EQ(GetReal("mouse_button"), 2);
    EXPECT_TRUE(Set("mouse_lastbutton", Real(3)));
    EXPECT_EQ(GetReal("mouse_lastbutton"), 3);
}

TEST_F(GlobalVariables, MousePositionComesThroughTheViewsWhenGiven) {
    // The function adds the device number to x, so reading exactly 100.5 shows that device 0 was
    // asked for. It takes effect with the Register() that follows.
    sources.mouseRoomPosition = [](int32_t device, double* x, double* y) {
        *x = 100.5 + device;
        *y = -20;
    };
    Register();
    EXPECT_EQ(GetReal("mouse_x"), 100.5);
    EXPECT_EQ(GetReal("mouse_y"), -20);
}

// ------------------------------------------------------------ time and date

TEST_F(GlobalVariables, CurrentTimeIsTheClockInWholeMilliseconds) {
    // The clock counts microseconds. 123456789 of them are 123456.789 milliseconds, and the
    // fraction is cut off: rounding would give 123457.
    Timing_SetClock([] { return uint64_t{123456789}; });
    EXPECT_EQ(GetReal("current_time"), 123456);
}

TEST_F(GlobalVariables, DateNamesReadTheBrokenDownDate) {
    // Replaces the system's date with a fixed one, so the expected values do not depend on when
    // the test runs.
    sources.currentDate = [](std::tm* tm) {
        *tm = std::tm{};
        tm->tm_year = 126;  // 2026
        tm->tm_mon = 11;    // December
        tm->tm_mday = 15;
        tm->tm_wday = 2;
        tm->tm_hour = 16;
        tm->tm_min = 5;
        tm->tm_sec = 59;
    };
    Register();
    EXPECT_EQ(GetReal("current_year"), 2026);
    // std::tm counts months from 0, so 11 reads as 12. The weekday is passed on as it is, counted
    // from Sunday as 0.
    EXPECT_EQ(GetReal("current_month"), 12);
    EXPECT_EQ(GetReal("current_day"), 15);
    EXPECT_EQ(GetReal("current_weekday"), 2);
    EXPECT_EQ(GetReal("current_hour"), 16);
    EXPECT_EQ(GetReal("current_minute"), 5);
    EXPECT_EQ(GetReal("current_second"), 59);
}

// ------------------------------------------------------------ folders and the platform

std::string Output(const char* command) {
    // Stays empty if the command cannot be started or prints nothing, which the caller has to
    // check. Line ends at the close of the output are removed.
    std::string out;
    if (FILE* p = popen(command, "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST_F(GlobalVariables, OsVersionIsTheKernelsMajorAndMinor) {
    // Worked out by Python, independently of the code under test: major times 65536 plus minor, so
    // kernel 6.8 gives 393224. The split at '-' copes with a minor number that has a suffix
    // attached.
    const std::string expected = Output(
        "python3 -c \"import os; r = os.uname().release.split('.'); print(int(r[0]) * 65536 + "
        "int(r[1].split('-')[0]))\"");
    // std::stod throws on empty text, so the test stops here if Python gave no answer.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(GetReal("os_version"), std::stod(expected));
}

TEST_F(GlobalVariables, ProgramDirectoryIsTheProgramsFolderWithoutASeparator) {
    // On Linux this link points to the running program's file. parent_path() leaves no separator
    // at the end, while working_directory below keeps its own.
    const std::string expected = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(GetText("program_directory"), expected);
}

TEST_F(GlobalVariables, WorkingDirectoryKeepsTheDataFilesFolder) {
    struct Case {
        const char* path;
        const char* folder;
        bool logged;
    };
    // The folder runs up to and including the last separator. A path whose one separator is its
    // first character, such as "/data.win", gives no folder, just like a path without any, and
    // then nothing is logged.
    const Case cases[] = {
        {"/games/raid/data.win", "/games/raid/", true},
        {"raid/data.win", "raid/", true},
        {"C:\\games\\raid\\data.win", "C:\\games\\raid\\", true},
        {"a\\b/c\\data.win", "a\\b/", true},  // the last '/' wins over any '\'
        {"data.win", "", false},
        {"/data.win", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        // Starts a new pass. Without it the folder of the first case would stay for all the
        // others.
        Register();
        g_console.clear();
        Variable_InitWorkingDirectory(c.path);
        EXPECT_EQ(GetText("working_directory"), c.folder) << c.path;
        // The logged folder stands between two lines of 73 '#' characters.
        const std::string rule(73, '#');
        const std::string log =
            c.logged ? rule + "\n####!!!!$$$$$$ pwd - " + c.folder + "\n" + rule + "\n" : std::string();
        EXPECT_EQ(g_console, log) << c.path;
        // Once per pass.
        Variable_InitWorkingDirectory("/elsewhere/data.win");
        // Holds for the empty folders too: an earlier call that found none still uses up the pass,
        // and the second path is ignored.
        EXPECT_EQ(GetText("working_directory"), c.folder) << c.path;
    }
}

}  // namespace
