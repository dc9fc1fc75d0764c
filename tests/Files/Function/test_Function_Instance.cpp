// The instance, motion and collision built-ins over a real start-up: their
// registry rows in order, selectors resolved or not, activation within a
// pass, the region and random-move rules, and the plane-geometry tests on
// their edges and corners.
#include <cmath>
#include <string>

#include "../Run/CommandWorld.h"
#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Function/Function_Instance.h"

using namespace cmdtest;

namespace {

using InstanceBuiltins = CommandWorld;

// What the registry must hold for one built-in: its name, its argument count and its flag byte.
struct Row {
    const char* name;
    int32_t argCount;
    uint8_t flag;
};

// The family's rows, in registration order.
const Row kRows[] = {
    {"move_random", 2, 0},
    {"place_free", 2, 0},
    {"place_empty", 2, 0},
    {"place_meeting", 3, 0},
    {"place_snapped", 2, 0},
    {"move_snap", 2, 0},
    {"move_towards_point", 3, 0},
    {"move_contact", 1, 0},
    {"move_contact_solid", 2, 0},
    {"move_contact_all", 2, 0},
    {"move_outside_solid", 2, 0},
    {"move_outside_all", 2, 0},
    {"move_bounce", 1, 0},
    {"move_bounce_solid", 1, 0},
    {"move_bounce_all", 1, 0},
    {"move_wrap", 3, 0},
    {"motion_set", 2, 0},
    {"motion_add", 2, 0},
    {"distance_to_point", 2, 0},
    {"distance_to_object", 1, 0},
    {"path_start", 4, 0},
    {"path_end", 0, 0},
    {"mp_linear_step", 4, 0},
    {"mp_linear_path", 5, 1},
    {"mp_linear_step_object", 4, 0},
    {"mp_linear_path_object", 5, 1},
    {"mp_potential_settings", 4, 0},
    {"mp_potential_step", 4, 0},
    {"mp_potential_path", 6, 1},
    {"mp_potential_step_object", 4, 0},
    {"mp_potential_path_object", 6, 1},
    {"mp_grid_create", 6, 1},
    {"mp_grid_destroy", 1, 1},
    {"mp_grid_clear_all", 1, 1},
    {"mp_grid_clear_cell", 3, 1},
    {"mp_grid_clear_rectangle", 5, 1},
    {"mp_grid_add_cell", 3, 1},
    {"mp_grid_get_cell", 3, 1},
    {"mp_grid_add_rectangle", 5, 1},
    {"mp_grid_add_instances", 3, 1},
    {"mp_grid_path", 7, 1},
    {"mp_grid_draw", 1, 1},
    {"mp_grid_to_ds_grid", 2, 1},
    {"collision_point", 5, 0},
    {"collision_rectangle", 7, 0},
    {"collision_circle", 6, 0},
    {"collision_ellipse", 7, 0},
    {"collision_line", 7, 0},
    {"instance_find", 2, 0},
    {"instance_exists", 1, 0},
    {"instance_number", 1, 0},
    {"instance_position", 3, 0},
    {"instance_nearest", 3, 0},
    {"instance_furthest", 3, 0},
    {"instance_place", 3, 0},
    {"instance_create", 3, 0},
    {"instance_copy", 1, 0},
    {"instance_change", 2, 0},
    {"instance_destroy", 0, 0},
    {"instance_sprite", 1, 0},
    {"position_empty", 2, 0},
    {"position_meeting", 3, 0},
    {"position_destroy", 2, 0},
    {"position_change", 4, 0},
    {"instance_deactivate_all", 1, 0},
    {"instance_deactivate_object", 1, 0},
    {"instance_deactivate_region", 6, 0},
    {"instance_activate_all", 0, 0},
    {"instance_activate_object", 1, 0},
    {"instance_activate_region", 5, 0},
    {"room_goto", 1, 0},
    {"room_goto_previous", 0, 0},
    {"room_goto_next", 0, 0},
    {"room_previous", 1, 0},
    {"room_next", 1, 0},
    {"room_restart", 0, 0},
    {"game_end", 0, 0},
    {"game_restart", 0, 0},
    {"game_load", 1, 0},
    {"game_save", 1, 0},
    {"game_save_buffer", 1, 0},
    {"game_load_buffer", 1, 0},
    {"transition_define", 2, 1},
    {"transition_exists", 1, 1},
    {"sleep", 1, 0},
    {"point_in_rectangle", 6, 1},
    {"point_in_triangle", 8, 1},
    {"point_in_circle", 5, 1},
    {"rectangle_in_rectangle", 8, 1},
    {"rectangle_in_triangle", 10, 1},
    {"rectangle_in_circle", 7, 1},
};
// Stops the build when a row is lost from or added to the table without thought, since the test
// below only checks the rows it finds here.
static_assert(std::size(kRows) == 91);

TEST_F(InstanceBuiltins, TheFamilyIsRegisteredInOrderWithItsCountsAndFlags) {
    Start();
    // Only the first name is looked up to find where the family starts. Every other row must then
    // sit at first + k, so a built-in inserted in the middle or registered out of order shifts the
    // rest and fails.
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find(kRows[0].name, &first));
    for (int32_t k = 0; k < static_cast<int32_t>(std::size(kRows)); ++k) {
        const char* name = nullptr;
        // The starting values -2 and 9 occur nowhere in the table, so an output that the call
        // leaves unset cannot pass as a correct one.
        int32_t argCount = -2;
        uint8_t flag = 9;
        Code_Function_Get(first + k, &name, nullptr, &argCount, &flag);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, kRows[k].name) << k;
        EXPECT_EQ(argCount, kRows[k].argCount) << kRows[k].name;
        EXPECT_EQ(flag, kRows[k].flag) << kRows[k].name;
        int32_t id = -1;
        // Looks the name up the other way round. The walk by index alone would not notice a row of
        // the same name that the search meets at another index.
        EXPECT_TRUE(Code_Function_Find(kRows[k].name, &id));
        EXPECT_EQ(id, first + k) << kRows[k].name << " is registered twice or elsewhere first";
    }
    // move_bounce_solid is the same native as move_bounce.
    BuiltinProc bounce = nullptr, solid = nullptr;
    // 12 and 13 are the positions of move_bounce and move_bounce_solid in kRows and have to follow
    // if rows are inserted before them.
    Code_Function_Get(first + 12, nullptr, &bounce, nullptr, nullptr);
    Code_Function_Get(first + 13, nullptr, &solid, nullptr, nullptr);
    EXPECT_EQ(bounce, solid);
}

