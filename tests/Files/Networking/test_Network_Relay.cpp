// Two engine sockets with the reliable layer on, talking through a Python
// relay (relay.py) that counts, damages, drops, copies and reorders what
// passes, both ways alike: a damaged datagram comes again after 3.0 s, the
// two ends keep acknowledging each other about once a second, and 1000
// datagrams through a lossy relay each arrive exactly once, in the order the
// relay handed them on. The engine runs on the fake clock, the relay in real
// time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Networking/Network_Rely.h"
#include "NetTestSupport.h"

namespace {

using namespace nettest;

constexpr uint64_t kSecond = 1000000;

struct Impairment {
    int seed = 1;
    double drop = 0, dup = 0;
    int window = 1;  // 1: no reordering
    bool flip = false;
};

// The words of a line after its first.
std::vector<std::string> Split(const std::string& line, char by) {
    std::vector<std::string> out;
    std::istringstream in(line.substr(line.find(' ') + 1));
    for (std::string part; std::getline(in, part, by);) out.push_back(part);
    return out;
}

class Relay : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(net.Start()) << miniworld::g_Log;
        a = BoundUdp(&portA, true);
        b = BoundUdp(&portB, true);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
    }
    // Starts the relay between the two sockets; its port.
    int32_t StartRelay(const Impairment& i) {
        relay = std::make_unique<PythonPeer>(
            "from relay import relay\nrelay(*[float(x) if '.' in x else int(x) for x in sys.argv[6:]])",
            std::vector<std::string>{std::to_string(i.seed), std::to_string(i.drop), std::to_string(i.dup),
                                     std::to_string(i.window), std::to_string(portA), std::to_string(portB),
                                     i.flip ? "1" : "0"});
        return relay->Port();
    }
    // Lets the fake clock run for us in steps of stepUs, pumping each step
    // and giving the relay a moment of real time.
    static void Run(uint64_t us, uint64_t stepUs = 20000) {
        for (uint64_t t = 0; t < us; t += stepUs) {
            Step(stepUs);
            usleep(300);
        }
    }
    // Sends text from a to b through the relay.
    double Send(const std::string& text) {
        const int32_t buffer = NewBuffer(Bytes(text));
        const double r =
            Call("network_send_udp", {a, "127.0.0.1", relayPort, buffer, static_cast<int32_t>(text.size())});
        Buffer_Delete(buffer);
        return r;
    }
    std::vector<int> Stats() {
        relay->WriteLine("stats");
        std::vector<int> out;
        for (const std::string& w : Split(relay->ReadLine(), ' ')) out.push_back(std::stoi(w));
        return out;
    }

    NetWorld net;
    int32_t a = -1, b = -1, portA = 0, portB = 0, relayPort = 0;
    std::unique_ptr<PythonPeer> relay;
};

// The relay damages the first copy: b logs the checksum line and drops it,
// a sends it again after 3.0 s, b posts that copy once, and its
// acknowledgement stops a from sending it again.
TEST_F(Relay, ADamagedDatagramIsDroppedAndComesAgainAfterThreeSeconds) {
    relayPort = StartRelay({.flip = true});
    ASSERT_GT(relayPort, 0);
    ASSERT_EQ(Send("precious"), 8);
    const std::string crc =
        "RELY: crc on incoming packet from 127.0.0.1:" + std::to_string(relayPort) + " does not match, discarding!\n";
    ASSERT_TRUE(PumpUntil([&] { return LogCount(crc) == 1; }, [] { Network_Poll(); }));
    Run(3 * kSecond - 40000);
    EXPECT_TRUE(Texts().empty()) << "not resent before 3.0 s";
    Run(100000);
    ASSERT_TRUE(PumpUntil([] { return Texts().size() == 1; }, [] { Network_Poll(); }));
    EXPECT_EQ(Texts()[0], "precious");
    EXPECT_EQ(g_Events[0].id, b);
    EXPECT_EQ(g_Events[0].port, relayPort);
    Run(10 * kSecond);
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_EQ(LogCount(crc), 1);
    EXPECT_EQ(Stats()[0], 2) << "sent twice, then acknowledged";
}

