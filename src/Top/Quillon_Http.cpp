#include "Top/Quillon_Http.h"

#include "Files/Function/Function_File.h"
#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Object/Object_Async.h"

void Quillon_InstallHttp() {
    HttpClientHooks http;
    http.get = HTTP_Get;
    http.post = HTTP_Post;
    http.request = HTTP_Request;
    File_SetHttpClient(&http);
    // The other pumps are their modules' to install; only these two change.
    AsyncPumps pumps = Async_GetPumps();
    pumps.http = HTTP_Poll;
    pumps.stopWorkers = HTTP_StopWorkers;
    Async_SetPumps(pumps);
}
