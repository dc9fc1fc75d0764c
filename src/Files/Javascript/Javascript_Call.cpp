/*
 * Runs the function objects of the script layer and holds the type tests and conversions that go
 * with them. A call looks up the entry stored in the function object, script first and native
 * second, and hands it to RunScript or CallNative; accessors take the same path and add a third,
 * built-in form. Calls, getters and setters share one nesting count, so recursion through a
 * property counts like direct recursion. Failure travels as the pending exception: JS_Call turns
 * it into a status, while getters and setters return nothing and leave it pending.
 */
#include "Files/Javascript/Javascript_Call.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Code/VM_Load.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_NumberLibrary.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Files/Javascript/Javascript_String.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

// Levels now open, shared by JS_Call, JS_CallGetter and JS_CallSetter. Only CallLevel changes it,
// and each increment is undone by the same object's destructor.
int32_t g_depth = 0;

// One level of call nesting, refused past the limit.
class CallLevel {
  public:
    // A refused level leaves the count alone and raises the RangeError, so the caller must test
    // entered() and leave before running anything.
    CallLevel() : entered_(g_depth < JS_CALL_DEPTH_LIMIT) {
        if (entered_) {
            ++g_depth;
        } else {
            JS_ThrowRangeError("NoMessage");
        }
    }
    ~CallLevel() {
        // A refused level never raised the count; lowering it here regardless would let later
        // calls nest deeper than the limit.
        if (entered_) --g_depth;
    }
    CallLevel(const CallLevel&) = delete;
    CallLevel& operator=(const CallLevel&) = delete;
    bool entered() const { return entered_; }

  private:
    bool entered_;
};

// The status comes from the pending exception alone, not from the callee's result, so an exception
// already pending before the call is reported too.
int CallResult() { return JS_Unwinding() ? JS_CALL_EXCEPTION : JS_CALL_OK; }

// Runs the script of function (its "[[Call_Script]]") with thisObject as self
// and other: byte code in the interpreter, on a fresh locals object whose
// outer scope is the function's "[[Scope]]" and with the call's Arguments
// object; a compiled script through its entry.
void RunScript(const void* stored, ZZObjectBase* function, ZZObjectBase* thisObject, RValue* out, int32_t argc,
               RValue* args) {
    const auto* script = static_cast<const CScript*>(stored);
    // Must come before the vector below is sized: a count of -1 cast to size_t would ask for an
    // enormous block. Null args also count as an empty call.
    if (argc < 0 || args == nullptr) argc = 0;
    CInstance* self = JS_AsSelf(thisObject);
    CCode* code = script->GetCode();
    if (code == nullptr || code->byteCode == nullptr) {
        // Compiled: the entry runs as Code_Execute would run it.
        if (script->m_pEntry == nullptr || script->m_pEntry->function == nullptr) return;
        // The argument globals are swapped for the length of the entry and put back after it, so a
        // script that calls another still sees its own arguments when the inner one returns.
        RValue* savedArgs = VM_Arguments;
        const int32_t savedCount = VM_ArgumentCount;
        VM_Arguments = args;
        VM_ArgumentCount = argc;
        std::vector<RValue*> pointers(static_cast<size_t>(argc));
        // The entry takes pointers, not values. They point into args itself, so a callee that
        // writes to a parameter changes the caller's array.
        for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
        script->m_pEntry->function(self, self, *out, argc, pointers.data());
        VM_Arguments = savedArgs;
        VM_ArgumentCount = savedCount;
        return;
    }
    const VMVariableCounts& counts = VM_VariableCounts();
    // The locals object is sized from VM_VariableCounts when its read field is set, otherwise from
    // the code's own localCount.
    ZZObjectBase* locals = ZZNewScopeObject(counts.read ? counts.locals : code->localCount);
    VariableListNode* scope = JS_FindInternal(function, JS_Internal::Scope);
    // This link is what makes the function a closure: names of the enclosing scope are reached
    // through it. A missing or non-object "[[Scope]]" leaves outerScope as the new scope object
    // had it.
    if (scope != nullptr && scope->value.Kind() == KIND_OBJECT) locals->outerScope = scope->value.pObj;
    RValue arguments;
    JS_CreateArgumentsObject(&arguments, function, argc, args, false);
    const ProfilerSite profiled(PROFILE_CODE, code->index);
    VM_Execute(code, self, self, out, locals, argc, args, 0, arguments.pObj);
}

