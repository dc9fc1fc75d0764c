// The game's two devices in the booted game: the lighting device (obj_alienfx and its scripts) over a
// library of ours that logs its calls and answers as a test asks, or forwards them to the shipped stand-in
// lightbridge.so; and the panel applet obj_logitech over the bridge arxbridge.so and the fake panel SDK,
// which logs the UTF-16 units of every call. The shipped stand-in is also checked alone.
//
// The engine looks for extension libraries in the game's folder, which for a game with its block linked in
// is the program's folder. So each test that needs libraries runs again in a child process whose program
// is a hard link of this one in a private folder, with the libraries the test names beside it; the parent
// reports the child's result. Each test starts with fresh libraries in a folder of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../NebulaTest.h"
#include "Files/Code/Code_Function.h"
#include "GArx/FakeArxLog.h"
#include "GArx/src/GArx_Sdk.h"
#include "support/RunProgram.h"

// Runs both device objects inside a booted game and judges them by the calls that arrive at the
// libraries behind them. InOwnFolder splits a test in two: the parent starts the child and
// returns, the child goes on to the body. DeviceGame boots and ends the game and records the
// lighting pop-ups. Lighting steers its library through environment variables and reads a log
// file, while Applet reads the fake SDK's call list in memory. In both, Take consumes the calls,
// so a test takes and drops the earlier ones before the step it wants to look at.
NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(scr_alienfx_setting_change);
NEBULA_FUNCTION(scr_alienfx_setting_draw);
NEBULA_FUNCTION(scr_alienfx_light);
NEBULA_FUNCTION(scr_alienfx_make_colour);
NEBULA_FUNCTION(make_colour_rgb);
NEBULA_VARIABLE(alienfx);
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(working_directory);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(xpneededbefore);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(music);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(player_sprite);
NEBULA_VARIABLE(player_colour);
NEBULA_FUNCTION(scr_skin_get_sprite);
NEBULA_FUNCTION(scr_skin_get_colour);

