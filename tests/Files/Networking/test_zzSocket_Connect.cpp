// Client connects: the blocking handshake and the stepwise one against
// Python servers on 127.0.0.1, refused and unanswered connects, name
// resolution through the test back end's table, and broadcasts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "NetTestSupport.h"

namespace {

using namespace nettest;

class Connects : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(net.Start()) << miniworld::g_Log; }
    // Runs the per-step connect progress until an event arrives; the fake
    // clock moves stepUs at every step.
    static void StepUntilEvent(zzSocket* s, uint64_t stepUs = 1000) {
        ASSERT_TRUE(PumpUntil([] { return !g_Events.empty(); },
                              [s, stepUs] {
                                  miniworld::MiniWorld::Spend(stepUs);
                                  s->ConnectStep();
                              }));
    }
    NetWorld net;
};

// ---------------------------------------------------------------- handshakes

struct HandshakeCase {
    const char* name;
    bool stepwise;
    const char* python;
    int32_t connectResult;  // of Connect
    int32_t succeeded;      // of the connect result event (stepwise)
    // The data event expected after the handshake (empty: none).
    const char* after;
};
void PrintTo(const HandshakeCase& c, std::ostream* os) { *os << c.name; }

const HandshakeCase kHandshakes[] = {
    {"BlockingAgainstAServerThatSplitsItsGreeting", false, R"(s = listener()
c, _ = s.accept()
c.sendall(proto.greeting[:5])
time.sleep(0.05)
c.sendall(proto.greeting[5:])
got = recv_exactly(c, 16)
c.sendall(proto.answer)
say('reply ok' if got == proto.reply else 'reply bad ' + got.hex())
hear()
)",
     0, -1, ""},
    {"BlockingWithAWrongAnswerFailsAndLeavesNoHandle", false, R"(s = listener()
c, _ = s.accept()
c.sendall(proto.greeting)
got = recv_exactly(c, 16)
c.sendall(proto.answer[4:8] + proto.answer[0:4] + proto.answer[8:])
say('reply ok' if got == proto.reply else 'reply bad ' + got.hex())
hear()
)",
     -1, -1, ""},
    {"StepwiseWhoseAnswerIsFollowedAtOnceByAPacket", true, R"(s = listener()
c, _ = s.accept()
c.sendall(proto.greeting)
got = recv_exactly(c, 16)
c.sendall(proto.answer + framed(b'right after'))
say('reply ok' if got == proto.reply else 'reply bad ' + got.hex())
hear()
)",
     0, 1, "right after"},
    {"StepwiseWithAWrongGreetingFails", true, R"(s = listener()
c, _ = s.accept()
c.sendall(b'Not the greeting!\0')
say('reply ok')
hear()
)",
     0, 0, ""},
};

class Handshakes : public Connects, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(Handshakes, AgainstAPythonServer) {
    const HandshakeCase& c = GetParam();
    Net_SetNonBlockingConnect(c.stepwise);
    PythonPeer peer(c.python);
    const int32_t port = peer.Port();
    ASSERT_GT(port, 0);
    zzSocket* s = NewTableSocket(NET_TYPE_TCP);
    EXPECT_EQ(s->Connect("127.0.0.1", port), c.connectResult);
    if (c.stepwise) {
        EXPECT_TRUE(s->connecting || s->handshaking);
        StepUntilEvent(s);
        ASSERT_EQ(g_Events.size(), 1u);
        EXPECT_EQ(g_Events[0].type, 4);
        EXPECT_EQ(g_Events[0].succeeded, c.succeeded);
        EXPECT_EQ(g_Events[0].socket, s->id);
        EXPECT_EQ(g_Events[0].id, s->id);
        EXPECT_EQ(g_Events[0].ip, "127.0.0.1");
        EXPECT_EQ(g_Events[0].port, port);
        EXPECT_FALSE(s->handshaking);
    }
    const bool connected = c.stepwise ? c.succeeded == 1 : c.connectResult == 0;
    EXPECT_EQ(s->handle != INVALID_SOCKET, connected);
    EXPECT_EQ(miniworld::g_Log.find("Socket Connected.\n") != std::string::npos, connected) << miniworld::g_Log;
    EXPECT_EQ(peer.ReadLine(), "reply ok");
    if (*c.after != 0) {
        ASSERT_TRUE(PumpUntil([] { return g_Events.size() == 2; }, [s] { s->ReadPackets(nullptr); }));
        EXPECT_EQ(g_Events[1].type, 3);
        EXPECT_EQ(g_Events[1].bytes, Bytes(c.after));
    }
    peer.WriteLine("done");
    EXPECT_EQ(peer.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Handshakes, ::testing::ValuesIn(kHandshakes),
                         [](const ::testing::TestParamInfo<HandshakeCase>& info) { return info.param.name; });

// A stepwise client whose server accepts and never greets: succeeded 0 once
// the connect time-out has passed on the engine's clock, not before.
TEST_F(Connects, AStepwiseClientWhoseServerNeverGreetsFailsAfterTheTimeOut) {
    Net_SetNonBlockingConnect(true);
    Net_SetConnectTimeout(3000);
    PythonPeer peer(R"(s = listener()
c, _ = s.accept()
hear()
)");
    const int32_t port = peer.Port();
    ASSERT_GT(port, 0);
    zzSocket* s = NewTableSocket(NET_TYPE_TCP);
    ASSERT_EQ(s->Connect("127.0.0.1", port), 0);
    ASSERT_TRUE(PumpUntil([s] { return s->handshaking; }, [s] { s->ConnectStep(); }));
    s->ConnectStep();  // the greeting is awaited from now on
    const uint64_t start = static_cast<uint64_t>(s->handshakeStart);
    miniworld::g_Now = start + 3000 * 1000;
    s->ConnectStep();
    EXPECT_TRUE(g_Events.empty()) << "failed before the time-out had passed";
    miniworld::g_Now = start + 3000 * 1000 + 1;
    s->ConnectStep();
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].type, 4);
    EXPECT_EQ(g_Events[0].succeeded, 0);
    EXPECT_EQ(s->handle, INVALID_SOCKET);
    EXPECT_NE(miniworld::g_Log.find("handshake wait1 time_expired"), std::string::npos);
    peer.WriteLine("done");
    EXPECT_EQ(peer.Wait(), 0);
}

