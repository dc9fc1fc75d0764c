// The vertex batcher over the device's vertex buffers (methods 0 and 1) or
// its memory draws (method 2).
#include "Files/Graphics/Graphics_VertexBatch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Platform/Graphics/Graphics.h"

// It has external linkage because the inline GR_AllocVerts in the header tests and advances it
// directly. The rest of the batcher's state stays private in g_B, and the two must change
// together: a batch that is open here relies on the method, format and buffer recorded there.
VertexBatchState g_VertexBatch;

namespace {

constexpr uint64_t kInitialCapacity = 294912;  // bytes: the single buffer and the system block
// Both are counted in vertices, not bytes: a pool buffer of 16384 vertices at 24 bytes each takes
// 393216 bytes.
constexpr int32_t kPoolMinimum = 16384, kSmallPoolMinimum = 4096;
// Starting above 7 keeps the unsigned subtraction in NewBuffer from wrapping: the first buffer's
// stamp is 10 - 7 = 3.
constexpr uint64_t kFirstFrame = 10;

// Stands for "no texture matches" after a flush: never a real texture.
char g_noTextureMark;
// Null cannot serve as this mark, since null is a valid request for an untextured batch. The
// address of a private char compares unequal to any texture a caller can pass.
DeviceTexture* const kNoTexture = reinterpret_cast<DeviceTexture*>(&g_noTextureMark);

// Everything the batcher keeps between calls apart from the open batch. The fields fvf,
// declaration and openMethod are a snapshot taken when a batch opens, so its draw does not depend
// on settings changed later. The capacities outlive the memory they describe: after
// GR_FreeVertexBuffers the next allocation starts at the size already reached.
struct Batcher {
    bool systemMemory = false;
    bool singleBuffer = true;
    int32_t openMethod = 0;  // the method the open batch was opened with
    uint32_t fvf = 0, declaration = 0;  // of the open batch
    VertexBatchBuffer* current = nullptr;
    uint8_t* system = nullptr;
    uint64_t systemCapacity = kInitialCapacity;
    VertexBatchBuffer* single = nullptr;
    uint64_t singleCapacity = kInitialCapacity;
    int32_t poolMinimum = kPoolMinimum;
    uint64_t frame = kFirstFrame;
    VertexBatchBuffer* head = nullptr;
    VertexBatchBuffer* tail = nullptr;
    int32_t bufferCount = 0;
    uint64_t bufferBytes = 0;
    int32_t drawCalls = 0;
    int32_t textureStage = 0;
    GR_VertexFormatLookup lookup = nullptr;
    GR_TextureBinder binder = nullptr;
};
Batcher g_B;

// System memory outranks the other flag, so with both start-up switches given the result is method
// 2.
int32_t Method() { return g_B.systemMemory ? 2 : g_B.singleBuffer ? 0 : 1; }

// Adds up the sizes of the elements whose bits are set; other bits add nothing. Position, colour
// and one texture pair give 12 + 4 + 8 = 24, the size of SVertexTex. A result of 0 makes Resolve
// reject the code.
uint32_t FvfStride(uint32_t fvf) {
    uint32_t s = 0;
    if (fvf & GFVF_XYZ) s += 12;
    if (fvf & GFVF_XYZRHW) s += 16;
    if (fvf & GFVF_NORMAL) s += 12;
    if (fvf & GFVF_DIFFUSE) s += 4;
    if (fvf & GFVF_TEX1) s += 8;
    return s;
}

// The device form of a format argument: FVF (0 for a format id), its
// declaration, and the stride; false when it names nothing drawable.
struct Format {
    uint32_t fvf = 0, declaration = 0, stride = 0;
};
// Turns a caller's format into what the device needs. The sizes 16, 24 and 36 are replaced by
// their FVF codes first, then an id goes through the installed lookup and anything else is
// measured as an FVF. A stride of 0 is refused, because later code divides by the stride and sizes
// memory with it.
bool Resolve(uint32_t format, Format* out) {
    *out = Format{};
    if (format == 16) format = kFvfVertex;
    else if (format == 24) format = kFvfVertexTex;
    else if (format == 36) format = kFvfVertexNormalTex;
    if (format & kVertexFormatIdBit) {
        GR_VertexFormatInfo info;
        if (!g_B.lookup || !g_B.lookup(format, &info) || info.stride == 0) return false;
        out->declaration = info.declaration;
        out->stride = info.stride;
        return true;
    }
    out->fvf = format;
    out->stride = FvfStride(format);
    return out->stride != 0;
}
// The pool's key for a format argument: the FVF of a fixed layout, else the
// argument (an FVF code or a format id).
uint32_t PoolFormat(uint32_t format) {
    // Mapping the sizes to their codes lets a request for 24 and one for kFvfVertexTex share pool
    // buffers. The append test still compares the raw argument, so switching between the two
    // spellings opens a new batch.
    return format == 16 ? kFvfVertex : format == 24 ? kFvfVertexTex : format == 36 ? kFvfVertexNormalTex : format;
}
void SetDeviceFormat(const Format& f) {
    // A declaration takes precedence; a format without one is set by its FVF code.
    if (f.declaration != 0)
        Graphics_SetVertexDeclaration(f.declaration);
    else
        Graphics_SetFVF(f.fvf);
}

uint64_t MaxBytes() {
    GraphicsCaps caps;
    Graphics_GetCaps(&caps);
    return caps.maxVertexBufferBytes;
}

uint32_t PrimitiveType(int32_t kind) {
    return kind >= PR_POINTLIST && kind <= PR_TRIANGLEFAN ? static_cast<uint32_t>(kind) : GPT_POINTLIST;
}
// Turns a vertex count into a primitive count, dropping incomplete ones: 7 vertices make 2 listed
// triangles, 4 make 2 in a strip. Strips and fans that are too short give 0 or less, which callers
// must test before casting to unsigned.
int64_t Primitives(int32_t kind, int64_t n) {
    switch (kind) {
        case PR_LINELIST: return n / 2;
        case PR_LINESTRIP: return n - 1;
        case PR_TRIANGLELIST: return n / 3;
        case PR_TRIANGLESTRIP:
        case PR_TRIANGLEFAN: return n - 2;
        default: return n;
    }
}

// Adding at the tail keeps the list in creation order, so GR_FindVertexBuffer tries the oldest
// buffers first.
void Append(VertexBatchBuffer* node) {
    node->previous = g_B.tail;
    node->next = nullptr;
    if (g_B.tail)
        g_B.tail->next = node;
    else
        g_B.head = node;
    g_B.tail = node;
}
void Unlink(VertexBatchBuffer* node) {
    if (node->previous)
        node->previous->next = node->next;
    else
        g_B.head = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        g_B.tail = node->previous;
    node->previous = node->next = nullptr;
}

// Creation failure is fatal. Should the game go on (a game to return to), the
// node is gone: nothing ever locks, draws or reuses a buffer that is not there.
void CreationFailed(uint64_t bytes) {
    ZZError("Fatal Error: Can not create vertex buffer of size %llu bytes\n%d vertex buffers allocated with total "
            "size of %llu KB\n",
            static_cast<unsigned long long>(bytes), g_B.bufferCount,
            static_cast<unsigned long long>(g_B.bufferBytes / 1024));
}

// A new node with a device buffer, appended and counted; null (after the
// fatal report) when the device makes none.
VertexBatchBuffer* NewBuffer(uint32_t format, uint64_t capacity, uint32_t flags) {
    VertexBatchBuffer* node = new VertexBatchBuffer;
    node->Init();
    // When Create fails the node has not been linked or counted yet, so deleting it is enough. The
    // size is worked out before the delete because it reads the node's stride.
    if (!node->Create(format, capacity, flags)) {
        const uint64_t bytes = (flags & VertexBatchBuffer::kBytes) ? capacity : capacity * node->stride;
        delete node;
        CreationFailed(bytes);
        return nullptr;
    }
    // A stamp seven frames back passes the age test in GR_FindVertexBuffer at once: at frame 20 it
    // is 13, and 13 + 4 < 20. The new buffer can therefore take further batches within the frame
    // that made it.
    node->frameStamp = g_B.frame - 7;
    Append(node);
    ++g_B.bufferCount;
    g_B.bufferBytes += node->ByteCapacity();
    return node;
}

// Clears g_B.current if it pointed here, but not g_B.single; a caller that destroys the single
// buffer must reset that pointer itself.
void DestroyBuffer(VertexBatchBuffer* node) {
    Unlink(node);
    node->Release();
    if (g_B.current == node) g_B.current = nullptr;
    delete node;
}

// A negative stage leaves the device's texture bindings as they are. An installed binder replaces
// the direct call completely.
void Bind(DeviceTexture* texture) {
    const int32_t stage = g_B.textureStage;
    if (stage < 0) return;
    if (g_B.binder) {
        g_B.binder(stage, texture);
        return;
    }
    Graphics_SetTexture(static_cast<uint32_t>(stage), reinterpret_cast<uintptr_t>(texture));
}

// Resets the open batch without drawing it, so vertices still waiting are dropped; GraphicsFlush
// draws first. With closed set and kind -1, the next GR_AllocVerts has to go through
// GR_AllocVertsOpen.
void CloseBatch() {
    VertexBatchState& b = g_VertexBatch;
    b.kind = -1;
    b.closed = true;
    b.texture = kNoTexture;
    b.format = 0;
    b.stride = 0;
    b.next = b.end = b.base = nullptr;
}

}  // namespace

