/*
 * Steps a Box2D world in time with the room and ties its bodies to game instances. Binding a
 * fixture template gives the instance a physics object that holds the body, and assigns a
 * collision category whose bit and mask feed the contact filter. A frame's update moves path
 * followers, runs the sub-steps, copies body positions back to the instances and then plays the
 * queued contacts as collision events. Contact queries answer from the record being played, so
 * they yield something during those events alone. Positions cross between pixels and metres
 * through the world's scale, and angles change sign between image and body.
 */
#include "Files/Physics/PhysicsWorld_Class.h"

#include <cmath>
#include <cstdio>

#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/Physics_Library.h"
#include "Files/Physics/Physics_Main.h"

namespace {

constexpr float kPi = b2_pi;

// A fixture's user data points at the filter stored in its binding, so editing that one record
// changes what both fixtures of a two-sided chain answer. It is null for a fixture that was not
// entered through AddFixtureBinding.
const PhysicsFilter* FilterOf(const b2Fixture* fixture) {
    return reinterpret_cast<const PhysicsFilter*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

// (x, y) turned by angle radians.
void Rotate(float angle, float* x, float* y) {
    if (*x == 0.0f && *y == 0.0f) return;
    const float c = std::cos(angle), s = std::sin(angle);
    const float rx = *x * c - *y * s;
    const float ry = *x * s + *y * c;
    *x = rx;
    *y = ry;
}

// Calls partner(other) for each object the object has collision events
// with, or that has collision events with it, in pair-list order; returns
// their number.
template <typename Fn>
int32_t ForEachPartner(int32_t objectIndex, Fn partner) {
    // A pair that names the object on both sides is reported once, with the object as its own
    // partner. Partners are not deduplicated: pairs (3, 5) and (5, 3) would report 5 to object 3
    // twice.
    int32_t count = 0;
    const CollisionPair* pairs = ObjectLists_Pairs(&count);
    int32_t found = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t other = -1;
        if (pairs[i].first == objectIndex) {
            other = pairs[i].second;
        } else if (pairs[i].second == objectIndex) {
            other = pairs[i].first;
        } else {
            continue;
        }
        // -1 also marks a free category slot, so passing it on would let CategoryFor match unused
        // slots as if they were partners.
        if (other == -1) continue;
        partner(other);
        ++found;
    }
    return found;
}

int32_t PartnerCount(int32_t objectIndex) {
    return ForEachPartner(objectIndex, [](int32_t) {});
}

// The library fixtures of one binding on object's body (the template's, and
// for a two-sided chain the reversed chain's), entered under the next
// binding id.
int32_t AddBindingFixtures(CPhysicsObject* object, const b2FixtureDef& def, const b2ChainShape* reverse,
                           const PhysicsFilter& filter) {
    b2Fixture* first = object->body->CreateFixture(&def);
    b2Fixture* second = nullptr;
    if (reverse != nullptr) {
        // The copy keeps density, friction and the other values and swaps the shape, so both sides
        // of the chain behave alike.
        b2FixtureDef other = def;
        other.shape = reverse;
        second = object->body->CreateFixture(&other);
    }
    return object->AddFixtureBinding(first, second, filter);
}

int32_t ParentOf(int32_t objectIndex) {
    const CObject* o = Object_Get(objectIndex);
    return o != nullptr ? o->m_parentIndex : -1;
}

}  // namespace

// ------------------------------------------------------------ contact filter

bool CPhysicsContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    // A shared non-zero group decides alone: positive collides, negative does not. Otherwise both
    // directions must agree. With A as bit 1, mask 2 and B as bit 2, mask 1, 2 & 2 and 1 & 1 are
    // both non-zero and they collide; were B's mask 0, they would not. Fixtures without a filter
    // record fall back on Box2D's own rule.
    const PhysicsFilter* fa = FilterOf(a);
    const PhysicsFilter* fb = FilterOf(b);
    if (fa == nullptr || fb == nullptr) return b2ContactFilter::ShouldCollide(a, b);
    if (fa->group == fb->group && fa->group != 0) return fa->group > 0;
    return (fa->mask & fb->category) != 0 && (fa->category & fb->mask) != 0;
}

// --------------------------------------------------------------- the world

CPhysicsWorld::CPhysicsWorld(float pixelToMetres, int32_t updateSpeed)
    : world(new b2World(b2Vec2(0.0f, 10.0f))), updateSpeed(updateSpeed), pixelToMetres(pixelToMetres) {
    Init();
}

