// Start-up and shutdown of one pass of the restart loop: the subsystems'
// initialisers in their order, the runner's logged start-up steps through
// loading and preparing the game to the first room, the end-of-run step, and
// the shutdown of every subsystem in its order.
//
// The start-up log lines go to the debug console; their texts are read by
// the remote debugger and by the -output and -debugoutput log files.
// Thread: main thread only.
#pragma once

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
// The release-mode flag (starts true); switches checked and unchecked forms.
void SetReleaseMode(bool release);
bool GetReleaseMode();

// Fills g_RunnerHooks and the loader's hooks with this start-up, the frame
// loop and the consoles, error report and stream seams wired from the parsed
// options. Called by the program's main before WinMain.
void Quillon_InstallRunnerHooks();
