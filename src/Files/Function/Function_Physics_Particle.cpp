// The physics particle built-ins: each needs the current room's world
// (reporting "<its name>() The current room does not have a physics world
// representation" without one) and hands its converted arguments to the
// world's particle operations.
#include <cstdio>
#include <iterator>
#include <vector>

#include "Files/Buffer/Buffer_Table.h"
#include "Files/Function/Function_Physics_Internal.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Tables.h"

namespace {

using namespace physfn;

// Lets scripts create, delete, draw and inspect physics particles by passing converted arguments
// to the current room's world. Each built-in asks NeedWorld first and does nothing more without a
// world; those that give a result set it to -1 beforehand, so that is what the script then sees. A
// particle group is described over several calls that carry no group id, so the world holds the
// unfinished group between the begin and the end. Bulk data goes into a script buffer over a
// half-open range of particle indices. The system settings are read and written directly in the
// world's particleSettings.
constexpr float kRadians = b2_pi / 180.0f;

// The current room's world, or null after "<name>() The current room ...".
CPhysicsWorld* NeedWorld(const char* name) {
    CPhysicsWorld* w = CurrentWorld();
    if (w == nullptr) {
        char text[256];
        std::snprintf(text, sizeof text, "%s() %s", name, kNoWorld);
        Report(text);
    }
    return w;
}

// Callers must skip their write when this gives null; the message has been reported by then. The
// buffer is borrowed and is not released here.
IBuffer* NeedBuffer(const RValue* args, int n) {
    IBuffer* b = Buffer_Get(Rounded(args, n));
    if (b == nullptr) Report("Illegal Buffer Index");
    return b;
}

// ------------------------------------------------------- single particles

void F_Create(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, -1);
    // The type mask is truncated to an int32 before it becomes unsigned, so 5.9 gives 5 and -1
    // gives a mask with all 32 bits set. The positions are passed on without pixel scaling.
    if (CPhysicsWorld* w = NeedWorld("physics_particle_create"))
        SetReal(result,
                w->CreateParticle(static_cast<uint32_t>(Truncated(args, 0)), Float(args, 1), Float(args, 2),
                                  Float(args, 3), Float(args, 4), Rounded(args, 5), Float(args, 6), Rounded(args, 7)));
}
void F_Delete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Particle ids are rounded, unlike masks: 2.6 means particle 3.
    if (CPhysicsWorld* w = NeedWorld("physics_particle_delete")) w->DeleteParticle(Rounded(args, 0));
}
void F_DeleteCircle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // The region is passed as the script gave it; no conversion to metres is done at this level.
    if (CPhysicsWorld* w = NeedWorld("physics_particle_delete_region_circle"))
        w->DeleteParticlesInCircle(Float(args, 0), Float(args, 1), Float(args, 2));
}
void F_DeleteBox(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_delete_region_box"))
        w->DeleteParticlesInBox(Float(args, 0), Float(args, 1), Float(args, 2), Float(args, 3));
}
void F_DeletePoly(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CPhysicsWorld* w = NeedWorld("physics_particle_delete_region_poly");
    if (w == nullptr) return;
    // The argument is the id of a script list holding the corners as x, y, x, y. An unknown list
    // ends the call without a message.
    CDS_List* list = DsTable_Find(g_DsLists, Rounded(args, 0));
    if (list == nullptr) return;
    std::vector<b2Vec2> points;
    // Takes the values in pairs and needs both halves of one, so a list of 7 values gives three
    // points, from indices 0 to 5, and the last value is ignored.
    for (int32_t i = 0; i + 1 < list->Size(); i += 2)
        points.emplace_back(static_cast<float>(ZZGetRealOf(list->GetValue(i), 0)),
                            static_cast<float>(ZZGetRealOf(list->GetValue(i + 1), 0)));
    // A list with fewer than two values still reaches this call, with a count of 0. The points
    // live only until this function returns, so the pointer is good for the duration of the call.
    w->DeleteParticlesInPolygon(points.data(), static_cast<int32_t>(points.size()));
}
void F_SetFlags(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // The particle id is rounded while the flags are truncated, so a fraction can move the id up
    // but not the mask.
    if (CPhysicsWorld* w = NeedWorld("physics_particle_set_flags"))
        w->SetParticleFlags(Rounded(args, 0), static_cast<uint32_t>(Truncated(args, 1)));
}
void F_SetCategoryFlags(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_set_category_flags"))
        w->SetCategoryFlags(Rounded(args, 0), static_cast<uint32_t>(Truncated(args, 1)));
}
void F_Draw(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CPhysicsWorld* w = NeedWorld("physics_particles_draw");
    // The world is tested first, so its absence is reported whatever the sprite is. A sprite that
    // does not exist draws nothing and gives no message.
    if (w == nullptr || !Sprite_Exists(Rounded(args, 2))) return;
    w->DrawParticles(static_cast<uint32_t>(Truncated(args, 0)), Rounded(args, 1), Rounded(args, 2), Rounded(args, 3));
}
void F_DrawExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CPhysicsWorld* w = NeedWorld("physics_particles_draw");
    if (w == nullptr || !Sprite_Exists(Rounded(args, 2))) return;
    // Argument 6 is an angle in degrees and is the one value converted here: 90 is passed as about
    // 1.571.
    w->DrawParticlesExt(static_cast<uint32_t>(Truncated(args, 0)), Rounded(args, 1), Rounded(args, 2), Rounded(args, 3),
                        Float(args, 4), Float(args, 5), Float(args, 6) * kRadians, Rounded(args, 7), Float(args, 8));
}
void F_Count(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    // Tells a room without a world, -1, from a world that holds no particles, 0.
    SetReal(result, -1);
    if (const CPhysicsWorld* w = NeedWorld("physics_particle_count")) SetReal(result, w->ParticleCount());
}
void F_GetData(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // The data goes into the buffer, not into the result, which stays -1 after a write as well.
    SetReal(result, -1);
    CPhysicsWorld* w = NeedWorld("physics_particle_data");
    if (w == nullptr) return;
    // The last two arguments are a half-open range, so 0 up to the count covers all particles.
    if (IBuffer* b = NeedBuffer(args, 0))
        w->WriteParticleData(b, static_cast<uint32_t>(Truncated(args, 1)), 0, w->ParticleCount());
}
// Registered with two arguments; the flags are read only when a third is
// passed.
void F_GetDataParticle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetReal(result, -1);
    CPhysicsWorld* w = NeedWorld("physics_particle_get_data_particle");
    if (w == nullptr) return;
    const int32_t index = Rounded(args, 0);
    // Testing argc keeps the read inside the arguments that were passed; with two of them the mask
    // is 0.
    const auto flags = static_cast<uint32_t>(argc > 2 ? Truncated(args, 2) : 0);
    // Selects one particle: index 5 gives the range 5 to 6. Adding 1 to INT32_MAX, which Rounded
    // can return for a huge argument, would overflow, so that index gives an empty range instead.
    if (IBuffer* b = NeedBuffer(args, 1)) w->WriteParticleData(b, flags, index, index + (index < INT32_MAX ? 1 : 0));
}

