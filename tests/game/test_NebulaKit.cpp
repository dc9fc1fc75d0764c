// The game-code kit (game/NebulaCode.h) in the booted game: references resolved through the game's own link
// record, values and their ownership, the conventions, calls of built-ins and scripts with their arguments
// and results, variables of instances, targets and the global object, with-blocks, and the generated asset
// and constant tables against what the engine loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "NebulaTest.h"

// Runs the game-code layer inside a booted game and holds its answers against the engine's own
// tables, instance fields and reference counts. The KitWorld tests boot a game apiece with scr_iff
// swapped for a recorder, which leaves what it was passed in static members for the test to read
// after the call. The KitValue and KitConventions tests work on values alone and need no boot.
// Where an error is expected, an ErrorCapture must be alive first, so that the report lands in a
// list and the call returns to the test.
NEBULA_FUNCTION(draw_text);  // obj_init's Draw declares it too
NEBULA_FUNCTION(max);
NEBULA_FUNCTION(string_upper);
NEBULA_FUNCTION(asset_get_index);
NEBULA_FUNCTION(scr_iff);
// Must stay a name the engine lacks: one test relies on its negative id, and the check that all
// function names resolve skips it by address.
NEBULA_FUNCTION(no_such_function_in_the_engine);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(argument_count);
NEBULA_VARIABLE(kit_probe);
NEBULA_VARIABLE(kit_list);
NEBULA_VARIABLE(kit_visits);

