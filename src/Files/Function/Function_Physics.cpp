// The physics built-ins of the world, the fixture templates and the calling
// instance's body, and the family's registration.
#include "Files/Function/Function_Physics.h"

#include <iterator>

#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Physics_Internal.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/Physics_Library.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

namespace physfn {

// Null has two meanings here: no current room, or a room without a physics world. Callers that
// must report these apart ask HaveRoom first, as NeedWorld does.
CPhysicsWorld* CurrentWorld() {
    CRoom* room = Room_Current();
    return room != nullptr ? room->m_pPhysicsWorld : nullptr;
}
bool HaveRoom() { return Room_Current() != nullptr; }

}  // namespace physfn

namespace {

using namespace physfn;

// Degrees to radians: 90 * kRadians is about 1.5708, the unit that b2Rot expects.
constexpr float kRadians = b2_pi / 180.0f;

// Calls use(instance) for each instance a target names: -1 self, -3 every
// live active instance of the current room, 100000 and above an instance id
// (unknownText reported when there is none), any other value the live
// instances of that object (none, silently, for an object that does not
// exist).
template <typename Use>
void ForEachTarget(int32_t target, CInstance* self, const char* unknownText, Use use) {
    // Filters the two list walks below. The self and instance id branches do not use it; they
    // check only for null.
    auto live = [](const CInstance* i) { return i != nullptr && !i->marked && !i->deactivated; };
    // The order of the tests decides the meaning: 99999 is still looked up as an object and 100000
    // is an instance id. Negative values other than -1 and -3 also fall through to the object
    // lookup.
    if (target == -1) {
        if (self != nullptr) use(self);
    } else if (target == -3) {
        CRoom* room = Room_Current();
        if (room == nullptr) return;
        // The next pointer is read after use(i) returns, so the callback must not unlink or delete
        // the instance it is given. The object walk below has the same rule.
        for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
            if (live(i)) use(i);
        }
    } else if (target >= 100000) {
        CInstance* i = ZZFindInstance(target);
        if (i == nullptr) {
            Report(unknownText);
            return;
        }
        use(i);
    } else {
        CObject* o = Object_Get(target);
        if (o == nullptr) return;
        for (auto* n = o->m_instances.first; n != nullptr; n = n->next) {
            if (live(n->value)) use(n->value);
        }
    }
}

// ------------------------------------------------------------------- world

void F_WorldCreate(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CRoom* room = Room_Current();
    if (room == nullptr) return Report(kNoRoom);
    // The test below is written as "not above 0" so that a NaN fails it too. The reciprocal is
    // tested because a tiny scale can pass the first half: 1e-40 is above 0, but 1 / 1e-40
    // overflows a float to infinity.
    const float scale = Float(args, 0);
    // Every length crosses the world through this scale and its reciprocal.
    if (!(scale > 0.0f) || !std::isfinite(1.0f / scale))
        return Report("physics_world_create: the pixel-to-metre scale must be above 0");
    // Only the first call for a room builds a world. A later call keeps that world and replaces
    // just its scale and update speed, so gravity, iterations and the pause state are left alone
    // here.
    if (room->m_pPhysicsWorld == nullptr) {
        room->m_pPhysicsWorld = new CPhysicsWorld(scale, room->m_speed);
        room->View();  // the instances' view of the room sees the new world
        return;
    }
    // Nothing already in the world is converted again at this point; the new scale applies to
    // lengths converted from now on. The update speed goes back to the room's speed, undoing an
    // earlier physics_world_update_speed.
    room->m_pPhysicsWorld->pixelToMetres = scale;
    room->m_pPhysicsWorld->updateSpeed = room->m_speed;
}

// The world of a row that needs the room and its world, after the row's
// message when either is missing.
CPhysicsWorld* NeedWorld() {
    // The room is tested first because CurrentWorld gives null in both cases, and without this
    // test a missing room would be reported as a missing world. Each failure produces one message,
    // so callers simply do nothing on null.
    if (!HaveRoom()) {
        Report(kNoRoom);
        return nullptr;
    }
    CPhysicsWorld* w = CurrentWorld();
    if (w == nullptr) Report(kNoWorld);
    return w;
}

