// The maths built-ins: the edge cases, domain errors, value-copying min and
// max, and a grid of arguments against the Python float model.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "FunctionTestSupport.h"

using namespace fntest;

namespace {

// Serves as an input in the rounding table and as the expected value for a "nan" answer in the
// grid test. NaN equals nothing, itself included, so results that should be NaN are checked with
// std::isnan and not with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class MathBuiltins : public FunctionTest {};

TEST_F(MathBuiltins, Rounding) {
    struct Case {
        const char* name;
        double x, expected;
    };
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. A rounded value outside int32
    // gives -2147483648, so 2147483647.4 still fits while 2147483647.6, which would become
    // 2147483648, does not. floor and ceil have no such limit and return 3e9 whole. EXPECT_EQ
    // treats 0 and -0 as equal, so the sign of a zero result is not checked here.
    const Case cases[] = {
        {"round", 2.5, 2},          {"round", 3.5, 4},     {"round", -0.5, 0},          {"round", -2.5, -2},
        {"round", 1.5, 2},          {"round", 0.5, 0},     {"round", 3e9, -2147483648}, {"round", -3e9, -2147483648},
        {"round", 2147483647.4, 2147483647}, {"round", 2147483647.6, -2147483648}, {"round", -2147483648.4, -2147483648},
        {"round", kNaN, 0},  // the getter reads NaN as 0
        {"floor", 3e9, 3000000000}, {"floor", -1.5, -2},   {"ceil", 3e9 + 0.5, 3000000001}, {"ceil", -1.5, -1},
        {"frac", -1.25, -0.25},     {"frac", 2.75, 0.75},  {"sign", -7, -1},            {"sign", 0, 0},
        {"sign", 1e-300, 1},        {"abs", -3, 3},        {"sqr", -3, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(CallReal(c.name, {Real(c.x)}), c.expected) << c.name << "(" << c.x << ")";
}

TEST_F(MathBuiltins, TrigonometrySnaps) {
    // The sine of 3.1415927 is about -4.6e-8, yet exactly 0 is expected: a result this close to
    // zero must be folded to it, or comparisons with 0 in game code would fail.
    EXPECT_EQ(CallReal("sin", {Real(3.1415927)}), 0.0);
    EXPECT_EQ(CallReal("dsin", {Real(180)}), 0.0);
    EXPECT_EQ(CallReal("dcos", {Real(90)}), 0.0);
    EXPECT_EQ(CallReal("darccos", {Real(-1)}), 180.0);
    EXPECT_EQ(CallReal("lengthdir_x", {Real(10), Real(90)}), 0.0);
    EXPECT_EQ(CallReal("lengthdir_y", {Real(10), Real(90)}), -10.0);
    // 3.00001 loses its excess, 2.99999 keeps its shortfall.
    EXPECT_EQ(CallReal("lengthdir_x", {Real(3.00001), Real(0)}), 3.0);
    // The snap is one-sided, not a rounding to the nearest whole number. The expected value goes
    // through float first because the result has float precision; the double literal 2.99999 would
    // not compare equal.
    EXPECT_EQ(CallReal("lengthdir_x", {Real(2.99999), Real(0)}), static_cast<double>(2.99999f));
}

TEST_F(MathBuiltins, DirectionsAndDifferences) {
    // With y growing downwards, a target at y 10 lies below the start and reads as 270, one at y
    // -10 as 90. Two equal points have no direction and give 0.
    EXPECT_EQ(CallReal("point_direction", {Real(0), Real(0), Real(0), Real(10)}), 270);
    EXPECT_EQ(CallReal("point_direction", {Real(0), Real(0), Real(0), Real(-10)}), 90);
    EXPECT_EQ(CallReal("point_direction", {Real(5), Real(5), Real(5), Real(5)}), 0);
    EXPECT_EQ(CallReal("point_direction", {Real(0), Real(0), Real(-1), Real(0)}), 180);
    EXPECT_EQ(CallReal("point_direction", {Real(0), Real(0), Real(1), Real(0)}), 0);
    // 10 - 350 is -340, which wraps to 20. The result lies from -180 up to but not including 180,
    // so both exact half turns below, 180 against 0 and 90 against -90, must come out as -180.
    EXPECT_EQ(CallReal("angle_difference", {Real(10), Real(350)}), 20);
    EXPECT_EQ(CallReal("angle_difference", {Real(350), Real(10)}), -20);
    EXPECT_EQ(CallReal("angle_difference", {Real(180), Real(0)}), -180);
    EXPECT_EQ(CallReal("angle_difference", {Real(0), Real(360)}), 0);
    EXPECT_EQ(CallReal("angle_difference", {Real(90), Real(-90)}), -180);
    EXPECT_EQ(CallReal("point_distance", {Real(0), Real(0), Real(3), Real(4)}), 5);
    // The differences are 2, 3 and 6, and the root of 4 + 9 + 36 is 7.
    EXPECT_EQ(CallReal("point_distance_3d", {Real(1), Real(2), Real(3), Real(3), Real(5), Real(9)}), 7);
    EXPECT_EQ(CallReal("dot_product", {Real(1), Real(2), Real(3), Real(4)}), 11);
    EXPECT_EQ(CallReal("dot_product_3d", {Real(1), Real(2), Real(3), Real(4), Real(5), Real(6)}), 32);
    EXPECT_EQ(CallReal("dot_product_normalised", {Real(2), Real(0), Real(0), Real(5)}), 0);
    EXPECT_EQ(CallReal("dot_product_normalised", {Real(2), Real(0), Real(7), Real(0)}), 1);
    // A vector of length zero cannot be normalised and gives NaN, silently: the check after it
    // wants no report from this or the other calls of the test.
    EXPECT_TRUE(std::isnan(CallReal("dot_product_normalised", {Real(0), Real(0), Real(1), Real(0)})));
    EXPECT_TRUE(Errors().empty());
}

// Vectors a hair below the +x axis (y grows downwards) give an angle whose
// 360 - a rounds to 360 in float: the result folds to 0 and stays in [0, 360),
// through the built-in and the plain entry alike.
TEST_F(MathBuiltins, PointDirectionNeverReaches360) {
    // In float, 100.00001 is about 100.0000076, so the first case has an angle near 4.4e-6
    // degrees. The float step just under 360 is about 3.05e-5, so subtracting that angle rounds
    // back to 360, the value that must fold to 0. The last two cases are controls: one lies just
    // above the axis, the other about 0.57 degrees below it.
    const double cases[][4] = {{100, 100, 200, 100.00001}, {0, 0, 1e6, 1},   {0, 0, 1, 1e-7},
                               {-5, 3, 1e4, 3.0001},       {0, 0, 1, -1e-7}, {0, 0, 1, 1e-2}};
    std::vector<std::string> lines;
    for (const auto& c : cases)
        lines.push_back("point_direction " + HexReal(c[0]) + " " + HexReal(c[1]) + " " + HexReal(c[2]) + " " +
                        HexReal(c[3]));
    const std::vector<std::string> answers = Oracle("maths", lines);
    // Fatal on purpose: the loop pairs answers[i] with cases[i] and would read past the end of a
    // short list.
    ASSERT_EQ(answers.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const double got = CallReal("point_direction", {Real(c[0]), Real(c[1]), Real(c[2]), Real(c[3])});
        const float plain = Math_PointDirection(static_cast<float>(c[0]), static_cast<float>(c[1]),
                                                static_cast<float>(c[2]), static_cast<float>(c[3]));
        EXPECT_GE(got, 0.0) << lines[i];
        EXPECT_LT(got, 360.0) << lines[i];
        EXPECT_EQ(HexReal(got), HexReal(std::strtod(answers[i].c_str(), nullptr))) << lines[i];
        // The plain entry returns float and the built-in double. Exact equality after widening
        // means the built-in must not carry more precision than the float result.
        EXPECT_EQ(static_cast<double>(plain), got) << lines[i];
    }
    // The first case again with a literal 0, so the fold is also pinned independently of the
    // model's answer.
    EXPECT_EQ(CallReal("point_direction", {Real(100), Real(100), Real(200), Real(100.00001)}), 0.0);
}

TEST_F(MathBuiltins, DomainErrorsReportAndGiveZero) {
    struct Case {
        const char* name;
        double x;
        const char* message;
    };
    const Case cases[] = {
        {"arcsin", 2, "Error in function arcsin()."},   {"darcsin", -1.5, "Error in function arcsin()."},
        {"arccos", 1.0001, "Error in function arccos()."}, {"darccos", -2, "Error in function arccos()."},
        {"sqrt", -4, "Cannot apply sqrt to negative number."},
    };
    // The degree versions report under the radian names, so darcsin must say arcsin(). The last
    // report is cleared before each call, or an earlier case with the same message could satisfy
    // the search. The result is 0 and the text must not contain FATAL.
    for (const Case& c : cases) {
        ClearLastError();
        EXPECT_EQ(CallReal(c.name, {Real(c.x)}), 0.0) << c.name;
        EXPECT_NE(LastReport().find(c.message), std::string::npos) << c.name << ": " << LastReport();
        EXPECT_EQ(LastReport().find("FATAL"), std::string::npos) << c.name;
    }
    // From here on nothing may be reported. 1 and 0 are the edges of the arcsin and sqrt domains
    // and still count as inside. ln differs from sqrt: it gives -infinity for 0 and NaN for -1
    // without a report.
    ClearLastError();
    EXPECT_EQ(CallReal("arcsin", {Real(1)}), static_cast<double>(static_cast<float>(std::asin(1.0))));
    EXPECT_EQ(CallReal("sqrt", {Real(0)}), 0.0);
    EXPECT_EQ(CallReal("ln", {Real(0)}), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(CallReal("ln", {Real(-1)})));
    EXPECT_EQ(LastReport(), "");
}

TEST_F(MathBuiltins, MinMaxCopyTheWinningValue) {
    // The string compares as the number 3 and beats 2, but the result has to be the string itself,
    // not a real 3.
    RValue r = Call("max", {Real(2), Str("3")});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_STRING));
    EXPECT_EQ(TextOf(r), "3");
    r.Free();
    EXPECT_EQ(CallReal("min", {}), 0);
    EXPECT_EQ(CallReal("max", {}), 0);
    // Ties keep the earlier argument: mark them apart by kind.
    r = Call("min", {Real(3), Int32(1), Real(1)});
    // The 1 of kind int32 replaces the 3, and the equal real 1 after it must not replace it in
    // turn. A comparison that also accepts equal values would return a real here.
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_INT32));
    r = Call("max", {Int32(1), Real(1)});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_INT32));
    r = Call("min3", {Real(4), Real(-2), Real(9)});
    EXPECT_EQ(r.val, -2);
    r = Call("max3", {Real(4), Real(-2), Real(9)});
    EXPECT_EQ(r.val, 9);
    RValue arr = Array({1, 2});
    r = Call("max", {Real(-1), arr});  // an array reads as 0 after the getter's report
    // The 0 the array was compared as beats -1, yet the winner is copied as the array it is.
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_ARRAY));
    r.Free();
    arr.Free();
}

