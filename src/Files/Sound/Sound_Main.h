// The audio steps of start-up, the frame, game end and shutdown. The audio
// subsystem fills these in; until then there is nothing to play.
// Thread: main thread.
#pragma once

void SoundFrontEnd_Init();
void SoundTick();
bool Audio_Startup();
bool Sound_Prepare();
void Audio_Prepare();
void Audio_StopAll();
void SoundHardware_Quit();
void Sound_FreeAll();
void Function_Sound_Register();
