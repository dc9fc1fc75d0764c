// The timeline, object and room rows of the resource built-ins. They edit
// definitions: instances created, rooms entered and timelines run afterwards
// see the change.
#include <algorithm>
#include <cmath>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/timeline/TimeLine_Class.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Platform/MemoryManager.h"

namespace resourcefn {
namespace {

// ------------------------------------------------------------ timelines

CTimeLine* TimeLineArg(const RValue* args) { return TimeLine_Get(ZZGetInt32(args, 0)); }

// These macro rows read only argument 0. A getter looks the resource up once and works from that
// pointer, so it needs no separate existence test.
RESOURCE_EXISTS(F_TimeLineExists, TimeLine_Exists)
RESOURCE_NAME(F_TimeLineName, TimeLine_GetName)
void F_TimeLineAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetReal(result, TimeLine_Add()); }

void F_TimeLineDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // A missing index is reported and answered with 0, and the early return keeps it from reaching
    // TimeLine_Delete. An existing one gives whatever TimeLine_Delete returns, as a bool.
    if (RefuseMissing(result, TimeLine_Exists(index), "Trying to delete non-existing timeline.", 0)) return;
    SetBool(result, TimeLine_Delete(index));
}

// The edits leave the result parameter unnamed and never write it. A missing timeline is skipped
// without a report, unlike in timeline_delete.
void F_TimeLineMomentClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CTimeLine* t = TimeLineArg(args)) t->ClearMoment(ZZGetInt32(args, 1));
}
void F_TimeLineClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CTimeLine* t = TimeLineArg(args)) t->Clear();
}
// Only logs a line; no argument is read. Its row has to stay in the table, because compiled code
// finds the natives by position and removing it would shift those behind it.
void F_TimeLineMomentAdd(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    g_pDebugConsole->Output("timeline_moment_add :: deprecated function\n");
}
void F_TimeLineMomentAddScript(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Argument 1 is the moment's step and argument 2 the script index. Both go on as given;
    // whether the script exists is not tested here.
    if (CTimeLine* t = TimeLineArg(args)) t->AddMomentScript(ZZGetInt32(args, 1), ZZGetInt32(args, 2));
}
// Counts moments, not steps: moments at steps 0, 10 and 45 give 3. The -1 for a missing timeline
// keeps it apart from an empty one, which gives 0.
RESOURCE_GETTER(F_TimeLineSize, TimeLine_Get, -1, r.GetMomentCount())
// Moments are sorted by step: the last one's.
void F_TimeLineMaxMoment(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const CTimeLine* t = TimeLineArg(args);
    if (t == nullptr) return SetReal(result, -1);
    const int32_t count = t->GetMomentCount();
    // With moments at steps 0, 10 and 45 the count is 3, so entry 2 is read and gives 45. The test
    // on count keeps an empty timeline from asking for entry -1; it gives 0, the same as a
    // timeline whose only moment is at step 0.
    SetReal(result, count > 0 ? t->GetMomentTime(count - 1) : 0);
}

// ------------------------------------------------------------ objects

CObject* ObjectArg(const RValue* args) { return Object_Get(ZZGetInt32(args, 0)); }

// For a missing object the index and depth getters give -1 and the flag getters 0. Since -1 is
// also a possible depth and 0 a cleared flag, a script that must tell the cases apart has to ask
// object_exists first.
RESOURCE_EXISTS(F_ObjectExists, Object_Exists)
RESOURCE_NAME(F_ObjectName, Object_GetName)
RESOURCE_GETTER(F_ObjectGetSprite, Object_Get, -1, r.m_spriteIndex)
RESOURCE_GETTER(F_ObjectGetSolid, Object_Get, 0, (r.m_flags & OBJECT_FLAG_SOLID) != 0 ? 1 : 0)
RESOURCE_GETTER(F_ObjectGetVisible, Object_Get, 0, (r.m_flags & OBJECT_FLAG_VISIBLE) != 0 ? 1 : 0)
RESOURCE_GETTER(F_ObjectGetDepth, Object_Get, -1, r.m_depth)
RESOURCE_GETTER(F_ObjectGetPersistent, Object_Get, 0, (r.m_flags & OBJECT_FLAG_PERSISTENT) != 0 ? 1 : 0)
RESOURCE_GETTER(F_ObjectGetMask, Object_Get, -1, r.m_maskIndex)
RESOURCE_GETTER(F_ObjectGetParent, Object_Get, -1, r.m_parentIndex)
RESOURCE_GETTER(F_ObjectGetPhysics, Object_Get, 0, r.m_physicsObject ? 1 : 0)

