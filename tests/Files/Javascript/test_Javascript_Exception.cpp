// Exceptions of the script object layer in byte code assembled with the
// asset writer's assembler, calling the intrinsics by index: catch, finally,
// a throw from script code under a native's conversion, the report of an
// exception nothing handles, and the native throwers.
#include <string>
#include <vector>

#include "Files/Code/VM_ExecDebug.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Number.h"
#include "JsByteCode.h"

using namespace jstest;

namespace {

// The try record of a body: catch at {catchLabel} (or none), finally at
// {finallyLabel} (or none).
std::string TryHook(const std::string& catchLabel, const std::string& finallyLabel) {
    // An empty label becomes -1, meaning the record has no such part; any other label goes in
    // braces for the assembler to turn into a position. The finally position is pushed before the
    // catch position, because arguments are pushed last one first. The closing popz.v drops the
    // call's result, so setting up the record leaves the stack as it was.
    auto position = [](const std::string& label) { return label.empty() ? std::string("-1") : "{" + label + "}"; };
    return "push.d " + position(finallyLabel) + "\nconv.d.v\npush.d " + position(catchLabel) +
           "\nconv.d.v\ncall.i @@try_hook@@ 2\npopz.v\n";
}

class JsException : public JsByteCodeWorld {};

// A value of another kind gives a number that no test expects, so a comparison fails visibly
// instead of reading a field that holds something else.
double RealOf(const RValue& v) { return v.Kind() == KIND_REAL ? v.val : -12345.0; }

// The function object of script 0.
RValue ScriptRef0() { return Obj(JS_NewScriptFunction(CALLABLE_SCRIPT_BASE)); }

}  // namespace

TEST_F(JsException, AThrownOneIsCaughtWithOneOnTheStackAndStaysPendingUntilFinishCatch) {
    Start({}, {{"catches", TryHook("catch", "") +
                               "push.d 1\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\n"
                               "push.d 99\nconv.d.v\nret.v\n"
                               "catch:\n"
                               "dup.v 0\ncall.i show_debug_message 1\npopz.v\n"
                               "call.i @@finish_catch@@ 0\npopz.v\n"
                               "call.i show_debug_message 0\npopz.v\n"
                               "call.i @@try_unhook@@ 0\npopz.v\n"
                               "ret.v\n"}});
    const RValue r = Run(0);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(r.Kind(), KIND_REAL);
    EXPECT_EQ(RealOf(r), 1.0) << "the caught value is the top of the stack";
    ASSERT_EQ(g_Probes.size(), 2u);
    // In the catch part the search for a handler is over, so unwinding is already false, while the
    // exception itself still counts as pending.
    EXPECT_TRUE(g_Probes[0].pending);
    EXPECT_FALSE(g_Probes[0].unwinding);
    ASSERT_EQ(g_Probes[0].arguments.size(), 1u);
    EXPECT_EQ(RealOf(g_Probes[0].arguments[0]), 1.0);
    EXPECT_FALSE(g_Probes[1].pending) << "cleared by @@finish_catch@@";
    // The record was unhooked and the run is over, so no frame may stay recorded as the handler.
    // The handle count shows that the throw and the jump left no string behind.
    EXPECT_EQ(JS_PendingException.handlerFrame, nullptr);
    EXPECT_EQ(VM_LiveStringHandles(), 0);
}

// With a debugger attached every run takes the debugging loop, which must
// resume at the handler just as the plain loop does.
TEST_F(JsException, AThrowIsCaughtInTheDebuggingLoopToo) {
    Start({}, {{"catches", TryHook("catch", "") +
                               "push.d 7\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\n"
                               "push.d 99\nconv.d.v\nret.v\n"
                               "catch:\n"
                               "call.i @@finish_catch@@ 0\npopz.v\n"
                               "call.i @@try_unhook@@ 0\npopz.v\n"
                               "ret.v\n"}});
    // The debugger is a global setting, so the old one is put back right after the run, before any
    // check.
    const VMDebugger saved = VM_Debugger();
    VMDebugger attached;
    // This callback alone makes a debugger count as attached; the others keep their defaults.
    attached.present = [] { return true; };
    VM_SetDebugger(attached);
    const RValue r = Run(0);
    VM_SetDebugger(saved);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(RealOf(r), 7.0) << "the caught value is the top of the stack";
    EXPECT_FALSE(JS_Unwinding());
    EXPECT_EQ(JS_PendingException.handlerFrame, nullptr);
}

