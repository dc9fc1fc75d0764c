/*
 * Checks CList, a growing array of pointers that holds each pointer once, and the shared scratch
 * list of instances built on it. Add returns the index of a pointer already within count,
 * otherwise it appends, doubling the capacity when full. Comparing BytesInUse before and after
 * shows that the item array is given back.
 */
#include <gtest/gtest.h>

#include "Platform/List.h"

namespace {

TEST(CList, NewListHas32NullSlots) {
    int64_t start = MemoryManager::BytesInUse();
    {
        CList<int> list;
        EXPECT_EQ(list.capacity, 32);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(MemoryManager::BlockSize(list.items), int64_t{32 * sizeof(int*)});
        for (int i = 0; i < 32; ++i) ASSERT_EQ(list.items[i], nullptr);
    }
    EXPECT_EQ(MemoryManager::BytesInUse(), start);
}

TEST(CList, AddOfAPresentPointerReturnsItsIndexAndKeepsTheCount) {
    CList<int> list;
    // The list stores addresses only, so the integers need no values.
    int v[3];
    EXPECT_EQ(list.Add(&v[0]), 0);
    EXPECT_EQ(list.Add(&v[1]), 1);
    EXPECT_EQ(list.Add(&v[2]), 2);
    EXPECT_EQ(list.Add(&v[1]), 1);
    EXPECT_EQ(list.Add(&v[0]), 0);
    EXPECT_EQ(list.count, 3);
    // Emptying by count: the same pointers are appended again afterwards.
    list.count = 0;
    // Add searches only the first count slots, so v[2], still lying in slot 2, is appended at 0.
    EXPECT_EQ(list.Add(&v[2]), 0);
    EXPECT_EQ(list.count, 1);
}

TEST(CList, The33rdPointerDoublesTheCapacityAndKeepsTheItems) {
    int64_t start = MemoryManager::BytesInUse();
    {
        CList<int> list;
        int v[65];
        for (int i = 0; i < 32; ++i) ASSERT_EQ(list.Add(&v[i]), i);
        EXPECT_EQ(list.capacity, 32);
        EXPECT_EQ(list.Add(&v[32]), 32);
        EXPECT_EQ(list.capacity, 64);
        EXPECT_EQ(list.count, 33);
        for (int i = 0; i < 33; ++i) ASSERT_EQ(list.items[i], &v[i]);
        for (int i = 33; i < 64; ++i) ASSERT_EQ(list.items[i], nullptr);
        EXPECT_EQ(list.Add(&v[5]), 5);  // still found after the move
        // These 32 additions take the count from 33 to 65, and the 65th pointer forces the second
        // doubling, from 64 to 128.
        for (int i = 33; i < 65; ++i) list.Add(&v[i]);
        EXPECT_EQ(list.capacity, 128);
        EXPECT_EQ(list.count, 65);
    }
    EXPECT_EQ(MemoryManager::BytesInUse(), start);
}

TEST(CList, ScratchInstanceListIsMadeOnceUntilFreed) {
    int64_t start = MemoryManager::BytesInUse();
    CList<CInstance>* list = ZZEnsureInstanceList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->capacity, 32);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(ZZEnsureInstanceList(), list);
    ZZFreeInstanceList();
    EXPECT_EQ(MemoryManager::BytesInUse(), start);
    ZZFreeInstanceList();  // freeing twice is harmless
    ASSERT_NE(ZZEnsureInstanceList(), nullptr);
    ZZFreeInstanceList();
}

}  // namespace
