// Error reporting: builds the report of a failing event (event, object,
// message and the chain of compiled functions), shows it in the error dialog,
// logs it on the output console, records it for error_last and
// error_occurred, and ends the game after a fatal error.
//
// Thread: main thread only; all state here is plain globals.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Error.h"

struct RefCountedString;

// Builds the full report of text (any length; a report is bounded to 32 KB)
// and shows it through Error_Show, unless the game already ended on an error.
void Error_Report(const char* text, bool fatal);
// Shows, logs and records an error text; ends the game when fatal (or when
// the user chose Abort). Does nothing after the first fatal error.
void Error_Show(const char* text, bool fatal);
// Shows the text in the error dialog (or hands it to a connected debugger);
// true when the user chose Abort.
bool ErrorDialog_Run(const char* text, bool allowIgnore);
// Runs the modal error dialog on the dialog record; 1 Abort, 0 Ignore, -1 not
// shown.
int ShowErrorDialog();
void ErrorDialog_Init();

// The text the error dialog shows for text: "\r\n", 43 '_', "\r\n", then text
// with every line end (CR, LF, CR LF, LF CR) as CR LF and every tab as seven
// spaces. Grows as needed.
char* ErrorDialog_BuildText(const char* text);  // memory-manager block; caller frees

// ---- error state (error_occurred and error_last read and write these)
extern bool g_ErrorOccurred;
// The last error text; null before the first error. One reference held here.
extern RefCountedString* g_pLastError;
// Set by the first fatal error; from then on nothing is reported.
bool Error_EndedOnError();
// A game switch starts a new game: errors are reported again.
void Error_ClearEndedOnError();

// The option flags and the event context the report reads are kept with the
// error sink (Files/Code/Code_Error.h).

// ---- what other subsystems do for an error; each may be null (nothing done)
struct ErrorHooks {
    void (*prepareWindowForDialog)();  // show the window and leave full screen
    void (*clearInput)();              // drop the keyboard and mouse state
    void (*endGameAfterError)();       // room request -400 and the quit message
    bool (*debuggerConnected)();
    // Hands the dialog text to the debugger and waits until it resumes the game.
    void (*debuggerHoldOnError)(const char* text);
    // The program's message pump, run before the modal dialog opens.
    void (*pumpMessages)();
};
void Error_SetHooks(const ErrorHooks& hooks);

// The out-of-memory path shows its box through the window layer (unless
// silent) from this call on; start-up makes it.
void Error_InstallOutOfMemoryBox();
