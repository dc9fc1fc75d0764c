/*
 * Turns a variable id, and where needed a target number, into the storage that holds the value,
 * then reads or writes it there. Ids below VARIABLE_BUILTIN_LIMIT go through the table of getters
 * and setters, while user ids go to an object's slot array or its variable list. Target calls
 * first pick instances, one for a read and each reachable one for a write, and then apply the
 * per-instance routines. Scoped calls walk g_ScopeChain outward, and global calls work on
 * g_pGlobal directly. The save form carries no field names, so saving and loading must keep the
 * same order.
 */
#include "Files/Variable/Variable_Access.h"

#include <utility>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

constexpr const char* kUnknownObject = "<unknown_object>";

// Overwrites v without freeing it, so it may only be used on a result that holds nothing to
// release.
void SetReal(RValue* v, double d) {
    v->val = d;
    v->flags = 0;
    v->kind = KIND_REAL;
}

bool Eligible(const CInstance* p) { return !p->marked && !p->deactivated; }

InstanceList* ActiveList() {
    InstanceRoomView* room = Instance_CurrentRoom();
    return room != nullptr ? room->active : nullptr;
}

CInstance* FirstEligibleInRoom() {
    InstanceList* list = ActiveList();
    for (CInstance* p = list != nullptr ? list->first : nullptr; p != nullptr; p = p->next) {
        if (Eligible(p)) return p;
    }
    return nullptr;
}

// Deactivation is not tested here, so a deactivated instance can be reached by its id but not
// through its object or TARGET_ALL.
CInstance* InstanceById(int32_t id) {
    CInstance* p = InstanceIdMap().Find(id);
    return p != nullptr && !p->marked ? p : nullptr;
}

// Calls visit on each eligible instance of object target's family, then of
// those waiting to change into it, then (when withActivations) of those
// waiting to be activated. visit returns false to stop.
template <typename Visit>
void WalkObject(int32_t target, bool withActivations, Visit visit) {
    InstanceObjectModel* model = Instance_ObjectModel();
    CObject* object = model != nullptr ? model->Find(target) : nullptr;
    if (object != nullptr) {
        // The model keeps its place in this opaque cursor between FamilyFirst and FamilyNext, so
        // both calls must get the same variable.
        void* cursor = nullptr;
        for (CInstance* p = model->FamilyFirst(object, &cursor); p != nullptr; p = model->FamilyNext(&cursor)) {
            // Leaves the whole function, so a visitor that stops here also keeps the pending lists
            // from being searched.
            if (Eligible(p) && !visit(p)) return;
        }
    }
    // The pending lists are matched on objectIndex alone, so an instance waiting to change is
    // found here only under exactly that index.
    CList<CInstance>& changes = Instance_PendingObjectChanges();
    for (int32_t i = 0; i < changes.count; ++i) {
        CInstance* p = changes.items[i];
        if (p->objectIndex == target && Eligible(p) && !visit(p)) return;
    }
    // Reads pass true and writes pass false: an instance still waiting for activation can answer a
    // read of its object but is not written through it.
    if (!withActivations) return;
    InstanceRoomView* room = Instance_CurrentRoom();
    if (room == nullptr || room->pendingActivations == nullptr) return;
    CList<CInstance>& waiting = *room->pendingActivations;
    for (int32_t i = 0; i < waiting.count; ++i) {
        CInstance* p = waiting.items[i];
        if (p->objectIndex == target && Eligible(p) && !visit(p)) return;
    }
}

// The visitor stops at its first call, so the walk's order decides who answers: family members,
// then pending changes, then pending activations.
CInstance* FirstOfObject(int32_t target) {
    CInstance* found = nullptr;
    WalkObject(target, true, [&](CInstance* p) {
        found = p;
        return false;
    });
    return found;
}

// The instance a read of target comes from; null when none.
CInstance* ReadTarget(int32_t target) {
    if (target == TARGET_ALL) return FirstEligibleInRoom();
    // Instance ids must be tested before objects, because an id also passes the target >= 0 test
    // below. A negative target other than TARGET_ALL ends at null.
    if (target >= INSTANCE_ID_BASE) return InstanceById(target);
    if (target >= 0) return FirstOfObject(target);
    return nullptr;
}

