// The Sockets layer's test back end, which every networking test stands on:
// real handles held to 127.0.0.0/8, in-memory stream and datagram peers,
// the table resolver and injected failures.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "Platform/Sockets/Sockets.h"
#include "Platform/Sockets/test/SocketsFake.h"

namespace {

// Drives the ordinary Sock_ calls against the fake and checks results, error codes and what the
// fake recorded. A test sets the scene with SockFake_ calls (bytes fed to a peer, a host's answer,
// a failure to come), runs the calls a client would make, then reads back what was written, sent
// or asked. The fake keeps this state between calls, so the fixture resets it around each test. An
// error code is read straight after the call that failed. Addresses are built here from dotted
// text and a host-order port, which is stored in network order.
NetSockAddrIn At(const char* ip, uint16_t port) {
    NetSockAddrIn a;
    a.address = Sock_InetAddr(ip);
    a.port = htons(port);
    return a;
}

// Reset on both sides: a test starts clean whatever ran before it, and its hosts, failures and
// call counts do not reach the next one.
class SocketsFake : public ::testing::Test {
  protected:
    void SetUp() override { SockFake_Reset(); }
    void TearDown() override { SockFake_Reset(); }
};

// ---------------------------------------------------------------- held to this machine

TEST_F(SocketsFake, NothingLeavesTheMachine) {
    const NetSocket tcp = Sock_Socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP);
    const NetSocket udp = Sock_Socket(NET_AF_INET, NET_SOCK_DGRAM, NET_IPPROTO_UDP);
    const NetSockAddrIn far = At("10.1.2.3", 80), doc = At("192.0.2.1", 9), lan = At("10.0.0.1", 0);
    // The lambdas hold the sockets and addresses by reference, so they have to run while both
    // handles are still open.
    const struct {
        const char* what;
        std::function<int32_t()> call;
        int32_t error;
    } cases[] = {
        {"connect to 10.1.2.3", [&] { return Sock_Connect(tcp, &far); }, WSAENETUNREACH},
        {"sendto 192.0.2.1", [&] { return Sock_SendTo(udp, "x", 1, 0, &doc); }, WSAENETUNREACH},
        {"bind 10.0.0.1", [&] { return Sock_Bind(udp, &lan); }, WSAEADDRNOTAVAIL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), SOCKET_ERROR) << c.what;
        EXPECT_EQ(Sock_GetLastError(), c.error) << c.what;
    }
    // The same udp handle was refused twice above and must still be unbound: a send that went
    // through would have given it a port, and this bind would fail. Port 0 lets the system choose
    // a free one.
    const NetSockAddrIn loop = At("127.0.0.2", 0);
    EXPECT_EQ(Sock_Bind(udp, &loop), 0) << "any address of 127.0.0.0/8 binds";
    Sock_CloseSocket(tcp);
    Sock_CloseSocket(udp);
}

