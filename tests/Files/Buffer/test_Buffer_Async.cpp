// Asynchronous buffer save and load over the program's start-up: files land
// in "<group>/<name>" of the save area, results arrive as the other event
// 72 with {"id", "status", "error"}, a pending load keeps its buffer, an
// over-long path is refused, and each boot starts with an empty table.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/FunctionTestSupport.h"
#include "Files/Object/Object_Async.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "support/MiniWorld.h"

using namespace fntest;

namespace {

using miniworld::g_Code;

constexpr int32_t kAsync72 = 1;

// What one event 72 saw in async_load.
struct Seen {
    double id, status, error;
    int32_t map;
};
std::vector<Seen> g_Seen;
std::vector<std::string> g_Reports;

double Entry(int32_t map, const char* key) {
    CDS_Map* m = DsMap_Get(map);
    if (m == nullptr) return -999;
    RValue k{};
    ZZSetString(&k, key);
    CDS_MapEntry* e = m->FindEntry(&k);
    k.Free();
    return e != nullptr && e->value.Kind() == KIND_REAL ? e->value.val : -998;
}

double N(const char* name, std::initializer_list<RValue> args) { return CallReal(name, args); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A grow buffer holding the bytes of text; its index.
int32_t BufferOf(const std::string& text) {
    const int32_t index = static_cast<int32_t>(N("buffer_create", {Real(1), Real(buffer_grow), Real(1)}));
    for (unsigned char c : text) N("buffer_write", {Real(index), Real(buffer_u8), Real(c)});
    return index;
}
// The bytes written or loaded so far (a grow buffer's size runs ahead).
std::string BytesOf(int32_t index) {
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) return "<none>";
    return std::string(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->usedSize));
}

class BufferAsyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/quill_bufasync_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        char* real = realpath(templ, nullptr);
        root = real;
        free(real);
        game = root + "/game";
        data = root + "/data";
        mkdir(game.c_str(), 0755);
        mkdir(data.c_str(), 0755);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        ASSERT_EQ(chdir(game.c_str()), 0);
        const char* xdg = getenv("XDG_DATA_HOME");
        hadXdg = xdg != nullptr;
        if (hadXdg) oldXdg = xdg;
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        save = data + "/bufproj";
        ASSERT_TRUE(StartWorld());
    }
    void TearDown() override {
        world.Stop();
        if (chdir(oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldCwd;
        if (hadXdg)
            setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        const std::string cmd = "rm -rf '" + root + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << root;
    }

    bool StartWorld() {
        g_Seen.clear();
        g_Reports.clear();
        g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        g_Code[kAsync72] = [](CInstance*, CInstance*) {
            g_Seen.push_back(
                {Entry(g_AsyncLoad, "id"), Entry(g_AsyncLoad, "status"), Entry(g_AsyncLoad, "error"), g_AsyncLoad});
        };
        assetwriter::AssetWriter w;
        w.header().projectName = "bufproj";
        w.AddObject({.name = "obj_saver", .events = {{.type = 7, .subtype = 72, .codeIndex = kAsync72}}});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances = {{.x = 0, .y = 0, .object = 0}};
        w.AddRoom(room);
        if (!world.Start(w)) {
            ADD_FAILURE() << miniworld::g_Log;
            return false;
        }
        // Reports are read by the tests; the program's report is not needed.
        Error_SetReportSink([](const char* text, bool) { g_Reports.push_back(text); });
        return true;
    }

    // One frame; the events 72 it delivered.
    std::vector<Seen> Frame() {
        g_Seen.clear();
        EXPECT_EQ(world.Frames(1), 1);
        return g_Seen;
    }

    std::string root, game, data, save, oldCwd, oldXdg;
    bool hadXdg = false;
    miniworld::MiniWorld world;
};

TEST_F(BufferAsyncTest, AGroupSavesIntoItsFolderAndLoadsBackAsOneEvent) {
    const int32_t a = BufferOf("alpha"), b = BufferOf("bravo!"), c = BufferOf("charlie");
    Call("buffer_async_group_begin", {Str("slot1")}).Free();
    EXPECT_EQ(N("buffer_save_async", {Real(a), Str("a.bin"), Real(0), Real(5)}), -1);
    EXPECT_EQ(N("buffer_save_async", {Real(b), Str("b.bin"), Real(1), Real(4)}), -1);
    EXPECT_EQ(N("buffer_save_async", {Real(c), Str("c.bin"), Real(0), Real(0)}), -1);
    const double id = N("buffer_async_group_end", {});
    ASSERT_GE(id, 0);
    EXPECT_FALSE(Exists(save + "/slot1")) << "written before the asynchronous pass";

    std::vector<Seen> seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, id);
    EXPECT_EQ(seen[0].status, 1);
    EXPECT_EQ(seen[0].error, 0);
    EXPECT_EQ(DsMap_Get(seen[0].map), nullptr) << "the event's map outlived it";
    EXPECT_EQ(ReadFile(save + "/slot1/a.bin"), "alpha");
    EXPECT_EQ(ReadFile(save + "/slot1/b.bin"), "ravo");
    EXPECT_TRUE(Exists(save + "/slot1/c.bin"));
    EXPECT_EQ(ReadFile(save + "/slot1/c.bin"), "");

    // Back in: a fixed buffer grows to take the whole file; a count and an
    // offset place part of one.
    const int32_t fixed = static_cast<int32_t>(N("buffer_create", {Real(2), Real(buffer_fixed), Real(1)}));
    const int32_t part = BufferOf("xxxxxx");
    Call("buffer_async_group_begin", {Str("slot1")}).Free();
    EXPECT_EQ(N("buffer_load_async", {Real(fixed), Str("a.bin"), Real(0), Real(-1)}), -1);
    EXPECT_EQ(N("buffer_load_async", {Real(part), Str("b.bin"), Real(2), Real(3)}), -1);
    const double loadId = N("buffer_async_group_end", {});
    seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, loadId);
    EXPECT_EQ(seen[0].status, 1);
    EXPECT_EQ(BytesOf(fixed), "alpha");
    EXPECT_EQ(BytesOf(part), "xxravx");
    EXPECT_TRUE(g_Reports.empty());
}

// Outside a group: the folder "default", then the bare name.
TEST_F(BufferAsyncTest, SingleCallsUseTheDefaultFolderAndLoadsFallBackToTheBareName) {
    const int32_t buf = BufferOf("one");
    const double saveId = N("buffer_save_async", {Real(buf), Str("x.dat"), Real(0), Real(3)});
    ASSERT_GE(saveId, 0);
    // The bytes were taken at the call.
    N("buffer_poke", {Real(buf), Real(0), Real(buffer_u8), Real('Z')});
    std::vector<Seen> seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, saveId);
    EXPECT_EQ(ReadFile(save + "/default/x.dat"), "one");

    const int32_t into = BufferOf("");
    const double loadId = N("buffer_load_async", {Real(into), Str("x.dat"), Real(0), Real(-1)});
    EXPECT_GT(loadId, saveId);
    seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 1);
    EXPECT_EQ(BytesOf(into), "one");

    ASSERT_EQ(unlink((save + "/default/x.dat").c_str()), 0);
    WriteFile(save + "/x.dat", "bare");
    N("buffer_load_async", {Real(into), Str("x.dat"), Real(0), Real(-1)});
    seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 1);
    EXPECT_EQ(BytesOf(into), "bare");
}

