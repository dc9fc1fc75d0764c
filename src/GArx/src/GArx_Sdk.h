// The panel SDK library as the bridge sees it: the file it is loaded from and
// the nine entry points it binds. Strings are NUL-terminated UTF-16; results
// are C++ bools, false meaning the panel software refused the request.
#pragma once

// The SDK's file, looked for in the bridge's own folder only.
constexpr const char* kArxSdkFileName = "LogitechGArxControlEnginesWrapper.so";

// Event callback of the panel software. The bridge never installs one: it
// always passes a null context to LogiArxInit.
using logiArxCb = void (*)(int eventType, int eventValue, const char16_t* eventArg, void* context);
struct logiArxCbContext {
    logiArxCb arxCallBack;
    void* arxContext;
};

using fpInit = bool (*)(const char16_t* identifier, const char16_t* friendlyName, logiArxCbContext* callback);
using fpAddFileAs = bool (*)(const char16_t* filePath, const char16_t* fileName, const char16_t* mimeType);
using fpSetIndex = bool (*)(const char16_t* fileName);
using fpSetTagPropertyById = bool (*)(const char16_t* tagId, const char16_t* prop, const char16_t* value);
using fpSetTagsPropertyByClass = bool (*)(const char16_t* tagsClass, const char16_t* prop, const char16_t* value);
using fpSetTagContentById = bool (*)(const char16_t* tagId, const char16_t* newContent);
using fpSetTagsContentByClass = bool (*)(const char16_t* tagsClass, const char16_t* newContent);
using fpGetLastError = int (*)();
using fpShutdown = void (*)();
