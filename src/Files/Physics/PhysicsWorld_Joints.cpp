// The joint create operations of a world: each builds the library's joint
// definition in metres and radians from the script's pixels, checks what the
// library would assert on, and enters the joint in the registry.
#include <cfloat>
#include <initializer_list>

#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Library.h"

namespace {

// The first bad value ends the loop, so a refused create reports one condition and not one per
// value. Callers pass lengths already multiplied by pixelToMetres, which means the products that
// go into the definition are tested, including one that overflowed in the multiplication.
bool AllFinite(std::initializer_list<float> values) {
    for (float v : values) {
        if (!PhysicsCheck_Finite(v, L"b2JointDef: every value is finite")) return false;
    }
    return true;
}

// The two bodies of a joint: both present, both of world's b2World and not
// the same body; both are woken. False (reported) otherwise.
bool JointBodies(const CPhysicsWorld* world, const CPhysicsObject* a, const CPhysicsObject* b, b2Body** bodyA,
                 b2Body** bodyB) {
    *bodyA = a != nullptr ? a->body : nullptr;
    *bodyB = b != nullptr ? b->body : nullptr;
    // The null tests come first because && stops there; GetWorld is never reached through a null
    // body. Physics_Assert gives its condition back whatever the hook does, so the refusal holds
    // even when nothing is reported. Waking comes after both tests, so a refused pair is left as
    // it was.
    if (!Physics_Assert(*bodyA != nullptr && *bodyB != nullptr && (*bodyA)->GetWorld() == world->world &&
                            (*bodyB)->GetWorld() == world->world,
                        L"b2World::CreateJoint: both bodies belong to the world"))
        return false;
    if (!Physics_Assert(*bodyA != *bodyB, L"b2Joint: def->bodyA != def->bodyB")) return false;
    (*bodyA)->SetAwake(true);
    (*bodyB)->SetAwake(true);
    return true;
}

// The last step of every create, run only once all checks have passed, because the entry's id is
// read straight from the result. Only the wheel and weld joints pass a spring; the other kinds use
// the empty default.
int32_t Enter(CPhysicsWorld* world, b2JointDef& def, bool collide, int32_t kind, PhysicsJointSpring spring = {}) {
    def.collideConnected = collide;
    return PhysicsJoint_Create(world, def, kind, spring)->id;
}

}  // namespace

// The anchors are world points. Initialize converts them to each body's local frame and takes
// their present separation as the joint's length: with pixelToMetres at 0.1, anchors 50 pixels
// apart give 5 metres. Like the other creates, it answers -1 when a check refuses.
int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                                           bool collide) {
    b2Body *bodyA, *bodyB;
    const float s = pixelToMetres;
    // The values are tested before the bodies, and || stops at the first failure, so a bad number
    // wakes neither body. bodyA and bodyB hold nothing until JointBodies writes them, and the
    // failing path doesn't read them.
    if (!AllFinite({ax * s, ay * s, bx * s, by * s}) || !JointBodies(this, a, b, &bodyA, &bodyB)) return -1;
    b2DistanceJointDef def;
    def.Initialize(bodyA, bodyB, b2Vec2(ax * s, ay * s), b2Vec2(bx * s, by * s));
    return Enter(this, def, collide, PHYSICS_JOINT_DISTANCE);
}

int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                                       float maxLength, bool collide) {
    b2Body *bodyA, *bodyB;
    const float s = pixelToMetres;
    if (!AllFinite({ax * s, ay * s, bx * s, by * s, maxLength * s}) || !JointBodies(this, a, b, &bodyA, &bodyB))
        return -1;
    // A rope is a distance joint that only holds its bodies within the
    // maximum length: no spring, a minimum the library raises to its slop.
    b2DistanceJointDef def;
    // The fields are filled by hand because Initialize would take the length from the distance
    // between the anchors, while a rope's length comes from maxLength.
    def.bodyA = bodyA;
    def.bodyB = bodyB;
    // GetLocalPoint uses the body's transform at this moment, so the rope is tied to the spot on
    // the body that lies under the anchor when the joint is made.
    def.localAnchorA = bodyA->GetLocalPoint(b2Vec2(ax * s, ay * s));
    def.localAnchorB = bodyB->GetLocalPoint(b2Vec2(bx * s, by * s));
    def.minLength = 0.0f;
    def.maxLength = maxLength * s;
    def.length = def.maxLength;
    // With no stiffness and a minimum below the maximum, the library applies just the two limits
    // and the bodies move freely between them. Equal limits would make a rigid rod instead.
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    return Enter(this, def, collide, PHYSICS_JOINT_ROPE);
}

