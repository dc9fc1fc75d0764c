// JSON between text and ds_map / ds_list trees: json_encode, json_decode and
// the entry points the secure map files use.
//
// Decoding makes a new ds_map per JSON object and a new ds_list per array,
// each stored in its holder with its nested mark, so destroying the root
// destroys the whole tree. A text in the JSON grammar is read in one pass
// (Function_File_JsonRead.cpp: the first of equal keys stays, integers of any
// length keep their value); any other text goes to json-c, whose lenient
// forms (comments, single quotes, trailing commas ...) it has always taken.
// Encoding walks marks into the ds tables through json-c; a map, list or
// array met again on its own path (a cycle) is written as null.
#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_File_Internal.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Platform/MemoryManager.h"

using filefn::SetReal;
using filefn::SetText;

namespace {

// Deepest nesting either direction handles; deeper JSON does not parse, and
// deeper ds trees are cut off as null, so neither recursion can exhaust the
// stack.
constexpr int kMaxDepth = 256;

// ---------------------------------------------------------------- decoding

// The JSON string form of text: quote, backslash and control bytes escaped,
// other bytes (UTF-8 included) as they are.
std::string JsonQuoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string WrappedAsText(const std::string& text) { return "{ \"default\" : " + JsonQuoted(text) + " }"; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The whole text as one JSON object (white space may follow it), or null.
json_object* ParseObject(const std::string& text) {
    json_tokener* tok = json_tokener_new_ex(kMaxDepth);
    if (tok == nullptr) return nullptr;
    json_object* root = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
    bool whole = root != nullptr && json_tokener_get_error(tok) == json_tokener_success;
    if (whole) {
        for (size_t at = json_tokener_get_parse_end(tok); at < text.size(); ++at) {
            if (!IsBlank(text[at])) whole = false;
        }
    }
    json_tokener_free(tok);
    if (!whole || !json_object_is_type(root, json_type_object)) {
        json_object_put(root);
        return nullptr;
    }
    return root;
}

RValue RealValue(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

void FillMap(CDS_Map* map, json_object* object);
int32_t NewList(json_object* array);

// A new ds_map holding object's members; its index.
int32_t NewMap(json_object* object) {
    const int32_t index = DsMap_Create();
    FillMap(g_DsMaps.Get(index), object);
    return index;
}

// The value of a JSON member or element (JSON null excluded). Objects and
// arrays become new containers and the value carries their mark.
RValue Convert(json_object* json) {
    switch (json_object_get_type(json)) {
        case json_type_boolean:
            return RealValue(json_object_get_boolean(json) ? 1 : 0);
        case json_type_double:
        case json_type_int:
            return RealValue(json_object_get_double(json));
        case json_type_string: {
            RValue v;
            ZZCreateString(&v, json_object_get_string(json));
            return v;
        }
        case json_type_object: {
            RValue v = RealValue(NewMap(json));
            DsNested_Mark(&v, DS_MARK_MAP);
            return v;
        }
        case json_type_array: {
            RValue v = RealValue(NewList(json));
            DsNested_Mark(&v, DS_MARK_LIST);
            return v;
        }
        default:
            return RealValue(0);
    }
}

void FillMap(CDS_Map* map, json_object* object) {
    json_object_iterator it = json_object_iter_begin(object);
    const json_object_iterator end = json_object_iter_end(object);
    for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it)) {
        json_object* member = json_object_iter_peek_value(&it);
        if (member == nullptr) continue;  // JSON null: no entry
        RValue key;
        ZZCreateString(&key, json_object_iter_peek_name(&it));
        RValue value = Convert(member);
        // The first of two equal keys wins; a loser's containers go with it.
        if (!map->Add(&key, &value)) DsNested_Destroy(value);
        key.Free();
        value.Free();
    }
}

int32_t NewList(json_object* array) {
    const int32_t index = DsList_Create();
    const size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        json_object* element = json_object_array_get_idx(array, i);
        RValue value = element != nullptr ? Convert(element) : RealValue(0);
        g_DsLists.Get(index)->Add(&value);
        value.Free();
    }
    return index;
}

// ---------------------------------------------------------------- encoding

struct Encoder {
    std::unordered_set<const void*> path;  // containers being encoded
    int depth = 0;

    json_object* Value(const RValue& v);
    json_object* Map(const CDS_Map* map);
    json_object* List(const CDS_List* list);

    // Enters object (false: it is on the path already, or too deep).
    bool Enter(const void* object) {
        if (depth >= kMaxDepth || !path.insert(object).second) return false;
        ++depth;
        return true;
    }
    void Leave(const void* object) {
        path.erase(object);
        --depth;
    }
};

int32_t IndexOf(const RValue& v) {
    const double d = v.val;
    return d >= 0 && d < 2147483648.0 ? static_cast<int32_t>(d) : -1;
}

