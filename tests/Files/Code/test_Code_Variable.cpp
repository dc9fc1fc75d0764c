// Variables by id: built-ins through their accessors, user slots, targets,
// the scope chain, globals and their save form, and the name tables.
#include <gtest/gtest.h>

#include "Files/Code/Code_Variable.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "InstanceTestSupport.h"
#include "ValueTestSupport.h"

using namespace instancetest;

namespace {

// Each reported error is copied into its own string, so a test can count the reports and compare
// their text after the reporting call has returned. SetUp empties it, which keeps one test's
// errors out of the next.
std::vector<std::string> g_errors;
void RecordError(const char* text) { g_errors.emplace_back(text); }

RValue Real(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

bool GetX(CInstance* self, int32_t, RValue* out) {
    out->kind = KIND_REAL;
    out->val = self->x;
    return true;
}
// Reads val without looking at the kind, so a caller has to pass a real. The narrowing to float is
// exact for the small whole numbers used here, so 9 compares equal to 9.0f.
bool SetX(CInstance* self, int32_t, RValue* value) {
    self->x = static_cast<float>(value->val);
    return true;
}
bool GetId(CInstance* self, int32_t, RValue* out) {
    out->kind = KIND_REAL;
    out->val = self->id;
    return true;
}

// Gives each test two built-ins, x at id 0 and id at id 1, and two variables per scope. User ids
// start at 100000, and the scopes number separately: 100000 is score as a global but hp in an
// instance, 100001 is lives or ammo.
class VariableTest : public InstanceTest {
  protected:
    void SetUp() override {
        InstanceTest::SetUp();
        g_errors.clear();
        ZZError_SetReportHandler(RecordError);
        // The name tables see the built-in table as start-up connects them.
        Code_Variable_SetBuiltinNames({Variable_BuiltIn_Find, Variable_BuiltIn_Name, [] { return g_BuiltinVariableCount; }});
        // The order of these two calls fixes the ids, because built-ins are numbered as they are
        // added. The tests below use the plain numbers 0 and 1, so a new built-in belongs after
        // them.
        Variable_BuiltIn_Add("x", GetX, SetX);
        // The null setter is what makes id read-only.
        Variable_BuiltIn_Add("id", GetId, nullptr);
        Code_Variable_InitTables(2, 2);
        Code_Variable_Define("score", VARSCOPE_GLOBAL, 0);
        Code_Variable_Define("lives", VARSCOPE_GLOBAL, 1);
        Code_Variable_Define("hp", VARSCOPE_INSTANCE, 0);
        Code_Variable_Define("ammo", VARSCOPE_INSTANCE, 1);
        // Matches the two instance names above: 100000 and 100001 have a slot in an instance,
        // while a higher id such as 100007 has none.
        g_InstanceVariableCount = 2;
    }
    // All of this state is global to the process, so whatever a test changed is put back here
    // before the base fixture takes down its own part.
    void TearDown() override {
        g_InstanceVariableCount = 0;
        // Only the globals test allocates this object. Clearing the pointer afterwards keeps the
        // next test from freeing or reading it again.
        if (g_pGlobal) FreeObject(g_pGlobal);
        g_pGlobal = nullptr;
        FreeObjectPool();
        Variable_SetScopeChain(nullptr);
        Variable_BuiltIn_Free();
        Code_Variable_SetBuiltinNames({});
        Code_Variable_Reset();
        ZZError_SetReportHandler(nullptr);
        InstanceTest::TearDown();
    }
    // A failed read marks the test as failed but lets it carry on, since EXPECT_TRUE does not
    // return. The number is copied out before Free releases what the value holds.
    double Read(CInstance* p, int32_t id) {
        RValue out;
        EXPECT_TRUE(Variable_GetValue(p, id, ARRAY_INDEX_NONE, &out));
        double d = out.val;
        out.Free();
        return d;
    }
};

}  // namespace

TEST_F(VariableTest, BuiltinsGoThroughAccessorsAndReadOnlyRefusesSilently) {
    CInstance* p = Make(100001, -1, 3, 4);
    EXPECT_EQ(Read(p, Variable_BuiltIn_Find("x")), 3.0);
    RValue nine = Real(9);
    EXPECT_TRUE(Variable_SetValue(p, 0, ARRAY_INDEX_NONE, &nine));
    EXPECT_EQ(p->x, 9.0f);
    // Id 1 has no setter, so the write returns false, the field keeps 100001 and the report
    // handler is not called.
    EXPECT_FALSE(Variable_SetValue(p, 1, ARRAY_INDEX_NONE, &nine));
    EXPECT_EQ(p->id, 100001);
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(VariableTest, IdsOutsideTheirTablesAreRefused) {
    CInstance* p = Make(100001, -1);
    RValue out;
    RValue one = Real(1);
    // Edge values around the tables: 2 is the first index after the two registered built-ins, 499
    // the last index the built-in table could hold, -1 is negative, and 99999 is one below the
    // first user id.
    for (int32_t id : {2, 499, -1, 5000, 99999}) {
        EXPECT_FALSE(Variable_GetValue(p, id, ARRAY_INDEX_NONE, &out)) << id;
        EXPECT_FALSE(Variable_SetValue(p, id, ARRAY_INDEX_NONE, &one)) << id;
    }
    // A user id past the slots lands in the variable list, not past the array.
    EXPECT_TRUE(Variable_SetValue(p, 100007, ARRAY_INDEX_NONE, &one));
    // 100007 - 100000 gives slot 7, but the instance has slots 0 and 1 only, so the value is kept
    // in the list under its full id.
    EXPECT_TRUE(p->variables->Contains(100007));
    EXPECT_EQ(Read(p, 100007), 1.0);
}

TEST_F(VariableTest, UserVariablesLiveInSlots) {
    CInstance* p = Make(100001, -1);
    RValue five = Real(5);
    EXPECT_TRUE(Variable_SetValue(p, 100001, ARRAY_INDEX_NONE, &five));
    // The slot is the id less 100000, so 100001 is slot 1.
    EXPECT_EQ(p->slots[1].val, 5.0);
    EXPECT_EQ(Read(p, 100001), 5.0);
    RValue two = Real(2);
    // One number carries both array indices: the row times the stride, plus the column, here row 1
    // and column 3. The slot held no array before, so the write itself has to create one.
    EXPECT_TRUE(Variable_SetValue(p, 100000, 1 * ARRAY_ROW_STRIDE + 3, &two));
    RValue element;
    EXPECT_TRUE(Variable_GetValue(p, 100000, ARRAY_ROW_STRIDE + 3, &element));
    EXPECT_EQ(element.val, 2.0);
}

TEST_F(VariableTest, ObjectTargetReadsFirstInstanceOrOneWaitingToChangeIntoIt) {
    model.Add(7, "obj_enemy");
    model.Add(8, "obj_other");
    CInstance* waiting = Make(100002, 8);
    RValue hp = Real(30);
    Variable_SetValue(waiting, 100000, ARRAY_INDEX_NONE, &hp);
    RValue out;
    // The only instance belongs to object 8, so object 7 has nobody to read from. The call fails
    // and raises targetMissing.
    EXPECT_FALSE(Variable_GetFromTarget(7, 100000, ARRAY_INDEX_NONE, &out));
    EXPECT_TRUE(ArrayAccessError.targetMissing);
    // Nothing else runs between this request and the next read, so a lookup through object 7 must
    // find the instance straight away, with the hp of 30 it was given as object 8.
    waiting->ChangeObject(7);
    EXPECT_TRUE(Variable_GetFromTarget(7, 100000, ARRAY_INDEX_NONE, &out));
    // A read that finds its target also clears the flag left by the failed one.
    EXPECT_FALSE(ArrayAccessError.targetMissing);
    EXPECT_EQ(out.val, 30.0);
    EXPECT_STREQ(Variable_TargetObjectName(100002), "obj_enemy");
}

TEST_F(VariableTest, WritingAnObjectWithoutInstancesIsFatal) {
    model.Add(7, "obj_enemy");
    RValue one = Real(1);
    EXPECT_FALSE(Variable_SetOnTarget(7, 100000, ARRAY_INDEX_NONE, &one));
    // ASSERT rather than EXPECT, because the next line indexes the vector and must not run if it
    // is empty.
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "Unable to find any instance for object index '7'");
    // This call takes a slot number, 0, where the one above takes the id 100000. It fails as well,
    // but the error count stays at 1.
    EXPECT_FALSE(Variable_SetSlotOnTarget(7, 0, ARRAY_INDEX_NONE, &one));
    EXPECT_EQ(g_errors.size(), 1u) << "slot writes report nothing";
}

TEST_F(VariableTest, TargetWritesReachEveryEligibleInstance) {
    model.Add(1, "obj_parent");
    // The last argument makes object 1 the parent, so a write aimed at object 1 also covers
    // instances of object 2.
    model.Add(2, "obj_child", 1);
    CInstance* a = Make(100001, 1);
    CInstance* b = Make(100002, 2);
    CInstance* gone = Make(100003, 2);
    gone->marked = true;
    CInstance* asleep = Make(100004, 2);
    asleep->deactivated = true;
    RValue v = Real(6);
    // Reaches a directly and b through its parent. The marked and the deactivated instance are
    // passed over, and their slots stay unset.
    EXPECT_TRUE(Variable_SetOnTarget(1, 100000, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(a->slots[0].val, 6.0);
    EXPECT_EQ(b->slots[0].val, 6.0);
    EXPECT_EQ(gone->slots[0].Kind(), KIND_UNSET);
    EXPECT_EQ(asleep->slots[0].Kind(), KIND_UNSET);
    RValue w = Real(8);
    // Id 0 is x, so this write runs SetX on each instance it reaches instead of storing in a slot.
    // The deactivated one keeps its x of 0.
    EXPECT_TRUE(Variable_SetOnTarget(TARGET_ALL, 0, ARRAY_INDEX_NONE, &w));
    EXPECT_EQ(a->x, 8.0f);
    EXPECT_EQ(asleep->x, 0.0f);
    RValue out;
    EXPECT_TRUE(Variable_GetFromTarget(100004, 100000, ARRAY_INDEX_NONE, &out)) << "an id only excludes destroyed";
    EXPECT_FALSE(Variable_GetFromTarget(100003, 100000, ARRAY_INDEX_NONE, &out));
    // Of the three instances of object 2 only b was given a 6, so this result shows that the read
    // picked b.
    EXPECT_TRUE(Variable_GetSlotFromTarget(2, 0, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.val, 6.0);
}

TEST_F(VariableTest, AllInAnEmptyRoomFailsWithTargetMissing) {
    RValue out;
    // No instance has been made. Reading from all then fails through the return value and
    // targetMissing, without an error report.
    EXPECT_FALSE(Variable_GetFromTarget(TARGET_ALL, 100000, ARRAY_INDEX_NONE, &out));
    EXPECT_TRUE(ArrayAccessError.targetMissing);
    EXPECT_STREQ(Variable_TargetObjectName(TARGET_ALL), "<unknown_object>");
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(VariableTest, ScopeChainReadsInnermostFirstAndWritesWhereHeld) {
    // The outer scope has two unset slots and the inner one has none, so whatever the inner scope
    // takes must go into its variable list.
    ZZObjectBase* outer = AllocObject(2, KIND_UNSET);
    ZZObjectBase* inner = AllocObject(0, KIND_UNDEFINED);
    inner->outerScope = outer;
    Variable_SetScopeChain(inner);
    RValue three = Real(3);
    // Slot 1 of the outer scope is unset, which does not count as holding ammo.
    Variable_SetScoped(100001, ARRAY_INDEX_NONE, &three);
    EXPECT_NE(inner->variables->FindName("ammo"), nullptr) << "unheld: the innermost scope takes it";
    EXPECT_EQ(inner->variables->FindName("ammo")->value.flags, 7u);
    RValue four = Real(4);
    // Filling the slot makes the outer scope the holder of hp, so the next write changes 4 to 3
    // there and adds nothing to the inner list.
    outer->slots[0] = four;
    Variable_SetScoped(100000, ARRAY_INDEX_NONE, &three);
    EXPECT_EQ(outer->slots[0].val, 3.0) << "held outside: written there";
    EXPECT_EQ(inner->variables->FindName("hp"), nullptr);
    RValue out;
    EXPECT_TRUE(Variable_GetScoped(100001, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.val, 3.0);
    EXPECT_TRUE(Variable_DeleteScoped(100001, ARRAY_INDEX_NONE));
    EXPECT_EQ(inner->variables->FindName("ammo"), nullptr);
    // Variables start with flags 7, as checked above for ammo. With the flags cleared, the delete
    // is refused.
    outer->slots[0].flags = 0;
    EXPECT_FALSE(Variable_DeleteScoped(100000, ARRAY_INDEX_NONE)) << "not configurable";
    // The chain is detached before its objects are freed, so it never points at released memory.
    Variable_SetScopeChain(nullptr);
    FreeObject(inner);
    FreeObject(outer);
}

TEST_F(VariableTest, GlobalsRoundTripAndRefuseAnotherGameVersion) {
    g_pGlobal = AllocObject(2, KIND_UNSET);
    RValue score = Real(1200);
    Variable_SetGlobal(100000, ARRAY_INDEX_NONE, &score);
    EXPECT_EQ(g_pGlobal->slots[0].flags, 7u);
    RValue out;
    EXPECT_TRUE(Variable_GetGlobal(100000, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.val, 1200.0);
    Variable_InitArrayFlags();
    Variable_SetArrayFlag(1, true);

    valuetest::MemoryValueBuffer buffer;
    Variable_SaveGlobals(&buffer);
    // The slot and the array flags are both wiped first, so the values checked after loading can
    // only have come from the buffer.
    g_pGlobal->slots[0] = Real(0);
    Variable_ResizeArrayFlags(0);
    EXPECT_TRUE(Variable_LoadGlobals(&buffer));
    EXPECT_EQ(g_pGlobal->slots[0].val, 1200.0);
    EXPECT_TRUE(Variable_IsArray(100001));
    EXPECT_FALSE(Variable_IsArray(100000));

    // The load above moved the read position, so it goes back to the start for a second try with
    // the same bytes.
    buffer.pos = 0;
    FreeObject(g_pGlobal);
    // Three slots against the two that were saved: the differing count is what makes the load fail
    // and report.
    g_pGlobal = AllocObject(3, KIND_UNSET);
    EXPECT_FALSE(Variable_LoadGlobals(&buffer));
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "Save game format has changed");
}

TEST_F(VariableTest, NamesMapToIdsOnceAndUnknownIdsHaveAName) {
    Code_Variable_Reset();
    // Lookup adds a name it does not know, whereas Find below returns -1 for one. Reset leaves the
    // built-in names connected, so x still resolves to 0.
    const int32_t a = Code_Variable_Lookup("speedy");
    EXPECT_EQ(Code_Variable_Lookup("speedy"), a);
    EXPECT_EQ(Code_Variable_FindOrAdd("other"), a + 1);
    EXPECT_EQ(Code_Variable_Lookup("x"), 0) << "built-ins keep their index";
    EXPECT_EQ(Code_Variable_Find("missing"), -1);
    EXPECT_STREQ(Code_Variable_GetName(nullptr, VARSCOPE_INSTANCE, a), "speedy");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, VARSCOPE_INSTANCE, 1), "id");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, VARSCOPE_INSTANCE, 300), "<unknown built-in variable>");

    Code_Variable_InitTables(1, 1);
    const char* names[] = {"i", "j"};
    // One record holds a script's local names in id order. With two names, 100001 is index 1 and
    // gives j, 100002 is past the end, and a script without a record has no names at all.
    CodeLocalsRecord locals{"scr_move", 2, names};
    Code_Variable_LoadLocals(&locals, 1);
    EXPECT_STREQ(Code_Variable_Name("scr_move", VARSCOPE_LOCAL, 100001), "j");
    EXPECT_STREQ(Code_Variable_Name("scr_move", VARSCOPE_LOCAL, 100002), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_Name("scr_none", VARSCOPE_LOCAL, 100000), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_Name(nullptr, VARSCOPE_GLOBAL, 100005), "<unknown variable>");
    // The built-in scope returns the bare index, while the instance scope below adds 100000, so 50
    // becomes 100050.
    EXPECT_EQ(Code_Variable_Define("x", VARSCOPE_BUILTIN, 0), 0);
    EXPECT_EQ(Code_Variable_Define("far", VARSCOPE_INSTANCE, 50), 100050) << "outside the table: stored nowhere";
    EXPECT_EQ(Code_Variable_FindInstance("far"), -1);
}

TEST_F(VariableTest, TheFiveHundredAndFirstBuiltinIsNotAdded) {
    // Starts after x and id and adds v2 to v499, which brings the count to 500. Each name is a
    // temporary string that is gone after the call, so the table needs its own copy for the last
    // check to read v499.
    for (int32_t i = g_BuiltinVariableCount; i < kBuiltinVariableCapacity; ++i) {
        Variable_BuiltIn_Add(("v" + std::to_string(i)).c_str(), GetX, nullptr);
    }
    // With the table full, the call leaves the count at 500 and the name cannot be found.
    Variable_BuiltIn_Add("one_too_many", GetX, nullptr);
    EXPECT_EQ(g_BuiltinVariableCount, 500);
    EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);
    EXPECT_STREQ(Variable_BuiltIn_Name(499), "v499");
}
