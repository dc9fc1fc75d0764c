// The input recording file: its layout checked with a Python reader of the
// record table, a golden run replayed with and without other live input,
// and the ends of a recording (end of file, a cut record, no file).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../Function/FunctionTestSupport.h"
#include "Files/Base/RunSettings.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "IOWorld.h"
#include "support/StateHash.h"

namespace iotest {
namespace {

using namespace inputscript;

class Recording : public IOWorld {
  protected:
    void Record(const std::string& file) {
        g_CommandLineOptions.inputRecording = true;
        g_CommandLineOptions.recordFile = file;
    }
    void Play(const std::string& file) {
        g_CommandLineOptions.inputPlayback = true;
        g_CommandLineOptions.playbackFile = file;
    }
    void TearDown() override {
        IOWorld::TearDown();
        g_CommandLineOptions.inputRecording = g_CommandLineOptions.inputPlayback = false;
        g_CommandLineOptions.recordFile.clear();
        g_CommandLineOptions.playbackFile.clear();
    }
};

long FileSize(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return -1;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

std::vector<uint8_t> StepRecord() {
    std::vector<uint8_t> r(IO_RECORD_BYTES);
    IO_GetStepRecord(r.data());
    return r;
}

// The record table as the file format gives it, read by Python's struct.
const char* kReader = R"PY(
import struct, sys
fmt = '<H1025Hii256s256s256s10i10i30s30s30s10s10siiii'
size = struct.calcsize(fmt)
data = open(sys.argv[1], 'rb').read()
print(size, len(data), len(data) // size, len(data) % size)
for n in range(len(data) // size):
    f = struct.unpack_from(fmt, data, n * size)
    lastchar = f[0]
    text = f[1:1026]
    lastkey, curkey = f[1026], f[1027]
    down, released, pressed = f[1028], f[1029], f[1030]
    buttons_down = f[1051]
    mx, my = f[1058], f[1059]
    t = ''.join(chr(u) for u in text[:text.index(0)])
    print(n + 1, lastchar, lastkey, curkey, pressed[65], down[65], released[65], buttons_down[0], mx, my,
          t.encode('utf-8').hex() or '-')
)PY";

TEST_F(Recording, NStepsGiveNRecordsThatAPythonReaderOfTheTableReads) {
    const std::string file = Dir() + "/input.rec";
    Start(OneRoom(), [&] { Record(file); });
    ASSERT_EQ(FileSize(file), 0);  // no step has run yet
    MouseMove(11, 22), Step();                   // 1
    Char(0xE9), Step();                          // 2
    KeyDown(65), ButtonDown(1, 11, 22), Step();  // 3
    Step();                                      // 4
    KeyUp(65), Step();                           // 5
    EXPECT_EQ(FileSize(file), 5 * 3034);
    std::istringstream out(Python(Dir(), kReader, file));
    std::string line;
    std::getline(out, line);
    EXPECT_EQ(line, "3034 15170 5 0");
    std::vector<std::string> steps;
    while (std::getline(out, line)) steps.push_back(line);
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "1 0 0 0 0 0 0 0 11 22 -",
                         "2 233 0 0 0 0 0 0 11 22 c3a9",
                         "3 233 65 65 1 1 0 1 11 22 c3a9",
                         "4 233 65 65 0 1 0 1 11 22 c3a9",
                         "5 233 65 0 0 0 1 1 11 22 c3a9",
                     }));
}

// A built-in variable read as compiled code reads it: by id, through the
// variable module.
RValue Builtin(CInstance* self, const char* name) {
    RValue v;
    Variable_GetValue(self, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &v);
    return v;
}
double BuiltinReal(CInstance* self, const char* name) {
    RValue v = Builtin(self, name);
    const double d = v.Kind() == KIND_REAL ? v.val : -1.0;
    v.Free();
    return d;
}

// The events that ran, in order: the code index of each input event, and
// "|" for each step event.
std::string g_EventTrace;

// A game that reads its input the way game code does: keyboard, key press,
// key release and mouse events, and the built-in variables and built-ins
// its step event calls.
void InputGame(AssetWriter* w) {
    g_EventTrace.clear();
    auto move = [](char code, float dx, float dy) {
        return [=](CInstance* self, CInstance*) {
            g_EventTrace += code;
            self->SetPosition(self->x + dx, self->y + dy);
        };
    };
    miniworld::g_Code[1] = [](CInstance* self, CInstance*) {
        g_EventTrace += '|';
        RValue text = Builtin(self, "keyboard_string");
        const double length = fntest::CallReal("string_length", {text});
        RValue last = Builtin(self, "keyboard_lastchar");
        const double lastChar = fntest::CallReal("ord", {last});
        text.Free();
        last.Free();
        self->SetPosition(self->x + static_cast<float>(length) * 0.25f, self->y);
        self->SetAlarm(0, static_cast<int32_t>(BuiltinReal(self, "keyboard_lastkey") + lastChar));
        self->SetAlarm(1, static_cast<int32_t>(BuiltinReal(self, "keyboard_key")));
        self->SetAlarm(
            2, static_cast<int32_t>(BuiltinReal(self, "mouse_button") * 10 + BuiltinReal(self, "mouse_lastbutton")));
    };
    miniworld::g_Code[2] = move('2', -2, 0);                  // vk_left held
    miniworld::g_Code[3] = move('3', 2, 0);                   // vk_right held
    miniworld::g_Code[4] = move('4', 0, -10);                 // vk_space pressed
    miniworld::g_Code[5] = move('5', 0, 3);                   // vk_space released
    miniworld::g_Code[6] = [](CInstance* self, CInstance*) {  // global left pressed
        g_EventTrace += '6';
        self->SetPosition(static_cast<float>(BuiltinReal(self, "mouse_x")), self->y);
    };
    miniworld::g_Code[7] = [](CInstance* self, CInstance*) {  // global right held
        g_EventTrace += '7';
        self->SetPosition(self->x, static_cast<float>(BuiltinReal(self, "mouse_y")));
    };
    miniworld::g_Code[8] = move('8', 0, 1);  // wheel up
    w->AddObject({.name = "obj_reader",
                  .events = {{.type = 3, .subtype = 0, .codeIndex = 1},
                             {.type = 5, .subtype = 37, .codeIndex = 2},
                             {.type = 5, .subtype = 39, .codeIndex = 3},
                             {.type = 9, .subtype = 32, .codeIndex = 4},
                             {.type = 10, .subtype = 32, .codeIndex = 5},
                             {.type = 6, .subtype = 53, .codeIndex = 6},
                             {.type = 6, .subtype = 51, .codeIndex = 7},
                             {.type = 6, .subtype = 60, .codeIndex = 8}}});
    assetwriter::Room room = miniworld::EmptyRoom();
    room.instances = {{.x = 100, .y = 100, .object = 0}};
    w->AddRoom(room);
}

// The scripted input of frame n (what the player did before it).
void Script(int n, bool other) {
    if (other) {  // live input that playback must shut out
        if (n % 3 == 0) KeyDown(37);
        if (n % 4 == 0) ButtonDown(2, n, 2 * n), Char('!');
        MouseMove(500 - n, n);
        return;
    }
    switch (n) {
        case 1: MouseMove(40, 50); break;
        case 2: KeyDown(39); break;
        case 5: KeyUp(39), KeyDown(32); break;
        case 6: KeyUp(32), Text(U"h\u00e9"); break;
        case 8: ButtonDown(1, 60, 70), ButtonDown(2, 61, 71); break;
        case 9: ButtonUp(1, 60, 70), MouseMove(80, 90); break;
        case 11: Wheel(120), ButtonUp(2, 80, 90), Char(8); break;
        case 12: KeyDown(37); break;
        default: break;
    }
}

struct Frame {
    std::vector<uint8_t> record;
    uint64_t hash;
    std::string events;  // the event trace so far
};

TEST_F(Recording, AGoldenRunReplaysBitForBitWithAndWithoutOtherLiveInput) {
    const std::string file = Dir() + "/golden.rec";
    constexpr int kFrames = 16;
    auto run = [&](const std::function<void()>& options, int live) {
        AssetWriter w;
        InputGame(&w);
        Start(w, options);
        std::vector<Frame> frames;
        for (int n = 1; n <= kFrames; ++n) {
            if (live >= 0) Script(n, live == 1);
            ProcessMessages();
            world_.Frames(1);
            frames.push_back({StepRecord(), miniworld::StateHash(), g_EventTrace});
        }
        world_.Stop();
        return frames;
    };
    const std::vector<Frame> recorded = run([&] { Record(file); }, 0);
    EXPECT_EQ(FileSize(file), kFrames * 3034);
    g_CommandLineOptions.inputRecording = false;
    const std::vector<Frame> quiet = run([&] { Play(file); }, -1);
    const std::vector<Frame> noisy = run([&] { Play(file); }, 1);
    for (int n = 0; n < kFrames; ++n) {
        SCOPED_TRACE(n + 1);
        EXPECT_TRUE(quiet[n].record == recorded[n].record);
        EXPECT_TRUE(noisy[n].record == recorded[n].record);
        EXPECT_EQ(quiet[n].hash, recorded[n].hash);
        EXPECT_EQ(noisy[n].hash, recorded[n].hash);
        EXPECT_EQ(quiet[n].events, recorded[n].events);
        EXPECT_EQ(noisy[n].events, recorded[n].events);
    }
    // Every input event of the game ran, and each step once.
    const std::string& events = recorded.back().events;
    for (char code : std::string("2345678")) EXPECT_NE(events.find(code), std::string::npos) << code << " " << events;
    EXPECT_EQ(std::count(events.begin(), events.end(), '|'), kFrames);
    // The input did something: the instance moved and the state changed.
    EXPECT_NE(recorded.front().hash, recorded.back().hash);
    EXPECT_NE(recorded[6].record, recorded[7].record);
}

TEST_F(Recording, AtTheEndHeldKeysStayDownAndNoneIsPressed) {
    const std::string file = Dir() + "/end.rec";
    Start(OneRoom(), [&] { Record(file); });
    Step();  // the first step after start-up takes over the step copy
    KeyDown('A'), MouseMove(5, 6), Step();
    Char('w'), Step();
    world_.Stop();
    g_CommandLineOptions.inputRecording = false;
    Start(OneRoom(), [&] { Play(file); });
    Step(), Step();
    EXPECT_TRUE(IO_KeyPressed('A'));
    Step();
    EXPECT_TRUE(IO_KeyDown('A'));
    for (int i = 0; i < 3; ++i) {
        KeyDown('B'), MouseMove(99, 99), Step();  // live input has no effect
        EXPECT_TRUE(IO_KeyDown('A'));
        EXPECT_FALSE(IO_KeyPressed('A') || IO_KeyDown('B'));
        EXPECT_STREQ(IO_GetKeyboardString(), "w");
        EXPECT_EQ(IO_GetPointerX(0), 5);
    }
}

TEST_F(Recording, ACutRecordFillsWhatItHolds) {
    // One whole record, then one cut after the key-down flags: key 66 goes
    // down; what follows keeps the first record's values.
    std::vector<uint8_t> first(3034, 0), second(3034, 0);
    first[0] = 'r';
    first[2] = 'r';
    first[2060 + 65] = 1;
    first[2572 + 65] = 1;
    first[3026] = 33;  // mouse x
    second[0] = 's';
    second[2060 + 66] = 1;
    second[3026] = 44;
    const std::string file = Dir() + "/cut.rec";
    {
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(first.data()), 3034);
        f.write(reinterpret_cast<const char*>(second.data()), 2316);
    }
    Start(OneRoom(), [&] { Play(file); });
    Step();
    EXPECT_TRUE(IO_KeyPressed(65));
    EXPECT_EQ(IO_GetPointerX(0), 33);
    EXPECT_EQ(g_KeyStateBlock[0].x, 33);
    Step();
    EXPECT_EQ(IO_GetLastChar(), uint32_t{'s'});
    EXPECT_TRUE(IO_KeyDown(66));
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_FALSE(IO_KeyPressed(65));  // cleared by the step, not read
    EXPECT_EQ(IO_GetPointerX(0), 33);
}

