// Calls and the simple conversions: typeof, ToBoolean and === against node
// over one table of values; the this object natives and the engine's
// built-ins receive; call entries a script forged; the nesting bound; the
// getters of instances read through other objects; ToObject; the intrinsics
// called by index; and script_execute's call of a function object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Intrinsics.h"
#include "Files/Javascript/Javascript_Iterator.h"
#include "JsWorld.h"
#include "support/NodeOracle.h"

using namespace jstest;

namespace {

// The tests pass findings through file-level variables (g_self, g_argc, g_depth, g_forgedCalled
// and the like) that the native functions write while they run. An earlier call may have left a
// value there, so set the variable first wherever an old value could satisfy the check.
class JsCall : public JsWorld {};

// Spells a string the way the oracle's answers do, so that results compare as plain text: number
// becomes string:"number". Nothing is escaped, so a quote or backslash in the text would go in
// raw.
std::string Json(const char* text) { return std::string("string:\"") + text + "\""; }

// ------------------------------------------------- typeof, !!x and ===

void Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// Each value is held twice, as a JavaScript expression and as an RValue. The vectors expressions
// and layer grow in step, so entry k of node's answers belongs to entry k of the layer's.
TEST_F(JsCall, TypeofToBooleanAndStrictEqualityFollowNode) {
    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    const double inf = std::numeric_limits<double>::infinity();
    struct Value {
        const char* js;
        RValue v;
    };
    // Built one by one: a braced list would copy its strings without
    // releasing them.
    std::vector<Value> values;
    // The position here becomes the index into node's array V. Entries may be added anywhere, but
    // the text and the RValue of one entry must mean the same value.
    values.push_back({"0", Real(0)});
    // 0 and -0 are === to each other and both are false, although their bits differ.
    values.push_back({"-0", Real(-0.0)});
    values.push_back({"1.5", Real(1.5)});
    values.push_back({"-2", Real(-2)});
    values.push_back({"1e300", Real(1e300)});
    values.push_back({"Infinity", Real(inf)});
    values.push_back({"-Infinity", Real(-inf)});
    // NaN is the one number that is not === to itself, so the pair of this entry with itself must
    // give false. An equality that took identical bits as a shortcut would fail here.
    values.push_back({"NaN", Real(std::nan(""))});
    // The smallest positive double is still not zero: it must be true and unequal to 0, which
    // rules out any comparison with a tolerance.
    values.push_back({"5e-324", Real(5e-324)});
    values.push_back({"1", Real(1)});
    values.push_back({"''", Str("")});
    // '0' converts to the number 0 and yet is true as a boolean, as are 'false' and the single
    // space. A ToBoolean that went through the number would get this one wrong.
    values.push_back({"'0'", Str("0")});
    values.push_back({"'a'", Str("a")});
    values.push_back({"'a'", Str("a")});  // another record of the same text
    values.push_back({"'false'", Str("false")});
    values.push_back({"' '", Str(" ")});
    values.push_back({"undefined", RValue()});
    values.push_back({"null", Null()});
    values.push_back({"true", Bool(true)});
    values.push_back({"false", Bool(false)});
    // Two objects with the same empty contents: each equals itself and not the other, so equality
    // has to go by identity.
    values.push_back({"o1", Obj(JS_NewPlainObject())});
    values.push_back({"o2", Obj(JS_NewPlainObject())});
    // One function wraps a C++ function and the other a record of the engine's function table.
    // Both have to answer "function" to typeof.
    values.push_back({"f1", Obj(JS_CreateCppFunction(Nothing, 0, false))});
    values.push_back({"f2", Obj(JS_CreateBuiltinFunction(0))});
    // From here on the integer kinds are written as ordinary numbers for node. That makes
    // Int32(1), Int64(1) and Real(1) strictly equal in the expected answers although their kinds
    // differ.
    values.push_back({"0", Int32(0)});
    values.push_back({"1", Int32(1)});
    values.push_back({"-7", Int32(-7)});
    values.push_back({"0", Int64(0)});
    values.push_back({"1", Int64(1)});
    // 2**40 has its low 32 bits all zero. An int64 cut down to int32 on the way would become 0,
    // and so turn false and equal to 0.
    values.push_back({"2**40", Int64(int64_t{1} << 40)});
    std::string prelude = "const o1 = {}, o2 = {}, f1 = function () {}, f2 = function () {};\nconst V = [";
    for (const Value& v : values) prelude += std::string(v.js) + ", ";
    // JavaScript ignores the single trailing comma the loop leaves, so V has exactly as many
    // elements as values.
    prelude += "];";
    std::vector<std::string> expressions, layer;
    for (size_t i = 0; i < values.size(); ++i) {
        expressions.push_back("typeof V[" + std::to_string(i) + "]");
        layer.push_back(Json(JS_TypeOfText(&values[i].v)));
        expressions.push_back("!!V[" + std::to_string(i) + "]");
        layer.push_back(support::NodeBoolean(JS_ToBoolean(&values[i].v)));
        // Every ordered pair is asked, i with itself and both orders of two values, so a
        // comparison that depends on the order of its operands shows up. With 30 values this makes
        // 900 comparisons beside the 60 questions of the outer loop.
        for (size_t j = 0; j < values.size(); ++j) {
            expressions.push_back("V[" + std::to_string(i) + "] === V[" + std::to_string(j) + "]");
            layer.push_back(support::NodeBoolean(JS_StrictEquals(values[i].v, values[j].v)));
        }
    }
    const std::vector<std::string> node = support::NodeValues(prelude, expressions);
    // An assertion and not an expectation, because the loop below indexes node by the positions of
    // expressions.
    ASSERT_EQ(node.size(), expressions.size());
    for (size_t k = 0; k < expressions.size(); ++k) {
        // Two texts of one string are two expressions "'a'" in node too.
        EXPECT_EQ(layer[k], node[k]) << expressions[k];
    }
    EXPECT_TRUE(g_Errors.empty());
    // The vector does not release the strings and objects its entries hold, so this is done by
    // hand after the last comparison.
    for (Value& v : values) v.v.Free();
}

// These kinds have no literal in JavaScript, so the expected answers are written out here instead
// of being asked from node.
TEST_F(JsCall, TheEnginesOtherKindsAnswerAsThePartSays) {
    const RValue iterator = OfKind(KIND_ITERATOR);
    const RValue pair = Obj(JS_NewAccessorPair(nullptr, nullptr));
    const RValue unset = JS_Unset();
    struct Case {
        const char* what;
        RValue v;
        const char* type;
        const char* booleanError;  // null: no error, true
    };
    const Case cases[] = {
        {"iterator", iterator, "[[unknown]]", "unhandled type (14) for JS_ToBoolean"},
        {"accessor pair", pair, "object", nullptr},
        {"unset", unset, "undefined", "unhandled type (16777215) for JS_ToBoolean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(JS_TypeOfText(&c.v), c.type);
        // Reports pile up over the cases, and the size check below must count only those of this
        // case.
        g_Errors.clear();
        const bool b = JS_ToBoolean(&c.v);
        if (c.booleanError != nullptr) {
            EXPECT_FALSE(b);
            // Stops the test when there is no report, since the next line reads the first one.
            ASSERT_EQ(g_Errors.size(), 1u);
            EXPECT_EQ(g_Errors[0], c.booleanError);
        } else {
            EXPECT_TRUE(b);
            EXPECT_TRUE(g_Errors.empty());
        }
    }
    // Both operands are the same variable, and still the unset value and the iterator are not
    // equal to themselves. The accessor pair is an object, and equals itself by identity.
    EXPECT_FALSE(JS_StrictEquals(unset, unset));
    EXPECT_FALSE(JS_StrictEquals(iterator, iterator));
    EXPECT_TRUE(JS_StrictEquals(pair, pair));
    const RValue ptr = OfKind(KIND_PTR);
    // The unset case, the last one of the loop, left its report behind; without the clear the
    // exact comparison below would find two.
    g_Errors.clear();
    EXPECT_FALSE(JS_IsCallable(&ptr));
    EXPECT_EQ(g_Errors, std::vector<std::string>{"unhandled type for JS_IsCallable"});
}

// ----------------------------------------------------------------- calls

// What a native saw; one copy as a layer native, one as an engine built-in.
ZZObjectBase* g_self = nullptr;
int32_t g_argc = -1;
double g_arg0 = 0;
// The parameter N only makes two separate functions out of one body, so that one can be registered
// in the engine's table and the other wrapped as a native while both fill the same variables. The
// first argument is read only when argc is above zero, because calls without arguments pass a null
// array. The result 11 tells the caller that the probe ran.
template <int N>
void Probe(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    EXPECT_EQ(self, other);
    g_self = JS_SelfObject(self);
    g_argc = argc;
    g_arg0 = argc > 0 ? args[0].val : 0;
    result = Real(11);
}
constexpr BuiltinProc SelfProbe = Probe<0>;
constexpr BuiltinProc EngineProbe = Probe<1>;

TEST_F(JsCall, NativesGetThisAndEngineBuiltinsGetItOnlyWhenItIsAnInstance) {
    // Registering appends a record, so the new one sits at g_BuiltinFunctionCount - 1, and the
    // count itself is the first index past the table, for which no function is created. The -1 is
    // the argument count that turns up unchanged as length.
    Code_Function_Register("test_self_probe", EngineProbe, -1, 0);
    ZZObjectBase* engine = JS_CreateBuiltinFunction(g_BuiltinFunctionCount - 1);
    ZZObjectBase* native = JS_CreateCppFunction(SelfProbe, 2, false);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->variables->FindName("length")->value.val, -1.0) << "the record's argument count";
    EXPECT_EQ(JS_CreateBuiltinFunction(g_BuiltinFunctionCount), nullptr);
    ZZObjectBase* plain = JS_NewPlainObject();
    auto* instance = new CInstance(3, 4, 100123, -1, false);
    RValue args[2] = {Real(5), Real(6)};

    struct Case {
        const char* what;
        ZZObjectBase* function;
        ZZObjectBase* self;
        ZZObjectBase* expected;
    };
    // Only the engine built-in with a plain object loses its this and sees null. The same object
    // reaches the native, and an instance reaches both.
    const Case cases[] = {
        {"native, plain this", native, plain, plain},
        {"native, instance this", native, instance, instance},
        {"native, no this", native, nullptr, nullptr},
        {"engine built-in, plain this", engine, plain, nullptr},
        {"engine built-in, instance this", engine, instance, instance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Address 1 is a marker no call hands over. Without it the rows that expect null could
        // pass although the probe never ran.
        g_self = reinterpret_cast<ZZObjectBase*>(1);
        RValue out;
        EXPECT_EQ(JS_Call(c.self, &out, c.function, 2, args), JS_CALL_OK);
        EXPECT_EQ(g_self, c.expected);
        EXPECT_EQ(g_argc, 2);
        EXPECT_EQ(g_arg0, 5.0);
        EXPECT_EQ(out.val, 11.0);
    }
    // The layer's intrinsics are table records too, and take any this.
    int32_t thisId = -1;
    // The record's position depends on what was registered before it, so it is looked up by name.
    // The assertion keeps an index of -1 from being used below.
    ASSERT_TRUE(Code_Function_Find("@@This@@", &thisId));
    RValue out;
    JS_Call(plain, &out, JS_CreateBuiltinFunction(thisId), 0, nullptr);
    EXPECT_EQ(out.pObj, plain);

    // A value that is not an object has a return code of its own, unlike an object that merely
    // cannot be called, which gives JS_CALL_OK below.
    const RValue number = Real(1);
    EXPECT_EQ(JS_CallFunctionValue(plain, &out, &number, 0, nullptr), JS_CALL_NOT_OBJECT);
    // 77 is put in beforehand to show that the result stays untouched. The return code cannot
    // tell, since it is JS_CALL_OK whether or not a function ran.
    out = Real(77);
    EXPECT_EQ(JS_Call(plain, &out, plain, 0, nullptr), JS_CALL_OK) << "not callable: nothing is called";
    EXPECT_EQ(out.val, 77.0);
    delete instance;
}

// Set by both functions below, so one flag covers a forged call entry and a forged read hook. It
// is reset for each case.
bool g_forgedCalled = false;
void Forged(RValue&, CInstance*, CInstance*, int32_t, RValue*) { g_forgedCalled = true; }
// A read hook takes an object, a result and a name, not the parameters of a native. It needs a
// function of its own, because a call through a pointer of the wrong type would be undefined
// behaviour.
void ForgedHook(ZZObjectBase*, RValue*, const char*) { g_forgedCalled = true; }

// The two pointers fail in different ways if they are followed: the real function sets the flag,
// while the made-up address would most likely crash the test.
TEST_F(JsCall, ACallEntryAScriptPutThereIsNeverCalled) {
    struct Case {
        const char* what;
        void* pointer;
    };
    for (const Case c : {Case{"a real function", reinterpret_cast<void*>(&Forged)},
                         Case{"any address", reinterpret_cast<void*>(uintptr_t{0x1234})}}) {
        SCOPED_TRACE(c.what);
        g_forgedCalled = false;
        // As Object.defineProperty(o, "[[Call_Cpp]]", {value: ptr(...)}) would.
        ZZObjectBase* o = JS_NewPlainObject();
        // Built by hand as a raw pointer value. The same value then serves both call entries, the
        // one for C++ functions and the one for scripts.
        RValue forged;
        forged.kind = KIND_PTR;
        forged.ptr = c.pointer;
        forged.flags = PROP_ATTRIBUTES;
        // The definition itself is accepted. What counts is that the object stays not callable
        // afterwards and that typeof still calls it an object.
        ASSERT_EQ(JS_DefineOwnProperty(o, "[[Call_Cpp]]", &forged, false), JS_DEFINE_DONE);
        ASSERT_EQ(JS_DefineOwnProperty(o, "[[Call_Script]]", &forged, false), JS_DEFINE_DONE);
        EXPECT_FALSE(JS_Object_IsCallable(o));
        EXPECT_STREQ(JS_TypeOfText(&forged), "[[unknown]]");
        const RValue ov = Obj(o);
        EXPECT_STREQ(JS_TypeOfText(&ov), "object");
        RValue out;
        // The outcome of this call is judged by the flag at the end of the loop, not by its return
        // code.
        JS_Call(o, &out, o, 0, nullptr);

        // A getter function whose built-in accessor entry was forged, and
        // an object whose read hook was.
        ZZObjectBase* getter = JS_NewPlainObject();
        // Here the entry goes in under the real internal name, with AddPointer and flags 0. The
        // name alone must not be enough: the getter is not called and the read gives undefined.
        getter->AddPointer(JS_InternalName(JS_Internal::CallCppBuiltin), c.pointer, 0);
        const RValue pair = Obj(JS_NewAccessorPair(getter, nullptr));
        JS_CallGetter(o, &out, &pair);
        EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
        // The object is allocated bare so that a read hook can be attached to it. The read of x
        // must then ignore the hook and find nothing.
        ZZObjectBase* hooked = AllocObject(0, KIND_UNSET);
        hooked->AddPointer(
            JS_InternalName(JS_Internal::GetOwnProperty),
            c.pointer == reinterpret_cast<void*>(&Forged) ? reinterpret_cast<void*>(&ForgedHook) : c.pointer, 0);
        EXPECT_EQ(KindRead(hooked, "x"), KIND_UNSET);
        EXPECT_FALSE(g_forgedCalled);
    }
}

// g_depth counts the calls now running and g_deepest keeps the highest count reached. Once every
// call has returned, g_depth is back at 0.
int32_t g_depth = 0, g_deepest = 0;
// Reads the very property it is the getter of, through its this, so each read nests one more call.
// It has no stop of its own: only the layer's bound ends it.
void SelfReadingGetter(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    ++g_depth;
    if (g_depth > g_deepest) g_deepest = g_depth;
    JS_Get(JS_SelfObject(self), &result, "loop");
    --g_depth;
}
ZZObjectBase* g_recursive = nullptr;
// The same recursion by a direct JS_Call instead of a property read, to show that the bound holds
// on both paths.
void SelfCalling(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    ++g_depth;
    if (g_depth > g_deepest) g_deepest = g_depth;
    const int code = JS_Call(JS_SelfObject(self), &result, g_recursive, 0, nullptr);
    // After the inner call returns, g_depth is this call's own depth again. Only the innermost
    // running call therefore checks the code, and the code it holds is that of the call that was
    // refused.
    if (g_depth == JS_CALL_DEPTH_LIMIT) {
        EXPECT_EQ(code, JS_CALL_EXCEPTION) << "the call past the bound";
    }
    --g_depth;
}

TEST_F(JsCall, CallsNestAThousandDeepAndTheNextIsARangeErrorNotAStackOverflow) {
    ZZObjectBase* o = JS_NewPlainObject();
    o->AddObject("loop", JS_CreateNativeAccessor(SelfReadingGetter, Nothing), PROP_ATTRIBUTES);
    g_depth = g_deepest = 0;
    std::string console = ErrorConsole([&] {
        RValue out;
        JS_Get(o, &out, "loop");
        EXPECT_EQ(out.Kind(), KIND_UNDEFINED);
    });
    EXPECT_EQ(g_deepest, JS_CALL_DEPTH_LIMIT) << "1,001 nested getters: the last is not called";
    // Each getter that started has also returned: the error came back through the ordinary returns
    // and skipped no frame.
    EXPECT_EQ(g_depth, 0);
    EXPECT_NE(console.find("RangeError: NoMessage"), std::string::npos);

    g_recursive = JS_CreateCppFunction(SelfCalling, 0, false);
    // The first half left g_deepest at the limit, so without this reset the check below would pass
    // even if nothing recursed.
    g_depth = g_deepest = 0;
    console = ErrorConsole([&] {
        RValue out;
        JS_Call(o, &out, g_recursive, 0, nullptr);
    });
    EXPECT_EQ(g_deepest, JS_CALL_DEPTH_LIMIT);
    EXPECT_NE(console.find("RangeError: NoMessage"), std::string::npos);
    // Back below the bound, calls run again.
    RValue out;
    // This works only if the layer's own depth count came down again while the nested calls
    // returned.
    EXPECT_EQ(JS_Call(o, &out, JS_CreateCppFunction(SelfProbe, 0, false), 0, nullptr), JS_CALL_OK);
    EXPECT_EQ(out.val, 11.0);
}

TEST_F(JsCall, AnInstancesGetterReadThroughAnotherObjectReadsNothing) {
    auto* instance = new CInstance(12, 34, 100124, -1, false);
    const VariableListNode* x = instance->variables->FindName("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->value.flags, PROP_ENUMERABLE);
    ASSERT_TRUE(JS_IsAccessorDescriptor(x->value));
    RValue out;
    // Read through its own instance the accessor gives the position the constructor was passed,
    // 12. This is the reference for the reads through other objects below.
    JS_CallGetter(instance, &out, &x->value);
    EXPECT_EQ(out.Kind(), KIND_REAL);
    EXPECT_EQ(out.val, 12.0);

    ZZObjectBase* plain = JS_NewPlainObject();
    // Puts the instance's own accessor value into a plain object, as a script could by copying the
    // property's descriptor.
    plain->AddValue("x", x->value, PROP_ENUMERABLE);
    const RValue copied = plain->variables->FindName("x")->value;
    JS_CallGetter(plain, &out, &copied);
    EXPECT_EQ(out.Kind(), KIND_UNDEFINED) << "a plain object is no instance: the getter gets no self";
    RValue set = Real(99);
    RValue accessor = copied;
    JS_CallSetter(plain, &set, &accessor);
    // The accessor does not remember the instance it came from: a write through the plain object
    // leaves x at 12, and the same accessor used with the instance sets 99.
    EXPECT_EQ(instance->x, 12.0f);
    JS_CallSetter(instance, &set, &accessor);
    EXPECT_EQ(instance->x, 99.0f);
    delete instance;
}

// ------------------------------------------------------------ ToObject

TEST_F(JsCall, ToObjectWrapsPrimitivesAndCopiesObjects) {
    ZZObjectBase* o = JS_NewPlainObject();
    const RValue ptr = OfKind(KIND_PTR);
    struct Case {
        const char* what;
        RValue v;
        int general;  // F_JS_ToObject's code
        // Null means that no object is expected, and the checks of the wrapper are skipped.
        const char* generalClass;
        int constructor;  // JS_ToObjectForConstructor's
        const char* constructorClass;
        const char* error;  // either one's report
    };
    // The two forms part on two rows. The general one wraps an int64 as a Number, while the
    // constructor's reports it; for a pointer the general form returns 1 and the constructor's 0.
    Case cases[] = {
        {"real", Real(2.5), 0, "Number", 0, "Number", nullptr},
        {"int32 5", Int32(5), 0, "Number", 0, "Number", nullptr},
        {"int64", Int64(5), 0, "Number", 0, nullptr, "Calling ToObject on an unhandled type 10"},
        {"bool", Bool(true), 0, "Boolean", 0, "Boolean", nullptr},
        {"string", Str("s"), 0, "String", 0, "String", nullptr},
        {"object", Obj(o), 0, "Object", 0, "Object", nullptr},
        {"undefined", RValue(), 1, nullptr, 1, nullptr, nullptr},
        {"null", Null(), 1, nullptr, 1, nullptr, nullptr},
        {"pointer", ptr, 1, nullptr, 0, nullptr, "unhandled type (3) for F_JS_ToObject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Errors.clear();
        RValue out;
        EXPECT_EQ(F_JS_ToObject(&out, &c.v), c.general);
        if (c.generalClass != nullptr) {
            ASSERT_EQ(out.Kind(), KIND_OBJECT);
            EXPECT_STREQ(JS_ClassOf(out.pObj), c.generalClass);
            if (c.v.Kind() == KIND_OBJECT) {
                // An object comes back as the same object, not as a copy.
                EXPECT_EQ(out.pObj, o);
            } else {
                // A wrapper keeps its primitive in an internal entry. It is compared with ===, so
                // an int32 5 passes whichever kind of number the wrapper stores.
                const VariableListNode* p = JS_FindInternal(out.pObj, JS_Internal::PrimitiveValue);
                ASSERT_NE(p, nullptr);
                EXPECT_TRUE(JS_StrictEquals(p->value, c.v));
            }
        }
        out.Free();
        // The constructor's form is called like a native, with a result, self, other and an
        // argument array; one value stands in for an array of length 1.
        RValue argument = c.v;
        EXPECT_EQ(JS_ToObjectForConstructor(out, nullptr, nullptr, 1, &argument), c.constructor);
        if (c.constructorClass != nullptr) {
            EXPECT_STREQ(JS_ClassOf(out.pObj), c.constructorClass);
        }
        argument.Free();
        out.Free();
        if (c.error != nullptr) {
            // Both forms report into the same list and either may be the source, so the text is
            // searched for at any position.
            EXPECT_NE(std::find(g_Errors.begin(), g_Errors.end(), c.error), g_Errors.end());
        } else {
            EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
        }
    }
    for (Case& c : cases) c.v.Free();

    // The defineProperties form takes objects only.
    RValue out;
    RValue real = Real(1), text = Str("t"), bool_ = Bool(true), object = Obj(o);
    testing::internal::CaptureStdout();
    EXPECT_EQ(JS_ToObjectOrReport(&out, &real), 1);
    EXPECT_EQ(JS_ToObjectOrReport(&out, &text), 1);
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_NE(miniworld::g_Log.find("should be converting this to a Boolean or Number but they don't exist yet"),
              std::string::npos);
    EXPECT_NE(miniworld::g_Log.find("should be converting this to a String but they don't exist yet"),
              std::string::npos);
    // The pointer row of the table left a report, and the next check compares the whole list.
    g_Errors.clear();
    EXPECT_EQ(JS_ToObjectOrReport(&out, &bool_), 1);
    EXPECT_EQ(g_Errors, std::vector<std::string>{"unhandled type for F_JS_ToObject"});
    EXPECT_EQ(JS_ToObjectOrReport(&out, &object), 0);
    EXPECT_EQ(out.pObj, o);
    text.Free();
}

// --------------------------------------------------- intrinsics by index

TEST_F(JsCall, IntrinsicsCalledByIndexLeaveTheCallersValuesAlone) {
    RValue s = Str("kept");
    RValue r = CallByIndex("@@delete@@", {&s});
    EXPECT_EQ(s.pString->refCount, 1) << "the bridge's copy is borrowed: nothing is released";
    EXPECT_STREQ(s.GetString(), "kept");
    EXPECT_EQ(r.Kind(), KIND_UNDEFINED);

    // The returned text belongs to the caller, who frees it after reading.
    r = CallByIndex("@@typeof@@", {&s});
    EXPECT_STREQ(r.GetString(), "string");
    r.Free();
    // With no argument typeof answers as for undefined and does not read past the empty argument
    // list.
    r = CallByIndex("@@typeof@@", {});
    EXPECT_STREQ(r.GetString(), "undefined");
    r.Free();

    RValue one = Real(1), getter = Obj(JS_CreateCppFunction(Nothing, 0, false));
    // The number goes in first and the function second. The slots show that the second argument
    // becomes the getter, while the first, not being callable, leaves the setter slot unset.
    r = CallByIndex("@@NewProperty@@", {&one, &getter});
    ASSERT_TRUE(JS_IsAccessorDescriptor(r));
    EXPECT_EQ(r.pObj->slots[JS_SLOT_GETTER].Kind(), KIND_ACCESSOR);
    EXPECT_EQ(r.pObj->slots[JS_SLOT_GETTER].pObj, getter.pObj);
    EXPECT_EQ(r.pObj->slots[JS_SLOT_SETTER].Kind(), KIND_UNSET) << "a number is no function";

    // Used as a printf format, this text would make %s, %d and %n fetch arguments that were never
    // passed. Both intrinsics must hand it on unchanged, which gives two equal reports.
    RValue text = Str("100% sure: %s %d %n");
    g_Errors.clear();
    CallByIndex("$ERROR", {&text});
    CallByIndex("testFailed", {&text});
    EXPECT_EQ(g_Errors, (std::vector<std::string>{"100% sure: %s %d %n", "100% sure: %s %d %n"}))
        << "the text is shown as it is";
    text.Free();
    s.Free();

    // An intrinsic built later names itself once and does nothing.
    miniworld::g_Log.clear();
    r = CallByIndex("@@NewArray@@", {&one});
    CallByIndex("@@NewArray@@", {&one});
    EXPECT_EQ(r.Kind(), KIND_UNDEFINED);
    // The whole log is compared after two calls, so a notice repeated by the second one would fail
    // here.
    EXPECT_EQ(miniworld::g_Log, "Script object layer: @@NewArray@@ is not built yet: it does nothing\n");
}

TEST_F(JsCall, AScriptFunctionIsCallable) {
    // Calls of script functions run byte code: test_Javascript_Script.
    static int script = 0;  // stands for a CScript of the game
    ZZObjectBase* f = JS_NewPlainObject();
    // JS_StorePointer records the entry with its role, and this makes the object callable, in
    // contrast to the bare pointers of the forged entries above. Only the address of script is
    // used; nothing runs it.
    JS_StorePointer(f, JS_Internal::CallScript, &script, JS_ROLE_SCRIPT);
    EXPECT_TRUE(JS_Object_IsCallable(f));
    const RValue fv = Obj(f);
    EXPECT_STREQ(JS_TypeOfText(&fv), "function");
}

TEST_F(JsCall, ScriptExecuteCallsAFunctionObjectWithTheArgumentsAfterIt) {
    ZZObjectBase* native = JS_CreateCppFunction(SelfProbe, 0, false);
    auto* self = new CInstance(0, 0, 100125, -1, false);
    RValue args[3] = {Obj(native), Real(8), Real(9)};
    RValue result;
    g_self = nullptr;
    // The first argument is the function and the rest move down by one: of three arguments the
    // probe sees two, and its first is 8. The instance passed as self arrives as this.
    EXPECT_TRUE(JS_ScriptExecute_CallObject(result, self, 3, args));
    EXPECT_EQ(g_self, self);
    EXPECT_EQ(g_argc, 2);
    EXPECT_EQ(g_arg0, 8.0);
    EXPECT_EQ(result.val, 11.0);

    args[0] = Obj(JS_NewPlainObject());
    EXPECT_FALSE(JS_ScriptExecute_CallObject(result, self, 3, args)) << "not callable";
    args[0] = Real(100000);
    EXPECT_FALSE(JS_ScriptExecute_CallObject(result, self, 3, args)) << "a script index";
    args[0] = Obj(native);
    ScriptObjectLayerOn = false;
    EXPECT_FALSE(JS_ScriptExecute_CallObject(result, self, 3, args)) << "the layer is off";
    // The switch is global and has to be put back, or code that runs later in this process would
    // find the layer off.
    ScriptObjectLayerOn = true;
    delete self;
}

}  // namespace