// A port nothing listens on: -1 from a blocking connect, with the refusal as
// the last network error; succeeded 0 from a stepwise one.
TEST_F(Connects, AClosedPortFailsBlockingAndStepwise) {
    const int32_t port = FreePort();
    zzSocket* blocking = NewTableSocket(NET_TYPE_TCP);
    EXPECT_EQ(blocking->ConnectTCP("127.0.0.1", port), -1);
    EXPECT_EQ(Net_LastError(), WSAECONNREFUSED);
    EXPECT_EQ(blocking->handle, INVALID_SOCKET);

    Net_SetNonBlockingConnect(true);
    zzSocket* stepwise = NewTableSocket(NET_TYPE_TCP);
    ASSERT_EQ(stepwise->Connect("127.0.0.1", port), 0);
    StepUntilEvent(stepwise);
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].type, 4);
    EXPECT_EQ(g_Events[0].succeeded, 0);
    EXPECT_FALSE(stepwise->connecting);
    EXPECT_EQ(stepwise->handle, INVALID_SOCKET);
}

// A server whose backlog is full never completes the connect: with the
// time-out at 2000 the blocking connect gives up after about two seconds,
// and the socket, left without a handle, opens a new one for its next
// connect.
TEST_F(Connects, AFullBacklogTimesOutAndTheNextConnectOpensANewHandle) {
    PythonPeer peer(R"(full = socket.socket()
full.bind(('127.0.0.1', 0))
full.listen(0)
filler = socket.socket()
filler.setblocking(False)
filler.connect_ex(full.getsockname())
time.sleep(0.1)
s = listener()
say('PORT', full.getsockname()[1])
c, _ = s.accept()
hear()
)");
    const int32_t open = peer.Port(), full = peer.Port();
    ASSERT_GT(open, 0);
    ASSERT_GT(full, 0);
    Net_SetConnectTimeout(2000);
    zzSocket* s = NewTableSocket(NET_TYPE_TCP);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(s->ConnectTCP("127.0.0.1", full), -1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 8.0);
    EXPECT_NE(miniworld::g_Log.find("Socket timeout connecting\n"), std::string::npos);
    EXPECT_EQ(s->handle, INVALID_SOCKET);
    EXPECT_EQ(s->ConnectTCP("127.0.0.1", open), 0);
    EXPECT_NE(s->handle, INVALID_SOCKET);
    peer.WriteLine("done");
    EXPECT_EQ(peer.Wait(), 0);
}

// ---------------------------------------------------------------- names

struct NameCase {
    const char* host;
    const char* table;   // the resolver table's answer (null: none)
    int32_t tableError;  // ... or its error
    const char* text;    // what Net_ResolveText gives (null: does not resolve)
    bool looksUp;        // the resolver is asked
    int32_t lastError;   // when it does not resolve
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.host << '"'; }

