/*
 * Carries store replies from the threads that post them to the main thread, then turns them into
 * ds maps. Posting appends a text record to a locked queue, and taking empties that queue in one
 * step, so parsing happens outside the lock. A parsed object stays in a table owned here while the
 * map carries just its number, which is looked up again to read or release it. The first reset
 * creates the lock, so posts made before it are dropped.
 */
#include "Files/IAP/IAP_Replies.h"

#include <json-c/json.h>

#include <climits>
#include <cmath>
#include <deque>
#include <map>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Value.h"
#include "Files/IAP/IAPProduct_Class.h"
#include "Files/Support/Support_DS_Map.h"

int32_t g_IapData = -1;

namespace {

// Made by the first reset and kept for the process: a store thread may post
// until the bridge stops it.
CMutex* g_mutex = nullptr;
// Guarded by g_mutex.
std::deque<IAPReply> g_queue;

// Main thread.
std::map<int64_t, json_object*> g_objects;
int64_t g_nextHandle = 1;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The one JSON value of text (white space may follow it), or null.
json_object* Parse(const std::string& text) {
    if (text.size() > INT32_MAX) return nullptr;
    json_tokener* tok = json_tokener_new();
    if (tok == nullptr) return nullptr;
    json_object* o = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
    // A parse that stopped early leaves end at 0, so only a completed value can pass the length
    // test below.
    size_t end = json_tokener_get_error(tok) == json_tokener_success ? json_tokener_get_parse_end(tok) : 0;
    json_tokener_free(tok);
    if (o == nullptr) return nullptr;
    while (end < text.size() && IsBlank(text[end])) ++end;
    // Text after the value rejects the whole reply: {"a":1} x stops at the x, and the parsed
    // object is released here.
    if (end != text.size()) {
        json_object_put(o);
        return nullptr;
    }
    return o;
}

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

// The handle of the map's "json" entry, or 0.
int64_t HandleOf(const CDS_Map* map) {
    const Key key("json");
    const CDS_MapEntry* e = map != nullptr ? map->FindEntry(key.get()) : nullptr;
    if (e == nullptr || e->value.Kind() != KIND_REAL || !std::isfinite(e->value.val)) return 0;
    // The entry is a script-visible real, so it must be a whole number from 1 to below 2^53, where
    // doubles are still exact: 3.0 gives 3, while 2.5 gives 0, which is never a key.
    const double v = e->value.val;
    return v >= 1 && v < 9007199254740992.0 && v == std::floor(v) ? static_cast<int64_t>(v) : 0;
}

}  // namespace

void IAP_ResetReplies() {
    if (g_mutex == nullptr) g_mutex = new CMutex("comsiapevents");
    g_mutex->Lock();
    g_queue.clear();
    g_mutex->Unlock();
    for (auto& [handle, object] : g_objects) json_object_put(object);
    g_objects.clear();
    g_nextHandle = 1;
    g_IapData = -1;
}

void IAP_PostReply(int32_t type, const char* json) {
    if (g_mutex == nullptr) return;
    // The record is built before locking, which keeps the text copy out of the locked section.
    // Null text becomes empty and later yields a map holding just the type.
    IAPReply r{type, json != nullptr ? json : ""};
    g_mutex->Lock();
    g_queue.push_back(std::move(r));
    g_mutex->Unlock();
}

void IAP_PostStoreReply(int32_t status) { IAP_PostReply(0, ("{\"status\":" + std::to_string(status) + "}").c_str()); }

std::vector<IAPReply> IAP_TakeReplies() {
    std::vector<IAPReply> out;
    if (g_mutex == nullptr) return out;
    g_mutex->Lock();
    out.assign(std::make_move_iterator(g_queue.begin()), std::make_move_iterator(g_queue.end()));
    // Moving the records out leaves emptied elements behind, so the queue still has to be cleared
    // under the same lock.
    g_queue.clear();
    g_mutex->Unlock();
    return out;
}

size_t IAP_PendingReplies() {
    if (g_mutex == nullptr) return 0;
    g_mutex->Lock();
    const size_t n = g_queue.size();
    g_mutex->Unlock();
    return n;
}

CDS_Map* IAP_BuildReplyMap(int32_t type, const std::string& json) {
    auto* map = new CDS_Map();
    map->AddEntry("type", type, nullptr);
    json_object* o = json.empty() ? nullptr : Parse(json);
    if (!json_object_is_type(o, json_type_object)) {
        json_object_put(o);
        return map;
    }
    // A status is copied into the map as a number, so its object can be released at once and takes
    // no handle.
    if (type == 0) {
        if (const std::optional<int32_t> status = IAPJson_Int(o, "status")) map->AddEntry("status", *status, nullptr);
        json_object_put(o);
        return map;
    }
    const int64_t handle = g_nextHandle++;
    // The table now owns the reference, until IAP_ReleaseReplyJson or a reset drops it.
    g_objects[handle] = o;
    map->AddEntry("json", static_cast<double>(handle), nullptr);
    return map;
}

json_object* IAP_ReplyJson(const CDS_Map* map) {
    // The pointer returned is borrowed from the table and must not be released by the caller.
    const auto it = g_objects.find(HandleOf(map));
    return it != g_objects.end() ? it->second : nullptr;
}

void IAP_ReleaseReplyJson(CDS_Map* map) {
    if (map == nullptr) return;
    const auto it = g_objects.find(HandleOf(map));
    if (it != g_objects.end()) {
        json_object_put(it->second);
        g_objects.erase(it);
    }
    const Key key("json");
    map->Delete(key.get());
}

size_t IAP_HeldJsonCount() { return g_objects.size(); }