// ----------------------------------------------------------------- groups

void F_GroupBegin(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Opens the group that the shape, point and end calls then refer to without naming it.
    // Arguments 0 and 1 are both masks and are truncated; 8 and 11 are rounded integers, and the
    // rest are passed as floats with no conversion.
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_begin"))
        w->BeginParticleGroup(static_cast<uint32_t>(Truncated(args, 0)), static_cast<uint32_t>(Truncated(args, 1)),
                              Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5), Float(args, 6),
                              Float(args, 7), Rounded(args, 8), Float(args, 9), Float(args, 10), Rounded(args, 11));
}
void F_GroupCircle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Takes no group id, so it applies to the group the world is currently building.
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_circle")) w->SetParticleGroupCircle(Float(args, 0));
}
void F_GroupBox(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_box"))
        w->SetParticleGroupBox(Float(args, 0), Float(args, 1));
}
void F_GroupPolygon(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    // Passes no corners itself; they come one at a time through F_GroupAddPoint.
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_polygon")) w->SetParticleGroupPolygon();
}
void F_GroupAddPoint(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_add_point"))
        w->AddParticleGroupPoint(Float(args, 0), Float(args, 1));
}
void F_GroupEnd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetReal(result, -1);
    // The result is what the world returns for the finished group.
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_end")) SetReal(result, w->EndParticleGroup());
}
void F_GroupJoin(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_join"))
        w->JoinParticleGroups(Rounded(args, 0), Rounded(args, 1));
}
void F_GroupDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_delete")) w->DeleteParticleGroup(Rounded(args, 0));
}
void F_GroupGetData(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, -1);
    CPhysicsWorld* w = NeedWorld("physics_particle_group_get_data");
    if (w == nullptr) return;
    // Fetched before the group is looked up, so a bad buffer is reported even when the group is
    // unknown too. An unknown group gives no message here.
    IBuffer* b = NeedBuffer(args, 1);
    int32_t first = 0, count = 0;
    // The range is used only when the lookup succeeds. A group that starts at particle 10 and
    // holds 4 is written as 10 up to, but not including, 14. The group index is truncated, so 2.9
    // means group 2 here but group 3 in F_GroupDelete, which rounds.
    if (b != nullptr && w->ParticleGroupRange(Truncated(args, 0), &first, &count))
        w->WriteParticleData(b, static_cast<uint32_t>(Truncated(args, 2)), first, first + count);
}

