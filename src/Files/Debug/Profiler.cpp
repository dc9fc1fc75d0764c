/*
 * Measures nested scopes into a call tree and reports it either as words for a debugger's reply or
 * as a text table in a file. Init picks one of the two modes; then a frame runs BeginFrame, the
 * Push and Pop pairs, and EndFrame, with BeginStep and EndStep around the step. Push finds or adds
 * a child of the current node, and Pop adds the elapsed time to it and returns to the parent. Time
 * spent inside Push is collected as overhead and subtracted from the measurements. Everything is
 * kept in g_P, apart from the name sources and two globals.
 */
#include "Files/Debug/Profiler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"

// Turned on by BeginFrame, and off as soon as profiling is disabled or paused. EndFrame counts
// nothing while it is false.
bool ProfilingActive = false;
// The overhead of the frame before, copied by BeginFrame before it starts counting again from 0.
uint64_t ProfilerOverhead = 0;

// A phase scope's index is its position here, and BeginStep pushes 21 for "DoAStep" by number, so
// the order must not change.
const char* const ProfilerPhase[kProfilerPhaseCount] = {"HandleCollision",
                                                        "Collision_Instance",
                                                        "Compute_BoundingBox",
                                                        "PreciseCollision",
                                                        "HandleStep",
                                                        "HandleInstanceMovement",
                                                        "PhysicsWorldUpdate",
                                                        "UpdateActiveLists",
                                                        "HandleAlarm",
                                                        "HandleMouse",
                                                        "HandleOther",
                                                        "ParticleSystem_UpdateAll",
                                                        "DrawRoom",
                                                        "DrawTheRoom",
                                                        "GraphicsFlush",
                                                        "SpriteDraw",
                                                        "SpriteDrawSimple",
                                                        "SoundTick",
                                                        "ProcessMessages",
                                                        "Mainloop_Process",
                                                        "RoomSpeedSync",
                                                        "DoAStep",
                                                        "RoundTrip",
                                                        "ProfileCode",
                                                        "TickDebugger",
                                                        "Start_Frame",
                                                        "End_Frame"};

