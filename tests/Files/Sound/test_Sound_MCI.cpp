// The music player, the CD player and their built-ins on the Music layer's
// test back end, which records every command and plays a fake disc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/Music/Music.h"
#include "Platform/Music/test/MusicFake.h"

namespace {

// The tests call the music player directly and the CD player through its built-ins, then compare
// the command texts that reached the fake device with the expected ones. Failures are read from
// g_Console, which collects the debug output. The fake's log, its disc and its open files are
// global and last for a whole test, so a test clears the log or resets the fake before the part it
// wants to look at. The fixture starts the sound platform before each test and shuts it down
// afterwards.
std::string g_Console;
void Capture(const char* text) { g_Console += text; }

// Takes the command texts in the order they were sent, so comparing the whole list also checks the
// order and that nothing extra was sent.
std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (const MusicFakeCommand& c : MusicFake_Log()) out.push_back(c.command);
    return out;
}

// Looks for a whole command at any place in the log, for tests where its position does not matter.
bool Sent(const std::string& command) {
    for (const std::string& c : Commands())
        if (c == command) return true;
    return false;
}

class SoundMCITest : public ::testing::Test {
  protected:
    // The console sink is installed first so that messages from the start-up are caught too. The
    // function table is emptied before registering, which makes the ids start at 0; the
    // registration test reads them by position.
    void SetUp() override {
        g_Console.clear();
        Console_SetDebugSink(Capture);
        MusicFake_Reset();
        SoundPlatform_Init();
        Code_Function_Free();
        Function_Sound_RegisterMusic();
    }
    // The platform is shut down before the fake is reset, so its closing commands still meet the
    // state they belong to. The data file name is put back because one test replaces it with a
    // very long folder.
    void TearDown() override {
        SoundPlatform_Quit();
        MusicFake_Reset();
        Code_Function_Free();
        Console_SetDebugSink(nullptr);
        Runner_SetDataFileName(nullptr);
    }

    // What a built-in gave: its kind, and its number or text.
    struct Result {
        uint32_t kind = KIND_UNDEFINED;
        double val = 0;
        std::string text;
    };
    // Calls a built-in by name with number arguments (or one text); the
    // values are released after the call (RValue owns no destructor).
    Result Call(const char* name, std::vector<double> numbers = {}, const char* text = nullptr) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        BuiltinProc fn = nullptr;
        Code_Function_Get(id, nullptr, &fn, nullptr, nullptr);
        // Numbers fill the front and a text, if given, takes the last place, so a call with a text
        // alone passes it as the only argument.
        std::vector<RValue> args(numbers.size() + (text != nullptr ? 1 : 0));
        for (size_t i = 0; i < numbers.size(); ++i) {
            args[i].kind = KIND_REAL;
            args[i].val = numbers[i];
        }
        if (text != nullptr) ZZSetString(&args.back(), text);
        RValue result;
        if (fn != nullptr) fn(result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
        Result out;
        out.kind = result.Kind();
        if (out.kind == KIND_STRING) {
            // The text is copied out before the result is released, since the pointer belongs to
            // the result. A null string is read as an empty one.
            out.text = result.GetString() != nullptr ? result.GetString() : "";
        } else {
            out.val = result.val;
        }
        result.Free();
        for (RValue& a : args) a.Free();
        return out;
    }
    double Real(const char* name, std::vector<double> numbers = {}) { return Call(name, std::move(numbers)).val; }

    // Puts in a disc of twelve tracks of 200000 ms each. A fake reset removes the disc, so this
    // has to be called again after one.
    void Disc12(const char* mode = "stopped", int32_t track = 1) {
        MusicDisc& d = MusicFake_Disc();
        d.present = true;
        d.trackLengths.assign(12, 200000);
        d.mode = mode;
        d.track = track;
    }
};

// ------------------------------------------------------------ music player

