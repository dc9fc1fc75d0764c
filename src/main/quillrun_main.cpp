// The program: a thin entry over the engine, with the game's asset block linked in.
#include "Top/Quillon_Game.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

int main(int argc, char** argv) {
    Quillon_InstallRunnerHooks();
    Quillon_InstallGame();
    return WinMain(argc, argv);
}
