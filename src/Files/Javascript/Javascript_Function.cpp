/*
 * Builds the Function and Object globals with their prototypes and implements their members as
 * native functions. A member takes its this object from self, or its target from argument 0,
 * checks it, works through the property hooks and writes its answer to result; on failure it
 * raises an exception, which stays pending, and returns early. Property changes go through
 * descriptors whose flags carry the attributes, and KIND_UNSET marks a property that was not
 * found. The two init functions share g_JSLibrary: JS_InitFunction should run first, because
 * JS_InitObject links the function prototype to Object.prototype only if it already exists.
 */
#include "Files/Javascript/Javascript_Function.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Global.h"
#include "Files/Javascript/Javascript_Iterator.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"

namespace {

const RValue kUndefined;

// Lets members read an argument without checking argc: with argc 1, n = 0 gives args[0] and n = 1
// gives kUndefined. The reference is valid as long as args is, so it must not be kept past the
// call.
const RValue& Argument(int32_t argc, RValue* args, int32_t n) {
    return argc > n && args != nullptr ? args[n] : kUndefined;
}

void SetBool(RValue& result, bool b) {
    result.Free();
    result.val = b ? 1.0 : 0.0;
    result.kind = KIND_BOOL;
}
void SetReal(RValue& result, double d) {
    result.Free();
    result.val = d;
    result.kind = KIND_REAL;
}
// Stores the pointer as it is; the object is not copied, so result and the caller refer to the
// same object.
void SetObject(RValue& result, ZZObjectBase* object) {
    result.Free();
    result.pObj = object;
    result.kind = KIND_OBJECT;
}

// A member with flags 6 on owner.
void AddMember(ZZObjectBase* owner, const char* name, BuiltinProc native, int32_t length) {
    owner->AddObject(name, JS_CreateCppFunction(native, length, false), PROP_HIDDEN);
}

// Slot 0 of a constructor: its prototype object, flags 6.
void SetPrototypeSlot(ZZObjectBase* constructor, ZZObjectBase* prototype) {
    // The slots have to exist before one is indexed, so this call stays ahead of the access below.
    JS_EnsureReservedSlots(constructor);
    RValue& slot = constructor->slots[JS_SLOT_PROTOTYPE];
    slot.Free();
    slot.pObj = prototype;
    slot.flags = PROP_HIDDEN;
    slot.kind = KIND_OBJECT;
}

// The this object of apply and call from their argument 0; null when a
// conversion fails (then undefined's: the scope chain head).
ZZObjectBase* ThisFrom(const RValue& value, RValue* holder) {
    switch (value.Kind()) {
        case KIND_OBJECT:
            return value.pObj;
        case KIND_REAL:
        case KIND_STRING:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_BOOL:
            // A primitive is wrapped in an object that holder refers to. The caller keeps holder
            // until its JS_Call has returned and frees it afterwards.
            if (F_JS_ToObject(holder, &value) == JS_CONVERT_OK && holder->Kind() == KIND_OBJECT) return holder->pObj;
            return Variable_ScopeChain();
        default:
            return Variable_ScopeChain();
    }
}

// The name of a member's property argument: 0 done, else the member returns
// (a failure raised TypeError failure, an exception stays pending).
int NameOf(const RValue& value, std::string* name, const char* failure) {
    // Converts by the script rules, so the number 3 names the property "3". Callers go on only
    // when the code is JS_CONVERT_OK.
    RValue text;
    const int code = JS_ToString(&text, &value);
    if (code == JS_CONVERT_OK && text.Kind() == KIND_STRING) {
        *name = text.GetString() != nullptr ? text.GetString() : "";
        text.Free();
        return JS_CONVERT_OK;
    }
    if (text.Kind() != KIND_UNSET) text.Free();
    // When the conversion itself threw, that exception is already pending, and a TypeError raised
    // here would replace it.
    if (code != JS_CONVERT_EXCEPTION) JS_ThrowTypeError(failure);
    return code == JS_CONVERT_EXCEPTION ? code : JS_CONVERT_FAILED;
}

// Argument 0 as the object an Object function works on; null after the
// TypeError "NoMessage".
ZZObjectBase* TargetObject(int32_t argc, RValue* args) {
    if (argc < 1 || args == nullptr || args[0].Kind() != KIND_OBJECT || args[0].pObj == nullptr) {
        JS_ThrowTypeError("NoMessage");
        return nullptr;
    }
    return args[0].pObj;
}

// Own property names of object (enumerable only when mask is 1), in the
// iterator's order.
std::vector<RValue> OwnNames(ZZObjectBase* object, uint32_t mask) {
    // The names are collected before the caller does anything with them, so callers can redefine
    // properties while they walk the list.
    std::vector<RValue> names;
    JS_PropertyIterator it(object, mask);
    RValue name;
    while (it.Next(&name)) names.push_back(std::move(name));
    return names;
}

// An array of the names, each element a string with flags 7.
void ArrayOfNames(RValue& result, std::vector<RValue>& names) {
    JS_NoteSeam("arrays of names are made as the Array library's arrays until that library is built");
    RValue made;
    JS_NewObject(made, nullptr, nullptr, 0, nullptr);
    // The pointer stays usable while made holds the object; made is moved into result only after
    // the array is complete.
    ZZObjectBase* a = made.pObj;
    a->AddString(JS_InternalName(JS_Internal::Class), "Array", 0);
    // These two hooks make the plain object answer property reads and definitions by the array
    // rules, with the elements object below as its storage.
    JS_StorePointer(a, JS_Internal::GetOwnProperty, JS_FnKey(&JS_Array_GetOwnProperty), JS_ROLE_GET_OWN_PROPERTY);
    JS_StorePointer(a, JS_Internal::DefineOwnProperty, JS_FnKey(&JS_Array_DefineOwnProperty),
                    JS_ROLE_DEFINE_OWN_PROPERTY);
    ZZObjectBase* elements = JS_NewElementObject(static_cast<int32_t>(names.size()), KIND_UNSET);
    for (size_t i = 0; i < names.size(); ++i) {
        // Moves the string out of names, so the caller's vector has nothing left to free.
        elements->slots[i] = std::move(names[i]);
        elements->slots[i].flags = PROP_ATTRIBUTES;
    }
    JS_EnsureReservedSlots(a);
    a->slots[JS_SLOT_ELEMENTS].Free();
    a->slots[JS_SLOT_ELEMENTS].pObj = elements;
    a->slots[JS_SLOT_ELEMENTS].kind = KIND_OBJECT;
    result.Free();
    result = std::move(made);
}

// Redefines every own property with flags cleared by clear, through the
// default hook; false after the TypeError of a refusal.
bool Restrict(ZZObjectBase* object, uint32_t clear) {
    // Mask 0 takes in the properties that are not enumerable too, since sealing and freezing apply
    // to them as well.
    std::vector<RValue> names = OwnNames(object, 0);
    bool ok = true;
    for (RValue& name : names) {
        // After a refusal the loop still runs to its end, because the remaining names have to be
        // freed. Properties changed before the refusal keep their new flags.
        if (ok) {
            RValue desc = JS_Unset();
            JS_GetOwnProperty(object, &desc, name.GetString());
            if (desc.Kind() != KIND_UNSET) {
                // Only attribute bits change, the value in desc stays. Freezing clears
                // configurable and writable, so flags 7 become 1 and the property remains
                // enumerable.
                desc.flags &= ~clear;
                if (JS_DefaultDefineOwnProperty(object, name.GetString(), &desc, true) != JS_DEFINE_DONE) {
                    // The define call may have raised its own exception already; the general
                    // TypeError is for a refusal that raised nothing.
                    if (!JS_Unwinding()) JS_ThrowTypeError("NoMessage");
                    ok = false;
                }
            }
            desc.Free();
        }
        name.Free();
    }
    return ok;
}

bool IsUndefinedOrAccessor(const RValue& v) { return v.Kind() == KIND_UNDEFINED || JS_IsAccessorDescriptor(v); }

}  // namespace

