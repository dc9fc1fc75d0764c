// The two copies of the input state, shared by the modules of this folder
// (IO_Main, IO_VirtualKeys, IO_Record); nothing outside it reads them.
// Thread: main thread.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int IO_KEYS = 256;
constexpr int IO_DEVICES = 10;
constexpr int IO_TEXT_UNITS = 1025;  // 1,024 characters and the terminator

// What every query reads; all zero at start.
struct IOStepState {
    uint8_t keyDown[IO_KEYS];
    uint8_t keyPressed[IO_KEYS];
    uint8_t keyReleased[IO_KEYS];
    int32_t lastKey, currentKey;
    uint16_t lastChar;
    uint16_t text[IO_TEXT_UNITS];
    int32_t lastButton[IO_DEVICES], currentButton[IO_DEVICES];
    uint8_t buttonDown[IO_DEVICES * 3];  // device * 3 + button - 1
    uint8_t buttonPressed[IO_DEVICES * 3];
    uint8_t buttonReleased[IO_DEVICES * 3];
    uint8_t wheelUp[IO_DEVICES], wheelDown[IO_DEVICES];
    int32_t pointerX[IO_DEVICES], pointerY[IO_DEVICES];
    int32_t cursorX, cursorY;  // the desktop cursor, screen pixels
    int32_t mouseX, mouseY;    // window client pixels, as of the last copy
};

// What the window procedure writes; device 0 only.
struct IOEventState {
    uint8_t keyDown[IO_KEYS];
    uint8_t keyPressed[IO_KEYS];
    uint8_t keyReleased[IO_KEYS];
    int32_t lastKey, currentKey;
    int32_t previousKey;  // the current key before the latest key-down
    uint16_t lastChar;
    uint16_t text[IO_TEXT_UNITS];
    int32_t mouseX, mouseY;
    int32_t lastButton, currentButton;
    uint8_t buttonDown[3], buttonPressed[3], buttonReleased[3];
    uint8_t wheelUp, wheelDown;
};

extern IOStepState g_IOStep;
extern IOEventState g_IOEvent;
// Units of typed text before the terminator; shared by both copies.
extern int32_t g_IOTextLength;

// Evaluates the virtual keys against the read pointer table (IO_VirtualKeys).
void IO_UpdateVirtualKeys();
void IO_FreeVirtualKeys();
void IO_ResetVirtualKeys();

// The recording file (IO_Record): opened by IO_Init, closed by IO_Shutdown.
// False when the file named is not a regular file (IO_RecordingRefusal says
// why); a file that cannot be opened is reported and gives true.
bool IO_OpenRecording();
void IO_CloseRecording();
bool IO_PlayingBack();
bool IO_Recording();
// Reads the next record into the step copy; at the end of the file nothing.
void IO_PlaybackFrame();
// Writes the step copy as one record and flushes.
void IO_RecordFrame();
