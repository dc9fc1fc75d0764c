// The ds built-ins called by name through the call bridge: the index tables
// of each kind, the bad-index messages, nested marks, rounding indices, the
// grid's guarded and release forms, the text built-ins and the secure map
// seam.
#include <string>
#include <vector>

#include "Files/Function/FunctionTestSupport.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"

using namespace fntest;

namespace {

// Compared as a whole string by IndexErrors, so any change to the wording makes the counts drop to
// zero.
constexpr const char* kIndexError = "Data structure with index does not exist.";

// Collects the error reports of the running test. It is static because the sink lambda captures
// nothing and so cannot reach a fixture member; SetUp empties it, as it lives on between tests.
std::vector<std::string>& Reports() {
    static std::vector<std::string> r;
    return r;
}
// The same for the separate error console, where the guarded grid forms write. Keeping the two
// apart lets a test tell which channel a message took.
std::vector<std::string>& Console() {
    static std::vector<std::string> c;
    return c;
}

// Registers the data structure built-ins on top of the base fixture, routes both message channels
// into the lists above, and puts every setting a test may change back to its default afterwards.
class DsFunctionTest : public FunctionTest {
  protected:
    void SetUp() override {
        FunctionTest::SetUp();
        InitDataStructureFunctions();
        // Gives nested marks access to the container tables, which an owning map or list needs to
        // find and destroy what it holds.
        DsNested_SetTables(DsTables_Nested());
        Reports().clear();
        Console().clear();
        Error_SetReportSink([](const char* text, bool) { Reports().push_back(text); });
        Ds_SetErrorConsole([](const char* text) { Console().push_back(text); });
        // Taken last, so memory used by registration and set-up lies below this mark.
        bytesAtStart_ = MemoryManager::BytesInUse();
    }
    void TearDown() override {
        // True selects the guarded grid forms and false the silent ones, as the grid test shows.
        // The mode outlives a new registration, so it must be reset by hand.
        DS_SetReleaseMode(true);
        DsMapSecure_SetHandlers({});
        // Containers that tests left alive are freed while the nested tables are still installed;
        // the tables are taken away afterwards.
        DsTables_FreeAll();
        DsNested_SetTables(nullptr);
        Ds_SetErrorConsole(nullptr);
        // The precision test changes this global value, which would alter number comparisons in
        // later tests.
        SetDsEpsilon(1e-8);
        FunctionTest::TearDown();
    }
    // Counts exact matches only; reports with other wording, such as the nested add messages, are
    // not included.
    static size_t IndexErrors() {
        size_t n = 0;
        for (const std::string& r : Reports()) n += r == kIndexError;
        return n;
    }
};

double N(const char* name, std::initializer_list<RValue> args) { return CallReal(name, args); }

// For calls whose result does not matter: it is freed at once, so a returned string cannot leak.
void Do(const char* name, std::initializer_list<RValue> args) { Call(name, args).Free(); }

// Takes over the result: the kind is read before Free, and the caller must not use the value
// again.
bool IsUndefined(RValue r) {
    const bool u = r.Kind() == KIND_UNDEFINED;
    r.Free();
    return u;
}

// ------------------------------------------------------------ index tables

TEST_F(DsFunctionTest, EachKindHasItsOwnTableAndReusesTheLowestFreeIndex) {
    // Map 0 is made and destroyed, and a list then also gets 0, so the kinds do not share numbers.
    // The next map gets 0 again, so a freed slot is reused.
    EXPECT_EQ(N("ds_map_create", {}), 0);
    Do("ds_map_destroy", {Real(0)});
    EXPECT_EQ(N("ds_list_create", {}), 0);
    EXPECT_EQ(N("ds_map_create", {}), 0);
    // The order matters: position k plus 1 is the type number ds_exists expects, so map is 1, list
    // 2 and priority 6.
    const char* kinds[] = {"map", "list", "stack", "queue", "grid", "priority"};
    for (int k = 0; k < 6; ++k) {
        const std::string create = std::string("ds_") + kinds[k] + "_create";
        const std::string destroy = std::string("ds_") + kinds[k] + "_destroy";
        // A grid, at position 4, needs a width and a height; the other kinds are created without
        // arguments.
        auto make = [&] {
            return k == 4 ? N(create.c_str(), {Real(2), Real(2)}) : N(create.c_str(), {});
        };
        const double first = make();
        const double second = make();
        // The indices are compared relative to the first, because the map and the list made above
        // still hold slot 0 of their tables. Maps therefore start at 1 here, while stacks start at
        // 0.
        EXPECT_EQ(second, first + 1) << kinds[k];
        const double third = make();
        // The third container stays alive above the two gaps. Freeing first and then second tells
        // the lowest free slot apart from the last freed one: a last-in, first-out free list would
        // hand out second before first.
        Do(destroy.c_str(), {Real(first)});
        Do(destroy.c_str(), {Real(second)});
        EXPECT_EQ(N("ds_exists", {Real(first), Real(k + 1)}), 0) << kinds[k];
        EXPECT_EQ(N("ds_exists", {Real(third), Real(k + 1)}), 1) << kinds[k];
        EXPECT_EQ(make(), first) << kinds[k];
        EXPECT_EQ(make(), second) << kinds[k];
    }
    // An index past the end, a negative index and the type numbers 7 and 0 all answer 0, and none
    // of them counts as an index error.
    EXPECT_EQ(N("ds_exists", {Real(50), Real(1)}), 0);
    EXPECT_EQ(N("ds_exists", {Real(-1), Real(1)}), 0);
    EXPECT_EQ(N("ds_exists", {Real(0), Real(7)}), 0);
    EXPECT_EQ(N("ds_exists", {Real(0), Real(0)}), 0);
    EXPECT_EQ(IndexErrors(), 0u);
}

TEST_F(DsFunctionTest, ABadIndexIsReportedOnceAndChangesNothing) {
    // The one live container is stack 0. Index 0 is therefore bad for every other kind in the
    // calls below, which would go unnoticed if the tables were shared.
    const double s = N("ds_stack_create", {});
    const std::vector<std::pair<const char*, std::vector<RValue>>> calls = [] {
        std::vector<std::pair<const char*, std::vector<RValue>>> c;
        c.push_back({"ds_stack_size", Steal({Real(9)})});
        c.push_back({"ds_stack_copy", Steal({Real(0), Real(9)})});  // the second index
        c.push_back({"ds_queue_dequeue", Steal({Real(0)})});
        c.push_back({"ds_list_add", Steal({Real(3), Real(1)})});
        c.push_back({"ds_map_find_value", Steal({Real(-1), Real(1)})});
        c.push_back({"ds_priority_add", Steal({Real(0), Real(1), Real(1)})});
        c.push_back({"ds_grid_width", Steal({Real(0)})});
        c.push_back({"ds_stack_push", Steal({Real(0)})});  // no value: the index message
        c.push_back({"ds_list_add", Steal({Real(0)})});
        c.push_back({"ds_stack_destroy", Steal({Real(4)})});
        return c;
    }();
    for (const auto& [name, args] : calls) {
        // Emptied for each call, so that the count of 1 catches a call that reports twice as well
        // as one that stays silent.
        Reports().clear();
        RValue r = Call(name, args);
        EXPECT_EQ(IndexErrors(), 1u) << name;
        // This built-in sets its result to 0 before it checks the index, so a failed call yields a
        // number where the other calls listed yield undefined.
        if (std::string(name) == "ds_grid_width") {
            EXPECT_EQ(r.val, 0.0);  // preset
        } else {
            EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED)) << name;
        }
        r.Free();
    }
    // The stack is still alive and empty after the failed copy, the push without a value and the
    // destroy of index 4.
    EXPECT_EQ(N("ds_stack_size", {Real(s)}), 0);
}