// slot is already a plain index into slots here, with no VARIABLE_USER_BASE to subtract.
bool SlotGet(ZZObjectBase* object, int32_t slot, int32_t arrayIndex, RValue* out) {
    if (slot < 0 || slot >= object->slotCount) {
        SetReal(out, 0.0);
        return false;
    }
    return ZZArrayGet(out, &object->slots[slot], arrayIndex);
}

bool SlotSet(ZZObjectBase* object, int32_t slot, int32_t arrayIndex, const RValue* value) {
    if (slot < 0 || slot >= object->slotCount) return false;
    ZZSetIndexed(&object->slots[slot], value, arrayIndex);
    return true;
}

// Applies write to every instance target names for writing; returns how many.
template <typename Write>
int32_t WriteTarget(int32_t target, Write write) {
    // The count tells a target that reached nothing from one whose writes were refused, since
    // write itself hands nothing back.
    int32_t written = 0;
    if (target == TARGET_ALL) {
        InstanceList* list = ActiveList();
        for (CInstance* p = list != nullptr ? list->first : nullptr; p != nullptr; p = p->next) {
            if (!Eligible(p)) continue;
            write(p);
            ++written;
        }
    } else if (target >= INSTANCE_ID_BASE) {
        if (CInstance* p = InstanceById(target)) {
            write(p);
            ++written;
        }
    } else if (target >= 0) {
        WalkObject(target, false, [&](CInstance* p) {
            write(p);
            ++written;
            return true;
        });
    }
    return written;
}

const char* ScopeName(int32_t id) { return Code_Variable_Name(nullptr, VARSCOPE_INSTANCE, id); }

bool IsAccessorValue(const RValue* v) {
    const ScriptObjectLayerHooks& layer = ScriptObjectLayer_Hooks();
    // Without an isAccessor hook every object counts as a plain value, so accessors are neither
    // called nor treated specially.
    return v->Kind() == KIND_OBJECT && v->pObj != nullptr && layer.isAccessor != nullptr && layer.isAccessor(v->pObj);
}

// The value a scope holds for id; null when unset there.
RValue* ScopeHolds(ZZObjectBase* scope, int32_t id) {
    // Widened to 64 bits because a very negative id minus the base would overflow 32 bits.
    // VARIABLE_USER_BASE + 3 gives slot 3; an id below the base gives a negative slot, which fails
    // the range test.
    const int64_t slot = int64_t{id} - VARIABLE_USER_BASE;
    if (scope->slots != nullptr && slot >= 0 && slot < scope->slotCount && scope->slots[slot].Kind() != KIND_UNSET) {
        return &scope->slots[slot];
    }
    // An unset slot falls through to the list, which is searched by name and not by id. A set slot
    // therefore hides a list entry of the same name.
    VariableListNode* node = scope->variables->FindName(ScopeName(id));
    if (node != nullptr && node->value.Kind() != KIND_UNSET) return &node->value;
    return nullptr;
}

// A built-in function of that name as a function object, when the layer can
// make one.
bool BuiltinFunctionValue(const char* name, RValue* out) {
    const ScriptObjectLayerHooks& layer = ScriptObjectLayer_Hooks();
    int32_t index = -1;
    if (layer.makeBuiltinFunctionObject == nullptr || !Code_Function_Find(name, &index)) return false;
    // out is touched only after the function has been found, so a false return leaves it as the
    // caller prepared it.
    out->Free();
    out->pObj = layer.makeBuiltinFunctionObject(index);
    out->kind = KIND_OBJECT;
    return true;
}

// Stores into a variable slot keeping its attribute flags; a slot that was
// unset gets flags 7.
void StoreKeepingFlags(RValue* place, const RValue* value, int32_t arrayIndex) {
    // Kind and flags are read before the store because ZZSetIndexed works on the same RValue.
    // Putting the flags back afterwards keeps the variable's attributes from being replaced by
    // whatever the store leaves there.
    const bool wasUnset = place->Kind() == KIND_UNSET;
    const uint32_t flags = place->flags;
    if (wasUnset) place->kind = KIND_UNDEFINED;
    ZZSetIndexed(place, value, arrayIndex);
    place->flags = wasUnset ? (PROP_ENUMERABLE | PROP_CONFIGURABLE | PROP_WRITABLE) : flags;
}

}  // namespace

// ---------------------------------------------------------------- self

