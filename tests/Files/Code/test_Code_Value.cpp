// Values: copy and release, shared strings, copy-on-write arrays, element
// access, equality, hashing and the save-buffer form.
#include <random>

#include "Files/Code/Code_Operators.h"
#include "ValueTestSupport.h"

using namespace valuetest;

namespace {

class Values : public ValueTest {};

RValue MakeArray(std::initializer_list<std::initializer_list<double>> rows) {
    RValue a;
    int32_t r = 0;
    for (const auto& row : rows) {
        int32_t c = 0;
        for (double d : row) {
            RValue e = Real(d);
            ZZSetIndexed(&a, &e, r * ARRAY_ROW_STRIDE + c++);
        }
        ++r;
    }
    return a;
}

double At(RValue* v, int32_t index) {
    RValue out;
    EXPECT_TRUE(ZZArrayGet(&out, v, index));
    EXPECT_EQ(out.Kind(), KIND_REAL);
    const double d = out.val;
    out.Free();
    return d;
}

TEST_F(Values, CopiesShareStringRecordsAndReleaseDropsOneReference) {
    RValue a = Str("hello");
    RValue b;
    b = a;
    ASSERT_EQ(a.pString, b.pString);
    EXPECT_EQ(a.pString->refCount, 2);
    EXPECT_EQ(a.pString->length, 5);
    b.Free();
    EXPECT_EQ(b.Kind(), KIND_UNDEFINED);
    EXPECT_EQ(b.flags, 0u);
    EXPECT_EQ(b.v64, 0);
    EXPECT_EQ(a.pString->refCount, 1);
    a = a;  // self-assignment keeps the record
    EXPECT_STREQ(a.GetString(), "hello");
    // Assigning an element of a's own array to a keeps the element alive.
    RValue arr;
    RValue s = Str("inner");
    ZZSetIndexed(&arr, &s, 0);
    s.Free();
    arr = arr.pArray->rows[0].values[0];
    EXPECT_STREQ(arr.GetString(), "inner");
    arr.Free();
    a.Free();
}

TEST_F(Values, StringHelpers) {
    RValue v = Real(3);
    ZZSetString(&v, nullptr);
    EXPECT_EQ(v.Kind(), KIND_STRING);
    ASSERT_NE(v.pString, nullptr);
    EXPECT_EQ(v.pString->text, nullptr);
    EXPECT_EQ(v.GetString(), nullptr);
    ZZSetString(&v, "x");
    EXPECT_STREQ(v.GetString(), "x");

    auto* record = new RefCountedString("caption");
    ZZSetStringFromRecord(&v, record);
    v.Free();
    EXPECT_STREQ(record->text, "caption");  // the record outlives the value
    RefCountedString::Release(record);
    RefCountedString::Release(nullptr);

    char* joined = ZZStrConcat("ab", "cd");
    EXPECT_STREQ(joined, "abcd");
    ZZFree(joined);
    char* one = ZZStrConcat(nullptr, "cd");
    EXPECT_STREQ(one, "cd");
    ZZFree(one);
    EXPECT_EQ(ZZStrConcat(nullptr, nullptr), nullptr);
    EXPECT_EQ(ZZStrNLen("abcdef", 3), 3);
    EXPECT_EQ(ZZStrNLen("ab", 9), 2);
    int32_t len = -1;
    EXPECT_EQ(ZZStrDupLen(nullptr, &len), nullptr);
    EXPECT_EQ(len, 0);
}

TEST_F(Values, CopyOnWriteLeavesTheSourceIntact) {
    RValue a = MakeArray({{1, 2, 3}});
    RValue b;
    b = a;  // a owns the record, b shares it
    RefCountedArray* shared = a.pArray;
    ASSERT_EQ(shared->refCount, 2);
    EXPECT_EQ(shared->owner, &a);

    RValue five = Real(5);
    ZZSetIndexed(&b, &five, 0);
    EXPECT_EQ(At(&a, 0), 1);
    EXPECT_EQ(At(&b, 0), 5);
    EXPECT_NE(b.pArray, shared);
    EXPECT_EQ(b.pArray->owner, &b);
    EXPECT_EQ(shared->refCount, 1);

    // The same through the element write of compiled code.
    RValue c;
    c = a;
    *ZZArrayElementForWrite(&c, 1) = five;
    EXPECT_EQ(At(&a, 1), 2);
    EXPECT_EQ(At(&c, 1), 5);

    a.Free();
    b.Free();
    c.Free();
}

TEST_F(Values, TheOwnerWritesInPlaceWhileShared) {
    RValue a = MakeArray({{1}});
    RValue b;
    b = a;
    RValue nine = Real(9);
    *ZZArrayElementForWrite(&a, 0) = nine;
    EXPECT_EQ(a.pArray, b.pArray);
    EXPECT_EQ(At(&b, 0), 9);  // b still shares the record a wrote into
    // Once the owner lets go, the record has no owner; the next holder to
    // read it takes ownership.
    a.Free();
    EXPECT_EQ(b.pArray->owner, nullptr);
    EXPECT_EQ(At(&b, 0), 9);
    EXPECT_EQ(b.pArray->owner, &b);
    b.Free();
}

// After the owner lets go, a record may still have several holders and no
// owner. A slot assignment by index through one of them must copy, as the
// element write does; taking the free ownership and writing in place would
// show the write to every other holder.
TEST_F(Values, IndexedSlotWriteCopiesARecordItsReleasedOwnerLeftShared) {
    using Write = void (*)(RValue * holder, const RValue* v, int32_t index);
    const struct {
        const char* what;
        Write write;
    } writes[] = {
        {"ZZSetIndexed", [](RValue* h, const RValue* v, int32_t i) { ZZSetIndexed(h, v, i); }},
        {"ZZArrayElementForWrite", [](RValue* h, const RValue* v, int32_t i) { *ZZArrayElementForWrite(h, i) = *v; }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        RValue a = MakeArray({{1, 2}});
        RValue b, c;
        b = a;
        c = a;
        RefCountedArray* shared = a.pArray;
        a.Free();
        ASSERT_EQ(shared->owner, nullptr);
        ASSERT_EQ(shared->refCount, 2);

        RValue five = Real(5);
        w.write(&b, &five, 0);
        EXPECT_EQ(At(&b, 0), 5);
        EXPECT_EQ(At(&c, 0), 1);  // the second holder never sees it
        EXPECT_NE(b.pArray, shared);
        EXPECT_EQ(b.pArray->owner, &b);
        EXPECT_EQ(c.pArray, shared);
        EXPECT_EQ(shared->refCount, 1);

        // c, now the sole holder, writes in place.
        RValue six = Real(6);
        w.write(&c, &six, 1);
        EXPECT_EQ(c.pArray, shared);
        EXPECT_EQ(At(&c, 1), 6);
        EXPECT_EQ(At(&b, 1), 2);
        b.Free();
        c.Free();
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Values, GrowthFillsWithRealZero) {
    RValue a;
    RValue one = Real(1);
    ZZSetIndexed(&a, &one, 3);
    ASSERT_EQ(a.pArray->rowCount, 1);
    EXPECT_EQ(a.pArray->rows[0].length, 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.pArray->rows[0].values[i].kind, KIND_REAL);
        EXPECT_EQ(At(&a, i), 0.0);
    }
    a.Free();

    RValue seven = Real(7);
    *ZZArrayElementForWrite(&a, 1 * ARRAY_ROW_STRIDE + 2) = seven;
    ASSERT_EQ(a.pArray->rowCount, 2);
    EXPECT_EQ(a.pArray->rows[0].length, 0);
    EXPECT_EQ(a.pArray->rows[0].values, nullptr);
    EXPECT_EQ(a.pArray->rows[1].length, 3);
    EXPECT_EQ(At(&a, ARRAY_ROW_STRIDE + 2), 7);
    EXPECT_EQ(At(&a, ARRAY_ROW_STRIDE + 1), 0);
    a.Free();
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Values, OutOfRangeReadsFillTheAccessErrorRecord) {
    RValue a;
    RValue x = Real(1);
    ZZSetIndexed(&a, &x, 9);
    RValue out = Str("old");
    EXPECT_FALSE(ZZArrayGet(&out, &a, 40));
    EXPECT_EQ(out.kind, KIND_REAL);
    EXPECT_EQ(out.val, 0.0);
    EXPECT_TRUE(ArrayAccessError.outOfRange);
    EXPECT_EQ(ArrayAccessError.row, 0);
    EXPECT_EQ(ArrayAccessError.column, 40);
    EXPECT_EQ(ArrayAccessError.rowCount, 1);
    EXPECT_EQ(ArrayAccessError.columnCount, 10);

    EXPECT_FALSE(ZZArrayGet(&out, &a, 5 * ARRAY_ROW_STRIDE));
    EXPECT_EQ(ArrayAccessError.row, 5);
    EXPECT_EQ(ArrayAccessError.columnCount, -1);

    // -5 is row 0, column -5 (truncating division).
    EXPECT_FALSE(ZZArrayGet(&out, &a, -5));
    EXPECT_EQ(ArrayAccessError.row, 0);
    EXPECT_EQ(ArrayAccessError.column, -5);

    // A negative write through ZZArraySet stores nothing, silently.
    ZZArraySet(&a, &x, -3);
    EXPECT_EQ(a.pArray->rows[0].length, 10);
    EXPECT_EQ(ArrayAccessError.column, -3);

    // The whole value and non-arrays.
    EXPECT_TRUE(ZZArrayGet(&out, &a, ARRAY_INDEX_NONE));
    EXPECT_EQ(out.pArray, a.pArray);
    RValue r = Real(4);
    EXPECT_TRUE(ZZArrayGet(&out, &r, 3));
    EXPECT_EQ(out.val, 4);
    EXPECT_EQ(Errors(), std::vector<std::string>{"trying to index a variable which is not an array"});
    out.Free();
    a.Free();
}

TEST_F(Values, NegativeElementWritesReportAndLandInScratch) {
    RValue a = MakeArray({{1, 2}});
    RValue* e = ZZArrayElementForWrite(&a, -1);
    ASSERT_NE(e, nullptr);
    *e = Real(99);
    RValue* f = ZZArrayElementForWrite(&a, -2 * ARRAY_ROW_STRIDE);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Kind(), KIND_UNDEFINED);  // scratch is cleared on each use
    EXPECT_EQ(a.pArray->rowCount, 1);
    EXPECT_EQ(a.pArray->rows[0].length, 2);
    EXPECT_EQ(At(&a, 0), 1);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"second index out of bounds request 0,-1 maximum size is 1",
                                                  "first index out of bounds request -2 maximum size is 1"}));
    a.Free();
}

