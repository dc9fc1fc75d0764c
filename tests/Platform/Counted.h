// A value type for container tests that records its destruction and its
// deletion, so dispose modes can be told apart: a destructor run without a
// delete is "destroyed" only; MemoryManager frees show in BytesInUse.
#pragma once

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "Platform/MemoryManager.h"

struct Counted {
    static inline int destroyed = 0;
    static inline int deleted = 0;
    static inline std::vector<int> order;  // ids in the order of destruction
    static void Reset() {
        destroyed = deleted = 0;
        order.clear();
    }

    explicit Counted(int id_) : id(id_) {}
    virtual ~Counted() {
        ++destroyed;
        order.push_back(id);
    }
    static void operator delete(void* p) {
        ++deleted;
        ::operator delete(p);
    }
    // A Counted built in place in a MemoryManager block.
    static Counted* InBlock(int id) { return new (MEM_ALLOC(sizeof(Counted))) Counted(id); }

    int id;
};

// Resets the counters and checks that a test gives back every MemoryManager
// byte it took.
class ContainerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Counted::Reset();
        start = MemoryManager::BytesInUse();
    }
    void TearDown() override { EXPECT_EQ(MemoryManager::BytesInUse(), start); }
    int64_t start = 0;
};
