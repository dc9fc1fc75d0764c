#include "Files/Room/Room_Main.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"

RoomHooks g_RoomHooks;

namespace {

struct RoomTable {
    std::vector<CRoom*> rooms;
    std::vector<std::string> names;  // parallel to rooms; empty for an empty slot
    // One running copy per room index; a persistent room's survives leaving.
    std::vector<CRoom*> copies;
    int32_t currentIndex = -1;
    CRoom* current = nullptr;
};

// Made once and never destroyed: rooms are released by Room_Free, not by the
// static finalisers, whose order with the instance and memory modules is not
// fixed.
RoomTable& Table() {
    static RoomTable* table = new RoomTable();
    return *table;
}

// The running room as event dispatch reads it: straight from the current
// copy's fields, so what game code changes counts at once.
class CurrentRoomEvents final : public EventRoom {
  public:
    int32_t Width() const override { return Table().current->m_width; }
    int32_t Height() const override { return Table().current->m_height; }
    bool Persistent() const override { return Table().current->m_persistent; }
    bool ViewsEnabled() const override { return Table().current->m_viewsEnabled; }
    EventRoomView View(int32_t v) const override {
        const RoomView& r = Table().current->m_views[v];
        return EventRoomView{r.visible, r.xview, r.yview, r.wview, r.hview};
    }
};
static_assert(EVENT_VIEW_COUNT <= ROOM_VIEW_COUNT);

// Installed exactly while a room is current (Table().current is not null).
CurrentRoomEvents g_currentRoomEvents;

int32_t Append(CRoom* room) {
    RoomTable& t = Table();
    const int32_t index = static_cast<int32_t>(t.rooms.size());
    std::string name = "__newroom" + std::to_string(index);
    room->SetName(name.c_str());
    t.rooms.push_back(room);
    t.names.push_back(std::move(name));
    return index;
}

void DeleteTableRooms() {
    RoomTable& t = Table();
    for (CRoom* r : t.rooms) delete r;
    t.rooms.clear();
    t.names.clear();
}

}  // namespace

void Room_Init() { DeleteTableRooms(); }

bool Room_Load(const AssetChunk& chunk) {
    RoomTable& t = Table();
    uint32_t count;
    if (!chunk.OffsetList(&count) || count > INT32_MAX) return false;
    DeleteTableRooms();
    t.rooms.assign(count, nullptr);
    t.names.assign(count, std::string());
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        chunk.U32(4 + 4 * i, &entry);
        if (entry == 0) continue;
        auto* room = new CRoom();
        std::string error;
        if (!room->Load(*chunk.block, entry, chunk.byteCodeVersion, &error)) {
            g_pDebugConsole->Output("Room %u (%s) is damaged: %s\n", i, room->m_pName ? room->m_pName : "",
                                    error.c_str());
            delete room;
            return false;
        }
        t.rooms[i] = room;
        t.names[i] = room->m_pName ? room->m_pName : "";
    }
    return true;
}

bool Room_Prepare() { return true; }

int32_t Room_Count() { return static_cast<int32_t>(Table().rooms.size()); }

CRoom* Room_Get(int32_t index) {
    if (index < 0 || index >= Room_Count()) return nullptr;
    return Table().rooms[index];
}

bool Room_Exists(int32_t index) { return Room_Get(index) != nullptr; }

const char* Room_GetName(int32_t index) { return Room_Exists(index) ? Table().names[index].c_str() : "<undefined>"; }

int32_t Room_Find(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < Room_Count(); ++i) {
        if (Room_Exists(i) && Table().names[i] == std::string_view(name)) return i;
    }
    return -1;
}

namespace {

// Kept apart from the table: the header that gives the order is read before
// the ROOM chunk, and emptying the table leaves it.
std::vector<int32_t>& Order() {
    static auto* order = new std::vector<int32_t>();
    return *order;
}

}  // namespace

void Room_SetOrder(std::vector<int32_t> order) { Order() = std::move(order); }
const std::vector<int32_t>& Room_Order() { return Order(); }

int32_t Room_First() { return Order().empty() ? -1 : Order().front(); }
int32_t Room_Last() { return Order().empty() ? -1 : Order().back(); }

int32_t Room_Previous(int32_t room) {
    const std::vector<int32_t>& order = Order();
    for (size_t i = 1; i < order.size(); ++i) {
        if (order[i] == room) return order[i - 1];
    }
    return -1;
}

int32_t Room_Next(int32_t room) {
    const std::vector<int32_t>& order = Order();
    for (size_t i = order.size(); i >= 2; --i) {
        if (order[i - 2] == room) return order[i - 1];
    }
    return -1;
}

int32_t Room_Add() {
    auto* room = new CRoom();
    room->InitNewDefinition();
    return Append(room);
}

int32_t Room_Duplicate(int32_t source) {
    CRoom* s = Room_Get(source);
    if (s == nullptr) return -1;
    auto* room = new CRoom();
    room->m_isDuplicate = true;
    room->CopyFrom(s, false);
    return Append(room);
}

