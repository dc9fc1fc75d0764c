// The in-app purchase bridge over our local store service in a boot of the
// real start-up: a catalogue of two products beside the library, the
// service answering from its own thread, the purchases table read by
// Python's sqlite3, and what scripts see through the iap_* built-ins and
// event 66.
#include <algorithm>

#include "IAPTestSupport.h"

namespace {

using namespace iaptest;

std::vector<std::string> ProductIds() {
    const double list = CallReal("ds_list_create", {});
    RValue r = Call("iap_enumerate_products", {Real(list)});
    r.Free();
    std::vector<std::string> out;
    const double n = CallReal("ds_list_size", {Real(list)});
    for (double i = 0; i < n; ++i) {
        RValue v = Call("ds_list_find_value", {Real(list), Real(i)});
        out.push_back(fntest::TextOf(v));
        v.Free();
    }
    return out;
}

double ProductIndex(const std::string& id) {
    const std::vector<std::string> ids = ProductIds();
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it != ids.end() ? static_cast<double>(it - ids.begin()) : -1;
}

MapSeen PurchaseDetails(RValue purchase, double* answer = nullptr) {
    const double map = CallReal("ds_map_create", {});
    const double a = CallReal("iap_purchase_details", {std::move(purchase), Real(map)});
    if (answer != nullptr) *answer = a;
    return ReadMap(static_cast<int32_t>(map));
}

MapSeen ProductDetails(const char* id, double* answer = nullptr) {
    const double map = CallReal("ds_map_create", {});
    const double a = CallReal("iap_product_details", {Str(id), Real(map)});
    if (answer != nullptr) *answer = a;
    return ReadMap(static_cast<int32_t>(map));
}

double Acquire(const char* id, const char* payload) { return CallReal("iap_acquire", {Str(id), Str(payload)}); }

void Consume(const char* id) {
    RValue r = Call("iap_consume", {Str(id)});
    r.Free();
}

// Activates with the declaration and runs the frame of the status reply.
void Activate(IAPWorld& w, RValue declaration) {
    RValue r = Call("iap_activate", {std::move(declaration)});
    r.Free();
    ASSERT_EQ(CallReal("iap_status", {}), 0);
    w.FrameAfterReply();
    ASSERT_EQ(CallReal("iap_status", {}), 1) << "the store answered status 0";
    ASSERT_FALSE(g_Events.empty());
    EXPECT_EQ(g_Events.back().map.Keys(), 2u);
    EXPECT_EQ(g_Events.back().map.Real("status"), 0);
}

struct Declaration {
    const char* what;
    std::function<RValue()> make;
};
// coins and ship are in the catalogue, gems is not.
const Declaration kDeclarations[] = {
    {"a ds_list of maps",
     [] {
         return Real(ProductList({{Str("coins"), Str("Pouch (declared)")}, {Str("ship")}, {Str("gems"), Str("Gems")}}));
     }},
    {"a JSON text",
     [] { return Str(R"j({"coins": {"title": "Pouch (declared)"}, "ship": {}, "gems": {"title": "Gems"}})j"); }},
};

TEST(IAPStore, APurchaseRunsFromDetailsThroughConsumeAndRestore) {
    for (const Declaration& declaration : kDeclarations) {
        SCOPED_TRACE(declaration.what);
        IAPWorld w;
        w.Catalogue(kCatalogue);
        WriteFile(w.folder + "/steam_appid.txt", "480");
        ASSERT_TRUE(w.Start()) << miniworld::g_Log;
        ASSERT_NO_FATAL_FAILURE(Activate(w, declaration.make()));
        std::vector<std::string> ids = ProductIds();
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::string>{"coins", "gems", "ship"}));
        w.console.Take();

        // Details: the declared texts until the store answers, then the
        // catalogue's. The purchase asked for meanwhile waits its turn.
        double answer = 0;
        MapSeen d = ProductDetails("coins", &answer);
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(d.Text("title"), "Pouch (declared)");
        EXPECT_EQ(d.Real("verified"), 0);
        EXPECT_EQ(CallReal("iap_status", {}), 2);
        EXPECT_EQ(Acquire("coins", "payload-1"), 0);
        EXPECT_EQ(w.console.Take(), "BILLING: Request deferred, store isn't available right now\n");
        EXPECT_EQ(w.FrameAfterReply(), "BILLING: Executing deferred request=1\n");
        EXPECT_EQ(g_Events.back().map.Real("type"), 1);
        EXPECT_EQ(g_Events.back().map.Text("product"), "coins");
        EXPECT_EQ(g_Events.back().map.Real("index"), ProductIndex("coins"));
        EXPECT_EQ(CallReal("iap_status", {}), 2) << "the deferred purchase is with the store";
        d = ProductDetails("coins");
        EXPECT_EQ(w.console.Take(), "") << "a verified product asks the store nothing";
        EXPECT_EQ(d.Keys(), 6u);
        EXPECT_EQ(d.Text("id"), "coins");
        EXPECT_EQ(d.Text("title"), "Coin pouch");
        EXPECT_EQ(d.Text("description"), "500 coins");
        EXPECT_EQ(d.Text("price"), "0.99");
        EXPECT_EQ(d.Text("type"), "consumable");
        EXPECT_EQ(d.Real("verified"), 1);

