#include "Files/Code/Code_Instance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"

uint64_t g_InstancePassCounter = 0;
int32_t g_InstanceVariableCount = 0;

namespace {

InstanceObjectModel* g_objectModel = nullptr;
InstanceRoomView* g_currentRoom = nullptr;

CObject* FindObject(int32_t index) { return g_objectModel != nullptr ? g_objectModel->Find(index) : nullptr; }

// The pending lists: slot is the member of CInstance remembering where the
// instance sits in list.
using PendingSlot = int32_t CInstance::*;

bool IsPending(const CList<CInstance>& list, const CInstance* instance, PendingSlot slot) {
    const int32_t at = instance->*slot;
    return at >= 0 && at < list.count && list.items[at] == instance;
}

void AddPending(CList<CInstance>& list, CInstance* instance, PendingSlot slot) {
    if (IsPending(list, instance, slot)) return;
    // Not listed, so the append keeps the list free of repeats without the
    // scan CList::Add makes; the growth is CList's own (doubling).
    if (list.count == list.capacity) {
        list.capacity *= 2;
        list.items = static_cast<CInstance**>(MEM_REALLOC(list.items, int64_t{list.capacity} * sizeof(CInstance*)));
    }
    list.items[list.count] = instance;
    instance->*slot = list.count++;
}

// Keeps the order of the others: ties in the depth list are broken by it.
void RemovePending(CList<CInstance>& list, CInstance* instance, PendingSlot slot) {
    if (!IsPending(list, instance, slot)) return;
    for (int32_t i = instance->*slot + 1; i < list.count; ++i) {
        list.items[i - 1] = list.items[i];
        list.items[i - 1]->*slot = i - 1;
    }
    --list.count;
    instance->*slot = -1;
}

// The bridge's view of the real instances.
class InstanceBridgeWorld final : public ZZInstanceWorld {
  public:
    CInstance* RoomFirst() override {
        return g_currentRoom != nullptr && g_currentRoom->active != nullptr ? g_currentRoom->active->first : nullptr;
    }
    CInstance* RoomNext(CInstance* instance) override { return instance->next; }
    bool IsEligible(CInstance* instance) override { return !instance->MarkedOrDeactivated(); }
    CInstance* FindInstance(int32_t id) override { return Instance_Find(id); }
    CObject* FindObject(int32_t index) override { return ::FindObject(index); }
    void VisitFamily(CObject* object, ZZInstanceSink& sink) override {
        if (g_objectModel == nullptr) return;
        void* cursor = nullptr;
        for (CInstance* p = g_objectModel->FamilyFirst(object, &cursor); p; p = g_objectModel->FamilyNext(&cursor)) {
            sink.Collect(p);
        }
    }
    void VisitPendingChanges(int32_t objectIndex, ZZInstanceSink& sink) override {
        CList<CInstance>& list = Instance_PendingObjectChanges();
        for (int32_t i = 0; i < list.count; ++i) {
            if (list.items[i]->objectIndex == objectIndex) sink.Collect(list.items[i]);
        }
    }
    void VisitPendingActivations(int32_t objectIndex, ZZInstanceSink& sink) override {
        if (g_currentRoom == nullptr || g_currentRoom->pendingActivations == nullptr) return;
        CList<CInstance>& list = *g_currentRoom->pendingActivations;
        for (int32_t i = 0; i < list.count; ++i) {
            if (list.items[i]->objectIndex == objectIndex) sink.Collect(list.items[i]);
        }
    }
};

}  // namespace

void Instance_SetObjectModel(InstanceObjectModel* model) { g_objectModel = model; }
InstanceObjectModel* Instance_ObjectModel() { return g_objectModel; }
void Instance_SetCurrentRoom(InstanceRoomView* room) { g_currentRoom = room; }
InstanceRoomView* Instance_CurrentRoom() { return g_currentRoom; }

CList<CInstance>& Instance_PendingObjectChanges() {
    static CList<CInstance> list;
    return list;
}

CList<CInstance>& Instance_PendingDepthChanges() {
    static CList<CInstance> list;
    return list;
}

