// Our local store service's purchase interface on its own, reached the way
// the purchase bridge reaches it (the library opened through the store
// layer's test back end and its purchase entry point found by name), and the
// shared library itself loaded by full path: its catalogue, its answers from
// its own thread, and the purchases table as Python's sqlite3 and json read
// it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/DynamicLibrary.h"
#include "Platform/Store/Store.h"
#include "Platform/Store/StoreApi.h"
#include "Platform/Store/test/StoreFake.h"
#include "support/RunProgram.h"
#include "support/SqliteOracle.h"

namespace {

namespace fs = std::filesystem;

using support::ShellQuote;
using support::Sql;
using support::SqlAll;

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const char* kCatalogue =
    R"({"leaderboards": [], "products": [{"productId": "coins", "title": "Coin pouch", "price": "0.99"},)"
    R"( {"productId": "ship", "description": "A second ship", "type": "durable"}]})";

// What the service answered, as (type, JSON text), from its thread.
class Replies {
  public:
    static void Receive(void* context, int32_t type, const char* json) {
        auto* self = static_cast<Replies*>(context);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->seen_.push_back(std::to_string(type) + " " + json);
        self->arrived_.notify_all();
    }
    // Waits (up to a minute) for n answers in all; the answers so far.
    std::vector<std::string> Wait(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait_for(lock, std::chrono::minutes(1), [&] { return seen_.size() >= n; });
        return seen_;
    }
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        out.swap(seen_);
        return out;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> seen_;
};

// Python's json as the oracle of replies' objects: for each, its keys and
// values sorted and printed plainly, one line a reply.
std::string Parsed(const std::vector<std::string>& replies) {
    std::string command = "python3 -c " + ShellQuote(
                                              "import json, sys\n"
                                              "for a in sys.argv[1:]:\n"
                                              "    o = json.loads(a)\n"
                                              "    print(' '.join('%s=%s' % (k, o[k]) for k in sorted(o)))");
    for (const std::string& r : replies) command += " " + ShellQuote(r.substr(r.find(' ') + 1));
    return CaptureOutput(command);
}

class StorePurchases : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quill-store-purchases-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        db_ = folder_ + "/store.db";
        setenv("QUILL_STORE_DB", db_.c_str(), 1);
        StoreFake_Reset();
    }
    void TearDown() override {
        if (purchases_ != nullptr) purchases_->Stop();
        if (library_ != nullptr) Store_CloseLibrary(library_);
        StoreFake_Reset();
        unsetenv("QUILL_STORE_DB");
        fs::remove_all(folder_);
    }
    // Opens the library in the test's folder and starts its purchases.
    IStorePurchases& Open() {
        int code = 0;
        library_ = Store_OpenLibrary((folder_ + "/steam_api.so").c_str(), &code);
        EXPECT_NE(library_, nullptr);
        auto entry = reinterpret_cast<StorePurchasesFn>(Store_FindEntryPoint(library_, kStorePurchasesEntryPoint));
        EXPECT_NE(entry, nullptr);
        purchases_ = entry();
        EXPECT_TRUE(purchases_->Start(Replies::Receive, &replies_));
        return *purchases_;
    }
    std::string folder_, db_;
    void* library_ = nullptr;
    IStorePurchases* purchases_ = nullptr;
    Replies replies_;
};