void qsl_Object_obj_logitech_Alarm_0(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

namespace {

namespace fs = std::filesystem;
using nebula::GetGlobal;
using nebula::SetGlobal;
using nebula::Value;
using nebulatest::Game;
using Lines = std::vector<std::string>;

constexpr const char* kChildFolder = "NEBULA_DEVICES_FOLDER";

std::string ProgramPath() {
    char path[4096];
    // readlink adds no terminating zero, so the length it returns bounds the string; on failure
    // the result is empty.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, n > 0 ? static_cast<size_t>(n) : 0);
}

// A library of the build and the name it takes beside the program.
struct Beside {
    std::string from, name;
};

// True in the child, where the test runs with the files beside its program. In the parent: runs the current
// test in a child whose program is a hard link of this one in a new folder beside this program (so on its
// file system) holding files, reports the child's result and gives false.
bool InOwnFolder(const std::vector<Beside>& files) {
    const std::string program = ProgramPath();
    const std::string folder = fs::path(program).parent_path().string();
    // The variable must name the very folder this program runs from. That ends the recursion in
    // the child, which would otherwise start a child of its own, and a value left over from
    // elsewhere does not count.
    if (const char* child = getenv(kChildFolder); child != nullptr && folder == child) return true;
    std::string pattern = folder + "/devices_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no folder beside " << program;
        return false;
    }
    const fs::path own(pattern);
    const fs::path copy = own / fs::path(program).filename();
    std::error_code ec;
    // A symbolic link would not serve, because /proc/self/exe gives its target and ProgramPath
    // would find the old folder. If linking fails the program is copied; a successful copy clears
    // ec, so the check below judges the last attempt.
    fs::create_hard_link(program, copy, ec);
    if (ec) fs::copy_file(program, copy, ec);
    EXPECT_FALSE(ec) << ec.message();
    for (const Beside& f : files) {
        fs::copy_file(f.from, own / f.name, ec);
        EXPECT_FALSE(ec) << f.from << ": " << ec.message();
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
    const RunResult r = RunProgram(std::string(kChildFolder) + "='" + own.string() + "' '" + copy.string() + "'",
                                   "--gtest_filter='" + filter + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    // The exit code alone is not enough, since a filter that matches no test also ends with 0.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    fs::remove_all(own, ec);
    return false;
}

// The shipped stand-in, the logging library, the bridge and the fake SDK as the build leaves them.
const Beside kLogger{FAKE_LIGHTBRIDGE_SO, "lightbridge.so"};
const Beside kBridge{ARXBRIDGE_SO, "arxbridge.so"};
const Beside kSdk{FAKE_ARX_SDK_SO, kArxSdkFileName};

std::vector<std::string> g_Popups;  // each lighting pop-up's title and text, "title: text"
struct DrawnText {
    double x, y;
    std::string text;
    double xscale, yscale, angle;
};
std::vector<DrawnText> g_Drawn;
// Holds the engine's own function while RecordedDraw is in its place and is null otherwise;
// TearDown uses it to know whether there is something to put back.
BuiltinProc g_EngineDraw = nullptr;
void RecordedDraw(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    g_EngineDraw(result, self, other, argc, args);
    g_Drawn.push_back({args[0].val, args[1].val, Value::Copy(args[2]).Text(), args[3].val, args[4].val, args[5].val});
}

// The booted game (store absent) with the pop-ups recorded.
class DeviceGame : public ::testing::Test {
  protected:
    void Boot() {
        g_Popups.clear();
        // Assigning builds the new game before the old one is destroyed, so a test that boots
        // again calls End first.
        game_ = std::make_unique<Game>();
        // Put in before Start, because the lighting device already calls its library while the
        // game starts and a pop-up from then must be caught too. The replacement shows nothing; it
        // keeps title and text only when they mention AlienFX.
        game_->Replace("scr_popup_create", [](CInstance*, CInstance*, RValue&, int32_t argc, RValue** argv) {
            const nebula::Args args(argc, argv);
            const std::string popup = std::string(args.Text(2)) + ": " + args.Text(3);
            if (popup.find("AlienFX") != std::string::npos) g_Popups.push_back(popup);
        });
        ASSERT_TRUE(game_->Start()) << Game::Log();
    }
    void TearDown() override {
        if (g_EngineDraw != nullptr) Code_Function_Replace("draw_text_transformed", g_EngineDraw);
        g_EngineDraw = nullptr;
        game_.reset();
    }
    // Ends the game: its game end events run.
    void End() { game_.reset(); }
    Value Run(const nebula::Function& f, std::initializer_list<Value> args = {}) {
        return nebula::CallValue(nullptr, nullptr, f, args);
    }
    void Enter(double room) {
        Run(fn::room_goto, {room});
        // room_goto only requests the change and the next frame carries it out. A failed assertion
        // leaves this helper, not the test that called it.
        game_->Frames(1);
        ASSERT_EQ(Game::Room(), static_cast<int32_t>(room));
    }
    std::unique_ptr<Game> game_;
};

// ------------------------------------------------------------------------------------------- lighting

// The game over the logging library: its calls, as lines, since the last Take.
class Lighting : public DeviceGame {
  protected:
    void SetUp() override {
        // In a child the log lies in the private folder and goes away with it. Forwarding and
        // answers are unset so that a test starts from the logger's defaults.
        log_ = fs::path(ProgramPath()).parent_path().string() + "/light.log";
        setenv("NEBULA_LIGHT_LOG", log_.c_str(), 1);
        unsetenv("NEBULA_LIGHT_FORWARD");
        unsetenv("NEBULA_LIGHT_ANSWERS");
    }
    // The library answers r to InitializeDLL and s to Initialize.
    static void Answers(int r, int s) { setenv("NEBULA_LIGHT_ANSWERS", (std::to_string(r) + " " + std::to_string(s)).c_str(), 1); }
    Lines Take() {
        Lines lines;
        std::ifstream in(log_);
        // Keeps what follows the first underscore, so lightbridge_Update becomes Update. In a line
        // without one, npos + 1 wraps to 0 and the whole line stays.
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find('_') + 1));
        std::ofstream truncate(log_, std::ios::trunc);
        return lines;
    }
    bool HasDevice() const { return Game::First(nebula::obj_alienfx) != nullptr; }
    void Toggle() { Run(fn::scr_alienfx_setting_change); }
    double Setting() const { return GetGlobal(var::alienfx).Real(); }

    std::string log_;
};

const Lines kLetGo = {"Release", "FreeDLL"};
// Expected at game end when the device instance still exists, even if the library was let go of
// before.
const Lines kGameEnd = {"Reset", "Update", "Release", "FreeDLL"};

TEST(LightbridgeStandIn, ReportsTheSoftwareMissingAndTakesEveryOtherCallInAnyOrder) {
    void* lib = dlopen(LIGHTBRIDGE_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using Plain = double (*)();
    const char* plain[] = {"lightbridge_LoadedDLL", "lightbridge_FreeDLL", "lightbridge_Initialize",
                           "lightbridge_Release",   "lightbridge_Reset",   "lightbridge_Update"};
    // InitializeDLL is kept apart because it alone answers 2, the code on which the game reports
    // the software missing; Light because it takes two numbers.
    const auto init = reinterpret_cast<Plain>(dlsym(lib, "lightbridge_InitializeDLL"));
    const auto light = reinterpret_cast<double (*)(double, double)>(dlsym(lib, "lightbridge_Light"));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(light, nullptr);
    // Before any start, between starts and after letting go: the same answers.
    for (int round = 0; round < 3; ++round) {
        for (const char* name : plain) {
            const auto f = reinterpret_cast<Plain>(dlsym(lib, name));
            ASSERT_NE(f, nullptr) << name;
            EXPECT_EQ(f(), 0.0) << name << " in round " << round;
        }
        EXPECT_EQ(light(255, 16711680), 0.0);
        EXPECT_EQ(init(), 2.0) << "round " << round;
    }
    dlclose(lib);
}

TEST_F(Lighting, TheStandInRemovesTheDeviceAfterOneCallAndEachToggleShowsTheSoftwareMissing) {
    if (!InOwnFolder({kLogger})) return;
    // The logger stays between the game and the shipped library, so the calls are written down
    // while the answers are the shipped ones.
    setenv("NEBULA_LIGHT_FORWARD", LIGHTBRIDGE_SO, 1);
    Boot();
    EXPECT_FALSE(HasDevice());
    // After the answer 2 nothing more is called, not even FreeDLL.
    EXPECT_EQ(Take(), Lines{"InitializeDLL"});
    for (int toggle = 0; toggle < 2; ++toggle) {
        Toggle();
        EXPECT_EQ(Setting(), 0);
        EXPECT_EQ(Take(), Lines{"InitializeDLL"});
    }
    EXPECT_EQ(g_Popups, Lines(2, "Error: AlienFX software not found"));
    End();
    EXPECT_EQ(Take(), Lines{}) << "no game end without the instance";
}

TEST_F(Lighting, AWorkingLibraryIsLetGoOfWhileTheSettingIsOffAndTwoTogglesTurnItOnAndOff) {
    if (!InOwnFolder({kLogger})) return;
    Answers(0, 0);
    Boot();
    ASSERT_EQ(Setting(), 0);
    EXPECT_TRUE(HasDevice());
    // With the setting at 0 the library is started and at once let go of. The toggle to 1
    // therefore has to run InitializeDLL and Initialize again.
    EXPECT_EQ(Take(), (Lines{"InitializeDLL", "Initialize", "Release", "FreeDLL"}));
    Toggle();
    EXPECT_EQ(Setting(), 1);
    EXPECT_EQ(Take(), (Lines{"InitializeDLL", "Initialize"}));
    Toggle();
    EXPECT_EQ(Setting(), 0);
    EXPECT_EQ(Take(), kLetGo);
    EXPECT_TRUE(g_Popups.empty());
    // At game end, with the library let go of already, the whole sequence is sent.
    End();
    EXPECT_EQ(Take(), kGameEnd);
}

TEST_F(Lighting, AFailedStartRemovesTheDeviceSilentlyAndMakesTheToggleShowItsError) {
    if (!InOwnFolder({kLogger})) return;
    // Codes 1 and 3 are answers of Initialize, after InitializeDLL gave 0. Both lead to Release
    // and FreeDLL and take the instance away, so the game end below sends nothing.
    for (const int code : {1, 3}) {
        SCOPED_TRACE(code);
        Answers(0, code);
        Boot();
        EXPECT_FALSE(HasDevice());
        EXPECT_TRUE(g_Popups.empty());
        EXPECT_EQ(Take(), (Lines{"InitializeDLL", "Initialize", "Release", "FreeDLL"}));
        Toggle();
        EXPECT_EQ(Setting(), 0);
        EXPECT_EQ(Take(), (Lines{"InitializeDLL", "Initialize", "Release", "FreeDLL"}));
        EXPECT_EQ(g_Popups, Lines{"Error: AlienFX could not be initialized"});
        End();
        EXPECT_EQ(Take(), Lines{});
    }
}

TEST_F(Lighting, OtherResultCodesLeadToNoAction) {
    if (!InOwnFolder({kLogger})) return;
    struct Case {
        int r, s;
        Lines create;
    };
    // A first answer other than 0 stops before Initialize. The 2 in the last row comes from
    // Initialize, where it does not mean missing software as it does from InitializeDLL. No row
    // releases anything at the start, so the full sequence comes only at game end.
    const Case cases[] = {{5, 0, {"InitializeDLL"}}, {1, 0, {"InitializeDLL"}}, {0, 2, {"InitializeDLL", "Initialize"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.s));
        Answers(c.r, c.s);
        Boot();
        EXPECT_TRUE(HasDevice()) << "the instance stays";
        EXPECT_EQ(Take(), c.create);
        Toggle();
        EXPECT_EQ(Setting(), 0);
        EXPECT_EQ(Take(), c.create) << "the toggle goes as far as the start did";
        EXPECT_TRUE(g_Popups.empty());
        End();
        EXPECT_EQ(Take(), kGameEnd);
    }
}

TEST_F(Lighting, TheLightScriptReachesTheDeviceOnlyWhileTheSettingIsOn) {
    if (!InOwnFolder({kLogger})) return;
    Answers(0, 0);
    Boot();
    Take();
    Run(fn::scr_alienfx_light, {3, 4});
    EXPECT_EQ(Take(), Lines{});
    Toggle();
    Take();
    // The 4.5 shows that the number arrives unrounded, and Update has to follow Light in the same
    // call.
    Run(fn::scr_alienfx_light, {3, 4.5});
    EXPECT_EQ(Take(), (Lines{"Light 3 4.5", "Update"}));
}

TEST_F(Lighting, TheMenuLineIsTheCallersTextWithOnOrOffAtItsRowAndScale) {
    Boot();
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find("draw_text_transformed", &id));
    // The engine's function has to be fetched before it is replaced; afterwards the lookup would
    // give RecordedDraw, which would then call itself without end.
    Code_Function_Get(id, nullptr, &g_EngineDraw, nullptr, nullptr);
    Code_Function_Replace("draw_text_transformed", RecordedDraw);
    // The script reads items and size from its caller, so this instance is given both and plays
    // the menu.
    CInstance* menu = Game::First(nebula::obj_init);
    ASSERT_NE(menu, nullptr);
    nebula::Set(menu, var::items, nebula::Array({"Back", "Auto-fire -", "Alienware AlienFX -", "Line 3"}));
    nebula::Set(menu, var::size, nebula::Array({1, 1, 1.25, 0.5}));
    struct Case {
        int line;
        double setting;
        const char* text;
        double scale;
    };
    const Case cases[] = {{2, 0, "Alienware AlienFX - Off", 1.25}, {2, 1, "Alienware AlienFX - On", 1.25},
                          {3, 1, "Line 3 On", 0.5},                {0, 0, "Back Off", 1}};
    for (const Case& c : cases) {
        g_Drawn.clear();
        SetGlobal(var::alienfx, c.setting);
        nebula::Call(menu, menu, fn::scr_alienfx_setting_draw, {c.line});
        ASSERT_EQ(g_Drawn.size(), 1u);
        EXPECT_EQ(g_Drawn[0].x, 512);
        EXPECT_EQ(g_Drawn[0].y, 288 + 48 * c.line);
        EXPECT_EQ(g_Drawn[0].text, c.text);
        EXPECT_EQ(g_Drawn[0].xscale, c.scale);
        EXPECT_EQ(g_Drawn[0].yscale, c.scale);
        EXPECT_EQ(g_Drawn[0].angle, 0);
    }
}

TEST_F(Lighting, DeviceColoursAreAlphaRedGreenBlueFromTheHighByteDown) {
    Boot();
    // The game's colours have red in the low byte, so c_red, 0x0000FF, has to move up to bits 16
    // to 23. Without a second argument alpha is 255, which gives 0xFFFF0000.
    EXPECT_EQ(Run(fn::scr_alienfx_make_colour, {nebula::c_red}).Real(), static_cast<double>(0xFFFF0000u));
    // Three different bytes reveal a swap: the game's value is 0x563412, the device's 0xFF123456.
    const Value rgb = Run(fn::make_colour_rgb, {0x12, 0x34, 0x56});
    EXPECT_EQ(Run(fn::scr_alienfx_make_colour, {rgb}).Real(), static_cast<double>(0xFF123456u));
    // An alpha of 0 is a given value and must not fall back to 255.
    EXPECT_EQ(Run(fn::scr_alienfx_make_colour, {rgb, 0}).Real(), static_cast<double>(0x00123456u));
    EXPECT_EQ(Run(fn::scr_alienfx_make_colour, {nebula::c_white, 128}).Real(), static_cast<double>(0x80FFFFFFu));
    EXPECT_TRUE(Run(fn::scr_alienfx_make_colour).IsUndefined());
}

// ---------------------------------------------------------------------------------------------- applet

std::string Utf8(const std::u16string& s) {
    std::string out;
    // One question mark per unit outside ASCII: such text stays visible in a failure but cannot be
    // compared exactly.
    for (const char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}
// A call of the fake SDK as "entry(arg, arg, ...)".
std::string Text(const fakearx::Call& c) {
    std::string out = c.entry + "(";
    for (size_t i = 0; i < c.args.size(); ++i) out += (i ? ", " : "") + Utf8(c.args[i]);
    return out + ")";
}

// Reads the fake SDK's list by position: seen_ is the number of calls already taken, and the list
// itself is not shortened, so a test can still ask Calls() for the total.
class Applet : public DeviceGame {
  protected:
    void SetUp() override { fakearx::Reset(); }
    // The SDK's calls since the last Take.
    Lines Take() {
        Lines out;
        for (size_t i = seen_; i < fakearx::Calls().size(); ++i) out.push_back(Text(fakearx::Calls()[i]));
        seen_ = fakearx::Calls().size();
        return out;
    }
    // The last content the page's element id was given since the last Take, "" when none.
    std::string Content(const std::string& id) {
        // Goes through Take, so it uses up the whole update. A second element of the same update
        // can't be asked for afterwards; a test that needs two calls Take itself.
        std::string last;
        for (const std::string& c : Take()) {
            const std::string head = "LogiArxSetTagContentById(" + id + ", ";
            // The subtraction of 1 drops the closing bracket: from LogiArxSetTagContentById(hpVal,
            // 82%) remains 82%. A later call for the same id wins.
            if (c.rfind(head, 0) == 0) last = c.substr(head.size(), c.size() - head.size() - 1);
        }
        return last;
    }
    CInstance* Panel() const { return Game::First(nebula::obj_logitech); }
    // The once-a-second update, run now.
    void Update() {
        RValue result;
        CInstance* panel = Panel();
        ASSERT_NE(panel, nullptr);
        // Calling the alarm's code directly leaves the game unstepped, so the values a test has
        // just set can't be changed before they are read.
        qsl_Object_obj_logitech_Alarm_0(panel, panel, result, 0, nullptr);
    }
    // A ship in the current room with hp of tothp.
    void Ship(double hp, double tothp) {
        CInstance* ship = Game::First(nebula::obj_player);
        if (ship == nullptr) {
            // Sprite and colour are derived from the chosen skin first, so that they are in place
            // when the new ship's creation code runs.
            const Value skin = GetGlobal(var::skin);
            SetGlobal(var::player_sprite, Run(fn::scr_skin_get_sprite, {skin}));
            SetGlobal(var::player_colour, Run(fn::scr_skin_get_colour, {skin}));
            ship = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 512, 600, nebula::obj_player));
        }
        ASSERT_NE(ship, nullptr);
        // Set after creation, so the ship's own start values can't replace them.
        nebula::Set(ship, var::hp, hp);
        nebula::Set(ship, var::tothp, tothp);
    }
    size_t seen_ = 0;
};

