// The representation of script objects on the engine's objects: sub-kinds,
// the two reserved slots, the internal "[[...]]" entries and their fast
// lookup, the registry of the pointers the layer stores in those entries, the
// library's well-known objects, names with their hash worked out once, and
// the descriptor predicates.
//
// A script object is a ZZObjectBase held by a KIND_OBJECT value. Its
// properties are values in its slot array (names of the instance-variable
// table) and in its CVariableList (every other name); attributes are the low
// three bits of a value's flags word. Internal properties are named entries
// under their literal "[[...]]" names, flags 0.
//
// Pointers in internal entries: the layer calls or reads through a KIND_PTR
// entry only when the registry knows its payload in the role the entry needs
// (a native for "[[Call_Cpp]]", a hook for "[[GetOwnProperty]]" ...). A
// pointer a script put there (ptr() makes any address) counts as absent.
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_VariableList.h"

class CInstance;

// --------------------------------------------------------------- layout

constexpr int32_t OBJECT_SUBKIND_ACCESSOR = 2;  // an accessor pair

// Slot 0: a function object's public prototype object. Slot 1: the element
// object of an Array or Arguments object.
constexpr int32_t JS_SLOT_PROTOTYPE = 0;
constexpr int32_t JS_SLOT_ELEMENTS = 1;
constexpr int32_t JS_RESERVED_SLOTS = 2;
// Accessor pairs: slot 0 the getter, slot 1 the setter (KIND_ACCESSOR or
// KIND_UNSET).
constexpr int32_t JS_SLOT_GETTER = 0;
constexpr int32_t JS_SLOT_SETTER = 1;

constexpr uint32_t PROP_ATTRIBUTES = PROP_ENUMERABLE | PROP_CONFIGURABLE | PROP_WRITABLE;
// Library methods and most library data; array elements.
constexpr uint32_t PROP_HIDDEN = PROP_CONFIGURABLE | PROP_WRITABLE;

// Element storage holds at most this many elements; a write, length or count
// beyond is a RangeError that changes nothing.
constexpr int32_t JS_ELEMENT_LIMIT = (1 << 28) - 1;

// --------------------------------------------------------- internal names

enum class JS_Internal : uint8_t {
    Prototype,
    Class,
    Extensible,
    GetOwnProperty,
    DefineOwnProperty,
    Delete,
    CallScript,
    Scope,
    Code,
    FormalParameters,
    CallCpp,
    CallCppBuiltin,
    HasInstance,
    Construct,
    PrimitiveValue,
    PrimitiveValueUTF16,
    Count,
};

// The literal name ("[[Prototype]]" ...).
const char* JS_InternalName(JS_Internal which);
// The object's own named entry of that internal name; null when absent.
VariableListNode* JS_FindInternal(const ZZObjectBase* object, JS_Internal which);

// The "[[Prototype]]" object; null for a missing entry, a null payload or a
// value of another kind.
ZZObjectBase* JS_PrototypeOf(const ZZObjectBase* object);
// The "[[Class]]" text; null when the entry is missing or not a string.
const char* JS_ClassOf(const ZZObjectBase* object);
// The "[[Class]]" string record; null when the entry is missing or not a
// string.
const RefCountedString* JS_ClassString(const ZZObjectBase* object);
// Whether the record's text is exactly text (false for null).
bool JS_TextIs(const RefCountedString* record, std::string_view text);
// Whether the "[[Class]]" text is exactly text.
inline bool JS_ClassIs(const ZZObjectBase* object, std::string_view text) {
    return JS_TextIs(JS_ClassString(object), text);
}

// Links a prototype walk follows at most: a chain that loops back on itself
// is walked no further.
constexpr int32_t JS_CHAIN_LIMIT = 1 << 16;

// Calls visit(object) for the object and each prototype in turn until visit
// returns true or the chain ends (a missing or null "[[Prototype]]").
// Returns the object visit stopped at, or null.
template <typename Visit>
ZZObjectBase* JS_WalkChain(ZZObjectBase* object, Visit visit) {
    for (int32_t links = 0; object != nullptr && links < JS_CHAIN_LIMIT; ++links) {
        if (visit(object)) return object;
        object = JS_PrototypeOf(object);
    }
    return nullptr;
}