// Copies the gravity, update speed, iterations and scale. Bodies, joints, categories and the
// paused state are not carried over; Init starts those afresh.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : world(new b2World(other.world->GetGravity())),
      updateSpeed(other.updateSpeed),
      iterations(other.iterations),
      pixelToMetres(other.pixelToMetres) {
    Init();
}

// Shared by both constructors, and it needs the b2World to exist already. The listener is handed
// the contact queue that DispatchContacts later empties, and the debug drawer starts with no flags
// set, so it draws nothing until some are.
void CPhysicsWorld::Init() {
    paused = false;
    currentContact = nullptr;
    particleGroups.clear();
    contactListener = new CRunnerContactListener(&contacts);
    world->SetContactListener(contactListener);
    world->SetContactFilter(&contactFilter);
    for (PhysicsCollisionCategory& c : categories) c = PhysicsCollisionCategory{};
    debugRender = new CPhysicsDebugRender(this);
    debugRender->SetFlags(0);
    world->SetDebugDraw(debugRender);
    // Forces are cleared once a frame, after all its sub-steps.
    world->SetAutoClearForces(false);
}

CPhysicsWorld::~CPhysicsWorld() {
    // Detached before it is deleted, so the b2World does not keep a pointer to a dead listener
    // during the teardown below.
    world->SetContactListener(nullptr);
    delete contactListener;
    // Every instance whose body this world holds loses its physics object,
    // whichever room is current; the bodies go with the b2World.
    for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CInstance* instance = Physics_InstanceOf(b);
        // The instance may by now hold a different physics object, or one with another body, and
        // that one must survive this world.
        if (instance == nullptr || instance->physicsBody == nullptr || instance->physicsBody->body != b) continue;
        CPhysicsObject* object = instance->physicsBody;
        instance->physicsBody = nullptr;
        // With the body cleared, the object's destructor skips DestroyBody. Otherwise it would
        // free b while the loop still needs b->GetNext().
        object->body = nullptr;
        delete object;
    }
    // Joints are removed while the b2World that holds them still exists.
    DestroyAllJoints();
    delete world;
    delete debugRender;
}

void CPhysicsWorld::SetGravity(float x, float y) {
    const b2Vec2 gravity(x, y);
    if (!PhysicsCheck_Finite(gravity, L"b2World::SetGravity: gravity.IsValid()")) return;
    world->SetGravity(gravity);
    // Sleeping bodies are not integrated, so without waking them a body at rest would ignore the
    // new pull. Zero gravity gives nothing new to react to, so sleepers are left alone.
    if (x == 0.0f && y == 0.0f) return;
    for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
    }
}

void CPhysicsWorld::Update(int32_t roomSpeed, bool anyPathFollowing) {
    // Guards the division by roomSpeed below.
    if (roomSpeed <= 0) return;
    // Comes before the pause test, so path followers keep moving while the simulation stands
    // still. Forces applied during a pause also stay on their bodies, since ClearForces is not
    // reached.
    if (anyPathFollowing) PushPathPositions();
    if (paused) return;
    // Keeps the position from before the whole frame, not from before its last sub-step.
    for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CInstance* instance = Physics_InstanceOf(b);
        if (instance == nullptr || instance->physicsBody == nullptr) continue;
        instance->physicsBody->previousX = b->GetPosition().x;
        instance->physicsBody->previousY = b->GetPosition().y;
    }
    // A frame advances the world by 1 / roomSpeed seconds in sub-steps of
    // 1 / updateSpeed, the last one shorter.
    if (updateSpeed > 0) {
        const float dt = 1.0f / static_cast<float>(updateSpeed);
        // e is the number of sub-steps still owed. At updateSpeed 60 and roomSpeed 40 it starts at
        // 1.5: one step of 1/60 s, then one of 0.5/60 s, together 1/40 s. At 60 and 30 it starts
        // at 2 and gives two full steps. The same iteration count serves velocities and positions.
        float e = static_cast<float>(updateSpeed) / static_cast<float>(roomSpeed);
        while (e > 0.0f) {
            Physics_Step(world, e > 1.0f ? dt : e * dt, iterations, iterations);
            e -= 1.0f;
        }
    }
    world->ClearForces();
    // Instances are updated before the contacts are played, so collision events see the positions
    // the step produced.
    WriteBack();
    DispatchContacts();
}

