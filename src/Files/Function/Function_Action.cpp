/*
 * Carries out the action steps for motion, paths, instances and sprites as script-callable
 * built-ins, and registers them along with the tables that GameTable and DrawTable return. A
 * built-in reads its arguments by position, applies the relative flag where the action honours it,
 * and passes the work to the instance, to a Command_ function or, through CallNamed, to another
 * registered built-in. F_SetRelative stores the flag that the later actions consult, so it has to
 * run before the action it is meant for. InitActionFunctions resets the particle state first and
 * then registers the tables in a fixed sequence.
 */
#include "Files/Function/Function_Action.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Action_Internal.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"

using namespace action;

namespace {

// ------------------------------------------------------------ the shared bodies

// The new instance with speed and direction (when given) set before its
// create event runs.
CInstance* Create(int32_t object, float x, float y, const float* speed, const float* direction) {
    // Without a current room, or when the room adds no instance, the caller gets null and no event
    // runs.
    CRoom* room = Room_Current();
    if (room == nullptr) return nullptr;
    CInstance* instance = room->AddInstance(x, y, object);
    if (instance == nullptr) return nullptr;
    // Motion goes in first so that the create event can read it and has the last word: with speed
    // 4 passed in, an event that sets speed to 0 leaves the instance still.
    if (speed != nullptr) instance->SetSpeed(*speed);
    if (direction != nullptr) instance->SetDirection(*direction);
    // The new instance is both self and other in its create event; the instance whose action made
    // it is not passed on.
    PerformEventForInstance(instance, instance, EVENT_CREATE, 0);
    return instance;
}

// True means the object is missing and has been reported, so callers stop on true.
bool ReportMissingObject(int32_t object) {
    if (Object_Exists(object)) return false;
    Error_ReportNonFatal(Command_MessageNumber("Creating instance for non-existing object: ", object));
    return true;
}

// ------------------------------------------------------------ motion

ACTION_BUILTIN(F_SetRelative) {
    (void)result, (void)self, (void)other;
    Variable_SetActionRelative(B(argc, args, 0));
}

// There is no null test for self here because Action_Move checks the pattern first: a malformed
// one is reported even when there is no instance to move.
ACTION_BUILTIN(F_Move) {
    (void)result, (void)other;
    Action_Move(self, S(argc, args, 0), F(argc, args, 1));
}

ACTION_BUILTIN(F_SetMotion) {
    (void)result, (void)other;
    if (self == nullptr) return;
    const float direction = F(argc, args, 0), speed = F(argc, args, 1);
    // The relative form hands over direction and speed together as one motion to add; it does not
    // add the two numbers to the current direction and speed one by one.
    if (Relative()) {
        self->AddMotion(direction, speed);
    } else {
        self->SetDirection(direction);
        self->SetSpeed(speed);
    }
}

// A motion field set through its setter; the relative flag adds to it.
template <float CInstance::*Field, void (CInstance::*Setter)(float)>
ACTION_BUILTIN(F_SetMotionField) {
    (void)result, (void)other;
    if (self == nullptr) return;
    const float v = F(argc, args, 0);
    (self->*Setter)(Relative() ? self->*Field + v : v);
}
// A plain field; the relative flag adds to it.
template <float CInstance::*Field>
void SetField(CInstance* self, float v) {
    // With friction at 0.5 and an argument of 0.25, the field becomes 0.75 when the flag is on and
    // 0.25 when it is off.
    self->*Field = Relative() ? self->*Field + v : v;
}

// The flag applies to both values, the direction included, and the sum is not wrapped here: 270
// plus a relative 180 is stored as 450.
ACTION_BUILTIN(F_SetGravity) {
    (void)result, (void)other;
    if (self == nullptr) return;
    SetField<&CInstance::gravityDirection>(self, F(argc, args, 0));
    SetField<&CInstance::gravity>(self, F(argc, args, 1));
}
ACTION_BUILTIN(F_SetFriction) {
    (void)result, (void)other;
    if (self != nullptr) SetField<&CInstance::friction>(self, F(argc, args, 0));
}

// Only the target point follows the relative flag; the speed is taken as given.
ACTION_BUILTIN(F_MovePoint) {
    (void)result, (void)other;
    if (self == nullptr) return;
    Command_MoveTowardsPoint(self, RelX(self, F(argc, args, 0)), RelY(self, F(argc, args, 1)), F(argc, args, 2));
}
ACTION_BUILTIN(F_MoveTo) {
    (void)result, (void)other;
    if (self != nullptr) self->SetPosition(RelX(self, F(argc, args, 0)), RelY(self, F(argc, args, 1)));
}
ACTION_BUILTIN(F_MoveStart) {
    (void)result, (void)other, (void)argc, (void)args;
    if (self != nullptr) self->SetPosition(self->xstart, self->ystart);
}

// move_random's own built-in: the draws, the span-0 rule and the free-place
// tries are the same, so one body serves both.
ACTION_BUILTIN(F_MoveRandom) {
    if (self == nullptr) return;
    // The arguments are read here and passed on as two plain reals, so the other built-in gets
    // exactly two values however many this action was called with.
    RValue snaps[2];
    snaps[0].kind = snaps[1].kind = KIND_REAL;
    snaps[0].val = F(argc, args, 0);
    snaps[1].val = F(argc, args, 1);
    CallNamed("move_random", result, self, other, 2, snaps);
}

ACTION_BUILTIN(F_Snap) {
    (void)result, (void)other;
    if (self != nullptr) Command_Snap(self, F(argc, args, 0), F(argc, args, 1));
}
ACTION_BUILTIN(F_Wrap) {
    (void)result, (void)other;
    if (self == nullptr) return;
    // 0 sets the first flag, 1 the second and 2 both; any other value passes two false flags.
    const int32_t way = I(argc, args, 0);
    Command_Wrap(self, way == 0 || way == 2, way == 1 || way == 2);
}
ACTION_BUILTIN(F_ReverseX) {
    (void)result, (void)other, (void)argc, (void)args;
    if (self != nullptr) self->SetHSpeed(-self->hspeed);
}
ACTION_BUILTIN(F_ReverseY) {
    (void)result, (void)other, (void)argc, (void)args;
    if (self != nullptr) self->SetVSpeed(-self->vspeed);
}
ACTION_BUILTIN(F_MoveContact) {
    (void)result, (void)other;
    if (self != nullptr) Command_MoveContact(self, F(argc, args, 0), F(argc, args, 1), B(argc, args, 2));
}
ACTION_BUILTIN(F_Bounce) {
    (void)result, (void)other;
    if (self != nullptr) Command_Bounce(self, B(argc, args, 0), B(argc, args, 1));
}

// ------------------------------------------------------------ paths and steps

ACTION_BUILTIN(F_Path) {
    (void)result, (void)other;
    if (self == nullptr) return;
    // Not absolute: the path runs from where the instance stands.
    self->StartPath(I(argc, args, 0), F(argc, args, 1), 1.0f, 0.0f, !B(argc, args, 3), I(argc, args, 2));
}
ACTION_BUILTIN(F_PathEnd) {
    (void)result, (void)other, (void)argc, (void)args;
    // Index -1 stands for no path. The current pathSpeed is handed back in so that ending a path
    // does not bring in a different speed.
    if (self != nullptr) self->StartPath(-1, self->pathSpeed, 1.0f, 0.0f, false, 0);
}
ACTION_BUILTIN(F_PathPosition) {
    (void)result, (void)other;
    if (self == nullptr) return;
    const float v = F(argc, args, 0);
    // The position goes through its setter, unlike pathSpeed below, which is written straight to
    // the field.
    self->SetPathPosition(Relative() ? self->pathPosition + v : v);
}
ACTION_BUILTIN(F_PathSpeed) {
    (void)result, (void)other;
    if (self != nullptr) SetField<&CInstance::pathSpeed>(self, F(argc, args, 0));
}

// mp_linear_step and mp_potential_step themselves, against every instance.
// The fourth argument of the linear step is a bool; the potential step's is
// true when its truncated integer is above 0. The action sets no result.
template <bool Potential>
ACTION_BUILTIN(F_Step) {
    (void)result;
    if (self == nullptr) return;
    RValue step[4];
    // Only the goal point is made relative; the step length in the third argument is not. The flag
    // becomes 1.0 or 0.0 because the called built-in receives four reals.
    const double values[4] = {RelX(self, F(argc, args, 0)), RelY(self, F(argc, args, 1)), F(argc, args, 2),
                              (Potential ? I(argc, args, 3) > 0 : B(argc, args, 3)) ? 1.0 : 0.0};
    for (int i = 0; i < 4; ++i) {
        step[i].kind = KIND_REAL;
        step[i].val = values[i];
    }
    // The built-in needs somewhere to put its answer; that value is dropped and freed here, so the
    // action's own result stays untouched.
    RValue reached;
    CallNamed(Potential ? "mp_potential_step" : "mp_linear_step", reached, self, other, 4, step);
    reached.Free();
}

// ------------------------------------------------------------ instances

ACTION_BUILTIN(F_KillObject) {
    (void)result, (void)other, (void)argc, (void)args;
    if (self != nullptr) Command_DestroyInstance(self);
}
ACTION_BUILTIN(F_CreateObject) {
    (void)result, (void)other;
    Action_CreateObject(self, I(argc, args, 0), F(argc, args, 1), F(argc, args, 2));
}
ACTION_BUILTIN(F_CreateObjectMotion) {
    (void)result, (void)other;
    Action_CreateObjectMotion(self, I(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3),
                              F(argc, args, 4));
}
ACTION_BUILTIN(F_CreateObjectRandom) {
    (void)result, (void)other;
    int32_t objects[4];
    // At least one of the four objects must exist, otherwise the drawing loop below would never
    // end. When none does, the action ends without a report, unlike the plain create action.
    bool any = false;
    for (int n = 0; n < 4; ++n) {
        objects[n] = I(argc, args, n);
        any = any || Object_Exists(objects[n]);
    }
    if (!any) return;
    int32_t object = -1;
    // Missing objects are drawn again rather than skipped over, so each slot with an existing
    // object has the same chance. With {5, -1, 5, 7}, where 5 and 7 exist, object 5 comes up two
    // times in three. The number of random draws used varies from call to call.
    do {
        object = objects[Random_Int(4)];
    } while (!Object_Exists(object));
    Create(object, RelX(self, F(argc, args, 4)), RelY(self, F(argc, args, 5)), nullptr, nullptr);
}
ACTION_BUILTIN(F_ChangeObject) {
    (void)result, (void)other;
    if (self != nullptr) Command_ChangeInstance(self, I(argc, args, 0), B(argc, args, 1));
}
ACTION_BUILTIN(F_KillPosition) {
    (void)result, (void)other;
    Command_PositionDestroy(RelX(self, F(argc, args, 0)), RelY(self, F(argc, args, 1)));
}

// ------------------------------------------------------------ sprites

ACTION_BUILTIN(F_SetSprite) {
    (void)result, (void)other;
    if (self == nullptr) return;
    Command_SetSprite(self, I(argc, args, 0));
    const float scale = F(argc, args, 1);
    // Zero or a negative scale means keep the current scales; the sprite has already been changed
    // by then.
    if (scale > 0) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}
ACTION_BUILTIN(F_SpriteSet) {
    (void)result, (void)other;
    if (self == nullptr) return;
    Command_SetSprite(self, I(argc, args, 0));
    const int32_t subimage = I(argc, args, 1);
    // A negative subimage keeps the current imageIndex, so an animation can carry on across the
    // change of sprite; imageSpeed is replaced either way.
    if (subimage >= 0) self->imageIndex = static_cast<float>(subimage);
    self->imageSpeed = F(argc, args, 2);
}
ACTION_BUILTIN(F_SpriteTransform) {
    (void)result, (void)other;
    if (self == nullptr) return;
    const float xscale = F(argc, args, 0), yscale = F(argc, args, 1);
    // 1 negates the x scale, 2 the y scale and 3 both; other values mirror nothing. Scales of 2
    // and 3 with mirror 1 become -2 and 3. The angle is the third argument, ahead of the mirror
    // code.
    const int32_t mirror = I(argc, args, 3);
    self->SetImageXScale(mirror == 1 || mirror == 3 ? -xscale : xscale);
    self->SetImageYScale(mirror == 2 || mirror == 3 ? -yscale : yscale);
    self->SetImageAngle(F(argc, args, 2));
}
ACTION_BUILTIN(F_SpriteColour) {
    (void)result, (void)other;
    if (self == nullptr) return;
    self->imageBlend = static_cast<uint32_t>(I(argc, args, 0));
    self->imageAlpha = F(argc, args, 1);
}

// Each row holds the name, the body and the argument count given at registration. Row order
// decides the ids, so a row inserted or moved here shifts those after it, in the later tables too.
// The names bound to Action_DoNothing stay callable and keep their places.
const Record kMotion[] = {
    {"action_path_old", Action_DoNothing, 3},
    {"action_set_sprite", F_SetSprite, 2},
    {"action_draw_font", Action_DoNothing, 1},
    {"action_draw_font_old", Action_DoNothing, 6},
    {"action_fill_color", Action_DoNothing, 1},
    {"action_fill_colour", Action_DoNothing, 1},
    {"action_line_color", Action_DoNothing, 1},
    {"action_line_colour", Action_DoNothing, 1},
    {"action_highscore", Action_DoNothing, 0},
    {"action_set_relative", F_SetRelative, 1},
    {"action_move", F_Move, 2},
    {"action_set_motion", F_SetMotion, 2},
    {"action_set_hspeed", F_SetMotionField<&CInstance::hspeed, &CInstance::SetHSpeed>, 1},
    {"action_set_vspeed", F_SetMotionField<&CInstance::vspeed, &CInstance::SetVSpeed>, 1},
    {"action_set_gravity", F_SetGravity, 2},
    {"action_set_friction", F_SetFriction, 1},
    {"action_move_point", F_MovePoint, 3},
    {"action_move_to", F_MoveTo, 2},
    {"action_move_start", F_MoveStart, 0},
    {"action_move_random", F_MoveRandom, 2},
    {"action_snap", F_Snap, 2},
    {"action_wrap", F_Wrap, 1},
    {"action_reverse_xdir", F_ReverseX, 0},
    {"action_reverse_ydir", F_ReverseY, 0},
    {"action_move_contact", F_MoveContact, 3},
    {"action_bounce", F_Bounce, 2},
    {"action_path", F_Path, 4},
    {"action_path_end", F_PathEnd, 0},
    {"action_path_position", F_PathPosition, 1},
    {"action_path_speed", F_PathSpeed, 1},
    {"action_linear_step", F_Step<false>, 4},
    {"action_potential_step", F_Step<true>, 4},
    {"action_kill_object", F_KillObject, 0},
    {"action_create_object", F_CreateObject, 3},
    {"action_create_object_motion", F_CreateObjectMotion, 5},
    {"action_create_object_random", F_CreateObjectRandom, 6},
    {"action_change_object", F_ChangeObject, 2},
    {"action_kill_position", F_KillPosition, 2},
    {"action_sprite_set", F_SpriteSet, 3},
    {"action_sprite_transform", F_SpriteTransform, 4},
    {"action_sprite_color", F_SpriteColour, 2},
    {"action_sprite_colour", F_SpriteColour, 2},
};

}  // namespace

