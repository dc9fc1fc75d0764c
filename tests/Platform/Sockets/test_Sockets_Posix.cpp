// The POSIX side of the Sockets layer (the calls both back ends make) on
// real loopback sockets: Winsock error numbers where POSIX gives errno,
// FIONBIO and FIONREAD, millisecond time-outs as a timeval, sends that never
// raise SIGPIPE, select over poll for any handle value, accepted handles,
// binding a port twice, names, and the last error kept per thread.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "Platform/Sockets/posix/SocketsPosix.h"

namespace {

namespace pn = posix_net;

NetSockAddrIn Loopback(uint16_t port) {
    NetSockAddrIn a;
    a.address = pn::InetAddr("127.0.0.1");
    a.port = htons(port);
    return a;
}

uint16_t PortOf(NetSocket s) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// A loopback listener on a free port; its handles close at the end.
struct Listener {
    explicit Listener(int backlog = 5) {
        s = pn::Socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP);
        const NetSockAddrIn any = Loopback(0);
        EXPECT_EQ(pn::Bind(s, &any), 0);
        EXPECT_EQ(pn::Listen(s, backlog), 0);
        port = PortOf(s);
    }
    ~Listener() { pn::CloseSocket(s); }
    NetSocket s;
    uint16_t port;
};

// A connected pair through a listener: the client's and the accepted handle.
struct Pair {
    Pair() {
        client = pn::Socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP);
        const NetSockAddrIn to = Loopback(listener.port);
        EXPECT_EQ(pn::Connect(client, &to), 0);
        server = pn::Accept(listener.s, nullptr, nullptr);
        EXPECT_NE(server, INVALID_SOCKET);
    }
    ~Pair() {
        pn::CloseSocket(client);
        pn::CloseSocket(server);
    }
    Listener listener;
    NetSocket client, server;
};

NetSocket Udp(uint16_t* port) {
    const NetSocket s = pn::Socket(NET_AF_INET, NET_SOCK_DGRAM, NET_IPPROTO_UDP);
    const NetSockAddrIn any = Loopback(0);
    EXPECT_EQ(pn::Bind(s, &any), 0);
    *port = PortOf(s);
    return s;
}

int32_t SetNonBlocking(NetSocket s, bool on) {
    uint32_t v = on ? 1 : 0;
    return pn::IoctlSocket(s, NET_FIONBIO, &v);
}

bool Readable(NetSocket s, int32_t usec = 0) {
    NetFdSet set;
    NetFd_Zero(&set);
    NetFd_Set(s, &set);
    const NetTimeval t{0, usec};
    return pn::Select(&set, nullptr, nullptr, &t, nullptr) == 1 && NetFd_IsSet(s, &set);
}

// ---------------------------------------------------------------- error numbers

