// CMutex and CThread of the Common module.
#include <time.h>

#include "Files/Base/Common.h"

CMutex::CMutex(const char* name) : m_name(name != nullptr ? name : "") {}

CMutex::~CMutex() = default;

bool CMutex::Lock() {
    m_mutex.lock();
    return true;
}

void CMutex::Unlock() { m_mutex.unlock(); }

CThread::CThread() : mutex(new CMutex("TermMutex")) {}

CThread::~CThread() {
    // Joins before the mutex is deleted, because a running worker still locks it in
    // IsStopRequested.
    Wait();
    delete mutex;
}

namespace {

void* ThreadMain(void* arg) {
    auto* self = static_cast<CThread*>(arg);
    self->entry(self);
    self->running.store(false, std::memory_order_release);
    return nullptr;
}

}  // namespace

bool CThread::Start(Entry entryFn, void* dataPtr) {
    // A second start before Wait would overwrite handle and leave the first thread impossible to
    // join.
    if (m_joinable || entryFn == nullptr) {
        lastError = EINVAL;
        return false;
    }
    data = dataPtr;
    entry = entryFn;
    // Set before the thread exists; set afterwards, it could overwrite the false stored by a
    // worker that had already finished.
    running.store(true, std::memory_order_release);
    int rc = pthread_create(&handle, nullptr, ThreadMain, this);
    if (rc != 0) {
        lastError = rc;
        running.store(false, std::memory_order_release);
        return false;
    }
    m_joinable = true;
    return true;
}

void CThread::Wait() {
    // Lets Wait be called again, as when the destructor follows RequestStop.
    if (!m_joinable) return;
    pthread_join(handle, nullptr);
    m_joinable = false;
}

void CThread::Sleep(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) != 0) {
    }
}

bool CThread::IsStopRequested() {
    mutex->Lock();
    bool stop = stopRequested;
    mutex->Unlock();
    return stop;
}

void CThread::RequestStop() {
    mutex->Lock();
    stopRequested = true;
    mutex->Unlock();
    // Called with the mutex released: a worker blocked in IsStopRequested could not end, so a join
    // under the lock would never return.
    Wait();
}
