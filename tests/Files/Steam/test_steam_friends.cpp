// The overlay, persona names and screenshots through the steam_* built-ins
// in a booted world on the layer's test back end, with what the service
// recorded read by Python's sqlite3: the overlay's dialogs by kind, the other
// pages, the overlay callback switching the activated flag, screenshot
// requests collapsing between polls, screenshots handed over with their
// bytes, and a persona-name request answered by a later event 69.
#include "Files/IO/Win32/LoadSave.h"
#include "SteamTestSupport.h"

namespace {

using namespace steamtest;

// Boots the world for app 480 and runs one frame, so that a test starts from a running layer. An
// ASSERT inside a helper returns from the helper alone: after a failed start the frame is skipped
// and the calling test still goes on.
void StartReady(StoreWorld& w) {
    ASSERT_TRUE(w.Start(480)) << miniworld::g_Log;
    w.Frames(1);
}

TEST(SteamFriends, TheOverlaysDialogsAndPagesAreRecordedAndAnOutOfRangeKindIsNot) {
    StoreWorld w;
    StartReady(w);
    const struct {
        double kind;
        double answer;
    } kinds[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 0}, {-1, 0}, {5.9, 1}};
    // Kinds 0 to 5 are accepted. 5.9 answers 1 and is recorded as Achievements, like 5, so the
    // fraction is cut off; rounding would give 6, which is refused.
    for (const auto& k : kinds) EXPECT_EQ(RealOf(Call("steam_activate_overlay", {Real(k.kind)})), k.answer) << k.kind;
    EXPECT_EQ(RealOf(Call("steam_activate_overlay_store", {Real(480.9)})), 1.0);
    // The single quotes would end an SQL literal if the address were pasted into a statement, so
    // the row must give them back unchanged.
    EXPECT_EQ(RealOf(Call("steam_activate_overlay_browser", {Str("https://example.invalid/a?b='c'")})), 1.0);
    // The id travels as an int64 because a double cannot hold it: at this size doubles are 16
    // apart, and 76561197960265730 would become 76561197960265728.
    EXPECT_EQ(RealOf(Call("steam_activate_overlay_user", {Str("steamid"), fntest::Int64(76561197960265730)})), 1.0);
    // Seven dialog rows come from nine kinds, as 6 and -1 leave none. None is Python's way of
    // printing a NULL column, and 480.9 has become 480 in the store row.
    EXPECT_EQ(w.Rows("SELECT app_id, page, target, number FROM overlay_activations ORDER BY id"),
              "480|dialog|Friends|None\n480|dialog|Community|None\n480|dialog|Players|None\n"
              "480|dialog|Settings|None\n480|dialog|OfficialGameGroup|None\n480|dialog|Achievements|None\n"
              "480|dialog|Achievements|None\n480|store|None|480\n480|web|https://example.invalid/a?b='c'|None\n"
              "480|user|steamid|76561197960265730\n");
    // There is no overlay here, and nothing above opened one.
    EXPECT_EQ(RealOf(Call("steam_is_overlay_enabled", {})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_is_overlay_activated", {})), 0.0);
    EXPECT_EQ(TextOf(Call("steam_get_persona_name", {})), "Player");
}

TEST(SteamFriends, TheOverlayCallbackSwitchesTheActivatedFlagWithItsLines) {
    StoreWorld w;
    StartReady(w);
    // The 7 checks that a nonzero byte other than 1 counts as active. It comes after the 0, so the
    // flag must really rise again, and it leaves the flag at 1 for the wrong-size check below.
    const struct {
        uint8_t active;
        const char* line;
        double flag;
    } records[] = {{1, "Steam overlay now active\n", 1},
                   {0, "Steam overlay now inactive\n", 0},
                   {7, "Steam overlay now active\n", 1}};
    for (const auto& r : records) {
        const GameOverlayActivated_t record{r.active};
        StoreFake_Post(GameOverlayActivated_t::kCallbackId, &record, sizeof record, false);
        EXPECT_EQ(w.Frames(1), r.line);
        EXPECT_EQ(RealOf(Call("steam_is_overlay_activated", {})), r.flag);
    }
    // A record of another size is not the structure.
    const uint8_t wrong[4] = {0, 0, 0, 0};
    // Read as the structure, these zero bytes would switch the flag off and log a line. An empty
    // log and a flag still at 1 show the record was passed over.
    StoreFake_Post(GameOverlayActivated_t::kCallbackId, wrong, sizeof wrong, false);
    EXPECT_EQ(w.Frames(1), "");
    EXPECT_EQ(RealOf(Call("steam_is_overlay_activated", {})), 1.0);
}

TEST(SteamFriends, ScreenshotRequestsBetweenTwoPollsAreOne) {
    StoreWorld w;
    StartReady(w);
    EXPECT_EQ(RealOf(Call("steam_is_screenshot_requested", {})), 0.0);
    const ScreenshotRequested_t request{};
    // Two requests before one poll raise a flag, not a count: the first poll answers 1 and clears
    // it, the second answers 0.
    StoreFake_Post(ScreenshotRequested_t::kCallbackId, &request, sizeof request, false);
    StoreFake_Post(ScreenshotRequested_t::kCallbackId, &request, sizeof request, false);
    w.Frames(1);
    EXPECT_EQ(RealOf(Call("steam_is_screenshot_requested", {})), 1.0);
    EXPECT_EQ(RealOf(Call("steam_is_screenshot_requested", {})), 0.0);
    StoreFake_Post(ScreenshotRequested_t::kCallbackId, &request, sizeof request, false);
    w.Frames(1);
    EXPECT_EQ(RealOf(Call("steam_is_screenshot_requested", {})), 1.0);
}

TEST(SteamFriends, AScreenshotFileIsStoredWithItsBytesAndAMissingOneAnswersMinusOne) {
    StoreWorld w;
    StartReady(w);
    // The back buffer saved by the game into the save area as a PNG file,
    // compared with the stored blob whole.
    Call("screen_save", {Str("shot.png")}).Free();
    char path[1024];
    LoadSave_SavePath(path, sizeof path, "shot.png");
    const std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 8u) << path;
    ASSERT_EQ(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << "screen_save writes a PNG file";
    std::string hex;
    // The loop variable is unsigned so that 0x89 prints as 89 and is not sign-extended. The digits
    // are upper case because SQLite's hex() writes them so.
    for (unsigned char c : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", c);
        hex += two;
    }
    EXPECT_EQ(RealOf(Call("steam_send_screenshot", {Str("shot.png"), Real(640), Real(480)})), 1.0);
    // The same file is sent again with another size: the stored width and height are the
    // arguments, not the picture's own, and each call adds a row whose id is the answer.
    EXPECT_EQ(RealOf(Call("steam_send_screenshot", {Str("shot.png"), Real(32), Real(16)})), 2.0);
    EXPECT_EQ(w.Rows("SELECT id, app_id, width, height, hex(bytes) FROM screenshots ORDER BY id"),
              "1|480|640|480|" + hex + "\n2|480|32|16|" + hex + "\n");

    for (const char* missing : {"nope.png", "../shot.png", ""}) {
        // Marks the end of the log, so that only the text of this call is searched.
        const size_t from = miniworld::g_Log.size();
        EXPECT_EQ(RealOf(Call("steam_send_screenshot", {Str(missing), Real(1), Real(1)})), -1.0) << missing;
        // (The sandbox says why it refuses "../" before.)
        EXPECT_EQ(Count(miniworld::g_Log.substr(from),
                        std::string("steam_send_screenshot: failed to find file ") + missing + "\n"),
                  1u);
    }
    EXPECT_EQ(w.Rows("SELECT count(*) FROM screenshots"), "2\n");
}

TEST(SteamFriends, APersonaNameRequestAnswersAnIdAndOneEventWithItFollows) {
    StoreWorld w;
    StartReady(w);
    ASSERT_EQ(w.Rows("INSERT INTO users (steam_id, persona_name) VALUES (76561197960265999, 'Rival \"R\"')"), "");
    const double id = RealOf(Call("steam_get_user_persona_name", {fntest::Int64(76561197960265999)}));
    // No users row has the id 5. The request still gets an id of its own and later an event, whose
    // name is empty.
    const double unknown = RealOf(Call("steam_get_user_persona_name", {fntest::Int64(5)}));
    EXPECT_GE(id, 0);
    EXPECT_NE(id, unknown);
    EXPECT_TRUE(g_SteamEvents.empty()) << "the event follows in a later pass";
    w.Frames(2);
    ASSERT_EQ(g_SteamEvents.size(), 2u);
    const SteamEvent& e = g_SteamEvents[0];
    EXPECT_EQ(e.Real("id"), id);
    EXPECT_EQ(e.Text("event_type"), "user_persona_name");
    EXPECT_EQ(e.Text("persona_name"), "Rival \"R\"");
    ASSERT_EQ(e.int64s.count("steamid"), 1u);
    // Compared as an int64, since a double would turn ...5999 into ...6000.
    EXPECT_EQ(e.int64s.at("steamid"), 76561197960265999);
    // The four keys are id, event_type, persona_name and steamid.
    EXPECT_EQ(e.Keys(), 4u);
    EXPECT_EQ(g_SteamEvents[1].Real("id"), unknown);
    EXPECT_EQ(g_SteamEvents[1].Text("persona_name"), "") << "an unknown user's name";
}

}  // namespace