// ------------------------------------------------------- Function.prototype

void F_JS_FunctionPrototype_Call(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { result.Free(); }

// Serves as both the call and the construct entry of the Function constructor. It does nothing and
// leaves result as the caller set it.
void F_JS_Function_Stub(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

void F_JS_Function_toString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    ZZObjectBase* f = JS_SelfObject(self);
    if (f == nullptr || !JS_ClassIs(f, "Function")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    result.Free();
    // The text is the same for any function; neither its name nor its source appears in it.
    ZZSetString(&result, "function () {}");
}

void F_JS_Function_apply(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* f = JS_SelfObject(self);
    // An object is callable when it has a script or a native call entry; one of the two is enough.
    if (f == nullptr || (JS_FindInternal(f, JS_Internal::CallScript) == nullptr &&
                         JS_FindInternal(f, JS_Internal::CallCpp) == nullptr)) {
        JS_ThrowTypeError("Using Function.prototype.apply on a non-callable object");
        return;
    }
    RValue holder;
    ZZObjectBase* thisObject = ThisFrom(Argument(argc, args, 0), &holder);
    const RValue& list = Argument(argc, args, 1);
    // f.apply(t) and f.apply(t, null) are calls without arguments, not errors.
    if (list.Kind() == KIND_UNDEFINED || list.Kind() == KIND_NULL) {
        JS_Call(thisObject, &result, f, 0, nullptr);
        holder.Free();
        return;
    }
    if (list.Kind() != KIND_OBJECT || list.pObj == nullptr) {
        JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
        holder.Free();
        return;
    }
    // The list may be any object, not just an array. Without a "length" the value stays unset and
    // n stays 0, so f is called with no arguments.
    RValue length = JS_Unset();
    JS_Get(list.pObj, &length, "length");
    double n = 0.0;
    if (length.Kind() != KIND_UNSET) {
        RValue count;
        // A fractional or odd length is brought to a whole number first: 2.9 counts as 2, and text
        // that is no number as 0.
        const int code = JS_ToUint32(&count, &length);
        if (code != JS_CONVERT_OK) {
            length.Free();
            holder.Free();
            return;
        }
        n = count.val;
    }
    length.Free();
    // Checked before the vector is made, so an excessive length raises RangeError without
    // allocating room for its values.
    if (n > JS_APPLY_ARGUMENT_LIMIT) {
        JS_ThrowRangeError("NoMessage");
        holder.Free();
        return;
    }
    std::vector<RValue> values(static_cast<size_t>(n));
    char name[16];
    for (size_t i = 0; i < values.size(); ++i) {
        std::snprintf(name, sizeof name, "%d", static_cast<int>(i));
        // Unset is the mark that JS_Get found nothing. Such gaps are passed as undefined: {length:
        // 2, 0: "a"} calls f with "a" and undefined.
        values[i].kind = KIND_UNSET;
        JS_Get(list.pObj, &values[i], name);
        if (values[i].Kind() == KIND_UNSET) values[i].kind = KIND_UNDEFINED;
    }
    // The values and the wrapped this object stay alive until the call is over; they are freed
    // after it.
    JS_Call(thisObject, &result, f, static_cast<int32_t>(values.size()), values.empty() ? nullptr : values.data());
    for (RValue& v : values) v.Free();
    holder.Free();
}

void F_JS_Function_call(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* f = JS_SelfObject(self);
    if (f == nullptr || (JS_FindInternal(f, JS_Internal::CallScript) == nullptr &&
                         JS_FindInternal(f, JS_Internal::CallCpp) == nullptr)) {
        JS_ThrowTypeError("Using Function.prototype.call on a non-callable object");
        return;
    }
    RValue holder;
    ZZObjectBase* thisObject = ThisFrom(Argument(argc, args, 0), &holder);
    // Argument 0 is the this object, the rest move down by one: f.call(t, 1, 2) comes in with argc
    // 3 and calls f with the two values from args + 1.
    JS_Call(thisObject, &result, f, argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
    holder.Free();
}

void JS_InitFunction() {
    ZZObjectBase* prototype = JS_NewPlainObject();
    // Shared through g_JSLibrary; JS_InitObject reads it later to link this object to
    // Object.prototype.
    g_JSLibrary.functionPrototype = prototype;
    prototype->AddString(JS_InternalName(JS_Internal::Class), "[[Function]]", 0);
    prototype->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    // The prototype can be called itself; the call just clears result.
    JS_StorePointer(prototype, JS_Internal::CallCpp, JS_FnKey(&F_JS_FunctionPrototype_Call), JS_ROLE_NATIVE);
    prototype->AddInt("length", 0, 0);
    AddMember(prototype, "toString", F_JS_Function_toString, 0);
    AddMember(prototype, "apply", F_JS_Function_apply, 1);
    AddMember(prototype, "call", F_JS_Function_call, 1);
    AddMember(prototype, "bind", F_JS_Unimplemented, 0);

    RValue value;
    ZZObjectBase* constructor = ZZNewObjectValue(&value);
    constructor->AddObject(JS_InternalName(JS_Internal::Prototype), prototype, 0);
    constructor->AddString(JS_InternalName(JS_Internal::Class), "Function", 0);
    constructor->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    // Calling Function and constructing with it are separate entries, and both lead to the stub.
    JS_StorePointer(constructor, JS_Internal::CallCpp, JS_FnKey(&F_JS_Function_Stub), JS_ROLE_NATIVE);
    JS_StorePointer(constructor, JS_Internal::Construct, JS_FnKey(&F_JS_Function_Stub), JS_ROLE_CONSTRUCT);
    JS_StorePointer(constructor, JS_Internal::HasInstance, JS_FnKey(&JS_HasInstance), JS_ROLE_HAS_INSTANCE);
    constructor->AddInt("length", 0, 0);
    // Prototype and constructor refer to each other: the slot leads to the prototype,
    // "constructor" leads back.
    SetPrototypeSlot(constructor, prototype);
    prototype->AddObject("constructor", constructor, 0);
    if (g_pGlobal != nullptr) g_pGlobal->AddObject("Function", constructor, 0);
}

// --------------------------------------------------------- Object.prototype

void F_JS_Object_toString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    ZZObjectBase* o = JS_SelfObject(self);
    // An object without a class, or no this object at all, prints as "[object Object]"; one of
    // class "Array" prints as "[object Array]".
    const char* className = o != nullptr ? JS_ClassOf(o) : nullptr;
    const std::string text = std::string("[object ") + (className != nullptr ? className : "Object") + "]";
    result.Free();
    ZZSetString(&result, text.c_str());
}

void F_JS_Object_toLocaleString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    ZZObjectBase* o = JS_SelfObject(self);
    RValue f = JS_Unset();
    // The lookup includes the prototype chain, so an object's own or inherited override of
    // toString is what gets called. If nothing is found, f stays unset and fails the test below.
    if (o != nullptr) JS_GetProperty(o, &f, "toString");
    if (o == nullptr || f.Kind() != KIND_OBJECT || !JS_Object_IsCallable(f.pObj)) {
        f.Free();
        JS_ThrowTypeError("NoMessage");
        return;
    }
    JS_Call(o, &result, f.pObj, 0, nullptr);
    f.Free();
}

void F_JS_Object_valueOf(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    ZZObjectBase* o = JS_SelfObject(self);
    if (o == nullptr) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // Gives back the this object itself, with no conversion to a primitive.
    SetObject(result, o);
}

void F_JS_Object_hasOwnProperty(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = JS_SelfObject(self);
    if (o == nullptr) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    std::string name;
    if (NameOf(Argument(argc, args, 0), &name, "NoMessage") != JS_CONVERT_OK) return;
    RValue desc = JS_Unset();
    JS_GetOwnProperty(o, &desc, name.c_str());
    // Presence is judged by the descriptor and not by the value, so an own property that holds
    // undefined still counts. Inherited ones do not, as the chain is not searched.
    const bool present = desc.Kind() != KIND_UNSET;
    desc.Free();
    SetBool(result, present);
}

void JS_Object_IsPrototypeOf(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = JS_SelfObject(self);
    const RValue& v = Argument(argc, args, 0);
    bool found = false;
    if (o != nullptr && v.Kind() == KIND_OBJECT && v.pObj != nullptr) {
        // The walk starts at the parent of v, so an object is not its own prototype. With a chain
        // c, b, a, both a and b give true for c.
        found = JS_WalkChain(JS_PrototypeOf(v.pObj), [o](ZZObjectBase* p) { return p == o; }) != nullptr;
    }
    // The answer is the number 1 or 0, not a bool; propertyIsEnumerable does the same, while
    // hasOwnProperty gives a bool.
    SetReal(result, found ? 1.0 : 0.0);
}

void F_JS_Object_propertyIsEnumerable(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = JS_SelfObject(self);
    if (o == nullptr) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    std::string name;
    if (NameOf(Argument(argc, args, 0), &name, "NoMessage") != JS_CONVERT_OK) return;
    RValue desc = JS_Unset();
    JS_GetOwnProperty(o, &desc, name.c_str());
    const bool enumerable =
        desc.Kind() != KIND_UNSET && desc.Kind() != KIND_UNDEFINED && (desc.flags & PROP_ENUMERABLE) != 0;
    desc.Free();
    SetReal(result, enumerable ? 1.0 : 0.0);
}

// -------------------------------------------------------- the Object function

void F_JS_Object_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    const RValue& v = Argument(argc, args, 0);
    // Object(), Object(undefined) and Object(null) make a new empty object, where the conversion
    // below would have nothing to convert.
    if (v.Kind() == KIND_UNDEFINED || v.Kind() == KIND_NULL) {
        JS_NewObject(result, nullptr, nullptr, 0, nullptr);
        return;
    }
    if (JS_ToObjectForConstructor(result, self, other, argc, args) != JS_CONVERT_OK) JS_ThrowTypeError("NoMessage");
}