void CPhysicsWorld::PushPathPositions() {
    InstanceRoomView* room = Instance_CurrentRoom();
    if (room == nullptr || room->active == nullptr) return;
    // Taken before the loop, so an instance stamped later than this pass still advances along its
    // path but gets no end-of-path event from it.
    const uint64_t stamp = Event_TakePassStamp();
    for (CInstance* i = room->active->first; i != nullptr; i = i->next) {
        if (i->pathIndex < 0) continue;
        if (i->StepPath() && i->passStamp <= stamp) PerformEventForInstance(i, i, EVENT_OTHER, OTHER_END_OF_PATH);
        // Read after the event, because the code run there may have given the instance another
        // physics object or taken it away. Dynamic bodies are left out, as the simulation moves
        // them.
        CPhysicsObject* object = i->physicsBody;
        if (object != nullptr && object->body != nullptr && object->body->GetType() != b2_dynamicBody)
            object->SetPosition(i->x * pixelToMetres, i->y * pixelToMetres);
    }
}

void CPhysicsWorld::WriteBack() {
    const float inverse = 1.0f / pixelToMetres;
    for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CInstance* instance = Physics_InstanceOf(b);
        if (instance == nullptr || instance->physicsBody == nullptr) continue;
        const float angle = b->GetAngle();
        // The stored offset is in pixels and in the body's unturned frame, so copies are rotated
        // and then added after the scaling. With a scale of 0.1, offset (10, 0) and angle 0, a
        // body at x = 4 m puts the instance at 4 * 10 + 10 = 50. This undoes the placement in
        // BindFixture.
        float ox = instance->physicsBody->offsetX, oy = instance->physicsBody->offsetY;
        Rotate(angle, &ox, &oy);
        instance->x = b->GetPosition().x * inverse + ox;
        instance->y = b->GetPosition().y * inverse + oy;
        // Radians become degrees with the sign turned: a body angle of pi / 2 gives an image angle
        // of -90.
        instance->SetImageAngle(-angle * 180.0f / kPi);
        instance->bboxDirty = true;
    }
}

// ---------------------------------------------------------------- contacts

void CPhysicsWorld::DispatchContacts() {
    // Popping until the queue is empty means a contact is played once. Events run outside the
    // Box2D step, so their code may create and destroy bodies, which a locked world refuses.
    while (PhysicsContactRecord* record = contacts.Pop()) {
        if (record->fixtureA == nullptr || record->fixtureB == nullptr) continue;
        const b2Body* bodyA = record->fixtureA->GetBody();
        const b2Body* bodyB = record->fixtureB->GetBody();
        if (bodyA == nullptr || bodyB == nullptr) continue;
        CInstance* a = Physics_InstanceOf(bodyA);
        CInstance* b = Physics_InstanceOf(bodyB);
        // Set just for the two events, which see the same record from either side. Clearing it
        // afterwards makes the contact queries return 0 or false outside a collision event.
        currentContact = record;
        if (a != nullptr && b != nullptr) {
            PerformEventForInstance(a, b, EVENT_COLLISION, b->objectIndex);
            PerformEventForInstance(b, a, EVENT_COLLISION, a->objectIndex);
        }
        currentContact = nullptr;
    }
}

namespace {

// Matches either side of the contact, so both instances may ask about it while a third one gets
// nothing.
bool PartOf(const PhysicsContactRecord* record, const CInstance* instance) {
    for (const b2Fixture* f : {record->fixtureA, record->fixtureB}) {
        if (f != nullptr && Physics_InstanceOf(f->GetBody()) == instance) return true;
    }
    return false;
}

}  // namespace

int32_t CPhysicsWorld::GetCurrentContactPointCount(const CInstance* instance) const {
    if (currentContact == nullptr || !PartOf(currentContact, instance)) return 0;
    int32_t points = 0;
    for (uint32_t m = 0; m < currentContact->manifoldCount; ++m) points += currentContact->manifolds[m].pointCount;
    return points;
}