void Instance_AddPendingObjectChange(CInstance* instance) {
    AddPending(Instance_PendingObjectChanges(), instance, &CInstance::pendingChangeSlot);
}

void Instance_AddPendingDepthChange(CInstance* instance) {
    AddPending(Instance_PendingDepthChanges(), instance, &CInstance::pendingDepthSlot);
}

void Instance_AddPendingActivation(CInstance* instance) {
    if (g_currentRoom == nullptr || g_currentRoom->pendingActivations == nullptr) return;
    AddPending(*g_currentRoom->pendingActivations, instance, &CInstance::pendingActivationSlot);
}

void Instance_InstallBridgeWorld() {
    static InstanceBridgeWorld world;
    ZZSetInstanceWorld(&world);
}

// ------------------------------------------------------------ InstanceList

uint64_t InstanceList::changes = 0;

namespace {

// Links instance before at, or at the tail when at is null; the instance is
// in no list.
void LinkBefore(InstanceList& list, CInstance* at, CInstance* instance) {
    instance->next = at;
    if (at == nullptr) {
        instance->previous = list.last;
        if (list.last != nullptr) {
            list.last->next = instance;
        } else {
            list.first = instance;
        }
        list.last = instance;
    } else {
        instance->previous = at->previous;
        if (at->previous != nullptr) {
            at->previous->next = instance;
        } else {
            list.first = instance;
        }
        at->previous = instance;
    }
    instance->roomList = &list;
    ++list.count;
    ++InstanceList::changes;
}

// After a placement by depth: instance is now the last element of its depth.
void NotePlaced(InstanceList& list, CInstance* instance) {
    if (!list.placedByDepth) return;
    const float d = instance->sortDepth;
    if (d != d) {
        // A NaN has no place among the depths: walks from now on.
        list.placedByDepth = false;
        list.depthLast.clear();
        return;
    }
    list.depthLast[d] = instance;
}

// Takes instance out of whatever list holds it.
void Unlist(CInstance* instance) {
    if (instance->roomList != nullptr) instance->roomList->Remove(instance);
}

// Whether list may link instance: it is in no list, or in list itself (then
// it is taken out to be placed again).
bool Unlinked(InstanceList& list, CInstance* instance) {
    if (instance->roomList == &list) list.Remove(instance);
    return instance->roomList == nullptr;
}

// The position of the last At read.
struct ListCursor {
    const InstanceList* list = nullptr;
    uint64_t changes = 0;
    int32_t index = 0;
    CInstance* at = nullptr;
};
ListCursor g_cursor;

}  // namespace

// Insertion keeps the elements of a non-NaN sortDepth in ascending order: an
// element goes right before the first deeper one, and a NaN depth is never
// deeper than anything (such an element goes last and later walks pass over
// it). Hence a non-NaN tail that is not deeper than d means nothing is.
void InstanceList::InsertByDepth(CInstance* instance) {
    if (!Unlinked(*this, instance)) return;
    const float d = instance->depth;
    instance->sortDepth = d;
    CInstance* at = nullptr;
    if (last == nullptr || last->sortDepth <= d || d != d) {
        at = nullptr;
    } else if (placedByDepth) {
        // The first deeper element follows the last element of the greatest
        // depth not above d.
        auto deeper = depthLast.upper_bound(d);
        at = deeper == depthLast.begin() ? first : std::prev(deeper)->second->next;
    } else {
        at = first;
        while (at != nullptr && !(at->sortDepth > d)) at = at->next;
    }
    LinkBefore(*this, at, instance);
    NotePlaced(*this, instance);
}