// The body calls the host through the name string, the host converts an object to text, and the
// conversion calls script 0, which throws. The exception therefore has to cross a native function
// on its way to the body's catch part. Results of 7, 99 or "no" would each show a place where
// execution went on when it should have stopped.
TEST_F(JsException, AThrowInsideAToStringThatANativeConvertsReachesTheHandlersFrame) {
    // Script 0 is the toString method: it throws 2.
    Start({{"scr_tostring", "push.d 2\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\npush.s \"no\"\nconv.s.v\nret.v\n"}},
          {{"outer", TryHook("catch", "") +
                         "call.i string 0\npopz.v\n"
                         "push.d 99\nconv.d.v\nret.v\n"
                         "catch:\n"
                         "call.i @@finish_catch@@ 0\npopz.v\n"
                         "call.i @@try_unhook@@ 0\npopz.v\n"
                         "ret.v\n"}});
    int code = -1;
    // Starts as the opposite of what is expected, so the check below also fails if the host is
    // never called.
    bool unwinding = false;
    int after = 0;
    g_Host = [&](RValue& result, CInstance*, int32_t, RValue*) {
        ZZObjectBase* o = JS_NewPlainObject();
        o->AddObject("toString", JS_NewScriptFunction(CALLABLE_SCRIPT_BASE), PROP_ATTRIBUTES);
        const RValue value = Obj(o);
        RValue text;
        // The toString method runs below this C++ frame, which the interpreter cannot jump over.
        // The exception comes back as a return code instead, with the unwinding still under way
        // until the host returns.
        code = JS_ToString(&text, &value);
        unwinding = JS_Unwinding();
        // A conversion that fails may leave the text unset, so only a value that was written is
        // released.
        if (text.Kind() != KIND_UNSET) text.Free();
        if (code == JS_CONVERT_EXCEPTION) return;  // at once, as every native does
        ++after;
        result = Real(7);
    };
    const RValue r = Run(0);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(code, JS_CONVERT_EXCEPTION);
    EXPECT_TRUE(unwinding);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(RealOf(r), 2.0);
    EXPECT_FALSE(JS_PendingException.unwinding);
}

// Script 0 has no catch part, so its throw lands at fin with "e" on the stack. The record is
// unhooked before @@finish_finally@@, so that the search which goes on from there does not meet
// the same finally part again. With the exception still pending that call does not come back:
// control moves to the catch part of the body, and 97, 98 and 99 are never returned.
TEST_F(JsException, AFinallyOnlyRecordRunsAndItsFinishFinallyReachesTheOuterHandler) {
    // Script 0: try { throw "e" } finally { probe(the value) }.
    Start({{"scr_finally", TryHook("", "fin") +
                               "push.s \"e\"\nconv.s.v\ncall.i @@throw@@ 1\npopz.v\n"
                               "push.d 98\nconv.d.v\nret.v\n"
                               "fin:\n"
                               "dup.v 0\ncall.i show_debug_message 1\npopz.v\n"
                               "call.i @@try_unhook@@ 0\npopz.v\n"
                               "call.i @@finish_finally@@ 0\npopz.v\n"
                               "push.d 97\nconv.d.v\nret.v\n"}},
          {{"outer", TryHook("catch", "") +
                         "call.i scr_finally 0\npopz.v\n"
                         "push.d 99\nconv.d.v\nret.v\n"
                         "catch:\n"
                         "call.i show_debug_message 0\npopz.v\n"
                         "call.i @@finish_catch@@ 0\npopz.v\n"
                         "call.i @@try_unhook@@ 0\npopz.v\n"
                         "ret.v\n"}});
    RValue r = Run(0);
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(g_Probes.size(), 2u);
    ASSERT_EQ(g_Probes[0].arguments.size(), 1u);
    EXPECT_EQ(g_Probes[0].arguments[0].Kind(), KIND_STRING);
    EXPECT_STREQ(g_Probes[0].arguments[0].GetString(), "e");
    EXPECT_TRUE(g_Probes[0].pending) << "the finally part runs for the exception";
    EXPECT_TRUE(g_Probes[1].pending) << "the outer catch part, not the code after the finally";
    ASSERT_EQ(r.Kind(), KIND_STRING);
    EXPECT_STREQ(r.GetString(), "e");
    // The result is the thrown string, which the caller of the run has to release once it has been
    // compared.
    r.Free();
}

