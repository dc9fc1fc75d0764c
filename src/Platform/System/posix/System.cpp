// System layer, posix back end. The interface is in Platform/System/System.h.
#include "Platform/System/System.h"