namespace action {
// The name is looked up on each call, so the target must be registered by the time an action runs,
// not when the tables are built. An unknown name does nothing and leaves result as it was. The
// caller keeps ownership of args and result.
void CallNamed(const char* name, RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    BuiltinProc function = nullptr;
    int32_t id = -1;
    if (Code_Function_Find(name, &id) && id >= 0) Code_Function_Get(id, nullptr, &function, nullptr, nullptr);
    if (function != nullptr) function(result, self, other, argc, args);
}
// The count comes from the array itself, so it follows added rows; FUNCTION_ACTION_COUNT in the
// header is a separate number to keep in step.
Table MotionTable() { return {kMotion, static_cast<int32_t>(std::size(kMotion))}; }
}  // namespace action

void Action_DoNothing(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}

void Action_Move(CInstance* self, const char* pattern, float speed) {
    if (pattern == nullptr || std::strlen(pattern) != 9) {
        Error_ReportNonFatal("Wrong argument to action_move().");
        return;
    }
    // A pattern of nine characters without a '1' is accepted and changes nothing. This test must
    // stay ahead of the loop below, which ends only on a '1'.
    if (self == nullptr || std::strchr(pattern, '1') == nullptr) return;
    self->SetSpeed(Relative() ? speed + self->speed : speed);
    int32_t index = 0;
    // Drawing again until a '1' is hit gives every marked cell the same chance.
    do {
        index = static_cast<int32_t>(Random_Int(9));
    } while (pattern[index] != '1');
    // Angles by cell, from the bottom left: the pattern "000001000" can only give index 5,
    // direction 0, while "100000000" gives 225. The entry at index 4 is a filler, since the middle
    // cell is handled apart.
    static const float kDirection[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
    if (index == 4) {
        // The middle cell stops the instance even with the relative flag on, overriding the speed
        // set above.
        self->SetDirection(0);
        self->SetSpeed(0);
    } else {
        self->SetDirection(kDirection[index]);
    }
}

CInstance* Action_CreateObject(CInstance* self, int32_t object, float x, float y) {
    if (ReportMissingObject(object)) return nullptr;
    return Create(object, RelX(self, x), RelY(self, y), nullptr, nullptr);
}

// Speed and direction are absolute whatever the flag says; only the position is made relative. The
// pointers refer to this call's own parameters and are used only until Create returns.
CInstance* Action_CreateObjectMotion(CInstance* self, int32_t object, float x, float y, float speed, float direction) {
    if (ReportMissingObject(object)) return nullptr;
    return Create(object, RelX(self, x), RelY(self, y), &speed, &direction);
}

void InitActionFunctions() {
    // The slots must read as empty before any particle action can be called.
    ResetParticles();
    for (const Table& t : {MotionTable(), GameTable(), DrawTable()})
        for (int32_t i = 0; i < t.count; ++i)
            Code_Function_Register(t.records[i].name, t.records[i].function, t.records[i].argCount, 0);
}
