// The program without a linked-in asset block: it loads a data file instead, with the game's compiled code
// when that file is the data.win beside it.
#include "Top/Quillon_Game.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

int main(int argc, char** argv) {
    Quillon_InstallRunnerHooks();
    Quillon_InstallGameCodeForBesideData(argc, argv);
    return WinMain(argc, argv);
}
