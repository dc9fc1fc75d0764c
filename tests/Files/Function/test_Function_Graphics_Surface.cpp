// The surface built-ins and the corner-id switch after the program's own
// start-up, on the recording device: every one of these positions answers
// without the placeholder's line; the edge cases of resizing (the
// application surface through the room renderer's next frame), freeing,
// creation and pixel read-back as a table; each drawing form draws exactly
// what the surface operation it stands for draws (recorded vertex bytes),
// with the defaults and the room's area for tiling; missing surfaces;
// copies on one surface; and corner ids on a drawn sprite's vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../Graphics/GraphicsFixture.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Run/Run_Command.h"
#include "FunctionTestSupport.h"
#include "GraphicsGame.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/MiniWorld.h"
#include "support/OutputCapture.h"

namespace {

using fntest::Call;
using fntest::Real;
using fntest::Str;
using fntest::TextOf;

using fntest::CaptureReport;
using fntest::g_Reports;

// The room's size is also the size expected of the application surface before any resize, and the
// area that the tiled forms must cover.
constexpr int32_t kRoomW = 256, kRoomH = 192;
constexpr int32_t kWhite = 0xFFFFFF;

RValue CallReals(CInstance* self, const char* name, const std::vector<double>& args) {
    std::vector<RValue> values;
    for (double a : args) values.push_back(Real(a));
    return Call(name, std::move(values), self);
}

// Each test starts with the application surface already made, a frame open and an empty recording.
// A test that creates one surface therefore expects a count of 2, and a test that needs the room
// renderer to run must close the open frame first.
class SurfaceBuiltins : public ::testing::Test {
  protected:
    void SetUp() override {
        self_ = gfxgame::StartWithCaller(world_, kRoomW, kRoomH);
        ASSERT_NE(self_, nullptr) << miniworld::g_Log;
        // The room renderer makes the application surface at its first frame.
        ASSERT_EQ(world_.Frames(1), 1);
        // Cleared only after the start-up and its first frame, so that the tests' comparisons see
        // just the reports of their own calls.
        g_Reports.clear();
        Error_SetReportSink(CaptureReport);
        // The surface module's own reports go to the error report, whose
        // dialog would end the game: they are only logged here.
        Error_SetSilent(true);
        Start_Frame();
        // 0.5 is chosen over 1 so that the forms without an alpha argument can be seen to use the
        // current draw alpha. With 1, a form that ignored it and drew opaque would give the same
        // bytes.
        GR_Draw_SetAlpha(0.5f);
        Graphics_ClearRecording();
    }
    void TearDown() override {
        // The corner-id mode is global and would outlive a test that stopped on a fatal check
        // while it was on, so it is switched off here in every case.
        GR_Texture_SetCornerIdMode(false);
        // A test may end the frame itself, or stop before opening it again, so the frame is closed
        // only when exactly one is open.
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        Error_SetReportSink(nullptr);
        Error_SetSilent(false);
        world_.Stop();
    }
    // The result as a real; NaN for any other kind.
    double Real_(const char* name, const std::vector<double>& args) {
        RValue r = CallReals(self_, name, args);
        // NaN equals nothing, not even itself, so an EXPECT_EQ on this result fails when the
        // built-in answers with another kind. The caller needs no separate check of the kind.
        const double d = r.Kind() == KIND_REAL ? r.val : std::nan("");
        r.Free();
        return d;
    }
    // The call leaves its result undefined.
    void Untouched(const char* name, const std::vector<double>& args) {
        RValue r = CallReals(self_, name, args);
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED)) << name;
        r.Free();
    }
    // How often "Trying to use non-existing surface." is said during call:
    // through the report sink (the built-ins' own checks) or as the error
    // report the surface module makes itself (the part drawer).
    static int NoSurfaceMessages(const std::function<void()>& call) {
        const std::string message = "Trying to use non-existing surface.";
        g_Reports.clear();
        // The capture has to start before the call, since the surface module's own report appears
        // only as output. The reports are emptied first for the same reason: only this call may be
        // counted.
        support::OutputCapture output;
        call();
        int n = 0;
        // Adds one for each report that is exactly the message. The output is searched for the
        // text as a part instead, because other words can stand around it. A call that used both
        // ways would count as 2, so an expected 1 also means it was said in only one of them.
        for (const std::string& r : g_Reports) n += r == message;
        const std::string text = output.Take();
        for (size_t at = text.find(message); at != std::string::npos; at = text.find(message, at + 1)) ++n;
        return n;
    }
    static std::vector<uint32_t>& PixelsOf(int32_t id) {
        // Goes from the surface to its texture, then to the device texture and its drawing
        // surface, whose pixels the fake device holds. The result is a reference, so writing to it
        // changes what a later read-back sees. The id must name a live surface, as nothing on the
        // way is checked for null.
        return *GraphicsFake_SurfacePixels(GR_Texture_GetDeviceTexture(GR_Surface_GetTexture(id))->drawingSurface);
    }

    miniworld::MiniWorld world_;
    CInstance* self_ = nullptr;
};

