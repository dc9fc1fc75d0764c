// Script function objects ("@@script_ref@@") and their calls through the
// interpreter: "length" and the public prototype, the Arguments object of a
// call, a closure over the scope it was made in, construction, a compiled
// script's C++ entry, getters and setters that are scripts, and a call that
// nests the interpreter inside itself.
#include <string>
#include <vector>

#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_Property.h"
#include "JsByteCode.h"

using namespace jstest;

namespace {

class JsScript : public JsByteCodeWorld {};

double RealOf(const RValue& v) { return v.Kind() == KIND_REAL ? v.val : -12345.0; }

// "@@script_ref@@" of script index from byte code's view: as compiled code
// calls it by its callable id.
RValue ScriptRef(int32_t index) {
    RValue id = Real(CALLABLE_SCRIPT_BASE + index);
    return CallByIndex("@@script_ref@@", {&id});
}

}  // namespace

TEST_F(JsScript, AScriptFunctionHasItsLengthAndAPrototypeWhoseConstructorIsIt) {
    Start({{"scr_three", "push.d 1\nconv.d.v\nret.v\n", {"arguments", "x"}, 3}}, {});
    const RValue f = ScriptRef(0);
    ASSERT_EQ(f.Kind(), KIND_OBJECT);
    EXPECT_TRUE(JS_Object_IsCallable(f.pObj));
    EXPECT_STREQ(JS_TypeOfText(&f), "function");
    EXPECT_EQ(RealRead(f.pObj, "length"), 3.0);
    EXPECT_TRUE(JS_ClassIs(f.pObj, "Function"));
    ASSERT_GE(f.pObj->slotCount, 1);
    const RValue& prototype = f.pObj->slots[JS_SLOT_PROTOTYPE];
    ASSERT_EQ(prototype.Kind(), KIND_OBJECT);
    EXPECT_EQ(prototype.flags, PROP_HIDDEN);
    const VariableListNode* constructor = JS_FindNamed(prototype.pObj, JS_PropertyName("constructor"));
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->value.pObj, f.pObj);
    // An id that names no script leaves the result alone.
    RValue none = Real(CALLABLE_SCRIPT_BASE + 55);
    RValue out = Real(8);
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find("@@script_ref@@", &id));
    g_BuiltinFunctions[id].function(out, nullptr, nullptr, 1, &none);
    EXPECT_EQ(RealOf(out), 8.0);
    EXPECT_EQ(Errors(), "");
}

TEST_F(JsScript, JSCallRunsTheScriptWithItsArgumentsObjectAndThisAsSelf) {
    // The script gives back its Arguments object (local slot 0).
    Start({{"scr_args", "push.l.v local.arguments\nret.v\n", {"arguments", "x"}, 3}}, {});
    const RValue f = ScriptRef(0);
    ZZObjectBase* self = JS_NewPlainObject();
    RValue args[1] = {Real(4)};
    RValue out;
    EXPECT_EQ(JS_Call(self, &out, f.pObj, 1, args), JS_CALL_OK);
    ASSERT_EQ(out.Kind(), KIND_OBJECT);
    ZZObjectBase* arguments = out.pObj;
    EXPECT_TRUE(JS_ClassIs(arguments, "Arguments"));
    EXPECT_EQ(RealRead(arguments, "length"), 1.0);
    EXPECT_EQ(RealRead(arguments, "0"), 4.0);
    EXPECT_EQ(KindRead(arguments, "2"), static_cast<uint32_t>(KIND_UNDEFINED)) << "declared, not passed";
    RValue callee = Read(arguments, "callee");
    EXPECT_EQ(callee.pObj, f.pObj);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(VM_CurrentFrame, nullptr);
}

TEST_F(JsScript, AClosureReadsTheScopeItWasMadeIn) {
    // Body 0 sets its local x to 5 and makes the function of script 0, which
    // reads x through the chain of locals.
    Start({{"scr_inner", "push.v localchain.x\nret.v\n"}},
          {{"outer", "push.d 5\nconv.d.v\npop.v.v local.x\n"
                     "push.d 100000\nconv.d.v\ncall.i @@script_ref@@ 1\nret.v\n"}});
    const RValue f = Run(0);
    ASSERT_EQ(f.Kind(), KIND_OBJECT);
    RValue out;
    EXPECT_EQ(JS_Call(nullptr, &out, f.pObj, 0, nullptr), JS_CALL_OK);
    EXPECT_EQ(RealOf(out), 5.0);
    EXPECT_EQ(Errors(), "");
}

TEST_F(JsScript, ConstructReturnsTheNewObjectEvenWhenTheFunctionReturnsAnother) {
    Start({{"scr_ctor", "call.i @@This@@ 0\npopz.v\npush.l.v local.arguments\nret.v\n"}}, {});
    const RValue f = ScriptRef(0);
    RValue made;
    RValue args[1] = {Real(1)};
    JS_ScriptFunction_Construct(made, JS_AsSelf(f.pObj), nullptr, 1, args);
    ASSERT_EQ(made.Kind(), KIND_OBJECT);
    EXPECT_FALSE(JS_ClassIs(made.pObj, "Arguments"));
    EXPECT_TRUE(JS_ClassIs(made.pObj, "Object"));
    EXPECT_EQ(JS_PrototypeOf(made.pObj), f.pObj->slots[JS_SLOT_PROTOTYPE].pObj);
    // A function whose slot 0 holds no object gives a null prototype.
    f.pObj->slots[JS_SLOT_PROTOTYPE] = Real(1);
    JS_ScriptFunction_Construct(made, JS_AsSelf(f.pObj), nullptr, 0, nullptr);
    EXPECT_EQ(JS_PrototypeOf(made.pObj), nullptr);
    EXPECT_EQ(KindRead(made.pObj, JS_InternalName(JS_Internal::Prototype), JS_GetOwnProperty),
              static_cast<uint32_t>(KIND_NULL));
    EXPECT_EQ(Errors(), "");
}

