/*
 * Ties each library joint to an entry that scripts reach by id, with the joint's user data
 * pointing back at the entry. PhysicsJoint_Create sets up both directions and PhysicsJoint_Delete
 * takes them down; the bulk deletions by body and by world gather ids first and then go through
 * that same function. Values are dispatched on selector and kind, and the kind stored in the entry
 * decides which library type the joint is cast to. Frequency and damping ratio live in the entry
 * because the library keeps only the stiffness and damping that ApplySpring derives from them.
 */
#include "Files/Physics/PhysicsJoint_Class.h"

#include <cfloat>
#include <vector>

#include "Files/Code/Code_Instance.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_IdTable.h"
#include "Files/Physics/Physics_Library.h"

namespace {

constexpr float kDegrees = 180.0f / b2_pi;
constexpr float kRadians = b2_pi / 180.0f;

PhysicsIdTable<CPhysicsJoint, 512> g_registry;

CHashMap<CPhysicsJoint>& Map() { return g_registry.Map(); }

// The ids of the entries that pass keep(entry), in the registry's order.
template <typename Keep>
std::vector<int32_t> IdsWhere(Keep keep) {
    std::vector<int32_t> ids;
    CHashMap<CPhysicsJoint>::Iterator it;
    for (CPhysicsJoint* e = Map().GetIterator(it); e != nullptr; e = CHashMap<CPhysicsJoint>::IteratorNext(it)) {
        if (keep(e)) ids.push_back(e->id);
    }
    return ids;
}

// The world whose scale and update speed a value is read in: the current
// room's, or the joint's own when the current room has none.
const CPhysicsWorld* ReadingWorld(const CPhysicsJoint* entry) {
    const InstanceRoomView* room = Instance_CurrentRoom();
    return room != nullptr && room->physicsWorld != nullptr ? room->physicsWorld : entry->world;
}

// The solver skips sleeping bodies, so a motor change on a resting pair would have no visible
// effect until something else woke them.
void WakeBoth(b2Joint* joint) {
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

// A distance joint that springs (its minimum below its maximum), or one held
// at its length (minimum = maximum = length, which the library solves as a
// rigid rod).
void SetDistanceSpringing(b2DistanceJoint* joint, bool springs) {
    if (springs) {
        joint->SetMinLength(0.0f);
        // With the minimum at 0 and no practical maximum, the spring alone acts on the distance.
        joint->SetMaxLength(FLT_MAX);
        return;
    }
    const float length = joint->GetLength();
    // The order matters because the library clamps each limit against the other. Shortening a rod
    // from 2 to 1 with the minimum still at 2 would leave the maximum at 2, so the minimum is
    // lowered first, then the maximum set, and the minimum raised to meet it.
    joint->SetMinLength(0.0f);
    joint->SetMaxLength(length);
    joint->SetMinLength(length);
}

// The library's stiffness and damping from the entry's frequency and damping
// ratio and the two bodies' masses (inertias for the weld's angular spring).
void ApplySpring(CPhysicsJoint* entry) {
    b2Joint* j = entry->joint;
    float stiffness = 0.0f, damping = 0.0f;
    switch (entry->kind) {
        case PHYSICS_JOINT_DISTANCE: {
            auto* d = static_cast<b2DistanceJoint*>(j);
            // Stiffness is the pair's reduced mass times the squared angular frequency. Two
            // dynamic bodies of mass 2 reduce to 1, so 1 hertz gives about 39.5, and a damping
            // ratio of 0.5 gives a damping of about 6.28.
            b2LinearStiffness(stiffness, damping, entry->frequency, entry->dampingRatio, j->GetBodyA(), j->GetBodyB());
            // A frequency of 0 or less means no spring: the joint becomes a rod of its current
            // rest length.
            SetDistanceSpringing(d, entry->frequency > 0.0f);
            d->SetStiffness(stiffness);
            d->SetDamping(damping);
            break;
        }
        case PHYSICS_JOINT_WHEEL: {
            auto* w = static_cast<b2WheelJoint*>(j);
            b2LinearStiffness(stiffness, damping, entry->frequency, entry->dampingRatio, j->GetBodyA(), j->GetBodyB());
            w->SetStiffness(stiffness);
            w->SetDamping(damping);
            break;
        }
        case PHYSICS_JOINT_WELD: {
            auto* w = static_cast<b2WeldJoint*>(j);
            // The angular form works from the bodies' inertias. A frequency of 0 gives a stiffness
            // of 0, which the library solves as a weld with a rigid angle.
            b2AngularStiffness(stiffness, damping, entry->frequency, entry->dampingRatio, j->GetBodyA(), j->GetBodyB());
            w->SetStiffness(stiffness);
            w->SetDamping(damping);
            break;
        }
        default:
            break;
    }
}

// A rope is left out although the library makes it as a distance joint: ApplySpring would
// overwrite its maximum length.
bool HasSpring(int32_t kind) {
    return kind == PHYSICS_JOINT_DISTANCE || kind == PHYSICS_JOINT_WHEEL || kind == PHYSICS_JOINT_WELD;
}
bool HasMotor(int32_t kind) {
    return kind == PHYSICS_JOINT_REVOLUTE || kind == PHYSICS_JOINT_PRISMATIC || kind == PHYSICS_JOINT_WHEEL;
}

}  // namespace

// ------------------------------------------------------------------ registry

CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def, int32_t kind,
                                   PhysicsJointSpring spring) {
    // The braces fill the members in the order they are declared, so moving a field of
    // CPhysicsJoint means changing this line too.
    auto* entry = new CPhysicsJoint{
        world, world->world->CreateJoint(&def), g_registry.NextId(), kind, spring.frequency, spring.dampingRatio};
    // The way back from a library joint to its entry, which PhysicsJoint_FindByJoint reads when a
    // body's joint edges are walked.
    entry->joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(entry);
    Map().Insert(entry->id, entry);
    // Needs the finished joint, whose bodies supply the masses. With the default spring of 0, a
    // distance joint is made rigid here at the length its definition gave.
    if (HasSpring(kind)) ApplySpring(entry);
    return entry;
}

