// The call-tree profiler: engine phases, code entries and built-in calls are
// timed scopes that nest; every scope is a node under the scope open when it
// began. Dump mode (-profiledump <file> <seconds>) writes the accumulated tree
// as text every interval and at the end of the run; debugger mode appends
// each frame's node times to a record buffer the debugger's status reply
// collects. The profiler's own clock reads are booked as overhead and taken
// out of every time it reports.
//
// The site interface (ProfilingActive, Push, Pop, ProfilerSite) is in
// Files/Base/Common.h so that every module can time itself. Main thread;
// the profiler owns its nodes, stack, records and names until Free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Base/Common.h"

// Node ids are packed in 16 bits in the debugger's records: the tree stops
// growing at this many nodes, and a new key past it is booked to its parent.
constexpr int32_t kProfilerMaxNodes = 65535;
constexpr int32_t kProfilerPhaseCount = 27;
extern const char* const ProfilerPhase[kProfilerPhaseCount];

struct ProfilerNode {
    uint32_t key = 0;  // type << 28 | index
    uint64_t calls = 0;
    uint64_t total = 0;  // microseconds, overhead excluded
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    int32_t frameTime = 0;  // microseconds in the current frame (debugger mode)
};

// What the dump names and where it writes, handed over by start-up: the
// game's data file name, the names of code entries and built-ins by index
// (null outside their tables), and the save-area path of a bare file name.
struct ProfilerSources {
    std::string (*dataFileName)() = nullptr;
    int32_t (*codeCount)() = nullptr;
    const char* (*codeName)(int32_t index) = nullptr;
    const char* (*builtinName)(int32_t index) = nullptr;
    std::string (*savePath)(const char* name) = nullptr;
};
void Profiler_SetSources(const ProfilerSources& sources);

namespace CProfiler {
// A file name starts dump mode (interval in seconds; 0 dumps only at exit);
// null starts debugger mode.
void Init(const char* fileName, int32_t intervalSeconds);
void SetEnabled(bool on);
void SetPaused(bool on);
void BeginFrame();
void EndFrame();
void BeginStep();
void EndStep();
// The profiler's part of the debugger's status reply, little-endian.
void WriteRecords(std::vector<uint8_t>* reply);
void Dump();
void DumpAtExit();
void Free();

// What tests read.
bool Initialised();
bool InFrame();
const std::string& FileName();
const std::vector<ProfilerNode>& Nodes();
uint64_t FrameCount();
uint64_t TotalFrame();
uint64_t TotalStep();
uint64_t TotalInterval();
uint64_t Overhead();
int64_t LastStep();
uint64_t FrameStart();
}  // namespace CProfiler
