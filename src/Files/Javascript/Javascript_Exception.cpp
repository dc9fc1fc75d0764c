#include "Files/Javascript/Javascript_Exception.h"

#include "Files/Base/Console.h"
#include "Files/Javascript/Javascript_Object.h"

namespace {

void Throw(const char* name, const char* message) {
    JS_NoteSeam("script exceptions are not built yet: a thrown error is only written on the error console");
    g_pOutputConsole->Output("%s: %s\n", name, message != nullptr ? message : "");
}

}  // namespace

void JS_ThrowTypeError(const char* message) { Throw("TypeError", message); }
void JS_ThrowSyntaxError(const char* message) { Throw("SyntaxError", message); }
void JS_ThrowRangeError(const char* message) { Throw("RangeError", message); }
void JS_ThrowReferenceError(const char* message) { Throw("ReferenceError", message); }

bool JS_Unwinding() { return false; }
