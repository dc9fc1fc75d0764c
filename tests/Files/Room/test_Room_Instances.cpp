// The room's instances over a real start-up: the room's two lists and the
// objects' lists stay whole whatever the order of activation, deactivation
// and object changes in an event; instances activated earlier in a pass are
// seen by with-blocks, object reads and instance_exists; lookups by id agree
// with the id map's buckets; instance_id reads follow every change of the
// room list.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../Run/CommandWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "RoomListCheck.h"

using namespace cmdtest;

namespace {

class RoomInstances : public CommandWorld {
  protected:
    // Three balls A, B, C (in that order in every list) and a wall that
    // stands in as the self of the event code.
    void Fill() {
        Start();
        for (float x : {10.0f, 20.0f, 30.0f}) balls_.push_back(Make(kBall, x, 0));
        self_ = Wall(300, 300);
        g_Trace.clear();
    }
    // What the frame loop does between two passes.
    void BetweenPasses(const std::string& when) {
        UpdateActiveLists();
        EXPECT_EQ(roomtest::CheckRoomAndObjectLists(*Room_Current()), "") << when;
    }
    void Built(const char* name, std::vector<double> args) { Call(name, self_, nullptr, std::move(args)); }
    // with (target) body: the instances visited, in visiting order.
    template <typename Body>
    static std::vector<CInstance*> With(int32_t target, CInstance* self, Body body) {
        std::vector<CInstance*> visited;
        WithIterator it;
        CInstance* s = self;
        CInstance* o = nullptr;
        if (ZZWithBegin(&it, &s, &o, target) > 0) {
            do {
                visited.push_back(s);
                body(s);
            } while (ZZWithNext(&it, &s));
        }
        ZZWithEnd(&it, &s, &o);
        return visited;
    }
    static std::vector<CInstance*> Visits(int32_t target) {
        return With(target, nullptr, [](CInstance*) {});
    }

