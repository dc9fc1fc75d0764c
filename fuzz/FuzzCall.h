// Built-in calls for the fuzz targets whose readers are reached through
// script built-ins: a game loaded once for the run (the header pass
// registers every built-in family), in a save area of the run's own, and
// calls by name through the call bridge as compiled code makes them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/IO/Win32/LoadSave.h"
#include "FuzzWorld.h"
#include "support/MiniWorld.h"
#include "support/TempSaveArea.h"

namespace fuzzcall {

// Boots and loads a game of one empty room (once; later calls return the
// first answer), its save area a fresh folder removed at exit. With
// firstRoom the start-up goes on to the window, the device and the room.
inline bool Ready(bool firstRoom = false) {
    static const bool ready = [firstRoom] {
        static auto* save = new support::TempSaveArea;  // removed by the exit handler below
        if (save->root().empty()) return false;
        assetwriter::AssetWriter w;
        w.header().projectName = "fuzz";
        w.AddRoom(miniworld::EmptyRoom());
        miniworld::MiniWorld& world = fuzzworld::World();
        if (!(firstRoom ? world.Start(w.Build()) : world.Load(w.Build()))) return false;
        std::atexit([] { delete save; });
        fuzzworld::StopAtExit();
        return true;
    }();
    return ready;  // firstRoom of the first call holds
}

inline RValue Str(const std::string& text) {
    RValue v;
    ZZCreateString(&v, text.c_str());
    return v;
}
inline RValue Num(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

// Calls the built-in with the arguments, which it takes over and releases
// afterwards (the braced list's own elements are never released, so they are
// moved out without counting); aborts when the name is not registered, which
// is the harness's fault.
inline RValue Call(const char* name, std::initializer_list<RValue> list) {
    int32_t id = -1;
    if (!Code_Function_Find(name, &id)) std::abort();
    std::vector<RValue> args(list.size());
    std::memcpy(static_cast<void*>(args.data()), list.begin(), list.size() * sizeof(RValue));
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result;
    ZZCallBuiltin(nullptr, nullptr, &result, static_cast<int32_t>(args.size()), id, pointers.data());
    for (RValue& a : args) a.Free();
    return result;
}
// The same, for a real result (0 for any other kind).
inline double CallReal(const char* name, std::initializer_list<RValue> args) {
    RValue r = Call(name, args);
    const double d = r.Kind() == KIND_REAL ? r.val : 0.0;
    r.Free();
    return d;
}
// The same, the result dropped.
inline void CallDrop(const char* name, std::initializer_list<RValue> args) {
    RValue r = Call(name, args);
    r.Free();
}

// Writes the bytes as the save area's file name; aborts when it cannot.
inline void WriteSave(const char* name, const uint8_t* data, size_t size) {
    if (!LoadSave_WriteFile(name, data, static_cast<int32_t>(size))) std::abort();
}

}  // namespace fuzzcall