// ------------------------------------------------------------------ buffers

void VertexBatchBuffer::Init() { std::memset(this, 0, sizeof *this); }

// Fills in the node before asking the device for memory, so after a failed device call the stride
// is still there for the error report. Init must have run first, since the early returns leave
// vertexBuffer as it was.
bool VertexBatchBuffer::Create(uint32_t fmt, uint64_t cap, uint32_t fl) {
    Format f;
    const bool bytes = (fl & kBytes) != 0;
    if (bytes) {
        f.stride = 0;
    } else if (!Resolve(fmt, &f)) {
        return false;
    }
    format = bytes ? 0 : PoolFormat(fmt);
    stride = f.stride;
    capacity = cap;
    flags = fl & kBytes;
    read = write = 0;
    lockPointer = nullptr;
    const uint64_t size = bytes ? cap : cap * f.stride;
    if (size == 0 || size > MaxBytes()) return false;
    const bool dynamic = (fl & kDynamic) != 0;
    vertexBuffer = Graphics_CreateVertexBuffer(size, dynamic);
    // kDynamic is stored only if the dynamic buffer was really made. After the static fallback the
    // flag stays clear, and Lock and Update then pass no discard or no-overwrite flag.
    if (vertexBuffer != 0) {
        if (dynamic) flags |= kDynamic;
        return true;
    }
    vertexBuffer = dynamic ? Graphics_CreateVertexBuffer(size, false) : 0;
    return vertexBuffer != 0;
}

