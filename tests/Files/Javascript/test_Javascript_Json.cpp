// JSON on a booted game with the layer on: parse and stringify against node
// on a table of texts, compared as structures by Python's json (member
// order aside, booleans kept apart from numbers); the layer's own rules
// (top-level values, undefined members, nesting limits, cycles) and the
// SyntaxError texts with json-c's stop offset.
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Files/Javascript/Javascript_ArrayLibrary.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Json.h"
#include "JsOracle.h"

using namespace jstest;

namespace {

class JsJson : public JsWorld {
  protected:
    void TearDown() override {
        ReleaseStringPool();
        JsWorld::TearDown();
    }
};

RValue Parse(const std::string& text) { return CallMember(GlobalObject("JSON"), "parse", nullptr, {Text(text)}); }
// v is handed over (released by the call).
RValue Stringify(RValue v) {
    std::vector<RValue> args;
    args.push_back(std::move(v));
    return CallMember(GlobalObject("JSON"), "stringify", nullptr, std::move(args));
}

// The layer's JSON text of the value parse gives, or what it threw.
std::string RoundTrip(const std::string& text) {
    std::string out;
    const std::string thrown = ErrorConsole([&] {
        RValue parsed = Parse(text);
        if (JS_PendingException.pending) return;
        RValue printed = Stringify(std::move(parsed));
        out = printed.Kind() == KIND_STRING ? printed.GetString() : "(no text)";
        printed.Free();
    });
    return thrown.empty() ? out : "throw:" + thrown;
}

// Python compares each pair as structures: the layer's JSON text and node's
// canonical string ("string:" and the JSON text of its JSON text); one line
// per pair, "same" or what differs.
std::vector<std::string> PythonCompare(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string program =
        "import json, sys\n"
        "def canon(x):\n"
        "    if isinstance(x, bool): return ('bool', x)\n"
        "    if isinstance(x, (int, float)): return ('number', float(x))\n"
        "    if isinstance(x, list): return [canon(e) for e in x]\n"
        "    if isinstance(x, dict): return {k: canon(v) for k, v in x.items()}\n"
        "    return x\n"
        "pairs = json.loads(sys.stdin.read())\n"
        "for a, b in pairs:\n"
        "    try:\n"
        "        print('same' if canon(json.loads(a)) == canon(json.loads(json.loads(b[7:]))) else 'differ')\n"
        "    except Exception as e:\n"
        "        print('unreadable: ' + str(e).replace('\\n', ' '))\n";
    std::string input = "[";
    for (size_t i = 0; i < pairs.size(); ++i)
        input += (i ? "," : "") + std::string("[") + JsonOf(pairs[i].first) + "," + JsonOf(pairs[i].second) + "]";
    input += "]";
    char path[] = "/tmp/quill-json-XXXXXX.py";
    const int fd = mkstemps(path, 3);
    if (fd < 0) return {};
    const bool ok = write(fd, program.data(), program.size()) == static_cast<ssize_t>(program.size());
    close(fd);
    std::vector<std::string> lines;
    if (ok) {
        const RunResult r = RunProgramWithInput("python3", path, input);
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    unlink(path);
    return lines;
}

const char* kTexts[] = {
    R"({"a":1,"b":{"c":"x"}})",
    R"({"list":[1,2,[3,[4,{"deep":true}]]],"empty":[],"none":{}})",
    R"({"n":[0,-0,1.5,-2.25e-7,1e21,123456789012,0.1,1E3,5e-324,1.7976931348623157e308]})",
    R"([1.51e21,-9.3e18,9.3e18,1e37,-1.7976931348623157e308,9007199254740993])",
    R"({"s":"quote \" backslash \\ slash \/ tab \t nl \n cr \r ff \f bs \b u \u00e9 \ud83d\ude00 ctl \u0001"})",
    R"({"t":true,"f":false,"z":null,"arr":[null,true,false,null]})",
    R"({"dup":1,"dup":2})",
    R"(  {"spaced" : [ 1 , 2 ] }  )",
    R"([1,"two",{"three":3},[4]])",
    R"("top")",
    R"(5)",
    R"(-0.5)",
    R"(true)",
    R"(null)",
    R"([])",
    R"({"utf8":"é€😀"})",
    R"({"":"empty name","0":"digit name"})",
};

}  // namespace

