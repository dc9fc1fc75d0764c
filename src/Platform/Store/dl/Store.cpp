// Store layer, dl back end. The interface is in Platform/Store/Store.h.
#include "Platform/Store/Store.h"
