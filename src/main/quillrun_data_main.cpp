// The program without a linked-in asset block: it loads a data file instead.
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

int main(int argc, char** argv) {
    Quillon_InstallRunnerHooks();
    return WinMain(argc, argv);
}
