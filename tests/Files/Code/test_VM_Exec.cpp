// The call bridge: built-in calls by id, the stack-trace chain, with-blocks
// over a fake instance world, and the muted error path.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/WithFakeWorld.h"
#include "Platform/List.h"
#include "Platform/MemoryManager.h"

namespace {

// The report handler takes only the message text, so messages land in this shared list. It is
// built on first use and lives for the whole process, which is why SetUp and several tests empty
// it before counting.
std::vector<std::string>& Errors() {
    static std::vector<std::string> e;
    return e;
}
void RecordError(const char* text) { Errors().push_back(text); }

class BridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clearing the built-in table restarts the numbering: the first function a test registers
        // gets id 0, the next id 1. The tests pass those numbers as literals.
        Code_Function_Free();
        ZZFreeWithScratch();
        Errors().clear();
        ZZError_SetReportHandler(RecordError);
        // The baseline is taken last, after the leftovers of earlier tests are released. Taken
        // sooner, it would include memory that those calls give back, and the comparison in
        // TearDown would be off.
        bytes_ = MemoryManager::BytesInUse();
    }
    void TearDown() override {
        ZZError_SetReportHandler(nullptr);
        // The reference table, the world pointer and the two flags are process-wide and outlast
        // the fixture. The world goes here, while a derived fixture's FakeWorld member still
        // exists, since members are destroyed only after TearDown.
        ZZSetFunctionReferences(nullptr, 0);
        ZZSetInstanceWorld(nullptr);
        ZZFreeWithScratch();
        g_ZZErrorMuted = false;
        g_ExecutionError = false;
        Code_Function_Free();
        // Must stay the last step: the scratch memory and the function table have to be released
        // first, or they would count as leaks of the test.
        EXPECT_EQ(MemoryManager::BytesInUse(), bytes_);
    }
    int64_t bytes_ = 0;
};

// --------------------------------------------------------- built-in calls

struct CallRecord {
    // Snapshot of the latest Recorder call, except for calls, which adds up until a test assigns
    // {} to g_call. Tests therefore reset it before the bridge call they examine.
    bool resultWasUndefined = false;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    std::vector<double> args;
    std::string currentName;
    int calls = 0;
} g_call;

void Recorder(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    ++g_call.calls;
    // Has to be read before the result is overwritten below, because it captures the state in
    // which the bridge handed the result over.
    g_call.resultWasUndefined = result.Kind() == KIND_UNDEFINED;
    g_call.self = self;
    g_call.other = other;
    g_call.args.clear();
    // An argument that is not a real is logged as -1, so an unexpected kind shows up as a mismatch
    // in the compared list instead of being read through the wrong member.
    for (int i = 0; i < argc; ++i) g_call.args.push_back(args[i].Kind() == KIND_REAL ? args[i].val : -1);
    g_call.currentName = ZZCurrentFunctionName();
    result.Free();
    result.kind = KIND_REAL;
    result.val = 99;
}

RValue Real(double v) {
    RValue r;
    r.kind = KIND_REAL;
    r.val = v;
    return r;
}

