// Event dispatch over a loaded mini world: the per-event lists, lookup
// through parents, the pass stamp, alarms, keys, timelines, the nesting limit,
// room changes and asynchronous results.
#include <functional>
#include <random>
#include <set>

#include "DispatchFixture.h"
#include "Files/IO/InputScript.h"
#include "Files/Run/Run_Command.h"

namespace dispatchtest {
namespace {

using assetwriter::AssetWriter;
using namespace inputscript;

// Copies the list out by value, so a test can compare it with a plain vector or walk it while the
// code that runs changes instances. A type that has no list, such as 99, has to come back with a
// count of 0.
std::vector<int32_t> ListOf(int32_t type, int32_t subtype) {
    const ObjectEventList& l = ObjectLists_Get(type, subtype);
    return std::vector<int32_t>(l.objects, l.objects + l.count);
}

TEST_F(DispatchTest, ListsHoldObjectsWithOwnOrInheritedEventsAscending) {
    AssetWriter w;
    // The parent index 2 points forward to an object that is added later, so inheritance has to be
    // resolved after the objects are loaded. The child comes before its parent in the step list,
    // {0, 2}, because the order is by index and not by descent.
    w.AddObject({.name = "child", .parent = 2});                                            // 0
    w.AddObject({.name = "plain", .events = {{.type = 2, .subtype = 4, .codeIndex = 1}}});  // 1
    w.AddObject(
        {.name = "parent",
         .events = {{.type = 3, .subtype = 0, .codeIndex = 2}, {.type = 4, .subtype = 1, .codeIndex = 3}}});  // 2
    w.AddObject({.name = "other", .events = {{.type = 4, .subtype = 2, .codeIndex = 4}}});                    // 3
    Load(w);
    EXPECT_EQ(ListOf(3, 0), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(ListOf(2, 4), (std::vector<int32_t>{1}));
    EXPECT_TRUE(ListOf(4, 1).empty());  // collisions go through the pair list
    EXPECT_TRUE(ListOf(99, 0).empty());
    int32_t n = 0;
    const CollisionPair* pairs = ObjectLists_Pairs(&n);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (int32_t i = 0; i < n; ++i) got.emplace_back(pairs[i].first, pairs[i].second);
    // child inherits parent's event against 1; other's event against parent
    // also answers parent's child 0; (2, 3) is not added again as (3, 2).
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {2, 1}, {3, 0}, {3, 2}}));
}

