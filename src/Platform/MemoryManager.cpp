#include "Platform/MemoryManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

std::atomic<int64_t> g_bytesInUse{0};
std::atomic<bool> g_started{false};
std::atomic<MemoryOutputFn> g_output{nullptr};
std::atomic<MemoryMessageBoxFn> g_messageBox{nullptr};

MemoryBlockHeader* HeaderOf(const void* p) {
    return reinterpret_cast<MemoryBlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) -
                                                sizeof(MemoryBlockHeader));
}

// Telling foreign blocks from ours means reading the words in front of any
// pointer handed in, which for a plain heap block lies in the heap's own
// bookkeeping; the address sanitizer must not count that read.
#define QUILL_NO_ASAN __attribute__((no_sanitize("address", "alignment")))

QUILL_NO_ASAN bool IsGuarded(const void* p) {
    if (p == nullptr) return false;
    const MemoryBlockHeader* h = HeaderOf(p);
    return h->guard1 == MemoryManager::kGuard1 && h->guard2 == MemoryManager::kGuard2;
}

// The word in front of an interior pointer has its top bit set and holds, in
// its low 31 bits, the distance back to the enclosing block's caller area.
QUILL_NO_ASAN bool IsInterior(const void* p) {
    if (p == nullptr) return false;
    uint32_t word = *reinterpret_cast<const uint32_t*>(static_cast<const char*>(p) - 4);
    if ((word & 0x80000000u) == 0) return false;
    uint32_t back = word & 0x7FFFFFFFu;
    if (back >= MemoryManager::kInteriorLimit) return false;
    return IsGuarded(static_cast<const char*>(p) - back);
}

void Output(const char* text) {
    MemoryOutputFn fn = g_output.load();
    if (fn) {
        fn(text);
    } else {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
}

void NewHandler() { OutOfMemoryHandler(-1); }

}  // namespace

namespace MemoryManager {

void* Alloc(int64_t size, const char* /*file*/, int /*line*/, bool zero) {
    if (size == 0) return nullptr;
    // The stored size is a signed 32-bit field; anything it cannot hold, or a
    // negative request, is a failed allocation.
    if (size < 0 || size > std::numeric_limits<int32_t>::max() - static_cast<int64_t>(sizeof(MemoryBlockHeader)))
        OutOfMemoryHandler(size);
    void* raw = std::malloc(static_cast<size_t>(size) + sizeof(MemoryBlockHeader));
    if (raw == nullptr) OutOfMemoryHandler(size);
    auto* h = static_cast<MemoryBlockHeader*>(raw);
    h->size = static_cast<int32_t>(size);
    h->guard1 = kGuard1;
    h->guard2 = kGuard2;
    h->reserved = 0;
    g_bytesInUse.fetch_add(size, std::memory_order_relaxed);
    void* p = h + 1;
    if (zero) std::memset(p, 0, static_cast<size_t>(size));
    return p;
}

void Free(void* p) {
    if (p == nullptr) return;
    if (IsGuarded(p)) {
        MemoryBlockHeader* h = HeaderOf(p);
        g_bytesInUse.fetch_sub(h->size, std::memory_order_relaxed);
        h->guard1 = 0;
        h->guard2 = 0;
        std::free(h);
        return;
    }
    if (IsInterior(p)) return;
    std::free(p);
}

void* ReAlloc(void* p, int64_t size, const char* file, int line) {
    if (p == nullptr) return Alloc(size, file, line, true);
    if (IsGuarded(p)) {
        MemoryBlockHeader* h = HeaderOf(p);
        if (h->size >= size) return p;
        void* fresh = Alloc(size, file, line, true);
        std::memcpy(fresh, p, static_cast<size_t>(h->size));
        Free(p);
        return fresh;
    }
    if (IsInterior(p)) return p;
    std::fprintf(stderr, "MemoryManager::ReAlloc of a foreign pointer %p (%s:%d)\n", p, file ? file : "?", line);
    std::abort();
}

void* SetLength(void** pp, int64_t size, const char* file, int line) {
    *pp = ReAlloc(*pp, size, file, line);
    return *pp;
}

bool IsAllocated(const void* p) { return IsGuarded(p) || IsInterior(p); }

int64_t BlockSize(const void* p) { return IsGuarded(p) ? HeaderOf(p)->size : -1; }

int64_t BytesInUse() { return g_bytesInUse.load(std::memory_order_relaxed); }

std::string DumpText() {
    int64_t total = BytesInUse();
    char buf[96];
    std::snprintf(buf, sizeof buf, "Total memory used = %" PRId64 "(0x%08" PRIx64 ") bytes\n", total,
                  static_cast<uint64_t>(total));
    return buf;
}

void DumpMemory() { Output(DumpText().c_str()); }

void Init() {
    bool expected = false;
    g_started.compare_exchange_strong(expected, true);
}

void Term() {}

bool Started() { return g_started.load(); }

}  // namespace MemoryManager

namespace {

bool SameFile(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Whole or not at all: nothing is left to retry with.
void WriteAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

}  // namespace

void OutOfMemoryHandler(int64_t size) {
    if (MemoryMessageBoxFn box = g_messageBox.load()) box("Out of Memory!", "Fatal Memory Error");
    char buf[96];
    const int n = std::snprintf(buf, sizeof buf, "Out of Memory allocating %" PRId64 " bytes\n", size);
    // Straight to the file descriptors, not through the consoles (which
    // -headless silences) nor stdio's buffers (which may need memory): the
    // line goes to standard output, and to standard error too unless both
    // are the same file, so a failure always says why.
    std::fflush(stdout);
    WriteAll(STDOUT_FILENO, buf, static_cast<size_t>(n));
    if (!SameFile(STDOUT_FILENO, STDERR_FILENO)) WriteAll(STDERR_FILENO, buf, static_cast<size_t>(n));
    std::_Exit(-1);
}

void Memory_SetDebugOutput(MemoryOutputFn fn) { g_output.store(fn); }
void Memory_SetMessageBox(MemoryMessageBoxFn fn) { g_messageBox.store(fn); }
MemoryMessageBoxFn Memory_GetMessageBox() { return g_messageBox.load(); }

void Memory_Startup() {
    std::set_new_handler(NewHandler);
    MemoryManager::Init();
}

void Memory_Shutdown() { MemoryManager::Term(); }

// Runs before the engine's own static objects are built, so their constructors
// may already allocate, and after them at exit.
__attribute__((constructor(101))) static void MemoryStartupHook() { Memory_Startup(); }
__attribute__((destructor(101))) static void MemoryShutdownHook() { Memory_Shutdown(); }
