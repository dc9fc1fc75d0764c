// The script object layer in the program's start-up: the intrinsics ending
// the platform-service registration in every game, the layer's start from
// the game header's flag 0x8000 (hooks, instance accessors, collectable
// accessor pairs), compiled code reaching the layer by index and through the
// scoped variables, and what the collector frees after a step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Code/Code_Collector.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Intrinsics.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Platform/MemoryManager.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "JsWorld.h"

using namespace jstest;

namespace {

// The names the compiled code below refers to.
ZZLinkReference g_typeof{"@@typeof@@", -1}, g_this{"@@This@@", -1}, g_global{"@@GlobalScope@@", -1},
    g_newProperty{"@@NewProperty@@", -1}, g_scriptExecute{"script_execute", -1};
// Each id starts at -1 and is read only inside the code bodies, which run during world_.Start, so
// the ids have to be filled in by then. A null pointer ends the list.
ZZLinkReference* g_functions[] = {&g_typeof, &g_this, &g_global, &g_newProperty, &g_scriptExecute, nullptr};
// A variable named like a built-in function: reading it gives the built-in's
// function object.
ZZLinkReference g_prop{"g_prop", -1}, g_thisVariable{"@@This@@", -1};
// "@@This@@" stands in both lists on purpose: the function reference is called by its id, while
// this one is read as a value.
ZZLinkReference* g_variables[] = {&g_prop, &g_thisVariable, nullptr};

// Lives for the whole process, so a test that checks the count sets it to 0 before it starts the
// world.
int g_getterRuns = 0;
void ReadsSeven(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ++g_getterRuns;
    result = Real(7);
}

// A test puts its compiled code in g_Code[0], starts a world from Game() and checks afterwards
// what the body stored in captured locals. The body runs within world_.Start, as part of the
// instance's creation.
class JsStartup : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.clear();
        miniworld::g_Code.resize(4);
        // The link data is global. Starting from a fresh value keeps a list that one test swapped
        // in, as the engine API test does with variableRefs, out of the next test.
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Link.globalCount = kGlobalCount;
        miniworld::g_Link.instanceSlotCount = kInstanceCount;
        miniworld::g_Link.functionRefs = g_functions;
        miniworld::g_Link.variableRefs = g_variables;
    }
    // Also runs after a failed ASSERT has left a test early. Tests that loop over flags have
    // already stopped their world by the time this stops it again.
    void TearDown() override { world_.Stop(); }

    // A room with one instance of an object whose create event is code 0.
    static assetwriter::AssetWriter Game(uint32_t infoFlags) {
        assetwriter::AssetWriter w;
        // Or-ed in, so whatever bits the writer's header already has stay set.
        w.header().infoFlags |= infoFlags;
        w.AddObject({.name = "obj_probe", .events = {{.type = 0, .subtype = 0, .codeIndex = 0}}});
        // The x of 21 is what the accessor check on the instance later expects from the getter of
        // "x". Object 0 is the one added just above.
        w.AddRoom({.name = "rm_probe", .speed = 30, .instances = {{.x = 21, .y = 5, .object = 0}}});
        return w;
    }

    static void ExpectIntrinsicsEndTheTable() {
        // An ASSERT in a helper leaves only the helper: the calling test is marked as failed but
        // carries on. Here it keeps the start index below from going negative.
        ASSERT_GE(g_BuiltinFunctionCount, JS_INTRINSIC_COUNT);
        // With 500 functions and 40 intrinsics, for example, the intrinsics would have to fill
        // entries 460 to 499, in the order of JS_Intrinsics.
        const int32_t first = g_BuiltinFunctionCount - JS_INTRINSIC_COUNT;
        for (int32_t i = 0; i < JS_INTRINSIC_COUNT; ++i) {
            const BuiltinFunction& r = g_BuiltinFunctions[first + i];
            EXPECT_STREQ(r.name, JS_Intrinsics[i].name);
            EXPECT_EQ(r.argCount, JS_Intrinsics[i].argCount) << r.name;
            EXPECT_EQ(r.flag, 1) << r.name;
        }
        // The loop compares two tables with each other and would pass if both changed alike. These
        // literal names pin the first and the last entry.
        EXPECT_STREQ(g_BuiltinFunctions[first].name, "$ERROR");
        EXPECT_STREQ(g_BuiltinFunctions[g_BuiltinFunctionCount - 1].name, "@@ForInIteratorDelete@@");
    }

    miniworld::MiniWorld world_;
};

