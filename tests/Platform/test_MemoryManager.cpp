/*
 * Checks the engine's allocator: its block headers, the running total of bytes in use, growth, and
 * how it treats pointers it did not hand out. The total is process-wide, so tests compare it with
 * a value taken at their start and not with zero. Header words in front of a pointer decide what
 * it is, and several tests read or write those words directly. Requests that cannot be met end the
 * process, so they run in a child.
 */
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MemoryManager, ZeroSizeGivesNullAndCountsNothing) {
    int64_t before = MemoryManager::BytesInUse();
    EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__, false), nullptr);
    EXPECT_EQ(MemoryManager::ReAlloc(nullptr, 0, __FILE__, __LINE__), nullptr);
    MemoryManager::Free(nullptr);
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
}

TEST(MemoryManager, HeaderLayout) {
    auto* p = static_cast<unsigned char*>(MEM_ALLOC(40));
    uint32_t words[4];
    // The header is the 16 bytes just before the returned pointer: the size, two marker words and
    // a last word that is 0 for an ordinary block.
    std::memcpy(words, p - 16, 16);
    EXPECT_EQ(words[0], 40u);
    EXPECT_EQ(words[1], 0xDEADC0DEu);
    EXPECT_EQ(words[2], 0xBAADB00Bu);
    EXPECT_EQ(words[3], 0u);
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    MEM_FREE(p);
}

TEST(MemoryManager, TotalRisesBy128AndDumpShowsIt) {
    int64_t before = MemoryManager::BytesInUse();
    void* a = MEM_ALLOC(100);
    void* b = MEM_ALLOC(28);
    int64_t total = MemoryManager::BytesInUse();
    // Only the requested sizes count, 100 + 28; the headers are left out of the total.
    EXPECT_EQ(total - before, 128);
    char expect[96];
    std::snprintf(expect, sizeof expect, "Total memory used = %lld(0x%08llx) bytes\n", static_cast<long long>(total),
                  static_cast<unsigned long long>(total));
    EXPECT_EQ(MemoryManager::DumpText(), expect);
    MEM_FREE(a);
    MEM_FREE(b);
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
}

TEST(MemoryManager, DumpFormatPadsHexToEightDigits) {
    // The format itself, independent of what else is live.
    std::string text = MemoryManager::DumpText();
    ASSERT_EQ(text.rfind("Total memory used = ", 0), 0u);
    auto open = text.find("(0x");
    auto close = text.find(") bytes\n");
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    // Subtracting 3 skips the "(0x" itself, so this counts the hex digits alone.
    EXPECT_GE(close - open - 3, 8u);
}

TEST(MemoryManager, ReAllocNeverShrinksAndGrowthIsZeroFilled) {
    auto* p = static_cast<char*>(MEM_ALLOC(64));
    std::memset(p, 'x', 64);
    EXPECT_EQ(MEM_REALLOC(p, 16), p);
    // A smaller request leaves the recorded size at 64 as well, so the later request for 40 is
    // still inside the block.
    EXPECT_EQ(MemoryManager::BlockSize(p), 64);
    EXPECT_EQ(MEM_REALLOC(p, 40), p);  // between the new and the old size
    EXPECT_EQ(p[63], 'x');

    // Growth may move the block, so only q is used from here. Bytes 0 to 63 are carried over and
    // 64 to 199 must read as zero.
    auto* q = static_cast<char*>(MEM_REALLOC(p, 200));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(q[i], 'x');
    for (int i = 64; i < 200; ++i) ASSERT_EQ(q[i], 0);
    MEM_FREE(q);
}

TEST(MemoryManager, SetLengthStoresBackAndZeroFills) {
    int* arr = nullptr;
    int64_t before = MemoryManager::BytesInUse();
    // SetLength takes the address of the pointer and writes the new block back through it;
    // starting from null it allocates.
    MemoryManager::SetLength(&arr, 4 * sizeof(int), __FILE__, __LINE__);
    ASSERT_NE(arr, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(arr[i], 0);
    arr[3] = 7;
    MemoryManager::SetLength(&arr, 1000 * sizeof(int), __FILE__, __LINE__);
    EXPECT_EQ(arr[3], 7);
    EXPECT_EQ(arr[999], 0);
    int* same = arr;
    // Asking for fewer elements keeps both the pointer and the recorded 1000-element size.
    MemoryManager::SetLength(&arr, 2 * sizeof(int), __FILE__, __LINE__);
    EXPECT_EQ(arr, same);
    EXPECT_EQ(MemoryManager::BlockSize(arr), 1000 * static_cast<int64_t>(sizeof(int)));
    MEM_FREE(arr);
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
}

TEST(MemoryManager, ForeignPointersGoToTheHeap) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's heap keeps nothing readable in front of its blocks";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the thread sanitizer's heap keeps nothing readable in front of its blocks";
#endif
#endif
    int64_t before = MemoryManager::BytesInUse();
    void* raw = std::malloc(64);
    // Clearing the memory ensures that no leftover marker words can make it look like one of the
    // manager's blocks.
    std::memset(raw, 0, 64);
    EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
    // 16 bytes in, the place where a header would be is the zeroed start of the raw block, so the
    // check reads known contents and finds no markers.
    EXPECT_FALSE(MemoryManager::IsAllocated(static_cast<char*>(raw) + 16));
    MemoryManager::Free(raw);  // released by the standard heap
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
}

TEST(MemoryManager, InteriorPointersAreRecognisedAndNotReleased) {
    auto* block = static_cast<char*>(MEM_ALLOC_ZERO(256));
    char* inner = block + 64;
    // A pointer inside a block is marked by the word just before it: the top bit set, plus the
    // distance back to the block, here 64. In an ordinary header that same word is 0.
    uint32_t word = 0x80000000u | 64u;
    std::memcpy(inner - 4, &word, 4);
    EXPECT_TRUE(MemoryManager::IsAllocated(inner));
    // Even a request larger than the block returns the inner pointer unchanged, and Free below
    // leaves the total alone; only the outer block can be released.
    EXPECT_EQ(MEM_REALLOC(inner, 4096), inner);
    int64_t live = MemoryManager::BytesInUse();
    MemoryManager::Free(inner);
    EXPECT_EQ(MemoryManager::BytesInUse(), live);
    MEM_FREE(block);
}

TEST(MemoryManager, StartedBeforeMain) { EXPECT_TRUE(MemoryManager::Started()); }

using MemoryManagerDeathTest = ::testing::Test;

TEST(MemoryManagerDeathTest, NegativeOrOversizedRequestsFailLikeExhaustion) {
    // The threadsafe style starts the child by running the test program anew instead of only
    // forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A negative size and one of 0x7FFFFFFF must both end the process with exit code 255, instead
    // of returning null.
    EXPECT_EXIT(MemoryManager::Alloc(-5, __FILE__, __LINE__, false), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(MemoryManager::Alloc(int64_t{0x7FFFFFFF}, __FILE__, __LINE__, false), ::testing::ExitedWithCode(255),
                "");
}

TEST(MemoryManager, ConcurrentTotalsStayExact) {
    int64_t before = MemoryManager::BytesInUse();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                // Sizes run from 24 to 123, so the request for 300 always grows the block and each
                // turn changes the total several times.
                void* p = MEM_ALLOC(24 + i % 100);
                p = MEM_REALLOC(p, 300);
                MEM_FREE(p);
            }
        });
    }
    // The total is read only after all threads have finished; a lost update would leave a
    // difference.
    for (auto& th : threads) th.join();
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
}

}  // namespace
