/*
 * Moves product and purchase records between script ds_maps, parsed store JSON and the C++
 * structs. Map reads go through a temporary runtime string key and yield optional texts, while
 * JSON reads go through one case-insensitive key search that the typed readers share. Reading a
 * product from a map merges into what it already holds, whereas reading it from JSON replaces all
 * five texts, so the order of the two matters. Filling a map clears it first, then writes numbers
 * and texts through the same AddEntry call.
 */
#include "Files/IAP/IAPProduct_Class.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>

#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"

namespace {

// A string key for the map look-ups; released with the object.
class Key {
  public:
    // The map is searched by RValue, so the C text is wrapped in a runtime string. Copying is
    // disabled because two objects would free the same string.
    explicit Key(const char* text) { ZZCreateString(&v_, text); }
    ~Key() { v_.Free(); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    const RValue* get() const { return &v_; }

  private:
    RValue v_;
};

const RValue* MapValue(const CDS_Map* map, const char* key) {
    const Key k(key);
    const CDS_MapEntry* e = map->FindEntry(k.get());
    // Points into the map's own entry, so it must be used before the map is changed. The key is
    // released on return and isn't needed any longer.
    return e != nullptr ? &e->value : nullptr;
}

// The text of a string value; absent for other kinds.
std::optional<std::string> MapString(const CDS_Map* map, const char* key) {
    const RValue* v = MapValue(map, key);
    if (v == nullptr || v->Kind() != KIND_STRING || v->GetString() == nullptr) return std::nullopt;
    return std::string(v->GetString());
}

bool IsNumber(const RValue& v) {
    const uint32_t k = v.Kind();
    return k == KIND_REAL || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL;
}

// Meant for values that passed IsNumber: reals and booleans both take the default branch and are
// read from val.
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

void AddText(CDS_Map* map, const char* key, const std::optional<std::string>& text) {
    // An absent text is written as "", not as null, because a null third argument is how the
    // callers here add a number.
    map->AddEntry(key, 0.0, text ? text->c_str() : "");
}

}  // namespace

// ---------------------------------------------------------------- JSON fields

bool IAPText_SameIgnoringCase(const char* a, const char* b) {
    // Only A to Z are shifted, by 32, so 'A' (65) becomes 97. Bytes above 127 must match exactly.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
    }
    // The loop ends when either text does, so this is true only if both ended together: "ab"
    // against "abc" compares the terminator with 'c'.
    return *a == *b;
}

bool IAPJson_Find(json_object* object, const char* key, json_object** value) {
    // Also turns away a null object, which json-c treats as type null.
    if (!json_object_is_type(object, json_type_object)) return false;
    json_object_object_foreach(object, name, v) {
        if (IAPText_SameIgnoringCase(name, key)) {
            *value = v;
            return true;
        }
    }
    return false;
}

std::optional<std::string> IAPJson_String(json_object* object, const char* key) {
    json_object* v = nullptr;
    if (!IAPJson_Find(object, key, &v) || !json_object_is_type(v, json_type_string)) return std::nullopt;
    return std::string(json_object_get_string(v));
}

