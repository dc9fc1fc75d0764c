// A fake of the panel SDK library with its nine entry points, built under the
// SDK's file name by the tests. Every call is recorded in FakeArxLog with its
// arguments and answered as the test set there.
//
// Built with FAKE_ARX_OMIT=n (1 to 9), the fake lacks the n-th entry point in
// the SDK's order, Init first. The fake holds no state of its own, so that
// unloading it really unloads it.
#include <type_traits>

#include "FakeArxLog.h"
#include "GArx/src/GArx_Sdk.h"

#ifndef FAKE_ARX_OMIT
#define FAKE_ARX_OMIT 0
#endif

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

__attribute__((constructor)) static void FakeLoaded() { fakearx::NoteLoad(); }
__attribute__((destructor)) static void FakeUnloaded() { fakearx::NoteUnload(); }

#if FAKE_ARX_OMIT != 1
FAKE_EXPORT bool LogiArxInit(const char16_t* identifier, const char16_t* friendlyName, logiArxCbContext* callback) {
    return fakearx::Record("LogiArxInit", {identifier, friendlyName}, callback == nullptr);
}
static_assert(std::is_same_v<decltype(&LogiArxInit), fpInit>);
#endif
#if FAKE_ARX_OMIT != 2
FAKE_EXPORT bool LogiArxAddFileAs(const char16_t* filePath, const char16_t* fileName, const char16_t* mimeType) {
    return fakearx::Record("LogiArxAddFileAs", {filePath, fileName, mimeType});
}
static_assert(std::is_same_v<decltype(&LogiArxAddFileAs), fpAddFileAs>);
#endif
#if FAKE_ARX_OMIT != 3
FAKE_EXPORT bool LogiArxSetIndex(const char16_t* fileName) { return fakearx::Record("LogiArxSetIndex", {fileName}); }
static_assert(std::is_same_v<decltype(&LogiArxSetIndex), fpSetIndex>);
#endif
#if FAKE_ARX_OMIT != 4
FAKE_EXPORT bool LogiArxSetTagPropertyById(const char16_t* tagId, const char16_t* prop, const char16_t* value) {
    return fakearx::Record("LogiArxSetTagPropertyById", {tagId, prop, value});
}
static_assert(std::is_same_v<decltype(&LogiArxSetTagPropertyById), fpSetTagPropertyById>);
#endif
#if FAKE_ARX_OMIT != 5
FAKE_EXPORT bool LogiArxSetTagsPropertyByClass(const char16_t* tagsClass, const char16_t* prop, const char16_t* value) {
    return fakearx::Record("LogiArxSetTagsPropertyByClass", {tagsClass, prop, value});
}
static_assert(std::is_same_v<decltype(&LogiArxSetTagsPropertyByClass), fpSetTagsPropertyByClass>);
#endif
#if FAKE_ARX_OMIT != 6
FAKE_EXPORT bool LogiArxSetTagContentById(const char16_t* tagId, const char16_t* newContent) {
    return fakearx::Record("LogiArxSetTagContentById", {tagId, newContent});
}
static_assert(std::is_same_v<decltype(&LogiArxSetTagContentById), fpSetTagContentById>);
#endif
#if FAKE_ARX_OMIT != 7
FAKE_EXPORT bool LogiArxSetTagsContentByClass(const char16_t* tagsClass, const char16_t* newContent) {
    return fakearx::Record("LogiArxSetTagsContentByClass", {tagsClass, newContent});
}
static_assert(std::is_same_v<decltype(&LogiArxSetTagsContentByClass), fpSetTagsContentByClass>);
#endif
#if FAKE_ARX_OMIT != 8
FAKE_EXPORT int LogiArxGetLastError() {
    fakearx::Record("LogiArxGetLastError", {});
    return fakearx::ErrorCode();
}
static_assert(std::is_same_v<decltype(&LogiArxGetLastError), fpGetLastError>);
#endif
#if FAKE_ARX_OMIT != 9
FAKE_EXPORT void LogiArxShutdown() { fakearx::Record("LogiArxShutdown", {}); }
static_assert(std::is_same_v<decltype(&LogiArxShutdown), fpShutdown>);
#endif
