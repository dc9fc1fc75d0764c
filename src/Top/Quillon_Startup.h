// Start-up and shutdown of one pass of the restart loop: the subsystems'
// initialisers in their order, the runner's logged start-up steps through
// loading and preparing the game to the first room, the end-of-run step, and
// the shutdown of every subsystem in its order.
//
// The start-up log lines go to the debug console; their texts are read by
// the remote debugger and by the -output and -debugoutput log files.
// Thread: main thread only.
#pragma once

#include <cstdint>

struct RValue;

constexpr int kRunnerVersionMajor = 1;
constexpr int kRunnerVersionMinor = 0;
constexpr int kRunnerVersionBuild = 999;
constexpr int kRunnerVersionRevision = 32908;

// Always true.
bool InitSubsystems();
// The start-up steps; ends in DoTheWork.
void RunnerStartup();
bool DoTheWork();
bool PrepareGame();
bool Runner_InitGraphics();
// Registers every built-in family in order; run at the end of the header pass.
void InitQSLFunctions();
bool SplashAvailable();
// frame >= 0 draws splash frame; a negative frame releases the image.
void DrawSplash(int frame);
void Runner_EndOfRun();
void ShutdownSubsystems();
// The release-mode switch: true asks for the checked forms (the start), false
// (release mode) for the unchecked grid accessors and vertex writers.
void SetReleaseMode(bool checks);
bool GetReleaseMode();

// Fills g_RunnerHooks and the loader's hooks with this start-up and the frame
// loop, and connects the modules' seams to the engine: the callable lookup
// (scripts, then extension functions, then built-ins), the variable lookup,
// the consoles behind the memory manager's, the byte stream's and the
// containers' output, the containers' error report, the message pump of the
// sleep and of the error dialog, and the services of g_StartupSeams. The
// consoles and the error report take the parsed options when the pass starts
// (its initSubsystems hook). Called by the program's main before WinMain, and
// by tests that boot the engine the way the program does.
void Quillon_InstallRunnerHooks();
// The surfaces' part of it: their host (batch, view, texture table, error
// report), the texture forget callback and free-all hook, the sprites'
// surface-target query and the buffers' surface service. Also for tests that
// drive the graphics modules without booting.
void Quillon_InstallSurfaces();

// What the text module uses of the fonts (the font table and CFontQL), as
// Quillon_InstallRunnerHooks installs it; tests of the text module install
// the same.
struct GR_TextFontOps;
GR_TextFontOps Quillon_TextFontOps();

// Services that start-up hands to the modules that call them, provided by
// subsystems outside this build's engine. A provider fills its member before
// Quillon_InstallRunnerHooks; RunnerStartup names every member still empty
// once on the debug console, so a missing service is never silent.
class IDsNestedTables;
struct StartupSeams {
    // The index of the extension function of that exact name, or -1.
    int32_t (*extensionFunctionFind)(const char* name) = nullptr;
    // Calls extension function n (the call bridge's ZZCallExtension).
    void (*extensionCall)(int32_t n, int32_t argc, RValue* args, RValue* result) = nullptr;
    // The ds index tables through which containers destroy nested ones.
    IDsNestedTables* dsNestedTables = nullptr;
    // Starts the script object layer for a game whose header asks for it.
    bool (*startScriptObjectLayer)() = nullptr;
    // The window's event pump and its quit message.
    void (*pumpWindowMessages)() = nullptr;
    void (*postQuitToWindow)() = nullptr;
    // A texture from PNG bytes for the TXTR chunk (see RunnerLoadHooks).
    int32_t (*createTexture)(const uint8_t* png, uint32_t length, bool flag) = nullptr;
    // The index of the shader of that exact name, or -1: asset_get_index
    // tries it in its place among the asset kinds.
    int32_t (*shaderFind)(const char* name) = nullptr;
};
extern StartupSeams g_StartupSeams;

// A reason the game cannot start: written to the debug console and to
// standard error (which -headless leaves open), and the pass marked failed,
// so the process ends with code 1 unless a game to return to is pending.
void Runner_StartupFailed(const char* format, ...) __attribute__((format(printf, 1, 2)));