TEST_F(Applet, WithoutTheSdkOrTheBridgeTheInstanceIsGoneAfterCreateWithNoFurtherCall) {
    if (!InOwnFolder({kBridge})) return;
    Boot();
    EXPECT_EQ(Panel(), nullptr);
    // 130 frames cover more than two updates at one per 60 steps, so an instance that lived on
    // would show itself.
    game_->Frames(130);
    End();
    EXPECT_TRUE(fakearx::Calls().empty());
    EXPECT_EQ(fakearx::Loads(), 0);
}

TEST_F(Applet, WithoutTheBridgeTheInstanceIsGoneAfterCreate) {
    // Without the bridge nothing loads the SDK, though its file lies beside the program.
    if (!InOwnFolder({kSdk})) return;
    Boot();
    EXPECT_EQ(Panel(), nullptr);
    game_->Frames(130);
    End();
    EXPECT_TRUE(fakearx::Calls().empty());
    EXPECT_EQ(fakearx::Loads(), 0);
}

TEST_F(Applet, CreationRegistersThePageInOrderAndGameEndShutsDownAndUnloads) {
    if (!InOwnFolder({kBridge, kSdk})) return;
    Boot();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(fakearx::Loads(), 1);
    const std::string folder = nebula::Get(Panel(), var::working_directory).Text();
    ASSERT_FALSE(folder.empty());
    const Lines calls = Take();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "LogiArxInit(org.quillrun.nebularaid, Nebula Raid)");
    EXPECT_EQ(calls[1], "LogiArxAddFileAs(" + folder + "applet.html, applet.html, text/html)");
    EXPECT_EQ(calls[2], "LogiArxSetIndex(applet.html)");
    EXPECT_EQ(nebula::Get(Panel(), var::alarm, 0).Real(), 60);
    End();
    const Lines end = Take();
    // Only the last call matters here; the shutdown must come after whatever the end of the game
    // still sends.
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(end.back(), "LogiArxShutdown()");
    EXPECT_EQ(fakearx::Unloads(), 1);
}

