// Property operations: definition against node's Object.defineProperty over
// every attribute transition, the places where the layer answers otherwise,
// properties holding undefined, assignment with its throw flag, deletion,
// descriptor objects and instanceof.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Javascript/Javascript_Call.h"
#include "JsWorld.h"
#include "support/NodeOracle.h"

using namespace jstest;

namespace {

// Runs the property operations on freshly made objects and checks three things: the result code,
// the value and flags left behind, and what reached the error console. One RValue serves as a
// whole data descriptor, with the value in its payload and the attributes in its flags, so
// WithFlags builds what JS_DefineOwnProperty takes. The throw flag decides whether a refusal is
// reported: the same refused definition gives JS_DEFINE_REFUSED without it and JS_DEFINE_THROW
// with it. Most checks read the stored entry directly, so that a getter or a prototype can't hide
// what was stored.
class JsProperty : public JsWorld {};

// Leaves the brace open so that the caller can append the value and close it. All three attributes
// are spelled out, because defineProperty keeps the old setting of a field that is left out when
// it redefines a property.
std::string Attributes(uint32_t f) {
    return std::string("{enumerable:") + ((f & PROP_ENUMERABLE) ? "true" : "false") +
           ",configurable:" + ((f & PROP_CONFIGURABLE) ? "true" : "false") +
           ",writable:" + ((f & PROP_WRITABLE) ? "true" : "false");
}

// ES5 rejects any change of enumerable on a non-configurable property; the
// layer rejects only making it enumerable, so a descriptor that drops
// enumerable goes on to the value and writable tests.
bool LayerDiffersFromEs5(uint32_t have, uint32_t want) {
    return (have & PROP_CONFIGURABLE) == 0 && (have & PROP_ENUMERABLE) != 0 && (want & PROP_ENUMERABLE) == 0;
}

TEST_F(JsProperty, DefinitionAgreesWithNodeOverEveryAttributeTransition) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    struct Row {
        uint32_t have, want;
        double value;
    };
    std::vector<Row> rows;
    std::vector<std::string> expressions;
    // Counting from 0 to 7 runs through all sets of the three flags. Node's expression adds 1 for
    // enumerable, 2 for configurable and 4 for writable, so the answers match only while the PROP_
    // constants have these values. Enumerable and writable with value 2 reads "5 2" on both sides.
    for (uint32_t have = 0; have < 8; ++have) {
        for (uint32_t want = 0; want < 8; ++want) {
            // The first definition stores 1, so 1 tests a redefinition with the same value and 2
            // one that changes it.
            for (double value : {1.0, 2.0}) {
                rows.push_back({have, want, value});
                // The answer: "refused", or the attributes and value after.
                expressions.push_back("(() => { const o = {}; Object.defineProperty(o, 'p', " + Attributes(have) +
                                      ",value:1}); try { Object.defineProperty(o, 'p', " + Attributes(want) +
                                      ",value:" + std::to_string(value) +
                                      "}); } catch (e) { return 'refused'; } const d = "
                                      "Object.getOwnPropertyDescriptor(o, 'p'); return (d.enumerable?1:0) + "
                                      "(d.configurable?2:0) + (d.writable?4:0) + ' ' + d.value; })()");
            }
        }
    }
    const std::vector<std::string> node = support::NodeValues("", expressions);
    ASSERT_EQ(node.size(), rows.size());
    int differing = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE("have " + std::to_string(r.have) + " want " + std::to_string(r.want) + " value " +
                     std::to_string(r.value));
        ZZObjectBase* o = JS_NewPlainObject();
        const RValue first = WithFlags(Real(1.0), r.have);
        ASSERT_EQ(JS_DefineOwnProperty(o, "p", &first, true), JS_DEFINE_DONE);
        const RValue second = WithFlags(Real(r.value), r.want);
        const int result = JS_DefineOwnProperty(o, "p", &second, true);
        std::string layer = "refused";
        if (result == JS_DEFINE_DONE) {
            // "p" is not an instance variable name, so it lives in a named entry and FindName can
            // reach it; a name such as "hp" would be in a slot and give null here.
            const RValue p = o->variables->FindName("p")->value;
            char text[32];
            std::snprintf(text, sizeof text, "%u %g", p.flags & PROP_ATTRIBUTES, p.val);
            layer = text;
        } else {
            EXPECT_EQ(result, JS_DEFINE_THROW);
        }
        if (LayerDiffersFromEs5(r.have, r.want) && node[i] == "string:\"refused\"") {
            ++differing;
            const bool sameValue = r.value == 1.0;
            // A non-configurable property can't become configurable. Beyond that, a writable one
            // takes any value, and a read-only one takes only its own value without becoming
            // writable. Have 5, want 0, value 2 stores, because the old property is writable; have
            // 1, want 4 is refused, because it would turn writable.
            const bool stores = (r.want & PROP_CONFIGURABLE) == 0 &&
                                ((r.have & PROP_WRITABLE) != 0 || ((r.want & PROP_WRITABLE) == 0 && sameValue));
            EXPECT_EQ(result == JS_DEFINE_DONE, stores) << "the layer's own rule";
            continue;
        }
        EXPECT_EQ("string:\"" + layer + "\"", node[i]);
    }
    // Without this, the branch for the layer's own rule could go unvisited and the test would
    // still pass.
    EXPECT_GT(differing, 0);
}

