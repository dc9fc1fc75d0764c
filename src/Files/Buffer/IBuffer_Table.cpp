// The buffer table and the holds that keep a buffer in use.
#include "Files/Buffer/Buffer_Table.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Object_Async.h"
#include "Platform/MemoryManager.h"

namespace {

// Slot i holds slots[i] (null: empty) made with serial serials[i]. Both
// arrays are MemoryManager blocks of capacity entries.
struct Table {
    IBuffer** slots = nullptr;
    uint64_t* serials = nullptr;
    int32_t capacity = 0;
};
Table g_table;
// The serial the next stored buffer takes; 0 is never given out.
uint64_t g_nextSerial = 1;

// With capacity 0 this refuses every index, which keeps the null arrays from being read before the
// first growth and after Buffer_FreeAll.
bool InTable(int32_t index) { return index >= 0 && index < g_table.capacity; }

// Doubles the table, 32 then 64 and so on. Both arrays may move, so no pointer into them may be
// kept across a call.
void Grow() {
    const int32_t capacity = g_table.capacity == 0 ? 32 : g_table.capacity * 2;
    // SetLength zero-fills the growth: the new slots are empty.
    MEM_SETLENGTH(&g_table.slots, static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(IBuffer*)));
    MEM_SETLENGTH(&g_table.serials, static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(uint64_t)));
    g_table.capacity = capacity;
}

// Expects an index inside the table and an empty slot, since a previous buffer would not be
// deleted. Each store takes a fresh serial, even for a slot used before.
void Store(int32_t index, IBuffer* buffer) {
    g_table.slots[index] = buffer;
    g_table.serials[index] = g_nextSerial++;
}

AsyncIdentity AsyncIdentityOf(int32_t index) {
    const BufferIdentity id = Buffer_Identity(index);
    AsyncIdentity out;
    out.object = id.buffer;
    out.tag = id.serial;
    return out;
}

}  // namespace

IBuffer* Buffer_Get(int32_t index) { return InTable(index) ? g_table.slots[index] : nullptr; }

// Gives the lowest empty slot but does not reserve it: a second call before Store returns the same
// index. In a full table of 32, it grows to 64 and returns 32, the first new slot.
int32_t Buffer_NewIndex() {
    for (int32_t i = 0; i < g_table.capacity; ++i) {
        if (g_table.slots[i] == nullptr) return i;
    }
    const int32_t first = g_table.capacity;
    Grow();
    return first;
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment) {
    const int32_t index = Buffer_NewIndex();
    if (type < buffer_fixed || type > buffer_vbuffer) {
        ZZError(
            "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
            "buffer_vbuffer");
        return index;
    }
    IBuffer* buffer = type == buffer_fast ? static_cast<IBuffer*>(new Buffer_Fast(size, type, alignment))
                                          : static_cast<IBuffer*>(new Buffer_Standard(size, type, alignment));
    Store(index, buffer);
    return index;
}

int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns) {
    const int32_t index = Buffer_NewIndex();
    Store(index, new Buffer_Standard(memory, size, buffer_fixed, 1, owns));
    return index;
}

// The table takes ownership, as Buffer_Delete later deletes the buffer.
int32_t Buffer_Add(IBuffer* buffer) {
    if (buffer == nullptr) return -1;
    const int32_t index = Buffer_NewIndex();
    Store(index, buffer);
    return index;
}

void Buffer_Delete(int32_t index) {
    if (!InTable(index)) return;
    IBuffer* buffer = g_table.slots[index];
    // The slot is emptied before the destructor runs, so a lookup made during it finds nothing
    // rather than a half-destroyed buffer.
    g_table.slots[index] = nullptr;
    g_table.serials[index] = 0;
    delete buffer;
}

int32_t Buffer_Capacity() { return g_table.capacity; }

void Buffer_FreeAll() {
    for (int32_t i = 0; i < g_table.capacity; ++i) Buffer_Delete(i);
    MEM_FREE(g_table.slots);
    MEM_FREE(g_table.serials);
    // g_nextSerial keeps counting, so identities taken before this call cannot match buffers
    // stored later.
    g_table = Table{};
}

BufferIdentity Buffer_Identity(int32_t index) {
    BufferIdentity id;
    if (IBuffer* buffer = Buffer_Get(index)) {
        id.buffer = buffer;
        id.serial = g_table.serials[index];
    }
    return id;
}

// Raises the use count that Buffer_Release lowers. For an empty slot the hold comes back without
// held being set, and releasing it does nothing.
BufferHold Buffer_Hold(int32_t index) {
    BufferHold hold;
    hold.index = index;
    hold.identity = Buffer_Identity(index);
    if (IBuffer* buffer = Buffer_Get(index)) {
        ++buffer->inUseCount;
        hold.held = true;
    }
    return hold;
}

IBuffer* Buffer_Held(const BufferHold& hold) {
    if (hold.identity.buffer == nullptr) return nullptr;
    const BufferIdentity now = Buffer_Identity(hold.index);
    // The address alone is not enough, as a new buffer may get the memory of a deleted one. If
    // serial 7 in slot 3 is replaced by serial 8 at the same address, the hold on 7 yields null.
    if (now.buffer != hold.identity.buffer || now.serial != hold.identity.serial) return nullptr;
    return g_table.slots[hold.index];
}

void Buffer_Release(BufferHold* hold) {
    if (hold == nullptr || !hold->held) return;
    // Cleared first, so releasing the same hold twice lowers the count once. If the slot has since
    // been refilled, Buffer_Held returns null and the newcomer's count is untouched.
    hold->held = false;
    if (IBuffer* buffer = Buffer_Held(*hold)) {
        if (buffer->inUseCount > 0) --buffer->inUseCount;
    }
}

const AsyncBufferTable& Buffer_AsyncTable() {
    // The static table lives until the program ends, so callers may keep the reference.
    static const AsyncBufferTable table{AsyncIdentityOf, Buffer_Delete};
    return table;
}
