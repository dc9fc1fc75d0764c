// The local store service's in-app purchases: the catalogue's products, the
// purchases table, and the thread that answers the purchase interface's
// requests (StoreApi.h, IStorePurchases).
//
// Threads: Start, the requests and Stop run on the caller's thread and only
// touch the request queue (under the interface's own lock) and, while the
// thread is stopped, the start settings. Everything else here, the catalogue
// and the database connection included, belongs to the service's thread. The
// connection is the thread's own, so the statistics' connection on the main
// thread is never shared; SQLite's file locks order the two.
#include <json-c/json.h>
#include <sqlite3.h>
#include <sys/random.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Store/StoreApi.h"
#include "Platform/Store/local/StoreModules.h"

#define STORE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A catalogue larger than this is not read.
constexpr int64_t kCatalogueLimit = 4 << 20;
// How long a write waits for another connection's lock: the thread may
// wait, the frame never does.
constexpr int kBusyWaitMs = 5000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS purchases (id INTEGER PRIMARY KEY, app_id INTEGER NOT NULL,"
    " order_id TEXT NOT NULL UNIQUE, product_id TEXT NOT NULL, token TEXT NOT NULL, payload TEXT NOT NULL,"
    " purchase_time INTEGER NOT NULL, state INTEGER NOT NULL, response INTEGER NOT NULL, receipt TEXT NOT NULL,"
    " consumed INTEGER NOT NULL DEFAULT 0)";

struct Product {
    std::string id;
    std::optional<std::string> title, description, price, type;
};

struct Request {
    enum Kind { kActivate, kPurchase, kConsume, kDetails, kRestore } kind;
    std::string product;
    std::string payload;
    int32_t index = -1;
};

// One purchase row as the replies show it.
struct Row {
    std::string orderId, productId, token, payload, receipt;
    int64_t time = 0;
    int64_t state = 0;
    int64_t response = 0;
};

// A JSON object being built, as its text when done.
class Json {
  public:
    Json() : o_(json_object_new_object()) {}
    ~Json() { json_object_put(o_); }
    Json(const Json&) = delete;
    Json& operator=(const Json&) = delete;
    Json& Text(const char* key, const std::string& value) {
        json_object_object_add(o_, key, json_object_new_string_len(value.data(), static_cast<int>(value.size())));
        return *this;
    }
    Json& Int(const char* key, int64_t value) {
        json_object_object_add(o_, key, json_object_new_int64(value));
        return *this;
    }
    Json& Bool(const char* key, bool value) {
        json_object_object_add(o_, key, json_object_new_boolean(value ? 1 : 0));
        return *this;
    }
    std::string Done() const { return json_object_to_json_string_ext(o_, JSON_C_TO_STRING_PLAIN); }

  private:
    json_object* o_;
};

std::string RandomHex(size_t bytes) {
    static const char* digits = "0123456789abcdef";
    std::string raw(bytes, '\0');
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    std::string out;
    for (unsigned char c : raw) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Column(sqlite3_stmt* s, int column) {
    const unsigned char* t = sqlite3_column_text(s, column);
    return t != nullptr
               ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, column)))
               : std::string();
}

void Say(const std::string& text) { std::fprintf(stderr, "Store service: %s\n", text.c_str()); }

// An optional text field of a catalogue product: absent is fine, another
// kind makes the product malformed.
bool OptionalText(json_object* product, const char* key, std::optional<std::string>* out) {
    json_object* v = nullptr;
    if (!json_object_object_get_ex(product, key, &v)) return true;
    if (!json_object_is_type(v, json_type_string)) return false;
    *out = json_object_get_string(v);
    return true;
}

// The products of "store_catalogue.json" in folder by id (the first of a
// repeated id stays); what is wrong with the file goes to standard error.
std::map<std::string, Product> ReadCatalogue(const std::string& folder) {
    std::map<std::string, Product> products;
    const std::string path = folder + "/store_catalogue.json";
    std::string text;
    if (!StoreService_ReadFile(path.c_str(), kCatalogueLimit, &text)) {
        Say(path + " cannot be read; purchases are off");
        return products;
    }
    json_tokener* tok = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
    const bool whole =
        json_tokener_get_error(tok) == json_tokener_success && json_tokener_get_parse_end(tok) == text.size();
    json_tokener_free(tok);
    json_object* list = nullptr;
    if (!whole || !json_object_is_type(root, json_type_object)) {
        Say(path + " is not one JSON object; purchases are off");
    } else if (json_object_object_get_ex(root, "products", &list) && !json_object_is_type(list, json_type_array)) {
        Say(path + " has \"products\" that is not an array; purchases are off");
    } else {
        const size_t n = list != nullptr ? json_object_array_length(list) : 0;
        bool malformed = false;
        for (size_t i = 0; i < n; ++i) {
            json_object* p = json_object_array_get_idx(list, i);
            json_object* id = nullptr;
            Product product;
            const bool ok =
                json_object_is_type(p, json_type_object) && json_object_object_get_ex(p, "productId", &id) &&
                json_object_is_type(id, json_type_string) && json_object_get_string_len(id) > 0 &&
                OptionalText(p, "title", &product.title) && OptionalText(p, "description", &product.description) &&
                OptionalText(p, "price", &product.price) && OptionalText(p, "type", &product.type);
            if (!ok) {
                malformed = true;
                continue;
            }
            product.id = json_object_get_string(id);
            products.emplace(product.id, product);
        }
        if (malformed) {
            Say(path +
                " has products that are not {\"productId\": text, and texts \"title\", \"description\", \"price\","
                " \"type\"}; they are left out");
        }
        if (products.empty()) Say(path + " lists no products; purchases are off");
    }
    json_object_put(root);
    return products;
}

