// The reliable-UDP layer against Python peers on 127.0.0.1: what goes on the
// wire, resends on the fake clock, duplicates, damaged and short datagrams,
// the batching of acknowledgements, the ring of remembered sequences, which
// acknowledgements count, and what a destroyed socket leaves behind. The
// peers build and check every datagram with struct and zlib.crc32 (the
// engine's checksum is its complement); the 3.0 s and 1.0 s intervals run on
// the fake clock while the peers run in real time.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Networking/Network_Rely.h"
#include "NetTestSupport.h"

namespace {

using namespace nettest;

constexpr uint64_t kSecond = 1000000;

// A Python peer with sockets of its own (netpeer.rely_peer), answering one
// line per command while the engine's pump runs.
class RelyPeer {
  public:
    explicit RelyPeer(int sockets = 1) : python_("rely_peer(" + std::to_string(sockets) + ")") {
        std::istringstream line(python_.ReadLine());
        std::string word;
        line >> word;
        for (int32_t p; line >> p;) ports.push_back(p);
    }
    ~RelyPeer() { python_.WriteLine("quit"); }
    // Sends a command and returns its answer, pumping meanwhile.
    std::string Ask(const std::string& command) {
        python_.WriteLine(command);
        return python_.ReadLine([] { Network_Poll(); });
    }
    // The next datagram socket i gets within ms, split into its fields
    // (GOT from length crcgood kind seq body raw); empty for none.
    std::vector<std::string> Receive(int i = 0, int ms = 2000) {
        std::istringstream line(Ask("recv " + std::to_string(i) + " " + std::to_string(ms)));
        std::vector<std::string> fields;
        for (std::string w; line >> w;) fields.push_back(w);
        if (fields.empty() || fields[0] != "GOT") return {};
        fields.erase(fields.begin());
        return fields;
    }
    // "N count k:seq,..." of everything socket i gets until ms pass quietly.
    std::string Drain(int i = 0, int ms = 150) { return Ask("drain " + std::to_string(i) + " " + std::to_string(ms)); }

    std::vector<int32_t> ports;

  private:
    PythonPeer python_;
};

enum Field { kFrom, kLength, kCrcGood, kKind, kSeq, kBody, kRaw };

class Rely : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(net.Start()) << miniworld::g_Log; }
    // A reliable socket; its port in port_.
    int32_t Reliable() { return BoundUdp(&port_, true); }
    // Sends text through socket id to host:port with network_send_udp.
    static double Send(int32_t id, const char* host, int32_t port, const std::string& text) {
        const int32_t b = NewBuffer(Bytes(text));
        const double r = Call("network_send_udp", {id, host, port, b, static_cast<int32_t>(text.size())});
        Buffer_Delete(b);
        return r;
    }
    // Pumps until n data events have come (real time, at most 5 s).
    static bool AwaitEvents(size_t n) {
        return PumpUntil([n] { return Texts().size() >= n; }, [] { Network_Poll(); });
    }

    // n reliable datagrams from the peer with sequences first.., in
    // pieces the socket's receive queue holds, each posted before the next
    // goes (no fake time passes).
    void Burst(RelyPeer& peer, int first, int n) {
        for (int at = first; at < first + n; at += 50) {
            const int piece = std::min(50, first + n - at);
            const size_t want = Texts().size() + static_cast<size_t>(piece);
            ASSERT_EQ(
                peer.Ask("burst 0 " + std::to_string(port_) + " " + std::to_string(at) + " " + std::to_string(piece)),
                "OK");
            ASSERT_TRUE(AwaitEvents(want));
        }
    }

    NetWorld net;
    int32_t port_ = 0;
};

std::string Hex(const std::string& text) { return nettest::Hex(Bytes(text)); }

// ---------------------------------------------------------------- the wire

