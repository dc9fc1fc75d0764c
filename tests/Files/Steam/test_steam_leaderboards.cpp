// Leaderboards through the steam_* built-ins in a booted world on the
// layer's test back end: the find and the queue behind it, score details
// from a buffer, the better score kept by each sort method, downloads and
// their entries text (parsed by Python's json and node's JSON.parse, its
// details checked with Python's base64 and struct against the stored blob),
// a board that does not exist, a find retried after an I/O failure, and the
// logged-off and too-long-name answers.
#include "../../support/NodeOracle.h"
#include "Files/Steam/steam_leaderboards.h"
#include "SteamTestSupport.h"

namespace {

using namespace steamtest;

// The sort number decides which score is better: lb_high with 2 keeps the higher one, lb_low with
// 1 the lower one. The tests below count on this when they expect "updated" or "not updated".
constexpr const char* kCatalogue =
    R"({"leaderboards": [{"name": "lb_high", "sort": 2, "display": 1},
                         {"name": "lb_low", "sort": 1, "display": 3}]})";

// A world over a catalogue with two boards, started, with the statistics
// received.
void StartWithBoards(StoreWorld& w) {
    // The catalogue is put in the world's folder before Start. Once this helper is done the boards
    // are rows of the database, which FillBoard needs to look up the id of lb_high.
    WriteFile(w.folder + "/store_catalogue.json", kCatalogue);
    ASSERT_TRUE(w.Start(480)) << miniworld::g_Log;
    w.Frames(1);
}

// Finds an event by type and id rather than by position, because queued requests can finish in
// another order than they were made. Uploads carry their id under post_id, downloads under id. The
// pointer leads into g_SteamEvents, so it must not be used after the list is cleared or changed;
// null means no such event.
const SteamEvent* EventOf(const std::string& type, double id, const char* idKey) {
    for (const SteamEvent& e : g_SteamEvents) {
        if (e.Text("event_type") == type && e.Real(idKey) == id) return &e;
    }
    return nullptr;
}

// The first upload starts a find and waits behind it, and the second joins the same entry. Once
// the board is found the queue is sent from its newest end: 20 goes first and is stored, then 10
// arrives as the worse score and changes nothing.
TEST(SteamLeaderboards, TwoUploadsToAnUnknownBoardWaitForOneFindAndAreSentTheLaterFirst) {
    StoreWorld w;
    StartWithBoards(w);
    const double first = RealOf(Call("steam_upload_score", {Str("lb_high"), Real(10)}));
    const double second = RealOf(Call("steam_upload_score", {Str("lb_high"), Real(20)}));
    EXPECT_EQ(first, 1.0);
    EXPECT_EQ(second, 2.0);
    EXPECT_EQ(SteamLeaderboards_Count(), 1) << "one entry, one find";
    const std::string log = w.Frames(3);
    EXPECT_EQ(Count(log, "found leaderboard: lb_high\n"), 1u) << log;
    EXPECT_TRUE(
        InOrder(log, {"found leaderboard: lb_high\n", "Sending queued LB post: lb_high, 20 \n",
                      "Sending queued LB post: lb_high, 10 \n", "uploaded score 20 to lb lb_high - score was updated\n",
                      "uploaded score 10 to lb lb_high - score was not updated\n"}))
        << log;
    // A user has one entry on a board, so two uploads leave a single row with the better score.
    EXPECT_EQ(w.Rows("SELECT b.name, e.steam_id, e.score FROM leaderboard_entries e JOIN leaderboards b"
                     " ON b.id = e.leaderboard_id"),
              "lb_high|76561197960265729|20\n");
    // The names follow the order of sending: a is the second upload, with post id 2 and score 20,
    // and b is the first, with post id 1.
    const SteamEvent* a = EventOf("leaderboard_upload", 2, "post_id");
    const SteamEvent* b = EventOf("leaderboard_upload", 1, "post_id");
    ASSERT_TRUE(a != nullptr && b != nullptr) << g_SteamEvents.size();
    EXPECT_EQ(a->Text("lb_name"), "lb_high");
    EXPECT_EQ(a->Real("success"), 1);
    EXPECT_EQ(a->Real("updated"), 1);
    EXPECT_EQ(a->Real("score"), 20);
    // A score that does not beat the stored one still gets its event, with updated at 0.
    EXPECT_EQ(b->Real("updated"), 0);
    // The six keys are event_type, post_id, lb_name, success, updated and score.
    EXPECT_EQ(a->Keys(), 6u);
    // Found once, the board is used directly.
    EXPECT_EQ(RealOf(Call("steam_upload_score", {Str("lb_high"), Real(30)})), 3.0);
    const std::string direct = w.Frames(2);
    EXPECT_EQ(Count(direct, "Sending queued"), 0u) << direct;
    EXPECT_TRUE(InOrder(direct, {"uploaded score 30 to lb lb_high - score was updated\n"})) << direct;
}

