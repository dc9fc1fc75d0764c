// The socket server against Python clients on 127.0.0.1: the client limit
// and the full socket table (both refuse with "RW:RQP"), the login and the
// events it decides, raw and UDP servers, socket ids and the event map, the
// debugger's loopback-only listener; then failures of the server's own
// calls and handlers that destroy what is being read.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "NetTestSupport.h"

namespace {

using namespace nettest;

void Poll() { Network_PollServers(); }

// Pumps the servers a while longer, so that an event that should not come
// has its chance to.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        Poll();
        usleep(1000);
    }
}

class Server : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(net.Start()) << miniworld::g_Log; }
    NetWorld net;
};

// ---------------------------------------------------------------- refusals

// With a maximum of 2 the third client reads exactly "RW:RQP" and the end of
// the stream; once one of the two has gone, a new client gets in (with the
// freed id).
TEST_F(Server, AThirdClientIsRefusedUntilOneOfTwoHasGone) {
    const int32_t port = FreePort();
    zzServer* server = NewTableServer(NET_TYPE_TCP, port, 2);
    ASSERT_NE(server, nullptr) << miniworld::g_Log;
    PythonPeer peer(R"(port = int(sys.argv[6])
a = login(port, proto)
b = login(port, proto)
say('two in')
c = connect(port)
say('refused', recv_to_end(c).hex())
a.close()
hear()
d = login(port, proto)
say('in again')
hear()
)",
                    {std::to_string(port)});
    EXPECT_EQ(peer.ReadLine(Poll), "two in");
    EXPECT_EQ(peer.ReadLine(Poll), "refused " + Hex(Bytes("RW:RQP")));
    EXPECT_EQ(server->clientCount, 2);
    EXPECT_NE(miniworld::g_Log.find("Client Refused: 127.0.0.1\n"), std::string::npos) << miniworld::g_Log;
    ASSERT_TRUE(PumpUntil([] { return g_Events.size() == 3; }, Poll)) << miniworld::g_Log;
    peer.WriteLine("go");
    EXPECT_EQ(peer.ReadLine(Poll), "in again");
    ASSERT_TRUE(PumpUntil([] { return g_Events.size() == 4; }, Poll));
    EXPECT_EQ(EventTypes(), (std::vector<int32_t>{1, 1, 2, 1}));
    EXPECT_EQ(g_Events[2].socket, g_Events[0].socket) << "the first client's disconnect";
    EXPECT_EQ(g_Events[3].socket, g_Events[0].socket) << "the new client takes the freed id";
    EXPECT_EQ(server->clientCount, 2);
    peer.WriteLine("done");
    EXPECT_EQ(peer.Wait(Poll), 0);
}

// With every slot of the table taken, a client is refused and the client
// count stays.
TEST_F(Server, WithTheTableFullAClientIsRefusedAndTheCountStays) {
    const int32_t port = FreePort();
    zzServer* server = NewTableServer(NET_TYPE_TCP, port, 10);
    ASSERT_NE(server, nullptr);
    PythonPeer peer(R"(port = int(sys.argv[6])
a = login(port, proto)
say('in')
hear()
c = connect(port)
say('refused', recv_to_end(c).hex())
hear()
)",
                    {std::to_string(port)});
    EXPECT_EQ(peer.ReadLine(Poll), "in");
    ASSERT_EQ(server->clientCount, 1);
    std::vector<int32_t> filled;
    for (int32_t slot = Network_AllocSlot(); slot >= 0; slot = Network_AllocSlot()) filled.push_back(slot);
    EXPECT_EQ(filled.size(), static_cast<size_t>(NETWORK_MAX_SOCKETS - 2));
    peer.WriteLine("go");
    EXPECT_EQ(peer.ReadLine(Poll), "refused " + Hex(Bytes("RW:RQP")));
    EXPECT_EQ(server->clientCount, 1);
    EXPECT_EQ(EventTypes(), std::vector<int32_t>{1});
    for (const int32_t slot : filled) Network_FreeSocketSlot(slot);
    peer.WriteLine("done");
    EXPECT_EQ(peer.Wait(Poll), 0);
}

// ---------------------------------------------------------------- logins

struct LoginCase {
    const char* name;
    bool raw;
    const char* python;  // ends by closing its client
    std::vector<int32_t> events;
    const char* log;   // a line the debug console shows
    const char* data;  // the payload of the data event, if any
};
void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.name; }