TEST_F(SoundMCITest, MusicOpensUnderMediaFile1WithThePathApart) {
    MP3_Play("music.mp3", false);
    // A relative name is looked up in the game folder; the absolute name further down is sent
    // unchanged.
    const std::string path = std::string(GetGameDirectory()) + "music.mp3";
    const std::vector<std::string> expected = {
        "open \"" + path + "\" type mpegvideo alias MediaFile1",
        "set MediaFile1 time format milliseconds",
        "set MediaFile1 seek exactly on",
        "play MediaFile1",
        "setaudio MediaFile1 volume to 1000",
    };
    EXPECT_EQ(Commands(), expected);
    // The fake keeps the path it was handed beside the command text, and both must name the same
    // file.
    EXPECT_EQ(MusicFake_Log()[0].path, path);
    EXPECT_EQ(MusicFake_LastPath(), path);
    EXPECT_TRUE(MP3_IsPlaying());
    EXPECT_EQ(g_Console, "");

    MusicFake_ClearLog();
    MP3_Stop();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"seek MediaFile1 to start", "stop MediaFile1", "close MediaFile1"}));
    EXPECT_EQ(MusicFake_OpenCount(), 0);
    // With the file closed the alias number is back at 0, so the next file opens as MediaFile1
    // again.
    EXPECT_EQ(MP3_AliasNumber(), 0);

    MusicFake_ClearLog();
    MP3_Play("/abs/theme.mp3", true);
    EXPECT_EQ(Commands()[0], "open \"/abs/theme.mp3\" type mpegvideo alias MediaFile1");
    // The play command is the fourth one sent, after the open and the two settings; looping adds
    // "repeat" to it.
    EXPECT_EQ(Commands()[3], "play MediaFile1 repeat");
}

TEST_F(SoundMCITest, ATrackThatEndedIsClosedAndTheAliasStartsAgain) {
    MP3_Play("music.mp3", false);
    // Ending a track does not close it: the player reports it as inactive, but the alias stays
    // open until MP3_Stop sends the close.
    MusicFake_EndAll();
    EXPECT_FALSE(MP3_IsActive());
    EXPECT_FALSE(MP3_IsPlaying());
    MusicFake_ClearLog();
    MP3_Stop();
    EXPECT_TRUE(Sent("close MediaFile1"));
    EXPECT_EQ(MusicFake_OpenCount(), 0);
    MusicFake_ClearLog();
    MP3_Play("music.mp3", false);
    // The alias stands at the end of the open command and "MediaFile1" is ten characters long, so
    // an alias with a higher number would not match.
    EXPECT_EQ(Commands()[0].substr(Commands()[0].size() - 10), "MediaFile1");
    EXPECT_EQ(g_Console, "");
}

TEST_F(SoundMCITest, StopWithNothingOpenSendsNothing) {
    MP3_Stop();
    EXPECT_TRUE(Commands().empty());
    // Playing is asked of MediaFile0, which fails, logs and answers false.
    EXPECT_FALSE(MP3_IsPlaying());
    EXPECT_NE(g_Console.find("error getting mp3 status - "), std::string::npos) << g_Console;
}