CPhysicsJoint* PhysicsJoint_Find(int32_t id) { return Map().Find(id); }

CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint) {
    if (joint == nullptr) return nullptr;
    auto* entry = reinterpret_cast<CPhysicsJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
    // Zero user data means the joint was not entered here. Otherwise the entry has to be the very
    // one the registry holds under its id.
    return entry != nullptr && PhysicsJoint_Find(entry->id) == entry ? entry : nullptr;
}

bool PhysicsJoint_Delete(int32_t id) {
    CPhysicsJoint* entry = PhysicsJoint_Find(id);
    if (entry == nullptr) return false;
    // The library builds gear joints over revolute and prismatic joints only, so other kinds need
    // no search. A gear is neither, so the recursion goes one level deep.
    if (entry->kind == PHYSICS_JOINT_REVOLUTE || entry->kind == PHYSICS_JOINT_PRISMATIC) {
        const b2Joint* over = entry->joint;
        for (int32_t gear : IdsWhere([over](const CPhysicsJoint* e) {
                 if (e->kind != PHYSICS_JOINT_GEAR) return false;
                 const auto* g = static_cast<const b2GearJoint*>(e->joint);
                 return const_cast<b2GearJoint*>(g)->GetJoint1() == over ||
                        const_cast<b2GearJoint*>(g)->GetJoint2() == over;
             }))
            PhysicsJoint_Delete(gear);
    }
    // The entry leaves the map first, so it can no longer be found while its joint is being
    // destroyed, and it is freed last because destroying the joint still reads its world and joint
    // pointers.
    Map().Remove(id);
    entry->world->world->DestroyJoint(entry->joint);
    delete entry;
    return true;
}

void PhysicsJoint_DeleteOnBody(b2Body* body) {
    // Deleting one joint may delete gear joints further down the body's edge
    // list, so the ids are taken first.
    std::vector<int32_t> ids;
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next) {
        // A joint that was not made through the registry has no entry and is left alone.
        if (const CPhysicsJoint* entry = PhysicsJoint_FindByJoint(edge->joint)) ids.push_back(entry->id);
    }
    // An id may already be gone by its turn: with revolute 1 and gear 3 over it both on the body,
    // deleting 1 deletes 3 too, and the later call for 3 just returns false.
    for (int32_t id : ids) PhysicsJoint_Delete(id);
}

