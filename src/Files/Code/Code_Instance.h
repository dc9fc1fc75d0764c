// Game-object instances: CInstance (a ZZObjectBase with the built-in instance
// variables as fields), the room's depth-ordered InstanceList, the
// process-wide InstanceIdMap (512 buckets), the pending object-change and
// depth lists, and the seams through which instances reach their object
// definitions and the current room.
//
// Ownership: whoever creates an instance enters it in the id map and a room
// list; Instance_DeleteAll deletes what the map holds at shutdown. An
// instance owns its slots, variable list, physics body and skeleton
// instance. Thread: main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "Files/Code/Code_InstanceAssets.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Platform/Hash.h"
#include "Platform/List.h"
#include "Platform/SLinkedList.h"

class CObject;
class CCode;
struct CLayerElement;
class CInstance;
class CPhysicsObject;
class CPhysicsWorld;
class CSkeletonInstance;
class IBuffer;

constexpr int32_t INSTANCE_ALARM_COUNT = 12;

// A room's list of instances linked through next and previous, sorted by
// ascending sortDepth; equal depths keep their insertion order. Each instance
// knows the list it is linked in (CInstance::roomList). Linking one that this
// list holds places it again; linking one that another list holds, or
// removing one that this list does not hold, does nothing: no sequence of
// calls links an instance twice, and an instance moves between a room's lists
// only when it is taken out of one first.
struct InstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;

    // Before the first element deeper than the instance's depth, else at the
    // end; its sortDepth becomes its depth. Constant time when the instance
    // goes at the end (equal or growing depths, as a room's start gives).
    void InsertByDepth(CInstance* instance);
    // InsertByDepth of items[0..count) in that order, with the same result,
    // in O(count log count + list length): one stable sort and one merging
    // walk instead of a walk from the head per instance.
    void InsertAllByDepth(CInstance* const* items, int32_t count);
    // At the tail whatever its depth (the deactivated list keeps arrival
    // order).
    void AppendTail(CInstance* instance);
    void Remove(CInstance* instance);
    // The instance n places from the head, null outside 0..count-1. Reads in
    // ascending or descending order cost one step each: the position of the
    // last read is kept until any list changes.
    CInstance* At(int32_t n) const;

    // Counts every change of any instance list (what invalidates At's
    // position).
    static uint64_t changes;

    // While every element was placed by depth (no AppendTail, no NaN depth
    // since the list was last empty): for each depth, the last element
    // sorted under it, so InsertByDepth finds its place without a walk.
    bool placedByDepth = true;
    std::map<float, CInstance*> depthLast;
};

// Where an instance sits in its object's instance lists; kept by the object
// module (CObject::AddInstance and RemoveInstance). object is the object
// whose lists hold the instance (null: none); own is its node in that
// object's own list and arraySlot its place in the object's instance array;
// family holds its node in each family list it joined (the object's, then
// each ancestor's as the chain stood when it joined). A removal unlinks
// exactly these nodes, so it needs no search and touches no other object.
struct InstanceFamilyLink {
    SLinkedList<CInstance>* list;
    SLinkedListNode<CInstance>* node;  // null once that list dropped it
};
struct InstanceObjectLinks {
    static constexpr int32_t kInlineFamily = 3;

    CObject* object = nullptr;
    SLinkedListNode<CInstance>* own = nullptr;
    int32_t arraySlot = -1;
    int32_t familyCount = 0;
    int32_t moreCapacity = 0;
    InstanceFamilyLink inlineFamily[kInlineFamily] = {};
    InstanceFamilyLink* moreFamily = nullptr;  // MemoryManager block: links past kInlineFamily

    InstanceFamilyLink& Family(int32_t i) {
        return i < kInlineFamily ? inlineFamily[i] : moreFamily[i - kInlineFamily];
    }
};

// ------------------------------------------------------------ object seam

