// Read commands of the debugger: instances (command 7), and the commands
// that page through containers: binary buffers (16) and data structures
// (13), and storing a value into a data structure (17). Every count comes
// from the request and is bounded by what the request holds: an item past
// its end adds nothing more to the reply.
#include <cstdint>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Value.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Files/Code/VM_Load.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"

namespace {

// A request names a chunk number and the byte offset is that number times this: chunk 3 starts at
// byte 3072.
constexpr int32_t kChunk = 1024;
// The most cells a whole-grid request may get: 20 by 20 is 400 and still goes out whole, 21 by 20
// is 420 and does not.
constexpr int32_t kGridCells = 400;

// A count written as 0 and patched with the items that were written.
class Counted {
  public:
    // The position is taken in the initialiser list, before the body writes the placeholder, so
    // at_ points at the placeholder and not past it.
    explicit Counted(IBuffer* b) : buffer_(b), at_(b->seekPos) { Debug_WriteU32(b, 0); }
    // Call it once the last item is written. It goes back to the placeholder, overwrites it with n
    // and returns to the end, so later writes append instead of running over the items. Leaving a
    // function without it leaves the count at 0.
    void Finish() {
        const int32_t end = buffer_->seekPos;
        buffer_->Seek(buffer_seek_start, at_);
        Debug_WriteU32(buffer_, n);
        buffer_->Seek(buffer_seek_start, end);
    }
    // Raised by the user of the class for each item; writing to the buffer does not change it.
    uint32_t n = 0;

  private:
    IBuffer* buffer_;
    int32_t at_;
};

// Brings a priority of any number kind to the f64 the reply has room for. A 64-bit integer beyond
// 2^53 may be rounded; a kind that is no number gives 0.0, so the field is still filled.
double PriorityNumber(const RValue* p) {
    switch (p->Kind()) {
        case KIND_REAL:
        case KIND_BOOL:
            return p->val;
        case KIND_INT32:
            return p->v32;
        case KIND_INT64:
            return static_cast<double>(p->v64);
        default:
            return 0.0;
    }
}

// VM_WritePageCount takes start by address, so the loop must use start as it stands after the
// call. An element that comes back null goes out as a default value, which keeps the number of
// values equal to the count already written.
void WriteList(IBuffer* b, CDS_List* list, int32_t start) {
    const int32_t n = VM_WritePageCount(b, list->Size(), &start);
    for (int32_t i = 0; i < n; ++i) {
        const RValue* v = list->GetValue(start + i);
        VM_WriteValue(v != nullptr ? *v : RValue{}, b);
    }
}

// The map is walked by key from its first entry, so a page at start 200 first steps over 200
// entries. Element walks the same way, so a position counted in these pages names the same entry
// when a value is stored.
void WriteMap(IBuffer* b, CDS_Map* map, int32_t start) {
    const int32_t count = VM_WritePageCount(b, map->Size(), &start);
    const CDS_MapEntry* e = map->FindFirst();
    for (int32_t skipped = 0; skipped < start && e != nullptr; ++skipped) e = map->FindNext(&e->key);
    for (int32_t i = 0; i < count; ++i) {
        // The walk can end before the page is full. The continue keeps the null entry away from
        // the reads below and logs one line per missing entry.
        if (e == nullptr) {
            g_pDebugConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->Size(), start, count);
            continue;
        }
        VM_WriteValue(e->key, b);
        VM_WriteValue(e->value, b);
        e = map->FindNext(&e->key);
    }
}

// Position 0 is the top of the stack, the highest slot: with 5 elements and start 1, the first
// value written is slot 5 - 1 - 1 = 3.
void WriteStack(IBuffer* b, CDS_Stack* stack, int32_t start) {
    const int32_t n = VM_WritePageCount(b, stack->Size(), &start);
    for (int32_t i = 0; i < n; ++i) VM_WriteValue(*stack->Slot(stack->Size() - 1 - start - i), b);
}

