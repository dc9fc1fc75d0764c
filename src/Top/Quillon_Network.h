// Start-up's part for networking: the settings the pass's command line gives
// the socket layer. Called at the start of every pass, after the command line
// is parsed. Thread: main thread.
#pragma once

struct CommandLineOptions;

void Quillon_InstallNetwork(const CommandLineOptions& options);
