// The Number, Math and Boolean libraries on a booted game with the layer on:
// the libraries JS_Init builds and their attributes, Number's constants and
// number texts against node (Python's %-formatting where the layer writes
// the C library's texts), Math against node (exact, or within one ulp for
// the transcendental functions), the layer's own Math rules, Math.random
// against a Python model of the start-up generator, and Boolean.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Global.h"
#include "Files/Javascript/Javascript_Math.h"
#include "Files/Javascript/Javascript_NumberLibrary.h"
#include "JsOracle.h"

using namespace jstest;

namespace {

class JsNumberLibrary : public JsWorld {
  protected:
    // The pooled strings are released before the base class takes the world down; keep this order.
    void TearDown() override {
        ReleaseStringPool();
        JsWorld::TearDown();
    }
};

// The Number object of x (ToObject of the primitive).
ZZObjectBase* NumberObject(double x) {
    // Wraps the primitive so that the prototype's methods get a real Number object as their this
    // value. A result of 0 from F_JS_ToObject means success.
    RValue n = Real(x);
    RValue o;
    EXPECT_EQ(F_JS_ToObject(&o, &n), 0);
    EXPECT_TRUE(JS_ClassIs(o.pObj, "Number"));
    return o.pObj;
}

RValue OnNumber(double x, const char* member, std::vector<RValue> args) {
    // The method is looked up on Number.prototype directly, while the wrapped x is passed as the
    // this value. Lookup through the object's own prototype chain is therefore not what is tested
    // here.
    return CallMember(g_JSLibrary.numberPrototype, member, NumberObject(x), std::move(args));
}

RValue MathCall(const char* member, std::vector<RValue> args) {
    return CallMember(GlobalObject("Math"), member, nullptr, std::move(args));
}

// Writes a double as JavaScript source for the node expressions. Seventeen significant digits are
// enough for any finite double to read back unchanged; NaN and the infinities need JavaScript's
// own names, since printf spells them differently.
std::string Js(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    if (d == 0 && std::signbit(d)) return "-0";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", d);
    return text;
}

// The ObjectTable index of an object (registration order in a boot that has
// freed nothing yet).
int32_t TableIndex(const ZZObjectBase* o) {
    for (int32_t i = 0; i < ObjectTable.capacity; ++i) {
        if (ObjectTable.items[i] == o) return i;
    }
    // As -1 is below every real index, an object missing from the table also fails the order check
    // in the start-up test.
    return -1;
}

double FromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
uint64_t BitsOf(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}
// Distance in units of the last place between two finite doubles of one sign.
uint64_t UlpDistance(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return 0;
    // Catches equal values, including 0 against -0, which have different bits but count as no
    // distance.
    if (a == b) return 0;
    // Maps the bits to an unsigned key whose differences count steps between neighbouring doubles.
    // Positive values move up by 2^63, and negative ones are negated modulo 2^64 with the same
    // offset. For 1.0 and the next double above it, the patterns end in 0 and 1, so the distance
    // is 1. Across the two signs the keys do not join up, hence the limit to one sign.
    const auto key = [](double d) {
        const uint64_t u = BitsOf(d);
        return (u >> 63) != 0 ? ~u + 1 + (uint64_t{1} << 63) : u + (uint64_t{1} << 63);
    };
    const uint64_t x = key(a), y = key(b);
    return x > y ? x - y : y - x;
}

}  // namespace

