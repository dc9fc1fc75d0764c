// System layer, posix back end. The interface is in Platform/System/System.h.
#include "Platform/System/System.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <vector>

// Answers the System layer's questions from POSIX calls: a URL goes to a spawned opener process,
// the locale name comes from the environment and the network state from the interface list. The
// opener pids are the one thing kept between calls. Each request to open a URL first collects the
// openers that have ended, so they do not pile up as zombies.
extern char** environ;

namespace {

// The desktop's opener, found on PATH.
constexpr const char* kOpener = "xdg-open";

std::vector<pid_t> g_Children;

}  // namespace

void System_ReapChildren() {
    std::vector<pid_t> running;
    for (pid_t pid : g_Children) {
        int status = 0;
        // 0 means still running. An ended child leaves the list, and so does a pid that waitpid
        // reports an error for.
        if (waitpid(pid, &status, WNOHANG) == 0) running.push_back(pid);
    }
    g_Children.swap(running);
}

bool System_OpenURL(const char* url) {
    System_ReapChildren();
    if (url == nullptr) return false;
    char* argv[] = {const_cast<char*>(kOpener), const_cast<char*>(url), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, kOpener, nullptr, nullptr, argv, environ) != 0) return false;
    g_Children.push_back(pid);
    return true;
}

std::string System_GetLocaleName() {
    // The order is the locale rule's: LC_ALL overrides LC_MESSAGES, which overrides LANG. A
    // variable set to nothing counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

bool System_IsNetworkConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (const ifaddrs* a = list; a != nullptr && !connected; a = a->ifa_next) {
        const unsigned flags = a->ifa_flags;
        connected = a->ifa_addr != nullptr && (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0 &&
                    (flags & IFF_LOOPBACK) == 0;
    }
    freeifaddrs(list);
    return connected;
}
