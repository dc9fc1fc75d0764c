// Stacks, queues, lists and priority queues: growth steps, the values left in
// slots outside the live range, queue compaction, list sort and shuffle,
// priority ties, self-copies, and the nested containers a list destroys.
#include <cmath>
#include <utility>

#include "Files/Base/Common.h"
#include "Files/Support/DsTestSupport.h"

using namespace dstest;

namespace {

using ContainerTest = DsTest;

TEST_F(ContainerTest, EmptyContainersGiveNullAndTheRealZero) {
    CDS_Stack s;
    CDS_Queue q;
    CDS_List l;
    CDS_Priority p;
    EXPECT_EQ(s.Pop(), nullptr);
    EXPECT_EQ(s.Top(), nullptr);
    EXPECT_EQ(q.Dequeue(), nullptr);
    EXPECT_EQ(q.Head(), nullptr);
    EXPECT_EQ(q.Tail(), nullptr);
    EXPECT_EQ(l.GetValue(0), nullptr);
    EXPECT_EQ(p.FindMin(), nullptr);
    EXPECT_EQ(p.FindMax(), nullptr);
    // The output starts as a string so that a delete which left it untouched would fail the check.
    // An empty priority queue must overwrite it with the real 0, whereas the pointer-returning
    // calls above answer with null.
    RValue result = Str("stale");
    p.DeleteMin(&result);
    EXPECT_EQ(result.kind, KIND_REAL);
    EXPECT_EQ(result.val, 0.0);
    result = Str("stale");
    p.DeleteMax(&result);
    EXPECT_EQ(result.kind, KIND_REAL);
    EXPECT_TRUE(p.Empty());
}

TEST_F(ContainerTest, StackPopLeavesTheValueInItsSlotUntilTheNextPush) {
    CDS_Stack s;
    for (double d : {1.0, 2.0, 3.0}) {
        RValue v = Real(d);
        s.Push(&v);
    }
    EXPECT_EQ(s.Pop()->val, 3.0);
    // This pointer leads into the stack's own storage. Pop only lowers the count, so the value can
    // be read until a push reuses the slot; a caller that needs it longer must copy it first.
    RValue* two = s.Pop();
    EXPECT_EQ(two->val, 2.0);
    RValue nine = Real(9);
    s.Push(&nine);
    EXPECT_EQ(two->val, 9.0) << "9 goes where 2 lay";
    EXPECT_EQ(s.Size(), 2);
    EXPECT_EQ(s.Capacity(), 16);
    // Two values are already held, so the first 14 pushes fill the 16 slots and the 15th forces
    // the growth from 16 to 32.
    for (int i = 0; i < 15; ++i) s.Push(&nine);
    EXPECT_EQ(s.Capacity(), 32) << "the 17th push grows to count + 16";
}

TEST_F(ContainerTest, QueueCompactsOnlyPastSixteenSlotsAndHalfTheUsedRange) {
    struct Case {
        int enqueued, dequeued, start, end;
    } cases[] = {
        {17, 17, 0, 0},    // the 17th dequeue compacts an empty remainder
        {40, 17, 17, 40},  // 40 / 2 = 20 >= 17
        {40, 20, 20, 40},  // 20 >= 20
        {40, 21, 0, 19},   // the 21st compacts
    };
    // Compaction needs both more than 16 dequeued slots and more than half of the end index. With
    // 40 in and 21 out, 21 > 20 holds, and the 19 live values move to slots 0 to 18.
    for (const Case& c : cases) {
        CDS_Queue q;
        for (int i = 0; i < c.enqueued; ++i) {
            RValue v = Str(std::to_string(i).c_str());
            q.Enqueue(&v);
            // The queue holds its own reference to the text, so the local one can be released at
            // once.
            v.Free();
        }
        RValue* last = nullptr;
        // The pointer from the last Dequeue must survive a compaction in that same call. The half
        // rule makes this possible: fewer values remain than slots were dequeued, so they land
        // below the slot just taken. After 21 dequeues that is slot 20, and the move ends at slot
        // 18.
        for (int i = 0; i < c.dequeued; ++i) last = q.Dequeue();
        SCOPED_TRACE(testing::Message() << c.enqueued << " in, " << c.dequeued << " out");
        EXPECT_EQ(q.Start(), c.start);
        EXPECT_EQ(q.End(), c.end);
        EXPECT_EQ(TextOf(last), "s:" + std::to_string(c.dequeued - 1)) << "the value just taken stays readable";
        if (c.enqueued > c.dequeued) {
            EXPECT_EQ(TextOf(q.Head()), "s:" + std::to_string(c.dequeued));
            EXPECT_EQ(TextOf(q.Tail()), "s:" + std::to_string(c.enqueued - 1));
        }
        EXPECT_EQ(q.Size(), c.enqueued - c.dequeued);
    }
}

TEST_F(ContainerTest, QueueCopyOfAFullStorageKeepsItsTailAndSelfCopyChangesNothing) {
    CDS_Queue q;
    for (int i = 1; i <= 16; ++i) {
        RValue v = Str(std::to_string(i).c_str());
        q.Enqueue(&v);
        v.Free();
    }
    // The storage must be exactly full, so that the tail lies in the very last slot, where a copy
    // that stops one short would lose it.
    ASSERT_EQ(q.Capacity(), 16);
    CDS_Queue copy;
    copy.Copy(&q);
    EXPECT_EQ(TextOf(copy.Tail()), "s:16");
    EXPECT_EQ(copy.Size(), 16);
    // A copy that released its target before reading the source would wipe the queue here.
    q.Copy(&q);
    EXPECT_EQ(TextOf(q.Head()), "s:1");
    EXPECT_EQ(TextOf(q.Tail()), "s:16");
    q.Clear();
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.Capacity(), 16) << "clear keeps the storage";
}

