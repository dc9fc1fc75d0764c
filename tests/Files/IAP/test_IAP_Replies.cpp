// The bridge's handling of store replies in a boot of the real start-up,
// with the test posting the replies as a store would (IAP_PostReply) and
// the frames' asynchronous pass delivering them: which purchase slot a reply
// fills, how fields of other kinds and other key cases read, the status
// replies, replies of other types, the deferred requests, and a script that
// destroys the event's map.
#include "IAPTestSupport.h"

namespace {

using namespace iaptest;

class IAPReplies : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(w_.Start(false)) << miniworld::g_Log;
        const double list = ProductList({{Str("coins")}, {Str("ship")}});
        RValue r = Call("iap_activate", {Real(list)});
        r.Free();
        // No library: the store's -1, then a store that says it is there.
        Deliver(0, R"({"status": 0})");
        ASSERT_EQ(IAP_Status(), 1);
        g_Events.clear();
        w_.console.Take();
    }
    // Posts one reply and runs the frame that delivers it; its event's map.
    MapSeen Deliver(int32_t type, const std::string& json) {
        const size_t before = g_Events.size();
        IAP_PostReply(type, json.c_str());
        w_.world.Frames(1);
        EXPECT_EQ(IAP_HeldJsonCount(), 0u) << "every parsed object is released";
        if (g_Events.size() <= before) {
            ADD_FAILURE() << "no event for " << json;
            return {};
        }
        return g_Events.back().map;
    }
    // A purchase reply of coins with its order id and the rest given.
    MapSeen Buy(const std::string& order, const std::string& rest) {
        return Deliver(2, R"({"productId": "coins", "orderId": ")" + order + "\"" + rest + "}");
    }
    IAPWorld w_;
};

