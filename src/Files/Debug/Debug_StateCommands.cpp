// Read commands of the debugger over the game's running state: script
// objects (command 8), the debug state with the paused frame and its call
// stack (11), arrays (12) and surface or texture pixels (18).
//
// References come back as the handles the runner sent (VM_DebugHandle); a
// handle that names nothing live any more is answered as absent: an object
// with u32 0, an array with no rows. Every count comes from the request and
// is bounded by what the request holds.
#include <cstdint>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Code/VM_Load.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Javascript/Javascript_Iterator.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/MemoryManager.h"

namespace {

// The most rows one array entry can carry; the peer pages through a longer array by sending
// further start values.
constexpr int32_t kArrayRows = 10;
constexpr int32_t kLocalsBase = 200000;

// The live object a handle names, or null. A handle is forgotten when its
// object leaves the object table or is deleted, so what it names exists;
// the table entry confirms it is still registered.
ZZObjectBase* LiveObject(uint64_t handle) {
    const auto* thing = static_cast<const ZZObjectBase*>(VM_DebugThing(KIND_OBJECT, handle));
    if (thing == nullptr) return nullptr;
    // The index is range-checked before it is used, and the slot must hold this very object, since
    // an index on its own could point at another object's entry.
    const int32_t at = thing->tableIndex;
    if (at < 0 || at >= ObjectTable.capacity || ObjectTable.items[at] != thing) return nullptr;
    return ObjectTable.items[at];
}

// Every own property, internal ones included, in the iterator's order; the
// value is the layer's own-property read, or the stored value where the
// layer has no hook for the object.
void WriteProperties(IBuffer* reply, ZZObjectBase* object) {
    // How many properties qualify is known only after the walk, so n grows with each entry written
    // and Finish closes the list.
    DebugCountedList count(reply);
    JS_PropertyIterator it(object, 0);
    it.includeInternal = true;
    while (it.state != 3) {
        RValue name, stored;
        // A step can yield nothing without the walk being over, so this goes back to the state
        // test, where only state 3 ends the loop.
        if (!it.Step(&name, &stored)) continue;
        const char* text = name.GetString();
        // A property with no name text or an unset stored value is left out and not counted.
        if (text != nullptr && stored.Kind() != KIND_UNSET) {
            RValue value;
            // Marked unset before the read, so that a read which leaves it alone is recognised
            // below and the stored value is sent instead.
            value.kind = KIND_UNSET;
            JS_GetOwnProperty(object, &value, text);
            Debug_WriteString(reply, text);
            VM_WriteValue(value.Kind() != KIND_UNSET ? value : stored, reply);
            value.Free();
            ++count.n;
        }
        name.Free();
        stored.Free();
    }
    count.Finish();
}

// A missing instance is reported as id 0.
int32_t IdOf(const CInstance* instance) { return instance != nullptr ? instance->id : 0; }

// The locals object's slots, as many as the game's local count.
void WriteLocals(IBuffer* reply, bool wanted, const ZZObjectBase* locals) {
    int32_t count = 0;
    if (locals != nullptr) {
        const VMVariableCounts& counts = VM_VariableCounts();
        // The game's count is used once it has been read, but never beyond the slots the object
        // has: a count of 12 on an object with 8 slots writes 8.
        count = counts.read ? counts.locals : locals->slotCount;
        if (count > locals->slotCount) count = locals->slotCount;
    }
    Debug_WriteSlots(reply, wanted, kLocalsBase, locals != nullptr ? locals->slots : nullptr, count);
}

// The global object's slots by plain index; a slot is unset only when its
// whole kind word is the unset kind.
void WriteGlobals(IBuffer* reply, bool wanted) {
    DebugCountedList count(reply);
    // When globals are not wanted, or there is no global object, the list is still written, with
    // no entries, so the sections after it keep their place in the reply.
    if (wanted && g_pGlobal != nullptr && g_pGlobal->slots != nullptr) {
        for (int32_t i = 0; i < g_pGlobal->slotCount; ++i) {
            if (g_pGlobal->slots[i].kind == KIND_UNSET) continue;
            // The index goes with each value because unset slots are skipped, leaving gaps in the
            // numbering.
            Debug_WriteS32(reply, i);
            VM_WriteValue(g_pGlobal->slots[i], reply);
            ++count.n;
        }
    }
    count.Finish();
}

// Writes an id and object index pair for each instance on the current room's active list. Without
// a room, or when not wanted, the list is empty but still present.
void WriteRoomInstances(IBuffer* reply, bool wanted) {
    DebugCountedList count(reply);
    CRoom* room = Room_Current();
    if (wanted && room != nullptr) {
        for (CInstance* i = room->m_active.first; i != nullptr; i = i->next) {
            Debug_WriteU32(reply, static_cast<uint32_t>(i->id));
            Debug_WriteU32(reply, static_cast<uint32_t>(i->objectIndex));
            ++count.n;
        }
    }
    count.Finish();
}

// The section has two lengths. It ends after the first word when it is not wanted or there are no
// textures; otherwise the application surface and the counted list of surface ids follow. A reader
// must test the texture count before reading on.
void WriteSurfaceList(IBuffer* reply, bool wanted) {
    if (!wanted) {
        Debug_WriteU32(reply, 0);
        return;
    }
    const int32_t textures = GR_Texture_Count();
    Debug_WriteS32(reply, textures);
    if (textures <= 0) return;
    Debug_WriteS32(reply, GR_Surface_GetApplicationSurface());
    std::vector<int32_t> ids;
    GR_Surface_ListIds(&ids);
    DebugCountedList count(reply);
    for (int32_t id : ids) {
        Debug_WriteS32(reply, id);
        ++count.n;
    }
    count.Finish();
}

// Writes the count, then each argument as VM_FrameValue gives it for the frame passed in. The
// count must not be negative, because it goes out as an unsigned word.
void WriteArguments(IBuffer* reply, const VMFrame* frame, int32_t argc, const RValue* args) {
    Debug_WriteU32(reply, static_cast<uint32_t>(argc));
    for (int32_t i = 0; i < argc; ++i) VM_WriteValue(VM_FrameValue(frame, args + i), reply);
}

// Writes the running call's arguments first, then one entry per caller. A stack that was not asked
// for is marked by all ones where the argument count would stand, which keeps it apart from a call
// with zero arguments.
void WriteCallStack(IBuffer* reply, const VMFrame* frame, bool wanted) {
    if (!wanted) {
        Debug_WriteU32(reply, 0xFFFFFFFFu);
        return;
    }
    // A negative count is written as 0; sent as it is, -1 would read as the all-ones mark for an
    // unwanted stack.
    WriteArguments(reply, frame, VM_ArgumentCount < 0 ? 0 : VM_ArgumentCount, VM_Arguments);
    std::vector<VMCallerView> callers;
    VM_Callers(frame, &callers);
    DebugCountedList count(reply);
    for (const VMCallerView& c : callers) {
        Debug_WriteU64(reply, Debug_BodyHandle(c.code));
        Debug_WriteU32(reply, static_cast<uint32_t>(c.returnPc));
        Debug_WriteU32(reply, static_cast<uint32_t>(IdOf(c.self)));
        Debug_WriteU32(reply, static_cast<uint32_t>(IdOf(c.other)));
        WriteArguments(reply, frame, c.argCount, c.args);
        WriteLocals(reply, true, frame->locals);
        ++count.n;
    }
    count.Finish();
}

// The order of the sections is the reply's layout, so it must stay in step with the peer. Each
// flag bit asks for one part: 1 room instances, 2 graphics state, 4 surfaces, 8 globals, 16
// locals, 32 the self instance, 64 the call stack. Flags of 24, for example, ask for globals and
// locals only. The console text, the DS counts and the error text are sent whatever the flags.
void WritePausedState(IBuffer* reply, int32_t flags) {
    const VMFrame* frame = VM_CurrentFrame;
    if (frame != nullptr) {
        Debug_WriteU64(reply, Debug_BodyHandle(frame->code));
        Debug_WriteU32(reply, static_cast<uint32_t>(frame->pc));
        Debug_WriteU32(reply, static_cast<uint32_t>(IdOf(frame->self)));
        Debug_WriteU32(reply, static_cast<uint32_t>(IdOf(frame->other)));
        WriteLocals(reply, (flags & 16) != 0, frame->locals);
        // The word 1 or 0 tells the reader whether instance data follows; a frame without a self
        // instance gives 0 even when the bit is set.
        if ((flags & 32) != 0 && frame->self != nullptr) {
            Debug_WriteU32(reply, 1);
            Debug_WriteInstance(reply, frame->self);
        } else {
            Debug_WriteU32(reply, 0);
        }
        WriteCallStack(reply, frame, (flags & 64) != 0);
    } else {
        // With no current frame, all ones stand in place of the code handle, and the reader must
        // go straight on to the globals.
        Debug_WriteU64(reply, ~uint64_t{0});
    }
    WriteGlobals(reply, (flags & 8) != 0);
    Debug_WriteConsoleText(reply);
    VM_WriteDSCounts(reply);
    WriteRoomInstances(reply, (flags & 1) != 0);
    VM_WriteGraphicsState(reply, (flags & 2) != 0);
    WriteSurfaceList(reply, (flags & 4) != 0);
    Debug_WriteErrorText(reply);
}

// The pixels of one device texture: its whole size, rows top to bottom.
bool WritePixels(IBuffer* reply, int32_t textureId, int32_t surfaceId, bool surface) {
    // Each failure returns before anything is written, so the caller can put its own -1 in place
    // of the entry.
    if (textureId < 0 || !Graphics_HasDevice()) return false;
    DeviceTexture* texture = GR_Texture_GetDeviceTexture(textureId);
    if (texture == nullptr) return false;
    const int32_t w = texture->Width(), h = texture->Height();
    uint32_t* pixels = surface ? GR_D3D_ReadTexture(texture, 0, 0, w, h) : GR_D3D_ReadTextureRegion(texture, 0, 0, w, h);
    if (pixels == nullptr) return false;
    Debug_WriteS32(reply, textureId);
    Debug_WriteS32(reply, surfaceId);
    Debug_WriteU32(reply, static_cast<uint32_t>(w));
    Debug_WriteU32(reply, static_cast<uint32_t>(h));
    // Four bytes a pixel: a 64 by 32 texture gives 8192 bytes.
    const auto bytes = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4u;
    Debug_WriteU32(reply, bytes);
    reply->WriteBlock(pixels, 1, static_cast<int32_t>(bytes));
    // The read hands over a buffer that this function must release once it has been written out.
    MEM_FREE(pixels);
    return true;
}

}  // namespace

