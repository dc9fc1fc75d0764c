// The vertex batcher: every drawer asks GR_AllocVerts for vertex memory,
// writes its vertices there and leaves the drawing to the batcher.
// Consecutive requests of one primitive kind, texture and vertex format, with
// no render state changed in between, become one draw call.
//
// Three ways to feed the device (the windows vertex buffer method):
// - 0: one growing dynamic buffer used as a ring, in bytes; written with
//   NOOVERWRITE locks and discarded (orphaned) only when the ring wraps;
// - 1: a pool of buffers per format, in vertices, each discarded at its first
//   lock in a frame and chosen again only more than four frame ends after it
//   was last used, so the GPU is done with it;
// - 2: one block of system memory drawn from memory (streamed by the device).
//
// Ownership: the batcher owns every buffer in its list and the system block;
// they live until GR_FreeVertexBuffers (graphics shutdown). Addresses it
// returns are valid for the caller's writes until the next allocation or
// flush. Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Graphics/RenderStateCache.h"

// The device texture behind a texture slot; defined by the device textures.
// The batcher only compares and binds it.
struct DeviceTexture;

// The three fixed vertex layouts (little-endian, packed in this order).
struct SVertex {
    float x, y, z;
    uint32_t colour;  // 0xAARRGGBB
};
struct SVertexTex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct SVertexNormalTex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SVertex) == 16 && sizeof(SVertexTex) == 24 && sizeof(SVertexNormalTex) == 36);

// Primitive kinds, the device's primitive type numbers; any other kind draws
// as a point list.
enum : int32_t { PR_POINTLIST = 1, PR_LINELIST, PR_LINESTRIP, PR_TRIANGLELIST, PR_TRIANGLESTRIP, PR_TRIANGLEFAN };

// A format argument with this bit is a vertex format id; 16, 24 and 36 are
// the fixed layouts by size; any other value is an FVF code.
constexpr uint32_t kVertexFormatIdBit = 0x1000000u;
constexpr uint32_t kFvfVertex = 0x42, kFvfVertexTex = 0x142, kFvfVertexNormalTex = 0x152;

// Vertex format ids are resolved by the vertex formats module: the stride and
// the device declaration of a live id. Until it installs its lookup, format
// ids resolve to nothing and requests with them get null.
struct GR_VertexFormatInfo {
    uint32_t stride = 0;
    uint32_t declaration = 0;  // Graphics_CreateVertexDeclaration handle
};
using GR_VertexFormatLookup = bool (*)(uint32_t formatId, GR_VertexFormatInfo* out);
void GR_Batch_SetVertexFormatLookup(GR_VertexFormatLookup lookup);
// Binding a batch texture on a stage is the device textures' work; until they
// install theirs, the texture's address is handed to the device as an opaque
// identity (no texture object behind it). stage -1 binds nothing.
using GR_TextureBinder = void (*)(int32_t stage, DeviceTexture* texture);
void GR_Batch_SetTextureBinder(GR_TextureBinder binder);

// One buffer of the batcher's list.
class VertexBatchBuffer {
  public:
    enum : uint32_t { kLocked = 1, kDynamic = 2, kLockedThisFrame = 4, kBytes = 8 };
    VertexBatchBuffer* previous;
    VertexBatchBuffer* next;
    uint32_t flags;
    uint32_t vertexBuffer;  // device handle; 0 none
    uint32_t format;        // FVF, format id, or 0 for the single buffer
    uint32_t stride;        // 0 for the single buffer
    uint64_t read;          // start of the batch being filled
    uint64_t write;         // end of the written vertices
    uint64_t capacity;      // vertices, or bytes with kBytes
    uint8_t* lockPointer;
    uint64_t frameStamp;

    void Init();
    // capacity in vertices, or bytes with kBytes in flags; kDynamic asks for
    // a dynamic buffer (a static one is made when that fails). False when
    // the device makes neither; the node then has no buffer.
    bool Create(uint32_t format, uint64_t capacity, uint32_t flags);
    // Maps the rest of the buffer from the write position; lockPointer stays
    // null when the device gives no memory.
    void Lock();
    // written: bytes from the lock's start that hold vertices (all of the
    // locked range by default).
    void Unlock(uint64_t written = UINT64_MAX);
    // Copies data to the start of the buffer (at most its size).
    void Update(const void* data, uint64_t size);
    void Release();
    uint64_t ByteCapacity() const { return (flags & kBytes) ? capacity : capacity * stride; }
};