TEST_F(Rely, ASendAnswersThePayloadSizeAndTheWireHoldsTheHeaderWithoutAPacketHeader) {
    // Without the layer: a framed datagram, 12 + 10 bytes, and the receiver
    // sees the 10.
    int32_t plainPort = 0, receiverPort = 0;
    const int32_t plain = BoundUdp(&plainPort, false);
    const int32_t receiver = BoundUdp(&receiverPort, false);
    EXPECT_EQ(Send(plain, "127.0.0.1", receiverPort, "0123456789"), 22);
    ASSERT_TRUE(AwaitEvents(1));
    EXPECT_EQ(g_Events[0].id, receiver);
    EXPECT_EQ(g_Events[0].size, 10);
    EXPECT_EQ(Texts()[0], "0123456789");

    // With it: the same ten bytes answer 10, and the peer finds the
    // reliable header, not a packet header, in front of them.
    RelyPeer peer;
    const int32_t id = Reliable();
    const uint32_t sequence = Rely_NextSequence();
    EXPECT_EQ(Send(id, "127.0.0.1", peer.ports[0], "0123456789"), 10);
    const std::vector<std::string> got = peer.Receive();
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[kFrom], std::to_string(port_));
    EXPECT_EQ(got[kLength], "22");
    EXPECT_EQ(got[kCrcGood], "1");
    EXPECT_EQ(got[kKind], "1");
    EXPECT_EQ(got[kSeq], std::to_string(sequence));
    EXPECT_EQ(got[kBody], Hex("0123456789"));
    EXPECT_NE(got[kRaw].substr(0, 8), "dec0adde") << "no packet header";
    EXPECT_EQ(Rely_PendingCount(), 1);
}

// A datagram never acknowledged goes out again every 3.0 s (strictly more
// than 3.0 s after its last send), byte for byte the same.
TEST_F(Rely, AnUnacknowledgedDatagramIsResentEveryThreeSecondsUnchanged) {
    RelyPeer peer;
    const int32_t id = Reliable();
    ASSERT_EQ(Send(id, "127.0.0.1", peer.ports[0], "again"), 5);
    const std::vector<std::string> first = peer.Receive();
    ASSERT_EQ(first.size(), 7u);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        Step(3 * kSecond);
        EXPECT_EQ(peer.Drain(), "N 0 -") << "not resent at exactly 3.0 s";
        Step(1);
        EXPECT_EQ(peer.Receive(), first);
    }
    EXPECT_EQ(Rely_PendingCount(), 1);
}

// The same reliable datagram three times is posted once; the later copies
// are logged and not acknowledged again: one acknowledgement goes out.
TEST_F(Rely, ADuplicateIsPostedOnceLoggedAndNotAcknowledgedAgain) {
    RelyPeer peer;
    const int32_t id = Reliable();
    for (int copy = 0; copy < 3; ++copy)
        ASSERT_EQ(peer.Ask("rel 0 " + std::to_string(port_) + " 1 77 " + Hex("abc")), "OK");
    ASSERT_TRUE(PumpUntil([] { return LogCount("Already received") == 2; }, [] { Network_Poll(); }));
    EXPECT_EQ(Texts(), std::vector<std::string>{"abc"});
    EXPECT_EQ(g_Events[0].id, id);
    EXPECT_EQ(LogCount("Already received packet 77 from 127.0.0.1:" + std::to_string(peer.ports[0]) + "\n"), 2);
    Step(kSecond + 1);
    const std::vector<std::string> ack = peer.Receive();
    ASSERT_EQ(ack.size(), 7u);
    EXPECT_EQ(ack[kKind], "2");
    EXPECT_EQ(ack[kBody], "77");
    EXPECT_EQ(ack[kCrcGood], "1");
    Step(kSecond + 1);
    EXPECT_EQ(peer.Drain(), "N 0 -") << "nothing more is owed";
}

// A bit flipped anywhere (checksum, kind, sequence, payload) fails the
// checksum: the line, no event, nothing acknowledged.
TEST_F(Rely, AFlippedBitIsDroppedWithTheChecksumLine) {
    RelyPeer peer;
    Reliable();
    const std::string line = "RELY: crc on incoming packet from 127.0.0.1:" + std::to_string(peer.ports[0]) +
                             " does not match, discarding!\n";
    int32_t expected = 0;
    for (const int bit : {3, 33, 70, 100}) {
        SCOPED_TRACE(bit);
        ASSERT_EQ(peer.Ask("rel 0 " + std::to_string(port_) + " 1 500 " + Hex("payload") + " " + std::to_string(bit)),
                  "OK");
        ++expected;
        EXPECT_TRUE(PumpUntil([&] { return LogCount(line) == expected; }, [] { Network_Poll(); }));
    }
    EXPECT_TRUE(Texts().empty());
    Step(kSecond + 1);
    EXPECT_EQ(peer.Drain(), "N 0 -");
    EXPECT_EQ(Rely_PeerCount(), 0) << "a damaged datagram makes no peer";
}