// Calls a native stored as "[[Call_Cpp]]" with the roles it was stored in.
void CallNative(const void* native, uint32_t roles, ZZObjectBase* self, RValue* out, int32_t argc, RValue* args) {
    RValue none;  // natives may look at argument 0 of an empty call
    if (args == nullptr) {
        args = &none;
        argc = 0;
    }
    const auto fn = reinterpret_cast<BuiltinProc>(const_cast<void*>(native));
    // The role decides the calling convention: an engine built-in gets its instance from
    // JS_EngineSelf and a released result, any other native gets JS_AsSelf and out just as the
    // caller passed it.
    if ((roles & JS_ROLE_ENGINE_BUILTIN) != 0) {
        CInstance* instance = JS_EngineSelf(self);
        out->Free();  // as the call bridge hands its result to a built-in
        fn(*out, instance, instance, argc, args);
    } else {
        fn(*out, JS_AsSelf(self), JS_AsSelf(self), argc, args);
    }
}

// The function object held by one half of an accessor pair; null when unset.
ZZObjectBase* Half(const RValue* accessor, int32_t slot) {
    // The accessor's pObj is the pair object, and each half sits in a slot tagged KIND_ACCESSOR
    // rather than KIND_OBJECT. A short pair or another kind in the slot means that half was never
    // set.
    const ZZObjectBase* pair = accessor->pObj;
    if (pair->slotCount <= slot || pair->slots[slot].Kind() != KIND_ACCESSOR) return nullptr;
    return pair->slots[slot].pObj;
}

// A wrapper of a primitive: a plain object of that class holding it.
void Wrap(RValue* out, const char* className, const RValue& primitive) {
    // The primitive's kind picks the constructor, with every kind other than bool and string going
    // to Number. Callers therefore pass only kinds for which WrapperClass gives a name.
    if (primitive.Kind() == KIND_BOOL) {
        RValue held(primitive);  // out may be the primitive itself
        JS_Boolean_Construct(*out, nullptr, nullptr, 1, &held);
        return;
    }
    if (primitive.Kind() == KIND_STRING) {
        RValue held(primitive);  // out may be the primitive itself
        JS_String_Construct(*out, nullptr, nullptr, 1, &held);
        held.Free();
        return;
    }
    (void)className;
    RValue held(primitive);  // out may be the primitive itself
    JS_Number_Construct(*out, nullptr, nullptr, 1, &held);
}

// Doubles as the test for a wrappable primitive: null means the value is an object, undefined,
// null or an unknown kind.
const char* WrapperClass(uint32_t kind) {
    switch (kind) {
        case KIND_REAL:
        case KIND_INT32:
        case KIND_INT64:
            return "Number";
        case KIND_BOOL:
            return "Boolean";
        case KIND_STRING:
            return "String";
        default:
            return nullptr;
    }
}

}  // namespace

// ------------------------------------------------------------------ calls

int JS_Call(ZZObjectBase* thisObject, RValue* out, ZZObjectBase* function, int32_t argc, RValue* args) {
    // A null function is no error here: out stays untouched and the status is OK unless an
    // exception is already pending. An object with neither entry falls through below with the same
    // outcome.
    if (function == nullptr) return CallResult();
    // Kept as a named local so the level stays open until the callee has returned; a temporary
    // would close it at the end of its own statement.
    const CallLevel level;
    if (!level.entered()) return JS_CALL_EXCEPTION;
    uint32_t roles = 0;
    if (const void* script = JS_StoredPointer(function, JS_Internal::CallScript, JS_ROLE_SCRIPT)) {
        RunScript(script, function, thisObject, out, argc, args);
    } else if (const void* native =
                   JS_StoredPointer(function, JS_Internal::CallCpp, JS_ROLE_NATIVE | JS_ROLE_ENGINE_BUILTIN, &roles)) {
        CallNative(native, roles, thisObject, out, argc, args);
    }
    return CallResult();
}

int JS_CallFunctionValue(ZZObjectBase* thisObject, RValue* out, const RValue* function, int32_t argc, RValue* args) {
    // A value of another kind gets its own status with no exception raised and out untouched,
    // leaving the caller to choose the error.
    if (function->Kind() != KIND_OBJECT) return JS_CALL_NOT_OBJECT;
    return JS_Call(thisObject, out, function->pObj, argc, args);
}