TEST_F(SoundMCITest, VolumeIsSentInThousandthsTruncated) {
    MP3_Play("music.mp3", false, 0.5f);
    EXPECT_TRUE(Sent("setaudio MediaFile1 volume to 500"));
    EXPECT_EQ(MusicFake_LastVolume(), 500);
    // The factor is 1000 and the fraction is dropped: 0.9999 gives 999.9 and is sent as 999, and
    // 0.0005 gives 0.5 and is sent as 0. Rounding would turn 0.9999 into full volume.
    struct Case {
        float volume;
        const char* command;
    } cases[] = {{0.5f, "setaudio MediaFile1 volume to 500"},
                 {0.0005f, "setaudio MediaFile1 volume to 0"},
                 {0.9999f, "setaudio MediaFile1 volume to 999"},
                 {1.0f, "setaudio MediaFile1 volume to 1000"}};
    for (const Case& c : cases) {
        MusicFake_ClearLog();
        MP3_SetVolume(c.volume);
        EXPECT_EQ(Commands(), std::vector<std::string>{c.command});
    }
    // Out of the device's range: refused by the device and logged.
    MP3_SetVolume(2.0f);
    // The message shows the volume as given and, in brackets, the thousandths that were sent.
    EXPECT_NE(g_Console.find("error setting mp3 volume to 2(2000) - "), std::string::npos) << g_Console;
    MP3_Stop();
    MusicFake_ClearLog();
    // With no file open a volume change sends nothing at all, so it cannot fail on an alias that
    // is gone.
    MP3_SetVolume(0.5f);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(SoundMCITest, ANameHoldingAQuoteOpensThatFileAndNothingElse) {
    // Read back out of the command text, this name would end at its first quote and the rest would
    // pass for options, with another device type and alias. The path handed over separately keeps
    // it whole.
    const std::string name = "/m/x\" type cdaudio alias MediaFile7 wait \"y.mp3";
    MP3_Play(name.c_str(), false);
    EXPECT_EQ(MusicFake_LastPath(), name);
    EXPECT_EQ(MusicFake_OpenCount(), 1);
    EXPECT_EQ(MusicFake_Log()[0].path, name);
    EXPECT_TRUE(MP3_IsPlaying());
    EXPECT_EQ(g_Console, "") << "every command found MediaFile1";
}

TEST_F(SoundMCITest, AFileThatCannotBeOpenedLogsEachStepAndTheAliasGrows) {
    MusicFake_FailOpen("gone.mp3", QMCIERR_FILE_NOT_FOUND);
    MP3_Play("/m/gone.mp3", false);
    char text[1024];
    qmciGetErrorString(QMCIERR_FILE_NOT_FOUND, text, sizeof text);
    char unopened[1024];
    qmciGetErrorString(QMCIERR_INVALID_DEVICE_NAME, unopened, sizeof unopened);
    // A failed open does not end the sequence. The first line carries the open's own error, and
    // the four later steps each fail because the alias was never opened.
    const std::string expected = std::string("error opening mp3 file /m/gone.mp3 - ") + text + "\n" +
                                 "error opening set file time format for /m/gone.mp3 - " + unopened + "\n" +
                                 "error opening set file seek exactly for /m/gone.mp3 - " + unopened + "\n" +
                                 "error playing file for /m/gone.mp3 - " + unopened + "\n" +
                                 "error setting mp3 volume to 1(1000) - " + unopened + "\n";
    EXPECT_EQ(g_Console, expected);
    // The alias number goes up even though the open failed.
    EXPECT_EQ(MP3_AliasNumber(), 1);
}

TEST_F(SoundMCITest, OverLongNamesAreRefusedNotCut) {
    // One character over the limit is refused before a command is sent or the alias number
    // changes.
    MP3_Play(std::string(256, 'a').c_str(), false);
    EXPECT_TRUE(Commands().empty());
    EXPECT_NE(g_Console.find("256 characters refused"), std::string::npos) << g_Console;
    EXPECT_EQ(MP3_AliasNumber(), 0);

    // 255 characters is the longest name; with a game folder of 900
    // characters the path is over 1023.
    const std::string longest = "/" + std::string(250, 'b') + ".mp3";
    MP3_Play(longest.c_str(), false);
    EXPECT_EQ(MusicFake_LastPath(), longest);
    MP3_Stop();

    g_Console.clear();
    MusicFake_ClearLog();
    // The folder is 1 + 898 + 1 = 900 characters with its closing slash. The name of 204
    // characters is allowed by itself, but together they make 1104, so it is the joined path that
    // is refused.
    Runner_SetDataFileName(("/" + std::string(898, 'd') + "/game.win").c_str());
    MP3_Play((std::string(200, 'c') + ".mp3").c_str(), false);
    EXPECT_TRUE(Commands().empty());
    EXPECT_NE(g_Console.find("path of 1104 characters refused"), std::string::npos) << g_Console;
}

// --------------------------------------------------------------- CD player

TEST_F(SoundMCITest, BuiltInsAreRegisteredInOrderWithTheirCounts) {
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"cd_init", 0},         {"cd_present", 0},        {"cd_number", 0},
        {"cd_playing", 0},      {"cd_paused", 0},         {"cd_track", 0},
        {"cd_length", 0},       {"cd_track_length", 1},   {"cd_position", 0},
        {"cd_track_position", 0}, {"cd_play", 2},         {"cd_stop", 0},
        {"cd_pause", 0},        {"cd_resume", 0},         {"cd_set_position", 1},
        {"cd_set_track_position", 1}, {"cd_open_door", 0}, {"cd_close_door", 0},
        {"MCI_command", 1},
    };
    // The table must hold these entries and no others, because the loop below uses the position in
    // the list as the function id.
    ASSERT_EQ(g_BuiltinFunctionCount, static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const char* name = nullptr;
        // Starts at a value no entry expects, so a count that was not filled in makes the
        // comparison fail.
        int32_t count = -9;
        Code_Function_Get(static_cast<int32_t>(i), &name, nullptr, &count, nullptr);
        EXPECT_EQ(name, expected[i].first);
        EXPECT_EQ(count, expected[i].second) << name;
    }
}