void InstanceList::InsertAllByDepth(CInstance* const* items, int32_t n) {
    if (n <= 0) return;
    std::vector<CInstance*> sorted;
    sorted.reserve(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
        if (Unlinked(*this, items[k])) sorted.push_back(items[k]);
    }
    for (CInstance* p : sorted) {
        if (p->depth != p->depth) {
            // A NaN depth has no place in a sort; one at a time is the rule.
            for (CInstance* q : sorted) InsertByDepth(q);
            return;
        }
    }
    // Placed one at a time, an instance goes before the first element deeper
    // than it. Taken in stable depth order, that element never moves back:
    // the elements before it are no deeper than the last depth placed, so
    // also no deeper than the next. Instances placed in the same gap meet in
    // stable depth order, which is where one-at-a-time placement leaves them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CInstance* a, const CInstance* b) { return a->depth < b->depth; });
    CInstance* at = first;
    for (CInstance* p : sorted) {
        const float d = p->depth;
        p->sortDepth = d;
        while (at != nullptr && !(at->sortDepth > d)) at = at->next;
        LinkBefore(*this, at, p);
        NotePlaced(*this, p);
    }
}

void InstanceList::AppendTail(CInstance* instance) {
    if (!Unlinked(*this, instance)) return;
    LinkBefore(*this, nullptr, instance);
    placedByDepth = false;
    depthLast.clear();
}

void InstanceList::Remove(CInstance* instance) {
    if (instance->roomList != this) return;  // not linked in this list
    if (placedByDepth) {
        auto it = depthLast.find(instance->sortDepth);
        if (it != depthLast.end() && it->second == instance) {
            CInstance* before = instance->previous;
            if (before != nullptr && before->sortDepth == instance->sortDepth) {
                it->second = before;
            } else {
                depthLast.erase(it);
            }
        }
    }
    if (instance->previous != nullptr) {
        instance->previous->next = instance->next;
    } else {
        first = instance->next;
    }
    if (instance->next != nullptr) {
        instance->next->previous = instance->previous;
    } else {
        last = instance->previous;
    }
    instance->next = nullptr;
    instance->previous = nullptr;
    instance->roomList = nullptr;
    --count;
    ++changes;
    if (count == 0) {
        placedByDepth = true;
        depthLast.clear();
    }
}

CInstance* InstanceList::At(int32_t n) const {
    if (n < 0 || n >= count) return nullptr;
    ListCursor& c = g_cursor;
    if (c.list != this || c.changes != changes || c.at == nullptr) {
        c.list = this;
        c.changes = changes;
        c.index = 0;
        c.at = first;
    }
    // From the nearest of the head, the cursor and the tail.
    const int32_t fromCursor = n > c.index ? n - c.index : c.index - n;
    if (n < fromCursor) {
        c.index = 0;
        c.at = first;
    } else if (count - 1 - n < fromCursor) {
        c.index = count - 1;
        c.at = last;
    }
    while (c.index < n) {
        c.at = c.at->next;
        ++c.index;
    }
    while (c.index > n) {
        c.at = c.at->previous;
        --c.index;
    }
    return c.at;
}

// --------------------------------------------------------------- CInstance

CInstance::CInstance(float px, float py, int32_t newId, int32_t newObjectIndex, bool addToObjectList)
    : ZZObjectBase(g_InstanceVariableCount, KIND_UNSET),
      passStamp(g_InstancePassCounter),
      objectIndex(newObjectIndex),
      x(px),
      y(py),
      xprevious(px),
      yprevious(py),
      id(newId),
      xstart(px),
      ystart(py) {
    for (int32_t& a : alarm) a = -1;
    SetObjectIndex(newObjectIndex, addToObjectList);
    ObjectTable_Register(this);
    subKind = OBJECT_SUBKIND_INSTANCE;
    const ScriptObjectLayerHooks& layer = ScriptObjectLayer_Hooks();
    if (ScriptObjectLayerOn && layer.createBuiltinAccessor != nullptr) {
        const BuiltinVariableNames& builtins = Code_Variable_BuiltinNames();
        for (int32_t i = 0, n = builtins.count(); i < n; ++i) {
            const char* name = builtins.name(i);
            if (layer.isGlobalBuiltinVariable != nullptr && layer.isGlobalBuiltinVariable(name)) continue;
            AddObject(name, layer.createBuiltinAccessor(i), PROP_ENUMERABLE);
        }
    }
}

