#include "Files/Physics/Physics_Main.h"

#include <map>
#include <memory>

#include "Files/Code/Code_InstanceAssets.h"

namespace {
struct FixtureTable {
    std::map<int32_t, std::unique_ptr<CPhysicsFixture>> fixtures;
    int32_t nextId = 0;
};
FixtureTable& Fixtures() {
    static FixtureTable table;
    return table;
}
}  // namespace

CPhysicsObject::~CPhysicsObject() {
    if (world != nullptr) --world->bodyCount;
}

CPhysicsObject* CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, CPhysicsObject* body,
                                           float offsetX, float offsetY) {
    if (body == nullptr) {
        body = new CPhysicsObject(this, instance);
        ++bodyCount;
    }
    body->offsetX = offsetX;
    body->offsetY = offsetY;
    body->fixtures.push_back(*fixture);
    return body;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* body) { delete body; }

CPhysicsFixture* PhysicsFixture_Create() {
    FixtureTable& t = Fixtures();
    auto fixture = std::make_unique<CPhysicsFixture>();
    fixture->id = t.nextId++;
    CPhysicsFixture* p = fixture.get();
    t.fixtures[p->id] = std::move(fixture);
    return p;
}

bool PhysicsFixture_Delete(int32_t id) { return Fixtures().fixtures.erase(id) > 0; }

static_assert(OBJECT_SHAPE_CIRCLE == PHYSICS_SHAPE_CIRCLE && OBJECT_SHAPE_BOX == PHYSICS_SHAPE_BOX &&
              OBJECT_SHAPE_POLYGON == PHYSICS_SHAPE_POLYGON);

void Physics_FillInstanceHooks(InstanceAssetHooks* hooks) {
    hooks->physicsScale = [](const CPhysicsWorld* world) { return world->pixelToMetres; };
    hooks->fixtureCreate = [] { return PhysicsFixture_Create(); };
    hooks->fixtureDelete = [](CPhysicsFixture* fixture) { PhysicsFixture_Delete(fixture->id); };
    hooks->fixtureCircle = [](CPhysicsFixture* fixture, float radius) { fixture->SetCircleShape(radius); };
    hooks->fixturePolygon = [](CPhysicsFixture* fixture) { fixture->SetPolygonShape(); };
    hooks->fixtureAddPoint = [](CPhysicsFixture* fixture, float x, float y) { fixture->AddPoint(x, y); };
    hooks->fixtureSettings = [](CPhysicsFixture* fixture, const ObjectPhysicsSettings& p) {
        fixture->density = p.density;
        fixture->restitution = p.restitution;
        fixture->collisionGroup = p.collisionGroup;
        fixture->linearDamping = p.linearDamping;
        fixture->angularDamping = p.angularDamping;
        fixture->friction = p.friction;
        fixture->sensor = p.sensor;
        fixture->awake = p.awake;
        fixture->kinematic = p.kinematic;
    };
    hooks->bindFixture = [](CPhysicsWorld* world, CPhysicsFixture* fixture, CInstance* instance, CPhysicsObject* body,
                            float offsetX, float offsetY) {
        return world->BindFixture(fixture, instance, body, offsetX, offsetY);
    };
    hooks->destroyBody = [](CPhysicsObject* body) {
        if (body->world != nullptr) {
            body->world->DestroyBody(body);
        } else {
            delete body;
        }
    };
    hooks->deleteBody = [](CPhysicsObject* body) { delete body; };
}
