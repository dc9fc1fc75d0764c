// The room table (rooms by index with their names), the ROOM chunk loader,
// the finders and the room order, the operations behind room_add,
// room_duplicate and room_assign, and entering and leaving a room for the
// frame loop: one running copy per room index, kept while its room is
// persistent.
//
// Ownership: the table owns its rooms and names, and the copy array its
// running copies. Thread: main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CRoom;
class CInstance;
class CObject;
class CPhysicsWorld;
struct AssetChunk;

// The subsystems rooms reach that live elsewhere. Null members fall back to
// the behaviour noted beside each.
struct RoomHooks {
    // Whether background index exists, with its size in pixels. Null: no
    // background table yet, so every index is taken as valid and has no size.
    bool (*backgroundSize)(int32_t index, int32_t* width, int32_t* height) = nullptr;
    // Gives a room's new physics world its gravity (metres per second
    // squared). Null: the world keeps none.
    void (*setWorldGravity)(CPhysicsWorld* world, float x, float y) = nullptr;
    // Performs event (type, subtype) of object for self, in place of event
    // dispatch's PerformEventForObject (tests watch the create events here).
    // Null: PerformEventForObject with self as other.
    void (*performEventForObject)(CInstance* self, CObject* object, int32_t type, int32_t subtype) = nullptr;
};
extern RoomHooks g_RoomHooks;

// Empties the table and names.
void Room_Init();
// The ROOM chunk. False, with the reason on the debug console, when the chunk
// or an entry is damaged; the rooms read before the damage stay.
bool Room_Load(const AssetChunk& chunk);
bool Room_Prepare();

int32_t Room_Count();
CRoom* Room_Get(int32_t index);
bool Room_Exists(int32_t index);
// The name, or "<undefined>".
const char* Room_GetName(int32_t index);
int32_t Room_Find(const char* name);

// The room order, as the game header's loader hands it over (room indices,
// unchecked here; the chunk walk checks them against the ROOM chunk).
void Room_SetOrder(std::vector<int32_t> order);
const std::vector<int32_t>& Room_Order();
// The room order (read with the game header). First and Last: -1 for an
// empty order.
int32_t Room_First();
int32_t Room_Last();
int32_t Room_Previous(int32_t room);
int32_t Room_Next(int32_t room);

int32_t Room_Add();
int32_t Room_Duplicate(int32_t source);
// Replaces the destination by a copy of the source that holds the source's
// definition entries (its instances are created when it is entered); the
// old destination room is deleted. False when either room does not exist.
bool Room_Assign(int32_t destination, int32_t source);
// Ends any current room, destroys every running copy and every room, frees
// the names and the layer state.
void Room_Free();

// -------------------------------------------------------- entering rooms

// The current room's index (-1: none) and running copy.
int32_t Room_CurrentIndex();
CRoom* Room_Current();
CRoom* Room_RunningCopy(int32_t index);

// Enters room index: reuses its kept copy (instances back with their objects,
// in the id map and on their layers) or makes a fresh copy from its
// definition with its instances, builds the layers and makes it current. For
// a fresh copy, then runs, in definition order, each created instance's
// create event and creation code (instances marked, or flagged to skip their
// create at room start, get none), deletes marked instances, and runs the
// room's creation code with a temporary instance. Returns whether the copy
// was fresh; false also for a room that does not exist (nothing changes).
bool Room_Enter(int32_t index);
// Room_Enter in two halves, for a caller that merges carried instances in
// between: the first makes index current (fresh: a new copy was made; false
// for a room that does not exist), the second runs a fresh copy's creation.
bool Room_MakeCurrent(int32_t index, bool* fresh);
void Room_RunCreation(CRoom* room);
// Making a room current installs it for instances (Instance_SetCurrentRoom)
// and for event dispatch (Event_SetRoom, read live from the copy's fields);
// leaving it removes both.
// Leaves the current room: clears the layers and deletes marked instances;
// a persistent room keeps its copy (its active instances leave their objects'
// lists and the id map), any other copy is deleted. No current room after.
void Room_Leave();

// A loaded saved game's running copies take the place of the table's: every
// old copy is deleted (the caller has emptied the current one's instances
// and cleared the layers), the table takes ownership of copies, and the copy
// at currentIndex becomes current for instances and event dispatch (none
// when that slot is empty). Layers are left to the caller.
void Room_ReplaceRunningCopies(std::vector<CRoom*> copies, int32_t currentIndex);
