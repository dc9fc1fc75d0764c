// The one routine through which the stage scripts create: instance_create at the row's position, then the
// row's fields stored on the new instance, each a real, in the order given.
//
//     const double c = Get(self, var::room_width).Real() * 0.5;  // read anew before each create
//     nebula::stage::Spawn(self, other, c - 128, -128, obj_enemy_2,
//                          {{&var::scale, 1}, {&var::first, 1}, {&var::rainbow, 1}, {&var::hue, 128}});
//
// A create that yields no instance (an object index that does not exist) stores nothing: a with-block on
// the -1 it returns would run on nothing, and one that fell back to self would write the fields into the
// controller. The object is named once on the debug console. An instance that its own creation event
// destroyed is not written to either.
//
// For tests, a watcher (SetWatcher) sees every call once it has finished: who called, what was asked, what
// was made and the fields in the order stored. The game sets none; with none set the routine does nothing
// more.
// Main thread only, like all game code.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "game/NebulaCode.h"

namespace nebula::stage {

// One stored field, written {&var::scale, 2}.
struct Field {
    const Variable* var;
    double value;
};

// instance_create(x, y, object) (its creation event runs at once), then, when an instance was made, the
// fields stored on it in the given order in a with-block on the new id. Returns the new id, -1 for none
// (then nothing is stored, and the object is logged once).
double Spawn(CInstance* self, CInstance* other, double x, double y, double object,
             std::initializer_list<Field> fields = {});
// The same, each field written as id.field = value (one targeted write per field), same skip.
double SpawnById(CInstance* self, CInstance* other, double x, double y, double object,
                 std::initializer_list<Field> fields = {});

// What one call of Spawn or SpawnById did, for the watcher. x and y are the arguments as instance_create
// takes them (single precision); id is -1 when nothing was made; fields are what the call was given, in
// order (stored only when made is true and the instance was still there).
struct Spawned {
    CInstance* self;
    double object;
    float x, y;
    double id;
    bool made;
    bool byId;
    std::vector<Field> fields;
};
using Watcher = std::function<void(const Spawned&)>;
// Test-only: watcher sees every later call; an empty one stops the watching.
void SetWatcher(Watcher watcher);

}  // namespace nebula::stage