TEST_F(DsFunctionTest, ListAndMapDestroyIgnoreAFreeSlotTheOthersReportIt) {
    Do("ds_list_create", {});
    Do("ds_list_destroy", {Real(0)});
    Do("ds_list_destroy", {Real(0)});
    Do("ds_map_create", {});
    Do("ds_map_destroy", {Real(0)});
    Do("ds_map_destroy", {Real(0)});
    EXPECT_EQ(IndexErrors(), 0u);
    // Index 1 was never handed out, unlike the freed slot 0 above. Only the freed slot is passed
    // over in silence.
    Do("ds_list_destroy", {Real(1)});
    EXPECT_EQ(IndexErrors(), 1u);
    // The same double destroy on a stack is reported, which brings the count from 1 to 2.
    Do("ds_stack_create", {});
    Do("ds_stack_destroy", {Real(0)});
    Do("ds_stack_destroy", {Real(0)});
    EXPECT_EQ(IndexErrors(), 2u);
    // An enqueue with nothing to enqueue says nothing at all.
    Reports().clear();
    // Queue 7 does not exist, yet there is no index message: the missing value ends the call
    // first. ds_stack_push without a value does report one, as the bad-index test shows.
    Call("ds_queue_enqueue", {Real(7)});
    EXPECT_TRUE(Reports().empty());
}

