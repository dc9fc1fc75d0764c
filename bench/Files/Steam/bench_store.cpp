// The step of the store layer's pump with one statistic changed per step:
// Steam_StoreStatsTick delivering the last store's answers and committing the
// change through the local service (linked in, as the test back end has it)
// to its SQLite database; beside the same upsert in one transaction on the
// same kind of database straight through sqlite3, in the same run. The ratio
// is the figure to watch.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Steam/steam_main.h"
#include "Files/Steam/steam_userstats.h"
#include "support/MiniWorld.h"

namespace {

// A folder of its own for the database and the id file; removed at the end.
class Folder {
  public:
    Folder() {
        char dir[] = "/tmp/quill_bench_store_XXXXXX";
        if (mkdtemp(dir) == nullptr) std::abort();
        path = dir;
    }
    ~Folder() {
        const int rc = std::system(("rm -rf '" + path + "'").c_str());
        (void)rc;
    }
    std::string path;
};

std::string g_ProgramPath;
const char* ProgramPath() { return g_ProgramPath.c_str(); }

void BM_StoreStatsTick(benchmark::State& state) {
    Folder folder;
    g_ProgramPath = folder.path + "/quillrun";
    setenv("QUILL_STORE_DB", (folder.path + "/store.db").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder.path + "/data").c_str(), 1);
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    assetwriter::AssetWriter w;
    w.header().storeAppId = 480;
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::MiniWorld world;
    if (!world.Boot()) std::abort();
    Console_SetQuiet(true);  // the pump's lines would go to standard output
    SteamServices services = Steam_Services();
    services.modulePath = ProgramPath;
    Steam_SetServices(services);
    if (!world.Start(w)) std::abort();
    Steam_StoreStatsTick();  // the statistics arrive
    if (SteamStats_Ready() != 1) std::abort();
    int32_t value = 0;
    for (auto _ : state) {
        if (SteamStats_SetStatInt("stat_xp", ++value) != 1) std::abort();
        Steam_StoreStatsTick();
        miniworld::g_Log.clear();
    }
    world.Stop();
    state.SetItemsProcessed(state.iterations());
}

void Check(int rc, int wanted = SQLITE_OK) {
    if (rc != wanted) std::abort();
}

// The same: one upsert of one statistic row in its own transaction, on a
// database in the service's modes with the statistics table as it makes it.
void BM_DirectSqliteUpsert(benchmark::State& state) {
    Folder folder;
    sqlite3* db = nullptr;
    Check(
        sqlite3_open_v2((folder.path + "/store.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
    Check(sqlite3_exec(db,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                       "CREATE TABLE stats (app_id INTEGER NOT NULL, name TEXT NOT NULL,"
                       " kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'avgrate')), value NOT NULL,"
                       " rate_count REAL, rate_length REAL, PRIMARY KEY (app_id, name));",
                       nullptr, nullptr, nullptr));
    sqlite3_stmt *begin = nullptr, *commit = nullptr, *put = nullptr;
    Check(sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr));
    Check(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr));
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO stats (app_id, name, kind, value, rate_count, rate_length)"
                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (app_id, name) DO UPDATE SET"
                             " kind = excluded.kind, value = excluded.value, rate_count = excluded.rate_count,"
                             " rate_length = excluded.rate_length",
                             -1, &put, nullptr));
    int32_t value = 0;
    for (auto _ : state) {
        Check(sqlite3_step(begin), SQLITE_DONE);
        sqlite3_reset(begin);
        sqlite3_bind_int64(put, 1, 480);
        sqlite3_bind_text(put, 2, "stat_xp", -1, SQLITE_STATIC);
        sqlite3_bind_text(put, 3, "int", 3, SQLITE_STATIC);
        sqlite3_bind_int64(put, 4, ++value);
        Check(sqlite3_step(put), SQLITE_DONE);
        sqlite3_reset(put);
        Check(sqlite3_step(commit), SQLITE_DONE);
        sqlite3_reset(commit);
    }
    for (sqlite3_stmt* s : {begin, commit, put}) sqlite3_finalize(s);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_StoreStatsTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectSqliteUpsert)->Unit(benchmark::kMicrosecond);
// The heap is kept rather than trimmed: the bare connection's heap is small, so
// each transaction's buffers sat at its top and were handed back to the
// kernel and faulted in again every iteration, which the booted world's large
// heap never does. Both figures then measure the same SQLite work.
int main(int argc, char** argv) {
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
