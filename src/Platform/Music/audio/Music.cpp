// Music layer, audio back end. The interface is in Platform/Music/Music.h.
#include "Platform/Music/Music.h"