void PhysicsJoint_DeleteOfWorld(const CPhysicsWorld* world) {
    // Has to run while the b2World still exists, since each deletion destroys the joint in it.
    for (int32_t id : IdsWhere([world](const CPhysicsJoint* e) { return e->world == world; })) PhysicsJoint_Delete(id);
}

int32_t PhysicsJoint_Count() { return g_registry.Count(); }

void PhysicsJoint_DeleteAll() { g_registry.Reset(); }

// ------------------------------------------------------------------- values

void CPhysicsJoint::EnableMotor(bool enable) {
    if (!HasMotor(kind)) return;
    WakeBoth(joint);
    switch (kind) {
        case PHYSICS_JOINT_REVOLUTE:
            static_cast<b2RevoluteJoint*>(joint)->EnableMotor(enable);
            break;
        case PHYSICS_JOINT_PRISMATIC:
            static_cast<b2PrismaticJoint*>(joint)->EnableMotor(enable);
            break;
        // Wheel joints: the HasMotor test above lets no other kind get this far.
        default:
            static_cast<b2WheelJoint*>(joint)->EnableMotor(enable);
            break;
    }
}

float CPhysicsJoint::GetValue(int32_t selector) const {
    const CPhysicsWorld* reading = ReadingWorld(this);
    // Metres per pixel, so dividing a library length by it gives pixels: 3 metres at 0.1 reads as
    // 30.
    const float scale = reading->pixelToMetres;
    const float invDt = 1.0f / static_cast<float>(reading->updateSpeed);
    // Motor torque and force are read with the joint's own world, while the reaction values use
    // the reading world; the two differ when the current room has another update speed.
    const float ownInvDt = 1.0f / static_cast<float>(world->updateSpeed);
    // The casts are unchecked and rely on kind matching the joint's real type. At most one of
    // these pointers is set, so the cases below can test a pointer in place of the kind. The
    // distance pointer serves two kinds, which is why its cases test the kind again.
    auto* revolute = kind == PHYSICS_JOINT_REVOLUTE ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
    auto* prismatic = kind == PHYSICS_JOINT_PRISMATIC ? static_cast<b2PrismaticJoint*>(joint) : nullptr;
    auto* distance =
        kind == PHYSICS_JOINT_DISTANCE || kind == PHYSICS_JOINT_ROPE ? static_cast<b2DistanceJoint*>(joint) : nullptr;
    auto* pulley = kind == PHYSICS_JOINT_PULLEY ? static_cast<b2PulleyJoint*>(joint) : nullptr;
    auto* wheel = kind == PHYSICS_JOINT_WHEEL ? static_cast<b2WheelJoint*>(joint) : nullptr;
    auto* weld = kind == PHYSICS_JOINT_WELD ? static_cast<b2WeldJoint*>(joint) : nullptr;
    auto* friction = kind == PHYSICS_JOINT_FRICTION ? static_cast<b2FrictionJoint*>(joint) : nullptr;
    switch (selector) {
        case PHYSICS_JOINT_ANCHOR_1_X:
            return joint->GetAnchorA().x / scale;
        case PHYSICS_JOINT_ANCHOR_1_Y:
            return joint->GetAnchorA().y / scale;
        case PHYSICS_JOINT_ANCHOR_2_X:
            return joint->GetAnchorB().x / scale;
        case PHYSICS_JOINT_ANCHOR_2_Y:
            return joint->GetAnchorB().y / scale;
        case PHYSICS_JOINT_REACTION_FORCE_X:
            return joint->GetReactionForce(invDt).x;
        case PHYSICS_JOINT_REACTION_FORCE_Y:
            return joint->GetReactionForce(invDt).y;
        case PHYSICS_JOINT_REACTION_TORQUE:
            return joint->GetReactionTorque(invDt);
        case PHYSICS_JOINT_MOTOR_SPEED:
            if (revolute) return revolute->GetMotorSpeed();
            if (prismatic) return prismatic->GetMotorSpeed();
            if (wheel) return wheel->GetMotorSpeed();
            return 0.0f;
        case PHYSICS_JOINT_ANGLE:
            // In radians, unlike the limits further down, which are converted to degrees. For a
            // weld this is the angle it was made to hold, not the bodies' present one.
            if (revolute) return revolute->GetJointAngle();
            if (weld) return weld->GetReferenceAngle();
            return 0.0f;
        case PHYSICS_JOINT_MOTOR_TORQUE:
            if (revolute) return revolute->GetMotorTorque(ownInvDt);
            if (wheel) return wheel->GetMotorTorque(ownInvDt);
            return 0.0f;
        case PHYSICS_JOINT_MAX_MOTOR_TORQUE:
            if (revolute) return revolute->GetMaxMotorTorque();
            if (wheel) return wheel->GetMaxMotorTorque();
            return 0.0f;
        case PHYSICS_JOINT_TRANSLATION:
            if (prismatic) return prismatic->GetJointTranslation() / scale;
            if (wheel) return wheel->GetJointTranslation() / scale;
            return 0.0f;
        case PHYSICS_JOINT_SPEED:
            // Not scaled to pixels: a prismatic joint gives metres per second along its axis, a
            // wheel joint radians per second.
            if (prismatic) return prismatic->GetJointSpeed();
            if (wheel) return wheel->GetJointAngularSpeed();
            return 0.0f;
        case PHYSICS_JOINT_MOTOR_FORCE:
            return prismatic ? prismatic->GetMotorForce(ownInvDt) : 0.0f;
        case PHYSICS_JOINT_MAX_MOTOR_FORCE:
            return prismatic ? prismatic->GetMaxMotorForce() : 0.0f;
        case PHYSICS_JOINT_LENGTH_1:
            // The rest length, not the present distance between the anchors; the pulley values, by
            // contrast, are measured from where the bodies are now.
            if (distance && kind == PHYSICS_JOINT_DISTANCE) return distance->GetLength() / scale;
            if (pulley) return pulley->GetCurrentLengthA() / scale;
            return 0.0f;
        case PHYSICS_JOINT_LENGTH_2:
            return pulley ? pulley->GetCurrentLengthB() / scale : 0.0f;
        case PHYSICS_JOINT_DAMPING_RATIO:
            // Read from the entry, since the library could only return the derived damping.
            return HasSpring(kind) ? dampingRatio : 0.0f;
        case PHYSICS_JOINT_FREQUENCY:
            return HasSpring(kind) ? frequency : 0.0f;
        case PHYSICS_JOINT_LOWER_LIMIT:
            return revolute ? revolute->GetLowerLimit() * kDegrees : 0.0f;
        case PHYSICS_JOINT_UPPER_LIMIT:
            return revolute ? revolute->GetUpperLimit() * kDegrees : 0.0f;
        case PHYSICS_JOINT_LIMIT_ENABLED:
            return revolute && revolute->IsLimitEnabled() ? 1.0f : 0.0f;
        case PHYSICS_JOINT_MAX_LENGTH:
            return distance && kind == PHYSICS_JOINT_ROPE ? distance->GetMaxLength() / scale : 0.0f;
        case PHYSICS_JOINT_MAX_TORQUE:
            return friction ? friction->GetMaxTorque() : 0.0f;
        case PHYSICS_JOINT_MAX_FORCE:
            return friction ? friction->GetMaxForce() : 0.0f;
        default:
            return 0.0f;
    }
}