// The group queries: -1 without a world, else the query of the group
// (truncated index).
template <CPhysicsWorld::GroupQuery Query>
void F_GroupQuery(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // Indexed by the numeric value of Query, so the names must stand in the order of the
    // enumerators, starting at 0. A new enumerator needs its name at the matching place, or the
    // message for a missing world names the wrong built-in.
    static constexpr const char* kNames[] = {
        "physics_particle_group_count",        "physics_particle_group_get_mass",
        "physics_particle_group_get_inertia",  "physics_particle_group_get_centre_x",
        "physics_particle_group_get_centre_y", "physics_particle_group_get_vel_x",
        "physics_particle_group_get_vel_y",    "physics_particle_group_get_ang_vel",
        "physics_particle_group_get_x",        "physics_particle_group_get_y",
        "physics_particle_group_get_angle"};
    SetReal(result, -1);
    // Query is a template argument because a built-in has a fixed signature with no room for a
    // selector; each table row therefore gets a function of its own.
    if (const CPhysicsWorld* w = NeedWorld(kNames[static_cast<int>(Query)]))
        SetReal(result, w->ParticleGroupValue(Truncated(args, 0), Query));
}
void F_SetGroupFlags(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_set_group_flags"))
        w->SetParticleGroupFlags(Rounded(args, 0), static_cast<uint32_t>(Truncated(args, 1)));
}
void F_GetGroupFlags(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, -1);
    if (const CPhysicsWorld* w = NeedWorld("physics_particle_get_group_flags"))
        SetReal(result, w->GetParticleGroupFlags(Rounded(args, 0)));
}

// --------------------------------------------------------- system settings

using Settings = CPhysicsWorld::ParticleSettings;

// The pointer to member selects the field at compile time, so one body serves four table rows.
template <float Settings::*Field>
void F_GetSetting(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    // The name choice below treats whatever is left over as the gravity scale. This check stops a
    // fifth field from compiling and then reporting under that name.
    static_assert(Field == &Settings::density || Field == &Settings::damping || Field == &Settings::gravityScale ||
                  Field == &Settings::radius);
    const char* name = Field == &Settings::density   ? "physics_particle_density"
                       : Field == &Settings::damping ? "physics_particle_damping"
                       : Field == &Settings::radius  ? "physics_particle_radius"
                                                     : "physics_particle_gravity_scale";
    SetReal(result, -1);
    const CPhysicsWorld* w = NeedWorld(name);
    if (w == nullptr) return;
    const float value = w->particleSettings.*Field;
    // The radius is stored in metres but shown to scripts in pixels: with a pixelToMetres of 0.1,
    // a stored 0.5 is returned as 5. The other three settings are returned unscaled.
    SetReal(result, Field == &Settings::radius ? value / w->pixelToMetres : value);
}
void F_GetMaxCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetReal(result, -1);
    if (const CPhysicsWorld* w = NeedWorld("physics_particle_max_count")) SetReal(result, w->particleSettings.maxCount);
}
// The counterpart of F_GetSetting, writing straight into the world's settings. It sets no result.
template <float Settings::*Field>
void F_SetSetting(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = Field == &Settings::density   ? "physics_particle_set_density"
                       : Field == &Settings::damping ? "physics_particle_set_damping"
                       : Field == &Settings::radius  ? "physics_particle_set_radius"
                                                     : "physics_particle_set_gravity_scale";
    CPhysicsWorld* w = NeedWorld(name);
    if (w == nullptr) return;
    // Converts the opposite way to the getter, so a radius written in pixels reads back as the
    // same number: with a pixelToMetres of 0.1, 5 is stored as 0.5. Changing one side without the
    // other would break that.
    w->particleSettings.*Field = Field == &Settings::radius ? Float(args, 0) * w->pixelToMetres : Float(args, 0);
}
void F_SetMaxCount(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // The count is an integer setting, so it is rounded and stays outside the float templates.
    if (CPhysicsWorld* w = NeedWorld("physics_particle_set_max_count")) w->particleSettings.maxCount = Rounded(args, 0);
}