TEST_F(InstanceBuiltins, SelfAndOtherAreResolvedOnlyWhereTheMemberSaysSo) {
    Start();
    CInstance* self = Make(kBall, 0, 0);
    CInstance* other = Make(kOther, 50, 0);
    // collision_point: -1 is an object index that does not exist.
    EXPECT_EQ(Real(Call("collision_point", self, other, {5, 5, TARGET_SELF, 0, 0})), TARGET_NOONE);
    // place_meeting: -1 is self's id, and an instance never meets itself.
    EXPECT_EQ(Real(Call("place_meeting", self, other, {0, 0, TARGET_SELF})), 0.0);
    // instance_place: -2 is not resolved; place_meeting tests against other.
    EXPECT_EQ(Real(Call("instance_place", self, other, {50, 0, TARGET_OTHER})), TARGET_NOONE);
    EXPECT_EQ(Real(Call("place_meeting", self, other, {50, 0, TARGET_OTHER})), 1.0);
    EXPECT_EQ(Real(Call("instance_place", self, other, {50, 0, kOther})), other->id);
    // The point (55, 5) is inside other's box of 50..65. In the next call (5, 5) is inside self's
    // box only, so it must not count for the other selector.
    EXPECT_EQ(Real(Call("position_meeting", self, other, {55, 5, TARGET_OTHER})), 1.0);
    EXPECT_EQ(Real(Call("position_meeting", self, other, {5, 5, TARGET_OTHER})), 0.0);
    EXPECT_EQ(Real(Call("instance_number", self, other, {TARGET_SELF})), 1.0);
    EXPECT_EQ(Real(Call("instance_exists", self, other, {TARGET_OTHER})), 1.0);
    // With no other instance the selector matches nothing and the answer is 0, so a null other is
    // accepted here.
    EXPECT_EQ(Real(Call("instance_exists", self, nullptr, {TARGET_OTHER})), 0.0);
    EXPECT_EQ(Real(Call("instance_exists", self, other, {TARGET_NOONE})), 0.0);
    // The circle of radius 3 around (58, 8) lies wholly inside other's box and far from self's, so
    // the id of other is the only possible hit.
    EXPECT_EQ(Real(Call("collision_circle", self, other, {58, 8, 3, TARGET_ALL, 0, 1})), other->id);
    EXPECT_EQ(Real(Call("position_empty", self, other, {30, 30})), 1.0);
}