TEST(SteamLeaderboards, AnUploadAfterACreateWaitsForTheFindOrCreate) {
    StoreWorld w;
    StartWithBoards(w);
    // The create makes the entry that the upload then waits behind, so the count below stays at 1.
    // It takes no post id: the upload after it still answers 1.
    EXPECT_EQ(RealOf(Call("steam_create_leaderboard", {Str("lb_new"), Real(1), Real(2)})), 1.0);
    EXPECT_EQ(RealOf(Call("steam_upload_score", {Str("lb_new"), Real(7)})), 1.0);
    EXPECT_EQ(SteamLeaderboards_Count(), 1);
    const std::string log = w.Frames(3);
    EXPECT_TRUE(InOrder(log, {"found leaderboard: lb_new\n", "Sending queued LB post: lb_new, 7 \n",
                              "uploaded score 7 to lb lb_new - score was updated\n"}))
        << log;
    EXPECT_EQ(w.Rows("SELECT b.app_id, b.sort_method, b.display_type, e.score FROM leaderboards b"
                     " JOIN leaderboard_entries e ON e.leaderboard_id = b.id WHERE b.name = 'lb_new'"),
              "480|1|2|7\n");
    // A second create of a found board finds nothing new.
    EXPECT_EQ(RealOf(Call("steam_create_leaderboard", {Str("lb_new"), Real(1), Real(2)})), 1.0);
    // The create answered 1 although the board was already known; the missing log line shows that
    // no second find was made.
    EXPECT_EQ(Count(w.Frames(2), "found leaderboard"), 0u);
}

