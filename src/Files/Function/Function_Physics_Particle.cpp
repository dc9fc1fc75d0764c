// The physics particle built-ins: each needs the current room's world
// (reporting "<its name>() The current room does not have a physics world
// representation" without one) and hands its converted arguments to the
// world's particle operations. The particles' sprite quads are drawn here,
// where the sprites and the batcher are in reach.
#include "Files/Function/Function_Physics_Particle.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "Files/Buffer/Buffer_Table.h"
#include "Files/Function/Function_Physics_Internal.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Tables.h"

namespace {

using namespace physfn;

constexpr float kRadians = b2_pi / 180.0f;

// Particle and group flags: the real truncated, saturated to 64 bits and
// kept to its low 32 bits, so that 4294967295 and -1 both give every bit.
uint32_t Flags(const RValue* args, int n) {
    const double d = std::trunc(ZZGetReal(args, n));
    if (std::isnan(d)) return 0;
    if (d <= -9.2e18) return 0;
    if (d >= 9.2e18) return UINT32_MAX;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
}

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

IBuffer* NeedBuffer(const RValue* args, int n) {
    IBuffer* b = Buffer_Get(Rounded(args, n));
    if (b == nullptr) Report("Illegal Buffer Index");
    return b;
}

// ------------------------------------------------------- single particles

void F_Create(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, -1);
    if (CPhysicsWorld* w = NeedWorld("physics_particle_create"))
        SetReal(result, w->CreateParticle(Flags(args, 0), Float(args, 1), Float(args, 2), Float(args, 3),
                                          Float(args, 4), Rounded(args, 5), Float(args, 6), Rounded(args, 7)));
}
void F_Delete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_delete")) w->DeleteParticle(Rounded(args, 0));
}
void F_DeleteCircle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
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
    CDS_List* list = DsTable_Find(g_DsLists, Rounded(args, 0));
    if (list == nullptr) return;
    std::vector<b2Vec2> points;
    for (int32_t i = 0; i + 1 < list->Size(); i += 2)
        points.emplace_back(static_cast<float>(ZZGetRealOf(list->GetValue(i), 0)),
                            static_cast<float>(ZZGetRealOf(list->GetValue(i + 1), 0)));
    w->DeleteParticlesInPolygon(points.data(), static_cast<int32_t>(points.size()));
}
void F_SetFlags(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_set_flags"))
        w->SetParticleFlags(Rounded(args, 0), Flags(args, 1));
}
void F_SetCategoryFlags(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_set_category_flags"))
        w->SetCategoryFlags(Rounded(args, 0), Flags(args, 1));
}
}  // namespace