bool Variable_GetValue(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* out) {
    if (id < VARIABLE_BUILTIN_LIMIT) {
        // Negative ids also land in this branch, so they have to be refused before the table is
        // indexed.
        if (id < 0 || id >= g_BuiltinVariableCount) {
            SetReal(out, 0.0);
            return false;
        }
        return g_BuiltinVariables[id].getter(instance, arrayIndex, out);
    }
    if (id < VARIABLE_USER_BASE) {
        SetReal(out, 0.0);
        return false;
    }
    // id is at least VARIABLE_USER_BASE by now, so the 32-bit subtraction cannot go negative or
    // overflow.
    const int32_t slot = id - VARIABLE_USER_BASE;
    if (instance->slots != nullptr && slot < instance->slotCount) {
        return ZZArrayGet(out, &instance->slots[slot], arrayIndex);
    }
    return instance->variables->GetValue(id, arrayIndex, out);
}

bool Variable_SetValue(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* value) {
    if (id < VARIABLE_BUILTIN_LIMIT) {
        if (id < 0 || id >= g_BuiltinVariableCount) return false;
        const BuiltinVariable& v = g_BuiltinVariables[id];
        // canSet is false exactly when the setter was registered as null, so this test also guards
        // the call below.
        if (!v.canSet) return false;
        // The setter's own result is passed on: false can mean that it refused the value. The
        // user-variable path below reports true whatever was stored.
        return v.setter(instance, arrayIndex, value);
    }
    if (id < VARIABLE_USER_BASE) return false;
    const int32_t slot = id - VARIABLE_USER_BASE;
    if (instance->slots != nullptr && slot < instance->slotCount) {
        ZZSetIndexed(&instance->slots[slot], value, arrayIndex);
    } else {
        instance->variables->SetValue(id, arrayIndex, value);
    }
    return true;
}

// ------------------------------------------------------------- targets

bool Variable_GetFromTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out) {
    // Cleared first so that a true left by an earlier read is not taken for the outcome of this
    // one.
    ArrayAccessError.targetMissing = false;
    CInstance* p = ReadTarget(target);
    if (p == nullptr) {
        ArrayAccessError.targetMissing = true;
        return false;
    }
    return Variable_GetValue(p, id, arrayIndex, out);
}

// target is looked up as an instance id whatever its range; TARGET_ALL and object indexes have no
// special meaning here.
bool Variable_GetFromInstanceId(int32_t target, int32_t id, int32_t arrayIndex, RValue* out) {
    CInstance* p = InstanceById(target);
    if (p == nullptr) {
        ArrayAccessError.targetMissing = true;
        return false;
    }
    return Variable_GetValue(p, id, arrayIndex, out);
}

bool Variable_GetFromObject(int32_t target, int32_t id, int32_t arrayIndex, RValue* out) {
    // Negative targets are refused before the walk, so TARGET_ALL does not select an instance in
    // this form.
    CInstance* p = target >= 0 ? FirstOfObject(target) : nullptr;
    if (p == nullptr) {
        ArrayAccessError.targetMissing = true;
        return false;
    }
    return Variable_GetValue(p, id, arrayIndex, out);
}

// The slot forms leave targetMissing alone. When no instance is found out is untouched, whereas a
// bad slot on a found instance stores real 0; both return false.
bool Variable_GetSlotFromTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* out) {
    CInstance* p = ReadTarget(target);
    return p != nullptr && SlotGet(p, slot, arrayIndex, out);
}

bool Variable_GetSlotFromInstanceId(int32_t target, int32_t slot, int32_t arrayIndex, RValue* out) {
    CInstance* p = InstanceById(target);
    return p != nullptr && SlotGet(p, slot, arrayIndex, out);
}

bool Variable_GetSlotFromObject(int32_t target, int32_t slot, int32_t arrayIndex, RValue* out) {
    CInstance* p = target >= 0 ? FirstOfObject(target) : nullptr;
    return p != nullptr && SlotGet(p, slot, arrayIndex, out);
}

bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* value) {
    if (target < 0 && target != TARGET_ALL) return false;
    bool result = false;
    // Each write overwrites result, so with three instances the returned value is that of the
    // third.
    const int32_t written =
        WriteTarget(target, [&](CInstance* p) { result = Variable_SetValue(p, id, arrayIndex, value); });
    // Decided by the count and not by result: a read-only built-in on an existing instance returns
    // false without raising this error.
    if (written == 0) {
        ZZError("Unable to find any instance for object index '%d'", target);
        return false;
    }
    return result;
}

