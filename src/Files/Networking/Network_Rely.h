// The reliable-UDP layer's receive side, as the socket layer calls it for a
// socket with the reliable flag on. Thread: main thread.
#pragma once

#include <cstdint>

// Checks and classifies one datagram received on socketId from host:port:
// the start of the payload scripts are to see (to the end of the datagram),
// or null when nothing reaches them. The layer itself is not built yet: every
// datagram of a reliable socket is held back.
const uint8_t* Rely_Receive(int32_t socketId, const uint8_t* datagram, int64_t length, const char* host, int32_t port);
