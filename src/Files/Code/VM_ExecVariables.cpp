// The value-stack and variable instructions: push and its fast forms, pop
// with its delete and clear forms, dup, popz, and the reads, writes and
// deletes of a variable by scope.
#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_ExecInternal.h"
#include "Files/Code/VM_Listing.h"
#include "Files/Code/VM_Load.h"

namespace vm {
namespace {

// Reads the reference parts of word (operand: its VMVarRef, null for pushv
// and popv) from top; returns the bytes they take, or -1 after a fault.
int32_t TakeRef(VMFrame* frame, uint32_t word, const uint8_t* operand, const uint8_t* top, Ref* ref,
                const char* handler) {
    // Without an operand the reference comes from the word alone, so nothing leaves the stack and
    // the count of bytes taken is 0.
    if (operand == nullptr) {
        *ref = Ref{VM_Immediate(word), -1, ARRAY_INDEX_NONE};
        return 0;
    }
    const uint32_t r = Load<uint32_t>(operand);
    int32_t taken = 0;
    ref->id = static_cast<int32_t>(r & VR_ID_MASK);
    ref->index = ARRAY_INDEX_NONE;
    // The index, when the reference has one, lies on top and the scope beneath it. With neither
    // VR_NO_INDEX nor VR_SCOPE_IN_WORD set, the index is read at top, the scope at top + 4, and 8
    // is returned; with one of the two flags set it is 4, with both 0.
    if ((r & VR_NO_INDEX) == 0) {
        if (!Take(frame, top, 4, handler)) return -1;
        ref->index = Load<int32_t>(top);
        taken = 4;
    }
    if ((r & VR_SCOPE_IN_WORD) != 0) {
        ref->scope = VM_Immediate(word);
    } else {
        // The request is made from top and not from top + taken, so it covers the index as well: 8
        // bytes when an index was read, 4 when not.
        if (!Take(frame, top, static_cast<uint32_t>(taken) + 4, handler)) return -1;
        ref->scope = Load<int32_t>(top + taken);
        taken += 4;
    }
    // The base is added after both ways of finding the scope, so the flag works the same for a
    // scope held in the word and one read from the stack.
    if ((r & VR_INSTANCE_ID) != 0) ref->scope += INSTANCE_ID_BASE;
    return taken;
}

// Chooses which table of names Code_Variable_GetName searches, for the texts of errors. A
// local-or-self reference is named as a local even when its value came from self, and scopes that
// are neither local nor global fall to the instance names.
int32_t NameKind(int32_t scope) {
    if (scope == SCOPE_LOCAL || scope == SCOPE_LOCAL_OR_SELF || scope == SCOPE_LOCAL_CHAIN) return VARSCOPE_LOCAL;
    if (scope == SCOPE_GLOBAL) return VARSCOPE_GLOBAL;
    return VARSCOPE_INSTANCE;
}

}  // namespace

const char* VariableName(const VMFrame* frame, const Ref& ref) {
    return Code_Variable_GetName(frame->name, NameKind(ref.scope), ref.id);
}
// The result goes straight into a %s of an error text, so a missing service and a null name both
// end in the fixed text.
const char* ObjectName(const VMServices& s, int32_t target) {
    const char* name = s.targetObjectName != nullptr ? s.targetObjectName(target) : nullptr;
    return name != nullptr ? name : "<unknown_object>";
}

namespace {

// The locals slot of a user id: null outside the slot array (or without one).
RValue* LocalSlot(ZZObjectBase* locals, int32_t id) {
    if (locals == nullptr || locals->slots == nullptr || id < VARIABLE_USER_BASE) return nullptr;
    // The subtraction is done in 64 bits and after the test for ids below the base, so it can
    // neither overflow nor go negative. The id VARIABLE_USER_BASE + 3 gives slot 3, which needs a
    // slotCount of at least 4.
    const int64_t slot = int64_t{id} - VARIABLE_USER_BASE;
    return slot < locals->slotCount ? &locals->slots[slot] : nullptr;
}
// The object must not be null here; ReadLocal and PushSlot both test that before they ask.
bool HasSlotArray(const ZZObjectBase* locals) { return locals->slots != nullptr && locals->slotCount > 0; }

// A true result means that no failure was reported, not that a value was found: the caller has to
// look for KIND_UNSET in out. When the object has a slot array, an id outside it counts as not set
// and the variable list is not searched; the list serves objects without slots.
bool ReadLocal(ZZObjectBase* locals, const Ref& ref, RValue* out) {
    if (locals == nullptr) return true;  // nothing found: the value stays unset
    if (RValue* slot = LocalSlot(locals, ref.id)) return ZZArrayGet(out, slot, ref.index);
    if (HasSlotArray(locals)) return true;
    return locals->variables->GetValue(ref.id, ref.index, out);
}

// A missing instance is a failure, unlike missing locals in ReadLocal, so PushVariable reports it
// through ReportReadFailure rather than as a variable that was not set.
bool ReadSelf(const VMServices& s, CInstance* instance, const Ref& ref, RValue* out) {
    if (instance == nullptr || s.getValue == nullptr) return false;
    return s.getValue(instance, ref.id, ref.index, out);
}

// ------------------------------------------------- the layer's scopes
//
// -9 (a property of an object value), -10 (an element by a key value) and
// -13 (an argument of a call, counted outwards through the locals' outer
// scopes): the object value and the key lie on the stack beneath the scope.
// The stack work is done here, the reads, writes and deletes are the layer's
// faces (LayerFaces).

// What a -9 or -10 reference takes beneath its scope: an object value, and
// for -10 a key value. Owned.
struct LayerParts {
    // Both kinds start as unset so that the destructor can free the two values whether or not
    // TakeParts filled them: a -9 reference leaves the key untouched, and a fault may come between
    // the object and the key.
    LayerParts() {
        object.kind = KIND_UNSET;
        key.kind = KIND_UNSET;
    }
    // A copy would hold the same references, and both destructors would free them.
    LayerParts(const LayerParts&) = delete;
    LayerParts& operator=(const LayerParts&) = delete;
    ~LayerParts() {
        object.Free();
        key.Free();
    }
    RValue object;
    RValue key;
};

bool TakesParts(const Ref& ref) { return ref.scope == SCOPE_PROPERTY || ref.scope == SCOPE_INDEXED; }

// Takes the parts of ref at at; the bytes taken, or -1 after a fault.
int32_t TakeParts(VMFrame* frame, const Ref& ref, uint8_t* at, LayerParts* parts, const char* handler) {
    // With the object layer off the count is 0 and the object value and key stay on the stack;
    // Read and Write then raise the error for these scopes.
    if (!TakesParts(ref) || !VM_ObjectLayer) return 0;
    // The object value lies at at and the key, for -10, 16 bytes further on. The whole size is
    // asked for before either value is taken, so a stack that is too short leaves both in place.
    const uint32_t bytes = ref.scope == SCOPE_INDEXED ? 32 : 16;
    if (!Take(frame, at, bytes, handler)) return -1;
    if (!TakeValue(frame, at, &parts->object, handler)) return -1;
    if (bytes == 32 && !TakeValue(frame, at + 16, &parts->key, handler)) return -1;
    return static_cast<int32_t>(bytes);
}

// The value of ref into out (KIND_UNSET on entry); false when the read
// reported failure.
bool Read(VMFrame* frame, const Ref& ref, RValue* out, const LayerParts* parts = nullptr) {
    const VMServices& s = VM_Services();
    const int32_t scope = ref.scope;
    // Instance and object numbers, the scope for all, and numbers below SCOPE_UNSET go to the
    // target service. This has to come before the switch, whose default case would treat them as
    // scopes of the layer.
    if (scope >= 0 || scope == SCOPE_ALL || scope < SCOPE_UNSET) {
        return s.getFromTarget != nullptr && s.getFromTarget(scope, ref.id, ref.index, out);
    }
    switch (scope) {
        case SCOPE_SELF:
            return ReadSelf(s, frame->self, ref, out);
        case SCOPE_OTHER:
            return ReadSelf(s, frame->other, ref, out);
        case SCOPE_NOONE:
            // The flag makes ReportReadFailure say that no instance was found. PushVariable clears
            // it before the read, so it stands for this read alone.
            ArrayAccessError.targetMissing = true;
            return false;
        case SCOPE_GLOBAL:
            return s.getGlobal != nullptr && s.getGlobal(ref.id, ref.index, out);
        case SCOPE_BUILTIN:
            // A builtin variable that is an array belongs to the globals, any other to the self
            // instance; Write makes the same split, so both ends of an access meet at one place.
            if (s.isArray != nullptr && s.isArray(ref.id))
                return s.getGlobal != nullptr && s.getGlobal(ref.id, ref.index, out);
            return ReadSelf(s, frame->self, ref, out);
        case SCOPE_LOCAL:
            return ReadLocal(frame->locals, ref, out);
        case SCOPE_LOCAL_OR_SELF:
            if (RValue* slot = LocalSlot(frame->locals, ref.id)) {
                if (ZZArrayGet(out, slot, ref.index)) return true;
                // What a failed read of the slot left in out must be gone before self is asked,
                // since the readers expect out to be unset and an unset out is how a missing
                // variable is recognised.
                out->Free();
                out->kind = KIND_UNSET;
            }
            return ReadSelf(s, frame->self, ref, out);
        case SCOPE_CHAIN:
            return s.getScoped != nullptr && s.getScoped(ref.id, ref.index, out);
        case SCOPE_LOCAL_CHAIN:
            // The search goes from the innermost locals outwards and stops at the first set slot
            // or listed variable. If the inner slot is unset and the outer one holds 5, the result
            // is 5. A slot holding undefined counts as set and hides outer variables of the same
            // id. When nothing is found the result is still true, with out unset.
            for (ZZObjectBase* locals = frame->locals; locals != nullptr; locals = locals->outerScope) {
                RValue* slot = LocalSlot(locals, ref.id);
                if (slot != nullptr && slot->Kind() != KIND_UNSET) return ZZArrayGet(out, slot, ref.index);
                if (locals->variables->Contains(ref.id)) return locals->variables->GetValue(ref.id, ref.index, out);
            }
            return true;
        case SCOPE_UNSET:
            return true;
        default:  // -9, -10, -13
            if (!VM_ObjectLayer || (parts == nullptr && scope != SCOPE_ARGUMENT)) {
                VM_Error(frame, "Variable scope %d needs the script object layer", scope);
                return true;
            }
            if (scope == SCOPE_PROPERTY) {
                g_LayerFaces.readProperty(frame, ref, parts->object, out);
            } else if (scope == SCOPE_INDEXED) {
                g_LayerFaces.readElement(frame, ref, parts->object, parts->key, out);
            } else {
                g_LayerFaces.readArgument(frame, ref, out);
            }
            return true;
    }
}

void InvalidObject(VMFrame* frame, const Ref& ref) {
    VM_Error(frame, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.scope,
             VariableName(frame, ref));
}

// Stores a copy of value by ref; false when the write reported failure.
bool Write(VMFrame* frame, const Ref& ref, RValue* value, const LayerParts* parts = nullptr) {
    // False makes DoPop report a failed set. True is also given where a store was dropped or an
    // error has been raised already, and after setGlobal and setScoped, whose outcome is not
    // looked at here; DoPop therefore tests ArrayAccessError.outOfRange as well.
    const VMServices& s = VM_Services();
    const int32_t scope = ref.scope;
    if (scope >= 0) return s.setOnTarget != nullptr && s.setOnTarget(scope, ref.id, ref.index, value);
    switch (scope) {
        case SCOPE_SELF:
        case SCOPE_OTHER: {
            CInstance* instance = scope == SCOPE_SELF ? frame->self : frame->other;
            return instance != nullptr && s.setValue != nullptr && s.setValue(instance, ref.id, ref.index, value);
        }
        case SCOPE_GLOBAL:
            if (s.setGlobal != nullptr) s.setGlobal(ref.id, ref.index, value);
            return true;
        case SCOPE_BUILTIN:
            if (s.isArray != nullptr && s.isArray(ref.id)) {
                if (s.setGlobal != nullptr) s.setGlobal(ref.id, ref.index, value);
                return true;
            }
            return frame->self != nullptr && s.setValue != nullptr && s.setValue(frame->self, ref.id, ref.index, value);
        case SCOPE_LOCAL: {
            ZZObjectBase* locals = frame->locals;
            if (locals == nullptr) return true;  // dropped
            if (RValue* slot = LocalSlot(locals, ref.id)) {
                ZZSetIndexed(slot, value, ref.index);
            } else {
                locals->variables->SetValue(ref.id, ref.index, value);
            }
            return true;
        }
        case SCOPE_LOCAL_OR_SELF:
            // An id that has a slot goes to the locals even if that slot is still unset; self
            // receives the value only when there is no slot for the id.
            if (RValue* slot = LocalSlot(frame->locals, ref.id)) {
                ZZSetIndexed(slot, value, ref.index);
                return true;
            }
            if (frame->self == nullptr) return true;  // dropped
            return s.setValue != nullptr && s.setValue(frame->self, ref.id, ref.index, value);
        case SCOPE_CHAIN:
            if (s.setScoped != nullptr) s.setScoped(ref.id, ref.index, value);
            return true;
        case SCOPE_LOCAL_CHAIN:
            if (frame->locals == nullptr) return true;  // dropped
            // The store goes to the first scope, counted outwards, that already has the variable,
            // by the same test as in Read. It creates nothing: if no scope has it, the result is
            // false and DoPop reports the failed set. Special form 9 of DoPop is what enters a
            // variable in the innermost locals.
            for (ZZObjectBase* locals = frame->locals; locals != nullptr; locals = locals->outerScope) {
                RValue* slot = LocalSlot(locals, ref.id);
                if (slot != nullptr && slot->Kind() != KIND_UNSET) {
                    ZZSetIndexed(slot, value, ref.index);
                    return true;
                }
                if (locals->variables->Contains(ref.id)) {
                    locals->variables->SetValue(ref.id, ref.index, value);
                    return true;
                }
            }
            return false;
        case SCOPE_PROPERTY:
        case SCOPE_INDEXED:
        case SCOPE_ARGUMENT:
            if (!VM_ObjectLayer || (parts == nullptr && scope != SCOPE_ARGUMENT)) {
                // The error is raised here and the result below is true, so that DoPop does not
                // add its message about a read-only variable.
                VM_Error(frame, "Variable scope %d needs the script object layer", scope);
            } else if (scope == SCOPE_PROPERTY) {
                g_LayerFaces.writeProperty(frame, ref, parts->object, value);
            } else if (scope == SCOPE_INDEXED) {
                g_LayerFaces.writeElement(frame, ref, parts->object, parts->key, value);
            } else {
                g_LayerFaces.writeArgument(frame, ref, value);
            }
            return true;
        default:  // all, noone, unset and below
            InvalidObject(frame, ref);
            return true;
    }
}

// The delete form: whether the variable was deleted. Scopes without a delete
// form change nothing and give false.
bool Delete(VMFrame* frame, const Ref& ref, bool* failed) {
    const VMServices& s = VM_Services();
    switch (ref.scope) {
        case SCOPE_LOCAL: {
            RValue* slot = LocalSlot(frame->locals, ref.id);
            // Nothing is removed for a plain local. The answer is true when the slot holds
            // undefined at this moment, and false for an id without a slot.
            return slot != nullptr && slot->Kind() == KIND_UNDEFINED;
        }
        case SCOPE_CHAIN:
            return s.deleteScoped != nullptr && s.deleteScoped(ref.id, ref.index);
        case SCOPE_LOCAL_CHAIN:
            if (frame->locals == nullptr) return false;
            for (ZZObjectBase* locals = frame->locals; locals != nullptr; locals = locals->outerScope) {
                RValue* slot = LocalSlot(locals, ref.id);
                if (slot != nullptr && slot->Kind() != KIND_UNSET) {
                    // The first scope that has the variable decides. If its slot is not
                    // configurable the answer is false, and the search does not go on to an outer
                    // variable of the same id. Otherwise the slot is freed in place; the slot
                    // array keeps its length.
                    if ((slot->flags & PROP_CONFIGURABLE) == 0) return false;
                    slot->Free();
                    return true;
                }
                if (VariableListNode* node = locals->variables->FindId(ref.id)) {
                    // A variable in the list is not removed: its value is read into a temporary,
                    // and the answer is whether that value is undefined.
                    RValue value;
                    value.kind = KIND_UNSET;
                    locals->variables->GetValue(ref.id, ARRAY_INDEX_NONE, &value);
                    const bool undefined = value.Kind() == KIND_UNDEFINED;
                    value.Free();
                    (void)node;
                    return undefined;
                }
            }
            *failed = true;
            // Reached when the whole chain was walked without a match. This is the one place that
            // sets failed, which makes DoPop raise an error before it pushes the false result.
            return false;
        default:
            return false;
    }
}

void ReportReadFailure(VMFrame* frame, const Ref& ref, const char* what) {
    const ArrayAccessErrorRecord& e = ArrayAccessError;
    const VMServices& s = VM_Services();
    // The index error is tested first, then the missing target, and what is left gets the general
    // text. The two flags have to be cleared before the read, or an earlier access would choose
    // the message.
    if (e.outOfRange) {
        VM_Error(frame, "%s :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)", what,
                 e.row, e.column, e.rowCount, e.columnCount, ref.scope, VariableName(frame, ref), ref.id, ref.index);
    } else if (e.targetMissing) {
        const char* name = s.objectName != nullptr ? s.objectName(ref.scope) : nullptr;
        VM_Error(frame, "Unable to find any instance for object index '%d' name '%s'", ref.scope,
                 name != nullptr ? name : "<undefined>");
    } else {
        // For self the message shows the id of the actual instance instead of the scope number,
        // when there is an instance.
        const int32_t scope = ref.scope == SCOPE_SELF && frame->self != nullptr ? frame->self->id : ref.scope;
        VM_Error(frame, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", scope, VariableName(frame, ref), ref.id,
                 ref.index);
    }
}

// Pushes value (16 bytes, its references move) below top.
[[gnu::always_inline]] inline uint8_t* PushValue(VMFrame* frame, uint8_t* top, const RValue& value) {
    // The stack grows downwards, and Reserve may move its block, so the value is written relative
    // to the pointer it returns and not to the old top.
    uint8_t* room = Reserve(frame, top, 16);
    if (room == nullptr) {
        // The caller has handed the value over whether or not there is room, so its references are
        // released here; otherwise nothing would own them.
        RValue v = value;
        v.Free();
        return top;
    }
    room -= 16;
    PutValue(frame, room, value);
    return room;
}

uint8_t* PushVariable(uint32_t word, uint8_t* top, const uint8_t* operand, VMFrame* frame) {
    // The parts leave the stack in the order reference, object, key, and then one value goes on. A
    // -10 reference with index and scope on the stack takes 4 + 4 + 32 = 40 bytes and pushes 16,
    // so without a growth of the stack the new top is 24 bytes above the old one.
    Ref ref{};
    const int32_t taken = TakeRef(frame, word, operand, top, &ref, "Push");
    if (taken < 0) return top;
    top += taken;
    LayerParts parts;
    const int32_t partBytes = TakeParts(frame, ref, top, &parts, "Push");
    if (partBytes < 0) return top;
    top += partBytes;
    RValue value;
    value.kind = KIND_UNSET;
    // Read sets these flags but does not clear them, and ReportReadFailure chooses its message by
    // them.
    ArrayAccessError.outOfRange = false;
    ArrayAccessError.targetMissing = false;
    const bool ok = Read(frame, ref, &value, &parts);
    if (!ok) {
        ReportReadFailure(frame, ref, "Push");
    } else if (value.Kind() == KIND_UNSET && !VM_ObjectLayer) {
        // With the object layer on, an unset value is pushed without an error, and DoPop or
        // DoPopNull throws a ReferenceError when it gets there. After an error reported here a
        // value is still pushed, so the depth of the stack does not depend on the outcome of the
        // read.
        const VMServices& s = VM_Services();
        const int32_t target = ref.scope == SCOPE_SELF && frame->self != nullptr ? frame->self->id : ref.scope;
        VM_Error(frame, "Variable %s.%s(%d, %d) not set before reading it.", ObjectName(s, target),
                 VariableName(frame, ref), ref.id, ref.index);
    }
    return PushValue(frame, top, value);
}

}  // namespace

// ------------------------------------------------------------------- push

uint8_t* DoPush(uint32_t word, uint8_t* top, const uint8_t* operand, VMFrame* frame) {
    const bool hasOperand = (VM_Opcode(word) & VM_OPF_OPERAND) != 0;
    const uint32_t type = VM_Type1(word);
    if (type == OPTYPE_VARIABLE) {
        top = PushVariable(word, top, hasOperand ? operand : nullptr, frame);
        return frame->aborted ? top : VM_GrowStack(top, frame);
    }
    // These types read their value from the operand further down. OPTYPE_SPECIAL is let through
    // because its value lies in the word itself.
    if (!hasOperand && type != OPTYPE_SPECIAL && type < 8) {
        Fault(frame, "DoPush :: a push of type %u without its operand", type);
        return top;
    }
    // A string takes 4 bytes on the stack because a handle is pushed, not the text. A type of size
    // 0 pushes nothing.
    const uint32_t size = type == OPTYPE_SPECIAL                                  ? 4
                          : (type == OPTYPE_STRING || type == OPTYPE_DEBUGSTRING) ? 4
                                                                                  : VM_OperandSize(type);
    if (size == 0) return top;
    uint8_t* room = Reserve(frame, top, size);
    if (room == nullptr) return top;
    room -= size;
    switch (type) {
        case OPTYPE_STRING: {
            // The operand is the number of a string, not its address. The stack gets a new record
            // of its own for each push, and a number without a text gives the handle 0, which
            // TakePopValue and CopySlot accept.
            const char* text = VM_StringText(Load<int32_t>(operand));
            PutString(frame, room, text != nullptr ? VM_StringHandle(new RefCountedString(text)) : 0);
            break;
        }
        case OPTYPE_DEBUGSTRING: {
            // The debugger's string table of the watch being evaluated.
            const char* text = VM_DebugStringText(Load<int32_t>(operand));
            PutString(frame, room, text != nullptr ? VM_StringHandle(new RefCountedString(text)) : 0);
            break;
        }
        case OPTYPE_SPECIAL:
            PutRaw<int32_t>(frame, room, VM_Immediate(word));
            break;
        default:
            Clear(frame, room, size);
            std::memcpy(room, operand, size);
    }
    return VM_GrowStack(room, frame);
}

namespace {
[[gnu::always_inline]] inline uint8_t* PushSlot(uint32_t word, uint8_t* top, const uint8_t* operand, VMFrame* frame,
                                                ZZObjectBase* object, const char* what) {
    (void)word;
    // The operand gives the id; its flags are masked away and no index is used. The slot is tried
    // first, and the variable list is searched just for objects without a slot array, as in
    // ReadLocal. An unset value is reported here whether or not the object layer is on, and is
    // pushed all the same.
    const int32_t id = static_cast<int32_t>(Load<uint32_t>(operand) & VR_ID_MASK);
    RValue value;
    value.kind = KIND_UNSET;
    if (RValue* slot = LocalSlot(object, id)) {
        value = *slot;
    } else if (object != nullptr && !HasSlotArray(object)) {
        // An object without a slot array keeps its variables in its list.
        object->variables->GetValue(id, ARRAY_INDEX_NONE, &value);
    }
    if (value.Kind() == KIND_UNSET) {
        const int32_t kind = object == frame->locals ? VARSCOPE_LOCAL : VARSCOPE_GLOBAL;
        VM_Error(frame, "%s variable %s(%d, %d) not set before reading it.", what,
                 Code_Variable_GetName(frame->name, kind, id), id, ARRAY_INDEX_NONE);
    }
    return PushValue(frame, top, value);
}
}  // namespace

namespace {
// push.l, push.g and push.b name their variable in an operand of 4 bytes (or
// more) after the word; a word without one is damaged.
bool HasVariableOperand(uint32_t word, VMFrame* frame, const char* handler) {
    // The operand bit alone is not enough: an operand type of fewer than 4 bytes would let the
    // 4-byte load of the id run past the operand.
    if ((VM_Opcode(word) & VM_OPF_OPERAND) != 0 && VM_OperandSize(VM_Type1(word)) >= 4) return true;
    Fault(frame, "%s :: the instruction has no variable operand", handler);
    return false;
}
}  // namespace

// Null locals are allowed: PushSlot then finds neither slot nor list, reports the variable as not
// set and pushes the unset value.
uint8_t* DoPushLocal(uint32_t word, uint8_t* top, const uint8_t* operand, VMFrame* frame) {
    if (!HasVariableOperand(word, frame, "DoPushLocal")) return top;
    return PushSlot(word, top, operand, frame, frame->locals, "local");
}

// Goes to the slots of g_pGlobal directly, where PushVariable asks the getGlobal service for the
// same scope.
uint8_t* DoPushGlobal(uint32_t word, uint8_t* top, const uint8_t* operand, VMFrame* frame) {
    if (!HasVariableOperand(word, frame, "DoPushGlobal")) return top;
    return PushSlot(word, top, operand, frame, g_pGlobal, "global");
}

uint8_t* DoPushBuiltin(uint32_t word, uint8_t* top, const uint8_t* operand, VMFrame* frame) {
    if (!HasVariableOperand(word, frame, "DoPushBuiltin")) return top;
    const VMServices& s = VM_Services();
    const int32_t id = static_cast<int32_t>(Load<uint32_t>(operand) & VR_ID_MASK);
    // Without the service the count is 0, so an id from 0 upwards ends in the range error below.
    const int32_t count = s.builtinCount != nullptr ? s.builtinCount() : 0;
    RValue value;
    // The kind is set before the lookup, so that an id out of range still pushes a value of kind
    // real and the stack keeps its expected depth.
    value.kind = KIND_REAL;
    if (id < count && s.builtinGet != nullptr) {
        s.builtinGet(id, ARRAY_INDEX_NONE, &value);
    } else {
        VM_Error(frame, "DoPushBuiltin :: variable index is out of range %d max is %d", id, count);
    }
    return PushValue(frame, top, value);
}

uint8_t* DoPushImmediate(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    uint8_t* room = Reserve(frame, top, 4);
    if (room == nullptr) return top;
    room -= 4;
    PutRaw<int32_t>(frame, room, VM_Immediate(word));
    return room;
}

// -------------------------------------------------------------------- pop

namespace {

// Takes the value of type from at into value; returns its size, -1 for a
// type pop cannot store, -2 after a fault (no value or string lies there).
int32_t TakePopValue(VMFrame* frame, uint32_t type, uint8_t* at, RValue* value) {
    // The numeric types are converted from their slot. A caller must tell the two negative results
    // apart: after -2 it stops, while after -1 DoPop raises an error, carries on with an unset
    // value and steps over the slot.
    switch (type) {
        case OPTYPE_DOUBLE:
        case OPTYPE_INT32:
        case OPTYPE_INT64:
        case OPTYPE_BOOL:
            VMSlotToRValue(value, type, at);
            return static_cast<int32_t>(VMSlotSize(type));
        case OPTYPE_VARIABLE:
            return TakeValue(frame, at, value, "Pop") ? 16 : -2;
        case OPTYPE_STRING: {
            RefCountedString* record = nullptr;
            if (!TakeString(frame, at, &record, "Pop")) return -2;
            value->kind = KIND_STRING;
            value->flags = 0;
            value->v64 = 0;
            // Handle 0 gives no record, so a record made from a null text stands in and the value
            // has a string to point to. The cast makes the argument a const char* for the choice
            // of constructor.
            value->pString = record != nullptr ? record : new RefCountedString(static_cast<const char*>(nullptr));
            return 4;
        }
        default:
            return -1;
    }
}

// The top s bytes sink beneath the d bytes below them, their tags with them;
// a fault, changing nothing, when either part's edge cuts through a value.
bool SinkTop(VMFrame* frame, uint8_t* top, uint32_t s, uint32_t d, const char* handler) {
    // The three edges are the top, the border between the two parts and the end of the lower one.
    // Both sizes must be multiples of 4, since one tag byte belongs to 4 bytes of the stack.
    if (InsideGroup(frame, top) || InsideGroup(frame, top + s) || InsideGroup(frame, top + s + d)) {
        Fault(frame, "%s :: the values moved would cut through a value", handler);
        return false;
    }
    // Sized for the largest caller: the swap form of DoDup moves up to 15 values of 16 bytes,
    // which is 240 bytes and 60 tags.
    uint8_t saved[16 * 15];
    uint8_t savedTags[4 * 15];
    uint8_t* tags = TagsAt(frame, top);
    // The upper part is saved first because the move overwrites it. With s = 16 and d = 32, bytes
    // 16 to 47 move to 0 to 31 and the saved 16 go to 32 to 47; tags 4 to 11 move to 0 to 7 and
    // the saved four follow. The two ranges of the move overlap when d is greater than s, hence
    // memmove.
    std::memcpy(saved, top, s);
    std::memcpy(savedTags, tags, s / 4);
    std::memmove(top, top + s, d);
    std::memmove(tags, tags + s / 4, d / 4);
    std::memcpy(top + d, saved, s);
    std::memcpy(tags + d / 4, savedTags, s / 4);
    return true;
}

uint8_t* PopSpecial(uint32_t word, uint8_t* top, VMFrame* frame) {
    const uint32_t s = VMSlotSize(VM_Type2(word));
    // Both low bytes of the word are signed counts of 4-byte units. With 0x0204 the distance is 16
    // and the move 8: the top slot sinks beneath the next 16 bytes, then 8 bytes are dropped. With
    // 0xFE04 the move is -8, and 8 zero bytes are pushed instead. A negative distance is refused
    // before it is cast to unsigned.
    const int32_t d = 4 * static_cast<int8_t>(word & 0xFF);
    const int32_t move = 4 * static_cast<int8_t>((word >> 8) & 0xFF);
    if (d < 0 || !Take(frame, top, s + static_cast<uint32_t>(d), "Pop")) {
        if (d < 0) Fault(frame, "Pop :: Execution Error - a negative distance %d", d);
        return top;
    }
    if (!SinkTop(frame, top, s, static_cast<uint32_t>(d), "Pop")) return top;
    if (move >= 0) {
        if (!Take(frame, top, static_cast<uint32_t>(move), "Pop")) return top;
        return top + move;
    }
    uint8_t* room = Reserve(frame, top, static_cast<uint32_t>(-move));
    if (room == nullptr) return top;
    PutZeros(frame, room + move, static_cast<uint32_t>(-move));
    // The move is negative here, so adding it goes down the stack to the start of the zeros just
    // written.
    return room + move;
}

}  // namespace

uint8_t* DoPop(uint32_t word, uint8_t* top, const uint8_t* operand, VMFrame* frame) {
    const uint32_t form = VM_Type1(word);
    const uint32_t type = VM_Type2(word);
    // The common store of a value into a local or a global named in the word: the general path below does
    // the same with every decision on the way.
    constexpr uint32_t kNamedForm = VR_SCOPE_IN_WORD | VR_NO_INDEX;
    const int32_t scope = VM_Immediate(word);
    if (form == OPTYPE_VARIABLE && type == OPTYPE_VARIABLE && (VM_Opcode(word) & VM_OPF_OPERAND) != 0 &&
        (scope == SCOPE_LOCAL || scope == SCOPE_GLOBAL) && !VM_ObjectLayer) {
        const uint32_t r = Load<uint32_t>(operand);
        const int32_t id = static_cast<int32_t>(r & VR_ID_MASK);
        const VMServices& s = VM_Services();
        // The flags must be exactly those of a name with its scope in the word and no index, so an
        // instance id or an index on the stack leads to the general path. VR_CLEAR_CONFIGURABLE is
        // masked out because it has an effect just for the form with the value on top, which does
        // not come here.
        const bool named = (r & (VR_FLAG_MASK & ~VR_CLEAR_CONFIGURABLE)) == kNamedForm;
        RValue* slot = named && scope == SCOPE_LOCAL ? LocalSlot(frame->locals, id) : nullptr;
        const bool global = named && scope == SCOPE_GLOBAL && s.setGlobal != nullptr;
        // CanTake and IsValue ask without raising a fault. When either says no, nothing has been
        // changed yet, and the general path meets the same stack and raises the fault itself.
        if ((slot != nullptr || global) && CanTake(frame, top, 16) && IsValue(frame, top)) {
            RValue value;
            TakeValue(frame, top, &value, "Pop");
            if (slot != nullptr) {
                ZZSetIndexed(slot, &value, ARRAY_INDEX_NONE);
            } else {
                ArrayAccessError.outOfRange = false;
                s.setGlobal(id, ARRAY_INDEX_NONE, &value);
            }
            value.Free();
            return top + 16;
        }
    }
    if (form == OPTYPE_SPECIAL) return PopSpecial(word, top, frame);
    if (form != OPTYPE_INT32 && form != OPTYPE_VARIABLE) {
        VM_Error(frame, "Pop :: Execution Error - Instruction malformed");
        return top;
    }
    const uint8_t* ref_operand = (VM_Opcode(word) & VM_OPF_OPERAND) != 0 ? operand : nullptr;
    RValue value;
    value.kind = KIND_UNSET;
    uint8_t* at = top;
    // The form tells the order on the stack. OPTYPE_INT32 has the value on top and the reference
    // parts beneath it, OPTYPE_VARIABLE the reverse. For an int32 with index and scope on the
    // stack, the value lies at top in the first form and at top + 8 in the second; both take 12
    // bytes.
    const bool valueFirst = form == OPTYPE_INT32;
    // Types 8 and 9 of the variable form carry no value: 8 deletes the variable and pushes the
    // result, 9 enters it in the locals and pushes nothing.
    const bool special = !valueFirst && (type == 8 || type == 9);
    const uint32_t valueSize = special ? 0 : VMSlotSize(type);
    if (valueFirst) {
        if (!Take(frame, at, valueSize, "Pop")) return top;
        const int32_t size = TakePopValue(frame, type, at, &value);
        if (size == -2) return top;
        if (size < 0) {
            VM_Error(frame, "Pop :: Execution Engine");
            value.kind = KIND_UNSET;
        }
        at += valueSize;
        if (frame->aborted) return at;
    }
    Ref ref{};
    const int32_t taken = TakeRef(frame, word, ref_operand, at, &ref, "Pop");
    if (taken < 0) {
        // In the form with the value on top, the value has left the stack by now and belongs to
        // this function, so it has to be freed on the way out.
        value.Free();
        return top;
    }
    at += taken;
    LayerParts parts;
    const int32_t partBytes = TakeParts(frame, ref, at, &parts, "Pop");
    if (partBytes < 0) {
        value.Free();
        return top;
    }
    at += partBytes;
    if (!valueFirst && !special) {
        if (!Take(frame, at, valueSize, "Pop")) return top;
        const int32_t size = TakePopValue(frame, type, at, &value);
        if (size == -2) return top;
        if (size < 0) {
            VM_Error(frame, "Pop :: Execution Engine");
            value.kind = KIND_UNSET;
        }
        at += valueSize;
    }
    const uint32_t refWord = ref_operand != nullptr ? Load<uint32_t>(ref_operand) : 0;
    // Delete refuses a chain variable whose slot lacks this flag.
    if (valueFirst && (refWord & VR_CLEAR_CONFIGURABLE) != 0 && type == OPTYPE_VARIABLE)
        value.flags &= ~PROP_CONFIGURABLE;

    // Members of the layer's objects have to be handled before the general delete, which knows no
    // -9 or -10 and would answer false. When deleteMember gives false, no result is pushed.
    if (special && type == 8 && TakesParts(ref) && VM_ObjectLayer) {
        RValue result;
        if (!g_LayerFaces.deleteMember(frame, ref, parts.object, parts.key, &result)) {
            result.Free();
            return at;
        }
        return PushValue(frame, at, result);
    }
    if (special && type == 8) {
        bool failed = false;
        const bool deleted = Delete(frame, ref, &failed);
        if (failed)
            VM_Error(frame, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                     VariableName(frame, ref));
        RValue result;
        // The result is pushed after a failed delete too, so the instruction leaves one value on
        // the stack in either case.
        result.val = deleted ? 1.0 : 0.0;
        result.kind = KIND_BOOL;
        return PushValue(frame, at, result);
    }
    if (special && type == 9) {
        // The innermost locals alone are touched, even if an outer scope has a variable of the
        // same id, so that later chain reads and writes stop at the inner one. Other scopes are
        // passed over without an error.
        if (ref.scope == SCOPE_LOCAL_CHAIN && ref.id != VARIABLE_USER_BASE && frame->locals != nullptr) {
            RValue undefined;
            if (RValue* slot = LocalSlot(frame->locals, ref.id)) {
                ZZSetIndexed(slot, &undefined, ARRAY_INDEX_NONE);
            } else {
                frame->locals->variables->SetValue(ref.id, ARRAY_INDEX_NONE, &undefined);
            }
        }
        return at;
    }
    // With the layer on, an unset variable is pushed without an error, so it is caught here before
    // it can be stored. The operands count as taken, and an unset value has nothing to free.
    if (VM_ObjectLayer && value.Kind() == KIND_UNSET) {
        char text[2048];
        std::snprintf(text, sizeof text, "Attempting to set variable %s to an invalid value", VariableName(frame, ref));
        Throw(frame, "ReferenceError", text);
        return at;
    }
    // Cleared first because some setters give no result that Write passes on, and the flag is then
    // the one sign of a bad index. It is tested before ok, so that a single message is raised.
    ArrayAccessError.outOfRange = false;
    const bool ok = Write(frame, ref, &value, &parts);
    if (ArrayAccessError.outOfRange) {
        const ArrayAccessErrorRecord& e = ArrayAccessError;
        VM_Error(frame, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)", e.row,
                 e.column, e.rowCount, e.columnCount, ref.scope, VariableName(frame, ref), ref.id, ref.index);
    } else if (!ok) {
        VM_Error(frame, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                 VariableName(frame, ref));
    }
    value.Free();
    return at;
}

