/*
 * Gives scripts the client's cloud files and publishes workshop items from them. The file
 * operations ask for the interface on each call and answer 0 or false when it is null. Publication
 * is asynchronous: the file and an optional preview are shared first, and the last share answer
 * either sends the publish call or gives up. One shared record holds the publication under way, so
 * a second request is turned down until the first has ended. Start-up has to run after the
 * client's entry points are bound, because the callback holder is built from the registry.
 */
#include "Files/Steam/steam_remotestorage.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Steam/steam_holders.h"
#include "Files/Steam/steam_main.h"

namespace {

constexpr int kPathBytes = 1024;
// A local file of this size or more is not uploaded: the size is an int32.
constexpr long long kMaxLocalFile = 2LL << 30;

// Receives the answer to the publish call. The registry is read at construction, so an object made
// before binding would get an empty one.
class RemoteStorageCallbacks {
  public:
    RemoteStorageCallbacks() : publish(Steam_CallbackRegistry()) {}
    void OnPublished(RemoteStoragePublishFileResult_t* r, bool ioFailure);
    CCallResult<RemoteStorageCallbacks, RemoteStoragePublishFileResult_t> publish;
};

// The publication under way. The texts are copies because the publish call is made later, from a
// share's answer, when the script's pointers may no longer be valid. pendingShares counts the
// share answers still due, and shareFailed remembers a failure among them until the last one
// arrives.
struct Publication {
    bool inProgress = false;
    bool shareFailed = false;
    int32_t pendingShares = 0;
    std::string file, preview, title, description;
};

std::unique_ptr<RemoteStorageCallbacks> g_callbacks;
Publication g_publication;
// Waits for share answers, both those of a publication and those of single shares from scripts.
SteamHolders g_shares;

ISteamRemoteStorage* Cloud() { return Steam_Interfaces().remoteStorage; }

// A missing user interface counts as not logged on.
bool LoggedOn() {
    ISteamUser* user = Steam_Interfaces().user;
    return user != nullptr && user->BLoggedOn();
}

void RemoteStorageCallbacks::OnPublished(RemoteStoragePublishFileResult_t* r, bool ioFailure) {
    if (r->result == kStoreResultOK && !ioFailure) {
        g_pDebugConsole->Output("workshop publish success\n");
    } else {
        g_pDebugConsole->Output("Error publishing to workshop - error code %d\n", r->result);
    }
    // Cleared on success and on failure alike; otherwise no further publication could start.
    g_publication.inProgress = false;
}

// Runs once for each share of a publication. A failure is only noted here, and the decision waits
// for the last answer, so a late answer cannot fall into the count of a following publication.
void OnPublishShare(const RemoteStorageFileShareResult_t& r, bool ioFailure) {
    if (ioFailure) {
        g_pDebugConsole->Output("File share failed: IO Failure\n");
        g_publication.shareFailed = true;
    } else if (r.result != kStoreResultOK) {
        g_pDebugConsole->Output("File share failed with error: %d\n", r.result);
        g_publication.shareFailed = true;
    } else {
        g_pDebugConsole->Output("File share success\n");
    }
    // With a preview the count goes from 2 to 1 and returns, then from 1 to 0 and goes on; without
    // one the first answer goes straight on.
    if (--g_publication.pendingShares > 0) return;
    if (g_publication.shareFailed || Cloud() == nullptr || g_callbacks == nullptr) {
        g_publication.inProgress = false;
        return;
    }
    ISteamUtils* utils = Steam_Interfaces().utils;
    // Without a preview its name is passed as an empty string, and without the utilities interface
    // the application id is 0.
    const StoreCallHandle call = Cloud()->PublishWorkshopFile(
        g_publication.file.c_str(), g_publication.preview.c_str(), utils != nullptr ? utils->GetAppID() : 0,
        g_publication.title.c_str(), g_publication.description.c_str(), 0, nullptr, 0);
    g_callbacks->publish.Set(call, g_callbacks.get(), &RemoteStorageCallbacks::OnPublished);
    // A refused call has no answer to wait for.
    if (call == 0) g_publication.inProgress = false;
}

// Expects a cloud interface and a pendingShares that already counts this share: a refused call is
// answered before Share returns, and that answer lowers the count.
void Share(const char* name) {
    const StoreCallHandle call = Cloud()->FileShare(name);
    if (!g_shares.Wait<RemoteStorageFileShareResult_t>(call, OnPublishShare)) {
        // Refused at once: answered as a failed share.
        RemoteStorageFileShareResult_t refused{};
        refused.result = kStoreResultFail;
        OnPublishShare(refused, false);
    }
}

}  // namespace