TEST_F(InstanceBuiltins, DeactivationAndActivationCountAtOnceWithinThePass) {
    Start();
    CInstance* self = Make(kBall, 200, 200);
    CInstance* wall = Wall(0, 0);
    // This sets the flag on the instance at once but does not move it between the room's lists.
    // UpdateActiveLists does that later, and in between the built-ins disagree according to
    // whether they look at the flag.
    Call("instance_deactivate_object", self, nullptr, {kWall});
    EXPECT_TRUE(wall->deactivated);
    // Still in the room list until the pass ends: place_free counts it,
    // instance_place and instance_exists do not.
    EXPECT_EQ(Real(Call("place_free", self, nullptr, {4, 4})), 0.0);
    EXPECT_EQ(Real(Call("instance_place", self, nullptr, {4, 4, TARGET_ALL})), TARGET_NOONE);
    EXPECT_EQ(Real(Call("instance_exists", self, nullptr, {kWall})), 0.0);
    UpdateActiveLists();
    EXPECT_EQ(Real(Call("place_free", self, nullptr, {4, 4})), 1.0);
    // Activated in this pass: it exists at once, though still in the
    // deactivated list.
    Call("instance_activate_object", self, nullptr, {kWall});
    EXPECT_FALSE(wall->deactivated);
    EXPECT_EQ(Real(Call("instance_exists", self, nullptr, {kWall})), 1.0);
    EXPECT_EQ(Real(Call("instance_exists", self, nullptr, {double(wall->id)})), 1.0);
    // place_free goes by the room list, so the wall blocks the place again only once this call has
    // moved it back.
    UpdateActiveLists();
    EXPECT_EQ(Real(Call("place_free", self, nullptr, {4, 4})), 0.0);
    // All but me, then all again.
    Call("instance_deactivate_all", self, nullptr, {1});
    EXPECT_FALSE(self->deactivated);
    EXPECT_TRUE(wall->deactivated);
    Call("instance_activate_all", self, nullptr, {});
    EXPECT_FALSE(wall->deactivated);
    // A child is deactivated through its parent object.
    CInstance* child = Make(kChild, 300, 300);
    // self is a kBall as well and is deactivated along with the child. This built-in takes a
    // single argument and so has no way to spare its caller.
    Call("instance_deactivate_object", self, nullptr, {kBall});
    EXPECT_TRUE(child->deactivated);
    EXPECT_TRUE(self->deactivated);
}