// The body returns what @@finish_finally@@ leaves on top of the stack, not the 5 pushed before it.
// With nothing pending the call neither throws nor writes a result, so an undefined value comes
// back.
TEST_F(JsException, AFinallyReachedNormallyLeavesTheResultAlone) {
    Start({}, {{"plain", "push.d 5\nconv.d.v\ncall.i @@finish_finally@@ 0\nret.v\n"}});
    // The pending state is global. If it were set here, @@finish_finally@@ would carry on with an
    // exception instead of returning.
    JS_PendingException.pending = false;
    const RValue r = Run(0);
    EXPECT_EQ(r.Kind(), KIND_UNDEFINED) << "the call's own result: nothing written";
    EXPECT_EQ(Errors(), "");
}

TEST_F(JsException, WithNoHandlerTheReportNamesTheValueAndFallsBackOnce) {
    Start({{"scr_throws", "push.s \"inner\"\nconv.s.v\ncall.i @@throw@@ 1\npopz.v\npush.s \"x\"\nconv.s.v\nret.v\n"}},
          {{"boom", "push.s \"boom\"\nconv.s.v\ncall.i @@throw@@ 1\npopz.v\npush.d 3\nconv.d.v\nret.v\n"},
           {"host", "call.i string 0\nret.v\n"},
           {"number", "push.d 1.5\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\npush.d 3\nconv.d.v\nret.v\n"}});
    // The fixture's report handler collects the text, so the run returns and the later cases can
    // go on in the same process.
    Run(0);
    EXPECT_EQ(Errors(), "Unable to find a handler for exception boom\n");
    // The report ends the search; a flag left set would make the next run look as if it were still
    // unwinding.
    EXPECT_FALSE(JS_PendingException.unwinding);

    // A library error names itself through its prototype's toString.
    g_Errors.clear();
    g_Host = [](RValue&, CInstance*, int32_t, RValue*) { JS_ThrowRangeError("x"); };
    Run(1);
    EXPECT_EQ(Errors(), "Unable to find a handler for exception RangeError: x\n");

    // An error object without a prototype has no toString: the fallback.
    g_Errors.clear();
    g_Host = [](RValue&, CInstance*, int32_t, RValue*) {
        ZZObjectBase* o = JS_NewPlainObject();
        // The null prototype cuts the object off from any inherited toString. The class name set
        // next is what the fallback text shows between its brackets.
        o->AddNull(JS_InternalName(JS_Internal::Prototype), 0);
        o->AddString(JS_InternalName(JS_Internal::Class), "Error", 0);
        RValue value = Obj(o);
        RValue ignored;
        F_JS_Throw(ignored, nullptr, nullptr, 1, &value);
    };
    Run(1);
    EXPECT_EQ(Errors(), "Unable to find a handler for exception [object Error]\n");

    // A toString that throws while the report converts: the fallback, once.
    g_Errors.clear();
    g_Host = [](RValue&, CInstance*, int32_t, RValue*) {
        ZZObjectBase* o = JS_NewPlainObject();
        // Script 0 serves as the toString method, so the conversion made for the report throws
        // "inner". The expected text names the outer object by its fallback and does not mention
        // "inner", which shows that the second exception is neither reported nor converted in
        // turn.
        o->AddObject("toString", JS_NewScriptFunction(CALLABLE_SCRIPT_BASE), PROP_ATTRIBUTES);
        RValue value = Obj(o);
        RValue ignored;
        F_JS_Throw(ignored, nullptr, nullptr, 1, &value);
    };
    Run(1);
    EXPECT_EQ(Errors(), "Unable to find a handler for exception [object Object]\n");
    EXPECT_FALSE(JS_PendingException.unwinding);

    g_Errors.clear();
    Run(2);
    EXPECT_EQ(Errors(), "Unable to find a handler for exception 1.5\n");
}

