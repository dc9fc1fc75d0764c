// The network built-ins as game code reaches them, in a boot of the
// program's start-up whose one object handles the networking event (other,
// 68): the registration table, socket ids, server limits, the stepwise
// connect run by the frame's pump, the settings, sends held to their
// buffer, argument checks, name resolution, and the sweep at shutdown that
// the Python peers see as the end of their streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Files/Networking/NetTestSupport.h"

namespace {

using namespace nettest;

// Gives each test its own boot of the engine and its own socket table, which is why tests can
// expect the first id to be 0 and g_Reports to start out empty. Calls into the built-ins fill two
// shared lists: g_Events, what the networking handler received, and g_Reports, the messages raised
// by refused calls. Accepts, handshakes and arriving data move forward only while frames run or a
// blocking connect polls, so a test has to keep calling Frame until the event it needs is there.
class NetworkBuiltins : public ::testing::Test {
  protected:
    // A fatal failure here makes googletest skip the test body, so no built-in is called on an
    // engine that did not start.
    void SetUp() override { ASSERT_TRUE(net.Start()) << miniworld::g_Log; }
    // One frame of the program's loop (the pump runs after the begin step),
    // with a moment of real time for the loopback.
    void Frame() {
        // The frame comes first and the 200 microsecond pause second, so bytes sent during this
        // frame have time to cross the loopback before the next one reads.
        net.world.Frames(1);
        usleep(200);
    }
    // The result has to be asserted before a test indexes g_Events: on false the awaited event is
    // not there.
    bool FramesUntil(const std::function<bool()>& done) {
        return PumpUntil(done, [this] { Frame(); });
    }
    // Handed to PythonPeer::ReadLine so that frames go on running while the test waits for the
    // peer's line. A peer that logs in needs the engine's server to answer it, and a wait without
    // frames would leave both sides waiting. The lambda keeps a pointer to the fixture, so it must
    // not outlive the test.
    std::function<void()> Pump() {
        return [this] { Frame(); };
    }
    // Built-in results arrive as doubles. The cast drops any fraction and keeps a failed call's -1
    // as -1.
    static int32_t Id(double d) { return static_cast<int32_t>(d); }
    bool Reported(const std::string& text) const {
        return std::find(g_Reports.begin(), g_Reports.end(), text) != g_Reports.end();
    }