CInstance::~CInstance() {
    LeaveObjectLists();
    MEM_FREE(objectLinks.moreFamily);
    objectLinks.moreFamily = nullptr;
    // A room list, a pending list or an id map element would otherwise point
    // at freed memory. Only the current room has pending activations.
    Unlist(this);
    RemovePending(Instance_PendingObjectChanges(), this, &CInstance::pendingChangeSlot);
    RemovePending(Instance_PendingDepthChanges(), this, &CInstance::pendingDepthSlot);
    if (g_currentRoom != nullptr && g_currentRoom->pendingActivations != nullptr) {
        RemovePending(*g_currentRoom->pendingActivations, this, &CInstance::pendingActivationSlot);
    }
    Instance_LeaveIdMap(this);
    if (physicsBody != nullptr) g_InstanceAssetHooks.deleteBody(physicsBody);
    physicsBody = nullptr;
    if (skeleton != nullptr) g_InstanceAssetHooks.skeletonDelete(skeleton);
    skeleton = nullptr;
    ObjectTable_Unregister(this);
}

// The lists the instance is in are its own record: while an object change is
// pending they are still the old object's, and a deactivated instance is in
// none.
void CInstance::LeaveObjectLists() {
    if (g_objectModel != nullptr && objectLinks.object != nullptr)
        g_objectModel->RemoveInstance(objectLinks.object, this);
}

void CInstance::JoinObjectLists() {
    if (g_objectModel != nullptr && object != nullptr) g_objectModel->AddInstance(object, this);
}

void CInstance::TakeObjectFields(CObject* definition) {
    const ObjectInstanceDefaults d = g_objectModel->Defaults(definition);
    maskIndex = d.maskIndex;
    depth = static_cast<float>(d.depth);
    solid = (d.flags & 1u) != 0;
    visible = (d.flags & 2u) != 0;
    persistent = (d.flags & 4u) != 0;
    SetSpriteIndex(d.spriteIndex);
    bboxDirty = true;
}

void CInstance::SetObjectIndex(int32_t newIndex, bool addToObjectList) {
    objectIndex = newIndex == -1 ? 0 : newIndex;
    LeaveObjectLists();
    object = nullptr;
    CObject* definition = FindObject(newIndex);
    if (definition == nullptr) return;
    object = definition;
    if (addToObjectList) JoinObjectLists();
    TakeObjectFields(definition);
}

void CInstance::ChangeObject(int32_t newIndex) {
    Instance_AddPendingObjectChange(this);
    if (objectBeforeChange == nullptr) objectBeforeChange = object;
    objectIndex = newIndex;
    object = FindObject(newIndex);
    if (object == nullptr) return;
    TakeObjectFields(object);
    Instance_AddPendingDepthChange(this);
    DropPhysicsBody();
    if (g_objectModel->Physics(object).usesPhysics) CreatePhysicsBody(g_currentRoom);
    bboxDirty = true;
}

void CInstance::ApplyObjectChange() {
    objectBeforeChange = nullptr;
    // An instance in the room's deactivated list stays out of the object
    // lists; activation puts it into its (new) object's lists.
    const bool waiting = g_currentRoom != nullptr && roomList != nullptr && roomList == g_currentRoom->deactivated;
    if (waiting || object == nullptr) {
        LeaveObjectLists();
    } else {
        JoinObjectLists();
    }
    if (!deactivated && g_currentRoom != nullptr && roomList != nullptr && roomList == g_currentRoom->active) {
        g_currentRoom->active->InsertByDepth(this);
    }
}

