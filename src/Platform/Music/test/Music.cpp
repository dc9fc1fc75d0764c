// Music layer, test back end. The interface is in Platform/Music/Music.h.
#include <map>

#include "Platform/Music/Music.h"
#include "Platform/Music/test/MusicFake.h"

namespace {

struct FakeMedia {
    std::string path;
    // Holds a string literal, so the pointer Mode hands out stays valid even after Close erases
    // the entry.
    const char* mode = "stopped";
    bool repeat = false;
    int32_t volume = 1000;
    // Milliseconds. No clock advances it: Seek and MusicFake_EndAll set it, while Play, Pause,
    // Resume and Stop leave it as it was.
    int64_t position = 0;
};

std::vector<MusicFakeCommand> g_Log;
std::vector<std::pair<std::string, std::pair<uint32_t, std::string>>> g_Answers;
std::vector<std::pair<std::string, uint32_t>> g_FailOpen;
std::map<int32_t, FakeMedia> g_Open;
// MusicFake_Reset does not rewind this, so a handle kept from before a reset finds nothing instead
// of another test's media.
int32_t g_NextHandle = 1;
// Stays set after Close; the lookups then find no entry and give -1 or an empty path, even if
// older media are still open.
int32_t g_LastHandle = 0;
MusicDisc g_Disc;

// Media length in milliseconds: every fake file is one minute long.
constexpr int64_t kLength = 60000;

FakeMedia* Find(int32_t h) {
    auto it = g_Open.find(h);
    return it != g_Open.end() ? &it->second : nullptr;
}

}  // namespace

void MusicFake_Reset() {
    qmciReset();
    g_Log.clear();
    g_Answers.clear();
    g_FailOpen.clear();
    g_Open.clear();
    g_LastHandle = 0;
    g_Disc = MusicDisc{};
}
const std::vector<MusicFakeCommand>& MusicFake_Log() { return g_Log; }
void MusicFake_ClearLog() { g_Log.clear(); }
MusicDisc& MusicFake_Disc() { return g_Disc; }
void MusicFake_Answer(const std::string& command, uint32_t error, const std::string& reply) {
    g_Answers.push_back({command, {error, reply}});
}
void MusicFake_FailOpen(const std::string& pathPart, uint32_t error) { g_FailOpen.push_back({pathPart, error}); }
void MusicFake_EndAll() {
    // Paused media are left alone, and the repeat flag is not consulted, so repeating media stop
    // too.
    for (auto& [h, m] : g_Open)
        if (std::string(m.mode) == "playing") m.mode = "stopped", m.position = kLength;
}
int32_t MusicFake_OpenCount() { return static_cast<int32_t>(g_Open.size()); }
int32_t MusicFake_LastVolume() {
    const FakeMedia* m = Find(g_LastHandle);
    return m != nullptr ? m->volume : -1;
}
std::string MusicFake_LastPath() {
    const FakeMedia* m = Find(g_LastHandle);
    return m != nullptr ? m->path : "";
}

namespace musicbackend {

void Record(const std::string& command, const std::string& path) { g_Log.push_back({command, path}); }

// Each answer serves once, oldest first: two answers queued for the same text go to its first and
// second sending. Without a match, error and reply are left untouched.
bool Scripted(const std::string& command, uint32_t* error, std::string* reply) {
    for (auto it = g_Answers.begin(); it != g_Answers.end(); ++it) {
        if (it->first == command) {
            *error = it->second.first;
            *reply = it->second.second;
            g_Answers.erase(it);
            return true;
        }
    }
    return false;
}

// The first rule whose text occurs in the path wins, and rules last until MusicFake_Reset. A
// failed open returns before a handle is used up or *handle is written.
uint32_t Open(const std::string& path, int32_t* handle) {
    for (const auto& [part, error] : g_FailOpen)
        if (path.find(part) != std::string::npos) return error;
    *handle = g_NextHandle++;
    g_Open[*handle].path = path;
    g_LastHandle = *handle;
    return QMCI_NO_ERROR;
}
void Close(int32_t h) { g_Open.erase(h); }
void Play(int32_t h, bool repeat) {
    if (FakeMedia* m = Find(h)) m->mode = "playing", m->repeat = repeat;
}
void Pause(int32_t h) {
    if (FakeMedia* m = Find(h)) m->mode = "paused";
}
void Resume(int32_t h) {
    if (FakeMedia* m = Find(h)) m->mode = "playing";
}
void Stop(int32_t h) {
    if (FakeMedia* m = Find(h)) m->mode = "stopped";
}
void Seek(int32_t h, int64_t ms) {
    // Clamps to the media's length and leaves it stopped: -5 gives 0, 70000 gives 60000.
    if (FakeMedia* m = Find(h)) m->mode = "stopped", m->position = ms < 0 ? 0 : ms > kLength ? kLength : ms;
}
const char* Mode(int32_t h) {
    const FakeMedia* m = Find(h);
    return m != nullptr ? m->mode : "stopped";
}
void SetVolume(int32_t h, int32_t v) {
    if (FakeMedia* m = Find(h)) m->volume = v;
}
int64_t Position(int32_t h) {
    const FakeMedia* m = Find(h);
    return m != nullptr ? m->position : 0;
}
int64_t Length(int32_t) { return kLength; }
// The same object MusicFake_Disc returns, so changes made on either side show on the other; a
// reset assigns over it, keeping the pointer valid.
MusicDisc* Drive() { return &g_Disc; }

}  // namespace musicbackend