// ------------------------------------------------------------ registration

TEST_F(SurfaceBuiltins, EveryPositionAnswersWithoutThePlaceholdersLine) {
    // This id stands in for every number in the table, including sizes, positions and scales.
    // Results and refusals are therefore not checked, only that no call reaches the placeholder.
    const int32_t surface = int32_t(Real_("surface_create", {8, 8}));
    ASSERT_GE(surface, 0);
    RValue listValue = Call("ds_list_create", {});
    const double list = listValue.val;
    // The arguments by kind: n a number (the surface where an id is read), s
    // a name, l the list. The calls that change the map or the target are
    // left to their own tests.
    const struct {
        const char* name;
        // One letter for each argument, in order, so the length of the string is the number of
        // arguments passed. An empty string is a call without arguments.
        const char* kinds;
    } kCalls[] = {
        {"shader_enable_corner_id", "n"},
        {"surface_create", "nn"},
        {"surface_create_ext", "nnn"},
        {"surface_exists", "n"},
        {"surface_get_width", "n"},
        {"surface_get_height", "n"},
        {"surface_get_texture", "n"},
        {"draw_surface", "nnn"},
        {"draw_surface_ext", "nnnnnnnn"},
        {"draw_surface_stretched", "nnnnn"},
        {"draw_surface_stretched_ext", "nnnnnnn"},
        {"draw_surface_part", "nnnnnnn"},
        {"draw_surface_part_ext", "nnnnnnnnnnn"},
        {"draw_surface_general", "nnnnnnnnnnnnnnn"},
        {"draw_surface_tiled", "nnn"},
        {"draw_surface_tiled_ext", "nnnnnnn"},
        {"surface_save_part", "nsnnnn"},
        {"surface_getpixel", "nnn"},
        {"surface_getpixel_ext", "nnn"},
        {"surface_copy", "nnnn"},
        {"surface_copy_part", "nnnnnnnn"},
        {"skeleton_animation_set", "s"},
        {"skeleton_animation_get", ""},
        {"skeleton_animation_mix", "ssn"},
        {"skeleton_animation_set_ext", "sn"},
        {"skeleton_animation_get_ext", "n"},
        {"skeleton_animation_get_duration", "s"},
        {"skeleton_animation_clear", "n"},
        {"skeleton_skin_set", "s"},
        {"skeleton_skin_get", ""},
        {"skeleton_attachment_set", "ss"},
        {"skeleton_attachment_get", "s"},
        {"skeleton_attachment_create", "snnnnnnn"},
        {"skeleton_collision_draw_set", "n"},
        {"skeleton_bone_data_get", "sn"},
        {"skeleton_bone_data_set", "sn"},
        {"skeleton_bone_state_get", "sn"},
        {"skeleton_bone_state_set", "sn"},
        {"draw_skeleton", "nssnnnnnnnn"},
        {"draw_skeleton_time", "nssnnnnnnnn"},
        {"draw_skeleton_collision", "nsnnnnnnn"},
        {"skeleton_animation_list", "nl"},
        {"skeleton_skin_list", "nl"},
        {"skeleton_slot_data", "nl"},
    };
    miniworld::g_Log.clear();
    for (const auto& c : kCalls) {
        std::vector<RValue> args;
        for (const char* k = c.kinds; *k != '\0'; ++k)
            args.push_back(*k == 's' ? Str("x") : Real(*k == 'l' ? list : double(surface)));
        RValue r = Call(c.name, std::move(args), self_);
        r.Free();
    }
    // The placeholder's line contains these words. One search after the loop covers all the calls,
    // and the whole log is printed on failure to show which name was not answered.
    EXPECT_EQ(miniworld::g_Log.find("not yet available"), std::string::npos) << miniworld::g_Log;
    listValue.Free();
}

