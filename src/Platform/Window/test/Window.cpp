// Window layer, test back end. The interface is in Platform/Window/Window.h.
#include "Platform/Window/Window.h"