TEST_F(JsJson, ParseAndStringifyFollowNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    std::vector<std::string> expressions, layer;
    for (const char* text : kTexts) {
        expressions.push_back("JSON.stringify(JSON.parse(" + JsonOf(text) + "))");
        layer.push_back(RoundTrip(text));
    }
    const std::vector<std::string> node = support::NodeValues("", expressions);
    ASSERT_EQ(node.size(), expressions.size());
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < node.size(); ++i) {
        ASSERT_EQ(node[i].rfind("string:", 0), 0u) << expressions[i] << ": " << node[i];
        pairs.emplace_back(layer[i], node[i]);
    }
    const std::vector<std::string> same = PythonCompare(pairs);
    ASSERT_EQ(same.size(), pairs.size()) << "python3 did not run";
    for (size_t i = 0; i < same.size(); ++i)
        EXPECT_EQ(same[i], "same") << kTexts[i] << "\n layer: " << pairs[i].first << "\n node: " << pairs[i].second;
}

TEST_F(JsJson, StringifyOfLayerObjectsFollowsNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    ZZObjectBase* inner = JS_NewPlainObject();
    inner->AddReal("y", 2, 7);
    ZZObjectBase* middle = JS_NewPlainObject();
    middle->AddObject("x", inner, 7);
    RValue elements[3] = {Real(1), Text("x"), Bool(false)};
    RValue array;
    F_JS_NewArray(array, nullptr, nullptr, 3, elements);
    ZZObjectBase* o = JS_NewPlainObject();
    o->AddReal("a", 1, 7);
    o->AddString("s", "q\"\n\\/\x01\xC3\xA9", 7);
    o->AddValue("t", Bool(true), 7);
    o->AddNull("n", 7);
    o->AddValue("arr", array, 7);
    o->AddObject("nested", middle, 7);
    o->AddReal("nan", NAN, 7);
    o->AddReal("big", 1e21, 7);
    o->AddReal("small", 0.1, 7);
    o->AddValue("i", Int32(7), 7);
    o->AddValue("l", Int64(1234567890123ll), 7);
    o->AddReal("hidden", 5, 6);  // not enumerable: left out
    RValue text = Stringify(Obj(o));
    ASSERT_EQ(text.Kind(), KIND_STRING);
    const std::string layer = text.GetString();
    text.Free();
    const std::vector<std::string> node = support::NodeValues(
        "", {R"(JSON.stringify({a: 1, s: 'q"\n\\/\u0001é', t: true, n: null, arr: [1, 'x', false],
             nested: {x: {y: 2}}, nan: NaN, big: 1e21, small: 0.1, i: 7, l: 1234567890123}))"});
    ASSERT_EQ(node.size(), 1u);
    const std::vector<std::string> same = PythonCompare({{layer, node[0]}});
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0], "same") << layer << "\n" << node[0];
    // Numbers print in their shortest text, as node writes them.
    EXPECT_NE(layer.find("\"small\":0.1"), std::string::npos) << layer;
    EXPECT_NE(layer.find("\"big\":1e+21"), std::string::npos) << layer;
    EXPECT_NE(layer.find("\\\\/\\u0001"), std::string::npos) << "a slash is not escaped: " << layer;
}