void VertexBatchBuffer::Lock() {
    if ((flags & kLocked) || vertexBuffer == 0) return;
    const bool bytes = (flags & kBytes) != 0;
    const uint64_t offset = bytes ? write : write * stride;
    const uint64_t size = bytes ? capacity - write : (capacity - write) * stride;
    // The batch starts where the last one ended. GraphicsFlush later sets write to read plus what
    // was used, so read must stay put while the batch is open.
    read = write;
    const bool dynamic = (flags & kDynamic) != 0;
    uint32_t lf;
    // The first lock of a pool buffer in a frame discards its old contents; later locks in that
    // frame append behind vertices already drawn. The byte ring skips this branch and never gets
    // kLockedThisFrame, so it discards only at offset 0, where it is new or has just wrapped.
    if (!bytes && !(flags & kLockedThisFrame)) {
        flags |= kLockedThisFrame;
        lf = dynamic ? uint32_t{GLOCK_DISCARD} : 0u;
    } else {
        lf = !dynamic ? 0u : offset == 0 ? uint32_t{GLOCK_DISCARD} : uint32_t{GLOCK_NOOVERWRITE};
    }
    lockPointer = static_cast<uint8_t*>(Graphics_LockVertexBuffer(vertexBuffer, offset, size, lf));
    if (lockPointer) flags |= kLocked;
}