TEST_F(SoundMCITest, CdPlayForms) {
    struct Case {
        int first, last;
        const char* play;  // null: no play command
    } cases[] = {
        {3, 2, nullptr},
        {0, 99, "play cdaudio from 1"},
        {2, 5, "play cdaudio from 2 to 6"},
        {4, 12, "play cdaudio from 4"},
        {-5, 11, "play cdaudio from 1 to 12"},
    };
    for (const Case& c : cases) {
        // The reset also empties the log and takes the disc out, so the disc goes in afterwards.
        MusicFake_Reset();
        Disc12();
        Call("cd_play", {double(c.first), double(c.last)});
        // Keeps just the commands that move or stop the disc, so an additional seek or stop beside
        // the expected play would be noticed.
        std::vector<std::string> plays;
        for (const std::string& s : Commands())
            if (s.rfind("play", 0) == 0 || s.rfind("seek", 0) == 0 || s.rfind("stop", 0) == 0) plays.push_back(s);
        if (c.play == nullptr) {
            EXPECT_TRUE(plays.empty()) << c.first << "," << c.last;
            // The disc is opened, checked and switched to track format before the range is turned
            // down, so these three commands are sent even when nothing plays.
            const std::vector<std::string> onlyFormat = {"open cdaudio", "status cdaudio media present",
                                                         "set cdaudio time format tmsf wait"};
            EXPECT_EQ(Commands(), onlyFormat);
            EXPECT_EQ(MusicFake_Disc().mode, "stopped");
        } else {
            EXPECT_EQ(plays, std::vector<std::string>{c.play}) << c.first << "," << c.last;
            EXPECT_EQ(MusicFake_Disc().mode, "playing");
        }
    }
}

TEST_F(SoundMCITest, CdQueriesOnAFakeDisc) {
    Disc12("playing", 3);
    MusicFake_Disc().position = 65500;
    MusicFake_Disc().trackLengths[1] = 123456;
    EXPECT_EQ(Real("cd_present"), 1);
    EXPECT_EQ(Real("cd_number"), 12);
    EXPECT_EQ(Real("cd_playing"), 1);
    EXPECT_EQ(Real("cd_paused"), 0);
    EXPECT_EQ(Real("cd_track"), 3);
    EXPECT_EQ(Real("cd_track_position"), 65000);  // frames are not used
    // The position on the disc adds the full lengths of tracks 1 and 2 to the place in track 3:
    // 200000 + 123456 + 65500 = 388956. Unlike the position in the track, it keeps the last 500
    // ms.
    EXPECT_EQ(Real("cd_position"), 200000 + 123456 + 65500);
    // Eleven tracks keep their 200000 ms and track 2 has 123456, which makes 2323456.
    EXPECT_EQ(Real("cd_length"), 11 * 200000 + 123456);
    EXPECT_EQ(Real("cd_track_length", {2}), 123456);
    // A length query leaves the player in track format.
    EXPECT_EQ(Commands().back(), "set cdaudio time format tmsf wait");
    // A track outside the disc ends after the open.
    for (double t : {0.0, 13.0, -1.0}) {
        EXPECT_EQ(Real("cd_track_length", {t}), 0) << t;
        // Valid tracks run from 1 to 12, so 0, 13 and -1 are just outside or negative. The last
        // command shows that the device was not asked for their length.
        EXPECT_NE(Commands().back().rfind("status cdaudio length track", 0), 0u) << t;
    }
    // cd_paused answers 1 for a stopped disc as well as a paused one, so it cannot be used to tell
    // the two apart.
    for (const char* mode : {"stopped", "paused"}) {
        MusicFake_Disc().mode = mode;
        EXPECT_EQ(Real("cd_paused"), 1) << mode;
        EXPECT_EQ(Real("cd_playing"), 0) << mode;
    }
}

