/*
 * Keeps the rooms: their definitions as loaded or built by calls, and the live instances, tiles,
 * views and physics world of a running one. Load reads a definition out of the data block through
 * a checked reader, and CopyFrom turns a definition, or a room already running, into live
 * contents. Live instances sit in an active or a deactivated list; marks set on them take effect
 * when RemoveDestroyed and ApplyActivation walk those lists. Instances must go before the physics
 * world that holds their bodies, and the world must exist before new instances make theirs.
 */
#include "Files/Room/Room_Class.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "Files/Base/Console.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// The last id given out. Ids are raised before use, so the first is 1, and after setting the
// counter to 100 the next is 101.
int32_t g_instanceIdCounter = 0;
int32_t g_tileIdCounter = 0;

// Null stays null, distinct from an empty text. The copy is a MemoryManager block because the text
// fields are released with MEM_FREE.
char* CopyText(const char* text) {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(n)));
    std::memcpy(copy, text, n);
    return copy;
}

// The old text is freed before the new one is copied, so text must not point into the field's
// current value.
void ReplaceText(char** field, const char* text) {
    MEM_FREE(*field);
    *field = CopyText(text);
}

// The top byte is the alpha, the lower three the blend colour: 0x80FFFFFF gives about 0.502 and
// 0xFFFFFF.
float AlphaOf(uint32_t colour) { return static_cast<float>(colour >> 24) / 255.0f; }
int32_t BlendOf(uint32_t colour) { return static_cast<int32_t>(colour & 0xFFFFFF); }

// Stretch scales a background to the room, per axis, when the background
// exists and that size is above 0.
void StretchToRoom(RoomBackground* b, int32_t roomWidth, int32_t roomHeight) {
    int32_t w = 0, h = 0;
    // Without the hook, or for a background that does not exist, the scales stay as they are.
    if (g_RoomHooks.backgroundSize == nullptr || !g_RoomHooks.backgroundSize(b->index, &w, &h)) return;
    // A background 320 wide in a room 640 wide gets a scale of 2.
    if (w > 0) b->xscale = static_cast<float>(roomWidth) / static_cast<float>(w);
    if (h > 0) b->yscale = static_cast<float>(roomHeight) / static_cast<float>(h);
}

bool BackgroundIndexValid(int32_t index) {
    // -1 stands for no background and is valid. Without the hook existence cannot be asked, so
    // other indices pass unless they are below -1.
    if (index == -1 || g_RoomHooks.backgroundSize == nullptr) return index >= -1;
    int32_t w, h;
    return index >= 0 && g_RoomHooks.backgroundSize(index, &w, &h);
}

// Checked reads of one ROOM entry; the first failure is kept in *error.
class EntryReader {
  public:
    // Keeps a reference to the block, which must outlive the reader.
    EntryReader(const AssetBlock& block, std::string* error) : b_(block), error_(error) {}

