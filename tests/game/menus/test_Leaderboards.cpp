// The leaderboard selection and the leaderboard viewer in the booted game, driven by keys step by step. The
// selection's list, cursor and viewer state with the store absent; the viewer on the local store service
// over a database that Python's sqlite3 fills (the board "endlessmode": 120 entries, the player at rank 61,
// 22 friends, so 23 rows in the friends' view, and three awkward names just above the player), its three
// views and their pages as the requests it sends and the rows it draws; and the answers it takes or leaves,
// performed on it as the store's event delivers them (a map with "id" and "entries").
//
// What the screens draw and ask is read from a log of the built-ins' calls (CallLog.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "CallLog.h"
#include "Files/Object/Object_Async.h"
#include "MenuInput.h"
#include "support/SqliteOracle.h"

// Steps the game frame by frame under simulated keys or a pad and compares the instances'
// variables with what the log of built-in calls holds. Leaderboards boots the game and starts the
// log; Selection enters the selection room, Answers makes a viewer by hand and posts results to
// it, and Viewing fills the database before it opens the viewer through the menu. The log keeps
// growing until something clears it, so what Requests and Rows return depends on when it was last
// cleared: Frame and Tap leave one frame in it, while Press and WaitLoaded gather requests across
// frames. The viewer sends its first request some steps after its creation, so a test must run
// those frames before it looks for the request.
NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(ds_map_create);
NEBULA_FUNCTION(ds_map_add);
NEBULA_FUNCTION(ds_map_destroy);
NEBULA_FUNCTION(ds_list_create);
NEBULA_FUNCTION(ds_list_destroy);
NEBULA_FUNCTION(ds_exists);
NEBULA_FUNCTION(ds_list_size);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(event_perform);
NEBULA_FUNCTION(string_height);
NEBULA_FUNCTION(draw_set_font);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(track);
NEBULA_VARIABLE(type);
NEBULA_VARIABLE(page);
NEBULA_VARIABLE(scores_get);
NEBULA_VARIABLE(scores_loaded);
NEBULA_VARIABLE(steam_rank);
NEBULA_VARIABLE(steam_name);
NEBULA_VARIABLE(steam_score);
NEBULA_VARIABLE(persona_name);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(alarm);

