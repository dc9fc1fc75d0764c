// The room renderer on the recording device, in games booted through the
// program's start-up: the renderer's own edge cases as a table, the depth
// merge order, an unbalanced surface stack, a view drawing into its own
// surface, and the hooks start-up fills (sprites, the cursor, the built-in
// variables application_surface and view_current).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Variable/Variable_Access.h"
#include "RoomRenderWorld.h"

namespace {

using namespace roomtest;
using assetwriter::AssetWriter;

// Slots in miniworld::g_Code: an event names its slot in codeIndex, and the test puts the handler
// there.
constexpr int32_t kCodeDraw = 1, kCodeGui = 2;

// An object of that depth drawn by its sprite (sprite 0, which the observers
// say exists); with a draw event when drawEvent.
int32_t AddObject(AssetWriter& w, const char* name, int32_t depth, bool drawEvent = false) {
    assetwriter::Object o{.name = name, .sprite = 0, .depth = depth};
    if (drawEvent) o.events.push_back({.type = EVENT_DRAW, .subtype = 0, .codeIndex = kCodeDraw});
    return w.AddObject(o);
}

assetwriter::Room PlainRoom() {
    assetwriter::Room r = miniworld::EmptyRoom();
    r.clearDisplayBuffer = false;
    return r;
}

bool RecordedSetTarget() {
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kSetRenderTarget) return true;
    return false;
}

// The application surface copy sends its plain 2D states straight to the
// device, in this order; the cache never sends them so.
int32_t AppSurfaceCopies() {
    static const uint32_t kStates[] = {GRS_CULLMODE,         GRS_ZENABLE,         GRS_LIGHTING,     GRS_FOGENABLE,
                                       GRS_ALPHABLENDENABLE, GRS_ALPHATESTENABLE, GRS_STENCILENABLE};
    const auto& calls = Graphics_Recording();
    int32_t found = 0;
    // The bound keeps a window of seven calls inside the recording, and a shorter recording gives
    // 0. Only the state numbers are compared, not their values. The seven states differ from one
    // another, so two matches can't overlap and one copy is not counted twice.
    for (size_t i = 0; i + 7 <= calls.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < 7 && match; ++k)
            match = calls[i + k].kind == GraphicsCall::kRenderState && calls[i + k].a == kStates[k];
        found += match;
    }
    return found;
}

// ---------------------------------------------------------------- the table

struct EdgeCase {
    const char* name;
    // Called before the room is handed to the writer, so it can still change the room and add the
    // objects and backgrounds that the room refers to by index.
    std::function<void(AssetWriter&, assetwriter::Room&)> build;
    // May be null when a case needs no further preparation.
    std::function<void()> before;  // after start-up, before the frames
    int32_t frames;
    // Runs after the last frame but before the game is stopped, so it can still read the current
    // room and the surfaces.
    std::function<void()> check;
};

