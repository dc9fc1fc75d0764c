// The stage scripts' spawn routine (stage_spawn.h).
#include "game/stages_1_20/stage_spawn.h"

#include <set>
#include <utility>

#include "Files/Base/Console.h"

namespace nebula::stage {

namespace {

// The watcher lives in a function-local static built on the first call. The reference returned
// lets SetWatcher replace it in place while Run reads the same object.
Watcher& TheWatcher() {
    static Watcher watcher;
    return watcher;
}

// The objects already named for a create that made nothing.
void LogOnce(double object) {
    static std::set<double> named;
    // insert gives false in second when the object is already in the set, so a script that repeats
    // a failing create prints a single line.
    if (!named.insert(object).second) return;
    g_pDebugConsole->Output("stage spawn: no instance of object %.15g was made; its fields are not stored\n", object);
}

double Run(CInstance* self, CInstance* other, double x, double y, double object, std::initializer_list<Field> fields,
           bool byId) {
    const double id = InstanceCreate(self, other, x, y, object);
    const bool made = id >= 0;
    // Any negative id counts as no instance; both the caller and the watcher then get exactly -1.
    if (!made) {
        LogOnce(object);
    } else if (byId) {
        for (const Field& f : fields) {
            // id.field = value writes nothing when the instance is gone (its creation event destroyed it).
            if (FindInstance(id) == nullptr) break;
            SetTarget(id, *f.var, f.value);
        }
    } else {
        With(self, other, id, [&](CInstance* s, CInstance*) {
            for (const Field& f : fields) Set(s, *f.var, f.value);
        });
    }
    // An empty std::function tests false, so without a watcher the field list is not copied. The
    // report goes out last, after the fields are stored, and a failed create is reported too.
    if (const Watcher& watcher = TheWatcher()) {
        watcher(Spawned{self, object, static_cast<float>(x), static_cast<float>(y), made ? id : -1, made, byId,
                        std::vector<Field>(fields)});
    }
    return made ? id : -1;
}

}  // namespace

double Spawn(CInstance* self, CInstance* other, double x, double y, double object,
             std::initializer_list<Field> fields) {
    return Run(self, other, x, y, object, fields, false);
}

double SpawnById(CInstance* self, CInstance* other, double x, double y, double object,
                 std::initializer_list<Field> fields) {
    return Run(self, other, x, y, object, fields, true);
}

void SetWatcher(Watcher watcher) { TheWatcher() = std::move(watcher); }

}  // namespace nebula::stage