// ------------------------------------------------------- the containers

TEST_F(DsFunctionTest, ScriptsUseEveryKindThroughItsBuiltIns) {
    const double s = N("ds_stack_create", {});
    // Several values go on from left to right, so 3 ends on top. Pop removes it, while top just
    // looks at 2, leaving two elements.
    Call("ds_stack_push", {Real(s), Real(1), Real(2), Real(3)});
    EXPECT_EQ(N("ds_stack_pop", {Real(s)}), 3);
    EXPECT_EQ(N("ds_stack_top", {Real(s)}), 2);
    EXPECT_EQ(N("ds_stack_size", {Real(s)}), 2);

    const double q = N("ds_queue_create", {});
    Call("ds_queue_enqueue", {Real(q), Str("a"), Str("b")});
    EXPECT_EQ(CallText("ds_queue_dequeue", {Real(q)}), "a");
    EXPECT_EQ(CallText("ds_queue_tail", {Real(q)}), "b");
    EXPECT_EQ(N("ds_queue_empty", {Real(q)}), 0);
    // The head of an empty queue is undefined and not an error.
    EXPECT_TRUE(IsUndefined(Call("ds_queue_head", {Real(N("ds_queue_create", {}))})));

    const double l = N("ds_list_create", {});
    Call("ds_list_add", {Real(l), Real(5), Str("s"), Real(1)});
    // The list becomes 9, 5, "s", 1, which puts "s" at position 2. Sorted upwards it is 1, 5, 9,
    // "s", with numbers before text, and position 4 is the first one past the end.
    Call("ds_list_insert", {Real(l), Real(0), Real(9)});
    EXPECT_EQ(N("ds_list_find_index", {Real(l), Str("s")}), 2);
    Call("ds_list_sort", {Real(l), Bool(true)});
    EXPECT_EQ(N("ds_list_find_value", {Real(l), Real(0)}), 1);
    EXPECT_EQ(CallText("ds_list_find_value", {Real(l), Real(3)}), "s");
    EXPECT_TRUE(IsUndefined(Call("ds_list_find_value", {Real(l), Real(4)})));
    // The post form returns the value that was there, 1, and the pre form returns the new one, 8.
    // Writing at position 6 of a list of four makes it grow to seven elements.
    EXPECT_EQ(N("ds_list_set_post", {Real(l), Real(0), Real(7)}), 1);
    EXPECT_EQ(N("ds_list_set_pre", {Real(l), Real(6), Real(8)}), 8);
    EXPECT_EQ(N("ds_list_size", {Real(l)}), 7);

    const double p = N("ds_priority_create", {});
    Call("ds_priority_add", {Real(p), Str("low"), Real(1)});
    Call("ds_priority_add", {Real(p), Str("high"), Real(10)});
    EXPECT_EQ(CallText("ds_priority_find_min", {Real(p)}), "low");
    EXPECT_EQ(CallText("ds_priority_delete_max", {Real(p)}), "high");
    EXPECT_EQ(N("ds_priority_size", {Real(p)}), 1);
    const double emptyP = N("ds_priority_create", {});
    // An empty priority queue answers 0 here, not undefined as the empty queue does above.
    EXPECT_EQ(N("ds_priority_delete_min", {Real(emptyP)}), 0);

    const double m = N("ds_map_create", {});
    // Add answers 1 for a new key and 0 for a key already there, whose value stays 1. Replace
    // answers 1 if the key existed, and 0 if it had to add it, so "new" is in the map afterwards
    // and the size is 2.
    EXPECT_EQ(N("ds_map_add", {Real(m), Str("k"), Real(1)}), 1);
    EXPECT_EQ(N("ds_map_add", {Real(m), Str("k"), Real(2)}), 0);
    EXPECT_EQ(N("ds_map_find_value", {Real(m), Str("k")}), 1);
    EXPECT_EQ(N("ds_map_replace", {Real(m), Str("k"), Real(3)}), 1);
    EXPECT_EQ(N("ds_map_replace", {Real(m), Str("new"), Real(4)}), 0);
    EXPECT_EQ(N("ds_map_set_post", {Real(m), Str("k"), Real(5)}), 3);
    EXPECT_EQ(N("ds_map_size", {Real(m)}), 2);
    EXPECT_TRUE(IsUndefined(Call("ds_map_find_value", {Real(m), Str("absent")})));
    // The pre form sets its result to the given value first, so a missing map still yields 6 along
    // with one index error. That error is the one counted again at the end of the test.
    EXPECT_EQ(N("ds_map_set_pre", {Real(99), Str("k"), Real(6)}), 6);  // before the index check
    EXPECT_EQ(IndexErrors(), 1u);

    const double g = N("ds_grid_create", {Real(3), Real(2)});
    // Cell (2, 1) becomes 4 and then 4 + 1 = 5. Region corners are inclusive, so the sum over (0,
    // 0) to (2, 1) takes in that last cell and is 5, and the value is found at x = 2.
    Call("ds_grid_set", {Real(g), Real(2), Real(1), Real(4)});
    Call("ds_grid_add", {Real(g), Real(2), Real(1), Real(1)});
    EXPECT_EQ(N("ds_grid_get", {Real(g), Real(2), Real(1)}), 5);
    EXPECT_EQ(N("ds_grid_get_sum", {Real(g), Real(0), Real(0), Real(2), Real(1)}), 5);
    EXPECT_EQ(N("ds_grid_value_x", {Real(g), Real(0), Real(0), Real(2), Real(1), Real(5)}), 2);
    EXPECT_EQ(N("ds_grid_width", {Real(g)}), 3);
    EXPECT_EQ(IndexErrors(), 1u);
}

