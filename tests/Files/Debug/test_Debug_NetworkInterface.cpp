// The remote debugger in a booted byte-code world: the breakpoint table and
// the reply writers, packets handed straight to the dispatcher (status,
// batch, heartbeat, unknown commands, requests that end early), console
// capture, the service thread answering while the main thread blocks, the
// ping on the engine clock, and the Python client stepping and breaking the
// game over 127.0.0.1 while the world runs its frames.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <map>

#include "DebuggerWorld.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Code/VM_Load.h"
#include "Files/Networking/Network_Protocol.h"

namespace {

using namespace debugtest;
using assetwriter::AssetWriter;

// obj_a's step event calls scr_a on its line 2; both have source text.
constexpr char kStep[] = R"(.line 1
push.d 1
pop.v.d self.a
.line 2
call:
call.i scr_a 0
popz.v
.line 3
push.d 2
pop.v.d self.b
exit.i)";
constexpr char kScript[] = R"(.line 1
push.d 3
pop.v.d self.c
.line 2
push.d 4
pop.v.d self.d
exit.i)";

// Code entries are numbered in the order of the AddCode calls: scr_a is 0 and obj_a_Step is 1.
// Both codeIndex values here and VM_GetCodeEntry(1) in the tests rest on that order. Each source
// text has one line for each .line mark of its byte code, so the two must change together.
AssetWriter StepGame() {
    AssetWriter w;
    w.header().projectName = "DebugSteps";
    w.byteCode().instances = {"a", "b", "c", "d"};
    w.AddScript({.name = "scr_a", .codeIndex = 0});
    w.AddObject({.name = "obj_a", .events = {{.type = 3, .subtype = 0, .codeIndex = 1}}});
    w.AddRoom({.name = "rm", .speed = 60, .instances = {{.x = 5, .y = 6, .object = 0}}});
    w.AddCode({.name = "scr_a", .text = kScript, .source = "c = 3;\nd = 4;\n"});
    w.AddCode({.name = "obj_a_Step", .text = kStep, .source = "a = 1;\nscr_a();\nb = 2;\n"});
    return w;
}

class DebuggerTest : public DebuggerWorld {};

// ------------------------------------------------------------ the table

TEST_F(DebuggerTest, ATwiceAddedAddressTakesOneEntryAndNo256thIsAdded) {
    ASSERT_TRUE(Start(StepGame())) << miniworld::g_Log;
    // 300 instruction words of one pattern: a word that still reads 0x11111111 has not been
    // patched.
    std::vector<uint8_t> code(4 * 300, 0x11);
    VM_ForgetBreakpoints();
    VM_AddBreakpoint(&code[0]);
    VM_AddBreakpoint(&code[0]);
    EXPECT_EQ(VM_BreakpointCount(), 1);
    // Word 0 is in the table already, so i = 1 to 254 bring it to 255 entries, and the adds for
    // 255 to 299 change nothing.
    for (int i = 1; i < 300; ++i) VM_AddBreakpoint(&code[4 * i]);
    EXPECT_EQ(VM_BreakpointCount(), 255);
    // Entries lie in the order they were added, so entry 254 holds word 254, while slot 255 can be
    // read but stays null.
    EXPECT_EQ(VM_Breakpoints[255].address, nullptr);
    EXPECT_EQ(VM_Breakpoints[254].address, &code[4 * 254]);
    VM_InstallBreakpoints();
    EXPECT_EQ(Get<uint32_t>(code, 0), BREAK_WORD);
    // Word 255 got no entry, so installing the breakpoints leaves it as it was.
    EXPECT_EQ(Get<uint32_t>(code, 4 * 255), 0x11111111u);
    VM_RemoveBreakpoint(&code[4]);  // installed: the word stays patched until the lift
    VM_LiftBreakpoints();
    EXPECT_EQ(Get<uint32_t>(code, 0), 0x11111111u);
    EXPECT_EQ(VM_BreakpointCount(), 254);
    // The entries point into the local vector, so the table has to be emptied before the vector is
    // freed at the end of the test.
    VM_ForgetBreakpoints();
}