const LoginCase kLogins[] = {
    {"AClientThatClosesBeforeItsLoginPostsNoDisconnect",
     false,
     R"(c = connect(port)
check(recv_exactly(c, 18) == proto.greeting, 'greeting')
c.close()
)",
     {},
     "Disconnected: 127.0.0.1\n",
     nullptr},
    {"AClientThatClosesAfterItsLoginPostsExactlyOne",
     false,
     R"(c = login(port, proto)
c.sendall(framed(b'logged in'))
time.sleep(0.05)
c.close()
)",
     {1, 3, 2},
     "Disconnected: 127.0.0.1\n",
     "logged in"},
    {"AWrongReplyFailsTheLoginAndClosesTheClient",
     false,
     R"(c = connect(port)
check(recv_exactly(c, 18) == proto.greeting, 'greeting')
c.sendall(proto.reply[4:8] + proto.reply[0:4] + proto.reply[8:])
check(recv_to_end(c) == b'', 'an answer to a wrong reply')
)",
     {},
     "ERROR: login failed\n",
     nullptr},
    {"ARawServerPostsConnectAtAcceptWithoutAGreeting",
     true,
     R"(c = connect(port)
c.settimeout(0.3)
try:
    got = c.recv(100)
    check(False, 'a raw server sent ' + got.hex())
except socket.timeout:
    pass
c.sendall(b'raw hello')
time.sleep(0.05)
c.close()
)",
     {1, 3, 2},
     "Connected: 127.0.0.1\n",
     "raw hello"},
};

