// The error types and the RegExp shell on a booted game with the layer on:
// the seven prototypes and constructors with their attributes, error texts
// against node, and the members that raise "unimplemented function".
#include <string>
#include <utility>
#include <vector>

#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_ErrorLibrary.h"
#include "Files/Javascript/Javascript_Global.h"
#include "JsOracle.h"

using namespace jstest;

namespace {

// Checks the error constructors by following their prototype slots and comparing them with the
// pointers the library keeps, then checks the text that errors produce. NewError builds an object
// through the layer's own construction call, and ErrorText formats it with the base prototype's
// toString. Where the layer agrees with node, node supplies the expected text; where it has rules
// of its own, the expected text is written out. RegExp is covered only as far as its prototype,
// its flags and the error raised on use.
class JsErrorLibrary : public JsWorld {
  protected:
    void TearDown() override {
        ReleaseStringPool();
        JsWorld::TearDown();
    }
};

// The order matters: the first test matches this list by index with the library's prototypes and
// treats index 0, Error, as the base of the others.
const char* kTypes[] = {"Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError"};

// Gives nullptr when the constructor is missing, has no slots or holds something other than an
// object there, so a test can report the type by name instead of crashing.
ZZObjectBase* PrototypeOf(const char* type) {
    ZZObjectBase* c = GlobalObject(type);
    return c != nullptr && c->slotCount > 0 && c->slots[JS_SLOT_PROTOTYPE].Kind() == KIND_OBJECT
               ? c->slots[JS_SLOT_PROTOTYPE].pObj
               : nullptr;
}

// new <type>(args...) through "@@new@@".
ZZObjectBase* NewError(const char* type, std::vector<RValue> args) {
    // The constructor goes first and the arguments after it. Only the arguments, from index 1, are
    // released once the call is done.
    std::vector<RValue> all = {Obj(GlobalObject(type))};
    for (RValue& a : args) all.push_back(std::move(a));
    RValue e;
    F_JS_New(e, nullptr, nullptr, static_cast<int32_t>(all.size()), all.data());
    for (size_t i = 1; i < all.size(); ++i) all[i].Free();
    EXPECT_EQ(e.Kind(), KIND_OBJECT) << type;
    return e.pObj;
}

// The function comes from Error.prototype whatever the type of e, so the separate toString of the
// other types is not exercised here.
RValue ErrorText(ZZObjectBase* e) { return CallMember(g_JSLibrary.errorPrototype, "toString", e, {}); }

}  // namespace

TEST_F(JsErrorLibrary, PrototypesAndConstructors) {
    ZZObjectBase* const library[] = {g_JSLibrary.errorPrototype,          g_JSLibrary.evalErrorPrototype,
                                     g_JSLibrary.rangeErrorPrototype,     g_JSLibrary.referenceErrorPrototype,
                                     g_JSLibrary.syntaxErrorPrototype,    g_JSLibrary.typeErrorPrototype,
                                     g_JSLibrary.uriErrorPrototype};
    // Read once and held through the loop for comparison, then released after it.
    RValue errorToString = Read(g_JSLibrary.errorPrototype, "toString");
    for (int i = 0; i < 7; ++i) {
        ZZObjectBase* p = PrototypeOf(kTypes[i]);
        ASSERT_NE(p, nullptr) << kTypes[i];
        EXPECT_EQ(p, library[i]) << kTypes[i];
        // The mask keeps the three lowest flag bits; higher bits are not part of this check.
        EXPECT_EQ(GlobalObject(kTypes[i])->slots[JS_SLOT_PROTOTYPE].flags & 7u, 6u) << kTypes[i];
        EXPECT_TRUE(JS_ClassIs(p, "Error"));
        // The chain has two steps: TypeError.prototype leads to Error.prototype, and that leads to
        // Object.prototype.
        EXPECT_EQ(JS_PrototypeOf(p), i == 0 ? g_JSLibrary.objectPrototype : g_JSLibrary.errorPrototype) << kTypes[i];
        RValue name = Read(p, "name");
        EXPECT_STREQ(name.GetString(), kTypes[i]);
        name.Free();
        for (const char* member : {"name", "message", "toString", "constructor"})
            EXPECT_EQ(OwnFlags(p, member), 0) << kTypes[i] << "." << member;
        RValue constructor = Read(p, "constructor");
        EXPECT_EQ(constructor.pObj, GlobalObject(kTypes[i]));
        RValue own = Read(p, "toString");
        if (i > 0) {
            EXPECT_NE(own.pObj, errorToString.pObj) << kTypes[i] << " has its own toString";
        }
        own.Free();
        // An error made by the constructor has the type's prototype.
        ZZObjectBase* e = NewError(kTypes[i], {Text("x")});
        EXPECT_EQ(JS_PrototypeOf(e), p);
    }
    errorToString.Free();
    // Assignments to the read-only members are refused.
    RValue other = Str("changed");
    // The outcome of the put is not looked at. The read that follows is the proof: message must
    // still be the empty text.
    JS_Put(g_JSLibrary.errorPrototype, &other, "message", false);
    other.Free();
    RValue message = Read(g_JSLibrary.errorPrototype, "message");
    EXPECT_STREQ(message.GetString(), "");
    message.Free();
    // Called without new, a constructor makes an error too.
    RValue called = CallMember(g_pGlobal, "TypeError", nullptr, {Text("m")});
    ASSERT_EQ(called.Kind(), KIND_OBJECT);
    EXPECT_EQ(JS_PrototypeOf(called.pObj), g_JSLibrary.typeErrorPrototype);
}