TEST_F(ContainerTest, ListGrowsBySixteenThenByAnEighth) {
    CDS_List l;
    RValue v = Real(1);
    std::vector<int> capacities;
    for (int i = 0; i < 163; ++i) {
        l.Add(&v);
        if (capacities.empty() || capacities.back() != l.Capacity()) capacities.push_back(l.Capacity());
    }
    // Each step adds 16 or an eighth of the capacity, whichever is larger. At 128 both give 16;
    // then 144 / 8 = 18 leads to 162, and 162 / 8 = 20 leads to 182. The 163rd value is the first
    // to need that last step.
    EXPECT_EQ(capacities, (std::vector<int>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182}));
}

TEST_F(ContainerTest, ListInsertReplaceDeleteKeepOrderAndReferences) {
    CDS_List l;
    for (const char* t : {"a", "c"}) {
        RValue v = Str(t);
        l.Add(&v);
        v.Free();
    }
    RValue b = Str("b"), d = Str("d"), x = Str("x");
    l.Insert(1, &b);
    l.Insert(3, &d);  // index = count appends
    l.Insert(5, &x);  // count + 1: nothing
    l.Insert(-1, &x);
    ASSERT_EQ(l.Size(), 4);
    std::string seen;
    for (int i = 0; i < 4; ++i) seen += l.GetValue(i)->GetString();
    EXPECT_EQ(seen, "abcd");
    l.Replace(0, &x);
    l.Replace(4, &x);  // beyond the end: nothing
    EXPECT_EQ(TextOf(l.GetValue(0)), "s:x");
    // The list goes from x b c d to x c d, leaving slot 3 vacated. The insert at the front then
    // pushes "d" back onto that slot, giving b x c d.
    l.Delete(1);
    EXPECT_EQ(l.Size(), 3);
    EXPECT_EQ(TextOf(l.GetValue(1)), "s:c");
    // Inserting at the front once more moves the elements over the vacated slot.
    l.Insert(0, &b);
    EXPECT_EQ(TextOf(l.GetValue(3)), "s:d");
    b.Free();
    d.Free();
    x.Free();
}

TEST_F(ContainerTest, ListSetBeyondTheEndShowsWhatTheStorageHolds) {
    RValue v = Real(7);
    {
        // Set may jump past the end and brings the skipped slots into the live range. In storage
        // that never held a value they read as the real 0; the count becomes 6 and the capacity 6
        // + 16 = 22.
        CDS_List fresh;
        fresh.Set(5, &v);
        ASSERT_EQ(fresh.Size(), 6);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(TextOf(fresh.GetValue(i)), "0") << i;
        EXPECT_EQ(fresh.Capacity(), 22) << "count + 16";
    }
    {
        CDS_List cleared;
        for (int i = 0; i < 6; ++i) cleared.Add(&v);
        // Clear leaves its slots undefined, unlike fresh storage and unlike Delete, so the same
        // Set now exposes a different value.
        cleared.Clear();
        cleared.Set(5, &v);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(TextOf(cleared.GetValue(i)), "undefined") << i;
    }
    {
        CDS_List deleted;
        for (int i = 0; i < 3; ++i) deleted.Add(&v);
        // Two values remain after this, and Set(2) simply appends a third. The two deletes further
        // down leave one value, so the next Set(2) skips slot 1 and exposes what Delete left
        // there.
        deleted.Delete(0);
        deleted.Set(2, &v);
        EXPECT_EQ(TextOf(deleted.GetValue(1)), "7");
        EXPECT_EQ(TextOf(deleted.GetValue(2)), "7");
        deleted.Delete(0);
        deleted.Delete(0);
        deleted.Set(2, &v);
        EXPECT_EQ(TextOf(deleted.GetValue(1)), "0") << "a slot vacated by delete reads as the real 0";
    }
}

