// The library start-up on a booted game with the layer on: the global object
// and the engine-API object "ql", Function and Object with their members
// against node, parseInt and parseFloat against node, and the intrinsics new,
// instanceof and the object literal.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Files/Code/Code_Collector.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_InstanceBase.h"
#include "SpriteChunk.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Function.h"
#include "Files/Javascript/Javascript_Global.h"
#include "Files/Javascript/Javascript_Intrinsics.h"
#include "Files/Javascript/Javascript_Iterator.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/StateHash.h"
#include "JsWorld.h"
#include "support/NodeOracle.h"

using namespace jstest;

namespace {

// Strings for braced argument lists: the pool holds the one reference, the
// value handed out borrows it (a list copies its values with references that
// the callee's vector releases).
std::vector<RValue>& Pool() {
    // One function-local static serves every test in the process, so each test has to leave it
    // empty; TearDown does that.
    static std::vector<RValue> pool;
    return pool;
}
// Only the payload bits and the kind are copied, so the result carries no reference of its own. It
// stays valid until TearDown frees the pool; freeing it directly in a test would release the
// pool's reference.
RValue Pooled(const char* text) {
    RValue owned = Str(text);
    RValue borrowed;
    borrowed.v64 = owned.v64;
    borrowed.kind = owned.kind;
    Pool().push_back(std::move(owned));
    return borrowed;
}

class JsLibrary : public JsWorld {
  protected:
    // The pooled strings are released before the base class tears its world down, and clear() then
    // drops the freed values so that the next test cannot free them again.
    void TearDown() override {
        for (RValue& v : Pool()) v.Free();
        Pool().clear();
        JsWorld::TearDown();
    }
};

// Returns the attribute bits of a property that o itself holds. A missing name gives 0xFFFFFFFF
// rather than 0, because 0 is a real answer: a property that is present with no attribute set.
uint32_t FlagsOf(ZZObjectBase* o, const char* name) {
    JS_PropertyName n(name);
    const RValue* place = JS_OwnPlace(o, n);
    return place != nullptr ? place->flags : 0xFFFFFFFFu;
}

// The read value is freed before the pointer is returned, so the caller owns nothing and relies on
// the holder to keep the object alive. Anything that is not an object gives nullptr.
ZZObjectBase* ObjectAt(ZZObjectBase* o, const char* name) {
    RValue v = Read(o, name);
    ZZObjectBase* found = v.Kind() == KIND_OBJECT ? v.pObj : nullptr;
    v.Free();
    return found;
}

// Calls holder's member name with this and the arguments; the result.
RValue CallMember(ZZObjectBase* holder, const char* name, ZZObjectBase* self, std::vector<RValue> args) {
    // The function comes from holder but runs with self as its this object. That lets a member of
    // Function.prototype or Object.prototype be run on any object without storing it there first.
    RValue f = Read(holder, name);
    RValue out;
    // A member that is missing or not an object is recorded as a failure and the call is skipped,
    // so the caller gets an undefined result instead of a crash.
    EXPECT_EQ(f.Kind(), KIND_OBJECT) << name;
    if (f.Kind() == KIND_OBJECT)
        JS_Call(self, &out, f.pObj, static_cast<int32_t>(args.size()), args.empty() ? nullptr : args.data());
    f.Free();
    // args was passed by value, so these are the vector's own copies and are released only after
    // the call has finished with them. The result belongs to the caller.
    for (RValue& a : args) a.Free();
    return out;
}

ZZObjectBase* Global() { return g_pGlobal; }
ZZObjectBase* ObjectCtor() { return ObjectAt(Global(), "Object"); }

// Turns a value into the text form used for node's answers, so that both sides compare as plain
// strings. Every object becomes just "object", so a test of identity has to be passed in as a
// bool.
std::string Canon(const RValue& v) {
    switch (v.Kind()) {
        case KIND_REAL:
            // Every NaN is replaced by one quiet NaN before printing, so its sign and payload bits
            // cannot make two equal answers differ.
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

}  // namespace

TEST_F(JsLibrary, TheGlobalObjectHoldsTheStandardValuesFunctionsAndTheEngineApiObject) {
    ZZObjectBase* g = Global();
    ASSERT_NE(g, nullptr);
    // Flags of 0 mean the name exists but is neither writable, enumerable nor configurable. The
    // functions in the next list carry PROP_HIDDEN instead, and the two object references are
    // enumerable.
    for (const char* name : {"undefined", "NaN", "Infinity", "Function", "Object"})
        EXPECT_EQ(FlagsOf(g, name), 0u) << name;
    for (const char* name : {"isNaN", "isFinite", "parseInt", "parseFloat", "decodeURI", "decodeURIComponent",
                             "encodeURI", "encodeURIComponent"})
        EXPECT_EQ(FlagsOf(g, name), static_cast<uint32_t>(PROP_HIDDEN)) << name;
    EXPECT_EQ(FlagsOf(g, "ql"), static_cast<uint32_t>(PROP_ENUMERABLE));
    EXPECT_EQ(FlagsOf(g, "global"), static_cast<uint32_t>(PROP_ENUMERABLE));
    EXPECT_EQ(ObjectAt(g, "global"), g);
    ZZObjectBase* ql = ObjectAt(g, "ql");
    ASSERT_NE(ql, nullptr);
    EXPECT_EQ(ql, JS_ApiObject);
    EXPECT_EQ(g->outerScope, ql) << "names the global object lacks are looked up on ql";
    EXPECT_EQ(ql->outerScope, nullptr);
    EXPECT_EQ(JS_PrototypeOf(g), g_JSLibrary.objectPrototype);
    EXPECT_EQ(JS_PrototypeOf(ql), g_JSLibrary.objectPrototype);
    EXPECT_EQ(JS_PrototypeOf(g_JSLibrary.functionPrototype), g_JSLibrary.objectPrototype);
    RValue nan = Read(g, "NaN");
    // The raw bits are compared because NaN never equals itself, so comparing val would fail even
    // for the right value.
    EXPECT_EQ(nan.v64, JS_NaNValue.v64);

    // Every built-in function, with its registered count as "length".
    int32_t id = -1;
    // The expected length is taken from the function table through this id, so the check does not
    // depend on a number written here.
    ASSERT_TRUE(Code_Function_Find("instance_create", &id));
    ZZObjectBase* create = ObjectAt(ql, "instance_create");
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(JS_Object_IsCallable(create));
    EXPECT_EQ(RealRead(create, "length"), g_BuiltinFunctions[id].argCount);
    EXPECT_EQ(FlagsOf(ql, "instance_create"), static_cast<uint32_t>(PROP_ENUMERABLE));
    // Looks for the first function registered with a count of -1 and checks that "length" passes
    // the -1 through unchanged. One is enough, hence the break; a table with no such function
    // checks nothing here.
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
        if (g_BuiltinFunctions[i].argCount != -1) continue;
        ZZObjectBase* any = ObjectAt(ql, g_BuiltinFunctions[i].name);
        ASSERT_NE(any, nullptr) << g_BuiltinFunctions[i].name;
        EXPECT_EQ(RealRead(any, "length"), -1.0) << g_BuiltinFunctions[i].name;
        break;
    }
    // A constant, and a global built-in variable read through its getter.
    EXPECT_EQ(RealRead(ql, "c_red"), 255.0);
    EXPECT_EQ(KindRead(ql, "global"), static_cast<uint32_t>(KIND_UNSET)) << "the constant named global is left out";
    RValue room = Read(ql, "room");
    EXPECT_EQ(room.Kind(), KIND_REAL);
    EXPECT_EQ(room.val, 0.0);
    // fps has no setter: its accessor has no setter half.
    RValue fps = Read(ql, "fps", JS_GetOwnProperty);
    (void)fps;
    // The stored property is examined directly, since a normal read would run the getter. An
    // accessor is an object with its two halves in fixed slots, and an absent half shows as
    // KIND_UNSET.
    JS_PropertyName fpsName("fps");
    const RValue* pair = JS_OwnPlace(ql, fpsName);
    ASSERT_NE(pair, nullptr);
    ASSERT_TRUE(JS_IsAccessorDescriptor(*pair));
    EXPECT_EQ(pair->pObj->slots[JS_SLOT_GETTER].Kind(), KIND_ACCESSOR);
    EXPECT_EQ(pair->pObj->slots[JS_SLOT_SETTER].Kind(), KIND_UNSET);
    // The streamed front() is evaluated only when the check fails, that is, when g_Errors has an
    // entry, so an empty list is never read.
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

TEST_F(JsLibrary, FunctionMembers) {
    ZZObjectBase* fp = g_JSLibrary.functionPrototype;
    // F_JS_This returns the this object it was given, so the results of call and apply below show
    // directly which one they passed on.
    ZZObjectBase* native = JS_CreateCppFunction(F_JS_This, 0, false);
    RValue text = CallMember(fp, "toString", native, {});
    EXPECT_STREQ(text.GetString(), "function () {}");
    text.Free();
    EXPECT_EQ(ErrorConsole([&] { CallMember(fp, "toString", fp, {}); }), "TypeError: NoMessage");
    // Function.prototype itself answers undefined; Function does nothing.
    RValue out = Real(3);
    // out starts at 3 to tell a written result from an untouched one. Function.prototype
    // overwrites it with undefined, while Function leaves the 3 in place.
    JS_Call(nullptr, &out, fp, 0, nullptr);
    EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
    out = Real(3);
    JS_Call(nullptr, &out, ObjectAt(Global(), "Function"), 0, nullptr);
    EXPECT_EQ(out.val, 3.0);
    EXPECT_EQ(RealRead(ObjectAt(Global(), "Function"), "length"), 0.0);
    EXPECT_EQ(RealRead(ObjectCtor(), "length"), 1.0);
    EXPECT_EQ(RealRead(ObjectAt(fp, "apply"), "length"), 1.0);
    EXPECT_EQ(RealRead(ObjectAt(fp, "bind"), "length"), 0.0);

    // @@This@@ through apply and call: the this object they give.
    RValue r = CallMember(fp, "call", native, {Real(5)});
    ASSERT_EQ(r.Kind(), KIND_OBJECT);
    // A primitive this is wrapped before the call: the number 5 arrives as a Number object.
    EXPECT_TRUE(JS_ClassIs(r.pObj, "Number"));
    r = CallMember(fp, "call", native, {RValue()});
    EXPECT_EQ(r.pObj, Variable_ScopeChain());
    // A null this is replaced in the same way as an undefined one. The undefined second argument
    // counts as an empty argument list, unlike the 5 below, which is refused.
    r = CallMember(fp, "apply", native, {Null(), RValue()});
    EXPECT_EQ(r.pObj, Variable_ScopeChain());
    EXPECT_EQ(ErrorConsole([&] { CallMember(fp, "apply", native, {RValue(), Real(5)}); }),
              "TypeError: Second argument to Function.prototype.apply is not an object");
    EXPECT_EQ(ErrorConsole([&] { CallMember(fp, "call", JS_NewPlainObject(), {}); }),
              "TypeError: Using Function.prototype.call on a non-callable object");
    // bind can be read and has a "length", but calling it raises this error.
    EXPECT_EQ(ErrorConsole([&] { CallMember(fp, "bind", native, {}); }), "ReferenceError: unimplemented function");

    // apply with an array-like of length 2 passes both; a length of 2^31 is
    // a RangeError, not an allocation of 2^31 values.
    ZZObjectBase* probe = JS_CreateCppFunction(
        [](RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
            // The result encodes both count and order: 4 and 7 give 4 * 10 + 7 = 47, swapped
            // arguments would give 74, and any other count gives -1.
            result = Real(argc == 2 ? args[0].val * 10 + args[1].val : -1);
        },
        0, false);
    ZZObjectBase* list = JS_NewPlainObject();
    for (auto [name, value] : {std::pair{"length", 2.0}, {"0", 4.0}, {"1", 7.0}}) {
        const RValue v = Real(value);
        JS_Put(list, &v, name, false);
    }
    r = CallMember(fp, "apply", probe, {RValue(), Obj(list)});
    EXPECT_EQ(r.val, 47.0);
    // Changes only the length of the same list. 2147483648 is one more than the largest 32-bit
    // signed integer.
    const RValue huge = Real(2147483648.0);
    JS_Put(list, &huge, "length", false);
    EXPECT_EQ(ErrorConsole([&] { CallMember(fp, "apply", probe, {RValue(), Obj(list)}); }), "RangeError: NoMessage");
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

// Each row pairs a JavaScript expression with the layer's own answer to the same question. Node
// evaluates all expressions in one run at the end, after a prelude that builds the same objects,
// and the two lists are then compared index by index.
TEST_F(JsLibrary, ObjectFunctionsFollowNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    ZZObjectBase* O = ObjectCtor();
    auto str = [](const char* t) { return Pooled(t); };
    // Builds a property descriptor from the given fields only. What is left out matters:
    // defineProperty treats a missing attribute as false, so "a" below ends up enumerable but
    // neither writable nor configurable.
    auto descriptor = [&](std::vector<std::pair<const char*, RValue>> fields) {
        ZZObjectBase* d = JS_NewPlainObject();
        for (auto& [name, value] : fields) {
            JS_Put(d, &value, name, false);
            value.Free();
        }
        return Obj(d);
    };
    std::vector<std::string> expressions, layer;
    auto row = [&](const std::string& js, const RValue& v) {
        // Both lists grow together here and nowhere else, which keeps an expression and its answer
        // at the same index.
        expressions.push_back(js);
        layer.push_back(Canon(v));
    };
    // defineProperty, then each attribute through getOwnPropertyDescriptor.
    ZZObjectBase* o = JS_NewPlainObject();
    CallMember(O, "defineProperty", nullptr,
               {Obj(o), str("a"), descriptor({{"value", Real(1)}, {"enumerable", Bool(true)}})});
    CallMember(O, "defineProperty", nullptr, {Obj(o), str("b"), descriptor({{"value", Real(2)}, {"writable", Bool(true)}})});
    // "c" is added by a plain assignment, which sets all attributes, as a contrast to "a" and "b"
    // made with partial descriptors.
    const RValue three = Real(3);
    JS_Put(o, &three, "c", false);
    // These scripts mirror the objects that the C++ code builds under the same names. A change to
    // one side needs the same change on the other, or the rows compare different objects.
    const char* prelude =
        "const o = {}; Object.defineProperty(o, 'a', {value: 1, enumerable: true});\n"
        "Object.defineProperty(o, 'b', {value: 2, writable: true}); o.c = 3;\n"
        "const d = (n, f) => Object.getOwnPropertyDescriptor(o, n)[f];\n"
        "const keys = (x) => Object.keys(x).sort().join(',');\n"
        "const names = (x) => Object.getOwnPropertyNames(x).sort().join(',');\n"
        "const proto = {p: 1}; const made = Object.create(proto, {q: {value: 2, enumerable: true}});\n"
        "const bare = Object.create(null);\n"
        "const sealed = Object.seal({s: 1}); const frozen = Object.freeze({f: 1});\n"
        "const closed = Object.preventExtensions({e: 1}); const u = {x: undefined};\n";
    // Three names with four fields each give twelve rows, from d('a', 'value') to d('c',
    // 'configurable').
    for (const char* n : {"a", "b", "c"}) {
        for (const char* f : {"value", "writable", "enumerable", "configurable"}) {
            RValue desc = CallMember(O, "getOwnPropertyDescriptor", nullptr, {Obj(o), str(n)});
            // Without a descriptor the field becomes undefined, so the row differs from node's
            // answer instead of reading through a null object.
            RValue field = desc.Kind() == KIND_OBJECT ? Read(desc.pObj, f) : RValue();
            row(std::string("d('") + n + "', '" + f + "')", field);
            field.Free();
        }
    }
    auto joined = [&](const char* member, ZZObjectBase* x) {
        RValue a = CallMember(O, member, nullptr, {Obj(x)});
        std::vector<std::string> items;
        // The elements (arrays get their "length" with the Array library).
        ZZObjectBase* elements = a.Kind() == KIND_OBJECT ? JS_ElementsOf(a.pObj) : nullptr;
        for (int32_t i = 0; elements != nullptr && i < elements->slotCount; ++i) {
            RValue e = Read(a.pObj, std::to_string(i).c_str());
            // An element that is not a string becomes "?", which shows up as a mismatch in the
            // joined text.
            items.push_back(e.GetString() != nullptr ? e.GetString() : "?");
            EXPECT_EQ(elements->slots[i].flags, static_cast<uint32_t>(PROP_ATTRIBUTES));
            e.Free();
        }
        // Sorted because the order of the names is not under test; the keys and names helpers in
        // the prelude sort in the same way.
        std::sort(items.begin(), items.end());
        std::string text;
        for (const std::string& s : items) text += (text.empty() ? "" : ",") + s;
        RValue t = Str(text.c_str());
        return t;
    };
    // With the attributes set above, keys gives "a,c", since "b" is not enumerable, while
    // getOwnPropertyNames gives "a,b,c".
    RValue k = joined("keys", o), n = joined("getOwnPropertyNames", o);
    row("keys(o)", k);
    row("names(o)", n);
    k.Free();
    n.Free();
    // create: the prototype and the properties; the prototype is unchanged.
    ZZObjectBase* proto = JS_NewPlainObject();
    const RValue one = Real(1);
    JS_Put(proto, &one, "p", false);
    ZZObjectBase* qprops = JS_NewPlainObject();
    RValue qd = descriptor({{"value", Real(2)}, {"enumerable", Bool(true)}});
    // The second argument of create maps names to descriptors, so q's value is itself a descriptor
    // object.
    JS_Put(qprops, &qd, "q", false);
    RValue made = CallMember(O, "create", nullptr, {Obj(proto), Obj(qprops)});
    ASSERT_EQ(made.Kind(), KIND_OBJECT);
    row("made.q", Read(made.pObj, "q"));
    // made has no p of its own, so this read succeeds only by following the prototype to proto.
    row("made.p", Read(made.pObj, "p"));
    RValue mk = joined("keys", made.pObj);
    row("keys(made)", mk);
    mk.Free();
    RValue pk = joined("keys", proto);
    row("keys(proto)", pk);
    pk.Free();
    RValue gp = CallMember(O, "getPrototypeOf", nullptr, {Obj(made.pObj)});
    // Canon would print "object" for any prototype, so the identity is decided here by pointer and
    // sent as a bool.
    row("Object.getPrototypeOf(made) === proto", Bool(gp.pObj == proto));
    RValue bare = CallMember(O, "create", nullptr, {Null()});
    row("Object.getPrototypeOf(bare)", CallMember(O, "getPrototypeOf", nullptr, {Obj(bare.pObj)}));
    // seal, freeze, preventExtensions and the three tests.
    auto single = [&](const char* name) {
        // The one property matters. An empty object that is not extensible already counts as
        // sealed and frozen, while one with an ordinary property does not, so closed can be told
        // apart from sealed and frozen.
        ZZObjectBase* x = JS_NewPlainObject();
        JS_Put(x, &one, name, false);
        return x;
    };
    ZZObjectBase* sealed = single("s");
    CallMember(O, "seal", nullptr, {Obj(sealed)});
    ZZObjectBase* frozen = single("f");
    CallMember(O, "freeze", nullptr, {Obj(frozen)});
    ZZObjectBase* closed = single("e");
    CallMember(O, "preventExtensions", nullptr, {Obj(closed)});
    // Twelve rows. In the order isSealed, isFrozen, isExtensible, the answers are: sealed true,
    // false, false; frozen true, true, false; closed false, false, false; o false, false, true.
    for (auto [js, x] : {std::pair{"sealed", sealed}, {"frozen", frozen}, {"closed", closed}, {"o", o}}) {
        for (const char* test : {"isSealed", "isFrozen", "isExtensible"})
            row(std::string("Object.") + test + "(" + js + ")", CallMember(O, test, nullptr, {Obj(x)}));
    }
    // hasOwnProperty and propertyIsEnumerable of an own undefined.
    ZZObjectBase* u = JS_NewPlainObject();
    const RValue undefinedValue;
    JS_Put(u, &undefinedValue, "x", false);
    ZZObjectBase* op = g_JSLibrary.objectPrototype;
    row("u.hasOwnProperty('x')", CallMember(op, "hasOwnProperty", u, {str("x")}));
    row("u.hasOwnProperty('y')", CallMember(op, "hasOwnProperty", u, {str("y")}));
    row("Object.getOwnPropertyDescriptor(u, 'x') === undefined ? 'undefined' : 'object'",
        Pooled("undefined"));  // the layer's row below
    RValue ud = CallMember(O, "getOwnPropertyDescriptor", nullptr, {Obj(u), str("x")});
    EXPECT_EQ(ud.Kind(), KIND_UNDEFINED) << "the layer: a property holding undefined has no descriptor";
    // Object called and constructed.
    RValue seven = CallMember(Global(), "Object", nullptr, {Real(7)});
    row("typeof Object(7)", Pooled(seven.Kind() == KIND_OBJECT ? "object" : "?"));
    RValue same = CallMember(Global(), "Object", nullptr, {Obj(o)});
    // Object called with an object must hand back that very object, not a copy, while a number is
    // wrapped and null gives a fresh plain object.
    row("Object(o) === o", Bool(same.pObj == o));
    RValue fresh = CallMember(Global(), "Object", nullptr, {Null()});
    row("Object.getPrototypeOf(Object(null)) === Object.prototype", Bool(JS_PrototypeOf(fresh.pObj) == op));
    RValue text = CallMember(op, "toString", o, {});
    row("Object.prototype.toString.call(o)", text);
    text.Free();

    const std::vector<std::string> node = support::NodeValues(prelude, expressions);
    // Stops the test when the counts differ, because the loop below indexes all three lists with
    // the same i.
    ASSERT_EQ(node.size(), expressions.size());
    for (size_t i = 0; i < node.size(); ++i) {
        // node gives a descriptor for a property holding undefined; the layer none.
        if (expressions[i].rfind("Object.getOwnPropertyDescriptor(u", 0) == 0) continue;
        EXPECT_EQ(layer[i], node[i]) << expressions[i];
    }
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

// These cases are held against fixed values instead of node because the layer answers in its own
// way, for example with errors that read "NoMessage" and with numbers where JavaScript gives
// booleans.
TEST_F(JsLibrary, ObjectFunctionEdges) {
    ZZObjectBase* O = ObjectCtor();
    EXPECT_EQ(ErrorConsole([&] { CallMember(O, "create", nullptr, {Real(5)}); }), "TypeError: NoMessage");
    // An undefined second argument that is passed explicitly is an error here, although create
    // with a single argument works. Node accepts both forms.
    EXPECT_EQ(ErrorConsole([&] { CallMember(O, "create", nullptr, {Obj(JS_NewPlainObject()), RValue()}); }),
              "TypeError: NoMessage");
    EXPECT_EQ(ErrorConsole([&] { CallMember(O, "keys", nullptr, {}); }), "TypeError: NoMessage");
    // isPrototypeOf and propertyIsEnumerable answer numbers.
    ZZObjectBase* op = g_JSLibrary.objectPrototype;
    ZZObjectBase* o = JS_NewPlainObject();
    RValue r = CallMember(op, "isPrototypeOf", op, {Obj(o)});
    EXPECT_EQ(r.Kind(), KIND_REAL);
    EXPECT_EQ(r.val, 1.0);
    // A name the object lacks gives the number 0, not false and not an error.
    r = CallMember(op, "propertyIsEnumerable", o, {Pooled("zz")});
    EXPECT_EQ(r.Kind(), KIND_REAL);
    EXPECT_EQ(r.val, 0.0);
    // A prototype object without "[[Extensible]]" (a companion object) is
    // extensible by IsExtensible's reading.
    ZZObjectBase* f = JS_NewPlainObject();
    JS_AddCompanionObject(f);
    r = CallMember(O, "isExtensible", nullptr, {f->slots[JS_SLOT_PROTOTYPE]});
    EXPECT_EQ(r.Kind(), KIND_BOOL);
    EXPECT_EQ(r.val, 1.0);
    // new Object(7), Object(obj), and toString of Function.prototype.
    RValue newSeven = Real(7);
    RValue w;
    JS_Object_Construct(w, nullptr, nullptr, 1, &newSeven);
    ASSERT_EQ(w.Kind(), KIND_OBJECT);
    EXPECT_TRUE(JS_ClassIs(w.pObj, "Number"));
    // The class name is itself "[[Function]]", and toString puts it inside "[object ...]", hence
    // the three closing brackets in the expected text.
    RValue t = CallMember(op, "toString", g_JSLibrary.functionPrototype, {});
    EXPECT_STREQ(t.GetString(), "[object [[Function]]]");
    t.Free();
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

TEST_F(JsLibrary, ParseIntAndParseFloatFollowNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    struct Case {
        // The same string written twice: js is the JavaScript literal that node parses, text is
        // what the layer receives. That is why an escape such as \\t in js stands beside a real
        // tab in text.
        const char* js;
        const char* text;
        double radix;  // NaN: no radix argument
    };
    // NaN marks a case without a radix, since no real radix is NaN. It has to be tested with
    // std::isnan because NaN compares unequal to itself.
    const double none = std::nan("");
    // Covers leading blanks, signs, hex prefixes and trailing text. The radix cases include 'z' in
    // base 36, which is 35, radixes 1 and 37, which lie outside 2 to 36 and give NaN, and radix 0,
    // which acts as if none was given.
    const Case ints[] = {
        {"'  -0x1A'", "  -0x1A", none}, {"'0x1A'", "0x1A", none}, {"'0x'", "0x", none}, {"'z'", "z", 36},
        {"'1'", "1", 1},                {"'1'", "1", 37},        {"''", "", none},     {"'08'", "08", none},
        {"'1e3'", "1e3", none},         {"'12abc'", "12abc", none}, {"'ff'", "ff", 16}, {"'0xff'", "0xff", 16},
        {"' \\t\\n 42'", " \t\n 42", none}, {"'+7'", "+7", none},
        {"'101'", "101", 2},            {"'123'", "123", 0},     {"'Z'", "Z", 36},
    };
    const Case floats[] = {
        {"'  3.5kg'", "  3.5kg", none}, {"'kg'", "kg", none}, {"'1e3'", "1e3", none}, {"'-.5'", "-.5", none},
        {"'Infinity'", "Infinity", none}, {"''", "", none}, {"'1.5e-3x'", "1.5e-3x", none}, {"'  12'", "  12", none},
    };
    std::vector<std::string> expressions, layer;
    for (const Case& c : ints) {
        RValue args[2] = {Str(c.text), Real(c.radix)};
        RValue r;
        // Both arguments are built in each round, but a count of 1 hides the second, so the NaN
        // marker is never taken for a radix.
        F_JS_parseInt(r, nullptr, nullptr, std::isnan(c.radix) ? 1 : 2, args);
        expressions.push_back(std::string("parseInt(") + c.js +
                              (std::isnan(c.radix) ? "" : ", " + std::to_string(static_cast<int>(c.radix))) + ")");
        layer.push_back(Canon(r));
        args[0].Free();
    }
    // Parsing stops at the first character that cannot continue the number: "1.5e-3x" gives
    // 0.0015, and "kg" gives NaN because no digit comes first.
    for (const Case& c : floats) {
        RValue arg = Str(c.text);
        RValue r;
        F_JS_parseFloat(r, nullptr, nullptr, 1, &arg);
        expressions.push_back(std::string("parseFloat(") + c.js + ")");
        layer.push_back(Canon(r));
        arg.Free();
    }
    const std::vector<std::string> node = support::NodeValues("", expressions);
    ASSERT_EQ(node.size(), expressions.size());
    for (size_t i = 0; i < node.size(); ++i) EXPECT_EQ(layer[i], node[i]) << expressions[i];

    // The layer's own rows: 32-bit wrapping, the vertical tab, strtod's forms.
    struct Own {
        bool isInt;
        const char* text;
        double expected;
    };
    // Rows where the layer departs from node. 4294967297 is 2^32 + 1 and wraps to 1, and 2^31
    // wraps to -2^31, where node keeps both. Node also skips the vertical tab, reads 0 from "0x10"
    // with parseFloat, gives NaN for "inf" and Infinity for "1e999".
    const Own own[] = {
        {true, "4294967297", 1},         {true, "2147483648", -2147483648.0}, {true, "\v1", NAN},
        {true, "-0", 0},
        {false, "0x10", 16},             {false, "inf", INFINITY},            {false, "1e999", NAN},
    };
    for (const Own& c : own) {
        RValue arg = Str(c.text);
        RValue r;
        (c.isInt ? F_JS_parseInt : F_JS_parseFloat)(r, nullptr, nullptr, 1, &arg);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(r.val)) << c.text;
        } else {
            EXPECT_EQ(r.val, c.expected) << c.text;
        }
        arg.Free();
    }
    // The "-0" row above cannot show the sign, because 0 and -0 compare equal, so the sign bit is
    // checked separately.
    RValue minusZero = Str("-0");
    RValue r;
    F_JS_parseInt(r, nullptr, nullptr, 1, &minusZero);
    EXPECT_FALSE(std::signbit(r.val)) << "the sign of zero is not kept";
    minusZero.Free();
    F_JS_parseInt(r, nullptr, nullptr, 0, nullptr);
    EXPECT_TRUE(std::isnan(r.val));
}

TEST_F(JsLibrary, NewInstanceOfAndObjectLiterals) {
    RValue native = Obj(JS_CreateCppFunction(F_JS_This, 0, false));
    // The function can be called but has no way to construct, and @@new@@ refuses it with an
    // error.
    EXPECT_EQ(ErrorConsole([&] { CallByIndex("@@new@@", {&native}); }),
              "TypeError: Trying to construct something that isn't a function");
    RValue five = Real(5), o = Obj(JS_NewPlainObject());
    EXPECT_EQ(ErrorConsole([&] { CallByIndex("@@instanceof@@", {&five, &o}); }),
              "TypeError: Trying to look for instances of something which isn't an object");
    // new Object(): the Object constructor's own construct hook.
    RValue objectCtor = Obj(ObjectCtor());
    RValue made = CallByIndex("@@new@@", {&objectCtor});
    ASSERT_EQ(made.Kind(), KIND_OBJECT);
    EXPECT_TRUE(JS_ClassIs(made.pObj, "Object"));
    // The constructor comes first and the tested object second, the reverse of the JavaScript
    // order "made instanceof Object".
    RValue is = CallByIndex("@@instanceof@@", {&objectCtor, &made});
    EXPECT_EQ(is.Kind(), KIND_BOOL);
    EXPECT_EQ(is.val, 1.0);

    // Object literals: pairs, a repeated name, zero and an odd count.
    RValue a = Str("a"), b = Str("b"), one = Real(1), two = Real(2);
    // The arguments are a flat list of name and value in turn, so four arguments make two
    // properties.
    RValue lit = CallByIndex("@@NewObject@@", {&a, &one, &b, &two});
    EXPECT_EQ(RealRead(lit.pObj, "a"), 1.0);
    EXPECT_EQ(RealRead(lit.pObj, "b"), 2.0);
    EXPECT_EQ(FlagsOf(lit.pObj, "a"), static_cast<uint32_t>(PROP_ATTRIBUTES));
    // When a name repeats, the later pair wins: "a" is set to 1 and then to 2.
    RValue again = CallByIndex("@@NewObject@@", {&a, &one, &a, &two});
    EXPECT_EQ(RealRead(again.pObj, "a"), 2.0);
    RValue empty = CallByIndex("@@NewObject@@", {});
    ASSERT_EQ(empty.Kind(), KIND_OBJECT);
    // The last name has no value after it. The property is still created and holds undefined.
    RValue odd = CallByIndex("@@NewObject@@", {&a, &one, &b});
    EXPECT_EQ(RealRead(odd.pObj, "a"), 1.0);
    EXPECT_EQ(KindRead(odd.pObj, "b"), static_cast<uint32_t>(KIND_UNDEFINED));
    // A slot name lands in its slot.
    RValue hp = Str("hp");
    // "hp" has a fixed slot, number 2 here, so the value is read straight from the slot array
    // without a lookup by name.
    RValue slotted = CallByIndex("@@NewObject@@", {&hp, &two});
    EXPECT_EQ(slotted.pObj->slots[2].val, 2.0);
    // Freed only at the end because the same strings are passed to several of the calls above.
    for (RValue* v : {&a, &b, &hp}) v->Free();
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

TEST_F(JsLibrary, BooleanObjectsAndTheirWrapping) {
    struct Case {
        RValue arg;
        bool hasArg;
        bool value;
    };
    std::vector<Case> cases;
    cases.push_back({Real(0), true, false});
    cases.push_back({RValue(), false, false});
    cases.push_back({Str("x"), true, true});
    cases.push_back({Str(""), true, false});
    for (Case& c : cases) {
        RValue b;
        // The case without an argument passes a count of 0 and a null pointer, so the constructor
        // must check the count before it reads; the answer is then false.
        JS_Boolean_Construct(b, nullptr, nullptr, c.hasArg ? 1 : 0, c.hasArg ? &c.arg : nullptr);
        ASSERT_EQ(b.Kind(), KIND_OBJECT);
        EXPECT_TRUE(JS_ClassIs(b.pObj, "Boolean"));
        // The wrapped value sits in an internal entry and not in an ordinary property. It is
        // stored as a bool whatever the kind of the argument, so "x" is kept as true.
        const VariableListNode* p = JS_FindInternal(b.pObj, JS_Internal::PrimitiveValue);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->value.Kind(), KIND_BOOL);
        EXPECT_EQ(p->value.val != 0.0, c.value);
        ASSERT_EQ(b.pObj->slots[JS_SLOT_PROTOTYPE].Kind(), KIND_OBJECT) << "the companion object";
        c.arg.Free();
    }
    // ToObject of a bool is such an object.
    const RValue t = Bool(true);
    RValue w;
    EXPECT_EQ(F_JS_ToObject(&w, &t), JS_CONVERT_OK);
    EXPECT_TRUE(JS_ClassIs(w.pObj, "Boolean"));
    // A replaced prototype and a collection leave the makers working: the
    // library references are roots.
    ZZObjectBase* proto = JS_NewPlainObject();
    // After this, the library field is the only engine-side reference to proto, and the C++ local
    // does not count as one. The object survives the collection only if the collector treats the
    // field as a root.
    g_JSLibrary.booleanPrototype = proto;
    ZZCollectGarbage();
    RValue after;
    const RValue yes = Bool(true);
    JS_Boolean_Construct(after, nullptr, nullptr, 1, const_cast<RValue*>(&yes));
    // The maker reads the prototype from the library field at the time of the call, so an object
    // made after the replacement gets the new one.
    EXPECT_EQ(JS_PrototypeOf(after.pObj), proto);
    EXPECT_TRUE(JS_ClassIs(proto, "Object")) << "the prototype outlived the collection";
}

namespace {

// The world is not started here because each test first sets up its own assets. One test stops the
// world itself and TearDown then stops it again, so Stop has to accept a world that is already
// stopped.
class JsResource : public ::testing::Test {
  protected:
    void TearDown() override { world_.Stop(); }
    miniworld::MiniWorld world_;
};

}  // namespace

TEST_F(JsResource, TheResourceObjectMapsAssetNamesToIndices) {
    // The code list and the link counts are globals that outlive a test, so they are reset before
    // the start to keep an earlier test's entries out of this game.
    miniworld::g_Code.clear();
    miniworld::g_Link = miniworld::Link{};
    miniworld::g_Link.globalCount = kGlobalCount;
    miniworld::g_Link.instanceSlotCount = kInstanceCount;
    assetwriter::AssetWriter w = LayerGame();
    std::vector<std::optional<assetwriter::Sprite>> sprites;
    // The names run against the alphabet on purpose of the check below: spr_a is the fourth sprite
    // and must read 3, whereas an index taken from sorted names would be 0.
    for (const char* name : {"spr_z", "spr_y", "spr_x", "spr_a"}) sprites.push_back(assetwriter::Sprite{.name = name});
    assetwriter::SetSpriteChunks(w, sprites, {});
    w.AddObject({.name = "obj_one"});
    // The same name goes to object 1 and script 0, so the number read back tells which table was
    // written last.
    w.AddObject({.name = "shared"});
    w.AddScript({.name = "shared", .codeIndex = 0});
    ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
    ASSERT_TRUE(ScriptObjectLayerOn);
    DefineInstanceNames();
    ZZObjectBase* resource = ObjectAt(g_pGlobal, "resource");
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(FlagsOf(g_pGlobal, "resource"), static_cast<uint32_t>(PROP_ENUMERABLE));
    EXPECT_EQ(RealRead(resource, "spr_a"), 3.0);
    EXPECT_EQ(FlagsOf(resource, "spr_a"), static_cast<uint32_t>(PROP_ENUMERABLE)) << "enumerable, not writable";
    EXPECT_EQ(RealRead(resource, "obj_one"), 0.0);
    EXPECT_EQ(RealRead(resource, "shared"), 0.0) << "the script table comes after the objects'";
    // The script is published on the global object too.
    EXPECT_EQ(KindRead(g_pGlobal, "shared"), static_cast<uint32_t>(KIND_OBJECT));
}

TEST_F(JsResource, WithTheFlagClearOnlyTheIntrinsicsExist) {
    miniworld::g_Code.clear();
    miniworld::g_Link = miniworld::Link{};
    miniworld::g_Link.globalCount = kGlobalCount;
    miniworld::g_Link.instanceSlotCount = kInstanceCount;
    ASSERT_TRUE(world_.Start(LayerGame(0))) << miniworld::g_Log;
    EXPECT_FALSE(ScriptObjectLayerOn);
    // The global object exists even with the layer off. What is missing is its content, so the
    // names are looked up directly in its variable table.
    ASSERT_NE(g_pGlobal, nullptr);
    for (const char* name : {"ql", "NaN", "Object", "resource"})
        EXPECT_EQ(g_pGlobal->variables->FindName(name), nullptr) << name;
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find("@@typeof@@", &id));
}

// Boot, 100 frames of a room with three instances (each with its accessors) and shutdown, twice in one
// process: the same state hash and the same number of live script objects after a collection.
TEST_F(JsResource, TwoBootsGiveTheSameLibraryAndTheSameStateAfterAHundredFrames) {
    std::vector<int32_t> counts;
    std::vector<uint64_t> hashes;
    for (int pass = 0; pass < 2; ++pass) {
        miniworld::g_Code.clear();
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Link.globalCount = kGlobalCount;
        miniworld::g_Link.instanceSlotCount = kInstanceCount;
        assetwriter::AssetWriter w;
        w.header().infoFlags |= 0x8000;
        const int32_t object = w.AddObject({.name = "obj_thing"});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances = {{.x = 32, .y = 48, .object = object}, {.x = 96, .y = 48, .object = object},
                          {.x = 160, .y = 200, .object = object}};
        w.AddRoom(room);
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
        // A smaller number would mean that the run ended early, and the two passes would then be
        // compared at different points.
        ASSERT_EQ(world_.Frames(100), 100);
        // Collecting first leaves only live objects in the count, so garbage that happens to be
        // waiting at this moment cannot make the passes differ.
        ZZCollectGarbage();
        counts.push_back(ObjectTable.count);
        hashes.push_back(miniworld::StateHash());
        ZZObjectBase* ql = ObjectAt(g_pGlobal, "ql");
        ASSERT_NE(ql, nullptr);
        EXPECT_EQ(ql, JS_ApiObject);
        // Stopped inside the loop so that the second pass starts after a full shutdown; anything
        // the first one left behind would show up in its count or hash.
        world_.Stop();
    }
    // A failed ASSERT in the loop leaves the test at once, so both lists hold two entries when
    // this line is reached.
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(hashes[0], hashes[1]);
}
