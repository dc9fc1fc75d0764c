// The resource built-ins: the sprite, background, sound, font, script, path,
// timeline, object, room and asset families, registered as one block at the
// "Resource.." step of the start-up's registration sequence. Each native
// reads its arguments, checks that the resource exists, calls the
// resource's own operation and turns the outcome into a script value.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// Registers the 189 records in their fixed order (compiled code calls them
// by their position).
void InitResourceFunctions();

// script_execute's first step: with the script object layer on and argument
// 0 a callable object, calls it with self as this and the arguments after
// it, and returns true; false when it did nothing. Installed by the script
// object layer; null (the default) skips the step.
using ScriptExecuteObjectCall = bool (*)(RValue& result, CInstance* self, int32_t argc, RValue* args);
void Function_Resource_SetObjectCall(ScriptExecuteObjectCall call);
