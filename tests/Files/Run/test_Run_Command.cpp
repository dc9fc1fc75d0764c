// The instance lifecycle commands over a real start-up: creating, destroying
// and changing with their events, the searches and their order, the motion
// commands, room requests and the screen save.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

#include "CommandWorld.h"
#include "Files/Room/Room_Main.h"

using namespace cmdtest;

namespace {

using CommandTest = CommandWorld;

// ------------------------------------------------------- create and destroy

TEST_F(CommandTest, CreateRunsTheCreateEventAtOnceWithTheNewInstanceAsSelfAndOther) {
    Start();
    // The expected trace is a single entry, the letter C with the new id, so the event must have
    // run inside the call itself: no frame or list update happens between the call and the check.
    CInstance* a = Command_CreateInstance(kBall, 10, 20);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(g_Trace, "C" + std::to_string(a->id) + " ");
    EXPECT_EQ(a->x, 10.0f);
    EXPECT_EQ(a->y, 20.0f);
    EXPECT_EQ(a->objectIndex, kBall);
    EXPECT_EQ(ZZFindInstance(a->id), a);
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(CommandTest, CreateOfAMissingObjectReportsAndMakesNothing) {
    Start();
    // The count is compared with its own earlier value rather than with zero, so the check holds
    // whatever the start-up has already put in the room.
    const int32_t before = Command_InstanceNumber(TARGET_ALL);
    EXPECT_EQ(Command_CreateInstance(77, 0, 0), nullptr);
    EXPECT_EQ(Command_InstanceNumber(TARGET_ALL), before);
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0].text, "Creating instance for non-existing object: 77");
    EXPECT_FALSE(g_Reports[0].fatal);
}

TEST_F(CommandTest, DestroyingTwiceRunsOneDestroyEventAndTheInstanceCountsDuringIt) {
    Start();
    CInstance* a = Make(kBall, 0, 0);
    g_Trace.clear();
    // Both start at values the checks below refuse (-1 is not 1, true is not false), so the test
    // also fails if the hook is not reached.
    int32_t countedDuring = -1;
    bool markedDuring = true;
    g_OnDestroy = [&](CInstance* self) {
        countedDuring = Command_InstanceNumber(kBall);
        markedDuring = self->marked;
        Command_DestroyInstance(self);  // from its own destroy event: nothing more
    };
    // Destroy is asked for three times: here, once more from inside the event, and again on the
    // next line. The trace may still hold only one D entry. While the event runs the instance is
    // unmarked and counted. Afterwards it is marked, and counts and searches pass over it at once,
    // without a list update.
    Command_DestroyInstance(a);
    Command_DestroyInstance(a);
    EXPECT_EQ(g_Trace, "D" + std::to_string(a->id) + " ");
    EXPECT_EQ(countedDuring, 1);
    EXPECT_FALSE(markedDuring);
    EXPECT_TRUE(a->marked);
    EXPECT_EQ(Command_InstanceNumber(kBall), 0);
    EXPECT_EQ(Command_InstanceNearest(0, 0, TARGET_ALL), nullptr);
}

TEST_F(CommandTest, ChangeRunsTheEventsAskedForAndNoneIntoItsOwnObject) {
    Start();
    CInstance* a = Make(kBall, 0, 0);
    const std::string id = std::to_string(a->id);
    struct Case {
        int32_t into;
        bool events;
        std::string trace;
    } cases[] = {
        {kBall, true, ""},                      // its own object: nothing
        {kOther, true, "D" + id + " c" + id + " "},  // old destroy, new create
        {kBall, false, ""},                     // no events asked for
    };
    // The cases build on each other, because one instance goes through all of them: ball to ball,
    // ball to other, then back to ball. The last step must stay last, since the check after the
    // refused change expects kBall. For an id of 7 the second case traces "D7 c7 ", the capital D
    // from the old object and the small c from the new one.
    for (const Case& c : cases) {
        g_Trace.clear();
        Command_ChangeInstance(a, c.into, c.events);
        EXPECT_EQ(g_Trace, c.trace) << c.into;
        EXPECT_EQ(a->objectIndex, c.into);
    }
    // The second case ran the old object's destroy event, yet the flag must be clear again
    // afterwards, since the instance lives on under its new object.
    EXPECT_FALSE(a->destroyEventDone);
    EXPECT_TRUE(g_Reports.empty());
    // Events are asked for here, but the missing object is reported and the instance keeps its
    // object index.
    Command_ChangeInstance(a, 99, true);
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0].text, "Asking to change into non-existing object: 99");
    EXPECT_EQ(a->objectIndex, kBall);
}