TEST_F(SoundMCITest, CdCommandsOnAFakeDisc) {
    Disc12("playing", 3);
    MusicFake_ClearLog();
    Call("cd_set_track_position", {65500});
    // 65500 ms in track 3 becomes track 3, minute 1, second 5, and the odd 500 ms are lost. As the
    // disc is playing, the move is sent as a play from there.
    EXPECT_TRUE(Sent("play cdaudio from 3:1:5"));
    EXPECT_EQ(Commands().back(), "set cdaudio time format tmsf");
    EXPECT_EQ(MusicFake_Disc().position, 65000);

    MusicFake_Disc().mode = "stopped";
    MusicFake_ClearLog();
    Call("cd_set_track_position", {125000});
    // With the disc stopped the same call sends a seek, so the move does not start playback.
    // 125000 ms is 2 minutes and 5 seconds.
    EXPECT_TRUE(Sent("seek cdaudio to 3:2:5"));

    MusicFake_ClearLog();
    Call("cd_set_position", {1000});
    EXPECT_TRUE(Sent("seek cdaudio to 1000"));
    // This position counts from the start of the disc, and 1000 ms lies inside track 1, so the
    // player leaves track 3.
    EXPECT_EQ(MusicFake_Disc().track, 1);

    // The disc is stopped at this point, and a resume starts it from there too.
    Call("cd_resume");
    EXPECT_EQ(MusicFake_Disc().mode, "playing");
    Call("cd_pause");
    EXPECT_EQ(MusicFake_Disc().mode, "paused");
    Call("cd_stop");
    EXPECT_EQ(MusicFake_Disc().mode, "stopped");
    Call("cd_open_door");
    EXPECT_TRUE(MusicFake_Disc().doorOpen);
    // An open door counts as no disc, although the fake still holds its tracks.
    EXPECT_EQ(Real("cd_present"), 0);
    Call("cd_close_door");
    EXPECT_FALSE(MusicFake_Disc().doorOpen);
    MusicFake_ClearLog();
    Call("cd_init");
    EXPECT_EQ(Commands(), (std::vector<std::string>{"close cdaudio", "open cdaudio"}));
}

TEST_F(SoundMCITest, AnAbsentDiscGivesZeroAndCommandsDoNothing) {
    // No disc was put in, so each query has to answer 0 from the presence check.
    for (const char* q : {"cd_present", "cd_number", "cd_playing", "cd_paused", "cd_track", "cd_length", "cd_position",
                          "cd_track_position"})
        EXPECT_EQ(Real(q), 0) << q;
    MusicFake_ClearLog();
    for (const char* c : {"cd_stop", "cd_pause", "cd_resume"}) Call(c);
    Call("cd_play", {1, 2});
    Call("cd_set_position", {5});
    Call("cd_set_track_position", {5});
    // Whatever was called, the device may only have seen the open and the presence query: the
    // check comes before any command that would act on a disc.
    for (const std::string& s : Commands())
        EXPECT_TRUE(s == "open cdaudio" || s == "status cdaudio media present") << s;
}

TEST_F(SoundMCITest, MCICommandRunsTheTextAsWritten) {
    Disc12("playing", 3);
    Call("MCI_command", {}, "open cdaudio");
    const Result r = Call("MCI_command", {}, "status cdaudio mode");
    ASSERT_EQ(r.kind, static_cast<uint32_t>(KIND_STRING));
    EXPECT_EQ(r.text, "playing");
    // A command without a reply gives an empty text, and one the device does not know still
    // returns a string, so a script gets a string in both cases.
    EXPECT_EQ(Call("MCI_command", {}, "stop cdaudio").text, "");
    EXPECT_EQ(MusicFake_Disc().mode, "stopped");
    EXPECT_EQ(Call("MCI_command", {}, "bogus").kind, static_cast<uint32_t>(KIND_STRING));

    // The reply keeps at most 255 characters.
    MusicFake_Answer("status x", QMCI_NO_ERROR, std::string(400, 'r'));
    // A reply that is too long is cut to fit, from 400 characters to 255, while a command that is
    // too long is refused as a whole.
    EXPECT_EQ(Call("MCI_command", {}, "status x").text, std::string(255, 'r'));

    // A text over 1023 characters is refused, not cut and sent.
    MusicFake_ClearLog();
    // The beginning is 20 characters long, so the text comes to 1030, the number the message
    // reports.
    const std::string tooLong = "status cdaudio mode " + std::string(1010, 'w');
    EXPECT_EQ(Call("MCI_command", {}, tooLong.c_str()).text, "");
    EXPECT_TRUE(Commands().empty());
    EXPECT_NE(g_Console.find("MCI_command: command of 1030 characters refused"), std::string::npos) << g_Console;
}

}  // namespace
