/*
 * Reads the game's option chunk into one global record and passes on the few options that other
 * modules act on. The sign of the chunk's first word picks the layout: negative means a versioned
 * form with packed flags, anything else the older form with a word per option. Both layouts end in
 * the same table of constants, read by one shared routine. The defaults have to be set before a
 * load, because the loaders leave some fields as they find them.
 */
#include "Files/Code/Code_Error.h"
#include "Files/Base/Console.h"
#include "Files/Option/Option_Main.h"

#include <cstdlib>

#include "Files/Base/RunSettings.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_VariableList.h"

GameOptions g_GameOptions;

namespace {

// Old-form word positions of the stored bits.
struct OldBit {
    // Byte offset of the option's word in the chunk, and the flag to set when that word is not 0.
    uint32_t offset;
    uint32_t bit;
};
constexpr OldBit kOldStoredBits[] = {
    {4, 0x2},     {12, 0x8},    {24, 0x20},   {28, 0x40},    {52, 0x100},    {64, 0x400},    {68, 0x800},
    {72, 0x1000}, {76, 0x2000}, {80, 0x4000}, {92, 0x10000}, {108, 0x20000}, {116, 0x40000}, {124, 0x100000},
};

bool LoadConstants(const AssetChunk& chunk, uint32_t countAt) {
    uint32_t count;
    // The sum is done in 64 bits so that a huge count cannot wrap. With countAt 60 and a count of
    // 3 the table needs 60 + 4 + 24 = 88 bytes.
    if (!chunk.U32(countAt, &count) || uint64_t{countAt} + 4 + uint64_t{count} * 8 > chunk.length) return false;
    GameOptions& o = g_GameOptions;
    // Cleared first so that a second load replaces the list. A text that cannot be found below
    // ends the load with the constants read so far still in it.
    o.constants.clear();
    o.constants.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameAt = 0, valueAt = 0;
        chunk.U32(countAt + 4 + 8 * i, &nameAt);
        chunk.U32(countAt + 8 + 8 * i, &valueAt);
        const char* name = chunk.block->String(nameAt);
        const char* value = chunk.block->String(valueAt);
        if (name == nullptr || value == nullptr) return false;
        o.constants.emplace_back(name, value);
        // Duplicates stay in the list, and for the version numbers the last one wins. A text that
        // does not start with a number gives 0.
        if (o.constants.back().first == "VersionMajor") o.versionMajor = static_cast<int32_t>(std::atol(value));
        if (o.constants.back().first == "VersionMinor") o.versionMinor = static_cast<int32_t>(std::atol(value));
    }
    return true;
}

bool LoadNewForm(const AssetChunk& chunk, bool* damaged) {
    GameOptions& o = g_GameOptions;
    int32_t version;
    uint32_t flags = 0;
    if (!chunk.S32(4, &version)) {
        *damaged = true;
        return false;
    }
    if (version != 2) {
        // Refused without setting *damaged, and before any option is touched.
        g_pDebugConsole->Output("OPTN form version %d refused\n", version);
        return false;
    }
    // Covers the fixed fields up to the constant count at 60, so the reads below are not tested
    // one by one.
    if (chunk.length < 64) {
        *damaged = true;
        return false;
    }
    chunk.U32(8, &flags);
    o.fullScreen = (flags & OPTION_FULL_SCREEN) != 0;
    o.newAudio = (flags & OPTION_NEW_AUDIO) != 0;
    o.showCursor = (flags & OPTION_SHOW_CURSOR) != 0;
    o.changeDisplayMode = (flags & OPTION_CHANGE_DISPLAY_MODE) != 0;
    o.altEnterFullScreen = (flags & OPTION_ALT_ENTER) != 0;
    o.freezeWhileInactive = (flags & OPTION_FREEZE_INACTIVE) != 0;
    o.errorsFatal = (flags & OPTION_ERRORS_FATAL) != 0;
    o.unsetVariableIsError = (flags & OPTION_UNSET_VARIABLE_ERROR) != 0;
    uint32_t stored = OPTION_STORED_BITS;
    // With this bit out of the mask, the next line keeps the value it already had.
    if (chunk.byteCodeVersion <= 4) stored &= ~OPTION_STORED_BYTECODE5;
    o.storedBits = (o.storedBits & ~stored) | (flags & stored);
    chunk.S32(16, &o.scale);
    chunk.U32(20, &o.windowColour);
    chunk.S32(24, &o.colourDepth);
    chunk.S32(28, &o.resolution);
    chunk.S32(32, &o.frequency);
    chunk.S32(36, &o.storedValue);
    chunk.S32(40, &o.priority);
    chunk.U32(52, &o.blockOffset);
    int32_t byteOption = 0;
    chunk.S32(56, &byteOption);
    // 0 leaves the default of 255 in place; any other value is stored as 1.
    if (byteOption != 0) o.byteOption = 1;
    *damaged = !LoadConstants(chunk, 60);
    return !*damaged;
}

