#include "Top/Quillon_IAP.h"

#include "Files/Function/Function_IAP.h"
#include "Files/IAP/IAP_Store.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Object/Object_Async.h"
#include "Top/Quillon.h"

void Quillon_InstallIAP() {
    IAPStore_SetServices({.modulePath = GetModulePath});
    IAP_SetServices({.showError = Error_Show});
    // The other pumps are their modules' to install; only this one changes.
    AsyncPumps pumps = Async_GetPumps();
    pumps.purchases = IAP_ProcessEvents;
    Async_SetPumps(pumps);
}