TEST_F(IAPReplies, APurchaseReplyFillsTheSlotItsIndexNamesOnlyWhenThatSlotHoldsThatProduct) {
    // Slot 0 holds coins, slot 1 ship (as iap_acquire makes them).
    Buy("A", R"(, "purchaseState": 0)");
    Deliver(2, R"({"productId": "ship", "orderId": "S", "purchaseState": 0})");
    ASSERT_EQ(IAP_PurchaseSlotCount(), 2);
    struct Case {
        const char* what;
        std::string json;
        double index;         // the event's "index"
        int32_t slots;        // slots afterwards
        const char* orderAt;  // the order id of the slot at index afterwards
    };
    const Case cases[] = {
        {"the echoed index, the product's case aside", R"({"productId": "COINS", "orderId": "B", "purchaseIndex": 0})",
         0, 2, "B"},
        {"an index past the table: by order id", R"({"productId": "coins", "orderId": "B", "purchaseIndex": 99})", 0, 2,
         "B"},
        {"an index naming another product: by order id, else a new purchase",
         R"({"productId": "coins", "orderId": "C", "purchaseIndex": 1})", 2, 3, "C"},
        {"an index that is not a number counts as none",
         R"({"productId": "ship", "orderId": "S", "purchaseIndex": "0", "purchaseState": 0})", 1, 3, "S"},
        {"no order id known: the product's purchased one", R"({"productId": "ship", "orderId": "T"})", 1, 3, "T"},
        {"no product id: the index as given and nothing changed", R"({"orderId": "Z", "purchaseIndex": 99})", 99, 3,
         nullptr},
        {"not an object", R"(["productId", "coins"])", -1, 3, nullptr},
        {"not JSON", R"({"productId": "coins", )", -1, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MapSeen m = Deliver(2, c.json);
        EXPECT_EQ(m.Keys(), 3u);
        EXPECT_EQ(m.Real("index"), c.index);
        EXPECT_EQ(IAP_PurchaseSlotCount(), c.slots);
        if (c.orderAt != nullptr) {
            ASSERT_NE(IAP_Purchase(static_cast<int32_t>(c.index)), nullptr);
            EXPECT_EQ(IAP_Purchase(static_cast<int32_t>(c.index))->orderId.value_or("<none>"), c.orderAt);
        }
    }

    // A consumed purchase empties its slot: a reply still naming it makes a
    // new purchase there rather than reading the empty slot.
    Deliver(3, R"({"productId": "ship", "token": "tk", "consumed": true})");
    Deliver(2, R"({"productId": "ship", "orderId": "T", "purchaseToken": "tk"})");
    Deliver(3, R"({"productId": "ship", "token": "tk", "consumed": true})");
    ASSERT_EQ(IAP_Purchase(1), nullptr);
    const MapSeen m = Deliver(2, R"({"productId": "ship", "orderId": "U", "purchaseIndex": 1})");
    EXPECT_EQ(m.Real("index"), 1);
    ASSERT_NE(IAP_Purchase(1), nullptr);
    EXPECT_EQ(IAP_Purchase(1)->orderId.value_or(""), "U");
}

TEST_F(IAPReplies, FieldsAreFoundWhateverTheirKeysCaseAndFieldsOfAnotherKindCountAsAbsent) {
    MapSeen m = Deliver(1, R"({"PRODUCTID": "coins", "Title": 5, "price": "1.00", "price_currency_code": "EUR",)"
                           R"( "description": null, "type": "durable", "type": "shadowed"})");
    EXPECT_EQ(m.Text("product"), "coins");
    EXPECT_EQ(m.Real("index"), 0);
    const IAPProduct* p = IAP_Product(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->verified);
    EXPECT_FALSE(p->title.has_value());
    EXPECT_FALSE(p->description.has_value());
    EXPECT_EQ(p->price.value_or(""), "1.00");
    EXPECT_EQ(p->type.value_or(""), "shadowed") << "json-c keeps the last of a repeated key";
    // A details reply of an undeclared product declares it.
    m = Deliver(1, R"({"productId": "gems", "title": "Gems"})");
    EXPECT_EQ(m.Real("index"), 2);
    EXPECT_EQ(IAP_ProductCount(), 3);

    // Purchase texts are taken by their text form, numbers through json-c's
    // conversions; a string is no number.
    m = Deliver(2, R"({"ProductId": "coins", "ORDERID": 123, "purchaseTime": 1700000000.9, "purchaseState": "0",)"
                   R"( "response": 2.9, "receipt": {"a": [1, 2]}, "developerPayload": true, "purchaseToken": null})");
    EXPECT_EQ(m.Real("response"), 2);
    const IAPPurchase* q = IAP_Purchase(static_cast<int32_t>(m.Real("index")));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->orderId.value_or(""), "123");
    EXPECT_EQ(q->purchaseTime, 1700000000);
    EXPECT_EQ(q->purchaseState, -2);
    EXPECT_EQ(q->receipt.value_or(""), R"({ "a": [ 1, 2 ] })");
    EXPECT_EQ(q->payload.value_or(""), "true");
    EXPECT_FALSE(q->token.has_value());
    // Numbers beyond 32 bits are clamped, NaN is no number.
    m = Deliver(2, R"({"productId": "ship", "purchaseTime": 1e300, "response": -5000000000, "purchaseState": NaN})");
    q = IAP_Purchase(static_cast<int32_t>(m.Real("index")));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->purchaseTime, INT32_MAX);
    EXPECT_EQ(q->response, INT32_MIN);
    EXPECT_EQ(q->purchaseState, -2);

    // Consumed is true when its text is "true" in any case.
    struct Consume {
        const char* json;
        double consumed;
        const char* lines;
    };
    const Consume consumes[] = {
        {R"({"productId": "coins", "consumed": "TRUE"})", 1, "BILLING(R): Product coins has been consumed\n"},
        {R"({"productId": "coins", "consumed": 1})", 0, ""},
        {R"({"productId": "coins", "consumed": false})", 0, ""},
        {R"({"consumed": true})", 1, ""},
    };
    for (const Consume& c : consumes) {
        SCOPED_TRACE(c.json);
        m = Deliver(3, c.json);
        EXPECT_EQ(m.Real("consumed"), c.consumed);
        EXPECT_EQ(w_.console.Take(), c.lines) << "no token: nothing invalidated";
    }
    EXPECT_EQ(m.Real("product"), 0) << "no product id";
}