TEST_F(DebuggerTest, PageCountsFollowTheirStart) {
    struct Case {
        // The start is passed by pointer and may be rewritten; startAfter is what the caller finds
        // in it afterwards.
        int32_t total, start, count, startAfter;
    };
    // A start of 0 or more gives total - start entries, at least 0 and at most 50: 120 from 100
    // gives 20, 120 from 130 gives 0, 120 from 0 gives 50. A negative start asks for everything
    // and becomes 0, but gets entries only when the total is small: 30 are all sent, while 60 and
    // 120 send the total alone.
    const Case cases[] = {{120, 100, 20, 100}, {120, 130, 0, 130}, {120, -1, 0, 0}, {30, -1, 30, 0},
                          {60, -1, 0, 0},      {60, 40, 20, 40},   {60, 70, 0, 70}, {120, 0, 50, 0}};
    for (const Case& c : cases) {
        Buffer_Standard b(0, buffer_grow, 1);
        int32_t start = c.start;
        EXPECT_EQ(VM_WritePageCount(&b, c.total, &start), c.count) << c.total << " " << c.start;
        EXPECT_EQ(start, c.startAfter);
        // Two words are written, the full total and then the count of this page, so a client
        // learns the size even when no entry follows.
        ASSERT_EQ(b.seekPos, 8);
        const std::vector<uint8_t> bytes(b.GetData(), b.GetData() + 8);
        EXPECT_EQ(Get<uint32_t>(bytes, 0), static_cast<uint32_t>(c.total));
        EXPECT_EQ(Get<uint32_t>(bytes, 4), static_cast<uint32_t>(c.count));
    }
}

TEST_F(DebuggerTest, ValuesGoOutAsTheirKindWordAndPayload) {
    Buffer_Standard b(0, buffer_grow, 1);
    RValue big;
    big.kind = KIND_INT64;
    big.v64 = 0x123456789ABCDEF0;
    VM_WriteValue(big, &b);
    RValue small;
    small.kind = KIND_INT32 | 0x20000000;  // upper bits go out with the kind
    small.v32 = -5;
    VM_WriteValue(small, &b);
    RValue text;
    text.kind = KIND_STRING;
    // A string value without a string is written as the text "<null>", so a reader still finds a
    // length and characters after the kind word.
    text.pString = nullptr;
    VM_WriteValue(text, &b);
    RValue undefined;
    VM_WriteValue(undefined, &b);
    const std::vector<uint8_t> bytes(b.GetData(), b.GetData() + b.seekPos);
    // The int64 takes 4 + 8 bytes, the int32 4 + 4, the string 4 for its kind, 4 for its length
    // and 7 for its text, and the undefined value its kind word alone. That makes 39, with the
    // last kind word at offset 35.
    ASSERT_EQ(bytes.size(), 12u + 8u + 4u + 7u + 4u + 4u);
    EXPECT_EQ(Get<uint32_t>(bytes, 0), 10u);
    EXPECT_EQ(Get<uint64_t>(bytes, 4), 0x123456789ABCDEF0u);
    EXPECT_EQ(Get<uint32_t>(bytes, 12), KIND_INT32 | 0x20000000u);
    EXPECT_EQ(Get<int32_t>(bytes, 16), -5);
    EXPECT_EQ(Get<uint32_t>(bytes, 20), 1u);
    // The length counts the terminating zero: six characters and one more byte.
    EXPECT_EQ(Get<uint32_t>(bytes, 24), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[28]), 6), "<null>");
    EXPECT_EQ(Get<uint32_t>(bytes, 35), static_cast<uint32_t>(KIND_UNDEFINED));
}

// ------------------------------------------------------------ packets

TEST_F(DebuggerTest, BatchesHeartbeatsAndUnknownCommands) {
    ASSERT_TRUE(Start(StepGame())) << miniworld::g_Log;
    std::vector<uint8_t> zero;
    Put<int32_t>(&zero, 0);
    const std::vector<uint8_t> batch = Serve(Packet(19, zero));
    // A reply opens with a 12-byte header: the magic word, the size of the whole reply with the
    // header counted in, and the command. The batch adds its count, which makes 16.
    ASSERT_EQ(batch.size(), 16u);
    EXPECT_EQ(Get<uint32_t>(batch, 0), DEBUG_MAGIC);
    EXPECT_EQ(Get<uint32_t>(batch, 4), 16u);
    EXPECT_EQ(Get<uint32_t>(batch, 8), 19u);
    EXPECT_EQ(Get<uint32_t>(batch, 12), 0u);
    // An unknown command sent alone gets no reply at all, not even a header.
    for (uint32_t unknown : {0u, 5u, 20u, 0xFFFFFFFFu}) EXPECT_TRUE(Serve(Packet(unknown)).empty()) << unknown;
    const std::vector<uint8_t> beat = Serve(Packet(15));
    ASSERT_EQ(beat.size(), 16u);
    EXPECT_EQ(Get<uint32_t>(beat, 12), 0xFFFFFFFFu);
    // A batch whose count runs past its entries stops at the request's end.
    std::vector<uint8_t> lying;
    Put<int32_t>(&lying, 1000000);
    Put<int32_t>(&lying, 42);
    const std::vector<uint8_t> cut = Serve(Packet(19, lying));
    // Header 12, count 4 and one word for the single entry that was really there. Inside a batch
    // the unknown command 42 is echoed, unlike one sent alone.
    ASSERT_EQ(cut.size(), 20u);
    EXPECT_EQ(Get<uint32_t>(cut, 4), 20u);
    EXPECT_EQ(Get<uint32_t>(cut, 16), 42u);
    // A packet shorter than its command word is not served.
    const std::vector<uint8_t> status = Packet(1);
    EXPECT_TRUE(Serve(std::vector<uint8_t>(status.begin(), status.begin() + 12)).empty());
}