TEST_F(JsProperty, AMissingPropertyIsUnsetAndOneHoldingUndefinedStopsTheWalk) {
    ZZObjectBase* proto = JS_NewPlainObject();
    ZZObjectBase* o = JS_NewPlainObject();
    o->AddObject(JS_InternalName(JS_Internal::Prototype), proto, 0);
    const RValue five = Real(5);
    // The prototype holds a real number under the same name, so a walk that went past the own
    // undefined would show up as KIND_REAL.
    JS_Put(proto, &five, "shadowed", false);
    const RValue undefined;
    o->AddValue("shadowed", undefined, PROP_ATTRIBUTES);

    EXPECT_EQ(KindRead(o, "missing"), KIND_UNSET);
    EXPECT_EQ(KindRead(o, "shadowed", JS_GetProperty), KIND_UNDEFINED)
        << "undefined is present: the prototype is not reached";
    EXPECT_TRUE(JS_CanPut(o, "shadowed")) << "an own undefined counts as absent to [[CanPut]]";
    JS_Put(o, &five, "shadowed", true);
    const RValue v = Read(o, "shadowed");
    EXPECT_EQ(v.val, 5.0);
    EXPECT_EQ(v.flags, PROP_ATTRIBUTES);
}

// Redefining a data property with undefined: the two sides differ in kind
// (undefined is no data to the layer), so a configurable property takes it
// and a non-configurable one refuses; nothing is reported.
TEST_F(JsProperty, RedefiningWithUndefinedIsDecidedWithoutAReport) {
    struct Case {
        uint32_t have;
        int result;
        uint32_t kindAfter;
    };
    // Only the configurable property changes. Being writable isn't enough, since a move from data
    // to undefined changes the kind of the property and not just its value. The throw flag is off,
    // so a refusal comes back as JS_DEFINE_REFUSED.
    for (const Case c :
         {Case{PROP_ATTRIBUTES, JS_DEFINE_DONE, KIND_UNDEFINED}, Case{PROP_WRITABLE, JS_DEFINE_REFUSED, KIND_REAL},
          Case{PROP_ENUMERABLE, JS_DEFINE_REFUSED, KIND_REAL}}) {
        SCOPED_TRACE(c.have);
        ZZObjectBase* o = JS_NewPlainObject();
        const RValue one = WithFlags(Real(1), c.have);
        JS_DefineOwnProperty(o, "p", &one, false);
        const RValue undefined = WithFlags(RValue(), c.have);
        EXPECT_EQ(JS_DefineOwnProperty(o, "p", &undefined, false), c.result);
        EXPECT_EQ(o->variables->FindName("p")->value.Kind(), c.kindAfter);
    }
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty g_Errors.
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
}