class Purchases final : public IStorePurchases {
  public:
    bool Start(StorePurchaseReceiver receiver, void* context) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable()) return true;
        if (receiver == nullptr) return false;
        receiver_ = receiver;
        context_ = context;
        // Read here, on the caller's thread, as the statistics' start reads
        // them: the environment and the library's path are the caller's.
        folder_ = StoreService_LibraryFolder();
        std::string ignored;
        appId_ = StoreService_ReadAppId(folder_, &ignored);
        databaseWhy_.clear();
        databasePath_ = StoreService_DatabasePath(&databaseWhy_);
        queue_.clear();
        stopping_ = false;
        try {
            thread_ = std::thread(&Purchases::Run, this);
        } catch (const std::system_error&) {
            receiver_ = nullptr;
            return false;
        }
        return true;
    }

    void Activate() override { Queue({Request::kActivate, "", "", -1}); }
    void Purchase(const char* productId, const char* payload, int32_t purchaseIndex) override {
        Queue({Request::kPurchase, productId != nullptr ? productId : "", payload != nullptr ? payload : "",
               purchaseIndex});
    }
    void Consume(const char* productId) override {
        Queue({Request::kConsume, productId != nullptr ? productId : "", "", -1});
    }
    void RequestProduct(const char* productId) override {
        Queue({Request::kDetails, productId != nullptr ? productId : "", "", -1});
    }
    void Restore() override { Queue({Request::kRestore, "", "", -1}); }

    void Stop() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!thread_.joinable()) return;
            stopping_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        thread_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        receiver_ = nullptr;
        context_ = nullptr;
    }

  private:
    void Queue(Request r) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!thread_.joinable() || stopping_) return;
            queue_.push_back(std::move(r));
        }
        wake_.notify_one();
    }

    // ------------------------------------------------ the service's thread

    void Run() {
        for (;;) {
            Request r;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) break;
                r = std::move(queue_.front());
                queue_.pop_front();
            }
            Handle(r);
        }
        sqlite3_close(db_);
        db_ = nullptr;
        products_.clear();
    }

    void Reply(int32_t type, const std::string& json) { receiver_(context_, type, json.c_str()); }

    void Handle(const Request& r) {
        switch (r.kind) {
            case Request::kActivate: {
                products_ = ReadCatalogue(folder_);
                const bool there = !products_.empty() && OpenDatabase();
                Reply(kStorePurchaseReplyStatus, Json().Int("status", there ? 0 : -1).Done());
                break;
            }
            case Request::kDetails:
                Reply(kStorePurchaseReplyProduct, Details(r.product));
                break;
            case Request::kPurchase:
                Reply(kStorePurchaseReplyPurchase, Buy(r));
                break;
            case Request::kConsume:
                Reply(kStorePurchaseReplyConsume, UseUp(r.product));
                break;
            case Request::kRestore:
                for (const Row& row : Unconsumed()) Reply(kStorePurchaseReplyPurchase, RowJson(row, nullptr));
                Reply(kStorePurchaseReplyRestored, "{}");
                break;
        }
    }

    bool OpenDatabase() {
        if (db_ != nullptr) return true;
        std::string why = databaseWhy_;
        if (!databasePath_.empty()) {
            if (sqlite3_open_v2(databasePath_.c_str(), &db_,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                                nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(db_, kBusyWaitMs);
                char* message = nullptr;
                const std::string sql = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; ") + kSchema;
                if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
                why = message != nullptr ? message : sqlite3_errmsg(db_);
                sqlite3_free(message);
            } else {
                why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
            }
            why = "the database " + databasePath_ + " cannot be used (" + why + ")";
        }
        Say(why + "; purchases are off");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }

    std::string Details(const std::string& id) const {
        const auto it = products_.find(id);
        if (it == products_.end()) return "{}";
        const Product& p = it->second;
        Json j;
        j.Text("productId", p.id);
        if (p.title) j.Text("title", *p.title);
        if (p.description) j.Text("description", *p.description);
        if (p.price) j.Text("price", *p.price);
        if (p.type) j.Text("type", *p.type);
        return j.Done();
    }

    static std::string RowJson(const Row& row, const int32_t* purchaseIndex) {
        Json j;
        j.Text("orderId", row.orderId)
            .Text("productId", row.productId)
            .Text("purchaseToken", row.token)
            .Text("developerPayload", row.payload)
            .Int("purchaseTime", row.time)
            .Int("purchaseState", row.state)
            .Int("response", row.response)
            .Text("receipt", row.receipt);
        if (purchaseIndex != nullptr) j.Int("purchaseIndex", *purchaseIndex);
        return j.Done();
    }

    std::string Buy(const Request& r) {
        auto refused = [&r](int32_t response) {
            return Json().Text("productId", r.product).Int("response", response).Int("purchaseIndex", r.index).Done();
        };
        if (products_.count(r.product) == 0) return refused(kStorePurchaseResponseUnavailable);
        if (db_ == nullptr) return refused(kStorePurchaseResponseError);
        Row row;
        row.orderId = "order." + RandomHex(8);
        row.productId = r.product;
        row.token = RandomHex(16);
        row.payload = r.payload;
        row.time = static_cast<int64_t>(std::time(nullptr));
        row.receipt = Json()
                          .Text("orderId", row.orderId)
                          .Text("productId", row.productId)
                          .Text("purchaseToken", row.token)
                          .Int("purchaseTime", row.time)
                          .Done();
        StoreStatement s(db_,
                         "INSERT INTO purchases (app_id, order_id, product_id, token, payload, purchase_time, state,"
                         " response, receipt) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0, ?7)");
        s.Bind(1, appId_).Bind(2, row.orderId).Bind(3, row.productId).Bind(4, row.token).Bind(5, row.payload);
        s.Bind(6, row.time).Bind(7, row.receipt);
        if (s.Step() != SQLITE_DONE) {
            Say("a purchase of " + r.product + " is not recorded (" + s.Error() + ")");
            return refused(kStorePurchaseResponseError);
        }
        return RowJson(row, &r.index);
    }

    std::string UseUp(const std::string& product) {
        std::optional<std::string> token;
        if (db_ != nullptr) {
            StoreStatement s(db_,
                             "UPDATE purchases SET consumed = 1 WHERE id = (SELECT id FROM purchases WHERE app_id = ?1"
                             " AND product_id = ?2 AND consumed = 0 AND state = 0 AND typeof(token) = 'text'"
                             " ORDER BY id LIMIT 1) RETURNING token");
            s.Bind(1, appId_).Bind(2, product);
            const int rc = s.Step();
            if (rc == SQLITE_ROW) {
                token = Column(s.get(), 0);
                // The change is made when the statement runs to its end.
                if (s.Step() != SQLITE_DONE) token.reset();
            }
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) Say("a consume of " + product + " failed (" + s.Error() + ")");
        }
        Json j;
        j.Text("productId", product);
        if (token) j.Text("token", *token);
        return j.Bool("consumed", token.has_value()).Done();
    }

    // The application's unconsumed purchases in the order they were made;
    // rows not of the table's form are left out.
    std::vector<Row> Unconsumed() {
        std::vector<Row> rows;
        if (db_ == nullptr) return rows;
        StoreStatement s(db_,
                         "SELECT order_id, product_id, token, payload, purchase_time, state, response, receipt"
                         " FROM purchases WHERE app_id = ?1 AND consumed = 0 ORDER BY id");
        s.Bind(1, appId_);
        while (s.Step() == SQLITE_ROW) {
            sqlite3_stmt* q = s.get();
            bool ok = true;
            for (int c : {0, 1, 2, 3, 7}) ok = ok && sqlite3_column_type(q, c) == SQLITE_TEXT;
            for (int c : {4, 5, 6}) ok = ok && sqlite3_column_type(q, c) == SQLITE_INTEGER;
            if (!ok) continue;
            rows.push_back({Column(q, 0), Column(q, 1), Column(q, 2), Column(q, 3), Column(q, 7),
                            sqlite3_column_int64(q, 4), sqlite3_column_int64(q, 5), sqlite3_column_int64(q, 6)});
        }
        return rows;
    }

    // Guards the queue, the stop flag and the thread object.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
    bool stopping_ = false;
    std::thread thread_;

    // Set by Start while the thread is stopped, read by the thread.
    StorePurchaseReceiver receiver_ = nullptr;
    void* context_ = nullptr;
    std::string folder_;
    uint32_t appId_ = 0;
    std::string databasePath_, databaseWhy_;

    // The thread's own.
    std::map<std::string, Product> products_;
    sqlite3* db_ = nullptr;
};

// Made at the first use and freed when the library is unloaded or at exit,
// its thread stopped first (the engine stops it at its shutdown, so a
// thread is only found running here in a program that never did).
Purchases* g_purchases = nullptr;

Purchases& P() {
    if (g_purchases == nullptr) g_purchases = new Purchases;
    return *g_purchases;
}

__attribute__((destructor)) void FreePurchases() {
    if (g_purchases == nullptr) return;
    g_purchases->Stop();
    delete g_purchases;
    g_purchases = nullptr;
}

}  // namespace

IStorePurchases* StorePurchases_Interface() { return &P(); }

void StorePurchases_Forget() {
    if (g_purchases != nullptr) g_purchases->Stop();
}

STORE_EXPORT IStorePurchases* QuillStore_Purchases() { return StorePurchases_Interface(); }
