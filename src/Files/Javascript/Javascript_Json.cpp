/*
 * Converts JSON text to script values and back, with json-c's node tree as the middle stage. For
 * parsing, JS_JsonParseText builds the tree, then JS_ObjectFromJson and ValueOf call each other
 * down through it. For stringify, an Encoder recurses through Value, Object and Array, which share
 * a path of open containers and a failed flag. JS_JsonFromValue turns that flag into an exception,
 * so a tree may be used only if the flag stayed false.
 */
#include "Files/Javascript/Javascript_Json.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Javascript/Javascript_Array.h"
#include "Files/Javascript/Javascript_ArrayLibrary.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Iterator.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_NumberText.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"

namespace {

// The 256th nested container is still accepted; the 257th fails.
constexpr int kStringifyDepth = 256;

// The layer's value of a JSON scalar or container, flags 7.
RValue ValueOf(json_object* json) {
    RValue v;
    switch (json_object_get_type(json)) {
        // json-c represents JSON null as a null node pointer and reports this type for it.
        case json_type_null:
            v.kind = KIND_NULL;
            break;
        case json_type_boolean:
            v.val = json_object_get_boolean(json) ? 1.0 : 0.0;
            v.kind = KIND_BOOL;
            break;
        case json_type_double:
        case json_type_int:
            // Integers pass through double too, so above 2^53 they can lose their last digits:
            // 9007199254740993 arrives as 9007199254740992.
            v.val = json_object_get_double(json);
            v.kind = KIND_REAL;
            break;
        case json_type_string:
            ZZSetString(&v, json_object_get_string(json));
            break;
        case json_type_object:
        case json_type_array:
            // Containers only: JS_ObjectFromJson calls back here for scalars, so sending it one
            // from here would recurse without end.
            JS_ObjectFromJson(json, &v);
            break;
    }
    v.flags = PROP_ATTRIBUTES;
    return v;
}

// State of one encoding run. Since path holds only the containers still open, an object may appear
// twice side by side, as in [a, a], but not inside itself.
struct Encoder {
    std::vector<const void*> path;  // objects being encoded, outermost first
    // Once set it stays set; the loops test it to stop early.
    bool failed = false;

    json_object* Value(const RValue& v);
    json_object* Object(ZZObjectBase* o);
    json_object* Array(ZZObjectBase* o);

