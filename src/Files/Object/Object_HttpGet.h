// The engine's HTTP GET: one request on the async list per call, its
// transfer run by the Http platform layer (a worker thread in the program,
// a scripted answer in the tests). When the transfer ends the request holds
// the status (0 when no response came), the body in data / dataLength, and
// the header map; the next async pass calls the completion on the main
// thread, performs the event it returns, then calls the clean-up.
//
// Thread: main thread. Only the platform layer's worker touches the
// transfer; the request reads it back in the async pass.
#pragma once

#include <cstdint>

#include "Files/Object/Object_Async.h"

// kind is not used (callers pass -1). False, with nothing listed, when the
// url is null or the transfer cannot start.
bool HTTP_Get(const char* url, int32_t kind, HTTP_REQ_CONTEXT::CompleteFn complete,
              HTTP_REQ_CONTEXT::CleanupFn cleanup, void* userData);
