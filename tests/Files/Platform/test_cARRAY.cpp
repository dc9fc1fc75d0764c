#include <gtest/gtest.h>

#include <cstring>

#include "Files/Platform/cARRAY.h"
#include "Platform/Counted.h"

namespace {

using ArrayTest = ContainerTest;

struct Record {
    int32_t a;
    double b;
};

TEST_F(ArrayTest, StructureGrowsWithZeroRecordsAndEmptiesToNull) {
    cARRAY_STRUCTURE<Record> arr;
    arr.setLength(2);
    arr.data[0] = {1, 1.5};
    arr.data[1] = {2, 2.5};
    arr.setLength(40);
    EXPECT_EQ(arr.length, 40);
    EXPECT_EQ(arr.data[1].a, 2);
    EXPECT_EQ(arr.data[39].a, 0);
    EXPECT_EQ(arr.data[39].b, 0.0);

    // A shrink keeps the block; growing again shows zero records, not the
    // ones the shrink cut off.
    Record* block = arr.data;
    arr.setLength(1);
    EXPECT_EQ(arr.data, block);
    arr.setLength(2);
    EXPECT_EQ(arr.data[0].a, 1);
    EXPECT_EQ(arr.data[1].a, 0);

    arr.setLength(0);
    EXPECT_EQ(arr.data, nullptr);
    EXPECT_EQ(arr.length, 0);
    arr.setLength(-3);  // below 0 empties as well
    EXPECT_EQ(arr.length, 0);
}

TEST_F(ArrayTest, EmptyingDeletesOwnedObjectsOnlyInTheOwningArray) {
    Counted* kept[2] = {new Counted(10), new Counted(11)};
    {
        cARRAY_CLASS<Counted> owning;
        cARRAY_CLASS_NO_DELETE<Counted> borrowing;
        owning.setLength(3);
        owning.data[0] = new Counted(1);
        owning.data[2] = new Counted(2);  // slot 1 stays null
        borrowing.setLength(2);
        borrowing.data[0] = kept[0];
        borrowing.data[1] = kept[1];

        owning.setLength(0);
        EXPECT_EQ(Counted::deleted, 2);
        EXPECT_EQ(owning.data, nullptr);
        EXPECT_EQ(owning.length, 0);

        borrowing.setLength(0);
        EXPECT_EQ(Counted::deleted, 2);
        EXPECT_EQ(borrowing.data, nullptr);
        EXPECT_EQ(borrowing.length, 0);

        borrowing.setLength(1);
        borrowing.data[0] = kept[0];  // destruction forgets it too
    }
    EXPECT_EQ(Counted::deleted, 2);
    delete kept[0];
    delete kept[1];
}

TEST_F(ArrayTest, ClassShrinkLeavesCutObjectsToTheOwnerAndRegrowthShowsNull) {
    cARRAY_CLASS<Counted> arr;
    arr.setLength(4);
    for (int i = 0; i < 4; ++i) arr.data[i] = new Counted(i);
    delete arr.data[2];  // the owner deletes what it cuts off
    delete arr.data[3];
    arr.setLength(2);
    EXPECT_EQ(Counted::deleted, 2);
    arr.setLength(2);  // same length: nothing happens
    EXPECT_EQ(arr.length, 2);
    arr.setLength(4);
    EXPECT_EQ(arr.data[2], nullptr);
    EXPECT_EQ(arr.data[3], nullptr);
    arr.setLength(0);  // deletes 0 and 1 only; no double delete
    EXPECT_EQ(Counted::deleted, 4);
    EXPECT_EQ(Counted::order, (std::vector<int>{2, 3, 0, 1}));
}

TEST_F(ArrayTest, DestroyingAnOwningArrayDeletesItsObjects) {
    {
        cARRAY_CLASS<Counted> arr;
        arr.setLength(1);
        arr.data[0] = new Counted(1);
    }
    EXPECT_EQ(Counted::deleted, 1);
}

TEST_F(ArrayTest, MemoryDeleteFreesTheElementAndClosesTheGap) {
    cARRAY_MEMORY<char> arr;
    arr.setLength(4);
    char* blocks[4];
    for (int i = 0; i < 4; ++i) {
        blocks[i] = static_cast<char*>(MEM_ALLOC(8));
        arr.data[i] = blocks[i];
    }
    int64_t live = MemoryManager::BytesInUse();
    EXPECT_TRUE(arr.Delete(1));
    EXPECT_EQ(live - MemoryManager::BytesInUse(), 8);  // Q freed
    ASSERT_EQ(arr.length, 3);
    EXPECT_EQ(arr.data[0], blocks[0]);
    EXPECT_EQ(arr.data[1], blocks[2]);
    EXPECT_EQ(arr.data[2], blocks[3]);
    EXPECT_EQ(arr.data[3], nullptr);  // the vacated slot holds no stale copy

    // Out of range: nothing changes.
    for (int bad : {-1, 3, 100}) EXPECT_FALSE(arr.Delete(bad)) << bad;
    EXPECT_EQ(arr.length, 3);

    EXPECT_TRUE(arr.Delete(2));  // the last element
    EXPECT_EQ(arr.length, 2);
    EXPECT_EQ(arr.data[1], blocks[2]);
}

TEST_F(ArrayTest, MemoryEmptyingFreesOnlyManagerBlocks) {
    alignas(16) static char foreign[64];  // not a manager block: forgotten, never freed
    std::memset(foreign, 0, sizeof foreign);
    cARRAY_MEMORY<char> arr;
    arr.setLength(3);
    arr.data[0] = static_cast<char*>(MEM_ALLOC(24));
    arr.data[1] = foreign + 32;
    EXPECT_TRUE(arr.Delete(1));  // a foreign element is dropped, not freed
    arr.data[1] = foreign + 32;
    arr.setLength(0);
    EXPECT_EQ(arr.data, nullptr);
    EXPECT_EQ(arr.length, 0);
}

}  // namespace