json_object* Encoder::Value(const RValue& v) {
    const uint32_t mark = DsNested_MarkOf(v);
    if (mark == DS_MARK_MAP) {
        const CDS_Map* map = g_DsMaps.Get(IndexOf(v));
        return map != nullptr ? Map(map) : nullptr;
    }
    if (mark == DS_MARK_LIST) {
        const CDS_List* list = g_DsLists.Get(IndexOf(v));
        return list != nullptr ? List(list) : nullptr;
    }
    switch (v.Kind()) {
        case KIND_REAL:
            return json_object_new_double(v.val);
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
            for (int32_t r = 0; r < array->rowCount; ++r) {
                const ArrayRow& row = array->rows[r];
                for (int32_t c = 0; c < row.length; ++c) json_object_array_add(out, Value(row.values[c]));
            }
            Leave(array);
            return out;
        }
        case KIND_PTR: {
            char text[32];
            std::snprintf(text, sizeof text, "%p", v.ptr);
            return json_object_new_string(text);
        }
        case KIND_UNDEFINED:
            return json_object_new_object();
        default:
            return nullptr;
    }
}

// The member name of a key: a string as it is, a number as its truncated
// integer; false for other kinds (the entry is left out).
bool KeyName(const RValue& key, std::string* name) {
    char text[32];
    switch (key.Kind()) {
        case KIND_STRING: {
            const char* t = key.GetString();
            *name = t != nullptr ? t : "";
            return true;
        }
        case KIND_REAL: {
            const double d = std::trunc(key.val);
            if (!std::isfinite(d)) return false;
            std::snprintf(text, sizeof text, "%.0f", d == 0 ? 0.0 : d);
            *name = text;
            return true;
        }
        case KIND_INT32:
            std::snprintf(text, sizeof text, "%d", key.v32);
            break;
        case KIND_INT64:
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(key.v64));
            break;
        default:
            return false;
    }
    *name = text;
    return true;
}

json_object* Encoder::Map(const CDS_Map* map) {
    if (!Enter(map)) return nullptr;
    json_object* out = json_object_new_object();
    for (CDS_Map::Element* e = map->FirstElement(); e != nullptr; e = map->NextElement(e)) {
        std::string name;
        if (!KeyName(e->value->key, &name)) continue;
        json_object_object_add(out, name.c_str(), Value(e->value->value));
    }
    Leave(map);
    return out;
}

json_object* Encoder::List(const CDS_List* list) {
    if (!Enter(list)) return nullptr;
    json_object* out = json_object_new_array();
    auto* l = const_cast<CDS_List*>(list);  // GetValue reads only
    for (int32_t i = 0; i < list->Size(); ++i) {
        const RValue* v = l->GetValue(i);
        json_object_array_add(out, v != nullptr ? Value(*v) : nullptr);
    }
    Leave(list);
    return out;
}

// The JSON text of the live map at index as a new MemoryManager text, or
// null.
char* EncodeMap(int32_t index) {
    const CDS_Map* map = g_DsMaps.Get(index);
    if (map == nullptr) return nullptr;
    Encoder encoder;
    json_object* root = encoder.Map(map);
    const char* text = json_object_to_json_string(root);
    char* copy = ZZStrDup(text != nullptr ? text : "");
    json_object_put(root);
    return copy;
}

}  // namespace

void Json_EncodeDsMap(int32_t mapIndex, char** text) {
    char* json = EncodeMap(mapIndex);
    if (json == nullptr) return;
    if (*text != nullptr) MEM_FREE(*text);
    *text = json;
}

namespace {

// Decodes text (one JSON object) into target, or into a new map whose index
// goes to *index; false when the text is not an object either reader takes.
bool Decode(const std::string& text, CDS_Map* target, int32_t* index) {
    if (JsonRead_Object(text, target, index)) return true;
    json_object* root = ParseObject(text);
    if (root == nullptr) return false;
    if (target != nullptr) {
        FillMap(target, root);
    } else {
        *index = NewMap(root);
    }
    json_object_put(root);
    return true;
}

}  // namespace

int32_t Json_DecodeToDsMap(const char* text, int32_t mapIndex) {
    CDS_Map* target = mapIndex >= 0 ? g_DsMaps.Get(mapIndex) : nullptr;
    if (text == nullptr || (mapIndex >= 0 && target == nullptr)) return -1;
    int32_t result = -1;
    if (!Decode(text, target, &result)) return -1;
    return target != nullptr ? -1 : result;
}

QUILL_FILE_BUILTIN(F_JsonEncode) {
    char* text = EncodeMap(ZZGetInt32(args, 0));
    SetText(result, text != nullptr ? text : "");
    if (text != nullptr) MEM_FREE(text);
}

QUILL_FILE_BUILTIN(F_JsonDecode) {
    std::string text;
    if ((args[0].kind & KIND_MASK) != KIND_STRING) {
        char number[400];
        std::snprintf(number, sizeof number, "%.2f", ZZGetReal(args, 0));
        text = WrappedAsText(number);
    } else {
        const char* given = args[0].GetString();
        text = given != nullptr ? given : "";
        size_t first = 0, last = text.size();
        while (first < last && IsBlank(text[first])) ++first;
        while (last > first && IsBlank(text[last - 1])) --last;
        const bool object = last - first >= 2 && text[first] == '{' && text[last - 1] == '}';
        const bool array = last - first >= 2 && text[first] == '[' && text[last - 1] == ']';
        if (array) {
            text = "{ \"default\" : " + text + " }";
        } else if (!object) {
            text = WrappedAsText(text);
        }
    }
    int32_t index = -1;
    // Text that is not JSON is kept whole as the one member's text.
    if (!Decode(text, nullptr, &index)) Decode(WrappedAsText(text), nullptr, &index);
    SetReal(result, index);
}