// What an instance takes from its object definition.
struct ObjectInstanceDefaults {
    uint32_t flags;  // bit 0 solid, bit 1 visible, bit 2 persistent
    int32_t spriteIndex;
    int32_t depth;
    int32_t maskIndex;
};

// The object table as instances use it; installed by the object module. Every
// operation is main-thread and runs no game code.
class InstanceObjectModel {
  public:
    virtual ~InstanceObjectModel() = default;
    virtual CObject* Find(int32_t objectIndex) = 0;
    // Own list of object, and the family lists of object and every ancestor.
    // The model keeps instance->objectLinks.object naming the object whose
    // lists hold the instance: adding an instance listed there already does
    // nothing, adding one listed elsewhere moves it, and removing it from an
    // object that does not list it does nothing.
    virtual void AddInstance(CObject* object, CInstance* instance) = 0;
    virtual void RemoveInstance(CObject* object, CInstance* instance) = 0;
    virtual ObjectInstanceDefaults Defaults(CObject* object) = 0;
    virtual ObjectPhysicsSettings Physics(CObject* object) = 0;
    // "<undefined>" style names are the model's; never null.
    virtual const char* Name(CObject* object) = 0;
    // The family list (the object's and its descendants' instances) in order.
    virtual CInstance* FamilyFirst(CObject* object, void** cursor) = 0;
    virtual CInstance* FamilyNext(void** cursor) = 0;
};
// Null: no objects exist.
void Instance_SetObjectModel(InstanceObjectModel* model);
// Installs the model over the loaded object table (Object_Get); start-up
// calls it once the object chunk is in.
void Instance_InstallObjectTable();
InstanceObjectModel* Instance_ObjectModel();

// -------------------------------------------------------------- room seam

// The current room as instances see it; filled by the room module when a
// room is entered. Lists are the room's own.
struct InstanceRoomView {
    InstanceList* active;
    InstanceList* deactivated;
    CPhysicsWorld* physicsWorld;  // null: the room has no physics world
    int32_t speed;                // room speed, frames per second
    // Instances whose activation changed during the pass, each once, in the
    // order of the changes; emptied when the room applies them. May be null.
    CList<CInstance>* pendingActivations;
};
// Null: no current room.
void Instance_SetCurrentRoom(InstanceRoomView* room);
InstanceRoomView* Instance_CurrentRoom();

// ---------------------------------------------------------- process state

// The event-pass counter; each new instance records it (event dispatch owns
// how it advances).
extern uint64_t g_InstancePassCounter;
// Slots of every instance's slot array: the link record's instance-variable
// count.
extern int32_t g_InstanceVariableCount;

// Instance id to instance, 512 buckets; made on first use. Two instances may
// share an id (a kept persistent room's instance and one of a duplicated
// room); Find gives the one entered first. The buckets give the map's walking
// order, which the room's layers follow; enter and leave it through the
// functions below, which keep each instance's element and an index by id
// beside the buckets, so neither they nor Instance_Find search a bucket.
CHashMap<CInstance>& InstanceIdMap();
// Enters instance under its id unless the map already holds it.
void Instance_EnterIdMap(CInstance* instance);
// Removes the map's element that holds this very instance (not merely one
// with its id); false when the map does not hold it. The destructor calls it,
// so no element outlives its instance.
bool Instance_LeaveIdMap(CInstance* instance);
// Whether an element of the map holds this very instance.
bool Instance_InIdMap(const CInstance* instance);
// InstanceIdMap().Find(id) in constant time.
CInstance* Instance_Find(int32_t id);
// Filled here, emptied between event passes by the frame loop. Add to them
// through the two functions below, which know in constant time whether an
// instance is listed already (CList::Add scans the list).
CList<CInstance>& Instance_PendingObjectChanges();
CList<CInstance>& Instance_PendingDepthChanges();
void Instance_AddPendingObjectChange(CInstance* instance);
void Instance_AddPendingDepthChange(CInstance* instance);
// Adds instance, once, to the current room's pending activation list (when
// there is a current room with one).
void Instance_AddPendingActivation(CInstance* instance);
// Deletes every instance in the id map and clears the map (shutdown).
void Instance_DeleteAll();
// Installs the with-block view of the real instances into the call bridge.
void Instance_InstallBridgeWorld();

