// Networking in a boot of the real start-up: an object's networking event
// (other, 68) receives what the sockets post, the engine's own client
// connects to its own server through the blocking handshake, and shutdown
// closes every socket; a second boot starts from a clear table and the
// connect settings' start values.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "NetTestSupport.h"

namespace {

using namespace nettest;

bool HandleOpen(NetSocket h) { return fcntl(h, F_GETFD) != -1 || errno != EBADF; }

TEST(NetworkBoot, AClientOfThisEngineTalksToItsServerAndShutdownClosesEverySocket) {
    NetWorld net;
    ASSERT_TRUE(net.Start()) << miniworld::g_Log;
    const int32_t port = FreePort();
    zzServer* server = NewTableServer(NET_TYPE_TCP, port, 4);
    ASSERT_NE(server, nullptr) << miniworld::g_Log;
    zzSocket* client = NewTableSocket(NET_TYPE_TCP);
    // The blocking handshake polls the servers while it waits for the
    // greeting and the answer, so this program's server serves it.
    ASSERT_EQ(client->Connect("127.0.0.1", port), 0) << miniworld::g_Log;
    ASSERT_EQ(EventTypes(), std::vector<int32_t>{1});
    EXPECT_EQ(g_Events[0].id, server->id);
    const int32_t accepted = g_Events[0].socket;
    EXPECT_EQ(accepted, 2);

    ASSERT_EQ(client->SendPacket("ping", 4), 16);
    ASSERT_TRUE(PumpUntil([] { return g_Events.size() == 2; }, [] { Network_PollServers(); }));
    EXPECT_EQ(g_Events[1].id, accepted);
    EXPECT_EQ(g_Events[1].bytes, Bytes("ping"));
    ASSERT_EQ(Network_SocketOf(accepted)->SendPacket("pong", 4), 16);
    ASSERT_TRUE(PumpUntil([] { return g_Events.size() == 3; }, [client] { client->ReadPackets(nullptr); }));
    EXPECT_EQ(g_Events[2].id, client->id);
    EXPECT_EQ(g_Events[2].bytes, Bytes("pong"));

    zzSocket* udp = NewTableSocket(NET_TYPE_UDP);
    ASSERT_EQ(udp->SendBroadcast(FreePort(SOCK_DGRAM), "hello", 5), 0);
    const std::vector<NetSocket> handles = {server->listening->handle, client->handle,
                                            Network_SocketOf(accepted)->handle, udp->handle, udp->broadcastHandle};
    for (const NetSocket h : handles) ASSERT_TRUE(HandleOpen(h)) << h;

    net.world.Stop();
    for (const NetSocket h : handles) EXPECT_FALSE(HandleOpen(h)) << "handle " << h << " left open at shutdown";
    for (int32_t id = 0; id < NETWORK_MAX_SOCKETS; ++id) ASSERT_FALSE(Network_Slot(id)->inUse) << id;
}

TEST(NetworkBoot, ASecondBootStartsFromAClearTableAndTheStartSettings) {
    NetWorld net;
    ASSERT_TRUE(net.Start());
    NewTableSocket(NET_TYPE_TCP);
    NewTableSocket(NET_TYPE_UDP);
    Network_PostConnectResult(0, true);
    ASSERT_EQ(g_Events.size(), 1u);
    ASSERT_GE(Network_EventMap(), 0);
    Net_SetConnectTimeout(2000);
    Net_SetNonBlockingConnect(true);
    net.world.Stop();
    ASSERT_TRUE(net.Start());
    EXPECT_EQ(Network_AllocSlot(), 0);
    EXPECT_EQ(Net_ConnectTimeout(), 50000);
    EXPECT_FALSE(Net_NonBlockingConnect());
    EXPECT_EQ(Network_EventMap(), -1) << "each run makes its own event map";
}

}  // namespace
