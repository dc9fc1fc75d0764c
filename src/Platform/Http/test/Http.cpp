// Http layer, test back end. The interface is in Platform/Http/Http.h.
#include "Platform/Http/Http.h"