    NetWorld net;
};

// ---------------------------------------------------------------- the table

TEST_F(NetworkBuiltins, TheSixteenBuiltinsStandInTheirOrderWithTheirArgumentCounts) {
    // The order of the rows matters as much as their content, since row k is compared with the
    // function registered k places after the first row.
    const struct {
        const char* name;
        int32_t argCount;
    } table[] = {
        {"network_create_socket", 1},     {"network_create_socket_ext", 2}, {"network_create_server", 3},
        {"network_create_server_raw", 3}, {"network_connect", 3},           {"network_connect_raw", 3},
        {"network_send_packet", 3},       {"network_send_raw", 3},          {"network_send_broadcast", 4},
        {"network_send_udp", 5},          {"network_send_udp_raw", 5},      {"network_receive_packet", 3},
        {"network_resolve", 1},           {"network_destroy", 1},           {"network_set_timeout", 3},
        {"network_set_config", 2},
    };
    int32_t first = -1;
    // Only the first name is looked up; the other fifteen are reached by counting on from its
    // index. A function registered in between, or two that changed places, therefore fails the
    // comparison even if every name still exists.
    ASSERT_TRUE(Code_Function_Find(table[0].name, &first));
    for (size_t k = 0; k < std::size(table); ++k) {
        const char* name = nullptr;
        // -2 matches no row's count, so a lookup that leaves argCount unwritten shows up as a
        // mismatch. The null name serves the same purpose.
        int32_t argCount = -2;
        Code_Function_Get(first + static_cast<int32_t>(k), &name, nullptr, &argCount, nullptr);
        ASSERT_NE(name, nullptr) << k;
        EXPECT_STREQ(name, table[k].name);
        EXPECT_EQ(argCount, table[k].argCount) << table[k].name;
    }
}

// ---------------------------------------------------------------- ids

TEST_F(NetworkBuiltins, SocketsTakeTheLowestFreeIdAndAServersClientTheNextOne) {
    EXPECT_EQ(Call("network_create_socket", {NET_TYPE_TCP}), 0);
    EXPECT_EQ(Call("network_destroy", {0}), -1);
    // The slot freed by the line above is handed out again at once, and to a socket of another
    // type: TCP had id 0, now UDP has it.
    EXPECT_EQ(Call("network_create_socket", {NET_TYPE_UDP}), 0);
    EXPECT_EQ(Call("network_destroy", {0}), -1);
    EXPECT_EQ(Call("network_destroy", {0}), -1) << "whatever it destroyed";
    // The result of network_destroy tells nothing about success: a live id, an id already freed
    // and one far outside those in use all give -1, and none of them adds a report.
    EXPECT_EQ(Call("network_destroy", {5000}), -1);

    const int32_t port = FreePort();
    ASSERT_EQ(Call("network_create_server", {NET_TYPE_TCP, port, 4}), 0);
    // The closing hear() keeps the script waiting for a line, so the client's connection stays
    // open while the ids are checked.
    PythonPeer client("c = login(" + std::to_string(port) + ", proto)\nsay('IN')\nhear()");
    ASSERT_EQ(client.ReadLine(Pump()), "IN");
    ASSERT_TRUE(FramesUntil([] { return !g_Events.empty(); }));
    EXPECT_EQ(g_Events[0].type, 1);
    EXPECT_EQ(g_Events[0].id, 0);
    EXPECT_EQ(g_Events[0].socket, 1);
    EXPECT_EQ(g_Events[0].ip, "127.0.0.1");
    // The connect event carries the port the server listens on, not the port the client's own end
    // was given.
    EXPECT_EQ(g_Events[0].port, port);
    // The accepted client occupies a slot of the same table as sockets and servers: server 0,
    // client 1, so the next socket is 2.
    EXPECT_EQ(Call("network_create_socket", {NET_TYPE_TCP}), 2);
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(NetworkBuiltins, AServerTakesAtMost1014Clients) {
    const std::string tooMany = "Maximum number of clients for server must be less than 1014 on this platform";
    EXPECT_EQ(Call("network_create_server", {NET_TYPE_TCP, FreePort(), 1015}), -1);
    EXPECT_EQ(g_Reports, std::vector<std::string>{tooMany});
    EXPECT_EQ(Call("network_create_server_raw", {NET_TYPE_TCP, FreePort(), 0}), -1);
    EXPECT_EQ(g_Reports.back(), "Maximum number of clients for server cannot be less than 1");
    // 1014 is the largest count taken, 1015 having been refused above. The id 0 also shows that
    // the two refused servers left no slot occupied.
    EXPECT_EQ(Call("network_create_server", {NET_TYPE_TCP, FreePort(), 1014}), 0);
    EXPECT_EQ(Network_Slot(0)->server->maxClients, 1014);
    EXPECT_EQ(g_Reports.size(), 2u);
}

// ---------------------------------------------------------------- connecting

// With non-blocking connects on, a connect to this engine's own server
// answers 0 at once; the frames' pump runs the handshake, and the result
// comes as a type 4 event. Every event of the run names the same map.
TEST_F(NetworkBuiltins, ANonBlockingConnectToTheOwnServerEndsInAConnectResult) {
    const int32_t port = FreePort();
    // Has to come before network_connect, which otherwise waits for the outcome inside the call
    // and would leave no connecting state to look at.
    EXPECT_EQ(Call("network_set_config", {1, 1}), 0);
    const int32_t server = Id(Call("network_create_server", {NET_TYPE_TCP, port, 4}));
    const int32_t client = Id(Call("network_create_socket", {NET_TYPE_TCP}));
    EXPECT_EQ(Call("network_connect", {client, "127.0.0.1", port}), 0);
    EXPECT_TRUE(g_Events.empty()) << "nothing has happened yet";
    EXPECT_TRUE(Network_Slot(client)->socket->connecting);
    ASSERT_TRUE(FramesUntil([] { return EventTypes().size() >= 2; }));
    // The server's side finishes first: type 1 tells of the accepted client, then type 4 gives the
    // connecting socket its result.
    ASSERT_EQ(EventTypes(), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(g_Events[0].id, server);
    const int32_t accepted = g_Events[0].socket;
    // With the server at 0 and the connecting socket at 1, the server's end of the same connection
    // gets 2. Both ends live in this one program under different ids.
    EXPECT_EQ(accepted, client + 1);
    EXPECT_EQ(g_Events[1].socket, client);
    EXPECT_EQ(g_Events[1].id, client);
    EXPECT_EQ(g_Events[1].succeeded, 1);
    EXPECT_EQ(g_Events[1].ip, "127.0.0.1");
    EXPECT_EQ(g_Events[1].port, port);
    EXPECT_GT(LogCount("handshake start"), 0);

    // Data both ways through the frames.
    const int32_t buffer = NewBuffer(Bytes("ping"));
    // The result counts the bytes on the wire: a 12 byte header and the 4 bytes of "ping" make 16.
    EXPECT_EQ(Call("network_send_packet", {client, buffer, 4}), 16);
    ASSERT_TRUE(FramesUntil([] { return g_Events.size() == 3; }));
    // A data event's id is the socket that received the bytes, so what client sent is reported
    // under accepted, and the reply further down under client.
    EXPECT_EQ(g_Events[2].id, accepted);
    EXPECT_EQ(Texts(), std::vector<std::string>{"ping"});
    EXPECT_EQ(Call("network_send_packet", {accepted, buffer, 4}), 16);
    ASSERT_TRUE(FramesUntil([] { return g_Events.size() == 4; }));
    EXPECT_EQ(g_Events[3].id, client);
    for (const NetEvent& e : g_Events) EXPECT_EQ(e.map, Network_EventMap());
    EXPECT_GE(Network_EventMap(), 0);
    EXPECT_TRUE(g_Reports.empty());
}

// network_connect and network_connect_raw take only ids that name a socket.
TEST_F(NetworkBuiltins, AConnectToAnIdThatNamesNoSocketIsRefused) {
    const int32_t server = Id(Call("network_create_server", {NET_TYPE_TCP, FreePort(), 4}));
    const int32_t socket = Id(Call("network_create_socket", {NET_TYPE_TCP}));
    // The ids are pinned because the loop below depends on them: with just 0 and 1 taken, 7 is a
    // free slot, and server is a slot in use that holds no socket.
    ASSERT_EQ(server, 0);
    ASSERT_EQ(socket, 1);
    for (const char* name : {"network_connect", "network_connect_raw"}) {
        for (const int32_t id : {-1, 1024, 7, server}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(id));
            // Cleared for each call, so the comparison below demands exactly one message from it
            // and not one left by the call before.
            g_Reports.clear();
            EXPECT_EQ(Call(name, {id, "127.0.0.1", FreePort()}), -1);
            EXPECT_EQ(g_Reports, std::vector<std::string>{"Illegal socket index"});
        }
    }
    EXPECT_TRUE(Network_Slot(server)->server->listening != nullptr) << "the server is untouched";
}

// A blocking connect polls this program's servers while it waits; a
// handler of their events that destroys the connecting socket ends the
// connect with -1.
TEST_F(NetworkBuiltins, AConnectWhoseSocketAHandlerDestroysEndsWithMinusOne) {
    const int32_t port = FreePort();
    const int32_t server = Id(Call("network_create_server_raw", {NET_TYPE_TCP, port, 4}));
    const int32_t client = Id(Call("network_create_socket", {NET_TYPE_TCP}));
    // The handler runs while network_connect is still waiting, so the slot is freed underneath the
    // call that uses it. After each poll the connect has to find out whether its socket still
    // exists before touching it again.
    g_OnEvent = [client](const NetEvent& e) {
        if (e.type == 1) Call("network_destroy", {client});
    };
    EXPECT_EQ(Call("network_connect", {client, "127.0.0.1", port}), -1);
    // The server's accept is the single event: a connect cut short this way posts no type 4
    // result.
    ASSERT_EQ(EventTypes(), std::vector<int32_t>{1});
    EXPECT_EQ(g_Events[0].id, server);
    EXPECT_FALSE(Network_Slot(client)->inUse);
    EXPECT_TRUE(g_Reports.empty());
}

// ---------------------------------------------------------------- settings

TEST_F(NetworkBuiltins, TheSettingsAndTheirMessages) {
    // The timeout loses its fraction, 2000.7 becoming 2000, while the on/off setting below is true
    // only above one half: 0.6 turns it on, 0.5 turns it off.
    EXPECT_EQ(Call("network_set_config", {0, 2000.7}), 0);
    EXPECT_EQ(Net_ConnectTimeout(), 2000);
    EXPECT_EQ(Call("network_set_config", {1, 0.6}), 0);
    EXPECT_TRUE(Net_NonBlockingConnect());
    EXPECT_EQ(Call("network_set_config", {1, 0.5}), 0);
    EXPECT_FALSE(Net_NonBlockingConnect());
    const int32_t udp = Id(Call("network_create_socket", {NET_TYPE_UDP}));
    // The value is a socket id here and is truncated, not rounded: with udp at 0, 0.9 still names
    // slot 0. Parameter 2 switches reliable on and parameter 3 switches it off.
    EXPECT_EQ(Call("network_set_config", {2, udp + 0.9}), 0);
    EXPECT_TRUE(Network_Slot(udp)->socket->reliable);
    EXPECT_EQ(Call("network_set_config", {3, udp}), 0);
    EXPECT_FALSE(Network_Slot(udp)->socket->reliable);
    EXPECT_EQ(Call("network_set_config", {2, 999}), 0) << "a free slot: nothing";
    EXPECT_TRUE(g_Reports.empty());
    EXPECT_EQ(Call("network_set_config", {4, 1}), -1);
    EXPECT_EQ(g_Reports, std::vector<std::string>{"network_set_config : unknown parameter"});

    // Bluetooth is reported; the socket is made and behaves as TCP, the
    // server is tried and fails.
    g_Reports.clear();
    const int32_t bt = Id(Call("network_create_socket", {NET_TYPE_BLUETOOTH}));
    EXPECT_GE(bt, 0);
    EXPECT_EQ(Network_Slot(bt)->socket->handle, INVALID_SOCKET) << "a TCP socket opens at connect";
    EXPECT_EQ(Call("network_create_server", {NET_TYPE_BLUETOOTH, FreePort(), 4}), -1);
    EXPECT_EQ(g_Reports, (std::vector<std::string>{"Error: Bluetooth not yet implemented",
                                                   "Error: Bluetooth not yet implemented"}));
    EXPECT_EQ(Call("network_create_socket", {NET_TYPE_TCP}), bt + 1) << "the failed server's slot is free again";
    EXPECT_EQ(Call("network_set_timeout", {udp, 250, 300}), 0);
    EXPECT_EQ(Network_Slot(udp)->socket->receiveTimeout, 250);
    // As with network_set_config, an id whose slot is free is passed over and the result is still
    // 0.
    EXPECT_EQ(Call("network_set_timeout", {77, 250, 300}), 0);
}

TEST_F(NetworkBuiltins, NamesResolveToDottedText) {
    const struct {
        const char* host;
        // The last row uses the reserved .invalid domain, which never resolves. A failed lookup
        // gives an empty string, not another kind of value, so a caller can read the result as
        // text either way.
        const char* text;
    } rows[] = {{"localhost", "127.0.0.1"}, {"10.1.2.3", "10.1.2.3"}, {"no.such.host.invalid", ""}};
    for (const auto& row : rows) {
        RValue r = CallValue("network_resolve", {row.host});
        ASSERT_EQ(r.Kind(), static_cast<uint32_t>(KIND_STRING)) << row.host;
        EXPECT_STREQ(r.GetString(), row.text);
        r.Free();
    }
    EXPECT_EQ(Call("network_receive_packet", {0, NewBuffer(Bytes("x")), 1}), 0);
    // Both receive calls return 0, but only the missing buffer is reported; a socket id that names
    // nothing stays silent when the buffer is good.
    EXPECT_EQ(Call("network_receive_packet", {0, 999, 1}), 0);
    EXPECT_EQ(g_Reports, std::vector<std::string>{"Illegal Buffer ID"});
}

// Every built-in checks its count, then its kinds (a host is a string,
// everything else a real), and leaves its default result.
TEST_F(NetworkBuiltins, WrongCountsAndKindsGiveTheirMessages) {
    const struct {
        const char* name;
        std::vector<Arg> good;  // the right count and kinds
        int textAt;             // the host argument, or -1
        // These are the results left when the argument check fails, and they can differ from a
        // later refusal: network_connect gives 0 for a wrong count or kind but -1 for an illegal
        // socket index.
        double result;          // the default; NaN: the empty text
    } rows[] = {
        {"network_create_socket", {1}, -1, -1},
        {"network_create_socket_ext", {1, 0}, -1, -1},
        {"network_create_server", {0, 0, 4}, -1, -1},
        {"network_create_server_raw", {0, 0, 4}, -1, -1},
        {"network_connect", {0, "h", 1}, 1, 0},
        {"network_connect_raw", {0, "h", 1}, 1, 0},
        {"network_send_packet", {0, 0, 1}, -1, -1},
        {"network_send_raw", {0, 0, 1}, -1, -1},
        {"network_send_broadcast", {0, 1, 0, 1}, -1, -1},
        {"network_send_udp", {0, "h", 1, 0, 1}, 1, -1},
        {"network_send_udp_raw", {0, "h", 1, 0, 1}, 1, -1},
        {"network_receive_packet", {0, 0, 1}, -1, 0},
        {"network_resolve", {"h"}, 0, std::nan("")},
        {"network_destroy", {0}, -1, -1},
        {"network_set_timeout", {0, 1, 1}, -1, 0},
        {"network_set_config", {0, 1}, -1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Arg> more = row.good;
        more.emplace_back(1);
        // For a built-in with a single argument this leaves an empty list, so the call with no
        // arguments at all is covered too.
        std::vector<Arg> fewer(row.good.begin(), row.good.end() - 1);
        // The last argument of the other kind.
        std::vector<Arg> swapped = row.good;
        const int last = static_cast<int>(swapped.size()) - 1;
        // For network_connect, {0, "h", 1}, the last argument is no host and becomes the string
        // "3". For network_resolve the last argument is the host itself, so it becomes the real 3.
        swapped[last] = last == row.textAt ? Arg(3) : Arg("3");
        // And the host as a real.
        std::vector<Arg> hostReal = row.good;
        if (row.textAt >= 0) hostReal[row.textAt] = Arg(3);
        const struct {
            const std::vector<Arg>* args;
            const char* message;
        } calls[] = {{&more, "Illegal argument count"},
                     {&fewer, "Illegal argument count"},
                     {&swapped, "Illegal argument type"},
                     {&hostReal, row.textAt >= 0 ? "Illegal argument type" : nullptr}};
        for (const auto& call : calls) {
            // Without a host argument hostReal is still a copy of the good arguments. Calling it
            // would pass the checks and do real work, so the null message skips it.
            if (call.message == nullptr) continue;
            g_Reports.clear();
            RValue r = CallValue(row.name, *call.args);
            if (std::isnan(row.result)) {
                EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_STRING));
                EXPECT_STREQ(r.GetString(), "");
            } else {
                EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL));
                EXPECT_EQ(r.val, row.result);
            }
            r.Free();
            EXPECT_EQ(g_Reports, std::vector<std::string>{call.message});
        }
    }
    // Had one of the create calls passed its check, it would have taken the lowest slot, 0.
    EXPECT_FALSE(Network_Slot(0)->inUse) << "no call got through";
}

