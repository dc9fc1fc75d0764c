// The in-app purchase built-ins in a boot of the real start-up when there is
// no store: no library beside the program, or a library whose catalogue
// lists no products. Each way the store is missing gives the same run.
#include "Files/Code/Code_Error.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Run/Run_Main.h"
#include "IAPTestSupport.h"

namespace {

using namespace iaptest;

// Reads the list through the same built-ins a script would use. An entry that is not a string
// becomes a marker text, so a wrong kind shows up as a plain difference in the caller's
// comparison.
std::vector<std::string> ListTexts(double list) {
    std::vector<std::string> out;
    const double n = CallReal("ds_list_size", {Real(list)});
    for (double i = 0; i < n; ++i) {
        RValue v = Call("ds_list_find_value", {Real(list), Real(i)});
        out.push_back(v.Kind() == KIND_STRING ? fntest::TextOf(v) : "<not a string>");
        v.Free();
    }
    return out;
}

// One way for the store to be missing; the test below runs once for each row and holds them all to
// the same expectations.
struct NoStore {
    const char* what;
    bool library;
    const char* catalogue;  // null: none beside the library
};
// The malformed row has two kinds of bad entry, an object without an id and a bare number. The
// last row is JSON cut off inside its array.
const NoStore kNoStore[] = {
    {"no library", false, nullptr},
    {"a library without a catalogue", true, nullptr},
    {"a catalogue with no products", true, R"({"products": []})"},
    {"a catalogue whose products are all malformed", true, R"({"products": [{"title": "no id"}, 7]})"},
    {"a catalogue that is not JSON", true, "{\"products\": ["},
};

// Activates with the list and runs the frame that brings the store's answer.
void ActivateAndAnswer(IAPWorld& w, double list, bool library) {
    RValue r = Call("iap_activate", {Real(list)});
    r.Free();
    EXPECT_EQ(CallReal("iap_status", {}), 0) << "until the next frame's asynchronous pass";
    // Without a library the answer is posted at once; the service answers
    // from its thread.
    if (library) {
        // The wait has to come before the frame: a frame run too early would find no reply to
        // deliver, and the status would still be 0.
        EXPECT_TRUE(w.WaitForReplies());
    }
    w.world.Frames(1);
}

TEST(IAPNoStore, EveryWayTheStoreIsMissingGivesTheSameRun) {
    for (const NoStore& c : kNoStore) {
        SCOPED_TRACE(c.what);
        // Built inside the loop, so products, purchase slots and the status start afresh for each
        // row. The indexes and counts below rely on that.
        IAPWorld w;
        if (c.catalogue != nullptr) w.Catalogue(c.catalogue);
        ASSERT_TRUE(w.Start(c.library)) << miniworld::g_Log;
        EXPECT_EQ(CallReal("iap_status", {}), -2);
        EXPECT_EQ(CallReal("iap_store_status", {}), -2);

        // A number price is kept as "%.2f" text.
        const double list =
            ProductList({{Str("coins"), Str("Coin pouch"), Real(2.5)}, {Str("ship"), Str("Star hull")}});
        ActivateAndAnswer(w, list, c.library);
        EXPECT_EQ(CallReal("iap_status", {}), -1);
        // An ASSERT, because the lines after it index the first event.
        ASSERT_EQ(g_Events.size(), 1u);
        EXPECT_EQ(g_Events[0].asyncLoad, -1) << "the store event does not use async_load";
        EXPECT_GE(g_Events[0].iapData, 0);
        EXPECT_EQ(g_Events[0].map.Keys(), 2u);
        EXPECT_EQ(g_Events[0].map.Real("type"), 0);
        EXPECT_EQ(g_Events[0].map.Real("status"), -1);
        EXPECT_EQ(DsMap_Get(static_cast<int32_t>(g_Events[0].iapData)), nullptr) << "the map goes after its event";
        EXPECT_EQ(IAP_HeldJsonCount(), 0u);
        // Drops what activation printed, so that each exact comparison below sees only the output
        // of its own call.
        w.console.Take();

        // Requests are refused, and nothing is sent.
        EXPECT_EQ(CallReal("iap_acquire", {Str("coins"), Str("")}), 0);
        EXPECT_EQ(w.console.Take(), "BILLING: Request ignored; Store is not available\n");
        const double details = CallReal("ds_map_create", {});
        EXPECT_EQ(CallReal("iap_product_details", {Str("coins"), Real(details)}), 1);
        EXPECT_EQ(w.console.Take(), "BILLING: Request ignored; Store is not available\n");
        const MapSeen d = ReadMap(static_cast<int32_t>(details));
        // The keys are id, title, price and verified. No description or type was declared, so
        // neither has a key.
        EXPECT_EQ(d.Keys(), 4u);
        EXPECT_EQ(d.Text("id"), "coins");
        EXPECT_EQ(d.Text("title"), "Coin pouch");
        EXPECT_EQ(d.Text("price"), "2.50");
        EXPECT_EQ(d.Real("verified"), 0);
        // The two declared products have indexes 0 and 1, which makes 2 the first one outside.
        EXPECT_EQ(CallReal("iap_product_details", {Real(2), Real(details)}), 0) << "outside the table";
        EXPECT_EQ(CallReal("iap_purchase_details", {Real(0), Real(details)}), 1) << "the purchase made above";
        EXPECT_EQ(ReadMap(static_cast<int32_t>(details)).Text("product"), "coins");

        // A second activation runs again and declares the products again.
        ActivateAndAnswer(w, list, c.library);
        EXPECT_EQ(CallReal("iap_status", {}), -1);
        EXPECT_EQ(g_Events.size(), 2u);
        const double ids = CallReal("ds_list_create", {});
        RValue r = Call("iap_enumerate_products", {Real(ids)});
        r.Free();
        // The second declaration is appended without merging equal ids, so the table now has
        // indexes 0 to 3.
        EXPECT_EQ(ListTexts(ids), (std::vector<std::string>{"coins", "ship", "coins", "ship"}));
        w.console.Take();

        r = Call("iap_consume", {Str("gems")});
        r.Free();
        EXPECT_EQ(w.console.Take(), "BILLING(R): Error, product -1 does not exist\n");
        // Index 4 is just past the four entries. It is reported as -1, the same as an unknown id,
        // so the message does not show the index given.
        r = Call("iap_consume", {Real(4)});
        r.Free();
        EXPECT_EQ(w.console.Take(), "BILLING(R): Error, product -1 does not exist\n");
        // Unlike consume, acquire names the id it was given, and it returns -1 instead of a
        // purchase index.
        EXPECT_EQ(CallReal("iap_acquire", {Str("gems"), Str("")}), -1);
        EXPECT_EQ(w.console.Take(), "BILLING(R): Error, product gems does not exist\n");

        r = Call("iap_enumerate_products", {Real(999)});
        r.Free();
        EXPECT_NE(w.console.Take().find("Data structure with index does not exist."), std::string::npos);
        EXPECT_FALSE(Error_EndedOnError()) << "the report is not fatal";
        // The failed call left the earlier list as it was.
        EXPECT_EQ(ListTexts(ids).size(), 4u);
    }
}

// Start-up's own wiring: the library is looked for beside the program file.
TEST(IAPNoStore, TheStoreLibraryIsLookedForBesideTheProgram) {
    IAPWorld w;
    w.ownProgramFolder = false;
    ASSERT_TRUE(w.Start()) << miniworld::g_Log;
    RValue r = Call("iap_activate", {Real(ProductList({{Str("coins")}}))});
    r.Free();
    const std::string module = GetModulePath();
    // The expected path swaps the program's file name for the library's: /opt/game/run would give
    // /opt/game/steam_api.so.
    EXPECT_EQ(StoreFake_LastOpenPath(), module.substr(0, module.rfind('/')) + "/steam_api.so");
    ASSERT_TRUE(w.WaitForReplies());
    w.world.Frames(1);
    EXPECT_EQ(CallReal("iap_status", {}), -1) << "no catalogue beside this program";
}

TEST(IAPNoStore, TheDeprecatedRoutinesEndTheGame) {
    for (const char* name : {"iap_event_queue", "iap_is_downloaded", "iap_product_files"}) {
        SCOPED_TRACE(name);
        IAPWorld w;
        ASSERT_TRUE(w.Start(false)) << miniworld::g_Log;
        // The call is made from within a step, so the error is raised while the game is running
        // its frames. Each name gets its own world because the call ends the game.
        w.atNextStep = [name] {
            RValue r = Call(name, {});
            r.Free();
        };
        w.world.Frames(3);
        EXPECT_FALSE(g_Run.running);
        // A stopped game alone could have ended normally; this check ties the end to the error.
        EXPECT_TRUE(Error_EndedOnError());
        EXPECT_NE(w.console.Take().find("ERROR!!! :: IAP routine has been deprecated\n"), std::string::npos);
    }
}

}  // namespace