// Does nothing on an unlocked buffer, so callers may call it without checking.
void VertexBatchBuffer::Unlock(uint64_t written) {
    if (!(flags & kLocked)) return;
    Graphics_UnlockVertexBufferWritten(vertexBuffer, written);
    flags &= ~kLocked;
    lockPointer = nullptr;
}

// Meant for an unlocked buffer; the call is ignored while a lock is held. Data beyond the buffer's
// size is cut off, and read and write do not move.
void VertexBatchBuffer::Update(const void* data, uint64_t size) {
    if ((flags & kLocked) || !data || vertexBuffer == 0) return;
    size = std::min(size, ByteCapacity());
    if (size == 0) return;
    void* p = Graphics_LockVertexBuffer(vertexBuffer, 0, size, (flags & kDynamic) ? uint32_t{GLOCK_DISCARD} : 0u);
    if (!p) {
        Error_ReportNonFatal("Error: Could not update vertex buffer");
        return;
    }
    std::memcpy(p, data, static_cast<size_t>(size));
    if (!Graphics_UnlockVertexBuffer(vertexBuffer)) Error_ReportNonFatal("Error: Could not unlock vertex buffer");
}

// Frees the device buffer but not the node, which the caller still has to unlink and delete. A
// second call returns at once because the handle is 0.
void VertexBatchBuffer::Release() {
    if (vertexBuffer == 0) return;
    if (flags & kLocked) Graphics_UnlockVertexBuffer(vertexBuffer);
    Graphics_ReleaseVertexBuffer(vertexBuffer);
    vertexBuffer = 0;
    flags &= ~kLocked;
    lockPointer = nullptr;
}

// ------------------------------------------------------------------ batches

void* GR_AllocVertsOpen(int32_t kind, DeviceTexture* texture, uint32_t format, int32_t count) {
    // The flush comes before any check, so a request that fails has still drawn the previous batch
    // and leaves no batch open. It also leaves the system block and the ring free to be replaced
    // below.
    GraphicsFlush();
    if (count < 0) return nullptr;
    Format f;
    if (!Resolve(format, &f)) return nullptr;
    // The product is taken in 64 bits: 200000000 vertices of 36 bytes are 7200000000 bytes, which
    // would wrap in 32.
    const uint64_t needed = uint64_t{static_cast<uint32_t>(count)} * f.stride;
    const uint64_t maxBytes = MaxBytes();
    if (needed > maxBytes) return nullptr;
    VertexBatchState& b = g_VertexBatch;
    const int32_t method = Method();
    uint8_t* base = nullptr;
    uint64_t room = 0;
    if (method == 2) {
        // The capacity doubles until the request fits, held to the device limit: for 700000 bytes
        // it goes 294912, 589824, 1179648. The loop ends because needed was checked against
        // maxBytes above. The old block is freed without copying, since the flush has already
        // drawn from it.
        if (g_B.systemCapacity < needed) {
            std::free(g_B.system);
            g_B.system = nullptr;
            while (g_B.systemCapacity < needed) g_B.systemCapacity = std::min(g_B.systemCapacity * 2, maxBytes);
        }
        if (!g_B.system) g_B.system = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(g_B.systemCapacity)));
        if (!g_B.system) return nullptr;
        base = g_B.system;
        room = g_B.systemCapacity;
    } else {
        if (method == 0) {
            if (g_B.single && g_B.singleCapacity < needed) {
                DestroyBuffer(g_B.single);
                g_B.single = nullptr;
            }
            while (g_B.singleCapacity < needed) g_B.singleCapacity = std::min(g_B.singleCapacity * 2, maxBytes);
            if (!g_B.single) {
                g_B.single = NewBuffer(0, g_B.singleCapacity, VertexBatchBuffer::kDynamic | VertexBatchBuffer::kBytes);
                if (!g_B.single) return nullptr;
            }
            // With 294000 of 294912 bytes written, a request for 2400 does not fit and write goes
            // back to 0. Lock then sees offset 0 and discards, so draws still pending keep their
            // old data.
            if (g_B.single->write + needed > g_B.single->capacity) g_B.single->write = 0;  // the ring wraps
            g_B.current = g_B.single;
        } else {
            g_B.current = GR_FindVertexBuffer(count, PoolFormat(format));
            if (!g_B.current) return nullptr;
        }
        VertexBatchBuffer* cur = g_B.current;
        cur->Lock();
        if (!cur->lockPointer) return nullptr;
        base = cur->lockPointer;
        room = (cur->flags & VertexBatchBuffer::kBytes) ? cur->capacity - cur->read
                                                         : (cur->capacity - cur->read) * cur->stride;
    }
    // The new batch is recorded only after every step that can fail, so a null return leaves it
    // closed. The room runs to the end of the locked memory, not just to this request, and that is
    // what lets later requests append without another lock.
    g_B.openMethod = method;
    g_B.fvf = f.fvf;
    g_B.declaration = f.declaration;
    b.kind = kind;
    b.texture = texture;
    b.format = format;
    b.stride = f.stride;
    // Strips and fans take no further requests, because appended vertices would join onto the
    // previous shape.
    b.closed = kind == PR_LINESTRIP || kind == PR_TRIANGLESTRIP || kind == PR_TRIANGLEFAN;
    b.base = base;
    b.end = base + room;
    b.next = base + needed;
    return base;
}