void JS_Object_Construct(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const RValue& v = Argument(argc, args, 0);
    // new Object(5) gives a wrapper object, new Object(o) gives o itself and not a copy. Kinds not
    // listed, null and undefined among them, give a new empty object.
    switch (argc > 0 ? v.Kind() : KIND_UNDEFINED) {
        case KIND_REAL:
        case KIND_STRING:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_BOOL:
            if (F_JS_ToObject(&result, &v) != JS_CONVERT_OK) JS_ThrowTypeError("Could not convert argument to new Object");
            return;
        case KIND_OBJECT:
            SetObject(result, v.pObj);
            return;
        default:
            JS_NewObject(result, nullptr, nullptr, 0, nullptr);
            return;
    }
}

void F_JS_Object_getPrototypeOf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = TargetObject(argc, args);
    if (o == nullptr) return;
    ZZObjectBase* p = JS_PrototypeOf(o);
    result.Free();
    if (p != nullptr) {
        SetObject(result, p);
    } else {
        // At the end of a chain the answer is null, not undefined. Setting the kind alone is
        // enough because result was freed above.
        result.kind = KIND_NULL;
    }
}

void F_JS_Object_getOwnPropertyDescriptor(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = TargetObject(argc, args);
    if (o == nullptr) return;
    std::string name;
    if (NameOf(Argument(argc, args, 1), &name, "Could not convert property name to a string") != JS_CONVERT_OK)
        return;
    // Without an own property of that name desc stays unset, and it is handed on in that state.
    RValue desc = JS_Unset();
    JS_GetOwnProperty(o, &desc, name.c_str());
    JS_FromPropertyDescriptor(&result, &desc);
    desc.Free();
}

