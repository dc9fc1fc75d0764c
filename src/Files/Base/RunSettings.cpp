#include "Files/Base/RunSettings.h"

CommandLineOptions g_CommandLineOptions;
