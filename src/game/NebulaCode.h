// What the game's compiled scripts and events use of the engine: the references of the link record (names
// whose callable or variable ids the loader fills in), calls through the call bridge by those ids, and the
// values they pass. Every compiled function has the native form (self, other, result, argument count,
// arguments) and pushes a StackTraceFrame for the error report's call chain.
//
// Thread: main thread only, like all game code.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"

class CInstance;

namespace nebula {

// A name the compiled code uses. The loader resolves the link record's reference with that name; id points
// at the id it filled in (the start-up's link-record filler sets it; -1 before).
struct Ref {
    const char* name;
    const int32_t* id = nullptr;
    int32_t Id() const { return id != nullptr ? *id : -1; }
};

// The link record's references, null-terminated, in a fixed order (NebulaRefs.cpp).
extern Ref* const kFunctionRefs[];
extern Ref* const kVariableRefs[];

inline RValue Real(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

// A new string value holding a copy of text.
RValue String(const char* text);

// Calls the callable that fn resolved to (a built-in, a script or an extension function). The call takes
// over args (it releases what they hold: pass fresh values); its result is released too.
void Call(CInstance* self, CInstance* other, const Ref& fn, std::initializer_list<RValue> args = {});

// Reads the variable that var resolved to (a built-in variable or one of self's) as a real; 0 when it holds
// no real.
double ReadReal(CInstance* self, const Ref& var);

// The body of a script whose compiled function is not written yet: names it once on the debug console and
// leaves result undefined, as the engine's seams do.
void NotBuiltYet(const char* name, bool* logged, RValue& result);

}  // namespace nebula
