// Cloud files through the steam_* built-ins in a booted world on the layer's
// test back end, with the rows read by Python's sqlite3: whole-file write,
// read and queries, the clamped size, zero bytes, the quota, the upload of a
// game-folder file, sharing, and the two-stage publication to the workshop.
#include "Files/IO/Win32/LoadSave.h"
#include "SteamTestSupport.h"

namespace {

using namespace steamtest;

// The tests drive the cloud-file and workshop built-ins by name and check each result from several
// sides: the answer, the debug console and the database rows. Each test owns a StoreWorld, and
// StartReady boots it as application 480 and runs one frame before any built-in is called. Work
// that takes time, such as sharing and publishing, shows its outcome only when Frames runs
// further, so the number of frames between checks is part of what is tested. The rows are read
// outside the layer, so they confirm what was really stored. A failed assertion in StartReady ends
// only that helper, not the calling test.
void StartReady(StoreWorld& w) {
    ASSERT_TRUE(w.Start(480)) << miniworld::g_Log;
    w.Frames(1);
}

// The size is passed apart from the data so that a test can make the two disagree. The answer is 1
// when the bytes were stored and 0 when the write was refused.
double Write(const std::string& name, const std::string& data, double size) {
    return RealOf(Call("steam_file_write", {Str(name), Str(data), Real(size)}));
}

// One table drives every query over the same file, then the test checks the quota sum, deletion,
// and a key containing SQL.
TEST(SteamCloud, WriteReadExistsSizeDeleteAndPersistedAgreeWithTheRows) {
    StoreWorld w;
    StartReady(w);
    EXPECT_EQ(RealOf(Call("steam_is_cloud_enabled_for_app", {})), 1.0);
    EXPECT_EQ(RealOf(Call("steam_is_cloud_enabled_for_account", {})), 1.0);
    // The expected total is 100 * 1024 * 1024 bytes, the quota in force before any test changes
    // the settings row.
    EXPECT_EQ(RealOf(Call("steam_get_quota_total", {})), 104857600.0);
    // The stored bytes are given in hex so that the expected size can be derived from them and
    // does not need a column of its own.
    const struct {
        const char* name;
        const char* data;
        double size;
        const char* stored;  // hex of the row's bytes
        const char* read;
    } kWrites[] = {
        {"save.ini", "[a]\nb=1\n", 8, "5B615D0A623D310A", "[a]\nb=1\n"},
        {"a", "abc", 100, "616263", "abc"},   // clamped to the text's bytes
        {"part", "abcdef", 2, "6162", "ab"},  // only the bytes asked for
        {"neg", "abc", -5, "", ""},           // a negative size stores nothing
        {"empty", "", 0, "", ""},             // a 0-byte file reads as ""
        {"../x", "keys, not paths", 3, "6B6579", "key"},
    };
    // The files are left in place after each round, because the quota and row counts below depend
    // on all six.
    for (const auto& c : kWrites) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Write(c.name, c.data, c.size), 1.0);
        EXPECT_EQ(TextOf(Call("steam_file_read", {Str(c.name)})), c.read);
        EXPECT_EQ(RealOf(Call("steam_file_exists", {Str(c.name)})), 1.0);
        // Two hex digits make one byte: "6162" has four digits, so the size must be 2 although the
        // text offered was six bytes long.
        EXPECT_EQ(RealOf(Call("steam_file_size", {Str(c.name)})), std::strlen(c.stored) / 2.0);
        EXPECT_EQ(RealOf(Call("steam_file_persisted", {Str(c.name)})), 1.0);
        // The last column is 2^32 - 1, a 32-bit value with every bit set. The query tool separates
        // columns with a bar and ends each row with a newline.
        EXPECT_EQ(w.Rows("SELECT app_id, hex(bytes), persisted, sync_platforms FROM cloud_files WHERE name = '" +
                         std::string(c.name) + "'"),
                  "480|" + std::string(c.stored) + "|1|4294967295\n");
    }
    // The terms are the bytes stored for save.ini, a, part and ../x, 16 in total. The files neg
    // and empty take up nothing.
    EXPECT_EQ(RealOf(Call("steam_get_quota_free", {})), 104857600.0 - 8 - 3 - 2 - 3);
    EXPECT_EQ(RealOf(Call("steam_file_delete", {Str("a")})), 1.0);
    // The second delete finds no row and answers 0, so a script can tell a real deletion from a
    // missing file.
    EXPECT_EQ(RealOf(Call("steam_file_delete", {Str("a")})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_file_exists", {Str("a")})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_file_persisted", {Str("a")})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_file_size", {Str("a")})), 0.0);
    const size_t from = miniworld::g_Log.size();
    EXPECT_EQ(TextOf(Call("steam_file_read", {Str("a")})), "");
    EXPECT_EQ(miniworld::g_Log.substr(from), "File read failed: file does not exist\n");
    EXPECT_EQ(w.Rows("SELECT count(*) FROM cloud_files WHERE name = 'a'"), "0\n");
    // Names are bound, never SQL: a quote is only a byte of the key.
    EXPECT_EQ(Write("x'); DROP TABLE cloud_files; --", "q", 1), 1.0);
    // Six files were written, one was deleted and the oddly named one was added: 6 - 1 + 1 = 6.
    // The query working at all shows that the table still exists.
    EXPECT_EQ(w.Rows("SELECT count(*) FROM cloud_files"), "6\n");
}

