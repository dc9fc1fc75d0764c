// Workshop results of any bytes through the store layer's result handlers:
// a query's completion record and the details records the client hands back
// for each index, or one item-details record, laid out raw from the input (so
// no text need be terminated in its field). Nothing may crash or read outside
// a record, and a query's handler releases its query whatever it got.
//
// Input: u8 flags (1: I/O failure, 2: an item-details record instead of a
// query), then the record's bytes, then for a query the details records
// (each sizeof(SteamUGCDetails_t) bytes; u8 1 before each: the client has
// it). Missing bytes read as 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Steam/steam_main.h"
#include "Files/Steam/steam_ugc.h"
#include "StoreFuzzSupport.h"

namespace {

storefuzz::Reader* g_In = nullptr;

// The workshop interface as the result handlers use it: each details record
// from the input, the release counted.
class FakeUgc final : public storefuzz::NullUgc {
  public:
    bool GetQueryUGCResult(StoreUGCQueryHandle, uint32_t, SteamUGCDetails_t* details) override {
        if ((g_In->U8() & 1) == 0) return false;
        g_In->Bytes(details, sizeof *details);
        return true;
    }
    bool ReleaseQueryUGCRequest(StoreUGCQueryHandle) override {
        ++released;
        return true;
    }
    int released = 0;
};

FakeUgc g_Ugc;

bool Setup() {
    SteamInterfaces fakes;
    fakes.ugc = &g_Ugc;
    return storefuzz::BootQuietWorld(fakes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready) std::abort();
    if (size > (1u << 20)) return 0;
    storefuzz::Reader in(data, size);
    g_In = &in;
    const uint8_t flags = in.U8();
    const int before = g_Ugc.released;
    if ((flags & 2) != 0) {
        SteamUGCRequestUGCDetailsResult_t r;
        in.Bytes(&r, sizeof r);
        SteamUGC_OnDetailsResult(1, r, (flags & 1) != 0);
    } else {
        SteamUGCQueryCompleted_t r;
        in.Bytes(&r, sizeof r);
        SteamUGC_OnQueryResult(1, r, (flags & 1) != 0);
        // The handler always releases the query.
        if (g_Ugc.released != before + 1) std::abort();
    }
    storefuzz::DrainEvents();
    g_In = nullptr;
    return 0;
}