// Live elements begin at Start(), not at slot 0, so positions count from there: with Start() at 3
// and start 2, the first value comes from slot 5.
void WriteQueue(IBuffer* b, CDS_Queue* queue, int32_t start) {
    const int32_t n = VM_WritePageCount(b, queue->Size(), &start);
    for (int32_t i = 0; i < n; ++i) VM_WriteValue(*queue->Slot(queue->Start() + start + i), b);
}

void WritePriority(IBuffer* b, CDS_Priority* priority, int32_t start) {
    const int32_t n = VM_WritePageCount(b, priority->Size(), &start);
    for (int32_t i = 0; i < n; ++i) {
        VM_WriteValue(*priority->ValueAt(start + i), b);
        Debug_WriteF64(b, PriorityNumber(priority->PriorityAt(start + i)));
    }
}

// A negative start asks for the whole grid, a start below the width for that one column, and a
// start past it for none. Width, height and the number of columns go out in all cases, so a 30 by
// 20 grid asked for whole (600 cells) answers its size and 0 columns, and can then be fetched
// column by column.
void WriteGrid(IBuffer* b, CDS_Grid* grid, int32_t start) {
    const int32_t w = grid->Width(), h = grid->Height();
    Debug_WriteU32(b, static_cast<uint32_t>(w));
    Debug_WriteU32(b, static_cast<uint32_t>(h));
    int32_t first = 0, columns = 0;
    if (start < 0) {
        // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the
        // limit.
        columns = static_cast<int64_t>(w) * h <= kGridCells ? w : 0;
    } else if (start < w) {
        first = start;
        columns = 1;
    }
    Debug_WriteU32(b, static_cast<uint32_t>(columns));
    // Cells go out column after column, top to bottom, h values per column.
    for (int32_t x = first; x < first + columns; ++x)
        for (int32_t y = 0; y < h; ++y) VM_WriteValue(*grid->Cell(x, y), b);
}

}  // namespace

void Debug_WriteBuffers(IBuffer* reply, DebugReader& request) {
    int32_t n = 0;
    // Without even a count nothing is written, not so much as an empty list. A negative count is
    // read as given and yields a list of 0.
    if (!request.S32(&n)) return;
    Counted count(reply);
    for (int32_t i = 0; i < n; ++i) {
        int32_t index = 0;
        uint32_t chunk = 0;
        // Both fields are read before anything of the item is written, so a request cut short
        // leaves no half item. It breaks rather than returns, because Finish must still patch the
        // count.
        if (!request.S32(&index) || !request.U32(&chunk)) break;
        // Counted before the lookup, since an absent buffer makes an item too.
        ++count.n;
        Debug_WriteU32(reply, static_cast<uint32_t>(index));
        IBuffer* buffer = index == Debug_RequestBuffer() ? nullptr : Buffer_Get(index);
        if (buffer == nullptr) {
            // Stands where the size would be and ends the item.
            Debug_WriteU32(reply, 0xFFFFFFFFu);
            continue;
        }
        const int32_t size = buffer->size;
        // Widened first, as a chunk number near the top of 32 bits times 1024 needs 42 bits.
        int64_t offset = static_cast<int64_t>(chunk) * kChunk;
        // A chunk past the end falls back to the last one: with size 2500, chunk 9 (byte 9216)
        // becomes 2499 / 1024 = 2, byte 2048, length 452. The size - 1 matters at exact multiples:
        // size 2048 gives byte 1024, not an empty chunk at 2048. An empty buffer gives offset 0
        // and length 0.
        if (offset >= size) offset = size > 0 ? static_cast<int64_t>((size - 1) / kChunk) * kChunk : 0;
        int64_t length = size - offset;
        if (length < 0) length = 0;
        if (length > kChunk) length = kChunk;
        Debug_WriteU32(reply, static_cast<uint32_t>(size));
        Debug_WriteU32(reply, static_cast<uint32_t>(buffer->type));
        Debug_WriteU32(reply, static_cast<uint32_t>(buffer->alignment));
        Debug_WriteU32(reply, static_cast<uint32_t>(buffer->seekPos));
        // The offset used, not the one asked for, so the peer can tell when it was given the last
        // chunk instead.
        Debug_WriteU32(reply, static_cast<uint32_t>(offset));
        Debug_WriteU32(reply, static_cast<uint32_t>(length));
        if (length > 0) reply->WriteBlock(buffer->GetData() + offset, 1, static_cast<int32_t>(length));
    }
    count.Finish();
}