// Started requests join the head of the request list and posted results its
// tail; the pass delivers from the head.
TEST_F(BufferAsyncTest, RequestsStartedInOneStepArriveNewestFirst) {
    const int32_t buf = BufferOf("data");
    const double first = N("buffer_save_async", {Real(buf), Str("1.bin"), Real(0), Real(4)});
    const double second = N("buffer_load_async", {Real(BufferOf("")), Str("nowhere.bin"), Real(0), Real(-1)});
    Call("buffer_async_group_begin", {Str("g")}).Free();
    N("buffer_save_async", {Real(buf), Str("3.bin"), Real(0), Real(4)});
    const double third = N("buffer_async_group_end", {});
    Async_PostMapEvent(DsMap_CreateFromEntries(1, "id", 99.0, static_cast<const char*>(nullptr)), BUFFER_ASYNC_EVENT);
    const std::vector<Seen> seen = Frame();
    ASSERT_EQ(seen.size(), 4u);
    const double order[] = {third, second, first, 99};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(seen[i].id, order[i]) << i;
    EXPECT_EQ(seen[1].status, 0) << "the load found no file";
    EXPECT_EQ(ReadFile(save + "/g/3.bin"), "data");
}

TEST_F(BufferAsyncTest, AMissingFileFailsItsGroupAndLeavesTheBufferAlone) {
    const int32_t good = BufferOf("....");
    const int32_t other = BufferOf("keep");
    mkdir(save.c_str(), 0755);
    mkdir((save + "/g").c_str(), 0755);
    WriteFile(save + "/g/here.bin", "AB");
    Call("buffer_async_group_begin", {Str("g")}).Free();
    N("buffer_load_async", {Real(good), Str("here.bin"), Real(0), Real(-1)});
    N("buffer_load_async", {Real(other), Str("missing.bin"), Real(0), Real(-1)});
    N("buffer_async_group_end", {});
    std::vector<Seen> seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 0);
    EXPECT_EQ(seen[0].error, 0);
    EXPECT_EQ(BytesOf(good), "AB..");
    EXPECT_EQ(BytesOf(other), "keep");
}

// The buffer of a pending load stays in use until the request has run.
TEST_F(BufferAsyncTest, ScriptsCannotDeleteABufferWhileItsLoadIsPending) {
    mkdir(save.c_str(), 0755);
    mkdir((save + "/default").c_str(), 0755);
    WriteFile(save + "/default/in.bin", "data");
    const int32_t buf = BufferOf("");
    N("buffer_load_async", {Real(buf), Str("in.bin"), Real(0), Real(-1)});
    N("buffer_delete", {Real(buf)});
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0], "Cannot delete buffer, it's in use");
    ASSERT_NE(Buffer_Get(buf), nullptr);
    std::vector<Seen> seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 1);
    EXPECT_EQ(BytesOf(buf), "data");
    EXPECT_EQ(Buffer_Get(buf)->inUseCount, 0);
    N("buffer_delete", {Real(buf)});
    EXPECT_EQ(Buffer_Get(buf), nullptr);
    EXPECT_EQ(g_Reports.size(), 1u);
}

// Engine code deletes without asking; the load then fails instead of
// writing into freed memory or into the buffer that took the index next.
TEST_F(BufferAsyncTest, ALoadWhoseBufferEngineCodeDeletedFailsAndSparesTheNextBuffer) {
    mkdir(save.c_str(), 0755);
    mkdir((save + "/default").c_str(), 0755);
    WriteFile(save + "/default/in.bin", "data");
    const int32_t buf = BufferOf("old");
    N("buffer_load_async", {Real(buf), Str("in.bin"), Real(0), Real(-1)});
    Buffer_Delete(buf);
    const int32_t next = BufferOf("new");
    ASSERT_EQ(next, buf);
    std::vector<Seen> seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 0);
    EXPECT_EQ(BytesOf(next), "new");
    EXPECT_EQ(Buffer_Get(next)->inUseCount, 0);
}

