/*
 * Builds the script Math object and the natives behind it. One-argument functions share Unary, max
 * and min share Extreme, and arguments are converted by NumberArgument, which on failure leaves an
 * exception pending; the native then returns without touching result. Random numbers come from one
 * 32-bit state that JS_SeedRandom sets and JS_NextRandom advances, so the same seed repeats the
 * same sequence.
 */
#include "Files/Javascript/Javascript_Math.h"

#include <cmath>
#include <limits>

#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_NumberText.h"
#include "Files/Javascript/Javascript_Object.h"

namespace {

// Shared by every caller of JS_NextRandom, so each draw anywhere moves the sequence on. It is 0
// until seeded.
uint32_t g_randomState = 0;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

void SetReal(RValue& result, double d) {
    result.Free();
    result.val = d;
    result.kind = KIND_REAL;
}

// Argument n as a number; false after the TypeError or with an exception
// pending.
bool NumberArgument(RValue* args, int32_t n, double* out) {
    // The caller must have checked that argument n exists; there is no count to test here.
    RValue number;
    const int code = JS_ToNumber(&number, &args[n]);
    // A pending exception comes first, so that the TypeError below does not replace it.
    if (code == JS_CONVERT_EXCEPTION || JS_Unwinding()) {
        number.Free();
        return false;
    }
    if (code != JS_CONVERT_OK || number.Kind() != KIND_REAL) {
        number.Free();
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    *out = number.val;
    return true;
}

template <double (*Fn)(double)>
void Unary(RValue& result, int32_t argc, RValue* args) {
    // Without an argument the answer is NaN and nothing is converted.
    if (argc < 1 || args == nullptr) {
        SetReal(result, kNaN);
        return;
    }
    double x = 0.0;
    if (NumberArgument(args, 0, &x)) SetReal(result, Fn(x));
}

// Unary needs a single double(double) function as its template argument, while the std names are
// overloaded, so each gets a plain wrapper.
double Abs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Ceil(double x) { return std::ceil(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }

double Round(double x) {
    // NaN, the infinities and results outside int32 all give -2147483648.
    if (!std::isfinite(x)) return -2147483648.0;
    // 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(x);  // the default mode: nearest, ties to even
    // Must come before the cast, which is undefined for a value that int32 cannot hold.
    if (r < -2147483648.0 || r > 2147483647.0) return -2147483648.0;
    return static_cast<double>(static_cast<int32_t>(r));  // -0 becomes +0
}

// A whole number in the int32 range.
bool IsInteger(double y) { return y >= -2147483648.0 && y <= 2147483647.0 && y == std::floor(y); }
// IsInteger runs first because the cast needs a value in the int32 range. The low bit also works
// for negatives: -3 & 1 is 1.
bool IsOddInteger(double y) { return IsInteger(y) && (static_cast<int32_t>(y) & 1) != 0; }

void Extreme(RValue& result, int32_t argc, RValue* args, bool greatest) {
    // The starting value loses to any finite number and is also the answer for no arguments: max()
    // gives -infinity, min() +infinity.
    double best = greatest ? -kInfinity : kInfinity;
    bool nan = false;
    for (int32_t i = 0; i < argc && args != nullptr; ++i) {
        double x = 0.0;
        if (!NumberArgument(args, i, &x)) return;
        // Comparisons with NaN are false, so best alone would forget it. The loop goes on, so
        // later arguments are still converted: max(1, NaN, 5) gives NaN.
        if (std::isnan(x)) nan = true;
        if (greatest ? x > best : x < best) best = x;
    }
    SetReal(result, nan ? kNaN : best);
}

}  // namespace

void JS_SeedRandom(uint32_t seed) { g_randomState = seed; }

int32_t JS_NextRandom() {
    // The product wraps at 32 bits, which the unsigned type guarantees. From state 0 the new state
    // is 2531011, and shifted right by 16 that returns 38; the next call returns 7719.
    g_randomState = g_randomState * 214013u + 2531011u;
    return static_cast<int32_t>((g_randomState >> 16) & 0x7FFFu);
}

double JS_MathPow(double x, double y) {
    if (std::isnan(y)) return kNaN;
    // Comes before the NaN test of x, so that NaN to the power 0 is 1.
    if (y == 0.0) return 1.0;
    if (std::isnan(x)) return kNaN;
    const double ax = std::fabs(x);
    if (std::isinf(y)) {
        if (ax > 1.0) return y > 0 ? kInfinity : 0.0;
        // Handled here because std::pow returns 1 for a base of 1 or -1 with an infinite exponent.
        if (ax == 1.0) return kNaN;
        return y > 0 ? 0.0 : kInfinity;
    }
    if (std::isinf(x)) {
        if (JS_SignBitClear(x)) return y > 0 ? kInfinity : 0.0;
        // A negative infinite base keeps its sign only for odd exponents: cubed it is -infinity,
        // squared +infinity.
        if (y > 0) return IsOddInteger(y) ? -kInfinity : kInfinity;
        return IsOddInteger(y) ? -0.0 : 0.0;
    }
    if (x == 0.0) {
        if (JS_SignBitClear(x)) return y > 0 ? 0.0 : kInfinity;
        if (y > 0) return IsOddInteger(y) ? -0.0 : 0.0;
        // For -0 the sign follows the same rule: to the power -3 it is -infinity, to the power -2
        // +infinity.
        return IsOddInteger(y) ? -kInfinity : kInfinity;
    }
    // A negative base has no real result for a fractional exponent, such as -8 to the power 0.5.
    if (x < 0 && !IsInteger(y)) return kNaN;
    // Here x and y are both finite and not zero.
    return std::pow(x, y);
}

void JS_InitMath() {
    RValue made;
    JS_NewObject(made, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* math = made.pObj;
    math->AddString(JS_InternalName(JS_Internal::Class), "Math", 0);
    // g_JSLibrary.objectPrototype must be set up before this runs, as its current value is stored
    // as the prototype.
    math->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.objectPrototype, 0);
    static constexpr struct {
        const char* name;
        double value;
    } kConstants[] = {
        {"E", 2.718281828459045},       {"LN10", 2.302585092994046},  {"LN2", 0.6931471805599453},
        {"LOG2E", 1.4426950408889634},  {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
        {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
    };
    for (const auto& c : kConstants) math->AddReal(c.name, c.value, 0);
    static constexpr struct {
        const char* name;
        BuiltinProc native;
    } kFunctions[] = {
        {"abs", F_JS_Math_abs},     {"acos", F_JS_Math_acos},   {"asin", F_JS_Math_asin},
        {"atan", F_JS_Math_atan},   {"atan2", F_JS_Math_atan2}, {"ceil", F_JS_Math_ceil},
        {"cos", F_JS_Math_cos},     {"exp", F_JS_Math_exp},     {"floor", F_JS_Math_floor},
        {"log", F_JS_Math_log},     {"max", F_JS_Math_max},     {"min", F_JS_Math_min},
        {"pow", F_JS_Math_pow},     {"random", F_JS_Math_random}, {"round", F_JS_Math_round},
        {"sin", F_JS_Math_sin},     {"sqrt", F_JS_Math_sqrt},   {"tan", F_JS_Math_tan},
    };
    for (const auto& f : kFunctions) math->AddObject(f.name, JS_CreateCppFunction(f.native, 0, false), 0);
    if (g_pGlobal != nullptr) g_pGlobal->AddObject("Math", math, 0);
}

void F_JS_Math_random(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    // Draws run from 0 to 32767, so both ends can occur: 0 gives 0 and 32767 gives exactly 1.
    SetReal(result, static_cast<double>(JS_NextRandom()) / 32767.0);
}

// Name is pasted into the native's name and Fn picks the wrapper, so abs with Abs defines
// F_JS_Math_abs.
#define QUILL_MATH_UNARY(Name, Fn)                                                      \
    void F_JS_Math_##Name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) { \
        Unary<Fn>(result, argc, args);                                                  \
    }
QUILL_MATH_UNARY(abs, Abs)
QUILL_MATH_UNARY(acos, Acos)
QUILL_MATH_UNARY(asin, Asin)
QUILL_MATH_UNARY(atan, Atan)
QUILL_MATH_UNARY(ceil, Ceil)
QUILL_MATH_UNARY(cos, Cos)
QUILL_MATH_UNARY(exp, Exp)
QUILL_MATH_UNARY(floor, Floor)
QUILL_MATH_UNARY(log, Log)
QUILL_MATH_UNARY(round, Round)
QUILL_MATH_UNARY(sin, Sin)
QUILL_MATH_UNARY(sqrt, Sqrt)
QUILL_MATH_UNARY(tan, Tan)
#undef QUILL_MATH_UNARY

void F_JS_Math_atan2(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 2 || args == nullptr) {
        SetReal(result, kNaN);
        return;
    }
    double y = 0.0, x = 0.0;
    // Argument 0 is y and argument 1 is x, the order of std::atan2.
    if (!NumberArgument(args, 0, &y) || !NumberArgument(args, 1, &x)) return;
    SetReal(result, std::atan2(y, x));
}

void F_JS_Math_pow(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 2 || args == nullptr) {
        SetReal(result, kNaN);
        return;
    }
    double x = 0.0, y = 0.0;
    // The exponent is converted before the base, so if neither can be converted the exception
    // comes from the exponent.
    if (!NumberArgument(args, 1, &y) || !NumberArgument(args, 0, &x)) return;
    SetReal(result, JS_MathPow(x, y));
}

void F_JS_Math_max(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Extreme(result, argc, args, true);
}
void F_JS_Math_min(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Extreme(result, argc, args, false);
}
