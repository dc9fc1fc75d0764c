// The run's settings and the entry's plain services, low enough for every
// module to read: the command-line options record, the game and save folders,
// the data file name, the window pump and the debug output. The entry
// (Win32/QuillonM.cpp) fills the settings after it parses the command line and
// defines the services; the modules below it only read and call them. Main
// thread only.
#pragma once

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

// ---------------------------------------------------------------- run state

// Whether the game was started through the player's "qlplayer:" link.
bool Runner_LaunchedFromPlayer();
// Whether the restart loop runs another pass after this one.
bool Runner_RestartRequested();

// ---------------------------------------------------------------- services

// Splits text by the command-line quoting rules into whole tokens of any
// length, without touching the parsed token table; used where a text of
// arguments must become an argument vector.
std::vector<std::string> SplitCommandLine(const char* text);

// Installs the physics assert handler that the debug switch asks for (through
// the entry's hook; nothing while none is set).
void Runner_InstallPhysicsAssertHandler();

// Pumps pending window events; returns when there are none.
void ProcessMessages();
// Asks the game window to quit.
void PostQuit();
