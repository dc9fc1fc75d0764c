/*
 * Binds the purchase interface of the store library on demand and forwards requests to it.
 * Activation opens the library, finds the entry point and starts the service with a callback that
 * puts its answers on the reply queue. The library handle and the interface pointer are set and
 * cleared together, so a non-null interface means that the service has started and the library is
 * open.
 */
#include "Files/IAP/IAP_Store.h"

#include <string>

#include "Files/Base/Console.h"
#include "Files/IAP/IAP_Replies.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Platform/DynamicLibrary.h"
#include "Platform/MemoryManager.h"
#include "Platform/Store/Store.h"
#include "Platform/Store/StoreApi.h"

namespace {

// A longer path is treated as one that cannot be opened, as the store
// layer's start-up treats it.
constexpr size_t kPathLimit = 1024;

IAPStoreServices g_services;
void* g_library = nullptr;
IStorePurchases* g_purchases = nullptr;

// Called on the service's thread.
void Receive(void*, int32_t type, const char* json) { IAP_PostReply(type, json); }

// Copies the folder into a string so that the allocated block can be freed here. The result is
// empty when no path is available, and Bind then refuses to open anything.
std::string ProgramFolder() {
    const char* module = g_services.modulePath != nullptr ? g_services.modulePath() : nullptr;
    char* folder = File_GetDirectoryName(module != nullptr ? module : "");
    std::string out = folder != nullptr ? folder : "";
    MEM_FREE(folder);
    return out;
}

// The interface comes from the library, so its pointer must not outlive the handle. A running
// service has to be stopped before this is called.
void Unbind() {
    if (g_library != nullptr) Store_CloseLibrary(g_library);
    g_library = nullptr;
    g_purchases = nullptr;
}

// Opens the library and starts its purchase interface; false, with the
// reason on the debug console, when there is none to use.
bool Bind() {
    const std::string folder = ProgramFolder();
    const std::string path = folder + "/steam_api.so";
    // Preset so that the message below has an error code even when the path is refused and no open
    // is tried.
    int code = DYNAMIC_LIBRARY_MISSING;
    // Only an absolute path is tried, and folder plus file name must stay under 1024 characters.
    g_library = folder.empty() || folder[0] != '/' || path.size() >= kPathLimit
                    ? nullptr
                    : Store_OpenLibrary(path.c_str(), &code);
    if (g_library == nullptr) {
        g_pDebugConsole->Output("BILLING: no store library at %s (error %d)\n", path.c_str(), code);
        return false;
    }
    auto entry = reinterpret_cast<StorePurchasesFn>(Store_FindEntryPoint(g_library, kStorePurchasesEntryPoint));
    g_purchases = entry != nullptr ? entry() : nullptr;
    if (g_purchases == nullptr || !g_purchases->Start(Receive, nullptr)) {
        g_pDebugConsole->Output("BILLING: the store library %s offers no purchases\n", path.c_str());
        // The library did open, so it is closed again here; both pointers return to null and a
        // later activation starts afresh.
        Unbind();
        return false;
    }
    return true;
}

}  // namespace

void IAPStore_SetServices(const IAPStoreServices& services) { g_services = services; }

void IAPStore_Activate() {
    // Bind runs only while nothing is bound, so repeated activations reuse the running service.
    if (g_purchases == nullptr && !Bind()) {
        IAP_PostStoreReply(-1);
        return;
    }
    g_purchases->Activate();
}

void IAPStore_Purchase(const char* productId, const char* payload, int32_t purchaseIndex) {
    if (g_purchases != nullptr) g_purchases->Purchase(productId, payload, purchaseIndex);
}

void IAPStore_Consume(const char* productId) {
    if (g_purchases != nullptr) g_purchases->Consume(productId);
}

void IAPStore_RequestProduct(const char* productId) {
    if (g_purchases != nullptr) g_purchases->RequestProduct(productId);
}

void IAPStore_Restore() {
    if (g_purchases != nullptr) g_purchases->Restore();
}

void IAPStore_Shutdown() {
    // Stop comes first because the service's thread runs code in the library that Unbind closes.
    if (g_purchases != nullptr) g_purchases->Stop();
    Unbind();
}

bool IAPStore_IsBound() { return g_purchases != nullptr; }
