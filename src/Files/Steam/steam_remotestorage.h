// The cloud-file module of the store layer. Its start-up and release are in
// the layer's order; the cloud built-ins answer their failure values until the
// module's operations are built. Thread: main thread.
#pragma once

void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Release();
