#include "Files/Steam/steam_leaderboards.h"

#include <memory>
#include <vector>

namespace {

constexpr size_t kTableGrowth = 64;
std::unique_ptr<std::vector<LeaderboardTableEntry>> g_table;

}  // namespace

void SteamLeaderboards_CreateTable() {
    g_table = std::make_unique<std::vector<LeaderboardTableEntry>>();
    g_table->reserve(kTableGrowth);
}

void SteamLeaderboards_FreeTable() { g_table.reset(); }

int32_t SteamLeaderboards_Count() { return g_table != nullptr ? static_cast<int32_t>(g_table->size()) : -1; }
