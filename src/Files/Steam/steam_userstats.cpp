/*
 * Gates the Steam statistics calls behind one flag and batches their uploads behind another. The
 * received handler opens the gate, Live() hands out the interface only while it is open, and so
 * each setter and getter falls back to 0 before that. Accepted changes pass through Changed(),
 * which marks them unsaved until SteamStats_StoreIfUnsaved() gets a store accepted.
 * Steam_UserStats_Init() has to run first, since without its handlers and request the gate stays
 * shut.
 */
#include "Files/Steam/steam_userstats.h"

#include <memory>

#include "Files/Base/Console.h"
#include "Files/Steam/steam_leaderboards.h"
#include "Files/Steam/steam_main.h"

namespace {

bool g_received = false;  // the client delivered this user's statistics
bool g_unsaved = false;   // a change since the last accepted store

// Notifications of other applications are not this game's.
bool ForThisGame(uint64_t gameId) {
    // The upper half of the 64-bit id must be zero and the lower half must equal the app id. With
    // app id 1000, 0x00000000000003E8 passes while 0x00000001000003E8 is refused, which a plain
    // cast to 32 bits would have let through.
    ISteamUtils* utils = Steam_Interfaces().utils;
    return utils != nullptr && (gameId >> 32) == 0 && static_cast<uint32_t>(gameId) == utils->GetAppID();
}

// The handlers are bound to this object's address, so it lives on the heap behind g_callbacks and
// stays put until that pointer is reset.
class UserStatCallbacks {
  public:
    UserStatCallbacks()
        : stored_(this, &UserStatCallbacks::OnStored, Steam_CallbackRegistry()),
          achievementStored_(this, &UserStatCallbacks::OnAchievementStored, Steam_CallbackRegistry()),
          received_(this, &UserStatCallbacks::OnReceived, Steam_CallbackRegistry()) {}

  private:
    void OnReceived(UserStatsReceived_t* r) {
        if (!ForThisGame(r->gameId)) return;
        if (r->result == kStoreResultOK) {
            g_pDebugConsole->Output("Received stats and achievements from Steam\n");
            // The one place that opens the gate; a failed result leaves the flag as it was.
            g_received = true;
        } else {
            g_pDebugConsole->Output("RequestStats - failed: %d\n", static_cast<int>(r->result));
        }
    }
    // Reports the outcome only: g_unsaved follows the direct return value of StoreStats(), not
    // this later notification.
    void OnStored(UserStatsStored_t* r) {
        if (!ForThisGame(r->gameId)) return;
        if (r->result == kStoreResultOK) {
            g_pDebugConsole->Output("StoreStats - success\n");
        } else if (r->result == kStoreResultInvalidParam) {
            g_pDebugConsole->Output("StoreStats - some failed to validate\n");
        } else {
            g_pDebugConsole->Output("Error storing stats\n");
        }
    }
    void OnAchievementStored(UserAchievementStored_t* r) {
        if (!ForThisGame(r->gameId)) return;
        g_pDebugConsole->Output("achievement store SUCCESS\n");
    }

    // Constructed in this order, so registered in this order.
    CCallback<UserStatCallbacks, UserStatsStored_t> stored_;
    CCallback<UserStatCallbacks, UserAchievementStored_t> achievementStored_;
    CCallback<UserStatCallbacks, UserStatsReceived_t> received_;
};

std::unique_ptr<UserStatCallbacks> g_callbacks;

// The statistics interface once the statistics are here; null before.
ISteamUserStats* Live() { return g_received ? Steam_Interfaces().userStats : nullptr; }

// A refused change leaves the flag alone rather than clearing it, because an earlier accepted
// change may still be waiting for its store.
int32_t Changed(bool ok) {
    if (ok) g_unsaved = true;
    return ok ? 1 : 0;
}

}  // namespace

void Steam_UserStats_Init() {
    g_callbacks = std::make_unique<UserStatCallbacks>();
    SteamLeaderboards_CreateTable();
    g_received = false;
    g_unsaved = false;
    // Asked last, so that the handlers are registered and the flags already cleared when the
    // answer arrives.
    if (ISteamUserStats* stats = Steam_Interfaces().userStats) stats->RequestCurrentStats();
}

void Steam_UserStats_Release() {
    g_callbacks.reset();
    SteamLeaderboards_FreeTable();
    g_received = false;
    g_unsaved = false;
}

void SteamStats_StoreIfUnsaved() {
    ISteamUserStats* stats = Live();
    if (stats == nullptr || !g_unsaved) return;
    g_pDebugConsole->Output("StoreStats called\n");
    // Three accepted setters before this call cost one store; if it returns false the flag stays
    // true and the next call stores again.
    g_unsaved = !stats->StoreStats();
}

int32_t SteamStats_SetAchievement(const char* name) {
    ISteamUserStats* stats = Live();
    return stats != nullptr ? Changed(stats->SetAchievement(name)) : 0;
}

int32_t SteamStats_GetAchievement(const char* name) {
    ISteamUserStats* stats = Live();
    bool achieved = false;
    // The conditional applies to the whole && chain, so 1 needs the interface, a successful read
    // and an unlocked achievement.
    return stats != nullptr && stats->GetAchievement(name, &achieved) && achieved ? 1 : 0;
}

int32_t SteamStats_ClearAchievement(const char* name) {
    ISteamUserStats* stats = Live();
    return stats != nullptr ? Changed(stats->ClearAchievement(name)) : 0;
}

int32_t SteamStats_SetStatInt(const char* name, int32_t value) {
    ISteamUserStats* stats = Live();
    return stats != nullptr ? Changed(stats->SetStat(name, value)) : 0;
}

int32_t SteamStats_SetStatFloat(const char* name, float value) {
    ISteamUserStats* stats = Live();
    return stats != nullptr ? Changed(stats->SetStat(name, value)) : 0;
}

int32_t SteamStats_SetStatAvgRate(const char* name, float count, double length) {
    ISteamUserStats* stats = Live();
    return stats != nullptr ? Changed(stats->UpdateAvgRateStat(name, count, length)) : 0;
}

int32_t SteamStats_GetStatInt(const char* name) {
    ISteamUserStats* stats = Live();
    int32_t value = 0;
    // The type of value picks the integer overload of GetStat; the float getter relies on the same
    // rule.
    return stats != nullptr && stats->GetStat(name, &value) ? value : 0;
}

double SteamStats_GetStatFloat(const char* name) {
    ISteamUserStats* stats = Live();
    float value = 0.0f;
    return stats != nullptr && stats->GetStat(name, &value) ? static_cast<double>(value) : 0.0;
}

// An average rate is read as a real statistic.
double SteamStats_GetStatAvgRate(const char* name) { return SteamStats_GetStatFloat(name); }

int32_t SteamStats_ResetAll(bool achievementsToo) {
    ISteamUserStats* stats = Live();
    if (stats == nullptr) return 0;
    stats->ResetAllStats(achievementsToo);
    // Set whatever ResetAllStats() returned, so the reset goes out with the next store.
    g_unsaved = true;
    return 1;
}

int32_t SteamStats_Ready() { return g_received ? 1 : 0; }
