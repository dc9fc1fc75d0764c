/*
 * Carries a heap copy of the sprite request through an HTTP download: the start hands it over as
 * user data, the completion reads it to fill the slot and build the event map, and the clean-up
 * deletes it.
 */
#include "Files/Sprite/Sprite_Http.h"

#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Object/Object_Async.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DS_Builder.h"

void Sprite_StartDownload(const char* url, const SpriteRequest& request) {
    auto* data = new SpriteRequest(request);
    if (!HTTP_Get(url, -1, Sprite_HTTPLoaded, Sprite_HTTPFree, data)) delete data;  // no request was made
}

int32_t Sprite_HTTPLoaded(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapIndex) {
    const auto* data = static_cast<const SpriteRequest*>(userData);
    bool decoded = false;
    // The slot is looked up again because its sprite may have been deleted while the download ran;
    // the map is built either way.
    if (request->httpStatus == 200 && request->dataLength > 0 && Sprite_Exists(data->index)) {
        decoded = Sprite_FillFromDownload(*data, request->url, request->data, request->dataLength);
    }
    *mapIndex = DsMap_CreateFromEntries(
        4, "filename", 0.0, request->url != nullptr ? request->url : "", "id", static_cast<double>(data->index),
        static_cast<const char*>(nullptr), "http_status", static_cast<double>(request->httpStatus),
        static_cast<const char*>(nullptr), "status", decoded ? 0.0 : -1.0, static_cast<const char*>(nullptr));
    return 60;
}

void Sprite_HTTPFree(HTTP_REQ_CONTEXT* request) {
    delete static_cast<SpriteRequest*>(request->userData);
    request->userData = nullptr;
}
