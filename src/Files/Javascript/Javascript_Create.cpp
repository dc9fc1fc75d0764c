/*
 * Builds objects for the script layer: plain objects, functions, accessor pairs, errors, Boolean
 * wrappers and descriptor objects. Functions and ordinary objects start from NewFunctionShell or
 * JS_NewObject and then get named internal entries that decide how they are called and
 * constructed. Pointers to native code are stored together with a role, and code that reads one
 * back names the role it expects. A script function keeps the locals of the call that made it as
 * its scope, and its companion object becomes the prototype of what it constructs.
 */
#include "Files/Javascript/Javascript_Create.h"

#include <utility>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Platform/MemoryManager.h"

namespace {

// The entries every function object starts with: "[[Prototype]]",
// "[[Class]]" and "[[Extensible]]".
ZZObjectBase* NewFunctionShell() {
    RValue value;
    ZZObjectBase* f = ZZNewObjectValue(&value);
    f->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.functionPrototype, 0);
    f->AddString(JS_InternalName(JS_Internal::Class), "Function", 0);
    f->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    return f;
}

// The routine goes under the entry for built-in variable accessors, not the one for ordinary
// natives, and role tells a getter from a setter.
ZZObjectBase* NativeFunction(const void* routine, uint32_t role, int32_t length) {
    ZZObjectBase* f = NewFunctionShell();
    JS_StorePointer(f, JS_Internal::CallCppBuiltin, routine, role);
    JS_StorePointer(f, JS_Internal::HasInstance, JS_FnKey(&JS_HasInstance), JS_ROLE_HAS_INSTANCE);
    JS_StorePointer(f, JS_Internal::Construct, JS_FnKey(&JS_NewObject), JS_ROLE_CONSTRUCT);
    f->AddInt("length", length, 0);
    return f;
}

// Without withConstruct the object has a call entry but no construct entry; table functions and
// the halves of JS_CreateNativeAccessor are made that way.
ZZObjectBase* CallableFunction(BuiltinProc native, uint32_t role, int32_t length, bool withConstruct) {
    ZZObjectBase* f = NewFunctionShell();
    JS_StorePointer(f, JS_Internal::CallCpp, JS_FnKey(native), role);
    JS_StorePointer(f, JS_Internal::HasInstance, JS_FnKey(&JS_HasInstance), JS_ROLE_HAS_INSTANCE);
    if (withConstruct) JS_StorePointer(f, JS_Internal::Construct, JS_FnKey(&JS_NewObject), JS_ROLE_CONSTRUCT);
    f->AddInt("length", length, 0);
    return f;
}

// A null function leaves the slot unset, which marks a missing half. A filled half has
// KIND_ACCESSOR, not KIND_OBJECT, and JS_FromPropertyDescriptor tests for exactly that kind.
void SetHalf(ZZObjectBase* pair, int32_t slot, ZZObjectBase* function) {
    if (function == nullptr) return;
    pair->slots[slot].pObj = function;
    pair->slots[slot].flags = 0;
    pair->slots[slot].kind = KIND_ACCESSOR;
}

}  // namespace

// Has the signature of a native so that it can serve as a construct entry itself. result is
// released first, so a caller must already have taken what it needs from any argument that may
// share it.
void JS_NewObject(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    result.Free();
    ZZObjectBase* o = ZZNewObjectValue(&result);
    o->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.objectPrototype, 0);
    o->AddString(JS_InternalName(JS_Internal::Class), "Object", 0);
    o->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    JS_StorePointer(o, JS_Internal::GetOwnProperty, JS_FnKey(&JS_DefaultGetOwnProperty), JS_ROLE_GET_OWN_PROPERTY);
    JS_StorePointer(o, JS_Internal::Delete, JS_FnKey(&JS_DefaultDelete), JS_ROLE_DELETE);
    JS_StorePointer(o, JS_Internal::DefineOwnProperty, JS_FnKey(&JS_DefaultDefineOwnProperty),
                    JS_ROLE_DEFINE_OWN_PROPERTY);
}

ZZObjectBase* JS_NewPlainObject() {
    RValue v;
    JS_NewObject(v, nullptr, nullptr, 0, nullptr);
    return v.pObj;
}

ZZObjectBase* JS_CreateNativeFunction(BuiltinGetter routine, int32_t length, JS_AccessorHalf half) {
    return NativeFunction(JS_FnKey(routine), half == JS_AccessorHalf::Getter ? JS_ROLE_GETTER : JS_ROLE_SETTER, length);
}