// The limited broadcast reaches loopback's own broadcast address instead.
TEST_F(SocketsFake, TheLimitedBroadcastStaysOnLoopback) {
    // A plain system socket, outside the layer under test, so it sees what really reaches
    // loopback.
    const int rx = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    socklen_t n = sizeof any;
    getsockname(rx, reinterpret_cast<sockaddr*>(&any), &n);
    const NetSocket tx = Sock_Socket(NET_AF_INET, NET_SOCK_DGRAM, NET_IPPROTO_UDP);
    const int32_t on = 1;
    // The system refuses a send to a broadcast address until this option is on.
    ASSERT_EQ(Sock_SetSockOpt(tx, NET_SOL_SOCKET, NET_SO_BROADCAST, &on, sizeof on), 0);
    NetSockAddrIn all;
    // All bits set, the same value as 255.255.255.255. The port is copied as it is, being in
    // network order already.
    all.address = NET_INADDR_NONE;
    all.port = any.sin_port;
    ASSERT_EQ(Sock_SendTo(tx, "all", 3, 0, &all), 3);
    char got[8] = {};
    // A datagram that never arrives fails the test after two seconds instead of hanging it.
    timeval wait{2, 0};
    setsockopt(rx, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    EXPECT_EQ(recv(rx, got, sizeof got, 0), 3);
    EXPECT_STREQ(got, "all");
    close(rx);
    Sock_CloseSocket(tx);
}

// ---------------------------------------------------------------- in-memory peers

TEST_F(SocketsFake, AStreamPeerHandsOutItsChunksAsTcpHandsOutSegments) {
    const NetSocket p = SockFake_NewStream(41234);
    char buf[16];
    EXPECT_EQ(Sock_Recv(p, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(Sock_GetLastError(), WSAEWOULDBLOCK) << "nothing fed: it would block";
    // Two feeds stay two chunks: 5 and 3 bytes are counted together as 8 but received apart.
    SockFake_Feed(p, "abcde", 5);
    SockFake_Feed(p, "fgh", 3);
    uint32_t n = 0;
    ASSERT_EQ(Sock_IoctlSocket(p, NET_FIONREAD, &n), 0);
    EXPECT_EQ(n, 8u) << "FIONREAD counts every chunk";
    // Peeking takes nothing away, so the next receive still gets all 5 bytes and not the last 2.
    EXPECT_EQ(Sock_Recv(p, buf, 3, NET_MSG_PEEK), 3);
    EXPECT_EQ(Sock_Recv(p, buf, sizeof buf, 0), 5) << "a receive never crosses into the next chunk";
    EXPECT_EQ(std::string(buf, 5), "abcde");
    NetFdSet r;
    NetFd_Zero(&r);
    NetFd_Set(p, &r);
    // A zero timeout makes select a poll that returns at once.
    const NetTimeval zero{0, 0};
    EXPECT_EQ(Sock_Select(0, &r, nullptr, nullptr, &zero), 1);
    EXPECT_EQ(Sock_Recv(p, buf, 2, 0), 2);
    EXPECT_EQ(Sock_Recv(p, buf, 2, 0), 1);
    EXPECT_EQ(SockFake_Pending(p), 0u);
    NetFd_Set(p, &r);
    EXPECT_EQ(Sock_Select(0, &r, nullptr, nullptr, &zero), 0) << "drained: not readable";
    SockFake_EndStream(p);
    // The select that found nothing took p out of the set, so it must go in again.
    NetFd_Set(p, &r);
    EXPECT_EQ(Sock_Select(0, &r, nullptr, nullptr, &zero), 1) << "its end is readable";
    // Zero means the stream has ended, unlike the empty but open stream at the start, which gave
    // WSAEWOULDBLOCK.
    EXPECT_EQ(Sock_Recv(p, buf, 2, 0), 0);

    // The peer's end closes only its own direction; sends still work and are gathered in order.
    EXPECT_EQ(Sock_Send(p, "out", 3, 0), 3);
    EXPECT_EQ(Sock_Send(p, "!", 1, 0), 1);
    EXPECT_EQ(std::string(SockFake_Written(p).begin(), SockFake_Written(p).end()), "out!");
    NetSockAddrIn peer;
    int32_t length = sizeof peer;
    ASSERT_EQ(Sock_GetPeerName(p, &peer, &length), 0);
    EXPECT_EQ(ntohs(peer.port), 41234);
    EXPECT_STREQ(Sock_InetNtoa(peer.address), "127.0.0.1");
    EXPECT_EQ(Sock_CloseSocket(p), 0);
    EXPECT_FALSE(SockFake_IsOpen(p));
    EXPECT_EQ(Sock_Send(p, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(Sock_GetLastError(), WSAENOTSOCK);
}

// The count waiting is that of the next datagram alone: 9 at first, not 14. Reading 5 of those 9
// bytes drops the other 4, so the next count is 0, for the empty datagram, which is received as 0
// bytes with its sender.
TEST_F(SocketsFake, ADatagramPeerHandsOutOneDatagramPerReceiveWithItsSender) {
    const NetSocket p = SockFake_NewDatagram();
    SockFake_FeedDatagram(p, "first one", 9, "127.3.3.3", 3333);
    SockFake_FeedDatagram(p, "", 0, "127.4.4.4", 4444);
    SockFake_FeedDatagram(p, "third", 5, "127.5.5.5", 5555);
    const struct {
        uint32_t waiting;
        int32_t room, got;
        const char* text;
        const char* ip;
        uint16_t port;
    } reads[] = {{9, 5, 5, "first", "127.3.3.3", 3333},  // the rest of a datagram read short is gone
                 {0, 16, 0, "", "127.4.4.4", 4444},
                 {5, 16, 5, "third", "127.5.5.5", 5555}};
    for (const auto& r : reads) {
        // Starts at 99 so that the 0 expected for the empty datagram must really have been
        // written.
        uint32_t n = 99;
        ASSERT_EQ(Sock_IoctlSocket(p, NET_FIONREAD, &n), 0);
        EXPECT_EQ(n, r.waiting);
        char buf[16];
        NetSockAddrIn from;
        int32_t length = sizeof from;
        // Stops the test on a mismatch, because the count is used as a length just below.
        ASSERT_EQ(Sock_RecvFrom(p, buf, r.room, 0, &from, &length), r.got);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(r.got)), r.text);
        EXPECT_STREQ(Sock_InetNtoa(from.address), r.ip);
        EXPECT_EQ(ntohs(from.port), r.port);
    }
    const NetSockAddrIn to = At("127.0.0.1", 999);
    ASSERT_EQ(Sock_SendTo(p, "back", 4, 0, &to), 4);
    ASSERT_EQ(SockFake_SentDatagrams(p).size(), 1u);
    EXPECT_EQ(SockFake_SentDatagrams(p)[0].ip, "127.0.0.1");
    EXPECT_EQ(SockFake_SentDatagrams(p)[0].port, 999);
}

// ---------------------------------------------------------------- resolver and failures

TEST_F(SocketsFake, TheResolverAnswersFromItsTableAndRecordsEachQuery) {
    SockFake_SetHost("game.example", "127.7.7.7");
    // A host without an address answers with the given error; a name not in the table gives
    // WSAHOST_NOT_FOUND.
    SockFake_SetHost("broken.example", nullptr, WSATRY_AGAIN);
    uint32_t a = 0;
    EXPECT_EQ(Sock_GetAddrInfo("game.example", &a), 0);
    EXPECT_STREQ(Sock_InetNtoa(a), "127.7.7.7");
    EXPECT_EQ(Sock_GetAddrInfo("broken.example", &a), WSATRY_AGAIN);
    EXPECT_EQ(Sock_GetAddrInfo("elsewhere.example", &a), WSAHOST_NOT_FOUND);
    EXPECT_EQ(Sock_GetAddrInfo("10.9.8.7", &a), 0) << "a dotted address answers itself";
    EXPECT_STREQ(Sock_InetNtoa(a), "10.9.8.7");
    // Queries are kept in order, failed lookups and dotted addresses included.
    EXPECT_EQ(SockFake_Queries(),
              (std::vector<std::string>{"game.example", "broken.example", "elsewhere.example", "10.9.8.7"}));
}

TEST_F(SocketsFake, AnInjectedFailureComesAfterItsCountOnce) {
    // The 1 lets one call through, so the second fails and the third works again. The failed call
    // counts too, which makes 3.
    SockFake_Fail(SockCall::Socket, WSAEMFILE, 1);
    const NetSocket first = Sock_Socket(NET_AF_INET, NET_SOCK_DGRAM, 0);
    EXPECT_NE(first, INVALID_SOCKET);
    EXPECT_EQ(Sock_Socket(NET_AF_INET, NET_SOCK_DGRAM, 0), INVALID_SOCKET);
    EXPECT_EQ(Sock_GetLastError(), WSAEMFILE);
    const NetSocket third = Sock_Socket(NET_AF_INET, NET_SOCK_DGRAM, 0);
    EXPECT_NE(third, INVALID_SOCKET);
    EXPECT_EQ(SockFake_Calls(SockCall::Socket), 3);
    const NetSocket p = SockFake_NewStream();
    // Only 2 of the 6 bytes are taken and "cdef" is never stored, so a caller has to go by the
    // returned count and send the rest itself.
    SockFake_ShortSend(2);
    EXPECT_EQ(Sock_Send(p, "abcdef", 6, 0), 2);
    EXPECT_EQ(Sock_Send(p, "gh", 2, 0), 2) << "a short send is taken once";
    EXPECT_EQ(std::string(SockFake_Written(p).begin(), SockFake_Written(p).end()), "abgh");
    // Only two handles to close: the second call returned none.
    Sock_CloseSocket(first);
    Sock_CloseSocket(third);
}

}  // namespace
