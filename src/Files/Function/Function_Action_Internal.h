// What the action library's source files share: the argument readers, the
// relative flag and the tables of built-ins each file contributes, in the
// registration order. Not for other modules.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Variable/Variable_Global.h"

namespace action {

#define ACTION_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

// Arguments past argc read as 0, false or null.
inline float F(int32_t argc, RValue* args, int n) { return argc > n ? ZZGetFloat(args, n) : 0.0f; }
inline double D(int32_t argc, RValue* args, int n) { return argc > n ? ZZGetReal(args, n) : 0.0; }
inline int32_t I(int32_t argc, RValue* args, int n) { return argc > n ? ZZGetInt32(args, n) : 0; }
inline bool B(int32_t argc, RValue* args, int n) { return argc > n && ZZGetBool(args, n); }
inline const char* S(int32_t argc, RValue* args, int n) { return argc > n ? ZZGetString(args, n) : nullptr; }

inline bool Relative() { return Variable_ActionRelative(); }
// The instance's x (y) added to a position under the relative flag.
inline float RelX(const CInstance* self, float x) { return Relative() && self != nullptr ? x + self->x : x; }
inline float RelY(const CInstance* self, float y) { return Relative() && self != nullptr ? y + self->y : y; }

inline void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}
inline void SetBool(RValue& result, bool b) { SetReal(result, b ? 1.0 : 0.0); }

// Calls another family's built-in by its registered name, for the actions
// that are that built-in with fixed arguments; nothing when it is missing.
void CallNamed(const char* name, RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// code 1: value < limit; 2: value > limit; any other: equal.
inline bool Compare3(double value, double limit, int32_t code) {
    if (code == 1) return value < limit;
    if (code == 2) return value > limit;
    return value == limit;
}

struct Record {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};
struct Table {
    const Record* records;
    int32_t count;
};
// Motion and instances (Function_Action.cpp); sound, rooms, timing,
// timelines, information, resources and questions (Function_Action_Game.cpp);
// score, lives, health and captions, particles, CD audio, window and
// drawing (Function_Action_Draw.cpp).
Table MotionTable();
Table GameTable();
Table DrawTable();
void ResetParticles();

}  // namespace action