TEST_F(JsJson, RulesOfTheLayer) {
    // Stop offsets of json-c's tokener.
    EXPECT_EQ(RoundTrip(R"({"a":1}x)"), "throw:SyntaxError: JSON.parse - unexpected non-whitespace character at pos 7 of input");
    EXPECT_EQ(RoundTrip(R"({"a":1} {})"), "throw:SyntaxError: JSON.parse - unexpected non-whitespace character at pos 8 of input");
    EXPECT_EQ(RoundTrip(R"({"a":)"), "throw:SyntaxError: JSON.parse - error parsing input data");
    EXPECT_EQ(RoundTrip(R"({"a":1,"b":[1,2)"), "throw:SyntaxError: JSON.parse - error parsing input data");
    EXPECT_EQ(RoundTrip(""), "throw:SyntaxError: JSON.parse - error parsing input data");
    EXPECT_EQ(RoundTrip("{\"a\":1}   "), "{\"a\":1}") << "trailing white space";
    // Arrays and nulls are kept; top-level values of every kind convert.
    const std::string nulls = RoundTrip(R"({"a":[1,{"b":null}],"c":null})");
    EXPECT_NE(nulls.find(R"("a":[1,{"b":null}])"), std::string::npos) << nulls;
    EXPECT_NE(nulls.find(R"("c":null)"), std::string::npos) << nulls;
    EXPECT_EQ(RoundTrip("5"), "5");
    EXPECT_EQ(RoundTrip("null"), "null");
    EXPECT_EQ(RoundTrip("\"s\""), "\"s\"");
    RValue parsed = Parse(R"({"a":[true,2]})");
    ASSERT_EQ(parsed.Kind(), KIND_OBJECT);
    EXPECT_EQ(OwnFlags(parsed.pObj, "a"), 7);
    RValue a = Read(parsed.pObj, "a");
    ASSERT_EQ(a.Kind(), KIND_OBJECT);
    EXPECT_TRUE(JS_ClassIs(a.pObj, "Array"));
    EXPECT_EQ(JS_ElementsOf(a.pObj)->slots[0].Kind(), KIND_BOOL);
    EXPECT_EQ(JS_ElementsOf(a.pObj)->slots[0].flags & 7u, 7u);
    EXPECT_EQ(RealRead(a.pObj, "length"), 2.0);
    a.Free();
    // Nesting past 32 levels does not parse.
    EXPECT_EQ(RoundTrip(std::string(32, '[') + std::string(32, ']')), std::string(32, '[') + std::string(32, ']'));
    // (the tokener stops at the level it refuses, so the stop offset's text comes first)
    EXPECT_EQ(RoundTrip(std::string(33, '[') + std::string(33, ']')),
              "throw:SyntaxError: JSON.parse - unexpected non-whitespace character at pos 32 of input");
    // A text that is no string: its conversion; one that fails: TypeError.
    EXPECT_EQ(Outcome([] { return CallMember(GlobalObject("JSON"), "parse", nullptr, {Real(12)}); }), support::NodeNumber(12));
    ZZObjectBase* bare = JS_NewPlainObject();  // no prototype: no toString, no valueOf
    bare->AddNull(JS_InternalName(JS_Internal::Prototype), 0);
    EXPECT_EQ(Outcome([&] { return CallMember(GlobalObject("JSON"), "parse", nullptr, {Obj(bare)}); }),
              "throw:TypeError: Could not convert JSON.parse argument to string before parsing");

    // stringify: undefined members as {}, top-level scalars as their text,
    // undefined as undefined.
    ZZObjectBase* o = JS_NewPlainObject();
    o->AddValue("u", OfKind(KIND_UNDEFINED), 7);
    EXPECT_EQ(Outcome([&] { return Stringify(Obj(o)); }), CanonString(R"({"u":{}})"));
    EXPECT_EQ(Outcome([] { return Stringify(Real(1.5)); }), CanonString("1.5"));
    EXPECT_EQ(Outcome([] { return Stringify(Str("s")); }), CanonString("\"s\""));
    EXPECT_EQ(Outcome([] { return Stringify(Bool(true)); }), CanonString("true"));
    EXPECT_EQ(Outcome([] { return Stringify(Null()); }), CanonString("null"));
    EXPECT_EQ(Outcome([] { return Stringify(OfKind(KIND_UNDEFINED)); }), "undefined");
    EXPECT_EQ(Outcome([] { return CallMember(GlobalObject("JSON"), "stringify", nullptr, {}); }), "undefined");
    // A cycle, and nesting past 256 objects, are TypeErrors.
    ZZObjectBase* loop = JS_NewPlainObject();
    loop->AddObject("self", loop, 7);
    EXPECT_EQ(Outcome([&] { return Stringify(Obj(loop)); }), "throw:TypeError: NoMessage");
    auto chain = [](int depth) {
        ZZObjectBase* top = JS_NewPlainObject();
        ZZObjectBase* at = top;
        for (int i = 1; i < depth; ++i) {
            ZZObjectBase* next = JS_NewPlainObject();
            at->AddObject("k", next, 7);
            at = next;
        }
        return top;
    };
    EXPECT_EQ(Outcome([&] { return Stringify(Obj(chain(257))); }), "throw:TypeError: NoMessage");
    RValue deep = Stringify(Obj(chain(256)));
    ASSERT_EQ(deep.Kind(), KIND_STRING);
    EXPECT_EQ(std::string(deep.GetString()).size(), 255 * 6 + 2u);
    deep.Free();
    // The same object twice, not nested in itself, is no cycle.
    ZZObjectBase* shared = JS_NewPlainObject();
    ZZObjectBase* twice = JS_NewPlainObject();
    twice->AddObject("a", shared, 7);
    twice->AddObject("b", shared, 7);
    EXPECT_EQ(Outcome([&] { return Stringify(Obj(twice)); }).size() > 0, true);
    EXPECT_EQ(Outcome([&] { return Stringify(Obj(twice)); }).find("throw:"), std::string::npos);
}
