// Kind tests, the array element built-ins and the random built-ins.
#include <cstdint>
#include <limits>
#include <string>

#include "Files/Base/Common.h"
#include "FunctionTestSupport.h"

using namespace fntest;

namespace {

// ---------------------------------------------------------------- kind tests

class KindTests : public FunctionTest {};

// Runs the 11 tests against 16 kinds, so each test must accept its own kind and refuse the other
// 15. Object, accessor, null, iterator and unset have no test of their own here and must give 0
// throughout.
TEST_F(KindTests, EveryKindThroughEveryTest) {
    struct Test {
        const char* name;
        uint32_t kind;
    };
    const Test tests[] = {{"is_real", KIND_REAL},     {"is_string", KIND_STRING}, {"is_array", KIND_ARRAY},
                          {"is_ptr", KIND_PTR},       {"is_vec3", KIND_VEC3},     {"is_undefined", KIND_UNDEFINED},
                          {"is_int32", KIND_INT32},   {"is_vec4", KIND_VEC4},     {"is_matrix", KIND_MATRIX},
                          {"is_int64", KIND_INT64},   {"is_bool", KIND_BOOL}};
    const uint32_t kinds[] = {KIND_REAL,  KIND_STRING, KIND_ARRAY,  KIND_PTR,      KIND_VEC3,
                              KIND_UNDEFINED, KIND_OBJECT, KIND_INT32, KIND_VEC4, KIND_MATRIX,
                              KIND_INT64, KIND_ACCESSOR, KIND_NULL, KIND_BOOL, KIND_ITERATOR,
                              KIND_UNSET};
    for (const Test& t : tests) {
        for (uint32_t k : kinds) {
            RValue v = OfKind(k);
            // Strings and arrays carry a pointer to a record, so these two kinds get real values
            // in place of a bare kind word; the Free at the end of the round then has a record to
            // release.
            if (k == KIND_STRING) v = Str("x");
            if (k == KIND_ARRAY) v = Array({1});
            EXPECT_EQ(CallReal(t.name, {v}), k == t.kind ? 1.0 : 0.0) << t.name << " of kind " << k;
            v.Free();
        }
    }
}

// The whole kind word is compared: a container mark makes a real no real.
TEST_F(KindTests, WholeKindWordIsCompared) {
    RValue marked = Real(3);
    // The value stays 3 and the mark changes just the kind word, so a test that masked the mark
    // away would still answer 1.
    marked.kind |= DS_MARK_MAP;
    EXPECT_EQ(CallReal("is_real", {marked}), 0.0);
    EXPECT_EQ(CallReal("is_real", {Real(3)}), 1.0);
    EXPECT_EQ(CallReal("is_real", {Int32(3)}), 0.0);
    EXPECT_EQ(CallReal("is_bool", {Real(1)}), 0.0);
    EXPECT_EQ(CallReal("is_undefined", {OfKind(KIND_UNDEFINED)}), 1.0);
}

// ------------------------------------------------------------------- arrays

class ArrayBuiltins : public FunctionTest {
  protected:
    // Releases the array in the shared member after each test, even one that stopped early, and
    // then lets the base fixture finish.
    void TearDown() override {
        a_.Free();
        FunctionTest::TearDown();
    }
    // Copies one row into a vector for comparison. A value that is no array, a missing record or a
    // row past the end gives an empty vector, so a failed store shows up as a mismatch. It reads
    // the real field and suits rows of reals; a negative row is not caught.
    std::vector<double> Elements(const RValue& a, int32_t row = 0) {
        std::vector<double> out;
        if (a.Kind() != KIND_ARRAY || !a.pArray || row >= a.pArray->rowCount) return out;
        const ArrayRow& r = a.pArray->rows[row];
        for (int32_t c = 0; c < r.length; ++c) out.push_back(r.values[c].val);
        return out;
    }
    RValue a_;
};

TEST_F(ArrayBuiltins, Lengths) {
    a_ = Array({5, 6, 7});
    RValue v = Real(8);
    // The flat index is row times ARRAY_ROW_STRIDE plus column. Writing column 1 of row 2 raises
    // the height to 3 and leaves row 1 in between without elements.
    ZZArraySet(&a_, &v, 2 * ARRAY_ROW_STRIDE + 1);  // row 2 of length 2, row 1 empty
    RValue empty;
    empty.kind = KIND_ARRAY;
    // An array with a record but no rows, which is a different case from a value that is not an
    // array. Both must give 0 for length and height.
    empty.pArray = RefCountedArray::Create(&empty);
    struct Case {
        const char* name;
        // Arguments are held by pointer, so the cases share the values declared below, which must
        // outlive the loop.
        std::vector<RValue*> args;
        double expected;
    };
    RValue real = Real(4), minusOne = Real(-1), zero = Real(0), one = Real(1), two = Real(2), three = Real(3);
    const Case cases[] = {
        {"array_length_1d", {&a_}, 3},
        {"array_length_1d", {&real}, 0},
        {"array_length_1d", {&empty}, 0},
        {"array_length_2d", {&a_, &zero}, 3},
        {"array_length_2d", {&a_, &one}, 0},
        {"array_length_2d", {&a_, &two}, 2},
        {"array_length_2d", {&a_, &three}, 0},
        {"array_length_2d", {&a_, &minusOne}, 0},
        {"array_length_2d", {&real, &zero}, 0},
        {"array_height_2d", {&a_}, 3},
        {"array_height_2d", {&a_, &zero}, 0},  // two arguments
        {"array_height_2d", {&real}, 0},
        {"array_height_2d", {&empty}, 0},
    };
    for (const Case& c : cases) {
        RValue r = CallOn(c.name, c.args);
        // The kind is checked too, because wrong arguments must still produce a real 0 and not an
        // undefined result.
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL)) << c.name;
        EXPECT_EQ(r.val, c.expected) << c.name << " with " << c.args.size() << " arguments";
    }
    empty.Free();
}