TEST_F(IAPReplies, AStatusReplyMakesTheStoreAvailableOnlyForAStatusOfZero) {
    const struct {
        const char* json;
        int32_t status;
    } cases[] = {
        {R"({"status": 0.4})", 1},
        {R"({"status": 3})", -1},
        {R"({"status": "0"})", -1},
        {R"({"Status": 0})", 1},
        {R"({})", -1},
        {"not json", -1},
        {R"({"status": -0.2})", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Deliver(0, c.json);
        EXPECT_EQ(IAP_Status(), c.status);
    }
}

TEST_F(IAPReplies, RepliesOfOtherTypesAreDeliveredAndChangeNothing) {
    for (int32_t type : {-1, 5, 66, 1000000}) {
        SCOPED_TRACE(type);
        const MapSeen m = Deliver(type, R"({"productId": "gems", "status": 0})");
        EXPECT_EQ(m.Keys(), 1u) << "the parsed object is not left in the map";
        EXPECT_EQ(m.Real("type"), type);
        EXPECT_EQ(IAP_Status(), 1);
        EXPECT_EQ(IAP_ProductCount(), 2);
    }
    // The end of a restore carries nothing either.
    RValue r = Call("iap_restore_all", {});
    r.Free();
    EXPECT_EQ(IAP_Status(), 3);
    EXPECT_EQ(Deliver(4, R"({"productId": "gems"})").Keys(), 1u);
    EXPECT_EQ(IAP_Status(), 1);
}

TEST_F(IAPReplies, DeferredRequestsRunOneAReplyInTheOrderMade) {
    EXPECT_EQ(CallReal("iap_acquire", {Str("coins"), Str("p")}), 0);
    EXPECT_EQ(IAP_Status(), 2);
    EXPECT_EQ(CallReal("iap_acquire", {Str("ship"), Str("p")}), 1);
    RValue r = Call("iap_consume", {Str("coins")});
    r.Free();
    const double map = CallReal("ds_map_create", {});
    EXPECT_EQ(CallReal("iap_product_details", {Str("ship"), Real(map)}), 1);
    r = Call("iap_activate", {Str("{}")});
    r.Free();
    std::string deferred;
    for (int i = 0; i < 4; ++i) deferred += "BILLING: Request deferred, store isn't available right now\n";
    EXPECT_EQ(w_.console.Take(), deferred);
    EXPECT_EQ(IAP_DeferredCount(), 4);
    const char* next[] = {"BILLING: Executing deferred request=1\n", "BILLING: Executing deferred request=2\n",
                          "BILLING: Executing deferred request=3\n", "BILLING: Executing deferred request=0\n"};
    for (const char* line : next) {
        Deliver(4, "");
        EXPECT_EQ(w_.console.Take(), line);
    }
    EXPECT_EQ(IAP_Status(), 0) << "the activation is with the store";
    EXPECT_EQ(IAP_DeferredCount(), 0);
    // The activation's answer: no library, no store.
    w_.world.Frames(1);
    EXPECT_EQ(IAP_Status(), -1);
}

TEST_F(IAPReplies, AMapTheScriptDestroyedInTheEventIsNotDestroyedAgain) {
    double index = -1, replacement = -1;
    CInstance* instance = nullptr;
    g_InEvent = [&](CInstance* self) {
        instance = self;
        index = ReadBuiltin(self, "iap_data");
        RValue r = Call("ds_map_destroy", {Real(index)});
        r.Free();
        replacement = CallReal("ds_map_create", {});
    };
    Deliver(4, "");
    ASSERT_GE(index, 0);
    EXPECT_EQ(replacement, index) << "the new map took the freed index";
    EXPECT_NE(DsMap_Get(static_cast<int32_t>(replacement)), nullptr) << "the script's new map stays";
    EXPECT_EQ(ReadBuiltin(instance, "iap_data"), index) << "iap_data keeps the index after the event";
}

}  // namespace
