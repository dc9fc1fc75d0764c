// Checks the room's instance lists against the objects' instance lists, as
// they must stand between event passes (after UpdateActiveLists): both room
// lists linked both ways with their counts, the active one in depth order,
// every instance in exactly one of them and flagged for it, each active
// instance once in its object's own list and once in the family list of its
// object and of every ancestor, and no deactivated instance in any object
// list. Every walk is bounded, so a list that loops is reported, not followed
// for ever. Returns the first fault found, "" when all agree.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Files/Code/Code_Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"

namespace roomtest {

// Where each instance of the room was met: 1 active, 2 deactivated, 3 both.
using RoomMembership = std::map<const CInstance*, int>;

inline std::string CheckRoomList(const InstanceList& list, const char* name, int mark, int32_t bound,
                                 RoomMembership* seen) {
    const CInstance* previous = nullptr;
    int32_t n = 0;
    for (const CInstance* p = list.first; p != nullptr; p = p->next) {
        if (++n > bound) return std::string(name) + " list loops";
        if (p->previous != previous) return std::string(name) + " list has a wrong previous link";
        if (mark == 1 && previous != nullptr && previous->sortDepth > p->sortDepth)
            return "active list is out of depth order";
        if (((*seen)[p] & mark) != 0) return std::string(name) + " list holds an instance twice";
        (*seen)[p] |= mark;
        previous = p;
    }
    if (list.last != previous) return std::string(name) + " list's last is not its tail";
    if (list.count != n)
        return std::string(name) + " list counts " + std::to_string(list.count) + ", holds " + std::to_string(n);
    return "";
}

// Times each instance appears in an object list; "" or the fault.
inline std::string CountObjectList(const SLinkedList<CInstance>& list, int32_t bound,
                                   std::map<const CInstance*, int>* times) {
    int32_t n = 0;
    const SLinkedListNode<CInstance>* previous = nullptr;
    for (const auto* node = list.first; node != nullptr; node = node->next) {
        if (++n > bound) return "an object list loops";
        if (node->previous != previous) return "an object list has a wrong previous link";
        ++(*times)[node->value];
        previous = node;
    }
    if (list.last != previous || list.count != n) return "an object list's count or tail is wrong";
    return "";
}

inline std::string CheckRoomAndObjectLists(const CRoom& room) {
    const int32_t bound = room.m_active.count + room.m_deactivated.count + 64;
    RoomMembership seen;
    std::string fault = CheckRoomList(room.m_active, "active", 1, bound, &seen);
    if (fault.empty()) fault = CheckRoomList(room.m_deactivated, "deactivated", 2, bound, &seen);
    if (!fault.empty()) return fault;
    for (const auto& [p, where] : seen) {
        if (where == 3) return "instance " + std::to_string(p->id) + " is in both room lists";
        if ((where == 2) != p->deactivated)
            return "instance " + std::to_string(p->id) + " is in the wrong room list for its flag";
    }
    for (int32_t o = 0; o < Object_Count(); ++o) {
        const CObject* object = Object_Get(o);
        if (object == nullptr) continue;
        std::map<const CInstance*, int> own, family;
        fault = CountObjectList(object->m_instances, bound, &own);
        if (fault.empty()) fault = CountObjectList(object->m_instancesFamily, bound, &family);
        if (!fault.empty()) return fault + " (object " + std::to_string(o) + ")";
        for (const auto& [p, where] : seen) {
            const bool active = where == 1;
            const int ownWanted = active && p->objectIndex == o ? 1 : 0;
            const bool descends = p->objectIndex == o || (p->object != nullptr && p->object->HasAncestor(o));
            const int familyWanted = active && descends ? 1 : 0;
            if (own[p] != ownWanted || family[p] != familyWanted)
                return "instance " + std::to_string(p->id) + " is listed " + std::to_string(own[p]) + "/" +
                       std::to_string(family[p]) + " times by object " + std::to_string(o) + ", wanted " +
                       std::to_string(ownWanted) + "/" + std::to_string(familyWanted);
            own.erase(p);
            family.erase(p);
        }
        if (!own.empty() || !family.empty())
            return "object " + std::to_string(o) + " lists an instance that is in no room list";
    }
    return "";
}

}  // namespace roomtest