TEST_F(ArrayBuiltins, GetReadsAndReportsOutOfRange) {
    a_ = Array({5, 6, 7});
    RValue i = Real(1);
    RValue r = CallOn("array_get", {&a_, &i});
    EXPECT_EQ(r.val, 6);
    // The access error is global and survives between calls, so it is reset before the read that
    // is meant to set it.
    ArrayAccessError = {};
    i = Real(9);
    // Index 9 lies past the three elements: the result is a real 0, and the failure shows only in
    // ArrayAccessError.
    r = CallOn("array_get", {&a_, &i});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(r.val, 0);
    EXPECT_TRUE(ArrayAccessError.outOfRange);
    // Not an array: the guard leaves the result undefined and says nothing.
    RValue s = Str("abc");
    r = CallOn("array_get", {&s, &i});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    EXPECT_TRUE(Errors().empty());
    s.Free();
}

TEST_F(ArrayBuiltins, SetWritesIntoTheCallersArray) {
    a_ = Array({5, 6, 7});
    // With two holders the record's count is 2. The store must still write into the record in
    // place: a copy made for one holder would change the pointer checked below or leave shared
    // with the old elements.
    RValue shared = a_;  // a second holder of the same record
    RefCountedArray* record = a_.pArray;
    RValue i = Real(4), v = Real(9);
    RValue r = CallOn("array_set", {&a_, &i, &v});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    EXPECT_EQ(a_.pArray, record);
    // Index 4 is two past the last element, so the row grows to five and the skipped index 3 is
    // filled with 0.
    EXPECT_EQ(Elements(a_), (std::vector<double>{5, 6, 7, 0, 9}));
    EXPECT_EQ(Elements(shared), Elements(a_));
    EXPECT_EQ(record->refCount, 2);
    shared.Free();
    // Only exactly three arguments store.
    RValue w = Real(1);
    RValue x = Real(2);
    // Calls with four and with two arguments must leave the array as it was; a store from the
    // four-argument form could show no change here, since i and v are the values already written.
    CallOn("array_set", {&a_, &i, &v, &w});
    CallOn("array_set", {&a_, &x});
    EXPECT_EQ(Elements(a_), (std::vector<double>{5, 6, 7, 0, 9}));
}

