// Shared fixture of the in-app purchase tests: a booted world (the real
// start-up) with one instance whose asynchronous event 66 records each store
// reply as iap_data shows it, over the store layer's test back end (our local
// store service linked in) with a temporary folder standing for the
// program's folder, the error console captured, and Python's sqlite3 as the
// oracle of the purchases table.
//
// After the boot the test points the bridge's program-path service at a
// program file in the folder (in place of this test program's own path,
// which parallel tests share), so the library path, the catalogue and the
// id file are the test's own. QUILL_STORE_DB names a database in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../../support/MiniWorld.h"
#include "../../support/OutputCapture.h"
#include "../../support/RunProgram.h"
#include "../../support/SqliteOracle.h"
#include "../Function/FunctionTestSupport.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_IAP.h"
#include "Files/IAP/IAPProduct_Class.h"
#include "Files/IAP/IAP_Replies.h"
#include "Files/IAP/IAP_Store.h"
#include "Files/Object/Object_Async.h"
#include "Files/Steam/steam_main.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/Store/test/StoreFake.h"

namespace iaptest {

using fntest::Call;
using fntest::CallReal;
using fntest::Real;
using fntest::Str;
using support::ShellQuote;
using support::Sql;

// Two products, as the catalogue beside the library lists them.
inline const char* kCatalogue =
    R"({"products": [)"
    R"({"productId": "coins", "title": "Coin pouch", "description": "500 coins", "price": "0.99", "type": "consumable"},)"
    R"({"productId": "ship", "title": "Star hull", "description": "A second ship", "price": "4.99",)"
    R"( "type": "durable"}]})";

// A map's entries by kind, as a script reads them.
struct MapSeen {
    std::map<std::string, double> reals;
    std::map<std::string, std::string> texts;
    double Real(const std::string& key) const { return reals.count(key) != 0 ? reals.at(key) : -999; }
    std::string Text(const std::string& key) const { return texts.count(key) != 0 ? texts.at(key) : "<none>"; }
    size_t Keys() const { return reals.size() + texts.size(); }
};

inline MapSeen ReadMap(int32_t index) {
    MapSeen seen;
    const CDS_Map* map = DsMap_Get(index);
    for (CDS_MapEntry* e = map != nullptr ? map->FindFirst() : nullptr; e != nullptr; e = map->FindNext(&e->key)) {
        const std::string key = e->key.GetString() != nullptr ? e->key.GetString() : "";
        if (e->value.Kind() == KIND_STRING) {
            seen.texts[key] = e->value.GetString() != nullptr ? e->value.GetString() : "";
        } else {
            seen.reals[key] = e->value.val;
        }
    }
    return seen;
}

// A built-in variable as the instance's code reads it.
inline double ReadBuiltin(CInstance* self, const char* name) {
    RValue out;
    if (!Variable_GetValue(self, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &out)) return -999;
    const double d = out.Kind() == KIND_REAL ? out.val : -999;
    out.Free();
    return d;
}

// One event 66 as its code saw it.
struct StoreEvent {
    double iapData;
    double asyncLoad;
    double status;  // iap_status() during the event
    MapSeen map;
};
inline std::vector<StoreEvent> g_Events;
// Runs inside the next event 66, once (after it is recorded).
inline std::function<void(CInstance*)> g_InEvent;

constexpr int32_t kStepCode = 0;
constexpr int32_t kStoreEventCode = 1;

inline std::string g_ProgramPath;
inline const char* ProgramPath() { return g_ProgramPath.c_str(); }

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A new ds_list holding the product maps given as (id, title, price) rows;
// the maps' indices are returned through maps.
inline double ProductList(const std::vector<std::vector<RValue>>& rows) {
    const double list = CallReal("ds_list_create", {});
    for (const std::vector<RValue>& row : rows) {
        const double map = CallReal("ds_map_create", {});
        static const char* keys[] = {"id", "title", "price"};
        for (size_t i = 0; i < row.size() && i < 3; ++i) {
            RValue r = Call("ds_map_add", {Real(map), Str(keys[i]), row[i]});
            r.Free();
        }
        RValue r = Call("ds_list_add", {Real(list), Real(map)});
        r.Free();
    }
    return list;
}

class IAPWorld {
  public:
    IAPWorld() {
        char dir[] = "/tmp/quill_iap_XXXXXX";
        if (mkdtemp(dir) != nullptr) folder = dir;
        program = folder + "/quillrun";
        db = folder + "/store.db";
        setenv("QUILL_STORE_DB", db.c_str(), 1);
        StoreFake_Reset();
        Steam_ForgetFailureForTests();
        g_Events.clear();
        g_InEvent = nullptr;
    }
    ~IAPWorld() {
        world.Stop();
        Error_ClearEndedOnError();
        StoreFake_Reset();
        Steam_ForgetFailureForTests();
        unsetenv("QUILL_STORE_DB");
        g_InEvent = nullptr;
        if (!folder.empty()) {
            const int rc = std::system(("rm -rf " + ShellQuote(folder)).c_str());
            (void)rc;
        }
    }
    IAPWorld(const IAPWorld&) = delete;
    IAPWorld& operator=(const IAPWorld&) = delete;

