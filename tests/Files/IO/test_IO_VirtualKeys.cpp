// Virtual keys: the buttons of "options.ini", touches turning into keys and
// buttons, the drawn rectangles against a Python model of the mapping, and
// the saved-game section against Python's struct.pack.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/IniFile.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/Graphics_Window.h"
#include "IOWorld.h"
#include "Platform/Graphics/test/GraphicsFake.h"

namespace iotest {
namespace {

using namespace inputscript;

// The constants the INI texts name, found without regard to case.
bool Constants(const char* name, double* value) {
    static const struct {
        const char* name;
        double value;
    } kTable[] = {{"vk_space", 32}, {"vk_enter", 13}, {"mb_left", 1},
                  {"mb_right", 2},  {"mb_middle", 3}, {"vk_big", 300.7}};
    for (const auto& c : kTable) {
        if (strcasecmp(c.name, name) == 0) {
            *value = c.value;
            return true;
        }
    }
    return false;
}

class VirtualKeys : public IOWorld {
  protected:
    void SetUp() override {
        IOWorld::SetUp();
        IO_SetConstantLookup(Constants);
    }
    void TearDown() override {
        IO_SetConstantLookup(nullptr);
        IO_SetWindowSeam(IOWindowSeam{});
        IOWorld::TearDown();
    }
    // Start-up installs the engine's constant table; these tests read their own.
    void Start(const AssetWriter& w) {
        IOWorld::Start(w);
        IO_SetConstantLookup(Constants);
    }
    static int32_t ActiveCount() {
        int32_t n = 0;
        for (int i = 0; i < IO_VirtualKeyCount(); ++i) n += IO_VirtualKeys()[i].flags & 1;
        return n;
    }
};

TEST_F(VirtualKeys, OptionsIniButtonsLandInTheTable) {
    Start(OneRoom());
    IniFile ini;
    ini.ParseText(
        "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=8\nTEXTURE=\"pad.png\"\n"
        "[IO_BUTTON_0]\nX=10\nY=20\nW=30\nH=40\nU=5\nV=6\nKEY=\"VK_SPACE\"\n"
        "[IO_BUTTON_1]\nKEY=\"A\"\n"
        "[IO_BUTTON_2]\nKEY=\"MB_LEFT\"\nBUTTON=\"MB_RIGHT\"\n"
        "[IO_BUTTON_3]\nKEY=\" x\"\n"
        "[IO_BUTTON_4]\nX=1\n"
        "[IO_BUTTON_5]\nKEY=\"VK_NOPE\"\nBUTTON=\"mb_middle\"\n"
        "[IO_BUTTON_6]\nKEY=\"vk_space\"\nBUTTON=\"MB_MIDDLE\"\n"
        "[IO_BUTTON_7]\nKEY=\"VK_BIG\"\n");
    IO_LoadVirtualButtons(&ini);
    const VirtualKey* k = IO_VirtualKeys();
    struct Expect {
        int32_t key, button;
    } expect[] = {{32, 0}, {65, 0}, {0, 2}, {0, 0}, {0, 0}, {0, 0}, {'v', 3}, {300 & 0xFF, 0}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(k[i].key, expect[i].key);
        EXPECT_EQ(k[i].button, expect[i].button);
        EXPECT_EQ(k[i].flags, 1);
        EXPECT_EQ(k[i].index, i);
    }
    EXPECT_EQ(k[0].x, 10);
    EXPECT_EQ(k[0].y, 20);
    EXPECT_EQ(k[0].right, 40);
    EXPECT_EQ(k[0].bottom, 60);
    EXPECT_EQ(k[0].u, 5);
    EXPECT_EQ(k[0].v, 6);
    EXPECT_EQ(k[4].right, 1);
    EXPECT_STREQ(IO_VirtualKeyTexture(), "pad.png");
    EXPECT_EQ(k[8].flags, 0);
}

TEST_F(VirtualKeys, AFullTableSkipsASectionAndReadsOn) {
    Start(OneRoom());
    for (int i = 0; i < 126; ++i) ASSERT_EQ(IO_AddVirtualKey(0, 0, 1, 1, 'Z'), i + 1);
    IO_DeleteVirtualKey(5);  // a free slot in the middle, and one at the end
    IniFile ini;
    ini.ParseText(
        "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=4\n[IO_BUTTON_0]\nKEY=\"B\"\n[IO_BUTTON_1]\nKEY=\"C\"\n"
        "[IO_BUTTON_2]\nKEY=\"D\"\n[IO_BUTTON_3]\nKEY=\"E\"\n");
    IO_LoadVirtualButtons(&ini);
    EXPECT_EQ(IO_VirtualKeys()[5].key, 'B');
    EXPECT_EQ(IO_VirtualKeys()[126].key, 'C');
    EXPECT_EQ(IO_VirtualKeys()[127].key, 'D');
    EXPECT_EQ(ActiveCount(), 128);
    EXPECT_EQ(IO_FindFreeVirtualKey(), nullptr);
    EXPECT_EQ(IO_AddVirtualKey(0, 0, 1, 1, 'F'), -1);
    IO_ClearVirtualKeys();
    EXPECT_EQ(ActiveCount(), 0);
}

// A section that is missing still fills a slot (with zeros), so the 128 slots
// are full after the first 128 numbers and no later section can land: a count
// of two thousand million is read that far and no further (it used to walk
// every number, minutes of start-up; the options.ini fuzzer's find).
TEST_F(VirtualKeys, AButtonCountPastTheTableStopsWhenTheTableIsFull) {
    Start(OneRoom());
    IniFile ini;
    ini.ParseText(
        "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2147483647\n[IO_BUTTON_0]\nKEY=\"B\"\n[IO_BUTTON_127]\nKEY=\"C\"\n"
        "[IO_BUTTON_128]\nKEY=\"D\"\n");
    IO_LoadVirtualButtons(&ini);
    EXPECT_EQ(ActiveCount(), 128);
    EXPECT_EQ(IO_VirtualKeys()[0].key, 'B');
    EXPECT_EQ(IO_VirtualKeys()[1].key, 0);
    EXPECT_EQ(IO_VirtualKeys()[127].key, 'C');
    EXPECT_EQ(IO_FindFreeVirtualKey(), nullptr);
    IO_ClearVirtualKeys();
}

TEST_F(VirtualKeys, ATouchPressesThenHoldsThenReleasesForOneStep) {
    Start(OneRoom());
    Settle();
    ASSERT_EQ(IO_AddVirtualKey(10, 10, 50, 50, 32), 1);  // vk_space
    // Every step the mouse's pointer takes the window mouse position.
    MouseMove(20, 20), ButtonDown(1, 20, 20), Step();
    EXPECT_TRUE(IO_KeyPressed(32));
    EXPECT_FALSE(IO_KeyDown(32));
    Step();
    EXPECT_FALSE(IO_KeyPressed(32));
    EXPECT_TRUE(IO_KeyDown(32));
    Step();
    EXPECT_TRUE(IO_KeyDown(32));
    ButtonUp(1, 20, 20), Step();
    EXPECT_TRUE(IO_KeyReleased(32));
    EXPECT_FALSE(IO_KeyDown(32));
    Step();
    EXPECT_FALSE(IO_KeyReleased(32));
    // Leaving the rectangle while held releases too; the right edge is outside.
    ButtonDown(1, 20, 20), Step();
    EXPECT_TRUE(IO_KeyPressed(32));
    // A move reaches the pointer table in the step's copy, after the frame
    // loop has copied the table for this step: the keys see it a step later.
    MouseMove(60, 20), Step();
    EXPECT_TRUE(IO_KeyDown(32));
    Step();
    EXPECT_TRUE(IO_KeyReleased(32));
    MouseMove(59, 59), Step(), Step();
    EXPECT_TRUE(IO_KeyPressed(32));
}

TEST_F(VirtualKeys, Slot32NeverRespondsAndKeyZeroPressesItsButton) {
    Start(OneRoom());
    Settle();
    for (int i = 0; i < 32; ++i) IO_AddVirtualKey(1000, 1000, 5, 5, 'A');
    ASSERT_EQ(IO_AddVirtualKey(0, 0, 100, 100, 'Q'), 33);
    VirtualKey* b = IO_FindFreeVirtualKey();
    ASSERT_NE(b, nullptr);
    IO_DeleteVirtualKey(0);
    ASSERT_EQ(IO_AddVirtualKey(0, 0, 100, 100, 0), 1);
    IO_VirtualKeys()[0].button = 2;
    IO_VirtualKeys()[3].key = 0;  // key 0 and no button: presses nothing
    IO_VirtualKeys()[3].x = 0, IO_VirtualKeys()[3].right = 100, IO_VirtualKeys()[3].bottom = 100;
    MouseMove(50, 50), ButtonDown(1, 50, 50), Step();
    EXPECT_FALSE(IO_KeyPressed('Q') || IO_KeyDown('Q'));
    EXPECT_TRUE(IO_MouseButtonPressed(2, 0));
    Step();
    EXPECT_TRUE(IO_MouseButtonDown(2, 0));
    EXPECT_FALSE(IO_KeyDown('Q'));
    EXPECT_EQ(b->index, 33);
}

// The drawn vertices against Python's exact inverse of the window-to-GUI
// mapping (rational arithmetic, rounded once to float), for a mapping that
// scales, shears and moves.
std::vector<IOVertex> g_Drawn;

TEST_F(VirtualKeys, DrawnVerticesAreTheExactInverseOfTheMapping) {
    Start(OneRoom());
    IOWindowSeam seam;
    seam.windowToGui = [](float m[16]) {
        std::fill(m, m + 16, 0.0f);
        m[0] = 0.5f, m[1] = 0.125f, m[4] = -0.25f, m[5] = 0.4f, m[12] = -40.0f, m[13] = -12.5f, m[15] = 1;
        return true;
    };
    seam.draw = [](const IOVertex* v, int32_t n) { g_Drawn.assign(v, v + n); };
    IO_SetWindowSeam(seam);
    g_Drawn.clear();
    IO_AddVirtualKey(7, 11, 333, 97, 'A');
    IO_DrawVirtualKeys();
    EXPECT_TRUE(g_Drawn.empty());  // none visible
    const int keys[][4] = {{7, 11, 333, 97}, {-5, 590, 17, 3}, {400, 300, 401, 299}};
    IO_ClearVirtualKeys();
    for (const auto& k : keys) {
        const int32_t h = IO_AddVirtualKey(k[0], k[1], k[2], k[3], 'A');
        IO_VirtualKeys()[h - 1].flags |= 2;
    }
    IO_AddVirtualKey(1, 1, 1, 1, 'B');  // active, not visible
    IO_DrawVirtualKeys();
    ASSERT_EQ(g_Drawn.size(), 18u);
    std::ostringstream mine;
    for (const IOVertex& v : g_Drawn) {
        uint32_t xb, yb, zb;
        std::memcpy(&xb, &v.x, 4), std::memcpy(&yb, &v.y, 4), std::memcpy(&zb, &v.z, 4);
        char line[80];
        std::snprintf(line, sizeof line, "%08x %08x %08x %08x %g %g\n", xb, yb, zb, v.colour, v.u, v.v);
        mine << line;
    }
    const char* model = R"PY(
import struct
from fractions import Fraction as Q
def bits(x): return struct.unpack('<I', struct.pack('<f', float(x)))[0]
m11, m12, m21, m22, m41, m42 = Q(1, 2), Q(1, 8), Q(-1, 4), Q(2, 5), Q(-40), Q(-25, 2)
m22 = Q(struct.unpack('<f', struct.pack('<f', 0.4))[0])  # 0.4 as the float the matrix holds
det = m11 * m22 - m12 * m21
def window(gx, gy):
    u, v = gx - m41, gy - m42
    return (u * m22 - v * m21) / det, (v * m11 - u * m12) / det
out = []
for x, y, w, h in [(7, 11, 333, 97), (-5, 590, 17, 3), (400, 300, 401, 299)]:
    c = [window(x, y), window(x + w, y), window(x + w, y + h), window(x, y + h)]
    for i in [0, 1, 2, 2, 3, 0]:
        out.append('%08x %08x %08x ffffffff 0 0' % (bits(c[i][0]), bits(c[i][1]), bits(0.5)))
print('\n'.join(out))
)PY";
    EXPECT_EQ(mine.str(), Python(Dir(), model, ""));
    // A mapping that flattens the window has no inverse: nothing is drawn.
    seam.windowToGui = [](float m[16]) {
        std::fill(m, m + 16, 0.0f);
        m[0] = 1, m[4] = 2, m[1] = 0.5f, m[5] = 1;
        return true;
    };
    IO_SetWindowSeam(seam);
    g_Drawn.clear();
    IO_DrawVirtualKeys();
    EXPECT_TRUE(g_Drawn.empty());
}

// A press inside a key of a window the player has scaled, or one whose
// surface is letterboxed, reaches the game as that key: the pointer goes
// through the room renderer's window-to-GUI mapping. A press where the key
// would be without the mapping presses nothing, and the key is drawn over
// the window rectangle that the mapping gives.
int32_t g_SpacePresses = 0;

TEST_F(VirtualKeys, APressMapsThroughTheGuiMappingOfAScaledOrLetterboxedWindow) {
    struct Case {
        const char* what;
        int32_t width, height;
        bool keepAspect;
        int32_t hitX, hitY, missX, missY;
        float left, top, right, bottom;  // the key in window pixels
    };
    // The key is GUI (100, 80) to (160, 120) in a 320 x 240 GUI over a
    // 320 x 240 surface. Scaled 2x: window = 2 GUI. Letterboxed in 800 x 480:
    // the surface shows 640 x 480 from window x 80, so window = 2 GUI + (80, 0).
    const Case cases[] = {{"scaled 2x", 640, 480, false, 260, 200, 110, 90, 200, 160, 320, 240},
                          {"letterboxed", 800, 480, true, 340, 200, 260, 200, 280, 160, 400, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        miniworld::g_Code[0] = [](CInstance*, CInstance*) {
            GR_GUI_SetSize(320, 240);
            const int32_t key = IO_AddVirtualKey(100, 80, 60, 40, 32);
            IO_VirtualKeys()[key - 1].flags |= 2;
        };
        miniworld::g_Code[1] = [](CInstance*, CInstance*) { ++g_SpacePresses; };
        AssetWriter w;
        w.header().windowWidth = 320;
        w.header().windowHeight = 240;
        w.AddObject(
            {.name = "obj_pad",
             .events = {{.type = 0, .subtype = 0, .codeIndex = 0}, {.type = 9, .subtype = 32, .codeIndex = 1}}});
        w.AddRoom({.name = "rm_pad", .width = 320, .height = 240, .speed = 30, .instances = {{.object = 0}}});
        Start(w);
        GR_Window_SetKeepAspect(c.keepAspect);
        // window_set_size: the device takes the new size some frames later.
        GR_Window_SetSize(c.width, c.height);
        world_.Frames(12);
        ASSERT_EQ(GR_DeviceState().backWidth, c.width);
        ASSERT_EQ(GR_DeviceState().backHeight, c.height);
        g_SpacePresses = 0;
        MouseMove(c.missX, c.missY), ButtonDown(1, c.missX, c.missY);
        world_.Frames(3);
        ButtonUp(1, c.missX, c.missY);
        world_.Frames(2);
        EXPECT_EQ(g_SpacePresses, 0);
        MouseMove(c.hitX, c.hitY), ButtonDown(1, c.hitX, c.hitY);
        world_.Frames(3);
        EXPECT_EQ(g_SpacePresses, 1);
        EXPECT_TRUE(IO_KeyDown(32));
        // Messages are pumped after a frame's step: the release shows in the
        // second frame.
        ButtonUp(1, c.hitX, c.hitY);
        world_.Frames(2);
        EXPECT_TRUE(IO_KeyReleased(32));

        Graphics_ClearRecording();
        world_.Frames(1);
        std::vector<float> xy;
        for (const GraphicsCall& call : Graphics_Recording()) {
            if (call.kind != GraphicsCall::kDraw || call.vertices != 6 || call.bytes.size() != 6 * 24) continue;
            // The keys' vertices are white with texture coordinates 0.
            std::vector<float> corners;
            bool keys = true;
            for (int v = 0; v < 6 && keys; ++v) {
                IOVertex p;
                std::memcpy(&p, call.bytes.data() + 24 * v, 24);
                keys = p.colour == 0xFFFFFFFFu && p.u == 0 && p.v == 0;
                corners.insert(corners.end(), {p.x, p.y});
            }
            if (keys) xy.insert(xy.end(), corners.begin(), corners.end());
        }
        EXPECT_EQ(xy, (std::vector<float>{c.left, c.top, c.right, c.top, c.right, c.bottom, c.right, c.bottom, c.left,
                                          c.bottom, c.left, c.top}));
        world_.Stop();
    }
}

// A value buffer over bytes, little-endian, as the save buffer writes them.
class Bytes final : public IOValueBuffer {
  public:
    void Write(int32_t type, int32_t value) override {
        const int n = type == 4 ? 2 : 4;
        for (int i = 0; i < n; ++i) data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    }
    bool Read(int32_t type, int32_t* value) override {
        const size_t n = type == 4 ? 2 : 4;
        if (at + n > data.size()) return false;
        uint32_t u = 0;
        for (size_t i = 0; i < n; ++i) u |= static_cast<uint32_t>(data[at + i]) << (8 * i);
        at += n;
        *value = n == 2 ? static_cast<int16_t>(u) : static_cast<int32_t>(u);
        return true;
    }
    std::vector<uint8_t> data;
    size_t at = 0;
};

std::string Hex(const std::vector<uint8_t>& b) {
    std::string s;
    char h[3];
    for (uint8_t c : b) std::snprintf(h, sizeof h, "%02x", c), s += h;
    return s;
}

// Slot i of the test table, as the Python side builds it too.
void FillTable() {
    VirtualKey* k = IO_VirtualKeys();
    for (int i = 0; i < IO_VIRTUAL_KEY_SLOTS; ++i) {
        k[i].flags = static_cast<int16_t>(i % 4);
        k[i].x = i * 3 - 50, k[i].y = -i, k[i].w = i * 7, k[i].h = 1000000 + i;
        k[i].right = k[i].x + k[i].w, k[i].bottom = k[i].y + k[i].h;
        k[i].u = i ^ 0x55, k[i].v = -2147483647 + i, k[i].key = i % 256, k[i].button = i % 5;
    }
}

TEST_F(VirtualKeys, StartUpDrawsTheVisibleKeysThroughTheBatcher) {
    Start(OneRoom());
    IO_ClearVirtualKeys();
    const int32_t h = IO_AddVirtualKey(10, 20, 30, 40, 'A');
    IO_VirtualKeys()[h - 1].flags |= 2;
    Graphics_ClearRecording();
    IO_DrawVirtualKeys();
    GraphicsFlush();
    int draws = 0;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kDraw) continue;
        ++draws;
        EXPECT_EQ(c.vertices, 6u);
        EXPECT_EQ(c.stride, 24u);
        EXPECT_EQ(c.fvf, 0x142u);
        ASSERT_EQ(c.bytes.size(), 6u * 24u);
        float x1, y1;
        std::memcpy(&x1, c.bytes.data(), 4), std::memcpy(&y1, c.bytes.data() + 4, 4);
        EXPECT_GE(x1, 0.0f);
        EXPECT_GE(y1, 0.0f);
    }
    EXPECT_EQ(draws, 1);
}

