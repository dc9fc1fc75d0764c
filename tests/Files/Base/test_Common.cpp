// Clock and sleep (through a fake clock and a recorded timer wait), the
// random generator (against a Python model of WELL512a), and the text and
// platform utilities.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------- sleep

namespace {

uint64_t g_fakeNow = 0;
std::vector<int64_t> g_waits;
int g_pumps = 0;
int64_t g_pumpStep = 100;  // microseconds each pump takes on the fake clock

uint64_t FakeClock() { return g_fakeNow; }
void FakeWait(int64_t ms) {
    g_waits.push_back(ms);
    g_fakeNow += uint64_t(ms) * 1000;
}
void FakePump() {
    ++g_pumps;
    g_fakeNow += uint64_t(g_pumpStep);
}

class SleepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_fakeNow = 1000000;
        g_waits.clear();
        g_pumps = 0;
        g_pumpStep = 100;
        g_SleepMargin = 10;
        Timing_SetClock(FakeClock);
        Timing_SetTimerWait(FakeWait);
        Timing_SetMessagePump(FakePump);
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        Timing_SetTimerWait(nullptr);
        Timing_SetMessagePump(nullptr);
        g_SleepMargin = 10;
    }
};

}  // namespace

TEST_F(SleepTest, CoarseWaitIsWholeMillisecondsLessMarginThenSpin) {
    struct Case {
        int64_t micros;
        int margin;
        std::vector<int64_t> waits;
        uint64_t elapsed;  // expected fake time spent
    };
    const Case cases[] = {
        {16000, 10, {6}, 16000},         // 6 ms on the timer, 10 ms spun
        {16999, 10, {6}, 17000},         // whole milliseconds only
        {10999, 10, {}, 11000},          // under 1 ms of coarse wait: spin only
        {16000, 0, {16}, 16100},         // no margin: the timer covers it, one pump
        {16000, -5, {16}, 16100},        // a negative margin counts as 0
        {5000000, 10, {2990}, 3000000},  // capped at three seconds
        {3000000, 10, {2990}, 3000000},
    };
    for (const Case& c : cases) {
        SetUp();
        g_SleepMargin = c.margin;
        uint64_t start = g_fakeNow;
        Timing_Sleep(c.micros);
        EXPECT_EQ(g_waits, c.waits) << c.micros << " margin " << c.margin;
        EXPECT_EQ(g_fakeNow - start, c.elapsed) << c.micros << " margin " << c.margin;
        EXPECT_GE(g_pumps, 1);
    }
}

TEST_F(SleepTest, ZeroAndNegativeReturnAtOnce) {
    for (int64_t v : {int64_t(0), int64_t(-1), int64_t(-5000000), INT64_MIN}) {
        Timing_Sleep(v);
        EXPECT_TRUE(g_waits.empty());
        EXPECT_EQ(g_pumps, 0);
        EXPECT_EQ(g_fakeNow, 1000000u);
    }
}

TEST_F(SleepTest, ClockGoingBackwardsEndsTheSpin) {
    Timing_SetMessagePump(+[] {
        ++g_pumps;
        g_fakeNow = 10;  // earlier than the start
    });
    Timing_Sleep(5000);
    EXPECT_EQ(g_pumps, 1);
}

TEST(Clock, RealClockIsMonotonicMicroseconds) {
    Timing_Init();
    uint64_t a = Timing_Time();
    CThread::Sleep(5);
    uint64_t b = Timing_Time();
    EXPECT_GE(b - a, 4000u);
    EXPECT_LT(b - a, 5000000u);
    EXPECT_NE(Timing_StartReading(), 0u);
}

TEST(Clock, RealSleepWaitsAtLeastTheRequest) {
    Timing_Init();
    uint64_t a = Timing_Time();
    Timing_Sleep(12000);
    EXPECT_GE(Timing_Time() - a, 12000u);
}

// ---------------------------------------------------------------- random

