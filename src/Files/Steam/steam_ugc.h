// The workshop module of the store layer: creating and updating items,
// subscriptions, install and download state, item queries and details, and
// downloading a UGC file into the save area. Answers that arrive later reach
// the game as asynchronous event 69 maps; each asynchronous operation answers
// the id its map repeats under "id". Installed items' folders are added to
// the file sandbox's write whitelist. Without the workshop interface the
// operations answer their failure values (-1 for an asynchronous id, 0
// otherwise). Thread: main thread; the handlers run inside
// SteamAPI_RunCallbacks.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Store/StoreApi.h"

// Registers the subscribed, unsubscribed and installed callbacks, reports
// the user and whitelists the subscribed items' folders; the release
// unregisters them and frees the waiting holders.
void Steam_UGC_Init();
void Steam_UGC_Release();

int32_t SteamUGC_CreateItem(int32_t consumerAppId, int32_t fileType);
int64_t SteamUGC_StartItemUpdate(int32_t consumerAppId, int64_t publishedFileId);
int32_t SteamUGC_SetItemTitle(int64_t update, const char* title);
int32_t SteamUGC_SetItemDescription(int64_t update, const char* description);
int32_t SteamUGC_SetItemVisibility(int64_t update, int32_t visibility);
// No tag: 0 and nothing sent.
int32_t SteamUGC_SetItemTags(int64_t update, const std::vector<const char*>& tags);
int32_t SteamUGC_SetItemContent(int64_t update, const char* folder);
int32_t SteamUGC_SetItemPreview(int64_t update, const char* file);
int32_t SteamUGC_SubmitItemUpdate(int64_t update, const char* changeNote);
int32_t SteamUGC_GetItemUpdateProgress(int64_t update, int32_t map);
int32_t SteamUGC_SubscribeItem(int64_t publishedFileId);
int32_t SteamUGC_UnsubscribeItem(int64_t publishedFileId);
double SteamUGC_NumSubscribedItems();
int32_t SteamUGC_GetSubscribedItems(int32_t list);
int32_t SteamUGC_GetItemInstallInfo(int64_t publishedFileId, int32_t map);
int32_t SteamUGC_GetItemUpdateInfo(int64_t publishedFileId, int32_t map);
int32_t SteamUGC_RequestItemDetails(int64_t publishedFileId, int32_t maxAgeSeconds);
int64_t SteamUGC_CreateQueryUser(int32_t listType, int32_t matchingType, int32_t sortOrder, int32_t page);
int64_t SteamUGC_CreateQueryUserEx(int32_t listType, int32_t matchingType, int32_t sortOrder, int32_t page,
                                   int32_t accountId, int32_t creatorAppId, int32_t consumerAppId);
int64_t SteamUGC_CreateQueryAll(int32_t queryType, int32_t matchingType, int32_t page);
int64_t SteamUGC_CreateQueryAllEx(int32_t queryType, int32_t matchingType, int32_t page, int32_t creatorAppId,
                                  int32_t consumerAppId);
int32_t SteamUGC_QuerySetCloudFilenameFilter(int64_t query, const char* name);
int32_t SteamUGC_QuerySetMatchAnyTag(int64_t query, int32_t flag);
int32_t SteamUGC_QuerySetSearchText(int64_t query, const char* text);
int32_t SteamUGC_QuerySetRankedByTrendDays(int64_t query, int32_t days);
int32_t SteamUGC_QueryAddRequiredTag(int64_t query, const char* tag);
int32_t SteamUGC_QueryAddExcludedTag(int64_t query, const char* tag);
int32_t SteamUGC_QuerySetReturnLongDescription(int64_t query, int32_t flag);
int32_t SteamUGC_QuerySetReturnTotalOnly(int64_t query, int32_t flag);
int32_t SteamUGC_QuerySetAllowCachedResponse(int64_t query, int32_t maxAgeSeconds);
int32_t SteamUGC_SendQuery(int64_t query);
// The destination goes through the save-area sandbox; a name it refuses
// answers -1 without a call.
int32_t SteamUGC_Download(int64_t ugcHandle, const char* destination);

// The result handlers, on their own for harnesses: each builds its event 69
// map and posts it. A query's handler releases the query handle.
void SteamUGC_OnQueryResult(int32_t id, const SteamUGCQueryCompleted_t& r, bool ioFailure);
void SteamUGC_OnDetailsResult(int32_t id, const SteamUGCRequestUGCDetailsResult_t& r, bool ioFailure);
// Adds the detail keys of d to the map (keys present keep their values);
// every text is read within its field.
void SteamUGC_AddDetails(int32_t map, const SteamUGCDetails_t& d);
