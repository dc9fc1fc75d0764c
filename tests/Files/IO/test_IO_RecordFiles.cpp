// Odd files named by -record and -playback, through the program's own
// start-up: the demo program over a game that runs a dozen steps and ends
// itself. A named pipe, a folder or a device is refused with a line on
// standard error and exit code 1; an empty, cut or damaged recording, a
// recording that cannot be opened or written, is said on standard error and
// the game runs on. Every run has a 10 s alarm (timeout's KILL, exit code
// 137), so a run that waits on a file fails instead of hanging the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/IO/IO_Main.h"
#include "IOWorld.h"
#include "support/RunProgram.h"

namespace {

// One object that moves 3 pixels a step from x 10 and ends the game once past
// x 40: the demo program prints "x=<x>" each step, the last "x=43".
void WriteMoverGame(const std::string& path) {
    assetwriter::AssetWriter w;
    w.header().projectName = "Recorded";
    const int32_t mover = w.AddObject(
        {.name = "obj_mover", .events = {{.type = 0, .subtype = 0, .codeIndex = 0}, {.type = 3, .codeIndex = 1}}});
    w.AddRoom({.name = "rm_recorded", .speed = 60, .instances = {{.x = 10, .y = 20, .object = mover}}});
    w.WriteFile(path);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Outcome {
    int code;
    std::string out, err;
};

class RecordingFiles : public iotest::IOWorld {
  protected:
    void SetUp() override {
        IOWorld::SetUp();
        game_ = Dir() + "/recorded.win";
        WriteMoverGame(game_);
    }

    // The program under the alarm, standard error apart; shell is put before
    // it in the same shell (limits, traps).
    Outcome Run(const std::string& options, const std::string& shell = "") {
        const std::string err = Dir() + "/stderr.txt";
        const RunResult r = RunProgram("{ " + shell + " timeout -s KILL 10 " QUILLRUN_DEMO,
                                       options + " -game " + game_ + " 2>" + err + "; }");
        std::ifstream in(err);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return {r.code, r.out, text};
    }
    std::string game_;
};

TEST_F(RecordingFiles, OddFilesAreRefusedOrReportedAndNeverWaitedOn) {
    auto pipe = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); };
    auto folder = [](const std::string& path) { std::filesystem::create_directory(path); };
    auto records = [](int whole, int cut) {
        return [=](const std::string& path) {
            WriteBytes(path, std::vector<uint8_t>(static_cast<size_t>(whole * IO_RECORD_BYTES + cut), 0));
        };
    };
    // Bytes no recording holds: a fixed scramble over three records' worth.
    auto garbage = [](const std::string& path) {
        std::vector<uint8_t> bytes(3 * IO_RECORD_BYTES);
        uint32_t x = 2463534242u;
        for (uint8_t& b : bytes) x ^= x << 13, x ^= x >> 17, x ^= x << 5, b = static_cast<uint8_t>(x);
        WriteBytes(path, bytes);
    };
    struct Case {
        const char* what;
        const char* option;
        std::function<void(const std::string&)> make;  // makes the file at the path; null: none is made
        int code;
        const char* atOpen;  // said on standard error at start-up; null: nothing
        const char* atStep;  // said on standard error while the game runs; null: nothing
    };
    const Case cases[] = {
        {"named pipe played back", "-playback", pipe, 1, "is a named pipe, not a regular file", nullptr},
        {"named pipe recorded into", "-record", pipe, 1, "is a named pipe, not a regular file", nullptr},
        {"folder played back", "-playback", folder, 1, "is a folder, not a regular file", nullptr},
        {"folder recorded into", "-record", folder, 1, "is a folder, not a regular file", nullptr},
        {"empty recording", "-playback", records(0, 0), 0, "is empty: it holds no records",
         "the recording holds no more records (0 read); the playback ends at step 1"},
        {"recording cut mid-record", "-playback", records(2, 1000), 0, "ends inside record 3 (1000 of its 3034 bytes)",
         "record 3 is cut after 1000 of its 3034 bytes"},
        {"garbage", "-playback", garbage, 0, nullptr, "record 1 is not an input record"},
        {"recording in a missing folder", "-record", nullptr, 0, "cannot open", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Dir() + "/odd.rec";
        std::filesystem::remove_all(file);
        if (c.make) c.make(file);
        const std::string named = c.make ? file : Dir() + "/no/such/folder/odd.rec";
        for (const char* headless : {"", "-headless "}) {
            SCOPED_TRACE(headless);
            const Outcome r = Run(std::string(headless) + c.option + " " + named);
            EXPECT_EQ(r.code, c.code) << r.out << r.err;
            if (c.atOpen != nullptr) {
                EXPECT_NE(r.err.find(c.atOpen), std::string::npos) << r.err;
            }
            if (headless[0] == 0) {
                if (c.atStep != nullptr) {
                    EXPECT_NE(r.err.find(c.atStep), std::string::npos) << r.err;
                }
                // A refused file stops the run before its first room; anything
                // else lets the game play to its own end.
                EXPECT_EQ(r.out.find("x=43\n") != std::string::npos, c.code == 0) << r.out;
            }
        }
    }
}

// The control: a recording made and played back by the same game says nothing.
TEST_F(RecordingFiles, AnOrdinaryRecordingSaysNothing) {
    const std::string file = Dir() + "/plain.rec";
    const Outcome made = Run("-record " + file);
    EXPECT_EQ(made.code, 0) << made.out << made.err;
    EXPECT_EQ(made.err, "");
    const uintmax_t size = std::filesystem::file_size(file);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(size % IO_RECORD_BYTES, 0u);
    const Outcome played = Run("-playback " + file);
    EXPECT_EQ(played.code, 0) << played.out << played.err;
    EXPECT_EQ(played.err, "");
    EXPECT_NE(played.out.find("x=43\n"), std::string::npos) << played.out;
}

TEST_F(RecordingFiles, APlaybackOfADeviceIsRefused) {
    const Outcome r = Run("-playback /dev/zero");
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("Input playback: \"/dev/zero\" is a device, not a regular file"), std::string::npos) << r.err;
}

// A recording whose writes fail part-way (here a file size limit of 4 KiB,
// its signal ignored, as a full disk fails a write) stops recording with a
// line on standard error, keeps the whole records written before, and lets
// the game play on.
TEST_F(RecordingFiles, AFailedWriteStopsTheRecordingAndKeepsWholeRecords) {
    const std::string file = Dir() + "/limited.rec";
    const Outcome r = Run("-record " + file, "trap '' XFSZ; ulimit -f 8;");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("Input recording: writing step 2 to \"" + file +
                         "\" failed (File too large); the recording stops with 1 steps\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("x=43\n"), std::string::npos) << r.out;
    EXPECT_EQ(std::filesystem::file_size(file), static_cast<uintmax_t>(IO_RECORD_BYTES));
}

}  // namespace