TEST_F(InstanceBuiltins, ARegionTakesBoxesThatTouchItsBorderAsInside) {
    Start();
    CInstance* self = Make(kOther, 500, 400);
    // The box starts exactly on the region's right border at x 100, which counts as inside. The
    // next instance starts one pixel further on and does not.
    CInstance* touching = Make(kBall, 100, 100);  // box 100..115
    CInstance* outside = Make(kBall, 101, 100);   // box 101..116
    CInstance* point = Command_CreateInstance(kBall, 100, 50);  // no sprite: its position
    // Region 0..100 x 0..200.
    Call("instance_deactivate_region", self, nullptr, {0, 0, 100, 200, 1, 0});
    EXPECT_TRUE(touching->deactivated);
    EXPECT_FALSE(outside->deactivated);
    EXPECT_TRUE(point->deactivated);
    EXPECT_FALSE(self->deactivated);
    // Activation finds the two instances although no list update ran since they were deactivated.
    Call("instance_activate_region", self, nullptr, {0, 0, 100, 200, 1});
    EXPECT_FALSE(touching->deactivated);
    EXPECT_FALSE(point->deactivated);
    // Outside: everything not meeting the region, but not me.
    Call("instance_deactivate_region", self, nullptr, {0, 0, 100, 200, 0, 1});
    EXPECT_TRUE(outside->deactivated);
    EXPECT_FALSE(touching->deactivated);
    EXPECT_FALSE(self->deactivated);
}

TEST_F(InstanceBuiltins, InstanceFindCountsActiveInstancesInListOrder) {
    Start();
    CInstance* a = Make(kBall, 0, 0);
    CInstance* b = Make(kChild, 0, 0);
    CInstance* c = Make(kBall, 0, 0);
    // The flag is set by hand and the lists are not updated, so b is still in the list and has to
    // be skipped by its flag. As a child of kBall it would otherwise be number 1 and push c to
    // number 2.
    b->deactivated = true;
    EXPECT_EQ(Real(Call("instance_find", nullptr, nullptr, {kBall, 0})), a->id);
    EXPECT_EQ(Real(Call("instance_find", nullptr, nullptr, {kBall, 1})), c->id);
    EXPECT_EQ(Real(Call("instance_find", nullptr, nullptr, {kBall, 2})), TARGET_NOONE);
    EXPECT_EQ(Real(Call("instance_find", nullptr, nullptr, {TARGET_ALL, 1})), c->id);
    // An instance id selects that one instance, so index 0 gives it and index 1 is already past
    // the end.
    EXPECT_EQ(Real(Call("instance_find", nullptr, nullptr, {double(a->id), 0})), a->id);
    EXPECT_EQ(Real(Call("instance_find", nullptr, nullptr, {double(a->id), 1})), TARGET_NOONE);
}

TEST_F(InstanceBuiltins, CreateCopyAndDestroyThroughTheRegistryAndTheDirectEntries) {
    Start();
    // Object 42 is not defined. The built-in and the direct entry both answer -1 and create
    // nothing.
    EXPECT_EQ(Real(Call("instance_create", nullptr, nullptr, {1, 2, 42})), -1.0);
    EXPECT_EQ(ZZInstanceCreate(0, 0, 42), -1);
    const int32_t id = ZZInstanceCreate(3, 4, kBall);
    CInstance* a = ZZFindInstance(id);
    ASSERT_NE(a, nullptr);
    // Gives the instance a speed that a newly created one would not have, so the copy's hspeed of
    // 2 shows that the state was copied and not set up afresh.
    a->SetHSpeed(2);
    // Drops what creating the first instance left in the trace, so the check below sees exactly
    // one entry, made for the copy's own id.
    g_Trace.clear();
    const double copyId = Real(Call("instance_copy", a, nullptr, {1}));
    CInstance* copy = ZZFindInstance(static_cast<int32_t>(copyId));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->id, static_cast<int32_t>(copyId));
    EXPECT_EQ(copy->x, 3.0f);
    EXPECT_EQ(copy->hspeed, 2.0f);
    EXPECT_EQ(g_Trace, "C" + std::to_string(copy->id) + " ");
    // An object index needs neither self nor other, so both may be null.
    EXPECT_EQ(ZZInstanceNumber(nullptr, nullptr, kBall), 2);
    ZZInstanceDestroy(copy);
    // The count falls at once, with no list update in between.
    EXPECT_EQ(ZZInstanceNumber(nullptr, nullptr, kBall), 1);
    EXPECT_TRUE(ZZInstanceExists(nullptr, nullptr, kBall));
    Call("instance_destroy", a, nullptr, {});
    EXPECT_FALSE(ZZInstanceExists(nullptr, nullptr, kBall));
}