// Whether the parent chain above object reaches ancestor. The walk takes at
// most as many steps as there are objects, so a chain that loops (a damaged
// block) ends.
bool ChainReaches(const CObject* object, int32_t ancestor) {
    // The walk compares parents only, never the starting object itself. With 5 under 3 and 3 under
    // 1, asking 5 for 1 looks at 3, then 1, and gives true; asking 5 for 5 gives false.
    const CObject* o = object;
    for (int32_t steps = Object_Count(); steps >= 0 && o != nullptr && o->m_parentIndex >= 0; --steps) {
        // The index is compared before the parent is looked up, so a match does not depend on the
        // parent object being found. A negative ancestor can't match, since the loop ends at the
        // first negative parent index.
        if (o->m_parentIndex == ancestor) return true;
        o = Object_Get(o->m_parentIndex);
    }
    return false;
}

void F_ObjectIsAncestor(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const CObject* o = ObjectArg(args);
    // A missing object gives false without a report, and argument 1 is then not read.
    SetBool(result, o != nullptr && ChainReaches(o, ZZGetInt32(args, 1)));
}

// The statement becomes the body of the if, so it must be a single expression that uses o and
// args. The value argument is read only once the object has been found.
#define OBJECT_SETTER(Name, statement)                                  \
    void Name(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { \
        if (CObject* o = ObjectArg(args)) statement;                    \
    }
// Sets or clears a flag bit by the argument.
void SetFlag(CObject* o, uint32_t bit, bool on) { o->m_flags = on ? (o->m_flags | bit) : (o->m_flags & ~bit); }
// These setters store the value in the definition as given, with no lookup of the sprite or mask
// it names. None of them rebuilds the object lists, which is done below where a parent or an event
// is involved.
OBJECT_SETTER(F_ObjectSetSprite, o->m_spriteIndex = ZZGetInt32(args, 1))
OBJECT_SETTER(F_ObjectSetSolid, SetFlag(o, OBJECT_FLAG_SOLID, ZZGetBool(args, 1)))
OBJECT_SETTER(F_ObjectSetVisible, SetFlag(o, OBJECT_FLAG_VISIBLE, ZZGetBool(args, 1)))
OBJECT_SETTER(F_ObjectSetDepth, o->m_depth = ZZGetInt32(args, 1))
OBJECT_SETTER(F_ObjectSetPersistent, SetFlag(o, OBJECT_FLAG_PERSISTENT, ZZGetBool(args, 1)))
OBJECT_SETTER(F_ObjectSetMask, o->m_maskIndex = ZZGetInt32(args, 1))
#undef OBJECT_SETTER

void F_ObjectSetParent(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0), parent = ZZGetInt32(args, 1);
    CObject* o = Object_Get(index);
    // The self-parent case must be caught here: ChainReaches does not compare its starting object,
    // so setting 4 as the parent of 4 could pass the cycle test below. It is dropped without a
    // report, as is a missing object.
    if (parent == index || o == nullptr) return;
    if (parent < 0) {
        o->m_parentIndex = -1;
        return;
    }
    CObject* p = ZZFindObject(parent);
    if (p == nullptr) return Report("Setting a non-existing parent.");
    // If 2 already has 7 above it, object_set_parent(7, 2) walks up from 2, meets 7 and is
    // refused. The test comes before the writes, so a refused call leaves the old parent in place.
    if (ChainReaches(p, index)) return Report("Creating a cycle in the parent relation.");
    o->m_parentIndex = parent;
    // The parent is kept both as an index and as a pointer, so the two must change together. The
    // rebuild comes last so that it runs with the new link in place.
    o->m_pParent = p;
    ObjectLists_Build();
}