TEST_F(StorePurchases, TheStoreIsThereOnlyWhileTheCatalogueListsAProductAndSaysWhyNot) {
    struct Case {
        const char* what;
        const char* catalogue;  // null: none
        int status;
        const char* says;     // on standard error ("" for nothing)
        const char* details;  // the answer for coins
    };
    const Case cases[] = {
        {"no catalogue", nullptr, -1, "store_catalogue.json cannot be read; purchases are off", "1 {}"},
        {"not JSON", "{\"products\": [", -1, "store_catalogue.json is not one JSON object; purchases are off", "1 {}"},
        {"no products key", R"({"leaderboards": []})", -1, "store_catalogue.json lists no products", "1 {}"},
        {"products not an array", R"({"products": {"productId": "coins"}})", -1,
         "has \"products\" that is not an array; purchases are off", "1 {}"},
        {"malformed products left out",
         R"({"products": [{"productId": ""}, {"productId": "coins", "price": 0.99}, "ship", {"productId": "ship"}]})",
         0, "has products that are not {\"productId\": text", "1 {}"},
        {"two products", kCatalogue, 0, "", R"(1 {"productId":"coins","title":"Coin pouch","price":"0.99"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder_ + "/store_catalogue.json");
        if (c.catalogue != nullptr) Write(folder_ + "/store_catalogue.json", c.catalogue);
        IStorePurchases& p = Open();
        testing::internal::CaptureStderr();
        p.Activate();
        p.RequestProduct("coins");
        const std::vector<std::string> seen = replies_.Wait(2);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], "0 {\"status\":" + std::to_string(c.status) + "}");
        EXPECT_EQ(seen[1], c.details);
        if (c.says[0] == '\0') {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
        }
        replies_.Take();
        p.Stop();
        Store_CloseLibrary(library_);
        library_ = nullptr;
        purchases_ = nullptr;
    }
}

TEST_F(StorePurchases, PurchasesAreRowsOfTheApplicationConsumedOldestFirstAndRestoredInOrder) {
    Write(folder_ + "/store_catalogue.json", kCatalogue);
    Write(folder_ + "/steam_appid.txt", "480");
    IStorePurchases& p = Open();
    p.Activate();
    p.Purchase("coins", "first", 3);
    p.Purchase("ship", "", 4);
    p.Purchase("coins", "second \"quoted\"", 5);
    p.Purchase("gems", "x", 6);
    std::vector<std::string> seen = replies_.Wait(5);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], "0 {\"status\":0}");
    EXPECT_EQ(seen[4], R"(2 {"productId":"gems","response":4,"purchaseIndex":6})") << "not in the catalogue";
    const std::vector<std::string> rows =
        SqlAll(db_, {"SELECT app_id, product_id, payload, state, response, consumed FROM purchases ORDER BY id",
                     "SELECT 'developerPayload=' || payload || ' orderId=' || order_id || ' productId=' ||"
                     " product_id || ' purchaseIndex=' || (id + 2) || ' purchaseState=0 purchaseTime=' ||"
                     " purchase_time || ' purchaseToken=' || token || ' receipt=' || receipt || ' response=0'"
                     " FROM purchases ORDER BY id"});
    EXPECT_EQ(rows[0], "480|coins|first|0|0|0\n480|ship||0|0|0\n480|coins|second \"quoted\"|0|0|0\n");
    // Each answer is the row it made, with its request's index (3, 4, 5)
    // echoed.
    EXPECT_EQ(Parsed({seen[1], seen[2], seen[3]}), rows[1]);

    replies_.Take();
    p.Consume("coins");
    p.Consume("coins");
    p.Consume("coins");
    p.Restore();
    seen = replies_.Wait(5);
    ASSERT_EQ(seen.size(), 5u);
    const std::vector<std::string> tokens =
        SqlAll(db_, {"SELECT token FROM purchases WHERE product_id = 'coins' ORDER BY id",
                     "SELECT consumed FROM purchases ORDER BY id"});
    std::istringstream t(tokens[0]);
    std::string first, second;
    std::getline(t, first);
    std::getline(t, second);
    EXPECT_EQ(seen[0], R"(3 {"productId":"coins","token":")" + first + R"(","consumed":true})");
    EXPECT_EQ(seen[1], R"(3 {"productId":"coins","token":")" + second + R"(","consumed":true})");
    EXPECT_EQ(seen[2], R"(3 {"productId":"coins","consumed":false})");
    EXPECT_EQ(tokens[1], "1\n0\n1\n");
    EXPECT_EQ(seen[3].substr(0, 2), "2 ");
    EXPECT_NE(seen[3].find("\"productId\":\"ship\""), std::string::npos);
    EXPECT_EQ(seen[3].find("purchaseIndex"), std::string::npos) << "a restored purchase echoes no index";
    EXPECT_EQ(seen[4], "4 {}") << "ship was the only unconsumed purchase";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(replies_.Take().size() == 5u) << "nothing more";
}