TEST_F(RoomRenderTest, TheRenderersEdgeCases) {
    const EdgeCase cases[] = {
        {"views enabled but none visible: nothing of the room drawn, nothing registered",
         [](AssetWriter& w, assetwriter::Room& r) {
             r.viewsEnabled = true;
             r.views = {{.visible = false}};
             r.instances = {{.x = 10, .y = 10, .object = AddObject(w, "a", 0)}};
         },
         nullptr, 1,
         [] {
             EXPECT_EQ(Order(), "");
             EXPECT_EQ(GR_WindowView_ActiveCount(), 0);
             for (const GraphicsCall& c : Graphics_Recording())
                 EXPECT_FALSE(c.kind == GraphicsCall::kClear && c.colour == (0xFF000000u | 0xC0C0C0u));
         }},
        {"application surface disabled: views draw into the back buffer, no copy",
         [](AssetWriter& w, assetwriter::Room& r) {
             r.viewsEnabled = true;
             r.views = {{.visible = true, .wview = 320, .hview = 240}};
             r.instances = {{.x = 10, .y = 10, .object = AddObject(w, "a", 0)}};
         },
         [] { GR_AppSurface_Enable(false); }, 2,
         [] {
             // Two frames run but one instance is listed: the list covers the last frame only.
             ASSERT_EQ(g_Drawn.size(), 1u);
             // The value -1 stands for the back buffer, where a surface id would appear if the
             // application surface were in use.
             EXPECT_EQ(g_Drawn[0].target, -1);
             EXPECT_FALSE(RecordedSetTarget());
             EXPECT_EQ(AppSurfaceCopies(), 0);
             EXPECT_EQ(GR_AppSurface_Id(), kNoApplicationSurface);
             EXPECT_EQ(GR_Surface_Count(), 0);
         }},
        {"ports whose position and size sum past the int range size the screen to the display",
         [](AssetWriter& w, assetwriter::Room& r) {
             r.viewsEnabled = true;
             // 540701541 + 1752460385 is 2293161926 and 2 + 2147483647 is 2147483649, both above
             // the largest 32-bit int, 2147483647. The screen size must not be taken from a sum
             // that wrapped round.
             r.views = {{.visible = true, .xport = 540701541, .yport = 2, .wport = 1752460385, .hport = 2147483647}};
             r.instances = {{.x = 10, .y = 10, .object = AddObject(w, "a", 0)}};
         },
         nullptr, 1,
         [] {
             int32_t w = 0, h = 0;
             GR_GetScreenSize(&w, &h);
             EXPECT_EQ(w, GR_Display_GetWidth());
             EXPECT_EQ(h, GR_Display_GetHeight());
         }},
        {"a view following an instance near the room edge stops at the bounds",
         [](AssetWriter& w, assetwriter::Room& r) {
             r.width = 300;
             r.height = 200;
             r.viewsEnabled = true;
             // The object comes first because the view needs its index to know what to follow.
             const int32_t f = AddObject(w, "f", 0);
             r.views = {{.visible = true, .wview = 100, .hview = 100, .object = f}};
             r.instances = {{.x = 290, .y = 190, .object = f}};
         },
         nullptr, 1,
         [] {
             // The instance is near the lower right corner, but a view of 100 by 100 in a room of
             // 300 by 200 can start no further than 300 - 100 = 200 across and 200 - 100 = 100
             // down.
             EXPECT_EQ(Room_Current()->m_views[0].xview, 200.0f);
             EXPECT_EQ(Room_Current()->m_views[0].yview, 100.0f);
         }},
        {"with a horizontal speed of 4 the view moves at most 4 pixels a frame",
         [](AssetWriter& w, assetwriter::Room& r) {
             r.viewsEnabled = true;
             const int32_t f = AddObject(w, "f", 0);
             r.views = {{.visible = true, .wview = 100, .hview = 100, .hspeed = 4, .object = f}};
             // At x = 150 the instance is outside the view, which covers 0 to 100, so the view has
             // to catch up. Three frames at 4 pixels bring it to 12, still well short of the
             // instance.
             r.instances = {{.x = 150, .y = 10, .object = f}};
         },
         nullptr, 3, [] { EXPECT_EQ(Room_Current()->m_views[0].xview, 12.0f); }},
        {"particles at a tile's depth draw before it, at an instance's depth after it",
         [](AssetWriter& w, assetwriter::Room& r) {
             w.AddBackground({.name = "bg"});
             r.instances = {{.x = 1, .y = 1, .object = AddObject(w, "a10", 10)},
                            {.x = 1, .y = 1, .object = AddObject(w, "b5", 5)},
                            {.x = 1, .y = 1, .object = AddObject(w, "c-5", -5)}};
             // The left coordinate doubles as a label: the tile with left 1 shows up as T1 in the
             // recorded order and the one with left 2 as T2.
             r.tiles = {{.x = 0, .y = 0, .background = 0, .left = 1, .width = 8, .height = 8, .depth = 10},
                        {.x = 0, .y = 0, .background = 0, .left = 2, .width = 8, .height = 8, .depth = 0}};
         },
         [] {
             g_ParticleDepths = {10, 5};
         },
         1,
         [] {
             const std::string order = Order();
             // Instances by id in definition order: 100001, 100002, 100003.
             EXPECT_EQ(order, "I100001 P10 T1 I100002 P5 T2 I100003");
         }},
        {"an instance with a draw event is not drawn automatically",
         [](AssetWriter& w, assetwriter::Room& r) {
             // Both are at depth 0, where the later instance is drawn first, so the sprite of
             // 100002 comes before the event of 100001. An I100001 in the order would mean that
             // the first had been drawn by its sprite as well.
             r.instances = {{.x = 1, .y = 1, .object = AddObject(w, "e", 0, true)},
                            {.x = 1, .y = 1, .object = AddObject(w, "s", 0)}};
         },
         [] {
             miniworld::g_Code[kCodeDraw] = [](CInstance* self, CInstance*) { Note("E" + std::to_string(self->id)); };
         },
         1, [] { EXPECT_EQ(Order(), "I100002 E100001"); }},
        {"instances at depth 20000 in 3D mode are drawn at depth 11000",
         [](AssetWriter& w, assetwriter::Room& r) {
             r.instances = {{.x = 1, .y = 1, .object = AddObject(w, "deep", 20000)}};
         },
         [] { GR_3D_SetMode(true); }, 1,
         [] {
             ASSERT_EQ(g_Drawn.size(), 1u);
             EXPECT_EQ(g_Drawn[0].depth, 11000.0f);
         }},
        {"in 3D mode the GUI pass switches 3D off and on: hidden-surface removal equals the mode at the frame's end",
         [](AssetWriter& w, assetwriter::Room& r) {
             r.instances = {{.x = 1, .y = 1, .object = AddObject(w, "e", 0, true)}};
         },
         [] {
             GR_3D_SetMode(true);
             // The event switches hidden-surface removal off while 3D mode stays on. Switching the
             // mode back on after the GUI pass sets it again, which is why the check finds it on.
             miniworld::g_Code[kCodeDraw] = [](CInstance*, CInstance*) { GR_3D_SetHidden(false); };
         },
         1,
         [] {
             EXPECT_TRUE(GR_3D_GetMode());
             EXPECT_TRUE(GR_3D_GetHidden());
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture has set up only once for the whole test, so each case sets up again and
        // stops its own game at the end of the loop.
        SetUp();
        AssetWriter w;
        assetwriter::Room r = PlainRoom();
        c.build(w, r);
        w.AddRoom(r);
        ASSERT_TRUE(Start(w)) << miniworld::g_Log;
        if (c.before) c.before();
        for (int32_t f = 0; f < c.frames; ++f) Frame();
        c.check();
        // Some cases turn 3D mode on; left on, it would change depth and hidden-surface removal in
        // the cases that follow.
        GR_3D_SetMode(false);
        world_.Stop();
    }
}

TEST_F(RoomRenderTest, KeepAspectLetterboxesTheApplicationSurface) {
    AssetWriter w;
    w.header().windowWidth = 1024;
    w.header().windowHeight = 768;
    w.AddRoom(PlainRoom());
    ASSERT_TRUE(Start(w));
    const int32_t s = GR_Surface_Create(800, 400, -1);
    ASSERT_GE(s, 0);
    // Started by hand instead of through Frame, so that after the clearing the recording holds
    // just this one copy.
    Start_Frame();
    Graphics_ClearRecording();
    GR_DrawAppSurface(s, 0, 0, 1024, 768, true, false, true);
    // The surface is twice as wide as high. Filling the window's width of 1024 scales it by 1.28,
    // which makes it 512 high, and the remaining 768 - 512 = 256 is split into bars of 128 above
    // and below.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    int32_t draws = 0;
    for (const GraphicsCall& c : Graphics_Recording()) {
        // Only draws with 24-byte vertices are measured. The first 8 bytes of each vertex are its
        // x and y, from which the loop builds the bounding box of the copy.
        if (c.kind != GraphicsCall::kDraw || c.stride != 24) continue;
        ++draws;
        for (size_t v = 0; v + 24 <= c.bytes.size(); v += 24) {
            float xy[2];
            std::memcpy(xy, &c.bytes[v], 8);
            x0 = std::min(x0, xy[0]), y0 = std::min(y0, xy[1]);
            x1 = std::max(x1, xy[0]), y1 = std::max(y1, xy[1]);
        }
    }
    End_Frame(false);
    ASSERT_EQ(draws, 1);
    EXPECT_EQ(AppSurfaceCopies(), 1);
    EXPECT_FLOAT_EQ(x0, 0);
    EXPECT_FLOAT_EQ(y0, 128);
    EXPECT_FLOAT_EQ(x1 - x0, 1024);
    EXPECT_FLOAT_EQ(y1 - y0, 512);
}

TEST_F(RoomRenderTest, AnUnbalancedSurfaceStackIsReportedAndThatFrameShowsNoCopyGuiOrCursor) {
    AssetWriter w;
    assetwriter::Object o{.name = "o", .sprite = 0, .depth = 0};
    // Subtype 0 is the draw event in the room, subtype 64 the one of the GUI pass; each leads to
    // its own handler.
    o.events = {{.type = EVENT_DRAW, .subtype = 0, .codeIndex = kCodeDraw},
                {.type = EVENT_DRAW, .subtype = 64, .codeIndex = kCodeGui}};
    const int32_t object = w.AddObject(o);
    assetwriter::Room r = PlainRoom();
    r.instances = {{.x = 1, .y = 1, .object = object}};
    w.AddRoom(r);
    // Static, so that the handlers below can use them without a capture. They are set again before
    // each use, since a static is initialised only once.
    static int32_t surface = -1;
    static bool leaveSet = false;
    miniworld::g_Code[kCodeDraw] = [](CInstance*, CInstance*) {
        // Sets a target without the matching reset, which leaves the stack one entry too deep at
        // the end of the room's drawing.
        if (leaveSet) GR_Surface_SetTarget(0, surface);
    };
    miniworld::g_Code[kCodeGui] = [](CInstance*, CInstance*) { Note("G"); };
    ASSERT_TRUE(Start(w));
    g_CursorSprite = 0;
    surface = GR_Surface_Create(32, 32, -1);
    ASSERT_GE(surface, 0);

    // A balanced frame first, to show that the copy, the GUI event and the cursor do appear when
    // nothing is wrong. Without it, the empty order in the next frame would prove little.
    leaveSet = false;
    Frame();
    EXPECT_EQ(Order(), "G C");
    EXPECT_EQ(AppSurfaceCopies(), 1);
    EXPECT_TRUE(g_Errors.empty());

    leaveSet = true;
    Frame();
    EXPECT_EQ(Order(), "");
    EXPECT_EQ(AppSurfaceCopies(), 0);
    ASSERT_EQ(g_Errors.size(), 1u);
    EXPECT_EQ(g_Errors[0], "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    // The frame that was cut short must still put the current view back to 0.
    EXPECT_EQ(GR_AppSurface().currentView, 0);
    // Reported again every frame it persists.
    Frame();
    // The errors add up over the frames, while the drawn order starts afresh with each one: one
    // error from the frame before and one from this.
    EXPECT_EQ(g_Errors.size(), 2u);
    leaveSet = false;
    // The frame's end popped the device's targets, but the saved view states
    // outlive it: the game's missing resets are made here, each over the
    // targets as they are now.
    for (int i = 0; i < 16 && GR_Surface_SavedStateDepth() > 0; ++i) {
        // The reset also pops the device's targets, so there has to be an entry for it to take.
        GR_D3D_PushRenderTargets();
        GR_Surface_ResetTarget();
    }
    EXPECT_EQ(GR_Surface_SavedStateDepth(), 0);
}

TEST_F(RoomRenderTest, AViewWithItsOwnSurfaceDrawsIntoItAndTheOthersIntoTheApplicationSurface) {
    AssetWriter w;
    assetwriter::Room r = PlainRoom();
    r.viewsEnabled = true;
    // Both views show the room from x = 0, so the instance at (5, 5) is inside each of them and is
    // drawn once per view. The views differ in their ports, which stand side by side, 320 wide
    // each.
    r.views = {{.visible = true, .wview = 320, .hview = 480, .wport = 320, .hport = 480},
               {.visible = true, .xview = 0, .wview = 320, .hview = 480, .xport = 320, .wport = 320, .hport = 480}};
    r.instances = {{.x = 5, .y = 5, .object = AddObject(w, "a", 0)}};
    w.AddRoom(r);
    ASSERT_TRUE(Start(w));
    const int32_t own = GR_Surface_Create(64, 48, -1);
    ASSERT_GE(own, 0);
    // The surface can be created only once the game runs, so its id goes into the live room's view
    // and not into the room that was written.
    Room_Current()->m_views[1].surfaceId = own;
    Frame();
    ASSERT_EQ(g_Drawn.size(), 2u);
    EXPECT_EQ(g_Drawn[0].target, GR_AppSurface_Id());
    EXPECT_EQ(g_Drawn[1].target, own);
    // Its viewport is the surface's, the other view's its port.
    bool ownViewport = false, portViewport = false;
    // A frame sets the viewport several times, so the loop only asks whether each of the two
    // wanted rectangles turns up. The surface's own size, 64 by 48, has to win over the port of
    // the second view.
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kViewport) continue;
        ownViewport |= c.rect[0] == 0 && c.rect[2] == 64 && c.rect[3] == 48;
        portViewport |= c.rect[0] == 0 && c.rect[2] == 320 && c.rect[3] == 480;
    }
    EXPECT_TRUE(ownViewport);
    EXPECT_TRUE(portViewport);
    // Drawing into a view's own surface saves the view state and has to restore it; a depth above
    // 0 would mean that a state was left behind.
    EXPECT_EQ(GR_Surface_SavedStateDepth(), 0);
}

TEST_F(RoomRenderTest, AGuiSideOfZeroAndPortsSpanningNothingKeepTheScaleOne) {
    AssetWriter w;
    assetwriter::Room r = PlainRoom();
    r.viewsEnabled = true;
    r.views = {{.visible = true, .wport = 0, .hport = 0}};
    w.AddRoom(r);
    ASSERT_TRUE(Start(w));
    Frame();
    // Ports without width or height offer nothing to divide by, so the scale has to stay 1 instead
    // of becoming infinite or undefined.
    EXPECT_EQ(GR_Window_AppSurfaceInfo().viewScaleX, 1.0f);
    EXPECT_EQ(GR_Window_AppSurfaceInfo().viewScaleY, 1.0f);
    struct GuiCase {
        int32_t width, height;
        float scaleX, scaleY;
    };
    // The back buffer is 640 x 480 and shows all of the surface.
    for (const GuiCase& c : {GuiCase{0, 0, 1, 1}, GuiCase{-1, 240, 1, 2}, GuiCase{320, 0, 2, 1}}) {
        GR_GUI_SetSize(c.width, c.height);
        Matrix view, inverse;
        GR_GUI_BuildMatrices(&view, &inverse);
        EXPECT_EQ(view.m[0], c.scaleX) << c.width;
        EXPECT_EQ(view.m[5], c.scaleY) << c.height;
        // The inverse takes the window's top-left corner to the GUI origin.
        EXPECT_FLOAT_EQ(inverse.m[12], 0) << c.width;
        EXPECT_FLOAT_EQ(inverse.m[13], 0) << c.height;
    }
}

// ---------------------------------------------------------------- start-up's hooks

TEST_F(RoomRenderTest, StartUpsHooksDrawTheSpritesReadTheRunStateAndFillTheVariables) {
    AssetWriter w;
    assetwriter::Object o{.name = "o", .sprite = -1, .depth = 0};
    o.events = {{.type = EVENT_DRAW, .subtype = 0, .codeIndex = kCodeDraw}};
    const int32_t object = w.AddObject(o);
    assetwriter::Room r = PlainRoom();
    r.viewsEnabled = true;
    // View 0 is hidden on purpose: the visible one has index 1, so view_current can't pass the
    // check by staying at its resting value 0.
    r.views = {{.visible = false}, {.visible = true, .wview = 320, .hview = 240}};
    r.instances = {{.x = 5, .y = 5, .object = object}};
    w.AddRoom(r);
    // The start values are ones that the checks below don't accept, so a draw event that failed to
    // run would be noticed.
    static double seenView = -1, seenSurface = 0;
    miniworld::g_Code[kCodeDraw] = [](CInstance*, CInstance*) {
        for (auto [name, out] :
             {std::pair{"view_current", &seenView}, std::pair{"application_surface", &seenSurface}}) {
            RValue v;
            ASSERT_TRUE(Variable_GetValue(nullptr, Code_Variable_Lookup(name), ARRAY_INDEX_NONE, &v)) << name;
            *out = v.val;
            // The value is released after its number has been copied out, once for each variable.
            v.Free();
        }
    };
    ASSERT_TRUE(Start(w, false)) << miniworld::g_Log;
    Frame();
    EXPECT_EQ(seenView, 1);
    EXPECT_EQ(seenSurface, GR_AppSurface_Id());
    // The equality above would also hold if both sides named no surface; a valid id rules that
    // out.
    EXPECT_GE(GR_AppSurface_Id(), 0);
    // The variable read 1 during the draw event; once the frame is over the current view is 0
    // again.
    EXPECT_EQ(GR_AppSurface().currentView, 0);
}

// A script or a saved game may set image_index to any real; the frame the
// renderer hands to the sprite saturates past the int range (the sprite takes
// it modulo its frame count) and is 0 for NaN, on the plain sprite path and
// on the transformed one, instead of an out-of-range conversion.
TEST_F(RoomRenderTest, ImageIndicesPastTheIntRangeDrawASaturatedFrame) {
    struct Case {
        float index;
        int32_t frame;
    };
    // 3 and -1 fit and pass unchanged, which shows that negative frames are not cut to 0. The
    // large values stop at the nearest end of the int range, and NaN, which has no nearest
    // integer, gives 0.
    const Case cases[] = {
        {3.0f, 3}, {-1.0f, -1}, {3e10f, INT32_MAX}, {-3e10f, INT32_MIN}, {2.0282e31f, INT32_MAX}, {std::nanf(""), 0}};
    static std::vector<std::pair<std::string, int32_t>> frames;
    for (bool transformed : {false, true}) {
        SCOPED_TRACE(transformed ? "transformed" : "plain");
        SetUp();
        AssetWriter w;
        assetwriter::Room r = PlainRoom();
        const int32_t object = AddObject(w, "a", 0);
        for (size_t i = 0; i < std::size(cases); ++i) r.instances.push_back({.x = 1, .y = 1, .object = object});
        w.AddRoom(r);
        ASSERT_TRUE(Start(w)) << miniworld::g_Log;
        RoomRendererHooks h = Observers();
        // Only the two sprite hooks of the observers are replaced. The letter records which one
        // was called, so the test checks the path taken as well as the frame.
        h.drawSpriteSimple = [](int32_t, int32_t frame, float, float) { frames.emplace_back("I", frame); };
        h.drawSprite = [](int32_t, int32_t frame, float, float, float, float, float, int32_t, float) {
            frames.emplace_back("X", frame);
        };
        GR_SetRoomRendererHooks(h);
        // Instances by id in definition order; the pass draws them last first.
        std::vector<CInstance*> instances;
        for (CInstance* i = Room_Current()->m_active.first; i != nullptr; i = i->next) instances.push_back(i);
        ASSERT_EQ(instances.size(), std::size(cases));
        for (size_t i = 0; i < instances.size(); ++i) {
            instances[i]->imageIndex = cases[i].index;
            // With a speed of 0 the whole frame run further down can't advance the index before it
            // is drawn.
            instances[i]->imageSpeed = 0.0f;
            // A scale other than 1 is enough to send the instance through the hook for transformed
            // sprites.
            if (transformed) instances[i]->imageXScale = 2.0f;
        }
        // The list is static and keeps what earlier drawing left in it, so it is emptied before
        // each of the two measurements.
        frames.clear();
        // The instance pass is first called alone and then within a whole frame, to show that the
        // steps around it leave the index as it was set.
        GR_DrawInstances(GR_Rect{0, 0, 640, 480});
        ASSERT_EQ(frames.size(), std::size(cases));
        for (size_t i = 0; i < frames.size(); ++i) {
            // Turns the index round to match the drawing order: with six cases, the first recorded
            // frame belongs to case 5 and the last to case 0.
            const Case& c = cases[std::size(cases) - 1 - i];
            EXPECT_EQ(frames[i].first, transformed ? "X" : "I") << c.index;
            EXPECT_EQ(frames[i].second, c.frame) << c.index;
        }
        frames.clear();
        Frame();
        ASSERT_EQ(frames.size(), std::size(cases));
        for (size_t i = 0; i < frames.size(); ++i) {
            const Case& c = cases[std::size(cases) - 1 - i];
            EXPECT_EQ(frames[i].second, c.frame) << c.index;
        }
        world_.Stop();
    }
}

}  // namespace

