// The call-tree profiler on the booted engine's fake clock: the tree it
// builds, the frame arithmetic against a Python model of Push, Pop and the
// frame brackets, the debugger's records parsed back with Python's struct,
// the dump file's figures against Python's %-formatting, and the frame
// loop's use of the overhead.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Debug/Profiler.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "support/MiniWorld.h"
#include "support/RunProgram.h"
#include "support/TempSaveArea.h"

namespace {

using miniworld::MiniWorld;

constexpr int32_t kStepCode = 0;
constexpr uint64_t kStepSpend = 1500;  // microseconds each step event takes

// One object whose step event spends kStepSpend on the fake clock, in a room
// of speed 30.
assetwriter::AssetWriter StepGame() {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    miniworld::g_Code[kStepCode] = [](CInstance*, CInstance*) { MiniWorld::Spend(kStepSpend); };
    assetwriter::AssetWriter w;
    w.header().projectName = "Profiled";
    w.AddObject({.name = "obj_busy", .events = {{.type = 3, .subtype = 0, .codeIndex = kStepCode}}});
    assetwriter::Room room = miniworld::EmptyRoom();
    room.instances = {{.x = 10, .y = 10, .object = 0, .id = 100001}};
    w.AddRoom(room);
    return w;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a Python program with the given input file; its standard output.
std::string Python(const std::string& program, const std::string& input) {
    char path[] = "/tmp/quill_prof_py_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "cannot make a temporary file";
    const ssize_t n = write(fd, program.data(), program.size());
    close(fd);
    std::string out =
        n == static_cast<ssize_t>(program.size()) ? CaptureOutput("python3 " + std::string(path) + " " + input) : "";
    std::remove(path);
    return out;
}

std::string TempFile(const std::vector<uint8_t>& bytes) {
    char path[] = "/tmp/quill_prof_bin_XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        (void)n;
        close(fd);
    }
    return path;
}

class Profiler : public ::testing::Test {
  protected:
    // Started, so that the built-ins are registered and the clock is past 0.
    void SetUp() override { ASSERT_TRUE(world_.Start(StepGame())) << miniworld::g_Log; }
    // A profiler in dump mode (a file) or debugger mode (null, enabled as a
    // status request would), inside its first frame.
    static void StartFrame(const char* file) {
        CProfiler::Init(file, 0);
        if (file == nullptr) CProfiler::SetEnabled(true);
        CProfiler::BeginFrame();
        ASSERT_TRUE(ProfilingActive);
    }
    support::TempSaveArea save_;
    MiniWorld world_;
};

TEST_F(Profiler, AKeyIsOneNodeUnderOneParentAndOneDumpLineUnderTwo) {
    const std::string file = save_.root() + "/tree.txt";
    StartFrame(file.c_str());
    for (int i = 0; i < 2; ++i) {
        CProfiler::Push(PROFILE_PHASE, 4);
        CProfiler::Pop();
    }
    for (int parent : {12, 13}) {
        CProfiler::Push(PROFILE_PHASE, parent);
        CProfiler::Push(PROFILE_BUILTIN, 7);
        MiniWorld::Spend(10);
        CProfiler::Pop();
        CProfiler::Pop();
    }
    CProfiler::EndFrame();
    const std::vector<ProfilerNode>& nodes = CProfiler::Nodes();
    // root, HandleStep (twice, one node), DrawRoom and DrawTheRoom, and the
    // built-in under each of them.
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes[1].key, 0x60000004u);
    EXPECT_EQ(nodes[1].calls, 2u);
    EXPECT_EQ(nodes[0].firstChild, 1);
    EXPECT_EQ(nodes[1].nextSibling, 2);
    EXPECT_EQ(nodes[2].firstChild, 3);
    EXPECT_EQ(nodes[2].nextSibling, 4);
    EXPECT_EQ(nodes[4].firstChild, 5);
    EXPECT_EQ(nodes[3].key, nodes[5].key);
    CProfiler::Dump();
    const std::string dump = ReadFile(file);
    // The built-in's two nodes merge into one line: two calls of 10 us in
    // one frame.
    const char* name = nullptr;
    Code_Function_Get(7, &name, nullptr, nullptr, nullptr);
    ASSERT_NE(name, nullptr);
    char line[128];
    std::snprintf(line, sizeof line, "\n%-50s %-12.3f %-12.3f %.3f\n", name, 0.02, 0.01, 2.0);
    EXPECT_NE(dump.find(line), std::string::npos) << dump;
    EXPECT_EQ(dump.find(line), dump.rfind("\n" + std::string(name) + " ")) << dump;
    // Line 1 with its empty line, four figures, an empty line, the heading
    // and four entries.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 12) << dump;
}