// ---------------------------------------------------------------- sending

// The send built-ins send at most the buffer's bytes, and nothing for a
// negative size; a missing buffer sends nothing.
TEST_F(NetworkBuiltins, SendsAreHeldToTheirBuffer) {
    PythonPeer peer(R"(s = listener()
c, _ = s.accept()
u = udp()
say(recv_exactly(c, 16 + 4 + 12).hex())
say(u.recvfrom(100)[0].hex())
say(u.recvfrom(100)[0].hex())
)");
    // The peer's two ports have to be taken in the script's order. Its UDP socket is made only
    // after accept() returns, so the second Port() call must follow the connect, or both sides
    // would wait for each other.
    const int32_t port = peer.Port();
    const int32_t tcp = Id(Call("network_create_socket", {NET_TYPE_TCP}));
    ASSERT_EQ(Call("network_connect_raw", {tcp, "127.0.0.1", port}), 0);
    const int32_t buffer = NewBuffer(Bytes("abcd"));
    const int32_t udpPort = peer.Port();
    // The three sends make up the 32 bytes the peer waits for: 12 + 4 with the size cut from 100
    // to 4, then 4 raw bytes without a header, then a bare 12 byte header because -3 counts as an
    // empty payload.
    EXPECT_EQ(Call("network_send_packet", {tcp, buffer, 100}), 16);
    EXPECT_EQ(Call("network_send_raw", {tcp, buffer, 100}), 4);
    EXPECT_EQ(Call("network_send_packet", {tcp, buffer, -3}), 12);
    EXPECT_EQ(Call("network_send_packet", {tcp, 999, 4}), -1);
    // The explicit length 32 is needed because the text holds zero bytes, at the first of which a
    // plain C string would end.
    EXPECT_EQ(
        peer.ReadLine(),
        Hex(Bytes(std::string("\xde\xc0\xad\xde\x0c\0\0\0\x04\0\0\0abcdabcd\xde\xc0\xad\xde\x0c\0\0\0\0\0\0\0", 32))));
    const int32_t udp = Id(Call("network_create_socket", {NET_TYPE_UDP}));
    EXPECT_EQ(Call("network_send_udp_raw", {udp, "127.0.0.1", udpPort, buffer, 100}), 4);
    EXPECT_EQ(Call("network_send_udp", {udp, "127.0.0.1", udpPort, buffer, -1}), 12);
    EXPECT_EQ(peer.ReadLine(), Hex(Bytes("abcd")));
    EXPECT_EQ(peer.ReadLine(), "dec0adde0c00000000000000");
    // The broadcast sends the buffer's 4 bytes with no header added, so its result is 4 and not
    // 16.
    EXPECT_EQ(Call("network_send_broadcast", {udp, FreePort(SOCK_DGRAM), buffer, 100}), 4);
    EXPECT_EQ(Call("network_send_broadcast", {udp, FreePort(SOCK_DGRAM), 999, 4}), -1);
    // Buffer 999 is named twice, by network_send_packet and by the broadcast. Both calls return
    // -1, but the whole test expects a single report.
    EXPECT_EQ(g_Reports, std::vector<std::string>{"Illegal Buffer ID"});
}