TEST_F(JsErrorLibrary, TextsFollowNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    std::vector<std::string> expressions, layer;
    // Runs f at once and keeps both lists the same length, so row i of one belongs to row i of the
    // other.
    auto row = [&](const std::string& e, const std::function<RValue()>& f) {
        expressions.push_back(e);
        layer.push_back(Outcome(f));
    };
    row("String(new RangeError('x'))", [] { return ErrorText(NewError("RangeError", {Text("x")})); });
    row("String(new Error())", [] { return ErrorText(NewError("Error", {})); });
    row("String(new SyntaxError(''))", [] { return ErrorText(NewError("SyntaxError", {Text("")})); });
    // The number 42 must come back as the text a JavaScript error would hold, not as a number.
    row("new Error(42).message", [] { return Read(NewError("Error", {Real(42)}), "message"); });
    row("new URIError('u').name", [] { return Read(NewError("URIError", {Text("u")}), "name"); });
    row("(() => { const e = new TypeError('only'); Object.defineProperty(e, 'name', {value: ''}); return String(e); })()",
        [] {
            ZZObjectBase* e = NewError("TypeError", {Text("only")});
            // An own name on the object hides the one inherited from the prototype. With that name
            // empty, the result is the message alone, "only", without a colon.
            e->AddString("name", "", 0);
            return ErrorText(e);
        });
    // The prototype's own message is empty, so only the name is left: "Error" here and
    // "RangeError" in the next row.
    row("Error.prototype.toString()", [] { return ErrorText(g_JSLibrary.errorPrototype); });
    row("RangeError.prototype.toString()", [] { return ErrorText(g_JSLibrary.rangeErrorPrototype); });
    // An undefined argument counts as no message, so the text is just "EvalError".
    row("String(new EvalError(undefined))", [] { return ErrorText(NewError("EvalError", {OfKind(KIND_UNDEFINED)})); });
    const std::vector<std::string> node = support::NodeValues("", expressions);
    ASSERT_EQ(node.size(), expressions.size());
    for (size_t i = 0; i < node.size(); ++i) EXPECT_EQ(layer[i], node[i]) << expressions[i];
}

TEST_F(JsErrorLibrary, TextRulesOfTheLayer) {
    // Not an error object.
    EXPECT_EQ(Outcome([] { return ErrorText(JS_NewPlainObject()); }), "throw:TypeError: NoMessage");
    // An undefined name or message reads as the text "undefined".
    ZZObjectBase* e = NewError("Error", {Text("m")});
    // Written out instead of asked from node, because standard JavaScript falls back to "Error"
    // for an undefined name, while the layer prints the word itself.
    e->AddValue("name", OfKind(KIND_UNDEFINED), 0);
    EXPECT_EQ(Outcome([&] { return ErrorText(e); }), CanonString("undefined: m"));
    // The errors the library raises carry the prototypes too.
    ZZObjectBase* thrown = nullptr;
    // The pending exception is picked up inside the callback, directly after the throw. If it is
    // not an object, thrown stays null and the assertion below stops the test before it is used.
    ErrorConsole([&] {
        JS_ThrowRangeError("r");
        thrown = JS_PendingException.value.Kind() == KIND_OBJECT ? JS_PendingException.value.pObj : nullptr;
    });
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(JS_PrototypeOf(thrown), g_JSLibrary.rangeErrorPrototype);
    EXPECT_EQ(Outcome([&] { return ErrorText(thrown); }), CanonString("RangeError: r"));
}

TEST_F(JsErrorLibrary, RegExpIsAShell) {
    ZZObjectBase* regexp = GlobalObject("RegExp");
    ASSERT_NE(regexp, nullptr);
    ZZObjectBase* p = g_JSLibrary.regExpPrototype;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(regexp->slots[JS_SLOT_PROTOTYPE].pObj, p);
    EXPECT_TRUE(JS_ClassIs(p, "RegExp"));
    const std::string unimplemented = "throw:ReferenceError: unimplemented function";
    EXPECT_EQ(Outcome([] { return CallMember(g_pGlobal, "RegExp", nullptr, {Text("a+")}); }), unimplemented);
    EXPECT_EQ(Outcome([&] {
                  // Calls the construction function directly because a helper like NewError
                  // expects an object back, whereas here Outcome has to see the throw. Element 0
                  // is the constructor and element 1 the pattern.
                  RValue args[2] = {Obj(regexp), Text("a+")};
                  RValue r;
                  F_JS_New(r, nullptr, nullptr, 2, args);
                  return r;
              }),
              unimplemented);
    for (const char* member : {"exec", "test", "toString"}) {
        EXPECT_EQ(OwnFlags(p, member), 6) << member;
        // The prototype serves as its own receiver, since no RegExp object can be constructed to
        // call these on.
        EXPECT_EQ(Outcome([&] { return CallMember(p, member, p, {Text("aaa")}); }), unimplemented) << member;
    }
}