// -------------------------------------------------------------------- dup

namespace {

// Copies the slot of type at from to to by the copy rules of its type; a
// fault (false) when the tags say that no value or string lies at from.
bool CopySlot(VMFrame* frame, uint32_t type, uint8_t* to, uint8_t* from) {
    if (type == OPTYPE_VARIABLE) {
        if (!IsValue(frame, from)) {
            Fault(frame, "DoDup :: no value lies on the value stack where the instruction copies one");
            return false;
        }
        // The loaded source shares its references with the slot it came from. The assignment makes
        // a copy for the new slot, PutValue hands that copy to the stack, and the local is then
        // blanked so that it no longer names what the stack owns.
        const RValue source = LoadValue(from);
        RValue copy;
        copy = source;
        PutValue(frame, to, copy);
        copy.v64 = 0;
        copy.kind = KIND_UNDEFINED;
    } else if (type == OPTYPE_STRING) {
        if (!IsString(frame, from)) {
            Fault(frame, "DoDup :: no string lies on the value stack where the instruction copies one");
            return false;
        }
        // The copy gets a record of its own with the same text, so the two slots can be released
        // independently. Handle 0 is copied as 0.
        RefCountedString* record = VM_StringFromHandle(Load<uint32_t>(from));
        PutString(frame, to, record != nullptr ? VM_StringHandle(new RefCountedString(record->text)) : 0);
    } else {
        Clear(frame, to, VMSlotSize(type));
        std::memcpy(to, from, VMSlotSize(type));
    }
    return true;
}

}  // namespace