TEST_F(DebuggerTest, CaptureKeepsWholeLinesUpTo32766AndStatusSendsThemOnce) {
    ASSERT_TRUE(Start(StepGame())) << miniworld::g_Log;
    Buffer_Standard drain(0, buffer_grow, 1);
    // Start-up may have printed already; writing the text out empties the capture, so the lengths
    // below count from zero.
    Debug_WriteConsoleText(&drain);
    const std::string full(32766, 'x');
    Debug_CaptureConsoleText(full.c_str());
    EXPECT_EQ(Debug_View().captureLength, 32766);
    // The buffer is full, so this text is dropped whole and what was captured before stays.
    Debug_CaptureConsoleText("y");
    EXPECT_EQ(Debug_View().captureLength, 32766);
    Debug_WriteConsoleText(&drain);
    // One character over the limit is refused even by an empty buffer; the text is not cut to fit.
    Debug_CaptureConsoleText(std::string(32767, 'z').c_str());
    EXPECT_EQ(Debug_View().captureLength, 0);

    Debug_CaptureConsoleText("hello there\n");
    // The game is paused from here on, as the word at offset 12 of both status replies shows.
    Serve(Packet(3));
    std::vector<uint8_t> request;
    Put<uint32_t>(&request, 77);
    Put<int32_t>(&request, 0);
    for (int round = 0; round < 2; ++round) {
        const std::vector<uint8_t> r = Serve(Packet(1, request));
        ASSERT_GE(r.size(), 40u);
        EXPECT_EQ(Get<uint32_t>(r, 4), r.size());
        EXPECT_EQ(Get<uint32_t>(r, 12), 1u) << "paused";
        EXPECT_EQ(Get<uint32_t>(r, 16), 77u) << "echo";
        EXPECT_EQ(Get<uint64_t>(r, 28), 0u);
        const uint32_t n = Get<uint32_t>(r, 36);
        // The length at offset 36 counts the terminating zero, which n - 1 leaves out. The text is
        // searched, not compared, since other console output may stand around the line.
        const std::string text(reinterpret_cast<const char*>(&r[40]), n - 1);
        EXPECT_EQ(text.find("hello there") != std::string::npos, round == 0) << text;
    }
    // A status request that ends early: its header alone.
    std::vector<uint8_t> half;
    Put<uint32_t>(&half, 5);
    // Only the first of the request's two words is present, so not even its echo at offset 16 is
    // sent.
    EXPECT_EQ(Serve(Packet(1, half)).size(), 12u);
}

TEST_F(DebuggerTest, BreakpointsTakeOnlyInstructionStartsOfLoadedBodies) {
    ASSERT_TRUE(Start(StepGame())) << miniworld::g_Log;
    const VMCodeEntry* step = VM_GetCodeEntry(1);
    ASSERT_NE(step, nullptr);
    // The client never handles a raw pointer: a handle is a fixed base plus the body's offset, and
    // resolving it leads back to the address in memory.
    const uint64_t handle = Debug_BodyHandle(step->body);
    EXPECT_EQ(handle, kDebugBodyHandleBase + step->bodyOffset);
    EXPECT_EQ(Debug_ResolveCodeAddress(handle), step->body);
    // push.d's operand, the middle of a word, the end, and nothing at all.
    for (uint64_t bad : {handle + 4, handle + 8, handle + 2, handle + step->length, uint64_t{0}, uint64_t{0xFFFFFFFF}})
        EXPECT_EQ(Debug_ResolveCodeAddress(bad), nullptr) << std::hex << bad;
    // push.d is a 4-byte word with an 8-byte operand, so the next instruction starts at offset 12.
    EXPECT_EQ(Debug_ResolveCodeAddress(handle + 12), step->body + 12);
    std::vector<uint8_t> set;
    // Two entries, each a 64-bit address and a word. The first address lies inside an operand and
    // is refused; the second must still be taken, which leaves a count of 1.
    Put<uint32_t>(&set, 2);
    Put<uint64_t>(&set, handle + 4);
    Put<uint32_t>(&set, 1);
    Put<uint64_t>(&set, handle);
    Put<uint32_t>(&set, 1);
    EXPECT_TRUE(Serve(Packet(9, set)).empty());
    EXPECT_EQ(VM_BreakpointCount(), 1);
    EXPECT_NE(miniworld::g_Log.size(), 0u);
}