// Two functions are registered so that id 1 is tested rather than 0: an id that was ignored or off
// by one would leave "other_fn" as the current name. The three arguments are separate variables
// passed by pointer, and must arrive as one array reading 1, 2, 3.
TEST_F(BridgeTest, CallPassesArgumentsInOrderWithResultResetFirst) {
    Code_Function_Register("other_fn", Recorder, 0, 0);
    Code_Function_Register("rec", Recorder, 3, 0);
    g_call = {};
    RValue a = Real(1), b = Real(2), c = Real(3);
    RValue* args[] = {&a, &b, &c};
    RValue result;
    ZZSetString(&result, "old result");  // released before the call
    FakeInstance s{100001, 0}, o{100002, 0};
    RValue* r = ZZCallBuiltin(AsInstance(&s), AsInstance(&o), &result, 3, 1, args);
    EXPECT_EQ(r, &result);
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_TRUE(g_call.resultWasUndefined);
    EXPECT_EQ(g_call.self, AsInstance(&s));
    EXPECT_EQ(g_call.other, AsInstance(&o));
    EXPECT_EQ(g_call.args, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(g_call.currentName, "rec");
    EXPECT_EQ(result.val, 99);
    EXPECT_STREQ(ZZCurrentFunctionName(), "rec");  // kept until the next call
}

// The count is sampled during the call, because a reference taken and dropped again by the bridge
// would be invisible afterwards. ASSERT_EQ returns from this function only, before args[0] is
// touched.
void Borrower(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ASSERT_EQ(argc, 1);
    g_call.args = {static_cast<double>(args[0].pString->refCount)};
}

// A count of 1 inside the call and again after it shows that the bridge neither adds a reference
// for the built-in nor drops the caller's. The text must still be readable before its one owner
// frees it.
TEST_F(BridgeTest, ArgumentsAreBorrowedNotCounted) {
    Code_Function_Register("borrow", Borrower, 1, 0);
    RValue text;
    ZZSetString(&text, "shared");
    RValue* args[] = {&text};
    RValue result;
    ZZCallBuiltin(nullptr, nullptr, &result, 1, 0, args);
    EXPECT_EQ(g_call.args, (std::vector<double>{1}));
    EXPECT_EQ(text.pString->refCount, 1);
    EXPECT_STREQ(text.GetString(), "shared");
    text.Free();
    result.Free();
}

// Records the 16 bytes of each argument it receives, then scribbles over them:
// the caller's values must not change, since the built-in only got copies.
// (Raw bytes: RValue's own copy is the counted one, which tidies some kinds.)
struct RawValue {
    unsigned char bytes[sizeof(RValue)];
    explicit RawValue(const RValue& v) { std::memcpy(bytes, &v, sizeof bytes); }
    // Compares every byte, so a change in the payload, the flags or the kind is enough to make two
    // values differ.
    bool operator==(const RawValue& o) const { return std::memcmp(bytes, o.bytes, sizeof bytes) == 0; }
};
std::vector<RawValue> g_seen;
int32_t g_seenCount = -1;
void Scribbler(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    g_seenCount = argc;
    // All arguments are recorded before the next loop overwrites the first one, so the record
    // holds what arrived even if two slots were to share storage.
    for (int32_t i = 0; i < argc; ++i) g_seen.emplace_back(args[i]);
    for (int32_t i = 0; i < argc; ++i) {
        args[i].v64 = -1;
        args[i].flags = 0xFFFFFFFFu;
        args[i].kind = KIND_UNSET;
    }
}

// One registered function is called with counts from -1 to 8, once through pointers in reverse
// order and once through pointers to neighbouring values, so both layouts must give the same
// bitwise copies.
TEST_F(BridgeTest, EveryArgumentCountGetsBitwiseCopiesInOrder) {
    Code_Function_Register("scribble", Scribbler, -1, 0);
    std::vector<RValue> values(8);
    // Eight values cycle through five kinds, so values 5 to 7 repeat the first three. None is a
    // string or an object, whose payload would have to be a real pointer. Two carry an extra mark
    // bit in the kind, which must survive the copy.
    const uint32_t kinds[] = {KIND_REAL, KIND_INT32, KIND_INT64 | DS_MARK_MAP, KIND_BOOL,
                              KIND_UNDEFINED | DS_MARK_LIST};
    for (size_t i = 0; i < values.size(); ++i) {
        // Each value gets its own pattern, so a swapped or half-copied argument is noticed. For i
        // = 1 the payload is 0x020406080A0C0E10 and the flags are 0x01010101.
        values[i].v64 = int64_t(0x0102030405060708) * int64_t(i + 1);
        values[i].flags = uint32_t(i) * 0x01010101u;
        values[i].kind = kinds[i % std::size(kinds)];
    }
    const std::vector<RawValue> before(values.begin(), values.end());
    // The arguments as scattered pointers (reversed) and as one run of values.
    for (bool reversed : {true, false})
        for (int32_t argc : {-1, 0, 1, 2, 3, 4, 5, 8}) {
            SCOPED_TRACE(testing::Message() << "argc " << argc << (reversed ? " reversed" : " in a run"));
            std::vector<RValue*> args;
            // With argc 3, reversed gives values 2, 1, 0 and the run gives 0, 1, 2. For -1 and 0
            // the loop adds nothing, so the bridge gets an empty list.
            for (int32_t i = 0; i < argc; ++i) args.push_back(&values[size_t(reversed ? argc - 1 - i : i)]);
            g_seen.clear();
            // -2 is neither a count passed in nor one expected back, so a call that never happened
            // cannot pass for the -1 case.
            g_seenCount = -2;
            RValue result;
            ZZCallBuiltin(nullptr, nullptr, &result, argc, 0, args.data());
            // A negative count must reach the built-in as 0. The assertion also guards the
            // indexing of g_seen below.
            ASSERT_EQ(g_seenCount, argc < 0 ? 0 : argc);
            for (int32_t i = 0; i < argc; ++i)
                EXPECT_TRUE(g_seen[size_t(i)] == RawValue(*args[size_t(i)])) << "argument " << i;
            // All eight values are checked, not just the ones passed, so a write beyond the copied
            // arguments is caught too.
            for (size_t i = 0; i < values.size(); ++i)
                EXPECT_TRUE(RawValue(values[i]) == before[i]) << "caller's value " << i;
        }
}

TEST_F(BridgeTest, UnresolvedIdsAreNeverCalled) {
    Code_Function_Register("rec", Recorder, 0, 0);
    // Only one reference here has id -1, so that id still leads back to a name. 100004 is found by
    // its own id, while 7 and -20 match no entry and are reported as numbers.
    static const ZZFunctionRef refs[] = {{"rec", 0}, {"missing_fn", -1}, {"a_script", 100004}};
    ZZSetFunctionReferences(refs, 3);
    g_call = {};
    RValue result;
    struct Case {
        int32_t id;
        const char* expected;
    } cases[] = {{-1, "'missing_fn'"}, {100004, "'a_script'"}, {7, "id 7"}, {-20, "id -20"}};
    for (const Case& c : cases) {
        Errors().clear();
        ZZCallBuiltin(nullptr, nullptr, &result, 0, c.id, nullptr);
        // Exactly one report per call, checked with ASSERT because the next line reads the first
        // entry.
        ASSERT_EQ(Errors().size(), 1u) << c.id;
        EXPECT_NE(Errors()[0].find(c.expected), std::string::npos) << Errors()[0];
    }
    EXPECT_EQ(g_call.calls, 0);
    // Two unresolved references: -1 no longer tells which one, so the id is named.
    static const ZZFunctionRef two[] = {{"x", -1}, {"y", -1}};
    ZZSetFunctionReferences(two, 2);
    Errors().clear();
    ZZCallBuiltin(nullptr, nullptr, &result, 0, -1, nullptr);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("id -1"), std::string::npos);
}

