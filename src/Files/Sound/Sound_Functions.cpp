// The legacy sound_* built-ins.
#include "Files/Sound/Sound_Main.h"

void Function_Sound_RegisterLegacy() {}
