// Exceptions of the script object layer: try records on the byte-code call
// records, the throw intrinsic, the search for the innermost handler across
// nested interpreter runs, the end-of-catch and end-of-finally intrinsics,
// and the native throwers library code raises errors with.
//
// There is no native unwinding: a throw stores the value in
// JS_PendingException (Files/Code/VM_ExecRun.h), the search marks the
// handler's frame and stack position and leaves the byte-code calls between,
// and the unwinding flag makes every call return (JS_Call gives 2) and every
// dispatch loop end until the handler frame's loop resumes at the handler
// with the value on its stack.
//
// A throw with no handler in any run is the fatal error "Unable to find a
// handler for exception <text>", the text being the value's ToString, taken
// once under a re-entry guard; when that conversion fails, raises or
// re-enters, the text is "[object <its [[Class]]>]".
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_ExecRun.h"

class CInstance;

// The intrinsics (native form; self the this object).
// "@@try_hook@@"(catch position, finally position): a new try record on the
// current byte-code call; nothing outside a call.
void F_JS_TryHook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@try_unhook@@": pops and frees the newest try record of the current call.
void F_JS_TryUnhook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@throw@@"(value): the value becomes the exception (the older one
// released), pending is set, and the handler is searched.
void F_JS_Throw(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@finish_catch@@": clears the pending flag and the handler frame.
void F_JS_FinishCatch(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@finish_finally@@": with an exception pending, the search goes on to the
// next handler and result becomes a copy of the exception; else nothing.
void F_JS_FinishFinally(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// From the current run outward: leaves the byte-code calls of each run that
// have no try record, and stops at the first run whose current call has a
// record with a catch or finally position (its pc becomes that position).
void JS_FindExceptionHandler();

// Raise an error object ("name", "message" = message) of that type. Afterwards
// the unwinding state is set, or the program has stopped (or, where the error
// report returns, goes on with no handler found).
void JS_ThrowTypeError(const char* message);
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowRangeError(const char* message);
void JS_ThrowReferenceError(const char* message);

// True while an exception propagates (calls then return 2 at once).
inline bool JS_Unwinding() { return JS_PendingException.unwinding; }

// The interpreter's throws ("ReferenceError" or "TypeError" with a message),
// installed when the layer starts.
void JS_ThrowNamed(const char* errorName, const char* message);