    // Returns false so that a caller can report and leave in one statement. As the first text is
    // kept, the innermost failure is the one reported. Longer texts are cut to 511 characters.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (error_ != nullptr && error_->empty()) *error_ = text;
        return false;
    }
    bool S32(uint32_t at, int32_t* out) { return b_.S32(at, out) || Fail("a field at %u lies outside the block", at); }
    bool U32(uint32_t at, uint32_t* out) { return b_.U32(at, out) || Fail("a field at %u lies outside the block", at); }
    bool F32(uint32_t at, float* out) { return b_.F32(at, out) || Fail("a field at %u lies outside the block", at); }
    bool Words(uint32_t at, int32_t n, int32_t* out) {
        // The whole record is checked once, in 64 bits, so the single reads below need no check of
        // their own.
        if (!b_.Has(at, uint64_t(n) * 4)) return Fail("a record at %u lies outside the block", at);
        for (int32_t i = 0; i < n; ++i) b_.S32(at + 4 * uint32_t(i), &out[i]);
        return true;
    }
    // A {count, offsets} list; offset 0 is an empty list.
    bool List(uint32_t at, uint32_t* count, const char* what) {
        *count = 0;
        if (at == 0) return true;
        if (!U32(at, count)) return false;
        if (!b_.Has(at + 4, uint64_t{*count} * 4)) return Fail("the %s list at %u runs past the block", what, at);
        return true;
    }
    // Valid only after List has accepted the list and for i below its count. Item 2 of a list at
    // 100 is read from 112.
    uint32_t Item(uint32_t list, uint32_t i) {
        uint32_t v = 0;
        b_.U32(list + 4 + 4 * i, &v);
        return v;
    }
    bool Text(uint32_t at, const char** out) {
        uint32_t offset = 0;
        // Three outcomes: offset 0 is a valid absent text (null), a good offset gives the text,
        // and one that the block cannot resolve fails.
        if (!U32(at, &offset)) return false;
        *out = offset == 0 ? nullptr : b_.String(offset);
        return offset == 0 || *out != nullptr || Fail("a text reference at %u does not hold", at);
    }
    // A background slot or tile naming a missing background is kept: it is
    // simply not drawn (the renderer draws only backgrounds that exist). Each
    // is noted once, as the room loads.
    void Background(int32_t index, const char* what) {
        if (BackgroundIndexValid(index) || g_pDebugConsole == nullptr) return;
        g_pDebugConsole->Output("Room %s: %s names background %d, which does not exist; it is not drawn\n",
                                room_ != nullptr ? room_ : "", what, index);
    }
    void SetRoomName(const char* name) { room_ = name; }
    bool TileRecord(uint32_t at, RoomTileDef* t) {
        int32_t w[12];
        if (!Words(at, 12, w)) return false;
        *t = RoomTileDef{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], 0.0f, 0.0f, uint32_t(w[11])};
        // Words 9 and 10 hold the bits of floats, so they are copied and not converted: 0x3F800000
        // must become 1.0, not 1065353216.
        std::memcpy(&t->xscale, &w[9], 4);
        std::memcpy(&t->yscale, &w[10], 4);
        Background(t->background, "a tile");
        return true;
    }
    bool TileList(uint32_t at, std::vector<RoomTileDef>* out) {
        uint32_t count;
        if (!List(at, &count, "tile")) return false;
        // List has already shown that this many offsets lie in the block, which bounds the
        // allocation by the size of the data.
        out->resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            if (!TileRecord(Item(at, i), &(*out)[i])) return false;
        }
        return true;
    }
    // Background record words 0-9 (visible .. stretch); x, y and the speeds
    // are integers.
    bool BackgroundRecord(const int32_t* w, RoomBackground* r, int32_t roomWidth, int32_t roomHeight) {
        r->visible = w[0] != 0;
        r->foreground = w[1] != 0;
        r->index = w[2];
        r->x = static_cast<float>(w[3]);
        r->y = static_cast<float>(w[4]);
        r->htiled = w[5] != 0;
        r->vtiled = w[6] != 0;
        r->hspeed = static_cast<float>(w[7]);
        r->vspeed = static_cast<float>(w[8]);
        Background(r->index, "a room background");
        // Comes after the index is set, because the stretch looks the background up by it.
        if (w[9] != 0) StretchToRoom(r, roomWidth, roomHeight);
        return true;
    }

  private:
    const AssetBlock& b_;
    std::string* error_;
    const char* room_ = nullptr;
};

