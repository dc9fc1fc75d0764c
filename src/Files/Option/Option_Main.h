// The game options of the OPTN chunk: window and display settings, a word of
// option flags and the game's named constants. Option_Defaults runs at the
// start of every chunk walk; Option_Load then reads the chunk.
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct AssetChunk;

// Option flag bits of the new form (the old form has one word per option).
constexpr uint32_t OPTION_FULL_SCREEN = 0x1;
constexpr uint32_t OPTION_NEW_AUDIO = 0x4;
constexpr uint32_t OPTION_SHOW_CURSOR = 0x10;
constexpr uint32_t OPTION_CHANGE_DISPLAY_MODE = 0x80;
constexpr uint32_t OPTION_ALT_ENTER = 0x200;
constexpr uint32_t OPTION_FREEZE_INACTIVE = 0x8000;
constexpr uint32_t OPTION_ERRORS_FATAL = 0x200000;
constexpr uint32_t OPTION_UNSET_VARIABLE_ERROR = 0x400000;
constexpr uint32_t OPTION_STORED_BYTECODE5 = 0x800000;  // read only above byte-code version 4
// The bits kept without effect, and those of them that are on by default.
constexpr uint32_t OPTION_STORED_BITS = 0x2 | 0x8 | 0x20 | 0x40 | 0x100 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 |
                                        0x10000 | 0x20000 | 0x40000 | 0x100000 | 0x1000000 | 0x2000000 |
                                        OPTION_STORED_BYTECODE5;
constexpr uint32_t OPTION_STORED_DEFAULTS = 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x10000 | 0x40000;

struct GameOptions {
    bool fullScreen = false;
    uint32_t storedBits = OPTION_STORED_DEFAULTS;  // the bits of OPTION_STORED_BITS
    bool newAudio = false;
    bool showCursor = true;
    int32_t scale = 100;
    uint32_t windowColour = 0xFFFFFF;
    bool changeDisplayMode = false;
    int32_t colourDepth = 0;
    int32_t resolution = 0;
    int32_t frequency = 0;
    bool freezeWhileInactive = false;
    int32_t storedValue = 0;  // new form +36
    bool altEnterFullScreen = true;
    int32_t priority = 0;
    uint32_t blockOffset = 0;  // a position in the block, not tested for 0
    uint8_t byteOption = 255;
    bool errorsFatal = false;
    bool unsetVariableIsError = false;
    bool errorDialogsShown = true;
    // The game's constants: name and value texts, copies.
    std::vector<std::pair<std::string, std::string>> constants;
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
};
extern GameOptions g_GameOptions;

// Sets every option to its default. Error dialogs stay off when the command
// line's "-noerrors" turned them off: that holds for the whole run. Both this
// and Option_Load hand the options other modules act on to those modules:
// unset reads fail (0x400000) to the variable lists, every error fatal
// (0x200000, old form +128) and the dialog switch to the error report.
void Option_Defaults();
// Reads an OPTN chunk. False for a new-form chunk whose version is not 2 (the
// walk goes on), and for one whose fields or constants do not fit the chunk
// and block, which also sets *damaged (the load then fails).
bool Option_Load(const AssetChunk& chunk, bool* damaged = nullptr);
// Whether error dialogs are shown (the options, with "-noerrors" applied).
bool Option_ErrorDialogsShown();
