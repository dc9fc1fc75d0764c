#include "Files/IO/IO_Main.h"

#include <cstring>

uint8_t g_KeyStateBlock[kKeyStateBytes];
uint8_t g_KeyStatePrevious[kKeyStateBytes];

void IO_Init() {}
void IO_Shutdown() {}
void IO_Update() {}
void IO_Clear() { std::memset(g_KeyStateBlock, 0, sizeof g_KeyStateBlock); }
void IO_ClearVirtualKeys() {}
void IO_DrawVirtualKeys() {}
void Gamepad_ReportConnected() {}

void Highscore_Reset() {}
void Highscore_Load() {}
void Highscore_Save() {}
