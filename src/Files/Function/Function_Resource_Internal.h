// Shared by the resource built-ins' sources: the record type of the
// registration tables, the result setters, reports and log lines, and each
// family's registration in its source.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Function.h"

struct RValue;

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
// A line on the debug console (the caller gives the line end).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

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
