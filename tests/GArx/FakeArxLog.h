// The watch on the fake panel SDK: a shared library that the test programs
// link, so that it outlives every load and unload of the fake itself. The fake
// (FakeArxSdk.cpp) records each call here with its UTF-16 arguments and gives
// the answers the test set; its load and unload are counted here too.
// Main thread only, as the bridge is.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace fakearx {

struct Call {
    std::string entry;                 // "LogiArxSetIndex", ...
    std::vector<std::u16string> args;  // each argument's units up to its terminator
    bool nullContext = true;           // LogiArxInit: whether the callback context was null
};

// Clears the log and the counts; the answers go back to true and error 0.
void Reset();
// What every bool entry answers, and what LogiArxGetLastError gives.
void SetAnswer(bool accepted);
void SetErrorCode(int code);

const std::vector<Call>& Calls();
// How often a fake was loaded and unloaded (its constructor and destructor ran).
int Loads();
int Unloads();

// ---- called by the fake
bool Record(const char* entry, std::initializer_list<const char16_t*> args, bool nullContext = true);
int ErrorCode();
void NoteLoad();
void NoteUnload();

}  // namespace fakearx