    // On failure nothing is pushed, so Leave must be called only after Enter returned true.
    bool Enter(const void* object) {
        for (const void* p : path) {
            if (p == object) return Fail();
        }
        if (static_cast<int>(path.size()) >= kStringifyDepth) return Fail();
        path.push_back(object);
        return true;
    }
    void Leave() { path.pop_back(); }
    bool Fail() {
        failed = true;
        return false;
    }
};

// A number in its shortest text. An integer of 2^63 and more goes in
// exponent form ("1.51e+21", as node writes it): json-c reads a plain
// integer that large as a saturated 64-bit one.
json_object* Number(double d) {
    if (!std::isfinite(d)) return nullptr;  // JSON null
    char text[64];
    // When no text is produced, json-c is left to format the number itself.
    if (NumberText_Format(text, d, sizeof text) == nullptr) return json_object_new_double(d);
    // The limit is 2^63, one past the largest int64. A text that already has a point or an
    // exponent is read back as a real and needs no change.
    if (std::fabs(d) >= 9223372036854775808.0 && std::strpbrk(text, ".e") == nullptr) {
        char digits[18];
        int32_t n = 0;
        // For 1.51e21 the digits are "151", k is 3 and n is 22, so the pieces are "1", ".51" and
        // "e+21". With a single digit the point is left out, as in "1e+21".
        const int32_t k = NumberText_Digits(d, digits, &n);
        std::string exponent = d < 0 ? "-" : "";
        exponent += digits[0];
        if (k > 1) exponent += "." + std::string(digits + 1);
        exponent += "e+" + std::to_string(n - 1);
        return json_object_new_double_s(d, exponent.c_str());
    }
    // json-c keeps the given text with the node and prints it unchanged, so its own number format
    // does not apply.
    return json_object_new_double_s(d, text);
}

json_object* Encoder::Value(const RValue& v) {
    switch (v.Kind()) {
        case KIND_REAL:
            return Number(v.val);
        case KIND_INT32:
            return json_object_new_int64(v.v32);
        case KIND_INT64:
            return json_object_new_int64(v.v64);
        case KIND_BOOL:
            return json_object_new_boolean(v.val != 0);
        case KIND_STRING: {
            const char* text = v.GetString();
            return json_object_new_string(text != nullptr ? text : "");
        }
        case KIND_ARRAY: {
            const RefCountedArray* array = v.pArray;
            if (array == nullptr) return json_object_new_array();
            if (!Enter(array)) return nullptr;
            json_object* out = json_object_new_array();
            // Rows are joined into one flat array: rows {1, 2} and {3} give [1,2,3].
            for (int32_t r = 0; r < array->rowCount && !failed; ++r) {
                const ArrayRow& row = array->rows[r];
                for (int32_t c = 0; c < row.length && !failed; ++c) json_object_array_add(out, Value(row.values[c]));
            }
            Leave();
            return out;
        }
        case KIND_PTR: {
            // JSON has no pointer type, so the address goes out as a string in the platform's %p
            // form.
            char text[32];
            std::snprintf(text, sizeof text, "%p", v.ptr);
            return json_object_new_string(text);
        }
        // JSON.stringify gets here only for nested values, as it answers a top-level undefined
        // itself.
        case KIND_UNDEFINED:
            return json_object_new_object();
        case KIND_OBJECT:
            if (v.pObj == nullptr) return nullptr;
            return JS_ClassIs(v.pObj, "Array") ? Array(v.pObj) : Object(v.pObj);
        default:
            return nullptr;  // null, unset and the other kinds
    }
}

json_object* Encoder::Object(ZZObjectBase* o) {
    if (!Enter(o)) return nullptr;
    json_object* out = json_object_new_object();
    // Prototype walking stays off, so inherited properties are not written; mask 1 leaves out the
    // non-enumerable ones.
    JS_PropertyIterator it(o, 1);
    RValue name;
    while (!failed && it.Next(&name)) {
        // The key points into name, which the next call of Next releases, so it may be used only
        // within this pass.
        const char* key = name.GetString() != nullptr ? name.GetString() : "";
        RValue value;
        JS_GetProperty(o, &value, key);
        // A failure below gives a null member. The loop then ends, and JS_JsonFromValue drops the
        // whole tree.
        json_object* member = Value(value);
        value.Free();
        json_object_object_add(out, key, member);
    }
    // Next leaves name alone when it returns false, so the last name is still held here.
    name.Free();
    Leave();
    return out;
}

json_object* Encoder::Array(ZZObjectBase* o) {
    if (!Enter(o)) return nullptr;
    json_object* out = json_object_new_array();
    // Elements are read in place; the count is read again at every step.
    for (int32_t i = 0; !failed; ++i) {
        const ZZObjectBase* elements = JS_ElementsOf(o);
        if (elements == nullptr || i >= elements->slotCount) break;
        const RValue& element = elements->slots[i];
        // A hole must still take its place, or later elements would move down: 1, hole, 3 gives
        // [1,null,3].
        json_object_array_add(out, element.Kind() == KIND_UNSET ? nullptr : Value(element));
    }
    Leave();
    return out;
}

void SetText(RValue& result, const char* text) {
    result.Free();
    ZZSetString(&result, text);
}

}  // namespace

void JS_ObjectFromJson(json_object* json, RValue* result) {
    if (json_object_is_type(json, json_type_object)) {
        JS_NewObject(*result, nullptr, nullptr, 0, nullptr);
        ZZObjectBase* o = result->pObj;
        json_object_object_foreach(json, key, member) {
            RValue v = ValueOf(member);
            o->AddValue(key, v, PROP_ATTRIBUTES);
            v.Free();
        }
        return;
    }
    if (json_object_is_type(json, json_type_array)) {
        const size_t n = json_object_array_length(json);
        JS_CreateArray(*result, nullptr, nullptr, 0, nullptr);
        ZZObjectBase* elements = JS_ElementsOf(result->pObj);
        for (size_t i = 0; i < n && elements != nullptr; ++i) {
            RValue v = ValueOf(json_object_array_get_idx(json, i));
            // The flags go on after the store, and only if it succeeded, so a slot the store did
            // not reach is left alone.
            if (JS_Elements_SetAt(elements, static_cast<int32_t>(i), &v))
                elements->slots[i].flags = PROP_ATTRIBUTES;  // as array literals have them
            v.Free();
        }
        return;
    }
    RValue v = ValueOf(json);
    // ValueOf gives the attributes of a member; a top-level value belongs to no object, so they
    // are cleared.
    v.flags = 0;
    result->Free();
    *result = std::move(v);
}