// A float of the data truncated to int32; false for values no int32 holds.
bool Truncate(float v, int32_t* out) {
    // Written as a negated range so that NaN fails too. The lower bound is the first float below
    // -2147483648, and the upper one is the first that is too large.
    if (!(v > -2147483904.0f && v < 2147483648.0f)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- counters

int32_t Room_NewInstanceId() { return ++g_instanceIdCounter; }
int32_t Room_NewTileId() { return ++g_tileIdCounter; }
void Room_SetInstanceIdCounter(int32_t value) { g_instanceIdCounter = value; }
void Room_SetTileIdCounter(int32_t value) { g_tileIdCounter = value; }
int32_t Room_InstanceIdCounter() { return g_instanceIdCounter; }
int32_t Room_TileIdCounter() { return g_tileIdCounter; }

// Turns a stored tile into a live one: whole-number positions and depth become floats, and the
// packed colour is split into blend and alpha.
RoomTile RoomTile_FromDef(const RoomTileDef& d) {
    RoomTile t;
    t.x = static_cast<float>(d.x);
    t.y = static_cast<float>(d.y);
    t.background = d.background;
    t.left = d.left;
    t.top = d.top;
    t.width = d.width;
    t.height = d.height;
    t.depth = static_cast<float>(d.depth);
    t.id = d.id;
    t.xscale = d.xscale;
    t.yscale = d.yscale;
    t.blend = BlendOf(d.colour);
    t.alpha = AlphaOf(d.colour);
    t.visible = true;
    return t;
}

// ---------------------------------------------------------------- CRoom

CRoom::CRoom() { Clear(); }

CRoom::~CRoom() {
    // Instances first: their bodies belong to the world.
    Clear();
    MEM_FREE(m_pCaption);
    MEM_FREE(m_pCreationCodeName);
    // Clear leaves the name alone, so a room keeps it through CopyFrom, and it has to be freed
    // here.
    MEM_FREE(m_pName);
}

// Refreshes the view on each call. The world and speed are copied values, so a view taken before
// SetPhysicsWorld still names the old world; call this again after such a change.
InstanceRoomView* CRoom::View() {
    m_view.active = &m_active;
    m_view.deactivated = &m_deactivated;
    m_view.physicsWorld = m_pPhysicsWorld;
    m_view.speed = m_speed;
    m_view.pendingActivations = &m_pendingActivations;
    return &m_view;
}

// Brings the room back to its defaults and frees what it owns except the name. Load and CopyFrom
// start with it, so neither mixes old and new contents.
void CRoom::Clear() {
    // Both instance lists go before the world, since their bodies belong to it.
    DeleteAllInstances();
    DeleteAllDeactivated();
    delete m_pPhysicsWorld;
    m_pPhysicsWorld = nullptr;
    m_lastTile = 0;
    MEM_FREE(m_pCaption);
    m_pCaption = nullptr;
    m_speed = 30;
    m_width = 640;
    m_height = 480;
    m_persistent = false;
    m_colour = 0xC0C0C0;
    m_showColour = true;
    for (RoomBackground& b : m_backgrounds) b = RoomBackground{};
    m_viewsEnabled = m_clearViewBackground = m_clearDisplayBuffer = false;
    for (RoomView& v : m_views) {
        // The surface belongs to this room's view slot, not to the settings, and so survives the
        // reset.
        int32_t surface = v.surfaceId;
        v = RoomView{};
        v.surfaceId = surface;
    }
    MEM_FREE(m_pCreationCodeName);
    m_pCreationCodeName = nullptr;
    // Drops this room's share only; rooms copied from it keep the code alive.
    m_creationCode.reset();
    m_physicsWorld = false;
    m_gravityX = m_gravityY = 0;
    m_pixelsToMetres = 0.0f;
    m_createdIds.clear();
    m_createdInstances.clear();
    m_hasDefinition = false;
    m_definitionSpeed = 30;
    m_tiles.clear();
    m_tiles.shrink_to_fit();
    m_definitionTiles.clear();
    m_definitionInstances.clear();
    FreeDefinitionLayers();
}

void CRoom::FreeDefinitionLayers() {
    while (m_pFirstLayer != nullptr) {
        // The next pointer is read before its holder is deleted.
        RoomLayerDef* n = m_pFirstLayer->next;
        delete m_pFirstLayer;
        m_pFirstLayer = n;
    }
    m_pLastLayer = nullptr;
    m_layerCount = 0;
}

void CRoom::SetName(const char* text) { ReplaceText(&m_pName, text); }

// Replaces the world. The speed and gravity are read from the members here, so they must be set
// first, as Load does. No instance may still have a body in the old world.
void CRoom::SetPhysicsWorld(float pixelsToMetres) {
    delete m_pPhysicsWorld;
    m_pPhysicsWorld = new CPhysicsWorld(pixelsToMetres, m_speed);
    if (g_RoomHooks.setWorldGravity)
        g_RoomHooks.setWorldGravity(m_pPhysicsWorld, static_cast<float>(m_gravityX), static_cast<float>(m_gravityY));
}

// Fills the room from its entry in the block. On failure it returns false with the room partly
// filled; what was read is already attached to the room, so the next Clear releases it.
bool CRoom::Load(const AssetBlock& block, uint32_t entry, int32_t version, std::string* error) {
    Clear();
    m_hasDefinition = true;
    EntryReader r(block, error);
    const char* name = nullptr;
    const char* caption = nullptr;
    int32_t w[14];
    // The entry starts with two text offsets, followed by twelve words from offset 8 up to 56.
    if (!r.Text(entry, &name) || !r.Text(entry + 4, &caption) || !r.Words(entry + 8, 12, w)) return false;
    SetName(name);
    // The reader gets the room's own copy of the name, which stays in place while the rest is
    // loaded.
    r.SetRoomName(m_pName);
    ReplaceText(&m_pCaption, caption);
    m_width = w[0];
    m_height = w[1];
    m_speed = w[2];
    m_persistent = w[3] != 0;
    m_colour = w[4];
    m_showColour = w[5] != 0;
    const int32_t code = w[6];
    const uint32_t flags = static_cast<uint32_t>(w[7]);
    const uint32_t lists[4] = {uint32_t(w[8]), uint32_t(w[9]), uint32_t(w[10]), uint32_t(w[11])};
    // -1 means that the room has no creation code.
    if (code < -1) return r.Fail("its creation code %d is not a code index", code);
    if (Code_CodePresent() || Code_CompiledMode()) {
        ReplaceText(&m_pCreationCodeName, "");
        if (code >= 0) m_creationCode = std::make_shared<CCode>(code, 0);
    }
    m_viewsEnabled = (flags & 0x1) != 0;
    m_clearViewBackground = (flags & 0x2) != 0;
    // This bit works the other way round: when set, it turns the clearing off.
    m_clearDisplayBuffer = (flags & 0x4) == 0;
    // The upper half of the flags is a version of its own. Flags of 0x00020001 mean version 2 with
    // views enabled.
    const uint32_t dataVersion = flags >> 16;

    // Older data has no physics fields; the room then keeps what Clear set, which is no physics.
    if (version > 5) {
        int32_t on = 0;
        float gx = 0.0f, gy = 0.0f, ptm = 0.0f;
        if (!r.S32(entry + 56, &on) || !r.F32(entry + 76, &gx) || !r.F32(entry + 80, &gy) || !r.F32(entry + 84, &ptm))
            return false;
        // Gravity is kept in whole numbers, cut toward zero: 9.8 becomes 9 and -9.8 becomes -9.
        if (!Truncate(gx, &m_gravityX) || !Truncate(gy, &m_gravityY)) return r.Fail("its gravity is not a number");
        m_physicsWorld = on != 0;
        m_pixelsToMetres = ptm;
        // The negated comparison also catches NaN. The scale is tested only when physics is on, so
        // a room without it may hold any value.
        if (m_physicsWorld && !(ptm > 0.0f && std::isfinite(ptm)))
            return r.Fail("its physics scale %g is not a positive number", double(ptm));
        if (m_physicsWorld) SetPhysicsWorld(ptm);
    }

    uint32_t count;
    if (!r.List(lists[0], &count, "background")) return false;
    // The slots are a fixed array, so the count has to be refused before the loop writes to them.
    if (count > ROOM_BACKGROUND_COUNT) return r.Fail("it has %u backgrounds; a room holds 8", count);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t b[10];
        if (!r.Words(r.Item(lists[0], i), 10, b) || !r.BackgroundRecord(b, &m_backgrounds[i], m_width, m_height))
            return false;
    }
    if (!r.List(lists[1], &count, "view")) return false;
    if (count > ROOM_VIEW_COUNT) return r.Fail("it has %u views; a room holds 8", count);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t v[14];
        if (!r.Words(r.Item(lists[1], i), 14, v)) return false;
        RoomView& view = m_views[i];
        view.visible = v[0] != 0;
        view.xview = static_cast<float>(v[1]);
        view.yview = static_cast<float>(v[2]);
        view.wview = static_cast<float>(v[3]);
        view.hview = static_cast<float>(v[4]);
        view.xport = v[5];
        view.yport = v[6];
        view.wport = v[7];
        view.hport = v[8];
        view.angle = 0.0f;
        view.hborder = v[9];
        view.vborder = v[10];
        view.hspeed = v[11];
        view.vspeed = v[12];
        view.object = v[13];
        // Negative values are left unchecked, since they name no object.
        if (view.object >= 0 && !Object_Exists(view.object))
            return r.Fail("view %u follows object %d, which does not exist", i, view.object);
    }
    if (!r.List(lists[2], &count, "instance")) return false;
    m_definitionInstances.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t d[9];
        if (!r.Words(r.Item(lists[2], i), 9, d)) return false;
        RoomInstanceDef& inst = m_definitionInstances[i];
        inst.x = d[0];
        inst.y = d[1];
        inst.object = d[2];
        inst.id = d[3];
        // The scales, and the angle below, are floats stored by their bits; d[4] between the id
        // and the scales is the code index.
        std::memcpy(&inst.xscale, &d[5], 4);
        std::memcpy(&inst.yscale, &d[6], 4);
        inst.colour = static_cast<uint32_t>(d[7]);
        std::memcpy(&inst.angle, &d[8], 4);
        if (inst.object >= 0 && !Object_Exists(inst.object))
            return r.Fail("instance %d is of object %d, which does not exist", inst.id, inst.object);
        if (d[4] < -1) return r.Fail("instance %d has creation code %d, which is not a code index", inst.id, d[4]);
        inst.code = -1;
        if (d[4] >= 0) {
            // Success is judged by the table having grown: an unchanged count means that nothing
            // was added.
            const int32_t before = g_CodeTableCount;
            inst.code = Code_Add(d[4], 0);
            if (g_CodeTableCount == before)
                return r.Fail("the code table has no room for the creation code of instance %d", inst.id);
        }
    }
    if (!r.TileList(lists[3], &m_definitionTiles)) return false;

    // The layer list exists from data version 2 on, and an offset of 0 means that there are no
    // layers.
    if (dataVersion > 1) {
        uint32_t layers = 0;
        if (!r.U32(entry + 88, &layers)) return false;
        if (layers != 0 && !LoadLayers(block, layers, error)) return false;
    }
    return true;
}