TEST_F(JsStartup, CompiledCodeReachesTheLayerByIndexAndThroughScopedVariables) {
    std::string type;
    ZZObjectBase* thisObject = nullptr;
    ZZObjectBase* globalScope = nullptr;
    RValue scoped, thisFunction;
    CInstance* probe = nullptr;
    g_getterRuns = 0;
    miniworld::g_Code[0] = [&](CInstance* self, CInstance* other) {
        probe = self;
        RValue result, one = Real(1);
        // ZZCallBuiltin takes an array of pointers to values, unlike the built-ins themselves,
        // which receive the values in one array.
        RValue* args[] = {&one};
        type = ZZCallBuiltin(self, other, &result, 1, g_typeof.id, args)->GetString();
        thisObject = ZZCallBuiltin(self, other, &result, 0, g_this.id, nullptr)->pObj;
        globalScope = ZZCallBuiltin(self, other, &result, 0, g_global.id, nullptr)->pObj;
        // The setter comes first here, the reverse of JS_NewAccessorPair, which takes the getter
        // first. An RValue left as constructed stands for the absent setter.
        RValue noSetter, getter = Obj(JS_CreateCppFunction(ReadsSeven, 0, false));
        RValue* pairArgs[] = {&noSetter, &getter};
        ZZCallBuiltin(self, other, &result, 2, g_newProperty.id, pairArgs);
        // Stores the pair itself. The scoped read that follows runs its getter, so scoped becomes
        // 7 and not the pair, and the run count of 1 shows that storing it ran nothing.
        Variable_SetScoped(g_prop.id, ARRAY_INDEX_NONE, &result);
        Variable_GetScoped(g_prop.id, ARRAY_INDEX_NONE, &scoped);
        Variable_GetScoped(g_thisVariable.id, ARRAY_INDEX_NONE, &thisFunction);
    };
    ASSERT_TRUE(world_.Start(Game(0x8000))) << miniworld::g_Log;
    EXPECT_TRUE(ScriptObjectLayerOn);
    EXPECT_EQ(miniworld::g_Log.find("Start-up: no script object layer"), std::string::npos);
    ExpectIntrinsicsEndTheTable();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(type, "number");
    EXPECT_EQ(thisObject, probe);
    EXPECT_EQ(globalScope, g_pGlobal);
    EXPECT_EQ(g_getterRuns, 1) << "the pair's getter ran for the scoped read";
    EXPECT_EQ(scoped.Kind(), KIND_REAL);
    EXPECT_EQ(scoped.val, 7.0);
    ASSERT_EQ(thisFunction.Kind(), KIND_OBJECT);
    EXPECT_TRUE(JS_Object_IsCallable(thisFunction.pObj));
    RValue called;
    // Inside the body the same intrinsic gave the instance. Called here with the global object as
    // this, it has to give the global object back.
    JS_Call(g_pGlobal, &called, thisFunction.pObj, 0, nullptr);
    EXPECT_EQ(called.pObj, g_pGlobal) << "the intrinsic's function object takes any this";

    // The instance carries an enumerable accessor for each per-instance
    // built-in variable, whose getter reads the instance; none for the
    // global ones.
    const VariableListNode* x = probe->variables->FindName("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->value.flags, PROP_ENUMERABLE);
    RValue out;
    // The getter takes the instance from the this passed in, so probe must be handed over again
    // although the accessor was found on it.
    JS_CallGetter(probe, &out, &x->value);
    EXPECT_EQ(out.val, 21.0);
    EXPECT_EQ(probe->variables->FindName("room"), nullptr);
    EXPECT_EQ(probe->variables->FindName("score"), nullptr);
    EXPECT_NE(probe->variables->FindName("speed"), nullptr);
}

// The counterpart with flag 0: "@@typeof@@" must still answer through its id, while the instance
// ends up with no variables at all, not merely without "x".
TEST_F(JsStartup, WithTheFlagClearTheSameIntrinsicsAreRegisteredAndInstancesGetNoAccessors) {
    CInstance* probe = nullptr;
    std::string type;
    miniworld::g_Code[0] = [&](CInstance* self, CInstance* other) {
        probe = self;
        RValue result, text = Str("t");
        RValue* args[] = {&text};
        type = ZZCallBuiltin(self, other, &result, 1, g_typeof.id, args)->GetString();
        result.Free();
        text.Free();
    };
    ASSERT_TRUE(world_.Start(Game(0))) << miniworld::g_Log;
    EXPECT_FALSE(ScriptObjectLayerOn);
    ExpectIntrinsicsEndTheTable();
    EXPECT_EQ(type, "string") << "intrinsics work with the layer off";
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->variables->FindName("x"), nullptr);
    EXPECT_EQ(probe->variables->count, 0);
}