// ------------------------------------------------------------ stepping with the client

std::vector<std::string> g_Stops;
// The wait hook is a plain function pointer and can carry no state, so the real one and the list
// of stops are kept in globals.
bool (*g_RealWait)() = nullptr;
// Notes where the game stopped as "name:line", then hands on to the real wait, so the client still
// decides when the game goes on.
bool RecordingWait() {
    const VMFrame* f = VM_CurrentFrame;
    g_Stops.push_back(f != nullptr ? std::string(f->name) + ":" + std::to_string(VM_LineAt(f, f->pc)) : "none");
    return g_RealWait();
}

TEST_F(DebuggerTest, TheClientStepsIntoOverAndOutAndADisconnectResumes) {
    ASSERT_TRUE(Start(StepGame())) << miniworld::g_Log;
    VMDebugger d = VM_Debugger();
    // Saved before the hook is replaced; the other way round RecordingWait would call itself
    // without end.
    g_RealWait = d.waitWhilePaused;
    d.waitWhilePaused = RecordingWait;
    VM_SetDebugger(d);
    g_Stops.clear();
    // The same text is assembled again just to learn the byte offset of its call label, which the
    // client needs to place its breakpoint.
    const auto body = assetwriter::AssembleBody(kStep);
    StartClient({"steps", LoginFile(), "obj_a_Step", "scr_a", std::to_string(body.labels.at("call"))});
    const std::string out = FinishClient([this] { world_.Frames(1); });
    EXPECT_EQ(Failures(out), "") << out;
    const std::vector<std::string> want = {"obj_a_Step:2", "scr_a:1",      "obj_a_Step:2", "obj_a_Step:3",
                                           "obj_a_Step:2", "obj_a_Step:3", "obj_a_Step:1", "obj_a_Step:2"};
    EXPECT_EQ(g_Stops, want);
    // The disconnect while paused resumed the game: the step ran on.
    world_.Frames(3);
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_EQ(VM_BreakpointCount(), 0);
    EXPECT_FALSE(Debug_IsConnected());
}

TEST_F(DebuggerTest, ABreakpointOnAPushRunsItWithItsOperandAndStaysInPlace) {
    ASSERT_TRUE(Start(StepGame())) << miniworld::g_Log;
    const VMCodeEntry* step = VM_GetCodeEntry(1);
    uint8_t* at = Debug_ResolveCodeAddress(Debug_BodyHandle(step->body));
    ASSERT_NE(at, nullptr);
    // Read before the breakpoint is installed; afterwards the code holds BREAK_WORD here.
    const uint32_t word = Get<uint32_t>(std::vector<uint8_t>(at, at + 4), 0);
    VM_AddBreakpoint(at);
    VM_InstallBreakpoints();
    // The pause loop answers at once, as a run command would.
    VMDebugger d = VM_Debugger();
    g_RealWait = d.waitWhilePaused;
    // During the pause the code at pc must show the original word, not the patch. Returning false
    // ends the wait at once.
    d.waitWhilePaused = [] {
        uint32_t w;
        std::memcpy(&w, VM_CurrentFrame->code + VM_CurrentFrame->pc, 4);
        g_Stops.push_back(std::to_string(w));
        return false;
    };
    VM_SetDebugger(d);
    g_Stops.clear();
    world_.Frames(2);
    // One stop for each of the two frames. A patch not put back after the first stop would give
    // only one.
    EXPECT_EQ(g_Stops, (std::vector<std::string>{std::to_string(word), std::to_string(word)}));
    EXPECT_EQ(Get<uint32_t>(std::vector<uint8_t>(at, at + 4), 0), BREAK_WORD);
    VM_LiftBreakpoints();
    EXPECT_EQ(Get<uint32_t>(std::vector<uint8_t>(at, at + 4), 0), word);
    VM_ForgetBreakpoints();
}