namespace {

const int32_t kSeeds[] = {0, 1, 12345, -1, INT32_MIN, INT32_MAX};
constexpr int kOutputs = 64;

// The generator in Python, written from the algorithm's description, as an
// independent model. Prints the 16 state words seeding 0 gives, then for each
// seed of kSeeds and each mask (new, old) kOutputs outputs; one run, since
// starting Python is the slow part.
std::vector<uint32_t> PythonWell() {
    std::ostringstream cmd;
    cmd << "python3 -c \"import sys\n"
           "M=0xffffffff\n"
           "def seed(v):\n"
           "  x=v&M; s=[]\n"
           "  for k in range(16):\n"
           "    x=(((x*214013+2531011)&M)>>16)&0x7fff; s.append(x)\n"
           "  return s\n"
           "print(*seed(0))\n"
           "for v in map(int,sys.argv[2:]):\n"
           "  for mask in (0xDA442D24,0xDA442D20):\n"
           "    s=seed(v); i=0\n"
           "    for k in range(int(sys.argv[1])):\n"
           "      a=s[i]; c=s[(i+13)&15]; b=(a^c^(a<<16)^(c<<15))&M\n"
           "      c=s[(i+9)&15]; c^=c>>11\n"
           "      a=s[i]=(b^c)&M; d=(a^((a<<5)&mask))&M\n"
           "      i=(i+15)&15; a=s[i]\n"
           "      s[i]=(a^b^d^(a<<2)^(b<<18)^(c<<28))&M\n"
           "      print(s[i])\" "
        << kOutputs;
    for (int32_t seed : kSeeds) cmd << " " << seed;
    std::vector<uint32_t> out;
    FILE* p = popen(cmd.str().c_str(), "r");
    if (p == nullptr) return out;
    unsigned long v;
    while (std::fscanf(p, "%lu", &v) == 1) out.push_back(uint32_t(v));
    pclose(p);
    return out;
}

}  // namespace

TEST(Random, SeedsAndSequencesMatchModel) {
    std::vector<uint32_t> model = PythonWell();
    const size_t perRun = kOutputs;
    ASSERT_EQ(model.size(), 16 + std::size(kSeeds) * 2 * perRun) << "python3 model did not run";
    // The state words seeding 0 must give, as listed for the generator.
    const std::vector<uint32_t> words = {38,   162,   567, 1890, 6210, 20317, 849,   2811,
                                         9218, 30140, 159, 557,  1857, 6102,  19965, 32467};
    EXPECT_EQ(std::vector<uint32_t>(model.begin(), model.begin() + 16), words);
    size_t at = 16;
    for (int32_t seed : kSeeds) {
        for (bool old : {false, true}) {
            Random_UseOldVersion(old);
            EXPECT_EQ(Random_SetSeed(seed), seed);
            EXPECT_EQ(Random_GetSeed(), seed);
            for (size_t k = 0; k < perRun; ++k) ASSERT_EQ(Random_Next(), model[at++]) << seed << " old " << old;
        }
    }
    Random_UseOldVersion(false);
}

TEST(Random, SameSeedSameSequenceAndOldMaskIsInert) {
    Random_SetSeed(77);
    std::vector<uint32_t> first(100);
    for (auto& v : first) v = Random_Next();
    Random_SetSeed(77);
    for (uint32_t v : first) ASSERT_EQ(Random_Next(), v);

    // The two masks differ only in bit 2, and the mask is applied to a << 5,
    // whose low five bits are always clear: the old mask yields the same
    // sequence. Kept so, since saved seeds and replays depend on the sequence.
    Random_SetSeed(77);
    Random_UseOldVersion(true);
    for (uint32_t v : first) ASSERT_EQ(Random_Next(), v);
    Random_UseOldVersion(false);
}

TEST(Random, RealAndIntRanges) {
    Random_SetSeed(3);
    for (int k = 0; k < 10000; ++k) {
        double r = Random_Real(1);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        double r10 = Random_Real(10);
        ASSERT_GE(r10, 0.0);
        ASSERT_LT(r10, 10.0);
        ASSERT_LT(Random_Int(-6), 6u);
        ASSERT_LT(Random_Int(6), 6u);
    }
    // The modulus of INT32_MIN is 2^31, taken without signed overflow.
    for (int k = 0; k < 100; ++k) ASSERT_LT(Random_Int(INT32_MIN), 0x80000000u);
    EXPECT_EQ(Random_Int(0), 0u);
    // Random_Real is the next output scaled by 2^-32.
    Random_SetSeed(9);
    uint32_t next = Random_Next();
    Random_SetSeed(9);
    EXPECT_EQ(Random_Real(1), next / 4294967296.0);
    Random_SetSeed(9);
    EXPECT_EQ(Random_Real(7.5), next / 4294967296.0 * 7.5);
}

// ---------------------------------------------------------------- utilities

namespace {
std::string Take(char* p) {
    std::string s = p != nullptr ? p : "<null>";
    MEM_FREE(p);
    return s;
}
}  // namespace

