// Shared fixture of the store layer's tests: a booted world whose game header
// names a store application id, over the store layer's test back end (our
// local service linked in) with a temporary folder of its own, calls of the
// steam_* built-ins by name, and Python's sqlite3 as the oracle of what the
// database holds.
//
// The temporary folder stands for the program's folder: after the boot the
// test points the layer's program-path service at a program file there (in
// place of this test program's own path, which parallel tests share), so the
// id file and the library path are the test's own. QUILL_STORE_DB names a
// database in it and XDG_DATA_HOME a data folder in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/MiniWorld.h"
#include "../../support/RunProgram.h"
#include "../../support/SqliteOracle.h"
#include "../Function/FunctionTestSupport.h"
#include "Files/Object/Object_Async.h"
#include "Files/Steam/steam_main.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/Store/test/StoreFake.h"

namespace steamtest {

using fntest::Call;
using fntest::Real;
using fntest::Str;
using support::ShellQuote;
using support::Sql;
using support::SqlAll;

// The program file the layer is told it runs from.
inline std::string g_ProgramPath;
inline const char* ProgramPath() { return g_ProgramPath.c_str(); }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The number of times part occurs in text.
inline size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Each part found after the one before it.
inline ::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& p : parts) {
        const size_t found = text.find(p, at);
        if (found == std::string::npos) return ::testing::AssertionFailure() << "missing in order: [" << p << "]";
        at = found + p.size();
    }
    return ::testing::AssertionSuccess();
}

inline double RealOf(RValue v) {
    EXPECT_EQ(v.Kind(), static_cast<uint32_t>(KIND_REAL));
    const double d = v.val;
    v.Free();
    return d;
}

inline std::string TextOf(RValue v) {
    EXPECT_EQ(v.Kind(), static_cast<uint32_t>(KIND_STRING));
    const std::string t = fntest::TextOf(v);
    v.Free();
    return t;
}

// The step event of the world's one instance runs atNextStep (when set);
// its asynchronous Steam event (69) records each map in g_SteamEvents.
constexpr int32_t kStepCode = 0;
constexpr int32_t kSteamEventCode = 1;

// One event 69 map as the event saw it: each key's value by kind.
struct SteamEvent {
    std::map<std::string, double> reals;
    std::map<std::string, std::string> texts;
    std::map<std::string, int64_t> int64s;
    double Real(const std::string& key) const { return reals.count(key) != 0 ? reals.at(key) : -999; }
    std::string Text(const std::string& key) const { return texts.count(key) != 0 ? texts.at(key) : "<none>"; }
    size_t Keys() const { return reals.size() + texts.size() + int64s.size(); }
    // The maps of a "results_list" list, read while the event ran.
    std::vector<SteamEvent> results;
};
inline std::vector<SteamEvent> g_SteamEvents;

inline SteamEvent ReadSteamMap(int32_t index) {
    SteamEvent e;
    const CDS_Map* map = DsMap_Get(index);
    for (CDS_MapEntry* entry = map != nullptr ? map->FindFirst() : nullptr; entry != nullptr;
         entry = map->FindNext(&entry->key)) {
        const std::string key = entry->key.GetString() != nullptr ? entry->key.GetString() : "";
        const RValue& v = entry->value;
        if (v.Kind() == KIND_STRING) {
            e.texts[key] = v.GetString() != nullptr ? v.GetString() : "";
        } else if (v.Kind() == KIND_INT64) {
            e.int64s[key] = v.v64;
        } else {
            e.reals[key] = v.val;
        }
    }
    if (e.reals.count("results_list") != 0) {
        const double list = e.reals.at("results_list");
        const double n = fntest::CallReal("ds_list_size", {fntest::Real(list)});
        for (double i = 0; i < n; ++i) {
            const double entry = fntest::CallReal("ds_list_find_value", {fntest::Real(list), fntest::Real(i)});
            e.results.push_back(ReadSteamMap(static_cast<int32_t>(entry)));
        }
    }
    return e;
}
inline SteamEvent ReadSteamEvent() { return ReadSteamMap(g_AsyncLoad); }

class StoreWorld {
  public:
    StoreWorld() {
        char dir[] = "/tmp/quill_store_XXXXXX";
        if (mkdtemp(dir) != nullptr) folder = dir;
        program = folder + "/quillrun";
        db = folder + "/store.db";
        setenv("QUILL_STORE_DB", db.c_str(), 1);
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        StoreFake_Reset();
        Steam_ForgetFailureForTests();
        g_SteamEvents.clear();
    }
    ~StoreWorld() {
        world.Stop();
        StoreFake_Reset();
        Steam_ForgetFailureForTests();
        unsetenv("QUILL_STORE_DB");
        unsetenv("XDG_DATA_HOME");
        if (!folder.empty()) {
            const int rc = std::system(("rm -rf " + ShellQuote(folder)).c_str());
            (void)rc;
        }
    }
    StoreWorld(const StoreWorld&) = delete;
    StoreWorld& operator=(const StoreWorld&) = delete;

    // Boots the program's start-up over a game whose header holds appId,
    // with the program path pointed into the folder; true when the game runs.
    bool Start(int32_t appId) {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Code[kStepCode] = [this](CInstance*, CInstance*) {
            if (!atNextStep) return;
            const std::function<void()> once = std::move(atNextStep);
            atNextStep = nullptr;
            once();
        };
        miniworld::g_Code[kSteamEventCode] = [](CInstance*, CInstance*) { g_SteamEvents.push_back(ReadSteamEvent()); };
        assetwriter::AssetWriter w;
        w.header().storeAppId = static_cast<uint32_t>(appId);
        w.AddObject({.name = "obj_store",
                     .events = {{.type = 3, .subtype = 0, .codeIndex = kStepCode},
                                {.type = 7, .subtype = 69, .codeIndex = kSteamEventCode}}});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances = {{.x = 0, .y = 0, .object = 0}};
        w.AddRoom(room);
        if (!world.Boot()) return false;
        // The test's own program folder in place of the test program's.
        g_ProgramPath = program;
        SteamServices services = Steam_Services();
        services.modulePath = ProgramPath;
        Steam_SetServices(services);
        return world.Start(w);
    }

    // Runs n frames; the debug console since the call.
    std::string Frames(int32_t n) {
        const size_t from = miniworld::g_Log.size();
        world.Frames(n);
        return miniworld::g_Log.substr(from);
    }

    std::string Rows(const std::string& query) const { return Sql(db, query); }
    std::vector<std::string> Rows(const std::vector<std::string>& queries) const { return SqlAll(db, queries); }

    std::string folder, program, db;
    // Runs in the step event of the next frame, once.
    std::function<void()> atNextStep;
    miniworld::MiniWorld world;
};

}  // namespace steamtest