// Reads the layers in the order of the data, which later decides which layer wins when two list
// the same instance. The first three words of a record are id, kind and order; the meaning of the
// fourth depends on the kind.
bool CRoom::LoadLayers(const AssetBlock& block, uint32_t list, std::string* error) {
    EntryReader r(block, error);
    r.SetRoomName(m_pName);
    uint32_t count;
    if (!r.List(list, &count, "layer")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = r.Item(list, i);
        int32_t head[4];
        if (!r.Words(at, 4, head)) return false;
        // Computed in 64 bits so that a large order is caught by the check below. Order 0 gives
        // depth 100, 3 gives 400 and -1 gives 0.
        const int64_t depth = int64_t{head[2]} * 100 + 100;
        if (depth < INT32_MIN || depth > INT32_MAX) return r.Fail("layer %d has order %d", head[0], head[2]);
        // The last branch below takes whatever is neither background nor instances as tiles, so
        // unknown kinds have to stop here.
        if (head[1] < LAYER_KIND_BACKGROUND || head[1] > LAYER_KIND_TILES)
            return r.Fail("layer %d has unknown kind %d", head[0], head[1]);
        auto* def = new RoomLayerDef();
        def->id = head[0];
        def->kind = head[1];
        def->depth = static_cast<int32_t>(depth);
        // Linked in before its contents are read, so a failure further down leaves it with the
        // room, to be freed by Clear. The background element is attached early for the same
        // reason.
        AppendDefinitionLayer(def);
        if (def->kind == LAYER_KIND_BACKGROUND) {
            int32_t b[11];
            auto* e = new RoomLayerElement();
            e->kind = LAYER_KIND_BACKGROUND;
            def->Append(e);
            // The background record begins at the fourth word of the layer, hence offset 12. It
            // has the ten words of a room background and a colour as the eleventh.
            if (!r.Words(at + 12, 11, b) || !r.BackgroundRecord(b, &e->background, m_width, m_height)) return false;
            e->background.blend = BlendOf(uint32_t(b[10]));
            e->background.alpha = AlphaOf(uint32_t(b[10]));
        } else if (def->kind == LAYER_KIND_INSTANCES) {
            // Here the fourth word is a count, with the instance ids following directly from
            // offset 16.
            uint32_t n = uint32_t(head[3]);
            if (!block.Has(at + 16, uint64_t{n} * 4)) return r.Fail("layer %d lists more ids than it holds", def->id);
            for (uint32_t k = 0; k < n; ++k) {
                auto* e = new RoomLayerElement();
                e->kind = LAYER_KIND_INSTANCES;
                block.S32(at + 16 + 4 * k, &e->instanceId);
                def->Append(e);
            }
        } else {
            std::vector<RoomTileDef> tiles;
            // For tiles the fourth word is the offset of a tile list elsewhere in the block.
            if (!r.TileList(uint32_t(head[3]), &tiles)) return false;
            // An empty list leaves a layer without elements.
            if (!tiles.empty()) {
                auto* e = new RoomLayerElement();
                e->kind = LAYER_KIND_TILES;
                e->tiles = std::move(tiles);
                def->Append(e);
            }
        }
    }
    return true;
}