void Debug_WriteObjects(IBuffer* reply, DebugReader& request) {
    uint32_t n = 0;
    // A request without a readable count adds nothing to the reply, not even an empty list.
    if (!request.U32(&n)) return;
    DebugCountedList count(reply);
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t handle = 0;
        // A request that ends early stops the loop, and Finish still closes the list with the
        // entries handled so far, whatever n claimed.
        if (!request.U64(&handle)) break;
        ++count.n;
        // The handle is echoed so the peer can match the answer to its question, also when the
        // object is gone.
        Debug_WriteU64(reply, handle);
        ZZObjectBase* object = LiveObject(handle);
        if (object == nullptr) {
            Debug_WriteU32(reply, 0);
            continue;
        }
        Debug_WriteU32(reply, 1);
        WriteProperties(reply, object);
    }
    count.Finish();
}

void Debug_WriteArrays(IBuffer* reply, DebugReader& request) {
    uint32_t n = 0;
    if (!request.U32(&n)) return;
    DebugCountedList count(reply);
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t handle = 0;
        int32_t start = 0;
        if (!request.U64(&handle) || !request.S32(&start)) break;
        ++count.n;
        const auto* array = static_cast<const RefCountedArray*>(VM_DebugThing(KIND_ARRAY, handle));
        const int32_t rows = array != nullptr && array->rows != nullptr ? array->rowCount : 0;
        int32_t first = 0, sent = 0;
        // A negative start means the whole array or nothing: 8 rows are all sent, while 25 rows
        // send none, and the total written below tells the peer to ask again by page.
        if (start < 0) {
            sent = rows <= kArrayRows ? rows : 0;
        } else {
            first = start;
            // With 25 rows, a start of 20 leaves 5 to send, a start of 0 is cut to 10, and a start
            // of 30 leaves -5, which becomes 0.
            const int64_t left = static_cast<int64_t>(rows) - start;
            sent = static_cast<int32_t>(left < 0 ? 0 : left > kArrayRows ? kArrayRows : left);
        }
        Debug_WriteU64(reply, handle);
        Debug_WriteU32(reply, static_cast<uint32_t>(rows));
        Debug_WriteU32(reply, static_cast<uint32_t>(first));
        Debug_WriteU32(reply, static_cast<uint32_t>(sent));
        // Rows are touched only when sent is above 0, which requires a live array with rows, so a
        // null array never gets here.
        for (int32_t r = first; r < first + sent; ++r) {
            const ArrayRow& row = array->rows[r];
            // A row without values, or with a negative length, is sent as an empty row and keeps
            // its place.
            const int32_t length = row.values != nullptr && row.length > 0 ? row.length : 0;
            Debug_WriteU32(reply, static_cast<uint32_t>(length));
            for (int32_t c = 0; c < length; ++c) VM_WriteValue(row.values[c], reply);
        }
    }
    count.Finish();
}