TEST_F(ContainerTest, ListSetGivesThePreviousValueAndRefusesUnreachableIndices) {
    CDS_List l;
    RValue a = Str("a"), b = Str("b");
    l.Add(&a);
    RValue previous = Real(3);
    // On success Set returns the output pointer it was given, and null when it refuses. A negative
    // index is refused silently, while one that is too large is also reported.
    EXPECT_EQ(l.Set(0, &b, &previous), &previous);
    EXPECT_EQ(TextOf(&previous), "s:a");
    EXPECT_EQ(TextOf(l.GetValue(0)), "s:b");
    EXPECT_EQ(l.Set(-1, &a, &previous), nullptr);
    EXPECT_TRUE(Reports().empty());

    // The second index is the first one out of reach: the count would be kDsMaxSlots - 15, and the
    // usual 16 spare slots bring it to one above the limit. INT32_MAX also guards the step from
    // index to count, which would overflow in 32 bits.
    for (int32_t index : {INT32_MAX, static_cast<int32_t>(kDsMaxSlots - 16)}) {
        EXPECT_EQ(l.Set(index, &a, &previous), nullptr) << index;
        EXPECT_EQ(l.Size(), 1);
    }
    EXPECT_EQ(Reports().size(), 2u);
    EXPECT_EQ(TextOf(&previous), "s:a") << "a refused set leaves the output alone";
    a.Free();
    b.Free();
    previous.Free();
}

TEST_F(ContainerTest, ListFindComparesAtSinglePrecisionAgainstTheEpsilon) {
    CDS_List l;
    RValue s = Str("0.1"), near = Real(0.1 + 1e-10), probe = Real(0.1);
    l.Add(&s);
    l.Add(&near);
    // The string "0.1" in slot 0 does not match the real 0.1, so the search goes on to slot 1,
    // which differs by only 1e-10.
    EXPECT_EQ(l.FindIndex(&probe), 1);
    SetDsEpsilon(-0.0);
    // The comparison is strict: a difference of 0 is not below an epsilon of 0, so a real does not
    // even match itself. Strings do not use the epsilon and are still found.
    EXPECT_EQ(l.FindIndex(&near), -1) << "epsilon 0 makes no pair of reals equal";
    EXPECT_EQ(l.FindIndex(&s), 0);
    SetDsEpsilon(-1e-8);
    // The sign of a given epsilon is dropped.
    EXPECT_EQ(g_DsEpsilon, 1e-8);
    s.Free();
}

// Reals that are equal at single precision but tell apart by their exact
// value: a the first 1, b the second.
constexpr double kOneA = 1.0;
// Floats near 1 lie about 1e-7 apart, so the added 1e-12 vanishes at single precision and the sort
// sees a tie. As doubles the two still differ, which lets the test follow each one.
constexpr double kOneB = 1.0 + 1e-12;