// Starts with an empty pair, so a null getter or setter simply leaves its half unset. The
// functions get length 0 and 1, the arguments a getter and a setter take.
ZZObjectBase* JS_CreateBuiltinAccessor(BuiltinGetter getter, BuiltinSetter setter) {
    ZZObjectBase* pair = JS_NewAccessorPair(nullptr, nullptr);
    if (getter != nullptr) SetHalf(pair, JS_SLOT_GETTER, JS_CreateNativeFunction(getter, 0, JS_AccessorHalf::Getter));
    if (setter != nullptr) SetHalf(pair, JS_SLOT_SETTER, JS_CreateNativeFunction(setter, 1, JS_AccessorHalf::Setter));
    return pair;
}

ZZObjectBase* JS_CreateCppFunction(BuiltinProc native, int32_t length, bool withConstruct) {
    return CallableFunction(native, JS_ROLE_NATIVE, length, withConstruct);
}

// Both natives must be given: neither is tested for null, and each gets its own function object.
ZZObjectBase* JS_CreateNativeAccessor(BuiltinProc getter, BuiltinProc setter) {
    return JS_NewAccessorPair(JS_CreateCppFunction(getter, 0, false), JS_CreateCppFunction(setter, 0, false));
}

ZZObjectBase* JS_CreateBuiltinFunction(int32_t index) {
    if (index < 0 || index >= g_BuiltinFunctionCount) return nullptr;
    const BuiltinFunction& record = g_BuiltinFunctions[index];
    // The layer's intrinsics are records of the table too; they take any this.
    const bool layerNative = (JS_Registry_Roles(JS_FnKey(record.function)) & JS_ROLE_NATIVE) != 0;
    // The role settles what the native sees as this: an engine built-in gets it only when it is a
    // game instance, a layer native gets it regardless.
    return CallableFunction(record.function, layerNative ? JS_ROLE_NATIVE : JS_ROLE_ENGINE_BUILTIN, record.argCount,
                            false);
}

ZZObjectBase* JS_NewAccessorPair(ZZObjectBase* getter, ZZObjectBase* setter) {
    ZZObjectBase* pair = AllocObject(2, KIND_UNSET);
    pair->subKind = OBJECT_SUBKIND_ACCESSOR;
    SetHalf(pair, JS_SLOT_GETTER, getter);
    SetHalf(pair, JS_SLOT_SETTER, setter);
    return pair;
}

ZZObjectBase* JS_NewElementObject(int32_t count, uint32_t kind) {
    ZZObjectBase* elements = AllocObject(count, kind);
    // A pooled object may bring a larger slot array: what lies past the
    // count is unset room.
    for (int32_t i = elements->slotCount; i < elements->slotCapacity; ++i) {
        elements->slots[i].Free();
        elements->slots[i].kind = KIND_UNSET;
    }
    return elements;
}

// ------------------------------------------------- errors and script functions

void JS_AddCompanionObject(ZZObjectBase* owner) {
    // Owner and companion refer to each other: the owner's prototype slot holds the companion,
    // whose constructor entry leads back to the owner.
    RValue value;
    ZZObjectBase* companion = ZZNewObjectValue(&value);
    companion->AddObject("constructor", owner, PROP_HIDDEN);
    companion->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.objectPrototype, 0);
    JS_EnsureReservedSlots(owner);
    RValue& slot = owner->slots[JS_SLOT_PROTOTYPE];
    slot.Free();
    slot.pObj = companion;
    slot.flags = PROP_HIDDEN;
    slot.kind = KIND_OBJECT;
}

void JS_Error_ConstructNamed(const char* name, ZZObjectBase* prototype, RValue& result, CInstance*, CInstance*,
                             int32_t argc, RValue* args) {
    // The message first: its conversion may run script code.
    RValue message;
    // An undefined argument counts as no message, so the text ends up empty rather than
    // "undefined".
    if (argc > 0 && args != nullptr && args[0].Kind() != KIND_UNDEFINED) {
        if (JS_ToString(&message, &args[0]) != JS_CONVERT_OK || message.Kind() != KIND_STRING) {
            if (message.Kind() != KIND_UNSET) message.Free();
            message = RValue{};
        }
    }
    JS_NewObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* e = result.pObj;
    e->AddObject(JS_InternalName(JS_Internal::Prototype), prototype, 0);
    e->AddString(JS_InternalName(JS_Internal::Class), "Error", 0);
    e->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    const char* text = message.Kind() == KIND_STRING ? message.GetString() : nullptr;
    e->AddString("message", text != nullptr ? text : "", 0);
    e->AddString("name", name != nullptr ? name : "", 0);
    message.Free();
    JS_AddCompanionObject(e);
}