namespace {

using menutest::Input;
using nebula::CallValue;
using nebula::Get;
using nebula::Set;
using nebula::Value;
using nebulatest::Game;
using nebulatest::Store;

constexpr int32_t kZ = 90, kEscape = nebula::vk_escape;
constexpr int32_t kUp = nebula::vk_up, kDown = nebula::vk_down, kLeft = nebula::vk_left, kRight = nebula::vk_right;
// The x of the viewer's three columns on a 1024 wide screen: about 170.67, 202.67 and 901.33. Rows
// knows a table row by these positions, so they must follow any change in the viewer's layout.
constexpr double kRankX = 1024.0 / 6, kNameX = 1024.0 / 6 + 32, kScoreX = 1024.0 * 5 / 6 + 48;

// Only built-ins named here reach the log. The alignment and colour setters are among them because
// a text call carries neither, and Rows needs the alignment to tell a row and the colour to show
// the highlight.
const std::vector<std::string> kLogged = {"draw_text",
                                          "draw_text_transformed",
                                          "draw_set_halign",
                                          "draw_set_colour",
                                          "steam_download_scores",
                                          "steam_download_scores_around_user",
                                          "steam_download_friends_scores",
                                          "room_goto"};

// The requests sent, as "around endlessmode -4 5", "range endlessmode 61 70", "friends endlessmode".
std::vector<std::string> Requests() {
    std::vector<std::string> out;
    // The cast drops the fraction, so -4.0 becomes "-4" and not "-4.000000", and the requests can
    // be compared as plain strings.
    const auto n = [](double v) { return std::to_string(static_cast<long long>(v)); };
    // Walks the log in call order, so the result also shows the order in which requests went out.
    // Drawing calls in the same log match none of the names and are passed over.
    for (const calllog::Call& c : calllog::g_Calls) {
        if (c.name == "steam_download_scores") out.push_back("range " + c.T(0) + " " + n(c.N(1)) + " " + n(c.N(2)));
        if (c.name == "steam_download_scores_around_user")
            out.push_back("around " + c.T(0) + " " + n(c.N(1)) + " " + n(c.N(2)));
        if (c.name == "steam_download_friends_scores") out.push_back("friends " + c.T(0));
    }
    return out;
}

// One drawn row of the viewer: rank, name and score texts at their x, and the rank's colour.
struct Row {
    std::string rank, name, score;
    double y, colour;
};
std::vector<Row> Rows(const std::vector<calllog::Text>& texts) {
    std::vector<Row> rows;
    // Slides a window of three texts over the log. Writing the bound as i + 2 < size keeps a log
    // of fewer than three texts from wrapping the unsigned size, and gives no rows.
    for (size_t i = 0; i + 2 < texts.size(); ++i) {
        const calllog::Text &r = texts[i], &nm = texts[i + 1], &s = texts[i + 2];
        // A triple counts as a row only when position and alignment fit all three columns, so
        // titles, arrows and the loading text are left out. The positions are compared with a
        // tolerance because they come from divisions by 6.
        if (std::fabs(r.x - kRankX) < 1e-9 && r.halign == nebula::fa_right && std::fabs(nm.x - kNameX) < 1e-9 &&
            nm.halign == nebula::fa_left && std::fabs(s.x - kScoreX) < 1e-9 && s.halign == nebula::fa_right) {
            EXPECT_EQ(r.y, nm.y);
            EXPECT_EQ(r.y, s.y);
            rows.push_back({r.text, nm.text, s.text, r.y, r.colour});
            // Together with the loop's own step this moves on by three, past the whole row, so a
            // name or score is not tried as the start of another row.
            i += 2;
        }
    }
    return rows;
}

class Leaderboards : public ::testing::Test {
  protected:
    // The pad choice is only stored here and read in SetUp, which runs after the constructors.
    // That lets a derived fixture still change pad_ in its own constructor.
    explicit Leaderboards(Store store = Store::kAbsent, bool pad = false) : game_(store), pad_(pad) {}
    void SetUp() override {
        // The pad has to be in place before Start, since the game is meant to find it while
        // booting.
        if (pad_) menutest::PadAtBoot(game_);
        ASSERT_TRUE(game_.Start()) << Game::Log();
        game_.Frames(10);  // start-up ends (the store's statistics arrive when it is present)
        // Logging begins after the start-up frames, so their calls do not appear in a test's first
        // look at the log.
        calllog::Start(kLogged);
    }
    void TearDown() override { calllog::Stop(); }
    void Enter(int32_t room) {
        nebula::Call(nullptr, nullptr, fn::room_goto, {room});
        // The room change is carried out by the frame that follows the request, so the room can be
        // checked only after this step.
        game_.Frames(1);
        ASSERT_EQ(Game::Room(), room);
    }
    // The keys for two steps (pressed in the first), then let go; the log then holds the calls of one more
    // frame only.
    void Tap(std::initializer_list<int32_t> keys) {
        player_.Apply(Input{keys, 0, 0, 0});
        // Lets the keys go without running a step; the Frame below is the first one without them.
        // As Frame clears the log, a request sent during the press itself is gone afterwards.
        // Press is the helper that keeps it.
        player_.Release(0);
        Frame();
    }
    // One frame, the log holding its calls only.
    void Frame() {
        calllog::g_Calls.clear();
        game_.Frames(1);
    }
    // A viewer made by hand in the current room with this mode, as its creators make it.
    static CInstance* Viewer(double mode) {
        const double id = nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_highscores);
        // The mode is set before any frame runs, so the viewer already has it when its alarm fires
        // and it picks the board to ask for.
        nebula::With(nullptr, nullptr, id, [mode](CInstance* s, CInstance*) { Set(s, var::mode, mode); });
        return nebula::FindInstance(id);
    }
    static double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }
    // The store's event on the viewer with a result map holding id and entries.
    static void Answer(CInstance* viewer, const Value& id, const Value& entries) {
        const Value map = CallValue(nullptr, nullptr, fn::ds_map_create);
        CallValue(nullptr, nullptr, fn::ds_map_add, {map, "id", id});
        CallValue(nullptr, nullptr, fn::ds_map_add, {map, "entries", entries});
        // The event reads its result through this global, so it is pointed at the map for the
        // length of the call and then put back. The order matters: the map is destroyed only after
        // the event has run, and the viewer must have taken what it needs by then.
        const int32_t held = g_AsyncLoad;
        g_AsyncLoad = static_cast<int32_t>(map.Real());
        CallValue(viewer, viewer, fn::event_perform, {nebula::ev_other, 69});
        g_AsyncLoad = held;
        CallValue(nullptr, nullptr, fn::ds_map_destroy, {map});
    }
    static double TitleColour() {
        // The hue is read at the moment of the call, so compare the colour with a drawn one before
        // running another frame.
        return CallValue(nullptr, nullptr, fn::make_colour_hsv, {nebula::GetTarget(nebula::obj_main_control, var::hue), 255, 255})
            .Real();
    }

    // game_ must stay declared before player_, because members are built in this order and player_
    // is made from game_.
    Game game_;
    bool pad_;
    menutest::Player player_{game_};
};

// ------------------------------------------------------------- the selection

class Selection : public Leaderboards {
  protected:
    void SetUp() override {
        Leaderboards::SetUp();
        Enter(nebula::rm_highscores);
        // The pointer is good only while the selection room lasts; the tests that go on to the
        // main menu do not read it after leaving.
        screen_ = Game::First(nebula::obj_highscore_select);
        ASSERT_NE(screen_, nullptr);
    }
    CInstance* screen_ = nullptr;
};

TEST_F(Selection, TheCursorStartsOnBackAndWrapsAtBothEnds) {
    Frame();
    EXPECT_EQ(Real(screen_, var::selected), 0);
    const std::vector<calllog::Text> texts = calllog::Texts();
    const calllog::Text* title = calllog::Find(texts, "Select Leaderboard");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 512);
    EXPECT_EQ(title->y, 128);
    const char* const items[] = {"Back", "Endless Mode", "Wave Mode"};
    for (int i = 0; i < 3; ++i) {
        const calllog::Text* t = calllog::Find(texts, items[i]);
        ASSERT_NE(t, nullptr) << items[i];
        // The three items stand at 288, 336 and 384.
        EXPECT_EQ(t->y, 288 + 48 * i);
        EXPECT_EQ(t->colour, nebula::c_white);
    }
    struct Case {
        int32_t key;
        double after;
    };
    // Starts from 0: up wraps to 2, down wraps back to 0, then 1, 2 and 0 again, and up gives 2
    // and 1. Each tap holds its key for two steps and moves the cursor once, so this also shows
    // that a held key does not repeat.
    const Case cases[] = {{kUp, 2}, {kDown, 0}, {kDown, 1}, {kDown, 2}, {kDown, 0}, {kUp, 2}, {kUp, 1}};
    for (const Case& c : cases) {
        Tap({c.key});
        EXPECT_EQ(Real(screen_, var::selected), c.after);
    }
    EXPECT_EQ(Game::Room(), nebula::rm_highscores);
}

