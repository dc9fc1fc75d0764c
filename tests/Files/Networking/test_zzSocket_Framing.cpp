// Packet framing against Python peers on 127.0.0.1: what a socket delivers
// to scripts however the stream is cut, what framed sends put on the wire,
// and the -networkdebug trace. Python's socket and struct modules are the
// oracle for every byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NetTestSupport.h"

namespace {

using namespace nettest;

// Each row pairs a Python script with the C++ code that talks to it. The two sides take turns over
// text lines: what the script passes to say() comes back from ReadLine, and WriteLine releases a
// script waiting in hear(). Changing the turns on one side means changing them on the other.
struct FramingCase {
    const char* name;
    const char* python;
    // Drives the engine against the peer listening on port.
    std::function<void(PythonPeer& peer, int32_t port)> drive;
};

// GoogleTest calls this to print a parameter; without it a failure would show the struct as raw
// bytes.
void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

void ReadAll(zzSocket* s) { s->ReadPackets(nullptr); }

// EXPECT is used because an ASSERT returns without a value and so does not compile in a function
// that returns a pointer.
zzSocket* Connected(int32_t port) {
    zzSocket* s = NewTableSocket(NET_TYPE_TCP);
    EXPECT_EQ(s->ConnectTCP("127.0.0.1", port), 0);
    return s;
}

// The payloads the peer announced on a line "EXPECT <hex> <hex> ...".
std::vector<std::vector<uint8_t>> Expected(const std::string& line) {
    std::vector<std::vector<uint8_t>> out;
    // The search starts at the space behind the keyword, so the keyword itself is skipped, and a
    // line without a space gives an empty list.
    size_t at = line.find(' ');
    while (at != std::string::npos) {
        const size_t next = line.find(' ', at + 1);
        // For "EXPECT 6869 7a", at is 6 and next is 11, so substr(7, 4) gives "6869". For the last
        // word next is npos, which takes the rest of the line and then ends the loop.
        out.push_back(FromHex(line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1)));
        at = next;
    }
    return out;
}

// Comparing this list with the expected one checks the number of events, their order and their
// bytes at once.
std::vector<std::vector<uint8_t>> Delivered() {
    std::vector<std::vector<uint8_t>> out;
    for (const NetEvent& e : g_Events) out.push_back(e.bytes);
    return out;
}

