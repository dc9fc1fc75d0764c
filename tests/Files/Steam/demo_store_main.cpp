// quillrun-store-demo: the data-file program with a small compiled game that
// uses the store, linked with the store layer's real back end (the library
// "steam_api.so" beside the program); the other layers are the test back
// ends, so it needs no display. Each code index is one behaviour that a
// test's block wires to an event:
//   0  step: waits for steam_stats_ready, then sets the achievement
//      "ach_test" and the statistic "stat_xp" to 2.5 and prints
//      "set ach=<answer> stat=<answer>"; three steps later ends the game
//   1  step: waits for steam_stats_ready, prints
//      "ach_test=<answer> stat_xp=<answer>" and ends the game
//   2  create: calls every steam_* built-in with its registered count of
//      real 0 arguments, prints "<name> <answer>" for each (an answer is
//      "real <%g>", "string [<text>]", "int64 <%lld>" or "undefined"),
//      then ends the game
//   3  step: once the store is on, uploads the scores 300, 100 and 200 to
//      the board "lb_demo" and prints "uploads <post ids>"
//   4  other 69 (the Steam event): prints "upload post=<id> success=<0|1>
//      updated=<0|1> score=<score>" for each upload's event; after the
//      third, downloads the entries around the user (-2 .. 2) and prints
//      "download <id>"; for the download's event prints
//      "downloaded status=<s> num_entries=<n> lb_name=<name>", then the
//      entries text between the lines "entries-begin" and "entries-end",
//      and ends the game
// A wait that sees the store off, or that lasts 600 steps, prints why and
// ends the game.
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Object_Async.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "Top/Quillon.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

namespace {

RValue Real(double x) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = x;
    return v;
}
RValue Text(const char* text) {
    RValue v;
    ZZCreateString(&v, text);
    return v;
}

// Calls a built-in by name with the given arguments (released after).
RValue CallByName(const char* name, std::vector<RValue> args) {
    RValue result;
    int32_t id = -1;
    if (!Code_Function_Find(name, &id)) {
        g_pOutputConsole->Output("no built-in %s\n", name);
        return result;
    }
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    ZZCallBuiltin(nullptr, nullptr, &result, static_cast<int32_t>(args.size()), id, pointers.data());
    for (RValue& a : args) a.Free();
    return result;
}

double RealByName(const char* name, std::vector<RValue> args = {}) {
    RValue r = CallByName(name, std::move(args));
    const double d = r.Kind() == KIND_REAL ? r.val : -1000;
    r.Free();
    return d;
}

void GameEnd() { CallByName("game_end", {}).Free(); }

int g_waited = 0;

// True once the statistics are here; ends the game when they never come.
bool StatsReady() {
    if (RealByName("steam_initialised") != 1) {
        g_pOutputConsole->Output("the store is off\n");
        GameEnd();
        return false;
    }
    if (RealByName("steam_stats_ready") == 1) return true;
    if (++g_waited >= 600) {
        g_pOutputConsole->Output("the statistics never arrived\n");
        GameEnd();
    }
    return false;
}

void WriteStep(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    static int s_stepsAfterSet = -1;
    if (s_stepsAfterSet >= 0) {
        if (++s_stepsAfterSet == 3) GameEnd();
        return;
    }
    if (!StatsReady()) return;
    const double ach = RealByName("steam_set_achievement", {Text("ach_test")});
    const double stat = RealByName("steam_set_stat_float", {Text("stat_xp"), Real(2.5)});
    g_pOutputConsole->Output("set ach=%g stat=%g\n", ach, stat);
    s_stepsAfterSet = 0;
}

void ReadStep(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    if (!StatsReady()) return;
    g_pOutputConsole->Output("ach_test=%g stat_xp=%g\n", RealByName("steam_get_achievement", {Text("ach_test")}),
                             RealByName("steam_get_stat_float", {Text("stat_xp")}));
    GameEnd();
}