bool JS_JsonFromValue(const RValue& value, json_object** out) {
    Encoder encoder;
    *out = encoder.Value(value);
    if (!encoder.failed) return true;
    // Releases what was built before the failure; the caller then gets null and has nothing to
    // free.
    json_object_put(*out);
    *out = nullptr;
    JS_ThrowTypeError("NoMessage");
    return false;
}

bool JS_JsonParseText(const char* text, int32_t length, RValue* result) {
    json_tokener* tok = json_tokener_new();
    // The terminating zero goes in too: it completes a top-level number or
    // literal, which would otherwise wait for more input.
    json_object* root = json_tokener_parse_ex(tok, text, length + 1);
    // Both the error and the stop position live in the tokener, so they are read before it is
    // freed.
    const json_tokener_error error = json_tokener_get_error(tok);
    const size_t stop = json_tokener_get_parse_end(tok);
    json_tokener_free(tok);
    // Tested before the error code, so that an early stop is reported with its position. "{} x"
    // has length 4 and stops at 3. A text that just breaks off, such as "[1,", is consumed to its
    // end and gets the general message below.
    if (stop < static_cast<size_t>(length)) {
        json_object_put(root);
        char message[1024];
        std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                      static_cast<int>(stop));
        JS_ThrowSyntaxError(message);
        return false;
    }
    if (error != json_tokener_success) {
        json_object_put(root);
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
        return false;
    }
    JS_ObjectFromJson(root, result);
    json_object_put(root);
    return true;
}

void JS_InitJSON() {
    RValue made;
    JS_NewObject(made, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* json = made.pObj;
    json->AddObject("parse", JS_CreateCppFunction(F_JS_JSON_parse, 0, false), PROP_HIDDEN);
    json->AddObject("stringify", JS_CreateCppFunction(F_JS_JSON_stringify, 0, false), PROP_HIDDEN);
    // The global object must exist by now; without it the JSON object is built but no name leads
    // to it.
    if (g_pGlobal != nullptr) g_pGlobal->AddObject("JSON", json, 0);
}

void F_JS_JSON_parse(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const RValue undefined;
    RValue text;
    const int code = JS_ToString(&text, argc > 0 && args != nullptr ? &args[0] : &undefined);
    // An exception already under way is left as it is; raising the TypeError below would replace
    // the script's own error.
    if (code == JS_CONVERT_EXCEPTION || JS_Unwinding()) {
        if (text.Kind() != KIND_UNSET) text.Free();
        return;
    }
    if (code != JS_CONVERT_OK || text.Kind() != KIND_STRING) {
        if (text.Kind() != KIND_UNSET) text.Free();
        JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    const char* chars = text.GetString() != nullptr ? text.GetString() : "";
    RValue parsed;
    // result is written only on success; after a failure it keeps its old value and the
    // SyntaxError is pending.
    if (JS_JsonParseText(chars, static_cast<int32_t>(std::strlen(chars)), &parsed)) {
        result.Free();
        result = std::move(parsed);
    }
    text.Free();
}

void F_JS_JSON_stringify(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    // These give the value undefined, not a text. The check is needed here because the encoder
    // would turn undefined into {}.
    if (argc < 1 || args == nullptr || args[0].Kind() == KIND_UNDEFINED || args[0].Kind() == KIND_UNSET) {
        result.Free();
        result.kind = KIND_UNDEFINED;
        return;
    }
    json_object* json = nullptr;
    if (!JS_JsonFromValue(args[0], &json)) return;
    // A null node is a valid outcome, for example for NaN, and prints as "null". The flags give
    // output without spaces and with "/" unescaped.
    const char* text = json != nullptr
                           ? json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE)
                           : "null";
    // The text belongs to the node, so it must be stored in result before the node is released.
    SetText(result, text);
    json_object_put(json);
}
