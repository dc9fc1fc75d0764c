// The String library of the script object layer: String objects with their
// index hook, the String constructor with "fromCharCode", and the nineteen
// members of String.prototype.
//
// Script strings are UTF-8. The members that count positions work on a
// UTF-16 copy (positions and lengths are UTF-16 units); split and replace
// search bytes. Text built from code points is standard UTF-8, a lone
// surrogate in its own three-byte form; a code point 0 ends the text.
// split with an empty separator cuts the text into UTF-16 units.
//
// Members convert their this object with JS_ToString; a failure is TypeError
// "NoMessage", a conversion that raises returns at once with the exception
// pending. A missing argument counts as undefined.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;
class ZZObjectBase;

// String.prototype (class "[[String]]") and the String constructor ("String"
// on the global object, flags 0). Run once per start of the layer, after
// JS_InitArray.
void JS_InitString();

// new String(value): result (released first) := a String object of the text
// of argument 0 (the empty text without one): "[[PrimitiveValue]]", its
// owned UTF-16 copy, one enumerable placeholder per unit and "length".
void JS_String_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// The "[[GetOwnProperty]]" of String objects: named entries and slots as
// usual; a canonical index name (0, 17; not 01, -1 or 1.0) below the length
// reads that unit as a one-character text with flags 1 (enumerable,
// read-only), one at or past it reads as undefined; other names are absent.
void JS_String_GetOwnProperty(ZZObjectBase* object, RValue* out, const char* name);

// The text of code units: pairs join, a surrogate without its partner keeps
// its own three-byte form, a unit 0 ends the text.
void JS_StringOfUnits(RValue* out, const uint16_t* units, int32_t count);

void F_JS_String_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_fromCharCode(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_toString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_charAt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_charCodeAt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_concat(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_indexOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_lastIndexOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_localeCompare(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_replace(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_slice(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_split(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_substring(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_toLowerCase(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_toUpperCase(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_String_trim(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
