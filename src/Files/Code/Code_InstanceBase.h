// The script-visible object base: ZZObjectBase (a slot array of values by
// variable id plus a CVariableList for the variables without a slot), the
// process-wide ObjectTable that registers every live object, and the free
// pool that plain objects are recycled through.
//
// Lifetime: AllocObject hands out a registered object; FreeObject unregisters
// it and pools a plain object (sub-kind 0, slot array kept at its capacity)
// or deletes any other sub-kind. FreeObjectPool deletes the pool (shutdown).
// Thread: main thread only; nothing here is locked.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_VariableList.h"

class CInstanceBase {
  public:
    virtual ~CInstanceBase() = default;
};

constexpr int32_t OBJECT_SUBKIND_PLAIN = 0;
constexpr int32_t OBJECT_SUBKIND_INSTANCE = 1;

class ZZObjectBase : public CInstanceBase {
  public:
    // slotCount below 1: no slot array. Otherwise slotCount values of kind
    // with a zero payload.
    ZZObjectBase(int32_t slotCount, uint32_t kind);
    ~ZZObjectBase() override;
    ZZObjectBase(const ZZObjectBase&) = delete;
    ZZObjectBase& operator=(const ZZObjectBase&) = delete;

    // The Add family: stores a value under name with the given attribute
    // flags, unless the object is not extensible. The old value is released.
    void AddObject(const char* name, ZZObjectBase* object, uint32_t attributes);
    void AddBool(const char* name, bool value, uint32_t attributes);
    void AddInt(const char* name, int64_t value, uint32_t attributes);
    void AddReal(const char* name, double value, uint32_t attributes);
    void AddString(const char* name, const char* text, uint32_t attributes);
    void AddPointer(const char* name, void* pointer, uint32_t attributes);
    void AddNull(const char* name, uint32_t attributes);
    void AddValue(const char* name, const RValue& value, uint32_t attributes);

    RValue* slots;  // memory-manager block of slotCapacity values, or null
    ZZObjectBase* nextFree;
    ZZObjectBase* outerScope;  // enclosing scope of a scope object; not owned
    int32_t slotCount;
    int32_t slotCapacity;
    CVariableList* variables;  // owned, never null
    uint32_t visitMark;        // collector generation of the last mark
    int32_t tableIndex;        // -1 when not registered
    int32_t subKind;

  private:
    RValue* PlaceFor(const char* name);
};

// Every registered object. items[i] null means free.
struct ObjectTableState {
    ZZObjectBase** items;
    int32_t capacity;
    int32_t count;
    int32_t rover;  // where the search for a free entry starts
};
extern ObjectTableState ObjectTable;

constexpr int32_t kObjectTableInitialCapacity = 128;

// Registers object and returns its index (grown by half when full).
int32_t ObjectTable_Register(ZZObjectBase* object);
// Clears the object's entry; the object's tableIndex becomes -1.
void ObjectTable_Unregister(ZZObjectBase* object);

// A registered object with slotCount slots of kind (KIND_UNDEFINED leaves the
// kind words of a reused object's slots as they were: undefined).
ZZObjectBase* AllocObject(int32_t slotCount, uint32_t kind);
void FreeObject(ZZObjectBase* object);
void FreeObjectPool();
int32_t ObjectPool_Count();

// "[[Extensible]]" through the script-object layer; true when the layer has
// no such property (or is absent).
bool IsExtensible(ZZObjectBase* object);
// The place to write variable name of object: its slot when the name's id
// lies below slotCount, else its variable-list node (created when missing).
RValue* FindOrAllocVariable(ZZObjectBase* object, const char* name);

// ------------------------------------------------ script-object layer seam

// Set from the game header's info flag 0x8000 before the layer starts.
extern bool ScriptObjectLayerOn;

// What the base and instances use of the script-object layer; installed by
// that layer. Each may be null while it is absent.
struct ScriptObjectLayerHooks {
    // Looks name up on object and along its prototype chain; out stays
    // KIND_UNSET when absent.
    void (*getProperty)(ZZObjectBase* object, RValue* out, const char* name);
    // A new accessor object over a built-in variable's native accessors.
    ZZObjectBase* (*createBuiltinAccessor)(int32_t builtinIndex);
    bool (*isGlobalBuiltinVariable)(const char* name);
    // Accessor objects (kind object, sub-kind 2) read and written through
    // their getter and setter.
    bool (*isAccessor)(ZZObjectBase* object);
    void (*callGetter)(ZZObjectBase* scope, RValue* out, ZZObjectBase* accessor);
    void (*callSetter)(ZZObjectBase* scope, const RValue* value, ZZObjectBase* accessor);
    // A new function object whose "[[Call_Cpp]]" is built-in function index.
    ZZObjectBase* (*makeBuiltinFunctionObject)(int32_t functionIndex);
};
void ScriptObjectLayer_SetHooks(const ScriptObjectLayerHooks& hooks);
const ScriptObjectLayerHooks& ScriptObjectLayer_Hooks();