TEST_F(CommandTest, TheCountOfAnObjectHoldsAnInstanceChangedIntoItDuringThePass) {
    Start();
    CInstance* a = Make(kBall, 0, 0);
    Command_ChangeInstance(a, kOther, false);
    // The count has to be right both before and after UpdateActiveLists. Counting only the settled
    // list would give 0 here, and counting both lists without care would give 2 at some point.
    EXPECT_EQ(Command_InstanceNumber(kOther), 1);  // still only on the pending list
    UpdateActiveLists();
    EXPECT_EQ(Command_InstanceNumber(kOther), 1);
    EXPECT_EQ(Command_InstanceNumber(kBall), 0);
}

TEST_F(CommandTest, ASpriteThatDoesNotExistIsReportedAndLeftUnset) {
    Start();
    CInstance* a = Make(kBall, 0, 0);
    Command_SetSprite(a, 40);
    // The refused call keeps the sprite the instance already had; it does not clear it.
    EXPECT_EQ(a->spriteIndex, sprite_);
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0].text, "Setting instance to non-existing sprite: 40");
}

TEST_F(CommandTest, PositionDestroyAndChangeTakeEveryInstanceAtThePoint) {
    Start();
    // Boxes are 16 pixels wide, so these two cover 0..15 and 8..23 on both axes and share the
    // point (10, 10). The third covers 100..115 and must stay untouched by both commands.
    CInstance* a = Make(kBall, 0, 0);
    CInstance* b = Make(kBall, 8, 8);
    CInstance* far = Make(kBall, 100, 100);
    g_Trace.clear();
    Command_PositionChange(10, 10, kOther, false);
    EXPECT_EQ(a->objectIndex, kOther);
    EXPECT_EQ(b->objectIndex, kOther);
    EXPECT_EQ(far->objectIndex, kBall);
    // Both go back to kBall because the trace expected at the end is that object's D entry. No
    // events are asked for in these changes, so the trace stays empty until the destroy.
    Command_ChangeInstance(a, kBall, false);
    Command_ChangeInstance(b, kBall, false);
    a->SetSpriteIndex(sprite_);  // a change takes the object's sprite (none)
    b->SetSpriteIndex(sprite_);
    Command_PositionDestroy(10, 10);
    EXPECT_TRUE(a->marked);
    EXPECT_TRUE(b->marked);
    EXPECT_FALSE(far->marked);
    EXPECT_EQ(g_Trace, "D" + std::to_string(a->id) + " D" + std::to_string(b->id) + " ");
}

// -------------------------------------------------------------- searching

TEST_F(CommandTest, NearestAndFurthestKeepTheFirstOfEqualDistancesInListOrder) {
    Start();
    CInstance* left = Make(kBall, 0, 50);
    CInstance* right = Make(kChild, 100, 50);
    CInstance* far = Make(kBall, 300, 50);
    // All walks the room list, the object its family list (join order).
    EXPECT_EQ(Command_InstanceNearest(50, 50, TARGET_ALL), left);
    // The child counts as a member of the kBall family, so left and right tie at a distance of 50,
    // and left wins because it joined first.
    EXPECT_EQ(Command_InstanceNearest(50, 50, kBall), left);
    EXPECT_EQ(Command_InstanceNearest(50, 50, kChild), right);
    EXPECT_EQ(Command_InstanceFurthest(50, 50, kBall), far);
    // From x = 200 the distances are 200 to left and 100 to each of the others, so there is no tie
    // here.
    EXPECT_EQ(Command_InstanceFurthest(200, 50, kBall), left);
    // Equal furthest (150 from left and from far): the first wins.
    EXPECT_EQ(Command_InstanceFurthest(150, 50, kBall), left);
    // An instance id is never searched.
    EXPECT_EQ(Command_InstanceNearest(0, 50, left->id), nullptr);
    EXPECT_EQ(Command_InstanceFurthest(0, 50, left->id), nullptr);
    EXPECT_EQ(Command_InstanceNearest(0, 50, kOther), nullptr);
}

