// Packet reading at its edges, on the test back end's in-memory peers: the
// stream cut where a test chooses, headers beyond the limits, empty and
// short payloads, datagrams that claim more than they carry; and the
// stepwise handshake's steps on what is waiting and the fake clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetTestSupport.h"

namespace {

using namespace nettest;

using Bytes_ = std::vector<uint8_t>;

// Builds the 12 bytes that headers and handshake messages here consist of. The words are copied in
// the machine's own byte order; on a little-endian machine the magic 0xDEADC0DE becomes DE C0 AD
// DE, the bytes that the cut-header case spells out by hand.
Bytes_ Words(uint32_t a, uint32_t b, uint32_t c) {
    Bytes_ out(12);
    const uint32_t w[3] = {a, b, c};
    std::memcpy(out.data(), w, 12);
    return out;
}
// The third word counts the payload without the header: Framed("x") is 13 bytes long and says 1.
Bytes_ Framed(const std::string& payload) {
    Bytes_ out = Words(NET_PACKET_MAGIC, NET_PACKET_HEADER_SIZE, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}
// n must not exceed the size of bytes; nothing checks it.
Bytes_ Prefix(const Bytes_& bytes, size_t n) { return Bytes_(bytes.begin(), bytes.begin() + static_cast<long>(n)); }
// The left side is taken by value, so the caller's bytes stay unchanged and the sum can be
// chained.
Bytes_ operator+(Bytes_ a, const Bytes_& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes_ operator+(Bytes_ a, const std::string& b) { return a + Bytes(b); }

// An event as the tests expect it: the payload, or (empty) no buffer at all.
struct Seen {
    int32_t buffer;  // -1 for none, else any buffer
    Bytes_ bytes;
};
// The 0 merely stands for "some buffer": ExpectEvents looks at its sign and accepts any id from 0
// up.
Seen Payload(const std::string& text) { return {0, Bytes(text)}; }
Seen Payload(const Bytes_& bytes) { return {0, bytes}; }
const Seen kNoBuffer{-1, {}};

// The size is asserted first because the loop indexes g_Events by the expected count. That ASSERT
// leaves this helper alone, so the calling test goes on with its own checks.
void ExpectEvents(const std::vector<Seen>& want, int32_t socketId) {
    ASSERT_EQ(g_Events.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        const NetEvent& e = g_Events[k];
        EXPECT_EQ(e.type, 3) << k;
        EXPECT_EQ(e.id, socketId) << k;
        EXPECT_EQ(e.size, static_cast<int32_t>(want[k].bytes.size())) << k;
        if (want[k].buffer < 0) {
            EXPECT_EQ(e.buffer, -1) << k;
        } else {
            EXPECT_GE(e.buffer, 0) << k;
            EXPECT_EQ(e.bytes, want[k].bytes) << k;
        }
    }
}

// The parameter is mixed in by the derived classes through WithParamInterface, which leaves this
// fixture usable for a plain TEST_F as well.
class Packets : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(net.Start()) << miniworld::g_Log; }
    NetWorld net;
};

// ---------------------------------------------------------------- streams

struct StreamCase {
    const char* name;
    // What each poll finds newly arrived, chunk by chunk (a receive never
    // crosses a chunk).
    std::vector<std::vector<Bytes_>> polls;
    // The events of all polls together, in order; they are compared once, after the last poll.
    std::vector<Seen> events;
    bool dropped;  // the debug line, and the socket's handle closed
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Unsigned, so that the sums in the tables fit the words of a header without narrowing.
const uint32_t kMax = static_cast<uint32_t>(NET_MAX_PACKET);

// The two kinds of header count differently. A framed one gives the payload size, so kMax - 11
// makes a total of 12 + kMax - 11 = kMax + 1, one too many, while kMax - 12 lands exactly on the
// limit. A debugger one gives the total with its header: 11 is less than the header itself, 12 is
// the header alone, and 16 takes "abcd" along and leaves "next" as raw bytes.
const StreamCase kStreams[] = {
    {"AFramedTotalAboveTheLimitDropsTheConnection", {{Words(NET_PACKET_MAGIC, 12, kMax - 11) + "more"}}, {}, true},
    {"AFramedTotalAtTheLimitIsCollected", {{Words(NET_PACKET_MAGIC, 12, kMax - 12) + "start"}}, {}, false},
    {"ADebuggerTotalBelowTwelveDropsTheConnection", {{Words(NET_DEBUG_MAGIC, 44, 11)}}, {}, true},
    {"ADebuggerTotalAboveTheLimitDropsTheConnection", {{Words(NET_DEBUG_MAGIC, 44, kMax + 1)}}, {}, true},
    {"ADebuggerPacketIsDeliveredWholeHeaderIncluded",
     {{Words(NET_DEBUG_MAGIC, 44, 16) + "abcd" + "next"}},
     {Payload(Words(NET_DEBUG_MAGIC, 44, 16) + "abcd"), Payload("next")},
     false},
    {"ADebuggerPacketOfItsHeaderAlone",
     {{Words(NET_DEBUG_MAGIC, 44, 12)}},
     {Payload(Words(NET_DEBUG_MAGIC, 44, 12))},
     false},
    {"AnEmptyFramedPayloadPostsNoBuffer", {{Framed("") + Framed("x")}}, {kNoBuffer, Payload("x")}, false},
    {"AHeaderCutInsideItsMagicWaitsForTheRest",
     {{{0xDE, 0xC0}}, {Bytes_{0xAD, 0xDE, 12, 0, 0, 0, 2, 0, 0, 0}, Bytes("hi")}},
     {Payload("hi")},
     false},
    {"APayloadOverThreePolls",
     {{Words(NET_PACKET_MAGIC, 12, 6) + "ab"}, {Bytes("cd")}, {Bytes("ef") + Framed("z")}},
     {Payload("abcdef"), Payload("z")},
     false},
    {"BytesThatCannotStartAHeaderAreRawAtOnce",
     {{Bytes("abc")}, {Bytes("de")}},
     {Payload("abc"), Payload("de")},
     false},
    {"AFramedPacketThenRawBytesInOneChunk", {{Framed("x") + "raw tail"}}, {Payload("x"), Payload("raw tail")}, false},
    {"AnotherHeaderWordMakesTheBytesRaw",
     {{Words(NET_PACKET_MAGIC, 13, 1) + "y"}},
     {Payload(Words(NET_PACKET_MAGIC, 13, 1) + "y")},
     false},
};

class Streams : public Packets, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(Streams, ReachScriptsAsPackets) {
    const StreamCase& c = GetParam();
    zzSocket* s = NewTableSocket(NET_TYPE_TCP);
    // The handle is also kept in peer, because a drop sets s->handle to INVALID_SOCKET and the
    // fake stream is still examined afterwards.
    const NetSocket peer = SockFake_NewStream();
    s->handle = peer;
    bool read = true;
    for (const auto& poll : c.polls) {
        // All chunks of a poll are queued before the one read, so that read has to carry on across
        // chunk borders by itself.
        for (const Bytes_& chunk : poll) SockFake_Feed(peer, chunk.data(), chunk.size());
        // Only the result of the last poll survives, so a case that expects a drop must have it in
        // its last poll.
        read = s->ReadPackets(nullptr);
    }
    ExpectEvents(c.events, s->id);
    EXPECT_EQ(read, !c.dropped);
    EXPECT_EQ(miniworld::g_Log.find("connection dropped") != std::string::npos, c.dropped) << miniworld::g_Log;
    EXPECT_EQ(SockFake_IsOpen(peer), !c.dropped);
    EXPECT_EQ(s->handle == INVALID_SOCKET, c.dropped);
    // Holds for the refused headers too: a size beyond the limit must not have grown the buffer
    // before the drop.
    EXPECT_LE(s->receiveCapacity, NET_MAX_PACKET);
}

INSTANTIATE_TEST_SUITE_P(Cases, Streams, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- datagrams

struct DatagramCase {
    const char* name;
    Bytes_ datagram;
    std::vector<Seen> events;
    int64_t capacity;  // of the receive buffer afterwards
};
void PrintTo(const DatagramCase& c, std::ostream* os) { *os << c.name; }

// Unlike a stream, a datagram has no later bytes to wait for, so one that claims 100 bytes and
// carries 5 posts those 5, and one that claims 2 posts "fi" and loses the rest. Eleven bytes are
// one short of a header and stay raw. The 70000 bytes exceed 65536, and one step of 32768 makes
// 98304, which is enough. Real UDP over IPv4 cannot carry that much, so the case needs the
// in-memory back end.
const DatagramCase kDatagrams[] = {
    {"AHeaderClaimingMoreThanItCarriesPostsWhatCame",
     Words(NET_PACKET_MAGIC, 12, 100) + "five!",
     {Payload("five!")},
     65536},
    {"AHeaderClaimingLessPostsWhatItClaims", Words(NET_PACKET_MAGIC, 12, 2) + "five!", {Payload("fi")}, 65536},
    {"AnEmptyFramedPayloadPostsNoBuffer", Framed(""), {kNoBuffer}, 65536},
    {"ElevenBytesOfAHeaderAreRaw", Prefix(Framed(""), 11), {Payload(Prefix(Framed(""), 11))}, 65536},
    {"ABigDatagramGrowsTheBufferInSteps", Bytes_(70000, 0x5A), {Payload(Bytes_(70000, 0x5A))}, 65536 + 32768},
};

class Datagrams : public Packets, public ::testing::WithParamInterface<DatagramCase> {};

TEST_P(Datagrams, ReachScriptsWithTheirSender) {
    const DatagramCase& c = GetParam();
    zzSocket* s = NewTableSocket(NET_TYPE_UDP);
    // Closes what the socket holds before the fake handle takes its place, since the assignment
    // below would lose it.
    s->Close();
    const NetSocket peer = SockFake_NewDatagram();
    s->handle = peer;
    SockFake_FeedDatagram(peer, c.datagram.data(), c.datagram.size(), "127.9.8.7", 4242);
    s->ReadDatagrams();
    ExpectEvents(c.events, s->id);
    for (const NetEvent& e : g_Events) {
        EXPECT_EQ(e.ip, "127.9.8.7");
        EXPECT_EQ(e.port, 4242);
    }
    EXPECT_EQ(s->receiveCapacity, c.capacity);
    // The datagram is used up whole, even where its header claimed less than it carried.
    EXPECT_EQ(SockFake_Pending(peer), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Datagrams, ::testing::ValuesIn(kDatagrams),
                         [](const ::testing::TestParamInfo<DatagramCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- the stepwise handshake

struct StepCase {
    const char* name;
    int32_t state;  // the step it is at
    Bytes_ waiting;
    bool expired;
    // 0 means failed, with the handle closed, 1 means the handshake goes on, and 2 means
    // connected.
    int32_t result;   // of HandshakeStep
    size_t left;      // bytes still waiting afterwards
    bool replied;     // the 16-byte reply went out
    // Searched for as a part of the whole log, so other lines may stand around it.
    const char* log;  // a line of the debug console, if any
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

Bytes_ Greeting() { return Bytes_(NET_GREETING, NET_GREETING + NET_GREETING_SIZE); }
Bytes_ Answer() { return Words(NET_ANSWER_WORD1, NET_ANSWER_WORD2, NET_ANSWER_SIZE); }

// The greeting must stand alone: with one byte more, 19 are waiting, the step fails and all 19
// stay. The answer may have a packet behind it: of 12 + 17 bytes the 17 stay for the packet
// reader. Incomplete messages are left waiting, while wrong ones of full length are consumed. The
// time-out matters while a message is incomplete; a whole answer still connects after it. The
// wrong greeting passes its length, 18, because its final zero byte would otherwise end the
// string.
const StepCase kSteps[] = {
    {"GreetingNothingYet", NET_HANDSHAKE_GREETING, {}, false, 1, 0, false, "handshake wait1 0 < 18\n"},
    {"GreetingNothingByTheTimeOut", NET_HANDSHAKE_GREETING, {}, true, 0, 0, false, "handshake wait1 time_expired"},
    {"GreetingPartOfItYet", NET_HANDSHAKE_GREETING, Prefix(Greeting(), 10), false, 1, 10, false,
     "handshake wait1 10 < 18\n"},
    {"GreetingPartOfItByTheTimeOut", NET_HANDSHAKE_GREETING, Prefix(Greeting(), 10), true, 0, 10, false,
     "handshake wait1 peek 10\n"},
    {"GreetingWhole", NET_HANDSHAKE_GREETING, Greeting(), false, 1, 0, true, "handshake wait1 read 18\n"},
    {"GreetingWrong", NET_HANDSHAKE_GREETING, Bytes(std::string("Not the greeting!\0", 18)), false, 0, 0, false,
     "handshake wait1 read 18\n"},
    {"GreetingWithMoreBehindIt", NET_HANDSHAKE_GREETING, Greeting() + "x", false, 0, 19, false,
     "handshake wait1 peek 19\n"},
    {"AnswerPartOfItYet", NET_HANDSHAKE_ANSWER, Prefix(Answer(), 11), false, 1, 11, false, "handshake wait2 peek 11\n"},
    {"AnswerPartOfItByTheTimeOut", NET_HANDSHAKE_ANSWER, Prefix(Answer(), 11), true, 0, 11, false,
     "handshake wait2 peek 11\n"},
    {"AnswerNothingByTheTimeOut", NET_HANDSHAKE_ANSWER, {}, true, 0, 0, false, "handshake wait2 peek 0\n"},
    {"AnswerWhole", NET_HANDSHAKE_ANSWER, Answer(), false, 2, 0, false, "Socket Connected.\n"},
    {"AnswerWithAPacketBehindItLeavesThePacket", NET_HANDSHAKE_ANSWER, Answer() + Framed("after"), false, 2, 17, false,
     "Socket Connected.\n"},
    {"AnswerAfterTheTimeOutStillCounts", NET_HANDSHAKE_ANSWER, Answer(), true, 2, 0, false, "Socket Connected.\n"},
    {"AnswerWrong", NET_HANDSHAKE_ANSWER, Words(NET_ANSWER_WORD2, NET_ANSWER_WORD1, 12), false, 0, 0, false,
     "handshake wait2 peek 12\n"},
};

class Steps : public Packets, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Steps, OfTheStepwiseHandshake) {
    const StepCase& c = GetParam();
    Net_SetConnectTimeout(1000);
    miniworld::g_Now = 10000000;
    zzSocket* s = NewTableSocket(NET_TYPE_TCP);
    const NetSocket peer = SockFake_NewStream();
    s->handle = peer;
    // Setting the state directly enters the handshake at the step under test, without running the
    // ones before it.
    s->handshakeState = c.state;
    // The time-out of 1000 is in milliseconds and the clock in microseconds. Exactly 1000000
    // elapsed (a start at 9000000) still counts as in time; one more (8999999) is expired.
    s->handshakeStart = static_cast<int64_t>(miniworld::g_Now) - (c.expired ? 1000 * 1000 + 1 : 1000 * 1000);
    if (!c.waiting.empty()) SockFake_Feed(peer, c.waiting.data(), c.waiting.size());
    EXPECT_EQ(s->HandshakeStep(), c.result);
    EXPECT_EQ(SockFake_Pending(peer), c.left);
    EXPECT_EQ(SockFake_IsOpen(peer), c.result != 0) << "a failed step closes the handle";
    // Three words and four zero bytes make up the 16 bytes of the reply.
    const Bytes_ reply = Words(NET_REPLY_WORD1, NET_REPLY_WORD2, NET_REPLY_SIZE) + Bytes_(4, 0);
    // Without a reply nothing at all may have been written, which covers the failing steps too.
    EXPECT_EQ(SockFake_Written(peer), c.replied ? reply : Bytes_{});
    if (c.replied) {
        EXPECT_EQ(s->handshakeState, NET_HANDSHAKE_ANSWER);
        EXPECT_EQ(s->handshakeStart, static_cast<int64_t>(miniworld::g_Now)) << "the answer's wait starts now";
    }
    EXPECT_NE(miniworld::g_Log.find(c.log), std::string::npos) << miniworld::g_Log;
}

INSTANTIATE_TEST_SUITE_P(Cases, Steps, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; });

// The first step only starts the clock.
TEST_F(Packets, TheHandshakesFirstStepStartsItsClock) {
    miniworld::g_Now = 1234567;
    zzSocket* s = NewTableSocket(NET_TYPE_TCP);
    s->handle = SockFake_NewStream();
    // The test sets no state and feeds no bytes, so this runs from the state a new socket has, and
    // the 1 cannot come from received data.
    EXPECT_EQ(s->HandshakeStep(), 1);
    EXPECT_EQ(s->handshakeState, NET_HANDSHAKE_GREETING);
    EXPECT_EQ(s->handshakeStart, 1234567);
    EXPECT_NE(miniworld::g_Log.find("handshake start 1234567\n"), std::string::npos);
}

}  // namespace