const NameCase kNames[] = {
    {"localhost", nullptr, 0, "127.0.0.1", false, 0},
    {"LOCALHOST", "127.0.0.1", 0, "127.0.0.1", true, 0},
    {"10.20.30.40", nullptr, 0, "10.20.30.40", false, 0},
    {"255.255.255.255", nullptr, 0, "255.255.255.255", true, 0},
    {"game.example", "127.4.5.6", 0, "127.4.5.6", true, 0},
    {"no.such.host", nullptr, 0, nullptr, true, WSAHOST_NOT_FOUND},
    {"v6.only", nullptr, WSANO_DATA, nullptr, true, WSANO_DATA},
};

class Names : public Connects, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Names, ResolveThroughTheTable) {
    const NameCase& c = GetParam();
    if (c.table != nullptr || c.tableError != 0) SockFake_SetHost(c.host, c.table, c.tableError);
    char text[16];
    std::memset(text, 'x', sizeof text);
    Net_SetLastError(0);
    const bool resolved = Net_ResolveText(c.host, text);
    EXPECT_EQ(resolved, c.text != nullptr);
    if (resolved) {
        EXPECT_STREQ(text, c.text);
    } else {
        EXPECT_EQ(Net_LastError(), c.lastError);
    }
    EXPECT_EQ(SockFake_Queries(), c.looksUp ? std::vector<std::string>{c.host} : std::vector<std::string>{});
    if (resolved) return;
    // A name that does not resolve fails both users of the resolver, with
    // its code.
    zzSocket* tcp = NewTableSocket(NET_TYPE_TCP);
    Net_SetLastError(0);
    EXPECT_EQ(tcp->ConnectTCP(c.host, 5000), -1);
    EXPECT_EQ(Net_LastError(), c.lastError);
    EXPECT_EQ(tcp->handle, INVALID_SOCKET) << "no handle is opened for a name that does not resolve";
    zzSocket* udp = NewTableSocket(NET_TYPE_UDP);
    Net_SetLastError(0);
    EXPECT_EQ(udp->SendToHost(c.host, 5000, "x", 1), -1);
    EXPECT_EQ(Net_LastError(), c.lastError);
}

INSTANTIATE_TEST_SUITE_P(Cases, Names, ::testing::ValuesIn(kNames));

// The broadcast address written out is 15 characters: it fills the ip text
// exactly, zero included.
TEST_F(Connects, TheBroadcastAddressFillsTheIpTextExactly) {
    zzSocket* s = NewTableSocket(NET_TYPE_TCP);
    std::memset(s->ipText, 'x', sizeof s->ipText);
    EXPECT_EQ(s->ConnectTCP("255.255.255.255", 9), -1);  // the test back end keeps it on this machine
    EXPECT_EQ(std::string(s->ipText, 16), std::string("255.255.255.255\0", 16));
    EXPECT_EQ(s->port, 9);
    EXPECT_EQ(s->handle, INVALID_SOCKET);
}

// The first broadcast opens a second handle whatever the socket's type; the
// next one reuses it. The test back end sends the limited broadcast to
// 127.255.255.255, where a Python receiver hears both.
TEST_F(Connects, TheFirstBroadcastOpensASecondHandleOnATcpOrAUdpSocket) {
    for (const int32_t type : {NET_TYPE_TCP, NET_TYPE_UDP}) {
        PythonPeer peer(R"(u = udp('0.0.0.0')
for _ in range(2):
    got, _ = u.recvfrom(100)
    say(got.hex())
)");
        const int32_t port = peer.Port();
        ASSERT_GT(port, 0);
        zzSocket* s = NewTableSocket(type);
        const NetSocket main = s->handle;
        EXPECT_EQ(s->SendBroadcast(port, "ping", 4), 0) << type;
        const NetSocket second = s->broadcastHandle;
        EXPECT_NE(second, INVALID_SOCKET) << type;
        EXPECT_NE(second, main) << type;
        EXPECT_EQ(s->handle, main) << "the main handle is left as it was";
        EXPECT_EQ(s->SendBroadcast(port, "pong", 4), 0) << type;
        EXPECT_EQ(s->broadcastHandle, second) << type;
        EXPECT_EQ(peer.ReadLine(), Hex(Bytes("ping"))) << type;
        EXPECT_EQ(peer.ReadLine(), Hex(Bytes("pong"))) << type;
        EXPECT_EQ(peer.Wait(), 0);
        Network_FreeSocketSlot(s->id);
    }
}

}  // namespace
