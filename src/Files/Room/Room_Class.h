// CRoom: one class for both the room definitions of the room table and the
// running copy made from a definition whenever the room is entered. A
// definition keeps its instances and tiles only as definition entries; a
// running copy holds live instances (depth-ordered active list, arrival-order
// deactivated list) and run-time tile records.
//
// Ownership: a room owns its caption, names, records, definition entries,
// definition layers, tiles, physics world and every instance in its two
// lists. The creation code object is shared by a room and its copies and
// lives as long as the last of them. Thread: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Code_Instance.h"

class CCode;
class CPhysicsWorld;
class IBuffer;
struct AssetBlock;
struct RoomLayerDef;

constexpr int32_t ROOM_BACKGROUND_COUNT = 8;
constexpr int32_t ROOM_VIEW_COUNT = 8;

struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0.0f, y = 0.0f;
    bool htiled = true, vtiled = true;
    float hspeed = 0.0f, vspeed = 0.0f;
    float xscale = 1.0f, yscale = 1.0f;
    int32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
};

struct RoomView {
    bool visible = false;
    float xview = 0.0f, yview = 0.0f, wview = 640.0f, hview = 480.0f;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0.0f;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t object = -1;
    int32_t surfaceId = -1;  // kept by Clear and by copies
};

// A run-time tile (depth and position in pixels, part of the background in
// texels).
struct RoomTile {
    float x = 0.0f, y = 0.0f;
    int32_t background = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    float depth = 0.0f;
    int32_t id = 0;
    float xscale = 1.0f, yscale = 1.0f;
    int32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
    bool visible = true;
};

// A definition instance: the nine words of the data's instance record, with
// the creation code replaced by a code-table index (-1: none).
struct RoomInstanceDef {
    int32_t x = 0, y = 0;
    int32_t object = -1;
    int32_t id = 0;
    int32_t code = -1;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;  // bits 0-23 blend, bits 24-31 alpha 0-255
    float angle = 0.0f;
};

// A definition tile: the twelve words of the data's tile record.
struct RoomTileDef {
    int32_t x = 0, y = 0;
    int32_t background = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0;
    int32_t id = 0;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};

// A run-time tile made from its definition entry.
RoomTile RoomTile_FromDef(const RoomTileDef& def);

// The two process-wide id counters: a new id is the counter plus one, and the
// counter becomes that id.
int32_t Room_NewInstanceId();
int32_t Room_NewTileId();
void Room_SetInstanceIdCounter(int32_t value);
void Room_SetTileIdCounter(int32_t value);
int32_t Room_InstanceIdCounter();
int32_t Room_TileIdCounter();

class CRoom {
  public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Deletes every instance (out of its layer and the id map first), resets
    // every field and record, frees the tiles, created ids and definition
    // layers. View surface ids are kept.
    void Clear();
    // Reads one ROOM entry at entry. version: the game header's byte-code
    // version. False, with the reason in *error, when the entry or anything it
    // points at does not lie in the block, or an index in it names nothing.
    bool Load(const AssetBlock& block, uint32_t entry, int32_t version, std::string* error);
    void SetName(const char* text);
    // room_add: a run-time definition, speed 30, no instances, no tiles.
    void InitNewDefinition();
    // Clears this room and fills it from source (see the room table for who
    // copies how); null leaves it cleared.
    void CopyFrom(const CRoom* source, bool createInstances);
    void CopyLayersFrom(const CRoom* source);
    // Id of the first instance layer that lists instanceId; -1 when none.
    int32_t FindInstanceLayer(int32_t instanceId) const;

