// The program entry: the command line and its options, the '@' file moves and
// the restart loop around the start-up and shutdown of the engine. After each
// parse it fills the run settings (Files/Base/RunSettings.h) and the data file
// name of the file sandbox (Files/IO/Win32/LoadSave_Folders.h), and it keeps
// the run state there. Main thread only; nothing here locks.
//
// Texts handed out (tokens, the exit path, the launch argument) are owned here
// and stay valid until the value they cache is replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Base/RunSettings.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave_Folders.h"


// ---------------------------------------------------------------- command line

// Most tokens the table keeps, and the longest token in bytes. A longer token
// is never cut (its first bytes could name another file): the command line
// holding it is refused, with the reason on stderr.
constexpr int kMaxCommandLineTokens = 100;
constexpr int kMaxTokenBytes = 4095;

// The tokens of the last parse, each stored once, in order. Read by
// parameter_count and parameter_string.
int CommandLineTokens_Count();
// Token i for 0 <= i < count, else null. Valid until the next parse.
const char* CommandLineTokens_Get(int i);
void CommandLineTokens_Clear();

// Copies the next token of text from byte position pos into the token buffer
// (empty when the text is exhausted), appends it to the token table (while the
// table has room) and returns the position after it. Quote marks toggle a
// quoted stretch and are dropped; bytes 1-32 end a token outside quotes. A
// token longer than kMaxTokenBytes is reported on stderr and skipped: the
// buffer is left empty and nothing is appended.
int NextCommandLineToken(int pos, const char* text);
// The token produced by the last NextCommandLineToken.
const char* CommandLineTokenBuffer();

// Resets the "reset" options and the token table, then applies the options of
// the command line text. Null does nothing (true). False when a token is longer
// than kMaxTokenBytes: the reason is on stderr and no option is applied (the
// program then ends with a failure code).
bool ParseCommandLine(const char* text);
// The same over an argument vector whose elements are already the tokens (the
// program's argv, or a vector the game switch built).
bool ParseCommandLine(const std::vector<std::string>& args);

// ---------------------------------------------------------------- '@' files

// Moves every plain, non-hidden file of the current folder whose name holds
// '@' into the folders its '@'s name.
void MoveAtFiles();
// one@two@three becomes two/three inside one (folders created first). Refused
// (false) when a segment is empty, "." or "..", when a folder on the way is a
// link, or when the target already exists: an existing file is never
// replaced. A refused move of a well-formed name is reported on stderr. True
// when the file was moved.
bool MoveAtFile(const char* name);

// ---------------------------------------------------------------- restart loop

// A game switch request (filled by the networking layer) and the exit path.
struct GameSwitchRequest {
    std::string gamePath;
    std::string saveDirectory;
    std::string returnPath;
};
void Runner_RequestGameSwitch(const GameSwitchRequest& request);
void Runner_SetExitPath(const char* path);  // -exit
const char* Runner_GetExitPath();           // null when none
const char* Runner_GetLaunchArgument();     // from "qlplayer:", "" when none
bool Runner_IsFirstPass();
// The command line of the next pass (the program's, or a rebuilt one).
const std::vector<std::string>& Runner_CommandLine();
void Runner_SetCommandLine(const std::vector<std::string>& args);

// Prepares the next pass: a switch request or an exit path rebuilds the
// command line as an argument vector and requests a restart.
void RunnerGameSwitch();

// The seams through which the entry reaches the subsystems built elsewhere.
// Null members do nothing (or, for the start-up, report that the engine cannot
// start yet). Set before WinMain runs.
struct RunnerHooks {
    bool (*initSubsystems)() = nullptr;  // false: leave the loop
    void (*runnerStartup)() = nullptr;
    bool (*isRunning)() = nullptr;  // the frame loop's running flag
    void (*runFrame)() = nullptr;
    void (*runEndGame)() = nullptr;
    void (*endOfRun)() = nullptr;
    void (*shutdownSubsystems)() = nullptr;
    void (*runFree)() = nullptr;
    void (*clearFatalErrorLatch)() = nullptr;
    bool assetBlockLinked = false;
};
extern RunnerHooks g_RunnerHooks;


// Clears the input key-state blocks (IO_Main.h); the rest of the Windows shell start-up has no
// counterpart here. Platform_StopGdiPlus has nothing to stop.
void Platform_InitShell();
void Platform_StopGdiPlus();


// The restart loop. args is the program's argv. Returns the exit code.
int WinMain(int argc, char** argv);

// Restores every piece of state of this module to its start value (tests).
void Runner_ResetForTests();