// ---------------------------------------------------------- hook forms

// out receives a counted copy (its old content is released first).
using JS_GetOwnPropertyFn = void (*)(ZZObjectBase* object, RValue* out, const char* name);
// Returns JS_DEFINE_REFUSED, JS_DEFINE_DONE or JS_DEFINE_THROW.
using JS_DefineOwnPropertyFn = int (*)(ZZObjectBase* object, const char* name, const RValue* descriptor,
                                       bool throwFlag);
// out becomes a bool.
using JS_DeleteFn = void (*)(ZZObjectBase* object, RValue* out, const char* name, bool strict);
// 1 an instance, 0 not, 2 the function's prototype is not an object.
using JS_HasInstanceFn = int (*)(ZZObjectBase* function, const RValue* value);

constexpr int JS_DEFINE_REFUSED = 0;
constexpr int JS_DEFINE_DONE = 1;
constexpr int JS_DEFINE_THROW = 2;  // refused, and the caller asked for a TypeError

// ------------------------------------------------------ pointer registry

// The roles a stored pointer may play; a pointer may have several.
enum : uint32_t {
    JS_ROLE_NATIVE = 1u << 0,          // "[[Call_Cpp]]": a layer native, called with any this object
    JS_ROLE_ENGINE_BUILTIN = 1u << 1,  // "[[Call_Cpp]]": an engine built-in, self only a game instance
    JS_ROLE_GETTER = 1u << 2,          // "[[Call_Cpp_Builtin]]": a BuiltinGetter
    JS_ROLE_SETTER = 1u << 3,          // "[[Call_Cpp_Builtin]]": a BuiltinSetter
    JS_ROLE_CONSTRUCT = 1u << 4,       // "[[Construct]]": a BuiltinProc
    JS_ROLE_SCRIPT = 1u << 5,          // "[[Call_Script]]": a CScript of the loaded game
    JS_ROLE_CODE = 1u << 6,            // "[[Code]]": a CCode of the loaded game
    JS_ROLE_GET_OWN_PROPERTY = 1u << 7,
    JS_ROLE_DEFINE_OWN_PROPERTY = 1u << 8,
    JS_ROLE_DELETE = 1u << 9,
    JS_ROLE_HAS_INSTANCE = 1u << 10,
};

// Adds roles to pointer (null is never registered). The layer's own hooks,
// JS_HasInstance and JS_NewObject are known from the start.
void JS_Registry_Add(const void* pointer, uint32_t roles);
// The roles registered for pointer; 0 for an unknown pointer.
uint32_t JS_Registry_Roles(const void* pointer);
// Forgets the script and code pointers of the game that was loaded before
// (they are freed with it); run when the layer starts for a game.
void JS_Registry_ForgetGame();

// Registers pointer in role and stores it as the object's internal entry
// (KIND_PTR, flags 0), through ZZObjectBase::Add.
void JS_StorePointer(ZZObjectBase* object, JS_Internal which, const void* pointer, uint32_t role);
// The payload of the object's own internal entry when the layer stored it in
// one of roles; null for an absent entry, another kind, a null pointer or a
// pointer the registry does not know in those roles. *found (when given)
// receives the registered roles.
const void* JS_StoredPointer(const ZZObjectBase* object, JS_Internal which, uint32_t roles, uint32_t* found = nullptr);

// Function pointers as registry keys.
template <typename Fn>
const void* JS_FnKey(Fn fn) {
    return reinterpret_cast<const void*>(fn);
}

// --------------------------------------------------- the this object

// Natives keep the engine's BuiltinProc form: the this object travels in its
// CInstance* self parameter without being one. Layer natives convert it
// back and never read it as an instance; the engine's own built-ins get it
// only when it is a game instance (JS_EngineSelf).
inline CInstance* JS_AsSelf(ZZObjectBase* object) { return reinterpret_cast<CInstance*>(object); }
inline ZZObjectBase* JS_SelfObject(CInstance* self) { return reinterpret_cast<ZZObjectBase*>(self); }
inline CInstance* JS_EngineSelf(ZZObjectBase* object) {
    return object != nullptr && object->subKind == OBJECT_SUBKIND_INSTANCE ? JS_AsSelf(object) : nullptr;
}