TEST_F(JsNumberLibrary, StartUpBuildsTheLibrariesInOrderWithTheirAttributes) {
    const char* kOrder[] = {"Math",        "Boolean",        "Error",     "EvalError", "RangeError",
                            "ReferenceError", "SyntaxError", "TypeError", "URIError",  "Number",
                            "Date",        "RegExp",         "JSON"};
    // Starting from String's index means that Math, the first name in the list, must itself come
    // after String. Each later name is then compared with the one before it.
    int32_t last = TableIndex(GlobalObject("String"));
    for (const char* name : kOrder) {
        ZZObjectBase* o = GlobalObject(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(OwnFlags(g_pGlobal, name), 0) << name;
        const int32_t index = TableIndex(o);
        EXPECT_GT(index, last) << name << " is built after the library before it";
        last = index;
    }
    ZZObjectBase* math = GlobalObject("Math");
    EXPECT_TRUE(JS_ClassIs(math, "Math"));
    EXPECT_EQ(OwnFlags(math, "abs"), 0);
    EXPECT_EQ(OwnFlags(math, "PI"), 0);
    RValue one = Real(1);
    // The write asks for no exception, so a refused assignment shows only in the read that
    // follows: the member must still be an object, not the number 1.
    JS_Put(math, &one, "abs", false);
    EXPECT_EQ(KindRead(math, "abs"), KIND_OBJECT) << "Math.abs cannot be reassigned";
    ZZObjectBase* number = GlobalObject("Number");
    EXPECT_EQ(JS_PrototypeOf(number), g_JSLibrary.objectPrototype);
    // call lives on Function.prototype, which is not on Number's chain because its prototype is
    // Object.prototype.
    EXPECT_NE(KindRead(number, "call"), KIND_OBJECT) << "Number does not inherit call";
    // The two prototypes register their methods with different flags, 6 for Number and 0 for
    // Boolean, so one cannot be checked by the other's value.
    EXPECT_EQ(OwnFlags(g_JSLibrary.numberPrototype, "toFixed"), 6);
    EXPECT_EQ(OwnFlags(g_JSLibrary.booleanPrototype, "toString"), 0);
    EXPECT_EQ(OwnFlags(number, "MAX_VALUE"), 0);
    // Number instanceof Function is false: its prototype is Object.prototype.
    RValue args[2] = {Obj(GlobalObject("Function")), Obj(number)};
    RValue answer;
    // The constructor comes first and the tested value second, the reverse of the order in the
    // JavaScript expression.
    F_JS_InstanceOf(answer, nullptr, nullptr, 2, args);
    EXPECT_EQ(answer.Kind(), KIND_BOOL);
    EXPECT_EQ(answer.val, 0.0);
}

TEST_F(JsNumberLibrary, ConstantsHaveTheirBits) {
    ZZObjectBase* number = GlobalObject("Number");
    // The expected bits are written out so that these checks need no node. MIN_VALUE is the
    // pattern 1, the smallest positive subnormal and not the smallest normal double.
    const struct {
        const char* name;
        uint64_t bits;
    } kConstants[] = {{"MAX_VALUE", 0x7FEFFFFFFFFFFFFFull},         {"MIN_VALUE", 0x0000000000000001ull},
                      {"NaN", 0x7FFFFFFFFFFFFFFFull},               {"NEGATIVE_INFINITY", 0xFFF0000000000000ull},
                      {"POSITIVE_INFINITY", 0x7FF0000000000000ull}};
    std::vector<std::string> expressions, layer;
    for (const auto& c : kConstants) {
        RValue v = Read(number, c.name);
        ASSERT_EQ(v.Kind(), KIND_REAL) << c.name;
        EXPECT_EQ(BitsOf(v.val), c.bits) << c.name;
        if (std::strcmp(c.name, "NaN") != 0) {  // node has its own NaN bits
            expressions.push_back(std::string("Number.") + c.name);
            layer.push_back(CanonOf(v));
        }
    }
    ZZObjectBase* math = GlobalObject("Math");
    for (const char* name : {"E", "LN10", "LN2", "LOG2E", "LOG10E", "PI", "SQRT1_2", "SQRT2"}) {
        expressions.push_back(std::string("Math.") + name);
        RValue v = Read(math, name);
        layer.push_back(CanonOf(v));
    }
    // The skip stands after the bit checks on purpose, so those still run on a machine without
    // node.
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    const std::vector<std::string> node = support::NodeValues("", expressions);
    ASSERT_EQ(node.size(), expressions.size());
    for (size_t i = 0; i < node.size(); ++i) EXPECT_EQ(layer[i], node[i]) << expressions[i];
}

TEST_F(JsNumberLibrary, RadixTextFollowsNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    std::vector<std::string> expressions, layer;
    // Runs the layer's call at once but only queues the JavaScript text, so node is started once
    // for the whole batch. Both lists grow together, and equal indexes mean the same case. The
    // parentheses around the number matter: -2.5.toString(2) would negate the text, and
    // 10.toString(2) does not parse.
    auto row = [&](double x, std::vector<RValue> args, const std::string& argText) {
        expressions.push_back("(" + Js(x) + ").toString(" + argText + ")");
        layer.push_back(Outcome([&] { return OnNumber(x, "toString", args); }));
    };
    row(255, {Real(16)}, "16");
    row(255, {Real(2)}, "2");
    row(-2.5, {Real(2)}, "2");
    row(-0.5, {Real(2)}, "2");
    row(10, {Real(10)}, "10");
    row(10, {}, "");
    row(0, {Real(36)}, "36");
    row(NAN, {Real(16)}, "16");
    row(INFINITY, {Real(2)}, "2");
    row(-INFINITY, {Real(2)}, "2");
    row(1e21, {Real(16)}, "16");
    row(0.1, {Real(3)}, "3");
    row(1.0 / 3, {Real(3)}, "3");
    // A fixed seed repeats the same sequence, so a failure can be reproduced with the same build.
    std::mt19937_64 random(84);
    std::uniform_real_distribution<double> magnitude(-30, 30);
    for (int radix : {2, 3, 7, 36}) {
        for (int i = 0; i < 10; ++i) {
            // A mantissa from 1 up to 2 is scaled by an exponent cut to between -29 and 29 in
            // practice, so the magnitudes stay below 2^30. That keeps them well under 2^53, past
            // which the layer's digits part from node's, as the next test shows.
            double x = std::ldexp(std::uniform_real_distribution<double>(1, 2)(random), static_cast<int>(magnitude(random)));
            if (i % 2 == 1) x = -x;
            row(x, {Real(radix)}, std::to_string(radix));
        }
    }
    const std::vector<std::string> node = support::NodeValues("", expressions);
    ASSERT_EQ(node.size(), expressions.size());
    for (size_t i = 0; i < node.size(); ++i) EXPECT_EQ(layer[i], node[i]) << expressions[i];
}

TEST_F(JsNumberLibrary, RadixTextRules) {
    const std::string range = "throw:RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive.";
    // 1 and 37 are the nearest integers outside the range, and infinity must be refused like them
    // instead of being reduced to some integer.
    EXPECT_EQ(Outcome([] { return OnNumber(10, "toString", {Real(1)}); }), range);
    EXPECT_EQ(Outcome([] { return OnNumber(10, "toString", {Real(37)}); }), range);
    EXPECT_EQ(Outcome([] { return OnNumber(10, "toString", {Real(INFINITY)}); }), range);
    // Integers past 2^53 in a radix that is not a power of two take their
    // digits by floating remainders (node writes zeros for the low digits).
    for (double x : {std::ldexp(1.0, 60), 9007199254740993.0 * 1024, 1.7976931348623157e308}) {
        RValue big = OnNumber(x, "toString", {Real(7)});
        // The model repeats the digit loop in Python floats: put the remainder by 7 in front,
        // divide, take the floor, stop at zero. For 50 it gives 1, then 0, then 1, which is "101".
        // Past 2^53 the quotient is rounded at each division, so exact integer arithmetic would
        // give other digits. The hex form hands x over without loss.
        const std::string model = PythonOutput(
            "import math\nx = float.fromhex('" + HexDouble(x) + "')\nds = ''\nwhile True:\n"
            "    ds = '0123456789abcdefghijklmnopqrstuvwxyz'[int(math.fmod(x, 7))] + ds\n"
            "    x = float(math.floor(x / 7))\n    if x <= 0: break\nprint(ds)\n");
        ASSERT_FALSE(model.empty()) << "python3 did not run";
        // Python's print ends its output with a line break, so one is added to the layer's text
        // before comparing.
        EXPECT_EQ(std::string(big.GetString()) + "\n", model) << x;
        big.Free();
    }
    // Two arguments: the radix is ignored (node takes it).
    EXPECT_EQ(Outcome([] { return OnNumber(10, "toString", {Real(16), Real(0)}); }), CanonString("10"));
    // Not a Number object: the class test.
    EXPECT_EQ(Outcome([] { return CallMember(g_JSLibrary.numberPrototype, "toString", JS_NewPlainObject(), {}); }),
              "throw:TypeError: Cannot use Number.prototype.toString on an object which is not of type Number.");
    // Number.prototype is itself a Number object with the value 0, so it passes the class test
    // that the plain object above fails.
    EXPECT_EQ(Outcome([] { return CallMember(g_JSLibrary.numberPrototype, "valueOf", g_JSLibrary.numberPrototype, {}); }),
              support::NodeNumber(0));
}

// toFixed, toExponential and toPrecision: node's text where it agrees with
// the layer's, else the text of Python's "%.*f", "%.*e" and "%.*g" (with the
// layer's padding of short %g texts).
TEST_F(JsNumberLibrary, FormattingFollowsNodeOrTheCFormats) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    const double kValues[] = {0,     -0.0,  1,      1.005, 1.45,  2.5,       -2.5,   12,   12345, 123.456, 0.000001,
                              8.345, 1e20,  -1e21,  1e21,  5e-7,  1.5e300,   -7.25,  100,  -1,    NAN,     INFINITY,
                              -INFINITY, 0.5, 1234.5678};
    struct Row {
        std::string expression, layer, python;
    };
    std::vector<Row> rows;
    std::string program = "rows = []\n";
    // Builds one case in three forms: the JavaScript expression, the layer's outcome, and Python
    // lines that append the C-style text to rows. The order of calls is what later pairs a Python
    // output line with its row.
    auto add = [&](const char* member, double x, int digits, const char* format) {
        Row r;
        r.expression = "(" + Js(x) + ")." + member + "(" + std::to_string(digits) + ")";
        r.layer = Outcome([&] { return OnNumber(x, member, {Real(digits)}); });
        rows.push_back(r);
        const std::string v = "float.fromhex('" + HexDouble(x) + "')";
        if (std::strcmp(member, "toPrecision") == 0) {
            // Copies the layer's padding. If the %g text has no point and is shorter than the
            // precision, the number is written again with %f and as many decimals as characters
            // are lacking. For 100 at precision 5, "100" has three characters, so two decimals
            // give "100.00". The sign counts too: -1 at precision 3 becomes "-1.0".
            program += "t = '%.*g' % (" + std::to_string(digits) + ", " + v + ")\n"
                       "if " + std::to_string(digits) + " > len(t) and '.' not in t: t = '%.*f' % (" +
                       std::to_string(digits) + " - len(t), " + v + ")\n";
        } else {
            program += "t = '" + std::string(format) + "' % (" + std::to_string(digits) + ", " + v + ")\n";
        }
        program += "rows.append(t)\n";
    };
    for (double x : kValues) {
        for (int f : {0, 1, 2, 5, 20}) add("toFixed", x, f, "%.*f");
        for (int d : {0, 1, 4, 20}) add("toExponential", x, d, "%.*e");
        for (int p : {1, 3, 5, 17, 20}) add("toPrecision", x, p, "%.*g");
    }
    // json.dumps puts each text on one line in quotes, which is the form the layer's outcome has
    // after its "string:" prefix.
    program += "import json\nfor t in rows: print(json.dumps(t))\n";
    std::istringstream python(PythonOutput(program));
    std::vector<std::string> expressions;
    for (Row& r : rows) {
        std::string line;
        ASSERT_TRUE(static_cast<bool>(std::getline(python, line))) << "python3 did not run";
        r.python = "string:" + line;
        expressions.push_back(r.expression);
    }
    const std::vector<std::string> node = support::NodeValues("", expressions);
    ASSERT_EQ(node.size(), rows.size());
    int agreeing = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Node's text is tried first and Python's only on a mismatch. A typical difference is the
        // exponent: for 12 with one digit node writes "1.2e+1" and the C format "1.2e+01".
        if (r.layer == node[i]) {
            ++agreeing;
            continue;
        }
        // Where node differs, the text is the C format's.
        EXPECT_EQ(r.layer, r.python) << r.expression << " (node: " << node[i] << ")";
    }
    // Each of the 25 values gives 14 rows, 350 in all. Without this floor the test could pass on
    // the Python texts alone.
    EXPECT_GT(agreeing, 100) << "most toFixed and toPrecision texts are node's";
}