TEST_F(Selection, EachModeOpensItsBoardAndTheTitleChangesInTheSameFrame) {
    struct Case {
        std::vector<int32_t> moves;
        const char* board;
    };
    // Both cases need a single move down because the cursor is kept between them: 0 to 1 for the
    // endless board, then 1 to 2 for the wave board.
    const Case cases[] = {{{kDown}, "endlessmode"}, {{kDown}, "wavemode"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        for (const int32_t k : c.moves) Tap({k});
        const double before = Real(screen_, var::selected);
        // The confirm seen in the first step of the press: the viewer exists and this frame draws the new title.
        player_.Send(Input{{kZ}, 0, 0, 0});
        game_.Frames(1);
        // Cleared between the two frames so that the texts below are those of the second frame
        // alone; the old title, drawn before the confirm took effect, would otherwise still be
        // found.
        calllog::g_Calls.clear();
        game_.Frames(1);
        // The key is still held here, so exactly one instance also means that the confirm did not
        // open a second viewer.
        ASSERT_EQ(Game::Instances(nebula::obj_highscores).size(), 1u);
        const std::vector<calllog::Text> texts = calllog::Texts();
        EXPECT_NE(calllog::Find(texts, "Leaderboards"), nullptr);
        EXPECT_EQ(calllog::Find(texts, "Select Leaderboard"), nullptr);
        for (const char* item : {"Back", "Endless Mode", "Wave Mode"}) EXPECT_EQ(calllog::Find(texts, item), nullptr);
        EXPECT_NE(calllog::Find(texts, "Loading scores..."), nullptr);
        player_.Release(0);
        game_.Frames(5);  // the viewer's Alarm 0, five steps after its Create
        // The log has not been cleared since before the viewer's first drawn frame, so this
        // equality shows that one request went out and no other.
        EXPECT_EQ(Requests(), std::vector<std::string>{std::string("around ") + c.board + " -4 5"});
        EXPECT_EQ(Real(screen_, var::selected), before);
        // Closed again for the next case, the cursor where it was.
        Tap({kEscape});
        ASSERT_TRUE(Game::Instances(nebula::obj_highscores).empty());
        EXPECT_EQ(Real(screen_, var::selected), before);
        EXPECT_EQ(Game::Room(), nebula::rm_highscores);
    }
}

TEST_F(Selection, WithTheViewerOpenOnlyBackIsReadAndItClosesTheViewerThenLeaves) {
    Tap({kDown});
    Tap({kZ});
    ASSERT_EQ(Game::Instances(nebula::obj_highscores).size(), 1u);
    // The items' sizes move towards their targets over several frames. They must be at rest before
    // they are copied, because the loop below compares them exactly.
    game_.Frames(20);  // the sizes settle
    const double sizes[3] = {Get(screen_, var::size, 0).Real(), Get(screen_, var::size, 1).Real(),
                             Get(screen_, var::size, 2).Real()};
    // The confirm in the middle of the list would open a second viewer if the selection still read
    // it, and the moves would change the cursor from 1.
    for (const int32_t k : {kUp, kDown, kZ, kDown}) {
        Tap({k});
        EXPECT_EQ(Real(screen_, var::selected), 1) << k;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Get(screen_, var::size, i).Real(), sizes[i]) << k << " " << i;
        EXPECT_EQ(Game::Instances(nebula::obj_highscores).size(), 1u) << k;
        const std::vector<calllog::Text> texts = calllog::Texts();
        EXPECT_NE(calllog::Find(texts, "Leaderboards"), nullptr);
    }
    // This press lasts two steps, yet it closes the viewer and leaves the room as it is. Leaving
    // takes a second press, made at the end of the test.
    Tap({kEscape});
    EXPECT_TRUE(Game::Instances(nebula::obj_highscores).empty());
    EXPECT_EQ(Game::Room(), nebula::rm_highscores);
    EXPECT_EQ(Real(screen_, var::selected), 1);
    const std::vector<calllog::Text> texts = calllog::Texts();
    EXPECT_NE(calllog::Find(texts, "Select Leaderboard"), nullptr);
    EXPECT_NE(calllog::Find(texts, "Endless Mode"), nullptr);
    Tap({kEscape});
    EXPECT_EQ(Game::Room(), nebula::rm_menu);
}

TEST_F(Selection, BackConfirmedLeavesForTheMainMenu) {
    // No move is needed first, since the cursor starts on Back.
    Tap({kZ});
    EXPECT_EQ(Game::Room(), nebula::rm_menu);
}

TEST_F(Selection, WithoutTheStoreTheViewerShowsLoadingUntilClosed) {
    Tap({kDown});
    Tap({kZ});
    size_t sent = 0;
    for (int i = 0; i < 600; ++i) {
        Frame();
        // Summed frame by frame because Frame empties the log each time. The tap that opened the
        // viewer runs fewer steps than its alarm waits, so the request falls inside this loop and
        // is counted.
        sent += Requests().size();
        const std::vector<calllog::Text> texts = calllog::Texts();
        const calllog::Text* loading = calllog::Find(texts, "Loading scores...");
        ASSERT_NE(loading, nullptr) << i;
        EXPECT_EQ(loading->x, 512);
        EXPECT_EQ(loading->y, 288);
    }
    CInstance* viewer = Game::First(nebula::obj_highscores);
    ASSERT_NE(viewer, nullptr);
    // -1 is what a refused request leaves as the id, and with no answer to come the loaded flag
    // stays 0.
    EXPECT_EQ(Real(viewer, var::scores_get), -1);
    EXPECT_EQ(Real(viewer, var::scores_loaded), 0);
    EXPECT_EQ(sent, 1u);  // the one request, refused
    EXPECT_EQ(Get(viewer, var::persona_name).Text(), std::string());
}