// A wrong-kind argument is named by its own position, for the built-ins and
// for the plain entries that compiled scripts call with value pointers.
TEST_F(MathBuiltins, MinMaxNameTheWrongArgumentsPosition) {
    struct Case {
        const char* name;
        int count, bad;  // bad: 0-based position of the array argument
    };
    // bad counts from 0 and the message from 1: {"min", 2, 1} must report "min argument 2
    // incorrect type". The cases put the array first, in the middle and last, so a fixed or
    // shifted position cannot pass all of them.
    const Case cases[] = {{"min", 2, 1}, {"max", 3, 2}, {"min", 5, 4}, {"max", 4, 0}, {"min3", 3, 2}, {"max3", 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " bad " + std::to_string(c.bad));
        std::vector<RValue> args;
        for (int i = 0; i < c.count; ++i) args.push_back(i == c.bad ? Array({7}) : Real(i + 1));
        Errors().clear();
        RValue r = Call(c.name, std::move(args));
        r.Free();
        ASSERT_EQ(Errors().size(), 1u);
        const std::string expected = std::string(c.name) + " argument " + std::to_string(c.bad + 1) + " incorrect type";
        // rfind with start 0 can only match at the beginning, which makes this a prefix test: the
        // report has to open with the function's name and the position.
        EXPECT_EQ(Errors()[0].rfind(expected, 0), 0u) << Errors()[0];
    }
    for (bool wantMax : {false, true}) {
        RValue a = Real(4), b = Real(-1), arr = Array({1}), result;
        RValue* pointers[] = {&a, &b, &arr};
        Errors().clear();
        // The plain entries are called directly here, not looked up by name, so the current
        // function name is set by hand before the call.
        ZZSetCurrentFunctionName(wantMax ? "max" : "min");
        if (wantMax) {
            Math_Max(&result, 3, pointers);
        } else {
            Math_Min(&result, 3, pointers);
        }
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find(" argument 3 incorrect type"), std::string::npos) << Errors()[0];
        // The array counts as 0, which lies between -1 and 4, so it wins neither way and the
        // result is a real whose val can be read.
        EXPECT_EQ(result.val, wantMax ? 4 : -1);
        result.Free();
        arr.Free();
    }
}

