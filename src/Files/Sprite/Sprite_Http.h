// Sprites filled from http(s) downloads: the request data that travels with
// the download, and the completion that decodes the bytes into the sprite
// and answers the "image loaded" asynchronous event (60).
//
// Event 60's map: "filename" (the URL), "id" (the sprite index),
// "http_status", and "status": 0 only when the image was decoded into the
// sprite; -1 for another status than 200, no bytes, undecodable bytes or a
// slot emptied in the meantime. Thread: main thread (the async pass).
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;

struct SpriteRequest {
    int32_t index;
    int32_t frames;
    int32_t xorig, yorig;
    int32_t flags;  // bit 0 precise, 1 transparent, 2 smooth, 3 preload
};

int32_t Sprite_RequestFlags(bool precise, bool transparent, bool smooth, bool preload);
// Starts the download of url for the sprite slot the request names.
void Sprite_StartDownload(const char* url, const SpriteRequest& request);
// The download's completion and clean-up (userData is the SpriteRequest).
int32_t Sprite_HTTPLoaded(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapIndex);
void Sprite_HTTPFree(HTTP_REQ_CONTEXT* request);
// Decodes bytes (JPEG, GIF or PNG by their first bytes) into the slot's
// sprite; false, with "Failed to decode data in Sprite_Add <url>" on the
// debug console, when none decodes. False without a message when the slot
// holds no sprite or there are no bytes.
bool Sprite_FillFromDownload(const SpriteRequest& request, const char* url, const uint8_t* bytes, int32_t length);