TEST_F(InstanceBuiltins, MoveRandomStaysWhenEveryPlaceIsBlockedAndUsesTheLowBoundOfAnEmptySpan) {
    Start();
    CInstance* self = Make(kBall, 7, 9);
    // A solid box as big as the room blocks every place.
    CInstance* wall = Wall(0, 0);
    // The box is 16 pixels each way, so scales of 40 and 30 stretch it to 640 by 480. The scales
    // are written straight into the fields, so bboxDirty must be set by hand or the old box would
    // still be used.
    wall->imageXScale = 40;
    wall->imageYScale = 30;
    wall->bboxDirty = true;
    Call("move_random", self, nullptr, {0, 0});
    EXPECT_EQ(self->x, 7.0f);
    EXPECT_EQ(self->y, 9.0f);
    Command_DestroyInstance(wall);
    // The box one pixel wider and taller than the room: both spans are 0.
    self->imageXScale = 641.0f / 16;
    self->imageYScale = 481.0f / 16;
    self->bboxDirty = true;
    Call("move_random", self, nullptr, {0, 0});
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_EQ(self->y, 0.0f);
}

TEST_F(InstanceBuiltins, MotionDistanceAndWrapMembers) {
    Start();
    CInstance* a = Make(kBall, 10, 10);  // box 10..25
    Make(kOther, 40, 10);                // box 40..55: 15 across
    // The distance runs from the point to the nearest side of the box: 28 - 25 = 3 across and 30 -
    // 25 = 5 down, which gives the square root of 34. A point inside the box is at distance 0.
    EXPECT_DOUBLE_EQ(Real(Call("distance_to_point", a, nullptr, {28, 30})), std::sqrt(9.0 + 25.0));
    EXPECT_DOUBLE_EQ(Real(Call("distance_to_point", a, nullptr, {12, 12})), 0.0);
    EXPECT_FLOAT_EQ(Real(Call("distance_to_object", a, nullptr, {kOther})), 15.0f);
    // An instance does not measure itself, so nothing is left to compare and the result stays at
    // 1000000. With TARGET_ALL self is skipped as well, or the answer would be 0 and not 15.
    EXPECT_EQ(Real(Call("distance_to_object", a, nullptr, {TARGET_SELF})), 1000000.0);
    EXPECT_FLOAT_EQ(Real(Call("distance_to_object", a, nullptr, {TARGET_ALL})), 15.0f);
    Call("motion_set", a, nullptr, {90, 5});
    // Direction 90 points up the screen, where y gets smaller, so the vertical speed is negative.
    // The comparison allows a small error because the speed comes from an angle.
    EXPECT_NEAR(a->vspeed, -5.0f, 1e-5);
    Call("move_wrap", a, nullptr, {1, 1, 4});
    EXPECT_EQ(a->x, 10.0f);
    a->SetPosition(-5, 500);
    Call("move_wrap", a, nullptr, {1, 1, 4});
    // The jump is the room's size plus the margin of 4 on both sides: -5 + 640 + 8 = 643 across,
    // and 500 - 480 - 8 = 12 down. Before this, at x 10, the instance was inside the room and
    // stayed where it was.
    EXPECT_EQ(a->x, 640 - 5 + 8);
    EXPECT_EQ(a->y, 500 - 480 - 8);
    a->SetPosition(32, 48.0004f);
    // 48.0004 is accepted as a multiple of 16, so the test allows a small error. With a step of 20
    // in y, 48 lies well between 40 and 60 and the answer is 0, although x still fits.
    EXPECT_EQ(Real(Call("place_snapped", a, nullptr, {16, 16})), 1.0);
    EXPECT_EQ(Real(Call("place_snapped", a, nullptr, {16, 20})), 0.0);
    EXPECT_EQ(Real(Call("transition_exists", a, nullptr, {0})), -1.0);
    EXPECT_EQ(Real(Call("transition_define", a, nullptr, {0, 0})), -1.0);
}

