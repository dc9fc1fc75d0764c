// Room layers: the definition layers a room keeps (background, instance and
// tile layers with an id and a depth), and the run-time layer list built from
// them when a room is entered and taken apart when it ends. Layers and their
// elements are recycled through free pools that only grow; the tile records
// of tile layers live in one shared store.
//
// Nothing draws from the layer list: it only records which layer each
// instance is on. Ownership: the layer state owns the pools, the layers and
// the store; a background element borrows its definition's record, which must
// outlive the layer list (the running copy owns it). Thread: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Code/Code_InstanceBase.h"
#include "Files/Room/Room_Class.h"

class CInstance;

// Links item at the tail of an intrusive list whose records carry next and
// previous pointers.
template <typename T>
void LinkAtTail(T*& first, T*& last, T* item) {
    item->next = nullptr;
    item->previous = last;
    if (last != nullptr) {
        last->next = item;
    } else {
        first = item;
    }
    last = item;
}

constexpr int32_t LAYER_KIND_BACKGROUND = 1;
constexpr int32_t LAYER_KIND_INSTANCES = 2;
constexpr int32_t LAYER_KIND_TILES = 3;

// A definition element: a background record, an instance id or a tile list.
struct RoomLayerElement {
    int32_t kind = 0;
    RoomLayerElement* next = nullptr;
    RoomLayerElement* previous = nullptr;
    RoomBackground background{};       // kind 1
    int32_t instanceId = -1;           // kind 2
    std::vector<RoomTileDef> tiles{};  // kind 3
};

struct RoomLayerDef {
    RoomLayerDef() = default;
    ~RoomLayerDef();
    RoomLayerDef(const RoomLayerDef&) = delete;
    RoomLayerDef& operator=(const RoomLayerDef&) = delete;

    // Appends element (taking ownership).
    void Append(RoomLayerElement* element);

    int32_t id = 0;
    int32_t kind = 0;
    int32_t depth = 0;
    RoomLayerElement* first = nullptr;
    RoomLayerElement* last = nullptr;
    int32_t count = 0;
    bool visible = true;
    RoomLayerDef* next = nullptr;
    RoomLayerDef* previous = nullptr;
};

// A run-time element.
struct CLayerElement {
    int32_t kind = 0;
    CLayerElement* next = nullptr;
    CLayerElement* previous = nullptr;
    const RoomBackground* background = nullptr;          // kind 1
    CInstance* instance = nullptr;                       // kind 2
    const std::vector<RoomTileDef>* tileDefs = nullptr;  // kind 3
    int32_t tileCount = 0;                               // kind 3: count, capacity
    int32_t tileCapacity = 0;
    RoomTile* tiles = nullptr;  // kind 3: tileCount records in the shared store
};

class CLayer : public ZZObjectBase {
  public:
    CLayer();
    ~CLayer() override = default;

    void Append(CLayerElement* element);
    void Unlink(CLayerElement* element);

    int32_t m_id = -1;
    int32_t m_depth = 0;
    CLayerElement* m_pFirst = nullptr;
    CLayerElement* m_pLast = nullptr;
    int32_t m_count = 0;
    CLayer* m_pNext = nullptr;
    CLayer* m_pPrevious = nullptr;
};

// Once per process: fills the pools and allocates the tile store.
void Layers_Init();
// Builds the layer list of a running copy from its definition layers, then
// attaches the room's own instances (active and deactivated), in the order of
// the instance id map; other instances the map holds stay off the layers.
void Layers_Build(CRoom* room);
// Returns every element and layer to its pool; instances leave their layers
// (keeping their layer ids). Also empties the tile store, so entering rooms
// again does not grow it without bound.
void Layers_Clear();
void Layer_AttachInstance(CInstance* instance);
void Layer_DetachInstance(CInstance* instance);
void Layer_InsertByDepth(CLayer* layer);
void Layer_AddTiles(CLayer* layer, const RoomLayerElement* definition);
// Frees the pools, layers and store (process exit).
void Layers_Free();

// The layer list, ascending depth.
CLayer* Layers_First();
int32_t Layers_Count();
// Reserves n records of the shared tile store; null when n is not positive.
RoomTile* Layers_ReserveTiles(int32_t n);
int32_t Layers_TileStoreCapacity();
int32_t Layers_TileStoreUsed();