void GraphicsFlush() {
    ProfilerSite site(PROFILE_PHASE, 14);
    VertexBatchState& b = g_VertexBatch;
    if (b.kind != -1) {
        Bind(b.texture);
        // The size comes from the write position, so appended and returned vertices are both
        // accounted for: two requests of 6 vertices at 24 bytes give 288 bytes, or 12 vertices.
        const uint64_t used = static_cast<uint64_t>(b.next - b.base);
        const int32_t n = b.stride ? static_cast<int32_t>(used / b.stride) : 0;
        if (g_B.openMethod == 2) {
            GR_BatchDraw(b.kind, n, g_B.system, b.format);
        } else if (VertexBatchBuffer* cur = g_B.current) {
            const bool bytes = (cur->flags & VertexBatchBuffer::kBytes) != 0;
            cur->write = cur->read + (bytes ? used : static_cast<uint64_t>(n));
            GR_BatchDraw(b.kind, n, nullptr, b.format);
            // Small batch buffers take no more vertices this frame.
            if (!bytes && GR_DeviceState().smallBatchBuffers) cur->write = cur->capacity;
        }
    }
    // Closing has to follow the draw, which reads the batch's stride. The render-state cache is
    // flushed last, so the batch is drawn under the state it was built with and pending changes
    // apply from the next draw on.
    CloseBatch();
    g_RenderStateCache.Flush();
}

void GR_BatchDraw(int32_t kind, int32_t count, const void* systemVertices, uint32_t) {
    const int64_t prims = Primitives(kind, count);
    const uint32_t type = PrimitiveType(kind);
    Format f;
    f.fvf = g_B.fvf;
    f.declaration = g_B.declaration;
    f.stride = g_VertexBatch.stride;
    if (g_B.openMethod == 2) {
        if (prims <= 0 || !systemVertices) return;
        SetDeviceFormat(f);
        Graphics_DrawPrimitiveUPStride(type, static_cast<uint32_t>(prims), systemVertices, f.stride);
        ++g_B.drawCalls;
        return;
    }
    // The unlock comes before the check for primitives, so a batch that was emptied or is too
    // short still releases its lock.
    VertexBatchBuffer* cur = g_B.current;
    if (!cur) return;
    // Only the bytes of this batch were written since the lock.
    cur->Unlock(count > 0 ? uint64_t{static_cast<uint32_t>(count)} * g_VertexBatch.stride : 0);
    if (prims <= 0) return;
    // The ring's read position is already in bytes, while a pool buffer's is in vertices and must
    // be multiplied by the stride: vertex 100 at 24 bytes is offset 2400.
    if (g_B.openMethod == 0) {
        SetDeviceFormat(f);
        Graphics_SetStreamSource(cur->vertexBuffer, cur->read, f.stride);
    } else {
        Format own;
        if (!Resolve(cur->format, &own)) return;
        SetDeviceFormat(own);
        Graphics_SetStreamSource(cur->vertexBuffer, cur->read * cur->stride, cur->stride);
    }
    Graphics_DrawPrimitive(type, 0, static_cast<uint32_t>(prims));
    ++g_B.drawCalls;
}

