// Workshop items through the steam_* built-ins in a booted world on the
// layer's test back end, with the rows read by Python's sqlite3: creating and
// updating an item from save-area files, the update's progress, subscribing
// and installing with the install folder whitelisted, install info, queries
// with and without results, details, downloads into the save area, and the
// start-up whitelisting every subscribed item.
#include "Files/IO/LoadSaveFOpen.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Networking/Network_Main.h"
#include "SteamTestSupport.h"

namespace {

using namespace steamtest;

// The write whitelist starts and ends empty, so no test sees another's.
struct CleanWhitelist {
    // The whitelist is a global that outlives a world. Each test declares this guard before its
    // StoreWorld, so the final clearing comes after the world has been destroyed.
    CleanWhitelist() { Whitelist_Clear(&g_WriteWhitelist); }
    ~CleanWhitelist() { Whitelist_Clear(&g_WriteWhitelist); }
};

// The one frame delivers the callbacks waiting from start-up, so that they do not mix with the
// events a test looks for. A failed ASSERT here leaves only this helper, and the calling test
// carries on.
void StartReady(StoreWorld& w) {
    ASSERT_TRUE(w.Start(480)) << miniworld::g_Log;
    w.Frames(1);
}

// Writes a text file through the game's own file built-ins (save area, or
// an absolute path the sandbox admits); false when it would not open.
bool GameWrite(const std::string& name, const std::string& text) {
    // The built-in reports a file it could not open as a negative handle, which must not reach the
    // write or close calls.
    const double file = RealOf(Call("file_text_open_write", {Str(name)}));
    if (file < 0) return false;
    Call("file_text_write_string", {Real(file), Str(text)}).Free();
    Call("file_text_close", {Real(file)}).Free();
    return true;
}

// The event 69 maps posted since from, the last one of type type.
const SteamEvent* LastOf(const std::string& type) {
    // The search runs backwards over the whole list, so if a new event never came, an older one of
    // the same type is found instead; callers compare ids or results to tell them apart. The
    // pointer leads into g_SteamEvents, which later frames add to, so look the event up again
    // after each Frames.
    for (auto it = g_SteamEvents.rbegin(); it != g_SteamEvents.rend(); ++it)
        if (it->Text("event_type") == type) return &*it;
    return nullptr;
}

// Takes over the value and frees it, so a call's result can be passed in directly but must not be
// used afterwards. A wrong kind is reported without stopping the test.
int64_t Int64Of(RValue v) {
    EXPECT_EQ(v.Kind(), static_cast<uint32_t>(KIND_INT64));
    const int64_t n = v.v64;
    v.Free();
    return n;
}

// Creates an item through the built-in; its published file id.
int64_t CreateItem(StoreWorld& w) {
    // The built-in returns only a request id. The outcome comes as an event in a later frame and
    // carries that id, which ties the two together.
    const double id = RealOf(Call("steam_ugc_create_item", {Real(480), Real(0)}));
    w.Frames(1);
    const SteamEvent* e = LastOf("ugc_create_item");
    EXPECT_NE(e, nullptr);
    // ASSERT cannot be used in a function that returns a value, so a missing event is reported by
    // EXPECT and then left by hand with 0, before the pointer is used.
    if (e == nullptr) return 0;
    EXPECT_EQ(e->Real("id"), id);
    EXPECT_EQ(e->Real("result"), 1.0);
    EXPECT_EQ(e->Real("legal_agreement_required"), 0.0);
    // The key is looked for first because at() would throw and hide the plain failure; 0 stands
    // for no item.
    return e->int64s.count("published_file_id") != 0 ? e->int64s.at("published_file_id") : 0;
}

// Fills an item with a content file and a title through an update.
void FillItem(StoreWorld& w, int64_t item, const std::string& title, const std::string& tag, const std::string& bytes) {
    // Each item takes its content from a save-area folder named after it, such as "c12" for item
    // 12, so the files of several items never mix. The steps keep to the order an update needs:
    // open a handle, set the fields on it, then submit.
    const int64_t update = Int64Of(Call("steam_ugc_start_item_update", {Real(480), fntest::Int64(item)}));
    Call("directory_create", {Str("c" + std::to_string(item))}).Free();
    ASSERT_TRUE(GameWrite("c" + std::to_string(item) + "/data.bin", bytes));
    RValue tags;
    RValue t = Str(tag);
    // Setting an element turns the empty value into an array, which is how tags becomes a list of
    // one.
    ZZArraySet(&tags, &t, 0);
    EXPECT_EQ(RealOf(Call("steam_ugc_set_item_title", {fntest::Int64(update), Str(title)})), 1.0);
    EXPECT_EQ(RealOf(Call("steam_ugc_set_item_tags", {fntest::Int64(update), tags})), 1.0);
    tags.Free();
    t.Free();
    EXPECT_EQ(RealOf(Call("steam_ugc_set_item_content", {fntest::Int64(update), Str("c" + std::to_string(item))})),
              1.0);
    // The update's result event is not checked here; a test that depends on the content finds out
    // through the rows, files or query results. The frame lets the submission finish before the
    // next item is started.
    Call("steam_ugc_submit_item_update", {fntest::Int64(update), Str("")}).Free();
    w.Frames(1);
}

TEST(SteamUgc, AnItemIsCreatedAndUpdatedFromSaveAreaFilesAndItsRowsAppear) {
    CleanWhitelist clean;
    StoreWorld w;
    StartReady(w);
    const int64_t item = CreateItem(w);
    // The owner is the base 76561197960265728 plus the default account id 1.
    EXPECT_EQ(w.Rows("SELECT id, owner, creator_app_id, consumer_app_id FROM workshop_items"),
              std::to_string(item) + "|76561197960265729|480|480\n");

    const int64_t update = Int64Of(Call("steam_ugc_start_item_update", {Real(480), fntest::Int64(item)}));
    EXPECT_GT(update, 0);
    Call("directory_create", {Str("content")}).Free();
    ASSERT_TRUE(GameWrite("content/level.txt", "level one"));
    ASSERT_TRUE(GameWrite("content/notes.txt", "n"));
    ASSERT_TRUE(GameWrite("preview.png", "PNG!"));
    RValue tags;
    {
        // The number is there to be skipped: the stored tags are later expected to be "maps,hard",
        // without the 7 and without an empty entry in its place.
        RValue number = Real(7), a = Str("maps"), b = Str("hard");
        ZZArraySet(&tags, &number, 0);
        ZZArraySet(&tags, &a, 1);
        ZZArraySet(&tags, &b, 2);
        number.Free(), a.Free(), b.Free();
    }
    // Builds a fresh value for each call, since the update handle is passed many times.
    const auto H = [update] { return fntest::Int64(update); };
    // The quotes in this title and in the description would break an SQL statement put together
    // from raw text, so they check that values reach the database unchanged.
    EXPECT_EQ(RealOf(Call("steam_ugc_set_item_title", {H(), Str("Level 'one'")})), 1.0);
    EXPECT_EQ(RealOf(Call("steam_ugc_set_item_description", {H(), Str("a \"fine\" level")})), 1.0);
    EXPECT_EQ(RealOf(Call("steam_ugc_set_item_visibility", {H(), Real(2)})), 1.0);
    EXPECT_EQ(RealOf(Call("steam_ugc_set_item_tags", {H(), tags})), 1.0);
    tags.Free();
    size_t from = miniworld::g_Log.size();
    EXPECT_EQ(RealOf(Call("steam_ugc_set_item_content", {H(), Str("content")})), 1.0);
    EXPECT_EQ(RealOf(Call("steam_ugc_set_item_preview", {H(), Str("preview.png")})), 1.0);
    char content[1024], preview[1024];
    // The console shows the full save-area path, not the name the game gave, so the expected text
    // is built with the same path function.
    LoadSave_SavePath(content, sizeof content, "content");
    LoadSave_SavePath(preview, sizeof preview, "preview.png");
    EXPECT_EQ(miniworld::g_Log.substr(from), std::string("Found content directory: ") + content +
                                                 "\nSetItemContent result=1\nfound preview file: " + preview +
                                                 "\nSetItemPreview result=1\n");
    // Missing files answer 0 with their texts.
    from = miniworld::g_Log.size();
    // These failures come after good values were set on the same handle. The rows read after the
    // submission still hold the first content and preview, so a refused call must leave the
    // earlier setting alone.
    EXPECT_EQ(RealOf(Call("steam_ugc_set_item_content", {H(), Str("nothing")})), 0.0);
    EXPECT_EQ(RealOf(Call("steam_ugc_set_item_preview", {H(), Str("nothing.png")})), 0.0);
    EXPECT_EQ(miniworld::g_Log.substr(from),
              "ERROR:failed to find content directory nothing\nERROR:failed to find preview file nothing.png\n");
    // No text in the array: 0.
    RValue numbers = fntest::Array({1, 2});
    // The refused array must not wipe the tags already set, as the row check after the submission
    // confirms.
    EXPECT_EQ(RealOf(Call("steam_ugc_set_item_tags", {H(), numbers})), 0.0);
    numbers.Free();

    // Progress with a negative map answers 1; with a map its four keys.
    EXPECT_EQ(RealOf(Call("steam_ugc_get_item_update_progress", {H(), Real(-1)})), 1.0);
    const double map = RealOf(Call("ds_map_create", {}));
    // Nothing has been submitted yet, so the state is the first one, PreparingConfig with code 1.
    EXPECT_EQ(RealOf(Call("steam_ugc_get_item_update_progress", {H(), Real(map)})), 1.0);
    const SteamEvent progress = ReadSteamMap(static_cast<int32_t>(map));
    EXPECT_EQ(progress.Keys(), 4u);
    EXPECT_EQ(progress.Real("status_code"), 1.0);
    EXPECT_EQ(progress.Text("status_string"), "PreparingConfig");

    const double id = RealOf(Call("steam_ugc_submit_item_update", {H(), Str("first")}));
    w.Frames(1);
    const SteamEvent* e = LastOf("ugc_update_item");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Real("id"), id);
    EXPECT_EQ(e->Real("result"), 1.0);
    EXPECT_EQ(e->Keys(), 4u);
    EXPECT_EQ(w.Rows("SELECT title, description, visibility, tags FROM workshop_items"),
              "Level 'one'|a \"fine\" level|2|maps,hard\n");
    // The names are relative to the content folder: "content/level.txt" is stored as "level.txt".
    // The two uploads differ in role, which is also the first sort key.
    EXPECT_EQ(w.Rows("SELECT role, name, CAST(bytes AS TEXT) FROM ugc_files ORDER BY role, name"),
              "content|level.txt|level one\ncontent|notes.txt|n\npreview|preview.png|PNG!\n");
    // The handle still answers after the submission, now with the final state.
    EXPECT_EQ(RealOf(Call("steam_ugc_get_item_update_progress", {H(), Real(map)})), 1.0);
    const SteamEvent done = ReadSteamMap(static_cast<int32_t>(map));
    EXPECT_EQ(done.Text("status_string"), "CommittingChanges");
    // Only the content is counted: "level one" has 9 bytes and "n" has 1, making 10. The 4 bytes
    // of the preview are left out.
    EXPECT_EQ(done.Real("bytes_total"), 10.0);
    // Another user's item cannot be updated.
    ASSERT_EQ(w.Rows("INSERT INTO workshop_items (id, owner, creator_app_id, consumer_app_id, time_created,"
                     " time_updated) VALUES (99, 5, 480, 480, 0, 0)"),
              "");
    // The row inserted above belongs to owner 5, so no update is opened and the handle is 0.
    EXPECT_EQ(Int64Of(Call("steam_ugc_start_item_update", {Real(480), fntest::Int64(99)})), 0);
}

