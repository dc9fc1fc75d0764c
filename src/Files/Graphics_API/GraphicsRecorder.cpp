// The graphics recorder's lists and their device buffers.
#include "Files/Graphics_API/GraphicsRecorder.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Platform/Graphics/Graphics.h"

namespace {

// The builder's primitive kinds.
enum : int32_t { kPoints = 1, kLineList, kLineStrip, kTriangleList, kTriangleStrip, kTriangleFan };

// The index is 64-bit and scaled by the 36-byte stride by hand, since the source comes as raw
// bytes.
const uint8_t* VertexAt(const void* vertices, int64_t i) {
    return static_cast<const uint8_t*>(vertices) + i * static_cast<int64_t>(sizeof(RecordedVertex));
}
// memcpy lets the source sit at any byte alignment; reading it through a RecordedVertex pointer
// would not.
void CopyVertex(RecordedVertex* to, const void* vertices, int64_t i) {
    std::memcpy(to, VertexAt(vertices, i), sizeof(RecordedVertex));
}

// Zeroing the handle makes a second release do nothing and tells Draw to build a new buffer.
void ReleaseList(RecorderList* list) {
    if (list->buffer != 0) Graphics_ReleaseVertexBuffer(list->buffer);
    list->buffer = 0;
}

}  // namespace

// Growing or cutting moves the vertices to a new block and frees the old one, so a pointer from an
// earlier call must not be used after the next one.
RecordedVertex* GraphicsRecorder::Reserve(RecorderList* list, int64_t n) {
    if (n == -1) {
        if (list->capacity != list->count) {
            RecordedVertex* block = nullptr;
            if (list->count > 0) {
                block = static_cast<RecordedVertex*>(std::malloc(sizeof(RecordedVertex) * size_t(list->count)));
                if (block == nullptr) return list->vertices;  // keeps the larger block
                std::memcpy(block, list->vertices, sizeof(RecordedVertex) * size_t(list->count));
            }
            std::free(list->vertices);
            list->vertices = block;
            list->capacity = list->count;
        }
        return list->vertices;
    }
    if (n <= 0) return nullptr;
    // Summed in 64 bits, so a large n cannot wrap past the limit test below.
    const int64_t needed = int64_t{list->count} + n;
    if (needed > kRecorderMaxVertices) return nullptr;
    if (list->capacity < needed) {
        // With capacity 100, count 90 and n 150, needed is 240 and the capacity goes 200, then
        // 400. Doubling keeps the number of copies low when many small primitives arrive.
        int64_t capacity = list->capacity == 0 ? n : list->capacity;
        while (capacity < needed) capacity *= 2;
        // needed has already passed the limit test, so the clamped capacity still holds it.
        if (capacity > kRecorderMaxVertices) capacity = kRecorderMaxVertices;
        auto* block = static_cast<RecordedVertex*>(std::malloc(sizeof(RecordedVertex) * size_t(capacity)));
        // The old block is freed only after the new one exists, so a failure here leaves the list
        // as it was.
        if (block == nullptr) return nullptr;
        if (list->count > 0) std::memcpy(block, list->vertices, sizeof(RecordedVertex) * size_t(list->count));
        std::free(list->vertices);
        list->vertices = block;
        list->capacity = static_cast<int32_t>(capacity);
    }
    // Taken after any growth, so it points into the current block. The new entries are already
    // counted but hold nothing until the caller fills them.
    RecordedVertex* at = list->vertices + list->count;
    list->count = static_cast<int32_t>(needed);
    return at;
}

void GraphicsRecorder::AddPrimitive(int32_t kind, int32_t n, const void* vertices) {
    if (n <= 0 || vertices == nullptr) return;
    switch (kind) {
        case kLineList:
            if (RecordedVertex* p = Reserve(&lines, n))
                for (int64_t i = 0; i < n; ++i) CopyVertex(p + i, vertices, i);
            return;
        case kLineStrip: {
            if (n < 2) return;
            // Inner vertices are stored twice: 4 vertices give 6 entries, the pairs 0-1, 1-2 and
            // 2-3.
            RecordedVertex* p = Reserve(&lines, 2 * (int64_t{n} - 1));
            if (p == nullptr) return;
            for (int64_t i = 0; i + 1 < n; ++i) {
                CopyVertex(p++, vertices, i);
                CopyVertex(p++, vertices, i + 1);
            }
            return;
        }
        case kTriangleList:
            if (RecordedVertex* p = Reserve(&triangles, n))
                for (int64_t i = 0; i < n; ++i) CopyVertex(p + i, vertices, i);
            return;
        case kTriangleStrip:
        case kTriangleFan: {
            if (n < 3) return;
            // Each vertex after the second completes one triangle, so 5 vertices give 3 triangles
            // and 9 entries.
            RecordedVertex* p = Reserve(&triangles, 3 * (int64_t{n} - 2));
            if (p == nullptr) return;
            for (int64_t k = 0; k + 2 < n; ++k) {
                int64_t a, b, c;
                // Odd strip triangles are reversed so that all keep the same winding: k = 1 gives
                // 3, 2, 1. Without that, every second one would face the other way.
                if (kind == kTriangleFan)
                    a = 0, b = k + 1, c = k + 2;
                else if ((k & 1) == 0)
                    a = k, b = k + 1, c = k + 2;
                else
                    a = k + 2, b = k + 1, c = k;
                CopyVertex(p++, vertices, a);
                CopyVertex(p++, vertices, b);
                CopyVertex(p++, vertices, c);
            }
            return;
        }
        case kPoints:
        default:
            if (RecordedVertex* p = Reserve(&points, n))
                for (int64_t i = 0; i < n; ++i) CopyVertex(p + i, vertices, i);
            return;
    }
}

