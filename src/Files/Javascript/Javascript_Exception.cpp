/*
 * Keeps a chain of try records on the current byte-code call and moves a thrown value to the
 * innermost handler. A hook pushes a record and an unhook pops it. A throw, native or from byte
 * code, stores its value in JS_PendingException and runs the search, which walks the frames from
 * VM_CurrentFrame outward, pops calls without records and sets the handler frame's pc. Ending a
 * finally block while the exception is still pending starts the same search again, so the record
 * of that block must be unhooked by then, or the search finds it once more.
 */
#include "Files/Javascript/Javascript_Exception.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Platform/MemoryManager.h"

namespace {

// The try chain of a frame's current call record (records are unaligned
// bytes on the value stack).
JS_TryRecord* TryChainOf(const VMFrame* frame) {
    JS_TryRecord* chain = nullptr;
    std::memcpy(&chain, frame->callRecord + offsetof(VMCallRecord, tryChain), sizeof chain);
    return chain;
}
void SetTryChain(VMFrame* frame, JS_TryRecord* chain) {
    std::memcpy(frame->callRecord + offsetof(VMCallRecord, tryChain), &chain, sizeof chain);
}

// Handler positions are kept as distances back from this end: with a block of 4096 bytes and a
// position at offset 4000, the distance is 96.
uint8_t* BlockEnd(const VMFrame* frame) { return frame->stackBlock + frame->stackSize; }

// Set while the unhandled-exception report converts its value.
bool g_reporting = false;

// The report of an exception no run handles.
void ReportUnhandled() {
    JS_ExceptionState& state = JS_PendingException;
    // Calls return at once while unwinding is set, so it has to be cleared before JS_ToString can
    // run a script's own toString.
    state.unwinding = false;
    state.handlerFrame = nullptr;
    if (g_reporting) {
        // The conversion of the reported value threw: the code that threw
        // unwinds out of the conversion, which then gives the fallback.
        state.unwinding = true;
        return;
    }
    // A throw during the conversion overwrites state.value, so the report works on its own copy.
    RValue thrown(state.value);  // the slot may change while it converts
    std::string text;
    g_reporting = true;
    RValue converted;
    const int code = JS_ToString(&converted, &thrown);
    g_reporting = false;
    // Read before the flag is cleared: a set flag here means the conversion itself threw, and its
    // text is not used even if the code says OK.
    const bool raised = state.unwinding;
    state.unwinding = false;
    if (code == JS_CONVERT_OK && !raised && converted.Kind() == KIND_STRING && converted.GetString() != nullptr) {
        text = converted.GetString();
    } else {
        const char* className = thrown.Kind() == KIND_OBJECT ? JS_ClassOf(thrown.pObj) : nullptr;
        text = std::string("[object ") + (className != nullptr ? className : "") + "]";
    }
    if (converted.Kind() != KIND_UNSET) converted.Free();
    thrown.Free();
    ZZError("Unable to find a handler for exception %s", text.c_str());
}

// The prototype and name of each thrower's error type.
void ThrowError(const char* name, ZZObjectBase* prototype, const char* message) {
    RValue text;
    ZZSetString(&text, message != nullptr ? message : "");
    RValue error;
    // The message travels as the constructor's single argument, the same way a script would pass
    // it.
    JS_Error_ConstructNamed(name, prototype, error, nullptr, nullptr, 1, &text);
    RValue result;
    // F_JS_Throw takes its own copy of the error, so the local values can be freed right after it.
    F_JS_Throw(result, nullptr, nullptr, 1, &error);
    text.Free();
    error.Free();
    result.Free();
}

}  // namespace

void F_JS_TryHook(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    VMFrame* frame = VM_CurrentFrame;
    if (frame == nullptr || frame->callRecord == nullptr) return;
    auto* record = static_cast<JS_TryRecord*>(MEM_ALLOC(sizeof(JS_TryRecord)));
    record->previous = TryChainOf(frame);
    // -1 marks a missing part: a try with no finally is hooked as (40, -1), one with no catch as
    // (-1, 90).
    record->catchPc = argc > 0 ? ZZGetInt32(args, 0) : -1;
    record->finallyPc = argc > 1 ? ZZGetInt32(args, 1) : -1;
    SetTryChain(frame, record);
}

