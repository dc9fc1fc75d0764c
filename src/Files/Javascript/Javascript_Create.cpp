#include "Files/Javascript/Javascript_Create.h"

#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Array.h"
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

ZZObjectBase* NativeFunction(const void* routine, uint32_t role, int32_t length) {
    ZZObjectBase* f = NewFunctionShell();
    JS_StorePointer(f, JS_Internal::CallCppBuiltin, routine, role);
    JS_StorePointer(f, JS_Internal::HasInstance, JS_FnKey(&JS_HasInstance), JS_ROLE_HAS_INSTANCE);
    JS_StorePointer(f, JS_Internal::Construct, JS_FnKey(&JS_NewObject), JS_ROLE_CONSTRUCT);
    f->AddInt("length", length, 0);
    return f;
}

ZZObjectBase* CallableFunction(BuiltinProc native, uint32_t role, int32_t length, bool withConstruct) {
    ZZObjectBase* f = NewFunctionShell();
    JS_StorePointer(f, JS_Internal::CallCpp, JS_FnKey(native), role);
    JS_StorePointer(f, JS_Internal::HasInstance, JS_FnKey(&JS_HasInstance), JS_ROLE_HAS_INSTANCE);
    if (withConstruct) JS_StorePointer(f, JS_Internal::Construct, JS_FnKey(&JS_NewObject), JS_ROLE_CONSTRUCT);
    f->AddInt("length", length, 0);
    return f;
}

void SetHalf(ZZObjectBase* pair, int32_t slot, ZZObjectBase* function) {
    if (function == nullptr) return;
    pair->slots[slot].pObj = function;
    pair->slots[slot].flags = 0;
    pair->slots[slot].kind = KIND_ACCESSOR;
}

}  // namespace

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

ZZObjectBase* JS_CreateBuiltinAccessor(BuiltinGetter getter, BuiltinSetter setter) {
    ZZObjectBase* pair = JS_NewAccessorPair(nullptr, nullptr);
    if (getter != nullptr) SetHalf(pair, JS_SLOT_GETTER, JS_CreateNativeFunction(getter, 0, JS_AccessorHalf::Getter));
    if (setter != nullptr) SetHalf(pair, JS_SLOT_SETTER, JS_CreateNativeFunction(setter, 1, JS_AccessorHalf::Setter));
    return pair;
}

ZZObjectBase* JS_CreateCppFunction(BuiltinProc native, int32_t length, bool withConstruct) {
    return CallableFunction(native, JS_ROLE_NATIVE, length, withConstruct);
}

ZZObjectBase* JS_CreateNativeAccessor(BuiltinProc getter, BuiltinProc setter) {
    return JS_NewAccessorPair(JS_CreateCppFunction(getter, 0, false), JS_CreateCppFunction(setter, 0, false));
}

ZZObjectBase* JS_CreateBuiltinFunction(int32_t index) {
    if (index < 0 || index >= g_BuiltinFunctionCount) return nullptr;
    const BuiltinFunction& record = g_BuiltinFunctions[index];
    // The layer's intrinsics are records of the table too; they take any this.
    const bool layerNative = (JS_Registry_Roles(JS_FnKey(record.function)) & JS_ROLE_NATIVE) != 0;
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