    int32_t AddDefinitionInstance(int32_t x, int32_t y, int32_t object);
    int32_t AddDefinitionTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, int32_t x,
                              int32_t y, int32_t depth, float xscale, float yscale, uint32_t colour);
    void ClearDefinitionTiles();

    // A new instance with a new id, in the active list, the id map and its
    // layer; runs no event.
    CInstance* AddInstance(float x, float y, int32_t object);
    void DeleteInstance(CInstance* instance);
    void DeleteAllInstances();
    void DeleteAllDeactivated();
    void RemoveDestroyed();
    // Moves the instances whose mark changed between the two lists and the
    // object lists, and empties the pending activation list.
    void ApplyActivation();
    void ScrollBackgrounds();

    int32_t AddTile(const RoomTile& tile);
    int32_t FindTile(int32_t id);
    void DeleteTileAt(int32_t index);
    void DeleteTilesAtDepth(float depth);
    void DeleteTilesAt(float depth, float x, float y);
    int32_t FindTileAt(float depth, float x, float y) const;
    void HideTilesAtDepth(float depth);
    void ShowTilesAtDepth(float depth);
    void ShiftTilesAtDepth(float depth, float dx, float dy);
    void SetTilesDepth(float oldDepth, float newDepth);
    void SortTiles();

    // The saved-game record of a running copy (defined with the saved game).
    // Deserialise fills a cleared room; with registerInstances its instances
    // join their objects, the id map and their layers. False when the record
    // is cut short or damaged.
    void Serialise(IBuffer* buffer);
    bool Deserialise(IBuffer* buffer, bool registerInstances);

    // The view the instances of this room see while it is current.
    InstanceRoomView* View();

    int32_t m_lastTile = 0;
    char* m_pCaption = nullptr;  // owned
    int32_t m_speed = 30;
    int32_t m_width = 640, m_height = 480;
    bool m_persistent = false;
    int32_t m_colour = 0xC0C0C0;
    bool m_showColour = true;
    RoomBackground m_backgrounds[ROOM_BACKGROUND_COUNT];
    bool m_viewsEnabled = false;
    bool m_clearViewBackground = false;
    bool m_clearDisplayBuffer = false;
    RoomView m_views[ROOM_VIEW_COUNT];
    char* m_pCreationCodeName = nullptr;    // owned
    std::shared_ptr<CCode> m_creationCode;  // null: none
    bool m_physicsWorld = false;
    int32_t m_gravityX = 0, m_gravityY = 0;
    float m_pixelsToMetres = 0.0f;
    InstanceList m_active;
    InstanceList m_deactivated;
    // The instances whose activation changed in the running pass, each once,
    // in the order of the changes; ApplyActivation empties it. With-blocks,
    // object reads and instance_exists read it for instances activated
    // earlier in the pass (the view hands it over).
    CList<CInstance> m_pendingActivations;
    // Ids of the instances this copy created from its definition, in
    // definition order; consumed once by the room start.
    std::vector<int32_t> m_createdIds;
    // The instances of m_createdIds, index for index. The room start walks
    // these rather than finding each id in the id map: a lookup there costs
    // a walk of a bucket chain that grows with the instance count, and may
    // give another room's instance of the same id. Valid until the room
    // start consumes them: during events instances are only marked, and the
    // room deletes them between passes.
    std::vector<CInstance*> m_createdInstances;
    // Whether the room has definition data (loaded or made at run time), and
    // the speed of a run-time definition record.
    bool m_hasDefinition = false;
    int32_t m_definitionSpeed = 30;
    CPhysicsWorld* m_pPhysicsWorld = nullptr;  // owned
    std::vector<RoomTile> m_tiles;
    std::vector<RoomTileDef> m_definitionTiles;
    std::vector<RoomInstanceDef> m_definitionInstances;
    char* m_pName = nullptr;  // owned
    bool m_isDuplicate = false;
    // Definition layers {first, last, count}; owned.
    RoomLayerDef* m_pFirstLayer = nullptr;
    RoomLayerDef* m_pLastLayer = nullptr;
    int32_t m_layerCount = 0;

  private:
    void FreeDefinitionLayers();
    void AppendDefinitionLayer(RoomLayerDef* def);
    // Out of its layer, the id map and list, then deleted.
    void DeleteFrom(InstanceList& list, CInstance* instance);
    bool LoadLayers(const AssetBlock& block, uint32_t list, std::string* error);
    void SetPhysicsWorld(float pixelsToMetres);

    InstanceRoomView m_view{};
};
