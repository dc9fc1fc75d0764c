#include "Files/Sound/Sound_Main.h"

void SoundFrontEnd_Init() {}
void SoundTick() {}
bool Audio_Startup() { return true; }
bool Sound_Prepare() { return true; }
void Audio_Prepare() {}
void Audio_StopAll() {}
void SoundHardware_Quit() {}
void Sound_FreeAll() {}
void Function_Sound_Register() {}