// 300 datagrams inside one second: the acknowledgement of the first 254 goes
// out as the 254th arrives, the other 46 at the next flush, 1.0 s later.
TEST_F(Rely, ThreeHundredDatagramsAreAcknowledged254AtOnceAndTheRestAtTheNextFlush) {
    RelyPeer peer;
    Reliable();
    Burst(peer, 1000, 300);
    const std::vector<std::string> first = peer.Receive();
    ASSERT_EQ(first.size(), 7u);
    std::string list;
    for (int s = 1000; s < 1254; ++s) list += (list.empty() ? "" : ",") + std::to_string(s);
    EXPECT_EQ(first[kKind], "2");
    EXPECT_EQ(first[kBody], list);
    Step(kSecond);
    EXPECT_EQ(peer.Drain(), "N 0 -") << "1.0 s is not yet more than 1.0 s";
    Step(1);
    const std::vector<std::string> rest = peer.Receive();
    ASSERT_EQ(rest.size(), 7u);
    list.clear();
    for (int s = 1254; s < 1300; ++s) list += (list.empty() ? "" : ",") + std::to_string(s);
    EXPECT_EQ(rest[kBody], list);
    EXPECT_EQ(Texts().size(), 300u);
    EXPECT_EQ(Texts()[299], "1299");
}

// The ring remembers the last 255 sequences of a peer: a sequence with 254
// others after it is still a duplicate, one with 255 after it is new again.
TEST_F(Rely, ASequenceOlderThan255DatagramsIsTakenAsNew) {
    const struct {
        int others;
        size_t posted;  // times the first datagram reached the script
    } rows[] = {{254, 1}, {255, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.others);
        RelyPeer peer;
        g_Events.clear();
        const int32_t id = Reliable();
        const std::string to = " 0 " + std::to_string(port_) + " ";
        ASSERT_EQ(peer.Ask("rel" + to + "1 9 " + Hex("first")), "OK");
        ASSERT_TRUE(AwaitEvents(1));
        Burst(peer, 10, row.others);
        ASSERT_EQ(peer.Ask("rel" + to + "1 9 " + Hex("first")), "OK");
        const std::string dup = "Already received packet 9 from 127.0.0.1:" + std::to_string(peer.ports[0]);
        const size_t total = static_cast<size_t>(row.others) + row.posted;
        ASSERT_TRUE(PumpUntil([&] { return Texts().size() == total || LogCount(dup) == 1; }, [] { Network_Poll(); }));
        size_t firsts = 0;
        for (const std::string& t : Texts()) firsts += t == "first";
        EXPECT_EQ(firsts, row.posted);
        Call("network_destroy", {id});
    }
}

