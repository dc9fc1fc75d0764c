// A minimal instance world for with-block tests and benchmarks: instances are
// plain records cast to CInstance, objects to CObject; nothing dereferences
// them outside this file.
//
// A fake on purpose, not a stand-in for the engine (which tests boot through
// support/MiniWorld.h): the call bridge sits below objects and rooms and
// reaches instances only through ZZInstanceWorld, and these unit tests pin
// that contract with states the real world reaches only mid-pass (instances
// marked destroyed or deactivated but still listed, pending object changes
// and activations on given instances).
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Files/Code/VM_Exec.h"

struct FakeInstance {
    int32_t id;
    int32_t object;
    bool destroyed = false;
    bool deactivated = false;
};

inline CInstance* AsInstance(FakeInstance* p) { return reinterpret_cast<CInstance*>(p); }
inline FakeInstance* AsFake(CInstance* p) { return reinterpret_cast<FakeInstance*>(p); }

class FakeWorld final : public ZZInstanceWorld {
  public:
    FakeInstance* Make(int32_t id, int32_t object) {
        all_.push_back(std::make_unique<FakeInstance>(FakeInstance{id, object}));
        return all_.back().get();
    }
    // Appends p to the room list and to the families of its object and of
    // each ancestor given.
    FakeInstance* Add(int32_t id, int32_t object, std::vector<int32_t> ancestors = {}) {
        FakeInstance* p = Make(id, object);
        room.push_back(p);
        family[object].push_back(p);
        for (int32_t a : ancestors) family[a].push_back(p);
        return p;
    }

    CInstance* RoomFirst() override { return room.empty() ? nullptr : AsInstance(room.front()); }
    CInstance* RoomNext(CInstance* instance) override {
        auto it = std::find(room.begin(), room.end(), AsFake(instance));
        return (it == room.end() || ++it == room.end()) ? nullptr : AsInstance(*it);
    }
    bool IsEligible(CInstance* instance) override {
        return !AsFake(instance)->destroyed && !AsFake(instance)->deactivated;
    }
    CInstance* FindInstance(int32_t id) override {
        for (auto& p : all_)
            if (p->id == id) return AsInstance(p.get());
        return nullptr;
    }
    CObject* FindObject(int32_t index) override {
        return family.count(index) ? reinterpret_cast<CObject*>(&family[index]) : nullptr;
    }
    void VisitFamily(CObject* object, ZZInstanceSink& sink) override {
        for (FakeInstance* p : *reinterpret_cast<std::vector<FakeInstance*>*>(object)) sink.Collect(AsInstance(p));
    }
    void VisitPendingChanges(int32_t objectIndex, ZZInstanceSink& sink) override {
        for (auto& [p, target] : pendingChanges)
            if (target == objectIndex) sink.Collect(AsInstance(p));
    }
    void VisitPendingActivations(int32_t objectIndex, ZZInstanceSink& sink) override {
        for (FakeInstance* p : pendingActivations)
            if (p->object == objectIndex) sink.Collect(AsInstance(p));
    }

    std::vector<FakeInstance*> room;
    std::map<int32_t, std::vector<FakeInstance*>> family;
    std::vector<std::pair<FakeInstance*, int32_t>> pendingChanges;  // instance, object it becomes
    std::vector<FakeInstance*> pendingActivations;

  private:
    std::vector<std::unique_ptr<FakeInstance>> all_;
};