namespace {

// A device reset frees every surface, the application surface with them; the
// next frame makes a new one and draws the room into it.
TEST_F(RoomRenderTest, AfterADeviceResetTheNextFrameMakesANewApplicationSurface) {
    AssetWriter w;
    assetwriter::Room r = PlainRoom();
    r.instances = {{.x = 10, .y = 10, .object = AddObject(w, "a", 0)}};
    w.AddRoom(r);
    ASSERT_TRUE(Start(w));
    Frame();
    const int32_t before = GR_AppSurface_Id();
    // Makes sure that there was a surface to lose; otherwise the checks after the reset would pass
    // without testing anything.
    ASSERT_NE(before, kNoApplicationSurface);
    ASSERT_TRUE(GR_Surface_Exists(before));

    // Called between two frames, so the id is already dead when the next frame begins and must not
    // be drawn into.
    GR_D3D_ResetDevice();
    EXPECT_EQ(GR_Surface_Count(), 0);
    EXPECT_FALSE(GR_Surface_Exists(before));

    Frame();
    // The new id is not compared with the old one: what counts is that it names a live surface,
    // the only one, and that the room was drawn into it and copied once.
    const int32_t after = GR_AppSurface_Id();
    ASSERT_NE(after, kNoApplicationSurface);
    EXPECT_TRUE(GR_Surface_Exists(after));
    EXPECT_EQ(GR_Surface_Count(), 1);
    ASSERT_EQ(g_Drawn.size(), 1u);
    EXPECT_EQ(g_Drawn[0].target, after);
    EXPECT_EQ(AppSurfaceCopies(), 1);
}

}  // namespace