// The event lists and the pair list against the inherited event lookups
// themselves, asked for every object and subtype, and every (i, j) in
// walking order: a forest of objects with absent slots, a parent that names
// nothing, a parent cycle, events of every listed type, and collision events
// against objects at every level.
TEST_F(DispatchTest, ListsAndPairsAreThoseTheInheritedLookupsAnswer) {
    // The fixed seed gives the same forest on every run, so a failure can be repeated. The draws
    // use the raw generator with a modulus because the results of the standard distributions
    // differ between library implementations.
    std::mt19937 random(38);
    constexpr int32_t kObjects = 90;
    AssetWriter w;
    for (int32_t i = 0; i < kObjects; ++i) {
        // Leaves slots 5, 22, 39, 56 and 73 empty. The lookups then meet null objects both as the
        // one asked and as the one collided with.
        if (i % 17 == 5) {
            w.AddEmptyObjectSlot();
            continue;
        }
        assetwriter::Object o{.name = "obj" + std::to_string(i)};
        const uint32_t r = random() % 10;
        if (i >= 87) {
            o.parent = i == 89 ? 87 : i + 1;  // 87 -> 88 -> 89 -> 87
        } else if (r < 6 && i > 0) {
            // A parent with a lower index can still be one of the empty slots, such as 5. Draws of
            // 8 and 9 leave the object without a parent, as does a draw below 6 for object 0,
            // which has no lower index to pick.
            o.parent = int32_t(random() % uint32_t(i));
        } else if (r == 6) {
            o.parent = int32_t(random() % uint32_t(kObjects));  // also later ones, and absent slots
        } else if (r == 7) {
            o.parent = 100000;
        }
        // Zero to two collision events, whose subtype is the index of the other object. It is
        // drawn from all 90 slots, so an object may name itself or an absent one.
        for (uint32_t e = random() % 3; e > 0; --e) {
            o.events.push_back({.type = EVENT_COLLISION, .subtype = int32_t(random() % kObjects), .codeIndex = 1});
        }
        // Zero to three events of the other types. A draw that hits the collision type is dropped
        // and still uses up one of the turns, which keeps the collision events under the control
        // of the loop above.
        for (uint32_t e = random() % 4; e > 0; --e) {
            const int32_t type = int32_t(random() % 11);
            if (type == EVENT_COLLISION) continue;
            o.events.push_back({.type = type, .subtype = int32_t(random() % 20), .codeIndex = 2});
        }
        w.AddObject(o);
    }
    Load(w);
    // The lists the game start builds: type, last subtype.
    const std::pair<int32_t, int32_t> kBuilt[] = {{0, 0},   {1, 0},   {2, 12}, {3, 16},  {5, 255},
                                                  {6, 128}, {7, 128}, {8, 0},  {9, 255}, {10, 255}};
    // Asks for every subtype up to the last one of each list, those without an event included, so
    // a list that should be empty is checked as well. The expected indices are gathered in rising
    // order and compared in that order.
    for (const auto& [type, last] : kBuilt) {
        for (int32_t subtype = 0; subtype <= last; ++subtype) {
            std::vector<int32_t> having;
            for (int32_t i = 0; i < Object_Count(); ++i) {
                if (Object_Get(i) != nullptr && Object_Get(i)->HasEvent(type, subtype)) having.push_back(i);
            }
            EXPECT_EQ(ListOf(type, subtype), having) << type << "/" << subtype;
        }
    }
    std::vector<std::pair<int32_t, int32_t>> expected;
    // Holds each pair with the smaller index first, so both directions count as one, while the
    // expected list keeps the direction in which the pair was met. If 3 and 7 have events against
    // each other, the walk meets (3, 7) first and refuses (7, 3) later.
    std::set<std::pair<int32_t, int32_t>> listed;
    for (int32_t i = 0; i < Object_Count(); ++i) {
        const CObject* a = Object_Get(i);
        if (a == nullptr) continue;
        for (int32_t j = 0; j < Object_Count(); ++j) {
            if (Object_Get(j) == nullptr || a->FindInheritedEvent(EVENT_COLLISION, j) == nullptr) continue;
            if (listed.insert({std::min(i, j), std::max(i, j)}).second) expected.emplace_back(i, j);
        }
    }
    int32_t n = 0;
    const CollisionPair* pairs = ObjectLists_Pairs(&n);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (int32_t k = 0; k < n; ++k) {
        got.emplace_back(pairs[k].first, pairs[k].second);
        // A pair also carries the object pointers, which must agree with its indices.
        EXPECT_EQ(pairs[k].firstObject, Object_Get(pairs[k].first));
        EXPECT_EQ(pairs[k].secondObject, Object_Get(pairs[k].second));
    }
    // Guards the comparison itself: if the random world gave few or no pairs, equal lists would
    // prove little.
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(got, expected);
}