TEST_F(Values, ReadElementReportsAndGivesUndefinedAfterAReturnedError) {
    RValue a = MakeArray({{1, 2}, {3}});
    const RValue* e = a.ReadElement(ARRAY_ROW_STRIDE);
    EXPECT_EQ(e->val, 3);
    EXPECT_EQ(a.ReadElement(5 * ARRAY_ROW_STRIDE)->Kind(), KIND_UNDEFINED);
    EXPECT_EQ(a.ReadElement(ARRAY_ROW_STRIDE + 4)->Kind(), KIND_UNDEFINED);
    RValue r = Real(8);
    EXPECT_EQ(r.ReadElement(0), &r);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"first index out of bounds request 5 maximum size is 2",
                                                  "second index out of bounds request 1,4 maximum size is 2",
                                                  "trying to index variable that is not an array"}));
    // Muted (debugger watch): no report, only the execution-error flag.
    Errors().clear();
    g_ZZErrorMuted = true;
    EXPECT_EQ(a.ReadElement(-1)->Kind(), KIND_UNDEFINED);
    g_ZZErrorMuted = false;
    EXPECT_TRUE(g_ExecutionError);
    EXPECT_TRUE(Errors().empty());
    a.Free();
}

struct CountedPointee : RValuePointee {
    static inline int deleted = 0;
    ~CountedPointee() override { ++deleted; }
};