TEST_F(ContainerTest, ListSortAscendingKeepsEqualsInOrderDescendingReversesThem) {
    struct Case {
        std::vector<double> input;  // NaN stands for the string "s"
        bool ascending;
        std::vector<double> expected;
    } cases[] = {
        {{2, NAN, 1}, true, {1, 2, NAN}},
        {{2, NAN, 1}, false, {NAN, 2, 1}},
        {{kOneA, 0, kOneB}, true, {0, kOneA, kOneB}},
        {{kOneA, kOneB, 0}, false, {kOneB, kOneA, 0}},
        {{3, kOneA, kOneB, 2, 0}, false, {3, 2, kOneB, kOneA, 0}},
        {{}, true, {}},
    };
    for (const Case& c : cases) {
        CDS_List l;
        for (double d : c.input) {
            RValue v = std::isnan(d) ? Str("s") : Real(d);
            l.Add(&v);
            v.Free();
        }
        // Descending order is the exact reverse of the ascending one, ties included: 3 a b 2 0
        // sorts upwards to 0 a b 2 3 and downwards to 3 2 b a 0. Strings rank above reals.
        l.Sort(c.ascending);
        std::vector<double> got;
        for (int i = 0; i < l.Size(); ++i)
            got.push_back(l.GetValue(i)->Kind() == KIND_STRING ? NAN : l.GetValue(i)->val);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            // NaN is not equal to itself, so the string's placeholder needs its own test.
            if (std::isnan(c.expected[i])) {
                EXPECT_TRUE(std::isnan(got[i])) << i;
            } else {
                EXPECT_EQ(got[i], c.expected[i]) << i;  // exact: tells the two ones apart
            }
        }
    }
}

TEST_F(ContainerTest, ListShuffleSwapsPairsDrawnFromTheGenerator) {
    CDS_List l;
    std::vector<double> model;
    for (int i = 0; i < 10; ++i) {
        RValue v = Real(i);
        l.Add(&v);
        model.push_back(i);
    }
    Random_SetSeed(1234);
    l.Shuffle();
    Random_SetSeed(1234);
    // Replays the shuffle from the same seed: eight swaps per element, 80 for 10 elements. The two
    // draws are separate statements because their order matters, and as arguments of one call it
    // would be unspecified.
    for (int i = 0; i < 80; ++i) {
        const uint32_t a = Random_Int(10);
        const uint32_t b = Random_Int(10);
        std::swap(model[a], model[b]);
    }
    for (int i = 0; i < 10; ++i) EXPECT_EQ(l.GetValue(i)->val, model[i]) << i;
    const uint32_t next = Random_Next();
    Random_SetSeed(77);
    CDS_List empty;
    empty.Shuffle();
    Random_SetSeed(77);
    EXPECT_NE(Random_Next(), next);  // keep the draw above from being dropped
}

TEST_F(ContainerTest, SelfCopiesChangeNothing) {
    RValue a = Str("a"), b = Str("b");
    CDS_Stack s;
    s.Push(&a);
    s.Copy(&s);
    EXPECT_EQ(TextOf(s.Top()), "s:a");
    CDS_List l;
    l.Add(&a);
    l.Copy(&l);
    EXPECT_EQ(TextOf(l.GetValue(0)), "s:a");
    CDS_Priority p;
    p.Add(&a, &b);
    p.Copy(&p);
    EXPECT_EQ(TextOf(p.FindPriority(&a)), "s:b");
    // Copies of distinct containers take every slot of the source's capacity.
    CDS_List other;
    for (int i = 0; i < 20; ++i) other.Add(&b);
    // The target shrinks as well: its 20 values had taken it to 32 slots, and it ends with the 16
    // of the source.
    other.Copy(&l);
    EXPECT_EQ(other.Size(), 1);
    EXPECT_EQ(other.Capacity(), 16);
    a.Free();
    b.Free();
}

TEST_F(ContainerTest, PriorityTiesGoToTheLowestSlotWhichDeletionsRearrange) {
    CDS_Priority p;
    RValue x = Str("x"), y = Str("y"), z = Str("z"), one = Real(1), two = Real(2);
    p.Add(&x, &two);
    p.Add(&y, &one);
    p.Add(&z, &one);
    EXPECT_EQ(TextOf(p.FindMin()), "s:y");
    EXPECT_EQ(TextOf(p.FindMax()), "s:x");
    // The last entry fills the gap, so the slots change from x y z to z y. Both have priority 1,
    // and z now wins the tie because it lies lower, although it was added later.
    p.DeleteValue(&x);  // z moves into slot 0
    EXPECT_EQ(TextOf(p.FindMin()), "s:z");
    p.ChangePriority(&y, &two);
    EXPECT_EQ(TextOf(p.FindMax()), "s:y");
    EXPECT_EQ(p.FindPriority(&x), nullptr);
    p.ChangePriority(&x, &one);  // no entry: nothing
    EXPECT_EQ(p.Size(), 2);
    x.Free();
    y.Free();
    z.Free();
}