// --------------------------------------------- the viewer and its hand-posted answers

class Answers : public Leaderboards {
  protected:
    void SetUp() override {
        Leaderboards::SetUp();
        Enter(nebula::rm_endless_mode);
        viewer_ = Viewer(0);
        ASSERT_NE(viewer_, nullptr);
        // One frame more than the five steps of the viewer's alarm, so the first request is
        // already in the log.
        game_.Frames(6);
        ASSERT_EQ(Requests(), std::vector<std::string>{"around endlessmode -4 5"});
        calllog::g_Calls.clear();
        // Set after the request has gone out, so that the refusal cannot overwrite it. Answers
        // posted with id 7 now belong to this viewer.
        Set(viewer_, var::scores_get, 7);  // as if the store had taken the request
    }
    static Value Entries(const std::vector<std::string>& rows) {
        std::string text = "{\n\"entries\": [\n";
        // The rows are pasted in as they are, with a comma after each but the last, so an empty
        // list gives an empty array. A \n inside a raw string literal stays two characters here
        // and becomes a line feed only when the JSON is decoded.
        for (size_t i = 0; i < rows.size(); ++i) text += rows[i] + (i + 1 < rows.size() ? ",\n" : "\n");
        return Value(text + "]}");
    }
    CInstance* viewer_ = nullptr;
};

TEST_F(Answers, InputWhileLoadingDoesNothing) {
    for (const int32_t k : {kLeft, kRight, kDown, kUp}) {
        Tap({k});
        // Type 1 is the view around the player, where the viewer starts, and page -1 means that no
        // answer has given a page yet.
        EXPECT_EQ(Real(viewer_, var::type), 1);
        EXPECT_EQ(Real(viewer_, var::page), -1);
        EXPECT_EQ(Real(viewer_, var::scores_get), 7);
    }
    EXPECT_TRUE(Requests().empty());
}

TEST_F(Answers, OnlyTheOutstandingRequestsDecodableAnswerIsTaken) {
    const Value rows = Entries({R"({"name":"Ann", "score":500, "rank":57})", R"({"name":"Bob", "score":400, "rank":58})"});
    struct Case {
        const char* what;
        Value id, entries;
        bool taken;
    };
    // The accepted answer has to come last: it sets the loaded flag and fills the lists, and the
    // refused cases before it expect 0 and no rows.
    const Case cases[] = {
        {"another request's answer", 8, rows, false},
        {"no id (an upload's answer)", Value(), rows, false},
        {"a failed download (the real 0)", 7, 0, false},
        {"text that does not parse", 7, "{\"entries\": [", false},
        {"an array, not an object", 7, "[1, 2]", false},
        {"the outstanding answer", 7, rows, true},
    };
    // Errors are looked for only from this point of the game's log on, so that the text that does
    // not parse must be turned down without an error being logged.
    const size_t mark = Game::Log().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer(viewer_, c.id, c.entries);
        EXPECT_EQ(Real(viewer_, var::scores_loaded), c.taken ? 1 : 0);
        EXPECT_EQ(CallValue(nullptr, nullptr, fn::ds_list_size, {Get(viewer_, var::steam_rank)}).Real(), c.taken ? 2 : 0);
    }
    EXPECT_EQ(Game::Log().find("ERROR", mark), std::string::npos) << Game::Log().substr(mark);
    // The first rank, 57, is the page from which paging goes on.
    EXPECT_EQ(Real(viewer_, var::page), 5);
    Frame();
    const std::vector<Row> drawn = Rows(calllog::Texts());
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].rank, "57");
    EXPECT_EQ(drawn[0].name, "Ann");
    EXPECT_EQ(drawn[0].score, "500");
    EXPECT_EQ(drawn[0].y, 336);
    EXPECT_EQ(drawn[1].y, 372);
}

TEST_F(Answers, AnEmptyAnswerShowsTheHeadingAndNoRowsAndPagingStaysPut) {
    Answer(viewer_, 7, Entries({}));
    EXPECT_EQ(Real(viewer_, var::scores_loaded), 1);
    // With no first rank to take a page from, the page keeps its starting -1, and the up and down
    // taps below find nothing to move.
    EXPECT_EQ(Real(viewer_, var::page), -1);
    Frame();
    std::vector<calllog::Text> texts = calllog::Texts();
    const calllog::Text* title = calllog::Find(texts, "Scores around you");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 512);
    EXPECT_EQ(title->y, 288);
    EXPECT_NE(calllog::Find(texts, "<                   >"), nullptr);
    const calllog::Text* up = calllog::Find(texts, ">");
    const calllog::Text* down = calllog::Find(texts, "<");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    // The expected value is rounded to three decimals, hence the tolerance. It is 48 to the right
    // of the score column's 901.333.
    EXPECT_NEAR(up->x, 949.333, 1e-3);
    // The arrows are turned texts at the two ends of the table, each 5 below a row's y: the first
    // row at 336 gives 341, and the tenth at 336 + 9 * 36 = 660 gives 665.
    EXPECT_EQ(up->y, 341);
    EXPECT_EQ(up->angle, 90);
    EXPECT_EQ(down->y, 665);
    EXPECT_TRUE(Rows(texts).empty());
    for (const int32_t k : {kUp, kDown}) {
        Tap({k});
        EXPECT_EQ(Real(viewer_, var::page), -1);
        EXPECT_EQ(Real(viewer_, var::scores_loaded), 1);
    }
    EXPECT_TRUE(Requests().empty());
}

