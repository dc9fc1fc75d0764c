/*
 * Wraps the Steam workshop interface in plain functions for the game and reports back through
 * event maps. A direct call fetches the interface afresh, forwards its arguments and turns the
 * answer into a number, a map or a list. An asynchronous one goes through Async, which hands out
 * an id and parks a handler in g_holders; when the call result arrives, the handler builds a map
 * carrying that id and posts it. Subscription and install notices come in unasked through
 * CUGCCallbacks, so their maps have no id. Folders of installed items reach the write whitelist at
 * start-up, on an install notice and on an install query.
 */
#include "Files/Steam/steam_ugc.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Object/Object_Async.h"
#include "Files/Steam/steam_holders.h"
#include "Files/Steam/steam_main.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Platform/MemoryManager.h"

namespace {

// The event number under which each map built in this module is posted; the game tells the maps
// apart by their "event_type" text.
constexpr int32_t kSteamEvent = 69;
// NewMap's result for a map without "result".
constexpr double kNoResult = std::numeric_limits<double>::quiet_NaN();
constexpr int kPathBytes = 1024;
// Folder buffer of the install query; the whitelisting path uses the larger kPathBytes for the
// same service call.
constexpr int kInstallFolderBytes = 512;
// Subscribed items looked at by the start-up.
constexpr uint32_t kMaxSubscribedAtStart = 4096;

// Holds the handlers of asynchronous calls still waiting for their result; Steam_UGC_Release
// empties it.
SteamHolders g_holders;

// Read anew on each use, not cached, so callers test it for null every time, except inside the
// call lambdas that Async has already guarded.
ISteamUGC* Ugc() { return Steam_Interfaces().ugc; }

// Answers 0 without the utils interface; notices are compared with this value and the short query
// forms use it as the consumer app.
uint32_t AppId() {
    ISteamUtils* utils = Steam_Interfaces().utils;
    return utils != nullptr ? utils->GetAppID() : 0;
}

// The cast keeps the low 32 bits of the 64-bit Steam id, which hold the account number; 0 without
// a user interface.
uint32_t AccountId() {
    ISteamUser* user = Steam_Interfaces().user;
    return user != nullptr ? static_cast<uint32_t>(user->GetSteamID()) : 0;
}

// A text field read within its size, terminated.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    // strnlen stops at the field's end, so a field filled to its last byte without a terminator
    // still gives a bounded string of N characters.
    return std::string(field, strnlen(field, N));
}

// Turns one bit of a state mask into a script truth value: bits 6 with bit 4 gives 1.0, bits 6
// with bit 1 gives 0.0.
double Flag(uint32_t bits, uint32_t bit) { return (bits & bit) != 0 ? 1.0 : 0.0; }

// "result": 0 for an I/O failure, else the code.
double ResultOf(int32_t code, bool ioFailure) { return ioFailure ? 0.0 : static_cast<double>(code); }

// Starts every event map of this module. A negative id leaves out "id", which marks a notice that
// answers no call; kNoResult leaves out "result". The caller adds its own keys and posts the map.
int32_t NewMap(int32_t id, const char* eventType, double result) {
    const int32_t map = DsMap_Create();
    if (id >= 0) DsMap_AddReal(map, "id", id);
    DsMap_AddString(map, "event_type", eventType);
    // Only NaN differs from itself, so this skips kNoResult alone. A result of 0 is still written,
    // because it is how an I/O failure is reported. A build option that assumes there are no NaNs
    // would break the test.
    if (result == result) DsMap_AddReal(map, "result", result);
    return map;
}

// Starts the asynchronous call made by call (given the id), waiting for P
// with handler: the id, or -1 when the call was refused.
template <class P, class Call, class Handler>
int32_t Async(Call call, Handler handler) {
    // This test is what lets the call lambdas use Ugc() without checking it themselves.
    if (Ugc() == nullptr) return -1;
    // The id is taken before the call is made, so it exists when the holder is set up and the
    // later map can repeat it.
    const int32_t id = g_HttpRequestId++;
    // The call runs here, before Async returns, so its lambda may capture the caller's locals by
    // reference.
    const StoreCallHandle handle = call();
    // The handler outlives this function, so it and the id are captured by value; a handler passed
    // in must likewise own whatever it needs later.
    g_holders.Wait<P>(handle, [id, handler](const P& r, bool ioFailure) { handler(id, r, ioFailure); });
    return id;
}

