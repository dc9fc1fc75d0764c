#include "Files/Networking/Network_Main.h"

#include "Files/Javascript/Javascript_Intrinsics.h"

void Network_Poll() {}
void Network_FreeAll() {}
void Steam_StoreStatsTick() {}
void Steam_Shutdown() {}
void Zuzu_Functions_Tick() {}
void Zuzu_Functions_Quit() {}
void Function_Network_Register() {}
void Function_Steam_Register() {}
void Zuzu_Functions_Register() {
    // Last: compiled code of any game calls the script object layer's
    // intrinsics by index.
    JS_RegisterIntrinsics();
}