        // The purchase: its row, its event and its details.
        w.FrameAfterReply();
        EXPECT_EQ(CallReal("iap_status", {}), 1);
        EXPECT_EQ(g_Events.back().map.Keys(), 3u);
        EXPECT_EQ(g_Events.back().map.Real("type"), 2);
        EXPECT_EQ(g_Events.back().map.Real("index"), 0);
        EXPECT_EQ(g_Events.back().map.Real("response"), 0);
        const std::vector<std::string> rows = support::SqlAll(
            w.db,
            {"SELECT app_id, product_id, payload, state, response, consumed, length(token), order_id LIKE 'order.%',"
             " json_extract(receipt, '$.orderId') = order_id AND json_extract(receipt, '$.purchaseToken') = token"
             " AND json_extract(receipt, '$.purchaseTime') = purchase_time FROM purchases",
             "SELECT order_id, token, purchase_time, receipt FROM purchases"});
        EXPECT_EQ(rows[0], "480|coins|payload-1|0|0|0|32|1|1\n");
        const std::string& fields = rows[1];
        // By index and by order id.
        for (int byOrder = 0; byOrder < 2; ++byOrder) {
            const MapSeen p =
                PurchaseDetails(byOrder != 0 ? Str(fields.substr(0, fields.find('|'))) : Real(0), &answer);
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(p.Keys(), 8u);
            EXPECT_EQ(p.Text("product"), "coins");
            EXPECT_EQ(p.Text("payload"), "payload-1");
            EXPECT_EQ(p.Text("order") + "|" + p.Text("token") + "|" +
                          std::to_string(static_cast<int64_t>(p.Real("time"))) + "|" + p.Text("receipt") + "\n",
                      fields);
            EXPECT_EQ(p.Real("status"), 0);
            EXPECT_EQ(p.Real("response"), 0);
        }

        // Consumed: the row is marked, the slot empties and is taken again.
        Consume("coins");
        EXPECT_EQ(w.FrameAfterReply(),
                  "BILLING(R): Product coins has been consumed\nBILLING(R): Invalidating purchase 0\n");
        EXPECT_EQ(g_Events.back().map.Real("type"), 3);
        EXPECT_EQ(g_Events.back().map.Text("product"), "coins");
        EXPECT_EQ(g_Events.back().map.Real("consumed"), 1);
        PurchaseDetails(Real(0), &answer);
        EXPECT_EQ(answer, 0) << "the slot is empty";
        EXPECT_EQ(w.Rows("SELECT consumed FROM purchases"), "1\n");
        EXPECT_EQ(Acquire("coins", "payload-2"), 0);
        w.FrameAfterReply();
        EXPECT_EQ(Acquire("ship", ""), 1);
        w.FrameAfterReply();
        EXPECT_EQ(g_Events.back().map.Real("index"), 1);

        // A product the catalogue lacks: refused, nothing recorded.
        EXPECT_EQ(Acquire("gems", "x"), 2);
        w.FrameAfterReply();
        EXPECT_EQ(g_Events.back().map.Real("index"), 2);
        EXPECT_EQ(g_Events.back().map.Real("response"), 4);
        const MapSeen refused = PurchaseDetails(Real(2));
        EXPECT_EQ(refused.Real("status"), -2);
        EXPECT_EQ(refused.Real("response"), 4);
        // Its details: the store has none; the product stays unverified.
        ProductDetails("gems");
        w.FrameAfterReply();
        EXPECT_EQ(g_Events.back().map.Real("product"), 0);
        EXPECT_EQ(g_Events.back().map.Real("index"), -1);
        EXPECT_EQ(ProductDetails("gems").Real("verified"), 0);
        w.FrameAfterReply();  // the details request just made

