// The platform-service family: the built-ins every build offers over the
// platform's services (virtual keys, the achievement service and its offline
// cache, cloud saves, URLs, advertising, the social-gaming service, device
// and OS queries, pause and focus, the GUI layer's size and mouse mapping,
// the application surface switches, base64 and digests, the release-mode
// switch, the game switch) and the stub families of services this platform
// does not have (social network, account service, phone tiles, haptics,
// extension placeholders, console platforms).
//
// Zuzu_Functions_Register, _Tick and _Quit are declared with the other steps
// of the frame and of shutdown (Files/Networking/Network_Main.h).
//
// Thread: main thread, except the script-callback queue, which a platform
// service may fill from any thread while holding its mutex.
#pragma once

#include <cstdint>
#include <string>

struct RValue;

// What the family needs of start-up and the runner; start-up fills it (a
// null member does nothing, or answers as noted).
struct ZuzuServiceHooks {
    // qsl_release_mode: true asks for the checked forms, false (release
    // mode on) for the unchecked ones.
    void (*setReleaseMode)(bool checks) = nullptr;
    // zzk_player_run: the runner ends the current game from the next frame
    // and runs gamePath with the save prefix, returning to exitGame when it
    // ends.
    void (*requestGameSwitch)(const char* gamePath, const char* savePrefix, const char* exitGame) = nullptr;
    // Whether this is the process's first run (null: true).
    bool (*firstRun)() = nullptr;
    // The launch-arguments text that followed "qlplayer:" ("" when none).
    const char* (*launchArguments)() = nullptr;
    // The configuration name of the game header (null: "Default").
    const char* (*configName)() = nullptr;
    // The last error's text (null when none): a queued script callback that
    // leaves a new one has it reported.
    const char* (*lastError)() = nullptr;
};
void Zuzu_SetServiceHooks(const ZuzuServiceHooks& hooks);

// The window procedure's pause signal: the window lost its activation to a
// window of another program. The next tick makes os_is_paused 1 for a step.
void Platform_SignalPauseEvent();
// Whether the pause flag is set (os_is_paused).
bool Zuzu_IsPaused();

// Once a frame from the asynchronous pass: drains the script-callback queue
// (script index, argument count n, n values per call).
void Zuzu_ProcessScriptCallbacks();
// The script-callback queue's ds_queue index (-1: none, the start value);
// a platform service that calls scripts back makes one and names it here.
void Zuzu_SetScriptCallbackQueue(int32_t queue);
int32_t Zuzu_ScriptCallbackQueue();
// Held while the queue is filled or drained.
void Zuzu_LockScriptCallbacks();
void Zuzu_UnlockScriptCallbacks();

// The in-app purchase built-ins, registered by Zuzu_Functions_Register
// (Files/Function/Function_IAP.h); Zuzu_Functions_Quit ends the bridge's run.
void Function_IAP_Register();

// ---------------------------------------------------------------- achievement cache

// The offline cache of achievement and score reports, kept in the save area
// as "playerachievementcache.dat": records one after another, each kind (u32
// little-endian), the name's bytes, a zero byte, the value (32 bits little-
// endian: an int32 for kind 1, a float for kinds 2 and 3).
constexpr const char* kAchievementCacheFile = "playerachievementcache.dat";
constexpr int32_t kAchievementCacheLimit = 2048;
struct AchievementRecord {
    int32_t kind;
    std::string name;
    uint32_t value;  // the 32 bits as held
};
// Reads the cache file (once: a cache that holds records is left alone).
// Records read while whole; one cut off by the end of the file is dropped.
void AchievementCache_Load();
// Appends a record (nothing while the cache holds more than the limit) and
// saves.
void AchievementCache_Add(int32_t kind, const char* name, uint32_t value);
// Writes the records, in order, through a temporary file renamed over the
// old one; an empty cache deletes the file, so sent records never come back
// from a stale one.
void AchievementCache_Save();
// One step of the sender: only while the service is available.
void AchievementCache_Pump();
// Empties the cache without saving (start-up of a new run).
void AchievementCache_Clear();
int32_t AchievementCache_Count();
const AchievementRecord* AchievementCache_At(int32_t index);
// The serialised form of the records, and the parse of such bytes into
// records (bounded by size; a record cut off at the end is dropped).
std::string AchievementCache_Serialise();
int32_t AchievementCache_Parse(const uint8_t* bytes, int32_t size);
// The service's availability (Achievement_SetAvailable); false here.
void Achievement_SetAvailable(bool available);
bool Achievement_IsAvailable();
// Sender states: 0 idle, 1 sending, 2 sent, 3 failed, 4 waiting.
int32_t AchievementCache_PumpState();
void AchievementCache_SetPumpState(int32_t state);

// ---------------------------------------------------------------- cloud

// The processing of a cloud request's answer: its status s and received
// bytes give a new ds_map {"id", "errorString", "resultString", "status",
// "description"} (s < 0: the text is the error; s > 0 the result; s = 0 the
// description up to the first zero byte, the result after it; keys without
// a text hold 0); *mapIndex gets its index. Returns the event subtype 67.
int32_t CloudEvent_Build(int32_t requestId, int32_t status, const uint8_t* data, int32_t length,
                         int32_t* mapIndex);