const FramingCase kCases[] = {
    {"AFramedPacketSentInOneBytePiecesArrivesOnce",
     R"(s = listener()
c, _ = s.accept()
payload = bytes(range(40))
say('EXPECT', payload.hex())
for b in framed(payload):
    hear()
    c.sendall(bytes([b]))
    say('sent')
hear()
)",
     [](PythonPeer& peer, int32_t port) {
         zzSocket* s = Connected(port);
         const auto expected = Expected(peer.ReadLine());
         // 52 turns are the 12 header bytes plus the 40 payload bytes, one byte a turn.
         for (int i = 0; i < 52; ++i) {
             peer.WriteLine("next");
             ASSERT_EQ(peer.ReadLine(), "sent") << i;
             // The peer's "sent" can be read before the byte itself has reached this socket, hence
             // the wait. The pumped step is empty so that the single ReadAll below does the
             // reading, one byte at a time.
             ASSERT_TRUE(PumpUntil([s] { return s->Available() > 0; }, [] {})) << i;
             ReadAll(s);
             // Only byte 51 completes the packet; an event before it would mean that a partial
             // packet, or its header, had been handed out as data.
             if (i < 51) {
                 ASSERT_TRUE(g_Events.empty()) << "a packet delivered after byte " << i;
             }
         }
         EXPECT_EQ(Delivered(), expected);
         // The size counts the payload without the 12 header bytes.
         EXPECT_EQ(g_Events[0].size, 40);
     }},
    {"TwoFramedPacketsInOneWriteGiveTwoEventsInOrder",
     R"(s = listener()
c, _ = s.accept()
a, b = b'first', bytes(range(200, 256)) + b'second'
say('EXPECT', a.hex(), b.hex())
c.sendall(framed(a) + framed(b))
hear()
)",
     [](PythonPeer& peer, int32_t port) {
         zzSocket* s = Connected(port);
         const auto expected = Expected(peer.ReadLine());
         // Reading goes on until both events are there, so the case does not depend on whether one
         // read or several deliver them.
         ASSERT_TRUE(PumpUntil([] { return g_Events.size() >= 2; }, [s] { ReadAll(s); }));
         EXPECT_EQ(Delivered(), expected);
     }},
    {"A70000BytePayloadGrowsTheReceiveBufferTo70012OnItsHeader",
     R"(s = listener()
c, _ = s.accept()
payload = bytes((i * 7 + i // 256) & 255 for i in range(70000))
c.sendall(framed(payload)[:12])
say('HEADER')
hear()
c.sendall(payload)
say('EXPECT', payload.hex())
hear()
)",
     [](PythonPeer& peer, int32_t port) {
         zzSocket* s = Connected(port);
         ASSERT_EQ(s->receiveCapacity, 65536);
         ASSERT_EQ(peer.ReadLine(), "HEADER");
         // The script holds the payload back in hear(), so the growth can come from the header
         // alone: 12 + 70000 = 70012.
         ASSERT_TRUE(PumpUntil([s] { return s->receiveCapacity != 65536; }, [s] { ReadAll(s); }));
         EXPECT_EQ(s->receiveCapacity, 70012);
         EXPECT_TRUE(g_Events.empty());
         peer.WriteLine("go");
         const auto expected = Expected(peer.ReadLine());
         ASSERT_TRUE(PumpUntil([] { return !g_Events.empty(); }, [s] { ReadAll(s); }));
         EXPECT_EQ(Delivered(), expected);
         EXPECT_EQ(g_Events[0].size, 70000);
     }},
    {"RawBytesArriveOnePiecePerPollTheirFirstTwelveBytesIncluded",
     R"(s = listener()
c, _ = s.accept()
for piece in [b'hello raw world!', bytes([0xDE, 0xC0, 0xAD, 0xDE, 13, 0, 0, 0, 1, 2, 3, 4, 5]), b'tail']:
    c.sendall(piece)
    say('EXPECT', piece.hex())
    hear()
)",
     [](PythonPeer& peer, int32_t port) {
         zzSocket* s = Connected(port);
         std::vector<std::vector<uint8_t>> expected;
         // The script sends the next piece after "next", which is written once the current piece
         // has been delivered. Sent freely, two pieces could merge in the TCP stream and arrive as
         // one event. The second piece starts with the magic's bytes but has 13 where a header has
         // 12, so it must stay raw.
         for (size_t k = 1; k <= 3; ++k) {
             const auto piece = Expected(peer.ReadLine());
             expected.insert(expected.end(), piece.begin(), piece.end());
             ASSERT_TRUE(PumpUntil([k] { return g_Events.size() >= k; }, [s] { ReadAll(s); })) << k;
             peer.WriteLine("next");
         }
         EXPECT_EQ(Delivered(), expected);
     }},
    {"SendPacketWritesTheHeaderThenThePayload",
     R"(s = listener()
c, _ = s.accept()
n = int(hear())
got = recv_exactly(c, 12 + n)
want = struct.pack('<III', 0xDEADC0DE, 12, n) + bytes(i * 3 & 255 for i in range(n))
say('ok' if got == want else 'bad ' + got.hex())
)",
     [](PythonPeer& peer, int32_t port) {
         zzSocket* s = Connected(port);
         std::vector<uint8_t> payload(300);
         // The cast wraps as the script's "& 255" does: i = 86 gives 258, stored as 2.
         for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 3);
         // The peer needs the length first, since it then reads exactly 12 + 300 bytes.
         peer.WriteLine("300");
         // The result counts the header too: 12 + 300 = 312.
         EXPECT_EQ(s->SendPacket(payload.data(), 300), 312);
         EXPECT_EQ(peer.ReadLine(), "ok");
     }},
    {"AFramedUdpSendOf100BytesAnswers112AndThePeerReadsThem",
     R"(u = udp()
got, _ = u.recvfrom(65536)
want = struct.pack('<III', 0xDEADC0DE, 12, 100) + bytes(range(100))
say('ok' if got == want else 'bad ' + got.hex())
)",
     [](PythonPeer& peer, int32_t port) {
         zzSocket* s = NewTableSocket(NET_TYPE_UDP);
         std::vector<uint8_t> payload(100);
         for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
         // The last argument asks for the header. The peer calls recvfrom once, so header and
         // payload have to travel in one datagram.
         EXPECT_EQ(s->SendTo("127.0.0.1", port, payload.data(), 100, true), 112);
         EXPECT_EQ(peer.ReadLine(), "ok");
     }},
};

class Framing : public ::testing::TestWithParam<FramingCase> {
  protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no peer is started against
    // a world that did not start.
    void SetUp() override { ASSERT_TRUE(net.Start()) << miniworld::g_Log; }
    NetWorld net;
};

