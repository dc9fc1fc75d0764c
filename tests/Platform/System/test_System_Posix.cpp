// The posix back end of the System layer under the OS back ends: the opener
// started without a shell (a stand-in xdg-open first on PATH records its
// argument vector), a missing opener, the locale of the environment, and the
// network state against the kernel's own interface flags.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Function/Platform_Services.h"
#include "Platform/System/System.h"
#include "support/RunProgram.h"

namespace {

std::vector<std::string> g_Reports;
void RecordReport(const char* text, bool) { g_Reports.emplace_back(text); }

// An environment variable set for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

  private:
    std::string name_, old_;
    bool had_ = false;
};

class Opener : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/quill_opener_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        record_ = dir_ + "/argv";
        // Each argument NUL-terminated, then the file renamed into place so
        // the test never reads it half written.
        std::ofstream(dir_ + "/xdg-open") << "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" << record_ << ".part'\nmv '"
                                          << record_ << ".part' '" << record_ << "'\n";
        ASSERT_EQ(chmod((dir_ + "/xdg-open").c_str(), 0755), 0);
        g_Reports.clear();
        Error_SetReportSink(RecordReport);
    }
    void TearDown() override {
        Error_SetReportSink(nullptr);
        System_ReapChildren();
        const int rc = std::system(("rm -rf '" + dir_ + "'").c_str());
        (void)rc;
    }
    // The stand-in's arguments after its own name; empty when it never ran
    // within ten seconds.
    std::vector<std::string> Recorded() {
        for (int i = 0; i < 1000 && access(record_.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream f(record_, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        std::vector<std::string> args;
        std::string all = s.str();
        for (size_t at = 0; at < all.size();) {
            const size_t end = all.find('\0', at);
            args.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        if (!args.empty()) args.erase(args.begin());
        return args;
    }
    std::string dir_, record_;
};

TEST_F(Opener, AURLIsTheOpenersOneArgumentWhateverItHolds) {
    const std::string path = dir_ + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    ScopedEnv pathEnv("PATH", path.c_str());
    const std::string url = "http://example.org/a b?q=\"x\"&y=1|wc;$(touch " + dir_ + "/pwned)`id` 'q'";
    EXPECT_EQ(OpenURL(url.c_str()), 0);
    EXPECT_EQ(Recorded(), std::vector<std::string>{url});
    EXPECT_NE(access((dir_ + "/pwned").c_str(), F_OK), 0) << "no shell ran any part of it";
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(Opener, WithoutAnOpenerOnThePathTheLaunchFailsAndIsReported) {
    ScopedEnv pathEnv("PATH", (dir_ + "/empty").c_str());
    EXPECT_EQ(OpenURL("http://example.org"), 1);
    EXPECT_EQ(g_Reports, std::vector<std::string>{"Could not launch openUrl"});
    EXPECT_EQ(OpenURL("javascript:alert(1)"), 1);
    EXPECT_EQ(g_Reports.size(), 2u);
}

TEST(PosixLocale, TheFirstSetOfLcAllLcMessagesAndLang) {
    const struct {
        const char *all, *messages, *lang;
        const char *language, *region;
    } cases[] = {
        {nullptr, nullptr, "da_DK.UTF-8", "da", "DK"}, {nullptr, nullptr, "nb_NO.UTF-8", "no", "NO"},
        {nullptr, nullptr, "xx_XX", "--", "XX"},       {nullptr, nullptr, "C", "--", ""},
        {nullptr, nullptr, nullptr, "--", ""},         {"", "de_AT", "da_DK", "de", "AT"},
        {"fr_CA.UTF-8", "de_AT", "da_DK", "fr", "CA"},
    };
    for (const auto& c : cases) {
        ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(Platform_GetLanguage(), c.language) << (c.lang ? c.lang : "(none)");
        EXPECT_EQ(Platform_GetRegion(), c.region) << (c.lang ? c.lang : "(none)");
    }
}

TEST(PosixNetwork, ConnectedWhenTheKernelShowsARunningInterfaceWithAnAddressBesideLoopback) {
    // The kernel's flags of each interface as SIOCGIFFLAGS gives them
    // (IFF_UP 0x1, IFF_LOOPBACK 0x8, IFF_RUNNING 0x40), and whether ip(8)
    // lists an address on it.
    const std::string oracle = CaptureOutput(
        "python3 -c \"\n"
        "import fcntl, socket, struct, subprocess\n"
        "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
        "for _, name in socket.if_nameindex():\n"
        "    flags = struct.unpack('16sH', fcntl.ioctl(s, 0x8913, struct.pack('16sH', name.encode(), 0)))[1]\n"
        "    addr = 'inet' in subprocess.run(['ip', '-o', 'addr', 'show', 'dev', name], capture_output=True, "
        "text=True).stdout\n"
        "    if flags & 0x49 == 0x41 and addr: print('yes', name)\n"
        "\"");
    EXPECT_EQ(System_IsNetworkConnected(), oracle.find("yes") != std::string::npos) << oracle;
    EXPECT_EQ(Platform_IsNetworkConnected(), System_IsNetworkConnected());
}

}  // namespace
