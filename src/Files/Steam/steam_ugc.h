// The workshop module of the store layer. Its start-up reports the logged-on
// user and stops when the client gave no workshop interface; the workshop
// built-ins answer their failure values until the module's operations are
// built. Thread: main thread.
#pragma once

void Steam_UGC_Init();
void Steam_UGC_Release();
