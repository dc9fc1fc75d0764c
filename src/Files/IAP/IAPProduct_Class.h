// The in-app purchase bridge's records: a declared product and a purchase,
// read from the script's ds_maps and from the store's parsed JSON replies,
// and written into the ds_maps of iap_product_details and
// iap_purchase_details. The tables that own them are the bridge's
// (Files/Function/Function_IAP.h).
//
// Texts are owned copies, absent until set (a C string: a text cut at its
// first zero byte, as every script text is). JSON fields are found by their
// key compared without regard to ASCII case, the first such key of the
// object deciding; a field of the wrong kind counts as absent.
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct json_object;

// A product the script declared, completed by the store's details.
struct IAPProduct {
    std::optional<std::string> id, title, description, price, type;
    // The store answered a details request for this product.
    bool verified = false;

    // From the ds_map at mapIndex: "id", "title" and "description" when they
    // hold strings; "price" as a string, or a number formatted "%.2f"; "type"
    // when a string, else "itemType" when a string. Fields the map lacks stay
    // as they are. A bad index is reported ("Data structure with index does
    // not exist.") and reads nothing.
    void ReadMap(int32_t mapIndex);
    // From a details reply (null reads nothing): "productId" (the id),
    // "title", "price", "description", "type", taken only as strings.
    void ReadJson(json_object* object);
    // The five texts of other, absent ones included; verified stays.
    void CopyFrom(const IAPProduct& other);
    // Clears the ds_map at mapIndex, then adds "id" ("" when absent),
    // "title", "description", "price" and "type" when present, and
    // "verified" 1 or 0. A bad index is reported and fills nothing.
    void FillMap(int32_t mapIndex) const;
    // Releases the texts.
    void Free();
};

// A purchase: made by iap_acquire with its product id, completed by the
// store's purchase replies.
struct IAPPurchase {
    std::optional<std::string> orderId, productId, receipt, token, payload;
    int32_t response = 0;
    int32_t purchaseTime = 0;
    int32_t purchaseState = -2;

    // From a purchase reply (null reads nothing): "orderId", "productId",
    // "purchaseToken" (token), "developerPayload" (payload) and "receipt" by
    // the JSON value's text form; "purchaseState", "purchaseTime" and
    // "response" as numbers (json-c's conversion: clamped to 32 bits, a real
    // truncated). Returns "purchaseIndex" read the same way, -1 when absent.
    int32_t ReadJson(json_object* object);
    // All eight fields of other.
    void CopyFrom(const IAPPurchase& other);
    // Clears the ds_map at mapIndex, then adds "product", "order", "receipt",
    // "payload", "token" (each "" when absent), "status" (purchaseState),
    // "time" and "response". A bad index is reported and fills nothing.
    void FillMap(int32_t mapIndex) const;
    void Free();
};

// Texts equal ignoring ASCII case (whatever the C library's locale).
bool IAPText_SameIgnoringCase(const char* a, const char* b);

// The field readers of the JSON replies; a JSON null counts as absent.
// IAPJson_Find: the value of the first key equal to key ignoring ASCII case
// (null for a JSON null); false when there is none.
bool IAPJson_Find(json_object* object, const char* key, json_object** value);
// A string field only.
std::optional<std::string> IAPJson_String(json_object* object, const char* key);
// Any field but null, by its text form (a string's own text, other values
// their JSON text).
std::optional<std::string> IAPJson_Text(json_object* object, const char* key);
// A number field (integer or real, a NaN counting as absent) through
// json-c's 32-bit conversion.
std::optional<int32_t> IAPJson_Int(json_object* object, const char* key);