bool Variable_SetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue* value) {
    if (target < 0 && target != TARGET_ALL) return false;
    bool result = false;
    WriteTarget(target, [&](CInstance* p) { result = SlotSet(p, slot, arrayIndex, value); });
    return result;
}

// An object target is named from the model alone and needs no living instance. For TARGET_ALL the
// first eligible instance of the room supplies the object.
const char* Variable_TargetObjectName(int32_t target) {
    InstanceObjectModel* model = Instance_ObjectModel();
    CObject* object = nullptr;
    if (target == TARGET_ALL) {
        CInstance* p = FirstEligibleInRoom();
        if (p == nullptr) {
            ArrayAccessError.targetMissing = true;
            return kUnknownObject;
        }
        object = p->object;
    } else if (target >= INSTANCE_ID_BASE) {
        CInstance* p = InstanceById(target);
        object = p != nullptr ? p->object : nullptr;
    } else if (target >= 0 && model != nullptr) {
        object = model->Find(target);
    }
    return object != nullptr && model != nullptr ? model->Name(object) : kUnknownObject;
}

// --------------------------------------------------------- scope chain

bool Variable_GetScoped(int32_t id, int32_t arrayIndex, RValue* out) {
    // A complete miss leaves this kind in place, so the caller can tell a variable that does not
    // exist from one holding undefined.
    out->kind = KIND_UNSET;
    bool result = false;
    // Goes from the innermost scope outward, and the first scope holding a value wins.
    for (ZZObjectBase* scope = g_ScopeChain; scope != nullptr; scope = scope->outerScope) {
        RValue* held = ScopeHolds(scope, id);
        if (held == nullptr) continue;
        if (IsAccessorValue(held)) {
            out->kind = KIND_UNDEFINED;
            // The getter runs with the scope that holds the accessor as its object, and arrayIndex
            // is not applied to what it returns.
            ScriptObjectLayer_Hooks().callGetter(scope, out, held->pObj);
            return true;
        }
        out->kind = KIND_UNDEFINED;
        return ZZArrayGet(out, held, arrayIndex);
    }
    // Built-in functions come last, so a variable of the same name in any scope hides the
    // function.
    if (BuiltinFunctionValue(ScopeName(id), out)) return true;
    return result;
}

void Variable_SetScoped(int32_t id, int32_t arrayIndex, RValue* value) {
    ZZObjectBase* holder = nullptr;
    RValue* place = nullptr;
    // The loop ends on the pass that finds a place, so holder is then the scope owning it, as the
    // setter call below needs.
    for (ZZObjectBase* scope = g_ScopeChain; scope != nullptr && place == nullptr; scope = scope->outerScope) {
        place = ScopeHolds(scope, id);
        holder = scope;
    }
    // A name that no scope holds is created in the innermost scope, not in the outermost one. With
    // no scope chain the write is dropped.
    if (place == nullptr) {
        holder = g_ScopeChain;
        if (holder == nullptr) return;
        const int64_t slot = int64_t{id} - VARIABLE_USER_BASE;
        if (holder->slots != nullptr && slot >= 0 && slot < holder->slotCount) {
            place = &holder->slots[slot];
        } else {
            const char* name = ScopeName(id);
            // ScopeHolds reports an unset node as missing, so the name may already be in the list;
            // reusing that node avoids a duplicate.
            VariableListNode* node = holder->variables->FindName(name);
            if (node == nullptr) {
                node = CVariableList::NewNameNode(name);
                // Marked unset so that StoreKeepingFlags sees a new variable and gives it the
                // default attributes.
                node->value.kind = KIND_UNSET;
                holder->variables->Insert(node);
            }
            place = &node->value;
        }
    }
    if (IsAccessorValue(place)) {
        ScriptObjectLayer_Hooks().callSetter(holder, value, place->pObj);
        return;
    }
    StoreKeepingFlags(place, value, arrayIndex);
}

