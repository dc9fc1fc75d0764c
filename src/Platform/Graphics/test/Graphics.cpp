// Graphics layer, test back end. The interface is in Platform/Graphics/Graphics.h.
#include "Platform/Graphics/Graphics.h"
