#include "Files/Extension/Extension_Main.h"

ExtensionResults g_ExtensionResults;

bool Extension_Prepare() { return g_ExtensionResults.prepare; }
bool Extension_RunInitFunctions() { return g_ExtensionResults.init; }
bool Extension_RunFinalFunctions() { return g_ExtensionResults.final; }
