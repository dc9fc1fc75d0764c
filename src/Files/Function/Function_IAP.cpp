// The in-app purchase built-ins and the bridge's tables, request gate and
// reply handling. The registration order is binding: a built-in's callable
// id is its position in the function table.
#include "Files/Function/Function_IAP.h"

#include <cmath>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_File_Internal.h"
#include "Files/Function/Function_Math.h"
#include "Files/IAP/IAPProduct_Class.h"
#include "Files/IAP/IAP_Replies.h"
#include "Files/IAP/IAP_Store.h"
#include "Files/Object/Object_Async.h"
#include "Files/Object/Object_Event.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Platform/MemoryManager.h"

// Keeps the script-side state of in-app purchases: a product table, a purchase table, a store
// status and a queue of waiting requests. Built-ins turn their arguments into request maps, and
// IAP_SubmitRequest runs, defers or drops each one according to the status. Running a request
// changes the status and calls an IAPStore hook. Answers come back through IAP_ProcessEvents,
// which updates the tables through IAP_OnStoreReply before scripts see the reply in an event. A
// reply that leaves the store idle also starts the oldest deferred request, so the queue drains by
// one per such reply.
#define IAP_BUILTIN(name)                                                                                           \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

namespace {

// The sub-event of EVENT_OTHER that IAP_ProcessEvents performs for each reply.
constexpr int32_t kEventStoreReply = 66;

// Request and reply types.
constexpr int32_t kActivate = 0;
constexpr int32_t kPurchase = 1;
constexpr int32_t kConsume = 2;
constexpr int32_t kDetails = 3;
constexpr int32_t kRestore = 4;

// Reply types are numbered separately from request types: 2 is a consume request but a purchase
// reply, so the two sets must not be mixed.
constexpr int32_t kReplyStatus = 0;
constexpr int32_t kReplyProduct = 1;
constexpr int32_t kReplyPurchase = 2;
constexpr int32_t kReplyConsume = 3;
constexpr int32_t kReplyRestored = 4;

IAPServices g_services;
// -2 is the state before any activation, -1 no store, 0 activating, 1 idle, 2 busy with a
// purchase, consume or details request, and 3 restoring. The gate and the reply handling both
// branch on these numbers, and scripts read them through iap_status.
int32_t g_status = -2;
// Entries are appended and leave only through IAP_Reset, so a product's index stays valid until
// then.
std::vector<std::unique_ptr<IAPProduct>> g_products;
// A null slot is a purchase that was invalidated; the next new one takes it.
std::vector<std::unique_ptr<IAPPurchase>> g_purchases;
// Requests that arrived in status 0 or 2, oldest first. The queue owns the maps until StoreIdle
// takes them out.
std::deque<std::unique_ptr<CDS_Map>> g_deferred;

// Whatever the result held is released before the kind changes; a string left in it would
// otherwise lose its owner.
void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// Writes to the error console.
#define IAP_LOG(...) g_pOutputConsole->Output(__VA_ARGS__)

// A temporary string value for map look-ups, freed at the end of its scope. Copying is deleted so
// that the string has one owner and is freed once.
class Key {
  public:
    explicit Key(const char* text) { ZZCreateString(&v_, text); }
    ~Key() { v_.Free(); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    const RValue* get() const { return &v_; }

  private:
    RValue v_;
};

// The returned pointer points into the map's entry, so it must not be used after the map or that
// entry is gone. Null means the key is absent.
const RValue* MapValue(const CDS_Map* map, const char* key) {
    const Key k(key);
    const CDS_MapEntry* e = map->FindEntry(k.get());
    return e != nullptr ? &e->value : nullptr;
}

bool IsNumber(const RValue& v) {
    const uint32_t k = v.Kind();
    return k == KIND_REAL || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL;
}

// Call this only after IsNumber: the default branch reads val, which holds no number for strings
// and other kinds.
double NumberOf(const RValue& v) {
    switch (v.Kind()) {
        case KIND_INT32:
            return v.v32;
        case KIND_INT64:
            return static_cast<double>(v.v64);
        default:
            return v.val;
    }
}

// A number taken to the nearest integer; none for another kind, a NaN or a
// value outside 32 bits.
std::optional<int32_t> NearestInt(const RValue* v) {
    if (v == nullptr || !IsNumber(*v)) return std::nullopt;
    // nearbyint follows the current rounding mode; in the default one ties go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    const double d = std::nearbyint(NumberOf(*v));
    // Written as a negated range test because every comparison with a NaN is false, so a NaN is
    // refused here too. The cast below would be undefined for a value outside the range.
    if (!(d >= INT32_MIN && d <= INT32_MAX)) return std::nullopt;
    return static_cast<int32_t>(d);
}

// A number truncated toward zero, as table look-ups take it.
std::optional<int32_t> TruncatedInt(const RValue& v) {
    if (!IsNumber(v)) return std::nullopt;
    // 2.9 becomes 2 and -0.9 becomes 0, so a caller that tests for a negative index accepts -0.9
    // as index 0.
    const double d = std::trunc(NumberOf(v));
    if (!(d >= INT32_MIN && d <= INT32_MAX)) return std::nullopt;
    return static_cast<int32_t>(d);
}

// The value's text form (a string's own text).
std::string TextForm(const RValue& v) {
    if (v.Kind() == KIND_STRING) return v.GetString() != nullptr ? v.GetString() : "";
    char* text = String_FromValue(&v);
    std::string out = text != nullptr ? text : "";
    // The buffer made by String_FromValue belongs to this function, so it is copied into the
    // string first and then freed.
    MEM_FREE(text);
    return out;
}

// Null covers a missing key, a value that is not a string and a string without text. The pointer
// belongs to the map's value and is good only as long as that value is.
const char* MapText(const CDS_Map* map, const char* key) {
    const RValue* v = MapValue(map, key);
    return v != nullptr && v->Kind() == KIND_STRING && v->GetString() != nullptr ? v->GetString() : nullptr;
}

const char* OrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// ---------------------------------------------------------------- lookups

int32_t FindProductById(const char* id) {
    // The first match wins and the comparison is case-sensitive. Declaring does not check for an
    // id already in the table, so of two products with one id the earlier is found.
    for (size_t i = 0; i < g_products.size(); ++i) {
        if (g_products[i]->id && *g_products[i]->id == id) return static_cast<int32_t>(i);
    }
    return -1;
}

// A product argument: an index (a real inside the table) or an id, any other
// kind by its text form.
int32_t IAP_FindProduct(const RValue& v) {
    // Only a real is taken as an index. An int32 or int64 argument goes through its text form and
    // is looked up as an id.
    if (v.Kind() == KIND_REAL) {
        const std::optional<int32_t> i = TruncatedInt(v);
        return i && *i >= 0 && *i < static_cast<int32_t>(g_products.size()) ? *i : -1;
    }
    return FindProductById(TextForm(v).c_str());
}

int32_t FindPurchaseByOrder(const char* orderId) {
    if (orderId == nullptr) return -1;
    for (size_t i = 0; i < g_purchases.size(); ++i) {
        const IAPPurchase* p = g_purchases[i].get();
        if (p != nullptr && p->orderId && *p->orderId == orderId) return static_cast<int32_t>(i);
    }
    return -1;
}

// A purchase argument: a real's integer value (not checked against the
// table), or the purchase with that order id; other kinds give -1.
int32_t IAP_FindPurchase(const RValue& v) {
    // The index may lie outside the table or name an emptied slot, so callers must pass it through
    // HoldsPurchase before using it.
    if (v.Kind() == KIND_REAL) return TruncatedInt(v).value_or(-1);
    if (v.Kind() == KIND_STRING) return FindPurchaseByOrder(v.GetString());
    return -1;
}

// Finds the lowest slot holding a purchase of this product whose purchaseState is 0; purchases in
// another state are passed over.
int32_t IAP_FindPurchaseOfProduct(const std::string& productId) {
    for (size_t i = 0; i < g_purchases.size(); ++i) {
        const IAPPurchase* p = g_purchases[i].get();
        if (p != nullptr && p->productId && *p->productId == productId && p->purchaseState == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Fills the first null slot, or appends when there is none: with slots 0 and 2 held and 1 null it
// returns 1. Slots are emptied rather than erased so that the other purchases keep the indexes
// scripts hold. An old index can therefore come to name a newer purchase.
int32_t IAP_NewPurchase() {
    for (size_t i = 0; i < g_purchases.size(); ++i) {
        if (g_purchases[i] == nullptr) {
            g_purchases[i] = std::make_unique<IAPPurchase>();
            return static_cast<int32_t>(i);
        }
    }
    g_purchases.push_back(std::make_unique<IAPPurchase>());
    return static_cast<int32_t>(g_purchases.size() - 1);
}

// The test to make before dereferencing a slot by index: it rejects negative numbers, numbers past
// the end and invalidated slots.
bool HoldsPurchase(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(g_purchases.size()) && g_purchases[index] != nullptr;
}

// ---------------------------------------------------------------- requests

struct RequestField {
    const char* key;
    double number;
    const char* text;  // null: the number
};

std::unique_ptr<CDS_Map> IAP_CreateRequestMap(std::initializer_list<RequestField> fields) {
    auto map = std::make_unique<CDS_Map>();
    // A null text stores the number instead. A product without an id thus gets the number 0 under
    // "product", and MapText later reports no text for it.
    for (const RequestField& f : fields) map->AddEntry(f.key, f.number, f.text);
    return map;
}

// A missing or non-numeric type gives -1, which matches no request and ends in the default branch
// of IAP_ExecuteRequest.
int32_t RequestType(const CDS_Map* map) { return NearestInt(MapValue(map, "type")).value_or(-1); }

// Sets the status the request puts the store in, calls its hook, and frees
// the request.
void IAP_ExecuteRequest(std::unique_ptr<CDS_Map> map) {
    // Points into the request map, which this function owns until it returns, so the text stays
    // valid through the hook call.
    const char* product = MapText(map.get(), "product");
    switch (RequestType(map.get())) {
        case kActivate:
            // Each case sets the status before calling its hook, so a status change made during
            // the call would not be overwritten afterwards.
            g_status = 0;
            IAPStore_Activate();
            break;
        case kPurchase: {
            g_status = 2;
            const RValue* index = MapValue(map.get(), "purchaseIndex");
            IAPStore_Purchase(product != nullptr ? product : "",
                              MapText(map.get(), "payload") != nullptr ? MapText(map.get(), "payload") : "",
                              NearestInt(index).value_or(-1));
            break;
        }
        case kConsume:
            g_status = 2;
            IAPStore_Consume(product != nullptr ? product : "");
            break;
        case kDetails:
            g_status = 2;
            IAPStore_RequestProduct(product != nullptr ? product : "");
            break;
        case kRestore:
            g_status = 3;
            IAPStore_Restore();
            break;
        default:
            // An unknown type calls no hook, so no reply would follow; the store is put back to
            // idle instead of being left waiting.
            g_status = 1;
            break;
    }
}

// The gate: kind 0 is an activation, any other kind a request for the store.
// What is neither run nor deferred is freed.
void IAP_SubmitRequest(int32_t kind, std::unique_ptr<CDS_Map> map) {
    switch (g_status) {
        case -2:
        case -1:
            // Before a store is available only an activation gets through. This includes -1, so a
            // script can try again after a failed activation.
            if (kind == kActivate) {
                IAP_ExecuteRequest(std::move(map));
            } else {
                IAP_LOG("BILLING: Request ignored; Store is not available\n");
            }
            break;
        case 0:
        case 2:
            IAP_LOG("BILLING: Request deferred, store isn't available right now\n");
            // An activation is deferred here as well, not only store requests. The queue takes
            // ownership, and StoreIdle runs the request later.
            g_deferred.push_back(std::move(map));
            break;
        case 1:
            if (kind == kActivate) {
                IAP_LOG("BILLING: Activate request ignored; Store has already loaded\n");
            } else {
                IAP_ExecuteRequest(std::move(map));
            }
            break;
        // Status 3 ends here: while a restore is running, a request is neither queued nor logged,
        // and its map is freed on return.
        default:
            break;
    }
}

// ---------------------------------------------------------------- declaring products

IAPProduct& AppendProduct() {
    // The table holds pointers, so the returned reference stays valid when the vector grows.
    g_products.push_back(std::make_unique<IAPProduct>());
    return *g_products.back();
}

// Each list element is the index of a map describing one product. Elements that are no number, out
// of range or negative are skipped before anything is appended, so they leave no empty product
// behind.
void DeclareFromList(int32_t listIndex) {
    CDS_List* list = DsTable_Find(g_DsLists, listIndex);
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->Size(); ++i) {
        const RValue* v = list->GetValue(i);
        const std::optional<int32_t> map = v != nullptr ? TruncatedInt(*v) : std::nullopt;
        if (!map || *map < 0) continue;
        AppendProduct().ReadMap(*map);
    }
}

void DeclareFromJson(RValue* text) {
    RValue decoded;
    F_JsonDecode(decoded, nullptr, nullptr, 1, text);
    // The decoded value is a map index; it is read out before the value is freed.
    const std::optional<int32_t> index = TruncatedInt(decoded);
    decoded.Free();
    CDS_Map* map = index ? DsMap_Get(*index) : nullptr;
    if (map == nullptr) return;
    for (CDS_MapEntry* e = map->FindFirst(); e != nullptr; e = map->FindNext(&e->key)) {
        IAPProduct& product = AppendProduct();
        // The top-level key becomes the id before the nested map is read. An entry whose value is
        // not a number still declares a product, with the id alone.
        if (e->key.Kind() == KIND_STRING && e->key.GetString() != nullptr) product.id = e->key.GetString();
        const std::optional<int32_t> nested = TruncatedInt(e->value);
        if (nested && *nested >= 0) product.ReadMap(*nested);
    }
    // The top-level map was created by the decode above and no script knows its index, so it is
    // removed here. The dereference is sound because a map was found only through a present index.
    map->Clear();
    g_DsMaps.Destroy(*index);
}

// ---------------------------------------------------------------- replies

void IAP_OnProductReply(CDS_Map* map) {
    // Merges a product description into the table by id, appending a product when the id is new. A
    // reply without an id changes no product and reports index -1. The "product" and "index"
    // entries are added for the scripts that read the map in the event.
    IAPProduct reply;
    reply.ReadJson(IAP_ReplyJson(map));
    int32_t index = -1;
    if (reply.id) {
        index = FindProductById(reply.id->c_str());
        if (index < 0) {
            AppendProduct();
            index = static_cast<int32_t>(g_products.size() - 1);
        }
        g_products[index]->CopyFrom(reply);
        // Stops F_IAP_ProductDetails from asking the store about this product again.
        g_products[index]->verified = true;
    }
    map->AddEntry("product", 0.0, OrNull(reply.id));
    map->AddEntry("index", index, nullptr);
    IAP_ReleaseReplyJson(map);
}

void IAP_OnPurchaseReply(CDS_Map* map) {
    IAPPurchase reply;
    // The reply's own index is kept as the answer when the reply names no product; in that case
    // the purchase table is not touched.
    const int32_t replyIndex = reply.ReadJson(IAP_ReplyJson(map));
    int32_t index = replyIndex;
    if (reply.productId) {
        // The echoed index only while it names a purchase of that product.
        const bool echoed =
            HoldsPurchase(replyIndex) && g_purchases[replyIndex]->productId &&
            IAPText_SameIgnoringCase(g_purchases[replyIndex]->productId->c_str(), reply.productId->c_str());
        // If the reply says index 3 for one product but slot 3 holds another, the index is not
        // trusted. The search then goes by order id, then by a purchase of the product in state 0,
        // and last takes a new slot. By the copy below the index always names a held slot.
        if (!echoed) {
            index = FindPurchaseByOrder(OrNull(reply.orderId));
            if (index < 0) index = IAP_FindPurchaseOfProduct(*reply.productId);
            if (index < 0) index = IAP_NewPurchase();
        }
        g_purchases[index]->CopyFrom(reply);
    }
    map->AddEntry("index", index, nullptr);
    map->AddEntry("response", reply.response, nullptr);
    IAP_ReleaseReplyJson(map);
}

// Empties the slots whose product id and token both match exactly. Without a token nothing is
// emptied, since the product alone does not tell which of its purchases was consumed.
void IAP_InvalidatePurchases(const std::string& productId, const std::optional<std::string>& token) {
    if (!token) return;
    for (size_t i = 0; i < g_purchases.size(); ++i) {
        const IAPPurchase* p = g_purchases[i].get();
        if (p == nullptr || !p->productId || !p->token || *p->productId != productId || *p->token != *token) continue;
        IAP_LOG("BILLING(R): Invalidating purchase %d\n", static_cast<int32_t>(i));
        // Resetting leaves a null slot in place, so later purchases keep their indexes and
        // IAP_NewPurchase can reuse this one.
        g_purchases[i].reset();
    }
}

void IAP_OnConsumeReply(CDS_Map* map) {
    json_object* o = IAP_ReplyJson(map);
    const std::optional<std::string> productId = IAPJson_Text(o, "productId");
    const std::optional<std::string> token = IAPJson_Text(o, "token");
    const std::optional<std::string> consumedText = IAPJson_Text(o, "consumed");
    // The flag arrives as text: "true" in any letter case counts, and a missing or different text
    // means not consumed.
    const bool consumed = consumedText && IAPText_SameIgnoringCase(consumedText->c_str(), "true");
    if (productId && consumed) {
        IAP_LOG("BILLING(R): Product %s has been consumed\n", productId->c_str());
        IAP_InvalidatePurchases(*productId, token);
    }
    map->AddEntry("product", 0.0, OrNull(productId));
    map->AddEntry("consumed", consumed ? 1.0 : 0.0, nullptr);
    IAP_ReleaseReplyJson(map);
}

// The store is idle again: one deferred request starts.
void StoreIdle() {
    // The status must be 1 before the deferred request runs, because that request then sets its
    // own. With A and B waiting, this call starts A and leaves the status at 2 for a purchase; B
    // starts at the next call.
    g_status = 1;
    if (g_deferred.empty()) return;
    std::unique_ptr<CDS_Map> next = std::move(g_deferred.front());
    g_deferred.pop_front();
    IAP_LOG("BILLING: Executing deferred request=%d\n", RequestType(next.get()));
    IAP_ExecuteRequest(std::move(next));
}

// ---------------------------------------------------------------- built-ins

IAP_BUILTIN(F_IAP_Activate) {
    if (argc < 1) return;
    // A string is JSON text and any other kind is a list index. The products are declared before
    // the gate is asked, so they enter the table even when the activation itself is ignored.
    if (args[0].Kind() == KIND_STRING) {
        DeclareFromJson(&args[0]);
    } else {
        DeclareFromList(ZZGetInt32(args, 0));
    }
    IAP_SubmitRequest(kActivate, IAP_CreateRequestMap({{"type", kActivate, nullptr}}));
}

IAP_BUILTIN(F_IAP_Status) { SetReal(result, g_status); }

IAP_BUILTIN(F_IAP_Acquire) {
    // The failure answer, set first so that the early returns below leave it in place.
    SetReal(result, -1);
    if (argc < 2) return;
    const std::string payload = TextForm(args[1]);
    const int32_t product = IAP_FindProduct(args[0]);
    if (product < 0) {
        IAP_LOG("BILLING(R): Error, product %s does not exist\n", TextForm(args[0]).c_str());
        return;
    }
    // The slot is reserved before the request passes the gate. The script therefore gets an index
    // even when the request is deferred or dropped, and the reply finds the slot through
    // "purchaseIndex".
    const int32_t p = IAP_NewPurchase();
    g_purchases[p]->productId = g_products[product]->id;
    IAP_SubmitRequest(kPurchase, IAP_CreateRequestMap({{"type", kPurchase, nullptr},
                                                       {"product", 0, OrNull(g_products[product]->id)},
                                                       {"payload", 0, payload.c_str()},
                                                       {"purchaseIndex", static_cast<double>(p), nullptr}}));
    SetReal(result, p);
}

IAP_BUILTIN(F_IAP_Consume) {
    if (argc < 1) return;
    const int32_t product = IAP_FindProduct(args[0]);
    if (product < 0) {
        IAP_LOG("BILLING(R): Error, product %d does not exist\n", product);
        return;
    }
    IAP_SubmitRequest(
        kConsume, IAP_CreateRequestMap({{"type", kConsume, nullptr}, {"product", 0, OrNull(g_products[product]->id)}}));
}

IAP_BUILTIN(F_IAP_EnumerateProducts) {
    if (argc < 1) return;
    CDS_List* list = DsTable_Find(g_DsLists, ZZGetInt32(args, 0));
    if (list == nullptr) return;
    for (const std::unique_ptr<IAPProduct>& p : g_products) {
        RValue id;
        // A product without an id adds an empty string rather than being skipped, so the added
        // entries keep the order and positions of the product table.
        ZZCreateString(&id, p->id ? p->id->c_str() : "");
        list->Add(&id);
        id.Free();
    }
}

IAP_BUILTIN(F_IAP_RestoreAll) { IAP_SubmitRequest(kRestore, IAP_CreateRequestMap({{"type", kRestore, nullptr}})); }

IAP_BUILTIN(F_IAP_ProductDetails) {
    SetReal(result, 0);
    if (argc < 2) return;
    const int32_t product = IAP_FindProduct(args[0]);
    if (product < 0) return;
    const int32_t mapIndex = ZZGetInt32(args, 1);
    // An unverified product sends a details request through the gate on each call until a product
    // reply marks it verified. The script's map is filled at once with what is known now, and the
    // result is 1 without waiting for the store.
    if (!g_products[product]->verified) {
        IAP_SubmitRequest(kDetails, IAP_CreateRequestMap({{"type", kDetails, nullptr},
                                                          {"product", 0, OrNull(g_products[product]->id)}}));
    }
    g_products[product]->FillMap(mapIndex);
    SetReal(result, 1);
}

IAP_BUILTIN(F_IAP_PurchaseDetails) {
    SetReal(result, 0);
    if (argc < 2) return;
    const int32_t purchase = IAP_FindPurchase(args[0]);
    // The map index is rounded to nearest, while a real purchase argument is truncated.
    const double mapReal = std::nearbyint(ZZGetReal(args, 1));
    if (!HoldsPurchase(purchase)) return;
    // A NaN or a value outside 32 bits fails the range test and is passed on as -1.
    g_purchases[purchase]->FillMap(mapReal >= INT32_MIN && mapReal <= INT32_MAX ? static_cast<int32_t>(mapReal) : -1);
    SetReal(result, 1);
}

IAP_BUILTIN(F_IAP_Deprecated) {
    // The installed error service is preferred; without one the call reports a fatal error.
    if (g_services.showError != nullptr) {
        g_services.showError("IAP routine has been deprecated", true);
    } else {
        Error_ReportFatal("IAP routine has been deprecated");
    }
}

struct Entry {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};

// Two names may share one function, as the two status names do; each row still takes its own place
// in the registration order.
const Entry kBuiltins[] = {
    {"iap_activate", F_IAP_Activate, 1},
    {"iap_status", F_IAP_Status, 0},
    {"iap_store_status", F_IAP_Status, 0},
    {"iap_acquire", F_IAP_Acquire, 2},
    {"iap_consume", F_IAP_Consume, 1},
    {"iap_enumerate_products", F_IAP_EnumerateProducts, 1},
    {"iap_restore_all", F_IAP_RestoreAll, 0},
    {"iap_product_details", F_IAP_ProductDetails, 2},
    {"iap_purchase_details", F_IAP_PurchaseDetails, 2},
    {"iap_event_queue", F_IAP_Deprecated, 0},
    {"iap_is_downloaded", F_IAP_Deprecated, 1},
    {"iap_product_files", F_IAP_Deprecated, 2},
};

}  // namespace

// ---------------------------------------------------------------- entry points

void Function_IAP_Register() {
    IAP_Reset();
    for (const Entry& e : kBuiltins) Code_Function_Register(e.name, e.function, e.argCount, 0);
}

void Function_IAP_Quit() {
    // The store is shut down first, while the tables still exist, and only then is the state
    // cleared.
    IAPStore_Shutdown();
    IAP_Reset();
}

void IAP_SetServices(const IAPServices& services) { g_services = services; }

// Returns everything to the state before any activation and frees the waiting requests. The
// installed services are kept, so they need not be set again.
void IAP_Reset() {
    g_status = -2;
    g_products.clear();
    g_purchases.clear();
    g_deferred.clear();
    IAP_ResetReplies();
}

void IAP_OnStoreReply(CDS_Map* map) {
    if (map == nullptr) return;
    // Whatever the type, the reply's object goes with it.
    struct Release {
        CDS_Map* map;
        // Runs on each return below, including those for a missing or unknown type. The product,
        // purchase and consume handlers also release the object themselves, so
        // IAP_ReleaseReplyJson is called a second time for their maps.
        ~Release() { IAP_ReleaseReplyJson(map); }
    } release{map};
    const RValue* typeValue = MapValue(map, "type");
    if (typeValue == nullptr) return;
    switch (NearestInt(typeValue).value_or(INT32_MIN)) {
        case kReplyStatus: {
            // A status that is missing or no number is no store either.
            const std::optional<int32_t> status = NearestInt(MapValue(map, "status"));
            if (!status || *status != 0) {
                // With no store the status falls to -1 and StoreIdle is skipped, so deferred
                // requests stay queued until a later reply reaches it.
                g_status = -1;
                return;
            }
            break;
        }
        case kReplyProduct:
            IAP_OnProductReply(map);
            // A product reply during activation is only an intermediate one: the store becomes
            // idle when the status reply arrives.
            if (g_status == 0) return;
            break;
        case kReplyPurchase:
            IAP_OnPurchaseReply(map);
            // A restore can deliver several purchases, so in status 3 the store stays busy until
            // the restored reply. In status 2 the purchase reply is itself the end of the request.
            if (g_status == 0 || g_status == 3) return;
            break;
        case kReplyConsume:
            IAP_OnConsumeReply(map);
            break;
        case kReplyRestored:
            break;
        default:
            return;
    }
    StoreIdle();
}

void IAP_ProcessEvents() {
    for (const IAPReply& reply : IAP_TakeReplies()) {
        CDS_Map* map = IAP_BuildReplyMap(reply.type, reply.json);
        const int32_t index = DsMap_NewIndex();
        // The map is entered in the script table before the event, so that scripts can read it
        // through the index put in g_IapData.
        g_DsMaps.objects[index] = map;
        const AsyncIdentity identity = Async_MapIdentity(index);
        // Runs before the event so that scripts find the tables up to date and the added entries
        // in the map. A deferred request may already have started by then, so iap_status can read
        // 2 inside the event.
        IAP_OnStoreReply(map);
        g_IapData = index;
        const uint64_t stamp = Event_TakePassStamp();
        Event_ForEachListInstance(EVENT_OTHER, kEventStoreReply, stamp, [](CInstance* inst) {
            PerformEventForInstance(inst, inst, EVENT_OTHER, kEventStoreReply);
        });
        // A script may have destroyed the map and another taken its index.
        Async_DestroyMapIfSame(index, identity);
    }
}

int32_t IAP_Status() { return g_status; }
int32_t IAP_ProductCount() { return static_cast<int32_t>(g_products.size()); }
// Gives null for an index outside the table. The product stays owned by the table, and the pointer
// is good until IAP_Reset.
const IAPProduct* IAP_Product(int32_t index) {
    return index >= 0 && index < IAP_ProductCount() ? g_products[index].get() : nullptr;
}
int32_t IAP_PurchaseSlotCount() { return static_cast<int32_t>(g_purchases.size()); }
// Gives null for an invalidated slot as well as for an index outside the table, so a caller
// walking all slots must expect gaps.
const IAPPurchase* IAP_Purchase(int32_t index) { return HoldsPurchase(index) ? g_purchases[index].get() : nullptr; }
int32_t IAP_DeferredCount() { return static_cast<int32_t>(g_deferred.size()); }
