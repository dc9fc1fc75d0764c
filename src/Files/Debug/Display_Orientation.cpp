/*
 * Answers each orientation query with the constant 0, reading no state.
 */
#include "Files/Debug/Display_Orientation.h"

int32_t Display_GetOrientation() { return 0; }
