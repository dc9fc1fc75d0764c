// The gamepad_* built-ins. They sit in a folder of their own above the input
// modules, since they convert script values and the input modules stay below
// the value layer.
#pragma once

// Registers the 18 gamepad_* built-ins, in their table's order, and runs
// Gamepad_Init.
void InitGamepadFunctions();