// ------------------------------------------------------------ nested marks

TEST_F(DsFunctionTest, AMapOwnsTheListItAddsAndScriptsNeverSeeTheMark) {
    const double m = N("ds_map_create", {});
    const double l = N("ds_list_create", {});
    EXPECT_EQ(N("ds_map_add_list", {Real(m), Str("items"), Real(l)}), 1);
    RValue found = Call("ds_map_find_value", {Real(m), Str("items")});
    // The raw kind field is compared, since this is where a mark would show. The value stored in
    // the map keeps the mark, as checked below, but the script receives a plain real holding the
    // list index.
    EXPECT_EQ(found.kind, static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(found.val, l);
    EXPECT_EQ(g_DsMaps.Get(0)->FindFirst()->value.kind, DS_MARK_LIST);
    RValue key = Call("ds_map_find_first", {Real(m)});
    EXPECT_EQ(TextOf(key), "items");
    key.Free();
    // Destroying the map takes the marked list with it, although no script call destroyed the
    // list.
    Do("ds_map_destroy", {Real(m)});
    EXPECT_EQ(N("ds_exists", {Real(l), Real(2)}), 0);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(DsFunctionTest, ANestedAddNeedsAnUnmarkedRealNamingALiveContainer) {
    const double m = N("ds_map_create", {});
    // List 0 stays alive and list 1 becomes a freed slot; together with map 0 these are the
    // containers the cases refer to.
    Do("ds_list_create", {});
    Do("ds_list_create", {});
    Do("ds_list_destroy", {Real(1)});
    struct Case {
        const char* name;
        RValue value;
        const char* message;
    };
    // The number 0 names a live list, so the mark alone can be the reason for refusal. The
    // Int32(0) case works the same way: right number, wrong kind.
    RValue marked = Real(0);
    marked.kind = DS_MARK_LIST;
    const Case cases[] = {
        {"ds_map_add_list", Int32(0), "Invalid list index for value"},
        {"ds_map_add_list", Real(1), "Invalid list index for value"},  // a free slot
        {"ds_map_add_list", Real(5), "Invalid list index for value"},
        {"ds_map_add_list", marked, "Invalid list index for value"},
        {"ds_map_replace_list", Real(-1), "Invalid list index for value"},
        {"ds_map_add_map", Real(3), "Invalid map index for value"},
        {"ds_map_replace_map", Real(1), "Invalid map index for value"},
    };
    for (const Case& c : cases) {
        Reports().clear();
        EXPECT_EQ(N(c.name, {Real(m), Str("k"), c.value}), 0) << c.name;
        ASSERT_EQ(Reports().size(), 1u) << c.name;
        EXPECT_EQ(Reports()[0], c.message) << c.name;
    }
    // After seven refused adds and replaces the key is still absent, so a value is checked before
    // the map is touched.
    EXPECT_EQ(N("ds_map_size", {Real(m)}), 0);
    const double inner = N("ds_map_create", {});
    // Same results as plain replace and add: 0 when the key had to be added, 1 when it was
    // replaced, and 0 for an add that finds the key present. With a valid value a 0 is thus no
    // sign of an error.
    EXPECT_EQ(N("ds_map_replace_map", {Real(m), Str("k"), Real(inner)}), 0);  // added
    EXPECT_EQ(N("ds_map_replace_map", {Real(m), Str("k"), Real(inner)}), 1);  // replaced
    EXPECT_EQ(N("ds_map_add_map", {Real(m), Str("k"), Real(inner)}), 0);      // present
}

TEST_F(DsFunctionTest, MarkingAListElementMakesTheListOwnIt) {
    const double l = N("ds_list_create", {});
    const double m = N("ds_map_create", {});
    // At this point the element is just the number of the map; ownership starts with the mark.
    Call("ds_list_add", {Real(l), Real(m)});
    RValue r = Call("ds_list_mark_as_map", {Real(l), Real(0)});
    EXPECT_EQ(r.kind, static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(r.val, m);
    // The stored element carries the mark, while the results handed to the script, here and from
    // find_value, stay plain reals.
    EXPECT_EQ(g_DsLists.Get(0)->GetValue(0)->kind, DS_MARK_MAP);
    RValue v = Call("ds_list_find_value", {Real(l), Real(0)});
    EXPECT_EQ(v.kind, static_cast<uint32_t>(KIND_REAL));
    // Outside the list: nothing marked, nothing reported, the result undefined.
    EXPECT_TRUE(IsUndefined(Call("ds_list_mark_as_list", {Real(l), Real(1)})));
    EXPECT_TRUE(IsUndefined(Call("ds_list_mark_as_map", {Real(l), Real(-1)})));
    EXPECT_TRUE(Reports().empty());
    // Clearing is enough to destroy an owned container; the list itself lives on, empty.
    Do("ds_list_clear", {Real(l)});
    EXPECT_EQ(N("ds_exists", {Real(m), Real(1)}), 0);
}

TEST_F(DsFunctionTest, SixBuiltInsRoundTheirIndexTheOthersTruncate) {
    // Each map stores its own index under "i", so a lookup tells which map an index with a
    // fraction reached.
    for (int i = 0; i < 5; ++i) {
        const double m = N("ds_map_create", {});
        Do("ds_map_add", {Real(m), Str("i"), Real(i)});
    }
    EXPECT_EQ(N("ds_map_find_value", {Real(2.7), Str("i")}), 3);
    EXPECT_EQ(N("ds_map_find_value", {Real(2.5), Str("i")}), 2);  // ties to even
    EXPECT_EQ(N("ds_map_find_value", {Real(3.5), Str("i")}), 4);
    // ds_map_add truncates 3.5 to 3, while the lookup just above rounded it to 4. Map 3 thus grows
    // to two entries and map 4 keeps one.
    Do("ds_map_add", {Real(3.5), Str("j"), Real(1)});
    EXPECT_EQ(N("ds_map_size", {Real(3)}), 2);
    EXPECT_EQ(N("ds_map_size", {Real(4)}), 1);

    const double q0 = N("ds_queue_create", {});
    Do("ds_queue_create", {});
    const double q2 = N("ds_queue_create", {});
    Call("ds_queue_enqueue", {Real(q2), Real(42)});
    // Queue 1 is empty and queue 2 holds one value. Truncating 1.6 would copy the empty queue and
    // leave a size of 0, so a size of 1 proves the rounding.
    Call("ds_queue_copy", {Real(q0), Real(1.6)});  // the source rounds to 2
    EXPECT_EQ(N("ds_queue_size", {Real(q0)}), 1);
}

// ------------------------------------------------------------------- grids

TEST_F(DsFunctionTest, GuardedGridAccessReportsOnTheErrorConsoleReleaseFormsStaySilent) {
    const double g = N("ds_grid_create", {Real(2), Real(2)});
    // Column 2 is the first one outside a 2 by 2 grid, the nearest miss for the range check.
    Call("ds_grid_set", {Real(g), Real(2), Real(0), Real(1)});
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_EQ(Console()[0], "Grid 0, index out of bounds writing [2,0] - size is [2,2]\n");
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {Real(g), Real(2), Real(0)})));
    ASSERT_EQ(Console().size(), 2u);
    EXPECT_NE(Console()[1].find("Grid 0"), std::string::npos);
    EXPECT_NE(Console()[1].find("[2,0]"), std::string::npos);
    EXPECT_NE(Console()[1].find("[2,2]"), std::string::npos);
    // New cells start at 0 and the refused write stored nothing, so the whole grid still sums to
    // 0.
    EXPECT_EQ(N("ds_grid_get_sum", {Real(g), Real(0), Real(0), Real(1), Real(1)}), 0);

    // Switches the registered grid get and set to the silent forms. From here a bad cell or a
    // missing grid leaves no message on either channel, and a read gives undefined.
    DS_SetReleaseMode(false);
    Console().clear();
    Reports().clear();
    Call("ds_grid_set", {Real(g), Real(1), Real(1), Real(6)});
    Call("ds_grid_set", {Real(g), Real(5), Real(-3), Real(7)});
    Call("ds_grid_set", {Real(9), Real(0), Real(0), Real(7)});
    EXPECT_EQ(N("ds_grid_get", {Real(g), Real(1), Real(1)}), 6);
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {Real(g), Real(2), Real(0)})));
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {Real(7), Real(0), Real(0)})));
    EXPECT_TRUE(Console().empty());
    EXPECT_TRUE(Reports().empty());
    // The single in-range write counts; the write to (5, -3) did not land in another cell.
    EXPECT_EQ(N("ds_grid_get_sum", {Real(g), Real(0), Real(0), Real(1), Real(1)}), 6);

    // Registered again (a new pass), the names keep the release forms.
    Code_Function_Free();
    // The whole function table was emptied, so the math built-ins are registered again too, not
    // just the family under test.
    InitMathFunctions();
    InitDataStructureFunctions();
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {Real(g), Real(2), Real(0)})));
    EXPECT_TRUE(Console().empty());
    // Takes effect on the registered names at once, without another registration: the next bad
    // read writes to the console again.
    DS_SetReleaseMode(true);
    Call("ds_grid_get", {Real(g), Real(2), Real(0)});
    EXPECT_EQ(Console().size(), 1u);
}