TEST_F(CommandTest, TheCollisionSearchesSkipSelfOnlyWhenAskedAndFollowTheSelector) {
    Start();
    // The boxes cover x 0..15 and 8..23 with the same y range 0..15. Each shape below lies within
    // x 8..12 and y 3..7, where both boxes overlap, so the geometry hits both and only the
    // selector, the list order and the not-me flag decide the result.
    CInstance* a = Make(kBall, 0, 0);
    CInstance* b = Make(kBall, 8, 0);
    struct Case {
        int32_t selector;
        bool notMe;
        CInstance* expect;
    } cases[] = {
        {TARGET_ALL, false, a}, {TARGET_ALL, true, b}, {kBall, true, b},
        {a->id, true, nullptr},  // its own id with not me: none at once
        {a->id, false, a},      {b->id, true, b},    {TARGET_SELF, false, nullptr},
        {kWall, false, nullptr},
    };
    // One table serves all four shapes, so they have to agree on whom they skip. The flag excludes
    // only the caller: b's id with the flag set still finds b, while a's own id then finds
    // nothing. TARGET_SELF finds nothing even though the caller lies under the shape.
    for (const Case& c : cases) {
        EXPECT_EQ(Command_CollisionPoint(a, 10, 5, c.selector, false, c.notMe), c.expect) << c.selector << c.notMe;
        EXPECT_EQ(Command_CollisionRectangle(a, 9, 4, 11, 6, c.selector, false, c.notMe), c.expect) << c.selector;
        EXPECT_EQ(Command_CollisionLine(a, 9, 5, 12, 5, c.selector, false, c.notMe), c.expect) << c.selector;
        EXPECT_EQ(Command_CollisionEllipse(a, 8, 3, 12, 7, c.selector, false, c.notMe), c.expect) << c.selector;
    }
    // Only b's box reaches x = 20. The two meeting checks that follow use (2, 2), which lies in
    // a's box alone, and x = 40, which is past both boxes.
    EXPECT_EQ(Command_InstancePosition(20, 5, TARGET_ALL), b);
    EXPECT_TRUE(Command_PositionMeeting(2, 2, kBall));
    EXPECT_FALSE(Command_PositionMeeting(40, 2, kBall));
}

TEST_F(CommandTest, PlaceFreeCountsASolidInstanceDeactivatedInThePassButInstancePlaceDoesNot) {
    Start();
    CInstance* self = Make(kBall, 100, 100);
    CInstance* wall = Wall(0, 0);
    // Placed at (4, 4), self would cover 4..19 and so overlap the wall's 0..15.
    EXPECT_FALSE(Command_PlaceFree(self, 4, 4));
    EXPECT_EQ(Command_InstancePlace(self, 4, 4, TARGET_ALL), wall);
    wall->deactivated = true;  // as instance_deactivate_object does during a pass
    Run_SetActivationChanged();
    // Until UpdateActiveLists runs, the flagged wall is still in the room list. The free and empty
    // tests go on counting it, while the place and meeting searches already skip it, so these two
    // groups must not be made to share one filter.
    EXPECT_FALSE(Command_PlaceFree(self, 4, 4));
    EXPECT_FALSE(Command_PlaceEmpty(self, 4, 4));
    EXPECT_EQ(Command_InstancePlace(self, 4, 4, TARGET_ALL), nullptr);
    EXPECT_FALSE(Command_PlaceMeeting(self, kWall, 4, 4));
    // Self is back where it was.
    EXPECT_EQ(self->x, 100.0f);
    EXPECT_EQ(self->y, 100.0f);
    UpdateActiveLists();  // after the pass it is out of the room list
    EXPECT_TRUE(Command_PlaceFree(self, 4, 4));
}

TEST_F(CommandTest, PlaceFreeIgnoresInstancesThatAreNotSolidAndPlaceEmptyDoesNot) {
    Start();
    CInstance* self = Make(kBall, 100, 100);
    // This instance is not solid and covers 0..15, so it overlaps self at (4, 4). That overlap
    // blocks only the test that asks for emptiness.
    Make(kOther, 0, 0);
    EXPECT_TRUE(Command_PlaceFree(self, 4, 4));
    EXPECT_FALSE(Command_PlaceEmpty(self, 4, 4));
    EXPECT_TRUE(Command_PlaceEmpty(self, 100, 100));  // never meets itself
}

