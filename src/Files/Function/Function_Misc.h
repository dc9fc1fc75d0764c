// The miscellaneous built-ins: performing events, binding and calling
// library functions (external_*, over the extensions' shared-library layer),
// reading and writing variables by name, the date built-ins
// (Function_Date), alarms, debug output, the program's priority, the
// clipboard and a few window values. Each converts its arguments and hands
// over to the module that does the work.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

// Adds the family's built-ins to the registry in their order (events,
// library functions, variables, dates, the rest); runs once during the
// header pass at its "Misc.." step.
void InitMiscFunctions();
constexpr int32_t FUNCTION_MISC_COUNT = 99;

// The debug-overlay flag word whose bit of value 2 show_debug_overlay sets
// and clears; start-up hands over the one the overlay draws from. Null: the
// built-in changes nothing.
void Function_Misc_SetOverlayFlags(int* flags);

// set_program_priority's mapping of a priority to the main thread's nice
// value: 1 -> -5, 2 -> -10, 3 -> -15, -1 -> 5, -2 -> 10, -3 -> 19, else 0.
int32_t Misc_NiceOfPriority(int32_t priority);