// Muting keeps the text from the handler but still raises g_ExecutionError, so calling code can
// tell that something failed. After unmuting, only the second message is in the list, formatted as
// "shown 2".
TEST_F(BridgeTest, MutedErrorsOnlySetTheExecutionFlag) {
    g_ZZErrorMuted = true;
    ZZError("hidden %d", 1);
    EXPECT_TRUE(g_ExecutionError);
    EXPECT_TRUE(Errors().empty());
    g_ZZErrorMuted = false;
    ZZError("shown %d", 2);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"shown 2"}));
}

// A message of 5000 characters is shortened rather than dropped or split: one report arrives, with
// 1023 bytes not counting the terminator.
TEST_F(BridgeTest, ErrorTextIsCutTo1023Bytes) {
    std::string big(5000, 'x');
    ZZError("%s", big.c_str());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].size(), 1023u);
}

TEST_F(BridgeTest, FramesChainAndUnwind) {
    EXPECT_EQ(StackTraceFrame::head, nullptr);
    {
        StackTraceFrame outer("qsl_Object_a_Step_0");
        try {
            StackTraceFrame inner("qsl_Script_b");
            EXPECT_EQ(StackTraceFrame::head, &inner);
            EXPECT_EQ(inner.previous, &outer);
            // Unwinding destroys inner before the handler body is entered, so its destructor has
            // to put head back to outer. The handler is empty because only that side effect
            // matters.
            throw std::runtime_error("unwind");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(StackTraceFrame::head, &outer);
    }
    EXPECT_EQ(StackTraceFrame::head, nullptr);
}

// ------------------------------------------------------------- with-blocks

// Runs a with-block the way compiled code does and returns the ids visited;
// body runs on each visit.
template <typename Body>
std::vector<int32_t> RunWith(int32_t target, CInstance*& self, CInstance*& other, int32_t* count, Body body) {
    std::vector<int32_t> visited;
    WithIterator it;
    // Remembered because every visit must see the self from before the block as its other,
    // whichever instance is current.
    CInstance* beforeSelf = self;
    *count = ZZWithBegin(&it, &self, &other, target);
    // ZZWithBegin has already put the first instance into self, hence the do-while: ZZWithNext
    // only moves on to the later ones. A count of 0 or -1 skips the loop altogether.
    if (*count > 0) {
        do {
            EXPECT_EQ(other, beforeSelf);
            visited.push_back(self ? AsFake(self)->id : 0);
            body(self);
        } while (ZZWithNext(&it, &self));
    }
    // Called even when nothing was visited. It puts back the self and other that ZZWithBegin
    // replaced, which ExpectRestored relies on.
    ZZWithEnd(&it, &self, &other);
    return visited;
}
std::vector<int32_t> RunWith(int32_t target, CInstance*& self, CInstance*& other, int32_t* count) {
    return RunWith(target, self, other, count, [](CInstance*) {});
}

class WithTest : public BridgeTest {
  protected:
    // The base SetUp comes first, then the world is installed. The two records are created with
    // Make and not Add, so they are not in the room and a block over all instances does not visit
    // them.
    void SetUp() override {
        BridgeTest::SetUp();
        ZZSetInstanceWorld(&world);
        selfRecord = world.Make(100900, 50);
        otherRecord = world.Make(100901, 51);
        self = AsInstance(selfRecord);
        other = AsInstance(otherRecord);
    }
    void ExpectRestored() {
        EXPECT_EQ(self, AsInstance(selfRecord));
        EXPECT_EQ(other, AsInstance(otherRecord));
    }
    FakeWorld world;
    FakeInstance* selfRecord = nullptr;
    FakeInstance* otherRecord = nullptr;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    int32_t count = 0;
};

TEST_F(WithTest, AllVisitsTheRoomBackwardsSkippingIneligible) {
    world.Add(100001, 1);                      // P
    world.Add(100002, 1)->deactivated = true;  // not eligible
    world.Add(100003, 2);                      // Q
    world.Add(100004, 2)->destroyed = true;    // not eligible
    world.Add(100005, 3);                      // R
    // The eligible instances are 100001, 100003 and 100005 in room order, and the visit runs from
    // the newest back.
    EXPECT_EQ(RunWith(TARGET_ALL, self, other, &count), (std::vector<int32_t>{100005, 100003, 100001}));
    EXPECT_EQ(count, 3);
    ExpectRestored();
}

TEST_F(WithTest, AllInAnEmptyRoomRunsNothing) {
    EXPECT_TRUE(RunWith(TARGET_ALL, self, other, &count).empty());
    EXPECT_EQ(count, 0);
    // A room holding nothing but a destroyed instance must behave like an empty one, with a count
    // of 0 and not -1.
    world.Add(100001, 1)->destroyed = true;
    EXPECT_TRUE(RunWith(TARGET_ALL, self, other, &count).empty());
    EXPECT_EQ(count, 0);
    ExpectRestored();
}

TEST_F(WithTest, SelfOtherAndTargetsThatRunNothing) {
    std::vector<int32_t> visited = RunWith(TARGET_SELF, self, other, &count);
    EXPECT_EQ(visited, (std::vector<int32_t>{100900}));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(RunWith(TARGET_SELF_ALT, self, other, &count), (std::vector<int32_t>{100900}));
    ExpectRestored();

    // with (other): self becomes the old other, other the old self.
    WithIterator it;
    EXPECT_EQ(ZZWithBegin(&it, &self, &other, TARGET_OTHER), 1);
    EXPECT_EQ(self, AsInstance(otherRecord));
    EXPECT_EQ(other, AsInstance(selfRecord));
    // The block has a single instance, which ZZWithBegin already made current, so the first step
    // ends it.
    EXPECT_FALSE(ZZWithNext(&it, &self));
    ZZWithEnd(&it, &self, &other);
    ExpectRestored();

    world.Add(100001, 1);
    // Two ways of running nothing: the three named targets return -1, while negative numbers
    // without a meaning here return 0 like an empty collection. Callers must therefore test for a
    // count above 0, not for non-zero.
    struct {
        int32_t target;
        int32_t expected;
    } none[] = {{TARGET_NOONE, -1}, {TARGET_GLOBAL, -1}, {TARGET_LOCAL, -1}, {-8, 0}, {-100, 0}};
    for (auto c : none) {
        EXPECT_TRUE(RunWith(c.target, self, other, &count).empty()) << c.target;
        EXPECT_EQ(count, c.expected) << c.target;
        ExpectRestored();
    }
}

TEST_F(WithTest, InstanceIdVisitsOnlyAnEligibleInstance) {
    world.Add(100001, 1);
    world.Add(100002, 1)->deactivated = true;
    world.Add(100003, 1)->destroyed = true;
    EXPECT_EQ(RunWith(100001, self, other, &count), (std::vector<int32_t>{100001}));
    EXPECT_EQ(count, 1);
    // Deactivated, destroyed and never added: all three give a count of 0.
    for (int32_t id : {100002, 100003, 100777}) {
        EXPECT_TRUE(RunWith(id, self, other, &count).empty()) << id;
        EXPECT_EQ(count, 0);
    }
    ExpectRestored();
}

TEST_F(WithTest, ObjectCollectsFamilyThenPendingChangesThenActivationsOnce) {
    constexpr int32_t kParent = 4, kChild = 5, kStranger = 6;
    FakeInstance* a = world.Add(100001, kParent);
    world.Add(100002, kChild, {kParent});
    world.Add(100003, kParent)->deactivated = true;
    FakeInstance* changing = world.Add(100004, kStranger);
    world.pendingChanges = {{changing, kParent}, {a, kParent}};  // a is already in the family
    FakeInstance* waiting = world.Make(100005, kParent);
    waiting->deactivated = false;  // eligible by its flags; waiting for activation
    world.pendingActivations = {waiting, world.Make(100006, kChild)};
    // Collected in the order 100001, 100002 (a child), 100004 (changing to the parent), 100005
    // (waiting), then visited backwards. 100003 is deactivated, the second entry for 100001 is a
    // duplicate, and 100006, waiting under the child object, is not picked up for the parent.
    EXPECT_EQ(RunWith(kParent, self, other, &count), (std::vector<int32_t>{100005, 100004, 100002, 100001}));
    EXPECT_EQ(count, 4);
    ExpectRestored();
    EXPECT_TRUE(RunWith(77, self, other, &count).empty());  // unknown object
    EXPECT_EQ(count, 0);
    // The scratch list is shared between blocks, so it must be left empty once the block has its
    // instances.
    EXPECT_EQ(ZZEnsureInstanceList()->count, 0);
}

TEST_F(WithTest, BlockChangesDoNotDisturbTheIteration) {
    constexpr int32_t kObj = 3;
    world.Add(100001, kObj);
    world.Add(100002, kObj);
    FakeInstance* third = world.Add(100003, kObj);
    int32_t next = 100100;
    // The visit starts with the third instance, so the body changes the family while two visits
    // are still due. This works only because the block walks its own collected copy and does not
    // look at the eligibility flags again.
    std::vector<int32_t> visited = RunWith(kObj, self, other, &count, [&](CInstance* s) {
        if (AsFake(s) == third) {
            world.family[kObj][0]->destroyed = true;  // collected already: still visited
            world.Add(next++, kObj);                  // made inside the block: not visited
        }
    });
    EXPECT_EQ(visited, (std::vector<int32_t>{100003, 100002, 100001}));
}

TEST_F(WithTest, NestedBlocksKeepTheirOwnIterators) {
    world.Add(100001, 1);
    world.Add(100002, 2);
    world.Add(100003, 2);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    RunWith(1, self, other, &count, [&](CInstance*& outerSelf) {
        // The inner block works on copies of self and other, as its begin and end calls overwrite
        // what they are given. Its own count goes into n, leaving the outer count alone.
        CInstance* innerSelf = outerSelf;
        CInstance* innerOther = other;
        int32_t n = 0;
        for (int32_t id : RunWith(2, innerSelf, innerOther, &n)) pairs.push_back({AsFake(outerSelf)->id, id});
        EXPECT_EQ(innerSelf, outerSelf);
    });
    // One outer visit pairs with both inner ones. Had the inner block disturbed the outer
    // iterator, the outer step would not have ended after 100001.
    EXPECT_EQ(pairs, (std::vector<std::pair<int32_t, int32_t>>{{100001, 100003}, {100001, 100002}}));
    ExpectRestored();
}

TEST_F(WithTest, LargeCollectionsKeepOrderAndDropDuplicates) {
    constexpr int32_t kObj = 9;
    constexpr int kCount = 5000;
    std::vector<int32_t> expected;
    for (int i = 0; i < kCount; ++i) world.Add(100001 + i, kObj);
    // Every second instance is queued again, giving 2500 duplicates on top of the 5000 family
    // members. The count must stay at 5000.
    for (int i = 0; i < kCount; i += 2) world.pendingChanges.push_back({world.room[i], kObj});
    for (int i = kCount - 1; i >= 0; --i) expected.push_back(100001 + i);
    EXPECT_EQ(RunWith(kObj, self, other, &count), expected);
    EXPECT_EQ(count, kCount);
    // The list has grown to hold all the instances and keeps that storage while its count is back
    // at 0. ZZFreeWithScratch in TearDown releases it before the memory check.
    EXPECT_GE(ZZEnsureInstanceList()->capacity, kCount);
    EXPECT_EQ(ZZEnsureInstanceList()->count, 0);
}

TEST_F(WithTest, CollectReportsDuplicates) {
    FakeInstance* p = world.Make(100001, 1);
    ZZEnsureInstanceList()->count = 0;
    // False means the instance was added, true that it was already in the list and the count stays
    // the same.
    EXPECT_FALSE(ZZCollectInstance(AsInstance(p)));
    EXPECT_TRUE(ZZCollectInstance(AsInstance(p)));
    EXPECT_EQ(ZZEnsureInstanceList()->count, 1);
    // The next with(object) starts from an empty list and an empty mark set.
    world.Add(100002, 1);
    EXPECT_EQ(RunWith(1, self, other, &count), (std::vector<int32_t>{100002}));
}

TEST_F(WithTest, LookupsRejectNegativeAndUnknown) {
    world.Add(100001, 1);
    EXPECT_EQ(ZZFindInstance(100001), AsInstance(world.room[0]));
    EXPECT_EQ(ZZFindInstance(-5), nullptr);
    EXPECT_EQ(ZZFindInstance(100009), nullptr);
    EXPECT_NE(ZZFindObject(1), nullptr);
    EXPECT_EQ(ZZFindObject(-1), nullptr);
    // Without a world the same id is no longer found, and a block over all instances runs nothing
    // instead of failing.
    ZZSetInstanceWorld(nullptr);
    EXPECT_EQ(ZZFindInstance(100001), nullptr);
    EXPECT_TRUE(RunWith(TARGET_ALL, self, other, &count).empty());
}

// The byte-code with-block takes the scratch list as [null, s1 .. s(n-1)]
// with sn as the frame's self, so it visits from the last collected to the
// first, as ZZWithBegin does.
TEST_F(WithTest, CopyInstanceListLeadsWithNullAndMakesTheLastTheFrameSelf) {
    FakeInstance* p[3] = {world.Make(100001, 1), world.Make(100002, 1), world.Make(100003, 1)};
    CInstance* frameSelf = self;
    // Filled with non-null pointers so that the leading null is known to be written by the copy
    // and not left over.
    CInstance* out[3] = {AsInstance(p[0]), AsInstance(p[0]), AsInstance(p[0])};  // stale entries

    ZZEnsureInstanceList()->count = 0;
    // An empty list still writes the sentinel and leaves the frame's self as it was. The cursor is
    // one past the last entry written, here out + 1.
    CInstance** cursor = ZZCopyInstanceList(out, &frameSelf);  // nothing collected
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(cursor, out + 1);
    EXPECT_EQ(frameSelf, self);

    ZZCollectInstance(AsInstance(p[0]));
    // A single instance goes to the frame's self and not into the array, so the array again holds
    // just the sentinel.
    cursor = ZZCopyInstanceList(out, &frameSelf);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(cursor, out + 1);
    EXPECT_EQ(frameSelf, AsInstance(p[0]));

    ZZCollectInstance(AsInstance(p[1]));
    ZZCollectInstance(AsInstance(p[0]));  // already there: not copied twice
    ZZCollectInstance(AsInstance(p[2]));
    // With three collected, the array becomes null, p[0], p[1] and p[2] turns into the frame's
    // self. n instances thus need n array slots, and at least one for the sentinel.
    cursor = ZZCopyInstanceList(out, &frameSelf);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(out[1], AsInstance(p[0]));
    EXPECT_EQ(out[2], AsInstance(p[1]));
    EXPECT_EQ(cursor, out + 3);
    EXPECT_EQ(frameSelf, AsInstance(p[2]));
    EXPECT_EQ(ZZEnsureInstanceList()->count, 3);  // the caller empties the list

    // The cursor walks like a with-block's: p[1], p[0], then the sentinel.
    WithIterator it{self, other, out, cursor};
    // The frame's self counts as the first visit, so the walk yields only the remaining two. It
    // ends when stepping back reaches the null at out[0].
    CInstance* visit = frameSelf;
    std::vector<CInstance*> seen;
    while (ZZWithNext(&it, &visit)) seen.push_back(visit);
    EXPECT_EQ(seen, (std::vector<CInstance*>{AsInstance(p[1]), AsInstance(p[0])}));
    ZZEnsureInstanceList()->count = 0;
}

// ------------------------------------------------------------ new objects

class NewObjectTest : public BridgeTest {
  protected:
    void SetUp() override {
        // The object table is made on first use and kept for the process:
        // make it before the memory baseline is taken.
        FreeObject(AllocObject(0, KIND_UNDEFINED));
        // The object just freed went to the pool. Emptying the pool before the baseline keeps that
        // object from being counted, or reused by a test.
        FreeObjectPool();
        BridgeTest::SetUp();
    }
    void TearDown() override {
        // Restores the global that a test may have changed. The pool is emptied before the base
        // TearDown because pooled objects still hold memory that the comparison would report.
        g_InstanceVariableCount = savedCount_;
        FreeObjectPool();
        BridgeTest::TearDown();
    }
    // Initialized when the fixture is constructed, which is before SetUp and the test body, so it
    // holds the value from before any change.
    int32_t savedCount_ = g_InstanceVariableCount;
};

void ExpectUnsetSlots(const ZZObjectBase* o, int32_t n) {
    // Stops this helper before it reads past the slots. The calling test carries on, as ASSERT
    // leaves only the function it is in.
    ASSERT_EQ(o->slotCount, n);
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(o->slots[i].kind, KIND_UNSET) << i;
        EXPECT_EQ(o->slots[i].v64, 0) << i;
    }
}