uint8_t* DoDup(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    const uint32_t type = (word >> 16) & 0xFF;
    const uint32_t size = type < 7 ? VMSlotSize(type) : 0;
    // Bit 15 clear with something in bits 8 to 14 means swap. A plain dup therefore has these bits
    // at zero and a count of at most 255, while the form with bit 15 set can use 15 bits.
    if ((word & 0xFF00) != 0 && (word & 0x8000) == 0) {
        // Swap form: the top e values sink beneath the next g.
        if (type == OPTYPE_VARIABLE) {
            // The counts are the two halves of the low byte, in values of 16 bytes. With 0x23, e
            // is 2 and g is 3: the top 32 bytes sink beneath the next 48.
            const uint32_t e = (word >> 4) & 0xF, g = word & 0xF;
            if (!Take(frame, top, 16 * (e + g), "DoDup")) return top;
            SinkTop(frame, top, 16 * e, 16 * g, "DoDup");
        } else if (type < 7) {
            VM_Error(frame, "Argument type %d currently unhandled by DoDup swap mode", static_cast<int32_t>(type));
        }
        return top;
    }
    if (size == 0) return top;
    const uint32_t count = word & 0x7FFF;
    // Offsets from the block's end survive a growth of the stack.
    auto end = [frame] { return frame->stackBlock + frame->stackSize; };
    if ((word & 0x8000) != 0) {
        if (!Take(frame, top, size * (count + 1), "DoDup")) return top;
        // The form with bit 15 set copies one slot that lies count slots below the top. With
        // 0x8002 and 16-byte values, 48 bytes must be present and the source is top + 32. Its
        // distance from the block's end is kept, because Reserve may move the block.
        const int64_t fromBack = end() - (top + int64_t{size} * count);
        uint8_t* room = Reserve(frame, top, size);
        if (room == nullptr) return top;
        room -= size;
        // If the copy fails, the old top is worked out again within the block as it is now: the
        // source address less the count slots above it.
        return CopySlot(frame, type, room, end() - fromBack) ? room : end() - fromBack - int64_t{size} * count;
    }
    // The plain form copies count + 1 slots, so a count of 0 copies one and a count of 1 with
    // 4-byte slots copies 8 bytes. The copies keep their order.
    const uint32_t bytes = size * (count + 1);
    if (!Take(frame, top, bytes, "DoDup")) return top;
    const int64_t back = end() - top;
    uint8_t* room = Reserve(frame, top, bytes);
    if (room == nullptr) return top;
    // The old top may point into a block that has since moved, so it is rebuilt from its distance
    // to the end before the slots are read.
    top = end() - back;
    room -= bytes;
    for (uint32_t i = 0; i <= count; ++i) {
        if (!CopySlot(frame, type, room + size * i, top + size * i)) return top;
    }
    return room;
}

