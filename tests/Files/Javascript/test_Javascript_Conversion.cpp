// The conversions of the script object layer that may run script code, and
// the two comparisons built on them, against node: ToInt32 and ToUint32
// against x|0 and x>>>0, ToPrimitive and DefaultValue over objects with
// valueOf and toString, == and < over a table of every kind, with the layer's
// own rows (int32 numbers, the bound 2^63, Date hints, the TypeError texts).
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "JsWorld.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Compare.h"
#include "Files/Javascript/Javascript_Number.h"
#include "support/NodeOracle.h"

using namespace jstest;

namespace {

// These two count how often the methods below ran, so that a test can tell which one a conversion
// tried and that a primitive calls neither. They run on from test to test, so reset them before
// counting.
int g_valueOfCalls = 0;
int g_toStringCalls = 0;
// Stands in for a valueOf that gives a primitive at once. The result may already hold a value, so
// that is released before the number is written over it.
void ReturnFive(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ++g_valueOfCalls;
    result.Free();
    result = Real(5);
}
void ReturnX(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ++g_toStringCalls;
    ZZSetString(&result, "x");
}
// Unlike x, which is NaN as a number, the text 7 converts to 7. A test can thus see whether a
// string from toString was converted further or handed back as it is.
void ReturnSeven(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ++g_toStringCalls;
    ZZSetString(&result, "7");
}
// An object is no primitive, so a conversion that gets this has to go on to the other method, and
// fails when that one gives an object too.
void ReturnObject(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    result.Free();
    result = Obj(JS_NewPlainObject());
}

// An object with the given methods (null: no property); notCallable gives
// the name the number 1 instead.
ZZObjectBase* WithMethods(BuiltinProc valueOf, BuiltinProc toString, bool notCallable = false) {
    ZZObjectBase* o = JS_NewPlainObject();
    // One number serves both names in the branch below, which makes properties that exist but
    // cannot be called.
    const RValue one = WithFlags(Real(1), PROP_ATTRIBUTES);
    if (valueOf != nullptr) o->AddObject("valueOf", JS_CreateCppFunction(valueOf, 0, false), PROP_ATTRIBUTES);
    if (toString != nullptr) o->AddObject("toString", JS_CreateCppFunction(toString, 0, false), PROP_ATTRIBUTES);
    // The own properties hide whatever the prototype offers under these names, so neither step of
    // a conversion finds a function and the conversion must fail. Passing two nulls without this
    // flag leaves the object with no methods of its own instead.
    if (notCallable) {
        o->AddValue("valueOf", one, PROP_ATTRIBUTES);
        o->AddValue("toString", one, PROP_ATTRIBUTES);
    }
    return o;
}

// Turns a value of the layer into the text the oracle gives for the same value, so that the two
// compare as strings. Kinds without a case of their own, the integer kinds and unset among them,
// come out as "object": a conversion that returned an int32 where a real is due therefore shows as
// a mismatch.
std::string Canon(const RValue& v) {
    switch (v.Kind()) {
        case KIND_REAL:  // node has one NaN, the layer its own bits
            return support::NodeNumber(std::isnan(v.val) ? std::numeric_limits<double>::quiet_NaN() : v.val);
        case KIND_STRING:
            return std::string("string:\"") + v.GetString() + "\"";
        case KIND_BOOL:
            return support::NodeBoolean(v.val != 0.0);
        case KIND_UNDEFINED:
            return "undefined";
        case KIND_NULL:
            return "null";
        default:
            return "object";
    }
}

// node's "error:<its message>" counts as the layer's failed conversion.
std::string ErrorFree(const std::string& node) { return node.rfind("error:", 0) == 0 ? "error" : node; }

class JsConversion : public JsWorld {};

}  // namespace

