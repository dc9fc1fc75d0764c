// The program entry: the command line and its options, the game data location,
// the per-user save prefix, the '@' file moves and the restart loop around the
// start-up and shutdown of the engine. Main thread only; nothing here locks.
//
// Texts handed out (GetGameDirectory, GetModulePath, GetSavePrePend, tokens)
// are owned here and stay valid until the value they cache is replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------- option state

// Everything the command line can set. Fields marked "reset" return to their
// default at the start of every ParseCommandLine; all others keep their value
// across passes of the restart loop.
struct CommandLineOptions {
    int debugOverlayFlags = 0;                // reset; 2 overlay, 0x10 audio debug
    bool extensionCallsSuppressed = false;    // reset (-ext)
    bool inputRecording = false;              // reset (-record)
    bool inputPlayback = false;               // reset (-playback)
    bool codeExecutionEnabled = true;         // reset (-oldexec clears it)
    bool audioOff = false;                    // reset (-noaudio)
    bool windowedOverride = false;            // reset (-inawindow)
    bool gameArgumentMissing = false;         // reset; "-game" ended the line
    bool errorDialogsShown = true;            // -noerrors clears it
    bool singleVertexBuffer = true;           // -multivb clears it
    bool noVertexBuffers = false;             // -novb
    bool vertexBufferMethodGiven = false;     // -multivb or -novb seen
    bool byteCodeTrace = false;               // -trace
    bool store = false;                       // -steam
    bool softwareVertexProcessing = false;    // -software
    bool adapterWorkarounds = false;          // -intel
    bool networkDebug = false;                // -networkdebug
    bool noAdapterCheck = false;              // -vanillaGFX
    bool headless = false;                    // -headless
    bool compressTextures = false;            // -compresstextures
    bool manualVsync = false;                 // -manualvsync
    bool sleepMarginFromCommandLine = false;  // -sleepmargin given
    bool createTexturesOnDemand = false;      // options.ini [Windows]
    std::string recordFile;
    std::string playbackFile;
    std::string outputFile;       // -output
    std::string debugOutputFile;  // -debugoutput
    std::string profileDumpFile;  // -profiledump
    int profileDumpFrames = 0;
    std::string dir;  // -dir: kept, nothing reads it
};

extern CommandLineOptions g_CommandLineOptions;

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
// Splits text by the same rules without touching the token table; used where a
// text of arguments must become an argument vector. Tokens are whole, of any
// length.
std::vector<std::string> SplitCommandLine(const char* text);

// Resets the "reset" options and the token table, then applies the options of
// the command line text. Null does nothing (true). False when a token is longer
// than kMaxTokenBytes: the reason is on stderr and no option is applied (the
// program then ends with a failure code).
bool ParseCommandLine(const char* text);
// The same over an argument vector whose elements are already the tokens (the
// program's argv, or a vector the game switch built).
bool ParseCommandLine(const std::vector<std::string>& args);

// ---------------------------------------------------------------- game location

// The data file name (null when none is known) and its setter; the setter
// also drops the cached game directory.
const char* Runner_GetDataFileName();
void Runner_SetDataFileName(const char* name);
// The folder of the data file with a trailing '/'; without a data file, the
// program's folder.
const char* GetGameDirectory();
// The program's own path (from /proc/self/exe).
const char* GetModulePath();

// The project name from the game header: names the save folder. Setting it
// drops a save prefix made from the earlier name; a prefix that a game switch
// gave stays.
void Runner_SetProjectName(const char* name);
const char* Runner_GetProjectName();
// "$XDG_DATA_HOME/<project>/" (default "~/.local/share/<project>/"), or the
// empty text while the project name is empty or no folder can be found. '/',
// '\' and ".." in the project name are replaced by '_', so the prefix always
// names one folder directly inside the data folder.
const char* GetSavePrePend();
// Replaces the cached prefix (the save directory of a game switch). A prefix
// set this way is kept when the next header pass sets the project name.
void Runner_SetSavePrePend(const char* prefix);
// The project name made safe as one folder name.
std::string SanitiseSaveFolderName(const char* name);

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
bool Runner_LaunchedFromPlayer();
bool Runner_IsFirstPass();
bool Runner_RestartRequested();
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
    void (*pumpMessages)() = nullptr;  // the window layer's event pump
    void (*postQuit)() = nullptr;      // quit message to the game window
    void (*installPhysicsAssertHandler)() = nullptr;
    void (*clearFatalErrorLatch)() = nullptr;
    void (*debugOutput)(const char* text) = nullptr;  // null: stdout
    bool assetBlockLinked = false;
};
extern RunnerHooks g_RunnerHooks;

// Writes text to the debug console (through the hook; stdout by default,
// nothing under -headless).
void Runner_DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The input key-state block and its previous-frame copy (their meaning belongs
// to the input module). Cleared by Platform_InitShell, copied before a frame.
constexpr int kKeyStateBytes = 2560;
extern uint8_t g_KeyStateBlock[kKeyStateBytes];
extern uint8_t g_KeyStatePrevious[kKeyStateBytes];
// Clears the key-state blocks; the rest of the Windows shell start-up has no
// counterpart here. Platform_StopGdiPlus has nothing to stop.
void Platform_InitShell();
void Platform_StopGdiPlus();

// Pumps pending window events; returns when there are none.
void ProcessMessages();
// Asks the game window to quit.
void PostQuit();

// The restart loop. args is the program's argv. Returns the exit code.
int WinMain(int argc, char** argv);

// Restores every piece of state of this module to its start value (tests).
void Runner_ResetForTests();