void CInstance::CopyFrom(const CInstance* s, bool addToObjectList) {
    if (s == this) return;
    LeaveObjectLists();
    objectBeforeChange = nullptr;
    skipCreateAtRoomStart = false;
    id = s->id;
    spriteIndex = s->spriteIndex;
    imageIndex = s->imageIndex;
    imageSpeed = s->imageSpeed;
    imageXScale = s->imageXScale;
    imageYScale = s->imageYScale;
    imageAngle = s->imageAngle;
    imageAlpha = s->imageAlpha;
    imageBlend = s->imageBlend;
    maskIndex = s->maskIndex;
    depth = s->depth;
    preciseMask = s->preciseMask;
    x = s->x;
    y = s->y;
    xstart = s->xstart;
    ystart = s->ystart;
    xprevious = s->xprevious;
    yprevious = s->yprevious;
    direction = s->direction;
    speed = s->speed;
    friction = s->friction;
    gravityDirection = s->gravityDirection;
    gravity = s->gravity;
    hspeed = s->hspeed;
    vspeed = s->vspeed;
    bboxDirty = s->bboxDirty;
    bboxLeft = s->bboxLeft;
    bboxTop = s->bboxTop;
    bboxRight = s->bboxRight;
    bboxBottom = s->bboxBottom;
    visible = s->visible;
    solid = s->solid;
    persistent = s->persistent;
    objectIndex = s->objectIndex;
    object = s->object;
    if (addToObjectList) JoinObjectLists();
    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i) alarm[i] = s->alarm[i];
    variables->CopyFrom(*s->variables);
    const int32_t n = slotCount < s->slotCount ? slotCount : s->slotCount;
    for (int32_t i = 0; i < n; ++i) {
        slots[i].Free();
        slots[i] = s->slots[i];
    }
    marked = s->marked;
    deactivated = s->deactivated;
    pathIndex = s->pathIndex;
    pathPosition = s->pathPosition;
    pathPositionPrevious = s->pathPositionPrevious;
    pathSpeed = s->pathSpeed;
    pathScale = s->pathScale;
    pathOrientation = s->pathOrientation;
    pathEndAction = s->pathEndAction;
    pathOriginX = s->pathOriginX;
    pathOriginY = s->pathOriginY;
    timelineIndex = s->timelineIndex;
    timelinePrevious = s->timelinePrevious;
    timelinePosition = s->timelinePosition;
    timelineSpeed = s->timelineSpeed;
    timelineRunning = s->timelineRunning;
    timelineLoop = s->timelineLoop;
    creationCode = s->creationCode;
    outsideRoom = s->outsideRoom;
    if (s->skeleton != nullptr) {
        g_InstanceAssetHooks.skeletonDelete(skeleton);
        skeleton = g_InstanceAssetHooks.skeletonCopy(s->skeleton);
    }
}

void CInstance::SetSpriteIndex(int32_t index) {
    spriteIndex = index;
    int32_t frames = 0;
    InstanceSpriteFacts sprite;
    if (g_InstanceAssetHooks.spriteFacts(index, &sprite)) {
        frames = sprite.frameCount;
        if (skeleton != nullptr) g_InstanceAssetHooks.skeletonDelete(skeleton);
        skeleton = nullptr;
        GetSkeleton();
    }
    bboxDirty = true;
    if (std::trunc(imageIndex) >= static_cast<float>(frames)) imageIndex = 0.0f;
}

CSkeletonInstance* CInstance::GetSkeleton() {
    const CSprite* sprite = g_InstanceAssetHooks.skeletonSprite(spriteIndex);
    if (sprite == nullptr) return nullptr;
    if (skeleton == nullptr) skeleton = g_InstanceAssetHooks.skeletonCreate(sprite);
    return skeleton;
}

int32_t CInstance::GetImageNumber() {
    InstanceSpriteFacts sprite;
    if (!g_InstanceAssetHooks.spriteFacts(spriteIndex, &sprite)) return 0;
    if (!sprite.skeleton) return sprite.frameCount;
    CSkeletonInstance* s = GetSkeleton();
    return g_InstanceAssetHooks.skeletonFrameCount(s, g_currentRoom != nullptr ? g_currentRoom->speed : 30);
}

