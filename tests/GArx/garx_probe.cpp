// Opens one bridge copy by its full path and prints what GArx_InitializeDLL
// answers, so a test can ask from a process started with its own working
// folder and loader search path. Exit 2 with the reason on stderr when the
// bridge does not open.
#include <cstdio>

#include "support/ArxBridgeFolder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: garx_probe <path of arxbridge.so>\n");
        return 2;
    }
    support::ArxBridge bridge(argv[1]);
    if (!bridge.ok()) {
        std::fprintf(stderr, "garx_probe: cannot open %s: %s\n", argv[1], support::ArxBridge::Error().c_str());
        return 2;
    }
    std::printf("%g\n", bridge.api.InitializeDLL());
    return 0;
}
