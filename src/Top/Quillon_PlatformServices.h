// Start-up's part for the platform-service family: the window's pause
// signal, the game switch, the first-run flag and launch arguments, the
// release-mode switch, the game header's configuration name and the last
// error, the asynchronous pass's pump (openers reaped, script callbacks
// run), the device's back-buffer report, and the message box behind
// ShowMessage (unless a caller set its own).
// Thread: main thread, from Quillon_InstallRunnerHooks.
#pragma once

void Quillon_InstallPlatformServices();