// Shared by the subscribe and unsubscribe notices, which differ only in log line and event type.
// The line must hold one %ld, since it is used as the format string.
void OnSubscribed(const char* line, const char* eventType, StorePublishedFileId item, uint32_t app) {
    // Notices about another app's items are dropped without a log line or an event.
    if (app != AppId()) return;
    // Only the low 32 bits of the item id are logged; the map below carries all 64.
    g_pDebugConsole->Output(line, static_cast<long>(static_cast<uint32_t>(item)));
    const int32_t map = NewMap(-1, eventType, kNoResult);
    DsMap_AddInt64(map, "published_file_id", static_cast<int64_t>(item));
    Async_PostMapEvent(map, kSteamEvent);
}

// Grants write access to an item's folder, given the path the service reported and the item's
// state bits. Both the notices and the script's install query end up here, so the same folder may
// come in many times.
void AddToWhitelist(const char* folder, uint32_t state) {
    std::string path = folder;
    // For a legacy item the parent directory of the reported path is granted: /w/12/a.bin gives
    // /w/12. The returned string belongs to this code and is freed once copied; no parent leaves
    // the path empty, which the test below rejects.
    if ((state & kStoreItemStateLegacy) != 0) {
        char* parent = File_GetDirectoryName(folder);
        path = parent != nullptr ? parent : "";
        MEM_FREE(parent);
    }
    // A folder from the service is outside input: only an existing folder
    // other than the root is granted.
    std::string canonical;
    // The order matters: canonical is filled by LoadSave_CanonicalPath, so it can be compared with
    // the root only after that call has succeeded. The root is refused because a prefix entry for
    // it would cover the whole file system.
    if (path.empty() || !File_DirectoryExists(path.c_str()) || !LoadSave_CanonicalPath(path.c_str(), &canonical) ||
        canonical == "/")
        return;
    // Keeps the list from growing when a folder already covered by an entry is reported again.
    if (Whitelist_ContainsPrefix(g_WriteWhitelist, canonical.c_str())) return;
    g_pDebugConsole->Output("Adding Workshop Item to whitelist: %s\n", path.c_str());
    Whitelist_Add(&g_WriteWhitelist, path.c_str(), true);
}

// Looks up one item's state and folder and passes them on. An item for which the service has no
// install information, such as one subscribed but not yet downloaded, is skipped quietly.
void WhitelistInstalledItem(StorePublishedFileId item) {
    if (Ugc() == nullptr) return;
    const uint32_t state = Ugc()->GetItemState(item);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[kPathBytes] = {};
    if (Ugc()->GetItemInstallInfo(item, &size, folder, kPathBytes, &stamp)) {
        // Forces a terminator, so the folder can be read as a string even if the service filled
        // the whole buffer.
        folder[kPathBytes - 1] = '\0';
        AddToWhitelist(folder, state);
    }
}

// Receives the notices that Steam sends without a request. Each CCallback member is bound to this
// object's address and lives as long as it does, so the object is kept on the heap and must not be
// copied or moved.
class CUGCCallbacks {
  public:
    CUGCCallbacks()
        : subscribed_(this, &CUGCCallbacks::OnSubscribe, Steam_CallbackRegistry()),
          unsubscribed_(this, &CUGCCallbacks::OnUnsubscribe, Steam_CallbackRegistry()),
          installed_(this, &CUGCCallbacks::OnInstalled, Steam_CallbackRegistry()) {}

