#include "Files/Steam/steam_remotestorage.h"

// No publication holder yet: nothing to make or free.
void Steam_RemoteStorage_Init() {}
void Steam_RemoteStorage_Release() {}