TEST_F(JsScript, ACompiledScriptRunsItsEntryWithThisAsSelfAndOther) {
    Start({{"scr_compiled", "", {}, 0, true}}, {});
    CInstance* seenSelf = nullptr;
    CInstance* seenOther = nullptr;
    int calls = 0;
    miniworld::g_Code.resize(1);
    miniworld::g_Code[0] = [&](CInstance* self, CInstance* other) {
        seenSelf = self;
        seenOther = other;
        ++calls;
    };
    const RValue f = ScriptRef(0);
    ASSERT_EQ(f.Kind(), KIND_OBJECT);
    EXPECT_EQ(RealRead(f.pObj, "length"), 0.0) << "no code object";
    ZZObjectBase* self = JS_NewPlainObject();
    RValue out;
    EXPECT_EQ(JS_CallFunctionValue(self, &out, &f, 0, nullptr), JS_CALL_OK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenSelf, JS_AsSelf(self));
    EXPECT_EQ(seenOther, JS_AsSelf(self));
    EXPECT_EQ(Errors(), "");
}

TEST_F(JsScript, ScriptGettersAndSettersRunInTheInterpreter) {
    // The getter returns 9; the setter hands its argument to the probe.
    Start({{"scr_get", "push.d 9\nconv.d.v\nret.v\n"},
           {"scr_set", "push.b.v builtin.argument0\ncall.i show_debug_message 1\nret.v\n", {"arguments", "x"}, 1}},
          {});
    const RValue getter = ScriptRef(0), setter = ScriptRef(1);
    const RValue pair = Obj(JS_NewAccessorPair(getter.pObj, setter.pObj));
    RValue out;
    JS_CallGetter(nullptr, &out, &pair);
    EXPECT_EQ(RealOf(out), 9.0);
    const RValue value = Real(6);
    RValue accessor = pair;
    JS_CallSetter(nullptr, &value, &accessor);
    ASSERT_EQ(g_Probes.size(), 1u);
    ASSERT_EQ(g_Probes[0].arguments.size(), 1u);
    EXPECT_EQ(RealOf(g_Probes[0].arguments[0]), 6.0);
    EXPECT_EQ(Errors(), "");
}

TEST_F(JsScript, AScriptCalledFromANativeInsideByteCodeKeepsTheOuterArguments) {
    // Body 0 calls the host with 3; the host calls script 0 (which returns
    // its argument0 doubled through the probe count); the body then reads
    // its own argument0 again.
    Start({{"scr_inner", "push.b.v builtin.argument0\nret.v\n"}},
          {{"outer", "push.d 3\nconv.d.v\ncall.i string 1\npopz.v\npush.b.v builtin.argument0\nret.v\n"}});
    double inner = 0;
    g_Host = [&](RValue& result, CInstance*, int32_t argc, RValue* args) {
        const RValue f = ScriptRef(0);
        RValue out;
        RValue seven = Real(7);
        EXPECT_EQ(JS_Call(nullptr, &out, f.pObj, 1, &seven), JS_CALL_OK);
        inner = RealOf(out);
        result = Real(argc > 0 ? RealOf(args[0]) : -1);
    };
    CCode* code = Code_NewByteCodeObject(firstBody_);
    codes_.push_back(code);
    RValue outerArg = Real(11);
    RValue result;
    VM_Execute(code, nullptr, nullptr, &result, nullptr, 1, &outerArg);
    EXPECT_EQ(inner, 7.0);
    EXPECT_EQ(RealOf(result), 11.0);
    EXPECT_EQ(Errors(), "");
}

TEST_F(JsScript, ABranchAfterAScriptCallIsCheckedAgainstTheCallersCode) {
    // The callee's instruction starts differ from the caller's: a push.d takes
    // three words, so offset 16 starts an instruction only in the caller.
    Start({{"scr_callee", "push.d 1\nconv.d.v\nret.v\n"}},
          {{"caller", "call.i scr_callee 0\npopz.v\nb @end\npush.d 5\nconv.d.v\nret.v\nend:\npush.d 6\nconv.d.v\nret.v\n"}});
    const RValue r = Run(0);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(RealOf(r), 6.0);
}

TEST_F(JsScript, ScriptsArePublishedOnTheGlobalObjectByName) {
    Start({{"scr_named", "", {}, 0, true}, {"scr_bytes", "push.d 4\nconv.d.v\nret.v\n", {"arguments", "x"}, 2}}, {});
    int calls = 0;
    miniworld::g_Code.resize(1);
    miniworld::g_Code[0] = [&](CInstance*, CInstance*) { ++calls; };
    RValue f = Read(g_pGlobal, "scr_named");
    ASSERT_EQ(f.Kind(), KIND_OBJECT);
    RValue out;
    EXPECT_EQ(JS_CallFunctionValue(nullptr, &out, &f, 0, nullptr), JS_CALL_OK);
    EXPECT_EQ(calls, 1) << "its C++ entry ran";
    RValue b = Read(g_pGlobal, "scr_bytes");
    ASSERT_EQ(b.Kind(), KIND_OBJECT);
    EXPECT_EQ(RealRead(b.pObj, "length"), 2.0) << "published once bound to its code object";
    EXPECT_EQ(JS_CallFunctionValue(nullptr, &out, &b, 0, nullptr), JS_CALL_OK);
    EXPECT_EQ(RealOf(out), 4.0);
    EXPECT_EQ(Errors(), "");
}
