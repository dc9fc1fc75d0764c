// The program without a linked-in asset block: it loads a data file instead.
#include "Files/Runner/Runner_Form.h"
#include "Win32/QuillonM.h"

int main(int argc, char** argv) {
    Runner_InstallEntryHooks();
    return WinMain(argc, argv);
}