// A server's clients outlive it: a client id still sends, and what its peer
// sends arrives under that id, read by the frame's pump.
TEST_F(NetworkBuiltins, AfterItsServerIsDestroyedAClientIdStillSendsAndReceives) {
    const int32_t port = FreePort();
    const int32_t server = Id(Call("network_create_server", {NET_TYPE_TCP, port, 4}));
    PythonPeer client("c = login(" + std::to_string(port) + R"(, proto)
say('IN')
say(recv_exactly(c, 17).hex())
hear()
c.sendall(framed(b'after'))
hear()
)");
    ASSERT_EQ(client.ReadLine(Pump()), "IN");
    ASSERT_TRUE(FramesUntil([] { return !g_Events.empty(); }));
    // The id has to be taken from the connect event before the server goes, since from here on it
    // is the only handle on the connection.
    const int32_t id = g_Events[0].socket;
    EXPECT_EQ(Call("network_destroy", {server}), -1);
    EXPECT_FALSE(Network_Slot(server)->inUse);
    ASSERT_TRUE(Network_Slot(id)->inUse);
    // 12 header bytes and the 5 of "still" make 17, the number the script waits for. The call
    // itself sends them, so the ReadLine after it needs no frames.
    EXPECT_EQ(Call("network_send_packet", {id, NewBuffer(Bytes("still")), 5}), 17);
    EXPECT_EQ(client.ReadLine(), Hex(Bytes(std::string("\xde\xc0\xad\xde\x0c\0\0\0\x05\0\0\0still", 17))));
    // Releases the script's first hear(), so "after" is sent only once the server is gone and its
    // arrival cannot be owed to the server's own polling.
    client.WriteLine("go");
    ASSERT_TRUE(FramesUntil([] { return g_Events.size() == 2; }));
    EXPECT_EQ(g_Events[1].type, 3);
    EXPECT_EQ(g_Events[1].id, id);
    EXPECT_EQ(Texts(), std::vector<std::string>{"after"});
}