TEST_F(ArrayBuiltins, PreAndPostResults) {
    a_ = Array({5, 6, 7});
    RValue i = Real(2), v = Real(9);
    RValue post = CallOn("array_set_post", {&a_, &i, &v});
    // The post form returns the element as it was before the store, 7, while the pre form below
    // returns the newly stored value, 11.
    EXPECT_EQ(post.val, 7);
    EXPECT_EQ(Elements(a_), (std::vector<double>{5, 6, 9}));
    RValue w = Real(11);
    RValue pre = CallOn("array_set_pre", {&a_, &i, &w});
    EXPECT_EQ(pre.val, 11);
    EXPECT_EQ(Elements(a_), (std::vector<double>{5, 6, 11}));

    RValue row = Real(1), column = Real(0);
    // Row 1 does not exist yet, so this store also creates it. The post call then sees the 9
    // written here, and the 2D read sees the 11 that replaced it.
    RValue pre2 = CallOn("array_set_2D_pre", {&a_, &row, &column, &v});
    EXPECT_EQ(pre2.val, 9);
    RValue post2 = CallOn("array_set_2D_post", {&a_, &row, &column, &w});
    EXPECT_EQ(post2.val, 9);
    RValue get2 = CallOn("array_get_2D", {&a_, &row, &column});
    EXPECT_EQ(get2.val, 11);
    EXPECT_EQ(Elements(a_, 1), (std::vector<double>{11}));
    CallOn("array_set_2D", {&a_, &row, &column, &v});
    EXPECT_EQ(Elements(a_, 1), (std::vector<double>{9}));
}

// The record is held by the test's value; reading through the borrowed
// argument block must not leave the dead block as the record's owner.
TEST_F(ArrayBuiltins, ReadsLeaveNoOwnerBehind) {
    a_ = Array({5, 6, 7});
    // The owner is set to null by hand so that the later checks start from a known state. If a
    // call put its argument block there and left it, the pointer would outlast the block.
    a_.pArray->owner = nullptr;
    RValue i = Real(0), v = Real(1);
    CallOn("array_get", {&a_, &i});
    EXPECT_EQ(a_.pArray->owner, nullptr);
    // The post form reads the old element before it writes, so it takes the same path through the
    // borrowed argument and must also leave the owner null.
    CallOn("array_set_post", {&a_, &i, &v});
    EXPECT_EQ(a_.pArray->owner, nullptr);
    RValue j = Real(0);
    CallOn("array_get_2D", {&a_, &i, &j});
    EXPECT_EQ(a_.pArray->owner, nullptr);
}

// On a non-array the read reports and nothing is stored: the caller's string
// is neither released nor replaced by an array nobody holds.
TEST_F(ArrayBuiltins, SetPostOnAStringStoresNothing) {
    RValue s = Str("text");
    RefCountedString* record = s.pString;
    // Kept to prove that the failed call neither takes nor drops a reference on the string.
    const int32_t refs = record->refCount;
    RValue i = Real(0), v = Real(9);
    RValue r = CallOn("array_set_post", {&s, &i, &v});
    // One report is expected for the whole call: the read complains and the skipped store adds
    // nothing.
    EXPECT_EQ(Errors(), std::vector<std::string>{"trying to index a variable which is not an array"});
    r.Free();
    EXPECT_EQ(s.Kind(), static_cast<uint32_t>(KIND_STRING));
    EXPECT_EQ(s.pString, record);
    EXPECT_EQ(record->refCount, refs);
    EXPECT_EQ(TextOf(s), "text");
    s.Free();
}

