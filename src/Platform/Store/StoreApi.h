// The store client's API: what the store layer of the engine (Files/Steam)
// calls and what our local store service (Platform/Store/local, the shared
// library "steam_api.so") implements. Nothing of it is linked into the engine:
// the engine binds the eleven entry points below by name and reaches every
// other service through the versioned interfaces the client object returns.
// Both sides are built from this one header by the same compiler, so the
// interfaces are plain abstract classes.
//
// Handles: the user and pipe handles come from the entry points and are
// passed back unchanged; a call handle names one asynchronous call (0: none).
// Texts are UTF-8 and stay valid until the next call of the same method.
//
// Thread: the main thread only, on both sides. Callbacks and call results are
// queued by the service and delivered, in the order they were queued, only
// inside SteamAPI_RunCallbacks. The purchase interface at the end is the one
// exception: it answers from a thread of its own.
#pragma once

#include <cstdint>
#include <cstring>

using StoreUserHandle = int32_t;
using StorePipeHandle = int32_t;
using StoreCallHandle = uint64_t;
// The hook the client prints its warnings through: a severity (0 message,
// 1 warning) and a text, which is data, never a format.
using StoreWarningHook = void (*)(int severity, const char* text);

// Result codes carried by the callback structures: 1 is success; the
// service also answers 2 (failed), 3 (no connection: the user is logged off),
// 8 (some values failed to validate), 10 (busy: another process holds the
// database) and 15 (an I/O failure of the database).
enum StoreResult : int32_t {
    kStoreResultOK = 1,
    kStoreResultFail = 2,
    kStoreResultNoConnection = 3,
    kStoreResultInvalidParam = 8,
    kStoreResultBusy = 10,
    kStoreResultIOFailure = 15,
};

// ---------------------------------------------------------------- callbacks

// Callback structures, little-endian, laid out as the client posts them. The
// game id is the application id in its low 32 bits, 0 above.
struct UserStatsReceived_t {
    static constexpr int kCallbackId = 1101;
    uint64_t gameId;
    int32_t result;
};
struct UserStatsStored_t {
    static constexpr int kCallbackId = 1102;
    uint64_t gameId;
    int32_t result;
};
struct UserAchievementStored_t {
    static constexpr int kCallbackId = 1103;
    uint64_t gameId;
};

// Leaderboards. A leaderboard handle names one board (0: none); an entries
// handle names one downloaded set of entries, readable until the client
// shuts down or 64 later downloads have replaced it.
using StoreLeaderboardHandle = uint64_t;
using StoreEntriesHandle = uint64_t;
// At most this many int32 details travel with a score.
constexpr int kLeaderboardDetailsMax = 64;

// Sort methods: 1 puts lower scores first, 2 higher. Display types are the
// game's (1 numeric, 2 seconds, 3 milliseconds) and are only kept.
constexpr int32_t kLeaderboardSortAscending = 1;
constexpr int32_t kLeaderboardSortDescending = 2;
// Upload methods: 1 keeps the better of the old and the new score, 2 always
// replaces it.
constexpr int32_t kLeaderboardUploadKeepBest = 1;
constexpr int32_t kLeaderboardUploadForceUpdate = 2;
// Download types: 0 the global ranks start..end (1-based, both included), 1
// the ranks from start to end around the user's own (start -2, end 2: two
// above, the user, two below; nothing when the user has no entry), 2 the user
// and the user's friends.
constexpr int32_t kLeaderboardDownloadGlobal = 0;
constexpr int32_t kLeaderboardDownloadAroundUser = 1;
constexpr int32_t kLeaderboardDownloadFriends = 2;

// Call result of FindLeaderboard and FindOrCreateLeaderboard.
struct LeaderboardFindResult_t {
    static constexpr int kCallbackId = 1104;
    StoreLeaderboardHandle leaderboard;
    uint8_t found;  // 0: no board of that name (the handle is 0)
};
// Call result of DownloadLeaderboardEntries.
struct LeaderboardScoresDownloaded_t {
    static constexpr int kCallbackId = 1105;
    StoreLeaderboardHandle leaderboard;
    StoreEntriesHandle entries;
    int32_t entryCount;
};
// Call result of UploadLeaderboardScore. Ranks are 1-based; 0 when there was
// none (no earlier entry, or a failed upload).
struct LeaderboardScoreUploaded_t {
    static constexpr int kCallbackId = 1106;
    uint8_t success;
    StoreLeaderboardHandle leaderboard;
    int32_t score;
    uint8_t scoreChanged;
    int32_t globalRankNew;
    int32_t globalRankPrevious;
};
// One downloaded entry. detailCount is the number the entry holds, which may
// exceed what GetDownloadedLeaderboardEntry was given room for.
struct LeaderboardEntry_t {
    uint64_t steamId;
    int32_t globalRank;
    int32_t score;
    int32_t detailCount;
    uint64_t ugc;  // always 0 here
};

