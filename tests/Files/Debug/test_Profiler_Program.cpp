// -profiledump through the real program: the demo game (whose step ends the
// game) run with a bare dump name writes the dump into its save area, and
// Python checks every line's format and that each entry's three columns
// agree with each other and with the frame count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AssetWriter.h"
#include "support/RunProgram.h"
#include "support/TempSaveArea.h"

namespace {

// Checks the dump file argv[1] written for the data file argv[2] over the
// run whose output (argv[3]) shows one "x=" line per step; prints "ok" and
// the frame count, or what is wrong.
constexpr const char* kCheck = R"(
import re, sys
lines = open(sys.argv[1]).read().split('\n')
steps = open(sys.argv[3]).read().count('x=')
def fail(why):
    print(why); sys.exit(0)
if lines[-1] != '': fail('no final line feed')
lines = lines[:-1]
if lines[0] != '%s (Win32)' % sys.argv[2]: fail('line 1: %r' % lines[0])
if lines[1] != '' or lines[6] != '': fail('empty lines')
labels = ['Frame Count:', 'Frame total ms:', 'Average frame time(ms):', 'Average step time(ms):']
values = []
for label, line, pattern in zip(labels, lines[2:6], [r'-?\d+', r'-?\d+', r'\d+\.\d\d', r'\d+\.\d\d']):
    if not line.startswith(label.ljust(30) + ' ') or not re.fullmatch(pattern, line[31:]): fail('figure %r' % line)
    values.append(line[31:])
frames = int(values[0])
if '%.2f' % (int(values[1]) / frames if frames else 0) != values[2] and abs(float(values[2]) - int(values[1]) / max(frames, 1)) > 1: fail('average frame')
if lines[7] != '%-50s %-12s %-12s %s' % ('CALL', 'MS/FRAME', 'MS/CALL', 'CALLS/FRAME'): fail('heading %r' % lines[7])
names, last = [], None
entry = re.compile(r'(.{50}) (\d+\.\d{3}) {0,11} (\d+\.\d{3}) {0,11} (\d+\.\d{3})')
for line in lines[8:]:
    m = entry.fullmatch(line)
    if not m or len(line[:63].rstrip()) > 63: fail('entry %r' % line)
    name = m.group(1).rstrip()
    per_frame, per_call, calls = float(m.group(2)), float(m.group(3)), float(m.group(4))
    if '%-12.3f' % per_frame != line[51:63] or '%-12.3f' % per_call != line[64:76]: fail('columns %r' % line)
    # ms/frame = ms/call x calls/frame, to the printed precision.
    if abs(per_frame - per_call * calls) > 0.0005 * (1 + calls) + 0.0005 * per_call: fail('disagree %r' % line)
    # calls/frame x frames is a whole number of calls.
    if abs(calls * frames - round(calls * frames)) > 0.0005 * frames + 1e-9: fail('calls %r' % line)
    if last is not None and per_frame > last + 1e-9: fail('not sorted by total %r' % line)
    last = per_frame
    names.append(name)
if frames and frames != steps: fail('frames %d steps %d' % (frames, steps))
print('ok', frames, ' '.join(n for n in names if n in ('[HandleStep]', '[DoAStep]', 'qsl_Object_obj_mover_Step_0') or n.startswith('qsl')))
)";

class ProfilerProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quill-prof-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        assetwriter::AssetWriter w;
        w.header().projectName = "Demo";
        w.AddObject({.name = "obj_mover",
                     .events = {{.type = 0, .subtype = 0, .codeIndex = 0}, {.type = 3, .subtype = 0, .codeIndex = 1}}});
        w.AddRoom({.name = "rm_first", .speed = 60, .instances = {{.x = 10, .y = 20, .object = 0}}});
        game_ = dir_ + "/demo.win";
        w.WriteFile(game_);
        std::ofstream(dir_ + "/check.py") << kCheck;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Runs the demo with the options; the checker's verdict on the dump.
    std::string Run(const std::string& options) {
        RunResult r = RunProgram(QUILLRUN_DEMO, options + " -profiledump prof.txt 1 -game " + game_);
        EXPECT_EQ(r.code, 0) << r.out;
        std::ofstream(dir_ + "/out.txt") << r.out;
        const std::string dump = save_.root() + "/Demo/prof.txt";
        EXPECT_TRUE(std::filesystem::exists(dump)) << r.out;
        return CaptureOutput("python3 " + dir_ + "/check.py " + dump + " " + game_ + " " + dir_ + "/out.txt");
    }
    support::TempSaveArea save_;
    std::string dir_, game_;
};

// -headless ends in the first room's start, before any frame: the dump is
// written all the same, with zeros where there is nothing to divide by.
TEST_F(ProfilerProgram, HeadlessWritesTheDumpOfNoFrames) { EXPECT_EQ(Run("-headless"), "ok 0 \n"); }

// Played until the step ends the game: every frame is counted, and the
// step pass and the step event's code are in the table.
TEST_F(ProfilerProgram, APlayedRunDumpsItsStepsAndCode) {
    const std::string verdict = Run("");
    EXPECT_EQ(verdict.substr(0, 3), "ok ") << verdict;
    EXPECT_NE(verdict.find("[HandleStep]"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("[DoAStep]"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("qsl_"), std::string::npos) << verdict;
}

}  // namespace