class Logins : public Server, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(Logins, AgainstAPythonClient) {
    const LoginCase& c = GetParam();
    const int32_t port = FreePort();
    zzServer* server = NewTableServer(NET_TYPE_TCP, port, 4, c.raw);
    ASSERT_NE(server, nullptr);
    PythonPeer peer(std::string("port = int(sys.argv[6])\n") + c.python, {std::to_string(port)});
    EXPECT_EQ(peer.Wait(Poll), 0) << peer.ReadLine();
    ASSERT_TRUE(PumpUntil([server] { return server->clientCount == 0; }, Poll)) << miniworld::g_Log;
    Settle();
    EXPECT_EQ(EventTypes(), c.events);
    EXPECT_NE(miniworld::g_Log.find(c.log), std::string::npos) << miniworld::g_Log;
    for (const NetEvent& e : g_Events) {
        EXPECT_EQ(e.ip, "127.0.0.1");
        EXPECT_EQ(e.port, port) << "a server's client keeps the server's own port";
        if (e.type != 3) {
            EXPECT_EQ(e.id, server->id);
            EXPECT_EQ(e.socket, server->id + 1);
        } else {
            EXPECT_EQ(e.id, server->id + 1) << "data carries the client's own id";
            EXPECT_EQ(e.bytes, Bytes(c.data));
        }
    }
    // Every client's slot is free again: the next socket takes the one
    // after the server's.
    EXPECT_EQ(Network_AllocSlot(), server->id + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Logins, ::testing::ValuesIn(kLogins),
                         [](const ::testing::TestParamInfo<LoginCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- UDP

// Two senders, one poll: two data events, each with the server's id and its
// own sender's address and port; a framed datagram shows its payload, a raw
// one all of it.
TEST_F(Server, AUdpServersEventsCarryItsIdAndEachSendersAddress) {
    const int32_t port = FreePort(SOCK_DGRAM);
    Network_AllocSlot();  // the server's id is not 0
    zzServer* server = NewTableServer(NET_TYPE_UDP, port, 1);
    ASSERT_NE(server, nullptr) << miniworld::g_Log;
    EXPECT_EQ(server->listening->id, server->id);
    PythonPeer peer(R"(port = int(sys.argv[6])
a = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
b = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
a.bind(('127.0.0.1', 0))
b.bind(('127.0.0.1', 0))
a.sendto(framed(b'from a'), ('127.0.0.1', port))
b.sendto(b'raw from b', ('127.0.0.1', port))
say('SENT', a.getsockname()[1], b.getsockname()[1])
hear()
)",
                    {std::to_string(port)});
    std::istringstream sent(peer.ReadLine());
    std::string word;
    int32_t portA = 0, portB = 0;
    sent >> word >> portA >> portB;
    ASSERT_EQ(word, "SENT");
    server->Process();
    ASSERT_EQ(g_Events.size(), 2u);
    const struct {
        int32_t port;
        const char* payload;
    } want[2] = {{portA, "from a"}, {portB, "raw from b"}};
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(g_Events[k].type, 3);
        EXPECT_EQ(g_Events[k].id, server->id);
        EXPECT_EQ(g_Events[k].ip, "127.0.0.1");
        EXPECT_EQ(g_Events[k].port, want[k].port);
        EXPECT_EQ(g_Events[k].bytes, Bytes(want[k].payload));
    }
    peer.WriteLine("done");
    EXPECT_EQ(peer.Wait(), 0);
}

// ---------------------------------------------------------------- ids and maps

std::vector<std::string> Sorted(std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Clients take the lowest free ids, the server's own taken first; every
// event of the run fills the one event map, with the keys of its type, and
// async_load is -1 again after each.
TEST_F(Server, ClientsTakeTheLowestFreeIdsAndEveryEventFillsTheOneMap) {
    for (int k = 0; k < 3; ++k) NewTableSocket(NET_TYPE_TCP);  // ids 0, 1, 2
    Network_FreeSocketSlot(0);
    const int32_t port = FreePort();
    zzServer* server = NewTableServer(NET_TYPE_TCP, port, 4);
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(server->id, 0);
    // Two clients of this engine, the first blocking and the second stepwise.
    zzSocket* first = NewTableSocket(NET_TYPE_TCP);
    ASSERT_EQ(first->id, 3);
    ASSERT_EQ(first->Connect("127.0.0.1", port), 0) << miniworld::g_Log;
    ASSERT_EQ(EventTypes(), std::vector<int32_t>{1});
    EXPECT_EQ(g_Events[0].socket, 4) << "the first client: the lowest free id";
    Network_FreeSocketSlot(1);
    Net_SetNonBlockingConnect(true);
    zzSocket* second = NewTableSocket(NET_TYPE_TCP);
    ASSERT_EQ(second->id, 1);
    ASSERT_EQ(second->Connect("127.0.0.1", port), 0);
    ASSERT_TRUE(PumpUntil([] { return g_Events.size() == 3; },
                          [second] {
                              Poll();
                              second->ConnectStep();
                          }))
        << miniworld::g_Log;
    ASSERT_EQ(g_Events[1].type, 1);
    EXPECT_EQ(g_Events[1].socket, 5);
    ASSERT_EQ(g_Events[2].type, 4);
    EXPECT_EQ(g_Events[2].succeeded, 1);
    ASSERT_EQ(first->SendPacket("data", 4), 16);
    ASSERT_TRUE(PumpUntil([] { return g_Events.size() == 4; }, Poll));
    EXPECT_EQ(g_Events[3].id, 4) << "a client's data carries the client's id";
    Network_FreeSocketSlot(first->id);
    ASSERT_TRUE(PumpUntil([] { return g_Events.size() == 5; }, Poll));
    EXPECT_EQ(EventTypes(), (std::vector<int32_t>{1, 1, 4, 3, 2}));

    const std::vector<std::string> connectKeys = {"id", "ip", "port", "socket", "type"};
    const std::vector<std::vector<std::string>> keys = {connectKeys,
                                                        connectKeys,
                                                        {"id", "ip", "port", "socket", "succeeded", "type"},
                                                        {"buffer", "id", "ip", "port", "size", "type"},
                                                        connectKeys};
    for (size_t k = 0; k < g_Events.size(); ++k) {
        EXPECT_EQ(Sorted(g_Events[k].keys), keys[k]) << "event " << k;
        EXPECT_EQ(g_Events[k].map, g_Events[0].map) << "event " << k;
    }
    EXPECT_GE(g_Events[0].map, 0);
    EXPECT_EQ(Network_EventMap(), g_Events[0].map);
    EXPECT_EQ(g_AsyncLoad, -1);
}

// ---------------------------------------------------------------- listeners

// The address a TCP server listens on, as /proc/net/tcp shows it (hex, in
// the kernel's byte order); empty when nothing listens on port.
std::vector<std::string> ListeningAddresses(int32_t port) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    std::vector<std::string> out;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string slot, local, remote, state;
        row >> slot >> local >> remote >> state;
        const size_t colon = local.find(':');
        if (state != "0A" || colon == std::string::npos) continue;
        if (std::stoi(local.substr(colon + 1), nullptr, 16) == port) out.push_back(local.substr(0, colon));
    }
    return out;
}