void Debug_WriteDebugState(IBuffer* reply, DebugReader& request) {
    int32_t flags = 0;
    if (!request.S32(&flags)) return;
    const bool paused = Debug_IsPaused();
    Debug_WriteU32(reply, paused ? 1 : 0);
    // While the game runs there is no frame to describe, so only the globals, DS counts and room
    // instances follow the leading 0. The peer must read that first word to know which layout
    // comes next.
    if (!paused) {
        WriteGlobals(reply, (flags & 8) != 0);
        VM_WriteDSCounts(reply);
        WriteRoomInstances(reply, (flags & 1) != 0);
        return;
    }
    Debug_WriteU32(reply, Debug_MemoryInUse(reply));
    Debug_WriteU64(reply, 0);
    WritePausedState(reply, flags);
}

void Debug_WriteSurfacePixels(IBuffer* reply, DebugReader& request) {
    int32_t n = 0;
    if (!request.S32(&n)) return;
    DebugCountedList count(reply);
    // One flush, before the first read, serves all entries of the request; without a device there
    // is nothing to flush and each entry answers -1.
    bool flushed = false;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t id = 0, what = 0;
        if (!request.U32(&id) || !request.U32(&what)) break;
        ++count.n;
        if (!flushed && Graphics_HasDevice()) {
            GraphicsFlush();
            flushed = true;
        }
        const auto which = static_cast<int32_t>(id);
        bool written = false;
        // A what of 0 takes the id as a surface and reads the texture behind it; any other value
        // takes it as a texture id, with -1 sent as the surface id.
        if (what == 0) {
            if (GR_Surface_Exists(which)) written = WritePixels(reply, GR_Surface_GetTexture(which), which, true);
        } else if (GR_Texture_Exists(which)) {
            written = WritePixels(reply, which, -1, false);
        }
        // The -1 stands where the texture id would be. Texture ids that are written are never
        // negative, so the reader can tell a failed entry, which has no further fields.
        if (!written) Debug_WriteS32(reply, -1);
    }
    count.Finish();
}