void CRoom::AppendDefinitionLayer(RoomLayerDef* def) {
    LinkAtTail(m_pFirstLayer, m_pLastLayer, def);
    ++m_layerCount;
}

// Marks the room as having a definition, though an empty one, so that CopyFrom with
// createInstances builds from what is added afterwards.
void CRoom::InitNewDefinition() {
    m_hasDefinition = true;
    m_definitionSpeed = 30;
    m_definitionInstances.clear();
    m_definitionTiles.clear();
}

// Makes separate records throughout, so either room can be cleared without touching the other. The
// copies go behind layers already present; CopyFrom has emptied the list beforehand.
void CRoom::CopyLayersFrom(const CRoom* source) {
    for (const RoomLayerDef* s = source->m_pFirstLayer; s != nullptr; s = s->next) {
        auto* def = new RoomLayerDef();
        def->id = s->id;
        def->kind = s->kind;
        def->depth = s->depth;
        def->visible = s->visible;
        for (const RoomLayerElement* e = s->first; e != nullptr; e = e->next) {
            auto* copy = new RoomLayerElement();
            copy->kind = e->kind;
            copy->background = e->background;
            copy->instanceId = e->instanceId;
            copy->tiles = e->tiles;
            def->Append(copy);
        }
        AppendDefinitionLayer(def);
    }
}

// Gives the id of the first instance layer that lists the instance, or -1 when none does.
int32_t CRoom::FindInstanceLayer(int32_t instanceId) const {
    for (const RoomLayerDef* d = m_pFirstLayer; d != nullptr; d = d->next) {
        if (d->kind != LAYER_KIND_INSTANCES) continue;
        for (const RoomLayerElement* e = d->first; e != nullptr; e = e->next) {
            if (e->instanceId == instanceId) return d->id;
        }
    }
    return -1;
}

