/*
 * Passes the parsed networkDebug option to the socket layer as its trace setting.
 */
#include "Top/Quillon_Network.h"

#include "Files/Base/RunSettings.h"
#include "Files/Networking/Network_Main.h"

void Quillon_InstallNetwork(const CommandLineOptions& options) {
    NetworkRunSettings settings;
    settings.trace = options.networkDebug;
    Network_SetRunSettings(settings);
}
