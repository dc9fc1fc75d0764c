// The error types and the RegExp shell of the script object layer.
//
// Seven prototypes (Error's parent Object.prototype, the six others'
// Error.prototype), each with "name", "message" (empty) and its own
// "toString", all three read-only, and "constructor"; the constructors make
// an error object whether called or constructed. RegExp has no pattern
// engine: its constructor and its members raise ReferenceError
// "unimplemented function".
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

class CInstance;
class ZZObjectBase;

// One error type: its prototype (stored in *prototypeOut) under parent, and
// its constructor over construct, which is returned.
ZZObjectBase* JS_InitErrorType(const char* name, BuiltinProc construct, ZZObjectBase** prototypeOut,
                               ZZObjectBase* parent);
// Error, EvalError, RangeError, ReferenceError, SyntaxError, TypeError and
// URIError, then their seven globals in that order (flags 0).
void JS_InitErrors();
// RegExp.prototype with toString, exec and test, the constructor, "RegExp".
void JS_InitRegExp();

// "name: message"; only the name when the message is empty, only the
// message when the name is. this must be of class "Error" (else TypeError
// "NoMessage").
void F_JS_Error_toString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