TEST_F(CommandTest, CountsFollowTheSelector) {
    Start();
    CInstance* a = Make(kBall, 0, 0);
    Make(kChild, 0, 0);
    Make(kOther, 0, 0);
    EXPECT_EQ(Command_InstanceNumber(TARGET_ALL), 3);
    EXPECT_EQ(Command_InstanceNumber(kBall), 2);  // with its child
    EXPECT_EQ(Command_InstanceNumber(kChild), 1);
    EXPECT_EQ(Command_InstanceNumber(a->id), 1);
    EXPECT_EQ(Command_InstanceNumber(55), 0);
    // The flag is set directly and no list update follows, so the drops below (id 1 to 0, family 2
    // to 1, all 3 to 2) show that counting reads the flag itself.
    a->deactivated = true;
    EXPECT_EQ(Command_InstanceNumber(a->id), 0);
    EXPECT_EQ(Command_InstanceNumber(kBall), 1);
    EXPECT_EQ(Command_InstanceNumber(TARGET_ALL), 2);
}

// ----------------------------------------------------------------- moving

TEST_F(CommandTest, SnapRoundsToTheNearestGridPointWithHalvesToEven) {
    Start();
    CInstance* a = Make(kBall, 0, 0);
    struct Case {
        float x, y, hgrid, vgrid, ex, ey;
    } cases[] = {
        {24, 8, 16, 16, 32, 0},    // 1.5 -> 2, 0.5 -> 0
        {40, 56, 16, 16, 32, 64},  // 2.5 -> 2, 3.5 -> 4
        {13, 13, 0, -4, 13, 13},   // no grid: unchanged
        {13, 13, 10, 0, 10, 13},
    };
    // Halves go to the even multiple: 40 / 16 = 2.5 becomes 2 and gives 32, where rounding halves
    // up would give 48. Each axis is handled alone, so in the last case x goes from 13 to 10 (1.3
    // becomes 1) while y stays. A grid of zero or less leaves its axis as it was.
    for (const Case& c : cases) {
        a->SetPosition(c.x, c.y);
        Command_Snap(a, c.hgrid, c.vgrid);
        EXPECT_EQ(a->x, c.ex) << c.x;
        EXPECT_EQ(a->y, c.ey) << c.y;
    }
}

TEST_F(CommandTest, WrapMovesOnlyAnInstanceMovingOutThroughThatEdge) {
    Start();
    CInstance* a = Make(kBall, 0, 0);
    struct Case {
        float x, y, hspeed, vspeed, ex, ey;
    } cases[] = {
        {-1, 10, -2, 0, -1 + 640 + 16, 10},  // left edge, moving left
        {-1, 10, 2, 0, -1, 10},              // moving right: stays
        {640, 10, 1, 0, 640 - 640 - 16, 10},
        {639, 10, 1, 0, 639, 10},
        {10, 480, 0, 3, 10, 480 - 480 - 16},
        {10, -5, 0, 0, 10, -5},  // not moving
    };
    // The room is 640 by 480 and the sprite 16 wide and high, so wrapping shifts by room size plus
    // sprite size: -1 + 656 = 655, and 640 - 656 = -16. The instance thus comes back just outside
    // the opposite edge. Both speeds are set in each case, because one instance is reused and a
    // leftover speed would count as motion.
    for (const Case& c : cases) {
        a->SetPosition(c.x, c.y);
        a->SetHSpeed(c.hspeed);
        a->SetVSpeed(c.vspeed);
        Command_Wrap(a, true, true);
        EXPECT_EQ(a->x, c.ex) << c.x;
        EXPECT_EQ(a->y, c.ey) << c.y;
    }
}

