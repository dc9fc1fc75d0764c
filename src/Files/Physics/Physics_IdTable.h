// A global table of physics records by id, as the fixture templates and the
// joint registry keep theirs: ids count from 1 and are never handed out
// twice until Reset; the map is made on first use.
//
// Ownership: the table owns its records (Reset deletes them). Thread: main
// thread only.
#pragma once

#include <cstdint>

#include "Platform/Hash.h"

template <typename T, int32_t Buckets>
class PhysicsIdTable {
  public:
    int32_t NextId() { return ++lastId_; }
    CHashMap<T>& Map() {
        if (map_ == nullptr) map_ = new CHashMap<T>(Buckets);
        return *map_;
    }
    int32_t Count() const { return map_ != nullptr ? map_->count : 0; }
    // Deletes every record; ids start from 1 again.
    void Reset() {
        if (map_ != nullptr) {
            map_->Clear(DISPOSE_DELETE);
            delete map_;
            map_ = nullptr;
        }
        lastId_ = 0;
    }

  private:
    CHashMap<T>* map_ = nullptr;
    int32_t lastId_ = 0;
};
