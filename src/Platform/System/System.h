// Platform layer interface: System, the operating system's own services that
// the OS built-ins stand on: the desktop's opener for URLs, the user's locale
// and whether the machine is on a network. Texts are UTF-8. Main thread only.
#pragma once

#include <string>

// Starts the desktop's opener with url as its one argument (no shell, so no
// character of it is interpreted); the child runs on by itself and is reaped
// by a later call here or System_ReapChildren. False when it cannot be
// started, the reason on the debug console's caller to say.
bool System_OpenURL(const char* url);
// Collects the openers that have ended, without waiting for any.
void System_ReapChildren();

// The user's locale name as the environment gives it (the first set of
// LC_ALL, LC_MESSAGES and LANG, such as "da_DK.UTF-8"); "" when none is.
std::string System_GetLocaleName();

// Whether a network interface other than loopback is up, running and has an
// address.
bool System_IsNetworkConnected();
