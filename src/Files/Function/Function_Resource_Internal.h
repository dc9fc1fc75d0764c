// Shared by the resource built-ins' sources: the record type of the
// registration tables, the result setters, reports and log lines, and each
// family's registration in its source.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

namespace resourcefn {

struct Row {
    const char* name;
    BuiltinProc function;
    int32_t argCount;  // -1: any number
};

// Registers rows in order.
template <int32_t N>
void RegisterRows(const Row (&rows)[N]) {
    for (const Row& r : rows) Code_Function_Register(r.name, r.function, r.argCount, 1);
}

void SetReal(RValue& result, double value);
void SetBool(RValue& result, bool value);
void SetText(RValue& result, const char* text);
// A non-fatal error report; the built-in returns after it.
void Report(const char* text);
// A missing resource: reports text and sets the result to value; true when
// the resource is missing.
bool RefuseMissing(RValue& result, bool exists, const char* text, double value);

// A getter row: the field of the resource (null: none) as a real, missing
// without one.
template <typename T, typename Field>
void SetFieldOf(RValue& result, const T* resource, double missing, Field field) {
    SetReal(result, resource != nullptr ? static_cast<double>(field(*resource)) : missing);
}
// The rows that read argument 0 as a resource index: a field of what find
// gives (expr reads the resource as r and may read args), whether it
// exists, and its name.
#define RESOURCE_GETTER(Name, find, missing, expr)                                                   \
    void Name(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {                       \
        SetFieldOf(result, find(ZZGetInt32(args, 0)), missing, [&](const auto& r) { return expr; }); \
    }
#define RESOURCE_EXISTS(Name, exists)                                          \
    void Name(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { \
        SetBool(result, exists(ZZGetInt32(args, 0)));                          \
    }
#define RESOURCE_NAME(Name, name)                                              \
    void Name(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { \
        SetText(result, name(ZZGetInt32(args, 0)));                            \
    }

// Writes width x height 0xAARRGGBB words as a PNG in the save area.
bool SavePixelsAsPng(const char* name, const uint32_t* pixels, int32_t width, int32_t height);

// The registration of each family, in the block's order.
void RegisterSpriteRows();
void RegisterBackgroundRows();
void RegisterSoundRows();
void RegisterFontRows();
void RegisterScriptRows();
void RegisterPathRows();
void RegisterTimelineRows();
void RegisterObjectRows();
void RegisterRoomRows();
void RegisterAssetRows();

}  // namespace resourcefn