void F_JS_Object_getOwnPropertyNames(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = TargetObject(argc, args);
    if (o == nullptr) return;
    // Takes all own names. For an enumerable "a" and a hidden "b" this gives both, while
    // F_JS_Object_keys gives only "a".
    std::vector<RValue> names = OwnNames(o, 0);
    ArrayOfNames(result, names);
}

void F_JS_Object_keys(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = TargetObject(argc, args);
    if (o == nullptr) return;
    std::vector<RValue> names = OwnNames(o, PROP_ENUMERABLE);
    ArrayOfNames(result, names);
}

void F_JS_Object_create(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    const RValue& proto = Argument(argc, args, 0);
    // Just an object or null can be a parent; a missing argument is refused too, rather than read
    // as null.
    if (argc < 1 || (proto.Kind() != KIND_NULL && (proto.Kind() != KIND_OBJECT || proto.pObj == nullptr))) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue made;
    JS_NewObject(made, nullptr, nullptr, 0, nullptr);
    if (proto.Kind() == KIND_OBJECT) {
        // Sets the parent to the object given. In the other branch it becomes null, so the new
        // object inherits nothing, not even toString.
        made.pObj->AddObject(JS_InternalName(JS_Internal::Prototype), proto.pObj, 0);
    } else {
        made.pObj->AddNull(JS_InternalName(JS_Internal::Prototype), 0);
    }
    if (argc >= 2) {
        // The pair imitates the argument list of defineProperties: the target first, then the
        // properties. Its result is dropped, since made is what this function returns.
        RValue pair[2] = {made, args[1]};
        RValue ignored;
        F_JS_Object_defineProperties(ignored, self, other, 2, pair);
        ignored.Free();
        pair[1].Free();
    }
    result.Free();
    result = std::move(made);
}

