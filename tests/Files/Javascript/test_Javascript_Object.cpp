// Script objects on the engine's objects: where a property is stored (slot
// or named entry), the two readings of "[[Extensible]]", accessor pairs with
// a missing half, the descriptor predicates, and UTF-8 text decoded into
// UTF-16 units against Python's decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_UTF16.h"
#include "Files/Variable/Variable_Access.h"
#include "JsWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

using namespace jstest;

namespace {

class JsObject : public JsWorld {};

// ------------------------------------------------------------ storage

TEST_F(JsObject, InstanceVariableNamesLiveInSlotsAndOtherNamesInNamedEntries) {
    struct Case {
        const char* name;
        int32_t slot;  // -1: a named entry
    };
    ZZObjectBase* o = JS_NewPlainObject();
    for (const Case c : {Case{"hp", 2}, Case{"tag", 5}, Case{"speed", -1}, Case{"x", -1}, Case{"", -1}}) {
        SCOPED_TRACE(c.name);
        const RValue v = Real(7.5);
        JS_Put(o, &v, c.name, true);
        const VariableListNode* node = o->variables->FindName(c.name);
        if (c.slot >= 0) {
            EXPECT_EQ(node, nullptr);
            EXPECT_EQ(o->slots[c.slot].Kind(), KIND_REAL);
            EXPECT_EQ(o->slots[c.slot].flags, PROP_ATTRIBUTES) << "made by assignment: flags 7";
        } else {
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->value.val, 7.5);
            EXPECT_EQ(node->value.flags, PROP_ATTRIBUTES);
        }
        EXPECT_EQ(RealRead(o, c.name), 7.5);

        RValue deleted;
        JS_Delete(o, &deleted, c.name, true);
        EXPECT_EQ(deleted.Kind(), KIND_BOOL);
        EXPECT_EQ(deleted.val, 1.0);
        EXPECT_EQ(o->variables->FindName(c.name), nullptr) << "deleting a slot property makes no named entry";
        if (c.slot >= 0) {
            EXPECT_EQ(o->slots[c.slot].Kind(), KIND_UNSET);
        }
        EXPECT_EQ(KindRead(o, c.name), KIND_UNSET) << "absent is unset, not undefined";
    }
}

TEST_F(JsObject, TwoNamesOfOneHashAndLengthAreTwoProperties) {
    // A CRC-32 collision found with Python's zlib.crc32 (which inverts the
    // register the entries keep): both names land in one bucket with one hash
    // and one length, so only their bytes differ.
    const char* a = "p29685295";
    const char* b = "p32060020";
    ASSERT_EQ(~JS_PropertyName(a).crc, 0x17e604f9u);
    ASSERT_EQ(~JS_PropertyName(b).crc, 0x17e604f9u);
    ZZObjectBase* o = JS_NewPlainObject();
    const RValue one = Real(1), two = Real(2);
    JS_Put(o, &one, a, true);
    EXPECT_EQ(KindRead(o, b), KIND_UNSET);
    JS_Put(o, &two, b, true);
    EXPECT_EQ(RealRead(o, a), 1.0);
    EXPECT_EQ(RealRead(o, b), 2.0);
    RValue deleted;
    JS_Delete(o, &deleted, a, true);
    EXPECT_EQ(KindRead(o, a), KIND_UNSET);
    EXPECT_EQ(RealRead(o, b), 2.0);
}

TEST_F(JsObject, TheGlobalObjectsSlotsAreNamedByTheInstanceTableWhileTheLayerIsOn) {
    // With the layer on, "hp" (instance variable 2) is slot 2 of the global
    // object too. The global object's hooks and extensibility, as the
    // library's start gives them.
    g_pGlobal->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    JS_StorePointer(g_pGlobal, JS_Internal::GetOwnProperty, JS_FnKey(&JS_DefaultGetOwnProperty),
                    JS_ROLE_GET_OWN_PROPERTY);
    const RValue v = Real(3.0);
    JS_Put(g_pGlobal, &v, "hp", false);
    EXPECT_EQ(g_pGlobal->slots[2].val, 3.0);
    EXPECT_EQ(g_pGlobal->variables->FindName("hp"), nullptr);
}

// ------------------------------------------------------ extensibility

