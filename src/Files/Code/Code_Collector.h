// The script-object collector: a mark-and-sweep pass over the ObjectTable,
// run at the start of every game step and at game end, only while the
// script-object layer is on.
//
// Roots: the global object, the interpreter's scope chain, the current room's
// instance lists, every registered instance (instances are owned by their
// rooms and never freed here), and whatever the registered root walkers mark
// (data-structure containers, buffers, pending requests, persistent rooms).
// Only sub-kinds declared collectable are freed: plain objects by default.
//
// Thread: main thread only, between event passes.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class ZZObjectBase;

// Raised by one at the start of every collection.
extern uint32_t g_CollectorGeneration;

void ZZCollectGarbage();

// Marks object and everything it reaches (slots, variable lists, arrays
// nested in them). The bitmap is the current collection's; outside a
// collection use Collector_MarkObject from a root walker.
void MarkObject(ZZObjectBase* object, uint8_t* bitmap, int32_t bitmapLength);

// Called during a collection to mark what its holder keeps alive; use the
// two mark calls below from inside it.
using CollectorRootWalker = void (*)(void* context);
// Returns a handle for Collector_RemoveRoots.
int32_t Collector_AddRoots(CollectorRootWalker walker, void* context);
void Collector_RemoveRoots(int32_t handle);
void Collector_MarkObject(ZZObjectBase* object);
void Collector_MarkValue(const RValue& value);

// Whether objects of subKind may be freed when unreachable (sub-kind 0 is;
// the script-object layer declares its own).
void Collector_SetCollectable(int32_t subKind, bool collectable);