// The overlay opened (active 1) or closed (0). Our service has no overlay:
// only the test back end posts it.
struct GameOverlayActivated_t {
    static constexpr int kCallbackId = 331;
    uint8_t active;
};
// The user pressed the screenshot key while screenshots are hooked. Carries
// nothing (its size is 1); only the test back end posts it.
struct ScreenshotRequested_t {
    static constexpr int kCallbackId = 2302;
};
using StoreScreenshotHandle = uint32_t;
constexpr StoreScreenshotHandle kInvalidScreenshotHandle = 0;

// Cloud files and workshop items. A published file id names one item, a UGC
// handle one stored file (an item's content or preview), a query handle one
// query and an update handle one pending update (0: none, for each).
using StorePublishedFileId = uint64_t;
using StoreUGCHandle = uint64_t;
using StoreUGCQueryHandle = uint64_t;
using StoreUGCUpdateHandle = uint64_t;

// Texts handed over as a list (tags).
struct StoreStringArray {
    const char** strings;
    int32_t count;
};

// Item state bits.
constexpr uint32_t kStoreItemStateSubscribed = 1;
constexpr uint32_t kStoreItemStateLegacy = 2;  // the install path names a file
constexpr uint32_t kStoreItemStateInstalled = 4;
constexpr uint32_t kStoreItemStateNeedsUpdate = 8;
constexpr uint32_t kStoreItemStateDownloading = 16;

// Update status codes of GetItemUpdateProgress.
constexpr int32_t kStoreUpdateStatusInvalid = 0;
constexpr int32_t kStoreUpdateStatusPreparingConfig = 1;
constexpr int32_t kStoreUpdateStatusCommittingChanges = 5;

// Query list types (by user): 0 the user's published items, 1 the items the
// user voted on, 5 the subscribed items; other values match nothing. Query
// types (all items): 0 by votes, best first; 1 by publication, newest first;
// other values by id. Matching types: 0 items (every file type), -1 all.
// Sort orders and pages (1-based, 50 to a page) are applied as given.
constexpr int32_t kStoreListPublished = 0;
constexpr int32_t kStoreListVotedOn = 1;
constexpr int32_t kStoreListSubscribed = 5;
constexpr int32_t kStoreQueryByVote = 0;
constexpr int32_t kStoreQueryByPublicationDate = 1;
constexpr uint32_t kStoreQueryPageSize = 50;

// One item's details, laid out as the client fills them; every text is
// terminated within its field.
struct SteamUGCDetails_t {
    StorePublishedFileId publishedFileId;
    int32_t result;
    int32_t fileType;
    uint32_t creatorAppId;
    uint32_t consumerAppId;
    char title[129];
    char description[8000];
    uint64_t steamIdOwner;
    uint32_t timeCreated;
    uint32_t timeUpdated;
    uint32_t timeAddedToUserList;
    int32_t visibility;
    uint8_t banned;
    uint8_t acceptedForUse;
    uint8_t tagsTruncated;
    char tags[1025];  // comma-separated
    StoreUGCHandle file;
    StoreUGCHandle previewFile;
    char fileName[260];
    int32_t fileSize;
    int32_t previewFileSize;
    char url[256];
    uint32_t votesUp;
    uint32_t votesDown;
    float score;
    uint32_t numChildren;
};