// "[[Extensible]]" has two readings: ZZObjectBase::Add and [[CanPut]] take an
// absent entry as extensible and refuse only 0; the default
// [[DefineOwnProperty]] wants a value above 0.5 and takes absent as not
// extensible.
TEST_F(JsObject, TheTwoReadingsOfExtensibleDifferOnAbsentAndSmallValues) {
    struct Case {
        const char* what;
        int entry;  // -1 none on the chain, else the value times 10
        bool onPrototype;
        bool add, canPut, define;
    };
    const Case cases[] = {
        {"none anywhere", -1, false, true, true, false}, {"own 1", 10, false, true, true, true},
        {"own 0", 0, false, false, false, false},        {"own 0.3", 3, false, true, true, false},
        {"inherited 1", 10, true, true, true, true},     {"inherited 0", 0, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An object made by AllocObject has no entries of its own.
        ZZObjectBase* o = AllocObject(kInstanceCount, KIND_UNSET);
        ZZObjectBase* holder = o;
        if (c.onPrototype) {
            holder = AllocObject(0, KIND_UNSET);
            o->AddObject(JS_InternalName(JS_Internal::Prototype), holder, 0);
            // Default hooks for o, found on the prototype.
            JS_StorePointer(holder, JS_Internal::GetOwnProperty, JS_FnKey(&JS_DefaultGetOwnProperty),
                            JS_ROLE_GET_OWN_PROPERTY);
        } else {
            JS_StorePointer(o, JS_Internal::GetOwnProperty, JS_FnKey(&JS_DefaultGetOwnProperty),
                            JS_ROLE_GET_OWN_PROPERTY);
        }
        if (c.entry >= 0) holder->AddReal(JS_InternalName(JS_Internal::Extensible), c.entry / 10.0, 0);

        EXPECT_EQ(IsExtensible(o), c.add);
        EXPECT_EQ(JS_CanPut(o, "fresh"), c.canPut);
        o->AddReal("added", 1.0, PROP_ATTRIBUTES);
        EXPECT_EQ(o->variables->FindName("added") != nullptr, c.add);
        const RValue v = WithFlags(Real(2.0), PROP_ATTRIBUTES);
        EXPECT_EQ(JS_DefaultDefineOwnProperty(o, "defined", &v, true), c.define ? JS_DEFINE_DONE : JS_DEFINE_THROW);
        EXPECT_EQ(o->variables->FindName("defined") != nullptr, c.define);
    }
}

TEST_F(JsObject, ANonExtensiblePrototypeRefusesEveryLaterAddOnTheObject) {
    ZZObjectBase* proto = JS_NewPlainObject();
    proto->AddBool(JS_InternalName(JS_Internal::Extensible), false, 0);
    ZZObjectBase* o = AllocObject(0, KIND_UNSET);
    o->AddObject(JS_InternalName(JS_Internal::Prototype), proto, 0);
    o->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    EXPECT_EQ(JS_FindInternal(o, JS_Internal::Extensible), nullptr) << "refused: the inherited entry says no";
    o->AddReal("a", 1.0, PROP_ATTRIBUTES);
    EXPECT_EQ(o->variables->count, 1) << "only [[Prototype]]";
}

// ------------------------------------------------------ accessor halves

// A native getter answering 42, and a setter that records what it got.
double g_setterGot = 0.0;
void Answer42(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { result = Real(42.0); }
void Record(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) { g_setterGot = argc > 0 ? args[0].val : -1; }

TEST_F(JsObject, AnAccessorWithoutGetterReadsUndefinedAndOneWithoutSetterIsNotAssigned) {
    struct Case {
        const char* what;
        bool getter, setter;
        uint32_t read;  // kind read back
        double assigned;
    };
    for (const Case c :
         {Case{"both", true, true, KIND_REAL, 9.0}, Case{"getter only", true, false, KIND_REAL, 0.0},
          Case{"setter only", false, true, KIND_UNDEFINED, 9.0}, Case{"neither", false, false, KIND_UNDEFINED, 0.0}}) {
        SCOPED_TRACE(c.what);
        g_setterGot = 0.0;
        ZZObjectBase* pair = JS_NewAccessorPair(c.getter ? JS_CreateCppFunction(Answer42, 0, false) : nullptr,
                                                c.setter ? JS_CreateCppFunction(Record, 1, false) : nullptr);
        ZZObjectBase* o = JS_NewPlainObject();
        o->AddObject("p", pair, PROP_ATTRIBUTES);
        RValue read = Read(o, "p");
        EXPECT_EQ(read.Kind(), c.read);
        if (c.getter) {
            EXPECT_EQ(read.val, 42.0);
        }

        RValue accessor = Obj(pair);
        const RValue nine = Real(9.0);
        JS_CallSetter(o, &nine, &accessor);
        EXPECT_EQ(g_setterGot, c.assigned);
        EXPECT_EQ(accessor.Kind(), c.setter ? KIND_OBJECT : KIND_UNDEFINED)
            << "without a setter the passed accessor value reads undefined";

        // The engine's scoped variables reach the same halves.
        g_setterGot = 0.0;
        const int32_t id = VARIABLE_USER_BASE + 3;  // "mana", a slot of the global object
        g_pGlobal->slots[3] = Obj(pair, PROP_ATTRIBUTES);
        Variable_SetScoped(id, ARRAY_INDEX_NONE, const_cast<RValue*>(&nine));
        EXPECT_EQ(g_setterGot, c.assigned);
        EXPECT_TRUE(JS_IsAccessorDescriptor(g_pGlobal->slots[3])) << "the pair stays";
        RValue scoped;
        EXPECT_TRUE(Variable_GetScoped(id, ARRAY_INDEX_NONE, &scoped));
        EXPECT_EQ(scoped.Kind(), c.read);
        g_pGlobal->slots[3].kind = KIND_UNSET;
    }
}

TEST_F(JsObject, DescriptorPredicatesSeeUndefinedAsNeitherDataNorAccessor) {
    ZZObjectBase* pair = JS_NewAccessorPair(nullptr, nullptr);
    ZZObjectBase* plain = JS_NewPlainObject();
    const RValue iterator = OfKind(KIND_ITERATOR);
    struct Case {
        const char* what;
        RValue v;
        bool data, accessor, generic, primitive;
    };
    const Case cases[] = {
        {"real", Real(1), true, false, false, true},
        {"undefined", RValue(), false, false, false, true},
        {"unset", JS_Unset(), false, false, true, false},
        {"null", Null(), true, false, false, true},
        {"bool", Bool(true), true, false, false, true},
        {"int64", Int64(3), true, false, false, true},
        {"plain object", Obj(plain), true, false, false, false},
        {"accessor pair", Obj(pair), false, true, false, false},
        {"iterator", iterator, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JS_IsDataDescriptor(c.v), c.data);
        EXPECT_EQ(JS_IsAccessorDescriptor(c.v), c.accessor);
        EXPECT_EQ(JS_IsGenericDescriptor(c.v), c.generic);
        EXPECT_EQ(JS_IsPrimitive(c.v), c.primitive);
    }
    EXPECT_TRUE(JS_IsNonFinite(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(JS_IsNonFinite(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(JS_IsNonFinite(1e308));
}

// ------------------------------------------------------------- UTF-16

// Python's UTF-8 decoder (errors replaced) gives the code units the text
// should have: one U+FFFD for each maximal invalid subpart.
TEST(JsUtf16, UnitsAgreeWithPythonsDecoderOnValidAndDamagedText) {
    const std::vector<std::string> texts = {
        "",
        "plain ascii",
        "\xD0\x80\xDF\xBF",           // U+0400 and U+07FF: two-byte forms
        "\xE2\x82\xAC",               // U+20AC
        "\xF0\x9F\x98\x80 smile",     // U+1F600: a surrogate pair
        "\xF4\x8F\xBF\xBF",           // U+10FFFF
        "cut \xE2\x82",               // a three-byte form cut short by the end
        "cut \xF0\x9F\x98",           // a four-byte form cut short
        "\x80\xBF stray",             // continuation bytes without a lead
        "\xC0\x80 overlong",          // overlong forms
        "\xE0\x80\xAF",               // overlong three-byte
        "\xED\xA0\x80 surrogate",     // an encoded surrogate
        "\xF4\x90\x80\x80 too high",  // past U+10FFFF
        "\xF8\x88\x80\x80\x80",       // five-byte lead
        "\xC3\x28 bad second byte",   //
        "\xE2\x28\xA1",               //
        "mixed \xC3\xA9\xE6\x97\xA5\xF0\x90\x8D\x88",
    };
    char path[] = "/tmp/quill-utf16-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    {
        std::ofstream f(path);
        for (const std::string& t : texts) {
            for (unsigned char ch : t) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", ch);
                f << hex;
            }
            f << "\n";
        }
    }
    const std::string out = CaptureOutput(support::Python() + " " + support::SourceDir() +
                                          "/tests/Files/Javascript/utf16_oracle.py " + path);
    close(fd);
    unlink(path);
    std::istringstream lines(out);
    for (const std::string& t : texts) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected)) << "python gave too few lines";
        C_UTF16String s(t.c_str());
        std::string got;
        for (int32_t i = 0; i < s.count(); ++i) {
            char unit[8];
            std::snprintf(unit, sizeof unit, i == 0 ? "%04x" : " %04x", s.units()[i]);
            got += unit;
        }
        EXPECT_EQ(got, expected) << "text " << t;
        EXPECT_EQ(s.units()[s.count()], 0) << "a NUL unit follows the last";
    }
}

TEST(JsUtf16, TheReaderStopsAtTheNulAndCountsBytes) {
    const char text[] = "\xE2\x82";  // cut short: the NUL follows the lead and one continuation
    UTF8Reader r(text);
    EXPECT_EQ(r.length(), 2);
    EXPECT_EQ(r.Next(), UTF8Reader::kReplacement);
    EXPECT_EQ(r.current(), text + 2);
    EXPECT_EQ(r.Next(), 0u);
    EXPECT_EQ(r.Next(), 0u) << "at the end it stays on the NUL";
    EXPECT_EQ(r.current(), text + 2);
    UTF8Reader none(nullptr);
    EXPECT_EQ(none.Next(), 0u);
}

}  // namespace