TEST_F(InstanceBuiltins, RoomOrderMembers) {
    Start(3);
    // Start(3) makes rooms 0 to 2. The first has no previous room, the last has no next one, and 7
    // is not a room at all, so each of these gives -1.
    EXPECT_EQ(Real(Call("room_previous", nullptr, nullptr, {0})), -1.0);
    EXPECT_EQ(Real(Call("room_previous", nullptr, nullptr, {2})), 1.0);
    EXPECT_EQ(Real(Call("room_next", nullptr, nullptr, {2})), -1.0);
    EXPECT_EQ(Real(Call("room_next", nullptr, nullptr, {0})), 1.0);
    EXPECT_EQ(Real(Call("room_next", nullptr, nullptr, {7})), -1.0);
    Call("room_goto", nullptr, nullptr, {2});
    // room_goto only notes the wanted room in New_Room. Ending the game uses the same variable, so
    // the later request replaces the room that was still waiting.
    EXPECT_EQ(New_Room, 2);
    ZZGameEnd();
    EXPECT_EQ(New_Room, ROOM_REQUEST_END_GAME);
}

TEST_F(InstanceBuiltins, PathMembersCheckThePathFirst) {
    Start();
    // Path 55 does not exist. self is null here, so the path has to be checked before the instance
    // is used.
    EXPECT_EQ(Real(Call("mp_linear_path", nullptr, nullptr, {55, 0, 0, 1, 0})), 0.0);
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0].text, "Trying to assign to a non-existing path.");
}

// ----------------------------------------------------------- plane geometry