// An acknowledgement frees a pending datagram only when it comes in on the
// socket that sent it, from the address and port it went to; the address is
// the one the destination named when it was sent, so "localhost" is
// 127.0.0.1.
TEST_F(Rely, OnlyTheDestinationsAcknowledgementFreesADatagram) {
    const struct {
        const char* name;
        const char* host;
        int from;          // the peer's socket that acknowledges
        bool otherEngine;  // ... to another engine socket
        bool freed;
    } rows[] = {
        {"the destination", "127.0.0.1", 0, false, true},
        {"the destination named localhost", "localhost", 0, false, true},
        {"another port", "127.0.0.1", 1, false, false},
        {"to another socket", "127.0.0.1", 0, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RelyPeer peer(2);
        const int32_t id = Reliable();
        const int32_t senderPort = port_;
        int32_t otherPort = 0;
        const int32_t other = BoundUdp(&otherPort, true);
        const uint32_t sequence = Rely_NextSequence();
        ASSERT_EQ(Send(id, row.host, peer.ports[0], "held"), 4);
        ASSERT_EQ(peer.Receive().size(), 7u);
        const int32_t before = Rely_PendingCount();
        const int32_t target = row.otherEngine ? otherPort : senderPort;
        ASSERT_EQ(peer.Ask("ack " + std::to_string(row.from) + " " + std::to_string(target) + " 4242 " +
                           std::to_string(sequence)),
                  "OK");
        ASSERT_TRUE(PumpUntil([] { return Rely_PeerCount() > 0; }, [] { Network_Poll(); }));
        EXPECT_EQ(Rely_PendingCount(), before - (row.freed ? 1 : 0));
        // The acknowledgement is owed its own; then 3.0 s tell whether the
        // datagram is still resent.
        Step(3 * kSecond + 1);
        const std::string seen = peer.Drain();
        EXPECT_EQ(seen.find("1:" + std::to_string(sequence)) != std::string::npos, !row.freed) << seen;
        Call("network_destroy", {id});
        Call("network_destroy", {other});
    }
}

// ---------------------------------------------------------------- short and odd datagrams

// Datagrams shorter than their header, of an unknown kind, or of kind 0:
// only bytes that arrived are read, and only kind 0 and 1 reach scripts.
TEST_F(Rely, ShortAndOddDatagramsAreDroppedCleanly) {
    RelyPeer peer;
    Reliable();
    const std::string from = "127.0.0.1:" + std::to_string(peer.ports[0]);
    const std::string tooShort = "RELY: malformed packet from " + from + " (too short).  discarding!\n";
    const std::string unknown = "RELY: malformed packet from " + from + " (unknown type).  discarding!\n";
    const struct {
        const char* name;
        const char* command;  // crc: the bytes behind their checksum; send: as they are
        const char* hex;
        const std::string* line;
        const char* posted;  // null: nothing
    } rows[] = {
        {"three bytes", "send", "010203", &tooShort, nullptr},
        {"a checksum alone", "crc", "-", &tooShort, nullptr},
        {"a kind 0 header cut to 7 bytes", "crc", "000000", &tooShort, nullptr},
        {"a kind 1 header cut to 11 bytes", "crc", "01000000010000", &tooShort, nullptr},
        {"a kind 2 header cut to 11 bytes", "crc", "02000000010000", &tooShort, nullptr},
        {"a cut header whose checksum is wrong too", "send", "0000000001000000010000", &tooShort, nullptr},
        {"an unknown kind", "crc", "0700000001000000", &unknown, nullptr},
        {"kind 0 with two bytes", "crc", "000000006869", nullptr, "hi"},
        {"kind 0 with none", "crc", "00000000", nullptr, ""},
        {"an acknowledgement listing nothing", "crc", "0200000005000000", nullptr, nullptr},
        {"an acknowledgement with a ragged list", "crc", "020000000600000001000000ff", nullptr, nullptr},
    };
    // After each row a plain datagram "mark" follows: once it is posted, the
    // row's datagram has been read.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_Events.clear();
        const int32_t lines = row.line != nullptr ? LogCount(*row.line) : 0;
        const int32_t all = LogCount("RELY:");
        ASSERT_EQ(peer.Ask(std::string(row.command) + " 0 " + std::to_string(port_) + " " + row.hex), "OK");
        ASSERT_EQ(peer.Ask("crc 0 " + std::to_string(port_) + " 00000000" + Hex("mark")), "OK");
        ASSERT_TRUE(PumpUntil([] { return !Texts().empty() && Texts().back() == "mark"; }, [] { Network_Poll(); }));
        std::vector<std::string> want;
        if (row.posted != nullptr) want.push_back(row.posted);
        want.push_back("mark");
        EXPECT_EQ(Texts(), want);
        if (row.line != nullptr) {
            EXPECT_EQ(LogCount(*row.line), lines + 1);
        }
        EXPECT_EQ(LogCount("RELY:"), all + (row.line != nullptr ? 1 : 0)) << miniworld::g_Log;
    }
}

