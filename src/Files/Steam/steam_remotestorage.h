// The cloud-file module of the store layer: whole-file write, read, delete
// and queries of the user's cloud files, the upload of a local file, sharing,
// and the publication of a cloud file to the workshop in two stages (share,
// then publish). Every operation answers 0 (or nothing, for a read) without
// the remote-storage interface. Thread: main thread; the handlers run inside
// SteamAPI_RunCallbacks.
#pragma once

#include <cstdint>
#include <string>

// Clears the publication state and makes the publish holder; the release
// unbinds it, frees the waiting share holders and the kept texts.
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Release();

int32_t SteamCloud_IsEnabledForApp();
int32_t SteamCloud_IsEnabledForAccount();
int32_t SteamCloud_FilePersisted(const char* name);
int32_t SteamCloud_QuotaTotal();
int32_t SteamCloud_QuotaFree();
// Stores size bytes of data, size clamped to 0 .. dataLength (the bytes the
// caller has): 1 or 0.
int32_t SteamCloud_FileWrite(const char* name, const void* data, int32_t size, size_t dataLength);
// The local file (the save area's, else the game folder's) as the cloud file.
int32_t SteamCloud_FileWriteFromFile(const char* cloudName, const char* localName);
// The file's text up to its first zero byte; false for nothing.
bool SteamCloud_FileRead(const char* name, std::string* text);
int32_t SteamCloud_FileDelete(const char* name);
int32_t SteamCloud_FileExists(const char* name);
double SteamCloud_FileSize(const char* name);
int32_t SteamCloud_FileShare(const char* name);
int32_t SteamCloud_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                                       const char* description);
