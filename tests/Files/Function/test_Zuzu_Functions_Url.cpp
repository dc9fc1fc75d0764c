// url_open through the program's start-up on the posix System back end, with
// a stand-in xdg-open first on PATH that records its argument vector: a bare
// game-folder file name reaches it as "file://" + its absolute path, a mail
// URL passes unchanged, a file URL and a missing file never reach it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FunctionTestSupport.h"
#include "Files/Code/Code_Error.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Platform/System/System.h"
#include "support/MiniWorld.h"
#include "support/TempSaveArea.h"

namespace {

using fntest::CallReal;
using fntest::Str;

std::vector<std::string> g_Reports;
void RecordReport(const char* text, bool) { g_Reports.emplace_back(text != nullptr ? text : ""); }

class PosixUrl : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/quill_url_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        char real[PATH_MAX];
        ASSERT_NE(realpath(dir, real), nullptr);
        dir_ = real;
        record_ = dir_ + "/argv";
        std::ofstream(dir_ + "/xdg-open") << "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" << record_ << ".part'\nmv '"
                                          << record_ << ".part' '" << record_ << "'\n";
        ASSERT_EQ(chmod((dir_ + "/xdg-open").c_str(), 0755), 0);
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        setenv("PATH", (dir_ + ":" + oldPath_).c_str(), 1);
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        assetwriter::AssetWriter w;
        w.header().projectName = "UrlTest";
        w.AddRoom(miniworld::EmptyRoom());
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
        // The game folder is the test's: its data file's folder.
        Runner_SetDataFileName((dir_ + "/game.win").c_str());
        g_Reports.clear();
        Error_SetReportSink(RecordReport);
    }
    void TearDown() override {
        Error_SetReportSink(nullptr);
        world_.Stop();
        System_ReapChildren();
        setenv("PATH", oldPath_.c_str(), 1);
        const int rc = std::system(("rm -rf '" + dir_ + "'").c_str());
        (void)rc;
    }
    // The stand-in's arguments after its own name, then the record removed;
    // empty when it did not run within the wait.
    std::vector<std::string> Recorded(int waitMs = 10000) {
        for (int i = 0; i < waitMs / 10 && access(record_.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream f(record_, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        std::remove(record_.c_str());
        std::vector<std::string> args;
        const std::string all = s.str();
        for (size_t at = 0; at < all.size();) {
            const size_t end = all.find('\0', at);
            args.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        if (!args.empty()) args.erase(args.begin());
        return args;
    }
    support::TempSaveArea area_;
    miniworld::MiniWorld world_;
    std::string dir_, record_, oldPath_;
};

TEST_F(PosixUrl, TheOpenerGetsLocalFilesAsFileUrlsAndMailUnchanged) {
    std::ofstream(dir_ + "/manual page.html") << "<p>manual</p>";
    EXPECT_EQ(CallReal("url_open", {Str("manual page.html")}), 0);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"file://" + dir_ + "/manual page.html"});
    EXPECT_EQ(CallReal("url_open", {Str("mailto:a@b")}), 0);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"mailto:a@b"});
    EXPECT_TRUE(g_Reports.empty());

    EXPECT_EQ(CallReal("url_open", {Str("FILE:///x")}), 0);
    EXPECT_EQ(CallReal("url_open", {Str("missing.html")}), 0);
    EXPECT_EQ(g_Reports,
              (std::vector<std::string>{"file URI protocol not support.",
                                        "Protocol missing from URL. Should start with http, https, mailto etc or "
                                        "reference a saved or included file."}));
    EXPECT_TRUE(Recorded(300).empty()) << "neither reached the opener";
}

}  // namespace