TEST_F(Applet, ARefusedStartShutsDownUnloadsAndDestroys) {
    if (!InOwnFolder({kBridge, kSdk})) return;
    // Set before Boot, since the refusal has to meet LogiArxInit during creation. No page is
    // registered then, yet the shutdown and the unload still follow.
    fakearx::SetAnswer(false);
    Boot();
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(Take(), (Lines{"LogiArxInit(org.quillrun.nebularaid, Nebula Raid)", "LogiArxShutdown()"}));
    EXPECT_EQ(fakearx::Unloads(), 1);
    // Past the first update at 60 steps; neither an update nor a second shutdown may come from the
    // destroyed instance.
    game_->Frames(70);
    End();
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(Applet, EachRoomStartSendsTheModeTheStylesAndTheSharesThatDoNotApply) {
    if (!InOwnFolder({kBridge, kSdk})) return;
    Boot();
    const Lines none = {"LogiArxSetTagPropertyById(detailName, style, display: none)",
                        "LogiArxSetTagPropertyById(detail, style, display: none)"};
    const Lines shown = {"LogiArxSetTagPropertyById(detailName, style, display: block-inline)",
                         "LogiArxSetTagPropertyById(detail, style, display: block-inline)"};
    const auto content = [](const char* id, const char* text) {
        return std::string("LogiArxSetTagContentById(") + id + ", " + text + ")";
    };
    struct Case {
        int32_t room;
        const char* mode;
        bool inMode, level;
    };
    // inMode chooses the shown styles and leaves out the hpVal reset, level leaves out the xpVal
    // reset. That makes five calls for the menu, three for level mode and four for endless and
    // wave mode. Hardcore mode is treated like the menu.
    const Case cases[] = {{nebula::rm_menu, "Not in-game", false, false},
                          {nebula::rm_level_mode, "Level Mode", true, true},
                          {nebula::rm_endless_mode, "Endless Mode", true, false},
                          {nebula::rm_wave_mode, "Wave Mode", true, false},
                          {nebula::rm_hardcore_mode, "Not in-game", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + std::string(" in room ") + std::to_string(c.room));
        // No update in the frame of the change.
        nebula::Set(Panel(), var::alarm, 0, 1000);
        Take();
        Run(fn::room_goto, {c.room});
        game_->Frames(1);
        ASSERT_EQ(Game::Room(), c.room);
        Lines want = {content("gamemode", c.mode)};
        for (const std::string& s : c.inMode ? shown : none) want.push_back(s);
        if (!c.inMode) want.push_back(content("hpVal", "0%"));
        if (!c.level) want.push_back(content("xpVal", "0%"));
        EXPECT_EQ(Take(), want);
    }
}

TEST_F(Applet, TheUpdateComesEverySixtyStepsWithItsCallsInOrder) {
    if (!InOwnFolder({kBridge, kSdk})) return;
    Boot();
    game_->Frames(5);
    Enter(nebula::rm_menu);
    CInstance* panel = Panel();
    ASSERT_NE(panel, nullptr);
    // Set after the room change, so the count starts here and the first update falls on the 60th
    // frame. The later rounds then show that the alarm sets itself to 60 again.
    nebula::Set(panel, var::alarm, 0, 60);
    Take();
    for (int second = 0; second < 3; ++second) {
        game_->Frames(59);
        EXPECT_EQ(Take(), Lines{}) << "second " << second;
        game_->Frames(1);
        const Lines update = Take();
        ASSERT_EQ(update.size(), 5u) << "second " << second;
        EXPECT_EQ(update[0], "LogiArxSetTagContentById(hpVal, 0%)");
        EXPECT_EQ(update[1], "LogiArxSetTagContentById(xpVal, 0%)");
        EXPECT_EQ(update[2], "LogiArxSetTagPropertyById(detailName, style, display: none)");
        EXPECT_EQ(update[3], "LogiArxSetTagPropertyById(detail, style, display: none)");
        // Only the beginning is compared, as the text depends on the track that plays.
        EXPECT_EQ(update[4].rfind("LogiArxSetTagContentById(music, ", 0), 0u) << update[4];
    }
}

TEST_F(Applet, HitPointsAndRankProgressAreWholePerCentsClampedToAHundred) {
    if (!InOwnFolder({kBridge, kSdk})) return;
    Boot();
    Enter(nebula::rm_level_mode);
    struct Case {
        double hp, tothp;
        const char* shown;
    };
    // 41 of 50 is 82 per cent; 150 of 100 is cut to 100 and -5 to 0.
    const Case ships[] = {{0, 100, "0%"}, {150, 100, "100%"}, {41, 50, "82%"}, {-5, 100, "0%"}};
    for (const Case& c : ships) {
        Ship(c.hp, c.tothp);
        Take();
        Update();
        EXPECT_EQ(Content("hpVal"), c.shown) << c.hp << " of " << c.tothp;
    }
    struct Rank {
        double xp, before, needed;
        const char* shown;
    };
    // Progress counts from the previous threshold: (3000 - 2000) / (4500 - 2000) = 0.4. For 5000
    // it would be 1.2, which is cut to 100%.
    const Rank ranks[] = {{2000, 2000, 4500, "0%"}, {3000, 2000, 4500, "40%"}, {5000, 2000, 4500, "100%"}};
    for (const Rank& r : ranks) {
        SetGlobal(var::xp, r.xp);
        SetGlobal(var::xpneededbefore, r.before);
        SetGlobal(var::xpneeded, r.needed);
        Take();
        Update();
        EXPECT_EQ(Content("xpVal"), r.shown) << r.xp;
    }
}

TEST_F(Applet, TheDetailIsTheLevelOrTheModesScore) {
    if (!InOwnFolder({kBridge, kSdk})) return;
    Boot();
    Enter(nebula::rm_level_mode);
    // Of these levels, those divisible by five are bosses numbered by the quotient, 15 / 5 = 3 and
    // 30 / 5 = 6. Level 0 is divisible too but is the tutorial.
    const std::pair<double, const char*> levels[] = {{15, "Boss 3"}, {0, "Tutorial"}, {7, "7"}, {30, "Boss 6"}};
    for (const auto& [level, shown] : levels) {
        SetGlobal(var::level, level);
        Take();
        Update();
        const Lines calls = Take();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "LogiArxSetTagContentById(detailName, Level)"), calls.end());
        const auto detail = std::find(calls.begin(), calls.end(), "LogiArxSetTagContentById(detail, " + std::string(shown) + ")");
        EXPECT_NE(detail, calls.end()) << level;
    }
    Enter(nebula::rm_endless_mode);
    SetGlobal(var::score_endless, 123456);  // after the mode's start, which sets it to 0
    Take();
    Update();
    Lines calls = Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "LogiArxSetTagContentById(detailName, Score)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "LogiArxSetTagContentById(detail, 123456)"), calls.end());
    Enter(nebula::rm_wave_mode);
    SetGlobal(var::score_wave, 789);  // after the mode's start, which sets it to 0
    Take();
    Update();
    calls = Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "LogiArxSetTagContentById(detail, 789)"), calls.end());
}