TEST(SteamUgc, SubscribingInstallsTheItemAndWhitelistsItsFolderOnce) {
    CleanWhitelist clean;
    StoreWorld w;
    StartReady(w);
    const int64_t item = CreateItem(w);
    FillItem(w, item, "one", "t", "BYTES");
    // The events from creating and filling the item are dropped, so that positions 0 and 1 below
    // belong to the subscription.
    g_SteamEvents.clear();
    const double id = RealOf(Call("steam_ugc_subscribe_item", {fntest::Int64(item)}));
    const std::string folder = w.folder + "/workshop/480/" + std::to_string(item);
    // The comparison covers the frame's whole output, so a second whitelist line or any other
    // message would fail it.
    EXPECT_EQ(w.Frames(1), "SteamUGC - an item was installed (" + std::to_string(item) +
                               ")\nAdding Workshop Item to whitelist: " + folder + "\n");
    // The order matters to a game: the answer to its own request comes first, then the notice that
    // the item is installed. The notice has no request id, hence its two keys.
    ASSERT_EQ(g_SteamEvents.size(), 2u);
    EXPECT_EQ(g_SteamEvents[0].Text("event_type"), "ugc_subscribe_item");
    EXPECT_EQ(g_SteamEvents[0].Real("id"), id);
    EXPECT_EQ(g_SteamEvents[0].Real("result"), 1.0);
    EXPECT_EQ(g_SteamEvents[0].int64s.at("published_file_id"), item);
    EXPECT_EQ(g_SteamEvents[1].Text("event_type"), "ugc_item_installed");
    EXPECT_EQ(g_SteamEvents[1].int64s.at("published_file_id"), item);
    EXPECT_EQ(g_SteamEvents[1].Keys(), 2u);
    EXPECT_EQ(ReadFile(folder + "/data.bin"), "BYTES");
    EXPECT_EQ(w.Rows("SELECT steam_id, item_id FROM workshop_subscriptions"),
              "76561197960265729|" + std::to_string(item) + "\n");

    // The folder admits the game's writes.
    EXPECT_TRUE(GameWrite(folder + "/mine.txt", "written"));
    EXPECT_EQ(ReadFile(folder + "/mine.txt"), "written");

    // Install info: its keys, and no second whitelist line.
    const double map = RealOf(Call("ds_map_create", {}));
    const size_t from = miniworld::g_Log.size();
    EXPECT_EQ(RealOf(Call("steam_ugc_get_item_install_info", {fntest::Int64(item), Real(map)})), 1.0);
    EXPECT_EQ(miniworld::g_Log.substr(from), "");
    const SteamEvent info = ReadSteamMap(static_cast<int32_t>(map));
    EXPECT_EQ(info.Keys(), 3u);
    // The size is that of the item's own content, the 5 bytes of "BYTES". The 7 bytes the game has
    // just written to mine.txt in the same folder do not count.
    EXPECT_EQ(info.Real("size_on_disk"), 5.0);
    EXPECT_EQ(info.Real("legacy_item"), 0.0);
    EXPECT_EQ(info.Text("folder"), folder);
    // The map still holds the keys of the earlier call, which makes the clearing visible in the
    // next check.
    EXPECT_EQ(RealOf(Call("steam_ugc_get_item_install_info", {fntest::Int64(12345), Real(map)})), 0.0);
    EXPECT_EQ(RealOf(Call("ds_map_size", {Real(map)})), 0.0) << "an unknown item clears the map";

    // A folder under one already whitelisted adds nothing and prints nothing.
    Whitelist_Add(&g_WriteWhitelist, (w.folder + "/workshop").c_str(), true);
    const int64_t second = CreateItem(w);
    FillItem(w, second, "two", "t", "2");
    Call("steam_ugc_subscribe_item", {fntest::Int64(second)}).Free();
    // The install line stands alone because the whole workshop folder was admitted just before,
    // and that already covers this item's folder.
    EXPECT_EQ(w.Frames(1), "SteamUGC - an item was installed (" + std::to_string(second) + ")\n");
    EXPECT_EQ(RealOf(Call("steam_ugc_num_subscribed_items", {})), 2.0);
    const double list = RealOf(Call("ds_list_create", {}));
    EXPECT_EQ(RealOf(Call("steam_ugc_get_subscribed_items", {Real(list)})), 2.0);
}