// Turns a flat index over the contact's points into a manifold and a point within it. With
// manifolds of 2 and 1 points, index 2 passes the first (2 - 2 = 0) and lands on point 0 of the
// second; index 3 runs off the end and gives false, leaving the outputs untouched.
bool CPhysicsWorld::FindContactPoint(const CInstance* instance, int32_t index, uint32_t* manifold,
                                     int32_t* point) const {
    if (currentContact == nullptr || index < 0 || !PartOf(currentContact, instance)) return false;
    for (uint32_t m = 0; m < currentContact->manifoldCount; ++m) {
        const int32_t n = currentContact->manifolds[m].pointCount;
        if (index < n) {
            *manifold = m;
            *point = index;
            return true;
        }
        index -= n;
    }
    return false;
}

bool CPhysicsWorld::GetCurrentContactPoint(const CInstance* instance, int32_t index, float* x, float* y) const {
    uint32_t m = 0;
    int32_t p = 0;
    if (!FindContactPoint(instance, index, &m, &p)) return false;
    const float inverse = 1.0f / pixelToMetres;
    *x = currentContact->worldManifolds[m].points[p].x * inverse;
    *y = currentContact->worldManifolds[m].points[p].y * inverse;
    return true;
}

// A manifold has one normal, so indices that fall in the same manifold return the same vector. It
// is a direction and is not scaled to pixels, nor is it flipped to suit the instance that asks.
bool CPhysicsWorld::GetCurrentContactNormal(const CInstance* instance, int32_t index, float* x, float* y) const {
    uint32_t m = 0;
    int32_t p = 0;
    if (!FindContactPoint(instance, index, &m, &p)) return false;
    *x = currentContact->worldManifolds[m].normal.x;
    *y = currentContact->worldManifolds[m].normal.y;
    return true;
}

// -------------------------------------------------------------- categories

int32_t CPhysicsWorld::CategoryFor(int32_t objectIndex) {
    // Categories are scarce, so an object shares the one of its furthest ancestor reached while
    // the partner counts stay equal. With 3 partners for the object, 3 for its parent and 2 for
    // its grandparent, the parent owns the category. An object without partners takes no slot.
    const int32_t count = PartnerCount(objectIndex);
    if (count == 0) return -1;
    int32_t owner = objectIndex;
    for (int32_t parent = ParentOf(owner); parent >= 0 && Object_Exists(parent); parent = ParentOf(owner)) {
        if (PartnerCount(parent) != count) break;
        owner = parent;
    }
    const int32_t c = AssignCategory(owner);
    if (c < 0) return -1;
    // Bits are set on both sides because ShouldCollide demands both. A partner that has no slot
    // yet is passed over here; the pair is joined when that partner asks for its own category, as
    // pairs are searched in both directions. masksGrew records that filters already copied to
    // fixtures are out of date.
    ForEachPartner(objectIndex, [this, c](int32_t partner) {
        for (PhysicsCollisionCategory& other : categories) {
            if (other.objectIndex != partner) continue;
            const uint32_t mask = categories[c].mask | other.bit;
            const uint32_t otherMask = other.mask | categories[c].bit;
            if (mask != categories[c].mask || otherMask != other.mask) masksGrew = true;
            categories[c].mask = mask;
            other.mask = otherMask;
        }
    });
    return c;
}

int32_t CPhysicsWorld::AssignCategory(int32_t objectIndex) {
    // The full table is searched for the object before a free slot is taken, so it cannot end up
    // with two. The slot number picks the bit: slot 3 gets 1 << 3 = 8.
    for (int32_t i = 0; i < PHYSICS_CATEGORY_COUNT; ++i) {
        if (categories[i].objectIndex == objectIndex) return i;
    }
    for (int32_t i = 0; i < PHYSICS_CATEGORY_COUNT; ++i) {
        if (categories[i].objectIndex != -1) continue;
        categories[i] = PhysicsCollisionCategory{objectIndex, 1u << i, 0};
        return i;
    }
    char message[1024];
    std::snprintf(message, sizeof message,
                  "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
                  "overheads where possible.",
                  Object_GetName(objectIndex));
    Error_ReportNonFatal(message);
    return -1;
}

// Fixtures carry copies of the category masks, so a mask that grew must be written into the
// existing ones. Refilter then makes Box2D judge their pairs anew; without it, bodies already
// overlapping would keep the old verdict. The collision group is left as it was bound.
void CPhysicsWorld::RefreshFilters() {
    if (!masksGrew) return;
    masksGrew = false;
    for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        const CInstance* instance = Physics_InstanceOf(b);
        if (instance == nullptr || instance->physicsBody == nullptr) continue;
        const int32_t c = instance->physicsBody->category;
        if (c < 0) continue;
        for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            auto* filter = const_cast<PhysicsFilter*>(FilterOf(f));
            if (filter == nullptr) continue;
            filter->category = categories[c].bit;
            filter->mask = categories[c].mask;
            f->Refilter();
        }
    }
}