// This error goes to the fatal list of the base fixture and not to Reports. The grid must keep its
// old size, so the dimensions are checked before anything is changed; one bad dimension is enough.
TEST_F(DsFunctionTest, ResizingAGridToNothingIsFatal) {
    const double g = N("ds_grid_create", {Real(3), Real(3)});
    Call("ds_grid_resize", {Real(g), Real(0), Real(5)});
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Error: Can not resize a grid with a dimension of <=0"), std::string::npos);
    EXPECT_EQ(N("ds_grid_width", {Real(g)}), 3);
    Call("ds_grid_resize", {Real(g), Real(4), Real(1)});
    EXPECT_EQ(N("ds_grid_width", {Real(g)}), 4);
    EXPECT_EQ(N("ds_grid_height", {Real(g)}), 1);
}

// ------------------------------------------------------------------- texts

TEST_F(DsFunctionTest, TheWriteAndReadBuiltInsCarryTheTextForms) {
    const double s = N("ds_stack_create", {});
    Call("ds_stack_push", {Real(s), Real(1)});
    const std::string text = CallText("ds_stack_write", {Real(s)});
    // The exact text is compared because it is a storage format: a change here would make texts
    // written earlier unreadable. The same text then feeds the two reads below.
    EXPECT_EQ(text, "650000000100000000000000000000000000F03F");

    const double l = N("ds_list_create", {});
    Call("ds_list_add", {Real(l), Str("keep")});
    // The refusal must come before the list is cleared, or "keep" would be lost. It is also
    // silent, as the check for no reports at the end shows.
    Call("ds_list_read", {Real(l), Str(text)});  // a stack text: refused
    EXPECT_EQ(CallText("ds_list_find_value", {Real(l), Real(0)}), "keep");
    const double s2 = N("ds_stack_create", {});
    Call("ds_stack_read", {Real(s2), Str(text)});
    EXPECT_EQ(N("ds_stack_pop", {Real(s2)}), 1);

    // The legacy flag needs exactly three arguments.
    const std::string legacy = "2D0100000100000000000000000000000000E03F00000000";  // one real 0.5
    // The read replaces the contents and does not append: position 0 held "keep" and now holds
    // 0.5.
    Call("ds_list_read", {Real(l), Str(legacy), Real(1)});
    EXPECT_EQ(N("ds_list_find_value", {Real(l), Real(0)}), 0.5);

    const double m = N("ds_map_create", {Real(1)});
    Do("ds_map_add", {Real(m), Real(1), Str("ab")});
    // A map text holds key and value in hex, where "ab" becomes 6162. The second map is created
    // without the argument and still reads this text.
    EXPECT_EQ(CallText("ds_map_write", {Real(m)}), "2:3FF0:6162");
    const double m2 = N("ds_map_create", {});
    Call("ds_map_read", {Real(m2), Str("2:3FF0:6162")});
    EXPECT_EQ(CallText("ds_map_find_value", {Real(m2), Real(1)}), "ab");
    EXPECT_TRUE(Reports().empty());
}