TEST(SteamUgc, QueriesGiveTheirResultsWithTheDetailKeysAndReleaseTheirHandles) {
    CleanWhitelist clean;
    StoreWorld w;
    StartReady(w);
    // Nothing published yet: no "results_list".
    int64_t query = Int64Of(Call("steam_ugc_create_query_all", {Real(1), Real(0), Real(1)}));
    EXPECT_GT(query, 0);
    double id = RealOf(Call("steam_ugc_send_query", {fntest::Int64(query)}));
    w.Frames(1);
    const SteamEvent* e = LastOf("ugc_query");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Real("id"), id);
    EXPECT_EQ(e->Real("result"), 1.0);
    EXPECT_EQ(e->Real("num_results"), 0.0);
    // An empty answer leaves the key out altogether, so a game has to check num_results before it
    // reads the list.
    EXPECT_EQ(e->reals.count("results_list"), 0u);
    EXPECT_EQ(e->int64s.at("ugc_query_handle"), query);

    int64_t items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = CreateItem(w);
        // The items are made to differ: contents of 1, 2 and 3 bytes, and the tags even, odd,
        // even. The size checks and the tag query below rely on this.
        FillItem(w, items[i], "item " + std::to_string(i), i == 1 ? "odd" : "even", std::string(i + 1, 'x'));
    }
    query = Int64Of(Call("steam_ugc_create_query_user", {Real(0), Real(0), Real(0), Real(1)}));
    id = RealOf(Call("steam_ugc_send_query", {fntest::Int64(query)}));
    w.Frames(1);
    e = LastOf("ugc_query");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Real("id"), id);
    EXPECT_EQ(e->Real("num_results"), 3.0);
    EXPECT_EQ(e->Real("total_matching"), 3.0);
    ASSERT_EQ(e->results.size(), 3u);
    // The full set of keys a result carries. The item details event is checked against the same
    // list, so a key added to the layer has to be added here as well.
    const std::vector<std::string> kDetailKeys = {"published_file_id",
                                                  "result",
                                                  "file_type",
                                                  "creator_app_id",
                                                  "consumer_app_id",
                                                  "title",
                                                  "description",
                                                  "steam_id_owner",
                                                  "time_created",
                                                  "time_updated",
                                                  "time_added_to_user_list",
                                                  "visibility",
                                                  "banned",
                                                  "accepted_for_use",
                                                  "tags_truncated",
                                                  "tags",
                                                  "handle_file",
                                                  "handle_preview_file",
                                                  "filename",
                                                  "file_size",
                                                  "preview_file_size",
                                                  "url",
                                                  "votes_up",
                                                  "votes_down",
                                                  "score",
                                                  "num_children",
                                                  "account_id_owner"};
    for (int i = 0; i < 3; ++i) {
        const SteamEvent& r = e->results[i];
        // The count and the loop work together: the loop finds each listed key under exactly one
        // type, and the equal count then rules out any key not listed.
        EXPECT_EQ(r.Keys(), kDetailKeys.size());
        for (const std::string& key : kDetailKeys)
            EXPECT_TRUE(r.reals.count(key) + r.texts.count(key) + r.int64s.count(key) == 1) << key;
        // Results are expected in the order in which the items were created.
        EXPECT_EQ(r.int64s.at("published_file_id"), items[i]);
        EXPECT_EQ(r.Text("title"), "item " + std::to_string(i));
        EXPECT_EQ(r.Real("file_size"), i + 1.0);
        EXPECT_EQ(r.Real("account_id_owner"), 1.0);
        EXPECT_EQ(r.int64s.at("steam_id_owner"), 76561197960265729);
    }
    // The handler released the handle: a setter on it now answers 0.
    EXPECT_EQ(RealOf(Call("steam_ugc_query_add_required_tag", {fntest::Int64(query), Str("odd")})), 0.0);

    // A required tag narrows the set.
    query = Int64Of(Call("steam_ugc_create_query_all_ex", {Real(0), Real(0), Real(1), Real(0), Real(480)}));
    EXPECT_EQ(RealOf(Call("steam_ugc_query_add_required_tag", {fntest::Int64(query), Str("odd")})), 1.0);
    Call("steam_ugc_send_query", {fntest::Int64(query)}).Free();
    w.Frames(1);
    e = LastOf("ugc_query");
    ASSERT_NE(e, nullptr);
    // Only the second item was tagged "odd". The size also shows that this is the new event, since
    // the query before it had three results.
    ASSERT_EQ(e->results.size(), 1u);
    EXPECT_EQ(e->results[0].int64s.at("published_file_id"), items[1]);

    // Details of one item, and of none.
    id = RealOf(Call("steam_ugc_request_item_details", {fntest::Int64(items[2]), Real(0)}));
    w.Frames(1);
    e = LastOf("ugc_item_details");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Real("id"), id);
    // The 27 keys share "result" with the event's own 4, so the total is 4 + 27 - 1 = 30.
    EXPECT_EQ(e->Keys(), 4 + kDetailKeys.size() - 1) << "the details' result is the map's own";
    EXPECT_EQ(e->Text("tags"), "even");
    Call("steam_ugc_request_item_details", {fntest::Int64(777), Real(0)}).Free();
    w.Frames(1);
    e = LastOf("ugc_item_details");
    // An unknown item still gets its event, with a failure result and only the 4 basic keys. The
    // result also tells it apart from the successful details event before it.
    EXPECT_EQ(e->Real("result"), 2.0);
    EXPECT_EQ(e->Keys(), 4u);
}

