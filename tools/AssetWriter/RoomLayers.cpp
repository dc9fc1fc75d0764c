/*
 * Writes a room's layer list and returns its offset for the caller to patch into the room entry.
 * Each record opens with the same three words, and the kind then selects the rest, so records
 * differ in length and can be reached only through the offset table.
 */
#include "RoomLayers.h"

#include <string>

#include "RoomChunk.h"

namespace assetwriter {
namespace {

// The first ten words match the background record in RoomChunk.cpp and should stay in step with
// it; the layer's colour is added as the eleventh.
void WriteBackgroundLayer(BlockImage& img, const RoomLayer& l) {
    const RoomBackground& b = l.background;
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
    img.PutU32(l.colour);
}

}  // namespace

uint32_t WriteRoomLayers(BlockImage& img, const std::vector<RoomLayer>& layers) {
    uint32_t listAt = img.Pos();
    OffsetTable list(img, static_cast<uint32_t>(layers.size()));
    for (uint32_t i = 0; i < layers.size(); ++i) {
        const RoomLayer& l = layers[i];
        list.Set(i, img.Pos());
        img.PutS32(l.id);
        img.PutS32(l.kind);
        img.PutS32(l.order);
        switch (l.kind) {
            case RoomLayer::kBackground: WriteBackgroundLayer(img, l); break;
            case RoomLayer::kInstances:
                // The ids stand inline after their count: a layer with 3 instances takes 3 + 1 + 3
                // = 7 words.
                img.PutU32(static_cast<uint32_t>(l.instanceIds.size()));
                for (int32_t id : l.instanceIds) img.PutS32(id);
                break;
            case RoomLayer::kTiles: {
                uint32_t tilesSlot = img.ReserveU32();
                // Leaves the slot at its reserved value, so no empty tile list is written.
                if (l.tiles.empty()) break;
                // The slot must be patched before the table is created, while the position is
                // still that of the list's count.
                img.PatchU32(tilesSlot, img.Pos());
                OffsetTable tiles(img, static_cast<uint32_t>(l.tiles.size()));
                for (uint32_t t = 0; t < l.tiles.size(); ++t) {
                    tiles.Set(t, img.Pos());
                    WriteRoomTile(img, l.tiles[t]);
                }
                break;
            }
            default: throw AssetWriterError("room layer " + std::to_string(l.id) + " has an unknown kind");
        }
    }
    return listAt;
}

}  // namespace assetwriter
