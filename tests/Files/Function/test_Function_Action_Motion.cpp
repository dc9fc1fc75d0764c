// Each motion, instance and sprite action, with the relative flag off and
// on, leaves its instance as calling the command or setter it stands for
// does: two instances in the same state, one given the action, the other
// the direct call, compared field by field.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ActionWorld.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Run/Run_Command.h"

namespace {

using actionworld::Act;
using fntest::Real;

// Fixture whose Prepared builds twin instances on demand. A test runs the action on one twin and
// the plain call on the other, then compares what Fields reads from them.
class ActionsAsCommands : public actionworld::ActionWorld {
  protected:
    // An actor in a set state: moving, with friction, gravity and a
    // transformed image, on a path-free course.
    CInstance* Prepared() {
        // Same values on each call, so two results are twins. They differ from zero so that
        // relative and absolute outcomes differ: friction 0.25 with an action value of 0.5 ends at
        // 0.75 relative and 0.5 absolute.
        CInstance* i = Command_CreateInstance(actionworld::kActor, 200, 150);
        i->SetDirection(30);
        i->SetSpeed(2);
        i->friction = 0.25f;
        i->gravity = 0.5f;
        i->gravityDirection = 270;
        i->SetImageXScale(1.5f);
        i->imageIndex = 1;
        // The start position is moved away from the creation place (200, 150), so
        // action_move_start has to move the instance to (40, 60) to match.
        i->xstart = 40, i->ystart = 60;
        i->SetAlarm(2, 7);
        return i;
    }
};

// The fields the actions touch.
std::vector<double> Fields(const CInstance* i) {
    // The order matters only in that both sides use the same one. Integers and flags are cast
    // because a braced list of doubles rejects narrowing. What is not listed here, such as the
    // alarm set in Prepared, is not compared.
    return {i->x,
            i->y,
            i->speed,
            i->direction,
            i->hspeed,
            i->vspeed,
            i->friction,
            i->gravity,
            i->gravityDirection,
            i->imageIndex,
            i->imageSpeed,
            i->imageXScale,
            i->imageYScale,
            i->imageAngle,
            double(i->imageBlend),
            i->imageAlpha,
            double(i->spriteIndex),
            double(i->pathIndex),
            i->pathPosition,
            i->pathSpeed,
            i->pathScale,
            double(i->pathEndAction),
            i->pathOriginX,
            i->pathOriginY,
            double(i->marked),
            double(i->destroyEventDone)};
}

// One row of the comparison: args become the reals passed to the action, while direct spells out
// the expected effect in plain calls on the twin.
struct Case {
    const char* action;
    std::vector<double> args;
    // The direct call on the other instance; rel is the flag's state.
    std::function<void(CInstance* b, bool rel)> direct;
};

// Expected value of one argument: R(true, 0.25, 0.5) is 0.75 and R(false, 0.25, 0.5) is 0.5. The
// sum is plain, without any wrapping.
float R(bool rel, float base, float v) { return rel ? base + v : v; }

std::vector<Case> Cases() {
    // A row whose lambda leaves the flag unnamed expects the same result with the flag on and off.
    // An action may appear in several rows, one for each way its arguments select a branch.
    return {
        {"action_set_motion",
         {45, 3},
         [](CInstance* b, bool rel) {
             // Relative motion hands the bare arguments to AddMotion instead of adding them to
             // direction and speed through R; the absolute form needs the two setters.
             if (rel) return b->AddMotion(45, 3);
             b->SetDirection(45);
             b->SetSpeed(3);
         }},
        {"action_set_hspeed", {-2}, [](CInstance* b, bool rel) { b->SetHSpeed(R(rel, b->hspeed, -2)); }},
        {"action_set_vspeed", {4}, [](CInstance* b, bool rel) { b->SetVSpeed(R(rel, b->vspeed, 4)); }},
        {"action_set_gravity",
         {180, 0.75},
         [](CInstance* b, bool rel) {
             // Both arguments are relative here: the direction becomes 270 + 180 = 450, stored
             // unwrapped, and the strength 0.5 + 0.75 = 1.25.
             b->gravityDirection = R(rel, b->gravityDirection, 180);
             b->gravity = R(rel, b->gravity, 0.75f);
         }},
        {"action_set_friction", {0.5}, [](CInstance* b, bool rel) { b->friction = R(rel, b->friction, 0.5f); }},
        {"action_move_point",
         {300, 20, 5},
         [](CInstance* b, bool rel) { Command_MoveTowardsPoint(b, R(rel, b->x, 300), R(rel, b->y, 20), 5); }},
        {"action_move_to",
         {30, 40},
         [](CInstance* b, bool rel) { b->SetPosition(R(rel, b->x, 30), R(rel, b->y, 40)); }},
        {"action_move_start", {}, [](CInstance* b, bool) { b->SetPosition(b->xstart, b->ystart); }},
        {"action_snap", {32, 24}, [](CInstance* b, bool) { Command_Snap(b, 32, 24); }},
        {"action_wrap", {2}, [](CInstance* b, bool) { Command_Wrap(b, true, true); }},
        {"action_wrap", {1}, [](CInstance* b, bool) { Command_Wrap(b, false, true); }},
        {"action_reverse_xdir", {}, [](CInstance* b, bool) { b->SetHSpeed(-b->hspeed); }},
        {"action_reverse_ydir", {}, [](CInstance* b, bool) { b->SetVSpeed(-b->vspeed); }},
        {"action_move_contact", {0, 50, 1}, [](CInstance* b, bool) { Command_MoveContact(b, 0, 50, true); }},
        {"action_bounce", {0, 1}, [](CInstance* b, bool) { Command_Bounce(b, false, true); }},
        {"action_path",
         {gfxgame::kSmoothPath, 3, 1, 1},
         [](CInstance* b, bool) { b->StartPath(gfxgame::kSmoothPath, 3, 1, 0, false, 1); }},
        {"action_path",
         {gfxgame::kClosedPath, 2, 0, 0},
         [](CInstance* b, bool) { b->StartPath(gfxgame::kClosedPath, 2, 1, 0, true, 0); }},
        {"action_path_position",
         {0.75},
         [](CInstance* b, bool rel) { b->SetPathPosition(R(rel, b->pathPosition, 0.75f)); }},
        {"action_path_speed", {-1.5}, [](CInstance* b, bool rel) { b->pathSpeed = R(rel, b->pathSpeed, -1.5f); }},
        {"action_linear_step",
         {260, 150, 4, 1},
         [](CInstance* b, bool rel) {
             // Just the target point is relative, giving (460, 300) from (200, 150); the step of 4
             // stays absolute. The last argument, 1, turns into true.
             Motion_LinearStep(b, R(rel, b->x, 260), R(rel, b->y, 150), 4, TARGET_ALL, true);
         }},
        {"action_potential_step",
         {150, 300, 3, 0.9},
         [](CInstance* b, bool rel) {
             // The last argument 0.9 has to count as false although it is not zero.
             Motion_PotentialStep(b, R(rel, b->x, 150), R(rel, b->y, 300), 3, TARGET_ALL, false);
         }},
        {"action_potential_step",
         {150, 300, 3, 2},
         [](CInstance* b, bool rel) {
             // With 2 instead of 0.9 the same step expects true, so values above 1 count as set
             // too.
             Motion_PotentialStep(b, R(rel, b->x, 150), R(rel, b->y, 300), 3, TARGET_ALL, true);
         }},
        {"action_change_object",
         {actionworld::kWall, 1},
         [](CInstance* b, bool) { Command_ChangeInstance(b, actionworld::kWall, true); }},
        {"action_set_sprite",
         {gfxgame::kTrimmed, 2},
         [](CInstance* b, bool) {
             // One scale argument goes to both axes. The next row passes 0 and its direct call
             // sets the sprite alone, so a scale of 0 must not be written to the instance.
             Command_SetSprite(b, gfxgame::kTrimmed);
             b->SetImageXScale(2);
             b->SetImageYScale(2);
         }},
        {"action_set_sprite",
         {gfxgame::kTrimmed, 0},
         [](CInstance* b, bool) { Command_SetSprite(b, gfxgame::kTrimmed); }},
        {"action_sprite_set",
         {gfxgame::kTrimmed, 2, 0.5},
         [](CInstance* b, bool) {
             Command_SetSprite(b, gfxgame::kTrimmed);
             // The subimage is written here because it is 2. In the next row it is -1, and the
             // direct call leaves imageIndex out: a negative subimage means keep the current one.
             b->imageIndex = 2;
             b->imageSpeed = 0.5f;
         }},
        {"action_sprite_set",
         {gfxgame::kTrimmed, -1, 0.25},
         [](CInstance* b, bool) {
             Command_SetSprite(b, gfxgame::kTrimmed);
             b->imageSpeed = 0.25f;
         }},
        {"action_sprite_color",
         {0x336699, 0.5},
         [](CInstance* b, bool) {
             b->imageBlend = 0x336699;
             b->imageAlpha = 0.5f;
         }},
        {"action_sprite_colour", {0x10, 1}, [](CInstance* b, bool) { b->imageBlend = 0x10, b->imageAlpha = 1; }},
    };
}

// mirror 0 keeps the scales, 1 flips x, 2 flips y, 3 both.
std::vector<Case> TransformCases() {
    std::vector<Case> out;
    // The lambda captures mirror by value because it runs long after this loop has ended; a
    // reference would dangle.
    for (int mirror = 0; mirror <= 3; ++mirror)
        out.push_back({"action_sprite_transform", {2, 3, 45, double(mirror)}, [mirror](CInstance* b, bool) {
                           // The sign carries the flip: mirror 1 gives scales (-2, 3), mirror 2
                           // gives (2, -3) and mirror 3 gives (-2, -3). With mirror 0 both stay
                           // positive.
                           b->SetImageXScale(mirror == 1 || mirror == 3 ? -2 : 2);
                           b->SetImageYScale(mirror == 2 || mirror == 3 ? -3 : 3);
                           b->SetImageAngle(45);
                       }});
    return out;
}

// For both flag states and each row: prepare a twin, run the action on it, take its fields, mark
// it, then prepare the second twin, make the direct call and compare.
TEST_F(ActionsAsCommands, EachLeavesTheFieldsOfItsCommand) {
    // A wall to the right for the contact, bounce and step cases.
    Command_CreateInstance(actionworld::kWall, 250, 150);
    std::vector<Case> cases = Cases();
    // The rows are moved out of the temporary list, which lives until the loop ends.
    for (Case& c : TransformCases()) cases.push_back(std::move(c));
    for (bool rel : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.action) + (rel ? " relative" : " absolute"));
            // The action's instance is out of the way (marked) before the
            // direct call's is made, so neither meets the other; draws
            // start from the same seed.
            CInstance* a = Prepared();
            // Built anew for each pass, since the vector is moved into Act and cannot be used
            // twice.
            std::vector<RValue> args;
            for (double d : c.args) args.push_back(Real(d));
            Random_SetSeed(77);
            // The flag outlives the call, so it is raised just around the action and cleared
            // before the second twin is made. The direct call gets the state through rel instead.
            Variable_SetActionRelative(rel);
            InEventOf(a, [&](CInstance* self) { Act(self, c.action, std::move(args)).Free(); });
            Variable_SetActionRelative(false);
            // Taken before the instance is marked, because marked is one of the compared fields;
            // the second twin is likewise compared before its own marking.
            const std::vector<double> byAction = Fields(a);
            a->marked = true;
            CInstance* b = Prepared();
            Random_SetSeed(77);
            c.direct(b, rel);
            EXPECT_EQ(byAction, Fields(b));
            // An action that stopped with an error could still leave matching fields, so the
            // reports must be empty as well.
            EXPECT_TRUE(actionworld::g_Reports.empty());
            // Takes the second twin out of the way too, so that the next pass meets the same
            // surroundings as this one.
            b->marked = true;
        }
    }
}

