// Start-up's part for the in-app purchase bridge: the program's own path
// (the store library sits beside it), the error display of the deprecated
// routines, and the bridge's pump, first in the asynchronous pass.
// Thread: main thread, from Quillon_InstallRunnerHooks.
#pragma once

void Quillon_InstallIAP();