// i * 32000 + j is computed in 64 bits: 134218 * 32000 wraps to 8704 in 32
// bits, but it is an out-of-range access, never element 8704.
TEST_F(ArrayBuiltins, TwoDimensionalIndexDoesNotWrap) {
    RValue marker = Real(42);
    // Marks the element that a wrapped index would hit: 134218 * 32000 = 4294976000, and less 2^32
    // that is 8704. The read must not return 42 and the stores must not replace it with 7.
    ZZArraySet(&a_, &marker, 8704);
    RValue i = Real(134218), j = Real(0), v = Real(7);
    ArrayAccessError = {};
    RValue r = CallOn("array_get_2D", {&a_, &i, &j});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(r.val, 0);
    EXPECT_TRUE(ArrayAccessError.outOfRange);
    // The error keeps the row and column as they were passed, not a position worked out from a
    // wrapped index.
    EXPECT_EQ(ArrayAccessError.row, 134218);
    EXPECT_EQ(ArrayAccessError.column, 0);

    for (const char* name : {"array_set_2D", "array_set_2D_pre", "array_set_2D_post"}) {
        ArrayAccessError = {};
        RValue out = CallOn(name, {&a_, &i, &j, &v});
        out.Free();
        EXPECT_TRUE(ArrayAccessError.outOfRange) << name;
        // One row shows that the failed store did not grow the array either.
        EXPECT_EQ(a_.pArray->rowCount, 1) << name;
        EXPECT_EQ(a_.pArray->rows[0].values[8704].val, 42) << name;
    }
    // Just inside int32 the index means what the combined form says.
    RValue iIn = Real(67108), jIn = Real(0);
    // 67108 * 32000 = 2147456000, which is 27647 below the int32 maximum. The product fits, but
    // the row is still missing, so the access is reported with the row split back out of the
    // index.
    ArrayAccessError = {};
    CallOn("array_get_2D", {&a_, &iIn, &jIn});
    EXPECT_TRUE(ArrayAccessError.outOfRange);
    EXPECT_EQ(ArrayAccessError.row, 67108);
}

// ------------------------------------------------------------ random numbers

class RandomBuiltins : public FunctionTest {};

