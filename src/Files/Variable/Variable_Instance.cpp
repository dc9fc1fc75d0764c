/*
 * Serves reads and writes of built-in variables on one instance through a table that pairs a name
 * with a getter and, unless the name is read-only, a setter. A write passes through a short
 * conversion chain (Number, then Float, then Rounded, then a flag test) and reaches the field, a
 * CInstance method or a physics hook only if the conversion succeeded. Plain fields share
 * templates, while variables with side effects have functions of their own. The phy_* names work
 * on a snapshot of the body taken through the installed hooks, scaled between metres and pixels by
 * the current room's world. Getters return false when there is nothing to read; physics setters
 * return true even when there is no body to change.
 */
#include "Files/Variable/Variable_Instance.h"

#include <cmath>
#include <cstddef>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/IAP/IAP_Replies.h"
#include "Files/Object/Object_Async.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

// Null until start-up installs a source; GetDeltaTime tests it on each read.
uint64_t (*g_deltaTime)() = nullptr;
// Value-initialised, so each hook starts null and the phy_* functions must test a hook before
// calling it.
PhysicsVariableHooks g_physics{};

constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;

// A variable's name as a template argument, so one setter template serves
// every field and its conversion errors still name the variable.
template <size_t N>
struct VarName {
    char text[N];
    // Left implicit so that a string literal can stand directly as a template argument. N counts
    // the terminating zero and the loop copies it too, so text is a complete C string: "x" gives N
    // = 2.
    constexpr VarName(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

// Returns true so that a getter can fill the result and report success in one statement. Whatever
// out held before is overwritten, not released.
inline bool SetReal(RValue* out, double d) {
    out->val = d;
    out->flags = 0;
    out->kind = KIND_REAL;
    return true;
}

// The assigned value as a number, converted as the argument getters convert
// (number texts by the number-text rule); NaN and infinities give 0. A kind
// they refuse is the fatal error, and false: the setter then changes nothing
// (the error may return, under a muted report or a pending game switch).
bool Number(const RValue* v, const char* name, double* out) {
    // The kind is tested before converting, so that the error below can carry the variable's name
    // and the offending kind.
    const uint32_t k = v->Kind();
    switch (k) {
        case KIND_REAL:
        case KIND_BOOL:
        case KIND_STRING:
        case KIND_OBJECT:
        case KIND_INT32:
        case KIND_INT64: {
            const double d = ZZGetReal(v, 0);
            *out = std::isfinite(d) ? d : 0.0;
            return true;
        }
        default:
            // Control may come back from this call, so the false below is what stops the setters;
            // out is left unwritten.
            ZZError("%s assignment incorrect type (%d) expecting a Number", name, static_cast<int>(k));
            return false;
    }
}

// Instance fields written through here keep single precision, so x = 0.1 reads back as about
// 0.100000001. On failure out stays untouched, which lets callers pass the address of a live
// field.
bool Float(const RValue* v, const char* name, float* out) {
    double d = 0.0;
    if (!Number(v, name, &d)) return false;
    *out = static_cast<float>(d);
    return true;
}

// Narrowed to single precision, then rounded to the nearest integer with
// halves to the even neighbour (the default rounding mode); a result outside
// int32 is INT32_MIN, as the hardware conversion gives.
bool Rounded(const RValue* v, const char* name, int32_t* out) {
    // The narrowing comes before the rounding and shows in large values: 16777217 becomes
    // 16777216. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range test
    // must precede the cast, because converting an out-of-range float to an integer is undefined
    // in C++.
    float f = 0.0f;
    if (!Float(v, name, &f)) return false;
    *out = f >= -2147483648.0f && f < 2147483648.0f ? static_cast<int32_t>(std::nearbyint(f)) : INT32_MIN;
    return true;
}

// As a flag: the rounded value is not 0. Above one half: it exceeds 0.5.
bool Flag(const RValue* v, const char* name, bool* out) {
    // Because the value is rounded first, 0.5 gives false and 0.6 gives true. Negative values
    // count as set: -1 gives true.
    int32_t n = 0;
    if (!Rounded(v, name, &n)) return false;
    *out = n != 0;
    return true;
}
bool AboveHalf(const RValue* v, const char* name, bool* out) {
    // Differs from Flag for negative numbers: -1 gives false here. 0.5 rounds to 0 and is false,
    // 0.51 rounds to 1 and is true.
    int32_t n = 0;
    if (!Rounded(v, name, &n)) return false;
    *out = n > 0;
    return true;
}

// alarm[i]: an index outside 0-11, and the plain name, mean alarm[0].
int32_t AlarmIndex(int32_t arrayIndex) { return arrayIndex >= 0 && arrayIndex < INSTANCE_ALARM_COUNT ? arrayIndex : 0; }

// ------------------------------------------------------------ field templates

template <auto Field>
bool Read(CInstance* self, int32_t, RValue* out) {
    // No instance means no value: out is left alone and the access layer gets false.
    if (self == nullptr) return false;
    return SetReal(out, static_cast<double>(self->*Field));
}

// Stores straight into the field and triggers nothing else. A field whose change must update other
// state needs CallFloat or a setter of its own instead.
template <VarName Name, auto Field>
bool StoreFloat(CInstance* self, int32_t, RValue* v) {
    if (self == nullptr) return false;
    return Float(v, Name.text, &(self->*Field));
}

// For whole-number fields. The number is not checked against existing resources here, so a
// timeline_index that names no timeline is stored as given.
template <VarName Name, auto Field>
bool StoreRounded(CInstance* self, int32_t, RValue* v) {
    if (self == nullptr) return false;
    return Rounded(v, Name.text, &(self->*Field));
}

// Used for solid, visible and persistent, where a negative number also switches the flag on.
template <VarName Name, auto Field>
bool StoreFlag(CInstance* self, int32_t, RValue* v) {
    if (self == nullptr) return false;
    return Flag(v, Name.text, &(self->*Field));
}

// Used for timeline_running and timeline_loop, where a negative number switches the flag off.
template <VarName Name, auto Field>
bool StoreAboveHalf(CInstance* self, int32_t, RValue* v) {
    if (self == nullptr) return false;
    return AboveHalf(v, Name.text, &(self->*Field));
}

// A float setter of CInstance (SetHSpeed, SetImageXScale ...).
template <VarName Name, void (CInstance::*Setter)(float)>
bool CallFloat(CInstance* self, int32_t, RValue* v) {
    if (self == nullptr) return false;
    // Converted into a local first, so the instance's method does not run at all when the value is
    // refused.
    float f = 0.0f;
    if (!Float(v, Name.text, &f)) return false;
    (self->*Setter)(f);
    return true;
}

// ------------------------------------------------------- position and motion

bool SetX(CInstance* self, int32_t, RValue* v) {
    if (self == nullptr) return false;
    float f = 0.0f;
    if (!Float(v, "x", &f)) return false;
    // Goes through SetPosition instead of writing the field, and hands back the current y so that
    // only one axis changes.
    self->SetPosition(f, self->y);
    return true;
}
bool SetY(CInstance* self, int32_t, RValue* v) {
    if (self == nullptr) return false;
    float f = 0.0f;
    if (!Float(v, "y", &f)) return false;
    // The mirror of SetX: the current x is passed along unchanged.
    self->SetPosition(self->x, f);
    return true;
}

// ---------------------------------------------------------------- alarms

bool GetAlarm(CInstance* self, int32_t index, RValue* out) {
    if (self == nullptr) return false;
    return SetReal(out, self->alarm[AlarmIndex(index)]);
}
// Reads and writes fold the index in the same way, so alarm[12] = 30 sets alarm[0] to 30, and
// reading alarm[12] gives that 30 back.
bool SetAlarm(CInstance* self, int32_t index, RValue* v) {
    if (self == nullptr) return false;
    int32_t n = 0;
    if (!Rounded(v, "alarm", &n)) return false;
    self->SetAlarm(AlarmIndex(index), n);
    return true;
}

// ----------------------------------------------------------------- depth

// Only a change queues the instance for re-sorting after the running pass.
bool SetDepth(CInstance* self, int32_t, RValue* v) {
    if (self == nullptr) return false;
    float d = 0.0f;
    if (!Float(v, "depth", &d)) return false;
    // Both sides are already single precision, so assigning 0.1 twice compares equal the second
    // time and queues nothing.
    if (d != self->depth) {
        // The new depth is in place before the instance is queued, so whoever handles the queue
        // finds the new value.
        self->depth = d;
        Instance_AddPendingDepthChange(self);
    }
    return true;
}

// ------------------------------------------------------------ bounding box

template <auto Field>
bool ReadBox(CInstance* self, int32_t, RValue* out) {
    if (self == nullptr) return false;
    // The box fields are refreshed on demand, so a script that moves the instance and then reads
    // bbox_left gets the box for the new position. A read can therefore change the instance's
    // cached box.
    self->UpdateBoundingBox();
    return SetReal(out, self->*Field);
}

// -------------------------------------------------------- sprite and image

bool SetSpriteIndex(CInstance* self, int32_t, RValue* v) {
    if (self == nullptr) return false;
    int32_t n = 0;
    if (!Rounded(v, "sprite_index", &n)) return false;
    // Passed on as rounded, with no test that the sprite exists; ReadSpriteScaled copes with an
    // index that has no sprite data.
    self->SetSpriteIndex(n);
    return true;
}

// Combines two fields in one value: -1 while the image is animating, otherwise the frame it is
// held on. Any nonzero speed counts as animating, including a negative one.
bool GetImageSingle(CInstance* self, int32_t, RValue* out) {
    if (self == nullptr) return false;
    return SetReal(out, self->imageSpeed != 0.0f ? -1.0 : self->imageIndex);
}
bool SetImageSingle(CInstance* self, int32_t, RValue* v) {
    if (self == nullptr) return false;
    float f = 0.0f;
    if (!Float(v, "image_single", &f)) return false;
    // A negative value resumes the animation at speed 1, not at the speed it had before, and keeps
    // the current frame. Zero or more holds that frame: image_single = 3 sets imageIndex to 3 and
    // imageSpeed to 0, so it reads back as 3.
    if (f < 0.0f) {
        self->imageSpeed = 1.0f;
    } else {
        self->imageIndex = f;
        self->imageSpeed = 0.0f;
    }
    return true;
}

bool GetImageNumber(CInstance* self, int32_t, RValue* out) {
    if (self == nullptr) return false;
    return SetReal(out, self->GetImageNumber());
}

// The sprite's size or origin times the instance's scale; 0 without a sprite.
template <int32_t CSprite::*Field, float CInstance::*Scale>
bool ReadSpriteScaled(CInstance* self, int32_t, RValue* out) {
    if (self == nullptr) return false;
    // Looked up on each read, so the result follows changes of sprite_index and scale. The sign of
    // the scale is kept: a sprite 32 wide with image_xscale -1 gives a sprite_width of -32.
    const CSprite* sprite = Sprite_Data(self->spriteIndex);
    if (sprite == nullptr) return SetReal(out, 0.0);
    return SetReal(out, static_cast<double>(static_cast<float>(sprite->*Field) * (self->*Scale)));
}

// The blend colour is a 0x00BBGGRR value that may use all 32 bits.
bool SetImageBlend(CInstance* self, int32_t, RValue* v) {
    if (self == nullptr) return false;
    float f = 0.0f;
    if (!Float(v, "image_blend", &f)) return false;
    // The detour through int64 gives negative numbers a defined result: -1 ends up as 0xFFFFFFFF,
    // where a direct cast from float to an unsigned type would be undefined. Colours of up to 24
    // bits survive the narrowing to float exactly. Values beyond the int64 limits give 0.
    const int64_t n = f >= -9.2e18f && f <= 9.2e18f ? static_cast<int64_t>(std::nearbyint(f)) : 0;
    self->imageBlend = static_cast<uint32_t>(n);
    return true;
}

bool SetMaskIndex(CInstance* self, int32_t, RValue* v) {
    if (self == nullptr) return false;
    int32_t n = 0;
    if (!Rounded(v, "mask_index", &n)) return false;
    // Like the sprite, the mask is set through the instance's method and not by a plain store.
    self->SetMaskIndex(n);
    return true;
}

// ------------------------------------------------------- services of others

bool GetAsyncLoad(CInstance*, int32_t, RValue* out) { return SetReal(out, g_AsyncLoad); }

// The ds_map of the store event being performed (the purchase bridge sets it).
bool GetIapData(CInstance*, int32_t, RValue* out) { return SetReal(out, g_IapData); }

// Takes nothing from the instance, like the other getters of this group, so it also works when
// self is null.
bool GetDisplayAa(CInstance*, int32_t, RValue* out) { return SetReal(out, GR_DeviceState().multisampleSupport); }

bool GetDeltaTime(CInstance*, int32_t, RValue* out) {
    // The count becomes a double, which holds whole microseconds exactly up to 2^53.
    return SetReal(out, g_deltaTime != nullptr ? static_cast<double>(g_deltaTime()) : 0.0);
}

// A constant: it depends neither on the instance nor on the graphics device.
bool GetWebGlEnabled(CInstance*, int32_t, RValue* out) { return SetReal(out, 1.0); }

// ---------------------------------------------------------------- physics

// The room's world and its metres-per-pixel scale; false without a world
// (or with a scale that cannot convert).
bool RoomScale(float* scale, int32_t* roomSpeed, CPhysicsWorld** world) {
    // Uses the room that is current at the time of the call, not one remembered by the instance.
    InstanceRoomView* room = Instance_CurrentRoom();
    if (room == nullptr || room->physicsWorld == nullptr) return false;
    *scale = g_InstanceAssetHooks.physicsScale(room->physicsWorld);
    *roomSpeed = room->speed;
    if (world != nullptr) *world = room->physicsWorld;
    // Callers divide by the scale, so zero and negative values are refused; NaN fails this
    // comparison too. The outputs are already written by now, so they mean something only when the
    // result is true.
    return *scale > 0.0f;
}

// The test shared by the readers and the position and velocity setters. The conditions run left to
// right, so the hook is called only with a body that exists.
bool BodyState(CInstance* self, PhysicsBodyState* s) {
    return self != nullptr && self->physicsBody != nullptr && g_physics.read != nullptr &&
           g_physics.read(self->physicsBody, s);
}

// One read of the body; Scaled also needs the room's world.
template <double (*Value)(const PhysicsBodyState& s)>
bool ReadBody(CInstance* self, int32_t, RValue* out) {
    PhysicsBodyState s{};
    // Without a simulated body the variable has no value at all, which differs from reading 0.
    if (!BodyState(self, &s)) return false;
    return SetReal(out, Value(s));
}

// For values that hold a length. The conversion functions below get a scale that RoomScale has
// found to be above zero, so they divide without a test of their own.
template <double (*Value)(const PhysicsBodyState& s, float scale, int32_t roomSpeed)>
bool ReadBodyScaled(CInstance* self, int32_t, RValue* out) {
    PhysicsBodyState s{};
    float scale = 0.0f;
    int32_t speed = 0;
    if (!BodyState(self, &s) || !RoomScale(&scale, &speed, nullptr)) return false;
    return SetReal(out, Value(s, scale, speed));
}

// Dividing by the metres per pixel gives pixels per second, and dividing by the steps per second
// gives pixels per step. With 60 m/s, a scale of 0.5 and a room speed of 30: 60 / 0.5 / 30 = 4. A
// room speed of 0 gives 0 instead of a division by zero.
double PerStep(double metresPerSecond, float scale, int32_t roomSpeed) {
    return roomSpeed != 0 ? metresPerSecond / scale / roomSpeed : 0.0;
}

// The body reports radians and scripts see degrees, so an angle of pi / 2 reads as 90. The sign is
// kept.
double Rotation(const PhysicsBodyState& s) { return s.angle * kRadiansToDegrees; }
double AngularVelocity(const PhysicsBodyState& s) { return s.angularVelocity * kRadiansToDegrees; }
double AngularDamping(const PhysicsBodyState& s) { return s.angularDamping; }
double LinearDamping(const PhysicsBodyState& s) { return s.linearDamping; }
double Bullet(const PhysicsBodyState& s) { return s.bullet ? 1.0 : 0.0; }
double FixedRotation(const PhysicsBodyState& s) { return s.fixedRotation ? 1.0 : 0.0; }
double Active(const PhysicsBodyState& s) { return s.active ? 1.0 : 0.0; }
double Mass(const PhysicsBodyState& s) { return s.mass; }
// Moves the inertia from the centre of mass to the body's own origin by the parallel axis theorem:
// mass times squared distance is added. With mass 2, local centre (3, 4) and inertia 1 the result
// is 2 * 25 + 1 = 51.
double Inertia(const PhysicsBodyState& s) {
    return s.mass * (s.localCentreX * s.localCentreX + s.localCentreY * s.localCentreY) + s.inertia;
}
// A static body reads 0 both here and from Kinematic, so the two together tell the three types
// apart.
double Dynamic(const PhysicsBodyState& s) { return s.type == PHYSICS_BODY_DYNAMIC ? 1.0 : 0.0; }
double Kinematic(const PhysicsBodyState& s) { return s.type == PHYSICS_BODY_KINEMATIC ? 1.0 : 0.0; }
double Sleeping(const PhysicsBodyState& s) { return s.awake ? 0.0 : 1.0; }
// Metres divided by metres per pixel give pixels: 5 m at a scale of 0.5 is 10.
double PositionX(const PhysicsBodyState& s, float scale, int32_t) { return s.x / scale; }
double PositionY(const PhysicsBodyState& s, float scale, int32_t) { return s.y / scale; }
// In pixels per second, whereas SpeedX and SpeedY divide further by the room speed and give pixels
// per step.
double VelocityX(const PhysicsBodyState& s, float scale, int32_t) { return s.vx / scale; }
double VelocityY(const PhysicsBodyState& s, float scale, int32_t) { return s.vy / scale; }
double SpeedX(const PhysicsBodyState& s, float scale, int32_t speed) { return PerStep(s.vx, scale, speed); }
double SpeedY(const PhysicsBodyState& s, float scale, int32_t speed) { return PerStep(s.vy, scale, speed); }
// The length of the velocity vector, squared and summed in double, so it is never negative:
// components 3 and 4 give 5 m/s before the conversion to pixels per step.
double Speed(const PhysicsBodyState& s, float scale, int32_t speed) {
    return PerStep(std::sqrt(static_cast<double>(s.vx) * s.vx + static_cast<double>(s.vy) * s.vy), scale, speed);
}
double CentreX(const PhysicsBodyState& s, float scale, int32_t) { return s.worldCentreX / scale; }
double CentreY(const PhysicsBodyState& s, float scale, int32_t) { return s.worldCentreY / scale; }
double PreviousX(const PhysicsBodyState& s, float scale, int32_t) { return s.previousX / scale; }
double PreviousY(const PhysicsBodyState& s, float scale, int32_t) { return s.previousY / scale; }

// Writes: the value converted first (its errors hold even without a body),
// then nothing unless the body, its state and the needed world exist.
bool SetRotation(CInstance* self, int32_t, RValue* v) {
    float f = 0.0f;
    if (!Float(v, "phy_rotation", &f)) return false;
    // No state is read first, since the angle stands alone. The hook takes degrees, so nothing is
    // converted here although the getter has to convert from radians.
    if (self != nullptr && self->physicsBody != nullptr && g_physics.setRotation != nullptr) {
        g_physics.setRotation(self->physicsBody, f);
    }
    // A missing body or hook still counts as a successful write; false is kept for a value that
    // could not be converted.
    return true;
}

bool SetAngularVelocity(CInstance* self, int32_t, RValue* v) {
    float f = 0.0f;
    if (!Float(v, "phy_angular_velocity", &f)) return false;
    if (self != nullptr && self->physicsBody != nullptr && g_physics.setAngularVelocity != nullptr) {
        // Degrees per second, again handed over without conversion.
        g_physics.setAngularVelocity(self->physicsBody, f);
    }
    return true;
}

// Position and velocity writes: one axis scaled into metres (and from per
// step into per second), the other axis kept as the body has it.
enum class Axis { X, Y };

// One template covers position, velocity and per-step speed for both axes. PerStepValue must be
// the exact inverse of PerStep, or a value written to phy_speed_x would not read back the same.
template <VarName Name, Axis A, bool Velocity, bool PerStepValue>
bool SetBodyVector(CInstance* self, int32_t, RValue* v) {
    double value = 0.0;
    if (!Number(v, Name.text, &value)) return false;
    PhysicsBodyState s{};
    float scale = 0.0f;
    int32_t speed = 0;
    // The current state is needed for the other axis and the scale for the conversion, so without
    // either the write is dropped quietly.
    if (!BodyState(self, &s) || !RoomScale(&scale, &speed, nullptr)) return true;
    auto set = Velocity ? g_physics.setLinearVelocity : g_physics.setPosition;
    if (set == nullptr) return true;
    // Pixels times metres per pixel give metres, and a per-step value is multiplied by the steps
    // per second as well: 4 pixels per step at a scale of 0.5 and a room speed of 30 is 4 * 0.5 *
    // 30 = 60 m/s.
    const float metres = static_cast<float>(value * scale * (PerStepValue ? speed : 1));
    // The hooks take both axes at once, so the untouched one is sent back as just read. A zero
    // here would stop or move the body along that axis.
    const float keptX = Velocity ? s.vx : s.x, keptY = Velocity ? s.vy : s.y;
    if (A == Axis::X) {
        set(self->physicsBody, metres, keptY);
    } else {
        set(self->physicsBody, keptX, metres);
    }
    return true;
}

// Setter names a member of the hook table, not a function. It is looked up in g_physics on each
// write, so hooks installed after registration are used.
template <VarName Name, void (*PhysicsVariableHooks::*Setter)(CPhysicsObject*, float)>
bool SetBodyFloat(CInstance* self, int32_t, RValue* v) {
    float f = 0.0f;
    if (!Float(v, Name.text, &f)) return false;
    if (self != nullptr && self->physicsBody != nullptr && g_physics.*Setter != nullptr) {
        (g_physics.*Setter)(self->physicsBody, f);
    }
    return true;
}

// Flags of the body: set when the value exceeds one half.
template <VarName Name, void (*PhysicsVariableHooks::*Setter)(CPhysicsObject*, bool)>
bool SetBodyFlag(CInstance* self, int32_t, RValue* v) {
    double d = 0.0;
    if (!Number(v, Name.text, &d)) return false;
    // Compared without rounding, unlike the instance's own flags: 0.5 and -1 give false, 0.51
    // gives true.
    const bool on = d > 0.5;
    if (self != nullptr && self->physicsBody != nullptr && g_physics.*Setter != nullptr) {
        (g_physics.*Setter)(self->physicsBody, on);
    }
    return true;
}

// The contact being dispatched: the plain name means point 0.
bool ContactWorld(CInstance* self, CPhysicsWorld** world) {
    // Only an instance with a body can take part in a contact, so the others get no value before
    // the room is looked at.
    if (self == nullptr || self->physicsBody == nullptr) return false;
    InstanceRoomView* room = Instance_CurrentRoom();
    if (room == nullptr || room->physicsWorld == nullptr) return false;
    *world = room->physicsWorld;
    return true;
}
// Any other index goes to the hook as it is; the hook's result then decides whether that point has
// a value.
int32_t ContactIndex(int32_t arrayIndex) { return arrayIndex == ARRAY_INDEX_NONE ? 0 : arrayIndex; }

bool GetCollisionPoints(CInstance* self, int32_t, RValue* out) {
    CPhysicsWorld* world = nullptr;
    if (!ContactWorld(self, &world)) return false;
    // A missing hook reads as 0 points, while a missing body or world gives no value at all.
    return SetReal(out, g_physics.contactPointCount != nullptr ? g_physics.contactPointCount(world, self) : 0);
}

// Picks the contact point or the normal at compile time. The hook always delivers both
// coordinates, and one is kept. The point needs no room scale because the hook already gives
// pixels.
template <bool Normal, Axis A>
bool GetContact(CInstance* self, int32_t index, RValue* out) {
    CPhysicsWorld* world = nullptr;
    if (!ContactWorld(self, &world)) return false;
    auto get = Normal ? g_physics.contactNormal : g_physics.contactPoint;
    float x = 0.0f, y = 0.0f;
    if (get == nullptr || !get(world, self, ContactIndex(index), &x, &y)) return false;
    return SetReal(out, A == Axis::X ? x : y);
}

// ------------------------------------------------------------------ table

struct Entry {
    // The name scripts use; the setters carry their own copy as a template argument for error
    // texts, so the two must be kept in step.
    const char* name;
    BuiltinGetter getter;
    BuiltinSetter setter;  // null: read-only
};

using C = CInstance;
using H = PhysicsVariableHooks;

// Registration order: the ids that compiled code carries depend on it.
const Entry kEntries[] = {
    {"x", Read<&C::x>, SetX},
    {"y", Read<&C::y>, SetY},
    {"xprevious", Read<&C::xprevious>, StoreFloat<"xprevious", &C::xprevious>},
    {"yprevious", Read<&C::yprevious>, StoreFloat<"yprevious", &C::yprevious>},
    {"xstart", Read<&C::xstart>, StoreFloat<"xstart", &C::xstart>},
    {"ystart", Read<&C::ystart>, StoreFloat<"ystart", &C::ystart>},
    {"hspeed", Read<&C::hspeed>, CallFloat<"hspeed", &C::SetHSpeed>},
    {"vspeed", Read<&C::vspeed>, CallFloat<"vspeed", &C::SetVSpeed>},
    {"direction", Read<&C::direction>, CallFloat<"direction", &C::SetDirection>},
    {"speed", Read<&C::speed>, CallFloat<"speed", &C::SetSpeed>},
    {"friction", Read<&C::friction>, StoreFloat<"friction", &C::friction>},
    {"gravity", Read<&C::gravity>, StoreFloat<"gravity", &C::gravity>},
    {"gravity_direction", Read<&C::gravityDirection>, StoreFloat<"gravity_direction", &C::gravityDirection>},
    {"object_index", Read<&C::objectIndex>, nullptr},
    {"id", Read<&C::id>, nullptr},
    {"alarm", GetAlarm, SetAlarm},
    {"solid", Read<&C::solid>, StoreFlag<"solid", &C::solid>},
    {"visible", Read<&C::visible>, StoreFlag<"visible", &C::visible>},
    {"persistent", Read<&C::persistent>, StoreFlag<"persistent", &C::persistent>},
    {"depth", Read<&C::depth>, SetDepth},
    {"bbox_left", ReadBox<&C::bboxLeft>, nullptr},
    {"bbox_right", ReadBox<&C::bboxRight>, nullptr},
    {"bbox_top", ReadBox<&C::bboxTop>, nullptr},
    {"bbox_bottom", ReadBox<&C::bboxBottom>, nullptr},
    {"sprite_index", Read<&C::spriteIndex>, SetSpriteIndex},
    {"image_index", Read<&C::imageIndex>, StoreFloat<"image_index", &C::imageIndex>},
    {"image_single", GetImageSingle, SetImageSingle},
    {"image_number", GetImageNumber, nullptr},
    {"sprite_width", ReadSpriteScaled<&CSprite::width, &C::imageXScale>, nullptr},
    {"sprite_height", ReadSpriteScaled<&CSprite::height, &C::imageYScale>, nullptr},
    {"sprite_xoffset", ReadSpriteScaled<&CSprite::xOrigin, &C::imageXScale>, nullptr},
    {"sprite_yoffset", ReadSpriteScaled<&CSprite::yOrigin, &C::imageYScale>, nullptr},
    {"image_xscale", Read<&C::imageXScale>, CallFloat<"image_xscale", &C::SetImageXScale>},
    {"image_yscale", Read<&C::imageYScale>, CallFloat<"image_yscale", &C::SetImageYScale>},
    {"image_angle", Read<&C::imageAngle>, CallFloat<"image_angle", &C::SetImageAngle>},
    {"image_alpha", Read<&C::imageAlpha>, StoreFloat<"image_alpha", &C::imageAlpha>},
    {"image_blend", Read<&C::imageBlend>, SetImageBlend},
    {"image_speed", Read<&C::imageSpeed>, StoreFloat<"image_speed", &C::imageSpeed>},
    {"mask_index", Read<&C::maskIndex>, SetMaskIndex},
    {"path_index", Read<&C::pathIndex>, nullptr},
    {"path_position", Read<&C::pathPosition>, CallFloat<"path_position", &C::SetPathPosition>},
    {"path_positionprevious", Read<&C::pathPositionPrevious>,
     CallFloat<"path_positionprevious", &C::SetPathPositionPrevious>},
    {"path_speed", Read<&C::pathSpeed>, CallFloat<"path_speed", &C::SetPathSpeed>},
    {"path_scale", Read<&C::pathScale>, StoreFloat<"path_scale", &C::pathScale>},
    {"path_orientation", Read<&C::pathOrientation>, StoreFloat<"path_orientation", &C::pathOrientation>},
    {"path_endaction", Read<&C::pathEndAction>, StoreRounded<"path_endaction", &C::pathEndAction>},
    {"timeline_index", Read<&C::timelineIndex>, StoreRounded<"timeline_index", &C::timelineIndex>},
    {"timeline_position", Read<&C::timelinePosition>, StoreFloat<"timeline_position", &C::timelinePosition>},
    {"timeline_speed", Read<&C::timelineSpeed>, StoreFloat<"timeline_speed", &C::timelineSpeed>},
    {"timeline_running", Read<&C::timelineRunning>, StoreAboveHalf<"timeline_running", &C::timelineRunning>},
    {"timeline_loop", Read<&C::timelineLoop>, StoreAboveHalf<"timeline_loop", &C::timelineLoop>},
    {"async_load", GetAsyncLoad, nullptr},
    {"iap_data", GetIapData, nullptr},
    {"phy_rotation", ReadBody<Rotation>, SetRotation},
    {"phy_position_x", ReadBodyScaled<PositionX>, SetBodyVector<"phy_position_x", Axis::X, false, false>},
    {"phy_position_y", ReadBodyScaled<PositionY>, SetBodyVector<"phy_position_y", Axis::Y, false, false>},
    {"phy_angular_velocity", ReadBody<AngularVelocity>, SetAngularVelocity},
    {"phy_linear_velocity_x", ReadBodyScaled<VelocityX>, SetBodyVector<"phy_linear_velocity_x", Axis::X, true, false>},
    {"phy_linear_velocity_y", ReadBodyScaled<VelocityY>, SetBodyVector<"phy_linear_velocity_y", Axis::Y, true, false>},
    {"phy_speed_x", ReadBodyScaled<SpeedX>, SetBodyVector<"phy_speed_x", Axis::X, true, true>},
    {"phy_speed_y", ReadBodyScaled<SpeedY>, SetBodyVector<"phy_speed_y", Axis::Y, true, true>},
    {"phy_angular_damping", ReadBody<AngularDamping>, SetBodyFloat<"phy_angular_damping", &H::setAngularDamping>},
    {"phy_linear_damping", ReadBody<LinearDamping>, SetBodyFloat<"phy_linear_damping", &H::setLinearDamping>},
    {"phy_bullet", ReadBody<Bullet>, SetBodyFlag<"phy_bullet", &H::setBullet>},
    {"phy_fixed_rotation", ReadBody<FixedRotation>, SetBodyFlag<"phy_fixed_rotation", &H::setFixedRotation>},
    {"phy_active", ReadBody<Active>, SetBodyFlag<"phy_active", &H::setActive>},
    {"phy_mass", ReadBody<Mass>, nullptr},
    {"phy_inertia", ReadBody<Inertia>, nullptr},
    {"phy_com_x", ReadBodyScaled<CentreX>, nullptr},
    {"phy_com_y", ReadBodyScaled<CentreY>, nullptr},
    {"phy_speed", ReadBodyScaled<Speed>, nullptr},
    {"phy_dynamic", ReadBody<Dynamic>, nullptr},
    {"phy_kinematic", ReadBody<Kinematic>, nullptr},
    {"phy_sleeping", ReadBody<Sleeping>, nullptr},
    {"phy_position_xprevious", ReadBodyScaled<PreviousX>, nullptr},
    {"phy_position_yprevious", ReadBodyScaled<PreviousY>, nullptr},
    {"phy_collision_points", GetCollisionPoints, nullptr},
    {"phy_collision_x", GetContact<false, Axis::X>, nullptr},
    {"phy_collision_y", GetContact<false, Axis::Y>, nullptr},
    {"phy_col_normal_x", GetContact<true, Axis::X>, nullptr},
    {"phy_col_normal_y", GetContact<true, Axis::Y>, nullptr},
    {"display_aa", GetDisplayAa, nullptr},
    {"delta_time", GetDeltaTime, nullptr},
    {"webgl_enabled", GetWebGlEnabled, nullptr},
};
// Stops the build when a name is added or removed without changing the constant. The global names
// take the ids after these, so a different count would shift all of them.
static_assert(sizeof kEntries / sizeof kEntries[0] == kInstanceVariableCount, "84 per-instance names");

}  // namespace

void Variable_Instance_Register() {
    // No id is passed: it follows from the order of the calls. Starting from an empty table, x
    // gets 0 and alarm, the sixteenth entry, gets 15.
    for (const Entry& e : kEntries) Variable_BuiltIn_Add(e.name, e.getter, e.setter);
}

// May be called before or after registration, since the getter looks at the pointer only when the
// variable is read. Passing null brings back the reading of 0.
void Variable_Instance_SetDeltaTimeSource(uint64_t (*source)()) { g_deltaTime = source; }

// Replaces the whole set: a member left null in hooks switches off one that was installed earlier.
void Variable_Instance_SetPhysicsHooks(const PhysicsVariableHooks& hooks) { g_physics = hooks; }