struct RemoteStorageFileShareResult_t {
    static constexpr int kCallbackId = 1307;
    int32_t result;
    StoreUGCHandle file;
};
struct RemoteStoragePublishFileResult_t {
    static constexpr int kCallbackId = 1309;
    int32_t result;
    StorePublishedFileId publishedFileId;
    uint8_t legalAgreementRequired;
};
struct RemoteStorageSubscribePublishedFileResult_t {
    static constexpr int kCallbackId = 1313;
    int32_t result;
    StorePublishedFileId publishedFileId;
};
struct RemoteStorageUnsubscribePublishedFileResult_t {
    static constexpr int kCallbackId = 1315;
    int32_t result;
    StorePublishedFileId publishedFileId;
};
struct RemoteStorageDownloadUGCResult_t {
    static constexpr int kCallbackId = 1317;
    int32_t result;
    StoreUGCHandle file;
    uint32_t appId;
    int32_t sizeInBytes;
    char fileName[260];
    uint64_t steamIdOwner;
};
struct RemoteStoragePublishedFileSubscribed_t {
    static constexpr int kCallbackId = 1321;
    StorePublishedFileId publishedFileId;
    uint32_t appId;
};
struct RemoteStoragePublishedFileUnsubscribed_t {
    static constexpr int kCallbackId = 1322;
    StorePublishedFileId publishedFileId;
    uint32_t appId;
};
struct SteamUGCQueryCompleted_t {
    static constexpr int kCallbackId = 3401;
    StoreUGCQueryHandle query;
    int32_t result;
    uint32_t numResultsReturned;
    uint32_t totalMatchingResults;
    uint8_t cachedData;
};
struct SteamUGCRequestUGCDetailsResult_t {
    static constexpr int kCallbackId = 3402;
    SteamUGCDetails_t details;
    uint8_t cachedData;
};
struct CreateItemResult_t {
    static constexpr int kCallbackId = 3403;
    int32_t result;
    StorePublishedFileId publishedFileId;
    uint8_t legalAgreementRequired;
};
struct SubmitItemUpdateResult_t {
    static constexpr int kCallbackId = 3404;
    int32_t result;
    uint8_t legalAgreementRequired;
};
struct ItemInstalled_t {
    static constexpr int kCallbackId = 3405;
    uint32_t appId;
    StorePublishedFileId publishedFileId;
};

// What the service delivers a queued record to: a callback (registered for
// an id by SteamAPI_RegisterCallback) or a call result (bound to one call
// handle by SteamAPI_RegisterCallResult). The record's bytes are passed as
// queued, size and all; the receiver decides whether they are its structure.
class StoreCallbackBase {
  public:
    virtual ~StoreCallbackBase() = default;
    // call is the record's call handle, 0 for a callback.
    virtual void Run(const void* data, uint32_t size, bool ioFailure, StoreCallHandle call) = 0;
};

// The four registration entry points, as the engine bound them; the holders
// below register through it.
struct StoreCallbackRegistry {
    void (*registerCallback)(StoreCallbackBase* callback, int id) = nullptr;
    void (*unregisterCallback)(StoreCallbackBase* callback) = nullptr;
    void (*registerCallResult)(StoreCallbackBase* callback, StoreCallHandle call) = nullptr;
    void (*unregisterCallResult)(StoreCallbackBase* callback, StoreCallHandle call) = nullptr;
};

// A callback of structure P for the handler obj->*handler, registered for
// P::kCallbackId while the object lives. A record whose size is not P's is not
// that structure and is dropped; the handler reads an aligned copy.
template <class T, class P>
class CCallback : public StoreCallbackBase {
  public:
    using Handler = void (T::*)(P* data);
    CCallback(T* obj, Handler handler, const StoreCallbackRegistry& registry)
        : obj_(obj), handler_(handler), registry_(registry) {
        if (registry_.registerCallback != nullptr) registry_.registerCallback(this, P::kCallbackId);
    }
    ~CCallback() override {
        if (registry_.unregisterCallback != nullptr) registry_.unregisterCallback(this);
    }
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;

    void Run(const void* data, uint32_t size, bool, StoreCallHandle) override {
        if (data == nullptr || size != sizeof(P)) return;
        P copy;
        std::memcpy(&copy, data, sizeof(P));
        (obj_->*handler_)(&copy);
    }

  private:
    T* obj_;
    Handler handler_;
    StoreCallbackRegistry registry_;
};

// A call result of structure P: holds one call handle at a time. Set first
// unbinds the handle it held, then binds the new one when it is not 0. The
// handle is dropped before the handler runs, so a handler may bind again or
// delete the holder. A record of another size reaches the handler as a zeroed
// P with the I/O-failure flag set, so every bound call gets its answer.
template <class T, class P>
class CCallResult : public StoreCallbackBase {
  public:
    using Handler = void (T::*)(P* data, bool ioFailure);
    explicit CCallResult(const StoreCallbackRegistry& registry) : registry_(registry) {}
    ~CCallResult() override { Cancel(); }
    CCallResult(const CCallResult&) = delete;
    CCallResult& operator=(const CCallResult&) = delete;