TEST_F(Recording, ADamagedRecordCannotRunTheTextOnPastItsEnd) {
    std::vector<uint8_t> r(3034, 0);
    std::fill(r.begin(), r.begin() + 2052, 'a');  // no terminator anywhere in the text
    const std::string file = Dir() + "/damaged.rec";
    {
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(r.data()), 3034);
    }
    Start(OneRoom(), [&] { Play(file); });
    Step();
    EXPECT_EQ(std::strlen(IO_GetKeyboardString()), 1024u * 3);  // 1,024 units of U+6161
}

// A record holding what no recording holds (a flag of 7) is not applied,
// and no record after it is read: the playback ends there and says so.
TEST_F(Recording, ARecordNoRecordingHoldsEndsThePlaybackThere) {
    std::vector<uint8_t> good(3034, 0), bad(3034, 0), later(3034, 0);
    good[2572 + 65] = good[2060 + 65] = 1;
    bad[2060 + 66] = 7;
    later[2060 + 67] = 1;
    const std::string file = Dir() + "/bad.rec";
    {
        std::ofstream f(file, std::ios::binary);
        for (const auto* r : {&good, &bad, &later}) f.write(reinterpret_cast<const char*>(r->data()), 3034);
    }
    Start(OneRoom(), [&] { Play(file); });
    Step();
    EXPECT_TRUE(IO_KeyPressed(65));
    for (int i = 0; i < 2; ++i) {
        Step();
        EXPECT_TRUE(IO_KeyDown(65));
        EXPECT_FALSE(IO_KeyDown(66) || IO_KeyDown(67));
    }
    EXPECT_NE(miniworld::g_Log.find("Input playback: record 2 is not an input record (byte 2126 holds what no "
                                    "record holds); the playback ends at step 2\n"),
              std::string::npos)
        << miniworld::g_Log;
}