// Moves the write position back, stopping at the batch's start if asked for more than it holds.
// The batch stays open, and the next request that can be appended reuses the space.
void GR_UnallocVerts(int32_t count) {
    VertexBatchState& b = g_VertexBatch;
    if (b.kind == -1 || count <= 0) return;
    const uint64_t bytes = uint64_t{static_cast<uint32_t>(count)} * b.stride;
    b.next = bytes >= static_cast<uint64_t>(b.next - b.base) ? b.base : b.next - bytes;
}

int32_t GR_GetMaxBatchVertices() { return 65536; }

// Pool buffers used this frame are rewound and stamped, while the byte ring keeps its position
// across frames. CloseBatch draws nothing, so an open batch must be flushed before this call.
void GR_BatchFrameReset() {
    for (VertexBatchBuffer* n = g_B.head; n; n = n->next) {
        if ((n->flags & VertexBatchBuffer::kLocked) && n->lockPointer) n->Unlock();
        if (n->flags & VertexBatchBuffer::kLockedThisFrame) {
            if (!(n->flags & VertexBatchBuffer::kBytes)) n->write = 0;
            n->frameStamp = g_B.frame;
            n->flags &= ~VertexBatchBuffer::kLockedThisFrame;
        }
    }
    ++g_B.frame;
    g_B.current = nullptr;
    CloseBatch();
    if (GR_DeviceState().smallBatchBuffers) g_B.poolMinimum = kSmallPoolMinimum;
}

VertexBatchBuffer* GR_FindVertexBuffer(int32_t count, uint32_t format) {
    if (count < 0) return nullptr;
    for (VertexBatchBuffer* n = g_B.head; n; n = n->next) {
        if (n == g_B.single || n->format != format) continue;
        // A buffer stamped in frame 10 is chosen again from frame 15, as 10 + 4 < 15. Stamps
        // change only at the frame's end, so a buffer already in use this frame keeps passing and
        // fills up batch by batch.
        if (n->capacity - n->write >= static_cast<uint64_t>(count) && n->frameStamp + 4 < g_B.frame) return n;
    }
    // The minimum applies to small requests; one for 20000 vertices gets a buffer of exactly
    // 20000.
    return GR_CreateVertexBuffer(format, std::max(count, g_B.poolMinimum));
}

VertexBatchBuffer* GR_CreateVertexBuffer(uint32_t format, int32_t capacity) {
    if (capacity <= 0) return nullptr;
    return NewBuffer(format, static_cast<uint64_t>(capacity), VertexBatchBuffer::kDynamic);
}

// Flushes first so that vertices batched earlier are drawn before this buffer. Format and stream
// are set here on each call, and the next batch sets its own again, so neither depends on what the
// other left.
void GR_DrawVertexBuffer(int32_t kind, int32_t count, DeviceTexture* texture, VertexBatchBuffer* buffer) {
    if (!buffer || count <= 0 || buffer->vertexBuffer == 0 || buffer->stride == 0) return;
    GraphicsFlush();
    Bind(texture);
    const int64_t prims = Primitives(kind, count);
    if (prims <= 0) return;
    const uint32_t type = PrimitiveType(kind);
    // Never reads past the buffer's vertices.
    if (Graphics_VertexCount(type, static_cast<uint32_t>(prims)) > buffer->capacity - buffer->read) return;
    buffer->Unlock();
    Format f;
    if (!Resolve(buffer->format, &f)) return;
    SetDeviceFormat(f);
    Graphics_SetStreamSource(buffer->vertexBuffer, uint64_t{buffer->stride} * buffer->read, buffer->stride);
    Graphics_DrawPrimitive(type, 0, static_cast<uint32_t>(prims));
    ++g_B.drawCalls;
}