// Rebuilds this room from another one, which must not be this room itself because Clear comes
// first. Settings, world and layers are copied before the instances, which depend on them.
// Definition instances are made new when asked for, and the source's live instances are copied in
// either case.
void CRoom::CopyFrom(const CRoom* s, bool createInstances) {
    Clear();
    if (s == nullptr) return;
    ReplaceText(&m_pCaption, s->m_pCaption);
    ReplaceText(&m_pCreationCodeName, s->m_pCreationCodeName);
    m_width = s->m_width;
    m_height = s->m_height;
    m_speed = s->m_speed;
    m_persistent = s->m_persistent;
    m_colour = s->m_colour;
    m_showColour = s->m_showColour;
    m_creationCode = s->m_creationCode;
    m_physicsWorld = s->m_physicsWorld;
    m_gravityX = s->m_gravityX;
    m_gravityY = s->m_gravityY;
    m_pixelsToMetres = s->m_pixelsToMetres;
    for (int32_t i = 0; i < ROOM_BACKGROUND_COUNT; ++i) m_backgrounds[i] = s->m_backgrounds[i];
    m_viewsEnabled = s->m_viewsEnabled;
    m_clearViewBackground = s->m_clearViewBackground;
    m_clearDisplayBuffer = s->m_clearDisplayBuffer;
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        // The view settings are taken over, but the surface stays that of this room.
        int32_t surface = m_views[i].surfaceId;
        m_views[i] = s->m_views[i];
        m_views[i].surfaceId = surface;
    }
    // A copy world: the definition's settings and gravity, none of its bodies.
    if (s->m_pPhysicsWorld != nullptr) m_pPhysicsWorld = new CPhysicsWorld(*s->m_pPhysicsWorld);
    m_hasDefinition = s->m_hasDefinition;
    // A duplicate carries the definition lists itself. Other copies take just the flag and get
    // live contents below.
    if (m_isDuplicate) {
        m_hasDefinition = true;
        m_definitionSpeed = s->m_definitionSpeed;
        m_definitionInstances = s->m_definitionInstances;
        m_definitionTiles = s->m_definitionTiles;
    }
    CopyLayersFrom(s);

    // Taken after the world is made, since the view holds the world as it is at the moment of the
    // call.
    InstanceRoomView* view = View();
    // The layer of each listed instance id, the first instance layer listing
    // it (as FindInstanceLayer answers), gathered once rather than searched
    // per instance.
    std::unordered_map<int32_t, int32_t> layerOf;
    for (const RoomLayerDef* d = m_pFirstLayer; d != nullptr; d = d->next) {
        if (d->kind != LAYER_KIND_INSTANCES) continue;
        // emplace leaves an existing entry alone, so an id listed in layers 3 and 7 stays with 3
        // when that layer comes first.
        for (const RoomLayerElement* e = d->first; e != nullptr; e = e->next) layerOf.emplace(e->instanceId, d->id);
    }
    // Every instance made here joins the active list in one sorted merge at
    // the end, in the order made: a walk from the list's head per instance
    // would make a room start quadratic in its instance count.
    std::vector<CInstance*> made;
    made.reserve(s->m_definitionInstances.size() + size_t(s->m_active.count));
    if (createInstances && s->m_hasDefinition) {
        for (const RoomInstanceDef& d : s->m_definitionInstances) {
            // A definition without an object makes no instance.
            if (d.object < 0) continue;
            auto* inst = new CInstance(static_cast<float>(d.x), static_cast<float>(d.y), d.id, d.object, true);
            inst->creationCode = Code_Get(d.code);
            // Scale and angle are in place before CreatePhysicsBody runs, so the instance already
            // has its final shape values by then.
            inst->SetImageXScale(d.xscale);
            inst->SetImageYScale(d.yscale);
            inst->imageBlend = static_cast<uint32_t>(BlendOf(d.colour));
            inst->imageAlpha = AlphaOf(d.colour);
            inst->SetImageAngle(d.angle);
            inst->CreatePhysicsBody(view);
            const auto layer = layerOf.find(d.id);
            // An instance that no layer lists gets -1.
            inst->layerId = layer != layerOf.end() ? layer->second : -1;
            made.push_back(inst);
            Instance_EnterIdMap(inst);
            // The two lists grow together, so the same position in both means the same instance.
            m_createdIds.push_back(inst->id);
            m_createdInstances.push_back(inst);
        }
        m_tiles.resize(s->m_definitionTiles.size());
        for (size_t i = 0; i < m_tiles.size(); ++i) m_tiles[i] = RoomTile_FromDef(s->m_definitionTiles[i]);
    } else if (!m_isDuplicate) {
        m_tiles = s->m_tiles;
    }

    for (CInstance* p = s->m_active.first; p != nullptr; p = p->next) {
        // The copy keeps the id of the original, so both rooms can hold an instance with the same
        // id.
        auto* inst = new CInstance(p->x, p->y, p->id, p->objectIndex, false);
        inst->CopyFrom(p, true);
        made.push_back(inst);
        Instance_EnterIdMap(inst);
    }
    m_active.InsertAllByDepth(made.data(), static_cast<int32_t>(made.size()));
    for (CInstance* p = s->m_deactivated.first; p != nullptr; p = p->next) {
        auto* inst = new CInstance(p->x, p->y, p->id, p->objectIndex, false);
        inst->CopyFrom(p, false);
        // The deactivated list is not sorted by depth, so appending keeps the order of the source.
        m_deactivated.AppendTail(inst);
        Instance_EnterIdMap(inst);
    }
}

// ------------------------------------------------------------ definitions

int32_t CRoom::AddDefinitionInstance(int32_t x, int32_t y, int32_t object) {
    // Records a definition only; the instance itself is made when a CopyFrom builds a room from
    // this one.
    RoomInstanceDef d;
    d.x = x;
    d.y = y;
    d.object = object;
    d.id = Room_NewInstanceId();
    m_definitionInstances.push_back(d);
    return d.id;
}