TEST_F(NewObjectTest, ScopeObjectHasUnsetSlotsAndNoOuterScopeEvenWhenPooled) {
    ZZObjectBase* scope = ZZNewScopeObject(3);
    ExpectUnsetSlots(scope, 3);
    EXPECT_EQ(scope->outerScope, nullptr);
    EXPECT_EQ(scope->subKind, OBJECT_SUBKIND_PLAIN);
    ASSERT_GE(scope->tableIndex, 0);  // registered: the collector sees it
    EXPECT_EQ(ObjectTable.items[scope->tableIndex], scope);

    // A pooled object comes back from a chain with its scope link cut and
    // every slot unset again, grown to the new count.
    ZZObjectBase* outer = ZZNewScopeObject(0);
    scope->outerScope = outer;
    // Gives the slot a string that FreeObject must release. A leak would show in the byte count,
    // and a stale slot in the check after reuse.
    ZZSetString(&scope->slots[1], "local");
    FreeObject(scope);
    ZZObjectBase* again = ZZNewScopeObject(5);
    // The same address proves that the object came from the pool, so the checks that follow do
    // test a reused object, grown from 3 slots to 5.
    EXPECT_EQ(again, scope);
    ExpectUnsetSlots(again, 5);
    EXPECT_EQ(again->outerScope, nullptr);

    // A negative count is treated as 0 slots.
    ZZObjectBase* none = ZZNewScopeObject(-2);
    EXPECT_EQ(none->slotCount, 0);
    FreeObject(none);
    FreeObject(again);
    FreeObject(outer);
}

TEST_F(NewObjectTest, ObjectValueHasOneUnsetSlotPerInstanceVariable) {
    g_InstanceVariableCount = 4;
    RValue v;
    // A stale value, so the check for 0 below shows that the flags are really written.
    v.flags = 7;
    ZZObjectBase* made = ZZNewObjectValue(&v);
    EXPECT_EQ(v.kind, KIND_OBJECT);
    EXPECT_EQ(v.flags, 0u);
    EXPECT_EQ(v.pObj, made);
    ExpectUnsetSlots(made, 4);
    EXPECT_EQ(made->variables->count, 0);
    EXPECT_EQ(made->outerScope, nullptr);
    EXPECT_GE(made->tableIndex, 0);
    // The value does not own the object: releasing it leaves the object alone.
    v.Free();
    EXPECT_EQ(ObjectTable.items[made->tableIndex], made);
    // Nothing else releases the object, since the value only points to it; without this call it
    // would stay in the table.
    FreeObject(made);
}

}  // namespace