TEST(SteamCloud, AFileHoldingAZeroByteReadsAsTheTextBeforeIt) {
    StoreWorld w;
    StartReady(w);
    // The rows go straight into the database so that the blobs hold exact bytes on both sides of a
    // zero. The insert returns no rows, hence the empty string.
    ASSERT_EQ(w.Rows("INSERT INTO cloud_files (app_id, name, bytes) VALUES (480, 'z', x'61620063640000'),"
                     " (480, 'lead', x'0041'), (481, 'other', x'41')"),
              "");
    EXPECT_EQ(TextOf(Call("steam_file_read", {Str("z")})), "ab");
    // The size counts all seven stored bytes, while the read above stops after two, so a script
    // must not use the size as the length of the text.
    EXPECT_EQ(RealOf(Call("steam_file_size", {Str("z")})), 7.0);
    EXPECT_EQ(TextOf(Call("steam_file_read", {Str("lead")})), "");
    // Another application's files are not this one's.
    EXPECT_EQ(RealOf(Call("steam_file_exists", {Str("other")})), 0.0);
}

TEST(SteamCloud, AWritePastTheQuotaOrToADisabledCloudAnswersZeroAndKeepsTheOldBytes) {
    StoreWorld w;
    StartReady(w);
    // The limit is changed after the boot and applies to the next call, which shows that the quota
    // is not fixed at start-up.
    ASSERT_EQ(w.Rows("UPDATE settings SET value = 10 WHERE name = 'cloud_quota_total'"), "");
    EXPECT_EQ(Write("a", "12345678", 8), 1.0);
    EXPECT_EQ(RealOf(Call("steam_get_quota_free", {})), 2.0);
    // Only 2 of the 10 bytes are free, so 5 more are refused and no row is made for b.
    EXPECT_EQ(Write("b", "12345", 5), 0.0);
    EXPECT_EQ(RealOf(Call("steam_file_exists", {Str("b")})), 0.0);
    // Rewriting a counts without its own old bytes: 10 fit, 11 do not.
    EXPECT_EQ(Write("a", "0123456789", 10), 1.0);
    EXPECT_EQ(Write("a", "0123456789A", 11), 0.0);
    EXPECT_EQ(TextOf(Call("steam_file_read", {Str("a")})), "0123456789");
    // The failed write left the file forgotten, its bytes kept.
    EXPECT_EQ(w.Rows("SELECT name, CAST(bytes AS TEXT), persisted FROM cloud_files"), "a|0123456789|0\n");
    // The 10 bytes are still in the row, yet the whole quota is free: a file whose persisted flag
    // is 0 does not count towards it.
    EXPECT_EQ(RealOf(Call("steam_get_quota_free", {})), 10.0);

    ASSERT_EQ(w.Rows("UPDATE settings SET value = 0 WHERE name = 'cloud_enabled_app'"), "");
    EXPECT_EQ(RealOf(Call("steam_is_cloud_enabled_for_app", {})), 0.0);
    EXPECT_EQ(Write("a", "x", 1), 0.0);
    // Switching the cloud off blocks writing only; the bytes stored earlier can still be read.
    EXPECT_EQ(TextOf(Call("steam_file_read", {Str("a")})), "0123456789");
}