TEST_F(Values, OneOwnerForAnOwnedPointer) {
    CountedPointee::deleted = 0;
    RValue owner;
    owner.kind = KIND_PTR;
    owner.flags = RVF_OWNED;
    owner.pPointee = new CountedPointee;
    RValue copy;
    copy = owner;
    EXPECT_EQ(copy.ptr, owner.ptr);  // the whole 64-bit pointer
    EXPECT_EQ(copy.flags & RVF_OWNED, 0u);
    RValue copy2(owner);
    EXPECT_EQ(copy2.flags & RVF_OWNED, 0u);
    copy.Free();
    copy2.Free();
    EXPECT_EQ(CountedPointee::deleted, 0);
    owner.Free();
    EXPECT_EQ(CountedPointee::deleted, 1);
}

TEST_F(Values, Equality) {
    struct Case {
        RValue a, b;
        bool equal;
    };
    RValue s1 = Str("abc"), s2 = Str("abc"), s3 = Str("abd"), sNull;
    ZZCreateString(&sNull, nullptr);
    RValue nullRecord = OfKind(KIND_STRING);
    RValue arr = MakeArray({{1}}), arr2 = MakeArray({{1}});
    std::vector<Case> cases;
    cases.push_back({Real(1.0), Real(1.0 + 5e-11), true});
    cases.push_back({Real(1.0), Real(1.0 + 2e-10), false});
    cases.push_back({Bool(true), Bool(true), false});
    cases.push_back({OfKind(KIND_UNDEFINED), OfKind(KIND_UNDEFINED), true});
    cases.push_back({OfKind(KIND_NULL), OfKind(KIND_NULL), false});
    cases.push_back({Real(1), Int32(1), false});
    cases.push_back({Int32(7), Int32(7), true});
    cases.push_back({Int64(1ll << 40), Int64(1ll << 40), true});
    cases.push_back({Int64(1ll << 40), Int64((1ll << 40) + 1), false});
    cases.push_back({s1, s2, true});
    cases.push_back({s1, s3, false});
    cases.push_back({s1, nullRecord, false});
    cases.push_back({sNull, Str(""), true});  // null text counts as empty
    cases.push_back({arr, arr, true});
    cases.push_back({arr, arr2, false});
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(RValue::Equals(cases[i].a, cases[i].b), cases[i].equal) << "case " << i;
        cases[i].a.Free();
        cases[i].b.Free();
    }
    for (RValue* v : {&s1, &s2, &s3, &sNull, &arr, &arr2}) v->Free();
}