// ---------------------------------------------------------------- lifetime and limits

// A destroyed socket takes its pending datagrams and its peers with it: the
// next socket with the same id resends nothing of them.
TEST_F(Rely, ADestroyedSocketTakesItsRecordsWithIt) {
    RelyPeer peer;
    const int32_t id = Reliable();
    ASSERT_EQ(Send(id, "127.0.0.1", peer.ports[0], "orphan"), 6);
    ASSERT_EQ(peer.Receive().size(), 7u);
    ASSERT_EQ(peer.Ask("rel 0 " + std::to_string(port_) + " 1 31 " + Hex("heard")), "OK");
    ASSERT_TRUE(AwaitEvents(1));
    ASSERT_EQ(Rely_PendingCount(), 1);
    ASSERT_EQ(Rely_PeerCount(), 1);
    EXPECT_EQ(Call("network_destroy", {id}), -1);
    EXPECT_EQ(Rely_PendingCount(), 0);
    EXPECT_EQ(Rely_PeerCount(), 0);
    EXPECT_EQ(Reliable(), id);
    Step(3 * kSecond + 1);
    EXPECT_EQ(peer.Drain(), "N 0 -") << "neither the resend nor the acknowledgement went out";
}

// A raw reliable datagram of kind 1, its checksum by zlib's CRC-32.
std::vector<uint8_t> Datagram(uint32_t sequence, const std::string& payload) {
    std::vector<uint8_t> d(12 + payload.size(), 0);
    d[4] = 1;
    std::memcpy(d.data() + 8, &sequence, 4);
    std::memcpy(d.data() + 12, payload.data(), payload.size());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, d.data() + 4, static_cast<uInt>(d.size() - 4))) ^ 0xFFFFFFFFu;
    std::memcpy(d.data(), &crc, 4);
    return d;
}

// A socket keeps 4096 peers. One more drops the one heard least recently,
// after sending it what it was owed; that peer's old sequence is new again,
// while a peer heard since is still remembered.
TEST_F(Rely, ASocketKeeps4096PeersAndDropsTheLeastRecentlyHeard) {
    zzSocket* s = NewTableSocket(NET_TYPE_UDP);
    s->Close();
    const NetSocket wire = SockFake_NewDatagram();
    s->handle = wire;
    s->reliable = true;
    const auto feed = [wire](uint16_t port, uint32_t sequence) {
        const std::vector<uint8_t> d = Datagram(sequence, "p" + std::to_string(port));
        SockFake_FeedDatagram(wire, d.data(), d.size(), "127.0.0.7", port);
    };
    for (uint16_t port = 1; port <= RELY_MAX_PEERS; ++port) feed(port, 100u + port);
    Step();
    ASSERT_EQ(Rely_PeerCount(), RELY_MAX_PEERS);
    ASSERT_EQ(Texts().size(), static_cast<size_t>(RELY_MAX_PEERS));
    feed(1, 101);  // heard again: port 2 is now the least recent
    Step();
    EXPECT_EQ(LogCount("Already received packet 101 from 127.0.0.7:1\n"), 1);
    feed(RELY_MAX_PEERS + 1, 7);
    Step();
    EXPECT_EQ(Rely_PeerCount(), RELY_MAX_PEERS);
    // Port 2 was told of its sequence before it was forgotten.
    size_t toPort2 = 0;
    for (const SockFakeDatagram& d : SockFake_SentDatagrams(wire)) {
        if (d.port != 2) continue;
        ++toPort2;
        ASSERT_EQ(d.bytes.size(), 16u);
        EXPECT_EQ(d.bytes[4], RELY_KIND_ACK);
        EXPECT_EQ(Net_WordAt(d.bytes.data(), 12), 102u);
    }
    EXPECT_EQ(toPort2, 1u);
    const size_t before = Texts().size();
    feed(2, 102);
    feed(1, 101);
    Step();
    EXPECT_EQ(Texts().size(), before + 1);
    EXPECT_EQ(Texts().back(), "p2");
    EXPECT_EQ(LogCount("Already received packet 101 from 127.0.0.7:1\n"), 2);
}

}  // namespace