// A value that is not an accessor leaves out as it was. Past that test, out is undefined when the
// getter half is missing or the nesting limit refuses the call.
void JS_CallGetter(ZZObjectBase* thisObject, RValue* out, const RValue* accessor) {
    if (accessor == nullptr || !JS_IsAccessorDescriptor(*accessor)) return;
    ZZObjectBase* getter = Half(accessor, JS_SLOT_GETTER);
    out->Free();  // undefined unless the getter answers
    if (getter == nullptr) return;
    const CallLevel level;
    if (!level.entered()) return;
    uint32_t roles = 0;
    if (const void* script = JS_StoredPointer(getter, JS_Internal::CallScript, JS_ROLE_SCRIPT)) {
        RunScript(script, getter, thisObject, out, 0, nullptr);
    } else if (const void* native =
                   JS_StoredPointer(getter, JS_Internal::CallCpp, JS_ROLE_NATIVE | JS_ROLE_ENGINE_BUILTIN, &roles)) {
        CallNative(native, roles, thisObject, out, 0, nullptr);
    } else if (const void* read = JS_StoredPointer(getter, JS_Internal::CallCppBuiltin, JS_ROLE_GETTER)) {
        reinterpret_cast<BuiltinGetter>(const_cast<void*>(read))(JS_EngineSelf(thisObject), 0, out);
    }
}

void JS_CallSetter(ZZObjectBase* thisObject, const RValue* value, RValue* accessor) {
    if (accessor == nullptr || !JS_IsAccessorDescriptor(*accessor)) return;
    ZZObjectBase* setter = Half(accessor, JS_SLOT_SETTER);
    if (setter == nullptr) {
        // With no setter half nothing is called and nothing is thrown; the caller's accessor value
        // itself becomes undefined, so it can't be used as a descriptor afterwards.
        accessor->kind = KIND_UNDEFINED;
        return;
    }
    const CallLevel level;
    if (!level.entered()) return;
    uint32_t roles = 0;
    // The setter works on a copy, so one that assigns to its parameter does not change the
    // caller's value. Whatever a script or native setter returns goes to scratch and is dropped.
    RValue argument(*value);
    if (const void* script = JS_StoredPointer(setter, JS_Internal::CallScript, JS_ROLE_SCRIPT)) {
        RValue scratch;
        RunScript(script, setter, thisObject, &scratch, 1, &argument);
        scratch.Free();
    } else if (const void* native =
                   JS_StoredPointer(setter, JS_Internal::CallCpp, JS_ROLE_NATIVE | JS_ROLE_ENGINE_BUILTIN, &roles)) {
        RValue scratch;
        CallNative(native, roles, thisObject, &scratch, 1, &argument);
        scratch.Free();
    } else if (const void* write = JS_StoredPointer(setter, JS_Internal::CallCppBuiltin, JS_ROLE_SETTER)) {
        reinterpret_cast<BuiltinSetter>(const_cast<void*>(write))(JS_EngineSelf(thisObject), 0, &argument);
    }
    argument.Free();
}

