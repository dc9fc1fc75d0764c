// MCI music and CD audio, and their cd_* and MCI_command built-ins.
#include "Files/Sound/Sound_Main.h"

void Function_Sound_RegisterMusic() {}
