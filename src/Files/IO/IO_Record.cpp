// The input recording file: one 3,034-byte record of the step copy a step,
// written under -record and read back in place of live input under
// -playback. The file is unbuffered; each record is written in one call and
// flushed, so a run that ends abruptly keeps every whole step it recorded.
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_State.h"

namespace {

std::FILE* g_file = nullptr;
bool g_recording = false;
bool g_playback = false;

// Field offsets of a record.
constexpr int kLastChar = 0, kText = 2, kLastKey = 2052, kCurrentKey = 2056, kKeyDown = 2060, kKeyReleased = 2316,
              kKeyPressed = 2572, kLastButton = 2828, kCurrentButton = 2868, kButtonDown = 2908,
              kButtonReleased = 2938, kButtonPressed = 2968, kWheelUp = 2998, kWheelDown = 3008, kCursor = 3018,
              kMouseX = 3026, kMouseY = 3030;

void Put16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(u >> (8 * i));
}
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
int32_t Get32(const uint8_t* at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

void FromRecord(const uint8_t* r) {
    IOStepState& s = g_IOStep;
    s.lastChar = Get16(r + kLastChar);
    for (int i = 0; i < IO_TEXT_UNITS; ++i) s.text[i] = Get16(r + kText + 2 * i);
    // A damaged record must not let the text run on past its end.
    s.text[IO_TEXT_UNITS - 1] = 0;
    s.lastKey = Get32(r + kLastKey);
    s.currentKey = Get32(r + kCurrentKey);
    std::memcpy(s.keyDown, r + kKeyDown, IO_KEYS);
    std::memcpy(s.keyReleased, r + kKeyReleased, IO_KEYS);
    std::memcpy(s.keyPressed, r + kKeyPressed, IO_KEYS);
    for (int d = 0; d < IO_DEVICES; ++d) {
        s.lastButton[d] = Get32(r + kLastButton + 4 * d);
        s.currentButton[d] = Get32(r + kCurrentButton + 4 * d);
    }
    std::memcpy(s.buttonDown, r + kButtonDown, sizeof s.buttonDown);
    std::memcpy(s.buttonReleased, r + kButtonReleased, sizeof s.buttonReleased);
    std::memcpy(s.buttonPressed, r + kButtonPressed, sizeof s.buttonPressed);
    std::memcpy(s.wheelUp, r + kWheelUp, sizeof s.wheelUp);
    std::memcpy(s.wheelDown, r + kWheelDown, sizeof s.wheelDown);
    s.cursorX = Get32(r + kCursor);
    s.cursorY = Get32(r + kCursor + 4);
    s.mouseX = Get32(r + kMouseX);
    s.mouseY = Get32(r + kMouseY);
    // The mouse position replays too, so a run that reads the mouse replays
    // exactly: pointer 0 and the mouse's pointer slot follow it.
    s.pointerX[0] = s.mouseX;
    s.pointerY[0] = s.mouseY;
    g_KeyStateBlock[0].x = s.mouseX;
    g_KeyStateBlock[0].y = s.mouseY;
    g_KeyStateBlock[0].word4 = 0;
}

}  // namespace

void IO_GetStepRecord(uint8_t r[IO_RECORD_BYTES]) {
    const IOStepState& s = g_IOStep;
    Put16(r + kLastChar, s.lastChar);
    for (int i = 0; i < IO_TEXT_UNITS; ++i) Put16(r + kText + 2 * i, s.text[i]);
    Put32(r + kLastKey, s.lastKey);
    Put32(r + kCurrentKey, s.currentKey);
    std::memcpy(r + kKeyDown, s.keyDown, IO_KEYS);
    std::memcpy(r + kKeyReleased, s.keyReleased, IO_KEYS);
    std::memcpy(r + kKeyPressed, s.keyPressed, IO_KEYS);
    for (int d = 0; d < IO_DEVICES; ++d) {
        Put32(r + kLastButton + 4 * d, s.lastButton[d]);
        Put32(r + kCurrentButton + 4 * d, s.currentButton[d]);
    }
    std::memcpy(r + kButtonDown, s.buttonDown, sizeof s.buttonDown);
    std::memcpy(r + kButtonReleased, s.buttonReleased, sizeof s.buttonReleased);
    std::memcpy(r + kButtonPressed, s.buttonPressed, sizeof s.buttonPressed);
    std::memcpy(r + kWheelUp, s.wheelUp, sizeof s.wheelUp);
    std::memcpy(r + kWheelDown, s.wheelDown, sizeof s.wheelDown);
    Put32(r + kCursor, s.cursorX);
    Put32(r + kCursor + 4, s.cursorY);
    Put32(r + kMouseX, s.mouseX);
    Put32(r + kMouseY, s.mouseY);
}

void IO_OpenRecording() {
    IO_CloseRecording();
    const CommandLineOptions& o = g_CommandLineOptions;
    g_playback = o.inputPlayback && !o.playbackFile.empty();
    g_recording = !g_playback && o.inputRecording && !o.recordFile.empty();
    if (!g_playback && !g_recording) return;
    const char* name = g_playback ? o.playbackFile.c_str() : o.recordFile.c_str();
    g_file = std::fopen(name, g_playback ? "rb" : "w+b");
    if (g_file == nullptr) {
        // Recording: nothing is recorded. Playback: nothing replays, and the
        // live input stays shut out, so the input state stays as it is.
        g_pDebugConsole->Output("Input %s: cannot open \"%s\"\n", g_playback ? "playback" : "recording", name);
        if (g_recording) g_recording = false;
        return;
    }
    std::setvbuf(g_file, nullptr, _IONBF, 0);
}

void IO_CloseRecording() {
    if (g_file != nullptr) std::fclose(g_file);
    g_file = nullptr;
    g_recording = g_playback = false;
}

bool IO_PlayingBack() { return g_playback; }
bool IO_Recording() { return g_recording && g_file != nullptr; }

void IO_PlaybackFrame() {
    if (g_file == nullptr) return;
    uint8_t record[IO_RECORD_BYTES];
    // A record cut short fills what it holds: the rest keeps the step's values.
    IO_GetStepRecord(record);
    const size_t got = std::fread(record, 1, sizeof record, g_file);
    if (got == 0) return;
    FromRecord(record);
}

void IO_RecordFrame() {
    if (g_file == nullptr) return;
    uint8_t record[IO_RECORD_BYTES];
    IO_GetStepRecord(record);
    std::fwrite(record, 1, sizeof record, g_file);
    std::fflush(g_file);
}
