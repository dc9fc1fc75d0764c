#include "FakeArxLog.h"

namespace fakearx {
namespace {

struct State {
    std::vector<Call> calls;
    bool answer = true;
    int errorCode = 0;
    int loads = 0;
    int unloads = 0;
};
State& S() {
    static State s;
    return s;
}

}  // namespace

void Reset() { S() = State{}; }
void SetAnswer(bool accepted) { S().answer = accepted; }
void SetErrorCode(int code) { S().errorCode = code; }
const std::vector<Call>& Calls() { return S().calls; }
int Loads() { return S().loads; }
int Unloads() { return S().unloads; }

bool Record(const char* entry, std::initializer_list<const char16_t*> args, bool nullContext) {
    Call c;
    c.entry = entry;
    // A null argument is kept as a lone U+FFFF marker: the bridge never
    // passes one, and a test that sees the marker knows it did.
    for (const char16_t* a : args) c.args.push_back(a != nullptr ? std::u16string(a) : std::u16string(1, u'\uFFFF'));
    c.nullContext = nullContext;
    S().calls.push_back(std::move(c));
    return S().answer;
}
int ErrorCode() { return S().errorCode; }
void NoteLoad() { ++S().loads; }
void NoteUnload() { ++S().unloads; }

}  // namespace fakearx