void Debug_WriteDataStructures(IBuffer* reply, DebugReader& request) {
    uint32_t n = 0;
    if (!request.U32(&n)) return;
    Counted count(reply);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t kind = 0, index = 0;
        int32_t start = 0;
        if (!request.U32(&kind) || !request.U32(&index) || !request.S32(&start)) break;
        ++count.n;
        Debug_WriteU32(reply, kind);
        Debug_WriteU32(reply, index);
        // The echo shows a negative start as 0, but the writers below get it unchanged, because
        // WriteGrid takes a negative start as a request for the whole grid.
        Debug_WriteU32(reply, static_cast<uint32_t>(start < 0 ? 0 : start));
        const auto at = static_cast<int32_t>(index);
        void* found = nullptr;
        switch (kind) {
            case 0:
                found = g_DsLists.Get(at);
                if (found) WriteList(reply, g_DsLists.Get(at), start);
                break;
            case 1:
                found = g_DsMaps.Get(at);
                if (found) WriteMap(reply, g_DsMaps.Get(at), start);
                break;
            case 2:
                found = g_DsStacks.Get(at);
                if (found) WriteStack(reply, g_DsStacks.Get(at), start);
                break;
            case 3:
                found = g_DsQueues.Get(at);
                if (found) WriteQueue(reply, g_DsQueues.Get(at), start);
                break;
            case 4:
                found = g_DsPriorities.Get(at);
                if (found) WritePriority(reply, g_DsPriorities.Get(at), start);
                break;
            case 5:
                found = g_DsGrids.Get(at);
                if (found) WriteGrid(reply, g_DsGrids.Get(at), start);
                break;
            default:
                // An unknown kind adds nothing after its echo.
                continue;
        }
        // Takes the place of the page count, or of the grid's width, when the index names no
        // structure. Unknown kinds have left by the continue above and do not get this word.
        if (found == nullptr) Debug_WriteU32(reply, 0xFFFFFFFFu);
    }
    count.Finish();
}

// ---------------------------------------------------------------- instances

void Debug_WriteSlots(IBuffer* reply, bool wanted, int32_t base, const RValue* slots, int32_t count) {
    Counted listed(reply);
    // An unwanted or missing list skips the loop but still reaches Finish, so the reader finds a
    // count of 0 where it expects one.
    if (wanted && slots != nullptr) {
        for (int32_t i = 0; i < count; ++i) {
            // The kind is masked first so that bits outside the mask do not make an unset slot
            // look set. Skipped slots leave gaps, which is why the slot number goes out with the
            // value: if slots 0 and 1 are unset, the first item is base + 2.
            if ((slots[i].kind & KIND_MASK) == KIND_UNSET) continue;
            Debug_WriteS32(reply, base + i);
            VM_WriteValue(slots[i], reply);
            ++listed.n;
        }
    }
    listed.Finish();
}

