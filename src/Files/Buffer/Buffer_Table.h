// The buffer table: scripts name buffers by index, and every engine user that
// hands a buffer to a script (saved games, audio, networking, the debugger,
// the file built-ins, the vertex-buffer code) goes through these entry points.
//
// The table owns the buffers in its slots until buffer_delete, Buffer_Delete
// or Buffer_FreeAll. It starts empty with capacity 0 and only grows: 32
// slots the first time, then doubling. A new buffer takes the lowest empty
// slot, so a deleted index is reused by the next creation.
//
// A holder that keeps a buffer across frames (an asynchronous load, an HTTP
// response) takes a BufferHold: it raises the buffer's inUseCount, so the
// buffer_delete built-in refuses to delete it, and it remembers which buffer
// it held, so that even an engine-side Buffer_Delete (which does not consult
// the count) never leaves the holder with a dangling pointer.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

class IBuffer;
struct AsyncBufferTable;

// The buffer at index; null when the index is outside 0..capacity-1 or the
// slot is empty.
IBuffer* Buffer_Get(int32_t index);
// The lowest empty slot; with none left the capacity becomes 32 (from 0) or
// doubles, and the first new slot is returned. Nothing is stored there yet.
int32_t Buffer_NewIndex();
// A new buffer in a new slot: type 3 is a Buffer_Fast, types 0, 1, 2 and 4 a
// Buffer_Standard. A type outside 0..4 is a fatal script error; when that
// error returns (muted, or a game to return to) the index is still returned
// and its slot stays empty. Size and alignment are not checked here.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// A fixed Buffer_Standard with alignment 1 over memory the caller made; the
// buffer frees it on deletion only when owns is set (a MemoryManager block).
int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns);
// Stores a buffer made elsewhere in a new slot, taking ownership; returns the
// index (-1 for null).
int32_t Buffer_Add(IBuffer* buffer);
// Destroys the buffer in the slot, when there is one, and empties the slot.
// Does not consult inUseCount. An index outside the table does nothing.
void Buffer_Delete(int32_t index);
// Slots in the table (0 until the first buffer).
int32_t Buffer_Capacity();
// Deletes every buffer and gives the table's memory back (capacity 0 again);
// holds taken before stay safe: they no longer resolve.
void Buffer_FreeAll();

// Which buffer a slot held: the pointer and the creation serial of the
// buffer (serials are never reused, unlike addresses and indices).
struct BufferIdentity {
    const IBuffer* buffer = nullptr;  // null: the slot was empty
    uint64_t serial = 0;
};
BufferIdentity Buffer_Identity(int32_t index);

// A buffer kept in use by a pending operation.
struct BufferHold {
    int32_t index = -1;
    BufferIdentity identity;
    bool held = false;  // the count was raised and not yet lowered
};
// Raises the inUseCount of the buffer at index; a hold on an empty or
// invalid index holds nothing (Buffer_Held gives null).
BufferHold Buffer_Hold(int32_t index);
// The held buffer while it is still in its slot; null once it was deleted.
IBuffer* Buffer_Held(const BufferHold& hold);
// Lowers the count again when the buffer still exists; safe to call twice.
void Buffer_Release(BufferHold* hold);

// The table as the asynchronous request list sees it (identity and destroy
// of posted buffers); start-up installs it with Async_SetBufferTable.
const AsyncBufferTable& Buffer_AsyncTable();