    void Set(StoreCallHandle call, T* obj, Handler handler) {
        Cancel();
        obj_ = obj;
        handler_ = handler;
        call_ = call;
        if (call_ != 0 && registry_.registerCallResult != nullptr) registry_.registerCallResult(this, call_);
    }
    void Cancel() {
        if (call_ != 0 && registry_.unregisterCallResult != nullptr) registry_.unregisterCallResult(this, call_);
        call_ = 0;
    }
    bool IsActive() const { return call_ != 0; }

    void Run(const void* data, uint32_t size, bool ioFailure, StoreCallHandle call) override {
        if (call == 0 || call != call_ || obj_ == nullptr) return;
        call_ = 0;
        P copy{};
        if (data != nullptr && size == sizeof(P)) {
            std::memcpy(&copy, data, sizeof(P));
        } else {
            ioFailure = true;
        }
        (obj_->*handler_)(&copy, ioFailure);
    }

  private:
    T* obj_ = nullptr;
    Handler handler_ = nullptr;
    StoreCallHandle call_ = 0;
    StoreCallbackRegistry registry_;
};

// ---------------------------------------------------------------- interfaces

// The user: logged on or not, and the 64-bit id (account id in the low 32
// bits; 0 when there is no user).
class ISteamUser {
  public:
    virtual bool BLoggedOn() = 0;
    virtual uint64_t GetSteamID() = 0;

  protected:
    ~ISteamUser() = default;
};

// The running application: its id (from "steam_appid.txt" beside the
// library), and whether an overlay can open (never, with our service).
class ISteamUtils {
  public:
    virtual uint32_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;

  protected:
    ~ISteamUtils() = default;
};

// Statistics and achievements of the running application for the user.
// Changes go to the client's copy; StoreStats commits them. Nothing answers
// true before RequestCurrentStats's 1101 said the copy is there. Names are 1
// to 127 bytes. A statistic takes the kind of its first set (integer, real,
// or average rate, which reads as a real); a set of another kind fails, and so
// does a read of a name never set or of another kind. An achievement never
// set reads as not achieved.
class ISteamUserStats {
  public:
    // Queues 1101 (UserStatsReceived_t), delivered at the next
    // SteamAPI_RunCallbacks. True when the answer was queued.
    virtual bool RequestCurrentStats() = 0;
    // Commits every change since the last commit in one transaction and
    // queues 1102 (UserStatsStored_t), then one 1103 (UserAchievementStored_t)
    // per achievement whose state changed. False, with the changes kept, while
    // another process holds the database, the user is logged off or the copy
    // has not been received.
    virtual bool StoreStats() = 0;
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool GetStat(const char* name, float* value) = 0;
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    // Adds count over a period of length (above 0) to an average-rate
    // statistic, which reads as the sum of counts over the sum of lengths.
    virtual bool UpdateAvgRateStat(const char* name, float count, double length) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    // Forgets every statistic (and achievement, when asked) of the
    // application; the next StoreStats deletes their rows.
    virtual bool ResetAllStats(bool achievementsToo) = 0;

    // Leaderboards of the running application. Each call answers a call
    // handle (0 when refused: the client is not started, or a name is empty
    // or 128 bytes or more) whose result the next SteamAPI_RunCallbacks
    // delivers. FindLeaderboard answers 1104 with found 0 for a board that
    // does not exist; FindOrCreateLeaderboard makes it with the sort method
    // and display type given.
    virtual StoreCallHandle FindLeaderboard(const char* name) = 0;
    virtual StoreCallHandle FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
    // The board's name; "" for a handle that names none.
    virtual const char* GetLeaderboardName(StoreLeaderboardHandle leaderboard) = 0;
    // The user's score with up to 64 details (more are cut), answered by
    // 1106. Refused (success 0) while the user is logged off.
    virtual StoreCallHandle UploadLeaderboardScore(StoreLeaderboardHandle leaderboard, int32_t method, int32_t score,
                                                   const int32_t* details, int32_t detailCount) = 0;
    // Entries of the board by download type, best first, answered by 1105.
    virtual StoreCallHandle DownloadLeaderboardEntries(StoreLeaderboardHandle leaderboard, int32_t type, int32_t start,
                                                       int32_t end) = 0;
    // Entry index (0-based) of a download: fills *entry, and up to
    // detailsMax of its details into details (null: none). False for an
    // unknown handle or an index outside the download.
    virtual bool GetDownloadedLeaderboardEntry(StoreEntriesHandle entries, int32_t index, LeaderboardEntry_t* entry,
                                               int32_t* details, int32_t detailsMax) = 0;