TEST_F(CommandTest, MoveTowardsPointAimsAtThePointWithTheGivenSpeed) {
    Start();
    CInstance* a = Make(kBall, 10, 10);
    Command_MoveTowardsPoint(a, 10, 0, 4);
    // The y axis points down, so a target straight above means direction 90 and a negative
    // vertical speed. The checks allow a small error because the speeds come from an angle.
    EXPECT_NEAR(a->direction, 90.0f, 1e-4);
    EXPECT_NEAR(a->vspeed, -4.0f, 1e-4);
    EXPECT_NEAR(a->hspeed, 0.0f, 1e-4);
    // The target equals the position, so there is no direction to aim in. The result is direction
    // 0, and the speed still applies, here 3 to the right.
    Command_MoveTowardsPoint(a, 10, 10, 3);
    EXPECT_EQ(a->direction, 0.0f);
    EXPECT_NEAR(a->hspeed, 3.0f, 1e-4);
}

TEST_F(CommandTest, MoveContactStopsBeforeTheObstacleAndNeverLeavesOneItStartsIn) {
    Start();
    CInstance* a = Make(kBall, 0, 100);
    Wall(100, 100);  // box 100..115
    struct Case {
        float startX, maxDistance, endX;
    } cases[] = {
        {0, 200, 84},    // the last free place: box 84..99
        {0, 20, 20},     // maximum distance reached first
        {0, 0.4f, 0},    // rounds to no step
        {0, 0, 84},      // 0: up to 1000 steps
        {100, 50, 100},  // starts inside: does not move
    };
    // At x = 84 the ball ends at 99, one pixel short of the wall; at 85 it would touch 100. The
    // limits 0.4 and 0 must stay distinct: the first rounds to no steps, the second means the
    // default limit, so zero has to be recognised before any rounding.
    for (const Case& c : cases) {
        a->SetPosition(c.startX, 100);
        Command_MoveContact(a, 0, c.maxDistance, false);
        EXPECT_FLOAT_EQ(a->x, c.endX) << c.startX << " " << c.maxDistance;
        EXPECT_FLOAT_EQ(a->y, 100.0f);
    }
    // Nothing in the way: 1000 one-pixel steps at most.
    a->SetPosition(0, 300);
    // At y = 300 the ball passes well below the wall, which ends at 115, so only the step limit
    // stops it. The tolerance allows for rounding added up over the steps.
    Command_MoveContact(a, 0, 0, true);
    EXPECT_NEAR(a->x, 1000.0f, 1e-3);
}

TEST_F(CommandTest, MoveOutsideStepsUntilThePlaceIsFree) {
    Start();
    CInstance* a = Make(kBall, 100, 100);
    Wall(100, 100);
    // The result tells whether the final place is free, not whether the instance moved: five steps
    // take it to 95, still overlapping, so the answer is false although the position has changed.
    EXPECT_FALSE(Command_MoveOutside(a, 180, 5, false));
    EXPECT_FLOAT_EQ(a->x, 95.0f);
    // A limit of 0 again stands for the long default, not for no motion. From 95 it takes 11 more
    // steps to 84, where the box 84..99 just clears the wall at 100.
    EXPECT_TRUE(Command_MoveOutside(a, 180, 0, false));
    EXPECT_FLOAT_EQ(a->x, 84.0f);
    EXPECT_TRUE(Command_MoveOutside(a, 180, 10, false));  // already free
    EXPECT_FLOAT_EQ(a->x, 84.0f);
}

TEST_F(CommandTest, SimpleBounceReversesTheBlockedAxesAndBothForACornerHit) {
    Start();
    CInstance* a = Make(kBall, 0, 0);
    Wall(200, 200);  // box 200..215
    struct Case {
        float x, y, hspeed, vspeed, eh, ev;
    } cases[] = {
        {180, 200, 8, 0, -8, 0},   // wall to the right
        {200, 180, 0, 8, 0, -8},   // wall below
        {180, 180, 8, 8, -8, -8},  // only the diagonal is blocked
        {100, 100, 8, 8, 8, 8},    // nothing near
    };
    // In the corner case the ball covers 180..195 on both axes. Moved 8 along one axis only, it
    // stays clear of the wall, but moved along both it covers 188..203 and hits. Neither axis is
    // blocked alone, so both speeds have to reverse.
    for (const Case& c : cases) {
        a->SetPosition(c.x, c.y);
        a->SetHSpeed(c.hspeed);
        a->SetVSpeed(c.vspeed);
        Command_Bounce(a, false, false);
        EXPECT_NEAR(a->hspeed, c.eh, 1e-4) << c.x << "," << c.y;
        EXPECT_NEAR(a->vspeed, c.ev, 1e-4) << c.x << "," << c.y;
    }
}