TEST_F(MathBuiltins, MeanMedianClampLerp) {
    EXPECT_EQ(CallReal("mean", {}), 0);
    EXPECT_EQ(CallReal("mean", {Real(1), Real(2), Real(6)}), 3);
    EXPECT_EQ(CallReal("median", {}), 0);
    EXPECT_EQ(CallReal("median", {Real(5)}), 5);
    // An even count takes the upper of the two middle values, not their mean: 1, 2, 3, 4 gives 3
    // and not 2.5.
    EXPECT_EQ(CallReal("median", {Real(4), Real(1), Real(3), Real(2)}), 3);
    EXPECT_EQ(CallReal("median", {Real(9), Real(1), Real(5)}), 5);
    std::vector<RValue> many;
    // 101 is prime, so i * 37 % 101 visits each number from 0 to 100 exactly once in scrambled
    // order. The middle one is 50.
    for (int i = 0; i < 101; ++i) many.push_back(Real((i * 37) % 101));
    EXPECT_EQ(CallReal("median", many), 50);
    EXPECT_EQ(CallReal("clamp", {Real(5), Real(0), Real(3)}), 3);
    EXPECT_EQ(CallReal("clamp", {Real(-1), Real(0), Real(3)}), 0);
    // Swapped bounds fix the order of the two steps: raising 1 to the lower bound 3 and then
    // cutting to the upper bound 0 gives 0, while the other order would give 3.
    EXPECT_EQ(CallReal("clamp", {Real(1), Real(3), Real(0)}), 0);
    EXPECT_EQ(CallReal("lerp", {Real(2), Real(4), Real(0.25)}), 2.5);
}

