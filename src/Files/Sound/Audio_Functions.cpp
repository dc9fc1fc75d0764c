// The audio_* built-ins and the registration of every sound built-in.
#include "Files/Sound/Sound_Main.h"

void Function_Sound_Register() {
    Function_Sound_RegisterLegacy();
    Function_Sound_RegisterMusic();
}
