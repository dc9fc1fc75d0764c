// JSON.parse over arbitrary bytes on a booted game with the script object
// layer on: nothing may crash or read out of bounds, and every value that
// parses must stringify to a text that parses back to a value whose text is
// equal to it as a structure (member order aside: the order of named
// entries depends on the order they were added in).
#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/Code_Collector.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Javascript/Javascript_Json.h"
#include "FuzzWorld.h"
#include "support/MiniWorld.h"

namespace {

bool Ready() {
    static const bool ready = [] {
        assetwriter::AssetWriter w;
        w.header().infoFlags |= 0x8000;  // the script object layer
        w.AddRoom(miniworld::EmptyRoom());
        if (!fuzzworld::World().Start(w.Build())) return false;
        fuzzworld::StopAtExit();
        // A SyntaxError has no handler outside the interpreter: its report
        // is muted rather than fatal.
        g_ZZErrorMuted = true;
        return true;
    }();
    return ready;
}

// The layer's JSON text of value; false when stringify raised.
bool TextOf(const RValue& value, std::string* out) {
    json_object* json = nullptr;
    if (!JS_JsonFromValue(value, &json)) return false;
    *out = json != nullptr ? json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE)
                           : "null";
    json_object_put(json);
    return true;
}

void ClearException() {
    JS_PendingException.pending = false;
    JS_PendingException.unwinding = false;
    JS_PendingException.value.Free();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Ready()) std::abort();
    const std::string text(reinterpret_cast<const char*>(data), size);  // a zero byte ends the text
    RValue first;
    if (JS_JsonParseText(text.c_str(), static_cast<int32_t>(std::strlen(text.c_str())), &first)) {
        std::string printed, again;
        if (!TextOf(first, &printed)) std::abort();
        RValue second;
        if (!JS_JsonParseText(printed.c_str(), static_cast<int32_t>(printed.size()), &second)) std::abort();
        json_object* a = json_tokener_parse(printed.c_str());
        const bool same = TextOf(second, &again) && [&] {
            json_object* b = json_tokener_parse(again.c_str());
            // json-c reads the text null as no object at all.
            const bool equal = a == nullptr && b == nullptr ? printed == "null" && again == "null"
                                                            : a != nullptr && b != nullptr && json_object_equal(a, b) != 0;
            json_object_put(b);
            return equal;
        }();
        json_object_put(a);
        if (!same) {
            std::fprintf(stderr, "stringified: %s\nagain:       %s\n", printed.c_str(), again.c_str());
            std::abort();
        }
        second.Free();
    }
    first.Free();
    ClearException();
    ZZCollectGarbage();
    fuzzworld::EndInput();
    return 0;
}