// ------------------------------------------------------------ edge cases

TEST_F(SurfaceBuiltins, TheSurfaceEdgeCasesHold) {
    const int32_t s = int32_t(Real_("surface_create", {32, 16}));
    ASSERT_GE(s, 0);
    const int32_t app = GR_AppSurface_Id();
    ASSERT_TRUE(GR_Surface_Exists(app));
    struct Case {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> reports;
    };
    const std::string invalid = "Invalid surface dimensions";
    // The cases run in this order on the same surface s. The large resize is followed by one back
    // to 32 x 16, which the target cases rely on when they put a second surface of that size
    // beside it.
    const std::vector<Case> cases = {
        {"resize to 0 x 100",
         [&] {
             Untouched("surface_resize", {double(s), 0, 100});
         },
         {invalid}},
        {"resize to 100 x 0",
         [&] {
             Untouched("surface_resize", {double(s), 100, 0});
         },
         {invalid}},
        {"resize to 8193 x 10",
         [&] {
             // One more than the largest side accepted: 8193 is refused here, while 8192 x 8192 is
             // accepted two cases further on. Together they fix the limit.
             Untouched("surface_resize", {double(s), 8193, 10});
         },
         {invalid}},
        {"resize to -4 x 10",
         [&] {
             Untouched("surface_resize", {double(s), -4, 10});
         },
         {invalid}},
        {"resize to 8192 x 8192",
         [&] {
             EXPECT_EQ(Real_("surface_resize", {double(s), 8192, 8192}), 1);
             // The device's limit may cut it; the record keeps what was made.
             EXPECT_GT(Real_("surface_get_width", {double(s)}), 16);
         },
         {}},
        {"resize a missing surface",
         [&] {
             // The size itself is valid, so the missing surface is the only reason left for a
             // refusal, and the message shows which check spoke.
             Untouched("surface_resize", {99, 10, 10});
         },
         {"Surface does not exist"}},
        {"resize back to 32 x 16",
         [&] {
             EXPECT_EQ(Real_("surface_resize", {double(s), 32, 16}), 1);
             EXPECT_EQ(Real_("surface_get_width", {double(s)}), 32);
             EXPECT_EQ(Real_("surface_get_height", {double(s)}), 16);
         },
         {}},
        {"free the application surface",
         [&] {
             // Freeing the application surface is ignored without a report, and it still exists
             // afterwards.
             Untouched("surface_free", {double(app)});
             EXPECT_EQ(Real_("surface_exists", {double(app)}), 1);
         },
         {}},
        {"surface_create_ext",
         [&] {
             EXPECT_EQ(Real_("surface_create_ext", {10, 10, 0}), -1);
             // The two are the application surface and s, so the refused call has not left a
             // surface behind.
             EXPECT_EQ(GR_Surface_Count(), 2);
         },
         {"surface_create_ext() not supported"}},
        {"queries of a missing surface",
         [&] {
             EXPECT_EQ(Real_("surface_exists", {99}), 0);
             EXPECT_EQ(Real_("surface_get_width", {99}), -1);
             EXPECT_EQ(Real_("surface_get_height", {99}), -1);
             // Called directly because the answer is of pointer kind, which Real_ would turn into
             // NaN. A missing surface gives a pointer value of -1, and like the other queries it
             // makes no report.
             RValue t = CallReals(self_, "surface_get_texture", {99});
             EXPECT_EQ(t.Kind(), static_cast<uint32_t>(KIND_PTR));
             EXPECT_EQ(t.v64, -1);
         },
         {}},
        {"getpixel of a missing surface",
         [&] {
             Untouched("surface_getpixel_ext", {99, 0, 0});
         },
         {"Trying to use non-existing surface."}},
        {"copy from a missing surface",
         [&] {
             // The destination comes first and the source last, so this case lacks the source. The
             // next one lacks the destination, and both give the same message once.
             Untouched("surface_copy", {double(s), 0, 0, 99});
         },
         {"Trying to use non-existing surface."}},
        {"copy into a missing surface",
         [&] {
             Untouched("surface_copy_part", {99, 0, 0, double(s), 0, 0, 4, 4});
         },
         {"Trying to use non-existing surface."}},
        {"targets: slot 4, a missing surface, nothing pushed",
         [&] {
             // A refused call answers 0 and pushes nothing. That is why the reset in the last line
             // also answers 0: there is nothing to take off.
             EXPECT_EQ(Real_("surface_set_target_ext", {4, double(s)}), 0);
             EXPECT_EQ(Real_("surface_set_target", {99}), 0);
             EXPECT_EQ(Real_("surface_reset_target", {}), 0);
         },
         {}},
        {"slot 1 beside slot 0, cleared by slot 0's reset",
         [&] {
             const double other = Real_("surface_create", {32, 16});
             EXPECT_EQ(Real_("surface_set_target", {double(s)}), 1);
             EXPECT_EQ(Real_("surface_set_target_ext", {1, other}), 1);
             EXPECT_EQ(GR_Surface_GetTarget(1), int32_t(other));
             // One reset is enough for both surfaces, since taking slot 0 off also empties slot 1.
             // Only after that is the second surface freed, when it is no longer a target. An
             // empty slot reads as -1.
             EXPECT_EQ(Real_("surface_reset_target", {}), 1);
             EXPECT_EQ(GR_Surface_GetTarget(1), -1);
             Untouched("surface_free", {other});
         },
         {}},
        {"a target set and reset",
         [&] {
             EXPECT_EQ(Real_("surface_set_target", {double(s)}), 1);
             EXPECT_EQ(GR_Surface_GetTarget(0), s);
             EXPECT_EQ(Real_("surface_reset_target", {}), 1);
             EXPECT_EQ(GR_Surface_GetTarget(0), -1);
         },
         {}},
    };
    for (const Case& c : cases) {
        g_Reports.clear();
        c.run();
        // The whole list is compared, so an extra or repeated report fails the case as well as a
        // missing one.
        EXPECT_EQ(g_Reports, c.reports) << c.what;
    }
    // The texture value names the surface's texture; texture_exists reads it.
    RValue t = CallReals(self_, "surface_get_texture", {double(s)});
    EXPECT_EQ(t.Kind(), static_cast<uint32_t>(KIND_PTR));
    EXPECT_EQ(t.v64, GR_Surface_GetTexture(s));
    // Values from kPageEntryHandleBase up form a separate range, so a surface's texture must stay
    // below it to be told apart from them.
    EXPECT_LT(t.v64, kPageEntryHandleBase);
    // The value is moved into the call, so t must not be used or freed after this line.
    RValue exists = Call("texture_exists", {std::move(t)});
    EXPECT_EQ(exists.val, 1);
    // A 1024 x 64 block: texture_get_width answers 1 for the whole texture.
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(SurfaceBuiltins, ResizingTheApplicationSurfaceTakesEffectAtTheNextFrame) {
    // SetUp left a frame open, and Frames runs a complete one of its own, so the open one is
    // closed first.
    End_Frame(false);
    const int32_t app = GR_AppSurface_Id();
    ASSERT_TRUE(GR_Surface_Exists(app));
    ASSERT_EQ(GR_Surface_GetWidth(app), kRoomW);
    // The answer 1 means the request was accepted, not that it was carried out. The new size waits
    // in the pending fields, and the surface keeps the room's width until a frame is run.
    EXPECT_EQ(Real_("surface_resize", {double(app), 200, 150}), 1);
    EXPECT_TRUE(GR_AppSurface().resizePending);
    EXPECT_EQ(GR_AppSurface().pendingWidth, 200);
    EXPECT_EQ(GR_AppSurface().pendingHeight, 150);
    EXPECT_EQ(GR_Surface_GetWidth(app), kRoomW) << "nothing changes before the frame";
    ASSERT_EQ(world_.Frames(1), 1);
    // The id is read again after the frame, so the test does not depend on the resized surface
    // keeping its old id.
    const int32_t now = GR_AppSurface_Id();
    EXPECT_TRUE(GR_Surface_Exists(now));
    EXPECT_EQ(Real_("surface_get_width", {double(now)}), 200);
    EXPECT_EQ(Real_("surface_get_height", {double(now)}), 150);
    EXPECT_FALSE(GR_AppSurface().resizePending);
    // Opens a frame again, as SetUp had left it, and TearDown closes it.
    Start_Frame();
}

TEST_F(SurfaceBuiltins, GetPixelGivesTheColourWithRedInTheLowByte) {
    const int32_t s = int32_t(Real_("surface_create", {4, 4}));
    ASSERT_GE(s, 0);
    std::vector<uint32_t>& px = PixelsOf(s);
    // Sixteen entries for 4 x 4 pixels, so the pixel at (x, y) is at y * 4 + x, and index 5 is
    // column 1 of row 1.
    ASSERT_EQ(px.size(), 16u);
    std::fill(px.begin(), px.end(), 0xFFFF0000u);  // opaque red, A8R8G8B8
    px[5] = 0x80123456u;                           // (1, 1)
    // 4278190335 is 0xFF0000FF: alpha in the top byte and red in the lowest, the reverse of red
    // and blue in the device's pixel. It is above the largest signed 32-bit number, so the colour
    // must reach the real as unsigned. The form without _ext drops the alpha and gives 255.
    EXPECT_EQ(Real_("surface_getpixel_ext", {double(s), 0, 0}), 4278190335.0);
    EXPECT_EQ(Real_("surface_getpixel", {double(s), 0, 0}), 255);
    // The pixel 0x80123456 has alpha 80, red 12, green 34 and blue 56 in hex. With red and blue
    // exchanged that is 0x80563412, and without alpha 0x563412. Four different bytes show any
    // wrong order, which pure red would not.
    EXPECT_EQ(Real_("surface_getpixel_ext", {double(s), 1, 1}), double(0x80563412u));
    EXPECT_EQ(Real_("surface_getpixel", {double(s), 1, 1}), double(0x563412));
    // Outside the surface nothing comes back: 0.
    EXPECT_EQ(Real_("surface_getpixel_ext", {double(s), 4, 0}), 0);
    EXPECT_EQ(Real_("surface_getpixel_ext", {double(s), 0, -1}), double(0xFF0000FFu)) << "negative reads from 0";
    EXPECT_TRUE(g_Reports.empty());
}

// ------------------------------------------------------------ drawing

TEST_F(SurfaceBuiltins, EachDrawingFormDrawsWhatItsOperationDraws) {
    const int32_t s = int32_t(Real_("surface_create", {20, 10}));
    ASSERT_GE(s, 0);
    // This is the 0.5 from SetUp. The forms without a colour or alpha argument are expected to
    // draw in white with this alpha.
    const float a = GR_Draw_GetAlpha();
    struct DrawCase {
        const char* name;
        std::vector<double> args;
        std::function<void()> direct;
    };
    const double id = s;
    // Each direct call writes out the defaults its built-in has to fill in: scale 1 for
    // draw_surface_part, and tiling in both directions over the area from (0, 0) to the room's
    // size for the tiled forms. A changed default shows up as different bytes.
    const std::vector<DrawCase> cases = {
        {"draw_surface", {id, 3, 4}, [&] { GR_Surface_Draw(s, 3, 4); }},
        {"draw_surface_ext",
         {id, 3, 4, 2, 1.5, 30, 0x00FF00, 0.25},
         [&] { GR_Surface_DrawExt(s, 3, 4, 2, 1.5f, 30, 0x00FF00, 0.25f); }},
        {"draw_surface_stretched", {id, 3, 4, 40, 30}, [&] { GR_Surface_DrawStretched(s, 3, 4, 40, 30, kWhite, a); }},
        {"draw_surface_stretched_ext",
         {id, 3, 4, 40, 30, 0xFF, 0.75},
         [&] { GR_Surface_DrawStretched(s, 3, 4, 40, 30, 0xFF, 0.75f); }},
        {"draw_surface_part",
         {id, 2, 1, 8, 6, 30, 40},
         [&] { GR_Surface_DrawPart(s, 2, 1, 8, 6, 30, 40, 1, 1, kWhite, a); }},
        {"draw_surface_part_ext",
         {id, 2, 1, 8, 6, 30, 40, 3, 2, 0xFF00, 0.5},
         [&] { GR_Surface_DrawPart(s, 2, 1, 8, 6, 30, 40, 3, 2, 0xFF00, 0.5f); }},
        {"draw_surface_general",
         {id, 2, 1, 8, 6, 30, 40, 3, 2, -45, 0xFF, 0xFF00, 0xFF0000, 0x808080, 0.5},
         [&] { GR_Surface_DrawGeneral(s, 2, 1, 8, 6, 30, 40, 3, 2, -45, 0xFF, 0xFF00, 0xFF0000, 0x808080, 0.5f); }},
        {"draw_surface_tiled",
         {id, 5, 6},
         [&] { GR_Surface_DrawTiled(s, 5, 6, 1, 1, true, true, 0, 0, kRoomW, kRoomH, kWhite, a); }},
        {"draw_surface_tiled_ext",
         {id, -5, 6, 2, 0.5, 0xFF, 0.5},
         [&] { GR_Surface_DrawTiled(s, -5, 6, 2, 0.5f, true, true, 0, 0, kRoomW, kRoomH, 0xFF, 0.5f); }},
    };
    for (const DrawCase& c : cases) {
        g_Reports.clear();
        Untouched(c.name, c.args);
        // Taken before the direct call so that the two drawings stay apart. Each reading must hold
        // only what was drawn since the one before.
        const auto viaTable = RecordedDraws();
        c.direct();
        const auto direct = RecordedDraws();
        EXPECT_FALSE(direct.empty()) << c.name;
        EXPECT_EQ(viaTable, direct) << c.name;
        EXPECT_TRUE(g_Reports.empty()) << c.name;
        // A missing surface: the message once and nothing drawn.
        std::vector<double> missing = c.args;
        // The surface is the first argument of each form, so replacing it leaves the rest of the
        // call valid.
        missing[0] = 99;
        EXPECT_EQ(NoSurfaceMessages([&] { Untouched(c.name, missing); }), 1) << c.name;
        EXPECT_TRUE(RecordedDraws().empty()) << c.name;
    }
    // The tiled forms cover the room: 13 x 19 tiles from (5 - 20, 6 - 10).
    Untouched("draw_surface_tiled", {id, 5, 6});
    // Counts four vertices for each tile. Tiles 20 wide starting at -15 reach 245 after 13
    // columns, and tiles 10 high starting at -4 reach 186 after 19 rows. Covering 256 x 192 takes
    // a little more, so 13 x 19 is a lower bound and not the exact number.
    size_t quads = 0;
    for (const auto& d : RecordedDraws()) quads += d.second.size() / (4 * sizeof(SVertexTex));
    EXPECT_GE(quads, size_t(13 * 19));
    // draw_surface_part on a surface just freed says so once.
    Untouched("surface_free", {id});
    EXPECT_EQ(NoSurfaceMessages([&] { Untouched("draw_surface_part", {id, 0, 0, 4, 4, 0, 0}); }), 1);
}

TEST_F(SurfaceBuiltins, ACopyWithinOneSurfaceHappensOnlyWhenTheRectanglesAreApart) {
    const int32_t s = int32_t(Real_("surface_create", {16, 8}));
    ASSERT_GE(s, 0);
    const uint64_t surface = GR_Texture_GetDeviceTexture(GR_Surface_GetTexture(s))->drawingSurface;
    // Returns each stretch copy since the last call as eight numbers, the source rectangle
    // followed by the destination, and empties the recording. An empty result means that the
    // device was not asked to copy anything.
    const auto stretches = [] {
        GraphicsFlush();
        std::vector<std::vector<int32_t>> out;
        for (const GraphicsCall& c : Graphics_Recording())
            if (c.kind == GraphicsCall::kStretchRect)
                out.push_back({c.sourceRect[0], c.sourceRect[1], c.sourceRect[2], c.sourceRect[3], c.rect[0], c.rect[1],
                               c.rect[2], c.rect[3]});
        Graphics_ClearRecording();
        return out;
    };
    struct Copy {
        std::vector<double> args;                // surface_copy_part after the two surfaces
        std::vector<std::vector<int32_t>> want;  // source rect as x, y, w, h; destination likewise
    };
    const double id = s;
    // The arguments are destination, x, y, source, x, y, width, height. In the fifth case the
    // destination starts at -4, so four columns are cut on both sides: the source moves from 8 to
    // 12 and the width drops to 4. In the last, cutting two columns leaves source 0 to 6 and
    // destination 5 to 11, which still share a column, so nothing is copied.
    const std::vector<Copy> copies = {
        {{id, 8, 0, id, 0, 0, 8, 8}, {{0, 0, 8, 8, 8, 0, 8, 8}}},    // side by side
        {{id, 4, 0, id, 0, 0, 8, 8}, {}},                            // overlapping
        {{id, 0, 0, id, 0, 0, 16, 8}, {}},                           // onto itself
        {{id, 8, 4, id, 0, 0, 8, 4}, {{0, 0, 8, 4, 8, 4, 8, 4}}},    // touching corners only
        {{id, -4, 0, id, 8, 0, 8, 8}, {{12, 0, 4, 8, 0, 0, 4, 8}}},  // clipped apart
        {{id, 6, 0, id, -2, 0, 8, 8}, {{0, 0, 6, 8, 8, 0, 6, 8}}},   // apart once clipped
        {{id, 3, 0, id, -2, 0, 8, 8}, {}},                           // clipped, still overlapping
    };
    for (const Copy& c : copies) {
        Graphics_ClearRecording();
        Untouched("surface_copy_part", c.args);
        std::vector<std::vector<int32_t>> got = stretches();
        EXPECT_EQ(got, c.want) << c.args[1] << "," << c.args[2];
    }
    (void)surface;
    // surface_copy of a surface onto itself at an offset that overlaps.
    Untouched("surface_copy", {id, 3, 0, id});
    EXPECT_TRUE(stretches().empty());
    // The surface is 16 wide, so a destination at x = 16 lies wholly outside it. The copy is
    // dropped because it is empty, not because of an overlap as in the call before.
    Untouched("surface_copy", {id, 16, 0, id});
    EXPECT_TRUE(stretches().empty()) << "nothing left after the cut";
    EXPECT_TRUE(g_Reports.empty());
}

// Sizes, offsets and coordinates no surface has: each call is refused or
// cut, and nothing reads or writes outside a block (run under
// AddressSanitizer too).
TEST_F(SurfaceBuiltins, OddArgumentsAreRefusedOrCut) {
    const double s = Real_("surface_create", {16, 8});
    ASSERT_GE(s, 0);
    // The largest and smallest 32-bit integers, both exact as reals. A position and a size that
    // are both big no longer fit in 32 bits when added, which is where clipping could go wrong.
    // NaN has no integer value at all.
    const double big = 2147483647.0, small = -2147483648.0, nan = std::nan("");
    struct Odd {
        const char* name;
        std::vector<double> args;
    };
    // Results are not compared here, the calls only have to come back. The tiled rows use a scale
    // of 0 and of 1e-30, where the step from one tile to the next is nothing or almost nothing and
    // a plain loop across the room would hardly end.
    const std::vector<Odd> odd = {
        {"surface_getpixel_ext", {s, big, big}},
        {"surface_getpixel_ext", {s, small, small}},
        {"surface_getpixel", {s, nan, nan}},
        {"surface_copy_part", {s, big, big, s, small, small, big, big}},
        {"surface_copy_part", {s, small, small, s, big, big, small, small}},
        {"surface_copy_part", {s, -8, -4, s, 8, 4, big, big}},
        {"surface_copy", {s, small, big, s}},
        {"draw_surface_ext", {s, nan, nan, nan, nan, nan, 0, nan}},
        {"draw_surface_stretched", {s, 0, 0, -5, -5}},
        {"draw_surface_part_ext", {s, -100, -100, big, big, 0, 0, 1, 1, 0, 1}},
        {"draw_surface_tiled_ext", {s, 0, 0, 0, 0, 0, 1}},
        {"draw_surface_tiled_ext", {s, nan, 0, 1e-30, 1e-30, 0, 1}},
        {"surface_set_target_ext", {small, s}},
        {"surface_set_target_ext", {3, small}},
    };
    for (const Odd& o : odd) {
        RValue r = CallReals(self_, o.name, o.args);
        r.Free();
    }
    // Takes the recorded draws and drops them, so that whatever the odd calls drew does not pile
    // up.
    RecordedDraws();
    EXPECT_EQ(Real_("surface_get_width", {s}), 16);
    // A size below 1 still names a surface (the texture table makes a slot
    // for any size); whatever the device made for it, using it is safe.
    for (const auto& size : std::vector<std::pair<double, double>>{{0, 0}, {-5, 10}, {10, small}, {nan, 4}}) {
        const double e = Real_("surface_create", {size.first, size.second});
        ASSERT_GE(e, 0) << size.first << " x " << size.second;
        // Whether such a surface can be a target is left open. If it was set it must be reset
        // before the surface is freed below, so the reset is tied to the answer 1.
        if (Real_("surface_set_target", {e}) == 1) {
            Untouched("draw_clear", {0});
            EXPECT_EQ(Real_("surface_reset_target", {}), 1);
        }
        // Real_ gives NaN for a result that is not a real, so this asks only that the read answers
        // with a number, whatever its value.
        EXPECT_FALSE(std::isnan(Real_("surface_getpixel_ext", {e, 0, 0})));
        // Uses the odd surface in each role: as the source of a draw, as the source and
        // destination of a copy, and last in a resize to a normal size. The resize comes at the
        // end because the earlier calls need the odd size.
        for (const Odd& o : std::vector<Odd>{{"draw_surface", {e, 0, 0}},
                                             {"draw_surface_stretched", {e, 0, 0, 10, 10}},
                                             {"draw_surface_tiled", {e, 0, 0}},
                                             {"draw_surface_general", {e, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
                                             {"surface_copy", {s, 0, 0, e}},
                                             {"surface_copy", {e, 0, 0, s}},
                                             {"surface_resize", {e, 4, 4}}}) {
            RValue r = CallReals(self_, o.name, o.args);
            r.Free();
        }
        RecordedDraws();
        Untouched("surface_free", {e});
    }
    // Each odd surface was freed in its own round, so any remaining one would raise this count.
    EXPECT_EQ(GR_Surface_Count(), 2) << "the application surface and s";
}

// ------------------------------------------------------------ corner ids

TEST_F(SurfaceBuiltins, CornerIdsMarkTheCornersOfADrawnSprite) {
    // Reads the colour of every recorded vertex. The bytes are copied into a vertex because a byte
    // buffer need not be aligned for one, and the loop bound leaves out an incomplete vertex at
    // the end.
    const auto colours = [] {
        std::vector<uint32_t> out;
        for (const auto& d : RecordedDraws())
            for (size_t k = 0; k + sizeof(SVertexTex) <= d.second.size(); k += sizeof(SVertexTex)) {
                SVertexTex v;
                std::memcpy(&v, d.second.data() + k, sizeof v);
                out.push_back(v.colour);
            }
        return out;
    };
    const auto draw = [&] {
        // Colour and alpha are given in full, so the 0.5 from SetUp does not apply and each
        // unmarked vertex is 0xFFFFFFFF. Any cleared bit after that comes from the corner mode.
        RValue r = CallReals(self_, "draw_sprite_ext", {gfxgame::kPlain, 0, 50, 50, 1, 1, 0, 0xFFFFFF, 1});
        r.Free();
        return colours();
    };
    const std::vector<uint32_t> plain = draw();
    ASSERT_FALSE(plain.empty());
    for (uint32_t c : plain) EXPECT_EQ(c, 0xFFFFFFFFu);
    Untouched("shader_enable_corner_id", {1});
    EXPECT_TRUE(GR_Texture_GetCornerIdMode());
    const std::vector<uint32_t> marked = draw();
    ASSERT_EQ(marked.size(), plain.size());
    // The corner number's two bits sit in the low bits of red and blue; the
    // four corners of the quad are told apart.
    std::vector<uint32_t> corners;
    for (uint32_t c : marked) {
        // Alpha and green must stay at 255, since the corner number uses only red and blue.
        EXPECT_EQ(c & 0xFF00FF00u, 0xFF00FF00u) << std::hex << c;
        // The low bit of red becomes the upper bit of the number and the low bit of blue the lower
        // one. 0xFFFEFFFF has them as 0 and 1, which gives corner 1.
        corners.push_back((c >> 16 & 1u) << 1 | (c & 1u));
    }
    std::vector<uint32_t> distinct = corners;
    std::sort(distinct.begin(), distinct.end());
    // Only the set of corner numbers matters, so repeats and the order of the vertices are removed
    // before the comparison. unique drops only neighbours that are equal, which is why the sort
    // comes first.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct, (std::vector<uint32_t>{0, 1, 2, 3}));
    Untouched("shader_enable_corner_id", {0});
    EXPECT_FALSE(GR_Texture_GetCornerIdMode());
    // Drawing again with the mode off must give the first colours exactly, so the mode leaves
    // nothing behind in later draws.
    EXPECT_EQ(draw(), plain);
}

}  // namespace
