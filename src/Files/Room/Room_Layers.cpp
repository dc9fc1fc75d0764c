/*
 * Turns a room's definition layers into a depth-sorted linked list and takes it apart again. All
 * state hangs off g_layers, which State() creates on first use. Layers_Build fills the list from
 * backgrounds and tiles first, then hooks instances on by layer id, because an instance can only
 * attach to a layer already in the list. Layers_Clear hands every element and layer back to the
 * pools, and must run before the next build, since building adds to the list already there.
 */
#include "Files/Room/Room_Layers.h"

#include <cstring>
#include <type_traits>
#include <unordered_set>

#include "Files/Code/Code_Instance.h"
#include "Platform/MemoryManager.h"

static_assert(std::is_trivially_copyable_v<RoomTile>, "the tile store moves records by byte copies");

namespace {

// A free pool: Take hands out the most recently returned item; an empty pool
// first makes grow new items and doubles grow. The pool owns every item it
// ever made.
template <typename T>
class FreePool {
  public:
    // The first batch is made at once without doubling grow_. With 32, the pool starts at 32
    // items, the first empty Take adds 32 more (64 in total) and the next adds 64 (128), so each
    // refill doubles the total.
    explicit FreePool(int32_t firstBatch) : grow_(firstBatch) { Fill(); }
    ~FreePool() {
        for (T* item : made_) delete item;
    }
    FreePool(const FreePool&) = delete;
    FreePool& operator=(const FreePool&) = delete;

    T* Take() {
        if (free_.empty()) {
            Fill();
            grow_ *= 2;
        }
        T* item = free_.back();
        free_.pop_back();
        return item;
    }
    // The item must have come from this pool and be given back once: a second Give would let two
    // later Takes return the same pointer. Contents are left as they are, so whoever takes the
    // item resets it.
    void Give(T* item) { free_.push_back(item); }
    int32_t FreeCount() const { return static_cast<int32_t>(free_.size()); }

  private:
    void Fill() {
        for (int32_t i = 0; i < grow_; ++i) {
            made_.push_back(new T());
            free_.push_back(made_.back());
        }
    }
    int32_t grow_;
    std::vector<T*> made_;
    std::vector<T*> free_;
};

struct LayerState {
    LayerState() : layers(32), backgrounds(32), instances(256), tiles(32) {
        tileCapacity = 1024;
        tileStore = static_cast<RoomTile*>(MEM_ALLOC(int64_t{tileCapacity} * sizeof(RoomTile)));
    }
    ~LayerState() { MEM_FREE(tileStore); }

    CLayer* first = nullptr;
    CLayer* last = nullptr;
    int32_t count = 0;
    FreePool<CLayer> layers;
    FreePool<CLayerElement> backgrounds;
    FreePool<CLayerElement> instances;
    FreePool<CLayerElement> tiles;
    RoomTile* tileStore = nullptr;
    int32_t tileCapacity = 0;
    int32_t tileUsed = 0;
};

LayerState* g_layers = nullptr;

LayerState& State() {
    Layers_Init();
    return *g_layers;
}

// Kinds other than background and instances fall through to the tile pool. An element's kind must
// not change between Take and Give, or it would return to a pool that does not own it.
FreePool<CLayerElement>& PoolOf(int32_t kind) {
    LayerState& s = State();
    if (kind == LAYER_KIND_BACKGROUND) return s.backgrounds;
    if (kind == LAYER_KIND_INSTANCES) return s.instances;
    return s.tiles;
}

// Reads g_layers directly, so a lookup never creates the state. If two layers share an id, the one
// nearer the head is found.
CLayer* FindLayer(int32_t id) {
    if (g_layers == nullptr) return nullptr;
    for (CLayer* l = g_layers->first; l != nullptr; l = l->m_pNext) {
        if (l->m_id == id) return l;
    }
    return nullptr;
}

CLayerElement* TakeElement(int32_t kind) {
    CLayerElement* e = PoolOf(kind).Take();
    *e = CLayerElement{};
    // Set after the reset above, which clears the previous use's links and pointers and puts kind
    // back to 0.
    e->kind = kind;
    return e;
}

}  // namespace

// ------------------------------------------------------------ definitions

RoomLayerDef::~RoomLayerDef() {
    while (first != nullptr) {
        RoomLayerElement* n = first->next;
        delete first;
        first = n;
    }
}

void RoomLayerDef::Append(RoomLayerElement* e) {
    LinkAtTail(first, last, e);
    ++count;
}