// The marker's lowest bit serves as a flag: odd means no vertex follows the current colour.
void GraphicsRecorder::Recolour(uint32_t colour) {
    if (colourMarker & 1) return;
    // Clearing the bit keeps the new marker even, so later calls still recolour: 0xFF336699
    // becomes 0xFF336698.
    const uint32_t to = colour & ~1u;
    for (RecorderList* list : {&triangles, &lines, &points})
        for (int32_t i = 0; i < list->count; ++i)
            if (list->vertices[i].colour == colourMarker) list->vertices[i].colour = to;
    // The device buffers still hold the old colours; the next Draw rebuilds them from the changed
    // vertices.
    ReleaseBuffers();
    colourMarker = to;
}

void GraphicsRecorder::ReleaseBuffers() {
    ReleaseList(&triangles);
    ReleaseList(&lines);
    ReleaseList(&points);
}

int32_t GraphicsRecorder::Draw(float x, float y, float z, const GraphicsRecorderFrame& frame) {
    if (frame.enter != nullptr) frame.enter(x, y, z, deviceTexture);
    struct Pass {
        RecorderList* list;
        uint32_t type;
        int32_t per;  // vertices a primitive
    };
    const Pass passes[] = {{&triangles, GPT_TRIANGLELIST, 3}, {&lines, GPT_LINELIST, 2}, {&points, GPT_POINTLIST, 1}};
    int32_t draws = 0;
    for (const Pass& pass : passes) {
        RecorderList* list = pass.list;
        if (list->count <= 0) continue;
        if (list->buffer == 0) {
            // Trims spare capacity before the upload. If that fails the larger block stays, which
            // is harmless as only count vertices are copied.
            Reserve(list, -1);
            list->buffer = GR_CreateStaticVertexBuffer(list->vertices, list->count);
            if (list->buffer == 0) continue;  // tried again at the next draw
        }
        // Integer division leaves out an incomplete last primitive: 7 triangle vertices draw 2
        // triangles.
        const int32_t primitives = list->count / pass.per;
        if (primitives <= 0) continue;
        Graphics_SetStreamSource(list->buffer, 0, kRecorderStride);
        Graphics_SetFVF(kRecorderFvf);
        Graphics_DrawPrimitive(pass.type, 0, static_cast<uint32_t>(primitives));
        ++draws;
    }
    // Runs even when nothing was drawn, so whatever enter changed is put back.
    if (frame.leave != nullptr) frame.leave();
    return draws;
}

void GraphicsRecorder::Free() {
    ReleaseBuffers();
    for (RecorderList* list : {&triangles, &lines, &points}) {
        // Resetting each list to empty lets Free run again, as it does in the destructor, without
        // freeing a block twice.
        std::free(list->vertices);
        *list = RecorderList{};
    }
}

uint32_t GR_CreateStaticVertexBuffer(const RecordedVertex* vertices, int32_t n) {
    if (n <= 0 || vertices == nullptr) return 0;
    // Widened before the multiplication, so the byte count is not computed in 32 bits.
    const uint64_t bytes = uint64_t{static_cast<uint32_t>(n)} * sizeof(RecordedVertex);
    const uint32_t buffer = Graphics_CreateVertexBuffer(bytes, false);
    if (buffer == 0) return 0;
    void* p = Graphics_LockVertexBuffer(buffer, 0, bytes, 0);
    if (p == nullptr) {
        Graphics_ReleaseVertexBuffer(buffer);
        return 0;
    }
    std::memcpy(p, vertices, static_cast<size_t>(bytes));
    // A failed unlock counts as a failed upload: the buffer is released and the caller sees 0, as
    // for a failed lock.
    if (!Graphics_UnlockVertexBuffer(buffer)) {
        Graphics_ReleaseVertexBuffer(buffer);
        return 0;
    }
    return buffer;
}
