// Shared by the resource built-in tests: a game booted through the real
// start-up whose block holds the sprite editing tests' sprites (frames on a
// texture page, a vector and a skeleton sprite), a background on that page,
// fonts, paths, scripts with compiled functions of their own, timelines,
// objects and two rooms; reports captured instead of shown, a save area of
// the test's own, and the built-ins called by index through the call bridge.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../support/TempSaveArea.h"
#include "../Sprite/SpriteEditSupport.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Object/Object_Async.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "FontChunk.h"
#include "FunctionTestSupport.h"
#include "PathChunk.h"
#include "support/MiniWorld.h"

namespace restest {

using fntest::Call;
using fntest::CallOn;
using fntest::CallReal;
using fntest::CallText;
using fntest::Real;
using fntest::Str;

// Sprites come from spriteedit::Game: kSmall (2 frames), kBig (3 frames of
// 32 x 32), the vector sprite kVector and the skeleton sprite kSkeleton.
using spriteedit::kBig;
using spriteedit::kSkeleton;
using spriteedit::kSmall;
using spriteedit::kVector;

// Objects: obj_a has a step event; obj_b's parent is obj_a; obj_c stands
// alone; the fourth shares its name with a sprite; obj_listener hears the
// image-loaded event.
enum : int32_t { kObjA, kObjB, kObjC, kObjBoth, kObjListener, kObjects };
// Scripts and their code indices (the same numbers).
enum : int32_t { kScrProbe, kScrNested, kScrFails, kScripts };
// Further code indices.
enum : int32_t { kStepA = kScripts, kImageLoaded };
// Rooms: rm_edit (first, from the sprite game), rm_second.
enum : int32_t { kRoomEdit, kRoomSecond };

// What scr_probe saw of its call.
struct Probe {
    int32_t calls = 0;
    int32_t argc = -1;
    int32_t argumentCount = -1;  // argument_count inside
    std::vector<double> reals;   // each argument's real, NaN for other kinds
    std::vector<std::string> texts;
};
inline Probe g_Probe;
// The step event of obj_a: the ids of the instances it ran for.
inline std::vector<int32_t> g_StepSelves;
// The "id" and "status" of each image-loaded event's async_load map, in
// arrival order.
inline std::vector<std::pair<double, double>> g_ImageEvents;

inline double RealOr(const RValue& v, double other) { return v.Kind() == KIND_REAL ? v.val : other; }

// Records its arguments and returns the string "done".
inline void ProbeScript(CInstance*, CInstance*, RValue& result, int32_t argc, RValue** args) {
    Probe& p = g_Probe;
    ++p.calls;
    p.argc = argc;
    p.argumentCount = g_ScriptArgumentCount;
    p.reals.clear();
    p.texts.clear();
    for (int32_t i = 0; i < argc; ++i) {
        p.reals.push_back(RealOr(*args[i], std::nan("")));
        p.texts.push_back(fntest::TextOf(*args[i]));
    }
    ZZSetString(&result, "done");
}
// Executes a missing script: a non-fatal report from inside a script.
inline void NestedScript(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
    g_Probe.argumentCount = g_ScriptArgumentCount;
    RValue r = Call("script_execute", {Real(999)});
    r.Free();
    result.Free();
    result.kind = KIND_REAL;
    result.val = 7;
}
// Raises a fatal run-time error, which ends in the report handler the test
// installs.
inline void FailingScript(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    ZZError("scr_fails: something went wrong");
}

inline std::string g_ZZErrors;
inline void RecordZZError(const char* text) { g_ZZErrors += std::string(text) + "\n"; }

// The miniworld's compiled functions with the scripts' own in front.
inline const std::array<ZZNameFunction, miniworld::kCodeSlots>& FunctionTable() {
    static const auto table = [] {
        std::array<ZZNameFunction, miniworld::kCodeSlots> t = miniworld::kTable;
        t[kScrProbe] = {"qsl_Script_scr_probe", ProbeScript};
        t[kScrNested] = {"qsl_Script_scr_nested", NestedScript};
        t[kScrFails] = {"qsl_Script_scr_fails", FailingScript};
        return t;
    }();
    return table;
}

inline assetwriter::AssetWriter Game(const std::vector<uint8_t>& png, bool newAudio) {
    // The fonts use no page entry; their TPAG writer is the sprites' to replace.
    assetwriter::AssetWriter w = spriteedit::Game(png, [](assetwriter::AssetWriter& fonts) {
        assetwriter::SetFontChunks(fonts,
                                   {assetwriter::Font{.name = "fnt_bold", .fontName = "Serif", .size = 14, .bold = 1},
                                    assetwriter::Font{.name = "fnt_plain", .firstWord = 40, .last = 90}},
                                   {});
    });
    if (newAudio) w.options().flags |= assetwriter::optionflag::kNewAudio;
    w.AddSound({.name = "snd_beep"});
    w.AddBackground({.name = "bg_page", .transparent = 1, .smooth = 0, .preload = 1, .pageEntry = 4});
    assetwriter::SetPathChunk(
        w,
        {assetwriter::Path{
             .name = "pth_square", .closed = 1, .points = {{10, 20, 100}, {50, 20, 80}, {50, 70, 60}, {10, 70, 100}}},
         assetwriter::Path{.name = "pth_open", .points = {{0, 0, 100}, {30, 40, 50}}}});
    w.AddScript({.name = "scr_probe", .codeIndex = kScrProbe});
    w.AddScript({.name = "scr_nested", .codeIndex = kScrNested});
    w.AddScript({.name = "scr_fails", .codeIndex = kScrFails});
    w.AddTimeline({.name = "tl_empty"});
    w.AddTimeline({.name = "tl_two", .moments = {{.step = 5, .codeIndex = kStepA}, {.step = 12, .codeIndex = kStepA}}});
    w.AddObject({.name = "obj_a", .events = {{.type = 3, .subtype = 0, .codeIndex = kStepA}}});
    w.AddObject({.name = "obj_b", .parent = kObjA});
    w.AddObject({.name = "obj_c", .depth = 5});
    w.AddObject({.name = "spr_small", .solid = true});
    w.AddObject({.name = "obj_listener", .events = {{.type = 7, .subtype = 60, .codeIndex = kImageLoaded}}});
    w.AddRoom({.name = "rm_second", .width = 320, .height = 240, .speed = 30});
    return w;
}

struct Report {
    std::string text;
    bool fatal;
};
inline std::vector<Report> g_Reports;
inline void Capture(const char* text, bool fatal) { g_Reports.push_back({text != nullptr ? text : "", fatal}); }

class ResourceWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Code[kStepA] = [](CInstance* self, CInstance*) { g_StepSelves.push_back(self->id); };
        miniworld::g_Code[kImageLoaded] = [](CInstance*, CInstance*) {
            const CDS_Map* map = DsMap_Get(g_AsyncLoad);
            auto read = [map](const char* name) {
                RValue key;
                ZZSetString(&key, name);
                const CDS_MapEntry* e = map != nullptr ? map->FindEntry(&key) : nullptr;
                key.Free();
                return e != nullptr ? RealOr(e->value, -2) : -3;
            };
            g_ImageEvents.emplace_back(read("id"), read("status"));
        };
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Link.functions = FunctionTable().data();
        miniworld::g_Link.functionCount = miniworld::kCodeSlots;
        g_Probe = Probe{};
        g_StepSelves.clear();
        g_ImageEvents.clear();
        g_Reports.clear();
        g_ZZErrors.clear();
        png_ = support::EncodePng(spriteedit::PageRgba(), spriteedit::kPageW, spriteedit::kPageH);
    }
    void TearDown() override {
        ZZError_SetReportHandler(nullptr);
        world_.Stop();
        miniworld::g_Link = miniworld::Link{};
        Error_SetReportSink(nullptr);
    }

    // Boots the game to its first room; reports are captured from then on.
    void Start(bool newAudio = false) {
        ASSERT_TRUE(world_.Start(Game(png_, newAudio))) << miniworld::g_Log;
        Error_SetReportSink(Capture);
        miniworld::g_Log.clear();
    }

    // The texts of the reports since the last call, and forgets them.
    static std::vector<std::string> TakeReports() {
        std::vector<std::string> out;
        for (const Report& r : g_Reports) out.push_back(r.text);
        g_Reports.clear();
        return out;
    }
    // The debug console since the last call, and forgets it; the save
    // area's note of its folder is left out.
    static std::string TakeLog() {
        std::string log;
        std::istringstream lines(miniworld::g_Log);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("SavePrePend", 0) != 0) log += line + "\n";
        miniworld::g_Log.clear();
        return log;
    }

    support::TempSaveArea saveArea_;
    std::vector<uint8_t> png_;
    miniworld::MiniWorld world_;
};

}  // namespace restest
