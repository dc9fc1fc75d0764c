// The engine's time base, precise sleep, threads and locks, the script random
// generator, and small text and platform utilities shared by many modules.
//
// Threads: Timing_Time may be called from any thread. Everything else here
// except CMutex and CThread belongs to the main thread.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// ---------------------------------------------------------------- clock and sleep

// Milliseconds by which Timing_Sleep's coarse wait stops short of the target;
// the rest is spun out pumping window messages. Set by -sleepmargin and
// options.ini. Main thread. A negative value counts as 0.
extern int g_SleepMargin;

// Reads the monotonic counter and makes it the zero of Timing_Time. Called once
// by the subsystem initialisers, before any worker thread starts.
void Timing_Init();
// Microseconds since Timing_Init. Any thread.
uint64_t Timing_Time();
// The counter reading taken by Timing_Init (in counter units), kept for
// randomize, which adds it back to the elapsed time.
uint64_t Timing_StartReading();
// Sleeps the given microseconds, at most 3 s: a coarse timer wait of the whole
// milliseconds less the margin, then message pumping until the time has passed.
// 0 or less returns at once.
void Timing_Sleep(int64_t microseconds);

// Seams: tests replace the clock and the coarse wait; the window layer installs
// its message pump (ProcessMessages). Null restores the default (the real
// clock, a real timed wait, no pump). Install before worker threads read the
// clock.
using TimingClockFn = uint64_t (*)();            // microseconds since start
using TimingTimerWaitFn = void (*)(int64_t ms);  // coarse wait, ms >= 1
using TimingPumpFn = void (*)();
void Timing_SetClock(TimingClockFn fn);
void Timing_SetTimerWait(TimingTimerWaitFn fn);
void Timing_SetMessagePump(TimingPumpFn fn);

// The displayed-frame counter: frames presented so far, increased once at the
// end of every presented frame (the device's end of frame). Main thread.
extern int32_t Timing_FrameCounter;
// Frame-timing markers for the debug overlay's bars (Files/Debug/DebugOverlay):
// colour 0xAABBGGRR, a name that outlives the frame. Opened and closed in
// pairs within the current frame; cost one clock read each, never allocate.
// Timing_ResetFrame starts a frame's markers (scene begin). Main thread.
void Timing_BeginMarker(uint32_t colour, const char* name);
void Timing_EndMarker();
void Timing_ResetFrame();
// A marker open from here to the end of the block.
class TimingMarkerSite {
  public:
    TimingMarkerSite(uint32_t colour, const char* name) { Timing_BeginMarker(colour, name); }
    ~TimingMarkerSite() { Timing_EndMarker(); }
    TimingMarkerSite(const TimingMarkerSite&) = delete;
    TimingMarkerSite& operator=(const TimingMarkerSite&) = delete;
};
// The overlay's device hooks: Init at device creation, EndFrame at every
// scene end (closes the frame's markers, works out fps_real, draws).
void DebugOverlay_Init();
void DebugOverlay_EndFrame();

// ---------------------------------------------------------------- profiler sites

// The call-tree profiler (Files/Debug/Profiler). ProfilingActive is true
// only inside a profiled frame; every timed site tests it before Push and
// pairs each Push with one Pop. ProfilerOverhead: the profiler's own
// microseconds in the previous frame, which the frame loop takes out of the
// time it sleeps against. Main thread.
extern bool ProfilingActive;
extern uint64_t ProfilerOverhead;
// Key types of Push.
enum : int32_t { PROFILE_BUILTIN = 0, PROFILE_CODE = 1, PROFILE_PHASE = 6 };
namespace CProfiler {
void Push(int32_t type, int32_t index);
void Pop();
// The frame loop's brackets: the frame, and the game step inside it.
void BeginFrame();
void EndFrame();
void BeginStep();
void EndStep();
}  // namespace CProfiler
// A scope timed from here to the end of the block when profiling is on at
// its start.
class ProfilerSite {
  public:
    ProfilerSite(int32_t type, int32_t index) : on_(ProfilingActive) {
        if (on_) CProfiler::Push(type, index);
    }
    ~ProfilerSite() {
        if (on_) CProfiler::Pop();
    }
    ProfilerSite(const ProfilerSite&) = delete;
    ProfilerSite& operator=(const ProfilerSite&) = delete;