TEST_F(JsProperty, EqualBoolsAreTheSameValueSoAFrozenBoolCanBeDefinedAgain) {
    ZZObjectBase* o = JS_NewPlainObject();
    const RValue frozen = WithFlags(Bool(true), PROP_ENUMERABLE);
    ASSERT_EQ(JS_DefineOwnProperty(o, "b", &frozen, true), JS_DEFINE_DONE);
    // The property is neither writable nor configurable, so this passes only because the value
    // counts as unchanged.
    EXPECT_EQ(JS_DefineOwnProperty(o, "b", &frozen, true), JS_DEFINE_DONE);
    const RValue other = WithFlags(Bool(false), PROP_ENUMERABLE);
    EXPECT_EQ(JS_DefineOwnProperty(o, "b", &other, true), JS_DEFINE_THROW);

    struct Case {
        RValue a, b;
        bool same;
    };
    // Numbers compare by value across their kinds, as with ==: 0 equals -0 and NaN differs from
    // itself, both the reverse of ECMAScript's SameValue. A bool is never equal to a number here,
    // and null is not equal to undefined.
    const Case cases[] = {
        {Bool(true), Bool(true), true}, {Bool(true), Bool(false), false}, {Int32(1), Int32(1), true},
        {Int32(1), Real(1), true},      {Int64(1), Real(1), true},        {Real(0), Real(-0.0), true},
        {Real(NAN), Real(NAN), false},  {Null(), Null(), true},           {RValue(), RValue(), true},
        {Null(), RValue(), false},      {Real(1), Bool(true), false},     {Obj(o), Obj(o), true},
    };
    for (const Case& c : cases) EXPECT_EQ(JS_SameValue(c.a, c.b), c.same);
}

TEST_F(JsProperty, AssignmentThrowsWhenRefusedWithTheThrowFlagAndIsSilentWithout) {
    // Extensible 0.3: assignment may add (non-zero), the definition may not
    // (not above 0.5), so [[Put]] reaches a refused definition.
    ZZObjectBase* o = JS_NewPlainObject();
    o->AddReal(JS_InternalName(JS_Internal::Extensible), 0.3, 0);
    const RValue v = Real(1);
    std::string console = ErrorConsole([&] { JS_Put(o, &v, "p", false); });
    EXPECT_EQ(console.find("TypeError"), std::string::npos);
    // The silent attempt before left no "p" behind, so this call meets the same refusal and only
    // the throw flag differs.
    console = ErrorConsole([&] { JS_Put(o, &v, "p", true); });
    EXPECT_NE(console.find("TypeError: NoMessage"), std::string::npos) << console;
    EXPECT_EQ(o->variables->FindName("p"), nullptr);

    // Refused by [[CanPut]]: a read-only property.
    ZZObjectBase* r = JS_NewPlainObject();
    const RValue readOnly = WithFlags(Real(1), PROP_ENUMERABLE);
    JS_DefineOwnProperty(r, "p", &readOnly, false);
    const RValue two = Real(2);
    console = ErrorConsole([&] { JS_Put(r, &two, "p", true); });
    EXPECT_NE(console.find("TypeError: NoMessage"), std::string::npos) << console;
    EXPECT_EQ(RealRead(r, "p"), 1.0);
}