void Steam_RemoteStorage_Init() {
    g_publication = Publication{};
    g_callbacks = std::make_unique<RemoteStorageCallbacks>();
}

// The waiting shares are dropped before the callback holder and the record they work on. A
// publication under way is forgotten, not finished.
void Steam_RemoteStorage_Release() {
    g_shares.Clear();
    g_callbacks.reset();
    g_publication = Publication{};
}

int32_t SteamCloud_IsEnabledForApp() { return Cloud() != nullptr && Cloud()->IsCloudEnabledForApp() ? 1 : 0; }
int32_t SteamCloud_IsEnabledForAccount() { return Cloud() != nullptr && Cloud()->IsCloudEnabledForAccount() ? 1 : 0; }
// Unlike its neighbours it needs no "? 1 : 0", since the bool converts to 1 or 0 by itself.
int32_t SteamCloud_FilePersisted(const char* name) { return Cloud() != nullptr && Cloud()->FilePersisted(name); }

// Answers 0 both for a failed query and for a missing interface, so 0 does not prove that the
// quota is nil.
int32_t SteamCloud_QuotaTotal() {
    int32_t total = 0, available = 0;
    return Cloud() != nullptr && Cloud()->GetQuota(&total, &available) ? total : 0;
}
int32_t SteamCloud_QuotaFree() {
    int32_t total = 0, available = 0;
    return Cloud() != nullptr && Cloud()->GetQuota(&total, &available) ? available : 0;
}

// Writes the smaller of size and dataLength, and nothing for a negative size: size 10 with 4 bytes
// of data writes 4, and size -1 writes 0. The cast of dataLength cannot overflow, because it is
// made only when dataLength is below an int32 size.
int32_t SteamCloud_FileWrite(const char* name, const void* data, int32_t size, size_t dataLength) {
    if (Cloud() == nullptr) return 0;
    // Never past the bytes the caller has.
    const int32_t n = size < 0 ? 0 : static_cast<size_t>(size) > dataLength ? static_cast<int32_t>(dataLength) : size;
    // A forgotten file keeps its bytes, and a failed write the old ones.
    Cloud()->FileForget(name);
    if (!Cloud()->FileWrite(name, data, n)) return 0;
    // Set once the write has succeeded, with all 32 bits of the mask on; its own result does not
    // change the answer.
    Cloud()->SetSyncPlatforms(name, 0xFFFFFFFFu);
    return 1;
}

// Looks in the save area first, so a saved file hides a bundled one of the same name. The cloud
// file is touched only after the whole local file has been read.
int32_t SteamCloud_FileWriteFromFile(const char* cloudName, const char* localName) {
    char path[kPathBytes] = {};
    if (LoadSave_SaveFileExists(localName)) {
        LoadSave_SavePath(path, kPathBytes, localName);
    } else if (LoadSave_BundleFileExists(localName)) {
        LoadSave_BundlePath(path, kPathBytes, localName);
    } else {
        g_pDebugConsole->Output("Failed to find local file %s\n", localName);
        return 0;
    }
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        g_pDebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return 0;
    }
    // Stays -1 when the seek fails, and ftell reports failure as -1 too, so one test below catches
    // both.
    long long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    // The largest accepted file is 2147483647 bytes, the highest int32, which keeps the cast in
    // the last line exact.
    if (length < 0 || length >= kMaxLocalFile || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 0;
    }
    // The extra byte keeps the buffer from being empty for a file of length 0, which is still
    // uploaded as an empty cloud file.
    std::vector<char> bytes(static_cast<size_t>(length) + 1, 0);
    const size_t got = std::fread(bytes.data(), 1, static_cast<size_t>(length), f);
    std::fclose(f);
    if (got != static_cast<size_t>(length)) return 0;
    return SteamCloud_FileWrite(cloudName, bytes.data(), static_cast<int32_t>(length), static_cast<size_t>(length));
}

