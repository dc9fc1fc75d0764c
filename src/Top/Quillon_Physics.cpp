/*
 * Connects the physics module to the parts of the engine that use it: one start-up call hands over
 * the gravity setter, the body access behind instance variables, the error display and the drawing
 * calls. Reads copy a whole body into one PhysicsBodyState, while writes go one property at a time
 * through hooks that take the CPhysicsObject. Both test the object's body pointer on each call, so
 * an object without a body is tolerated.
 */
#include "Top/Quillon_Physics.h"

#include "Files/Base/RunSettings.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Physics/Physics_Library.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/Variable_Instance.h"
#include "Top/Quillon.h"

namespace {

// False means there is no body, and out is then left untouched, so a caller must test the result
// before using any field.
bool ReadBody(const CPhysicsObject* object, PhysicsBodyState* out) {
    const b2Body* b = object->body;
    if (b == nullptr) return false;
    out->angle = b->GetAngle();
    out->x = b->GetPosition().x;
    out->y = b->GetPosition().y;
    out->vx = b->GetLinearVelocity().x;
    out->vy = b->GetLinearVelocity().y;
    out->angularVelocity = b->GetAngularVelocity();
    out->angularDamping = b->GetAngularDamping();
    out->linearDamping = b->GetLinearDamping();
    out->bullet = b->IsBullet();
    out->fixedRotation = b->IsFixedRotation();
    out->active = b->IsEnabled();
    out->awake = b->IsAwake();
    // A body that is neither dynamic nor kinematic is reported as static.
    out->type = b->GetType() == b2_dynamicBody     ? PHYSICS_BODY_DYNAMIC
                : b->GetType() == b2_kinematicBody ? PHYSICS_BODY_KINEMATIC
                                                   : PHYSICS_BODY_STATIC;
    // Mass and local centre also feed the inertia below, which is moved to the centre of mass by
    // taking off mass times the squared centre distance: mass 2 with centre (3, 4) subtracts 2 *
    // 25 = 50.
    out->mass = b->GetMass();
    out->localCentreX = b->GetLocalCenter().x;
    out->localCentreY = b->GetLocalCenter().y;
    // The library answers the inertia about the body origin.
    out->inertia = b->GetInertia() - b->GetMass() * b2Dot(b->GetLocalCenter(), b->GetLocalCenter());
    out->worldCentreX = b->GetWorldCenter().x;
    out->worldCentreY = b->GetWorldCenter().y;
    // The previous position is kept by the object, not by the library's body.
    out->previousX = object->previousX;
    out->previousY = object->previousY;
    return true;
}

// Every write needs the body still in its world.
template <auto Method, typename... A>
void Write(CPhysicsObject* object, A... values) {
    // Method is a template argument, so each instantiation below is a function of its own taking
    // just the object and the values; with no body the write is silently dropped.
    if (object->body != nullptr) (object->*Method)(values...);
}

}  // namespace

PhysicsVariableHooks Quillon_PhysicsVariableHooks() {
    PhysicsVariableHooks h{};
    h.read = ReadBody;
    h.setRotation = Write<&CPhysicsObject::SetRotation, float>;
    h.setPosition = Write<&CPhysicsObject::SetPosition, float, float>;
    h.setLinearVelocity = Write<&CPhysicsObject::SetLinearVelocity, float, float>;
    h.setAngularVelocity = Write<&CPhysicsObject::SetAngularVelocity, float>;
    h.setAngularDamping = Write<&CPhysicsObject::SetAngularDamping, float>;
    h.setLinearDamping = Write<&CPhysicsObject::SetLinearDamping, float>;
    h.setFixedRotation = Write<&CPhysicsObject::SetFixedRotation, bool>;
    // SetBullet and SetEnabled are called on the body itself rather than through CPhysicsObject,
    // so these two hooks repeat Write's null test.
    h.setBullet = [](CPhysicsObject* object, bool on) {
        if (object->body != nullptr) object->body->SetBullet(on);
    };
    h.setActive = [](CPhysicsObject* object, bool on) {
        if (object->body != nullptr) object->body->SetEnabled(on);
    };
    h.contactPointCount = [](CPhysicsWorld* world, CInstance* instance) {
        return world->GetCurrentContactPointCount(instance);
    };
    h.contactPoint = [](CPhysicsWorld* world, CInstance* instance, int32_t index, float* x, float* y) {
        return world->GetCurrentContactPoint(instance, index, x, y);
    };
    h.contactNormal = [](CPhysicsWorld* world, CInstance* instance, int32_t index, float* x, float* y) {
        return world->GetCurrentContactNormal(instance, index, x, y);
    };
    return h;
}

void Quillon_InstallPhysics() {
    // -debug, and "Debug" in the options file, switch the assertion report on.
    Runner_SetPhysicsAssertHandlerInstaller(Physics_InstallAssertHandler);
    g_RoomHooks.setWorldGravity = Physics_SetWorldGravity;
    Variable_Instance_SetPhysicsHooks(Quillon_PhysicsVariableHooks());
    Physics_SetErrorShow(Error_Show);
    Physics_SetDrawHooks(Quillon_PhysicsDrawHooks());
}

PhysicsDrawHooks Quillon_PhysicsDrawHooks() {
    PhysicsDrawHooks draw;
    draw.setColour = GR_Draw_SetColour;
    draw.line = GR_Draw_Line;
    draw.triangle = GR_Draw_Triangle;
    draw.ellipse = GR_Draw_Ellipse;
    return draw;
}