TEST(SteamUgc, ADownloadWritesTheItemsFileIntoTheSaveAreaUnderTheNameGiven) {
    CleanWhitelist clean;
    StoreWorld w;
    StartReady(w);
    const int64_t item = CreateItem(w);
    FillItem(w, item, "one", "t", "ITEM BYTES");
    const std::string handle = w.Rows("SELECT handle FROM ugc_files WHERE item_id = " + std::to_string(item));
    // The item has a single file, so the query gives one number and a newline, and stoll stops at
    // the newline.
    const int64_t ugc = std::stoll(handle);
    // The folder does not exist yet: the download fails in its event.
    const double failed = RealOf(Call("steam_ugc_download", {fntest::Int64(ugc), Str("copies/copy.bin")}));
    // The request itself is accepted and gets an id; the missing folder shows only later, in the
    // event with result 2.
    EXPECT_GE(failed, 0);
    w.Frames(1);
    ASSERT_NE(LastOf("ugc_download"), nullptr);
    EXPECT_EQ(LastOf("ugc_download")->Real("id"), failed);
    EXPECT_EQ(LastOf("ugc_download")->Real("result"), 2.0);
    Call("directory_create", {Str("copies")}).Free();
    // The same call with the same arguments now succeeds, so the folder was the only obstacle and
    // the earlier failure left nothing behind that blocks a retry.
    const double ok = RealOf(Call("steam_ugc_download", {fntest::Int64(ugc), Str("copies/copy.bin")}));
    w.Frames(1);
    const SteamEvent* e = LastOf("ugc_download");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Real("id"), ok);
    EXPECT_EQ(e->Real("result"), 1.0);
    // The event gives back the name as the game passed it, not the full path in the save area.
    EXPECT_EQ(e->Text("dest_filename"), "copies/copy.bin");
    EXPECT_EQ(e->Text("original_filename"), "data.bin");
    EXPECT_EQ(e->int64s.at("ugc_handle"), ugc);
    char path[1024];
    LoadSave_SavePath(path, sizeof path, "copies/copy.bin");
    EXPECT_EQ(ReadFile(path), "ITEM BYTES");
    // A name the sandbox refuses answers -1 and calls nothing.
    const size_t events = g_SteamEvents.size();
    for (const char* bad : {"../x", "/etc/passwd", ""})
        EXPECT_EQ(RealOf(Call("steam_ugc_download", {fntest::Int64(ugc), Str(bad)})), -1.0) << bad;
    w.Frames(1);
    EXPECT_EQ(g_SteamEvents.size(), events);
}