// ---------------------------------------------------------------- CLayer

CLayer::CLayer() : ZZObjectBase(0, KIND_UNSET) {}

void CLayer::Append(CLayerElement* e) {
    LinkAtTail(m_pFirst, m_pLast, e);
    ++m_count;
}

// The element must be in this layer: at either end of the list it is this layer's own head or tail
// that moves, and the count drops without a check.
void CLayer::Unlink(CLayerElement* e) {
    if (e->previous != nullptr) {
        e->previous->next = e->next;
    } else {
        m_pFirst = e->next;
    }
    if (e->next != nullptr) {
        e->next->previous = e->previous;
    } else {
        m_pLast = e->previous;
    }
    e->next = e->previous = nullptr;
    --m_count;
}

// ------------------------------------------------------------ layer state

void Layers_Init() {
    if (g_layers == nullptr) g_layers = new LayerState();
}

void Layers_Free() {
    // Runs while the pools still exist, so instances drop their pointers to elements that the next
    // line deletes.
    Layers_Clear();
    delete g_layers;
    g_layers = nullptr;
}

CLayer* Layers_First() { return g_layers != nullptr ? g_layers->first : nullptr; }
int32_t Layers_Count() { return g_layers != nullptr ? g_layers->count : 0; }
int32_t Layers_TileStoreCapacity() { return State().tileCapacity; }
int32_t Layers_TileStoreUsed() { return State().tileUsed; }

RoomTile* Layers_ReserveTiles(int32_t n) {
    if (n <= 0) return nullptr;
    LayerState& s = State();
    // Summed in 64 bits so that a large request cannot wrap before the comparison. With 1000 used
    // and 1100 asked for, 2100 exceeds 1024, and doubling passes 2048 to stop at 4096.
    if (int64_t{s.tileUsed} + n > s.tileCapacity) {
        int64_t capacity = s.tileCapacity;
        while (int64_t{s.tileUsed} + n > capacity) capacity *= 2;
        auto* store = static_cast<RoomTile*>(MEM_ALLOC(capacity * int64_t{sizeof(RoomTile)}));
        if (s.tileUsed > 0) std::memcpy(store, s.tileStore, size_t(s.tileUsed) * sizeof(RoomTile));
        // Tile elements of the current layers point into the old array.
        for (CLayer* l = s.first; l != nullptr; l = l->m_pNext) {
            for (CLayerElement* e = l->m_pFirst; e != nullptr; e = e->next) {
                if (e->kind == LAYER_KIND_TILES && e->tiles != nullptr) e->tiles = store + (e->tiles - s.tileStore);
            }
        }
        MEM_FREE(s.tileStore);
        s.tileStore = store;
        s.tileCapacity = static_cast<int32_t>(capacity);
    }
    RoomTile* reserved = s.tileStore + s.tileUsed;
    s.tileUsed += n;
    return reserved;
}

void Layer_InsertByDepth(CLayer* layer) {
    LayerState& s = State();
    // Stops at the first strictly deeper layer, so equal depths keep their insertion order. Into
    // depths 0, 100, 100, a new 50 goes before the first 100, while a new 100 goes after both and
    // becomes the tail.
    CLayer* at = s.first;
    while (at != nullptr && !(at->m_depth > layer->m_depth)) at = at->m_pNext;
    layer->m_pNext = at;
    if (at == nullptr) {
        layer->m_pPrevious = s.last;
        if (s.last != nullptr) {
            s.last->m_pNext = layer;
        } else {
            s.first = layer;
        }
        s.last = layer;
    } else {
        layer->m_pPrevious = at->m_pPrevious;
        if (at->m_pPrevious != nullptr) {
            at->m_pPrevious->m_pNext = layer;
        } else {
            s.first = layer;
        }
        at->m_pPrevious = layer;
    }
    ++s.count;
}

void Layer_AddTiles(CLayer* layer, const RoomLayerElement* definition) {
    const int32_t n = static_cast<int32_t>(definition->tiles.size());
    CLayerElement* e = TakeElement(LAYER_KIND_TILES);
    // Borrowed from the definition, so its tile vector must outlive this element.
    e->tileDefs = &definition->tiles;
    e->tileCount = e->tileCapacity = n;
    // Appended first, so a store that moves while reserving carries it along.
    layer->Append(e);
    e->tiles = Layers_ReserveTiles(n);
    for (int32_t i = 0; i < n; ++i) e->tiles[i] = RoomTile_FromDef(definition->tiles[i]);
}