TEST(SteamCloud, ALocalFileOnlyInTheGameFolderIsUploadedFromThere) {
    StoreWorld w;
    StartReady(w);
    char bundle[1024];
    LoadSave_BundlePath(bundle, sizeof bundle, "level.dat");
    ASSERT_NE(bundle[0], '\0');
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // at "lv".
    WriteFile(bundle, std::string("lv\0l1", 5));
    // The file must be absent from the save area here, otherwise the upload below would not prove
    // that the game folder was used.
    ASSERT_FALSE(LoadSave_SaveFileExists("level.dat"));
    // The cloud name comes first and the local file second. The row read next holds all five
    // bytes, so a file upload does not stop at a zero.
    EXPECT_EQ(RealOf(Call("steam_file_write_file", {Str("cloud.dat"), Str("level.dat")})), 1.0);
    EXPECT_EQ(w.Rows("SELECT hex(bytes), persisted FROM cloud_files WHERE name = 'cloud.dat'"), "6C76006C31|1\n");
    // The save area's copy comes first.
    const double file = RealOf(Call("file_text_open_write", {Str("level.dat")}));
    Call("file_text_write_string", {Real(file), Str("saved")}).Free();
    Call("file_text_close", {Real(file)}).Free();
    ASSERT_TRUE(LoadSave_SaveFileExists("level.dat"));
    EXPECT_EQ(RealOf(Call("steam_file_write_file", {Str("cloud.dat"), Str("level.dat")})), 1.0);
    EXPECT_EQ(TextOf(Call("steam_file_read", {Str("cloud.dat")})), "saved");

    const size_t from = miniworld::g_Log.size();
    EXPECT_EQ(RealOf(Call("steam_file_write_file", {Str("c"), Str("nowhere.dat")})), 0.0);
    EXPECT_EQ(miniworld::g_Log.substr(from), "Failed to find local file nowhere.dat\n");
}

TEST(SteamCloud, SharingSaysLoggedOffMissingAndSuccess) {
    StoreWorld w;
    StartReady(w);
    ASSERT_EQ(Write("s", "shared", 6), 1.0);
    // The now column is the console text printed during the call, and later is what the following
    // frame adds. An answer of 1 therefore means only that the share has started.
    const struct {
        bool loggedOff;
        const char* name;
        double answer;
        const char* now;
        const char* later;
    } kShares[] = {
        {true, "s", 0, "File share failed: must be logged on\n", ""},
        {false, "nope", 0, "File share failed: \"nope\" does not exist, must write first\n", ""},
        {false, "s", 1, "Uploading s to cloud...\n", "File share success\n"},
    };
    for (const auto& c : kShares) {
        // Set in every round, so the second row also logs the user back on after the first.
        StoreFake_LogOff(c.loggedOff);
        const size_t from = miniworld::g_Log.size();
        EXPECT_EQ(RealOf(Call("steam_file_share", {Str(c.name)})), c.answer);
        EXPECT_EQ(miniworld::g_Log.substr(from), c.now);
        EXPECT_EQ(w.Frames(1), c.later);
    }
    EXPECT_TRUE(g_SteamEvents.empty()) << "no event reaches the game";
}

