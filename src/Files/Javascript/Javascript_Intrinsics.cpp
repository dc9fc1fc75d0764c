/*
 * Registers the functions that compiled script code calls by index, and implements the simplest of
 * them. JS_RegisterIntrinsics walks the JS_Intrinsics table in order, marks each native in the
 * layer's registry and appends it to the built-in function table. The natives below hold no state
 * between calls: they read their arguments and write an object, a text or undefined into result,
 * or raise an error.
 */
#include "Files/Javascript/Javascript_Intrinsics.h"

#include <string>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Global.h"
#include "Files/Javascript/Javascript_Iterator.h"
#include "Files/Javascript/Javascript_Object.h"

namespace {

// The old value is freed before the pointer goes in, since overwriting it directly would lose a
// counted string or array. A null object still gives KIND_OBJECT.
void SetObject(RValue& result, ZZObjectBase* object) {
    result.Free();
    result.pObj = object;
    result.kind = KIND_OBJECT;
}

// Null when the argument is absent or not an object, so callers need no count check of their own.
ZZObjectBase* ObjectArgument(int32_t argc, RValue* args, int32_t n) {
    return argc > n && args[n].Kind() == KIND_OBJECT ? args[n].pObj : nullptr;
}

// An intrinsic of a part of the layer built later: it names itself once and
// leaves the result undefined.
template <int32_t N>
void NotBuiltYet(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    // N must be the index of the row that uses this instance, because the name is read from there:
    // row 15 is "@@NewArray@@". The text is built once for each N.
    static const std::string text = std::string(JS_Intrinsics[N].name) + " is not built yet: it does nothing";
    JS_NoteSeam(text.c_str());
    result.Free();
}

}  // namespace

// Calls by index rely on this order. A row inserted in the middle shifts those after it and makes
// NotBuiltYet<15> report the wrong name.
const JS_IntrinsicRecord JS_Intrinsics[JS_INTRINSIC_COUNT] = {
    {"$ERROR", 1, F_JS_Error},
    {"ERROR", 1, F_JS_Error},
    {"testFailed", 1, F_JS_Error},
    {"@@typeof@@", 1, F_JS_TypeOf},
    {"@@new@@", 1, F_JS_New},
    {"@@delete@@", 1, F_JS_Delete},
    {"@@try_hook@@", 2, F_JS_TryHook},
    {"@@try_unhook@@", 0, F_JS_TryUnhook},
    {"@@throw@@", 1, F_JS_Throw},
    {"@@finish_catch@@", 0, F_JS_FinishCatch},
    {"@@finish_finally@@", 0, F_JS_FinishFinally},
    {"@@script_ref@@", 0, F_JS_ScriptRef},
    {"@@instanceof@@", 2, F_JS_InstanceOf},
    {"@@This@@", 0, F_JS_This},
    {"@@GlobalScope@@", 0, F_JS_GlobalScope},
    {"@@NewArray@@", 0, NotBuiltYet<15>},
    {"@@NewObject@@", 0, F_JS_NewObject},
    {"@@NewProperty@@", 0, F_JS_NewProperty},
    {"@@ForInIterator@@", 0, F_JS_ForInIterator},
    {"@@ForInIteratorGetNext@@", 0, F_JS_ForInIteratorGetNext},
    {"@@ForInIteratorDelete@@", 0, F_JS_ForInIteratorDelete},
};

void JS_RegisterIntrinsics() {
    for (const JS_IntrinsicRecord& r : JS_Intrinsics) {
        // Layer natives: called with any this object, never read as an instance.
        JS_Registry_Add(JS_FnKey(r.native), JS_ROLE_NATIVE);
        Code_Function_Register(r.name, r.native, r.argCount, 1);
    }
}

void F_JS_Error(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* text = argc > 0 ? ZZGetString(args, 0) : nullptr;
    ZZError("%s", text != nullptr ? text : "");
}

void F_JS_TypeOf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // Stands in for a missing argument, so args[0] is not read when argc is 0.
    const RValue undefined;
    ZZSetString(&result, JS_TypeOfText(argc > 0 ? &args[0] : &undefined));
}

void F_JS_Delete(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { result.Free(); }

void F_JS_This(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    SetObject(result, JS_SelfObject(self));
}

void F_JS_GlobalScope(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetObject(result, Variable_ScopeChain());
}

void F_JS_NewProperty(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // The script side passes the setter first, while JS_NewAccessorPair takes the getter first, so
    // the two swap places here.
    ZZObjectBase* setter = ObjectArgument(argc, args, 0);
    ZZObjectBase* getter = ObjectArgument(argc, args, 1);
    SetObject(result, JS_NewAccessorPair(getter, setter));
}