// ----------------------------------------------------------------- binding

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY) {
    // Returns the binding id, or -1 on refusal. The checks come before CreateBody, so a refused
    // fixture leaves no half-made body behind.
    if (!fixture->PrepareShape(instance)) return -1;
    b2FixtureDef& def = *fixture->def;
    if (def.shape == nullptr) {
        char message[1024];
        std::snprintf(message, sizeof message, "No fixture shape data present for %s\n",
                      Object_GetName(instance->objectIndex));
        Physics_ShowError(message, true);
        return -1;
    }
    const int32_t c = CategoryFor(instance->objectIndex);
    // Without a category both values are 0, so against other filtered fixtures this one collides
    // only through a shared positive group.
    const PhysicsFilter filter{c >= 0 ? categories[c].bit : 0u, c >= 0 ? categories[c].mask : 0u,
                               def.filter.groupIndex};
    const b2ChainShape* reverse = fixture->ReverseChain();
    // Describes the mass the body would have with this shape, so that a bad result is refused
    // before Box2D computes it.
    const PhysicsMassChange adding{.added = def.shape, .addedDensity = def.density};

    CPhysicsObject* object = instance->physicsBody;
    // A further fixture joins the existing body: the offset arguments are not used and the body
    // keeps its type, so a dense fixture does not make a static body dynamic. Box2D recomputes the
    // mass on adding a fixture only when its density is above 0, hence the condition on the check.
    if (object != nullptr && object->body != nullptr) {
        b2Body* body = object->body;
        PhysicsMassChange change = adding;
        change.fixedRotation = body->IsFixedRotation();
        if (def.density > 0.0f && !PhysicsCheck_MassReset(body, body->GetType(), change)) return -1;
        return AddBindingFixtures(object, def, reverse, filter);
    }

    b2BodyDef bd;
    // Density decides first: anything above 0 makes the body dynamic, even if the template is
    // marked kinematic.
    bd.type = def.density > 0.0f ? b2_dynamicBody : (fixture->kinematic ? b2_kinematicBody : b2_staticBody);
    const float angle = -(instance->imageAngle) * kPi / 180.0f;
    float rx = offsetX, ry = offsetY;
    Rotate(angle, &rx, &ry);
    // The offset is turned with the body and taken off before scaling. An instance at x = 50 with
    // offset 10, angle 0 and scale 0.1 gets its body at (50 - 10) * 0.1 = 4 m, which WriteBack
    // maps to 50 again.
    bd.position.Set((instance->x - rx) * pixelToMetres, (instance->y - ry) * pixelToMetres);
    bd.angle = angle;
    bd.linearDamping = fixture->linearDamping;
    bd.angularDamping = fixture->angularDamping;
    bd.allowSleep = true;
    bd.awake = fixture->awake;
    // This is the link by which the loops over the body list get from a body to its instance.
    bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    if (!PhysicsCheck_BodyDef(bd)) return -1;
    if (def.density > 0.0f && !PhysicsCheck_MassReset(nullptr, bd.type, adding)) return -1;

    object = new CPhysicsObject(this, world->CreateBody(&bd), c, offsetX, offsetY);
    instance->physicsBody = object;
    const int32_t id = AddBindingFixtures(object, def, reverse, filter);
    // CategoryFor may have widened the masks of other objects, whose fixtures must learn of the
    // newcomer before the next step.
    RefreshFilters();
    return id;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    b2Body* body = object->body;
    if (body == nullptr) return;
    // Queued contact records hold fixture pointers, so the queue is told before the fixtures go.
    // Joints are deleted next through their own records, since b2World::DestroyBody would free
    // attached joints itself and leave those records dangling. The physics object survives, with a
    // null body.
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) contacts.ForgetFixture(f);
    PhysicsJoint_DeleteOnBody(body);
    world->DestroyBody(body);
    object->body = nullptr;
}

// ------------------------------------------------------------------ joints

bool CPhysicsWorld::DeleteJoint(int32_t id) { return PhysicsJoint_Delete(id); }

void CPhysicsWorld::DestroyAllJoints() { PhysicsJoint_DeleteOfWorld(this); }