// The step pass walks each object's instances in the order of the object's
// own list (the list is the oracle), also after removals that leave the
// array holes, while instances are made, changed and destroyed by the code
// that runs.
TEST_F(DispatchTest, StepPassFollowsTheOwnListThroughRemovalsAndChanges) {
    AssetWriter w;
    w.AddObject({.name = "stepper", .events = {{.type = 3, .subtype = 0, .codeIndex = 0}}});  // 0
    w.AddObject({.name = "other", .events = {{.type = 3, .subtype = 0, .codeIndex = 1}}});    // 1
    Load(w);
    std::vector<CInstance*> made;
    // Every third instance is of object 1, which gives 20 of object 1 and 40 of object 0, created
    // interleaved. Creation order therefore differs from the order of the pass, which goes object
    // by object.
    for (int32_t i = 0; i < 60; ++i) made.push_back(Make(i % 3 == 0 ? 1 : 0));
    // The order the Part's list gives, object by object in list order.
    auto listOrder = [] {
        // Reads the linked lists afresh at each call and leaves out marked and deactivated
        // instances, as the pass is expected to do.
        std::vector<int32_t> ids;
        for (int32_t o : ListOf(3, 0)) {
            for (auto* n = Object_Get(o)->m_instances.first; n != nullptr; n = n->next) {
                if (!n->value->marked && !n->value->deactivated) ids.push_back(n->value->id);
            }
        }
        return ids;
    };
    auto stepped = [] {
        std::vector<int32_t> ids;
        for (const Call& c : g_Calls) ids.push_back(c.self);
        return ids;
    };
    struct Round {
        const char* what;
        std::function<void()> before;
    };
    int32_t round = 0;
    // The rounds build on one another: each starts from the instances, and the holes, that the
    // round before it left behind.
    const Round kRounds[] = {
        {"as made", [] {}},
        {"most of them destroyed",
         [&] {
             std::vector<CInstance*> kept;
             // Keeps every fifth instance, 12 of the 60, and marks the rest. The survivors replace
             // the old vector before the removal, because the next round follows these pointers
             // and must not meet a removed instance.
             for (size_t i = 0; i < made.size(); ++i) {
                 if (i % 5 != 0) {
                     made[i]->marked = true;
                 } else {
                     kept.push_back(made[i]);
                 }
             }
             made = kept;
             Room_Current()->RemoveDestroyed();
         }},
        {"changed into the other object and back",
         [&] {
             // Each survivor swaps sides. Of the 12, those made at 0, 15, 30 and 45 were of object
             // 1, so the objects go from 8 and 4 instances to 4 and 8.
             for (CInstance* p : made) Command_ChangeInstance(p, p->objectIndex == 0 ? 1 : 0, false);
             UpdateActiveLists();
         }},
        {"some made and some destroyed by the code that runs",
         [&] {
             // An even id makes a new instance of the object being walked and an id divisible by 3
             // destroys itself, so an id such as 6 does both. This action stays set until the end
             // of the test and runs for code 0, the step event of object 0.
             g_Actions[0] = [&](CInstance* self, CInstance*) {
                 if (self->id % 2 == 0) Make(0);
                 if (self->id % 3 == 0) Command_DestroyInstance(self);
             };
         }},
    };
    for (const Round& r : kRounds) {
        SCOPED_TRACE(r.what);
        r.before();
        // Taken before the pass, since the code that runs alters the lists. Instances made during
        // the pass are thus not expected, while those that destroy themselves are, because their
        // event has begun by then.
        const std::vector<int32_t> expected = listOrder();
        g_Calls.clear();
        HandleStep(0);
        EXPECT_EQ(stepped(), expected) << "round " << round++;
        // Settles what the pass changed before the next round reads the lists again.
        UpdateActiveLists();
        Room_Current()->RemoveDestroyed();
    }
    g_Actions.clear();
}

// Within one step pass each instance sees what the code of those before it
// did: a nested event's state is put back for the next, an instance changed
// into another object runs that object's event, one destroyed or deactivated
// is passed over, one made is not visited, and after a room request nothing
// more runs.
TEST_F(DispatchTest, StepPassFollowsWhatTheCodeOfEarlierInstancesDid) {
    AssetWriter w;
    w.AddObject({.name = "a",
                 .events = {{.type = 3, .subtype = 0, .codeIndex = 1}, {.type = 7, .subtype = 10, .codeIndex = 2}}});
    w.AddObject({.name = "b", .events = {{.type = 3, .subtype = 0, .codeIndex = 3}}});
    Load(w);
    std::vector<CInstance*> p;
    for (int32_t i = 0; i < 8; ++i) p.push_back(Make(0));
    // Runs for the step event of object 0 and acts by which instance it is given. The instances
    // acted upon, p[2], p[4] and p[5], come later in the walk than the ones that act, so the pass
    // has to check them when it reaches them and not when it starts.
    g_Actions[1] = [&](CInstance* self, CInstance*) {
        if (self == p[0]) PerformEventForInstance(self, self, 7, 10);
        if (self == p[1]) Command_ChangeInstance(p[2], 1, false);
        if (self == p[3]) {
            Command_DestroyInstance(p[4]);
            p[5]->deactivated = true;
            Make(0);
        }
        // Stops the walk at p[6], so p[7] has no call although nothing else was done to it.
        if (self == p[6]) newRoom = 2;
    };
    const CurrentEventState before = g_CurrentEvent;
    HandleStep(0);
    // A call lists the code, self, other, the object that owns the event, its type and its
    // subtype. After the nested 7/10 event the next call shows 3/0 again. The changed p[2] runs
    // code 3 with owner 1 in its old place between p[1] and p[3], and does not run a second time
    // when object 1 is walked.
    EXPECT_EQ(g_Calls, (std::vector<Call>{{1, p[0]->id, p[0]->id, 0, 3, 0},
                                          {2, p[0]->id, p[0]->id, 0, 7, 10},
                                          {1, p[1]->id, p[1]->id, 0, 3, 0},
                                          {3, p[2]->id, p[2]->id, 1, 3, 0},
                                          {1, p[3]->id, p[3]->id, 0, 3, 0},
                                          {1, p[6]->id, p[6]->id, 0, 3, 0}}));
    EXPECT_EQ(Event_NestingDepth(), 0);
    EXPECT_EQ(g_CurrentEvent.type, before.type);
    EXPECT_EQ(g_CurrentEvent.object, before.object);
    // The variable is global, and -1 means that no room change is pending.
    newRoom = -1;
}