TEST_F(JsProperty, AnOwnDataPropertyKeepsItsAttributesOnAssignment) {
    ZZObjectBase* o = JS_NewPlainObject();
    const RValue hidden = WithFlags(Real(1), PROP_HIDDEN);
    JS_DefineOwnProperty(o, "p", &hidden, false);
    const RValue two = Real(2);
    JS_Put(o, &two, "p", true);
    // A property newly made by assignment gets PROP_ATTRIBUTES. An existing one must keep the
    // flags of its definition, or a hidden property would turn up in enumeration after its first
    // assignment.
    const RValue& p = o->variables->FindName("p")->value;
    EXPECT_EQ(p.val, 2.0);
    EXPECT_EQ(p.flags, PROP_HIDDEN);
}

TEST_F(JsProperty, DeleteRemovesConfigurablePropertiesAndRefusesOthers) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool strict;
        bool result;
        bool left;
    };
    // "named" is kept in a named entry and "hp" in a slot, so both kinds of storage are covered.
    // Strictness doesn't change the outcome: a refused delete answers false and leaves the
    // property either way, and strict mode only adds the TypeError.
    const Case cases[] = {
        {"named", PROP_ATTRIBUTES, false, true, false}, {"named", PROP_ENUMERABLE, false, false, true},
        {"named", PROP_ENUMERABLE, true, false, true},  {"hp", PROP_CONFIGURABLE, true, true, false},
        {"hp", PROP_WRITABLE, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.flags) + (c.strict ? " strict" : ""));
        ZZObjectBase* o = JS_NewPlainObject();
        RValue v = WithFlags(Str("text"), c.flags);
        JS_DefineOwnProperty(o, c.name, &v, false);
        RValue out;
        const std::string console = ErrorConsole([&] { JS_Delete(o, &out, c.name, c.strict); });
        EXPECT_EQ(out.Kind(), KIND_BOOL);
        EXPECT_EQ(out.val != 0.0, c.result);
        EXPECT_EQ(KindRead(o, c.name) != KIND_UNSET, c.left);
        EXPECT_EQ(console.find("TypeError: Trying to delete a non-configurable variable in a strict mode script.") !=
                      std::string::npos,
                  c.strict && !c.result);
        v.Free();
    }
    RValue out;
    JS_Delete(JS_NewPlainObject(), &out, "absent", true);
    EXPECT_EQ(out.val, 1.0) << "deleting what is not there succeeds";
}

TEST_F(JsProperty, DescriptorObjectsGiveDataValuesOrAccessorPairs) {
    ZZObjectBase* fn = JS_CreateCppFunction([](RValue&, CInstance*, CInstance*, int32_t, RValue*) {}, 0, false);
    struct Field {
        const char* name;
        RValue value;
        const char* text = nullptr;  // a string value, made where it is used
    };
    struct Case {
        const char* what;
        std::vector<Field> fields;
        int result;
        uint32_t kind, flags;
    };
    // A result of 0 is success and 1 is a refusal. Flag fields count by truthiness, so "yes" sets
    // one and "" doesn't. For the mix of accessor and data fields presence alone counts:
    // "writable" set to false beside a setter is still refused. An undefined "set" is allowed and
    // still makes an accessor pair.
    const Case cases[] = {
        {"empty", {}, 0, KIND_UNDEFINED, 0},
        {"value and writable", {{"value", Real(3)}, {"writable", Bool(true)}}, 0, KIND_REAL, PROP_WRITABLE},
        {"truthy flags",
         {{"enumerable", RValue(), "yes"}, {"configurable", Real(1)}},
         0,
         KIND_UNDEFINED,
         PROP_ENUMERABLE | PROP_CONFIGURABLE},
        {"false flags", {{"enumerable", Real(0)}, {"writable", RValue(), ""}}, 0, KIND_UNDEFINED, 0},
        {"getter", {{"get", Obj(fn)}, {"enumerable", Bool(true)}}, 0, KIND_OBJECT, PROP_ENUMERABLE},
        {"undefined setter", {{"set", RValue()}}, 0, KIND_OBJECT, 0},
        {"getter not callable", {{"get", Real(5)}}, 1, 0, 0},
        {"getter beside a value", {{"get", Obj(fn)}, {"value", Real(1)}}, 1, 0, 0},
        {"setter beside writable", {{"set", Obj(fn)}, {"writable", Bool(false)}}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZZObjectBase* d = JS_NewPlainObject();
        for (const Field& f : c.fields) {
            RValue v = f.text != nullptr ? Str(f.text) : f.value;
            JS_Put(d, &v, f.name, true);
            // The test gives up its own hold on the string here, while the field is read later by
            // JS_ToPropertyDescriptor, so JS_Put must have kept its own.
            v.Free();
        }
        RValue out;
        const RValue dv = Obj(d);
        ASSERT_EQ(JS_ToPropertyDescriptor(&out, &dv), c.result);
        if (c.result != 0) continue;
        EXPECT_EQ(out.Kind(), c.kind);
        EXPECT_EQ(out.flags, c.flags);
        EXPECT_EQ(JS_IsAccessorDescriptor(out), c.kind == KIND_OBJECT);
        out.Free();
    }
    RValue out;
    const RValue notObject = Real(1);
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &notObject), 1);
}