TEST_F(JsStartup, EachBootInTheProcessStartsTheLayerAfreshOrNotAtAll) {
    // The second start with the flag shows that the layer comes up again after a stop. The last
    // one, without it, shows that the hooks of the boots before do not linger.
    for (const uint32_t flags : {0x8000u, 0x8000u, 0u}) {
        SCOPED_TRACE(flags);
        // Declared inside the loop, so a pass whose body never ran fails the null check below and
        // cannot pass on an earlier boot's instance.
        CInstance* probe = nullptr;
        miniworld::g_Code[0] = [&](CInstance* self, CInstance*) { probe = self; };
        ASSERT_TRUE(world_.Start(Game(flags))) << miniworld::g_Log;
        EXPECT_EQ(ScriptObjectLayerOn, flags != 0);
        // The hooks belong to a game that starts the layer.
        EXPECT_EQ(ScriptObjectLayer_Hooks().getProperty != nullptr, flags != 0);
        EXPECT_EQ(ScriptObjectLayer_Hooks().makeBuiltinFunctionObject != nullptr, flags != 0);
        ExpectIntrinsicsEndTheTable();
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->variables->FindName("x") != nullptr, flags != 0);
        world_.Stop();
    }
}

// What the function object given to script_execute saw.
ZZObjectBase* g_calledWith = nullptr;
// -1 means that the function was not called, which 0 could not tell from a call without arguments.
int32_t g_calledArgc = -1;
double g_calledArg0 = 0;
void RecordsItsCall(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    g_calledWith = JS_SelfObject(self);
    g_calledArgc = argc;
    g_calledArg0 = argc > 0 ? args[0].val : 0;
    result = Real(11);
}

TEST_F(JsStartup, ScriptExecuteCallsAFunctionObjectInPlaceOfAScriptWhileTheLayerIsOn) {
    for (const uint32_t flags : {0x8000u, 0u}) {
        SCOPED_TRACE(flags);
        CInstance* probe = nullptr;
        RValue result;
        // Cleared on each pass: otherwise the values recorded with the layer on would still be
        // there when the pass with the layer off expects no call.
        g_calledWith = nullptr;
        g_calledArgc = -1;
        miniworld::g_Code[0] = [&](CInstance* self, CInstance* other) {
            probe = self;
            RValue function = Obj(JS_CreateCppFunction(RecordsItsCall, 1, false)), eight = Real(8);
            // The first argument is what to run and the rest are passed on to it. Two arguments
            // here therefore reach RecordsItsCall as argc 1, with args[0] holding 8.
            RValue* args[] = {&function, &eight};
            ZZCallBuiltin(self, other, &result, 2, g_scriptExecute.id, args);
        };
        ASSERT_TRUE(world_.Start(Game(flags))) << miniworld::g_Log;
        ASSERT_NE(probe, nullptr);
        if (flags != 0) {
            EXPECT_EQ(g_calledWith, probe) << "this is the calling instance";
            EXPECT_EQ(g_calledArgc, 1) << "the arguments after the function";
            EXPECT_EQ(g_calledArg0, 8.0);
            EXPECT_EQ(result.Kind(), KIND_REAL);
            EXPECT_EQ(result.val, 11.0);
        } else {
            EXPECT_EQ(g_calledArgc, -1) << "with the layer off an object is no script";
        }
        result.Free();
        world_.Stop();
    }
}

