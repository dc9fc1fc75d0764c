// OBJT: object definitions.
//
// Chunk data {u32 count, count u32 entry offsets (0 = empty slot)}. Entry, 32-bit words: name (string), sprite,
// visible, solid, depth, persistent, parent, mask; from byte-code version 6: uses physics, sensor, shape kind,
// density (f32), restitution (f32), collision group, linear damping (f32), angular damping (f32), point count;
// from version 9 also friction (f32), awake, kinematic; then (version 6 on) the points as f32 x, y pairs. Then
// the event table {u32 12, 12 offsets}, one per event type, each to {u32 event count, offsets of event entries},
// an event entry being {u32 subtype, then the action list of ActionList.h}. A collision event's subtype is the
// other object's index, bounded by the number of object slots; other subtypes are at most 255.
#pragma once

#include <optional>
#include <vector>

#include "AssetModel.h"
#include "BlockImage.h"

namespace assetwriter {

constexpr int32_t kEventTypeCount = 12;
// A collision event's subtype is the other object's index: it must be below the number of object slots.
constexpr int32_t kCollisionEventType = 4;
// The highest subtype of every other event type.
constexpr int32_t kMaxEventSubtype = 255;

// Throws AssetWriterError for an event outside the event table, a collision with no object slot, or another
// subtype above kMaxEventSubtype, before anything is written.

void WriteObjectChunk(ChunkContext& ctx, const std::vector<std::optional<Object>>& objects);

}  // namespace assetwriter