// ------------------------------------------------------------------- popz

uint8_t* DoPopNull(uint32_t word, uint8_t* top, const uint8_t*, VMFrame* frame) {
    const uint32_t type = VM_Type1(word);
    switch (type) {
        case OPTYPE_DOUBLE:
        case OPTYPE_INT64:
            return Take(frame, top, 8, "DoPopNull") ? top + 8 : top;
        case OPTYPE_FLOAT:
        case OPTYPE_INT32:
        case OPTYPE_BOOL:
            return Take(frame, top, 4, "DoPopNull") ? top + 4 : top;
        case OPTYPE_VARIABLE:
            if (!Take(frame, top, 16, "DoPopNull")) return top;
            // The test has to come before ReleaseSlot, while the value is still there. The slot is
            // released and dropped after the throw as well, so the stack is in order for whatever
            // handles the error.
            if (IsValue(frame, top) && LoadValue(top).Kind() == KIND_UNSET)
                Throw(frame, "ReferenceError", "DoPopNull : Could not find variable");
            ReleaseSlot(frame, OPTYPE_VARIABLE, top);
            return top + 16;
        case OPTYPE_STRING:
            if (!Take(frame, top, 4, "DoPopNull")) return top;
            // The slot owns its string record, so moving the top alone would leave the record
            // without an owner.
            ReleaseSlot(frame, OPTYPE_STRING, top);
            return top + 4;
        default:
            return top;
    }
}

}  // namespace vm