void Physics_DrawParticleQuads(const CPhysicsWorld& w, uint32_t typeMask, int32_t category, const CSprite* s,
                               int32_t frame, const PhysicsQuadStyle& style) {
    if (s == nullptr || s->frameCount < 1) return;
    int32_t f = frame % s->frameCount;
    if (f < 0) f += s->frameCount;
    if (static_cast<size_t>(f) >= s->pageEntries.size() || s->pageEntries[static_cast<size_t>(f)] == nullptr) return;
    TPageEntry* e = s->pageEntries[static_cast<size_t>(f)];
    if (!GR_Texture_Exists(e->page)) return;
    const TextureSlot* slot = GR_Texture_GetSlot(e->page);
    const CPhysicsParticleSystem& p = w.particles;
    int32_t selected = 0;
    for (int32_t i = 0; i < p.Count(); ++i) selected += w.ParticleSelected(i, typeMask, category) ? 1 : 0;
    if (selected == 0) return;
    if (e->cropWidth == 0) e->cropWidth = 1;
    if (e->cropHeight == 0) e->cropHeight = 1;
    auto* v = static_cast<SVertexTex*>(GR_AllocVerts(PR_TRIANGLELIST, slot->texture, 24, 6 * selected));
    if (v == nullptr) return;
    const float ul = e->x * slot->uScale, vt = e->y * slot->vScale;
    const float ur = (e->x + e->w) * slot->uScale, vb = (e->y + e->h) * slot->vScale;
    // Corner offsets from the particle: left, top, right, bottom.
    const float xs = style.extended ? style.xScale : 1.0f, ys = style.extended ? style.yScale : 1.0f;
    const float l = static_cast<float>(e->xOffset - s->xOrigin) * xs, r = l + xs * e->cropWidth;
    const float t = static_cast<float>(e->yOffset - s->yOrigin) * ys, b = t + ys * e->cropHeight;
    const bool turned = style.extended && std::fabs(style.angle) >= 0.001f;
    const float ca = std::cos(style.angle), sa = std::sin(style.angle);
    const float z = GR_3D_GetDepth();
    const float inverse = 1.0f / w.pixelToMetres;
    for (int32_t i = 0; i < p.Count(); ++i) {
        if (!w.ParticleSelected(i, typeMask, category)) continue;
        const b2Vec2 at = p.position[static_cast<size_t>(i)];
        const float px = at.x * inverse, py = at.y * inverse;
        uint32_t colour = style.colour;
        if (!style.extended) {
            const PhysicsParticleColour c = p.colour[static_cast<size_t>(i)];
            colour = uint32_t{c.a} << 24 | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
        }
        const auto corner = [&](SVertexTex* out, float ox, float oy, float u, float vv) {
            if (turned) {
                const float rx = ox * ca + oy * sa, ry = oy * ca - ox * sa;
                ox = rx;
                oy = ry;
            }
            *out = SVertexTex{px + ox, py + oy, z, colour, u, vv};
        };
        corner(&v[0], l, t, ul, vt);
        corner(&v[1], r, t, ur, vt);
        corner(&v[2], r, b, ur, vb);
        corner(&v[3], r, b, ur, vb);
        corner(&v[4], l, b, ul, vb);
        corner(&v[5], l, t, ul, vt);
        v += 6;
    }
}

namespace {

void F_Draw(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CPhysicsWorld* w = NeedWorld("physics_particles_draw");
    if (w == nullptr || !Sprite_Exists(Rounded(args, 2))) return;
    Physics_DrawParticleQuads(*w, Flags(args, 0), Rounded(args, 1), Sprite_Data(Rounded(args, 2)), Rounded(args, 3),
                              PhysicsQuadStyle{});
}
void F_DrawExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CPhysicsWorld* w = NeedWorld("physics_particles_draw");
    if (w == nullptr || !Sprite_Exists(Rounded(args, 2))) return;
    const PhysicsQuadStyle style{true, Float(args, 4), Float(args, 5), Float(args, 6) * kRadians,
                                 Colour_ToVertexColour(Rounded(args, 7), Float(args, 8))};
    Physics_DrawParticleQuads(*w, Flags(args, 0), Rounded(args, 1), Sprite_Data(Rounded(args, 2)), Rounded(args, 3),
                              style);
}
void F_Count(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetReal(result, -1);
    if (const CPhysicsWorld* w = NeedWorld("physics_particle_count")) SetReal(result, w->ParticleCount());
}
void F_GetData(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, -1);
    CPhysicsWorld* w = NeedWorld("physics_particle_data");
    if (w == nullptr) return;
    if (IBuffer* b = NeedBuffer(args, 0)) w->WriteParticleData(b, Flags(args, 1), 0, w->ParticleCount());
}
// Registered with two arguments; the flags are read only when a third is
// passed.
void F_GetDataParticle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetReal(result, -1);
    CPhysicsWorld* w = NeedWorld("physics_particle_get_data_particle");
    if (w == nullptr) return;
    const int32_t index = Rounded(args, 0);
    const auto flags = argc > 2 ? Flags(args, 2) : 0u;
    if (IBuffer* b = NeedBuffer(args, 1)) w->WriteParticleData(b, flags, index, index + (index < INT32_MAX ? 1 : 0));
}

// ----------------------------------------------------------------- groups

