// A load that fails leaves nothing pointing into its block: after the pass's
// shutdown every resource table the loaders fill is empty, and the next game
// of the same process (a game switch, -game A -exit B) starts without reading
// the freed block. The failing game holds every chunk kind the asset writer
// makes and fails at a different step in each case; under AddressSanitizer a
// record left behind is a use after free in the second game's start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AudioGroupChunk.h"
#include "ExtensionChunk.h"
#include "Files/Background/Background_Main.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/SoundFixture.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/timeline/TimeLine_Main.h"
#include "FontChunk.h"
#include "SpriteChunk.h"
#include "support/MiniWorld.h"
#include "support/Png.h"
#include "support/RunProgram.h"

namespace {

using assetwriter::AssetWriter;
using miniworld::MiniWorld;

// Every resource kind the writer has. The sounds are of the kinds that keep
// pointers into the block: a WAV and an AU image in AUDO, and a streamed
// file beside the game.
AssetWriter EveryChunk(bool newAudio) {
    soundtest::Fixtures& files = soundtest::Fixtures::Get();
    AssetWriter w;
    if (newAudio) w.options().flags |= assetwriter::optionflag::kNewAudio;
    w.options().constants = {{"VersionMajor", "1"}};
    w.AddAudio({.bytes = files.Bytes("mono8.wav")});
    w.AddAudio({.bytes = files.Bytes("tone16.au")});
    w.AddSound({.name = "snd_wave", .kind = 101, .audioIndex = 0});
    w.AddSound({.name = "snd_au", .kind = 101, .audioIndex = 1});
    w.AddSound({.name = "snd_music", .kind = 100, .fileName = "music.ogg"});
    assetwriter::AddAudioGroups(w, {"audiogroup_default"});
    // The font names no page entry, so the sprites' page table serves all.
    assetwriter::Font font{.name = "fnt_a", .fontName = "Sans", .last = 66};
    font.glyphs = {{.ch = 'A', .width = 3, .height = 5, .advance = 4},
                   {.ch = 'B', .width = 3, .height = 5, .advance = 4}};
    assetwriter::SetFontChunks(w, {font}, {});
    const assetwriter::TexturePageEntry entry{
        .width = 4, .height = 4, .cropWidth = 4, .cropHeight = 4, .fullWidth = 4, .fullHeight = 4};
    assetwriter::SetSpriteChunks(w, {assetwriter::Sprite{.name = "spr_a", .width = 4, .height = 4, .frames = {0}}},
                                 {entry, entry});
    w.AddBackground({.name = "bg_a", .pageEntry = 1});
    w.AddTexture({.png = support::EncodePng(std::vector<uint8_t>(4 * 4 * 4, 0xFF), 4, 4)});
    w.AddScript({.name = "scr_a", .codeIndex = 0});
    w.AddObject({.name = "obj_a", .events = {{.type = 0, .subtype = 0, .codeIndex = 1}}});
    w.AddTimeline({.name = "tl_a", .moments = {{.step = 3, .codeIndex = 2}}});
    w.AddRoom({.name = "rm_a", .instances = {{.x = 1, .y = 1, .object = 0}}});
    // An extension of functions that do nothing: its names are read from the
    // block.
    assetwriter::SetExtensionChunk(
        w, {assetwriter::ExtensionPackage{
               .name = "ext_a",
               .files = {{.fileName = "ext_a.dll", .kind = 4, .functions = {{.name = "ext_f", .id = 1}}}}}});
    return w;
}

// A game that loads and runs, with no chunk of the kinds above but rooms and
// objects: whatever the failed game left in those tables would be read here.
AssetWriter Plain(bool newAudio) {
    AssetWriter w;
    if (newAudio) w.options().flags |= assetwriter::optionflag::kNewAudio;
    w.AddObject({.name = "obj_b"});
    w.AddRoom({.name = "rm_b", .instances = {{.x = 2, .y = 2, .object = 0}}});
    return w;
}

// The tables a loader fills from the block, by name, with their sizes.
std::vector<std::pair<const char*, int32_t>> Tables() {
    return {{"sound assets", Audio_GetSoundCount()},
            {"legacy sounds", Sound_Count()},
            {"audio groups", AudioGroup_Count()},
            {"sprites", Sprite_Number()},
            {"backgrounds", Background_Number()},
            {"fonts", Font_Number()},
            {"scripts", Script_Count()},
            {"objects", Object_Count()},
            {"rooms", Room_Count()},
            {"timelines", TimeLine_Count()},
            {"page entries", GR_TPE_RegisteredCount()},
            {"extension packages", Extension_PackageCount()}};
}

struct FailedLoad {
    const char* name;  // the test's name
    bool newAudio;
    // Damages the game so that its load fails after every chunk was read.
    void (*damage)(AssetWriter* w);
};

const FailedLoad kCases[] = {
    // An unknown chunk after every other: the walk reads them all and fails.
    {"UnknownChunkNewAudio", true,
     [](AssetWriter* w) {
         w->AddRawChunk("ZZZZ", {1, 2, 3, 4});
     }},
    {"UnknownChunkLegacySound", false,
     [](AssetWriter* w) {
         w->AddRawChunk("ZZZZ", {1, 2, 3, 4});
     }},
    // The script's code index lies past the compiled functions: the walk
    // succeeds and PrepareGame stops at the scripts, before the sounds start.
    {"ScriptWithoutCompiledFunction", true,
     [](AssetWriter* w) { w->AddScript({.name = "scr_unbound", .codeIndex = miniworld::kCodeSlots + 5}); }},
};

class FailedLoadTest : public ::testing::TestWithParam<FailedLoad> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(soundtest::Fixtures::Get().ok);
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
    }
};

