// The leaderboard table of the store layer: one entry per leaderboard name
// seen, made by the statistics module's start-up and freed by its release.
// Nothing finds or creates a leaderboard yet, so the table stays empty while
// the layer runs. Thread: main thread.
#pragma once

#include <cstdint>

struct LeaderboardTableEntry {
    uint64_t handle = 0;  // the client's handle, valid when found
    char name[128] = {};  // UTF-8, cut to 127 bytes
    uint8_t found = 0;    // 1 once a find succeeded
    uint8_t createRequested = 0;
};

// An empty table with room for 64 entries.
void SteamLeaderboards_CreateTable();
void SteamLeaderboards_FreeTable();
// The entries in the table; -1 while there is no table.
int32_t SteamLeaderboards_Count();