// "length" tells the arguments passed, while the element object is as long as the larger of that
// and the callee's declared parameters. A function declaring 3 and called with 1 gets length 1 and
// three elements, the last two undefined.
void JS_CreateArgumentsObject(RValue* out, ZZObjectBase* callee, int32_t argc, RValue* args, bool leaveOutCallee) {
    if (argc < 0 || args == nullptr) argc = 0;
    JS_NewObject(*out, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* a = out->pObj;
    a->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    JS_StorePointer(a, JS_Internal::GetOwnProperty, JS_FnKey(&JS_Arguments_GetOwnProperty), JS_ROLE_GET_OWN_PROPERTY);
    a->AddString(JS_InternalName(JS_Internal::Class), "Arguments", 0);
    a->AddInt("length", argc, PROP_HIDDEN);

    double declared = 0.0;
    if (callee != nullptr) {
        RValue length;
        JS_GetProperty(callee, &length, "length");
        // JS_NumberOf may turn a bool down, so a "length" of true is read here as 1. With no
        // usable number declared stays 0 and argc decides.
        if (!JS_NumberOf(length, &declared) && length.Kind() == KIND_BOOL) declared = length.val;
        length.Free();
    }
    int64_t count = argc;
    if (declared > argc) {
        // The comparison is made in double before the cast, since casting a huge or infinite
        // length to int64_t is undefined. Limit plus one is enough to trip the check below.
        count = declared > JS_ELEMENT_LIMIT ? JS_ELEMENT_LIMIT + int64_t{1} : static_cast<int64_t>(declared);
    }
    if (count > JS_ELEMENT_LIMIT) {
        JS_ThrowRangeError("NoMessage");
        // The object is still completed with just the passed arguments, so callers get a
        // well-formed value while the RangeError is pending.
        count = argc;
    }
    ZZObjectBase* elements = JS_NewElementObject(static_cast<int32_t>(count), KIND_UNDEFINED);
    for (int32_t i = argc - 1; i >= 0; --i) {
        elements->slots[i] = args[i];
        elements->slots[i].flags = PROP_ATTRIBUTES;
    }
    // The reserved slots must exist before the element slot is indexed.
    JS_EnsureReservedSlots(a);
    a->slots[JS_SLOT_ELEMENTS].Free();
    a->slots[JS_SLOT_ELEMENTS].pObj = elements;
    a->slots[JS_SLOT_ELEMENTS].kind = KIND_OBJECT;

    if (!leaveOutCallee && callee != nullptr) {
        RValue c = JS_ObjectValue(callee);
        c.flags = PROP_HIDDEN;
        JS_DefineOwnProperty(a, "callee", &c, false);
    }
}

// ------------------------------------------------------------------ tests

bool JS_Object_IsCallable(const ZZObjectBase* object) {
    // An object holding only a built-in accessor entry does not count as callable, though
    // JS_CallGetter and JS_CallSetter can run it.
    return object != nullptr &&
           (JS_StoredPointer(object, JS_Internal::CallScript, JS_ROLE_SCRIPT) != nullptr ||
            JS_StoredPointer(object, JS_Internal::CallCpp, JS_ROLE_NATIVE | JS_ROLE_ENGINE_BUILTIN) != nullptr);
}

bool JS_IsCallable(const RValue* value) {
    switch (value->Kind()) {
        case KIND_OBJECT:
            return JS_Object_IsCallable(value->pObj);
        case KIND_REAL:
        case KIND_STRING:
        case KIND_UNDEFINED:
        case KIND_UNSET:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_NULL:
        case KIND_BOOL:
            return false;
        default:
            // Reached only by kinds not listed above, such as an accessor; ordinary values that
            // can't be called answer false quietly.
            ZZError("unhandled type for JS_IsCallable");
            return false;
    }
}

const char* JS_TypeOfText(const RValue* value) {
    switch (value->Kind()) {
        case KIND_REAL:
        case KIND_INT32:
        case KIND_INT64:
            return "number";
        case KIND_STRING:
            return "string";
        case KIND_UNDEFINED:
        case KIND_UNSET:
            return "undefined";
        case KIND_OBJECT:
            return JS_Object_IsCallable(value->pObj) ? "function" : "object";
        case KIND_NULL:
            return "object";
        case KIND_BOOL:
            return "boolean";
        default:
            return "[[unknown]]";
    }
}

// Truth follows the kind, not the converted number: the string "0" is true because only an empty
// text is false, and any object is true, even a wrapper holding false.
bool JS_ToBoolean(const RValue* value) {
    switch (value->Kind()) {
        case KIND_REAL:
            return value->val != 0.0 && !std::isnan(value->val);
        case KIND_INT32:
            return value->v32 != 0;
        case KIND_INT64:
            return value->v64 != 0;
        case KIND_STRING: {
            const char* text = value->GetString();
            return text != nullptr && *text != '\0';
        }
        case KIND_UNDEFINED:
        case KIND_NULL:
            return false;
        case KIND_OBJECT:
            return true;
        case KIND_BOOL:
            return value->val != 0.0;
        default:
            ZZError("unhandled type (%d) for JS_ToBoolean", static_cast<int>(value->Kind()));
            return false;
    }
}

// ------------------------------------------------------------ conversions

int F_JS_ToObject(RValue* out, const RValue* value) {
    const uint32_t kind = value->Kind();
    if (const char* className = WrapperClass(kind)) {
        Wrap(out, className, *value);
        return JS_CONVERT_OK;
    }
    if (kind == KIND_OBJECT) {
        // The copy is taken before the release because out and value may be the same; releasing
        // first would lose the object.
        const RValue copy(*value);
        out->Free();
        *out = copy;
        return JS_CONVERT_OK;
    }
    if (kind != KIND_UNDEFINED && kind != KIND_NULL) {
        ZZError("unhandled type (%d) for F_JS_ToObject", static_cast<int>(value->kind));
    }
    // Undefined and null fail without an exception and leave out untouched, so raising the error
    // is up to the caller.
    return JS_CONVERT_FAILED;
}

int JS_ToObjectForConstructor(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    RValue undefined;
    // A call without arguments is treated as one undefined argument and so ends in
    // JS_CONVERT_FAILED.
    const RValue& value = argc > 0 && args != nullptr ? args[0] : undefined;
    switch (value.kind) {  // the whole kind word
        case KIND_REAL:
        case KIND_INT32:
        case KIND_BOOL:
        case KIND_STRING:
            Wrap(&result, WrapperClass(value.kind), value);
            return JS_CONVERT_OK;
        case KIND_OBJECT: {
            const RValue copy(value);
            result.Free();
            result = copy;
            return JS_CONVERT_OK;
        }
        case KIND_UNDEFINED:
        case KIND_NULL:
            return JS_CONVERT_FAILED;
        default:
            ZZError("Calling ToObject on an unhandled type %d", static_cast<int>(value.kind));
            return JS_CONVERT_OK;
    }
}

// Stricter than F_JS_ToObject: only an object succeeds. Numbers and strings are reported on the
// debug console and refused rather than wrapped.
int JS_ToObjectOrReport(RValue* out, const RValue* value) {
    switch (value->Kind()) {
        case KIND_REAL:
        case KIND_INT32:
        case KIND_INT64:
            g_pDebugConsole->Output("should be converting this to a Boolean or Number but they don't exist yet\n");
            return JS_CONVERT_FAILED;
        case KIND_STRING:
            g_pDebugConsole->Output("should be converting this to a String but they don't exist yet\n");
            return JS_CONVERT_FAILED;
        case KIND_OBJECT: {
            const RValue copy(*value);
            out->Free();
            *out = copy;
            return JS_CONVERT_OK;
        }
        case KIND_UNDEFINED:
        case KIND_NULL:
            return JS_CONVERT_FAILED;
        default:
            ZZError("unhandled type for F_JS_ToObject");
            return JS_CONVERT_FAILED;
    }
}

bool JS_StrictEquals(const RValue& x, const RValue& y) {
    double a = 0.0, b = 0.0;
    const bool xNumber = JS_NumberOf(x, &a), yNumber = JS_NumberOf(y, &b);
    // Numbers compare by value across their kinds, so int32 1 equals real 1.0, and NaN differs
    // from itself. A number against a non-number is unequal without looking further.
    if (xNumber || yNumber) return xNumber && yNumber && a == b;
    if (x.Kind() != y.Kind()) return false;
    switch (x.Kind()) {
        case KIND_UNDEFINED:
        case KIND_NULL:
            return true;
        case KIND_BOOL:
            return x.val == y.val;
        case KIND_STRING: {
            const char* s = x.GetString();
            const char* t = y.GetString();
            // A null text counts as empty, so it equals "". The comparison is by bytes.
            return std::strcmp(s != nullptr ? s : "", t != nullptr ? t : "") == 0;
        }
        case KIND_OBJECT:
            // Objects are equal only by identity; two arrays with the same elements differ.
            return x.pObj == y.pObj;
        default:
            return false;
    }
}

// The return value tells whether the request was taken over, not whether the call succeeded; an
// exception from the callee stays pending behind a true. On false nothing ran and result is
// untouched.
bool JS_ScriptExecute_CallObject(RValue& result, CInstance* self, int32_t argc, RValue* args) {
    if (!ScriptObjectLayerOn || argc < 1 || args == nullptr || args[0].Kind() != KIND_OBJECT ||
        !JS_Object_IsCallable(args[0].pObj))
        return false;
    // The first argument is the function and the rest are its own: (f, 1, 2) calls f with two
    // arguments. For (f) alone the count is 0 and args + 1 is not read.
    JS_CallFunctionValue(JS_SelfObject(self), &result, &args[0], argc - 1, args + 1);
    return true;
}
