// The Array library on a booted game with the layer on: the constructor,
// "isArray", array literals, the members against node on dense arrays and
// arrays with holes, the layer's own rules where they differ from node, and
// the sort against Python (byte order of texts, the comparator's calls).
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_ArrayLibrary.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Function.h"
#include "Files/Javascript/Javascript_Iterator.h"
#include "JsLibraryCalls.h"
#include "JsWorld.h"
#include "support/NodeOracle.h"
#include "support/RunProgram.h"

using namespace jstest;

namespace {

// The tests build arrays through the layer's own calls, run a member, and turn the array and the
// result into text, which is compared with fixed text or with what node or Python prints.
// Callbacks are plain functions that talk to the tests through globals such as g_Member, g_Walked
// and g_Compared, so a test sets those before its call. The string pool is released first at
// tear-down, then the base fixture goes down.
class JsArrayLibrary : public JsWorld {
  protected:
    void TearDown() override {
        ReleaseStringPool();
        JsWorld::TearDown();
    }
};

ZZObjectBase* Proto() { return g_JSLibrary.arrayPrototype; }
// Returns nullptr when the global is not an object. The value read is freed before the pointer is
// returned, so the pointer is borrowed and relies on the global still holding the constructor.
ZZObjectBase* ArrayCtor() {
    RValue v = Read(g_pGlobal, "Array");
    ZZObjectBase* o = v.Kind() == KIND_OBJECT ? v.pObj : nullptr;
    v.Free();
    return o;
}

// An array literal made by "@@NewArray@@" through its index, as compiled
// code makes one; the positions in holes become holes.
ZZObjectBase* Literal(std::vector<RValue> values, std::vector<int32_t> holes = {}) {
    // The call takes pointers into values, so the vector must not grow between this loop and the
    // call.
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue a = CallByIndex("@@NewArray@@", pointers);
    EXPECT_EQ(a.Kind(), KIND_OBJECT);
    ZZObjectBase* elements = JS_ElementsOf(a.pObj);
    // A hole needs a placeholder in values to give it a slot: Literal({1, 0, 3}, {1}) has length 3
    // with slot 1 unset. The slot is freed before its kind is overwritten, because a held text
    // could no longer be released afterwards.
    for (int32_t h : holes) {
        elements->slots[h].Free();
        elements->slots[h].kind = KIND_UNSET;
    }
    // Frees only this function's own values. The tests read the array later, so its elements must
    // not depend on them.
    for (RValue& v : values) v.Free();
    return a.pObj;
}
ZZObjectBase* Dense() { return Literal({Real(1), Real(2), Real(3), Real(4)}); }
ZZObjectBase* Holey() { return Literal({Real(1), Real(0), Real(3), Real(0), Real(5)}, {1, 3}); }
ZZObjectBase* Empty() { return Literal({}); }

// The kind is checked first because pObj means an object only for that kind.
bool IsArrayObject(const RValue& v) { return v.Kind() == KIND_OBJECT && JS_ClassIs(v.pObj, "Array"); }

// length:texts of the elements, undefined and holes as nothing.
std::string Show(ZZObjectBase* a) {
    RValue length = Read(a, "length");
    // A length that is not a real shows as "-1:" with no elements, so a wrong kind of length fails
    // a comparison instead of being converted quietly.
    const int32_t n = length.Kind() == KIND_REAL ? static_cast<int32_t>(length.val) : -1;
    length.Free();
    std::string text = std::to_string(n) + ":";
    for (int32_t i = 0; i < n; ++i) {
        // Elements are read by name, "0", "1" and so on, through the ordinary property read and
        // not from the slots. [1, , 3, , 5] gives "5:1,,3,,5".
        RValue e = Read(a, std::to_string(i).c_str());
        if (i > 0) text += ",";
        if (e.Kind() != KIND_UNDEFINED && e.Kind() != KIND_UNSET) text += TextOfValue(e);
        e.Free();
    }
    return text;
}
// The array is shown after the call, so a change in place is compared along with the result: pop
// on [1, 2, 3, 4] gives "3:1,2,3|4".
std::string Out(ZZObjectBase* a, const RValue& r) {
    return Show(a) + "|" + (IsArrayObject(r) ? Show(r.pObj) : TextOfValue(r));
}
// Takes a maker and not an array, so that each row starts from a fresh array and a member that
// changes its self cannot affect the next row.
std::string RunMember(ZZObjectBase* (*make)(), const char* member, std::vector<RValue> args) {
    ZZObjectBase* a = make();
    RValue r = CallMember(Proto(), member, a, std::move(args));
    std::string text = Out(a, r);
    r.Free();
    return text;
}

// The callback of the logged rows: logs its arguments (the last, the array,
// as whether it is the array walked) and answers by the member.
std::string g_Member;
// One entry per callback call, separated by spaces. Logged clears it; a test that calls a member
// directly has to clear it itself.
std::string g_Log;
// The array the callback expects as its last argument, compared by pointer, so a copy with equal
// elements is logged as "false".
ZZObjectBase* g_Walked = nullptr;
void Callback(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    std::string entry;
    // Stops before the last argument, which is logged as true or false instead. A reduce step with
    // accumulator 1, value 2 and index 1 becomes "1@2@1true".
    for (int32_t i = 0; i + 1 < argc; ++i) entry += (i > 0 ? "@" : "") + TextOfValue(args[i]);
    entry += argc > 0 && args[argc - 1].Kind() == KIND_OBJECT && args[argc - 1].pObj == g_Walked ? "true" : "false";
    g_Log += (g_Log.empty() ? "" : " ") + entry;
    // Anything but a real counts as NaN, which makes both comparisons below false and carries
    // through the arithmetic, as undefined does in node.
    const double v = argc > 0 && args[0].Kind() == KIND_REAL ? args[0].val : std::nan("");
    result.Free();
    if (g_Member == "every") {
        result = Bool(v < 4);
    } else if (g_Member == "some") {
        result = Bool(v > 4);
    } else if (g_Member == "map") {
        result = Real(v * 2);
    } else if (g_Member == "filter") {
        // Keeps odd numbers: [1, 2, 3, 4] gives [1, 3].
        result = Bool(std::fmod(v, 2) == 1);
    } else if (g_Member == "reduce" || g_Member == "reduceRight") {
        // For the two reduce members args[0] is the accumulator and args[1] the element, so v is
        // the sum so far.
        result = Real(v + (argc > 1 && args[1].Kind() == KIND_REAL ? args[1].val : std::nan("")));
    } else {
        result = Real(0);
    }
}
// Sets the callback's globals before the call and appends its log after a "#". map on [1, 2, 3, 4]
// gives "4:1,2,3,4|4:2,4,6,8#1@0true 2@1true 3@2true 4@3true".
std::string Logged(ZZObjectBase* (*make)(), const char* member, std::vector<RValue> extra) {
    ZZObjectBase* a = make();
    g_Member = member;
    g_Log.clear();
    g_Walked = a;
    // The callback goes first and extra follows it, which is where reduce and reduceRight take
    // their initial value.
    std::vector<RValue> args{Obj(JS_CreateCppFunction(Callback, 1, false))};
    for (RValue& e : extra) args.push_back(e);
    for (RValue& e : extra) e.Free();
    RValue r = CallMember(Proto(), member, a, std::move(args));
    std::string text = Out(a, r) + "#" + g_Log;
    r.Free();
    return text;
}

// The node side of the helpers above: show matches Show, outcome matches Out, and logged with
// bodies matches Logged with Callback. A change to a text format or to a callback's answer must be
// made on both sides, or the rows differ for reasons that have nothing to do with the layer.
const char* kPrelude =
    "const show = a => a.length + ':' + Array.from({length: a.length}, (_, i) => a[i] === undefined ? '' : "
    "String(a[i])).join(',');\n"
    "const outcome = (a, r) => show(a) + '|' + (Array.isArray(r) ? show(r) : String(r));\n"
    "const dense = () => [1, 2, 3, 4];\n"
    "const holey = () => [1, , 3, , 5];\n"
    "const empty = () => [];\n"
    "const run = (make, f) => { const a = make(); return outcome(a, f(a)); };\n"
    "const bodies = {every: v => v < 4, some: v => v > 4, forEach: () => 0, map: v => v * 2,\n"
    "  filter: v => v % 2 === 1, reduce: (acc, v) => acc + v, reduceRight: (acc, v) => acc + v};\n"
    "const logged = (make, member, ...rest) => { const a = make(); const log = [];\n"
    "  const r = a[member]((...p) => { log.push(p.slice(0, -1).join('@') + (p[p.length - 1] === a));\n"
    "    return bodies[member](...p); }, ...rest);\n"
    "  return outcome(a, r) + '#' + log.join(' '); };\n";

}  // namespace