bool LoadOldForm(const AssetChunk& chunk, bool* damaged) {
    GameOptions& o = g_GameOptions;
    // The last fixed word is the constant count at 140, which ends at 144.
    if (chunk.length < 144) {
        *damaged = true;
        return false;
    }
    auto word = [&chunk](uint32_t at) {
        int32_t v = 0;
        chunk.S32(at, &v);
        return v;
    };
    o.fullScreen = word(0) != 0;
    o.newAudio = word(8) != 0;
    o.showCursor = word(16) != 0;
    o.scale = word(20);
    o.windowColour = static_cast<uint32_t>(word(32));
    o.changeDisplayMode = word(36) != 0;
    o.colourDepth = word(40);
    o.resolution = word(44);
    o.frequency = word(48);
    o.storedValue = word(56);
    o.altEnterFullScreen = word(60) != 0;
    o.priority = word(84);
    o.freezeWhileInactive = word(88) != 0;
    o.blockOffset = static_cast<uint32_t>(word(104));
    if (word(112) != 0) o.byteOption = 1;
    o.errorsFatal = word(128) != 0;
    o.unsetVariableIsError = word(132) != 0;
    uint32_t stored = 0;
    for (const OldBit& b : kOldStoredBits) {
        if (word(b.offset) != 0) stored |= b.bit;
    }
    if (chunk.byteCodeVersion > 4) {
        if (word(136) != 0) stored |= OPTION_STORED_BYTECODE5;
    } else {
        // The word at 136 is not read for these versions. The bit is carried over here because the
        // assignment below replaces the whole word.
        stored |= o.storedBits & OPTION_STORED_BYTECODE5;
    }
    o.storedBits = stored;  // 0x1000000 and 0x2000000 become false
    *damaged = !LoadConstants(chunk, 140);
    return !*damaged;
}

// The options that other modules act on, handed to them.
void ApplyToModules() {
    const GameOptions& o = g_GameOptions;
    VariableList_SetUnsetReadsFail(o.unsetVariableIsError);
    Error_SetAllErrorsFatal(o.errorsFatal);
    Error_SetDialogsEnabled(Option_ErrorDialogsShown());
}

}  // namespace

void Option_Defaults() {
    bool dialogs = g_CommandLineOptions.errorDialogsShown;
    // A fresh record also empties the constants and puts the version numbers back to 0.
    g_GameOptions = GameOptions{};
    g_GameOptions.errorDialogsShown = dialogs;
    ApplyToModules();
}

bool Option_Load(const AssetChunk& chunk, bool* damaged) {
    bool ignored = false;
    // Lets the loaders write through the pointer without testing it for null.
    if (damaged == nullptr) damaged = &ignored;
    *damaged = false;
    int32_t marker;
    if (!chunk.S32(0, &marker)) {
        *damaged = true;
        return false;
    }
    bool ok = marker < 0 ? LoadNewForm(chunk, damaged) : LoadOldForm(chunk, damaged);
    // Comes after the chunk is read, so that the command line wins over the stored flag.
    if (g_CommandLineOptions.windowedOverride) g_GameOptions.fullScreen = false;
    ApplyToModules();
    return ok;
}

bool Option_ErrorDialogsShown() { return g_GameOptions.errorDialogsShown && g_CommandLineOptions.errorDialogsShown; }
