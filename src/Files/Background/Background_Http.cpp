// Backgrounds filled from http(s) downloads: the completion runs on the main
// thread in the async pass, decodes the bytes into the background and
// answers the "image loaded" asynchronous event (60).
#include "Files/Background/Background_Main.h"
#include "Files/Object/Object_Async.h"
#include "Files/Support/Support_DS_Builder.h"

int32_t Background_HTTPLoaded(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapIndex) {
    const auto* data = static_cast<const BackgroundRequest*>(userData);
    const char* url = request->url != nullptr ? request->url : "";
    bool decoded = false;
    CBackground* b = Background_Data(data->index);
    if (request->httpStatus == 200 && request->data != nullptr && request->dataLength > 0 && b != nullptr) {
        const bool removeBack = (data->flags & 1) != 0;
        decoded = b->LoadFromMemory(url, request->data, request->dataLength, removeBack, (data->flags & 2) != 0,
                                    (data->flags & 4) != 0, !removeBack);
    }
    *mapIndex = DsMap_CreateFromEntries(
        4, "filename", 0.0, url, "id", static_cast<double>(data->index), static_cast<const char*>(nullptr),
        "http_status", static_cast<double>(request->httpStatus), static_cast<const char*>(nullptr), "status",
        decoded ? 0.0 : -1.0, static_cast<const char*>(nullptr));
    return 60;
}

void Background_HTTPFree(HTTP_REQ_CONTEXT* request) {
    delete static_cast<BackgroundRequest*>(request->userData);
    request->userData = nullptr;
}