TEST(PlaneGeometry, PointTestsOnEdgesAndCorners) {
    // Each result is computed while the table is built. A rectangle includes its borders but does
    // not sort its corners, so x from 10 to 0 holds nothing. In the triangle (0, 0), (10, 0), (0,
    // 10) the edges at the first corner count as inside, but (5, 5) on the opposite edge does not.
    // The circle includes its rim: 9 + 16 = 25 is inside radius 5.
    struct Case {
        const char* what;
        int32_t got, expect;
    } cases[] = {
        {"rect inside", Geometry_PointInRectangle(5, 5, 0, 0, 10, 10), 1},
        {"rect corner", Geometry_PointInRectangle(10, 10, 0, 0, 10, 10), 1},
        {"rect reversed corners", Geometry_PointInRectangle(5, 5, 10, 0, 0, 10), 0},
        {"rect just out", Geometry_PointInRectangle(10.01f, 5, 0, 0, 10, 10), 0},
        {"tri opposite edge", Geometry_PointInTriangle(5, 5, 0, 0, 10, 0, 0, 10), 0},
        {"tri first corner", Geometry_PointInTriangle(0, 0, 0, 0, 10, 0, 0, 10), 1},
        {"tri edge from first corner", Geometry_PointInTriangle(5, 0, 0, 0, 10, 0, 0, 10), 1},
        {"tri inside", Geometry_PointInTriangle(2, 2, 0, 0, 10, 0, 0, 10), 1},
        {"tri outside", Geometry_PointInTriangle(-1, 2, 0, 0, 10, 0, 0, 10), 0},
        {"tri degenerate", Geometry_PointInTriangle(1, 1, 0, 0, 5, 5, 10, 10), 0},
        {"circle on rim", Geometry_PointInCircle(3, 4, 0, 0, 5), 1},
        {"circle past rim", Geometry_PointInCircle(3, 4.01f, 0, 0, 5), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expect) << c.what;
}

TEST(PlaneGeometry, ShapeTestsOnEdgesAndCorners) {
    // The answers are 0 for apart, 1 for wholly inside and 2 for partly. Rectangles that merely
    // touch give 2, and their corners may come in any order. The triangle test goes by the
    // rectangle's corners, so a rectangle around the whole triangle gives 0. For a circle the same
    // situation gives 2, although the corners at (10, 10) are about 14.1 away from the centre with
    // radius 5.
    struct Case {
        const char* what;
        int32_t got, expect;
    } cases[] = {
        {"rr inside", Geometry_RectangleInRectangle(2, 2, 8, 8, 0, 0, 10, 10), 1},
        {"rr same edges", Geometry_RectangleInRectangle(0, 0, 10, 10, 0, 0, 10, 10), 1},
        {"rr reversed corners", Geometry_RectangleInRectangle(8, 8, 2, 2, 10, 10, 0, 0), 1},
        {"rr overlap", Geometry_RectangleInRectangle(5, 5, 15, 15, 0, 0, 10, 10), 2},
        {"rr touching edge", Geometry_RectangleInRectangle(10, 0, 20, 10, 0, 0, 10, 10), 2},
        {"rr touching corner", Geometry_RectangleInRectangle(10, 10, 20, 20, 0, 0, 10, 10), 2},
        {"rr apart", Geometry_RectangleInRectangle(11, 0, 20, 10, 0, 0, 10, 10), 0},
        {"rt all corners", Geometry_RectangleInTriangle(1, 1, 2, 2, 0, 0, 10, 0, 0, 10), 1},
        {"rt some corners", Geometry_RectangleInTriangle(4, 4, 8, 8, 0, 0, 10, 0, 0, 10), 2},
        {"rt triangle inside the rectangle", Geometry_RectangleInTriangle(-10, -10, 20, 20, 0, 0, 10, 0, 0, 10), 0},
        {"rt none", Geometry_RectangleInTriangle(20, 20, 30, 30, 0, 0, 10, 0, 0, 10), 0},
        {"rc inside", Geometry_RectangleInCircle(-1, -1, 1, 1, 0, 0, 5), 1},
        {"rc corner on rim", Geometry_RectangleInCircle(0, 0, 3, 4, 0, 0, 5), 1},
        {"rc enclosing the circle", Geometry_RectangleInCircle(-10, -10, 10, 10, 0, 0, 5), 2},
        {"rc partly", Geometry_RectangleInCircle(3, -1, 9, 1, 0, 0, 5), 2},
        {"rc edge touching", Geometry_RectangleInCircle(5, -1, 9, 1, 0, 0, 5), 2},
        {"rc apart", Geometry_RectangleInCircle(6, 6, 9, 9, 0, 0, 5), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expect) << c.what;
}

TEST_F(InstanceBuiltins, TheGeometryBuiltinsReadTheirArgumentsInOrder) {
    Start();
    // The x corners are given as 10 and 0, in falling order, so the point is not found, just as in
    // the direct call. The calls after it repeat cases from the tables above, so a mismatch here
    // points at how the arguments are read.
    EXPECT_EQ(Real(Call("point_in_rectangle", nullptr, nullptr, {5, 5, 10, 0, 0, 10})), 0.0);
    EXPECT_EQ(Real(Call("point_in_triangle", nullptr, nullptr, {0, 0, 0, 0, 10, 0, 0, 10})), 1.0);
    EXPECT_EQ(Real(Call("point_in_circle", nullptr, nullptr, {3, 4, 0, 0, 5})), 1.0);
    EXPECT_EQ(Real(Call("rectangle_in_rectangle", nullptr, nullptr, {5, 5, 15, 15, 0, 0, 10, 10})), 2.0);
    EXPECT_EQ(Real(Call("rectangle_in_triangle", nullptr, nullptr, {1, 1, 2, 2, 0, 0, 10, 0, 0, 10})), 1.0);
    EXPECT_EQ(Real(Call("rectangle_in_circle", nullptr, nullptr, {-10, -10, 10, 10, 0, 0, 5})), 2.0);
    // Rounds towards minus infinity, where a plain cast to an integer would give -1.
    EXPECT_EQ(FloatFloor(-1.5f), -2.0f);
}

}  // namespace