void F_ObjectAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetReal(result, Object_Add()); }

void F_ObjectDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = ZZGetInt32(args, 0);
    // Same order as timeline_delete: the existence test, with its report and 0, comes before the
    // delete is tried.
    if (RefuseMissing(result, Object_Exists(index), "Trying to delete non-existing object.", 0)) return;
    SetBool(result, Object_Delete(index));
}

// An event's clear operation does nothing; the lists are rebuilt all the
// same. An invalid type or number is GetEvent's fatal error.
void F_ObjectEventClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const CObject* o = ObjectArg(args);
    if (o == nullptr) return;
    if (o->GetEvent(ZZGetInt32(args, 1), ZZGetInt32(args, 2)) != nullptr) ObjectLists_Build();
}

// A logging stub like timeline_moment_add. It still takes up its place in kObjects, so the rows
// around it keep their positions.
void F_ObjectEventAdd(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    g_pDebugConsole->Output("object_event_add :: deprecated function\n");
}

// ------------------------------------------------------------ rooms

CRoom* RoomArg(const RValue* args) { return Room_Get(ZZGetInt32(args, 0)); }

RESOURCE_EXISTS(F_RoomExists, Room_Exists)
RESOURCE_NAME(F_RoomName, Room_GetName)

// The room's text field takes a copy of the argument's text.
void ReplaceText(char** field, const char* text) {
    // The old text is freed before the new one is copied, so text must not point into the field's
    // own buffer. The room owns the copy, and a null text is stored as an empty string.
    MEM_FREE(*field);
    *field = ZZStrDup(text != nullptr ? text : "");
}

// Works like OBJECT_SETTER, with r as the room: a missing room is skipped silently and the
// remaining arguments stay unread.
#define ROOM_SETTER(Name, statement)                                    \
    void Name(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { \
        if (CRoom* r = RoomArg(args)) statement;                        \
    }
ROOM_SETTER(F_RoomSetWidth, r->m_width = ZZGetInt32(args, 1))
ROOM_SETTER(F_RoomSetHeight, r->m_height = ZZGetInt32(args, 1))
ROOM_SETTER(F_RoomSetCaption, ReplaceText(&r->m_pCaption, ZZGetString(args, 1)))
ROOM_SETTER(F_RoomSetPersistent, r->m_persistent = ZZGetBool(args, 1))
ROOM_SETTER(F_RoomSetCode, ReplaceText(&r->m_pCreationCodeName, ZZGetString(args, 1)))
ROOM_SETTER(F_RoomSetViewEnabled, r->m_viewsEnabled = ZZGetBool(args, 1))
ROOM_SETTER(F_RoomInstanceClear, r->m_definitionInstances.clear())
ROOM_SETTER(F_RoomTileClear, r->ClearDefinitionTiles())
#undef ROOM_SETTER

void F_RoomSetBackgroundColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CRoom* r = RoomArg(args);
    if (r == nullptr) return;
    // Both fields are written on each call, so a script that changes only the colour must still
    // pass the show flag it wants to keep.
    r->m_colour = ZZGetInt32(args, 1);
    r->m_showColour = ZZGetBool(args, 2);
}

void F_RoomSetBackground(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CRoom* r = RoomArg(args);
    const int32_t n = ZZGetInt32(args, 1);
    // Slots run from 0 to ROOM_BACKGROUND_COUNT - 1. An index outside them would write past the
    // array, so the call is dropped, without a report.
    if (r == nullptr || n < 0 || n >= ROOM_BACKGROUND_COUNT) return;
    RoomBackground& b = r->m_backgrounds[n];
    b.visible = ZZGetBool(args, 2);
    b.foreground = ZZGetBool(args, 3);
    b.index = ZZGetInt32(args, 4);
    b.x = ZZGetFloat(args, 5);
    b.y = ZZGetFloat(args, 6);
    b.htiled = ZZGetBool(args, 7);
    b.vtiled = ZZGetBool(args, 8);
    b.hspeed = ZZGetFloat(args, 9);
    b.vspeed = ZZGetFloat(args, 10);
    b.alpha = ZZGetFloat(args, 11);
    // The scale is not among the twelve arguments. It goes back to 1 so that a scale set earlier
    // on this slot does not carry over to the new background.
    b.xscale = b.yscale = 1.0f;
}

