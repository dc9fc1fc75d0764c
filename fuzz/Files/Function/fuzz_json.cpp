// Feeds arbitrary texts to json_decode (wrapping included) and to the map
// entry point; every tree decoded is encoded again, and the encoded text must
// decode once more. Nothing may leak: every map made is destroyed through
// its root, and the ds tables end empty. Every text the one-pass reader takes
// json-c must take too, so that reader never widens what json_decode takes.
#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_File_Internal.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Platform/MemoryManager.h"

namespace {

void QuietReport(const char*, bool) {}

int32_t g_Decode = -1, g_Encode = -1;

RValue Call(int32_t id, RValue* arg) {
    RValue result;
    ZZCallBuiltin(nullptr, nullptr, &result, 1, id, &arg);
    return result;
}

// Run on the first input, once every static of the engine is constructed.
// json-c's verdict on text as json_decode asks it: one object, only blanks
// after it.
bool JsonCTakes(const std::string& text) {
    json_tokener* tok = json_tokener_new_ex(256);
    json_object* root = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
    bool whole = root != nullptr && json_tokener_get_error(tok) == json_tokener_success &&
                 json_object_is_type(root, json_type_object);
    for (size_t at = whole ? json_tokener_get_parse_end(tok) : text.size(); at < text.size(); ++at) {
        const char c = text[at];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') whole = false;
    }
    json_object_put(root);
    json_tokener_free(tok);
    return whole;
}

bool Ready() {
    Error_SetReportSink(QuietReport);
    DsNested_SetTables(DsTables_Nested());
    InitFileFunctions();
    Code_Function_Find("json_decode", &g_Decode);
    Code_Function_Find("json_encode", &g_Encode);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (JsonRead_Object(text, nullptr, nullptr) && !JsonCTakes(text)) std::abort();
    RValue arg;
    ZZCreateString(&arg, text.c_str());
    RValue map = Call(g_Decode, &arg);
    arg.Free();
    if (map.Kind() != KIND_REAL || map.val < 0) std::abort();  // wrapped text always decodes
    RValue encoded = Call(g_Encode, &map);
    const char* json = encoded.GetString();
    if (json == nullptr || json[0] != '{') std::abort();
    const int32_t again = Json_DecodeToDsMap(json, -1);
    if (again < 0) std::abort();
    encoded.Free();
    DsMap_Destroy(static_cast<int32_t>(map.val));
    DsMap_Destroy(again);
    const int32_t direct = Json_DecodeToDsMap(text.c_str(), -1);
    if (direct >= 0) DsMap_Destroy(direct);
    DsTables_FreeAll();
    return 0;
}
