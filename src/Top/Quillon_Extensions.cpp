/*
 * Connects the extension module to the rest of the program: it fills the call seams, lends out the
 * error display, and gives native libraries the functions they may call back. Installation happens
 * at start-up, while Quillon_ExtensionRunSettings applies what can differ from one pass to the
 * next.
 */
#include "Top/Quillon_Extensions.h"

#include "Files/Base/RunSettings.h"
#include "Files/Code/Code_Value.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Object/Object_Async.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Top/Quillon.h"
#include "Top/Quillon_Startup.h"

namespace {

void ShowFatal(const char* text) { Error_Show(text, true); }
// The pointer belongs to the string in g_pLastError, so it must not be kept past the next error.
const char* LastError() { return g_pLastError != nullptr ? g_pLastError->text : nullptr; }

}  // namespace

void Quillon_InstallExtensions() {
    // A seam that is already set is kept, so a caller's own function survives.
    if (g_StartupSeams.extensionFunctionFind == nullptr) g_StartupSeams.extensionFunctionFind = Extension_FindFunction;
    if (g_StartupSeams.extensionCall == nullptr) g_StartupSeams.extensionCall = Extension_BridgeCall;
    Extension_SetServices({.showFatal = ShowFatal, .lastError = LastError});
    DllCallbacks callbacks;
    callbacks.postMapEvent = reinterpret_cast<void*>(Async_PostMapEvent);
    callbacks.createMapFromEntries = reinterpret_cast<void*>(DsMap_CreateFromEntries);
    callbacks.mapAddReal = reinterpret_cast<void*>(DsMap_AddRealDirect);
    callbacks.mapAddString = reinterpret_cast<void*>(DsMap_AddStringDirect);
    DLL_SetCallbacks(callbacks);
    // The one overlay flag word: the -debug option and options.ini's Debug
    // key set it too, and the overlay draws from it.
    Function_Misc_SetOverlayFlags(&g_CommandLineOptions.debugOverlayFlags);
}

void Quillon_ExtensionRunSettings(const CommandLineOptions& options) {
    // Set from the options on each call, so a suppression from an earlier pass does not linger.
    DLL_SetCallsSuppressed(options.extensionCallsSuppressed);
    Date_SetLocal(true);
}