// A string can read as NaN through the getter; NaN sorts last, so the
// median of the rest stays where a total order puts it.
TEST_F(MathBuiltins, MedianSortsNaNLast) {
    // Sorted, this is 1, 2, NaN with 2 in the middle. Once NaNs fill the upper half, as in the
    // last two checks, the middle itself is NaN wherever the strings stood among the arguments.
    EXPECT_EQ(CallReal("median", {Str("x"), Real(1), Real(2)}), 2);
    EXPECT_EQ(CallReal("median", {Real(3), Str("x"), Real(1), Str("y"), Real(2)}), 3);
    EXPECT_TRUE(std::isnan(CallReal("median", {Real(1), Str("x"), Str("y")})));
    EXPECT_TRUE(std::isnan(CallReal("median", {Str("x"), Str("y"), Real(1)})));
}

TEST_F(MathBuiltins, Epsilon) {
    // Math_Epsilon is global and outlives the test, so it is put back at the end. The checks in
    // between are EXPECT, not ASSERT, because an early return would skip that.
    const double saved = Math_Epsilon;
    EXPECT_EQ(CallReal("math_get_epsilon", {}), 1e-10);
    // 1.0 itself is refused just like -0.1 and 5.0: the call returns undefined and leaves the
    // value alone. 0 and 0.5 are accepted further down.
    for (double ignored : {1.0, -0.1, 5.0}) {
        RValue r = Call("math_set_epsilon", {Real(ignored)});
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
        EXPECT_EQ(Math_Epsilon, 1e-10) << ignored;
    }
    Call("math_set_epsilon", {Real(0)});
    EXPECT_EQ(Math_Epsilon, 0.0);
    Call("math_set_epsilon", {Real(0.5)});
    EXPECT_EQ(CallReal("math_get_epsilon", {}), 0.5);
    Math_Epsilon = saved;
}

// ------------------------------------------------------------ the float model

// The float distance between two results, counted in float steps at b.
bool WithinOneFloatUlp(double a, double b) {
    const float fb = static_cast<float>(b);
    // At b = 1 the step is 2^-23, about 1.19e-7. For an infinite b the subtraction gives NaN and
    // the comparison is false, so an infinite expectation has no tolerance and must be met
    // exactly.
    const double step = std::fabs(static_cast<double>(std::nextafter(fb, std::numeric_limits<float>::infinity())) - fb);
    return std::fabs(a - b) <= step;
}

