#include "Files/Physics/Physics_Main.h"

#include <map>
#include <memory>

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
