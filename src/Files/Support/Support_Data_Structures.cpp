#include "Files/Support/Support_Data_Structures.h"

#include <cmath>
#include <cstring>

double g_DsEpsilon = 1e-8;

void SetDsEpsilon(double x) { g_DsEpsilon = std::fabs(x); }

namespace {

// Truncation toward zero; out-of-range and NaN give the type's minimum, as the
// hardware conversion does.
inline int64_t TruncToInt64(double d) {
    const double t = std::trunc(d);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(t);
}

inline int32_t TruncToInt32(double d) {
    const double t = std::trunc(d);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(t);
}

// A single-precision difference against the epsilon; a NaN difference is 1.
inline int ByDifference(double difference, double epsilon) {
    const float d = static_cast<float>(difference);
    if (epsilon > std::fabs(static_cast<double>(d))) return 0;
    return d < 0 ? -1 : 1;
}

template <typename T>
inline int ByOrder(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

inline bool IsRealLike(uint32_t k) { return k == KIND_REAL || k == KIND_BOOL; }

}  // namespace

int CompareValues(const RValue* a, const RValue* b, double epsilon) {
    const uint32_t ka = a->kind & KIND_MASK;
    const uint32_t kb = b->kind & KIND_MASK;

    if (IsRealLike(ka) && IsRealLike(kb))
        return ByDifference(static_cast<double>(static_cast<float>(a->val)) - static_cast<float>(b->val), epsilon);
    if (ka == KIND_REAL && kb == KIND_INT32)
        return ByDifference(a->val - static_cast<double>(static_cast<float>(b->v32)), epsilon);
    if (ka == KIND_INT32 && kb == KIND_REAL)
        return ByDifference(static_cast<double>(static_cast<float>(a->v32)) - b->val, epsilon);
    if (ka == KIND_REAL && kb == KIND_INT64) return ByOrder(TruncToInt64(a->val), b->v64);
    if (ka == KIND_INT64 && kb == KIND_REAL) return ByOrder(a->v64, TruncToInt64(b->val));
    if (ka == KIND_BOOL && kb == KIND_INT32) return ByOrder(TruncToInt32(a->val), b->v32);
    if (ka == KIND_INT32 && kb == KIND_BOOL) return ByOrder(a->v32, TruncToInt32(b->val));
    if (ka == KIND_BOOL && kb == KIND_INT64) return ByOrder(TruncToInt64(a->val), b->v64);
    if (ka == KIND_INT64 && kb == KIND_BOOL) return ByOrder(a->v64, TruncToInt64(b->val));
    if ((ka == KIND_INT32 || ka == KIND_INT64) && (kb == KIND_INT32 || kb == KIND_INT64)) {
        const int64_t x = ka == KIND_INT32 ? a->v32 : a->v64;
        const int64_t y = kb == KIND_INT32 ? b->v32 : b->v64;
        return ByOrder(x, y);
    }
    if (ka == KIND_STRING && kb == KIND_STRING) {
        if (!a->pString || !b->pString) return 1;
        const char* ta = a->pString->text ? a->pString->text : "";
        const char* tb = b->pString->text ? b->pString->text : "";
        const int c = std::strcmp(ta, tb);  // compares as unsigned bytes
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ka == KIND_PTR && kb == KIND_PTR) {
        const auto pa = reinterpret_cast<uintptr_t>(a->ptr);
        const auto pb = reinterpret_cast<uintptr_t>(b->ptr);
        if (pa == pb) return 0;
        return pa < pb ? 1 : -1;
    }
    if (ka == KIND_UNDEFINED && kb == KIND_UNDEFINED) return 0;
    return ka == KIND_REAL ? -1 : 1;
}