int32_t CRoom::AddDefinitionTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height,
                                 int32_t x, int32_t y, int32_t depth, float xscale, float yscale, uint32_t colour) {
    // The values follow the order of the record's fields, and the id comes from the tile counter.
    RoomTileDef t{x, y, background, left, top, width, height, depth, Room_NewTileId(), xscale, yscale, colour};
    m_definitionTiles.push_back(t);
    return t.id;
}

void CRoom::ClearDefinitionTiles() { m_definitionTiles.clear(); }

// -------------------------------------------------------------- instances

CInstance* CRoom::AddInstance(float x, float y, int32_t object) {
    auto* inst = new CInstance(x, y, Room_NewInstanceId(), object, true);
    // The view is refreshed right here, so the body goes to the room's current world. The instance
    // then joins the depth list, the id map and its layer.
    inst->CreatePhysicsBody(View());
    m_active.InsertByDepth(inst);
    Instance_EnterIdMap(inst);
    Layer_AttachInstance(inst);
    return inst;
}

// The list must be the one the instance is linked in. Layer and list let go of it before it is
// deleted, so neither keeps a pointer to freed memory.
void CRoom::DeleteFrom(InstanceList& list, CInstance* instance) {
    Layer_DetachInstance(instance);
    list.Remove(instance);
    // The destructor takes it out of its objects' lists, the pending lists
    // and the id map (its own element, even when another instance shares
    // its id).
    delete instance;
}

void CRoom::DeleteInstance(CInstance* instance) {
    if (instance == nullptr) return;
    // The mark may have changed since activation was last applied: the list
    // is the one the instance is linked in.
    DeleteFrom(instance->roomList == &m_deactivated ? m_deactivated : m_active, instance);
}

void CRoom::DeleteAllInstances() {
    while (m_active.first != nullptr) DeleteFrom(m_active, m_active.first);
}

void CRoom::DeleteAllDeactivated() {
    while (m_deactivated.first != nullptr) DeleteFrom(m_deactivated, m_deactivated.first);
}

void CRoom::RemoveDestroyed() {
    // Each marked instance leaves the room list during the walk, where its
    // neighbours are at hand. The rest of its removal (layer, object lists,
    // id map, the record itself) touches what was allocated with it, so
    // unless a physics world is there (its bodies go in list order) it runs
    // in address order: after a pass that destroyed many instances that
    // follows the memory they were made in, where the depth order of a large
    // room scatters the work over all of it. No code runs in between.
    std::vector<CInstance*> gone;
    for (CInstance* p = m_active.first; p != nullptr;) {
        // Read first, because Remove unlinks p.
        CInstance* next = p->next;
        if (p->marked) {
            m_active.Remove(p);
            gone.push_back(p);
        }
        p = next;
    }
    // std::less gives a total order over unrelated pointers, which the plain < operator does not
    // promise.
    if (m_pPhysicsWorld == nullptr) std::sort(gone.begin(), gone.end(), std::less<>());
    for (CInstance* p : gone) {
        Layer_DetachInstance(p);
        delete p;
    }
}

// Moves instances to the list that their mark asks for. The marks can be set during a walk by
// other code without disturbing the lists; the links change here.
void CRoom::ApplyActivation() {
    // Reactivated instances join the active list in one sorted merge, in the
    // order of the deactivated list (activating them all is linear).
    std::vector<CInstance*> back;
    for (CInstance* p = m_deactivated.first; p != nullptr;) {
        CInstance* next = p->next;
        if (!p->deactivated) {
            m_deactivated.Remove(p);
            back.push_back(p);
            // An active instance is also in the lists of its objects; it joins them here and
            // leaves them in the second walk.
            p->JoinObjectLists();
        }
        p = next;
    }
    // The second walk passes these instances too, but their mark is clear, so none of them goes
    // straight back.
    m_active.InsertAllByDepth(back.data(), static_cast<int32_t>(back.size()));
    for (CInstance* p = m_active.first; p != nullptr;) {
        CInstance* next = p->next;
        if (p->deactivated) {
            m_active.Remove(p);
            m_deactivated.AppendTail(p);
            p->LeaveObjectLists();
        }
        p = next;
    }
    // Every mark has been applied by now, so the pending entries have nothing left to say.
    m_pendingActivations.count = 0;
}

// Moves each background by one step of its speed per call, whether it is visible or not.
void CRoom::ScrollBackgrounds() {
    for (RoomBackground& b : m_backgrounds) {
        b.x += b.hspeed;
        b.y += b.vspeed;
    }
}

// ------------------------------------------------------------------ tiles

int32_t CRoom::AddTile(const RoomTile& tile) {
    // Grows by ten records at a time: a full store of 40 gets room for 50. Growing moves the
    // records, so pointers to tiles do not survive it, while indices do.
    if (m_tiles.size() == m_tiles.capacity()) m_tiles.reserve(m_tiles.capacity() + 10);
    m_tiles.push_back(tile);
    // The id passed in is replaced by a new one.
    m_tiles.back().id = Room_NewTileId();
    m_lastTile = static_cast<int32_t>(m_tiles.size()) - 1;
    return m_lastTile;
}