TEST_F(ContainerTest, PriorityDeleteMinMovesTheLastEntryWithoutLeavingASecondReference) {
    CDS_Priority p;
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        RValue v = Str(names[i]), pr = Real(i);
        p.Add(&v, &pr);
        v.Free();
    }
    RValue out;
    p.DeleteMin(&out);
    EXPECT_EQ(TextOf(&out), "s:a");
    // Slot 2 held the moved "c"; storing there must not release it.
    RValue d = Str("d"), pr = Real(9);
    // Storing into a slot releases what it held before. If the move had left a second reference to
    // "c" in slot 2, this would free text that slot 0 still uses, and the later DeleteMin would
    // read it.
    p.Add(&d, &pr);
    d.Free();
    p.DeleteMin(&out);
    EXPECT_EQ(TextOf(&out), "s:b");
    p.DeleteMin(&out);
    EXPECT_EQ(TextOf(&out), "s:c");
    p.DeleteMax(&out);
    EXPECT_EQ(TextOf(&out), "s:d");
    EXPECT_TRUE(p.Empty());
    out.Free();
}

TEST_F(ContainerTest, ListClearDestroysNestedContainersOnlyWhileTheMarkStillNamesThem) {
    FakeTables tables;
    DsNested_SetTables(&tables);
    const int32_t holder = tables.NewList();
    const int32_t inner = tables.NewList();
    const int32_t innerMap = tables.NewMap();
    RValue ml = Marked(inner, DS_MARK_LIST), mm = Marked(innerMap, DS_MARK_MAP);
    tables.lists[holder]->Add(&ml);
    tables.lists[holder]->Add(&mm);
    // A second holder with a copy of the marks owns the same nested containers.
    const int32_t copy = tables.NewList();
    // The copy duplicates the marks and not the containers, so two lists now name list 1 and map
    // 0.
    tables.lists[copy]->Copy(tables.lists[holder]);

    tables.lists[holder]->Clear();
    EXPECT_EQ(tables.destroyed, (std::vector<std::string>{"list 1", "map 0"}));
    EXPECT_EQ(tables.lists[holder]->Size(), 0);

    // The indices are reused by unrelated containers; the copy's stale marks
    // must leave them alone.
    EXPECT_EQ(tables.NewList(), inner);
    EXPECT_EQ(tables.NewMap(), innerMap);
    tables.destroyed.clear();
    tables.DestroyList(copy);
    // Only the copy itself goes. An index alone does not establish ownership: the mark must also
    // still match the container that now lives there.
    EXPECT_EQ(tables.destroyed, (std::vector<std::string>{"list 2"}));
    EXPECT_NE(tables.FindList(inner), nullptr);
    EXPECT_NE(tables.FindMap(innerMap), nullptr);

    // A mark read back without a tag (and an unmarked real) names nothing.
    RValue untagged = Real(inner);
    // Sets the mark bit by hand, without the tag that goes with a proper mark, so the index must
    // be treated as a plain number.
    untagged.kind |= DS_MARK_LIST;
    tables.lists[holder]->Add(&untagged);
    tables.lists[holder]->Clear();
    EXPECT_NE(tables.FindList(inner), nullptr);
}

TEST_F(ContainerTest, MarksThatFormACycleDoNotDestroyAListWhileItClears) {
    FakeTables tables;
    DsNested_SetTables(&tables);
    const int32_t a = tables.NewList();
    const int32_t b = tables.NewList();
    RValue toA = Marked(a, DS_MARK_LIST), toB = Marked(b, DS_MARK_LIST);
    tables.lists[a]->Add(&toA);  // itself
    tables.lists[a]->Add(&toB);
    tables.lists[b]->Add(&toA);
    // While a clears, its mark for itself is passed over. Destroying b reaches a's mark once more,
    // and that is ignored too, so a survives empty and only b is recorded.
    tables.lists[a]->Clear();
    EXPECT_EQ(tables.destroyed, (std::vector<std::string>{"list 1"}));
    ASSERT_NE(tables.FindList(a), nullptr);
    EXPECT_EQ(tables.lists[a]->Size(), 0);

    // Takes over the index that b left free, which is why it appears as "list 1" below.
    const int32_t c = tables.NewList();
    RValue toC = Marked(c, DS_MARK_LIST);
    tables.lists[a]->Add(&toC);
    tables.lists[c]->Add(&toA);
    tables.destroyed.clear();
    tables.DestroyList(a);
    // Destroying a from outside records it first and then its contents. The mark in c that leads
    // back to a must not destroy it a second time, so each list appears once.
    EXPECT_EQ(tables.destroyed, (std::vector<std::string>{"list 0", "list 1"}));
}

}  // namespace
