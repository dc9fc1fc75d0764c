// The game-wide built-in variables: the running script's arguments, the
// current room with its backgrounds and views, score, lives and health with
// their captions, the game's identity and folders, input, time and date, the
// event being run, the error state and the platform. The access layer calls
// their getters and setters with the instance the script runs on, which they
// ignore.
//
// Writes convert the assigned value with the built-ins' argument coercions
// (a string reads as its number text, a kind that is no number is the fatal
// error of a built-in argument, named after the variable). "Rounded" is to
// the nearest integer, halves to even; a value that is not finite rounds to
// 0. A write that is refused returns false to the access layer.
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

struct RefCountedString;

// Where the values that live above this folder are found: the run state,
// the loaded game's header and the error report. Start-up points these at
// its globals before registering; every pointer must outlive the table. A
// null member reads as 0 (or the empty text) and ignores writes, except where
// a stand-in is noted.
struct GlobalVariableSources {
    // The run globals. Score and lives hold whole numbers; health is a real.
    double* score = nullptr;
    int32_t* lives = nullptr;
    double* health = nullptr;
    bool* showScore = nullptr;
    bool* showLives = nullptr;
    bool* showHealth = nullptr;
    // One reference each, held by the run state; null reads as the empty text.
    RefCountedString** captionScore = nullptr;
    RefCountedString** captionLives = nullptr;
    RefCountedString** captionHealth = nullptr;
    int32_t* cursorSprite = nullptr;
    int32_t* transitionKind = nullptr;
    int32_t* viewCurrent = nullptr;  // the view being drawn
    int32_t* fps = nullptr;          // frames completed in the last whole second
    // The room request of `room` (takes effect after the running pass; a room
    // that does not exist is a fatal error there).
    void (*roomGoto)(int32_t room) = nullptr;

    // The game header.
    const uint8_t* headerDebugFlag = nullptr;  // the header's first byte
    const uint32_t* gameId = nullptr;
    const std::string* displayName = nullptr;

    // The error report: whether an error was reported, and the last error's
    // text (one reference held there; null before the first error).
    bool* errorOccurred = nullptr;
    RefCountedString** lastError = nullptr;

    // What subsystems still to come will give; null uses the stand-in.
    // The pointer device's position in room coordinates through the views
    // (stand-in: its window position, as when no room is current).
    void (*mouseRoomPosition)(int32_t device, double* x, double* y) = nullptr;
    // 1000000 / the microseconds of the last displayed frame (stand-in: 0).
    double (*realFps)() = nullptr;
    // The application surface's id, or -17899859 (0xFEEEDEAD) while none
    // exists (stand-in: always none).
    int32_t (*applicationSurface)() = nullptr;
    // The current broken-down date (year since 1900, month 0-11, ...), local
    // or universal time by the date time-zone setting (date_set_timezone).
    void (*currentDate)(std::tm* out) = nullptr;
};

// Appends the global names to the built-in table (after the per-instance
// family, so their ids follow on), in the order compiled games rely on, and
// keeps a copy of sources. Also clears this family's own state for a new
// pass: the working directory, the caption override and the action's relative
// flag.
void Variable_Global_Register(const GlobalVariableSources& sources);

// The folder of the data file, for working_directory: everything up to and
// including its last '/' (or, with none, its last '\'); the empty text when
// there is no separator or the only one is the first character. Logs the
// folder between two lines of 73 '#' when there is one. Once per pass: a
// second call changes nothing. The game loader calls it once it knows the
// data file's path (the program's path for a linked game); until then
// working_directory reads as the empty text.
void Variable_InitWorkingDirectory(const char* dataFilePath);

// The relative flag of the drag-and-drop action being run, which
// argument_relative reads: set by the action that switches it, cleared while
// an event's code runs. Off at first and for every new pass.
bool Variable_ActionRelative();
void Variable_SetActionRelative(bool relative);

// Set once show_score or the set-caption action has been used; saved games
// keep it.
bool Variable_CaptionOverride();
void Variable_SetCaptionOverride(bool on);