TEST_F(Applet, TheMusicLineNamesTheComposerAndTheTitleOrNone) {
    if (!InOwnFolder({kBridge, kSdk})) return;
    Boot();
    Enter(nebula::rm_menu);
    struct Case {
        int32_t sound;
        const char* title;
    };
    // A null title expects None. That holds for the hardcore music as well as for a sound that is
    // no music, snd_fire.
    const Case tracks[] = {
        {nebula::snd_music_menu, "Electronized"},
        {nebula::snd_music_credits, "Harmony Spectrum"},
        {nebula::snd_music_level_mode_1, "Ionizer"},
        {nebula::snd_music_level_mode_2, "Fusion Reactor"},
        {nebula::snd_music_level_mode_3, "Midnight Run"},
        {nebula::snd_music_level_mode_boss, "Substance"},
        {nebula::snd_music_endless_mode, "Cyclone"},
        {nebula::snd_music_wave_mode, "Never Coming Back"},
        {nebula::snd_music_hardcore_mode, nullptr},
        {nebula::snd_fire, nullptr},
    };
    // The volume has to be above 0 for a title to show; the end of the test sets it to 0 with a
    // listed track and expects None.
    SetGlobal(var::music_vol, 0.5);
    for (const Case& c : tracks) {
        SetGlobal(var::music, c.sound);
        Take();
        Update();
        // Content gives an empty string when the line was not sent, so None has to be a real call.
        EXPECT_EQ(Content("music"), c.title ? std::string("Nebula Raid Soundtrack - ") + c.title : "None") << c.sound;
    }
    SetGlobal(var::music, nebula::snd_music_menu);
    SetGlobal(var::music_vol, 0);
    Take();
    Update();
    EXPECT_EQ(Content("music"), "None");
}

}  // namespace
