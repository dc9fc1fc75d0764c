// Game end over the real start-up and shutdown: files a game left open are
// closed and written back at a normal end, text files included; after a
// fatal error a text file open for writing is not written back, so the
// stored file keeps what it held.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/RunSettings.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Object_Async.h"
#include "Platform/Http/Http.h"
#include "Top/Quillon.h"
#include "support/HttpLoopback.h"
#include "support/MiniWorld.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string("<missing>");
}

RValue Text(const char* t) {
    RValue v;
    ZZCreateString(&v, t);
    return v;
}
RValue Number(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

// Calls a built-in by name as compiled code does. The list's values are
// taken over bitwise (a braced list's own elements are never released), and
// released afterwards.
double Builtin(const char* name, std::initializer_list<RValue> list) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    std::vector<RValue> args(list.size());
    std::memcpy(static_cast<void*>(args.data()), list.begin(), list.size() * sizeof(RValue));
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result;
    ZZCallBuiltin(nullptr, nullptr, &result, static_cast<int32_t>(args.size()), id, pointers.data());
    for (RValue& a : args) a.Free();
    const double d = result.Kind() == KIND_REAL ? result.val : 0;
    result.Free();
    return d;
}

class GameEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/quill_gameend_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        ASSERT_EQ(mkdir((root_ + "/data").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root_ + "/work").c_str(), 0755), 0);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir((root_ + "/work").c_str()), 0);
        const char* xdg = getenv("XDG_DATA_HOME");
        oldXdg_ = xdg != nullptr ? xdg : "";
        hadXdg_ = xdg != nullptr;
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        save_ = root_ + "/data/FileEnd";
        // Reports go to the output console only; no dialog waits for a user.
        g_CommandLineOptions.errorDialogsShown = false;
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
    }
    void TearDown() override {
        world_.Stop();
        Error_ClearEndedOnError();
        g_CommandLineOptions.errorDialogsShown = true;
        if (hadXdg_) {
            setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        EXPECT_EQ(std::system(("rm -rf '" + root_ + "'").c_str()), 0);
    }
    // A one-room game whose room creation code runs code.
    bool StartWith(std::function<void()> code) {
        miniworld::g_Code[0] = [code](CInstance*, CInstance*) { code(); };
        assetwriter::AssetWriter w;
        w.header().projectName = "FileEnd";
        assetwriter::Room room = miniworld::EmptyRoom();
        room.creationCode = 0;
        w.AddRoom(room);
        return world_.Start(w);
    }
    // The files the code leaves open: a text file and a binary file, each
    // replacing an older stored copy.
    void LeaveFilesOpen() {
        const double text = Builtin("file_text_open_write", {Text("end.txt")});
        EXPECT_GE(text, 1);
        Builtin("file_text_write_string", {Number(text), Text("line one\nline two")});
        const double bin = Builtin("file_bin_open", {Text("end.bin"), Number(1)});
        EXPECT_GE(bin, 1);
        Builtin("file_bin_write_byte", {Number(bin), Number(0x5A)});
        Builtin("ini_open", {Text("end.ini")});
        Builtin("ini_write_string", {Text("s"), Text("k"), Text("v")});
    }
    void StoreOldCopies() {
        ASSERT_EQ(mkdir(save_.c_str(), 0755), 0);
        std::ofstream(save_ + "/end.txt", std::ios::binary) << "old text";
        std::ofstream(save_ + "/end.bin", std::ios::binary) << "old bin";
        std::ofstream(save_ + "/end.ini", std::ios::binary) << "[old]\r\n";
    }

    miniworld::MiniWorld world_;
    std::string root_, oldCwd_, oldXdg_, save_;
    bool hadXdg_ = false;
};

TEST_F(GameEndTest, ANormalEndWritesBackEveryFileLeftOpenTextIncluded) {
    StoreOldCopies();
    ASSERT_TRUE(StartWith([this] { LeaveFilesOpen(); })) << miniworld::g_Log;
    EXPECT_EQ(ReadAll(save_ + "/end.txt"), "old text") << "nothing is written while the file is open";
    world_.Frames(2);
    world_.Stop();
    EXPECT_EQ(ReadAll(save_ + "/end.txt"), "line one\r\nline two");
    EXPECT_EQ(ReadAll(save_ + "/end.bin"), "\x5A");
    EXPECT_EQ(ReadAll(save_ + "/end.ini"), "[s]\r\nk=\"v\"\r\n[old]\r\n");
}

TEST_F(GameEndTest, AfterAFatalErrorAHalfWrittenTextNeverReplacesTheStoredOne) {
    StoreOldCopies();
    ASSERT_TRUE(StartWith([this] {
        LeaveFilesOpen();
        Error_ReportFatal("the game failed");
    })) << miniworld::g_Log;
    world_.Frames(2);
    EXPECT_TRUE(Error_EndedOnError());
    world_.Stop();
    EXPECT_EQ(ReadAll(save_ + "/end.txt"), "old text");
    EXPECT_EQ(ReadAll(save_ + "/end.ini"), "[old]\r\n");
    EXPECT_EQ(ReadAll(save_ + "/end.bin"), "\x5A") << "binary files are written back all the same";
}

TEST_F(GameEndTest, TheFamilyIsRegisteredAfterTheFileStepInTheFixedOrder) {
    ASSERT_TRUE(StartWith([] {})) << miniworld::g_Log;
    const size_t at = miniworld::g_Log.find("File..");
    ASSERT_NE(at, std::string::npos);
    int32_t first = -1, last = -1, math = -1, ds = -1;
    ASSERT_TRUE(Code_Function_Find("file_bin_open", &first));
    ASSERT_TRUE(Code_Function_Find("zip_unzip", &last));
    ASSERT_TRUE(Code_Function_Find("ds_set_precision", &ds));
    ASSERT_TRUE(Code_Function_Find("abs", &math));
    EXPECT_EQ(last - first, 71) << "72 names in one run";
    EXPECT_LT(math, first);
    EXPECT_GT(ds, last);
    const char* name = nullptr;
    int32_t argc = 0;
    uint8_t flag = 1;
    Code_Function_Get(first + 68, &name, nullptr, &argc, &flag);
    EXPECT_STREQ(name, "http_request");
    EXPECT_EQ(argc, 4);
    EXPECT_EQ(flag, 0);
}

}  // namespace

// Start-up hands the file built-ins the HTTP client (the test back end
// answers from its script): http_get and http_post_string make listed
// requests, which an asynchronous pass delivers once their workers end.
TEST_F(GameEndTest, StartUpGivesTheHttpBuiltinsTheHttpClient) {
    HttpTest_Reset();
    HttpTest_SetResponse("http://127.0.0.1/greeting.txt", 200, {'h', 'i'});
    double get = -2, post = -2;
    ASSERT_TRUE(StartWith([&] {
        get = Builtin("http_get", {Text("http://127.0.0.1/greeting.txt")});
        post = Builtin("http_post_string", {Text("http://127.0.0.1/p"), Text("q=1")});
    })) << miniworld::g_Log;
    EXPECT_GE(get, 0);
    EXPECT_EQ(post, get + 1);
    EXPECT_NE(AsyncRequests_Find(static_cast<int32_t>(get)), nullptr);
    EXPECT_TRUE(support::StepUntil([this] { world_.Frames(1); }, [&] {
        return AsyncRequests_Find(static_cast<int32_t>(get)) == nullptr &&
               AsyncRequests_Find(static_cast<int32_t>(post)) == nullptr;
    })) << "delivered in an asynchronous pass";
    HttpTest_Reset();
}