void F_RoomSetView(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CRoom* r = RoomArg(args);
    const int32_t n = ZZGetInt32(args, 1);
    // The same guard as for backgrounds, here with ROOM_VIEW_COUNT. It comes before the reference
    // into m_views is taken.
    if (r == nullptr || n < 0 || n >= ROOM_VIEW_COUNT) return;
    RoomView& v = r->m_views[n];
    v.visible = ZZGetBool(args, 2);
    // The view's position and size are read as floats and can keep a fraction; the port, border
    // and speed values after them are read as whole numbers.
    v.xview = ZZGetFloat(args, 3);
    v.yview = ZZGetFloat(args, 4);
    v.wview = ZZGetFloat(args, 5);
    v.hview = ZZGetFloat(args, 6);
    v.xport = ZZGetInt32(args, 7);
    v.yport = ZZGetInt32(args, 8);
    v.wport = ZZGetInt32(args, 9);
    v.hport = ZZGetInt32(args, 10);
    v.hborder = ZZGetInt32(args, 11);
    v.vborder = ZZGetInt32(args, 12);
    v.hspeed = ZZGetInt32(args, 13);
    v.vspeed = ZZGetInt32(args, 14);
    // Argument 15 is the last of the sixteen in the row's count. The index is stored without
    // checking that such an object exists.
    v.object = ZZGetInt32(args, 15);
}

void F_RoomAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetReal(result, Room_Add()); }
void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // There is no existence test here, so the answer for a missing room is whatever Room_Duplicate
    // returns for it.
    SetReal(result, Room_Duplicate(ZZGetInt32(args, 0)));
}
void F_RoomAssign(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    // Room_Assign does its own checking of the two indexes; a false from it becomes the report.
    // The script gets no value that tells success from failure.
    if (!Room_Assign(ZZGetInt32(args, 0), ZZGetInt32(args, 1))) Report("Error assigning a room.");
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    CRoom* r = RoomArg(args);
    // A missing room gives -1 without a report. Otherwise the result is the value
    // AddDefinitionInstance returns for arguments 1 to 3.
    if (r == nullptr) return SetReal(result, -1);
    SetReal(result, r->AddDefinitionInstance(ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3)));
}

// room_tile_add and _ext: a tile of an existing background in the room's
// definition; its id, -1 without a room or background.
void AddTile(RValue& result, const RValue* args, float xscale, float yscale, uint32_t colour) {
    CRoom* r = RoomArg(args);
    // The room is tested before the background, so when both are missing the result is -1 and no
    // report is made.
    if (r == nullptr) return SetReal(result, -1);
    const int32_t background = ZZGetInt32(args, 1);
    if (!Background_Exists(background)) {
        Report("Background does not exist.");
        return SetReal(result, -1);
    }
    // Arguments 2 to 8 are passed on in order. room_tile_add has only nine arguments, so nothing
    // past index 8 may be read here; scale and colour come in as parameters instead.
    SetReal(result, r->AddDefinitionTile(background, ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4),
                                         ZZGetInt32(args, 5), ZZGetInt32(args, 6), ZZGetInt32(args, 7),
                                         ZZGetInt32(args, 8), xscale, yscale, colour));
}

void F_RoomTileAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // Scale 1 and fully opaque white, the same colour word room_tile_add_ext builds for an alpha
    // of 1.
    AddTile(result, args, 1.0f, 1.0f, 0xFFFFFFFFu);
}