  protected:
    ~ISteamUserStats() = default;
};

// The application's languages: the user's language, and the languages the
// game is offered in (a comma-separated list).
class ISteamApps {
  public:
    virtual const char* GetCurrentGameLanguage() = 0;
    virtual const char* GetAvailableGameLanguages() = 0;

  protected:
    ~ISteamApps() = default;
};

// The user's and other users' names, and the overlay. Our service knows
// every name it will ever know at once, so RequestUserInformation always
// answers false (nothing to wait for); an unknown user's name is "". There
// is no overlay: each activation is recorded and nothing opens.
class ISteamFriends {
  public:
    virtual const char* GetPersonaName() = 0;
    virtual const char* GetFriendPersonaName(uint64_t steamId) = 0;
    // True when the name is not known yet and a persona-state change will
    // follow; false when it can be read now.
    virtual bool RequestUserInformation(uint64_t steamId, bool nameOnly) = 0;
    // dialog: "Friends", "Community", "Players", "Settings",
    // "OfficialGameGroup", "Achievements".
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, uint64_t steamId) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToStore(uint32_t appId, int32_t flag) = 0;

  protected:
    ~ISteamFriends() = default;
};
// Cloud files of the running application for the user: rows of the
// database keyed by name (a name is a key, never a path; 1 to 259 bytes).
// A write replaces the file's bytes in one transaction, so a failed write
// keeps the old ones. The quota's total is a setting; what is available is
// the total less the bytes of the persisted files.
class ISteamRemoteStorage {
  public:
    // False when the name is refused, the cloud is disabled, the size is
    // negative or over what is available, or the database fails.
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    // Copies up to size bytes of the file; the count copied (0 for none).
    virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
    // Clears the persisted flag; the bytes stay.
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;
    // Answered by 1307 (result 1 for an existing file).
    virtual StoreCallHandle FileShare(const char* name) = 0;
    virtual bool SetSyncPlatforms(const char* name, uint32_t platforms) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool FilePersisted(const char* name) = 0;
    // The file's byte count; 0 for no file.
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual bool GetQuota(int32_t* total, int32_t* available) = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    // Makes a workshop item from the cloud file (and the preview's, "" for
    // none), answered by 1309 with the item's id.
    virtual StoreCallHandle PublishWorkshopFile(const char* file, const char* preview, uint32_t appId,
                                                const char* title, const char* description, int32_t visibility,
                                                const StoreStringArray* tags, int32_t fileType) = 0;
    // Writes the file of a UGC handle (an item's content or preview) to
    // path, answered by 1317.
    virtual StoreCallHandle UGCDownloadToLocation(uint64_t ugcHandle, const char* path, uint32_t priority) = 0;

  protected:
    ~ISteamRemoteStorage() = default;
};
// Screenshots handed to the client's library.
class ISteamScreenshots {
  public:
    // Stores the image file at path (its bytes, width and height); the
    // handle, or kInvalidScreenshotHandle when the file cannot be read.
    // thumbnailPath may be null.
    virtual StoreScreenshotHandle AddScreenshotToLibrary(const char* path, const char* thumbnailPath, int32_t width,
                                                         int32_t height) = 0;
    // While hooked, the screenshot key posts 2302 instead of capturing.
    virtual void HookScreenshots(bool hook) = 0;