// Compares addresses only and never follows the pointer, so it can be asked about an object that
// has already been freed. It walks the full capacity, so an entry is found wherever it sits in the
// table.
bool InTable(const void* object) {
    for (int32_t i = 0; i < ObjectTable.capacity; ++i) {
        if (ObjectTable.items[i] == object) return true;
    }
    return false;
}

TEST_F(JsStartup, AfterAStepUnheldArgumentsObjectsAndAccessorPairsAreFreed) {
    // Kept as plain addresses, since these three objects are expected to be gone after the step
    // and must not be read then.
    const void* arguments = nullptr;
    const void* elements = nullptr;
    const void* droppedPair = nullptr;
    ZZObjectBase* keptPair = nullptr;
    ZZObjectBase* getter = nullptr;
    ZZObjectBase* data = nullptr;
    miniworld::g_Code[0] = [&](CInstance* self, CInstance*) {
        RValue a, one = Real(1);
        JS_CreateArgumentsObject(&a, JS_NewPlainObject(), 1, &one, false);
        arguments = a.pObj;
        // The elements are an object of their own with their own table entry, so their release is
        // checked separately from that of the arguments object.
        elements = JS_ElementsOf(a.pObj);
        droppedPair = JS_NewAccessorPair(JS_CreateCppFunction(ReadsSeven, 0, false), nullptr);
        // Held: a pair in a global whose getter function alone holds data.
        getter = JS_CreateCppFunction(ReadsSeven, 0, false);
        data = JS_NewPlainObject();
        getter->AddObject("data", data, PROP_ATTRIBUTES);
        keptPair = JS_NewAccessorPair(getter, nullptr);
        // This global slot is the only thing the test ties the chain to: slot, pair, getter, data.
        // The collector has to follow every link for data to survive.
        g_pGlobal->slots[1] = Obj(keptPair);
        (void)self;
    };
    ASSERT_TRUE(world_.Start(Game(0x8000))) << miniworld::g_Log;
    // Without this check the later absence would prove nothing, because an object that was never
    // in the table would look freed too.
    ASSERT_TRUE(InTable(arguments) && InTable(elements) && InTable(droppedPair));
    EXPECT_EQ(world_.Frames(1), 1);
    EXPECT_FALSE(InTable(arguments));
    EXPECT_FALSE(InTable(elements));
    EXPECT_FALSE(InTable(droppedPair)) << "accessor pairs are collectable";
    EXPECT_TRUE(InTable(keptPair));
    EXPECT_TRUE(InTable(getter));
    EXPECT_TRUE(InTable(data)) << "held only through the accessor's function";
    // Reads through the kept object as well, so the test does not rest on its address alone still
    // being listed.
    EXPECT_EQ(data->variables->FindName(JS_InternalName(JS_Internal::Class))->value.GetString(), std::string("Object"));
}

}  // namespace