    std::vector<CInstance*> balls_;
    CInstance* self_ = nullptr;
};

// The calls of one event on the target, as the event's code makes them.
enum class Step {
    ActivateBalls,     // instance_activate_object(obj_ball)
    ActivateTarget,    // instance_activate_object(target's id)
    ActivateAll,       // instance_activate_all()
    ActivateOthers,    // instance_activate_object(obj_other)
    ChangeWith,        // with (target) instance_change(obj_other, false)
    ChangeCommand,     // the engine's change command on the target itself
    DeactivateTarget,  // instance_deactivate_object(target's id)
    NextPass,          // the lists are applied: the next calls are in a later pass
};

struct Order {
    const char* what;
    bool startDeactivated;  // the balls were deactivated in an earlier step
    std::vector<Step> steps;
};

const Order kOrders[] = {
    {"activated, then changed in a with-block", true, {Step::ActivateBalls, Step::ChangeWith}},
    {"activated by id, then changed in a with-block", true, {Step::ActivateTarget, Step::ChangeWith}},
    {"activated, changed, deactivated again; activated a step later",
     true,
     {Step::ActivateTarget, Step::ChangeWith, Step::DeactivateTarget, Step::NextPass, Step::ActivateAll}},
    {"changed while deactivated; activated a step later",
     true,
     {Step::ChangeCommand, Step::NextPass, Step::ActivateOthers}},
    {"changed while deactivated, activated in the same event", true, {Step::ChangeCommand, Step::ActivateAll}},
    {"changed, then deactivated; activated a step later",
     false,
     {Step::ChangeWith, Step::DeactivateTarget, Step::NextPass, Step::ActivateAll}},
};

TEST_F(RoomInstances, ActivationAndObjectChangesInOneStepKeepEveryListWhole) {
    const char* positions[] = {"first", "middle", "last"};
    for (const Order& order : kOrders) {
        for (int32_t which = 0; which < 3; ++which) {
            const std::string row = std::string(order.what) + ", " + positions[which] + " of the list";
            SCOPED_TRACE(row);
            world_.Stop();
            balls_.clear();
            Fill();
            CInstance* target = balls_[size_t(which)];
            if (order.startDeactivated) {
                Built("instance_deactivate_object", {kBall});
                BetweenPasses(row + ": deactivated");
                ASSERT_EQ(Room_Current()->m_deactivated.count, 3);
            }
            for (Step step : order.steps) {
                switch (step) {
                    case Step::ActivateBalls:
                        Built("instance_activate_object", {kBall});
                        break;
                    case Step::ActivateTarget:
                        Built("instance_activate_object", {double(target->id)});
                        break;
                    case Step::ActivateAll:
                        Built("instance_activate_all", {});
                        break;
                    case Step::ActivateOthers:
                        Built("instance_activate_object", {kOther});
                        break;
                    case Step::ChangeWith:
                        EXPECT_EQ(With(target->id, self_,
                                       [](CInstance* s) {
                                           Call("instance_change", s, nullptr, {kOther, 0});
                                       })
                                      .size(),
                                  1u);
                        break;
                    case Step::ChangeCommand:
                        Command_ChangeInstance(target, kOther, false);
                        break;
                    case Step::DeactivateTarget:
                        Built("instance_deactivate_object", {double(target->id)});
                        break;
                    case Step::NextPass:
                        BetweenPasses(row + ": first pass");
                        break;
                }
            }
            BetweenPasses(row + ": last pass");
            // Whatever the order left deactivated comes back.
            Built("instance_activate_all", {});
            BetweenPasses(row + ": all back");
            EXPECT_EQ(target->objectIndex, kOther);
            EXPECT_FALSE(target->deactivated);
            EXPECT_EQ(Room_Current()->m_active.count, 4);
            EXPECT_EQ(Visits(kOther), std::vector<CInstance*>{target});
            EXPECT_EQ(Visits(kBall).size(), 2u);
            // The instances leave every list when they go.
            for (CInstance* b : balls_) Command_DestroyInstance(b);
            Room_Current()->RemoveDestroyed();
            EXPECT_EQ(roomtest::CheckRoomAndObjectLists(*Room_Current()), "");
        }
    }
}

// How the balls come back in the event.
struct Activation {
    const char* what;
    const char* name;
    std::vector<double> args;
};

TEST_F(RoomInstances, InstancesActivatedEarlierInThePassAreSeenAtOnce) {
    const Activation kActivations[] = {
        {"by object", "instance_activate_object", {kBall}},
        {"by region", "instance_activate_region", {0, 0, 640, 480, 1}},
        {"all", "instance_activate_all", {}},
    };
    for (const Activation& a : kActivations) {
        SCOPED_TRACE(a.what);
        world_.Stop();
        balls_.clear();
        Fill();
        const int32_t x = Variable_BuiltIn_Find("x");
        ASSERT_GE(x, 0);
        CInstance* child = Make(kChild, 40, 0);
        Built("instance_deactivate_all", {1});
        BetweenPasses("deactivated");
        ASSERT_EQ(Room_Current()->m_deactivated.count, 4);
        EXPECT_TRUE(Visits(kBall).empty());
        EXPECT_EQ(Real(Call("instance_exists", self_, nullptr, {kBall})), 0.0);

        Built(a.name, a.args);
        // Still in the deactivated list until the pass ends.
        ASSERT_EQ(Room_Current()->m_deactivated.count, 4);
        // with (obj_ball) visits the balls from the last activated to the
        // first (the child is a ball through its parent only, not by index).
        EXPECT_EQ(Visits(kBall), (std::vector<CInstance*>{balls_[2], balls_[1], balls_[0]}));
        EXPECT_EQ(Visits(kChild), std::vector<CInstance*>{child});
        RValue out;
        ASSERT_TRUE(Variable_GetFromTarget(kBall, x, int32_t(0x80000000), &out));
        EXPECT_EQ(out.Kind(), KIND_REAL);
        EXPECT_EQ(out.val, 10.0);
        out.Free();
        EXPECT_EQ(Real(Call("instance_exists", self_, nullptr, {kBall})), 1.0);
        EXPECT_EQ(Real(Call("instance_exists", self_, nullptr, {kChild})), 1.0);
        EXPECT_EQ(Real(Call("instance_exists", self_, nullptr, {kOther})), 0.0);

        // Deactivated again in the same event: gone from all three at once.
        Built("instance_deactivate_object", {kBall});
        EXPECT_TRUE(Visits(kBall).empty());
        EXPECT_FALSE(Variable_GetFromTarget(kBall, x, int32_t(0x80000000), &out));
        out.Free();
        EXPECT_EQ(Real(Call("instance_exists", self_, nullptr, {kBall})), 0.0);
        BetweenPasses("deactivated again");
        EXPECT_EQ(Room_Current()->m_deactivated.count, 4);

        // Applied: from the object lists now, in the deactivated list's order.
        Built(a.name, a.args);
        BetweenPasses("activated");
        EXPECT_EQ(Visits(kBall), (std::vector<CInstance*>{child, balls_[2], balls_[1], balls_[0]}));
    }
}

TEST_F(RoomInstances, PendingActivationsAreForgottenWhenTheirInstanceGoesOrTheRoomIsLeft) {
    Start(2);
    CInstance* ball = Make(kBall, 0, 0);
    self_ = Wall(300, 300);
    Built("instance_deactivate_object", {kBall});
    BetweenPasses("deactivated");
    Built("instance_activate_object", {kBall});
    // Deleted before the pass ends: the pending list must not keep it.
    Room_Current()->DeleteInstance(ball);
    EXPECT_TRUE(Visits(kBall).empty());
    BetweenPasses("deleted");
    CInstance* next = Make(kBall, 0, 0);
    Built("instance_deactivate_object", {double(next->id)});
    Run_GotoRoom(1);
    EXPECT_TRUE(Visits(kBall).empty());
}

TEST_F(RoomInstances, LookupsByIdAgreeWithTheBucketsAsInstancesComeAndGo) {
    Start();
    for (int32_t i = 0; i < 1200; ++i) Make(kOther, 0, 0);  // ids in every bucket, two or three deep
    const int32_t firstId = Room_Current()->m_active.first->id;
    const int32_t lastId = Room_Current()->m_active.last->id;
    // Two more sharing ids with made ones (as a kept room's and a duplicated
    // room's can), one entered as the map's users do, one inserted directly.
    CInstance twin(0, 0, firstId + 5, kOther, false), stray(0, 0, firstId + 517, kOther, false);
    Instance_EnterIdMap(&twin);
    auto agree = [&](const char* when) {
        for (int32_t id = firstId - 3; id <= lastId + 3; ++id) {
            ASSERT_EQ(Instance_Find(id), InstanceIdMap().Find(id)) << when << ", id " << id;
            ASSERT_EQ(ZZFindInstance(id), InstanceIdMap().Find(id)) << when << ", id " << id;
        }
        // The walking order stays the buckets' own.
        CHashMapIterator<CInstance> it;
        int32_t bucket = -1;
        for (CInstance* p = InstanceIdMap().GetIterator(it); p != nullptr; p = CHashMap<CInstance>::IteratorNext(it)) {
            ASSERT_GE(p->id & InstanceIdMap().mask, bucket) << when;
            bucket = p->id & InstanceIdMap().mask;
        }
    };
    agree("made");
    EXPECT_NE(Instance_Find(firstId + 5), &twin) << "the one entered first";
    InstanceIdMap().Insert(stray.id, &stray);
    agree("with one inserted directly");
    // Every third destroyed and removed, the first of the pair among them.
    for (CInstance* p = Room_Current()->m_active.first; p != nullptr; p = p->next) {
        if ((p->id - firstId) % 3 == 2) Command_DestroyInstance(p);
    }
    Room_Current()->RemoveDestroyed();
    agree("every third gone");
    EXPECT_EQ(Instance_Find(firstId + 5), &twin);
    EXPECT_TRUE(Instance_LeaveIdMap(&stray));
    agree("the stray gone");
    EXPECT_TRUE(Instance_LeaveIdMap(&twin));
    EXPECT_FALSE(Instance_LeaveIdMap(&twin));
    agree("the twin gone");
}

// A depth change as the depth setter queues it, applied between passes.
void MoveToDepth(CInstance* p, float depth) {
    p->depth = depth;
    Instance_AddPendingDepthChange(p);
    UpdateActiveLists();
}

// Reads instance_id[n] as the built-in variable does.
double InstanceIdAt(int32_t n) {
    const int32_t variable = Variable_BuiltIn_Find("instance_id");
    RValue out;
    EXPECT_TRUE(Variable_GetValue(nullptr, variable, n, &out));
    const double id = out.Kind() == KIND_REAL ? out.val : -12345.0;
    out.Free();
    return id;
}

// The ids of the room list by a walk of its own, with -4 past either end.
std::vector<double> ListIds(int32_t from, int32_t to) {
    std::vector<CInstance*> all;
    for (CInstance* p = Room_Current()->m_active.first; p != nullptr; p = p->next) all.push_back(p);
    std::vector<double> ids;
    for (int32_t n = from; n <= to; ++n)
        ids.push_back(n >= 0 && n < int32_t(all.size()) ? double(all[size_t(n)]->id) : double(TARGET_NOONE));
    return ids;
}

TEST_F(RoomInstances, InstanceIdReadsFollowEveryChangeOfTheRoomList) {
    Start();
    self_ = Wall(300, 300);
    // Depths 0..4 in turn, so the list is not in creation order.
    for (int32_t i = 0; i < 40; ++i) MoveToDepth(Make(i % 2 == 0 ? kBall : kOther, float(i), 0), float(i % 5));
    auto readAll = [](int32_t from, int32_t to, int32_t step) {
        std::vector<double> ids;
        for (int32_t n = from; step > 0 ? n <= to : n >= to; n += step) ids.push_back(InstanceIdAt(n));
        if (step < 0) std::reverse(ids.begin(), ids.end());
        return ids;
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change kChanges[] = {
        {"nothing", [] {}},
        {"an instance made at the head", [this] { MoveToDepth(Make(kBall, 0, 0), -10); }},
        {"an instance made at the tail", [this] { Make(kOther, 0, 0); }},
        {"the head destroyed",
         [] {
             Command_DestroyInstance(Room_Current()->m_active.first);
             Room_Current()->RemoveDestroyed();
         }},
        {"the tail moved to the head by depth", [] { MoveToDepth(Room_Current()->m_active.last, -100); }},
        {"a middle one deactivated",
         [this] {
             Built("instance_deactivate_object", {double(InstanceIdAt(7))});
             UpdateActiveLists();
         }},
        {"every one deactivated",
         [this] {
             Built("instance_deactivate_all", {0});
             UpdateActiveLists();
         }},
    };
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.what);
        // A read before the change leaves a cursor at 5.
        InstanceIdAt(5);
        c.apply();
        const int32_t count = Room_Current()->m_active.count;
        EXPECT_EQ(readAll(-1, count, 1), ListIds(-1, count)) << "forwards";
        EXPECT_EQ(readAll(count, -1, -1), ListIds(-1, count)) << "backwards";
        EXPECT_EQ(InstanceIdAt(count / 2), ListIds(count / 2, count / 2)[0]) << "a jump";
        EXPECT_EQ(InstanceIdAt(1), ListIds(1, 1)[0]) << "a jump back";
    }
}

}  // namespace
