/*
 * Lays out each room as a fixed block of words followed by the lists it points to. WriteRoom
 * reserves a slot for every list offset, writes the lists behind the block through WriteList, and
 * patches each slot once the list's position is known. The small record writers emit fields in
 * file order, so reordering their calls changes the format. Layers are handed to WriteRoomLayers,
 * which calls back into WriteRoomTile for its tiles.
 */
#include "RoomChunk.h"

#include <string>

#include "RoomLayers.h"

namespace assetwriter {
namespace {

// Writes a list {count, offsets} of `records`, each by `write`; returns the list's offset.
template <typename T, typename F>
uint32_t WriteList(BlockImage& img, const std::vector<T>& records, F write) {
    // Taken before the table is created, so the returned offset leads to the count and not to the
    // first record.
    uint32_t at = img.Pos();
    OffsetTable table(img, static_cast<uint32_t>(records.size()));
    for (uint32_t i = 0; i < records.size(); ++i) {
        table.Set(i, img.Pos());
        write(records[i]);
    }
    return at;
}

void WriteBackground(BlockImage& img, const RoomBackground& b) {
    img.PutU32(b.visible);
    img.PutU32(b.foreground);
    img.PutS32(b.background);
    img.PutS32(b.x);
    img.PutS32(b.y);
    img.PutU32(b.htiled);
    img.PutU32(b.vtiled);
    img.PutS32(b.hspeed);
    img.PutS32(b.vspeed);
    img.PutU32(b.stretch);
}

void WriteView(BlockImage& img, const RoomView& v) {
    img.PutU32(v.visible);
    for (int32_t w : {v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport, v.hborder, v.vborder,
                      v.hspeed, v.vspeed, v.object})
        img.PutS32(w);
}

void WriteInstance(BlockImage& img, const RoomInstance& i) {
    img.PutS32(i.x);
    img.PutS32(i.y);
    img.PutS32(i.object);
    // value() throws when the id is unset, so ids must be assigned before the room is written.
    img.PutS32(i.id.value());
    img.PutS32(i.creationCode);
    img.PutF32(i.xscale);
    img.PutF32(i.yscale);
    img.PutU32(i.colour);
    img.PutF32(i.angle);
}

// The third flag is inverted: it is set when the display buffer is not cleared. Without an
// explicit dataVersion, a room with layers gets version 2, as readers look at layers only above 1.
// Views enabled, no display clear and some layers give 0x1 | 0x4 | 0x20000 = 0x20005.
uint32_t RoomFlags(const Room& r) {
    uint32_t version = r.dataVersion ? *r.dataVersion : (r.layers.empty() ? 0 : 2);
    return (r.viewsEnabled ? 0x1u : 0) | (r.clearViewBackground ? 0x2u : 0) | (r.clearDisplayBuffer ? 0 : 0x4u) |
           version << 16;
}

void WriteRoom(BlockImage& img, const Room& r) {
    // Only the upper limit is enforced; a room with fewer backgrounds or views gets shorter lists.
    if (r.backgrounds.size() > kRoomBackgroundCount || r.views.size() > kRoomViewCount)
        throw AssetWriterError("room \"" + r.name + "\" has more than 8 backgrounds or views");
    img.PutStringRef(r.name);
    img.PutStringRef(r.caption);
    img.PutS32(r.width);
    img.PutS32(r.height);
    img.PutS32(r.speed);
    img.PutU32(r.persistent);
    img.PutU32(r.colour);
    img.PutU32(r.showColour);
    img.PutS32(r.creationCode);
    img.PutU32(RoomFlags(r));
    // These four slots and the layer slot below must be reserved in place, because later fields
    // sit at fixed offsets from the entry's start.
    uint32_t backgroundsSlot = img.ReserveU32();
    uint32_t viewsSlot = img.ReserveU32();
    uint32_t instancesSlot = img.ReserveU32();
    uint32_t tilesSlot = img.ReserveU32();
    img.PutU32(r.physicsWorld);
    img.PutS32(0);
    img.PutS32(0);
    img.PutS32(r.width);
    img.PutS32(r.height);
    img.PutF32(r.gravityX);
    img.PutF32(r.gravityY);
    img.PutF32(r.pixelsToMetres);
    uint32_t layersSlot = img.ReserveU32();

    // The list is an argument of PatchU32, so it is written in full before its slot is filled. An
    // empty list still gets a count of 0 and a real offset.
    img.PatchU32(backgroundsSlot, WriteList(img, r.backgrounds, [&](const auto& b) { WriteBackground(img, b); }));
    img.PatchU32(viewsSlot, WriteList(img, r.views, [&](const auto& v) { WriteView(img, v); }));
    img.PatchU32(instancesSlot, WriteList(img, r.instances, [&](const auto& i) { WriteInstance(img, i); }));
    img.PatchU32(tilesSlot, WriteList(img, r.tiles, [&](const auto& t) { WriteRoomTile(img, t); }));
    // Unlike the other lists, an empty layer list is not written at all, and the slot keeps its
    // reserved value.
    if (!r.layers.empty()) img.PatchU32(layersSlot, WriteRoomLayers(img, r.layers));
}

}  // namespace

// Shared by room tiles and layer tiles, so a change here alters both. As with instances, an unset
// id throws.
void WriteRoomTile(BlockImage& img, const RoomTile& t) {
    for (int32_t w : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id.value()})
        img.PutS32(w);
    img.PutF32(t.xscale);
    img.PutF32(t.yscale);
    img.PutU32(t.colour);
}

void WriteRoomChunk(ChunkContext& ctx, const std::vector<std::optional<Room>>& rooms) {
    BlockImage& img = ctx.image;
    OffsetTable table(img, static_cast<uint32_t>(rooms.size()));
    for (uint32_t i = 0; i < rooms.size(); ++i) {
        if (!rooms[i]) continue;
        table.Set(i, img.Pos());
        WriteRoom(img, *rooms[i]);
    }
}

}  // namespace assetwriter