// The open batch. Fields the append test reads come first.
struct VertexBatchState {
    int32_t kind = -1;  // -1: no batch open
    DeviceTexture* texture = nullptr;
    uint32_t format = 0;
    uint32_t stride = 0;
    bool closed = true;
    uint8_t* next = nullptr;  // where the next vertex goes
    uint8_t* end = nullptr;   // first byte past the room of the open batch
    uint8_t* base = nullptr;  // the open batch's first vertex
};
extern VertexBatchState g_VertexBatch;

// Opens a new batch for a request the open one cannot take.
void* GR_AllocVertsOpen(int32_t kind, DeviceTexture* texture, uint32_t format, int32_t count);

// (kind, texture or null, format, count) → where the caller writes count
// vertices of the format's layout; null when no memory can be had (a
// negative count, an unknown format id, more than the device's largest
// buffer, a failed buffer or lock). The append test is the hot path of all
// drawing: a few comparisons, no allocation.
inline void* GR_AllocVerts(int32_t kind, DeviceTexture* texture, uint32_t format, int32_t count) {
    VertexBatchState& b = g_VertexBatch;
    if (kind == b.kind && texture == b.texture && format == b.format && !b.closed &&
        g_RenderStateCache.AnyDirty() == 0) {
        const uint64_t bytes = uint64_t{static_cast<uint32_t>(count)} * b.stride;
        if (count >= 0 && bytes <= static_cast<uint64_t>(b.end - b.next)) {
            uint8_t* p = b.next;
            b.next += bytes;
            return p;
        }
    }
    return GR_AllocVertsOpen(kind, texture, format, count);
}

// Draws the open batch, then applies the render-state cache.
void GraphicsFlush();
// One draw of the open batch: count vertices (from systemVertices in method 2).
void GR_BatchDraw(int32_t kind, int32_t count, const void* systemVertices, uint32_t format);
// Gives back the last count vertices of the open batch.
void GR_UnallocVerts(int32_t count);
int32_t GR_GetMaxBatchVertices();
// End of the frame (scene end): unlocks and stamps the buffers used.
void GR_BatchFrameReset();
VertexBatchBuffer* GR_FindVertexBuffer(int32_t count, uint32_t format);
VertexBatchBuffer* GR_CreateVertexBuffer(uint32_t format, int32_t capacity);
// Draws count vertices of a frozen buffer (flushing the batch first).
void GR_DrawVertexBuffer(int32_t kind, int32_t count, DeviceTexture* texture, VertexBatchBuffer* buffer);
void GR_FreeVertexBuffers();
// A static buffer of count vertices of a format (a frozen script vertex
// buffer's): outside the batcher's list, so no batch ever takes it, and
// owned by the caller until GR_DeleteStaticVertexBuffer. Null after the fatal
// creation report when the device makes none.
VertexBatchBuffer* GR_CreateStaticVertexBuffer(uint32_t format, int32_t count);
void GR_DeleteStaticVertexBuffer(VertexBatchBuffer* buffer);
// Stream 0 and the vertex format were set outside the batcher (a recorded
// model's draw): an open batch is drawn and closed, so the next draw sets
// both again.
void GR_Batch_StreamChanged();

// ---- method, counters and settings
// Start-up: "-novb" sets the system-memory flag, "-multivb" clears the
// single-buffer flag; without either, options.ini's VertexBufferMethod (0, 1
// or 2; -1 absent) chooses.
void GR_Batch_Configure(bool noVertexBuffers, bool multiVertexBuffers, int32_t iniMethod);
// Run time (display_set_windows_vertex_buffer_method): flushes, then 0, 1 or
// 2 as above; other values change nothing.
void GR_Batch_SetMethod(int32_t method);
int32_t GR_Batch_GetMethod();
// Draw calls this frame; reset at scene begin.
int32_t GR_Batch_DrawCalls();
void GR_Batch_ResetDrawCalls();
// The stage a flush binds the batch texture on (0 by default; the applied
// shader's base-texture sampler; -1 binds nothing).
void GR_Batch_SetTextureStage(int32_t stage);
int32_t GR_Batch_GetTextureStage();
// What tests and the debug overlay watch.
struct GR_BatchInfo {
    int32_t method;
    int32_t bufferCount;          // buffers created
    uint64_t bufferBytes;         // their total bytes
    uint64_t singleCapacity;      // bytes
    uint64_t systemCapacity;      // bytes
    int32_t poolMinimum;          // vertices
    uint64_t frameCounter;
    const VertexBatchBuffer* single;
    const VertexBatchBuffer* first;  // the list in creation order
    const VertexBatchBuffer* current;
};
GR_BatchInfo GR_Batch_Info();
// Back to the start-up state (frees everything, method 0); tests.
void GR_Batch_Reset();