#define QUILL_ERROR_CONSTRUCTOR(Fn, Name, Field)                                                          \
    void Fn(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {             \
        JS_Error_ConstructNamed(Name, g_JSLibrary.Field, result, self, other, argc, args);               \
    }
QUILL_ERROR_CONSTRUCTOR(JS_Error_Construct, "Error", errorPrototype)
QUILL_ERROR_CONSTRUCTOR(JS_EvalError_Construct, "EvalError", evalErrorPrototype)
QUILL_ERROR_CONSTRUCTOR(JS_RangeError_Construct, "RangeError", rangeErrorPrototype)
QUILL_ERROR_CONSTRUCTOR(JS_ReferenceError_Construct, "ReferenceError", referenceErrorPrototype)
QUILL_ERROR_CONSTRUCTOR(JS_SyntaxError_Construct, "SyntaxError", syntaxErrorPrototype)
QUILL_ERROR_CONSTRUCTOR(JS_TypeError_Construct, "TypeError", typeErrorPrototype)
QUILL_ERROR_CONSTRUCTOR(JS_URIError_Construct, "URIError", uriErrorPrototype)
#undef QUILL_ERROR_CONSTRUCTOR

ZZObjectBase* JS_NewScriptFunction(int32_t callableId) {
    // Ids are offset by the script base: base + 3 means script 3. Ids below the base, or from the
    // extension base on, give null, as does an id with no script.
    if (callableId < CALLABLE_SCRIPT_BASE || callableId >= CALLABLE_EXTENSION_BASE) return nullptr;
    CScript* script = Script_Get(callableId - CALLABLE_SCRIPT_BASE);
    if (script == nullptr) return nullptr;
    ZZObjectBase* f = JS_NewPlainObject();
    f->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.functionPrototype, 0);
    f->AddString(JS_InternalName(JS_Internal::Class), "Function", 0);
    f->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    // The native call entry exists but is null, so the script entry stored below is what makes the
    // function callable.
    f->AddPointer(JS_InternalName(JS_Internal::CallCpp), nullptr, 0);
    JS_StorePointer(f, JS_Internal::HasInstance, JS_FnKey(&JS_HasInstance), JS_ROLE_HAS_INSTANCE);
    // The scope: the locals of the running call, which now outlive it.
    VMFrame* frame = VM_CurrentFrame;
    if (frame != nullptr && frame->locals != nullptr) {
        f->AddObject(JS_InternalName(JS_Internal::Scope), frame->locals, 0);
        // Two functions made in the same call raise this twice and share one locals object, so a
        // variable changed through one is seen by the other.
        ++frame->localsBorrowed;
    } else {
        f->AddNull(JS_InternalName(JS_Internal::Scope), 0);
    }
    f->AddNull(JS_InternalName(JS_Internal::FormalParameters), 0);
    CCode* code = script->GetCode();
    if (code != nullptr) {
        JS_StorePointer(f, JS_Internal::Code, code, JS_ROLE_CODE);
    } else {
        f->AddPointer(JS_InternalName(JS_Internal::Code), nullptr, 0);
    }
    JS_StorePointer(f, JS_Internal::CallScript, script, JS_ROLE_SCRIPT);
    f->AddInt("length", code != nullptr ? code->argumentCount : 0, 0);
    JS_StorePointer(f, JS_Internal::Construct, JS_FnKey(&JS_ScriptFunction_Construct), JS_ROLE_CONSTRUCT);
    JS_AddCompanionObject(f);
    return f;
}

void F_JS_ScriptRef(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc < 1 || args == nullptr) return;
    // The id is read before result is released, and a bad id leaves result as it was.
    ZZObjectBase* f = JS_NewScriptFunction(ZZGetInt32(args, 0));
    if (f == nullptr) return;
    result.Free();
    result.pObj = f;
    result.kind = KIND_OBJECT;
}

