// Start-up's installation of the remote debugger: what it reads and changes
// of the frame loop, the window and the input (its sources), the frame
// loop's end-of-frame poll and start-up wait, the error report's and the
// dialog built-ins' hooks, and the step "Debug Init Remote Interface",
// which makes the server only when the command line asks for it.
// Main thread only.
#pragma once

// Every boot: the hooks (they do nothing while no server exists).
void Quillon_InstallDebugger();
// The start-up step: the server, its login file in the save area, the ping
// and the start-up wait from the options. False, with the reason said,
// when the debugger was asked for and cannot start.
bool Quillon_StartDebugger();