TEST_F(StorePurchases, WithoutAnIdFileThePurchasesAreApplicationZerosAndAFailedDatabaseRefusesThem) {
    Write(folder_ + "/store_catalogue.json", kCatalogue);
    IStorePurchases& p = Open();
    p.Activate();
    p.Purchase("coins", "", 0);
    ASSERT_EQ(replies_.Wait(2).size(), 2u);
    EXPECT_EQ(Sql(db_, "SELECT app_id, product_id FROM purchases"), "0|coins\n");
    p.Stop();
    Store_CloseLibrary(library_);
    replies_.Take();

    setenv("QUILL_STORE_DB", (folder_ + "/missing/store.db").c_str(), 1);
    IStorePurchases& q = Open();
    testing::internal::CaptureStderr();
    q.Activate();
    q.Purchase("coins", "", 1);
    const std::vector<std::string> seen = replies_.Wait(2);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "0 {\"status\":-1}");
    EXPECT_EQ(seen[1], R"(2 {"productId":"coins","response":6,"purchaseIndex":1})");
    EXPECT_NE(said.find("cannot be used (unable to open database file); purchases are off"), std::string::npos) << said;
}

TEST_F(StorePurchases, AStopDropsWhatIsNotAnsweredAndNothingArrivesAfterIt) {
    Write(folder_ + "/store_catalogue.json", kCatalogue);
    IStorePurchases& p = Open();
    p.Activate();
    for (int i = 0; i < 500; ++i) p.RequestProduct("coins");
    p.Stop();
    const size_t answered = replies_.Take().size();
    EXPECT_LE(answered, 501u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(replies_.Take().empty());
    // Requests after the stop are not queued; a new start answers again.
    p.RequestProduct("coins");
    EXPECT_TRUE(p.Start(Replies::Receive, &replies_));
    p.RequestProduct("ship");
    const std::vector<std::string> seen = replies_.Wait(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "1 {}") << "the catalogue is read at the activation of this start";
}

// The shared library as the bridge's store layer back end loads it.
TEST(StorePurchasesLibrary, TheLibraryFindsItsCatalogueBesideItself) {
    char pattern[] = "/tmp/quill-store-purchases-lib-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    fs::copy_file(STORE_LIBRARY, folder + "/steam_api.so");
    Write(folder + "/store_catalogue.json", kCatalogue);
    Write(folder + "/steam_appid.txt", "1234");
    setenv("QUILL_STORE_DB", (folder + "/store.db").c_str(), 1);
    int code = 0;
    void* module = DynamicLibrary_Open((folder + "/steam_api.so").c_str(), &code, nullptr);
    ASSERT_NE(module, nullptr) << code;
    auto entry = reinterpret_cast<StorePurchasesFn>(DynamicLibrary_Find(module, kStorePurchasesEntryPoint));
    ASSERT_NE(entry, nullptr);
    Replies replies;
    IStorePurchases* p = entry();
    ASSERT_TRUE(p->Start(Replies::Receive, &replies));
    p->Activate();
    p->Purchase("ship", "lib", 0);
    const std::vector<std::string> seen = replies.Wait(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "0 {\"status\":0}");
    EXPECT_EQ(Sql(folder + "/store.db", "SELECT app_id, product_id, payload FROM purchases"), "1234|ship|lib\n");
    p->Stop();
    DynamicLibrary_Close(module);
    unsetenv("QUILL_STORE_DB");
    fs::remove_all(folder);
}

}  // namespace