// ------------------------------------------------------------ threads and the ping

// A blocking client on the main thread, as a dialog blocks it, while the
// service thread answers.
int Dial(int32_t port) {
    // Returns a connected socket that the caller closes, or -1 with the socket closed already.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    // Reads give up after 10 seconds, so a debugger that stays silent fails the test and does not
    // hang it.
    timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return fd;
}
// TCP may deliver a message in pieces, so this reads on until n bytes are in. A closed connection,
// an error or the timeout gives false, with out perhaps partly filled.
bool ReadExact(int fd, void* out, size_t n) {
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        const ssize_t r = recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

TEST_F(DebuggerTest, TheServiceThreadAnswersWhileTheMainThreadBlocks) {
    ASSERT_TRUE(Start(StepGame())) << miniworld::g_Log;
    const uint64_t token = Debug_View().token;
    Debug_StartServiceThread();
    const int fd = Dial(port_);
    ASSERT_GE(fd, 0);
    char greeting[NET_GREETING_SIZE];
    ASSERT_TRUE(ReadExact(fd, greeting, sizeof greeting));
    EXPECT_STREQ(greeting, NET_GREETING);
    // The 64-bit token goes out as two words, the low one first: 0x1122334455667788 would be sent
    // as 0x55667788, 0x11223344.
    const uint32_t login[4] = {static_cast<uint32_t>(token), static_cast<uint32_t>(token >> 32), 16, 0};
    ASSERT_EQ(send(fd, login, sizeof login, 0), static_cast<ssize_t>(sizeof login));
    // All three words are read though one is checked; left in the socket, the others would be
    // taken for the first heartbeat's reply.
    uint32_t answer[3];
    ASSERT_TRUE(ReadExact(fd, answer, sizeof answer));
    EXPECT_EQ(answer[0], NET_ANSWER_WORD1);
    // No frame runs in this loop, so only the service thread can be answering.
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> beat = Packet(15);
        ASSERT_EQ(send(fd, beat.data(), beat.size(), 0), 16);
        uint32_t reply[4];
        ASSERT_TRUE(ReadExact(fd, reply, sizeof reply));
        EXPECT_EQ(reply[0], DEBUG_MAGIC);
        EXPECT_EQ(reply[1], 16u);
        EXPECT_EQ(reply[3], 0xFFFFFFFFu);
    }
    // Stopping the thread keeps the connection. The frames below serve it again and notice that
    // the client has closed it.
    Debug_StopServiceThread();
    EXPECT_TRUE(Debug_IsConnected());
    close(fd);
    world_.Frames(2);
    EXPECT_FALSE(Debug_IsConnected());
}

TEST_F(DebuggerTest, PingsAreNeverCloserThanHalfASecondOnTheEngineClock) {
    const int32_t pingPort = nettest::FreePort(SOCK_DGRAM);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(pingPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bound before the game starts, so that the socket queues every ping until the loop at the end
    // reads them.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_TRUE(Start(StepGame(), {"-debuggerping", std::to_string(pingPort)})) << miniworld::g_Log;
    EXPECT_TRUE(Debug_View().pingEnabled);
    std::vector<uint64_t> times;
    uint64_t last = Debug_View().lastPingTime;
    for (int frame = 0; frame < 300; ++frame) {
        world_.Frames(1);
        if (Debug_View().lastPingTime != last) {
            last = Debug_View().lastPingTime;
            times.push_back(last);
        }
    }
    // Three pings give at least two gaps to measure.
    ASSERT_GE(times.size(), 3u);
    // The clock counts microseconds, and a gap of exactly 500000 is still too short.
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 500001u);
    // Each went out framed: {0xDEADC0DE, 12, 8} "QLS:Ping".
    size_t received = 0;
    uint8_t datagram[64];
    // Once the queue is empty recv returns -1 and the loop ends. A datagram of another length than
    // 12 + 8 bytes would end it too, and the count below would then not match.
    while (recv(fd, datagram, sizeof datagram, MSG_DONTWAIT) == 20) {
        ++received;
        EXPECT_EQ(Get<uint32_t>(std::vector<uint8_t>(datagram, datagram + 20), 0), NET_PACKET_MAGIC);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(datagram + 12), 8), "QLS:Ping");
    }
    EXPECT_EQ(received, times.size());
    close(fd);
}

}  // namespace
