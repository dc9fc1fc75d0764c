// The local store service's friends and screenshots: persona names from the
// user row and the users table, overlay activations recorded (there is no
// overlay to open), and screenshots stored as rows whose id is the handle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "Platform/Store/local/StoreDatabase.h"
#include "Platform/Store/local/StoreModules.h"
#include "Platform/Store/local/StoreService.h"

namespace {

// The largest screenshot file taken in.
constexpr int64_t kMaxScreenshotBytes = 256 << 20;

std::string g_friendName;  // the text GetFriendPersonaName answers
bool g_hooked = false;

void Record(const char* page, const char* target, const int64_t* number) {
    if (!StoreService_Started()) return;
    StoreStatement s(StoreService_Database(),
                     "INSERT INTO overlay_activations (app_id, page, target, number) VALUES (?1, ?2, ?3, ?4)");
    s.Bind(1, StoreService_AppId()).Bind(2, std::string(page));
    if (target != nullptr) s.Bind(3, std::string(target));
    if (number != nullptr) s.Bind(4, *number);
    if (s.Step() != SQLITE_DONE) StoreService_Warn("the overlay activation could not be recorded: " + s.Error());
}

class Friends final : public ISteamFriends {
  public:
    const char* GetPersonaName() override { return StoreService_User().personaName.c_str(); }

    const char* GetFriendPersonaName(uint64_t steamId) override {
        g_friendName.clear();
        if (!StoreService_Started()) return g_friendName.c_str();
        if (steamId == StoreService_SteamId()) return GetPersonaName();
        StoreStatement s(StoreService_Database(), "SELECT persona_name FROM users WHERE steam_id = ?1");
        s.Bind(1, static_cast<int64_t>(steamId));
        if (s.Step() == SQLITE_ROW && sqlite3_column_type(s.get(), 0) == SQLITE_TEXT) {
            g_friendName.assign(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)),
                                static_cast<size_t>(sqlite3_column_bytes(s.get(), 0)));
        }
        return g_friendName.c_str();
    }

    bool RequestUserInformation(uint64_t, bool) override { return false; }

    void ActivateGameOverlay(const char* dialog) override { Record("dialog", dialog, nullptr); }
    void ActivateGameOverlayToUser(const char* dialog, uint64_t steamId) override {
        const int64_t id = static_cast<int64_t>(steamId);
        Record("user", dialog, &id);
    }
    void ActivateGameOverlayToWebPage(const char* url) override { Record("web", url, nullptr); }
    void ActivateGameOverlayToStore(uint32_t appId, int32_t) override {
        const int64_t id = appId;
        Record("store", nullptr, &id);
    }
};

class Screenshots final : public ISteamScreenshots {
  public:
    StoreScreenshotHandle AddScreenshotToLibrary(const char* path, const char*, int32_t width,
                                                 int32_t height) override {
        std::string bytes;
        if (!StoreService_Started() || path == nullptr || !StoreService_ReadFile(path, kMaxScreenshotBytes, &bytes))
            return kInvalidScreenshotHandle;
        StoreStatement s(StoreService_Database(),
                         "INSERT INTO screenshots (app_id, bytes, width, height) VALUES (?1, ?2, ?3, ?4)");
        s.Bind(1, StoreService_AppId()).BindBlob(2, bytes.data(), bytes.size()).Bind(3, width).Bind(4, height);
        if (s.Step() != SQLITE_DONE) {
            StoreService_Warn("the screenshot could not be stored: " + s.Error());
            return kInvalidScreenshotHandle;
        }
        const sqlite3_int64 id = sqlite3_last_insert_rowid(StoreService_Database());
        return id > 0 && id <= UINT32_MAX ? static_cast<StoreScreenshotHandle>(id) : kInvalidScreenshotHandle;
    }
    void HookScreenshots(bool hook) override { g_hooked = hook; }
};

Friends g_friends;
Screenshots g_screenshots;

}  // namespace

void StoreFriends_Forget() {
    g_friendName.clear();
    g_hooked = false;
}

ISteamFriends* StoreFriends_Interface() { return &g_friends; }
ISteamScreenshots* StoreScreenshots_Interface() { return &g_screenshots; }