  protected:
    ~ISteamScreenshots() = default;
};
// Workshop items: the service's own tables of items, their pending updates,
// the user's subscriptions and the UGC file handles of their content and
// preview. Installed items live under <store folder>/workshop/<app>/<item>/.
class ISteamUGC {
  public:
    virtual StoreUGCQueryHandle CreateQueryUserUGCRequest(uint32_t accountId, int32_t listType, int32_t matchingType,
                                                          int32_t sortOrder, uint32_t creatorApp, uint32_t consumerApp,
                                                          uint32_t page) = 0;
    virtual StoreUGCQueryHandle CreateQueryAllUGCRequest(int32_t queryType, int32_t matchingType, uint32_t creatorApp,
                                                         uint32_t consumerApp, uint32_t page) = 0;
    // Answered by 3401; its results stay readable until the release.
    virtual StoreCallHandle SendQueryUGCRequest(StoreUGCQueryHandle query) = 0;
    virtual bool GetQueryUGCResult(StoreUGCQueryHandle query, uint32_t index, SteamUGCDetails_t* details) = 0;
    virtual bool ReleaseQueryUGCRequest(StoreUGCQueryHandle query) = 0;
    virtual bool AddRequiredTag(StoreUGCQueryHandle query, const char* tag) = 0;
    virtual bool AddExcludedTag(StoreUGCQueryHandle query, const char* tag) = 0;
    virtual bool SetReturnLongDescription(StoreUGCQueryHandle query, bool on) = 0;
    virtual bool SetReturnTotalOnly(StoreUGCQueryHandle query, bool on) = 0;
    virtual bool SetAllowCachedResponse(StoreUGCQueryHandle query, uint32_t maxAgeSeconds) = 0;
    virtual bool SetCloudFileNameFilter(StoreUGCQueryHandle query, const char* name) = 0;
    virtual bool SetMatchAnyTag(StoreUGCQueryHandle query, bool any) = 0;
    virtual bool SetSearchText(StoreUGCQueryHandle query, const char* text) = 0;
    virtual bool SetRankedByTrendDays(StoreUGCQueryHandle query, uint32_t days) = 0;
    // Answered by 3402.
    virtual StoreCallHandle RequestUGCDetails(StorePublishedFileId item, uint32_t maxAgeSeconds) = 0;
    // Answered by 3403 with the new item's id.
    virtual StoreCallHandle CreateItem(uint32_t consumerApp, int32_t fileType) = 0;
    // An update of the user's own item (0: refused).
    virtual StoreUGCUpdateHandle StartItemUpdate(uint32_t consumerApp, StorePublishedFileId item) = 0;
    virtual bool SetItemTitle(StoreUGCUpdateHandle update, const char* title) = 0;
    virtual bool SetItemDescription(StoreUGCUpdateHandle update, const char* description) = 0;
    virtual bool SetItemVisibility(StoreUGCUpdateHandle update, int32_t visibility) = 0;
    virtual bool SetItemTags(StoreUGCUpdateHandle update, const StoreStringArray* tags) = 0;
    // A folder whose regular files are the content, and an image file.
    virtual bool SetItemContent(StoreUGCUpdateHandle update, const char* folder) = 0;
    virtual bool SetItemPreview(StoreUGCUpdateHandle update, const char* file) = 0;
    // Copies what was set into the item, answered by 3404.
    virtual StoreCallHandle SubmitItemUpdate(StoreUGCUpdateHandle update, const char* changeNote) = 0;
    // The update's status (kStoreUpdateStatus*) and its byte counts.
    virtual int32_t GetItemUpdateProgress(StoreUGCUpdateHandle update, uint64_t* processed, uint64_t* total) = 0;
    // Answered by 1313; installs the item and posts 3405.
    virtual StoreCallHandle SubscribeItem(StorePublishedFileId item) = 0;
    // Answered by 1315.
    virtual StoreCallHandle UnsubscribeItem(StorePublishedFileId item) = 0;
    virtual uint32_t GetNumSubscribedItems() = 0;
    virtual uint32_t GetSubscribedItems(StorePublishedFileId* items, uint32_t max) = 0;
    // kStoreItemState* bits.
    virtual uint32_t GetItemState(StorePublishedFileId item) = 0;
    // The install folder, terminated within folderSize bytes.
    virtual bool GetItemInstallInfo(StorePublishedFileId item, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                    uint32_t* timeStamp) = 0;
    virtual bool GetItemDownloadInfo(StorePublishedFileId item, uint64_t* downloaded, uint64_t* total) = 0;

  protected:
    ~ISteamUGC() = default;
};
// Interfaces requested and kept, never called.
class ISteamMatchmaking {};
class ISteamMatchmakingServers {};
class ISteamNetworking {};
class ISteamHTTP {};
class ISteamUnifiedMessages {};
class ISteamController {};
class ISteamAppList {};
class ISteamMusic {};
class ISteamMusicRemote {};
class ISteamHTMLSurface {};
class ISteamInventory {};
class ISteamVideo {};