// A script's server listens on every address; the debugger's on 127.0.0.1
// only.
TEST_F(Server, TheDebuggersServerListensOnLoopbackOnly) {
    const struct {
        bool debugger;
        const char* address;
    } cases[] = {{false, "00000000"}, {true, "0100007F"}};
    for (const auto& c : cases) {
        const int32_t port = FreePort();
        zzServer* server = NewTableServer(NET_TYPE_TCP, port, 1, false, c.debugger);
        ASSERT_NE(server, nullptr) << miniworld::g_Log;
        EXPECT_EQ(ListeningAddresses(port), std::vector<std::string>{c.address}) << c.debugger;
        Network_FreeSocketSlot(server->id);
        EXPECT_TRUE(ListeningAddresses(port).empty()) << "a destroyed server no longer listens";
    }
}

// ---------------------------------------------------------------- failures

// A server (raw or with the login) on a free port with a client of this
// engine connected raw (no handshake, blocking) and waiting to be accepted.
struct Waiting {
    zzServer* server = nullptr;
    zzSocket* sender = nullptr;
    int32_t port = 0;
};
Waiting AServerWithAWaitingClient(bool raw) {
    Waiting w;
    w.port = FreePort();
    w.server = NewTableServer(NET_TYPE_TCP, w.port, 4, raw);
    if (w.server == nullptr) return w;
    w.sender = NewTableSocket(NET_TYPE_TCP);
    EXPECT_EQ(w.sender->ConnectTCP("127.0.0.1", w.port), 0);
    return w;
}

// Accepts the waiting client of a raw server and has it send two framed
// packets, "one" and "two", both waiting when this returns: the accepted
// client's id.
int32_t AcceptedWithTwoPackets(const Waiting& w) {
    Poll();
    EXPECT_EQ(EventTypes(), std::vector<int32_t>{1});
    if (g_Events.empty()) return -1;
    const int32_t clientId = g_Events[0].socket;
    EXPECT_EQ(w.sender->SendPacket("one", 3), 15);
    EXPECT_EQ(w.sender->SendPacket("two", 3), 15);
    EXPECT_TRUE(PumpUntil([clientId] { return Network_SocketOf(clientId)->Available() == 30; }, [] {}));
    return clientId;
}

// Failures of the server's own calls: the first poll meets the failure and
// goes on; the client waits, and the second poll accepts it (unless the
// failure already did).
struct CallFailureCase {
    const char* name;
    bool raw;
    std::function<void()> inject;
    const char* log;
    int32_t countAfterFirst, countAfterSecond;
    bool slotAfterFirst;  // the first poll gave the client a slot
};
void PrintTo(const CallFailureCase& c, std::ostream* os) { *os << c.name; }

const CallFailureCase kCallFailures[] = {
    // An accept that fails builds no client and takes no slot.
    {"AFailedAcceptBuildsNoClient", true, [] { SockFake_Fail(SockCall::Accept, WSAEMFILE); },
     "Error (WSAEMFILE): too many open files\n", 0, 1, false},
    // A select that fails is reported; the poll goes on with nothing ready.
    {"AFailedSelectIsReportedAndThePollGoesOn", true, [] { SockFake_Fail(SockCall::Select, WSAEINVAL); },
     "Error (WSAEINVAL): invalid argument\n", 0, 1, false},
    // A greeting that does not go out whole: the client is accepted but no
    // longer watched, nor counted.
    {"AShortGreetingTakesTheClientOutOfTheSet", false, [] { SockFake_ShortSend(5); }, "send error", 0, 0, true},
};

class CallFailures : public Server, public ::testing::WithParamInterface<CallFailureCase> {};