// The record has no names or lengths; the peer knows a field by its place alone. It is 79 words of
// 4 bytes, 316 in all, followed by the user variables, so adding, dropping or moving a write
// shifts what comes after it.
void Debug_WriteInstance(IBuffer* reply, CInstance* inst) {
    // Done first so that the four box fields written further down match the instance's present
    // state.
    inst->UpdateBoundingBox();
    const auto f32 = [reply](float v) { Debug_WriteF32(reply, v); };
    // Takes 64 bits so signed and unsigned fields pass through one helper; a -1 goes out as
    // 0xFFFFFFFF.
    const auto u32 = [reply](int64_t v) { Debug_WriteU32(reply, static_cast<uint32_t>(v)); };
    u32(inst->id);
    u32(inst->objectIndex);
    for (float v : {inst->x, inst->y, inst->direction, inst->friction, inst->gravity, inst->gravityDirection,
                    inst->hspeed, inst->vspeed, inst->speed, inst->xprevious, inst->yprevious})
        f32(v);
    u32(inst->spriteIndex);
    f32(inst->imageAlpha);
    f32(inst->imageAngle);
    u32(inst->imageBlend);
    f32(inst->imageIndex);
    u32(inst->GetImageNumber());
    f32(inst->imageSpeed);
    f32(inst->imageXScale);
    f32(inst->imageYScale);
    // Twelve words whatever INSTANCE_ALARM_COUNT is: the rest are filled with -1, and the test
    // comes before the read so the array is not read past its end.
    for (int32_t a = 0; a < 12; ++a) u32(a < INSTANCE_ALARM_COUNT ? inst->alarm[a] : -1);
    u32(inst->pathIndex);
    f32(inst->pathPosition);
    f32(inst->pathPositionPrevious);
    u32(inst->pathEndAction);
    f32(inst->pathScale);
    f32(inst->pathSpeed);
    f32(inst->pathOrientation);
    f32(inst->xstart);
    f32(inst->ystart);
    u32(inst->persistent ? 1 : 0);
    f32(inst->depth);
    u32(inst->visible ? 1 : 0);
    u32(inst->maskIndex);
    u32(inst->solid ? 1 : 0);
    u32(inst->bboxTop);
    u32(inst->bboxBottom);
    u32(inst->bboxLeft);
    u32(inst->bboxRight);
    // An instance may have no sprite; four zeros then hold the places. Otherwise sizes and origins
    // are scaled and keep the sign: width 32 at scale -2 goes out as -64.
    const CSprite* sprite = Sprite_Data(inst->spriteIndex);
    f32(sprite != nullptr ? static_cast<float>(sprite->width) * inst->imageXScale : 0.0f);
    f32(sprite != nullptr ? static_cast<float>(sprite->height) * inst->imageYScale : 0.0f);
    f32(sprite != nullptr ? static_cast<float>(sprite->xOrigin) * inst->imageXScale : 0.0f);
    f32(sprite != nullptr ? static_cast<float>(sprite->yOrigin) * inst->imageYScale : 0.0f);
    // The physics block: no body is read here yet.
    for (int32_t w = 0; w < 18; ++w) u32(0);
    u32(inst->timelineIndex);
    u32(inst->timelineRunning ? 1 : 0);
    f32(inst->timelineSpeed);
    f32(inst->timelinePosition);
    u32(inst->timelineLoop ? 1 : 0);
    const VMVariableCounts& counts = VM_VariableCounts();
    // Until the variable counts have been read, the instance's own slot count serves. The clamp
    // below keeps the loop inside the slots this instance has: 40 counted variables with 32 slots
    // lists at most 32.
    int32_t count = counts.read ? counts.instances : inst->slotCount;
    if (count > inst->slotCount) count = inst->slotCount;
    Debug_WriteSlots(reply, true, VARIABLE_USER_BASE, inst->slots, count);
}

void Debug_WriteInstances(IBuffer* reply, DebugReader& request) {
    uint32_t n = 0;
    if (!request.U32(&n)) return;
    Counted count(reply);
    for (uint32_t i = 0; i < n; ++i) {
        int32_t id = 0;
        if (!request.S32(&id)) break;
        ++count.n;
        Debug_WriteU32(reply, static_cast<uint32_t>(id));
        CInstance* inst = id >= 0 ? Instance_Find(id) : nullptr;
        // Tells the peer whether a record follows. A negative id is answered 0 without a lookup.
        Debug_WriteU32(reply, inst != nullptr ? 1 : 0);
        if (inst != nullptr) Debug_WriteInstance(reply, inst);
    }
    count.Finish();
}

