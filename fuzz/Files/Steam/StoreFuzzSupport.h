// What the store layer's fuzz targets share: a reader of the input, a quiet
// booted world with the store off, the posted events delivered and freed
// after each input, and interfaces that refuse everything, for harnesses to
// override the few methods they feed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Object/Object_Async.h"
#include "Files/Steam/steam_main.h"
#include "FuzzWorld.h"
#include "Platform/Store/StoreApi.h"
#include "support/MiniWorld.h"

namespace storefuzz {

// Walks the input once, front to back, through the cursor at_. Each read moves at_ only over bytes
// that exist, so at_ never passes size_, and Bytes relies on that. Running out is not an error:
// numbers read as 0, text is cut short and blocks are padded with zeros, so a harness can decode
// its fields without checking the length first.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // At the end this returns 0 and leaves at_ where it is, so a loop that waits for a particular
    // byte must also test At().
    uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t I32() {
        uint32_t v = 0;
        // The first byte is the lowest: 01 02 00 00 gives 0x0201, or 513, and a lone final FF
        // gives 255. The cast comes before the shift so that a top byte of 128 or more is shifted
        // as unsigned rather than into the sign bit of an int.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    // u8 n, then up to n bytes.
    std::string Text() {
        // The length byte is consumed even when nothing follows it. With 5, 'a', 'b' left in the
        // input the result is "ab". Zero bytes are kept, so the string can be longer than its
        // c_str() appears.
        const size_t n = U8();
        std::string out;
        for (size_t i = 0; i < n && at_ < size_; ++i) out += static_cast<char>(data_[at_++]);
        return out;
    }
    // n bytes into out, zeros past the input's end.
    void Bytes(void* out, size_t n) {
        // The subtraction is unsigned and cannot wrap, because at_ is at most size_.
        const size_t have = std::min(n, size_ - at_);
        // Clearing all n bytes first gives a short read its zero tail: asked for 8 with 3 left, 3
        // are copied and 5 stay 0. The caller must provide room for n bytes in out.
        std::memset(out, 0, n);
        std::memcpy(out, data_ + at_, have);
        at_ += have;
    }
    size_t At() const { return at_; }

  private:
    // Borrowed, not copied: the input must outlive the reader.
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A world with the store off (nothing registers with a client), the console
// quiet, and the harness's interfaces in the holder.
inline bool BootQuietWorld(const SteamInterfaces& fakes) {
    // Every code slot is reset to null before the boot, so no code from a harness is set when the
    // world starts.
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    assetwriter::AssetWriter w;
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::MiniWorld& world = fuzzworld::World();
    // A failure of either step returns early, before the exit hook, the quiet console and the
    // fakes are set up, so a harness must check the result.
    if (!world.Boot() || !world.Start(w)) return false;
    fuzzworld::StopAtExit();
    Console_SetQuiet(true);
    // The fakes go in last, once the world has booted and started, so neither of those steps runs
    // with them installed here.
    Steam_SetInterfacesForTests(fakes);
    return true;
}

// Delivers the posted events (nothing listens) so their maps are freed.
inline void DrainEvents() {
    HandleAsync();
    fuzzworld::EndInput();
}

// Each method answers false or 0 and ignores its arguments. Buffers and out parameters are never
// written, so after a refusal the caller still sees whatever it put there.
class NullCloud : public ISteamRemoteStorage {
  public:
    bool FileWrite(const char*, const void*, int32_t) override { return false; }
    int32_t FileRead(const char*, void*, int32_t) override { return 0; }
    bool FileForget(const char*) override { return false; }
    bool FileDelete(const char*) override { return false; }
    StoreCallHandle FileShare(const char*) override { return 0; }
    bool SetSyncPlatforms(const char*, uint32_t) override { return false; }
    bool FileExists(const char*) override { return false; }
    bool FilePersisted(const char*) override { return false; }
    int32_t GetFileSize(const char*) override { return 0; }
    // Neither quota value is set; an override that returns true must fill both.
    bool GetQuota(int32_t*, int32_t*) override { return false; }
    bool IsCloudEnabledForAccount() override { return false; }
    bool IsCloudEnabledForApp() override { return false; }
    StoreCallHandle PublishWorkshopFile(const char*, const char*, uint32_t, const char*, const char*, int32_t,
                                        const StoreStringArray*, int32_t) override {
        return 0;
    }
    StoreCallHandle UGCDownloadToLocation(uint64_t, const char*, uint32_t) override { return 0; }
};

// Refuses in the same way as NullCloud. No method looks at the handle it is given, so an override
// that hands out a nonzero query or update handle must also override the later calls it wants to
// succeed.
class NullUgc : public ISteamUGC {
  public:
    StoreUGCQueryHandle CreateQueryUserUGCRequest(uint32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                                                  uint32_t) override {
        return 0;
    }
    StoreUGCQueryHandle CreateQueryAllUGCRequest(int32_t, int32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
    StoreCallHandle SendQueryUGCRequest(StoreUGCQueryHandle) override { return 0; }
    bool GetQueryUGCResult(StoreUGCQueryHandle, uint32_t, SteamUGCDetails_t*) override { return false; }
    bool ReleaseQueryUGCRequest(StoreUGCQueryHandle) override { return false; }
    bool AddRequiredTag(StoreUGCQueryHandle, const char*) override { return false; }
    bool AddExcludedTag(StoreUGCQueryHandle, const char*) override { return false; }
    bool SetReturnLongDescription(StoreUGCQueryHandle, bool) override { return false; }
    bool SetReturnTotalOnly(StoreUGCQueryHandle, bool) override { return false; }
    bool SetAllowCachedResponse(StoreUGCQueryHandle, uint32_t) override { return false; }
    bool SetCloudFileNameFilter(StoreUGCQueryHandle, const char*) override { return false; }
    bool SetMatchAnyTag(StoreUGCQueryHandle, bool) override { return false; }
    bool SetSearchText(StoreUGCQueryHandle, const char*) override { return false; }
    bool SetRankedByTrendDays(StoreUGCQueryHandle, uint32_t) override { return false; }
    StoreCallHandle RequestUGCDetails(StorePublishedFileId, uint32_t) override { return 0; }
    StoreCallHandle CreateItem(uint32_t, int32_t) override { return 0; }
    StoreUGCUpdateHandle StartItemUpdate(uint32_t, StorePublishedFileId) override { return 0; }
    bool SetItemTitle(StoreUGCUpdateHandle, const char*) override { return false; }
    bool SetItemDescription(StoreUGCUpdateHandle, const char*) override { return false; }
    bool SetItemVisibility(StoreUGCUpdateHandle, int32_t) override { return false; }
    bool SetItemTags(StoreUGCUpdateHandle, const StoreStringArray*) override { return false; }
    bool SetItemContent(StoreUGCUpdateHandle, const char*) override { return false; }
    bool SetItemPreview(StoreUGCUpdateHandle, const char*) override { return false; }
    StoreCallHandle SubmitItemUpdate(StoreUGCUpdateHandle, const char*) override { return 0; }
    int32_t GetItemUpdateProgress(StoreUGCUpdateHandle, uint64_t*, uint64_t*) override { return 0; }
    StoreCallHandle SubscribeItem(StorePublishedFileId) override { return 0; }
    StoreCallHandle UnsubscribeItem(StorePublishedFileId) override { return 0; }
    // Agrees with GetSubscribedItems below, which also reports 0 and leaves its array alone;
    // override the two together so that the count matches the list.
    uint32_t GetNumSubscribedItems() override { return 0; }
    uint32_t GetSubscribedItems(StorePublishedFileId*, uint32_t) override { return 0; }
    uint32_t GetItemState(StorePublishedFileId) override { return 0; }
    bool GetItemInstallInfo(StorePublishedFileId, uint64_t*, char*, uint32_t, uint32_t*) override { return false; }
    bool GetItemDownloadInfo(StorePublishedFileId, uint64_t*, uint64_t*) override { return false; }
};

}  // namespace storefuzz
