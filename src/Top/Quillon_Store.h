// Start-up's part for the store layer: the game header's store application
// id and the program's own path, handed to the layer (Steam_SetServices).
// Thread: main thread, from Quillon_InstallRunnerHooks.
#pragma once

void Quillon_InstallStore();