  private:
    void OnSubscribe(RemoteStoragePublishedFileSubscribed_t* r) {
        OnSubscribed("Steam UGC - an item was subscribed (%ld)\n", "ugc_item_subscribed", r->publishedFileId, r->appId);
    }
    void OnUnsubscribe(RemoteStoragePublishedFileUnsubscribed_t* r) {
        OnSubscribed("Steam UGC - an item was unsubscribed (%ld)\n", "ugc_item_unsubscribed", r->publishedFileId,
                     r->appId);
    }
    // The folder is whitelisted before the event is posted, so the game can already use it when it
    // handles "ugc_item_installed".
    void OnInstalled(ItemInstalled_t* r) {
        if (r->appId != AppId()) return;
        g_pDebugConsole->Output("SteamUGC - an item was installed (%x)\n",
                                static_cast<unsigned>(static_cast<uint32_t>(r->publishedFileId)));
        WhitelistInstalledItem(r->publishedFileId);
        const int32_t map = NewMap(-1, "ugc_item_installed", kNoResult);
        DsMap_AddInt64(map, "published_file_id", static_cast<int64_t>(r->publishedFileId));
        Async_PostMapEvent(map, kSteamEvent);
    }
    CCallback<CUGCCallbacks, RemoteStoragePublishedFileSubscribed_t> subscribed_;
    CCallback<CUGCCallbacks, RemoteStoragePublishedFileUnsubscribed_t> unsubscribed_;
    CCallback<CUGCCallbacks, ItemInstalled_t> installed_;
};

// Set from Steam_UGC_Init to Steam_UGC_Release; destroying the object ends the registrations.
std::unique_ptr<CUGCCallbacks> g_callbacks;

// Gives scripts 1 or 0 for a service call's bool.
int32_t Answer(bool ok) { return ok ? 1 : 0; }

}  // namespace