std::optional<std::string> IAPJson_Text(json_object* object, const char* key) {
    json_object* v = nullptr;
    if (!IAPJson_Find(object, key, &v) || v == nullptr) return std::nullopt;
    // Unlike IAPJson_String this accepts other kinds: the number 5 gives "5" and true gives
    // "true", so an order id sent as a number is kept.
    const char* text = json_object_get_string(v);
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

std::optional<int32_t> IAPJson_Int(json_object* object, const char* key) {
    json_object* v = nullptr;
    if (!IAPJson_Find(object, key, &v)) return std::nullopt;
    // The kind is tested first because json-c would also convert strings and booleans, which count
    // as absent here. An integer of 3000000000 comes back as 2147483647.
    if (json_object_is_type(v, json_type_int)) return json_object_get_int(v);
    // json-c clamps a real to the 32-bit range; a NaN has no integer.
    if (json_object_is_type(v, json_type_double) && !std::isnan(json_object_get_double(v)))
        return json_object_get_int(v);
    return std::nullopt;
}

// ---------------------------------------------------------------- products

void IAPProduct::ReadMap(int32_t mapIndex) {
    const CDS_Map* map = DsTable_Find(g_DsMaps, mapIndex);
    if (map == nullptr) return;
    // Each field is assigned only when the map has a string for it, so earlier values survive a
    // partial map.
    if (auto t = MapString(map, "id")) id = t;
    if (auto t = MapString(map, "title")) title = t;
    if (auto t = MapString(map, "description")) description = t;
    if (auto t = MapString(map, "price")) {
        price = t;
    } else if (const RValue* v = MapValue(map, "price"); v != nullptr && IsNumber(*v)) {
        // Large enough for any double: the biggest has 309 digits before the point, and the sign,
        // point, two decimals and terminator bring it to 314. A price of 1.5 becomes "1.50".
        char text[400];
        std::snprintf(text, sizeof text, "%.2f", NumberOf(*v));
        price = text;
    }
    if (auto t = MapString(map, "type")) {
        type = t;
    } else if (auto item = MapString(map, "itemType")) {
        type = item;
    }
}

void IAPProduct::ReadJson(json_object* object) {
    if (object == nullptr) return;
    // Assigned without a test, so a field missing from the reply clears the text held before,
    // unlike in ReadMap.
    id = IAPJson_String(object, "productId");
    title = IAPJson_String(object, "title");
    price = IAPJson_String(object, "price");
    description = IAPJson_String(object, "description");
    type = IAPJson_String(object, "type");
}

void IAPProduct::CopyFrom(const IAPProduct& other) {
    // Copied one by one because assigning the whole struct would overwrite verified too.
    id = other.id;
    title = other.title;
    description = other.description;
    price = other.price;
    type = other.type;
}

void IAPProduct::FillMap(int32_t mapIndex) const {
    CDS_Map* map = DsTable_Find(g_DsMaps, mapIndex);
    if (map == nullptr) return;
    // Cleared only after the lookup succeeded; absent optional fields therefore leave no key from
    // an earlier fill.
    map->Clear();
    AddText(map, "id", id);
    if (title) AddText(map, "title", title);
    if (description) AddText(map, "description", description);
    if (price) AddText(map, "price", price);
    if (type) AddText(map, "type", type);
    map->AddEntry("verified", verified ? 1.0 : 0.0, nullptr);
}

// Leaves verified as it is; the record can be filled again afterwards.
void IAPProduct::Free() {
    id.reset();
    title.reset();
    description.reset();
    price.reset();
    type.reset();
}

// ---------------------------------------------------------------- purchases

int32_t IAPPurchase::ReadJson(json_object* object) {
    if (object == nullptr) return -1;
    orderId = IAPJson_Text(object, "orderId");
    productId = IAPJson_Text(object, "productId");
    token = IAPJson_Text(object, "purchaseToken");
    payload = IAPJson_Text(object, "developerPayload");
    receipt = IAPJson_Text(object, "receipt");
    // The numbers keep their old value when the reply lacks them, so a new purchase stays at state
    // -2, while the texts above are replaced even by absent ones.
    if (auto v = IAPJson_Int(object, "purchaseState")) purchaseState = *v;
    if (auto v = IAPJson_Int(object, "purchaseTime")) purchaseTime = *v;
    if (auto v = IAPJson_Int(object, "response")) response = *v;
    // -1 stands for a missing index as well as for a null object, so the caller can't tell the two
    // apart.
    return IAPJson_Int(object, "purchaseIndex").value_or(-1);
}

// Plain assignment is enough, as no field has to keep its own value here, unlike in IAPProduct.
void IAPPurchase::CopyFrom(const IAPPurchase& other) { *this = other; }

void IAPPurchase::FillMap(int32_t mapIndex) const {
    CDS_Map* map = DsTable_Find(g_DsMaps, mapIndex);
    if (map == nullptr) return;
    map->Clear();
    AddText(map, "product", productId);
    AddText(map, "order", orderId);
    AddText(map, "receipt", receipt);
    AddText(map, "payload", payload);
    AddText(map, "token", token);
    map->AddEntry("status", purchaseState, nullptr);
    map->AddEntry("time", purchaseTime, nullptr);
    map->AddEntry("response", response, nullptr);
}

// Resets the texts only; response, purchaseTime and purchaseState keep their last values.
void IAPPurchase::Free() {
    orderId.reset();
    productId.reset();
    receipt.reset();
    token.reset();
    payload.reset();
}
