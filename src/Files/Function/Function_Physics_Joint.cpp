// The joint built-ins: the nine creates, the motor switch, the values by
// selector and deletion by id.
#include <cstdio>
#include <iterator>

#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Physics_Internal.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsJoint_Class.h"

namespace {

using namespace physfn;

// Turns script numbers into joints between two physics bodies, and later switches, reads, changes
// or deletes a joint by its id. A create first sets its result to -1, then NeedParties resolves
// both instances, the world and the bodies, reporting the first thing that is absent; after that
// the world builds the joint and its return value replaces the -1. The gear create makes the same
// checks itself, because it must also look up two existing joints. The table at the end gives the
// functions their script names and argument counts. No state is kept here between calls.
constexpr float kRadians = b2_pi / 180.0f;

// A joint built-in's instance argument: -1 self, -2 other, below 100000 the
// first instance in the object's instance list, else the instance with that
// id.
CInstance* JointInstance(int32_t arg, CInstance* self, CInstance* other) {
    if (arg == -1) return self;
    if (arg == -2) return other;
    // This is an upper bound only, so negative numbers other than -1 and -2 are looked up as
    // object indices too.
    if (arg < 100000) {
        const CObject* o = Object_Get(arg);
        // An object that is not found and an object without instances both give null, which
        // NeedInstance then reports.
        return o != nullptr && o->m_instances.first != nullptr ? o->m_instances.first->value : nullptr;
    }
    return ZZFindInstance(arg);
}

CInstance* NeedInstance(const RValue* args, int n, CInstance* self, CInstance* other) {
    // Rounding comes before the choice made in JointInstance, so 99999.6 becomes 100000 and is
    // taken as an instance id, not as an object index.
    const int32_t arg = Rounded(args, n);
    CInstance* i = JointInstance(arg, self, other);
    if (i == nullptr) {
        char text[256];
        std::snprintf(text, sizeof text, "Unable to find instance: %d", arg);
        Report(text);
    }
    return i;
}

// Filled by NeedParties and complete only when that returns true; after a failure, world may be
// set while a or b is null. The pointers are borrowed, and nothing here releases them.
struct JointParties {
    CPhysicsWorld* world;
    CPhysicsObject* a;
    CPhysicsObject* b;
};

// The two instances (arguments 0 and 1), the current room's world and both
// bodies; false after the first failure's message. The world is checked
// before the bodies.
bool NeedParties(const RValue* args, CInstance* self, CInstance* other, const char* noBodyText, JointParties* out) {
    // Both instances are resolved first, so a bad instance is reported even in a room without a
    // world. The first failure ends the checks, so a call gives at most one message.
    CInstance* first = NeedInstance(args, 0, self, other);
    if (first == nullptr) return false;
    CInstance* second = NeedInstance(args, 1, self, other);
    if (second == nullptr) return false;
    out->world = CurrentWorld();
    if (out->world == nullptr) {
        Report(kNoWorld);
        return false;
    }
    out->a = BodyOf(first);
    out->b = BodyOf(second);
    // BodyOf also gives null for an instance whose physics object holds no body, so past this test
    // both sides have one.
    if (out->a == nullptr || out->b == nullptr) {
        Report(noBodyText);
        return false;
    }
    return true;
}

// Takes a string literal only: the compiler joins the two adjacent literals, so no formatting is
// needed at run time.
#define NO_BODY(name) name ": An instance does not have an associated physics representation"

void F_DistanceCreate(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    // Set before the checks, so an early return leaves the script with -1.
    SetReal(result, -1);
    JointParties p{};
    if (!NeedParties(args, self, other, NO_BODY("physics_joint_distance_create"), &p)) return;
    // The numbers go to the world as the script gave them; no pixel scaling is done at this level.
    // The last argument is a flag that is rounded first: 0.5 becomes 0 and is off, 0.6 becomes 1
    // and is on.
    SetReal(result, p.world->CreateDistanceJoint(p.a, p.b, Float(args, 2), Float(args, 3), Float(args, 4),
                                                 Float(args, 5), RoundedFlag(args, 6)));
}

void F_RopeCreate(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetReal(result, -1);
    JointParties p{};
    if (!NeedParties(args, self, other, NO_BODY("physics_rope_distance_create"), &p)) return;
    SetReal(result, p.world->CreateRopeJoint(p.a, p.b, Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5),
                                             Float(args, 6), RoundedFlag(args, 7)));
}

void F_RevoluteCreate(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetReal(result, -1);
    JointParties p{};
    if (!NeedParties(args, self, other, NO_BODY("physics_joint_revolute_create"), &p)) return;
    // Arguments 4 and 5 are degrees and become radians here, so 90 is passed as about 1.571.
    // Arguments 7 and 8 are passed unconverted.
    SetReal(result, p.world->CreateRevoluteJoint(p.a, p.b, Float(args, 2), Float(args, 3), Float(args, 4) * kRadians,
                                                 Float(args, 5) * kRadians, RoundedFlag(args, 6), Float(args, 7),
                                                 Float(args, 8), RoundedFlag(args, 9), RoundedFlag(args, 10)));
}

void F_PrismaticCreate(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetReal(result, -1);
    JointParties p{};
    if (!NeedParties(args, self, other, NO_BODY("physics_joint_prismatic_create"), &p)) return;
    // Unlike in the revolute create, no argument is multiplied by kRadians.
    SetReal(result,
            p.world->CreatePrismaticJoint(p.a, p.b, Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5),
                                          Float(args, 6), Float(args, 7), RoundedFlag(args, 8), Float(args, 9),
                                          Float(args, 10), RoundedFlag(args, 11), RoundedFlag(args, 12)));
}