TEST_F(ActionsAsCommands, KillRunsTheDestroyEventOnce) {
    CInstance* a = Prepared();
    InEventOf(a, [&](CInstance* self) {
        Act(self, "action_kill_object").Free();
        // The second call finds the instance already marked with its event done. Were the event
        // run again, the count below would be 2.
        Act(self, "action_kill_object").Free();
    });
    EXPECT_EQ(actionworld::g_Counts.destroy, 1);
    EXPECT_TRUE(a->marked);
    EXPECT_TRUE(a->destroyEventDone);
}

TEST_F(ActionsAsCommands, CreateSetsTheMotionBeforeTheCreateEvent) {
    for (bool rel : {false, true}) {
        // Reset per pass, because the create count is expected to be 1 in both.
        actionworld::g_Counts = actionworld::Counts{};
        Variable_SetActionRelative(rel);
        RValue none = Act(actor_, "action_create_object_motion",
                          {Real(actionworld::kActor), Real(10), Real(20), Real(3), Real(90)});
        Variable_SetActionRelative(false);
        EXPECT_EQ(none.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
        EXPECT_EQ(actionworld::g_Counts.create, 1);
        // The create event records the motion it sees, so 3 and 90 here show that speed and
        // direction were in place before it ran, not merely afterwards.
        EXPECT_FLOAT_EQ(actionworld::g_Counts.speedAtCreate, 3);
        EXPECT_FLOAT_EQ(actionworld::g_Counts.directionAtCreate, 90);
        // The plain form is Command_CreateInstance at the same place.
        const int32_t before = Command_InstanceNumber(actionworld::kWall);
        Variable_SetActionRelative(rel);
        Act(actor_, "action_create_object", {Real(actionworld::kWall), Real(10), Real(20)}).Free();
        Variable_SetActionRelative(false);
        EXPECT_EQ(Command_InstanceNumber(actionworld::kWall), before + 1);
        CInstance* wall = FirstOf(actionworld::kWall);
        ASSERT_NE(wall, nullptr);
        // Relative places are offsets from the acting instance, which stands at (100, 100): 100 +
        // 10 = 110 and 100 + 20 = 120.
        EXPECT_FLOAT_EQ(wall->x, rel ? 110 : 10);
        EXPECT_FLOAT_EQ(wall->y, rel ? 120 : 20);
        // Without this the wall from the first pass would still be there when the second looks up
        // its own with FirstOf.
        wall->marked = true;
    }
    EXPECT_TRUE(actionworld::g_Reports.empty());
    for (const char* name : {"action_create_object", "action_create_object_motion"}) {
        // Cleared for each name, so the size of 1 counts that action's report alone. Both names
        // get five arguments, though the plain form was given three above.
        actionworld::g_Reports.clear();
        Act(actor_, name, {Real(actionworld::kMissingObject), Real(1), Real(2), Real(3), Real(4)}).Free();
        ASSERT_EQ(actionworld::g_Reports.size(), 1u) << name;
        EXPECT_EQ(actionworld::g_Reports[0].text, "Creating instance for non-existing object: 40");
    }
}

TEST_F(ActionsAsCommands, CreateRandomDrawsAmongTheObjectsThatExist) {
    // Lays out the arguments as the action takes them: the four object slots first, then 30 and
    // 40.
    const auto random = [&](std::vector<double> objects) {
        std::vector<RValue> args;
        for (double o : objects) args.push_back(Real(o));
        args.push_back(Real(30));
        args.push_back(Real(40));
        Act(actor_, "action_create_object_random", std::move(args)).Free();
    };
    // None exists: nothing, and nothing reported.
    const int32_t all = Command_InstanceNumber(TARGET_ALL);
    // With no valid slot the action has to give up. Redrawing until a valid object turns up, as
    // the loop below does, would not end for this list.
    random({-1, 40, 41, 99});
    EXPECT_EQ(Command_InstanceNumber(TARGET_ALL), all);
    // The seeded draws: the same choice as Random_Int(4) over the slots,
    // skipping missing objects.
    const std::vector<double> objects = {40, actionworld::kWall, -5, actionworld::kChild};
    Random_SetSeed(99);
    std::vector<int32_t> expected;
    for (int n = 0; n < 40; ++n) {
        int32_t o = -1;
        // A miss redraws over all four slots and uses up a random number. Drawing slot 0 (object
        // 40) and then slot 1 yields kWall after two draws, so a choice between the two valid
        // objects alone would run out of step.
        do {
            o = int32_t(objects[Random_Int(4)]);
        } while (o != actionworld::kWall && o != actionworld::kChild);
        expected.push_back(o);
    }
    // Back to the seed used for the expected list, so the forty actions replay the same sequence
    // of draws.
    Random_SetSeed(99);
    const int32_t walls = Command_InstanceNumber(actionworld::kWall);
    std::vector<int32_t> made;
    for (int n = 0; n < 40; ++n) {
        const int32_t w = Command_InstanceNumber(actionworld::kWall);
        random(objects);
        // The kind is read from the wall count: if it rose, a wall was made, otherwise it is taken
        // as the child.
        made.push_back(Command_InstanceNumber(actionworld::kWall) > w ? actionworld::kWall : actionworld::kChild);
    }
    EXPECT_EQ(made, expected);
    // At least one wall must have been made, so the lists matched on more than a run of kChild.
    EXPECT_GT(Command_InstanceNumber(actionworld::kWall), walls);
    EXPECT_TRUE(actionworld::g_Reports.empty());
}

TEST_F(ActionsAsCommands, MoveRandomIsMoveRandomAndKillPositionIsPositionDestroy) {
    for (bool rel : {false, true}) {
        CInstance* a = Prepared();
        Random_SetSeed(5);
        Variable_SetActionRelative(rel);
        Act(a, "action_move_random", {Real(16), Real(8)}).Free();
        Variable_SetActionRelative(false);
        // Kept as copies; the first twin is then marked before the second is created, so both move
        // in the same surroundings.
        const float ax = a->x, ay = a->y;
        a->marked = true;
        CInstance* b = Prepared();
        Random_SetSeed(5);
        RValue result;
        RValue snaps[2] = {Real(16), Real(8)};
        RValue* pointers[2] = {&snaps[0], &snaps[1]};
        // Calls the built-in itself by its id, with the arguments as an array of pointers. Seed
        // and snap sizes are those of the action, so both must land on the same spot.
        ZZCallBuiltin(b, b, &result, 2, fntest::IdOf("move_random"), pointers);
        EXPECT_FLOAT_EQ(ax, b->x);
        EXPECT_FLOAT_EQ(ay, b->y);
        // The x position must be a multiple of the 16 snap, for example 48, whose remainder is 0.
        EXPECT_EQ(std::fmod(ax, 16.0f), 0);
        b->marked = true;
    }
    // kill_position: what stands there is destroyed, its event run.
    CInstance* a = Prepared();
    // Reset because the passes above share the counter; the check below wants this one
    // destruction.
    actionworld::g_Counts.destroy = 0;
    // The offset (100, 50) is added to the acting instance's (100, 100), which gives (200, 150),
    // where Prepared has put the target.
    Variable_SetActionRelative(true);
    Act(actor_, "action_kill_position", {Real(100), Real(50)}).Free();  // (200, 150)
    Variable_SetActionRelative(false);
    EXPECT_TRUE(a->marked);
    EXPECT_EQ(actionworld::g_Counts.destroy, 1);
}

}  // namespace
