// Start-up's part for the HTTP client: the http_* built-ins' calls
// (HttpClientHooks) and the async pass's HTTP pump and worker stop.
// Thread: main thread, from Quillon_InstallRunnerHooks.
#pragma once

void Quillon_InstallHttp();