// Every number goes to both conversions, and node answers the same questions as x|0 and x>>>0.
// Larger magnitudes, where the layer departs from node, are checked apart from these.
TEST_F(JsConversion, ToInt32AndToUint32FollowNodeBelowTwoToTheSixtyThree) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    const double inf = std::numeric_limits<double>::infinity();
    // Picked around the points where 32 bits wrap: 2147483648 gives -2147483648 with |0,
    // 4294967295 gives -1 there and itself with >>>0, and 4294967297 gives 1 with both.
    std::vector<double> values = {0,          -0.0,          1,           -1,          -1.5,        1.5,
                                  2147483647, 2147483648.0,  -2147483648, -2147483649, 4294967295, 4294967296,
                                  4294967297, 1e10,          -1e10,       1e18,        -1e18,      9.2e18,
                                  -9.2e18,    std::nan(""),  inf,         -inf,        0.9999,     -0.9999,
                                  5e-324,     1099511627776.5};
    // A fixed start makes the 400 numbers the same on every run, so a failure can be repeated.
    uint64_t state = 12345;
    for (int i = 0; i < 400; ++i) {
        // One step of a linear congruential generator. Unsigned arithmetic wraps modulo 2^64,
        // which the step relies on.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift by 11 leaves 53 bits, which a double holds exactly, and the exponent added
        // lies between -52 and 9. The magnitude therefore stays below 2^62, under the bound of
        // 2^63 from which the layer and node differ.
        const double magnitude = std::ldexp(static_cast<double>(state >> 11), static_cast<int>((state >> 3) % 62) - 52);
        // The lowest bit, which the shift above drops, picks the sign.
        values.push_back((state & 1) != 0 ? -magnitude : magnitude);
    }
    std::vector<std::string> expressions, layer;
    for (double x : values) {
        const RValue v = Real(x);
        // Sixteen digits and the closing zero need 17 bytes.
        char hex[20];
        uint64_t bits;
        // The number travels to node as its bits. Decimal text could round it or lose the sign of
        // -0.
        std::memcpy(&bits, &x, 8);
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
        RValue i32, u32;
        ASSERT_EQ(JS_ToInt32(&i32, &v), JS_CONVERT_OK);
        ASSERT_EQ(JS_ToUint32(&u32, &v), JS_CONVERT_OK);
        expressions.push_back(std::string("f('") + hex + "') | 0");
        layer.push_back(Canon(i32));
        expressions.push_back(std::string("f('") + hex + "') >>> 0");
        layer.push_back(Canon(u32));
    }
    // f rebuilds the double from the hex digits. DataView reads and writes big-endian unless told
    // otherwise, so both halves agree without a flag.
    const std::string prelude =
        "const f = (h) => { const d = new DataView(new ArrayBuffer(8)); d.setBigUint64(0, BigInt('0x' + h));"
        " return d.getFloat64(0); };";
    const std::vector<std::string> node = support::NodeValues(prelude, expressions);
    ASSERT_EQ(node.size(), expressions.size());
    for (size_t k = 0; k < node.size(); ++k) EXPECT_EQ(layer[k], node[k]) << expressions[k];

    // Magnitudes of 2^63 and above give 0 (node would keep the low bits).
    for (double x : {9223372036854775808.0, 1e19, -1e19, 1e300}) {
        const RValue v = Real(x);
        RValue i32, u32;
        JS_ToInt32(&i32, &v);
        JS_ToUint32(&u32, &v);
        EXPECT_EQ(i32.val, 0.0) << x;
        // For 1e19 node's >>> 0 gives 2313682944, the value modulo 2^32, where the layer gives 0.
        EXPECT_EQ(u32.val, 0.0) << x;
    }
    // Strings and objects convert first.
    RValue s = Str("4294967295");
    RValue out;
    // The text becomes the number 4294967295 first, whose 32 bits are all set, and that is -1 as a
    // signed integer.
    JS_ToInt32(&out, &s);
    EXPECT_EQ(out.val, -1.0);
    s.Free();
    const RValue five = Obj(WithMethods(ReturnFive, nullptr));
    EXPECT_EQ(JS_ToUint32(&out, &five), JS_CONVERT_OK);
    EXPECT_EQ(out.val, 5.0);
    const RValue none = Obj(WithMethods(nullptr, nullptr, true));
    // 3 is put in beforehand to show that a failed conversion does not write to the result.
    out = Real(3);
    EXPECT_EQ(JS_ToInt32(&out, &none), JS_CONVERT_FAILED);
    EXPECT_EQ(out.val, 3.0) << "unchanged";
    // JS_ToInteger returns the number itself and has no code for a failure, so an object that
    // cannot be converted counts as 0.
    EXPECT_EQ(JS_ToInteger(&none), 0.0);
    const RValue minus = Real(-2.75);
    // The fraction is cut towards zero; rounding down would give -3.
    EXPECT_EQ(JS_ToInteger(&minus), -2.0);
    const RValue nan = Real(std::nan(""));
    EXPECT_EQ(JS_ToInteger(&nan), 0.0);
    const RValue negInf = Real(-std::numeric_limits<double>::infinity());
    // Infinity passes through with its sign, while NaN became 0 above.
    EXPECT_EQ(JS_ToInteger(&negInf), -std::numeric_limits<double>::infinity());
}

