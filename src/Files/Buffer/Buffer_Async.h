// Asynchronous save and load of buffers, singly or in named groups. Files go
// to "<group>/<name>" in the save area ("default" outside a group); every
// group finishes as one request of the asynchronous request list, whose
// event (other 72) carries {"id", "status", "error"} in async_load.
//
// Group state: closed -> buffer_async_group_begin -> open (items gather in
// one pending list; saves and loads never mix) -> buffer_async_group_end ->
// closed, one request started. Outside a group each call starts its own
// request at once.
//
// A load item holds its buffer (BufferHold: the inUseCount raised) from the
// call until its request has run, so buffer_delete refuses it meanwhile;
// should engine code delete it anyway, the item finds it gone and fails.
//
// Thread: main thread only (the built-ins and the worker, which runs in the
// frame's asynchronous pass).
#pragma once

#include <cstdint>

#include "Files/Buffer/Buffer_Table.h"
#include "Files/Object/Object_Async.h"

struct RValue;
class CInstance;

constexpr int32_t BUFFER_ASYNC_EVENT = 72;

// One file of a group. Texts and byte blocks are MemoryManager blocks owned
// by the item.
struct AsyncBufferItem {
    AsyncBufferItem* next = nullptr;  // new items go to the head
    BufferHold buffer;                // load items: the buffer receiving the file
    char* fileName = nullptr;         // as the script gave it
    uint8_t* bytes = nullptr;         // save items: the bytes taken at the call
    int32_t byteCount = 0;            // save: bytes copied; load: bytes to load (negative: all)
    int32_t bufferOffset = 0;         // save: where the copy came from; load: where it goes
};

// One started group. The worker (onPoll) processes every item in one call,
// head first (the reverse of the calls), and marks the request done; the
// completion builds the event map and returns BUFFER_ASYNC_EVENT.
struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    // Takes ownership of items; copies groupName. Joins the request list at
    // its head, as every started request does, so of the groups started in
    // one step the last is delivered first.
    ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncBufferItem* items, const char* groupName, bool save, bool group);
    // Frees the items (releasing the holds of load items) and the group name.
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    AsyncBufferItem* items = nullptr;
    char* groupName = nullptr;
    uint8_t save = 0;       // 1 save, 0 load
    int32_t status = 1;     // 0 once any file failed
    int32_t error = 0;      // never changed
    int32_t groupFlag = 0;  // 1: made by buffer_async_group_end
};

// The group options scripts set; this program stores them and reads none but
// "temprloc", which grants writing under a folder at once.
struct BufferAsyncOptions {
    char* subtitle = nullptr;   // owned
    char* slotTitle = nullptr;  // owned
    uint8_t showDialog = 1;
    int32_t savePadIndex = -1;
    int32_t saveSlotSize = -1;
};
const BufferAsyncOptions& BufferAsync_Options();
// Whether a group is open, and the items waiting in the pending lists.
bool BufferAsync_GroupOpen();
int32_t BufferAsync_PendingCount();
// Frees the open group, the pending items (releasing their holds) and the
// options: the state of a fresh run.
void BufferAsync_Reset();

// The built-ins of this file (registered by InitBufferFunctions).
void F_BUFFER_Save_Async(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_BUFFER_Load_Async(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_BUFFER_Async_Group_Begin(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_BUFFER_Async_Group_End(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_BUFFER_Async_Group_Option(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