// Answers 1 when a publication was started and 0 when it was refused; the item row appears only
// frames later.
double Publish(const char* file, const char* preview, const char* title = "T", const char* description = "D") {
    return RealOf(Call("steam_publish_workshop_file", {Str(file), Str(preview), Str(title), Str(description)}));
}

TEST(SteamCloud, APublicationSharesItsFilesThenMakesAnItemRow) {
    StoreWorld w;
    StartReady(w);
    ASSERT_EQ(Write("level", "L1", 2), 1.0);
    ASSERT_EQ(Write("shot", "PNG", 3), 1.0);

    // An empty preview shares one file; a second publication meanwhile is
    // refused.
    size_t from = miniworld::g_Log.size();
    // The double quotes, the apostrophe and the line break must reach the row unchanged, as the
    // query below checks.
    EXPECT_EQ(Publish("level", "", "My \"level\"", "it's\nnew"), 1.0);
    EXPECT_EQ(Publish("level", ""), 0.0);
    EXPECT_EQ(miniworld::g_Log.substr(from),
              "workshop publish - uploading to cloud...\nWorkshop publish already in progress...\n");
    // The stages take one frame each: the share finishes in the first, and the item is made from
    // it in the second.
    EXPECT_EQ(w.Frames(1), "File share success\n");
    EXPECT_EQ(w.Frames(1), "workshop publish success\n");
    EXPECT_EQ(w.Rows("SELECT id, owner, creator_app_id, consumer_app_id, title, description, visibility, file_name"
                     " FROM workshop_items"),
              "1|76561197960265729|480|480|My \"level\"|it's\nnew|0|level\n");
    EXPECT_EQ(w.Rows("SELECT item_id, role, name, hex(bytes) FROM ugc_files ORDER BY handle"),
              "1|content|level|4C31\n");

    // With a preview two shares; the preview's fails: nothing is published
    // and the next publication is accepted.
    StoreFake_FailIoAfter(1);
    // The content share uses up the one allowed success, so the preview share is the one that
    // fails.
    EXPECT_EQ(Publish("level", "shot"), 1.0);
    EXPECT_EQ(w.Frames(1), "File share success\nFile share failed: IO Failure\n");
    EXPECT_EQ(w.Frames(1), "");
    EXPECT_EQ(w.Rows("SELECT count(*) FROM workshop_items"), "1\n");
    EXPECT_EQ(Publish("level", "shot", "Second"), 1.0);
    w.Frames(2);
    // The second item gets id 2, so the failed attempt did not use up a number.
    EXPECT_EQ(w.Rows("SELECT id, title FROM workshop_items ORDER BY id"), "1|My \"level\"\n2|Second\n");
    EXPECT_EQ(w.Rows("SELECT role, name, hex(bytes) FROM ugc_files WHERE item_id = 2 ORDER BY role"),
              "content|level|4C31\npreview|shot|504E47\n");

    const struct {
        const char* file;
        const char* preview;
        bool loggedOff;
        const char* line;
    } kRefused[] = {
        {"none", "", false, "Write file \"none\" to remote storage first\n"},
        {"level", "none", false, "Write file \"none\" to remote storage first\n"},
        {"level", "", true, "Workshop publish error - user must be logged on\n"},
    };
    // Each refusal happens within the call and prints one line. The frame run afterwards prints
    // nothing and the item count stays at 2, so no work was left queued.
    for (const auto& c : kRefused) {
        StoreFake_LogOff(c.loggedOff);
        from = miniworld::g_Log.size();
        EXPECT_EQ(Publish(c.file, c.preview), 0.0);
        EXPECT_EQ(miniworld::g_Log.substr(from), c.line);
    }
    EXPECT_EQ(w.Frames(1), "");
    EXPECT_EQ(w.Rows("SELECT count(*) FROM workshop_items"), "2\n");
}

}  // namespace
