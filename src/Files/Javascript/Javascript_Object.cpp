/*
 * Implements how script objects are looked into: finding "[[...]]" entries and ordinary
 * properties, and deciding which stored pointers may be used. Lookups by name meet in FindByHash,
 * which takes a name with its length and CRC already known; internal names have theirs computed at
 * compile time, other names carry them in a JS_PropertyName. Pointers go in through
 * JS_StorePointer, which registers a role, and come out through JS_StoredPointer, which returns
 * them only if the registry still knows that role. The registry, its one-entry cache and the set
 * of logged texts are process-wide and have no locking.
 */
#include "Files/Javascript/Javascript_Object.h"

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>

#include "Files/Base/Console.h"
#include "Files/Base/Digest.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Platform/MemoryManager.h"

JS_LibraryObjects g_JSLibrary;

namespace {

// Indexed by JS_Internal, so the order must match the enum. The assertion below compares only the
// counts and would not notice two swapped names.
constexpr const char* kInternalNames[] = {
    "[[Prototype]]",
    "[[Class]]",
    "[[Extensible]]",
    "[[GetOwnProperty]]",
    "[[DefineOwnProperty]]",
    "[[Delete]]",
    "[[Call_Script]]",
    "[[Scope]]",
    "[[Code]]",
    "[[FormalParameters]]",
    "[[Call_Cpp]]",
    "[[Call_Cpp_Builtin]]",
    "[[HasInstance]]",
    "[[Construct]]",
    "[[PrimitiveValue]]",
    "[[PrimitiveValue_UTF16]]",
};
constexpr size_t kInternalCount = static_cast<size_t>(JS_Internal::Count);
static_assert(sizeof kInternalNames / sizeof kInternalNames[0] == kInternalCount);

// CRC32_String at compile time (the raw register of the reflected CRC-32,
// no final inversion), so the internal names need no hashing when looked up.
constexpr uint32_t ConstCrc(std::string_view text) {
    // Start value and missing final inversion must agree with the CRC32_Update call in the
    // JS_PropertyName constructor, or the same name would hash differently on the two routes.
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : text) {
        crc ^= static_cast<uint8_t>(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial
        // is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}
// The published check value includes the final inversion, so the raw register is inverted here
// before comparing.
static_assert(~ConstCrc("123456789") == 0xCBF43926u, "the CRC-32 check value");

struct InternalKey {
    uint32_t length;
    uint32_t crc;
};
constexpr auto kInternalKeys = [] {
    std::array<InternalKey, kInternalCount> keys{};
    for (size_t i = 0; i < kInternalCount; ++i) {
        const std::string_view name = kInternalNames[i];
        keys[i] = {static_cast<uint32_t>(name.size()), ConstCrc(name)};
    }
    return keys;
}();

// Whether the entry's key is the string text of length bytes; lengths are
// compared before the bytes.
bool KeyIs(const VariableListNode* n, const char* text, uint32_t length) {
    return n->key.Kind() == KIND_STRING && JS_TextIs(n->key.pString, std::string_view(text, length));
}

// Masking selects a bucket only while kBucketCount is a power of two. The full hash is compared
// first to skip most text comparisons, and the text still decides, so two names with the same CRC
// are not confused.
VariableListNode* FindByHash(const CVariableList* list, const char* text, uint32_t length, uint32_t crc) {
    if (list->count == 0) return nullptr;
    for (VariableListNode* n = list->buckets[crc & (CVariableList::kBucketCount - 1)]; n != nullptr; n = n->next) {
        if (n->hash == crc && KeyIs(n, text, length)) return n;
    }
    return nullptr;
}

// The pointers the layer stores and the roles it stores them in. Function
// pointers live for the process; script and code pointers belong to the
// loaded game and are forgotten when the next one starts.
std::unordered_map<const void*, uint32_t>& Registry() {
    // Filled on first use, so a registration made during static initialisation elsewhere still
    // finds the layer's own hooks in place.
    static std::unordered_map<const void*, uint32_t> registry = [] {
        std::unordered_map<const void*, uint32_t> r;
        r[JS_FnKey(&JS_DefaultGetOwnProperty)] = JS_ROLE_GET_OWN_PROPERTY;
        r[JS_FnKey(&JS_Arguments_GetOwnProperty)] = JS_ROLE_GET_OWN_PROPERTY;
        r[JS_FnKey(&JS_Array_GetOwnProperty)] = JS_ROLE_GET_OWN_PROPERTY;
        r[JS_FnKey(&JS_DefaultDefineOwnProperty)] = JS_ROLE_DEFINE_OWN_PROPERTY;
        r[JS_FnKey(&JS_Array_DefineOwnProperty)] = JS_ROLE_DEFINE_OWN_PROPERTY;
        r[JS_FnKey(&JS_DefaultDelete)] = JS_ROLE_DELETE;
        r[JS_FnKey(&JS_HasInstance)] = JS_ROLE_HAS_INSTANCE;
        r[JS_FnKey(&JS_NewObject)] = JS_ROLE_CONSTRUCT;
        return r;
    }();
    return registry;
}

std::set<std::string>& NotedSeams() {
    static std::set<std::string> noted;
    return noted;
}

}  // namespace

const char* JS_InternalName(JS_Internal which) { return kInternalNames[static_cast<size_t>(which)]; }

// A null object gives null here, which lets JS_PrototypeOf, JS_ClassOf and JS_ClassString accept
// null as well.
VariableListNode* JS_FindInternal(const ZZObjectBase* object, JS_Internal which) {
    if (object == nullptr) return nullptr;
    const size_t i = static_cast<size_t>(which);
    return FindByHash(object->variables, kInternalNames[i], kInternalKeys[i].length, kInternalKeys[i].crc);
}

ZZObjectBase* JS_PrototypeOf(const ZZObjectBase* object) {
    const VariableListNode* n = JS_FindInternal(object, JS_Internal::Prototype);
    return n != nullptr && n->value.Kind() == KIND_OBJECT ? n->value.pObj : nullptr;
}

const char* JS_ClassOf(const ZZObjectBase* object) {
    const VariableListNode* n = JS_FindInternal(object, JS_Internal::Class);
    return n != nullptr ? n->value.GetString() : nullptr;
}

// The record is lent without counting a reference, so it is good only as long as the entry keeps
// that string.
const RefCountedString* JS_ClassString(const ZZObjectBase* object) {
    const VariableListNode* n = JS_FindInternal(object, JS_Internal::Class);
    return n != nullptr && n->value.Kind() == KIND_STRING ? n->value.pString : nullptr;
}

bool JS_TextIs(const RefCountedString* record, std::string_view text) {
    // Comparing the stored length first means the loop cannot run past the record's text, and a
    // shared prefix such as "Num" against "Number" is no match.
    if (record == nullptr || record->text == nullptr || static_cast<size_t>(record->length) != text.size())
        return false;
    // Names are short: a loop here costs less than the library call.
    for (size_t i = 0; i < text.size(); ++i) {
        if (record->text[i] != text[i]) return false;
    }
    return true;
}

// --------------------------------------------------------------- registry

namespace {

// The last pointer looked up, valid while the registry's generation stays:
// calls in a loop look up the same native again and again.
struct RegistryCache {
    const void* pointer = nullptr;
    uint32_t roles = 0;
    uint64_t generation = 0;
};
// Starts at 1 while the cache starts at 0, so the empty cache cannot pass for a valid answer, not
// even for a null pointer.
uint64_t g_registryGeneration = 1;
RegistryCache g_registryCache;

}  // namespace

void JS_Registry_Add(const void* pointer, uint32_t roles) {
    if (pointer == nullptr) return;
    uint32_t& r = Registry()[pointer];
    // Adding roles already held leaves the generation alone, so repeated stores of the same native
    // keep the cache valid.
    if ((r | roles) == r) return;
    r |= roles;
    ++g_registryGeneration;
}

uint32_t JS_Registry_Roles(const void* pointer) {
    RegistryCache& c = g_registryCache;
    if (c.pointer == pointer && c.generation == g_registryGeneration) return c.roles;
    const auto& r = Registry();
    const auto it = r.find(pointer);
    // Unknown pointers are cached too, with roles 0. That stays correct because registering one
    // later raises the generation.
    c = {pointer, it != r.end() ? it->second : 0, g_registryGeneration};
    return c.roles;
}

// Only the two per-game roles are cleared. A pointer that also has another role, such as
// JS_ROLE_NATIVE, keeps its entry with that role; an entry left with none is erased. Without this,
// a later allocation at a freed address would pass as a known script or code object.
void JS_Registry_ForgetGame() {
    auto& r = Registry();
    for (auto it = r.begin(); it != r.end();) {
        it->second &= ~(JS_ROLE_SCRIPT | JS_ROLE_CODE);
        it = it->second == 0 ? r.erase(it) : std::next(it);
    }
    // The cached pointer may just have lost its roles, so its answer has to expire.
    ++g_registryGeneration;
}

void JS_StorePointer(ZZObjectBase* object, JS_Internal which, const void* pointer, uint32_t role) {
    JS_Registry_Add(pointer, role);
    object->AddPointer(JS_InternalName(which), const_cast<void*>(pointer), 0);
}

// One matching bit of roles is enough. *found receives the full registered set, so a caller that
// accepts several roles can tell which apply; it is left untouched when null is returned.
const void* JS_StoredPointer(const ZZObjectBase* object, JS_Internal which, uint32_t roles, uint32_t* found) {
    const VariableListNode* n = JS_FindInternal(object, which);
    if (n == nullptr || n->value.Kind() != KIND_PTR || n->value.ptr == nullptr) return nullptr;
    const uint32_t registered = JS_Registry_Roles(n->value.ptr);
    if ((registered & roles) == 0) return nullptr;
    if (found != nullptr) *found = registered;
    return n->value.ptr;
}

// ------------------------------------------------------------------ names

JS_PropertyName::JS_PropertyName(const char* name)
    : text(name != nullptr ? name : ""),
      length(static_cast<uint32_t>(std::strlen(text))),
      crc(CRC32_Update(0xFFFFFFFFu, text, length)) {}

// The slot for the global object with the layer off comes from a different lookup and is not
// remembered. For other objects the instance-variable index is the same whatever the object, so it
// is looked up once and kept in instanceSlot.
int32_t JS_PropertyName::SlotOn(const ZZObjectBase* object) {
    int32_t slot;
    if (object == g_pGlobal && !ScriptObjectLayerOn) {
        slot = Code_Variable_FindSlot(object, text);
    } else {
        if (instanceSlot == -2) instanceSlot = Code_Variable_FindInstance(text);
        slot = instanceSlot;
    }
    // The index is valid for the name table, but this object's array may be shorter, so it is
    // checked per object and not stored as -1.
    return slot >= 0 && slot < object->slotCount ? slot : -1;
}

JS_PropertyName JS_InternalPropertyName(JS_Internal which) {
    const size_t i = static_cast<size_t>(which);
    return JS_PropertyName(kInternalNames[i], kInternalKeys[i].length, kInternalKeys[i].crc);
}

VariableListNode* JS_FindNamed(const ZZObjectBase* object, const JS_PropertyName& name) {
    return FindByHash(object->variables, name.text, name.length, name.crc);
}

// A named entry hides a slot of the same name. The result points into the object's own storage, so
// it must not be kept across a call that can move the slots, such as JS_EnsureReservedSlots.
RValue* JS_OwnPlace(ZZObjectBase* object, JS_PropertyName& name) {
    if (VariableListNode* n = JS_FindNamed(object, name)) return &n->value;
    const int32_t slot = name.SlotOn(object);
    if (slot >= 0 && object->slots[slot].Kind() != KIND_UNSET) return &object->slots[slot];
    return nullptr;
}

void JS_EnsureReservedSlots(ZZObjectBase* object) {
    if (object->slotCount >= JS_RESERVED_SLOTS) return;
    // Capacity can already suffice while slotCount is too low; then only the count grows and the
    // array stays where it is.
    if (object->slotCapacity < JS_RESERVED_SLOTS) {
        object->slots = static_cast<RValue*>(MEM_REALLOC(object->slots, int64_t{JS_RESERVED_SLOTS} * sizeof(RValue)));
        object->slotCapacity = JS_RESERVED_SLOTS;
    }
    // Slots below slotCount keep their values: with a count of 1, only slot 1 is set up here.
    for (int32_t i = object->slotCount; i < JS_RESERVED_SLOTS; ++i) {
        object->slots[i].Free();
        object->slots[i].kind = KIND_UNSET;
    }
    object->slotCount = JS_RESERVED_SLOTS;
}

// ------------------------------------------------------------- predicates

bool JS_IsAccessorDescriptor(const RValue& v) {
    return v.Kind() == KIND_OBJECT && v.pObj != nullptr && v.pObj->subKind == OBJECT_SUBKIND_ACCESSOR;
}

// An object value with a null payload is not an accessor pair, so it counts as data.
bool JS_IsDataDescriptor(const RValue& v) {
    const uint32_t k = v.Kind();
    return k != KIND_UNSET && k != KIND_UNDEFINED && !JS_IsAccessorDescriptor(v);
}

bool JS_IsGenericDescriptor(const RValue& v) { return v.Kind() == KIND_UNSET; }

// Unset values and raw pointers fall to the default along with objects, so they are not primitives
// here.
bool JS_IsPrimitive(const RValue& v) {
    switch (v.Kind()) {
        case KIND_REAL:
        case KIND_STRING:
        case KIND_UNDEFINED:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_NULL:
        case KIND_BOOL:
            return true;
        default:
            return false;
    }
}

bool JS_IsNonFinite(double d) { return !std::isfinite(d); }

// Booleans are not numbers here, and *number stays unwritten when the result is false. An int64
// beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
bool JS_NumberOf(const RValue& v, double* number) {
    switch (v.Kind()) {
        case KIND_REAL:
            *number = v.val;
            return true;
        case KIND_INT32:
            *number = v.v32;
            return true;
        case KIND_INT64:
            *number = static_cast<double>(v.v64);
            return true;
        default:
            return false;
    }
}

void JS_NoteSeam(const char* text) {
    // The set compares contents, not addresses, so equal texts from different callers are logged
    // once between them.
    if (NotedSeams().insert(text).second) g_pDebugConsole->Output("Script object layer: %s\n", text);
}