// The alpha byte is trunc(alpha x 255) of the alpha held to 0..1, above
// white.
void F_RoomTileAddExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // Clamping has to come before the cast: a negative double has no defined conversion to
    // unsigned, and a value above 1 would need more than the eight bits left above the colour.
    const double alpha = std::clamp(ZZGetReal(args, 11), 0.0, 1.0);
    // An alpha of 0.5 gives 127.5, cut to 127 (0x7F), and the word 0x7FFFFFFF. An alpha of 1.7 is
    // held to 1 and gives 0xFFFFFFFF.
    const uint32_t colour = static_cast<uint32_t>(alpha * 255.0) << 24 | 0xFFFFFFu;
    AddTile(result, args, ZZGetFloat(args, 9), ZZGetFloat(args, 10), colour);
}

// Row order is part of the contract with compiled code, so a row may not be moved, removed or
// inserted. The count must also cover the highest argument its native reads:
// timeline_moment_add_script reads index 2, hence 3.
const Row kTimelines[] = {
    {"timeline_name", F_TimeLineName, 1},
    {"timeline_exists", F_TimeLineExists, 1},
    {"timeline_get_name", F_TimeLineName, 1},
    {"timeline_add", F_TimeLineAdd, 0},
    {"timeline_delete", F_TimeLineDelete, 1},
    {"timeline_moment_clear", F_TimeLineMomentClear, 2},
    {"timeline_clear", F_TimeLineClear, 1},
    {"timeline_moment_add", F_TimeLineMomentAdd, 3},
    {"timeline_moment_add_script", F_TimeLineMomentAddScript, 3},
    {"timeline_size", F_TimeLineSize, 1},
    {"timeline_max_moment", F_TimeLineMaxMoment, 1},
};

// object_name and object_get_name share one native but keep separate rows, since each name has its
// own position.
const Row kObjects[] = {
    {"object_name", F_ObjectName, 1},
    {"object_exists", F_ObjectExists, 1},
    {"object_get_name", F_ObjectName, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1},
    {"object_get_solid", F_ObjectGetSolid, 1},
    {"object_get_visible", F_ObjectGetVisible, 1},
    {"object_get_depth", F_ObjectGetDepth, 1},
    {"object_get_persistent", F_ObjectGetPersistent, 1},
    {"object_get_mask", F_ObjectGetMask, 1},
    {"object_get_parent", F_ObjectGetParent, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_solid", F_ObjectSetSolid, 2},
    {"object_set_visible", F_ObjectSetVisible, 2},
    {"object_set_depth", F_ObjectSetDepth, 2},
    {"object_set_persistent", F_ObjectSetPersistent, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
    {"object_set_parent", F_ObjectSetParent, 2},
    {"object_add", F_ObjectAdd, 0},
    {"object_delete", F_ObjectDelete, 1},
    {"object_event_clear", F_ObjectEventClear, 3},
    {"object_event_add", F_ObjectEventAdd, 4},
};

// Both spellings of the background colour row lead to the same native. The long rows match their
// natives' last index: 11 for room_set_background and room_tile_add_ext, 15 for room_set_view.
const Row kRooms[] = {
    {"room_name", F_RoomName, 1},
    {"room_exists", F_RoomExists, 1},
    {"room_get_name", F_RoomName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_caption", F_RoomSetCaption, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_code", F_RoomSetCode, 2},
    {"room_set_background_color", F_RoomSetBackgroundColour, 3},
    {"room_set_background_colour", F_RoomSetBackgroundColour, 3},
    {"room_set_background", F_RoomSetBackground, 12},
    {"room_set_view", F_RoomSetView, 16},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
    {"room_tile_add", F_RoomTileAdd, 9},
    {"room_tile_add_ext", F_RoomTileAddExt, 12},
    {"room_tile_clear", F_RoomTileClear, 1},
};

}  // namespace

// The tables are private to this source, so these three functions are the way to them.
// RegisterRows takes the length from the array type, so no count has to be kept up to date.
void RegisterTimelineRows() { RegisterRows(kTimelines); }
void RegisterObjectRows() { RegisterRows(kObjects); }
void RegisterRoomRows() { RegisterRows(kRooms); }

}  // namespace resourcefn