// ------------------------------------------------------------- the table

TEST_F(DsFunctionTest, The128BuiltInsAreRegisteredInTheirOrder) {
    // The table is emptied first so that this family starts at index 0; otherwise the count and
    // the positions 0 and 127 would include the built-ins registered before it.
    Code_Function_Free();
    InitDataStructureFunctions();
    EXPECT_EQ(g_BuiltinFunctionCount, 128);
    const char* name = nullptr;
    int32_t argCount = 0;
    Code_Function_Get(0, &name, nullptr, &argCount, nullptr);
    EXPECT_STREQ(name, "ds_set_precision");
    Code_Function_Get(127, &name, nullptr, &argCount, nullptr);
    EXPECT_STREQ(name, "ds_grid_sort");
    EXPECT_EQ(argCount, 3);
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find("ds_list_add", &id));
    Code_Function_Get(id, nullptr, nullptr, &argCount, nullptr);
    // An argument count of -1 stands for a varying number, as the tests call ds_list_add with one
    // value or several.
    EXPECT_EQ(argCount, -1);
    for (const char* n : {"ds_map_secure_save", "ds_map_secure_load", "ds_priority_read", "ds_grid_value_disk_y"})
        EXPECT_TRUE(Code_Function_Find(n, &id)) << n;
    // Restores the table that SetUp leaves behind, with the math built-ins in front.
    Code_Function_Free();
    InitMathFunctions();
    InitDataStructureFunctions();
}

