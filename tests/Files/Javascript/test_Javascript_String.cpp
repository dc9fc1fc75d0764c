// The String library on a booted game with the layer on: String objects and
// their index properties, the constructor and fromCharCode, the members
// against node on texts with a supplementary character and a private-use
// one, the layer's own rules where they differ from node, and the case maps
// of every assigned code point against node's.
#include <utf8proc.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/Javascript_ArrayLibrary.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_String.h"
#include "Files/Javascript/Javascript_UTF16.h"
#include "JsLibraryCalls.h"
#include "JsWorld.h"
#include "support/NodeOracle.h"
#include "support/RunProgram.h"

using namespace jstest;

namespace {

// The string pool is released first, while the world set up by the base fixture still stands.
class JsString : public JsWorld {
  protected:
    void TearDown() override {
        ReleaseStringPool();
        JsWorld::TearDown();
    }
};

// The prototype the members are looked up on. The rows pass the this value to CallMember
// separately, so one prototype serves every text.
ZZObjectBase* Proto() { return g_JSLibrary.stringPrototype; }
// Gives null when the global String is not an object. The pointer is returned after the RValue it
// was read from is freed, so the caller borrows the object and does not own it.
ZZObjectBase* StringCtor() {
    RValue v = Read(g_pGlobal, "String");
    ZZObjectBase* o = v.Kind() == KIND_OBJECT ? v.pObj : nullptr;
    v.Free();
    return o;
}

// The String object a primitive text becomes (ToObject).
ZZObjectBase* Wrapped(const std::string& text) {
    RValue s = Text(text);
    RValue o;
    // Both checks are non-fatal: a failure is reported and the caller goes on with whatever o
    // holds.
    EXPECT_EQ(F_JS_ToObject(&o, &s), 0);
    EXPECT_TRUE(JS_ClassIs(o.pObj, "String"));
    return o.pObj;
}

// node's canonical text of a result: numbers by bits, strings as JSON, an
// array as the JSON text of its string elements (as JSON.stringify).
std::string Canon(const RValue& v) {
    // Layer values must come out in exactly the form node's values are given in, because the tests
    // compare the two as plain text.
    switch (v.Kind()) {
        case KIND_REAL:
            return support::NodeNumber(v.val);
        case KIND_STRING:
            return CanonString(v.GetString());
        case KIND_BOOL:
            return support::NodeBoolean(v.val != 0.0);
        case KIND_UNDEFINED:
            return "undefined";
        case KIND_OBJECT: {
            // Objects other than arrays are reduced to one word, so two different ones would
            // compare equal.
            if (!JS_ClassIs(v.pObj, "Array")) return "object";
            std::string json = "[";
            // The elements live in a separate object whose slots are walked by index. An element
            // that holds no string is written as a quoted question mark.
            const ZZObjectBase* e = JS_ElementsOf(v.pObj);
            for (int32_t i = 0; i < e->slotCount; ++i)
                json += (i > 0 ? "," : "") + JsonOf(e->slots[i].GetString() != nullptr ? e->slots[i].GetString() : "?");
            // The JSON text is itself a string result, so it goes through CanonString like the
            // strings that j returns in node: the elements a and b first become ["a","b"] and that
            // text is then put in canonical form.
            return CanonString(json + "]");
        }
        default:
            return "?";
    }
}

// The this text of the rows and its JavaScript form.
const char* kText = "a\xF0\x9F\x98\x80" "b\xEE\x80\x80" "ca\xF0\x9F\x98\x80";
// s must spell the same text as kText, nine UTF-16 units: a at 0, a surrogate pair at 1 and 2, b
// at 3, U+E000 at 4, c at 5, a at 6 and a second pair at 7 and 8. j makes array results comparable
// as strings.
const char* kPrelude = "const s = 'a\\u{1F600}b\\uE000ca\\u{1F600}';\n"
                       "const j = (a) => JSON.stringify(a);\n";

std::string g_Replaced;
// Shows which arguments a function replacer receives, by joining them with bars inside angle
// brackets. Replacing a in xay passes the match, its position and the whole text, so the call
// gives <a|1|xay>.
void Replacer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    std::string text = "<";
    for (int32_t i = 0; i < argc; ++i) text += TextOfValue(args[i]) + (i + 1 < argc ? "|" : "");
    // The old value is freed before the new text overwrites it.
    result.Free();
    ZZSetString(&result, (text + ">").c_str());
}

}  // namespace