TEST_F(JsNumberLibrary, FormattingRules) {
    // 2.5 is an exact tie, which the C format rounds to the even digit; JavaScript's own rule
    // would give "3".
    EXPECT_EQ(Outcome([] { return OnNumber(2.5, "toFixed", {Real(0)}); }), CanonString("2"));
    EXPECT_EQ(Outcome([] { return OnNumber(-INFINITY, "toFixed", {Real(2)}); }), CanonString("-inf"));
    EXPECT_EQ(Outcome([] { return OnNumber(1e21, "toFixed", {Real(2)}); }), CanonString("1e+21"));
    // With no argument toFixed uses zero decimals, while toExponential below writes five: 12345
    // becomes "1.23450e+04".
    EXPECT_EQ(Outcome([] { return OnNumber(12, "toFixed", {}); }), CanonString("12"));
    EXPECT_EQ(Outcome([] { return OnNumber(12345, "toExponential", {}); }), CanonString("1.23450e+04"));
    EXPECT_EQ(Outcome([] { return OnNumber(100, "toPrecision", {Real(5)}); }), CanonString("100.00"));
    EXPECT_EQ(Outcome([] { return OnNumber(-1, "toPrecision", {Real(3)}); }), CanonString("-1.0"));
    EXPECT_EQ(Outcome([] { return OnNumber(1, "toPrecision", {Real(1)}); }), CanonString("1"));
    EXPECT_EQ(Outcome([] { return OnNumber(NAN, "toPrecision", {Real(3)}); }), CanonString("NaN"));
    EXPECT_EQ(Outcome([] { return OnNumber(0.5, "toPrecision", {}); }), CanonString("0.5"));
    // -1 and 21 are the first counts refused on either side; 0 and 20 are both formatted in the
    // test above.
    EXPECT_EQ(Outcome([] { return OnNumber(12, "toFixed", {Real(-1)}); }),
              "throw:RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
    EXPECT_EQ(Outcome([] { return OnNumber(12, "toFixed", {Real(21)}); }),
              "throw:RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
    EXPECT_EQ(Outcome([] { return OnNumber(12, "toExponential", {Real(-1)}); }),
              "throw:RangeError: Number.prototype.toExponential fraction digits should be >= 1 and <= 20");
    EXPECT_EQ(Outcome([] { return OnNumber(12, "toPrecision", {Real(0)}); }),
              "throw:RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20");
    // No number primitive on this: TypeError.
    for (const char* member : {"toFixed", "toExponential", "toPrecision"}) {
        EXPECT_EQ(Outcome([&] { return CallMember(g_JSLibrary.numberPrototype, member, JS_NewPlainObject(), {Real(2)}); }),
                  "throw:TypeError: NoMessage")
            << member;
        ZZObjectBase* textual = JS_NewPlainObject();
        // Holding a primitive value is not enough. This one is the text "12", and the formatters
        // refuse it instead of converting it to a number.
        textual->AddString(JS_InternalName(JS_Internal::PrimitiveValue), "12", 0);
        EXPECT_EQ(Outcome([&] { return CallMember(g_JSLibrary.numberPrototype, member, textual, {Real(2)}); }),
                  "throw:TypeError: NoMessage")
            << member;
    }
    // A Number object made by new, and the constructor called.
    RValue made;
    RValue seven = Str("7");
    JS_Number_Construct(made, nullptr, nullptr, 1, &seven);
    // The argument string can go before the object is read, because the object holds the number 7
    // and not the text.
    seven.Free();
    EXPECT_EQ(Outcome([&] { return CallMember(g_JSLibrary.numberPrototype, "valueOf", made.pObj, {}); }),
              support::NodeNumber(7));
    EXPECT_EQ(JS_PrototypeOf(made.pObj), g_JSLibrary.numberPrototype);
    // Called as a function with no argument, Number gives 0, not the NaN that an undefined
    // argument would give.
    EXPECT_EQ(Outcome([] { return CallMember(g_pGlobal, "Number", nullptr, {}); }), support::NodeNumber(0));
    EXPECT_EQ(Outcome([] { return CallMember(g_pGlobal, "Number", nullptr, {Text(" 0x1F ")}); }), support::NodeNumber(31));
}

TEST_F(JsNumberLibrary, MathFollowsNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    struct Row {
        std::string expression, layer;
        bool exact;
    };
    std::vector<Row> rows;
    // Queues one Math call for both sides. The exact flag decides whether the canonical texts must
    // be equal or the values may lie one ulp apart.
    auto row = [&](const char* f, std::vector<double> xs, bool exact) {
        std::string e = std::string("Math.") + f + "(";
        std::vector<RValue> args;
        for (size_t i = 0; i < xs.size(); ++i) {
            e += (i ? ", " : "") + Js(xs[i]);
            args.push_back(Real(xs[i]));
        }
        rows.push_back({e + ")", Outcome([&] { return MathCall(f, args); }), exact});
    };
    const std::vector<double> kArguments = {0,   -0.0, 0.5, -0.5, 1,     -1,   2.5,       -2.5,  3.7,   -3.7,  1e-300,
                                            1e300, 100, 0.1, 7,   -1e-7, NAN, INFINITY, -INFINITY, 0.9999, 2, 1e10};
    for (double x : kArguments) {
        // These four have a single correctly rounded result for each input, so they are held to
        // equality. The functions on the next line may differ in the last bit from one math
        // library to another.
        for (const char* f : {"abs", "ceil", "floor", "sqrt"}) row(f, {x}, true);
        for (const char* f : {"acos", "asin", "atan", "cos", "exp", "log", "sin", "tan"}) row(f, {x}, false);
    }
    row("max", {}, true);
    row("min", {}, true);
    row("max", {1, NAN, 3}, true);
    row("min", {4, -2, 9}, true);
    row("max", {3, 8, -1}, true);
    // The first argument is +0, so keeping the first of equal values gives the same answer as
    // node's rule that +0 is the larger zero. With the order turned round, the layer returns -0,
    // as the next test shows.
    row("max", {0, -0.0}, true);
    const double kSpecials[] = {NAN, 0, -0.0, INFINITY, -INFINITY, 1, -1, 0.5, -0.5, 2, -2, 3, -3, 1.0 / 3};
    for (double x : kSpecials) {
        for (double y : kSpecials) {
            // With a zero, an infinity, a NaN or a base of magnitude 1, the result is held to
            // equality. For pow, integer exponents from -3 to 3 are added to that; other pairs get
            // the one-ulp allowance.
            const bool special = !std::isfinite(x) || !std::isfinite(y) || x == 0 || y == 0 || std::fabs(x) == 1;
            row("pow", {x, y}, special || (std::floor(y) == y && std::fabs(y) <= 3));
            row("atan2", {x, y}, special);
        }
    }
    row("pow", {-8, 1.0 / 3}, true);
    row("pow", {-2, 3}, true);
    // The result is close to e, reached from a base very near 1, where small errors in the
    // logarithm are multiplied by ten million. It is therefore not asked to be exact.
    row("pow", {1.0000001, 1e7}, false);
    std::vector<std::string> expressions;
    for (const Row& r : rows) expressions.push_back(r.expression);
    const std::vector<std::string> node = support::NodeValues("", expressions);
    ASSERT_EQ(node.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // An outcome without the "number:" prefix, such as a thrown error, cannot be measured in
        // ulps, so it falls back to comparing text even in an inexact row.
        if (r.exact || r.layer.rfind("number:", 0) != 0 || node[i].rfind("number:", 0) != 0) {
            const auto isNaN = [](const std::string& c) {
                return c.rfind("number:", 0) == 0 && std::isnan(FromBits(std::strtoull(c.c_str() + 7, nullptr, 16)));
            };
            if (isNaN(r.layer) && isNaN(node[i])) continue;  // NaNs differ only in sign and payload
            EXPECT_EQ(r.layer, node[i]) << r.expression;
            continue;
        }
        // Skips the seven characters of "number:" and reads the rest as the hexadecimal bits of
        // the double.
        const double a = FromBits(std::strtoull(r.layer.c_str() + 7, nullptr, 16));
        const double b = FromBits(std::strtoull(node[i].c_str() + 7, nullptr, 16));
        // A NaN on one side only is a failure, so it is settled here before any distance is taken.
        if (std::isnan(a) || std::isnan(b)) {
            EXPECT_EQ(std::isnan(a), std::isnan(b)) << r.expression;
            continue;
        }
        EXPECT_LE(UlpDistance(a, b), 1u) << r.expression << ": " << a << " against " << b;
    }
}

TEST_F(JsNumberLibrary, MathRulesOfTheLayer) {
    // Checks that the result is a real before returning its value, so a call giving undefined is
    // reported as a wrong kind.
    auto number = [](const char* f, std::vector<RValue> args) {
        RValue r = MathCall(f, std::move(args));
        EXPECT_EQ(r.Kind(), KIND_REAL) << f;
        return r.val;
    };
    const struct {
        double x, rounded;
    } kRound[] = {{2.5, 2}, {-2.5, -2}, {3.5, 4}, {0.49999999999999994, 0}, {-0.5, 0}, {NAN, -2147483648.0},
                  {INFINITY, -2147483648.0}, {-INFINITY, -2147483648.0}, {1e10, -2147483648.0},
                  {2147483647.4, 2147483647}, {2147483647.5, -2147483648.0}, {-2147483648.4, -2147483648.0},
                  {-2147483648.6, -2147483648.0}};
    // Rounding is to the nearest integer with ties to even, so 2.5 gives 2 and 3.5 gives 4. The
    // result must then fit a signed 32-bit integer, or it becomes -2147483648, as do NaN and the
    // infinities. 2147483647.5 is a tie that goes to 2147483648, one too many, while 2147483647.4
    // still fits.
    for (const auto& c : kRound) {
        const double r = number("round", {Real(c.x)});
        // Bits are compared because -0.5 must give +0 here, where JavaScript gives -0. The input
        // 0.49999999999999994 guards against rounding by adding one half and taking the floor:
        // that sum is already 1.
        EXPECT_EQ(BitsOf(r), BitsOf(c.rounded)) << "Math.round(" << c.x << ")";
    }
    EXPECT_TRUE(std::signbit(number("max", {Real(-0.0), Real(0)}))) << "max keeps the first of equal values";
    // The same rule seen from min: the first argument, +0, stays although -0 follows it.
    EXPECT_FALSE(std::signbit(number("min", {Real(0), Real(-0.0)})));
    EXPECT_TRUE(std::isnan(number("abs", {})));
    EXPECT_TRUE(std::isnan(number("atan2", {Real(1)})));
    EXPECT_TRUE(std::isnan(number("pow", {Real(2)})));
    EXPECT_EQ(number("pow", {Real(NAN), Real(0)}), 1.0);
    // The C library's pow returns 1 for a base of 1 with any exponent, so this NaN has to come
    // from a rule of its own. The line above keeps the opposite case: exponent 0 gives 1 even for
    // a NaN base.
    EXPECT_TRUE(std::isnan(number("pow", {Real(1), Real(INFINITY)})));
    EXPECT_TRUE(std::isnan(number("pow", {Real(-8), Real(1.0 / 3)})));
    // 4294967296 is 2^32, a whole number, but it does not fit in 32 bits and so is treated like a
    // fraction, which a negative base cannot take.
    EXPECT_TRUE(std::isnan(number("pow", {Real(-2), Real(4294967296.0)}))) << "beyond int32 is no integer";
    EXPECT_EQ(number("abs", {Text("-3")}), 3.0);
    EXPECT_EQ(number("floor", {Bool(true)}), 1.0);
    // A value with no number: TypeError "NoMessage".
    EXPECT_EQ(Outcome([] { return MathCall("abs", {OfKind(KIND_PTR)}); }), "throw:TypeError: NoMessage");
}

TEST_F(JsNumberLibrary, RandomIsTheStartUpGeneratorFromItsSeed) {
    std::vector<double> layer;
    // These must be the first draws after start-up, since the model begins at the initial state. A
    // draw added to the boot sequence would shift every value.
    for (int i = 0; i < 50; ++i) {
        RValue r = MathCall("random", {});
        ASSERT_EQ(r.Kind(), KIND_REAL);
        layer.push_back(r.val);
    }
    // The model steps a 32-bit linear congruential generator and uses bits 16 to 30 of the new
    // state. The first step gives the state 3178690071, the draw 15734 and the value 15734 /
    // 32767, about 0.48018. Hexadecimal floats carry the values across without rounding.
    const std::string model = PythonOutput(
        "s = 2101988\nfor i in range(50):\n    s = (s * 214013 + 2531011) & 0xFFFFFFFF\n"
        "    print(float.hex(((s >> 16) & 0x7FFF) / 32767))\n");
    std::istringstream lines(model);
    for (double d : layer) {
        std::string line;
        ASSERT_TRUE(static_cast<bool>(std::getline(lines, line))) << "python3 did not run";
        EXPECT_EQ(HexDouble(d), HexDouble(std::strtod(line.c_str(), nullptr)));
    }
    // A state whose next draw is 32767 makes Math.random exactly 1.
    uint32_t seed = 0;
    // The search ends because an odd multiplier makes the step a permutation of all 32-bit states,
    // so some seed leads to a draw of 32767. The unsigned arithmetic wraps just as the mask does
    // in the model.
    for (;; ++seed) {
        if ((((seed * 214013u + 2531011u) >> 16) & 0x7FFFu) == 0x7FFFu) break;
    }
    JS_SeedRandom(seed);
    RValue one = MathCall("random", {});
    // The divisor is 32767, not 32768, so the largest draw reaches 1. Script code that scales and
    // floors this value can land one past its intended range.
    EXPECT_EQ(one.val, 1.0);
}

TEST_F(JsNumberLibrary, BooleanFollowsNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    ZZObjectBase* proto = g_JSLibrary.booleanPrototype;
    // Constructs a Boolean object directly and releases the arguments afterwards. An empty list is
    // passed as a null pointer with a count of 0.
    auto made = [](std::vector<RValue> args) {
        RValue b;
        JS_Boolean_Construct(b, nullptr, nullptr, static_cast<int32_t>(args.size()), args.empty() ? nullptr : args.data());
        for (RValue& a : args) a.Free();
        return b.pObj;
    };
    std::vector<std::string> expressions, layer;
    auto row = [&](const std::string& e, const std::function<RValue()>& f) {
        expressions.push_back(e);
        layer.push_back(Outcome(f));
    };
    row("Boolean()", [] { return CallMember(g_pGlobal, "Boolean", nullptr, {}); });
    row("Boolean(0)", [] { return CallMember(g_pGlobal, "Boolean", nullptr, {Real(0)}); });
    row("Boolean(NaN)", [] { return CallMember(g_pGlobal, "Boolean", nullptr, {Real(NAN)}); });
    row("Boolean('')", [] { return CallMember(g_pGlobal, "Boolean", nullptr, {Text("")}); });
    // Any non-empty text is true, even the word false; only the empty string in the row above
    // converts to false.
    row("Boolean('false')", [] { return CallMember(g_pGlobal, "Boolean", nullptr, {Text("false")}); });
    row("Boolean(-1)", [] { return CallMember(g_pGlobal, "Boolean", nullptr, {Real(-1)}); });
    row("new Boolean(false).toString()", [&] { return CallMember(proto, "toString", made({Bool(false)}), {}); });
    row("new Boolean('x').toString()", [&] { return CallMember(proto, "toString", made({Text("x")}), {}); });
    row("new Boolean().valueOf()", [&] { return CallMember(proto, "valueOf", made({}), {}); });
    row("new Boolean(1).valueOf()", [&] { return CallMember(proto, "valueOf", made({Real(1)}), {}); });
    // Boolean.prototype is itself a Boolean object holding false, so both methods accept it as
    // their this value.
    row("Boolean.prototype.valueOf()", [&] { return CallMember(proto, "valueOf", proto, {}); });
    row("Boolean.prototype.toString()", [&] { return CallMember(proto, "toString", proto, {}); });
    const std::vector<std::string> node = support::NodeValues("", expressions);
    ASSERT_EQ(node.size(), expressions.size());
    for (size_t i = 0; i < node.size(); ++i) EXPECT_EQ(layer[i], node[i]) << expressions[i];

    EXPECT_EQ(Outcome([&] { return CallMember(proto, "toString", JS_NewPlainObject(), {}); }),
              "throw:TypeError: Boolean.toString : object is not a Boolean");
    EXPECT_EQ(Outcome([&] { return CallMember(proto, "valueOf", g_JSLibrary.numberPrototype, {}); }),
              "throw:TypeError: Boolean.valueOf : object is not a Boolean");
    ZZObjectBase* bare = JS_NewPlainObject();
    // Only the class name is set, so the object passes the class test but holds no primitive
    // value. toString then answers "unknown-bool" and valueOf gives undefined, without an
    // exception.
    bare->AddString(JS_InternalName(JS_Internal::Class), "Boolean", 0);
    EXPECT_EQ(Outcome([&] { return CallMember(proto, "toString", bare, {}); }), CanonString("unknown-bool"));
    EXPECT_EQ(Outcome([&] { return CallMember(proto, "valueOf", bare, {}); }), "undefined");
    // Boolean constructs through "@@new@@".
    RValue args[2] = {Obj(GlobalObject("Boolean")), Real(5)};
    RValue b;
    // The first argument is the constructor and the rest are passed on to it, so the new object is
    // made from 5.
    F_JS_New(b, nullptr, nullptr, 2, args);
    ASSERT_EQ(b.Kind(), KIND_OBJECT);
    EXPECT_TRUE(JS_ClassIs(b.pObj, "Boolean"));
    EXPECT_EQ(JS_PrototypeOf(b.pObj), proto);
}