VertexBatchBuffer* GR_CreateStaticVertexBuffer(uint32_t format, int32_t count) {
    if (count <= 0) return nullptr;
    VertexBatchBuffer* node = new VertexBatchBuffer;
    node->Init();
    if (!node->Create(format, static_cast<uint64_t>(count), 0)) {
        const uint64_t bytes = uint64_t{static_cast<uint32_t>(count)} * node->stride;
        delete node;
        CreationFailed(bytes);
        return nullptr;
    }
    ++g_B.bufferCount;
    g_B.bufferBytes += node->ByteCapacity();
    return node;
}

void GR_DeleteStaticVertexBuffer(VertexBatchBuffer* buffer) {
    if (buffer == nullptr) return;
    buffer->Release();
    delete buffer;
}

void GR_Batch_StreamChanged() {
    // The flush sets format and stream itself before drawing, so the waiting vertices are read
    // from their own buffer whatever was set outside.
    if (g_VertexBatch.kind != -1)
        GraphicsFlush();  // never drops vertices written
    else
        CloseBatch();
}

// Waiting vertices are dropped, not drawn. Release also unlocks a buffer that is still locked, so
// this may run in the middle of a batch. Static buffers are not in the list and remain with their
// owners.
void GR_FreeVertexBuffers() {
    CloseBatch();
    while (g_B.head) {
        VertexBatchBuffer* n = g_B.head;
        Unlink(n);
        n->Release();
        delete n;
    }
    g_B.single = nullptr;
    g_B.current = nullptr;
    std::free(g_B.system);
    g_B.system = nullptr;
}

// ---------------------------------------------------------------- settings

void GR_Batch_Configure(bool noVertexBuffers, bool multiVertexBuffers, int32_t iniMethod) {
    // Either switch makes the ini value irrelevant. An ini value outside 0 to 2 keeps the current
    // flags.
    if (noVertexBuffers || multiVertexBuffers) {
        if (noVertexBuffers) g_B.systemMemory = true;
        if (multiVertexBuffers) g_B.singleBuffer = false;
        return;
    }
    if (iniMethod >= 0 && iniMethod <= 2) {
        g_B.systemMemory = iniMethod == 2;
        g_B.singleBuffer = iniMethod == 0;
    }
}

void GR_Batch_SetMethod(int32_t method) {
    if (method < 0 || method > 2) return;
    // The open batch is drawn from the memory it was written to before the method changes. Buffers
    // of the old method stay in the list and are used again after switching back.
    GraphicsFlush();
    g_B.systemMemory = method == 2;
    g_B.singleBuffer = method == 0;
    g_B.current = nullptr;
}
int32_t GR_Batch_GetMethod() { return Method(); }
int32_t GR_Batch_DrawCalls() { return g_B.drawCalls; }
void GR_Batch_ResetDrawCalls() { g_B.drawCalls = 0; }
void GR_Batch_SetTextureStage(int32_t stage) { g_B.textureStage = stage; }
int32_t GR_Batch_GetTextureStage() { return g_B.textureStage; }
void GR_Batch_SetVertexFormatLookup(GR_VertexFormatLookup lookup) { g_B.lookup = lookup; }
void GR_Batch_SetTextureBinder(GR_TextureBinder binder) { g_B.binder = binder; }

GR_BatchInfo GR_Batch_Info() {
    GR_BatchInfo i;
    i.method = Method();
    i.bufferCount = g_B.bufferCount;
    i.bufferBytes = g_B.bufferBytes;
    i.singleCapacity = g_B.singleCapacity;
    i.systemCapacity = g_B.systemCapacity;
    i.poolMinimum = g_B.poolMinimum;
    i.frameCounter = g_B.frame;
    i.single = g_B.single;
    i.first = g_B.head;
    i.current = g_B.current;
    return i;
}

// The buffers are freed before g_B is overwritten, since its list head is the way to reach them.
// The lookup and binder installed by other modules are carried over.
void GR_Batch_Reset() {
    GR_FreeVertexBuffers();
    const GR_VertexFormatLookup lookup = g_B.lookup;
    const GR_TextureBinder binder = g_B.binder;
    g_B = Batcher{};
    g_B.lookup = lookup;
    g_B.binder = binder;
}