TEST_F(Recording, AnUnopenableFileChangesNothing) {
    // Recording into a missing folder: nothing is written, live input works.
    const std::string missing = Dir() + "/no/such/folder/input.rec";
    Start(OneRoom(), [&] { Record(missing); });
    Step();
    KeyDown('A'), Step();
    EXPECT_TRUE(IO_KeyPressed('A'));
    EXPECT_EQ(FileSize(missing), -1);
    world_.Stop();
    g_CommandLineOptions.inputRecording = false;
    // Playing back a missing file: nothing replays and live input is shut out.
    Start(OneRoom(), [&] { Play(Dir() + "/absent.rec"); });
    Step();
    KeyDown('A'), Char('x'), ButtonDown(1, 1, 1), Step();
    EXPECT_FALSE(IO_KeyDown('A') || IO_KeyPressed('A') || IO_MouseButtonDown(1, 0));
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(Recording, PlaybackWinsOverRecording) {
    const std::string rec = Dir() + "/r.rec", play = Dir() + "/p.rec";
    {
        std::ofstream f(play, std::ios::binary);
        std::vector<uint8_t> r(3034, 0);
        r[2572 + 70] = 1;
        f.write(reinterpret_cast<const char*>(r.data()), 3034);
    }
    Start(OneRoom(), [&] {
        Record(rec);
        Play(play);
    });
    Step();
    EXPECT_TRUE(IO_KeyPressed(70));
    EXPECT_EQ(FileSize(rec), -1);
}

}  // namespace
}  // namespace iotest
