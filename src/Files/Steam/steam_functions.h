// The steam_* built-in functions: the scripts' way into the store layer.
// Each tests the layer's guard, converts its arguments and calls one
// operation of the layer's modules. While the layer is off every one answers
// its off value without reading an argument: -1 for most reals, 0 for
// steam_initialised, the three overlay openers and steam_get_user_persona_name,
// "" for texts, the 64-bit integer -1 for steam_get_user_steam_id and the four
// query creators, and nothing (undefined) for both resets and
// steam_ugc_start_item_update. The same off value answers a call given fewer
// arguments than the built-in reads, or a text argument the getter did not
// supply. The cloud and workshop built-ins answer their off values while
// the layer runs too, until their operations are built.
//
// Thread: main thread.
#pragma once

// Starts the layer (Steam_Init), then registers the 80 built-ins in their
// fixed order (callable ids depend on it), each with its registered argument
// count and the flag 0.
void Function_Steam_Register();
