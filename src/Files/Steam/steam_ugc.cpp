#include "Files/Steam/steam_ugc.h"

#include "Files/Base/Console.h"
#include "Files/Steam/steam_main.h"

void Steam_UGC_Init() {
    const SteamInterfaces& i = Steam_Interfaces();
    if (i.user != nullptr && i.user->BLoggedOn()) {
        g_pDebugConsole->Output("Logged in steam user id %ld\n",
                                static_cast<long>(static_cast<uint32_t>(i.user->GetSteamID())));
    }
    if (i.ugc == nullptr) g_pDebugConsole->Output("SteamUGC is NULL, stopping init\n");
}

void Steam_UGC_Release() {}