// A data handler that destroys its own socket ends the reading of it: the
// datagrams behind the first are not posted.
TEST_F(NetworkBuiltins, AHandlerThatDestroysItsSocketStopsItsReading) {
    int32_t port = 0;
    const int32_t id = BoundUdp(&port, false);
    g_OnEvent = [](const NetEvent& e) {
        if (e.type == 3) Call("network_destroy", {e.id});
    };
    PythonPeer peer("u = udp()\nfor k in range(3):\n    u.sendto(framed(b'd%d' % k), ('127.0.0.1', " +
                    std::to_string(port) + "))\nsay('SENT')");
    // The peer's port is not used for sending here, but its line comes before SENT and has to be
    // taken first.
    ASSERT_GT(peer.Port(), 0);
    ASSERT_EQ(peer.ReadLine(), "SENT");
    // Gives all three datagrams time to queue up before the first frame. If only d0 were waiting,
    // the test would pass without showing that reading stops.
    usleep(20000);
    Frame();
    // The second frame shows that d1 and d2 are not delivered late either.
    Frame();
    EXPECT_EQ(Texts(), std::vector<std::string>{"d0"});
    EXPECT_FALSE(Network_Slot(id)->inUse);
}

// ---------------------------------------------------------------- shutdown

// The end of the run closes every socket and server: the peers see their
// streams end.
TEST_F(NetworkBuiltins, AtShutdownTheSweepClosesEverythingAndThePeersSeeTheEnd) {
    const int32_t port = FreePort();
    Call("network_create_server", {NET_TYPE_TCP, port, 4});
    PythonPeer client("c = login(" + std::to_string(port) + R"(, proto)
say('IN')
say('EOF' if recv_to_end(c) == b'' else 'DATA')
)");
    ASSERT_EQ(client.ReadLine(Pump()), "IN");
    PythonPeer server(R"(s = listener()
c, _ = s.accept()
say('ACCEPTED')
say('EOF' if recv_to_end(c) == b'' else 'DATA')
)");
    const int32_t serverPort = server.Port();
    const int32_t out = Id(Call("network_create_socket", {NET_TYPE_TCP}));
    // Together with the client above this covers both directions: a connection the engine accepted
    // and one it opened, next to the listening server itself.
    ASSERT_EQ(Call("network_connect_raw", {out, "127.0.0.1", serverPort}), 0);
    ASSERT_EQ(server.ReadLine(), "ACCEPTED");
    ASSERT_TRUE(FramesUntil([] { return !g_Events.empty(); }));
    // Stopped inside the test and not left to the fixture's end, so that the peers and the table
    // can still be examined afterwards. Each peer says EOF only if its stream ended without a
    // single byte, so a farewell message sent at shutdown would fail the test as well.
    net.world.Stop();
    EXPECT_EQ(client.ReadLine(), "EOF");
    EXPECT_EQ(server.ReadLine(), "EOF");
    // Walks the whole table and not just the three slots used here; the assertion stops at the
    // first slot still in use and prints its id.
    for (int32_t id = 0; id < NETWORK_MAX_SOCKETS; ++id) ASSERT_FALSE(Network_Slot(id)->inUse) << id;
}

}  // namespace
