/*
 * Writes the object table: each present object's fixed fields, its physics words where the version
 * has them, and its event table. All objects' events are checked first, so a bad event throws
 * before the image is touched.
 */
#include "ObjectChunk.h"

#include <string>

#include "ActionList.h"

namespace assetwriter {
namespace {

void WritePhysics(ChunkContext& ctx, const Physics& p) {
    BlockImage& img = ctx.image;
    img.PutU32(p.enabled);
    img.PutU32(p.sensor);
    img.PutS32(p.shape);
    img.PutF32(p.density);
    img.PutF32(p.restitution);
    img.PutS32(p.group);
    img.PutF32(p.linearDamping);
    img.PutF32(p.angularDamping);
    // The point count comes before the version 9 fields, but the points themselves follow them, so
    // the two cannot be written together.
    img.PutU32(static_cast<uint32_t>(p.points.size()));
    if (ctx.bytecodeVersion >= 9) {
        img.PutF32(p.friction);
        img.PutU32(p.awake);
        img.PutU32(p.kinematic);
    }
    for (const auto& [x, y] : p.points) {
        img.PutF32(x);
        img.PutF32(y);
    }
}

// Refuses what the loader refuses, so a written block always loads: a
// collision's subtype names an object slot (bounded by the object count, which
// may pass 256), every other subtype is at most kMaxEventSubtype.
void CheckEvents(const Object& o, size_t objectCount) {
    for (const Event& e : o.events) {
        const std::string what = "object \"" + o.name + "\": event " + std::to_string(e.type) + ":" +
                                 std::to_string(e.subtype);
        // Negative subtypes are refused here first, which keeps the cast to size_t below from
        // turning one into a huge index.
        if (e.type < 0 || e.type >= kEventTypeCount || e.subtype < 0)
            throw AssetWriterError(what + " is outside the event table");
        // With 300 slots, a collision subtype of 299 passes and 300 throws. For other types the
        // limit stays 255 whatever the object count.
        if (e.type == kCollisionEventType && static_cast<size_t>(e.subtype) >= objectCount)
            throw AssetWriterError(what + " collides with no object: the block has " + std::to_string(objectCount) +
                                   " object slots");
        if (e.type != kCollisionEventType && e.subtype > kMaxEventSubtype)
            throw AssetWriterError(what + " has a subtype above " + std::to_string(kMaxEventSubtype));
    }
}

void WriteEventTable(BlockImage& img, const Object& o) {
    OffsetTable types(img, kEventTypeCount);
    for (int32_t type = 0; type < kEventTypeCount; ++type) {
        // A type without events still gets an offset, leading to a table with count 0.
        types.Set(type, img.Pos());
        // Events of one type keep their order from o.events, and duplicates are each written.
        std::vector<const Event*> ofType;
        for (const Event& e : o.events)
            if (e.type == type) ofType.push_back(&e);
        OffsetTable entries(img, static_cast<uint32_t>(ofType.size()));
        for (uint32_t i = 0; i < ofType.size(); ++i) {
            entries.Set(i, img.Pos());
            img.PutS32(ofType[i]->subtype);
            WriteSingleActionList(img, ofType[i]->codeIndex);
        }
    }
}

}  // namespace

void WriteObjectChunk(ChunkContext& ctx, const std::vector<std::optional<Object>>& objects) {
    // The size counts empty slots too, so a collision naming an empty slot passes.
    for (const auto& o : objects)
        if (o) CheckEvents(*o, objects.size());
    BlockImage& img = ctx.image;
    OffsetTable table(img, static_cast<uint32_t>(objects.size()));
    for (uint32_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]) continue;
        const Object& o = *objects[i];
        table.Set(i, img.Pos());
        img.PutStringRef(o.name);
        img.PutS32(o.sprite);
        img.PutU32(o.visible);
        img.PutU32(o.solid);
        img.PutS32(o.depth);
        img.PutU32(o.persistent);
        img.PutS32(o.parent);
        img.PutS32(o.mask);
        if (ctx.bytecodeVersion > 5) WritePhysics(ctx, o.physics);
        WriteEventTable(img, o);
    }
    img.Align4();
}

}  // namespace assetwriter