// --------------------------------------------------------------- CInstance

class CInstance : public ZZObjectBase {
  public:
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectList);
    ~CInstance() override;

    void SetObjectIndex(int32_t objectIndex, bool addToObjectList);
    // Joins the lists of its object (leaving any other object's first);
    // nothing when it has no object or is in them already.
    void JoinObjectLists();
    // Leaves whatever object lists hold it.
    void LeaveObjectLists();
    // instance_change: takes effect for the lists in ApplyObjectChange.
    void ChangeObject(int32_t objectIndex);
    void ApplyObjectChange();
    // instance_copy and persistent rooms; also copies the id.
    void CopyFrom(const CInstance* source, bool addToObjectList);
    void SetSpriteIndex(int32_t index);
    CSkeletonInstance* GetSkeleton();
    int32_t GetImageNumber();
    // Builds the body in room's world when the object uses physics, the
    // sprite exists and the room has a world. Bad shape data is reported.
    void CreatePhysicsBody(InstanceRoomView* room);
    void RebuildPhysicsBody(InstanceRoomView* room);

    void SetImageXScale(float v);
    void SetImageYScale(float v);
    void SetImageAngle(float v);
    void SetMaskIndex(int32_t v);
    void SetPosition(float nx, float ny);
    void SetPathPosition(float v);
    void SetPathPositionPrevious(float v);
    void SetPathSpeed(float v) { pathSpeed = v; }
    int32_t GetAlarm(int32_t index) const;
    void SetAlarm(int32_t index, int32_t value);

    // Motion (Code_InstanceGeometry.cpp). Directions are degrees with y
    // pointing down; every setter keeps direction, speed, hspeed and vspeed
    // consistent and marks the bounding box.
    void ComputeDirectionSpeed();
    void ComputeHVSpeed();
    void SetDirection(float d);
    void SetSpeed(float s);
    void SetHSpeed(float v);
    void SetVSpeed(float v);
    // motion_add: adds a (direction, speed) vector to the motion.
    void AddMotion(float dir, float spd);
    // Once per step: friction (never reverses the motion), then gravity.
    void ApplyFrictionGravity();

    // The saved-game record of the instance (defined with the saved game).
    // Deserialise fills an existing instance; false when the buffer ends
    // early or holds a damaged value.
    void Serialise(IBuffer* buffer);
    bool Deserialise(IBuffer* buffer, bool addToObjectList);

    // Fills bboxLeft..bboxBottom (inclusive pixels) and preciseMask from the
    // collision sprite, scale and angle; clears bboxDirty.
    void ComputeBoundingBox();
    // marked || deactivated as one 16-bit load and test: the event passes
    // ask it of every instance they walk, and the two byte loads and
    // branches it would otherwise take are a good part of a pass's cost
    // beside the event's own code.
    bool MarkedOrDeactivated() const {
        uint16_t both;
        std::memcpy(&both, &marked, sizeof both);
        return both != 0;
    }

    // What every reader of the box calls: recomputes only when dirty.
    void UpdateBoundingBox() {
        if (bboxDirty) ComputeBoundingBox();
    }

    // Paths (Code_InstanceGeometry.cpp). A negative path index, a missing or
    // empty path, or a negative scale leaves the instance without a path.
    void StartPath(int32_t path, float pathSpeedArg, float scale, float orientation, bool relative, int32_t endAction);
    // True when this step reached an end of the path with a non-zero speed.
    bool StepPath();

    // Collision tests (Code_InstanceCollision.cpp), room coordinates in
    // pixels. precise asks for a per-pixel test where the masks are precise.
    // Marked instances and instances without a collision sprite never hit.
    bool CollisionPoint(float px, float py, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    // The ellipse inscribed in the rectangle (circles too).
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionInstance(CInstance* other, bool precise);
    // a has a skeleton instance; b may have one.
    static bool CollisionInstanceSkeleton(CInstance* a, CInstance* b, bool precise);

    // The fields every per-instance pass of a frame reads (the room list's
    // link, the pass filter, the object, motion and animation) sit together
    // from next to speed: the walks over thousands of instances are bound by
    // memory. Only the order here is a layout; saved records are written field
    // by field. (Aligning the class to a cache line made the frame slower:
    // aligned allocation spreads the instances out.)
    bool bboxDirty = true;
    bool visible = false;
    bool solid = false;
    bool destroyEventDone = false;
    CInstance* next = nullptr;
    uint64_t passStamp = 0;
    int32_t objectIndex;
    // Side by side, so that MarkedOrDeactivated reads both at once.
    bool marked = false;
    bool deactivated = false;
    bool persistent = false;
    bool timelineRunning = false;
    float x, y;
    float xprevious, yprevious;
    float hspeed = 0.0f, vspeed = 0.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    int32_t pathIndex = -1;
    float speed = 0.0f;
    // End of the hot line.
    float friction = 0.0f;
    float gravityDirection = 270.0f;
    float gravity = 0.0f;
    float direction = 0.0f;
    int32_t timelineIndex = -1;
    float pathPosition = 0.0f;
    float pathPositionPrevious = 0.0f;
    float pathSpeed = 0.0f;
    int32_t id;
    bool skipCreateAtRoomStart = false;
    bool preciseMask = false;
    bool timelineLoop = false;
    bool outsideRoom = false;
    CObject* object = nullptr;
    CPhysicsObject* physicsBody = nullptr;
    CSkeletonInstance* skeleton = nullptr;
    int32_t spriteIndex = -1;
    float imageXScale = 1.0f;
    float imageYScale = 1.0f;
    float imageAngle = 0.0f;
    float imageAlpha = 1.0f;
    uint32_t imageBlend = 0xFFFFFF;
    int32_t maskIndex = -1;
    float xstart, ystart;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t alarm[INSTANCE_ALARM_COUNT];
    float pathScale = 1.0f;
    float pathOrientation = 0.0f;
    int32_t pathEndAction = 0;
    float pathOriginX = 0.0f, pathOriginY = 0.0f;
    float timelinePrevious = 0.0f;
    float timelinePosition = 0.0f;
    float timelineSpeed = 1.0f;
    CCode* creationCode = nullptr;
    CObject* objectBeforeChange = nullptr;
    int32_t mouseOver = 2;
    int32_t layerId = -1;
    bool onLayer = false;
    // Its element in that layer while onLayer (the room layers keep it), so
    // leaving the layer takes no search.
    CLayerElement* layerElement = nullptr;
    CInstance* previous = nullptr;
    float depth = 0.0f;
    float sortDepth = 0.0f;
    // The instance's slot in the pending object-change and depth lists when
    // it is listed there (a slot is only believed when the list holds the
    // instance in it, so a list emptied by setting its count needs no reset).
    int32_t pendingChangeSlot = -1;
    int32_t pendingDepthSlot = -1;
    int32_t pendingActivationSlot = -1;
    // The room list the instance is linked in; null when none.
    InstanceList* roomList = nullptr;
    InstanceObjectLinks objectLinks;
    // Its element in the instance id map while it is entered there through
    // Instance_EnterIdMap; null otherwise.
    CHashMapElement<CInstance>* idMapElement = nullptr;

  private:
    void TakeObjectFields(CObject* definition);
    void DropPhysicsBody();
    // Stores v and marks the bounding box for recomputation only on a change.
    template <typename T>
    void StoreMarkingBox(T& field, T v);
};
