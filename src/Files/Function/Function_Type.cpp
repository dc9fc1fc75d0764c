// Kind tests, array element built-ins and the random built-ins with their
// plain entries for compiled scripts.
//
// Arguments are borrowed bitwise copies of the caller's values (the call
// bridge copies without counting), so an array argument refers to the
// caller's own record: stores land there, and nothing here may release or
// replace an argument.
#include <cmath>
#include <cstdint>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_MathBuiltins.h"

namespace {

// ---------------------------------------------------------------- kind tests

// The whole kind word, container marks included, must equal the kind.
inline void KindTest(RValue& result, const RValue* args, uint32_t kind) {
    SetReal(result, args[0].kind == kind ? 1.0 : 0.0);
}

// ------------------------------------------------------------------- arrays

// The guard of the array built-ins: the kind word is exactly array and the
// record exists.
inline bool IsArrayValue(const RValue& v) { return v.kind == KIND_ARRAY && v.pArray != nullptr; }

// ZZArrayGet makes the value it reads the owner of an ownerless record. Here
// that value is the argument block, which dies with the call; leaving the
// record pointing at it would let a later value at the same address write in
// place into a shared array.
inline void DropBorrowedOwner(RValue* borrowed) {
    if ((borrowed->kind & KIND_MASK) == KIND_ARRAY && borrowed->pArray && borrowed->pArray->owner == borrowed)
        borrowed->pArray->owner = nullptr;
}

inline void ReadElement(RValue& result, RValue* array, int32_t index) {
    ZZArrayGet(&result, array, index);
    DropBorrowedOwner(array);
}

// Row i, column j as one combined index, computed in 64 bits. A combination
// outside int32 addresses no element: it fills the access-error record as an
// out-of-range access and gives false, never the element it would wrap to.
bool CombinedIndex(const RefCountedArray* array, int32_t i, int32_t j, int32_t* index) {
    const int64_t combined = static_cast<int64_t>(i) * ARRAY_ROW_STRIDE + j;
    if (combined >= INT32_MIN && combined <= INT32_MAX) {
        *index = static_cast<int32_t>(combined);
        return true;
    }
    ArrayAccessError.outOfRange = true;
    ArrayAccessError.row = i;
    ArrayAccessError.column = j;
    ArrayAccessError.rowCount = array ? array->rowCount : 0;
    ArrayAccessError.columnCount = (array && i >= 0 && i < array->rowCount) ? array->rows[i].length : -1;
    return false;
}

// The out-of-range read result: real 0, as ZZArrayGet gives.
inline void OutOfRangeRead(RValue& result) { SetReal(result, 0.0); }

}  // namespace

QUILL_MATH_BUILTIN(F_IsBool) { KindTest(result, args, KIND_BOOL); }
QUILL_MATH_BUILTIN(F_IsReal) { KindTest(result, args, KIND_REAL); }
QUILL_MATH_BUILTIN(F_IsString) { KindTest(result, args, KIND_STRING); }
QUILL_MATH_BUILTIN(F_IsArray) { KindTest(result, args, KIND_ARRAY); }
QUILL_MATH_BUILTIN(F_IsUndefined) { KindTest(result, args, KIND_UNDEFINED); }
QUILL_MATH_BUILTIN(F_IsInt32) { KindTest(result, args, KIND_INT32); }
QUILL_MATH_BUILTIN(F_IsInt64) { KindTest(result, args, KIND_INT64); }
QUILL_MATH_BUILTIN(F_IsPtr) { KindTest(result, args, KIND_PTR); }
QUILL_MATH_BUILTIN(F_IsVec3) { KindTest(result, args, KIND_VEC3); }
QUILL_MATH_BUILTIN(F_IsVec4) { KindTest(result, args, KIND_VEC4); }
QUILL_MATH_BUILTIN(F_IsMatrix) { KindTest(result, args, KIND_MATRIX); }

QUILL_MATH_BUILTIN(F_ArrayLength1D) {
    const RValue& a = args[0];
    SetReal(result, IsArrayValue(a) && a.pArray->rowCount > 0 ? a.pArray->rows[0].length : 0);
}

