// The JSON object of the script object layer: parse through json-c's
// tokener (nesting up to 32 levels) and stringify of a value with nested
// objects walked.
//
// parse: objects become plain objects and arrays layer arrays, members and
// elements with flags 7 in the parser's order; numbers become reals,
// booleans bools, null null. A text whose value ends before its last byte is
// SyntaxError "JSON.parse - unexpected non-whitespace character at pos N of
// input" (N the byte offset where the tokener stopped); any other failure is
// SyntaxError "JSON.parse - error parsing input data". A zero byte ends the
// text.
//
// stringify: an object gives its own enumerable properties as members, an
// Array its elements (holes as null); reals print in their shortest text
// (NaN and infinities as null), int32 and int64 as integers, strings, bools
// and null as themselves, undefined as {} and engine arrays as arrays. A
// cycle, or nesting past 256 objects, is TypeError "NoMessage".
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;
struct json_object;

// "JSON" on the global object with parse and stringify (flags 6).
void JS_InitJSON();

// result (released first) := the layer's value of a parsed JSON value: a
// plain object for an object (its members converted in turn), an array, a
// scalar or null.
void JS_ObjectFromJson(json_object* json, RValue* result);
// The JSON node of a layer value into *out (null stands for JSON null);
// false with the TypeError raised (a cycle, or nesting too deep).
bool JS_JsonFromValue(const RValue& value, json_object** out);

void F_JS_JSON_parse(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_JSON_stringify(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// The parse alone on bytes: result receives the value, or false with the
// SyntaxError raised. Used by JSON.parse after its text conversion.
bool JS_JsonParseText(const char* text, int32_t length, RValue* result);