TEST_F(DsFunctionTest, SecureMapFilesRunTheInstalledHandlers) {
    // With no handlers installed, save answers 0 and load answers -1, and neither needs a real
    // file.
    EXPECT_EQ(N("ds_map_secure_save", {Real(0), Str("f")}), 0);
    EXPECT_EQ(N("ds_map_secure_load", {Str("f")}), -1);
    DsMapSecureHandlers h;
    // Answers 12 only if exactly one argument arrives and it is the file name; -2 would point to
    // arguments passed on wrongly. The save handler stays unset.
    h.load = [](RValue& result, int32_t argc, RValue* args) {
        result.val = argc == 1 && std::string(args[0].GetString()) == "f" ? 12 : -2;
    };
    DsMapSecure_SetHandlers(h);
    EXPECT_EQ(N("ds_map_secure_load", {Str("f")}), 12);
}

TEST_F(DsFunctionTest, PrecisionSetsTheContainersEpsilon) {
    const double l = N("ds_list_create", {});
    Call("ds_list_add", {Real(l), Real(0.1)});
    // The difference of 1e-10 lies within the default epsilon of 1e-8, so the two numbers count as
    // equal.
    EXPECT_EQ(N("ds_list_find_index", {Real(l), Real(0.1 + 1e-10)}), 0);
    // With a zero epsilon not even 0.1 itself is found: a difference of 0 is not smaller than 0.
    // TearDown restores the default, as later lookups would fail too.
    Call("ds_set_precision", {Real(-0.0)});
    EXPECT_EQ(N("ds_list_find_index", {Real(l), Real(0.1)}), -1);
}

}  // namespace