void F_PulleyCreate(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetReal(result, -1);
    JointParties p{};
    if (!NeedParties(args, self, other, NO_BODY("physics_joint_pulley_create"), &p)) return;
    SetReal(result, p.world->CreatePulleyJoint(p.a, p.b, Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5),
                                               Float(args, 6), Float(args, 7), Float(args, 8), Float(args, 9),
                                               Float(args, 10), RoundedFlag(args, 11)));
}

void F_WheelCreate(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetReal(result, -1);
    JointParties p{};
    if (!NeedParties(args, self, other, NO_BODY("physics_joint_wheel_create"), &p)) return;
    // The first flag, argument 6, stands in the middle of the floats, so a shifted index here
    // would misread what follows it.
    SetReal(result, p.world->CreateWheelJoint(p.a, p.b, Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5),
                                              RoundedFlag(args, 6), Float(args, 7), Float(args, 8), Float(args, 9),
                                              Float(args, 10), RoundedFlag(args, 11)));
}

void F_GearCreate(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetReal(result, -1);
    CInstance* first = NeedInstance(args, 0, self, other);
    if (first == nullptr) return;
    CInstance* second = NeedInstance(args, 1, self, other);
    if (second == nullptr) return;
    // Both ids are looked up before the test, so one message covers either or both. The lookup
    // takes no world, which is why the world check can come after it.
    CPhysicsJoint* j1 = PhysicsJoint_Find(Rounded(args, 2));
    CPhysicsJoint* j2 = PhysicsJoint_Find(Rounded(args, 3));
    if (j1 == nullptr || j2 == nullptr) return Report(kNoJoint);
    CPhysicsWorld* w = CurrentWorld();
    if (w == nullptr) return Report(kNoWorld);
    CPhysicsObject* a = BodyOf(first);
    CPhysicsObject* b = BodyOf(second);
    if (a == nullptr || b == nullptr) return Report(NO_BODY("physics_joint_gear_create"));
    SetReal(result, w->CreateGearJoint(a, b, j1, j2, Float(args, 4)));
}

void F_WeldCreate(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetReal(result, -1);
    JointParties p{};
    if (!NeedParties(args, self, other, NO_BODY("physics_joint_weld_create"), &p)) return;
    SetReal(result, p.world->CreateWeldJoint(p.a, p.b, Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5),
                                             Float(args, 6), RoundedFlag(args, 7)));
}

void F_FrictionCreate(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetReal(result, -1);
    JointParties p{};
    if (!NeedParties(args, self, other, NO_BODY("physics_joint_friction_create"), &p)) return;
    SetReal(result, p.world->CreateFrictionJoint(p.a, p.b, Float(args, 2), Float(args, 3), Float(args, 4),
                                                 Float(args, 5), RoundedFlag(args, 6)));
}

#undef NO_BODY

// For built-ins whose first argument is the joint id. The message has been given by the time null
// comes back, so callers just skip their work.
CPhysicsJoint* NeedJoint(const RValue* args) {
    CPhysicsJoint* j = PhysicsJoint_Find(Rounded(args, 0));
    if (j == nullptr) Report(kNoJoint);
    return j;
}

void F_EnableMotor(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsJoint* j = NeedJoint(args)) j->EnableMotor(RoundedFlag(args, 1));
}

// A missing joint gives 0 here, where the creates give -1.
void F_GetValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(result, 0);
    if (const CPhysicsJoint* j = NeedJoint(args)) SetReal(result, j->GetValue(Rounded(args, 1)));
}

void F_SetValue(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (CPhysicsJoint* j = NeedJoint(args)) PhysicsJoint_SetValue(j, Rounded(args, 1), Float(args, 2));
}

// Goes through the world instead of NeedJoint, so it reports a missing world but makes no joint
// check of its own.
void F_JointDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CPhysicsWorld* w = CurrentWorld();
    if (w == nullptr) return Report(kNoWorld);
    w->DeleteJoint(Rounded(args, 0));
}

// Each count is one more than the highest argument index its function reads: the revolute create
// reads 0 to 10 and is listed with 11.
const Record kJointRecords[] = {
    {"physics_joint_distance_create", F_DistanceCreate, 7},
    {"physics_joint_rope_create", F_RopeCreate, 8},
    {"physics_joint_revolute_create", F_RevoluteCreate, 11},
    {"physics_joint_prismatic_create", F_PrismaticCreate, 13},
    {"physics_joint_pulley_create", F_PulleyCreate, 12},
    {"physics_joint_wheel_create", F_WheelCreate, 12},
    {"physics_joint_gear_create", F_GearCreate, 5},
    {"physics_joint_weld_create", F_WeldCreate, 8},
    {"physics_joint_friction_create", F_FrictionCreate, 7},
    {"physics_joint_enable_motor", F_EnableMotor, 2},
    {"physics_joint_get_value", F_GetValue, 2},
    {"physics_joint_set_value", F_SetValue, 3},
    {"physics_joint_delete", F_JointDelete, 1},
};
// Adding or removing a row stops the build until this number is changed with it.
static_assert(std::size(kJointRecords) == 13);

}  // namespace

// The span only points at the table, which is static and so stays valid for the whole run.
std::span<const physfn::Record> physfn::JointRecords() { return kJointRecords; }
