// Shared by the interpreter's source files: stack access in 4-byte units,
// the tag map that says what each unit of the stack holds, the bounds
// checks every handler makes, and the handler table.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Code/VM_ExecRun.h"

namespace vm {

// Values on the stack need not lie on their natural alignment (a 4-byte slot
// beneath an 8- or 16-byte one), so every access copies.
template <class T>
inline T Load(const uint8_t* at) {
    T v;
    std::memcpy(static_cast<void*>(&v), at, sizeof(T));
    return v;
}
template <class T>
inline void Store(uint8_t* at, const T& v) {
    std::memcpy(static_cast<void*>(at), static_cast<const void*>(&v), sizeof(T));
}
inline RValue LoadValue(const uint8_t* at) {
    RValue v;
    std::memcpy(static_cast<void*>(&v), at, sizeof(RValue));
    return v;
}
// Moves value's 16 bytes (and its references) to the stack.
inline void StoreValue(uint8_t* at, const RValue& v) { std::memcpy(at, static_cast<const void*>(&v), sizeof(RValue)); }
inline void StoreUndefined(uint8_t* at) { StoreValue(at, RValue{}); }

// ----------------------------------------------------------------- tag map
//
// One tag per 4-byte unit of the stack block (frame->stackTags), written by
// the engine alone: a value it made takes four units tagged 1, 2, 3, 4; a
// with-record 5, 6, 7, 8; a string handle one unit tagged 9; everything else
// is raw (0). The tags of a value or with-record are set and cleared as a
// whole, and moves that would cut one apart are refused, so a group is
// always whole.
//
// - A value, string or with-record is read only where its tags say so
//   (IsValue, IsString, IsWith); anything else there is damaged byte code.
// - Whoever takes one off the stack (its references move out or are
//   released) clears its tags (Untag).
// - Every write goes through Clear first: what the units still hold (a value
//   or string that damaged byte code dropped as raw bytes, or cut into) is
//   released before it is overwritten. ReleaseBlock releases what a run
//   leaves in its block.
constexpr uint8_t kTagRaw = 0;
constexpr uint8_t kTagValue = 1;              // 1-4
constexpr uint8_t kTagWith = 5;               // 5-8
constexpr uint8_t kTagString = 9;             // one unit
constexpr uint32_t kValueTags = 0x04030201u;  // the four tags of a value as one little-endian word
constexpr uint32_t kWithTags = 0x08070605u;

inline uint8_t* TagsAt(const VMFrame* frame, const uint8_t* at) {
    return frame->stackTags + ((at - frame->stackBlock) >> 2);
}
inline bool IsValue(const VMFrame* frame, const uint8_t* at) { return Load<uint32_t>(TagsAt(frame, at)) == kValueTags; }
inline bool IsString(const VMFrame* frame, const uint8_t* at) { return *TagsAt(frame, at) == kTagString; }
inline bool IsWith(const VMFrame* frame, const uint8_t* at) { return Load<uint32_t>(TagsAt(frame, at)) == kWithTags; }
// at lies inside a value or with-record, not at its start: a move or a cut
// there would split it.
inline bool InsideGroup(const VMFrame* frame, const uint8_t* at) {
    const uint8_t t = *TagsAt(frame, at);
    return t != kTagValue && t != kTagWith && t != kTagRaw && t != kTagString;
}

// Releases what the units of [at, at + bytes) hold, whole groups at a time.
void ClearSlow(VMFrame* frame, uint8_t* at, uint32_t bytes);
// Makes [at, at + bytes) raw before it is written (bytes a multiple of 4).
inline void Clear(VMFrame* frame, uint8_t* at, uint32_t bytes) {
    const uint8_t* t = TagsAt(frame, at);
    bool empty;
    switch (bytes) {
        case 4:
            empty = t[0] == 0;
            break;
        case 8:
            empty = Load<uint16_t>(t) == 0;
            break;
        case 16:
            empty = Load<uint32_t>(t) == 0;
            break;
        default:
            empty = false;
    }
    if (!empty) ClearSlow(frame, at, bytes);
}
// Clears the tags of what was taken off [at, at + bytes).
inline void Untag(VMFrame* frame, uint8_t* at, uint32_t bytes) { std::memset(TagsAt(frame, at), 0, bytes >> 2); }

// The writes: raw bytes, a value (its references move to the stack), a
// string handle (its reference moves to the slot).
template <class T>
inline void PutRaw(VMFrame* frame, uint8_t* at, const T& v) {
    static_assert(sizeof(T) % 4 == 0, "the stack counts in 4-byte units");
    Clear(frame, at, sizeof(T));
    Store(at, v);
}
inline void PutValue(VMFrame* frame, uint8_t* at, const RValue& v) {
    Clear(frame, at, 16);
    StoreValue(at, v);
    Store<uint32_t>(TagsAt(frame, at), kValueTags);
}
inline void PutReal(VMFrame* frame, uint8_t* at, double d) {
    RValue v;
    v.val = d;
    v.kind = KIND_REAL;
    PutValue(frame, at, v);
}
inline void PutString(VMFrame* frame, uint8_t* at, uint32_t handle) {
    Clear(frame, at, 4);
    Store<uint32_t>(at, handle);
    *TagsAt(frame, at) = kTagString;
}
// Zeroed raw bytes.
inline void PutZeros(VMFrame* frame, uint8_t* at, uint32_t bytes) {
    ClearSlow(frame, at, bytes);
    std::memset(at, 0, bytes);
}

// The run ends with text as its run-time error whether errors are muted or
// not: what damaged byte code asked for cannot be carried out.
void Fault(VMFrame* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The reads that take a value or a string handle off the stack: false, after
// a fault naming handler, when the tags say that none lies at at. A value
// moves to *out with its references; a string's record comes with one
// reference of its own (null for a missing text).
bool TakeValue(VMFrame* frame, uint8_t* at, RValue* out, const char* handler);
bool TakeString(VMFrame* frame, uint8_t* at, RefCountedString** out, const char* handler);
// Makes a string slot's handle for record (one reference of the caller's
// moves to the slot; null: a missing text).
inline void PutStringRecord(VMFrame* frame, uint8_t* at, RefCountedString* record) {
    PutString(frame, at, VM_StringHandle(record));
}

// Releases the value of type in the slot at at (strings and variable values)
// when the tags say it holds one; raw bytes there are left alone.
void ReleaseSlot(VMFrame* frame, uint32_t type, uint8_t* at);
// Releases every value and string left in the block (the end of a run).
void ReleaseBlock(VMFrame* frame);

// Bytes between the top and the current call record: what an instruction
// may take.
inline bool CanTake(const VMFrame* frame, const uint8_t* top, uint32_t bytes) {
    return static_cast<uint64_t>(frame->callRecord - top) >= bytes;
}
// Checks that bytes may be taken; a fault otherwise.
bool Take(VMFrame* frame, const uint8_t* top, uint32_t bytes, const char* handler);
// Grows the block by 16384 bytes whatever the margin; returns the moved top.
uint8_t* GrowBlock(uint8_t* top, VMFrame* frame);
// Bytes the stack keeps free below the top after every push.
constexpr int32_t kStackMargin = 1024;
// Makes room for bytes below the top (the stack grows when needed); null,
// after a fault, when it cannot.
uint8_t* ReserveGrowing(VMFrame* frame, uint8_t* top, uint32_t bytes);
inline uint8_t* Reserve(VMFrame* frame, uint8_t* top, uint32_t bytes) {
    if (top - frame->stackBlock >= static_cast<int64_t>(bytes) + kStackMargin) [[likely]]
        return top;
    return ReserveGrowing(frame, top, bytes);
}

// The handlers' ReferenceErrors and TypeErrors (kind names which): thrown as
// the script-object layer's exceptions while it is on, else reported as a
// run-time error.
void Throw(VMFrame* frame, const char* kind, const char* text);

// The object a value names for the script-object layer: an object value's,
// or a pointer value's when it points at an object of the object table (a
// script can make a pointer of any number). Null otherwise.
ZZObjectBase* ObjectOfValue(const RValue& v);

// A new string record of n bytes (plus its NUL) for an operator's result: a
// length no string can hold fails as a failed allocation does; one past
// VM_StringByteLimit is a fault (null then).
RefCountedString* NewTextRecord(VMFrame* frame, int64_t n, const char* handler);

using Handler = uint8_t* (*)(uint32_t word, uint8_t* top, const uint8_t* operand, VMFrame* frame);

// The value-stack and variable instructions (VM_ExecVariables.cpp).
uint8_t* DoPush(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushLocal(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushGlobal(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushBuiltin(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushImmediate(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPop(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoDup(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPopNull(uint32_t, uint8_t*, const uint8_t*, VMFrame*);

// The operators (VM_ExecOperators.cpp), slots 7-21, in the engine's typed
// face; the modes of the script-object layer go to its faces below.
uint8_t* DoConv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoMul(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoDiv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoRem(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoMod(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoAdd(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoSub(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoAnd(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoOr(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoXor(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoNeg(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoNot(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoShl(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoShr(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoSet(uint32_t, uint8_t*, const uint8_t*, VMFrame*);

// ------------------------------------------------- script-object layer faces
//
// What the interpreter leaves to the script-object layer: the operators'
// layer modes, callv, the scopes -9, -10 and -13 and the throws of the
// handlers. The layer installs its faces when it starts (LayerFaces_Set);
// until then each face behaves as with the layer off.

// A variable reference as the instruction and the stack give it.
struct Ref {
    int32_t scope;
    int32_t id;
    int32_t index;
};

// The name of ref's variable (null when it has none) and the name of the
// object a target id names (VMServices::targetObjectName, or a stand-in).
const char* VariableName(const VMFrame* frame, const Ref& ref);
const char* ObjectName(const VMServices& s, int32_t target);

struct LayerFaces {
    // The binary arithmetic, bitwise and shift handlers (slot names which),
    // neg, not and conv (slot), and the comparison kinds 7-15 of set.
    uint8_t* (*binary)(uint32_t slot, uint32_t word, uint8_t* top, VMFrame* frame);
    uint8_t* (*unary)(uint32_t slot, uint32_t word, uint8_t* top, VMFrame* frame);
    uint8_t* (*compare)(uint32_t word, uint8_t* top, VMFrame* frame);
    // callv with the layer on: the function value on top, the this value
    // beneath it, then the n arguments (word & 0xFFFF).
    uint8_t* (*callValue)(uint32_t word, uint8_t* top, VMFrame* frame);
    // The reads and writes of -9 (a property of object), -10 (an element of
    // object by key) and -13 (an argument of a call), with the layer on. out
    // is KIND_UNSET on entry.
    void (*readProperty)(VMFrame* frame, const Ref& ref, const RValue& object, RValue* out);
    void (*readElement)(VMFrame* frame, const Ref& ref, const RValue& object, const RValue& key, RValue* out);
    void (*readArgument)(VMFrame* frame, const Ref& ref, RValue* out);
    void (*writeProperty)(VMFrame* frame, const Ref& ref, const RValue& object, const RValue* value);
    void (*writeElement)(VMFrame* frame, const Ref& ref, const RValue& object, const RValue& key, const RValue* value);
    void (*writeArgument)(VMFrame* frame, const Ref& ref, const RValue* value);
    // The delete of a -9 or -10 reference into result; false when the
    // instruction ends without a result (an exception).
    bool (*deleteMember)(VMFrame* frame, const Ref& ref, const RValue& object, const RValue& key, RValue* result);
    // Throws a ReferenceError or TypeError (kind names which) as the layer's
    // exception; null leaves the throws to VM_SetThrowHandler.
    void (*throwError)(const char* kind, const char* text);
};

// The faces in use; each entry is set (the interpreter's stand-ins until the
// layer installs its own).
extern LayerFaces g_LayerFaces;
// Installs faces; null entries take the stand-ins. Null restores them all.
void LayerFaces_Set(const LayerFaces* faces);

inline uint8_t* LayerBinary(uint32_t slot, uint32_t word, uint8_t* top, VMFrame* frame) {
    return g_LayerFaces.binary(slot, word, top, frame);
}
inline uint8_t* LayerUnary(uint32_t slot, uint32_t word, uint8_t* top, VMFrame* frame) {
    return g_LayerFaces.unary(slot, word, top, frame);
}
inline uint8_t* LayerCompare(uint32_t word, uint8_t* top, VMFrame* frame) {
    return g_LayerFaces.compare(word, top, frame);
}

// Releases the n values at args and leaves result in the deepest one's slot
// (a new slot above the top for n 0); returns the new top.
uint8_t* ReplaceArguments(VMFrame* frame, uint8_t* args, int32_t n, const RValue& result);

// A built-in or extension function borrows aligned copies of the arguments.
struct ArgumentCopy {
    explicit ArgumentCopy(const uint8_t* args, int32_t n) : values(static_cast<size_t>(n)), pointers(values.size()) {
        for (int32_t i = 0; i < n; ++i) {
            std::memcpy(static_cast<void*>(&values[i]), args + 16 * i, 16);
            pointers[i] = &values[i];
        }
    }
    ArgumentCopy(const ArgumentCopy&) = delete;
    ArgumentCopy& operator=(const ArgumentCopy&) = delete;
    ~ArgumentCopy() {
        for (RValue& v : values) {
            v.v64 = 0;
            v.kind = KIND_UNDEFINED;  // borrowed: the stack's values keep their references
        }
    }
    std::vector<RValue> values;
    std::vector<RValue*> pointers;
};

// The handler of slot (0-31) in the dispatch table.
Handler HandlerFor(uint32_t slot);

}  // namespace vm

// Fills an operator slot (7-21) of the handler table; null restores the
// interpreter's own operator. For tests that need an operator of their own.
void VM_SetOperatorHandler(uint32_t slot, vm::Handler handler);