TEST_F(Values, Hash) {
    RValue s = Str("player");
    EXPECT_EQ(RValue::Hash(s), static_cast<int32_t>(CRC32_String("player")));
    EXPECT_EQ(RValue::Hash(OfKind(KIND_STRING)), 0);
    EXPECT_EQ(RValue::Hash(Real(-3.9)), -3);
    EXPECT_EQ(RValue::Hash(Real(1e300)), INT32_MIN);
    EXPECT_EQ(RValue::Hash(OfKind(KIND_UNDEFINED)), 0);
    EXPECT_EQ(RValue::Hash(Int32(-12)), -12);
    RValue a = MakeArray({{1}});
    EXPECT_EQ(RValue::Hash(a), static_cast<int32_t>(reinterpret_cast<uintptr_t>(a.pArray->rows)));
    // A joined text's record is filled after it is made; its kept CRC is that
    // of the whole text, on the first hash and on every later one.
    RValue tail = Str("_2");
    RValue joined = s + tail;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(RValue::Hash(joined), static_cast<int32_t>(CRC32_String("player_2")));
    EXPECT_EQ(RValue::Hash(s), static_cast<int32_t>(CRC32_String("player")));
    s.Free();
    a.Free();
    joined.Free();
    tail.Free();
}

// Maps find a key by its hash first: texts that Equals calls equal must hash
// alike, whatever form their record takes.
TEST_F(Values, EqualTextsHashAlike) {
    RValue nullText, empty = Str(""), head = Str("a"), tail = Str("b"), plain = Str("ab");
    ZZCreateString(&nullText, nullptr);
    RValue built = head + tail;
    const struct {
        const char* what;
        const RValue& a;
        const RValue& b;
    } rows[] = {
        {"a record with null text and the empty text", nullText, empty},
        {"a joined text and the same text", built, plain},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(RValue::Equals(r.a, r.b)) << r.what;
        EXPECT_EQ(RValue::Hash(r.a), RValue::Hash(r.b)) << r.what;
    }
    EXPECT_EQ(RValue::Hash(empty), static_cast<int32_t>(CRC32_String("")));
    for (RValue* v : {&nullText, &empty, &head, &tail, &built, &plain}) v->Free();
}

