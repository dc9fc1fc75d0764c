// Reading and writing variables by id: of one instance (built-ins through
// their getters and setters, user variables by slot), of the instances a
// target names (other.x, obj_enemy.hp, all.visible), along the interpreter's
// scope chain, of the global object, and the globals' save form.
//
// arrayIndex is the combined element index (ARRAY_INDEX_NONE for the whole
// variable). out holds nothing to release on entry. Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"

class CInstance;
class ZZObjectBase;

// An id outside the built-in table and the slot range (10000-99999, a
// negative id, a built-in index past the registered count) reads false with
// real 0 and writes nothing. A user id past the instance's slots uses its
// variable list.
bool Variable_GetValue(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* out);
// A read-only built-in returns false and changes nothing, silently.
bool Variable_SetValue(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* value);

// Eligible instances are neither destroyed nor deactivated; an instance id
// only excludes destroyed ones. Reading a target without an instance sets
// ArrayAccessError.targetMissing and returns false.
bool Variable_GetFromTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_GetFromInstanceId(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_GetFromObject(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_GetSlotFromTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* out);
bool Variable_GetSlotFromInstanceId(int32_t target, int32_t slot, int32_t arrayIndex, RValue* out);
bool Variable_GetSlotFromObject(int32_t target, int32_t slot, int32_t arrayIndex, RValue* out);
// Writing a target that reaches no instance is the fatal error "Unable to
// find any instance for object index '%d'"; the slot form reports nothing.
bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_SetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* value);
// The object name of a target for messages; "<unknown_object>" when none.
const char* Variable_TargetObjectName(int32_t target);

// The scope chain (Variable_SetScopeChain, Variable_ScopeChain) is kept in
// Files/Code/Code_Variable, where the collector reads it as a root.
bool Variable_GetScoped(int32_t id, int32_t arrayIndex, RValue* out);
void Variable_SetScoped(int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_DeleteScoped(int32_t id, int32_t arrayIndex);

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out);
void Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value);

// Global slots and the array-flag table in the buffer's typed values.
// Loading a save whose global count differs reports "Save game format has
// changed"; a damaged or short record returns false.
void Variable_SaveGlobals(IValueBuffer* buffer);
bool Variable_LoadGlobals(IValueBuffer* buffer);
