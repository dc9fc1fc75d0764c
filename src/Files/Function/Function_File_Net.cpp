// The HTTP request built-ins over the HTTP client's hooks, ZIP extraction
// into the save area, and the rows of the registration table from
// http_post_string to zip_unzip.
//
// Each request carries a record (its user data) that owns what the client
// was handed (url, method, header lines, body bytes) and, for a response
// into a buffer, a hold on that buffer; the record lives until the request's
// clean-up, or until File_CloseAll when the request list was emptied
// without delivering it.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_File_Internal.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Run/Run_Command.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Files/Support/Win32/Support_FileM.h"

using filefn::ReadPathOf;
using filefn::SavePathOf;
using filefn::SetReal;

namespace {

constexpr int32_t kHttpSubtype = 62;
const char* const kNoText = nullptr;

HttpClientHooks g_Client;

enum class Completion { Text, Buffer, File };

struct HttpRecord {
    Completion completion = Completion::Text;
    int32_t id = -1;
    std::string url;
    std::string method;
    std::string headers;
    std::vector<uint8_t> body;
    std::string localPath;  // file result
    BufferHold hold;        // buffer result
};

// Records of requests that have not been cleaned up, in the order made.
std::vector<HttpRecord*> g_Pending;

void Forget(HttpRecord* record) {
    for (size_t i = 0; i < g_Pending.size(); ++i) {
        if (g_Pending[i] == record) {
            g_Pending.erase(g_Pending.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    Buffer_Release(&record->hold);
    delete record;
}

bool IsHttpUrl(const char* url) {
    return url != nullptr && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

double StatusOf(const HTTP_REQ_CONTEXT* r) { return r->dataLength > 0 ? 0 : -1; }
const char* UrlOf(const HTTP_REQ_CONTEXT* r) { return r->url != nullptr ? r->url : ""; }

// The received bytes as a zero-terminated text.
std::string ReceivedText(const HTTP_REQ_CONTEXT* r) {
    if (r->data == nullptr || r->dataLength <= 0) return std::string();
    const int32_t n = r->dataLength < r->dataCapacity ? r->dataLength : r->dataCapacity;
    return std::string(reinterpret_cast<const char*>(r->data), static_cast<size_t>(n));
}

int32_t TextComplete(HTTP_REQ_CONTEXT* r, void*, int32_t* mapIndex) {
    const std::string text = ReceivedText(r);
    *mapIndex = DsMap_CreateFromEntries(6, "id", static_cast<double>(r->id), kNoText, "url", 0.0, UrlOf(r),
                                        "result", 0.0, text.c_str(), "http_status",
                                        static_cast<double>(r->httpStatus), kNoText, "response_headers",
                                        static_cast<double>(r->headerMap), kNoText, "status", StatusOf(r), kNoText);
    return kHttpSubtype;
}

int32_t BufferComplete(HTTP_REQ_CONTEXT* r, void* userData, int32_t* mapIndex) {
    auto* record = static_cast<HttpRecord*>(userData);
    IBuffer* buffer = record != nullptr ? Buffer_Held(record->hold) : nullptr;
    const int32_t received = r->data != nullptr && r->dataLength > 0
                                 ? (r->dataLength < r->dataCapacity ? r->dataLength : r->dataCapacity)
                                 : 0;
    if (buffer != nullptr && received > 0) {
        const int32_t end =
            Buffer_CopyMemory(buffer, r->data, received, 0, received, buffer->seekPos, true, false, false);
        if (end >= 0) buffer->seekPos = end;
    }
    const double position = buffer != nullptr ? buffer->seekPos : 0;
    *mapIndex = DsMap_CreateFromEntries(
        8, "id", static_cast<double>(r->id), kNoText, "url", 0.0, UrlOf(r), "result", position, kNoText,
        "http_status", static_cast<double>(r->httpStatus), kNoText, "response_headers",
        static_cast<double>(r->headerMap), kNoText, "contentLength", static_cast<double>(received), kNoText,
        "sizeDownloaded", static_cast<double>(received), kNoText, "status", StatusOf(r), kNoText);
    return kHttpSubtype;
}

int32_t FileComplete(HTTP_REQ_CONTEXT* r, void* userData, int32_t* mapIndex) {
    auto* record = static_cast<HttpRecord*>(userData);
    const std::string path = record != nullptr ? record->localPath : std::string();
    const int32_t received = r->data != nullptr && r->dataLength > 0
                                 ? (r->dataLength < r->dataCapacity ? r->dataLength : r->dataCapacity)
                                 : 0;
    const bool written = !path.empty() && LoadSave_WriteFile(path.c_str(), r->data, received);
    *mapIndex = DsMap_CreateFromEntries(6, "id", static_cast<double>(r->id), kNoText, "url", 0.0, UrlOf(r),
                                        "result", 0.0, path.c_str(), "http_status",
                                        static_cast<double>(r->httpStatus), kNoText, "response_headers",
                                        static_cast<double>(r->headerMap), kNoText, "status",
                                        written ? 0.0 : -1.0, kNoText);
    return kHttpSubtype;
}

void Cleanup(HTTP_REQ_CONTEXT* r) {
    auto* record = static_cast<HttpRecord*>(r->userData);
    r->userData = nullptr;
    if (record != nullptr) Forget(record);
}

HTTP_REQ_CONTEXT::CompleteFn CompletionOf(Completion c) {
    switch (c) {
        case Completion::Buffer: return BufferComplete;
        case Completion::File: return FileComplete;
        default: return TextComplete;
    }
}

// Hands the record to the client through call; the request id, or -1 (the
// record freed) when the client made no request.
template <typename Call>
int32_t Start(HttpRecord* record, Call call) {
    const int32_t id = g_HttpRequestId;
    record->id = id;
    g_Pending.push_back(record);
    if (!call(CompletionOf(record->completion), record)) {
        Forget(record);
        return -1;
    }
    return id;
}

QUILL_FILE_BUILTIN(F_HttpGet) {
    SetReal(result, -1);
    const char* url = ZZGetString(args, 0);
    if (!IsHttpUrl(url) || g_Client.get == nullptr) return;
    auto* record = new HttpRecord;
    record->url = url;
    SetReal(result, Start(record, [&](HTTP_REQ_CONTEXT::CompleteFn complete, HttpRecord* rec) {
                return g_Client.get(rec->url.c_str(), -1, complete, Cleanup, rec);
            }));
}

QUILL_FILE_BUILTIN(F_HttpPostString) {
    SetReal(result, -1);
    const char* url = ZZGetString(args, 0);
    const char* body = ZZGetString(args, 1);
    if (!IsHttpUrl(url) || g_Client.post == nullptr) return;
    auto* record = new HttpRecord;
    record->url = url;
    const std::string text = body != nullptr ? body : "";
    record->body.assign(text.begin(), text.end());
    record->body.push_back(0);
    SetReal(result, Start(record, [&](HTTP_REQ_CONTEXT::CompleteFn complete, HttpRecord* rec) {
                return g_Client.post(rec->url.c_str(), reinterpret_cast<const char*>(rec->body.data()), complete,
                                     Cleanup, rec);
            }));
}

QUILL_FILE_BUILTIN(F_HttpGetFile) {
    SetReal(result, -1);
    const char* url = ZZGetString(args, 0);
    const char* name = ZZGetString(args, 1);
    if (!IsHttpUrl(url) || g_Client.get == nullptr) return;
    const std::string path = SavePathOf(name, filefn::kShortPathBytes);
    if (path.empty()) return;  // refused by the sandbox: nowhere to save it
    File_CreateParentDirectory(path.c_str());
    auto* record = new HttpRecord;
    record->completion = Completion::File;
    record->url = url;
    record->localPath = path;
    SetReal(result, Start(record, [&](HTTP_REQ_CONTEXT::CompleteFn complete, HttpRecord* rec) {
                return g_Client.get(rec->url.c_str(), -1, complete, Cleanup, rec);
            }));
}

// An HTTP token (the characters a header name may hold), not empty.
bool IsToken(const char* text, size_t length) {
    if (length == 0) return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && std::strchr("!#$%&'*+-.^_`|~", c) == nullptr) return false;
    }
    return true;
}

// The text of a string value with its stored length, so that a NUL inside
// it is seen; false for other kinds.
bool StringOf(const RValue& v, std::string* out) {
    if (v.Kind() != KIND_STRING || v.pString == nullptr || v.pString->text == nullptr) return false;
    out->assign(v.pString->text, static_cast<size_t>(v.pString->length));
    return true;
}

// A header value: a string, or a number (an integer when integral).
bool HeaderValue(const RValue& v, std::string* out) {
    if (StringOf(v, out)) return true;
    if (v.Kind() != KIND_REAL || !std::isfinite(v.val)) return false;
    char text[64];
    std::snprintf(text, sizeof text, v.val == std::trunc(v.val) ? "%.0f" : "%g", v.val);
    *out = text;
    return true;
}

// The header lines of the map at index: entries whose name is a token and
// whose value holds no CR, LF or NUL, in the map's order; Content-Length is
// taken out into *contentLength (-1 when absent or not a count).
std::string HeaderLines(int32_t index, int64_t* contentLength) {
    *contentLength = -1;
    std::string lines;
    const CDS_Map* map = g_DsMaps.Get(index);
    if (map == nullptr) return lines;
    for (CDS_Map::Element* e = map->FirstElement(); e != nullptr; e = map->NextElement(e)) {
        std::string key, value;
        if (!StringOf(e->value->key, &key) || !IsToken(key.data(), key.size())) continue;
        if (!HeaderValue(e->value->value, &value) || value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            continue;
        if (strcasecmp(key.c_str(), "Content-Length") == 0) {
            char* end = nullptr;
            const long long n = std::strtoll(value.c_str(), &end, 10);
            if (end != value.c_str() && *end == 0 && n >= 0) *contentLength = n;
            continue;  // written again below with the length actually sent
        }
        lines += key + ": " + value + "\r\n";
    }
    return lines;
}

QUILL_FILE_BUILTIN(F_HttpRequest) {
    SetReal(result, -1);
    const char* url = ZZGetString(args, 0);
    const char* method = ZZGetString(args, 1);
    const int32_t headerMap = ZZGetInt32(args, 2);
    if (!IsHttpUrl(url) || method == nullptr || !IsToken(method, std::strlen(method)) ||
        g_Client.request == nullptr) {
        return;
    }
    auto* record = new HttpRecord;
    record->url = url;
    record->method = method;
    int64_t contentLength = -1;
    record->headers = HeaderLines(headerMap, &contentLength);
    bool sendBody = true;
    if (args[3].Kind() == KIND_STRING) {
        const char* text = args[3].GetString();
        const size_t n = text != nullptr ? std::strlen(text) : 0;
        record->body.assign(text, text + n);
    } else {
        const int32_t index = ZZGetInt32(args, 3);
        IBuffer* buffer = Buffer_Get(index);
        if (buffer == nullptr) {
            // Nothing to send from, nothing to receive into.
            g_pDebugConsole->Output("http_request: no buffer with index %d\n", index);
            delete record;
            return;
        }
        if (buffer->seekPos != 0) {
            // At most what the buffer holds (its used size); a smaller
            // Content-Length asks for fewer.
            const int64_t held = buffer->usedSize < buffer->size ? buffer->usedSize : buffer->size;
            int64_t n = contentLength >= 0 && contentLength < held ? contentLength : held;
            if (n < 0) n = 0;
            record->body.assign(buffer->data, buffer->data + n);
        } else {
            sendBody = false;
            record->completion = Completion::Buffer;
            record->hold = Buffer_Hold(index);
        }
    }
    if (sendBody) record->headers += "Content-Length: " + std::to_string(record->body.size()) + "\r\n";
    SetReal(result, Start(record, [&](HTTP_REQ_CONTEXT::CompleteFn complete, HttpRecord* rec) {
                const void* body = sendBody ? (rec->body.empty() ? static_cast<const void*>("") : rec->body.data())
                                            : nullptr;
                return g_Client.request(rec->url.c_str(), rec->method.c_str(), rec->headers.c_str(), body, complete,
                                        Cleanup, rec, static_cast<int32_t>(sendBody ? rec->body.size() : 0));
            }));
}

// ---------------------------------------------------------------------- ZIP

QUILL_FILE_BUILTIN(F_ZipUnzip) {
    const char* archive = ZZGetString(args, 0);
    const char* folder = ZZGetString(args, 1);
    SetReal(result, 0);
    std::string path = ReadPathOf(archive);
    if (path.empty()) path = SavePathOf(archive);
    const std::string destination = SavePathOf(folder);
    // A refused folder must not fall back to the save area's root.
    if (path.empty() || destination.empty()) {
        g_pDebugConsole->Output("UNZIP: cannot extract %s into %s\n", archive != nullptr ? archive : "",
                                folder != nullptr ? folder : "");
        return;
    }
    SetReal(result, Command_Unzip(path.c_str(), destination.c_str()));
}

}  // namespace

const FileRecord kFileNetFunctions[] = {
    {"http_post_string", F_HttpPostString, 2},
    {"http_get", F_HttpGet, 1},
    {"http_get_file", F_HttpGetFile, 2},
    {"http_request", F_HttpRequest, 4},
    {"json_encode", F_JsonEncode, 1},
    {"json_decode", F_JsonDecode, 1},
    {"zip_unzip", F_ZipUnzip, 2},
};
const int kFileNetFunctionCount = static_cast<int>(sizeof kFileNetFunctions / sizeof kFileNetFunctions[0]);

void File_SetHttpClient(const HttpClientHooks* hooks) { g_Client = hooks != nullptr ? *hooks : HttpClientHooks{}; }

void FileHttp_ReleaseAll() {
    while (!g_Pending.empty()) {
        HttpRecord* record = g_Pending.front();
        // A request still listed is detached: it will never call back.
        if (HTTP_REQ_CONTEXT* r = AsyncRequests_Find(record->id); r != nullptr && r->userData == record) {
            r->onComplete = nullptr;
            r->onCleanup = nullptr;
            r->userData = nullptr;
        }
        Forget(record);
    }
}