bool Variable_DeleteScoped(int32_t id, int32_t arrayIndex) {
    (void)arrayIndex;
    for (ZZObjectBase* scope = g_ScopeChain; scope != nullptr; scope = scope->outerScope) {
        RValue* held = ScopeHolds(scope, id);
        if (held == nullptr) continue;
        // The first scope holding the name decides. A non-configurable variable there ends the
        // search, and an outer one of the same name is not tried.
        if ((held->flags & PROP_CONFIGURABLE) == 0) return false;
        const int64_t slot = int64_t{id} - VARIABLE_USER_BASE;
        // A slot is part of the scope's array and cannot be taken out, so it is emptied and marked
        // unset, which makes ScopeHolds pass over it. A list node is really removed.
        if (scope->slots != nullptr && held == &scope->slots[slot]) {
            held->Free();
            held->kind = KIND_UNSET;
        } else if (VariableListNode* node = scope->variables->FindName(ScopeName(id))) {
            scope->variables->RemoveNode(node);
        }
        return true;
    }
    return false;
}

// -------------------------------------------------------------- globals

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out) {
    ZZObjectBase* global = g_pGlobal;
    if (global == nullptr) {
        SetReal(out, 0.0);
        return false;
    }
    const int64_t slot = int64_t{id} - VARIABLE_USER_BASE;
    if (global->slots == nullptr) return global->variables->GetValue(id, arrayIndex, out);
    if (slot < 0 || slot >= global->slotCount) {
        SetReal(out, 0.0);
        return false;
    }
    // An unset slot does not end the read: the list is tried by name, then the built-in functions,
    // and only then is the unset slot itself read.
    if (global->slots[slot].Kind() != KIND_UNSET) return ZZArrayGet(out, &global->slots[slot], arrayIndex);
    const char* name = Code_Variable_Name(nullptr, VARSCOPE_GLOBAL, id);
    if (VariableListNode* node = global->variables->FindName(name)) return ZZArrayGet(out, &node->value, arrayIndex);
    if (BuiltinFunctionValue(name, out)) return true;
    return ZZArrayGet(out, &global->slots[slot], arrayIndex);
}

void Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value) {
    ZZObjectBase* global = g_pGlobal;
    if (global == nullptr) return;
    if (global->slots == nullptr) {
        global->variables->SetValue(id, arrayIndex, value);
        return;
    }
    const int64_t slot = int64_t{id} - VARIABLE_USER_BASE;
    if (slot < 0 || slot >= global->slotCount) return;
    // Goes to the slot even when the list has an entry of that name; from then on the set slot is
    // what Variable_GetGlobal finds first.
    StoreKeepingFlags(&global->slots[slot], value, arrayIndex);
}

// The layout is the slot count, the slot values, the flag count, then one integer per flag. With 2
// slots and 3 flags that is 2, two values, 3, three integers.
void Variable_SaveGlobals(IValueBuffer* buffer) {
    const int32_t n = g_pGlobal != nullptr ? g_pGlobal->slotCount : 0;
    buffer->WriteInt32(n);
    for (int32_t i = 0; i < n; ++i) g_pGlobal->slots[i].Serialise(buffer);
    const int32_t flags = Variable_ArrayFlagCount();
    buffer->WriteInt32(flags);
    for (int32_t i = 0; i < flags; ++i) buffer->WriteInt32(Variable_IsArray(VARIABLE_USER_BASE + i) ? 1 : 0);
}

bool Variable_LoadGlobals(IValueBuffer* buffer) {
    const int32_t running = g_pGlobal != nullptr ? g_pGlobal->slotCount : 0;
    int32_t n = 0;
    if (!buffer->ReadInt32(&n)) return false;
    // Compared before anything is replaced, so a save with another global count leaves the running
    // globals as they were.
    if (n != running) {
        ZZError("Save game format has changed");
        return false;
    }
    for (int32_t i = 0; i < running; ++i) {
        RValue v;
        // Each value is read into a temporary and moved in only when complete. A failure at slot 5
        // leaves slots 0 to 4 already replaced.
        if (!v.Deserialise(buffer)) return false;
        g_pGlobal->slots[i] = std::move(v);
    }
    int32_t size = 0;
    // Every flag takes at least a byte: a size beyond what remains is damage.
    if (!buffer->ReadInt32(&size) || size < 0 || size > buffer->BytesRemaining()) return false;
    // Resizing keeps old bytes, so the table is emptied first to let the loaded one start from
    // zeros.
    Variable_ResizeArrayFlags(0);
    Variable_ResizeArrayFlags(size);
    for (int32_t i = 0; i < size; ++i) {
        int32_t flag = 0;
        if (!buffer->ReadInt32(&flag)) return false;
        Variable_SetArrayFlag(i, flag != 0);
    }
    return true;
}
