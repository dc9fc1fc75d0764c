// The System layer's test back end, driven and watched by tests: the URLs
// handed to the opener, whether the opener starts, the locale name and the
// network state, and how often the ended openers were collected. SystemFake_Reset restores: opener present, locale
// "en_US.UTF-8", connected.
#pragma once

#include <string>
#include <vector>

void SystemFake_Reset();
const std::vector<std::string>& SystemFake_OpenedURLs();
void SystemFake_SetOpenerPresent(bool present);
void SystemFake_SetLocaleName(const std::string& name);
void SystemFake_SetNetworkConnected(bool connected);
int SystemFake_ReapCount();