TEST_F(Profiler, RecordsAndTheirRefusals) {
    // Nothing profiled yet: s32 0 alone.
    CProfiler::Init(nullptr, 0);
    std::vector<uint8_t> reply;
    CProfiler::WriteRecords(&reply);
    EXPECT_EQ(reply, std::vector<uint8_t>(4, 0));
    // Inside a frame: s32 0 alone too.
    CProfiler::SetEnabled(true);
    CProfiler::BeginFrame();
    reply.clear();
    CProfiler::WriteRecords(&reply);
    EXPECT_EQ(reply, std::vector<uint8_t>(4, 0));
    // A root-only frame records {frame, lastStep, 1}.
    MiniWorld::Spend(700);
    CProfiler::EndFrame();
    reply.clear();
    CProfiler::WriteRecords(&reply);
    const std::string parsed = Python(R"(
import struct, sys
b = open(sys.argv[1], 'rb').read()
count, frame, step, interval, n, debugger = struct.unpack_from('<ifffiI', b, 0)
print(count, frame, step, interval, n, debugger, struct.unpack_from('<3i', b, 24), len(b)))",
                                      TempFile(reply));
    EXPECT_EQ(parsed, "1 0.699999988079071 0.0 0.0 1 1 (700, 0, 1) 36\n");
}

// Every figure the status reply carries, against the tree before the reply
// reset it.
TEST_F(Profiler, RecordLayoutParsesBackToTheTree) {
    CProfiler::Init(nullptr, 0);
    CProfiler::SetEnabled(true);
    MiniWorld::Spend(1000);  // a frame start of 0 would mean "not active"
    std::string expected;
    for (int frame = 0; frame < 2; ++frame) {
        CProfiler::BeginFrame();
        CProfiler::Push(PROFILE_PHASE, 4);
        CProfiler::Push(PROFILE_CODE, 3);
        MiniWorld::Spend(40 + frame);
        CProfiler::Pop();
        CProfiler::Pop();
        CProfiler::BeginStep();
        MiniWorld::Spend(5);
        CProfiler::EndStep();
        // The record's node entries: frameTime is the frame's own.
        for (const ProfilerNode& n : CProfiler::Nodes())
            expected += std::to_string((n.key >> 28) * 100000 + (n.key & 0xFFFFFFF)) + ":" +
                        std::to_string(n.frameTime) + ":" + std::to_string(n.firstChild) + ":" +
                        std::to_string(n.nextSibling) + " ";
        expected += "| ";
        MiniWorld::Spend(100);
        CProfiler::EndFrame();
    }
    std::string tree;
    for (const ProfilerNode& n : CProfiler::Nodes())
        tree += std::to_string((n.key >> 28) * 100000 + (n.key & 0xFFFFFFF)) + ":" + std::to_string(n.calls) + ":" +
                std::to_string(n.total) + ":" + std::to_string(n.firstChild) + ":" + std::to_string(n.nextSibling) +
                " ";
    std::vector<uint8_t> reply;
    CProfiler::WriteRecords(&reply);
    const std::string parsed = Python(R"(
import struct, sys
b = open(sys.argv[1], 'rb').read()
count, frame, step, interval, n = struct.unpack_from('<ifffi', b, 0)
at = 20
out = '%d %.3f %.3f %.3f ' % (count, frame, step, interval)
for i in range(n):
    key, calls, total, child, sib = struct.unpack_from('<IIIii', b, at); at += 20
    out += '%d:%d:%d:%d:%d ' % (key, calls, total, child, sib)
(debugger,) = struct.unpack_from('<I', b, at); at += 4
out += '/ '
for f in range(count):
    ft, last, m = struct.unpack_from('<iii', b, at); at += 12
    for i in range(m if m > 1 else 0):
        key, t, link = struct.unpack_from('<IiI', b, at); at += 12
        child = link & 0xFFFF
        child = child - 0x10000 if child == 0xFFFF else child
        sib = link >> 16
        sib = sib - 0x10000 if sib == 0xFFFF else sib
        out += '%d:%d:%d:%d ' % (key, t, child, sib)
    out += '| '
print(out + str(at == len(b)) + ' ' + str(debugger))
)",
                                      TempFile(reply));
    char head[128];
    std::snprintf(head, sizeof head, "2 %.3f %.3f %.3f ", 291 / 1000.0, 10 / 1000.0, 145 / 1000.0);
    EXPECT_EQ(parsed, head + tree + "/ " + expected + "True 1\n");
    // The reply starts the tree afresh.
    EXPECT_EQ(CProfiler::Nodes().size(), 1u);
    EXPECT_EQ(CProfiler::FrameCount(), 0u);
}

