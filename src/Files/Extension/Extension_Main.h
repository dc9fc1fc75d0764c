// The extension packages as start-up and the frame loop call them: prepare,
// and the init and final functions of every package. The extension mechanism
// fills these in; until then a game has no packages, and tests can install
// results. Thread: main thread.
#pragma once

bool Extension_Prepare();
bool Extension_RunInitFunctions();
bool Extension_RunFinalFunctions();

// Test seam: the results the three calls give (all true by default).
struct ExtensionResults {
    bool prepare = true;
    bool init = true;
    bool final = true;
};
extern ExtensionResults g_ExtensionResults;