TEST_F(CommandTest, AdvancedBounceLeavesFreeMotionAloneAndTurnsAtAWall) {
    Start();
    CInstance* a = Make(kBall, 100, 100);
    a->SetDirection(0);
    a->SetSpeed(4);
    Command_Bounce(a, true, false);  // place and both first neighbours free
    EXPECT_EQ(a->direction, 0.0f);
    EXPECT_NEAR(a->speed, 4.0f, 1e-5);
    // A tall wall right ahead: the motion turns back.
    for (float y = 40; y < 200; y += 16) Wall(118, y);
    // The ball covers 100..115 and the next step of 4 would bring it to 119, past the wall's left
    // edge at 118. The wall pieces reach from y 40 to 199, so there is no way round. The range
    // checked below only demands a leftward turn and leaves the exact angle open.
    a->SetPosition(100, 100);
    a->SetDirection(0);
    a->SetSpeed(4);
    Command_Bounce(a, true, false);
    EXPECT_NEAR(a->speed, 4.0f, 1e-4);
    EXPECT_GT(a->direction, 90.0f);
    EXPECT_LT(a->direction, 270.0f);
}

// ---------------------------------------------------------- room requests

TEST_F(CommandTest, RoomRequestsSetTheRequestAndTheOrderEndsAreFatal) {
    Start(3);
    ASSERT_EQ(Room_CurrentIndex(), 0);
    struct Case {
        void (*command)();
        int32_t request;
        const char* fatal;
    } cases[] = {
        {Command_RoomGotoNext, 1, nullptr},
        {Command_RoomRestart, 0, nullptr},
        {Command_GameEnd, ROOM_REQUEST_END_GAME, nullptr},
        {Command_GameRestart, ROOM_REQUEST_RESTART, nullptr},
        {Command_RoomGotoPrevious, ROOM_REQUEST_ABORT, "Moving to previous room before the first room."},
    };
    // The commands only store a request and no frame runs here, so the current room stays 0 for
    // each case and the order of the cases does not matter. The request is reset first so that a
    // command that stored nothing would be noticed.
    for (const Case& c : cases) {
        g_Reports.clear();
        New_Room = ROOM_REQUEST_NONE;
        c.command();
        EXPECT_EQ(New_Room, c.request);
        if (c.fatal == nullptr) {
            EXPECT_TRUE(g_Reports.empty());
        } else {
            ASSERT_EQ(g_Reports.size(), 1u);
            EXPECT_EQ(g_Reports[0].text, c.fatal);
            EXPECT_TRUE(g_Reports[0].fatal);
        }
    }
    g_Reports.clear();
    Command_RoomGoto(9);
    EXPECT_EQ(New_Room, ROOM_REQUEST_ABORT);
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0].text, "Unexisting room number: 9");
}

TEST_F(CommandTest, GoingToTheNextRoomFromTheLastIsFatal) {
    Start(2);
    // Writing the request directly and running one frame carries out the room change, which puts
    // the test in the last of its two rooms.
    New_Room = 1;
    world_.Frames(1);
    ASSERT_EQ(Room_CurrentIndex(), 1);
    g_Reports.clear();
    Command_RoomGotoNext();
    EXPECT_EQ(New_Room, ROOM_REQUEST_ABORT);
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0].text, "Moving to next room after the last room.");
    EXPECT_TRUE(g_Reports[0].fatal);
}

// ------------------------------------------------------------- screen save

std::vector<uint32_t> g_Grabbed;
// The writePng hook below captures nothing, so it hands what it received to the test through these
// variables.
std::string g_WrittenName;
std::vector<uint8_t> g_Written;