TEST_P(Framing, AgainstAPythonPeer) {
    const FramingCase& c = GetParam();
    PythonPeer peer(c.python);
    const int32_t port = peer.Port();
    ASSERT_GT(port, 0);
    // A failed ASSERT inside drive leaves the lambda only, so the peer's result is checked below
    // in that case as well.
    c.drive(peer, port);
    EXPECT_EQ(peer.Wait(), 0);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which binds the name of each new case.
INSTANTIATE_TEST_SUITE_P(Cases, Framing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

// -networkdebug, given on the command line the start-up parses: a framed send
// dumps its payload after "WRI : ", a delivered packet its bytes as received
// after "RCV : ", each as Python renders the rows.
TEST(FramingTrace, TheDumpsMatchAPythonRenderingOfTheRows) {
    NetWorld net;
    ASSERT_TRUE(net.Start(true));
    PythonPeer peer(R"(s = listener()
c, _ = s.accept()
sent = bytes(range(0x2c, 0x2c + 20)) + b'Hello, World! 09 az AZ \xff\x00~'
got = recv_exactly(c, 12 + len(sent))
back = framed(b'reply: \x01\x02 ok?')
say('WRI', dump_rows(sent).encode().hex())
say('RCV', dump_rows(back).encode().hex())
c.sendall(back)
hear()
)");
    const int32_t port = peer.Port();
    ASSERT_GT(port, 0);
    zzSocket* s = NewTableSocket(NET_TYPE_TCP);
    ASSERT_EQ(s->ConnectTCP("127.0.0.1", port), 0);
    std::vector<uint8_t> sent;
    for (int b = 0x2c; b < 0x2c + 20; ++b) sent.push_back(static_cast<uint8_t>(b));
    // The literal stops before the zero byte because a std::string built from it would end there;
    // the zero and the '~' are appended by hand.
    const std::string text = "Hello, World! 09 az AZ \xff";
    sent.insert(sent.end(), text.begin(), text.end());
    sent.push_back(0);
    sent.push_back('~');
    // The send has to come before the ReadLine calls: the script prints its rows after receiving
    // all 12 + 46 bytes.
    ASSERT_EQ(s->SendPacket(sent.data(), static_cast<int32_t>(sent.size())), static_cast<int32_t>(sent.size() + 12));
    // The initialisers run from left to right, matching the order in which the script prints WRI
    // and RCV.
    const std::string wri = peer.ReadLine(), rcv = peer.ReadLine();
    ASSERT_TRUE(PumpUntil([] { return !g_Events.empty(); }, [s] { s->ReadPackets(nullptr); }));
    const auto rows = [](const std::string& line) {
        // Skips the four characters of "WRI " or "RCV ".
        const auto b = FromHex(line.substr(4));
        return std::string(b.begin(), b.end());
    };
    EXPECT_NE(miniworld::g_Log.find("WRI : " + rows(wri)), std::string::npos) << miniworld::g_Log;
    EXPECT_NE(miniworld::g_Log.find("RCV : " + rows(rcv)), std::string::npos) << miniworld::g_Log;
    peer.WriteLine("done");
    EXPECT_EQ(peer.Wait(), 0);
}

// Without the option nothing is dumped.
TEST(FramingTrace, IsOffWithoutTheOption) {
    NetWorld net;
    ASSERT_TRUE(net.Start(false));
    zzSocket* s = NewTableSocket(NET_TYPE_TCP);
    s->handle = SockFake_NewStream();
    const uint8_t payload[3] = {1, 2, 3};
    ASSERT_EQ(s->SendPacket(payload, 3), 15);
    // Feeds the 15 bytes just written (12 + 3) back into the same handle, so the socket receives
    // its own packet.
    SockFake_Feed(s->handle, SockFake_Written(s->handle).data(), 15);
    s->ReadPackets(nullptr);
    // Shows that a packet really was delivered; otherwise the absence of "RCV : " would prove
    // nothing.
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(miniworld::g_Log.find("WRI : "), std::string::npos);
    EXPECT_EQ(miniworld::g_Log.find("RCV : "), std::string::npos);
}

}  // namespace

namespace {

using namespace nettest;

// Linux counts a waiting empty datagram as 0 bytes: it is received and
// dropped, and the datagrams behind it still arrive, in the same read.
TEST(FramingDatagrams, AnEmptyDatagramIsDroppedAndHoldsUpNothing) {
    NetWorld net;
    ASSERT_TRUE(net.Start());
    const int32_t port = FreePort(SOCK_DGRAM);
    zzSocket* s = NewTableSocket(NET_TYPE_UDP);
    NetSockAddrIn here;
    here.address = Sock_InetAddr("127.0.0.1");
    here.port = static_cast<uint16_t>(htons(static_cast<uint16_t>(port)));
    // The socket is bound before the peer starts, because a datagram sent to a port nobody has
    // bound is lost.
    ASSERT_EQ(s->Bind(here), 0);
    PythonPeer peer(R"(port = int(sys.argv[6])
u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
u.sendto(b'', ('127.0.0.1', port))
u.sendto(framed(b'after'), ('127.0.0.1', port))
u.sendto(b'', ('127.0.0.1', port))
u.sendto(b'last', ('127.0.0.1', port))
say('SENT', u.getsockname()[1])
)",
                    {std::to_string(port)});
    // The script prints SENT after its last sendto, so all four datagrams are out before the
    // single read below.
    const std::string sent = peer.ReadLine();
    ASSERT_EQ(sent.rfind("SENT ", 0), 0u);
    s->ReadDatagrams();
    ASSERT_EQ(g_Events.size(), 2u);
    EXPECT_EQ(g_Events[0].bytes, Bytes("after"));
    EXPECT_EQ(g_Events[1].bytes, Bytes("last"));
    // The port follows the five characters of "SENT ".
    EXPECT_EQ(g_Events[1].port, std::atoi(sent.c_str() + 5));
    EXPECT_EQ(peer.Wait(), 0);
}

}  // namespace