TEST(Utilities, TrimCopy) {
    struct Case {
        const char* in;
        const char* out;  // null: null result
    };
    const Case cases[] = {
        {"  x\t", "x"},
        {"x", "x"},
        {"", ""},
        {" \t\r\n ", ""},
        {"\x01 a b \x1f", "a b"},
        {" \xc3\xa9t\xc3\xa9 ", "\xc3\xa9t\xc3\xa9"},  // UTF-8 letters at both ends survive
        {"\xe2\x82\xac", "\xe2\x82\xac"},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        char* var = static_cast<char*>(MEM_ALLOC(8));  // an old text to be freed
        String_TrimCopy(&var, c.in);
        if (c.out == nullptr) {
            EXPECT_EQ(var, nullptr);
        } else {
            ASSERT_NE(var, nullptr);
            EXPECT_STREQ(var, c.out);
            EXPECT_TRUE(MemoryManager::IsAllocated(var));
        }
        MEM_FREE(var);
    }
    char* var = nullptr;
    String_TrimCopy(&var, " ok ");
    EXPECT_EQ(Take(var), "ok");
}

TEST(Utilities, HashToNewline) {
    struct Case {
        std::string in, out;
        int count;
    };
    const Case cases[] = {
        {"a#b", "a\rb", 3},  {"a\\#b", "a#b", 3},       {"##", "\r\r", 2},
        {"\\\\#", "\\#", 2}, {"a\\b", "a\\b", 3},       {"\xc3\xa9#\xe2\x82\xac", "\xc3\xa9\r\xe2\x82\xac", 3},
        {"", "", 0},         {"trail\\", "trail\\", 6},
    };
    for (const Case& c : cases) {
        std::string buf = c.in;
        EXPECT_EQ(String_HashToNewline(buf.data()), c.count) << c.in;
        EXPECT_STREQ(buf.c_str(), c.out.c_str()) << c.in;
    }
}

TEST(Utilities, WideToNarrowIsUtf8) {
    // Expected bytes from Python: 'aé€😀'.encode('utf-8').
    EXPECT_EQ(Take(Common_WideToNarrow(u"a\u00e9\u20ac\U0001F600")), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(Take(Common_WideToNarrow(u"/home/j\u00f6rg/game.dat")), "/home/j\xc3\xb6rg/game.dat");
    EXPECT_EQ(Take(Common_WideToNarrow(u"")), "");
    EXPECT_EQ(Common_WideToNarrow(nullptr), nullptr);
    const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};  // unpaired surrogates
    EXPECT_EQ(Take(Common_WideToNarrow(lone)), "x\xef\xbf\xbdy\xef\xbf\xbd");
    const char16_t highAtEnd[] = {0xD83D, 0};
    EXPECT_EQ(Take(Common_WideToNarrow(highAtEnd)), "\xef\xbf\xbd");
}

TEST(Utilities, NarrowToWideRoundTripsAndRejectsMalformed) {
    const char16_t* texts[] = {u"", u"plain", u"a\u00e9\u20ac\U0001F600z", u"\uFFFF\U0010FFFF"};
    for (const char16_t* t : texts) {
        char* narrow = Common_WideToNarrow(t);
        char16_t* wide = Common_NarrowToWide(narrow);
        EXPECT_EQ(std::u16string(wide), std::u16string(t));
        MEM_FREE(narrow);
        MEM_FREE(wide);
    }
    struct Case {
        const char* in;
        std::u16string out;
    };
    const Case cases[] = {
        {"\xc3", u"\uFFFD"},                                // truncated
        {"\xc0\xaf", u"\uFFFD\uFFFD"},                      // overlong
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"a\xffz", u"a\uFFFDz"},
    };
    for (const Case& c : cases) {
        char16_t* wide = Common_NarrowToWide(c.in);
        EXPECT_EQ(std::u16string(wide), c.out);
        MEM_FREE(wide);
    }
    EXPECT_EQ(Common_NarrowToWide(nullptr), nullptr);
}

TEST(Utilities, PlatformHelpers) {
    ::setenv("QUILL_TEST_ENV", "v\xc3\xa4lue", 1);
    EXPECT_EQ(Take(Platform_GetEnv("QUILL_TEST_ENV")), "v\xc3\xa4lue");
    ::unsetenv("QUILL_TEST_ENV");
    EXPECT_EQ(Platform_GetEnv("QUILL_TEST_ENV"), nullptr);
    EXPECT_EQ(Platform_GetEnv(nullptr), nullptr);
    EXPECT_FALSE(Platform_NeedsByteSwap());
    EXPECT_EQ(FilePosToInt(0x123456789LL), 0x23456789);
    EXPECT_EQ(FilePosToInt(0xFFFFFFFFLL), -1);
    EXPECT_TRUE(Splash_ShowVideo("intro.mp4", false));
    EXPECT_TRUE(Splash_ShowImage("a.png", 100));
    EXPECT_TRUE(Splash_ShowText("a.txt", 100));
}
