#include "Files/Javascript/Javascript_Intrinsics.h"

#include <string>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Iterator.h"
#include "Files/Javascript/Javascript_Object.h"

const JS_IntrinsicRecord JS_Intrinsics[JS_INTRINSIC_COUNT] = {
    {"$ERROR", 1},
    {"ERROR", 1},
    {"testFailed", 1},
    {"@@typeof@@", 1},
    {"@@new@@", 1},
    {"@@delete@@", 1},
    {"@@try_hook@@", 2},
    {"@@try_unhook@@", 0},
    {"@@throw@@", 1},
    {"@@finish_catch@@", 0},
    {"@@finish_finally@@", 0},
    {"@@script_ref@@", 0},
    {"@@instanceof@@", 2},
    {"@@This@@", 0},
    {"@@GlobalScope@@", 0},
    {"@@NewArray@@", 0},
    {"@@NewObject@@", 0},
    {"@@NewProperty@@", 0},
    {"@@ForInIterator@@", 0},
    {"@@ForInIteratorGetNext@@", 0},
    {"@@ForInIteratorDelete@@", 0},
};

namespace {

void SetObject(RValue& result, ZZObjectBase* object) {
    result.Free();
    result.pObj = object;
    result.kind = KIND_OBJECT;
}

ZZObjectBase* ObjectArgument(int32_t argc, RValue* args, int32_t n) {
    return argc > n && args[n].Kind() == KIND_OBJECT ? args[n].pObj : nullptr;
}

// An intrinsic of a part of the layer built later: it names itself once and
// leaves the result undefined.
template <int32_t N>
void NotBuiltYet(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    static const std::string text = std::string(JS_Intrinsics[N].name) + " is not built yet: it does nothing";
    JS_NoteSeam(text.c_str());
    result.Free();
}

const BuiltinProc kNatives[JS_INTRINSIC_COUNT] = {
    F_JS_Error,        F_JS_Error,         F_JS_Error,     F_JS_TypeOf,
    NotBuiltYet<4>,    F_JS_Delete,        NotBuiltYet<6>, NotBuiltYet<7>,
    NotBuiltYet<8>,    NotBuiltYet<9>,     NotBuiltYet<10>, NotBuiltYet<11>,
    NotBuiltYet<12>,   F_JS_This,          F_JS_GlobalScope, NotBuiltYet<15>,
    NotBuiltYet<16>,   F_JS_NewProperty,   F_JS_ForInIterator, F_JS_ForInIteratorGetNext,
    F_JS_ForInIteratorDelete,
};

}  // namespace

void JS_RegisterIntrinsics() {
    for (int32_t i = 0; i < JS_INTRINSIC_COUNT; ++i) {
        // Layer natives: called with any this object, never read as an instance.
        JS_Registry_Add(JS_FnKey(kNatives[i]), JS_ROLE_NATIVE);
        Code_Function_Register(JS_Intrinsics[i].name, kNatives[i], JS_Intrinsics[i].argCount, 1);
    }
}

void F_JS_Error(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* text = argc > 0 ? ZZGetString(args, 0) : nullptr;
    ZZError("%s", text != nullptr ? text : "");
}

void F_JS_TypeOf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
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
    ZZObjectBase* setter = ObjectArgument(argc, args, 0);
    ZZObjectBase* getter = ObjectArgument(argc, args, 1);
    SetObject(result, JS_NewAccessorPair(getter, setter));
}
