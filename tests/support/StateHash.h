// A 64-bit digest of the game's visible state, for tests that compare two
// runs (booting twice in one process) or a run with a committed value (the
// golden run): the instances of the current room in list order (id, object,
// position, motion, image, alarms, timeline, flags, user variables), the
// global variables, the run state the built-in variables read, the current
// room and the pending room request, and the instance and tile id counters.
//
// Pointers never enter the digest; values do (reals by their bits, texts by
// their bytes), so two runs that behave the same hash the same whatever
// their addresses. FNV-1a, 64 bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Code_VariableList.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"

namespace miniworld {

class StateHasher {
  public:
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 0x100000001B3ull;
    }
    template <typename T>
    void Add(const T& v) {
        Bytes(&v, sizeof v);
    }
    void Text(const char* s) {
        if (s == nullptr) {
            Add(uint8_t{0xFF});
            return;
        }
        Bytes(s, std::strlen(s) + 1);
    }
    // Kind, then what the value means: a real's bits, a text's bytes, an
    // integer; other kinds (arrays, pointers, objects) by kind alone.
    void Value(const RValue& v) {
        const uint32_t kind = v.Kind();
        Add(kind);
        switch (kind) {
            case KIND_REAL:
            case KIND_BOOL:
                Add(v.val);
                break;
            case KIND_INT32:
                Add(v.v32);
                break;
            case KIND_INT64:
                Add(v.v64);
                break;
            case KIND_STRING:
                Text(v.GetString());
                break;
            default:
                break;
        }
    }
    void Slots(const ZZObjectBase* o) {
        if (o == nullptr) {
            Add(int32_t{-1});
            return;
        }
        Add(o->slotCount);
        for (int32_t i = 0; i < o->slotCount && o->slots != nullptr; ++i) Value(o->slots[i]);
    }
    void Instance(const CInstance& p) {
        Add(p.id);
        Add(p.objectIndex);
        for (float f : {p.x, p.y, p.xprevious, p.yprevious, p.xstart, p.ystart, p.hspeed, p.vspeed, p.speed,
                        p.direction, p.friction, p.gravity, p.gravityDirection, p.imageIndex, p.imageSpeed,
                        p.imageXScale, p.imageYScale, p.imageAngle, p.imageAlpha, p.depth, p.pathPosition,
                        p.pathSpeed, p.timelinePosition, p.timelineSpeed})
            Add(f);
        for (int32_t a : p.alarm) Add(a);
        for (int32_t i : {p.spriteIndex, p.maskIndex, p.pathIndex, p.timelineIndex, p.layerId}) Add(i);
        Add(p.imageBlend);
        for (bool b : {p.visible, p.solid, p.persistent, p.marked, p.deactivated, p.timelineRunning, p.outsideRoom})
            Add(b);
        Slots(&p);
    }
    // The variables an object keeps in its list (those without a slot), in
    // the order of their keys: the buckets' order follows insertion.
    void List(const CVariableList* list) {
        std::vector<std::pair<uint64_t, uint64_t>> nodes;  // key, digest of the value
        VariableListIterator it;
        list->IteratorStart(&it);
        for (VariableListNode* n = it.current; n != nullptr; n = list->IteratorNext(&it)) {
            StateHasher key, value;
            key.Value(n->key);
            value.Value(n->value);
            nodes.emplace_back(key.Get(), value.Get());
        }
        std::sort(nodes.begin(), nodes.end());
        Add(nodes.size());
        for (const auto& [key, value] : nodes) {
            Add(key);
            Add(value);
        }
    }
    uint64_t Get() const { return h_; }

  private:
    uint64_t h_ = 0xCBF29CE484222325ull;
};

inline uint64_t StateHash() {
    StateHasher h;
    const int32_t index = Room_CurrentIndex();
    h.Add(index);
    h.Add(New_Room);
    if (const CRoom* room = Room_Current(); room != nullptr) {
        h.Text(room->m_pName);
        h.Add(room->m_width);
        h.Add(room->m_height);
        h.Add(room->m_speed);
        h.Add(room->m_persistent);
        for (const InstanceList* list : {&room->m_active, &room->m_deactivated}) {
            h.Add(list->count);
            for (const CInstance* p = list->first; p != nullptr; p = p->next) h.Instance(*p);
        }
    }
    h.Add(InstanceIdMap().count);
    h.Slots(g_pGlobal);
    h.Add(g_Run.running);
    h.Add(g_Run.score);
    h.Add(g_Run.lives);
    h.Add(g_Run.health);
    h.Add(g_Run.stepCounter);
    h.Add(Room_InstanceIdCounter());
    h.Add(Room_TileIdCounter());
    return h.Get();
}

// StateHash, then the variable lists of the current room's instances (in
// list order) and of the global object: the user variables of a game whose
// instances have no slot arrays (MiniWorld's link gives them none) live
// there.
inline uint64_t StateHashWithVariableLists() {
    StateHasher h;
    h.Add(StateHash());
    if (const CRoom* room = Room_Current(); room != nullptr) {
        for (const InstanceList* list : {&room->m_active, &room->m_deactivated}) {
            for (const CInstance* p = list->first; p != nullptr; p = p->next) h.List(p->variables);
        }
    }
    if (g_pGlobal != nullptr) h.List(g_pGlobal->variables);
    return h.Get();
}

}  // namespace miniworld