TEST(SocketsPosix, WouldBlockAndRefusalComeBackAsWinsockNumbers) {
    Pair p;
    ASSERT_EQ(SetNonBlocking(p.server, true), 0);
    char byte;
    EXPECT_EQ(pn::Recv(p.server, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(pn::LastError(), WSAEWOULDBLOCK) << "EAGAIN";

    // A listener whose backlog is full never completes a connect: a
    // non-blocking one is under way (EINPROGRESS), which Winsock calls
    // "would block".
    Listener full(0);
    const NetSockAddrIn toFull = Loopback(full.port);
    const NetSocket filler = pn::Socket(NET_AF_INET, NET_SOCK_STREAM, 0);
    pn::Connect(filler, &toFull);
    const NetSocket waiting = pn::Socket(NET_AF_INET, NET_SOCK_STREAM, 0);
    ASSERT_EQ(SetNonBlocking(waiting, true), 0);
    EXPECT_EQ(pn::Connect(waiting, &toFull), SOCKET_ERROR);
    EXPECT_EQ(pn::LastError(), WSAEWOULDBLOCK) << "EINPROGRESS from connect";

    // A port nothing listens on: refused at once when blocking, and through
    // SO_ERROR once a non-blocking connect shows writable.
    uint16_t closed = 0;
    pn::CloseSocket(Udp(&closed));  // a free port number (UDP and TCP share the space)
    const NetSockAddrIn toClosed = Loopback(closed);
    const NetSocket blocking = pn::Socket(NET_AF_INET, NET_SOCK_STREAM, 0);
    EXPECT_EQ(pn::Connect(blocking, &toClosed), SOCKET_ERROR);
    EXPECT_EQ(pn::LastError(), WSAECONNREFUSED);
    const NetSocket stepwise = pn::Socket(NET_AF_INET, NET_SOCK_STREAM, 0);
    ASSERT_EQ(SetNonBlocking(stepwise, true), 0);
    if (pn::Connect(stepwise, &toClosed) == SOCKET_ERROR && pn::LastError() == WSAEWOULDBLOCK) {
        NetFdSet w;
        NetFd_Zero(&w);
        NetFd_Set(stepwise, &w);
        const NetTimeval second{1, 0};
        ASSERT_EQ(pn::Select(nullptr, &w, nullptr, &second, nullptr), 1);
        int32_t error = -1;
        int32_t length = sizeof error;
        ASSERT_EQ(pn::GetSockOpt(stepwise, NET_SOL_SOCKET, NET_SO_ERROR, &error, &length), 0);
        EXPECT_EQ(error, WSAECONNREFUSED);
    } else {
        EXPECT_EQ(pn::LastError(), WSAECONNREFUSED);
    }
    for (const NetSocket s : {filler, waiting, blocking, stepwise}) pn::CloseSocket(s);

    // A handle that is not open.
    EXPECT_EQ(pn::Send(blocking, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(pn::LastError(), WSAENOTSOCK);
}

// A send to a peer that has gone returns an error, as Winsock's does; it
// never raises SIGPIPE (which would end the program).
TEST(SocketsPosix, ASendToAPeerThatHasGoneFailsWithoutASignal) {
    signal(SIGPIPE, SIG_DFL);
    Pair p;
    const linger reset{1, 0};
    setsockopt(p.server, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    pn::CloseSocket(p.server);
    p.server = pn::Socket(NET_AF_INET, NET_SOCK_STREAM, 0);
    ASSERT_TRUE(Readable(p.client, 500000));
    int32_t r = 0;
    for (int i = 0; i < 3 && r >= 0; ++i) r = pn::Send(p.client, "after", 5, 0);
    EXPECT_EQ(r, SOCKET_ERROR);
    EXPECT_EQ(pn::LastError(), WSAECONNRESET);
}

// ---------------------------------------------------------------- ioctls and options

TEST(SocketsPosix, FionbioSetsAndClearsONonblock) {
    Pair p;
    EXPECT_EQ(fcntl(p.client, F_GETFL) & O_NONBLOCK, 0);
    ASSERT_EQ(SetNonBlocking(p.client, true), 0);
    EXPECT_NE(fcntl(p.client, F_GETFL) & O_NONBLOCK, 0);
    ASSERT_EQ(SetNonBlocking(p.client, false), 0);
    EXPECT_EQ(fcntl(p.client, F_GETFL) & O_NONBLOCK, 0);
}

TEST(SocketsPosix, FionreadCountsStreamBytesAndTheNextDatagram) {
    Pair p;
    ASSERT_EQ(pn::Send(p.client, "hello", 5, 0), 5);
    ASSERT_EQ(pn::Send(p.client, "world!", 6, 0), 6);
    ASSERT_TRUE(Readable(p.server, 500000));
    uint32_t n = 0;
    for (int i = 0; i < 100 && n < 11; ++i, usleep(1000)) ASSERT_EQ(pn::IoctlSocket(p.server, NET_FIONREAD, &n), 0);
    EXPECT_EQ(n, 11u);
    char peek[5];
    EXPECT_EQ(pn::Recv(p.server, peek, 5, NET_MSG_PEEK), 5);
    ASSERT_EQ(pn::IoctlSocket(p.server, NET_FIONREAD, &n), 0);
    EXPECT_EQ(n, 11u) << "a peek takes nothing";

    uint16_t port = 0;
    const NetSocket u = Udp(&port);
    const NetSockAddrIn to = Loopback(port);
    ASSERT_EQ(pn::SendTo(u, "", 0, 0, &to), 0);
    ASSERT_EQ(pn::SendTo(u, "three", 3, 0, &to), 3);
    ASSERT_TRUE(Readable(u, 500000));
    ASSERT_EQ(pn::IoctlSocket(u, NET_FIONREAD, &n), 0);
    EXPECT_EQ(n, 0u) << "an empty datagram counts 0, though the socket is readable";
    char buf[16];
    NetSockAddrIn from;
    int32_t fromLength = sizeof from;
    EXPECT_EQ(pn::RecvFrom(u, buf, sizeof buf, 0, &from, &fromLength), 0);
    EXPECT_EQ(fromLength, 16);
    EXPECT_EQ(from.port, htons(port));
    ASSERT_EQ(pn::IoctlSocket(u, NET_FIONREAD, &n), 0);
    EXPECT_EQ(n, 3u);
    pn::CloseSocket(u);
}

TEST(SocketsPosix, MillisecondTimeOutsBecomeATimeval) {
    Pair p;
    const struct {
        int32_t name, posix;
        uint32_t ms;
        long sec, usec;
    } cases[] = {{NET_SO_RCVTIMEO, SO_RCVTIMEO, 1500, 1, 500000},
                 {NET_SO_SNDTIMEO, SO_SNDTIMEO, 120, 0, 120000},
                 {NET_SO_RCVTIMEO, SO_RCVTIMEO, 0, 0, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(pn::SetSockOpt(p.client, NET_SOL_SOCKET, c.name, &c.ms, sizeof c.ms), 0);
        timeval t{};
        socklen_t n = sizeof t;
        ASSERT_EQ(getsockopt(p.client, SOL_SOCKET, c.posix, &t, &n), 0);
        EXPECT_EQ(t.tv_sec, c.sec) << c.ms;
        EXPECT_EQ(t.tv_usec, c.usec) << c.ms;
    }
    // A blocking receive gives up after its time-out.
    const uint32_t ms = 100;
    ASSERT_EQ(pn::SetSockOpt(p.client, NET_SOL_SOCKET, NET_SO_RCVTIMEO, &ms, sizeof ms), 0);
    const auto t0 = std::chrono::steady_clock::now();
    char byte;
    EXPECT_EQ(pn::Recv(p.client, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(pn::LastError(), WSAEWOULDBLOCK);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(90));

    const NetLinger off{0, 0};
    EXPECT_EQ(pn::SetSockOpt(p.client, NET_SOL_SOCKET, NET_SO_LINGER, &off, sizeof off), 0);
    const int32_t on = 1;
    EXPECT_EQ(pn::SetSockOpt(p.client, NET_IPPROTO_TCP, NET_TCP_NODELAY, &on, sizeof on), 0);
    int32_t got = 0, length = sizeof got;
    ASSERT_EQ(pn::GetSockOpt(p.client, NET_IPPROTO_TCP, NET_TCP_NODELAY, &got, &length), 0);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(pn::SetSockOpt(p.client, NET_SOL_SOCKET, 0x7777, &on, sizeof on), SOCKET_ERROR);
    EXPECT_EQ(pn::LastError(), WSAENOPROTOOPT);
}

// ---------------------------------------------------------------- select

// Handles are kept by value, not in a bitmap: a handle above 1024 is waited
// on like any other, and one handle may stand in two sets.
TEST(SocketsPosix, SelectTakesAnyHandleValue) {
    Pair p;
    const int high = fcntl(p.server, F_DUPFD_CLOEXEC, 1500);
    ASSERT_GE(high, 1500);
    EXPECT_FALSE(Readable(high, 20000));
    ASSERT_EQ(pn::Send(p.client, "x", 1, 0), 1);
    EXPECT_TRUE(Readable(high, 500000));
    NetFdSet r, w;
    NetFd_Zero(&r);
    NetFd_Zero(&w);
    NetFd_Set(high, &r);
    NetFd_Set(p.client, &r);
    NetFd_Set(high, &w);
    const NetTimeval zero{0, 0};
    EXPECT_EQ(pn::Select(&r, &w, nullptr, &zero, nullptr), 2) << "readable once, writable once";
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.handles[0], high);
    EXPECT_EQ(w.count, 1u);
    close(high);
    NetFd_Zero(&r);
    NetFd_Set(high, &r);
    EXPECT_EQ(pn::Select(&r, nullptr, nullptr, &zero, nullptr), SOCKET_ERROR);
    EXPECT_EQ(pn::LastError(), WSAENOTSOCK);
}

TEST(SocketsPosix, SelectWaitsItsTimeOutAndShowsAnEndedConnection) {
    Pair p;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(Readable(p.server, 50000));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));
    pn::Shutdown(p.client, NET_SD_SEND);
    EXPECT_TRUE(Readable(p.server, 500000)) << "the end of the stream is readable";
    char byte;
    EXPECT_EQ(pn::Recv(p.server, &byte, 1, 0), 0);
}

// ---------------------------------------------------------------- handles

TEST(SocketsPosix, AnAcceptedHandleTakesTheListenersModeAndNoHandleCrossesExec) {
    Listener l;
    ASSERT_EQ(SetNonBlocking(l.s, true), 0);
    NetSockAddrIn peer;
    int32_t length = sizeof peer;
    EXPECT_EQ(pn::Accept(l.s, &peer, &length), INVALID_SOCKET);
    EXPECT_EQ(pn::LastError(), WSAEWOULDBLOCK);
    const NetSocket c = pn::Socket(NET_AF_INET, NET_SOCK_STREAM, NET_IPPROTO_TCP);
    const NetSockAddrIn to = Loopback(l.port);
    ASSERT_EQ(pn::Connect(c, &to), 0);
    ASSERT_TRUE(Readable(l.s, 500000));
    const NetSocket a = pn::Accept(l.s, &peer, &length);
    ASSERT_NE(a, INVALID_SOCKET);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(peer.address, pn::InetAddr("127.0.0.1"));
    EXPECT_EQ(peer.port, htons(PortOf(c)));
    EXPECT_NE(fcntl(a, F_GETFL) & O_NONBLOCK, 0);
    for (const NetSocket s : {l.s, c, a}) EXPECT_NE(fcntl(s, F_GETFD) & FD_CLOEXEC, 0) << s;
    NetSockAddrIn named;
    length = sizeof named;
    ASSERT_EQ(pn::GetPeerName(a, &named, &length), 0);
    EXPECT_EQ(named.port, peer.port);
    pn::CloseSocket(a);
    pn::CloseSocket(c);
}

// A port that is listening cannot be bound a second time.
TEST(SocketsPosix, AListeningPortCannotBeBoundTwice) {
    Listener l;
    const NetSocket twice = pn::Socket(NET_AF_INET, NET_SOCK_STREAM, 0);
    const NetSockAddrIn at = Loopback(l.port);
    EXPECT_EQ(pn::Bind(twice, &at), SOCKET_ERROR);
    EXPECT_EQ(pn::LastError(), WSAEADDRINUSE);
    pn::CloseSocket(twice);
}

// ---------------------------------------------------------------- names

TEST(SocketsPosix, NamesAndDottedAddresses) {
    uint32_t a = 0;
    ASSERT_EQ(pn::GetAddrInfo("localhost", &a), 0);
    EXPECT_STREQ(pn::InetNtoa(a), "127.0.0.1");
    ASSERT_EQ(pn::GetAddrInfo("127.1.2.3", &a), 0);
    EXPECT_STREQ(pn::InetNtoa(a), "127.1.2.3");
    EXPECT_EQ(pn::InetAddr("255.255.255.255"), NET_INADDR_NONE);
    EXPECT_EQ(pn::InetAddr("not an address"), NET_INADDR_NONE);
    EXPECT_STREQ(pn::InetNtoa(NET_INADDR_NONE), "255.255.255.255");
    EXPECT_EQ(pn::GetAddrInfo(nullptr, &a), WSAHOST_NOT_FOUND);
}

// ---------------------------------------------------------------- threads

// Each thread sees the error of its own last failed call, as with Winsock.
TEST(SocketsPosix, TheLastErrorIsKeptPerThread) {
    pn::SetLastError(0);
    int32_t seen = -1;
    std::thread other([&seen] {
        char byte;
        pn::Recv(-1, &byte, 1, 0);
        seen = pn::LastError();
    });
    other.join();
    EXPECT_EQ(seen, WSAENOTSOCK);
    EXPECT_EQ(pn::LastError(), 0);
}

}  // namespace
