// A small object table for instance tests: objects with defaults, physics
// settings, a parent, and own and family lists kept as vectors.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Top/Quillon.h"
#include "support/InstanceAssets.h"

namespace instancetest {

// Stands in for the engine's objects so that instance code can run against a table the test fills
// in. FakeObject records travel through the engine as CObject pointers, and FakeObjectModel casts
// them back before it reads them. An instance's objectLinks.object and the own and family lists
// must agree, so both change together in AddInstance and RemoveInstance. InstanceTest installs the
// model and a room view over its own lists before each test and unhooks them afterwards.
struct FakeObject {
    int32_t index = 0;
    std::string name;
    ObjectInstanceDefaults defaults{2u, -1, 0, -1};
    ObjectPhysicsSettings physics{};
    std::vector<float> points;
    int32_t parent = -1;
    std::vector<CInstance*> own;
    std::vector<CInstance*> family;
};

// Changes the pointer's type and nothing else: the result points at a FakeObject, so reading
// CObject members through it would read unrelated bytes.
inline CObject* AsObject(FakeObject* o) { return reinterpret_cast<CObject*>(o); }
inline FakeObject* AsFake(CObject* o) { return reinterpret_cast<FakeObject*>(o); }

class FakeObjectModel final : public InstanceObjectModel {
  public:
    // Adding an index again overwrites its name and parent but keeps its defaults, points and
    // lists. The reference stays valid as more objects are added, because std::map does not move
    // its entries.
    FakeObject& Add(int32_t index, const char* name, int32_t parent = -1) {
        FakeObject& o = objects[index];
        o.index = index;
        o.name = name;
        o.parent = parent;
        return o;
    }
    CObject* Find(int32_t index) override {
        // Looks up with find, since operator[] would create an object for an unknown index.
        auto it = objects.find(index);
        return it == objects.end() ? nullptr : AsObject(&it->second);
    }
    // As the real model does, the instance records the object listing it.
    void AddInstance(CObject* object, CInstance* instance) override {
        // Listing an instance twice under one object changes nothing, so the lists get no
        // duplicates.
        if (instance->objectLinks.object == object) return;
        if (instance->objectLinks.object != nullptr) RemoveInstance(instance->objectLinks.object, instance);
        FakeObject* o = AsFake(object);
        o->own.push_back(instance);
        // Starts at the object itself and climbs the parents. If object 2 has parent 1, an
        // instance of 2 enters own of 2 and family of both 2 and 1. A parent of -1, or one that
        // was never added, ends the climb; a parent cycle would not end.
        for (FakeObject* a = o; a != nullptr; a = a->parent >= 0 ? AsFake(Find(a->parent)) : nullptr) {
            a->family.push_back(instance);
        }
        instance->objectLinks.object = object;
    }
    void RemoveInstance(CObject* object, CInstance* instance) override {
        if (instance->objectLinks.object != object) return;
        FakeObject* o = AsFake(object);
        Erase(o->own, instance);
        // Climbs the same chain as AddInstance, so a parent changed in between would leave the
        // instance in the old ancestors' family lists.
        for (FakeObject* a = o; a != nullptr; a = a->parent >= 0 ? AsFake(Find(a->parent)) : nullptr) {
            Erase(a->family, instance);
        }
        instance->objectLinks.object = nullptr;
    }
    ObjectInstanceDefaults Defaults(CObject* object) override { return AsFake(object)->defaults; }
    ObjectPhysicsSettings Physics(CObject* object) override {
        FakeObject* o = AsFake(object);
        ObjectPhysicsSettings p = o->physics;
        // Two floats make one point: 8 floats give a count of 4. The pointer leads into the
        // object's own vector and goes stale when that vector reallocates.
        p.pointCount = static_cast<int32_t>(o->points.size() / 2);
        p.points = o->points.data();
        return p;
    }
    const char* Name(CObject* object) override { return AsFake(object)->name.c_str(); }
    // The cursor walks a null-terminated snapshot of the family list (one
    // walk at a time), so a walk stopped early leaves nothing to free.
    CInstance* FamilyFirst(CObject* object, void** cursor) override {
        walk_ = AsFake(object)->family;
        // The terminator also makes walk_[0] valid for an empty family, where it returns null at
        // once.
        walk_.push_back(nullptr);
        *cursor = walk_.data();
        return walk_[0];
    }
    CInstance* FamilyNext(void** cursor) override {
        auto* at = static_cast<CInstance**>(*cursor);
        // The cursor stays on the terminator, so further calls keep returning null.
        if (*at == nullptr) return nullptr;
        *cursor = ++at;
        return *at;
    }

    std::map<int32_t, FakeObject> objects;

  private:
    std::vector<CInstance*> walk_;
    static void Erase(std::vector<CInstance*>& v, CInstance* p) {
        auto it = std::find(v.begin(), v.end(), p);
        if (it != v.end()) v.erase(it);
    }
};

// Installs the fake object model and an empty current room; instances made
// through Make are entered in the id map and the room and deleted at the end.
class InstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Error_SetReportSink(Error_Report);  // as start-up installs it
        Error_SetSilent(true);
        Console_SetQuiet(true);
        support::InstallInstanceAssets();  // as start-up installs them
        Instance_SetObjectModel(&model);
        // The view points at the fixture's own lists, which is why TearDown withdraws it before
        // they are destroyed.
        room = InstanceRoomView{&active, &deactivated, nullptr, 30, &waiting};
        Instance_SetCurrentRoom(&room);
        Instance_InstallBridgeWorld();
    }
    void TearDown() override {
        // Empties both queues first, so that no entry is left naming an instance deleted below.
        Instance_PendingObjectChanges().count = 0;
        Instance_PendingDepthChanges().count = 0;
        Instance_DeleteAll();
        Instance_SetCurrentRoom(nullptr);
        Instance_SetObjectModel(nullptr);
        ZZSetInstanceWorld(nullptr);
        Sprite_Init();
        Error_ClearEndedOnError();
        RefCountedString::Release(g_pLastError);
        // Cleared after the release, or the next TearDown would release the same string again.
        g_pLastError = nullptr;
        g_ErrorOccurred = false;
        Console_SetQuiet(false);
        Error_SetSilent(false);
        Error_SetReportSink(nullptr);
    }
    CInstance* Make(int32_t id, int32_t objectIndex, float x = 0, float y = 0) {
        auto* p = new CInstance(x, y, id, objectIndex, true);
        InstanceIdMap().Insert(id, p);
        active.InsertByDepth(p);
        return p;
    }
    std::string LastError() const { return g_pLastError && g_pLastError->text ? g_pLastError->text : ""; }

    FakeObjectModel model;
    InstanceList active, deactivated;
    CList<CInstance> waiting;
    InstanceRoomView room{};
};

// Follows the next links, so the ids come in list order and a test can compare order as well as
// content.
inline std::vector<int32_t> Ids(const InstanceList& list) {
    std::vector<int32_t> ids;
    for (CInstance* p = list.first; p != nullptr; p = p->next) ids.push_back(p->id);
    return ids;
}

}  // namespace instancetest
