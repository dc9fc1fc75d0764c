// The physics built-ins through the function table after the program's own
// start-up: the 98 names and argument counts in the order typed out below,
// every row's failures with their texts and results, the targets of the
// bind, remove and overlap built-ins, and the edge cases of the family.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../Physics/PhysicsWorldFixture.h"
#include "Files/Function/Function_Physics.h"
#include "Files/Physics/PhysicsJoint_Class.h"

namespace {

using namespace physicstest;

// ------------------------------------------------------------ registration

struct Row {
    const char* name;
    // Compared for equality with the count held in the function table; a mismatch is reported
    // under the row's name.
    int32_t argCount;
};
// clang-format off
const Row kRows[] = {
    // world
    {"physics_world_create", 1}, {"physics_world_gravity", 2}, {"physics_world_update_speed", 1},
    {"physics_world_update_iterations", 1}, {"physics_world_draw_debug", 1}, {"physics_pause_enable", 1},
    {"physics_draw_debug", 0},
    // fixtures
    {"physics_fixture_create", 0}, {"physics_fixture_set_kinematic", 1}, {"physics_fixture_set_awake", 2},
    {"physics_fixture_set_density", 2}, {"physics_fixture_set_restitution", 2}, {"physics_fixture_set_friction", 2},
    {"physics_fixture_set_collision_group", 2}, {"physics_fixture_set_sensor", 2},
    {"physics_fixture_set_linear_damping", 2}, {"physics_fixture_set_angular_damping", 2},
    {"physics_fixture_set_circle_shape", 2}, {"physics_fixture_set_box_shape", 3},
    {"physics_fixture_set_edge_shape", 5}, {"physics_fixture_set_polygon_shape", 1},
    {"physics_fixture_set_chain_shape", 2}, {"physics_fixture_add_point", 3}, {"physics_fixture_bind", 2},
    {"physics_fixture_bind_ext", 4}, {"physics_fixture_delete", 1},
    // bodies
    {"physics_mass_properties", 4}, {"physics_apply_torque", 1}, {"physics_apply_force", 4},
    {"physics_apply_impulse", 4}, {"physics_apply_angular_impulse", 1}, {"physics_apply_local_force", 4},
    {"physics_apply_local_impulse", 4}, {"physics_get_friction", 1}, {"physics_get_density", 1},
    {"physics_get_restitution", 1}, {"physics_set_friction", 2}, {"physics_set_density", 2},
    {"physics_set_restitution", 2}, {"physics_remove_fixture", 2}, {"physics_test_overlap", 4},
    // joints
    {"physics_joint_distance_create", 7}, {"physics_joint_rope_create", 8}, {"physics_joint_revolute_create", 11},
    {"physics_joint_prismatic_create", 13}, {"physics_joint_pulley_create", 12}, {"physics_joint_wheel_create", 12},
    {"physics_joint_gear_create", 5}, {"physics_joint_weld_create", 8}, {"physics_joint_friction_create", 7},
    {"physics_joint_enable_motor", 2}, {"physics_joint_get_value", 2}, {"physics_joint_set_value", 3},
    {"physics_joint_delete", 1},
    // particles
    {"physics_particle_create", 8}, {"physics_particle_delete", 1}, {"physics_particle_delete_region_circle", 3},
    {"physics_particle_delete_region_box", 4}, {"physics_particle_delete_region_poly", 1},
    {"physics_particle_set_flags", 2}, {"physics_particle_set_category_flags", 2}, {"physics_particle_draw", 4},
    {"physics_particle_draw_ext", 9}, {"physics_particle_count", 0}, {"physics_particle_get_data", 2},
    {"physics_particle_get_data_particle", 2}, {"physics_particle_group_begin", 12},
    {"physics_particle_group_circle", 2}, {"physics_particle_group_box", 3}, {"physics_particle_group_polygon", 1},
    {"physics_particle_group_add_point", 3}, {"physics_particle_group_end", 0}, {"physics_particle_group_join", 2},
    {"physics_particle_group_delete", 1}, {"physics_particle_group_count", 1},
    {"physics_particle_group_get_data", 3}, {"physics_particle_group_get_mass", 1},
    {"physics_particle_group_get_inertia", 1}, {"physics_particle_group_get_centre_x", 1},
    {"physics_particle_group_get_centre_y", 1}, {"physics_particle_group_get_vel_x", 1},
    {"physics_particle_group_get_vel_y", 1}, {"physics_particle_group_get_ang_vel", 1},
    {"physics_particle_group_get_x", 1}, {"physics_particle_group_get_y", 1},
    {"physics_particle_group_get_angle", 1}, {"physics_particle_set_group_flags", 2},
    {"physics_particle_get_group_flags", 1}, {"physics_particle_get_max_count", 0},
    {"physics_particle_get_radius", 0}, {"physics_particle_get_density", 0}, {"physics_particle_get_damping", 0},
    {"physics_particle_get_gravity_scale", 0}, {"physics_particle_set_max_count", 1},
    {"physics_particle_set_radius", 1}, {"physics_particle_set_density", 1}, {"physics_particle_set_damping", 1},
    {"physics_particle_set_gravity_scale", 1},
};
// clang-format on
static_assert(std::size(kRows) == FUNCTION_PHYSICS_COUNT);

// Adds to the shared physics fixture the three starting points the failure texts depend on: a room
// with a physics world, a room without one, and a loaded game with no room at all. BindBox is the
// shortcut to give a placed instance a body.
class PhysicsBuiltins : public PhysicsWorldTest {
  protected:
    // A physics room (or one without a world) of plain instances; a second
    // object has none.
    bool StartRoom(bool physics, int32_t count = 5) {
        // The scene is written the same way for both kinds of room, so the presence of a world is
        // the one intended difference between them.
        physicsscene::Scene s = Plain(count);
        s.physicsRoom = physics;
        // Takes object index 1, after the object the placed instances belong to. The target tests
        // use 0 for an object with instances and 1 for an existing object with none.
        s.kinds.push_back({.name = "obj_unplaced", .physics = false});
        if (physics) return Start(s);
        // Without a physics room the start is done step by step here. The report sink goes in
        // after boot and before the room starts, so reports made during the start are captured
        // too.
        if (!world.Boot()) return false;
        Error_SetReportSink(Capture);
        return world.Start(physicsscene::Write(s)) && Room_Current() != nullptr;
    }
    // Loaded to the start of the game, with no room entered.
    bool LoadOnly() {
        // Uses Load instead of Start, which stops before a room is entered, so Room_Current()
        // stays null. There are then no placed instances, and Placed must not be used after it.
        if (!world.Boot()) return false;
        Error_SetReportSink(Capture);
        return world.Load(physicsscene::Write(Plain(1)).Build());
    }
    // A box template bound to the placed instance; the binding id.
    static double BindBox(int32_t placed, double half = 8, double density = 1) {
        // Half extents are passed, so the default of 8 makes a box 16 pixels wide. Shape and
        // density are set before the bind, which reads them from the template. Each call makes a
        // new template, and the result is 0 for an instance's first binding. The instance must
        // exist, since its id is read through the pointer.
        const double f = CallBuiltin("physics_fixture_create", {});
        CallBuiltin("physics_fixture_set_box_shape", {f, half, half});
        CallBuiltin("physics_fixture_set_density", {f, density});
        return CallBuiltin("physics_fixture_bind", {f, double(Placed(placed)->id)});
    }
};

TEST_F(PhysicsBuiltins, StartUpRegistersTheNinetyEightInOrderAtThePhysicsStep) {
    ASSERT_TRUE(StartRoom(true)) << miniworld::g_Log;
    // Both start at -1, so a failed lookup that leaves them alone cannot look like a real index.
    int32_t first = -1, gamepad = -1;
    ASSERT_TRUE(Code_Function_Find("physics_world_create", &first));
    ASSERT_TRUE(Code_Function_Find("gamepad_is_supported", &gamepad));
    // The next family has to start exactly 98 entries further on. The loop below would not notice
    // an extra physics row at the end, but this distance would grow to 99.
    EXPECT_EQ(gamepad, first + FUNCTION_PHYSICS_COUNT);
    // Asserted before the loop so that first + i stays inside the function table.
    ASSERT_LE(first + FUNCTION_PHYSICS_COUNT, g_BuiltinFunctionCount);
    for (int32_t i = 0; i < FUNCTION_PHYSICS_COUNT; ++i) {
        const char* name = nullptr;
        BuiltinProc fn = nullptr;
        // No row has -2 arguments, so an output that was never written shows up as a mismatch.
        int32_t argCount = -2;
        Code_Function_Get(first + i, &name, &fn, &argCount, nullptr);
        EXPECT_STREQ(name, kRows[i].name) << "position " << i;
        EXPECT_EQ(argCount, kRows[i].argCount) << kRows[i].name;
        EXPECT_NE(fn, nullptr) << kRows[i].name;
    }
    // The start-up log names each step as it runs, so finding the two next to each other shows
    // that physics registers directly before gamepad. A failure prints only the first 400
    // characters of the log.
    EXPECT_NE(miniworld::g_Log.find("Physics..Gamepad.."), std::string::npos) << miniworld::g_Log.substr(0, 400);
}

// ---------------------------------------------------------------- failures

enum class State { kNoRoom, kNoWorld, kWorld };

// One refused call and all it may do: make a single report with this exact text and give this
// result, or none. The state says how the program must have been started for the row to hold; rows
// of the other states are skipped.
struct Failure {
    const char* name;
    std::vector<double> args;
    State state;
    std::string text;    // the one report the call makes
    double result = -2;  // -2: no result is set (NaN)
};

const double kUnknown = 100999;  // no instance has this id
const std::string kWorldText = "The current room does not have a physics world representation";
// The name is the one the message carries, which is not always the built-in called: the rope joint
// reports itself as physics_rope_distance_create.
std::string NoBody(const char* name) {
    return std::string(name) + ": An instance does not have an associated physics representation";
}
// The particle family puts brackets and a space after the name, where the joint messages use a
// colon. For example "physics_particle_count() The current room does not have a physics world
// representation".
std::string ParticleText(const char* name) { return std::string(name) + "() " + kWorldText; }

// Collects the refusals for all three states: rows typed out by hand, then one generated row for
// each of the 44 particle built-ins. The rows assume that fixture 1 exists without a shape, that
// fixture 99 does not exist, and that the calling instance has no body. The test that runs them
// has to set this up and must not bind anything on the way.
std::vector<Failure> Failures() {
    const std::string room = "No room is available to create a physics world for";
    const std::string fixture = "The physics fixture does not exist";
    const std::string body = "The instance does not have an associated physics representation";
    const std::string joint = "A joint does not exist";
    const std::string bind = "Cannot bind a fixture if no physics world exists for the current room";
    // Begins with two spaces because the place of the target's name in the message is empty. The
    // comparison is exact, so the spaces matter.
    const std::string target = "  is not valid.";
    const std::string pause = ParticleText("physics_pause_enable");
    using S = State;
    // Rows that repeat a call under another state pin which check answers: setting gravity reports
    // the missing room first and the missing world only once a room exists. An omitted result
    // means the call sets none. Fixture 1 without a world must report the world and not its
    // missing shape. The target 1e12 shows up in the message as 2147483647, so ids saturate before
    // the lookup, and a gear joint without a world complains about its joints instead.
    std::vector<Failure> f = {
        {"physics_world_create", {0.1}, S::kNoRoom, room},
        {"physics_world_gravity", {0, 1}, S::kNoRoom, room},
        {"physics_world_gravity", {0, 1}, S::kNoWorld, kWorldText},
        {"physics_world_update_speed", {60}, S::kNoRoom, room},
        {"physics_world_update_speed", {60}, S::kNoWorld, kWorldText},
        {"physics_world_update_iterations", {4}, S::kNoRoom, room},
        {"physics_world_update_iterations", {4}, S::kNoWorld, kWorldText},
        {"physics_world_draw_debug", {3}, S::kNoRoom, kWorldText},
        {"physics_world_draw_debug", {3}, S::kNoWorld, kWorldText},
        {"physics_pause_enable", {1}, S::kNoRoom, pause},
        {"physics_pause_enable", {1}, S::kNoWorld, pause},
        {"physics_draw_debug", {}, S::kNoWorld, kWorldText},
        {"physics_fixture_set_kinematic", {99}, S::kWorld, fixture},
        {"physics_fixture_set_awake", {99, 1}, S::kWorld, fixture},
        {"physics_fixture_set_density", {99, 1}, S::kWorld, fixture},
        {"physics_fixture_set_restitution", {99, 1}, S::kWorld, fixture},
        {"physics_fixture_set_friction", {99, 1}, S::kWorld, fixture},
        {"physics_fixture_set_collision_group", {99, 1}, S::kWorld, fixture},
        {"physics_fixture_set_sensor", {99, 1}, S::kWorld, fixture},
        {"physics_fixture_set_linear_damping", {99, 1}, S::kWorld, fixture},
        {"physics_fixture_set_angular_damping", {99, 1}, S::kWorld, fixture},
        {"physics_fixture_set_circle_shape", {99, 4}, S::kWorld, fixture},
        {"physics_fixture_set_circle_shape", {1, 4}, S::kNoWorld, kWorldText},
        {"physics_fixture_set_box_shape", {99, 4, 4}, S::kWorld, fixture},
        {"physics_fixture_set_box_shape", {1, 4, 4}, S::kNoWorld, kWorldText},
        {"physics_fixture_set_edge_shape", {99, 0, 0, 4, 4}, S::kWorld, fixture},
        {"physics_fixture_set_edge_shape", {1, 0, 0, 4, 4}, S::kNoWorld, kWorldText},
        {"physics_fixture_set_polygon_shape", {99}, S::kWorld, fixture},
        {"physics_fixture_set_chain_shape", {99, 1}, S::kWorld, fixture},
        {"physics_fixture_add_point", {99, 1, 1}, S::kWorld, fixture},
        {"physics_fixture_add_point", {1, 1, 1}, S::kNoWorld, kWorldText},
        {"physics_fixture_add_point",
         {1, 1, 1},
         S::kWorld,
         "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points"},
        {"physics_fixture_bind", {99, -1}, S::kWorld, fixture, -1},
        {"physics_fixture_bind", {1, -1}, S::kNoWorld, bind, -1},
        {"physics_fixture_bind", {1, kUnknown}, S::kWorld, target, -1},
        {"physics_fixture_bind_ext", {99, -1, 0, 0}, S::kWorld, fixture, -1},
        {"physics_fixture_bind_ext", {1, -1, 0, 0}, S::kNoWorld, bind, -1},
        {"physics_fixture_bind_ext", {1, kUnknown, 0, 0}, S::kWorld, target, -1},
        {"physics_mass_properties", {1, 0, 0, 1}, S::kWorld, body},
        {"physics_apply_torque", {1}, S::kWorld, body},
        {"physics_apply_force", {0, 0, 1, 1}, S::kWorld, body},
        {"physics_apply_impulse", {0, 0, 1, 1}, S::kWorld, body},
        {"physics_apply_angular_impulse", {1}, S::kWorld, body},
        {"physics_apply_local_force", {0, 0, 1, 1}, S::kWorld, body},
        {"physics_apply_local_impulse", {0, 0, 1, 1}, S::kWorld, body},
        {"physics_get_friction", {0}, S::kWorld, body, -1},
        {"physics_get_density", {0}, S::kWorld, body, -1},
        {"physics_get_restitution", {0}, S::kWorld, body, -1},
        {"physics_set_friction", {0, 1}, S::kWorld, body},
        {"physics_set_density", {0, 1}, S::kWorld, body},
        {"physics_set_restitution", {0, 1}, S::kWorld, body},
        {"physics_remove_fixture", {-1, 0}, S::kNoWorld, bind, -1},
        {"physics_remove_fixture", {kUnknown, 0}, S::kWorld, target, -1},
        {"physics_test_overlap", {0, 0, 0, -3}, S::kWorld, body},
        {"physics_joint_distance_create",
         {kUnknown, -1, 0, 0, 1, 1, 0},
         S::kWorld,
         "Unable to find instance: 100999",
         -1},
        {"physics_joint_distance_create",
         {-1, 1e12, 0, 0, 1, 1, 0},
         S::kWorld,
         "Unable to find instance: 2147483647",
         -1},
        {"physics_joint_distance_create", {-1, -2, 0, 0, 1, 1, 0}, S::kNoWorld, kWorldText, -1},
        {"physics_joint_distance_create",
         {-1, -2, 0, 0, 1, 1, 0},
         S::kWorld,
         NoBody("physics_joint_distance_create"),
         -1},
        {"physics_joint_rope_create",
         {-1, -2, 0, 0, 1, 1, 5, 0},
         S::kWorld,
         NoBody("physics_rope_distance_create"),
         -1},
        {"physics_joint_revolute_create",
         {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         S::kWorld,
         NoBody("physics_joint_revolute_create"),
         -1},
        {"physics_joint_prismatic_create",
         {-1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
         S::kWorld,
         NoBody("physics_joint_prismatic_create"),
         -1},
        {"physics_joint_pulley_create",
         {-1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0},
         S::kWorld,
         NoBody("physics_joint_pulley_create"),
         -1},
        {"physics_joint_wheel_create",
         {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
         S::kWorld,
         NoBody("physics_joint_wheel_create"),
         -1},
        {"physics_joint_weld_create", {-1, 0, 0, 0, 0, 0, 0, 0}, S::kWorld, NoBody("physics_joint_weld_create"), -1},
        {"physics_joint_friction_create",
         {-1, 0, 0, 0, 1, 1, 0},
         S::kWorld,
         NoBody("physics_joint_friction_create"),
         -1},
        {"physics_joint_gear_create", {-1, 0, 1, 2, 1}, S::kNoWorld, joint, -1},
        {"physics_joint_gear_create", {kUnknown, 0, 1, 2, 1}, S::kWorld, "Unable to find instance: 100999", -1},
        {"physics_joint_enable_motor", {1, 1}, S::kWorld, joint},
        {"physics_joint_get_value", {1, 0}, S::kWorld, joint, 0},
        {"physics_joint_set_value", {1, 7, 1}, S::kWorld, joint},
        {"physics_joint_delete", {1}, S::kNoWorld, kWorldText},
        {"physics_particle_get_data", {99, 2}, S::kWorld, "Illegal Buffer Index", -1},
        {"physics_particle_get_data_particle", {0, 99}, S::kWorld, "Illegal Buffer Index", -1},
        {"physics_particle_group_get_data", {0, 99, 2}, S::kWorld, "Illegal Buffer Index", -1},
        {"physics_particle_delete_region_poly", {99}, S::kWorld, "Data structure with index does not exist."},
    };
    // Every particle row without a world: its own name (or the shortened
    // one) and -1 where the row answers -1.
    struct ParticleRow {
        const char* name;
        const char* message;  // null: the row's name
        // Used to build an argument list of this many zeros. The values do not matter as long as
        // the world is checked before any argument is looked at.
        int32_t argc;
        // True expects -1 as the result; false expects the call to set no result at all.
        bool minusOne;
    };
    // The second column is filled where the report uses another name than the function table. Both
    // drawing built-ins share one such name, and several getters report without their "get".
    const ParticleRow particles[] = {
        {"physics_particle_create", nullptr, 8, true},
        {"physics_particle_delete", nullptr, 1, false},
        {"physics_particle_delete_region_circle", nullptr, 3, false},
        {"physics_particle_delete_region_box", nullptr, 4, false},
        {"physics_particle_delete_region_poly", nullptr, 1, false},
        {"physics_particle_set_flags", nullptr, 2, false},
        {"physics_particle_set_category_flags", nullptr, 2, false},
        {"physics_particle_draw", "physics_particles_draw", 4, false},
        {"physics_particle_draw_ext", "physics_particles_draw", 9, false},
        {"physics_particle_count", nullptr, 0, true},
        {"physics_particle_get_data", "physics_particle_data", 2, true},
        {"physics_particle_get_data_particle", nullptr, 2, true},
        {"physics_particle_group_begin", nullptr, 12, false},
        {"physics_particle_group_circle", nullptr, 2, false},
        {"physics_particle_group_box", nullptr, 3, false},
        {"physics_particle_group_polygon", nullptr, 1, false},
        {"physics_particle_group_add_point", nullptr, 3, false},
        {"physics_particle_group_end", nullptr, 0, true},
        {"physics_particle_group_join", nullptr, 2, false},
        {"physics_particle_group_delete", nullptr, 1, false},
        {"physics_particle_group_count", nullptr, 1, true},
        {"physics_particle_group_get_data", nullptr, 3, true},
        {"physics_particle_group_get_mass", nullptr, 1, true},
        {"physics_particle_group_get_inertia", nullptr, 1, true},
        {"physics_particle_group_get_centre_x", nullptr, 1, true},
        {"physics_particle_group_get_centre_y", nullptr, 1, true},
        {"physics_particle_group_get_vel_x", nullptr, 1, true},
        {"physics_particle_group_get_vel_y", nullptr, 1, true},
        {"physics_particle_group_get_ang_vel", nullptr, 1, true},
        {"physics_particle_group_get_x", nullptr, 1, true},
        {"physics_particle_group_get_y", nullptr, 1, true},
        {"physics_particle_group_get_angle", nullptr, 1, true},
        {"physics_particle_set_group_flags", nullptr, 2, false},
        {"physics_particle_get_group_flags", nullptr, 1, true},
        {"physics_particle_get_max_count", "physics_particle_max_count", 0, true},
        {"physics_particle_get_radius", "physics_particle_radius", 0, true},
        {"physics_particle_get_density", "physics_particle_density", 0, true},
        {"physics_particle_get_damping", "physics_particle_damping", 0, true},
        {"physics_particle_get_gravity_scale", "physics_particle_gravity_scale", 0, true},
        {"physics_particle_set_max_count", nullptr, 1, false},
        {"physics_particle_set_radius", nullptr, 1, false},
        {"physics_particle_set_density", nullptr, 1, false},
        {"physics_particle_set_damping", nullptr, 1, false},
        {"physics_particle_set_gravity_scale", nullptr, 1, false},
    };
    // Ties the list to the family's size: world, fixtures, bodies and joints take 7 + 19 + 15 + 13
    // = 54 of the 98 registered rows, which leaves 44. A particle built-in added to one list alone
    // is caught by this or by the count check on kRows.
    static_assert(std::size(particles) == 44);
    // Turns each entry into a Failure in the state without a world. Physics_particle_get_data, for
    // instance, is called with {0, 0}, must report "physics_particle_data() ..." and must answer
    // -1, even though buffer 0 could be refused for a reason of its own.
    for (const ParticleRow& p : particles)
        f.push_back({p.name, std::vector<double>(size_t(p.argc), 0.0), S::kNoWorld,
                     ParticleText(p.message != nullptr ? p.message : p.name), p.minusOne ? -1.0 : -2.0});
    return f;
}

TEST_F(PhysicsBuiltins, EachRowsFailuresReportTheirTextsAndKeepTheirResults) {
    // Each state is a complete run of the program, started and stopped inside the loop, so
    // fixtures and reports of one state cannot reach the next.
    for (State state : {State::kNoRoom, State::kNoWorld, State::kWorld}) {
        if (state == State::kNoRoom) {
            ASSERT_TRUE(LoadOnly()) << miniworld::g_Log;
            // Makes sure that loading really left no room; otherwise the rows for the missing room
            // would be measured against the wrong state.
            ASSERT_EQ(Room_Current(), nullptr);
        } else {
            ASSERT_TRUE(StartRoom(state == State::kWorld)) << miniworld::g_Log;
        }
        // Fixture 1 exists from here on (without a shape, so it refuses points).
        ASSERT_EQ(CallBuiltin("physics_fixture_create", {}), 1);
        // Without a room there is no placed instance to act as self, so those rows are called with
        // null. In the other states self is an instance that has no body, which is what the body
        // rows need.
        CInstance* self = state == State::kNoRoom ? nullptr : Placed(0);
        for (const Failure& f : Failures()) {
            if (f.state != state) continue;
            // Emptied for each row, so the count below belongs to this call alone.
            g_Reports.clear();
            const double r = CallBuiltin(f.name, f.args, self);
            // Exactly one report is required: a refusal that stays silent or complains twice
            // fails. It is an ASSERT because the next lines read element 0.
            ASSERT_EQ(g_Reports.size(), 1u) << f.name << " " << int(state);
            EXPECT_EQ(g_Reports[0].text, f.text) << f.name;
            // A refused physics call must let the game go on.
            EXPECT_FALSE(g_Reports[0].fatal) << f.name;
            // -2 is only a marker in the table and is not compared with the result. CallBuiltin
            // gives NaN when nothing was set, and NaN never equals anything, so it needs its own
            // test.
            if (f.result == -2) {
                EXPECT_TRUE(std::isnan(r)) << f.name << " set " << r;
            } else {
                EXPECT_EQ(r, f.result) << f.name;
            }
        }
        // The next pass boots again, so this run has to be shut down first.
        world.Stop();
    }
}

// --------------------------------------------------------------- targets

TEST_F(PhysicsBuiltins, BindTargetsSelfAllAnObjectAndAnInstance) {
    ASSERT_TRUE(StartRoom(true)) << miniworld::g_Log;
    const double f = CallBuiltin("physics_fixture_create", {});
    // The shape is needed before any bind. One template then serves all the binds below, so
    // binding does not use it up.
    CallBuiltin("physics_fixture_set_circle_shape", {f, 6});
    // -3: every instance gets a body; the result is the last one's first
    // binding id.
    EXPECT_EQ(CallBuiltin("physics_fixture_bind", {f, -3}), 0);
    // Asserted for all five, because later steps read the fixtures through these bodies.
    for (int32_t i = 0; i < 5; ++i) ASSERT_NE(BodyOf(i), nullptr) << i;
    // Together with the loop this shows one body for each instance and no stray ones in the world.
    EXPECT_EQ(World()->world->GetBodyCount(), 5);
    // -1: self's second binding.
    EXPECT_EQ(CallBuiltin("physics_fixture_bind", {f, -1}, Placed(2)), 1);
    // An instance id.
    EXPECT_EQ(CallBuiltin("physics_fixture_bind_ext", {f, double(Placed(4)->id), 3, 0}), 1);
    // The object: all five again, the last one's third binding.
    EXPECT_EQ(CallBuiltin("physics_fixture_bind", {f, 0}), 2);
    // An object without instances, and one that does not exist: -1, silently.
    EXPECT_EQ(CallBuiltin("physics_fixture_bind", {f, 1}), -1);
    // Object 40 does not exist, but it is answered like an object with no instances. Only an
    // unknown instance id is reported, as the failure table shows.
    EXPECT_EQ(CallBuiltin("physics_fixture_bind", {f, 40}), -1);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(g_Reports.empty()) << g_Reports.front().text;
    // Removal over the same targets: the last instance's answer.
    EXPECT_EQ(CallBuiltin("physics_remove_fixture", {-3, 0}), 1);
    // Binding 0 of this instance went with the call above, so a second removal finds nothing and
    // answers 0. That differs from the -1 given when there is no target at all.
    EXPECT_EQ(CallBuiltin("physics_remove_fixture", {double(Placed(4)->id), 0}), 0);
    // Only the third and the last instance have a binding 2. The others are passed over, and the
    // result is 1 because the last one had it to remove.
    EXPECT_EQ(CallBuiltin("physics_remove_fixture", {0, 2}), 1);
    // Object 1 has no instances, so nobody answers and the result is -1, in line with the bind
    // above.
    EXPECT_EQ(CallBuiltin("physics_remove_fixture", {1, 0}), -1);
    // The first instance keeps only the binding the object's bind gave it.
    EXPECT_EQ(BodyOf(0)->GetFixtureList()->GetNext(), nullptr);
}

TEST_F(PhysicsBuiltins, TestOverlapPlacesSelfAtThePosition) {
    ASSERT_TRUE(StartRoom(true)) << miniworld::g_Log;
    // Only the first three of the five instances get bodies. The targets -3 and 0 therefore also
    // cover instances without one, and these must be skipped without harming the answer.
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(BindBox(i, 8, 0), 0);
    // Boxes of 16 px at x = 100, 140, 180.
    CInstance* self = Placed(0);
    // An instance id as target limits the test to one box, the one at x = 140.
    const double other = Placed(1)->id;
    struct OverlapCase {
        double x, y, angle, target, want;
    };
    // Boxes reach 8 px from their centre, so two upright ones meet when the centres are less than
    // 16 apart: 120 against 140 is a miss, 125 a hit. At 121 the gap of 19 is a miss upright, but
    // turned by 45 degrees the corner reaches 8 × √2 ≈ 11.3, and 11.3 + 8 > 19 is a hit. At (100,
    // 100) the other box is missed while -3 and -1 hit, so self's own box counts as a target.
    const OverlapCase cases[] = {
        {100, 100, 0, other, 0},  {140, 100, 0, other, 1}, {120, 100, 0, other, 0}, {125, 100, 0, other, 1},
        {121, 100, 45, other, 1}, {121, 100, 0, other, 0}, {100, 130, 0, -3, 0},    {100, 100, 0, -3, 1},
        {100, 100, 0, -1, 1},     {180, 100, 0, 0, 1},     {300, 100, 0, 0, 0},
    };
    // All rows use the same self in turn, so a position left over from one call would spoil the
    // next. The miss at 120 directly after the hit at 140 checks that the given position decides.
    for (const OverlapCase& c : cases)
        EXPECT_EQ(CallBuiltin("physics_test_overlap", {c.x, c.y, c.angle, c.target}, self), c.want)
            << c.x << "," << c.y << " angle " << c.angle << " target " << c.target;
    g_Reports.clear();
    // An unknown instance id gives 0 and a report, so the number alone cannot be told apart from a
    // plain miss.
    EXPECT_EQ(CallBuiltin("physics_test_overlap", {140, 100, 0, kUnknown}, self), 0);
    ASSERT_EQ(g_Reports.size(), 1u);
    // The name and colon come before the shared text with the empty target name, which makes three
    // spaces in a row.
    EXPECT_EQ(g_Reports[0].text, "physics_test_overlap:   is not valid.");
}

// ------------------------------------------------------------ edge cases

TEST_F(PhysicsBuiltins, TheFamilysEdgeCases) {
    ASSERT_TRUE(StartRoom(true)) << miniworld::g_Log;
    // The real is rounded to an integer: truncation would leave 59. The calls that follow run past
    // both ends of int32 and must stop at its limits, and NaN must become 0.
    CallBuiltin("physics_world_update_speed", {59.5});
    EXPECT_EQ(World()->updateSpeed, 60);
    CallBuiltin("physics_world_update_speed", {1e30});
    EXPECT_EQ(World()->updateSpeed, INT32_MAX);
    CallBuiltin("physics_world_update_iterations", {std::nan("")});
    EXPECT_EQ(World()->iterations, 0);
    CallBuiltin("physics_world_update_iterations", {-1e30});
    EXPECT_EQ(World()->iterations, INT32_MIN);
    // Puts an ordinary iteration count back in place of INT32_MIN for the rest of the test.
    CallBuiltin("physics_world_update_iterations", {8});

    // The particle data always answers -1, with a buffer too.
    const double buffer = CallBuiltin("buffer_create", {16, 1, 1});
    // A valid buffer is needed here, since an invalid index would be refused with a report and -1
    // would then prove nothing about the normal path.
    ASSERT_GE(buffer, 0);
    EXPECT_EQ(CallBuiltin("physics_particle_get_data", {buffer, 2 | 8}), -1);
    EXPECT_EQ(CallBuiltin("physics_particle_get_data_particle", {0, buffer}), -1);
    // An empty particle system: no particle or group is made.
    EXPECT_EQ(CallBuiltin("physics_particle_count", {}), 0);
    // Creation answers -1 although a world exists and the arguments are ordinary. The report check
    // further down shows that this is silent, unlike the refusal without a world.
    EXPECT_EQ(CallBuiltin("physics_particle_create", {0, 10, 10, 0, 0, 0xFF, 1, 0}), -1);
    EXPECT_EQ(CallBuiltin("physics_particle_group_end", {}), -1);
    // With a world the mass of a group that does not exist is 0; the -1 in the failure table
    // belongs to the missing world only.
    EXPECT_EQ(CallBuiltin("physics_particle_group_get_mass", {0}), 0);
    CallBuiltin("physics_particle_set_radius", {20});
    // Compared as floats with gtest's tolerance, so the value may pass through single precision on
    // its way in and out.
    EXPECT_FLOAT_EQ(float(CallBuiltin("physics_particle_get_radius", {})), 20.0f);
    CallBuiltin("physics_particle_set_max_count", {99.6});
    // The count is rounded to the nearest integer, 99.6 to 100, not cut to 99.
    EXPECT_EQ(CallBuiltin("physics_particle_get_max_count", {}), 100);
    EXPECT_TRUE(g_Reports.empty()) << g_Reports.front().text;

    // A template keeps what it is given; binding refuses what the library
    // would not take: a negative damping, a density beyond the float range.
    const std::pair<const char*, double> refused[] = {{"physics_fixture_set_linear_damping", -1},
                                                      {"physics_fixture_set_density", 1e39}};
    // Density 1 is set first and the setter under test comes last, so each template has just one
    // bad value: the damping of -1 with a good density, then the density of 1e39, above the
    // largest float of about 3.4e38.
    for (const auto& [setter, value] : refused) {
        const double bad = CallBuiltin("physics_fixture_create", {});
        CallBuiltin("physics_fixture_set_box_shape", {bad, 4, 4});
        CallBuiltin("physics_fixture_set_density", {bad, 1});
        CallBuiltin(setter, {bad, value});
        EXPECT_EQ(CallBuiltin("physics_fixture_bind", {bad, double(Placed(3)->id)}), -1) << setter;
        // A refused bind must not leave an empty body behind. Instance 3 had none before, so null
        // is the right answer after both rounds.
        EXPECT_EQ(BodyOf(3), nullptr) << setter;
    }

    // Pausing with a real above 0.5.
    CallBuiltin("physics_pause_enable", {0.6});
    EXPECT_TRUE(World()->paused);
    // Exactly 0.5 does not pause. The particle flags treat 0.5 as on, so the two families must not
    // be given one shared conversion without settling this case.
    CallBuiltin("physics_pause_enable", {0.5});
    EXPECT_FALSE(World()->paused);

    // Material getters and setters through binding ids.
    ASSERT_EQ(BindBox(0), 0);
    // The material built-ins take a binding id and look it up on the calling instance, so self has
    // to be the instance bound just above.
    CInstance* self = Placed(0);
    // The setter answers 0 when it succeeds, whereas without a body it sets no result at all.
    EXPECT_EQ(CallBuiltin("physics_set_friction", {0, 0.75}, self), 0);
    EXPECT_EQ(CallBuiltin("physics_get_friction", {0}, self), 0.75);
    // An unknown binding on an instance that has a body reads as 0. The -1 of the failure table is
    // kept for an instance without a body.
    EXPECT_EQ(CallBuiltin("physics_get_friction", {5}, self), 0);
    EXPECT_FLOAT_EQ(float(CallBuiltin("physics_get_density", {0}, self)), 1.0f);
}

TEST_F(PhysicsBuiltins, WorldCreateOnARoomWithAWorldKeepsItsState) {
    ASSERT_TRUE(StartRoom(true)) << miniworld::g_Log;
    // Kept to compare addresses: creating a world where one exists must reuse the object and not
    // replace it, or bodies bound to the old one would be lost.
    CPhysicsWorld* before = World();
    // Gravity, iterations and speed are set to values that differ from what a new world has, so
    // the checks can tell which are kept and which are reset.
    CallBuiltin("physics_world_gravity", {0, 3});
    CallBuiltin("physics_world_update_iterations", {4});
    CallBuiltin("physics_world_update_speed", {90});
    ASSERT_EQ(BindBox(1), 0);
    // Only the scale and the update speed are expected to change. Gravity, iterations and the
    // bound body must come through, while the speed of 90 falls back to the room's 30.
    CallBuiltin("physics_world_create", {0.05});
    EXPECT_EQ(World(), before);
    EXPECT_EQ(World()->world->GetGravity(), b2Vec2(0, 3));
    EXPECT_EQ(World()->iterations, 4);
    EXPECT_EQ(World()->updateSpeed, 30);  // the room speed again
    EXPECT_FLOAT_EQ(World()->pixelToMetres, 0.05f);
    EXPECT_EQ(World()->world->GetBodyCount(), 1);
    ASSERT_NE(BodyOf(1), nullptr);
    // A scale that is not above 0 is refused and changes nothing.
    CallBuiltin("physics_world_create", {0});
    CallBuiltin("physics_world_create", {-1});
    // Still the scale from the accepted call, so neither 0 nor -1 was stored before being refused.
    EXPECT_FLOAT_EQ(World()->pixelToMetres, 0.05f);
    // One report for each of the two bad scales; the accepted call with 0.05 must not have added a
    // third.
    EXPECT_EQ(ReportCount("physics_world_create"), 2);
}

TEST_F(PhysicsBuiltins, WorldCreateGivesARoomWithoutOneAWorld) {
    ASSERT_TRUE(StartRoom(false)) << miniworld::g_Log;
    // Confirms the starting point, so that the world found after the call can only come from it.
    ASSERT_EQ(World(), nullptr);
    CallBuiltin("physics_world_create", {0.2});
    ASSERT_NE(World(), nullptr);
    EXPECT_FLOAT_EQ(World()->pixelToMetres, 0.2f);
    EXPECT_EQ(World()->updateSpeed, 30);
    // A world made by the built-in starts with gravity (0, 10) and, as checked above, with the
    // room's speed of 30, without any call to set them.
    EXPECT_EQ(World()->world->GetGravity(), b2Vec2(0, 10));
    // The instances see the new world: binding makes a body there, and the
    // next frame steps it.
    ASSERT_EQ(BindBox(0), 0);
    // Read after the bind and before the frames, so the comparison covers movement by the
    // simulation alone. The box has the default density of 1 and gravity points towards larger y,
    // so two frames must make y grow.
    const float y = Placed(0)->y;
    Frames(2);
    EXPECT_GT(Placed(0)->y, y);
    EXPECT_TRUE(g_Reports.empty()) << g_Reports.front().text;
}

}  // namespace