// Gravity is passed on as given: unlike the fixture sizes, it is not multiplied by pixelToMetres
// here.
void F_WorldGravity(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld()) w->SetGravity(Float(args, 0), Float(args, 1));
}
void F_WorldUpdateSpeed(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld()) w->updateSpeed = Rounded(args, 0);
}
void F_WorldUpdateIterations(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsWorld* w = NeedWorld()) w->iterations = Rounded(args, 0);
}
// Asks CurrentWorld directly instead of NeedWorld, so a missing room gets the same kNoWorld
// message as a missing world.
void F_WorldDrawDebug(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CPhysicsWorld* w = CurrentWorld();
    if (w == nullptr) return Report(kNoWorld);
    w->DrawDebug(Truncated(args, 0));
}
void F_PauseEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CPhysicsWorld* w = CurrentWorld();
    if (w == nullptr)
        return Report("physics_pause_enable() The current room does not have a physics world representation");
    w->paused = RealFlag(args, 0);
}
// The reciprocal turns metres back into pixels: with a scale of 0.1 the body is drawn with a
// factor of 10. F_WorldCreate refuses scales whose reciprocal is not finite. An instance without a
// body draws nothing and reports nothing.
void F_DrawDebug(RValue&, CInstance* self, CInstance*, int32_t, RValue*) {
    CPhysicsWorld* w = CurrentWorld();
    if (w == nullptr) return Report(kNoWorld);
    if (const CPhysicsObject* body = BodyOf(self)) body->DrawDebug(1.0f / w->pixelToMetres);
}

// ---------------------------------------------------------------- fixtures

CPhysicsFixture* NeedFixture(const RValue* args) {
    // The fixture id is argument 0 in each row that comes through here, so the rows' own values
    // start at argument 1. The failure is reported here, and callers must not report it again.
    CPhysicsFixture* f = PhysicsFixture_Find(Rounded(args, 0));
    if (f == nullptr) Report(kNoFixture);
    return f;
}
// The fixture and the world's scale of a shape row.
CPhysicsFixture* NeedFixtureAndWorld(const RValue* args, float* scale) {
    // The fixture is looked up before the world, so a call that lacks both reports only the
    // fixture. The scale is written only on success, so callers may use it only when the returned
    // pointer is not null.
    CPhysicsFixture* f = NeedFixture(args);
    if (f == nullptr) return nullptr;
    const CPhysicsWorld* w = CurrentWorld();
    if (w == nullptr) {
        Report(kNoWorld);
        return nullptr;
    }
    *scale = w->pixelToMetres;
    return f;
}