// The Part's integer core over raw outputs: two per integer, low word first,
// bit 63 cleared.
uint64_t RawR() {
    // The two draws are separate statements because C++ leaves the order of two calls inside one
    // expression open, and swapping them would exchange the halves.
    const uint64_t lo = Random_Next();
    const uint64_t hi = Random_Next();
    return ((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull;
}

TEST_F(RandomBuiltins, FormulasOverRawOutputs) {
    for (int32_t seed : {0, 7, -5, 123456789}) {
        for (double x : {1.0, 10.0, -4.0, 0.0}) {
            // The pattern for each check below: seed, call the built-in, seed again, then rebuild
            // the result from raw outputs. Without the second seeding the formula would work on
            // later outputs than the built-in did.
            CallReal("random_set_seed", {Real(seed)});
            const double got = CallReal("random", {Real(x)});
            Random_SetSeed(seed);
            // One raw output divided by 2^32 lies in [0, 1), so x = 10 stays below 10 and x = -4
            // gives values above -4 up to 0.
            EXPECT_EQ(got, x * (Random_Next() / 4294967296.0)) << seed << " " << x;

            CallReal("random_set_seed", {Real(seed)});
            const double range = CallReal("random_range", {Real(x), Real(2.5)});
            Random_SetSeed(seed);
            // The bounds may come in either order; with x = 10 the range runs from 2.5 to 10.
            const double lo = std::min(x, 2.5), hi = std::max(x, 2.5);
            EXPECT_EQ(range, lo + (hi - lo) * (Random_Next() / 4294967296.0));
        }
        for (int64_t n : {0ll, 1ll, 3ll, 100ll, -3ll, -100ll, 1ll << 40}) {
            CallReal("random_set_seed", {Real(seed)});
            const double got = CallReal("irandom", {Real(static_cast<double>(n))});
            Random_SetSeed(seed);
            // The bound is widened by one away from zero so that n itself can come up. For n = 3
            // the remainder is taken by 4 and gives 0 to 3; for n = -3, m is -4 and s is -1, which
            // gives -3 to 0.
            const int64_t m = n >= 0 ? n + 1 : n - 1;
            const int64_t s = m >= 0 ? 1 : -1;
            EXPECT_EQ(got, static_cast<double>(static_cast<int64_t>(RawR() % static_cast<uint64_t>(s * m)) * s)) << n;
        }
        for (auto [a, b] : {std::pair<int64_t, int64_t>{5, 5}, {7, 3}, {-10, 10}, {3, 1000000}}) {
            CallReal("random_set_seed", {Real(seed)});
            const double got = CallReal("irandom_range", {Real(static_cast<double>(a)), Real(static_cast<double>(b))});
            Random_SetSeed(seed);
            const int64_t lo = std::min(a, b), hi = std::max(a, b);
            // Both ends are included: for 7 and 3 the count is 7 - 3 + 1 = 5, and the result is 3
            // plus a remainder from 0 to 4.
            EXPECT_EQ(got, static_cast<double>(lo + static_cast<int64_t>(RawR() % static_cast<uint64_t>(hi - lo + 1))));
        }
        for (int k : {1, 2, 3, 7}) {
            std::vector<RValue> values;
            for (int i = 0; i < k; ++i) values.push_back(Real(100 + i));
            CallReal("random_set_seed", {Real(seed)});
            const double got = CallReal("choose", values);
            Random_SetSeed(seed);
            // choose spends a single raw output, unlike the integer built-ins, which use two. The
            // arguments are 100 + i, so the result shows which position was picked.
            EXPECT_EQ(got, 100 + static_cast<double>(Random_Next() % static_cast<uint32_t>(k))) << k;
        }
        CallReal("random_set_seed", {Real(seed)});
        const int64_t direct = Math_IRandom64(-1000);
        Random_SetSeed(seed);
        // Math_IRandom64 leaves its bound out: -1000 gives 0 down to -999. The widening by one
        // belongs to irandom.
        EXPECT_EQ(direct, -static_cast<int64_t>(RawR() % 1000));
        EXPECT_EQ(CallReal("random_get_seed", {}), static_cast<double>(static_cast<uint32_t>(seed)));
    }
}

TEST_F(RandomBuiltins, EdgeCases) {
    // The results are random, so the range checks are repeated; the cases with a single possible
    // value must hold in each round.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(CallReal("irandom", {Real(0)}), 0);
        EXPECT_EQ(CallReal("irandom_range", {Real(5), Real(5)}), 5);
        const double r = CallReal("irandom_range", {Real(7), Real(3)});
        EXPECT_TRUE(r >= 3 && r <= 7 && r == std::floor(r)) << r;
        const double n = CallReal("irandom", {Real(-3)});
        EXPECT_TRUE(n >= -3 && n <= 0) << n;
    }
    EXPECT_EQ(CallReal("random", {Real(0)}), 0);
    EXPECT_EQ(CallReal("random_range", {Real(2), Real(2)}), 2);
    // With no arguments there is nothing to pick, and the result is 0 without a division by the
    // zero count.
    EXPECT_EQ(CallReal("choose", {}), 0);
    RValue s = Call("choose", {Str("only")});
    EXPECT_EQ(TextOf(s), "only");
    s.Free();
    // The same seed gives the same sequence.
    std::vector<double> first, second;
    // The calls mix built-ins that draw one output with one that draws two, so the sequences match
    // only if the whole generator state is restored by the seed.
    for (auto* out : {&first, &second}) {
        CallReal("random_set_seed", {Real(99)});
        for (int i = 0; i < 5; ++i) {
            out->push_back(CallReal("random", {Real(1)}));
            out->push_back(CallReal("irandom", {Real(50)}));
            out->push_back(CallReal("choose", {Real(1), Real(2), Real(3)}));
        }
    }
    EXPECT_EQ(first, second);
}

// The counts are unsigned 64-bit: the extremes stay in range and never divide
// by zero (a SIGFPE would end the test program).
TEST_F(RandomBuiltins, ExtremesStayInRange) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < 100; ++i) {
        // The extremes are passed as Int64 because a double can't hold 2^63 - 1. Adding one to it
        // overflows int64, while as an unsigned count 2^63 is fine.
        RValue r = Call("irandom", {Int64(kMax)});
        EXPECT_GE(r.val, 0.0);
        r = Call("irandom", {Int64(kMin)});
        EXPECT_LE(r.val, 0.0);
        // This range has 2^64 values, a count that wraps to 0 in 64 bits, so it can't be used as a
        // divisor.
        r = Call("irandom_range", {Int64(kMin), Int64(kMax)});
        EXPECT_TRUE(r.val >= -9223372036854775808.0 && r.val <= 9223372036854775807.0);
        r = Call("irandom_range", {Int64(kMax), Int64(kMax)});
        // The result is a real, and both it and this literal round to 2^63.
        EXPECT_EQ(r.val, 9223372036854775807.0);
        r = Call("irandom_range", {Int64(kMin), Int64(kMin)});
        EXPECT_EQ(r.val, -9223372036854775808.0);

        const int64_t n = Math_IRandom64(kMin);
        EXPECT_LE(n, 0);
        EXPECT_GE(Math_IRandom64(kMax), 0);
        EXPECT_EQ(Math_IRandom64(0), 0);
        const int64_t m = Math_IRandom(INT32_MIN);
        // The lower limit, INT32_MIN - 1, does not fit in 32 bits, so the result is kept and
        // compared as int64.
        EXPECT_TRUE(m <= 0 && m >= static_cast<int64_t>(INT32_MIN) - 1) << m;
        const int32_t w = Math_IRandomRange(INT32_MIN, INT32_MAX);
        (void)w;  // any int32 is in range; the call must not trap
        EXPECT_EQ(Math_IRandomRange(INT32_MAX, INT32_MAX), INT32_MAX);
        EXPECT_EQ(Math_IRandomRange(INT32_MIN, INT32_MIN), INT32_MIN);
        const int32_t v = Math_IRandomRange(INT32_MAX, INT32_MAX - 2);
        // The bounds are given in reverse. Just the lower one needs a check, because an int32
        // can't exceed INT32_MAX.
        EXPECT_GE(v, INT32_MAX - 2);
    }
    // The whole range takes r unreduced.
    Random_SetSeed(3);
    const uint64_t r = RawR();
    Random_SetSeed(3);
    // A count of 0 stands for the full range and returns the raw value as drawn.
    EXPECT_EQ(Math_IRandomBelow(0), r);
    Random_SetSeed(3);
    RValue whole = Call("irandom_range", {Int64(kMin), Int64(kMax)});
    // The sum is done in unsigned arithmetic, where wrapping is defined, and then read as signed.
    // Bit 63 of r is clear, so the outcome runs from kMin for r = 0 up to -1 for r = 2^63 - 1.
    EXPECT_EQ(whole.val, static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(kMin) + r)));
}

