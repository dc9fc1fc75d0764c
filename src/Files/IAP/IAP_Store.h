// The platform store of the in-app purchase bridge: the five hooks the
// bridge calls, over our local store service's purchase interface
// (Platform/Store/StoreApi.h, IStorePurchases).
//
// The service is the store client's library, "steam_api.so" in the program's
// folder, opened by that full path only through the store layer
// (Platform/Store/Store.h), as the store layer opens it, and asked for its
// purchase entry point. The first activation opens it; an activation that
// finds no library, no entry point or a service that does not start posts the
// status reply -1 at once (the store is not available) and the next
// activation tries again. Once bound, every hook hands its request to the
// service, whose answers arrive from its own thread through IAP_PostReply
// (Files/IAP/IAP_Replies.h); without it the other four hooks do nothing.
//
// Thread: main thread.
#pragma once

#include <cstdint>

// What start-up hands over: the program file's own path, whose folder holds
// the library. Null reads as "", which finds no library.
struct IAPStoreServices {
    const char* (*modulePath)() = nullptr;
};
void IAPStore_SetServices(const IAPStoreServices& services);

void IAPStore_Activate();
void IAPStore_Purchase(const char* productId, const char* payload, int32_t purchaseIndex);
void IAPStore_Consume(const char* productId);
void IAPStore_RequestProduct(const char* productId);
void IAPStore_Restore();

// Stops the service (no reply is posted after it returns) and closes the
// library; the next activation opens it again.
void IAPStore_Shutdown();
// Whether the service is bound now.
bool IAPStore_IsBound();