// A template needs neither a room nor a world; those matter once a shape with lengths is set or
// the fixture is bound.
void F_FixtureCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetReal(result, PhysicsFixture_Create()->fixtureId);
}
// This takes no flag, just the fixture, and no built-in in this table sets the template back to
// non-kinematic.
void F_FixtureSetKinematic(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args)) f->kinematic = true;
}
void F_FixtureSetAwake(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args)) f->awake = RealFlag(args, 1);
}
// The template keeps what it is given; binding checks it against the
// library's preconditions.
void F_FixtureSetDensity(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args)) f->def->density = Float(args, 1);
}
void F_FixtureSetRestitution(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args)) f->def->restitution = Float(args, 1);
}
void F_FixtureSetFriction(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args)) f->def->friction = Float(args, 1);
}
void F_FixtureSetCollisionGroup(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Box2D stores the group index in 16 bits, so only the low 16 bits of the rounded value are
    // kept: 70000 becomes 4464. In its default filter two fixtures of the same non-zero group
    // always collide if it is positive and never if it is negative.
    if (CPhysicsFixture* f = NeedFixture(args)) f->def->filter.groupIndex = static_cast<int16>(Rounded(args, 1));
}
// In Box2D a sensor detects contacts but causes no collision response.
void F_FixtureSetSensor(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args)) f->def->isSensor = RealFlag(args, 1);
}
// Damping is kept beside def rather than in it because Box2D has damping on the body, not in a
// fixture definition. The same goes for the kinematic and awake settings above.
void F_FixtureSetLinearDamping(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args)) f->linearDamping = Float(args, 1);
}
void F_FixtureSetAngularDamping(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args)) f->angularDamping = Float(args, 1);
}
// The radius comes in pixels and is stored in metres: 32 at a scale of 0.1 becomes 3.2. Since it
// is converted now, a later change of the world's scale does not pass through here again.
void F_FixtureSetCircleShape(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    float s = 0.0f;
    if (CPhysicsFixture* f = NeedFixtureAndWorld(args, &s)) f->SetCircleShape(Float(args, 1) * s);
}
// Both sizes are scaled and handed over without halving.
void F_FixtureSetBoxShape(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    float s = 0.0f;
    if (CPhysicsFixture* f = NeedFixtureAndWorld(args, &s)) f->SetBoxShape(Float(args, 1) * s, Float(args, 2) * s);
}
void F_FixtureSetEdgeShape(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    float s = 0.0f;
    if (CPhysicsFixture* f = NeedFixtureAndWorld(args, &s))
        f->SetEdgeShape(Float(args, 1) * s, Float(args, 2) * s, Float(args, 3) * s, Float(args, 4) * s);
}
// Needs no world because no length is involved yet. The points follow through
// physics_fixture_add_point, which does need one for the scale.
void F_FixtureSetPolygonShape(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args)) f->SetPolygonShape();
}
void F_FixtureSetChainShape(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args)) f->SetChainShape(RealFlag(args, 1));
}
void F_FixtureAddPoint(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    float s = 0.0f;
    // A null fixture has already been reported, so the test below skips it to avoid a second
    // message. The message there covers each refusal by AddPoint, without telling which condition
    // failed.
    CPhysicsFixture* f = NeedFixtureAndWorld(args, &s);
    if (f != nullptr && !f->AddPoint(Float(args, 1) * s, Float(args, 2) * s))
        Report("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

// The result starts at -1 and stays so when the fixture or world is missing or no target yields a
// bound id. With several targets each is bound and the last non-negative id wins: 4, -1, 6 gives
// 6.
void Bind(RValue& result, CInstance* self, const RValue* args, float offsetX, float offsetY) {
    SetReal(result, -1);
    CPhysicsFixture* f = NeedFixture(args);
    if (f == nullptr) return;
    CPhysicsWorld* w = CurrentWorld();
    if (w == nullptr) return Report(kBindNoWorld);
    ForEachTarget(Rounded(args, 1), self, kBadTarget, [&](CInstance* i) {
        const int32_t id = w->BindFixture(f, i, offsetX, offsetY);
        if (id >= 0) SetReal(result, id);
    });
}
void F_FixtureBind(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    Bind(result, self, args, 0.0f, 0.0f);
}
// The offsets are handed on without the scale, unlike the shape sizes; a change to their unit has
// to consider BindFixture as well.
void F_FixtureBindExt(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    Bind(result, self, args, Float(args, 2), Float(args, 3));
}
// Skips NeedFixture, so this row itself reports nothing for an unknown id.
void F_FixtureDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    PhysicsFixture_Delete(Rounded(args, 0));
}

// ------------------------------------------------------------------ bodies

// The calling instance's body and the world's scale, after the row's
// message when either is missing.
CPhysicsObject* NeedBodyAndWorld(CInstance* self, float* scale) {
    // The body is checked before the world, so an instance without a body gets kNoBody even when
    // the world is missing too. As with fixtures, the scale is set only when a body is returned.
    CPhysicsObject* body = BodyOf(self);
    if (body == nullptr) {
        Report(kNoBody);
        return nullptr;
    }
    const CPhysicsWorld* w = CurrentWorld();
    if (w == nullptr) {
        Report(kNoWorld);
        return nullptr;
    }
    *scale = w->pixelToMetres;
    return body;
}
// For rows that handle no lengths and so can work without looking up the room's world.
CPhysicsObject* NeedBody(CInstance* self) {
    CPhysicsObject* body = BodyOf(self);
    if (body == nullptr) Report(kNoBody);
    return body;
}

// Only arguments 1 and 2 are lengths and take the scale; arguments 0 and 3 are passed unchanged.
void F_MassProperties(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    float s = 0.0f;
    if (CPhysicsObject* b = NeedBodyAndWorld(self, &s))
        b->SetMassData(Float(args, 0), Float(args, 1) * s, Float(args, 2) * s, Float(args, 3));
}
// The null test comes first, so without a body only kNoBody is reported and the value is not
// examined. A torque that fails the finite check does not reach the body.
void F_ApplyTorque(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    CPhysicsObject* b = NeedBody(self);
    if (b != nullptr && PhysicsCheck_Finite(Float(args, 0), L"b2Body::ApplyTorque: b2IsValid(torque)"))
        b->ApplyTorque(Float(args, 0));
}
// No length is scaled here; going through NeedBodyAndWorld makes the row also require a world,
// which F_ApplyTorque does not.
void F_ApplyAngularImpulse(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    float s = 0.0f;
    CPhysicsObject* b = NeedBodyAndWorld(self, &s);
    if (b != nullptr && PhysicsCheck_Finite(Float(args, 0), L"b2Body::ApplyAngularImpulse: b2IsValid(impulse)"))
        b->ApplyAngularImpulse(Float(args, 0));
}

// A point in pixels (scaled) and a vector (unscaled), both finite.
template <void (CPhysicsObject::*Apply)(float, float, float, float)>
void F_ApplyAtPoint(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    // One function serves four rows, with the method fixed at compile time by the template
    // argument. The conversion is the same for the local and non-local variants; the chosen method
    // decides how the point and vector are taken.
    float s = 0.0f;
    CPhysicsObject* b = NeedBodyAndWorld(self, &s);
    if (b == nullptr) return;
    // With a scale of 0.1, arguments 50, 20, 3, 0 give the point (5, 2) and the vector (3, 0). The
    // point is checked first, and if it fails the vector is not checked.
    const b2Vec2 point(Float(args, 0) * s, Float(args, 1) * s), vector(Float(args, 2), Float(args, 3));
    if (!PhysicsCheck_Finite(point, L"b2Body: point.IsValid()") ||
        !PhysicsCheck_Finite(vector, L"b2Body: force.IsValid()"))
        return;
    (b->*Apply)(point.x, point.y, vector.x, vector.y);
}

template <float (CPhysicsObject::*Get)(int32_t) const>
void F_GetMaterial(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    // Set before the lookup so that a missing body still returns -1.
    SetReal(result, -1);
    if (const CPhysicsObject* b = NeedBody(self)) SetReal(result, (b->*Get)(Rounded(args, 0)));
}
template <void (CPhysicsObject::*Set)(int32_t, float)>
void F_SetMaterial(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    // Without a body the result is left untouched. Otherwise it becomes 0 whether or not the value
    // passed the finite check, so 0 does not tell that the value was taken.
    CPhysicsObject* b = NeedBody(self);
    if (b == nullptr) return;
    if (PhysicsCheck_Finite(Float(args, 1), L"b2Fixture: b2IsValid(value)"))
        (b->*Set)(Rounded(args, 0), Float(args, 1));
    SetReal(result, 0);
}

void F_RemoveFixture(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    // The target is argument 0 and the fixture id argument 1, the reverse of physics_fixture_bind.
    // The result stays -1 if no target has a body; otherwise the last body decides, so 1 followed
    // by 0 returns 0.
    SetReal(result, -1);
    if (CurrentWorld() == nullptr) return Report(kBindNoWorld);
    const int32_t id = Rounded(args, 1);
    ForEachTarget(Rounded(args, 0), self, kBadTarget, [&](CInstance* i) {
        if (CPhysicsObject* b = BodyOf(i)) SetReal(result, b->RemoveFixture(id) ? 1 : 0);
    });
}

// Whether any fixture of a, placed at xa, overlaps any fixture of b where b
// is (child 0 of each shape).
bool BodiesOverlap(const b2Body* a, const b2Transform& xa, const b2Body* b) {
    // Tests pairs until the first hit, at most the product of both counts: 3 fixtures against 2
    // need up to 6 tests. A body without fixtures overlaps nothing. Neither body is moved, since
    // xa is only passed to the test.
    for (const b2Fixture* fa = a->GetFixtureList(); fa != nullptr; fa = fa->GetNext()) {
        for (const b2Fixture* fb = b->GetFixtureList(); fb != nullptr; fb = fb->GetNext()) {
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, xa, b->GetTransform())) return true;
        }
    }
    return false;
}