QUILL_MATH_BUILTIN(F_ArrayLength2D) {
    const RValue& a = args[0];
    const int32_t n = ZZGetInt32(args, 1);
    SetReal(result, IsArrayValue(a) && n >= 0 && n < a.pArray->rowCount ? a.pArray->rows[n].length : 0);
}

QUILL_MATH_BUILTIN(F_ArrayHeight2D) {
    SetReal(result, argc == 1 && IsArrayValue(args[0]) ? args[0].pArray->rowCount : 0);
}

QUILL_MATH_BUILTIN(F_ArrayGet) {
    if (argc < 2 || !IsArrayValue(args[0])) return;
    ReadElement(result, &args[0], ZZGetInt32(args, 1));
}

QUILL_MATH_BUILTIN(F_ArraySet) {
    if (argc != 3 || !IsArrayValue(args[0])) return;
    ZZArraySet(&args[0], &args[2], ZZGetInt32(args, 1));
}

QUILL_MATH_BUILTIN(F_ArraySetPre) {
    if (argc != 3 || !IsArrayValue(args[0])) return;
    ZZArraySet(&args[0], &args[2], ZZGetInt32(args, 1));
    result = args[2];
}

QUILL_MATH_BUILTIN(F_ArraySetPost) {
    if (argc < 3) return;
    const int32_t index = ZZGetInt32(args, 1);
    ReadElement(result, &args[0], index);
    // A store into a non-array would make the borrowed argument a new array
    // that nobody holds and release the caller's value; the read above has
    // reported the non-array, so nothing is stored.
    if (!IsArrayValue(args[0])) return;
    ZZArraySet(&args[0], &args[2], index);
}

QUILL_MATH_BUILTIN(F_ArrayGet2D) {
    if (argc != 3 || !IsArrayValue(args[0])) return;
    int32_t index;
    if (!CombinedIndex(args[0].pArray, ZZGetInt32(args, 1), ZZGetInt32(args, 2), &index)) {
        OutOfRangeRead(result);
        return;
    }
    ReadElement(result, &args[0], index);
}

QUILL_MATH_BUILTIN(F_ArraySet2D) {
    if (argc != 4 || !IsArrayValue(args[0])) return;
    int32_t index;
    if (!CombinedIndex(args[0].pArray, ZZGetInt32(args, 1), ZZGetInt32(args, 2), &index)) return;
    ZZArraySet(&args[0], &args[3], index);
}

QUILL_MATH_BUILTIN(F_ArraySet2DPre) {
    if (argc != 4 || !IsArrayValue(args[0])) return;
    int32_t index;
    if (CombinedIndex(args[0].pArray, ZZGetInt32(args, 1), ZZGetInt32(args, 2), &index))
        ZZArraySet(&args[0], &args[3], index);
    result = args[3];
}

QUILL_MATH_BUILTIN(F_ArraySet2DPost) {
    if (argc != 4 || !IsArrayValue(args[0])) return;
    int32_t index;
    if (!CombinedIndex(args[0].pArray, ZZGetInt32(args, 1), ZZGetInt32(args, 2), &index)) {
        OutOfRangeRead(result);
        return;
    }
    ReadElement(result, &args[0], index);
    ZZArraySet(&args[0], &args[3], index);
}

// ------------------------------------------------------------ random numbers