TEST_F(JsProperty, InstanceofWalksThePrototypeChainToTheFunctionsPrototypeObject) {
    ZZObjectBase* f = JS_CreateCppFunction([](RValue&, CInstance*, CInstance*, int32_t, RValue*) {}, 0, true);
    JS_EnsureReservedSlots(f);
    ZZObjectBase* proto = JS_NewPlainObject();
    ZZObjectBase* middle = JS_NewPlainObject();
    middle->AddObject(JS_InternalName(JS_Internal::Prototype), proto, 0);
    ZZObjectBase* instance = JS_NewPlainObject();
    instance->AddObject(JS_InternalName(JS_Internal::Prototype), middle, 0);

    const RValue i = Obj(instance), p = Obj(proto), number = Real(1);
    EXPECT_EQ(JS_HasInstance(f, &i), 2) << "slot 0 holds no object yet";
    // The answers are 2 when the function has no prototype object to compare with, 1 when it is on
    // the chain and 0 when it isn't. From instance the walk passes middle before it meets proto,
    // so one step would not be enough.
    f->slots[JS_SLOT_PROTOTYPE] = Obj(proto, PROP_HIDDEN);
    EXPECT_EQ(JS_HasInstance(f, &i), 1);
    EXPECT_EQ(JS_HasInstance(f, &p), 0) << "the walk starts at the value's own prototype";
    EXPECT_EQ(JS_HasInstance(f, &number), 0);
    // The slot is read afresh on each call: with a new object there, the same instance no longer
    // matches.
    f->slots[JS_SLOT_PROTOTYPE] = Obj(JS_NewPlainObject());
    EXPECT_EQ(JS_HasInstance(f, &i), 0);
}

TEST_F(JsProperty, APrototypeChainThatLoopsBackEndsTheWalk) {
    ZZObjectBase* a = JS_NewPlainObject();
    ZZObjectBase* b = JS_NewPlainObject();
    a->AddObject(JS_InternalName(JS_Internal::Prototype), b, 0);
    b->AddObject(JS_InternalName(JS_Internal::Prototype), a, 0);
    // Neither object has the name, so the walk goes from a to b and back to a, and would never end
    // if it waited for an object without a prototype. The instanceof check below takes the same
    // loop, with a target that is on neither side of it.
    EXPECT_EQ(KindRead(a, "nowhere"), KIND_UNSET);
    ZZObjectBase* f = JS_CreateCppFunction([](RValue&, CInstance*, CInstance*, int32_t, RValue*) {}, 0, false);
    f->slots[JS_SLOT_PROTOTYPE] = Obj(JS_NewPlainObject());
    const RValue v = Obj(a);
    EXPECT_EQ(JS_HasInstance(f, &v), 0);
}

}  // namespace