void F_TestOverlap(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    float s = 0.0f;
    CPhysicsObject* me = NeedBodyAndWorld(self, &s);
    if (me == nullptr) return;
    // The position is in pixels and is scaled to metres, and the angle is in degrees and becomes
    // radians. Both must be finite before the transform is built; otherwise the result is left
    // unset here.
    const b2Vec2 position(Float(args, 0) * s, Float(args, 1) * s);
    const float angle = Float(args, 2) * kRadians;
    if (!PhysicsCheck_Finite(position, L"b2Transform: position.IsValid()") ||
        !PhysicsCheck_Finite(angle, L"b2Transform: b2IsValid(angle)"))
        return;
    const b2Transform placed(position, b2Rot(angle));
    // ForEachTarget cannot be stopped early, so once a hit is found the flag skips the remaining
    // tests while the walk goes on. The calling instance is not left out: if the target includes
    // it, its placed shape is tested against its own body where it stands.
    bool overlap = false;
    ForEachTarget(Rounded(args, 3), self, "physics_test_overlap:   is not valid.", [&](CInstance* i) {
        const CPhysicsObject* other = BodyOf(i);
        if (!overlap && other != nullptr) overlap = BodiesOverlap(me->body, placed, other->body);
    });
    SetReal(result, overlap ? 1 : 0);
}