// Needs the interfaces to be in place already. The callbacks are registered first, so they stay
// registered on the early returns below, when the workshop interface is absent or nothing is
// subscribed.
void Steam_UGC_Init() {
    g_callbacks = std::make_unique<CUGCCallbacks>();
    const SteamInterfaces& i = Steam_Interfaces();
    if (i.user != nullptr && i.user->BLoggedOn()) {
        g_pDebugConsole->Output("Logged in steam user id %ld\n",
                                static_cast<long>(static_cast<uint32_t>(i.user->GetSteamID())));
    }
    if (i.ugc == nullptr) {
        g_pDebugConsole->Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    const uint32_t count = i.ugc->GetNumSubscribedItems();
    g_pDebugConsole->Output("Found %d subscribed items\n", static_cast<int>(count));
    if (count == 0) return;
    // Caps the buffer whatever count the service gives: with 5000 subscriptions, 4096 ids are
    // fetched and the others are not whitelisted here.
    std::vector<StorePublishedFileId> items(count < kMaxSubscribedAtStart ? count : kMaxSubscribedAtStart);
    const uint32_t got = i.ugc->GetSubscribedItems(items.data(), static_cast<uint32_t>(items.size()));
    // Bounded by both the number reported as written and the buffer size, so a larger answer
    // cannot lead to a read past the vector.
    for (uint32_t n = 0; n < got && n < items.size(); ++n) WhitelistInstalledItem(items[n]);
}

// Drops the waiting handlers as well as the notices, so calls still in flight post no event
// afterwards.
void Steam_UGC_Release() {
    g_holders.Clear();
    g_callbacks.reset();
}

// The event "ugc_create_item" brings the new item's id, which StartItemUpdate then needs. The id
// key is added on failure too, so "result" has to be checked first.
int32_t SteamUGC_CreateItem(int32_t consumerAppId, int32_t fileType) {
    return Async<CreateItemResult_t>(
        [&] { return Ugc()->CreateItem(static_cast<uint32_t>(consumerAppId), fileType); },
        [](int32_t id, const CreateItemResult_t& r, bool io) {
            const int32_t map = NewMap(id, "ugc_create_item", ResultOf(r.result, io));
            DsMap_AddReal(map, "legal_agreement_required", r.legalAgreementRequired != 0 ? 1 : 0);
            DsMap_AddInt64(map, "published_file_id", static_cast<int64_t>(r.publishedFileId));
            Async_PostMapEvent(map, kSteamEvent);
        });
}

// Opens an update and answers its handle, 0 without the interface. The SetItem functions below
// fill that handle, and SubmitItemUpdate sends it. The handle is unsigned in the service and
// passes through int64_t unchanged in its bits.
int64_t SteamUGC_StartItemUpdate(int32_t consumerAppId, int64_t publishedFileId) {
    if (Ugc() == nullptr) return 0;
    return static_cast<int64_t>(
        Ugc()->StartItemUpdate(static_cast<uint32_t>(consumerAppId), static_cast<uint64_t>(publishedFileId)));
}

int32_t SteamUGC_SetItemTitle(int64_t update, const char* title) {
    return Answer(Ugc() != nullptr && Ugc()->SetItemTitle(static_cast<uint64_t>(update), title));
}
int32_t SteamUGC_SetItemDescription(int64_t update, const char* description) {
    return Answer(Ugc() != nullptr && Ugc()->SetItemDescription(static_cast<uint64_t>(update), description));
}
int32_t SteamUGC_SetItemVisibility(int64_t update, int32_t visibility) {
    return Answer(Ugc() != nullptr && Ugc()->SetItemVisibility(static_cast<uint64_t>(update), visibility));
}

int32_t SteamUGC_SetItemTags(int64_t update, const std::vector<const char*>& tags) {
    if (Ugc() == nullptr || tags.empty()) return 0;
    // The array struct takes a pointer to modifiable elements, which the const vector cannot give.
    // The copy holds only the pointers; the texts stay the caller's and must last through the
    // call.
    std::vector<const char*> texts = tags;
    const StoreStringArray array{texts.data(), static_cast<int32_t>(texts.size())};
    return Answer(Ugc()->SetItemTags(static_cast<uint64_t>(update), &array));
}

// Resolves the folder in the save area first and then in the game's bundle, so a saved folder wins
// over a shipped one of the same name. Answers 0 with a log line when neither exists.
int32_t SteamUGC_SetItemContent(int64_t update, const char* folder) {
    if (Ugc() == nullptr) return 0;
    char path[kPathBytes] = {};
    LoadSave_SavePath(path, kPathBytes, folder);
    if (path[0] == '\0' || !File_DirectoryExists(path)) {
        // Clears the save-area path, so that if the bundle lookup leaves the buffer untouched the
        // next test sees an empty path.
        path[0] = '\0';
        LoadSave_BundlePath(path, kPathBytes, folder);
    }
    if (path[0] == '\0' || !File_DirectoryExists(path)) {
        g_pDebugConsole->Output("ERROR:failed to find content directory %s\n", folder);
        return 0;
    }
    g_pDebugConsole->Output("Found content directory: %s\n", path);
    const int32_t ok = Answer(Ugc()->SetItemContent(static_cast<uint64_t>(update), path));
    g_pDebugConsole->Output("SetItemContent result=%d\n", ok);
    return ok;
}

// Same search order as for the content folder, save area before bundle, but for a single file; the
// path is built only once the file is known to exist.
int32_t SteamUGC_SetItemPreview(int64_t update, const char* file) {
    if (Ugc() == nullptr) return 0;
    char path[kPathBytes] = {};
    if (LoadSave_SaveFileExists(file)) {
        LoadSave_SavePath(path, kPathBytes, file);
    } else if (LoadSave_BundleFileExists(file)) {
        LoadSave_BundlePath(path, kPathBytes, file);
    } else {
        g_pDebugConsole->Output("ERROR:failed to find preview file %s\n", file);
        return 0;
    }
    g_pDebugConsole->Output("found preview file: %s\n", path);
    const int32_t ok = Answer(Ugc()->SetItemPreview(static_cast<uint64_t>(update), path));
    g_pDebugConsole->Output("SetItemPreview result=%d\n", ok);
    return ok;
}

// Ends the sequence begun by StartItemUpdate. The returned id comes back in "ugc_update_item";
// meanwhile GetItemUpdateProgress can be polled with the same update handle.
int32_t SteamUGC_SubmitItemUpdate(int64_t update, const char* changeNote) {
    return Async<SubmitItemUpdateResult_t>(
        [&] { return Ugc()->SubmitItemUpdate(static_cast<uint64_t>(update), changeNote); },
        [](int32_t id, const SubmitItemUpdateResult_t& r, bool io) {
            const int32_t map = NewMap(id, "ugc_update_item", ResultOf(r.result, io));
            DsMap_AddReal(map, "legal_agreement_required", r.legalAgreementRequired != 0 ? 1 : 0);
            Async_PostMapEvent(map, kSteamEvent);
        });
}

// Answers 1 whenever the interface exists, even for a status of 0 ("Invalid"), so the state has to
// be read from the map. A negative map skips the filling; otherwise its former contents are
// cleared.
int32_t SteamUGC_GetItemUpdateProgress(int64_t update, int32_t map) {
    if (Ugc() == nullptr) return 0;
    uint64_t processed = 0, total = 0;
    const int32_t status = Ugc()->GetItemUpdateProgress(static_cast<uint64_t>(update), &processed, &total);
    if (map >= 0) {
        static constexpr const char* kNames[] = {"Invalid",          "PreparingConfig",      "PreparingContent",
                                                 "UploadingContent", "UploadingPreviewFile", "CommittingChanges"};
        DsMap_Clear(map);
        DsMap_AddReal(map, "status_code", status);
        // The range test guards the table index: status 3 gives "UploadingContent", while -1 or 6
        // gives "unknown". A new name means extending both the table and the bound.
        DsMap_AddString(map, "status_string", status >= 0 && status <= 5 ? kNames[status] : "unknown");
        DsMap_AddReal(map, "bytes_processed", static_cast<double>(processed));
        DsMap_AddReal(map, "bytes_total", static_cast<double>(total));
    }
    return 1;
}

// The id answers this request through "ugc_subscribe_item"; the separate "ugc_item_subscribed"
// notice comes from CUGCCallbacks and has no id.
int32_t SteamUGC_SubscribeItem(int64_t publishedFileId) {
    return Async<RemoteStorageSubscribePublishedFileResult_t>(
        [&] { return Ugc()->SubscribeItem(static_cast<uint64_t>(publishedFileId)); },
        [](int32_t id, const RemoteStorageSubscribePublishedFileResult_t& r, bool io) {
            const int32_t map = NewMap(id, "ugc_subscribe_item", ResultOf(r.result, io));
            DsMap_AddInt64(map, "published_file_id", static_cast<int64_t>(r.publishedFileId));
            Async_PostMapEvent(map, kSteamEvent);
        });
}

int32_t SteamUGC_UnsubscribeItem(int64_t publishedFileId) {
    return Async<RemoteStorageUnsubscribePublishedFileResult_t>(
        [&] { return Ugc()->UnsubscribeItem(static_cast<uint64_t>(publishedFileId)); },
        [](int32_t id, const RemoteStorageUnsubscribePublishedFileResult_t& r, bool io) {
            const int32_t map = NewMap(id, "ugc_unsubscribe_item", ResultOf(r.result, io));
            DsMap_AddInt64(map, "published_file_id", static_cast<int64_t>(r.publishedFileId));
            Async_PostMapEvent(map, kSteamEvent);
        });
}

double SteamUGC_NumSubscribedItems() { return Ugc() != nullptr ? Ugc()->GetNumSubscribedItems() : 0; }

// Replaces the list's contents with the subscribed item ids and answers how many were added, at
// most 4096, so it can be lower than SteamUGC_NumSubscribedItems. With no subscriptions the list
// is still cleared, leaving no stale ids behind.
int32_t SteamUGC_GetSubscribedItems(int32_t list) {
    if (Ugc() == nullptr) return 0;
    const uint32_t count = Ugc()->GetNumSubscribedItems();
    if (list < 0) return 0;
    DsList_Clear(list);
    if (count == 0) return 0;
    std::vector<StorePublishedFileId> items(count < kMaxSubscribedAtStart ? count : kMaxSubscribedAtStart);
    const uint32_t got = Ugc()->GetSubscribedItems(items.data(), static_cast<uint32_t>(items.size()));
    uint32_t n = 0;
    for (; n < got && n < items.size(); ++n) DsList_AddInt64(list, static_cast<int64_t>(items[n]));
    return static_cast<int32_t>(n);
}

// Fills the map with size, legacy flag and folder. On failure a given map is left empty and the
// answer is 0. With a negative map the call still whitelists the folder, so it can be used for
// that effect alone.
int32_t SteamUGC_GetItemInstallInfo(int64_t publishedFileId, int32_t map) {
    if (Ugc() == nullptr) return 0;
    const uint64_t item = static_cast<uint64_t>(publishedFileId);
    const uint32_t state = Ugc()->GetItemState(item);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[kInstallFolderBytes] = {};
    const bool ok = Ugc()->GetItemInstallInfo(item, &size, folder, kInstallFolderBytes, &stamp);
    folder[kInstallFolderBytes - 1] = '\0';
    if (map >= 0) {
        DsMap_Clear(map);
        if (!ok) return 0;
        DsMap_AddReal(map, "size_on_disk", static_cast<double>(size));
        DsMap_AddReal(map, "legacy_item", Flag(state, kStoreItemStateLegacy));
        DsMap_AddString(map, "folder", folder);
    }
    if (ok) AddToWhitelist(folder, state);
    return Answer(ok);
}

// Reports download progress and state bits for an item. When the service has no download
// information the map is cleared but stays empty, and the answer is 0.
int32_t SteamUGC_GetItemUpdateInfo(int64_t publishedFileId, int32_t map) {
    if (Ugc() == nullptr) return 0;
    const uint64_t item = static_cast<uint64_t>(publishedFileId);
    uint64_t downloaded = 0, total = 0;
    const bool ok = Ugc()->GetItemDownloadInfo(item, &downloaded, &total);
    const uint32_t state = Ugc()->GetItemState(item);
    if (map >= 0) {
        DsMap_Clear(map);
        if (ok) {
            DsMap_AddReal(map, "needs_update", Flag(state, kStoreItemStateNeedsUpdate));
            DsMap_AddReal(map, "is_downloading", Flag(state, kStoreItemStateDownloading));
            DsMap_AddReal(map, "bytes_downloaded", static_cast<double>(downloaded));
            DsMap_AddReal(map, "bytes_total", static_cast<double>(total));
        }
    }
    return Answer(ok);
}

// Asks for one item's details; SteamUGC_OnDetailsResult later posts them as "ugc_item_details"
// under the returned id.
int32_t SteamUGC_RequestItemDetails(int64_t publishedFileId, int32_t maxAgeSeconds) {
    return Async<SteamUGCRequestUGCDetailsResult_t>(
        [&] {
            return Ugc()->RequestUGCDetails(static_cast<uint64_t>(publishedFileId),
                                            static_cast<uint32_t>(maxAgeSeconds));
        },
        SteamUGC_OnDetailsResult);
}

// Fills in the current user as the account, 0 as the creator app and this app as the consumer. The
// 32-bit values pass through int32_t and are cast back later: account 3000000000 becomes
// -1294967296 and then 3000000000 again.
int64_t SteamUGC_CreateQueryUser(int32_t listType, int32_t matchingType, int32_t sortOrder, int32_t page) {
    return SteamUGC_CreateQueryUserEx(listType, matchingType, sortOrder, page, static_cast<int32_t>(AccountId()), 0,
                                      static_cast<int32_t>(AppId()));
}

// Creates a query and answers its handle, 0 without the interface. The handle is then shaped by
// the QuerySet and QueryAdd functions and passed to SendQuery, whose result handler releases it.
int64_t SteamUGC_CreateQueryUserEx(int32_t listType, int32_t matchingType, int32_t sortOrder, int32_t page,
                                   int32_t accountId, int32_t creatorAppId, int32_t consumerAppId) {
    if (Ugc() == nullptr) return 0;
    return static_cast<int64_t>(Ugc()->CreateQueryUserUGCRequest(
        static_cast<uint32_t>(accountId), listType, matchingType, sortOrder, static_cast<uint32_t>(creatorAppId),
        static_cast<uint32_t>(consumerAppId), static_cast<uint32_t>(page)));
}

int64_t SteamUGC_CreateQueryAll(int32_t queryType, int32_t matchingType, int32_t page) {
    return SteamUGC_CreateQueryAllEx(queryType, matchingType, page, 0, static_cast<int32_t>(AppId()));
}

int64_t SteamUGC_CreateQueryAllEx(int32_t queryType, int32_t matchingType, int32_t page, int32_t creatorAppId,
                                  int32_t consumerAppId) {
    if (Ugc() == nullptr) return 0;
    return static_cast<int64_t>(
        Ugc()->CreateQueryAllUGCRequest(queryType, matchingType, static_cast<uint32_t>(creatorAppId),
                                        static_cast<uint32_t>(consumerAppId), static_cast<uint32_t>(page)));
}

// Generates one setter per line, each answering 1 or 0. The convert argument is an expression over
// the parameter, so it has to name it value: flags become value != 0 and counts are cast to
// unsigned. The setters belong between creating a query and sending it.
#define UGC_QUERY_SETTER(name, call, type, convert)                                            \
    int32_t name(int64_t query, type value) {                                                  \
        return Answer(Ugc() != nullptr && Ugc()->call(static_cast<uint64_t>(query), convert)); \
    }
UGC_QUERY_SETTER(SteamUGC_QuerySetCloudFilenameFilter, SetCloudFileNameFilter, const char*, value)
UGC_QUERY_SETTER(SteamUGC_QuerySetMatchAnyTag, SetMatchAnyTag, int32_t, value != 0)
UGC_QUERY_SETTER(SteamUGC_QuerySetSearchText, SetSearchText, const char*, value)
UGC_QUERY_SETTER(SteamUGC_QuerySetRankedByTrendDays, SetRankedByTrendDays, int32_t, static_cast<uint32_t>(value))
UGC_QUERY_SETTER(SteamUGC_QueryAddRequiredTag, AddRequiredTag, const char*, value)
UGC_QUERY_SETTER(SteamUGC_QueryAddExcludedTag, AddExcludedTag, const char*, value)
UGC_QUERY_SETTER(SteamUGC_QuerySetReturnLongDescription, SetReturnLongDescription, int32_t, value != 0)
UGC_QUERY_SETTER(SteamUGC_QuerySetReturnTotalOnly, SetReturnTotalOnly, int32_t, value != 0)
UGC_QUERY_SETTER(SteamUGC_QuerySetAllowCachedResponse, SetAllowCachedResponse, int32_t, static_cast<uint32_t>(value))
#undef UGC_QUERY_SETTER

int32_t SteamUGC_SendQuery(int64_t query) {
    return Async<SteamUGCQueryCompleted_t>([&] { return Ugc()->SendQueryUGCRequest(static_cast<uint64_t>(query)); },
                                           SteamUGC_OnQueryResult);
}

// Downloads a file by its UGC handle, as found under "handle_file" or "handle_preview_file" in the
// details. Both interfaces are required: the cloud one makes the call, and Async refuses to start
// without the workshop one.
int32_t SteamUGC_Download(int64_t ugcHandle, const char* destination) {
    ISteamRemoteStorage* cloud = Steam_Interfaces().remoteStorage;
    if (Ugc() == nullptr || cloud == nullptr) return -1;
    // The name goes through the sandbox: one it refuses gets no call.
    char path[kPathBytes] = {};
    LoadSave_SavePath(path, kPathBytes, destination);
    if (path[0] == '\0') return -1;
    // The result arrives after the caller's text may be gone, so the handler carries its own copy.
    // It reports the name as given, not the resolved path.
    const std::string given = destination;
    return Async<RemoteStorageDownloadUGCResult_t>(
        [&] { return cloud->UGCDownloadToLocation(static_cast<uint64_t>(ugcHandle), path, 0); },
        [given](int32_t id, const RemoteStorageDownloadUGCResult_t& r, bool io) {
            const int32_t map = NewMap(id, "ugc_download", ResultOf(r.result, io));
            DsMap_AddString(map, "original_filename", FieldText(r.fileName).c_str());
            DsMap_AddString(map, "dest_filename", given.c_str());
            DsMap_AddInt64(map, "ugc_handle", static_cast<int64_t>(r.file));
            Async_PostMapEvent(map, kSteamEvent);
        });
}

// Shared by the details answer and each query entry. 64-bit ids and handles go in as integers,
// because a double holds whole numbers exactly only up to 2^53; the 32-bit fields fit in a real
// without loss.
void SteamUGC_AddDetails(int32_t map, const SteamUGCDetails_t& d) {
    DsMap_AddInt64(map, "published_file_id", static_cast<int64_t>(d.publishedFileId));
    DsMap_AddReal(map, "result", d.result);
    DsMap_AddReal(map, "file_type", d.fileType);
    DsMap_AddReal(map, "creator_app_id", d.creatorAppId);
    DsMap_AddReal(map, "consumer_app_id", d.consumerAppId);
    DsMap_AddString(map, "title", FieldText(d.title).c_str());
    DsMap_AddString(map, "description", FieldText(d.description).c_str());
    DsMap_AddInt64(map, "steam_id_owner", static_cast<int64_t>(d.steamIdOwner));
    DsMap_AddReal(map, "time_created", d.timeCreated);
    DsMap_AddReal(map, "time_updated", d.timeUpdated);
    DsMap_AddReal(map, "time_added_to_user_list", d.timeAddedToUserList);
    DsMap_AddReal(map, "visibility", d.visibility);
    DsMap_AddReal(map, "banned", d.banned != 0 ? 1 : 0);
    DsMap_AddReal(map, "accepted_for_use", d.acceptedForUse != 0 ? 1 : 0);
    DsMap_AddReal(map, "tags_truncated", d.tagsTruncated != 0 ? 1 : 0);
    DsMap_AddString(map, "tags", FieldText(d.tags).c_str());
    DsMap_AddInt64(map, "handle_file", static_cast<int64_t>(d.file));
    DsMap_AddInt64(map, "handle_preview_file", static_cast<int64_t>(d.previewFile));
    DsMap_AddString(map, "filename", FieldText(d.fileName).c_str());
    DsMap_AddReal(map, "file_size", d.fileSize);
    DsMap_AddReal(map, "preview_file_size", d.previewFileSize);
    DsMap_AddString(map, "url", FieldText(d.url).c_str());
    DsMap_AddReal(map, "votes_up", d.votesUp);
    DsMap_AddReal(map, "votes_down", d.votesDown);
    DsMap_AddReal(map, "score", d.score);
    DsMap_AddReal(map, "num_children", d.numChildren);
    // The low half of the 64-bit owner id, the same form that CreateQueryUserEx takes as its
    // accountId.
    DsMap_AddReal(map, "account_id_owner", static_cast<uint32_t>(d.steamIdOwner));
}

void SteamUGC_OnDetailsResult(int32_t id, const SteamUGCRequestUGCDetailsResult_t& r, bool ioFailure) {
    const double result = ResultOf(r.details.result, ioFailure);
    const int32_t map = NewMap(id, "ugc_item_details", result);
    DsMap_AddReal(map, "cached_data", r.cachedData != 0 ? 1 : 0);
    // ResultOf turns an I/O failure into 0, so the single test for 1, Steam's success code, covers
    // both kinds of failure. Otherwise the map has no detail keys beyond "result" and
    // "cached_data".
    if (result == 1.0) SteamUGC_AddDetails(map, r.details);
    Async_PostMapEvent(map, kSteamEvent);
}

// Copies the result page into a list of maps, one per item, then frees the query and posts the
// event. "results_list" is present only after a success with at least one result, so the game must
// check for the key.
void SteamUGC_OnQueryResult(int32_t id, const SteamUGCQueryCompleted_t& r, bool ioFailure) {
    const double result = ResultOf(r.result, ioFailure);
    const int32_t map = NewMap(id, "ugc_query", result);
    DsMap_AddReal(map, "num_results", r.numResultsReturned);
    DsMap_AddReal(map, "total_matching", r.totalMatchingResults);
    DsMap_AddInt64(map, "ugc_query_handle", static_cast<int64_t>(r.query));
    DsMap_AddReal(map, "cached_data", r.cachedData != 0 ? 1 : 0);
    ISteamUGC* ugc = Ugc();
    if (result == 1.0 && r.numResultsReturned > 0 && ugc != nullptr) {
        const int32_t list = DsList_Create();
        // The client pages at 50; no more are asked for whatever it says.
        const uint32_t n = r.numResultsReturned < kStoreQueryPageSize ? r.numResultsReturned : kStoreQueryPageSize;
        for (uint32_t i = 0; i < n; ++i) {
            SteamUGCDetails_t d{};
            // An entry that cannot be read is left out, so the list may be shorter than
            // "num_results" and positions in it need not match the service's indices.
            if (!ugc->GetQueryUGCResult(r.query, i, &d)) continue;
            const int32_t entry = DsMap_Create();
            SteamUGC_AddDetails(entry, d);
            DsList_AddMap(list, entry);
        }
        DsMap_AddList(map, "results_list", list);
    }
    // Runs on failure as well, so a failed query does not keep its handle. It must come after the
    // loop, which reads results through that handle; the game sees "ugc_query_handle" only once it
    // is released, so it serves just to identify the query.
    if (ugc != nullptr) ugc->ReleaseQueryUGCRequest(r.query);
    Async_PostMapEvent(map, kSteamEvent);
}
