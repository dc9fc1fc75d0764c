// Game options: both forms, the command line's overrides and the constants.
#include "Files/Runner/LoadFixture.h"

using namespace loadtest;
using assetwriter::AssetWriter;

namespace {

using OptionTest = LoaderTest;

// Loads blocks with chosen option settings and reads the result from g_GameOptions, for both
// stored forms, for command line switches and for damaged data. Switches are parsed before the
// load, so that they can override what the block says. In this first test the flags start from the
// defaults, which is why altEnterFullScreen is on without being named here.
TEST_F(OptionTest, NewFormFlagsValuesAndConstants) {
    AssetWriter w;
    w.options().flags = assetwriter::optionflag::kDefaults | OPTION_FULL_SCREEN | OPTION_NEW_AUDIO |
                        OPTION_FREEZE_INACTIVE | OPTION_UNSET_VARIABLE_ERROR;
    w.options().flags &= ~OPTION_SHOW_CURSOR;
    w.options().scale = 0;
    w.options().windowColour = 0x123456;
    w.options().byteOption = 7;
    w.options().constants = {{"VersionMajor", "3"}, {"VersionMinor", "14"}, {"c_gold", "$00D7FF"}};
    ASSERT_TRUE(Load(w.Build()));
    const GameOptions& o = g_GameOptions;
    EXPECT_TRUE(o.fullScreen);
    EXPECT_TRUE(o.newAudio);
    EXPECT_FALSE(o.showCursor);
    EXPECT_TRUE(o.freezeWhileInactive);
    EXPECT_TRUE(o.unsetVariableIsError);
    EXPECT_FALSE(o.errorsFatal);
    EXPECT_TRUE(o.altEnterFullScreen);
    EXPECT_EQ(o.scale, 0);
    EXPECT_EQ(o.windowColour, 0x123456u);
    // Any nonzero byte is brought down to 1; the 7 is not kept.
    EXPECT_EQ(o.byteOption, 1);
    EXPECT_EQ(o.versionMajor, 3);
    EXPECT_EQ(o.versionMinor, 14);
    // The two version constants set the version numbers and still stay in the list, so c_gold
    // keeps index 2, its value unparsed text.
    ASSERT_EQ(o.constants.size(), 3u);
    EXPECT_EQ(o.constants[2].second, "$00D7FF");
}

TEST_F(OptionTest, InAWindowForcesFullScreenOff) {
    AssetWriter w;
    w.options().flags |= OPTION_FULL_SCREEN;
    ParseCommandLine(std::vector<std::string>{"-inawindow"});
    ASSERT_TRUE(Load(w.Build()));
    EXPECT_FALSE(g_GameOptions.fullScreen);
}

TEST_F(OptionTest, NoErrorsHoldsThroughTheDefaults) {
    ParseCommandLine(std::vector<std::string>{"-noerrors"});
    ASSERT_TRUE(Load(AssetWriter().Build()));
    EXPECT_FALSE(g_GameOptions.errorDialogsShown);
    EXPECT_FALSE(Option_ErrorDialogsShown());
    // The reset forgets the switch, so the defaults set after it show error dialogs again.
    Runner_ResetForTests();
    Option_Defaults();
    EXPECT_TRUE(Option_ErrorDialogsShown());
}

TEST_F(OptionTest, OldFormReadsOneWordPerOption) {
    AssetWriter w;
    w.options().oldForm = true;
    // Assigned rather than added to the defaults, so the cursor flag is clear and showCursor must
    // come out false.
    w.options().flags = OPTION_FULL_SCREEN | OPTION_ERRORS_FATAL;
    w.options().priority = 2;
    w.options().constants = {{"VersionMajor", "9"}};
    ASSERT_TRUE(Load(w.Build()));
    EXPECT_TRUE(g_GameOptions.fullScreen);
    EXPECT_TRUE(g_GameOptions.errorsFatal);
    EXPECT_FALSE(g_GameOptions.showCursor);
    EXPECT_EQ(g_GameOptions.priority, 2);
    EXPECT_EQ(g_GameOptions.versionMajor, 9);
}

TEST_F(OptionTest, WrongVersionIsRefusedButDamageFailsTheLoad) {
    AssetWriter w;
    w.options().formVersion = 3;
    w.options().flags |= OPTION_FULL_SCREEN;
    EXPECT_TRUE(Load(w.Build()));  // the walk goes on with the defaults
    EXPECT_FALSE(g_GameOptions.fullScreen);

    AssetWriter d;
    d.options().constants = {{"a", "1"}};
    std::vector<uint8_t> b = d.Build();
    // The constants' count is at 60 and the first name's offset follows at 64. Unlike a wrong form
    // version, which leaves the defaults in force, a bad offset makes the whole load fail.
    PutU32(b, FindChunk(b, "OPTN") + 64, 0xFFFFFF00);  // name offset off the block
    EXPECT_FALSE(Load(b));
    PutU32(b, FindChunk(b, "OPTN") + 60, 0x20000000);  // count past the chunk
    EXPECT_FALSE(Load(b));
}

}  // namespace