void F_JS_Object_defineProperty(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = TargetObject(argc, args);
    if (o == nullptr) return;
    std::string name;
    if (NameOf(Argument(argc, args, 1), &name, "NoMessage") != JS_CONVERT_OK) return;
    RValue desc = JS_Unset();
    // The descriptor is converted in full before the object is touched, so a bad one changes
    // nothing.
    if (JS_ToPropertyDescriptor(&desc, &Argument(argc, args, 2)) != JS_CONVERT_OK) {
        desc.Free();
        if (!JS_Unwinding()) JS_ThrowTypeError("NoMessage");
        return;
    }
    // The last argument asks for a throw on refusal; the check below therefore adds its own
    // TypeError only when nothing is unwinding yet.
    const int code = JS_DefineOwnProperty(o, name.c_str(), &desc, true);
    desc.Free();
    if (code != JS_DEFINE_DONE) {
        if (!JS_Unwinding()) JS_ThrowTypeError("NoMessage");
        return;
    }
    SetObject(result, o);
}

void F_JS_Object_defineProperties(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = TargetObject(argc, args);
    if (o == nullptr) return;
    RValue properties;
    if (JS_ToObjectOrReport(&properties, &Argument(argc, args, 1)) != JS_CONVERT_OK) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // Only the enumerable own properties of the argument describe something to define; hidden and
    // inherited ones are passed over.
    std::vector<RValue> names = OwnNames(properties.pObj, PROP_ENUMERABLE);
    // Works in two passes: all descriptors are read into kept, then they are defined. With {a:
    // valid, b: invalid} the second fails in the first pass, and a is not defined either.
    std::vector<std::pair<std::string, RValue>> kept;
    bool ok = true;
    for (RValue& name : names) {
        if (ok) {
            RValue d = JS_Unset();
            JS_Get(properties.pObj, &d, name.GetString());
            if (d.Kind() != KIND_UNSET) {
                RValue desc = JS_Unset();
                if (JS_ToPropertyDescriptor(&desc, &d) != JS_CONVERT_OK) {
                    if (!JS_Unwinding()) JS_ThrowTypeError("NoMessage");
                    ok = false;
                    desc.Free();
                } else {
                    kept.emplace_back(name.GetString(), std::move(desc));
                }
            }
            d.Free();
        }
        name.Free();
    }
    // The loop keeps running after a failure to free the remaining descriptors. Unlike the first
    // pass, a refusal here leaves the properties defined before it in place.
    for (auto& [name, desc] : kept) {
        if (ok && JS_DefineOwnProperty(o, name.c_str(), &desc, true) != JS_DEFINE_DONE) {
            if (!JS_Unwinding()) JS_ThrowTypeError("NoMessage");
            ok = false;
        }
        desc.Free();
    }
    if (ok) SetObject(result, o);
}

