// Start-up's part for the dialogs: they are measured with the default font's
// widths, the caption starts as the game's display name, and every pass
// starts and ends with no dialog open or queued.
// Thread: main thread.
#pragma once

// From Quillon_InstallRunnerHooks: the measuring font.
void Quillon_InstallDialogs();
// InitSubsystems and ShutdownSubsystems: no dialog open or queued, the
// caption empty, the measuring font freed (made again when next needed).
void Quillon_ResetDialogs();