TEST(SteamUgc, StartUpWithTwoSubscribedItemsWhitelistsBoth) {
    CleanWhitelist clean;
    StoreWorld w;
    StartReady(w);
    int64_t items[2];
    for (int64_t& item : items) {
        item = CreateItem(w);
        FillItem(w, item, "i", "t", "b");
        Call("steam_ugc_subscribe_item", {fntest::Int64(item)}).Free();
        w.Frames(1);
    }
    // The subscriptions are in the database and survive the shutdown, which is what the next
    // start-up reads.
    Steam_Shutdown();
    // Subscribing has already whitelisted both folders, and a folder already covered prints
    // nothing. Without this clearing the expected lines would be missing, and the final write
    // would prove nothing about start-up.
    Whitelist_Clear(&g_WriteWhitelist);
    const size_t from = miniworld::g_Log.size();
    Steam_Init();
    const std::string base = w.folder + "/workshop/480/";
    EXPECT_TRUE(InOrder(miniworld::g_Log.substr(from),
                        {"Steam - Steam_UGC_Init()\n", "Logged in steam user id 1\n", "Found 2 subscribed items\n",
                         "Adding Workshop Item to whitelist: " + base + std::to_string(items[0]) + "\n",
                         "Adding Workshop Item to whitelist: " + base + std::to_string(items[1]) + "\n"}))
        << miniworld::g_Log.substr(from);
    // Writing into the second item's folder shows that start-up goes through the whole list and
    // that the entries really take effect.
    EXPECT_TRUE(GameWrite(base + std::to_string(items[1]) + "/w.txt", "w"));
}

}  // namespace