// Each row runs the layer at once and stores the matching JavaScript expression. Node then
// evaluates all the expressions in one run, and the two lists are compared index by index.
TEST_F(JsString, MembersFollowNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    std::vector<std::string> expressions, layer;
    // Takes over v: its canonical text is kept and the value freed. Both vectors grow together, so
    // equal indexes belong to the same row.
    auto row = [&](const std::string& js, RValue v) {
        expressions.push_back(js);
        layer.push_back(Canon(v));
        v.Free();
    };
    // Calls the member with a fresh String object as this, so no row sees the state another row
    // left.
    auto on = [&](const std::string& text, const char* member, std::vector<RValue> args) {
        return CallMember(Proto(), member, Wrapped(text), std::move(args));
    };
    const std::string smile = "\xF0\x9F\x98\x80";
    // Length counts UTF-16 units: 9 here, against 15 UTF-8 bytes and 7 code points.
    row("s.length", Read(Wrapped(kText), "length"));
    // Every valid index of the text. Indexes 1, 2, 7 and 8 fall on halves of surrogate pairs, so
    // charAt must give a lone surrogate there, and charCodeAt(1) is 0xD83D. Out-of-range
    // charCodeAt differs from node and is checked in TheLayersOwnRules.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
        row("s.charAt(" + std::to_string(i) + ")", on(kText, "charAt", {Real(i)}));
        row("s.charCodeAt(" + std::to_string(i) + ")", on(kText, "charCodeAt", {Real(i)}));
    }
    // 9 is the first index past the end and gives the empty string, as do 10 and -1. A missing
    // index counts as 0, and the text "2" is converted to a number first.
    row("s.charAt(9)", on(kText, "charAt", {Real(9)}));
    row("s.charAt(10)", on(kText, "charAt", {Real(10)}));
    row("s.charAt(-1)", on(kText, "charAt", {Real(-1)}));
    row("s.charAt()", on(kText, "charAt", {}));
    row("'ab'.charAt(5)", on("ab", "charAt", {Real(5)}));
    row("s.charAt('2')", on(kText, "charAt", {Text("2")}));
    // The needles cover a single match (b at 3), two matches (a at 0 and 6, the pair at 1 and 7),
    // no match (zz) and the empty string, which matches at every position.
    for (auto [js, needle] : std::vector<std::pair<std::string, std::string>>{
             {"'b'", "b"}, {"'\\u{1F600}'", smile}, {"''", ""}, {"'zz'", "zz"}, {"'a'", "a"}, {"'\\uE000c'", "\xEE\x80\x80" "c"}}) {
        row("s.indexOf(" + js + ")", on(kText, "indexOf", {Text(needle)}));
        row("s.lastIndexOf(" + js + ")", on(kText, "lastIndexOf", {Text(needle)}));
        // Position 2 lies inside the first pair: indexOf of the supplementary character then finds
        // 7, while lastIndexOf still finds 1. Position 99 is past the end and is clamped to the
        // length, so indexOf of the empty string gives 9.
        for (int pos : {2, 4, 99}) {
            row("s.indexOf(" + js + ", " + std::to_string(pos) + ")", on(kText, "indexOf", {Text(needle), Real(pos)}));
            row("s.lastIndexOf(" + js + ", " + std::to_string(pos) + ")",
                on(kText, "lastIndexOf", {Text(needle), Real(pos)}));
        }
    }
    // A negative start counts as 0, so the empty string is found at 0.
    row("s.indexOf('', -5)", on(kText, "indexOf", {Text(""), Real(-5)}));
    // The same bounds part the two members. For (2, 1) slice is empty while substring swaps them
    // and gives unit 1. For (-3, -1) slice counts from the end and gives units 6 and 7, while
    // substring clamps both to 0 and is empty.
    for (auto [a, b] : std::vector<std::pair<double, double>>{{1, 2}, {2, 1}, {0, 3}, {-3, -1}, {3, 100}, {-100, 2}, {5, 5}}) {
        // %g prints these whole numbers without a fraction, so the text is a valid JavaScript
        // argument list and matches the values passed to the layer.
        char args[64];
        std::snprintf(args, sizeof args, "(%g, %g)", a, b);
        row(std::string("s.slice") + args, on(kText, "slice", {Real(a), Real(b)}));
        row(std::string("s.substring") + args, on(kText, "substring", {Real(a), Real(b)}));
    }
    row("s.slice(2)", on(kText, "slice", {Real(2)}));
    row("s.slice(-3)", on(kText, "slice", {Real(-3)}));
    row("s.substring(4)", on(kText, "substring", {Real(4)}));
    // RValue{} stands for an explicit undefined, and an undefined end means the length of the
    // text.
    row("s.slice(1, undefined)", on(kText, "slice", {Real(1), RValue{}}));
    // The number argument is converted to text before it is joined.
    row("s.concat('x', 1, '\\uE000')", on(kText, "concat", {Text("x"), Real(1), Text("\xEE\x80\x80")}));
    row("'q'.concat()", on("q", "concat", {}));
    // split
    row("j('a,b,c'.split(',', 2))", on("a,b,c", "split", {Text(","), Real(2)}));
    // Empty pieces are kept, the last one too: a, b, an empty text, c and another empty text.
    row("j('a,b,,c,'.split(','))", on("a,b,,c,", "split", {Text(",")}));
    // The empty text split by the empty separator gives no elements, but split by a comma, in the
    // next row, it gives one empty element.
    row("j(''.split(''))", on("", "split", {Text("")}));
    row("j(''.split(','))", on("", "split", {Text(",")}));
    // An empty separator cuts between UTF-16 units, not code points, so one supplementary
    // character gives two lone surrogates.
    row("j('\\u{1F600}'.split(''))", on(smile, "split", {Text("")}));
    row("j(s.split(''))", on(kText, "split", {Text("")}));
    row("j(s.split('', 3))", on(kText, "split", {Text(""), Real(3)}));
    row("j(s.split('\\uE000'))", on(kText, "split", {Text("\xEE\x80\x80")}));
    // The text ends with the separator, so the last of the three pieces is empty.
    row("j(s.split('\\u{1F600}'))", on(kText, "split", {Text(smile)}));
    // Without a separator the whole text is the only element.
    row("j('abc'.split())", on("abc", "split", {}));
    // A separator equal to the whole text leaves an empty piece on each side.
    row("j('abc'.split('abc'))", on("abc", "split", {Text("abc")}));
    row("j('a,b'.split(',', 0))", on("a,b", "split", {Text(","), Real(0)}));
    // replace
    row("'a'.replace('a', '[$&]')", on("a", "replace", {Text("a"), Text("[$&]")}));
    // The pattern $$ stands for one dollar sign, so the result is x$y.
    row("'xay'.replace('a', '$$')", on("xay", "replace", {Text("a"), Text("$$")}));
    // The two patterns insert the text before the match and the text after it: x, then x|y, then
    // y, which makes xx|yy.
    row("'xay'.replace('a', \"$`|$'\")", on("xay", "replace", {Text("a"), Text("$`|$'")}));
    // A string pattern has no captures, so $1 stays as written, and so does a dollar sign at the
    // end: x$1$y.
    row("'xay'.replace('a', '$1$')", on("xay", "replace", {Text("a"), Text("$1$")}));
    row("'xay'.replace('q', 'z')", on("xay", "replace", {Text("q"), Text("z")}));
    // A string pattern replaces the first match only, giving xbya.
    row("'xaya'.replace('a', 'b')", on("xaya", "replace", {Text("a"), Text("b")}));
    // An empty pattern matches at 0, so the replacement goes in front.
    row("'xay'.replace('', '-')", on("xay", "replace", {Text(""), Text("-")}));
    row("s.replace('\\uE000', '$&$&')", on(kText, "replace", {Text("\xEE\x80\x80"), Text("$&$&")}));
    row("'xay'.replace('a', (...p) => '<' + p.join('|') + '>')",
        on("xay", "replace", {Text("a"), Obj(JS_CreateCppFunction(Replacer, 1, false))}));
    // trim and the case maps
    row("'  \\t a b \\n\\r\\f'.trim()", on("  \t a b \n\r\f", "trim", {}));
    // The no-break space and the line and paragraph separators count as white space at the ends;
    // the space between x and y stays.
    row("'\\u00a0x y\\u2028\\u2029'.trim()", on("\xC2\xA0x y\xE2\x80\xA8\xE2\x80\xA9", "trim", {}));
    row("'   '.trim()", on("   ", "trim", {}));
    row("s.trim()", on(kText, "trim", {}));
    // s has characters without case, which must pass through unchanged. The second text mixes
    // ASCII with accented Latin and Greek letters of two bytes each.
    for (const char* member : {"toUpperCase", "toLowerCase"}) {
        row(std::string("s.") + member + "()", on(kText, member, {}));
        row(std::string("'\\u00c0b\\u00e7\\u0391\\u03c9 z'.") + member + "()",
            on("\xC3\x80" "b\xC3\xA7\xCE\x91\xCF\x89 z", member, {}));
        row(std::string("''.") + member + "()", on("", member, {}));
    }
    // fromCharCode
    ZZObjectBase* ctor = StringCtor();
    // fromCharCode is called without a this value, since it works from its arguments alone.
    auto from = [&](std::vector<RValue> units) { return CallMember(ctor, "fromCharCode", nullptr, std::move(units)); };
    // A high unit followed by a low one joins into one supplementary character. The rows after it
    // leave surrogates unpaired, by a wrong neighbour, by standing alone or by reversed order, and
    // these must survive as they are.
    row("String.fromCharCode(0xD83D, 0xDE00)", from({Real(0xD83D), Real(0xDE00)}));
    row("String.fromCharCode(0xD83D, 0x41)", from({Real(0xD83D), Real(0x41)}));
    row("String.fromCharCode(0xD83D)", from({Real(0xD83D)}));
    row("String.fromCharCode(0xE000)", from({Real(0xE000)}));
    row("String.fromCharCode(0xDE00, 0xD83D)", from({Real(0xDE00), Real(0xD83D)}));
    // Each argument is converted to a number and cut to 16 bits: 66.9 gives 0x42, -1 gives 0xFFFF,
    // 0x10043 gives 0x43 and the text "68" gives 0x44.
    row("String.fromCharCode(65, 66.9, -1, 0x10043, '68')", from({Real(65), Real(66.9), Real(-1), Real(0x10043), Text("68")}));
    row("String.fromCharCode()", from({}));
    // The constructor called and String objects.
    row("String()", CallMember(g_pGlobal, "String", nullptr, {}));
    row("String(12.5)", CallMember(g_pGlobal, "String", nullptr, {Real(12.5)}));
    // An explicit undefined becomes the text undefined, whereas the call without arguments gives
    // the empty string.
    row("String(undefined)", CallMember(g_pGlobal, "String", nullptr, {RValue{}}));
    RValue none;
    JS_String_Construct(none, nullptr, nullptr, 0, nullptr);
    row("new String().length", Read(none.pObj, "length"));
    JS_PropertyName zeroName("0");
    // Looking for the name 0 is enough here: index names start at 0, so a text without that name
    // has none.
    row("Object.keys(new String()).length", Real(JS_FindNamed(none.pObj, zeroName) == nullptr ? 0 : 1));
    RValue smileText = Text(smile);
    RValue one;
    JS_String_Construct(one, nullptr, nullptr, 1, &smileText);
    // One code point but two units: length is 2, and indexes 0 and 1 read the two halves.
    row("new String('\\u{1F600}').length", Read(one.pObj, "length"));
    row("new String('\\u{1F600}')[0]", Read(one.pObj, "0"));
    row("new String('\\u{1F600}')[1]", Read(one.pObj, "1"));
    ZZObjectBase* ab = Wrapped("ab");
    row("new String('ab')[1]", Read(ab, "1"));
    row("new String('ab')[2]", Read(ab, "2"));
    RValue d;
    // The descriptor's attributes come back in the flags of d. In node an index property is
    // enumerable but neither writable nor configurable.
    JS_GetOwnProperty(ab, &d, "1");
    row("Object.getOwnPropertyDescriptor(new String('ab'), '1').writable", Bool((d.flags & PROP_WRITABLE) != 0));
    row("Object.getOwnPropertyDescriptor(new String('ab'), '1').enumerable", Bool((d.flags & PROP_ENUMERABLE) != 0));
    row("Object.getOwnPropertyDescriptor(new String('ab'), '1').configurable",
        Bool((d.flags & PROP_CONFIGURABLE) != 0));
    d.Free();
    // Only the exact decimal form of a number names an index, so 01 and 1.0 must not reach unit 1.
    // KIND_UNSET marks a property that was not found.
    for (const char* name : {"01", "-1", "1.0", "x"}) {
        RValue got;
        JS_GetProperty(ab, &got, name);
        row(std::string("'") + name + "' in new String('ab')", Bool(got.Kind() != KIND_UNSET));
        got.Free();
    }
    // Assigning an index changes nothing.
    RValue z = Text("z");
    // The node expression catches an error because strict code throws on such an assignment; both
    // sides then read back the unchanged a.
    JS_Put(ab, &z, "0", false);
    row("(() => { const o = new String('ab'); try { o[0] = 'z'; } catch (e) {} return o[0]; })()", Read(ab, "0"));
    row("new String('ab').toString()", CallMember(Proto(), "toString", ab, {}));
    row("new String('ab').valueOf()", CallMember(Proto(), "valueOf", ab, {}));
    row("'b'.localeCompare('a')", on("b", "localeCompare", {Text("a")}));
    row("'a'.localeCompare('a')", on("a", "localeCompare", {Text("a")}));
    row("'a'.localeCompare('b')", on("a", "localeCompare", {Text("b")}));

    const std::vector<std::string> node = support::NodeValues(kPrelude, expressions);
    // Fatal, because the loop below indexes both lists by node's count and a short answer would
    // pair up the wrong rows.
    ASSERT_EQ(node.size(), expressions.size());
    for (size_t i = 0; i < node.size(); ++i) EXPECT_EQ(layer[i], node[i]) << expressions[i];
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