// The registration order; callable ids depend on it.
const Record kWorldRecords[] = {
    {"physics_world_create", F_WorldCreate, 1},
    {"physics_world_gravity", F_WorldGravity, 2},
    {"physics_world_update_speed", F_WorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_WorldUpdateIterations, 1},
    {"physics_world_draw_debug", F_WorldDrawDebug, 1},
    {"physics_pause_enable", F_PauseEnable, 1},
    {"physics_draw_debug", F_DrawDebug, 0},
    {"physics_fixture_create", F_FixtureCreate, 0},
    {"physics_fixture_set_kinematic", F_FixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_FixtureSetAwake, 2},
    {"physics_fixture_set_density", F_FixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_FixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_FixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_FixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_FixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_FixtureSetLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_FixtureSetAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_FixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_FixtureSetBoxShape, 3},
    {"physics_fixture_set_edge_shape", F_FixtureSetEdgeShape, 5},
    {"physics_fixture_set_polygon_shape", F_FixtureSetPolygonShape, 1},
    {"physics_fixture_set_chain_shape", F_FixtureSetChainShape, 2},
    {"physics_fixture_add_point", F_FixtureAddPoint, 3},
    {"physics_fixture_bind", F_FixtureBind, 2},
    {"physics_fixture_bind_ext", F_FixtureBindExt, 4},
    {"physics_fixture_delete", F_FixtureDelete, 1},
    {"physics_mass_properties", F_MassProperties, 4},
    {"physics_apply_torque", F_ApplyTorque, 1},
    {"physics_apply_force", F_ApplyAtPoint<&CPhysicsObject::ApplyForce>, 4},
    {"physics_apply_impulse", F_ApplyAtPoint<&CPhysicsObject::ApplyImpulse>, 4},
    {"physics_apply_angular_impulse", F_ApplyAngularImpulse, 1},
    {"physics_apply_local_force", F_ApplyAtPoint<&CPhysicsObject::ApplyLocalForce>, 4},
    {"physics_apply_local_impulse", F_ApplyAtPoint<&CPhysicsObject::ApplyLocalImpulse>, 4},
    {"physics_get_friction", F_GetMaterial<&CPhysicsObject::GetFriction>, 1},
    {"physics_get_density", F_GetMaterial<&CPhysicsObject::GetDensity>, 1},
    {"physics_get_restitution", F_GetMaterial<&CPhysicsObject::GetRestitution>, 1},
    {"physics_set_friction", F_SetMaterial<&CPhysicsObject::SetFriction>, 2},
    {"physics_set_density", F_SetMaterial<&CPhysicsObject::SetDensity>, 2},
    {"physics_set_restitution", F_SetMaterial<&CPhysicsObject::SetRestitution>, 2},
    {"physics_remove_fixture", F_RemoveFixture, 2},
    {"physics_test_overlap", F_TestOverlap, 4},
};
// Only the number of rows is checked, so swapped rows still compile. A row's count must cover the
// highest argument its function reads: physics_fixture_bind_ext reads up to argument 3 and so
// declares 4.
static_assert(std::size(kWorldRecords) == 41, "7 world, 19 fixture and 15 body built-ins");

}  // namespace

// Gives a view of the static table, valid for the whole run, so that registration can treat the
// three tables alike.
std::span<const Record> physfn::WorldRecords() { return kWorldRecords; }

// The tables are walked in a fixed sequence of world, joint and particle rows, so a row added to
// the world table shifts the position of each joint and particle row after it.
void Function_Physics_Register() {
    for (std::span<const Record> rows : {WorldRecords(), JointRecords(), ParticleRecords()}) {
        for (const Record& r : rows) Code_Function_Register(r.name, r.function, r.argCount, 0);
    }
}
