// Conversions of values for built-ins: the typed argument getters, the text
// form of values, and the UTF-8 routines of the string built-ins.
//
// Getters read args[n] without checking n against the argument count. An
// argument of a kind the getter does not take is a fatal run-time error
// through ZZError naming the current built-in; when ZZError returns the getter
// gives its default. Thread: main thread (the text form keeps global visit
// counters).
#pragma once

#include <cmath>
#include <cstdint>

#include "Files/Code/Code_Value.h"

// Pointer-sized: a KIND_PTR argument keeps its whole 64-bit payload and an
// int64 its value; an int32 is sign-extended; a real is truncated toward zero
// (NaN or outside the int32 range: INT32_MIN). Default -1.
int64_t ZZGetPtrOrInt(const RValue* args, int n);
bool ZZGetBool(const RValue* args, int n);
int32_t ZZGetInt32(const RValue* args, int n);
uint32_t ZZGetUint32(const RValue* args, int n);
int64_t ZZGetInt64(const RValue* args, int n);
// ZZGetReal for one value that is not read from an argument array (the plain
// min and max take an array of pointers); n is the value's 0-based argument
// position, which a wrong-kind error names.
double ZZGetRealOf(const RValue* value, int n);
// The real and float getters take a real argument inline (the usual case of
// a maths built-in); every other kind goes through the rest of the getter.
double ZZGetRealOtherKind(const RValue* args, int n);
float ZZGetFloatOtherKind(const RValue* args, int n);
inline double ZZGetReal(const RValue* args, int n) {
    const RValue& v = args[n];
    if ((v.kind & KIND_MASK) == KIND_REAL) [[likely]]
        return std::isfinite(v.val) ? v.val : 0.0;
    return ZZGetRealOtherKind(args, n);
}
inline float ZZGetFloat(const RValue* args, int n) {
    const RValue& v = args[n];
    if ((v.kind & KIND_MASK) == KIND_REAL) [[likely]]
        return std::isfinite(v.val) ? static_cast<float>(v.val) : 0.0f;
    return ZZGetFloatOtherKind(args, n);
}
const char* ZZGetString(const RValue* args, int n);

// Appends NUL-terminated text at *cursor in the memory-manager block *buffer of
// *capacity bytes, growing it (twice the size, or more when needed); the
// cursor ends on the new NUL.
void TextBuilder_Append(char** cursor, char** buffer, int* capacity, const char* text);

// Text of a non-null script object, installed by the script object layer (it
// calls a callable "toString" and appends a string result). visitStart is the
// cycle guard's start for this conversion. Default: appends nothing.
using ObjectTextFn = void (*)(ZZObjectBase* object, char** cursor, char** buffer, int* capacity, int64_t visitStart);
void RValue_SetObjectTextHandler(ObjectTextFn fn);

// The number that the script object layer makes of an object value, installed
// by start-up (the layer's JS_ToNumber); NaN when it gives none. Strings go by
// the number-text rule below. Default: every object gives NaN.
using ObjectNumberFn = double (*)(const RValue* object);
void RValue_SetObjectNumberHandler(ObjectNumberFn fn);

// The script object layer's number-text rule, shared with the argument
// getters: trimmed decimal, "0x" hexadecimal (wrapping in 32 bits), signed
// "Infinity"; any other text is NaN. Null or empty is +0.
double JS_TextToNumber(const char* text);
// ECMAScript white space and line terminators, with the character database's
// categories above U+00A0.
bool JS_IsWhiteSpace(uint32_t c);
// Digit value of c in radix n (either letter case), or -1.
int JS_DigitValue(uint32_t c, int n);
bool JS_IsDigitChar(uint32_t c, int n);

// UTF-8 in 16-bit code points (1-3 byte sequences; a four-byte lead reads as
// three bytes). A sequence cut short by the terminator stops at it.
uint32_t UTF8_GetChar(const char** cursor);
void UTF8_PutChar(char** cursor, uint32_t codePoint);
int32_t UTF8_Length(const char* text);
int UTF8_CompareNoCase(const char* a, const char* b);
int UTF8_CompareN(const char* a, const char* b, int32_t n);
const char* UTF8_FindString(const char* text, const char* part);
