// The in-app purchase bridge: the iap_* built-ins, the product and purchase
// tables, the store status, the request gate with its deferred requests, and
// the handling of the store's replies, which it performs as the
// asynchronous "other" event 66 with iap_data naming the reply's ds_map.
//
// Store status: -2 never activated, -1 no store, 0 activation with the
// store, 1 store idle, 2 a purchase, consume or details request with the
// store, 3 a restore with the store. Requests run at 1, are held at 0 and 2
// and dropped at 3; an activation runs at -2 and -1.
//
// The platform store is Files/IAP/IAP_Store.h, its replies come through the
// queue of Files/IAP/IAP_Replies.h. Requests are CDS_Maps of the bridge's own,
// never entered in the ds_map table: the deferred ones wait in the bridge's
// own queue, so no script container ever holds an address.
//
// Thread: main thread only (the store's replies cross through the queue).
#pragma once

#include <cstdint>

class CDS_Map;
struct IAPProduct;
struct IAPPurchase;

// Registers the iap_* built-ins in their fixed order (Zuzu_Functions_Register
// runs it at its third step) and starts the bridge afresh: the tables and
// queues empty, the status -2, the reply mutex made.
void Function_IAP_Register();
// The end of a run (from Zuzu_Functions_Quit): the store stopped and its
// library closed, every table, queue and parsed object freed.
void Function_IAP_Quit();

// What start-up hands over: the error display of the deprecated routines
// (Error_Show; a fatal text ends the game). Null: the fatal report sink.
struct IAPServices {
    void (*showError)(const char* text, bool fatal) = nullptr;
};
void IAP_SetServices(const IAPServices& services);

// Once a frame, first in the asynchronous pass: every reply queued since
// the last pass, in order, each as its map under a new ds_map index, handled
// (IAP_OnStoreReply), performed as event 66 with iap_data set to that index
// and destroyed afterwards (unless the script destroyed it first).
void IAP_ProcessEvents();
// One reply map: the tables and the status updated, keys added for the
// event ("product", "index", "response", "consumed" by type), and the next
// deferred request started when the store became idle. The map's parsed
// object is released whatever its type.
void IAP_OnStoreReply(CDS_Map* map);

// The bridge's state, for tests and fuzzing.
int32_t IAP_Status();
int32_t IAP_ProductCount();
const IAPProduct* IAP_Product(int32_t index);
// Slots, empty ones included; an empty slot gives null.
int32_t IAP_PurchaseSlotCount();
const IAPPurchase* IAP_Purchase(int32_t index);
int32_t IAP_DeferredCount();
// The start of a run without registering: status -2, everything emptied.
void IAP_Reset();