using Q = CPhysicsWorld::GroupQuery;

// The template rows differ only in their argument, so a wrong one still compiles and quietly
// serves another value under the row's name.
const Record kParticleRecords[] = {
    {"physics_particle_create", F_Create, 8},
    {"physics_particle_delete", F_Delete, 1},
    {"physics_particle_delete_region_circle", F_DeleteCircle, 3},
    {"physics_particle_delete_region_box", F_DeleteBox, 4},
    {"physics_particle_delete_region_poly", F_DeletePoly, 1},
    {"physics_particle_set_flags", F_SetFlags, 2},
    {"physics_particle_set_category_flags", F_SetCategoryFlags, 2},
    {"physics_particle_draw", F_Draw, 4},
    {"physics_particle_draw_ext", F_DrawExt, 9},
    {"physics_particle_count", F_Count, 0},
    {"physics_particle_get_data", F_GetData, 2},
    {"physics_particle_get_data_particle", F_GetDataParticle, 2},
    {"physics_particle_group_begin", F_GroupBegin, 12},
    {"physics_particle_group_circle", F_GroupCircle, 2},
    {"physics_particle_group_box", F_GroupBox, 3},
    {"physics_particle_group_polygon", F_GroupPolygon, 1},
    {"physics_particle_group_add_point", F_GroupAddPoint, 3},
    {"physics_particle_group_end", F_GroupEnd, 0},
    {"physics_particle_group_join", F_GroupJoin, 2},
    {"physics_particle_group_delete", F_GroupDelete, 1},
    {"physics_particle_group_count", F_GroupQuery<Q::Count>, 1},
    {"physics_particle_group_get_data", F_GroupGetData, 3},
    {"physics_particle_group_get_mass", F_GroupQuery<Q::Mass>, 1},
    {"physics_particle_group_get_inertia", F_GroupQuery<Q::Inertia>, 1},
    {"physics_particle_group_get_centre_x", F_GroupQuery<Q::CentreX>, 1},
    {"physics_particle_group_get_centre_y", F_GroupQuery<Q::CentreY>, 1},
    {"physics_particle_group_get_vel_x", F_GroupQuery<Q::VelocityX>, 1},
    {"physics_particle_group_get_vel_y", F_GroupQuery<Q::VelocityY>, 1},
    {"physics_particle_group_get_ang_vel", F_GroupQuery<Q::AngularVelocity>, 1},
    {"physics_particle_group_get_x", F_GroupQuery<Q::X>, 1},
    {"physics_particle_group_get_y", F_GroupQuery<Q::Y>, 1},
    {"physics_particle_group_get_angle", F_GroupQuery<Q::Angle>, 1},
    {"physics_particle_set_group_flags", F_SetGroupFlags, 2},
    {"physics_particle_get_group_flags", F_GetGroupFlags, 1},
    {"physics_particle_get_max_count", F_GetMaxCount, 0},
    {"physics_particle_get_radius", F_GetSetting<&Settings::radius>, 0},
    {"physics_particle_get_density", F_GetSetting<&Settings::density>, 0},
    {"physics_particle_get_damping", F_GetSetting<&Settings::damping>, 0},
    {"physics_particle_get_gravity_scale", F_GetSetting<&Settings::gravityScale>, 0},
    {"physics_particle_set_max_count", F_SetMaxCount, 1},
    {"physics_particle_set_radius", F_SetSetting<&Settings::radius>, 1},
    {"physics_particle_set_density", F_SetSetting<&Settings::density>, 1},
    {"physics_particle_set_damping", F_SetSetting<&Settings::damping>, 1},
    {"physics_particle_set_gravity_scale", F_SetSetting<&Settings::gravityScale>, 1},
};
// Has to be changed together with the table, or the build stops.
static_assert(std::size(kParticleRecords) == 44);

}  // namespace

// Hands out a view of the static table; nothing is copied.
std::span<const physfn::Record> physfn::ParticleRecords() { return kParticleRecords; }