TEST_F(VirtualKeys, TheSavedSectionIsPythonsStructPackAndRoundTrips) {
    Start(OneRoom());
    FillTable();
    Bytes saved;
    IO_SaveVirtualKeys(&saved);
    const char* pack = R"PY(
import struct
vals = [851, 128]
for i in range(128):
    x, y, w, h = i * 3 - 50, -i, i * 7, 1000000 + i
    vals += [i % 4, i, x, y, x + w, y + h, w, h, i ^ 0x55, -2147483647 + i, i % 256, i % 5]
print(struct.pack('<ii' + 'hh10i' * 128, *vals).hex())
)PY";
    EXPECT_EQ(Hex(saved.data) + "\n", Python(Dir(), pack, ""));
    EXPECT_EQ(saved.data.size(), 8u + 44u * 128u);
    const std::vector<VirtualKey> before(IO_VirtualKeys(), IO_VirtualKeys() + 128);
    IO_ClearVirtualKeys();
    ASSERT_TRUE(IO_LoadVirtualKeys(&saved));
    EXPECT_EQ(std::memcmp(before.data(), IO_VirtualKeys(), sizeof(VirtualKey) * 128), 0);
    EXPECT_EQ(IO_VirtualKeyCount(), 128);
}

TEST_F(VirtualKeys, BadSectionsLoadAsTheySayOrNotAtAll) {
    Start(OneRoom());
    FillTable();
    const std::vector<VirtualKey> table(IO_VirtualKeys(), IO_VirtualKeys() + 128);
    auto unchanged = [&] { return std::memcmp(table.data(), IO_VirtualKeys(), sizeof(VirtualKey) * 128) == 0; };
    Bytes wrongMarker;
    wrongMarker.Write(6, 850);
    wrongMarker.Write(6, 0);
    EXPECT_FALSE(IO_LoadVirtualKeys(&wrongMarker));
    EXPECT_EQ(wrongMarker.at, 4u);  // nothing read past the marker
    EXPECT_TRUE(unchanged());

    Bytes cut;
    IO_SaveVirtualKeys(&cut);
    cut.data.resize(cut.data.size() - 3);
    EXPECT_FALSE(IO_LoadVirtualKeys(&cut));
    EXPECT_TRUE(unchanged());

    // 200 stored slots: 128 load, the rest are read past.
    Bytes many;
    many.Write(6, 851);
    many.Write(6, 200);
    for (int i = 0; i < 200; ++i) {
        many.Write(4, 1);
        many.Write(4, i);
        for (int f = 0; f < 10; ++f) many.Write(6, i * 10 + f);
    }
    many.Write(6, 12345);  // what follows the section
    ASSERT_TRUE(IO_LoadVirtualKeys(&many));
    EXPECT_EQ(IO_VirtualKeyCount(), 128);
    EXPECT_EQ(IO_VirtualKeys()[127].x, 1270);
    EXPECT_EQ(IO_VirtualKeys()[127].button, 1279);
    int32_t next = 0;
    ASSERT_TRUE(many.Read(6, &next));
    EXPECT_EQ(next, 12345);

    Bytes negative;
    negative.Write(6, 851);
    negative.Write(6, -4);
    ASSERT_TRUE(IO_LoadVirtualKeys(&negative));
    EXPECT_EQ(IO_VirtualKeyCount(), 0);
    EXPECT_EQ(IO_FindFreeVirtualKey(), nullptr);
}

}  // namespace
}  // namespace iotest