// After one datagram the two ends go on acknowledging each other's last
// acknowledgement, one datagram about once a second each way, each naming
// exactly the other's previous one.
TEST_F(Relay, TwoEngineSocketsKeepExchangingAboutOneAcknowledgementASecond) {
    relayPort = StartRelay({});
    ASSERT_GT(relayPort, 0);
    ASSERT_EQ(Send("hello"), 5);
    Run(10 * kSecond + 500000);
    usleep(20000);
    const std::vector<int> stats = Stats();
    ASSERT_EQ(stats.size(), 4u);
    EXPECT_EQ(stats[0], 1);
    EXPECT_EQ(stats[1], 0);
    EXPECT_GE(stats[2], 9) << "acknowledgements from a to b";
    EXPECT_LE(stats[2], 11);
    EXPECT_GE(stats[3], 9) << "acknowledgements from b to a";
    EXPECT_LE(stats[3], 11);

    relay->WriteLine("quit");
    const std::vector<std::string> toB = Split(relay->ReadLine(), ',');
    ASSERT_EQ(toB.size(), 1u);
    // Each acknowledgement names exactly one sequence: b's first the data,
    // every later one the previous acknowledgement from the other side.
    std::string expected = toB[0];
    std::string lastDirection = "ab";
    for (const std::string& ack : Split(relay->ReadLine(), ';')) {
        const std::vector<std::string> f = [&ack] {
            std::vector<std::string> parts;
            std::istringstream in(ack);
            for (std::string p; std::getline(in, p, ':');) parts.push_back(p);
            return parts;
        }();
        ASSERT_EQ(f.size(), 3u) << ack;
        EXPECT_NE(f[0], lastDirection) << "the ends take turns: " << ack;
        EXPECT_EQ(f[2], expected) << ack;
        lastDirection = f[0];
        expected = f[1];
    }
}

// 1000 datagrams through a relay that drops 20%, copies 10% and reorders
// within 8, both ways. The sender keeps fewer than 128 sequences between
// the oldest one still pending and the next, so no copy of a datagram can
// reach b after 255 newer ones from a: the ring's memory, and with it the
// layer's at-most-once, holds.
TEST_F(Relay, ThousandDatagramsThroughALossyRelayArriveExactlyOnceInTheRelaysOrder) {
    relayPort = StartRelay({.seed = 20261216, .drop = 0.2, .dup = 0.1, .window = 8});
    ASSERT_GT(relayPort, 0);
    constexpr int kCount = 1000;
    std::map<uint32_t, std::string> sent;  // sequence -> payload
    int next = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (Texts().size() < kCount && std::chrono::steady_clock::now() < deadline) {
        while (next < kCount && Rely_NextSequence() - Rely_OldestPendingSequence() < 128) {
            const std::string text = "datagram " + std::to_string(next++);
            sent[Rely_NextSequence()] = text;
            ASSERT_EQ(Send(text), static_cast<double>(text.size()));
        }
        Run(20000);
    }
    ASSERT_EQ(Texts().size(), static_cast<size_t>(kCount)) << "in two minutes";
    // Late copies and resends have time to arrive; none is posted.
    Run(10 * kSecond);
    const std::vector<std::string> got = Texts();
    EXPECT_EQ(got.size(), static_cast<size_t>(kCount));
    std::multiset<std::string> all(got.begin(), got.end());
    for (const auto& [sequence, text] : sent) EXPECT_EQ(all.count(text), 1u) << text;

    relay->WriteLine("quit");
    std::vector<std::string> order;
    std::set<std::string> seen;
    for (const std::string& s : Split(relay->ReadLine(), ',')) {
        const auto found = sent.find(static_cast<uint32_t>(std::stoul(s)));
        if (found != sent.end() && seen.insert(found->second).second) order.push_back(found->second);
    }
    EXPECT_EQ(got, order) << "the order of first arrival at b";
    const std::string acks = relay->ReadLine();
    EXPECT_NE(acks.find(";ba:"), std::string::npos);
    EXPECT_GT(LogCount("Already received packet"), 0) << "the relay's copies were met";
}

}  // namespace