TEST_F(JsException, AnUnhandledExceptionEndsTheGame) {
    Start({}, {{"boom", "push.s \"boom\"\nconv.s.v\ncall.i @@throw@@ 1\npopz.v\npush.d 3\nconv.d.v\nret.v\n"}});
    // Without the handler that collects reports, an unhandled exception takes the default path,
    // which ends the process. That is why the run has to happen inside a death test.
    ZZError_SetReportHandler(nullptr);
    // In this style the child process starts the test program again and runs only this test up to
    // the statement, instead of going on from a plain fork, which is risky when other threads
    // exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Run(0), ::testing::ExitedWithCode(1), "Unable to find a handler for exception boom");
}

TEST_F(JsException, TheThrowersRaiseNamedErrorObjects) {
    Start({}, {});
    struct Case {
        void (*thrower)(const char*);
        const char* text;
    };
    const Case cases[] = {{JS_ThrowRangeError, "RangeError: x"},
                          {JS_ThrowTypeError, "TypeError: x"},
                          {JS_ThrowSyntaxError, "SyntaxError: x"},
                          {JS_ThrowReferenceError, "ReferenceError: x"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorConsole([&] { c.thrower("x"); }), c.text);
        // The value can still be read after the report has returned, so the error object is
        // checked here directly.
        const RValue& e = JS_PendingException.value;
        ASSERT_EQ(e.Kind(), KIND_OBJECT);
        // All four throwers make objects of the class "Error"; only the name property tells them
        // apart.
        EXPECT_TRUE(JS_ClassIs(e.pObj, "Error"));
        for (const char* field : {"name", "message"}) {
            const VariableListNode* node = JS_FindNamed(e.pObj, JS_PropertyName(field));
            ASSERT_NE(node, nullptr) << field;
            EXPECT_EQ(node->value.flags & PROP_ATTRIBUTES, 0u) << field << ": not enumerable, writable or configurable";
        }
    }
    // The constructors: no argument gives the empty message; a number is
    // converted (not a fatal error); the prototype is the library's.
    ZZObjectBase* proto = JS_NewPlainObject();
    // A prototype made here can be recognised by its address, which shows that the constructor
    // takes it from the library record. The record is global, so the field is set back to null at
    // the end.
    g_JSLibrary.typeErrorPrototype = proto;
    RValue made;
    JS_TypeError_Construct(made, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(JS_PrototypeOf(made.pObj), proto);
    RValue empty = Read(made.pObj, "message");
    EXPECT_STREQ(empty.GetString(), "");
    empty.Free();
    RValue number = Real(42);
    JS_Error_Construct(made, nullptr, nullptr, 1, &number);
    RValue message = Read(made.pObj, "message");
    EXPECT_STREQ(message.GetString(), "42");
    message.Free();
    EXPECT_EQ(Errors(), "") << "no fatal error for a number";
    // The companion object in slot 0.
    ASSERT_GE(made.pObj->slotCount, 1);
    // From here on made holds the object of JS_Error_Construct, no longer the TypeError. Its
    // companion points back to it through the constructor entry, so the two objects refer to each
    // other.
    ASSERT_EQ(made.pObj->slots[0].Kind(), KIND_OBJECT);
    EXPECT_EQ(made.pObj->slots[0].flags, PROP_HIDDEN);
    // Its entries only: a companion object has no property hooks.
    const VariableListNode* constructor = JS_FindNamed(made.pObj->slots[0].pObj, JS_PropertyName("constructor"));
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->value.pObj, made.pObj);
    EXPECT_EQ(constructor->value.flags, PROP_HIDDEN);
    g_JSLibrary.typeErrorPrototype = nullptr;
}

