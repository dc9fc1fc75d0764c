// Vertex buffers: the table, the writers (checked and unchecked), submit,
// freeze, the buffers made from binary buffers and the 22 built-ins.
#include "Files/Buffer/Buffer_Vertex.h"

#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics_API/Win32/VertexFormat.h"
#include "Platform/MemoryManager.h"

// Keeps script-visible vertex buffers in a table of slots and gives scripts the functions that
// fill, freeze, draw and delete them. vertex_begin attaches a building format, the writers append
// vertex data to a growing memory block, and vertex_end moves that format to dataFormat, which
// submitting and freezing require. Most writers exist twice: a checked form that finds its place
// by matching the format's elements, and an unchecked form that appends bytes in call order.
// Drawing and colour conversion go through the installed device table, and without one nothing is
// drawn and colours become 0. Freezing hands the vertices to the device and gives up the memory
// copy, after which the buffer can no longer be written.
#define QUILL_VBUFFER_BUILTIN(name)                                                                                 \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

namespace {

// The largest data block: what the memory manager's 32-bit block sizes hold.
constexpr int64_t kMaxBytes = int64_t{INT32_MAX} - 4096;

// Indices handed to scripts are positions in slots, so a buffer stays in its slot until it is
// deleted. count is the number of slots, free ones included, not the number of live buffers.
struct BufferTable {
    int32_t count = 0;
    VertexBuffer** slots = nullptr;  // memory-manager block; null: a free slot
};
BufferTable g_table;
// Borrowed from whoever called VertexBuffer_SetDevice. Null until then, so each use tests it, and
// the individual entries used here are tested for null as well.
const VertexBufferDevice* g_device = nullptr;

// Only KIND_REAL passes: a value of kind int32 or int64 is refused by the checked functions and
// read as 0 by Num.
bool IsReal(const RValue& v) { return (v.kind & KIND_MASK) == KIND_REAL; }
// A real truncated toward zero; NaN and values outside the range give the
// range's minimum (no buffer, no size).
int32_t Trunc(double d) {
    // The bounds are exclusive and one beyond the int32 range because truncation comes afterwards:
    // 2147483647.9 still gives 2147483647. The negated test also catches NaN, for which both
    // comparisons are false. Casting a value outside the range would be undefined behaviour.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}
int64_t Trunc64(double d) {
    // Here the lower bound is the int64 minimum itself, which gives the same result whether it
    // takes the early return or the cast.
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}
// An unchecked writer's argument: a real's value, 0 for anything else.
double Num(const RValue& v) { return IsReal(v) ? v.val : 0.0; }
// Frees whatever the result held before the kind is overwritten. The built-ins call this first, so
// that every early return already leaves a defined value.
void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// Every check of a checked built-in is fatal.
void Fail(const char* text) { Error_ReportFatal(text); }

// Whether every argument is a real.
bool AllReal(int32_t argc, const RValue* args) {
    // An empty list passes, so callers compare argc with the expected count first.
    for (int32_t i = 0; i < argc; ++i)
        if (!IsReal(args[i])) return false;
    return true;
}

// Grows the block to at least need bytes by half its size plus step at a
// time; false when that passes the limit.
bool GrowTo(VertexBuffer* b, int64_t need, int64_t step) {
    int64_t cap = b->capacity;
    if (cap >= need) return true;
    while (cap < need) {
        // With capacity 256, a step of 20 and 260 bytes needed, one round gives 256 + 128 + 20 =
        // 404.
        cap = cap + cap / 2 + step;
        // Generous growth is given up when it would pass the limit or when there is no step to
        // grow by. The block then becomes exactly need bytes, which also ends the loop, and only a
        // need beyond the limit itself fails.
        if (cap > kMaxBytes || step <= 0) {
            if (need > kMaxBytes) return false;
            cap = need;
        }
    }
    // The block may move here, so a pointer into data taken before a growth must not be used after
    // it. The writers therefore grow first and work out their address afterwards.
    b->data = static_cast<uint8_t*>(MEM_REALLOC(b->data, cap));
    b->capacity = static_cast<uint32_t>(cap);
    return true;
}

// The new format is held before the old one is dropped. When both are the same format, dropping
// first could give up its last hold while it is still wanted.
void SetBuilding(VertexBuffer* b, VertexFormat* f) {
    VertexFormat_Hold(f);
    VertexFormat_Drop(b->buildingFormat);
    b->buildingFormat = f;
}
// Same hold-then-drop order as SetBuilding. The two fields hold their formats separately, so one
// format can be in both at once.
void SetData(VertexBuffer* b, VertexFormat* f) {
    VertexFormat_Hold(f);
    VertexFormat_Drop(b->dataFormat);
    b->dataFormat = f;
}

// The pointer is cleared even when no device is installed to release it, so a second call does
// nothing. The frozen flag stays as it was, which is how VertexBuffer_Submit recognises a frozen
// buffer whose device copy has gone.
void ReleaseDevice(VertexBuffer* b) {
    if (b->deviceBuffer != nullptr && g_device != nullptr && g_device->releaseStatic != nullptr)
        g_device->releaseStatic(b->deviceBuffer);
    b->deviceBuffer = nullptr;
}

// Gives back everything the buffer owns: device copy, memory block and both format holds. It does
// not touch the table, so the caller must clear the slot or discard the whole table.
void Destroy(VertexBuffer* b) {
    ReleaseDevice(b);
    MEM_FREE(b->data);
    VertexFormat_Drop(b->buildingFormat);
    VertexFormat_Drop(b->dataFormat);
    delete b;
}

// The buffer a checked built-in names by its first argument: it must exist
// and not be frozen; null after the message.
VertexBuffer* Unfrozen(const RValue* args, const char* message) {
    // Reads the value without looking at its kind, so the caller must already have established
    // that args[0] exists and is a real.
    VertexBuffer* b = VertexBuffer_Get(Trunc(args[0].val));
    if (b == nullptr || b->frozen) {
        // The error report can return, for example when errors are muted, so callers must still
        // test for null and leave.
        Fail(message);
        return nullptr;
    }
    return b;
}

// Steps 1-3 of a checked writer; the buffer, or null after the report.
VertexBuffer* CheckedTarget(int32_t argc, const RValue* args, int32_t expected) {
    if (argc != expected) {
        Fail("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    if (!AllReal(argc, args)) {
        Fail("VERTEX BUILDER: Illegal argument type");
        return nullptr;
    }
    VertexBuffer* b = Unfrozen(args, "VERTEX BUILDER: Illegal vertex buffer specified.");
    if (b == nullptr) return nullptr;
    if (b->buildingFormat == nullptr) {
        Fail("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    // Room is made only at the start of a vertex, when no element bit is set, and then for the
    // whole stride. Later elements of that vertex fit without another check, and the block does
    // not move between them.
    if (b->elementMask == 0 && !b->EnsureRoom()) return nullptr;
    return b;
}

// Where an unchecked writer stores bytes of its element, after the growth;
// null (nothing written) when the buffer is missing, frozen or not begun.
uint8_t* UncheckedTarget(int32_t argc, const RValue* args, int32_t expected, int32_t bytes, VertexBuffer** out) {
    // Surplus arguments are ignored here, while the checked writers demand the exact count.
    if (argc < expected) return nullptr;
    VertexBuffer* b = VertexBuffer_Get(Trunc(Num(args[0])));
    if (b == nullptr || b->frozen || b->buildingFormat == nullptr) return nullptr;
    const int64_t stride = b->buildingFormat->stride;
    // Room for a full stride is asked for at each element, or for the bytes of this write when
    // they are more. With a stride of 12 and a write of 16 bytes at offset 24, need is 40, so the
    // write stays inside the block even when it does not match the format.
    const int64_t need = int64_t{b->writeOffset} + (stride > bytes ? stride : bytes);
    if (!GrowTo(b, need, stride)) return nullptr;
    *out = b;
    // Elements go one after another at writeOffset and the offsets in the format are not
    // consulted, so the script must write them in format order and with matching sizes.
    return b->data + b->writeOffset;
}
// Advances past the bytes just stored. Vertices are counted by number of writes, not by bytes:
// with a format of three elements, the third call completes the vertex and restarts the count.
void UncheckedWritten(VertexBuffer* b, int32_t bytes) {
    b->writeOffset += bytes;
    if (++b->elementsWritten >= b->elementCount) {
        ++b->vertexCount;
        b->elementsWritten = 0;
    }
}

// Stores n arguments, beginning at index from, as consecutive 4-byte floats. Copying with memcpy
// means p needs no particular alignment.
void StoreFloats(uint8_t* p, const RValue* args, int32_t from, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const float f = static_cast<float>(Num(args[from + i]));
        std::memcpy(p + 4 * i, &f, 4);
    }
}
// The device does the packing because the byte order of a vertex colour depends on it. Without a
// device the colour is 0.
uint32_t Colour(const RValue* args) {
    const int32_t colour = Trunc(Num(args[1]));
    const float alpha = static_cast<float>(Num(args[2]));
    return g_device != nullptr && g_device->vertexColour != nullptr ? g_device->vertexColour(colour, alpha) : 0u;
}
// Goes through 64 bits because a full 32-bit colour does not fit in an int32: 4294967295 stays
// 0xFFFFFFFF here, whereas Trunc would turn it into the int32 minimum. The conversion to unsigned
// then keeps the low 32 bits, so -1 gives 0xFFFFFFFF too.
uint32_t Argb(const RValue* args) { return static_cast<uint32_t>(static_cast<uint64_t>(Trunc64(Num(args[1])))); }
void StoreUbyte4(uint8_t* p, const RValue* args) {
    // Components wrap modulo 256 and are not clamped: 300 is stored as 44 and -1 as 255.
    for (int32_t i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint64_t>(Trunc64(Num(args[1 + i]))));
}

// ---- the writers: one template per kind of element, checked and not

enum class Lookup { kUsage, kType };

// Args counts the buffer index as well as the values. Usage takes part only in a kUsage lookup, so
// the kType instances pass 0 for it. A null return means that nothing may be stored; the element
// is marked as written before the caller fills it in.
template <int32_t Args, int32_t Usage, int32_t Type, Lookup How>
uint8_t* CheckedElement(int32_t argc, RValue* args) {
    VertexBuffer* b = CheckedTarget(argc, args, Args);
    if (b == nullptr) return nullptr;
    return How == Lookup::kUsage ? b->NextElement(Usage, Type) : b->NextElementOfType(Type);
}

// The first argument is the buffer, so Args - 1 floats follow: vertex_position has three arguments
// and stores two floats.
template <int32_t Args, int32_t Usage, int32_t Type, Lookup How>
void CheckedFloats(RValue& result, int32_t argc, RValue* args) {
    SetReal(result, 0);
    if (uint8_t* p = CheckedElement<Args, Usage, Type, How>(argc, args)) StoreFloats(p, args, 1, Args - 1);
}
// Nothing is stored and no progress is recorded when the target is refused, so a bad call leaves
// the buffer's offsets and counts unchanged.
template <int32_t Args>
void UncheckedFloats(RValue& result, int32_t argc, RValue* args) {
    SetReal(result, 0);
    VertexBuffer* b = nullptr;
    constexpr int32_t bytes = 4 * (Args - 1);
    if (uint8_t* p = UncheckedTarget(argc, args, Args, bytes, &b)) {
        StoreFloats(p, args, 1, Args - 1);
        UncheckedWritten(b, bytes);
    }
}

QUILL_VBUFFER_BUILTIN(F_VertexPosition) { CheckedFloats<3, VU_POSITION, VET_FLOAT2, Lookup::kUsage>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexPosition3d) {
    CheckedFloats<4, VU_POSITION, VET_FLOAT3, Lookup::kUsage>(result, argc, args);
}
QUILL_VBUFFER_BUILTIN(F_VertexTexcoord) { CheckedFloats<3, VU_TEXCOORD, VET_FLOAT2, Lookup::kUsage>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexNormal) { CheckedFloats<4, VU_NORMAL, VET_FLOAT3, Lookup::kUsage>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexFloat1) { CheckedFloats<2, 0, VET_FLOAT1, Lookup::kType>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexFloat2) { CheckedFloats<3, 0, VET_FLOAT2, Lookup::kType>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexFloat3) { CheckedFloats<4, 0, VET_FLOAT3, Lookup::kType>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexFloat4) { CheckedFloats<5, 0, VET_FLOAT4, Lookup::kType>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexColour) {
    SetReal(result, 0);
    if (uint8_t* p = CheckedElement<3, VU_COLOUR, VET_COLOUR, Lookup::kUsage>(argc, args)) {
        const uint32_t c = Colour(args);
        std::memcpy(p, &c, 4);
    }
}
QUILL_VBUFFER_BUILTIN(F_VertexArgb) {
    SetReal(result, 0);
    if (uint8_t* p = CheckedElement<2, VU_COLOUR, VET_COLOUR, Lookup::kUsage>(argc, args)) {
        const uint32_t c = Argb(args);
        std::memcpy(p, &c, 4);
    }
}
QUILL_VBUFFER_BUILTIN(F_VertexUbyte4) {
    SetReal(result, 0);
    if (uint8_t* p = CheckedElement<5, 0, VET_UBYTE4, Lookup::kType>(argc, args)) StoreUbyte4(p, args);
}

QUILL_VBUFFER_BUILTIN(F_VertexPositionFast) { UncheckedFloats<3>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexPosition3dFast) { UncheckedFloats<4>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexTexcoordFast) { UncheckedFloats<3>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexNormalFast) { UncheckedFloats<4>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexFloat1Fast) { UncheckedFloats<2>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexFloat2Fast) { UncheckedFloats<3>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexFloat3Fast) { UncheckedFloats<4>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexFloat4Fast) { UncheckedFloats<5>(result, argc, args); }
QUILL_VBUFFER_BUILTIN(F_VertexColourFast) {
    SetReal(result, 0);
    VertexBuffer* b = nullptr;
    if (uint8_t* p = UncheckedTarget(argc, args, 3, 4, &b)) {
        const uint32_t c = Colour(args);
        std::memcpy(p, &c, 4);
        UncheckedWritten(b, 4);
    }
}
QUILL_VBUFFER_BUILTIN(F_VertexArgbFast) {
    SetReal(result, 0);
    VertexBuffer* b = nullptr;
    if (uint8_t* p = UncheckedTarget(argc, args, 2, 4, &b)) {
        const uint32_t c = Argb(args);
        std::memcpy(p, &c, 4);
        UncheckedWritten(b, 4);
    }
}
QUILL_VBUFFER_BUILTIN(F_VertexUbyte4Fast) {
    SetReal(result, 0);
    VertexBuffer* b = nullptr;
    if (uint8_t* p = UncheckedTarget(argc, args, 5, 4, &b)) {
        StoreUbyte4(p, args);
        UncheckedWritten(b, 4);
    }
}

// ---- submit and freeze

bool IsTextureKind(const RValue& v) {
    // Texture handles may arrive as pointers or integers as well as reals, so this is the one
    // argument not limited to KIND_REAL. The value is passed on to the device without being
    // interpreted here.
    const uint32_t k = v.kind & KIND_MASK;
    return k == KIND_REAL || k == KIND_PTR || k == KIND_INT32 || k == KIND_INT64;
}

QUILL_VBUFFER_BUILTIN(F_VertexSubmit) {
    // The result stays -1 on success as well, so a script cannot tell from it whether anything was
    // drawn.
    SetReal(result, -1);
    if (argc != 3) {
        Fail("vertex_submit: Illegal argument count");
        return;
    }
    if (!IsReal(args[0]) || !IsReal(args[1]) || !IsTextureKind(args[2])) {
        Fail("vertex_submit: Illegal argument type");
        return;
    }
    VertexBuffer* b = VertexBuffer_Get(Trunc(args[0].val));
    if (b == nullptr) {
        Fail("vertex_submit: Illegal vertex buffer specified.");
        return;
    }
    if (b->dataFormat == nullptr) {
        Fail("vertex_submit: Must finish with vertex_end() before submitting.");
        return;
    }
    // A value outside the int32 range, or NaN, truncates to the int32 minimum and is therefore
    // caught by the range test below.
    const int32_t kind = Trunc(args[1].val);
    if (kind < 1 || kind > 5) {
        Fail("vertex_submit: Primitive type error.");
        return;
    }
    VertexBuffer_Submit(b, kind, ZZGetPtrOrInt(args, 2));
}
QUILL_VBUFFER_BUILTIN(F_VertexSubmitFast) {
    SetReal(result, -1);
    if (argc < 3) return;
    VertexBuffer* b = VertexBuffer_Get(Trunc(Num(args[0])));
    if (b == nullptr) return;
    // Missing formats and a missing device are dealt with in VertexBuffer_Submit, but the
    // primitive kind goes to the device without a range test.
    VertexBuffer_Submit(b, Trunc(Num(args[1])), ZZGetPtrOrInt(args, 2));
}

QUILL_VBUFFER_BUILTIN(F_VertexFreeze) {
    SetReal(result, -1);
    if (argc != 1) {
        Fail("vertex_freeze: Illegal argument count");
        return;
    }
    if (!IsReal(args[0])) {
        Fail("vertex_freeze: Illegal argument type");
        return;
    }
    VertexBuffer* b = Unfrozen(args, "vertex_freeze: Illegal vertex buffer specified.");
    if (b == nullptr) return;
    // A buffer never ended has no layout to freeze in.
    if (b->buildingFormat != nullptr || b->dataFormat == nullptr) {
        Fail("vertex_freeze: must end the vertex builder first");
        return;
    }
    // The outcome is not reported to the script. When the device cannot make its copy, the buffer
    // keeps its memory block and goes on drawing from there.
    b->Freeze();
}
QUILL_VBUFFER_BUILTIN(F_VertexFreezeFast) {
    SetReal(result, -1);
    if (argc < 1) return;
    VertexBuffer* b = VertexBuffer_Get(Trunc(Num(args[0])));
    if (b == nullptr || b->frozen || b->buildingFormat != nullptr || b->dataFormat == nullptr) return;
    b->Freeze();
}

// ---- the other built-ins

double CreateReported(int64_t size, const char* failure) {
    const int32_t index = VertexBuffer_Create(size);
    if (index < 0) Fail(failure);
    return index;
}

QUILL_VBUFFER_BUILTIN(F_VertexCreateBuffer) {
    SetReal(result, -1);
    if (argc != 0) {
        Fail("vertex_create_buffer: Illegal argument count");
        return;
    }
    // Only the starting capacity: the writers enlarge the block as vertices are added.
    SetReal(result, CreateReported(32768, "vertex_create_buffer: could not create vertex buffer"));
}

QUILL_VBUFFER_BUILTIN(F_VertexCreateBufferExt) {
    SetReal(result, -1);
    if (argc != 1) {
        Fail("vertex_create_buffer: Illegal argument count");
        return;
    }
    if (!IsReal(args[0])) {
        Fail("vertex_create_buffer: Illegal argument type");
        return;
    }
    // Negative sizes count as below 256.
    int64_t size = Trunc64(args[0].val);
    if (size < 256) size = 256;
    SetReal(result, CreateReported(size, "vertex_create_buffer_ext: could not create vertex buffer"));
}

QUILL_VBUFFER_BUILTIN(F_VertexDeleteBuffer) {
    SetReal(result, -1);
    if (argc != 1) {
        Fail("vertex_delete_buffer: Illegal argument count");
        return;
    }
    if (!IsReal(args[0])) {
        Fail("vertex_delete_buffer: Illegal argument type");
        return;
    }
    // A frozen buffer can be deleted too, since only existence is tested. The index then becomes
    // free and may be handed out again by the next creation.
    if (!VertexBuffer_Delete(Trunc(args[0].val))) Fail("vertex_delete_buffer: Invalid vertex buffer specified");
}

QUILL_VBUFFER_BUILTIN(F_VertexBegin) {
    SetReal(result, 0);
    if (argc != 2) {
        Fail("vertex_begin: Illegal argument count");
        return;
    }
    if (!AllReal(argc, args)) {
        Fail("vertex_begin: Illegal argument type");
        return;
    }
    VertexBuffer* b = Unfrozen(args, "vertex_begin: Illegal vertex buffer specified.");
    if (b == nullptr) return;
    VertexFormat* f = VertexFormat_Find(Trunc(args[1].val));
    if (f == nullptr) {
        Fail("vertex_begin: Illegal vertex format specified.");
        return;
    }
    // State changes only after all the checks, so a refused vertex_begin leaves the buffer as it
    // was. The block keeps its size and is overwritten from the start. dataFormat is left alone
    // until vertex_end, so the previous format is still set while new vertices are written.
    b->elementMask = 0;
    b->writeOffset = 0;
    b->vertexCount = 0;
    b->elementsWritten = 0;
    SetBuilding(b, f);
    b->elementCount = f->elementCount;
}

QUILL_VBUFFER_BUILTIN(F_VertexEnd) {
    SetReal(result, 0);
    if (argc != 1) {
        Fail("vertex_end: Illegal argument count");
        return;
    }
    if (!IsReal(args[0])) {
        Fail("vertex_end: Illegal argument type");
        return;
    }
    VertexBuffer* b = Unfrozen(args, "vertex_end: Illegal vertex buffer specified.");
    if (b == nullptr) return;
    // A bit set here means that a checked writer started a vertex and has not supplied all its
    // elements.
    if (b->elementMask != 0) {
        Fail("vertex_end: Must finish writing vertex before end.");
        return;
    }
    // dataFormat takes its hold before the building hold is given up, so the format is held
    // throughout. Clearing buildingFormat is what stops further writes and allows a freeze.
    SetData(b, b->buildingFormat);
    SetBuilding(b, nullptr);
}

QUILL_VBUFFER_BUILTIN(F_VertexGetNumber) {
    SetReal(result, 0);
    if (argc != 1) {
        Fail("vertex_get_number: Illegal argument count");
        return;
    }
    if (!IsReal(args[0])) {
        Fail("vertex_get_number: Illegal argument type");
        return;
    }
    const VertexBuffer* b = VertexBuffer_Get(Trunc(args[0].val));
    if (b == nullptr) {
        Fail("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    // Counts completed vertices only; one that is still being written is not included.
    SetReal(result, b->vertexCount);
}

QUILL_VBUFFER_BUILTIN(F_VertexGetBufferSize) {
    const VertexBuffer* b = argc >= 1 ? VertexBuffer_Get(ZZGetInt32(args, 0)) : nullptr;
    if (b == nullptr) {
        SetReal(result, -1);
        ZZError("Vertex Buffer index is out of range");
        return;
    }
    // This is the allocated size, not the bytes written: a fresh buffer from vertex_create_buffer
    // reports 32768.
    SetReal(result, b->capacity);
}

// Fills a new buffer from a binary buffer's bytes: size bytes of block, the
// vertices in the format.
void FillFrom(VertexBuffer* b, VertexFormat* f, int32_t written, int32_t vertices) {
    // Sets dataFormat directly, leaving the buffer as if vertex_end had been called, so it can be
    // submitted or frozen at once. The caller must already have copied the bytes, because any byte
    // swap works on them in place.
    SetData(b, f);
    b->elementMask = 0;
    b->elementsWritten = 0;
    b->elementCount = f->elementCount;
    b->writeOffset = written;
    b->vertexCount = vertices;
    if (Platform_NeedsByteSwap()) f->SwapByteOrder(b->data, vertices, 0, -1, false);
}

// Both creation functions share the argument checks but report under their own names, so each
// passes its own set of texts.
struct FromBufferMessages {
    const char* count;
    const char* type;
    const char* buffer;
    const char* format;
    const char* create;
};

// The binary buffer and the format of the first two checked arguments; false
// after the message.
bool FromBufferArgs(const FromBufferMessages& m, int32_t argc, const RValue* args, int32_t expected, IBuffer** buffer,
                    VertexFormat** format) {
    if (argc != expected) {
        Fail(m.count);
        return false;
    }
    if (!AllReal(argc, args)) {
        Fail(m.type);
        return false;
    }
    *buffer = Buffer_Get(Trunc(args[0].val));
    if (*buffer == nullptr) {
        Fail(m.buffer);
        return false;
    }
    *format = VertexFormat_Find(Trunc(args[1].val));
    if (*format == nullptr) {
        Fail(m.format);
        return false;
    }
    return true;
}

QUILL_VBUFFER_BUILTIN(F_VertexCreateBufferFromBuffer) {
    SetReal(result, -1);
    static constexpr FromBufferMessages m{
        "vertex_create_buffer_from_buffer: Illegal argument count",
        "vertex_create_buffer_from_buffer: Illegal argument type",
        "vertex_create_buffer_from_buffer: specified buffer doesn't exists",
        "vertex_create_buffer_from_buffer: specified vertex format doesn't exist",
        "vertex_create_buffer_from_buffer: could not create vertex buffer",
    };
    IBuffer* source = nullptr;
    VertexFormat* f = nullptr;
    if (!FromBufferArgs(m, argc, args, 2, &source, &f)) return;
    const int32_t used = source->usedSize > 0 ? source->usedSize : 0;
    // The block is at least 256 bytes even for an empty source, so 100 used bytes give a capacity
    // of 256.
    const int32_t index = VertexBuffer_Create(used > 256 ? used : 256);
    VertexBuffer* b = VertexBuffer_Get(index);
    if (b == nullptr) {
        Fail(m.create);
        return;
    }
    if (used > 0 && source->data != nullptr) std::memcpy(b->data, source->data, static_cast<size_t>(used));
    // A trailing partial vertex is copied but not counted: 100 bytes with a stride of 24 give 4
    // vertices and 4 spare bytes. A stride of 0 gives no vertices and avoids a division by zero.
    FillFrom(b, f, used, f->stride > 0 ? used / f->stride : 0);
    SetReal(result, index);
}

QUILL_VBUFFER_BUILTIN(F_VertexCreateBufferFromBufferExt) {
    SetReal(result, -1);
    static constexpr FromBufferMessages m{
        "vertex_create_buffer_from_buffer_ext: Illegal argument count",
        "vertex_create_buffer_from_buffer_ext: Illegal argument type",
        "vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists",
        "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist",
        "vertex_create_buffer_from_buffer_ext: could not create vertex buffer",
    };
    IBuffer* source = nullptr;
    VertexFormat* f = nullptr;
    if (!FromBufferArgs(m, argc, args, 4, &source, &f)) return;
    const int64_t offset = Trunc64(args[2].val);
    const int64_t count = Trunc64(args[3].val);
    const int64_t size = count * f->stride;
    if (count < 0 || count > INT32_MAX || size > INT32_MAX) {
        Fail(m.create);
        return;
    }
    const int32_t index = VertexBuffer_Create(size);
    VertexBuffer* b = VertexBuffer_Get(index);
    if (b == nullptr) {
        Fail(m.create);
        return;
    }
    // An offset that does not fit an int32 copies nothing, yet the buffer is still created with
    // the requested vertex count. Reading past the end wraps round only when the source is of the
    // wrap type.
    if (size > 0 && offset >= INT32_MIN && offset <= INT32_MAX)
        Buffer_CopyWrapped(b->data, static_cast<int32_t>(size), source->data, source->size,
                           static_cast<int32_t>(offset), static_cast<int32_t>(size), 0, false,
                           source->type == buffer_wrap);
    FillFrom(b, f, static_cast<int32_t>(size), static_cast<int32_t>(count));
    SetReal(result, index);
}

// ---- registration

struct VertexRecord {
    const char* name;
    BuiltinProc checked;
    BuiltinProc unchecked;  // null: one implementation
    int32_t argCount;
};
constexpr VertexRecord kVertexFunctions[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, nullptr, 0},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, nullptr, 1},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, nullptr, 1},
    {"vertex_begin", F_VertexBegin, nullptr, 2},
    {"vertex_end", F_VertexEnd, nullptr, 1},
    {"vertex_position", F_VertexPosition, F_VertexPositionFast, 3},
    {"vertex_position_3d", F_VertexPosition3d, F_VertexPosition3dFast, 4},
    {"vertex_colour", F_VertexColour, F_VertexColourFast, 3},
    {"vertex_argb", F_VertexArgb, F_VertexArgbFast, 2},
    {"vertex_texcoord", F_VertexTexcoord, F_VertexTexcoordFast, 3},
    {"vertex_normal", F_VertexNormal, F_VertexNormalFast, 4},
    {"vertex_float1", F_VertexFloat1, F_VertexFloat1Fast, 2},
    {"vertex_float2", F_VertexFloat2, F_VertexFloat2Fast, 3},
    {"vertex_float3", F_VertexFloat3, F_VertexFloat3Fast, 4},
    {"vertex_float4", F_VertexFloat4, F_VertexFloat4Fast, 5},
    {"vertex_ubyte4", F_VertexUbyte4, F_VertexUbyte4Fast, 5},
    {"vertex_submit", F_VertexSubmit, F_VertexSubmitFast, 3},
    {"vertex_freeze", F_VertexFreeze, F_VertexFreezeFast, 1},
    {"vertex_get_number", F_VertexGetNumber, nullptr, 1},
    {"vertex_get_buffer_size", F_VertexGetBufferSize, nullptr, 1},
    {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, nullptr, 2},
    {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, nullptr, 4},
};
// Stops the build when a row is added or lost without this number being changed too.
static_assert(sizeof kVertexFunctions / sizeof kVertexFunctions[0] == 22);

}  // namespace

// ------------------------------------------------------------------ buffers

bool VertexBuffer::EnsureRoom() {
    // Reserves one whole vertex beyond writeOffset. Without a building format the stride is 0 and
    // only the bytes already written are required to fit.
    const int64_t stride = buildingFormat != nullptr ? buildingFormat->stride : 0;
    return GrowTo(this, int64_t{writeOffset} + stride, stride);
}

// Picks the first element in format order that matches and is not yet written in the current
// vertex, so a format with two texture coordinates is filled by two calls in turn. A usage of 0
// matches on type alone. Room for the vertex must already exist, since no growth happens here.
uint8_t* VertexBuffer::NextElement(int32_t usage, int32_t type) {
    VertexFormat* f = buildingFormat;
    if (f == nullptr || f->elementCount == 0) {
        Fail("VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
        return nullptr;
    }
    bool skipped = false;
    for (int32_t i = 0; i < f->elementCount; ++i) {
        const VertexElement& e = f->elements[i];
        if (e.type != type || (usage != 0 && e.usage != usage)) continue;
        // Remembers that a match existed but was taken, which decides between the two error texts
        // after the loop.
        if (elementMask & e.bit) {
            skipped = true;
            continue;
        }
        elementMask |= e.bit;
        // The address is taken before writeOffset moves on. When this element completes the
        // vertex, the caller still stores into the vertex just finished, not the next one.
        uint8_t* at = data + writeOffset + e.offset;
        // All elements are now written, in whatever order they came. Clearing the mask starts the
        // next vertex and makes the next checked writer ask for room again.
        if (elementMask == f->elementMask) {
            elementMask = 0;
            ++vertexCount;
            writeOffset += f->stride;
        }
        return at;
    }
    Fail(skipped ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                 : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return nullptr;
}

uint8_t* VertexBuffer::NextElementOfType(int32_t type) { return NextElement(0, type); }

int32_t VertexBuffer::DrawableVertices() const {
    if (dataFormat == nullptr || dataFormat->stride <= 0 || vertexCount <= 0) return 0;
    // Limits the count to what the block can hold in dataFormat. After a new vertex_begin,
    // vertexCount may count vertices of another stride: with a capacity of 256 and a stride of 24,
    // at most 10 are drawn however many were counted.
    const int64_t whole = capacity / static_cast<uint32_t>(dataFormat->stride);
    return vertexCount < whole ? vertexCount : static_cast<int32_t>(whole);
}

bool VertexBuffer::Freeze() {
    if (dataFormat == nullptr || dataFormat->deleted || g_device == nullptr || g_device->createStatic == nullptr)
        return false;
    const int32_t n = DrawableVertices();
    // The byte count is multiplied in 64 bits, so a large vertex count cannot overflow it.
    void* device = g_device->createStatic(dataFormat->id, n, data, uint64_t{static_cast<uint32_t>(n)} *
                                                                      static_cast<uint32_t>(dataFormat->stride));
    // The memory block is given up only once the device copy exists, so a failure here leaves the
    // vertices intact and drawable.
    if (device == nullptr) {
        frozen = 0;
        return false;
    }
    deviceBuffer = device;
    frozen = 1;
    MEM_FREE(data);
    data = nullptr;
    return true;
}

// The table is not copied, so it must outlive its use here. Passing null turns drawing and
// freezing into calls that do nothing.
void VertexBuffer_SetDevice(const VertexBufferDevice* device) { g_device = device; }

int32_t VertexBuffer_Create(int64_t size) {
    if (size < 0 || size > kMaxBytes) return -1;
    int32_t slot = 0;
    while (slot < g_table.count && g_table.slots[slot] != nullptr) ++slot;
    // No free slot was found. The table starts at 32 slots and then doubles, and the first new
    // slot, at the old count, is the one used.
    if (slot == g_table.count) {
        const int32_t grown = g_table.count == 0 ? 32 : g_table.count * 2;
        g_table.slots = static_cast<VertexBuffer**>(
            MEM_REALLOC(g_table.slots, static_cast<int64_t>(grown) * static_cast<int64_t>(sizeof(void*))));
        // Reallocation does not clear the added part, and an entry that is not null would pass for
        // a live buffer.
        for (int32_t i = g_table.count; i < grown; ++i) g_table.slots[i] = nullptr;
        g_table.count = grown;
    }
    VertexBuffer* b = new VertexBuffer;
    b->data = static_cast<uint8_t*>(MEM_ALLOC_ZERO(size));
    b->capacity = static_cast<uint32_t>(size);
    g_table.slots[slot] = b;
    return slot;
}

// The range test also turns away the negative value that Trunc gives for NaN and oversized reals.
// Null stands for both a bad index and a free slot.
VertexBuffer* VertexBuffer_Get(int32_t index) {
    if (index < 0 || index >= g_table.count) return nullptr;
    return g_table.slots[index];
}

bool VertexBuffer_Delete(int32_t index) {
    VertexBuffer* b = VertexBuffer_Get(index);
    if (b == nullptr) return false;
    // The slot is emptied first, so the table never points to a buffer that is being destroyed.
    g_table.slots[index] = nullptr;
    Destroy(b);
    return true;
}

void VertexBuffer_FreeAll() {
    for (int32_t i = 0; i < g_table.count; ++i) {
        if (g_table.slots[i] != nullptr) Destroy(g_table.slots[i]);
    }
    MEM_FREE(g_table.slots);
    // Back to count 0 with no slots, so earlier indices resolve to null and the next creation
    // allocates 32 slots again.
    g_table = BufferTable{};
}

int32_t VertexBuffer_TableCount() { return g_table.count; }

void VertexBuffer_Submit(VertexBuffer* b, int32_t kind, int64_t texture) {
    // A deleted format's id may name another layout by now.
    if (b == nullptr || b->dataFormat == nullptr || b->dataFormat->deleted || g_device == nullptr) return;
    if (b->frozen) {
        // Released at graphics shutdown: its data went at the freeze.
        if (b->deviceBuffer == nullptr || g_device->drawStatic == nullptr) return;
        g_device->drawStatic(b->deviceBuffer, kind, b->vertexCount, texture);
        return;
    }
    // An unfrozen buffer is copied into memory supplied by the device at each submit, so it may be
    // rewritten afterwards without changing what was submitted.
    const int32_t n = b->DrawableVertices();
    if (n <= 0 || g_device->allocVerts == nullptr) return;
    // A null return means that the device has no room to give, and the draw is skipped.
    void* p = g_device->allocVerts(kind, texture, b->dataFormat->id, n);
    if (p != nullptr)
        std::memcpy(p, b->data, static_cast<size_t>(n) * static_cast<size_t>(b->dataFormat->stride));
}

// Must run while the device table is still installed, because otherwise the device copies are only
// forgotten, not released. Frozen buffers keep their slots but draw nothing from then on, and
// unfrozen ones are unaffected.
void VertexBuffer_ReleaseDeviceBuffers() {
    for (int32_t i = 0; i < g_table.count; ++i)
        if (g_table.slots[i] != nullptr) ReleaseDevice(g_table.slots[i]);
}

// Swaps the implementation behind the same script name, so scripts need no change. Functions with
// a single implementation are skipped and keep their checks in both modes.
void VertexBuffer_SelectWriters(bool checked) {
    for (const VertexRecord& r : kVertexFunctions)
        if (r.unchecked != nullptr) Code_Function_Replace(r.name, checked ? r.checked : r.unchecked);
}

// Registers the checked forms, so the unchecked ones are in use only after
// VertexBuffer_SelectWriters(false).
void InitVertexBufferFunctions() {
    for (const VertexRecord& r : kVertexFunctions) Code_Function_Register(r.name, r.checked, r.argCount, 0);
}