TEST_F(JsConversion, ToPrimitiveAndDefaultValueFollowNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    struct Case {
        const char* js;
        ZZObjectBase* object;
    };
    // The JavaScript text and the methods of one row have to describe the same object. Together
    // the rows cover one method present, both present, one or both returning objects, both not
    // callable, and none at all.
    const Case objects[] = {
        {"mk({valueOf() { return 5; }})", WithMethods(ReturnFive, nullptr)},
        {"mk({toString() { return '7'; }})", WithMethods(nullptr, ReturnSeven)},
        {"mk({valueOf() { return 5; }, toString() { return 'x'; }})", WithMethods(ReturnFive, ReturnX)},
        {"mk({valueOf() { return {}; }, toString() { return 'x'; }})", WithMethods(ReturnObject, ReturnX)},
        {"mk({valueOf() { return 5; }, toString() { return {}; }})", WithMethods(ReturnFive, ReturnObject)},
        {"mk({valueOf() { return {}; }, toString() { return {}; }})", WithMethods(ReturnObject, ReturnObject)},
        {"mk({valueOf: 1, toString: 1})", WithMethods(nullptr, nullptr, true)},
        {"mk({})", WithMethods(nullptr, nullptr)},
    };
    std::vector<std::string> expressions, layer;
    for (const Case& c : objects) {
        const RValue v = Obj(c.object);
        // Number hint (unary plus), String hint (String()), and the default
        // value the layer's own callers ask for with hint Number.
        RValue n, s;
        // Asks for a number, so valueOf goes first. In the fourth row it returns an object,
        // toString then gives x, and the answer is NaN.
        const int nc = JS_ToNumber(&n, &v);
        expressions.push_back(std::string("+") + c.js);
        layer.push_back(nc == JS_CONVERT_OK ? Canon(n) : "error");
        // Asks for a string, so toString goes first. With both methods giving primitives the
        // answer is x; when toString returns an object, valueOf's 5 is used and becomes the text
        // 5.
        const int sc = JS_ToString(&s, &v);
        expressions.push_back(std::string("String(") + c.js + ")");
        layer.push_back(sc == JS_CONVERT_OK ? Canon(s) : "error");
        // A failed JS_ToString leaves nothing in s to release.
        if (s.Kind() != KIND_UNSET) s.Free();
        RValue p;
        // ToPrimitive returns what the method gave without converting it further: the second row
        // stays the string 7 here, while the unary plus above makes the number 7 of it.
        const int pc = F_JS_ToPrimitive(&p, &v, KIND_REAL);
        expressions.push_back(std::string("prim(") + c.js + ", 'number')");
        layer.push_back(pc == JS_CONVERT_OK ? Canon(p) : "error");
        p.Free();
        RValue q;
        const int qc = F_JS_ToPrimitive(&q, &v, KIND_STRING);
        expressions.push_back(std::string("prim(") + c.js + ", 'string')");
        layer.push_back(qc == JS_CONVERT_OK ? Canon(q) : "error");
        q.Free();
    }
    // JavaScript has no plain expression for ToPrimitive alone, so prim spells out its steps: try
    // both methods in the order of the hint and take the first result that is no object. null
    // needs a test of its own because typeof calls it an object.
    const std::string prelude =
        "const mk = (o) => o;  // plain objects: Object.prototype's members as in the layer\n"
        "const prim = (o, hint) => { const order = hint === 'string' ? ['toString', 'valueOf'] : ['valueOf', "
        "'toString'];\n"
        "  for (const m of order) { if (typeof o[m] === 'function') { const r = o[m](); if (r === null || (typeof r "
        "!== 'object' && typeof r !== 'function')) return r; } }\n"
        "  throw new TypeError('no primitive'); };";
    const std::vector<std::string> node = support::NodeValues(prelude, expressions);
    ASSERT_EQ(node.size(), expressions.size());
    // The message of node's TypeError is its own, so only the fact of the failure is compared.
    for (size_t k = 0; k < node.size(); ++k) EXPECT_EQ(layer[k], ErrorFree(node[k])) << expressions[k];
    // A failed conversion is told by the return code and must not add a report to g_Errors.
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

TEST_F(JsConversion, DefaultValueOrdersAndPrimitives) {
    // valueOf returning an object: toString's string, with hint Number.
    ZZObjectBase* o = WithMethods(ReturnObject, ReturnX);
    RValue result = Real(1);
    EXPECT_EQ(JS_Object_DefaultValue(o, &result, KIND_REAL), JS_CONVERT_OK);
    EXPECT_EQ(Canon(result), "string:\"x\"");
    result.Free();
    // Neither callable: code 1, the result kept, nothing thrown.
    result = Real(1);
    // The flag is global, so it is cleared first; otherwise an exception left from before would be
    // taken for one of this call.
    JS_PendingException.pending = false;
    EXPECT_EQ(JS_Object_DefaultValue(WithMethods(nullptr, nullptr, true), &result, KIND_REAL), JS_CONVERT_FAILED);
    EXPECT_EQ(result.val, 1.0);
    EXPECT_FALSE(JS_PendingException.pending);
    // Without a hint a Date tries toString first, any other object valueOf.
    ZZObjectBase* date = WithMethods(ReturnFive, ReturnX);
    // The internal class entry is all that makes this object a Date to the conversion; its methods
    // are the same as those of the plain object used below.
    date->AddString(JS_InternalName(JS_Internal::Class), "Date", 0);
    g_valueOfCalls = g_toStringCalls = 0;
    // The hint -1 stands for no hint. The count of 0 for valueOf then shows that toString was not
    // only preferred but that the other method was never tried.
    EXPECT_EQ(JS_Object_DefaultValue(date, &result, -1), JS_CONVERT_OK);
    EXPECT_EQ(Canon(result), "string:\"x\"");
    EXPECT_EQ(g_valueOfCalls, 0);
    result.Free();
    EXPECT_EQ(JS_Object_DefaultValue(WithMethods(ReturnFive, ReturnX), &result, -1), JS_CONVERT_OK);
    EXPECT_EQ(result.val, 5.0);
    // A hint of an integer kind asks for a number as KIND_REAL does, so valueOf goes first again.
    EXPECT_EQ(JS_Object_DefaultValue(WithMethods(ReturnFive, ReturnX), &result, KIND_INT64), JS_CONVERT_OK);
    EXPECT_EQ(result.val, 5.0);
    // A primitive is copied without calling anything.
    g_valueOfCalls = g_toStringCalls = 0;
    RValue text = Str("t");
    RValue copy;
    EXPECT_EQ(F_JS_ToPrimitive(&copy, &text, KIND_REAL), JS_CONVERT_OK);
    // The copy shares the string record with the original, so both have to be freed.
    EXPECT_EQ(copy.pString, text.pString);
    EXPECT_EQ(g_valueOfCalls + g_toStringCalls, 0);
    copy.Free();
    text.Free();
    // ToString: the other kinds.
    const RValue iterator = OfKind(KIND_ITERATOR);
    RValue shown;
    // A kind that JavaScript does not know still converts, to a fixed text, and the code says the
    // conversion worked.
    EXPECT_EQ(JS_ToString(&shown, &iterator), JS_CONVERT_OK);
    EXPECT_STREQ(shown.GetString(), "[[unknown]]");
    shown.Free();
    const RValue t = Bool(true);
    JS_ToString(&shown, &t);
    EXPECT_STREQ(shown.GetString(), "true");
    shown.Free();
    // A failed object conversion leaves the result unset.
    shown = Real(4);
    const RValue none = Obj(WithMethods(nullptr, nullptr, true));
    EXPECT_EQ(JS_ToString(&shown, &none), JS_CONVERT_FAILED);
    // Here ToString differs from ToInt32: a failure clears the 4 that was there instead of keeping
    // it.
    EXPECT_EQ(shown.Kind(), KIND_UNSET);
}

// All ordered pairs of 34 values are compared with == and with <, which makes 2312 answers. Each
// list of them is built in the same order as the questions to node.
TEST_F(JsConversion, EqualityAndRelationalComparisonFollowNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    const double inf = std::numeric_limits<double>::infinity();
    struct Value {
        const char* js;
        RValue v;
    };
    std::vector<Value> values;
    values.push_back({"undefined", RValue()});
    values.push_back({"null", Null()});
    values.push_back({"true", Bool(true)});
    values.push_back({"false", Bool(false)});
    values.push_back({"0", Real(0)});
    values.push_back({"-0", Real(-0.0)});
    values.push_back({"NaN", Real(std::nan(""))});
    values.push_back({"Infinity", Real(inf)});
    values.push_back({"-Infinity", Real(-inf)});
    values.push_back({"1", Real(1)});
    values.push_back({"5", Real(5)});
    values.push_back({"1.5", Real(1.5)});
    values.push_back({"''", Str("")});
    values.push_back({"'0'", Str("0")});
    values.push_back({"'1'", Str("1")});
    values.push_back({"'5'", Str("5")});
    // The blanks are dropped when the text becomes a number, so this equals 5, but it does not
    // equal '5', because two strings are compared by their text.
    values.push_back({"' 5 '", Str(" 5 ")});
    // abc, ab and a are prefixes of one another: where the shorter text ends, it is the lesser
    // one.
    values.push_back({"'abc'", Str("abc")});
    values.push_back({"'ab'", Str("ab")});
    values.push_back({"'b'", Str("b")});
    values.push_back({"'a'", Str("a")});
    // The first byte here is 0xC3, which has to sort above the z of the next row. Compared as
    // signed characters it would be negative and sort below it.
    values.push_back({"'\\u00e9'", Str("\xc3\xa9")});
    values.push_back({"'z'", Str("z")});
    values.push_back({"'1e3'", Str("1e3")});
    // A hexadecimal text counts as its number, 16, so it is greater than 8 and not NaN.
    values.push_back({"'0x10'", Str("0x10")});
    values.push_back({"'Infinity'", Str("Infinity")});
    // The text true is NaN as a number while the boolean true is 1, so the two are not equal.
    values.push_back({"'true'", Str("true")});
    values.push_back({"7", Int32(7)});
    values.push_back({"8", Int32(8)});
    values.push_back({"5", Int64(5)});
    // Two objects with equal primitives: each equals 5, but == between the two goes by identity
    // and gives false. < and >= convert both, so o5 >= o5b is true.
    values.push_back({"o5", Obj(WithMethods(ReturnFive, nullptr))});
    values.push_back({"o5b", Obj(WithMethods(ReturnFive, nullptr))});
    values.push_back({"ox", Obj(WithMethods(nullptr, ReturnX))});
    // This one fails only where a conversion is needed. Compared with itself, null or undefined by
    // ==, it gets an answer without one.
    values.push_back({"onone", Obj(WithMethods(nullptr, nullptr, true))});
    // lt asks twice because JavaScript has no expression for the undefined outcome: when both a <
    // b and a >= b are false, as with NaN, the comparison was undefined.
    std::string prelude =
        "const mk = (o) => o;  // plain objects: Object.prototype's members as in the layer\n"
        "const o5 = mk({valueOf() { return 5; }}), o5b = mk({valueOf() { return 5; }});\n"
        "const ox = mk({toString() { return 'x'; }}), onone = mk({valueOf: 1, toString: 1});\n"
        "const lt = (a, b) => (a < b) ? 'lt' : (a >= b) ? 'ge' : 'undefined';\n"
        "const V = [";
    for (const Value& v : values) prelude += std::string(v.js) + ", ";
    prelude += "];";
    std::vector<std::string> expressions, layer;
    for (size_t i = 0; i < values.size(); ++i) {
        for (size_t j = 0; j < values.size(); ++j) {
            const std::string a = "V[" + std::to_string(i) + "]", b = "V[" + std::to_string(j) + "]";
            RValue eq;
            eq.kind = KIND_BOOL;
            const int ec = JS_AbstractEquals(&eq, &values[i].v, &values[j].v);
            expressions.push_back(a + " == " + b);
            layer.push_back(ec == JS_CONVERT_OK ? support::NodeBoolean(eq.val != 0.0) : "error");
            RValue lt;
            const int lc = JS_RelationalCompare(&lt, &values[i].v, &values[j].v, true);
            expressions.push_back("lt(" + a + ", " + b + ")");
            // The order of these tests matters: val says something about the comparison only once
            // a failure and the undefined outcome are ruled out.
            layer.push_back(lc != JS_CONVERT_OK                 ? "error"
                            : lt.Kind() == KIND_UNDEFINED        ? "string:\"undefined\""
                            : lt.val != 0.0                      ? "string:\"lt\""
                                                                 : "string:\"ge\"");
        }
    }
    const std::vector<std::string> node = support::NodeValues(prelude, expressions);
    ASSERT_EQ(node.size(), expressions.size());
    for (size_t k = 0; k < node.size(); ++k) EXPECT_EQ(layer[k], ErrorFree(node[k])) << expressions[k];
    for (Value& v : values) v.v.Free();
    g_Errors.clear();  // the unhandled TypeErrors of onone's comparisons
}

// These rows cannot be asked from node, either because JavaScript lacks the kinds or because the
// layer answers differently on purpose.
TEST_F(JsConversion, TheLayersOwnComparisonRows) {
    // int32 and int64 are numbers to ==, as to ===.
    RValue eq;
    const RValue seven = Int32(7), sevenAgain = Int32(7), eight = Int32(8), bigSeven = Int64(7);
    JS_AbstractEquals(&eq, &seven, &sevenAgain);
    EXPECT_EQ(eq.val, 1.0);
    JS_AbstractEquals(&eq, &seven, &bigSeven);
    EXPECT_EQ(eq.val, 1.0);
    RValue lt;
    JS_RelationalCompare(&lt, &seven, &eight, true);
    // The outcome of a comparison is a real 1 or 0, not a boolean, so a caller that wants a
    // boolean has to make one.
    EXPECT_EQ(lt.Kind(), KIND_REAL);
    EXPECT_EQ(lt.val, 1.0);
    // == writes only the payload.
    eq.kind = KIND_INT32;
    const RValue a = Real(1);
    RValue one = Str("1");
    JS_AbstractEquals(&eq, &a, &one);
    EXPECT_EQ(eq.kind, static_cast<uint32_t>(KIND_INT32));
    EXPECT_EQ(eq.val, 1.0);
    one.Free();
    // The engine's other kinds equal nothing, not even themselves.
    const RValue pair = Obj(JS_NewAccessorPair(nullptr, nullptr));
    const RValue iterator = OfKind(KIND_ITERATOR);
    JS_AbstractEquals(&eq, &iterator, &iterator);
    EXPECT_EQ(eq.val, 0.0);
    (void)pair;
    // Strings by code point: U+FFFF below U+1F600 (node compares UTF-16
    // units and says otherwise); bytes of malformed text decide unsigned.
    RValue ffff = Str("\xef\xbf\xbf"), smile = Str("\xf0\x9f\x98\x80");
    JS_RelationalCompare(&lt, &ffff, &smile, true);
    EXPECT_EQ(lt.val, 1.0);
    RValue bad1 = Str("a\xff"), bad2 = Str("a\xfe");
    JS_RelationalCompare(&lt, &bad2, &bad1, true);
    EXPECT_EQ(lt.val, 1.0);
    JS_RelationalCompare(&lt, &bad1, &bad2, true);
    // A plain 0 says that the greater text is not less. Malformed text still gets a definite
    // answer, not the undefined one.
    EXPECT_EQ(lt.val, 0.0);
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
    for (RValue* v : {&ffff, &smile, &bad1, &bad2}) v->Free();
}

// The thrown text is part of what scripts see, so it is compared whole and not just searched for.
TEST_F(JsConversion, FailedConversionsThrowTheirTypeErrors) {
    const RValue none = Obj(WithMethods(nullptr, nullptr, true));
    const RValue five = Real(5);
    RValue text = Str("5");
    struct Case {
        const RValue* x;
        const RValue* y;
        bool relational;
        const char* thrown;
    };
    // For == the message names the operand that failed, on either side and with a number or a
    // string as the other operand.
    const Case cases[] = {
        {&none, &five, false, "TypeError: Failed to convert left-hand-side of == to a primitive."},
        {&five, &none, false, "TypeError: Failed to convert right-hand-side of == to a primitive."},
        {&none, &text, false, "TypeError: Failed to convert left-hand-side of == to a primitive."},
        {&text, &none, false, "TypeError: Failed to convert right-hand-side of == to a primitive."},
        {&none, &five, true, "TypeError: Comparison failed to convert left argument to primitive value."},
        {&five, &none, true, "TypeError: Comparison failed to convert left argument to primitive value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thrown);
        RValue r;
        // Starts at a value that is not the expected code, so the check below passes only if the
        // function inside the lambda ran and set it.
        int code = -1;
        const std::string thrown = ErrorConsole([&] {
            code = c.relational ? JS_RelationalCompare(&r, c.x, c.y, true) : JS_AbstractEquals(&r, c.x, c.y);
        });
        EXPECT_EQ(code, JS_CONVERT_FAILED);
        EXPECT_EQ(thrown, c.thrown);
    }
    // A TypeError thrown to the script comes through the error console. The layer's own reports
    // are a separate list, and it has to stay empty.
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
    text.Free();
}

TEST_F(JsConversion, IsNaNAndIsFinite) {
    struct Case {
        RValue arg;
        // False makes the calls below pass a count of 0 and a null array. A missing argument then
        // answers like undefined: NaN, and not finite.
        bool hasArg;
        bool nan;
        bool finite;
    };
    std::vector<Case> cases;
    cases.push_back({Real(1), true, false, true});
    cases.push_back({Real(std::nan("")), true, true, false});
    // Infinity is neither NaN nor finite, so one function is not simply the opposite of the other.
    cases.push_back({Real(std::numeric_limits<double>::infinity()), true, false, false});
    cases.push_back({Str("12"), true, false, true});
    // The whole text has to be a number: a leading 12 is not enough, and the result is NaN.
    cases.push_back({Str("12abc"), true, true, false});
    cases.push_back({RValue(), true, true, false});
    cases.push_back({RValue(), false, true, false});
    // When the object cannot be converted, the functions still answer, as they do for NaN.
    cases.push_back({Obj(WithMethods(nullptr, nullptr, true)), true, true, false});
    for (Case& c : cases) {
        RValue r;
        // Called directly as a native, without a this or other: the answer depends on the argument
        // alone.
        F_JS_isNaN(r, nullptr, nullptr, c.hasArg ? 1 : 0, c.hasArg ? &c.arg : nullptr);
        EXPECT_EQ(r.Kind(), KIND_BOOL);
        EXPECT_EQ(r.val != 0.0, c.nan);
        F_JS_isFinite(r, nullptr, nullptr, c.hasArg ? 1 : 0, c.hasArg ? &c.arg : nullptr);
        EXPECT_EQ(r.val != 0.0, c.finite);
        // The table owns its strings and objects, so each is released once both functions have
        // read it.
        c.arg.Free();
    }
}