TEST_F(DispatchTest, StepFromParentRunsWithParentAsOwnerAndSkipsInstancesMadeDuringThePass) {
    AssetWriter w;
    w.AddObject({.name = "parent", .events = {{.type = 3, .subtype = 0, .codeIndex = 1}}});
    w.AddObject({.name = "child", .parent = 0});
    w.AddObject({.name = "own", .events = {{.type = 3, .subtype = 0, .codeIndex = 2}}});
    Load(w);
    CInstance* c = Make(1);
    CInstance* o = Make(2);
    int32_t made = 0;
    g_Actions[2] = [&](CInstance*, CInstance*) {
        // The cap of three keeps the test finite even if the walk did take in new instances. One
        // is made in the first pass; the second then has three calls: the child, the first
        // instance and the new one.
        if (made++ < 3) Make(2);  // new instances of the object being walked
    };
    HandleStep(0);
    ASSERT_EQ(g_Calls.size(), 2u);
    // The owner is 0, the parent that defines the event, although the instance itself is of object
    // 1.
    EXPECT_EQ(g_Calls[0], (Call{1, c->id, c->id, 0, 3, 0}));
    EXPECT_EQ(g_Calls[1], (Call{2, o->id, o->id, 2, 3, 0}));
    EXPECT_EQ(g_CurrentEvent.type, -1);  // restored after the event
    g_Calls.clear();
    HandleStep(0);
    EXPECT_EQ(g_Calls.size(), 3u);  // the one made during the first pass takes part now
}

TEST_F(DispatchTest, StepSubtypesAndMarkedOrDeactivatedInstances) {
    AssetWriter w;
    w.AddObject({.name = "a",
                 .events = {{.type = 3, .subtype = 1, .codeIndex = 1}, {.type = 3, .subtype = 2, .codeIndex = 2}}});
    Load(w);
    CInstance* live = Make(0);
    Make(0)->marked = true;
    Make(0)->deactivated = true;
    // The flags beside the two that count (the passes read marked and
    // deactivated together) leave an instance in the passes.
    CInstance* kept = Make(0);
    kept->persistent = true;
    kept->timelineRunning = true;
    CInstance* both = Make(0);
    both->marked = both->deactivated = true;
    // The passes run in the order 2, 1, 0, which is why the calls for subtype 2 come first.
    // Subtype 0 has no event in this object, so its pass adds nothing.
    HandleStep(2);
    HandleStep(1);
    HandleStep(0);
    EXPECT_EQ(g_Calls, (std::vector<Call>{{2, live->id, live->id, 0, 3, 2},
                                          {2, kept->id, kept->id, 0, 3, 2},
                                          {1, live->id, live->id, 0, 3, 1},
                                          {1, kept->id, kept->id, 0, 3, 1}}));
}

TEST_F(DispatchTest, AlarmsCountDownAndFireAtZero) {
    AssetWriter w;
    w.AddObject({.name = "a",
                 .events = {{.type = 2, .subtype = 0, .codeIndex = 1},
                            {.type = 2, .subtype = 1, .codeIndex = 2},
                            {.type = 2, .subtype = 11, .codeIndex = 3}}});
    Load(w);
    // Alarm 0 starts at 3 and fires in the third pass, as it goes 2, 1, 0. Alarm 11 starts at 1
    // and fires in the first. The fourth pass is there to show that neither fires again.
    CInstance* p = Make(0);
    p->alarm[0] = 3;
    p->alarm[1] = 0;   // set to 0 by code: becomes -1 without firing
    p->alarm[11] = 1;  // fires in this pass
    std::vector<std::vector<int32_t>> perPass;
    for (int pass = 0; pass < 4; ++pass) {
        g_Calls.clear();
        HandleAlarm();
        perPass.push_back(Codes());
    }
    EXPECT_EQ(perPass, (std::vector<std::vector<int32_t>>{{3}, {}, {1}, {}}));
    for (int32_t n : {0, 1, 11}) EXPECT_EQ(p->alarm[n], -1) << n;  // a fired alarm goes on to -1
}