// "Part" rows: where the layer's own rule differs from node, what it gives.
TEST_F(JsString, TheLayersOwnRules) {
    // Unlike the lambda of the same name in MembersFollowNode, this one returns the canonical text
    // and frees the result itself.
    auto on = [&](const std::string& text, const char* member, std::vector<RValue> args) {
        RValue r = CallMember(Proto(), member, Wrapped(text), std::move(args));
        std::string c = Canon(r);
        r.Free();
        return c;
    };
    // charCodeAt out of range is 0, not NaN.
    EXPECT_EQ(on("ab", "charCodeAt", {Real(5)}), support::NodeNumber(0));
    EXPECT_EQ(on("ab", "charCodeAt", {Real(-1)}), support::NodeNumber(0));
    // A negative lastIndexOf position finds nothing, even at 0.
    EXPECT_EQ(on("abc", "lastIndexOf", {Text("a"), Real(-3)}), support::NodeNumber(-1));
    // An explicit undefined limit is 0.
    EXPECT_EQ(on("a,b", "split", {Text(","), RValue{}}), CanonString("[]"));
    // A function replacer gets the byte position.
    RValue f = Obj(JS_CreateCppFunction(Replacer, 1, false));
    // The accented letter takes two bytes, so a is at byte 2 but at unit 1, which node would pass.
    // The result keeps that letter and puts <a|2|...> in place of a.
    EXPECT_EQ(on("\xC3\xA9" "a", "replace", {Text("a"), f}), CanonString("\xC3\xA9<a|2|\xC3\xA9" "a>"));
    // trim keeps a vertical tab and a byte-order mark.
    EXPECT_EQ(on("\x0bx ", "trim", {}), CanonString("\x0bx"));
    // The three bytes are U+FEFF. ECMAScript counts it and the vertical tab as white space, so
    // node would remove both.
    EXPECT_EQ(on("\xEF\xBB\xBFx", "trim", {}), CanonString("\xEF\xBB\xBFx"));
    // localeCompare by bytes.
    EXPECT_EQ(on("\xC3\xA9", "localeCompare", {Text("z")}), support::NodeNumber(1));
    // Case maps one code point to one: sharp s stays.
    EXPECT_EQ(on("\xC3\x9F", "toUpperCase", {}), CanonString("\xC3\x9F"));
    // String.prototype is no String object.
    EXPECT_EQ(ErrorConsole([&] { CallMember(Proto(), "toString", Proto(), {}).Free(); }), "TypeError: NoMessage");
    // A plain object is refused as well: these two members take a String object as this and do not
    // convert others.
    EXPECT_EQ(ErrorConsole([&] { CallMember(Proto(), "valueOf", JS_NewPlainObject(), {}).Free(); }),
              "TypeError: NoMessage");
    // The unimplemented members.
    for (const char* member : {"match", "search", "toLocaleLowerCase", "toLocaleUpperCase"}) {
        EXPECT_EQ(ErrorConsole([&] { CallMember(Proto(), member, Wrapped("a"), {Text("a")}).Free(); }),
                  "ReferenceError: unimplemented function")
            << member;
    }
    // A String object's index past its length reads as undefined.
    ZZObjectBase* ab = Wrapped("ab");
    // The kind is undefined, not the unset that JS_GetProperty gives for names such as x in
    // MembersFollowNode.
    RValue two;
    JS_GetOwnProperty(ab, &two, "2");
    EXPECT_EQ(two.Kind(), KIND_UNDEFINED);
    // new String() has no index names; new String(x) one per unit, enumerable.
    ZZObjectBase* smile = Wrapped("\xF0\x9F\x98\x80");
    // The text is one code point but two units, so the names 0 and 1 exist and 2 does not.
    JS_PropertyName zero("0"), first("1"), second("2");
    EXPECT_EQ(JS_FindNamed(smile, zero)->value.flags, static_cast<uint32_t>(PROP_ATTRIBUTES));
    EXPECT_NE(JS_FindNamed(smile, first), nullptr);
    EXPECT_EQ(JS_FindNamed(smile, second), nullptr);
    // The members' lengths and the constructor's.
    const std::vector<std::pair<const char*, double>> lengths = {
        {"toString", 0}, {"valueOf", 0},     {"charAt", 1},      {"charCodeAt", 1},        {"concat", 1},
        {"indexOf", 1},  {"lastIndexOf", 1}, {"localeCompare", 1}, {"match", 1},           {"replace", 1},
        {"search", 1},   {"slice", 2},       {"split", 2},       {"substring", 2},         {"toLowerCase", 0},
        {"toLocaleLowerCase", 0}, {"toUpperCase", 0}, {"toLocaleUpperCase", 0}, {"trim", 0}};
    for (const auto& [name, length] : lengths) {
        RValue fn = Read(Proto(), name);
        // Fatal, because the next line reads a property through fn.pObj.
        ASSERT_EQ(fn.Kind(), KIND_OBJECT) << name;
        EXPECT_EQ(RealRead(fn.pObj, "length"), length) << name;
    }
    EXPECT_EQ(RealRead(StringCtor(), "length"), 1);
    // The prototype's class name differs from the String that Wrapped expects of its objects.
    EXPECT_TRUE(JS_ClassIs(Proto(), "[[String]]"));
    EXPECT_EQ(RealRead(Proto(), "length"), 0);
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

TEST_F(JsString, TheReplaceResultIsNotCutShort) {
    // The replacement is 40000 bytes with $& at its end, so a result cut anywhere would lose the a
    // or the closing bracket. The full result has 40003 bytes.
    std::string big(40000, 'x');
    RValue r = CallMember(Proto(), "replace", Wrapped("[a]"), {Text("a"), Text(big + "$&")});
    ASSERT_EQ(r.Kind(), KIND_STRING);
    EXPECT_EQ(std::string(r.GetString()), "[" + big + "a]");
    r.Free();
}

// Node lists only the code points that a map changes; one missing from the list is expected to map
// to itself. Each assigned code point is then run through both of the layer's maps.
TEST_F(JsString, CaseMapsFollowNodeForEveryAssignedCodePoint) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    // node lists the code points whose maps are not themselves: "U cp m" for
    // one code point m, "U cp -" for more than one.
    const std::string program =
        "const out = [];\n"
        "for (let c = 0; c <= 0x10FFFF; ++c) {\n"
        "  if (c >= 0xD800 && c <= 0xDFFF) continue;\n"
        "  const s = String.fromCodePoint(c);\n"
        "  for (const [k, m] of [['U', s.toUpperCase()], ['L', s.toLowerCase()]]) {\n"
        "    if (m === s) continue;\n"
        "    const cps = [...m];\n"
        "    out.push(k + ' ' + c + ' ' + (cps.length === 1 ? cps[0].codePointAt(0) : '-'));\n"
        "  }\n"
        "}\n"
        "process.stdout.write(out.join('\\n') + '\\n');\n";
    // An array and not a pointer, since mkstemps writes the chosen name over the X characters. The
    // 3 is the length of the .js suffix it must leave alone.
    char path[] = "/tmp/quill-case-XXXXXX.js";
    const int fd = mkstemps(path, 3);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, program.data(), program.size()), static_cast<ssize_t>(program.size()));
    close(fd);
    // The output is captured in full before the script is unlinked.
    std::istringstream in(CaptureOutput(std::string("node ") + path));
    unlink(path);
    std::map<int32_t, int32_t> upper, lower;  // -1: more than one code point
    // Reads three words at a time, the kind, the code point and its map, until the output ends.
    for (std::string kind; in >> kind;) {
        int32_t c = 0;
        std::string m;
        in >> c >> m;
        (kind == "U" ? upper : lower)[c] = m == "-" ? -1 : std::stoi(m);
    }
    // Without a floor, a node run that printed little or nothing would make almost every code
    // point look as if it maps to itself.
    ASSERT_GT(upper.size(), 1000u);
    ASSERT_GT(lower.size(), 1000u);
    // One String object whose text each code point replaces in turn.
    ZZObjectBase* o = Wrapped("x");
    int32_t checked = 0;
    // Starts at 1 because code point 0 would end the C string. Surrogates are no characters of
    // their own, and utf8proc's category CN marks unassigned code points.
    for (int32_t c = 1; c <= 0x10FFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || utf8proc_category(c) == UTF8PROC_CATEGORY_CN) continue;
        utf8proc_uint8_t bytes[8] = {};
        // utf8proc_encode_char returns the number of bytes written, at most 4, so the terminator
        // fits in the buffer.
        bytes[utf8proc_encode_char(c, bytes)] = 0;
        // Replaces the object's primitive text in place, which spares building a new String object
        // for each code point. The maps called below must take their text from this property.
        o->AddString(JS_InternalName(JS_Internal::PrimitiveValue), reinterpret_cast<const char*>(bytes), 0);
        for (auto* table : {&upper, &lower}) {
            const auto found = table->find(c);
            // Sharp s is such a case: node's upper case is SS, two code points, so it is skipped
            // here and checked in TheLayersOwnRules.
            if (found != table->end() && found->second < 0) continue;  // node gives several
            const int32_t expected = found != table->end() ? found->second : c;
            // A map node's newer Unicode gives to a code point the library's
            // version has not assigned yet is no map there.
            if (utf8proc_category(expected) == UTF8PROC_CATEGORY_CN) continue;
            RValue r;
            if (table == &upper) {
                // Called directly with the object as self, without a member lookup for each code
                // point.
                F_JS_String_toUpperCase(r, JS_AsSelf(o), nullptr, 0, nullptr);
            } else {
                F_JS_String_toLowerCase(r, JS_AsSelf(o), nullptr, 0, nullptr);
            }
            UTF8Reader reader(r.GetString());
            const uint32_t got = reader.Next();
            // A second Next() of 0 means the text ended after one code point, so a map that gives
            // more fails even if its first one is right.
            const bool single = reader.Next() == 0;
            r.Free();
            EXPECT_TRUE(single && got == static_cast<uint32_t>(expected))
                << (table == &upper ? "upper " : "lower ") << c << " gives " << got << ", node " << expected;
            ++checked;
        }
    }
    // Counts comparisons, up to two for each code point, and guards against the skips above
    // leaving out nearly everything.
    EXPECT_GT(checked, 200000);
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}
