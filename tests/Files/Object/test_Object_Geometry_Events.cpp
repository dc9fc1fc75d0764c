// The passes that read instance shapes: collisions (with the broad phase),
// mouse buttons, enter and leave, and leaving the room.
#include "DispatchFixture.h"
#include "Files/IO/InputScript.h"

namespace dispatchtest {
namespace {

using assetwriter::AssetWriter;
using namespace inputscript;

// Runs the event passes by hand over instances that have a shape, and compares the calls they log.
// SetUp adds one box sprite after the base fixture is ready; each test then describes its objects,
// loads them, and places instances, so MakeBox comes after Load. Events carry a codeIndex, which
// shows up as the code of each logged call, and g_Actions can attach behaviour to such a code.
// Since g_Calls keeps growing, tests that run a pass more than once clear it before they look at
// the next result.
class ShapeTest : public DispatchTest {
  protected:
    void SetUp() override {
        DispatchTest::SetUp();
        sprite_ = AddBoxSprite(16);
    }
    CInstance* MakeBox(int32_t objectIndex, float x, float y) {
        CInstance* p = Make(objectIndex, x, y);
        p->SetSpriteIndex(sprite_);
        return p;
    }
    int32_t sprite_ = -1;
};

TEST_F(ShapeTest, CollisionRunsAWithBThenBWithAForTouchingPairsOnly) {
    AssetWriter w;
    w.AddObject({.name = "ship", .events = {{.type = 4, .subtype = 1, .codeIndex = 1}}});
    w.AddObject({.name = "rock", .events = {{.type = 4, .subtype = 0, .codeIndex = 2}}});
    Load(w);
    CInstance* s1 = MakeBox(0, 0, 0);
    CInstance* s2 = MakeBox(0, 1000, 1000);
    CInstance* r1 = MakeBox(1, 8, 8);     // touches s1
    CInstance* r2 = MakeBox(1, 500, 0);   // touches nobody
    CInstance* r3 = MakeBox(1, 15, -15);  // shares s1's corner pixel
    CInstance* r4 = MakeBox(1, 1010, 990);
    (void)r2;
    // Although both objects declare the event, each touching pair is handled once: the ship's
    // event, then at once the rock's with self and other swapped. Pairs follow creation order,
    // ships first and then rocks, so r3 comes after r1 and before anything of s2.
    HandleCollision();
    EXPECT_EQ(g_Calls, (std::vector<Call>{{1, s1->id, r1->id, 0, 4, 1},
                                          {2, r1->id, s1->id, 1, 4, 0},
                                          {1, s1->id, r3->id, 0, 4, 1},
                                          {2, r3->id, s1->id, 1, 4, 0},
                                          {1, s2->id, r4->id, 0, 4, 1},
                                          {2, r4->id, s2->id, 1, 4, 0}}));
}

TEST_F(ShapeTest, BroadPhaseKeepsListOrderAndSeesMovesMadeByEvents) {
    AssetWriter w;
    w.AddObject({.name = "a", .events = {{.type = 4, .subtype = 1, .codeIndex = 1}}});
    w.AddObject({.name = "b"});
    Load(w);
    MakeBox(0, 100, 100);
    std::vector<CInstance*> bs;
    // Many b instances, most far away; the near ones in a scattered list order.
    for (int i = 0; i < 200; ++i) bs.push_back(MakeBox(1, float(2000 + 40 * i), float(3000 + 7 * i)));
    CInstance* late = MakeBox(1, 105, 100);
    CInstance* early = bs[3];
    early->SetPosition(95, 95);
    // a's event moves a onto a b instance that it did not touch before.
    CInstance* target = bs[150];
    // The move happens while the pass is still going through the b instances. The target is at
    // 8000, 4050 and comes later in the list than early (150 against 3), so the pass must still
    // find it, which candidates gathered once from a's old place would miss. Its neighbours are 40
    // apart, too far for a 16-pixel box to touch a second one.
    g_Actions[1] = [&](CInstance* self, CInstance* other) {
        if (other == early) self->SetPosition(target->x, target->y);
    };
    HandleCollision();
    std::vector<int32_t> others;
    for (const Call& c : g_Calls) others.push_back(c.other);
    // early first (list order), then the one a was moved onto; late is no
    // longer touched once a has moved.
    EXPECT_EQ(others, (std::vector<int32_t>{early->id, target->id}));
    (void)late;
}

TEST_F(ShapeTest, CollisionWithChildOfTheEventsObjectAndChildOverridesParent) {
    AssetWriter w;
    w.AddObject({.name = "P"});                                                                      // 0
    w.AddObject({.name = "C", .parent = 0});                                                         // 1
    w.AddObject({.name = "X", .events = {{.type = 4, .subtype = 0, .codeIndex = 1}}});               // 2: against P
    w.AddObject({.name = "Q", .events = {{.type = 4, .subtype = 2, .codeIndex = 2}}});               // 3
    w.AddObject({.name = "R", .parent = 3, .events = {{.type = 4, .subtype = 2, .codeIndex = 3}}});  // 4
    Load(w);
    CInstance* x = MakeBox(2, 0, 0);
    CInstance* c = MakeBox(1, 4, 4);
    CInstance* r = MakeBox(4, 4, 4);
    HandleCollision();
    // X declares its event against P, yet c triggers it through its parent, and the logged subtype
    // is 1, the object index of c, not the declared 0. For r, code 3 runs and the inherited code 2
    // does not. c and r overlap too, but neither declares an event for the other, so they log
    // nothing.
    EXPECT_EQ(g_Calls, (std::vector<Call>{{1, x->id, c->id, 2, 4, 1}, {3, r->id, x->id, 4, 4, 2}}));
}

TEST_F(ShapeTest, SolidsGoBackBeforeTheirEventsAndStayBackWhenTheyStillTouch) {
    AssetWriter w;
    w.AddObject({.name = "mover", .events = {{.type = 4, .subtype = 1, .codeIndex = 1}}});
    w.AddObject({.name = "wall", .solid = true});
    Load(w);
    CInstance* m = MakeBox(0, 30, 0);
    m->xprevious = 10;
    m->yprevious = 0;
    // The speed equals the step from 10 to 30, so moving on after the event brings the mover back
    // to 30, where it overlaps the wall at 40 by six pixels.
    m->hspeed = 20;
    CInstance* wall = MakeBox(1, 40, 0);
    wall->xprevious = 40;
    float xDuringEvent = -1;
    g_Actions[1] = [&](CInstance* self, CInstance*) { xDuringEvent = self->x; };
    HandleCollision();
    EXPECT_FLOAT_EQ(xDuringEvent, 10);  // put back first
    EXPECT_FLOAT_EQ(m->x, 10);          // moved on to 30, still touching, back again
    EXPECT_FLOAT_EQ(wall->x, 40);
}

TEST_F(ShapeTest, MouseButtonsHitOnlyInstancesUnderThePointerGlobalOnesHitAll) {
    AssetWriter w;
    w.AddObject({.name = "button",
                 .events = {{.type = 6, .subtype = 0, .codeIndex = 1},
                            {.type = 6, .subtype = 3, .codeIndex = 2},
                            {.type = 6, .subtype = 4, .codeIndex = 3},
                            {.type = 6, .subtype = 50, .codeIndex = 4},
                            {.type = 6, .subtype = 12, .codeIndex = 5},
                            {.type = 6, .subtype = 60, .codeIndex = 6}}});
    Load(w);
    CInstance* under = MakeBox(0, 0, 0);
    MakeBox(0, 100, 100);
    Step();  // the first step after start-up takes over the step copy
    MouseMove(5, 5);
    ButtonDown(1, 5, 5);
    Wheel(120);
    Step();
    HandleMouse();
    std::vector<std::pair<int32_t, int32_t>> got;
    // Ids are reduced to 0 for the instance under the pointer and 1 for the other one. The
    // expected order is that of the pass, not of the subtypes: 50 (code 4) runs between 0 and 4
    // (codes 1 and 3), and each event finishes for both instances before the next begins.
    for (const Call& c : g_Calls) got.emplace_back(c.code, c.self == under->id ? 0 : 1);
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{
                       {1, 0}, {4, 0}, {4, 1}, {3, 0}, {5, 0}, {5, 1}, {6, 0}, {6, 1}}));
    g_Calls.clear();
    IO_Clear();
    Step();
    HandleMouse();
    EXPECT_EQ(Codes(), (std::vector<int32_t>{2}));  // no button, under the pointer only
    g_Calls.clear();
    // With the window hidden nothing runs, neither the global events nor the one for no button.
    WindowFake_SetVisible(false);
    ButtonDown(1, 5, 5);
    Step();
    HandleMouse();
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(ShapeTest, MouseEnterAndLeaveRunOncePerCrossing) {
    AssetWriter w;
    w.AddObject({.name = "hover",
                 .events = {{.type = 6, .subtype = 10, .codeIndex = 1}, {.type = 6, .subtype = 11, .codeIndex = 2}}});
    Load(w);
    MakeBox(0, 0, 0);
    const int path[][2] = {{50, 50}, {5, 5}, {6, 6}, {7, 7}, {50, 5}, {60, 5}, {1, 1}};
    std::vector<int32_t> codes;
    for (const auto& pos : path) {
        MouseMove(pos[0], pos[1]);
        Step();
        g_Calls.clear();
        HandleMouse();
        // Packs the first call's code and the number of calls into one value: 11 is one enter
        // event, 21 one leave event, 0 none. An event that ran twice would show as 12 or 22. The
        // clear after Step keeps calls logged by Step itself out of the count.
        codes.push_back(g_Calls.empty() ? 0 : g_Calls[0].code * 10 + int32_t(g_Calls.size()));
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{0, 11, 0, 0, 21, 0, 11}));
    // After the pass the previous position is still that of the step before, the 60 in the path,
    // not the current 1.
    EXPECT_FLOAT_EQ(g_EventMousePreviousX, 60);
}