void JS_ScriptFunction_Construct(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    // self is the function being constructed from, not the new object, which is made here and
    // becomes this of the script.
    ZZObjectBase* function = JS_SelfObject(self);
    RValue made;
    JS_NewObject(made, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* o = made.pObj;
    // The slot is read at each construction, so assigning another prototype affects only objects
    // made afterwards. If it holds no object, the new object gets a null prototype.
    if (function != nullptr && function->slots != nullptr && function->slotCount > JS_SLOT_PROTOTYPE &&
        function->slots[JS_SLOT_PROTOTYPE].Kind() == KIND_OBJECT) {
        o->AddObject(JS_InternalName(JS_Internal::Prototype), function->slots[JS_SLOT_PROTOTYPE].pObj, 0);
    } else {
        o->AddNull(JS_InternalName(JS_Internal::Prototype), 0);
    }
    if (function != nullptr && JS_StoredPointer(function, JS_Internal::CallScript, JS_ROLE_SCRIPT) != nullptr) {
        RValue dropped;
        // The script's own return value is dropped: construction yields o even when the script
        // returns another object.
        JS_Call(o, &dropped, function, argc, args);
        dropped.Free();
    }
    result.Free();
    result = std::move(made);
}

void JS_FromPropertyDescriptor(RValue* result, const RValue* descriptor) {
    // result is released before descriptor is read, so the two must be distinct. An unset or
    // undefined descriptor yields no object.
    result->Free();
    if (descriptor->Kind() == KIND_UNSET || descriptor->Kind() == KIND_UNDEFINED) return;
    JS_NewObject(*result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* d = result->pObj;
    auto define = [d](const char* name, RValue value) {
        value.flags = PROP_ATTRIBUTES;
        JS_DefineOwnProperty(d, name, &value, false);
        value.Free();
    };
    auto boolean = [](bool b) {
        RValue v;
        v.val = b ? 1.0 : 0.0;
        v.kind = KIND_BOOL;
        return v;
    };
    if (JS_IsAccessorDescriptor(*descriptor)) {
        const ZZObjectBase* pair = descriptor->pObj;
        for (int32_t half : {JS_SLOT_GETTER, JS_SLOT_SETTER}) {
            RValue f;
            // A half is kept as KIND_ACCESSOR inside the pair and handed out as an ordinary
            // object; for an unset half the fresh value f is passed on.
            if (pair->slotCount > half && pair->slots[half].Kind() == KIND_ACCESSOR) {
                f.pObj = pair->slots[half].pObj;
                f.kind = KIND_OBJECT;
            }
            define(half == JS_SLOT_GETTER ? "get" : "set", f);
        }
    } else {
        define("value", RValue(*descriptor));
        define("writable", boolean((descriptor->flags & PROP_WRITABLE) != 0));
    }
    // A data descriptor with just the writable flag gives value, writable true, enumerable false
    // and configurable false.
    define("enumerable", boolean((descriptor->flags & PROP_ENUMERABLE) != 0));
    define("configurable", boolean((descriptor->flags & PROP_CONFIGURABLE) != 0));
}

void JS_PublishScript(const char* name, int32_t callableId) {
    if (g_pGlobal == nullptr || name == nullptr) return;
    // An id that names no script publishes nothing. The scope is the running call's locals, or
    // null when no call runs.
    if (ZZObjectBase* f = JS_NewScriptFunction(callableId)) g_pGlobal->AddObject(name, f, PROP_ATTRIBUTES);
}

void JS_Boolean_Construct(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // The argument is tested before JS_NewObject releases result, in case they share storage. No
    // argument gives false.
    const bool b = argc > 0 && args != nullptr && JS_ToBoolean(&args[0]);
    JS_NewObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* o = result.pObj;
    o->AddObject(JS_InternalName(JS_Internal::Prototype), g_JSLibrary.booleanPrototype, 0);
    o->AddString(JS_InternalName(JS_Internal::Class), "Boolean", 0);
    o->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    // The value lives in an internal entry: a wrapper made from 0 holds false there, though
    // JS_ToBoolean finds the wrapper itself true, as it does for objects.
    RValue primitive;
    primitive.val = b ? 1.0 : 0.0;
    primitive.kind = KIND_BOOL;
    o->AddValue(JS_InternalName(JS_Internal::PrimitiveValue), primitive, 0);
    JS_AddCompanionObject(o);
}