TEST_F(Answers, RowsEndAtTheFirstMissingOrEmptyField) {
    Answer(viewer_, 7,
           Entries({R"({"name":"Ann", "score":500, "rank":1})", R"({"name":"", "score":400, "rank":2})",
                    R"({"name":"Cy", "score":300, "rank":3})"}));
    Frame();
    const std::vector<Row> drawn = Rows(calllog::Texts());
    // The third entry is complete and still not drawn: an empty field ends the table and does not
    // merely skip its own row.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].name, "Ann");
}

TEST_F(Answers, NamesStayOnOneRowAndLongOnesAreCut) {
    // Given by hand because without the store the viewer has no player name, and no row could be
    // highlighted.
    Set(viewer_, var::persona_name, "a#b#c");
    Answer(viewer_, 7,
           Entries({R"({"name":"a#b#c", "score":5, "rank":1})", R"({"name":"abcdefghijklmnopqrstuvwxyz0123", "score":4, "rank":2})",
                    R"({"name":"line\nfeed", "score":3, "rank":3})", R"({"name":"cr\r\nlf#", "score":2, "rank":4})",
                    R"({"name":"abcdefghijklmnopqrstuvwxy", "score":1, "rank":5})"}));
    Frame();
    const std::vector<Row> drawn = Rows(calllog::Texts());
    ASSERT_EQ(drawn.size(), 5u);
    // An unescaped # is a line break in the engine's text, so it is drawn with a backslash before
    // it. A name may have 25 characters: the 25 letters stay whole, while the 30 characters are
    // cut to 22 plus three dots. Carriage return and line feed each turn into a space, so the pair
    // gives two.
    const char* const shown[] = {"a\\#b\\#c", "abcdefghijklmnopqrstuv...", "line feed", "cr  lf\\#",
                                 "abcdefghijklmnopqrstuvwxy"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(drawn[i].name, shown[i]) << i;
    // As drawn each is one line of fnt_big.
    CallValue(nullptr, nullptr, fn::draw_set_font, {nebula::fnt_big});
    // string_height measures in the current font, so the font is set first. The height of one
    // letter is then the height of one line, and a name that still broke would measure more.
    const double line = CallValue(nullptr, nullptr, fn::string_height, {"M"}).Real();
    ASSERT_GT(line, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CallValue(nullptr, nullptr, fn::string_height, {drawn[i].name}).Real(), line) << drawn[i].name;
    // The highlight compares the whole name, before the cut and the escapes.
    const double hue = TitleColour();
    EXPECT_EQ(drawn[0].colour, hue);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(drawn[i].colour, nebula::c_white) << i;
}

TEST_F(Answers, TenAnswersAndACloseLeaveNothingOfTheViewerInTheTables) {
    const size_t mark = Game::Log().size();
    // The probes are made and destroyed at once, only to learn which numbers the tables hand out
    // at this point; the scans at the end start from them.
    const double probeMap = CallValue(nullptr, nullptr, fn::ds_map_create).Real();
    CallValue(nullptr, nullptr, fn::ds_map_destroy, {probeMap});
    const double probeList = CallValue(nullptr, nullptr, fn::ds_list_create).Real();
    CallValue(nullptr, nullptr, fn::ds_list_destroy, {probeList});
    // The list numbers are copied now because the viewer, and with it these variables, is gone
    // when they are checked again.
    const double lists[3] = {Real(viewer_, var::steam_rank), Real(viewer_, var::steam_name), Real(viewer_, var::steam_score)};
    for (const double l : lists) ASSERT_TRUE(CallValue(nullptr, nullptr, fn::ds_exists, {l, nebula::ds_type_list}).IsTrue());
    for (int k = 0; k < 10; ++k) {
        std::vector<std::string> rows;
        for (int i = 0; i < 10; ++i)
            rows.push_back(R"({"name":"p)" + std::to_string(i) + R"(", "score":)" + std::to_string(100 - i) +
                           R"(, "rank":)" + std::to_string(k * 10 + i + 1) + "}");
        Answer(viewer_, Real(viewer_, var::scores_get), Entries(rows));
        ASSERT_EQ(Real(viewer_, var::scores_loaded), 1) << k;
        // Puts the viewer back to waiting under a new id, so the next answer is taken like the
        // first. The ids used are 7, then 20 to 28.
        Set(viewer_, var::scores_loaded, 0);
        Set(viewer_, var::scores_get, 20 + k);
    }
    nebula::With(nullptr, nullptr, nebula::obj_highscores,
                 [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
    // Lets the destruction finish before the instances and the tables are looked at.
    game_.Frames(1);
    EXPECT_TRUE(Game::Instances(nebula::obj_highscores).empty());
    for (const double l : lists) EXPECT_FALSE(CallValue(nullptr, nullptr, fn::ds_exists, {l, nebula::ds_type_list}).IsTrue()) << l;
    // Starts at the lower of the probe and the viewer's first list, so its own lists fall within
    // the scan even if they were numbered before the probe.
    for (double i = std::min(probeList, lists[0]); i < probeList + 60; ++i)
        EXPECT_FALSE(CallValue(nullptr, nullptr, fn::ds_exists, {i, nebula::ds_type_list}).IsTrue()) << i;
    // The window must be wider than what could be left behind. Ten answers of ten rows hold 110
    // JSON objects, and Answer adds ten result maps, 120 in all against 200.
    for (double i = probeMap; i < probeMap + 200; ++i)
        EXPECT_FALSE(CallValue(nullptr, nullptr, fn::ds_exists, {i, nebula::ds_type_map}).IsTrue()) << i;
    EXPECT_EQ(Game::Log().find("ERROR", mark), std::string::npos) << Game::Log().substr(mark);
}

// The viewer with a pad in slot 0 from the start (gamepad mode, pad 0 active).
class PadAnswers : public Answers {
  protected:
    // Assigned in the body because pad_ belongs to the base class; SetUp reads it later, before
    // the game boots.
    PadAnswers() { pad_ = true; }
    static Input Pad(uint16_t buttons, double stickX = 0, double stickY = 0) { return Input{{}, buttons, stickX, stickY}; }
};

TEST_F(PadAnswers, TheStickActsOncePerDeflectionAndTheDpadOnEveryStepItIsHeld) {
    // The friends' view with 35 rows: pages 0 to 3, paged locally.
    Set(viewer_, var::type, 2);
    Set(viewer_, var::page, 0);
    std::vector<std::string> rows;
    for (int i = 1; i <= 35; ++i)
        rows.push_back(R"({"name":"f)" + std::to_string(i) + R"(", "score":1, "rank":)" + std::to_string(i) + "}");
    Answer(viewer_, 7, Entries(rows));
    ASSERT_EQ(Real(viewer_, var::scores_loaded), 1);
    struct Case {
        const char* what;
        Input in;
        int32_t steps;
        double page;
    };
    // Each case goes on from the page the last one left: 0 to 1, 1, 2, 2, 3, 1 and 0. A negative
    // stick y is down. The -0.2 counts as letting go, which is why the following -0.9 acts again,
    // and in the last case the d-pad wins over the stick.
    const Case cases[] = {
        {"the stick held down five steps", Pad(0, 0, -0.6), 5, 1},
        {"inside the dead band", Pad(0, 0, -0.2), 3, 1},
        {"down again", Pad(0, 0, -0.9), 2, 2},
        {"let go", Pad(0), 1, 2},
        {"the d-pad's down held", Pad(menutest::kPadDown), 3, 3},  // stops on the last page
        {"the d-pad's up held", Pad(menutest::kPadUp), 2, 1},
        {"the d-pad's up against the stick down", Pad(menutest::kPadUp, 0, -0.9), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player_.Apply(c.in, c.steps);
        EXPECT_EQ(Real(viewer_, var::page), c.page);
        EXPECT_EQ(Real(viewer_, var::type), 2);
    }
    // Two steps at rest, so that the push to the left below counts as a new deflection.
    player_.Release(2);
    // The stick left changes the view once: held on through the wait and the new answer, it does nothing more.
    player_.Apply(Pad(0, -0.8), 1);
    EXPECT_EQ(Real(viewer_, var::type), 1);
    EXPECT_EQ(Real(viewer_, var::scores_loaded), 0);
    // Time for the new view's request to go out. The id 8 is set only after that, so the refusal
    // does not replace it.
    game_.Frames(3);
    Set(viewer_, var::scores_get, 8);
    Answer(viewer_, 8, Entries({R"({"name":"Ann", "score":500, "rank":57})"}));
    game_.Frames(4);
    EXPECT_EQ(Real(viewer_, var::type), 1);
    EXPECT_EQ(Real(viewer_, var::scores_loaded), 1);
    player_.Release(1);
    player_.Apply(Pad(0, -0.8), 1);
    EXPECT_EQ(Real(viewer_, var::type), 0);
    game_.Frames(1);
    // The log has not been cleared during the test, so it lists the requests of both view changes:
    // one each, although the stick was held through the first wait and answer. The friends' paging
    // sent none.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"around endlessmode -4 5", "range endlessmode 1 10"}));
}

TEST_F(Answers, WithExactlyTwentyFriendsRowsPageTwoIsReachedAndShowsNone) {
    Set(viewer_, var::type, 2);
    Set(viewer_, var::page, 0);
    std::vector<std::string> rows;
    for (int i = 1; i <= 20; ++i)
        rows.push_back(R"({"name":"f)" + std::to_string(i) + R"(", "score":1, "rank":)" + std::to_string(i) + "}");
    Answer(viewer_, 7, Entries(rows));
    // The last page is the row count divided by ten, rounded down: 20 rows give page 2, which is
    // empty, as 35 give page 3. A further tap down stays there.
    const size_t shown[] = {10, 10, 0, 0};
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        if (page > 0) {
            Tap({kDown});
        } else {
            Frame();
        }
        EXPECT_EQ(Real(viewer_, var::page), std::min(page, 2));
        EXPECT_EQ(Rows(calllog::Texts()).size(), shown[page]);
        EXPECT_NE(calllog::Find(calllog::Texts(), "Friends' scores"), nullptr);
    }
    EXPECT_TRUE(Requests().empty());
}

TEST_F(Answers, TheMusicModeBoardIsTheTracksOwn) {
    CInstance* music = Viewer(2);
    // The track counts from 0 and the board's name from 1, so track 3 asks for musicmode_4. It is
    // set before the alarm fires. The fixture's own viewer has already sent its request, so it
    // adds none here.
    Set(music, var::track, 3);
    game_.Frames(6);
    EXPECT_EQ(Requests(), std::vector<std::string>{"around musicmode_4 -4 5"});
}

// ----------------------------------------------------- the viewer on the local store

// The player's account on the service's database, and the board Python fills.
constexpr const char* kPlayer = "(SELECT 76561197960265728 + account_id FROM user)";

class Viewing : public Leaderboards {
  protected:
    Viewing() : Leaderboards(Store::kPresent) {}
    void SetUp() override {
        Leaderboards::SetUp();
        const std::string app = std::to_string(StoreFake_AppId());
        ASSERT_NE(app, "0");
        // Rank r scores 10000 - 10 r; the player holds rank 61; every fifth other rank from 1 to 111 is a
        // friend's: with the player, ranks 1, 6, ..., 111 in the friends' view.
        const std::string board = "(SELECT id FROM leaderboards WHERE app_id = " + app + " AND name = 'endlessmode')";
        // A table of the numbers 1 to 120 put in front of a statement, so that one INSERT makes a
        // row for each rank.
        const std::string ranks = "WITH RECURSIVE n(r) AS (SELECT 1 UNION ALL SELECT r + 1 FROM n WHERE r < 120) ";
        // The order matters: the board comes first because the entries look up its id, and rank 61
        // is left out of the new users because the player's own account takes it. The renamed ids
        // 1058 to 1060 are ranks 58 to 60. Friends are the ranks 1, 6, ..., 111 without 61, which
        // makes 22.
        const std::vector<std::string> done = support::SqlAll(
            game_.folder() + "/store.db",
            {"INSERT OR IGNORE INTO leaderboards (app_id, name, sort_method, display_type) VALUES (" + app +
                 ", 'endlessmode', 2, 1)",
             ranks + "INSERT INTO users (steam_id, persona_name, friend) SELECT 1000 + r, printf('pilot%03d', r),"
                     " r % 5 = 1 AND r <= 111 FROM n WHERE r != 61",
             "UPDATE users SET persona_name = 'a#b#c' WHERE steam_id = 1058",
             "UPDATE users SET persona_name = 'abcdefghijklmnopqrstuvwxyz0123' WHERE steam_id = 1059",
             "UPDATE users SET persona_name = 'line' || char(10) || 'feed' WHERE steam_id = 1060",
             ranks + "INSERT INTO leaderboard_entries (leaderboard_id, steam_id, score) SELECT " + board +
                 ", CASE r WHEN 61 THEN " + kPlayer + " ELSE 1000 + r END, 10000 - 10 * r FROM n",
             "SELECT count(*) FROM leaderboard_entries WHERE leaderboard_id = " + board,
             "SELECT count(*) FROM users WHERE friend != 0"});
        ASSERT_EQ(done.size(), 8u);
        // The first six statements only write and so return no text; the two counts after them
        // confirm the board before the viewer asks for it.
        for (size_t i = 0; i < 6; ++i) ASSERT_EQ(done[i], "") << i;
        ASSERT_EQ(done[6], "120\n");
        ASSERT_EQ(done[7], "22\n");
        Enter(nebula::rm_highscores);
        Tap({kDown});
        Tap({kZ});
        viewer_ = Game::First(nebula::obj_highscores);
        ASSERT_NE(viewer_, nullptr);
        ASSERT_EQ(Real(viewer_, var::mode), 0);
        // The tap that opens the viewer ends before its alarm fires, so the first request is sent
        // during this wait and lands in requests_.
        ASSERT_TRUE(WaitLoaded());
    }
    // Frames until the viewer has its rows (at most 120); the log holds the last frame's calls and every
    // request since the wait began.
    bool WaitLoaded() {
        requests_.clear();
        for (int i = 0; i < 120; ++i) {
            // Read before either Frame below clears the log, so each frame's requests are gathered
            // once. The first pass takes in whatever the caller left in the log.
            for (const std::string& r : Requests()) requests_.push_back(r);
            if (Get(viewer_, var::scores_loaded).IsTrue()) {
                // One more frame, since the one in which the answer arrived may not have drawn the
                // rows yet.
                Frame();
                return true;
            }
            Frame();
        }
        return false;
    }
    // A key tapped and the answer waited for: the requests it made, and the rows then drawn.
    std::vector<std::string> Press(int32_t key) { return Press(std::initializer_list<int32_t>{key}); }
    std::vector<std::string> Press(std::initializer_list<int32_t> keys) {
        // Cleared before the keys and not after them, unlike in Tap, so a request sent in the very
        // step of the press is kept. With keys that change nothing, the loaded flag is still set
        // and the wait ends at once with no requests.
        calllog::g_Calls.clear();
        player_.Apply(Input{keys, 0, 0, 0});
        player_.Release(0);
        EXPECT_TRUE(WaitLoaded());
        return requests_;
    }
    std::vector<Row> Drawn() { return Rows(calllog::Texts()); }
    std::string Title() {
        for (const char* t : {"Best scores", "Scores around you", "Friends' scores"}) {
            if (calllog::Find(calllog::Texts(), t) != nullptr) return t;
        }
        return "";
    }

    CInstance* viewer_ = nullptr;
    std::vector<std::string> requests_;
};

TEST_F(Viewing, TheFirstRequestIsAroundThePlayerAndItsFirstRankGivesThePage) {
    EXPECT_EQ(requests_, std::vector<std::string>{"around endlessmode -4 5"});
    EXPECT_EQ(Real(viewer_, var::type), 1);
    EXPECT_EQ(Real(viewer_, var::page), 5);
    EXPECT_EQ(Title(), "Scores around you");
    const std::vector<Row> rows = Drawn();
    ASSERT_EQ(rows.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // The request spans from 4 above the player to 5 below, so rank 61 gives 57 to 66, with
        // scores from 9430 down to 9340.
        EXPECT_EQ(rows[i].rank, std::to_string(57 + i));
        EXPECT_EQ(rows[i].score, std::to_string(10000 - 10 * (57 + i)));
        EXPECT_EQ(rows[i].y, 336 + 36 * i);
    }
    // Row 1 is rank 58, the first of the three renamed users.
    EXPECT_EQ(rows[1].name, "a\\#b\\#c");
    EXPECT_EQ(rows[2].name, "abcdefghijklmnopqrstuv...");
    EXPECT_EQ(rows[3].name, "line feed");
    // The player's own row in the title's colour, every other in white.
    const std::string persona = Get(viewer_, var::persona_name).Text();
    EXPECT_EQ(rows[4].name, persona);
    EXPECT_FALSE(persona.empty());
    // The player is at index 4, because four ranks are asked for above them.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rows[i].colour, i == 4 ? TitleColour() : nebula::c_white) << i;
}

TEST_F(Viewing, DownAndUpPageThroughTheGlobalRanks) {
    struct Case {
        int32_t key;
        std::vector<std::string> sent;
        double page, first;
    };
    // Page n asks for the ranks 10n + 1 to 10n + 10. Down from page 5 gives 61 to 70, and up again
    // gives 51 to 60, so paging leaves the first view's start at 57 for round tens.
    const Case cases[] = {
        {kDown, {"range endlessmode 61 70"}, 6, 61},
        {kUp, {"range endlessmode 51 60"}, 5, 51},
        {kUp, {"range endlessmode 41 50"}, 4, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent[0]);
        EXPECT_EQ(Press(c.key), c.sent);
        EXPECT_EQ(Real(viewer_, var::page), c.page);
        const std::vector<Row> rows = Drawn();
        ASSERT_EQ(rows.size(), 10u);
        EXPECT_EQ(rows[0].rank, std::to_string(static_cast<int>(c.first)));
    }
}

TEST_F(Viewing, LeftAndRightChangeTheViewAndStopAtTheEnds) {
    EXPECT_EQ(Press(kLeft), std::vector<std::string>{"range endlessmode 1 10"});
    EXPECT_EQ(Title(), "Best scores");
    EXPECT_EQ(Real(viewer_, var::type), 0);
    EXPECT_EQ(Real(viewer_, var::page), 0);
    EXPECT_EQ(Drawn().front().rank, "1");
    // Eleven blanks stand for the width of "Best scores". Only the right arrow is drawn, as there
    // is no view further left; the friends' view has only the left one, before 15 blanks.
    EXPECT_NE(calllog::Find(calllog::Texts(), std::string(11, ' ') + "  >"), nullptr);
    // Left in the best view, and up on its first page: nothing.
    for (const int32_t k : {kLeft, kUp}) {
        Tap({k});
        EXPECT_TRUE(Requests().empty());
        EXPECT_EQ(Real(viewer_, var::type), 0);
        EXPECT_EQ(Real(viewer_, var::page), 0);
        EXPECT_EQ(Real(viewer_, var::scores_loaded), 1);
    }
    // Coming back to a view asks the store again, even though its rows were shown before.
    EXPECT_EQ(Press(kRight), std::vector<std::string>{"around endlessmode -4 5"});
    EXPECT_EQ(Press(kRight), std::vector<std::string>{"friends endlessmode"});
    EXPECT_EQ(Title(), "Friends' scores");
    EXPECT_EQ(Real(viewer_, var::page), 0);
    EXPECT_NE(calllog::Find(calllog::Texts(), "<  " + std::string(15, ' ')), nullptr);
    Tap({kRight});
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(Real(viewer_, var::type), 2);
    EXPECT_EQ(Real(viewer_, var::scores_loaded), 1);
}

TEST_F(Viewing, TheFriendsPagesAreLocalAndHoldTenTenAndThree) {
    EXPECT_EQ(Press(kRight), std::vector<std::string>{"friends endlessmode"});
    ASSERT_EQ(CallValue(nullptr, nullptr, fn::ds_list_size, {Get(viewer_, var::steam_rank)}).Real(), 23);
    struct Case {
        int32_t key;
        double page;
        size_t rows;
        const char* first;
    };
    // Every fifth rank is in this view, so row 10 holds rank 51 and row 20 rank 101, which leaves
    // 101, 106 and 111 for the last page. Key 0 stands for no key and looks at the page as it
    // opened. The repeated last and first cases show that paging stops at both ends.
    const Case cases[] = {{0, 0, 10, "1"},    {kDown, 1, 10, "51"}, {kDown, 2, 3, "101"},
                          {kDown, 2, 3, "101"}, {kUp, 1, 10, "51"},   {kUp, 0, 10, "1"}, {kUp, 0, 10, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        if (c.key != 0) {
            Tap({c.key});
        } else {
            Frame();
        }
        EXPECT_TRUE(Requests().empty());
        EXPECT_EQ(Real(viewer_, var::page), c.page);
        const std::vector<Row> rows = Drawn();
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows[0].rank, c.first);
        EXPECT_EQ(rows[0].y, 336);
    }
}

TEST_F(Viewing, AViewChangeAndAPageInputInOneStepChangeOnlyTheView) {
    // Moves off the starting page first, so that the page 0 expected below must come from the
    // change of view.
    EXPECT_EQ(Press(kDown), std::vector<std::string>{"range endlessmode 61 70"});
    // Had the down key counted as well, the request would be for 11 to 20 and the page 1.
    EXPECT_EQ(Press({kLeft, kDown}), std::vector<std::string>{"range endlessmode 1 10"});
    EXPECT_EQ(Real(viewer_, var::type), 0);
    EXPECT_EQ(Real(viewer_, var::page), 0);
}

}  // namespace