int32_t CRoom::FindTile(int32_t id) {
    const int32_t n = static_cast<int32_t>(m_tiles.size());
    // Tries the last tile found or added first, which makes repeated calls for one tile cheap. The
    // index may be out of date after a deletion or a sort, so both its range and the id are tested
    // before it is used.
    if (m_lastTile >= 0 && m_lastTile < n && m_tiles[m_lastTile].id == id) return m_lastTile;
    for (int32_t i = 0; i < n; ++i) {
        if (m_tiles[i].id == id) {
            m_lastTile = i;
            return i;
        }
    }
    return -1;
}

void CRoom::DeleteTileAt(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(m_tiles.size())) return;
    // Later tiles move down by one, so indices above this one change. m_lastTile may now be wrong,
    // which FindTile allows for.
    m_tiles.erase(m_tiles.begin() + index);
    if (m_tiles.empty()) m_tiles.shrink_to_fit();
}

namespace {
bool TileHolds(const RoomTile& t, float px, float py) {
    // Left and top edges belong to the tile, right and bottom do not, so neighbours never share a
    // point. A tile at 32, 16 wide with scale 2, holds 32 up to but not including 64.
    return t.x <= px && px < t.x + t.width * t.xscale && t.y <= py && py < t.y + t.height * t.yscale;
}
}  // namespace

void CRoom::DeleteTilesAtDepth(float depth) {
    // Depths are compared exactly, without tolerance, as in the other depth methods.
    std::erase_if(m_tiles, [depth](const RoomTile& t) { return t.depth == depth; });
    if (m_tiles.empty()) m_tiles.shrink_to_fit();
}

void CRoom::DeleteTilesAt(float depth, float x, float y) {
    std::erase_if(m_tiles, [&](const RoomTile& t) { return t.depth == depth && TileHolds(t, x, y); });
    if (m_tiles.empty()) m_tiles.shrink_to_fit();
}

// Among the tiles of this depth that hold the point, picks the one whose centre is nearest; -1
// when there is none.
int32_t CRoom::FindTileAt(float depth, float x, float y) const {
    int32_t best = -1;
    // Squared distances to the centres in single precision, so ties fall as
    // the float sums make them.
    float bestDistance = 0.0f;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const RoomTile& t = m_tiles[i];
        if (t.depth != depth || !TileHolds(t, x, y)) continue;
        // A tile at 0 with width 32 and scale 1 has its centre at 16, so a point at 10 gives 6.
        const float dx = t.x + t.width * t.xscale / 2.0f - x;
        const float dy = t.y + t.height * t.yscale / 2.0f - y;
        const float d = dx * dx + dy * dy;
        // The strict comparison lets the earlier tile win a tie. The test of best accepts the
        // first candidate whatever its distance.
        if (best < 0 || d < bestDistance) {
            best = static_cast<int32_t>(i);
            bestDistance = d;
        }
    }
    return best;
}

void CRoom::HideTilesAtDepth(float depth) {
    for (RoomTile& t : m_tiles) {
        if (t.depth == depth) t.visible = false;
    }
}

void CRoom::ShowTilesAtDepth(float depth) {
    for (RoomTile& t : m_tiles) {
        if (t.depth == depth) t.visible = true;
    }
}

void CRoom::ShiftTilesAtDepth(float depth, float dx, float dy) {
    for (RoomTile& t : m_tiles) {
        if (t.depth == depth) {
            t.x += dx;
            t.y += dy;
        }
    }
}

// Changes the depths but not the order of the tiles, which stays as it was until SortTiles runs.
void CRoom::SetTilesDepth(float oldDepth, float newDepth) {
    for (RoomTile& t : m_tiles) {
        if (t.depth == oldDepth) t.depth = newDepth;
    }
}

// Looks for the first tile deeper than the one before it. Depths such as 30, 20, 20 have none, so
// an ordered list costs one pass and no moves.
void CRoom::SortTiles() {
    const size_t n = m_tiles.size();
    size_t i = 1;
    while (i < n && !(m_tiles[i].depth > m_tiles[i - 1].depth)) ++i;
    if (i >= n) return;
    // Stable insertion sort into non-increasing depth.
    for (; i < n; ++i) {
        // Everything before i is already in order, so sorting can start at the first rise. With
        // 10, 30, 20 the 30 moves to the front, and then the 20 goes between them: 30, 20, 10.
        RoomTile t = m_tiles[i];
        size_t j = i;
        // Stops at an equal depth, which keeps tiles of the same depth in their existing order.
        while (j > 0 && m_tiles[j - 1].depth < t.depth) {
            m_tiles[j] = m_tiles[j - 1];
            --j;
        }
        m_tiles[j] = t;
    }
}