TEST_F(RandomBuiltins, SeedReadsBackUnsigned) {
    CallReal("random_set_seed", {Real(-5)});
    // The seed is stored as 32 bits and reported unsigned: 2^32 - 5 = 4294967291.
    EXPECT_EQ(CallReal("random_get_seed", {}), 4294967291.0);
    CallReal("random_set_seed", {Real(17)});
    EXPECT_EQ(CallReal("random_get_seed", {}), 17.0);
    EXPECT_EQ(CallReal("random_use_old_version", {Real(1)}), 0.0);
    EXPECT_EQ(CallReal("random_use_old_version", {Real(0)}), 0.0);
}

// FakeClock takes no arguments, so the test sets the time by writing this variable before it calls
// randomize.
uint64_t g_fakeNow = 0;
uint64_t FakeClock() { return g_fakeNow; }

TEST_F(RandomBuiltins, RandomizeUnderAReplacedClock) {
    Timing_Init();
    Timing_SetClock(FakeClock);
    const uint64_t times[] = {0, 1, 65535, 0x123456789ull, 0xFFFFFFFFull, 0x00ABCDEF12345678ull, 987654321012ull};
    std::vector<std::string> cases;
    // The expected seeds are worked out from the fake time plus the start reading, so Timing_Init
    // has to run before these lines are built.
    for (uint64_t t : times) cases.push_back(std::to_string(t + Timing_StartReading()));
    const std::vector<std::string> seeds = Oracle("seed", cases);
    ASSERT_EQ(seeds.size(), std::size(times));
    for (size_t i = 0; i < std::size(times); ++i) {
        g_fakeNow = times[i];
        const double seed = CallReal("randomize", {});
        EXPECT_EQ(seed, std::stod(seeds[i])) << times[i];
        // The seed returned by randomize is the signed one, which must match Random_GetSeed, while
        // random_get_seed shows the same 32 bits as unsigned.
        EXPECT_EQ(Random_GetSeed(), static_cast<int32_t>(seed));
        EXPECT_EQ(CallReal("random_get_seed", {}), static_cast<double>(static_cast<uint32_t>(Random_GetSeed())));
    }
    // Takes the fake clock out again so that later tests in the same process do not run on a
    // frozen time.
    Timing_SetClock(nullptr);
}

}  // namespace
