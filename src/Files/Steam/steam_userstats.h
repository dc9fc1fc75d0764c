// Statistics and achievements of the store layer: the module's start-up and
// release, the three callbacks that report received and stored statistics,
// the two flags that gate every operation and the deferred store, and the
// operations behind the statistic and achievement built-ins.
//
// Nothing here talks to the client before its statistics arrived (callback
// 1101 for this game): until then every operation answers 0. A change marks
// the statistics unsaved; the per-step pump stores them at the next step, so
// one store covers every change of a step, and a refused store is tried again
// each step until it is accepted.
//
// Thread: main thread; the handlers run inside SteamAPI_RunCallbacks.
#pragma once

#include <cstdint>

// Registers the stored (1102), achievement-stored (1103) and received (1101)
// callbacks in that order, makes the leaderboard table, clears both flags and
// asks for the current statistics.
void Steam_UserStats_Init();
// Unregisters the callbacks and frees the leaderboard table.
void Steam_UserStats_Release();
// The pump's store: with the statistics received and changes unsaved, prints
// "StoreStats called" and stores; the changes stay unsaved when the client
// refused.
void SteamStats_StoreIfUnsaved();

// The operations: 1 or 0 unless said otherwise. Names are UTF-8.
int32_t SteamStats_SetAchievement(const char* name);
int32_t SteamStats_GetAchievement(const char* name);
int32_t SteamStats_ClearAchievement(const char* name);
int32_t SteamStats_SetStatInt(const char* name, int32_t value);
int32_t SteamStats_SetStatFloat(const char* name, float value);
int32_t SteamStats_SetStatAvgRate(const char* name, float count, double length);
// The value, or 0 when it cannot be read.
int32_t SteamStats_GetStatInt(const char* name);
double SteamStats_GetStatFloat(const char* name);
double SteamStats_GetStatAvgRate(const char* name);
// Asks the client to forget the statistics (and achievements); the store
// at the next step deletes them. 0 only without the statistics interface.
int32_t SteamStats_ResetAll(bool achievementsToo);
int32_t SteamStats_Ready();