bool Room_Assign(int32_t destination, int32_t source) {
    CRoom* s = Room_Get(source);
    CRoom* old = Room_Get(destination);
    if (s == nullptr || old == nullptr) return false;
    // The destination takes owned copies of the source's definition entries
    // and creates its instances when it is entered. Live instances made here
    // would sit in the id map and their objects' lists outside any running
    // room, and entering the room would enter their ids a second time.
    auto* room = new CRoom();
    room->m_isDuplicate = true;
    room->CopyFrom(s, false);
    room->SetName(Table().names[destination].c_str());
    Table().rooms[destination] = room;
    delete old;
    return true;
}

void Room_Free() {
    RoomTable& t = Table();
    if (t.current != nullptr) Room_Leave();
    for (CRoom*& c : t.copies) {
        delete c;
        c = nullptr;
    }
    t.copies.clear();
    Instance_SetCurrentRoom(nullptr);
    if (Event_Room() == &g_currentRoomEvents) Event_SetRoom(nullptr);
    DeleteTableRooms();
    Layers_Free();
}

// ------------------------------------------------------------ entering

int32_t Room_CurrentIndex() { return Table().currentIndex; }
CRoom* Room_Current() { return Table().current; }

CRoom* Room_RunningCopy(int32_t index) {
    const RoomTable& t = Table();
    return index >= 0 && index < static_cast<int32_t>(t.copies.size()) ? t.copies[index] : nullptr;
}

bool Room_MakeCurrent(int32_t index, bool* fresh) {
    *fresh = false;
    CRoom* definition = Room_Get(index);
    if (definition == nullptr) return false;
    RoomTable& t = Table();
    if (t.copies.size() <= size_t(index)) t.copies.resize(size_t(index) + 1, nullptr);
    CRoom* copy = t.copies[index];
    if (copy != nullptr) {
        for (CInstance* p = copy->m_active.first; p != nullptr; p = p->next) {
            p->JoinObjectLists();
            Instance_EnterIdMap(p);
        }
    } else {
        copy = new CRoom();
        copy->CopyFrom(definition, true);
        t.copies[index] = copy;
        *fresh = true;
    }
    t.currentIndex = index;
    t.current = copy;
    Instance_SetCurrentRoom(copy->View());
    Event_SetRoom(&g_currentRoomEvents);
    Layers_Build(copy);
    return true;
}

void Room_RunCreation(CRoom* room) {
    if (room == nullptr) return;
    RValue result;
    for (CInstance* p : room->m_createdInstances) {
        if (p->skipCreateAtRoomStart) {
            p->skipCreateAtRoomStart = false;
            continue;
        }
        if (p->marked) continue;
        if (g_RoomHooks.performEventForObject != nullptr) {
            g_RoomHooks.performEventForObject(p, p->object, EVENT_CREATE, 0);
        } else {
            PerformEventForObject(p, p, p->objectIndex, EVENT_CREATE, 0);
        }
        // The create event may have destroyed it; the instance stays until
        // marked instances are deleted below.
        Code_Execute(p, p, p->creationCode, &result, 0);
    }
    room->m_createdIds.clear();
    room->m_createdIds.shrink_to_fit();
    room->m_createdInstances.clear();
    room->m_createdInstances.shrink_to_fit();
    room->RemoveDestroyed();
    if (room->m_creationCode != nullptr) {
        // An instance of no object, in no list, standing in for self and other.
        auto* self = new CInstance(0.0f, 0.0f, 0, -1, false);
        Code_Execute(self, self, room->m_creationCode.get(), &result, 0);
        delete self;
    }
    result.Free();
}

bool Room_Enter(int32_t index) {
    bool fresh = false;
    if (!Room_MakeCurrent(index, &fresh)) return false;
    if (fresh) {
        Room_RunCreation(Table().current);
    } else {
        Table().current->RemoveDestroyed();
    }
    return fresh;
}

void Room_Leave() {
    Layers_Clear();
    RoomTable& t = Table();
    CRoom* room = t.current;
    if (room == nullptr) return;
    room->RemoveDestroyed();
    if (room->m_persistent) {
        // Activation changes of the pass that ended the room are not applied.
        room->m_pendingActivations.count = 0;
        for (CInstance* p = room->m_active.first; p != nullptr; p = p->next) {
            if (p->marked || p->persistent) continue;
            p->LeaveObjectLists();
            Layer_DetachInstance(p);
            // Its own element: another instance may share its id (a room
            // duplicated from this one).
            Instance_LeaveIdMap(p);
        }
    } else {
        t.copies[t.currentIndex] = nullptr;
        delete room;
    }
    Instance_SetCurrentRoom(nullptr);
    if (Event_Room() == &g_currentRoomEvents) Event_SetRoom(nullptr);
    t.current = nullptr;
    t.currentIndex = -1;
}

void Room_ReplaceRunningCopies(std::vector<CRoom*> copies, int32_t currentIndex) {
    RoomTable& t = Table();
    Instance_SetCurrentRoom(nullptr);
    if (Event_Room() == &g_currentRoomEvents) Event_SetRoom(nullptr);
    for (CRoom* c : t.copies) delete c;
    t.copies = std::move(copies);
    const bool present =
        currentIndex >= 0 && size_t(currentIndex) < t.copies.size() && t.copies[size_t(currentIndex)] != nullptr;
    t.current = present ? t.copies[size_t(currentIndex)] : nullptr;
    t.currentIndex = present ? currentIndex : -1;
    if (t.current != nullptr) {
        Instance_SetCurrentRoom(t.current->View());
        Event_SetRoom(&g_currentRoomEvents);
    }
}