namespace {

struct Scope {
    int32_t type;
    int32_t index;
    // An index, not a pointer, because the node vector may move its elements as it grows.
    int64_t node;
    uint64_t start;  // on the overhead-corrected clock
};

struct Profiler {
    bool initialised = false;
    bool enabled = false;
    bool paused = false;
    bool inFrame = false;
    bool debuggerMode = false;
    bool dumpMode = false;
    std::string fileName;
    // 0 until the first counted frame in a dump mode with an interval.
    uint64_t lastDumpTime = 0;
    std::vector<std::string> codeNames;
    bool codeNamesMade = false;
    // Seconds between dumps; below 1 there are no periodic ones.
    int32_t interval = 0;
    uint64_t frameCount = 0;
    // 0 when the previous frame was not profiled, so that BeginFrame adds no interval for the gap.
    uint64_t frameStart = 0;
    uint64_t totalFrame = 0;
    uint64_t totalInterval = 0;
    uint64_t stepStart = 0;
    uint64_t totalStep = 0;
    int64_t lastStep = 0;
    // Microseconds spent in Push since BeginFrame.
    uint64_t overhead = 0;
    // Index of the innermost open scope's node; 0, the root, when none is open.
    int32_t current = 0;
    std::vector<Scope> stack;
    std::vector<ProfilerNode> nodes;
    std::vector<uint32_t> records;
};

Profiler g_P;
ProfilerSources g_sources;

// The type takes the top 4 bits and the index the lower 28: type 1 with index 21 is 0x10000015. A
// type must therefore lie between 0 and 15.
constexpr uint32_t KeyOf(int32_t type, int32_t index) {
    return static_cast<uint32_t>(type) << 28 | (static_cast<uint32_t>(index) & 0x0FFFFFFFu);
}
constexpr int32_t TypeOf(uint32_t key) { return static_cast<int32_t>(key >> 28); }
// Never negative, so EntryName need only check the upper bound.
constexpr int32_t IndexOf(uint32_t key) { return static_cast<int32_t>(key & 0x0FFFFFFFu); }

// The root is always node 0, so current is valid at once. Scopes still open are forgotten with
// their nodes, whose indices would no longer hold.
void FreshTree() {
    g_P.stack.clear();
    g_P.nodes.clear();
    g_P.nodes.push_back(ProfilerNode{});
    g_P.current = 0;
}

// The child of the current node with this key, appended when there is none.
// Past the node limit the current node itself takes the scope.
int32_t ChildOf(uint32_t key) {
    // Needs the root node, so Init must have run first.
    std::vector<ProfilerNode>& nodes = g_P.nodes;
    int32_t last = -1;
    for (int32_t n = nodes[g_P.current].firstChild; n != -1; n = nodes[n].nextSibling) {
        if (nodes[n].key == key) return n;
        // Remembers the last sibling, so that a new node is linked at the end and siblings stay in
        // order of first use.
        last = n;
    }
    if (static_cast<int32_t>(nodes.size()) >= kProfilerMaxNodes) return g_P.current;
    const int32_t id = static_cast<int32_t>(nodes.size());
    // Doubles the room one node early: at capacity 128 the vector grows when it holds 127 nodes.
    if (nodes.size() + 1 >= nodes.capacity()) nodes.reserve(nodes.capacity() * 2);
    ProfilerNode node;
    node.key = key;
    nodes.push_back(node);
    if (last == -1) {
        nodes[g_P.current].firstChild = id;
    } else {
        nodes[last].nextSibling = id;
    }
    return id;
}

void PutWord(std::vector<uint8_t>* out, uint32_t w) {
    // Lowest byte first on any machine: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(w >> (8 * i)));
}
void PutFloat(std::vector<uint8_t>* out, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    PutWord(out, w);
}

uint32_t WireKey(uint32_t key) {
    // Joined in decimal on the wire, unlike the stored key: type 1 with index 21 becomes 100021.
    return static_cast<uint32_t>(TypeOf(key)) * 100000u + static_cast<uint32_t>(IndexOf(key));
}

void AppendFrameRecord(uint64_t frame) {
    std::vector<uint32_t>& r = g_P.records;
    const size_t n = g_P.nodes.size();
    // Makes room for the whole record at once: three words of header and three for each node.
    if (r.capacity() - r.size() < 3 * n + 3) r.reserve(std::max(r.capacity() * 2, r.size() + 3 * n + 3));
    r.push_back(static_cast<uint32_t>(frame));
    r.push_back(static_cast<uint32_t>(g_P.lastStep));
    r.push_back(static_cast<uint32_t>(n));
    // A tree of just the root is fully described by its count, so no node words follow;
    // WriteRecords does the same.
    if (n <= 1) return;
    for (ProfilerNode& node : g_P.nodes) {
        r.push_back(WireKey(node.key));
        r.push_back(static_cast<uint32_t>(node.frameTime));
        // Cleared after use, so each record holds the time of its own frame while calls and total
        // keep growing.
        node.frameTime = 0;
        // Two links share a word, the sibling in the upper half and the child in the lower. A
        // missing link, -1, becomes 0xFFFF in its half.
        r.push_back(static_cast<uint32_t>(node.nextSibling) << 16 | (static_cast<uint32_t>(node.firstChild) & 0xFFFFu));
    }
}

// Totals and tree start again after a reply, so the next reply covers only the frames since this
// one.
void ResetAfterSend() {
    g_P.frameCount = g_P.totalFrame = g_P.totalStep = g_P.totalInterval = 0;
    FreshTree();
}

// ---- the dump

struct Entry {
    uint32_t key;
    uint64_t calls;
    uint64_t total;
};

std::string EntryName(uint32_t key) {
    const int32_t index = IndexOf(key);
    const char* name = nullptr;
    switch (TypeOf(key)) {
        case PROFILE_PHASE:
            if (index < kProfilerPhaseCount) return std::string("[") + ProfilerPhase[index] + "]";
            break;
        case PROFILE_CODE:
            // The names are those DumpText collected; an empty or unknown one falls through to
            // "<?>".
            if (index < static_cast<int32_t>(g_P.codeNames.size()) && !g_P.codeNames[index].empty())
                return g_P.codeNames[index];
            break;
        case PROFILE_BUILTIN:
            if (g_sources.builtinName != nullptr) name = g_sources.builtinName(index);
            break;
        default:
            break;
    }
    return name != nullptr ? name : "<?>";
}

// One line of at most 1022 characters, with its line feed.
void DumpLine(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void DumpLine(std::string* out, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, 1023, format, args);
    va_end(args);
    *out += line;
    *out += '\n';
}

// Milliseconds as the report prints them: worked out in double precision,
// rounded to single precision; 0 where there is nothing to divide by.
double Ms(double value) { return static_cast<float>(value); }
double Per(double value, uint64_t count) { return count == 0 ? 0.0 : Ms(value / static_cast<double>(count)); }

std::string DumpText() {
    // Asked for once after Init, on the first dump that has a source for the count; until then
    // each dump tries again.
    if (!g_P.codeNamesMade && g_sources.codeCount != nullptr) {
        g_P.codeNamesMade = true;
        const int32_t count = std::max(0, g_sources.codeCount());
        g_P.codeNames.assign(static_cast<size_t>(count), std::string());
        for (int32_t i = 0; i < count; ++i)
            if (const char* name = g_sources.codeName != nullptr ? g_sources.codeName(i) : nullptr)
                g_P.codeNames[i] = name;
    }
    std::vector<Entry> entries;
    // Starts after the root, which stands for no scope. The same key can sit under several
    // parents, and its nodes are merged into one row.
    for (size_t i = 1; i < g_P.nodes.size(); ++i) {
        const ProfilerNode& n = g_P.nodes[i];
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == n.key; });
        if (it == entries.end()) {
            entries.push_back({n.key, n.calls, n.total});
        } else {
            it->calls += n.calls;
            it->total += n.total;
        }
    }
    // Largest total first; the stable sort keeps equal totals in the order they were found.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.total > b.total; });

    // Turns the clock's microseconds into milliseconds.
    const double milli = 0.001f;
    const uint64_t frames = g_P.frameCount;
    const std::string data = g_sources.dataFileName != nullptr ? g_sources.dataFileName() : std::string();
    std::string out;
    // The platform name of this runner's OS type (0, the desktop build).
    DumpLine(&out, "%s (%s)\n", data.c_str(), "Win32");
    DumpLine(&out, "%-30s %d", "Frame Count:", static_cast<int32_t>(frames));
    // Whole milliseconds, the fraction dropped: 2999 microseconds print as 2.
    DumpLine(&out, "%-30s %d", "Frame total ms:", static_cast<int32_t>(g_P.totalFrame / 1000));
    DumpLine(&out, "%-30s %.2f", "Average frame time(ms):", Per(static_cast<double>(g_P.totalFrame) / 1000.0, frames));
    DumpLine(&out, "%-30s %.2f", "Average step time(ms):", Per(static_cast<double>(g_P.totalStep) / 1000.0, frames));
    DumpLine(&out, "%s", "");
    DumpLine(&out, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    // For example, 6000 microseconds in 12 calls over 4 frames print 1.500 ms a frame, 0.500 ms a
    // call and 3.000 calls a frame.
    for (const Entry& e : entries) {
        const double total = static_cast<double>(e.total);
        DumpLine(&out, "%-50s %-12.3f %-12.3f %.3f", EntryName(e.key).c_str(),
                 frames == 0 ? 0.0 : Ms(total / static_cast<double>(frames) * milli),
                 e.calls == 0 ? 0.0 : Ms(total / static_cast<double>(e.calls) * milli),
                 Per(static_cast<double>(e.calls), frames));
    }
    return out;
}