TEST_P(CallFailures, LeaveTheServerServing) {
    const CallFailureCase& c = GetParam();
    const Waiting w = AServerWithAWaitingClient(c.raw);
    ASSERT_NE(w.server, nullptr);
    c.inject();
    w.server->Process();
    EXPECT_NE(miniworld::g_Log.find(c.log), std::string::npos) << miniworld::g_Log;
    EXPECT_EQ(w.server->clientCount, c.countAfterFirst);
    EXPECT_EQ(Network_Slot(2)->inUse, c.slotAfterFirst);
    EXPECT_TRUE(g_Events.empty());
    w.server->Process();
    EXPECT_EQ(w.server->clientCount, c.countAfterSecond);
    EXPECT_EQ(w.server->master->set.count, static_cast<uint32_t>(1 + c.countAfterSecond))
        << "the listening handle and the counted clients are watched";
    if (c.raw) {
        ASSERT_EQ(EventTypes(), std::vector<int32_t>{1});
        EXPECT_EQ(g_Events[0].socket, 2) << "the first slot after the server's and its dialer's";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CallFailures, ::testing::ValuesIn(kCallFailures),
                         [](const ::testing::TestParamInfo<CallFailureCase>& info) { return info.param.name; });

// A logged-in client that announces a packet beyond the limit is dropped as
// gone: the debug line, its disconnect event, the end of its stream.
TEST_F(Server, AClientAnnouncingAPacketBeyondTheLimitIsDropped) {
    const int32_t port = FreePort();
    zzServer* server = NewTableServer(NET_TYPE_TCP, port, 4);
    ASSERT_NE(server, nullptr);
    zzSocket* client = NewTableSocket(NET_TYPE_TCP);
    ASSERT_EQ(client->Connect("127.0.0.1", port), 0);
    const uint32_t header[3] = {NET_PACKET_MAGIC, NET_PACKET_HEADER_SIZE, 0xFFFFFFF0u};
    ASSERT_EQ(client->Write(header, 12), 12);
    ASSERT_TRUE(PumpUntil([] { return g_Events.size() == 2; }, Poll)) << miniworld::g_Log;
    EXPECT_EQ(EventTypes(), (std::vector<int32_t>{1, 2}));
    EXPECT_NE(miniworld::g_Log.find("announces 4294967292 bytes (at most 67108864): connection dropped\n"),
              std::string::npos)
        << miniworld::g_Log;
    EXPECT_EQ(server->clientCount, 0);
    ASSERT_TRUE(PumpUntil([client] { return client->ReadableNow(); }, [] {}));
    char byte;
    EXPECT_EQ(client->Receive(&byte, 1, 0), 0) << "the server closed the connection";
}

// Handlers that destroy what is being read: the server itself (while more
// clients wait to be accepted, and while a client has more packets), or the
// client whose data it is. Reading stops at once; what is left stays.
TEST_F(Server, AConnectHandlerThatDestroysItsServerEndsThePoll) {
    const Waiting w = AServerWithAWaitingClient(true);
    ASSERT_NE(w.server, nullptr);
    const int32_t serverId = w.server->id;
    ASSERT_EQ(NewTableSocket(NET_TYPE_TCP)->ConnectTCP("127.0.0.1", w.port), 0);
    g_OnEvent = [](const NetEvent& e) { Network_FreeSocketSlot(e.id); };
    Poll();
    ASSERT_EQ(EventTypes(), std::vector<int32_t>{1});
    EXPECT_FALSE(Network_Slot(serverId)->inUse);
    const NetworkSocketSlot* client = Network_Slot(g_Events[0].socket);
    EXPECT_TRUE(client->inUse);
    EXPECT_FALSE(client->ownedByServer) << "the accepted client stays, standalone";
}

TEST_F(Server, ADataHandlerThatDestroysItsServerLeavesTheRestForThePump) {
    const Waiting w = AServerWithAWaitingClient(true);
    ASSERT_NE(w.server, nullptr);
    const int32_t clientId = AcceptedWithTwoPackets(w);
    ASSERT_GE(clientId, 0);
    const int32_t serverId = w.server->id;
    g_OnEvent = [serverId](const NetEvent&) { Network_FreeSocketSlot(serverId); };
    Poll();
    ASSERT_EQ(EventTypes(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(g_Events[1].bytes, Bytes("one"));
    g_OnEvent = nullptr;
    zzSocket* client = Network_SocketOf(clientId);
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(Network_Slot(clientId)->ownedByServer);
    client->ReadPackets(nullptr);
    ASSERT_EQ(EventTypes(), (std::vector<int32_t>{1, 3, 3}));
    EXPECT_EQ(g_Events[2].bytes, Bytes("two"));
    EXPECT_EQ(g_Events[2].id, clientId);
}

TEST_F(Server, ADataHandlerThatDestroysItsClientStopsReadingIt) {
    const Waiting w = AServerWithAWaitingClient(true);
    ASSERT_NE(w.server, nullptr);
    const int32_t clientId = AcceptedWithTwoPackets(w);
    ASSERT_GE(clientId, 0);
    g_OnEvent = [](const NetEvent& e) { Network_FreeSocketSlot(e.id); };
    Poll();
    EXPECT_EQ(EventTypes(), (std::vector<int32_t>{1, 3}));
    EXPECT_FALSE(Network_Slot(clientId)->inUse);
    EXPECT_EQ(w.server->clientCount, 0) << "a destroyed client leaves its server";
    g_OnEvent = nullptr;
    Settle();
    EXPECT_EQ(EventTypes(), (std::vector<int32_t>{1, 3})) << "no disconnect for a destroyed client";
}

}  // namespace