void F_GroupBegin(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_begin"))
        w->BeginParticleGroup(Flags(args, 0), Flags(args, 1), Float(args, 2), Float(args, 3), Float(args, 4),
                              Float(args, 5), Float(args, 6), Float(args, 7), Rounded(args, 8), Float(args, 9),
                              Float(args, 10), Rounded(args, 11));
}
void F_GroupCircle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_circle")) w->SetParticleGroupCircle(Float(args, 0));
}
void F_GroupBox(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_box"))
        w->SetParticleGroupBox(Float(args, 0), Float(args, 1));
}
void F_GroupPolygon(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_polygon")) w->SetParticleGroupPolygon();
}
void F_GroupAddPoint(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_group_add_point"))
        w->AddParticleGroupPoint(Float(args, 0), Float(args, 1));
}
void F_GroupEnd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetReal(result, -1);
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
    IBuffer* b = NeedBuffer(args, 1);
    int32_t first = 0, count = 0;
    if (b != nullptr && w->ParticleGroupRange(Truncated(args, 0), &first, &count))
        w->WriteParticleData(b, Flags(args, 2), first, first + count);
}

// The group queries: -1 without a world, else the query of the group
// (truncated index).
template <CPhysicsWorld::GroupQuery Query>
void F_GroupQuery(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    static constexpr const char* kNames[] = {
        "physics_particle_group_count",        "physics_particle_group_get_mass",
        "physics_particle_group_get_inertia",  "physics_particle_group_get_centre_x",
        "physics_particle_group_get_centre_y", "physics_particle_group_get_vel_x",
        "physics_particle_group_get_vel_y",    "physics_particle_group_get_ang_vel",
        "physics_particle_group_get_x",        "physics_particle_group_get_y",
        "physics_particle_group_get_angle"};
    SetReal(result, -1);
    if (const CPhysicsWorld* w = NeedWorld(kNames[static_cast<int>(Query)]))
        SetReal(result, w->ParticleGroupValue(Truncated(args, 0), Query));
}
void F_SetGroupFlags(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_set_group_flags"))
        w->SetParticleGroupFlags(Rounded(args, 0), Flags(args, 1));
}
void F_GetGroupFlags(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, -1);
    if (const CPhysicsWorld* w = NeedWorld("physics_particle_get_group_flags"))
        SetReal(result, w->GetParticleGroupFlags(Rounded(args, 0)));
}

// --------------------------------------------------------- system settings

using Settings = CPhysicsParticleSystem::Settings;

template <float Settings::*Field>
void F_GetSetting(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    static_assert(Field == &Settings::density || Field == &Settings::damping || Field == &Settings::gravityScale ||
                  Field == &Settings::radius);
    const char* name = Field == &Settings::density   ? "physics_particle_density"
                       : Field == &Settings::damping ? "physics_particle_damping"
                       : Field == &Settings::radius  ? "physics_particle_radius"
                                                     : "physics_particle_gravity_scale";
    SetReal(result, -1);
    const CPhysicsWorld* w = NeedWorld(name);
    if (w == nullptr) return;
    const float value = w->particles.settings.*Field;
    SetReal(result, Field == &Settings::radius ? value / w->pixelToMetres : value);
}
void F_GetMaxCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetReal(result, -1);
    if (const CPhysicsWorld* w = NeedWorld("physics_particle_max_count"))
        SetReal(result, w->particles.settings.maxCount);
}
template <float Settings::*Field>
void F_SetSetting(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = Field == &Settings::density   ? "physics_particle_set_density"
                       : Field == &Settings::damping ? "physics_particle_set_damping"
                       : Field == &Settings::radius  ? "physics_particle_set_radius"
                                                     : "physics_particle_set_gravity_scale";
    CPhysicsWorld* w = NeedWorld(name);
    if (w == nullptr) return;
    w->particles.settings.*Field = Field == &Settings::radius ? Float(args, 0) * w->pixelToMetres : Float(args, 0);
}
void F_SetMaxCount(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld("physics_particle_set_max_count"))
        w->particles.settings.maxCount = Rounded(args, 0);
}

using Q = CPhysicsWorld::GroupQuery;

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
static_assert(std::size(kParticleRecords) == 44);

}  // namespace

std::span<const physfn::Record> physfn::ParticleRecords() { return kParticleRecords; }