TEST_F(DispatchTest, AlarmRearmedInItsOwnEventFiresAgain) {
    AssetWriter w;
    w.AddObject({.name = "a", .events = {{.type = 2, .subtype = 0, .codeIndex = 1}}});
    Load(w);
    CInstance* p = Make(0);
    p->alarm[0] = 1;
    // The value set inside the event must outlast the pass that fired it. From 2 the alarm needs
    // two more passes, so it fires in 1, 3 and 5 and only counts in 2 and 4.
    g_Actions[1] = [](CInstance* self, CInstance*) { self->alarm[0] = 2; };
    for (int pass = 0; pass < 5; ++pass) HandleAlarm();
    EXPECT_EQ(Codes(), (std::vector<int32_t>{1, 1, 1}));  // passes 1, 3 and 5
}

TEST_F(DispatchTest, KeyboardPressAndReleaseForEachKeyAndTheNoKeyAnyKeySubtypes) {
    AssetWriter w;
    // code = 100 * type-slot + subtype-slot; see the table below
    w.AddObject({.name = "keys",
                 .events = {{.type = 5, .subtype = 65, .codeIndex = 1},
                            {.type = 9, .subtype = 200, .codeIndex = 2},
                            {.type = 10, .subtype = 65, .codeIndex = 3},
                            {.type = 5, .subtype = 0, .codeIndex = 4},
                            {.type = 5, .subtype = 1, .codeIndex = 5},
                            {.type = 9, .subtype = 0, .codeIndex = 6},
                            {.type = 9, .subtype = 1, .codeIndex = 7},
                            {.type = 10, .subtype = 0, .codeIndex = 8},
                            {.type = 10, .subtype = 1, .codeIndex = 9}}});
    Load(w);
    Make(0);
    // Codes 1 to 3 belong to single keys: A held, 200 pressed, A released. The rest come in pairs
    // of no key and any key: 4 and 5 for held, 6 and 7 for pressed, 8 and 9 for released. Every
    // case therefore has exactly one code from each pair.
    struct Case {
        const char* what;
        std::function<void()> input;
        std::vector<int32_t> codes;
    } cases[] = {
        {"nothing", [] {}, {4, 6, 8}},
        {"A held", [] { KeyDown('A'), Step(); }, {1, 5, 6, 8}},
        {"200 pressed", [] { KeyDown(200); }, {2, 5, 7, 8}},
        {"A released", [] { KeyDown('A'), Step(), KeyUp('A'); }, {3, 4, 6, 9}},
        {"A pressed and released in one step", [] { KeyDown('A'), KeyUp('A'); }, {1, 3, 5, 7, 9}},
        {"key below 8 ignored", [] { KeyDown(5); }, {4, 6, 8}},
    };
    for (const Case& c : cases) {
        // Clears the input of the case before, such as the A that is still held. The step that
        // follows the case's input makes it current. A case with its own step inside moves the
        // press into an earlier step, so A counts as held but no longer as pressed.
        IO_Clear();
        c.input();
        Step();
        g_Calls.clear();
        HandleKeyboard();
        EXPECT_EQ(Codes(), c.codes) << c.what;
    }
    // The last case ends with code 8, the no-key event of the release type.
    EXPECT_EQ(g_Calls.back().eventType, 10);
}