namespace {

using nebula::Value;
using nebulatest::Game;

// ZZError's texts while it lives, in place of the fatal report.
class ErrorCapture {
  public:
    // The list is static and outlives each capture, so it is emptied here; tests can then assert
    // an exact number of reports. The handler captures nothing and reaches the list through
    // texts(), storing each report as a string of its own.
    ErrorCapture() {
        texts().clear();
        ZZError_SetReportHandler([](const char* text) { texts().push_back(text); });
    }
    // Removing the handler in the destructor covers a test that leaves early through a failed
    // ASSERT. Captures do not nest: the end of an inner one would also take the handler away from
    // the outer one.
    ~ErrorCapture() { ZZError_SetReportHandler(nullptr); }
    static std::vector<std::string>& texts() {
        static std::vector<std::string> t;
        return t;
    }
};

// googletest builds a new fixture object for each TEST_F, so game_ and init_ start afresh every
// time, while the static seen_ and count_ carry over from one test to the next.
class KitWorld : public ::testing::Test {
  protected:
    // The script is replaced before Start, so the game boots with the recorder already in place. A
    // failed ASSERT here makes googletest skip the test body, so the bodies can use init_ without
    // checking it.
    void SetUp() override {
        // The lambda has no captures, which is why the recorder can write to static members but
        // not to game_ or init_.
        game_.Replace("scr_iff", [](CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
            // Records what the script saw: its arguments and argument_count; gives its second argument.
            StackTraceFrame frame(__func__);
            const nebula::Args args(argc, argv);
            // Cleared on entry, so seen_ describes the latest call and not a running total.
            seen_.clear();
            // Each copy of a string argument holds a reference to it, so its count stays raised
            // until seen_ is cleared.
            for (int32_t i = 0; i < args.Count(); ++i) seen_.push_back(Value::Copy(args[i]));
            // Read while the script is running, because the value belongs to the call: a test
            // below finds it back at 0 once the call is over.
            count_ = nebula::Get(self, var::argument_count).Real();
            (void)other;
            // Reads the second argument without checking the count, so every call of scr_iff in
            // these tests has to pass at least two.
            nebula::Return(result, Value::Copy(args[1]));
        });
        ASSERT_TRUE(game_.Start()) << Game::Log();
        init_ = Game::First(nebula::obj_init);
        ASSERT_NE(init_, nullptr);
    }
    static inline std::vector<Value> seen_;
    // No call can record -1, so the starting value cannot be mistaken for an argument count.
    static inline double count_ = -1;
    Game game_;
    // Found by SetUp after the boot and not owned here; the instance belongs to the running game.
    CInstance* init_ = nullptr;
};

// ---------------------------------------------------------------- references

TEST_F(KitWorld, ReferencesResolveToTheEnginesIdsWithOneRecordPerName) {
    int32_t builtin = -1;
    ASSERT_TRUE(Code_Function_Find("draw_text", &builtin));
    EXPECT_EQ(fn::draw_text.Id(), builtin);
    // Scripts and built-ins share one id space: a script's id is its index plus
    // CALLABLE_SCRIPT_BASE, so index 5 would give the base plus 5.
    EXPECT_EQ(fn::scr_iff.Id(), CALLABLE_SCRIPT_BASE + Script_Find("scr_iff"));
    EXPECT_EQ(var::x.Id(), Code_Variable_BuiltinNames().find("x"));
    // Variable ids fall in two ranges: the engine's own names below VARIABLE_BUILTIN_LIMIT, and
    // names that game code introduces from VARIABLE_USER_BASE up.
    EXPECT_LT(var::alarm.Id(), VARIABLE_BUILTIN_LIMIT);
    EXPECT_GE(var::kit_probe.Id(), VARIABLE_USER_BASE);
    EXPECT_NE(var::kit_probe.Id(), var::kit_list.Id());
    // The filler's tables: each name once, though obj_init.cpp and this file both declare draw_text.
    ZZLinkRecord link;
    Quillon_FillGameCodeRecord(&link);
    int records = 0;
    std::set<std::string> functionNames;
    // The reference tables carry no length; a null entry ends them.
    for (ZZLinkReference** r = link.functionRefs; *r != nullptr; ++r) {
        // insert gives second as false when the name is already in the set, so a name recorded
        // twice fails here and is printed.
        EXPECT_TRUE(functionNames.insert((*r)->name).second) << (*r)->name;
        if (std::string((*r)->name) == "draw_text") ++records;
    }
    EXPECT_EQ(records, 1);
    std::set<std::string> variableNames;
    for (ZZLinkReference** r = link.variableRefs; *r != nullptr; ++r)
        EXPECT_TRUE(variableNames.insert((*r)->name).second) << (*r)->name;
    // No declaration above names room_width, so finding it shows that the record also takes in the
    // names the game's own code uses.
    EXPECT_EQ(variableNames.count("room_width"), 1u);
}

// A misspelt built-in shows here rather than as a fatal error when the game first calls it.
TEST_F(KitWorld, EveryFunctionTheGameNamesResolves) {
    // References form a linked list running from First() to a null Next(), with variables and
    // functions mixed, hence the filter on kind. An id below zero means the name did not resolve.
    for (nebula::Ref* r = nebula::Ref::First(); r != nullptr; r = r->Next()) {
        if (r->kind() != nebula::Ref::Kind::kFunction || r == &fn::no_such_function_in_the_engine) continue;
        EXPECT_GE(r->Id(), 0) << r->Name();
    }
}

TEST_F(KitWorld, CallingANameThatResolvedToNothingIsTheFatalErrorNamingIt) {
    EXPECT_LT(fn::no_such_function_in_the_engine.Id(), 0);
    ErrorCapture errors;
    // With the handler in place the call comes back after the report, and its result is undefined.
    const Value v = nebula::CallValue(init_, init_, fn::no_such_function_in_the_engine, {1});
    ASSERT_EQ(ErrorCapture::texts().size(), 1u);
    EXPECT_NE(ErrorCapture::texts()[0].find("'no_such_function_in_the_engine'"), std::string::npos)
        << ErrorCapture::texts()[0];
    EXPECT_TRUE(v.IsUndefined());
}

// -------------------------------------------------------------------- values

TEST(KitValue, ConvertsNumbersTextAndEngineValues) {
    struct Case {
        const char* what;
        Value v;
        uint32_t kind;
        double real;
        const char* text;
    };
    // Number types, bool included, all become KIND_REAL, and 2 to the 40th (1099511627776) fits a
    // double exactly. Real() of text gives 0 and Text() of a number gives an empty string: neither
    // accessor converts. A null char pointer becomes an empty string, not undefined.
    const Case cases[] = {
        {"int", Value(3), KIND_REAL, 3, ""},
        {"double", Value(-0.25), KIND_REAL, -0.25, ""},
        {"bool", Value(true), KIND_REAL, 1, ""},
        {"int64", Value(int64_t{1} << 40), KIND_REAL, 1099511627776.0, ""},
        {"text", Value("Loading..."), KIND_STRING, 0, "Loading..."},
        {"null text", Value(static_cast<const char*>(nullptr)), KIND_STRING, 0, ""},
        {"std::string", Value(std::string("ab")), KIND_STRING, 0, "ab"},
        {"undefined", Value(), KIND_UNDEFINED, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.Kind(), c.kind) << c.what;
        EXPECT_EQ(c.v.Real(), c.real) << c.what;
        EXPECT_STREQ(c.v.Text(), c.text) << c.what;
    }
}

TEST(KitValue, CopiesShareTheStringAndReleaseIt) {
    Value a("shared");
    // Watched through the raw pointer, which adds no reference of its own. The count goes from 1
    // to 3 with b and c, stays 3 when c is moved into d, and returns to 1 when b and d leave the
    // block.
    RefCountedString* record = a.raw().pString;
    {
        Value b = a;
        Value c = Value::Copy(b.raw());
        EXPECT_EQ(b.raw().pString, record);
        EXPECT_EQ(record->refCount, 3);
        Value d = std::move(c);
        EXPECT_TRUE(c.IsUndefined());  // NOLINT: the moved-from value is defined as undefined
        EXPECT_EQ(record->refCount, 3);
    }
    EXPECT_EQ(record->refCount, 1);
    // Release passes the reference out in a plain RValue, which does not free it by itself. Adopt
    // takes it over and leaves the RValue undefined, so the string has one owner at each step.
    RValue handed = a.Release();
    EXPECT_TRUE(a.IsUndefined());
    Value back = Value::Adopt(handed);
    EXPECT_EQ(handed.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    EXPECT_STREQ(back.Text(), "shared");
}

TEST(KitValue, ArraysAreCopiedOnWriteAndJoinAndAddAsTheEngine) {
    Value a = nebula::Array({1, "two", 3});
    ASSERT_TRUE(a.IsArray());
    EXPECT_EQ(a.Length(), 3);
    Value b = a;
    // b shares a's array until this write, which gives b a record of its own; a keeps 1 at index 0
    // and its length of 3.
    b.SetAt(0, 9);
    b.SetAt(4, 5);  // grows, with real 0 between
    EXPECT_EQ(a.At(0).Real(), 1);
    EXPECT_EQ(a.Length(), 3);
    EXPECT_EQ(b.At(0).Real(), 9);
    EXPECT_EQ(b.At(3).Kind(), static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(b.Length(), 5);
    EXPECT_STREQ(b.At(1).Text(), "two");
    EXPECT_EQ(nebula::Array({}).Length(), 0);
    // Addition goes by kind: two strings are joined, two numbers are summed.
    EXPECT_STREQ((Value("Highest:") + Value("##")).Text(), "Highest:##");
    EXPECT_EQ((Value(1) + Value(2)).Real(), 3);
    // A moved array stays writable in place by its new holder only.
    Value moved = std::move(b);
    moved.SetAt(1, 7);
    EXPECT_STREQ(a.At(1).Text(), "two");
    EXPECT_EQ(moved.At(1).Real(), 7);
}

TEST(KitValue, AnElementOutsideTheArrayOrOfANonArrayIsCompiledCodesFatalError) {
    ErrorCapture errors;
    const Value a = nebula::Array({1});
    // Index 1 is one past the end of a one-element array. The report writes the index as a pair,
    // 0,1.
    EXPECT_TRUE(a.At(1).IsUndefined());
    EXPECT_TRUE(Value(4).At(0).IsUndefined());
    ASSERT_EQ(ErrorCapture::texts().size(), 2u);
    EXPECT_NE(ErrorCapture::texts()[0].find("index out of bounds request 0,1"), std::string::npos)
        << ErrorCapture::texts()[0];
    EXPECT_EQ(ErrorCapture::texts()[1], "trying to index variable that is not an array");
}

// --------------------------------------------------------------- conventions

TEST(KitConventions, TruthEqualityOrderAndLookUps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Truth {
        Value v;
        bool expected;
    };
    // A real is true above 0.5, with 0.5 itself false. Undefined, strings and arrays are false,
    // even the string "1".
    const Truth truths[] = {{0.5, false},        {0.5000001, true},          {1, true}, {-1, false}, {Value(), false},
                            {Value("1"), false}, {nebula::Array({1}), false}};
    for (const Truth& t : truths) EXPECT_EQ(nebula::IsTrue(t.v), t.expected) << t.v.Real() << " kind " << t.v.Kind();
    // 0.1 + 0.2 differs from 0.3 in the last bits of a double, so equality needs a tolerance. The
    // next two lines place it between 0.9e-10 and 3e-10.
    EXPECT_TRUE(nebula::Equal(0.1 + 0.2, 0.3));
    EXPECT_TRUE(nebula::Equal(1, 1 + 0.9e-10));
    EXPECT_FALSE(nebula::Equal(1, 1 + 3e-10));
    EXPECT_FALSE(nebula::Greater(0.2, 0.2));
    // The orderings use the tolerance too: a gap of 1e-11 counts as equal, so Greater is false
    // here, while GreaterOrEqual and LessOrEqual below are true even though the raw numbers lie
    // the other way round.
    EXPECT_FALSE(nebula::Greater(0.2 + 1e-11, 0.2));
    EXPECT_TRUE(nebula::Greater(0.2001, 0.2));
    EXPECT_TRUE(nebula::Less(-0.2001, -0.2));
    EXPECT_FALSE(nebula::Less(-0.2, -0.2));
    EXPECT_TRUE(nebula::GreaterOrEqual(0.2, 0.2 + 1e-11));
    EXPECT_TRUE(nebula::LessOrEqual(0.2 + 1e-11, 0.2));
    EXPECT_TRUE(nebula::Equal(Value("ab"), Value("ab")));
    // Values of different kinds are unequal; the text is not converted to a number.
    EXPECT_FALSE(nebula::Equal(Value("1"), Value(1)));
    struct Look {
        double v;
        int32_t index;
    };
    // Fractions are cut towards zero, so -2.9 gives -2. NaN and values beyond 32 bits give -1, but
    // 2147483647.5 still fits once its fraction is gone.
    const Look looks[] = {
        {2.9, 2}, {-2.9, -2}, {0.999, 0}, {nan, -1}, {1e12, -1}, {-1e12, -1}, {2147483647.5, 2147483647}};
    for (const Look& l : looks) EXPECT_EQ(nebula::Index(l.v), l.index) << l.v;
    EXPECT_EQ(nebula::Target(nan), TARGET_NOONE);
    EXPECT_EQ(nebula::Target(100000.7), 100000);
    // A pair of indices is packed as first * 32000 + second, each truncated: 1 * 32000 + 2 =
    // 32002.
    EXPECT_EQ(nebula::Index2(1, 2.5), 32002);
}

// --------------------------------------------------------------------- calls

TEST_F(KitWorld, BuiltinsGetTheirArgumentsAndGiveTheirResults) {
    EXPECT_EQ(nebula::CallValue(init_, init_, fn::max, {3, 9.5, -1, 4, 2, 8}).Real(), 9.5);  // more than four
    const Value word("abc");
    const Value upper = nebula::CallValue(init_, init_, fn::string_upper, {word});
    EXPECT_STREQ(upper.Text(), "ABC");
    EXPECT_STREQ(word.Text(), "abc");
    // A count of 1 shows that neither the call nor its result still holds the argument's string.
    EXPECT_EQ(word.raw().pString->refCount, 1);
}

TEST_F(KitWorld, ScriptsGetCopiesOfTheArgumentsAndReturnTheirResult) {
    struct Case {
        std::vector<Value> args;
    };
    std::vector<Value> many;
    for (int i = 0; i < 20; ++i) many.push_back(i * 10);  // past the calls' stack block
    // Each list has at least two entries because the recorder returns the second. The 20-entry one
    // takes the path for calls too long for the stack block.
    const Case cases[] = {{{1, "yes", "no"}}, {{0.5, 7, 8}}, {many}};
    for (const Case& c : cases) {
        const Value r =
            nebula::CallValue(init_, init_, fn::scr_iff, c.args.data(), static_cast<int32_t>(c.args.size()));
        ASSERT_EQ(seen_.size(), c.args.size());
        EXPECT_EQ(count_, static_cast<double>(c.args.size()));
        for (size_t i = 0; i < c.args.size(); ++i) EXPECT_TRUE(nebula::Equal(seen_[i], c.args[i])) << i;
        EXPECT_TRUE(nebula::Equal(r, c.args[1]));
    }
    // The caller's values are its own again after the call: only the recorder's copies share the string.
    const Value text("kept");
    nebula::Call(init_, init_, fn::scr_iff, {1, text, 0});
    seen_.clear();
    EXPECT_EQ(text.raw().pString->refCount, 1);
    EXPECT_EQ(nebula::Get(init_, var::argument_count).Real(), 0);  // restored outside the script
}

// ----------------------------------------------------------------- variables

TEST_F(KitWorld, InstanceVariablesBuiltInAndOwn) {
    using nebula::Get;
    using nebula::Set;
    EXPECT_EQ(Get(init_, var::kit_probe).Real(), 0);  // never set
    Set(init_, var::kit_probe, "text");
    EXPECT_STREQ(Get(init_, var::kit_probe).Text(), "text");
    Set(init_, var::x, 12.5);
    // 12.5 is exact in float as well as double, so these comparisons need no tolerance.
    EXPECT_EQ(init_->x, 12.5f);
    EXPECT_EQ(Get(init_, var::x).Real(), 12.5);
    // The element index comes before the value: alarm 3 is set to 40.
    Set(init_, var::alarm, 3, 40);
    EXPECT_EQ(init_->alarm[3], 40);
    EXPECT_EQ(Get(init_, var::alarm, 3.9).Real(), 40);  // the index is truncated
    EXPECT_EQ(Get(init_, var::room).Real(), 0);         // a game-wide built-in
    // Writing element 2 of a variable not yet set creates the array with room for indices 0 to 2,
    // hence the length of 3 below.
    Set(init_, var::kit_list, 2, "c");
    EXPECT_STREQ(Get(init_, var::kit_list, 2).Text(), "c");
    EXPECT_EQ(Get(init_, var::kit_list).Length(), 3);
    // Without an instance: nothing is read or written, and game-wide built-ins still answer.
    Set(nullptr, var::kit_probe, 5);
    EXPECT_TRUE(Get(nullptr, var::kit_probe).IsUndefined());
    EXPECT_EQ(Get(nullptr, var::room).Real(), 0);
    // Opened just before the read of index 7 from a three-element array, so that read accounts for
    // the single report.
    ErrorCapture errors;
    EXPECT_TRUE(Get(init_, var::kit_list, 7).IsUndefined());
    EXPECT_EQ(ErrorCapture::texts().size(), 1u);
}

TEST_F(KitWorld, GlobalsWholeAndByElement) {
    nebula::SetGlobal(var::kit_probe, 4);
    EXPECT_EQ(nebula::GetGlobal(var::kit_probe).Real(), 4);
    EXPECT_EQ(nebula::Get(init_, var::kit_probe).Real(), 0);  // the instance's variable of that name is another
    // The array grows by one element on each pass, ending with 31 elements; element 30 holds 60,
    // and the index 30.7 below is cut to reach it.
    for (int i = 0; i <= 30; ++i) nebula::SetGlobal(var::kit_list, i, i * 2);
    const Value all = nebula::GetGlobal(var::kit_list);
    EXPECT_EQ(all.Length(), 31);
    EXPECT_EQ(nebula::GetGlobal(var::kit_list, 30.7).Real(), 60);
    // The variable owns its array and writes it in place, so a copy read before the write sees it, as the
    // engine's arrays behave; a copy written by its own holder gets a record of its own.
    nebula::SetGlobal(var::kit_list, 0, -1);
    EXPECT_EQ(all.At(0).Real(), -1);
    Value mine = nebula::GetGlobal(var::kit_list);
    // mine shares the variable's array up to this write and then gets its own, so the global keeps
    // 1 * 2 = 2 at index 1.
    mine.SetAt(1, 100);
    EXPECT_EQ(nebula::GetGlobal(var::kit_list, 1).Real(), 2);
    EXPECT_EQ(mine.At(1).Real(), 100);
}

TEST_F(KitWorld, TargetsNameInstancesObjectsAndAll) {
    const double a = nebula::InstanceCreate(init_, init_, 10, 20, nebula::obj_game_control_parent);
    const double b = nebula::InstanceCreate(init_, init_, 30, 40, nebula::obj_game_control_parent);
    ASSERT_GE(a, INSTANCE_ID_BASE);
    CInstance* first = nebula::FindInstance(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, 10);
    // The id is truncated before the lookup, so a fraction still finds the same instance.
    EXPECT_EQ(nebula::FindInstance(a + 0.9), first);
    EXPECT_EQ(nebula::FindInstance(-4), nullptr);
    nebula::SetTarget(b, var::kit_probe, 2);
    EXPECT_EQ(nebula::GetTarget(b, var::kit_probe).Real(), 2);
    EXPECT_EQ(nebula::GetTarget(b, var::x).Real(), 30);
    // An object as target writes to all its instances, so the 2 stored in b above is replaced by
    // 7.
    nebula::SetTarget(nebula::obj_game_control_parent, var::kit_probe, 7);  // both
    EXPECT_EQ(nebula::GetTarget(a, var::kit_probe).Real(), 7);
    EXPECT_EQ(nebula::GetTarget(b, var::kit_probe).Real(), 7);
    nebula::SetTarget(b, var::alarm, 1, 9);
    EXPECT_EQ(nebula::GetTarget(b, var::alarm, 1).Real(), 9);
    EXPECT_TRUE(nebula::GetTarget(nebula::obj_player, var::x).IsUndefined());  // none in the room
    ErrorCapture errors;
    // Reading from an object with no instance just gives undefined, as above, but writing to one
    // is an error.
    nebula::SetTarget(nebula::obj_player, var::x, 1);
    ASSERT_EQ(ErrorCapture::texts().size(), 1u);
    // 89 is the index of obj_player in the loaded assets, so a change in the order of the objects
    // changes the text expected here.
    EXPECT_NE(ErrorCapture::texts()[0].find("Unable to find any instance for object index '89'"), std::string::npos);
}

// ----------------------------------------------------------------- instances

TEST_F(KitWorld, WithVisitsTheTargetsInstancesLastCollectedFirst) {
    using nebula::With;
    std::vector<double> ids;
    for (int i = 0; i < 2; ++i)
        ids.push_back(nebula::InstanceCreate(init_, init_, i, 0, nebula::obj_game_control_parent));
    // A child's instance belongs to the parent's family.
    ids.push_back(nebula::InstanceCreate(init_, init_, 2, 0, nebula::obj_level_control));
    std::vector<double> visited;
    // The second argument is null, yet the body sees init_ as other: inside the block, other is
    // the caller's self.
    With(init_, nullptr, nebula::obj_game_control_parent, [&](CInstance* self, CInstance* other) {
        visited.push_back(self->id);
        EXPECT_EQ(other, init_);
        // Made inside the block: not visited.
        nebula::InstanceCreate(self, other, 0, 0, nebula::obj_game_control_parent);
    });
    // The three visits each create a further instance of the target, so a count of 3 shows that
    // the instances to visit were settled before the first body ran.
    ASSERT_EQ(visited.size(), 3u);
    // Compared as sets, so this checks which instances were visited and leaves their order aside.
    EXPECT_EQ(std::set<double>(visited.begin(), visited.end()), std::set<double>(ids.begin(), ids.end()));
    struct Case {
        const char* what;
        double target;
        size_t visits;
    };
    // The instances made inside the block above were of the parent object, so obj_level_control
    // still has exactly one. Targets that match nothing are passed over with no visit.
    const Case cases[] = {{"an instance id", ids[1], 1},
                          {"the child object", nebula::obj_level_control, 1},
                          {"an object with no instance", nebula::obj_ending, 0},
                          {"noone", nebula::noone, 0},
                          {"global", nebula::global, 0},
                          {"self", TARGET_SELF, 1},
                          {"an unknown instance id", 999999, 0}};
    for (const Case& c : cases) {
        size_t n = 0;
        With(init_, init_, c.target, [&](CInstance* self, CInstance*) {
            ++n;
            if (c.target == TARGET_SELF) {
                EXPECT_EQ(self, init_);
            }
        });
        EXPECT_EQ(n, c.visits) << c.what;
    }
    // A body that answers false stops the visits (the script's break); self and other come back after.
    size_t n = 0;
    // The first visit gives 1 < 2 and goes on, the second gives 2 < 2 and stops, so n ends at 2.
    // The room needs at least two live instances for this.
    With(init_, init_, nebula::all, [&](CInstance*, CInstance*) { return ++n < 2; });
    EXPECT_EQ(n, 2u);
    nebula::SetGlobal(var::kit_visits, 0);
    With(init_, init_, nebula::all, [&](CInstance* self, CInstance*) {
        nebula::SetGlobal(var::kit_visits, nebula::GetGlobal(var::kit_visits).Real() + 1);
        nebula::Set(self, var::kit_probe, 1);
    });
    double eligible = 0;
    // Counts straight from the room's active list, leaving out marked and deactivated instances,
    // to have a figure that does not depend on With.
    for (CInstance* p = Instance_CurrentRoom()->active->first; p != nullptr; p = p->next)
        eligible += !p->MarkedOrDeactivated();
    EXPECT_EQ(nebula::GetGlobal(var::kit_visits).Real(), eligible);
}

// ----------------------------------------------------------- generated tables

TEST_F(KitWorld, EveryAssetConstantIsTheLoadedBlocksIndexOfItsName) {
    size_t n = 0;
    for (const nebula::AssetIndex& a : nebula::kAssetIndices) {
        // Asks the running engine for the index by name, so a generated table that has fallen out
        // of step with the loaded assets fails on the entry concerned.
        EXPECT_EQ(nebula::CallValue(init_, init_, fn::asset_get_index, {a.name}).Real(), a.index)
            << a.kind << " " << a.name;
        ++n;
    }
    // A lower bound, because the loop would also pass over an empty or cut-off table without a
    // failure.
    EXPECT_GT(n, 300u);
    EXPECT_EQ(nebula::fnt_big, 3);
    EXPECT_EQ(nebula::rm_splash_screen, 1);
}

TEST_F(KitWorld, EveryEngineConstantIsTheTablesValue) {
    size_t n = 0;
// Each use looks the name up as text in the engine's table and compares it with the nebula
// constant of that name. The ASSERT ends the whole test at the first name not found, before v is
// dereferenced.
#define CHECK_CONSTANT(name, value)                                      \
    {                                                                    \
        const RValue* v = Code_Constant_Find(#name);                     \
        ASSERT_NE(v, nullptr) << #name;                                  \
        EXPECT_EQ(v->Kind(), static_cast<uint32_t>(KIND_REAL)) << #name; \
        EXPECT_EQ(v->val, nebula::name) << #name;                        \
        ++n;                                                             \
    }
    // Expands the check once for each entry of the list, so n ends as the number of constants the
    // list holds.
    NEBULA_ENGINE_CONSTANTS(CHECK_CONSTANT)
#undef CHECK_CONSTANT
    // All of the table but self, other, true and false (the game adds none of its own, and -steam is off): a
    // constant the engine gains shows here, for the header to take it in.
    EXPECT_EQ(n + 4, static_cast<size_t>(Code_Constant_Count()));
}

}  // namespace
