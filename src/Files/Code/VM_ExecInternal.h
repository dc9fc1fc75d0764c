// Shared by the interpreter's source files: stack access in 4-byte units,
// the bounds checks every handler makes, and the handler table.
#pragma once

#include <cstdint>
#include <cstring>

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
inline void StoreReal(uint8_t* at, double d) {
    RValue v;
    v.val = d;
    v.kind = KIND_REAL;
    StoreValue(at, v);
}
inline void StoreUndefined(uint8_t* at) { StoreValue(at, RValue{}); }

// The run ends with text as its run-time error whether errors are muted or
// not: what damaged byte code asked for cannot be carried out.
void Fault(VMFrame* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Bytes between the top and the current call record: what an instruction
// may take.
inline bool CanTake(const VMFrame* frame, const uint8_t* top, uint32_t bytes) {
    return static_cast<uint64_t>(frame->callRecord - top) >= bytes;
}
// Checks that bytes may be taken; a fault otherwise.
bool Take(VMFrame* frame, const uint8_t* top, uint32_t bytes, const char* handler);
// Grows the block by 16384 bytes whatever the margin; returns the moved top.
uint8_t* GrowBlock(uint8_t* top, VMFrame* frame);
// Makes room for bytes below the top (the stack grows when needed); null,
// after a fault, when it cannot.
uint8_t* Reserve(VMFrame* frame, uint8_t* top, uint32_t bytes);

// Throw seam of the handlers' ReferenceErrors and TypeErrors: reported as a
// run-time error until the script-object layer's exceptions take them.
void Throw(VMFrame* frame, const char* kind, const char* text);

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

// Releases the value of type in the slot at at (strings and variable values).
void ReleaseSlot(uint32_t type, uint8_t* at);

}  // namespace vm

// Fills an operator slot (7-21) of the handler table; null restores the
// run-time error that names the slot. For the operators' own module (and
// tests that need one before it exists).
void VM_SetOperatorHandler(uint32_t slot, vm::Handler handler);