TEST_F(MathBuiltins, GridAgainstThePythonModel) {
    // The grid mixes ordinary angles with values that strain a conversion to float: both zeros,
    // 1e-40, which is subnormal as a float, 1e-300, which vanishes, 1e300, which exceeds its
    // range, and 3.4e38 just inside it. 3e9 is beyond int32, and 0.99999 and 1.00001 straddle the
    // arcsin limit.
    const double grid[] = {0.0,     -0.0,   1.0,       -1.0,    0.5,       -0.5,     2.0,     3.1415927,
                           -3.1415927, 90.0, 180.0,     270.0,   360.0,     -720.5,   45.0,    1e-3,
                           1e-7,    -1e-7,  1e-30,     1e-40,   1e-300,    123.456,  -987.25, 1e6,
                           3e9,     -3e9,   1e30,      -1e30,   3.4e38,    1e300,    0.99999, 1.00001};
    const char* unary[] = {"abs", "round", "floor", "ceil", "frac", "sqrt", "sqr", "exp", "ln", "log2", "log10",
                           "sin", "cos", "tan", "arcsin", "arccos", "arctan", "dsin", "dcos", "dtan", "darcsin",
                           "darccos", "darctan", "degtorad", "radtodeg"};
    const char* binary[] = {"arctan2", "darctan2", "lengthdir_x", "lengthdir_y", "angle_difference"};
    // Where only libm's last bit may differ from Python's.
    const std::string libmBased =
        " exp ln log2 log10 sin cos tan arcsin arccos arctan arctan2 dsin dcos dtan darcsin darccos darctan darctan2 "
        "lengthdir_x lengthdir_y point_direction point_distance point_distance_3d dot_product_normalised "
        "dot_product_3d_normalised ";

    struct Case {
        std::string name;
        std::vector<double> args;
    };
    std::vector<Case> cases;
    for (const char* name : unary)
        for (double x : grid) cases.push_back({name, {x}});
    for (const char* name : binary)
        for (double x : grid)
            for (double y : {0.0, 1.0, -1.0, 10.0, 45.0, 90.0, 180.0, -270.0, 1e-7, 1e20})
                cases.push_back({name, {x, y}});
    for (double x : grid)
        for (double y : {0.0, 1.0, -1.0, 1e-3, 1e20}) {
            cases.push_back({"point_direction", {0.5, -0.25, x, y}});
            cases.push_back({"point_direction", {x, y, 0.0, 0.0}});
            cases.push_back({"point_distance", {0.5, -0.25, x, y}});
            cases.push_back({"point_distance_3d", {0.5, -0.25, 2.0, x, y, -x}});
            // The constants 1.0 and -2.0 keep both vectors from having length zero, a case tested
            // separately above.
            cases.push_back({"dot_product_normalised", {x, 1.0, y, -2.0}});
            cases.push_back({"dot_product_3d_normalised", {x, 1.0, 0.5, y, -2.0, 3.0}});
        }
    // Math_Cos is a plain function and not a built-in. It travels through the same list, and the
    // loop below recognises it by name and calls it directly.
    for (double x : grid) cases.push_back({"Math_Cos", {x}});

    std::vector<std::string> lines;
    for (const Case& c : cases) {
        std::string line = c.name;
        for (double d : c.args) line += " " + HexReal(d);
        lines.push_back(line);
    }
    const std::vector<std::string> answers = Oracle("maths", lines);
    ASSERT_EQ(answers.size(), cases.size());
    int inexact = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        double got;
        if (c.name == "Math_Cos") {
            got = Math_Cos(c.args[0]);
        } else {
            std::vector<RValue> args;
            for (double d : c.args) args.push_back(Real(d));
            got = CallReal(c.name.c_str(), args);
        }
        const double expected = answers[i] == "nan" ? kNaN : std::strtod(answers[i].c_str(), nullptr);
        std::string what = lines[i] + " -> " + answers[i];
        // NaN has to be handled first: it differs from everything, so a correct NaN would
        // otherwise be counted as inexact and fail.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << what << " got " << got;
        } else if (got != expected) {
            ++inexact;
            // The name is searched with a space on both sides, so that "sin" cannot match inside
            // "arcsin"; this is why the list starts and ends with a space. Functions outside it,
            // such as round, sqrt or Math_Cos, get no tolerance at all.
            EXPECT_TRUE(libmBased.find(" " + c.name + " ") != std::string::npos && WithinOneFloatUlp(got, expected))
                << what << " got " << HexReal(got);
        }
    }
    // Each mismatch may pass on its own, so this bounds their number: at most 3 of the 3392 cases.
    // A systematic loss of precision would stay within one step per case but exceed this.
    EXPECT_LE(inexact, 3) << "libm may differ in a last bit, not often";
}

}  // namespace
