/*
 * Connects the physics module to the rest of the engine. It fills the hook table through which
 * instances make fixture templates, bind them to a world and destroy their bodies, and it sends
 * error texts to a display function that can be replaced. A template is created first, gets its
 * shape, points and settings, and is then bound, which leaves the body on the instance. Shutdown
 * empties the fixture and joint registries and silences the assertion hook.
 */
#include "Files/Physics/Physics_Main.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceAssets.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/Physics_Library.h"

namespace {

void ReportError(const char* text, bool fatal) {
    if (fatal) {
        Error_ReportFatal(text);
    } else {
        Error_ReportNonFatal(text);
    }
}
PhysicsShowErrorFn g_showError = ReportError;

}  // namespace

void Physics_SetErrorShow(PhysicsShowErrorFn show) { g_showError = show != nullptr ? show : ReportError; }
void Physics_ShowError(const char* text, bool fatal) { g_showError(text, fatal); }

void Physics_SetWorldGravity(CPhysicsWorld* world, float x, float y) { world->SetGravity(x, y); }

void Physics_Shutdown() {
    PhysicsFixture_DeleteAll();
    PhysicsJoint_DeleteAll();
    Physics_SetAssertHook(nullptr);
}

// Pins the numbers of the shape kinds, so a reordered enum stops the build here.
static_assert(OBJECT_SHAPE_CIRCLE == 0 && OBJECT_SHAPE_BOX == 1 && OBJECT_SHAPE_POLYGON == 2);

void Physics_FillInstanceHooks(InstanceAssetHooks* hooks) {
    hooks->physicsScale = [](const CPhysicsWorld* world) { return world->pixelToMetres; };
    hooks->fixtureCreate = [] { return PhysicsFixture_Create(); };
    hooks->fixtureDelete = [](CPhysicsFixture* fixture) { PhysicsFixture_Delete(fixture->fixtureId); };
    hooks->fixtureCircle = [](CPhysicsFixture* fixture, float radius) { fixture->SetCircleShape(radius); };
    hooks->fixturePolygon = [](CPhysicsFixture* fixture) { fixture->SetPolygonShape(); };
    hooks->fixtureAddPoint = [](CPhysicsFixture* fixture, float x, float y) { fixture->AddPoint(x, y); };
    hooks->fixtureSettings = [](CPhysicsFixture* fixture, const ObjectPhysicsSettings& p) {
        fixture->linearDamping = p.linearDamping;
        fixture->angularDamping = p.angularDamping;
        fixture->def->isSensor = p.sensor;
        // Box2D keeps the group in 16 bits: fixtures sharing a positive group always collide,
        // those sharing a negative one never do, and 0 leaves the decision to the category and
        // mask bits.
        fixture->def->filter.groupIndex = static_cast<int16>(p.collisionGroup);
        fixture->def->density = p.density;
        fixture->def->restitution = p.restitution;
        fixture->def->friction = p.friction;
        fixture->awake = p.awake;
        fixture->kinematic = p.kinematic;
    };
    hooks->bindFixture = [](CPhysicsWorld* world, CPhysicsFixture* fixture, CInstance* instance, CPhysicsObject*,
                            float offsetX, float offsetY) {
        world->BindFixture(fixture, instance, offsetX, offsetY);
        // The body is read back from the instance, so it is whatever the instance holds after the
        // bind.
        return instance->physicsBody;
    };
    // Either way the body goes from the world that made it.
    hooks->destroyBody = [](CPhysicsObject* body) { delete body; };
    hooks->deleteBody = [](CPhysicsObject* body) { delete body; };
}
