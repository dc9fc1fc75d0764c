// Store replies of any type and any JSON text through the in-app purchase
// bridge: posted as the store posts them and drained by the asynchronous
// pass's pump (IAP_ProcessEvents, which builds each reply's map and hands it
// to IAP_OnStoreReply), with two products declared, two purchases made, one
// request with the store and two deferred. Every parsed object must be
// released once its reply is handled, and the store status must stay one of
// its six values.
//
// Input: records one after another, each an i8 reply type, a u16 length
// (little-endian) and that many bytes of text, to the end of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_IAP.h"
#include "Files/IAP/IAP_Replies.h"
#include "Files/Support/Support_DS_Builder.h"
#include "FuzzWorld.h"
#include "Platform/Store/test/StoreFake.h"

namespace {

bool Setup() {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    assetwriter::AssetWriter w;
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::MiniWorld& world = fuzzworld::World();
    if (!world.Boot() || !world.Start(w)) return false;
    fuzzworld::StopAtExit();
    Console_SetQuiet(true);
    // No store library: an activation is answered at once, and no thread runs.
    StoreFake_FailLoad(126);
    return true;
}

// Calls the built-in by name as compiled code does; the arguments and the
// result are released afterwards.
void Builtin(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    if (!Code_Function_Find(name, &id)) std::abort();
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result;
    ZZCallBuiltin(nullptr, nullptr, &result, static_cast<int32_t>(args.size()), id, pointers.data());
    result.Free();
    for (RValue& a : args) a.Free();
}

RValue Text(const char* text) {
    RValue v;
    ZZCreateString(&v, text);
    return v;
}

RValue Number(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

// The products, purchases and requests every input starts from.
int32_t Prepare() {
    IAP_Reset();
    std::vector<RValue> args(1);
    args[0] = Text(R"({"coins": {"title": "Coins"}, "ship": {}})");
    Builtin("iap_activate", std::move(args));
    IAP_PostStoreReply(0);
    IAP_PostReply(2, R"({"productId": "coins", "orderId": "A", "purchaseToken": "tA", "purchaseState": 0})");
    IAP_PostReply(2, R"({"productId": "ship", "orderId": "B", "purchaseToken": "tB", "purchaseState": 0})");
    IAP_ProcessEvents();
    args.clear();
    args.push_back(Text("coins"));
    args.push_back(Text("p"));
    Builtin("iap_acquire", std::move(args));
    args.clear();
    args.push_back(Text("ship"));
    Builtin("iap_consume", std::move(args));
    const int32_t map = DsMap_CreateFromEntries(0);
    args.clear();
    args.push_back(Text("ship"));
    args.push_back(Number(map));
    Builtin("iap_product_details", std::move(args));
    return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready) std::abort();
    const int32_t map = Prepare();
    if (IAP_Status() != 2 || IAP_DeferredCount() != 2 || IAP_PurchaseSlotCount() != 3) std::abort();
    size_t at = 0;
    while (at + 3 <= size) {
        const int32_t type = static_cast<int8_t>(data[at]);
        const size_t n = std::min<size_t>(data[at + 1] | static_cast<size_t>(data[at + 2]) << 8, size - at - 3);
        IAP_PostReply(type, std::string(reinterpret_cast<const char*>(data + at + 3), n).c_str());
        at += 3 + n;
    }
    IAP_ProcessEvents();
    if (IAP_HeldJsonCount() != 0) std::abort();
    if (IAP_Status() < -2 || IAP_Status() > 3) std::abort();
    DsMap_Destroy(map);
    IAP_Reset();
    fuzzworld::EndInput();
    return 0;
}