void F_JS_Object_seal(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = TargetObject(argc, args);
    // If TargetObject gives null or Restrict fails, the exception has been raised already and the
    // object is not marked as closed to extension.
    if (o == nullptr || !Restrict(o, PROP_CONFIGURABLE)) return;
    o->AddBool(JS_InternalName(JS_Internal::Extensible), false, 0);
    SetObject(result, o);
}

void F_JS_Object_freeze(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = TargetObject(argc, args);
    // Also clears writable, which is the one difference from sealing. Just the object's own
    // properties change; objects they refer to stay as they were.
    if (o == nullptr || !Restrict(o, PROP_CONFIGURABLE | PROP_WRITABLE)) return;
    o->AddBool(JS_InternalName(JS_Internal::Extensible), false, 0);
    SetObject(result, o);
}

void F_JS_Object_preventExtensions(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = TargetObject(argc, args);
    if (o == nullptr) return;
    // Stops new properties from being added; the flags of the existing ones are not changed.
    o->AddBool(JS_InternalName(JS_Internal::Extensible), false, 0);
    SetObject(result, o);
}

void F_JS_Object_isSealed(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = TargetObject(argc, args);
    if (o == nullptr) return;
    std::vector<RValue> names = OwnNames(o, PROP_ENUMERABLE);
    bool sealed = true;
    for (RValue& name : names) {
        RValue desc = JS_Unset();
        JS_GetOwnProperty(o, &desc, name.GetString());
        // One configurable property among those listed is enough for false. The loop goes on
        // regardless, because the names still have to be freed.
        if (desc.Kind() != KIND_UNSET && (desc.flags & PROP_CONFIGURABLE) != 0) sealed = false;
        desc.Free();
        name.Free();
    }
    // Both conditions are needed: an object with no properties still counts as unsealed while it
    // is extensible.
    SetBool(result, sealed && !IsExtensible(o));
}