// ------------------------------------------------------------------- bodies

namespace {

constexpr int32_t kBindingBuckets = 16;

}  // namespace

// Takes over a body that already exists. The previous position starts at the current one, so no
// movement shows before the first step.
CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t category, float offsetX, float offsetY)
    : world(world),
      body(body),
      offsetX(offsetX),
      offsetY(offsetY),
      previousX(body->GetPosition().x),
      previousY(body->GetPosition().y),
      category(category),
      bindings(new CHashMap<PhysicsBinding>(kBindingBuckets)) {}

CPhysicsObject::~CPhysicsObject() {
    // The body goes before the bindings because its fixtures' user data points into them.
    // DestroyBody clears the body pointer, and a null one means the world has already dealt with
    // it.
    if (body != nullptr && world != nullptr) world->DestroyBody(this);
    bindings->Clear(DISPOSE_DELETE);
    delete bindings;
}

int32_t CPhysicsObject::AddFixtureBinding(b2Fixture* first, b2Fixture* second, const PhysicsFilter& filter) {
    // Ids count up and are not reused after a removal. The id is spent even when the fixture is
    // missing or sits on another body; it then has no binding behind it.
    const int32_t id = nextBindingId++;
    if (first == nullptr || first->GetBody() != body) return id;
    // The filter is copied into the heap record, whose address stays put until the binding is
    // deleted, so fixtures can point at it. Setting the pointer after CreateFixture is early
    // enough, as Box2D looks for new pairs during a step.
    auto* binding = new PhysicsBinding{{first, second}, filter};
    for (b2Fixture* f : binding->fixtures) {
        if (f != nullptr) f->GetUserData().pointer = reinterpret_cast<uintptr_t>(&binding->filter);
    }
    bindings->Insert(id, binding);
    return id;
}

// Takes metres and keeps the angle. The body is woken because SetTransform alone leaves a sleeper
// asleep at its new place.
void CPhysicsObject::SetPosition(float x, float y) {
    const b2Vec2 position(x, y);
    if (!PhysicsCheck_Finite(position, L"b2Body::SetTransform: position.IsValid()")) return;
    body->SetTransform(position, body->GetAngle());
    body->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees) {
    // Converts the unit alone; the sign is not turned here as it is for image angles.
    const float angle = degrees * kPi / 180.0f;
    if (!PhysicsCheck_Finite(angle, L"b2Body::SetTransform: b2IsValid(angle)")) return;
    body->SetTransform(body->GetPosition(), angle);
    body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    const b2Vec2 v(vx, vy);
    if (!PhysicsCheck_Finite(v, L"b2Body::SetLinearVelocity: v.IsValid()")) return;
    // This is the squared speed, enough to tell moving from still. Box2D ignores velocities on
    // static bodies, so a static one becomes kinematic when asked to move, while a zero velocity
    // leaves it static.
    const float speed = vx * vx + vy * vy;
    if (speed > 0.0f && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) {
        if (speed > 0.0f) body->SetAwake(true);
        body->SetLinearVelocity(v);
    }
    body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
    // Unlike SetLinearVelocity, a spin does not convert a static body; the value is dropped.
    if (body->GetType() != b2_staticBody) {
        const float w = degreesPerSecond * kPi / 180.0f;
        if (!PhysicsCheck_Finite(w, L"b2Body::SetAngularVelocity: b2IsValid(w)")) return;
        if (w * w > 0.0f) body->SetAwake(true);
        body->SetAngularVelocity(w);
    }
    body->SetAwake(true);
}

void CPhysicsObject::SetLinearDamping(float damping) {
    if (PhysicsCheck_Damping(damping, L"b2Body::SetLinearDamping: b2IsValid(linearDamping) && linearDamping >= 0.0f"))
        body->SetLinearDamping(damping);
}

void CPhysicsObject::SetAngularDamping(float damping) {
    if (PhysicsCheck_Damping(damping,
                             L"b2Body::SetAngularDamping: b2IsValid(angularDamping) && angularDamping >= 0.0f"))
        body->SetAngularDamping(damping);
}

void CPhysicsObject::SetFixedRotation(bool on) {
    if (on == body->IsFixedRotation()) return;
    // Box2D recomputes the mass from the fixtures when this flag changes, so the outcome is
    // checked first. Values given through SetMassData are lost by it.
    if (!PhysicsCheck_MassReset(body, body->GetType(), {.fixedRotation = on})) return;
    body->SetFixedRotation(on);
}