// Fills text only on success; on false it keeps its old content. An empty cloud file also answers
// false. A file holding "ab", a zero byte and "cd" yields "ab".
bool SteamCloud_FileRead(const char* name, std::string* text) {
    if (Cloud() == nullptr) return false;
    if (!Cloud()->FileExists(name)) {
        g_pDebugConsole->Output("File read failed: file does not exist\n");
        return false;
    }
    const int32_t size = Cloud()->GetFileSize(name);
    if (size <= 0) return false;
    // The extra zero byte ends the text when the file has none of its own; without it the assign
    // below would read past the buffer.
    std::vector<char> bytes(static_cast<size_t>(size) + 1, 0);
    if (Cloud()->FileRead(name, bytes.data(), size) != size) return false;
    text->assign(bytes.data());  // up to the first zero byte
    return true;
}

int32_t SteamCloud_FileDelete(const char* name) { return Cloud() != nullptr && Cloud()->FileDelete(name) ? 1 : 0; }
int32_t SteamCloud_FileExists(const char* name) { return Cloud() != nullptr && Cloud()->FileExists(name) ? 1 : 0; }
double SteamCloud_FileSize(const char* name) { return Cloud() != nullptr ? Cloud()->GetFileSize(name) : 0; }

// Answers 1 once the share has been requested, without waiting for the outcome; an answer that
// arrives later is only printed. The handler leaves g_publication alone, so a single share during
// a publication does not disturb its count.
int32_t SteamCloud_FileShare(const char* name) {
    if (Cloud() == nullptr) return 0;
    if (!LoggedOn()) {
        g_pDebugConsole->Output("File share failed: must be logged on\n");
        return 0;
    }
    if (!Cloud()->FileExists(name)) {
        g_pDebugConsole->Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return 0;
    }
    g_pDebugConsole->Output("Uploading %s to cloud...\n", name);
    g_shares.Wait<RemoteStorageFileShareResult_t>(
        Cloud()->FileShare(name), [](const RemoteStorageFileShareResult_t& r, bool ioFailure) {
            if (ioFailure) {
                g_pDebugConsole->Output("File share failed : IO Failure\n");
            } else if (r.result != kStoreResultOK) {
                g_pDebugConsole->Output("File share failed with error: %d\n", r.result);
            } else {
                g_pDebugConsole->Output("File share success\n");
            }
        });
    return 1;
}

// Answers 1 when the publication was accepted, which says nothing about its success: shares and
// publish call report on the console later. The checks come before any change to the record, so a
// rejected request leaves it as it was.
int32_t SteamCloud_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                                       const char* description) {
    if (Cloud() == nullptr) return 0;
    if (g_publication.inProgress) {
        g_pDebugConsole->Output("Workshop publish already in progress...\n");
        return 0;
    }
    if (!Cloud()->FileExists(file)) {
        g_pDebugConsole->Output("Write file \"%s\" to remote storage first\n", file);
        return 0;
    }
    // An empty name means no preview: it is neither looked up nor shared.
    const bool withPreview = preview[0] != '\0';
    if (withPreview && !Cloud()->FileExists(preview)) {
        g_pDebugConsole->Output("Write file \"%s\" to remote storage first\n", preview);
        return 0;
    }
    if (!LoggedOn()) {
        g_pDebugConsole->Output("Workshop publish error - user must be logged on\n");
        return 0;
    }
    g_pDebugConsole->Output("workshop publish - uploading to cloud...\n");
    g_publication.inProgress = true;
    g_publication.shareFailed = false;
    // The full count has to stand before the first Share. If that share is refused at once, 2
    // drops to 1 and the publication still waits for the preview; a count raised share by share
    // would reach 0 too early.
    g_publication.pendingShares = withPreview ? 2 : 1;
    g_publication.file = file;
    g_publication.preview = preview;
    g_publication.title = title;
    g_publication.description = description;
    Share(file);
    // Shared even when the first share has already failed, because the count reaches 0 and frees
    // the record only after both answers.
    if (withPreview) Share(preview);
    return 1;
}
