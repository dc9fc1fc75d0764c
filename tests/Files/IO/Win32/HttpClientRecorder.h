// What the HTTP client's tests keep of a delivered request: a completion
// that copies out everything the request ended with (it performs no event),
// the client's three entry points with that completion, and a ds_map read
// back as texts.
//
// Main thread only; no GoogleTest here (the fuzz target uses it too).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "Files/Code/Code_Value.h"
#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Object/Object_Async.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"

namespace httptest {

struct Outcome {
    bool done = false;
    int32_t status = -1;
    int32_t contentLength = -2;
    int32_t capacity = -1;
    std::string body;   // the bytes received (dataLength of them)
    std::string error;  // the request's error text; "" when none
    std::map<std::string, std::string> headers;
};
// By request id; cleared by the tests.
inline std::map<int32_t, Outcome> g_Outcomes;

// A value as text: strings as they are, reals as integers when integral.
inline std::string TextOf(const RValue& v) {
    if (v.Kind() == KIND_STRING) return v.GetString() != nullptr ? v.GetString() : "";
    if (v.Kind() != KIND_REAL) return "<kind " + std::to_string(v.Kind()) + ">";
    char text[64];
    std::snprintf(text, sizeof text, v.val == std::trunc(v.val) ? "%.0f" : "%.17g", v.val);
    return text;
}

// The entries of the ds_map at index as key -> value texts; empty when none.
inline std::map<std::string, std::string> MapTexts(int32_t index) {
    std::map<std::string, std::string> out;
    const CDS_Map* map = DsMap_Get(index);
    if (map == nullptr) return out;
    for (CDS_Map::Element* e = map->FirstElement(); e != nullptr; e = map->NextElement(e)) {
        out[TextOf(e->value->key)] = TextOf(e->value->value);
    }
    return out;
}

inline int32_t Record(HTTP_REQ_CONTEXT* r, void*, int32_t* mapIndex) {
    const auto* w = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(r);
    Outcome& o = g_Outcomes[r->id];
    o.done = true;
    o.status = r->httpStatus;
    o.contentLength = r->contentLength;
    o.capacity = r->dataCapacity;
    if (r->data != nullptr && r->dataLength > 0) {
        o.body.assign(reinterpret_cast<const char*>(r->data), static_cast<size_t>(r->dataLength));
    }
    o.error = w->errorText != nullptr ? w->errorText : "";
    o.headers = MapTexts(r->headerMap);
    *mapIndex = -1;
    return 0;
}

// Each starts one request that Record completes; its id, or -1 when the
// client made none.
inline int32_t Get(const std::string& url) {
    const int32_t id = g_HttpRequestId;
    return HTTP_Get(url.c_str(), -1, Record, nullptr, nullptr) ? id : -1;
}
inline int32_t Post(const std::string& url, const std::string& body) {
    const int32_t id = g_HttpRequestId;
    return HTTP_Post(url.c_str(), body.c_str(), Record, nullptr, nullptr) ? id : -1;
}
// withBody false sends no body at all.
inline int32_t Request(const std::string& url, const std::string& verb, const std::string& headers,
                       const std::string& body, bool withBody = true) {
    const int32_t id = g_HttpRequestId;
    return HTTP_Request(url.c_str(), verb.c_str(), headers.c_str(), withBody ? body.data() : nullptr, Record, nullptr,
                        nullptr, static_cast<int32_t>(body.size()))
               ? id
               : -1;
}

}  // namespace httptest
