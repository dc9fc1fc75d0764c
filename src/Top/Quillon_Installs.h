// Start-up's installations that live in files of their own under src/Top:
// each hands one subsystem's services to the modules that call them.
// Quillon_InstallRunnerHooks runs them, so the program and every test boot
// get the same wiring. Main thread only.
#pragma once

struct GlobalVariableSources;

// The asset look-ups of Code_Constant_Resolve (asset_get_index), in their
// order: objects, sprites, legacy sounds, audio assets, backgrounds, paths,
// fonts, timelines, scripts, rooms, shaders. Shaders come from
// g_StartupSeams until their table exists.
void Quillon_InstallConstantFinders();

// Where the global built-in variables find the run state, the game header,
// the error report, the frame timing and the date.
GlobalVariableSources Quillon_GlobalVariableSources();

// The profile dump's names and save path, the debug overlay's reads of the
// mouse, room and game, and the audio views' drawing seam.
void Quillon_InstallDebug();

// The byte-code interpreter's variables, scripts, object names and message
// box (Files/Code/VM_ExecRun.h).
void Quillon_InstallInterpreter();

// The script object layer's start (StartupSeams::startScriptObjectLayer's
// default): its hooks, the conversions of objects, the object text of the
// engine's string functions and the interpreter's throws. The reset takes
// the conversions and throws away again before each pass of the restart
// loop.
bool Quillon_StartScriptObjectLayer();
void Quillon_ResetScriptObjectLayer();
// The "resource" object of a game with the layer on (the chunk walk's last
// step).
void Quillon_CreateResourceObject();
