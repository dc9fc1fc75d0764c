// The maths built-ins, their plain entries for compiled scripts, the maths
// epsilon, and the module's one registration table.
//
// Precision is part of each built-in's behaviour. The "single" built-ins read
// their arguments as floats and round every step named below to a float; the
// arithmetic of one step is done in double from float operands (exact for a
// product or a difference of two floats), so each step rounds once. Angles use
// the float nearest pi, never the double pi.
#include "Files/Function/Function_Math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_MathBuiltins.h"
#include "Files/Code/Code_Error.h"


namespace {

// The float nearest pi, as a double: 3.1415927410125732.
constexpr double kPi = static_cast<double>(3.1415927f);
// Results of the single trigonometry whose float magnitude is below this are 0.
constexpr float kSnap = 0.00001f;
// lengthdir drops a fractional part below this (in magnitude).
constexpr float kLengthdirSnap = 0.0001f;

inline float F(double d) { return static_cast<float>(d); }

// Step 4 of the single trigonometry: 0 below the snap, else the float widened.
inline double Snap(float r) { return std::fabs(r) < kSnap ? 0.0 : static_cast<double>(r); }

inline float DegToRadF(float degrees) { return F(degrees * kPi / 180.0); }
inline float RadToDegF(float radians) { return F(radians * 180.0 / kPi); }

// Differences are taken in double from the float operands, then rounded.
inline float Diff(float a, float b) { return F(static_cast<double>(b) - a); }

inline float Length2(float dx, float dy) {
    const float s = F(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    return F(std::sqrt(static_cast<double>(s)));
}
inline float Length3(float dx, float dy, float dz) {
    const float s = F(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + static_cast<double>(dz) * dz);
    return F(std::sqrt(static_cast<double>(s)));
}

float PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = Diff(x1, x2);
    const float dy = Diff(y1, y2);
    if (dx == 0.0f) {
        // y grows downwards: straight down the screen is 270.
        if (dy > 0.0f) return 270.0f;
        if (dy < 0.0f) return 90.0f;
        return 0.0f;
    }
    const float a = RadToDegF(F(std::atan2(static_cast<double>(dy), static_cast<double>(dx))));
    if (a <= 0.0f) return -a;
    // A tiny positive a (a vector a hair below the +x axis) leaves 360 - a
    // rounding up to 360 in float; the result lies in [0, 360), so that is 0.
    const float r = F(360.0 - a);
    return r >= 360.0f ? 0.0f : r;
}

// Removes a small excess above an integer (in magnitude): the fractional part
// of v, if below the lengthdir snap, goes.
inline float SnapLengthdir(float v) {
    float whole;
    const float fraction = std::modf(v, &whole);
    return std::fabs(fraction) < kLengthdirSnap ? whole : v;
}

float LengthdirX(float length, float direction) {
    const float r = DegToRadF(direction);
    const float c = F(std::cos(static_cast<double>(r)));
    return SnapLengthdir(F(static_cast<double>(c) * length));
}

float LengthdirY(float length, float direction) {
    const float r = DegToRadF(direction);
    const float s = F(std::sin(static_cast<double>(r)));
    return SnapLengthdir(F(-(static_cast<double>(s) * length)));
}

// ------------------------------------------------------------ single trigonometry

using MathFn = double (*)(double);

// Steps 1-4 on a radian argument already read as a float.
inline double SingleOf(MathFn fn, float x) { return Snap(F(fn(static_cast<double>(x)))); }

void SingleTrig(RValue& result, const RValue* args, MathFn fn) { SetReal(result, SingleOf(fn, ZZGetFloat(args, 0))); }

void DegreeTrig(RValue& result, const RValue* args, MathFn fn) {
    SetReal(result, SingleOf(fn, DegToRadF(ZZGetFloat(args, 0))));
}

double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }

// arcsin and arccos accept -1 <= x <= 1 only (NaN cannot reach here: the
// getter reads it as 0). degrees: the result converted as the degree forms do.
void InverseTrig(RValue& result, const RValue* args, MathFn fn, const char* error, bool degrees) {
    const float x = ZZGetFloat(args, 0);
    if (!(x >= -1.0f && x <= 1.0f)) {
        Error_ReportNonFatal(error);
        SetReal(result, 0.0);
        return;
    }
    const float r = F(fn(static_cast<double>(x)));
    SetReal(result, Snap(degrees ? RadToDegF(r) : r));
}

