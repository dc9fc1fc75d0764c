// Vertex buffers: script-owned blocks of vertices written one element at a
// time in a vertex format (Files/Graphics_API/Win32/VertexFormat.h).
// vertex_begin opens a buffer in a format, the vertex_* writers append the
// elements of each vertex, vertex_end closes it, vertex_submit draws its
// vertices as one primitive with a texture. A closed buffer can be frozen:
// its vertices move into a static device buffer, drawn from there without a
// copy. Buffers can also be made from the bytes of a binary buffer.
//
// The writers exist twice: checked ones (the default) validate every call and
// enforce the format's elements, unchecked ones only append bytes; the
// release-mode switch chooses (VertexBuffer_SelectWriters). The unchecked
// ones, submit and freeze still test the index, the building format and the
// frozen flag (and the argument count) and do nothing when one fails.
//
// The batch, the static device buffers and the texture table live above this
// folder: the buffers reach them through the device record that start-up
// installs (VertexBuffer_SetDevice). Without one nothing is drawn or frozen.
//
// Ownership: the table owns its buffers, each its data block (memory manager)
// and its device buffer; a buffer holds the formats it uses. Sizes and growth
// are worked out in 64 bits; a block the memory manager cannot hold is
// refused. Thread: main thread only.
#pragma once

#include <cstdint>

class VertexFormat;

class VertexBuffer {
  public:
    uint8_t* data = nullptr;  // zero-filled when allocated or grown; null once frozen
    uint32_t capacity = 0;    // bytes of the data block
    int32_t writeOffset = 0;  // bytes written; at a vertex boundary the next vertex's start
    int32_t elementsWritten = 0;  // of the current vertex, by the unchecked writers
    int32_t elementCount = 0;     // of the format
    uint32_t elementMask = 0;     // bits written of the current vertex (checked writers)
    int32_t vertexCount = 0;
    uint8_t frozen = 0;
    VertexFormat* buildingFormat = nullptr;  // between vertex_begin and vertex_end
    VertexFormat* dataFormat = nullptr;      // of the data; null before the first vertex_end
    void* deviceBuffer = nullptr;            // of a frozen buffer (the device record's)

    // Grows the block by half plus one vertex of the building format when
    // the next vertex does not fit; false when it cannot grow.
    bool EnsureRoom();
    // Where the next element of that usage and type (or of the type alone)
    // goes, completing the vertex when it is the last; null after the fatal
    // report, with nothing changed.
    uint8_t* NextElement(int32_t usage, int32_t type);
    uint8_t* NextElementOfType(int32_t type);
    // Moves the vertices into a static device buffer; false (data kept) when
    // none can be made.
    bool Freeze();
    // Vertices the data holds whole in its data format (the vertex count,
    // cut to the block).
    int32_t DrawableVertices() const;
};

// What the graphics side does for vertex buffers; start-up installs it.
struct VertexBufferDevice {
    // Room in the batch for count vertices of the format id, drawn as kind
    // with the script texture value (a texture id, -1 or a registered page
    // entry handle; anything else untextured); null when none.
    void* (*allocVerts)(int32_t kind, int64_t texture, int32_t formatId, int32_t count) = nullptr;
    // A static device buffer of count vertices of the format holding bytes;
    // null when the device makes none.
    void* (*createStatic)(int32_t formatId, int32_t count, const void* bytes, uint64_t size) = nullptr;
    void (*drawStatic)(void* buffer, int32_t kind, int32_t count, int64_t texture) = nullptr;
    void (*releaseStatic)(void* buffer) = nullptr;
    // The vertex colour of a script colour and alpha (0xAARRGGBB).
    uint32_t (*vertexColour)(int32_t colour, float alpha) = nullptr;
};
// Null: none (the default).
void VertexBuffer_SetDevice(const VertexBufferDevice* device);

// A new buffer of size zero-filled bytes; its index, or -1 when the size
// cannot be held.
int32_t VertexBuffer_Create(int64_t size);
VertexBuffer* VertexBuffer_Get(int32_t index);
// False when the index names no buffer.
bool VertexBuffer_Delete(int32_t index);
// Every buffer and the table (the end of a run, so a second boot starts
// with none).
void VertexBuffer_FreeAll();
int32_t VertexBuffer_TableCount();
// Draws the buffer's vertices as one primitive of kind (checked entry: the
// arguments as vertex_submit takes them).
void VertexBuffer_Submit(VertexBuffer* buffer, int32_t kind, int64_t texture);
// Graphics shutdown: every frozen buffer's device buffer is released; the
// buffers stay frozen, without data, and draw nothing after.
void VertexBuffer_ReleaseDeviceBuffers();
// The checked (true) or unchecked writers, submit and freeze under the
// script names.
void VertexBuffer_SelectWriters(bool checked);
// Registers the 22 vertex buffer built-ins in their fixed order.
void InitVertexBufferFunctions();
