// Start-up's part for the extensions and the miscellaneous built-ins: the
// extension seams of g_StartupSeams (the callable lookup and the call
// bridge's entry) unless a caller gave its own, what the extensions use of
// the error report, the callbacks a library's RegisterCallbacks entry
// receives, and the debug-overlay flag word of show_debug_overlay; then, at
// the start of every pass, the settings its command line gives. Main thread.
#pragma once

struct CommandLineOptions;

// Run by Quillon_InstallRunnerHooks before it hands the seams on.
void Quillon_InstallExtensions();
// -ext suppresses every extension call; the date time-zone setting starts
// local again.
void Quillon_ExtensionRunSettings(const CommandLineOptions& options);