// The whole text into a temporary file beside the target, renamed over it,
// so that a failed dump leaves the previous one whole.
bool WriteReplacing(const std::string& path, const std::string& text) {
    std::string temp = path + ".XXXXXX";
    // Replaces the X's in temp with the name it creates. Being in the target's directory, the file
    // can be renamed without crossing file systems.
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp creates the file readable by its owner alone; the dump should be readable by others
    // too.
    fchmod(fd, 0644);
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        // A write may take only part of the text, so the loop continues from where it stopped; an
        // error or no progress ends it.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // close stands first so that it runs even after a failed write, and its own error also counts
    // as a failure.
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace

// Kept across Init and Free. Call it before Init, which may use savePath for the file name.
void Profiler_SetSources(const ProfilerSources& sources) { g_sources = sources; }

namespace CProfiler {

void Init(const char* fileName, int32_t intervalSeconds) {
    // A null file name selects the debugger mode, any other the dump mode.
    const bool dump = fileName != nullptr;
    // Replaces the whole state, so the room reserved below has to come after it.
    g_P = Profiler{};
    g_P.dumpMode = dump;
    g_P.debuggerMode = !dump;
    g_P.initialised = true;
    g_P.interval = intervalSeconds;
    g_P.stack.reserve(10);
    g_P.nodes.reserve(128);
    ProfilingActive = false;
    FreshTree();
    if (g_P.debuggerMode) g_P.records.reserve(32768);
    if (dump) {
        // A dump starts measuring with the next BeginFrame; in debugger mode SetEnabled has to
        // turn it on.
        g_P.enabled = true;
        // A name without a slash or backslash goes through savePath; "out/profile.txt" is used as
        // given.
        const bool bare = std::strchr(fileName, '/') == nullptr && std::strchr(fileName, '\\') == nullptr;
        g_P.fileName = bare && g_sources.savePath != nullptr ? g_sources.savePath(fileName) : std::string(fileName);
    }
}

void SetEnabled(bool on) {
    // Switching on takes effect at the next BeginFrame, switching off at once.
    g_P.enabled = on;
    if (!on) ProfilingActive = false;
}

void SetPaused(bool on) {
    g_P.paused = on;
    if (on) ProfilingActive = false;
}

void BeginFrame() {
    if (!g_P.enabled || g_P.paused) {
        ProfilingActive = false;
        g_P.frameStart = 0;
        return;
    }
    ProfilingActive = true;
    g_P.inFrame = true;
    // Published before it is cleared; after this, overhead counts the new frame only.
    ProfilerOverhead = g_P.overhead;
    g_P.overhead = 0;
    // Drops scopes left open by the last frame, so that the new one starts at the root.
    g_P.stack.clear();
    g_P.current = 0;
    const uint64_t now = Timing_Time();
    // Measured from frame start to frame start, so it includes the time between frames and the
    // overhead.
    if (g_P.frameStart != 0) g_P.totalInterval += now - g_P.frameStart;
    g_P.frameStart = now;
}

void Push(int32_t type, int32_t index) {
    const uint64_t t0 = Timing_Time();
    const int32_t node = ChildOf(KeyOf(type, index));
    g_P.current = node;
    // The start is filled in at the end, once the cost of this call is known.
    g_P.stack.push_back(Scope{type, index, node, 0});
    // Grown before the second clock reading, so that the allocation counts as overhead and not as
    // the scope's time.
    if (g_P.stack.size() == g_P.stack.capacity()) g_P.stack.reserve(g_P.stack.capacity() + 10);
    const uint64_t t1 = Timing_Time();
    g_P.overhead += t1 - t0;
    g_P.stack.back().start = t1 - g_P.overhead;
}

void Pop() {
    // A Pop with no open scope (profiling switched on inside a site) is
    // ignored: the stack is never popped empty.
    if (g_P.stack.empty()) return;
    const uint64_t t = Timing_Time();
    const Scope scope = g_P.stack.back();
    g_P.stack.pop_back();
    // Start already has the overhead up to its Push taken off, so only overhead added since then
    // is removed. Pushed at 1000 with overhead 20, start is 980; popped at 1105 with overhead 25,
    // the elapsed time is 1105 - (25 + 980) = 100. Nested scopes are included.
    const uint32_t elapsed = static_cast<uint32_t>(t - (g_P.overhead + scope.start));
    ProfilerNode& node = g_P.nodes[static_cast<size_t>(scope.node)];
    node.calls += 1;
    node.total += elapsed;
    node.frameTime += static_cast<int32_t>(elapsed);
    // Back to the enclosing scope's node, taken from the stack since nodes hold no link to their
    // parent.
    g_P.current = g_P.stack.empty() ? 0 : static_cast<int32_t>(g_P.stack.back().node);
}

void BeginStep() {
    // On the same corrected clock as a scope's start, so EndStep's difference leaves out the
    // overhead of Pushes within the step.
    g_P.stepStart = Timing_Time() - g_P.overhead;
    g_P.lastStep = 0;
    Push(PROFILE_PHASE, 21);
}

void EndStep() {
    Pop();
    const uint64_t step = Timing_Time() - g_P.overhead - g_P.stepStart;
    g_P.totalStep += step;
    g_P.lastStep = static_cast<int64_t>(step);
}

void EndFrame() {
    // Cleared before the early return, so that WriteRecords is not refused after profiling was
    // switched off within a frame.
    g_P.inFrame = false;
    if (!ProfilingActive) return;
    const uint64_t now = Timing_Time();
    g_P.frameCount += 1;
    // Overhead began at 0 in BeginFrame, so the whole of it belongs to this frame.
    const uint64_t frame = now - g_P.frameStart - g_P.overhead;
    g_P.totalFrame += frame;
    if (g_P.debuggerMode) AppendFrameRecord(frame);
    if (g_P.dumpMode && g_P.interval >= 1) {
        // The first counted frame only starts the clock. With an interval of 5, a dump follows
        // once more than 5,000,000 microseconds have passed; the totals are not reset, so each
        // dump covers everything since Init.
        if (g_P.lastDumpTime == 0) g_P.lastDumpTime = now;
        if (now - g_P.lastDumpTime > static_cast<uint64_t>(g_P.interval) * 1000000u) {
            Dump();
            g_P.lastDumpTime = now;
        }
    }
}

void WriteRecords(std::vector<uint8_t>* reply) {
    // Refused within a frame, because the reset at the end would drop scopes still open. The reply
    // is then a single 0.
    if (g_P.inFrame || g_P.frameCount == 0) {
        PutWord(reply, 0);
        return;
    }
    // The order is the wire format: frame count, three totals in milliseconds, node count, five
    // words per node, then 1 and the frame records, or 0.
    PutWord(reply, static_cast<uint32_t>(g_P.frameCount));
    PutFloat(reply, static_cast<float>(static_cast<double>(g_P.totalFrame) / 1000.0));
    PutFloat(reply, static_cast<float>(static_cast<double>(g_P.totalStep) / 1000.0));
    PutFloat(reply, static_cast<float>(static_cast<double>(g_P.totalInterval) / 1000.0));
    PutWord(reply, static_cast<uint32_t>(g_P.nodes.size()));
    if (g_P.nodes.size() > 1) {
        for (const ProfilerNode& n : g_P.nodes) {
            PutWord(reply, WireKey(n.key));
            PutWord(reply, static_cast<uint32_t>(n.calls));
            PutWord(reply, static_cast<uint32_t>(n.total));
            PutWord(reply, static_cast<uint32_t>(n.firstChild));
            PutWord(reply, static_cast<uint32_t>(n.nextSibling));
        }
    }
    if (g_P.debuggerMode) {
        PutWord(reply, 1);
        for (uint32_t w : g_P.records) PutWord(reply, w);
        // Clearing keeps the vector's room for the next frames.
        g_P.records.clear();
    } else {
        PutWord(reply, 0);
    }
    ResetAfterSend();
}

void Dump() {
    g_pDebugConsole->Output("Dumping profile data to %s\n", g_P.fileName.c_str());
    if (!WriteReplacing(g_P.fileName, DumpText())) g_pDebugConsole->Output("...FAILED to open file\n");
}

void DumpAtExit() {
    // Does nothing in debugger mode, or before Init and after Free, when there is no file name.
    if (g_P.initialised && g_P.dumpMode && !g_P.fileName.empty()) Dump();
}

void Free() {
    g_P = Profiler{};
    ProfilingActive = false;
    ProfilerOverhead = 0;
}

bool Initialised() { return g_P.initialised; }
bool InFrame() { return g_P.inFrame; }
const std::string& FileName() { return g_P.fileName; }
// Refers to the live tree: a Push may move the nodes, and a reset clears them.
const std::vector<ProfilerNode>& Nodes() { return g_P.nodes; }
uint64_t FrameCount() { return g_P.frameCount; }
uint64_t TotalFrame() { return g_P.totalFrame; }
uint64_t TotalStep() { return g_P.totalStep; }
uint64_t TotalInterval() { return g_P.totalInterval; }
uint64_t Overhead() { return g_P.overhead; }
int64_t LastStep() { return g_P.lastStep; }
uint64_t FrameStart() { return g_P.frameStart; }

}  // namespace CProfiler