uint64_t Math_IRandomBelow(uint64_t span) {
    const uint64_t lo = Random_Next();
    const uint64_t hi = Random_Next();
    const uint64_t r = ((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull;
    return span == 0 ? r : r % span;
}

int64_t Math_IRandom64(int64_t n) {
    if (n == 0) return 0;
    // |n| in unsigned arithmetic, so INT64_MIN gives 2^63 rather than itself.
    const uint64_t m = n >= 0 ? static_cast<uint64_t>(n) : 0 - static_cast<uint64_t>(n);
    const uint64_t draw = Math_IRandomBelow(m);  // < 2^63
    return n >= 0 ? static_cast<int64_t>(draw) : -static_cast<int64_t>(draw);
}

namespace {

// 0 .. n inclusive (n >= 0) or n .. 0 (n < 0). The count n + 1 or |n| + 1 is
// unsigned, so neither end of the int64 range overflows it.
int64_t IRandomTo(int64_t n) {
    if (n >= 0) return static_cast<int64_t>(Math_IRandomBelow(static_cast<uint64_t>(n) + 1));
    const uint64_t draw = Math_IRandomBelow((0 - static_cast<uint64_t>(n)) + 1);  // <= |n|
    return static_cast<int64_t>(0 - draw);
}

// lo .. hi inclusive. The count hi - lo + 1 is unsigned; over the whole int64
// range it wraps to 0, which Math_IRandomBelow takes as the full range.
int64_t IRandomBetween(int64_t a, int64_t b) {
    const int64_t lo = a <= b ? a : b;
    const int64_t hi = a <= b ? b : a;
    const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + Math_IRandomBelow(span));
}

double RandomBetween(double a, double b) {
    const double lo = a <= b ? a : b;
    const double hi = a <= b ? b : a;
    return lo + (hi - lo) * Random_Real(1.0);
}

// The index that choose picks among k >= 1 values: the output modulo k, passed
// through a float and floored, capped at k - 1 (the float may round up).
int32_t ChooseIndex(int32_t k) {
    const float f = std::floor(static_cast<float>(Random_Int(k)));
    const int64_t i = static_cast<int64_t>(f);
    return i > k - 1 ? k - 1 : static_cast<int32_t>(i);
}

}  // namespace

double Math_Random(double x) { return x * Random_Real(1.0); }
double Math_RandomRange(double a, double b) { return RandomBetween(a, b); }
int64_t Math_IRandom(int32_t n) { return IRandomTo(n); }
int32_t Math_IRandomRange(int32_t a, int32_t b) { return static_cast<int32_t>(IRandomBetween(a, b)); }

RValue* Math_Choose(RValue* result, int32_t count, RValue** args) {
    if (count < 1) {
        SetReal(*result, 0.0);
        return result;
    }
    *result = *args[ChooseIndex(count)];
    return result;
}

QUILL_MATH_BUILTIN(F_Random) { SetReal(result, Math_Random(ZZGetReal(args, 0))); }

QUILL_MATH_BUILTIN(F_RandomRange) { SetReal(result, RandomBetween(ZZGetReal(args, 0), ZZGetReal(args, 1))); }

QUILL_MATH_BUILTIN(F_IRandom) { SetReal(result, static_cast<double>(IRandomTo(ZZGetInt64(args, 0)))); }

QUILL_MATH_BUILTIN(F_IRandomRange) {
    SetReal(result, static_cast<double>(IRandomBetween(ZZGetInt64(args, 0), ZZGetInt64(args, 1))));
}

QUILL_MATH_BUILTIN(F_RandomUseOldVersion) {
    Random_UseOldVersion(ZZGetInt32(args, 0) > 0);
    SetReal(result, 0.0);
}

QUILL_MATH_BUILTIN(F_RandomSetSeed) {
    Random_SetSeed(ZZGetInt32(args, 0));
    SetReal(result, 0.0);
}

QUILL_MATH_BUILTIN(F_RandomGetSeed) { SetReal(result, static_cast<uint32_t>(Random_GetSeed())); }

QUILL_MATH_BUILTIN(F_Randomize) {
    // Elapsed microseconds plus the counter reading of the clock's start,
    // folded to 32 bits.
    const uint64_t t = Timing_Time() + Timing_StartReading();
    const uint32_t low = static_cast<uint32_t>(t);
    const uint32_t high = static_cast<uint32_t>(t >> 32);
    const uint32_t seed = (high + low) ^ static_cast<uint32_t>((t >> 16) & 0xFFFF) ^ (low << 16);
    Random_SetSeed(static_cast<int32_t>(seed));
    SetReal(result, static_cast<int32_t>(seed));
}

QUILL_MATH_BUILTIN(F_Choose) {
    if (argc < 1) {
        SetReal(result, 0.0);
        return;
    }
    result = args[ChooseIndex(argc)];
}