// ---------------------------------------------------------------- storing a value

namespace {

// The element a set request names, or null when the position is not valid.
RValue* Element(uint32_t kind, int32_t index, int32_t position, int32_t row) {
    // Positions arrive as unsigned words cast to signed, so one from 0x80000000 up is negative
    // here and is refused for all kinds at once.
    if (position < 0) return nullptr;
    switch (kind) {
        case 0:
            if (CDS_List* list = g_DsLists.Get(index); list != nullptr && position < list->Size())
                return list->GetValue(position);
            return nullptr;
        case 1: {
            CDS_Map* map = g_DsMaps.Get(index);
            if (map == nullptr || position >= map->Size()) return nullptr;
            CDS_MapEntry* e = map->FindFirst();
            for (int32_t i = 0; i < position && e != nullptr; ++i) e = map->FindNext(&e->key);
            return e != nullptr ? &e->value : nullptr;
        }
        // Counts from the top, as WriteStack does, so a position seen in a page can be sent back
        // as it is.
        case 2:
            if (CDS_Stack* stack = g_DsStacks.Get(index); stack != nullptr && position < stack->Size())
                return stack->SlotAt(stack->Size() - 1 - position);
            return nullptr;
        case 3:
            if (CDS_Queue* queue = g_DsQueues.Get(index); queue != nullptr && position < queue->Size())
                return queue->SlotAt(queue->Start() + position);
            return nullptr;
        case 4:
            if (CDS_Priority* priority = g_DsPriorities.Get(index); priority != nullptr && position < priority->Size())
                return priority->ValueSlot(position);
            return nullptr;
        // Position is the column; the row matters for this kind alone and is checked against both
        // ends because it may be negative too.
        case 5:
            if (CDS_Grid* grid = g_DsGrids.Get(index);
                grid != nullptr && position < grid->Width() && row >= 0 && row < grid->Height())
                return grid->Cell(position, row);
            return nullptr;
        default:
            return nullptr;
    }
}

}  // namespace

void Debug_SetDSValue(IBuffer* reply, DebugReader& request) {
    uint32_t kind = 0, index = 0, position = 0, row = 0, form = 0;
    // The row and the form must be present for every kind. A request that ends early, here or in
    // the value, returns before any element is looked up, so nothing is stored and no answer word
    // is written.
    if (!request.U32(&kind) || !request.U32(&index) || !request.U32(&position) || !request.U32(&row) ||
        !request.U32(&form))
        return;
    RValue value;
    if (form == 1) {
        const uint8_t* text = nullptr;
        uint32_t length = 0;
        if (!request.Block(&text, &length)) return;
        // A text without its zero runs to the block's end.
        const std::string copy(reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), length));
        // The text in the packet need not end in a zero; the copy gives ZZCreateString one that
        // does.
        ZZCreateString(&value, copy.c_str());
    } else {
        // Any form other than 1 is read as a number.
        double real = 0;
        if (!request.F64(&real)) return;
        value.kind = KIND_REAL;
        value.val = real;
    }
    // Looked up after the value is complete and used at once: the pointer leads into the
    // container's own storage, so nothing that changes the container may come between.
    RValue* element = Element(kind, static_cast<int32_t>(index), static_cast<int32_t>(position),
                              static_cast<int32_t>(row));
    // The old value is released and a copy of the new one stored, as a
    // value copy does.
    if (element != nullptr) *element = value;
    Debug_WriteU32(reply, element != nullptr ? 1 : 0);
    // Lets go of the local value, on the refused path too; a stored element keeps its own copy.
    value.Free();
}