void PrintAnswer(const char* name, RValue& r) {
    switch (r.Kind()) {
        case KIND_REAL:
            g_pOutputConsole->Output("%s real %g\n", name, r.val);
            break;
        case KIND_STRING:
            g_pOutputConsole->Output("%s string [%s]\n", name, r.GetString() ? r.GetString() : "");
            break;
        case KIND_INT64:
            g_pOutputConsole->Output("%s int64 %lld\n", name, static_cast<long long>(r.v64));
            break;
        case KIND_UNDEFINED:
            g_pOutputConsole->Output("%s undefined\n", name);
            break;
        default:
            g_pOutputConsole->Output("%s kind %u\n", name, r.Kind());
    }
}

void EveryBuiltinCreate(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    int32_t first = -1;
    if (!Code_Function_Find("steam_activate_overlay", &first)) return;
    for (int32_t id = first; id < g_BuiltinFunctionCount; ++id) {
        const char* name = nullptr;
        int32_t count = 0;
        Code_Function_Get(id, &name, nullptr, &count, nullptr);
        if (name == nullptr || std::string(name).rfind("steam_", 0) != 0) break;
        std::vector<RValue> args(static_cast<size_t>(count), Real(0));
        RValue r = CallByName(name, std::move(args));
        PrintAnswer(name, r);
        r.Free();
    }
    GameEnd();
}

void UploadStep(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    static bool s_uploaded = false;
    if (s_uploaded) return;
    if (RealByName("steam_initialised") != 1) {
        g_pOutputConsole->Output("the store is off\n");
        GameEnd();
        return;
    }
    s_uploaded = true;
    g_pOutputConsole->Output("uploads");
    for (const double score : {300.0, 100.0, 200.0})
        g_pOutputConsole->Output(" %g", RealByName("steam_upload_score", {Text("lb_demo"), Real(score)}));
    g_pOutputConsole->Output("\n");
}

// The value under key in the event's map: its real, or its text in *text.
double MapValue(const char* key, std::string* text = nullptr) {
    const CDS_Map* map = DsMap_Get(g_AsyncLoad);
    RValue k = Text(key);
    const CDS_MapEntry* e = map != nullptr ? map->FindEntry(&k) : nullptr;
    k.Free();
    if (e == nullptr) return -1000;
    if (e->value.Kind() == KIND_STRING) {
        if (text != nullptr) *text = e->value.GetString() != nullptr ? e->value.GetString() : "";
        return 0;
    }
    return e->value.Kind() == KIND_REAL ? e->value.val : -1000;
}

void BoardEvent(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    static int s_uploads = 0;
    std::string type, name, entries;
    MapValue("event_type", &type);
    if (type == "leaderboard_upload") {
        g_pOutputConsole->Output("upload post=%g success=%g updated=%g score=%g\n", MapValue("post_id"),
                                 MapValue("success"), MapValue("updated"), MapValue("score"));
        if (++s_uploads == 3) {
            g_pOutputConsole->Output(
                "download %g\n", RealByName("steam_download_scores_around_user", {Text("lb_demo"), Real(-2), Real(2)}));
        }
    } else if (type == "leaderboard_download") {
        MapValue("lb_name", &name);
        MapValue("entries", &entries);
        g_pOutputConsole->Output("downloaded status=%g num_entries=%g lb_name=%s\n", MapValue("status"),
                                 MapValue("num_entries"), name.c_str());
        g_pOutputConsole->Output("entries-begin\n%s\nentries-end\n", entries.c_str());
        GameEnd();
    }
}

const ZZNameFunction kFunctions[] = {
    {"qsl_Object_obj_write_Step_0", WriteStep},
    {"qsl_Object_obj_read_Step_0", ReadStep},
    {"qsl_Object_obj_every_Create_0", EveryBuiltinCreate},
    {"qsl_Object_obj_board_Step_0", UploadStep},
    {"qsl_Object_obj_board_Other_69", BoardEvent},
};

void FillLink(ZZLinkRecord* r) {
    r->functionCount = static_cast<int32_t>(sizeof kFunctions / sizeof kFunctions[0]);
    r->functions = kFunctions;
}

}  // namespace

int main(int argc, char** argv) {
    Quillon_InstallRunnerHooks();
    g_RunnerLoadHooks.fillLinkRecord = FillLink;
    return WinMain(argc, argv);
}