TEST_F(CommandTest, SaveScreenWritesTheBackBufferAsRgbaAndRefusesAnEmptyName) {
    Start();
    // The fake back buffer is two pixels of the form 0xAARRGGBB. For 0x80112233 the bytes handed
    // to the writer must be 11 22 33 80, with alpha moved from the front to the end.
    g_CommandHooks.grabBackBuffer = [](std::vector<uint32_t>* px, int32_t* w, int32_t* h) {
        *px = {0x80112233u, 0xFFAABBCCu};
        *w = 2;
        *h = 1;
        return true;
    };
    g_CommandHooks.writePng = [](const char* name, const uint8_t* rgba, int32_t w, int32_t h) {
        g_WrittenName = name;
        g_Written.assign(rgba, rgba + w * h * 4);
        return true;
    };
    // The empty name has to be tried before the valid one: g_Written being still empty is the
    // proof that the writer was not reached.
    Command_SaveScreen("");
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0].text, "Trying to save screen to empty image file name.");
    EXPECT_TRUE(g_Written.empty());
    Command_SaveScreen("shot.png");
    EXPECT_EQ(g_WrittenName, "shot.png");
    EXPECT_EQ(g_Written, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x80, 0xAA, 0xBB, 0xCC, 0xFF}));
}

TEST(CommandPng, ThePngEncoderWritesWhatAPngReaderReadsBack) {
    const int32_t w = 3, h = 2;
    std::vector<uint8_t> rgba;
    // Channels and pixels get different values, so swapped channels or rows would show. The last
    // pixel, k = 5, is 200, 250, 7, 133.
    for (int32_t k = 0; k < w * h; ++k) rgba.insert(rgba.end(), {uint8_t(k * 40), uint8_t(255 - k), 7, uint8_t(128 + k)});
    const std::vector<uint8_t> png = Command_EncodePng(rgba.data(), w, h);
    ASSERT_FALSE(png.empty());
    // This must be a writable array, because mkstemp replaces the X characters in place with the
    // name it chose.
    char path[] = "/tmp/quill_png_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, png.data(), png.size()), static_cast<ssize_t>(png.size()));
    close(fd);
    // Python's own zlib checks every chunk's CRC and inflates the image data.
    const char* script =
        "import sys, zlib, struct\n"
        "d = open(sys.argv[1], 'rb').read()\n"
        "assert d[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
        "i, idat, out = 8, b'', []\n"
        "while i < len(d):\n"
        "    n, = struct.unpack('>I', d[i:i+4]); t = d[i+4:i+8]; body = d[i+8:i+8+n]\n"
        "    assert struct.unpack('>I', d[i+8+n:i+12+n])[0] == zlib.crc32(t + body)\n"
        "    if t == b'IHDR': out.append('%d %d %d %d' % struct.unpack('>IIBB', body[:10]))\n"
        "    if t == b'IDAT': idat += body\n"
        "    out.append(t.decode()); i += 12 + n\n"
        "out.append(zlib.decompress(idat).hex())\n"
        "print(' '.join(out))\n";
    char scriptPath[] = "/tmp/quill_png_py_XXXXXX";
    const int sfd = mkstemp(scriptPath);
    ASSERT_GE(sfd, 0);
    ASSERT_EQ(write(sfd, script, std::strlen(script)), static_cast<ssize_t>(std::strlen(script)));
    close(sfd);
    const std::string command = std::string("python3 ") + scriptPath + " " + path;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[1024] = {};
    // The script prints only at its very end, so a failed assert in it leaves the output empty and
    // fgets returns null.
    const bool got = fgets(line, sizeof line, p) != nullptr;
    // Closing and removing come before the next check, because a failing ASSERT returns from the
    // test at once and would leave the files behind.
    pclose(p);
    std::remove(path);
    std::remove(scriptPath);
    ASSERT_TRUE(got);
    // Each row: filter byte 0, then the RGBA bytes as given.
    std::string rows;
    char hex[3];
    for (int32_t y = 0; y < h; ++y) {
        rows += "00";
        for (int32_t k = 0; k < w * 4; ++k) {
            // Two digits are forced so that a byte such as 7 becomes "07", matching Python's
            // hex().
            std::snprintf(hex, sizeof hex, "%02x", rgba[static_cast<size_t>(y * w * 4 + k)]);
            rows += hex;
        }
    }
    // The header fields come first: width 3, height 2, bit depth 8 and colour type 6, which is
    // RGBA. The chunk names follow, so exactly one data chunk and no extra chunks are accepted.
    // The trailing newline is the one print adds and fgets keeps.
    EXPECT_EQ(std::string(line), "3 2 8 6 IHDR IDAT IEND " + rows + "\n");
    EXPECT_TRUE(Command_EncodePng(rgba.data(), 0, 2).empty());
}

}  // namespace