namespace {

void TextMethod(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { ZZSetString(&result, "obj!"); }
void NumberMethod(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { result = Real(2.5); }
void NotText(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { result = Real(3); }

// Collects what AppendText writes. The call gets the addresses of cursor, buffer and capacity, so
// it can move the text to a larger block; both pointers are therefore read again afterwards.
// "obj!" leaves the cursor 4 past the buffer, and a value that appends nothing gives an empty
// string.
std::string TextOf(const RValue& v) {
    int capacity = 16;
    char* buffer = static_cast<char*>(MEM_ALLOC(capacity));
    char* cursor = buffer;
    *cursor = '\0';
    RValue::AppendText(&cursor, &buffer, &capacity, &v);
    std::string text(buffer, static_cast<size_t>(cursor - buffer));
    MEM_FREE(buffer);
    return text;
}

}  // namespace

TEST_F(JsStartup, TheLayersStartInstallsObjectConversionsAndTextAndARestartWithoutItTakesThemAway) {
    // On, off, on: the middle pass shows that the conversions are gone after a restart without the
    // layer, the last that they can be installed again.
    for (const uint32_t flags : {0x8000u, 0u, 0x8000u}) {
        SCOPED_TRACE(flags);
        ASSERT_TRUE(world_.Start(Game(flags))) << miniworld::g_Log;
        EXPECT_EQ(VM_ObjectLayer, flags != 0);
        ZZObjectBase* o = JS_NewPlainObject();
        o->AddObject("toString", JS_CreateCppFunction(TextMethod, 0, false), PROP_ATTRIBUTES);
        // The two methods give different results, 2.5 here and "obj!" from toString, so each check
        // below also shows which of them was used.
        o->AddObject("valueOf", JS_CreateCppFunction(NumberMethod, 0, false), PROP_ATTRIBUTES);
        const RValue v = Obj(o);
        // The engine's text of a value (string(), the debug console ...):
        // a callable toString's string.
        EXPECT_EQ(TextOf(v), flags != 0 ? "obj!" : "");
        // The argument getters' number of an object goes through valueOf.
        RValue number;
        const int code = JS_ToNumber(&number, &v);
        EXPECT_EQ(code, flags != 0 ? JS_CONVERT_OK : JS_CONVERT_FAILED);
        // number is checked only where the conversion succeeded; with the layer off the return
        // code is the whole result.
        if (flags != 0) EXPECT_EQ(number.val, 2.5);
        if (flags != 0) {
            // A toString that gives no string appends nothing.
            ZZObjectBase* p = JS_NewPlainObject();
            p->AddObject("toString", JS_CreateCppFunction(NotText, 0, false), PROP_ATTRIBUTES);
            // The method returns the number 3, and the expected text is empty, not "3": a result
            // that is no string is not converted.
            EXPECT_EQ(TextOf(Obj(p)), "");
        }
        world_.Stop();
    }
}

namespace {

ZZLinkReference g_apiFunction{"instance_create", -1}, g_apiConstant{"c_red", -1};
ZZLinkReference* g_apiVariables[] = {&g_apiFunction, &g_apiConstant, nullptr};

}  // namespace

TEST_F(JsStartup, CompiledCodeFindsBuiltinsConstantsAndGlobalVariablesOnTheEngineApiObject) {
    // Replaces the list set in SetUp. It has to happen before Start, as the body reads the ids of
    // these two references while the world is starting.
    miniworld::g_Link.variableRefs = g_apiVariables;
    RValue function, constant;
    miniworld::g_Code[0] = [&](CInstance*, CInstance*) {
        Variable_GetScoped(g_apiFunction.id, ARRAY_INDEX_NONE, &function);
        Variable_GetScoped(g_apiConstant.id, ARRAY_INDEX_NONE, &constant);
    };
    ASSERT_TRUE(world_.Start(Game(0x8000))) << miniworld::g_Log;
    ASSERT_EQ(function.Kind(), KIND_OBJECT);
    EXPECT_TRUE(JS_Object_IsCallable(function.pObj));
    EXPECT_EQ(constant.Kind(), KIND_REAL);
    EXPECT_EQ(constant.val, 255.0);
    // A global built-in variable is an accessor on ql, read through its getter
    // (compiled code names it by its built-in id, which the scoped access
    // does not look up by name).

    // An engine built-in called with ql as this gets no instance: nothing moves.
    RValue motion = Read(g_pGlobal, "ql");
    ASSERT_EQ(motion.Kind(), KIND_OBJECT);
    ZZObjectBase* ql = motion.pObj;
    EXPECT_EQ(KindRead(ql, "fps"), static_cast<uint32_t>(KIND_REAL));
    RValue set = Read(ql, "motion_set");
    ASSERT_EQ(set.Kind(), KIND_OBJECT);
    RValue args[2] = {Real(90), Real(4)};
    RValue out;
    // The call itself reports success even though it has no instance to act on, so the unset
    // "speed" below is what shows that nothing was changed.
    EXPECT_EQ(JS_Call(ql, &out, set.pObj, 2, args), JS_CALL_OK);
    EXPECT_EQ(KindRead(ql, "speed"), static_cast<uint32_t>(KIND_UNSET)) << "ql is no instance";
    out.Free();
}