// The point is in world metres. The force lasts through the remaining sub-steps until Update
// clears it, whereas an impulse changes the velocity at once.
void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
    body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
    body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

// Both the force and its point are given in the body's frame, so the push turns with the body.
void CPhysicsObject::ApplyLocalForce(float lx, float ly, float fx, float fy) {
    body->ApplyForce(body->GetWorldVector(b2Vec2(fx, fy)), body->GetWorldPoint(b2Vec2(lx, ly)), true);
}

void CPhysicsObject::ApplyLocalImpulse(float lx, float ly, float ix, float iy) {
    body->ApplyLinearImpulse(body->GetWorldVector(b2Vec2(ix, iy)), body->GetWorldPoint(b2Vec2(lx, ly)), true);
}

void CPhysicsObject::ApplyTorque(float torque) { body->ApplyTorque(torque, true); }

void CPhysicsObject::ApplyAngularImpulse(float impulse) { body->ApplyAngularImpulse(impulse, true); }

// Box2D takes the inertia about the body's origin and subtracts mass times the squared centre
// distance: mass 2, centre (3, 0) and inertia 20 leave 20 - 2 * 9 = 2 about the centre. A later
// density or fixed-rotation change recomputes these values from the fixtures.
void CPhysicsObject::SetMassData(float mass, float centreX, float centreY, float inertia) {
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    if (PhysicsCheck_MassData(*body, data)) body->SetMassData(&data);
}

float CPhysicsObject::GetFriction(int32_t id) const {
    const PhysicsBinding* b = FindBinding(id);
    // The setters write to both fixtures of a binding, so the first can speak for the pair. An
    // unknown id reads as 0.
    return b != nullptr ? b->fixtures[0]->GetFriction() : 0.0f;
}

float CPhysicsObject::GetDensity(int32_t id) const {
    const PhysicsBinding* b = FindBinding(id);
    return b != nullptr ? b->fixtures[0]->GetDensity() : 0.0f;
}

float CPhysicsObject::GetRestitution(int32_t id) const {
    const PhysicsBinding* b = FindBinding(id);
    return b != nullptr ? b->fixtures[0]->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetFriction(int32_t id, float value) {
    if (PhysicsBinding* b = FindBinding(id)) {
        for (b2Fixture* f : b->fixtures) {
            if (f != nullptr) f->SetFriction(value);
        }
    }
}

void CPhysicsObject::SetRestitution(int32_t id, float value) {
    if (PhysicsBinding* b = FindBinding(id)) {
        for (b2Fixture* f : b->fixtures) {
            if (f != nullptr) f->SetRestitution(value);
        }
    }
}

void CPhysicsObject::SetDensity(int32_t id, float value) {
    PhysicsBinding* b = FindBinding(id);
    if (b == nullptr || !PhysicsCheck_Density(value)) return;
    // The reversed chain has no mass, so one prediction covers both fixtures.
    const PhysicsMassChange change{
        .changed = b->fixtures[0], .changedDensity = value, .fixedRotation = body->IsFixedRotation()};
    if (!PhysicsCheck_MassReset(body, body->GetType(), change)) return;
    for (b2Fixture* f : b->fixtures) {
        if (f != nullptr) f->SetDensity(value);
    }
    // b2Fixture::SetDensity stores the number without touching the body, so the mass has to be
    // recomputed here, once both fixtures are changed.
    body->ResetMassData();
}

bool CPhysicsObject::RemoveFixture(int32_t id) {
    PhysicsBinding* b = FindBinding(id);
    if (b == nullptr) return false;
    // Losing a shape changes the mass too, so a removal with a bad outcome is refused while
    // everything is still in place.
    if (!PhysicsCheck_MassReset(body, body->GetType(),
                                {.removed = b->fixtures[0], .fixedRotation = body->IsFixedRotation()}))
        return false;
    for (b2Fixture* f : b->fixtures) {
        if (f == nullptr) continue;
        // The queue must drop the fixture while the pointer is still valid. The binding is deleted
        // after the loop, since the fixtures point at its filter until they are destroyed. The
        // body stays, even with no fixtures left.
        world->contacts.ForgetFixture(f);
        body->DestroyFixture(f);
    }
    bindings->Delete(id, DISPOSE_DELETE);
    return true;
}