TEST_F(JsArrayLibrary, TheBootHasArrayAndStringAndLiteralsAreArrays) {
    for (const char* name : {"Array", "String"}) {
        ASSERT_EQ(KindRead(g_pGlobal, name), KIND_OBJECT) << name;
        JS_PropertyName n(name);
        // Neither global carries an attribute flag.
        EXPECT_EQ(JS_OwnPlace(g_pGlobal, n)->flags, 0u) << name;
    }
    ZZObjectBase* a = Literal({Real(5), Text("x")});
    EXPECT_EQ(Show(a), "2:5,x");
    EXPECT_EQ(JS_PrototypeOf(a), Proto());
    // Literal elements are enumerable: the key walk lists them.
    RValue keys = CallMember(Read(g_pGlobal, "Object").pObj, "keys", nullptr, {Obj(a)});
    ASSERT_TRUE(IsArrayObject(keys));
    EXPECT_EQ(Show(keys.pObj), "2:0,1");
    // A literal's slot carries the full attribute set, unlike one made by the constructor, which
    // EdgesOfTheMembers expects to be PROP_HIDDEN.
    EXPECT_EQ(JS_ElementsOf(a)->slots[0].flags, static_cast<uint32_t>(PROP_ATTRIBUTES));
    // The prototype is no array.
    EXPECT_TRUE(JS_ClassIs(Proto(), "[[Array]]"));
    // With no element object, the element members treat the prototype as an empty array;
    // EdgesOfTheMembers relies on this.
    EXPECT_EQ(JS_ElementsOf(Proto()), nullptr);
    ZZObjectBase* ctor = ArrayCtor();
    RValue isProto = CallMember(ctor, "isArray", nullptr, {Obj(Proto())});
    EXPECT_EQ(isProto.Kind(), KIND_BOOL);
    EXPECT_EQ(isProto.val, 0.0);
    RValue isLiteral = CallMember(ctor, "isArray", nullptr, {Obj(a)});
    EXPECT_EQ(isLiteral.val, 1.0);
    // The array's companion object names it as its constructor.
    ZZObjectBase* companion = a->slots[JS_SLOT_PROTOTYPE].pObj;
    RValue back = Read(companion, "constructor");
    EXPECT_EQ(back.pObj, a);
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

TEST_F(JsArrayLibrary, MembersFollowNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    // Two parallel lists: entry i of layer answers entry i of expressions. The layer's side runs
    // as each row is added, and node runs once at the end for the whole list.
    std::vector<std::string> expressions, layer;
    auto row = [&](const std::string& js, const std::string& ours) {
        expressions.push_back(js);
        layer.push_back(CanonString(ours));
    };
    // Pairs the maker's name in the node prelude with the C++ function that builds the same array.
    struct Maker {
        const char* js;
        ZZObjectBase* (*make)();
    };
    for (const Maker m : {Maker{"dense", Dense}, Maker{"holey", Holey}}) {
        // The open half of a node expression, such as "run(dense, a => a."; each row adds the
        // member call and the closing bracket.
        const std::string r = std::string("run(") + m.js + ", a => a.";
        row(r + "push(9, 8))", RunMember(m.make, "push", {Real(9), Real(8)}));
        row(r + "pop())", RunMember(m.make, "pop", {}));
        row(r + "shift())", RunMember(m.make, "shift", {}));
        row(r + "unshift(7, 8))", RunMember(m.make, "unshift", {Real(7), Real(8)}));
        row(r + "reverse())", RunMember(m.make, "reverse", {}));
        row(r + "slice(-2))", RunMember(m.make, "slice", {Real(-2)}));
        // Only for the dense array: on the one with holes the layer answers length 2 where node
        // answers 3, which TheLayersOwnRules checks.
        if (m.make == Dense) row(r + "slice(1, -1))", RunMember(m.make, "slice", {Real(1), Real(-1)}));
        row(r + "splice(1, 2, 'x'))", RunMember(m.make, "splice", {Real(1), Real(2), Text("x")}));
        row(r + "indexOf(3))", RunMember(m.make, "indexOf", {Real(3)}));
        row(r + "indexOf(9))", RunMember(m.make, "indexOf", {Real(9)}));
        row(r + "indexOf(3, 1))", RunMember(m.make, "indexOf", {Real(3), Real(1)}));
        // Starts past the match at index 2, so the answer is -1 on both arrays.
        row(r + "indexOf(3, 3))", RunMember(m.make, "indexOf", {Real(3), Real(3)}));
        row(r + "lastIndexOf(3))", RunMember(m.make, "lastIndexOf", {Real(3)}));
        // A start past the end still has to find index 2, and the start of 1 in the next row must
        // miss it.
        row(r + "lastIndexOf(3, 100))", RunMember(m.make, "lastIndexOf", {Real(3), Real(100)}));
        row(r + "lastIndexOf(3, 1))", RunMember(m.make, "lastIndexOf", {Real(3), Real(1)}));
        for (const char* member : {"every", "some", "forEach", "map", "filter", "reduce", "reduceRight"}) {
            row(std::string("logged(") + m.js + ", '" + member + "')", Logged(m.make, member, {}));
        }
        // With an initial value the walk starts at index 0, so the dense array logs four calls and
        // not three, and sums to 20.
        row(std::string("logged(") + m.js + ", 'reduce', 10)", Logged(m.make, "reduce", {Real(10)}));
        row(std::string("logged(") + m.js + ", 'reduceRight', 10)", Logged(m.make, "reduceRight", {Real(10)}));
    }
    // join is compared with node only on arrays without holes, since the layer treats the
    // separator after a hole differently.
    row("run(dense, a => a.join())", RunMember(Dense, "join", {}));
    row("run(dense, a => a.join('-'))", RunMember(Dense, "join", {Text("-")}));
    row("run(dense, a => a.toString())", RunMember(Dense, "toString", {}));
    // Null and undefined both join as nothing, "a,b,,,c", although the array part of the row shows
    // the null as a text.
    row("run(() => ['a', 'b', null, undefined, 'c'], a => a.toLocaleString())",
        RunMember([] { return Literal({Text("a"), Text("b"), Null(), RValue{}, Text("c")}); }, "toLocaleString", {}));
    // The array argument is spread and the 7 appended. Show cannot tell a number from its text, so
    // the kind of an appended item is checked in TheLayersOwnRules.
    row("run(dense, a => a.concat([5, 6], 7))", RunMember(Dense, "concat", {Obj(Literal({Real(5), Real(6)})), Real(7)}));
    row("run(() => [1, undefined, 3], a => a.join())", RunMember([] { return Literal({Real(1), RValue{}, Real(3)}); }, "join", {}));
    // Without a comparator numbers are ordered as texts, so the result is 1, 10, 9.
    row("run(() => [10, 9, 1], a => a.sort())",
        RunMember([] { return Literal({Real(10), Real(9), Real(1)}); }, "sort", {}));
    // Undefined values go behind the others: "5:1,2,3,,".
    row("run(() => [3, undefined, 1, undefined, 2], a => a.sort())",
        RunMember([] { return Literal({Real(3), RValue{}, Real(1), RValue{}, Real(2)}); }, "sort", {}));
    for (const char* member : {"pop", "shift"}) {
        row(std::string("run(empty, a => a.") + member + "())", RunMember(Empty, member, {}));
    }
    // On an empty array the log must stay empty, and the result comes without a call: true for
    // every, false for some, and the initial value for the reduce rows.
    row("logged(empty, 'every')", Logged(Empty, "every", {}));
    row("logged(empty, 'some')", Logged(Empty, "some", {}));
    row("logged(empty, 'reduce', 10)", Logged(Empty, "reduce", {Real(10)}));
    row("logged(empty, 'reduceRight', 10)", Logged(Empty, "reduceRight", {Real(10)}));
    // The constructor and isArray.
    ZZObjectBase* ctor = ArrayCtor();
    // Calls the constructor's function directly and adds whether slot 0 is stored, because Show
    // prints a hole and a stored undefined alike. A length of 3 gives "3:,, no 0".
    auto construct = [&](std::vector<RValue> args) {
        RValue a;
        F_JS_Array_Construct(a, nullptr, nullptr, static_cast<int32_t>(args.size()), args.empty() ? nullptr : args.data());
        std::string text = IsArrayObject(a) ? Show(a.pObj) : "?";
        const ZZObjectBase* e = JS_ElementsOf(a.pObj);
        text += e->slotCount > 0 && e->slots[0].Kind() != KIND_UNSET ? " has 0" : " no 0";
        return text;
    };
    row("show(Array(3)) + ((0 in Array(3)) ? ' has 0' : ' no 0')", construct({Real(3)}));
    row("show(Array(1, 2)) + ' has 0'", construct({Real(1), Real(2)}));
    row("show(Array()) + ' no 0'", construct({}));
    // The same constructor reached as a call through the global object.
    RValue viaCall = CallMember(g_pGlobal, "Array", nullptr, {Real(2)});
    row("show(Array(2))", Show(viaCall.pObj));
    auto isArray = [&](RValue v) { return TextOfValue(CallMember(ctor, "isArray", nullptr, {std::move(v)})); };
    row("String(Array.isArray([1]))", isArray(Obj(Dense())));
    row("String(Array.isArray({length: 0}))", isArray(Obj(JS_NewPlainObject())));
    row("String(Array.isArray('abc'))", isArray(Text("abc")));
    row("String(Array.isArray())", TextOfValue(CallMember(ctor, "isArray", nullptr, {})));
    // An object made without a class stands in for Object.create(null), so isArray has to answer
    // for an object that has no class to look at.
    ZZObjectBase* classless = AllocObject(2, KIND_UNSET);
    row("String(Array.isArray(Object.create(null)))", isArray(Obj(classless)));
    RValue sliced = CallMember(Proto(), "slice", Dense(), {Real(1)});
    row("String(Array.isArray([1, 2].slice(1)))", isArray(sliced));

    const std::vector<std::string> node = support::NodeValues(kPrelude, expressions);
    // Must stop the test on a mismatch, since the loop below indexes layer and expressions by
    // node's count.
    ASSERT_EQ(node.size(), expressions.size());
    for (size_t i = 0; i < node.size(); ++i) EXPECT_EQ(layer[i], node[i]) << expressions[i];
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

// "Part" rows: where the layer's own rule differs from node, what it gives.
TEST_F(JsArrayLibrary, TheLayersOwnRules) {
    // join drops the separator after a hole; an explicit undefined separator
    // is the text "undefined".
    EXPECT_EQ(RunMember([] { return Literal({Real(1), Real(0), Real(3)}, {1}); }, "join", {}), "3:1,,3|1,3");
    // Each hole brings no text and loses its separator, giving 1-3-5 where node gives 1--3--5.
    EXPECT_EQ(RunMember(Holey, "join", {Text("-")}), "5:1,,3,,5|1-3-5");
    EXPECT_EQ(RunMember([] { return Literal({Real(1), Real(2)}); }, "join", {RValue{}}), "2:1,2|1undefined2");
    // concat drops holes and turns items that are not arrays into texts.
    ZZObjectBase* a = Literal({Real(1), Real(0), Real(2)}, {1});
    RValue c = CallMember(Proto(), "concat", a, {Real(3)});
    ASSERT_TRUE(IsArrayObject(c));
    EXPECT_EQ(Show(c.pObj), "3:1,2,3");
    // The appended 3 has become a text, while the elements of the self keep their kind, as index 0
    // shows.
    EXPECT_EQ(KindRead(c.pObj, "2"), KIND_STRING);
    EXPECT_EQ(KindRead(c.pObj, "0"), KIND_REAL);
    // A negative start or position finds nothing.
    EXPECT_EQ(RunMember(Dense, "indexOf", {Real(4), Real(-1)}), "4:1,2,3,4|-1");
    EXPECT_EQ(RunMember(Dense, "lastIndexOf", {Real(1), Real(-2)}), "4:1,2,3,4|-1");
    // splice(1): a missing delete count is 0, so nothing is deleted.
    EXPECT_EQ(RunMember(Dense, "splice", {Real(1)}), "4:1,2,3,4|0:");
    EXPECT_EQ(RunMember(Dense, "splice", {}), "4:1,2,3,4|0:");
    // The slice's own length ends after its last stored element.
    EXPECT_EQ(RunMember(Holey, "slice", {Real(1), Real(-1)}), "5:1,,3,,5|2:,3");
    // slice() with no argument copies from 0.
    EXPECT_EQ(RunMember(Dense, "slice", {}), "4:1,2,3,4|4:1,2,3,4");
    // A string argument of the constructor is a length.
    RValue three;
    RValue text = Text("3");
    // Node would make a one-element array holding the text "3".
    F_JS_Array_Construct(three, nullptr, nullptr, 1, &text);
    EXPECT_EQ(Show(three.pObj), "3:,,");
    // Lengths past the element storage's bound are RangeErrors.
    for (double n : {4294967295.0, 268435456.0}) {
        RValue big;
        RValue length = Real(n);
        const std::string thrown = ErrorConsole([&] { F_JS_Array_Construct(big, nullptr, nullptr, 1, &length); });
        EXPECT_EQ(thrown, "RangeError: NoMessage") << n;
        // The throw leaves the result as it was before the call.
        EXPECT_EQ(big.Kind(), KIND_UNDEFINED);
    }
    // An ordinary object with only a length is enough: pop has to refuse the length itself,
    // without any stored elements.
    ZZObjectBase* longOne = JS_NewPlainObject();
    const RValue huge = Real(268435456.0);
    JS_Put(longOne, &huge, "length", false);
    EXPECT_EQ(ErrorConsole([&] { CallMember(Proto(), "pop", longOne, {}).Free(); }), "RangeError: NoMessage");
    // An array joined inside itself: the nested calls end in RangeError.
    ZZObjectBase* cycle = Literal({Real(1)});
    // Storing the array in itself is allowed and throws nothing. Only join, which needs the text
    // of each element, calls itself again without end.
    const std::string cyclic = ErrorConsole([&] { CallMember(Proto(), "push", cycle, {Obj(cycle)}).Free(); });
    EXPECT_EQ(cyclic, "");
    EXPECT_EQ(ErrorConsole([&] { CallMember(Proto(), "join", cycle, {}).Free(); }), "RangeError: NoMessage");
    // The members' lengths.
    const std::vector<std::pair<const char*, double>> lengths = {
        {"toString", 0}, {"toLocaleString", 0}, {"concat", 1}, {"join", 0},        {"pop", 0},
        {"push", 1},     {"reverse", 0},        {"shift", 0},  {"slice", 2},       {"sort", 1},
        {"splice", 2},   {"unshift", 1},        {"indexOf", 1}, {"lastIndexOf", 1}, {"every", 1},
        {"some", 1},     {"forEach", 1},        {"map", 1},    {"filter", 1},      {"reduce", 1},
        {"reduceRight", 1}};
    for (const auto& [name, length] : lengths) {
        RValue f = Read(Proto(), name);
        ASSERT_EQ(f.Kind(), KIND_OBJECT) << name;
        EXPECT_EQ(RealRead(f.pObj, "length"), length) << name;
        JS_PropertyName n(name);
        // PROP_HIDDEN is the same flag value that constructor elements carry.
        EXPECT_EQ(JS_OwnPlace(Proto(), n)->flags, static_cast<uint32_t>(PROP_HIDDEN)) << name;
    }
    EXPECT_EQ(RealRead(ArrayCtor(), "length"), 0);
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

TEST_F(JsArrayLibrary, EdgesOfTheMembers) {
    // Constructor elements are not enumerable; literal ones are.
    RValue made;
    std::vector<RValue> two = {Real(1), Real(2)};
    F_JS_Array_Construct(made, nullptr, nullptr, 2, two.data());
    EXPECT_EQ(JS_ElementsOf(made.pObj)->slots[0].flags, static_cast<uint32_t>(PROP_HIDDEN));
    // pop on an empty array-like leaves its "length" as it was; shift writes 0.
    for (const char* member : {"pop", "shift"}) {
        ZZObjectBase* like = JS_NewPlainObject();
        // The length starts as a text so that its kind tells whether the member wrote it: a text
        // means untouched, a real means written.
        RValue zero = Text("0");
        JS_Put(like, &zero, "length", false);
        RValue r = CallMember(Proto(), member, like, {});
        EXPECT_EQ(r.Kind(), KIND_UNDEFINED);
        EXPECT_EQ(KindRead(like, "length"), std::string(member) == "pop" ? KIND_STRING : KIND_REAL) << member;
    }
    // push answers the new length as a number.
    RValue pushed = CallMember(Proto(), "push", Dense(), {Text("a"), Text("b")});
    EXPECT_EQ(pushed.Kind(), KIND_REAL);
    EXPECT_EQ(pushed.val, 6);
    // unshift keeps the values it moves and the flags of the values given.
    ZZObjectBase* ab = Literal({Text("a"), Text("b")});
    // Given only the enumerable flag, so that flags copied from the argument can be told from a
    // default set.
    RValue x = WithFlags(Text("x"), PROP_ENUMERABLE);
    RValue count = CallMember(Proto(), "unshift", ab, {std::move(x)});
    EXPECT_EQ(count.val, 3);
    EXPECT_EQ(Show(ab), "3:x,a,b");
    EXPECT_EQ(JS_ElementsOf(ab)->slots[0].flags, static_cast<uint32_t>(PROP_ENUMERABLE));
    // Element members on a self without an element object act on an empty
    // array: unshift stores nothing.
    ZZObjectBase* plain = JS_NewPlainObject();
    for (ZZObjectBase* self : {plain, Proto()}) {
        RValue n = CallMember(Proto(), "unshift", self, {Real(1), Real(2)});
        // The answer still counts both arguments, 0 + 2, though no slot was written.
        EXPECT_EQ(n.val, 2);
        EXPECT_EQ(JS_ElementsOf(self), nullptr);
        EXPECT_EQ(CallMember(Proto(), "indexOf", self, {Real(1)}).val, -1);
        RValue sorted = CallMember(Proto(), "sort", self, {});
        EXPECT_EQ(sorted.pObj, self);
    }
    // reduce without an initial value on an empty array is a TypeError; with
    // one it answers it without a call.
    for (const char* member : {"reduce", "reduceRight"}) {
        EXPECT_EQ(ErrorConsole([&] { Logged(Empty, member, {}); }), "TypeError: NoMessage") << member;
        // Nothing follows the "#", which shows that the callback was never called.
        EXPECT_EQ(Logged(Empty, member, {Text("seed")}), "0:|seed#") << member;
    }
    // Without a callable callback: the member's TypeError.
    for (const char* member : {"every", "some", "forEach", "map", "filter", "reduce", "reduceRight"}) {
        const std::string expected = std::string("TypeError: Could not call comparison function from Array.prototype.") + member;
        // Once with the callback missing and once with a number in its place; both have to give
        // the same message.
        EXPECT_EQ(ErrorConsole([&] { CallMember(Proto(), member, Dense(), {}).Free(); }), expected);
        EXPECT_EQ(ErrorConsole([&] { CallMember(Proto(), member, Dense(), {Real(1)}).Free(); }), expected);
    }
    // An undefined passed explicitly is an error here, while leaving the argument out selects the
    // default text order.
    EXPECT_EQ(ErrorConsole([&] { CallMember(Proto(), "sort", Dense(), {RValue{}}).Free(); }),
              "TypeError: Could not call comparison function from Array.prototype.sort");
    // reduce from the first slot, a hole included.
    ZZObjectBase* leading = Literal({Real(0), Real(2), Real(3)}, {0});
    // The globals are set by hand because Logged would build an array of its own.
    g_Member = "reduce";
    g_Log.clear();
    g_Walked = leading;
    RValue reduced = CallMember(Proto(), "reduce", leading, {Obj(JS_CreateCppFunction(Callback, 1, false))});
    // The hole at index 0 is taken as the accumulator. It is no real, so the first answer is NaN +
    // 2, and that NaN goes into the second call. Node would skip the hole and make one call,
    // starting from 2.
    EXPECT_EQ(g_Log, "[[unknown]]@2@1true NaN@3@2true");
    reduced.Free();
    // map keeps holes at their indexes; filter packs from 0.
    RValue mapped = CallMember(Proto(), "map", Holey(), {Obj(JS_CreateCppFunction(Callback, 1, false))});
    // g_Member is still "reduce", so the mapped numbers do not matter here, only that the slot of
    // the hole stays unset.
    EXPECT_EQ(JS_ElementsOf(mapped.pObj)->slots[1].Kind(), KIND_UNSET);
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

namespace {

// A callback that empties the array it walks on its first call.
int32_t g_Calls = 0;
// Sets the walked array's length to 0 while the member is still in the middle of its walk. It
// answers 1, which is true in Javascript, so the answer itself gives every no reason to stop.
void Shrinker(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ++g_Calls;
    ZZObjectBase* a = g_Walked;
    RValue zero = Real(0);
    RValue unused;
    JS_Array_SetLength(unused, JS_AsSelf(a), nullptr, 1, &zero);
    result.Free();
    result = Real(1);
}

}  // namespace

TEST_F(JsArrayLibrary, ACallbackThatShrinksTheArrayReadsNoReleasedSlot) {
    for (const char* member : {"every", "some", "forEach", "map", "filter", "reduce", "reduceRight"}) {
        std::vector<RValue> values;
        // Texts and not numbers, so that emptying the array releases something and a read of an
        // old slot would touch released memory.
        for (int i = 0; i < 8; ++i) values.push_back(Text("element " + std::to_string(i)));
        ZZObjectBase* a = Literal(values);
        g_Walked = a;
        g_Calls = 0;
        RValue r = CallMember(Proto(), member, a, {Obj(JS_CreateCppFunction(Shrinker, 1, false))});
        // After the first call no elements are left to visit. For the reduce members that one call
        // has already used two elements.
        EXPECT_EQ(g_Calls, 1) << member;
        EXPECT_EQ(Show(a), "0:") << member;
        r.Free();
    }
    // A comparator that empties the array: the sort works on its copy.
    ZZObjectBase* a = Literal({Text("c"), Text("b"), Text("a")});
    g_Walked = a;
    g_Calls = 0;
    RValue r = CallMember(Proto(), "sort", a, {Obj(JS_CreateCppFunction(Shrinker, 2, false))});
    // Only a lower bound, as the sort may go on comparing the values of its copy after the array
    // is emptied.
    EXPECT_GE(g_Calls, 1);
    // The sorted copy must not bring the elements back into the emptied array.
    EXPECT_EQ(Show(a), "0:");
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

// ------------------------------------------------------------------ sort

namespace {

// Each pair handed to Comparator, in call order. Tests clear it before a sort, since the throw
// below is counted by its size.
std::vector<std::pair<double, double>> g_Compared;
double g_Answer = 0;
// The number of the call that throws, counted from 1; -1 means none does.
int32_t g_ThrowAt = -1;
bool g_UseAnswer = false;
void Comparator(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const double x = argc > 0 && args[0].Kind() == KIND_REAL ? args[0].val : 0;
    const double y = argc > 1 && args[1].Kind() == KIND_REAL ? args[1].val : 0;
    g_Compared.emplace_back(x, y);
    // The pair is recorded before this check, so a throw at call 500 leaves exactly 500 pairs.
    if (g_ThrowAt >= 0 && static_cast<int32_t>(g_Compared.size()) == g_ThrowAt) {
        JS_ThrowTypeError("stop");
        // Outside any interpreter run no handler is found: the unwinding a
        // handler in an outer run starts is set here.
        JS_PendingException.unwinding = true;
        return;
    }
    result.Free();
    result = Real(g_UseAnswer ? g_Answer : x - y);
}
// Answers with a text instead of a number, so the sort has to convert it before it can use the
// sign.
void TextComparator(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const double x = argc > 0 ? args[0].val : 0, y = argc > 1 ? args[1].val : 0;
    result.Free();
    result = Str(x < y ? "-1" : (x > y ? "1" : "0"));
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char two[4];
    // The unsigned type matters: a negative char would be widened with its sign and print more
    // than two digits.
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// Runs the program from a temporary file and returns what it printed. A failure to create or write
// the file gives an empty text, which the callers compare with non-empty output, so the test fails
// instead of passing unchecked.
std::string Python(const std::string& program) {
    char path[] = "/tmp/quill-sort-XXXXXX.py";
    // The 3 is the length of the ".py" suffix, which has to stay behind the replaced X characters.
    const int fd = mkstemps(path, 3);
    if (fd < 0) return "";
    const bool ok = write(fd, program.data(), program.size()) == static_cast<ssize_t>(program.size());
    close(fd);
    std::string out = ok ? CaptureOutput(std::string("python3 ") + path) : "";
    unlink(path);
    return out;
}

// Takes val from the slots without looking at the kind, so it fits only arrays whose elements are
// reals.
std::vector<double> Numbers(ZZObjectBase* a) {
    std::vector<double> v;
    const ZZObjectBase* e = JS_ElementsOf(a);
    for (int32_t i = 0; i < e->slotCount; ++i) v.push_back(e->slots[i].val);
    return v;
}

ZZObjectBase* NumberArray(const std::vector<double>& values) {
    std::vector<RValue> v;
    for (double d : values) v.push_back(Real(d));
    return Literal(v);
}

}  // namespace

TEST_F(JsArrayLibrary, DistinctTextsSortInTheByteOrderOfTheirUtf8) {
    // The set includes U+1F600 and U+E000, which order differently by rule: the UTF-8 bytes put EE
    // before F0, but UTF-16 units, which node compares, put the surrogate D83D first. That is why
    // Python's bytes are the reference here.
    const std::vector<std::string> texts = {"b", "a", "\xC3\xA9", "Z", "\xF0\x9F\x98\x80", "\xEE\x80\x80", "ab",
                                            "",  "~", "\xC2\xA0", "10", "9", "\xE2\x82\xAC", "A", "aa", "\xEF\xBF\xBD"};
    std::vector<RValue> values;
    std::string program = "import sys\nxs = [";
    for (const std::string& t : texts) {
        values.push_back(Text(t));
        // Passed as hex digits, so the program stays plain ASCII and no source encoding can change
        // the bytes.
        program += "bytes.fromhex('" + Hex(t) + "'),";
    }
    program += "]\nfor x in sorted(xs): print(x.hex())\n";
    ZZObjectBase* a = Literal(values);
    RValue r = CallMember(Proto(), "sort", a, {});
    EXPECT_EQ(r.pObj, a);
    std::string ours;
    const ZZObjectBase* e = JS_ElementsOf(a);
    for (int32_t i = 0; i < e->slotCount; ++i) ours += Hex(e->slots[i].GetString()) + "\n";
    EXPECT_EQ(ours, Python(program));
}

TEST_F(JsArrayLibrary, TheComparatorsCallsFollowAModelOfTheQuicksort) {
    std::vector<double> input;
    // A fixed seed with wrapping 32-bit arithmetic gives the same input on each run. Thirty values
    // from 0 to 19 must contain repeats.
    uint32_t seed = 12345;
    for (int i = 0; i < 30; ++i) {
        seed = seed * 1103515245u + 12345u;
        input.push_back(static_cast<double>((seed >> 16) % 20));  // repeats too
    }
    std::string list;
    for (double d : input) list += std::to_string(static_cast<int>(d)) + ",";
    // The model fixes more than the result: the middle value becomes the pivot, each element is
    // passed first and the pivot second, only an answer below 0 moves an element, and the left
    // part is sorted before the right. Changing any of these in the sort can change the calls a
    // script sees.
    const std::string model =
        "calls = []\n"
        "def cmp(x, y):\n"
        "    calls.append((x, y)); return x - y\n"
        "def qs(v, lo, hi):\n"
        "    if lo >= hi: return\n"
        "    m = (lo + hi) // 2; v[lo], v[m] = v[m], v[lo]\n"
        "    last = lo\n"
        "    for i in range(lo + 1, hi + 1):\n"
        "        if cmp(v[i], v[lo]) < 0:\n"
        "            last += 1; v[last], v[i] = v[i], v[last]\n"
        "    v[lo], v[last] = v[last], v[lo]\n"
        "    qs(v, lo, last - 1); qs(v, last + 1, hi)\n"
        "v = [" + list + "]\n"
        "qs(v, 0, len(v) - 1)\n"
        "for x, y in calls: print(x, y)\n"
        "print('sorted', ' '.join(str(x) for x in v))\n";
    // These globals are shared with the other comparator tests, so they are set here and not
    // assumed.
    g_Compared.clear();
    g_UseAnswer = false;
    g_ThrowAt = -1;
    ZZObjectBase* a = NumberArray(input);
    CallMember(Proto(), "sort", a, {Obj(JS_CreateCppFunction(Comparator, 2, false))}).Free();
    std::ostringstream ours;
    for (const auto& [x, y] : g_Compared) ours << static_cast<int>(x) << " " << static_cast<int>(y) << "\n";
    ours << "sorted";
    for (double d : Numbers(a)) ours << " " << static_cast<int>(d);
    ours << "\n";
    EXPECT_EQ(ours.str(), Python(model));
    // The first partition of 30 values alone takes 29 calls, so more than that shows that the
    // parts were sorted too.
    EXPECT_GT(g_Compared.size(), 29u);
}

TEST_F(JsArrayLibrary, ComparatorAnswers) {
    // Answers between -1 and 1 count as equal: [3, 1, 2] stays as the
    // partition leaves equal values.
    for (double answer : {0.5, -0.5, 0.0}) {
        g_Compared.clear();
        g_UseAnswer = true;
        g_Answer = answer;
        ZZObjectBase* a = NumberArray({3, 1, 2});
        CallMember(Proto(), "sort", a, {Obj(JS_CreateCppFunction(Comparator, 2, false))}).Free();
        // The middle value 1 is swapped to the front, and nothing moves after that. If -0.5
        // counted as less, the result would be 3, 2, 1.
        EXPECT_EQ(Numbers(a), (std::vector<double>{1, 3, 2})) << answer;
    }
    g_UseAnswer = false;
    // An answer that is neither a real nor a bool goes through ToNumber.
    ZZObjectBase* b = NumberArray({3, 1, 2, 5, 4});
    CallMember(Proto(), "sort", b, {Obj(JS_CreateCppFunction(TextComparator, 2, false))}).Free();
    EXPECT_EQ(Numbers(b), (std::vector<double>{1, 2, 3, 4, 5}));
    // A comparator that throws stops the sort at once, deep or not.
    std::vector<double> many;
    // 7919 shares no factor with 1000, so this is each number from 0 to 999 once, in mixed order.
    for (int i = 0; i < 1000; ++i) many.push_back((i * 7919) % 1000);
    // The first partition makes 999 calls, so 1 and 500 stop inside it and 9000 stops in a nested
    // range.
    for (int32_t at : {1, 500, 9000}) {
        g_Compared.clear();
        g_ThrowAt = at;
        ZZObjectBase* c = NumberArray(many);
        std::string thrown;
        thrown = ErrorConsole([&] {
            CallMember(Proto(), "sort", c, {Obj(JS_CreateCppFunction(Comparator, 2, false))}).Free();
            thrown = ThrownText();
        });
        // Comparator set this flag by hand, so it is cleared by hand, or the next round would
        // start with an exception still unwinding.
        JS_PendingException.unwinding = false;
        EXPECT_EQ(thrown, "TypeError: stop") << at;
        // Not one more call may follow the throw.
        EXPECT_EQ(g_Compared.size(), static_cast<size_t>(at));
        // The values are all still there, in some order.
        std::vector<double> after = Numbers(c);
        // Both sides are ordered first, because a stopped sort promises only that no value is lost
        // or doubled.
        std::sort(after.begin(), after.end());
        std::vector<double> expected = many;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(after, expected);
    }
    // Stops Comparator from throwing in whatever uses it next.
    g_ThrowAt = -1;
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

namespace {

// The context is the job's 64-bit counter, raised once per comparison.
int CountingCompare(void* context, const RValue* x, const RValue* y) {
    ++*static_cast<int64_t*>(context);
    return x->val < y->val ? -1 : (x->val > y->val ? 1 : 0);
}

// A sort of count values made by value(i) on a thread whose native stack is
// 64 KB: the nesting of the ranges must not live on it.
struct SmallStackSort {
    int32_t count;
    // Also gets the count, so that a descending input can be written as count - i.
    double (*value)(int32_t i, int32_t count);
    int64_t comparisons = 0;
    int status = -1;
    bool ordered = false;
};

void* RunSort(void* p) {
    auto* job = static_cast<SmallStackSort*>(p);
    std::vector<RValue> values;
    for (int32_t i = 0; i < job->count; ++i) values.push_back(Real(job->value(i, job->count)));
    // Both bounds are inclusive, hence count - 1. The values lie on the heap, so the small stack
    // is left to the calls of the sort.
    job->status = JS_QuickSortValues(values.data(), 0, job->count - 1, CountingCompare, &job->comparisons);
    // The strict comparison accepts equal neighbours as ordered.
    job->ordered = std::is_sorted(values.begin(), values.end(),
                                  [](const RValue& a, const RValue& b) { return a.val < b.val; });
    return nullptr;
}

// Returns void because ASSERT_EQ leaves the function with a plain return. A caller therefore goes
// on after a failed thread start and sees the job's starting values.
void OnSmallStack(SmallStackSort* job) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, RunSort, job), 0);
    // The job lives on the caller's stack, so the thread has to end before this function returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace

TEST_F(JsArrayLibrary, LargeSortedAndReversedInputsSort) {
    // 10^5 values through the sort itself, on a small native stack.
    for (auto value : {+[](int32_t i, int32_t) { return static_cast<double>(i); },
                       +[](int32_t i, int32_t n) { return static_cast<double>(n - i); }}) {
        // Only the first two fields are given; the counter and results keep their defaults.
        SmallStackSort job{100000, value};
        OnSmallStack(&job);
        EXPECT_EQ(job.status, JS_SORT_DONE);
        EXPECT_TRUE(job.ordered);
        // At most 4 million comparisons. A pivot taken from the end of a sorted range would need
        // about 5 * 10^9, while the middle one halves the range each time, about 17 levels for
        // 10^5 values.
        EXPECT_LT(job.comparisons, int64_t{100000} * 40);
    }
    // The member with the default comparison on 10^4 of them: text order.
    constexpr int kCount = 10000;
    for (bool reversed : {false, true}) {
        std::vector<double> values;
        for (int i = 0; i < kCount; ++i) values.push_back(reversed ? kCount - i : i);
        ZZObjectBase* a = NumberArray(values);
        CallMember(Proto(), "sort", a, {}).Free();
        const ZZObjectBase* e = JS_ElementsOf(a);
        ASSERT_EQ(e->slotCount, kCount);
        for (int32_t i = 0; i + 1 < kCount; ++i) {
            // Compares the texts, not the numbers: "10" comes before "9" here.
            ASSERT_LE(TextOfValue(e->slots[i]), TextOfValue(e->slots[i + 1])) << i;
        }
    }
}

// Equal values nest one pending range per value, as deep as there are
// values: on a 64 KB native stack, where 5000 nested calls could not fit,
// the sort still ends. (The partition compares n (n - 1) / 2 times on equal
// values, so 10^5 of them would take 5 * 10^9 comparisons.)
TEST_F(JsArrayLibrary, EqualValuesDoNotGrowTheNativeStack) {
    // No value is less than the pivot, so each partition leaves an empty left part and a right
    // part only one value shorter.
    SmallStackSort job{5000, [](int32_t, int32_t) { return 7.0; }};
    OnSmallStack(&job);
    EXPECT_EQ(job.status, JS_SORT_DONE);
    // Every range compares all its values with its pivot: n (n - 1) / 2.
    EXPECT_EQ(job.comparisons, int64_t{job.count} * (job.count - 1) / 2);
}
