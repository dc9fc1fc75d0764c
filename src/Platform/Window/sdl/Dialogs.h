// The dialogs of the sdl back end: each one a yad process beside the game,
// started from an argument vector (no shell), its answer read from a pipe
// on its standard output and its exit status.
#pragma once

#include <string>
#include <vector>

#include "Platform/Window/Window.h"

// Reads what the open dialogs have written and reaps those that ended,
// calling each finished dialog's done function. Window_PumpMessages runs it.
void Dialogs_Poll();

// The argument vector that shows request, program name first. Every text is
// one "--option=value" element, and --no-markup keeps markup out; the
// login's password is not in it (it goes to the dialog's standard input).
std::vector<std::string> Dialogs_Arguments(const WindowDialogRequest& request);