// The client: every interface by its version string, null for a version or a
// handle it does not know.
class ISteamClient {
  public:
    virtual ISteamUser* GetISteamUser(StoreUserHandle user, StorePipeHandle pipe, const char* version) = 0;
    virtual ISteamFriends* GetISteamFriends(StoreUserHandle user, StorePipeHandle pipe, const char* version) = 0;
    virtual ISteamUtils* GetISteamUtils(StorePipeHandle pipe, const char* version) = 0;
    virtual ISteamMatchmaking* GetISteamMatchmaking(StoreUserHandle user, StorePipeHandle pipe,
                                                    const char* version) = 0;
    virtual ISteamMatchmakingServers* GetISteamMatchmakingServers(StoreUserHandle user, StorePipeHandle pipe,
                                                                  const char* version) = 0;
    virtual ISteamUserStats* GetISteamUserStats(StoreUserHandle user, StorePipeHandle pipe, const char* version) = 0;
    virtual ISteamApps* GetISteamApps(StoreUserHandle user, StorePipeHandle pipe, const char* version) = 0;
    virtual ISteamNetworking* GetISteamNetworking(StoreUserHandle user, StorePipeHandle pipe, const char* version) = 0;
    virtual ISteamRemoteStorage* GetISteamRemoteStorage(StoreUserHandle user, StorePipeHandle pipe,
                                                        const char* version) = 0;
    virtual ISteamScreenshots* GetISteamScreenshots(StoreUserHandle user, StorePipeHandle pipe,
                                                    const char* version) = 0;
    virtual ISteamHTTP* GetISteamHTTP(StoreUserHandle user, StorePipeHandle pipe, const char* version) = 0;
    virtual ISteamUnifiedMessages* GetISteamUnifiedMessages(StoreUserHandle user, StorePipeHandle pipe,
                                                            const char* version) = 0;
    virtual ISteamController* GetISteamController(StoreUserHandle user, StorePipeHandle pipe, const char* version) = 0;
    virtual ISteamUGC* GetISteamUGC(StoreUserHandle user, StorePipeHandle pipe, const char* version) = 0;
    virtual ISteamAppList* GetISteamAppList(StoreUserHandle user, StorePipeHandle pipe, const char* version) = 0;
    virtual ISteamMusic* GetISteamMusic(StoreUserHandle user, StorePipeHandle pipe, const char* version) = 0;
    virtual ISteamMusicRemote* GetISteamMusicRemote(StoreUserHandle user, StorePipeHandle pipe,
                                                    const char* version) = 0;
    virtual ISteamHTMLSurface* GetISteamHTMLSurface(StoreUserHandle user, StorePipeHandle pipe,
                                                    const char* version) = 0;
    virtual ISteamInventory* GetISteamInventory(StoreUserHandle user, StorePipeHandle pipe, const char* version) = 0;
    virtual ISteamVideo* GetISteamVideo(StoreUserHandle user, StorePipeHandle pipe, const char* version) = 0;
    // The hook gets every warning from now on; null stops them.
    virtual void SetWarningMessageHook(StoreWarningHook hook) = 0;

  protected:
    ~ISteamClient() = default;
};

// The version strings the client answers, in the order the engine requests
// them.
namespace storeversion {
constexpr const char* kUser = "SteamUser018";
constexpr const char* kFriends = "SteamFriends015";
constexpr const char* kUtils = "SteamUtils007";
constexpr const char* kMatchmaking = "SteamMatchMaking009";
constexpr const char* kMatchmakingServers = "SteamMatchMakingServers002";
constexpr const char* kUserStats = "STEAMUSERSTATS_INTERFACE_VERSION011";
constexpr const char* kApps = "STEAMAPPS_INTERFACE_VERSION007";
constexpr const char* kNetworking = "SteamNetworking005";
constexpr const char* kRemoteStorage = "STEAMREMOTESTORAGE_INTERFACE_VERSION013";
constexpr const char* kScreenshots = "STEAMSCREENSHOTS_INTERFACE_VERSION002";
constexpr const char* kHTTP = "STEAMHTTP_INTERFACE_VERSION002";
constexpr const char* kUnifiedMessages = "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001";
constexpr const char* kController = "SteamController003";
constexpr const char* kUGC = "STEAMUGC_INTERFACE_VERSION007";
constexpr const char* kAppList = "STEAMAPPLIST_INTERFACE_VERSION001";
constexpr const char* kMusic = "STEAMMUSIC_INTERFACE_VERSION001";
constexpr const char* kMusicRemote = "STEAMMUSICREMOTE_INTERFACE_VERSION001";
constexpr const char* kHTMLSurface = "STEAMHTMLSURFACE_INTERFACE_VERSION_003";
constexpr const char* kInventory = "STEAMINVENTORY_INTERFACE_V001";
constexpr const char* kVideo = "STEAMVIDEO_INTERFACE_V001";
}  // namespace storeversion

