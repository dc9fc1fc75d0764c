// The rules every game script follows when it tests, compares and looks up values, in one place so that no
// script spells them out on its own:
//
// - a value is true when it is above 0.5 (0.5 itself is false);
// - two reals are equal when they differ by no more than the engine's epsilon (Math_Epsilon, 1e-10 unless
//   math_set_epsilon changes it); the ordering tests allow the same epsilon, so 0.2 is not greater than 0.2
//   + 1e-11;
// - a real is truncated toward zero before it indexes a table or an array, or names an instance or object;
// - an undefined value (what a script not built yet, or one that returns nothing, leaves) is false, and so is
//   every value that is not a number (strings, arrays, pointers).
//
// Thread: main thread only, like all game code (Math_Epsilon is a plain global).
#pragma once

#include <cmath>
#include <cstdint>

#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"

namespace nebula {

inline bool IsTrue(double v) { return v > 0.5; }

// The numeric kinds (real, bool, int32, int64) and the number they hold; 0 for every other kind.
inline bool IsNumber(const RValue& v) {
    const uint32_t k = v.Kind();
    return k == KIND_REAL || k == KIND_BOOL || k == KIND_INT32 || k == KIND_INT64;
}
inline double NumberOf(const RValue& v) {
    switch (v.Kind()) {
        case KIND_REAL:
        case KIND_BOOL:
            return v.val;
        case KIND_INT32:
            return v.v32;
        case KIND_INT64:
            return static_cast<double>(v.v64);
        default:
            return 0.0;
    }
}
inline bool IsTrue(const RValue& v) { return IsNumber(v) && IsTrue(NumberOf(v)); }

inline bool Equal(double a, double b) { return std::fabs(a - b) <= Math_Epsilon; }
inline bool Greater(double a, double b) { return a - b > Math_Epsilon; }
inline bool Less(double a, double b) { return b - a > Math_Epsilon; }
inline bool GreaterOrEqual(double a, double b) { return !Less(a, b); }
inline bool LessOrEqual(double a, double b) { return !Greater(a, b); }
// The engine's value equality: the same kind, reals within the epsilon, strings by their bytes.
inline bool Equal(const RValue& a, const RValue& b) { return RValue::Equals(a, b); }

// v truncated toward zero, for table and array look-ups. NaN and values outside int32 give -1, which no table
// holds, so such a look-up fails as an out-of-range one does.
inline int32_t Index(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return -1;
    return static_cast<int32_t>(v);
}
// An instance target (object index, instance id, or all, noone, self, other) from a real, truncated toward
// zero; NaN and values outside int32 name no instance (noone).
inline int32_t Target(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return TARGET_NOONE;
    return static_cast<int32_t>(v);
}
// The combined index of element [row, column] of a two-dimensional array.
inline int32_t Index2(double row, double column) { return Index(row) * ARRAY_ROW_STRIDE + Index(column); }

}  // namespace nebula
