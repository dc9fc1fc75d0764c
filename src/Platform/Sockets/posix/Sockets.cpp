// Sockets layer, posix back end. The interface is in Platform/Sockets/Sockets.h.
#include "Platform/Sockets/Sockets.h"