// A clock that advances 1 us at every read makes the profiler's own cost
// visible: the totals and the overhead must follow the profiler's arithmetic as
// the Python model replays it.
uint64_t g_reads = 0;
TEST_F(Profiler, OverheadArithmeticMatchesAModel) {
    CProfiler::Init(nullptr, 0);
    CProfiler::SetEnabled(true);
    g_reads = 1000;
    Timing_SetClock([] { return ++g_reads; });
    CProfiler::BeginFrame();
    CProfiler::Push(PROFILE_PHASE, 4);
    CProfiler::Push(PROFILE_CODE, 2);
    CProfiler::Pop();
    CProfiler::Push(PROFILE_CODE, 2);
    g_reads += 50;
    CProfiler::Pop();
    CProfiler::Pop();
    CProfiler::BeginStep();
    CProfiler::Push(PROFILE_BUILTIN, 5);
    g_reads += 7;
    CProfiler::Pop();
    CProfiler::EndStep();
    CProfiler::EndFrame();
    CProfiler::BeginFrame();
    const uint64_t handedOver = ProfilerOverhead;
    CProfiler::EndFrame();
    Timing_SetClock([] { return miniworld::g_Now; });
    std::string ours;
    for (const ProfilerNode& n : CProfiler::Nodes())
        ours += std::to_string(n.key) + ":" + std::to_string(n.calls) + ":" + std::to_string(n.total) + " ";
    ours += std::to_string(CProfiler::TotalFrame()) + " " + std::to_string(CProfiler::TotalStep()) + " " +
            std::to_string(handedOver) + " " + std::to_string(CProfiler::TotalInterval()) + "\n";
    const std::string model = Python(R"(
clock = [1000]
def now():
    clock[0] += 1
    return clock[0]
nodes = [[0, 0, 0, []]]  # key, calls, total, children
st = {'overhead': 0, 'stack': [], 'current': 0, 'frameStart': 0, 'totalFrame': 0, 'totalStep': 0, 'interval': 0}
def push(t, i):
    t0 = now()
    key = t << 28 | i
    cur = st['current']
    found = [c for c in nodes[cur][3] if nodes[c][0] == key]
    if found:
        node = found[0]
    else:
        nodes.append([key, 0, 0, []]); node = len(nodes) - 1; nodes[cur][3].append(node)
    st['current'] = node
    t1 = now()
    st['overhead'] += t1 - t0
    st['stack'].append((node, t1 - st['overhead']))
def pop():
    t = now()
    node, start = st['stack'].pop()
    e = (t - (st['overhead'] + start)) & 0xFFFFFFFF
    nodes[node][1] += 1; nodes[node][2] += e
    st['current'] = st['stack'][-1][0] if st['stack'] else 0
def begin_frame():
    st['handed'] = st['overhead']; st['overhead'] = 0; st['stack'] = []; st['current'] = 0
    n = now()
    if st['frameStart']: st['interval'] += n - st['frameStart']
    st['frameStart'] = n
def end_frame():
    st['totalFrame'] += now() - st['frameStart'] - st['overhead']
def begin_step():
    st['stepStart'] = now() - st['overhead']; push(6, 21)
def end_step():
    pop(); st['totalStep'] += now() - st['overhead'] - st['stepStart']
begin_frame(); push(6, 4); push(1, 2); pop(); push(1, 2); clock[0] += 50; pop(); pop()
begin_step(); push(0, 5); clock[0] += 7; pop(); end_step(); end_frame()
begin_frame(); end_frame()
print(' '.join('%d:%d:%d' % (k, c, t) for k, c, t, _ in nodes), st['totalFrame'], st['totalStep'], st['handed'], st['interval'])
)",
                                     "");
    EXPECT_EQ(ours, model);
    EXPECT_GT(handedOver, 0u);
}