// ---------------------------------------------------------------- min and max

// The argument with the extreme numeric value, the earliest on ties. Get(i)
// gives argument i; its numeric value is read by the real getter, which names
// position i in a wrong-kind error.
template <bool kMax, typename Get>
void Extreme(RValue& result, int32_t count, Get get) {
    if (count <= 0) {
        SetReal(result, 0.0);
        return;
    }
    int32_t best = 0;
    double bestValue = ZZGetRealOf(get(0), 0);
    for (int32_t i = 1; i < count; ++i) {
        const double v = ZZGetRealOf(get(i), i);
        if (kMax ? v > bestValue : v < bestValue) {
            best = i;
            bestValue = v;
        }
    }
    result = *get(best);
}

// Ascending, NaN last: a total order even when a string reads as NaN.
inline bool RealBefore(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

}  // namespace

// ---------------------------------------------------------------- plain entries

double Math_Abs(double x) { return std::fabs(x); }
double Math_Sign(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

double Math_Cos(double radians) {
    const double c = std::cos(radians);
    return std::fabs(c) < static_cast<double>(kSnap) ? 0.0 : c;
}

double Math_DegToRad(double degrees) { return degrees * kPi / 180.0; }
float Math_PointDirection(float x1, float y1, float x2, float y2) { return PointDirection(x1, y1, x2, y2); }
float Math_LengthdirX(float length, float direction) { return LengthdirX(length, direction); }
float Math_LengthdirY(float length, float direction) { return LengthdirY(length, direction); }

RValue* Math_Min(RValue* result, int32_t count, RValue** args) {
    Extreme<false>(*result, count, [args](int32_t i) { return args[i]; });
    return result;
}

RValue* Math_Max(RValue* result, int32_t count, RValue** args) {
    Extreme<true>(*result, count, [args](int32_t i) { return args[i]; });
    return result;
}

// ------------------------------------------------------------------ built-ins

QUILL_MATH_BUILTIN(F_Abs) { SetReal(result, Math_Abs(ZZGetReal(args, 0))); }

QUILL_MATH_BUILTIN(F_Round) {
    // Ties to even, as the hardware conversion rounds; outside int32 it gives
    // INT32_MIN. The range is checked here because a C++ conversion of an
    // out-of-range double is undefined.
    const double r = std::nearbyint(ZZGetReal(args, 0));
    SetReal(result, r >= -2147483648.0 && r <= 2147483647.0 ? r : -2147483648.0);
}

QUILL_MATH_BUILTIN(F_Floor) { SetReal(result, std::floor(ZZGetReal(args, 0))); }
QUILL_MATH_BUILTIN(F_Ceil) { SetReal(result, std::ceil(ZZGetReal(args, 0))); }
QUILL_MATH_BUILTIN(F_Sign) { SetReal(result, Math_Sign(ZZGetReal(args, 0))); }

QUILL_MATH_BUILTIN(F_Frac) {
    double whole;
    SetReal(result, std::modf(ZZGetReal(args, 0), &whole));
}

QUILL_MATH_BUILTIN(F_Sqrt) {
    const double x = ZZGetReal(args, 0);
    if (x < 0.0) {
        Error_ReportNonFatal("Cannot apply sqrt to negative number.");
        SetReal(result, 0.0);
        return;
    }
    SetReal(result, std::sqrt(x));
}

QUILL_MATH_BUILTIN(F_Sqr) {
    const double x = ZZGetReal(args, 0);
    SetReal(result, x * x);
}

QUILL_MATH_BUILTIN(F_Exp) { SetReal(result, std::exp(ZZGetReal(args, 0))); }
QUILL_MATH_BUILTIN(F_Ln) { SetReal(result, std::log(ZZGetReal(args, 0))); }
QUILL_MATH_BUILTIN(F_Log2) { SetReal(result, std::log(ZZGetReal(args, 0)) / std::log(2.0)); }
QUILL_MATH_BUILTIN(F_Log10) { SetReal(result, std::log10(ZZGetReal(args, 0))); }

QUILL_MATH_BUILTIN(F_Sin) { SingleTrig(result, args, Sin); }
QUILL_MATH_BUILTIN(F_Cos) { SingleTrig(result, args, Cos); }
QUILL_MATH_BUILTIN(F_Tan) { SingleTrig(result, args, Tan); }
QUILL_MATH_BUILTIN(F_ArcSin) { InverseTrig(result, args, Asin, "Error in function arcsin().", false); }
QUILL_MATH_BUILTIN(F_ArcCos) { InverseTrig(result, args, Acos, "Error in function arccos().", false); }
QUILL_MATH_BUILTIN(F_ArcTan) { SingleTrig(result, args, Atan); }

QUILL_MATH_BUILTIN(F_ArcTan2) {
    const float y = ZZGetFloat(args, 0);
    const float x = ZZGetFloat(args, 1);
    SetReal(result, Snap(F(std::atan2(static_cast<double>(y), static_cast<double>(x)))));
}

QUILL_MATH_BUILTIN(F_DSin) { DegreeTrig(result, args, Sin); }
QUILL_MATH_BUILTIN(F_DCos) { DegreeTrig(result, args, Cos); }
QUILL_MATH_BUILTIN(F_DTan) { DegreeTrig(result, args, Tan); }
QUILL_MATH_BUILTIN(F_DArcSin) { InverseTrig(result, args, Asin, "Error in function arcsin().", true); }
QUILL_MATH_BUILTIN(F_DArcCos) { InverseTrig(result, args, Acos, "Error in function arccos().", true); }

QUILL_MATH_BUILTIN(F_DArcTan) {
    const float r = F(std::atan(static_cast<double>(ZZGetFloat(args, 0))));
    SetReal(result, Snap(RadToDegF(r)));
}

QUILL_MATH_BUILTIN(F_DArcTan2) {
    const float y = ZZGetFloat(args, 0);
    const float x = ZZGetFloat(args, 1);
    const float r = F(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    SetReal(result, Snap(RadToDegF(r)));
}

QUILL_MATH_BUILTIN(F_DegToRad) { SetReal(result, Math_DegToRad(ZZGetReal(args, 0))); }
QUILL_MATH_BUILTIN(F_RadToDeg) { SetReal(result, ZZGetReal(args, 0) * 180.0 / kPi); }
QUILL_MATH_BUILTIN(F_Power) { SetReal(result, std::pow(ZZGetReal(args, 0), ZZGetReal(args, 1))); }

QUILL_MATH_BUILTIN(F_LogN) {
    const double n = ZZGetReal(args, 0);
    const double x = ZZGetReal(args, 1);
    SetReal(result, std::log(x) / std::log(n));
}

QUILL_MATH_BUILTIN(F_Min) {
    Extreme<false>(result, argc, [args](int32_t i) { return &args[i]; });
}
QUILL_MATH_BUILTIN(F_Max) {
    Extreme<true>(result, argc, [args](int32_t i) { return &args[i]; });
}
QUILL_MATH_BUILTIN(F_Min3) {
    Extreme<false>(result, argc < 3 ? argc : 3, [args](int32_t i) { return &args[i]; });
}
QUILL_MATH_BUILTIN(F_Max3) {
    Extreme<true>(result, argc < 3 ? argc : 3, [args](int32_t i) { return &args[i]; });
}

QUILL_MATH_BUILTIN(F_Mean) {
    if (argc <= 0) {
        SetReal(result, 0.0);
        return;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < argc; ++i) sum += ZZGetReal(args, i);
    SetReal(result, sum / argc);
}

QUILL_MATH_BUILTIN(F_Median) {
    if (argc <= 0) {
        SetReal(result, 0.0);
        return;
    }
    // The scratch copy is the only allocation, and only past a small count.
    constexpr int32_t kLocal = 32;
    double local[kLocal];
    double* values = argc <= kLocal ? local : new double[static_cast<size_t>(argc)];
    for (int32_t i = 0; i < argc; ++i) values[i] = ZZGetReal(args, i);
    double* middle = values + argc / 2;
    std::nth_element(values, middle, values + argc, RealBefore);
    SetReal(result, *middle);
    if (values != local) delete[] values;
}

QUILL_MATH_BUILTIN(F_Clamp) {
    const double x = ZZGetReal(args, 0);
    const double lo = ZZGetReal(args, 1);
    const double hi = ZZGetReal(args, 2);
    const double m = lo > x ? lo : x;
    SetReal(result, m > hi ? hi : m);
}

QUILL_MATH_BUILTIN(F_Lerp) {
    const double a = ZZGetReal(args, 0);
    const double b = ZZGetReal(args, 1);
    const double t = ZZGetReal(args, 2);
    SetReal(result, a + t * (b - a));
}

QUILL_MATH_BUILTIN(F_PointDistance) {
    const float x1 = ZZGetFloat(args, 0), y1 = ZZGetFloat(args, 1);
    const float x2 = ZZGetFloat(args, 2), y2 = ZZGetFloat(args, 3);
    SetReal(result, Length2(Diff(x1, x2), Diff(y1, y2)));
}

QUILL_MATH_BUILTIN(F_PointDistance3D) {
    const float x1 = ZZGetFloat(args, 0), y1 = ZZGetFloat(args, 1), z1 = ZZGetFloat(args, 2);
    const float x2 = ZZGetFloat(args, 3), y2 = ZZGetFloat(args, 4), z2 = ZZGetFloat(args, 5);
    SetReal(result, Length3(Diff(x1, x2), Diff(y1, y2), Diff(z1, z2)));
}

QUILL_MATH_BUILTIN(F_PointDirection) {
    SetReal(result, PointDirection(ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2),
                                   ZZGetFloat(args, 3)));
}

QUILL_MATH_BUILTIN(F_LengthdirX) { SetReal(result, LengthdirX(ZZGetFloat(args, 0), ZZGetFloat(args, 1))); }
QUILL_MATH_BUILTIN(F_LengthdirY) { SetReal(result, LengthdirY(ZZGetFloat(args, 0), ZZGetFloat(args, 1))); }

QUILL_MATH_BUILTIN(F_DotProduct) {
    SetReal(result, ZZGetReal(args, 0) * ZZGetReal(args, 2) + ZZGetReal(args, 1) * ZZGetReal(args, 3));
}

QUILL_MATH_BUILTIN(F_DotProduct3D) {
    SetReal(result, ZZGetReal(args, 0) * ZZGetReal(args, 3) + ZZGetReal(args, 1) * ZZGetReal(args, 4) +
                        ZZGetReal(args, 2) * ZZGetReal(args, 5));
}

// A zero-length vector divides by zero: an infinite or NaN result, no error.
QUILL_MATH_BUILTIN(F_DotProductNormalised) {
    const double x1 = ZZGetFloat(args, 0), y1 = ZZGetFloat(args, 1);
    const double x2 = ZZGetFloat(args, 2), y2 = ZZGetFloat(args, 3);
    const double numerator = x1 * x2 + y1 * y2;
    const double l1 = Length2(F(x1), F(y1));
    const double l2 = Length2(F(x2), F(y2));
    SetReal(result, numerator / (l1 * l2));
}

QUILL_MATH_BUILTIN(F_DotProduct3DNormalised) {
    const double x1 = ZZGetFloat(args, 0), y1 = ZZGetFloat(args, 1), z1 = ZZGetFloat(args, 2);
    const double x2 = ZZGetFloat(args, 3), y2 = ZZGetFloat(args, 4), z2 = ZZGetFloat(args, 5);
    const double numerator = x1 * x2 + y1 * y2 + z1 * z2;
    const double l1 = Length3(F(x1), F(y1), F(z1));
    const double l2 = Length3(F(x2), F(y2), F(z2));
    SetReal(result, numerator / (l1 * l2));
}

// Only 0 <= e < 1 is taken; anything else is ignored silently. The result
// stays undefined.
QUILL_MATH_BUILTIN(F_MathSetEpsilon) {
    const double e = ZZGetReal(args, 0);
    if (e >= 0.0 && e < 1.0) Math_Epsilon = e;
}

QUILL_MATH_BUILTIN(F_MathGetEpsilon) { SetReal(result, Math_Epsilon); }

QUILL_MATH_BUILTIN(F_AngleDifference) {
    const float a = ZZGetFloat(args, 0);
    const float b = ZZGetFloat(args, 1);
    const float d = F(static_cast<double>(a) - b);
    float m = F(std::fmod(static_cast<double>(d), 360.0));
    m = F(std::fmod(static_cast<double>(m) + 540.0, 360.0));
    SetReal(result, static_cast<double>(m) - 180.0);
}

// --------------------------------------------------------------- registration

namespace {

struct MathRecord {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};

// Callable ids are positions in this table: never reorder it.
constexpr MathRecord kMathFunctions[] = {
    {"is_bool", F_IsBool, 1},
    {"is_real", F_IsReal, 1},
    {"is_string", F_IsString, 1},
    {"is_array", F_IsArray, 1},
    {"is_undefined", F_IsUndefined, 1},
    {"is_int32", F_IsInt32, 1},
    {"is_int64", F_IsInt64, 1},
    {"is_ptr", F_IsPtr, 1},
    {"is_vec3", F_IsVec3, 1},
    {"is_vec4", F_IsVec4, 1},
    {"is_matrix", F_IsMatrix, 1},
    {"array_length_1d", F_ArrayLength1D, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"array_get", F_ArrayGet, 2},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    {"array_get_2D", F_ArrayGet2D, 3},
    {"array_set_2D", F_ArraySet2D, 4},
    {"array_set_2D_pre", F_ArraySet2DPre, 4},
    {"array_set_2D_post", F_ArraySet2DPost, 4},
    {"random", F_Random, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_use_old_version", F_RandomUseOldVersion, 1},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"abs", F_Abs, 1},
    {"round", F_Round, 1},
    {"floor", F_Floor, 1},
    {"ceil", F_Ceil, 1},
    {"sign", F_Sign, 1},
    {"frac", F_Frac, 1},
    {"sqrt", F_Sqrt, 1},
    {"sqr", F_Sqr, 1},
    {"exp", F_Exp, 1},
    {"ln", F_Ln, 1},
    {"log2", F_Log2, 1},
    {"log10", F_Log10, 1},
    {"sin", F_Sin, 1},
    {"cos", F_Cos, 1},
    {"tan", F_Tan, 1},
    {"arcsin", F_ArcSin, 1},
    {"arccos", F_ArcCos, 1},
    {"arctan", F_ArcTan, 1},
    {"arctan2", F_ArcTan2, 2},
    {"dsin", F_DSin, 1},
    {"dcos", F_DCos, 1},
    {"dtan", F_DTan, 1},
    {"darcsin", F_DArcSin, 1},
    {"darccos", F_DArcCos, 1},
    {"darctan", F_DArcTan, 1},
    {"darctan2", F_DArcTan2, 2},
    {"degtorad", F_DegToRad, 1},
    {"radtodeg", F_RadToDeg, 1},
    {"power", F_Power, 2},
    {"logn", F_LogN, 2},
    {"min", F_Min, -1},
    {"max", F_Max, -1},
    {"min3", F_Min3, 3},
    {"max3", F_Max3, 3},
    {"mean", F_Mean, -1},
    {"median", F_Median, -1},
    {"choose", F_Choose, -1},
    {"clamp", F_Clamp, 3},
    {"lerp", F_Lerp, 3},
    {"real", F_Real, 1},
    {"string", F_String, 1},
    {"int64", F_Int64, 1},
    {"ptr", F_Ptr, 1},
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"point_distance", F_PointDistance, 4},
    {"point_direction", F_PointDirection, 4},
    {"lengthdir_x", F_LengthdirX, 2},
    {"lengthdir_y", F_LengthdirY, 2},
    {"point_distance_3d", F_PointDistance3D, 6},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_3d", F_DotProduct3D, 6},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
    {"math_get_epsilon", F_MathGetEpsilon, 0},
    {"angle_difference", F_AngleDifference, 2},
};
static_assert(std::size(kMathFunctions) == 108, "the module registers 108 built-ins");

}  // namespace

void InitMathFunctions() {
    for (const MathRecord& r : kMathFunctions) Code_Function_Register(r.name, r.function, r.argCount, 1);
}