// A path that does not fit is refused whole; it is never cut into another
// path (which would write somewhere else).
TEST_F(BufferAsyncTest, AnOverLongGroupPathIsRefusedNotCut) {
    const int32_t buf = BufferOf("payload");
    // Short components, long path: the file system would take it.
    std::string deep;
    for (int i = 0; i < 12; ++i) deep += std::string(90, static_cast<char>('a' + i)) + "/";
    ASSERT_GT(save.size() + 3 + deep.size(), 1024u);
    Call("buffer_async_group_begin", {Str("g")}).Free();
    N("buffer_save_async", {Real(buf), Str(deep + "f.bin"), Real(0), Real(7)});
    N("buffer_async_group_end", {});
    std::vector<Seen> seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 0);
    EXPECT_FALSE(Exists(save + "/g/" + std::string(90, 'a'))) << "something of the long path was written";

    // A group name longer than the folder path may be: refused as well.
    const std::string longGroup(1100, 'q');
    Call("buffer_async_group_begin", {Str(longGroup)}).Free();
    N("buffer_save_async", {Real(buf), Str("f.bin"), Real(0), Real(7)});
    N("buffer_async_group_end", {});
    seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 0);

    const int32_t into = BufferOf("same");
    Call("buffer_async_group_begin", {Str(longGroup)}).Free();
    N("buffer_load_async", {Real(into), Str("f.bin"), Real(0), Real(-1)});
    N("buffer_async_group_end", {});
    seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 0);
    EXPECT_EQ(BytesOf(into), "same");

    // The same nesting within the limit is written.
    const std::string shallow = std::string(90, 'a') + "/" + std::string(90, 'b') + "/f.bin";
    N("buffer_save_async", {Real(buf), Str(shallow), Real(0), Real(7)});
    seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 1);
    EXPECT_EQ(ReadFile(save + "/default/" + shallow), "payload");
}

// The seam start-up fills: a buffer posted with a map event is deleted after
// the event, unless the script replaced it at that index meanwhile.
TEST_F(BufferAsyncTest, PostedBuffersGoThroughTheTableStartUpInstalled) {
    const int32_t posted = BufferOf("p");
    Async_PostMapBufferEvent(DsMap_CreateFromEntries(1, "id", 5.0, static_cast<const char*>(nullptr)), posted, 72);
    ASSERT_EQ(Frame().size(), 1u);
    EXPECT_EQ(Buffer_Get(posted), nullptr);

    const int32_t first = BufferOf("q");
    Async_PostMapBufferEvent(DsMap_CreateFromEntries(1, "id", 6.0, static_cast<const char*>(nullptr)), first, 72);
    Buffer_Delete(first);
    const int32_t replaced = BufferOf("r");
    ASSERT_EQ(replaced, first);
    ASSERT_EQ(Frame().size(), 1u);
    EXPECT_EQ(BytesOf(replaced), "r");
}

// A pass ends with every buffer freed, a pending load and an open group
// included; the next boot starts at index 0 with no group open.
TEST_F(BufferAsyncTest, EachBootStartsWithAnEmptyTableAndNoGroup) {
    for (int i = 0; i < 40; ++i) BufferOf("z");
    EXPECT_EQ(Buffer_Capacity(), 64);
    N("buffer_load_async", {Real(3), Str("never.bin"), Real(0), Real(-1)});
    Call("buffer_async_group_begin", {Str("open")}).Free();
    N("buffer_save_async", {Real(4), Str("w.bin"), Real(0), Real(1)});
    world.Stop();
    EXPECT_EQ(Buffer_Capacity(), 0);
    EXPECT_FALSE(BufferAsync_GroupOpen());
    EXPECT_EQ(BufferAsync_PendingCount(), 0);
    ASSERT_TRUE(StartWorld());
    EXPECT_EQ(BufferOf("a"), 0);
    Call("buffer_async_group_begin", {Str("fresh")}).Free();
    EXPECT_TRUE(BufferAsync_GroupOpen());
    EXPECT_TRUE(g_Reports.empty());
}

}  // namespace