    // Boots the program's start-up with the program path in the folder (with
    // -noerrors: reports go to the error console, no dialog waits). No
    // library: every open of the store library fails as for a missing file.
    bool Start(bool library = true, const std::vector<std::string>& commandLine = {"quillrun", "-noerrors"}) {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Code[kStepCode] = [this](CInstance*, CInstance*) {
            if (!atNextStep) return;
            const std::function<void()> once = std::move(atNextStep);
            atNextStep = nullptr;
            once();
        };
        miniworld::g_Code[kStoreEventCode] = [](CInstance* self, CInstance*) {
            const double data = ReadBuiltin(self, "iap_data");
            g_Events.push_back({data, ReadBuiltin(self, "async_load"), CallReal("iap_status", {}),
                                ReadMap(static_cast<int32_t>(data))});
            if (g_InEvent) {
                const std::function<void(CInstance*)> once = std::move(g_InEvent);
                g_InEvent = nullptr;
                once(self);
            }
        };
        assetwriter::AssetWriter w;
        w.header().storeAppId = static_cast<uint32_t>(storeAppId);
        w.AddObject({.name = "obj_shop",
                     .events = {{.type = 3, .subtype = 0, .codeIndex = kStepCode},
                                {.type = 7, .subtype = 66, .codeIndex = kStoreEventCode}}});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances = {{.x = 0, .y = 0, .object = 0}};
        w.AddRoom(room);
        if (!world.Boot(commandLine)) return false;
        if (!ownProgramFolder) return world.Start(w);
        // The test's own program folder in place of the test program's.
        g_ProgramPath = program;
        IAPStore_SetServices({.modulePath = ProgramPath});
        SteamServices steam = Steam_Services();
        steam.modulePath = ProgramPath;
        Steam_SetServices(steam);
        if (!library) StoreFake_FailLoad(126);
        return world.Start(w);
    }

    void Catalogue(const std::string& text) const { WriteFile(folder + "/store_catalogue.json", text); }

    // Waits (up to a minute) until the store has posted at least n replies
    // not yet taken, so that the next frame's asynchronous pass sees them.
    bool WaitForReplies(size_t n = 1) const {
        for (int i = 0; i < 6000; ++i) {
            if (IAP_PendingReplies() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Runs frames until the store status leaves `from` (up to a minute of
    // waiting for the store's thread); the error console since the call.
    std::string FramesUntilStatusLeaves(int32_t from) {
        for (int i = 0; i < 6000 && IAP_Status() == from; ++i) {
            if (IAP_PendingReplies() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            world.Frames(1);
        }
        return console.Take();
    }

    // One frame once the store's next reply is in; the error console since
    // the last take.
    std::string FrameAfterReply() {
        EXPECT_TRUE(WaitForReplies());
        world.Frames(1);
        return console.Take();
    }

    std::string Rows(const std::string& query) const { return Sql(db, query); }

    std::string folder, program, db;
    // The game header's store application id (0: the store layer stays off).
    int32_t storeAppId = 0;
    // False: the program path stays the one start-up installs (this test
    // program's own).
    bool ownProgramFolder = true;
    std::function<void()> atNextStep;
    // The error console (BILLING lines, error reports) for the world's life.
    support::OutputCapture console;
    miniworld::MiniWorld world;
};

}  // namespace iaptest