TEST_F(Profiler, APopWithNoOpenScopeIsIgnored) {
    StartFrame(nullptr);
    CProfiler::Pop();
    CProfiler::Push(PROFILE_PHASE, 4);
    CProfiler::Pop();
    CProfiler::Pop();
    CProfiler::EndFrame();
    ASSERT_EQ(CProfiler::Nodes().size(), 2u);
    EXPECT_EQ(CProfiler::Nodes()[1].calls, 1u);
    EXPECT_EQ(CProfiler::Nodes()[0].calls, 0u);
}

TEST_F(Profiler, TheTreeStopsAtTheNodeLimitAndBooksToTheParent) {
    StartFrame(nullptr);
    CProfiler::Push(PROFILE_PHASE, 4);
    for (int32_t i = 0; i < kProfilerMaxNodes + 10; ++i) {
        CProfiler::Push(PROFILE_CODE, i);
        CProfiler::Pop();
    }
    CProfiler::Pop();
    CProfiler::EndFrame();
    const std::vector<ProfilerNode>& nodes = CProfiler::Nodes();
    ASSERT_EQ(nodes.size(), static_cast<size_t>(kProfilerMaxNodes));
    // The parent took the scopes that found no room, besides its own.
    EXPECT_EQ(nodes[1].calls, 1u + (kProfilerMaxNodes + 10 - (kProfilerMaxNodes - 2)));
}

// Through the program's start-up: -profiledump with interval 0 writes only
// at the end of the run, with every figure as Python formats the dump's
// formulas from the profiler's totals; a bare name lands in the save area.
TEST(ProfilerRun, IntervalZeroDumpsAtExitWithTheFormulasFigures) {
    support::TempSaveArea save;
    MiniWorld world;
    ASSERT_TRUE(world.Boot({"quillrun", "-profiledump", "prof.txt", "0"})) << miniworld::g_Log;
    ASSERT_TRUE(world.Start(StepGame())) << miniworld::g_Log;
    const std::string path = save.root() + "/Profiled/prof.txt";
    EXPECT_EQ(CProfiler::FileName(), path);
    ASSERT_EQ(world.Frames(6), 6);
    EXPECT_FALSE(std::ifstream(path).good());
    // What the dump is made from: the frame count, totals and each node.
    std::string totals = std::to_string(CProfiler::FrameCount()) + " " + std::to_string(CProfiler::TotalFrame()) + " " +
                         std::to_string(CProfiler::TotalStep());
    uint64_t stepTotal = 0;
    for (const ProfilerNode& n : CProfiler::Nodes()) {
        if (n.key == 0) continue;
        totals += " " + std::to_string(n.key) + ":" + std::to_string(n.calls) + ":" + std::to_string(n.total);
        if (n.key == (PROFILE_PHASE << 28 | 4)) stepTotal += n.total;
    }
    // The step pass holds exactly the step event's spend.
    EXPECT_EQ(stepTotal, 6 * kStepSpend);
    const std::string data = Runner_GetDataFileName() != nullptr ? Runner_GetDataFileName() : "";
    world.Stop();
    const std::string dump = ReadFile(path);
    ASSERT_FALSE(dump.empty()) << miniworld::g_Log;
    EXPECT_NE(miniworld::g_Log.find("Dumping profile data to " + path + "\n"), std::string::npos);
    const std::string phases = R"(["HandleCollision","Collision_Instance","Compute_BoundingBox","PreciseCollision",
"HandleStep","HandleInstanceMovement","PhysicsWorldUpdate","UpdateActiveLists","HandleAlarm","HandleMouse",
"HandleOther","ParticleSystem_UpdateAll","DrawRoom","DrawTheRoom","GraphicsFlush","SpriteDraw","SpriteDrawSimple",
"SoundTick","ProcessMessages","Mainloop_Process","RoomSpeedSync","DoAStep","RoundTrip","ProfileCode",
"TickDebugger","Start_Frame","End_Frame"])";
    const std::string model = Python(
        "import struct, sys\n"
        "phases = " +
            phases +
            "\n"
            R"(
f = lambda x: struct.unpack('f', struct.pack('f', x))[0]
milli = f(0.001)
words = sys.argv[2:]
frames, total, step = int(words[0]), int(words[1]), int(words[2])
entries = {}
order = []
for w in words[3:]:
    key, calls, t = map(int, w.split(':'))
    if key not in entries: entries[key] = [0, 0]; order.append(key)
    entries[key][0] += calls; entries[key][1] += t
def name(key):
    t, i = key >> 28, key & 0xFFFFFFF
    if t == 6: return '[%s]' % phases[i]
    if t == 1: return 'qsl_MiniWorld'
    return '<?>'
out = '%s (%s)\n\n' % (sys.argv[1], 'Win32')
out += '%-30s %d\n' % ('Frame Count:', frames)
out += '%-30s %d\n' % ('Frame total ms:', total // 1000)
out += '%-30s %.2f\n' % ('Average frame time(ms):', f(total / 1000 / frames))
out += '%-30s %.2f\n' % ('Average step time(ms):', f(step / 1000 / frames))
out += '\n'
out += '%-50s %-12s %-12s %s\n' % ('CALL', 'MS/FRAME', 'MS/CALL', 'CALLS/FRAME')
for key in sorted(order, key=lambda k: -entries[k][1]):
    calls, t = entries[key]
    out += '%-50s %-12.3f %-12.3f %.3f\n' % (name(key), f(t / frames * milli), f(t / calls * milli) if calls else 0, f(calls / frames))
sys.stdout.write(out)
)",
        "'" + data + "' " + totals);
    EXPECT_EQ(dump, model);
    EXPECT_NE(dump.find("[HandleStep]"), std::string::npos);
    EXPECT_NE(dump.find("qsl_MiniWorld"), std::string::npos) << dump;
}

