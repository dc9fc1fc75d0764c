// Leaderboards of the store layer. The client names a board by a handle
// that must first be found by name, asynchronously, while scripts name boards
// by text and may upload or download at once: a table of the boards seen
// (found, or with a find pending) and a queue of the requests waiting for
// their board bridge the two. Results reach the scripts as asynchronous
// event 69 maps: "leaderboard_upload" posted by the upload handler, and
// "leaderboard_download" built from the download's record when the
// asynchronous pass takes its request.
//
// The table and the queue are made and freed by the statistics module's
// start-up and release (Steam_UserStats_Init, _Release).
//
// Names are UTF-8 and shorter than 128 bytes: a longer one answers the
// operation's failure value with a debug line. Texts written into the
// entries text are escaped so that it stays JSON whatever bytes a persona
// name holds.
//
// Thread: main thread; the handlers run inside SteamAPI_RunCallbacks.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Store/StoreApi.h"

struct HTTP_REQ_CONTEXT;

struct LeaderboardTableEntry {
    uint64_t handle = 0;  // the client's handle, valid when found
    char name[128] = {};  // UTF-8, terminated
    uint8_t found = 0;    // 1 once a find succeeded
    uint8_t createRequested = 0;
};

// At most this many entries reach a download's event.
constexpr int32_t kLeaderboardMaxEntries = 100;
// Persona names in the entries text are cut to this many bytes (at a
// character boundary).
constexpr size_t kLeaderboardPersonaNameMax = 128;

// What a download's request holds once its result arrived: the board, its
// name as the client gave it (terminated), up to 100 entries, and each
// entry's details (the count clipped to 64).
struct LeaderboardDetailBlock {
    int32_t count;
    int32_t details[kLeaderboardDetailsMax];
};
struct LeaderboardDownloadRecord {
    uint64_t leaderboard;
    char name[128];
    int32_t entryCount;
    LeaderboardEntry_t entries[kLeaderboardMaxEntries];
    LeaderboardDetailBlock blocks[kLeaderboardMaxEntries];
};

// An empty table with room for 64 entries, and an empty queue.
void SteamLeaderboards_CreateTable();
// Frees the table, the queued requests (a queued download's request stays
// pending) and every holder still waiting for its result.
void SteamLeaderboards_FreeTable();
// The entries in the table; -1 while there is no table.
int32_t SteamLeaderboards_Count();

// The built-ins' operations. Create: 1, or 0 when not logged on. Upload: the
// post id, or -1 when not logged on; bufferIndex -1 uploads no details, else
// the buffer's written bytes (its seek position, at most 256) as int32
// details, the last one padded with zero bytes. Downloads: the request id,
// or -1 when not logged on.
int32_t SteamLeaderboards_Create(const char* name, int32_t sortMethod, int32_t displayType);
int32_t SteamLeaderboards_UploadScore(const char* name, int32_t score, int32_t bufferIndex);
int32_t SteamLeaderboards_DownloadRange(const char* name, int32_t start, int32_t end);
int32_t SteamLeaderboards_DownloadAroundUser(const char* name, int32_t start, int32_t end);
int32_t SteamLeaderboards_DownloadFriends(const char* name);

// The download handler's work for the request with that id: marks it done
// (status -1 on an I/O failure) and fills its record from the client.
void SteamLeaderboards_OnDownloadResult(int32_t requestId, const LeaderboardScoresDownloaded_t& result, bool ioFailure);
// A download request's completion: the event 69 map in *mapIndex; returns 69.
int32_t SteamLeaderboards_BuildDownloadEvent(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapIndex);
// A download request as the downloads make it (pending, listed); its id.
int32_t SteamLeaderboards_NewDownloadRequest();
// text as the inside of a JSON string: a backslash before each quotation
// mark and backslash, control characters as \u00XX, and each byte that is
// not part of well-formed UTF-8 as \ufffd.
std::string SteamLeaderboards_EscapeText(const char* text);