void CInstance::CreatePhysicsBody(InstanceRoomView* room) {
    if (object == nullptr || g_objectModel == nullptr) return;
    const InstanceAssetHooks& hooks = g_InstanceAssetHooks;
    const ObjectPhysicsSettings p = g_objectModel->Physics(object);
    InstanceSpriteFacts sprite;
    if (!p.usesPhysics || !hooks.spriteFacts(spriteIndex, &sprite) || room == nullptr ||
        room->physicsWorld == nullptr) {
        return;
    }
    CPhysicsWorld* world = room->physicsWorld;
    CPhysicsFixture* fixture = hooks.fixtureCreate();
    if (fixture == nullptr) return;  // no physics module
    const float scale = hooks.physicsScale(world);
    const int32_t pointCount = p.points != nullptr && p.pointCount > 0 ? p.pointCount : 0;
    char message[512];

    float offsetX = 0.0f, offsetY = 0.0f;
    if (p.shapeKind == OBJECT_SHAPE_CIRCLE) {
        if (pointCount < 2) {
            // A circle needs its centre and a point on the rim; without them
            // there is no radius to build from.
            std::snprintf(message, sizeof message, "Corrupt shape data for %s\n", g_objectModel->Name(object));
            Error_ReportNonFatal(message);
            hooks.fixtureDelete(fixture);
            return;
        }
        float s = imageXScale;
        if (!(std::fabs(imageYScale - imageXScale) < 0.0001f)) {
            std::snprintf(message, sizeof message,
                          "Image scale for physics object using circle collision should not vary across axes: %s\n",
                          g_objectModel->Name(object));
            Error_ReportNonFatal(message);
            s = 1.0f;
        }
        hooks.fixtureCircle(fixture, p.points[2] * scale * s);
        offsetX = -p.points[0] * s;
        offsetY = -p.points[1] * s;
    } else if (p.shapeKind == OBJECT_SHAPE_BOX || p.shapeKind == OBJECT_SHAPE_POLYGON) {
        hooks.fixturePolygon(fixture);
        const bool reverse = imageXScale * imageYScale < 0.0f;
        for (int32_t k = 0; k < pointCount; ++k) {
            const int32_t i = reverse ? pointCount - 1 - k : k;
            hooks.fixtureAddPoint(fixture, p.points[2 * i] * scale * imageXScale,
                                  p.points[2 * i + 1] * scale * imageYScale);
        }
    } else {
        std::snprintf(message, sizeof message, "Corrupt shape data for %s\n", g_objectModel->Name(object));
        Error_ReportNonFatal(message);
        hooks.fixtureDelete(fixture);
        return;
    }
    hooks.fixtureSettings(fixture, p);
    physicsBody = hooks.bindFixture(world, fixture, this, physicsBody, offsetX, offsetY);
    hooks.fixtureDelete(fixture);
}

void CInstance::DropPhysicsBody() {
    if (physicsBody == nullptr) return;
    g_InstanceAssetHooks.destroyBody(physicsBody);
    physicsBody = nullptr;
}

void CInstance::RebuildPhysicsBody(InstanceRoomView* room) {
    DropPhysicsBody();
    if (object != nullptr && g_objectModel != nullptr && g_objectModel->Physics(object).usesPhysics) {
        CreatePhysicsBody(room);
    }
}

template <typename T>
void CInstance::StoreMarkingBox(T& field, T v) {
    if (v != field) {
        field = v;
        bboxDirty = true;
    }
}

void CInstance::SetImageXScale(float v) { StoreMarkingBox(imageXScale, v); }
void CInstance::SetImageYScale(float v) { StoreMarkingBox(imageYScale, v); }
void CInstance::SetImageAngle(float v) { StoreMarkingBox(imageAngle, v); }
void CInstance::SetMaskIndex(int32_t v) { StoreMarkingBox(maskIndex, v); }
void CInstance::SetPosition(float nx, float ny) {
    if (nx != x || ny != y) {
        x = nx;
        y = ny;
        bboxDirty = true;
    }
}

void CInstance::SetPathPosition(float v) { pathPosition = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
void CInstance::SetPathPositionPrevious(float v) { pathPositionPrevious = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

int32_t CInstance::GetAlarm(int32_t index) const {
    return index >= 0 && index < INSTANCE_ALARM_COUNT ? alarm[index] : -1;
}
void CInstance::SetAlarm(int32_t index, int32_t value) {
    if (index >= 0 && index < INSTANCE_ALARM_COUNT) alarm[index] = value;
}