  private:
    bool on_;
};

// ---------------------------------------------------------------- locks and threads

// A named re-entrant lock: the owner may lock again, each Lock matched by one
// Unlock. The name is a label for diagnostics only.
class CMutex {
  public:
    explicit CMutex(const char* name);
    ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // Blocks until the calling thread owns the mutex; always true.
    bool Lock();
    void Unlock();
    const char* Name() const { return m_name.c_str(); }

  private:
    std::string m_name;
    std::recursive_mutex m_mutex;
};

// A worker thread with a stop flag. The worker reads stopRequested under
// *mutex on every turn (IsStopRequested); the stopper sets it under the same
// lock and then calls Wait (RequestStop does both).
class CThread {
  public:
    using Entry = int (*)(CThread* thread);

    CThread();
    // Waits for a started thread that was not waited for, so the worker never
    // outlives the object it runs on; then frees the mutex.
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts a thread (default stack) running entry(this); running is cleared
    // when entry returns. False, with the system error in lastError, when the
    // thread cannot be made (or one is already started and not waited for).
    bool Start(Entry entry, void* data);
    // Waits without a time-out until the thread has ended. No thread: returns.
    void Wait();
    static void Sleep(int milliseconds);

    bool IsStopRequested();
    void RequestStop();

    pthread_t handle{};
    int32_t lastError = 0;
    bool stopRequested = false;  // guarded by *mutex
    std::atomic<bool> running{false};
    void* data = nullptr;
    Entry entry = nullptr;
    CMutex* mutex = nullptr;  // owned, "TermMutex"

  private:
    bool m_joinable = false;
};

// ---------------------------------------------------------------- random numbers

// The script generator: WELL512a with a selectable tempering mask. Seeded with
// 0 before the program entry. Main thread.
int32_t Random_SetSeed(int32_t seed);
// The seed last given to Random_SetSeed (what random_get_seed reports).
int32_t Random_GetSeed();
// Mask 0xDA442D20 when old, else 0xDA442D24.
void Random_UseOldVersion(bool old);
uint32_t Random_Next();
// Random_Next / 2^32 * x: in [0, x) for positive x.
double Random_Real(double x);
// Random_Next modulo |n| (unsigned): 0 .. |n|-1. Callers exclude n == 0; it
// gives 0 here rather than dividing by zero.
uint32_t Random_Int(int32_t n);

// ---------------------------------------------------------------- utilities

// The value of an environment variable as a new UTF-8 text (MemoryManager
// block, caller frees), or null when it is not set.
char* Platform_GetEnv(const char* name);
// UTF-16 to a new NUL-terminated UTF-8 text (MemoryManager block, caller
// frees); unpaired surrogates become U+FFFD. Null gives null.
char* Common_WideToNarrow(const char16_t* text);
// UTF-8 to a new NUL-terminated UTF-16 text (MemoryManager block, caller
// frees); malformed sequences become U+FFFD. Null gives null.
char16_t* Common_NarrowToWide(const char* text);
// In place: every "#" becomes a carriage return, "\#" becomes "#". Returns the
// number of code points of the result.
int String_HashToNewline(char* text);
// Frees *variable, then stores a new copy of text without leading and trailing
// bytes 0x00-0x20 (MemoryManager block). Null text gives null.
void String_TrimCopy(char** variable, const char* text);
// Data copied between buffers and vertex buffers keeps its byte order.
bool Platform_NeedsByteSwap();
// The low 32 bits of a file position.
int32_t FilePosToInt(int64_t position);
// Splash screens are not shown; each reports success.
bool Splash_ShowVideo(const char* file, bool loop);
bool Splash_ShowImage(const char* file, int delay);
bool Splash_ShowText(const char* file, int delay);