void F_JS_TryUnhook(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    VMFrame* frame = VM_CurrentFrame;
    if (frame == nullptr || frame->callRecord == nullptr) return;
    JS_TryRecord* newest = TryChainOf(frame);
    if (newest == nullptr) return;
    // The chain is moved to the older record first, since newest->previous cannot be read after
    // the free.
    SetTryChain(frame, newest->previous);
    MEM_FREE(newest);
}

void F_JS_Throw(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    JS_ExceptionState& state = JS_PendingException;
    RValue thrown = argc > 0 && args != nullptr ? args[0] : RValue{};  // counted before the old one goes
    state.value = std::move(thrown);
    state.pending = true;
    JS_FindExceptionHandler();
}

void F_JS_FinishCatch(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    JS_PendingException.pending = false;
    JS_PendingException.handlerFrame = nullptr;
}

void F_JS_FinishFinally(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    // After a normal end of the try, or a catch that called F_JS_FinishCatch, nothing is pending
    // and control falls through the finally block.
    if (!JS_PendingException.pending) return;
    JS_FindExceptionHandler();
    // The exception stays in JS_PendingException for the next handler, so result gets a copy and
    // not the value itself.
    RValue copy(JS_PendingException.value);
    result = std::move(copy);
}

void JS_FindExceptionHandler() {
    JS_ExceptionState& state = JS_PendingException;
    VMFrame* const current = VM_CurrentFrame;
    for (VMFrame* frame = current; frame != nullptr; frame = frame->outer) {
        if (frame->callRecord == nullptr) continue;
        // The argument state of an outer run lies with the run it started.
        VMFrame* inner = frame != current ? frame->inner : nullptr;
        // VM_PopFrame works on the global argument state, which belongs to the current run. For an
        // outer run its saved state is swapped in, updated by the pops and stored back below, so
        // that the run finds the right arguments when it resumes.
        const int32_t keptCount = VM_ArgumentCount;
        RValue* const keptArgs = VM_Arguments;
        if (inner != nullptr) {
            VM_ArgumentCount = inner->outerArgumentCount;
            VM_Arguments = inner->outerArguments;
        }
        uint8_t* position = frame->callRecord;
        // Leaves calls until one has a try record or the run's depth reaches 0. The record found
        // stays on the chain; the search does not unhook it.
        while (frame->depth > 0 && frame->callRecord != nullptr && TryChainOf(frame) == nullptr) {
            position = VM_PopFrame(position, frame);
        }
        if (inner != nullptr) {
            inner->outerArgumentCount = VM_ArgumentCount;
            inner->outerArguments = VM_Arguments;
            VM_ArgumentCount = keptCount;
            VM_Arguments = keptArgs;
        }
        state.handlerTopBack = BlockEnd(frame) - position;
        state.unwinding = true;
        const JS_TryRecord* record = frame->callRecord != nullptr ? TryChainOf(frame) : nullptr;
        // A record with both positions -1 handles nothing, and the search goes on with the next
        // outer run. The catch position wins: (40, 90) resumes at 40, (-1, 90) at 90.
        if (record != nullptr && (record->catchPc != -1 || record->finallyPc != -1)) {
            frame->pc = record->catchPc != -1 ? record->catchPc : record->finallyPc;
            state.handlerFrame = frame;
            return;
        }
    }
    ReportUnhandled();
}

void JS_ThrowTypeError(const char* message) {
    ThrowError("TypeError", g_JSLibrary.typeErrorPrototype, message);
}
void JS_ThrowSyntaxError(const char* message) {
    ThrowError("SyntaxError", g_JSLibrary.syntaxErrorPrototype, message);
}
void JS_ThrowRangeError(const char* message) {
    ThrowError("RangeError", g_JSLibrary.rangeErrorPrototype, message);
}
void JS_ThrowReferenceError(const char* message) {
    ThrowError("ReferenceError", g_JSLibrary.referenceErrorPrototype, message);
}

void JS_ThrowNamed(const char* errorName, const char* message) {
    // Any name other than "ReferenceError", null included, raises a TypeError.
    if (errorName != nullptr && std::strcmp(errorName, "ReferenceError") == 0) {
        JS_ThrowReferenceError(message);
    } else {
        JS_ThrowTypeError(message);
    }
}