        // A restore: requests meanwhile are dropped without a word; then one
        // reply per unconsumed purchase, matched by order id, and the end.
        const size_t before = g_Events.size();
        RValue r = Call("iap_restore_all", {});
        r.Free();
        EXPECT_EQ(CallReal("iap_status", {}), 3);
        EXPECT_EQ(Acquire("ship", "dropped"), 3) << "a purchase slot is made all the same";
        Consume("ship");
        r = Call("iap_activate", {Str("{}")});
        r.Free();
        ProductDetails("ship");
        EXPECT_EQ(w.console.Take(), "");
        ASSERT_TRUE(w.WaitForReplies(3));
        w.world.Frames(1);
        ASSERT_EQ(g_Events.size(), before + 3);
        EXPECT_EQ(g_Events[before].map.Real("type"), 2);
        EXPECT_EQ(g_Events[before].map.Real("index"), 0);
        EXPECT_EQ(g_Events[before].status, 3);
        EXPECT_EQ(g_Events[before + 1].map.Real("type"), 2);
        EXPECT_EQ(g_Events[before + 1].map.Real("index"), 1);
        EXPECT_EQ(g_Events[before + 1].status, 3);
        EXPECT_EQ(g_Events[before + 2].map.Keys(), 1u);
        EXPECT_EQ(g_Events[before + 2].map.Real("type"), 4);
        EXPECT_EQ(g_Events[before + 2].status, 1);
        EXPECT_EQ(w.console.Take(), "");
        // The store answers in order: had a dropped request reached it, its
        // answer would come before this one.
        ProductDetails("ship");
        w.FrameAfterReply();
        ASSERT_EQ(g_Events.size(), before + 4);
        EXPECT_EQ(g_Events.back().map.Text("product"), "ship");
        // The refused purchase and the restore recorded nothing.
        EXPECT_EQ(w.Rows("SELECT product_id, payload, consumed FROM purchases ORDER BY id"),
                  "coins|payload-1|1\ncoins|payload-2|0\nship||0\n");
    }
}

TEST(IAPStore, ASecondRunRestoresTheFirstRunsUnconsumedPurchaseOnly) {
    IAPWorld w;
    w.Catalogue(kCatalogue);
    // The store layer starts too and shares the library and the database.
    w.storeAppId = 480;
    ASSERT_TRUE(w.Start()) << miniworld::g_Log;
    ASSERT_TRUE(Steam_IsInitialised());
    ASSERT_NO_FATAL_FAILURE(Activate(w, Real(ProductList({{Str("coins")}, {Str("ship")}}))));
    EXPECT_EQ(Acquire("coins", "kept"), 0);
    w.FrameAfterReply();
    EXPECT_EQ(Acquire("ship", "used"), 1);
    w.FrameAfterReply();
    Consume("ship");
    w.FrameAfterReply();
    const std::string kept = w.Rows("SELECT order_id || '|' || token FROM purchases WHERE product_id = 'coins'");
    w.world.Stop();
    ASSERT_FALSE(StoreFake_IsOpen()) << "both holders closed the library";

    // Rows of another application and rows not in the table's form are not
    // restored.
    ASSERT_EQ(w.Rows("INSERT INTO purchases (app_id, order_id, product_id, token, payload, purchase_time, state,"
                     " response, receipt) VALUES (7, 'order.other', 'coins', 't', '', 0, 0, 0, '{}'),"
                     " (480, 'order.bad', 'coins', 't', '', 'noon', 0, 0, '{}')"),
              "");
    g_Events.clear();
    ASSERT_TRUE(w.Start()) << miniworld::g_Log;
    ASSERT_NO_FATAL_FAILURE(Activate(w, Str(R"({"coins": {}})")));
    RValue r = Call("iap_restore_all", {});
    r.Free();
    ASSERT_TRUE(w.WaitForReplies(2));
    w.world.Frames(1);
    ASSERT_EQ(g_Events.size(), 3u);
    EXPECT_EQ(g_Events[1].map.Real("index"), 0) << "a new purchase";
    EXPECT_EQ(g_Events[2].map.Real("type"), 4);
    const MapSeen p = PurchaseDetails(Real(0));
    EXPECT_EQ(p.Text("order") + "|" + p.Text("token") + "\n", kept);
    EXPECT_EQ(p.Text("payload"), "kept");
    EXPECT_EQ(p.Real("status"), 0);
    double answer = 0;
    PurchaseDetails(Real(1), &answer);
    EXPECT_EQ(answer, 0) << "one purchase only";
}

}  // namespace
