// The tile built-ins over the current room's tiles: single tiles by id and
// tile layers (every tile of one depth). The room owns and draws the tiles;
// these convert arguments and call its tile operations. Without a current
// room there are no tiles.
#include <cstdint>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

namespace graphicsfn {

namespace {

// The current room's tile of args[0]'s id; null, after "Tile does not
// exist.", when there is none.
RoomTile* TileOf(RValue* args) {
    CRoom* room = Room_Current();
    const int32_t index = room != nullptr ? room->FindTile(I(args, 0)) : -1;
    return OrReport(index >= 0 ? &room->m_tiles[index] : nullptr, "Tile does not exist.");
}

// A getter's answer: the field of the tile of args[0], 0 when there is none.
template <typename Field>
void GetField(RValue& result, RValue* args, Field field) {
    const RoomTile* t = TileOf(args);
    SetReal(result, t != nullptr ? static_cast<double>(field(*t)) : 0.0);
}

// result := a one-row array of the ids of the tiles that pass keep, in
// array order; left untouched when the room has no tiles at all.
template <typename Keep>
void SetIds(RValue& result, Keep keep) {
    const CRoom* room = Room_Current();
    if (room == nullptr || room->m_tiles.empty()) return;
    std::vector<double> ids;
    for (const RoomTile& t : room->m_tiles)
        if (keep(t)) ids.push_back(t.id);
    SetRealArray(result, ids.data(), static_cast<int32_t>(ids.size()));
}

}  // namespace

// The getters: the field of the tile of args[0] as a real (visible 1 or 0).
#define QUILL_TILE_GETTER(name, field)                                     \
    QUILL_GRAPHICS_BUILTIN(name) {                                         \
        GetField(result, args, [](const RoomTile& t) { return t.field; }); \
    }
QUILL_TILE_GETTER(F_TileGetX, x)
QUILL_TILE_GETTER(F_TileGetY, y)
QUILL_TILE_GETTER(F_TileGetLeft, left)
QUILL_TILE_GETTER(F_TileGetTop, top)
QUILL_TILE_GETTER(F_TileGetWidth, width)
QUILL_TILE_GETTER(F_TileGetHeight, height)
QUILL_TILE_GETTER(F_TileGetDepth, depth)
QUILL_TILE_GETTER(F_TileGetVisible, visible)
QUILL_TILE_GETTER(F_TileGetXScale, xscale)
QUILL_TILE_GETTER(F_TileGetYScale, yscale)
QUILL_TILE_GETTER(F_TileGetBlend, blend)
QUILL_TILE_GETTER(F_TileGetAlpha, alpha)
QUILL_TILE_GETTER(F_TileGetBackground, background)
#undef QUILL_TILE_GETTER

// The setters of one field: args[1] read as the field's kind. A new depth
// changes only the field; the tile keeps its place in the array. Any
// background index is stored, and an alpha is not limited.
#define QUILL_TILE_SETTER(name, field, read)                      \
    QUILL_GRAPHICS_BUILTIN(name) {                                \
        if (RoomTile* t = TileOf(args)) t->field = read(args, 1); \
    }
QUILL_TILE_SETTER(F_TileSetVisible, visible, B)
QUILL_TILE_SETTER(F_TileSetBackground, background, I)
QUILL_TILE_SETTER(F_TileSetDepth, depth, F)
QUILL_TILE_SETTER(F_TileSetBlend, blend, I)
QUILL_TILE_SETTER(F_TileSetAlpha, alpha, F)
#undef QUILL_TILE_SETTER

QUILL_GRAPHICS_BUILTIN(F_TileSetRegion) {
    if (RoomTile* t = TileOf(args)) {
        t->left = I(args, 1);
        t->top = I(args, 2);
        t->width = I(args, 3);
        t->height = I(args, 4);
    }
}
QUILL_GRAPHICS_BUILTIN(F_TileSetPosition) {
    if (RoomTile* t = TileOf(args)) {
        t->x = F(args, 1);
        t->y = F(args, 2);
    }
}
QUILL_GRAPHICS_BUILTIN(F_TileSetScale) {
    if (RoomTile* t = TileOf(args)) {
        t->xscale = F(args, 1);
        t->yscale = F(args, 2);
    }
}

QUILL_GRAPHICS_BUILTIN(F_TileGetCount) {
    const CRoom* room = Room_Current();
    SetReal(result, room != nullptr ? static_cast<double>(room->m_tiles.size()) : 0.0);
}
QUILL_GRAPHICS_BUILTIN(F_TileGetId) {
    const CRoom* room = Room_Current();
    const int32_t n = I(args, 0);
    const bool inside = room != nullptr && n >= 0 && n < static_cast<int32_t>(room->m_tiles.size());
    SetReal(result, inside ? room->m_tiles[n].id : -1);
}
QUILL_GRAPHICS_BUILTIN(F_TileGetIds) {
    const CRoom* room = Room_Current();
    if (room == nullptr || room->m_tiles.empty()) return;
    if (argc != 0) {
        Error_ReportNonFatal("Incorrect argument count");
        return;
    }
    SetIds(result, [](const RoomTile&) { return true; });
}
QUILL_GRAPHICS_BUILTIN(F_TileGetIdsAtDepth) {
    const float depth = F(args, 0);
    SetIds(result, [depth](const RoomTile& t) { return t.depth == depth; });
}

QUILL_GRAPHICS_BUILTIN(F_TileAdd) {
    SetReal(result, -1);
    const int32_t background = I(args, 0);
    if (!Background_Exists(background)) {
        Error_ReportNonFatal("Background does not exist.");
        return;
    }
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    RoomTile t;
    t.background = background;
    t.left = I(args, 1);
    t.top = I(args, 2);
    t.width = I(args, 3);
    t.height = I(args, 4);
    t.x = F(args, 5);
    t.y = F(args, 6);
    t.depth = F(args, 7);
    const int32_t index = room->AddTile(t);
    SetReal(result, room->m_tiles[index].id);
}
QUILL_GRAPHICS_BUILTIN(F_TileExists) {
    CRoom* room = Room_Current();
    SetReal(result, room != nullptr && room->FindTile(I(args, 0)) >= 0 ? 1.0 : 0.0);
}
QUILL_GRAPHICS_BUILTIN(F_TileDelete) {
    if (const RoomTile* t = TileOf(args)) {
        CRoom* room = Room_Current();
        room->DeleteTileAt(static_cast<int32_t>(t - room->m_tiles.data()));
    }
}

// The layer operations do nothing without a current room.
#define QUILL_TILE_LAYER_BUILTIN(name, call)    \
    QUILL_GRAPHICS_BUILTIN(name) {              \
        if (CRoom* room = Room_Current()) call; \
    }
QUILL_TILE_LAYER_BUILTIN(F_TileLayerHide, room->HideTilesAtDepth(F(args, 0)))
QUILL_TILE_LAYER_BUILTIN(F_TileLayerShow, room->ShowTilesAtDepth(F(args, 0)))
QUILL_TILE_LAYER_BUILTIN(F_TileLayerDelete, room->DeleteTilesAtDepth(F(args, 0)))
QUILL_TILE_LAYER_BUILTIN(F_TileLayerShift, room->ShiftTilesAtDepth(F(args, 0), F(args, 1), F(args, 2)))
QUILL_TILE_LAYER_BUILTIN(F_TileLayerDeleteAt, room->DeleteTilesAt(F(args, 0), F(args, 1), F(args, 2)))
QUILL_TILE_LAYER_BUILTIN(F_TileLayerDepth, room->SetTilesDepth(F(args, 0), F(args, 1)))
#undef QUILL_TILE_LAYER_BUILTIN

QUILL_GRAPHICS_BUILTIN(F_TileLayerFind) {
    const CRoom* room = Room_Current();
    const int32_t index = room != nullptr ? room->FindTileAt(F(args, 0), F(args, 1), F(args, 2)) : -1;
    SetReal(result, index >= 0 ? room->m_tiles[index].id : -1);
}

}  // namespace graphicsfn