// Only the anchor is scaled. Angles, torque and speed enter the definition as given, so the caller
// must already have them in the library's units.
int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lowerAngle,
                                           float upperAngle, bool limit, float maxMotorTorque, float motorSpeed,
                                           bool motor, bool collide) {
    b2Body *bodyA, *bodyB;
    const float s = pixelToMetres;
    if (!AllFinite({x * s, y * s, lowerAngle, upperAngle, maxMotorTorque, motorSpeed}) ||
        !JointBodies(this, a, b, &bodyA, &bodyB))
        return -1;
    b2RevoluteJointDef def;
    // Initialize records the present angle between the bodies as the reference, and the limits
    // count from there. With A at 0 and B at 1 radian, limits of -0.5 and 0.5 let B turn between
    // 0.5 and 1.5.
    def.Initialize(bodyA, bodyB, b2Vec2(x * s, y * s));
    def.lowerAngle = lowerAngle;
    def.upperAngle = upperAngle;
    def.enableLimit = limit;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableMotor = motor;
    return Enter(this, def, collide, PHYSICS_JOINT_REVOLUTE);
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                            float axisY, float lower, float upper, bool limit, float maxMotorForce,
                                            float motorSpeed, bool motor, bool collide) {
    b2Body *bodyA, *bodyB;
    const float s = pixelToMetres;
    // The limits are compared as scaled, exactly as they are stored below, and even when limit is
    // false, since the library's condition doesn't depend on the limit being enabled. Equal limits
    // pass. The axis is a direction, so it isn't scaled.
    if (!AllFinite({x * s, y * s, axisX, axisY, lower * s, upper * s, maxMotorForce, motorSpeed}) ||
        !Physics_Assert(lower * s <= upper * s, L"b2PrismaticJoint: m_lowerTranslation <= m_upperTranslation") ||
        !JointBodies(this, a, b, &bodyA, &bodyB))
        return -1;
    b2PrismaticJointDef def;
    // The axis is given in world space and stored in body A's frame, so the sliding direction
    // turns with A afterwards.
    def.Initialize(bodyA, bodyB, b2Vec2(x * s, y * s), b2Vec2(axisX, axisY));
    def.lowerTranslation = lower * s;
    def.upperTranslation = upper * s;
    def.enableLimit = limit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = motor;
    return Enter(this, def, collide, PHYSICS_JOINT_PRISMATIC);
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundAx, float groundAy,
                                         float groundBx, float groundBy, float localAx, float localAy, float localBx,
                                         float localBy, float ratio, bool collide) {
    b2Body *bodyA, *bodyB;
    const float s = pixelToMetres;
    // The ground anchors are scaled from pixels, but the local anchors are taken as metres in each
    // body's own frame. The ratio is tested here because Initialize asserts on it.
    if (!AllFinite(
            {groundAx * s, groundAy * s, groundBx * s, groundBy * s, localAx, localAy, localBx, localBy, ratio}) ||
        !Physics_Assert(ratio > b2_epsilon, L"b2PulleyJointDef::Initialize: ratio > b2_epsilon") ||
        !JointBodies(this, a, b, &bodyA, &bodyB))
        return -1;
    b2PulleyJointDef def;
    // Initialize wants world anchors, hence GetWorldPoint on the local ones. It takes the present
    // rope lengths as the starting ones, and the joint then holds lengthA + ratio * lengthB
    // constant: at ratio 2, shortening B's side by 1 metre lets A's side grow by 2.
    def.Initialize(bodyA, bodyB, b2Vec2(groundAx * s, groundAy * s), b2Vec2(groundBx * s, groundBy * s),
                   bodyA->GetWorldPoint(b2Vec2(localAx, localAy)), bodyB->GetWorldPoint(b2Vec2(localBx, localBy)),
                   ratio);
    return Enter(this, def, collide, PHYSICS_JOINT_PULLEY);
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                        float axisY, bool motor, float maxMotorTorque, float motorSpeed,
                                        float frequency, float dampingRatio, bool collide) {
    b2Body *bodyA, *bodyB;
    const float s = pixelToMetres;
    if (!AllFinite({x * s, y * s, axisX, axisY, maxMotorTorque, motorSpeed, frequency, dampingRatio}) ||
        !JointBodies(this, a, b, &bodyA, &bodyB))
        return -1;
    b2WheelJointDef def;
    def.Initialize(bodyA, bodyB, b2Vec2(x * s, y * s), b2Vec2(axisX, axisY));
    def.enableMotor = motor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    // Stiffness and damping come from the spring when the entry is made.
    return Enter(this, def, collide, PHYSICS_JOINT_WHEEL, {frequency, dampingRatio});
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceDegrees,
                                       float frequency, float dampingRatio, bool collide) {
    b2Body *bodyA, *bodyB;
    const float s = pixelToMetres;
    // Degrees become radians with the sign turned: 90 gives about -1.5708. The converted value is
    // the one tested for being finite.
    const float reference = -referenceDegrees * b2_pi / 180.0f;
    if (!AllFinite({x * s, y * s, reference, frequency, dampingRatio}) || !JointBodies(this, a, b, &bodyA, &bodyB))
        return -1;
    b2WeldJointDef def;
    def.Initialize(bodyA, bodyB, b2Vec2(x * s, y * s));
    // This must follow Initialize, which sets the reference angle from the bodies' present angles
    // and would overwrite it.
    def.referenceAngle = reference;
    return Enter(this, def, collide, PHYSICS_JOINT_WELD, {frequency, dampingRatio});
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                           float maxTorque, bool collide) {
    b2Body *bodyA, *bodyB;
    const float s = pixelToMetres;
    if (!AllFinite({x * s, y * s, maxForce, maxTorque}) || !JointBodies(this, a, b, &bodyA, &bodyB)) return -1;
    b2FrictionJointDef def;
    def.Initialize(bodyA, bodyB, b2Vec2(x * s, y * s));
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    return Enter(this, def, collide, PHYSICS_JOINT_FRICTION);
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* first,
                                       CPhysicsJoint* second, float ratio) {
    // A joint can be geared if it is present, belongs to this world and is revolute or prismatic.
    // A failure here returns -1 without a report, unlike the checks that go through
    // Physics_Assert. It must run first, since the next check reads first->joint and
    // second->joint.
    auto gearable = [this](const CPhysicsJoint* j) {
        return j != nullptr && j->world == this &&
               (j->kind == PHYSICS_JOINT_REVOLUTE || j->kind == PHYSICS_JOINT_PRISMATIC);
    };
    if (!gearable(first) || !gearable(second)) return -1;
    // The gear joint solves over the second body of each of its joints.
    if (!Physics_Assert(first->joint->GetBodyB()->GetType() == b2_dynamicBody &&
                            second->joint->GetBodyB()->GetType() == b2_dynamicBody,
                        L"b2GearJoint: the second body of each joint is dynamic") ||
        !AllFinite({ratio}))
        return -1;
    b2Body *bodyA, *bodyB;
    if (!JointBodies(this, a, b, &bodyA, &bodyB)) return -1;
    b2GearJointDef def;
    def.bodyA = bodyA;
    def.bodyB = bodyB;
    // The gear keeps plain pointers to both joints and reads them while solving, so it has to be
    // destroyed before either of them.
    def.joint1 = first->joint;
    def.joint2 = second->joint;
    def.ratio = ratio;
    return Enter(this, def, false, PHYSICS_JOINT_GEAR);
}