TEST_F(ShapeTest, OutsideRoomRunsOncePerExitAndBoundaryEveryStep) {
    AssetWriter w;
    w.AddObject({.name = "roamer",
                 .events = {{.type = 7, .subtype = 0, .codeIndex = 1}, {.type = 7, .subtype = 1, .codeIndex = 2}}});
    Load(w);
    CInstance* boxed = MakeBox(0, 100, 100);
    CInstance* dot = Make(0, 100, 100);  // no sprite: judged by position
    // The rows depend on each other, as being outside is remembered from one pass to the next; the
    // return to 100 is what lets the last row log code 1 again. This type also hides the Step()
    // call inside this test.
    struct Step {
        float boxX, dotX;
        std::vector<int32_t> codes;
    } steps[] = {
        {100, 100, {}},           {630, 100, {2}},          // box sticks out: boundary only
        {700, 700, {1, 1, 2, 2}}, {900, 900, {2, 2}},       // still outside: no second outside event
        {100, 100, {}},           {-20, -1, {1, 1, 2, 2}},  // exits again
    };
    for (const Step& s : steps) {
        boxed->SetPosition(s.boxX, 100);
        dot->SetPosition(s.dotX, 100);
        g_Calls.clear();
        HandleOther();
        EXPECT_EQ(Codes(), s.codes) << s.boxX;
    }
}

TEST_F(ShapeTest, ViewEventsOnlyForVisibleViewsWhenViewsAreOn) {
    AssetWriter w;
    w.AddObject({.name = "v",
                 .events = {{.type = 7, .subtype = 40, .codeIndex = 1}, {.type = 7, .subtype = 51, .codeIndex = 2}}});
    Load(w);
    MakeBox(0, 90, 10);
    info.views[0] = EventRoomView{true, 0, 0, 50, 50};      // does not overlap
    // The view ends at 80 + 20.4 = 100.4, so the 16-wide box at 90 sticks out and its boundary
    // event runs. Widened to 40 below, the view reaches 120 and holds the whole box, so that event
    // stops.
    info.views[1] = EventRoomView{true, 80, 0, 20.4f, 50};  // overlaps, not inside
    HandleOther();
    EXPECT_TRUE(g_Calls.empty());
    info.viewsEnabled = true;
    HandleOther();
    EXPECT_EQ(Codes(), (std::vector<int32_t>{1, 2}));
    info.views[0].visible = false;
    info.views[1].width = 40;
    g_Calls.clear();
    HandleOther();
    EXPECT_TRUE(g_Calls.empty());
}

}  // namespace
}  // namespace dispatchtest
