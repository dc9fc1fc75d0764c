// The in-app purchase bridge's reply queue and the parsed JSON objects its
// reply maps name, and iap_data.
//
// The store answers from any thread: IAP_PostReply and IAP_PostStoreReply
// append a record (a reply type and a JSON object text) under the mutex
// "comsiapevents", and IAP_TakeReplies, on the main thread, takes them all
// out in order under the same lock. Nothing else touches the queue; the
// maps and the ds tables are made from the records on the main thread only.
//
// A reply map names its parsed JSON object by a handle into the table here
// (a number, never an address): handles start at 1 and are not reused
// within a run, so a stale one finds nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct json_object;
class CDS_Map;

// The ds_map index of the store event being performed, -1 before the first
// (the built-in variable iap_data). Main thread.
extern int32_t g_IapData;

struct IAPReply {
    int32_t type;
    std::string json;
};

// Makes the mutex (once per process) and empties the queue and the object
// table; main thread, while no store thread runs.
void IAP_ResetReplies();
// Any thread. Nothing before the first reset.
void IAP_PostReply(int32_t type, const char* json);
// A status reply (type 0) with that status; any thread.
void IAP_PostStoreReply(int32_t status);
// Every queued record, in the order posted; the queue is left empty.
std::vector<IAPReply> IAP_TakeReplies();
// The records queued and not yet taken; any thread.
size_t IAP_PendingReplies();

// The reply map of a record, not entered in the ds_map table: {"type"};
// for type 0 with "status" from the object's "status" (a number; absent
// when the text has none), otherwise with "json" naming the parsed object
// when the text is one JSON object (trailing white space allowed).
CDS_Map* IAP_BuildReplyMap(int32_t type, const std::string& json);
// The object a map's "json" entry names; null when it names none.
json_object* IAP_ReplyJson(const CDS_Map* map);
// Removes the map's "json" entry and releases the object it names.
void IAP_ReleaseReplyJson(CDS_Map* map);
// Objects held now (for tests and fuzzing: 0 once every reply is handled).
size_t IAP_HeldJsonCount();
