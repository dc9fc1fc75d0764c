// The Music layer's command interpreter on its test back end: media opened
// under aliases, paths that stay data, error codes and texts, and the CD
// player over a fake disc.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/Music/Music.h"
#include "Platform/Music/test/MusicFake.h"

namespace {

class MusicInterpreterTest : public ::testing::Test {
  protected:
    // The fake's media, log, disc and scripted answers are reached through free functions and so
    // are shared by the tests. Resetting on both sides keeps one test's leftovers out of the next,
    // whatever the order.
    void SetUp() override { MusicFake_Reset(); }
    void TearDown() override { MusicFake_Reset(); }

    // Runs a command; its reply (empty after an error) and the code in error_.
    std::string Send(const std::string& command, uint32_t length = 128) {
        // Filled beforehand so that a command which writes no reply shows up as "untouched". The
        // empty reply expected after an error therefore has to be written by the interpreter.
        // length may not exceed the 512 bytes here.
        char reply[512] = "untouched";
        error_ = qmciSendString(command.c_str(), reply, length);
        return reply;
    }
    void Disc12() {
        // Works on the fake's own disc through a reference, so a test can put the disc in after
        // the player was opened. Twelve tracks of three minutes each, in milliseconds.
        MusicDisc& d = MusicFake_Disc();
        d.present = true;
        d.trackLengths.assign(12, 180000);
    }
    uint32_t error_ = 0;
};

TEST_F(MusicInterpreterTest, APathWithQuotesAndKeywordsOpensThatFileOnly) {
    // The quote in the middle would end the name early if the path were read as part of a command,
    // and the words after it would then set another device and alias.
    const std::string path = "/games/a\" type cdaudio alias MediaFile9 \"b.mp3";
    ASSERT_EQ(qmciOpenMedia(path.c_str(), "MediaFile1"), QMCI_NO_ERROR);
    EXPECT_EQ(MusicFake_LastPath(), path);
    EXPECT_EQ(MusicFake_OpenCount(), 1);
    ASSERT_EQ(MusicFake_Log().size(), 1u);
    EXPECT_EQ(MusicFake_Log()[0].path, path);
    EXPECT_EQ(MusicFake_Log()[0].command, "open \"" + path + "\" type mpegvideo alias MediaFile1");
    // Only MediaFile1 exists; the alias inside the path named nothing.
    EXPECT_EQ(Send("status mediafile1 mode"), "stopped");
    // The alias was given as MediaFile1 and asked for in lower case, so this also shows that
    // aliases are matched without regard to case.
    EXPECT_EQ(error_, QMCI_NO_ERROR);
    Send("status MediaFile9 mode");
    EXPECT_EQ(error_, QMCIERR_INVALID_DEVICE_NAME);
    // A different file does not help: the alias itself is taken while the first medium is open.
    EXPECT_EQ(qmciOpenMedia("/x.ogg", "MediaFile1"), QMCIERR_DUPLICATE_ALIAS);
}

TEST_F(MusicInterpreterTest, MediaCommandsDriveTheDevice) {
    ASSERT_EQ(Send("open \"/m/song one.ogg\" type mpegvideo alias Song"), "");
    ASSERT_EQ(error_, QMCI_NO_ERROR);
    EXPECT_EQ(MusicFake_LastPath(), "/m/song one.ogg");
    // The rows run in order and build on each other: pausing needs the play before it, and the
    // seek is what turns "paused" into "stopped". A refused command has to leave the state alone.
    // Volumes above 1000 and ones that are not numbers get the same error.
    struct Case {
        const char* command;
        uint32_t error;
        const char* reply;
    } cases[] = {
        {"set Song time format milliseconds", QMCI_NO_ERROR, ""},
        {"set Song time format tmsf", QMCIERR_BAD_TIME_FORMAT, ""},
        {"set Song seek exactly on", QMCI_NO_ERROR, ""},
        {"play Song repeat", QMCI_NO_ERROR, ""},
        {"status Song mode", QMCI_NO_ERROR, "playing"},
        {"pause SONG", QMCI_NO_ERROR, ""},
        {"status song mode", QMCI_NO_ERROR, "paused"},
        {"setaudio Song volume to 500", QMCI_NO_ERROR, ""},
        {"setaudio Song volume to 1001", QMCIERR_OUTOFRANGE, ""},
        {"setaudio Song volume to half", QMCIERR_OUTOFRANGE, ""},
        {"seek Song to start", QMCI_NO_ERROR, ""},
        {"status Song mode", QMCI_NO_ERROR, "stopped"},
        {"status Song position", QMCI_NO_ERROR, "0"},
        {"status Song", QMCIERR_MISSING_PARAMETER, ""},
        {"frobnicate Song", QMCIERR_UNRECOGNIZED_COMMAND, ""},
        {"play Song backwards", QMCIERR_UNRECOGNIZED_KEYWORD, ""},
        {"open \"/unterminated type mpegvideo", QMCIERR_NO_CLOSING_QUOTE, ""},
        {"", QMCIERR_MISSING_COMMAND_STRING, ""},
        {"close Song", QMCI_NO_ERROR, ""},
        {"status Song mode", QMCIERR_INVALID_DEVICE_NAME, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Send(c.command), c.reply) << c.command;
        EXPECT_EQ(error_, c.error) << c.command;
    }
    // The closed medium is gone from the count, and the open with the missing quote left nothing
    // behind.
    EXPECT_EQ(MusicFake_OpenCount(), 0);
}

TEST_F(MusicInterpreterTest, VolumeReachesTheDevice) {
    ASSERT_EQ(qmciOpenMedia("/a.ogg", "A"), QMCI_NO_ERROR);
    Send("setaudio A volume to 250");
    EXPECT_EQ(MusicFake_LastVolume(), 250);
}

TEST_F(MusicInterpreterTest, FailedOpenLeavesNoAliasAndHasAText) {
    // The rule is given a part of the path, "missing", and still catches "/missing.ogg".
    MusicFake_FailOpen("missing", QMCIERR_FILE_NOT_FOUND);
    EXPECT_EQ(qmciOpenMedia("/missing.ogg", "M"), QMCIERR_FILE_NOT_FOUND);
    Send("play M");
    EXPECT_EQ(error_, QMCIERR_INVALID_DEVICE_NAME);
    char text[1024];
    EXPECT_TRUE(qmciGetErrorString(QMCIERR_INVALID_FILE, text, sizeof text));
    EXPECT_NE(std::string(text).find("cannot be played here"), std::string::npos) << text;
    // An unknown code is reported by the return value, but the buffer gets a text all the same,
    // with the number in it.
    EXPECT_FALSE(qmciGetErrorString(12345, text, sizeof text));
    EXPECT_NE(std::string(text).find("12345"), std::string::npos);
    // A short buffer is filled, not overrun.
    char small[8];
    std::memset(small, 'x', sizeof small);
    qmciGetErrorString(QMCIERR_FILE_NOT_FOUND, small, 5);
    // Five bytes hold four characters and the terminator. The byte at index 5 is the first one
    // past the given length and has to keep its 'x'.
    EXPECT_EQ(std::string(small), "Cann");
    EXPECT_EQ(small[5], 'x');
}

TEST_F(MusicInterpreterTest, RepliesAreCutToTheBuffer) {
    Disc12();
    Send("open cdaudio");
    // The reply "12" is cut to one character and its terminator, and a cut reply is no error. A
    // buffer of one byte holds the terminator alone, and a null buffer of length 0 is accepted
    // too.
    EXPECT_EQ(Send("status cdaudio number of tracks", 2), "1");
    char one[1] = {'x'};
    EXPECT_EQ(qmciSendString("status cdaudio mode", one, 1), QMCI_NO_ERROR);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(qmciSendString("status cdaudio mode", nullptr, 0), QMCI_NO_ERROR);
}

TEST_F(MusicInterpreterTest, CdPlayerOverAFakeDisc) {
    MusicDisc& d = MusicFake_Disc();
    Send("status cdaudio mode");
    EXPECT_EQ(error_, QMCIERR_INVALID_DEVICE_NAME) << "not opened yet";
    EXPECT_EQ(Send("open cdaudio"), "");
    EXPECT_EQ(Send("status cdaudio media present"), "false");
    Send("play cdaudio");
    EXPECT_EQ(error_, QMCIERR_DEVICE_NOT_READY);
    Disc12();
    // Has to follow Disc12, which sets all the lengths anew. A first track unlike the others makes
    // a wrong sum of track lengths visible in the positions below.
    d.trackLengths[0] = 61000;
    // The rows share one player, so the time format set by one holds until another changes it.
    // Position 61500 is 500 ms into track 2, and at 75 frames a second that is 37.5, cut to 37
    // frames. Fields left out of a track position count as 0, so "from 2" is the start of track 2.
    struct Case {
        const char* command;
        const char* reply;
    } cases[] = {
        {"status cdaudio media present", "true"},
        {"status cdaudio number of tracks", "12"},
        {"set cdaudio time format tmsf wait", ""},
        {"play cdaudio from 3:1:5", ""},
        {"status cdaudio mode", "playing"},
        {"status cdaudio position", "03:01:05:00"},
        {"set cdaudio time format milliseconds wait", ""},
        {"status cdaudio position", "306000"},  // 61000 + 180000 before track 3, then 65 s
        {"status cdaudio length track 1", "61000"},
        {"seek cdaudio to 61500", ""},
        {"status cdaudio mode", "stopped"},
        {"set cdaudio time format tmsf", ""},
        {"status cdaudio position", "02:00:00:37"},
        {"pause cdaudio", ""},
        {"status cdaudio mode", "paused"},
        {"play cdaudio from 2 to 6", ""},
        {"status cdaudio position", "02:00:00:00"},
        {"set cdaudio door open", ""},
        {"status cdaudio media present", "false"},
        {"status cdaudio mode", "open"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Send(c.command), c.reply) << c.command;
        EXPECT_EQ(error_, QMCI_NO_ERROR) << c.command;
    }
    // The disc has 12 tracks, so 14 is wrong in both tries. With the door open the missing disc is
    // reported first; once it is closed the same command gets as far as the range check.
    Send("play cdaudio from 14");
    EXPECT_EQ(error_, QMCIERR_DEVICE_NOT_READY) << "door open";
    Send("set cdaudio door closed");
    Send("play cdaudio from 14");
    EXPECT_EQ(error_, QMCIERR_OUTOFRANGE);
}

TEST_F(MusicInterpreterTest, ScriptedAnswersAreUsedOnce) {
    // The scripted answer is given although the player was not opened. The second, identical
    // command gets the real answer, and both are in the log.
    MusicFake_Answer("status cdaudio mode", QMCI_NO_ERROR, "seeking");
    EXPECT_EQ(Send("status cdaudio mode"), "seeking");
    Send("status cdaudio mode");
    EXPECT_EQ(error_, QMCIERR_INVALID_DEVICE_NAME);
    ASSERT_EQ(MusicFake_Log().size(), 2u);
    EXPECT_EQ(MusicFake_Log()[1].command, "status cdaudio mode");
    EXPECT_EQ(MusicFake_Log()[1].path, "");
}

}  // namespace
