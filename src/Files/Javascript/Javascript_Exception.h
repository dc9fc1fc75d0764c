// The native throwers of the script object layer and the unwinding state the
// call routines read.
//
// Thrown script exceptions (error objects, the handler search and the
// unwinding of byte-code frames) are not built yet: until they are, a thrower
// writes "<ErrorName>: <message>" on the error console and the caller returns
// its failure code as it would after a real throw; no unwinding is ever
// pending.
//
// Thread: main thread only.
#pragma once

void JS_ThrowTypeError(const char* message);
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowRangeError(const char* message);
void JS_ThrowReferenceError(const char* message);

// True while an exception propagates out of script code (calls then return
// 2 at once).
bool JS_Unwinding();