TEST(ProfilerRun, AnIntervalDumpsWhileRunningAndAFailedDumpSaysSo) {
    support::TempSaveArea save;
    MiniWorld world;
    ASSERT_TRUE(world.Boot({"quillrun", "-profiledump", save.root() + "/none/prof.txt", "1"}));
    ASSERT_TRUE(world.Start(StepGame())) << miniworld::g_Log;
    for (int i = 0; i < 3; ++i) {
        world.Frames(1);
        MiniWorld::Spend(800000);
    }
    // The folder does not exist: each dump is reported and nothing is left.
    EXPECT_NE(miniworld::g_Log.find("...FAILED to open file\n"), std::string::npos) << miniworld::g_Log;
    ASSERT_EQ(mkdir((save.root() + "/none").c_str(), 0700), 0);
    miniworld::g_Log.clear();
    for (int i = 0; i < 3; ++i) {
        world.Frames(1);
        MiniWorld::Spend(800000);
    }
    EXPECT_EQ(miniworld::g_Log.find("FAILED"), std::string::npos) << miniworld::g_Log;
    EXPECT_NE(ReadFile(save.root() + "/none/prof.txt").find("Frame Count:"), std::string::npos);
}

// The frame loop sleeps against the elapsed time less the overhead handed
// over at the frame's start.
TEST(ProfilerRun, RunFrameTakesTheOverheadOutOfItsSleep) {
    support::TempSaveArea save;
    MiniWorld world;
    ASSERT_TRUE(world.Boot({"quillrun", "-profiledump", "prof.txt", "0"}));
    ASSERT_TRUE(world.Start(StepGame())) << miniworld::g_Log;
    g_reads = miniworld::g_Now;
    Timing_SetClock([] { return ++g_reads; });
    world.Frames(2);
    const uint64_t scheduled = g_Run.frameStart;
    // The step takes long enough that the wait stays above 0.
    world.Frames(1);
    Timing_SetClock([] { return miniworld::g_Now; });
    ASSERT_GT(ProfilerOverhead, 0u);
    // Run_Frame's first read follows BeginFrame's.
    const int64_t elapsed = static_cast<int64_t>(CProfiler::FrameStart() + 1 - scheduled);
    EXPECT_EQ(g_Run.lastWait, 1000000 / 30 - (elapsed - static_cast<int64_t>(ProfilerOverhead)));
}

}  // namespace
