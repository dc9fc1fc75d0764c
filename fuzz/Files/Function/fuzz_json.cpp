// Feeds arbitrary texts to json_decode (wrapping included) and to the map
// entry point; every tree decoded is encoded again, and the encoded text must
// decode once more. Nothing may leak: every map made is destroyed through
// its root, and the ds tables end empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_File.h"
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
