// The run's settings and the plain services every module may call, low
// enough for all of them: the command-line options record, the restart
// loop's run state, the command-line quoting rule, the window pump and the
// physics assert switch. The entry (Win32/QuillonM.cpp) fills the settings
// after it parses the command line and keeps the run state; start-up installs
// the hooks behind the services. The game and save folders belong to the
// file sandbox (Files/IO/Win32/LoadSave_Folders.h). Main thread only.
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
    bool manualVsync = false;                 // -manualvsync (also sets the graphics options' alternate sync)
    bool sleepMarginFromCommandLine = false;  // -sleepmargin given
    std::string recordFile;
    std::string playbackFile;
    std::string outputFile;       // -output
    std::string debugOutputFile;  // -debugoutput
    std::string profileDumpFile;  // -profiledump
    int profileDumpInterval = 0;  // seconds between dumps; 0: only at exit
    std::string dir;  // -dir: kept, nothing reads it
    // The remote debugger: -debugger <port> makes its server, -debuggerwait
    // holds the first room until it resumes the game, -debuggerping <port>
    // sends the discovery ping, -debuggeraddress <ip> replaces 127.0.0.1.
    int debuggerPort = 0;
    bool debuggerWait = false;
    int debuggerPingPort = 0;
    std::string debuggerAddress = "127.0.0.1";
};

extern CommandLineOptions g_CommandLineOptions;

// ---------------------------------------------------------------- run state

// Whether the game was started through the player's "qlplayer:" link.
bool Runner_LaunchedFromPlayer();
void Runner_SetLaunchedFromPlayer(bool launched);
// Whether the restart loop runs another pass after this one. The entry
// clears it at the start of each pass and sets it when a game switch or an
// exit path asks for another.
bool Runner_RestartRequested();
void Runner_SetRestartRequested(bool requested);

// ---------------------------------------------------------------- services

// One step of the command-line quoting rule: skips the separators (bytes
// 1-32) from byte position pos of text, then copies the whole next token,
// however long, into *out; quote marks toggle a quoted stretch and are
// dropped. *found tells whether a token started before the end of the text.
// Returns the position after the token.
int ScanCommandLineToken(int pos, const char* text, std::string* out, bool* found);
// Splits text by the command-line quoting rules into whole tokens of any
// length, without touching the parsed token table; used where a text of
// arguments must become an argument vector. Null gives none.
std::vector<std::string> SplitCommandLine(const char* text);

// Installs the physics assert handler that the debug switch asks for, through
// the installer set here (nothing while none is set).
void Runner_InstallPhysicsAssertHandler();
void Runner_SetPhysicsAssertHandlerInstaller(void (*install)());

// Pumps pending window events; returns when there are none. Nothing while no
// pump is set.
void ProcessMessages();
// Asks the game window to quit; nothing while no poster is set.
void PostQuit();
// Start-up sets the window layer's pump and quit message here; null sets none.
void Runner_SetMessagePump(void (*pump)());
void Runner_SetQuitPoster(void (*postQuit)());
