#include "Files/Networking/Network_Rely.h"

const uint8_t* Rely_Receive(int32_t, const uint8_t*, int64_t, const char*, int32_t) { return nullptr; }