TEST_F(JsException, LeavingCallsOfAnOuterRunKeepsEachRunsArguments) {
    // Script 0 throws 5. Script 1 has the catch; it calls the host, whose
    // call of script 0 runs in a run of its own, and after the catch gives
    // back its own argument0. Script 2 has no try: the search leaves it.
    Start({{"scr_thrower", "push.d 5\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\npush.d 0\nconv.d.v\nret.v\n"},
           {"scr_catches", TryHook("catch", "") +
                               "push.d 8\nconv.d.v\ncall.i string 1\npopz.v\n"
                               "push.d 99\nconv.d.v\nret.v\n"
                               "catch:\n"
                               "popz.v\ncall.i @@finish_catch@@ 0\npopz.v\ncall.i @@try_unhook@@ 0\npopz.v\n"
                               "push.b.v builtin.argument0\nret.v\n"},
           {"scr_passes", "push.d 8\nconv.d.v\ncall.i string 1\npopz.v\npush.d 99\nconv.d.v\nret.v\n"}},
          {{"handled_below", "push.d 3\nconv.d.v\ncall.i scr_catches 1\nret.v\n"},
           {"handled_here", TryHook("catch", "") +
                                "push.d 4\nconv.d.v\ncall.i scr_passes 1\npopz.v\n"
                                "push.d 98\nconv.d.v\nret.v\n"
                                "catch:\n"
                                "popz.v\ncall.i @@finish_catch@@ 0\npopz.v\ncall.i @@try_unhook@@ 0\npopz.v\n"
                                "push.b.v builtin.argument0\nret.v\n"}});
    // The call of script 0 ends with its exception still unwinding. The host reports nothing of
    // its own and returns at once, which lets the search go on in the run that called it.
    g_Host = [](RValue&, CInstance*, int32_t, RValue*) {
        const RValue f = ScriptRef0();
        RValue out;
        RValue nine = Real(9);
        EXPECT_EQ(JS_Call(nullptr, &out, f.pObj, 1, &nine), JS_CALL_EXCEPTION);
    };
    // Body 0 passes 3 to script 1, which catches the 5 itself and returns its argument0, so 3 is
    // expected. Body 1 passes 4 to script 2, which is abandoned, and the body's own catch part
    // returns the 11 given to VM_Execute. Getting 4, 8 or 9 would mean that the arguments of an
    // abandoned call were still in place.
    for (int32_t body : {0, 1}) {
        SCOPED_TRACE(body);
        // The body is executed directly instead of through Run, because it needs an argument of
        // its own.
        CCode* code = Code_NewByteCodeObject(firstBody_ + body);
        codes_.push_back(code);
        RValue outerArg = Real(11);
        RValue result;
        VM_Execute(code, nullptr, nullptr, &result, nullptr, 1, &outerArg);
        EXPECT_EQ(RealOf(result), body == 0 ? 3.0 : 11.0) << "the catching call's own argument0";
        // Abandoned calls never reach their normal return, so their arguments have to be taken off
        // while unwinding; the count must be back at its value from before the run.
        EXPECT_EQ(VM_ArgumentCount, 0);
        EXPECT_EQ(Errors(), "");
        outerArg.Free();
    }
}

TEST_F(JsException, TheInterpretersReferenceErrorsAreScriptExceptions) {
    // An assignment of an unset value: the handler throws a ReferenceError,
    // which the body's catch part receives as an error object.
    Start({}, {{"assigns", TryHook("catch", "") +
                               "push.v unset.x\npop.v.v local.x\n"
                                "push.d 99\nconv.d.v\nret.v\n"
                                "catch:\n"
                                "call.i @@finish_catch@@ 0\npopz.v\ncall.i @@try_unhook@@ 0\npopz.v\n"
                                "ret.v\n"}});
    // The catch part leaves the caught value on the stack, so ret.v hands the error object itself
    // to the test.
    const RValue r = Run(0);
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(r.Kind(), KIND_OBJECT);
    RValue name = Read(r.pObj, "name"), message = Read(r.pObj, "message");
    EXPECT_STREQ(name.GetString(), "ReferenceError");
    EXPECT_STREQ(message.GetString(), "Attempting to set variable x to an invalid value");
    name.Free();
    message.Free();
}
