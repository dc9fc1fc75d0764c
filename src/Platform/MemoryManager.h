// The engine's tracked allocator. Every raw engine allocation, reallocation and
// release goes through it with the caller's source file and line. Each block
// carries a 16-byte header {size, 0xDEADC0DE, 0xBAADB00B, 0} in front of the
// caller's pointer, so the manager can tell its own blocks from foreign ones.
// Thread-safe: the standard heap is, and the byte total is atomic.
#pragma once

#include <cstdint>
#include <string>

struct MemoryBlockHeader {
    int32_t size;     // bytes requested (blocks never shrink: ReAlloc keeps the larger)
    uint32_t guard1;  // 0xDEADC0DE
    uint32_t guard2;  // 0xBAADB00B
    uint32_t reserved;
};
static_assert(sizeof(MemoryBlockHeader) == 16);

namespace MemoryManager {

constexpr uint32_t kGuard1 = 0xDEADC0DEu;
constexpr uint32_t kGuard2 = 0xBAADB00Bu;
// Largest distance back from an interior pointer to its enclosing block.
constexpr uint32_t kInteriorLimit = 8192;

// Returns null for size 0. A negative size, or one that overflows with the
// header, fails like an exhausted heap (the out-of-memory handler ends the
// program), so Alloc never returns null for a size above 0.
void* Alloc(int64_t size, const char* file, int line, bool zero = false);
// Releases a guarded block; ignores interior pointers; hands anything else to
// the standard heap unchanged.
void Free(void* p);
// Null: a fresh zero-filled block. A guarded block at least as large: the same
// pointer, untouched. Smaller: a new zero-filled block with the old bytes.
// Interior pointer: unchanged. Anything else is a fatal programming error.
void* ReAlloc(void* p, int64_t size, const char* file, int line);
// ReAlloc of the pointer held in *pp; stores the result back and returns it.
void* SetLength(void** pp, int64_t size, const char* file, int line);
template <typename T>
T* SetLength(T** pp, int64_t size, const char* file, int line) {
    return static_cast<T*>(SetLength(reinterpret_cast<void**>(pp), size, file, line));
}
bool IsAllocated(const void* p);
// The requested size of a guarded block, or -1.
int64_t BlockSize(const void* p);

// Bytes in use: the sum of the sizes of all live guarded blocks.
int64_t BytesInUse();
// "Total memory used = %d(0x%08x) bytes\n" with the bytes in use.
std::string DumpText();
// Writes DumpText() to the debug console.
void DumpMemory();

void Init();
void Term();
bool Started();

}  // namespace MemoryManager

// Ends the process after a failed allocation: "Out of Memory!" in a message box
// titled "Fatal Memory Error" (when one is installed), then "Out of Memory
// allocating <size> bytes" on standard output (and on standard error when
// that is another file), exit code -1.
[[noreturn]] void OutOfMemoryHandler(int64_t size);

// Where the memory manager's own messages (the memory dump) go until the
// consoles replace it. Set by start-up; defaults to stdout.
using MemoryOutputFn = void (*)(const char* text);
void Memory_SetDebugOutput(MemoryOutputFn fn);
// Shows the out-of-memory message box; set by the window layer. Null: none.
using MemoryMessageBoxFn = void (*)(const char* text, const char* caption);
void Memory_SetMessageBox(MemoryMessageBoxFn fn);
MemoryMessageBoxFn Memory_GetMessageBox();

void Memory_Startup();
void Memory_Shutdown();

#define MEM_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define MEM_ALLOC_ZERO(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MEM_REALLOC(p, size) MemoryManager::ReAlloc((p), (size), __FILE__, __LINE__)
#define MEM_SETLENGTH(pp, size) MemoryManager::SetLength((pp), (size), __FILE__, __LINE__)
#define MEM_FREE(p) MemoryManager::Free(p)
