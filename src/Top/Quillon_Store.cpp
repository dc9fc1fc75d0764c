#include "Top/Quillon_Store.h"

#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Steam/steam_main.h"

namespace {

// Read when the layer starts, in the header pass, after the header's id.
int32_t HeaderAppId() { return g_Game.storeAppId; }

}  // namespace

void Quillon_InstallStore() { Steam_SetServices({.appId = HeaderAppId, .modulePath = GetModulePath}); }
