// Statistics and achievements through the steam_* built-ins in a booted
// world on the layer's test back end, with what the database holds read by
// Python's sqlite3: the gate before the statistics arrive, the deferred store
// once per step, the game-id filter, the kinds of statistics, a store refused
// while another process holds the database, and the reset.
#include "SteamTestSupport.h"

namespace {

using namespace steamtest;

// Only parks the closure in the world. It runs during a later w.Frames call, so expectations
// inside it are checked then, and whatever it captures by reference must outlive that call.
void AtNextStep(StoreWorld& w, std::function<void()> fn) { w.atNextStep = std::move(fn); }

// A world whose statistics have arrived (the first frame delivers them).
void StartReady(StoreWorld& w) {
    // A fatal failure here returns from this helper alone; the calling test goes on with its next
    // line.
    ASSERT_TRUE(w.Start(480)) << miniworld::g_Log;
    ASSERT_TRUE(InOrder(w.Frames(1), {"Received stats and achievements from Steam\n"})) << miniworld::g_Log;
    ASSERT_EQ(RealOf(Call("steam_stats_ready", {})), 1.0);
}

// Start alone runs no frame, so the calls up to the first Frames see a world whose statistics are
// still on their way.
TEST(SteamUserStats, BeforeTheStatisticsArriveEveryOperationAnswersZeroAndNothingIsStored) {
    StoreWorld w;
    ASSERT_TRUE(w.Start(480));
    EXPECT_EQ(RealOf(Call("steam_stats_ready", {})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_set_achievement", {Str("ach_a")})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_set_stat_int", {Str("kills"), Real(3)})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_get_achievement", {Str("ach_a")})), 0.0);
    RValue reset = Call("steam_reset_all_stats", {});
    // The reset gives back undefined rather than a number, before the arrival as well as after it.
    EXPECT_EQ(reset.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    // Three frames leave room for the arrival and for a store after it. No store call may show up,
    // which proves that the refused sets and the reset left nothing pending.
    const std::string log = w.Frames(3);
    EXPECT_EQ(Count(log, "Received stats and achievements from Steam\n"), 1u) << log;
    EXPECT_EQ(Count(log, "StoreStats called"), 0u) << log;
    EXPECT_EQ(w.Rows("SELECT count(*) FROM achievements"), "0\n");
    EXPECT_EQ(w.Rows("SELECT count(*) FROM stats"), "0\n");
}

TEST(SteamUserStats, TwoAchievementsSetInOneStepAreStoredByOneStoreAtTheNextStep) {
    StoreWorld w;
    StartReady(w);
    // Both sets run inside one step event, so they share a single pending store.
    AtNextStep(w, [] {
        EXPECT_EQ(RealOf(Call("steam_set_achievement", {Str("ach_a")})), 1.0);
        EXPECT_EQ(RealOf(Call("steam_set_achievement", {Str("ach_b")})), 1.0);
    });
    // In a frame the pump comes before the step event. The sets of this frame therefore miss its
    // pump, and the table is still empty afterwards.
    EXPECT_EQ(Count(w.Frames(1), "StoreStats called"), 0u) << "the pump ran before the step event";
    EXPECT_EQ(w.Rows("SELECT count(*) FROM achievements"), "0\n");
    // The pump of the second frame finds the pending change and writes both rows with one call.
    const std::string store = w.Frames(1);
    EXPECT_EQ(Count(store, "StoreStats called\n"), 1u) << store;
    // The unlock time differs from run to run, so the query compares it with a lower bound and
    // yields 1 in place of the time itself.
    EXPECT_EQ(w.Rows("SELECT app_id, name, achieved, unlock_time > 1600000000 FROM achievements ORDER BY name"),
              "480|ach_a|1|1\n480|ach_b|1|1\n");
    // The answers come one frame after the store: one for the store as a whole, then one for each
    // changed achievement.
    const std::string answers = w.Frames(1);
    EXPECT_TRUE(
        InOrder(answers, {"StoreStats - success\n", "achievement store SUCCESS\n", "achievement store SUCCESS\n"}))
        << answers;
    EXPECT_EQ(Count(answers, "StoreStats called"), 0u);
    EXPECT_EQ(RealOf(Call("steam_get_achievement", {Str("ach_b")})), 1.0);
    EXPECT_EQ(RealOf(Call("steam_get_achievement", {Str("ach_c")})), 0.0);

    // Setting one again changes nothing stored: one store, no achievement
    // answer. Clearing one is a change.
    AtNextStep(w, [] { EXPECT_EQ(RealOf(Call("steam_set_achievement", {Str("ach_a")})), 1.0); });
    // Three frames cover the whole path: the set in the first, the store in the second, the
    // answers in the third.
    std::string again = w.Frames(3);
    EXPECT_EQ(Count(again, "StoreStats called\n"), 1u) << again;
    EXPECT_EQ(Count(again, "achievement store SUCCESS"), 0u) << again;
    AtNextStep(w, [] { EXPECT_EQ(RealOf(Call("steam_clear_achievement", {Str("ach_a")})), 1.0); });
    again = w.Frames(3);
    EXPECT_EQ(Count(again, "achievement store SUCCESS"), 1u) << again;
    // Clearing keeps the row but drops its unlock time, which Python prints as None. The time of
    // ach_b is unknown here, so it is read back from the table; that result brings its own line
    // end.
    EXPECT_EQ(w.Rows("SELECT name, achieved, unlock_time FROM achievements ORDER BY name"),
              "ach_a|0|None\nach_b|1|" + w.Rows("SELECT unlock_time FROM achievements WHERE name = 'ach_b'"));
}

TEST(SteamUserStats, NotificationsOfAnotherGameChangeAndPrintNothing) {
    StoreWorld w;
    // Logged off: the request is answered with "no connection".
    StoreFake_LogOff(true);
    // With the client logged off no statistics arrive by themselves, so the ready flag stays 0 and
    // would betray a foreign notification that was let through.
    ASSERT_TRUE(w.Start(480));
    EXPECT_TRUE(InOrder(w.Frames(1), {"RequestStats - failed: 3\n"}));
    // The second id is 480 in its low 32 bits with a higher bit set, so a comparison cut to 32
    // bits would wrongly take it for this game.
    for (const uint64_t game : {481ull, (1ull << 32) | 480u, 0ull}) {
        // Both a success and a failure are posted, because each has its own message that must stay
        // out of the log.
        for (const int32_t result : {1, 2}) {
            const UserStatsReceived_t received{game, result};
            StoreFake_Post(UserStatsReceived_t::kCallbackId, &received, sizeof received, false);
        }
        const UserStatsStored_t stored{game, 1};
        StoreFake_Post(UserStatsStored_t::kCallbackId, &stored, sizeof stored, false);
        const UserAchievementStored_t achievement{game};
        StoreFake_Post(UserAchievementStored_t::kCallbackId, &achievement, sizeof achievement, false);
    }
    // A record of the right id but another size is not the structure.
    const uint8_t shortRecord[8] = {0xE0, 0x01};
    // On a little-endian machine the bytes E0 01 read as 0x01E0, which is 480. The id alone would
    // pass the filter, so only the size can turn this record away.
    StoreFake_Post(UserStatsReceived_t::kCallbackId, shortRecord, sizeof shortRecord, false);
    const std::string log = w.Frames(2);
    for (const char* text : {"Received", "RequestStats", "StoreStats", "achievement store"})
        EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
    EXPECT_EQ(RealOf(Call("steam_stats_ready", {})), 0.0);
    // This game's own notification gets through the same filter.
    const UserStatsReceived_t mine{480, 1};
    // Without this counterpart the silence above could also mean that posted notifications never
    // get delivered.
    StoreFake_Post(UserStatsReceived_t::kCallbackId, &mine, sizeof mine, true);
    EXPECT_TRUE(InOrder(w.Frames(1), {"Received stats and achievements from Steam\n"}));
    EXPECT_EQ(RealOf(Call("steam_stats_ready", {})), 1.0);
}

TEST(SteamUserStats, EachStatisticKeepsTheKindOfItsFirstSetAndIsStoredAsIt) {
    StoreWorld w;
    StartReady(w);
    // Pasted into the SQL text, this name would close the string and drop the table. It has to
    // come back below as an ordinary row.
    const std::string injection = "x'); DROP TABLE stats; --";
    AtNextStep(w, [&injection] {
        EXPECT_EQ(RealOf(Call("steam_set_stat_float", {Str("stat_xp"), Real(2.5)})), 1.0);
        EXPECT_EQ(RealOf(Call("steam_set_stat_float", {Str("ratio"), Real(0.75)})), 1.0);
        // The fraction is cut off, not rounded: 7.9 is stored as 7.
        EXPECT_EQ(RealOf(Call("steam_set_stat_int", {Str("kills"), Real(7.9)})), 1.0);
        EXPECT_EQ(RealOf(Call("steam_set_stat_avg_rate", {Str("rate"), Real(10), Real(4)})), 1.0);
        // Counts and periods add up before dividing: (10 + 2) / (4 + 2) = 2.0. Averaging the two
        // rates 2.5 and 1.0 would give 1.75.
        EXPECT_EQ(RealOf(Call("steam_set_stat_avg_rate", {Str("rate"), Real(2), Real(2)})), 1.0);
        EXPECT_EQ(RealOf(Call("steam_set_stat_int", {Str(injection), Real(1)})), 1.0);
    });
    w.Frames(2);
    // typeof shows the storage class SQLite really used, so an int written as a real would fail
    // here. The two rate columns stay NULL, printed as None, for the other kinds.
    EXPECT_EQ(w.Rows("SELECT name, kind, typeof(value), value, rate_count, rate_length FROM stats ORDER BY name"),
              "kills|int|integer|7|None|None\n"
              "rate|avgrate|real|2.0|12.0|6.0\n"
              "ratio|float|real|0.75|None|None\n"
              "stat_xp|float|real|2.5|None|None\n"
              "x'); DROP TABLE stats; --|int|integer|1|None|None\n");
    EXPECT_EQ(RealOf(Call("steam_get_stat_float", {Str("stat_xp")})), 2.5);
    EXPECT_EQ(RealOf(Call("steam_get_stat_int", {Str("kills")})), 7.0);
    EXPECT_EQ(RealOf(Call("steam_get_stat_avg_rate", {Str("rate")})), 2.0);
    // Reading is more lenient than setting: the float getter accepts an average rate, while the
    // float setter refuses the same name below.
    EXPECT_EQ(RealOf(Call("steam_get_stat_float", {Str("rate")})), 2.0) << "an average rate reads as a real";
    // A set of the other kind fails and changes nothing; so does a read of
    // the other kind or of a name never set.
    const struct {
        const char* builtin;
        const char* name;
    } refused[] = {{"steam_set_stat_float", "kills"},
                   {"steam_set_stat_int", "stat_xp"},
                   {"steam_set_stat_int", "rate"},
                   {"steam_set_stat_float", "rate"}};
    // Each name already has a kind from the sets above, which is what makes these calls fail.
    for (const auto& r : refused) EXPECT_EQ(RealOf(Call(r.builtin, {Str(r.name), Real(1)})), 0.0) << r.builtin;
    EXPECT_EQ(RealOf(Call("steam_set_stat_avg_rate", {Str("kills"), Real(1), Real(1)})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_set_stat_avg_rate", {Str("rate"), Real(1), Real(0)})), 0.0) << "a period of 0";
    // The stored values are 2.5 and 7, so an answer of 0 can only come from the refusal.
    EXPECT_EQ(RealOf(Call("steam_get_stat_int", {Str("stat_xp")})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_get_stat_float", {Str("kills")})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_get_stat_int", {Str("never_set")})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_get_stat_float", {Str("never_set")})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_set_stat_int", {Str(""), Real(1)})), 0.0) << "an empty name";
    // The two lengths pin the limit from both sides: 127 bytes is the longest name accepted.
    EXPECT_EQ(RealOf(Call("steam_set_stat_int", {Str(std::string(128, 'n')), Real(1)})), 0.0) << "128 bytes";
    EXPECT_EQ(RealOf(Call("steam_set_stat_int", {Str(std::string(127, 'n')), Real(1)})), 1.0) << "127 bytes";
}

TEST(SteamUserStats, TheClientsWarningsArePrintedAsTextNotAsAFormat) {
    StoreWorld w;
    StartReady(w);
    // Used as a printf format, %s and %n would fetch arguments that were never passed, and %n
    // would even write through one.
    const std::string name = "100%s%n%x";
    // This set fixes the kind as int, so the float set below is sure to draw the warning.
    ASSERT_EQ(RealOf(Call("steam_set_stat_int", {Str(name), Real(1)})), 1.0);
    // Remembering the log length lets the comparison cover exactly what the refused set printed,
    // with nothing before or after it.
    const size_t from = miniworld::g_Log.size();
    EXPECT_EQ(RealOf(Call("steam_set_stat_float", {Str(name), Real(1)})), 0.0);
    EXPECT_EQ(miniworld::g_Log.substr(from), "statistic 100%s%n%x is of another kind; the set is refused\n");
}

TEST(SteamUserStats, AStoreRefusedWhileAnotherProcessHoldsTheDatabaseIsRetriedEachStep) {
    StoreWorld w;
    StartReady(w);
    support::SqliteExclusiveLock lock(w.db, w.folder);
    ASSERT_TRUE(lock.Held()) << "the lock was not taken";
    AtNextStep(w, [] { EXPECT_EQ(RealOf(Call("steam_set_stat_float", {Str("stat_xp"), Real(2.5)})), 1.0); });
    // This frame only runs the step with the set; the first attempt to store comes with the next
    // pump.
    w.Frames(1);
    // One attempt per frame, and a refused attempt gets no answer, neither success nor failure.
    const std::string held = w.Frames(3);
    EXPECT_EQ(Count(held, "StoreStats called\n"), 3u) << held;
    EXPECT_EQ(Count(held, "StoreStats - "), 0u) << held;
    // Read before the release, so it shows that none of the three attempts reached the table.
    EXPECT_EQ(w.Rows("SELECT count(*) FROM stats"), "0\n");

    EXPECT_TRUE(lock.Release());
    // The first pump after the release succeeds and clears the pending mark, so the other two
    // frames must not store again.
    const std::string released = w.Frames(3);
    EXPECT_EQ(Count(released, "StoreStats called\n"), 1u) << released;
    EXPECT_TRUE(InOrder(released, {"StoreStats called\n", "StoreStats - success\n"})) << released;
    EXPECT_EQ(w.Rows("SELECT name, value FROM stats"), "stat_xp|2.5\n");
}

TEST(SteamUserStats, TheResetsClearTheRowsOfThisGameAtTheNextStore) {
    StoreWorld w;
    StartReady(w);
    AtNextStep(w, [] {
        Call("steam_set_stat_int", {Str("kills"), Real(3)}).Free();
        Call("steam_set_achievement", {Str("ach_a")}).Free();
    });
    w.Frames(2);
    // The subqueries join both counts into one text, here one statistic and one achievement.
    ASSERT_EQ(w.Rows("SELECT (SELECT count(*) FROM stats) || ' ' || (SELECT count(*) FROM achievements)"), "1 1\n");
    // Another game's rows stay.
    ASSERT_EQ(w.Rows("INSERT INTO stats (app_id, name, kind, value) VALUES (481, 'kills', 'int', 9)"), "");

    AtNextStep(w, [] {
        RValue r = Call("steam_reset_all_stats", {});
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    });
    // The reset follows the same path as a set: called in the first frame's step, written by the
    // second frame's pump.
    EXPECT_EQ(Count(w.Frames(2), "StoreStats called\n"), 1u);
    // The surviving row has the same name under another app id, so a delete that matched on the
    // name alone would be caught.
    EXPECT_EQ(w.Rows("SELECT app_id, name FROM stats"), "481|kills\n");
    // This reset spares achievements; the other built-in, called next, takes them too.
    EXPECT_EQ(w.Rows("SELECT count(*) FROM achievements"), "1\n");
    EXPECT_EQ(RealOf(Call("steam_get_stat_int", {Str("kills")})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_get_achievement", {Str("ach_a")})), 1.0);

    AtNextStep(w, [] {
        RValue r = Call("steam_reset_all_stats_achievements", {});
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    });
    EXPECT_EQ(Count(w.Frames(2), "StoreStats called\n"), 1u);
    EXPECT_EQ(w.Rows("SELECT count(*) FROM achievements"), "0\n");
    EXPECT_EQ(RealOf(Call("steam_get_achievement", {Str("ach_a")})), 0.0);
    EXPECT_EQ(w.Rows("SELECT app_id, name FROM stats"), "481|kills\n");
}

TEST(SteamUserStats, WhatOneRunStoredTheNextRunReadsBack) {
    StoreWorld w;
    StartReady(w);
    AtNextStep(w, [] {
        Call("steam_set_stat_float", {Str("stat_xp"), Real(2.5)}).Free();
        Call("steam_set_achievement", {Str("ach_test")}).Free();
    });
    // Both frames are needed before the stop: after the first one the values would not be in the
    // database yet.
    w.Frames(2);
    w.world.Stop();
    Steam_ForgetFailureForTests();
    // The same world starts a second time and again waits for the arrival, so the values read
    // below come from what the first run stored.
    StartReady(w);
    EXPECT_EQ(RealOf(Call("steam_get_stat_float", {Str("stat_xp")})), 2.5);
    EXPECT_EQ(RealOf(Call("steam_get_achievement", {Str("ach_test")})), 1.0);
}

}  // namespace
