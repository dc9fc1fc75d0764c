// Keyboard, mouse and gamepad input as start-up and the frame loop call it,
// and the highscore table's start-up and shutdown steps. The input subsystem
// fills these in; the keyboard and mouse passes read the window layer.
// Thread: main thread.
#pragma once

#include <cstdint>

// The key-state block and its previous-frame copy, one byte per key code.
// The entry clears both at start-up (Platform_InitShell); the frame loop copies
// the block into the previous copy before each frame.
constexpr int kKeyStateBytes = 2560;
extern uint8_t g_KeyStateBlock[kKeyStateBytes];
extern uint8_t g_KeyStatePrevious[kKeyStateBytes];

void IO_Init();
void IO_Shutdown();
// Per-step update; the first thing of each step.
void IO_Update();
void IO_Clear();
void IO_ClearVirtualKeys();
void IO_DrawVirtualKeys();
void Gamepad_ReportConnected();

void Highscore_Reset();
void Highscore_Load();
void Highscore_Save();