TEST_F(DispatchTest, JoystickDirectionsAndButtonsAreGlobalMouseEvents) {
    AssetWriter w;
    w.AddObject({.name = "pad",
                 .events = {{.type = 6, .subtype = 16, .codeIndex = 1},
                            {.type = 6, .subtype = 19, .codeIndex = 2},
                            {.type = 6, .subtype = 23, .codeIndex = 3},
                            {.type = 6, .subtype = 32, .codeIndex = 4},
                            {.type = 6, .subtype = 43, .codeIndex = 5}}});
    Load(w);
    Make(0);
    // The axes rest near 32767, so 100 is far left and 60000 far down. Mask 0x4 is bit 2, the
    // third button, with subtype 23. For the second joystick 50000 is right, subtype 32, its other
    // axis is centred and gives no event, and 0x80 is bit 7, the eighth button, with subtype 43.
    InputFake_SetJoystick(1, true, 100, 60000, 0x4);     // left, down, button 3
    InputFake_SetJoystick(2, true, 50000, 32767, 0x80);  // right, button 8
    HandleJoystick();
    EXPECT_EQ(Codes(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // Joysticks connected after detection are not read until asked for.
    g_Calls.clear();
    InputFake_Reset();
    InputFake_SetJoystick(1, false, 0, 0, 0);
    HandleJoystick();
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(DispatchTest, NestingBeyondTheLimitIsAFatalErrorWithItsText) {
    AssetWriter w;
    w.AddObject({.name = "loop", .events = {{.type = 7, .subtype = 10, .codeIndex = 1}}});
    Load(w);
    CInstance* p = Make(0);
    int32_t deepest = 0;
    // Performs its own event again without a condition, so the nesting limit is the one thing that
    // ends the recursion. The depth is read before the nested call, which makes the greatest value
    // seen that of the innermost event that ran.
    g_Actions[1] = [&](CInstance* self, CInstance*) {
        deepest = std::max(deepest, Event_NestingDepth());
        PerformEvent(self, self, 0, 7, 10);
    };
    // The outermost call still answers true, since its own event was found and ran; the refusal
    // happens at the level beyond the limit. The code ran exactly as many times as the limit
    // allows.
    EXPECT_TRUE(PerformEvent(p, p, 0, 7, 10));
    EXPECT_EQ(deepest, EVENT_NESTING_LIMIT);
    EXPECT_EQ(g_Calls.size(), size_t(EVENT_NESTING_LIMIT));
    ASSERT_FALSE(g_Errors.empty());
    EXPECT_EQ(g_Errors[0],
              "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    // After the error the levels unwind normally, so the depth and the current event are back at
    // their resting values.
    EXPECT_EQ(Event_NestingDepth(), 0);
    EXPECT_EQ(g_CurrentEvent.object, -1);
}

TEST_F(DispatchTest, PerformEventWithoutAnEventOrObjectIsFalse) {
    AssetWriter w;
    w.AddObject({.name = "a", .events = {{.type = 3, .subtype = 0, .codeIndex = 1}}});
    Load(w);
    CInstance* p = Make(0);
    // The three calls fail for different reasons: the object has the type but not subtype 1, there
    // is no object 7, and the object has no event of type 40. The call after them has no instance
    // to run for and must return without running code.
    EXPECT_FALSE(PerformEvent(p, p, 0, 3, 1));
    EXPECT_FALSE(PerformEvent(p, p, 7, 3, 0));
    EXPECT_FALSE(PerformEvent(p, p, 0, 40, 0));
    PerformEventForInstance(nullptr, p, 3, 0);
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(DispatchTest, PendingRoomChangeLetsOnlyPersistentInstancesRunLifecycleAndOtherEvents) {
    AssetWriter w;
    w.AddObject({.name = "a",
                 .events = {{.type = 3, .subtype = 0, .codeIndex = 1}, {.type = 7, .subtype = 10, .codeIndex = 2}}});
    Load(w);
    CInstance* plain = Make(0);
    CInstance* kept = Make(0);
    kept->persistent = true;
    // With a change pending, the step pass runs nothing, not even for the persistent instance. An
    // event aimed at a single instance still runs for the persistent one.
    newRoom = 3;
    HandleStep(0);
    PerformEventForInstance(plain, plain, 7, 10);
    PerformEventForInstance(kept, kept, 7, 10);
    PerformEventAll(7, 10);  // nothing at all while a change is pending
    EXPECT_EQ(g_Calls, (std::vector<Call>{{2, kept->id, kept->id, 0, 7, 10}}));
    g_Calls.clear();
    // With this flag set, the instance that is not persistent runs its event too, although the
    // change is still pending.
    info.persistent = true;
    PerformEventForInstance(plain, plain, 7, 10);
    EXPECT_EQ(g_Calls.size(), 1u);
    g_Calls.clear();
    newRoom = -1;
    // A change requested during PerformEventAll restricts the rest of the walk.
    info.persistent = false;
    g_Actions[2] = [&](CInstance*, CInstance*) { newRoom = 1; };
    PerformEventAll(7, 10);
    EXPECT_EQ(g_Calls.size(), 2u);  // plain, which requests the change, then kept
}

TEST_F(DispatchTest, TimelineAtNegativeSpeedRunsMomentsLatestFirst) {
    AssetWriter w;
    w.AddTimeline(
        {.name = "tl",
         .moments = {{.step = 0, .codeIndex = 1}, {.step = 5, .codeIndex = 2}, {.step = 10, .codeIndex = 3}}});
    w.AddObject({.name = "a"});
    Load(w);
    // A step at speed -3 covers the span from the position down to, but not including, position -
    // 3. From 10 the first step takes 10 and leaves 7, the second takes 5 and leaves 4, the third
    // finds nothing and leaves 1, and the fourth takes 0 and leaves -2. Without a loop the
    // position simply runs on, to -5 after the fifth.
    CInstance* p = Make(0);
    p->timelineIndex = 0;
    p->timelineRunning = true;
    p->timelinePosition = 10;
    p->timelineSpeed = -3;
    std::vector<std::vector<int32_t>> perStep;
    for (int step = 0; step < 5; ++step) {
        g_Calls.clear();
        HandleTimeLines();
        perStep.push_back(Codes());
    }
    EXPECT_EQ(perStep, (std::vector<std::vector<int32_t>>{{3}, {2}, {}, {1}, {}}));
    EXPECT_FLOAT_EQ(p->timelinePosition, -5);
    EXPECT_FLOAT_EQ(p->timelinePrevious, -2);
}

TEST_F(DispatchTest, TimelineForwardZeroSpeedLoopAndMomentContext) {
    AssetWriter w;
    w.AddTimeline({.name = "tl",
                   .moments = {{.step = 0, .codeIndex = 1}, {.step = 2, .codeIndex = 2}, {.step = 3, .codeIndex = 3}}});
    w.AddObject({.name = "a"});
    Load(w);
    CInstance* p = Make(0);
    p->timelineIndex = 0;
    p->timelineRunning = true;
    p->timelineSpeed = 2;
    p->timelineLoop = true;
    HandleTimeLines();  // [0, 2)
    HandleTimeLines();  // [2, 4) then past the last moment: back to 0
    EXPECT_EQ(Codes(), (std::vector<int32_t>{1, 2, 3}));
    // The subtype is the moment's step, 2, and not its index in the timeline, which is 1. The
    // owner is the object of the instance.
    EXPECT_EQ(g_Calls[1], (Call{2, p->id, p->id, 0, EVENT_TIMELINE_MOMENT, 2}));
    EXPECT_FLOAT_EQ(p->timelinePosition, 0);
    // Speed 0: the moments code jumped over, from the previous position.
    g_Calls.clear();
    p->timelineLoop = false;
    p->timelineSpeed = 0;
    // The span goes from the previous position up to, but not including, the current one. From 0
    // to 3 it holds the moments at 0 and 2, and the one at 3 has to wait.
    p->timelinePrevious = 0;
    p->timelinePosition = 3;
    HandleTimeLines();
    EXPECT_EQ(Codes(), (std::vector<int32_t>{1, 2}));
    // A moment that moves the position stops the advance.
    g_Calls.clear();
    p->timelineSpeed = 1;
    p->timelinePosition = 2;
    // Without this action the step from 2 would end at 3. The position the moment sets must stand,
    // while the previous position still records where the step began.
    g_Actions[2] = [](CInstance* self, CInstance*) { self->timelinePosition = 0; };
    HandleTimeLines();
    EXPECT_FLOAT_EQ(p->timelinePosition, 0);
    EXPECT_FLOAT_EQ(p->timelinePrevious, 2);
}

// A request that completes with a map of one entry, or reports progress.
class FakeRequest final : public AsyncRequest {
  public:
    // The map table is held by reference and must outlive the request. The cleanup log may be
    // null. The tag serves both as the "id" entry of the result map and as the mark left in the
    // log.
    FakeRequest(MapTable& maps, int32_t subtype, int32_t framesToGo, std::vector<int32_t>* cleanups, int32_t tag)
        : maps_(maps), subtype_(subtype), framesToGo_(framesToGo), cleanups_(cleanups), tag_(tag) {}
    // Counts down one frame per poll and completes on reaching zero. A request made with 0 never
    // completes by itself and keeps the state that was set from outside, which the progress test
    // relies on.
    void Poll() override {
        if (framesToGo_ > 0 && --framesToGo_ == 0) state = ASYNC_STATE_DONE;
    }
    // Hands back the index of a new map and leaves g_AsyncLoad alone, unlike Complete. Removing
    // the map after the event is up to the caller.
    int32_t MakeProgressMap() override {
        int32_t m = maps_.Add();
        maps_.maps[m]->AddEntry("status", 1, nullptr);
        return m;
    }
    // Sets g_AsyncLoad itself, so the event's code finds the result there. The returned subtype
    // decides which event runs, or that none does.
    int32_t Complete() override {
        g_AsyncLoad = maps_.Add();
        maps_.maps[g_AsyncLoad]->AddEntry("id", tag_, nullptr);
        return subtype_;
    }
    void Cleanup() override {
        if (cleanups_ != nullptr) cleanups_->push_back(tag_);
    }

  private:
    MapTable& maps_;
    int32_t subtype_, framesToGo_;
    std::vector<int32_t>* cleanups_;
    int32_t tag_;
};

TEST_F(DispatchTest, AsyncCompletionsEachGetTheirOwnMapWhichIsGoneAfterwards) {
    AssetWriter w;
    w.AddObject({.name = "http",
                 .events = {{.type = 7, .subtype = 62, .codeIndex = 1}, {.type = 7, .subtype = 72, .codeIndex = 2}}});
    w.AddObject({.name = "deaf"});
    Load(w);
    CInstance* a = Make(0);
    Make(1);
    std::vector<double> ids;
    std::vector<int32_t> loads;
    // The map has a single entry, so the walk to the last element finds it. An assertion that
    // fails in here leaves just this lambda, not the test.
    auto record = [&](CInstance*, CInstance*) {
        loads.push_back(g_AsyncLoad);
        CDS_Map* m = maps.FindMap(g_AsyncLoad);
        ASSERT_NE(m, nullptr);
        CDS_MapEntry* e = nullptr;
        for (CDS_Map::Element* el = m->FirstElement(); el != nullptr; el = m->NextElement(el)) e = el->value;
        ASSERT_NE(e, nullptr);
        ids.push_back(e->value.val);
    };
    g_Actions[1] = record;
    g_Actions[2] = record;
    std::vector<int32_t> cleanups;
    // Three requests finish in the first pass and the fourth in the second, so one pass has to
    // remove finished requests and keep a waiting one. The list owns the requests once they are
    // added.
    AsyncRequests_Add(new FakeRequest(maps, 62, 1, &cleanups, 7));
    AsyncRequests_Add(new FakeRequest(maps, 72, 1, &cleanups, 8));
    AsyncRequests_Add(new FakeRequest(maps, 40, 1, &cleanups, 9));   // below 60: no event
    AsyncRequests_Add(new FakeRequest(maps, 68, 2, &cleanups, 10));  // networking: not through the list
    HandleAsync();
    EXPECT_EQ(g_Calls, (std::vector<Call>{{1, a->id, a->id, 0, 7, 62}, {2, a->id, a->id, 0, 7, 72}}));
    EXPECT_EQ(ids, (std::vector<double>{7, 8}));
    EXPECT_NE(loads[0], loads[1]);
    // Cleanup also runs for the request whose subtype gives no event.
    EXPECT_EQ(cleanups, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(g_AsyncLoad, -1);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(maps.FindMap(i), nullptr) << i;
    EXPECT_EQ(AsyncRequests_Count(), 1);
    g_Calls.clear();
    // The remaining request finishes now. It leaves the list and its map goes too, but no event
    // code runs.
    HandleAsync();
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(AsyncRequests_Count(), 0);
    for (CDS_Map* m : maps.maps) EXPECT_EQ(m, nullptr);
}

TEST_F(DispatchTest, AsyncProgressReportsAnHttpEventEachFrameWhileReceiving) {
    AssetWriter w;
    w.AddObject({.name = "http", .events = {{.type = 7, .subtype = 62, .codeIndex = 1}}});
    Load(w);
    Make(0);
    // With 0 frames to go, polling leaves the receiving state as it is set here. The request
    // therefore stays listed, and the pointer can still be used after both passes.
    auto* r = new FakeRequest(maps, 62, 0, nullptr, 1);
    r->state = ASYNC_STATE_RECEIVING;
    AsyncRequests_Add(r);
    HandleAsync();
    HandleAsync();
    EXPECT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(AsyncRequests_Count(), 1);
    // The two progress maps were each removed after their event, although the request itself is
    // still in the list.
    for (CDS_Map* m : maps.maps) EXPECT_EQ(m, nullptr);
    // A request that is no longer active reports no further progress, even though its state still
    // says receiving.
    r->active = false;
    HandleAsync();
    EXPECT_EQ(g_Calls.size(), 2u);
}

}  // namespace
}  // namespace dispatchtest