void PhysicsJoint_SetValue(CPhysicsJoint* entry, int32_t selector, float value) {
    // Comes before the selector is looked at, so a non-finite value is refused even where this
    // kind would have ignored it.
    if (!PhysicsCheck_Finite(value, L"b2Joint: b2IsValid(value)")) return;
    b2Joint* j = entry->joint;
    const int32_t kind = entry->kind;
    switch (selector) {
        case PHYSICS_JOINT_MOTOR_SPEED:
            if (!HasMotor(kind)) return;
            WakeBoth(j);
            if (kind == PHYSICS_JOINT_REVOLUTE) static_cast<b2RevoluteJoint*>(j)->SetMotorSpeed(value);
            if (kind == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(j)->SetMotorSpeed(value);
            if (kind == PHYSICS_JOINT_WHEEL) static_cast<b2WheelJoint*>(j)->SetMotorSpeed(value);
            return;
        case PHYSICS_JOINT_MAX_MOTOR_TORQUE:
            if (kind == PHYSICS_JOINT_REVOLUTE) static_cast<b2RevoluteJoint*>(j)->SetMaxMotorTorque(value);
            if (kind == PHYSICS_JOINT_WHEEL) static_cast<b2WheelJoint*>(j)->SetMaxMotorTorque(value);
            return;
        case PHYSICS_JOINT_MAX_MOTOR_FORCE:
            if (kind == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(j)->SetMaxMotorForce(value);
            return;
        case PHYSICS_JOINT_LENGTH_1: {
            // Metres, as given. A rigid joint holds its minimum, so all three
            // lengths move together; a springing one rests at its length.
            if (kind != PHYSICS_JOINT_DISTANCE) return;
            auto* d = static_cast<b2DistanceJoint*>(j);
            // Set before the limits, because SetDistanceSpringing reads the length back from the
            // joint. That also picks up the library's own minimum when the given value is too
            // small.
            d->SetLength(value);
            SetDistanceSpringing(d, entry->frequency > 0.0f);
            return;
        }
        case PHYSICS_JOINT_DAMPING_RATIO:
            if (!HasSpring(kind)) return;
            // Stored first, since ApplySpring works from the entry and needs both spring values
            // whichever one changed.
            entry->dampingRatio = value;
            ApplySpring(entry);
            return;
        case PHYSICS_JOINT_FREQUENCY:
            if (!HasSpring(kind)) return;
            // For a distance joint this also switches modes: going from 0 to 2 turns a rod into a
            // spring, and going back to 0 fixes it at its rest length again.
            entry->frequency = value;
            ApplySpring(entry);
            return;
        case PHYSICS_JOINT_LOWER_LIMIT:
        case PHYSICS_JOINT_UPPER_LIMIT: {
            if (kind != PHYSICS_JOINT_REVOLUTE) return;
            auto* r = static_cast<b2RevoluteJoint*>(j);
            const float angle = value * kRadians;
            // One limit changes and the other is read back from the joint, so the pair must be in
            // order after each single call. To move -45..45 to 60..90, set the upper limit first:
            // a lower limit of 60 against an upper of 45 is refused.
            const float lower = selector == PHYSICS_JOINT_LOWER_LIMIT ? angle : r->GetLowerLimit();
            const float upper = selector == PHYSICS_JOINT_UPPER_LIMIT ? angle : r->GetUpperLimit();
            if (!Physics_Assert(lower <= upper, L"b2RevoluteJoint::SetLimits: lower <= upper")) return;
            r->SetLimits(lower, upper);
            return;
        }
        case PHYSICS_JOINT_LIMIT_ENABLED:
            // The value arrives as a float, so the switch is a threshold: 1 turns the limit on and
            // 0 turns it off.
            if (kind == PHYSICS_JOINT_REVOLUTE) static_cast<b2RevoluteJoint*>(j)->EnableLimit(value > 0.5f);
            return;
        // Kept to ropes; a distance joint's maximum is managed by SetDistanceSpringing.
        case PHYSICS_JOINT_MAX_LENGTH:
            // Metres, as given.
            if (kind == PHYSICS_JOINT_ROPE) static_cast<b2DistanceJoint*>(j)->SetMaxLength(value);
            return;
        case PHYSICS_JOINT_MAX_TORQUE:
            // The kind is tested first, so a negative value reaches the assertion only on a
            // friction joint; on other kinds it is ignored without a report.
            if (kind != PHYSICS_JOINT_FRICTION ||
                !Physics_Assert(value >= 0.0f, L"b2FrictionJoint::SetMaxTorque: b2IsValid(torque) && torque >= 0.0f"))
                return;
            static_cast<b2FrictionJoint*>(j)->SetMaxTorque(value);
            return;
        case PHYSICS_JOINT_MAX_FORCE:
            if (kind != PHYSICS_JOINT_FRICTION ||
                !Physics_Assert(value >= 0.0f, L"b2FrictionJoint::SetMaxForce: b2IsValid(force) && force >= 0.0f"))
                return;
            static_cast<b2FrictionJoint*>(j)->SetMaxForce(value);
            return;
        default:
            return;
    }
}
