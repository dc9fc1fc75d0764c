// CThread's start, stop flag and wait, and CMutex's exclusion and re-entry.
// Runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>

#include "Files/Base/Common.h"

namespace {

// Threads here receive their argument through CThread's data pointer and report back through it.
// In the first test two workers and the main thread raise one plain counter under a shared CMutex,
// while an atomic counts the workers' turns; once both workers have ended, the two totals must
// agree. The other tests pass a single atomic to a short entry function.
struct Work {
    CMutex* lock;
    int64_t shared = 0;  // guarded by lock
    std::atomic<int> turns{0};
};

int Worker(CThread* self) {
    auto* w = static_cast<Work*>(self->data);
    while (!self->IsStopRequested()) {
        w->lock->Lock();
        w->lock->Lock();  // re-entry by the owner
        ++w->shared;
        w->lock->Unlock();
        w->lock->Unlock();
        // Counted after the unlock, so shared can briefly run ahead of turns while a worker is
        // live.
        w->turns.fetch_add(1);
    }
    return 0;
}

}  // namespace

TEST(Thread, StopFlagEndsWorkerAndWaitReturns) {
    CMutex lock("comsqslcallbacks");
    EXPECT_STREQ(lock.Name(), "comsqslcallbacks");
    Work w{&lock};
    CThread a, b;
    EXPECT_STREQ(a.mutex->Name(), "TermMutex");
    EXPECT_FALSE(a.running);
    ASSERT_TRUE(a.Start(Worker, &w));
    ASSERT_TRUE(b.Start(Worker, &w));
    EXPECT_FALSE(a.Start(Worker, &w));  // already running

    // Main thread competes for the same lock.
    for (int i = 0; i < 1000; ++i) {
        lock.Lock();
        ++w.shared;
        lock.Unlock();
    }
    while (w.turns.load() < 100) CThread::Sleep(1);

    a.RequestStop();
    EXPECT_FALSE(a.running);
    // b is stopped by hand: the flag is set under the thread's own mutex, then Wait blocks until
    // Worker sees it.
    b.mutex->Lock();
    b.stopRequested = true;
    b.mutex->Unlock();
    b.Wait();
    EXPECT_FALSE(b.running);
    b.Wait();  // a second wait returns at once

    lock.Lock();
    // Exact only because both workers have ended: 150 turns would give 1150, and a lost update
    // would give less.
    EXPECT_EQ(w.shared, 1000 + w.turns.load());
    lock.Unlock();
}

TEST(Thread, EntryResultEndsThreadAndRestartWorks) {
    CThread t;
    std::atomic<int> calls{0};
    auto entry = +[](CThread* self) {
        static_cast<std::atomic<int>*>(self->data)->fetch_add(1);
        return 7;
    };
    ASSERT_TRUE(t.Start(entry, &calls));
    t.Wait();
    EXPECT_FALSE(t.running);
    ASSERT_TRUE(t.Start(entry, &calls));
    t.Wait();
    EXPECT_EQ(calls.load(), 2);
    EXPECT_FALSE(t.Start(nullptr, nullptr));
    EXPECT_NE(t.lastError, 0);
}

TEST(Thread, DestructorWaitsForUnwaitedThread) {
    std::atomic<bool> done{false};
    {
        CThread t;
        ASSERT_TRUE(t.Start(
            +[](CThread* self) {
                // The delay makes a destructor that returns early leave done false at the check
                // below.
                CThread::Sleep(20);
                static_cast<std::atomic<bool>*>(self->data)->store(true);
                return 0;
            },
            &done));
    }
    EXPECT_TRUE(done.load());
}