void Layers_Build(CRoom* room) {
    State();
    if (room != nullptr) {
        for (const RoomLayerDef* def = room->m_pFirstLayer; def != nullptr; def = def->next) {
            // A definition layer without elements gets no run-time layer, so instances carrying
            // its id find nothing to attach to. One holding only instance elements is still made,
            // though the loop below skips them: instances attach at the end.
            if (def->count <= 0) continue;
            CLayer* layer = State().layers.Take();
            layer->m_id = def->id;
            layer->m_depth = def->depth;
            layer->m_pFirst = layer->m_pLast = nullptr;
            layer->m_count = 0;
            for (const RoomLayerElement* d = def->first; d != nullptr; d = d->next) {
                if (d->kind == LAYER_KIND_BACKGROUND) {
                    CLayerElement* e = TakeElement(LAYER_KIND_BACKGROUND);
                    e->background = &d->background;
                    layer->Append(e);
                } else if (d->kind == LAYER_KIND_TILES) {
                    Layer_AddTiles(layer, d);
                }
            }
            Layer_InsertByDepth(layer);
        }
    }
    if (room == nullptr) return;
    // The id map may also hold instances of no room or of another (a kept
    // persistent room's deactivated ones, a caller's own): only this room's
    // go on its layers, in the map's order.
    std::unordered_set<const CInstance*> own;
    // Both lists are gathered into a set first, so each instance in the id map needs just one
    // lookup.
    own.reserve(size_t(room->m_active.count) + size_t(room->m_deactivated.count));
    for (const CInstance* p = room->m_active.first; p != nullptr; p = p->next) own.insert(p);
    for (const CInstance* p = room->m_deactivated.first; p != nullptr; p = p->next) own.insert(p);
    CHashMapIterator<CInstance> it;
    for (CInstance* p = InstanceIdMap().GetIterator(it); p != nullptr; p = CHashMap<CInstance>::IteratorNext(it)) {
        if (own.count(p) != 0) Layer_AttachInstance(p);
    }
}

void Layers_Clear() {
    if (g_layers == nullptr) return;
    LayerState& s = *g_layers;
    while (s.first != nullptr) {
        CLayer* layer = s.first;
        while (layer->m_pFirst != nullptr) {
            CLayerElement* e = layer->m_pFirst;
            layer->Unlink(e);
            if (e->kind == LAYER_KIND_INSTANCES && e->instance != nullptr) {
                // Layer_AttachInstance ignores instances still flagged as on a layer, so a kept
                // room's instances could not rejoin at the next build without this. layerId stays
                // and leads them back.
                e->instance->onLayer = false;
                e->instance->layerElement = nullptr;
            }
            PoolOf(e->kind).Give(e);
        }
        // The head moves on before the layer's links are cleared, as the next layer is reachable
        // only through m_pNext.
        s.first = layer->m_pNext;
        layer->m_pNext = layer->m_pPrevious = nullptr;
        s.layers.Give(layer);
    }
    s.last = nullptr;
    s.count = 0;
    // Every tile element has gone back to its pool, so no record is in use.
    s.tileUsed = 0;
}

void Layer_AttachInstance(CInstance* instance) {
    if (instance == nullptr || instance->onLayer) return;
    // An id of -1 means no layer chosen: the instance adopts the head layer, the one of lowest
    // depth, and keeps that id afterwards.
    if (instance->layerId == -1 && Layers_First() != nullptr) instance->layerId = Layers_First()->m_id;
    CLayer* layer = FindLayer(instance->layerId);
    // With an unknown id the instance stays off the layers and its flag stays false, so a later
    // call can try again.
    if (layer == nullptr) return;
    CLayerElement* e = TakeElement(LAYER_KIND_INSTANCES);
    e->instance = instance;
    layer->Append(e);
    instance->layerId = layer->m_id;
    instance->onLayer = true;
    instance->layerElement = e;
}

// The element sits in the layer of the instance's id: the id does not change
// while the instance is on a layer.
void Layer_DetachInstance(CInstance* instance) {
    if (instance == nullptr || !instance->onLayer) return;
    CLayerElement* e = instance->layerElement;
    CLayer* layer = FindLayer(instance->layerId);
    if (e != nullptr && layer != nullptr) {
        layer->Unlink(e);
        PoolOf(e->kind).Give(e);
    }
    // Cleared even if no layer matched, so the instance can be attached again.
    instance->onLayer = false;
    instance->layerElement = nullptr;
}