TEST(SteamLeaderboards, AnUploadFromABufferCarriesItsWrittenBytesAsDetails) {
    // Details are 32-bit integers, so the written bytes are filled up with zeros to a multiple of
    // four: 5 bytes become 8, or two details, while 8 stay as they are. At most 256 bytes, or 64
    // details, are kept, so 300 are cut and the log says so.
    const struct {
        int written;
        bool truncated;
        const char* blobHex;  // what Python reads back; "" for computed below
    } cases[] = {
        {5, false, "0102030405000000"},
        {8, false, "0102030405060708"},
        {300, true, ""},
        {0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        StoreWorld w;
        StartWithBoards(w);
        const double buffer = RealOf(Call("buffer_create", {Real(512), Real(1), Real(1)}));
        // Writes the bytes 1, 2, 3 and so on, wrapping to 0 at 256. The buffer is created with
        // 512, more than any case writes, so the expected blobs also show that the amount written
        // counts and not the buffer's size.
        for (int i = 1; i <= c.written; ++i) Call("buffer_write", {Real(buffer), Real(1), Real(i & 0xFF)}).Free();
        const size_t from = miniworld::g_Log.size();
        EXPECT_EQ(RealOf(Call("steam_upload_score_buffer", {Str("lb_high"), Real(4), Real(buffer)})), 1.0);
        const std::string said = miniworld::g_Log.substr(from);
        EXPECT_EQ(Count(said,
                        "steam_upload_score_buffer: requested upload of 300 bytes was truncated to max of "
                        "256 bytes\n"),
                  c.truncated ? 1u : 0u)
            << said;
        w.Frames(3);
        std::string expected = c.blobHex;
        if (c.truncated) {
            char hex[3];
            // Builds the first 256 of the 300 bytes, from 01 up to FF and then 00 for i = 256.
            for (int i = 1; i <= 256; ++i) {
                std::snprintf(hex, sizeof hex, "%02X", i & 0xFF);
                expected += hex;
            }
        }
        // A detail is four bytes in the blob and eight digits in the hex text, so both sides count
        // details: the 5-byte case has 16 digits and gives 2, the truncated one has 512 and gives
        // 64.
        EXPECT_EQ(w.Rows("SELECT length(details) / 4, hex(details) FROM leaderboard_entries"),
                  std::to_string(expected.size() / 8) + "|" + expected + "\n");
    }
    // A buffer that does not exist uploads the score without details.
    StoreWorld w;
    StartWithBoards(w);
    const size_t from = miniworld::g_Log.size();
    EXPECT_EQ(RealOf(Call("steam_upload_score_buffer", {Str("lb_high"), Real(4), Real(77)})), 1.0);
    EXPECT_TRUE(
        InOrder(miniworld::g_Log.substr(from), {"buffer index 77 does not exist - no data will be uploaded\n"}));
    w.Frames(3);
    // The score of 4 is stored all the same, with an empty blob.
    EXPECT_EQ(w.Rows("SELECT score, length(details) FROM leaderboard_entries"), "4|0\n");
}

TEST(SteamLeaderboards, EachSortMethodKeepsTheBetterScore) {
    // The middle score is worse than the first and the last is better than both. On lb_low 50 is
    // stored, 70 is refused and 30 replaces the 50.
    const struct {
        const char* board;
        int scores[3];
        bool updated[3];
        int kept;
    } cases[] = {
        {"lb_low", {50, 70, 30}, {true, false, true}, 30},
        {"lb_high", {50, 30, 70}, {true, false, true}, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        StoreWorld w;
        StartWithBoards(w);
        for (int i = 0; i < 3; ++i) {
            Call("steam_upload_score", {Str(c.board), Real(c.scores[i])}).Free();
            // Each score gets its own frames before the next is uploaded. If all three were made
            // at once they would wait behind one find and be sent newest first, and the expected
            // updates would no longer hold.
            const std::string log = w.Frames(2);
            const std::string line = "uploaded score " + std::to_string(c.scores[i]) + " to lb " + c.board +
                                     (c.updated[i] ? " - score was updated\n" : " - score was not updated\n");
            EXPECT_EQ(Count(log, line), 1u) << log;
        }
        EXPECT_EQ(w.Rows("SELECT score FROM leaderboard_entries"), std::to_string(c.kept) + "\n");
        ASSERT_EQ(g_SteamEvents.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(g_SteamEvents[i].Real("updated"), c.updated[i] ? 1 : 0) << i;
    }
}

// 150 users with scores 0..149 on lb_high (rank 1 holds 149). The best two
// have names with a quotation mark and with control characters; the third
// holds 70 details.
void FillBoard(StoreWorld& w) {
    // Fills the tables directly with SQL, so lb_high must already exist. User 1000 + i has score
    // i, and friends are the users whose i divides by 50: 1000, 1050 and 1100. The blob of 280
    // random bytes is 70 details, six more than a download delivers, and belongs to user 1147 at
    // rank 3.
    const std::vector<std::string> done = w.Rows(
        {"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 149)"
         " INSERT INTO users (steam_id, persona_name, friend) SELECT 1000 + i, 'p' || i, i % 50 = 0 FROM n",
         "UPDATE users SET persona_name = 'say \"hi\" \\ back' WHERE steam_id = 1149",
         "UPDATE users SET persona_name = 'tab' || char(9) || 'and' || char(1) || char(31) WHERE steam_id = 1148",
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 149)"
         " INSERT INTO leaderboard_entries (leaderboard_id, steam_id, score)"
         " SELECT (SELECT id FROM leaderboards WHERE name = 'lb_high'), 1000 + i, i FROM n",
         "UPDATE leaderboard_entries SET details = randomblob(280) WHERE steam_id = 1147"});
    // Each statement yields its own text, which is empty when it ran and returned no rows.
    for (const std::string& d : done) ASSERT_EQ(d, "");
}

// The entries as Python's json reads them, one JSON array a line, followed
// by Python's check of the 70-detail entry's data against the stored blob.
std::string PythonEntries(const std::string& file, const std::string& db) {
    // Prints one compact array for each entry, with null where an entry has no data, in the same
    // form as node's output. The last line compares the delivered data with the first 64 of the 70
    // stored integers, once as decoded bytes and once as base64 text, so padding and alphabet must
    // match too.
    const char* script =
        "import base64, json, sqlite3, struct, sys\n"
        "doc = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "for e in doc['entries']:\n"
        "    print(json.dumps([e['name'], e['score'], e['rank'], e.get('data')], separators=(',', ':')))\n"
        "blob = sqlite3.connect(sys.argv[2]).execute(\n"
        "    'SELECT details FROM leaderboard_entries WHERE steam_id = 1147').fetchone()[0]\n"
        "first = struct.pack('<64i', *struct.unpack('<70i', blob)[:64])\n"
        "mine = [e for e in doc['entries'] if e['score'] == 147][0]\n"
        "print('data', base64.b64decode(mine['data']) == first, mine['data'] == base64.b64encode(first).decode())\n";
    // Error output is joined to the result, so a script that fails shows its message in the failed
    // comparison.
    return CaptureOutput("python3 -c " + ShellQuote(script) + " " + ShellQuote(file) + " " + ShellQuote(db) + " 2>&1");
}

std::string NodeEntries(const std::string& file) {
    // With -e there is no script path among the arguments, so the file is process.argv[1].
    const char* script =
        "const d = JSON.parse(require('fs').readFileSync(process.argv[1], 'utf8'));\n"
        "for (const e of d.entries) console.log(JSON.stringify([e.name, e.score, e.rank, e.data ?? null]));\n";
    return CaptureOutput("node -e " + ShellQuote(script) + " " + ShellQuote(file) + " 2>&1");
}

TEST(SteamLeaderboards, ADownloadOf150EntriesDeliversTheBest100AsJsonBothParsersRead) {
    StoreWorld w;
    StartWithBoards(w);
    FillBoard(w);
    // Ranks 1 to 150 are asked for and 100 arrive: the layer delivers no more than that, and the
    // event still has status 0.
    const double id = RealOf(Call("steam_download_scores", {Str("lb_high"), Real(1), Real(150)}));
    EXPECT_GE(id, 0);
    const std::string log = w.Frames(3);
    EXPECT_TRUE(InOrder(log, {"found leaderboard: lb_high\n", "Sending queued LB get: lb_high, ",
                              "got scores for lb:lb_high 100 entries\n"}))
        << log;
    const SteamEvent* e = EventOf("leaderboard_download", id, "id");
    ASSERT_NE(e, nullptr) << log;
    EXPECT_EQ(e->Real("status"), 0);
    EXPECT_EQ(e->Real("num_entries"), 100);
    EXPECT_EQ(e->Text("lb_name"), "lb_high");
    // The six keys are event_type, id, status, lb_name, num_entries and entries.
    EXPECT_EQ(e->Keys(), 6u);
    const std::string text = e->Text("entries");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check. The first name shows the escaping: a quotation mark and a backslash each get a
    // backslash in front.
    EXPECT_EQ(
        text.rfind("{\n\"entries\": [\n{ \"name\":\"say \\\"hi\\\" \\\\ back\" , \"score\":149 , \"rank\":1 },\n", 0),
        0u)
        << text.substr(0, 200);
    EXPECT_EQ(text.substr(text.size() - 3), "\n]}");
    const std::string file = w.folder + "/entries.json";
    WriteFile(file, text);

    // What both parsers must read: rank r holds the score 150 - r.
    std::string expected;
    for (int rank = 1; rank <= 100; ++rank) {
        const int score = 150 - rank;
        std::string name = "\"p" + std::to_string(score) + "\"";
        if (score == 149) name = R"("say \"hi\" \\ back")";
        if (score == 148) name = R"("tab\tand\u0001\u001f")";
        expected += "[" + name + "," + std::to_string(score) + "," + std::to_string(rank) + ",";
        expected += score == 147 ? "<data>" : "null";
        expected += "]\n";
    }
    std::string python = PythonEntries(file, w.db);
    std::string node = NodeEntries(file);
    EXPECT_NE(python.find("\ndata True True\n"), std::string::npos) << python.substr(python.size() - 200);
    // Cuts off Python's own check line, so that what is left has the same form as node's output.
    python = python.substr(0, python.find("data True"));
    // The data text itself is Python's check; the rest compares as text.
    for (std::string* out : {&python, &node}) {
        // The pattern is eight characters long and ends with the quotation mark that opens the
        // data, so that mark stands at at + 7. Base64 text contains no quotation mark, so the next
        // one closes it. Both marks are replaced along with the text, which matches the bare
        // <data> in the expected line.
        const size_t at = out->find(",147,3,\"");
        ASSERT_NE(at, std::string::npos) << *out;
        out->replace(at + 8 - 1, out->find('"', at + 8) - (at + 8 - 1) + 1, "<data>");
    }
    EXPECT_EQ(python, expected);
    ASSERT_TRUE(support::NodeAvailable()) << "node is installed by scripts/bootstrap.sh";
    EXPECT_EQ(node, expected);
}

TEST(SteamLeaderboards, AroundTheUserAndFriendsSelectTheirEntries) {
    StoreWorld w;
    StartWithBoards(w);
    FillBoard(w);
    // The user scores 100.5 in between: rank 50 (149 .. 101 above).
    Call("steam_upload_score", {Str("lb_high"), Real(101)}).Free();
    w.Frames(3);
    // Drops the upload's event, so that only the two downloads below are left to look up.
    g_SteamEvents.clear();
    // The range is relative to the user's own rank. The uploaded score is 101: 102 to 149 take
    // ranks 1 to 48, p101 is 49 and the user 50, so -2 to 1 selects ranks 48 to 51.
    const double around = RealOf(Call("steam_download_scores_around_user", {Str("lb_high"), Real(-2), Real(1)}));
    const double friends = RealOf(Call("steam_download_friends_scores", {Str("lb_high")}));
    w.Frames(3);
    const SteamEvent* a = EventOf("leaderboard_download", around, "id");
    const SteamEvent* f = EventOf("leaderboard_download", friends, "id");
    ASSERT_TRUE(a != nullptr && f != nullptr);
    EXPECT_EQ(a->Real("num_entries"), 4);
    // Equal scores rank the older entry first: p101 above the user.
    EXPECT_TRUE(InOrder(a->Text("entries"),
                        {"\"p102\" , \"score\":102 , \"rank\":48 }", "\"p101\" , \"score\":101 , \"rank\":49 }",
                         "\"Player\" , \"score\":101 , \"rank\":50 }", "\"p100\" , \"score\":100 , \"rank\":51 }\n]}"}))
        << a->Text("entries");
    // Friends: every fiftieth user, and the user.
    EXPECT_EQ(f->Real("num_entries"), 4);
    // Friends keep their rank on the whole board: p100 is at 51, not second in a list of four. The
    // user stands before p100 and is looked for separately below.
    EXPECT_TRUE(InOrder(f->Text("entries"), {"\"p100\" , \"score\":100 , \"rank\":51", "\"p50\"", "\"p0\""}))
        << f->Text("entries");
    EXPECT_NE(f->Text("entries").find("\"Player\" , \"score\":101 , \"rank\":50 }"), std::string::npos);
}

TEST(SteamLeaderboards, ABoardThatDoesNotExistFailsItsDownloadsEventAndDropsItsUpload) {
    StoreWorld w;
    StartWithBoards(w);
    // Both requests are accepted with an id before anyone knows whether the board exists. They
    // share one entry and one find, so the failure is logged once.
    const double upload = RealOf(Call("steam_upload_score", {Str("lb_none"), Real(5)}));
    const double id = RealOf(Call("steam_download_scores", {Str("lb_none"), Real(1), Real(10)}));
    EXPECT_EQ(upload, 1.0);
    const std::string log = w.Frames(3);
    EXPECT_EQ(Count(log, "Failed to find leaderboard \"lb_none\"\n"), 1u) << log;
    EXPECT_EQ(Count(log, "Sending queued"), 0u) << log;
    ASSERT_EQ(g_SteamEvents.size(), 1u) << "the upload is dropped without an event";
    const SteamEvent& e = g_SteamEvents[0];
    EXPECT_EQ(e.Text("event_type"), "leaderboard_download");
    EXPECT_EQ(e.Real("id"), id);
    EXPECT_EQ(e.Real("status"), -1);
    // In a failed download lb_name and entries read as the number 0, where a successful one has
    // text.
    EXPECT_EQ(e.Real("lb_name"), 0);
    EXPECT_EQ(e.Real("num_entries"), 0);
    EXPECT_EQ(e.Real("entries"), 0);
    EXPECT_EQ(SteamLeaderboards_Count(), 0) << "the entry is removed, so a later request finds again";
    // An upload or a download only looks for a board; unlike steam_create_leaderboard it does not
    // add a missing one.
    EXPECT_EQ(w.Rows("SELECT count(*) FROM leaderboards WHERE name = 'lb_none'"), "0\n");
}

TEST(SteamLeaderboards, AFindThatFailsOnIoIsRetried) {
    StoreWorld w;
    StartWithBoards(w);
    // Set before the upload, because the upload is what starts the find. One failure is armed, so
    // the retry goes through. The score stays queued over both attempts and is sent once, after
    // the second.
    StoreFake_FailNextIo();
    Call("steam_upload_score", {Str("lb_low"), Real(9)}).Free();
    const std::string log = w.Frames(4);
    EXPECT_TRUE(
        InOrder(log, {"IO Error finding leaderboard \"lb_low\" - retrying\n", "found leaderboard: lb_low\n",
                      "Sending queued LB post: lb_low, 9 \n", "uploaded score 9 to lb lb_low - score was updated\n"}))
        << log;
    EXPECT_EQ(w.Rows("SELECT score FROM leaderboard_entries"), "9\n");
}

TEST(SteamLeaderboards, LoggedOffOrWithANameTooLongTheOperationsAnswerTheirFailureValues) {
    // 128 characters is the shortest length that is refused, as a name must be shorter than 128
    // bytes.
    const std::string tooLong(128, 'n');
    const struct {
        const char* builtin;
        // A function and not a list of values, because each case makes its call twice, with a good
        // name and with one too long, and builds new arguments each time.
        std::vector<RValue> (*args)(const std::string& name);
        // The create answers 0 on failure, while the uploads and downloads answer -1, since their
        // successful answer is an id.
        double answer;
        const char* loggedOffText;
    } cases[] = {
        {"steam_create_leaderboard",
         [](const std::string& n) {
             return fntest::Steal({Str(n), Real(1), Real(1)});
         },
         0, "Create leaderboard failed: must be logged on\n"},
        {"steam_upload_score",
         [](const std::string& n) {
             return fntest::Steal({Str(n), Real(1)});
         },
         -1, "Upload score failed: must be logged on\n"},
        {"steam_download_scores",
         [](const std::string& n) {
             return fntest::Steal({Str(n), Real(1), Real(9)});
         },
         -1, "Download scores failed: must be logged on\n"},
        {"steam_download_friends_scores", [](const std::string& n) { return fntest::Steal({Str(n)}); }, -1,
         "Download scores failed: must be logged on\n"},
    };
    StoreWorld w;
    StartWithBoards(w);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        // One cause is tested at a time: first logged off with a valid name, then logged on again
        // with the long one. The log must equal the expected line exactly, so a second message
        // would fail the case.
        StoreFake_LogOff(true);
        size_t from = miniworld::g_Log.size();
        EXPECT_EQ(RealOf(Call(c.builtin, c.args("lb_high"))), c.answer);
        EXPECT_EQ(miniworld::g_Log.substr(from), c.loggedOffText);
        StoreFake_LogOff(false);
        from = miniworld::g_Log.size();
        EXPECT_EQ(RealOf(Call(c.builtin, c.args(tooLong))), c.answer);
        EXPECT_EQ(miniworld::g_Log.substr(from),
                  "Leaderboard name is too long: a name must be shorter than 128 bytes\n");
    }
    // Nothing was queued, found or counted.
    EXPECT_EQ(SteamLeaderboards_Count(), 0);
    // The messages for a board found, missing or retried all contain this word, so a count of 0
    // over three frames shows that no find was started.
    EXPECT_EQ(Count(w.Frames(3), "leaderboard"), 0u);
    EXPECT_TRUE(g_SteamEvents.empty());
    // The refused uploads used up no post id, so the first accepted one is still number 1.
    EXPECT_EQ(RealOf(Call("steam_upload_score", {Str("lb_high"), Real(1)})), 1.0) << "the first post id";
}

}  // namespace
