// System layer, test back end. The interface is in Platform/System/System.h.
#include "Platform/System/System.h"

#include "Platform/System/test/SystemFake.h"

namespace {

// Stands in for the machine with one shared record: the SystemFake setters change it, and the
// System calls answer from it and log opened URLs and reaps into it. What one test leaves there is
// seen by the next until SystemFake_Reset runs.
struct Machine {
    std::vector<std::string> opened;
    bool openerPresent = true;
    std::string locale = "en_US.UTF-8";
    bool connected = true;
    int reaps = 0;
};
Machine g_Machine;

}  // namespace

// The fresh Machine also empties the URL log and zeroes the reap count.
void SystemFake_Reset() { g_Machine = Machine{}; }
const std::vector<std::string>& SystemFake_OpenedURLs() { return g_Machine.opened; }
void SystemFake_SetOpenerPresent(bool present) { g_Machine.openerPresent = present; }
void SystemFake_SetLocaleName(const std::string& name) { g_Machine.locale = name; }
void SystemFake_SetNetworkConnected(bool connected) { g_Machine.connected = connected; }
int SystemFake_ReapCount() { return g_Machine.reaps; }

bool System_OpenURL(const char* url) {
    // A refused URL is not logged. Opening does not reap here, so the count holds direct calls
    // only.
    if (!g_Machine.openerPresent || url == nullptr) return false;
    g_Machine.opened.emplace_back(url);
    return true;
}
void System_ReapChildren() { ++g_Machine.reaps; }
std::string System_GetLocaleName() { return g_Machine.locale; }
bool System_IsNetworkConnected() { return g_Machine.connected; }
