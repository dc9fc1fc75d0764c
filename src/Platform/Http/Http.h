// Platform layer interface: Http. One HTTP GET per transfer, run away from
// the main thread; the caller polls for the end and then releases it.
//
// The curl back end runs each transfer on its own worker thread; the test
// back end answers from a script of URL -> response set by the test, at the
// first poll (a URL the script lacks gets status 404 with no body).
//
// Thread: every call from the main thread; a transfer's worker touches only
// that transfer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HttpTransfer;

struct HttpResponse {
    int32_t status = 0;  // 0: no response (the connection failed)
    std::vector<uint8_t> body;
    std::string headers;  // raw header block, CR LF lines
};

// Starts a GET of url; null when it cannot start.
HttpTransfer* Http_StartGet(const char* url);
// True once the transfer has ended, with its response moved into out.
bool Http_Finished(HttpTransfer* transfer, HttpResponse* out);
// Stops the transfer if it still runs, waits for its worker, frees it.
// Null does nothing.
void Http_Release(HttpTransfer* transfer);

// Test back end only: the answers later GETs receive, by exact URL.
void HttpTest_SetResponse(const std::string& url, int32_t status, std::vector<uint8_t> body);
void HttpTest_Reset();