void F_JS_Object_isFrozen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = TargetObject(argc, args);
    if (o == nullptr) return;
    std::vector<RValue> names = OwnNames(o, PROP_ENUMERABLE);
    bool frozen = true;
    for (RValue& name : names) {
        RValue desc = JS_Unset();
        JS_GetOwnProperty(o, &desc, name.GetString());
        if (desc.Kind() != KIND_UNSET) {
            // An accessor holds no value that could be written, so writable is not asked of it;
            // configurable is asked of both sorts.
            if (!IsUndefinedOrAccessor(desc) && (desc.flags & PROP_WRITABLE) != 0) frozen = false;
            if ((desc.flags & PROP_CONFIGURABLE) != 0) frozen = false;
        }
        desc.Free();
        name.Free();
    }
    SetBool(result, frozen && !IsExtensible(o));
}

void F_JS_Object_isExtensible(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ZZObjectBase* o = TargetObject(argc, args);
    if (o == nullptr) return;
    SetBool(result, IsExtensible(o));
}

void JS_InitObject() {
    ZZObjectBase* prototype = nullptr;
    {
        RValue value;
        prototype = ZZNewObjectValue(&value);
    }
    ZZObjectBase* constructor = JS_CreateCppFunction(F_JS_Object_Call, 0, false);
    // Object.prototype is the root: its null parent is where a walk up the chain ends.
    prototype->AddNull(JS_InternalName(JS_Internal::Prototype), 0);
    prototype->AddString(JS_InternalName(JS_Internal::Class), "Object", 0);
    prototype->AddBool(JS_InternalName(JS_Internal::Extensible), true, 0);
    prototype->AddObject("constructor", constructor, PROP_HIDDEN);
    AddMember(prototype, "toString", F_JS_Object_toString, 0);
    AddMember(prototype, "toLocaleString", F_JS_Object_toLocaleString, 0);
    AddMember(prototype, "valueOf", F_JS_Object_valueOf, 0);
    AddMember(prototype, "hasOwnProperty", F_JS_Object_hasOwnProperty, 0);
    AddMember(prototype, "isPrototypeOf", JS_Object_IsPrototypeOf, 0);
    AddMember(prototype, "propertyIsEnumerable", F_JS_Object_propertyIsEnumerable, 0);
    // The root carries the default hooks; arrays made by ArrayOfNames store their own get and
    // define hooks instead.
    JS_StorePointer(prototype, JS_Internal::GetOwnProperty, JS_FnKey(&JS_DefaultGetOwnProperty),
                    JS_ROLE_GET_OWN_PROPERTY);
    JS_StorePointer(prototype, JS_Internal::DefineOwnProperty, JS_FnKey(&JS_DefaultDefineOwnProperty),
                    JS_ROLE_DEFINE_OWN_PROPERTY);
    JS_StorePointer(prototype, JS_Internal::Delete, JS_FnKey(&JS_DefaultDelete), JS_ROLE_DELETE);

    g_JSLibrary.objectPrototype = prototype;
    // Completes what JS_InitFunction could not do, as Object.prototype did not exist then. From
    // here on functions inherit hasOwnProperty and the other members above.
    if (g_JSLibrary.functionPrototype != nullptr)
        g_JSLibrary.functionPrototype->AddObject(JS_InternalName(JS_Internal::Prototype), prototype, 0);
    // Objects made before Object.prototype existed link to it now.
    for (ZZObjectBase* early : {g_pGlobal, JS_ApiObject}) {
        if (early != nullptr) early->AddObject(JS_InternalName(JS_Internal::Prototype), prototype, 0);
    }

    // The constructor was created with length 0 above; Object reports one parameter.
    constructor->AddInt("length", 1, 0);
    static constexpr struct {
        const char* name;
        BuiltinProc native;
        int32_t length;
    } kFunctions[] = {
        {"getPrototypeOf", F_JS_Object_getPrototypeOf, 1},
        {"getOwnPropertyDescriptor", F_JS_Object_getOwnPropertyDescriptor, 2},
        {"getOwnPropertyNames", F_JS_Object_getOwnPropertyNames, 1},
        {"create", F_JS_Object_create, 2},
        {"defineProperty", F_JS_Object_defineProperty, 3},
        {"defineProperties", F_JS_Object_defineProperties, 2},
        {"seal", F_JS_Object_seal, 1},
        {"freeze", F_JS_Object_freeze, 1},
        {"preventExtensions", F_JS_Object_preventExtensions, 1},
        {"isSealed", F_JS_Object_isSealed, 1},
        {"isFrozen", F_JS_Object_isFrozen, 1},
        {"isExtensible", F_JS_Object_isExtensible, 1},
        {"keys", F_JS_Object_keys, 1},
    };
    // Another function on Object needs one more row in the table: its name, its native function
    // and the number it reports as "length".
    for (const auto& f : kFunctions) AddMember(constructor, f.name, f.native, f.length);
    // Gives construction its own entry: Object(v) runs F_JS_Object_Call, new Object(v) runs
    // JS_Object_Construct.
    JS_StorePointer(constructor, JS_Internal::Construct, JS_FnKey(&JS_Object_Construct), JS_ROLE_CONSTRUCT);
    SetPrototypeSlot(constructor, prototype);
    // The global is added last, when the constructor and its prototype are complete.
    if (g_pGlobal != nullptr) g_pGlobal->AddObject("Object", constructor, 0);
}