// ---------------------------------------------------------------- entry points

// The exported entry points, by exact name, and their types. SteamAPI_Init
// is the same start as SteamAPI_InitSafe.
using StoreInitFn = bool (*)();
using StoreClientFn = ISteamClient* (*)();
using StoreVoidFn = void (*)();
using StoreUserFn = StoreUserHandle (*)();
using StorePipeFn = StorePipeHandle (*)();
using StoreRegisterCallbackFn = void (*)(StoreCallbackBase* callback, int id);
using StoreUnregisterCallbackFn = void (*)(StoreCallbackBase* callback);
using StoreCallResultFn = void (*)(StoreCallbackBase* callback, StoreCallHandle call);

constexpr int kStoreEntryPointCount = 11;
constexpr const char* kStoreEntryPointNames[kStoreEntryPointCount] = {
    "SteamAPI_Init",
    "SteamAPI_InitSafe",
    "SteamClient",
    "SteamAPI_RunCallbacks",
    "SteamAPI_Shutdown",
    "SteamAPI_GetHSteamUser",
    "SteamAPI_GetHSteamPipe",
    "SteamAPI_RegisterCallback",
    "SteamAPI_UnregisterCallback",
    "SteamAPI_RegisterCallResult",
    "SteamAPI_UnregisterCallResult",
};

// ---------------------------------------------------------------- purchases

// In-app purchases: our own entry point beside the eleven above, which the
// in-app purchase bridge binds on its own (the store layer never calls it).
// The service answers every request from a thread of its own, in the order
// the requests were made, through the receiver given to Start: a reply type
// and a JSON object text (UTF-8, valid only during the call).
//
// Reply types and their objects:
//   0 status: {"status": 0} when the store is there (the catalogue beside the
//     library lists products and the database opens), {"status": -1} when not;
//   1 product details: the catalogue's {"productId", "title", "description",
//     "price", "type"} (those it has), {} for a product it does not list;
//   2 purchase: {"orderId", "productId", "purchaseToken", "developerPayload",
//     "purchaseTime" (seconds since 1970), "purchaseState" (0: purchased),
//     "response", "receipt"}, with "purchaseIndex" echoing the request's (a
//     restore has none); a refused purchase answers {"productId", "response",
//     "purchaseIndex"} and records nothing;
//   3 consume: {"productId", "token", "consumed": true}, or {"productId",
//     "consumed": false} when the product has no unconsumed purchase;
//   4 restore finished: {}, after one type-2 reply per unconsumed purchase.
constexpr int32_t kStorePurchaseReplyStatus = 0;
constexpr int32_t kStorePurchaseReplyProduct = 1;
constexpr int32_t kStorePurchaseReplyPurchase = 2;
constexpr int32_t kStorePurchaseReplyConsume = 3;
constexpr int32_t kStorePurchaseReplyRestored = 4;
// Response codes of a purchase: done, the product is not in the catalogue,
// the database failed (or another process held it too long).
constexpr int32_t kStorePurchaseResponseOK = 0;
constexpr int32_t kStorePurchaseResponseUnavailable = 4;
constexpr int32_t kStorePurchaseResponseError = 6;

// Called on the service's thread; context is Start's.
using StorePurchaseReceiver = void (*)(void* context, int32_t type, const char* json);

// Every method is called on one thread (the engine's main thread); the
// requests only queue work for the service's thread.
class IStorePurchases {
  public:
    // Starts the service's thread with its receiver; false when the thread
    // cannot start. A second Start while started keeps the first receiver.
    virtual bool Start(StorePurchaseReceiver receiver, void* context) = 0;
    // Reads the catalogue again and answers type 0.
    virtual void Activate() = 0;
    virtual void Purchase(const char* productId, const char* payload, int32_t purchaseIndex) = 0;
    // Marks the product's oldest unconsumed purchase consumed.
    virtual void Consume(const char* productId) = 0;
    virtual void RequestProduct(const char* productId) = 0;
    virtual void Restore() = 0;
    // Drops the requests not yet answered and waits for the thread to end:
    // once it returns the receiver is never called again.
    virtual void Stop() = 0;

  protected:
    ~IStorePurchases() = default;
};

// The purchase entry point: the service's one purchase interface.
using StorePurchasesFn = IStorePurchases* (*)();
constexpr const char* kStorePurchasesEntryPoint = "QuillStore_Purchases";