// ----------------------------------------------------------- save form

RValue NestedSample() {
    RValue inner = MakeArray({{4, 5}});
    RValue outer = MakeArray({{1}, {}, {2, 3}});
    RValue text = Str("saved");
    ZZSetIndexed(&outer, &text, 1 * ARRAY_ROW_STRIDE + 1);
    ZZSetIndexed(&outer, &inner, 3 * ARRAY_ROW_STRIDE);
    RValue marked = Real(6);
    marked.kind |= DS_MARK_LIST;
    ZZSetIndexed(&outer, &marked, 2);
    inner.Free();
    text.Free();
    return outer;
}

TEST_F(Values, SaveFormRoundTrips) {
    RValue outer = NestedSample();
    MemoryValueBuffer buffer;
    outer.Serialise(&buffer);
    // Leading words: kind 2, rowCount 4, row 0 length 3, element kind 0 and 1.0.
    int32_t head[3];
    std::memcpy(head, buffer.bytes.data(), sizeof head);
    EXPECT_EQ(head[0], 2);
    EXPECT_EQ(head[1], 4);
    EXPECT_EQ(head[2], 3);

    RValue back;
    ASSERT_TRUE(back.Deserialise(&buffer));
    EXPECT_EQ(buffer.BytesRemaining(), 0);
    EXPECT_EQ(Text(back), Text(outer));
    EXPECT_EQ(back.pArray->owner, &back);
    EXPECT_EQ(back.pArray->rows[0].values[2].kind, KIND_REAL | DS_MARK_LIST);

    // A null string record writes as an empty string; other kinds as the word.
    MemoryValueBuffer small;
    OfKind(KIND_STRING).Serialise(&small);
    OfKind(KIND_UNDEFINED).Serialise(&small);
    EXPECT_EQ(small.bytes.size(), 4u + 1u + 4u);
    outer.Free();
    back.Free();
}

TEST_F(Values, DamagedSaveFormFailsCleanly) {
    RValue outer = NestedSample();
    MemoryValueBuffer full;
    outer.Serialise(&full);
    outer.Free();
    // Every truncation fails and gives back what it built.
    for (size_t n = 0; n < full.bytes.size(); ++n) {
        MemoryValueBuffer cut;
        cut.bytes.assign(full.bytes.begin(), full.bytes.begin() + n);
        RValue v;
        EXPECT_FALSE(v.Deserialise(&cut)) << "length " << n;
        EXPECT_EQ(v.Kind(), KIND_UNDEFINED);
    }
    auto fails = [](std::vector<int32_t> words) {
        MemoryValueBuffer b;
        for (int32_t w : words) b.WriteInt32(w);
        RValue v;
        const bool ok = v.Deserialise(&b);
        v.Free();
        return !ok;
    };
    EXPECT_TRUE(fails({2, 0x7FFFFFFF}));     // row count beyond the bytes left
    EXPECT_TRUE(fails({2, -1}));             // negative row count
    EXPECT_TRUE(fails({2, 1, 0x10000000}));  // row length beyond the bytes left
    EXPECT_TRUE(fails({2, 1, -4}));
    EXPECT_TRUE(fails({77}));  // no such kind
    EXPECT_FALSE(fails({5}));
    EXPECT_FALSE(fails({2, 0}));

    // Nesting: within the bound reads, one past it fails.
    auto nested = [](int depth) {
        MemoryValueBuffer b;
        for (int i = 0; i < depth; ++i) {
            b.WriteInt32(KIND_ARRAY);
            b.WriteInt32(1);
            b.WriteInt32(1);
        }
        b.WriteInt32(KIND_UNDEFINED);
        RValue v;
        const bool ok = v.Deserialise(&b);
        v.Free();
        return ok;
    };
    EXPECT_TRUE(nested(RValue::kMaxNesting));
    EXPECT_FALSE(nested(RValue::kMaxNesting + 1));
    EXPECT_FALSE(nested(100000));
}