// ------------------------------------------------------ well-known objects

// The library's objects that the makers read; each null until the library
// routine that makes it has run (an object made before then gets a null
// "[[Prototype]]"). Reset when the layer starts.
struct JS_LibraryObjects {
    ZZObjectBase* functionPrototype = nullptr;
    ZZObjectBase* objectPrototype = nullptr;
    ZZObjectBase* booleanPrototype = nullptr;
    // The prototypes of the seven error types.
    ZZObjectBase* errorPrototype = nullptr;
    ZZObjectBase* evalErrorPrototype = nullptr;
    ZZObjectBase* rangeErrorPrototype = nullptr;
    ZZObjectBase* referenceErrorPrototype = nullptr;
    ZZObjectBase* syntaxErrorPrototype = nullptr;
    ZZObjectBase* typeErrorPrototype = nullptr;
    ZZObjectBase* uriErrorPrototype = nullptr;
    // Array.prototype and String.prototype (collector roots of their library).
    ZZObjectBase* arrayPrototype = nullptr;
    ZZObjectBase* stringPrototype = nullptr;
    // Number.prototype, Date.prototype and RegExp.prototype.
    ZZObjectBase* numberPrototype = nullptr;
    ZZObjectBase* datePrototype = nullptr;
    ZZObjectBase* regExpPrototype = nullptr;
};
extern JS_LibraryObjects g_JSLibrary;

// --------------------------------------------------------------- names

// A property name with its length and CRC-32 (the named entries' hash)
// worked out once, and its slot looked up at most once per object kind.
struct JS_PropertyName {
    explicit JS_PropertyName(const char* text);
    JS_PropertyName(const char* text, uint32_t length, uint32_t crc) : text(text), length(length), crc(crc) {}
    const char* text;  // never null ("" for a null name)
    uint32_t length;   // bytes without the NUL
    uint32_t crc;
    // The slot index of the name on object, or -1 (also past slotCount).
    int32_t SlotOn(const ZZObjectBase* object);

  private:
    int32_t instanceSlot = -2;  // -2: not looked up yet
};

// An internal name with its CRC worked out once for the process.
JS_PropertyName JS_InternalPropertyName(JS_Internal which);

// The named entry of that name; null when absent.
VariableListNode* JS_FindNamed(const ZZObjectBase* object, const JS_PropertyName& name);
// Where the property lives: the named entry first, then the slot; null when
// neither holds one (an unset slot counts as absent).
RValue* JS_OwnPlace(ZZObjectBase* object, JS_PropertyName& name);

// Grows the slot array to at least JS_RESERVED_SLOTS slots (new ones unset),
// so slot 0 and slot 1 exist in a game with fewer instance variables.
void JS_EnsureReservedSlots(ZZObjectBase* object);

// ----------------------------------------------------------- predicates

bool JS_IsAccessorDescriptor(const RValue& v);  // an accessor pair (KIND_OBJECT, sub-kind 2)
bool JS_IsDataDescriptor(const RValue& v);      // neither unset, undefined nor an accessor pair
bool JS_IsGenericDescriptor(const RValue& v);   // KIND_UNSET
bool JS_IsPrimitive(const RValue& v);
bool JS_IsNonFinite(double d);  // NaN or an infinity
// Reals, int32 and int64 are all numbers to the layer: *number receives the
// value as a double. False for every other kind.
bool JS_NumberOf(const RValue& v, double* number);

// Fresh values: unset, an object (no reference is counted), a real.
inline RValue JS_Unset() {
    RValue v;
    v.kind = KIND_UNSET;
    return v;
}
inline RValue JS_ObjectValue(ZZObjectBase* object) {
    RValue v;
    v.pObj = object;
    v.kind = KIND_OBJECT;
    return v;
}
inline RValue JS_RealValue(double d) {
    RValue v;
    v.val = d;
    v.kind = KIND_REAL;
    return v;
}

// Logs text on the debug console the first time it is noted in this process:
// the seams of parts of the layer built later name themselves once.
void JS_NoteSeam(const char* text);
