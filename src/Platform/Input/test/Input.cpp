// Input layer, test back end. The interface is in Platform/Input/Input.h.
#include "Platform/Input/Input.h"