// Whether record `from` holds `target`, directly or through nested arrays.
bool Reaches(const RefCountedArray* from, const RefCountedArray* target) {
    if (!from) return false;
    if (from == target) return true;
    for (int32_t r = 0; r < from->rowCount; ++r)
        for (int32_t c = 0; c < from->rows[r].length; ++c) {
            const RValue& e = from->rows[r].values[c];
            if (e.Kind() == KIND_ARRAY && Reaches(e.pArray, target)) return true;
        }
    return false;
}

// Elements counted with repetition, stopping at the budget.
int Weight(const RValue& v, int budget) {
    if (v.Kind() != KIND_ARRAY || !v.pArray) return 1;
    int total = 1;
    for (int32_t r = 0; r < v.pArray->rowCount && total < budget; ++r)
        for (int32_t c = 0; c < v.pArray->rows[r].length && total < budget; ++c)
            total += Weight(v.pArray->rows[r].values[c], budget - total);
    return total;
}

// Random work over strings, arrays and nested arrays; the fixture checks that
// every engine byte comes back and the sanitizer build checks the records.
TEST_F(Values, ChurnGivesEverythingBack) {
    std::mt19937 rng(12345);
    RValue slots[32];
    for (int step = 0; step < 20000; ++step) {
        RValue& dst = slots[rng() % 32];
        RValue& src = slots[rng() % 32];
        const int32_t index = static_cast<int32_t>(rng() % 3) * ARRAY_ROW_STRIDE + static_cast<int32_t>(rng() % 6);
        const unsigned op = rng() % 9;
        // Element writes that would make a record hold itself are skipped:
        // such a cycle is never released by reference counts.
        if ((op == 2 || op == 3) &&
            (&src == &dst || (src.Kind() == KIND_ARRAY && dst.Kind() == KIND_ARRAY && Reaches(src.pArray, dst.pArray))))
            continue;
        switch (op) {
            case 0:
                ZZSetString(&dst, std::to_string(step).c_str());
                break;
            case 1:
                dst = src;
                break;
            case 2:
                ZZSetIndexed(&dst, &src, index);
                break;
            case 3:
                *ZZArrayElementForWrite(&dst, index) = src;
                break;
            case 4: {
                RValue out;
                ZZArrayGet(&out, &src, index);
                dst = out;
                out.Free();
                break;
            }
            case 5: {
                RValue sum = dst + src;
                dst = sum;
                sum.Free();
                break;
            }
            case 6:
                dst.Free();
                break;
            case 7: {
                MemoryValueBuffer b;
                src.Serialise(&b);
                RValue back;
                EXPECT_TRUE(back.Deserialise(&b));
                dst = std::move(back);
                break;
            }
            default: {
                RValue moved(std::move(src));
                dst = moved;
                moved.Free();
                break;
            }
        }
        if (Weight(dst, 400) >= 400) dst.Free();  // keep shared nesting small
    }
    for (RValue& v : slots) v.Free();
}

}  // namespace