TEST_P(FailedLoadTest, LeavesNoRecordAndTheNextGameStarts) {
    const FailedLoad& c = GetParam();
    AssetWriter a = EveryChunk(c.newAudio);
    c.damage(&a);
    {
        MiniWorld world;
        EXPECT_FALSE(world.Start(a.Build())) << miniworld::g_Log;
        // The sounds were read before the load failed.
        EXPECT_NE(miniworld::g_Log.find(c.newAudio ? "Audio_Load()" : "Process Chunk: SOND"), std::string::npos);
        EXPECT_EQ(Extension_PackageCount(), 1);
        world.Stop();
        for (const auto& [table, size] : Tables()) EXPECT_EQ(size, 0) << table;
    }
    // The block above is freed: the next game's start-up (sounds prepared,
    // objects bound, first room entered) must not reach into it.
    MiniWorld world;
    ASSERT_TRUE(world.Start(Plain(c.newAudio).Build())) << miniworld::g_Log;
    EXPECT_EQ(world.Frames(3), 3);
    EXPECT_EQ(Audio_GetSoundCount(), 0);
    EXPECT_EQ(Object_Count(), 1);
    world.Stop();
}

INSTANTIATE_TEST_SUITE_P(EveryStep, FailedLoadTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The program itself: a new-audio game that fails after its sounds were read,
// then (-exit) a new-audio game without sounds, in one process. Under the
// sanitizer build the second game's start-up is where a kept sound record
// would read the first game's freed block.
TEST(FailedLoadProgram, TheGameNamedByExitStartsCleanAfterASoundGameFailed) {
    ASSERT_TRUE(soundtest::Fixtures::Get().ok);
    char pattern[] = "/tmp/quill-failed-load-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    AssetWriter bad = EveryChunk(true);
    bad.AddRawChunk("ZZZZ", {0, 0, 0, 0});
    bad.WriteFile(dir + "/bad.win");
    Plain(true).WriteFile(dir + "/good.win");
    const std::string log = dir + "/debug.log";
    RunResult r = RunProgram(QUILLRUN_DATA,
                             "-headless -debugoutput " + log + " -game " + dir + "/bad.win -exit " + dir + "/good.win");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("AddressSanitizer"), std::string::npos) << r.out;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Audio_Load()"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("RunnerLoadGame() - " + dir + "/good.win"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("StartGame()\n"), std::string::npos) << text.str();
    std::filesystem::remove_all(dir);
}

}  // namespace
