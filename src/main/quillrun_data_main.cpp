// The program without a linked-in asset block: it loads a data file instead.
#include "Win32/QuillonM.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
